/*
 * Shows each network as two nested windows, a frame that paints the header column and a grid child
 * that paints the blocks, and routes their input to blocks, the view interface or the view's input
 * object. The network object creates the frame when it is needed, measures the header and lays out
 * the blocks; the frame clips itself to the canvas and tells the grid which part it shows. That
 * origin is added to mouse positions and taken off when painting, so blocks work in fixed
 * coordinates however far the view is scrolled. Both paint handlers draw through one shared back
 * buffer.
 */
#include "Dravonix/graph/gui/NetworkWindows.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/dcclient.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphManager.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcProgram.h"
#include "os/Clipboard.h"
#include "os/HandleTable.h"
#include "os/gui/ClipboardBridge.h"

namespace {
constexpr const char* kSource = "NetworkWnd";
constexpr int kBorder = 3; // the bottom border's height in pixels
constexpr unsigned kMkShift = 0x4;
constexpr unsigned kMkControl = 0x8;

// The mask has 1 for the left button, 4 for Shift and 8 for Control, so a left drag with Control
// held gives 9.
unsigned FlagsOf(const wxMouseEvent& event)
{
    return (event.ShiftDown() ? kMkShift : 0u) | (event.ControlDown() ? kMkControl : 0u) |
           (event.LeftIsDown() ? 1u : 0u);
}
// Works on its own copy; the caller's rectangle is not moved.
qe::CRect Shifted(qe::CRect rect, int dx, int dy)
{
    rect.OffsetRect(dx, dy);
    return rect;
}

// One back buffer for every network window: windows paint one at a time, and only the part the view shows.
// (A buffer per window the size of its network, GridWidth cells wide, was most of a scroll step's cost.)
qe::CWxDC& PaintBuffer(int width, int height)
{
    struct Shared {
        qe::PixelImage image{1, 1};
        std::unique_ptr<qe::CWxDC> dc;
    };
    // Kept to the end of the process: its fonts must not outlive the toolkit's cleanup order.
    static Shared* shared = new Shared;
    // The buffer grows and does not shrink: after requests for 800 x 200 and 400 x 600 it is 800 x
    // 600. Old pixels stay in it, so a caller has to paint the whole part it copies out.
    if (!shared->dc || shared->image.width < width || shared->image.height < height) {
        // The context draws into the image, so it goes before the image is replaced and is made
        // again afterwards. A reference from an earlier call is dead from here on.
        shared->dc.reset();
        shared->image = qe::PixelImage(std::max(width, shared->image.width), std::max(height, shared->image.height));
        shared->dc = std::make_unique<qe::CWxDC>(&shared->image);
    }
    // Clip and origin may be left over from the window that painted last.
    shared->dc->SelectClipRect(nullptr);
    shared->dc->SetWindowOrg(0, 0);
    return *shared->dc;
}

// One name serves as the clipboard format and as the type that the handle table checks.
constexpr const wchar_t* kClpPlcObj = L"ClpPlcObj";
constexpr const wchar_t* kHandleModule = L"Dravonix";

// The grid as a drop target of PLC objects.
class CGridDropTarget : public qe::CDropTarget {
public:
    // The raw grid pointer is enough, since the grid owns its drop target and the target goes with
    // it. Positions arrive in window pixels and are turned into grid coordinates before the grid
    // sees them.
    explicit CGridDropTarget(CNetworkGrid* grid)
        : qe::CDropTarget([grid](const std::shared_ptr<const qe::DataObject>& data, wxCoord x, wxCoord y,
                                 wxDragResult) {
              return grid->DropAt(data.get(), grid->FromWindow({x, y})) ? wxDragCopy : wxDragNone;
          }),
          m_grid(grid)
    {}
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult def) override { return OnDragOver(x, y, def); }
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult) override
    {
        // No data is passed in while the pointer moves, so it is taken from the running drag
        // session. This asks whether a drop is possible and places nothing.
        return m_grid->CanDropAt(qe::DragSession::Current().get(), m_grid->FromWindow({x, y})) ? wxDragCopy
                                                                                                 : wxDragNone;
    }
    void OnLeave() override { m_grid->DropLeave(); }

