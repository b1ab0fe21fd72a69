// The old text project reader: what a ".ppj" file puts into the workspace, and what it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/store/PrjFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeSyntax/CodeParser.h"
#include "QeTranslator/PlcObject.h"
#include "StoreTestSupport.h"

namespace {
class PrjFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_caseSensitive = CPlcObject::GetCaseSensitivity();
        CPlcObject::SetCaseSensitivity(true);
        std::filesystem::copy(std::filesystem::path(QE_TEST_DATA) / "store" / "oldproject", dir.path(),
                              std::filesystem::copy_options::recursive);
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_caseSensitive); }

    // Loads the text as a project file in the test folder.
    bool Load(const std::string& text, const char* name = "test.ppj")
    {
        dir.Write(name, text);
        wks.Init(dir(name));
        reader.m_pWks = &wks;
        return reader.Load(dir(name).c_str());
    }

    DefaultOptionsGuard guard;
    TempFolder dir;
    CWorkspaceFileSystem wks;
    CPrjFile reader;
    bool m_caseSensitive = true;
};

TEST_F(PrjFileTest, FixtureFillsTheWorkspace)
{
    wks.Init(dir("plant.ppj"));
    reader.m_pWks = &wks;
    ASSERT_TRUE(reader.Load(dir("plant.ppj").c_str())) << reader.GetErrorNumber();
    EXPECT_FALSE(CPlcObject::GetCaseSensitivity());

    EXPECT_EQ(wks.GetSourceOrigFile(), L"plant.plc");
    EXPECT_EQ(wks.GetSourceContent(), L"PROGRAM main\r\nEND_PROGRAM\r\n");
    EXPECT_EQ(wks.GetTargetFile(), L"plant target.tgt");
    EXPECT_EQ(wks.GetTargetContent(), L"TARGET text");
    // Every LIB line is one entry, in file order, also for the same file and for a missing one.
    ASSERT_EQ(wks.GetNumLibs(), 3);
    EXPECT_EQ(wks.GetLibraryFileName(0), L"std.pll");
    EXPECT_EQ(wks.GetLibraryFileContent(1), L"FUNCTION f : INT\nEND_FUNCTION\n");
    EXPECT_TRUE(wks.IsLibraryFileLinked(1));
    EXPECT_EQ(wks.GetLibraryFileName(2), L"missing.pll");
    EXPECT_EQ(wks.GetLibraryFileContent(2), L"");
    // "KEY=value" without blanks is read as well.
    EXPECT_EQ(wks.GetImageFile(), L"plant.imgx");
    EXPECT_EQ(wks.GetRelease(), L"Line 1");
    EXPECT_EQ(wks.GetVersion(), L"2.7.1");
    EXPECT_EQ(wks.GetVer1(), 2);
    EXPECT_EQ(wks.GetVer2(), 7);
    EXPECT_EQ(wks.GetAuthor(), L"J. Smith");
    EXPECT_EQ(wks.GetNote(), L"Filling line, station 3");
    const CCompilerOptions& o = wks.GetCompilerOptions();
    EXPECT_FALSE(o.IsGenerateListing());
    EXPECT_TRUE(o.IsUseMaps());
    EXPECT_TRUE(o.IsDebugInfo());
    EXPECT_FALSE(o.IsWarningEnable());
    EXPECT_EQ(o.GetMaskedWarnings(), (std::list<std::wstring>{L"P2084", L"P2090"}));
    EXPECT_EQ(wks.Get_WatchRefresh(), 250);
    EXPECT_EQ(wks.Get_Watch_MaxArray(), 64);
    EXPECT_TRUE(wks.Get_UseOldGridSize());
    EXPECT_EQ(wks.GetPostBuild(), L"copy plant.cod \\\\server\\plc");
    EXPECT_EQ(wks.GetPostDownload(), L"notify.bat");
    EXPECT_FALSE(wks.IsReadOnly());
    EXPECT_EQ(reader.GetErrorNumber(), CMsgParser::NoError);
}

// The parameter lines the HMI designer writes into a generated project are accepted and not interpreted; the
// lines of features this version lacks still refuse the file where they stand.
TEST_F(PrjFileTest, ParamsLinesAreAcceptedOtherFeatureLinesRefused)
{
    wks.Init(dir("params.ppj"));
    reader.m_pWks = &wks;
    EXPECT_TRUE(reader.Load(dir("params.ppj").c_str())) << reader.GetErrorNumber();
    EXPECT_EQ(wks.GetSourceOrigFile(), L"plant.plc");
    EXPECT_EQ(wks.GetNote(), L"after") << "the lines after the parameters are read";
    ASSERT_TRUE(Load("IMAGE = \"hmi.imgx\"\nPARAMS = \"hmi.par\"\nPARAMS = \"100\"\nSOURCE = \"hmi.plc\"\n"));
    EXPECT_EQ(wks.GetSourceOrigFile(), L"hmi.plc");

    for (const char* line : {"PARFILE = a.par\n", "FIRMWARE = 1.0\n"}) {
        EXPECT_FALSE(Load(std::string("SOURCE = plant.plc\n") + line + "NOTE = later\n")) << line;
        EXPECT_EQ(reader.GetErrorNumber(), PRS_ERR_ELEMENT) << line;
        // What came before stays; nothing after the refused line is read.
        EXPECT_EQ(wks.GetSourceOrigFile(), L"plant.plc");
        EXPECT_NE(wks.GetNote(), L"later") << line;
    }
    EXPECT_FALSE(Load("PARFILE = a.par\n"));
    EXPECT_NE(reader.GetErrorText().find(L"a.par"), std::wstring::npos) << reader.GetErrorNumber();
}

