// Creating, loading and saving a project on disk, its backups and previous versions.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcObject.h"
#include "XmlProjectTestSupport.h"
#include "os/Profile.h"

namespace {
namespace fs = std::filesystem;

// Returns what std::system returns, which is 0 only if the command ran and succeeded. The
// redirection is appended at the end, so in a pipeline it applies to the last command only.
int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}

// The single quotes keep the path one shell word, even when the temporary folder has spaces in its
// name.
std::string Quoted(const TempFolder& dir, const std::string& relative)
{
    return "'" + (dir.path() / relative).string() + "'";
}

// The profile key of previous versions, put back afterwards (only one test sets it: tests of other
// processes share the profile).
struct MaxPreviousVersions {
    explicit MaxPreviousVersions(int value)
    {
        qe::Profile::Application().WriteInt(L"Settings", L"MaxPreviousVersions", value);
    }
    ~MaxPreviousVersions() { qe::Profile::Application().DeleteKey(L"Settings", L"MaxPreviousVersions"); }
};

// Sets up a target, its XML, a picture and a library as input files, with an empty prj folder for
// the project. Tests make a project with Create and then work on wks, which has been read back
// from disk and so holds nothing that the creation did not write.
class WorkspaceStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The setting is static and shared by all tests in the process, so the value found here is
        // put back in TearDown.
        m_caseSensitive = CPlcObject::GetCaseSensitivity();
        dir.Write("target/plc.tgt", "TARGET text\n");
        dir.Write("target/plc.tgtx", "<target id=\"T1\"/>");
        dir.Write("target/plc.imgx", "<image/>");
        dir.Write("target/std.pll", "FUNCTION f : INT\nEND_FUNCTION\n");
        fs::create_directories(dir.path() / "prj");
    }
    void TearDown() override { CPlcObject::SetCaseSensitivity(m_caseSensitive); }

    // A complete set of valid input; a test overwrites the one field it is about. The paths are
    // absolute, so they don't depend on the current folder.
    CNewProjectData Data(const std::wstring& ext) const
    {
        CNewProjectData data;
        data.m_name = L"line";
        data.m_targetFile = dir("target/plc.tgt");
        data.m_targetXmlFile = dir("target/plc.tgtx");
        data.m_targetId = L"T1";
        data.m_folder = dir("prj");
        data.m_imageFile = dir("target/plc.imgx");
        data.m_libraries = {dir("target/std.pll")};
        m_ext = ext;
        return data;
    }
    // A new project of the extension (the default extension of the options set here), loaded as the
    // project manager loads it: in its folder.
    void Create(const std::wstring& ext)
    {
        // The empty extension leaves .plcprj as the default, so that kind is asked for by an empty
        // string and the others by their own name.
        InitOptions(ext == L".plcprj" ? L"" : ext);
        CPlcErrors errors;
        std::wstring path;
        CWorkspaceFileSystem maker;
        ASSERT_TRUE(maker.CreateWorkspace(Data(ext), path, errors));
        // The folder: the extension given through a template would differ, a new project takes the default.
        std::wstring message;
        // Init only sets the path; the content arrives with LoadWorkspace. The extension is
        // compared in between, so a wrong default stops here and not in the parser.
        wks.Init(path);
        ASSERT_EQ(wks.GetExt(), ext);
        wks.RefreshWorkingDir();
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(wks.LoadWorkspace(message, nullptr)) << Narrow(message);
    }

    // Declaration order matters: the folder guard at the end takes its value from dir, so it must
    // come after it. Destruction runs in reverse, so that guard ends before dir does and the
    // options guard ends last.
    DefaultOptionsGuard guard;
    TempFolder dir;
    CWorkspaceFileSystem wks;
    mutable std::wstring m_ext;
    bool m_caseSensitive = false;
    CurrentFolderGuard m_folder{dir()};
};

