// The HMI example (examples/hmi) end to end with the real command-line compiler: a new project from the
// example's target record, preprocessing, generation and compile, the download to a simulated target started
// as a process of its own (the page's counter advances there), a download alone, the RSM archive, and the
// text project of a compiler-version-1 target.
#include <cctype>
#include <filesystem>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "GenerationDriverFixture.h"
#include "HmiExampleProject.h"
#include "QeHmiCodegen/tests/DravonixcJudge.h"
#include "QeHmiTest/NewPrjRecord.h"
#include "QeTest/SimTargetDaemon.h"
#include "os/Environment.h"

using namespace gendriver;

namespace {

const fs::path kExample = fs::path(QE_TEST_DATA) / "../../../examples/hmi";
const fs::path kDravonixcTests = fs::path(QE_TEST_DATA) / "../../../programs/dravonixc/tests";
const fs::path kTargetFiles = fs::path(QE_TEST_DATA) / "../../../QeProjectCore/tests/tools/targetfiles.py";

std::pair<int, std::string> Tool(const std::string& command)
{
    return RunTool(command);
}

class HmiExample : public GenerationDriver {
public:
    // A page manager on the project in command-line mode, with the designer's compiler name.
    std::unique_ptr<CPageManager> OpenProject(const fs::path& pajx)
    {
        auto pm = std::make_unique<CPageManager>(app(), &designer.loop, &user, L"..\\Dravonix5\\Dravonixc.exe");
        pm->SetCmdLineCompFlag(true);
        pm->SetOutWindow(&out);
        EXPECT_EQ(pm->Open(qe::WideFromPath(pajx)), PGMERR_DONE);
        pm->WaitBckOperationEnd();
        EXPECT_TRUE(pm->IsPreprocessed()) << qe::Utf8FromWide(out.text);
        return pm;
    }
    std::string Run(CPageManager& pm, int type)
    {
        out.text.clear();
        EXPECT_FALSE(pm.CompileIEC(type, false));
        pm.WaitBckOperationEnd();
        return qe::Utf8FromWide(out.text);
    }
    static bool HasMessageLine(const std::string& output)
    {
        return std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase));
    }
    // A new project from the example's record in <temp>/counter, opened and preprocessed.
    std::unique_ptr<CPageManager> NewProject()
    {
        CNewPrjData data;
        project = temp.path() / "counter";
        if (!hmitest::LoadNewPrjRecord(kExample / "newproject.xml", project, data))
            return nullptr;
        std::wstring path;
        {
            CPageManager maker(app(), &designer.loop, &user, L"");
            maker.SetCmdLineCompFlag(true);
            EXPECT_EQ(maker.CreateNewProject(data, path), L"");
        }
        EXPECT_EQ(path, qe::WideFromPath(project / "counter.pajx"));
        return OpenProject(project / "counter.pajx");
    }
    // The simulated target of the project's image, a process of its own.
    bool StartTarget()
    {
        fs::create_directories(temp.path() / "sim" / "state");
        daemon = std::make_unique<SimTargetDaemon>(
            temp.path() / "sim", (project / "counter.imgx").string(),
            std::vector<std::string>{"--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"});
        return daemon->Start();
    }
    std::pair<int, std::string> SimQuery(const std::string& arguments)
    {
        return Tool(Python() + " " + (kDravonixcTests / "simquery.py").string() + " --socket " + daemon->Socket() +
                    " " + arguments);
    }

    // The example on the target: its bitmap arrays against their files.
    void ExpectBitmapArraysHoldTheirPlkBytes();

    fs::path project;
    std::unique_ptr<SimTargetDaemon> daemon;
};

} // namespace