TEST_F(PrjFileTest, ValuesQuotesAndNumbers)
{
    ASSERT_TRUE(Load("LISTING = 2\nNOTE = \"only leading\nAUTOR = trailing\"\nRELEASE = \"\n"));
    EXPECT_TRUE(wks.GetCompilerOptions().IsGenerateListing());
    EXPECT_EQ(wks.GetNote(), L"only leading");
    EXPECT_EQ(wks.GetAuthor(), L"trailing");
    EXPECT_EQ(wks.GetUsrDef().m_release, L"");
    ASSERT_TRUE(Load("LISTING = abc\nWATCHREFRESH = -12x\nWATCH_MAXARRAY = +7\n"));
    EXPECT_FALSE(wks.GetCompilerOptions().IsGenerateListing());
    EXPECT_EQ(wks.Get_WatchRefresh(), -12);
    EXPECT_EQ(wks.Get_Watch_MaxArray(), 7);

    // A quote alone is an empty name; the second SOURCE wins.
    ASSERT_TRUE(Load("SOURCE = plant.plc\nSOURCE = \"\n"));
    EXPECT_EQ(wks.GetSourceOrigFile(), L"");
    EXPECT_EQ(wks.GetSourceContent(), L"");
    ASSERT_TRUE(Load("SOURCE = \"plant.plc\"\nSOURCE = std.pll"));
    EXPECT_EQ(wks.GetSourceOrigFile(), L"std.pll");
    EXPECT_EQ(wks.GetSourceContent(), L"FUNCTION f : INT\nEND_FUNCTION\n");

    // Old files come with CR LF line ends; a comment may follow a value.
    ASSERT_TRUE(Load("NOTE = \"two words\"   ; a comment after the value\r\nAUTOR = me\r\n\r\n"));
    EXPECT_EQ(wks.GetNote(), L"two words");
    EXPECT_EQ(wks.GetAuthor(), L"me");

    // Comments, empty lines, unknown keys, an "=" inside a value, keys in any case.
    ASSERT_TRUE(Load("; comment\n\n   \nFOO = 1\nBAR=\"x y\"\npostbuild = a=b\n"));
    EXPECT_EQ(wks.GetPostBuild(), L"a=b");
    EXPECT_TRUE(Load(""));

    // The "=" after a key needs no blanks on either side.
    for (const char* line : {"NOTE=x\n", "NOTE =x\n", "NOTE\t=x\n", "NOTE= x\n", "NOTE\t =  x\n"}) {
        wks.SetNote(L"");
        EXPECT_TRUE(Load(line)) << line;
        EXPECT_EQ(wks.GetNote(), L"x") << line;
    }
    // An "=" that is the value's own stays in it.
    ASSERT_TRUE(Load("POSTBUILD = =x\nPOSTDOWNL =a=b\n"));
    EXPECT_EQ(wks.GetPostBuild(), L"=x");
    EXPECT_EQ(wks.GetPostDownload(), L"a=b");
}

TEST_F(PrjFileTest, SyntaxErrorsAndMissingFiles)
{
    EXPECT_FALSE(Load("SOURCE = a.plc\nTARGET =\n"));
    EXPECT_EQ(reader.GetErrorNumber(), PRS_ERR_INVALID_TOKEN);
    EXPECT_FALSE(reader.GetErrorText().empty());
    EXPECT_FALSE(Load("SOURCE main.plc\n"));
    EXPECT_FALSE(Load("NOTE = two words\n"));

    reader.m_pWks = &wks;
    EXPECT_FALSE(reader.Load(dir("missing.ppj").c_str()));
    EXPECT_EQ(reader.GetErrorNumber(), PRS_ERR_OPEN_FILE);
    EXPECT_FALSE(reader.Load(dir().c_str()));
    EXPECT_EQ(reader.GetErrorNumber(), PRS_ERR_FILE_SPEC);
    EXPECT_FALSE(reader.Load(nullptr));

    // Without a workspace there is nothing to fill: an internal fault, reported, and the load fails.
    CPrjFile unbound;
    std::wstring reported;
    auto previous = qe::SetProgramErrorReporter([&](const qe::ProgramErrorInfo& info) { reported = info.text; });
    EXPECT_FALSE(unbound.Load(dir("plant.ppj").c_str()));
    qe::SetProgramErrorReporter(previous);
    EXPECT_EQ(reported, L"prjfile");
}

TEST_F(PrjFileTest, ReadOnlyFileMakesTheWorkspaceReadOnly)
{
    dir.Write("ro.ppj", "NOTE = x\n");
    std::filesystem::permissions(dir.path() / "ro.ppj",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
    wks.Init(dir("ro.ppj"));
    reader.m_pWks = &wks;
    ASSERT_TRUE(reader.Load(dir("ro.ppj").c_str()));
    EXPECT_TRUE(wks.IsReadOnly());
    // A later writable file does not clear it.
    ASSERT_TRUE(Load("NOTE = y\n"));
    EXPECT_TRUE(wks.IsReadOnly());
}
} // namespace
