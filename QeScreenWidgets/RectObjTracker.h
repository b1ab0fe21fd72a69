#pragma once
// The snapping rectangle tracker of the page editor: a rectangle the user moves as a whole (no resize
// handles), fed with the window's mouse events and drawn as a dotted frame that undoes itself when drawn
// again. While it moves, its top-left corner snaps down to the grid of character cells (gx·cx by gy·cy
// window pixels).
#include "os/DrawContext.h"

namespace skevora {
using qe::CDC;
using qe::CPoint;
using qe::CRect;

class CRectObjTracker {
public:
    // Hit codes of HitTestHandles.
    static constexpr int hitNothing = -1;
    static constexpr int hitMiddle = 8;
    // Styles (kept for the caller; the frame is always dotted here).
    static constexpr unsigned dottedLine = 1;

    CRectObjTracker() = default;
    CRectObjTracker(const CRect* rect, unsigned style);
    CRectObjTracker(const CRectObjTracker&) = default;
    CRectObjTracker& operator=(const CRectObjTracker&) = default;
    virtual ~CRectObjTracker() = default;

    // A size of 0 is refused (a program error); both values are stored otherwise.
    void SetCharDim(int cx, int cy);
    void SetGridDim(int gx, int gy);
    // hitMiddle inside the rectangle, else hitNothing.
    int HitTestHandles(CPoint point) const;
    // Starts a move at the window point: false (nothing starts) when the point is not on the rectangle. The
    // frame is drawn at once into the context when given.
    bool Track(CPoint point, bool allowInvert, CDC* dc = nullptr);
    // The mouse moved while tracking: the frame follows, snapped.
    void MouseMove(CPoint point, CDC* dc = nullptr);
    // The button came up: the frame is erased; true when the rectangle moved.
    bool EndTrack(CDC* dc = nullptr);
    // Escape: the frame is erased and the rectangle goes back.
    void CancelTrack(CDC* dc = nullptr);
    bool IsTracking() const { return m_tracking; }
    // Whether the size-all cursor belongs at the window point (over the rectangle).
    bool WantsSizeAllCursor(CPoint point) const { return HitTestHandles(point) == hitMiddle; }
    // For a move the rectangle keeps its size and its top-left snaps down to the cell grid.
    virtual void AdjustRect(int handle, CRect* rect) const;

    CRect m_rect;
    unsigned m_style = dottedLine;

private:
    void DrawFrame(CDC* dc) const;

    int m_cx = 1, m_cy = 1;
    int m_gx = 1, m_gy = 1;
    bool m_tracking = false;
    bool m_allowInvert = false;
    bool m_drawn = false;
    CPoint m_start;
    CRect m_startRect;
};

} // namespace skevora
