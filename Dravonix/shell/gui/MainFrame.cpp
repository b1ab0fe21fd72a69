#include "Dravonix/shell/gui/FrameProjectTools.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/FrameServices.h"

#include <algorithm>
#include <thread>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/bmpbndl.h>
#include <wx/docview.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include "Dravonix/debugwin/gui/DebugPanes.h"
#include "Dravonix/graph/GraphicSettings.h"
#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/shell/core/DockRoom.h"
#include "Dravonix/projectui/gui/ProjectPrint.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/shell/gui/MenuMnemonics.h"
#include "Dravonix/shell/gui/PropertiesBar.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/shell/gui/StatusBarEx.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "Dravonix/tree/gui/TreePanes.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "text/gui/ListingPrintout.h"
#include "QeAssist/HelpMng.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcObject.h"
#include "QeShell/gui/CommandImages.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "os/Profile.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcModule.h"
#include "text/core/TextCommands.h"

using qe::shell::CDockContainerWnd;
using qe::shell::DockSide;
using qe::shell::PaneSpec;

namespace {
// The source views' Go to line (dialog 958).
constexpr int kEditGotoLine = 32961;
// View > HMI panes lists the extensions' dock bars but the output (which is a tab of the output pane).
constexpr int kHmiPaneCount = 5;
static_assert(std::wstring_view(qe::shell::kExtensionPaneSlots[kHmiPaneCount].paneName) == L"dockOutput");
wxString Str(unsigned id)
{
    return wxString(LoadTranslatedString(id));
}

void TraceEntering(const char* handler)
{
    AltTraceIn0(2, (L"Entering CMainFrame::" + std::wstring(handler, handler + std::strlen(handler))).c_str());
}

// Our own images of the PLC commands (16 x 16, drawn for the toolbar; the theme has none for them).
const char* const kSvgCompile =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="1" y="9" width="9" height="5" rx="1" fill="#5a6b7d"/>)"
    R"(<path d="M6 9 L12 3 L14 5 L8 11 Z" fill="#c98a2b" stroke="#6b4a16" stroke-width="0.8"/>)"
    R"(<path d="M11 2 L15 6" stroke="#333" stroke-width="1.6"/></svg>)";
const char* const kSvgWatch = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
                              R"(<circle cx="4.5" cy="9" r="3" fill="none" stroke="#2d5f8b" stroke-width="1.6"/>)"
                              R"(<circle cx="11.5" cy="9" r="3" fill="none" stroke="#2d5f8b" stroke-width="1.6"/>)"
                              R"(<path d="M7.5 9 L8.5 9" stroke="#2d5f8b" stroke-width="1.6"/></svg>)";
const char* const kSvgScope =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="1" y="2" width="14" height="12" rx="1" fill="#1f2a22" stroke="#555"/>)"
    R"(<path d="M2 9 L4 9 L5 5 L7 12 L9 6 L11 10 L12 8 L14 8" fill="none" stroke="#5fe07a" stroke-width="1.2"/></svg>)";
const char* const kSvgRuntime =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="2" y="1" width="12" height="14" rx="1" fill="#d9dde2" stroke="#5a6b7d"/>)"
    R"(<rect x="4" y="3" width="8" height="3" fill="#3c8f4a"/><rect x="4" y="8" width="3" height="2" fill="#5a6b7d"/>)"
    R"(<rect x="9" y="8" width="3" height="2" fill="#5a6b7d"/><rect x="4" y="11" width="8" height="2" fill="#5a6b7d"/></svg>)";
const char* const kSvgOutput = R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
                               R"(<rect x="1" y="2" width="14" height="12" rx="1" fill="#fff" stroke="#5a6b7d"/>)"
                               R"(<path d="M3 5 H12 M3 8 H10 M3 11 H13" stroke="#5a6b7d" stroke-width="1.2"/></svg>)";
const char* const kSvgProjectTree =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="1" y="1" width="6" height="4" fill="#c98a2b"/><rect x="7" y="6" width="8" height="3" fill="#2d5f8b"/>)"
    R"(<rect x="7" y="11" width="8" height="3" fill="#2d5f8b"/><path d="M3 5 V13 H7 M3 8 H7" fill="none" stroke="#333"/></svg>)";
const char* const kSvgBlocks =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16">)"
    R"(<rect x="4" y="2" width="8" height="12" fill="#fff" stroke="#2d5f8b" stroke-width="1.2"/>)"
    R"(<path d="M1 5 H4 M1 11 H4 M12 8 H15" stroke="#2d5f8b" stroke-width="1.2"/></svg>)";

wxBitmap Svg(const char* svg)
{
    return wxBitmapBundle::FromSVG(svg, wxSize(16, 16)).GetBitmap(wxSize(16, 16));
}

// The caption with a mnemonic on the first occurrence of the letter (either case), when it has one.
wxString Mnemonic(const wxString& caption, char letter)
{
    for (std::size_t i = 0; i < caption.length(); ++i)
        if (wxToupper(caption[i]) == static_cast<wxChar>(letter))
            return caption.Left(i) + "&" + caption.Mid(i);
    return caption;
}

wxBitmap Art(const wxArtID& id)
{
    return wxArtProvider::GetBitmap(id, wxART_TOOLBAR, wxSize(16, 16));
}

struct PaneRow {
    int id;
    unsigned caption;
    wxSize size;
    DockSide side;
    int neighbour;
    bool openByDefault;
};
// In the order they are made.
const PaneRow kPaneRows[] = {
    {ids::kPaneLocalVars, 254, {240, 170}, DockSide::Top, 0, false}, // eight rows of the grid
    {ids::kPaneProject, 1510, {240, 200}, DockSide::Left, 0, true},
    {ids::kPaneWatch, 1664, {240, 200}, DockSide::Right, 0, false},
    {ids::kPaneProperties, 401, {240, 200}, DockSide::Right, 0, false},
    {ids::kPaneAsyncGraph, 111, {240, 200}, DockSide::Bottom, ids::kPaneWatch, false},
    {ids::kPaneRuntimeStatus, 1896, {650, 170}, DockSide::Bottom, 0, false}, // a row of its own: see BuildPanes
    {ids::kPaneOperatorsBlocks, 145, {200, 200}, DockSide::Bottom, 0, true},
    {ids::kPaneLibraryTree, 1937, {240, 200}, DockSide::Right, 0, true},
    {ids::kPaneOutput, 1670, {200, 200}, DockSide::Left, ids::kPaneOperatorsBlocks, true},
    {ids::kPaneCrossRef, 392, {240, 200}, DockSide::Right, ids::kPaneOperatorsBlocks, false},
    {ids::kPaneForceIO, 0, {200, 200}, DockSide::Bottom, 0, false},
};

