/*
 * Joins a toolkit-free text view to a wx window. Wx events enter through the window's handlers,
 * which turn them into view calls. The view answers through the CWxEditView hooks, which refresh
 * areas, record the caret, queue scroll bar changes, open dialogs and reach the clipboard.
 * Painting is deferred: the hooks mark areas, and OnPaint later draws text and caret into the back
 * buffer and shows it. Key, menu and context menu commands all meet in DoCommand. A drag started
 * here and a drop landing here exchange their result through two globals, which RunDragDrop resets
 * before each drag.
 */
#include "text/gui/EditViewWnd.h"

#include <wx/clipbrd.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>

#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"
#include "os/gui/Keys.h"
#include "text/core/FindLogic.h"
#include "text/core/TextCommands.h"
#include "text/gui/FindDialogs.h"

namespace {
// Returns a reference to a function-local static, so SetMessageHook can assign through it and the
// object is constructed on first use, whatever the order of static initialisation.
std::function<void(const std::wstring&)>& MessageHook()
{
    static std::function<void(const std::wstring&)> hook;
    return hook;
}

// The effect a drop onto a view of ours chose (None when it refused), so that a drag within the process knows
// it whatever the toolkit reports.
DropEffect g_inProcessDropEffect = DropEffect::None;
// Tells a drop that one of our views refused (true, with effect None) from a drop that none of our
// views saw (false), in which case RunDragDrop goes by the toolkit's result.
bool g_inProcessDropHandled = false;

wxDragResult ToWx(DropEffect effect)
{
    switch (effect) {
    case DropEffect::Copy:
        return wxDragCopy;
    case DropEffect::Move:
        return wxDragMove;
    default:
        return wxDragNone;
    }
}

bool CtrlHeld()
{
    return wxGetKeyState(WXK_CONTROL);
}

// Drops onto the edit view: the indicator follows the pointer, the text is inserted where it is let go.
class CEditDropTarget : public qe::CDropTarget {
public:
    // The lambda captures this before m_window is bound, so it must not run until construction has
    // finished.
    explicit CEditDropTarget(CEditViewWnd& window)
        : qe::CDropTarget([this](const std::shared_ptr<const qe::DataObject>& data, wxCoord x, wxCoord y,
                                 wxDragResult) { return Drop(data, x, y); }),
          m_window(window)
    {}
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
    // The result wx proposes is ignored: the view decides from the point and the state of Ctrl,
    // and its answer is kept for Drop.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        CWxEditView& view = m_window.View();
        // Scrolling comes first and is painted at once by Update, so that the view places its
        // indicator against the lines now on the screen.
        view.ScrollForDrop(qe::CPoint(x, y));
        m_window.Update();
        m_lastEffect = view.OnDragOver(qe::CPoint(x, y), CtrlHeld());
        return ToWx(m_lastEffect);
    }
    void OnLeave() override { m_window.View().OnDragLeave(); }

private:
    wxDragResult Drop(const std::shared_ptr<const qe::DataObject>& data, wxCoord x, wxCoord y)
    {
        CWxEditView& view = m_window.View();
        const auto text = data ? m_window.DroppedText(*data) : std::nullopt;
        // Missing data and data without usable text end alike: nothing will be inserted, so the
        // view is told that the drag has left.
        if (!text) {
            view.OnDragLeave();
            return wxDragNone;
        }
        // Identity of the object decides, not its content: the same text in another object counts
        // as foreign.
        const bool foreign = data != qe::DragSession::Current();
        // Set before the insertion is tried, so that a refusal also reaches RunDragDrop, as
        // handled with effect None.
        g_inProcessDropHandled = !foreign;
        g_inProcessDropEffect = DropEffect::None;
        // The effect shown while the pointer moved: the data arrives a few round trips after the button
        // went up, when Ctrl may already be released.
        const DropEffect effect =
            (CtrlHeld() || m_lastEffect == DropEffect::Copy) ? DropEffect::Copy : DropEffect::Move;
        if (!view.InsertDroppedText(*text, qe::CPoint(x, y), foreign))
            return wxDragNone;
        // Set only after the insertion succeeded. If Move were reported for a refused drop, the
        // source of the drag would be told that its text had been moved.
        g_inProcessDropEffect = foreign ? DropEffect::None : effect;
        return ToWx(effect);
    }
    CEditViewWnd& m_window;
    DropEffect m_lastEffect = DropEffect::None;
};
} // namespace

