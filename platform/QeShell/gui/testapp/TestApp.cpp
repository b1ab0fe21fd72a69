// qeshell_testapp: the framework's test application. A main frame with four panes of plain colours (101
// "Project" left, 102 "Watch" right, 103 "Output" bottom, 104 "Cross Reference" right, closed by default), a
// toolbar, the GUI test extension, and keys a script can send:
//   Ctrl+1 ... Ctrl+4  toggle the panes 101 ... 104        Ctrl+Q  quit (the application's quit command)
//   Ctrl+D  write the layout dump                          Ctrl+R  reset the bar layout (as the options do)
//   Ctrl+T  post 0x2B20 to the main window from a thread   Ctrl+B  add command 32775 to toolbar 5223 at 12
//   Ctrl+Shift+B  remove it again                          Ctrl+K  a pane child asks for its tooltip
//   Ctrl+A  the about box                                  F1      the framework's help
// Options: --batch-exit N, --open PATH, --dump-layout FILE, --dark, --splash, --suppress-save, --no-ext,
// --install FOLDER (the start page "Welcome.pct"), --docs FOLDER (the manual), --quit-after-idle.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/wx.h>

#include "QeAssist/HelpMng.h"
#include "QeShell/core/BarLayout.h"
#include "QeShell/gui/AboutDlg.h"
#include "QeShell/gui/CommandImages.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeShell/gui/MainFrame.h"
#include "os/Library.h"
#include "os/Profile.h"
#include "os/Utf8.h"

using namespace qe::shell;

