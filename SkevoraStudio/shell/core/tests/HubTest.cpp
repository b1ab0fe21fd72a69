// The hosted frame as the hub of the page manager, over the HMI example's project: opening (notification 1 shows the
// output, the preprocessing ends through the task message), a project locked by another process, closing during a
// task, saves vetoed by the host, the user's Cancel and a failing save keeping the edits, and the build exports
// with the real command-line compiler (the events 11 and 13 fired while the task waits, a second build refused
// during the wait, a failing build answering FALSE).
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

#include "FrameTestSupport.h"
#include "QeTest/RunCommand.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "os/NamedMutex.h"

using namespace skevora;
using namespace skevora::test;
using qe::Variant;

namespace {
std::string Sha256(const fs::path& file)
{
    return RunCommand("sha256sum '" + file.string() + "' | cut -c1-64");
}

bool Logged(const std::vector<std::wstring>& log, const std::wstring& line)
{
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The lock of a page project held by a process of its own (flock on the lock file), until the object goes.
class ForeignLock {
public:
    explicit ForeignLock(const fs::path& project)
    {
        const fs::path file = qe::NamedMutex::LockFileFor(CPageManager::GetLockName(qe::WideFromPath(project)));
        fs::create_directories(file.parent_path());
        m_pid = ::fork();
        if (m_pid == 0) {
            // A group of its own: flock runs the sleep as its child, which must end with it (it holds the test's
            // output open, and the test runner waits for that to close).
            ::setpgid(0, 0);
            ::execlp("flock", "flock", "-n", file.c_str(), "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (m_pid > 0)
            ::setpgid(m_pid, m_pid);
    }
    ~ForeignLock()
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // Waits until the lock is held (taking it here fails).
    bool Held(const fs::path& project) const
    {
        for (int i = 0; i < 200; ++i) {
            if (!CPageManager::TakeLock(qe::WideFromPath(project)))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    pid_t m_pid = -1;
};

class Hub : public DesignerHost {
protected:
    void SetUp() override
    {
        DesignerHost::SetUp();
        project = MakeProject("counter");
        ASSERT_FALSE(project.empty());
        ASSERT_TRUE(Load());
    }
    fs::path project;
};
} // namespace

TEST_F(Hub, OpeningShowsTheOutputAndThePreprocessingEndsThroughTheTaskMessage)
{
    g_selectOutputTab.clear();
    ASSERT_TRUE(OpenAndPreprocess(project));
    // Notification 1 (opening) and 6 (the preprocessing starts) bring the host's HMI output tab up.
    ASSERT_FALSE(g_selectOutputTab.empty());
    EXPECT_EQ(g_selectOutputTab[0][0].Type(), qe::VT_INT);
    EXPECT_EQ(g_selectOutputTab[0][0].GetInt(), 4);
    // Notification 8 rebuilt the panes; the project's name is the export's answer.
    EXPECT_GT(ui->refreshes[PaneKind::Parameters], 0);
    const Variant name = Call(L"GetFullPrjName");
    ASSERT_EQ(name.Type(), qe::VT_BSTR);
    EXPECT_EQ(qe::PathFromWide(name.GetText()), project);
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(Hub, APaneMadeWhileThePreprocessingRunsIsFilledAtItsEnd)
{
    // The host makes a pane at its first show, which may come as the project opens: the preprocessing's thread
    // fills the project's lists then, and nothing may read them before its end.
    int parent = 0;
    ASSERT_TRUE(Frame().OpenHmiProject(qe::WideFromPath(project)));
    // Its end is handled through a message that was not pumped yet.
    ASSERT_TRUE(Manager().IsPreprocessing());
    for (PaneKind kind : kAllPanes) {
        SCOPED_TRACE(static_cast<int>(kind));
        const int before = ui->refreshes[kind];
        EXPECT_NE(Frame().CreatePane(kind, &parent), nullptr);
        EXPECT_EQ(ui->refreshes[kind], before) << "made empty";
    }
    const int tree = ui->refreshes[PaneKind::ProjectTree];
    const int parameters = ui->refreshes[PaneKind::Parameters];
    ASSERT_TRUE(PumpUntil([&] { return !Manager().IsBckOperationRunning(); }));
    EXPECT_TRUE(Manager().IsPreprocessed());
    EXPECT_FALSE(Manager().IsPreprocessing());
    EXPECT_GT(ui->refreshes[PaneKind::ProjectTree], tree) << "filled at the end";
    EXPECT_GT(ui->refreshes[PaneKind::Parameters], parameters);
    // Made later, a pane is filled as it is made.
    const int templates = ui->refreshes[PaneKind::Templates];
    EXPECT_NE(Frame().CreatePane(PaneKind::Templates, &parent), nullptr);
    EXPECT_EQ(ui->refreshes[PaneKind::Templates], templates + 1);
}

TEST_F(Hub, AProjectLockedByAnotherProcessShows5405AndOpensNothing)
{
    ForeignLock lock(project);
    ASSERT_TRUE(lock.Held(project));
    EXPECT_FALSE(Frame().OpenHmiProject(qe::WideFromPath(project)));
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, L"Cannot open project:\n\n'" + qe::WideFromPath(project) +
                                        L"'\n\nThis project is already opened by another Skevora instance.\n");
    EXPECT_EQ(boxes.boxes[0].second, kMbOk | kMbIconWarning);
    EXPECT_FALSE(Manager().IsOpen());
    EXPECT_EQ(Call(L"GetFullPrjName").Type(), qe::VT_EMPTY);
    // The host keeps the panes and toolbars hidden.
    EXPECT_FALSE(Logged(app.log, L"ShowExtensionBars:1"));
}

TEST_F(Hub, ClosingWhileATaskRunsIsRefusedWith5403)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    // VT_I4 1 is no VT_BOOL: the export does not wait.
    const Variant started = Call(L"GenerateIECCode", {Variant::FromInt(qe::VT_I4, 1)});
    EXPECT_TRUE(started.GetBool());
    ASSERT_TRUE(Manager().IsBckOperationRunning()) << "answered before the task ended";
    EXPECT_TRUE(Call(L"IsBckOperationRunning").GetBool());
    EXPECT_FALSE(Frame().CloseHmiProject());
    EXPECT_TRUE(boxes.Saw(L"Please wait, operation in progress"));
    EXPECT_TRUE(Manager().IsOpen());
    // Nor does a second build start meanwhile.
    EXPECT_FALSE(Call(L"Compile", {Variant::FromBool(false)}).GetBool());
    ASSERT_TRUE(PumpUntil([&] { return !Manager().IsBckOperationRunning(); }, 60000));
    EXPECT_TRUE(Call(L"IsIECGenerated").GetBool());
}

// "HMI_BeforeSave" vetoed: the page manager does not write, the save answers false with 5301, and a close whose Yes
// runs into that failing save keeps the project open with its edits.
TEST_F(Hub, AVetoedSaveWritesNothingAndAFailingYesSaveKeepsTheProject)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    Manager().SetModifiedFlag(true);
    const std::string before = Sha256(project);
    app.appEventAnswer = qe::shell::kEventVeto;
    EXPECT_FALSE(Frame().SaveHmiProject());
    EXPECT_TRUE(Logged(app.log, L"app:HMI_BeforeSave"));
    EXPECT_EQ(Sha256(project), before);
    EXPECT_TRUE(boxes.Saw(L"Error on save the project. (Code error: 5)"));
    EXPECT_TRUE(Manager().IsModified());

    boxes.boxes.clear();
    boxes.answers = {kIdYes};
    EXPECT_FALSE(Frame().CloseHmiProject());
    ASSERT_EQ(boxes.boxes.size(), 2u);
    EXPECT_EQ(boxes.boxes[0].first, L"Save the current project ?");
    EXPECT_EQ(boxes.boxes[0].second, kMbYesNoCancel | kMbIconQuestion);
    EXPECT_EQ(boxes.boxes[1].first, L"Error on save the project. (Code error: 5)");
    EXPECT_TRUE(Manager().IsOpen());
    EXPECT_TRUE(Manager().IsModified());
    EXPECT_EQ(Sha256(project), before);

    // Without the veto the save writes, fires "HMI_AfterSave" and clears the flag.
    app.appEventAnswer = 0;
    EXPECT_TRUE(Frame().SaveHmiProject());
    EXPECT_TRUE(Logged(app.log, L"app:HMI_AfterSave"));
    EXPECT_FALSE(Manager().IsModified());
    EXPECT_NE(Sha256(project), before);
}

// Cancel at the save question before another project opens: nothing closes, the edits stay.
TEST_F(Hub, CancelBeforeAnotherOpenKeepsTheModifiedProject)
{
    const fs::path other = MakeProject("other");
    ASSERT_TRUE(OpenAndPreprocess(project));
    Manager().SetModifiedFlag(true);
    boxes.answers = {kIdCancel};
    EXPECT_FALSE(Frame().OpenHmiProject(qe::WideFromPath(other)));
    EXPECT_TRUE(Manager().IsOpen());
    EXPECT_TRUE(Manager().IsModified());
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), project);
    // The panes and toolbars came with the open project and stayed while it was kept.
    const auto bars = [&] {
        std::vector<std::wstring> shown;
        for (const std::wstring& line : app.log)
            if (line.starts_with(L"ShowExtensionBars:"))
                shown.push_back(line.substr(18));
        return shown;
    };
    EXPECT_EQ(bars(), (std::vector<std::wstring>{L"0", L"1"}));
    // No: the edits go, the other project opens.
    boxes.answers = {kIdNo};
    ASSERT_TRUE(OpenAndPreprocess(other));
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), other);
    // ... the bars hidden with the first and shown again with the other; closed, hidden again.
    EXPECT_EQ(bars(), (std::vector<std::wstring>{L"0", L"1", L"0", L"1"}));
    ASSERT_TRUE(Frame().CloseHmiProject());
    EXPECT_EQ(bars(), (std::vector<std::wstring>{L"0", L"1", L"0", L"1", L"0"}));
}

