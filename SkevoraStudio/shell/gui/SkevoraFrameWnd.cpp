/*
 * Puts the designer into a top-level window of its own and ties that window to the frame core,
 * which knows no toolkit. Two static tables, one of panes and one of view commands, drive the
 * building of the window, its default layout, the toggling of panes and bars and the check marks.
 * Panes start empty and get their content from the core when they are first shown. The second
 * class is the core's way back to the window: asking it for the notification target creates the
 * window, and until then its other window calls have nothing to act on.
 */
#include "SkevoraStudio/shell/gui/SkevoraFrameWnd.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeLogging/AltTrace.h"
#include "QeShell/gui/CommandImages.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "SkevoraStudio/shell/core/DesignerExports.h"
#include "SkevoraStudio/shell/core/DesignerStrings.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/MenuModel.h"
#include "SkevoraStudio/shell/core/PageBuilderAppBase.h"
#include "SkevoraStudio/shell/gui/DesignerPanes.h"
#include "SkevoraStudio/shell/gui/PageBuilderAppGUI.h"

namespace skevora {
namespace {
constexpr const char* kFrameTitle = "Skevora";

// A neighbour is 0 or the id of another pane. In kPanes such a pane stands in an earlier row, so
// Build has already created it when the row that names it is reached; keep that order when adding
// rows.
struct FramePaneRow {
    int id;
    PaneKind kind;
    unsigned caption;
    qe::shell::DockSide side;
    int neighbour;
    bool openByDefault;
};
// In the order of the pane icons: project, output, properties, actions, parameters, templates.
const FramePaneRow kPanes[] = {
    {kPaneProject, PaneKind::ProjectTree, IDS_PROJECT_PANE, qe::shell::DockSide::Left, 0, true},
    {kPaneOutput, PaneKind::Output, IDS_OUTPUT_PANE, qe::shell::DockSide::Bottom, 0, true},
    {kPaneProperties, PaneKind::Properties, IDS_PROPERTIES_TAB, qe::shell::DockSide::Right, 0, true},
    {kPaneActions, PaneKind::Actions, IDS_ACTIONS_PANE, qe::shell::DockSide::Bottom, kPaneOutput, false},
    {kPaneParameters, PaneKind::Parameters, IDS_PARAMETERS_PANE, qe::shell::DockSide::Left, kPaneProject, true},
    {kPaneTemplates, PaneKind::Templates, IDS_TEMPLATES_PANE, qe::shell::DockSide::Right, kPaneProperties, false},
};

// The view commands: the pane or toolbar each shows or hides.
struct ViewRow {
    int command;
    int pane;    // 0: a toolbar
    int toolBar; // 0: a pane
};
// Two commands may lead to the same pane, so rows are looked up by command, not by pane. Each row
// sets exactly one of pane and toolBar, and the code tests toolBar first.
const ViewRow kViews[] = {
    {ID_VIEW_PROJECT, kPaneProject, 0},       {ID_VIEW_PROJECT2, kPaneProject, 0},
    {ID_VIEW_PROPERTIES, kPaneProperties, 0}, {ID_VIEW_PROPERTIES2, kPaneProperties, 0},
    {ID_VIEW_ACTIONS, kPaneActions, 0},       {ID_VIEW_ACTIONS2, kPaneActions, 0},
    {ID_VIEW_PARAMETERS, kPaneParameters, 0}, {ID_VIEW_TEMPLATES, kPaneTemplates, 0},
    {ID_VIEW_OUTPUT, kPaneOutput, 0},         {ID_VIEW_OUTPUT2, kPaneOutput, 0},
    {ID_VIEW_MAIN_BAR, 0, kMainToolBar},      {ID_VIEW_PAGE_BAR, 0, 5105},
    {ID_VIEW_PROJECT_BAR, 0, 5223},
};

const ViewRow* FindView(int command)
{
    for (const ViewRow& row : kViews)
        if (row.command == command)
            return &row;
    return nullptr;
}

// Without an application object the text comes straight from the designer's own strings, so
// captions can be made in either case.
wxString Str(unsigned id)
{
    CPageBuilderAppBase* app = TheApp();
    return wxString(app ? app->LoadTranslatedString(id) : DesignerText(id));
}

// The menu of a model, check items where a command shows a state.
wxMenu* MakeWindowMenu(const Menu& items, wxMenu** toolWindows)
{
    // Calls itself for each popup. toolWindows is written only when the matching submenu is met,
    // so the caller must initialise it.
    auto* menu = new wxMenu;
    for (const MenuItem& item : items) {
        if (item.IsSeparator()) {
            menu->AppendSeparator();
        } else if (item.IsPopup()) {
            wxMenu* sub = MakeWindowMenu(item.items, toolWindows);
            // The submenu is recognised by its first entry, ID_TOOL_WINDOWS. The pointer kept here
            // does not own it: the menu it is appended to does.
            if (FindCommand(item.items, ID_TOOL_WINDOWS) && !item.items.empty() && item.items[0].id == ID_TOOL_WINDOWS)
                *toolWindows = sub;
            menu->AppendSubMenu(sub, wxString(item.text));
        } else {
            // wxWidgets puts check marks only on checkable items, so the kind is chosen here for
            // every command whose state is shown later.
            const bool check = FindView(item.id) || item.id == ID_SIMULATION;
            menu->Append(item.id, wxString(item.text), CommandDescription(item.id),
                         check ? wxITEM_CHECK : wxITEM_NORMAL);
        }
    }
    return menu;
}

// May be null, so callers test the result before using it.
CMainFrame* Core()
{
    return exports::Frame();
}
} // namespace

// Gives 0 for a kind that has no row in kPanes.
int CSkevoraFrameWnd::PaneIdOf(PaneKind kind)
{
    for (const FramePaneRow& row : kPanes)
        if (row.kind == kind)
            return row.id;
    return 0;
}

// Fails only when the window itself cannot be created; the caller then has to destroy the object.
bool CSkevoraFrameWnd::Build(qe::shell::CQeFrameworkApp& app)
{
    if (!Create(app, app.GetDocManager(), kFrameTitle, wxDefaultPosition, wxSize(1100, 760)))
        return false;
    SetName("Skevora_MainFrame");
    // Menu bar 5103 with its accelerators ("\tCtrl+N" ...).
    auto* bar = new wxMenuBar;
    for (const MenuItem& popup : MainMenu(true))
        bar->Append(MakeWindowMenu(popup.items, &m_toolWindows), wxString(popup.text));
    SetMenuBar(bar);
    // Status bar: the command texts in the first pane, the communication string in the fifth.
    wxStatusBar* status = CreateStatusBar(5);
    // The -1 field takes what the fixed ones leave: at 100% scaling and a width of 1100 that is
    // about 1100 - 180 - 300 = 620 pixels.
    const int widths[] = {-1, 60, 60, 60, FromDIP(300)};
    status->SetStatusWidths(5, widths);
    status->SetStatusText("Ready", 0);

    qe::shell::CCommandImages& images = qe::shell::CCommandImages::Get();
    // Zero entries in a bar's list are no commands and are passed over. A command found in several
    // lists is simply set again with the same values.
    for (unsigned resource : {5103u, 5105u, 5223u})
        for (int command : ToolBarCommands(resource))
            if (command)
                images.Set(command, CommandImage(command), CommandTooltip(command));
    CreateToolBar(kMainToolBar, Str(IDS_MAIN_BAR), ToolBarCommands(kMainToolBar), 0);
    CreateToolBar(5105, Str(IDS_PAGE_BAR), ToolBarCommands(5105), 0);
    CreateToolBar(5223, Str(IDS_PROJECT_BAR), ToolBarCommands(5223), 0);
    // The tool is made checkable to match its menu item, which MakeWindowMenu creates as a check
    // item.
    if (wxAuiToolBar* project = FindToolBar(5223))
        if (wxAuiToolBarItem* simulation = project->FindTool(ID_SIMULATION))
            simulation->SetKind(wxITEM_CHECK);

    for (const FramePaneRow& row : kPanes) {
        qe::shell::PaneSpec spec;
        spec.id = row.id;
        spec.caption = Str(row.caption);
        spec.side = row.side;
        spec.neighbour = row.neighbour;
        spec.size = row.side == qe::shell::DockSide::Bottom ? wxSize(300, 170) : wxSize(240, 260);
        spec.openByDefault = row.openByDefault;
        CreatePane(spec);
    }
    BindCommands();
    // The focus is set through CallAfter, once the activation has been fully handled, so that the
    // default handling let through by Skip does not run after it.
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& event) {
        event.Skip();
        if (event.GetActive())
            CallAfter([this] { FocusFirstPane(); });
    });
    return true;
}

