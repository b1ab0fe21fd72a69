// The frame's project commands over the HMI example in the hosted frame: the table of command states, a new project
// from the catalogue, save as, target selection and refresh against a catalogue with a second panel, the archive's
// name at a fixed clock and the documentation.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <mutex>
#include <vector>

#include "FrameTestSupport.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/PixelDC.h"
#include "SkevoraStudio/shell/core/FrameCommands.h"
#include "SkevoraStudio/shell/core/PageImages.h"
#include "SkevoraStudio/shell/core/PrjObjTree.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeScreenHub/BackGndParsing.h"
#include "QeTest/RunCommand.h"
#include "os/Profile.h"
#include "os/Shell.h"

using namespace skevora;
using namespace skevora::test;

namespace {

// Answers the frame's dialog requests without a window. A callback that a test leaves unset makes
// its dialog return false, which is the answer of a cancelled dialog, so a test sets just the
// callbacks it needs and other prompts change nothing.
class ScriptedCommandDialogs : public ICommandDialogs {
public:
    // The empty std::function is tested before it is called, because calling an empty one throws
    // std::bad_function_call. The other scripted dialogs follow the same pattern.
    bool NewProject(CNewProjectForm& form) override { return newProject && newProject(form); }
    bool SaveAs(std::wstring& folder, std::wstring& name) override { return saveAs && saveAs(folder, name); }
    bool SelectTarget(CSelectTargetForm& form) override { return selectTarget && selectTarget(form); }
    bool Rsm(CRsmForm& form) override { return rsm && rsm(form); }
    void ParametersManagement(CParManage&) override { ++parameters; }
    bool PlcLibraries(CPlcLibList&) override { return false; }
    void ShowDocumentation(const std::wstring& path) override { shown.push_back(path); }
    // Hands back the preset path and answer whatever title and filter the command passes. The path
    // is written even when the answer is false.
    bool OpenFile(const std::wstring&, const std::wstring&, std::wstring& path) override
    {
        path = chosen;
        return answer;
    }
    // Works like OpenFile but also keeps the file name the command proposed, so a test can check
    // the proposal separately from the path that is finally chosen.
    bool SaveFile(const std::wstring&, const std::wstring& proposed, std::wstring& path) override
    {
        proposedNames.push_back(proposed);
        path = chosen;
        return answer;
    }

    // The message flag is passed on to the callback as an input; name, messageId and popup are its
    // outputs.
    bool NewPage(CPageManager&, bool message, std::wstring& name, int& messageId, bool& popup) override
    {
        return newPage && newPage(message, name, messageId, popup);
    }
    bool ReplaceFont(CPageManager&, std::wstring& find, std::wstring& replacement) override
    {
        return replaceFont && replaceFont(find, replacement);
    }
    // Remembers which manager the list was opened on, then reports the scripted change. The
    // command has nothing but this return value to tell it whether the templates changed.
    bool TemplateList(CPageManager& manager) override
    {
        templateListShown = &manager;
        return templatesChanged;
    }
    // On entry chosen already holds the language the command offers first, so a callback can read
    // it before overwriting it.
    bool ChooseLanguage(const std::vector<std::wstring>& languages, std::wstring& chosen) override
    {
        return chooseLanguage && chooseLanguage(languages, chosen);
    }
    std::function<bool(const std::vector<std::wstring>&, std::wstring&)> chooseLanguage;
    PageRenderer DocumentationRenderer() override { return renderer; }

    std::function<bool(bool, std::wstring&, int&, bool&)> newPage;
    std::function<bool(std::wstring&, std::wstring&)> replaceFont;
    bool templatesChanged = false;
    // Not owned; it is compared with the open project's manager and never dereferenced here.
    CPageManager* templateListShown = nullptr;
    // Stays default-constructed unless a test assigns one. The test that counts one image per page
    // runs with the default, the one that reads pixels installs a real renderer.
    PageRenderer renderer;
    std::function<bool(CNewProjectForm&)> newProject;
    std::function<bool(std::wstring&, std::wstring&)> saveAs;
    std::function<bool(CSelectTargetForm&)> selectTarget;
    std::function<bool(CRsmForm&)> rsm;
    int parameters = 0;
    std::vector<std::wstring> shown;
    std::wstring chosen;
    // True by default, so a test that clears the chosen path plays a user who pressed OK with an
    // empty name, not one who cancelled.
    bool answer = true;
    std::vector<std::wstring> proposedNames;
};

// Fixture that opens no project by itself: SetUp only prepares the catalogue, loads the frame, and
// installs the scripted dialogs and the fixed clock. Tests call OpenAndPreprocess when they need
// the project open, which lets the closed state be checked as well.
class Commands : public DesignerHost {
protected:
    void SetUp() override
    {
        DesignerHost::SetUp();
        // A second panel in the catalogue, for target changes.
        std::ifstream in(temp.path() / "Catalog/ConveyorPanel.PCT");
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The counts are the lengths of the searched texts: deviceid= has 9 characters and the
        // quoted name 15, together 24. If the catalogue file stops containing the text, find
        // returns npos and replace throws std::out_of_range, so the fixture fails loudly instead
        // of running with two identical panels.
        text.replace(text.find("deviceid=\"ConveyorPanel\""), 24, "deviceid=\"ConveyorPanel2\"");
        // Here caption= gives 8 characters and the quoted caption 25, together 33. The new caption
        // is what the target selection test searches for in the form's entries.
        text.replace(text.find("caption=\"Conveyor operator panel\""), 33, "caption=\"Second panel\"");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the frame is loaded.
        std::ofstream(temp.path() / "Catalog/ConveyorPanel2.PCT") << text;
        project = MakeProject("counter");
        ASSERT_FALSE(project.empty());
        ASSERT_TRUE(Load());
        // The previous dialogs are kept for TearDown. The installed pointer refers to a member of
        // this fixture, so it must be taken out again before the fixture is destroyed.
        before = SetCommandDialogs(&scripted);
        Frame().Commands().SetClock([] {
            std::tm fixed{};
            // Years in std::tm count from 1900 and months from 0, so tm_mon = 2 appears as 03 in
            // the archive names expected below.
            fixed.tm_year = 2024 - 1900, fixed.tm_mon = 2, fixed.tm_mday = 5;
            fixed.tm_hour = 14, fixed.tm_min = 7, fixed.tm_sec = 9;
            return fixed;
        });
    }
    void TearDown() override
    {
        SetCommandDialogs(before);
        DesignerHost::TearDown();
    }
    // Fails the test if the frame does not know the command at all; the returned value then stays
    // false. A plain false therefore means known but disabled only when no failure was recorded.
    bool Enabled(int command)
    {
        bool enabled = false, checked = false;
        EXPECT_TRUE(Frame().OnFrameCommandState(unsigned(command), enabled, checked)) << command;
        return enabled;
    }
    // Checks that the frame takes the command, not that the command achieved anything: a cancelled
    // dialog also counts as handled. Tests must check the effect themselves.
    void Run(int command) { EXPECT_TRUE(Frame().OnFrameCommand(unsigned(command))) << command; }