namespace {
// ParseOptions fills this before the application object is made, and the rest of the file only
// reads it.
struct Options {
    // Negative means a normal run with windows. InitInstance takes the batch path from 0 up, so
    // "--batch-exit 0" is a batch run too.
    int batchExit = -1;
    // Empty means the option was not given. With an empty dump name, Dump returns without writing
    // or printing.
    std::string open, dump, install, docs;
    bool dark = false, splash = false, suppress = false, ext = true, quitAfterIdle = false;
} g_options;

// Set while the globals are initialised, before main, so the "first idle" time includes reading
// the options and starting the toolkit.
const std::chrono::steady_clock::time_point g_start = std::chrono::steady_clock::now();

// The ids from kToggleFirst to kToggleFirst + 3 belong to the panes: the id less kToggleFirst is
// the index in kPanes. The ids after kDump count up by one, from kReset at 32911 to kAbout at
// 32916.
enum Command {
    kToggleFirst = 32900, // +0 ... +3
    kDump = 32910,
    kReset,
    kPostFromThread,
    kAddButton,
    kRemoveButton,
    kToolTip,
    kAbout,
};
constexpr int kMainToolbar = 100;
// Must equal the command number the extension passes to ToolbarAddButton, as the image for the new
// button is registered under this one.
constexpr int kAddedCommand = 32775;

struct PaneLook {
    int id;
    const char* caption;
    DockSide side;
    wxColour colour;
};
// The order is part of the key handling: entry i has the command kToggleFirst + i and the key
// Ctrl+(i + 1). Ctrl+3 sends 32902, which gives index 2 and so pane 103. The loops and event
// ranges in Build use a fixed four, so a new entry needs them changed as well.
const PaneLook kPanes[] = {
    {101, "Project", DockSide::Left, wxColour(220, 40, 40)},
    {102, "Watch", DockSide::Right, wxColour(40, 200, 40)},
    {103, "Output", DockSide::Bottom, wxColour(40, 40, 220)},
    {104, "Cross Reference", DockSide::Right, wxColour(230, 230, 0)},
};

// A wxBitmap needs the toolkit to be running, so call this from Build or later, not to initialise
// a global.
wxBitmap Square(const wxColour& colour)
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// Null while there is no application; callers must test the result. The two exported functions
// turn null into a false answer.
CFWMainFrame_MDI* MainFrame()
{
    CQeFrameworkApp* app = CQeFrameworkApp::Get();
    return app ? app->GetMainFrame() : nullptr;
}

// A value that is not of an integer type becomes -1, so the caller cannot tell it from a real -1.
int IntOf(const qe::Variant& v)
{
    return v.IsIntegerType() ? static_cast<int>(v.GetInt()) : -1;
}

// The program's functions the extensions call by name ("extfunct.<name>").
qe::Variant ToolbarAddButton(qe::Variant toolbar, qe::Variant command, qe::Variant position)
{
    CFWMainFrame_MDI* frame = MainFrame();
    // The answer goes back through the extension's SetMerged_HMI_PLC_Project to the handlers in
    // Build, which print it as "ok" or "failed".
    return qe::Variant::FromBool(frame && frame->ToolbarAddButton(IntOf(toolbar), IntOf(command), IntOf(position)));
}
// The number is the count of Variant parameters. The extension calls with as many: toolbar 5223,
// command 32775, position 12.
QE_PROGRAM_EXPORT(ToolbarAddButton, 3);

qe::Variant ToolbarRemoveButton(qe::Variant toolbar, qe::Variant command)
{
    CFWMainFrame_MDI* frame = MainFrame();
    return qe::Variant::FromBool(frame && frame->ToolbarRemoveButton(IntOf(toolbar), IntOf(command)));
}
// Two here: the extension passes the same array as for adding but counts only its first two
// values, leaving the position out.
QE_PROGRAM_EXPORT(ToolbarRemoveButton, 2);

// Build makes the menus, keys, panes and toolbar. The layout is then either loaded or set by
// SetDefaultLayout, and a pane's content is made only when OnPaneNotify reports that the pane
// shows. The Ctrl keys arrive as menu commands at the handlers Build binds.
class TestFrame : public CFWMainFrame_MDI {
public:
    // Must run before LoadState, which refuses a stored layout that does not fit the panes the
    // frame has. False means the window could not be made, and InitInstance then gives up.
    bool Build(CQeFrameworkApp& app)
    {
        if (!Create(app, app.GetDocManager(), "QeShellTest", wxPoint(0, 0), wxSize(1100, 800)))
            return false;
        auto* file = new wxMenu;
        file->Append(wxID_EXIT, "E&xit\tCtrl+Q");
        auto* view = new wxMenu;
        // Check items, because the update handler below calls Check on them, which a plain menu
        // item does not allow.
        for (int i = 0; i < 4; ++i)
            view->AppendCheckItem(kToggleFirst + i, wxString::Format("%s\tCtrl+%d", kPanes[i].caption, i + 1));
        auto* tools = new wxMenu;
        tools->Append(kDump, "Dump layout\tCtrl+D");
        tools->Append(kReset, "Reset bar layout\tCtrl+R");
        tools->Append(kPostFromThread, "Post from a thread\tCtrl+T");
        tools->Append(kAddButton, "Add button\tCtrl+B");
        tools->Append(kRemoveButton, "Remove button\tCtrl+Shift+B");
        tools->Append(kToolTip, "Tooltip request\tCtrl+K");
        auto* help = new wxMenu;
        help->Append(kFrameworkHelpCommand, "Help\tF1");
        help->Append(kAbout, "About\tCtrl+A");
        auto* bar = new wxMenuBar;
        bar->Append(file, "&File");
        bar->Append(view, "&View");
        bar->Append(tools, "&Tools");
        bar->Append(help, "&Help");
        SetMenuBar(bar);
        // The keys work whichever child's menu shows.
        std::vector<wxAcceleratorEntry> keys = {{wxACCEL_CTRL, 'Q', wxID_EXIT},
                                                {wxACCEL_CTRL, 'D', kDump},
                                                {wxACCEL_CTRL, 'R', kReset},
                                                {wxACCEL_CTRL, 'T', kPostFromThread},
                                                {wxACCEL_CTRL, 'B', kAddButton},
                                                {wxACCEL_CTRL | wxACCEL_SHIFT, 'B', kRemoveButton},
                                                {wxACCEL_CTRL, 'K', kToolTip},
                                                {wxACCEL_CTRL, 'A', kAbout},
                                                {wxACCEL_NORMAL, WXK_F1, kFrameworkHelpCommand}};
        // '1' + i runs from '1' to '4', so the last entry is Ctrl+4 with the command 32903.
        for (int i = 0; i < 4; ++i)
            keys.push_back({wxACCEL_CTRL, '1' + i, kToggleFirst + i});
        SetAcceleratorTable(wxAcceleratorTable(static_cast<int>(keys.size()), keys.data()));

        // A pane made here is not open yet; LoadState or SetDefaultLayout decides that later.
        for (const PaneLook& p : kPanes) {
            PaneSpec spec;
            spec.id = p.id;
            spec.caption = p.caption;
            spec.side = p.side;
            // In a bottom dock the height sets the depth, at a side the width does: 180 pixels for
            // the output pane, 220 for the others.
            spec.size = p.side == DockSide::Bottom ? wxSize(200, 180) : wxSize(220, 200);
            CreatePane(spec);
        }
        // Registered before any button can be added, since ToolbarAddButton looks up image and tip
        // by the command id.
        CCommandImages::Get().Set(kAddedCommand, Square(wxColour(255, 0, 255)), "Added command");
        // The 0 makes a separator. It takes a place of its own, so kDump has index 2 and kAbout
        // index 3 in the dump.
        CreateToolBar(kMainToolbar, "Main", {wxID_EXIT, 0, kDump, kAbout});

        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, wxID_EXIT);
        // Both ends of the range are included. It must not reach past the last entry of kPanes, as
        // the id is used as an index without a check.
        Bind(
            wxEVT_MENU, [this](wxCommandEvent& e) { TogglePane(kPanes[e.GetId() - kToggleFirst].id); }, kToggleFirst,
            kToggleFirst + 3);
        // The check mark is read from the pane's state rather than flipped by the command, so it
        // is also right after a pane was closed by other means or by a loaded layout.
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(IsPaneOpen(kPanes[e.GetId() - kToggleFirst].id)); },
            kToggleFirst, kToggleFirst + 3);
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { Dump(); }, kDump);
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ResetLayout(); }, kReset);
        Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { PostFromThread(); }, kPostFromThread);
        // As the designer's merged mode does: its export calls the program's functions by name.
        auto merged = [&app](bool on) {
            // The first argument must be a bool, as the extension answers any other type with an
            // empty value. It ignores the second.
            qe::Variant args[] = {qe::Variant::FromBool(on), qe::Variant(L"")}, result;
            app.GetExtensionMng().CallExtension(L"QeShellGuiTestExt.dll", L"SetMerged_HMI_PLC_Project", args, result);
            // An empty result, which the extension gives when it has no host, counts as failed
            // just as a false one does.
            std::printf("%s %s\n", on ? "add" : "remove",
                        result.Type() == qe::VT_BOOL && result.GetBool() ? "ok" : "failed");
            std::fflush(stdout);
        };
        // The handler keeps its own copy of the lambda, which is local to Build. The copy refers
        // to app, so the application must outlive the frame.
        Bind(
            wxEVT_MENU, [merged](wxCommandEvent&) { merged(true); }, kAddButton);
        Bind(
            wxEVT_MENU, [merged](wxCommandEvent&) { merged(false); }, kRemoveButton);
        Bind(
            wxEVT_MENU,
            [this](wxCommandEvent&) {
                // The pane has content only after its first show; before that the key prints
                // nothing. RequestToolTip raises the event handled just below, so "tooltip
                // request" comes out first and then "tooltip answer pane tip".
                if (CDockContainerWnd* pane = GetPane(101); pane && pane->GetContent())
                    Say(("tooltip answer " + pane->RequestToolTip(pane->GetContent())).utf8_str().data());
            },
            kToolTip);
        // The id is that of the window asking. The pane contents are made with wxID_ANY, so wx
        // chooses the number and it should not be relied on.
        Bind(QE_EVT_TOOLTIP_TEXT, [](wxCommandEvent& e) {
            std::printf("tooltip request %d\n", e.GetId());
            std::fflush(stdout);
            e.SetString("pane tip");
        });
        Bind(
            wxEVT_MENU,
            [this, &app](wxCommandEvent&) {
                // Where the about box's parts are, once it shows (for the script's clicks).
                CallAfter([this] {
                    for (wxWindow* w : wxTopLevelWindows)
                        if (auto* about = dynamic_cast<CAboutDlg*>(w); about && !about->IsSplash()) {
                            // The about box has a link control only when it was given an address.
                            // InitInstance sets m_webAddress before the frame exists, so the
                            // pointer can be used here without a test.
                            const wxRect link = about->GetLinkControl()->GetScreenRect();
                            std::printf("about build \"%s\" link %d %d %d %d\n",
                                        about->GetBuildControl()->GetLabel().utf8_str().data(), link.x, link.y,
                                        link.width, link.height);
                            std::fflush(stdout);
                        }
                });
                // Comes after the CallAfter above is queued, so the measuring can run from the
                // box's own event loop if ShowAbout does not return until the box closes.
                app.ShowAbout();
            },
            kAbout);
        return true;
    }

    // Fills a pane when it is first shown. Once a pane has content, showing it again brings no
    // further show notification, so the window is not made twice.
    bool OnPaneNotify(int code, int paneId, CDockContainerWnd* pane) override
    {
        if (code != kPaneNotifyShow)
            return false;
        for (const PaneLook& p : kPanes) {
            if (p.id != paneId)
                continue;
            auto* content = new wxWindow(pane, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "content");
            content->SetBackgroundColour(p.colour);
            content->Bind(wxEVT_LEFT_DOWN, [content](wxMouseEvent& e) {
                content->SetFocus();
                e.Skip();
            });
            // True hands the content to the container, which destroys it along with itself. With
            // false it would be moved to the main window instead.
            pane->SetContent(content, true);
            return true;
        }
        return false;
    }

    // The default layout: panes 101-103 open, 104 closed.
    void SetDefaultLayout()
    {
        // Each pane is set, the closed one too, so the result does not depend on what was open
        // before.
        for (const PaneLook& p : kPanes)
            p.id == 104 ? ClosePane(p.id) : ShowPane(p.id, false);
    }

    // Flushed after each line, because output to a pipe or file is otherwise held back in a buffer
    // and a waiting reader would not see it.
    void Say(const char* text)
    {
        std::printf("%s\n", text);
        std::fflush(stdout);
    }

    // The target is fetched on the UI thread, before the worker starts. Joining here works because
    // Post only queues the message. A Send would wait for the UI thread, which is itself waiting
    // in join, and neither would go on. With the extension loaded, its frame later prints "ext
    // message 2b20 on ui thread".
    void PostFromThread()
    {
        std::thread([target = &GetMessageTarget()] { target->Post(0x2B20, 7, 0); }).join();
    }

    void ResetLayout()
    {
        // What the program options' reset does: every layout file of ours and every layout section goes, and the
        // frame does not store its layout again before the restart.
        wxArrayString files;
        // The star stands where a section name goes, so the pattern finds the state files of all
        // sections.
        const wxString pattern = GetBarStateFileName("*");
        wxString found = wxFindFirstFile(pattern);
        while (!found.empty()) {
            wxRemoveFile(found);
            found = wxFindNextFile();
        }
        // The callback answers true only if at least one section was removed.
        qe::Profile::Application().Update([](qe::IniFile& f) { return DeleteBarLayoutSections(f) > 0; });
        // Without this the frame would store its present layout again on closing and undo the
        // reset.
        SetBarLayoutReset();
        Say("layout reset");
    }

    // One line a window: "pane <id> <name> <open> x y w h", "bar <id> x y w h", "button <bar> <command> x y w h",
    // "child <title> x y w h", "frame x y w h"; screen coordinates.
    void Dump()
    {
        if (g_options.dump.empty())
            return;
        // Written under a temporary name, so that a reader waiting for the real name does not find
        // a half-written dump.
        std::ofstream out(g_options.dump + ".tmp");
        auto rect = [](wxWindow* w) {
            const wxPoint at = w->GetScreenPosition();
            const wxSize size = w->GetSize();
            return wxString::Format("%d %d %d %d", at.x, at.y, size.x, size.y);
        };
        out << "frame " << rect(this) << "\n";
        for (int id : GetPaneIds()) {
            CDockContainerWnd* pane = GetPane(id);
            // A pane can be open for the layout and still not be visible, for instance when a
            // window around it is hidden. Such a pane is written as 0.
            const bool open = IsPaneOpen(id) && pane->IsShownOnScreen();
            // One more field follows the rectangle: 1 if the pane has content, 0 if it has none,
            // as for pane 104 while it has never been shown.
            out << "pane " << id << " " << pane->GetName() << " " << (open ? 1 : 0) << " " << rect(pane) << " "
                << (pane->GetContent() ? 1 : 0) << "\n";
        }
        // 5221 to 5223 are the extension's toolbars. With --no-ext they do not exist and are
        // skipped.
        for (int bar : {kMainToolbar, 5221, 5222, 5223}) {
            wxAuiToolBar* toolBar = FindToolBar(bar);
            if (!toolBar)
                continue;
            out << "bar " << bar << " " << (IsToolBarVisible(bar) ? 1 : 0) << " " << rect(toolBar) << "\n";
            // The index goes out after the command id and counts separators, although they get no
            // line, so it is the position ToolbarAddButton works with.
            for (std::size_t i = 0; i < toolBar->GetToolCount(); ++i) {
                wxAuiToolBarItem* item = toolBar->FindToolByIndex(static_cast<int>(i));
                if (item->GetKind() == wxITEM_SEPARATOR)
                    continue;
                const wxRect r = toolBar->GetToolRect(item->GetId());
                // GetToolRect answers in the toolbar's own coordinates, while the dump holds
                // screen coordinates.
                const wxPoint at = toolBar->ClientToScreen(r.GetPosition());
                out << "button " << bar << " " << item->GetId() << " " << i << " " << at.x << " " << at.y << " "
                    << r.width << " " << r.height << "\n";
            }
        }
        if (wxAuiMDIChildFrame* child = GetActiveChild())
            out << "child " << child->GetTitle().utf8_str() << " " << rect(child) << "\n";
        // While a child with its own menu bar is active, the main frame shows that bar, so the
        // count depends on the active child.
        out << "menus " << GetMenuBar()->GetMenuCount() << " " << (GetMenuBar()->FindMenu("Test Ext") != wxNOT_FOUND)
            << "\n";
        if (const int at = GetMenuBar()->FindMenu("Test Ext"); at != wxNOT_FOUND) {
            out << "testext-items";
            // All items go on one line, "-" for a separator, with mnemonics removed: "Ext
            // &Command" is written as "Ext Command".
            for (const wxMenuItem* item : GetMenuBar()->GetMenu(std::size_t(at))->GetMenuItems())
                out << " " << (item->IsSeparator() ? std::string("-") : std::string(item->GetItemLabelText().utf8_str()));
            out << "\n";
        }
        if (wxAuiMDIChildFrame* child = GetActiveChild(); child && child->GetMenuBar())
            out << "childmenus " << (child->GetMenuBar()->FindMenu("Test Ext") != wxNOT_FOUND) << "\n";
        for (const std::wstring& path : App().GetOpenDocumentPaths())
            out << "document " << qe::Utf8FromWide(path) << "\n";
        // Asks for the path in capitals, so the answer is 1 only if open documents are compared
        // without regard to letter case.
        if (!g_options.open.empty())
            out << "open-other-case " << App().IsDocumentPathOpen(wxString(g_options.open).Upper().ToStdWstring())
                << "\n";
        // Closing first puts the buffered text into the file before the rename makes it visible
        // under its final name.
        out.close();
        std::rename((g_options.dump + ".tmp").c_str(), g_options.dump.c_str());
        Say("dumped");
    }
};