private:
    CNetworkGrid* m_grid;
};
} // namespace

// ---- the in-place edit

CGraphEdit::CGraphEdit(CNetworkGrid* grid, CGraphBlock* block, const qe::CRect& rect, const std::wstring& text)
    : wxTextCtrl(grid, kControlId, wxString(text), wxPoint(rect.left, rect.top),
                 wxSize(std::max(8, rect.Width()), std::max(8, rect.Height())), wxTE_PROCESS_ENTER | wxBORDER_SIMPLE,
                 wxDefaultValidator, "graphEdit"),
      m_grid(grid), m_block(block)
{
    // Enter asks for a commit. Escape and loss of focus both ask for the end, told apart by the
    // argument: 1 for Escape, 0 for focus.
    Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { Post(GRAPH_WM_USER, 0); });
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_ESCAPE)
            Post(GRAPH_WM_USER_END, 1);
        else
            event.Skip();
    });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        Post(GRAPH_WM_USER_END, 0);
        // The native control needs the focus event too, so it is passed on.
        event.Skip();
    });
}

void CGraphEdit::Post(unsigned message, int argument)
{
    // Queued on the grid, which owns the edit: the hit window may close (destroy) the edit while handling it.
    wxWeakRef<CGraphEdit> self(this);
    // One action can queue several calls: closing after Enter moves the focus, which queues an end
    // as well. The weak reference turns empty when the edit is destroyed, so such a late call does
    // nothing.
    m_grid->CallAfter([self, message, argument] {
        if (!self)
            return;
        // The block is held by plain pointer and has to live as long as its edit.
        CGraphHitWnd& hit = self->m_block->HitWindow();
        if (message == GRAPH_WM_USER)
            hit.OnEditCommit();
        else
            hit.OnEditEnd(argument);
    });
}

// ---- the grid

CNetworkGrid::CNetworkGrid(wxWindow* parent, CScreenNetwork* network, CNetworkInputIntf* input)
    : wxWindow(parent, CNetworkWnd::kWindowId, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE,
               "networkGrid"),
      m_network(network), m_input(input)
{
    // Tells wxWidgets that the paint handler covers the whole background, so nothing is erased
    // first and scrolling does not flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &CNetworkGrid::OnPaint, this);
    Bind(wxEVT_SIZE, &CNetworkGrid::OnSize, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_MOTION})
        Bind(type, &CNetworkGrid::OnMouse, this);
    Bind(wxEVT_KEY_DOWN, &CNetworkGrid::OnKey, this);
    Bind(wxEVT_CHAR, &CNetworkGrid::OnChar, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CNetworkGrid::OnCaptureLost, this);
    // The window takes ownership of the target.
    SetDropTarget(new CGridDropTarget(this));
}

CNetworkGrid::~CNetworkGrid()
{
    // The edit is a child window, destroyed by the wxWindow base after this body; only the pointer
    // is dropped here.
    m_edit = nullptr;
}

// The drag data carries a handle, not the object. The table turns it back into a pointer, and the
// result is null for other formats or a handle that does not resolve.
CPlcObject* CNetworkGrid::DraggedPlcObject(const qe::DataObject* data)
{
    static const qe::ClipFormat format = qe::RegisterClipboardFormat(kClpPlcObj);
    if (!data || !data->IsHandle(format))
        return nullptr;
    const std::optional<qe::Handle32> handle = data->GetHandle(format);
    return handle ? qe::HandleTable::Process().ResolveAs<CPlcObject>(*handle, kHandleModule, kClpPlcObj) : nullptr;
}

bool CNetworkGrid::CanDropAt(const qe::DataObject* data, qe::CPoint client)
{
    if (!DraggedPlcObject(data))
        return false;
    CGraphViewIntf* intf = m_network->GetViewIntf();
    return !intf || intf->CanDrop(m_network, this, client);
}