    fs::path project;
    ScriptedCommandDialogs scripted;
    ICommandDialogs* before = nullptr;
};

// Walks one frame through closed, closed without dialogs, open and idle, modified, and finally
// compiled. The order matters, since each stage builds on the flags left by the one before.
TEST_F(Commands, StatesFollowTheProject)
{
    const struct {
        int command;
        // The enabled state expected while no project is open.
        bool closed;
    } rows[] = {
        {ID_NEW_PROJECT, true},    {ID_SAVE_PROJECT_AS, false}, {ID_SELECT_TARGET, false}, {ID_REFRESH_TARGET, true},
        {ID_GENERATE_RSM, false},  {ID_GENERATE_DOC, false},    {ID_PARAMETERS, false},    {ID_PLC_LIBRARIES, false},
        {ID_OPEN_COMPILED, false}, {ID_DOWNLOAD, false},        {ID_GENERATE, false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(Enabled(row.command), row.closed) << "closed: " << row.command;
    // Refreshing the target asks nothing through these dialogs, so it stays enabled without them
    // while creating a project does not. The scripted dialogs go back in before the project is
    // opened, as the later stages expect dialog commands to be enabled.
    SetCommandDialogs(nullptr);
    EXPECT_FALSE(Enabled(ID_NEW_PROJECT)) << "no dialog windows installed: the dialogs' commands stay disabled";
    EXPECT_TRUE(Enabled(ID_REFRESH_TARGET));
    SetCommandDialogs(&scripted);

    ASSERT_TRUE(OpenAndPreprocess(project));
    // Cleared explicitly because a modified project disables the documentation command, as the
    // check after the loop shows.
    Manager().SetModifiedFlag(false);
    for (int command : {ID_SAVE_PROJECT_AS, ID_SELECT_TARGET, ID_GENERATE_DOC, ID_PARAMETERS, ID_PLC_LIBRARIES,
                        ID_OPEN_COMPILED, ID_DOWNLOAD, ID_GENERATE})
        EXPECT_TRUE(Enabled(command)) << "open, idle: " << command;
    EXPECT_FALSE(Enabled(ID_GENERATE_RSM)) << "not compiled";
    Manager().SetModifiedFlag(true);
    EXPECT_FALSE(Enabled(ID_GENERATE_DOC)) << "modified";
    EXPECT_TRUE(Enabled(ID_SAVE_PROJECT));
    // With all three results set the project no longer counts as uncompiled, and the archive
    // command then depends on the target alone. The expectation is read from the target
    // definition, so it holds for either kind of target.
    Manager().SetTaskResults(true, true, true);
    EXPECT_EQ(Enabled(ID_GENERATE_RSM), Manager().GetTargetDef().HasFullBmpInCode());
}

// Template management runs the template list on the open project; a change there is the project's and refills the
// templates pane, a list closed unchanged leaves both alone.
TEST_F(Commands, TemplateManagementOpensTheTemplateList)
{
    EXPECT_FALSE(Enabled(ID_TEMPLATES)) << "no project";
    ASSERT_TRUE(OpenAndPreprocess(project));
    EXPECT_TRUE(Enabled(ID_TEMPLATES));
    const struct {
        bool changed;
    } rows[] = {{false}, {true}};
    for (const auto& row : rows) {
        // Cleared in each round, so that IsModified afterwards tells only what this run of the
        // command did.
        Manager().SetModifiedFlag(false);
        // The counter keeps running across the whole test, so the check uses the difference: 0 for
        // an unchanged list, 1 for a changed one.
        const int refreshes = ui->refreshes[PaneKind::Templates];
        // Reset so the second round cannot pass on the pointer stored by the first.
        scripted.templateListShown = nullptr;
        scripted.templatesChanged = row.changed;
        Run(ID_TEMPLATES);
        EXPECT_EQ(scripted.templateListShown, &Manager()) << row.changed;
        EXPECT_EQ(Manager().IsModified(), row.changed);
        EXPECT_EQ(ui->refreshes[PaneKind::Templates] - refreshes, row.changed ? 1 : 0);
    }
    scripted.templatesChanged = false;
}

TEST_F(Commands, ANewProjectFromTheCatalogueIsCreatedAndOpened)
{
    const fs::path base = temp.path() / "work";
    fs::create_directories(base);
    // The two entries are the original panel and the copy written by SetUp. Returning the result
    // of Validate means a form that fails validation behaves like Cancel, and the missing project
    // file then fails the test.
    scripted.newProject = [&](CNewProjectForm& form) {
        EXPECT_EQ(form.Entries().size(), 2u);
        // The folder is given with a trailing slash on purpose; the remembered folder is expected
        // without it.
        form.SetFolderText(qe::WideFromPath(base) + L"/");
        form.SetName(L"Line2");
        return form.Validate(true, true) == kFormOk;
    };
    Run(ID_NEW_PROJECT);
    // The name is used twice, for the project's own folder and for the file in it: Line2 under
    // work becomes work/Line2/Line2.pajx.
    EXPECT_TRUE(fs::exists(base / "Line2/Line2.pajx"));
    ASSERT_TRUE(Frame().IsProjectOpen());
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), base / "Line2/Line2.pajx");
    // What is remembered for the next new project is the folder the user typed, not the project
    // folder created inside it.
    EXPECT_EQ(qe::Profile::Application().GetString(L"Settings", L"LastNewPrjDir", L""), qe::WideFromPath(base));
}

TEST_F(Commands, SaveAsOpensTheCopy)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    // The folder arrives filled in and is left as it is; only the name is changed. The copy
    // therefore lands beside the original project's folder, as Copy/Copy.pajx.
    scripted.saveAs = [&](std::wstring& folder, std::wstring& name) {
        EXPECT_EQ(qe::PathFromWide(folder), temp.path()) << "the folder holding the project's folder";
        name = L"Copy";
        return true;
    };
    Run(ID_SAVE_PROJECT_AS);
    // The copy is opened through a background task, so the project name may be read only after the
    // frame reports that no task is running.
    ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }));
    EXPECT_EQ(qe::PathFromWide(Manager().GetFullPrjName()), temp.path() / "Copy/Copy.pajx");
}

