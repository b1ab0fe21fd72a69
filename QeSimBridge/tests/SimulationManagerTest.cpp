#include "QeSimBridge/SimulationManager.h"

#include <gtest/gtest.h>

TEST(SimulationManager, ActivationFailsAndLeavesTheBridgeOffLine)
{
    CSimulationManager bridge(L"Dravonix");
    bridge.SetSimulatorPath(L"/opt/dravonix/Kalvani/Kalvani");
    EXPECT_EQ(bridge.GetSimulatorPath(), L"/opt/dravonix/Kalvani/Kalvani");
    std::vector<std::wstring> workspaces;
    EXPECT_EQ(bridge.Activate(L"ArmCortex", L"Cpu1_SIM", L"/p/belt.plcprj", nullptr, L"/p", workspaces, {}, true, 0),
              SIM_FAILED);
    EXPECT_FALSE(bridge.IsActive());
    EXPECT_FALSE(bridge.PLCReady());
    EXPECT_TRUE(bridge.GetCommString().empty());
    EXPECT_FALSE(bridge.GetLastError().empty());
    EXPECT_FALSE(bridge.Deactivate());
}
