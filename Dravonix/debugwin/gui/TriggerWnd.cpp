/*
 * Builds the window of one trigger and carries messages between its parts. Messages for the watch
 * list arrive in its OnMessage; those that concern the whole window go on to
 * CRealDebWnd::OnTriggerMessage, which updates the pane and toolbar or asks the rules object. The
 * rules decide what Start/Stop and one-shot do and act through the private overrides at the end,
 * just as the refresh logic acts through those of the list. Frame, pane and list each keep a
 * pointer to the same trigger, so when it is deleted the list must let go of it before the frame
 * clears its own and destroys itself.
 */
#include "Dravonix/debugwin/gui/TriggerWnd.h"

#include <algorithm>

#include <wx/artprov.h>
#include <wx/aui/auibar.h>
#include <wx/button.h>
#include <wx/dcbuffer.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "Dravonix/debugwin/gui/DebugDialogs.h"
#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"

using namespace trigger;

namespace {
constexpr int kViewId = 400;
constexpr int kConditionButton = 844;
int g_settleMs = 100;

// The lowest byte is red, then green, then blue, the reverse of the usual RRGGBB notation:
// 0x0000FF gives red and 0xFF0000 gives blue.
wxColour FromColorRef(std::uint32_t ref)
{
    return wxColour(ref & 0xFF, (ref >> 8) & 0xFF, (ref >> 16) & 0xFF);
}
} // namespace

// ---- state box

CTriggerState::CTriggerState(wxWindow* parent, wxWindowID id)
    : wxControl(parent, id, wxDefaultPosition, wxSize(200, 20), wxBORDER_NONE, wxDefaultValidator, "triggerState")
{
    // wxAutoBufferedPaintDC needs this style. It also stops the system from erasing the
    // background, so OnPaint has to fill the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetMinSize(wxSize(200, 20));
    Bind(wxEVT_PAINT, &CTriggerState::OnPaint, this);
}

// An index outside 0 to 4 falls back to state 0. A counter of -1 means "no new number" and leaves
// the last one on show, so a caller can change the state alone; SetState(2, -1) after SetState(0,
// 7) still shows 7.
void CTriggerState::SetState(int index, int counter)
{
    m_index = index >= 0 && index < 5 ? index : 0;
    if (counter != -1)
        m_counter = counter;
    Refresh();
}

void CTriggerState::SetTotal(int total)
{
    m_total = total;
    Refresh();
}

wxString CTriggerState::GetStateText() const
{
    return StateRowOf(m_index).text;
}

wxString CTriggerState::GetCounterText() const
{
    return CounterText(m_counter, m_total);
}

void CTriggerState::OnPaint(wxPaintEvent&)
{
    // Everything is drawn into a buffer first and copied to the screen when dc goes out of scope,
    // which avoids flicker while the counter changes quickly.
    wxAutoBufferedPaintDC dc(this);
    const wxSize size = GetClientSize();
    const wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(face);
    dc.DrawRectangle(0, 0, size.x, size.y);
    const StateRow& row = StateRowOf(m_index);
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // 70 pixels, or wider where the desktop's bold face needs it for the state's text.
    dc.SetFont(font.Bold());
    // Measured while the bold font is set, since the state is drawn in bold further down;
    // measuring with the normal font would make the box too narrow and put the text off centre.
    const wxSize text = dc.GetTextExtent(row.text);
    // With a control 200 wide and text of 50, 58 is below the minimum, so the box is 70 wide and
    // starts at x = 130. Text of 80 gives 88 and a start at 112. The outer min keeps the box
    // inside a control that is narrower than that.
    const int width = std::min(size.x, std::max(70, text.x + 8));
    const wxRect box(size.x - width, 0, width, size.y);
    dc.SetBrush(FromColorRef(row.background));
    dc.DrawRectangle(box);
    dc.SetFont(font);
    dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNTEXT));
    dc.DrawText(GetCounterText(), 2, 2);
    // A sunken frame: shadow above and left, highlight below and right.
    dc.SetPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DSHADOW));
    dc.DrawLine(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetTop());
    dc.DrawLine(box.GetLeft(), box.GetTop(), box.GetLeft(), box.GetBottom());
    dc.SetPen(wxSystemSettings::GetColour(wxSYS_COLOUR_3DHIGHLIGHT));
    // DrawLine leaves out its end point and GetRight() is the last pixel inside the box, so the +
    // 1 is what paints the bottom right corner. The vertical line after it stops one pixel short
    // and relies on this.
    dc.DrawLine(box.GetLeft(), box.GetBottom(), box.GetRight() + 1, box.GetBottom());
    dc.DrawLine(box.GetRight(), box.GetTop(), box.GetRight(), box.GetBottom());
    dc.SetFont(font.Bold());
    dc.SetTextForeground(FromColorRef(row.foreground));
    dc.DrawText(row.text, box.GetLeft() + (box.width - text.x) / 2, box.GetTop() + (box.height - text.y) / 2 + 1);
}