TEST_F(Commands, TargetSelectionAndRefresh)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    const std::wstring current = Manager().GetTargetID();
    // Confirms the form without touching its selection, which leaves the current target chosen.
    scripted.selectTarget = [&](CSelectTargetForm& form) { return form.CanChange(); };
    Run(ID_SELECT_TARGET);
    EXPECT_TRUE(boxes.boxes.empty()) << "the current target: nothing asked";

    // The example's project names its target ArmCortex, which the catalogue lacks.
    Run(ID_REFRESH_TARGET);
    // Exactly one box is expected. It also proves that the selection before it left none behind,
    // because the list has not been cleared in between.
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, L"Error: current target '" + current + L"' not found in catalog!");

    boxes.boxes.clear();
    scripted.selectTarget = [&](CSelectTargetForm& form) {
        // Selects the second panel by the start of its text, so whatever the form appends after
        // the caption does not matter. If no entry matches, the selection stays on the current
        // target and the check for a box below fails.
        for (int i = 0; i < int(form.Entries().size()); ++i)
            if (form.Entries()[size_t(i)].starts_with(L"Second panel"))
                form.Select(i);
        return form.CanChange();
    };
    // The answer has to be queued before the command runs, because the question is asked and
    // answered inside Run.
    boxes.answers.push_back(kIdYes);
    Run(ID_SELECT_TARGET);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].first, L"This operation requires to save the project.\nContinue the operation ?");
    ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }));
    // The id comes from the deviceid attribute that SetUp rewrote, not from the caption used to
    // find the entry.
    EXPECT_EQ(Manager().GetTargetID(), L"ConveyorPanel2");
}

TEST_F(Commands, ArchiveNameAndPasswordReachThePageManager)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    scripted.rsm = [&](CRsmForm& form) {
        // The name is the project name, an underscore, then day, month, four-digit year, hour,
        // minute and second. The fixed clock gives 05, 03, 2024, 14, 07 and 09.
        EXPECT_EQ(form.FileName(), L"counter_05032024140709.rsm");
        // The first toggle ticks the password box and takes the text from the callback; the second
        // one clears the box again. The name and password reach the page manager only after the
        // dialog is accepted.
        form.Toggle([](std::wstring& password) {
            password = L"abcd";
            return true;
        });
        form.Toggle([](std::wstring&) { return true; }); // cleared again before OK
        return true;
    };
    // A leftover value is planted so that the empty password expected below can only come from
    // this run having overwritten it.
    Manager().SetRsmPassword(L"stale");
    // Called directly, since the project is not compiled here and the menu command is disabled in
    // that state.
    Frame().Commands().GenerateRsm();
    EXPECT_EQ(Manager().GetRsmFile(), L"counter_05032024140709.rsm");
    EXPECT_EQ(Manager().GetRsmPassword(), L"") << "the box was clear at OK";
    // The result is deliberately not asserted: this test is about the values handed over, and the
    // wait only keeps a running task from reaching into TearDown.
    PumpUntil([&] { return !Frame().IsTaskRunning(); }, 60000);
}