TEST_F(WorkspaceStore, CreateReportsTheFileThatFailed)
{
    struct Case {
        const char* what;
        const wchar_t* ext;
        // A plain function pointer, which a lambda can become only if it captures nothing; that is
        // why the temporary folder is handed in as an argument.
        void (*spoil)(CNewProjectData&, const TempFolder&);
        int number;
        std::string argument;
    };
    // The first two rows have the same missing target but different numbers: .ppjx copies the
    // target beside the project, .ppjs reads its text. The other rows spoil the template, a
    // library and the place of the source.
    const Case cases[] = {
        {"target not copied", L".ppjx",
         [](CNewProjectData& d, const TempFolder& t) { d.m_targetFile = t("target/none.tgt"); }, 2055,
         "target/none.tgt"},
        {"target not read", L".ppjs",
         [](CNewProjectData& d, const TempFolder& t) { d.m_targetFile = t("target/none.tgt"); }, 2071,
         "target/none.tgt"},
        {"template not opened", L".ppjx",
         [](CNewProjectData& d, const TempFolder& t) { d.m_template = t("target/broken.plcprj"); }, 2061,
         "target/broken.plcprj"},
        {"library not copied", L".ppjx",
         [](CNewProjectData& d, const TempFolder& t) { d.m_libraries = {t("target/none.pll")}; }, 2055,
         "target/none.pll"},
        {"template source not written", L".ppjx",
         [](CNewProjectData& d, const TempFolder& t) { d.m_template = t("tpl/line.ppjx"); }, 2056, "prj/line.plc"},
    };
    // An unclosed tag, so the template exists but can't be parsed.
    dir.Write("target/broken.plcprj", "<plcProject");
    {
        // Makes an intact .ppjx project in tpl for the last row. It must be done before the rows
        // run, because each row sets its own options.
        InitOptions(L".ppjx");
        CNewProjectData data = Data(L".ppjx");
        data.m_folder = dir("tpl");
        fs::create_directories(dir.path() / "tpl");
        CPlcErrors errors;
        std::wstring path;
        CWorkspaceFileSystem maker;
        ASSERT_TRUE(maker.CreateWorkspace(data, path, errors));
    }
    // The folder stands there for all five rows, but the first four end with their own error, so
    // only the last one runs into it.
    fs::create_directories(dir.path() / "prj/line.plc"); // stands where the template's main source goes
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InitOptions(c.ext);
        CNewProjectData data = Data(c.ext);
        c.spoil(data, dir);
        CPlcErrors errors;
        std::wstring path;
        CWorkspaceFileSystem maker;
        EXPECT_FALSE(maker.CreateWorkspace(data, path, errors));
        // Exactly one error: creation stops at the first failure and doesn't add errors that
        // follow from it.
        ASSERT_EQ(errors.GetCount(), 1u);
        EXPECT_EQ(errors.FindIndex(0)->number, c.number);
        EXPECT_EQ(errors.FindIndex(0)->letter, L'P');
        // The argument is the full path. For the last row it names the file that was to be written
        // and not the template it came from.
        EXPECT_EQ(errors.FindIndex(0)->argument, dir(c.argument));
    }
}

