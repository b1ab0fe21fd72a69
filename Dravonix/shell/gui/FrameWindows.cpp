// The main frame's commands on its windows: Window > Close All and Windows..., View > Full screen (and its
// leaving by Escape, command 33128), and the Tools menu with the user's external tools and their options page.
// The decisions are the toolkit-free ones of Dravonix/shell/core/WindowCommands.h and ToolsManager.h.
#include <set>
#include <algorithm>

#include <wx/aui/aui.h>
#include <wx/dcclient.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/bookctrl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>
#include <wx/weakref.h>

#include "Dravonix/languages/gui/SFCDocLink.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/core/ToolsManager.h"
#include "Dravonix/shell/core/WindowCommands.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/GlobalVarsDocument.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/MenuMnemonics.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/shell/gui/ResourcesDocument.h"
#include "Dravonix/shell/gui/ThemeArts.h"
#include "Dravonix/shell/gui/ToolsPage.h"
#include "Dravonix/shell/gui/WindowsList.h"
#include "Dravonix/tree/gui/LibraryPane.h"
#include "QeLogging/AltTrace.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "os/Profile.h"
#include "platform/QeTranslator/PlcObject.h"

using namespace wincmd;

namespace {
constexpr int kToolsOptions = 40700; // Tools > Custom tools...: the options sheet at the tools' page
const wchar_t kToolWindowSection[] = L"ToolWindow";
const char kFullScreenBarName[] = "fullScreenBar";
} // namespace

void CMainFrame::AppendWindowCommands(wxMenu* view, wxMenu* window)
{
    view->AppendSeparator();
    view->Append(kCmdFullScreen, "Full scree&n\tCtrl+U", "Show the editors over the whole screen", wxITEM_CHECK);
    window->AppendSeparator();
    window->Append(kCmdCloseAll, "Close &All", "Close every document window");
    window->Append(kCmdWindowsList, "&Windows...\tAlt+W", "Manage the open windows");
    // Answered by an SFC chart's action editor (the nested document); off elsewhere.
    window->AppendSeparator();
    window->Append(kCmdShowActionStep, "Show Ste&p in Chart", "Select in its chart the step that runs this action");
}

void CMainFrame::AppendToolsMenu(wxMenuBar* bar)
{
    auto* tools = new wxMenu;
    m_toolsMenu = new wxMenu;
    tools->AppendSubMenu(m_toolsMenu, "Custom &tools");
    tools->Append(kToolsOptions, "&Custom tools...", "Add, change or remove the custom tools");
    bar->Append(tools, "&Tools");
    FillToolsMenu();
}

void CMainFrame::BindWindowCommands()
{
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnViewFullscreen(); }, kCmdFullScreen);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Check(m_inFullScreen); }, kCmdFullScreen);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnDisableFullscreen(); }, kCmdLeaveFullScreen);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnWindowCloseall(); }, kCmdCloseAll);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnWindowsList(); }, kCmdWindowsList);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, kCmdShowActionStep);
    Bind(wxEVT_MENU, [this](wxCommandEvent& e) { OnToolsCommand(e.GetId()); }, tools::kFirstToolCommand,
         tools::kLastToolCommand);
    Bind(wxEVT_UPDATE_UI, [](wxUpdateUIEvent& e) { e.Enable(false); }, tools::kEmptyToolCommand);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnOptions(true); }, kToolsOptions);
}

// ---- external tools

void CMainFrame::FillToolsMenu()
{
    if (!m_toolsMenu)
        return;
    while (m_toolsMenu->GetMenuItemCount() > 0)
        m_toolsMenu->Destroy(m_toolsMenu->FindItemByPosition(0));
    // Each entry marked by a letter of its own.
    std::set<wxChar> used;
    for (const tools::MenuEntry& entry : m_tools->MenuEntries(LoadTranslatedString(tools::kStrEmpty)))
        m_toolsMenu->Append(entry.id, menus::UniqueMnemonic(wxString(entry.caption), used));
}

void CMainFrame::OnToolsCommand(int id)
{
    const tools::ToolRecord* tool = m_tools->ToolOfCommand(id);
    if (tool && !tool->interfaceName.empty())
        return; // started by its interface, not by the command
    if (!tool || !m_tools->RunTool(*tool))
        AskBox(LoadTranslatedString(tools::kStrUnableToStart), 0x10); // the error icon
}

void CMainFrame::AddToolsPage(CPSOption& sheet, bool select)
{
    m_toolsPage = new CToolsPPOption(sheet.GetBookCtrl(), *m_tools);
    sheet.AddOwnerPage(m_toolsPage, "Custom tools", select);
}

void CMainFrame::FinishToolsPage(bool accepted)
{
    if (!m_toolsPage)
        return;
    accepted ? m_toolsPage->Apply(qe::Profile::Application()) : m_toolsPage->Discard(qe::Profile::Application());
    m_toolsPage = nullptr;
    FillToolsMenu();
}