// What a pane's content needs to stay of use where a small frame makes the docks smaller for the editors (width
// beside them, height above or below): a list's header and a whole row, a pane's toolbar and tab strip.
const std::pair<int, frame::PaneLeast> kPaneLeasts[] = {
    {ids::kPaneLocalVars, {200, 130}},     {ids::kPaneProject, {150, 100}},     {ids::kPaneLibraryTree, {150, 100}},
    {ids::kPaneOperatorsBlocks, {150, 104}}, {ids::kPaneOutput, {150, 66}},    {ids::kPaneRuntimeStatus, {200, 90}},
    {ids::kPaneWatch, {220, 150}},        {ids::kPaneAsyncGraph, {360, 220}},
};

// F1 in a pane opens the manual at the pane's topic.
const std::pair<int, const wchar_t*> kPaneHelpTopics[] = {
    {ids::kPaneLocalVars, L"LocalVariables"},   {ids::kPaneProject, L"ProjectTree"},
    {ids::kPaneWatch, L"Watch"},                {ids::kPaneProperties, L"ProjectTree"},
    {ids::kPaneAsyncGraph, L"Oscilloscope"},    {ids::kPaneRuntimeStatus, L"RuntimeStatus"},
    {ids::kPaneOperatorsBlocks, L"Libraries"},  {ids::kPaneLibraryTree, L"Libraries"},
    {ids::kPaneOutput, L"Output"},              {ids::kPaneCrossRef, L"CrossReference"},
    {ids::kPaneForceIO, L"Online"},
};

struct ToggleRow {
    int command;
    int pane;
    const char* handler;
};
const ToggleRow kToggles[] = {
    {ids::kViewWatch, ids::kPaneWatch, "OnViewWatch"},
    {ids::kViewCrossRef, ids::kPaneCrossRef, "OnViewCrossRef"},
    {ids::kViewObjectProp, ids::kPaneProperties, "OnViewObjectProp"},
    {ids::kViewForceIO, ids::kPaneForceIO, "OnViewForceIO"},
    {ids::kViewRuntimeStatus, ids::kPaneRuntimeStatus, "OnViewRuntimeStatus"},
    {ids::kViewAsyncGraph, ids::kPaneAsyncGraph, "OnViewAsyncgraph"},
    {ids::kViewOperatorsBlocks, ids::kPaneOperatorsBlocks, "OnViewOperatorsBlocks"},
    {ids::kViewOutput, ids::kPaneOutput, "OnViewOutput"},
    {ids::kViewWorkspace, ids::kPaneProject, "OnViewWorkspace"},
    {ids::kViewLibraryTree, ids::kPaneLibraryTree, "OnViewLibraryTree"},
};

// A message box asked from another thread.
struct BoxRequest {
    std::wstring text, caption;
    unsigned flags;
};
} // namespace

// ---- the main window's target

bool CFrameMessageTarget::Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    return m_target.Post(message, wParam, lParam);
}

qe::LRESULT CFrameMessageTarget::Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    return m_target.Send(message, wParam, lParam);
}

bool CFrameMessageTarget::SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    return m_target.SendNotify(message, wParam, lParam);
}

int CFrameMessageTarget::MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags)
{
    if (wxThread::IsMain())
        return m_frame.ShowBox(text, caption, flags);
    BoxRequest request{text, caption, flags};
    return static_cast<int>(m_target.Send(ids::WM_APP_MESSAGEBOX, reinterpret_cast<qe::WPARAM>(&request), 0));
}

// ---- construction

// The constructor and destructor stand in FrameProject.cpp, beside the project part they own.

bool CMainFrame::Build(qe::shell::CQeFrameworkApp& app, CPrsDefFile* catalogue, bool topMost)
{
    RegisterDravonixGuiStrings();
    m_topMost = topMost;
    long style = wxDEFAULT_FRAME_STYLE;
    if (topMost)
        style |= wxSTAY_ON_TOP;
    if (!Create(app, app.GetDocManager(), wxString(app.Parameters().applicationName), wxDefaultPosition,
                wxSize(1200, 820), style))
        return false;
    SetName("Dravonix_MainFrame");
    SetMinSize(wxSize(640, 480));
    m_frameTarget = std::make_unique<CFrameMessageTarget>(GetMessageTarget(), *this);
    m_messages.SetBox(m_frameTarget.get());
    m_messages.SetTopMost(topMost);

    std::wstring programFolder = app.GetProgramFolder();
    if (!programFolder.empty() && programFolder.back() == L'/')
        programFolder.pop_back();
    m_prj = std::make_unique<CPrjManager>(programFolder, wxFileName::GetTempDir().ToStdWstring());
    m_prj->SetCatalogQueryIntf(catalogue);
    InitProjectPart();
    m_prj->SetUseLastPort(m_pendingConnection.empty() &&
                          qe::Profile::Application().GetInt(L"Settings", L"UseLastPort", 1) != 0);

    // The status bar's window id stays wx's own: the system's 59393 lies outside the ids GTK windows take.
    auto* status = new CStatusBarEx(this);
    SetStatusBar(status);
    status->SetStatusText("Ready", 0);
    AddTextIndicatorPanes();
    status->PlacePanes();
    // The dark look of the graphic settings: the frame's decorations and the output tabs follow it.
    CGraphicSettings graphics;
    graphics.Load(qe::Profile::Application());
    SetDarkDecorations(graphics.m_darkTheme);
    m_tools->Load(qe::Profile::Application());
    BuildMenus();
    BuildToolBars();
    BuildPanes();
    if (!graphics.m_darkTheme)
        ApplyLightLook(Services().GetStylesFolder() + L"style.ini");
    LoadBarState("BarState");
    WireProjectManager(catalogue);
    ApplySettings();
    UpdateTitle();
    StartTimer(ids::kTimerStatus, 1000);
    BindCommands();
    BindProjectCommands();
    BindNewTypeCommands();
    BindOnlineCommands();
    BindDebugCommands();
    BindWindowCommands();
    BindCryptCommands();
    InstallProjectTools(*this); // find in project, refactoring, library manager
    BindObjectCommands();
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
    BindRecentProjects();
    // Each menu's items get letters of their own; a menu changed later (the editors' menus, the tools, the
    // recent projects) gets them again as it opens.
    if (wxMenuBar* bar = GetMenuBar())
        for (std::size_t i = 0; i < bar->GetMenuCount(); ++i)
            menus::AssignMnemonics(*bar->GetMenu(i));
    Bind(wxEVT_MENU_OPEN, [](wxMenuEvent& e) {
        if (wxMenu* menu = e.GetMenu())
            menus::AssignMnemonics(*menu);
        e.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
        if (e.GetKeyCode() == WXK_TAB && e.GetModifiers() == wxMOD_CONTROL && GetActiveChild()) {
            ActivateNext();
            return;
        }
        e.Skip();
    });
    // A value an extension gives the open project (the HMI designer's tie to its page project) while the project
    // has no resources yet: the project gets them, modified, so that the next save keeps the value.
    app.GetExtensionMng().SetMemoryValueHandler([this] {
        if (!m_prj || !m_prj->IsOpen() || m_prj->IsReadOnly())
            return;
        if (!m_prj->GetWorkspace().HasResourcesPCN()) {
            pugi::xml_document empty;
            m_prj->GetWorkspace().SetResourcesPCN(empty.append_child("resources"));
        }
        if (wxDocument* resources = OpenResourcesDocument())
            resources->Modify(true);
    });
    // The extensions (the HMI designer) start before the framework part hosts their panes and menus.
    if (app.Parameters().loadExtensionList)
        app.GetExtensionMng().LoadExtensionList();
    return CFWMainFrame_MDI::OnCreate() >= 0;
}