TEST_F(WorkspaceStore, TemplateGivesItsKindAndContentToTheNewProject)
{
    struct Case {
        const wchar_t* templateExt;
        const wchar_t* defaultExt; // of the options in force: the template's extension wins
        bool archive;              // a custom project: the template is a source module archive
    };
    // The default differs from the template's kind in the first two rows, so a result that
    // followed the options would show. With a .ppjx template and no default set, the new file is
    // still plant.ppjx.
    const Case cases[] = {{L".plcprj", L".ppjx", false}, {L".ppjx", L"", false}, {L".abc", L".abc", true}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(c.templateExt));
        // An archive can't be made by Create directly: the project starts as .plcprj and is
        // written as .abc further down.
        Create(c.archive ? L".plcprj" : c.templateExt);
        wks.SetNote(L"template note");
        const bool multiple = std::wstring(c.templateExt) == L".ppjx";
        if (multiple) { // its sources are files beside the template, to be carried into the new folder
            wks.SetSourceContent(L"PROGRAM fromTemplate\nEND_PROGRAM\n");
            wks.AddAuxSource(L"notes.plc", L"(* notes *)\n", false, 0, false);
        }
        std::wstring message;
        // The template is read from disk, so the note and the sources have to be saved before it
        // is used.
        ASSERT_TRUE(wks.SaveWorkspace(nullptr, message, false, L""));
        std::wstring templatePath = wks.GetPathName();
        if (c.archive) {
            // The custom extension must be in force before the archive is written. The empty
            // password matters too, since an archive with one is refused as a custom project.
            InitOptions(c.templateExt);
            templatePath = dir("prj/line.abc");
            ASSERT_TRUE(wks.SaveSourceModuleFormat(templatePath, L""));
        }
        // A template without the strict checks turns them on (an archive keeps what it says).
        std::wstring text;
        // Receives the encoding of the file as it is read; it is passed back on writing so that
        // the edit doesn't change it.
        int type = 0;
        const std::wstring strict = L" strictPointerCheck=\"false\"";
        if (!c.archive) {
            ASSERT_TRUE(CFileManager::ReadFullFile(templatePath, text, &type));
            ASSERT_NE(text.find(strict), std::wstring::npos);
            // Takes the attribute out together with its leading space. The project said false
            // before, so the true expected below can only come from the missing attribute.
            ASSERT_TRUE(CFileManager::WriteFullFile(templatePath, text.erase(text.find(strict), strict.size()), type));
        }

        InitOptions(c.defaultExt);
        const std::string folder = "new" + std::to_string(n++);
        fs::create_directories(dir.path() / folder);
        CNewProjectData data = Data(c.templateExt);
        data.m_name = L"plant";
        data.m_folder = dir(folder);
        // The template carries T1, so finding T2 in the result shows that the caller's target
        // identity wins.
        data.m_targetId = L"T2";
        data.m_template = templatePath;
        // Creation runs while the current folder is neither the template's nor the new project's,
        // and it must leave that folder as it found it.
        CurrentFolderGuard elsewhere{dir()};
        const std::wstring before = qe::GetCurrentFolder();
        CPlcErrors errors;
        std::wstring path;
        CWorkspaceFileSystem maker;
        ASSERT_TRUE(maker.CreateWorkspace(data, path, errors));
        EXPECT_EQ(errors.GetCount(), 0u);
        EXPECT_EQ(qe::GetCurrentFolder(), before);
        EXPECT_EQ(path, dir(folder + "/plant" + Narrow(c.templateExt)));

        // Nested in the guard above and destroyed before it, so the folders are put back in the
        // right order at the end of each round.
        CurrentFolderGuard inside{dir(folder)};
        CWorkspaceFileSystem created;
        created.Init(path);
        ASSERT_TRUE(created.LoadWorkspace(message, nullptr)) << Narrow(message);
        EXPECT_EQ(created.GetNote(), L"template note");
        EXPECT_EQ(created.GetTargetID(), L"T2");
        // The template already has std.pll and the data names it again; the library must appear
        // once and not twice.
        EXPECT_EQ(created.GetNumLibs(), 1);
        // True for the two templates whose attribute was removed, false for the archive, which
        // still says false.
        EXPECT_EQ(created.GetCompilerOptions().IsEnableStrictPointerCheck(), !c.archive);
        if (multiple) {
            EXPECT_EQ(created.GetSourceContent(), L"PROGRAM fromTemplate\nEND_PROGRAM\n");
            ASSERT_EQ(created.GetNumAuxes(), 1);
            EXPECT_EQ(created.GetAuxFileContent(0), L"(* notes *)\n");
        }
        // Empties the fixture's workspace, because the next round calls Create on the same object.
        wks.Reset();
    }
}

TEST_F(WorkspaceStore, MultipleFileProjectSavesItsFilesAndStopsAtTheFirstFailedWrite)
{
    Create(L".ppjx");
    // The first load makes the empty main source; the target came along.
    EXPECT_EQ(dir.Read("prj/line.plc"), "");
    EXPECT_EQ(dir.Read("prj/plc.tgt"), "TARGET text\n");
    // The picture takes the project's name, plc.imgx becoming line.imgx, while target and library
    // keep their own.
    EXPECT_TRUE(dir.Exists("prj/line.imgx"));
    EXPECT_TRUE(dir.Exists("prj/std.pll"));

    // A Latin-1 sign next to Chinese characters: no single-byte encoding holds both, so the save
    // has to choose one that does.
    const std::wstring international = L"(* Temperatur \u00b0C \u6e29\u5ea6 *)\n";
    wks.AddAuxSource(L"notes.plc", international, false, 0, false);
    wks.SetSourceContent(L"PROGRAM main\nEND_PROGRAM\n");
    std::wstring message;
    ASSERT_TRUE(wks.SaveWorkspace(nullptr, message, false, L""));
    std::wstring read;
    ASSERT_TRUE(CFileManager::ReadFullFile(dir("prj/notes.plc"), read));
    EXPECT_EQ(read, international);
    // A backup keeps the file's name with a dollar sign added. The project file and the main
    // source each have one.
    EXPECT_TRUE(dir.Exists("prj/Backup/line.ppjx$"));
    EXPECT_TRUE(dir.Exists("prj/Backup/line.plc$"));
    EXPECT_FALSE(dir.Exists("prj/PreviousVersions")); // this kind keeps none

    // A second workspace reads the files from disk, so the text can't come from the memory of the
    // one that saved it.
    CWorkspaceFileSystem again;
    again.Init(dir("prj/line.ppjx"));
    ASSERT_TRUE(again.LoadWorkspace(message, nullptr));
    ASSERT_EQ(again.GetNumAuxes(), 1);
    EXPECT_EQ(again.GetAuxFileContent(0), international);

    // A write-protected main source stops the save before the project file.
    fs::copy_file(dir.path() / "prj/line.ppjx", dir.path() / "before.ppjx");
    // Leaves read permission only, so opening the main source for writing fails.
    fs::permissions(dir.path() / "prj/line.plc", fs::perms::owner_read);
    wks.SetSourceContent(L"PROGRAM changed\nEND_PROGRAM\n");
    wks.SetNote(L"changed note");
    EXPECT_FALSE(wks.SaveWorkspace(nullptr, message, false, L""));
    // The project file is written after the sources. As the save stopped before it, the file is
    // the same byte for byte and the changed note is not in it.
    EXPECT_EQ(Shell("cmp " + Quoted(dir, "before.ppjx") + " " + Quoted(dir, "prj/line.ppjx")), 0);
}

