// The command protocol of the run-time protocol objects against the simulated target.
#include "CommTestSupport.h"

#include <algorithm>
#include <chrono>

using namespace commtest;
using qe::sim::FaultKind;
using qe::sim::SimFault;

namespace {

// The run-time protocol with its acknowledgement tests in reach.
class OpenRuntimeComm : public CRuntimeV2Comm {
public:
    // No link is opened here: an object stays offline until Connect(true), which the tests of the
    // unconnected state rely on.
    OpenRuntimeComm() : CRuntimeV2Comm(3, 4, 5, 6, 7, 8, 1, 2, kCommString, nullptr, nullptr, nullptr, nullptr, nullptr)
    {}
    // Both memory accessors refuse, so an object of this class serves for commands and single
    // words but not for block transfers.
    bool WriteMemory(const void*, unsigned long, unsigned long) override { return false; }
    bool ReadMemory(void*, unsigned long, unsigned long) override { return false; }
    using CRuntimeV2Comm::AckReceived;
    using CRuntimeV2Comm::NackReceived;
};

using CommandProtocol = SimTargetTest;

TEST_F(CommandProtocol, AcknowledgementFollowsTheConnectionState)
{
    // The two expectations are separate because a word can count as both, as neither, or as just
    // one of them.
    struct Case {
        unsigned short word;
        bool ack;
        bool nack;
    };
    const unsigned short command = 187;
    // Before the capability query any change of the word acknowledges; 255 refuses.
    OpenRuntimeComm before;
    // The defaults leave room for about 200 polls (2000 / 10) before a command times out; tests
    // that wait on purpose shorten them with SetCommandTiming.
    EXPECT_EQ(before.GetCommandTimeOutMs(), 2000);
    EXPECT_EQ(before.GetPollIntervalMs(), 10);
    // The word still holding 187 means that the target has not touched it yet. 255 differs from
    // 187 and so passes as an acknowledgement as well as a refusal, which is why a caller has to
    // test for the refusal first.
    for (const Case& c :
         {Case{0, true, false}, Case{5, true, false}, Case{command, false, false}, Case{255, true, true}}) {
        EXPECT_EQ(before.AckReceived(command, c.word), c.ack) << c.word;
        EXPECT_EQ(before.NackReceived(command, c.word), c.nack) << c.word;
    }
    // Connected with the extended acknowledgement: bit 12 and the command under 0xCFFF; bit 13 refuses.
    OpenRuntimeComm extended;
    ASSERT_TRUE(extended.Connect(true));
    EXPECT_TRUE(extended.IsExtendedAck());
    // 187 is 0x00BB. 0x10BB has bit 12 set and gives 0x00BB under the mask, so it acknowledges;
    // 0x50BB keeps bit 14 and gives 0x40BB, and 0x10BC belongs to command 188. The plain values 0
    // and 255 carry neither bit 12 nor bit 13 and mean nothing here.
    for (const Case& c : {Case{0x1000 | command, true, false}, Case{0x1000 | 0x4000 | command, false, false},
                          Case{0x1000 | 188, false, false}, Case{0, false, false}, Case{command, false, false},
                          Case{0x2000 | command, false, true}, Case{255, false, false}}) {
        EXPECT_EQ(extended.AckReceived(command, c.word), c.ack) << std::hex << c.word;
        EXPECT_EQ(extended.NackReceived(command, c.word), c.nack) << std::hex << c.word;
    }
    // Connect(false) closes the link before StartTarget puts another target in place.
    extended.Connect(false);
    // A target without the extension: 0 acknowledges, 255 refuses.
    qe::sim::SimOptions plain;
    plain.extendedAck = false;
    StartTarget(plain);
    OpenRuntimeComm simple;
    ASSERT_TRUE(simple.Connect(true));
    EXPECT_FALSE(simple.IsExtendedAck());
    // Bit 13 has no meaning without the extension: 0x20BB is neither 0 nor 255, so the command
    // would go on waiting.
    for (const Case& c :
         {Case{0, true, false}, Case{5, false, false}, Case{255, false, true}, Case{0x2000 | command, false, false}}) {
        EXPECT_EQ(simple.AckReceived(command, c.word), c.ack) << c.word;
        EXPECT_EQ(simple.NackReceived(command, c.word), c.nack) << c.word;
    }
}

TEST_F(CommandProtocol, ConnectAsksForTheExtendedAcknowledgement)
{
    // Cleared first, so that the entries found below come from this connection.
    engine->ClearAccessLog();
    ASSERT_TRUE(comm.Connect(kCommString, L"SIM", L"SIMTARGET", nullptr, false));
    std::vector<std::string> log = AccessLog();
    const auto query = std::find(log.begin(), log.end(), "cmd 4032");
    ASSERT_NE(query, log.end());
    // The search stops at the query itself: a result equal to query means that the argument was
    // not written before it. The order matters because the target takes the argument when it sees
    // the command.
    EXPECT_NE(std::find(log.begin(), query, "setd 2 1"), query) << "the argument 1 goes before the query";
    auto* runtime = dynamic_cast<CRuntimeV2Comm*>(comm.GetTargetComm());
    ASSERT_NE(runtime, nullptr);
    EXPECT_TRUE(runtime->IsExtendedAck());
    std::uint32_t answer = 0;
    EXPECT_TRUE(comm.SendCommandAndReadResponse(768, answer)); // extended words from now on
    EXPECT_EQ(answer, engine->Image().GetSourceAreaAddress());
    EXPECT_EQ(comm.GetErrCode(), 0);

    // Disconnecting sends the notice; the next connection starts over.
    engine->ClearAccessLog();
    // The log was emptied just before, so command 4033 can only come from the disconnection.
    EXPECT_TRUE(comm.Disconnect());
    log = AccessLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "cmd 4033"), log.end());
}

