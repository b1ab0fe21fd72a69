// The frame's window commands under Xvfb, driven by keys: full screen on and off keeps exactly the panes and
// bars the user had, Close All spares the resources document, the Windows List, and the Tools menu with its
// options page and a tool started from it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <wx/aui/aui.h>
#include <wx/bookctrl.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/PouEncryption.h"
#include "Dravonix/shell/core/WindowCommands.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/shell/gui/ToolsPage.h"
#include "Dravonix/shell/gui/WindowsList.h"
#include "Dravonix/shell/gui/tests/FrameTestSupport.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/ResourcesDocument.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/DocWindows.h"
#include "QeTest/TempFolder.h"

namespace fs = std::filesystem;
using frametest::TestApp;

namespace {

// The arguments are joined into one command line, so a string such as "key ctrl+u" reaches xdotool
// as two arguments. The result is what the tool printed.
std::string Xdo(const std::string& args)
{
    return qetest::RunPumping("xdotool " + args).output;
}

// Writes the picture only when QE_SAVE_SHOTS names a folder. Without it the call does nothing, and
// no test reads the files back.
void Keep(const qe::PixelImage& image, const std::string& name)
{
    if (const char* folder = std::getenv("QE_SAVE_SHOTS"))
        qetest::WriteImage(image, std::string(folder) + "/" + name + ".png");
}

// Each test starts a frame of its own. Input takes one of two ways: Key sends real key presses
// through the X server and so depends on the focus, while Command hands the menu event straight to
// the frame.
class WindowCommandsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(frametest::StartFrame(app, frame)); }
    // The forced close lets no document veto it, and it comes while the frame that holds the views
    // still exists.
    void TearDown() override
    {
        app->GetDocManager()->CloseDocuments(true);
        frametest::StopFrame(app, frame);
    }
    // xdotool sends keys to whatever window has the focus, so the frame is raised and the raise
    // processed first. The last Pump handles the key events that have arrived.
    void Key(const std::string& keys)
    {
        frame->Raise();
        qetest::Pump();
        Xdo("key --clearmodifiers " + keys);
        qetest::Pump();
    }
    // The handler has run by the time ProcessWindowEvent returns; the Pump then deals with events
    // that it left in the queue.
    void Command(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        qetest::Pump();
    }
    bool Shown(wxWindow* window) { return frame->GetAuiManager().GetPane(window).IsShown(); }

    std::unique_ptr<TestApp> app;
    CMainFrame* frame = nullptr;
};

TEST_F(WindowCommandsTest, FullScreenHidesDockedPanesAndBarsAndGivesBackExactlyThoseShown)
{
    using namespace ids;
    wxAuiManager& aui = frame->GetAuiManager();
    // The user's layout: the properties pane open, the output pane floating, the Debug bar hidden.
    frame->ShowPane(kPaneProperties);
    aui.GetPane(static_cast<wxWindow*>(frame->GetPane(kPaneOutput))).Float().FloatingPosition(300, 300);
    frame->ShowToolBar(kBarDebug, false);
    // wxAUI applies changed pane settings only on Update, so the floating position has no effect
    // before this.
    aui.Update();
    qetest::Pump();
    // Taken once the user's layout is in place, so that leaving full screen is compared with that
    // layout and not with the default one.
    std::map<int, bool> panesBefore;
    for (int id : frame->GetPaneIds())
        panesBefore[id] = frame->IsPaneOpen(id);
    const wxSize normal = frame->GetSize();

    Key("ctrl+u");
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->IsInFullScreen(); }));
    // The window manager may resize the frame some time after the state has changed. The result is
    // not checked: if the size stays the same, the wait just runs to its limit.
    qetest::PumpUntil([&] { return frame->GetSize() != normal; }, 1500);
    EXPECT_FALSE(frame->IsPaneOpen(kPaneProject));
    EXPECT_FALSE(frame->IsPaneOpen(kPaneProperties));
    EXPECT_TRUE(frame->IsPaneOpen(kPaneOutput)); // floating: stays
    for (int bar : {kBarMain, kBarProject, kBarDebug})
        EXPECT_FALSE(frame->IsToolBarVisible(bar)) << bar;
    wxWindow* leaveBar = wxWindow::FindWindowByName("fullScreenBar");
    ASSERT_NE(leaveBar, nullptr);
    EXPECT_TRUE(Shown(leaveBar));
    Keep(qetest::Screenshot(frame), "fullscreen_on");

    // Escape in an editor sends 33128; the command leaves full screen.
    Command(wincmd::kCmdLeaveFullScreen);
    qetest::Pump();
    EXPECT_FALSE(frame->IsInFullScreen());
    // FindWindowByName finds hidden windows too, so null means that the bar is gone and not merely
    // hidden.
    EXPECT_EQ(wxWindow::FindWindowByName("fullScreenBar"), nullptr);
    // Compares the closed panes as well as the open ones: a pane that was closed before must not
    // come up on leaving.
    for (int id : frame->GetPaneIds())
        EXPECT_EQ(frame->IsPaneOpen(id), panesBefore[id]) << id;
    EXPECT_TRUE(aui.GetPane(static_cast<wxWindow*>(frame->GetPane(kPaneOutput))).IsFloating());
    EXPECT_TRUE(frame->IsToolBarVisible(kBarMain));
    EXPECT_TRUE(frame->IsToolBarVisible(kBarProject));
    EXPECT_FALSE(frame->IsToolBarVisible(kBarDebug));
    EXPECT_TRUE(frame->GetStatusBar()->IsShown());
    // Leaving when not in full screen changes nothing; the toggle enters and leaves again.
    Command(wincmd::kCmdLeaveFullScreen);
    EXPECT_FALSE(frame->IsInFullScreen());
    Command(wincmd::kCmdFullScreen);
    EXPECT_TRUE(frame->IsInFullScreen());
    Command(wincmd::kCmdFullScreen);
    qetest::Pump();
    EXPECT_FALSE(frame->IsInFullScreen());
    EXPECT_TRUE(frame->IsPaneOpen(kPaneProperties));
}