void CSkevoraFrameWnd::UpdateLayout()
{
    CFWMainFrame_MDI::UpdateLayout();
    // Keeps a closed pane disabled so that its controls cannot take the focus. IsThisEnabled looks
    // at the pane's own flag and not at its parents, so a frame disabled by a modal dialog does
    // not count as a difference.
    for (int id : GetPaneIds())
        if (qe::shell::CDockContainerWnd* pane = GetPane(id); pane && pane->IsThisEnabled() != IsPaneOpen(id))
            pane->Enable(IsPaneOpen(id));
}

void CSkevoraFrameWnd::FocusFirstPane()
{
    wxWindow* focus = wxWindow::FindFocus();
    // Climbs from the focused window to this frame and leaves a visible focus inside it alone.
    // With no focus, or a hidden one, the loop does not run and a pane is chosen below.
    for (wxWindow* w = focus; w && focus->IsShownOnScreen(); w = w->GetParent())
        if (w == this)
            return;
    // The first open pane in this order whose content is really on screen wins; one hidden behind
    // another tab is passed over.
    for (int id : {kPaneProject, kPaneProperties, kPaneParameters, kPaneActions, kPaneTemplates, kPaneOutput}) {
        qe::shell::CDockContainerWnd* pane = GetPane(id);
        if (!pane || !IsPaneOpen(id))
            continue;
        wxWindow* content = pane->GetContent();
        if (content && content->IsShownOnScreen()) {
            content->SetFocus();
            return;
        }
    }
}

