// The page manager's runs of other programs after a generation: the post-generation command, and the
// command-line compiler compiling, downloading and archiving the generated PLC project. The command lines
// are caught by a stand-in compiler (testsupport/QeHmiTest/fake_dravonixc.sh: it logs its arguments and ends
// with a chosen exit code); the process start and the argument splitting are the real ones.
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "GenerationDriverFixture.h"
#include "QeScreenHub/BackGndParsing.h"
#include "QeScreenHub/DirectComp.h"
#include "QeTranslator/PlcResource.h"
#include "os/Environment.h"
#include "os/Library.h"

using namespace gendriver;

namespace {

const fs::path kFakeCompiler = kHmiTarget / ".." / "fake_dravonixc.sh";

std::string U8(const std::wstring& text)
{
    return qe::Utf8FromWide(text);
}

class CompilerRuns : public GenerationDriver {
public:
    CompilerRuns()
    {
        fs::copy_file(kFakeCompiler, fs::path(app()) / "fakec.sh");
        compiler = L"fakec.sh";
        log = temp.path() / "argv.log";
        qe::SetEnvVar(L"QE_FAKE_COMPILER_LOG", qe::WideFromPath(log));
        qe::SetEnvVar(L"QE_FAKE_COMPILER_EXIT", L"0");
    }
    ~CompilerRuns() override
    {
        qe::UnsetEnvVar(L"QE_FAKE_COMPILER_LOG");
        qe::UnsetEnvVar(L"QE_FAKE_COMPILER_EXIT");
    }
    // The argument lists the stand-in was started with, in order; the log is emptied.
    std::vector<std::vector<std::string>> Runs()
    {
        std::vector<std::vector<std::string>> runs(1);
        std::istringstream lines(Read(log));
        for (std::string line; std::getline(lines, line);) {
            if (line == "--")
                runs.emplace_back();
            else
                runs.back().push_back(line);
        }
        runs.pop_back();
        fs::remove(log);
        return runs;
    }
    // Runs a task of the compile kind to its end; the output it printed.
    std::string Compile(CPageManager& pm, int type)
    {
        out.text.clear();
        designer.Take();
        EXPECT_FALSE(pm.CompileIEC(type, false));
        pm.WaitBckOperationEnd();
        return qe::Utf8FromWide(out.text);
    }
    std::string Download(CPageManager& pm)
    {
        out.text.clear();
        designer.Take();
        EXPECT_FALSE(pm.CmdIECCompilerDownloadPrj());
        pm.WaitBckOperationEnd();
        return qe::Utf8FromWide(out.text);
    }
    std::vector<qe::WPARAM> Notifications()
    {
        std::vector<qe::WPARAM> codes;
        for (const auto& [message, code] : designer.Take())
            if (message == WM_PAGEMNG_NOTIFY)
                codes.push_back(code);
        return codes;
    }
    std::string Project() const { return (folder / "conveyor.ppjx").string(); }

    fs::path log;
};

} // namespace