TEST_F(WindowCommandsTest, CloseAllKeepsTheResourcesDocumentAndTheWindowsListShowsTheRest)
{
    // The example project with a resources element, its resources shown, and two text files open.
    TempFolder folder;
    const fs::path example = (fs::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
                                 .lexically_normal();
    fs::copy(example, folder.path() / "res", fs::copy_options::recursive);
    const fs::path path = folder.path() / "res" / "conveyor.plcprj";
    {
        // The resources element is put into the project file before the frame reads it, as the
        // example has only an empty one.
        std::ifstream in(path);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t at = text.rfind("<resources></resources>");
        ASSERT_NE(at, std::string::npos);
        // 23 is the length of the empty element, 11 characters for the opening tag and 12 for the
        // closing one. rfind picked the last such element in the file.
        text.replace(at, 23, "<resources><resources><screens/></resources></resources>");
        // The temporary stream is flushed and closed at the end of this statement, so OpenProject
        // reads the complete text.
        std::ofstream(path, std::ios::binary) << text;
    }
    ASSERT_TRUE(frame->OpenProject(path.wstring()));
    ASSERT_TRUE(qetest::PumpUntil([&] { return frame->GetPrjManager()->IsPreProcessed(); }, 30000));
    Command(ids::kViewResources);
    // Registers the template that OpenPath needs for the two text files.
    CreateTextTemplate(*app->GetDocManager());
    auto* manager = dynamic_cast<qe::shell::CQeDocManager*>(app->GetDocManager());
    ASSERT_NE(manager, nullptr);
    for (const char* name : {"a.txt", "b.txt"}) {
        std::ofstream(folder.path() / name) << "text\n";
        ASSERT_NE(manager->OpenPath(wxString((folder.path() / name).string())), nullptr);
    }
    qetest::Pump();
    CDRFrameworkDoc* resources = FindResourcesDocument(*app->GetDocManager());
    ASSERT_NE(resources, nullptr);
    ASSERT_NE(resources->GetFirstView(), nullptr);

    bool listed = false;
    // The hook gets the dialog instead of a user. A failed ASSERT leaves only this lambda, with
    // listed still false, and the check after the command then reports it.
    frame->m_windowsListHook = [&](CDlgWindowsManager& dialog) {
        wxListCtrl* list = dialog.List();
        // Three rows in the order of opening: the resources view came first, so the text files are
        // rows 1 and 2.
        ASSERT_EQ(list->GetItemCount(), 3);
        EXPECT_EQ(list->GetItemText(1), "a.txt");
        EXPECT_EQ(list->GetItemText(2), "b.txt");
        // The active window's row is selected: b.txt opened last.
        EXPECT_EQ(list->GetItemState(2, wxLIST_STATE_SELECTED), wxLIST_STATE_SELECTED);
        dialog.Show();
        qetest::Pump();
        Keep(qetest::Screenshot(&dialog), "windows_list");
        // The selected row is b.txt, so that document is closed: the list goes from 3 rows to 2,
        // and the document manager holds 2 documents afterwards.
        dialog.CloseSelected();
        qetest::Pump();
        EXPECT_EQ(list->GetItemCount(), 2);
        dialog.Hide();
        listed = true;
    };
    Key("alt+w");
    // Sent only if the key did not get through, since a second run of the hook would find 2 rows
    // where it expects 3.
    if (!listed) // the window manager's or the menu bar's own use of Alt+W comes first
        Command(wincmd::kCmdWindowsList);
    EXPECT_TRUE(listed);
    ASSERT_EQ(app->GetDocManager()->GetDocumentsVector().size(), 2u);

    Command(wincmd::kCmdCloseAll);
    ASSERT_EQ(app->GetDocManager()->GetDocumentsVector().size(), 1u);
    EXPECT_EQ(app->GetDocManager()->GetDocumentsVector()[0], resources);
    // Only the window has gone. The document stays in the manager without a view, which keeps the
    // pointer valid for showing it again.
    EXPECT_EQ(resources->GetFirstView(), nullptr);
    // Its window comes back on demand.
    Command(ids::kViewResources);
    EXPECT_NE(resources->GetFirstView(), nullptr);
    // The project is closed here and not left to TearDown, because folder is a local and is
    // destroyed before TearDown runs.
    frame->CloseProject(false);
    qetest::Pump();
}

TEST_F(WindowCommandsTest, ToolsMenuListsTheToolsOfTheOptionsPageAndStartsThem)
{
    wxMenu* menu = frame->GetToolsMenu();
    ASSERT_NE(menu, nullptr);
    // A menu without tools is not empty: it holds one placeholder item, whose id is outside the
    // range of the tools.
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 32858);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Empty");

    // The process id in the name keeps test runs at the same time out of each other's folders.
    const fs::path folder = fs::temp_directory_path() / ("tools_gui_" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path script = folder / "stub.sh";
    // The script writes its arguments to a file beside itself, named after its own path: stub.sh
    // gives stub.sh.out. That shows both that it ran and what it was given.
    std::ofstream(script) << "#!/bin/sh\necho \"$@\" > \"$0.out\"\n";
    // A file written through a stream has no execute permission, and without it the script could
    // not be started as a program.
    fs::permissions(script, fs::perms::owner_all);

    // The page, as the user fills it: a tool without menu text is refused, with it added.
    CPSOption sheet(frame, "Options", nullptr, &frame->ToolsManager());
    // Never deleted here: the page is a child of the book control and is destroyed together with
    // the sheet.
    auto* page = new CToolsPPOption(sheet.GetBookCtrl(), frame->ToolsManager());
    sheet.GetBookCtrl()->AddPage(page, "Custom tools", true);
    // Show, not a modal run, so the test itself can go on filling the fields.
    sheet.Show();
    qetest::Pump();
    auto* command = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("toolCommand", page));
    auto* args = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("toolArgs", page));
    auto* menuName = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName("toolMenuName", page));
    ASSERT_TRUE(command && args && menuName);
    command->SetValue(script.string());
    args->SetValue("hello world");
    std::vector<std::wstring> warned;
    // Set before the first OnAdd, which warns because the menu name is still empty.
    page->m_warnHook = [&](const std::wstring& text) { warned.push_back(text); };
    page->OnAdd();
    EXPECT_TRUE(page->Edited().empty());
    EXPECT_EQ(warned, std::vector<std::wstring>{L"No menu string defined"});
    menuName->SetValue("Stub");
    page->OnAdd();
    ASSERT_EQ(page->Edited().size(), 1u);
    // The working folder was not typed in; it comes from the command's path and ends in a slash. A
    // command /tmp/tools_gui_7/stub.sh gives /tmp/tools_gui_7/.
    EXPECT_EQ(page->Edited()[0].workDir, folder.wstring() + L"/");
    Keep(qetest::Screenshot(&sheet), "custom_tools_page");
    sheet.Hide();
    // The page edits a list of its own until Apply, and the menu shows the new tool only after it
    // is filled again.
    page->Apply(qe::Profile::Application());
    frame->FillToolsMenu();
    ASSERT_EQ(menu->GetMenuItemCount(), 1u);
    // The placeholder has given way to the first tool, which takes id 33129. The next id, 33130,
    // would be a second tool, and there is none.
    EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), 33129);
    EXPECT_EQ(menu->FindItemByPosition(0)->GetItemLabelText(), "Stub");

    // A tool that cannot start says so.
    Command(33130);
    Command(33129);
    const fs::path out = script.string() + ".out";
    // The shell creates the file before echo writes to it, so a file that merely exists could
    // still be empty when read.
    EXPECT_TRUE(qetest::PumpUntil([&] { return fs::exists(out) && fs::file_size(out) > 0; }, 5000));
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "hello world");
    // Exactly one message: it belongs to 33130, and starting the real tool added none.
    EXPECT_EQ(app->asked, std::vector<std::wstring>{L"Unable to start this tool"});
    fs::remove_all(folder);
}