bool CNetworkGrid::DropAt(const qe::DataObject* data, qe::CPoint client)
{
    CPlcObject* object = DraggedPlcObject(data);
    CGraphViewIntf* intf = m_network->GetViewIntf();
    // Asked again at the drop itself, since the last answer given during the drag may no longer
    // hold.
    if (!object || !intf || !intf->CanDrop(m_network, this, client))
        return false;
    // CanDrop takes grid coordinates, DropObject takes screen coordinates.
    return intf->DropObject(m_network, this, object, ClientToScreen(client));
}

void CNetworkGrid::DropLeave()
{
    if (CGraphViewIntf* intf = m_network->GetViewIntf())
        intf->OnDropLeave(m_network, this);
}

// One edit at a time. Opening it again for the same block keeps what was typed and ignores the new
// rectangle and text; an edit of another block is closed first and its text dropped.
bool CNetworkGrid::OpenInPlaceEdit(CGraphBlock* block, const qe::CRect& rect, const std::wstring& text)
{
    if (!block)
        return false;
    if (m_edit && m_edit->GetBlock() == block) {
        m_edit->Show();
        m_edit->SetFocus();
        return true;
    }
    if (m_edit)
        CloseInPlaceEdit(m_edit->GetBlock());
    // Read after the old edit was closed, because closing moves the focus back. Read earlier, it
    // would note the edit about to be destroyed.
    wxWindow* focus = wxWindow::FindFocus();
    m_focusBefore = focus ? focus : this;
    // Kept in grid coordinates, so that SetOrigin can place the edit again after a scroll.
    m_editRect = rect;
    m_edit = new CGraphEdit(this, block, Shifted(rect, -m_origin.x, -m_origin.y), text);
    // In the view's font (the settings' face and size).
    if (CGraphViewIntf* intf = m_network->GetViewIntf(); intf && intf->GetFontDim() > 0)
        m_edit->SetFont(wxFont(wxFontInfo(std::max(6, intf->GetFontDim() / 10)).FaceName(intf->GetFontName())));
    m_edit->SetInsertionPointEnd();
    m_edit->SelectAll();
    m_edit->Show();
    m_edit->SetFocus();
    return true;
}

// Returns the typed text, which may be empty. No value means that no edit is open or that it
// belongs to another block.
std::optional<std::wstring> CNetworkGrid::CloseInPlaceEdit(CGraphBlock* block)
{
    if (!m_edit || m_edit->GetBlock() != block)
        return std::nullopt;
    CGraphEdit* edit = m_edit;
    // Cleared before the focus moves, so a nested call during the steps below finds no edit and
    // returns.
    m_edit = nullptr;
    // Read while the control still exists; Destroy below ends it.
    const std::wstring text = edit->GetValue().ToStdWstring();
    edit->Hide();
    // The window that had the focus before may be gone by now; the grid takes it then.
    if (wxWindow* back = m_focusBefore.get())
        back->SetFocus();
    else
        SetFocus();
    edit->Destroy();
    Refresh(false);
    return text;
}

// Scrolls the content under a window that may itself stay in place. The edit is a real child
// window and does not move with painted content, so it is moved by hand.
void CNetworkGrid::SetOrigin(qe::CPoint origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    if (m_edit)
        m_edit->Move(ToWindow({m_editRect.left, m_editRect.top}));
    Refresh(false);
}

// Gives the part to paint in grid coordinates, empty when the canvas shows none of it. The parent
// is the frame and its parent the canvas.
qe::CRect CNetworkGrid::VisibleArea() const
{
    const wxSize size = GetClientSize();
    qe::CRect shown(0, 0, size.x, size.y);
    wxWindow* frame = GetParent();
    if (wxWindow* canvas = frame ? frame->GetParent() : nullptr) {
        // The grid's top-left corner in the canvas's client area.
        const wxPoint at = frame->GetPosition() + GetPosition();
        const wxSize client = canvas->GetClientSize();
        // The canvas rectangle is expressed in the grid's own pixels. A grid of 560 x 200 at (40,
        // 250) in a canvas of 600 x 300 keeps rows 0 to 50; with an origin of (0, 30) the result
        // is rows 30 to 80.
        shown = qe::CRect::Intersect(shown, qe::CRect(-at.x, -at.y, client.x - at.x, client.y - at.y));
    }
    if (shown.IsRectEmpty())
        return {};
    return Shifted(shown, m_origin.x, m_origin.y);
}