void CMainFrame::BuildMenus()
{
    auto item = [](wxMenu* menu, int id, const wxString& label, wxItemKind kind = wxITEM_NORMAL) {
        const std::wstring text = LoadTranslatedString(static_cast<unsigned>(id));
        const std::optional<std::wstring> prompt = frame::PromptFromString(text);
        menu->Append(id, label, prompt ? wxString(*prompt) : wxString(), kind);
    };
    auto* file = new wxMenu;
    AppendProjectMenu(file);
    item(file, ids::kFileNew, "&New Text File\tCtrl+N");
    item(file, ids::kFileOpen, "&Open...\tCtrl+O");
    item(file, ids::kFileClose, "&Close");
    item(file, ids::kFileSave, "&Save\tCtrl+S");
    item(file, ids::kFileSaveAs, "Save &As...");
    file->AppendSeparator();
    // Printing of the active text view (the view answers these ids).
    // (Mnemonics apart from the menu's others: "p" stays Options.)
    file->Append(57607, "Pr&int...\tCtrl+P", "Print the active document");
    file->Append(57609, "Print Previe&w", "Show the pages as they will be printed");
    file->Append(ids::kFilePrintSetup, "Page Set&up...", "Change the paper and the margins");
    AppendProjectPrintMenu(*this, *file, [this] { return m_prj.get(); }); // the whole project as one job
    file->AppendSeparator();
    item(file, ids::kOptions, "O&ptions...");
    file->AppendSeparator();
    item(file, ids::kAppExit, "E&xit\tAlt+F4");

    // The text views' commands (they answer them while a text document is the active child).
    auto* edit = new wxMenu;
    item(edit, ids::kEditUndo, "&Undo\tCtrl+Z");
    item(edit, ID_EDIT_REDO, "&Redo\tCtrl+Y");
    edit->AppendSeparator();
    item(edit, ids::kEditCut, "Cu&t\tCtrl+X");
    item(edit, ids::kEditCopy, "&Copy\tCtrl+C");
    item(edit, ids::kEditPaste, "&Paste\tCtrl+V");
    item(edit, ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A");
    edit->AppendSeparator();
    item(edit, ID_EDIT_FIND, "&Find...\tCtrl+F");
    item(edit, ID_EDIT_REPEAT, "Find &Next\tF3");
    item(edit, ID_EDIT_FIND_PREVIOUS, "Find Previou&s\tShift+F3");
    item(edit, ID_EDIT_REPLACE, "R&eplace...\tCtrl+H");
    item(edit, kEditGotoLine, "&Go to Line...\tCtrl+G");
    item(edit, ID_EDIT_DELETE_LINE, "&Delete Line\tCtrl+E");
    edit->AppendSeparator();
    auto* bookmarks = new wxMenu;
    item(bookmarks, ID_EDIT_TOGGLE_BOOKMARK, "&Toggle Bookmark\tCtrl+F2");
    item(bookmarks, ID_EDIT_GOTO_NEXT_BOOKMARK, "&Next Bookmark\tF2");
    item(bookmarks, ID_EDIT_GOTO_PREV_BOOKMARK, "&Previous Bookmark\tShift+F2");
    item(bookmarks, ID_EDIT_CLEAR_BOOKMARKS, "&Remove All Bookmarks");
    edit->AppendSubMenu(bookmarks, "&Bookmarks");

    auto* view = new wxMenu;
    item(view, ids::kViewWorkspace, Mnemonic(Str(1510), 'P'), wxITEM_CHECK);
    item(view, ids::kViewOutput, Mnemonic(Str(1670), 'O'), wxITEM_CHECK);
    item(view, ids::kViewOperatorsBlocks, Mnemonic(Str(145), 'B'), wxITEM_CHECK);
    item(view, ids::kViewLibraryTree, Mnemonic(Str(1937), 'L'), wxITEM_CHECK);
    item(view, ids::kViewLocalVars, Mnemonic(Str(254), 'V'), wxITEM_CHECK);
    view->AppendSeparator();
    item(view, ids::kViewWatch, Mnemonic(Str(1664), 'W'), wxITEM_CHECK);
    item(view, ids::kViewAsyncGraph, Mnemonic(Str(111), 'S'), wxITEM_CHECK);
    item(view, ids::kViewRuntimeStatus, Mnemonic(Str(1896), 'R'), wxITEM_CHECK);
    item(view, ids::kViewForceIO, "&Force I/O", wxITEM_CHECK);
    item(view, ids::kViewCrossRef, Mnemonic(Str(392), 'C'), wxITEM_CHECK);
    item(view, ids::kViewObjectProp, Mnemonic(Str(401), 'I'), wxITEM_CHECK);
    // The dock bars the HMI designer's panes live in (its project tree, properties, actions, templates and
    // parameters): checked while shown; a bar the designer has not filled, or hides while no page project is
    // open, is disabled.
    auto* hmiPanes = new wxMenu;
    for (int i = 0; i < kHmiPaneCount; ++i)
        hmiPanes->AppendCheckItem(ids::kViewHmiPaneFirst + i, qe::shell::kExtensionPaneSlots[i].caption);
    view->AppendSubMenu(hmiPanes, "&HMI panes");
    view->AppendSeparator();
    item(view, ids::kViewMainBar, "Main &Toolbar", wxITEM_CHECK);
    item(view, ids::kViewStatusBar, "St&atus Bar", wxITEM_CHECK);

    auto* project = new wxMenu;
    item(project, ids::kCompile, "&Compile\tF7");
    item(project, ids::kRebuildAll, "&Recompile all\tCtrl+Alt+F7");
    project->AppendSeparator();
    item(project, ids::kGenRsm, "&Generate redistributable source module");
    AppendCryptCommands(project);
    AppendTargetMenuItems(project);
    AppendNewTypeCommands(project);
    AppendObjectCommands(edit, project);
    // New variable stays the menu's last entry.
    AppendVariablesMenus(edit, view, project);

    auto* window = new wxMenu;
    // GTK takes no Ctrl+Tab accelerator: the key is caught before the windows see it (OnCharHook).
    item(window, ids::kViewNextDoc, "&Next Document (Ctrl+Tab)");
    item(window, ids::kViewCloseCurrDoc, "C&lose Document\tCtrl+F4");
    window->AppendSeparator();
    item(window, ids::kWindowCascade, "&Cascade");
    item(window, ids::kWindowTile, "&Tile");
    AppendWindowCommands(view, window);
    // The project menu has more entries than letters to mark them: the import of a project from a target stands
    // in the File menu beside the other ways to a project, the two object overviews in the View menu.
    auto move = [](wxMenu* from, int id, wxMenu* to, std::size_t at) {
        if (wxMenuItem* moved = from->Remove(id))
            to->Insert(std::min(at, to->GetMenuItemCount()), moved);
    };
    std::size_t projectEnd = 0; // the File menu's project entries end at its first separator
    while (projectEnd < file->GetMenuItemCount() && !file->FindItemByPosition(projectEnd)->IsSeparator())
        ++projectEnd;
    move(project, 33040, file, projectEnd);
    view->AppendSeparator();
    move(project, 33080, view, view->GetMenuItemCount());
    move(project, 33081, view, view->GetMenuItemCount());

    auto* help = new wxMenu;
    item(help, ids::kHelpIndex, "&Index");
    item(help, ids::kFrameworkHelp, "&Help\tF1");
    item(help, ids::kHelpKb, "&Knowledgebase");
    help->AppendSeparator();
    item(help, ids::kAppAbout, "&About Dravonix...");

    // The AUI frame's own window menu would stand beside ours.
    SetWindowMenu(nullptr);
    auto* bar = new wxMenuBar;
    bar->Append(file, "&File");
    bar->Append(edit, "&Edit");
    bar->Append(view, "&View");
    bar->Append(project, "&Project");
    AppendOnlineMenu(bar);
    AppendDebugMenu(bar);
    AppendToolsMenu(bar);
    bar->Append(window, "&Window");
    bar->Append(help, "&Help");
    SetMenuBar(bar);
}

void CMainFrame::KeepEditorsRoom()
{
    wxWindow* editors = GetNotebook();
    if (!editors || !editors->IsShownOnScreen() || IsIconized())
        return;
    const wxSize client = GetClientSize(), room = editors->GetSize();
    const int needHeight = frame::EditorsMinHeight(client.y) - room.y;
    const int needWidth = frame::EditorsMinWidth(client.x) - room.x;
    // The docks around the editors give up room (a small frame, a row of panes more) and take it back up to what
    // their panes' contents need where the editors can spare it; once they are at their least size, or as deep
    // as their contents need, the perspective stays as it is and nothing more happens.
    // A few pixels stay with the editors: the docking places the sashes its own way, and a dock grown to the last
    // pixel could leave the editors short again.
    constexpr int kSlack = 8;
    wxAuiManager& aui = GetAuiManager();
    std::map<std::wstring, frame::PaneLeast> leasts, needs;
    bool lacking = false; // a pane less deep than its content needs
    for (int id : GetPaneIds()) {
        const wxSize need = GetPaneContentNeed(id);
        if (need.x <= 0 && need.y <= 0)
            continue;
        CDockContainerWnd* pane = GetPane(id);
        const wxAuiPaneInfo& info = aui.GetPane(pane);
        needs[info.name.ToStdWstring()] = {need.x, need.y};
        const bool row = info.dock_direction == wxAUI_DOCK_TOP || info.dock_direction == wxAUI_DOCK_BOTTOM;
        lacking = lacking || (row ? pane->GetSize().y < need.y : pane->GetSize().x < need.x);
    }
    // Only a larger frame or a content needing more brings the docks' growing on (see DockGrowth): not the room
    // a pane hidden left.
    const bool cause = m_dockGrowth.Look(client.x, client.y, needs);
    const bool grow = cause && lacking && (needHeight < -kSlack || needWidth < -kSlack);
    if (needHeight <= 0 && needWidth <= 0 && !grow)
        return;
    for (const auto& [id, least] : kPaneLeasts)
        if (CDockContainerWnd* pane = GetPane(id))
            leasts[aui.GetPane(pane).name.ToStdWstring()] = least;
    const std::wstring before = aui.SavePerspective().ToStdWstring();
    std::wstring after = before;
    if (needHeight > 0 || needWidth > 0)
        after = frame::ShrinkDocks(after, std::max(0, needHeight), std::max(0, needWidth), leasts, needs);
    if (grow)
        after = frame::GrowDocks(after, -needHeight - kSlack, -needWidth - kSlack, needs);
    if (after == before)
        return;
    AltTraceIn0(0x100, L"Dravonix: the docks keep the editors' room: " + before + L" -> " + after);
    aui.LoadPerspective(wxString(after), true);
}

bool CMainFrame::OpenHelpTopic(const std::wstring& topic)
{
    return WinHelp(reinterpret_cast<std::uintptr_t>(topic.c_str()), kHelpCommandKeyword);
}

void CMainFrame::BuildToolBars()
{
    qe::shell::CCommandImages& images = qe::shell::CCommandImages::Get();
    auto set = [&](int command, const wxBitmap& image) {
        images.Set(command, image, wxString(ToolTipPart(LoadTranslatedString(static_cast<unsigned>(command)))));
    };
    set(ids::kFileNew, Art(wxART_NEW));
    set(ids::kFileOpen, Art(wxART_FILE_OPEN));
    set(ids::kFileSave, Art(wxART_FILE_SAVE));
    set(ids::kEditCut, Art(wxART_CUT));
    set(ids::kEditCopy, Art(wxART_COPY));
    set(ids::kEditPaste, Art(wxART_PASTE));
    set(ids::kEditUndo, Art(wxART_UNDO));
    set(ids::kAppAbout, Art(wxART_HELP));
    set(ids::kCompile, Svg(kSvgCompile));
    set(ids::kViewWorkspace, Svg(kSvgProjectTree));
    set(ids::kViewOutput, Svg(kSvgOutput));
    set(ids::kViewOperatorsBlocks, Svg(kSvgBlocks));
    set(ids::kViewWatch, Svg(kSvgWatch));
    set(ids::kViewAsyncGraph, Svg(kSvgScope));
    set(ids::kViewRuntimeStatus, Svg(kSvgRuntime));

    CreateToolBar(ids::kBarMain, Str(266),
                  {ids::kFileNew, ids::kFileOpen, ids::kFileSave, 0, ids::kEditCut, ids::kEditCopy, ids::kEditPaste, 0,
                   ids::kEditUndo, 0, ids::kAppAbout});
    CreateToolBar(ids::kBarProject, Str(1510),
                  {ids::kCompile, 0, ids::kViewWorkspace, ids::kViewOperatorsBlocks, ids::kViewOutput});
    SetOnlineImages();
    CreateToolBar(ids::kBarDebug, Str(125),
                  {ids::kConnect, ids::kDownload, 0, ids::kViewWatch, ids::kViewAsyncGraph, ids::kViewRuntimeStatus});
    // The graphic editors' bars hold their editors' commands once those land.
    CreateToolBar(ids::kBarFbd, Str(310), {});
    CreateToolBar(ids::kBarSfc, Str(313), {});
    CreateToolBar(ids::kBarLd, Str(312), {});
    CreateToolBar(ids::kBarNetwork, Str(1705), {});
}

void CMainFrame::BuildPanes()
{
    for (const PaneRow& row : kPaneRows) {
        PaneSpec spec;
        spec.id = row.id;
        spec.caption = row.caption ? Str(row.caption) : wxString("Force I/O");
        spec.size = row.size;
        spec.side = row.side;
        spec.neighbour = row.neighbour;
        spec.openByDefault = row.openByDefault;
        CreatePane(spec);
    }
    // The run-time status pane's six columns (630 pixels) need a row of their own: above the output row, as
    // wide as the frame (a stored layout still places it where the user put it).
    if (CDockContainerWnd* runtime = GetPane(ids::kPaneRuntimeStatus)) {
        wxAuiPaneInfo& info = GetAuiManager().GetPane(runtime);
        if (info.dock_direction == wxAUI_DOCK_BOTTOM && info.dock_row == 0 && !info.IsShown())
            info.Row(1);
    }
    // The debug panes open where their content shows: a watch row or two and its header, the oscilloscope's
    // toolbar and a plot (the column they share with other panes would otherwise leave them a few pixels).
    const std::pair<int, wxSize> leastSizes[] = {{ids::kPaneWatch, {220, 150}}, {ids::kPaneAsyncGraph, {360, 220}}};
    for (const auto& [id, least] : leastSizes)
        if (CDockContainerWnd* pane = GetPane(id))
            GetAuiManager().GetPane(pane).MinSize(least);
    for (const auto& [id, topic] : kPaneHelpTopics)
        if (CDockContainerWnd* pane = GetPane(id))
            pane->SetHelpText(topic);
    SetPaneIcons(wxBitmap(), {});
    // The output tabs exist from the start: the project manager writes to them whether the pane shows or not.
    CDockContainerWnd* outputPane = GetPane(ids::kPaneOutput);
    m_output = new COutputBar(outputPane, IsDark());
    m_output->AddTab(0, Str(578), ids::kOutBuild, true);
    m_output->AddTab(1, Str(580), ids::kOutFind, true);
    m_output->AddTab(2, Str(125), ids::kOutDebug, true);
    for (int id : {ids::kOutBuild, ids::kOutFind, ids::kOutDebug})
        m_output->TextTab(id)->SetNotify(
            [this](int control, OutputNotify code, const wxPoint& at) { OnOutputNotify(control, code, at); });
    m_output->SetSelection(0);
    outputPane->SetContent(m_output, true);
}

bool CMainFrame::OnPaneNotify(int code, int paneId, CDockContainerWnd* pane)
{
    if (code != qe::shell::kPaneNotifyShow || !pane || pane->GetContent())
        return false;
    wxWindow* content = nullptr;
    switch (paneId) {
    case ids::kPaneProject: {
        // The tree window itself is built when a project shows (FillProjectTree); until then the hint.
        auto* holder = new wxPanel(pane, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "projectPane");
        m_noProject = new CEmptyPane(holder, wxID_ANY, "No project open");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_noProject, 1, wxEXPAND);
        holder->SetSizer(sizer);
        m_projectHolder = holder;
        content = holder;
        FillProjectTree();
        break;
    }
    case ids::kPaneWatch:
        content = m_watch = new CWatchBar(pane);
        m_watch->SetPrjManager(m_prj.get());
        m_watch->SetWatchManager(m_watchManager.get());
        break;
    case ids::kPaneProperties:
        GenerateObjectInfoPage(nullptr, nullptr);
        content = m_properties = new CPropertiesBar(pane, *this, *m_prj);
        break;
    case ids::kPaneAsyncGraph:
        content = m_asyncGraph = new CAsyncGraphBar(pane);
        m_asyncGraph->SetPrjManager(m_prj.get());
        m_asyncGraph->SetWatchManager(m_watchManager.get());
        break;
    case ids::kPaneRuntimeStatus:
        content = m_runtimeStatus = new CRuntimeStatusBar(pane);
        m_runtimeStatus->SetPrjManager(m_prj.get());
        break;
    case ids::kPaneOperatorsBlocks: {
        m_library = new CLibraryBar(pane, Str(1820));
        CLibraryListView::s_varDescription = [this](CPlcVar* var, qe::DataObject* data) {
            Services().CopyVarToClipboard(var, data);
        };
        const std::int64_t view = qe::Profile::Application().GetInt(L"Settings", L"LibView", 3);
        view == 1 ? m_library->ShowDetails() : m_library->ShowList();
        m_library->SetFolderView(qe::Profile::Application().GetInt(L"Settings", L"LibViewFolder", 0) != 0);
        IsDark() ? m_library->ApplyDarkTheme() : m_library->ApplyTabTheme();
        content = m_library;
        CallAfter([this] { RebuildLibraryTabs(); });
        break;
    }
    case ids::kPaneLibraryTree:
        content = m_libraryTree = new CLibraryTreeBar(pane, m_frameTarget.get());
        m_libraryTree->SetPrjManager(m_prj.get());
        m_libraryTree->SetDark(IsDark());
        CallAfter([this] { RebuildLibraryTree(); });
        break;
    case ids::kPaneCrossRef:
        content = m_crossRef = new CCrossRefView(pane);
        m_crossRef->SetPrjManager(m_prj.get());
        m_crossRef->ApplyDarkTheme(IsDark());
        m_crossRef->FillSymbolList(!m_prj || !m_prj->IsOpen());
        break;
    default:
        // 59430 (force I/O) has no content window; 59432 gets the active POU editor's variables.
        return false;
    }
    pane->SetContent(content, true);
    return true;
}

