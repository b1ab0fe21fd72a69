// The communication manager: forwards without a protocol object, connection life, the lock.
#include "CommTestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>

#include "QeBase/ProgramError.h"

using namespace commtest;
using qe::sim::FaultKind;

namespace {

// The manager is built from the test configuration but never connected, so each forward has to
// answer by itself. Most results go through one table; the float conversion, the lock depth and
// the byte orders are checked separately.
TEST(CommManagerForwards, WithoutProtocolObjectEachGivesItsFixedValue)
{
    TestPrjManager manager(kCommFolder);
    CCommManager& comm = *manager.GetComm();
    ASSERT_FALSE(comm.IsConnected());
    std::uint32_t id = 0;
    unsigned long value = 0;
    bool flag = false;
    _TARGETADDRS_EX info{};
    TempFolder dir;
    CPlcFile code(dir("none.cod").c_str());
    struct Case {
        const char* name;
        long long got;
        long long expected;
    };
    // Every call in the table runs while the array is being initialised, in the order listed,
    // before the first comparison. Bool results widen to 0 or 1. The download address must come
    // back as the positive value 4294967295, while the device address is a signed -1.
    const Case cases[] = {
        {"GetErrCode", comm.GetErrCode(), 8192},
        {"DownloadRequest", comm.DownloadRequest(), 6},
        {"CanDownload", comm.CanDownload(code), 6},
        {"GetDownloadAddress", static_cast<long long>(comm.GetDownloadAddress()), 0xFFFFFFFFll},
        {"GetDeviceAddr", comm.GetDeviceAddr(), -1},
        {"GetMaxPacketSize", static_cast<long long>(comm.GetMaxPacketSize()), 0},
        {"GetTimeOut", comm.GetTimeOut(), 0},
        {"CheckTargetInfo", comm.CheckTargetInfo(code), 8192},
        {"GetCodeId", comm.GetCodeId(id), false},
        {"SendCommand", comm.SendCommand(85), false},
        {"GetTargetInfo", comm.GetTargetInfo(&info), false},
        {"ReadMemory", comm.ReadMemory(&value, 0, 4), false},
        {"EndPatchDownload", comm.EndPatchDownload(true), false},
        {"IsPlcApplicationOk", comm.IsPlcApplicationOk(flag), false},
        {"UploadDebugSymbols", comm.UploadDebugSymbols(false) != nullptr, false},
        {"UseSourcePassword", comm.UseSourcePassword(), false},
        {"GetDataWrite", static_cast<long long>(comm.GetDataWrite()), 0},
        {"Disconnect", comm.Disconnect(), false},
        {"IsGlobalInitSupported(null)", comm.IsGlobalInitSupported(nullptr), true},
        {"IsAlwaysGenerateTargetFiles(null)", comm.IsAlwaysGenerateTargetFiles(nullptr), false},
        {"IsBigEndian(null)", comm.IsBigEndian(nullptr), false},
        {"Config(unknown)", comm.Config(L"NOSUCH"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.name;
    EXPECT_FLOAT_EQ(comm.ConvertFloat(1.5f), 1.5f);
    EXPECT_EQ(comm.GetLockDepth(), 0) << "no path leaves the lock held";
    // The thread that holds the lock can enter it again, so calls from this thread alone would not
    // notice a lock left held. A second thread has to get through as well.
    std::thread other([&] { EXPECT_EQ(comm.GetDeviceAddr(), -1); });
    other.join();
    // The short-lived objects of the plug-in answer for their byte order.
    EXPECT_TRUE(comm.IsBigEndian(L"SIMBE"));
    EXPECT_FALSE(comm.IsBigEndian(L"SIM"));
}

using CommManagerConnection = SimTargetTest;

TEST_F(CommManagerConnection, AFailedConnectLeavesNoObjectAndKeepsItsConfiguration)
{
    // SetUp registered this endpoint. Only the registration goes away here; the engine object
    // lives on and is registered again below.
    qe::targets::UnregisterLoopEndpoint(L"plc1");
    // The plug-in is found by its name but the endpoint is not, so the attempt fails after the
    // string has been stored. The attempt with an unknown plug-in name, further down, stops before
    // that point.
    EXPECT_FALSE(comm.Connect(L"SIM:target=plc9#LOOP:nowhere", L"SIM", L"SIMTARGET", nullptr, false));
    EXPECT_FALSE(comm.IsConnected());
    EXPECT_EQ(comm.GetConfigString(), L"SIM:target=plc9#LOOP:nowhere");
    EXPECT_EQ(comm.GetErrCode(), 8192);
    EXPECT_FALSE(comm.Connect(kCommString, L"NOSUCH", L"", nullptr, false)) << "no plug-in for the name";
    EXPECT_EQ(comm.GetConfigString(), L"SIM:target=plc9#LOOP:nowhere") << "an attempt without object stores nothing";

    qe::targets::RegisterLoopEndpoint(L"plc1", engine.get());
    ASSERT_TRUE(ConnectTo());
    EXPECT_EQ(comm.GetConfigString(), kCommString);
    EXPECT_EQ(comm.GetDeviceAddr(), 0);
    // While connected the string goes to the protocol object; the stored one comes back afterwards.
    comm.SetConfigString(L"SIM:target=other#LOOP:other");
    EXPECT_EQ(comm.GetConfigString(), L"SIM:target=other#LOOP:other");
    EXPECT_TRUE(comm.Disconnect());
    EXPECT_EQ(comm.GetConfigString(), kCommString);
    // Disconnecting must also end the session on the target's side, not just drop the manager's
    // object.
    EXPECT_EQ(engine->ActiveSessions(), 0u);
}

TEST_F(CommManagerConnection, LockTraceCarriesOwnerAndCountAndExcludesOtherThreads)
{
    ASSERT_TRUE(ConnectTo());
    // The capture has to exist before the first Lock, or the entry with count 1 would be missed.
    TraceCapture trace(0x10000000);
    std::atomic<bool> otherDone{false};
    std::thread other;
    comm.Lock(L"Sequence");
    {
        std::uint32_t id = 0;
        EXPECT_TRUE(comm.GetCodeId(id)); // re-entered by the holder
        // Started while this thread holds the lock, so the call inside can finish only after the
        // Unlock below.
        other = std::thread([&] {
            std::uint32_t otherId = 0;
            comm.GetCodeId(otherId);
            otherDone = true;
        });
        // Gives the second thread time to reach the lock. A slow start cannot fail the next check,
        // because the flag then stays false too.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_FALSE(otherDone.load()) << "the other thread waits for the holder";
        // The nested GetCodeId has given back its level, and the waiting thread does not count.
        EXPECT_EQ(comm.GetLockDepth(), 1);
    }
    // Must come before the join: the other thread needs the lock to finish, so joining first would
    // wait forever.
    comm.Unlock(L"Sequence");
    other.join();
    EXPECT_TRUE(otherDone.load());
    const std::string text = trace.Text();
    EXPECT_NE(text.find(", cnt 1, fun Sequence"), std::string::npos);
    EXPECT_NE(text.find("SYS EnterCriticalSection: TID "), std::string::npos);
    // Count 2 can only come from the nested call of the holder; the other thread enters after the
    // release and starts at 1.
    EXPECT_NE(text.find(", cnt 2, fun CCommManager::GetCodeId"), std::string::npos);
    EXPECT_NE(text.find("SYS LeaveCriticalSection: TID "), std::string::npos);
}

TEST_F(CommManagerConnection, BitWritesReadModifyWriteUpToTwoBytes)
{
    ASSERT_TRUE(ConnectTo());
    const unsigned long address = engine->Image().GetTargetInfo().t.addrAutoVar;
    const unsigned char start[2] = {0x0F, 0x80};
    ASSERT_TRUE(comm.WriteMemory(start, address, 2));
    // Arguments are value, address, size in bytes and bit number. The bytes 0F 80 read as 0x800F,
    // low byte first; setting bit 12 gives 0x900F and clearing bit 0 gives 0x900E, stored as 0E
    // 90.
    EXPECT_TRUE(comm.WriteMemoryBit(1, address, 2, 12));
    EXPECT_TRUE(comm.WriteMemoryBit(0, address, 2, 0));
    EXPECT_TRUE(comm.GetLastStatus());
    unsigned char back[2] = {};
    ASSERT_TRUE(comm.ReadMemory(back, address, 2));
    EXPECT_EQ(back[0], 0x0E);
    EXPECT_EQ(back[1], 0x90);

    const unsigned errors = qe::ProgramErrorCount();
    // A size of three bytes is refused with exactly one program error, and the refusal must also
    // clear the last status and release the lock.
    EXPECT_FALSE(comm.WriteMemoryBit(1, address, 3, 1));
    EXPECT_EQ(qe::ProgramErrorCount(), errors + 1);
    EXPECT_FALSE(comm.GetLastStatus());
    EXPECT_EQ(comm.GetLockDepth(), 0);
}

// A patch reported as taken must have been taken: only a refusal of the check command passes.
TEST_F(CommManagerConnection, EndPatchDownloadByTheTargetsAnswer)
{
    ASSERT_TRUE(ConnectTo());
    // Shorter than the 300 ms set by ConnectTo, which keeps the case without an answer brief.
    Protocol().SetCommandTiming(50, 1);
    EXPECT_TRUE(comm.EndPatchDownload(false));
    EXPECT_TRUE(comm.EndPatchDownload(true));
    engine->SetAnswer(1536, 3, 1);
    EXPECT_FALSE(comm.EndPatchDownload(true)) << "the target rejects the patch";
    engine->InjectFault({FaultKind::Nack, 1536, 1, 0});
    EXPECT_TRUE(comm.EndPatchDownload(true)) << "a target without the check";
    engine->InjectFault({FaultKind::NoAck, 1536, 1, 0});
    EXPECT_FALSE(comm.EndPatchDownload(true)) << "no answer";
    // The dropped link stays down, so this case comes last; the call after it fails with no new
    // fault injected.
    engine->InjectFault({FaultKind::Drop, 1536, 1, 0});
    EXPECT_FALSE(comm.EndPatchDownload(true)) << "link dropped";
    EXPECT_FALSE(comm.EndPatchDownload(true)) << "link gone";
    EXPECT_EQ(comm.GetErrCode(), 8216) << "a closed connection is no time-out";
}

TEST_F(CommManagerConnection, SmallCommandsOfTheRuntime)
{
    ASSERT_TRUE(ConnectTo());
    // Both start as true, so the false expected in logs below proves that the call wrote it.
    bool running = true, logs = true;
    EXPECT_FALSE(comm.IsPlcApplicationRunning(running, logs, false)) << "not enabled";
    ASSERT_TRUE(comm.IsPlcApplicationRunning(running, logs, true));
    EXPECT_FALSE(logs);
    // All bytes are equal, so the 16-bit kind reads 0x4141 in either byte order.
    engine->QueueRemoteLog(std::vector<std::uint8_t>(128, 0x41));
    ASSERT_TRUE(comm.IsPlcApplicationRunning(running, logs, true));
    EXPECT_TRUE(logs);
    _PLCREMOTELOG record{};
    ASSERT_TRUE(comm.GetRemoteLog(&record));
    EXPECT_EQ(record.kind, 0x4141) << "the record is moved as a whole";
    EXPECT_FALSE(comm.GetRemoteLog(&record)) << "none left";
    EXPECT_TRUE(comm.RewindRemoteLogs());

    engine->SetBreakpointStatus(0x5);
    unsigned long mask = 0;
    ASSERT_TRUE(comm.GetBreakpointMask(mask));
    EXPECT_EQ(mask, 0x5ul);
    // Cleared after the mask was read, so the log holds only what TargetRun sends. Without this,
    // the check that command 1553 is absent could also see earlier traffic.
    engine->ClearAccessLog();
    EXPECT_TRUE(comm.TargetRun());
    const std::vector<std::string> log = AccessLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "setd 2 5"), log.end()) << "the mask goes with the resume";
    EXPECT_EQ(std::count(log.begin(), log.end(), "cmd 1553"), 0) << "the mask address is kept";

    std::uint16_t code = 7;
    EXPECT_TRUE(comm.GetPlcApplicationErrorCode(code));
    std::uint32_t id = 0;
    EXPECT_TRUE(comm.GetCodeId(id));
    EXPECT_TRUE(comm.CheckFullMemoID(engine->GetState().fullMemoId));
    EXPECT_FALSE(comm.CheckFullMemoID(engine->GetState().fullMemoId + 1));
}

} // namespace
