/*
 * Lets the user browse, open and remove the project's debug points, pick a debug window, edit a
 * trigger's condition and follow a transfer. The point list copies what CPrjManager holds into
 * m_rows and draws one list line per entry, so a selected line is also an index into m_rows, and
 * both are rebuilt together after removals. Sources to show, the graphic trigger's window and
 * removal notices go to the main window as messages, which are skipped when no target was given.
 * The window list and the condition editor are read through their accessors once the modal loop
 * has ended, while the transfer dialog is driven by a timer that polls the manager.
 */
#include "Dravonix/debugwin/gui/DebugDialogs.h"

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "QeBase/ProgramError.h"
#include "QeLexicon/DictionaryMng.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeSyntax/SourceRef.h"
#include "os/MessageTarget.h"

using namespace trigger;

namespace {
// Called once a dialog's controls exist. Without a global dictionary the built-in English texts
// stay.
void Translate(wxDialog* dialog)
{
    if (const CDictionaryMng* dictionary = CDictionaryMng::GetGlobal())
        dictionary->TranslateDlg(static_cast<wxObject*>(dialog));
}
} // namespace

// ---- trigger and breakpoint lists

CDlgDebugPointList::CDlgDebugPointList(wxWindow* parent, CPrjManager* manager, qe::MessageTarget* mainWindow,
                                       bool triggers)
    : wxDialog(parent, wxID_ANY, triggers ? "Trigger list" : "Breakpoint list", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, triggers ? "triggerList" : "breakpointList"),
      m_prj(manager), m_main(mainWindow), m_triggers(triggers)
{
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    m_list = new wxListCtrl(this, triggers ? 834 : 884, wxDefaultPosition, wxSize(260, 200),
                            wxLC_REPORT | wxLC_SINGLE_SEL);
    // FillList relies on this column order: the type comes first, and only in the trigger list.
    if (triggers)
        m_list->AppendColumn("Type", wxLIST_FORMAT_LEFT, 50);
    m_list->AppendColumn("Module", wxLIST_FORMAT_LEFT, 130);
    m_list->AppendColumn("Line", wxLIST_FORMAT_RIGHT, 60);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    auto* open = new wxButton(this, dbgdlg::kOpen, "&Open");
    buttons->Add(open, 0, wxEXPAND | wxBOTTOM, 5);
    buttons->Add(new wxButton(this, dbgdlg::kRemove, "&Remove"), 0, wxEXPAND | wxBOTTOM, 5);
    buttons->Add(new wxButton(this, dbgdlg::kRemoveAll, "Remove &all"), 0, wxEXPAND | wxBOTTOM, 5);
    buttons->AddStretchSpacer();
    auto* ok = new wxButton(this, wxID_OK, "&OK");
    ok->SetDefault();
    buttons->Add(ok, 0, wxEXPAND);
    sizer->Add(buttons, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    // There is no Cancel button, so Escape is mapped to OK.
    SetEscapeId(wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OpenSelected(); }, dbgdlg::kOpen);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveSelected(); }, dbgdlg::kRemove);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RemoveAll(); }, dbgdlg::kRemoveAll);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { OpenSelected(); });
    // wxWidgets asks for these states again and again while idle, so the buttons follow the
    // selection and the rows without being refreshed by hand after each change.
    auto enable = [this](wxUpdateUIEvent& e) { e.Enable(Selected() >= 0); };
    Bind(wxEVT_UPDATE_UI, enable, dbgdlg::kOpen);
    Bind(wxEVT_UPDATE_UI, enable, dbgdlg::kRemove);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(!m_rows.empty()); }, dbgdlg::kRemoveAll);
    Translate(this);
    // When ProgramError returns, construction goes on: FillList and the button handlers test m_prj
    // themselves, so the dialog then just shows an empty list.
    if (!m_prj)
        ProgramError(triggers ? "DlgTriggerList" : "DlgBreakpointList", __LINE__, L"no project manager");
    FillList();
    m_list->SetFocus();
    CentreOnParent();
}

// Rebuilds the control and m_rows from the manager. Both are cleared before the null test, so they
// stay in step on every way out.
void CDlgDebugPointList::FillList()
{
    m_list->DeleteAllItems();
    m_rows.clear();
    if (!m_prj)
        return;
    std::vector<DebugPointInfo> points;
    const int count = m_triggers ? m_prj->GetTriggerNum() : m_prj->GetBreakpointNum();
    for (int i = 0; i < count; ++i)
        if (CRealDebug* point = m_triggers ? m_prj->GetTrigger(i) : m_prj->GetBreakpoint(i))
            points.push_back({point->GetModuleName(), point->GetLineCode()});
    if (m_triggers) {
        std::optional<DebugPointInfo> graph;
        // The graphic trigger is not among the numbered triggers, so it is fetched apart and
        // handed over as an optional extra point.
        if (CGraphRealDebug* g = m_prj->GetGraphTrigger())
            graph = DebugPointInfo{g->GetModuleName(), g->GetLineCode()};
        m_rows = TriggerListRows(points, graph);
    } else {
        m_rows = BreakpointListRows(points);
    }
    for (const DebugPointRow& row : m_rows) {
        const long item = m_list->InsertItem(m_list->GetItemCount(), m_triggers ? wxString(row.type)
                                                                                : wxString(row.module));
        // InsertItem has filled column 0. For a trigger that was the type, so the module goes to
        // column 1 and the line to column 2; for a breakpoint it was the module, so the line goes
        // to column 1.
        int column = 1;
        if (m_triggers)
            m_list->SetItem(item, column++, wxString(row.module));
        m_list->SetItem(item, column, wxString::Format("%d", row.line));
    }
    // Selecting the first row lets Open and Remove work at once, also after a removal has rebuilt
    // the list.
    if (!m_rows.empty())
        m_list->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
}