// ---------------------------------------------------------------------------------------------------------
// The view's window hooks

qe::CSize CWxEditView::ClientSize() const
{
    const wxSize size = m_window.GetClientSize();
    return qe::CSize(size.x, size.y);
}

// The false argument leaves out erasing the background, which OnPaint covers from the back buffer
// anyway.
void CWxEditView::InvalidateRect(const qe::CRect& rect)
{
    m_window.RefreshRect(wxRect(rect.left, rect.top, rect.Width(), rect.Height()), false);
}

// Paints are left to the toolkit's next frame, so that a scroll and the caret move after it cost one paint.
void CWxEditView::UpdateWindowNow() {}

// The caret is part of the painted picture, so moving it means refreshing both the old and the new
// place. Each area is one pixel wider on both sides: a caret 2 wide at x = 10 refreshes x = 9 to
// 12. An unchanged caret costs nothing, and one without width refreshes nothing.
void CWxEditView::SetCaret(bool visible, qe::CPoint at, qe::CSize size, bool)
{
    if (caretVisible == visible && caretAt == at && caretSize == size)
        return;
    const auto refresh = [&](qe::CPoint p, qe::CSize s) {
        if (s.cx > 0)
            m_window.RefreshRect(wxRect(p.x - 1, p.y, s.cx + 2, s.cy), false);
    };
    if (caretVisible)
        refresh(caretAt, caretSize);
    caretVisible = visible;
    caretAt = at;
    caretSize = size;
    if (visible)
        refresh(at, size);
}

// Stores the values and queues at most one ApplyScrollBars for both bars. With the rounding below,
// a horizontal range of 80 stays 80, while 81 to 88 all become 88.
void CWxEditView::SetScrollBar(bool vertical, int position, int range, int page)
{
    // The toolkit lays the window out again on every change of a bar, which costs more than a paint: the
    // values are kept and given to the bars once the events of the moment are handled.
    // The horizontal range grows in steps of eight columns, so that typing at the end of the widest line
    // changes it once in eight keystrokes (positions are kept within the text by the view).
    if (!vertical)
        range = (range + 7) / 8 * 8;
    CEditViewWnd::ScrollState& bar = vertical ? m_window.m_vertical : m_window.m_horizontal;
    // Range and page are kept at 1 or more, so an empty text still gives the bar valid numbers.
    bar.wanted = {position, std::max(range, 1), std::max(page, 1)};
    if (bar.wanted != bar.shown && !m_window.m_scrollUpdateQueued) {
        m_window.m_scrollUpdateQueued = true;
        // The call is queued on the window itself, and wx discards a handler's pending events when
        // it is destroyed, so the captured pointer is not used after the window is gone.
        m_window.CallAfter([window = &m_window] { window->ApplyScrollBars(); });
    }
}

// Capture and release are both guarded by HasCapture, because wx expects them in pairs and asserts
// on a release without a capture. The view may therefore call either one repeatedly.
void CWxEditView::CaptureMouse()
{
    if (!m_window.HasCapture())
        m_window.CaptureMouse();
}

void CWxEditView::ReleaseMouse()
{
    if (m_window.HasCapture())
        m_window.ReleaseMouse();
}

// Repeats every 100 milliseconds until StopTimer; each tick arrives in CEditViewWnd::OnTimer.
void CWxEditView::StartTimer()
{
    m_window.m_timer.Start(100);
}
void CWxEditView::StopTimer()
{
    m_window.m_timer.Stop();
}

// An installed hook replaces the message box entirely, so no modal loop is entered.
void CWxEditView::ShowMessage(const std::wstring& text)
{
    if (MessageHook()) {
        MessageHook()(text);
        return;
    }
    wxMessageBox(wxString(text), wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("Dravonix"), wxOK,
                 wxGetTopLevelParent(&m_window));
}

