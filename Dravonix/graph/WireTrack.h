#pragma once
// The feedback while the user edits wires with the pointer, drawn by inverting pixels (PATINVERT with the
// halftone brush) so that drawing a shape twice restores the picture:
// - `CConnectionTrack`: the L-shaped band from the last fixed point of a wire being drawn to the pointer;
//   the view reads its two legs at every click.
// - `CSegmentTrack`: drags one segment of a wire sideways; `CCrossConnectionTrack`: drags a junction dot.
// The trackers know no toolkit: the view feeds them pointer, key and button events (in client pixels) while it
// holds the pointer capture through CTrackCaptureIntf, and reads the result when the drag ends.
#include <vector>

#include "Dravonix/graph/Connection.h"

// The pointer capture a drag needs.
class CTrackCaptureIntf {
public:
    virtual ~CTrackCaptureIntf() = default;
    // Some other window holds the pointer.
    virtual bool IsCaptureHeldElsewhere() const = 0;
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
};

inline constexpr unsigned TRACKKEY_ESCAPE = 0x1B;

// Rectangles inverted on a context; inverting them again erases them.
class CInvertedShape {
public:
    void Draw(qe::CDC* dc, std::vector<qe::CRect> rects);
    void Erase(qe::CDC* dc);
    bool IsDrawn() const { return !m_rects.empty(); }
    const std::vector<qe::CRect>& Rects() const { return m_rects; }

private:
    static void Invert(qe::CDC* dc, const std::vector<qe::CRect>& rects);
    std::vector<qe::CRect> m_rects;
};

class CConnectionTrack {
public:
    virtual ~CConnectionTrack() = default;
    void SetCellSize(int cx, int cy) { m_cellX = cx, m_cellY = cy; }
    // A new L from the grid point; nothing drawn yet, direction undecided.
    void Begin(int x, int y);
    // The band's free end goes to the grid point: the old band is erased, the new one drawn. The first leg
    // runs vertically when the pointer first leaves the start point within its column, else horizontally;
    // the choice holds until the next Begin.
    void Update(qe::CDC* dc, int x, int y);
    // Erases the band (the wire was finished or given up).
    void Erase(qe::CDC* dc);
    // The legs P0-P1 and P2-P3 (P1 = P2, the corner).
    qe::CPoint GetPathPoint(int index) const { return m_path[index & 3]; }
    bool IsVerticalFirst() const { return m_verticalFirst; }
    bool IsDirectionDecided() const { return m_decided; }
    qe::CPoint GetStart() const { return m_start; }
    qe::CRect GetLastRect() const { return m_lastRect; }
    const CInvertedShape& Shape() const { return m_shape; }

private:
    int m_cellX = 1, m_cellY = 1;
    bool m_verticalFirst = false;
    bool m_decided = false;
    int m_thickness = 1;
    qe::CPoint m_start{-1, -1};
    qe::CPoint m_current{-1, -1};
    qe::CRect m_lastRect;
    qe::CPoint m_path[4];
    CInvertedShape m_shape;
};

// A drag on the grid under the pointer capture: start, events, end; the result is whether it moved and was not
// cancelled by a key.
class CGridDragTrack {
public:
    virtual ~CGridDragTrack() = default;
    void SetCellSize(int cx, int cy) { m_cellX = cx > 0 ? cx : 1, m_cellY = cy > 0 ? cy : 1; }
    // Refused without a context, while another window holds the capture, or when the kind refuses.
    bool Begin(qe::CDC* dc, CTrackCaptureIntf* capture);
    // A move to another cell moves the shape; moves inside one cell do nothing.
    void OnMouseMove(qe::CPoint client);
    // Escape ends with no move; any other key lets the drag go on but it reports no move.
    void OnKeyDown(unsigned key);
    void OnLButtonUp() { End(); }
    void OnRButtonDown() { End(); }
    bool IsTracking() const { return m_tracking; }
    // Valid once the drag ended.
    bool GetResult() const { return m_moved && !m_cancelled; }
    const CInvertedShape& Shape() const { return m_shape; }

protected:
    virtual bool CanStart() const = 0;
    // Takes the pointer's cell; whether the place changed.
    virtual bool MoveToCell(qe::CPoint cell) = 0;
    virtual qe::CRect Feedback() const = 0;
    int m_cellX = 1, m_cellY = 1;

private:
    // Erases the shape and releases the capture.
    void End();
    qe::CDC* m_dc = nullptr;
    CTrackCaptureIntf* m_capture = nullptr;
    bool m_tracking = false;
    bool m_moved = false;
    bool m_cancelled = false;
    CInvertedShape m_shape;
};

class CSegmentTrack : public CGridDragTrack {
public:
    // Copies a segment; the orientation follows it (0 horizontal, 1 vertical, 2 neither).
    void SetSegment(const SEGMENT& segment);
    const SEGMENT& GetSegment() const { return m_segment; }
    int GetOrientation() const { return m_orientation; }

protected:
    bool CanStart() const override { return !m_segment.IsZeroLength(); }
    bool MoveToCell(qe::CPoint cell) override;
    qe::CRect Feedback() const override;

private:
    SEGMENT m_segment;
    int m_orientation = 2;
};

class CCrossConnectionTrack : public CGridDragTrack {
public:
    void SetPosition(int x, int y) { m_pos = {x, y}; }
    qe::CPoint GetPosition() const { return m_pos; }

protected:
    bool CanStart() const override { return true; }
    bool MoveToCell(qe::CPoint cell) override;
    qe::CRect Feedback() const override;

private:
    qe::CPoint m_pos{0, 0};
};