// ---- toolbar

bool CRealToolbar::Create(wxWindow* parent)
{
    m_bar = new wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                             wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND);
    m_bar->AddTool(kCmdStartStop, "Start/Stop", wxArtProvider::GetBitmapBundle(wxART_GO_FORWARD, wxART_TOOLBAR),
                   "Start/Stop the trigger", wxITEM_CHECK);
    m_bar->AddTool(kCmdOneShot, "Set step Trigger", wxArtProvider::GetBitmapBundle(wxART_GOTO_LAST, wxART_TOOLBAR),
                   "Set the trigger for one read", wxITEM_CHECK);
    m_bar->AddStretchSpacer();
    m_state = new CTriggerState(m_bar, wxID_ANY);
    m_bar->AddControl(m_state);
    m_bar->AddSpacer(6);
    // Realize lays out the tools and the embedded control, so it comes after the last Add call.
    m_bar->Realize();
    SetTriggerState(kStop, 0);
    return true;
}

void CRealToolbar::SetTriggerState(int index, int counter)
{
    if (m_state)
        m_state->SetState(index, counter);
}

// ---- condition pane

CRealCondWnd::CRealCondWnd(wxWindow* parent, CRealDebWnd& owner, CRealDebug* trigger)
    : wxPanel(parent, 836, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "triggerCondition"), m_owner(owner),
      m_trigger(trigger)
{
    auto* grid = new wxFlexGridSizer(2, 4, 4);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(this, wxID_ANY, "Condition"), 0, wxALIGN_CENTER_VERTICAL);
    auto* condition = new wxBoxSizer(wxHORIZONTAL);
    m_condition = new wxStaticText(this, 840, "", wxDefaultPosition, wxDefaultSize, wxST_ELLIPSIZE_END);
    condition->Add(m_condition, 1, wxALIGN_CENTER_VERTICAL);
    m_edit = new wxButton(this, kConditionButton, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    m_edit->SetToolTip("Edit the trigger's condition");
    condition->Add(m_edit, 0, wxLEFT, 4);
    grid->Add(condition, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Trigger"), 0, wxALIGN_CENTER_VERTICAL);
    auto* mode = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a new radio group; the two buttons created after it join that group, so
    // their creation order matters.
    m_none = new wxRadioButton(this, 734, "None", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_for = new wxRadioButton(this, 744, "For");
    m_after = new wxRadioButton(this, 749, "After");
    m_count = new wxSpinCtrl(this, 814, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS | wxTE_PROCESS_ENTER,
                             1, 65535, 1);
    m_events = new wxStaticText(this, 848, "events");
    for (wxWindow* w : {static_cast<wxWindow*>(m_none), static_cast<wxWindow*>(m_for),
                        static_cast<wxWindow*>(m_after)})
        mode->Add(w, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    grid->Add(mode, 1, wxEXPAND);
    grid->AddSpacer(0);
    auto* count = new wxBoxSizer(wxHORIZONTAL);
    count->Add(m_count, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    count->Add(m_events, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(count, 1, wxEXPAND);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(grid, 1, wxEXPAND | wxALL, 4);
    SetSizerAndFit(outer);
    m_none->SetValue(true);
    m_none->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnMode(CounterMode::None); });
    m_for->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnMode(CounterMode::For); });
    m_after->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { OnMode(CounterMode::After); });
    m_edit->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnEditCondition(); });
    // Enter in the count neither closes nor resets the pane.
    m_count->Bind(wxEVT_TEXT_ENTER, [](wxCommandEvent&) {});
    if (m_trigger)
        m_condition->SetLabel(wxString(CAbstractRealDebug::InlineCondition(m_trigger->GetCondition())));
}

