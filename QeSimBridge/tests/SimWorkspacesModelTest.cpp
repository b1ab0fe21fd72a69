// The rules of the workspace dialog on real files in a temporary project folder: names and extensions of a new
// workspace, the names the owner's list keeps, files chosen elsewhere, deleting and vanished files, and the
// workspace file's target fixed before it is opened (read back with xmllint).
#include <fstream>

#include <gtest/gtest.h>

#include "QeSimBridge/SimBridgeStrings.h"
#include "QeSimBridge/SimWorkspacesModel.h"
#include "QeSimBridge/WorkspaceTarget.h"
#include "QeTest/ProgramErrors.h"
#include "QeTest/RunCommand.h"
#include "XmlRead.h"
#include "QeTest/TempFolder.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {
// Stands in for the person at the dialog. Each question and error is kept in the order it came,
// and a question is answered with whatever answer holds at that moment, so a test picks OK or
// Cancel before the call and compares the exact texts afterwards.
struct FakeUser : CSimDialogUser {
    bool AskOkCancel(const std::wstring& text) override
    {
        questions.push_back(text);
        return answer;
    }
    void ShowError(const std::wstring& text) override { errors.push_back(text); }
    bool answer = true;
    std::vector<std::wstring> questions, errors;
};

// GoogleTest builds a new fixture object for each test, so the project folder, the recorded texts
// and the answer start afresh every time. Within one test they are shared by all models made
// there.
class SimWorkspaces : public testing::Test {
protected:
    std::wstring Folder() const { return project(std::string()); }
    std::wstring Path(const std::string& relative) const { return project(relative); }
    TempFolder project;
    FakeUser user;
};

} // namespace

TEST_F(SimWorkspaces, NewWorkspaceNamesGetTheExtensionAndAreKeptRelative)
{
    // The folder sub has to exist on disk, or the line2 case would be refused like the one with
    // the folder "missing".
    project.Write("sub/.keep", "");
    project.Write("taken.WKSX", "<Workspace/>");
    // Where this second folder lies is known only at run time, so the far case works out its
    // expected relative name with fs::relative instead of spelling it out.
    TempFolder elsewhere;
    // Refused rows leave relative and full empty, because the loop goes on to the next row before
    // it reads them.
    const struct {
        const char* why;
        std::wstring name, directory;
        bool accepted;
        std::wstring relative, full; // full: relative to the project folder unless absolute
    } cases[] = {
        {"a bare name in the project folder", L"plant", Folder(), true, L"plant.WKSX", L"plant.WKSX"},
        {"the extension in lower case stays as typed", L"plant.wksx", Folder(), true, L"plant.wksx", L"plant.wksx"},
        {"the folder without its closing slash", L"line2", Path("sub"), true, L"sub/line2.WKSX", L"sub/line2.WKSX"},
        {"a folder outside the project", L"far", elsewhere(std::string()), true,
         fs::relative(elsewhere.path() / "far.WKSX", project.path()).wstring(), elsewhere(std::string("far.WKSX"))},
        {"no name", L"", Folder(), false, {}, {}},
        {"no folder", L"plant", L"", false, {}, {}},
        {"a folder that does not exist", L"plant", Path("missing"), false, {}, {}},
        {"a name with a folder in it", L"sub/plant", Folder(), false, {}, {}},
        {"a file that exists", L"taken", Folder(), false, {}, {}},
    };
    for (const auto& c : cases) {
        // A new empty list and model for each row, so an accepted name can't influence the next
        // one. The user is shared, so its errors are cleared by hand.
        std::vector<std::wstring> list;
        user.errors.clear();
        CSimWorkspacesModel model(list, Folder(), user);
        // An empty list starts the dialog in Create mode; the next test shows that a list with
        // names starts it in Open mode.
        EXPECT_EQ(model.InitialMode(), CSimWorkspacesModel::Mode::Create) << c.why;
        EXPECT_EQ(model.AcceptCreate(c.name, c.directory), c.accepted) << c.why;
        if (!c.accepted) {
            // A refusal must give exactly one message. ASSERT leaves the whole test when the count
            // differs, so the rows after it are then not tried.
            ASSERT_EQ(user.errors.size(), 1u) << c.why;
            continue;
        }
        EXPECT_TRUE(user.errors.empty()) << c.why;
        EXPECT_EQ(model.ResultMode(), CSimWorkspacesModel::Mode::Create) << c.why;
        EXPECT_EQ(model.RelativeName(), c.relative) << c.why;
        // Compared as files, not as texts: full is first resolved against the project folder, so
        // "sub/line2.WKSX" becomes a path below it, while the far case is absolute already.
        EXPECT_TRUE(SameSimWorkspaceFile(model.FullPath(), SimWorkspaceFullPath(c.full, Folder()))) << c.why;
        EXPECT_TRUE(list.empty()) << c.why << ": the simulator makes the file, the bridge lists it";
    }
    // The messages: the unusable path, and the existing file named in full.
    std::vector<std::wstring> list;
    CSimWorkspacesModel model(list, Folder(), user);
    // The last row of the table was a refusal and left its message behind; without this the
    // comparison below would find three texts instead of two.
    user.errors.clear();
    model.AcceptCreate(L"", Folder());
    model.AcceptCreate(L"taken", Folder());
    // Only "taken" was typed, yet the message names taken.WKSX: the extension is added before the
    // model looks for an existing file.
    EXPECT_EQ(user.errors, (std::vector<std::wstring>{L"Invalid path specified",
                                                      L"Workspace " + Path("taken.WKSX") + L"\nalready exists!"}));
}