class TestShellApp : public CQeFrameworkApp {
public:
    // The order matters: parameters and folders before the framework starts, the frame before the
    // extension, the extension before the layout, and the layout before the window shows. False
    // ends the start.
    bool InitInstance(int exitCode) override
    {
        FrameworkParameters parameters;
        parameters.applicationName = L"QeShellTest";
        parameters.showSplash = g_options.splash;
        SetParameters(parameters);
        // Only the install folder is replaced; the program folder is passed back as it was.
        if (!g_options.install.empty())
            SetFolders(qe::WideFromUtf8(g_options.install), GetProgramFolder());
        m_webAddress = "https://example.invalid/dravonix";
        if (g_options.batchExit >= 0) {
            // A run without a window: the framework ends the process with the stored code.
            CQeFrameworkAppCore::InitInstance(g_options.batchExit);
            return false;
        }
        if (!CQeFrameworkApp::InitInstance(exitCode))
            return false;
        // SetHelp gets a plain pointer, so m_help has to keep the object alive while the framework
        // may use it.
        if (!g_options.docs.empty()) {
            m_help = std::make_unique<CHelpMng>(qe::WideFromUtf8(g_options.docs), L"DRManual.pdf", L"en",
                                                L"QeShellTest Help");
            SetHelp(m_help.get());
        }
        auto* frame = new TestFrame;
        if (!frame->Build(*this))
            return false;
        m_frame = frame;
        // After Build, because the extension's Init makes its toolbars on the application's top
        // window and none if there is no such window. Before LoadState, so that the toolbars are
        // there when the stored layout is applied.
        if (g_options.ext)
            GetExtensionMng().LoadExtension(L"QeShellGuiTestExt.dll");
        // False when nothing usable is stored, as on a first run or when the frame has a pane the
        // stored layout lacks.
        if (!frame->LoadState("BarState"))
            frame->SetDefaultLayout();
        if (frame->OnCreate() < 0)
            return false;
        // Set after loading, so a stored layout is still applied and only the writing is turned
        // off.
        if (g_options.suppress) {
            frame->m_suppressLayoutSave = true;
            frame->m_suppressPlacementSave = true;
        }
        frame->SetDarkDecorations(g_options.dark);
        frame->Show();
        ShowStartPage();
        // A failed open is reported but does not stop the program.
        if (!g_options.open.empty() && !OpenDocumentFile(qe::WideFromUtf8(g_options.open)))
            std::printf("open failed\n");
        Bind(wxEVT_IDLE, &TestShellApp::OnFirstIdle, this);
        return true;
    }

private:
    // Runs once, since it unbinds itself at the first call. Skip lets the toolkit's own idle work
    // go on.
    void OnFirstIdle(wxIdleEvent& event)
    {
        event.Skip();
        Unbind(wxEVT_IDLE, &TestShellApp::OnFirstIdle, this);
        const auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - g_start).count();
        std::printf("first idle %.1f ms\n", ms);
        std::fflush(stdout);
        // How long the splash stays from here, on the program's own clock (a loaded machine makes the script's
        // look at the screen late by seconds).
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* splash = dynamic_cast<CAboutDlg*>(w); splash && splash->IsSplash() && splash->IsShown()) {
                const auto shown = std::chrono::steady_clock::now();
                splash->Bind(wxEVT_DESTROY, [splash, shown](wxWindowDestroyEvent& e) {
                    e.Skip();
                    // Destroy events of child windows travel up to their parent, so those of the
                    // splash's own controls arrive here too and must not be timed.
                    if (e.GetEventObject() != splash)
                        return;
                    const auto lived = std::chrono::steady_clock::now() - shown;
                    std::printf("splash lived %.0f ms\n", std::chrono::duration<double, std::milli>(lived).count());
                    std::fflush(stdout);
                });
            }
        // Close(true) cannot be refused by a handler. Returning here also leaves out the automatic
        // dump.
        if (g_options.quitAfterIdle) {
            m_frame->Close(true);
            return;
        }
        // The layout settles after the first paint: dump a little later.
        CallAfter([this] { m_frame->CallAfter([this] { m_frame->Dump(); }); });
    }

    std::unique_ptr<CHelpMng> m_help;
    // Not owned: wx destroys the window when it is closed.
    TestFrame* m_frame = nullptr;
};