// Whether the count is enabled is read from the radio buttons, so a caller that changes the mode
// must call SetMode first and this afterwards.
void CRealCondWnd::EnableControls(bool disableAll)
{
    for (wxWindow* w : {static_cast<wxWindow*>(m_edit), static_cast<wxWindow*>(m_none),
                        static_cast<wxWindow*>(m_for), static_cast<wxWindow*>(m_after)})
        w->Enable(!disableAll);
    const bool count = !disableAll && (m_for->GetValue() || m_after->GetValue());
    m_count->Enable(count);
    m_events->Enable(count);
}

// Takes the mode from the trigger instead of the user's last click. If both flags come back set,
// For wins over After; if neither is set, the mode is None. Without a trigger the pane is left as
// it is.
void CRealCondWnd::RefreshCounterMode()
{
    if (!m_trigger)
        return;
    bool decr = false, incr = false;
    m_trigger->GetCounters(decr, incr);
    SetMode(decr ? CounterMode::For : incr ? CounterMode::After : CounterMode::None);
    EnableControls(false);
}

CounterMode CRealCondWnd::Mode() const
{
    return m_for->GetValue() ? CounterMode::For : m_after->GetValue() ? CounterMode::After : CounterMode::None;
}

// The result is unchecked text that may be empty, not a number or out of range.
// CRealDebWnd::CountText hands it to the rules in this form, and ShowCountError is the message for
// a count outside 1 to 65535.
wxString CRealCondWnd::CountText() const
{
    // The spin control clamps what it shows; the typed text is what the user meant.
    return m_count->GetTextValue();
}

void CRealCondWnd::SetMode(CounterMode mode)
{
    m_none->SetValue(mode == CounterMode::None);
    m_for->SetValue(mode == CounterMode::For);
    m_after->SetValue(mode == CounterMode::After);
}

void CRealCondWnd::SetCountText(const wxString& text)
{
    m_count->SetValue(text);
}

wxString CRealCondWnd::ConditionText() const
{
    return m_condition->GetLabel();
}

// Runs on a click only, because SetValue on a radio button sends no event; SetMode can therefore
// be called from code without stopping the trigger.
void CRealCondWnd::OnMode(CounterMode mode)
{
    SetMode(mode);
    EnableControls(false);
    // A changed mode goes to the rules as a stop, by way of the frame, so the pane needs no
    // knowledge of the rules object.
    m_owner.OnTriggerMessage(trgmsg::WM_APP_TRIGGERSTOP, 0, 0);
}

// The label changes only after DefineCondition has accepted the text. On Cancel or a refused
// condition, the pane goes on showing the old one.
void CRealCondWnd::OnEditCondition()
{
    if (!m_trigger) {
        ProgramError("RealCondWnd", __LINE__, L"condition without a trigger");
        return;
    }
    CDlgTriggerCond dialog(this, m_trigger->GetCondition());
    if (dialog.ShowModal() != wxID_OK)
        return;
    const std::wstring text = dialog.GetText();
    AltTraceIn0(0x4000, (L"DEB setting trigger " + std::to_wstring(m_trigger->GetId()) + L" condition to: " + text).c_str());
    wxBusyCursor wait;
    if (m_trigger->DefineCondition(text, false)) {
        m_condition->SetLabel(wxString(CAbstractRealDebug::InlineCondition(text)));
        EnableControls(false);
    }
}

// ---- the trigger's watch list

CRealWatchListView::CRealWatchListView(wxWindow* parent, wxWindowID id, CRealDebug* trigger, CPrjManager* manager,
                                       CWatchManager* watch)
    : CWatchListView(parent, id, false), m_watch(watch)
{
    m_trigger = trigger;
    SetProjectManager(manager);
    SetWatchManager(watch);
}

// ReleaseTrigger clears m_trigger, so when the trigger went first this destructor leaves the patch
// alone and doesn't touch the deleted object.
CRealWatchListView::~CRealWatchListView()
{
    // The patch stops copying before the items go (the base takes them out of the watch manager).
    if (m_trigger && m_trigger->CountInstdVars() > 0)
        m_trigger->UninstallPatch();
}

