// The bridge against the real simulator program Kalvani, in the broker tests' surroundings (a hive and runtime
// folder of their own, every instance ended by pid when a test ends): a new workspace, the instance found again,
// an instance that does not fit, one that another process holds, an existing workspace of another target.
// The choices are the dialogs' rules (CSimWorkspacesModel), answered as a user would.
#include <cstdlib>

#include "BrokerFixture.h"
#include "QeSimBridge/SimWorkspacesModel.h"
#include "QeSimBridge/SimulationManager.h"
#include "QeTest/RunCommand.h"
#include "XmlRead.h"
#include "os/broker/RunningObjectTable.h"

using namespace brokertest;
namespace fs = std::filesystem;

namespace {
constexpr const char* kHoldVariable = "QE_SIMBRIDGE_HOLD_INSTANCE";
constexpr const char* kHoldRuntimeVariable = "QE_SIMBRIDGE_HOLD_RUNTIME";

struct SilentUser : CSimDialogUser {
    bool AskOkCancel(const std::wstring&) override { return true; }
    void ShowError(const std::wstring& text) override { ADD_FAILURE() << Utf8FromWide(text); }
};

std::vector<broker::RotEntry> Instances()
{
    std::vector<broker::RotEntry> found;
    for (auto& e : broker::RunningObjectTable::Process().Enumerate())
        if (e.name.rfind(L"!KalvaniInstance:", 0) == 0)
            found.push_back(e);
    return found;
}

class KalvaniBridge : public BrokerTest {
protected:
    void SetUp() override
    {
        fs::create_directories(project.path() / "sim");
        fs::copy_file(std::string(KALVANI_TEST_DATA) + "/small.tgsx", project.path() / "sim" / "small.tgsx");
        bridge.SetSimulatorPath(WideFromUtf8(KALVANI_PROGRAM));
        bridge.SetChoosers(
            [this](const std::vector<CSimInstanceData>& list) {
                shown.push_back(list);
                return instanceAnswer;
            },
            [this](std::vector<std::wstring>& list, const std::wstring& folder, CSimWorkspaceChoice& choice) {
                ++workspaceDialogs;
                SilentUser user;
                CSimWorkspacesModel model(list, folder, user);
                if (!(workspaceName.empty() ? model.AcceptOpen(0) : model.AcceptCreate(workspaceName, folder)))
                    return false;
                choice.create = model.ResultMode() == CSimWorkspacesModel::Mode::Create;
                choice.relativeName = model.RelativeName();
                choice.fullPath = model.FullPath();
                return true;
            });
        bridge.SetNotice([this](const std::wstring& text) { notices.push_back(text); });
    }
    enuSimActivateResult Activate(const std::wstring& targetId, bool silently, const std::wstring& protocol = {})
    {
        return bridge.Activate(targetId, SimTarget(), project(std::string("plant.plcprj")), nullptr,
                               project(std::string()), workspaces, compatible, silently, protocol);
    }
    std::wstring SimTarget() const { return project(std::string("sim/small.tgsx")); }

    TempFolder project;
    CSimulationManager bridge{L"Dravonix"};
    std::vector<std::wstring> workspaces{L"old.WKSX"};
    std::vector<std::wstring> compatible; // further target ids the project accepts
    std::vector<std::vector<CSimInstanceData>> shown; // what the instance dialog listed, each time it showed
    int instanceAnswer = CSimulationManager::kCancelled;
    int workspaceDialogs = 0;
    std::wstring workspaceName = L"plant"; // empty: the first listed workspace is opened
    std::vector<std::wstring> notices;
};
} // namespace

TEST_F(KalvaniBridge, ANewWorkspaceAttachesAndItsInstanceIsFoundAgain)
{
    ASSERT_TRUE(Instances().empty());
    // No instance runs: the workspace dialog, even with attachSilently; a new one on the workspace made.
    ASSERT_EQ(Activate(L"SIMTEST.1", true, L"SIM"), SIM_ATTACHED) << Utf8FromWide(bridge.GetLastError());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(workspaceDialogs, 1);
    EXPECT_EQ(workspaces, (std::vector<std::wstring>{L"plant.WKSX", L"old.WKSX"}));
    EXPECT_EQ(Xpath(project.path() / "plant.WKSX", "string(/*/TargetFileName)"), Utf8FromWide(SimTarget()));
    EXPECT_TRUE(bridge.IsActive());
    EXPECT_EQ(bridge.GetClientName(), L"Dravonix_SIM");
    EXPECT_EQ(bridge.GetCommString().rfind(L"SIM:target=SIMTEST.1#UNIX:", 0), 0u) << Utf8FromWide(bridge.GetCommString());
    ASSERT_EQ(Instances().size(), 1u);

    // Again without a protocol name: the fitting instance is taken silently, under the name given first; the
    // workspace stays at the head, once.
    ASSERT_EQ(Activate(L"SIMTEST.1", true), SIM_ATTACHED) << Utf8FromWide(bridge.GetLastError());
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(workspaceDialogs, 1);
    EXPECT_EQ(bridge.GetClientName(), L"Dravonix_SIM");
    EXPECT_EQ(workspaces, (std::vector<std::wstring>{L"plant.WKSX", L"old.WKSX"}));
    EXPECT_EQ(Instances().size(), 1u);

    // A project of another target that accepts the instance's; asked (not silently), the dialog lists the
    // instance as fitting.
    instanceAnswer = 0;
    compatible = {L"NEAR.3", L"SIMTEST.1"};
    ASSERT_EQ(Activate(L"COMPAT.7", false), SIM_ATTACHED);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0][0].match);
    compatible.clear();

    // A project of another target: the instance dialog shows even with attachSilently, the instance not fitting;
    // Cancel leaves the bridge off line.
    instanceAnswer = CSimulationManager::kCancelled;
    EXPECT_EQ(Activate(L"OTHER.2", true), SIM_CANCELLED);
    ASSERT_EQ(shown.size(), 2u);
    ASSERT_EQ(shown[1].size(), 1u);
    EXPECT_EQ(shown[1][0].workspaceName, L"plant.WKSX");
    EXPECT_EQ(shown[1][0].targetName, L"SIMTEST.1");
    EXPECT_FALSE(shown[1][0].match);
    EXPECT_FALSE(bridge.IsActive());
    EXPECT_EQ(workspaceDialogs, 1);
}

