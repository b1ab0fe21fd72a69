// CDeviceMng against the simulated target, in process and as a daemon: one table, both transports.
#include <chrono>

#include "SimTargetFixture.h"

using namespace qe::sim;

namespace {

// Gives each test an open link to a fresh target, once per transport. Tests that need a new
// connection call Open again on the same link, which also puts the acknowledgement mode back to
// its start.
class DeviceLink : public testing::TestWithParam<Transport> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(target.Started());
        // Short, so that the silent faults end quickly, and below the 400 ms of the delay fault,
        // which has to run into it. It is set once and must hold through the later calls of Open.
        link.SetTimeOut(150);
        ASSERT_TRUE(link.Open(target.CommString())) << qe::Utf8FromWide(link.GetOpenError());
        ASSERT_TRUE(link.GetActive());
    }
    // Command 4032 with the client's request for the extension.
    void Handshake(bool askExtended)
    {
        unsigned long caps = 0;
        ASSERT_TRUE(Ask(link, CMD_CAPABILITIES, &caps, askExtended ? 1 : 0));
    }

    TempFolder folder;
    SimTarget target{GetParam(), folder};
    CDeviceMng link{false};
};

TEST_P(DeviceLink, GreetingNamesTheTarget)
{
    EXPECT_EQ(link.GetTargetName(), "plc1");
    EXPECT_EQ(link.GetPort(), 0);
    EXPECT_EQ(link.GetAddress(), 0);
}

TEST_P(DeviceLink, AcknowledgementFollowsTheConnectionsMode)
{
    struct Case {
        const char* why;
        bool handshake;
        bool askExtended;
        unsigned short command;
        unsigned short expected;
    };
    // In extended mode the answer is the command with bit 12 set for accepted or bit 13 for
    // refused: 0xC002 becomes 0xC002 | 0x1000 = 0xD002, and 999 (0x3E7) becomes 0x23E7.
    const Case cases[] = {
        {"before 4032 any change acknowledges", false, false, CMD_RUN_STATE_ADDRESS, 0},
        {"before 4032 a refusal is 255", false, false, 999, 255},
        {"extended: bit 12 and the command", true, true, CMD_RUN_STATE_ADDRESS, 0x1000 | CMD_RUN_STATE_ADDRESS},
        {"extended: bits 14/15 of the command kept", true, true, 0xC002, 0xD002},
        {"extended: bit 13 refuses", true, true, 999, 0x2000 | 999},
        {"without the extension 0 acknowledges", true, false, CMD_RUN_STATE_ADDRESS, 0},
        {"without the extension 255 refuses", true, false, 999, 255},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(link.Open(target.CommString()));
        if (c.handshake)
            Handshake(c.askExtended);
        unsigned short word = Command(link, c.command);
        // A refused command is still a successful access: success tells that the exchange worked,
        // the word tells what the target decided.
        EXPECT_TRUE(link.GetSuccess()) << c.why;
        EXPECT_EQ(word, c.expected) << c.why;
        if (c.expected & 0x1000) {
            // The mask clears bits 12 and 13 and so gives back the command: 0xD002 & 0xCFFF =
            // 0xC002.
            EXPECT_EQ(word & 0xCFFF, c.command) << c.why;
        }
    }
}

TEST_P(DeviceLink, DisconnectNoticeReturnsToTheFirstRule)
{
    Handshake(true);
    // The notice itself is still acknowledged by the extended rule; only the command after it gets
    // the plain 0.
    EXPECT_EQ(Command(link, CMD_DISCONNECT), 0x1000 | CMD_DISCONNECT);
    EXPECT_EQ(Command(link, CMD_RUN_STATE_ADDRESS), 0);
}

TEST_P(DeviceLink, ModeBelongsToTheConnection)
{
    Handshake(true);
    CDeviceMng second(false);
    // Opened after the handshake on the first link, so a mode shared by the whole target would
    // show in one of the two answers.
    ASSERT_TRUE(second.Open(target.CommString()));
    EXPECT_EQ(Command(second, CMD_RUN_STATE_ADDRESS), 0);
    EXPECT_EQ(Command(link, CMD_RUN_STATE_ADDRESS), 0x1000 | CMD_RUN_STATE_ADDRESS);
}