TEST_F(WindowCommandsTest, ThePasswordDialogRefusesAnEmptyOrUnconfirmedPassword)
{
    // One run of the dialog: how it is set up, what is typed, and what must come out.
    struct Row {
        int mode;
        const char* keys; // typed into the dialog, the fields in tab order
        // What DoModal must return, although the hook itself answers OK in each row.
        int answer;
        const wchar_t* password;
    };
    const Row rows[] = {
        {0, "", kDlgCancel, L""},                                       // empty: OK refused
        {0, "s e c r e t", kDlgOk, L"secret"},                          // entry mode: once
        {CDlgPwd::kModeConfirm, "a b c Tab a b d", kDlgCancel, L""},    // not confirmed
        {CDlgPwd::kModeConfirm, "a b c Tab a b c", kDlgOk, L"abc"},
    };
    // A new dialog for each row, so nothing typed in one carries over to the next.
    for (const Row& row : rows) {
        CDlgPwd dialog(frame);
        dialog.m_mode = row.mode;
        dialog.m_caption = L"Encrypt POU";
        // Stands in for the modal loop: it gets the dialog on screen, types into it and returns
        // the button pressed.
        dialog.m_run = [&](wxDialog& shown) {
            shown.Raise();
            // Keys sent before a window of this program has the focus would miss the dialog.
            qetest::PumpUntil([&] { return wxWindow::FindFocus() != nullptr; });
            // Each letter is a key press of its own, and Tab goes to the next field: "a b c Tab a
            // b d" leaves abc in the first field and abd in the second. A row without keys goes
            // straight to OK.
            if (*row.keys)
                Xdo(std::string("key --clearmodifiers --delay 20 ") + row.keys);
            qetest::Pump();
            if (row.mode == CDlgPwd::kModeConfirm && row.answer == kDlgOk)
                Keep(qetest::Screenshot(&shown), "password_dialog");
            return kDlgOk; // the user presses OK (a disabled OK does nothing)
        };
        // Since the hook returns kDlgOk every time, a kDlgCancel can only come from the dialog's
        // own check, and the password is then empty.
        EXPECT_EQ(dialog.DoModal(), row.answer) << row.keys;
        EXPECT_EQ(dialog.m_password, row.password) << row.keys;
    }
}