// Measures with the same DC that OnPaint draws on, so both use one set of font metrics. m_back is
// constructed after the view, so a view factory must not measure text while it builds the view.
qe::CDC* CWxEditView::MeasureDC()
{
    return &m_window.m_back.DC();
}

// The dialog is modeless and built on first use; later calls raise the same one, still bound to
// the logic given first. Its parent is the top-level window, so it does not go away with this
// window and the destructor has to destroy it.
void CWxEditView::ShowFindDialog(CFindTextLogic& logic)
{
    if (!m_window.m_findDialog)
        m_window.m_findDialog = new CFindTextDlg(wxGetTopLevelParent(&m_window), logic);
    m_window.m_findDialog->Show();
    m_window.m_findDialog->Raise();
}

// Clearing the pointer makes the next ShowFindDialog build a new dialog and keeps the destructor
// from destroying this one a second time.
void CWxEditView::DestroyFindDialog()
{
    if (m_window.m_findDialog) {
        m_window.m_findDialog->Destroy();
        m_window.m_findDialog = nullptr;
    }
}

// Modal, so the dialog can live on the stack and the logic is needed only until this call returns.
void CWxEditView::RunReplaceDialog(CEditReplaceLogic& logic)
{
    CEditReplaceDlg dialog(wxGetTopLevelParent(&m_window), logic);
    dialog.ShowModal();
}

DropEffect CWxEditView::RunDragDrop(const std::wstring& text)
{
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(qe::CF_UNICODETEXT, text);
    g_inProcessDropEffect = DropEffect::None;
    g_inProcessDropHandled = false;
    const wxDragResult result = qe::DoDragDrop(&m_window, data, wxDrag_AllowMove);
    // When one of our own views took the drop, its recorded effect wins over the toolkit's result.
    if (g_inProcessDropHandled)
        return g_inProcessDropEffect;
    // Anything but a copy or a move, such as a cancelled drag or an error, counts as None.
    switch (result) {
    case wxDragCopy:
        return DropEffect::Copy;
    case wxDragMove:
        return DropEffect::Move;
    default:
        return DropEffect::None;
    }
}

bool CWxEditView::ReadTextFromClipboard(std::wstring& text)
{
    // Text another program put on the desktop clipboard ends its lines with LF alone.
    const std::uint32_t before = qe::Clipboard::Process().SequenceNumber();
    qe::ImportDesktopClipboard();
    // A sequence number changed by the import means that the text came from the desktop just now.
    // Otherwise the process clipboard already held it, and its line ends are left as they are.
    const bool foreign = qe::Clipboard::Process().SequenceNumber() != before;
    if (!CCrystalEditView::ReadTextFromClipboard(text))
        return false;
    if (foreign)
        text = NormalizeForeignLineEnds(text);
    return true;
}

// The desktop clipboard is only asked for its format, not imported: this runs for menu states, and
// the import is left to the actual paste.
bool CWxEditView::CanPaste()
{
    if (CCrystalEditView::CanPaste())
        return true;
    return wxTheClipboard && wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
}

void CWxEditView::TakeFocus()
{
    m_window.SetFocus();
}

// The panes of a row share their vertical position and those of a column their horizontal one,
// hence the choice of list.
std::vector<CCrystalTextView*> CWxEditView::SiblingPanes(bool vertical)
{
    std::vector<CCrystalTextView*> panes;
    for (CEditViewWnd* pane : vertical ? m_window.m_rowPanes : m_window.m_columnPanes)
        panes.push_back(&pane->View());
    return panes;
}

// ---------------------------------------------------------------------------------------------------------
// The window