// ---- close all and the windows list

void CMainFrame::OnWindowCloseall()
{
    wxBusyCursor busy;
    wxWindowUpdateLocker lock(this);
    wxDocManager* manager = App().GetDocManager();
    // Every document but the resources one is saved when modified and closed; of the resources document only
    // its window goes.
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        if (dynamic_cast<CDRFrameworkDoc*>(doc))
            continue;
        if (doc->IsModified() && !doc->OnSaveModified())
            continue;
        doc->Modify(false);
    }
    for (;;) {
        wxDocument* next = nullptr;
        for (wxDocument* doc : manager->GetDocumentsVector())
            if (!dynamic_cast<CDRFrameworkDoc*>(doc) && !doc->IsModified()) {
                next = doc;
                break;
            }
        if (!next || !manager->CloseDocument(next, true))
            break;
    }
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (auto* resources = dynamic_cast<CDRFrameworkDoc*>(doc))
            resources->DestroyAllViews();
}

std::vector<CDlgWindowsManager::Row> CMainFrame::WindowsListRows()
{
    std::vector<ViewEntry> entries;
    wxView* active = nullptr;
    if (wxAuiMDIChildFrame* child = GetActiveChild())
        if (auto* docChild = dynamic_cast<wxDocChildFrameAnyBase*>(child))
            active = docChild->GetView();
    for (wxDocument* doc : App().GetDocManager()->GetDocumentsVector()) {
        auto* editorDoc = dynamic_cast<CDocumentRO*>(doc);
        std::wstring kind;
        if (editorDoc && editorDoc->GetPLCObject())
            kind = editorDoc->GetPLCObject()->TypeName();
        else if (editorDoc && editorDoc->GetDocumentTemplate())
            kind = editorDoc->GetDocumentTemplate()->GetDescription().ToStdWstring();
        for (wxView* view : doc->GetViewsVector()) {
            const bool embedded = dynamic_cast<CPOUDocument*>(doc) &&
                                  (dynamic_cast<CPLCVarsDocView*>(view) || dynamic_cast<CMacroStandInView*>(view));
            entries.push_back({doc->GetUserReadableName().ToStdWstring(), kind, editorDoc != nullptr, embedded,
                               view == active, view});
        }
    }
    std::vector<CDlgWindowsManager::Row> rows;
    for (const WindowRow& row : wincmd::WindowsListRows(entries))
        rows.push_back({row.name, row.type, static_cast<wxView*>(row.view), row.selected});
    return rows;
}

void CMainFrame::OnWindowsList()
{
    CDlgWindowsManager dialog(this, [this] { return WindowsListRows(); });
    if (m_windowsListHook)
        m_windowsListHook(dialog);
    else
        dialog.ShowModal();
}

// ---- full screen

void CMainFrame::OnViewFullscreen()
{
    if (m_inFullScreen) {
        OnDisableFullscreen();
        return;
    }
    wxBusyCursor busy;
    wxAuiManager& aui = GetAuiManager();
    m_savedLayout = aui.SavePerspective();

    std::vector<PaneState> panes;
    for (int id : GetPaneIds())
        if (qe::shell::CDockContainerWnd* pane = GetPane(id)) {
            wxAuiPaneInfo& info = aui.GetPane(pane);
            panes.push_back({id, info.IsShown(), info.IsFloating()});
        }
    std::vector<BarState> bars;
    wxAuiPaneInfoArray& all = aui.GetAllPanes();
    for (size_t i = 0; i < all.GetCount(); ++i)
        if (all[i].IsToolbar())
            bars.push_back({all[i].window->GetId(), all[i].IsShown()});
    bars.push_back({kStatusBar, GetStatusBar() && GetStatusBar()->IsShown()});
    bars.push_back({kMenuBar, GetMenuBar() != nullptr});
    std::vector<int> alsoClose;
    if (const int resources = GetPaneId("dockResources"); resources != 0)
        alsoClose.push_back(resources);
    const FullScreenRecord record = EnterFullScreen(panes, bars, alsoClose);
    m_fullScreenBars = record.hiddenBars;

    for (int id : record.closedPanes)
        aui.GetPane(static_cast<wxWindow*>(GetPane(id))).Hide();
    for (size_t i = 0; i < all.GetCount(); ++i)
        if (all[i].IsToolbar())
            all[i].Hide();
    m_inFullScreen = true;
    ShowFullScreen(true, wxFULLSCREEN_ALL);

    // The one-button bar that leaves full screen, floating where the user left it last time.
    // The button carries its text beside the picture, and the bar is never narrower than its floating window's
    // caption with the window's own buttons: the caption stays whole.
    m_fullScreenBar = new wxAuiToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
    m_fullScreenBar->SetName(kFullScreenBarName);
    m_fullScreenBar->AddTool(kCmdFullScreen, "Close Full Screen",
                             wxArtProvider::GetBitmap(wxART_FULL_SCREEN, wxART_TOOLBAR, wxSize(16, 16)),
                             "Leave full screen", wxITEM_CHECK);
    m_fullScreenBar->ToggleTool(kCmdFullScreen, true);
    m_fullScreenBar->Realize();
    wxSize barSize = m_fullScreenBar->GetBestSize();
    int captionWidth = 0;
    {
        wxClientDC dc(this);
        dc.SetFont(GetFont().Bold());
        captionWidth = dc.GetTextExtent("Full screen").x + FromDIP(64);
    }
    barSize.x = std::max(barSize.x, captionWidth);
    m_fullScreenBar->SetMinSize(barSize);
    m_fullScreenBar->SetSize(barSize);
    qe::Profile& profile = qe::Profile::Application();
    const wxPoint at(static_cast<int>(profile.GetInt(kToolWindowSection, L"FullScrX", 0)),
                     static_cast<int>(profile.GetInt(kToolWindowSection, L"FullScrY", 0)));
    aui.AddPane(m_fullScreenBar, wxAuiPaneInfo()
                                     .Name(kFullScreenBarName)
                                     .Caption("Full screen")
                                     .ToolbarPane()
                                     .Top()
                                     .Float()
                                     .FloatingPosition(at)
                                     .BestSize(barSize)
                                     .MinSize(barSize)
                                     .Gripper(false));
    aui.Update();
    // The floating window takes AUI's default size (400 x 250) rather than the bar's: it is fitted to the bar
    // now that it exists (its caption and border are the window's own).
    wxAuiPaneInfo& floating = aui.GetPane(m_fullScreenBar);
    if (floating.frame) {
        floating.frame->SetClientSize(barSize);
        floating.FloatingSize(floating.frame->GetSize());
    }
}