TEST_F(Commands, DocumentationWritesTheHtmlAndOneImagePerPage)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    // The stylesheet is put beside the project file, and the command picks it up from there.
    fs::copy_file(kSourceRoot / "SkevoraStudio/resources/commands/core/tests/data/Documentation.xsl",
                  project.parent_path() / "Documentation.xsl");
    fs::create_directories(project.parent_path() / "docImages");
    // An image of a page that no longer exists. It must disappear, otherwise the count of images
    // below would be one too high.
    std::ofstream(project.parent_path() / "docImages/stale.bmp") << "x";
    // Documentation is disabled for a modified project, so the flag is cleared before the command
    // is run.
    Manager().SetModifiedFlag(false);
    Run(ID_GENERATE_DOC);
    ASSERT_EQ(scripted.shown.size(), 1u);
    EXPECT_EQ(qe::PathFromWide(scripted.shown[0]), project.parent_path() / "counter.html");
    EXPECT_FALSE(fs::exists(project.parent_path() / "docImages/stale.bmp"));
    int images = 0;
    // Each comparison adds 1 for a bitmap and 0 for anything else, so other files in the folder do
    // not disturb the count.
    for (const auto& entry : fs::directory_iterator(project.parent_path() / "docImages"))
        images += entry.path().extension() == ".bmp";
    EXPECT_EQ(images, int(Manager().GetObjList()->GetCount()));

    // A stylesheet that writes files: 5119 and nothing written.
    std::ofstream(project.parent_path() / "Documentation.xsl", std::ios::trunc)
        << std::ifstream(kSourceRoot / "SkevoraStudio/resources/commands/core/tests/data/Escape.xsl").rdbuf();
    Run(ID_GENERATE_DOC);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().first, L"Impossible to generate documentation.");
    EXPECT_FALSE(fs::exists(project.parent_path() / "escaped.txt"));
}

// The tree's node of the page, under Pages or Messages (0: none).
TreeItem PageNode(CPrjObjTree& tree, const std::wstring& name, bool message)
{
    return tree.FindChild(tree.FolderItem(message ? CPrjObjTree::Folder::Messages : CPrjObjTree::Folder::Pages), name);
}

TEST_F(Commands, PagesGoInAndOutThroughTheTree)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    CPrjObjTree tree;
    // The tree needs its page manager before FillTree, and it must be handed to the host before
    // any command that works on the selected node.
    tree.SetPageManager(&Manager());
    tree.FillTree();
    ui->tree = &tree;
    CPageCodeWnd* main = Manager().GetMainPage();
    ASSERT_NE(main, nullptr);
    // Four unusual values, so that finding them again on the new message page shows they were
    // copied and are not defaults.
    main->m_backColour = 0x123456, main->m_colour = 0x00FF00, main->m_charGridWidth = 9, main->m_charGridHeight = 14;
    const std::wstring first = Manager().GetFirstPage();

    // Cancel changes nothing.
    Manager().SetModifiedFlag(false);
    // No newPage callback is set yet, so the dialog returns false, which is the cancelled case.
    Run(ID_INSERT_PAGE);
    EXPECT_FALSE(Manager().IsModified());

    // One ordinary page, one pop-up and one message page. Only the message page has a number other
    // than 0, and the loop uses that to decide which tree folder the node must be in.
    const struct {
        int command;
        const wchar_t* name;
        int messageId;
        bool popup;
    } rows[] = {
        {ID_INSERT_PAGE, L"Alarms", 0, false},
        {ID_INSERT_PAGE, L"Keypad", 0, true},
        {ID_INSERT_MESSAGE_PAGE, L"Overheat", 7, true},
    };
    for (const auto& row : rows) {
        scripted.newPage = [&](bool message, std::wstring& name, int& messageId, bool& popup) {
            // The flag passed to the dialog has to follow the command that was run, because both
            // commands use the same dialog.
            EXPECT_EQ(message, row.command == ID_INSERT_MESSAGE_PAGE);
            name = row.name, messageId = row.messageId, popup = row.popup;
            return true;
        };
        Manager().SetModifiedFlag(false);
        EXPECT_TRUE(Enabled(row.command));
        Run(row.command);
        CPageCodeWnd* page = Manager().GetPage(row.name);
        ASSERT_NE(page, nullptr) << row.name;
        EXPECT_TRUE(Manager().IsModified()) << row.name;
        EXPECT_EQ(page->m_windowMode, row.popup ? 1 : 0) << row.name;
        EXPECT_EQ(page->m_messageId, row.messageId) << row.name;
        const TreeItem node = PageNode(tree, row.name, row.messageId != 0);
        EXPECT_NE(node, 0u) << row.name;
        // The new node must also be the selected one, so that a following command such as Remove
        // acts on the page just inserted.
        EXPECT_EQ(tree.Selected(), node) << row.name;
        EXPECT_EQ(Manager().GetFirstPage(), first) << "a project with pages keeps its start page";
    }
    // The message page takes the start page's colours and character grid.
    CPageCodeWnd* message = Manager().GetPage(L"Overheat");
    EXPECT_EQ(message->m_backColour, 0x123456u);
    EXPECT_EQ(message->m_colour, 0x00FF00u);
    EXPECT_EQ(message->m_charGridWidth, 9);
    EXPECT_EQ(message->m_charGridHeight, 14);

    // A page the project has: refused, and said so.
    scripted.newPage = [&](bool, std::wstring& name, int&, bool&) { return name = L"Alarms", true; };
    const std::size_t pages = Manager().GetObjList()->GetCount();
    boxes.boxes.clear();
    Run(ID_INSERT_PAGE);
    EXPECT_EQ(Manager().GetObjList()->GetCount(), pages);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, L"Error on inserting the new page 'Alarms'");

    // Remove page: only for a page node; No keeps it, Yes removes it from the project and the tree.
    tree.Select(tree.Root());
    EXPECT_FALSE(Enabled(ID_REMOVE_PAGE));
    tree.Select(PageNode(tree, L"Alarms", false));
    EXPECT_TRUE(Enabled(ID_REMOVE_PAGE));
    boxes.boxes.clear();
    // The answers are replaced, not appended, so nothing left from an earlier box can answer this
    // question.
    boxes.answers = {kIdNo};
    Run(ID_REMOVE_PAGE);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].first, L"Remove the selected page ?");
    EXPECT_NE(Manager().GetPage(L"Alarms"), nullptr);
    boxes.answers = {kIdYes};
    Manager().SetModifiedFlag(false);
    Run(ID_REMOVE_PAGE);
    EXPECT_EQ(Manager().GetPage(L"Alarms"), nullptr);
    EXPECT_EQ(PageNode(tree, L"Alarms", false), 0u);
    EXPECT_TRUE(Manager().IsModified());

    // The pages all gone, the first page that is no pop-up becomes the start page; a pop-up never does.
    while (!Manager().GetObjList()->IsEmpty())
        Frame().Commands().RemovePage(static_cast<CPageCodeWnd*>(Manager().GetObjList()->GetHead()));
    const struct {
        const wchar_t* name;
        bool popup;
        const wchar_t* start;
    } empty[] = {{L"Dialog", true, L""}, {L"Home", false, L"Home"}, {L"Second", false, L"Home"}};
    // The start page is cleared by hand so that the first row's empty expectation does not depend
    // on what removing the pages left there.
    Manager().SetFirstPage(L"");
    for (const auto& row : empty) {
        // The comparison with a std::wstring compares the characters; two plain literals would be
        // compared by address. With Dialog removed the project is empty again, so Home is the
        // first page and becomes the start page, and Second then leaves it alone.
        if (row.name == std::wstring(L"Home")) {
            // Only pages count: the pop-up made first is removed again.
            Frame().Commands().RemovePage(Manager().GetPage(L"Dialog"));
        }
        scripted.newPage = [&](bool, std::wstring& name, int&, bool& popup) {
            name = row.name, popup = row.popup;
            return true;
        };
        Run(ID_INSERT_PAGE);
        EXPECT_EQ(Manager().GetFirstPage(), row.start) << qe::Utf8FromWide(row.name);
    }
}

