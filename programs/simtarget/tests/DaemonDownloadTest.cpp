// Downloads that lose nothing: the daemon killed in the middle of a download, a refused byte sum and a
// connection closed before its commit all leave the previous program running.
#include <csignal>

#include <gtest/gtest.h>

#include "QeTest/SimTargetDaemon.h"
#include "QeTest/SimTargetLink.h"
#include "QeTest/TempFolder.h"

using namespace qe::sim;

namespace {

// Drives the simulated target's daemon process over a link and checks which program is in place
// after a download is finished, cut off, refused or left uncommitted. The fixture starts a daemon
// for each test and holds two programs with different code ids, so the id parameter and the bytes
// of the code area both tell which one runs. Fixture tests call Reconnect before they use link,
// since SetUp starts only the daemon. The last test manages daemons of its own to check how they
// end and which arguments they refuse.
std::string SimulatorImage()
{
    return std::string(QE_TEST_DATA) + "/../../../../platform/QeEmitter/tests/data/simulator.imgx.simul";
}

class DaemonDownload : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(daemon.Start()); }
    // Serves for the first connection as well as after a restart. A failing ASSERT returns from
    // this helper only, so the test itself goes on with the failure recorded.
    void Reconnect()
    {
        link.Close();
        link.SetTimeOut(1000);
        ASSERT_TRUE(link.Open(daemon.CommString()));
    }
    // The program at the code area, as many bytes as `program` holds.
    std::vector<std::uint8_t> CodeArea(std::size_t size)
    {
        // The bytes start as zeros and a failed read does not stop the test, so the caller still
        // compares a vector of the expected size.
        std::vector<std::uint8_t> bytes(size);
        EXPECT_TRUE(link.ReadBlock(link.GetParDWord(PAR_DOWNLOAD_ADDRESS), bytes.data(), size));
        return bytes;
    }
    bool Running()
    {
        unsigned long state = 0;
        // The state is tested as a bit mask, so other bits may be set as well; a failed request
        // counts as not running.
        return Ask(link, CMD_RUN_STATE, &state) && (state & RUNSTATE_RUNNING) != 0;
    }

    // Keep this order: the daemon is built with the folder's path, so the folder must exist first.
    // Destruction runs backwards, so the link goes before the daemon and the daemon before its
    // folder.
    TempFolder folder;
    SimTargetDaemon daemon{folder.path(), SimulatorImage()};
    CDeviceMng link{false};
    const std::vector<std::uint8_t> programA = MakeProgram(0xA0A0A0A0, 0x51AA0001, 40000, 0x11);
    const std::vector<std::uint8_t> programB = MakeProgram(0xB0B0B0B0, 0x51AA0001, 40000, 0x22);
};

TEST_F(DaemonDownload, KilledHalfWayTheTargetRestartsWithTheCommittedProgram)
{
    Reconnect();
    ASSERT_TRUE(Download(link, programA));
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xA0A0A0A0u);
    EXPECT_TRUE(Running());

    unsigned long answer = 1;
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD, &answer));
    // Rounds up to whole blocks: 40000 bytes would make 10 blocks of 4096, of which 5 are written
    // before the kill. SIGKILL cannot be caught, so the daemon gets no chance to tidy up.
    std::size_t blocks = (programB.size() + 4095) / 4096;
    ASSERT_TRUE(WriteProgram(link, programB, 4096, blocks / 2));
    daemon.Kill(SIGKILL);
    ASSERT_TRUE(daemon.Start());
    Reconnect();
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xA0A0A0A0u);
    EXPECT_EQ(CodeArea(programA.size()), programA);
    EXPECT_TRUE(Running());

    ASSERT_TRUE(Download(link, programB));
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xB0B0B0B0u);
    EXPECT_EQ(CodeArea(programB.size()), programB);
}

TEST_F(DaemonDownload, AWrongByteSumIsRefusedAtTheResetAndTheOldProgramRuns)
{
    Reconnect();
    ASSERT_TRUE(Download(link, programA));
    // Built like programB except for the last arguments, which spoil the byte sum. Writing it is
    // still expected to succeed; the refusal shows only at the reset, as 255 instead of 0.
    std::vector<std::uint8_t> broken = MakeProgram(0xB0B0B0B0, 0x51AA0001, 40000, 0x22, false, HeaderKind::Extended, 1);
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD));
    ASSERT_TRUE(WriteProgram(link, broken));
    EXPECT_EQ(Command(link, CMD_RESET), 255) << "the refused commit refuses its command";
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xA0A0A0A0u);
    EXPECT_EQ(CodeArea(programA.size()), programA);
    EXPECT_TRUE(Running());
    // rfind with start position 0 can match only at the beginning, so this checks a prefix and
    // ignores whatever follows the code id.
    EXPECT_EQ(daemon.Control("state").rfind("ok codeId=0xA0A0A0A0", 0), 0u);
}