// The arguments of compile, download and archive as the Part's tables build them, one row per edge case. The
// texts are compared whole (blanks included); the stand-in shows how the process start splits them.
TEST_F(CompilerRuns, CommandLinesAsATable)
{
    auto pm = Open();
    ASSERT_TRUE(pm->IsPreprocessed());
    pm->SetVerifyTargetID(false);
    const std::string ppjx = "\"" + Project() + "\"";
    struct Row {
        const char* name;
        std::function<void(CPageManager&)> set;
        int taskType; // 0: the download; -1: the RSM archive
        std::string arguments;
    };
    auto settings = [](bool sim, const wchar_t* simComm, const wchar_t* comm) {
        return [=](CPageManager& pm) {
            pm.SetSimulationMode(sim);
            pm.SetSimCommConfStr(simComm);
            pm.SetCommConfStr(comm, false);
        };
    };
    const std::vector<Row> rows = {
        {"compile: no target at hand (/x /c)", settings(false, L"", L""), BCKTASK_COMPILE, ppjx + "  /R /PERC /x /c"},
        {"compile and download, simulation without its string", settings(true, L"", L"TCP:10.0.0.1"),
         BCKTASK_COMPILE_DOWNLOAD, ppjx + "  /A /DR /PERC /SIMUL"},
        {"simulation string", settings(true, L"SIM:target=plc1", L"TCP:10.0.0.1"), BCKTASK_COMPILE_DOWNLOAD,
         ppjx + "  /A /DR /PERC /SIMUL /F:SIM:target=plc1"},
        {"no reload after the string", settings(false, L"", L"TCP:10.0.0.1"), BCKTASK_COMPILE_NO_RELOAD,
         ppjx + "  /A /DR /PERC /F:TCP:10.0.0.1 /NORELOADPLC"},
        {"skip upload, compile: /x and /c",
         [](CPageManager& pm) {
             pm.SetCommConfStr(L"", false);
             pm.SetSkipUploadImgx(true);
         },
         BCKTASK_COMPILE, ppjx + "  /R /PERC /x /c"},
        {"skip upload, download: /x only", [](CPageManager&) {}, BCKTASK_COMPILE_DOWNLOAD,
         ppjx + "  /A /DR /PERC /x"},
        {"identity check with alternative id, last port",
         [](CPageManager& pm) {
             pm.SetSkipUploadImgx(false);
             pm.SetVerifyTargetID(true);
             pm.SetAlternativeTargetID(L"ArmCortexB");
             pm.SetUseLastPort(true);
             pm.SetCommConfStr(L"TCP:10.0.0.1", false);
         },
         BCKTASK_COMPILE_DOWNLOAD, ppjx + "  /A /DR /PERC /WRU /ID:ArmCortexB /F:TCP:10.0.0.1 /USELASTPORT"},
        {"a build alone checks no identity and needs no target", [](CPageManager&) {}, BCKTASK_COMPILE,
         ppjx + "  /R /PERC /x /c /F:TCP:10.0.0.1 /USELASTPORT"},
        {"download with the identity check", [](CPageManager&) {}, 0,
         ppjx + " /DR /D /WRU /uP:ArmCortex /T:Cpu1 /ID:ArmCortexB /PERC /F:TCP:10.0.0.1 /USELASTPORT"},
        {"download with an empty resource record",
         [](CPageManager& pm) {
             pm.SetVerifyTargetID(false);
             pm.SetUseLastPort(false);
             pm.GetResource()->SetName(L"");
             pm.GetResource()->SetTypeName(L"");
         },
         0, ppjx + " /DR /D /PERC /F:TCP:10.0.0.1"},
        {"a string with a quote and two blanks is one quoted argument",
         [](CPageManager& pm) { pm.SetCommConfStr(L"Modbus:1  \"x\"", false); }, BCKTASK_COMPILE,
         ppjx + "  /R /PERC /x /c \"/F:Modbus:1  \\\"x\\\"\""},
        {"RSM without file", [](CPageManager& pm) { pm.SetRsmPassword(L"secret"); }, -1, ppjx + " \"/M\""},
        {"RSM with file", [](CPageManager& pm) {
             pm.SetRsmPassword(L"");
             pm.SetRsmFile(L"plant.rsm");
         }, -1, ppjx + " \"/M:plant.rsm\""},
        {"RSM with file and password", [](CPageManager& pm) { pm.SetRsmPassword(L"a b\"c"); }, -1,
         ppjx + " \"/M:plant.rsm,a b\\\"c\""},
    };
    qe::hmi::CBackGndParsing task(pm.get(), true, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.set(*pm);
        const std::wstring arguments = row.taskType > 0    ? task.CompileArguments(row.taskType)
                                       : row.taskType == 0 ? task.DownloadArguments()
                                                           : pm->GetRsmArguments();
        EXPECT_EQ(U8(arguments), row.arguments);
    }
    EXPECT_EQ(U8(task.GetCompilerCommand()), "fakec.sh ");

    // What the stand-in gets of the last compile row: the string with its quote and two blanks as one argument.
    pm->SetRsmFile(L"");
    pm->SetCommConfStr(L"Modbus:1  \"x\"", false);
    const std::string output = Compile(*pm, COMPTYPE_COMPILE);
    const auto runs = Runs();
    ASSERT_EQ(runs.size(), 1u) << output;
    EXPECT_EQ(runs[0], (std::vector<std::string>{Project(), "/R", "/PERC", "/x", "/c", "/F:Modbus:1  \"x\""}));
    // Its output reaches the output window as UTF-8 with CR LF turned into LF.
    EXPECT_NE(output.find("fake compiler: 6 arguments\nF\xC3\xB6rderband\ncompleted.\n"), std::string::npos) << output;

    // The RSM archive with a file and a password of a blank and a quote: the compiler gets them unchanged.
    pm->SetRsmFile(L"my plant.rsm");
    pm->SetRsmPassword(L"a  b\"c");
    out.text.clear();
    EXPECT_TRUE(pm->GenerateFileRSM(true));
    EXPECT_EQ(Runs(), (std::vector<std::vector<std::string>>{{Project(), "/M:my plant.rsm,a  b\"c"}}));
    EXPECT_EQ(U8(pm->GetLastRsmCommandLine()),
              U8(app()) + "/fakec.sh " + ppjx + " \"/M:my plant.rsm,a  b\\\"c\"");
}