CEditViewWnd::CEditViewWnd(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                           const ViewFactory& makeView)
    : wxWindow(parent, id, pos, size, wxWANTS_CHARS | wxVSCROLL | wxHSCROLL | wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
      m_ownView(makeView ? makeView(*this) : std::make_unique<CWxEditView>(*this)), m_view(*m_ownView), m_back(this),
      m_timer(this)
{
    // Wx then leaves the background alone, which avoids flicker but obliges OnPaint to cover the
    // whole update area.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetCursor(wxCursor(wxCURSOR_IBEAM));
    // Has to come before the font is set below, since the view measures through this buffer's DC.
    m_back.Resize();
    // The system's colours, and a fixed-pitch font 15 pixels high (its advance is close to a whole pixel).
    const auto colour = [](wxSystemColour which) {
        const wxColour c = wxSystemSettings::GetColour(which);
        return qe::RGB(c.Red(), c.Green(), c.Blue());
    };
    m_view.SetColor(colour(wxSYS_COLOUR_WINDOW), COLORINDEX_WHITESPACE);
    m_view.SetColor(colour(wxSYS_COLOUR_WINDOWTEXT), COLORINDEX_NORMALTEXT);
    m_view.SetColor(colour(wxSYS_COLOUR_WINDOWTEXT), 20);
    m_view.SetColor(colour(wxSYS_COLOUR_HIGHLIGHT), COLORINDEX_SELBKGND);
    m_view.SetColor(colour(wxSYS_COLOUR_HIGHLIGHTTEXT), COLORINDEX_SELTEXT);
    m_view.SetColor(colour(wxSYS_COLOUR_WINDOW), COLORINDEX_MARGINBKGND);
    qe::LOGFONT font;
    font.lfHeight = -15;
    std::wcscpy(font.lfFaceName, L"Courier");
    m_view.SetTextFont(font);
    // The window takes ownership of the drop target and deletes it, so the target's reference to
    // the window stays valid.
    SetDropTarget(new CEditDropTarget(*this));

    Bind(wxEVT_PAINT, &CEditViewWnd::OnPaint, this);
    Bind(wxEVT_SIZE, &CEditViewWnd::OnSize, this);
    for (auto type :
         {wxEVT_SCROLLWIN_TOP, wxEVT_SCROLLWIN_BOTTOM, wxEVT_SCROLLWIN_LINEUP, wxEVT_SCROLLWIN_LINEDOWN,
          wxEVT_SCROLLWIN_PAGEUP, wxEVT_SCROLLWIN_PAGEDOWN, wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE})
        Bind(type, &CEditViewWnd::OnScroll, this);
    Bind(wxEVT_KEY_DOWN, &CEditViewWnd::OnKeyDown, this);
    Bind(wxEVT_CHAR, &CEditViewWnd::OnChar, this);
    for (auto type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MOTION, wxEVT_MOUSEWHEEL})
        Bind(type, &CEditViewWnd::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CEditViewWnd::OnCaptureLost, this);
    Bind(wxEVT_SET_FOCUS, &CEditViewWnd::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CEditViewWnd::OnFocus, this);
    Bind(wxEVT_TIMER, &CEditViewWnd::OnTimer, this);
    // Bound without an id, so every menu command that reaches the window arrives here; OnMenu
    // skips those the view does not handle.
    Bind(wxEVT_MENU, &CEditViewWnd::OnMenu, this);
    Bind(wxEVT_UPDATE_UI, &CEditViewWnd::OnUpdateUI, this);
    Bind(wxEVT_CONTEXT_MENU, &CEditViewWnd::OnContextMenu, this);
}

// Detaches everything that could still call in or outlive the window. The buffer is disconnected
// in the body, while the back buffer and the timer that the view's hooks use still exist.
CEditViewWnd::~CEditViewWnd()
{
    m_timer.Stop();
    if (HasCapture())
        ReleaseMouse();
    if (m_findDialog) {
        m_findDialog->Destroy();
        m_findDialog = nullptr;
    }
    m_view.DisconnectBuffer();
}

// Gives the bars their latest wanted values; several changes since the last call collapse into
// one. Mind the order: the arrays hold position, range, page, but SetScrollbar takes position,
// page, range, hence the indices 0, 2, 1.
void CEditViewWnd::ApplyScrollBars()
{
    m_scrollUpdateQueued = false;
    for (auto [bar, orientation] : {std::pair{&m_vertical, wxVERTICAL}, std::pair{&m_horizontal, wxHORIZONTAL}}) {
        if (bar->wanted == bar->shown)
            continue;
        // A bar that has nothing to scroll stays visible but disabled.
        SetScrollbar(orientation, bar->wanted[0], bar->wanted[2], bar->wanted[1]);
        bar->shown = bar->wanted;
    }
}

// An empty function brings the message box back.
void CEditViewWnd::SetMessageHook(std::function<void(const std::wstring&)> hook)
{
    MessageHook() = std::move(hook);
}