// The origin comes off first, since wxWidgets knows window pixels and not grid coordinates;
// ScreenToClient goes the other way round.
qe::CPoint CNetworkGrid::ClientToScreen(qe::CPoint client) const
{
    const wxPoint p = wxWindow::ClientToScreen(ToWindow(client));
    return {p.x, p.y};
}

qe::CPoint CNetworkGrid::ScreenToClient(qe::CPoint screen) const
{
    return FromWindow(wxWindow::ScreenToClient(wxPoint(screen.x, screen.y)));
}

// Lets a block pass a press on as if the bare grid had been hit. The view gets a press in screen
// coordinates but a release, below, in grid coordinates, as in OnMouse.
void CNetworkGrid::SendLButtonDown(unsigned, qe::CPoint client)
{
    if (CGraphViewIntf* intf = m_network->GetViewIntf())
        intf->OnGridLButtonDown(m_network, this, ClientToScreen(client));
}

void CNetworkGrid::SendLButtonUp(unsigned, qe::CPoint client)
{
    if (CGraphViewIntf* intf = m_network->GetViewIntf())
        intf->OnGridLButtonUp(m_network, this, client);
}

// The erase flag has no effect, because the paint handler covers the background anyway.
void CNetworkGrid::Invalidate(bool)
{
    Refresh(false);
}

CGraphBlock* CNetworkGrid::HitBlockAt(qe::CPoint client) const
{
    CGraphBlockList* blocks = m_network->GetBlockList();
    if (!blocks)
        return nullptr;
    const auto& items = blocks->Items();
    // Searched from the end, so where blocks overlap the one later in the list is hit.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->HitWindow().ContainsPanePoint(client))
            return *it;
    return nullptr;
}

void CNetworkGrid::OnPaint(wxPaintEvent&)
{
    // Created even if nothing is painted: wxWidgets requires it in a paint handler, and on Windows
    // the area would otherwise stay invalid and be asked for again.
    wxPaintDC paint(this);
    const qe::CRect area = VisibleArea();
    if (area.IsRectEmpty())
        return;
    // The shared buffer holds the visible part: its (0, 0) is the area's top-left corner.
    qe::CWxDC& dc = PaintBuffer(area.Width(), area.Height());
    dc.SetWindowOrg(area.left, area.top);
    m_network->DrawGrid(&dc, area);
    // Drawn after the grid into the same buffer, so the overlay lies on top and both reach the
    // screen in one copy.
    if (m_input)
        m_input->DrawOverlay(this, &dc);
    // The copy reads from the buffer's top-left corner, so the drawing origin is taken back first.
    dc.SetWindowOrg(0, 0);
    // Moves the copy from grid coordinates to window pixels: an area starting at row 30 with an
    // origin of 30 lands on row 0.
    paint.SetDeviceOrigin(area.left - m_origin.x, area.top - m_origin.y);
    dc.PaintTo(paint, qe::CRect(0, 0, area.Width(), area.Height()));
}

void CNetworkGrid::OnSize(wxSizeEvent& event)
{
    Refresh(false);
    event.Skip();
}

bool CNetworkGrid::OnBorder(qe::CPoint client) const
{
    // The border of the whole network, wherever the window's part of it lies.
    return m_network->IsResizable() && client.y >= m_network->GetPixelSize().cy - kBorder;
}