TEST_F(WorkspaceStore, SaveAsWritesNeitherBackupNorPreviousVersion)
{
    Create(L".plcprj");
    std::wstring message;
    // The third argument marks a save under a new name. The ordinary save below passes false for
    // the same project and makes both the backup and one archive.
    ASSERT_TRUE(wks.SaveWorkspace(nullptr, message, true, L".plcprj"));
    EXPECT_FALSE(dir.Exists("prj/Backup"));
    EXPECT_FALSE(dir.Exists("prj/PreviousVersions"));
    ASSERT_TRUE(wks.SaveWorkspace(nullptr, message, false, L""));
    EXPECT_TRUE(dir.Exists("prj/Backup/line.plcprj$"));
    EXPECT_EQ(CFileManager::FindFiles(dir("prj/PreviousVersions"), L"*.ZIP"), 1);
}

TEST_F(WorkspaceStore, MultipleFileSaveAsWritesEveryFileOrStopsBeforeTheProjectFile)
{
    Create(L".ppjx");
    // The target XML copied at creation is named by the project file and read back under its name.
    EXPECT_EQ(wks.GetTargetXMLFile(), L"plc.tgtx");
    ASSERT_TRUE(wks.GetTargetXMLContent());
    wks.AddAuxSource(L"notes.plc", L"(* notes *)\n", false, 0, false);
    wks.SetSourceContent(L"PROGRAM main\nEND_PROGRAM\n");
    // A protected library stays an archive in the copy.
    InitOptions(L".abc");
    const std::wstring protectedText = L"FUNCTION g : INT\nEND_FUNCTION\n";
    // The archive has the extension .abcpll, but the entry inside is named prot.pll and holds the
    // plain text that is compared at the end of the test.
    ASSERT_TRUE(
        CCustomOption::SaveFileCustom(dir("target/prot.abcpll"), L"prot.pll", protectedText, L"", fileTypeUtf8));
    ASSERT_TRUE(wks.AddLibraryFile(dir("target/prot.abcpll"), L"", true, false, false));
    // The copy takes the new name: its main source, target and target XML are named after it.
    struct Case {
        const char* what;
        const char* blocked; // a folder standing where this file goes makes its write fail
    };
    // Main source, target and target XML are blocked under the new name, copy; the auxiliary
    // source and the libraries keep their names, so they are blocked under those.
    const Case cases[] = {
        {"every file written", nullptr}, {"main source", "copy.plc"}, {"auxiliary source", "notes.plc"},
        {"target", "copy.tgt"},          {"library", "std.pll"},      {"protected library", "prot.abcpll"},
        {"target XML", "copy.tgtx"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = "as" + std::to_string(n++) + "/";
        fs::create_directories(dir.path() / folder);
        if (c.blocked)
            fs::create_directories(dir.path() / (folder + c.blocked));
        // A copy of the loaded workspace for each row, so that no failed save affects the next.
        // Init then changes the path and keeps the content.
        CWorkspaceFileSystem copy(wks);
        copy.Init(dir(folder + "copy.ppjx"));
        std::wstring message;
        // Only the row without a blocked file may succeed; each of the other six has to make the
        // whole save fail.
        EXPECT_EQ(copy.SaveWorkspace(nullptr, message, true, L".ppjx"), c.blocked == nullptr);
        // The project file comes last, so its presence means that all files it names were written.
        EXPECT_EQ(dir.Exists(folder + "copy.ppjx"), c.blocked == nullptr);
        // Looks in the folder of the copy and in the folder of the original, since a save under a
        // new name must make neither folder in either place.
        for (const std::string& where : {folder, std::string("prj/")}) {
            EXPECT_FALSE(dir.Exists(where + "Backup")) << where;
            EXPECT_FALSE(dir.Exists(where + "PreviousVersions")) << where;
        }
        if (c.blocked)
            continue;
        // Target and library must be copied byte for byte. The target XML is compared by content:
        // xmllint reports failure when the expression matches no node.
        EXPECT_EQ(Shell("cmp " + Quoted(dir, "target/plc.tgt") + " " + Quoted(dir, folder + "copy.tgt")), 0);
        EXPECT_EQ(Shell("cmp " + Quoted(dir, "target/std.pll") + " " + Quoted(dir, folder + "std.pll")), 0);
        EXPECT_EQ(Shell("xmllint --xpath '/target[@id=\"T1\"]' " + Quoted(dir, folder + "copy.tgtx")), 0);

        // The copy opens from its own folder with every text it had.
        CurrentFolderGuard inside{dir(folder)};
        CWorkspaceFileSystem again;
        again.Init(dir(folder + "copy.ppjx"));
        ASSERT_TRUE(again.LoadWorkspace(message, nullptr)) << Narrow(message);
        EXPECT_EQ(again.GetSourceContent(), L"PROGRAM main\nEND_PROGRAM\n");
        EXPECT_EQ(again.GetTargetContent(), L"TARGET text\n");
        EXPECT_EQ(again.GetTargetXMLFile(), L"copy.tgtx");
        ASSERT_EQ(again.GetNumAuxes(), 1);
        EXPECT_EQ(again.GetAuxFileContent(0), L"(* notes *)\n");
        ASSERT_EQ(again.GetNumLibs(), 2);
        EXPECT_EQ(again.GetLibraryFileContent(0), L"FUNCTION f : INT\nEND_FUNCTION\n");
        EXPECT_EQ(again.GetLibraryFileContent(1), protectedText);
        // The unzip test passes only if the copy is still an archive that opens with the custom ID
        // as its password, so the library was not written out as plain text.
        EXPECT_EQ(
            Shell("unzip -P '" + Narrow(CCustomOption::GetCustomID()) + "' -t " + Quoted(dir, folder + "prot.abcpll")),
            0);
    }
}

TEST_F(WorkspaceStore, PreviousVersionsRotateByTheDateInTheName)
{
    // Must stand before the save, which reads the limit. Four archives are there and the new one
    // would be the fifth; with a limit of 3, two have to go.
    MaxPreviousVersions keep(3);
    Create(L".plcprj");
    // The archives are written within moments of each other and not in the order of their names,
    // so only the date in the name can tell which is oldest.
    dir.Write("prj/PreviousVersions/line_240101_120000.ZIP", "x");
    dir.Write("prj/PreviousVersions/line_230101_120000.ZIP", "x"); // the oldest
    dir.Write("prj/PreviousVersions/line_250101_120000.ZIP", "x");
    dir.Write("prj/PreviousVersions/foreign.ZIP", "x");
    std::wstring message;
    // The save may cross into another second, so the times before and after bound the possible
    // names and the loop below tries each second between them.
    const std::time_t before = std::time(nullptr);
    ASSERT_TRUE(wks.SaveWorkspace(nullptr, message, false, L""));
    const std::time_t after = std::time(nullptr);

    // Oldest first until, with the new one, three stand there; a foreign name counts but stays.
    EXPECT_FALSE(dir.Exists("prj/PreviousVersions/line_230101_120000.ZIP"));
    EXPECT_FALSE(dir.Exists("prj/PreviousVersions/line_240101_120000.ZIP"));
    EXPECT_TRUE(dir.Exists("prj/PreviousVersions/line_250101_120000.ZIP"));
    EXPECT_TRUE(dir.Exists("prj/PreviousVersions/foreign.ZIP"));
    EXPECT_EQ(CFileManager::FindFiles(dir("prj/PreviousVersions"), L"*.ZIP"), 3);
    // Named as date(1) names the second of the save.
    bool named = false;
    for (std::time_t t = before; t <= after; ++t) {
        std::string stamp(64, '\0');
        // The name carries two digits each for year, month and day, then the local time:
        // 240101_120000 is noon on 1 January 2024.
        std::FILE* pipe = ::popen(("date -d @" + std::to_string(t) + " +%y%m%d_%H%M%S").c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        // Cuts the buffer to the number of bytes read; the newline that date prints is removed
        // after that.
        stamp.resize(std::fread(stamp.data(), 1, stamp.size(), pipe));
        ::pclose(pipe);
        while (!stamp.empty() && stamp.back() == '\n')
            stamp.pop_back();
        const std::string archive = "prj/PreviousVersions/line_" + stamp + ".ZIP";
        if (dir.Exists(archive)) {
            named = true;
            // The status of a pipeline is that of grep, so 0 means the listing of the archive
            // names the project file.
            EXPECT_EQ(Shell("unzip -l " + Quoted(dir, archive) + " | grep -q 'line.plcprj'"), 0);
        }
    }
    EXPECT_TRUE(named);

    // A file in the place of the folder: no archive, the save goes on.
    fs::remove_all(dir.path() / "prj/PreviousVersions");
    dir.Write("prj/PreviousVersions", "not a folder");
    // A missing archive of the previous version doesn't make the save fail, and the file in the
    // way is left as it was.
    EXPECT_TRUE(wks.SaveWorkspace(nullptr, message, false, L""));
    EXPECT_EQ(dir.Read("prj/PreviousVersions"), "not a folder");
}

TEST_F(WorkspaceStore, BackupIsCheckedAndRestoredSafely)
{
    Create(L".plcprj");
    EXPECT_FALSE(wks.ExistsBackup());
    wks.GenerateBackup();
    EXPECT_TRUE(wks.ExistsBackup());
    // An empty backup file doesn't count as a backup, although it exists under the right name.
    dir.Write("prj/Backup/line.plcprj$", "");
    EXPECT_FALSE(wks.ExistsBackup());

    // Writes the backup anew over the empty one; its bytes are kept to compare with the restored
    // file.
    wks.GenerateBackup();
    const std::string backup = dir.Read("prj/Backup/line.plcprj$");
    dir.Write("prj/line.plcprj", "current");
    // Where "Restore" cannot take the safety copy (a file holds its name) nothing is replaced.
    dir.Write("prj/Restore", "in the way");
    std::wstring output;
    // The current file is copied to Restore before the backup replaces it. That copy can't be made
    // here, so the project file stays and the output names it.
    wks.RestoreBackup(&output);
    EXPECT_EQ(dir.Read("prj/line.plcprj"), "current");
    EXPECT_NE(output.find(L"line.plcprj"), std::wstring::npos);

    fs::remove(dir.path() / "prj/Restore");
    wks.RestoreBackup();
    EXPECT_EQ(dir.Read("prj/line.plcprj"), backup);
    // The replaced text is still available in Restore, under the file's own name without the
    // dollar sign.
    EXPECT_EQ(dir.Read("prj/Restore/line.plcprj"), "current");
    wks.ClearBackup();
    wks.ClearRestore();
    EXPECT_FALSE(dir.Exists("prj/Backup") || dir.Exists("prj/Restore"));
}

TEST_F(WorkspaceStore, OldTextProjectIsConvertedOnItsFirstSave)
{
    // Conversion renames and writes files beside the project, so it works on a copy of the test
    // data.
    fs::copy(fs::path(QE_TEST_DATA) / "store" / "oldproject", dir.path() / "old");
    dir.Write("old/plant.img", "image");
    dir.Write("old/plant.ppc", "COMMCONF = \"sim\"\n");
    wks.Init(dir("old/plant.ppj"));
    std::wstring message;
    ASSERT_TRUE(wks.LoadWorkspace(message, nullptr)) << Narrow(message);

    // Has to run before the save: it sets the old files aside under _OLD names, and the save then
    // writes the project in the new format.
    ASSERT_TRUE(wks.BeforeSaveWorkspace(message));
    EXPECT_EQ(message, qe::store::FormatString(20220, std::wstring(L".ppj"), CCustomOption::GetDefaultExtension()));
    for (const char* old : {"old/plant_OLD.ppj", "old/plant_OLD.ppc", "old/plant_OLD.plc", "old/plant_OLD.img"})
        EXPECT_TRUE(dir.Exists(old)) << old;
    EXPECT_TRUE(dir.Exists("old/plant.img")); // copied, not moved
    // The old project file must name the renamed source, or it could no longer be opened; loading
    // it further down relies on this line.
    EXPECT_NE(dir.Read("old/plant_OLD.ppj").find("SOURCE = plant_OLD.plc"), std::string::npos);
    ASSERT_TRUE(wks.SaveWorkspace(nullptr, message, false, L""));
    EXPECT_TRUE(dir.Exists("old/plant" + Narrow(CCustomOption::GetDefaultExtension())));

    CWorkspaceFileSystem old;
    old.Init(dir("old/plant_OLD.ppj"));
    ASSERT_TRUE(old.LoadWorkspace(message, nullptr)) << Narrow(message);
    // The line ends of the old source are kept as CR LF.
    EXPECT_EQ(old.GetSourceContent(), L"PROGRAM main\r\nEND_PROGRAM\r\n");

    // A parser that stops says where.
    dir.Write("old/bad.ppj", "PARFILE = x\n");
    CWorkspaceFileSystem bad;
    bad.Init(dir("old/bad.ppj"));
    EXPECT_FALSE(bad.LoadWorkspace(message, nullptr));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // message begins with the place of the error.
    EXPECT_EQ(message.rfind(L"\nINFO: (", 0), 0u) << Narrow(message);
    EXPECT_EQ(message.back(), L'\n');

    bad.Init(dir("old/bad.xyz"));
    EXPECT_FALSE(bad.LoadWorkspace(message, nullptr));
    // A different failure from the one above: the caller gets a fixed text and no position.
    EXPECT_EQ(message, qe::store::LoadString(20105));
}

TEST_F(WorkspaceStore, CustomArchivesOpenByTheirPasswordEntry)
{
    Create(L".plcprj");
    InitOptions(L".abc");
    // A project saved as a protected source module, then offered under both extensions.
    ASSERT_TRUE(wks.SaveSourceModuleFormat(dir("prj/line.abc"), L"secret"));
    // Both names hold the same bytes, so the different results below come from the extension
    // alone.
    fs::copy_file(dir.path() / "prj/line.abc", dir.path() / "prj/line.rsm");
    std::wstring message;
    CWorkspaceFileSystem custom;
    custom.Init(dir("prj/line.abc"));
    // As a custom project the archive is refused because it was saved with a password; as .rsm the
    // same archive loads without being asked for one.
    EXPECT_FALSE(custom.LoadWorkspace(message, nullptr));
    EXPECT_EQ(message, qe::store::LoadString(20105));
    CWorkspaceFileSystem rsm;
    rsm.Init(dir("prj/line.rsm"));
    ASSERT_TRUE(rsm.LoadWorkspace(message, nullptr)) << Narrow(message);
    EXPECT_EQ(rsm.GetTargetID(), L"T1");

    // A custom project is itself an archive, and so is its backup.
    ASSERT_TRUE(wks.SaveSourceModuleFormat(dir("prj/plain.abc"), L""));
    CWorkspaceFileSystem plain;
    plain.Init(dir("prj/plain.abc"));
    // Saved without a password, the same kind of archive opens as a project.
    ASSERT_TRUE(plain.LoadWorkspace(message, nullptr)) << Narrow(message);
    plain.GenerateBackup();
    EXPECT_EQ(
        Shell("unzip -P '" + Narrow(CCustomOption::GetCustomID()) + "' -t " + Quoted(dir, "prj/Backup/plain.abc$")), 0);
}

// The source module holds the project file as it is saved, in UTF-16 with its mark: a plain ASCII project (put into
// UTF-16 byte by byte), one held as ASCII bytes since it was read, and one with other characters (through wide text).
TEST_F(WorkspaceStore, TheSourceModuleHoldsTheSavedProjectFileInUtf16)
{
    Create(L".plcprj");
    // The entity and the CDATA section would show a module that was built by parsing the text and
    // writing it again: both have to arrive as they stand.
    const std::wstring ascii = L"<main><programs><program name=\"A&amp;B\"><body><![CDATA[x := 1;]]></body></program>"
                               L"</programs></main>";
    // Covers UTF-8 sequences of two, three and four bytes. The last character lies beyond 16 bits,
    // so UTF-16 needs the pair D83D DE00 for it.
    const std::wstring other = L"<main><programs><program name=\"Gr\u00f6\u00dfe\u4e2d\U0001F600\"></program>"
                               L"</programs></main>";
    // Round 1 sets no text: it reads back what round 0 wrote, so the same content goes through the
    // path for bytes held since loading.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round == 0)
            wks.SetSourceContent(std::wstring(ascii));
        if (round == 2)
            wks.SetSourceContent(std::wstring(other));
        // The backup is the project file as it is saved.
        wks.GenerateBackup();
        // Gives the expected bytes without a save, and is also the file that round 1 loads.
        fs::copy_file(dir.path() / "prj/Backup/line.plcprj$", dir.path() / "prj/line.plcprj",
                      fs::copy_options::overwrite_existing);
        std::wstring message;
        if (round == 1) {
            // Read back: the workspace now holds its main section as the file's bytes.
            wks.Init(dir("prj/line.plcprj"));
            wks.RefreshWorkingDir();
            ASSERT_TRUE(wks.LoadWorkspace(message, nullptr)) << Narrow(message);
            // Makes sure that round 1 really takes the path for ASCII bytes; if the text were held
            // wide, the round would only repeat round 0.
            ASSERT_NE(wks.GetSourceContentText().AsciiBytes(), nullptr);
        }
        ASSERT_TRUE(wks.SaveSourceModuleFormat(dir("prj/module.rsm"), L"pw"));
        int status = -1;
        // The archive is opened with the custom ID and not with "pw", so the module's password is
        // not the one that encrypts the archive. The -p option prints the bare bytes of the entry.
        const std::string entry = RunCommand("unzip -p -P '" + Narrow(CCustomOption::GetCustomID()) + "' " +
                                                 Quoted(dir, "prj/module.rsm") + " line.plcprj",
                                             status);
        ASSERT_EQ(status, 0);
        const std::string file = dir.Read("prj/line.plcprj");
        EXPECT_NE(file.find(round == 2 ? "Gr\xC3\xB6" : "A&amp;B"), std::string::npos);
        // The expected entry is the UTF-8 file decoded and encoded again as UTF-16, so a missing
        // mark or a changed character fails the comparison.
        EXPECT_EQ(entry, qe::store::EncodeText(qe::Utf8ToWide(file), fileTypeUtf16));
    }
}

TEST_F(WorkspaceStore, IdentityFollowsContentNotPlace)
{
    wks.Init(dir("prj/a.plcprj"));
    wks.AddAuxSource(L"aux.plc", L"one", false, 0, false);
    const std::uint32_t first = wks.GetWorkspaceID();
    // The copy has the same content and file name and differs only in its folder, which must not
    // count towards the identity.
    CWorkspaceFileSystem moved(wks);
    moved.Init(dir("elsewhere/a.plcprj"));
    EXPECT_EQ(moved.GetWorkspaceID(), first);
    // The name of the auxiliary source stays the same and only its text changes, and that alone
    // has to give another identity.
    wks.SetAuxFileContent(0, L"two");
    EXPECT_NE(wks.GetWorkspaceID(), first);
}
} // namespace

