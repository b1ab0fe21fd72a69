#pragma once
// Draws a snapshot of the strip chart on a drawing context (window back buffer, printout or the recording
// context of the tests), and answers what lies under a point of it.
#include <vector>

#include "QeDrawing/GraphModel.h"
#include "os/DrawContext.h"

namespace qe::drawing {
inline constexpr COLORREF kPlotBackground = RGB(255, 255, 255);
inline constexpr COLORREF kPanelBackground = RGB(236, 236, 236);
inline constexpr COLORREF kGridColor = RGB(215, 215, 215);
inline constexpr COLORREF kBandLineColor = RGB(150, 150, 150);
inline constexpr COLORREF kTextColor = RGB(0, 0, 0);
inline constexpr COLORREF kMeasureBarColor = RGB(90, 90, 90);
inline constexpr COLORREF kSelectionColor = RGB(200, 220, 255);

// The chart's font on the context (8 points); answers its line height in device units.
int SelectChartFont(CDC& dc, CFont& font);
// Draws everything the snapshot holds. The chart's font must be selected.
void PaintGraph(CDC& dc, const GraphSnapshot& snap);
// Where the user strings land: one rectangle per string in index order, none overlapping the one above.
std::vector<CRect> UserStringRects(CDC& dc, const GraphSnapshot& snap);

// The measure bar (0, 1) within `tolerance` pixels of the point; -1 for none.
int HitMeasureBar(const GraphSnapshot& snap, CPoint point, int tolerance = 4);
// The visible track whose line passes within `tolerance` pixels of the point (the nearest); null for none.
const CTrack* HitTrace(const GraphSnapshot& snap, CPoint point, int tolerance = 4);
// The track of the list row under the point; null for none.
const CTrack* HitListRow(const GraphSnapshot& snap, CPoint point);
} // namespace qe::drawing
