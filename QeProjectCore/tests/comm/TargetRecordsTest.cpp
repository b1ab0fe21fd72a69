// The target's memory records read through the protocol object: the layout judged by an independent
// writer (tests/tools/targetrecords.py), the code-file check, the download permission and the image upload.
#include "CommTestSupport.h"

#include <cstdlib>
#include <cstring>

using namespace commtest;
using qe::sim::FaultKind;

namespace {

// The writer gets both addresses as arguments and the test pokes the tables to the same places, so
// the two sides have to use the same constants. The tables lie 0x100 bytes apart and must stay
// shorter than that.
constexpr std::uint32_t kTable1 = 0x01000000; // inside the simulator's data area
constexpr std::uint32_t kTable2 = 0x01000100;

// Supplies image files in the test's folder. The upload tests need one because UploadImage takes
// the path of an existing description and rewrites that file.
class TargetImage : public SimTargetTest {
protected:
    // The simulator image with the extended data-block records switched on or off, at `name`.
    std::wstring ImageCopy(const std::string& name, bool extendedDataBlocks)
    {
        // The checks here are EXPECT and not ASSERT, because an ASSERT cannot be used in a
        // function that returns a value.
        CImgFile image;
        EXPECT_TRUE(image.LoadFile(qe::WideFromUtf8(SimulatorImage())));
        // The option is removed first and then added if wanted, so the result does not depend on
        // what the simulator's image has set.
        std::uint32_t options = image.GetHeaderOptions() & ~CImgFile::HO_EXTENDED_DATA_BLOCKS;
        image.SetHeaderOptions(options | (extendedDataBlocks ? CImgFile::HO_EXTENDED_DATA_BLOCKS : 0u));
        EXPECT_TRUE(image.CreateFile(W(name)));
        return W(name);
    }
    std::string Text(const std::string& name) const { return dir.Read(name); }
};

// Records of the independent writer poked into the target.
class TargetRecords : public TargetImage {
protected:
    // The independent writer runs once for the suite (the records of the simulator's layout, both byte
    // orders).
    static void SetUpTestSuite()
    {
        s_records = std::make_unique<TempFolder>();
        CImgFile image;
        ASSERT_TRUE(image.LoadFile(qe::WideFromUtf8(SimulatorImage())));
        // A reference into the local image, which lives until the command has been put together.
        const _TARGETADDRS_EX& t = image.GetTargetInfo();
        // The writer is told where the simulator keeps its tables, so its records point to
        // addresses that exist there. The numbers are passed in decimal, and the quotes keep a
        // path with spaces together as one argument.
        const std::string command = "python3 '" QE_TEST_DATA "/../tools/targetrecords.py' '" +
                                    s_records->path().string() + "' " + std::to_string(t.t.addrDataBlockTab) + " " +
                                    std::to_string(t.t.addrFunctionTab) + " " + std::to_string(t.e.addrTaskTab) + " " +
                                    std::to_string(kTable1) + " " + std::to_string(kTable2);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // Released with the suite; as a static member the folder would otherwise live until the
    // program ends.
    static void TearDownTestSuite() { s_records.reset(); }
    // Copies one file of the writer into the target's memory, taken from the folder of the wanted
    // byte order.
    void Poke(std::uint32_t address, bool big, const std::string& file)
    {
        const std::vector<unsigned char> bytes = ReadBytes(s_records->path() / (big ? "big" : "little") / file);
        // Poking nothing would leave the simulator's own record in place, and the later comparison
        // would judge the wrong data, so an empty file is a failure.
        ASSERT_FALSE(bytes.empty()) << file;
        ASSERT_TRUE(engine->Poke(address, std::vector<std::uint8_t>(bytes.begin(), bytes.end()))) << file;
    }

    // Shared by all tests of the suite, which only read from it.
    static inline std::unique_ptr<TempFolder> s_records;
};

// Compares padding bytes as well, so it suits plain records that are filled completely, not types
// with pointers or strings inside.
template <class T> bool SameBytes(const T& a, const T& b)
{
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Runs through four combinations, two byte orders with two sizes of data-block record. The
// expected values are the same in all of them, so byte order and record size must have vanished by
// the time the records reach the image.
TEST_F(TargetRecords, RecordsOfAnIndependentWriterAreReadInBothByteOrders)
{
    for (bool big : {false, true}) {
        for (bool extendedBlocks : {false, true}) {
            SCOPED_TRACE(std::string(big ? "big" : "little") + (extendedBlocks ? ", 16-byte" : ", 14-byte"));
            qe::sim::SimOptions options;
            options.bigEndian = big;
            StartTarget(options);
            // Belongs to the target just started and is therefore taken anew in each round.
            const _TARGETADDRS_EX& layout = engine->Image().GetTargetInfo();
            Poke(engine->TargetInfoAddress(), big, "target.bin");
            // The size of the records on the target must agree with the option in the image file
            // made below.
            Poke(layout.t.addrDataBlockTab, big, extendedBlocks ? "db16.bin" : "db14.bin");
            Poke(layout.t.addrFunctionTab, big, "function.bin");
            Poke(layout.e.addrTaskTab, big, "task.bin");
            Poke(engine->DynamicAddress(), big, "dynamic.bin");
            Poke(kTable1, big, "table1.bin");
            Poke(kTable2, big, "table2.bin");
            // The big-endian target is addressed by a communication name of its own, SIMBE.
            ASSERT_TRUE(ConnectTo(big ? L"SIMBE" : L"SIM"));

            // The image file is where the upload finds out whether data-block records have 14 or
            // 16 bytes; ImageCopy sets the option to match what was poked.
            const std::wstring path = ImageCopy("up.imgx", extendedBlocks);
            CImgFile image;
            ASSERT_TRUE(comm.UploadImage(path, image)) << comm.GetErrCode();
            const _TARGETADDRS_EX& info = image.GetTargetInfo();
            // 15 words of 4 bytes make the 60 bytes of the main part. Values that depend on the
            // running simulator are taken from it, the others are those of the writer. Word 8, at
            // byte 32, is the number of data blocks, matching the one block expected below.
            const std::uint32_t main[15] = {0x80000015,
                                            engine->GetState().exeMemoId,
                                            std::uint32_t(comm.GetDownloadAddress()),
                                            0x01000000,
                                            0x01100000,
                                            0x01200000,
                                            layout.t.addrDataBlockTab,
                                            layout.t.addrFunctionTab,
                                            1,
                                            1,
                                            0x00400000,
                                            0x00100000,
                                            0x00010000,
                                            0x00010000,
                                            0x00020000};
            // 16 words make the 64 bytes of the extension, which follows the main part directly on
            // the target. Marked values such as 0xA1 to 0xA4 differ from each other, so exchanged
            // fields would show.
            const std::uint32_t ext[16] = {0x00400000, 0x00800000, 0x012F0000, 0x007E0000,           0x007D0000,
                                           0x00010000, 0x00001234, 0x00005678, 0x00012000,           0xA1,
                                           0xA2,       0xA3,       0x00100680, layout.e.addrTaskTab, 1,
                                           0xA4};
            // The expectation is in the byte order of this machine, so for a big-endian target
            // each word must have been turned round already.
            EXPECT_EQ(std::memcmp(&info.t, main, 60), 0);
            EXPECT_EQ(std::memcmp(&info.e, ext, 64), 0);

            // The sizes are asserted before the first record is taken, since an empty list has no
            // element 0.
            ASSERT_EQ(image.GetDataBlocks().size(), 1u);
            const _DATABLOCKREC_EXT& block = image.GetDataBlocks()[0];
            EXPECT_EQ(block.id, 7);
            EXPECT_EQ(block.kind, 2);
            EXPECT_EQ(block.img, 1);
            EXPECT_EQ(block.address, 0x01300000u);
            // 300 is 0x012C, with two different low bytes, so a missing or doubled byte swap
            // changes the value.
            EXPECT_EQ(block.numElems, 300u);
            EXPECT_EQ(block.elemSize, 2);
            EXPECT_EQ(block.access, 1);
            EXPECT_EQ(block.flags, 1);
            ASSERT_EQ(image.GetFunctionRecs().size(), 1u);
            // Names are text and must come out the same for both byte orders: swapping applies to
            // the numbers of a record, not to its characters.
            EXPECT_STREQ(image.GetFunctionRecs()[0].name, "RECORD_FN");
            EXPECT_EQ(image.GetFunctionRecs()[0].address, 0x1234u);
            ASSERT_EQ(image.GetTaskRecs().size(), 1u);
            const _PLCIEC_TASKDEF& task = image.GetTaskRecs()[0];
            EXPECT_EQ(task.taskId, 5);
            EXPECT_STREQ(task.name, "Fast");
            EXPECT_EQ(task.flags, 0xFu);
            EXPECT_EQ(task.period, 20u);

            _DYNAMIC_ADDRESSES dynamic{};
            // The second list starts with an entry, which has to disappear: the call replaces the
            // content of its lists and does not append.
            std::vector<unsigned long> first, second{99};
            ASSERT_TRUE(comm.GetDynamicAddresses(true, dynamic, first, second));
            EXPECT_EQ(dynamic.words[0], 0x01000000u);
            EXPECT_EQ(dynamic.words[3], 0x00400000u);
            // The lists have different lengths, 2 and 3, so taking one table for the other would
            // be noticed.
            EXPECT_EQ(first, (std::vector<unsigned long>{0x01300000, 0x01310000}));
            EXPECT_EQ(second, (std::vector<unsigned long>{0x1000, 0x1010, 0x1020}));
        }
    }
}

// Checks two things about a target with the short record: what is fetched from it, and what the
// caller finds in the part that was not fetched.
TEST_F(TargetRecords, WithoutTheExtensionOnly60BytesAreRead)
{
    Poke(engine->TargetInfoAddress(), false, "target60.bin");
    ASSERT_TRUE(ConnectTo());
    _TARGETADDRS_EX info;
    // Filled with a pattern other than 0, so that zeros in the extension can only have been
    // written by the call.
    std::memset(&info, 0xEE, sizeof info);
    ASSERT_TRUE(comm.GetTargetInfo(&info));
    const std::vector<std::string> log = AccessLog();
    char read60[40], read64[40];
    // The log names each block read by address and length. The extension would be a separate read
    // of 64 bytes starting 60 bytes further on, and that entry must be absent.
    std::snprintf(read60, sizeof read60, "read 0x%08X 60", engine->TargetInfoAddress());
    std::snprintf(read64, sizeof read64, "read 0x%08X 64", engine->TargetInfoAddress() + 60);
    EXPECT_NE(std::find(log.begin(), log.end(), read60), log.end());
    EXPECT_EQ(std::find(log.begin(), log.end(), read64), log.end());
    EXPECT_EQ(info.t.targId, 0x80000010u);
    EXPECT_EQ(info.t.numFunctionRec, 1u);
    const _TARGETEXT empty{};
    // The extension must be cleared, not left as the caller passed it, so that its fields can be
    // read without asking whether they exist.
    EXPECT_TRUE(SameBytes(info.e, empty));
}

TEST_F(TargetImage, CodeFileCheckAndDownloadPermission)
{
    // A copy, because StartTarget in the second loop replaces the target while these values are
    // still needed there.
    const _TARGETADDRS_EX target = engine->Image().GetTargetInfo();
    ASSERT_TRUE(MakeCodeFile(W("same.cod"), target, 400));
    _TARGETADDRS_EX other = target;
    // Flipping a bit gives a different memory id whatever the value was.
    other.t.memoId ^= 0x100;
    ASSERT_TRUE(MakeCodeFile(W("memo.cod"), other, 400));
    other = target;
    // Starts again from the target's own record, so that just the code address differs and the
    // second error code can be tied to it.
    other.t.addrCode += 0x1000;
    ASSERT_TRUE(MakeCodeFile(W("addr.cod"), other, 400));
    ASSERT_TRUE(ConnectTo());

    struct CheckCase {
        const char* file;
        int error;
    };
    // 0 means that the file fits. A different memory id and a different code address have separate
    // error codes.
    for (const CheckCase& c : {CheckCase{"same.cod", 0}, CheckCase{"memo.cod", 8194}, CheckCase{"addr.cod", 8204}}) {
        CPlcFile file(W(c.file).c_str());
        EXPECT_EQ(comm.CheckTargetInfo(file), c.error) << c.file;
    }

    struct PermissionCase {
        const char* name;
        const char* file;
        bool clearFlag4;
        bool failBlocks;
        unsigned short code;
    };
    // The cases also fix the order of the decisions. With flag 4 clear the missing file does no
    // harm, so the flag comes before the file; the same file gives 4 once the flag is set. Code 3
    // is a file for another layout, and 6 a target that cannot be written to.
    const PermissionCase cases[] = {
        {"flag 4 clear", "missing.cod", true, false, 0},
        {"may proceed", "same.cod", false, false, 0},
        {"code file unreadable", "missing.cod", false, false, 4},
        {"memory layout differs", "memo.cod", false, false, 3},
        {"task bits not written", "same.cod", false, true, 6},
    };
    for (const PermissionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The poked flag and the injected fault belong to one case, so each starts with a new
        // target.
        StartTarget({});
        if (c.clearFlag4) {
            std::vector<std::uint8_t> head;
            ASSERT_TRUE(engine->Peek(engine->TargetInfoAddress(), 4, head));
            // Flag 4 is bit 4 of the record's first word. This target is little-endian, so the bit
            // sits in the first byte: 0x15 would become 0x05.
            head[0] &= ~0x10;
            ASSERT_TRUE(engine->Poke(engine->TargetInfoAddress(), head));
        }
        ASSERT_TRUE(ConnectTo());
        // Injected after connecting, so that the failure meets CanDownload and not the connection.
        if (c.failBlocks)
            engine->InjectFault({FaultKind::FailBlock, std::nullopt, 0, 0});
        CPlcFile file(W(c.file).c_str());
        // Opening the file above causes no traffic that matters; from here on the log holds what
        // CanDownload does.
        engine->ClearAccessLog();
        EXPECT_EQ(comm.CanDownload(file), c.code);
        if (c.clearFlag4) {
            EXPECT_FALSE(file.IsOpen()) << "the code file is not touched";
        }
        // Permission with flag 4 set has a price: the task control bits are written as one block
        // of 200 bytes and command 187 is sent. A clear flag also gives 0, but these steps are not
        // expected then.
        if (c.code == 0 && !c.clearFlag4) {
            const std::vector<std::string> log = AccessLog();
            char write[40];
            std::snprintf(write, sizeof write, "write 0x%08X 200", target.e.addrTaskCtrlBits);
            EXPECT_NE(std::find(log.begin(), log.end(), write), log.end());
            EXPECT_NE(std::find(log.begin(), log.end(), "cmd 187"), log.end());
        }
    }
}

TEST_F(TargetImage, UploadImageRebuildsTheImageTheTargetWasMadeFrom)
{
    // A stale description: no records, another code address.
    CImgFile stale;
    ASSERT_TRUE(stale.LoadFile(qe::WideFromUtf8(SimulatorImage())));
    // Whatever is removed or falsified here can come back from the target alone, so the comparison
    // with the original below proves the reading and not the old file.
    stale.RemoveDataBlockRecs();
    stale.RemoveEmbeddedBlockRecs();
    stale.SetTaskRecs({});
    stale.SetCodeAddress(0x123000);
    ASSERT_TRUE(stale.CreateFile(W("target.imgx")));
    ASSERT_TRUE(ConnectTo());

    CImgFile image;
    // The file serves as input and output: the upload starts from its description and writes the
    // result to the same path.
    ASSERT_TRUE(comm.UploadImage(W("target.imgx"), image)) << comm.GetErrCode();
    std::wstring log;
    comm.GetCommLog(log);
    // The address is the one the target reports, 00400000, and not the stale 0x123000 of the file.
    EXPECT_EQ(log.rfind(L"\nLog of image upload.\nDownload address: 00400000\n", 0), 0u) << qe::Utf8FromWide(log);
    EXPECT_NE(log.find(L"Getting data records\nUpload completed\n"), std::wstring::npos);
    // xmllint returns 0 for a well-formed document, which judges the file by a parser other than
    // the project's own.
    EXPECT_EQ(std::system(("xmllint --noout '" + P("target.imgx").string() + "'").c_str()), 0);

    CImgFile back;
    // Loaded again from disk into a new object, so what is checked is the written file and not the
    // image in memory.
    ASSERT_TRUE(back.LoadFile(W("target.imgx")));
    const CImgFile& original = engine->Image();
    EXPECT_TRUE(SameBytes(back.GetTargetInfo(), original.GetTargetInfo()));
    ASSERT_EQ(back.GetDataBlocks().size(), original.GetDataBlocks().size());
    for (std::size_t i = 0; i < back.GetDataBlocks().size(); ++i)
        EXPECT_TRUE(SameBytes(back.GetDataBlocks()[i], original.GetDataBlocks()[i])) << i;
    ASSERT_EQ(back.GetFunctionRecs().size(), original.GetFunctionRecs().size());
    for (std::size_t i = 0; i < back.GetFunctionRecs().size(); ++i)
        EXPECT_TRUE(SameBytes(back.GetFunctionRecs()[i], original.GetFunctionRecs()[i])) << i;
    ASSERT_EQ(back.GetTaskRecs().size(), original.GetTaskRecs().size());
    for (std::size_t i = 0; i < back.GetTaskRecs().size(); ++i)
        EXPECT_TRUE(SameBytes(back.GetTaskRecs()[i], original.GetTaskRecs()[i])) << i;
    EXPECT_EQ(back.GetCodeAreaAddress(), 0x00400000u);
    EXPECT_EQ(back.GetSourceAreaAddress(), original.GetSourceAreaAddress());
    EXPECT_EQ(back.GetFullMemoID(), original.GetFullMemoID());
    // Goes beyond the records compared above and takes in the content of the image as a whole.
    EXPECT_TRUE(back.HasEqualContent(original));

    comm.UpdateImageCodeAddress(W("target.imgx"), image);
    comm.GetCommLog(log);
    // The whole text is compared: the update starts a new log, and nothing of the upload's log may
    // remain in front of it.
    EXPECT_EQ(log, L"\nLog of image update.\nDownload address: 00400000\nUpdate completed\n");
}

TEST_F(TargetImage, FirstUploadFindsTheSourceAreaOfATargetTakingSourcesApart)
{
    // No image file yet (a simulator's first connection): the target says it takes its sources apart from the
    // code, so the upload asks for its source area, and the build then writes the source package.
    const CImgFile& original = engine->Image();
    // These two conditions give the test its meaning. With a source address of 0 the comparison at
    // the end could succeed although nothing had been asked.
    ASSERT_TRUE(original.HasExtendedFlag(CImgFile::XF_SEPARATE_SOURCE_DOWNLOAD));
    ASSERT_NE(original.GetSourceAreaAddress(), 0u);
    ASSERT_TRUE(ConnectTo());
    CImgFile image;
    // There is no file under this name, so the upload has no options to start from and has to
    // create the file itself.
    ASSERT_TRUE(comm.UploadImage(W("first.imgx"), image)) << comm.GetErrCode();
    CImgFile back;
    ASSERT_TRUE(back.LoadFile(W("first.imgx")));
    // With no earlier file to copy from, the option must have been set by the upload from what the
    // target says about itself.
    EXPECT_TRUE(back.HasHeaderOption(CImgFile::HO_SOURCE_AREA));
    EXPECT_TRUE(back.OnBoardSourceCode());
    EXPECT_EQ(back.GetSourceAreaAddress(), original.GetSourceAreaAddress());
    EXPECT_EQ(comm.GetErrCode(), TCOMM_OK);
}

// A failure that says the link is gone keeps the image file; any other marks it out of date.
TEST_F(TargetImage, FailedUploadsKeepOrInvalidateTheImage)
{
    // logEnd is the last line of the log and shows how far the upload got, which the error code
    // alone does not: two of the cases share 8212.
    struct Case {
        const char* name;
        int error;
        bool invalidated;
        const wchar_t* logEnd;
    };
    const Case cases[] = {
        {"no answer", 8193, false, L"Failed to get target info\n"},
        {"record read refused", 8212, true, L"Failed to get target info\n"},
        {"too many data blocks", 8212, true, L"Getting data records\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartTarget({});
        CImgFile original;
        ASSERT_TRUE(original.LoadFile(qe::WideFromUtf8(SimulatorImage())));
        // Each case starts from a fresh copy, because an earlier one may have marked the file out
        // of date.
        ASSERT_TRUE(original.CreateFile(W("keep.imgx")));
        const std::string before = Text("keep.imgx");
        if (std::string(c.name) == "too many data blocks") {
            // Least significant byte first: 0x70 + 0x11 * 256 + 0x01 * 65536 = 112 + 4352 + 65536
            // = 70000. It replaces the number of data blocks at byte 32 of the record, before the
            // connection is made.
            std::vector<std::uint8_t> count = {0x70, 0x11, 0x01, 0x00}; // 70000
            ASSERT_TRUE(engine->Poke(engine->TargetInfoAddress() + 32, count));
        }
        ASSERT_TRUE(ConnectTo());
        // Only the silent target needs a short wait; the other cases must not time out on a busy machine.
        if (c.error == 8193) {
            Protocol().SetTimeOut(20);
            engine->InjectFault({FaultKind::SilentRead, 4, 0, 0});
        }
        // Set after connecting, so the connection succeeds and the first block read, that of the
        // target record, is the one that fails.
        if (std::string(c.name) == "record read refused")
            engine->InjectFault({FaultKind::FailBlock, std::nullopt, 0, 0});
        CImgFile image;
        EXPECT_FALSE(comm.UploadImage(W("keep.imgx"), image));
        EXPECT_EQ(comm.GetErrCode(), c.error);
        std::wstring log;
        comm.GetCommLog(log);
        // Compares the tail of the log with the expected last line; what was logged before it does
        // not matter here.
        EXPECT_EQ(log.substr(log.size() - std::wcslen(c.logEnd)), c.logEnd);
        if (c.invalidated) {
            // The file stays in place and carries the mark as an attribute, so its old content is
            // still there but no longer counts as current.
            EXPECT_NE(Text("keep.imgx").find("upToDate=\"false\""), std::string::npos);
        } else {
            // Compared as text with the copy read before the upload: not a single byte may have
            // changed.
            EXPECT_EQ(Text("keep.imgx"), before);
        }
    }
}

} // namespace
