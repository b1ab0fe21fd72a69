// The facade's connection and target state against the simulated target: the state the IDE shows through
// a download, a stop, a rebuild and a target that stops answering; the connection without settings; the
// lock held at event 9; run control; simulation mode; the debug id.
#include "OnlineTestSupport.h"

#include <cstring>

#include "simtarget/SimParameters.h"

namespace {
using namespace onlinetest;
using qe::sim::FaultKind;

class Connection : public OnlineTest {};

TEST_F(Connection, TheStateFollowsTheTargetThroughDownloadStopRebuildAndSilence)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(OpenAndBuild());

    // The watcher sleeps a minute between polls: only Connect's wake-up makes it poll now.
    CBackGndPing& ping = *M().GetPing();
    ping.SetPeriod(60000);
    ping.Wake();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const unsigned cyclesBefore = ping.m_cycles.load();
    CPrjManager::enuPrjConnStatus rightAfter = CPrjManager::PRJCONN_CODE_CURRENT;
    bool connected = false;
    ide->Ui([&] {
        // Holding the lock keeps the woken watcher from polling before the state is read.
        CCommLock hold(Comm(), L"test");
        connected = M().Connect(true, kCommString.c_str(), nullptr);
        rightAfter = M().ConnectionStatus();
    });
    ASSERT_TRUE(connected);
    ide->Ui([&] { Comm().GetTargetComm()->SetCommandTiming(300, 1); });
    EXPECT_EQ(rightAfter, CPrjManager::PRJCONN_UNKNOWN);
    {
        std::lock_guard hold(Log().lock);
        ASSERT_EQ(Log().lockDepthAtConnected.size(), 1u);
        EXPECT_GT(Log().lockDepthAtConnected[0], 0) << "event 9 comes while the communication lock is held";
    }
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_NO_APPLICATION, 5000))
        << "the woken watcher polled: no application yet";
    EXPECT_GT(ping.m_cycles.load(), cyclesBefore);
    ping.SetPeriod(20);

    // A download pauses the watcher: unknown while it runs; the last build on the target afterwards.
    CPrjManager::enuPrjConnStatus whileDownloading = CPrjManager::PRJCONN_CODE_CURRENT;
    ide->Ui([&] {
        ASSERT_TRUE(M().Download(false, false));
        whileDownloading = M().ConnectionStatus();
    });
    EXPECT_EQ(whileDownloading, CPrjManager::PRJCONN_UNKNOWN);
    ASSERT_TRUE(WaitFor(prj::PRJEVT_DOWNLOAD_END));
    EXPECT_EQ(LastValue(prj::PRJEVT_DOWNLOAD_END), 0) << Narrow(ide->output.Text());
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT)) << int(Status());

    // Stop refused (stand-by required): false, and the application goes on running.
    engine->SetAnswer(qe::sim::CMD_STOP, 1, 1);
    bool stopped = true;
    ide->Ui([&] { stopped = M().StopPLC(); });
    EXPECT_FALSE(stopped);
    bool started = false;
    ide->Ui([&] { started = M().StartPLC(qe::sim::CMD_START); });
    EXPECT_TRUE(started);
    ide->Ui([&] { stopped = M().StopPLC(); });
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(engine->GetState().running);
    EXPECT_TRUE(WaitStatus(CPrjManager::PRJCONN_STOPPED)) << int(Status());
    ide->Ui([&] { started = M().StartPLC(qe::sim::CMD_START); });
    EXPECT_TRUE(started);
    EXPECT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT)) << int(Status());

    // A rebuild with changed code: the target runs what its symbol table describes, not the project.
    ide->Ui([&] {
        auto* main = dynamic_cast<CPlcProgram*>(M().FindObj(L"Main", nullptr, nullptr, PLCOBJ_PROGRAM, false));
        ASSERT_NE(main, nullptr);
        main->SetSourceText(L"\tLD speed\n\tADD 1\n\tST n\n");
        M().SetModifiedFlag(true);
        ASSERT_TRUE(M().SaveProject());
    });
    ASSERT_TRUE(Build()) << Narrow(ide->output.Text());
    EXPECT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CHANGED)) << int(Status());

    // The target no longer answers the code id.
    engine->InjectFault({FaultKind::RefuseRead, qe::sim::PAR_CODE_ID, 0, 0});
    EXPECT_TRUE(WaitStatus(CPrjManager::PRJCONN_NO_ANSWER)) << int(Status());
    engine->ClearFaults();
    EXPECT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CHANGED)) << int(Status());

    // Disconnected: unknown, event 10, no code id.
    bool disconnected = false;
    ide->Ui([&] { disconnected = M().Connect(false, nullptr, nullptr); });
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(Count(prj::PRJEVT_DISCONNECTED), 1);
    EXPECT_EQ(Status(), CPrjManager::PRJCONN_UNKNOWN);
    ide->Ui([&] { EXPECT_EQ(M().GetTargetCodeId(), 0u); });
}