// GetNextItem gives -1 when nothing is selected, and the range test also turns a line without a
// matching row into -1. A result of 0 or more can therefore index m_rows directly.
int CDlgDebugPointList::Selected() const
{
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return item >= 0 && std::size_t(item) < m_rows.size() ? int(item) : -1;
}

void CDlgDebugPointList::ShowSource(const std::wstring& module, int line, CPlcObject* object)
{
    if (!object || !m_main)
        return;
    CSourceRef reference;
    reference.SetSourceName(module);
    reference.SetObject(object);
    reference.SetLine(line);
    reference.SetPathName(SourcePathOf(module));
    // The message carries the address of a local object, so the receiver must be done with it when
    // Send returns and must copy whatever it wants to keep.
    m_main->Send(dbgdlg::WM_APP_SHOWFOUNDOBJ, 0, reinterpret_cast<qe::LPARAM>(&reference));
}

void CDlgDebugPointList::OpenSelected()
{
    const int selected = Selected();
    if (selected < 0 || !m_prj)
        return;
    const DebugPointRow& row = m_rows[std::size_t(selected)];
    // A negative index marks the graphic trigger's row. If that trigger has gone since the list
    // was filled, nothing is sent and the dialog stays open.
    if (row.index < 0) {
        if (!m_prj->GetGraphTrigger())
            return;
        if (m_main)
            m_main->Send(dbgdlg::WM_GRAPHTRIGGER_SHOW, 0, 0);
        EndModal(wxID_OK);
        return;
    }
    CRealDebug* point = m_triggers ? m_prj->GetTrigger(row.index) : m_prj->GetBreakpoint(row.index);
    if (point) {
        // The editor first, then the trigger's window above it.
        // A trigger's line counts from 1 in the editor's reference; a breakpoint's is kept as it is.
        ShowSource(point->GetModuleName(), m_triggers ? point->GetLineCode() - 1 : point->GetLineCode(),
                   point->GetDebugModule());
        if (m_triggers)
            point->ViewDebugWnd();
    }
    EndModal(wxID_OK);
}

void CDlgDebugPointList::RemoveSelected()
{
    const int selected = Selected();
    if (selected < 0 || !m_prj)
        return;
    wxBusyCursor wait;
    // This reference points into m_rows, which FillList clears, so it must not be used after the
    // refill below.
    const DebugPointRow& row = m_rows[std::size_t(selected)];
    bool removed = false;
    // The graphic trigger is not removed through the manager here; the main window is asked to
    // close it.
    if (m_triggers && row.index < 0) {
        if (m_main)
            m_main->Send(dbgdlg::WM_GRAPHTRIGGER_CLOSE, 0, 0);
        removed = true;
    } else if (m_triggers) {
        removed = m_prj->RemoveTrigger(m_prj->GetTrigger(row.index));
    } else {
        removed = m_prj->RemoveBreakpoint(m_prj->GetBreakpoint(row.index), true);
    }
    if (removed)
        FillList();
    // Breakpoints are reported only when the last one has gone: removing one of three sends
    // nothing, removing the only one sends the message.
    if (!m_triggers && m_prj->GetBreakpointNum() == 0 && m_main)
        m_main->Send(dbgdlg::WM_DEBUGPOINT_REMOVED2, 0, 0);
}

void CDlgDebugPointList::RemoveAll()
{
    if (!m_prj)
        return;
    wxBusyCursor wait;
    // The pointers are collected before anything is removed. Looking points up by index while
    // removing them could skip some: once the first of three is out, the old second may answer to
    // index 0 and the loop would go on with index 1.
    std::vector<CRealDebug*> points;
    for (const DebugPointRow& row : m_rows)
        if (row.index >= 0)
            points.push_back(m_triggers ? m_prj->GetTrigger(row.index) : m_prj->GetBreakpoint(row.index));
    for (CRealDebug* point : points)
        if (point) {
            if (m_triggers)
                m_prj->RemoveTrigger(point);
            else
                m_prj->RemoveBreakpoint(point, true);
        }
    // The loop above left out the row with the negative index, so the graphic trigger is closed
    // here, by message.
    if (m_triggers && m_main && m_prj->GetGraphTrigger())
        m_main->Send(dbgdlg::WM_GRAPHTRIGGER_CLOSE, 0, 0);
    FillList();
    if (m_main)
        m_main->Send(m_triggers ? dbgdlg::WM_DEBUGPOINT_REMOVED : dbgdlg::WM_DEBUGPOINT_REMOVED2, 0, 0);
}

