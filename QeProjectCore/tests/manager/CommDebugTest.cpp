/*
 * Checks the project manager's communication, ping and debug helpers where no target can be
 * reached, so they exercise local bookkeeping and refusals instead of real traffic. Each test
 * builds its own TestPrjManager and takes the helper from it, which keeps lock depth, break mask
 * and ping state from leaking between tests. The order of calls matters within a test: locks are
 * undone in reverse, and break changes are read one at a time after a status update.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "ManagerTestSupport.h"
#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeTest/TempFolder.h"

namespace {

TEST(CommManager, ReentrantLockIsTracedWithItsDepth)
{
    TestPrjManager manager;
    CCommManager& comm = *manager.GetComm();
    TraceCapture trace(0x10000000);
    comm.Lock(L"Download");
    comm.Lock(L"GetCodeId");
    EXPECT_EQ(comm.GetLockDepth(), 2);
    // Depth belongs to the calling thread: this one holds the lock twice, yet the other reads 0.
    // Joining before the first Unlock ensures that the reading happens while the lock is still
    // held.
    std::thread other([&] { EXPECT_EQ(comm.GetLockDepth(), 0); });
    other.join();
    comm.Unlock(L"GetCodeId");
    comm.Unlock(L"Download");
    EXPECT_EQ(comm.GetLockDepth(), 0);
    const std::string text = trace.Text();
    EXPECT_NE(text.find("SYS EnterCriticalSection: TID "), std::string::npos);
    EXPECT_NE(text.find(", cnt 2, fun GetCodeId"), std::string::npos);
    EXPECT_NE(text.find("SYS LeaveCriticalSection: TID "), std::string::npos);
    EXPECT_NE(text.find(", cnt 1, fun Download"), std::string::npos);
}

TEST(CommManager, WithoutConnectionEveryExchangeAnswersNotConnected)
{
    TestPrjManager manager;
    CCommManager& comm = *manager.GetComm();
    std::uint32_t id = 7;
    EXPECT_FALSE(comm.Connect(L"COM1", L"ModbusRTU", L"T1", nullptr, false));
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_FALSE(comm.GetCodeId(id));
    EXPECT_EQ(comm.GetErrCode(), 8192); // no protocol object
    EXPECT_FALSE(comm.TargetRun());
    EXPECT_EQ(comm.CheckTargetInfo(L"app.cod"), 8192);
    const std::uint16_t refused = comm.DownloadRequest();
    // The exact refusal code is left open; the test only requires that it is none of 0, 2, 7 and
    // 8.
    EXPECT_TRUE(refused != 0 && refused != 2 && refused != 7 && refused != 8);
    EXPECT_FALSE(comm.UseSourcePassword());
    EXPECT_FALSE(comm.Disconnect());
    EXPECT_EQ(manager.GetErrorManager()->FindMessageText(8200, L'T'),
              std::wstring(L"Communication device unavailable"));
}

TEST(BackGndPing, PauseWakeAndStop)
{
    TestPrjManager manager;
    CBackGndPing* ping = manager.GetPing();
    ASSERT_TRUE(ping->IsRunning());
    ping->SetPause(true);
    ping->Wake();
    EXPECT_TRUE(ping->m_noCycleSinceWake.load()); // no connection: no cycle runs
    ping->SetPause(false);
    EXPECT_EQ(ping->m_cycles.load(), 0u);
    ping->Stop();
    EXPECT_TRUE(ping->WaitEnd(10, 100, false));
    EXPECT_FALSE(ping->IsRunning());
}

TEST(RealDebManager, HaltsResumeAndStateChanges)
{
    TestPrjManager manager;
    CRealDebManager& debug = *manager.GetDebugManager();
    EXPECT_EQ(debug.GetBreakMask(), 0u);
    EXPECT_FALSE(debug.TargetRun()); // nothing halted

    // Bits 1 and 3 rise from an empty mask, giving two queued changes. They come out lowest bit
    // first, one per call, and the third call finds nothing.
    debug.UpdateStatus(0b1010);
    int id = -1;
    bool reached = false;
    ASSERT_TRUE(debug.GetBreakStateChange(id, reached));
    EXPECT_EQ(id, 1);
    EXPECT_TRUE(reached);
    ASSERT_TRUE(debug.GetBreakStateChange(id, reached));
    EXPECT_EQ(id, 3);
    EXPECT_FALSE(debug.GetBreakStateChange(id, reached));
    // Going from 0b1010 to 0b0010 leaves bit 1 as it was, so only id 3 is reported, now with
    // reached false.
    debug.UpdateStatus(0b0010);
    ASSERT_TRUE(debug.GetBreakStateChange(id, reached));
    EXPECT_EQ(id, 3);
    EXPECT_FALSE(reached);

    EXPECT_FALSE(debug.TargetRun()); // halted, but the target cannot be asked
    EXPECT_EQ(debug.GetBreakMask(), 0b0010u);
    debug.Reset();
    EXPECT_EQ(debug.GetBreakMask(), 0u);
}

TEST(RealDebManager, APointAtALineAndAPositionIsRefused)
{
    TestPrjManager manager;
    CRealDebManager& debug = *manager.GetDebugManager();
    // The count is read first and compared as a difference, because errors raised by earlier tests
    // may already be in it.
    const unsigned before = qe::ProgramErrorCount();
    EXPECT_EQ(debug.AddTrigger(12, L"PRG::MAIN^4", L"MAIN"), nullptr);
    EXPECT_EQ(qe::ProgramErrorCount(), before + 1);
    EXPECT_EQ(debug.AddBreakpoint(12, nullptr, L"MAIN"), nullptr);
    EXPECT_FALSE(debug.BreakpointExistAt(12, L"MAIN"));
}

} // namespace