TEST_F(Commands, ProceduresActionsFontsAndTemplates)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    CPrjObjTree tree;
    tree.SetPageManager(&Manager());
    ui->tree = &tree;

    // A global procedure selected in the tree: the question, then gone.
    ASSERT_NE(Manager().CreateEventW(nullptr, L"Cleanup"), nullptr);
    tree.FillTree();
    EXPECT_FALSE(Enabled(ID_REMOVE_PROCEDURE)) << "nothing selected";
    const TreeItem procedure = tree.FindChild(tree.FolderItem(CPrjObjTree::Folder::GlobalProcedures), L"Cleanup");
    ASSERT_NE(procedure, 0u);
    tree.Select(procedure);
    EXPECT_TRUE(Enabled(ID_REMOVE_PROCEDURE));
    boxes.boxes.clear();
    boxes.answers = {kIdYes};
    const int refreshes = ui->branchRefreshes;
    Run(ID_REMOVE_PROCEDURE);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes[0].first, L"Remove the current procedure ?");
    EXPECT_FALSE(Manager().ExistsEvent(nullptr, L"Cleanup"));
    EXPECT_GT(ui->branchRefreshes, refreshes);

    // Actions: none without a list shown; one more at the end, then the selected one out.
    EXPECT_FALSE(Enabled(ID_INSERT_ACTION));
    CPageCodeObjList* actions = Manager().GetGlobalActionsList();
    // The commands act on whichever list the host reports as shown; until this is set, inserting
    // is disabled.
    ui->actions = actions;
    // Hides the fixture member of the same name. The old count is also the index of the appended
    // action: with 3 actions present the new one is row 3.
    const std::size_t before = actions->GetCount();
    EXPECT_TRUE(Enabled(ID_INSERT_ACTION));
    EXPECT_FALSE(Enabled(ID_REMOVE_ACTION)) << "no row selected";
    Manager().SetModifiedFlag(false);
    Run(ID_INSERT_ACTION);
    EXPECT_EQ(actions->GetCount(), before + 1);
    EXPECT_TRUE(Manager().IsModified());
    EXPECT_EQ(ui->actionChanges, 1);
    ui->actionRow = int(before);
    Run(ID_REMOVE_ACTION);
    EXPECT_EQ(actions->GetCount(), before);
    // Five beyond the old count lies outside the list, so the command has to check the row against
    // the list before removing anything.
    ui->actionRow = int(before) + 5;
    Run(ID_REMOVE_ACTION);
    EXPECT_EQ(actions->GetCount(), before) << "a row the list lacks removes nothing";

    // Replace font: the count in the box; the same again finds nothing.
    const std::wstring font = L"Panel8";
    // Guarantees at least one use of the font, whatever the example project contains, which is why
    // the count below is checked for 1 or more and not for an exact number.
    Manager().SetTitleBarFont(font);
    scripted.replaceFont = [&](std::wstring& find, std::wstring& replacement) {
        find = font, replacement = L"Courier8";
        return true;
    };
    boxes.boxes.clear();
    Run(ID_REPLACE_FONT);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    // A reference into the recorded boxes. It must be read before the next command adds a box,
    // which can move the stored strings.
    const std::wstring& text = boxes.boxes[0].first;
    const std::wstring tail = L" occurrences of the specified font have been replaced";
    ASSERT_TRUE(text.ends_with(tail)) << qe::Utf8FromWide(text);
    // The text before the tail is the number: for a box that starts with 3, cutting the tail
    // leaves "3". A prefix that is not a number would make stoi throw and fail the test.
    EXPECT_GE(std::stoi(text.substr(0, text.size() - tail.size())), 1);
    EXPECT_EQ(Manager().GetTitleBarFont(), L"Courier8");
    // The callback still asks for the old font, which is no longer used anywhere, so the count
    // must be 0.
    Run(ID_REPLACE_FONT);
    EXPECT_EQ(boxes.boxes.back().first, L"0" + tail);

    // Template management: a change marks the project and refills the templates pane; none changes nothing.
    Manager().SetModifiedFlag(false);
    const int templateRefreshes = ui->refreshes[PaneKind::Templates];
    Run(ID_TEMPLATES);
    EXPECT_FALSE(Manager().IsModified());
    scripted.templatesChanged = true;
    Run(ID_TEMPLATES);
    EXPECT_TRUE(Manager().IsModified());
    EXPECT_GT(ui->refreshes[PaneKind::Templates], templateRefreshes);

    // Change Language: the current one offered first; another becomes current.
    const std::wstring current = Manager().GetCurrLang();
    std::wstring offered;
    scripted.chooseLanguage = [&](const std::vector<std::wstring>& languages, std::wstring& chosen) {
        // Saved before the loop overwrites it, so the test can check that the dialog opened on the
        // current language.
        offered = chosen;
        EXPECT_EQ(languages.size(), 2u);
        // Takes the first language that differs from the offered one, so the test does not depend
        // on the names or order of the example's two languages.
        for (const std::wstring& language : languages)
            if (language != chosen) {
                chosen = language;
                break;
            }
        return true;
    };
    EXPECT_TRUE(Enabled(ID_CHANGE_LANGUAGE));
    Run(ID_CHANGE_LANGUAGE);
    EXPECT_EQ(offered, current);
    EXPECT_NE(Manager().GetCurrLang(), current);
}

