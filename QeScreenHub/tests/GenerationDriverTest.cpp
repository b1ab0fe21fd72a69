// The page manager's generation run (its background task of type 6, command-line mode) over the conveyor's
// operator display on the fixture HMI target: the output the run prints (a golden text written by hand from
// the run's messages), the code file and the interface library, the PLC project with the template merged in a
// copy, one language resource file per language, the download lists, the compiler versions and the failures.
// Judges: `file` and iconv for encodings, xmllint for the XML files, the harness of the generator's own tests
// for the code file, dravonixc for the whole program.
#include <chrono>
#include <map>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "GenerationDriverFixture.h"
#include "QeHmiCodegen/tests/ConveyorDisplay.h"
#include "QeHmiCodegen/tests/DravonixcJudge.h"
#include "QeHmiCodegen/tests/GenerationRun.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeScreenHub/PageManager.h"
#include "PageManagerFixture.h"
#include "XmlJudge.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "QeTest/SimTargetDaemon.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;
using namespace gentest;
using namespace gendriver;

namespace {

const char* const kRunOutput = "Creating the .ppjx file...\n"
                               "Creating the .plc file...\n"
                               "Creating the .pagres file...\n"
                               "Verifing sets structure...\n"
                               "Building the page call tree...\n"
                               "Including aux plc source from 'aux.plc'...\n"
                               "Associating programs with CPU tasks...\n"
                               "Declaring global variables...\n"
                               "Declaring fonts...\n"
                               "Declaring bitmaps...\n"
                               "Declaring constants...\n"
                               "Generating main programs...\n"
                               "Generating alarm page function blocks...\n"
                               "Generating page-drawing function blocks...\n"
                               "Generating page-refreshing function blocks...\n"
                               "Generating page-parameters function blocks...\n"
                               "PLC code generation completed\n"
                               "Creating the .pll file...\n"
                               "PLL code generation completed\n";

} // namespace

