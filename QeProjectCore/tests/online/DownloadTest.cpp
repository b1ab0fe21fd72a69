// Downloads through the facade to the simulated target: the target's memory against the code file's
// download stream as an independent reader rebuilds it, the download sequence commands, failures and their
// event 20, a second request, a symbol file that cannot be copied, packages sent at the disconnection, and
// the download commands.
#include "OnlineTestSupport.h"

#include <filesystem>

#include "../comm/RecordingTarget.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "simtarget/SimParameters.h"

namespace {
using namespace onlinetest;
using qe::sim::FaultKind;
namespace fs = std::filesystem;

constexpr std::uint32_t kCodeAddress = 0x00100000;
constexpr std::uint32_t kSourceAreaAddress = 0x00180000;

class Download : public OnlineTest {
protected:
    // Target, IDE, build, connection.
    void Ready()
    {
        StartTarget();
        StartIde();
        ASSERT_TRUE(OpenAndBuild()) << Narrow(ide->output.Text());
        ASSERT_TRUE(Connect());
        engine->ClearAccessLog();
        ClearEvents();
    }
    // The download stream of the code file as the independent reader writes it.
    std::vector<unsigned char> ReaderStream()
    {
        const std::string stream = Narrow(dir("stream.bin"));
        const std::string reader = "python3 " QE_TEST_DATA "/../tools/targetfiles.py";
        EXPECT_EQ(Shell(reader + " cod '" + Out(".cod") + "' --stream le '" + stream + "' > /dev/null"), 0);
        return ReadAll(stream);
    }
    std::vector<unsigned char> Memory(std::uint32_t address, std::size_t length)
    {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(engine->Peek(address, std::uint32_t(length), bytes));
        return {bytes.begin(), bytes.end()};
    }
};

TEST_F(Download, PutsTheCodeFileOnTheTargetAndEndsWithEvent20)
{
    StartTarget();
    StartIde();
    // The download commands see the project's variables.
    const std::string marks = Narrow(dir("marks.txt"));
    ASSERT_TRUE(OpenAndBuild()) << Narrow(ide->output.Text());
    ide->Ui([&] {
        M().GetWorkspace().SetPreDownload(qe::WideFromUtf8("echo \"pre $PRJTITLE\" >> '" + marks + "'").c_str());
        M().GetWorkspace().SetPostDownload(
            qe::WideFromUtf8("echo \"post $PRJTITLE\" >> '" + marks + "'; echo POSTDOWNLOAD-OUTPUT").c_str());
    });
    ASSERT_TRUE(Connect());
    ClearEvents();
    std::uint16_t allowed = 99;
    ide->Ui([&] { allowed = M().CanDownload(); });
    // The project's image asks the target nothing before a download (flag bits 3 and 4 clear): nothing to refuse.
    EXPECT_EQ(allowed, 0);
    EXPECT_EQ(ide->output.Text().find(qe::store::LoadString(20013)), std::wstring::npos) << "the image was read";

    EXPECT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    const std::vector<unsigned> codes = Codes();
    const auto request = std::find(codes.begin(), codes.end(), unsigned(prj::PRJEVT_DOWNLOAD_REQUEST));
    const auto end = std::find(codes.begin(), codes.end(), unsigned(prj::PRJEVT_DOWNLOAD_END));
    ASSERT_NE(request, codes.end());
    EXPECT_LT(request, end) << "19 before 20";
    EXPECT_EQ(Count(prj::PRJEVT_DOWNLOAD_END), 1);

    const std::vector<unsigned char> stream = ReaderStream();
    ASSERT_FALSE(stream.empty());
    EXPECT_EQ(Memory(kCodeAddress, stream.size()), stream);
    std::uint32_t currentCodeId = 0;
    ide->Ui([&] { currentCodeId = M().GetCurrentCodeId(); });
    EXPECT_EQ(engine->GetState().codeId, currentCodeId);
    EXPECT_TRUE(WaitStatus(CPrjManager::PRJCONN_CODE_CURRENT)) << int(Status());
    // The symbol file of the build is now the target's.
    EXPECT_EQ(Shell("cmp -s '" + Out(".sym.xml") + "' '" + Out(".syt.xml") + "'"), 0);

    std::ifstream in(marks);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(text, "pre conveyor\npost conveyor\n");
    EXPECT_NE(ide->output.Text().find(L"POSTDOWNLOAD-OUTPUT"), std::wstring::npos);
}

TEST_F(Download, TheSequenceCommandsGoOnlyToTargetsWithIecRestart)
{
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart);
        TearDown();
        SetUp();
        if (!restart)
            EditImage("iecRestart=\"true\"", "iecRestart=\"false\"");
        Ready();
        EXPECT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
        EXPECT_EQ(Commanded(qe::sim::CMD_DOWNLOAD_SEQUENCE_BEGIN), restart);
        EXPECT_EQ(Commanded(qe::sim::CMD_DOWNLOAD_SEQUENCE_END), restart);
    }
}