// Compiler version 1: the fixed program text after the application folder and the quoted ".ppj"; no RSM
// archive at all.
TEST_F(CompilerRuns, VersionOneRunsTheInstalledCompilerOnTheTextProject)
{
    Definition("COMPILER\t2", "COMPILER\t1");
    auto pm = Open();
    pm->SetVerifyTargetID(false);
    qe::hmi::CBackGndParsing task(pm.get(), true, 0);
    EXPECT_EQ(U8(task.GetCompilerCommand()), "dravonixc\\dravonixc ");
    EXPECT_EQ(U8(task.CompileArguments(BCKTASK_COMPILE)),
              "\"" + (folder / "conveyor.ppj").string() + "\"  /R /PERC /x /c");
    out.text.clear();
    EXPECT_FALSE(pm->GenerateFileRSM(true));
    EXPECT_TRUE(out.text.empty());
    EXPECT_TRUE(Runs().empty());
    // The stored program names map onto the compiler installed beside this program; other words stay.
    const std::string installed = qe::Utf8FromWide(qe::WideFromPath(qe::ResolveProgramPath(L"dravonixc")));
    EXPECT_EQ(U8(qe::hmi::CDirectComp::MapProgramWord(L"/opt/app/dravonixc\\dravonixc \"a b.ppj\"  /R")),
              installed + " \"a b.ppj\"  /R");
    EXPECT_EQ(U8(qe::hmi::CDirectComp::MapProgramWord(L"/opt/my app/..\\Dravonix5\\Dravonixc.exe x")),
              installed + " x");
    EXPECT_EQ(U8(qe::hmi::CDirectComp::MapProgramWord(L"/opt/app/fakec.sh x")), "/opt/app/fakec.sh x");
}

