// The target files of a build: code file, source package, debug-symbol package and the binaries made from
// them. An independent reader (tools/targetfiles.py) checks the files and rebuilds the download stream in
// both byte orders; zip/unzip judge the symbol archive.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>

#include <sys/resource.h>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeProjectCore/store/TargetBinaryGenerator.h"
#include "QeTest/AllocationCounter.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcTask.h"
#include "store/StoreTestSupport.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// The images belong to the emitter's own tests and are shared from there, so moving them breaks
// this path.
std::string Fixture(const char* image)
{
    return (fs::path(QE_TEST_DATA) / "../../../platform/QeEmitter/tests/data" / image).string();
}

// A function that returns a value cannot use ASSERT. A failed load is therefore recorded as a
// failure and the test goes on with whatever the image object holds.
_TARGETADDRS_EX TargetOf(const char* image)
{
    CImgFile img;
    EXPECT_TRUE(img.LoadFile(qe::WideFromUtf8(Fixture(image)))) << image;
    return img.GetTargetInfo();
}

enum class Form { Plain, Ext32, Ext48 };

// Changes a copy of the target so that one image can serve every file form. Both form bits are
// cleared first, since the image may bring either of them: Plain ends with neither, Ext32 with 0x1
// and Ext48 with 0x1 and 0x4, together 0x5. Bit 0x80 of the options chooses the byte sum.
_TARGETADDRS_EX WithForm(_TARGETADDRS_EX t, Form form, bool byteSum, std::uint32_t moreFlags = 0)
{
    t.t.targId &= ~0x5u;
    if (form != Form::Plain)
        t.t.targId |= 0x1;
    if (form == Form::Ext48)
        t.t.targId |= 0x4;
    t.e.extOptions = (t.e.extOptions & ~0x80u) | (byteSum ? 0x80u : 0u) | moreFlags;
    return t;
}

// A file that cannot be opened gives an empty vector, the same as an empty file, so check the size
// before indexing where the file may be absent.
Bytes ReadBytes(const fs::path& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    Bytes bytes;
    if (!f)
        return bytes;
    // An int, so that a byte of 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
}