TEST_F(DaemonDownload, AConnectionClosedBeforeTheResetLeavesTheOldProgram)
{
    Reconnect();
    ASSERT_TRUE(Download(link, programA));
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD));
    ASSERT_TRUE(WriteProgram(link, programB));
    Reconnect(); // closes the connection that staged B
    // The reset succeeds because the new connection has nothing staged; what matters is that A is
    // still in place afterwards.
    EXPECT_EQ(Command(link, CMD_RESET), 0);
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xA0A0A0A0u);
    EXPECT_EQ(CodeArea(programA.size()), programA);
}

TEST_F(DaemonDownload, TheEndOfTheDownloadSequenceAndTheDisconnectNoticeCommitToo)
{
    Reconnect();
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD));
    ASSERT_TRUE(WriteProgram(link, programA));
    // No reset is sent for either program here: A is committed by the end of the sequence and B by
    // the disconnect notice. The link is still usable after the notice, as the id is read over it.
    ASSERT_TRUE(Ask(link, CMD_DOWNLOAD_SEQUENCE_END));
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xA0A0A0A0u);
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD));
    ASSERT_TRUE(WriteProgram(link, programB));
    ASSERT_TRUE(Ask(link, CMD_DISCONNECT));
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xB0B0B0B0u);
    // A second connection's reset does not commit what the first one staged.
    ASSERT_TRUE(Ask(link, CMD_PREPARE_DOWNLOAD));
    ASSERT_TRUE(WriteProgram(link, programA));
    CDeviceMng other(false);
    ASSERT_TRUE(other.Open(daemon.CommString()));
    EXPECT_EQ(Command(other, CMD_RESET), 0);
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xB0B0B0B0u);
}

// A debugger on another connection hooks the running program through the socket; the hook lives until the
// target restarts, which brings the program back as it was committed.
TEST_F(DaemonDownload, HooksOfAnotherConnectionChangeTheRunningCodeUntilTheRestart)
{
    Reconnect();
    ASSERT_TRUE(Download(link, programA));
    CDeviceMng debugger(false);
    debugger.SetTimeOut(1000);
    ASSERT_TRUE(debugger.Open(daemon.CommString()));
    unsigned long routine = 0;
    ASSERT_TRUE(Ask(debugger, CMD_BREAKPOINT_ADDRESS, &routine));
    EXPECT_NE(routine, 0u);
    const unsigned long code = debugger.GetParDWord(PAR_DOWNLOAD_ADDRESS);
    const std::vector<std::uint8_t> hook{0xFE, 0xFF, 0xFF, 0xEA};
    ASSERT_TRUE(debugger.WriteBlock(code + 0x400, hook.data(), hook.size()));
    // The expected bytes are A with just the four at offset 0x400 replaced, so the comparison
    // would also show a write that spilled elsewhere. The code id stays that of A.
    std::vector<std::uint8_t> hooked = programA;
    std::copy(hook.begin(), hook.end(), hooked.begin() + 0x400);
    EXPECT_EQ(CodeArea(programA.size()), hooked);
    EXPECT_EQ(link.GetParDWord(PAR_CODE_ID), 0xA0A0A0A0u);
    debugger.Close();

    daemon.Kill(SIGKILL);
    ASSERT_TRUE(daemon.Start());
    Reconnect();
    EXPECT_EQ(CodeArea(programA.size()), programA);
    EXPECT_TRUE(Running());
}

} // namespace

TEST(Daemon, SigtermEndsItCleanlyAndBadArgumentsAreRefused)
{
    TempFolder folder;
    SimTargetDaemon daemon(folder.path(), SimulatorImage());
    ASSERT_TRUE(daemon.Start());
    // Kill hands back a wait status. WIFEXITED is false for a process that the signal itself
    // ended, so the daemon has to handle SIGTERM and exit with 0.
    int status = daemon.Kill(SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_FALSE(std::filesystem::exists(daemon.Socket()));
    SimTargetDaemon broken(folder.path(), "/nonexistent.imgx");
    EXPECT_FALSE(broken.Start());
    SimTargetDaemon unknown(folder.path(), SimulatorImage(), {"--bogus"});
    EXPECT_FALSE(unknown.Start());
}
