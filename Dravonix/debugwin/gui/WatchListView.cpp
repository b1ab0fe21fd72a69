/*
 * Joins a grid, a source of watch items and a CWatchListController into one panel, and serves the
 * controller as its host. Watch manager messages arrive through m_target in OnMessage() and grid
 * events in OnGridNotify(); both are passed to the controller, which comes back here for project
 * state, questions, the format dialog, repaints and storing the list. The controller exists only
 * after SetWatchManager() or UseItems() has supplied items, and until then most operations do
 * nothing and answer false or empty. Rows in view are refreshed through a short one-shot timer, so
 * that bursts of scrolling or resizing cost one update.
 */
#include "Dravonix/debugwin/gui/WatchListView.h"

#include <fstream>
#include <sstream>

#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include "Dravonix/debugwin/core/WatchManagerItems.h"
#include "Dravonix/debugwin/gui/SuperGridCtrl.h"
#include "Dravonix/debugwin/gui/WatchDialogs.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "os/Profile.h"
#include "os/Utf8.h"
#include "os/gui/WindowMessageTarget.h"

using namespace watchlist;

namespace {
constexpr int kGridId = 1;

// A name dropped as text (a variable dragged from an editor or the project tree): added with the current
// scope, while a project is open, no download runs and the list is not local.
class NameDropTarget : public wxTextDropTarget {
public:
    explicit NameDropTarget(CWatchListView& view) : m_view(view) {}
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult suggested) override
    {
        // A suggested move is turned into a copy, so that an editor does not delete the dragged
        // name from its text after the drop.
        return Accepts() ? (suggested == wxDragMove ? wxDragCopy : suggested) : wxDragNone;
    }
    bool OnDropText(wxCoord, wxCoord, const wxString& text) override
    {
        CWatchListController* list = m_view.Controller();
        // Accepts() is tested first because it is false without a controller; list is not
        // dereferenced when null.
        if (!Accepts() || list->IsBusy())
            return false;
        wxString name = text;
        name.Trim(true).Trim(false);
        if (name.empty())
            return false;
        // Added after the drop has ended, so that the status question does not stand inside it.
        m_view.CallAfter([this, added = name.ToStdWstring()] {
            // The controller is fetched again because it may have been replaced or removed between
            // the drop and this deferred call.
            if (CWatchListController* later = m_view.Controller())
                later->AddWatch(added, later->GetCurrentScope());
        });
        return true;
    }

private:
    bool Accepts() const
    {
        return m_view.Controller() && !m_view.Controller()->localMode && m_view.IsProjectOpen() &&
               !m_view.IsDownloading();
    }
    CWatchListView& m_view;
};
constexpr int kVisibleDelayMs = 150;
const wchar_t* const kFilter = L"Watch list extended file(*.wlsx)|*.wlsx|Watch list file (*.wls)|*.wls";
const wchar_t* const kFileTitle = L"Watch list file";

void Trace(const wchar_t* handler)
{
    AltTraceIn0(2, (std::wstring(L"Entering CWatchListView::") + handler).c_str());
}
} // namespace

CWatchListView::CWatchListView(wxWindow* parent, wxWindowID id, bool localMode)
    : wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxTAB_TRAVERSAL, "watchList"),
      m_localMode(localMode), m_visibleTimer(this)
{
    m_grid = new CSuperGridCtrl(this, kGridId);
    m_grid->askParentBeforeDelete = localMode;
    // Enter, F2, typing or a double click on a variable's row edit its value, whichever cell has the focus.
    m_grid->valueColumn = 1;
    m_grid->AddColumn({L"Symbol", 140, true});
    m_grid->AddColumn({L"Value", 90, false});
    m_grid->AddColumn({L"Type", 80, true});
    m_grid->AddColumn({L"Location", 180, true});
    m_grid->AddColumn({L"Description", 180, true});
    qe::Profile& profile = qe::Profile::Application();
    const std::wstring face = profile.GetString(L"Settings", L"ToolFontName", L"");
    if (!face.empty())
        m_grid->SetGridFont(face, int(profile.GetInt(L"Settings", L"ToolFontDim", 80)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_grid, 1, wxEXPAND);
    SetSizer(sizer);
    m_grid->SetNotify([this](int offset, CTreeItem* node, std::intptr_t value) {
        return OnGridNotify(offset, node, value);
    });
    // Has to exist before SetWatchManager(), which hands this target to the items it creates.
    m_target = std::make_unique<qe::WindowMessageTarget>(
        this, [this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) { return OnMessage(message, wParam, lParam); });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { UpdateVisibleItems(); }, m_visibleTimer.GetId());
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        // Skipping lets wxWidgets go on with its own size handling, which lays out the sizer;
        // without it the grid would not follow the panel.
        event.Skip();
        ScheduleVisibleUpdate();
    });
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        event.Skip();
        ScheduleVisibleUpdate();
    });
    m_grid->RowsWindow()->Bind(wxEVT_CONTEXT_MENU, &CWatchListView::OnContextMenu, this);
    // The three commands bound here are answered by the list itself. Other menu ids, kValueFormat
    // among them, are not handled here and climb to the parent window.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { EditSelectedValue(); }, watchcmd::kWriteValue);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleForce(); }, watchcmd::kForce);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ReleaseAll(); }, watchcmd::kReleaseAll);
    // The window takes ownership of its drop target and deletes it.
    m_grid->RowsWindow()->SetDropTarget(new NameDropTarget(*this));
}

