// Simulation mode over a recording host whose simulator bridge answers each activation result in turn.
#include "Dravonix/shell/core/SimulationMode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace simmode;

namespace {

// Starts out connected to a real target, with a simulator configured that can be reached. The
// calls that change the mode or the connection also change the flags, so the code under test can
// read back what its own calls achieved.
struct RecordingSimulation : CSimulationHost {
    bool simulation = false, connected = true;
    std::wstring simulator = L"SimCortex";
    Activation answer = Activation::Attached;
    std::vector<std::string> log;

    bool InSimulationMode() override { return simulation; }
    std::wstring SimulatorTarget() override { return simulator; }
    Activation Activate(const std::wstring&) override
    {
        log.push_back("activate");
        return answer;
    }
    bool IsConnected() override { return connected; }
    // There is no return value, so a caller learns from IsConnected whether the disconnection took
    // place.
    void Disconnect() override
    {
        log.push_back("disconnect");
        connected = false;
    }
    void SetSimulationMode(bool on) override
    {
        log.push_back(on ? "mode on" : "mode off");
        simulation = on;
    }
    // Takes its result from reachable, which lets a test have a simulator that is ready but can't
    // be connected.
    void ConnectToSimulator() override
    {
        log.push_back("connect quietly");
        connected = reachable;
    }
    void LeaveDebugModes() override { log.push_back("debug off"); }
    void Deactivate() override { log.push_back("deactivate"); }
    void UpdateConnectionStatus() override { log.push_back("status"); }
    void TellExtensions(bool on) override { log.push_back(on ? "ext true" : "ext false"); }
    void Box(unsigned id, unsigned) override { log.push_back("box " + std::to_string(id)); }
    bool active = true, ready = true, reachable = true;
    bool SimulatorActive() override { return active; }
    bool SimulatorReady() override { return ready; }
};

using Log = std::vector<std::string>;

TEST(SimulationMode, EnteringAsTheBridgeAnswersAndLeaving)
{
    // The real connection is given up only after the bridge has attached. The other answers stop
    // right after "activate" and leave connection and mode alone. Failed and InUse show a box
    // each; Cancelled shows none, as the user already knows.
    const struct {
        Activation answer;
        bool changed;
        Log log;
    } rows[] = {
        // Attached while connected to a real target: that connection goes first.
        {Activation::Attached, true, {"activate", "disconnect", "mode on", "connect quietly", "status", "ext true"}},
        {Activation::Failed, false, {"activate", "box 1859"}},
        {Activation::InUse, false, {"activate", "box 1860"}},
        {Activation::Cancelled, false, {"activate"}},
    };
    for (const auto& row : rows) {
        RecordingSimulation host;
        host.answer = row.answer;
        EXPECT_EQ(OnSimulMode(host), row.changed) << int(row.answer);
        EXPECT_EQ(host.log, row.log) << int(row.answer);
        EXPECT_EQ(host.simulation, row.changed);
    }

    RecordingSimulation none;
    // Without a configured simulator the bridge is not asked at all.
    none.simulator.clear();
    EXPECT_FALSE(OnSimulMode(none));
    EXPECT_EQ(none.log, (Log{"box 173"}));

    RecordingSimulation leaving;
    // The connection is closed before the simulator is deactivated, and the mode changes after
    // both. The extensions hear of it last, when the new state is complete.
    leaving.simulation = true;
    EXPECT_TRUE(OnSimulMode(leaving));
    EXPECT_EQ(leaving.log, (Log{"debug off", "disconnect", "deactivate", "mode off", "status", "ext false"}));

    // A disconnection that is refused keeps simulation mode and the simulator.
    struct Refusing : RecordingSimulation {
        // Leaves connected true, which is how the refusal becomes visible. Leaving then stops
        // before "deactivate", though the debug modes have already been left by that time.
        void Disconnect() override { log.push_back("disconnect refused"); }
    } refused;
    refused.simulation = true;
    EXPECT_FALSE(OnSimulMode(refused));
    EXPECT_TRUE(refused.simulation);
    EXPECT_EQ(refused.log, (Log{"debug off", "disconnect refused", "status"}));
}

// The status tick: a simulator that stopped answering ends simulation mode; a ready one is connected again.
TEST(SimulationMode, KeepAliveOnTheStatusTick)
{
    RecordingSimulation ready;
    ready.simulation = true;
    // The keep-alive has work to do only when simulation mode is on but the connection is gone.
    ready.connected = false;
    EXPECT_EQ(KeepSimulatorAlive(ready), KeepAlive::Connected);
    EXPECT_EQ(ready.log, (Log{"connect quietly"}));

    // Covers both ways to lose the simulator: it isn't ready, or it is ready and the new
    // connection fails. The result is the same.
    for (bool isReady : {false, true}) {
        RecordingSimulation gone;
        gone.simulation = true;
        gone.connected = false;
        gone.ready = isReady;
        gone.reachable = false;
        EXPECT_EQ(KeepSimulatorAlive(gone), KeepAlive::Ended);
        EXPECT_FALSE(gone.simulation);
        // Checks the last entry alone, since the steps before it may differ between the two cases.
        EXPECT_EQ(gone.log.back(), "mode off");
    }
    RecordingSimulation connected;
    connected.simulation = true;
    EXPECT_EQ(KeepSimulatorAlive(connected), KeepAlive::NotNeeded);
    RecordingSimulation detached;
    detached.simulation = true;
    detached.connected = false;
    // With no active simulator there is nothing to revive, so the tick does nothing and simulation
    // mode is not ended.
    detached.active = false;
    EXPECT_EQ(KeepSimulatorAlive(detached), KeepAlive::NotNeeded);
    EXPECT_TRUE(detached.log.empty());
}

} // namespace
