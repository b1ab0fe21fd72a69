/*
 * Runs CProjectCommands against a fake host that answers from flags and logs the steps it is told
 * to take. The order under test is that of a close: settle unsaved data first, then close the
 * windows, save the workspace status and close the project manager. Opening a project goes through
 * the same close and stops if that is refused. The fake changes its flags as it saves, closes and
 * opens, so later commands on the same host see the result. The last test covers the free
 * functions for titles and folders.
 */
#include "Dravonix/shell/core/ProjectCommands.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeShell/core/FrameworkAppCore.h"
#include "QeTest/TempFolder.h"

using namespace prjcmd;

namespace {
// The defaults describe an open, modified and writable project where each step succeeds and
// questions are answered with Yes. A test changes just the flags its case is about.
struct FakeHost : IProjectHost {
    bool open = true, modified = true, docsModified = false, readOnly = false, batchDownload = false,
         changeTarget = false, saveWorks = true, downloadOk = true, managerCloses = true, opens = true,
         status = true;
    int answer = IDYES;
    std::vector<std::string> log;

    bool HasPrjManager() const override { return true; }
    bool IsProjectOpen() const override { return open; }
    bool IsPrjManagerModified() const override { return modified; }
    bool AnyDocumentModified() const override { return docsModified; }
    // Used when the user answers No: the changes count as dropped, so nothing asks about them
    // again.
    void ClearModifiedFlags() override
    {
        modified = false;
        log.push_back("clear");
    }
    void SaveAllDocuments() override { log.push_back("docs"); }
    // A failed write leaves the project modified, as a real one would be. The "(box1515)" in the
    // entry stands for the message the save shows by itself; no MessageBox call is made for it
    // here.
    bool SaveProject(bool) override
    {
        log.push_back(saveWorks ? "write" : "write-failed(box1515)");
        if (saveWorks)
            modified = false;
        return saveWorks;
    }
    int MessageBox(unsigned id, unsigned) override
    {
        log.push_back("box" + std::to_string(id));
        return answer;
    }
    void InternalFault(int) override { log.push_back("fault"); }
    // Not logged, so a refusal here leaves the log empty.
    bool DownloadBeforeDisconnection() override { return downloadOk; }
    bool IsBatchDownload() const override { return batchDownload; }
    bool IsChangeTargetPending() const override { return changeTarget; }
    void CloseWindowsAndDebugPoints() override { log.push_back("windows"); }
    bool IsReadOnly() const override { return readOnly; }
    bool HasWorkspaceStatus() const override { return status; }
    void SaveWorkspaceStatus() override { log.push_back("wkpx"); }
    void DropWorkspaceStatus() override { status = false; }
    void DropProjectHelpers() override {}
    // The project stays open when the manager refuses, which the tests can read from the open
    // flag.
    bool ClosePrjManager(bool) override
    {
        log.push_back("close");
        if (managerCloses)
            open = false;
        return managerCloses;
    }
    void RestoreDefaultLayout() override {}
    // A failed opening leaves no project open. AfterOpen has its own entry, so "recent" shows
    // whether the path was treated as opened.
    bool OpenPrjManager(const std::wstring&) override
    {
        log.push_back("open");
        open = opens;
        return opens;
    }
    void AfterOpen(const std::wstring&) override { log.push_back("recent"); }
};
using Log = std::vector<std::string>;
} // namespace

TEST(ProjectCommands, CloseAnswersOfTheSaveQuestion)
{
    // Yes saves the documents before the project file is written. No clears the flags in place of
    // saving and closes all the same. Cancel leaves the box as the sole entry, so no window was
    // touched.
    const struct {
        int answer;
        bool closed;
        Log log;
    } rows[] = {
        {IDYES, true, {"box1514", "docs", "write", "windows", "wkpx", "close"}},
        {IDNO, true, {"box1514", "clear", "windows", "wkpx", "close"}},
        {IDCANCEL, false, {"box1514"}},
    };
    for (const auto& row : rows) {
        FakeHost host;
        host.answer = row.answer;
        CProjectCommands commands(host);
        EXPECT_EQ(row.closed, commands.CloseProject(true)) << row.answer;
        EXPECT_EQ(row.log, host.log);
        EXPECT_EQ(!row.closed, host.open);
    }
}