TEST_F(SimWorkspaces, ChosenFilesAreListedOnceAsFilesNotAsTexts)
{
    project.Write("a.WKSX", "x");
    project.Write("A.WKSX", "x"); // another file on this system
    project.Write("sub/b.WKSX", "x");
    // The order matters, since the calls below answer with positions in this list: sub/b.WKSX is 0
    // and a.WKSX is 1.
    std::vector<std::wstring> list{L"sub/b.WKSX", L"a.WKSX"};
    // A slash is added to the folder here; the name added later must still come out as plain
    // "A.WKSX".
    CSimWorkspacesModel model(list, Folder() + L"/", user);
    EXPECT_EQ(model.InitialMode(), CSimWorkspacesModel::Mode::Open);
    // Listed already, by another spelling of its path: its line is selected, nothing added.
    EXPECT_EQ(model.AddChosenFile(Path("sub/../sub/b.WKSX")), 0);
    EXPECT_EQ(model.AddChosenFile(Path("a.WKSX")), 1);
    EXPECT_EQ(list, (std::vector<std::wstring>{L"sub/b.WKSX", L"a.WKSX"}));
    // Differing in letter case only: a file of its own, added at the head.
    EXPECT_EQ(model.AddChosenFile(Path("A.WKSX")), 0);
    EXPECT_EQ(list, (std::vector<std::wstring>{L"A.WKSX", L"sub/b.WKSX", L"a.WKSX"}));
    // The new head moved the older lines down by one, so a.WKSX, at 1 before, is now at 2.
    EXPECT_TRUE(model.AcceptOpen(2));
    EXPECT_EQ(model.ResultMode(), CSimWorkspacesModel::Mode::Open);
    EXPECT_EQ(model.RelativeName(), L"a.WKSX");
    EXPECT_EQ(model.FullPath(), Path("a.WKSX"));
    EXPECT_FALSE(model.AcceptOpen(-1)) << "no line selected";
    // Even the refused open with -1 stays silent: it shows neither a question nor an error.
    EXPECT_TRUE(user.questions.empty());
    EXPECT_TRUE(user.errors.empty());
}