// The example's page source and bitmaps are what the page manager writes for a user who makes the example in
// a new project of the example's target (QE_REGENERATE_EXAMPLES=1 writes them again).
TEST_F(HmiExample, FilesAreTheOnesThePageManagerWrites)
{
    CNewPrjData data;
    const fs::path project = temp.path() / "made";
    ASSERT_TRUE(hmitest::LoadNewPrjRecord(kExample / "newproject.xml", project, data));
    data.m_templateProject.clear();
    data.m_bitmapFiles.clear();
    std::wstring path;
    {
        CPageManager maker(app(), &designer.loop, &user, L"");
        maker.SetCmdLineCompFlag(true);
        ASSERT_EQ(maker.CreateNewProject(data, path), L"");
    }
    auto pm = OpenProject(project / "counter.pajx");
    ASSERT_TRUE(hmiexample::BuildExample(*pm)) << ErrorTexts(pm->GetErrors());
    ASSERT_EQ(pm->Save(true), PGMERR_DONE);
    for (const std::string& file : hmiexample::kExampleFiles) {
        SCOPED_TRACE(file);
        if (qe::GetEnvVar(L"QE_REGENERATE_EXAMPLES"))
            fs::copy_file(project / file, kExample / file, fs::copy_options::overwrite_existing);
        EXPECT_EQ(Read(kExample / file), Read(project / file));
    }
}

