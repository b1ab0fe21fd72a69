// The target's records judged by an independent client (tools/simtarget_client.py, written from the wire
// format and the record layouts) against a big-endian daemon.
#include "QeTest/RunCommand.h"
#include "SimTargetFixture.h"

namespace {

TEST(TargetRecords, PythonClientFindsEveryRecordOfABigEndianTarget)
{
    const std::string images[] = {SimulatorImage(), std::string(QE_TEST_DATA) + "/plain_target.imgx"};
    for (const std::string& image : images) {
        // Declared before the daemon, so it is destroyed after it and the folder outlives the
        // daemon in each round.
        TempFolder folder;
        SimTargetDaemon daemon(folder.path(), image, {"--big-endian"});
        ASSERT_TRUE(daemon.Start()) << image;
        int status = 0;
        // 2>&1 puts the client's error output into the same string, so a failed expectation prints
        // it along with the normal output.
        std::string output =
            RunCommand(Python() + " " + std::string(QE_TEST_DATA) + "/../tools/simtarget_client.py --socket " +
                           daemon.Socket() + " --image " + image + " --big-endian 2>&1",
                       status);
        EXPECT_EQ(status, 0) << output;
        EXPECT_NE(output.find("0 failures"), std::string::npos) << output;
    }
}

TEST(TargetRecords, WithoutTheExtendedHeaderTheTargetInformationIs60Bytes)
{
    TempFolder folder;
    SimTargetDaemon daemon(folder.path(), std::string(QE_TEST_DATA) + "/plain_target.imgx");
    ASSERT_TRUE(daemon.Start());
    CDeviceMng link(false);
    ASSERT_TRUE(link.Open(daemon.CommString()));
    unsigned long address = link.GetParDWord(qe::sim::PAR_TARGET_INFO_ADDRESS);
    unsigned char record[124];
    // The buffer has room for 124 bytes, but only the first 60 are expected to be readable.
    EXPECT_TRUE(link.ReadBlock(address, record, 60));
    EXPECT_EQ(record[0] & 1, 0) << "targId bit 0 clear";
    EXPECT_FALSE(link.ReadBlock(address, record, 124));
    // Starts just behind the 60 bytes and asks for the other 64 (60 + 64 = 124), so the refusal is
    // tied to the missing part and not only to a long read from the start.
    EXPECT_FALSE(link.ReadBlock(address + 60, record, 64));
}

} // namespace
