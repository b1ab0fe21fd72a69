// Old text page sources (".pag") as a user meets them in command-line mode, the page manager's only mode
// without a window: two sources written by hand from the format open, generate and build with no message
// (one named by a page project file, one by an old ".paj" project with its procedures file); malformed ones
// each give one message with its number, the line an editor shows and the parser's reason, and the project
// does not open. Judges: the generated project built by dravonixc.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GenerationDriverFixture.h"
#include "QeHmiCodegen/tests/DravonixcJudge.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeScreenSyntax/PPageCode.h"
#include "os/Utf8.h"

using namespace gendriver;

namespace {

const fs::path kPagData = fs::path(QE_TEST_DATA) / "pag";

// The printed lines of the HMI error list (the end's summary left out).
std::vector<std::string> MessageLines(CPageErrors& errors)
{
    std::vector<std::string> lines;
    errors.GoTop();
    for (std::wstring line = errors.GetNextErrorString(); !line.empty(); line = errors.GetNextErrorString())
        lines.push_back(qe::Utf8FromWide(line));
    return lines;
}

bool HasMessageLine(const std::string& output)
{
    return std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase));
}

// The fixture target with colours (the old sources' colour statements name palette indices 0 and 1).
class PagSources : public GenerationDriver {
public:
    PagSources() { Definition("", "ENUM\t103\t0\t0x000000\nENUM\t103\t1\t0xFFFFFF\n"); }
    // A page project file naming the source "conveyor.pag" with the given text.
    void UseSource(const std::string& text)
    {
        Write(folder / "conveyor.pag", text);
        std::string project = Read(folder / "conveyor.pajx");
        if (const std::size_t at = project.find("conveyor.pagx"); at != std::string::npos)
            project.replace(at, 13, "conveyor.pag");
        Write(folder / "conveyor.pajx", project);
    }
    std::unique_ptr<CPageManager> CommandLine()
    {
        auto pm = std::make_unique<CPageManager>(app(), &designer.loop, &user, compiler);
        pm->SetCmdLineCompFlag(true);
        pm->SetOutWindow(&out);
        return pm;
    }
    // Generated, then built by dravonixc from scratch: neither prints a message line.
    void GenerateAndBuild(CPageManager& pm)
    {
        const std::string output = Generate(pm);
        EXPECT_TRUE(pm.IsIECGenerated()) << output << ErrorTexts(pm.GetErrors());
        EXPECT_FALSE(HasMessageLine(output)) << output;
        EXPECT_EQ(pm.GetErrors().NumErrors() + pm.GetErrors().NumWarnings(), 0) << ErrorTexts(pm.GetErrors());
        if (!fs::exists(judge::Dravonixc()))
            return;
        const auto [status, built] =
            RunTool(judge::Dravonixc().string() + " " + (folder / "conveyor.ppjx").string() + " /A /c");
        EXPECT_EQ(status, 0) << built;
        EXPECT_FALSE(HasMessageLine(built)) << built;
    }
};

} // namespace

// A page project file naming an old source: languages, strings, enumerations, project and page actions,
// attribute statements, static texts from the string table, a line, a rectangle and a button that opens the
// second page. Its keys and actions are named in the generated code (the target's names).
TEST_F(PagSources, ValidSourceOfAPageProjectFileGeneratesAndBuilds)
{
    UseSource(Read(kPagData / "Plant.pag"));
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "conveyor.pajx")), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    ASSERT_TRUE(pm->IsPreprocessed());
    EXPECT_FALSE(HasMessageLine(qe::Utf8FromWide(out.text))) << qe::Utf8FromWide(out.text);
    ASSERT_NE(pm->GetPage(L"Details"), nullptr);
    GenerateAndBuild(*pm);
    const std::string code = Read(folder / "conveyor.plc");
    EXPECT_NE(code.find("(* Key: Enter - Action: OpenPage *)"), std::string::npos);
    EXPECT_EQ(code.find("(* Key:  - Action:  *)"), std::string::npos);
}