// The example from its target record to the simulated target, as a new user takes it: a new project, its
// generation and build with no message (the strings of two languages, the enumeration, the set, the bitmaps,
// the image list and the three pages), the download to a target in a process of its own, whose code id is the
// code file's; there the global Counter and the page's own Ticks advance.
TEST_F(HmiExample, FromTheRecordToTheRunningTarget)
{
    if (!fs::exists(judge::Dravonixc()) || !fs::exists(fs::path(QE_BIN_DIR) / "qesimtarget"))
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    auto pm = NewProject();
    ASSERT_TRUE(pm && pm->IsPreprocessed());
    for (const std::string& file : hmiexample::kExampleFiles)
        EXPECT_EQ(Read(project / file), Read(kExample / file)) << file;
    std::vector<std::string> bitmaps;
    for (const CBmpFileInfo& bitmap : pm->GetBmpFiles())
        bitmaps.push_back(qe::Utf8FromWide(bitmap.m_fileName));
    EXPECT_EQ(bitmaps, (std::vector<std::string>{"Logo.plk", "LampOff.plk", "LampOn.plk"}));

    // Compile with a new project's settings and no target at hand (a build alone connects to nothing: " /x /c"):
    // the generated project builds with no message line, the code file written; a resource file per language.
    pm->SetVerifyTargetID(true);
    pm->SetSkipUploadImgx(false);
    pm->SetCommConfStr(L"", false);
    std::string output = Run(*pm, COMPTYPE_COMPILE);
    EXPECT_TRUE(fs::exists(project / "counter.cod")) << output;
    pm->SetVerifyTargetID(false);
    pm->SetSkipUploadImgx(true);
    EXPECT_TRUE(pm->IsCompiled()) << output;
    EXPECT_FALSE(HasMessageLine(output)) << output;
    EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - 11), "completed.\n") << output;
    EXPECT_TRUE(fs::exists(project / "English.pagres") && fs::exists(project / "Deutsch.pagres"));
    const std::string code = Read(project / "counter.plc");
    for (const char* part : {"FUNCTION_BLOCK Details", "FUNCTION_BLOCK Overload", "kImgListBmpLamp",
                             "(* Key: Enter - Action: OpenPage *)", "kLangDeutsch"})
        EXPECT_NE(code.find(part), std::string::npos) << part;

    // Compile and download to a simulated target in a process of its own.
    ASSERT_TRUE(StartTarget());
    pm->SetCommConfStr(daemon->CommString(), false);
    pm->SetSkipUploadImgx(false);
    output = Run(*pm, COMPTYPE_COMPILE_DOWNLOAD);
    ASSERT_TRUE(pm->IsCompiled()) << output;
    EXPECT_FALSE(HasMessageLine(output)) << output;
    const auto [idStatus, codeId] = SimQuery("codeid");
    const auto [codStatus, summary] = Tool(Python() + " " + kTargetFiles.string() + " cod " + (project / "counter.cod").string());
    ASSERT_EQ(idStatus, 0) << codeId;
    ASSERT_EQ(codStatus, 0) << summary;
    std::smatch modId;
    ASSERT_TRUE(std::regex_search(summary, modId, std::regex("\"modId\": ([0-9]+)"))) << summary;
    EXPECT_EQ(std::stoul(codeId, nullptr, 16), std::stoul(modId[1].str())) << codeId << summary;

    // The start page's OnTimer procedure counts the global Counter and the page's Ticks (declared as
    // Main_Ticks): two reads 200 ms apart differ by the refresh cycles between them.
    for (const char* variable : {"Counter", "Main_Ticks"}) {
        const auto [watchStatus, watch] = SimQuery(std::string("watch ") + (project / "counter.sym.xml").string() + " " +
                                                   variable + " --interval 0.2 --period 100");
        EXPECT_EQ(watchStatus, 0) << variable << ": " << watch << daemon->Control("run");
    }
    const std::string run = daemon->Control("run");
    EXPECT_NE(run.find("error=0"), std::string::npos) << run;

    // A download alone: the last code file goes again; no error list.
    out.text.clear();
    EXPECT_FALSE(pm->CmdIECCompilerDownloadPrj());
    pm->WaitBckOperationEnd();
    output = qe::Utf8FromWide(out.text);
    EXPECT_EQ(output.find("errors."), std::string::npos) << output;
    EXPECT_EQ(output.rfind("Downloading PLC code into target...", 0), 0u) << output;

    // The RSM archive with a file and a password: a zip that lists the project.
    const fs::path rsm = temp.path() / "counter archive.rsm";
    pm->SetRsmFile(qe::WideFromPath(rsm));
    pm->SetRsmPassword(L"pw");
    out.text.clear();
    EXPECT_TRUE(pm->GenerateFileRSM(true)) << qe::Utf8FromWide(out.text);
    EXPECT_NE(qe::Utf8FromWide(out.text).find("RSM file generation OK\n"), std::string::npos);
    const auto [zipStatus, listing] = Tool("unzip -l '" + rsm.string() + "'");
    EXPECT_EQ(zipStatus, 0) << listing;
    EXPECT_NE(listing.find("   counter.ppjs\n"), std::string::npos) << "the project's source module" << listing;
    pm.reset();

    // A copy of the target of compiler version 1 (without WAITING): the text project with its two parameter
    // lines and the interface library (the string ids) builds; the runtime library goes into the code file as
    // an auxiliary source, the text project has no other place for it.
    const fs::path textProject = temp.path() / "text";
    fs::copy(project, textProject, fs::copy_options::recursive);
    std::string def = Read(textProject / "hmi.def");
    def.replace(def.find("COMPILER\t2"), 10, "COMPILER\t1");
    // A text project has no option for the WAITING statement: such a target does without it.
    def.replace(def.find("USE_WAITING\t1"), 13, "USE_WAITING\t0");
    Write(textProject / "hmi.def", def);
    auto textPm = OpenProject(textProject / "counter.pajx");
    textPm->SetVerifyTargetID(false);
    textPm->SetSkipUploadImgx(true);
    textPm->AddAuxPlcFile(L"HmiRuntime.plc");
    output = Run(*textPm, COMPTYPE_COMPILE);
    const std::string ppj = Read(textProject / "counter.ppj");
    EXPECT_NE(ppj.find("PARAMS = \"counter.par\"\nPARAMS = \"100\"\n"), std::string::npos) << ppj;
    EXPECT_NE(ppj.find("LIB = \"HMIInterface.pll\"\n"), std::string::npos) << ppj;
    EXPECT_TRUE(textPm->IsCompiled()) << output;
    EXPECT_FALSE(HasMessageLine(output)) << output;
    EXPECT_TRUE(fs::exists(textProject / "counter.cod")) << output;
}

// Each bitmap array on the target holds its ".plk" file's bytes from the twelfth on: the code file declares the
// arrays with the initial value { INIT: "<file>+12" } (the fixture target keeps no bitmap in the code), which
// the compiler takes from the file.
TEST_F(HmiExample, BitmapArraysHoldTheirPlkBytesOnTheTarget)
{
    ExpectBitmapArraysHoldTheirPlkBytes();
}