void CSkevoraFrameWnd::RestoreLayout()
{
    RestoreWindowPlacement();
    // The defaults below apply only when no saved state could be loaded: project, output,
    // properties and parameters open, actions and templates closed.
    if (LoadState(wxString(kLayoutSection)))
        return;
    for (const FramePaneRow& row : kPanes)
        row.openByDefault ? ShowPane(row.id, false) : ClosePane(row.id);
}

bool CSkevoraFrameWnd::OnPaneNotify(int code, int paneId, qe::shell::CDockContainerWnd* pane)
{
    // Content is made once, at the first show. If the core returns none, the pane stays empty and
    // the next show tries again.
    if (code != qe::shell::kPaneNotifyShow || pane->GetContent())
        return false;
    CMainFrame* core = Core();
    for (const FramePaneRow& row : kPanes)
        if (row.id == paneId && core)
            if (auto* content = static_cast<wxWindow*>(core->CreatePane(row.kind, pane))) {
                pane->SetContent(content, false);
                return true;
            }
    return false;
}

// The items carry the pane ids as their command ids, which is how a click reaches the range
// handler in BindCommands. The first opening also removes the ID_TOOL_WINDOWS entry the menu was
// built with.
void CSkevoraFrameWnd::FillToolWindowsMenu(wxMenu& menu)
{
    // Made anew at each opening: the panes are never listed twice.
    while (menu.GetMenuItemCount() > 0)
        menu.Destroy(menu.FindItemByPosition(0));
    int checked = 0;
    for (int id : GetPaneIds()) {
        qe::shell::CDockContainerWnd* pane = GetPane(id);
        wxString caption = pane ? GetAuiManager().GetPane(pane).caption : wxString();
        menu.AppendCheckItem(id, caption);
        menu.Check(id, IsPaneOpen(id));
        checked += IsPaneOpen(id) ? 1 : 0;
    }
    AltTraceIn0(kTraceLevel, fmt::sprintf(L"SkevoraStudio: tool windows: %d items, %d checked",
                                          static_cast<int>(menu.GetMenuItemCount()), checked));
}

void CSkevoraFrameWnd::BindCommands()
{
    Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
        event.Skip();
        if (m_toolWindows && event.GetMenu() == m_toolWindows)
            FillToolWindowsMenu(*m_toolWindows);
    });
    // A pane of the "Tool windows" list: shown (activated) when closed, closed when open.
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent& event) {
            const int id = event.GetId();
            // The bound range may hold ids that are not panes; those are skipped so that other
            // handlers still get them.
            if (!GetPane(id)) {
                event.Skip();
                return;
            }
            IsPaneOpen(id) ? ClosePane(id) : ShowPane(id, true);
        },
        kPaneProperties, kPaneTemplates);
    for (const ViewRow& row : kViews) {
        Bind(wxEVT_MENU, [this](wxCommandEvent& event) { OnViewCommand(event.GetId()); }, row.command);
        Bind(
            wxEVT_UPDATE_UI,
            [this](wxUpdateUIEvent& event) {
                bool checked = false;
                if (ViewCommandState(event.GetId(), checked))
                    event.Check(checked);
            },
            row.command);
    }
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            CMainFrame* core = Core();
            // Checked here as well as in the update handler, because SendHostCommand can deliver
            // the command without passing through the menu's enabled state.
            if (!core || core->IsTaskRunning())
                return;
            wxFileDialog dialog(this, "Open project", wxEmptyString, wxEmptyString,
                                "Page projects file (*.pajx)|*.pajx|Old page projects file (*.paj)|*.paj",
                                wxFD_OPEN | wxFD_FILE_MUST_EXIST);
            if (dialog.ShowModal() == wxID_OK)
                core->OpenHmiProject(dialog.GetPath().ToStdWstring());
            // Fetched again, since the dialog and the opening ran in between and the earlier
            // pointer may no longer be valid. The title is updated after Cancel too.
            core = Core();
            if (core)
                core->UpdateTitle();
        },
        ID_OPEN_PROJECT);
    Bind(
        wxEVT_UPDATE_UI, [](wxUpdateUIEvent& event) { event.Enable(Core() && !Core()->IsTaskRunning()); },
        ID_OPEN_PROJECT);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            if (wxAuiMDIChildFrame* child = GetActiveChild())
                child->Close();
        },
        ID_CLOSE_CHILD);
    Bind(
        wxEVT_MENU, [this](wxCommandEvent&) { WinHelp(0, 3); }, ID_HELP_INDEX);
    // Alt+F4 closes the window where no window manager does it (the menus have no Exit of their own).
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Close raises the close event, so this way out also asks about saving. The modifiers must
        // be Alt alone; Alt+Shift+F4 passes on.
        if (event.GetKeyCode() == WXK_F4 && event.GetModifiers() == wxMOD_ALT) {
            Close();
            return;
        }
        event.Skip();
    });
    // The close asks to save the modified page project; Cancel keeps the window.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        CMainFrame* core = Core();
        // A close that cannot be vetoed skips CloseHmiProject altogether, as its answer could not
        // be honoured. Skip lets the default handling destroy the window.
        if (core && event.CanVeto() && !core->CloseHmiProject()) {
            event.Veto();
            return;
        }
        event.Skip();
    });
}

