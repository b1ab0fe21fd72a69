/*
 * Brings text written from any thread into read-only text controls and arranges those controls as
 * tabs. Clear and AddText change only the model and ask for a sync; the queued call on the main
 * thread runs Sync, which hands the model's changes to m_sync and writes the first step. While a
 * step reports more, the one-shot timer m_more fetches the next one, so a long text arrives in
 * several turns. Clicks go the other way, out through the m_notify callback. The tab control finds
 * its pages by control id and tells text tabs from containers by a dynamic cast.
 */
#include "Dravonix/shell/gui/OutputBar.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/settings.h>

#include "os/Profile.h"

namespace {

wxFont OutputFont()
{
    qe::Profile& profile = qe::Profile::Application();
    const std::wstring face = profile.GetString(L"Settings", L"OutWFontName", L"Courier");
    const std::int64_t tenths = profile.GetInt(L"Settings", L"OutWFontDim", 100);
    // The size is kept in tenths of a point and the division drops the remainder: 100 gives 10
    // points, 85 gives 8. A value outside 40 to 720, such as 0, falls back to 10 points.
    const int points = tenths >= 40 && tenths <= 720 ? static_cast<int>(tenths / 10) : 10;
    wxFont font(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE).FaceName(face));
    // When the configured face yields no usable font, the family alone leaves the choice of a
    // fixed-pitch face to the toolkit.
    if (!font.IsOk())
        font = wxFont(wxFontInfo(points).Family(wxFONTFAMILY_TELETYPE));
    return font;
}

} // namespace

CDockOutputWnd::CDockOutputWnd(wxWindow* parent, int controlId, bool dark)
    : wxTextCtrl(parent, controlId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                 wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP | wxHSCROLL | wxBORDER_NONE | wxTE_NOHIDESEL)
{
    SetFont(OutputFont());
    if (dark) {
        SetBackgroundColour(wxColour(45, 45, 48));
        SetForegroundColour(wxColour(200, 200, 200));
    } else {
        SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
        SetForegroundColour(*wxBLACK);
    }
    Bind(wxEVT_LEFT_DCLICK, &CDockOutputWnd::OnDoubleClick, this);
    Bind(wxEVT_RIGHT_UP, &CDockOutputWnd::OnRightUp, this);
    Bind(wxEVT_KEY_DOWN, &CDockOutputWnd::OnKey, this);
    m_more.SetOwner(this);
    // A tick continues with lines m_sync already holds and does not read the model; newer text
    // comes in through Sync.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { ApplySync(m_sync.Next()); });
}

// The queued call holds its own reference to this flag, so the flag outlives the window and can
// still be read when the window pointer is no longer valid.
CDockOutputWnd::~CDockOutputWnd()
{
    *m_alive = false;
}

void CDockOutputWnd::Clear()
{
    m_model.Clear();
    ScheduleSync();
}

void CDockOutputWnd::AddText(const std::wstring& text)
{
    // The model changes before the sync is asked for: if one is already pending, no second is
    // queued, and the pending one must find this text.
    m_model.AddText(text);
    ScheduleSync();
}

void CDockOutputWnd::ScheduleSync()
{
    // One sync per event-loop turn however many texts arrive; a write after the window is gone does nothing.
    if (m_syncPending.exchange(true))
        return;
    if (!wxTheApp)
        return;
    wxTheApp->CallAfter([this, alive = m_alive] {
        if (!*alive)
            return;
        // Cleared before the model is read, so text arriving during Sync queues another turn.
        // Clearing it afterwards could leave such text unshown until the next write.
        m_syncPending = false;
        Sync();
    });
}

bool CDockOutputWnd::Sync()
{
    return ApplySync(m_sync.Take(m_model.Lines().TakeUpdate()));
}

// Shared by Sync and the timer. The view scrolls to the end only with the last chunk, and a timer
// already running is left to fetch the rest.
bool CDockOutputWnd::ApplySync(const COutputViewSync::Step& step)
{
    if (!step.changed)
        return false;
    ApplyOutputStep(static_cast<wxTextCtrl&>(*this), step);
    if (!step.more)
        ShowPosition(GetLastPosition());
    // The rest after the toolkit had its turn (input, painting): a timer, not a queued call, which the same pass
    // of pending calls would run at once.
    if (step.more && !m_more.IsRunning())
        m_more.StartOnce(1);
    return true;
}

