/*
 * Connects a toolkit window to the page core. Mouse, key and drop events are translated into the
 * core's points, flags and key codes, and the core answers through the host interface with
 * requests to repaint, capture the mouse or take the focus. Painting goes into a back buffer that
 * is then copied to the screen. Create must succeed before the window is used, since it makes the
 * buffer, sets the host and binds the events.
 */
#include "QeScreenWidgets/gui/PageWnd.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/event.h>

#include "QeLogging/AltTrace.h"
#include "os/gui/Keys.h"

namespace skevora {
namespace {
// Shapes without a case of their own fall back to the arrow; ShowCursor filters out Unchanged
// before it gets here.
wxStockCursor StockCursorOf(PageCursor cursor)
{
    switch (cursor) {
    case PageCursor::SizeAll:
        return wxCURSOR_SIZING;
    case PageCursor::SizeNS:
        return wxCURSOR_SIZENS;
    case PageCursor::SizeWE:
        return wxCURSOR_SIZEWE;
    case PageCursor::SizeNESW:
        return wxCURSOR_SIZENESW;
    case PageCursor::SizeNWSE:
        return wxCURSOR_SIZENWSE;
    case PageCursor::Cross:
        return wxCURSOR_CROSS;
    default:
        return wxCURSOR_ARROW;
    }
}
} // namespace

// A drop is handled in two steps: the data is checked at once, and the insertion is queued with
// CallAfter. The shared pointer is captured by value, which keeps the data alive until the queued
// part runs. The drag is answered before the insertion, so whether an object was inserted shows up
// only in the trace.
CPageDropTarget::CPageDropTarget(CPageWnd* window)
    : qe::CDropTarget([window](const std::shared_ptr<const qe::DataObject>& data, wxCoord x, wxCoord y,
                               wxDragResult suggested) {
          if (!data || !window->Core().CheckData(*data)) {
              AltTraceIn0(0x100, L"page widgets: drop at " + std::to_wstring(x) + L"," + std::to_wstring(y) +
                                     L": refused");
              return wxDragNone;
          }
          // The drop may ask the user (which kind of object to insert): it runs once the toolkit's drag ended and
          // the source let the pointer and the keyboard go, not inside the drag.
          window->CallAfter([window, data, x, y] {
              const bool dropped = window->Core().DoDrop(*data, CPoint(x, y)) != 0;
              AltTraceIn0(0x100, L"page widgets: drop at " + std::to_wstring(x) + L"," + std::to_wstring(y) +
                                     (dropped ? L": inserted" : L": nothing inserted"));
          });
          return suggested;
      }),
      m_window(window)
{}

wxDragResult CPageDropTarget::Effect(wxDragResult suggested)
{
    // Our own drags can be judged before the drop; another program's data is only known when it lands.
    const std::shared_ptr<const qe::DataObject> data = qe::DragSession::Current();
    if (data && !m_window->Core().CheckData(*data))
        return suggested;
    if (!data)
        return suggested;
    return wxGetKeyState(WXK_CONTROL) ? wxDragCopy : wxDragMove;
}

wxDragResult CPageDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult suggested)
{
    return Effect(suggested);
}

wxDragResult CPageDropTarget::OnEnter(wxCoord x, wxCoord y, wxDragResult suggested)
{
    AltTraceIn0(0x100, L"page widgets: drag enters at " + std::to_wstring(x) + L"," + std::to_wstring(y));
    return Effect(suggested);
}

CPageWnd::CPageWnd(bool frameset) : m_core(frameset) {}

// The core is a member and outlives this body, so it is cut off from its host before the window
// part is taken apart.
CPageWnd::~CPageWnd()
{
    m_core.SetHost(nullptr);
}

bool CPageWnd::Create(const CRect& rect, wxWindow* parent, int id, CPageEventIntf* events, CPageObjIntf* services)
{
    m_core.Attach(events, services);
    // wxWANTS_CHARS lets the arrow keys reach this window instead of being used for moving between
    // controls.
    if (!wxWindow::Create(parent, id, wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                          wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE))
        return false;
    // Tells the toolkit not to erase the background, as OnPaint covers the whole client area; this
    // avoids flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_buffer = std::make_unique<qe::CBackBuffer>(this);
    m_core.SetHost(this);
    m_core.SetGridDimension(m_core.GetGridDimension());
    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new CPageDropTarget(this));
    Bind(wxEVT_PAINT, &CPageWnd::OnPaint, this);
    Bind(wxEVT_SIZE, &CPageWnd::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CPageWnd::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &CPageWnd::OnLeftUp, this);
    Bind(wxEVT_LEFT_DCLICK, &CPageWnd::OnLeftDClick, this);
    Bind(wxEVT_MOTION, &CPageWnd::OnMotion, this);
    Bind(wxEVT_KEY_DOWN, &CPageWnd::OnKeyDown, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPageWnd::OnCaptureLost, this);
    return true;
}

CPageCodeObjList* CPageWnd::Paste()
{
    qe::ImportDesktopClipboard();
    return m_core.Paste();
}

void CPageWnd::UpdateCopy(wxUpdateUIEvent& event)
{
    event.Enable(m_core.CanCopy());
}

// Cut needs the same selection as Copy, so both share one test.
void CPageWnd::UpdateCut(wxUpdateUIEvent& event)
{
    event.Enable(m_core.CanCopy());
}