wxWindow* CMainFrame::GetPaneContent(int paneId) const
{
    CDockContainerWnd* pane = GetPane(paneId);
    return pane ? pane->GetContent() : nullptr;
}

void CMainFrame::SetDefaultLayout()
{
    for (const PaneRow& row : kPaneRows)
        row.openByDefault ? ShowPane(row.id, false) : ClosePane(row.id);
    for (int bar : {ids::kBarFbd, ids::kBarLd, ids::kBarSfc, ids::kBarNetwork})
        ShowToolBar(bar, false);
    for (int bar : {ids::kBarMain, ids::kBarProject, ids::kBarDebug})
        ShowToolBar(bar, true);
}

void CMainFrame::LoadBarState(const wxString& section)
{
    if (!LoadState(section))
        SetDefaultLayout();
    // The local variables open with a POU editor.
    ClosePane(ids::kPaneLocalVars);
}

void CMainFrame::WireProjectManager(CPrsDefFile*)
{
    m_prj->SetMainWindow(m_frameTarget.get(), ids::PRJ_EVENT_MESSAGE, ids::PRJ_TASK_MESSAGE, m_topMost);
    m_prj->SetMessagesWindow(this);
    m_prj->SetOutputWindow(m_output->TextTab(ids::kOutBuild));
    m_prj->SetFindWindow(m_output->TextTab(ids::kOutFind));
    m_prj->SetDebugWindow(m_output->TextTab(ids::kOutDebug));
}