// Sends a mouse event to the first taker: a running drag in this grid, then the resize border on a
// left press, then the block under the pointer, then the grid itself.
void CNetworkGrid::OnMouse(wxMouseEvent& event)
{
    CGraphViewIntf* intf = m_network->GetViewIntf();
    if (!intf) {
        ProgramError(kSource, __LINE__, L"grid without view interface");
        return;
    }
    const qe::CPoint client = FromWindow(event.GetPosition());
    const unsigned flags = FlagsOf(event);
    // Set before the tracking calls below, which carry no modifier keys of their own.
    if (m_input)
        m_input->SetMouseModifiers(event.ControlDown(), event.ShiftDown());
    // While a drag runs, blocks and view see none of these events. The right button cancels it;
    // another press or a double click is swallowed.
    if (m_input && m_input->IsTrackingIn(this)) {
        if (event.GetEventType() == wxEVT_MOTION)
            m_input->TrackMove(this, client);
        else if (event.GetEventType() == wxEVT_LEFT_UP)
            m_input->TrackButtonUp(this, client);
        else if (event.GetEventType() == wxEVT_RIGHT_DOWN)
            m_input->TrackCancel(this);
        return;
    }
    CGraphBlock* block = HitBlockAt(client);
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_LEFT_DOWN) {
        // Brings the keys to the grid. An open in-place edit loses the focus by this and so queues
        // its own end.
        SetFocus();
        // Tested before the block, so a block reaching down to the border does not block resizing.
        if (OnBorder(client)) {
            intf->OnNetworkResize(m_network, ClientToScreen(client), 1);
            return;
        }
        if (block)
            block->HitWindow().OnLButtonDown(flags, block->HitWindow().PaneToBlock(client));
        else
            intf->OnGridLButtonDown(m_network, this, ClientToScreen(client));
    } else if (type == wxEVT_LEFT_UP) {
        if (block)
            block->HitWindow().OnLButtonUp(flags, block->HitWindow().PaneToBlock(client));
        else
            intf->OnGridLButtonUp(m_network, this, client);
    } else if (type == wxEVT_LEFT_DCLICK) {
        if (block)
            block->HitWindow().OnLButtonDblClk(flags, block->HitWindow().PaneToBlock(client));
        else
            intf->OnGridLButtonDblClk(m_network, this, client);
    } else if (type == wxEVT_RIGHT_DOWN) {
        SetFocus();
        // A block's own menu; the grid's otherwise.
        if (block)
            block->HitWindow().OnContextMenu(ClientToScreen(client));
        else
            intf->OnGridRButtonDown(m_network, this, client);
    } else if (type == wxEVT_MOTION) {
        if (block)
            block->HitWindow().OnMouseMove(flags, block->HitWindow().PaneToBlock(client));
        // The view gets each untracked move, also when a block has had it already.
        intf->OnGridMouseMove(m_network, this, client);
        // The cursor is settled by rank: border, block, view. The default comes back when none of
        // them sets one.
        bool set = false;
        if (OnBorder(client)) {
            SetCursor(wxCursor(wxCURSOR_SIZENS));
            set = true;
        } else if (block) {
            set = block->HitWindow().OnSetCursor(ClientToScreen(client));
        }
        if (!set && !intf->SetGridCursor(m_network, this, client))
            SetCursor(wxNullCursor);
    }
}

void CNetworkGrid::OnKey(wxKeyEvent& event)
{
    // A key that is not used has to be skipped, or wxWidgets makes no character event from it and
    // OnChar is not reached.
    if (!m_input || !m_input->OnViewKey(event.GetKeyCode(), event.ControlDown(), event.ShiftDown()))
        event.Skip();
}

void CNetworkGrid::OnChar(wxKeyEvent& event)
{
    if (!m_input || !m_input->OnViewChar(event.GetKeyCode()))
        event.Skip();
}

void CNetworkGrid::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // The button release will not arrive once the capture is lost, so the drag is cancelled
    // instead of left running.
    if (m_input && m_input->IsTrackingIn(this))
        m_input->TrackCancel(this);
}

// ---- the network window