// Called by the frame's constructor and again after the project events in OnMessage, so it has to
// bear repeated calls. Without a connection it does nothing, and a later event such as the end of
// a download makes up for it.
void CRealWatchListView::CountHits()
{
    if (!m_watch || !m_trigger || !IsConnected())
        return;
    // The watch thread is paused while the trigger and the window are registered, so that it
    // doesn't work on the lists while they change. Each path past this point must reach
    // RestartWatchThread.
    m_watch->PauseWatchThread();
    m_watch->CountTrigger(m_trigger, Target(), true);
    m_watch->AddWnd(Target());
    m_watch->Run();
    m_watch->RestartWatchThread();
}

// Order matters here: counting is switched off while m_trigger is still set, then the items go,
// then the pointers. Afterwards the checks on m_list, m_items and m_trigger elsewhere in this
// class turn later calls into no-ops.
void CRealWatchListView::ReleaseTrigger()
{
    if (m_watch && m_trigger)
        m_watch->CountTrigger(m_trigger, Target(), false);
    if (m_items) {
        // Runs from the end so that a removal can't shift an item still to be visited. IsMine
        // keeps items of other windows in place, since the collection may hold those too.
        for (int i = m_items->GetItemCount() - 1; i >= 0; --i)
            if (m_items->IsMine(i))
                m_items->RemoveItem(i);
        m_items->RemoveWnd();
    }
    m_list.reset();
    m_items.reset();
    m_trigger = nullptr;
}

// The work is put off to the event loop, and m_list is tested again there because ReleaseTrigger
// may have run in between. After a successful add, the frame is told to read the counter mode from
// the trigger again.
void CRealWatchListView::AddAccumulator()
{
    if (m_list && !m_list->IsBusy() && !IsAccumulatorInList())
        CallAfter([this] {
            if (m_list && m_list->AddWatch(CAbstractRealDebug::kAccumulator, m_list->GetCurrentScope()))
                if (wxWindow* frame = wxGetTopLevelParent(this))
                    static_cast<CRealDebWnd*>(frame)->OnTriggerMessage(trgmsg::WM_APP_TRIGGERREFRESH, 0, 0);
        });
}

bool CRealWatchListView::IsAccumulatorInList() const
{
    return m_watch && Target() && m_watch->IsAccumulatorInList(Target());
}

// Entry point for messages to this list. Its own refresh and suspend messages go to m_refresh,
// window and trigger messages to the frame, and the rest to the base class. The frame pointer is
// null when the list sits in another kind of window, hence the test before each use.
qe::LRESULT CRealWatchListView::OnMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
{
    auto* frame = dynamic_cast<CRealDebWnd*>(wxGetTopLevelParent(this));
    switch (message) {
    case watchmsg::WM_APP_WATCHREFRESH:
        if (m_list)
            m_refresh.OnWatchRefresh();
        return 0;
    case watchmsg::WM_APP_SUSPENDREFRESH:
        // Only an lParam of exactly 1 suspends; another value resumes. CRealDebWnd::SuspendView
        // sends 1 or 0.
        m_refresh.OnSuspend(lParam == 1);
        return 1;
    case watchmsg::WM_APP_PINPATH:
        // A symbol sent to this trigger: captured by it.
        if (lParam && m_list && m_list->AddWatch(reinterpret_cast<const wchar_t*>(lParam), m_list->GetCurrentScope()) &&
            frame)
            frame->OnTriggerMessage(trgmsg::WM_APP_TRIGGERREFRESH, 0, 0);
        return 0;
    case CRealDebug::kShowWindowMessage:
        if (frame) {
            frame->Show();
            frame->Raise();
        }
        return 1;
    case CRealDebug::kTriggerGoingMessage:
    case trgmsg::WM_APP_TRIGGERRESTART:
        if (frame)
            frame->OnTriggerMessage(message, wParam, lParam);
        return 0;
    case watchmsg::PRJ_EVENT_MESSAGE: {
        // The base class handles the event first, and its result is what the sender gets, whatever
        // CountHits does afterwards.
        const qe::LRESULT result = CWatchListView::OnMessage(message, wParam, lParam);
        // The items come back with the symbols; the hits are counted again with them (also without items).
        switch (wParam) {
        case prj::PRJEVT_IMAGE_UPLOAD_END:
        case prj::PRJEVT_DOWNLOAD_END:
        case prj::PRJEVT_COMM_CONFIG_END:
        case prj::PRJEVT_SYMBOLS_UPDATE_END:
        case prj::PRJEVT_ONLINE_INFO_UPDATED:
            CountHits();
            break;
        default:
            break;
        }
        return result;
    }
    default:
        return CWatchListView::OnMessage(message, wParam, lParam);
    }
}

