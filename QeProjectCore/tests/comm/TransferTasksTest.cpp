// The download and upload tasks against the simulated target: the order of their steps, failures in the
// IDE and in command-line runs, aborts, and the texts that reach the output pane before the end.
#include "CommTestSupport.h"
#include "RecordingTarget.h"

#include <algorithm>
#include <cstdlib>

#include "QeBase/FileManager.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/comm/BackGndTransfer.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/ProjectStrings.h"

using namespace commtest;
using qe::sim::FaultKind;

namespace {

constexpr unsigned kEventMessage = 0x8101, kTaskMessage = 0x8102;
constexpr std::uint32_t kCmdSourceBegin = 772;

// Each test starts connected to a simulated target, with a code file, a source package and a
// symbol file in its own folder. Download builds a task from these; the tests then judge it by the
// error list, the output pane, the target's state and the commands in its access log.
class TransferTasks : public SimTargetTest {
protected:
    void SetUp() override
    {
        SimTargetTest::SetUp();
        manager.GetPing()->SetPause(true);
        manager.SetOutputWindow(&pane);
        manager.SetMainWindow(&window, kEventMessage, kTaskMessage, false);
        ASSERT_TRUE(ConnectTo());
        ASSERT_TRUE(MakeCodeFile(W("app.cod"), engine->Image().GetTargetInfo(), 3000));
        dir.Write("src.content", std::string(700, 's'));
        // WriteFile wraps the raw content into the package app.tsc. The tasks get the package, and
        // the upload test compares its result with it byte by byte.
        CPlcTargetSourceFile source(W("app.tsc").c_str());
        ASSERT_TRUE(source.WriteFile(W("src.content").c_str()));
        dir.Write("app.tds", std::string(500, 'd'));
    }
    void TearDown() override
    {
        // The window and the pane are members of this fixture, so the manager has to let go of
        // both before they are destroyed.
        manager.SetMainWindow(nullptr, 0, 0, false);
        manager.SetOutputWindow(nullptr);
        SimTargetTest::TearDown();
    }
    // Returns a task that has not run yet: the caller picks Start with a wait, or RunTask, whose
    // results are checked right after it returns. The task borrows comm and errors by pointer, so
    // it must not outlive the fixture.
    std::unique_ptr<CBackGndDownload> Download(bool commandLine)
    {
        auto task = std::make_unique<CBackGndDownload>(&manager, kTaskMessage);
        task->m_comm = &comm;
        task->m_errors = &errors;
        task->m_codeFilePath = W("app.cod");
        task->m_sourcePackagePath = W("app.tsc");
        task->m_debugSymbolsPath = W("app.tds");
        task->m_debugSymbolsCodeId = 0xC0DE0001;
        task->m_commandLine = commandLine;
        return task;
    }
    // Compares whole log entries, so "cmd 80" is not found in "cmd 803". It sees what was logged
    // since the last ClearAccessLog.
    bool Commanded(std::uint32_t command) const
    {
        const std::vector<std::string> log = AccessLog();
        return std::find(log.begin(), log.end(), "cmd " + std::to_string(command)) != log.end();
    }

    RecordingPane pane;
    RecordingTarget window{&comm};
    CPlcErrors errors;
};

TEST_F(TransferTasks, ADownloadSendsEveryPartAndEndsAfterItsTexts)
{
    std::wstring textAtEnd;
    // Copies the pane at the moment the end message arrives. If the task wrote a line later, this
    // copy would differ from the final pane text.
    window.onRecord = [&](const RecordingTarget::Entry& entry) {
        if (entry.message == kTaskMessage && entry.wParam == 0)
            textAtEnd = pane.Text();
    };
    auto task = Download(false);
    ASSERT_TRUE(task->Start());
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return !textAtEnd.empty(); }, 20000));
    EXPECT_TRUE(task->m_success.load());
    EXPECT_EQ(errors.NumErrors() + errors.NumWarnings(), 0) << pane.Text();
    // Every line came before the end: the last one closes the symbol transfer.
    const std::wstring last = qe::store::LoadString(20170) + qe::store::LoadString(20009);
    // Without this check a shorter text would make the subtraction below wrap around, and substr
    // would throw instead of failing the test.
    ASSERT_GE(textAtEnd.size(), last.size());
    EXPECT_EQ(textAtEnd.substr(textAtEnd.size() - last.size()), last);
    EXPECT_EQ(textAtEnd, pane.Text());
    const qe::sim::SimStateView state = engine->GetState();
    EXPECT_EQ(state.codeId, 0xC0DE0001u);
    EXPECT_TRUE(Commanded(771)) << "the source transfer was closed";
    EXPECT_EQ(state.symbolsId, 0xC0DE0001u);
}

