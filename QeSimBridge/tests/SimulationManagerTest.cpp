#include "QeSimBridge/SimulationManager.h"

#include <gtest/gtest.h>

// Missing arguments fail at once; a cancelled workspace choice answers "cancelled" and leaves the owner's list
// and the bridge as they were. (Attaching to the simulator program is driven end to end by the IDE's checks.)
TEST(SimulationManager, RefusalsLeaveTheBridgeOffLine)
{
    CSimulationManager bridge(L"Dravonix");
    bridge.SetSimulatorPath(L"/nonexistent/Kalvani/Kalvani");
    EXPECT_EQ(bridge.GetSimulatorPath(), L"/nonexistent/Kalvani/Kalvani");
    std::vector<std::wstring> workspaces{L"old.WKSX"};
    EXPECT_EQ(bridge.Activate(L"", L"sim.tgsx", L"/p/belt.plcprj", nullptr, L"/p", workspaces, {}, false), SIM_FAILED);
    EXPECT_EQ(bridge.Activate(L"ArmCortex", L"", L"/p/belt.plcprj", nullptr, L"/p", workspaces, {}, false), SIM_FAILED);
    EXPECT_FALSE(bridge.GetLastError().empty());

    int asked = 0;
    bridge.SetChoosers([](const std::vector<CSimInstanceData>&) { return CSimulationManager::kCancelled; },
                       [&](const std::vector<std::wstring>& list, const std::wstring& folder, CSimWorkspaceChoice&) {
                           ++asked;
                           EXPECT_EQ(list, std::vector<std::wstring>{L"old.WKSX"});
                           EXPECT_EQ(folder, L"/p");
                           return false;
                       });
    EXPECT_EQ(bridge.Activate(L"ArmCortex", L"sim.tgsx", L"/p/belt.plcprj", nullptr, L"/p", workspaces, {}, false),
              SIM_CANCELLED);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(workspaces, std::vector<std::wstring>{L"old.WKSX"});
    EXPECT_FALSE(bridge.IsActive());
    EXPECT_FALSE(bridge.PLCReady());
    EXPECT_TRUE(bridge.GetCommString().empty());
    EXPECT_FALSE(bridge.Deactivate());
    EXPECT_EQ(bridge.GetClientName(), L"Dravonix");
}