std::wstring CDockOutputWnd::GetSelectedLine()
{
    return m_model.GetSelectedLine();
}

bool CDockOutputWnd::SelectLineAt(const wxPoint& client)
{
    long column = 0, row = 0;
    const wxTextCtrlHitTestResult hit = HitTest(client, &column, &row);
    if (hit == wxTE_HT_UNKNOWN || hit == wxTE_HT_BELOW || row < 0 || row >= GetNumberOfLines())
        return false;
    // Below the text of the last line (an empty last line after the final line break counts as past it).
    if (row == GetNumberOfLines() - 1 && GetLineLength(row) == 0)
        return false;
    // SetSelection counts from the start of the whole text, so the row is first turned into the
    // position of its first character. An empty line between others passes the checks above and
    // gives an empty selection; for "a" and a line break, row 0 is accepted and the empty row 1
    // refused.
    const long from = XYToPosition(0, row);
    SetSelection(from, from + GetLineLength(row));
    // Stored before the notification, so the line is already in the model when the owner's handler
    // runs.
    m_model.SetSelectedLine(GetLineText(row).ToStdWstring());
    if (m_notify)
        m_notify(GetId(), OutputNotify::DoubleClick, ClientToScreen(client));
    return true;
}

// The event is not skipped, so the control's own double-click selection of a word does not replace
// the selected line.
void CDockOutputWnd::OnDoubleClick(wxMouseEvent& event)
{
    SelectLineAt(event.GetPosition());
}

void CDockOutputWnd::OnRightUp(wxMouseEvent& event)
{
    if (m_notify)
        m_notify(GetId(), OutputNotify::RightClick, ClientToScreen(event.GetPosition()));
}

void CDockOutputWnd::OnKey(wxKeyEvent& event)
{
    // The modifiers must be exactly Ctrl: Ctrl+Shift+C goes on to the control like other keys.
    if (event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'C' || event.GetKeyCode() == WXK_INSERT)) {
        Copy();
        return;
    }
    event.Skip();
}

// ---- the tab control

COutputBar::COutputBar(wxWindow* parent, bool dark)
    : wxNotebook(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_BOTTOM | wxNB_NOPAGETHEME, "outputBar"),
      m_dark(dark)
{}

wxWindow* COutputBar::AddTab(int index, const wxString& caption, int controlId, bool text)
{
    // An id already present wins: its window is returned and the caption, index and kind asked for
    // are ignored.
    if (wxWindow* existing = FindTab(controlId))
        return existing;
    wxWindow* window = nullptr;
    if (text)
        window = new CDockOutputWnd(this, controlId, m_dark);
    else
        window = new wxPanel(this, controlId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "outputContainer");
    // A negative index or one past the end appends: with 3 pages, both -1 and 5 become 3, while 1
    // inserts before the second page. The new page is not selected.
    const std::size_t at = index < 0 || static_cast<std::size_t>(index) > GetPageCount() ? GetPageCount() : index;
    InsertPage(at, window, caption, false);
    return window;
}

wxWindow* COutputBar::FindTab(int controlId) const
{
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (GetPage(i)->GetId() == controlId)
            return GetPage(i);
    return nullptr;
}

// Null for an unknown id and also for a container tab, since the cast fails for both.
CDockOutputWnd* COutputBar::TextTab(int controlId) const
{
    return dynamic_cast<CDockOutputWnd*>(FindTab(controlId));
}

bool COutputBar::SelectTabOf(wxWindow* window)
{
    const int at = FindPage(window);
    if (at == wxNOT_FOUND)
        return false;
    SetSelection(at);
    return true;
}

void COutputBar::ClearAll()
{
    for (std::size_t i = 0; i < GetPageCount(); ++i)
        if (auto* text = dynamic_cast<CDockOutputWnd*>(GetPage(i)))
            text->Clear();
}

bool COutputBar::RemoveTabOf(wxWindow* window)
{
    const int at = FindPage(window);
    if (at == wxNOT_FOUND)
        return false;
    if (GetSelection() == at && GetPageCount() > 0)
        SetSelection(0);
    DeletePage(at);
    return true;
}

CDockOutputWnd* COutputBar::CurrentText() const
{
    const int at = GetSelection();
    return at == wxNOT_FOUND ? nullptr : dynamic_cast<CDockOutputWnd*>(GetPage(at));
}
