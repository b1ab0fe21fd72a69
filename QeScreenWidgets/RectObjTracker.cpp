/*
 * Moves a rectangle with the mouse as a small state machine. Track remembers the grab point and
 * the starting rectangle, MouseMove derives the new position from those two, and EndTrack or
 * CancelTrack closes the move. The frame is erased by drawing it a second time, so each step first
 * repeats the last drawing and then makes its own.
 */
#include "QeScreenWidgets/RectObjTracker.h"

#include "QeBase/ProgramError.h"

namespace skevora {
namespace {
// Rounds down towards minus infinity, where plain division would round towards zero: for -5 and
// step 8 the quotient 0 becomes -1, giving -8.
int FloorTo(int value, int step)
{
    if (step <= 0)
        return value;
    const int q = value / step - ((value % step) < 0 ? 1 : 0);
    return q * step;
}
} // namespace

CRectObjTracker::CRectObjTracker(const CRect* rect, unsigned style) : m_style(style)
{
    if (rect)
        m_rect = *rect;
}

void CRectObjTracker::SetCharDim(int cx, int cy)
{
    if (cx == 0)
        ProgramError("Pagewnd", 47);
    if (cy == 0)
        ProgramError("Pagewnd", 48);
    // Both sizes are stored or neither, so the snapping step keeps its last usable values.
    if (cx == 0 || cy == 0)
        return;
    m_cx = cx;
    m_cy = cy;
}

void CRectObjTracker::SetGridDim(int gx, int gy)
{
    if (gx == 0)
        ProgramError("Pagewnd", 56);
    if (gy == 0)
        ProgramError("Pagewnd", 57);
    if (gx == 0 || gy == 0)
        return;
    m_gx = gx;
    m_gy = gy;
}

int CRectObjTracker::HitTestHandles(CPoint point) const
{
    CRect r = m_rect;
    r.NormalizeRect();
    return r.PtInRect(point) ? hitMiddle : hitNothing;
}

void CRectObjTracker::AdjustRect(int handle, CRect* rect) const
{
    if (!rect || handle != hitMiddle)
        return;
    const int width = rect->Width(), height = rect->Height();
    // With a grid of 2 cells of 8 pixels the step is 16, so a left edge at 37 goes to 32.
    rect->left = FloorTo(rect->left, m_gx * m_cx);
    rect->top = FloorTo(rect->top, m_gy * m_cy);
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
}

void CRectObjTracker::DrawFrame(CDC* dc) const
{
    if (dc) {
        CRect r = m_rect;
        r.NormalizeRect();
        dc->DrawFocusRect(r);
    }
}

bool CRectObjTracker::Track(CPoint point, bool allowInvert, CDC* dc)
{
    if (HitTestHandles(point) != hitMiddle)
        return false;
    m_tracking = true;
    m_allowInvert = allowInvert;
    m_start = point;
    m_startRect = m_rect;
    DrawFrame(dc);
    m_drawn = dc != nullptr;
    return true;
}

void CRectObjTracker::MouseMove(CPoint point, CDC* dc)
{
    if (!m_tracking)
        return;
    if (m_drawn)
        DrawFrame(dc);
    // Starts from the rectangle at the press, not the last snapped one, so that rounding does not
    // add up over many small moves.
    CRect moved = m_startRect;
    moved.OffsetRect(point.x - m_start.x, point.y - m_start.y);
    AdjustRect(hitMiddle, &moved);
    m_rect = moved;
    DrawFrame(dc);
    m_drawn = dc != nullptr;
}

bool CRectObjTracker::EndTrack(CDC* dc)
{
    if (!m_tracking)
        return false;
    if (m_drawn)
        DrawFrame(dc);
    m_tracking = false;
    m_drawn = false;
    return !(m_rect == m_startRect);
}

void CRectObjTracker::CancelTrack(CDC* dc)
{
    if (!m_tracking)
        return;
    if (m_drawn)
        DrawFrame(dc);
    m_rect = m_startRect;
    m_tracking = false;
    m_drawn = false;
}

} // namespace skevora
