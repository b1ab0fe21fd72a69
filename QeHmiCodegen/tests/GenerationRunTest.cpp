// The page manager's generation run over a page source, a devices fixture and a target profile: the
// files it writes, their encoding and their sections in order (golden data/harness/conveyor.plc, reviewed
// by hand; members not built yet leave their markers), what the target's capabilities change, and the
// run that stops. Judges: `file` for the encoding and the compiler front end reading the code file back.
//
// QE_UPDATE_GOLDENS=1 writes the golden anew; review every change by hand before committing it.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>

#include <gtest/gtest.h>

#include "ConveyorDisplay.h"
#include "GenerationRun.h"
#include "GeneratorFixture.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "DravonixcJudge.h"
#include "QeTest/SimTargetDaemon.h"

using namespace gentest;
namespace fs = std::filesystem;

namespace {

const fs::path kData = fs::path(QE_TEST_DATA) / "harness";

struct Harness {
    TempFolder temp;
    CPageErrors errors;
    RunInputs inputs;
    ControlVersions versions;

    explicit Harness(const std::wstring& initialPage = L"Main", bool globalTimer = false)
    {
        errors.SetPageErrTab(HmiErrTab, HmiErrTabCount);
        inputs.folder = temp.path();
        inputs.baseName = L"conveyor";
        inputs.pagx = temp.path() / "conveyor.pagx";
        inputs.devices = kData / "devices.xml";
        EXPECT_TRUE(inputs.profile.Load(kData / "target.profile"));
        WritePageSource(inputs.pagx, initialPage, globalTimer);
        if (globalTimer)
            inputs.globalProcedures = [](CPageProcManager& procs) {
                procs.CreateGlobalVar(L"gTicks", TYVAR_UDINT);
                procs.CreateProc(L"", L"Ticks")->SetSourceText(L"gTicks := gTicks + 1;\n");
            };
    }
    RunResult Run() { return RunGeneration(inputs, errors); }
    static std::string Read(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};

std::string ErrorTexts(const CPageErrors& errors)
{
    std::string text;
    for (std::size_t i = 0; i < errors.GetPageRecordCount(); ++i) {
        const PAGERRREC* record = errors.GetPageRecord(i);
        text += std::string(1, record->letter) + std::to_string(record->code) + " " +
                (record->argument ? Narrow(*record->argument) : std::string()) + "\n";
    }
    return text;
}

bool Has(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

TEST(GenerationRun, FilesInTheirOrderAndEncoding)
{
    Harness h;
    const RunResult result = h.Run();
    ASSERT_TRUE(result.ok);
    const std::string plc = Harness::Read(result.plc);
    const std::string pll = Harness::Read(result.pll);

    // Golden of the whole code file.
    const fs::path golden = kData / "conveyor.plc";
    if (const char* update = std::getenv("QE_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        std::ofstream(golden, std::ios::binary) << plc;
        // The page source is the fuzz target's seed as well.
        fs::copy_file(h.inputs.pagx, fs::path(QE_TEST_DATA) / "../../fuzz/seeds/page_generation/conveyor.pagx",
                      fs::copy_options::overwrite_existing);
    }
    EXPECT_EQ(plc, Harness::Read(golden));
    // The library file: the banner of the string ids; the harness's pages keep no string table.
    EXPECT_EQ(pll, "\t(*****************************)\n\t(*                           *)\n"
                   "\t(*     ID RES. CONSTANTS     *)\n\t(*                           *)\n"
                   "\t(*****************************)\n\n");

    // UTF-8 without a byte-order mark, as `file` sees them.
    for (const fs::path& path : {result.plc, result.pll}) {
        const auto [status, output] = RunTool("file -b " + path.string());
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(Has(output, "UTF-8") || Has(output, "ASCII")) << output;
        EXPECT_FALSE(Has(output, "BOM")) << output;
    }
    EXPECT_TRUE(Has(RunTool("file -b " + result.plc.string()).second, "UTF-8")) << "the auxiliary source's ö";

    // Sections in their order; a trend gives the third task binding.
    std::size_t at = 0;
    for (const char* part : {"F\xC3\xB6rderband",
                             "PROGRAM PageDraw WITH Draw;",
                             "PROGRAM PageTrend WITH Trend;",
                             "GLOBAL VARIABLES",
                             "{G:\"Font styles\"}",
                             "Heading: UDINT;",
                             "END_VAR",
                             "CONSTANTS",
                             "VAR_GLOBAL CONSTANT",
                             "{G:\"Fonts\"}",
                             "Small : ARRAY[ 0..15 ] OF BYTE := ",
                             "{G:\"Bitmaps\"}",
                             "Logo : ARRAY[ 0..15 ] OF BYTE := 16(0); { INIT: \"Logo.plk+12\" }",
                             "{G:\"Keys\"}",
                             "{G:\"Parameters\"}",
                             "PROGRAMS",
                             "PROGRAM PageDraw\n",
                             "PROGRAM PageTrend\n",
                             "ALARM PAGE F. BLOCKS",
                             "FUNCTION_BLOCK Alarm",
                             "FUNCTION_BLOCK RefrAlarm",
                             "FUNCTION_BLOCK MsgHandler",
                             "FUNCTION_BLOCK RefrMsgHandler",
                             "EXPRESSIONS RESOLVER F. BLOCKS",
                             "PAGE-DRAWING F. BLOCKS",
                             "FUNCTION_BLOCK Main",
                             "FUNCTION_BLOCK Settings",
                             "FUNCTION_BLOCK Popup",
                             "REFRESHING FUN. BLOCKS",
                             "FUNCTION_BLOCK RefrMain",
                             "PARAMETER  FUN. BLOCKS",
                             "FUNCTION_BLOCK ParamSettings",
                             "Video_GetParam( 3, 5, 0, ?$Param_3_5_0, tyDInt );",
                             "FUNCTION_BLOCK ParamPopup"}) {
        const std::size_t found = plc.find(part, at);
        ASSERT_NE(found, std::string::npos) << part;
        at = found;
    }
    // Main reads no parameter: no parameter block.
    EXPECT_FALSE(Has(plc, "FUNCTION_BLOCK ParamMain"));
    // No retained globals, so no RETAIN block; no resource lists without a remote display; the alarm page
    // and the frame-set page are no roots of the page trees (the alarm section writes the alarm page's blocks).
    EXPECT_FALSE(Has(plc, "RETAIN"));
    EXPECT_FALSE(Has(plc, "ResourcesList"));
    // The alarm page's blocks stand once, in the alarm section.
    EXPECT_EQ(plc.find("FUNCTION_BLOCK Alarm\n"), plc.rfind("FUNCTION_BLOCK Alarm\n"));
    EXPECT_FALSE(Has(plc, "FUNCTION_BLOCK Frameset"));
}

TEST(GenerationRun, TheCodeFileReadsBackThroughTheCompilerFrontEnd)
{
    Harness h;
    const RunResult result = h.Run();
    ASSERT_TRUE(result.ok) << ErrorTexts(h.errors);
    std::wstring text;
    ASSERT_TRUE(CFileManager::ReadFullFile(result.plc.wstring(), text));
    CPlcModule module(L"conveyor");
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    EXPECT_TRUE(reader.PreProcessPlcString(text, L"conveyor.plc"));
    errors.GoTop();
    EXPECT_EQ(errors.NumErrors() + errors.NumWarnings(), 0) << Narrow(errors.GetNextErrorString());
    // The page blocks are there, the parameter blocks of the pages that read parameters.
    for (const wchar_t* name : {L"Main", L"RefrMain", L"Settings", L"ParamSettings", L"Popup", L"RefrPopup"})
        EXPECT_NE(module.FindObject(name), nullptr) << Narrow(name);
}

TEST(GenerationRun, TargetCapabilitiesChooseTheSections)
{
    struct Case {
        const char* what;
        std::string key;
        std::wstring value;
        std::vector<std::string> present, absent;
    };
    const std::vector<Case> cases = {
        // A font kept on the target is loaded by name: it has no constants in the code.
        {"fonts on the target",
         "fontsontarget",
         L"1",
         {"\tArial : UDINT;\n", "\tArial := Video_LoadExternalFont('Arial');\n"},
         {"Arial_len", "{G:\"Fonts\"}"}},
        {"remote display",
         "remotedisplay",
         L"1",
         {"kwResListBitmapNum : UINT := 1;", "kwResListFontNum : UINT := 2;"},
         {}},
        {"no fonts", "fonts", L"", {}, {"{G:\"Embedded fonts\"}", "{G:\"Fonts\"}", "Arial"}},
        {"waiting", "waiting", L"1", {"VAR_IN_OUT\n\tbPageDone : BOOL;"}, {}},
    };
    for (const Case& c : cases) {
        Harness h;
        h.inputs.profile.Set(c.key, c.value);
        ASSERT_TRUE(h.Run().ok) << c.what;
        const std::string plc = Harness::Read(h.inputs.folder / "conveyor.plc");
        for (const std::string& part : c.present)
            EXPECT_TRUE(Has(plc, part)) << c.what << ": " << part;
        for (const std::string& part : c.absent)
            EXPECT_FALSE(Has(plc, part)) << c.what << ": " << part;
    }
}

TEST(GenerationRun, AFalseStopsTheRunAndKeepsTheCodeFileWritten)
{
    {
        Harness h;
        h.inputs.failAt = "draw";
        const RunResult result = h.Run();
        EXPECT_FALSE(result.ok);
        const std::string plc = Harness::Read(result.plc);
        // What the failing section wrote stays; nothing after it is written.
        EXPECT_TRUE(Has(plc, "PAGE-DRAWING F. BLOCKS"));
        EXPECT_FALSE(Has(plc, "REFRESHING FUN. BLOCKS"));
        EXPECT_FALSE(fs::exists(result.pll));
    }
    {
        Harness h(L"Missing");
        const RunResult result = h.Run();
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(Harness::Read(result.plc), "");
        EXPECT_FALSE(fs::exists(result.pll));
        ASSERT_EQ(h.errors.GetPageRecordCount(), 1u);
        EXPECT_EQ(h.errors.GetPageRecord(0)->code, 2305);
    }
    {
        Harness h;
        h.inputs.profile.Set("colorset", L"CMYK");
        const RunResult result = h.Run();
        EXPECT_FALSE(result.ok);
        ASSERT_EQ(h.errors.GetPageRecordCount(), 1u);
        EXPECT_EQ(h.errors.GetPageRecord(0)->code, 2329);
        EXPECT_FALSE(fs::exists(result.pll));
    }
}

namespace {

const fs::path kHmiTarget = fs::path(QE_TEST_DATA) / "../../../testsupport/QeHmiTest/hmitarget";

// The profiles of a complete run: plain with assignments in place of initialisation lists; WAITING with one
// refresh program, the target's start-up and a global timer; a remote display with fonts on the target, and
// one with its fonts kept in the code. The remote display hands the addresses of its constant resource lists
// (ADR(kdResList...)) and of the fonts kept in the code (?font) to the run-time.
struct Profile {
    const char* name;
    std::vector<std::pair<std::string, std::wstring>> settings;
    bool globalTimer;
    bool compiled = true;
};

const std::vector<Profile>& Profiles()
{
    static const std::vector<Profile> profiles = {
        {"plain", {{"inlinedeclaration", L"0"}, {"fonts", L""}}, false},
        {"waiting",
         {{"waiting", L"1"},
          {"monotask", L"1"},
          {"initfunction", L"1"},
          {"gtversion", L"1"},
          {"inlinedeclaration", L"0"},
          {"fonts", L""}},
         true},
        {"remote", {{"remotedisplay", L"1"}, {"fontsontarget", L"1"}}, false},
        {"remote, fonts in the code", {{"remotedisplay", L"1"}, {"fontsontarget", L"0"}}, false},
    };
    return profiles;
}

// A copy of the target's template project whose placeholder program is the code file.
fs::path TemplateWith(const fs::path& codeFile, const fs::path& folder)
{
    fs::copy(kHmiTarget, folder, fs::copy_options::recursive);
    fs::copy_file(codeFile, folder / "Main.plc", fs::copy_options::overwrite_existing);
    // The bitmap files the code file's initial values name ("{ INIT: "<name>.plk+12" }") go with it.
    for (const fs::directory_entry& entry : fs::directory_iterator(codeFile.parent_path()))
        if (entry.path().extension() == ".plk")
            fs::copy_file(entry.path(), folder / entry.path().filename(), fs::copy_options::overwrite_existing);
    return folder;
}

std::string RunProfile(const Profile& profile, Harness& h)
{
    for (const auto& [key, value] : profile.settings)
        h.inputs.profile.Set(key, value);
    const RunResult result = h.Run();
    EXPECT_TRUE(result.ok) << profile.name << "\n" << ErrorTexts(h.errors);
    return Harness::Read(result.plc);
}

} // namespace

TEST(CompleteRun, EveryProfileBuildsInTheHmiTargetsTemplate)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    for (const Profile& profile : Profiles()) {
        Harness h(L"Main", profile.globalTimer);
        const std::string plc = RunProfile(profile, h);
        ASSERT_FALSE(plc.empty()) << profile.name;

        // The blocks open and close in pairs.
        const fs::path file = h.inputs.folder / "conveyor.plc";
        const auto [balanceStatus, balance] =
            RunTool(Python() + " " + (fs::path(QE_TEST_DATA) / "../tools/balance_judge.py").string() + " " + file.string());
        EXPECT_EQ(balanceStatus, 0) << profile.name << "\n" << balance;
        // The page drawing blocks are the real ones: their event loop and the calls of the pages they open.
        // The refresh blocks are real too: no marker is left.
        EXPECT_NE(plc.find("(* *** EVENTS HANDLING *** *)"), std::string::npos) << profile.name;
        EXPECT_NE(plc.find("fbSettings();"), std::string::npos) << profile.name;
        EXPECT_EQ(plc.find("(* STUB GenerateCallPageFb"), std::string::npos) << profile.name;
        EXPECT_EQ(plc.find("(* STUB GenerateBaseLocalVar"), std::string::npos) << profile.name;
        EXPECT_EQ(plc.find("(* STUB"), std::string::npos) << profile.name;
        EXPECT_NE(plc.find("(* *** REFRESHING PARENT BACKGROUND ITEMS *** *)"), std::string::npos) << profile.name;

        // Every profile, the ones the compiler cannot build too, reads back through its front end.
        std::wstring text;
        ASSERT_TRUE(CFileManager::ReadFullFile(file.wstring(), text));
        CPlcModule module(L"conveyor");
        CPlcErrors readErrors;
        CPPlcModule reader(&module, nullptr, nullptr, &readErrors);
        EXPECT_TRUE(reader.PreProcessPlcString(text, L"conveyor.plc")) << profile.name;
        readErrors.GoTop();
        EXPECT_EQ(readErrors.NumErrors() + readErrors.NumWarnings(), 0)
            << profile.name << ": " << Narrow(readErrors.GetNextErrorString());

        if (!profile.compiled)
            continue;
        // The code file takes the place of the template project's placeholder program (beside the runtime
        // library, an auxiliary source); the project builds from scratch with no message line and writes its
        // code file.
        const fs::path target = TemplateWith(file, h.inputs.folder / "hmi");
        const auto [status, output] =
            RunTool(judge::Dravonixc().string() + " " + (target / "hmi.ppjx").string() + " /A /c");
        EXPECT_EQ(status, 0) << profile.name << "\n" << output;
        EXPECT_FALSE(std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase)))
            << profile.name << "\n" << output;
        EXPECT_NE(output.find("Preprocessing module HmiRuntime.plc"), std::string::npos) << profile.name << "\n" << output;
        EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
        EXPECT_TRUE(fs::exists(target / "hmi.cod")) << profile.name << "\n" << output;
    }
}

// The initialisation lists themselves build, in the fixture's case-insensitive template: an address in a
// list names the variable in whatever case the generator wrote it.
TEST(CompleteRun, InitialisationListsBuild)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    Harness h;
    const Profile lists{"lists", {{"fonts", L""}}, false};
    const std::string plc = RunProfile(lists, h);
    ASSERT_NE(plc.find("fbSettingsSetpoint : EditBox := (wHnd:=3"), std::string::npos);
    const fs::path target = TemplateWith(h.inputs.folder / "conveyor.plc", h.inputs.folder / "hmi");
    ASSERT_NE(Harness::Read(target / "hmi.ppjx").find("caseSensitive=\"false\""), std::string::npos);
    const auto [status, output] = RunTool(judge::Dravonixc().string() + " " + (target / "hmi.ppjx").string() + " /A /c");
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase))) << output;
    EXPECT_TRUE(fs::exists(target / "hmi.cod")) << output;
}