// The facade deleted on the user-interface thread while the watcher waits there for the answer to event 48
// (the application stopped): the deletion answers it while it waits for the watcher, and ends.
TEST_F(Connection, DeletingTheFacadeWhileTheWatcherWaitsForTheUserInterfaceEnds)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(OpenAndBuild());
    ASSERT_TRUE(Connect());
    ASSERT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    ASSERT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT)) << int(Status());
    ide->ClearEvents();
    auto told = [&] {
        const std::vector<unsigned> codes = ide->Codes();
        return std::count(codes.begin(), codes.end(), unsigned(prj::PRJEVT_PLC_APP_STOPPED));
    };
    long toldBefore = -1;
    std::chrono::steady_clock::duration deleting{};
    ide->Ui([&] {
        CBackGndPing& ping = *M().GetPing();
        ASSERT_TRUE(M().StopPLC());
        // The watcher (every 20 ms) stopped counting its polls: it has seen the stop and waits for this thread
        // to take event 48.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        unsigned last = ping.m_cycles.load();
        auto still = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const unsigned now = ping.m_cycles.load();
            if (now != last) {
                last = now;
                still = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - still > std::chrono::milliseconds(300)) {
                break;
            }
        }
        toldBefore = told();
        const auto start = std::chrono::steady_clock::now();
        ide->manager.reset();
        deleting = std::chrono::steady_clock::now() - start;
    });
    EXPECT_EQ(toldBefore, 0);
    EXPECT_EQ(told(), 1) << "event 48 was answered while the facade was being deleted";
    EXPECT_LT(deleting, std::chrono::seconds(2));
}

TEST_F(Connection, WithoutSettingsNothingConnectsAndEvent41Comes)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(ide->UiOpen(path));
    ASSERT_TRUE(WaitFor(prj::PRJEVT_PREPROCESS_END));
    bool connected = true;
    ide->Ui([&] { connected = M().Connect(true, nullptr, nullptr); });
    EXPECT_FALSE(connected);
    EXPECT_EQ(Count(prj::PRJEVT_NO_COMM_SETTINGS), 1);
    EXPECT_EQ(Count(prj::PRJEVT_CONNECTED), 0);
    ide->Ui([&] { EXPECT_FALSE(M().IsConnected()); });
    // An unknown target name has no protocol: no connection, no event.
    ide->Ui([&] { connected = M().Connect(true, kCommString.c_str(), L"NoSuchTarget"); });
    EXPECT_FALSE(connected);
    EXPECT_EQ(Count(prj::PRJEVT_NO_COMM_SETTINGS), 1);
}

TEST_F(Connection, IdentityChecksAndRunCommands)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(ide->UiOpen(path));
    ASSERT_TRUE(WaitFor(prj::PRJEVT_PREPROCESS_END));
    ASSERT_TRUE(Connect());
    ide->Ui([&] {
        EXPECT_TRUE(M().VerifyTargetIdentity(nullptr, nullptr, nullptr));
        EXPECT_FALSE(M().VerifyTargetIdentity(L"OtherCpu", nullptr, nullptr));
        EXPECT_TRUE(M().CheckTargetRuntimeInfo(false));
        EXPECT_EQ(M().GetTargetID(), L"ArmCortex");
    });
    struct Case {
        const char* what;
        std::function<bool(CPrjManager&)> call;
        std::uint16_t command;
    };
    const Case cases[] = {
        {"stop", [](CPrjManager& m) { return m.StopPLC(); }, qe::sim::CMD_STOP},
        {"reboot", [](CPrjManager& m) { return m.Reboot(); }, qe::sim::CMD_REBOOT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine->SetAnswer(c.command, 1, 1);
        bool result = true;
        ide->Ui([&] { result = c.call(M()); });
        EXPECT_FALSE(result) << "stand-by required";
        engine->ClearAccessLog();
        ide->Ui([&] { result = c.call(M()); });
        EXPECT_TRUE(result);
        EXPECT_TRUE(Commanded(c.command));
    }
    // No application to start: the target answers 1.
    engine->ClearAccessLog();
    ide->Ui([&] { EXPECT_FALSE(M().StartPLC(qe::sim::CMD_START_WARM)); });
    EXPECT_TRUE(Commanded(qe::sim::CMD_START_WARM));
    // Nothing halted: no resume is sent.
    engine->ClearAccessLog();
    ide->Ui([&] { EXPECT_FALSE(M().TargetRun()); });
    EXPECT_FALSE(Commanded(qe::sim::CMD_BREAKPOINT_RESUME));
}