// The page model and the old source reader keep the target of the last parse class-wide. A closed project's
// target, or that of a page manager gone, is forgotten (a parse after the manager went read freed memory);
// one somebody else set stays.
TEST_F(PagSources, TheTargetOfAParseIsForgottenWhenTheProjectGoes)
{
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "conveyor.pajx")), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    EXPECT_EQ(CPageCode::GetTargetDefIntf(), &pm->GetTargetDef()) << "a page source read with the target";
    ASSERT_TRUE(pm->Close());
    EXPECT_EQ(CPageCode::GetTargetDefIntf(), nullptr);
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "conveyor.pajx")), PGMERR_DONE);
    pm.reset();
    EXPECT_EQ(CPageCode::GetTargetDefIntf(), nullptr);

    UseSource(Read(kPagData / "Plant.pag"));
    pm = CommandLine();
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "conveyor.pajx")), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    EXPECT_EQ(CPPageCode::GetTargetDefIntf(), &pm->GetTargetDef()) << "an old source read with the target";
    CTargetDef other;
    CPageCode::SetTargetDefIntf(&other);
    pm.reset();
    EXPECT_EQ(CPPageCode::GetTargetDefIntf(), nullptr);
    EXPECT_EQ(CPageCode::GetTargetDefIntf(), &other);
    CPageCode::SetTargetDefIntf(nullptr);
}

// An old project (".paj") with its procedures file: page variables and procedures, global variables, an
// edit box, a progress bar and a trend over an array, and an OnTimer procedure. Its code file is where the
// generated code goes: the generation refuses to write over the procedures; saved, the project opens from its
// ".pajx" with the procedures in its page source, and generates and builds.
TEST_F(PagSources, ValidLegacyProjectGeneratesAndBuilds)
{
    fs::copy_file(kPagData / "Line.pag", folder / "Line.pag");
    fs::copy_file(kPagData / "Line.plc", folder / "Line.plc");
    fs::copy_file(folder / "hmi.imgx", folder / "Line.imgx");
    Write(folder / "Line.paj", "SOURCE = \"Line.pag\"\nCODE = Line.plc\nTARGET = hmi.tgt\nTARGETDEF = hmi.def\n");
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "Line.paj")), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    ASSERT_TRUE(pm->IsPreprocessed());
    std::string output = Generate(*pm);
    EXPECT_FALSE(pm->IsIECGenerated());
    EXPECT_NE(output.find("It holds the procedures of the old project"), std::string::npos) << output;
    EXPECT_EQ(Read(folder / "Line.plc"), Read(kPagData / "Line.plc")) << "the procedures stay";

    ASSERT_EQ(pm->Save(true), PGMERR_DONE);
    pm.reset();
    pm = CommandLine();
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "Line.pajx")), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    output = Generate(*pm);
    EXPECT_TRUE(pm->IsIECGenerated()) << output << ErrorTexts(pm->GetErrors());
    EXPECT_FALSE(HasMessageLine(output)) << output;
    EXPECT_NE(Read(folder / "Line.plc").find("Main_ticks := Main_ticks + 1"), std::string::npos);
    if (!fs::exists(judge::Dravonixc()))
        return;
    const auto [status, built] = RunTool(judge::Dravonixc().string() + " " + (folder / "Line.ppjx").string() + " /A /c");
    EXPECT_EQ(status, 0) << built;
    EXPECT_FALSE(HasMessageLine(built)) << built;
}