// A 32-bit BMP's pixels as COLORREF (red in the lowest byte), top row first.
std::vector<std::uint32_t> ReadBmp32(const fs::path& file, int& width, int& height)
{
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Joins four bytes into a little-endian number. Each goes through uint8_t first, because a
    // signed char above 127 would be sign-extended and set all the higher bits.
    auto le = [&](std::size_t at) {
        return std::uint32_t(std::uint8_t(bytes[at])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
               std::uint32_t(std::uint8_t(bytes[at + 2])) << 16 | std::uint32_t(std::uint8_t(bytes[at + 3])) << 24;
    };
    // The two headers take 14 and 40 bytes. A missing or shorter file gives no pixels and leaves
    // width and height alone, so the caller's zeros then fail its size check.
    if (bytes.size() < 54)
        return {};
    // In a BMP the width is at byte 18, the height at 22 and the start of the pixel data at 10. A
    // positive height, meaning rows stored bottom-up, is assumed.
    width = int(le(18)), height = int(le(22));
    std::vector<std::uint32_t> pixels(std::size_t(width) * std::size_t(height));
    const std::size_t offset = le(10);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The last stored row is the top one. In a picture 2 wide and 3 high, pixel x = 1 of
            // the top row is number 2 * 2 + 1 = 5, so 20 bytes after the offset. Four-byte pixels
            // need no padding at the row ends.
            const std::size_t at = offset + (std::size_t(height - 1 - y) * std::size_t(width) + std::size_t(x)) * 4;
            // The file stores blue, green, red; the result wants red lowest. Bytes 0x10, 0x20,
            // 0x30 become 0x102030. The fourth byte is ignored.
            pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                std::uint32_t(std::uint8_t(bytes[at + 2])) | std::uint32_t(std::uint8_t(bytes[at + 1])) << 8 |
                std::uint32_t(std::uint8_t(bytes[at])) << 16;
        }
    return pixels;
}

