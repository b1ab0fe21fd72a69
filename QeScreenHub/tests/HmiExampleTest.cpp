// The HMI example (examples/hmi) end to end with the real command-line compiler: a new project from the
// example's target record, preprocessing, generation and compile, the download to a simulated target started
// as a process of its own (the page's counter advances there), a download alone, the RSM archive, and the
// text project of a compiler-version-1 target.
#include <cctype>
#include <filesystem>
#include <regex>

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

    // Compile without a target (no identity check, the image description kept: " /x /c"): the generated
    // project builds with no message line; a resource file per language.
    pm->SetVerifyTargetID(false);
    pm->SetSkipUploadImgx(true);
    std::string output = Run(*pm, COMPTYPE_COMPILE);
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
