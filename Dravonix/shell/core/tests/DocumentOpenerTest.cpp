/*
 * Checks, for different kinds of path, which calls CDocumentOpener makes on its host and what kind
 * of result it answers. A fake host stands in for the IDE: its fields hold the answers a test
 * chooses, and it writes the calls that matter into one list, so a test can compare their order as
 * well as their arguments. The path table needs no files, because the fake host decides whether a
 * project opens. The unpacking tests build real archives in a temporary folder, open them and then
 * look at both the call list and the files left on disk.
 */
#include "Dravonix/shell/core/DocumentOpener.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/PlcTargetSourceFile.h"
#include "QeTest/TempFolder.h"
#include "os/Utf8.h"

namespace {
// The IDE's side of the opening, recording what it was asked.
struct FakeHost : IDocumentOpenHost {
    // The defaults let an opening go through; a test changes only the answer it is about.
    bool closeAnswer = true;
    bool openAnswer = true;
    bool batchDownload = false;
    // An empty optional stands for a cancelled dialog, which differs from a password or folder
    // entered as empty text.
    std::optional<std::wstring> password;
    std::optional<std::wstring> folder;
    int boxAnswer = prj::IDYES;
    int document = 0; // its address is the document the templates answer

    // Queries such as IsBatchDownload and GetWorkingFolder leave no entry here, so tests that
    // compare the whole list do not depend on how often those are asked.
    std::vector<std::wstring> calls;