void CMainFrame::ApplySettings()
{
    m_settings = frame::ReadFrameSettings(qe::Profile::Application());
    if (m_prj)
        m_prj->SetAutosaveEnable(m_settings.autosaveEnabled);
    if (m_lastFolder.empty())
        m_lastFolder = m_settings.lastProjectFolder;
}

// ---- commands

void CMainFrame::BindCommands()
{
    for (const ToggleRow& row : kToggles) {
        Bind(
            wxEVT_MENU, [this, row](wxCommandEvent&) { TogglePaneCommand(row.pane, row.handler); }, row.command);
        Bind(
            wxEVT_UPDATE_UI,
            [this, row](wxUpdateUIEvent& e) {
                if (row.pane == ids::kPaneForceIO) {
                    // Enabled only while a force-I/O window exists; none is made.
                    e.Enable(GetPaneContent(ids::kPaneForceIO) != nullptr);
                    e.Check(false);
                    return;
                }
                if (row.pane == ids::kPaneRuntimeStatus)
                    e.Enable(m_prj && m_prj->IsOpen() && m_prj->IsRuntimeControlEnabled());
                e.Check(IsPaneOpen(row.pane));
            },
            row.command);
    }
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            e.Enable(false);
            e.Check(IsPaneOpen(ids::kPaneLocalVars));
        },
        ids::kViewLocalVars);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& e) {
            const int pane = GetPaneId(qe::shell::kExtensionPaneSlots[e.GetId() - ids::kViewHmiPaneFirst].paneName);
            if (pane && !IsPaneWithheld(pane))
                TogglePane(pane);
        },
        ids::kViewHmiPaneFirst, ids::kViewHmiPaneFirst + kHmiPaneCount - 1);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            const int pane = GetPaneId(qe::shell::kExtensionPaneSlots[e.GetId() - ids::kViewHmiPaneFirst].paneName);
            // Without a page project the designer keeps its bars hidden: nothing to show then.
            e.Enable(pane != 0 && !IsPaneWithheld(pane));
            e.Check(pane != 0 && IsPaneOpen(pane));
        },
        ids::kViewHmiPaneFirst, ids::kViewHmiPaneFirst + kHmiPaneCount - 1);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            TraceEntering("OnViewMainBar");
            ShowToolBar(ids::kBarMain, !IsToolBarVisible(ids::kBarMain));
        },
        ids::kViewMainBar);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(IsToolBarVisible(ids::kBarMain)); }, ids::kViewMainBar);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            GetStatusBar()->Show(!GetStatusBar()->IsShown());
            SendSizeEvent();
        },
        ids::kViewStatusBar);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(GetStatusBar()->IsShown()); }, ids::kViewStatusBar);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OnOptions(); }, ids::kOptions);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Close(); }, ids::kAppExit);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            TraceEntering("OnCompile");
            if (m_prj)
                m_prj->Compile();
        },
        ids::kCompile);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            e.Enable(m_prj && m_prj->IsOpen() && !m_prj->IsDownloading() && !m_prj->IsReadOnly() &&
                     !m_prj->GetDebugState());
        },
        ids::kCompile);
    // Output pane commands (its context menu).
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (CDockOutputWnd* text = m_output->CurrentText())
                text->Copy();
        },
        ids::kOutputCopy);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (CDockOutputWnd* text = m_output->CurrentText())
                text->Clear();
        },
        ids::kOutputClear);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { TogglePaneCommand(ids::kPaneOutput, "OnOutputHide"); }, ids::kOutputHide);
    // Window commands.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { ActivateNext(); }, ids::kViewNextDoc);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (wxAuiMDIChildFrame* child = GetActiveChild())
                child->Close();
        },
        ids::kViewCloseCurrDoc);
    Bind(
        wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetActiveChild() != nullptr); }, ids::kViewCloseCurrDoc);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Cascade(); }, ids::kWindowCascade);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { Tile(wxHORIZONTAL); }, ids::kWindowTile);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { WinHelp(0, 3); }, ids::kHelpIndex);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { OpenHelpTopic(L"Knowledgebase"); }, ids::kHelpKb);
    // Commands of a document that is not there. Save As names a file: a project object's editor (a pseudo path,
    // "$$ST$$" and the like) is saved into the project, and Save project As... saves the project under a new name.
    for (int id : {ids::kFileSave, ids::kFileClose})
        Bind(
            wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(GetActiveChild() != nullptr); }, id);
    Bind(
        wxEVT_UPDATE_UI,
        [this](wxUpdateUIEvent& e) {
            auto* child = dynamic_cast<wxDocChildFrameAnyBase*>(GetActiveChild());
            wxDocument* doc = child ? child->GetDocument() : nullptr;
            const wxDocTemplate* docTemplate = doc ? doc->GetDocumentTemplate() : nullptr;
            e.Enable(docTemplate && !docTemplate->GetDefaultExtension().StartsWith("$$"));
        },
        ids::kFileSaveAs);
    // Page Setup without a document: the paper and margins of the session's later printing.
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { RunPageSetup(this); }, ids::kFilePrintSetup);
    // Printing needs a document that prints (its view answers these ids before the frame does).
    for (int id : {57607, 57609})
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, id);
    // The Edit menu when no text view answered: undo and the clipboard act on a focused text field (the
    // application's handlers), the rest needs a text view.
    for (int id : {ids::kEditUndo, ids::kEditCut, ids::kEditCopy, ids::kEditPaste})
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(dynamic_cast<wxTextCtrl*>(FindFocus()) != nullptr); },
            id);
    for (int id : {int(ID_EDIT_REDO), int(ID_EDIT_SELECT_ALL), int(ID_EDIT_FIND), int(ID_EDIT_REPEAT),
                   int(ID_EDIT_FIND_PREVIOUS), int(ID_EDIT_REPLACE), int(ID_EDIT_TOGGLE_BOOKMARK),
                   int(ID_EDIT_GOTO_NEXT_BOOKMARK), int(ID_EDIT_GOTO_PREV_BOOKMARK), int(ID_EDIT_CLEAR_BOOKMARKS),
                   kEditGotoLine, int(ID_EDIT_DELETE_LINE)})
        Bind(
            wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, id);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
        UpdateTextIndicators();
        KeepEditorsRoom();
        // The local variables pane parked for another editor closes once no editor is left.
        if (m_localVarsPlaceholder && !GetActiveChild() && GetPaneContent(ids::kPaneLocalVars) == m_localVarsPlaceholder)
            CloseLocalVarsPane();
        e.Skip();
    });
    BindVariablesCommands();
}