void WriteBytes(const fs::path& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Runs the reader; returns its JSON line (empty when it refused the file).
std::string Judge(const std::string& kind, const fs::path& file, const fs::path& le = {}, const fs::path& be = {})
{
    std::string tool = (fs::path(QE_TEST_DATA) / "../tools/targetfiles.py").string();
    std::string out;
    // One run for each byte order, because the tool is given one stream to write at a time.
    // Without a stream path the loop ends after the first run, as the second would repeat it.
    for (const auto& [order, path] : {std::pair{"le", le}, std::pair{"be", be}}) {
        // The system interpreter that the setup installs; a shim found first on the path costs a second a run.
        const char* python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        std::string cmd = std::string(python) + " '" + tool + "' " + kind + " '" + file.string() + "'";
        if (!path.empty())
            cmd += std::string(" --stream ") + order + " '" + path.string() + "'";
        // Error output is merged in, so a refusal's reason ends up in the failure message.
        std::FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
        std::string text;
        char buf[4096];
        while (std::fgets(buf, sizeof(buf), p))
            text += buf;
        // The pipe has been read to its end by now, so the tool cannot block on a full pipe while
        // pclose waits for it.
        if (::pclose(p) != 0) {
            ADD_FAILURE() << "reader refused " << file << ": " << text;
            return {};
        }
        out = text;
        if (le.empty())
            break;
    }
    return out;
}

// Every address comes from the base, so the fields of a task differ from each other and from those
// of other tasks: base 0x100 gives 0x100, 0x104, 0x108 and 0x10C, and 0x20000100 for adrLine. A
// swapped field then changes the result.
void AddTask(CPlcModule& module, const wchar_t* name, std::uint16_t id, std::uint32_t base)
{
    auto* task = new CPlcTask(name, id);
    CPlcCompiledTask code;
    code.offTask = base;
    code.offInp = base + 4;
    code.offOut = base + 8;
    code.offInit = base + 12;
    code.adrLine = 0x20000000 + base;
    code.adrProgName = 0x20001000 + base;
    code.exePeriod = 10000;
    code.numPOUs = 3;
    code.pouControlBlock = 0x20002000 + base;
    task->SetCompiled(code);
    module.GetTasks().AddTail(task);
}

// A module as a code generator leaves it: code with a relocation table, tasks, two auxiliary buffers.
void FillModule(CPlcModule& module, std::size_t codeBytes, int tasks, bool aux)
{
    CPlcCodeBuffer main;
    main.loadAddress = 0x8000;
    // Code of 32 bytes or less gets no table: the 100 byte module has it at 16, the 20 byte one
    // has 0.
    main.relocTableOffset = codeBytes > 32 ? 16 : 0;
    // The pattern wraps at 256, so byte 36 is 255 and byte 37 is 6. Neighbouring bytes differ, and
    // a shifted or swapped stream is noticed.
    for (std::size_t i = 0; i < codeBytes; ++i)
        main.bytes.push_back(static_cast<std::uint8_t>(i * 7 + 3));
    module.SetMainCodeBuffer(false, main);
    module.SetInitOffsets(0x40, 0x80, 0xC0);
    for (int i = 0; i < tasks; ++i)
        AddTask(module, i == 0 ? L"FAST" : L"SLOW", std::uint16_t(i + 1), 0x100 * std::uint32_t(i + 1));
    // Added only beside other tasks, so that a call with zero tasks leaves the list really empty.
    if (tasks > 0)
        AddTask(module, L"HIDDEN", 0xFFFF, 0x999); // never written
    if (aux) {
        // The two areas have different odd lengths, 5 and 3, so a wrong index or a rounded size
        // shows.
        module.AddAuxiliaryCodeBuffer(CPlcCodeBuffer{0x30000000, 0, {1, 2, 3, 4, 5}});
        module.AddAuxiliaryCodeBuffer(CPlcCodeBuffer{0x30100000, 0, {9, 8, 7}});
    }
}

// Both arguments have to be of the same type for the template to be chosen. The overloads below
// turn a literal into a string and then call this one.
template <typename Text> bool Contains(const Text& text, const Text& part)
{
    return text.find(part) != Text::npos;
}
bool Contains(const std::string& text, const char* part)
{
    return Contains(text, std::string(part));
}
bool Contains(const std::wstring& text, const wchar_t* part)
{
    return Contains(text, std::wstring(part));
}

// P and W name the same file in the temporary folder, as a filesystem path for the test's own
// reads and as wide text for the classes under test.
class TargetFilesTest : public ::testing::Test {
protected:
    TempFolder dir;
    fs::path P(const std::string& name) const { return dir.path() / name; }
    std::wstring W(const std::string& name) const { return dir(name); }

    // A source package of the given content, written by the package writer.
    fs::path MakePackage(const std::string& name, const std::string& content, unsigned long id = 0x1234)
    {
        // The package writer takes its content from a file, so the text is stored beside the
        // package first.
        dir.Write(name + ".content", content);
        CPlcTargetSourceFile package(W(name).c_str());
        package.SetSourceId(id);
        EXPECT_TRUE(package.WriteFile(W(name + ".content").c_str()));
        return P(name);
    }
};

// ---------------------------------------------------------------- code file, judged by the reader

struct CodeCase {
    // Also the stem of the case's files, so it has to be unique.
    const char* name;
    const char* image;
    Form form;
    bool byteSum;
    int tasks;
    bool info;
    bool data;
    bool embed;
    bool aux;
};

TEST_F(TargetFilesTest, CodeFilesReadByTheIndependentReaderGiveTheSameStreams)
{
    // Plain, Ext32 and Ext48 each come twice, and the extended forms once with the word checksum
    // and once with the byte sum. The optional parts are spread over the cases, not combined in
    // full.
    const CodeCase cases[] = {
        {"plain", "arm32.imgx", Form::Plain, false, 2, true, true, true, true},
        {"plain_no_tasks", "thumb2_bitarea.imgx", Form::Plain, false, 0, false, false, false, false},
        {"ext32_word", "arm32.imgx", Form::Ext32, false, 1, true, false, true, false},
        {"ext32_sum", "thumb2_bitarea.imgx", Form::Ext32, true, 2, false, true, false, true},
        {"ext48_sum", "arm32.imgx", Form::Ext48, true, 2, true, true, true, true},
        {"ext48_word", "thumb2_bitarea.imgx", Form::Ext48, false, 1, false, false, true, true},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPlcModule module(L"APP");
        FillModule(module, 100, c.tasks, c.aux);
        const fs::path cod = P(std::string(c.name) + ".cod");
        CPlcFile file(qe::WideFromUtf8(cod.string()).c_str());
        file.SetTargetInformation(WithForm(TargetOf(c.image), c.form, c.byteSum, 0xA0000));
        file.SetCodeId(0xC0DE0001);
        file.SetRetDataSignature(0x5157AB01);
        file.SetInfoHeader(c.info, L"Conveyor12345", 3, 7, 0x6000000F);
        file.SetDataAreaSize(c.data, 0x4000);
        if (c.embed)
            file.EmbedSourceFile(
                qe::WideFromUtf8(MakePackage(std::string(c.name) + ".tsc", "PROJECT SOURCES").string()).c_str());
        ASSERT_TRUE(file.WriteFile(&module, false, nullptr));

        // The tool rebuilds both streams from the code file by itself. They are compared below
        // with the ones CPlcFile makes, so an error would have to be in both programs to pass.
        const std::string json = Judge("cod", cod, P("le.bin"), P("be.bin"));
        ASSERT_FALSE(json.empty());
        EXPECT_TRUE(Contains(json, c.form == Form::Plain ? "\"header\": \"plain\"" : "\"header\": \"extended\""));
        // The length of a task record follows the header form.
        const int taskSize = c.form == Form::Ext48 ? 48 : c.form == Form::Ext32 ? 32 : 16;
        EXPECT_TRUE(Contains(json, "\"taskSize\": " + std::to_string(taskSize)));
        EXPECT_EQ(Contains(json, "\"source\""), c.embed);
        if (c.info) {
            EXPECT_TRUE(Contains(json, "\"strApp\": \"Conveyor12\"")) << json; // cut to ten
        }
        // Without the byte sum an extended header carries a constant in place of a computed
        // checksum.
        if (c.form != Form::Plain && !c.byteSum) {
            EXPECT_TRUE(Contains(json, "\"chksum\": " + std::to_string(CPlcFile::kFixedChecksum)));
        }
        if (c.form != Form::Plain) {
            EXPECT_TRUE(Contains(json, "\"retDataSignature\": " + std::to_string(0x5157AB01u)));
        }
        if (c.tasks == 0) {
            EXPECT_TRUE(Contains(json, "\"H\": 32"));
        }

        // A new object, so that the streams come from the file and not from what the writer still
        // has in memory.
        CPlcFile back(qe::WideFromUtf8(cod.string()).c_str());
        ASSERT_TRUE(back.OpenForRead());
        Bytes le, be;
        back.GetLittleEndianData(le);
        back.GetBigEndianData(be);
        EXPECT_EQ(le, ReadBytes(P("le.bin")));
        EXPECT_EQ(be, ReadBytes(P("be.bin")));
        ASSERT_GE(le.size(), 2u);
        // The stream starts with a two byte mark whose low byte tells the forms apart. Big-endian
        // order puts the high byte first, which is 0x57 for both, so the next check cannot tell
        // them apart.
        EXPECT_EQ(le[0], c.form == Form::Plain ? 0x50 : 0x51);
        EXPECT_EQ(be[0], 0x57);
        // The first 334 bytes of the file are not downloaded. The image header starts right behind
        // them, and the size test below patches it at that offset.
        EXPECT_EQ(back.GetDownloadSize(), fs::file_size(cod) - 334);
        EXPECT_EQ(back.GetNumAuxAreas(), c.aux ? 2 : 0);

        // The download serves the same stream in blocks.
        Bytes served;
        unsigned char block[512];
        // The length goes in as the room in the block and comes back as the bytes delivered. It is
        // set anew in each round because the last block is usually shorter, and the position moves
        // on by what was delivered.
        for (unsigned long pos = 0;;) {
            unsigned long len = sizeof(block);
            if (!back.ReadCode(block, len, pos))
                break;
            served.insert(served.end(), block, block + len);
            pos += len;
        }
        EXPECT_EQ(served, le);
        if (c.aux) {
            // Sixteen bytes are asked for and the second area holds three, so the length comes
            // back as 3.
            unsigned long len = 16;
            ASSERT_TRUE(back.ReadAuxCode(1, block, len, 0));
            EXPECT_EQ(Bytes(block, block + len), (Bytes{9, 8, 7}));
            EXPECT_EQ(back.GetAuxAreaBaseAddress(0), 0x30000000ul);
            EXPECT_EQ(back.GetAuxAreaCodeSize(0), 5ul);
        }
    }
}

TEST_F(TargetFilesTest, CodeFileEdges)
{
    const _TARGETADDRS_EX arm = TargetOf("arm32.imgx");
    CPlcFile file(W("a.cod").c_str());
    file.SetTargetInformation(WithForm(arm, Form::Plain, false));
    // The plain header alone, without task records.
    EXPECT_EQ(file.GetHeadersSize(0, false), 32ul);
    EXPECT_EQ(file.GetDownloadSize(), 0ul); // not open

    // A short name is padded with blanks.
    CPlcModule module(L"APP");
    FillModule(module, 20, 0, false);
    file.SetInfoHeader(true, L"Mix", 1, 2, 3);
    // The second argument turns on the trace, which is written next to the code file under a fixed
    // name.
    ASSERT_TRUE(file.WriteFile(&module, true, nullptr));
    EXPECT_TRUE(Contains(Judge("cod", P("a.cod")), "\"strApp\": \"Mix       \""));
    EXPECT_TRUE(dir.Exists("CODEFILETRACE.log"));
    EXPECT_TRUE(Contains(dir.Read("CODEFILETRACE.log"), "\n* CIMG_HEAD *\n"));
    EXPECT_TRUE(Contains(file.GetGenerationInfo(), L"FILE GENERATION INFO FOR"));

    // ReadCode at the end of the stream.
    ASSERT_TRUE(file.OpenForRead());
    Bytes le;
    file.GetLittleEndianData(le);
    unsigned char buf[8];
    unsigned long len = 8;
    // A position equal to the stream's size is already past the last byte: the call fails and sets
    // the length to 0. ReadAuxCode differs for an area that does not exist and leaves the length
    // at 8.
    EXPECT_FALSE(file.ReadCode(buf, len, static_cast<unsigned long>(le.size())));
    EXPECT_EQ(len, 0ul);
    len = 8;
    EXPECT_FALSE(file.ReadAuxCode(0, buf, len, 0));
    EXPECT_EQ(len, 8ul);

    // An extended header must be followed by task records.
    CPlcFile ext(W("ext.cod").c_str());
    ext.SetTargetInformation(WithForm(arm, Form::Ext32, true));
    // The module has no tasks. Writing such a file succeeds, and it is the opening that refuses
    // it.
    ASSERT_TRUE(ext.WriteFile(&module, false, nullptr));
    EXPECT_FALSE(ext.OpenForRead());
}

// Sizes read from a file are checked against what it holds before anything is allocated for them.
TEST_F(TargetFilesTest, SizesBeyondTheDataFailWithoutAllocatingThem)
{
    CPlcModule module(L"APP");
    FillModule(module, 64, 1, true);
    CPlcFile file(W("big.cod").c_str());
    file.SetTargetInformation(WithForm(TargetOf("arm32.imgx"), Form::Ext32, false));
    ASSERT_TRUE(file.WriteFile(&module, false, nullptr));
    const Bytes good = ReadBytes(P("big.cod"));
    // Close to 2 GiB, yet still positive as a signed 32 bit number, so a check for negative sizes
    // would not catch it.
    const std::uint32_t huge = 0x7FFFFF00;

    Bytes codeSize = good;
    // Copied with memcpy, as the field need not be aligned within the byte vector.
    std::memcpy(&codeSize[334 + offsetof(_CIMG_HEAD_EX, codeSize)], &huge, 4);
    WriteBytes(P("codesize.cod"), codeSize);
    Bytes auxSize = good;
    std::uint32_t firstAux = 0;
    // Bytes 6 to 9 of the file hold the offset of the first auxiliary area, and that area's size
    // stands 8 bytes into it.
    std::memcpy(&firstAux, &good[6], 4);
    std::memcpy(&auxSize[firstAux + 8], &huge, 4);
    WriteBytes(P("auxsize.cod"), auxSize);

    dir.Write("content", "some sources");
    CPlcTargetSourceFile writer(W("pkg.tsc").c_str());
    _CIMG_SOURCE_HEAD head{};
    head.Id = CIMG_SOURCE_HEAD_ID;
    head.size = huge;
    // This overload takes a ready header, which lets the package claim far more than the 40 bytes
    // that follow.
    ASSERT_TRUE(writer.WriteFile(head, Bytes(40, 'x')));
    _CIMG_DEBUG_SYMBOLS_HEAD dhead{};
    dhead.Id = CIMG_DEBUG_SYMBOLS_HEAD_ID;
    dhead.size = huge;
    ASSERT_TRUE(CPlcTargetDebugSymbolsFile(dhead, Bytes(40, 'y')).Save(W("pkg.tds").c_str()));

    // Started after the files are built, so the vectors used to make them are not counted.
    qe::test::CountAllocations watch;
    CPlcFile a(W("codesize.cod").c_str());
    EXPECT_FALSE(a.OpenForRead());
    CPlcFile b(W("auxsize.cod").c_str());
    EXPECT_TRUE(b.OpenForRead()); // the broken chain ends at the last good area: here before the first
    EXPECT_EQ(b.GetNumAuxAreas(), 0);
    CPlcTargetSourceFile package(W("pkg.tsc").c_str());
    // Opening does not fail on the claimed size. ReadFile does, and before it creates the output
    // file.
    ASSERT_TRUE(package.Open());
    EXPECT_FALSE(package.ReadFile(W("out.txt").c_str()));
    EXPECT_FALSE(dir.Exists("out.txt"));
    // The caller owns the returned object.
    std::unique_ptr<CEndiannessAgnosticSerializable> serializer(package.CreateEndiannessAgnosticSerializable());
    Bytes stream;
    serializer->GetLittleEndianData(stream);
    EXPECT_EQ(stream.size(), 32u); // empty header only
    CPlcTargetDebugSymbolsFile symbols;
    EXPECT_FALSE(symbols.Load(W("pkg.tds").c_str()));
    Bytes claim(40, 0);
    // The vector has 40 bytes and the header alone 32, so both claims are impossible: one is above
    // 40, the other below 32.
    for (const std::uint32_t total : {huge, 10u}) { // beyond the vector, or not even the header
        dhead.size = total;
        std::memcpy(claim.data(), &dhead, sizeof(dhead));
        symbols.SetLittleEndianData(claim);
        // A refused vector leaves an empty package: the size is that of the header, and the Id is
        // 0.
        EXPECT_EQ(symbols.GetDownloadSize(), 32ul);
        EXPECT_EQ(symbols.GetHeader().Id, 0);
    }
#if QE_COUNT_ALLOCATIONS
    // No single allocation may reach 1 MiB, far below the claimed size.
    EXPECT_LT(watch.Largest(), std::size_t(1) << 20);
#endif
}

// A write that fails half way (file size limit) reports false and leaves the previous file.
TEST_F(TargetFilesTest, FailedWriteKeepsThePreviousCodeFile)
{
    CPlcModule small(L"APP");
    FillModule(small, 16, 0, false);
    CPlcFile file(W("keep.cod").c_str());
    file.SetTargetInformation(WithForm(TargetOf("arm32.imgx"), Form::Plain, false));
    ASSERT_TRUE(file.WriteFile(&small, false, nullptr));
    const Bytes before = ReadBytes(P("keep.cod"));

    CPlcModule big(L"APP");
    FillModule(big, 256 * 1024, 1, false);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the limit raises SIGXFSZ, which by default ends the process. Once it is ignored, the
    // write returns an error that WriteFile can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old;
    // 64 KiB against 256 KiB of code, so the write breaks off part way. Only the soft limit is
    // lowered, because a lowered hard limit could not be raised again without privileges.
    limit.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    // The result is kept and checked later, so that the limit and the handler are restored before
    // an assertion can leave the test or write output.
    const bool written = file.WriteFile(&big, false, nullptr);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(P("keep.cod")), before);
    // A failed write must not leave a temporary file behind either.
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// ---------------------------------------------------------------- packages

TEST_F(TargetFilesTest, SourcePackages)
{
    // 0xABCD is 43981, the number the reader prints.
    const fs::path pkg = MakePackage("p.tsc", "PROGRAM Main END_PROGRAM", 0xABCD);
    EXPECT_TRUE(Contains(Judge("tsc", pkg), "\"app\": 43981"));
    CPlcTargetSourceFile package(qe::WideFromUtf8(pkg.string()).c_str());
    EXPECT_EQ(package.GetApplicationID(), 0xABCDul);
    // The header of 32 bytes and the 24 characters of the text.
    EXPECT_EQ(package.GetDownloadSize(), 32ul + 24);
    EXPECT_FALSE(package.IsOpen());
    unsigned char buf[64];
    unsigned long len = sizeof(buf);
    EXPECT_FALSE(package.ReadData(buf, len, 0)); // closed by GetDownloadSize
    ASSERT_TRUE(package.Open());
    // Set again because the failed call above may have changed it.
    len = sizeof(buf);
    ASSERT_TRUE(package.ReadData(buf, len, 30));
    // Positions count from the start of the header: of 56 bytes, 26 remain after 30, the last two
    // of the header and the whole text.
    EXPECT_EQ(len, 26ul);
    ASSERT_TRUE(package.ReadFile(W("out.st").c_str()));
    EXPECT_EQ(dir.Read("out.st"), "PROGRAM Main END_PROGRAM");

    // Converted for a big-endian target: starts 53 52, judged and extracted the same.
    CTargetBinaryGenerator bigEndian(true);
    ASSERT_TRUE(bigEndian.CreateSourceFile(package, W("be.tsc").c_str()));
    const Bytes be = ReadBytes(P("be.tsc"));
    ASSERT_GE(be.size(), 2u);
    EXPECT_EQ(be[0], 0x53);
    EXPECT_EQ(be[1], 0x52);
    // The tool reports the byte order with the sign for big-endian that Python's struct module
    // uses.
    EXPECT_TRUE(Contains(Judge("tsc", P("be.tsc")), "\"order\": \">\""));
    CPlcTargetSourceFile bePackage(W("be.tsc").c_str());
    // The package is not told the byte order and has to find it from the header. The text comes
    // out unchanged, so only the header is converted.
    ASSERT_TRUE(bePackage.Open());
    ASSERT_TRUE(bePackage.ReadFile(W("out2.st").c_str()));
    EXPECT_EQ(dir.Read("out2.st"), "PROGRAM Main END_PROGRAM");

    // An empty package is refused and the output path keeps what it had.
    MakePackage("empty.tsc", "");
    EXPECT_EQ(fs::file_size(P("empty.tsc")), 32u);
    dir.Write("keep.st", "old");
    CPlcTargetSourceFile empty(W("empty.tsc").c_str());
    ASSERT_TRUE(empty.Open());
    EXPECT_FALSE(empty.ReadFile(W("keep.st").c_str()));
    EXPECT_EQ(dir.Read("keep.st"), "old");
}

TEST_F(TargetFilesTest, DebugSymbolPackagesCarryTheArchiveUnchanged)
{
    dir.Write("app.sym", "symbols of the build\n");
    const std::string zip = P("app.zip").string();
    // Run inside the folder so that the archive stores the bare name app.sym and no path.
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && zip -q -P CUST-42 app.zip app.sym").c_str()), 0);
    CPlcTargetDebugSymbolsFile made(0xC0DE0002, qe::WideFromUtf8(zip));
    ASSERT_TRUE(made.Save(W("app.tds").c_str()));
    EXPECT_TRUE(Contains(Judge("tds", P("app.tds")), "\"app\": " + std::to_string(0xC0DE0002u)));

    CPlcTargetDebugSymbolsFile loaded;
    ASSERT_TRUE(loaded.Load(W("app.tds").c_str()));
    EXPECT_EQ(loaded.GetApplicationID(), 0xC0DE0002ul);
    // Writes the content without the package header, which is why the result can equal the archive
    // byte for byte.
    ASSERT_TRUE(loaded.SaveContentsOnly(W("back.zip").c_str()));
    EXPECT_EQ(std::system(("cmp -s '" + zip + "' '" + P("back.zip").string() + "'").c_str()), 0);
    EXPECT_EQ(std::system(("unzip -qq -P CUST-42 -t '" + P("back.zip").string() + "' >/dev/null").c_str()), 0);

    // Big-endian round trip through the vector form.
    Bytes be;
    loaded.GetBigEndianData(be);
    EXPECT_EQ(be[0], 0x44);
    CPlcTargetDebugSymbolsFile fromBe;
    fromBe.SetBigEndianData(be);
    // The content has no byte order of its own, so it has to survive the trip unchanged while the
    // header is swapped.
    EXPECT_EQ(fromBe.GetContent(), loaded.GetContent());
    EXPECT_TRUE(fromBe.CheckFileIntegrity());

    // One changed byte fails the load and leaves an empty package.
    Bytes bytes = ReadBytes(P("app.tds"));
    // Offset 40 lies behind the 32 byte header, 8 bytes into the archive. The exclusive or flips
    // one bit, so the byte is certain to differ.
    bytes[40] ^= 0x01;
    WriteBytes(P("bad.tds"), bytes);
    CPlcTargetDebugSymbolsFile bad;
    EXPECT_FALSE(bad.Load(W("bad.tds").c_str()));
    EXPECT_EQ(bad.GetDownloadSize(), 32ul);

    // An empty content loads with total size 32.
    dir.Write("none", "");
    ASSERT_TRUE(CPlcTargetDebugSymbolsFile(1, W("none")).Save(W("none.tds").c_str()));
    CPlcTargetDebugSymbolsFile none;
    EXPECT_TRUE(none.Load(W("none.tds").c_str()));
    // The constructor has no result to return, so an unreadable content file is reported by an
    // exception, whereas Load returns false.
    EXPECT_THROW(CPlcTargetDebugSymbolsFile(1, W("missing")), std::filesystem::filesystem_error);
}

// ---------------------------------------------------------------- binary generator

class CountingGenerator : public CTargetBinaryGenerator {
public:
    // The base gets the little-endian flag on purpose. Since IsBigEndian answers the opposite, the
    // bytes written show whether the generator asks the virtual method or reads its own flag.
    explicit CountingGenerator(int* destroyed) : CTargetBinaryGenerator(false), m_destroyed(destroyed) {}
    ~CountingGenerator() override { ++*m_destroyed; }
    bool IsBigEndian() const override { return true; } // overrides the flag for every operation

private:
    std::vector<int> m_owned = std::vector<int>(64); // freed only through the virtual destructor
    // Points to a counter in the test, which has to outlive the generator.
    int* m_destroyed;
};

TEST_F(TargetFilesTest, BinaryGenerator)
{
    CPlcModule module(L"APP");
    FillModule(module, 40, 1, false);
    CPlcFile file(W("g.cod").c_str());
    file.SetTargetInformation(WithForm(TargetOf("arm32.imgx"), Form::Ext32, false));
    ASSERT_TRUE(file.WriteFile(&module, false, nullptr));

    CTargetBinaryGenerator little(false);
    ASSERT_TRUE(little.CreateBinaryFile(file, W("le.bin").c_str()));
    // The mark of the extended form, low byte first: 51 57. The derived generator below gives 57
    // 51.
    EXPECT_EQ(ReadBytes(P("le.bin"))[0], 0x51);
    EXPECT_EQ(ReadBytes(P("le.bin"))[1], 0x57);
    // The device opens normally and fails on writing, so this covers errors that appear after the
    // output was opened.
    EXPECT_FALSE(little.CreateBinaryFile(file, L"/dev/full"));
    EXPECT_FALSE(little.CreateDebugSymbolFile(nullptr, W("x.bin").c_str()));

    int destroyed = 0;
    // Held by a pointer to the base class, so the reset below reaches the derived destructor only
    // through a virtual one.
    std::unique_ptr<CTargetBinaryGenerator> derived(new CountingGenerator(&destroyed));
    ASSERT_TRUE(derived->CreateBinaryFile(file, W("be.bin").c_str()));
    EXPECT_EQ(ReadBytes(P("be.bin"))[0], 0x57);
    EXPECT_EQ(ReadBytes(P("be.bin"))[1], 0x51);
    derived.reset();
    EXPECT_EQ(destroyed, 1);

    CPlcFile missing(W("none.cod").c_str());
    // The code file was never written. The generator has to notice this before it creates the
    // output, as the next check shows.
    EXPECT_FALSE(little.CreateBinaryFile(missing, W("n.bin").c_str()));
    EXPECT_FALSE(dir.Exists("n.bin"));
}

} // namespace
