// The connection watcher against the simulated target: missed polls, remote logs, the application's stop,
// and events sent only after the communication lock is free.
#include "CommTestSupport.h"
#include "RecordingTarget.h"

#include <cstring>

#include "QeProjectCore/comm/BackGndPing.h"

using namespace commtest;
using qe::sim::FaultKind;

namespace {

// The window tells events apart by wParam; this number is the message that carries them.
constexpr unsigned kEventMessage = 0x8101;
// The word that holds the code id. Refusing to read it is enough to make a whole poll count as
// missed.
constexpr std::uint32_t kParCodeId = 3;
constexpr std::uint32_t kCmdStop = 256, kCmdStart = 257;

// Drives a watcher of its own by calling Poll on the test's thread, which makes the number of
// polls exact. The manager's watcher is paused because its polls would add events and traffic to
// the counts.
class ConnectionWatcher : public SimTargetTest {
protected:
    void SetUp() override
    {
        SimTargetTest::SetUp();
        manager.GetPing()->SetPause(true); // the facade's own watcher stays out of the way
        manager.SetMainWindow(&window, kEventMessage, kEventMessage + 1, false);
        ASSERT_TRUE(ConnectTo());
        // The watcher works directly on the fixture's atomics: it is given their addresses, so
        // they must outlive it. The tests switch its behaviour through the flags and read its
        // results from the same variables.
        ping = std::make_unique<CBackGndPing>(&manager, &comm, &codeId, &running, &mask, &debugFlag, &runEnable,
                                              &remoteLog);
        ping->SetLogPrinter([this](const _PLCREMOTELOG& record) { printed.push_back(record); });
    }
    void TearDown() override
    {
        // The watcher goes first, then the manager forgets the window. The window is a member of
        // this derived class and is destroyed before the members of the base, so the manager must
        // not keep a pointer to it.
        ping.reset();
        manager.SetMainWindow(nullptr, 0, 0, false);
        SimTargetTest::TearDown();
    }
    void ExpectLockFreeAtEveryMessage()
    {
        // RecordingTarget notes the depth on the thread that delivers the message. A depth above 0
        // would mean that a window is called while the lock is held, and it could then block any
        // thread that needs the lock to answer it.
        for (const RecordingTarget::Entry& entry : window.Entries())
            EXPECT_EQ(entry.lockDepth, 0) << "event " << entry.wParam << " sent under the lock";
    }