    bool CloseProject() override
    {
        calls.push_back(L"close");
        return closeAnswer;
    }
    bool OpenProject(const std::wstring& path) override
    {
        calls.push_back(L"open " + path);
        return openAnswer;
    }
    bool IsBatchDownload() const override { return batchDownload; }
    void ShowWelcomePage() override { calls.push_back(L"welcome"); }
    std::wstring GetWorkingFolder() const override { return qe::WideFromPath(std::filesystem::temp_directory_path()); }
    std::optional<std::wstring> AskPassword() override
    {
        calls.push_back(L"password");
        return password;
    }
    std::optional<std::wstring> ChooseFolder(const std::wstring&) override
    {
        calls.push_back(L"folder");
        return folder;
    }
    // The flags are not recorded, so the tests tell boxes apart by their text alone.
    int MessageBox(const std::wstring& text, unsigned) override
    {
        calls.push_back(L"box " + text);
        return boxAnswer;
    }
    std::wstring GetImportSourceConnString() const override { return {}; }
    void SetPendingConnection(const std::wstring&) override {}
    // The address of a member is never null and stays valid as long as the host lives, which is
    // enough for a result that is only compared by kind.
    void* OpenWithTemplates(const std::wstring& path) override
    {
        calls.push_back(L"templates " + path);
        return &document;
    }
    // The bar between the two arguments shows where the path was split: "PageEditor,Main,1" must
    // arrive as "PageEditor|Main,1", cut at the first comma only.
    void* CreateFrameworkWindow(const std::wstring& name, const std::wstring& argument) override
    {
        calls.push_back(L"window " + name + L"|" + argument);
        return &document;
    }
    std::wstring GetProgramFolder() const override { return qe::WideFromUtf8(QE_BIN_DIR) + L"/"; }
};

// Read in binary mode, so the bytes come through unchanged. If the example cannot be opened the
// text is empty, and the later searches for BeltControl fail.
std::string ExampleProject()
{
    std::ifstream in(std::string(QE_SOURCE_ROOT) + "/examples/conveyor/conveyor.plcprj", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// With the start position 0, rfind can match only at the beginning, so the rest of the text is not
// searched.
bool StartsWith(const std::wstring& text, const std::wstring& prefix)
{
    return text.rfind(prefix, 0) == 0;
}
} // namespace

// The expected calls are complete lists: an empty one means that the opener refused the path
// without touching the project that is open. A refused close still answers ProjectMarker, and only
// the missing "open" entry tells it from a project that was opened.
TEST(DocumentOpener, PathTable)
{
    const struct {
        const char* name;
        std::wstring path;
        bool closeAnswer;
        bool openAnswer;
        bool batch;
        OpenResultKind kind;
        std::vector<std::wstring> calls;
    } cases[] = {
        {"project file",
         L"/p/belt.plcprj",
         true,
         true,
         false,
         OpenResultKind::ProjectMarker,
         {L"close", L"open /p/belt.plcprj"}},
        {"project file, close refused",
         L"/p/belt.plcprj",
         false,
         true,
         false,
         OpenResultKind::ProjectMarker,
         {L"close"}},
        {"project that does not open shows the start page",
         L"/p/belt.PLCPRJ",
         true,
         false,
         false,
         OpenResultKind::Failed,
         {L"close", L"open /p/belt.PLCPRJ", L"welcome"}},
        {"in a batch download it does not",
         L"/p/belt.plcprj",
         true,
         false,
         true,
         OpenResultKind::Failed,
         {L"close", L"open /p/belt.plcprj"}},
        {"resources are refused", L"/p/target.pcn", true, true, false, OpenResultKind::Failed, {}},
        {"resources in other case too", L"/p/target.PCN", true, true, false, OpenResultKind::Failed, {}},
        {"framework window",
         L"$$QeFrameworkWindow:PageEditor,Main,1",
         true,
         true,
         false,
         OpenResultKind::FrameworkDocument,
         {L"window PageEditor|Main,1"}},
        {"framework window without comma",
         L"$$QeFrameworkWindow:PageEditor",
         true,
         true,
         false,
         OpenResultKind::Failed,
         {}},
        {"the prefix in other case is a plain path",
         L"$$qeframeworkwindow:PageEditor,1",
         true,
         true,
         false,
         OpenResultKind::Document,
         {L"templates $$qeframeworkwindow:PageEditor,1"}},
        {"pseudo path",
         L"/p/140245.$$ST$$",
         true,
         true,
         false,
         OpenResultKind::Document,
         {L"templates /p/140245.$$ST$$"}},
        {"plain file", L"/p/notes.txt", true, true, false, OpenResultKind::Document, {L"templates /p/notes.txt"}},
    };
    for (const auto& row : cases) {
        // A new host for each row, so that no calls or answers carry over from the row before.
        FakeHost host;
        host.closeAnswer = row.closeAnswer;
        host.openAnswer = row.openAnswer;
        host.batchDownload = row.batch;
        const OpenResult result = CDocumentOpener(host).Open(row.path);
        EXPECT_EQ(result.kind, row.kind) << row.name;
        EXPECT_EQ(host.calls, row.calls) << row.name;
    }
}

// GoogleTest builds a new fixture object for each test, so the temporary folder, the host and its
// call list start afresh.
class UnpackTest : public ::testing::Test {
protected:
    // Projects are of the XML kind, as in the IDE. The unpacking makes the project's folder the working folder:
    // the folder the test found is restored before the temporary one goes.
    void SetUp() override
    {
        InitCustomisationStrings();
        m_workingFolder = std::filesystem::current_path();
    }
    // This runs after a failed ASSERT too, so a test that stops early does not leave the process
    // in the temporary folder.
    void TearDown() override { std::filesystem::current_path(m_workingFolder); }
    std::filesystem::path m_workingFolder;
    TempFolder temp;
    FakeHost host;

    // Packs the example project as the archive's single entry. The entry's name can be chosen
    // apart from the archive's, which the test of escaping names relies on. The check is an EXPECT
    // because GoogleTest's ASSERT macros return without a value and cannot stand in a function
    // that answers a path.
    std::wstring MakeArchive(const std::string& name, const std::wstring& password,
                             const std::wstring& entry = L"conveyor.plcprj")
    {
        const std::wstring path = temp(name);
        EXPECT_TRUE(
            CCustomOption::SaveFileCustom(path, entry, qe::WideFromUtf8(ExampleProject()), password, fileTypeUtf16));
        return path;
    }
};

TEST_F(UnpackTest, ArchiveWithoutPasswordIsUnpackedWithoutTheDialog)
{
    // The extension in capitals also shows that archives are recognised whatever its case.
    const std::wstring archive = MakeArchive("Belt.RSM", L"");
    std::filesystem::create_directories(temp.path() / "out");
    host.folder = temp("out");
    const OpenResult result = CDocumentOpener(host).Open(archive);
    // An ASSERT, since the rest of the test reads the file that a successful opening leaves.
    ASSERT_EQ(result.kind, OpenResultKind::ProjectMarker);
    const std::wstring unpacked = temp("out/conveyor.plcprj");
    EXPECT_EQ(result.projectPath, unpacked);
    // The folder is chosen before the current project is closed, so cancelling the chooser costs
    // the user nothing. What is opened last is the unpacked project and not the archive.
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"folder", L"close", L"open " + unpacked}));
    // The unpacked project is the archived one: xmllint reads it and it names the example's programs.
    const std::string text = temp.Read("out/conveyor.plcprj");
    EXPECT_NE(text.find("BeltControl"), std::string::npos);
    // The answer is 0 only if xmllint ran and accepted the file, so the tool must be installed
    // where the tests run.
    EXPECT_EQ(std::system(("xmllint --noout " + temp.path().string() + "/out/conveyor.plcprj").c_str()), 0);
}

TEST_F(UnpackTest, StoredPasswordIsAskedAndChecked)
{
    const std::wstring archive = MakeArchive("belt.rsm", L"Secret");
    // The folder is ready from the start, so its absence from the first two call lists shows that
    // a wrong or cancelled password ends the opening before the chooser.
    host.folder = temp("out");
    host.password = L"secret"; // passwords compare with case
    EXPECT_EQ(CDocumentOpener(host).Open(archive).kind, OpenResultKind::Failed);
    // The size is asserted first because the next lines index into the list.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], L"password");
    EXPECT_EQ(host.calls[1], L"box Invalid password");

    host.calls.clear();
    host.password.reset(); // Cancel
    EXPECT_EQ(CDocumentOpener(host).Open(archive).kind, OpenResultKind::Failed);
    EXPECT_EQ(host.calls, std::vector<std::wstring>{L"password"});

    host.calls.clear();
    host.password = L"Secret";
    host.folder.reset(); // the folder chooser cancelled
    EXPECT_EQ(CDocumentOpener(host).Open(archive).kind, OpenResultKind::Failed);
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"password", L"folder"}));
}