void HmiExample::ExpectBitmapArraysHoldTheirPlkBytes()
{
    if (!fs::exists(judge::Dravonixc()) || !fs::exists(fs::path(QE_BIN_DIR) / "qesimtarget"))
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    auto pm = NewProject();
    ASSERT_TRUE(pm && pm->IsPreprocessed());
    ASSERT_TRUE(StartTarget());
    pm->SetVerifyTargetID(false);
    pm->SetCommConfStr(daemon->CommString(), false);
    const std::string output = Run(*pm, COMPTYPE_COMPILE_DOWNLOAD);
    ASSERT_TRUE(pm->IsCompiled()) << output;
    const std::string code = Read(project / "counter.plc");
    pugi::xml_document symbols;
    ASSERT_TRUE(symbols.load_file((project / "counter.sym.xml").c_str()));
    for (const char* bitmap : {"Logo", "LampOff", "LampOn"}) {
        SCOPED_TRACE(bitmap);
        EXPECT_NE(code.find(std::string("{ INIT: \"") + bitmap + ".plk+12\" }"), std::string::npos);
        std::string upper = bitmap;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        const pugi::xpath_node var = symbols.select_node(
            ("//var[translate(@path, 'abcdefghijklmnopqrstuvwxyz', 'ABCDEFGHIJKLMNOPQRSTUVWXYZ')='" + upper + "']")
                .c_str());
        ASSERT_TRUE(var) << "no symbol";
        const std::string bytes = Read(project / (std::string(bitmap) + ".plk")).substr(12);
        const fs::path expected = temp.path() / (std::string(bitmap) + ".bytes");
        Write(expected, bytes);
        const auto [status, compared] =
            SimQuery("compare " + expected.string() + " --address " + var.node().attribute("addr").value());
        EXPECT_EQ(status, 0) << compared;
    }
}

// ---- hostile page sources

namespace {

// The page source as UTF-8 text, and back (the reader takes UTF-8 as it takes UTF-16).
std::string SourceText(const fs::path& pagx)
{
    const auto [status, text] = RunTool("iconv -f UTF-16 -t UTF-8 '" + pagx.string() + "'");
    EXPECT_EQ(status, 0) << text;
    return text;
}

void WriteSource(const fs::path& pagx, std::string text)
{
    const std::size_t at = text.find("encoding=\"UTF-16\"");
    if (at != std::string::npos)
        text.replace(at, 17, "encoding=\"UTF-8\"");
    Write(pagx, text);
}

// The declarations ("Name : TYPE...;") of the project's global script, sorted.
std::vector<std::string> GlobalDeclarations(const std::string& source)
{
    const std::size_t pages = source.rfind("</PAGES>");
    const std::size_t begin = source.find("<SCRIPT>", pages), end = source.find("</SCRIPT>", begin);
    std::vector<std::string> declarations;
    if (pages == std::string::npos || begin == std::string::npos || end == std::string::npos)
        return declarations;
    std::istringstream lines(source.substr(begin, end - begin));
    static const std::regex declaration(R"(^\s*([A-Za-z_][A-Za-z_0-9]*\s*:.*;)\s*$)");
    std::smatch match;
    for (std::string line; std::getline(lines, line);)
        if (std::regex_match(line, match, declaration))
            declarations.push_back(std::regex_replace(match[1].str(), std::regex(R"(\s+)"), " "));
    std::sort(declarations.begin(), declarations.end());
    return declarations;
}

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Pages P1 ... Pn after Details in the flat page model, where every frame page is a root of its own (the Back
// button of Details, which would close a frame page, left without its action).
void AddPages(std::string& source, int count)
{
    std::string pages;
    for (int i = 1; i <= count; ++i)
        pages += "<PAGE name=\"P" + std::to_string(i) +
                 "\"><ATTRIBUTES><MSGID>0</MSGID><WNDMODE>0</WNDMODE><XDIM>320</XDIM><YDIM>240</YDIM></ATTRIBUTES>"
                 "<OBJECTS></OBJECTS><EVENTS></EVENTS><ACTIONS></ACTIONS></PAGE>\n";
    ReplaceOnce(source, "<MODEL>hierachical</MODEL>", "<MODEL>flat</MODEL>");
    ReplaceOnce(source, "<ACTION id=\"2\" key=\"0\"></ACTION>", "");
    ReplaceOnce(source, "\t</PAGES>", pages + "\t</PAGES>");
}

// The project's controller with 2 MiB of code in place of 256 KiB (so many pages do not fit that): its second code
// bank, debug area and source area moved up as far.
void WidenCodeArea(const fs::path& imgx)
{
    std::string text = Read(imgx);
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"dimCode=\"0x00040000\"", "dimCode=\"0x00200000\""},
             {"addrCode2=\"0x00140000\"", "addrCode2=\"0x00300000\""},
             {"addrDebug=\"0x0013C000\"", "addrDebug=\"0x002FC000\""},
             {"<sourceArea address=\"0x00180000\"", "<sourceArea address=\"0x00500000\""}})
        ReplaceOnce(text, from, to);
    Write(imgx, text);
}

} // namespace