CNetworkFrame::CNetworkFrame(wxWindow* parent, CScreenNetwork* network, CNetworkInputIntf* input)
    : wxWindow(parent, CNetworkWnd::kWindowId, wxDefaultPosition, wxSize(10, 10), wxBORDER_NONE, "networkWindow"),
      m_network(network)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Created before the size handler is bound, because LayoutGrid uses the grid without a test.
    m_grid = new CNetworkGrid(this, network, input);
    Bind(wxEVT_PAINT, &CNetworkFrame::OnPaint, this);
    Bind(wxEVT_SIZE, &CNetworkFrame::OnSize, this);
    for (auto type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_DCLICK, wxEVT_RIGHT_DOWN})
        Bind(type, &CNetworkFrame::OnMouse, this);
}

void CNetworkFrame::SetHeaderWidth(int width)
{
    m_headerWidth = width;
    LayoutGrid();
    Refresh(false);
}

// Takes the whole network's rectangle in canvas pixels and makes the window just the visible part.
// A 500 x 400 network at top -120 in a 600 x 300 canvas gives a window of 500 x 280 at (0, 0) with
// origin (0, 120). When nothing is visible it answers false: the new size is stored, but window
// and origin stay as they were, and hiding is left to the caller.
bool CNetworkFrame::PlaceAt(int left, int top, int width, int height)
{
    m_networkSize = wxSize(std::max(1, width), std::max(1, height));
    const wxSize client = GetParent() ? GetParent()->GetClientSize() : wxSize(width, height);
    const qe::CRect shown = qe::CRect::Intersect(qe::CRect(left, top, left + m_networkSize.x, top + m_networkSize.y),
                                                 qe::CRect(0, 0, client.x, client.y));
    if (shown.IsRectEmpty())
        return false;
    const qe::CPoint origin(shown.left - left, shown.top - top);
    const bool moved = origin != m_origin;
    m_origin = origin;
    SetSize(shown.left, shown.top, shown.Width(), shown.Height());
    // Called directly, since a scroll can change the origin while the window rectangle stays the
    // same, and then no size event comes.
    LayoutGrid();
    // The same window over another part: its pixels are all new.
    if (moved)
        Refresh(false);
    return true;
}

bool CNetworkFrame::SetNetworkHeight(int height)
{
    const wxPoint at = GetPosition();
    // Window position minus origin gives back where the whole network starts: 0 - 120 = -120 in a
    // scrolled view.
    return PlaceAt(at.x - m_origin.x, at.y - m_origin.y, m_networkSize.x, height);
}

void CNetworkFrame::LayoutGrid()
{
    // The grid starts right of the header: the part of it this window shows starts where the header ends or
    // where the window's part of the network starts.
    const wxSize size = GetClientSize();
    // With a header of 40, an origin x of 0 puts the grid at 40. At 25 the grid moves to 15 and
    // still starts at its own column 0; at 100 it sits at 0 and starts at 60.
    const int gridLeft = std::max(0, m_headerWidth - m_origin.x);
    m_grid->SetSize(gridLeft, 0, std::max(1, size.x - gridLeft), std::max(1, size.y));
    m_grid->SetOrigin({std::max(0, m_origin.x - m_headerWidth), m_origin.y});
}

void CNetworkFrame::RepaintHeader()
{
    // Zero or less when the header is scrolled out to the left; there is nothing to repaint then.
    const int shown = m_headerWidth - m_origin.x;
    if (shown > 0)
        RefreshRect(wxRect(0, 0, shown, GetClientSize().y), false);
}

void CNetworkFrame::OnPaint(wxPaintEvent&)
{
    // Only the header column: the grid child covers the rest. The header is as high as the network; the
    // window's part of it is painted.
    wxPaintDC paint(this);
    const wxSize size = GetClientSize();
    const int shown = std::min(size.x, m_headerWidth - m_origin.x);
    if (shown <= 0 || size.y <= 0)
        return;
    qe::CWxDC& dc = PaintBuffer(shown, size.y);
    // The header is drawn with the network's full size; this origin brings the window's part of it
    // to the buffer's corner.
    dc.SetWindowOrg(m_origin.x, m_origin.y);
    m_network->PaintHeader(&dc, qe::CRect(0, 0, m_headerWidth, m_networkSize.y));
    dc.SetWindowOrg(0, 0);
    dc.PaintTo(paint, qe::CRect(0, 0, shown, size.y));
}