// A hidden window doesn't refresh, since closing the frame merely hides it. A busy list or a lost
// connection also holds the refresh back.
bool CRealWatchListView::CanRefresh() const
{
    return m_list && !m_list->IsBusy() && IsShownOnScreen() && IsConnected() && GetProjectManager() &&
           GetProjectManager()->GetComm();
}

// 0xFFFFFFFF stands for "no counter". Converted to int in PostState it becomes -1, which the state
// box takes as "keep the number shown".
std::uint32_t CRealWatchListView::Counter() const
{
    return m_watch && m_trigger ? m_watch->GetTriggerCounter(m_trigger) : 0xFFFFFFFFu;
}

bool CRealWatchListView::ForActive() const
{
    bool decr = false, incr = false;
    if (m_trigger)
        m_trigger->GetCounters(decr, incr);
    return decr;
}

// Reads the trigger's count word straight from the target. An address of 0xFFFFFFFF means the
// trigger has no such word, and the function returns false before it touches the connection; value
// is then unchanged.
bool CRealWatchListView::ReadCountWord(std::uint32_t& value)
{
    CPrjManager* prj = GetProjectManager();
    if (!prj || !m_trigger || m_trigger->GetDecrAddr() == 0xFFFFFFFFu)
        return false;
    // Holds the communication channel until the function returns, so the read isn't mixed with
    // traffic from another thread such as the watch thread.
    CCommLock lock(*prj->GetComm(), L"CRealWatchListView::ReadCountWord");
    return prj->GetComm()->ReadVar(&value, m_trigger->GetDecrAddr(), 4, 1);
}

// Sends the command to the frame as a menu event, so it runs the same handler as a click on the
// toolbar. ProcessEvent is synchronous: the handler has finished when this returns. True means
// that a frame was there, not that the command succeeded.
bool CRealWatchListView::IssueCommand(int command)
{
    wxWindow* frame = wxGetTopLevelParent(this);
    if (!frame) {
        ProgramError("RealWatchListView", __LINE__, L"trigger window without a frame");
        return false;
    }
    wxCommandEvent event(wxEVT_MENU, command);
    frame->GetEventHandler()->ProcessEvent(event);
    return true;
}

bool CRealWatchListView::ForceRead()
{
    CPrjManager* prj = GetProjectManager();
    if (!prj || !m_watch)
        return false;
    // One lock spans both the read at the trigger's state address and the read of all variables,
    // so no other user of the channel gets in between.
    CCommLock lock(*prj->GetComm(), L"CRealWatchListView::ForceRead");
    if (m_trigger && m_trigger->GetExeStateAddr() != 0xFFFFFFFFu) {
        std::uint32_t counter = 0;
        prj->GetComm()->ReadVar(&counter, m_trigger->GetExeStateAddr(), 4, 1);
    }
    return m_watch->ForceReadAllVars();
}

// The toolbar is updated from the event loop, not within the call. State and counter are captured
// by value, so each queued call shows the numbers of its own moment, and wxWidgets drops calls
// still queued when this window is destroyed.
void CRealWatchListView::PostState(int state, std::uint32_t counter)
{
    if (m_toolbar)
        CallAfter([this, state, counter] {
            if (m_toolbar)
                m_toolbar->SetTriggerState(state, int(counter));
        });
}

void CRealWatchListView::ReArm()
{
    if (m_items)
        m_items->ResetMsgFlag();
}

void CRealWatchListView::CopyValues()
{
    if (m_list)
        m_list->OnWatchRefresh();
}

// ---- frames

CToolWnd::CToolWnd(wxWindow* parent, const wxString& title, const wxSize& size)
    : wxMiniFrame(parent, wxID_ANY, title, wxGetMousePosition() + wxPoint(10, 0), size,
                  wxCAPTION | wxCLOSE_BOX | wxRESIZE_BORDER | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW,
                  "triggerWindow")
{
    // Closing only hides the window: it lives as long as its trigger.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // An ordinary click on the close box can be vetoed, so the frame hides. A forced close
        // can't be, and Skip then lets the default handler destroy the frame.
        if (event.CanVeto()) {
            event.Veto();
            Hide();
        } else {
            event.Skip();
        }
    });
}