TEST_F(GenerationDriver, GenerateOnlyWritesEveryFile)
{
    auto pm = Open();
    ASSERT_TRUE(pm->IsPreprocessed());
    const std::string output = Generate(*pm);
    EXPECT_EQ(output, kRunOutput) << ErrorTexts(pm->GetErrors());
    EXPECT_TRUE(pm->IsIECGenerated());
    std::vector<qe::WPARAM> codes;
    for (const auto& [message, code] : designer.Take())
        if (message == WM_PAGEMNG_NOTIFY)
            codes.push_back(code);
    EXPECT_EQ(codes, (std::vector<qe::WPARAM>{PGMEVT_TASK_STARTING, PGMEVT_TASK_STARTED, PGMEVT_CODE_GENERATED}));

    // The code file: UTF-8 without mark, its sections in the run's order in their exact boxes.
    const fs::path plc = folder / "conveyor.plc";
    const std::string code = Read(plc);
    ASSERT_FALSE(code.empty());
    EXPECT_NE(code.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(Shell("iconv -f UTF-8 -t UTF-8 '" + plc.string() + "' > /dev/null && echo ok"), "ok\n");
    EXPECT_NE(Shell("file -b '" + plc.string() + "'").find("UTF-8"), std::string::npos);
    EXPECT_EQ(code.find("(* Auxiliary source of the conveyor's operator display: F\xC3\xB6rderband *)"), 0u);
    std::size_t at = 0;
    for (const char* title : {"\t(*     GLOBAL VARIABLES    *)\n", "\t(*        CONSTANTS        *)\n",
                              "\t(*        PROGRAMS         *)\n", "\t(*  ALARM PAGE F. BLOCKS   *)\n",
                              "\t(* EXPRESSIONS RESOLVER F. BLOCKS  *)\n", "\t(* PAGE-DRAWING F. BLOCKS  *)\n",
                              "\t(* REFRESHING FUN. BLOCKS  *)\n", "\t(* PARAMETER  FUN. BLOCKS  *)\n"}) {
        const std::string box = std::string(title).size() == 31
                                    ? std::string("\t(***************************)\n\t(*                         *)\n") +
                                          title + "\t(*                         *)\n\t(***************************)\n\n"
                                    : std::string("\t(***********************************)\n"
                                                  "\t(*                                 *)\n") +
                                          title + "\t(*                                 *)\n"
                                                  "\t(***********************************)\n\n";
        const std::size_t found = code.find(box, at);
        ASSERT_NE(found, std::string::npos) << title;
        at = found + box.size();
    }
    EXPECT_EQ(code.find("RETAIN VARIABLES"), std::string::npos) << "no retained variables, no block";
    EXPECT_TRUE(fs::exists(folder / "HMIInterface.pll"));
}


TEST_F(GenerationDriver, GenerateOnlyWritesTheProjectAndResourceFiles)
{
    auto pm = Open();
    ASSERT_TRUE(pm->IsPreprocessed());
    // Three languages, the second removed: ids 0 and 2 stay.
    ASSERT_TRUE(pm->AddLanguage(L"English"));
    ASSERT_TRUE(pm->AddLanguage(L"Italiano"));
    ASSERT_TRUE(pm->AddLanguage(L"Deutsch"));
    ASSERT_TRUE(pm->SetString(0, L"Hello", L"Hello <world> & more"));
    ASSERT_TRUE(pm->SetString(2, L"Hello", L"Hallo Gr\u00fc\u00dfe"));
    ASSERT_TRUE(pm->RemoveLanguage(L"Italiano"));
    pm->SetUseBitmapsOnTarget(true);
    Generate(*pm);
    ASSERT_TRUE(pm->IsIECGenerated()) << qe::Utf8FromWide(out.text) << ErrorTexts(pm->GetErrors());
    Generate(*pm);
    ASSERT_TRUE(pm->IsIECGenerated());

    // The PLC project after two builds: UTF-16, the interface library first, each warning and the template's
    // auxiliary source once, the code-generation options, no root version, libraries not linked.
    const fs::path ppjx = folder / "conveyor.ppjx";
    EXPECT_NE(FirstTwoBytes(ppjx.string()).find("ff fe"), std::string::npos);
    EXPECT_EQ(XPath16(ppjx, "string(//lib[1])"), "HMIInterface.pll");
    EXPECT_EQ(XPath16(ppjx, "count(//lib)"), "1");
    EXPECT_EQ(XPath16(ppjx, "count(//lib[@link!='false'])"), "0");
    for (const char* warning : {"G0091", "G0094", "G0130", "G0072"})
        EXPECT_EQ(XPath16(ppjx, std::string("count(//disabledWarnings/warning[.='") + warning + "'])"), "1") << warning;
    EXPECT_EQ(XPath16(ppjx, "count(//aux/*)"), "1");
    EXPECT_EQ(XPath16(ppjx, "string(//aux/*[1])"), "HmiRuntime.plc");
    EXPECT_EQ(XPath16(ppjx, "concat(//codegen/@listing,'|',//codegen/@saveEXPFile,'|',//codegen/@waitExtension)"),
              "false|false|true");
    EXPECT_EQ(XPath16(ppjx, "count(/plcProject/@version)"), "0");
    EXPECT_EQ(XPath16(ppjx, "string(//sources/main)"), "conveyor.plc");
    // The project's own description did not take the template in.
    EXPECT_TRUE(pm->GetPlcPrjData().GetAuxSources().empty());
    EXPECT_TRUE(pm->GetPlcPrjData().GetDisabledWarnings().empty());

    // One resource file per language, UTF-8, the comment first, a date as `date +%Y-%m-%d_%H:%M:%S` writes it.
    EXPECT_TRUE(fs::exists(folder / "English.pagres"));
    EXPECT_TRUE(fs::exists(folder / "Deutsch.pagres"));
    EXPECT_FALSE(fs::exists(folder / "Italiano.pagres"));
    for (const char* language : {"English", "Deutsch"}) {
        const fs::path file = folder / (std::string(language) + ".pagres");
        const std::string bytes = Read(file);
        EXPECT_EQ(bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0u) << bytes;
        EXPECT_EQ(XPath8(file, "string(/res/@lang)"), language);
        EXPECT_TRUE(std::regex_match(XPath8(file, "string(/res/@date)"),
                                     std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{2}:[0-9]{2}:[0-9]{2}")));
        EXPECT_EQ(XPath8(file, "count(/res/comment()[1]/preceding-sibling::*)"), "0") << bytes;
        EXPECT_EQ(XPath8(file, "count(/res/comment())"), "1") << bytes;
        EXPECT_EQ(XPath8(file, "normalize-space(/res/comment()[1])"),
                  "Only UTF-8 or ANSI code, not utf-16, this file is used in HMI runtime");
        EXPECT_EQ(XPath8(file, "string(/res/strings/string[@id='Hello'])"),
                  std::string(language) == "English" ? "Hello <world> & more" : "Hallo Gr\xC3\xBC\xC3\x9F" "e");
    }
    // The code file's language constants keep the ids.
    const std::string code = Read(folder / "conveyor.plc");
    EXPECT_NE(code.find("kLangEnglish : UDINT := 0;"), std::string::npos);
    EXPECT_NE(code.find("kLangDeutsch : UDINT := 2;"), std::string::npos);
    EXPECT_EQ(code.find("kLangItaliano"), std::string::npos);

    // The bitmap download list names Logo; turned off, it goes at the next run.
    const fs::path bitmaps = folder / "bmpDownload.xml";
    EXPECT_EQ(XPath8(bitmaps, "string(/bmpDownload/bmp[1])"), "Logo.plk");
    EXPECT_EQ(XPath8(bitmaps, "count(/bmpDownload/bmp)"), "1");
    EXPECT_EQ(XPath8(bitmaps, "string(/bmpDownload/@downloadChanged)"), "false");
    pm->SetUseBitmapsOnTarget(false);
    Generate(*pm);
    EXPECT_TRUE(pm->IsIECGenerated());
    EXPECT_FALSE(fs::exists(bitmaps));
}

// The whole program, judged by the command-line compiler: the generated PLC project builds from scratch with
// no message, and the code file with the runtime library reads through the compiler's front end.
TEST_F(GenerationDriver, GeneratedProjectBuildsWithDravonixc)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    auto pm = Open();
    ASSERT_TRUE(pm->IsPreprocessed());
    Generate(*pm);
    ASSERT_TRUE(pm->IsIECGenerated()) << qe::Utf8FromWide(out.text) << ErrorTexts(pm->GetErrors());
    const auto [status, output] =
        RunTool(judge::Dravonixc().string() + " " + (folder / "conveyor.ppjx").string() + " /A /c");
    EXPECT_EQ(status, 0) << output;
    EXPECT_FALSE(std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase))) << output;
    EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
    EXPECT_TRUE(fs::exists(folder / "conveyor.cod")) << output;

    std::wstring text, runtime;
    ASSERT_TRUE(CFileManager::ReadFullFile((folder / "conveyor.plc").wstring(), text));
    ASSERT_TRUE(CFileManager::ReadFullFile((folder / "HmiRuntime.plc").wstring(), runtime));
    CPlcModule module(L"conveyor");
    CPlcErrors readErrors;
    CPPlcModule reader(&module, nullptr, nullptr, &readErrors);
    EXPECT_TRUE(reader.PreProcessPlcString(runtime + L"\n" + text, L"conveyor.plc"));
    readErrors.GoTop();
    EXPECT_EQ(readErrors.NumErrors() + readErrors.NumWarnings(), 0) << qe::Utf8FromWide(readErrors.GetNextErrorString());
}