TEST_F(Commands, DocumentationImagesShowThePagesControls)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    fs::copy_file(kSourceRoot / "SkevoraStudio/resources/commands/core/tests/data/Documentation.xsl",
                  project.parent_path() / "Documentation.xsl");
    // The renderer is given a factory for drawing contexts, so the pages are drawn into memory by
    // PixelDC and no real display is needed. It refers to the manager of the open project and has
    // to be installed before the command runs.
    scripted.renderer = MakePageImageRenderer(
        Manager(), [](qe::PixelImage& image) -> std::unique_ptr<qe::CDC> { return std::make_unique<PixelDC>(&image); });
    Manager().SetModifiedFlag(false);
    Run(ID_GENERATE_DOC);
    ASSERT_EQ(scripted.shown.size(), 1u);

    int pagesWithControls = 0;
    for (CPageCodeObj* object : *Manager().GetObjList()) {
        auto* page = dynamic_cast<CPageCodeWnd*>(object);
        ASSERT_NE(page, nullptr);
        int width = 0, height = 0;
        const std::vector<std::uint32_t> pixels =
            ReadBmp32(project.parent_path() / "docImages" / (qe::Utf8FromWide(page->m_name) + ".bmp"), width, height);
        ASSERT_EQ(width, page->m_width) << qe::Utf8FromWide(page->m_name);
        ASSERT_EQ(height, page->m_height);
        // The background: the picture's most frequent colour (the target's colour of the page's background).
        std::map<std::uint32_t, int> counts;
        for (std::uint32_t pixel : pixels)
            ++counts[pixel];
        const std::uint32_t back =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) { return a.second < b.second; })
                ->first;
        // Where the controls stand (their borders and lines a pixel or two around).
        std::vector<qe::CRect> rectangles;
        CPageCodeWndControlIterator controls(*page);
        // Every rectangle is widened by 2 on each side. A control at x = 10 with width 20 covers 8
        // up to, but not including, 32.
        for (CPageCodeObj* control = controls.GetNextControl(); control; control = controls.GetNextControl())
            rectangles.emplace_back(control->m_x - 2, control->m_y - 2, control->m_x + control->m_width + 2,
                                    control->m_y + control->m_height + 2);
        auto inside = [&](int x, int y) {
            for (const qe::CRect& r : rectangles)
                if (x >= r.left && x < r.right && y >= r.top && y < r.bottom)
                    return true;
            return false;
        };
        // The page's frame draws a ring along its edges.
        auto edge = [&](int x, int y) { return x < 4 || y < 4 || x >= width - 4 || y >= height - 4; };
        int drawn = 0, astray = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                if (pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] != back) {
                    // The controls are tested before the edge, so a control that reaches into the
                    // ring still counts as drawn. Ring pixels outside the controls count as
                    // neither.
                    if (inside(x, y))
                        ++drawn;
                    else if (!edge(x, y))
                        ++astray;
                }
        EXPECT_EQ(astray, 0) << qe::Utf8FromWide(page->m_name) << ": drawn outside every control";
        if (drawn > 0)
            ++pagesWithControls;
    }
    // This context draws no text: a page of texts alone (the example's message page) stays blank here.
    EXPECT_GE(pagesWithControls, 2);
}

} // namespace

namespace {
// A whole command's exit code.
int Shell(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str());
}
} // namespace

TEST_F(Commands, TheArchiveOfACompiledProjectIsProtectedByThePasswordGiven)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    // No target here: the compiler only compiles.
    Manager().SetCmdLineCompFlag(true);
    Manager().SetSkipUploadImgx(true);
    Manager().SetVerifyTargetID(false);
    bool called = false;
    // The archive can be made only from a compiled project, so the real compile runs here and both
    // its result and the manager's state are required before going on.
    ASSERT_TRUE(Call(L"Compile", {qe::Variant::FromBool(true)}, &called).GetBool());
    ASSERT_TRUE(Manager().IsCompiled());
    // One toggle only, so the box is still ticked when the dialog is accepted and the password is
    // kept.
    scripted.rsm = [&](CRsmForm& form) {
        return form.Toggle([](std::wstring& password) {
            password = L"abcd";
            return true;
        });
    };
    Frame().Commands().GenerateRsm();
    ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }, 120000));
    fs::path archive;
    // Searched through the whole project folder, so the test does not depend on the subfolder the
    // archive is written to. If nothing is found the path stays empty and the message shows the
    // command line that was used.
    for (const auto& entry : fs::recursive_directory_iterator(project.parent_path()))
        if (entry.path().filename() == "counter_05032024140709.rsm")
            archive = entry.path();
    ASSERT_FALSE(archive.empty()) << qe::Utf8FromWide(Manager().GetLastRsmCommandLine());
    // The archive is sealed with the program's own key; the password given travels in its entry "ID", which the
    // IDE asks for when the archive is opened.
    const std::string key = qe::Utf8FromWide(CCustomOption::GetCustomID());
    // Option -t reads and checks all entries, so a zero result means that the key opens the entire
    // archive.
    EXPECT_EQ(Shell("unzip -P '" + key + "' -t '" + archive.string() + "'"), 0);
    // Option -p writes the entry's bare content to the output, which can then be compared with the
    // password exactly.
    EXPECT_EQ(RunCommand("unzip -P '" + key + "' -p '" + archive.string() + "' ID"), "abcd");
    EXPECT_NE(Shell("unzip -P wrong -t '" + archive.string() + "' </dev/null"), 0) << "sealed";
}