// In the IDE the task goes on with the symbols and the reset and still succeeds, with one warning.
// On the command line the same refusal is one error, and nothing after it is sent.
TEST_F(TransferTasks, AFailingSourceStepIsAWarningInTheIdeAndAnErrorOnTheCommandLine)
{
    for (const bool commandLine : {false, true}) {
        SCOPED_TRACE(commandLine);
        // Both passes share one error list and one target, so the counts and the log must start
        // empty in each.
        errors.Reset();
        engine->ClearAccessLog();
        engine->InjectFault({FaultKind::Nack, kCmdSourceBegin, 0, 0});
        auto task = Download(commandLine);
        task->RunTask();
        engine->ClearFaults();
        EXPECT_EQ(task->m_success.load(), !commandLine);
        EXPECT_EQ(errors.NumErrors(), commandLine ? 1 : 0);
        EXPECT_EQ(errors.NumWarnings(), commandLine ? 0 : 1);
        EXPECT_FALSE(Commanded(771)) << "the source transfer is not closed";
        EXPECT_EQ(Commanded(803), !commandLine) << "symbols sent";
        EXPECT_EQ(Commanded(804), !commandLine) << "symbols closed";
        EXPECT_EQ(Commanded(85), !commandLine) << "reset";
    }
}

TEST_F(TransferTasks, AnAbortBetweenStepsSkipsTheClosingSteps)
{
    auto task = Download(false);
    // The request comes before RunTask, so no second thread has to hit the right moment. It also
    // means that the task must keep a request made before it runs.
    task->RequestAbort();
    task->RunTask();
    EXPECT_FALSE(task->m_success.load());
    EXPECT_NE(engine->GetState().codeId, 0xC0DE0001u) << "the code was not taken without the reset";
    for (std::uint32_t command : {85u, kCmdSourceBegin, 771u, 803u, 804u})
        EXPECT_FALSE(Commanded(command)) << command;
}

TEST_F(TransferTasks, AFailingCodeStepEndsTheTaskWithItsError)
{
    CBackGndDownload task(&manager, kTaskMessage);
    task.m_comm = &comm;
    task.m_errors = &errors;
    // The fixture never creates missing.cod, but app.tsc does exist. A missing source command
    // therefore shows that the task stopped at the code, not that it had no package to send.
    task.m_codeFilePath = W("missing.cod");
    task.m_sourcePackagePath = W("app.tsc");
    task.RunTask();
    EXPECT_FALSE(task.m_success.load());
    ASSERT_EQ(errors.NumErrors(), 1);
    EXPECT_FALSE(Commanded(kCmdSourceBegin));
}

TEST_F(TransferTasks, AnUploadWritesThePackageDownloadedBefore)
{
    Download(false)->RunTask();
    // The upload gets a connection string instead of comm and opens its own connection. The
    // fixture's comm must still be disconnected afterwards.
    comm.Disconnect();
    // The result goes to the temporary folder: this test's own.
    const char* previous = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv. After that,
    // previous only tells whether the variable was set.
    const std::string kept = previous ? previous : "";
    setenv("TMPDIR", dir.path().string().c_str(), 1);
    CBackGndUpload upload(&manager, kTaskMessage, kCommString, L"SIM");
    upload.m_targetId = L"SIMTARGET";
    upload.RunTask();
    ASSERT_TRUE(upload.m_success.load()) << pane.Text();
    EXPECT_EQ(upload.m_resultFile, CFileManager::GetTemporaryPath() + L"DRUPLOAD" + CCustomOption::GetTscFileExt());
    const std::string command =
        "cmp -s '" + P("app.tsc").string() + "' '" + std::filesystem::path(upload.m_resultFile).string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_EQ(std::filesystem::path(upload.m_resultFile).parent_path(), dir.path());
    // A variable that was not set before is removed again, not left behind as an empty one.
    if (previous)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
}

} // namespace