// Stops at the first argument it cannot use and answers false; options read before it stay set.
bool ParseOptions(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Takes the next argument and moves i past it: with "--open a --dark", i goes from 1 to 2
        // and the loop continues at 3. The value is not examined, so "--open --dark" opens
        // "--dark". With nothing left it answers false, no later branch matches either, and the
        // option ends in the error message.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        std::string number;
        if (a == "--batch-exit" && value(number))
            g_options.batchExit = std::atoi(number.c_str());
        else if (a == "--open" && value(g_options.open)) {
        } else if (a == "--dump-layout" && value(g_options.dump)) {
        } else if (a == "--install" && value(g_options.install)) {
        } else if (a == "--docs" && value(g_options.docs)) {
        } else if (a == "--dark")
            g_options.dark = true;
        else if (a == "--splash")
            g_options.splash = true;
        else if (a == "--suppress-save")
            g_options.suppress = true;
        else if (a == "--no-ext")
            g_options.ext = false;
        else if (a == "--quit-after-idle")
            g_options.quitAfterIdle = true;
        else {
            std::fprintf(stderr, "qeshell_testapp: unknown or incomplete option %s\n", a.c_str());
            return false;
        }
    }
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    // Before the application is made, because InitInstance decides by the options whether to open
    // windows at all.
    if (!ParseOptions(argc, argv))
        return 64;
    return RunFrameworkApp(new TestShellApp, argc, argv);
}