// The target's compiler version decides the PLC project: the text project (its lines as a golden written by
// hand; without commands it ends with TARGET), the XML project, none, or no run at all.
TEST_F(GenerationDriver, CompilerVersionsAsATable)
{
    const struct {
        const char* version;
        const char* extension;
        bool generated;
    } rows[] = {
        {"1", ".ppj", true},
        {"2", ".ppjx", true},
        {"3", ".plcprj", true},
        {"4", "", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.version);
        for (const char* file : {"conveyor.ppj", "conveyor.ppjx", "conveyor.plc", "HMIInterface.pll"})
            fs::remove(folder / file);
        Definition("COMPILER\t2", std::string("COMPILER\t") + row.version);
        auto pm = Open();
        const std::string output = Generate(*pm);
        EXPECT_EQ(pm->IsIECGenerated(), row.generated);
        EXPECT_EQ(output.substr(0, output.find('\n') + 1), std::string("Creating the ") + row.extension + " file...\n");
        EXPECT_EQ(fs::exists(folder / "conveyor.ppj"), std::string(row.version) == "1");
        EXPECT_EQ(fs::exists(folder / "conveyor.ppjx"), std::string(row.version) == "2");
        EXPECT_EQ(fs::exists(folder / "conveyor.plc"), row.generated);
        if (!row.generated) {
            // The run stops with its reason, also as an error record.
            const std::string reason =
                "The target definition names compiler version 4, which has no PLC project form (1, 2 or 3)";
            EXPECT_EQ(output, "Creating the  file...\n" + reason + "\nerror V2386: " + reason +
                                  " => PLC code generation stopped\n\n0 warnings, 1 errors.\n\n");
        }
        if (std::string(row.version) == "1") {
            std::string folderText = folder.string();
            const std::string expected = ";\t\t\t\t\tconveyor.ppj\n;\n;\t" + folderText +
                                         "\\conveyor.ppj\n;\nIMAGE = \"conveyor.imgx\"\nPARAMS = \"conveyor.par\"\n"
                                         "PARAMS = \"100\"\nSOURCE = \"conveyor.plc\"\nLIB = \"HMIInterface.pll\"\n"
                                         "TARGET = \"hmi.tgt\"\n";
            EXPECT_EQ(Read(folder / "conveyor.ppj"), expected);
            // With the commands of the linked project they follow the TARGET line.
            pm->GetPlcPrjData().m_postBuild = L"post build.sh";
            pm->GetPlcPrjData().m_postDownload = L"after.sh";
            Generate(*pm);
            EXPECT_EQ(Read(folder / "conveyor.ppj"),
                      expected + "POSTBUILD = \"post build.sh\"\nPOSTDOWNL = \"after.sh\"\n");
        }
    }
}

