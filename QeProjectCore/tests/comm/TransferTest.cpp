// Code, source and debug-symbol transfers of the run-time protocol against the simulated target.
#include "CommTestSupport.h"

#include <algorithm>
#include <cstdlib>

#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeTest/AllocationCount.h"

using namespace commtest;
using qe::sim::FaultKind;

namespace {

// The tests send packages down, read them back or peek at the target's memory, and compare bytes.
// Same and Content serve the file comparisons.
class Transfers : public SimTargetTest {
protected:
    // cmp exits with 0 only for identical files, so a missing file counts as a difference too. The
    // quotes keep paths with blanks in one piece.
    bool Same(const std::string& a, const std::string& b) const
    {
        const std::string command = "cmp -s '" + P(a).string() + "' '" + P(b).string() + "'";
        return std::system(command.c_str()) == 0;
    }
    // The same size and seed give the same text. Since 13 and 61 share no factor, the pattern
    // repeats after 61 characters: index 5 gives 65 % 61 = 4, so seed 'a' yields 'e' there. Lost
    // or shifted bytes show up unless the shift is a multiple of 61.
    std::string Content(std::size_t size, char seed) const
    {
        std::string text(size, ' ');
        for (std::size_t i = 0; i < size; ++i)
            text[i] = char(seed + (i * 13) % 61);
        return text;
    }
};

TEST_F(Transfers, ACodeBlockIsTriedTwiceAndAuxiliaryAreasGoToTheirLoadAddresses)
{
    const _TARGETADDRS_EX target = engine->Image().GetTargetInfo();
    const std::uint32_t code2 = target.e.addrCode2;
    // Besides 10000 bytes of code, the file carries two small areas with their own load addresses,
    // 0x100 apart, so a mix-up of the two would be seen.
    ASSERT_TRUE(MakeCodeFile(W("app.cod"), target, 10000, {{code2, {1, 2, 3, 4, 5}}, {code2 + 0x100, {9, 8, 7}}}));
    struct Case {
        unsigned failures;
        bool ok;
    };
    for (const Case& c : {Case{0, true}, Case{1, true}, Case{2, false}}) {
        SCOPED_TRACE(c.failures);
        // A fresh target for each case: code left by an earlier pass could otherwise satisfy the
        // memory checks of a later one.
        StartTarget({});
        ASSERT_TRUE(ConnectTo());
        CPlcFile file(W("app.cod").c_str());
        ASSERT_TRUE(comm.PrepareDownload(&file)) << comm.GetErrCode();
        // The third value is how many blocks fail. One failure is made good by the second try; two
        // use up both tries, and the download ends with 8199.
        if (c.failures)
            engine->InjectFault({FaultKind::FailBlock, std::nullopt, c.failures, 0});
        EXPECT_EQ(comm.DownloadFile(file), c.ok);
        if (!c.ok) {
            EXPECT_EQ(comm.GetErrCode(), 8199);
            continue;
        }
        EXPECT_EQ(comm.GetErrCode(), 0);
        EXPECT_GE(comm.GetDataWrite(), 10000ul);
        // The program is looked for at its code address only after the reset, because that is when
        // the target takes it over.
        ASSERT_TRUE(comm.Reset()) << "the target takes the program";
        std::vector<unsigned char> stream;
        file.GetLittleEndianData(stream);
        std::vector<std::uint8_t> onTarget;
        ASSERT_TRUE(engine->Peek(target.t.addrCode, std::uint32_t(stream.size()), onTarget));
        EXPECT_TRUE(std::equal(stream.begin(), stream.end(), onTarget.begin()));
        ASSERT_TRUE(engine->Peek(code2, 5, onTarget));
        EXPECT_EQ(onTarget, (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
        ASSERT_TRUE(engine->Peek(code2 + 0x100, 3, onTarget));
        EXPECT_EQ(onTarget, (std::vector<std::uint8_t>{9, 8, 7}));
    }
}

TEST_F(Transfers, PrepareDownloadAnnouncesTheSizeWhenTheTargetAsksForIt)
{
    _TARGETADDRS_EX target = engine->Image().GetTargetInfo();
    ASSERT_TRUE(ConnectTo());
    for (bool announce : {false, true}) {
        SCOPED_TRACE(announce);
        // The bit is set or cleared explicitly, so the result does not depend on the options the
        // simulated target came with. The code file is then written anew, because it carries these
        // options.
        target.e.extOptions = announce ? (target.e.extOptions | 0x100000) : (target.e.extOptions & ~0x100000u);
        ASSERT_TRUE(MakeCodeFile(W("p.cod"), target, 600));
        CPlcFile file(W("p.cod").c_str());
        ASSERT_TRUE(file.OpenForRead());
        engine->ClearAccessLog();
        EXPECT_TRUE(comm.PrepareDownload(&file));
        const std::vector<std::string> log = AccessLog();
        const std::string announcement = "setd 2 " + std::to_string(file.GetDownloadSize());
        // One comparison covers both passes: the size must be in the log with the option and must
        // be absent without it.
        EXPECT_EQ(std::find(log.begin(), log.end(), announcement) != log.end(), announce);
        if (announce) {
            // A single answer of 1 to command 204 refuses the announced size. PrepareDownload must
            // then fail with 8214 and a false last status.
            engine->SetAnswer(204, 1, 1);
            EXPECT_FALSE(comm.PrepareDownload(&file));
            EXPECT_EQ(comm.GetErrCode(), 8214);
            EXPECT_FALSE(comm.GetLastStatus());
        }
    }
}

// Packages uploaded back from the target are the files that went down, in either byte order.
TEST_F(Transfers, SourceAndDebugSymbolPackagesComeBackByteIdentical)
{
    dir.Write("src.content", Content(9000, 'a'));
    CPlcTargetSourceFile source(W("a.tsc").c_str());
    source.SetSourceId(0x1234);
    ASSERT_TRUE(source.WriteFile(W("src.content").c_str()));
    dir.Write("sym.content", Content(5000, 'A'));
    CPlcTargetDebugSymbolsFile symbols(0xC0DE0001, W("sym.content"));
    ASSERT_TRUE(symbols.Save(W("a.tds").c_str()));

    for (bool big : {false, true}) {
        qe::sim::SimOptions options;
        options.bigEndian = big;
        // StartTarget replaces the simulated target, so a new connection has to follow, with the
        // target type that matches its byte order.
        StartTarget(options);
        ASSERT_TRUE(ConnectTo(big ? L"SIMBE" : L"SIM"));
        ASSERT_EQ(Protocol().IsBigEndian(), big);
        // Only the symbol transfer has a buffered form. The source makes the same round trip in
        // both passes, the second time over a package already on the target.
        for (bool buffered : {false, true}) {
            SCOPED_TRACE(std::string(big ? "big" : "little") + (buffered ? ", buffered" : ", direct"));
            ASSERT_TRUE(SourceRoundTrip(comm, source, W("back.tsc")));
            EXPECT_TRUE(Same("a.tsc", "back.tsc"));
            // The reported size is that of the 9000 bytes of content, without the package header.
            EXPECT_EQ(comm.GetTargetSourceDim(), 9000ul);
            ASSERT_TRUE(DebugSymbolsRoundTrip(comm, symbols, buffered, W("back.tds")));
            EXPECT_TRUE(Same("a.tds", "back.tds"));
        }
    }
}

TEST_F(Transfers, BufferedDebugSymbolsOfAnExactMultipleAnnounceEveryBlockWithTheBufferSize)
{
    ASSERT_TRUE(ConnectTo());
    std::uint32_t bufferSize = 0;
    ASSERT_TRUE(comm.SendCommandAndReadResponse(810, bufferSize));
    // The package adds 32 bytes to its content. With a buffer of 1024, for example, 2016 + 32 =
    // 2048 makes exactly two blocks. A last block computed as size % buffer would be announced
    // with 0 here.
    dir.Write("sym.content", Content(2 * bufferSize - 32, 'x'));
    CPlcTargetDebugSymbolsFile symbols(7, W("sym.content"));
    ASSERT_EQ(symbols.GetDownloadSize(), 2ul * bufferSize);
    ASSERT_TRUE(comm.InitDebugSymbolsDownload(true, &symbols));
    engine->ClearAccessLog();
    ASSERT_TRUE(comm.DownloadDebugSymbols(true, &symbols));
    std::vector<std::string> announced;
    const std::vector<std::string> log = AccessLog();
    // The size is logged directly before its command 811, so the entry in front of each 811 is
    // collected. Starting at 1 keeps i - 1 inside the log.
    for (std::size_t i = 1; i < log.size(); ++i)
        if (log[i] == "cmd 811")
            announced.push_back(log[i - 1]);
    const std::string full = "setd 2 " + std::to_string(bufferSize);
    EXPECT_EQ(announced, (std::vector<std::string>{full, full}));
    ASSERT_TRUE(comm.EndDebugSymbolsDownload(true));
    std::uint32_t id = 0;
    EXPECT_TRUE(comm.GetDebugSymbolsID(id));
    EXPECT_EQ(id, 7u);
}

// A header whose size exceeds the area that holds it is refused before anything is allocated for it.
TEST_F(Transfers, OversizedPackageHeadersAreRefusedWithoutAllocating)
{
    ASSERT_TRUE(ConnectTo());
    auto header = [](std::uint16_t id) {
        _CIMG_SOURCE_HEAD head{};
        head.Id = id;
        // Close to 4 GiB, yet adding a 32-byte header still stays within 32 bits, so the sum does
        // not wrap to a small value that would pass a size check.
        head.size = 0xFFFFFF00;
        std::vector<unsigned char> bytes;
        CCImgSourceHeader(head).GetLittleEndianData(bytes);
        return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
    };
    // The target itself tells where the two headers belong. They are poked straight into its
    // memory, because the normal download would write consistent sizes.
    std::uint32_t sourceArea = 0, symbolsHeader = 0;
    ASSERT_TRUE(comm.SendCommandAndReadResponse(768, sourceArea));
    ASSERT_TRUE(comm.SendCommandAndReadResponse(801, symbolsHeader));
    ASSERT_TRUE(engine->Poke(sourceArea, header(CIMG_SOURCE_HEAD_ID)));
    ASSERT_TRUE(engine->Poke(symbolsHeader, header(CIMG_DEBUG_SYMBOLS_HEAD_ID)));

    CPlcTargetSourceFile back(W("back.tsc").c_str());
    {
        // The block limits the count to the three refused uploads. Small buffers are allowed; a
        // single allocation of 1 MiB or more is not.
        qe::test::CountAllocations count;
        EXPECT_FALSE(comm.UploadSourceCode(back));
        EXPECT_EQ(comm.GetErrCode(), 8210);
        EXPECT_EQ(comm.UploadDebugSymbols(false), nullptr);
        EXPECT_EQ(comm.GetErrCode(), 8212);
        EXPECT_EQ(comm.UploadDebugSymbols(true), nullptr);
        EXPECT_EQ(comm.GetErrCode(), 8212);
        EXPECT_LT(count.Largest(), std::size_t(1) << 20);
    }
    EXPECT_FALSE(dir.Exists("back.tsc"));

    // At the limit: an archive that fills the whole source area is read.
    std::uint32_t areaSize = 0;
    ASSERT_TRUE(comm.SendCommandAndReadResponse(769, areaSize));
    // The size one byte too large comes first and must fail. The file measured after the loop
    // therefore comes from the accepted upload.
    for (std::uint32_t size : {areaSize + 1, areaSize}) {
        _CIMG_SOURCE_HEAD head{};
        head.Id = CIMG_SOURCE_HEAD_ID;
        head.size = size;
        std::vector<unsigned char> bytes;
        CCImgSourceHeader(head).GetLittleEndianData(bytes);
        ASSERT_TRUE(engine->Poke(sourceArea, std::vector<std::uint8_t>(bytes.begin(), bytes.end())));
        EXPECT_EQ(comm.UploadSourceCode(back), size == areaSize) << size;
    }
    EXPECT_EQ(std::filesystem::file_size(P("back.tsc")), areaSize);
}

} // namespace