std::optional<std::wstring> CEditViewWnd::DroppedText(const qe::DataObject& data)
{
    return data.GetText(qe::CF_UNICODETEXT);
}

void CEditViewWnd::AttachBuffer(CCrystalTextBuffer* buffer)
{
    m_view.AttachBuffer(buffer);
    Refresh(false);
}

// The lists hold plain pointers that are followed at each synchronised scroll, so they must be set
// anew before a listed pane is destroyed.
void CEditViewWnd::SetSiblingPanes(std::vector<CEditViewWnd*> row, std::vector<CEditViewWnd*> column)
{
    m_rowPanes = std::move(row);
    m_columnPanes = std::move(column);
}

void CEditViewWnd::OnPaint(wxPaintEvent&)
{
    const wxSize size = GetClientSize();
    // A buffer of another size than the client area has no rows worth keeping, so it is rebuilt
    // and the whole area is drawn instead of the update region alone.
    const bool resized = m_back.Image().width != size.x || m_back.Image().height != size.y;
    if (resized)
        m_back.Resize();
    qe::CWxDC& dc = m_back.DC();
    // The back buffer keeps the rows outside the toolkit's update region: every change of the view refreshes
    // what it changed.
    const wxRect box = resized ? wxRect(size) : GetUpdateRegion().GetBox();
    // GetRight and GetBottom name the last pixel inside a wxRect, while qe::CRect wants the edge
    // after it: x = 10 with width 5 gives GetRight 14, so 15 is passed.
    m_view.OnDraw(dc, qe::CRect(box.x, box.y, box.GetRight() + 1, box.GetBottom() + 1));
    // Drawn after the text, which would otherwise cover it. The caret stays in the back buffer
    // until its area is drawn again, which is why SetCaret refreshes the old place.
    if (m_view.caretVisible)
        dc.FillSolidRect(qe::CRect(m_view.caretAt, m_view.caretSize), m_view.GetColor(COLORINDEX_NORMALTEXT));
    m_back.Paint();
}

// The buffer is resized first, because the view may measure through its DC while it adapts to the
// new size.
void CEditViewWnd::OnSize(wxSizeEvent& event)
{
    m_back.Resize();
    m_view.OnSize();
    Refresh(false);
    event.Skip();
}

void CEditViewWnd::OnScroll(wxScrollWinEvent& event)
{
    using Request = CCrystalTextView::ScrollRequest;
    // Thumb is the default and covers both thumb events, tracking and release. The position passed
    // on below has a meaning only for these.
    Request request = Request::Thumb;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_SCROLLWIN_TOP)
        request = Request::Top;
    else if (type == wxEVT_SCROLLWIN_BOTTOM)
        request = Request::Bottom;
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        request = Request::LineUp;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        request = Request::LineDown;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        request = Request::PageUp;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        request = Request::PageDown;
    if (event.GetOrientation() == wxVERTICAL)
        m_view.OnVScroll(request, event.GetPosition());
    else
        m_view.OnHScroll(request, event.GetPosition());
}

// Turns a key into a command of the view. A key that is not taken must be skipped, since wx
// produces the character event, and with it OnChar, only then.
void CEditViewWnd::OnKeyDown(wxKeyEvent& event)
{
    if (BeforeKeyDown(event))
        return;
    unsigned modifiers = 0;
    if (event.ShiftDown())
        modifiers |= KEYMOD_SHIFT;
    if (event.ControlDown())
        modifiers |= KEYMOD_CTRL;
    if (event.AltDown())
        modifiers |= KEYMOD_ALT;
    int key = event.GetKeyCode();
    // Letters are looked up in upper case: 'a' (97) becomes 'A' (65). Letters and digits then
    // serve as their own virtual key codes, and other keys are translated.
    if (key >= 'a' && key <= 'z')
        key -= 'a' - 'A';
    const int virtualKey =
        (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') ? key : qe::VirtualKeyFromWxKey(key);
    const int command = virtualKey ? CommandOfKey(virtualKey, modifiers) : 0;
    // DoCommand also returns true for a command that is known but disabled, so its key is
    // swallowed and types nothing.
    if (command && DoCommand(command))
        return;
    event.Skip();
}

void CEditViewWnd::OnChar(wxKeyEvent& event)
{
    if (BeforeChar(event))
        return;
    // A character with Alt or Ctrl held is not typed as text but left to wx.
    if (event.AltDown() || (event.ControlDown() && !event.AltDown())) {
        event.Skip();
        return;
    }
    const wxChar c = event.GetUnicodeKey();
    // Tested before the control characters, as Return is itself one (13) and would be dropped
    // below. Both Enter keys give the view the same character.
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
        m_view.OnChar(L'\r');
        return;
    }
    // Control characters such as Backspace (8), Tab (9) and Escape (27) are not typed; they can
    // act only as commands in OnKeyDown.
    if (c == WXK_NONE || c < 32) {
        event.Skip();
        return;
    }
    m_view.OnChar(wchar_t(c));
}