// A refusal ends the command at the first poll, before the acknowledgement is tested; a silent target
// runs into the time-out; a refused read of the command word is not a time-out.
TEST_F(CommandProtocol, RefusalSilenceAndRefusedReads)
{
    // The error code tells the causes apart, and waitsForTimeOut tells whether the command had to
    // use up its whole waiting time to find out.
    struct Case {
        const char* name;
        bool extendedAck;
        SimFault fault;
        int error;
        bool waitsForTimeOut;
    };
    // The second value of a fault names the command (85) or the word (1) it applies to. A third
    // value of 0 keeps the fault in force until ClearFaults.
    const Case cases[] = {
        {"refused, extended", true, {FaultKind::Nack, 85, 1, 0}, 8206, false},
        {"refused, plain", false, {FaultKind::Nack, 85, 1, 0}, 8206, false},
        {"silent", true, {FaultKind::NoAck, 85, 0, 0}, 8193, true},
        {"word read refused", true, {FaultKind::RefuseRead, 1, 1, 0}, 8215, false},
        {"word read unanswered", true, {FaultKind::SilentRead, 1, 0, 0}, 8193, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qe::sim::SimOptions options;
        options.extendedAck = c.extendedAck;
        // A new target for each case, so that neither faults nor log entries are carried over.
        StartTarget(options);
        ASSERT_TRUE(ConnectTo());
        // Shortened after connecting, so the connection itself still has the default times. The
        // link's wait of 20 ms is below the 60 ms of the command: an unanswered read returns early
        // enough for the command's own time-out to decide the error.
        Protocol().SetCommandTiming(60, 1);
        Protocol().SetTimeOut(20); // the link's own wait for an answer
        engine->InjectFault(c.fault);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(comm.SendCommand(85));
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        EXPECT_EQ(comm.GetErrCode(), c.error);
        if (c.waitsForTimeOut) {
            // Just the lower bound is checked, since a busy machine may take longer than 60 ms.
            EXPECT_GE(ms, 60);
        } else {
            // Counting reads of word 1 shows the early end without measuring time: a second poll
            // would add a second entry.
            std::vector<std::string> log = AccessLog();
            EXPECT_EQ(std::count(log.begin(), log.end(), "getw 1"), 1) << "one poll";
        }
        // None of these errors may cost the connection: the same command has to succeed on the
        // same link once the fault is gone.
        engine->ClearFaults();
        EXPECT_TRUE(comm.SendCommand(85)) << "the next command goes through";
    }
}

TEST_F(CommandProtocol, ParameterAccessWithoutLinkOrWithALostLink)
{
    OpenRuntimeComm offline;
    unsigned long value = 0;
    EXPECT_FALSE(offline.SendCommand(85));
    EXPECT_EQ(offline.GetErrCode(), 8200);
    EXPECT_FALSE(offline.GetCodeId(value));
    EXPECT_EQ(offline.GetErrCode(), 8200);
    // Without a link the address comes back with all bits set, so a caller has to compare with
    // this value and not with 0.
    EXPECT_EQ(offline.GetDownloadAddress(), 0xFFFFFFFFul);

    ASSERT_TRUE(ConnectTo());
    Protocol().SetCommandTiming(50, 1);
    // The drop is tied to command 85, yet the code id cannot be read afterwards either: the
    // protocol object does not reopen a lost link by itself.
    engine->InjectFault({FaultKind::Drop, 85, 1, 0});
    EXPECT_FALSE(comm.SendCommand(85));
    EXPECT_EQ(comm.GetErrCode(), 8216) << "the target closed the link: no time-out";
    std::uint32_t id = 0;
    EXPECT_FALSE(comm.GetCodeId(id)) << "the link stays lost";
}

} // namespace