TEST_F(Connection, SimulationModeIsSwitchedOnceAndTraced)
{
    StartIde();
    ASSERT_TRUE(ide->UiOpen(path));
    ASSERT_TRUE(WaitFor(prj::PRJEVT_PREPROCESS_END));
    std::string trace;
    {
        TraceCapture capture(0x100);
        ide->Ui([&] {
            M().SetSimulationMode(true);
            M().SetSimulationMode(true);
        });
        trace = capture.Text();
    }
    std::size_t count = 0;
    for (std::size_t at = 0; (at = trace.find("RecalcCurrentCodeId", at)) != std::string::npos; ++at)
        ++count;
    EXPECT_EQ(count, 1u) << trace;
    ide->Ui([&] {
        EXPECT_TRUE(M().GetSimulationMode());
        EXPECT_TRUE(M().IsModifiedPrjOnly());
        M().SetSimulationMode(false);
    });
}

TEST_F(Connection, TheDebugIdIsWrittenCheckedAndToldOncePerArming)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(ide->UiOpen(path));
    ASSERT_TRUE(WaitFor(prj::PRJEVT_PREPROCESS_END));
    ASSERT_TRUE(Connect());
    constexpr std::uint32_t kAddress = 0x20000100; // in the automatic-variable area
    // Debug mode off: true without a single exchange.
    ide->Ui([&] {
        CCommLock hold(Comm(), L"test");
        engine->ClearAccessLog();
        EXPECT_TRUE(M().CheckDebugId());
        EXPECT_TRUE(engine->GetAccessLog().empty());
    });
    auto peek = [&] {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine->Peek(kAddress, 4, bytes));
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data(), 4);
        return value;
    };
    auto poke = [&](std::uint32_t value) {
        std::vector<std::uint8_t> bytes(4);
        std::memcpy(bytes.data(), &value, 4);
        ASSERT_TRUE(engine->Poke(kAddress, bytes));
    };
    ide->Ui([&] {
        M().SetDebugMode(true);
        M().SetDebugIdAddressForTest(kAddress);
        M().SetDebugId(0x5EED1234);
    });
    EXPECT_EQ(peek(), 0x5EED1234u);
    ide->Ui([&] { EXPECT_TRUE(M().CheckDebugId()); });
    // A foreign download changed the id: told once (to the main window), until the id is set again.
    poke(0x0BADF00D);
    ide->ClearEvents();
    ide->Ui([&] {
        EXPECT_FALSE(M().CheckDebugId());
        EXPECT_FALSE(M().CheckDebugId());
    });
    auto told = [&](unsigned code) {
        const auto codes = ide->Codes();
        return std::count(codes.begin(), codes.end(), code);
    };
    EXPECT_EQ(told(prj::PRJEVT_DEBUG_ID_CHANGED), 1);
    ide->Ui([&] { M().SetDebugId(0x5EED1234); });
    poke(0);
    ide->Ui([&] { EXPECT_FALSE(M().CheckDebugId()); });
    EXPECT_EQ(told(prj::PRJEVT_DEBUG_ID_LOST), 1);
    // Disconnecting after a mismatch leaves the target's id alone.
    ide->Ui([&] { EXPECT_TRUE(M().Connect(false, nullptr, nullptr)); });
    EXPECT_EQ(peek(), 0u);
    ide->Ui([&] { M().SetDebugMode(false); });
}
} // namespace
