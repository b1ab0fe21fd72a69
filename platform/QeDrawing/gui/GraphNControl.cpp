/*
 * Shows the chart model in a window, turns mouse, keys and drops into model changes or calls to
 * the owner's event sink, and prints the chart on one page. Create has to succeed first, because
 * it makes the back buffer and binds the handlers. Model changes only ask for a repaint; painting
 * then takes a snapshot, draws it and keeps it in m_last. Mouse handlers test against that kept
 * snapshot, so a click meets what was last drawn even if samples arrived since.
 */
#include "QeDrawing/gui/GraphNControl.h"

#include <wx/dcclient.h>
#include <wx/print.h>

#include "QeDrawing/DropName.h"
#include "QeDrawing/GraphPainter.h"
#include "os/gui/ClipboardBridge.h"
#include "os/gui/Keys.h"
#include "os/gui/WxDC.h"
#include "os/gui/WxPrintDC.h"

using namespace qe;
using namespace qe::drawing;

namespace {
// Windows virtual-key numbers, the form in which OnKey also reports keys to the owner.
constexpr int kVkAdd = 0x6B, kVkSubtract = 0x6D, kVkHome = 0x24, kVkLeft = 0x25, kVkRight = 0x27;

CPoint PointOf(const wxMouseEvent& event)
{
    return CPoint(event.GetX(), event.GetY());
}

// One page: the chart across the page's width, its list below.
class CGraphPrintout : public wxPrintout {
public:
    CGraphPrintout(const CGraphModel& graph, const wxString& title) : wxPrintout(title), m_graph(graph) {}
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override { *minPage = *maxPage = *from = *to = 1; }
    bool OnPrintPage(int page) override
    {
        if (page != 1 || !GetDC())
            return false;
        CWxPrintDC dc(*GetDC());
        CFont font;
        // The PostScript context measures with approximate metrics: a line is at least the font's size
        // and a third.
        const int lineHeight = std::max(SelectChartFont(dc, font), dc.GetDeviceCaps(LOGPIXELSY) * 8 * 4 / 3 / 72);
        const int width = dc.GetDeviceCaps(HORZRES), height = dc.GetDeviceCaps(VERTRES);
        const int margin = width / 20;
        // The plot as wide as the page and 3/5 as high; the list takes what it needs below.
        const int listHeight = (m_graph.GetViewList() ? (m_graph.GetTracksNo() + 1) * lineHeight + 8 : 0);
        // With width 1000, lines of 20 and three listed tracks, the margin is 50 and the list 88,
        // so the bottom is 50 + 600 + 40 + 88 = 778, unless the page's lower margin comes sooner.
        const int bottom = std::min(height - margin, margin + width * 3 / 5 + 2 * lineHeight + listHeight);
        GraphSnapshot snap = m_graph.TakeSnapshot(CRect(margin, margin, width - margin, bottom), lineHeight, true);
        // Relates the printer to a 96 dpi screen: 600 dpi gives 6.25. It must be set before
        // PaintGraph reads the snapshot.
        snap.pixelScale = dc.GetDeviceCaps(LOGPIXELSY) / 96.0;
        PaintGraph(dc, snap);
        return true;
    }

private:
    // Not owned; the model must outlive the printout.
    const CGraphModel& m_graph;
};
} // namespace

CQeGraphNControl::CQeGraphNControl() : m_timer(this) {}

CQeGraphNControl::~CQeGraphNControl()
{
    m_timer.Stop();
}