// Not a test of its own: the other process of InstanceHeldByAnotherProcessIsBusy, which registers a client with
// the instance named in the environment and holds it until it is ended.
TEST(KalvaniBridgeHelper, DISABLED_HoldsAnInstance)
{
    const char* name = std::getenv(kHoldVariable);
    const char* runtime = std::getenv(kHoldRuntimeVariable);
    if (!name || !runtime)
        GTEST_SKIP();
    // The test's surroundings made a runtime folder of this process's own: the instance is listed in the caller's.
    ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    RefPtr<IDispatch> doc;
    ASSERT_EQ(broker::RunningObjectTable::Process().GetObject(WideFromUtf8(name), doc), S_OK);
    Variant accepted;
    ASSERT_EQ(doc->Invoke(1, DISPATCH_METHOD, std::vector<Variant>{Variant(L"Intruder")}, &accepted, nullptr), S_OK);
    std::printf("%s\n", accepted.GetBool() ? "held" : "refused");
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST_F(KalvaniBridge, AnInstanceAnotherProcessHoldsIsBusy)
{
    ASSERT_EQ(Activate(L"SIMTEST.1", true), SIM_ATTACHED) << Utf8FromWide(bridge.GetLastError());
    ASSERT_TRUE(bridge.Deactivate());
    auto instances = Instances();
    ASSERT_EQ(instances.size(), 1u);
    ::setenv(kHoldVariable, Utf8FromWide(instances[0].name).c_str(), 1);
    ::setenv(kHoldRuntimeVariable, std::getenv("XDG_RUNTIME_DIR"), 1);
    Child holder({"/proc/self/exe", "--gtest_filter=KalvaniBridgeHelper.DISABLED_HoldsAnInstance",
                  "--gtest_also_run_disabled_tests"});
    std::string line;
    for (int i = 0; i < 20 && line != "held"; ++i)
        line = holder.ReadLine(30000);
    ASSERT_EQ(line, "held");

    const std::vector<std::wstring> before = workspaces;
    EXPECT_EQ(Activate(L"SIMTEST.1", true), SIM_IN_USE);
    EXPECT_FALSE(bridge.IsActive());
    EXPECT_EQ(workspaces, before);
    EXPECT_EQ(workspaceDialogs, 1);

    // The holder gone, its name no longer holds the instance.
    holder.Kill();
    EXPECT_EQ(Activate(L"SIMTEST.1", true), SIM_ATTACHED) << Utf8FromWide(bridge.GetLastError());
}

TEST_F(KalvaniBridge, AnExistingWorkspaceOfAnotherTargetIsFixedAndOpened)
{
    project.Write("cell.WKSX", "<?xml version=\"1.0\"?>\n<Workspace><TargetFileName>/old/install/previous.tgsx"
                               "</TargetFileName><PlcProjectPath>/p/cell.plcprj</PlcProjectPath></Workspace>\n");
    workspaces = {L"cell.WKSX", L"old.WKSX"};
    workspaceName.clear();
    ASSERT_EQ(Activate(L"SIMTEST.1", false), SIM_ATTACHED) << Utf8FromWide(bridge.GetLastError());
    EXPECT_EQ(notices, std::vector<std::wstring>{
                           L"Simulation target will be fixed in order to match with the project target."});
    EXPECT_EQ(Xpath(project.path() / "cell.WKSX", "string(/*/TargetFileName)"), Utf8FromWide(SimTarget()));
    EXPECT_EQ(workspaces, (std::vector<std::wstring>{L"cell.WKSX", L"old.WKSX"}));
    EXPECT_EQ(bridge.GetCommString().rfind(L"SIM:target=SIMTEST.1#UNIX:", 0), 0u);

    // A workspace that names no target is not opened.
    ASSERT_TRUE(bridge.Deactivate());
    for (const auto& e : Instances())
        ::kill(e.pid, SIGKILL);
    ASSERT_TRUE(WaitFor([] { return Instances().empty(); }, 10000));
    project.Write("cell.WKSX", "<Workspace><PlcProjectPath>/p/cell.plcprj</PlcProjectPath></Workspace>");
    EXPECT_EQ(Activate(L"SIMTEST.1", false), SIM_FAILED);
    EXPECT_FALSE(bridge.IsActive());
    EXPECT_EQ(notices.size(), 1u);
}