TEST_F(SimWorkspaces, DeletingAndVanishedFilesLeaveTheList)
{
    project.Write("keep.WKSX", "x");
    project.Write("gone.WKSX", "x");
    // Only keep.WKSX and gone.WKSX were written to disk. Each removal shifts the lines behind it,
    // so the positions used below belong to the list as it stands at that call.
    std::vector<std::wstring> list{L"missing.WKSX", L"keep.WKSX", L"gone.WKSX", L"vanished.WKSX"};
    CSimWorkspacesModel model(list, Folder(), user);

    // A missing file: its line goes without a question.
    EXPECT_TRUE(model.RemoveLine(0));
    EXPECT_TRUE(user.questions.empty());
    // An existing file: asked first; Cancel keeps file and line, OK deletes both.
    user.answer = false;
    EXPECT_FALSE(model.RemoveLine(0));
    EXPECT_TRUE(project.Exists("keep.WKSX"));
    user.answer = true;
    EXPECT_TRUE(model.RemoveLine(1));
    EXPECT_FALSE(project.Exists("gone.WKSX"));
    // The question answered with Cancel is recorded too, hence two texts for one deleted file.
    EXPECT_EQ(user.questions, (std::vector<std::wstring>{
                                  L"Are you sure you wanto to delete\n" + Path("keep.WKSX") + L" ?",
                                  L"Are you sure you wanto to delete\n" + Path("gone.WKSX") + L" ?"}));
    EXPECT_EQ(list, (std::vector<std::wstring>{L"keep.WKSX", L"vanished.WKSX"}));
    // Two lines are left, so 5 is past the end: the call is refused and, as the count at the end
    // of the test shows, asks nothing.
    EXPECT_FALSE(model.RemoveLine(5));

    // OK on a workspace whose file has vanished: told, its line removed, the dialog stays.
    EXPECT_FALSE(model.AcceptOpen(1));
    EXPECT_EQ(user.errors, (std::vector<std::wstring>{L"Workspace " + Path("vanished.WKSX") +
                                                      L"\nnot found, will be removed from the list"}));
    EXPECT_EQ(list, (std::vector<std::wstring>{L"keep.WKSX"}));
    EXPECT_EQ(user.questions.size(), 2u);
}

TEST(SimWorkspaceFilter, TheStoredFilterForTheDesktopsDialog)
{
    // The pattern names both spellings because file names here differ by letter case: a workspace
    // typed as "plant.wksx" keeps that extension and has to show up under the first filter as
    // well.
    EXPECT_EQ(SimWorkspaceFileFilter(SimBridgeString(IDS_SIM_WORKSPACE_FILTER)),
              L"Workspaces (*.WKSX)|*.WKSX;*.wksx|All files (*.*)|*.*");
}