bool CQeGraphNControl::Create(wxWindow* parent, const CRect& rect, int id)
{
    // wxWANTS_CHARS lets the arrow keys reach OnKey instead of being used for dialog navigation.
    if (!parent || !wxWindow::Create(parent, id, wxPoint(rect.left, rect.top), wxSize(rect.Width(), rect.Height()),
                                     wxWANTS_CHARS | wxFULL_REPAINT_ON_RESIZE))
        return false;
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // From here on a non-null buffer tells the other methods that the window exists.
    m_buffer = std::make_unique<CBackBuffer>(this);
    Bind(wxEVT_PAINT, &CQeGraphNControl::OnPaint, this);
    Bind(wxEVT_SIZE, &CQeGraphNControl::OnSize, this);
    Bind(wxEVT_TIMER, &CQeGraphNControl::OnTimer, this);
    Bind(wxEVT_LEFT_DOWN, &CQeGraphNControl::OnMouseDown, this);
    Bind(wxEVT_MOTION, &CQeGraphNControl::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CQeGraphNControl::OnMouseUp, this);
    Bind(wxEVT_MOUSEWHEEL, &CQeGraphNControl::OnWheel, this);
    Bind(wxEVT_KEY_DOWN, &CQeGraphNControl::OnKey, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CQeGraphNControl::OnCaptureLost, this);
    // The window takes ownership of the drop target, so nothing here deletes it.
    SetDropTarget(new CDropTarget([this](const std::shared_ptr<const DataObject>& data, wxCoord, wxCoord,
                                         wxDragResult suggested) { return OnDrop(data, suggested); }));
    m_timer.Start(kRepaintMs);
    return true;
}

bool CQeGraphNControl::GetControlOk() const
{
    return GetHandle() != nullptr && m_buffer != nullptr;
}

const PixelImage* CQeGraphNControl::Pixels() const
{
    return m_buffer ? &m_buffer->Image() : nullptr;
}

// The model may change before Create, when there is no window to repaint yet.
void CQeGraphNControl::Changed()
{
    if (m_buffer)
        Refresh(false);
}

void CQeGraphNControl::Update()
{
    if (!m_buffer)
        return;
    // Update alone handles only areas already marked invalid, so the whole window is marked first.
    Refresh(false);
    wxWindow::Update();
}

void CQeGraphNControl::Render()
{
    m_buffer->Resize();
    CWxDC& dc = m_buffer->DC();
    CFont font;
    const int lineHeight = SelectChartFont(dc, font);
    // Read before the snapshot: samples arriving between the two lines cost at most one extra
    // repaint. In the other order they could count as painted without having been drawn.
    m_paintedGeneration = GetGeneration();
    m_last = TakeSnapshot(CRect(0, 0, m_buffer->Image().width, m_buffer->Image().height), lineHeight);
    PaintGraph(dc, m_last);
    // The font dies at return while the buffer's context lives on, so it must be deselected first.
    dc.SelectObject(static_cast<CFont*>(nullptr));
}

void CQeGraphNControl::OnPaint(wxPaintEvent&)
{
    if (!m_buffer) {
        // A paint handler has to create a paint context even when it draws nothing, or the area
        // stays invalid and the event can come again.
        wxPaintDC dc(this);
        return;
    }
    Render();
    m_buffer->Paint();
}

void CQeGraphNControl::OnSize(wxSizeEvent& event)
{
    if (m_buffer)
        Refresh(false);
    event.Skip();
}

void CQeGraphNControl::OnTimer(wxTimerEvent&)
{
    // A hidden window keeps its old painted generation, so the first tick after it is shown again
    // catches up.
    if (GetGeneration() != m_paintedGeneration && IsShownOnScreen())
        Refresh(false);
}

// A measure bar wins over a list row, and a row over a trace. Grabbing a bar captures the mouse,
// so the drag goes on outside the window.
void CQeGraphNControl::OnMouseDown(wxMouseEvent& event)
{
    SetFocus();
    const CPoint point = PointOf(event);
    m_dragBar = HitMeasureBar(m_last, point);
    if (m_dragBar >= 0) {
        CaptureMouse();
        return;
    }
    if (const CTrack* track = HitListRow(m_last, point))
        SelectTrack(const_cast<CTrack*>(track));
    else if (const CTrack* trace = HitTrace(m_last, point))
        SelectTrack(const_cast<CTrack*>(trace));
    event.Skip();
}