// The build with wait: the page project saved first, the code generated and compiled by the command-line compiler,
// "HMI_PostCodeGen" and "HMI_PostBuild" fired while the task waits for the answer; a second build asked during the
// wait is refused. A build that fails answers FALSE after its task has ended.
TEST_F(Hub, CompileWithWaitFiresTheBuildEventsAndAnswersTheResult)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    struct : qe::hmi::COutWindow {
        void AppendText(const std::wstring& value) override { text += value; }
        std::wstring text;
    } output;
    qe::hmi::COutWindow* shown = Manager().GetOutWindow();
    Manager().SetOutWindow(&output);
    // No target here: the compiler only compiles (no image to upload, no target to check).
    Manager().SetCmdLineCompFlag(true);
    Manager().SetSkipUploadImgx(true);
    Manager().SetVerifyTargetID(false);
    Variant second;
    bool askedDuringWait = false;
    ui->onPump = [&] {
        if (askedDuringWait || !Manager().IsBckOperationRunning())
            return;
        askedDuringWait = true;
        second = Call(L"Compile", {Variant::FromBool(true)});
    };
    const Variant compiled = Call(L"Compile", {Variant::FromBool(true)});
    ui->onPump = nullptr;
    ASSERT_TRUE(askedDuringWait);
    EXPECT_EQ(second.Type(), qe::VT_BOOL);
    EXPECT_FALSE(second.GetBool()) << "a second build during the wait is refused";
    EXPECT_TRUE(compiled.GetBool()) << "the example compiles: " << qe::Utf8FromWide(output.text);
    EXPECT_FALSE(Manager().IsBckOperationRunning());
    EXPECT_TRUE(Call(L"IsCompiled").GetBool());
    EXPECT_TRUE(Logged(app.log, L"app:HMI_PostCodeGen"));
    EXPECT_TRUE(Logged(app.log, L"app:HMI_PostBuild"));
    EXPECT_TRUE(fs::exists(project.parent_path() / "counter.plc"));

    // A runtime source the compiler does not read: the build fails.
    std::ofstream(project.parent_path() / "HmiRuntime.plc", std::ios::app) << "\nTHIS IS NO SOURCE\n";
    EXPECT_FALSE(Call(L"Compile", {Variant::FromBool(true)}).GetBool());
    EXPECT_FALSE(Manager().IsBckOperationRunning());
    EXPECT_FALSE(Call(L"IsCompiled").GetBool());
    Manager().SetOutWindow(shown);
}