// Zero or less means no limit on that side: (400, 300, 0, 0) sets a smallest size of 400 by 300
// and leaves the largest open.
void CToolWnd::SetTrackLimits(int minWidth, int minHeight, int maxWidth, int maxHeight)
{
    SetSizeHints(minWidth > 0 ? minWidth : -1, minHeight > 0 ? minHeight : -1, maxWidth > 0 ? maxWidth : -1,
                 maxHeight > 0 ? maxHeight : -1);
}

// Applies to all trigger windows, as the value is shared. Zero or less makes SetCounters write at
// once without the timer.
void CRealDebWnd::SetSettleMs(int ms)
{
    g_settleMs = ms;
}

// Builds the parts first, then binds the trigger to them, and installs the patch last. The toolbar
// has to be created before its Bar() goes into the sizer, and the list must exist before its
// Target() can be given to the trigger.
CRealDebWnd::CRealDebWnd(wxWindow* parent, CPrjManager* manager, CWatchManager* watch, CRealDebug* trigger,
                         const std::wstring& scope)
    : CToolWnd(parent, "", wxSize(420, 320)), m_prj(manager), m_trigger(trigger), m_scope(scope)
{
    SetTrackLimits(400, 300, 0, 0);
    auto* panel = new wxPanel(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    m_toolbar.Create(panel);
    sizer->Add(m_toolbar.Bar(), 0, wxEXPAND);
    m_pane = new CRealCondWnd(panel, *this, trigger);
    sizer->Add(m_pane, 0, wxEXPAND);
    m_list = new CRealWatchListView(panel, kViewId, trigger, manager, watch);
    m_view = m_list;
    sizer->Add(m_list, 1, wxEXPAND);
    panel->SetSizer(sizer);
    // The pane starts disabled. RefreshCounterMode enables it once the trigger's condition is
    // installed, and a restart message does so too.
    m_pane->EnableControls(true);
    m_list->SetStateWindow(&m_toolbar);
    // From here on the trigger has the list's message target as its window, and the list's
    // OnMessage answers its requests to show the window or to let go.
    if (m_trigger)
        m_trigger->SetBoundWindow(m_list->Target());
    m_list->OnMessage(watchmsg::WM_APP_SETCONTEXT, 0, reinterpret_cast<qe::LPARAM>(m_scope.c_str()));
    UpdateTitle();
    // A new trigger counts its hits at once: its patch goes to the target before any variable is captured, and
    // the watch thread reads its counter for this window.
    if (m_trigger && m_trigger->CountInstdVars() == 0) {
        wxBusyCursor wait;
        // Installed, its condition and counter mode can be set at once.
        if (m_trigger->DefineCondition(m_trigger->GetCondition(), false))
            m_pane->RefreshCounterMode();
    }
    m_list->CountHits();
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnStartStop(); }, kCmdStartStop);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnOneShot(); }, kCmdOneShot);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { if (m_list) m_list->AddAccumulator(); }, kCmdAddAccumulator);
    // wxWidgets asks for these states again and again, mostly when idle, so a change in the rules
    // shows on the buttons without a call to update them. Without a trigger both tools are
    // disabled.
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             e.Enable(m_trigger && m_rules.StartStopEnabled());
             e.Check(m_trigger && m_rules.StartStopPressed());
         },
         kCmdStartStop);
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             e.Enable(m_trigger && m_rules.OneShotEnabled());
             e.Check(m_rules.OneShotPressed());
         },
         kCmdOneShot);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_list && !m_list->IsAccumulatorInList()); },
         kCmdAddAccumulator);
    m_settleTimer.SetOwner(this);
    // Writes the pair that SetCounters put aside. The trigger may have gone while the timer ran,
    // so it is tested again here.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_trigger)
            m_trigger->SetCounters(m_pending.first, m_pending.second);
    });
    Show();
}

void CRealDebWnd::UpdateTitle()
{
    if (!m_trigger) {
        ProgramError("RealDebWnd", __LINE__, L"trigger window without a trigger");
        return;
    }
    SetTitle(wxString(TriggerTitle(m_trigger->GetId(), m_trigger->GetCodePosString())));
}

void CRealDebWnd::OnStartStop()
{
    AltTraceIn0(2, L"Entering CRealDebWnd::OnStartStopTrigger");
    m_rules.StartStop();
}