    RecordingTarget window{&comm};
    // Atomic because the watcher may run on its own thread, as in the pause test, while the test
    // reads and writes them.
    std::atomic<std::uint32_t> codeId{0}, mask{0};
    std::atomic<bool> running{true}, debugFlag{false}, runEnable{true}, remoteLog{true};
    std::vector<_PLCREMOTELOG> printed;
    // Declared last and therefore destroyed first, before the variables it points to.
    std::unique_ptr<CBackGndPing> ping;
};

TEST_F(ConnectionWatcher, OneMissedPollIsNotReportedTwoAre)
{
    ping->Poll(); // the first poll after connecting
    EXPECT_EQ(window.Count(prj::PRJEVT_CONNECTION_CHANGED), 1);
    EXPECT_TRUE(ping->IsConnected());
    EXPECT_EQ(codeId.load(), engine->GetState().codeId);

    struct Case {
        int missed;
        int events;
    };
    // The count is taken after the recovery and covers loss and return together: one miss gives 0
    // events, two give 1, and a third adds none.
    for (const Case c : {Case{1, 0}, Case{2, 1}, Case{3, 1}}) {
        SCOPED_TRACE(c.missed);
        // Drops the event of the first connection and those of earlier rounds, so that c.events
        // holds for this round alone.
        window.Clear();
        engine->InjectFault({FaultKind::RefuseRead, kParCodeId, 0, 0});
        for (int i = 0; i < c.missed; ++i)
            ping->Poll();
        // The state changes with the very first miss; it is the event that is held back until the
        // second.
        EXPECT_FALSE(ping->IsConnected());
        EXPECT_EQ(ping->GetFailedPolls(), c.missed);
        engine->ClearFaults();
        ping->Poll();
        EXPECT_TRUE(ping->IsConnected());
        EXPECT_EQ(ping->GetFailedPolls(), 0);
        EXPECT_EQ(window.Count(prj::PRJEVT_CONNECTION_CHANGED), c.events);
        ping->Poll(); // still connected: nothing new
        EXPECT_EQ(window.Count(prj::PRJEVT_CONNECTION_CHANGED), c.events);
    }
    ExpectLockFreeAtEveryMessage();
}

TEST_F(ConnectionWatcher, RemoteLogsAreReadUpToTheLimitPerPoll)
{
    // Five records with a limit of 3 take two polls: 3 in the first and the remaining 2 in the
    // second.
    ping->SetRemoteLogsReadMax(3);
    std::vector<std::vector<std::uint8_t>> queued;
    for (int i = 0; i < 5; ++i) {
        std::vector<std::uint8_t> record(128, std::uint8_t('%'));
        // Record 3 falls into the second poll, so the request to show the output must not appear
        // after the first.
        record[0] = std::uint8_t(i == 3 ? 0 : 1); // the fourth asks for attention
        record[1] = 0;
        // The pattern repeats over bytes 2 to 127. Used as a format string it would read arguments
        // that do not exist, and used as a C string it would run past the record, so the text has
        // to be handled as plain data of fixed length.
        const char* text = "%s%n"; // no terminator anywhere in the record
        for (int k = 2; k < 128; ++k)
            record[k] = std::uint8_t(text[(k - 2) % 4]);
        engine->QueueRemoteLog(record);
        queued.push_back(record);
    }
    ping->Poll();
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(window.Count(prj::PRJEVT_SHOW_OUTPUT), 0);
    ping->Poll();
    ASSERT_EQ(printed.size(), 5u);
    // All 128 bytes are compared, which checks the order of the records as well as their content.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(std::memcmp(&printed[i], queued[i].data(), 128), 0) << i;
    ASSERT_EQ(window.Count(prj::PRJEVT_SHOW_OUTPUT), 1);
    for (const RecordingTarget::Entry& entry : window.Entries())
        if (entry.wParam == prj::PRJEVT_SHOW_OUTPUT) {
            EXPECT_EQ(entry.lParam, 2); // the debug messages tab
        }
    ping->Poll();
    EXPECT_EQ(printed.size(), 5u);

    remoteLog = false; // logs pending but not wanted: nothing is read
    engine->QueueRemoteLog({1, 0, 'x'});
    ping->Poll();
    EXPECT_EQ(printed.size(), 5u);
    // The record must still be queued on the target, not fetched and thrown away.
    EXPECT_EQ(engine->GetState().logsQueued, 1u);
    ExpectLockFreeAtEveryMessage();
}

TEST_F(ConnectionWatcher, TheApplicationsStopIsSentOnceItsStartNever)
{
    // A program to run.
    ASSERT_TRUE(MakeCodeFile(W("app.cod"), engine->Image().GetTargetInfo(), 256));
    CPlcFile file(W("app.cod").c_str());
    // The steps depend on each other in this order. The chain ends at the first failure, so the
    // printed error code is that of the failing step.
    ASSERT_TRUE(comm.PrepareDownload(&file) && comm.DownloadFile(file) && comm.Reset()) << comm.GetErrCode();
    ASSERT_TRUE(comm.SendCommand(kCmdStart));
    ping->Poll();
    EXPECT_TRUE(running.load()) << engine->RunView().errorText;
    ASSERT_TRUE(comm.SendCommand(kCmdStop));
    // Polled twice after the stop: the event belongs to the change from running to stopped, and
    // the second poll finds no change.
    ping->Poll();
    ping->Poll();
    EXPECT_FALSE(running.load());
    EXPECT_EQ(window.Count(prj::PRJEVT_PLC_APP_STOPPED), 1);
    for (const RecordingTarget::Entry& entry : window.Entries())
        if (entry.wParam == prj::PRJEVT_PLC_APP_STOPPED) {
            // A send returns after the window has handled the message, so the watcher does not go
            // on before the stop has been dealt with; a post would not wait.
            EXPECT_EQ(entry.way, RecordingTarget::Way::Send);
        }
    ASSERT_TRUE(comm.SendCommand(kCmdStart));
    ping->Poll();
    EXPECT_TRUE(running.load());
    EXPECT_EQ(window.Count(prj::PRJEVT_PLC_APP_STOPPED), 1);

    runEnable = false; // the target is not asked: the flag says running
    ASSERT_TRUE(comm.SendCommand(kCmdStop));
    ping->Poll();
    // The target did stop here, but with runEnable off the watcher neither notices it nor sends a
    // second event.
    EXPECT_TRUE(running.load());
    EXPECT_EQ(window.Count(prj::PRJEVT_PLC_APP_STOPPED), 1);
    ExpectLockFreeAtEveryMessage();
}

TEST_F(ConnectionWatcher, TheBreakpointMaskIsReadOnlyInDebugMode)
{
    engine->SetBreakpointStatus(0x5);
    // Starts with a value other than 0, so that the clearing can be seen.
    mask = 0x77;
    ping->Poll();
    EXPECT_EQ(mask.load(), 0u); // not debugging: cleared
    debugFlag = true;
    ping->Poll();
    EXPECT_EQ(mask.load(), 0u); // the project manager is not in debug mode either
    // Both flags have to be set, the watcher's debug flag and the manager's debug mode, before the
    // mask is fetched.
    manager.SetDebugMode(true);
    ping->Poll();
    EXPECT_EQ(mask.load(), 0x5u);
    // A read that fails keeps the mask last read (the target still stands at its breakpoint) and counts as a
    // missed poll.
    engine->InjectFault({FaultKind::FailBlock, std::nullopt, 0});
    ping->Poll();
    EXPECT_FALSE(ping->IsConnected());
    EXPECT_EQ(mask.load(), 0x5u);
    engine->ClearFaults();
    ping->Poll();
    EXPECT_TRUE(ping->IsConnected());
    EXPECT_EQ(mask.load(), 0x5u);
    manager.SetDebugMode(false);
}

TEST_F(ConnectionWatcher, PauseAndStopAreHonouredWithinAPeriod)
{
    ping->SetPeriod(5);
    ASSERT_TRUE(ping->Start());
    // Two cycles show that the task keeps polling and did not just run once at its start.
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return ping->m_cycles.load() >= 2; }));
    ping->SetPause(true);
    // A poll may be under way when the pause is set. The cycle count is stable only once the
    // watcher says it is idle, so it is read after that.
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return ping->IsIdle(); }));
    const unsigned cycles = ping->m_cycles.load();
    // Idle: several periods pass without a poll (the engine sees no traffic).
    engine->ClearAccessLog();
    // 40 ms are eight periods of 5 ms, enough for a watcher that ignores the pause to show up in
    // the count and in the log.
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    EXPECT_EQ(ping->m_cycles.load(), cycles);
    EXPECT_TRUE(AccessLog().empty());
    // A paused watcher reports no connection, although nobody has closed the link.
    EXPECT_FALSE(ping->IsConnected());
    ping->SetPause(false);
    ASSERT_TRUE(RecordingTarget::WaitFor([&] { return ping->m_cycles.load() > cycles; }));
    ping->Stop();
    // Waits for the task to end, so that no message can arrive while the entries are checked and
    // the fixture is taken down.
    EXPECT_TRUE(ping->WaitEnd(10, 500, false));
    ExpectLockFreeAtEveryMessage();
}

} // namespace