// ---- status bar: the text views' indicators

namespace {
struct IndicatorPane {
    int id;
    int width;
    const char* text; // shown while the indicator is enabled; null: the view's text
};
const IndicatorPane kIndicatorPanes[] = {
    {ID_EDIT_INDICATOR_POSITION, 120, nullptr},
    {ID_EDIT_INDICATOR_CRLF, 50, nullptr},
    {ID_EDIT_INDICATOR_READ, 50, "READ"},
    {ID_INDICATOR_OVR, 40, "OVR"},
};
} // namespace

void CMainFrame::AddTextIndicatorPanes()
{
    wxStatusBar* status = GetStatusBar();
    m_firstIndicatorPane = status->GetFieldsCount();
    std::vector<int> widths;
    for (int i = 0; i < m_firstIndicatorPane; ++i)
        widths.push_back(status->GetStatusWidth(i));
    for (const IndicatorPane& pane : kIndicatorPanes)
        widths.push_back(pane.width);
    status->SetFieldsCount(static_cast<int>(widths.size()), widths.data());
}

void CMainFrame::UpdateTextIndicators()
{
    wxStatusBar* status = GetStatusBar();
    if (!status || m_firstIndicatorPane < 0 || !status->IsShown())
        return;
    int field = m_firstIndicatorPane;
    for (const IndicatorPane& pane : kIndicatorPanes) {
        // The update request goes the way of the menu's: the active child's view answers it.
        wxUpdateUIEvent update(pane.id);
        update.SetEventObject(status);
        wxString text;
        if (ProcessWindowEvent(update) && update.GetEnabled())
            text = pane.text ? wxString(pane.text) : update.GetText();
        if (status->GetStatusText(field) != text)
            status->SetStatusText(text, field);
        ++field;
    }
}