void CMainFrame::OnDisableFullscreen()
{
    if (!m_inFullScreen)
        return;
    m_inFullScreen = false;
    wxAuiManager& aui = GetAuiManager();
    if (m_fullScreenBar) {
        wxAuiPaneInfo& info = aui.GetPane(m_fullScreenBar);
        wxPoint at = info.floating_pos;
        if (info.frame)
            at = info.frame->GetPosition();
        qe::Profile::Application().WriteInt(kToolWindowSection, L"FullScrX", at.x);
        qe::Profile::Application().WriteInt(kToolWindowSection, L"FullScrY", at.y);
        aui.DetachPane(m_fullScreenBar);
        // The bar's own button may have brought us here, its click handler still running on the bar: the bar
        // goes once that handler is done (a bar deleted under its handler crashed the program).
        m_fullScreenBar->Hide();
        wxWeakRef<wxWindow> bar(m_fullScreenBar);
        CallAfter([bar] {
            if (bar)
                bar->Destroy();
        });
        m_fullScreenBar = nullptr;
    }
    ShowFullScreen(false);
    // The layout saved on entering brings back the panes and bars that were there, and only those.
    aui.LoadPerspective(m_savedLayout, false);
    m_savedLayout.clear();
    std::vector<BarState> now;
    if (GetStatusBar())
        now.push_back({kStatusBar, GetStatusBar()->IsShown()});
    for (int id : BarsToShowAgain({{}, m_fullScreenBars}, now))
        if (id == kStatusBar && GetStatusBar())
            GetStatusBar()->Show();
    m_fullScreenBars.clear();
    aui.Update();
    SendSizeEvent();
}

// ---- the light look

void CMainFrame::ApplyLightLook(const std::wstring& styleFile)
{
    m_theme.LoadColorScheme(styleFile);
    const theme::ColourScheme& scheme = m_theme.Scheme();
    wxAuiManager& aui = GetAuiManager();
    if (scheme.dockingPane == -1)
        aui.SetArtProvider(new CCustomDockArt(scheme));
    if (scheme.tabAppearance == -1)
        if (wxAuiNotebook* notebook = GetNotebook())
            notebook->SetArtProvider(new CCustomTabArt(scheme));
    if (scheme.tabAppearance == -1 && m_library) // the operators-and-blocks pane's tabs in the same look
        m_library->ApplyTabTheme(new CCustomTabArt(scheme));
    if (scheme.paint == -1)
        for (int id : {ids::kBarMain, ids::kBarProject, ids::kBarDebug, ids::kBarFbd, ids::kBarSfc, ids::kBarLd,
                       ids::kBarNetwork})
            if (wxAuiToolBar* bar = FindToolBar(id)) {
                const std::wstring name = std::to_wstring(id);
                m_theme.ApplyToolbarColors(name);
                bar->SetArtProvider(new CCustomToolBarArt(scheme, m_theme.ToolbarOf(name)));
                bar->SetBackgroundColour(ToWx(scheme.commandBarBackground));
            }
    aui.Update();
}
