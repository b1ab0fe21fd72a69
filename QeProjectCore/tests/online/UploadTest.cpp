// What the facade reads back from the simulated target: the image description (judged by xmllint and
// compared with the fixture), the debug symbols (compared with what the build packed), the debug symbol
// table's update, and a project imported from the target's source package.
#include "OnlineTestSupport.h"

#include <filesystem>

#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcTargetDebugSymbolsFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "simtarget/SimParameters.h"

namespace {
using namespace onlinetest;
using qe::sim::FaultKind;
namespace fs = std::filesystem;

class Upload : public OnlineTest {
protected:
    // Target, IDE, build, connection, download.
    void Downloaded()
    {
        StartTarget();
        StartIde();
        ASSERT_TRUE(OpenAndBuild()) << Narrow(ide->output.Text());
        ASSERT_TRUE(Connect());
        ASSERT_EQ(DownloadAndWait(), 0) << Narrow(ide->output.Text());
        ClearEvents();
    }
};

TEST_F(Upload, TheImageDescriptionReadBackEqualsTheFixture)
{
    StartTarget();
    StartIde();
    ASSERT_TRUE(ide->UiOpen(path));
    ASSERT_TRUE(WaitFor(prj::PRJEVT_PREPROCESS_END));
    ASSERT_TRUE(Connect());
    // The project's copy is out of date: a function moved and a data block grew on the target.
    const std::string fixture = Narrow(dir("fixture.imgx"));
    fs::copy_file(ImagePath(), fixture);
    EditImage("name=\"MEMCPY\" address=\"0x00001340\"", "name=\"MEMCPY\" address=\"0x00009340\"");
    EditImage("elems=\"4096\"", "elems=\"2048\"");
    CImgFile outdated;
    ASSERT_TRUE(outdated.LoadFile(qe::WideFromUtf8(ImagePath())));
    bool uploaded = false;
    std::wstring imageName;
    ide->Ui([&] {
        uploaded = M().UploadTargetImage(true);
        imageName = M().GetWorkspace().GetImageFile();
    });
    ASSERT_TRUE(uploaded) << Narrow(ide->output.Text());
    EXPECT_EQ(Count(prj::PRJEVT_IMAGE_UPLOAD_BEGIN), 1);
    EXPECT_EQ(Count(prj::PRJEVT_IMAGE_UPLOAD_END), 1);
    EXPECT_EQ(imageName, L"conveyor.imgx");
    EXPECT_EQ(Shell("xmllint --noout '" + ImagePath() + "'"), 0);
    CImgFile expected, read;
    ASSERT_TRUE(expected.LoadFile(qe::WideFromUtf8(fixture)));
    ASSERT_TRUE(read.LoadFile(qe::WideFromUtf8(ImagePath())));
    EXPECT_FALSE(outdated.HasEqualContent(expected));
    EXPECT_TRUE(read.HasEqualContent(expected));

    // In simulation mode the simulation's own file is written and the project's name stays.
    ide->Ui([&] {
        M().SetSimulationMode(true);
        uploaded = M().UploadTargetImage(false);
        EXPECT_EQ(M().GetWorkspace().GetImageFile(), imageName);
        M().SetSimulationMode(false);
    });
    EXPECT_TRUE(uploaded);
    EXPECT_EQ(Count(prj::PRJEVT_IMAGE_UPLOAD_BEGIN), 1) << "not notified";
}

TEST_F(Upload, DebugSymbolsReadBackAreWhatTheBuildPacked)
{
    Downloaded();
    fs::remove(Out(".syt.xml"));
    fs::remove(Out(".lst"));
    // The build's own copies to compare with.
    const std::string symbols = Narrow(dir("build.sym.xml"));
    fs::copy_file(Out(".sym.xml"), symbols);
    bool uploaded = false;
    ide->Ui([&] { uploaded = M().UploadDebugSymbols(); });
    ASSERT_TRUE(uploaded) << Narrow(ide->output.Text());
    EXPECT_EQ(Shell("cmp -s '" + symbols + "' '" + Out(".syt.xml") + "'"), 0);
    // The build packed its listing; the one extracted is byte for byte the same.
    CPlcTargetDebugSymbolsFile package;
    ASSERT_TRUE(package.Load(qe::WideFromUtf8(Out(".tds")).c_str()));
    const std::string zip = Narrow(dir("tds.zip"));
    ASSERT_TRUE(package.SaveContentsOnly(qe::WideFromUtf8(zip).c_str()));
    const std::string password = Narrow(CCustomOption::GetCustomID());
    ASSERT_EQ(Shell("unzip -q -P '" + password + "' -d '" + Narrow(dir("unzipped")) + "' '" + zip + "'"), 0);
    EXPECT_EQ(Shell("cmp -s '" + Narrow(dir("unzipped/conveyor.lst")) + "' '" + Out(".lst") + "'"), 0);
    EXPECT_EQ(Shell("cmp -s '" + Narrow(dir("unzipped/conveyor.sym.xml")) + "' '" + Out(".syt.xml") + "'"), 0);
}

TEST_F(Upload, TheDebugSymbolTableIsLeftAloneWhenItFits)
{
    Downloaded();
    // The table of a relocatable build takes the target's addresses once.
    bool initialised = false;
    ide->Ui([&] {
        ASSERT_NE(M().GetDebugSymbolTable(), nullptr);
        M().UpdateDebugSymbolTable();
        initialised = M().GetDebugSymbolTable()->AreAddressesInitialised();
    });
    ASSERT_TRUE(initialised);
    EXPECT_EQ(Count(prj::PRJEVT_SYMBOLS_UPDATE_BEGIN), 1);
    EXPECT_EQ(Count(prj::PRJEVT_SYMBOLS_UPDATE_END), 1);
    ClearEvents();
    ide->Ui([&] { M().UpdateDebugSymbolTable(); });
    EXPECT_EQ(Count(prj::PRJEVT_SYMBOLS_UPDATE_BEGIN), 0);
    EXPECT_EQ(Count(prj::PRJEVT_SYMBOLS_UPDATE_END), 0);
    // The on-line information after a connection: the tables fit, event 49 ends it.
    bool updated = false;
    ide->Ui([&] { updated = M().UpdateOnLineInformation(true); });
    EXPECT_TRUE(updated);
    EXPECT_EQ(Count(prj::PRJEVT_ONLINE_INFO_UPDATED), 1);
    ide->Ui([&] { EXPECT_TRUE(M().IsConnected()); });
}

TEST_F(Upload, AProjectImportedFromTheTargetOpens)
{
    Downloaded();
    ide->Ui([&] { ASSERT_TRUE(M().Connect(false, nullptr, nullptr)); });
    std::vector<std::wstring> opened;
    std::wstring importString;
    ide->Ui([&] {
        M().SetOpenDocumentHook([&](const std::wstring& file) {
            opened.push_back(file);
            importString = M().GetImportSourceConnString();
        });
    });
    engine->InjectFault({FaultKind::Delay, std::nullopt, 5, 50});
    bool first = false, second = true;
    ide->Ui([&] {
        first = M().ImportSourceFromTarget(L"Cpu1", kCommString);
        second = M().ImportSourceFromTarget(L"Cpu1", kCommString);
    });
    EXPECT_TRUE(first);
    EXPECT_FALSE(second);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool uploading = true;
    while (uploading && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ide->Ui([&] { uploading = M().IsUploading(); });
    }
    ASSERT_FALSE(uploading);
    ASSERT_EQ(opened.size(), 1u) << Narrow(ide->output.Text());
    EXPECT_EQ(importString, kCommString);
    ide->Ui([&] { EXPECT_TRUE(M().GetImportSourceConnString().empty()); });
    // The project store reads the extracted project.
    CWorkspaceFileSystem workspace;
    workspace.Init(opened[0]);
    std::wstring message;
    EXPECT_TRUE(workspace.LoadWorkspace(message, nullptr)) << Narrow(message);
    EXPECT_NE(workspace.GetSourceContent().find(L"Main"), std::wstring::npos);
}

TEST_F(Upload, AMissingPackageGivesNoTemporaryProject)
{
    StartIde();
    ide->Ui([&] {
        EXPECT_EQ(M().GetTmpRsmFromTsc(dir("missing.tsc")), L"");
        EXPECT_EQ(M().GetTmpRsmFromTsc(L""), L"");
    });
}
} // namespace