// Malformed sources: one message each, with its number, the line an editor shows (where the row's mark
// stands) and the parser's reason; the project does not open (no lock, the output names it).
TEST_F(PagSources, MalformedSourcesGiveOneMessageAndDoNotOpen)
{
    const std::string valid = Read(kPagData / "Plant.pag");
    auto replaced = [&valid](const std::string& from, const std::string& to) {
        std::string text = valid;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    };
    const std::string trend = "  CHARTS\n    TREND: Curve, 1, 2, 3, 4, TRUE, TRUE, *, 8, Yes, 4, 4, 2, *, %f, 7, 3, 500, "
                              "11, 12, a, 13, b, 14, c, 15, L, R, %d, %x, *\n";
    const std::string track = "      TRACK 9: Temp, 20, 2, 0, TRUE, 5, b1, v1, 21, b2, v2, 22, b3, v3, 23\n";
    std::string noise;
    for (unsigned i = 0, x = 12345; i < 600; ++i) {
        x = x * 1103515245u + 12345u;
        noise += char(x >> 16);
    }
    const struct {
        const char* name;
        std::string text;
        std::string mark; // the message's line is the one holding the mark's first character
        std::string message;
    } rows[] = {
        {"truncated", valid.substr(0, valid.find("END_PAGE")), "",
         "error C7: the text ends where \"MSG_ID\" was expected => Unexpected end of file"},
        {"missing colon", replaced("STRING: Caption", "STRING Caption"), "STRING Caption",
         "error C2: \"Caption\" found where \":\" was expected => Invalid token"},
        {"bad track number", replaced("  STATIC\n    STRING: Caption", trend + track + "  END_CHARTS\n  STATIC\n    STRING: Caption"),
         "TRACK 9", "error C10: \"9\" is not valid here => Invalid element"},
        {"unterminated quote", replaced("\"IDS_DETAILS\", 10", "\"IDS_DETAILS, 10"), "\"IDS_DETAILS, 10",
         "error C2: a quoted text is not closed before the end of its line => Invalid token"},
        {"random bytes", noise, "", ""},
        {"short TREND", replaced("  STATIC\n    STRING: Caption",
                                 "  CHARTS\n    TREND: Curve, 1, 2, 3, 4, TRUE, TRUE, 10, 8\n  END_CHARTS\n"
                                 "  STATIC\n    STRING: Caption"),
         "END_CHARTS", "error C2: \"END_CHARTS\" found where \",\" was expected => Invalid token"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        UseSource(row.text);
        out.text.clear();
        auto pm = CommandLine();
        EXPECT_EQ(pm->Open(qe::WideFromPath(folder / "conveyor.pajx")), PGMERR_PREPROCESSING);
        EXPECT_FALSE(pm->IsOpen());
        EXPECT_FALSE(pm->HoldsLock());
        const std::vector<std::string> lines = MessageLines(pm->GetErrors());
        ASSERT_EQ(lines.size(), 1u) << qe::Utf8FromWide(out.text);
        const std::size_t markAt = row.mark.empty() ? row.text.size() - 1 : row.text.find(row.mark);
        ASSERT_NE(markAt, std::string::npos);
        const std::string line = std::to_string(std::count(row.text.begin(), row.text.begin() + markAt, '\n') + 1);
        if (!row.message.empty())
            EXPECT_EQ(lines[0], "conveyor.pag(" + line + "): " + row.message);
        else
            EXPECT_TRUE(std::regex_match(lines[0], std::regex("conveyor\\.pag\\([0-9]+\\): error C[0-9]+: .+ => .+")))
                << lines[0];
        const std::string printed = qe::Utf8FromWide(out.text);
        EXPECT_NE(printed.find("Preprocessing file conveyor.pag .. aborted\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find(lines[0] + "\n"), std::string::npos) << printed;
        EXPECT_NE(printed.find("Error on open the project 'conveyor'\n"), std::string::npos) << printed;
        EXPECT_EQ(printed.find("Message text not found"), std::string::npos) << printed;
    }
}

// Colour statements on a target without colour records: the colours stay as the target answers them (no
// code), said once as a warning at the first statement; the project opens.
TEST_F(PagSources, ColoursTheTargetLacksAreWarnedOnce)
{
    Write(folder / "hmi.def", Read(kHmiTarget / "hmi.def"));
    UseSource(Read(kPagData / "Plant.pag"));
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "conveyor.pajx")), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    EXPECT_EQ(MessageLines(pm->GetErrors()),
              std::vector<std::string>{"conveyor.pag(36): warning V2378: the target defines no colour 0; 5 colour(s) "
                                       "of the source have none => Colour not defined by the target"});
}

// An old source naming a font the project does not have ("FONT: Arial" before the pages): the page check
// names each control that takes it, and nothing reaches the compiler.
TEST_F(PagSources, FontTheProjectLacksIsRefusedByThePageCheck)
{
    std::string source = Read(kPagData / "Plant.pag");
    source.insert(source.find("COLOR: 0, 1"), "FONT: Arial\n");
    UseSource(source);
    auto pm = CommandLine();
    ASSERT_EQ(pm->Open(qe::WideFromPath(folder / "conveyor.pajx")), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    fs::remove(folder / "conveyor.plc");
    const std::string output = Generate(*pm);
    EXPECT_FALSE(pm->IsIECGenerated());
    EXPECT_EQ(ErrorTexts(pm->GetErrors()), "V2377 Arial\nV2377 Arial\nV2377 Arial\n") << output;
    EXPECT_NE(output.find("PG:Main$ST:Title: error V2377: Arial => Font not defined in the project\n"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("Declaring global variables"), std::string::npos) << "the run stops at the page check";
}