void CQeGraphNControl::OnMouseMove(wxMouseEvent& event)
{
    if (m_dragBar < 0 || !event.LeftIsDown())
        return;
    const double x = SnapToSample(m_last.PixelToX(event.GetX()));
    // Moves that snap to the same x end here, so the owner hears only real changes.
    if (x == GetMeasureBar(m_dragBar))
        return;
    SetMeasureBar(m_dragBar, x);
    if (GetEventSink())
        GetEventSink()->OnMeasureChanged();
}

void CQeGraphNControl::OnMouseUp(wxMouseEvent& event)
{
    if (m_dragBar >= 0) {
        OnMouseMove(event);
        m_dragBar = -1;
        // ReleaseMouse may be called only while this window holds the capture.
        if (HasCapture())
            ReleaseMouse();
    }
    event.Skip();
}

// The capture is already gone, so only the drag is ended; wxWidgets expects a window that captures
// the mouse to handle this event.
void CQeGraphNControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_dragBar = -1;
}

void CQeGraphNControl::ScaleChangedByUser()
{
    if (GetEventSink())
        GetEventSink()->OnScaleChanged();
}

void CQeGraphNControl::OnWheel(wxMouseEvent& event)
{
    if (event.GetWheelRotation() == 0 || event.GetWheelAxis() != wxMOUSE_WHEEL_VERTICAL)
        return;
    // Only the sign counts: a rotation of 120 or 240 zooms one step.
    if (event.GetWheelRotation() > 0)
        ZoomIn();
    else
        ZoomOut();
    ScaleChangedByUser();
}

void CQeGraphNControl::OnKey(wxKeyEvent& event)
{
    int vk = VirtualKeyFromWxKey(event.GetKeyCode());
    const int code = event.GetKeyCode();
    // Key-down events carry the unshifted key, so plus on a US keyboard arrives as the equals
    // sign.
    if (vk == 0 && (code == '+' || code == '='))
        vk = kVkAdd;
    else if (vk == 0 && code == '-')
        vk = kVkSubtract;
    // The owner hears the key before the chart acts on it, so the old scale still holds during
    // this call.
    if (vk != 0 && GetEventSink())
        GetEventSink()->OnKeyDown(vk);
    switch (vk) {
    case kVkAdd:
        ZoomIn();
        ScaleChangedByUser();
        break;
    case kVkSubtract:
        ZoomOut();
        ScaleChangedByUser();
        break;
    case kVkHome:
        ZoomAll();
        ScaleChangedByUser();
        break;
    case kVkLeft:
        // Scrolling leaves the scale alone, so no scale change is reported.
        ScrollBy(-1);
        break;
    case kVkRight:
        ScrollBy(1);
        break;
    default:
        event.Skip();
    }
}

wxDragResult CQeGraphNControl::OnDrop(const std::shared_ptr<const DataObject>& data, wxDragResult suggested)
{
    if (!data)
        return wxDragNone;
    const std::optional<std::wstring> name = DroppedName(*data, m_resolver);
    if (!name)
        return wxDragNone;
    if (GetEventSink())
        GetEventSink()->OnNameDropped(*name);
    // A move is answered as a copy, because a source told that its data was moved may delete it.
    return suggested == wxDragMove ? wxDragCopy : suggested;
}

std::unique_ptr<wxPrintout> CQeGraphNControl::CreatePrintout(const wxString& title) const
{
    return std::make_unique<CGraphPrintout>(*this, title);
}

bool CQeGraphNControl::Print()
{
    wxPrinter printer;
    std::unique_ptr<wxPrintout> printout = CreatePrintout();
    // The printer does not take ownership; the printout is freed here after printing. The last
    // argument asks for the print dialog.
    return printer.Print(this, printout.get(), true);
}
