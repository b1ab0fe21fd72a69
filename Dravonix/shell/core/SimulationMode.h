#pragma once
// Project > Simulation mode without windows: entering attaches the simulator for the project's device (the
// simulator bridge, CSimulationManager) and connects the IDE to it instead of the target; leaving ends live
// debug and debug mode, disconnects and detaches. The frame (Dravonix/shell/gui/FrameOnline.cpp) answers
// through CSimulationHost.
#include <string>

namespace simmode {

namespace str {
inline constexpr unsigned kNoSimulator = 173;  // "No target definition file for simulator (TGSX) found..."
inline constexpr unsigned kCannotRun = 1859;   // "Unable to run simulation"
inline constexpr unsigned kInUse = 1860;       // "Another program instance is already connected..."
} // namespace str
inline constexpr unsigned kIconWarning = 0x30;

// CSimulationManager::Activate's answers.
enum class Activation { Attached = 0, Failed = 1, InUse = 2, Cancelled = 3 };

class CSimulationHost {
public:
    virtual ~CSimulationHost() = default;
    virtual bool InSimulationMode() = 0;
    // The simulator target of the project's device in the catalogue ("simulation/simtarget"); empty when the
    // device or its simulator is unknown.
    virtual std::wstring SimulatorTarget() = 0;
    // Attaches the simulator for the project (its device's compatible targets, the project's files).
    virtual Activation Activate(const std::wstring& simulatorTarget) = 0;
    virtual bool IsConnected() = 0;
    // Through the Connect command: leaves debug mode and disconnects.
    virtual void Disconnect() = 0;
    virtual void SetSimulationMode(bool on) = 0;
    // Connects quietly with the simulator's communication string.
    virtual void ConnectToSimulator() = 0;
    virtual void LeaveDebugModes() = 0; // live debug and debug mode off
    virtual void Deactivate() = 0;
    virtual void UpdateConnectionStatus() = 0;
    // "simulationMode" to the extensions (only with an HMI framework document).
    virtual void TellExtensions(bool on) = 0;
    virtual void Box(unsigned stringId, unsigned flags) = 0;
    // The bridge: attached, and its simulator's PLC or HMI ready.
    virtual bool SimulatorActive() { return false; }
    virtual bool SimulatorReady() { return false; }
};

// The command: enters or leaves; true when the mode changed.
bool OnSimulMode(CSimulationHost& host);

// The status tick's keep-alive, in simulation mode without a connection while the bridge is attached: a ready
// simulator is connected to again; one not ready (or not reached) ends simulation mode ("SIM. NOT READY").
enum class KeepAlive { NotNeeded, Connected, Ended };
KeepAlive KeepSimulatorAlive(CSimulationHost& host);

} // namespace simmode