void CSkevoraFrameWnd::OnViewCommand(int command)
{
    const ViewRow* row = FindView(command);
    if (!row)
        return;
    if (row->toolBar) {
        ShowToolBar(row->toolBar, !IsToolBarVisible(row->toolBar));
        return;
    }
    // A closed pane shows with the focus.
    IsPaneOpen(row->pane) ? ClosePane(row->pane) : ShowPane(row->pane, true);
}

// Returns false and leaves checked untouched for a command without a row.
bool CSkevoraFrameWnd::ViewCommandState(int command, bool& checked) const
{
    const ViewRow* row = FindView(command);
    if (!row)
        return false;
    checked = row->toolBar ? IsToolBarVisible(row->toolBar) : IsPaneOpen(row->pane);
    return true;
}

// ---- the window's part of the frame

qe::MessageTarget* CWindowFrameUi::NotificationTarget()
{
    // The window is made at the first call and stored only after Build succeeds, so the other
    // methods never see a half-built one. After a failure the next call tries again.
    if (!m_window) {
        auto* window = new CSkevoraFrameWnd;
        if (!window->Build(m_app)) {
            window->Destroy();
            return nullptr;
        }
        m_window = window;
    }
    m_notifyTarget.Attach(m_window.get(), &m_window->GetMessageTarget());
    return &m_notifyTarget;
}

void* CWindowFrameUi::CreatePane(PaneKind kind, void* parent)
{
    // With a parent given, the caller places the content itself, as OnPaneNotify does. Without
    // one, the pane's container is looked up and filled here.
    if (parent || !m_window)
        return CFrameUiBase::CreatePane(kind, parent);
    qe::shell::CDockContainerWnd* container = m_window->GetPane(CSkevoraFrameWnd::PaneIdOf(kind));
    if (!container)
        return nullptr;
    void* pane = CFrameUiBase::CreatePane(kind, container);
    if (pane)
        container->SetContent(static_cast<wxWindow*>(pane), false);
    return pane;
}

void CWindowFrameUi::SetTitle(const std::wstring& title)
{
    if (m_window)
        m_window->SetTitle(wxString(title));
}

std::wstring CWindowFrameUi::BaseTitle() const
{
    return L"Skevora";
}

void CWindowFrameUi::SetStatusText(int pane, const std::wstring& text)
{
    // Text for a field the bar lacks is dropped; with five fields the last index is 4.
    if (m_window && m_window->GetStatusBar() && pane < m_window->GetStatusBar()->GetFieldsCount())
        m_window->SetStatusText(wxString(text), pane);
}

void CWindowFrameUi::ShowOutputPane()
{
    // Opens the pane without activating it, so output does not pull the user away from the current
    // work.
    if (m_window && !m_window->IsPaneOpen(kPaneOutput))
        m_window->ShowPane(kPaneOutput, false);
}

void CWindowFrameUi::SendHostCommand(int command)
{
    if (m_window) {
        // Handled at once, as if chosen from the menu: the handler has finished when this returns.
        wxCommandEvent event(wxEVT_MENU, command);
        event.SetEventObject(m_window);
        m_window->ProcessWindowEvent(event);
    }
}

// The frame takes ownership of its window part. No window exists yet; NotificationTarget creates
// it.
std::unique_ptr<IDesignerFrame> MakeWindowModeFrame(CPageBuilderAppBase& app, qe::shell::CQeFrameworkApp& host)
{
    return std::make_unique<CMainFrame>(app, std::make_unique<CWindowFrameUi>(host));
}

} // namespace skevora
