// The HMI example (examples/hmi) end to end with the real command-line compiler: a new project from the
// example's target record, preprocessing, generation and compile, the download to a simulated target started
// as a process of its own (the page's counter advances there), a download alone, the RSM archive, and the
// text project of a compiler-version-1 target.
#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "GenerationDriverFixture.h"
#include "QeHmiCodegen/tests/DravonixcJudge.h"
#include "QeHmiTest/NewPrjRecord.h"
#include "QeTest/SimTargetDaemon.h"
#include "os/Environment.h"

using namespace gendriver;

namespace {

const fs::path kExample = fs::path(QE_TEST_DATA) / "../../../examples/hmi";
const fs::path kDravonixcTests = fs::path(QE_TEST_DATA) / "../../../programs/dravonixc/tests";
const fs::path kTargetFiles = fs::path(QE_TEST_DATA) / "../../../QeProjectCore/tests/tools/targetfiles.py";

// The example's display: the page Main with a title; its OnTimer procedure counts the global Counter.
void WriteCounterDisplay(const fs::path& path)
{
    ControlVersions fresh;
    fresh.Static(0).Line(0).Rect(0).TextBox(0).Edit(0).ComboBox(0).CheckBox(0).Button(0).Image(0).Animation(0)
        .Progress(0).Custom(0).Chart(0).Trend(0);
    ControlVersions versions;
    versions.File(20181002);
    Project p;
    CPageCodeWnd* main = p.Page(L"Main");
    p.Control<CPageCodeString>(main, L"Title", 10, 10, 1);
    p.procs.CreateGlobalVar(L"Counter", TYVAR_UDINT);
    p.Procedure(L"Main", L"CountUp", L"Counter := Counter + 1;");
    main->SetEventCode(L"OnTimer", L"CountUp");
    p.code.m_screenWidth = 320;
    p.code.m_screenHeight = 240;
    p.code.GetPagesInfo()->m_firstPage = L"Main";
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::GetVersion()));
    p.code.SerializeXML(doc, root, &p.procs);
    // The project's globals live in the page source's own script, as the page manager saves it.
    qe::xml::AppendCDataElement(root, L"SCRIPT",
                                CPageCode::GenerateScriptCode(p.procs.GetGlobVarsList(), p.procs.GetGlobEventList()));
    std::ofstream(path, std::ios::binary) << doc.SaveToBytes(true, XmlEncoding::Utf8);
}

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
};

} // namespace

// The example's page source is the one this test writes (set QE_REGENERATE_EXAMPLES=1 to write it again).
TEST(HmiExampleSource, PageSourceIsTheOneTheTestsWrite)
{
    TempFolder temp;
    WriteCounterDisplay(temp.path() / "counter.pagx");
    if (qe::GetEnvVar(L"QE_REGENERATE_EXAMPLES"))
        fs::copy_file(temp.path() / "counter.pagx", kExample / "counter.pagx", fs::copy_options::overwrite_existing);
    EXPECT_EQ(Read(kExample / "counter.pagx"), Read(temp.path() / "counter.pagx"));
}

TEST_F(HmiExample, FromTheRecordToTheRunningTarget)
{
    if (!fs::exists(judge::Dravonixc()) || !fs::exists(fs::path(QE_BIN_DIR) / "qesimtarget"))
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    // A new project from the example's record.
    CNewPrjData data;
    const fs::path project = temp.path() / "counter";
    ASSERT_TRUE(hmitest::LoadNewPrjRecord(kExample / "newproject.xml", project, data));
    std::wstring path;
    {
        CPageManager maker(app(), &designer.loop, &user, L"");
        maker.SetCmdLineCompFlag(true);
        ASSERT_EQ(maker.CreateNewProject(data, path), L"");
    }
    ASSERT_EQ(path, qe::WideFromPath(project / "counter.pajx"));
    EXPECT_EQ(Read(project / "counter.pagx"), Read(kExample / "counter.pagx"));

    // Compile without a target (no identity check, the image description kept: " /x /c"): the generated
    // project builds with no message line.
    auto pm = OpenProject(project / "counter.pajx");
    ASSERT_TRUE(pm->IsPreprocessed());
    pm->SetVerifyTargetID(false);
    pm->SetSkipUploadImgx(true);
    std::string output = Run(*pm, COMPTYPE_COMPILE);
    EXPECT_TRUE(pm->IsCompiled()) << output;
    EXPECT_FALSE(HasMessageLine(output)) << output;
    EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - 11), "completed.\n") << output;

    // Compile and download to a simulated target in a process of its own.
    fs::create_directories(temp.path() / "sim" / "state");
    SimTargetDaemon daemon(temp.path() / "sim", (project / "counter.imgx").string(),
                           {"--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1"});
    ASSERT_TRUE(daemon.Start());
    pm->SetCommConfStr(daemon.CommString(), false);
    pm->SetSkipUploadImgx(false);
    output = Run(*pm, COMPTYPE_COMPILE_DOWNLOAD);
    ASSERT_TRUE(pm->IsCompiled()) << output;
    EXPECT_FALSE(HasMessageLine(output)) << output;
    const std::string simquery = (kDravonixcTests / "simquery.py").string();
    const auto [idStatus, codeId] = Tool(Python() + " " + simquery + " --socket " + daemon.Socket() + " codeid");
    const auto [codStatus, summary] = Tool(Python() + " " + kTargetFiles.string() + " cod " + (project / "counter.cod").string());
    ASSERT_EQ(idStatus, 0) << codeId;
    ASSERT_EQ(codStatus, 0) << summary;
    std::smatch modId;
    ASSERT_TRUE(std::regex_search(summary, modId, std::regex("\"modId\": ([0-9]+)"))) << summary;
    EXPECT_EQ(std::stoul(codeId, nullptr, 16), std::stoul(modId[1].str())) << codeId << summary;

    // The page's OnTimer procedure counts the global Counter: two reads 200 ms apart differ.
    const std::string symbols = (project / "counter.sym.xml").string();
    const auto [watchStatus, watch] = Tool(Python() + " " + simquery + " --socket " + daemon.Socket() + " watch " +
                                           symbols + " Counter --interval 0.2 --period 100");
    EXPECT_EQ(watchStatus, 0) << watch << daemon.Control("run");
    const std::string run = daemon.Control("run");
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
    // lines builds (the runtime library goes into the code file as an auxiliary source, the text project has
    // no other place for it).
    const fs::path textProject = temp.path() / "text";
    fs::copy(project, textProject, fs::copy_options::recursive);
    std::string def = Read(textProject / "hmi.def");
    def.replace(def.find("COMPILER\t2"), 10, "COMPILER\t1");
    // A text project has no option for the WAITING statement: such a target does without it.
    def.replace(def.find("USE_WAITING\t1"), 13, "USE_WAITING\t0");
    Write(textProject / "hmi.def", def);
    std::string pajx = Read(textProject / "counter.pajx");
    auto textPm = OpenProject(textProject / "counter.pajx");
    textPm->SetVerifyTargetID(false);
    textPm->SetSkipUploadImgx(true);
    textPm->AddAuxPlcFile(L"HmiRuntime.plc");
    output = Run(*textPm, COMPTYPE_COMPILE);
    const std::string ppj = Read(textProject / "counter.ppj");
    EXPECT_NE(ppj.find("PARAMS = \"counter.par\"\nPARAMS = \"100\"\n"), std::string::npos) << ppj;
    EXPECT_TRUE(textPm->IsCompiled()) << output;
    EXPECT_FALSE(HasMessageLine(output)) << output;
    EXPECT_TRUE(fs::exists(textProject / "counter.cod")) << output;
}