void CEditViewWnd::OnMouse(wxMouseEvent& event)
{
    const qe::CPoint point(event.GetX(), event.GetY());
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        SetFocus();
        m_view.OnLButtonDown(point, event.ShiftDown(), event.ControlDown());
    } else if (type == wxEVT_LEFT_UP) {
        m_view.OnLButtonUp(point);
    } else if (type == wxEVT_LEFT_DCLICK) {
        m_view.OnLButtonDblClk(point);
    } else if (type == wxEVT_RIGHT_DOWN) {
        SetFocus();
        m_view.OnRButtonDown(point);
        event.Skip(); // the context menu follows
    } else if (type == wxEVT_MOTION) {
        // The view hears of a movement only during a drag, but the pointer shape is updated on
        // every movement.
        if (event.LeftIsDown() || m_view.IsCapturing())
            m_view.OnMouseMove(point);
        switch (m_view.CursorAt(point)) {
        case CCrystalTextView::CursorShape::Arrow:
            SetCursor(wxCursor(wxCURSOR_ARROW));
            break;
        case CCrystalTextView::CursorShape::Margin:
            SetCursor(wxCursor(wxCURSOR_RIGHT_ARROW));
            break;
        default:
            SetCursor(wxCursor(wxCURSOR_IBEAM));
            break;
        }
    } else if (type == wxEVT_MOUSEWHEEL) {
        // One notch away from the user, rotation 120 with delta 120, gives -3, three lines up. The
        // lower bound of 1 prevents a division by zero.
        const int lines = -event.GetWheelRotation() / std::max(event.GetWheelDelta(), 1) * 3;
        // The inner maximum keeps the upper bound at 0 for an empty text, because std::clamp
        // requires the bounds in order.
        const int top = std::clamp(m_view.GetTopLine() + lines, 0, std::max(m_view.GetLineCount() - 1, 0));
        m_view.ScrollToLine(top, true);
        m_view.SyncSiblingPanes(true);
        m_view.UpdateCaret();
    }
}

// Wx asserts if a window that captures the mouse leaves this event unhandled. The view is taken
// through a loss of focus, and through a gain again if the window in fact still has the keyboard.
void CEditViewWnd::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_view.OnKillFocus();
    if (HasFocus())
        m_view.OnSetFocus();
}

void CEditViewWnd::OnFocus(wxFocusEvent& event)
{
    if (event.GetEventType() == wxEVT_SET_FOCUS) {
        m_view.OnSetFocus();
        // Brings back a dialog that was hidden below, unless the find logic says it was closed.
        if (m_findDialog && !m_findDialog->IsShown() && !m_view.GetFindLogic()->closed)
            m_findDialog->Show();
    } else {
        m_view.OnKillFocus();
        // Hides the dialog only when the view itself has left the screen. Moving the focus into
        // the dialog also ends here, and must not hide it.
        if (m_findDialog && !IsShownOnScreen())
            m_findDialog->Hide();
    }
    event.Skip();
}

// A resting mouse sends no motion events, so each tick first reports the pointer's present
// position, which may lie outside the window and be negative, and then lets the view act on it.
void CEditViewWnd::OnTimer(wxTimerEvent&)
{
    const wxPoint at = ScreenToClient(wxGetMousePosition());
    m_view.OnMouseMove(qe::CPoint(at.x, at.y));
    m_view.OnTimer();
}