void CPageWnd::UpdatePaste(wxUpdateUIEvent& event)
{
    // The import is repeated at each update, so that Paste becomes available as soon as another
    // program has copied a page text.
    qe::ImportDesktopClipboard();
    event.Enable(m_core.CanPaste());
}

// A null rectangle means the whole window. The background is not erased in either case, because
// the back buffer replaces every pixel.
void CPageWnd::InvalidateRect(const CRect* rect)
{
    if (!rect) {
        Refresh(false);
        return;
    }
    const wxRect area(rect->left, rect->top, rect->Width(), rect->Height());
    Refresh(false, &area);
}

void CPageWnd::CaptureMouse()
{
    // The toolkit complains about a second capture by the same window, and about a release without
    // one, so both directions ask first.
    if (!HasCapture())
        wxWindow::CaptureMouse();
}

void CPageWnd::ReleaseMouse()
{
    if (HasCapture())
        wxWindow::ReleaseMouse();
}

void CPageWnd::TakeFocus()
{
    if (FindFocus() != this)
        SetFocus();
}

void CPageWnd::OnPaint(wxPaintEvent&)
{
    // The paint context has to be created even if nothing is drawn, otherwise some platforms keep
    // sending paint events.
    wxPaintDC paint(this);
    if (!m_buffer)
        return;
    m_buffer->Resize();
    const wxSize size = GetClientSize();
    qe::CWxDC& dc = m_buffer->DC();
    // The buffer's context lives on between paints; restoring it keeps fonts, clipping and the
    // like from leaking into the next one.
    const int saved = dc.SaveDC();
    m_core.Paint(dc, CRect(0, 0, size.x, size.y));
    dc.RestoreDC(saved);
    m_buffer->Paint();
}

qe::PixelImage CPageWnd::PrintImage()
{
    const CRect page = m_core.GetFrameObj()->GetRect();
    // At least one pixel each way, so a page of size 0 still gives a valid image.
    qe::PixelImage image(std::max(page.Width(), 1), std::max(page.Height(), 1));
    {
        // The inner block ends the context before the image is returned, so that no drawing is
        // still attached to it.
        qe::CWxDC dc(&image);
        m_core.PaintPage(dc);
    }
    return image;
}

void CPageWnd::OnSize(wxSizeEvent& event)
{
    if (m_buffer)
        m_buffer->Resize();
    Refresh(false);
    // Skipping lets the toolkit's own size handling run as well.
    event.Skip();
}

// A drag with Shift held gives 1 + 4 = 5.
UINT CPageWnd::FlagsOf(const wxMouseEvent& event)
{
    // The window message flags: 1 left button, 4 Shift, 8 Control.
    return (event.LeftIsDown() ? 1u : 0u) | (event.ShiftDown() ? 4u : 0u) | (event.ControlDown() ? 8u : 0u);
}

void CPageWnd::ShowCursor(CPoint point)
{
    const PageCursor cursor = m_core.OnSetCursor(point);
    // Motion events arrive in great numbers, so the cursor is set only when its shape differs from
    // the last one.
    if (cursor == PageCursor::Unchanged || cursor == m_cursor)
        return;
    m_cursor = cursor;
    SetCursor(wxCursor(StockCursorOf(cursor)));
}

void CPageWnd::OnLeftDown(wxMouseEvent& event)
{
    const CPoint point(event.GetX(), event.GetY());
    ShowCursor(point);
    m_core.OnLButtonDown(FlagsOf(event), point);
}

void CPageWnd::OnLeftUp(wxMouseEvent& event)
{
    m_core.OnLButtonUp(FlagsOf(event), CPoint(event.GetX(), event.GetY()));
}

void CPageWnd::OnLeftDClick(wxMouseEvent& event)
{
    m_core.OnLButtonDblClk(FlagsOf(event), CPoint(event.GetX(), event.GetY()));
}

void CPageWnd::OnMotion(wxMouseEvent& event)
{
    const CPoint point(event.GetX(), event.GetY());
    m_core.OnMouseMove(FlagsOf(event), point);
    // Asked after the move has been handled, so the shape fits the state the core is in now.
    ShowCursor(point);
}

void CPageWnd::OnKeyDown(wxKeyEvent& event)
{
    // Translated first, because the toolkit's key codes differ from the virtual key codes the core
    // expects. The four arrows have consecutive codes there, which the range test below relies on.
    const int key = qe::VirtualKeyFromWxKey(event.GetKeyCode());
    // Only the keys the page takes (Delete, Escape, the arrows); the others, and every key with Control or Alt,
    // go on to the menus' shortcuts (Ctrl+Z, Ctrl+Y, Ctrl+C ...).
    const bool taken = key == int(VK_DELETE_KEY) || key == int(VK_ESCAPE_KEY) ||
                       (key >= int(VK_LEFT_KEY) && key <= int(VK_DOWN_KEY));
    if (!taken || event.ControlDown() || event.AltDown()) {
        event.Skip();
        return;
    }
    m_core.OnKeyDown(UINT(key), 1, 0);
}

void CPageWnd::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // Another window took the mouse in the middle of a drag: it ends where it is.
    m_core.CancelPointer();
}

} // namespace skevora
