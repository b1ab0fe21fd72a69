/*
 * Toggles simulation mode and keeps its connection up, with each effect made through
 * CSimulationHost. Entering attaches the simulator before the mode flag is set and the connection
 * made; leaving disconnects before it detaches and clears the flag. KeepSimulatorAlive later works
 * from the same flag and connection state.
 */
#include "Dravonix/shell/core/SimulationMode.h"

#include "QeLogging/AltTrace.h"

namespace simmode {

bool OnSimulMode(CSimulationHost& host)
{
    AltTraceIn0(2, L"Entering CMainFrame::OnSimulMode");
    if (host.InSimulationMode()) {
        host.LeaveDebugModes();
        host.Disconnect();
        // A disconnection the project manager refused (the source download before it failed) keeps the mode:
        // left, the IDE would stay connected to the simulator as if it were the project's target.
        if (host.IsConnected()) {
            host.UpdateConnectionStatus();
            return false;
        }
        host.Deactivate();
        host.SetSimulationMode(false);
        host.UpdateConnectionStatus();
        host.TellExtensions(false);
        return true;
    }
    const std::wstring simulator = host.SimulatorTarget();
    if (simulator.empty()) {
        host.Box(str::kNoSimulator, kIconWarning);
        return false;
    }
    switch (host.Activate(simulator)) {
    case Activation::Failed:
        host.Box(str::kCannotRun, kIconWarning);
        return false;
    case Activation::InUse:
        host.Box(str::kInUse, kIconWarning);
        return false;
    case Activation::Cancelled:
        return false;
    case Activation::Attached:
        break;
    }
    // Dropped only once the simulator is attached, so a failed or cancelled activation leaves the
    // existing connection alone.
    if (host.IsConnected())
        host.Disconnect();
    host.SetSimulationMode(true);
    // The outcome is not checked: the mode counts as entered even without a connection, and
    // KeepSimulatorAlive then connects again or ends it.
    host.ConnectToSimulator();
    host.UpdateConnectionStatus();
    host.TellExtensions(true);
    return true;
}

KeepAlive KeepSimulatorAlive(CSimulationHost& host)
{
    if (!host.InSimulationMode() || host.IsConnected() || !host.SimulatorActive())
        return KeepAlive::NotNeeded;
    if (host.SimulatorReady()) {
        host.ConnectToSimulator();
        if (host.IsConnected())
            return KeepAlive::Connected;
    }
    host.Disconnect();
    host.Deactivate();
    host.SetSimulationMode(false);
    return KeepAlive::Ended;
}

} // namespace simmode