// False means that the id is not the view's, and the caller passes the event on. A known but
// disabled command returns true without doing anything, so nobody else acts on it.
bool CEditViewWnd::DoCommand(int id)
{
    if (!m_view.HandlesCommand(id) || !m_view.IsCommandEnabled(id))
        return m_view.HandlesCommand(id);
    return m_view.OnCommand(id);
}

void CEditViewWnd::OnMenu(wxCommandEvent& event)
{
    if (!DoCommand(event.GetId()))
        event.Skip();
}

void CEditViewWnd::UpdateCommand(wxUpdateUIEvent& event)
{
    const int id = event.GetId();
    if (id == ID_EDIT_UNDO)
        event.SetText(wxString(m_view.UndoMenuText()));
    else if (id == ID_EDIT_REDO)
        event.SetText(wxString(m_view.RedoMenuText()));
    else if (id == ID_EDIT_INDICATOR_POSITION)
        event.SetText(wxString(m_view.PositionIndicator()));
    else if (id == ID_EDIT_INDICATOR_CRLF)
        event.SetText(wxString(m_view.LineEndIndicator()));
    // The indicator ids are not commands of the view, so they return before IsCommandEnabled is
    // asked.
    if (id == ID_EDIT_INDICATOR_POSITION || id == ID_EDIT_INDICATOR_CRLF) {
        event.Enable(m_view.GetBuffer() != nullptr);
        return;
    }
    // The status indicators of the edit view: never, read-only, overwrite.
    if (id == ID_EDIT_INDICATOR_COL || id == ID_EDIT_INDICATOR_READ || id == ID_INDICATOR_OVR) {
        // Here enabled means that the indicator is lit. Without a buffer the read-only one stays
        // off.
        event.Enable(id == ID_EDIT_INDICATOR_READ ? m_view.GetBuffer() && m_view.GetBuffer()->IsReadOnly()
                     : id == ID_INDICATOR_OVR     ? m_view.IsOverwrite()
                                                  : false);
        return;
    }
    event.Enable(m_view.IsCommandEnabled(id));
    if (id == ID_EDIT_SWITCH_OVRMODE)
        event.Check(m_view.IsCommandChecked(id));
}

// Must name every id that UpdateCommand treats specially: OnUpdateUI skips an id missing here, and
// its branch there is never reached.
bool CEditViewWnd::AnswersUpdate(int id) const
{
    return m_view.HandlesCommand(id) || id == ID_EDIT_INDICATOR_POSITION || id == ID_EDIT_INDICATOR_CRLF ||
           id == ID_EDIT_INDICATOR_COL || id == ID_EDIT_INDICATOR_READ || id == ID_INDICATOR_OVR;
}

void CEditViewWnd::OnUpdateUI(wxUpdateUIEvent& event)
{
    if (AnswersUpdate(event.GetId()))
        UpdateCommand(event);
    else
        event.Skip();
}

// The states are taken at the moment of opening. PopupMenu returns only once the menu has closed,
// so a local menu is enough, and the chosen id comes back through OnMenu to DoCommand.
void CEditViewWnd::OnContextMenu(wxContextMenuEvent&)
{
    wxMenu menu;
    menu.Append(ID_EDIT_UNDO, wxString(m_view.UndoMenuText()));
    menu.AppendSeparator();
    menu.Append(ID_EDIT_CUT, "Cu&t\tCtrl+X");
    menu.Append(ID_EDIT_COPY, "&Copy\tCtrl+C");
    menu.Append(ID_EDIT_PASTE, "&Paste\tCtrl+V");
    menu.AppendSeparator();
    menu.Append(ID_EDIT_SELECT_ALL, "Select &All\tCtrl+A");
    menu.Enable(ID_EDIT_UNDO, m_view.IsCommandEnabled(ID_EDIT_UNDO));
    menu.Enable(ID_EDIT_CUT, m_view.IsCommandEnabled(ID_EDIT_CUT));
    menu.Enable(ID_EDIT_PASTE, m_view.IsCommandEnabled(ID_EDIT_PASTE));
    PopupMenu(&menu);
}