TEST(CompleteRun, TwoRunsWriteTheSameBytes)
{
    for (const Profile& profile : Profiles()) {
        Harness first(L"Main", profile.globalTimer);
        Harness second(L"Main", profile.globalTimer);
        EXPECT_EQ(RunProfile(profile, first), RunProfile(profile, second)) << profile.name;
    }
}

TEST(CompleteRun, BalanceJudgeFindsAnUnclosedBlock)
{
    TempFolder temp;
    const fs::path file = temp.path() / "broken.st";
    std::ofstream(file) << "PROGRAM P WITH Draw;\nPROGRAM P\n{CODE:ST}\nIF a THEN\n(* END_IF *)\nCASE x OF\n"
                           "END_CASE;\nWAITING b DO\nEND_WHILE;\nEND_PROGRAM\n";
    const auto [status, output] =
        RunTool(Python() + " " + (fs::path(QE_TEST_DATA) / "../tools/balance_judge.py").string() + " " + file.string());
    EXPECT_NE(status, 0);
    EXPECT_EQ(output, "line 9: END_WHILE closes WAITING of line 8\nline 10: END_PROGRAM closes IF of line 4\n"
                      "line 2: PROGRAM not closed\n");
}

TEST(CompleteRun, WaitingProfileRunsOnTheSimulatedTarget)
{
    if (!fs::exists(judge::Dravonixc()) || !fs::exists(fs::path(QE_BIN_DIR) / "qesimtarget"))
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    Harness h(L"Main", true);
    RunProfile(Profiles()[1], h);
    const fs::path target = TemplateWith(h.inputs.folder / "conveyor.plc", h.inputs.folder / "hmi");
    fs::create_directories(h.inputs.folder / "sim" / "state");
    SimTargetDaemon daemon(h.inputs.folder / "sim", (target / "hmi.imgx").string(),
                           {"--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"});
    ASSERT_TRUE(daemon.Start());
    const auto [status, output] = RunTool(judge::Dravonixc().string() + " " + (target / "hmi.ppjx").string() +
                                          " /A /DR \"/F:SIM:target=plc1#UNIX:" + daemon.Socket() + "\"");
    ASSERT_EQ(status, 0) << output;

    // The global timer runs once per Refresh cycle (100 ms): gTicks advances by the cycles between two reads
    // 200 ms apart. The trends were initialised; PageDraw waits on its page block without tripping the
    // watchdog.
    const std::string simquery = (fs::path(QE_TEST_DATA) / "../../../programs/dravonixc/tests/simquery.py").string();
    const std::string symbols = (target / "hmi.sym.xml").string();
    const auto [watchStatus, watch] = RunTool(Python() + " " + simquery + " --socket " + daemon.Socket() + " watch " +
                                              symbols + " gTicks --interval 0.2 --period 100");
    EXPECT_EQ(watchStatus, 0) << watch << daemon.Control("run");
    // The first page's drawing block ran: it gave the page variable Count its initial value (the declaration
    // leaves it 0).
    const std::string script = "import sys, struct; sys.path.insert(0, '" + fs::path(simquery).parent_path().string() +
                               "'); import simquery; t = simquery.Target('" + daemon.Socket() +
                               "'); a, n = simquery.symbol_address('" + symbols +
                               "', 'giTrendInit'); print(t.read(a, 1)[0]); a, n = simquery.symbol_address('" + symbols +
                               "', 'Main_Count'); print(struct.unpack('<h', t.read(a, 2))[0])";
    const auto [readStatus, values] = RunTool(Python() + " -c \"" + script + "\"");
    EXPECT_EQ(readStatus, 0) << values;
    EXPECT_EQ(values, "1\n5\n");
    // The refresh block runs: the page's OnTimer procedure, which it inlines, advances Main_Beat between
    // two reads 200 ms apart.
    const auto [beatStatus, beat] = RunTool(Python() + " " + simquery + " --socket " + daemon.Socket() + " watch " +
                                            symbols + " Main_Beat --interval 0.2 --period 100");
    EXPECT_EQ(beatStatus, 0) << beat << daemon.Control("run");
    const std::string run = daemon.Control("run");
    EXPECT_NE(run.find("running=1"), std::string::npos) << run;
    EXPECT_NE(run.find("error=0"), std::string::npos) << run;
}