// Each injected fault gives the failure its caller expects; none blocks longer than the time-out.
TEST_P(DeviceLink, FaultsGiveTheExpectedFailures)
{
    struct Case {
        const char* fault;
        const char* why;
        std::function<bool(CDeviceMng&)> access; // true when the access failed as expected
        bool timedOut;
    };
    // The number after the fault's target says how many accesses it hits: wrong-ids has 3 because
    // its check reads three ids. Where the value read does not matter, the comma operator makes
    // the access first and then yields its success state.
    const Case cases[] = {
        {"fault noack 265 1", "the word stays the command",
         [](CDeviceMng& l) { return Command(l, CMD_RUN_STATE_ADDRESS) == CMD_RUN_STATE_ADDRESS && l.GetSuccess(); },
         false},
        {"fault nack 265 1", "refused command", [](CDeviceMng& l) { return Command(l, CMD_RUN_STATE_ADDRESS) == 255; },
         false},
        {"fault refuse-read 3 1", "refused word read",
         [](CDeviceMng& l) { return (l.GetParWord(PAR_CODE_ID), !l.GetSuccess()); }, false},
        {"fault silent-read 3 1", "silent word read",
         [](CDeviceMng& l) { return (l.GetParWord(PAR_CODE_ID), !l.GetSuccess()); }, true},
        {"fault fail-block * 1", "failing block",
         [](CDeviceMng& l) {
             unsigned char b[4];
             // Checks the time-out flag as well, since a refused block must be told apart from a
             // silent target.
             return !l.ReadBlock(l.GetParDWord(PAR_TARGET_INFO_ADDRESS), b, 4) && !l.GetErrTimeOut();
         },
         false},
        {"fault wrong-ids * 3 0xDEAD0001", "wrong ids",
         [](CDeviceMng& l) {
             return l.GetParDWord(PAR_CODE_ID) == 0xDEAD0001 && l.GetParDWord(PAR_EXE_MEMO_ID) == 0xDEAD0001 &&
                    l.GetParDWord(PAR_FULL_MEMO_ID) == 0xDEAD0001;
         },
         false},
        {"fault delay 265 1 400", "answer later than the time-out",
         [](CDeviceMng& l) { return (l.SetParWord(CMD_RUN_STATE_ADDRESS, PAR_COMMAND), !l.GetSuccess()); }, true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(link.Open(target.CommString()));
        ASSERT_EQ(target.Control(c.fault), "ok") << c.why;
        auto start = std::chrono::steady_clock::now();
        EXPECT_TRUE(c.access(link)) << c.why;
        EXPECT_EQ(link.GetErrTimeOut(), c.timedOut) << c.why;
        // Ten times the 150 ms time-out, which leaves room for a busy machine but still catches an
        // access that hangs.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << c.why;
        target.Control("clear");
        // The fault was used up or cleared: the next access works again (a timed-out UNIX link keeps its
        // stream; the late answer is dropped by its id).
        if (c.fault != std::string("fault delay 265 1 400")) {
            EXPECT_EQ(link.GetParDWord(PAR_TARGET_INFO_ADDRESS) != 0, true) << c.why;
            EXPECT_TRUE(link.GetSuccess()) << c.why;
        }
    }
}

TEST_P(DeviceLink, AfterADroppedLinkEveryAccessFailsAtOnceUntilTheNextOpen)
{
    ASSERT_EQ(target.Control("fault drop * 1"), "ok");
    // Longer than the 500 ms allowed for the whole sequence, so a single access that waited for
    // its time-out would fail the test.
    link.SetTimeOut(1000);
    auto start = std::chrono::steady_clock::now();
    link.GetParDWord(PAR_CODE_ID);
    EXPECT_FALSE(link.GetSuccess());
    // A dropped connection is reported as a time-out too; the inactive state is what tells it from
    // a slow answer.
    EXPECT_TRUE(link.GetErrTimeOut());
    EXPECT_FALSE(link.GetActive());
    for (int i = 0; i < 3; ++i) {
        unsigned char b[4];
        EXPECT_FALSE(link.ReadBlock(0x01000000, b, 4));
        EXPECT_TRUE(link.GetErrTimeOut());
        link.SetParWord(CMD_RESET, PAR_COMMAND);
        EXPECT_FALSE(link.GetSuccess());
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    ASSERT_TRUE(link.Open(target.CommString()));
    link.GetParDWord(PAR_CODE_ID);
    EXPECT_TRUE(link.GetSuccess());
}

TEST_P(DeviceLink, BlocksOutsideEveryAreaAreRefused)
{
    unsigned long info = link.GetParDWord(PAR_TARGET_INFO_ADDRESS);
    std::vector<unsigned char> buffer(200000);
    struct Case {
        const char* why;
        unsigned long address;
        unsigned long length;
        bool write;
    };
    // The last case would wrap in 32 bits: 0xFFFFFFF0 + 64 gives 0x30, so a range check on the
    // plain sum could take the end for a low address. Each refusal must come as an answer, not as
    // a time-out.
    const Case cases[] = {
        {"below every area", 0x100, 4, false},
        {"past the end of the target information", info + 100, 100, false},
        {"records are the target's own", info, 4, true},
        {"code area without a prepared download", 0x00400000, 16, true},
        {"top of the address space", 0xFFFFFFF0, 64, false},
    };
    for (const Case& c : cases) {
        bool ok = c.write ? link.WriteBlock(c.address, buffer.data(), c.length)
                          : link.ReadBlock(c.address, buffer.data(), c.length);
        EXPECT_FALSE(ok) << c.why;
        EXPECT_FALSE(link.GetErrTimeOut()) << c.why;
    }
    // A block larger than one frame is split and still read whole (the data area is 1 MiB).
    EXPECT_TRUE(link.ReadBlock(0x01000000, buffer.data(), buffer.size()));
}

INSTANTIATE_TEST_SUITE_P(Transports, DeviceLink, testing::Values(Transport::Loop, Transport::Unix), TransportName);

TEST(DeviceMng, TransportsWeDoNotHaveParseAndFailToOpen)
{
    CDeviceMng link(false);
    EXPECT_TRUE(link.IsReady());
    const wchar_t* strings[] = {L"Modbus:1,1000,M#COM:1,38400,N,8,1,H", L"SIM:target=plc1#TCP:localhost:5000",
                                L"SIM:target=nowhere#LOOP:nowhere", L"SIM#UNIX:/nonexistent/qe/plc.sock",
                                L"no separator"};
    for (const wchar_t* s : strings) {
        EXPECT_FALSE(link.Open(s)) << qe::Utf8FromWide(s);
        EXPECT_FALSE(link.GetActive());
        EXPECT_FALSE(link.GetOpenError().empty());
        link.GetParWord(1);
        EXPECT_FALSE(link.GetSuccess());
    }
    // Sets the string without opening anything; port and address are then read from the text,
    // COM:1 and Modbus:1.
    link.SetConfString(L"Modbus:1,1000,M#COM:1,38400,N,8,1,H");
    EXPECT_EQ(link.GetPort(), 1);
    EXPECT_EQ(link.GetAddress(), 1);
    EXPECT_TRUE(link.Config(false));
    EXPECT_FALSE(link.Config(true)); // no settings dialog without a GUI
    // The editor is static and shared by all links. It takes the place of the settings dialog: it
    // changes the string it is given and returns true to accept it.
    CDeviceMng::SetConfigEditor([](std::wstring& s) {
        s = L"SIM:target=plc2#LOOP:plc2";
        return true;
    });
    EXPECT_TRUE(link.Config(true));
    EXPECT_EQ(link.GetConfString(false), L"SIM:target=plc2#LOOP:plc2");
    // Removed again, or later tests in this process would find an editor where they expect none.
    CDeviceMng::SetConfigEditor(nullptr);
}

TEST(DeviceMng, LastPortIsTheStringOfTheLastOpen)
{
    TempFolder folder;
    SimTarget target(Transport::Loop, folder);
    {
        // The inner block destroys this link before the next one is made, so the string has to
        // come from something that outlives the object. Both links are constructed with true,
        // unlike those in the other tests.
        CDeviceMng link(true);
        ASSERT_TRUE(link.Open(target.CommString()));
    }
    CDeviceMng next(true);
    EXPECT_EQ(next.GetConfString(), target.CommString());
}

} // namespace