namespace {
// The example project lies outside the test data, three folders up, and is the one shipped in the
// source tree; tests must only read it there.
const fs::path kExample = fs::path(QE_TEST_DATA) / ".." / ".." / ".." / "examples" / "conveyor";

TEST(ExampleProject, IsWhatCreateMakesAndSavesUnchanged)
{
    DefaultOptionsGuard guard;
    // There is no fixture here, so the options are set by hand; the empty extension gives .plcprj,
    // as the path below shows.
    InitOptions(L"");
    TempFolder dir;
    CNewProjectData data;
    data.m_name = L"conveyor";
    data.m_folder = dir();
    data.m_targetFile = qe::WideFromUtf8((kExample / "target" / "two_tasks.tgt").string());
    data.m_targetId = L"ArmCortex";
    data.m_imageFile = qe::WideFromUtf8((kExample / "target" / "arm32.imgx").string());
    CPlcErrors errors;
    std::wstring path;
    CWorkspaceFileSystem maker;
    ASSERT_TRUE(maker.CreateWorkspace(data, path, errors));
    EXPECT_EQ(path, dir("conveyor.plcprj"));
    const std::string example = "'" + (kExample / "conveyor.plcprj").string() + "'";
    // Only asks whether the example is well-formed XML; its meaning is covered by loading it.
    EXPECT_EQ(Shell("xmllint --noout " + example), 0);
    CWorkspaceFileSystem created;
    created.Init(path);
    std::wstring message;
    ASSERT_TRUE(created.LoadWorkspace(message, nullptr)) << Narrow(message);
    // The target is recorded by its bare file name, although it was given with a full path.
    EXPECT_EQ(created.GetTargetFile(), L"two_tasks.tgt");
    // The picture came in as arm32.imgx and must stand under the project's name with the same
    // bytes as in the example.
    EXPECT_EQ(Shell("cmp " + Quoted(dir, "conveyor.imgx") + " '" + (kExample / "conveyor.imgx").string() + "'"), 0);

    // The example (a new project as its first save left it) opens, and a save writes the same bytes again.
    fs::copy(kExample, dir.path() / "copy", fs::copy_options::recursive);
    CWorkspaceFileSystem wks;
    wks.Init(dir("copy/conveyor.plcprj"));
    ASSERT_TRUE(wks.LoadWorkspace(message, nullptr)) << Narrow(message);
    EXPECT_NE(wks.GetTargetContent().find(L"TASK Slow"), std::wstring::npos);
    // Saving as under the same name overwrites the copied project file without making a backup or
    // a previous version. The comparison below then shows that loading and saving lose and reorder
    // nothing.
    ASSERT_TRUE(wks.SaveWorkspace(nullptr, message, true, L".plcprj"));
    EXPECT_EQ(Shell("cmp " + Quoted(dir, "copy/conveyor.plcprj") + " " + example), 0);
}
} // namespace