TEST_F(Download, FailuresEndWithTheTargetsErrorOrMinusOne)
{
    Ready();
    // Every block write refused: the block fails twice.
    engine->InjectFault({FaultKind::FailBlock, std::nullopt, 0, 0});
    EXPECT_EQ(DownloadAndWait(), 8199) << Narrow(ide->output.Text());
    engine->ClearFaults();

    // With the command-line option a failed source step ends the task; a package that cannot be opened
    // fails before any exchange, so no target error is known.
    fs::remove(Out(".tsc"));
    bool started = false;
    ide->Ui([&] { started = M().Download(false, true); });
    ASSERT_TRUE(started);
    ASSERT_TRUE(WaitFor(prj::PRJEVT_DOWNLOAD_END, 2));
    ide->Ui([] {});
    EXPECT_EQ(LastValue(prj::PRJEVT_DOWNLOAD_END), -1) << Narrow(ide->output.Text());

    // Cancelled by the user interface: no task, the sequence closed.
    ASSERT_TRUE(Build());
    Answer(prj::PRJEVT_DOWNLOAD_REQUEST, -1);
    engine->ClearAccessLog();
    ide->Ui([&] { started = M().Download(false, false); });
    EXPECT_FALSE(started);
    EXPECT_TRUE(Commanded(qe::sim::CMD_DOWNLOAD_SEQUENCE_END));
    ide->Ui([&] { EXPECT_FALSE(M().IsDownloading()); });
}

TEST_F(Download, ASecondRequestWhileOneRunsIsRefused)
{
    Ready();
    engine->InjectFault({FaultKind::Delay, std::nullopt, 20, 20});
    bool first = false, second = true;
    ide->Ui([&] {
        first = M().Download(false, false);
        second = M().Download(false, false);
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    ASSERT_TRUE(WaitFor(prj::PRJEVT_DOWNLOAD_END));
    ide->Ui([] {});
    EXPECT_EQ(LastValue(prj::PRJEVT_DOWNLOAD_END), 0);
    EXPECT_EQ(Count(prj::PRJEVT_DOWNLOAD_REQUEST), 1);
    EXPECT_EQ(Count(prj::PRJEVT_DOWNLOAD_END), 1);
}

TEST_F(Download, ASymbolFileThatCannotBeCopiedStillEndsTheDownload)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(OpenAndBuild());
    ide->Ui([&] { M().GetWorkspace().SetPostDownload(L"echo POSTDOWNLOAD-OUTPUT"); });
    ASSERT_TRUE(Connect());
    fs::create_directories(Out(".syt.xml"));
    ClearEvents();
    EXPECT_EQ(DownloadAndWait(), 0);
    const std::wstring output = ide->output.Text();
    const std::wstring head = qe::store::FormatString(20159, qe::WideFromUtf8(Out(".sym.xml")).c_str(),
                                                      qe::WideFromUtf8(Out(".syt.xml")).c_str(), 0);
    EXPECT_NE(output.find(head.substr(0, head.find(qe::WideFromUtf8(Out(".syt.xml"))))), std::wstring::npos)
        << Narrow(output);
    EXPECT_NE(output.find(L"POSTDOWNLOAD-OUTPUT"), std::wstring::npos) << Narrow(output);
    EXPECT_EQ(Count(prj::PRJEVT_DOWNLOAD_END), 1);
    EXPECT_TRUE(fs::is_directory(Out(".syt.xml")));
    ide->Ui([&] { EXPECT_FALSE(M().IsDownloading()); });
    // The code is on the target all the same.
    const std::vector<unsigned char> stream = ReaderStream();
    EXPECT_EQ(Memory(kCodeAddress, stream.size()), stream);
}

TEST_F(Download, PackagesForTheDisconnectionGoWhenTheUserAgrees)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(OpenAndBuild());
    ide->Ui([&] {
        CDownloadTime atDisconnection;
        atDisconnection = CDownloadTime::beforeDisconnection;
        M().GetWorkspace().SetSourceCodeDownloadTime(atDisconnection);
        M().GetWorkspace().SetDebugSymbolsDownloadTime(atDisconnection);
    });
    ASSERT_TRUE(Connect());
    engine->ClearAccessLog();
    ClearEvents();
    EXPECT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    // Only the code went.
    EXPECT_FALSE(Commanded(qe::sim::CMD_SOURCE_BEGIN));
    EXPECT_FALSE(Commanded(qe::sim::CMD_SYMBOLS_BEGIN));
    EXPECT_EQ(engine->GetState().sourceId, 0u);

    Answer(prj::PRJEVT_ASK_SOURCE_DOWNLOAD, prj::IDYES);
    Answer(prj::PRJEVT_ASK_SYMBOLS_DOWNLOAD, prj::IDYES);
    bool disconnected = false;
    ide->Ui([&] { disconnected = M().Connect(false, nullptr, nullptr); });
    EXPECT_TRUE(disconnected);
    EXPECT_EQ(Count(prj::PRJEVT_ASK_SOURCE_DOWNLOAD), 1);
    EXPECT_EQ(Count(prj::PRJEVT_ASK_SYMBOLS_DOWNLOAD), 1);
    const std::vector<unsigned char> package = ReadAll(Out(".tsc"));
    ASSERT_FALSE(package.empty());
    EXPECT_EQ(Memory(kSourceAreaAddress, package.size()), package);
    std::uint32_t codeId = 0;
    ide->Ui([&] { codeId = M().GetCurrentCodeId(); });
    EXPECT_EQ(engine->GetState().symbolsId, codeId);

    // Connected again, nothing is pending: no question.
    ASSERT_TRUE(Connect());
    ClearEvents();
    ide->Ui([&] { EXPECT_TRUE(M().Connect(false, nullptr, nullptr)); });
    EXPECT_EQ(Count(prj::PRJEVT_ASK_SOURCE_DOWNLOAD), 0);
    EXPECT_EQ(Count(prj::PRJEVT_ASK_SYMBOLS_DOWNLOAD), 0);
}
} // namespace