// The end of the output of a run stopped with the reason printed: the reason, then its error record and the summary.
std::string Stopped(const std::string& reason)
{
    return reason + "\nerror V2386: " + reason + " => PLC code generation stopped\n\n0 warnings, 1 errors.\n\n";
}

// Every failure ends the run with both flags false and an error record (the reason printed when no step recorded
// one); what was written before stays. Each row: what it changes, the end of the output, the HMI error the list
// holds.
TEST_F(GenerationDriver, FailuresAsATable)
{
    struct Row {
        const char* name;
        std::function<void(GenerationDriver&)> before;        // before the project opens
        std::function<void(GenerationDriver&, CPageManager&)> change; // after it opened
        std::string outputEnd;
        std::string error;
        std::vector<const char*> written; // files the failed run leaves
    };
    const std::vector<Row> rows = {
        {"control limits",
         [](GenerationDriver& t) {
             t.Definition("", "CTRLMAX\tStatic\t1\n");
             WriteDisplay(t.folder / "conveyor.pagx", [](Project& p) {
                 for (CPageCodeObj* page : p.code.m_pages)
                     if (page->m_name == L"Main")
                         p.Control<CPageCodeString>(static_cast<CPageCodeWnd*>(page), L"Second", 60, 10, 4);
             });
         },
         nullptr, "", "V2372", {}},
        {"template missing", [](GenerationDriver& t) { t.Definition("PPJX_TEMPLATE\thmi.ppjx", "PPJX_TEMPLATE\tgone.ppjx"); },
         nullptr, "Error loading template PPJX: ", "V2386 Error loading template PPJX: ", {}},
        {"code file not created", [](GenerationDriver& t) { fs::create_directories(t.folder / "conveyor.plc" / "x"); },
         nullptr, "Unable to create the PLC code file '", "V2386 Unable to create the PLC code file '", {"conveyor.ppjx"}},
        {"edit keys missing",
         [](GenerationDriver& t) { Write(t.folder / "hmi.def", DefinitionWithoutEditKeys(kHmiTarget / "hmi.def")); }, nullptr,
         Stopped("Incomplete or illegal definition of keys for editing mode"),
         "V2386 Incomplete or illegal definition of keys for editing mode", {"conveyor.ppjx", "conveyor.plc"}},
        {"a key of code 255", [](GenerationDriver& t) { t.Definition("", "ENUM\t100\t255\tNone\n"); }, nullptr,
         Stopped("Illegal definition of a key or a virtual key"), "V2386 Illegal definition of a key or a virtual key",
         {"conveyor.ppjx", "conveyor.plc"}},
        {"an empty enumeration", nullptr,
         [](GenerationDriver&, CPageManager& pm) {
             ASSERT_TRUE(pm.AddLanguage(L"English"));
             pm.AddEnum(L"Modes", {}, false);
         },
         // The end shows the HMI error list.
         "Creating the .pagres file...\nerror V2374: Modes => Enumerative must not be empty\n\n0 warnings, 1 errors.\n\n",
         "V2374", {"conveyor.ppjx", "conveyor.plc"}},
        {"auxiliary source missing", [](GenerationDriver& t) { fs::remove(t.folder / "aux.plc"); }, nullptr,
         "Including aux plc source from 'aux.plc'...\naborted\nerror V2386: ", "V2386 Including aux plc source from 'aux.plc'",
         {"conveyor.ppjx", "conveyor.plc"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh project for each row.
        fs::remove_all(folder);
        fs::copy(kHmiTarget, folder, fs::copy_options::recursive);
        fs::copy_file(folder / "hmi.imgx", folder / "conveyor.imgx");
        Definition("", "");
        fs::copy_file(kHarness / "aux.plc", folder / "aux.plc");
        fs::copy_file(kScreenHubData / "preproc" / "logo.plk", folder / "Logo.plk");
        WriteDisplay(folder / "conveyor.pagx");
        WriteProject();
        if (row.before)
            row.before(*this);
        auto pm = Open();
        if (row.change)
            row.change(*this, *pm);
        const std::string output = Generate(*pm);
        EXPECT_FALSE(pm->IsIECGenerated()) << output;
        if (!row.outputEnd.empty()) {
            EXPECT_NE(output.rfind(row.outputEnd), std::string::npos) << output;
        }
        if (!row.outputEnd.empty() && row.outputEnd.back() == '\n') {
            EXPECT_EQ(output.substr(output.size() - std::min(output.size(), row.outputEnd.size())), row.outputEnd)
                << output;
        }
        EXPECT_EQ(output.find("PLC code generation completed"), std::string::npos) << output;
        const std::string errors = ErrorTexts(pm->GetErrors());
        EXPECT_EQ(errors.substr(0, row.error.size()), row.error) << errors;
        for (const char* file : row.written)
            EXPECT_TRUE(fs::is_regular_file(folder / file)) << file;
        EXPECT_FALSE(fs::exists(folder / "HMIInterface.pll"));
    }
}

// The edge cases that do not stop the run: a key whose code is already listed is skipped, an optional edit
// key without definition is no key at all, an unsafe language name writes no file, a resource file that cannot
// be saved is reported and the run goes on, and an earlier resource file stays when V2374 stops a later run.
TEST_F(GenerationDriver, EdgeCasesThatDoNotStopTheRun)
{
    Definition("", "ENUM\t100\t13\tReturn\n");
    auto pm = Open();
    ASSERT_TRUE(pm->AddLanguage(L"English"));
    ASSERT_TRUE(pm->AddLanguage(L"../escape"));
    fs::create_directories(folder / "Broken.pagres" / "x");
    ASSERT_TRUE(pm->AddLanguage(L"Broken"));
    const std::string output = Generate(*pm);
    EXPECT_TRUE(pm->IsIECGenerated()) << output << ErrorTexts(pm->GetErrors());
    EXPECT_NE(output.find("Language '../escape' is no plain file name: no .pagres file written for it\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Error on generating .pagres xml\n"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder.parent_path() / "escape.pagres"));
    EXPECT_TRUE(fs::exists(folder / "English.pagres"));
    const std::string code = Read(folder / "conveyor.plc");
    EXPECT_NE(code.find("kKEY_Enter"), std::string::npos);
    EXPECT_EQ(code.find("kKEY_Return"), std::string::npos) << "the second key of code 13 is skipped";
    EXPECT_EQ(code.find("kKEY_NULL"), std::string::npos) << "an absent key declares nothing";

    // V2374 in a later run: the earlier resource file of English stays as it was.
    const std::string earlier = Read(folder / "English.pagres");
    pm->AddEnum(L"Modes", {}, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    Generate(*pm);
    EXPECT_FALSE(pm->IsIECGenerated());
    EXPECT_EQ(ErrorTexts(pm->GetErrors()).substr(0, 5), "V2374");
    EXPECT_EQ(Read(folder / "English.pagres"), earlier);
}

// The harness of the generator's tests, given the fixture target's settings and keys, writes the same program:
// the same blocks in the same order, each word for word, and the whole file but the bitmap declaration (the
// harness's bitmaps are made-up globals: it is given none; the project's Logo is used by no page).
TEST_F(GenerationDriver, CodeFileHasTheHarnessBlocks)
{
    // The title uses the font style, so that the driver declares it as the harness does.
    WriteDisplay(folder / "conveyor.pagx", [](Project& p) {
        for (CPageCodeObj* page : p.code.m_pages)
            if (page->m_name == L"Main")
                for (CPageCodeObj* control : static_cast<CPageCodeWnd*>(page)->m_staticList)
                    static_cast<CPageCodeString*>(control)->m_font = L"Heading";
    });
    auto pm = Open();
    ASSERT_TRUE(pm->IsPreprocessed());
    Generate(*pm);
    ASSERT_TRUE(pm->IsIECGenerated()) << qe::Utf8FromWide(out.text) << ErrorTexts(pm->GetErrors());
    const std::string driven = Read(folder / "conveyor.plc");

    TempFolder harnessFolder;
    CPageErrors errors;
    errors.SetPageErrTab(HmiErrTab, HmiErrTabCount);
    RunInputs inputs;
    inputs.folder = harnessFolder.path();
    inputs.baseName = L"conveyor";
    inputs.pagx = folder / "conveyor.pagx";
    inputs.devices = kHarness / "devices.xml";
    // The fixture target's keys as the driver takes them: the edit mode's fifteen (11 to 13 not defined), the
    // other keys all among them.
    const std::uint8_t none = 255;
    inputs.keys = {{13, L"kKEY_Enter"}, {27, L"kKEY_Esc"},   {37, L"kKEY_Left"},   {39, L"kKEY_Right"},
                   {38, L"kKEY_Up"},    {40, L"kKEY_Down"},  {8, L"kKEY_Back"},    {46, L"kKEY_Del"},
                   {9, L"kKEY_Tab"},    {36, L"kKEY_Home"},  {35, L"kKEY_End"},    {none, L"kKEY_NULL"},
                   {none, L"kKEY_NULL"}, {none, L"kKEY_NULL"}, {33, L"kKEY_PgUp"}};
    // The keys' and actions' names of the fixture's definition, as the page manager gives them after an open.
    CTargetDef names;
    ASSERT_EQ(names.Open(qe::WideFromPath(kHmiTarget / "hmi.def")), CTargetDef::openOk);
    inputs.actionNames = &names;
    ASSERT_TRUE(inputs.profile.Load(kHarness / "target.profile"));
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::wstring>>{
             {"waiting", L"1"}, {"fonts", L""}, {"bitmaps", L""}, {"pagenotify", L"0"}, {"bmpcolorset", L"RGB_16"},
             {"palette", L""}})
        inputs.profile.Set(key, value);
    const RunResult result = RunGeneration(inputs, errors);
    ASSERT_TRUE(result.ok) << ErrorTexts(errors);
    const std::string harness = Read(result.plc);

    auto blocks = [](const std::string& text) {
        std::string names;
        static const std::regex header("(PROGRAM|FUNCTION_BLOCK|FUNCTION) [A-Za-z0-9_]+");
        std::istringstream lines(text);
        std::smatch match;
        for (std::string line; std::getline(lines, line);)
            if (std::regex_search(line, match, header) && match.position(0) == 0)
                names += match.str() + "\n";
        return names;
    };
    EXPECT_FALSE(blocks(driven).empty());
    EXPECT_EQ(blocks(driven), blocks(harness));
    auto section = [](const std::string& text, const std::string& from, const std::string& to) {
        const std::size_t start = text.find(from);
        const std::size_t end = text.find(to, start);
        return start == std::string::npos ? std::string() : text.substr(start, end - start);
    };
    const std::string refresh = section(driven, "REFRESHING FUN. BLOCKS", "PARAMETER  FUN. BLOCKS");
    EXPECT_FALSE(refresh.empty());
    EXPECT_EQ(refresh, section(harness, "REFRESHING FUN. BLOCKS", "PARAMETER  FUN. BLOCKS"));

    // Block for block: every block is the harness's word for word.
    auto blockTexts = [](const std::string& text) {
        std::map<std::string, std::string> found;
        static const std::regex header("(^|\n)(PROGRAM|FUNCTION_BLOCK|FUNCTION) ([A-Za-z0-9_]+)\n");
        for (std::sregex_iterator it(text.begin(), text.end(), header), end; it != end; ++it) {
            const std::size_t start = std::size_t(it->position(0)) + it->str(1).size();
            const std::string closing = "\nEND_" + it->str(2) + "\n";
            const std::size_t stop = text.find(closing, start);
            if (stop != std::string::npos)
                found[it->str(3)] = text.substr(start, stop + closing.size() - start);
        }
        return found;
    };
    const auto drivenBlocks = blockTexts(driven);
    const auto harnessBlocks = blockTexts(harness);
    EXPECT_EQ(drivenBlocks.size(), harnessBlocks.size());
    EXPECT_GE(drivenBlocks.size(), 15u);
    for (const auto& [name, text] : drivenBlocks) {
        const auto other = harnessBlocks.find(name);
        ASSERT_NE(other, harnessBlocks.end()) << name;
        EXPECT_EQ(text, other->second) << name;
    }
    // And the whole file: the same but the project's bitmap, which the harness is not given.
    std::string withoutBitmap = driven;
    const std::string bitmap = "\t{G:\"Bitmaps\"}\n\tLogo : ARRAY[ 0..27 ] OF BYTE := 28(0); { INIT: \"Logo.plk+12\" }\n\n";
    const std::size_t at = withoutBitmap.find(bitmap);
    ASSERT_NE(at, std::string::npos);
    withoutBitmap.erase(at, bitmap.size());
    EXPECT_EQ(withoutBitmap, harness);
}

// The generated project under the target's profiles, each built by dravonixc from scratch with no message line:
// without WAITING; WAITING with the refresh returning, the target's start-up and a global timer; a remote
// display with its fonts on the target; and a title font the project does not have, named with a blank (the
// run-time's own title font is used, nothing undeclared is named).
TEST_F(GenerationDriver, ProfilesBuildWithDravonixc)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    const struct {
        const char* name;
        std::string definitionExtra;
        bool globalTimer;
        const char* codeHas;
    } rows[] = {
        {"no waiting", "USE_WAITING\t0\n", false, "PROGRAM PageRefresh"},
        {"waiting, refresh returns, start-up, global timer", "REFRRETURN\t1\nINIT\t1\n", true, "Ticks"},
        {"remote display without fonts, fonts on the target", "REMOTE_DISPLAY\t1\nFONTS_ON_TARGET\t1\n", false,
         "res_rem_fnt : USINT;"},
        {"title font with a blank", "DEFAULT_TITLE_FONTNAME\tArial Bold\n", false,
         "res := Video_SetWndSysProps( 0, "},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = Read(kHmiTarget / "hmi.def");
        if (std::string(row.definitionExtra).rfind("USE_WAITING", 0) == 0)
            text.replace(text.find("USE_WAITING\t1\n"), 14, "");
        Write(folder / "hmi.def", text + row.definitionExtra);
        std::wstring script;
        WriteDisplay(
            folder / "conveyor.pagx",
            [&](Project& p) {
                if (!row.globalTimer)
                    return;
                p.procs.CreateGlobalVar(L"gTicks", TYVAR_UDINT);
                p.procs.CreateProc(L"", L"Ticks")->SetSourceText(L"gTicks := gTicks + 1;\n");
                script = CPageCode::GenerateScriptCode(p.procs.GetGlobVarsList(), p.procs.GetGlobEventList());
            },
            row.globalTimer);
        if (!script.empty()) {
            // The project's globals and global procedures live in the page source's own script, as the page
            // manager saves it.
            std::string source = Read(folder / "conveyor.pagx");
            source.insert(source.rfind("</PRJ_RESOURCES>"), "<SCRIPT><![CDATA[" + qe::Utf8FromWide(script) + "]]></SCRIPT>\n");
            Write(folder / "conveyor.pagx", source);
        }
        for (const char* file : {"conveyor.cod", "conveyor.plc", "conveyor.ppjx"})
            fs::remove(folder / file);
        auto pm = Open();
        const std::string output = Generate(*pm);
        ASSERT_TRUE(pm->IsIECGenerated()) << output << ErrorTexts(pm->GetErrors());
        const std::string code = Read(folder / "conveyor.plc");
        EXPECT_NE(code.find(row.codeHas), std::string::npos) << row.codeHas;
        const auto [status, built] =
            RunTool(judge::Dravonixc().string() + " " + (folder / "conveyor.ppjx").string() + " /A /c");
        EXPECT_EQ(status, 0) << built;
        EXPECT_FALSE(std::regex_search(built, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase))) << built;
        EXPECT_TRUE(fs::exists(folder / "conveyor.cod")) << built;
    }
}