void CNetworkFrame::OnSize(wxSizeEvent&)
{
    LayoutGrid();
    Refresh(false);
}

void CNetworkFrame::OnMouse(wxMouseEvent& event)
{
    CGraphViewIntf* intf = m_network->GetViewIntf();
    if (!intf)
        return;
    // Network coordinates with the header included, unlike the grid's, which start to the right of
    // it.
    const qe::CPoint client(event.GetPosition().x + m_origin.x, event.GetPosition().y + m_origin.y);
    const wxPoint screen = ClientToScreen(event.GetPosition());
    const bool border = client.y >= m_networkSize.y - kBorder;
    // A left press on the border is used up here even if the network cannot be resized, so it does
    // not select the header.
    if (event.GetEventType() == wxEVT_LEFT_DOWN && border) {
        if (m_network->IsResizable())
            intf->OnNetworkResize(m_network, {screen.x, screen.y}, 1);
        return;
    }
    if (client.x >= m_headerWidth)
        return;
    // The frame has no key handlers, so the focus goes to the grid.
    m_grid->SetFocus();
    if (event.GetEventType() == wxEVT_LEFT_DOWN)
        intf->OnHeaderClick(m_network, client);
    else if (event.GetEventType() == wxEVT_LEFT_DCLICK)
        intf->OnHeaderDblClick(m_network, client);
    else
        intf->ShowNetworkMenu(m_network, client);
}

// ---- the engine's network object

CScreenNetwork::~CScreenNetwork()
{
    DestroyWindow();
}

bool CScreenNetwork::Create(void* parent, CGraphViewIntf* viewIntf, CGraphManager* engine, int column, int row,
                            int columns, int rows, int id, bool visible, bool headerShown)
{
    if (!CNetworkWnd::Create(parent, viewIntf, engine, column, row, columns, rows, id, visible, headerShown))
        return false;
    // Without a parent the network never gets windows: the engine's scratch networks (a paste renumbers its
    // objects in one) live off screen.
    m_parent = static_cast<wxWindow*>(parent);
    // The windows come when the view first shows the network; a network asked to show at once has them now.
    if (visible)
        if (CNetworkFrame* frame = EnsureWindow())
            frame->Show();
    // Measures the header and lays out the blocks with or without a window; EnsureWindow hands the
    // width to one made later.
    RecalcLayout();
    return true;
}

// Returns the existing frame or makes a hidden one, which the caller shows. The result is null for
// a network without a parent.
CNetworkFrame* CScreenNetwork::EnsureWindow()
{
    if (m_frame || !m_parent)
        return m_frame;
    m_frame = new CNetworkFrame(m_parent, this, m_input);
    m_frame->Hide();
    m_frame->SetHeaderWidth(m_headerWidth);
    // At the canvas's top-left corner until the view arranges it.
    if (m_viewIntf) {
        const qe::CSize size = GetPixelSize();
        m_frame->PlaceAt(0, 0, size.cx, size.cy);
    }
    return m_frame;
}

// A frame that was made but is still hidden does not count.
bool CScreenNetwork::IsOnScreen() const
{
    return m_frame && m_frame->IsShown();
}

void CScreenNetwork::DestroyWindow()
{
    if (m_frame) {
        m_frame->Destroy();
        // Cleared so that EnsureWindow can make a new frame; the other methods test this pointer
        // before they use it.
        m_frame = nullptr;
    }
}

int CScreenNetwork::GetHeaderWidth() const
{
    return m_headerShown ? m_headerWidth : 0;
}

// The header widens the network, and 2 pixels are added each way: 10 columns and 5 rows of 20 x 20
// cells with a header of 40 give 242 x 102. Without a view there is no cell size and the answer is
// 0 x 0.
qe::CSize CScreenNetwork::GetPixelSize() const
{
    if (!m_viewIntf)
        return {0, 0};
    const qe::CSize cell = m_viewIntf->GetGridCellSize();
    return {m_columns * cell.cx + 2 + GetHeaderWidth(), m_rows * cell.cy + 2};
}