// A failed write stops the close with one message (the save's own), not a second one here.
TEST(ProjectCommands, FailedWriteStopsTheClose)
{
    FakeHost host;
    host.saveWorks = false;
    CProjectCommands commands(host);
    // With false the save runs without a question. Its failure is reported as IDCANCEL, the same
    // value as a user's cancel, so a caller needs one check to stop in both cases. The first two
    // log entries below come from this call, the other three from CloseProject.
    EXPECT_EQ(IDCANCEL, commands.SaveModifiedProject(false));
    EXPECT_FALSE(commands.CloseProject(true));
    EXPECT_EQ((Log{"docs", "write-failed(box1515)", "box1514", "docs", "write-failed(box1515)"}), host.log);
    EXPECT_TRUE(host.open);
}

// An extension's save pair, as the framework's extension manager keeps it: asked by Save and by the close's
// question, kept across closes and opens, and a failed save keeps the project open.
TEST(ProjectCommands, ExternalSavePairs)
{
    FakeHost host;
    // With the project itself unmodified, just the extension's data can cause a question or a
    // save.
    host.modified = false;
    qe::shell::CQeFrameworkAppCore app;
    qe::shell::CExtensionMng& extensions = app.GetExtensionMng();
    CProjectCommands commands(host);
    commands.SetExtensions(&extensions);
    bool unsaved = true, saveWorks = true;
    int saves = 0;
    // The first function tells whether there is unsaved data, the second saves it. Both capture by
    // reference, so the test steers them through unsaved and saveWorks, and those must outlive the
    // calls. A failed save leaves unsaved set.
    extensions.AddExternalSave(nullptr, [&] { return unsaved; }, [&] {
        ++saves;
        unsaved = !saveWorks;
        return saveWorks;
    });
    // Cancel of the question keeps the old project open and saves nothing.
    host.answer = IDCANCEL;
    // The question appears although the host reports nothing modified, because the extension was
    // asked too.
    EXPECT_FALSE(commands.CloseProject(true));
    EXPECT_EQ(0, saves);
    // Only the extension's data: its save runs, the project file is not written.
    host.log.clear();
    EXPECT_EQ(IDYES, commands.SaveModifiedProject(false));
    EXPECT_EQ(1, saves);
    EXPECT_EQ(Log{}, host.log);
    // Nothing to save: no question.
    EXPECT_EQ(IDYES, commands.SaveModifiedProject(true));
    EXPECT_EQ(Log{}, host.log);
    // A failed save of the extension's project: Yes to the question does not close, the project stays.
    unsaved = true;
    saveWorks = false;
    host.answer = IDYES;
    // The extension's save was tried, which makes two saves, but its failure stops the close
    // before the windows are touched.
    EXPECT_FALSE(commands.CloseProject(true));
    EXPECT_EQ(2, saves);
    EXPECT_TRUE(host.open);
    EXPECT_EQ(Log{"box1514"}, host.log);
    // The pair outlives the close: after a reopen the next save still asks it.
    saveWorks = true;
    // The data is still unsaved from the failed attempt, so this close saves it for the third time
    // and then goes through.
    EXPECT_TRUE(commands.CloseProject(true));
    EXPECT_EQ(3, saves);
    EXPECT_EQ(1u, extensions.ExternalSaveCount());
    host.open = true;
    unsaved = true;
    EXPECT_EQ(IDYES, commands.SaveModifiedProject(false));
    EXPECT_EQ(4, saves);
}

TEST(ProjectCommands, ReadOnlyProjectKeepsItsWorkspaceStatus)
{
    FakeHost host;
    host.readOnly = true;
    // Keeps the save question out of this case. The missing "wkpx" is then due to the read-only
    // flag alone.
    host.modified = false;
    CProjectCommands commands(host);
    EXPECT_TRUE(commands.CloseProject(true));
    EXPECT_EQ((Log{"windows", "close"}), host.log);
}