TEST_F(WindowCommandsTest, CryptAndDecryptTheSelectedPouOfTheExample)
{
    TempFolder folder;
    const fs::path example = (fs::path(QE_TEST_DATA) / ".." / ".." / ".." / ".." / ".." / "examples" / "conveyor")
                                 .lexically_normal();
    fs::copy(example, folder.path() / "c", fs::copy_options::recursive);
    ASSERT_TRUE(frame->OpenProject((folder.path() / "c" / "conveyor.plcprj").wstring()));
    CPrjManager& manager = *frame->GetPrjManager();
    ASSERT_TRUE(qetest::PumpUntil([&] { return manager.IsPreProcessed(); }, 30000));
    qetest::Pump();
    // Checked first, because begin() of an empty list must not be dereferenced.
    ASSERT_FALSE(manager.GetMainModule()->GetPrograms().IsEmpty());
    CPlcObject* pou = *manager.GetMainModule()->GetPrograms().begin();
    // The commands work on the tree's selection, so the unit has to be selected before they are
    // sent.
    frame->SelectObjectInTree(pou);
    qetest::Pump();
    // The hook captures this by reference, so changing it between two commands changes what the
    // next dialog is given.
    std::wstring typed = L"pw";
    frame->m_passwordDialogHook = [&](wxDialog& dialog) {
        // A field that the dialog does not have is skipped, so the same hook serves dialogs with
        // and without the second one.
        for (const char* name : {"password", "passwordAgain"})
            if (auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindWindowByName(name, &dialog)))
                text->SetValue(wxString(typed));
        return kDlgOk;
    };
    using namespace poucrypt;
    // A new wxUpdateUIEvent is not enabled, so true shows that a handler enabled the command for
    // this selection.
    wxUpdateUIEvent update(kCmdCrypt);
    frame->ProcessWindowEvent(update);
    EXPECT_TRUE(update.GetEnabled());
    Command(kCmdCrypt);
    EXPECT_TRUE(pou->isEncoded());
    EXPECT_TRUE(manager.IsModified());
    ASSERT_FALSE(app->asked.empty());
    EXPECT_EQ(app->asked.back(), L"1 POUs correctly crypted.");
    // A wrong password keeps it encrypted and says so; the right one decrypts it.
    typed = L"wrong";
    Command(kCmdDecrypt);
    EXPECT_TRUE(pou->isEncoded());
    EXPECT_EQ(app->asked.back(), L"Invalid password for " + pou->GetName());
    typed = L"pw";
    Command(kCmdDecrypt);
    EXPECT_FALSE(pou->isEncoded());
    EXPECT_EQ(app->asked.back(), L"1 POUs correctly decrypted.");
    // An empty password is refused: nothing happens.
    const size_t asked = app->asked.size();
    typed.clear();
    Command(kCmdCrypt);
    EXPECT_FALSE(pou->isEncoded());
    // The count is the one taken before the command: neither a success nor an error was reported.
    EXPECT_EQ(app->asked.size(), asked);
    frame->CloseProject(false);
    qetest::Pump();
}

