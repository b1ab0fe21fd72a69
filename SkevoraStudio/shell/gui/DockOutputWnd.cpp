/*
 * Carries text from a buffer that can change on another thread into a wxTextCtrl, which only the
 * user-interface thread may touch. A change notice queues one Sync, Sync turns the pending update
 * into a step, and Apply writes that step and arms a one-millisecond timer while more remains; the
 * timer feeds the next step back into Apply. In the other direction, mouse and key handlers store
 * the window's selection in the buffer object.
 */
#include "SkevoraStudio/shell/gui/DockOutputWnd.h"

#include <wx/app.h>

#include "os/Profile.h"

namespace skevora {

wxFont CDockOutputWnd::ProfileFont()
{
    qe::Profile& profile = qe::Profile::Application();
    const std::wstring face = profile.GetString(L"Settings", L"OutWFontName", L"Courier");
    const std::int64_t tenths = profile.GetInt(L"Settings", L"OutWFontDim", 100);
    // The profile value is in tenths of a point: 40 to 720 gives 4 to 72 points with the fraction
    // dropped, so 105 becomes 10. Anything outside that range also gives 10.
    const int points = tenths >= 40 && tenths <= 720 ? static_cast<int>(tenths / 10) : 10;
    wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE).FaceName(face));
    // A face the toolkit cannot use is replaced by its own teletype font at the same size.
    return font.IsOk() ? font : wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE));
}

CDockOutputWnd::CDockOutputWnd(wxWindow* parent, int controlId, const wxPoint& position, const wxSize& size)
    : wxTextCtrl(parent, controlId, wxEmptyString, position, size,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxVSCROLL | wxBORDER_SIMPLE |
                     wxTE_NOHIDESEL,
                 wxDefaultValidator, "skevoraOutput")
{
    SetFont(ProfileFont());
    m_output.SetChanged([this] { ScheduleSync(); });
    m_more.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { Apply(m_sync.Next()); });
    Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) { SelectLineAt(event.GetPosition()); });
    Bind(wxEVT_RIGHT_UP, [this](wxMouseEvent& event) {
        if (m_notify)
            m_notify(kNmRClick, GetId());
        event.Skip();
    });
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
        // Skip lets the native control finish the click, and CallAfter reads the selection only
        // after that.
        event.Skip();
        CallAfter([this] { RememberSelection(); });
    });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'C' || event.GetKeyCode() == WXK_INSERT)) {
            Copy();
            return;
        }
        event.Skip();
    });
    Bind(wxEVT_KEY_UP, [this](wxKeyEvent& event) {
        event.Skip();
        RememberSelection();
    });
}

// A queued sync can outlive the window. It holds its own share of the flag and returns on false
// before it touches a member.
CDockOutputWnd::~CDockOutputWnd()
{
    *m_alive = false;
    m_output.SetChanged({});
}

void CDockOutputWnd::ScheduleSync()
{
    // One sync per event-loop turn however many texts arrive, from any thread.
    if (m_syncPending.exchange(true) || !wxTheApp)
        return;
    wxTheApp->CallAfter([this, alive = m_alive] {
        if (!*alive)
            return;
        // Cleared before Sync, so that a text arriving while Sync runs queues another turn.
        m_syncPending = false;
        Sync();
    });
}

bool CDockOutputWnd::Sync()
{
    return Apply(m_sync.Take(m_output.Lines().TakeUpdate()));
}

bool CDockOutputWnd::Apply(const COutputViewSync::Step& step)
{
    if (!step.changed)
        return false;
    ApplyOutputStep(static_cast<wxTextCtrl&>(*this), step);
    // The appended text is shown: the view moves down by the appends' lines (to its end, once all are in).
    if (!step.more && m_output.TakeScrollLines() > 0)
        ShowPosition(GetLastPosition());
    if (step.more && !m_more.IsRunning())
        m_more.StartOnce(1);
    return true;
}

bool CDockOutputWnd::SelectLineAt(const wxPoint& client)
{
    long column = 0, row = 0;
    const wxTextCtrlHitTestResult hit = HitTest(client, &column, &row);
    const int lines = GetNumberOfLines();
    if (hit == wxTE_HT_UNKNOWN || hit == wxTE_HT_BELOW || row < 0 || row >= lines)
        return false;
    // The empty line after the final line break is below the text, and so is any point under the last line's
    // band (the toolkit answers the last line for a point anywhere below it).
    if (row == lines - 1 && GetLineLength(row) == 0)
        return false;
    const wxPoint top = PositionToCoords(XYToPosition(0, row));
    // A line's band ends where the next line begins; the last line has no successor, so its end is
    // taken as its top plus the character height and 4 pixels.
    const int bottom = row + 1 < lines ? PositionToCoords(XYToPosition(0, row + 1)).y : top.y + GetCharHeight() + 4;
    if (top != wxDefaultPosition && client.y >= bottom)
        return false;
    const long from = XYToPosition(0, row);
    SetSelection(from, from + GetLineLength(row));
    m_output.SetSelectedText(GetLineText(row).ToStdWstring());
    if (m_notify)
        m_notify(kNmDblClk, GetId());
    return true;
}

void CDockOutputWnd::RememberSelection()
{
    m_output.SetSelectedText(GetStringSelection().ToStdWstring());
}

} // namespace skevora