TEST(ProjectCommands, BatchRunsAskNothing)
{
    {
        FakeHost host; // a batch download: no question, no save
        // The project is still modified here, yet it is closed without a box and without a write.
        host.batchDownload = true;
        CProjectCommands commands(host);
        EXPECT_TRUE(commands.CloseProject(true));
        EXPECT_EQ((Log{"windows", "wkpx", "close"}), host.log);
    }
    {
        FakeHost host; // a target change saves without asking
        // Unlike a batch download, a pending target change keeps the modifications: they are
        // written first, just without box 1514.
        host.changeTarget = true;
        CProjectCommands commands(host);
        EXPECT_TRUE(commands.CloseProject(true));
        EXPECT_EQ((Log{"docs", "write", "windows", "wkpx", "close"}), host.log);
    }
    {
        FakeHost host; // the download before disconnection refused
        // The refusal comes before the save question, so the log is empty even though the project
        // is modified.
        host.downloadOk = false;
        CProjectCommands commands(host);
        EXPECT_FALSE(commands.CloseProject(true));
        EXPECT_EQ(Log{}, host.log);
    }
}

// A refused close stops the opening of another project.
TEST(ProjectCommands, OpenAfterRefusedCloseOpensNothing)
{
    FakeHost host;
    host.answer = IDCANCEL;
    CProjectCommands commands(host);
    // The close of the current project comes first. Cancel in its question makes OpenProject
    // return false, and the log holds no "open".
    EXPECT_FALSE(commands.OpenProject(L"/p/b.plcprj"));
    EXPECT_EQ(Log{"box1514"}, host.log);
    host.answer = IDNO;
    host.log.clear();
    EXPECT_TRUE(commands.OpenProject(L"/p/b.plcprj"));
    EXPECT_EQ((Log{"box1514", "clear", "windows", "wkpx", "close", "open", "recent"}), host.log);
    // No project is open and nothing is modified now, so the opening starts at once. Its failure
    // returns false and keeps the path from AfterOpen.
    host.open = false;
    host.opens = false;
    host.log.clear();
    EXPECT_FALSE(commands.OpenProject(L"/p/c.plcprj"));
    EXPECT_EQ(Log{"open"}, host.log);
}

TEST(ProjectCommands, SaveIgnoredDuringSaveAs)
{
    FakeHost host;
    CProjectCommands commands(host);
    // While this flag is set a save command is dropped, not queued: after the reset it takes a new
    // command to save.
    commands.SetSavingAs(true);
    commands.OnSaveProject();
    EXPECT_EQ(Log{}, host.log);
    commands.SetSavingAs(false);
    commands.OnSaveProject();
    EXPECT_EQ((Log{"docs", "write"}), host.log);
}

TEST(ProjectCommands, TitlesAndPaths)
{
    RegisterDravonixShellStrings();
    EXPECT_EQ(L"conveyor - Ix-Vento", ProjectTitle(L"Ix-Vento", L"conveyor", false, false));
    EXPECT_EQ(L"conveyor(READ ONLY) - Ix-Vento", ProjectTitle(L"Ix-Vento", L"conveyor", true, false));
    // The last argument outweighs the others: both the given name and the read-only mark
    // disappear.
    EXPECT_EQ(L"No name - Ix-Vento", ProjectTitle(L"Ix-Vento", L"conveyor", true, true));
    EXPECT_EQ(L"/home/u/P/P.plcprj", SaveAsPathName(L"/home/u", L"P", L".plcprj"));
    // A trailing slash in the folder gives the same path, without a doubled separator.
    EXPECT_EQ(L"/home/u/P/P.plcprj", SaveAsPathName(L"/home/u/", L"P", L".plcprj"));
    TempFolder temp;
    const std::wstring base = temp.path().wstring();
    // The choice runs in order: the last folder if there is one, then the default folder if it
    // exists on disk, then the home folder.
    EXPECT_EQ(L"/last", InitialProjectFolder(L"/last", base, L"/home"));
    EXPECT_EQ(base, InitialProjectFolder(L"", base, L"/home"));
    EXPECT_EQ(L"/home", InitialProjectFolder(L"", base + L"/missing", L"/home"));
    // Save As into an existing folder does nothing.
    EXPECT_TRUE(CreateSaveAsFolder(base + L"/New"));
    EXPECT_FALSE(CreateSaveAsFolder(base + L"/New"));
    // Missing parents are not created, so this fails as well.
    EXPECT_FALSE(CreateSaveAsFolder(base + L"/no/such/parent"));
}