int CScreenNetwork::MeasureHeaderWidth() const
{
    if (!m_headerShown || !m_viewIntf)
        return 0;
    const qe::CSize cell = m_viewIntf->GetGridCellSize();
    // Half a cell serves as the character width when the view has no device context to measure
    // with.
    int charWidth = cell.cx / 2;
    if (qe::CDC* dc = m_viewIntf->GetDC()) {
        qe::CFont* old = dc->SelectObject(const_cast<qe::CFont*>(m_viewIntf->GetEngineFont()));
        charWidth = dc->GetTextExtent(L"A").cx;
        // The previous font goes back in before the context is released.
        dc->SelectObject(old);
        m_viewIntf->ReleaseDC(dc);
    }
    return HeaderWidth(charWidth, cell.cx);
}

// To be called when cell size, font or grid size changed. The header width comes first because the
// frame's layout depends on it.
void CScreenNetwork::RecalcLayout()
{
    if (!m_viewIntf)
        return;
    m_headerWidth = MeasureHeaderWidth();
    if (m_frame) {
        const qe::CSize cell = m_viewIntf->GetGridCellSize();
        m_frame->SetHeaderWidth(m_headerWidth);
        const int height = m_rows * cell.cy + 2;
        if (m_frame->GetNetworkSize().y != height)
            m_frame->SetNetworkHeight(height);
        m_frame->Refresh(false);
    }
    // Blocks are laid out even while no window exists, so their geometry is ready when one is
    // made.
    if (m_blocks)
        for (CGraphBlock* block : m_blocks->Items())
            block->Relayout(this);
}

void CScreenNetwork::SetGridSize(int columns, int rows)
{
    // The base stores the new counts first; RecalcLayout computes the height from them.
    CNetworkWnd::SetGridSize(columns, rows);
    RecalcLayout();
}

void CScreenNetwork::RepaintHeader()
{
    if (m_frame)
        m_frame->RepaintHeader();
}

// The rectangle is not used: the header and the whole grid are repainted.
void CScreenNetwork::InvalidateArea(const qe::CRect*)
{
    if (m_frame) {
        m_frame->RepaintHeader();
        m_frame->Grid()->Refresh(false);
    }
}

// ---- the network as its blocks' pane

qe::CPoint CScreenNetwork::ClientToScreen(qe::CPoint client) const
{
    // Without a window the point comes back unchanged, here and in ScreenToClient, so a round trip
    // still agrees.
    return m_frame ? m_frame->Grid()->ClientToScreen(client) : client;
}

qe::CPoint CScreenNetwork::ScreenToClient(qe::CPoint screen) const
{
    return m_frame ? m_frame->Grid()->ScreenToClient(screen) : screen;
}

void CScreenNetwork::SendLButtonDown(unsigned flags, qe::CPoint client)
{
    if (m_frame)
        m_frame->Grid()->SendLButtonDown(flags, client);
}

void CScreenNetwork::SendLButtonUp(unsigned flags, qe::CPoint client)
{
    if (m_frame)
        m_frame->Grid()->SendLButtonUp(flags, client);
}

void CScreenNetwork::Invalidate(bool erase)
{
    if (m_frame)
        m_frame->Grid()->Invalidate(erase);
}

bool CScreenNetwork::OpenInPlaceEdit(CGraphBlock* block, const qe::CRect& rect, const std::wstring& text)
{
    // Makes the window if need be, as the edit has to have a parent; a network without a parent
    // answers false.
    CNetworkFrame* frame = EnsureWindow();
    return frame && frame->Grid()->OpenInPlaceEdit(block, rect, text);
}

std::optional<std::wstring> CScreenNetwork::CloseInPlaceEdit(CGraphBlock* block)
{
    // Makes no window: without a frame no edit can be open.
    return m_frame ? m_frame->Grid()->CloseInPlaceEdit(block) : std::nullopt;
}