TEST_F(UnpackTest, UnpackOverAProjectAsksFirst)
{
    const std::wstring archive = MakeArchive("belt.rsm", L"");
    // A project of the same name already lies in the target folder, with content that cannot be
    // mistaken for the example's.
    temp.Write("out/conveyor.plcprj", "<plcProject>mine</plcProject>");
    host.folder = temp("out");
    host.boxAnswer = prj::IDNO;
    EXPECT_EQ(CDocumentOpener(host).Open(archive).kind, OpenResultKind::Failed);
    EXPECT_EQ(temp.Read("out/conveyor.plcprj"), "<plcProject>mine</plcProject>");
    // The question is the second and last call: after a No, neither "close" nor "open" may follow.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_TRUE(StartsWith(host.calls[1], L"box The project ")) << qe::Utf8FromWide(host.calls[1]);

    host.calls.clear();
    // The same archive and folder with a Yes: now the old file must have given way to the archived
    // project.
    host.boxAnswer = prj::IDYES;
    EXPECT_EQ(CDocumentOpener(host).Open(archive).kind, OpenResultKind::ProjectMarker);
    EXPECT_NE(temp.Read("out/conveyor.plcprj").find("BeltControl"), std::string::npos);
}

TEST_F(UnpackTest, DamagedArchivesShowTheirPath)
{
    temp.Write("broken.rsm", "not an archive");
    temp.Write("broken.tsc", "not a package");
    // The chosen folder does not exist beforehand, so the check at the end of the loop shows that
    // a failed unpacking creates nothing.
    host.folder = temp("out");
    for (const char* name : {"broken.rsm", "broken.tsc"}) {
        host.calls.clear();
        EXPECT_EQ(CDocumentOpener(host).Open(temp(name)).kind, OpenResultKind::Failed) << name;
        ASSERT_FALSE(host.calls.empty()) << name;
        // Only the last call is compared, which leaves open what is asked before the damage is
        // found.
        EXPECT_EQ(host.calls.back(), L"box Can't open file : " + temp(name) + L".") << name;
        EXPECT_FALSE(temp.Exists("out")) << name;
    }
}

TEST_F(UnpackTest, TheArchiveNamesAFileNotAFolder)
{
    std::filesystem::create_directories(temp.path() / "out/deep");
    host.folder = temp("out/deep");
    // Taken literally from out/deep, "../../escaped.plcprj" would land in the temporary folder
    // itself. Only the file name may be used, so the project must appear in out/deep and not two
    // levels up.
    const std::wstring escaping = MakeArchive("escape.rsm", L"", L"../../escaped.plcprj");
    EXPECT_EQ(CDocumentOpener(host).Open(escaping).projectPath, temp("out/deep/escaped.plcprj"));
    EXPECT_FALSE(temp.Exists("escaped.plcprj"));
    // An entry named "..": the project is named after the archive, in the chosen folder, or not written.
    const std::wstring dots = MakeArchive("dots.rsm", L"", L"..");
    const OpenResult result = CDocumentOpener(host).Open(dots);
    // Both outcomes are accepted, but each has its own condition on the disk: success must name
    // the file after the archive, and failure must leave no such file.
    if (result.kind == OpenResultKind::ProjectMarker) {
        EXPECT_EQ(result.projectPath, temp("out/deep/dots.plcprj"));
    } else {
        EXPECT_EQ(result.kind, OpenResultKind::Failed);
        EXPECT_FALSE(temp.Exists("out/deep/dots.plcprj"));
    }
    EXPECT_FALSE(temp.Exists("out/dots.plcprj"));
}

TEST_F(UnpackTest, SourcePackageWithoutPasswordIsUnpackedWithoutTheDialog)
{
    const std::wstring archive = MakeArchive("inner.rsm", L"");
    const std::wstring package = temp("Belt.TSC");
    CPlcTargetSourceFile writer(package.c_str());
    ASSERT_TRUE(writer.WriteFile(archive.c_str()));
    // With the inner archive gone from the disk, the project can only come out of the package.
    std::filesystem::remove(temp.path() / "inner.rsm");
    host.folder = temp("out");
    std::filesystem::create_directories(temp.path() / "out");
    const OpenResult result = CDocumentOpener(host).Open(package);
    ASSERT_EQ(result.kind, OpenResultKind::ProjectMarker);
    // A package leads to the same three calls as a plain archive; the archive inside it leaves no
    // trace in the list.
    EXPECT_EQ(host.calls, (std::vector<std::wstring>{L"folder", L"close", L"open " + temp("out/conveyor.plcprj")}));
    EXPECT_NE(temp.Read("out/conveyor.plcprj").find("BeltControl"), std::string::npos);
}