namespace {
// The download task given only a path for the debug symbols (no package loaded by the facade) packs the
// file itself; a file that cannot be read is a failed step, not the end of the program.
TEST_F(Download, AnUnreadableSymbolFileIsAFailedStep)
{
    Ready();
    CPlcErrors errors;
    CBackGndDownload task(&M(), 0);
    task.m_comm = &Comm();
    task.m_errors = &errors;
    task.m_codeFilePath = qe::WideFromUtf8(Out(".cod"));
    task.m_debugSymbolsPath = dir("no-such-symbols.zip");
    task.m_resetAfter = false;
    task.RunTask();
    EXPECT_TRUE(task.m_success.load()) << "a failed symbol step is a warning in the IDE";
    EXPECT_EQ(errors.NumWarnings(), 1);
    EXPECT_FALSE(Commanded(qe::sim::CMD_SYMBOLS_BEGIN));
}
} // namespace

namespace {
// After a download the watch manager resolves a name with a generator of its own (the IDE gives it none):
// the generator reads the target's symbol file, in whatever case the name is written, and the watch thread
// reads the value the target holds.
TEST_F(Download, TheWatchResolvesAGlobalInTheTargetsSymbolsAfterTheDownload)
{
    Ready();
    ASSERT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
    std::uint32_t address = 0;
    ide->Ui([&] {
        ASSERT_NE(M().GetDebugSymbolTable(), nullptr);
        const std::vector<const CSymbol*> found = M().GetDebugSymbolTable()->GetTable().FindSymbol(L"speed");
        ASSERT_EQ(found.size(), 1u);
        address = M().GetDebugSymbolTable()->GetAddress(*found.front());
    });
    ASSERT_NE(address, 0u);
    ASSERT_TRUE(engine->Poke(address, {0xD2, 0x04})); // 1234

    CWatchManager watch(0x801F);
    commtest::RecordingTarget window;
    bool added[2] = {false, false};
    ide->Ui([&] {
        watch.SetProjectManager(&M());
        watch.SetRefreshRate(5);
        int n = 0;
        for (const wchar_t* name : {L"speed", L"SPEED"}) {
            std::wstring expression = name, scope;
            added[n++] = watch.AddItem(&window, expression, scope, nullptr, false, true, nullptr, true, nullptr, true);
        }
    });
    ASSERT_TRUE(added[0]) << "the name as declared";
    EXPECT_TRUE(added[1]) << "the name upper-cased";
    ide->Ui([&] {
        EXPECT_EQ(watch.GetItem(0).d.address, address);
        watch.AddWnd(&window);
        watch.Run();
        watch.ResetMsgFlag(&window);
    });
    ASSERT_TRUE(commtest::RecordingTarget::WaitFor([&] { return window.Count(1) > 0; }));
    ide->Ui([&] {
        EXPECT_FALSE(watch.GetErrorState(0));
        EXPECT_EQ(watch.GetVarText(0), L"1234");
        watch.Reset();
    });
}
} // namespace