CWatchListView::~CWatchListView()
{
    m_visibleTimer.Stop();
    if (m_items)
        m_items->RemoveWnd();
}

// Replaces the items and the controller as a pair. The old items are detached from the window
// first, then the controller goes before the items it was built on. Null leaves the view without a
// controller. The manager is not owned and is used by reference, so it must outlive the items.
void CWatchListView::SetWatchManager(CWatchManager* manager)
{
    if (m_items)
        m_items->RemoveWnd();
    m_list.reset();
    m_items.reset();
    if (!manager)
        return;
    // Drops the function given to UseItems(), so that the connection state comes from the project
    // again.
    m_connected = nullptr;
    auto items = std::make_unique<CWatchManagerItems>(*manager, m_target.get());
    // The items and triggerList below both take m_trigger as it stands at this call.
    items->SetTrigger(m_trigger);
    m_items = std::move(items);
    m_list = std::make_unique<CWatchListController>(*m_grid, *m_items, *this);
    m_list->localMode = m_localMode;
    m_list->triggerList = m_trigger != nullptr;
}

void CWatchListView::SetDark(bool dark)
{
    m_grid->SetDark(dark);
    if (dark)
        SetBackgroundColour(wxColour(45, 45, 48));
}

// Runs the list on items supplied by the caller, which the view then owns, instead of a watch
// manager. With a connected function set, the project counts as open and that function is called
// whenever the connection state is needed, so no project manager is required for either.
void CWatchListView::UseItems(std::unique_ptr<CWatchItemsIntf> items, std::function<bool()> connected)
{
    if (m_items)
        m_items->RemoveWnd();
    m_list.reset();
    m_items = std::move(items);
    m_connected = std::move(connected);
    if (!m_items)
        return;
    m_list = std::make_unique<CWatchListController>(*m_grid, *m_items, *this);
    m_list->localMode = m_localMode;
}

qe::MessageTarget* CWatchListView::Target() const
{
    return m_target.get();
}

// ---- operations

bool CWatchListView::AddWatch(const std::wstring& name, const std::wstring& scope)
{
    return m_list && m_list->AddWatch(name, scope);
}

bool CWatchListView::AddItems(const std::vector<CNewWatchItem>& items)
{
    return m_list && m_list->AddItems(items);
}

// Rows can stand in the grid without a controller, so they are cleared directly in that case.
void CWatchListView::RemoveAllItems()
{
    if (m_list)
        m_list->RemoveAllItems();
    else
        m_grid->DeleteAll();
}

void CWatchListView::EnableRefresh(bool on)
{
    if (m_list)
        m_list->EnableRefresh(on);
}

// A direct call makes a pending timer run superfluous, so it is cancelled first.
void CWatchListView::UpdateVisibleItems()
{
    m_visibleTimer.Stop();
    if (m_list)
        m_list->UpdateVisibleItems();
}

void CWatchListView::EditValueFormat()
{
    Trace(L"OnSetvalueformat");
    if (m_list)
        m_list->EditValueFormat();
}

// Column 1 is the value column. A row whose editable column is another one, or a list that is not
// connected, cannot be written to.
bool CWatchListView::CanEditSelectedValue() const
{
    return m_list && m_grid->EditableColumn(m_grid->GetSelectedRow()) == 1 && IsConnected();
}