// Hostile page sources through the page source reader: each gives its record at the open, a save drops none of
// the global declarations, and the project either builds with Dravonixc or its generation stops with an error
// record, never with a compiler error. Each row: what it does to the example's page source, the records the
// open gives (prefixes of ErrorTexts' lines), whether the generated project builds, the records the
// generation gives, and what the opened model must hold.
TEST_F(HmiExample, HostilePageSourcesAsATable)
{
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    struct Row {
        const char* name;
        std::function<void(std::string&)> edit;
        std::vector<std::string> openRecords;
        bool builds;
        std::vector<std::string> generationRecords;
        std::function<void(CPageManager&)> check;
        std::string keptBySave; // a text the saved page source still holds
    };
    auto setpoint = [](CPageManager& pm) {
        CPageCodeWnd* main = pm.GetPageCode().GetPage(std::wstring(L"Main"));
        return main ? main->m_editList.GetHead() : nullptr;
    };
    const std::vector<Row> rows = {
        {"duplicate declaration",
         [](std::string& s) { ReplaceOnce(s, "\tSpeed2 : INT;\nEND_VAR", "\tSpeed2 : INT;\n\tSpeed1 : INT := 7;\nEND_VAR"); },
         {"V2381 global script: Speed1 declared again at line 10 of the script; both declarations are kept"}, false,
         {"V2381 Speed1 is declared twice: rename or remove one"},
         [](CPageManager& pm) { EXPECT_EQ(pm.GetGlobVarsList()->GetCount(), 9u); }},
        {"out-of-range geometry",
         [](std::string& s) {
             ReplaceOnce(s, "<XDIM>40</XDIM>\n\t\t\t\t\t\t<YDIM>12</YDIM>", "<XDIM>-5</XDIM>\n\t\t\t\t\t\t<YDIM>99999</YDIM>");
         },
         {"V2380 page Main, control Setpoint, XDIM: -5 is out of range, set to 1",
          "V2380 page Main, control Setpoint, YDIM: 99999 is out of range, set to 240",
          "V2380 page Main, control Setpoint, YPOS: 38 is out of range, set to 0"},
         true, {},
         [&](CPageManager& pm) {
             CPageCodeObj* edit = setpoint(pm);
             ASSERT_TRUE(edit);
             EXPECT_EQ(edit->m_width, 1);
             EXPECT_EQ(edit->m_height, 240);
         }},
        {"non-numeric values",
         [](std::string& s) { ReplaceOnce(s, "<XPOS>100</XPOS>", "<XPOS>abc</XPOS>"); },
         {"V2379 page Main, control Setpoint, XPOS: 'abc' is no number, read as 0"}, true, {},
         [&](CPageManager& pm) {
             CPageCodeObj* edit = setpoint(pm);
             ASSERT_TRUE(edit);
             EXPECT_EQ(edit->m_x, 0);
         }},
        {"unknown control kind",
         [](std::string& s) {
             ReplaceOnce(s, "<CUSTOMS></CUSTOMS>",
                         "<CUSTOMS></CUSTOMS><GAUGES><GAUGE name=\"Dial\"><XPOS>5</XPOS></GAUGE></GAUGES>");
         },
         {"V2383 page Main: unknown element GAUGES kept as written"}, true, {}, nullptr,
         "<GAUGE name=\"Dial\">"},
        {"a script that does not read", [](std::string& s) { ReplaceOnce(s, "\tTicks : UDINT;", "\tTicks : ;"); },
         {"V2382 page Main: the script does not read (line 2"}, false,
         {"V2382 the script does not read: correct it (it is kept as written)"}, nullptr, "\tTicks : ;\n"},
        {"a page no page opens",
         [](std::string& s) {
             ReplaceOnce(s, "\t</PAGES>",
                         "<PAGE name=\"Orphan\"><ATTRIBUTES><MSGID>0</MSGID></ATTRIBUTES><OBJECTS></OBJECTS>"
                         "<EVENTS></EVENTS><ACTIONS></ACTIONS></PAGE>\n\t</PAGES>");
         },
         {}, true, {"V2384 no page reached from the start page Main opens it"}, nullptr},
        {"130 pages with a message page",
         [&](std::string& s) {
             AddPages(s, 128);
             WidenCodeArea(project / "counter.imgx");
         },
         {}, true, {}, nullptr},
        {"300 pages with a message page", [](std::string& s) { AddPages(s, 298); }, {}, false,
         {"V2385 300 pages and 1 message page(s): the target takes 254 pages in all"}, nullptr},
    };
    auto base = NewProject();
    ASSERT_TRUE(base && base->IsPreprocessed());
    base.reset();
    const fs::path made = project;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        project = temp.path() / (std::string("row ") + row.name);
        fs::remove_all(project);
        fs::copy(made, project, fs::copy_options::recursive);
        std::string source = SourceText(project / "counter.pagx");
        row.edit(source);
        WriteSource(project / "counter.pagx", source);
        const std::vector<std::string> declarations = GlobalDeclarations(source);
        ASSERT_FALSE(declarations.empty());

        auto pm = OpenProject(project / "counter.pajx");
        ASSERT_TRUE(pm->IsPreprocessed()) << qe::Utf8FromWide(out.text);
        EXPECT_FALSE(pm->IsModified());
        std::string records = ErrorTexts(pm->GetErrors());
        for (const std::string& record : row.openRecords)
            EXPECT_NE(records.find(record), std::string::npos) << record << "\n" << records;
        if (row.check)
            row.check(*pm);

        // A save keeps every declaration it read.
        ASSERT_EQ(pm->Save(true), PGMERR_DONE);
        const std::string saved = SourceText(project / "counter.pagx");
        EXPECT_EQ(GlobalDeclarations(saved), declarations);
        if (!row.keptBySave.empty())
            EXPECT_NE(saved.find(row.keptBySave), std::string::npos) << saved;

        pm->SetVerifyTargetID(false);
        pm->SetSkipUploadImgx(true);
        const std::string output = Run(*pm, COMPTYPE_COMPILE);
        records = ErrorTexts(pm->GetErrors());
        EXPECT_EQ(pm->IsCompiled(), row.builds) << output;
        for (const std::string& record : row.generationRecords)
            EXPECT_NE(records.find(record), std::string::npos) << record << "\n" << records << output;
        if (row.builds) {
            EXPECT_NE(output.find("Dravonixc: done (0 error(s)"), std::string::npos) << output;
        } else {
            EXPECT_EQ(output.find("PLC code generation completed"), std::string::npos) << output;
            EXPECT_NE(output.find(" errors."), std::string::npos) << output;
            EXPECT_EQ(output.find("\n0 warnings, 0 errors."), std::string::npos) << output;
        }
        EXPECT_EQ(output.find("error S"), std::string::npos) << "no compiler error: " << output;
    }
}