// The fonts kept on the target go into the font download list, which goes again when the option is off.
TEST_F(GenerationDriver, FontDownloadListNamesTheFontsOnTarget)
{
    // The fonts of Pair are of 16-bit character codes: the target takes them.
    Definition("UNICODE\t0", "UNICODE\t1");
    fs::copy_file(kScreenHubData / "preproc" / "Pair.plf", folder / "Pair.plf");
    WriteDisplay(folder / "conveyor.pagx", [](Project& p) {
        p.code.m_fontStyles.AddItem(L"Body", L"Small");
        p.code.m_fontsOnTarget = true;
    });
    WriteProject("  <fonts><font>Pair.plf</font></fonts>\n");
    auto pm = Open();
    ASSERT_GE(pm->GetFontFileNum(), 1);
    pm->SetUseFontsOnTarget(true);
    const std::string output = Generate(*pm);
    ASSERT_TRUE(pm->IsIECGenerated()) << output << ErrorTexts(pm->GetErrors());
    const fs::path fonts = folder / "fontDownload.xml";
    EXPECT_EQ(Read(fonts).find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), 0u) << Read(fonts);
    EXPECT_EQ(XPath8(fonts, "count(/fontDownload/font)"), "1") << Read(fonts);
    EXPECT_EQ(XPath8(fonts, "string(/fontDownload/font[1])"), "Pair.plf") << "the file name as the font gives it" << Read(fonts);
    pm->SetUseFontsOnTarget(false);
    Generate(*pm);
    EXPECT_TRUE(pm->IsIECGenerated());
    EXPECT_FALSE(fs::exists(fonts));
}