void CWatchListView::EditSelectedValue()
{
    // Tested again here because the command can be called without the menu having enabled it.
    if (!CanEditSelectedValue())
        return;
    m_grid->SetFocusColumn(1);
    m_grid->EditCell(m_grid->GetSelectedRow(), 1);
}

bool CWatchListView::IsSelectedForced() const
{
    const CTreeItem* node = m_grid->GetSelectedNode();
    return m_list && node && m_list->IsForced(*node);
}

bool CWatchListView::HasForced() const
{
    return m_list && m_list->HasForced();
}

// One command works both ways, matching the check mark in the context menu: a forced selection is
// released, any other is forced.
void CWatchListView::ToggleForce()
{
    Trace(L"OnForceValue");
    if (!m_list)
        return;
    if (IsSelectedForced())
        m_list->ReleaseSelected();
    else
        m_list->ForceSelected();
}

void CWatchListView::ReleaseAll()
{
    Trace(L"OnReleaseAll");
    if (m_list)
        m_list->ReleaseAll();
}

bool CWatchListView::MoveItem(bool up)
{
    Trace(L"MoveItem");
    return m_list && m_list->MoveItem(up);
}

int CWatchListView::GetSelectedItemType() const
{
    return m_list ? m_list->GetSelectedItemType() : kNoItemType;
}

bool CWatchListView::IsSuspended() const
{
    return m_list && m_list->IsSuspended();
}

bool CWatchListView::HasRows() const
{
    return m_grid->GetRowCount() > 0;
}

std::wstring CWatchListView::BuildXml() const
{
    return m_list ? m_list->BuildXml() : std::wstring();
}

bool CWatchListView::LoadFromXml(const std::wstring& text, bool append)
{
    return m_list && m_list->LoadFromXml(text, append);
}

// The file name decides the format: XML for the names IsXmlFileName() accepts, else the wls text.
// Both are written as UTF-8, in binary mode so that line ends are not translated. The flush makes
// a failed write, such as on a full disk, show in the result.
bool CWatchListView::SaveToPath(const std::wstring& path)
{
    if (!m_list)
        return false;
    std::ofstream file(qe::PathFromWide(path), std::ios::binary | std::ios::trunc);
    if (!file)
        return false;
    const std::wstring text = watchfile::IsXmlFileName(path) ? m_list->BuildXml()
                                                             : watchfile::WriteWls(m_list->SaveEntries());
    file << qe::Utf8FromWide(text);
    return bool(file.flush());
}

bool CWatchListView::LoadFromPath(const std::wstring& path, bool append)
{
    if (!m_list)
        return false;
    std::ifstream file(qe::PathFromWide(path), std::ios::binary);
    if (!file)
        return false;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    std::string content = bytes.str();
    // The limit is compared with the size in bytes, before decoding.
    if (content.size() > watchfile::kMaxText)
        return false;
    // Text that is not valid UTF-8 is taken as Windows-1252. A lone byte E9, for example, is
    // invalid UTF-8 and is read as é; plain ASCII gives the same text either way.
    const std::wstring text = qe::IsValidUtf8(content) ? qe::WideFromUtf8(content) : qe::Ansi1252ToWide(content);
    // The scope is put back after loading, so that reading a list does not change the context in
    // which later names are added.
    const std::wstring keptScope = m_list->GetCurrentScope();
    if (watchfile::IsXmlFileName(path)) {
        // All lines joined without separators, as the list of lines is one document.
        std::wstring joined;
        for (wchar_t c : text)
            if (c != L'\n' && c != L'\r')
                joined += c;
        m_list->LoadFromXml(joined, append);
    } else {
        m_list->LoadFromWls(text, append);
    }
    m_list->UpdateVisibleItems();
    m_list->SetCurrentScope(keptScope);
    return true;
}

