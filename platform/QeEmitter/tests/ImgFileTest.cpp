/*
 * Checks CImgFile, which loads target descriptions from XML, hands out their records and writes
 * them back. Fixtures are loaded, written to a temporary folder and loaded again, and the results
 * are compared as content, as records and as bytes. Other tests read single values, feed in broken
 * texts, build a description through the setters or make writing fail. Writing has a side effect
 * that several tests must allow for: CreateFile marks the description as up to date, while
 * Invalidate takes the mark away.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/ImgFile.h"
#include "QeTest/TempFolder.h"

namespace {

std::wstring Fixture(const char* name)
{
    return (std::filesystem::path(QE_TEST_DATA) / name).wstring();
}

void WriteText(const std::wstring& path, const std::string& text)
{
    std::ofstream out{std::filesystem::path(path), std::ios::binary};
    out << text;
}

// Reads in binary mode, so two files compare equal only if each byte agrees.
std::string ReadText(const std::wstring& path)
{
    std::ifstream in{std::filesystem::path(path), std::ios::binary};
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Turns a zero-terminated record name into a std::string, because EXPECT_EQ on character arrays
// would compare addresses and not text.
std::string Name(const char* ansi)
{
    return std::string(ansi);
}

class ImgxFixtures : public ::testing::TestWithParam<const char*> {};

TEST_P(ImgxFixtures, LoadCreateLoadKeepsEveryRecordAndIsWellFormed)
{
    TempFolder temp;
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(Fixture(GetParam())))
        << image.GetErrorText() << " at line " << image.ErrPosition().GetLine();
    // Must be read before CreateFile, which sets the mark on this object too.
    const bool upToDate = image.IsUpToDate();
    std::wstring copy = temp("copy.imgx");
    ASSERT_TRUE(image.CreateFile(copy));

    // Has an independent parser judge the written file. This needs xmllint on the search path; the
    // quotes keep a path with spaces in one piece for the shell.
    std::string command = "xmllint --noout '" + std::filesystem::path(copy).string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);

    CImgFile again;
    ASSERT_TRUE(again.LoadFile(copy)) << again.GetErrorText();
    CImgFile original;
    ASSERT_TRUE(original.LoadFile(Fixture(GetParam())));
    // CreateFile marks the written description up to date; everything else must be equal.
    EXPECT_TRUE(again.IsUpToDate());
    // The write is wanted only for its effect on "original": it sets the mark, so the comparison
    // below does not fail on the mark alone. This happens for thumb2_bitarea.imgx, which is not up
    // to date as stored.
    if (!upToDate)
        original.CreateFile(temp("marker.imgx"));
    EXPECT_TRUE(again.HasEqualContent(original));
    // Compares the whole structure byte by byte, so a field that no other check names is covered
    // as well.
    EXPECT_EQ(0, std::memcmp(&again.GetTargetInfo(), &original.GetTargetInfo(), sizeof(_TARGETADDRS_EX)));
    EXPECT_EQ(again.GetDataBlocks().size(), original.GetDataBlocks().size());

    // A second write gives the same bytes.
    std::wstring second = temp("second.imgx");
    ASSERT_TRUE(again.CreateFile(second));
    EXPECT_EQ(ReadText(copy), ReadText(second));
}

INSTANTIATE_TEST_SUITE_P(AllTargets, ImgxFixtures,
                         ::testing::Values("arm32.imgx", "arm32_vfp.imgx", "thumb2_bitarea.imgx",
                                           "simulator.imgx.simul"));

// Pins the values of one fixture through the calls that other code uses. The numbers belong to
// arm32.imgx, so a change to that file has to be repeated here.
TEST(ImgFile, Arm32ContentAsCallersReadIt)
{
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(Fixture("arm32.imgx")));
    const _TARGETADDRS_EX& info = image.GetTargetInfo();
    EXPECT_EQ(info.t.addrCode, 0x00100000u);
    EXPECT_EQ(info.t.dimDebug, 0x4000u);
    EXPECT_EQ(info.e.addrDebug, 0x0013C000u);
    EXPECT_EQ(info.e.numTask, 4u);
    EXPECT_TRUE(image.HasExtendedHeader());
    EXPECT_TRUE(image.HasExtendedTasks());
    EXPECT_TRUE(image.HasDebugArea());
    EXPECT_FALSE(image.HasTraceArea());
    EXPECT_EQ(image.GetTargetFlags() & 0x80000000u, 0x80000000u);
    EXPECT_TRUE(image.HasExtendedFlag(CImgFile::XF_RUNTIME_MONITOR | CImgFile::XF_SEPARATE_SOURCE_DOWNLOAD));
    EXPECT_EQ(image.GetDataBlockRecordSize(), 16u);

    // The two ids differ only in the bits 0xF000: 0x4A32F001 is the full one and 0x4A320001 the
    // debug one. Index 0 gives the first and index 1 the second, and only the second is recognised
    // as a debug id.
    EXPECT_TRUE(image.HasDualMemoId());
    EXPECT_EQ(image.GetFullMemoID(), 0x4A32F001u);
    EXPECT_EQ(image.GetDebugMemoID(true), 0x4A320001u);
    EXPECT_EQ(image.GetMemoID(0), 0x4A32F001u);
    EXPECT_EQ(image.GetMemoID(1), 0x4A320001u);
    EXPECT_TRUE(image.IsDebugMemoIDFromExeMemoID(0x4A320001u));
    EXPECT_FALSE(image.IsDebugMemoIDFromExeMemoID(0x4A32F001u));
    EXPECT_EQ(image.GetSourceAreaAddress(), 0x00180000u);
    EXPECT_TRUE(image.OnBoardSourceCode());
    EXPECT_TRUE(image.DebugSymbolsInDedicatedArea());

    std::vector<_DATABLOCKREC_EXT> blocks;
    image.GetDataBlocks(blocks);
    // The size is asserted, not just expected, because the lines below index into the vector.
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks[0].id, 60000);
    EXPECT_EQ(blocks[2].flags, DBFLAG_RETAINED);
    EXPECT_EQ(blocks[4].kind, DBKIND_OUTPUT);
    EXPECT_EQ(blocks[4].access, DBACCESS_WRITE);
    EXPECT_EQ(blocks[4].flags, DBFLAG_RESET_ON_RESTART);
    EXPECT_EQ(blocks[5].kind, DBKIND_HANDLE);
    // Element sizes are signed, and a negative one must survive loading.
    EXPECT_EQ(blocks[5].elemSize, -4);
    EXPECT_EQ(blocks[5].flags, DBFLAG_CODE_BLOCK);

    std::vector<_PLCIEC_FCNREC> functions;
    image.GetFunctionRecs(functions);
    ASSERT_EQ(functions.size(), 5u);
    EXPECT_EQ(Name(functions[1].name), "MEMCPY");
    // The lookup ignores case: the record is stored as "MEMCPY".
    EXPECT_TRUE(image.HasFunction(L"memcpy"));
    EXPECT_FALSE(image.HasFunction(L"SQRT_LREAL"));

    // These calls take a task id, not an index into the table. Ids 2 and 3 exist and differ in
    // what they allow, while 7 is not defined.
    EXPECT_TRUE(image.HasTaskDefs(2));
    EXPECT_FALSE(image.HasTaskDefs(7));
    EXPECT_TRUE(image.TaskSetExecutionPeriod(2));
    EXPECT_FALSE(image.TaskSetExecutionPeriod(3));
    EXPECT_TRUE(image.TaskImage(2));
    EXPECT_FALSE(image.TaskMultiImage(2));
    EXPECT_TRUE(image.TaskGetMaxExecutionTime(2));
    EXPECT_TRUE(image.TaskGetExecutionStatus(3));
    EXPECT_FALSE(image.TaskGetExecutionCount(3));
    std::vector<_PLCIEC_TASKDEF> tasks;
    image.GetTaskRecs(tasks);
    ASSERT_EQ(tasks.size(), 4u);
    EXPECT_EQ(std::string(tasks[2].name), "Timed");
    // Masking with the flag leaves other bits of the record out of the check.
    EXPECT_EQ(tasks[2].flags & TASKDEF_PERIOD_PROGRAMMABLE, TASKDEF_PERIOD_PROGRAMMABLE);
    EXPECT_EQ(tasks[2].period, 10u);
}

// Covers what arm32.imgx lacks: a bit area, a 14-byte data block record, plugins and the compiler
// options taken from a description.
TEST(ImgFile, ThumbSimulatorAndVfpSpecifics)
{
    CImgFile thumb;
    ASSERT_TRUE(thumb.LoadFile(Fixture("thumb2_bitarea.imgx")));
    EXPECT_FALSE(thumb.IsUpToDate());
    EXPECT_EQ(thumb.GetBitAreaSize(), 0x400u);
    EXPECT_EQ(thumb.GetDataBlockRecordSize(), 14u);
    EXPECT_FALSE(thumb.HasDualMemoId());
    EXPECT_EQ(thumb.GetFullMemoID(), 0x7202u);
    // Compares the complete flag word, so the bit 0x100 must be kept beside the two named flags.
    EXPECT_EQ(thumb.GetTargetFlags(), CImgFile::TF_EXTENDED_HEADER | CImgFile::TF_BREAKPOINTS | 0x100u);
    EXPECT_EQ(thumb.GetCodeAreaAddress(), 0x08010000u); // no code address: the code area
    EXPECT_EQ(thumb.GetValidExtendedFlags(), 0u);
    // ANSI names: Windows-1252 characters survive.
    ASSERT_NE(thumb.FindFunctionRec(L"m\u00fcller_\u00dc"), nullptr);
    // Searches with a capital M where the line above used a small one, so both spellings must find
    // the record. 0xFC is the Windows-1252 code of the u umlaut; the cast is needed because a
    // signed char would yield -4.
    EXPECT_EQ(static_cast<unsigned char>(thumb.FindFunctionRec(L"M\u00fcller_\u00dc")->name[1]), 0xFCu);

    CImgFile simulator;
    ASSERT_TRUE(simulator.LoadFile(Fixture("simulator.imgx.simul")));
    ASSERT_EQ(simulator.GetPluginRecs().size(), 2u);
    EXPECT_EQ(simulator.GetPluginRecs()[1].functions.size(), 2u);
    EXPECT_EQ(simulator.GetPluginRecs()[1].functions[0].name, L"FS_OPEN");
    // The same function is expected to be absent from arm32.imgx, so the answer depends on the
    // loaded file.
    EXPECT_TRUE(simulator.HasFunction(L"SQRT_LREAL"));

    CImgFile vfp;
    ASSERT_TRUE(vfp.LoadFile(Fixture("arm32_vfp.imgx")));
    EXPECT_TRUE(vfp.HasRelocatableLayout());
    EXPECT_TRUE(vfp.HasOptionFlag(CImgFile::CO_MATH_FIRMWARE | CImgFile::CO_REAL_FIRMWARE));
    EXPECT_TRUE(vfp.DebugSymbolsOnExternalDevice());

    CCompilerOptions options;
    options.ReadOptionsFromImg(vfp);
    EXPECT_TRUE(options.IsPositionIndependentCode());
    EXPECT_TRUE(options.IsMemoryAccessPatch());
    EXPECT_TRUE(options.IsDataBlockAccessPatch());
    EXPECT_TRUE(options.IsFunctAccessTable());
    EXPECT_FALSE(options.IsFunctAccessPatch());
    // Uses the same options object again on purpose. Position-independent code and the function
    // access table were switched on by the first description, and reading the second must switch
    // them off.
    options.ReadOptionsFromImg(thumb);
    EXPECT_FALSE(options.IsPositionIndependentCode());
    EXPECT_FALSE(options.IsFunctAccessTable());
    EXPECT_TRUE(options.IsSkipDataAlignmentCheck());
}

// Plain literals are enough here because each case spells out its whole file, so lines count from
// the start of the text. Line and column start at 1.
struct BrokenCase {
    const char* what;
    const char* text;
    int line;
    int column;
};

// Lets GoogleTest name a failing case by its description.
std::ostream& operator<<(std::ostream& out, const BrokenCase& c)
{
    return out << c.what;
}

class ImgxBroken : public ::testing::TestWithParam<BrokenCase> {};

// Loads a good description first and then the broken one over it. The failure must name the broken
// file, with line and column, while the content stays that of the good file.
TEST_P(ImgxBroken, ReportsLineAndColumnAndKeepsTheDescription)
{
    TempFolder temp;
    const BrokenCase& c = GetParam();
    std::wstring path = temp("broken.imgx");
    WriteText(path, c.text);

    CImgFile image;
    ASSERT_TRUE(image.LoadFile(Fixture("arm32.imgx")));
    CImgFile before = image;
    EXPECT_FALSE(image.LoadFile(path)) << c.what;
    EXPECT_EQ(image.ErrPosition().GetLine(), c.line) << c.what;
    EXPECT_EQ(image.ErrPosition().GetStartPos(), c.column) << c.what;
    EXPECT_EQ(image.ErrPosition().GetPathName(), path);
    EXPECT_FALSE(image.GetErrorText().empty());
    EXPECT_TRUE(image.HasEqualContent(before)) << c.what;
}

// A tab counts as one column, so "turbo" behind two tabs is at column 3. In the second case the
// value at fault belongs to addrCode: memoId starts at column 19 and takes 13 characters with its
// value, a space follows at 32, and addrCode begins at 33. The function name has 33 characters and
// is refused at its attribute. For the unclosed element the position is the name inside the
// closing tag that does not match, not the tag left open.
INSTANTIATE_TEST_SUITE_P(
    Cases, ImgxBroken,
    ::testing::Values(
        BrokenCase{"unclosed element", "<?xml version=\"1.0\"?>\n<imgx version=\"1.0\">\n  <tasks>\n</imgx>\n", 4, 3},
        BrokenCase{"bad number",
                   "<imgx version=\"1.0\">\n <targetAddresses memoId=\"0x12\" addrCode=\"0xZZ\"/>\n</imgx>", 2, 33},
        BrokenCase{"unknown flag", "<imgx version=\"1.0\">\n\t<targetFlags\n\t\tturbo=\"true\"/>\n</imgx>", 3, 3},
        BrokenCase{"wrong root", "<?xml version=\"1.0\"?>\n\n<image version=\"1.0\"/>", 3, 1},
        BrokenCase{"long function name",
                   "<imgx version=\"1.0\"><functions>\n<function name=\"ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456\"/>"
                   "</functions></imgx>",
                   2, 11},
        BrokenCase{"unsupported version", "<imgx version=\"2.0\"/>", 1, 1},
        BrokenCase{"bad access",
                   "<imgx version=\"1.0\"><dataBlocks>\n  <dataBlock id=\"1\" kind=\"memo\" elems=\"1\" "
                   "elemSize=\"1\" access=\"x\"/></dataBlocks></imgx>",
                   2, 56}));

// There is no text to point into, but the position must still carry the path for the message.
TEST(ImgFile, MissingFileFailsWithItsPath)
{
    CImgFile image;
    EXPECT_FALSE(image.LoadFile(L"/nonexistent/folder/target.imgx"));
    EXPECT_EQ(image.ErrPosition().GetPathName(), L"/nonexistent/folder/target.imgx");
}

TEST(ImgFile, FailedWriteKeepsTheEarlierFile)
{
    TempFolder temp;
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(Fixture("arm32.imgx")));
    // The parent folder does not exist, so the write fails and must leave an error text.
    EXPECT_FALSE(image.CreateFile(temp("no/such/folder/target.imgx")));
    EXPECT_FALSE(image.GetErrorText().empty());

    // A folder in the way of the temporary file: the earlier file stays as it was.
    std::wstring path = temp("target.imgx");
    ASSERT_TRUE(image.CreateFile(path));
    std::string before = ReadText(path);
    // Depends on CreateFile writing to the target path plus ".tmp" first. With another temporary
    // name the folder would not be in the way and the write would succeed.
    std::filesystem::create_directory(std::filesystem::path(path + L".tmp"));
    // Changes the content, so a file that was overwritten after all would differ from the text
    // read before.
    image.SetDescription(L"changed");
    EXPECT_FALSE(image.CreateFile(path));
    EXPECT_EQ(ReadText(path), before);
}

TEST(ImgFile, InvalidateMarksOnlyTheMarker)
{
    TempFolder temp;
    std::wstring path = temp("target.imgx");
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(Fixture("simulator.imgx.simul")));
    // Writing first sets the mark in the file and in the object, which gives Invalidate something
    // to clear.
    ASSERT_TRUE(image.CreateFile(path));
    ASSERT_TRUE(image.Invalidate(path));
    EXPECT_FALSE(image.IsUpToDate());

    CImgFile reloaded;
    ASSERT_TRUE(reloaded.LoadFile(path));
    EXPECT_FALSE(reloaded.IsUpToDate());
    // The mark must be cleared in both places: the reloaded file has to match the object in memory
    // as well.
    EXPECT_TRUE(reloaded.HasEqualContent(image));
    // Invalidate works on an existing file and reports failure when there is none.
    EXPECT_FALSE(image.Invalidate(temp("absent.imgx")));
}

TEST(ImgFile, UploadedImageIsWrittenAndReloadable)
{
    // What an upload does: target information, flags, ids, tables from the target, then CreateFile.
    TempFolder temp;
    std::wstring path = temp("uploaded.imgx");
    CImgFile image;
    _TARGETADDRS_EX info{};
    info.t.targId = CImgFile::TF_EXTENDED_HEADER | CImgFile::TF_EXTENDED_FLAGS_VALID;
    info.t.addrCode = 0x1000;
    info.e.extOptions = CImgFile::XF_RELOCATABLE_LAYOUT | 0x01000000u; // an unnamed bit is kept
    image.SetTargetInfo(info);
    // Differs from addrCode, 0x1000, to show that an explicit code address wins. Without one,
    // GetCodeAreaAddress gives the code area, as the Thumb fixture shows.
    image.SetCodeAddress(0x2000);
    // Comes after SetTargetInfo, because that call also carries its own memoId into the executable
    // id. The value set here must in turn show up as memoId in the reloaded target information.
    image.SetExeMemoID(0xABCD);
    image.SetFullMemoID(0x1234);
    image.SetSourceArea(0x8000, 0x100);
    _DATABLOCKREC shortRec{};
    shortRec.id = 7;
    shortRec.kind = DBKIND_INPUT;
    // The short record packs several values into one attribute: the access in the low bits, the
    // flags shifted up by four, and 0x80, which comes back as img = 1 in the extended record.
    shortRec.attr = DBACCESS_READ | (DBFLAG_RETAINED << 4) | 0x80;
    shortRec.numElems = 3;
    shortRec.elemSize = 2;
    image.AddDataBlockRec(shortRec);
    _PLCIEC_FCNREC fn{};
    std::strcpy(fn.name, "FW_CALL");
    image.AddEmbeddedBlockRec(fn);
    _PLCIEC_TASKDEF task{};
    task.taskId = 5;
    // Copies exactly 30 characters without a terminating zero, so the check at the end reads the
    // name with an explicit length.
    std::memcpy(task.name, "ThirtyCharactersLongTaskName30", 30);
    task.flags = TASKDEF_PERIOD_PROGRAMMABLE | 0x00010000u;
    image.SetTaskRecs({task});
    ASSERT_TRUE(image.CreateFile(path));

    CImgFile reloaded;
    ASSERT_TRUE(reloaded.LoadFile(path)) << reloaded.GetErrorText();
    // Covers the bits without a name too: 0x01000000 in the extended options and 0x00010000 in the
    // task flags.
    EXPECT_TRUE(reloaded.HasEqualContent(image));
    EXPECT_EQ(reloaded.GetCodeAreaAddress(), 0x2000u);
    EXPECT_EQ(reloaded.GetTargetInfo().t.memoId, 0xABCDu);
    EXPECT_EQ(reloaded.GetExeMemoID(), 0xABCDu);
    ASSERT_EQ(reloaded.GetDataBlocks().size(), 1u);
    const _DATABLOCKREC_EXT& block = reloaded.GetDataBlocks()[0];
    EXPECT_EQ(block.img, 1);
    EXPECT_EQ(block.access, DBACCESS_READ);
    EXPECT_EQ(block.flags, DBFLAG_RETAINED);
    // Converts the extended record back to the short form, which must give the original bytes, so
    // no part of the packed attribute may get lost on the way through the file.
    _DATABLOCKREC back = ToShortDataBlock(block);
    EXPECT_EQ(0, std::memcmp(&back, &shortRec, sizeof(shortRec)));
    EXPECT_TRUE(reloaded.TaskSetExecutionPeriod(5));
    EXPECT_EQ(std::string(reloaded.GetTaskRecs()[0].name, 30), "ThirtyCharactersLongTaskName30");
}

TEST(ImgFile, TargetInformationCarriesTheExecutableIdIntoBothPlaces)
{
    // An upload whose target reports no separate ids sets only the target information.
    TempFolder temp;
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(Fixture("arm32.imgx")));
    _TARGETADDRS_EX info = image.GetTargetInfo();
    // Differs from the ids in the fixture, where index 1 gives 0x4A320001, so the values checked
    // below can only come from this assignment.
    info.t.memoId = 0x0BADF00D;
    image.SetTargetInfo(info);
    EXPECT_EQ(image.GetExeMemoID(), 0x0BADF00Du);
    const std::wstring path = temp("uploaded.imgx");
    ASSERT_TRUE(image.CreateFile(path));
    CImgFile reloaded;
    ASSERT_TRUE(reloaded.LoadFile(path));
    EXPECT_EQ(reloaded.GetExeMemoID(), 0x0BADF00Du);
    EXPECT_EQ(reloaded.GetMemoID(1), 0x0BADF00Du);
}

TEST(ImgFile, BoundSinkReceivesTablesInOrder)
{
    // Collects ids and names in the order of arrival. It is declared before the image and
    // therefore outlives it, which matters because the image keeps only a pointer.
    struct Sink : CImgTableSink {
        std::vector<std::uint16_t> blocks;
        std::vector<std::string> functions;
        void AddDataBlockRec(const _DATABLOCKREC_EXT& block, bool fromImage) override
        {
            EXPECT_TRUE(fromImage);
            blocks.push_back(block.id);
        }
        void AddFunctionRec(const _PLCIEC_FCNREC& function) override { functions.emplace_back(function.name); }
    } sink;
    CImgFile image;
    // Bound before loading, since the records are passed on while LoadFile runs.
    image.BindTableSink(&sink);
    ASSERT_TRUE(image.LoadFile(Fixture("arm32_vfp.imgx")));
    // Id 0 occurs twice and both records arrive, so a sink must not treat the id alone as a unique
    // key.
    EXPECT_EQ(sink.blocks, (std::vector<std::uint16_t>{0, 0, 20}));
    EXPECT_EQ(sink.functions, (std::vector<std::string>{"SQRT_LREAL", "SIN_LREAL", "MEMSET"}));
    EXPECT_EQ(image.GetTableSink(), &sink);
}

} // namespace

TEST(ImgFile, FolderWithNonAsciiName)
{
    // Paths are the system's wide texts; whatever the process locale, they reach the file system as UTF-8.
    TempFolder temp;
    // The folder is created from UTF-8 bytes, while CImgFile gets the same name as wide text
    // below. Both must lead to the same place, otherwise the write finds no folder.
    std::filesystem::create_directory(temp.path() / "Anlage f\xC3\xBCr SPS");
    std::wstring file = temp("x");
    // Dropping the "x" leaves the temporary folder with its separator, to which the wide name can
    // be appended without any conversion.
    file.resize(file.size() - 1);
    file += L"Anlage f\u00FCr SPS/ziel.imgx";
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(Fixture("arm32.imgx")));
    ASSERT_TRUE(image.CreateFile(file));
    // Looks for the file under the UTF-8 name, which would fail if the wide path had been
    // converted in another way.
    EXPECT_TRUE(std::filesystem::exists(temp.path() / "Anlage f\xC3\xBCr SPS" / "ziel.imgx"));
    CImgFile again;
    EXPECT_TRUE(again.LoadFile(file)) << again.GetErrorText();
}