// The generated project downloaded to the simulated target as run_example.sh does it: the page's OnTimer
// procedure, which its refresh block runs, advances Main_Beat between two reads 200 ms apart.
TEST_F(GenerationDriver, GeneratedProjectRunsOnTheSimulatedTarget)
{
    if (!fs::exists(judge::Dravonixc()) || !fs::exists(fs::path(QE_BIN_DIR) / "qesimtarget"))
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    auto pm = Open();
    Generate(*pm);
    ASSERT_TRUE(pm->IsIECGenerated()) << qe::Utf8FromWide(out.text) << ErrorTexts(pm->GetErrors());
    fs::create_directories(temp.path() / "sim" / "state");
    SimTargetDaemon daemon(temp.path() / "sim", (folder / "conveyor.imgx").string(),
                           {"--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"});
    ASSERT_TRUE(daemon.Start());
    const auto [status, output] = RunTool(judge::Dravonixc().string() + " " + (folder / "conveyor.ppjx").string() +
                                          " /A /DR /PERC \"/F:SIM:target=plc1#UNIX:" + daemon.Socket() + "\"");
    ASSERT_EQ(status, 0) << output;
    const std::string simquery = (kScreenHubData / "../../../programs/dravonixc/tests/simquery.py").string();
    const auto [watchStatus, watch] =
        RunTool(Python() + " " + simquery + " --socket " + daemon.Socket() + " watch " +
                (folder / "conveyor.sym.xml").string() + " Main_Beat --interval 0.2 --period 100");
    EXPECT_EQ(watchStatus, 0) << watch << daemon.Control("run");
    const std::string run = daemon.Control("run");
    EXPECT_NE(run.find("running=1"), std::string::npos) << run;
    EXPECT_NE(run.find("error=0"), std::string::npos) << run;
}