void CRealDebWnd::OnOneShot()
{
    AltTraceIn0(2, L"Entering CRealDebWnd::OnTrgonetime");
    m_rules.OneShot();
}

// Meeting point for messages from the pane, the list and the main frame. Only the new total
// travels in lParam; the other handled messages carry no data, and unknown ones are ignored.
void CRealDebWnd::OnTriggerMessage(unsigned message, qe::WPARAM, qe::LPARAM lParam)
{
    switch (message) {
    case trgmsg::WM_APP_TRIGGERREFRESH:
        m_pane->RefreshCounterMode();
        break;
    case trgmsg::WM_APP_TRIGGERTOTAL:
        m_toolbar.State()->SetTotal(int(lParam));
        break;
    case trgmsg::WM_APP_TRIGGERRESTART:
        // None has to be selected before EnableControls runs, which then leaves the count greyed.
        // The total goes back to its initial -1, and the rules restart when the window already
        // shows the fresh state.
        m_pane->SetMode(CounterMode::None);
        m_toolbar.State()->SetTotal(-1);
        m_pane->EnableControls(false);
        m_rules.Restart();
        break;
    case trgmsg::WM_APP_TRIGGERSTOP:
        m_rules.Stop();
        break;
    case CRealDebug::kTriggerGoingMessage:
        OnTriggerGoing();
        break;
    default:
        break;
    }
}

// This can be reached from inside the list's own OnMessage. Destroy only queues a top-level window
// for deletion, so the list still exists while that call returns; a direct delete would pull it
// away. Hide makes the window vanish at once.
void CRealDebWnd::OnTriggerGoing()
{
    // The trigger is being deleted: nothing may touch it any more.
    if (m_list)
        m_list->ReleaseTrigger();
    m_trigger = nullptr;
    Hide();
    Destroy();
}

bool CRealDebWnd::CheckDebugId()
{
    return m_prj && m_prj->CheckDebugId();
}

void CRealDebWnd::ShowDebugIdError()
{
    wxMessageBox("Can not execute this action while in DEBUG ERROR state.\nPlease try to restart the Debug Mode",
                 "Dravonix", wxOK | wxICON_ERROR, this);
}

// Goes through the list's message handler, so suspending by the rules takes the same path as a
// suspend message from elsewhere.
void CRealDebWnd::SuspendView(bool suspend)
{
    if (m_list)
        m_list->OnMessage(watchmsg::WM_APP_SUSPENDREFRESH, 0, suspend ? 1 : 0);
}

void CRealDebWnd::SetViewOneShot(bool on)
{
    if (m_list)
        m_list->SetOneShot(on);
}

// Only marks the next SetCounters call as one that must wait. The rules therefore have to call
// Settle before SetCounters; the flag covers a single call.
void CRealDebWnd::Settle()
{
    // The counters are written when the target has had its moment (a one-shot timer, not a sleep).
    m_settling = true;
}

CounterMode CRealDebWnd::Mode() const
{
    return m_pane->Mode();
}

std::wstring CRealDebWnd::CountText() const
{
    return m_pane->CountText().ToStdWstring();
}

void CRealDebWnd::ShowCountError()
{
    wxMessageBox("The number of events must lie between 1 and 65535.", "Dravonix", wxOK | wxICON_ERROR, this);
}

// Without a pending settle the counters are written here and the trigger's own result is returned.
// After Settle, with the default of 100 ms, the pair is stored, the timer started and true
// returned, which then means "scheduled", not "written". A second delayed call within that time
// replaces the pair and restarts the timer, so only the later pair is written.
bool CRealDebWnd::SetCounters(unsigned long skip, unsigned long take)
{
    if (!m_trigger)
        return false;
    if (!m_settling || g_settleMs <= 0) {
        m_settling = false;
        return m_trigger->SetCounters(skip, take);
    }
    m_settling = false;
    m_pending = {skip, take};
    m_settleTimer.StartOnce(g_settleMs);
    return true;
}

int CRealDebWnd::CountInstdVars() const
{
    return m_trigger ? m_trigger->CountInstdVars() : 0;
}

// The rules arrive here directly, the list's refresh by way of PostState; both end in
// CTriggerState::SetState, where a counter of -1 keeps the old number.
void CRealDebWnd::ShowState(int state, int counter)
{
    m_toolbar.SetTriggerState(state, counter);
}
