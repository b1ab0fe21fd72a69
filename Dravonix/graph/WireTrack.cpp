/*
 * Shows wire edits as inverted rectangles that follow the pointer. Each tracker keeps a
 * CInvertedShape, which remembers what it last inverted, so a move first inverts the old
 * rectangles back and then draws the new ones. For drags the base class runs the sequence of
 * start, moves and end, and the derived classes supply the cell change and the feedback rectangle.
 */
#include "Dravonix/graph/WireTrack.h"

#include <algorithm>

namespace {
// Rounds toward minus infinity, where plain division rounds toward zero. With b = 10, a = -3 gives
// 0 - 1 = -1, so a pointer just left of the grid falls in cell -1 and not in cell 0.
int FloorDiv(int a, int b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}
} // namespace

// --- CInvertedShape ---

void CInvertedShape::Invert(qe::CDC* dc, const std::vector<qe::CRect>& rects)
{
    qe::CBrush halftone = qe::CBrush::Halftone();
    qe::CBrush* old = dc->SelectObject(&halftone);
    for (const qe::CRect& r : rects)
        dc->PatBlt(r.left, r.top, r.Width(), r.Height(), qe::PATINVERT);
    // The context must let go of the brush before this local object is destroyed.
    dc->SelectObject(old);
}

void CInvertedShape::Draw(qe::CDC* dc, std::vector<qe::CRect> rects)
{
    Erase(dc);
    // Empty rectangles are dropped, such as the second leg of a straight band.
    std::erase_if(rects, [](const qe::CRect& r) { return r.Width() <= 0 || r.Height() <= 0; });
    if (dc)
        Invert(dc, rects);
    m_rects = std::move(rects);
}

void CInvertedShape::Erase(qe::CDC* dc)
{
    if (dc && !m_rects.empty())
        Invert(dc, m_rects);
    m_rects.clear();
}

// --- CConnectionTrack ---

void CConnectionTrack::Begin(int x, int y)
{
    m_start = {x, y};
    m_current = {x, y};
    m_decided = false;
    m_verticalFirst = false;
    // Forgets the old rectangles without inverting them, so a band still on screen has to be
    // erased before this call.
    m_shape = CInvertedShape();
    for (qe::CPoint& p : m_path)
        p = m_start;
}

void CConnectionTrack::Update(qe::CDC* dc, int x, int y)
{
    m_current = {x, y};
    if (!m_decided && m_current != m_start) {
        // From start (2,3) a first move to (2,5) chooses vertical; a later move to (4,5) then
        // bends at (2,5), where a horizontal choice would bend at (4,3).
        m_verticalFirst = x == m_start.x;
        m_decided = true;
    }
    const qe::CPoint corner = m_verticalFirst ? qe::CPoint{m_start.x, y} : qe::CPoint{x, m_start.y};
    m_path[0] = m_start;
    m_path[1] = m_path[2] = corner;
    m_path[3] = m_current;
    // Two one-pixel legs meeting at the corner; the corner pixel belongs to the first leg only.
    const int t = m_thickness;
    auto px = [this](qe::CPoint p) { return qe::CPoint{p.x * m_cellX + 1, p.y * m_cellY + 1}; };
    const qe::CPoint a = px(m_start), c = px(corner), b = px(m_current);
    auto bar = [t](qe::CPoint from, qe::CPoint to, bool skipFrom) {
        qe::CRect r(std::min(from.x, to.x), std::min(from.y, to.y), std::max(from.x, to.x) + t,
                    std::max(from.y, to.y) + t);
        // Cuts the shared corner off the second leg, as a pixel inverted twice would vanish. With
        // 10-pixel cells, (0,0) to (2,1) horizontal first gives (1,1,22,2) and (21,2,22,12).
        if (skipFrom && from != to) {
            if (from.x == to.x)
                (from.y < to.y ? r.top : r.bottom) += from.y < to.y ? t : -t;
            else
                (from.x < to.x ? r.left : r.right) += from.x < to.x ? t : -t;
        } else if (skipFrom) {
            r = qe::CRect();
        }
        return r;
    };
    m_lastRect = qe::CRect(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + t, std::max(a.y, b.y) + t);
    m_shape.Draw(dc, {bar(a, c, false), bar(c, b, true)});
}

void CConnectionTrack::Erase(qe::CDC* dc)
{
    m_shape.Erase(dc);
}

// --- CGridDragTrack ---

bool CGridDragTrack::Begin(qe::CDC* dc, CTrackCaptureIntf* capture)
{
    if (!dc || !capture || capture->IsCaptureHeldElsewhere() || !CanStart())
        return false;
    m_dc = dc;
    m_capture = capture;
    m_moved = m_cancelled = false;
    m_shape = CInvertedShape();
    capture->SetCapture();
    m_tracking = true;
    return true;
}

void CGridDragTrack::OnMouseMove(qe::CPoint client)
{
    if (!m_tracking)
        return;
    if (MoveToCell({FloorDiv(client.x, m_cellX), FloorDiv(client.y, m_cellY)})) {
        m_shape.Draw(m_dc, {Feedback()});
        m_moved = true;
    }
}

void CGridDragTrack::OnKeyDown(unsigned key)
{
    if (!m_tracking)
        return;
    if (key == TRACKKEY_ESCAPE) {
        // The dragged segment or dot keeps its last cell after Escape, so the owner must ask
        // GetResult before using the place.
        m_moved = false;
        End();
    } else {
        m_cancelled = true;
    }
}

void CGridDragTrack::End()
{
    if (!m_tracking)
        return;
    m_shape.Erase(m_dc);
    m_capture->ReleaseCapture();
    m_tracking = false;
    m_dc = nullptr;
}

// --- CSegmentTrack ---

void CSegmentTrack::SetSegment(const SEGMENT& segment)
{
    m_segment = segment;
    m_orientation = segment.y1 == segment.y2 ? 0 : segment.x1 == segment.x2 ? 1 : 2;
}

bool CSegmentTrack::MoveToCell(qe::CPoint cell)
{
    // A vertical segment takes only the column and others only the row, so a move along the wire
    // reports no change.
    if (m_orientation == 1) {
        if (m_segment.x1 == cell.x && m_segment.x2 == cell.x)
            return false;
        m_segment.x1 = m_segment.x2 = cell.x;
    } else {
        if (m_segment.y1 == cell.y && m_segment.y2 == cell.y)
            return false;
        m_segment.y1 = m_segment.y2 = cell.y;
    }
    return true;
}

qe::CRect CSegmentTrack::Feedback() const
{
    const int ax = m_segment.x1 * m_cellX, ay = m_segment.y1 * m_cellY;
    const int bx = m_segment.x2 * m_cellX, by = m_segment.y2 * m_cellY;
    const bool vertical = m_orientation == 1;
    // One pixel is added across the wire: x = 3, y from 1 to 4 with 10-pixel cells gives
    // (30,10,31,40).
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx) + (vertical ? 1 : 0),
            std::max(ay, by) + (vertical ? 0 : 1)};
}

// --- CCrossConnectionTrack ---

bool CCrossConnectionTrack::MoveToCell(qe::CPoint cell)
{
    if (cell == m_pos)
        return false;
    m_pos = cell;
    return true;
}

qe::CRect CCrossConnectionTrack::Feedback() const
{
    const int x = m_pos.x * m_cellX, y = m_pos.y * m_cellY;
    return {x - 3, y - 3, x + 3, y + 3};
}