// A project path relative to the caller's current folder, given to a page manager made before: the page
// manager leaves the process's current folder alone (it used to make the program's folder current, and the
// open then failed with "Unable to set the project directory"), resolves the project's files against the
// project folder, and runs the compiler there.
TEST_F(GenerationDriver, RelativeProjectPathIsTheCallersAndTheCurrentFolderStays)
{
    fs::current_path(temp.path());
    auto pm = std::make_unique<CPageManager>(app(), &designer.loop, &user, compiler);
    pm->SetCmdLineCompFlag(true);
    pm->SetOutWindow(&out);
    EXPECT_EQ(fs::current_path(), temp.path());
    ASSERT_EQ(pm->Open(L"prj/conveyor.pajx"), PGMERR_DONE) << qe::Utf8FromWide(out.text);
    EXPECT_TRUE(pm->IsPreprocessed()) << qe::Utf8FromWide(out.text);
    EXPECT_EQ(pm->GetWorkingDir(), qe::WideFromPath(folder / ""));
    EXPECT_EQ(fs::current_path(), temp.path());
    const std::string output = Generate(*pm);
    EXPECT_TRUE(pm->IsIECGenerated()) << output << ErrorTexts(pm->GetErrors());
    EXPECT_TRUE(fs::exists(folder / "conveyor.plc"));
    EXPECT_FALSE(fs::exists(temp.path() / "conveyor.plc"));
    EXPECT_EQ(fs::current_path(), temp.path());
    // The post-generation command runs in the project folder.
    pm->GetPlcPrjData().m_postCodeGen = L"pwd > where.txt";
    Generate(*pm);
    EXPECT_EQ(Read(folder / "where.txt"), fs::canonical(folder).string() + "\n");
    pm->Close();
    EXPECT_EQ(pm->GetWorkingDir(), app());
    EXPECT_EQ(fs::current_path(), temp.path());
}