TEST(WorkspaceTarget, AnotherTargetIsFixedAfterTheUserWasTold)
{
    TempFolder folder;
    // No file is made at this path. The check has to manage with the text of the target alone.
    const std::wstring simTarget = folder(std::string("project/sim/small.tgsx"));
    // Only the last part of the path decides, whatever its letter case, and a backslash separates
    // folders too: "C:\Sim\small.tgsx" gives small.tgsx and matches. A match keeps the foreign
    // folder in the file; anything else is replaced by the full simTarget.
    const struct {
        const char* why;
        std::string content;
        WorkspaceTargetKind kind;
        std::string target; // what xmllint reads afterwards
    } cases[] = {
        {"the same file name in another folder, apart from letter case",
         "<Workspace><TargetFileName>/elsewhere/SMALL.TGSX</TargetFileName></Workspace>", WorkspaceTargetKind::Matches,
         "/elsewhere/SMALL.TGSX"},
        {"a Windows path of the same file", "<Workspace><TargetFileName>C:\\Sim\\small.tgsx</TargetFileName></Workspace>",
         WorkspaceTargetKind::Matches, "C:\\Sim\\small.tgsx"},
        {"another target file", "<?xml version=\"1.0\"?>\n<Workspace><TargetFileName>old/other.tgsx</TargetFileName>"
                                "<PlcProjectPath>/p/a.plcprj</PlcProjectPath></Workspace>",
         WorkspaceTargetKind::Fixed, qe::Utf8FromWide(simTarget)},
        {"any document element", "<Sim><TargetFileName>x.tgsx</TargetFileName></Sim>", WorkspaceTargetKind::Fixed,
         qe::Utf8FromWide(simTarget)},
    };
    for (const auto& c : cases) {
        // Every row overwrites the same file, so what is read back below belongs to the current
        // row.
        folder.Write("w.WKSX", c.content);
        std::vector<std::wstring> told;
        EXPECT_EQ(CheckAndFixTargetSimWorskpace(folder(std::string("w.WKSX")), simTarget,
                                                [&](const std::wstring& text) { told.push_back(text); }),
                  c.kind)
            << c.why;
        EXPECT_EQ(Xpath(folder.path() / "w.WKSX", "string(/*/TargetFileName)"), c.target) << c.why;
        if (c.kind == WorkspaceTargetKind::Matches) {
            EXPECT_TRUE(told.empty()) << c.why;
            // The whole content is compared, so even a rewrite that changed nothing but spacing or
            // the XML declaration would be noticed.
            std::ifstream in(folder.path() / "w.WKSX");
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.content) << c.why << ": not rewritten";
        } else {
            // The list holds a single text: the user is told once for each fixed file.
            EXPECT_EQ(told, std::vector<std::wstring>{
                                L"Simulation target will be fixed in order to match with the project target."})
                << c.why;
        }
    }
    // Reads the file the last row left behind, so the row with the Sim element must stay last.
    // Fixing the target must not rename the document element.
    EXPECT_EQ(Xpath(folder.path() / "w.WKSX", "name(/*)"), "Sim");
}

TEST(WorkspaceTarget, AWorkspaceInUtf16StaysUtf16AndOtherFilesAreRefused)
{
    TempFolder folder;
    const std::wstring simTarget = L"/p/sim/small.tgsx";
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?><Workspace><TargetFileName>a.tgsx"
                             "</TargetFileName></Workspace>";
    // The byte order mark of little-endian UTF-16. The loop then puts a zero byte after each
    // character, so 'a' becomes 61 00; that holds only while the text is plain ASCII.
    std::string utf16 = "\xFF\xFE";
    for (char c : text)
        utf16 += std::string{c, '\0'};
    folder.Write("u.WKSX", utf16);
    // Without a callback nobody is told, but the target is still fixed.
    EXPECT_EQ(CheckAndFixTargetSimWorskpace(folder(std::string("u.WKSX")), simTarget, nullptr), WorkspaceTargetKind::Fixed);
    // Opened in binary so that the bytes arrive exactly as saved.
    std::ifstream in(folder.path() / "u.WKSX", std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved.substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(Xpath(folder.path() / "u.WKSX", "string(/Workspace/TargetFileName)"), "/p/sim/small.tgsx");

    // Well-formed XML without a TargetFileName has its own result, whereas a file cut off in the
    // middle and one that doesn't exist both count as Unreadable.
    folder.Write("none.WKSX", "<Workspace><Target>a.tgsx</Target></Workspace>");
    folder.Write("broken.WKSX", "<Workspace><TargetFileName>");
    EXPECT_EQ(CheckAndFixTargetSimWorskpace(folder(std::string("none.WKSX")), simTarget, nullptr),
              WorkspaceTargetKind::NoTargetElement);
    EXPECT_EQ(CheckAndFixTargetSimWorskpace(folder(std::string("broken.WKSX")), simTarget, nullptr),
              WorkspaceTargetKind::Unreadable);
    EXPECT_EQ(CheckAndFixTargetSimWorskpace(folder(std::string("absent.WKSX")), simTarget, nullptr),
              WorkspaceTargetKind::Unreadable);
    // Set up just before the empty path is passed, so the one text counted belongs to that call:
    // an empty path is reported as a program error as well as refused.
    ProgramErrorCatcher errors;
    EXPECT_EQ(CheckAndFixTargetSimWorskpace(L"", simTarget, nullptr), WorkspaceTargetKind::Unreadable);
    EXPECT_EQ(errors.texts.size(), 1u);
}