void CMainFrame::TogglePaneCommand(int paneId, const char* handler)
{
    TraceEntering(handler);
    if (paneId == ids::kPaneForceIO && !GetPaneContent(paneId))
        return;
    if (IsPaneOpen(paneId))
        ClosePane(paneId);
    else
        ShowPane(paneId, true);
}

void CMainFrame::OnOptions(bool toolsPage)
{
    TraceEntering("OnOptions");
    qe::Profile& profile = qe::Profile::Application();
    CPSOption sheet(this, LoadTranslatedString(1680), nullptr, m_tools.get(),
                    profile.GetString(L"Settings", L"LangLib", L""));
    AddToolsPage(sheet, toolsPage);
    const bool accepted = (m_programOptionsHook ? m_programOptionsHook(sheet) : sheet.ShowModal()) == wxID_OK;
    FinishToolsPage(accepted);
    if (!accepted)
        return;
    profile.WriteString(L"Settings", L"LangLib", sheet.LibraryLanguagePath());
    // The general page's settings count at once: the port, the autosave period.
    ApplySettings();
    if (m_prj) {
        // The library folders of the profile may have changed; the project's settings count as changed.
        m_prj->UpdateLibPath();
        if (m_prj->IsOpen())
            m_prj->SetModifiedFlag(true);
        m_prj->SetUseLastPort(profile.GetInt(L"Settings", L"UseLastPort", 1) != 0);
        StopTimer(ids::kTimerAutosave);
        if (m_prj->IsOpen() && m_settings.autosaveEnabled)
            StartTimer(ids::kTimerAutosave, static_cast<int>(m_settings.autosavePeriodMs));
    }
}

frame::FocusKind CMainFrame::FocusKindOf(wxWindow* focus) const
{
    if (!focus)
        return frame::FocusKind::None;
    if (dynamic_cast<wxTreeCtrl*>(focus))
        return frame::FocusKind::TreeView;
    return frame::FocusKind::Other;
}

bool CMainFrame::ProcessEvent(wxEvent& event)
{
    // A command reaches a focused tree of the active pane first (Delete in the project tree deletes its item).
    if (event.GetEventType() == wxEVT_MENU) {
        wxWindow* focus = FindFocus();
        frame::RouteState state;
        state.paneActive = GetActivePane() != 0;
        state.focus = FocusKindOf(focus);
        state.localVarsPaneActive = GetActivePane() == ids::kPaneLocalVars;
        const frame::RouteTargetKind taken = frame::RouteCommand(state, [&](frame::RouteTargetKind target) {
            if (target != frame::RouteTargetKind::Focus)
                return false;
            if (auto* tree = dynamic_cast<CWorkspaceObj*>(focus))
                return tree->OnRoutedCommand(event.GetId());
            return false;
        });
        if (taken == frame::RouteTargetKind::Focus)
            return true;
    }
    return CFWMainFrame_MDI::ProcessEvent(event);
}

// ---- closing

void CMainFrame::OnCloseWindow(wxCloseEvent& event)
{
    const frame::CloseDecision decision = frame::DecideClose(m_closeState, [this] { return CloseProject(true); });
    if (decision.leaveFullScreen && IsFullScreen())
        ShowFullScreen(false);
    switch (decision.action) {
    case frame::CloseActionKind::Ignore:
    case frame::CloseActionKind::Refused:
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
        break;
    case frame::CloseActionKind::HideOnly:
        if (event.CanVeto()) {
            Hide();
            event.Veto();
            return;
        }
        break;
    case frame::CloseActionKind::Close:
        break;
    }
    CloseLocalVarsPane();
    m_closing = true;
    if (m_library) {
        qe::Profile::Application().WriteInt(L"Settings", L"LibView", m_library->GetView() == 1 ? 1 : 3);
        qe::Profile::Application().WriteInt(L"Settings", L"LibViewFolder", m_library->GetFolderView() ? 1 : 0);
    }
    event.Skip(); // the framework saves placement and layout and closes the documents
}

// ---- project

std::wstring CMainFrame::GetPrjName() const
{
    return m_prj && m_prj->IsOpen() ? m_prj->GetWorkspace().GetPrjName() : std::wstring();
}

void CMainFrame::FillProjectTree()
{
    const bool open = m_prj && m_prj->IsOpen() && m_prj->GetMainModule();
    if (!m_projectHolder)
        return; // the project pane has not been shown yet: its first show fills it
    if (!m_tree) {
        if (!open)
            return;
        BuildProjectTree();
    }
    // While the preprocessing fills the project's modules on its thread the tree stays empty: its end event
    // fills it.
    if (open && !m_prj->IsPreprocessing()) {
        // The items expanded before (this session's, or the kept session's) stay expanded.
        KeepTreeExpansion();
        m_tree->Fill(m_prj->GetMainModule(), GetPrjName());
        RestoreTreeExpansion();
    } else
        m_tree->ClearTree();
    m_tree->Show(open);
    m_noProject->Show(!open);
    m_projectHolder->Layout();
}

void CMainFrame::BuildProjectTree()
{
    // Below the hint in the project pane, hidden until FillProjectTree shows it.
    m_tree = new CWorkspaceObj(m_projectHolder, m_frameTarget.get());
    m_tree->Hide();
    m_tree->SetPrjManager(m_prj.get());
    m_tree->SetDark(IsDark());
    m_projectHolder->GetSizer()->Add(m_tree, 1, wxEXPAND);
}

void CMainFrame::RebuildLibraryTree()
{
    if (!m_libraryTree)
        return;
    std::vector<CPlcModule*> libraries;
    // While the sources are preprocessed another thread fills the libraries: their end rebuilds the tree.
    if (m_prj && m_prj->IsOpen() && !m_prj->IsPreprocessing())
        for (const auto& library : m_prj->GetLibModules())
            libraries.push_back(library.get());
    m_libraryTree->LoadModules(libraries);
}