TEST_F(Commands, LanguagesAndTheLinkedPlcProject)
{
    // The suffix is the language in capitals, cut to three letters: english gives ENG, while de is
    // shorter and is used whole.
    EXPECT_EQ(CFrameCommands::LanguageFileName(L"counter", L"english"), L"Rescounter_ENG.txt");
    EXPECT_EQ(CFrameCommands::LanguageFileName(L"P", L"de"), L"ResP_DE.txt");
    ASSERT_TRUE(OpenAndPreprocess(project));
    const fs::path exported = project.parent_path() / "export.txt";
    scripted.chosen = qe::WideFromPath(exported);
    Run(ID_EXPORT_LANGUAGE);
    ASSERT_EQ(scripted.proposedNames.size(), 1u);
    EXPECT_TRUE(scripted.proposedNames[0].starts_with(L"Rescounter_")) << qe::Utf8FromWide(scripted.proposedNames[0]);
    EXPECT_TRUE(fs::exists(exported));
    // The answer is still true, so the import gets an accepted but empty path and must refuse it
    // with a message.
    scripted.chosen.clear();
    Run(ID_IMPORT_LANGUAGE);
    ASSERT_FALSE(boxes.boxes.empty());
    EXPECT_EQ(boxes.boxes.back().first, L"Invalid file name");

    // Nothing linked: Refresh and Unlink are off; a file that is no PLC source is refused with 5322.
    EXPECT_FALSE(Enabled(ID_REFRESH_PLC));
    EXPECT_FALSE(Enabled(ID_UNLINK_PLC));
    // Linking depends on whether the project has exported variables, so the expected state is read
    // from the manager and not fixed.
    EXPECT_EQ(Enabled(ID_LINK_PLC), Manager().HasExpVars());
    scripted.chosen.clear();
    // Called directly so the refusal is reached even when the menu command is disabled for this
    // project.
    Frame().Commands().LinkPlcProject();
    EXPECT_EQ(boxes.boxes.back().first, L"Invalide exported variables file name");
}

TEST_F(Commands, DownloadOfAnUncompiledProjectFollowsTheAnswer)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    // The task's steps recorded in place of the compiler and the target.
    std::mutex mutex;
    std::vector<std::string> log;
    auto note = [&](std::string step) {
        std::lock_guard<std::mutex> lock(mutex);
        log.push_back(std::move(step));
    };
    // Starts from a copy of the installed steps, so those not replaced below keep their behaviour.
    // The replacements hold references to the local log and mutex, which is why every row waits
    // for its task to end before going on.
    qe::hmi::CBckTaskSteps steps = Manager().GetBckTaskSteps();
    steps.generateIecCode = [&](qe::hmi::CBackGndParsing& task) {
        note("generate");
        task.SetCodeGenerated(true);
        return true;
    };
    // Replaced so that no outside command is run, and left out of the log because the rows do not
    // cover it.
    steps.runPostCodeGenCommand = [](qe::hmi::CBackGndParsing&) { return true; };
    // The compiler downloads itself in a compile-and-download task.
    steps.compilePlcProject = [&](qe::hmi::CBackGndParsing&, int type) {
        note(type == BCKTASK_COMPILE_DOWNLOAD ? "compile and download" : "compile");
        return true;
    };
    steps.downloadPlcProject = [&](qe::hmi::CBackGndParsing&) {
        note("download");
        return true;
    };
    Manager().SetBckTaskSteps(steps);

    const struct {
        int answer;
        std::vector<std::string> expected;
    } rows[] = {
        {kIdCancel, {}},                                // Cancel: nothing
        {kIdNo, {"download"}},                          // No: the code there is downloaded
        {kIdYes, {"generate", "compile and download"}}, // Yes: one compile-and-download task
    };
    for (const auto& row : rows) {
        // Set again for each row, since the task of an earlier row may have changed the results
        // and the question appears only for an uncompiled project.
        Manager().SetTaskResults(true, false, false);
        log.clear();
        boxes.boxes.clear();
        boxes.answers = {row.answer};
        Run(ID_DOWNLOAD);
        ASSERT_TRUE(PumpUntil([&] { return !Frame().IsTaskRunning(); }, 60000));
        ASSERT_EQ(boxes.boxes.size(), 1u) << row.answer;
        EXPECT_EQ(boxes.boxes[0].first, L"Project is not compiled\nDo you want to compile ?");
        std::lock_guard<std::mutex> lock(mutex);
        // The order counts as well as the content. For Yes a separate download entry would be
        // wrong, because the combined task already includes it.
        EXPECT_EQ(log, row.expected) << "answer " << row.answer;
    }

    // Merged mode: the host's compile and download commands instead.
    Frame().SetMerged(true, L"HMI_MERGED");
    ui->commands.clear();
    Run(ID_GENERATE);
    Run(ID_DOWNLOAD);
    EXPECT_EQ(ui->commands, (std::vector<int>{32878, 32779}));
    Frame().SetMerged(false, L"");
}

TEST_F(Commands, TheIdeStartsOnTheGeneratedPlcProject)
{
    ASSERT_TRUE(OpenAndPreprocess(project));
    std::vector<qe::ShellRequest> requests;
    // Records the launch request in place of starting a program, and returns true so the command
    // sees a successful start. The previous launcher is kept under a local name that hides the
    // fixture's member.
    const qe::ShellLauncher before = qe::SetShellLauncher([&](const qe::ShellRequest& request) {
        requests.push_back(request);
        return true;
    });
    Run(ID_OPEN_COMPILED);
    // Put back before any assertion, because a failing ASSERT leaves the function at once and the
    // launcher would go on referring to the destroyed local vector.
    qe::SetShellLauncher(before);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(qe::PathFromWide(requests[0].target), qe::GetProgramFolder() / "dravonix");
    // The project path is expected in quotes, so that a path with spaces arrives as a single
    // argument.
    EXPECT_EQ(requests[0].parameters, L"\"" + Manager().GetPLCProjectName() + L"\"");
}