// Counts the pixels whose red, green and blue each differ from the wanted value by at most 11,
// which allows for slight blending. For 250, 0, 250 a pixel of 245, 8, 250 counts, while one of
// 238, 0, 250 does not, as its red is off by 12. The pixels hold red in bits 16 to 23, green in 8
// to 15 and blue in 0 to 7.
int CountNear(const qe::PixelImage& image, int r, int g, int b)
{
    int n = 0;
    for (std::uint32_t pixel : image.pixels)
        n += std::abs(int(pixel >> 16 & 0xFF) - r) < 12 && std::abs(int(pixel >> 8 & 0xFF) - g) < 12 &&
             std::abs(int(pixel & 0xFF) - b) < 12;
    return n;
}

TEST_F(WindowCommandsTest, TheLightLookPaintsCaptionsTabsAndBarsInTheStyleFilesColours)
{
    // The default look (no style file next to the test program) first, for a person to look at.
    frame->ShowPane(ids::kPaneProject);
    CreateTextTemplate(*app->GetDocManager());
    TempFolder folder;
    std::ofstream(folder.path() / "a.txt") << "text\n";
    auto* manager = dynamic_cast<qe::shell::CQeDocManager*>(app->GetDocManager());
    // An open document gives the frame a tab header to paint, which the count of green pixels
    // relies on.
    ASSERT_NE(manager->OpenPath(wxString((folder.path() / "a.txt").string())), nullptr);
    qetest::Pump();
    Keep(qetest::Screenshot(frame), "light_look_default");

    // Colours no theme would choose: each one found where it paints.
    std::ofstream(folder.path() / "style.ini")
        << "[COLORS]\nPANE_BKG_COL=250,0,250\nPANE_BKG_COL_SELECTED=0,0,250\nCOMMANDBAR_BKG_COL=250,250,0\n"
           "TAB_SPLITTER_BKG_COL=0,250,0\nTAB_BKG_COL=250,120,0\n";
    // The style file is complete by now, as its temporary stream closed at the end of the
    // statement above.
    frame->ApplyLightLook((folder.path() / "style.ini").wstring());
    frame->Refresh();
    frame->Update();
    // Pane captions (inactive magenta, the active one blue), the tab header green, toolbars yellow: pictures are
    // taken until all three show (the panes repaint after the frame, later on a loaded machine).
    qe::PixelImage shot;
    // The outcome of the wait is not checked: shot keeps the last picture taken, and the
    // expectations below then tell which colour is missing. Magenta and blue are added up because
    // a caption has one or the other, depending on whether its pane is active.
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(frame);
        return CountNear(shot, 250, 0, 250) + CountNear(shot, 0, 0, 250) > 200 && CountNear(shot, 0, 250, 0) > 100 &&
               CountNear(shot, 250, 250, 0) > 500;
    });
    Keep(shot, "light_look_probed");
    ASSERT_GT(shot.width, 0);
    EXPECT_GT(CountNear(shot, 250, 0, 250) + CountNear(shot, 0, 0, 250), 200);
    EXPECT_GT(CountNear(shot, 0, 250, 0), 100);
    EXPECT_GT(CountNear(shot, 250, 250, 0), 500);
    // The style file does not set this colour. It lies halfway between the selected caption's 0,
    // 0, 250 and white: (0 + 255) / 2 = 127 and (250 + 255) / 2 = 252, rounded down.
    EXPECT_EQ(frame->ThemeStyle().Scheme().paneSecondColour, theme::Rgb(127, 127, 252));
}

} // namespace