// Exit codes and notifications of the compile, the download and the archive.
TEST_F(CompilerRuns, ExitCodesAndNotifications)
{
    auto pm = Open();
    pm->SetVerifyTargetID(false);
    pm->SetCommConfStr(L"TCP:10.0.0.1", false);

    // Exit 0: compiled, "completed.", notification 13 after 11.
    std::string output = Compile(*pm, COMPTYPE_COMPILE);
    EXPECT_TRUE(pm->IsCompiled()) << output;
    EXPECT_NE(output.find("PLL code generation completed\n\nCompiling the PLC code...\n"), std::string::npos) << output;
    EXPECT_EQ(output.substr(output.size() - 11), "completed.\n") << output;
    EXPECT_EQ(Notifications(), (std::vector<qe::WPARAM>{PGMEVT_TASK_STARTING, PGMEVT_TASK_STARTED,
                                                        PGMEVT_CODE_GENERATED, PGMEVT_COMPILED}));
    ASSERT_EQ(Runs().size(), 1u);

    // Exit 1: not compiled, still notification 13, no "completed.".
    qe::SetEnvVar(L"QE_FAKE_COMPILER_EXIT", L"1");
    output = Compile(*pm, COMPTYPE_COMPILE);
    EXPECT_FALSE(pm->IsCompiled());
    EXPECT_EQ(output.find("completed.\n"), std::string::npos) << output;
    EXPECT_EQ(Notifications().back(), PGMEVT_COMPILED);

    // Compile and download in simulation mode without a simulation string: the warning, then the compile
    // without " /F:".
    pm->SetSimulationMode(true);
    output = Compile(*pm, COMPTYPE_COMPILE_DOWNLOAD);
    EXPECT_NE(output.find("PLL code generation completed\n\nERROR: Please configure communication settings to download "
                          "!\n\n\nCompiling the PLC code...\n"),
              std::string::npos)
        << output;
    auto runs = Runs();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs.back(), (std::vector<std::string>{Project(), "/A", "/DR", "/PERC", "/SIMUL"}));
    pm->SetSimulationMode(false);

    // The download: a failing one is reported and shows the error list.
    output = Download(*pm);
    EXPECT_NE(output.find("Downloading PLC code into target...fake compiler: 6 arguments\n"), std::string::npos) << output;
    EXPECT_NE(output.find("ERROR: the download ended with exit code 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("0 warnings, 1 errors."), std::string::npos) << output;
    qe::SetEnvVar(L"QE_FAKE_COMPILER_EXIT", L"0");
    output = Download(*pm);
    EXPECT_EQ(output.find("errors."), std::string::npos) << "a download that worked shows nothing more: " << output;
    EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
    // Without a communication string the warning comes first and the download still runs.
    pm->SetCommConfStr(L"", false);
    output = Download(*pm);
    EXPECT_EQ(output.rfind("\nERROR: Please configure communication settings to download !\n\nDownloading PLC code", 0), 0u)
        << output;
    Runs();

    // The RSM archive: OK, ERROR; its output only when shown; the messages always.
    out.text.clear();
    EXPECT_TRUE(pm->GenerateFileRSM(false));
    EXPECT_EQ(U8(out.text), "RSM file generation OK\n");
    qe::SetEnvVar(L"QE_FAKE_COMPILER_EXIT", L"7");
    out.text.clear();
    EXPECT_FALSE(pm->GenerateFileRSM(true));
    EXPECT_EQ(U8(out.text), "fake compiler: 2 arguments\nF\xC3\xB6rderband\nRSM file generation ERROR\n");
    // Task type 4 passes the result on: a failure shows the list.
    out.text.clear();
    EXPECT_FALSE(pm->GenerateFileRSM_async());
    pm->WaitBckOperationEnd();
    EXPECT_NE(U8(out.text).find("RSM file generation ERROR\n"), std::string::npos);
    EXPECT_NE(U8(out.text).find("0 warnings, 1 errors."), std::string::npos) << U8(out.text);

    // A compiler that does not exist: the start error, the fatal message, not compiled, still 13.
    fs::remove(fs::path(app()) / "fakec.sh");
    output = Compile(*pm, COMPTYPE_COMPILE);
    EXPECT_NE(output.find("ERROR EXECUTING: " + U8(app()) + "/fakec.sh \""), std::string::npos) << output;
    EXPECT_NE(output.find("FATAL ERROR: Unable to start the compiler\n\t\t"), std::string::npos) << output;
    EXPECT_FALSE(pm->IsCompiled());
    EXPECT_EQ(Notifications().back(), PGMEVT_COMPILED);
    out.text.clear();
    EXPECT_FALSE(pm->GenerateFileRSM(false));
    EXPECT_EQ(U8(out.text), "FATAL ERROR: Unable to start the compiler\n\t\t") << "no start error when not shown";
}

// The post-generation command: the project's eight variables in its environment, its output in the window, a
// failure (or the designer's veto) counts one error and skips the compile; blanks run; the command file lies
// in a folder of the run's own and is gone afterwards.
TEST_F(CompilerRuns, PostGenerationCommand)
{
    auto pm = Open();
    pm->SetCommConfStr(L"TCP:10.0.0.1", false);
    pm->SetExpVarsFile(L"plant.exp");
    pm->GetPlcPrjData().m_postCodeGen = L"env | grep -E '^(PRJ|HMI|APPL|LINKED|TARGET)' | sort; echo \"file=$0\"";
    std::string output = Compile(*pm, COMPTYPE_GENERATE);
    EXPECT_TRUE(pm->IsIECGenerated()) << output;
    const std::string prj = (folder / "").string();
    for (const std::string& line : std::vector<std::string>{
             "APPLPATH=" + U8(app()), "HMIPRJFULLNAME=" + prj + "conveyor.pajx", "LINKEDPLCPRJ=plant.exp",
          "PRJCONN=TCP:10.0.0.1", "PRJFULLNAME=" + prj + "conveyor.ppjx", "PRJPATH=" + prj, "PRJTITLE=conveyor",
          "TARGETID=ArmCortex"})
        EXPECT_NE(output.find(line + "\n"), std::string::npos) << line << "\n" << output;
    const std::size_t at = output.find("file=");
    ASSERT_NE(at, std::string::npos) << output;
    const fs::path batch = output.substr(at + 5, output.find('\n', at) - at - 5);
    EXPECT_EQ(batch.filename(), "PostCodeGen.bat");
    EXPECT_NE(batch.parent_path(), fs::path(qe::Utf8FromWide(qe::GetTempFolder())).parent_path())
        << "a private folder, not the shared one";
    EXPECT_FALSE(fs::exists(batch.parent_path())) << "the folder goes after the run";
    EXPECT_TRUE(Runs().empty()) << "generate only: no compile";

    // A failing command: one counted error, no compile, the list shown.
    pm->GetPlcPrjData().m_postCodeGen = L"echo failing; exit 1";
    output = Compile(*pm, COMPTYPE_COMPILE);
    EXPECT_NE(output.find("failing\n"), std::string::npos) << output;
    EXPECT_NE(output.find("0 warnings, 1 errors."), std::string::npos) << output;
    EXPECT_FALSE(pm->IsCompiled());
    EXPECT_TRUE(Runs().empty());
    EXPECT_EQ(Notifications().back(), PGMEVT_CODE_GENERATED);

    // The designer's veto (-1 to notification 11): the same, and the command does not run.
    pm->GetPlcPrjData().m_postCodeGen = L"echo ran";
    designer.answer = -1;
    output = Compile(*pm, COMPTYPE_COMPILE);
    designer.answer = 0;
    EXPECT_EQ(output.find("ran\n"), std::string::npos) << output;
    EXPECT_NE(output.find("0 warnings, 1 errors."), std::string::npos) << output;
    EXPECT_TRUE(Runs().empty());

    // A command of blanks is written and run: the compile follows.
    pm->GetPlcPrjData().m_postCodeGen = L"   ";
    output = Compile(*pm, COMPTYPE_COMPILE);
    EXPECT_TRUE(pm->IsCompiled()) << output;
    EXPECT_EQ(Runs().size(), 1u);

    // A command file that cannot be written fails the step.
    qe::hmi::CBackGndParsing task(pm.get(), true, 0);
    EXPECT_EQ(task.WriteTempBatchFile(L"", L"echo"), L"");
    EXPECT_EQ(task.WriteTempBatchFile(L"../x.bat", L"echo"), L"");
    const std::wstring first = task.WriteTempBatchFile(L"a.bat", L"echo 1");
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.front(), L'"');
    qe::hmi::CBackGndParsing other(pm.get(), true, 0);
    const std::wstring second = other.WriteTempBatchFile(L"a.bat", L"echo 2");
    EXPECT_NE(first, second) << "two tasks never share a command file";
    EXPECT_EQ(Read(qe::PathFromWide(first.substr(1, first.size() - 2))), "echo 1") << "no line end added";
    fs::remove_all(qe::PathFromWide(first.substr(1, first.size() - 2)).parent_path());
    fs::remove_all(qe::PathFromWide(second.substr(1, second.size() - 2)).parent_path());
}