// ---- debug windows list

int CDlgDbgWndList::s_lastChosen = 0;

CDlgDbgWndList::CDlgDbgWndList(wxWindow* parent, const std::wstring& symbol, const std::vector<wxString>& rows)
    : wxDialog(parent, wxID_ANY, "Debug windows list", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "debugWindowsList")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1550, wxString(symbol)), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_list = new wxListCtrl(this, 873, wxDefaultPosition, wxSize(300, 160), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_list->AppendColumn("Debug windows", wxLIST_FORMAT_LEFT, 280);
    for (const wxString& row : rows)
        m_list->InsertItem(m_list->GetItemCount(), row);
    sizer->Add(m_list, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    // The remembered row may come from a longer list, so the start row is worked out from it and
    // the present count. An empty list gets no selection.
    const int selected = InitialDebugWindowRow(s_lastChosen, m_list->GetItemCount());
    if (m_list->GetItemCount() > 0) {
        m_list->SetItemState(selected, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                             wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        m_list->EnsureVisible(selected);
    }
    // The handler does not skip the event, so the standard OK handling does not run and closing is
    // left to Choose.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Choose(); }, wxID_OK);
    m_list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) { Choose(); });
    Translate(this);
    m_list->SetFocus();
    CentreOnParent();
}

// Without a selection the dialog stays open. The row is remembered in the static only here, so
// cancelling leaves both m_choice at -1 and the row for the next opening as it was.
void CDlgDbgWndList::Choose()
{
    const long item = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    if (item < 0)
        return;
    m_choice = int(item);
    s_lastChosen = m_choice;
    EndModal(wxID_OK);
}

// ---- trigger condition

CDlgTriggerCond::CDlgTriggerCond(wxWindow* parent, const std::wstring& condition)
    : wxDialog(parent, wxID_ANY, "Trigger condition", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "triggerCondition")
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_edit = new wxTextCtrl(this, 817, wxString(condition), wxDefaultPosition, wxSize(360, 160),
                            wxTE_MULTILINE | wxTE_PROCESS_TAB | wxTE_PROCESS_ENTER | wxVSCROLL);
    // The teletype family gives the system a fixed-width substitute to pick where the Courier face
    // is not installed.
    m_edit->SetFont(wxFont(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE).FaceName("Courier")));
    sizer->Add(m_edit, 1, wxEXPAND | wxALL, 10);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    Translate(this);
    m_edit->SetFocus();
    CentreOnParent();
}

// Reads the live control, so it must be called while the dialog object still exists, which holds
// after ShowModal has returned.
std::wstring CDlgTriggerCond::GetText() const
{
    return m_edit->GetValue().ToStdWstring();
}

// ---- transfer progress

CDlgWaitTransfer::CDlgWaitTransfer(wxWindow* parent, CPrjManager* manager, const wxString& label)
    : wxDialog(parent, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxBORDER_RAISED, "waitTransfer"),
      m_prj(manager), m_timer(this)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, 1050, label.empty() ? wxString("Download in progress") : label), 0,
               wxLEFT | wxRIGHT | wxTOP, 12);
    m_progress = new wxGauge(this, 430, 1000, wxDefaultPosition, wxSize(280, 18));
    sizer->Add(m_progress, 0, wxEXPAND | wxALL, 12);
    SetSizerAndFit(sizer);
    Translate(this);
    CentreOnParent();
    // The timer runs only with a manager, which is why OnTick can use m_prj without a test.
    if (!m_prj)
        return;
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnTick(); });
    m_timer.Start(250);
}

// While a transfer runs, each tick redraws the gauge; otherwise idle ticks are counted until the
// dialog closes. If no transfer ever shows up, the ticks at about 250 and 500 ms are both idle and
// the second one closes it.
void CDlgWaitTransfer::OnTick()
{
    if (m_prj->isTransferring()) {
        // The first tick that sees a transfer restarts the timer at 50 ms for a smoother bar;
        // m_fast keeps later ticks from restarting it again.
        if (!m_fast) {
            m_fast = true;
            m_timer.Start(50);
        }
        const std::uint32_t total = m_prj->GetDataToTransfer();
        // The range is set before the value and is at least 1. With a total of 0 the bar shows 0
        // of 1; with a total of 4096 and 5000 reported as transferred, the value is held at 4096,
        // inside the range.
        m_progress->SetRange(int(total ? total : 1));
        m_progress->SetValue(int(std::min(m_prj->GetDataTransferred(), total)));
        return;
    }
    // The second tick without a transfer ends the dialog.
    if (m_idleTicks >= 1) {
        m_timer.Stop();
        // EndModal is valid only in a modal loop. A dialog shown modeless is just hidden, and its
        // owner still has to destroy it.
        if (IsModal())
            EndModal(wxID_OK);
        else
            Hide();
        return;
    }
    ++m_idleTicks;
}