void CWatchListView::SaveToFile()
{
    Trace(L"OnSavewatchlist");
    // An empty list has nothing to save, and a trigger list is neither saved nor loaded by these
    // commands. Saving works without a connection, while loading needs one.
    if (!HasRows() || (m_list && m_list->triggerList))
        return;
    wxFileDialog dialog(this, kFileTitle, "", "", kFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::wstring path = dialog.GetPath().ToStdWstring();
    if (!SaveToPath(path))
        wxMessageBox(wxString::Format("Can't open file : %s.", path), "Dravonix", wxOK | wxICON_ERROR, this);
}

void CWatchListView::LoadFromFile(bool append)
{
    Trace(L"OnLoadwatchlist");
    if ((m_list && m_list->triggerList) || !IsConnected())
        return;
    wxFileDialog dialog(this, kFileTitle, "", "", kFilter, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::wstring path = dialog.GetPath().ToStdWstring();
    if (!LoadFromPath(path, append))
        wxMessageBox(wxString::Format("Can't open file : %s.", path), "Dravonix", wxOK | wxICON_ERROR, this);
}

// ---- messages

qe::LRESULT CWatchListView::OnMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    if (!m_list)
        return 0;
    switch (message) {
    case watchmsg::WM_APP_WATCHREFRESH:
        m_list->OnWatchRefresh();
        return 0;
    case watchmsg::WM_APP_SUSPENDREFRESH:
        // Only the value 1 suspends; any other resumes. The answer 1 tells the sender that a list
        // took the message.
        m_list->SetSuspended(lParam == 1);
        return 1;
    case watchmsg::WM_APP_SETCONTEXT:
        // lParam is a pointer to a null-terminated wide string, which must stay valid while the
        // message is handled. Null means the empty scope.
        m_list->SetCurrentScope(lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return 0;
    case watchmsg::WM_APP_PINPATH:
        // A hidden pane is brought up through the top-level window's own menu command.
        // ProcessEvent() runs it at once, so the pane has been asked to show before the path is
        // added. A null lParam stops after that step.
        if (!IsShownOnScreen())
            if (wxWindow* top = wxGetTopLevelParent(this)) {
                wxCommandEvent show(wxEVT_MENU, watchcmd::kShowWatchPane);
                top->GetEventHandler()->ProcessEvent(show);
            }
        if (lParam)
            AddWatch(reinterpret_cast<const wchar_t*>(lParam), m_list->GetCurrentScope());
        return 0;
    case watchmsg::PRJ_EVENT_MESSAGE:
        m_list->OnPrjEvent(unsigned(wParam));
        return 0;
    default:
        return 0;
    }
}

// Refresh and suspend messages are not accepted on this route; they reach OnMessage() through
// m_target.
std::intptr_t CWatchListView::OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // What the frame sends down its windows: project events, the debug context (WM_APP_ACTIVEPOU) and a path
    // the user sent to the watch (Insert new item, Add symbol to a debug window).
    switch (message) {
    case watchmsg::PRJ_EVENT_MESSAGE:
    case watchmsg::WM_APP_SETCONTEXT:
    case watchmsg::WM_APP_PINPATH:
        return std::intptr_t(OnMessage(message, wParam, lParam));
    default:
        return 0;
    }
}

// The offset tells what happened in the grid, and value has a meaning that depends on it: for 4, a
// collapsing node, it is a pointer to an int that the controller receives. For 1 the return value
// matters, as it carries the controller's answer about removing the node back to the grid.
std::intptr_t CWatchListView::OnGridNotify(int offset, CTreeItem* node, std::intptr_t value)
{
    if (!m_list)
        return 0;
    switch (offset) {
    case 0:
        if (node)
            m_list->OnValueEdited(*node);
        return 0;
    case 1:
        return node && m_list->OnItemRemoving(*node) ? 1 : 0;
    case 3:
        if (node)
            m_list->OnItemExpanded(*node);
        return 0;
    case 4:
        if (node)
            m_list->OnItemCollapsing(*node, reinterpret_cast<int*>(value));
        return 0;
    case 5:
        ScheduleVisibleUpdate();
        return 0;
    default:
        return 0;
    }
}

void CWatchListView::OnContextMenu(wxContextMenuEvent&)
{
    wxMenu menu;
    menu.Append(watchcmd::kValueFormat, "&Format...");
    menu.Enable(watchcmd::kValueFormat, IsConnected() && GetSelectedItemType() != 1 &&
                                            GetSelectedItemType() != 17 && GetSelectedItemType() != kNoItemType);
    // A local list gets the format entry alone. A trigger list has no write or force entries but
    // keeps the pane's commands further down.
    if (!m_localMode && !(m_list && m_list->triggerList)) {
        menu.AppendSeparator();
        menu.Append(watchcmd::kWriteValue, "&Write value...\tF2");
        menu.Enable(watchcmd::kWriteValue, CanEditSelectedValue());
        menu.Append(watchcmd::kForce, "F&orce value", "", wxITEM_CHECK);
        menu.Check(watchcmd::kForce, IsSelectedForced());
        // A forced row stays enabled even if CanForce() refuses it, since the same entry is needed
        // to release it.
        menu.Enable(watchcmd::kForce, IsSelectedForced() || (m_list && m_list->CanForce(m_grid->GetSelectedNode())));
        menu.Append(watchcmd::kReleaseAll, "R&elease all forced values");
        menu.Enable(watchcmd::kReleaseAll, HasForced());
    }
    if (!m_localMode) {
        menu.AppendSeparator();
        // The pane's commands: the pane answers them (they climb from the list to its parent).
        menu.Append(watchcmd::kInsertItem, "&Insert new item...");
        menu.Append(watchcmd::kStartStop, "&Start/Stop watch", "", wxITEM_CHECK);
        // The check mark stands for a suspended watch, not for a running one.
        menu.Check(watchcmd::kStartStop, IsSuspended());
        menu.AppendSeparator();
        menu.Append(watchcmd::kMoveUp, "Move &up");
        menu.Append(watchcmd::kMoveDown, "Move &down");
        menu.AppendSeparator();
        menu.Append(watchcmd::kSave, "Sa&ve watch list...");
        menu.Append(watchcmd::kLoad, "&Load watch list...");
        menu.Append(watchcmd::kLoadReplace, "Load (no appends) watch list...");
        menu.Append(watchcmd::kRemoveAll, "&Remove all");
    }
    PopupMenu(&menu);
}

// ---- host

bool CWatchListView::IsProjectOpen() const
{
    return m_connected ? true : m_prj && m_prj->IsOpen();
}

bool CWatchListView::IsConnected() const
{
    if (m_connected)
        return m_connected();
    // With m_connected empty, an open project implies that m_prj is not null, so it can be used
    // without another test.
    return IsProjectOpen() && m_prj->IsConnected();
}

bool CWatchListView::IsDownloading() const
{
    return m_prj && m_prj->IsDownloading();
}

bool CWatchListView::IsWindowVisible() const
{
    return IsShownOnScreen();
}

int CWatchListView::WatchMaxArray() const
{
    return m_prj ? m_prj->GetWorkspace().Get_Watch_MaxArray() : 0;
}

bool CWatchListView::WatchFBLocalVars() const
{
    return m_prj && m_prj->GetWorkspace().Get_WatchFBLocalVars();
}

bool CWatchListView::AutoSaveWatchList() const
{
    return m_prj && m_prj->GetWorkspace().Get_AutoSaveWatchList();
}

void CWatchListView::StoreWorkspaceXml(const std::wstring& xml)
{
    // Without a store function the XML is dropped.
    if (m_store)
        m_store(xml);
}

WatchAnswer CWatchListView::Ask(const std::wstring& text, bool withCancel)
{
    // With Cancel offered, No is the default button, so a hasty Enter does not confirm. Any result
    // other than yes or no is reported as Cancel.
    wxMessageDialog dialog(this, text, "Dravonix",
                           (withCancel ? wxYES_NO | wxCANCEL | wxNO_DEFAULT : wxYES_NO) | wxICON_QUESTION);
    switch (dialog.ShowModal()) {
    case wxID_YES:
        return WatchAnswer::Yes;
    case wxID_NO:
        return WatchAnswer::No;
    default:
        return WatchAnswer::Cancel;
    }
}

bool CWatchListView::EditFormat(int index, int type, std::wstring& format)
{
    // format goes in as the current format and is overwritten only after OK.
    CDlgWatchFormat dialog(this, index, format, type);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    format = dialog.GetFormat();
    return true;
}

void CWatchListView::ScheduleVisibleUpdate()
{
    // Starting a running timer restarts it, so the update comes 150 ms after the last request:
    // requests at 0, 50 and 100 ms give one update at about 250 ms.
    m_visibleTimer.StartOnce(kVisibleDelayMs);
}

void CWatchListView::RepaintRow(int row)
{
    m_grid->RefreshRow(row);
}

void CWatchListView::RepaintValue(int row)
{
    m_grid->RefreshImageAndCell(row, 1);
}