void CMainFrame::RebuildLibraryTabs()
{
    RebuildLibraryTree();
    ReloadLibraryPane();
}

namespace {
std::uint32_t TargetTypeKind(const std::wstring& typeName, void* context)
{
    auto* prj = static_cast<CPrjManager*>(context);
    CPlcObject* found = prj ? prj->FindObj(typeName.c_str(), nullptr, nullptr, PLCOBJ_MASK_DATATYPES_FB, true) : nullptr;
    return found ? static_cast<std::uint32_t>(found->GetObjType()) : 0u;
}
} // namespace

void CMainFrame::ReloadLibraryPane()
{
    if (!m_library)
        return;
    if (!m_prj || !m_prj->IsOpen() || m_prj->IsPreprocessing()) {
        ClearLibraryPane();
        return;
    }
    LibraryContents contents;
    contents.operators = {&m_prj->GetStdOperators(), &m_prj->GetEmbeddedFunctions()};
    if (CPlcModule* target = m_prj->GetTargetModule()) {
        contents.targetVariables = &target->GetGlobalVars();
        contents.hasFunctionsOrBlocks =
            target->GetFunctions().GetCount() > 0 || target->GetFunctionBlocks().GetCount() > 0;
        contents.targetBlocks = {&target->GetFunctions(), &target->GetFunctionBlocks(), &target->GetTypeDefs(),
                                 &target->GetStructs(),   &target->GetEnums(),          &target->GetSubranges()};
    }
    contents.targetId = m_prj->GetTargetID();
    contents.lookup = &TargetTypeKind;
    contents.lookupContext = m_prj.get();
    m_library->Reload(contents);
}

void CMainFrame::ClearLibraryPane()
{
    if (m_library)
        m_library->ResetTabs();
}

CPlcObject* CMainFrame::LibraryPaneObject() const
{
    if (!m_library)
        return nullptr;
    for (wxWindow* focus = FindFocus(); focus; focus = focus->GetParent())
        if (focus == m_library)
            return m_library->GetCurrentObject();
    return nullptr;
}

qe::LRESULT CMainFrame::OnWindowMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    switch (message) {
    case ids::PRJ_EVENT_MESSAGE:
        return OnPrjEvent(static_cast<unsigned>(wParam), static_cast<std::intptr_t>(lParam));
    case ids::PRJ_TASK_MESSAGE:
        OnPrjTask(wParam, lParam);
        return 0;
    case WM_DOC_MODIFIED:
    case WM_DOC_CLOSED:
        AreDocumentsModified();
        return 0;
    case WM_DOC_CLOSING:
        return 0;
    case WM_POU_SAVED:
        OnPouSaved(wParam, lParam);
        return 0;
    case WM_PLCOBJ_CHANGED:
        return Services().OnPlcObjChanged(reinterpret_cast<CPlcObject*>(wParam));
    case ids::WM_OPEN_PROJECT: {
        frame::OpenProjectRequest request;
        request.closeProject = [this] { return CloseProject(true); };
        request.open = [this](const std::wstring& path, bool flag) {
            m_output->ClearAll();
            const bool opened = m_prj->Open(path, flag, false, m_restoreMode);
            SetProjectTitle(false);
            return opened;
        };
        frame::HandleOpenProjectMessage(reinterpret_cast<wchar_t*>(wParam), lParam != 0, m_prj != nullptr, request);
        return 0;
    }
    case WM_OPEN_OBJECT:
        return reinterpret_cast<qe::LRESULT>(OpenObjectDocument(reinterpret_cast<CPlcObject*>(lParam)));
    case ids::WM_APP_MESSAGEBOX: {
        const auto* request = reinterpret_cast<const BoxRequest*>(wParam);
        return request ? ShowBox(request->text, request->caption, request->flags) : 0;
    }
    default: {
        qe::LRESULT result = 0;
        if (OnFrameMessage(message, wParam, lParam, result))
            return result;
        return CFWMainFrame_MDI::OnWindowMessage(message, wParam, lParam);
    }
    }
}

void CMainFrame::OnTimer(int timerId)
{
    if (timerId == kTimerPrjTask) {
        RunPendingTask();
        return;
    }
    if (OnOnlineTimer(timerId))
        return;
    if (timerId == ids::kTimerAutosave)
        return; // autosave: the project commands' part
    CFWMainFrame_MDI::OnTimer(timerId);
}

// ---- output

CDockOutputWnd* CMainFrame::GetOutputText(int controlId) const
{
    return m_output ? m_output->TextTab(controlId) : nullptr;
}

wxWindow* CMainFrame::GetOutputTab(const wxString& name)
{
    int index = 0, id = 0;
    wxString caption;
    if (name == "output") {
        index = 3;
        id = ids::kOutResources;
        caption = Str(1887);
    } else if (name == "outputHMI") {
        index = 4;
        id = ids::kOutHmi;
        caption = "HMI Output";
    } else {
        return nullptr;
    }
    wxWindow* tab = m_output->AddTab(index, caption, id, false);
    m_output->SelectTabOf(tab);
    // Asked while the frame is made (the extensions' output windows), the pane keeps the state the stored layout
    // gives it.
    if (IsShown())
        GetMessageTarget().Post(ids::PRJ_EVENT_MESSAGE, prj::PRJEVT_SHOW_OUTPUT, 0);
    return tab;
}

void CMainFrame::OnOutputNotify(int controlId, OutputNotify code, const wxPoint& screen)
{
    if (code == OutputNotify::DoubleClick) {
        // The line jumps to its source once the editors land; the project manager finds it.
        if (m_prj && m_prj->IsOpen())
            m_prj->OutputSelection(controlId - ids::kOutBuild);
        return;
    }
    wxMenu menu;
    menu.Append(ids::kOutputCopy, "&Copy\tCtrl+C");
    menu.Append(ids::kOutputClear, "C&lear");
    menu.Append(ids::kOutputHide, "&Hide");
    PopupMenu(&menu, ScreenToClient(screen));
}

// ---- messages

void CMainFrame::ShowText(const std::wstring& text, unsigned flags)
{
    ShowMessage(text, flags);
}

int CMainFrame::ShowMessage(const std::wstring& text, unsigned type)
{
    return m_messages.ShowMessage(text, type);
}

int CMainFrame::FrameMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type)
{
    return m_messages.FrameMessageBox(text, caption, type);
}

int CMainFrame::ShowBox(const std::wstring& text, const std::wstring& caption, unsigned type)
{
    return App().MessageBox(text, caption.empty() ? App().Parameters().applicationName : caption,
                            m_topMost ? type | qe::shell::kMbSystemModal : type);
}

void CMainFrame::UpdateTitle()
{
    SetProjectTitle(!m_prj || !m_prj->IsOpen());
}

wxString CMainFrame::GetCommandPrompt(int command) const
{
    const std::optional<std::wstring> prompt = frame::CommandPrompt(static_cast<unsigned>(command));
    return prompt ? wxString(*prompt) : wxString();
}
