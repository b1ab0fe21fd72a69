/*
 * Draws one GraphSnapshot of the strip chart into a device context and answers which bar, curve or
 * list row lies under a point. SelectChartFont comes first: its return value is a line height of
 * the kind the layout is built with, and the text measurements here depend on the selected font.
 * PaintGraph then paints from the plot background up to the frame, taking positions from the
 * snapshot's layout and reading curves from the copied points, not from the tracks. The hit tests
 * use the same pixel conversions and row arithmetic as the painting, so a change to one side needs
 * the same change on the other.
 */
#include "QeDrawing/GraphPainter.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qe::drawing {
namespace {
// Pixel rows and columns far outside the device are cut to this, so that huge values stay integers.
constexpr double kPixelLimit = 1 << 20;

// Rounds to the nearest pixel. NaN is caught first because std::clamp would pass it through and
// lround has no defined result for it; an infinity ends up at plus or minus 1048576.
int ToPixel(double value)
{
    if (std::isnan(value))
        return 0;
    return int(std::lround(std::clamp(value, -kPixelLimit, kPixelLimit)));
}

void Line(CDC& dc, int x0, int y0, int x1, int y1)
{
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
}

void PaintGrid(CDC& dc, const GraphSnapshot& snap)
{
    const GraphLayout& layout = snap.layout;
    CPen grid(PS_SOLID, 0, kGridColor), bandLine(PS_SOLID, 0, kBandLineColor);
    CPen* old = dc.SelectObject(&grid);
    if (snap.grid) {
        // The outer lines are left out here, since PaintGraph draws the frame over the plot's
        // edges. Multiplying before dividing keeps the rounding error from adding up across the
        // plot, and PaintTimeBar uses the same expression so that its labels sit under these
        // lines.
        for (int k = 1; k < kHorizontalDivisions; ++k) {
            const int x = layout.plot.left + layout.plot.Width() * k / kHorizontalDivisions;
            Line(dc, x, layout.plot.top, x, layout.plot.bottom);
        }
        for (const CRect& band : layout.bands) {
            if (band.Height() < 2 * kVerticalDivisions)
                continue; // too narrow for a readable grid
            for (int k = 1; k < kVerticalDivisions; ++k) {
                const int y = band.top + band.Height() * k / kVerticalDivisions;
                Line(dc, band.left, y, band.right, y);
            }
        }
    }
    // The separators between bands are drawn even with the grid off. They start at band 1 because
    // the top of band 0 needs no separator, so a single band gets none.
    dc.SelectObject(&bandLine);
    for (size_t i = 1; i < layout.bands.size(); ++i)
        Line(dc, layout.plot.left, layout.bands[i].top, layout.plot.right, layout.bands[i].top);
    dc.SelectObject(old);
}

// Converts the decimated samples to device points, skipping non-finite x and merging consecutive
// samples that land on the same pixel. HitTrace uses the same list, so a click is tested against
// the line as drawn.
std::vector<CPoint> TracePixels(const GraphSnapshot& snap, const TrackView& track)
{
    std::vector<CPoint> pixels;
    pixels.reserve(track.points.size());
    for (const ColumnPoint& p : track.points) {
        if (!std::isfinite(p.sample.x))
            continue;
        const CPoint point(ToPixel(snap.XToPixel(p.sample.x)), ToPixel(snap.ValueToPixel(track, p.sample.y)));
        if (pixels.empty() || !(pixels.back() == point))
            pixels.push_back(point);
    }
    return pixels;
}

// The track must be visible: a band of -1 would index outside the layout's bands, and PaintGraph
// filters such tracks out before calling.
void PaintTrace(CDC& dc, const GraphSnapshot& snap, const TrackView& track)
{
    const std::vector<CPoint> pixels = TracePixels(snap, track);
    if (pixels.empty())
        return;
    CRect band = snap.layout.bands[size_t(track.band)];
    // The saved state covers both the clip region and the selected pen. RestoreDC at the end
    // therefore also deselects the local pen before it is destroyed.
    dc.SaveDC();
    dc.IntersectClipRect(band);
    CPen pen(PS_SOLID, track.selected ? 2 : 0, track.color);
    dc.SelectObject(&pen);
    // After merging, a whole trace can shrink to one point, for which a polyline would draw
    // nothing.
    if (pixels.size() == 1)
        dc.SetPixel(pixels[0], track.color);
    else
        dc.Polyline(pixels.data(), int(pixels.size()));
    // Marks are 3 by 3 pixels centred on the point. They follow the merged pixels, so samples
    // sharing a pixel get one mark.
    if (snap.showSamples)
        for (const CPoint& p : pixels)
            dc.FillSolidRect(p.x - 1, p.y - 1, 3, 3, track.color);
    dc.RestoreDC(-1);
}

void PaintMeasureBars(CDC& dc, const GraphSnapshot& snap)
{
    const CRect& plot = snap.layout.plot;
    dc.SaveDC();
    dc.IntersectClipRect(plot);
    CPen pen(PS_DASH, 0, kMeasureBarColor);
    dc.SelectObject(&pen);
    // Transparent mode applies to the gaps of the dashed pen as well as to the digits, so the
    // curves show through both.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kMeasureBarColor);
    for (int bar = 0; bar < 2; ++bar) {
        const int x = ToPixel(snap.XToPixel(snap.bars[bar]));
        Line(dc, x, plot.top, x, plot.bottom);
        dc.TextOut(x + 3, plot.bottom - snap.layout.lineHeight - 2, bar == 0 ? L"1" : L"2");
    }
    dc.RestoreDC(-1);
}

// The track whose values the axis shows in the band: the band's own when split, else the selected one
// (or the first visible).
const TrackView* AxisTrack(const GraphSnapshot& snap, size_t band)
{
    const TrackView* first = nullptr;
    for (const TrackView& t : snap.tracks) {
        if (t.band != int(band))
            continue;
        if (snap.split || t.selected)
            return &t;
        if (!first)
            first = &t;
    }
    return first;
}

void PaintAxisValues(CDC& dc, const GraphSnapshot& snap)
{
    const GraphLayout& layout = snap.layout;
    dc.FillSolidRect(layout.axis, kPanelBackground);
    dc.SetBkMode(TRANSPARENT);
    // With right alignment, the x given to TextOut is the right edge of the text, so values of
    // different lengths line up beside the plot.
    dc.SetTextAlign(TA_RIGHT | TA_TOP);
    for (size_t b = 0; b < layout.bands.size(); ++b) {
        const TrackView* track = AxisTrack(snap, b);
        if (!track)
            continue;
        const CRect& band = layout.bands[b];
        dc.SetTextColor(track->color);
        // Every division when there is room, else every other, else the middle only.
        const int every = band.Height() >= kVerticalDivisions * layout.lineHeight       ? 1
                          : band.Height() >= kVerticalDivisions / 2 * layout.lineHeight ? 2
                                                                                        : kVerticalDivisions;
        for (int k = 0; k <= kVerticalDivisions; k += every) {
            // Rows count downwards while values grow upwards, hence the subtraction. With an
            // offset of 10 and 2 per division, the middle line reads 10 and the line one division
            // above it reads 12.
            const double value = track->offset + (kVerticalDivisions / 2 - k) * track->vscale;
            const int y = band.top + band.Height() * k / kVerticalDivisions;
            const int top = std::clamp(y - layout.lineHeight / 2, band.top, band.bottom - layout.lineHeight);
            dc.TextOut(layout.axis.right - 3, top, FormatG(value));
        }
    }
    // This function does not save the device state, and the time bar and list painted afterwards
    // pass left edges to their text calls.
    dc.SetTextAlign(TA_LEFT | TA_TOP);
}

void PaintTimeBar(CDC& dc, const GraphSnapshot& snap)
{
    const GraphLayout& layout = snap.layout;
    dc.FillSolidRect(layout.timeBar, kPanelBackground);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kTextColor);
    const int top = layout.timeBar.top + 3;
    const CSize unit = dc.GetTextExtent(snap.xUnit);
    // The unit's place at the right end is reserved before any label is drawn, so labels give way
    // to it.
    const int unitLeft = layout.timeBar.right - unit.cx - 4;
    int freeFrom = layout.timeBar.left;
    for (int k = 0; k <= kHorizontalDivisions; ++k) {
        // With a view start of 1000 and 500 per division the labels run 1000, 1500, 2000 and so
        // on.
        const std::wstring text = FormatG(snap.viewStart + k * snap.timeDiv);
        const CSize size = dc.GetTextExtent(text);
        const int x = layout.plot.left + layout.plot.Width() * k / kHorizontalDivisions;
        const int left = std::clamp(x - size.cx / 2, layout.timeBar.left, layout.timeBar.right - size.cx);
        if (left < freeFrom || left + size.cx > unitLeft - 4)
            continue; // no room: the label would overlap another
        dc.TextOut(left, top, text);
        // Six pixels stay free after each label. One drawn at 100 and 30 wide lets the next start
        // at 136 at the earliest; a skipped label leaves this limit unchanged.
        freeFrom = left + size.cx + 6;
    }
    dc.TextOut(unitLeft, top, snap.xUnit);
}

void PaintList(CDC& dc, const GraphSnapshot& snap)
{
    const GraphLayout& layout = snap.layout;
    const CRect& list = layout.list;
    dc.SaveDC();
    dc.IntersectClipRect(list);
    dc.FillSolidRect(list, kPanelBackground);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kTextColor);
    const int h = layout.lineHeight, swatch = h / 2;
    // Columns: name (with its colour), unit, value per division, offset; the last three as wide as their
    // widest text, the name takes the rest.
    int widths[4] = {0, 0, 0, 0};
    for (int c = 1; c < 4; ++c)
        widths[c] = dc.GetTextExtent(snap.headers[c]).cx;
    for (const TrackView& t : snap.tracks) {
        widths[1] = std::max(widths[1], int(dc.GetTextExtent(t.unit).cx));
        widths[2] = std::max(widths[2], int(dc.GetTextExtent(FormatG(t.vscale)).cx));
        widths[3] = std::max(widths[3], int(dc.GetTextExtent(FormatG(t.offset)).cx));
    }
    int columns[4];
    // Columns are placed from the right edge inwards, so each position depends on the one after
    // it.
    columns[3] = list.right - widths[3] - 4;
    columns[2] = columns[3] - widths[2] - 8;
    columns[1] = columns[2] - widths[1] - 8;
    columns[0] = list.left + swatch + 6;
    // The name needs at least four line heights, 64 pixels for a line of 16; otherwise the
    // measured widths are dropped.
    if (columns[1] < columns[0] + 4 * h) {
        // Narrow: equal shares.
        const int width = list.right - columns[0];
        // The name gets two fifths and the others one fifth each. For a width of 200 the last
        // three columns start 80, 120 and 160 pixels after the name.
        for (int c = 1; c < 4; ++c)
            columns[c] = columns[0] + width * (c + 1) / 5;
    }
    auto cell = [&](int column, int top, const std::wstring& text) {
        const int right = column < 3 ? columns[column + 1] - 4 : list.right - 2;
        CRect r(columns[column], top, right, top + h);
        // DT_NOPREFIX keeps an ampersand in a track name as a plain character. Text too long for
        // its cell ends in an ellipsis, and the clip region set above bounds the whole list.
        dc.DrawText(text, &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS | DT_NOCLIP);
    };
    int top = list.top + 2;
    for (int c = 0; c < 4; ++c)
        cell(c, top, snap.headers[c]);
    top += h;
    CPen line(PS_SOLID, 0, kBandLineColor);
    CPen* old = dc.SelectObject(&line);
    Line(dc, list.left, top, list.right, top);
    dc.SelectObject(old);
    top += 2;
    // Hidden tracks keep their row, in a paler role colour shared with the band lines, so row
    // numbers equal indexes into the snapshot's tracks. HitListRow relies on this and on the
    // header height and gaps above.
    for (const TrackView& t : snap.tracks) {
        if (t.selected)
            dc.FillSolidRect(CRect(list.left, top, list.right, top + h), kSelectionColor);
        dc.FillSolidRect(list.left + 3, top + (h - swatch) / 2, swatch, swatch, t.color);
        dc.SetTextColor(t.visible ? kTextColor : kBandLineColor);
        cell(0, top, t.name);
        cell(1, top, t.unit);
        cell(2, top, FormatG(t.vscale));
        cell(3, top, FormatG(t.offset));
        top += h;
    }
    dc.RestoreDC(-1);
}

void PaintUserStrings(CDC& dc, const GraphSnapshot& snap)
{
    const std::vector<CRect> rects = UserStringRects(dc, snap);
    dc.SaveDC();
    dc.IntersectClipRect(snap.layout.plot);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(kTextColor);
    size_t i = 0;
    for (const auto& [index, s] : snap.userStrings) {
        // The rectangles follow the map's order, one per string. The index must advance before
        // empty texts are skipped, or later strings would take the wrong rectangle.
        const CRect& r = rects[i++];
        if (s.text.empty())
            continue;
        dc.FillSolidRect(r, kPlotBackground);
        dc.TextOut(r.left + 2, r.top, s.text);
    }
    dc.RestoreDC(-1);
}

// Projects the point onto the line and limits the foot to the segment. For a segment from (0,0) to
// (10,0) and the point (13,4), t is 1.3, cut to 1, and the distance is 5. A segment of zero length
// gives the distance to its single point.
double DistanceToSegment(CPoint p, CPoint a, CPoint b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}
} // namespace

// The size is in tenths of a point, so 80 means 8 points at the device's resolution. The font
// stays selected on return, so the caller must keep it alive while the device context uses it.
int SelectChartFont(CDC& dc, CFont& font)
{
    font.CreatePointFont(80, L"MS Shell Dlg", &dc);
    dc.SelectObject(&font);
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    return tm.tmHeight + tm.tmExternalLeading;
}

void PaintGraph(CDC& dc, const GraphSnapshot& snap)
{
    const GraphLayout& layout = snap.layout;
    dc.FillSolidRect(layout.plot, kPlotBackground);
    PaintGrid(dc, snap);
    // The selected track last, so that it lies on top.
    for (int pass = 0; pass < 2; ++pass)
        for (const TrackView& t : snap.tracks)
            if (t.band >= 0 && t.selected == (pass == 1))
                PaintTrace(dc, snap, t);
    if (snap.barsShown)
        PaintMeasureBars(dc, snap);
    PaintUserStrings(dc, snap);
    if (!layout.axis.IsRectEmpty())
        PaintAxisValues(dc, snap);
    if (!layout.timeBar.IsRectEmpty())
        PaintTimeBar(dc, snap);
    if (!layout.list.IsRectEmpty())
        PaintList(dc, snap);
    CPen frame(PS_SOLID, 0, kBandLineColor);
    CPen* old = dc.SelectObject(&frame);
    // Rectangle fills its inside with the selected brush; the null brush leaves the finished plot
    // visible. Pen and brush are put back before the local objects are destroyed.
    CBrush none = CBrush::Null();
    CBrush* oldBrush = dc.SelectObject(&none);
    dc.Rectangle(layout.plot.left, layout.plot.top, layout.plot.right, layout.plot.bottom);
    dc.SelectObject(oldBrush);
    dc.SelectObject(old);
}

std::vector<CRect> UserStringRects(CDC& dc, const GraphSnapshot& snap)
{
    std::vector<CRect> rects;
    const CRect& plot = snap.layout.plot;
    int freeFrom = plot.top;
    for (const auto& [index, s] : snap.userStrings) {
        const CSize size = dc.GetTextExtent(s.text.empty() ? std::wstring(L" ") : s.text);
        const int x = int(std::lround(s.x * snap.pixelScale)), y = int(std::lround(s.y * snap.pixelScale));
        // Only rows are compared, not horizontal positions. With texts 16 high, two strings that
        // both ask for y 10 occupy rows 10 to 26 and 26 to 42, even if they are far apart in x.
        const int top = std::max(plot.top + y, freeFrom);
        CRect r(plot.left + x, top, plot.left + x + size.cx + 4, top + size.cy);
        // An empty text takes no room from the strings after it, but still gets a rectangle so
        // that the result matches the map entry by entry.
        if (!s.text.empty())
            freeFrom = r.bottom;
        rects.push_back(r);
    }
    return rects;
}

// Returns bar 0 or 1, or -1 for no hit. Bar positions are fractional here, hence the extra half
// pixel. When both bars are equally near, bar 1 wins, which is also the one painted on top.
int HitMeasureBar(const GraphSnapshot& snap, CPoint point, int tolerance)
{
    if (!snap.barsShown || !snap.layout.plot.PtInRect(point))
        return -1;
    int best = -1;
    double bestDistance = tolerance + 0.5;
    for (int bar = 0; bar < 2; ++bar) {
        const double d = std::fabs(snap.XToPixel(snap.bars[bar]) - point.x);
        if (d <= bestDistance) {
            bestDistance = d;
            best = bar;
        }
    }
    return best;
}

// Measures to the lines between samples, not just to the samples, and considers only tracks whose
// band contains the point. At equal distance the later track wins. The returned pointer comes from
// the snapshot and is valid only as long as the model still holds that track.
const CTrack* HitTrace(const GraphSnapshot& snap, CPoint point, int tolerance)
{
    if (!snap.layout.plot.PtInRect(point))
        return nullptr;
    const CTrack* best = nullptr;
    double bestDistance = tolerance + 0.5;
    for (const TrackView& t : snap.tracks) {
        if (t.band < 0 || !snap.layout.bands[size_t(t.band)].PtInRect(point))
            continue;
        const std::vector<CPoint> pixels = TracePixels(snap, t);
        for (size_t i = 0; i < pixels.size(); ++i) {
            // The last point is paired with itself, so a trace of a single pixel can be hit too.
            const double d = DistanceToSegment(point, pixels[i], pixels[i + 1 < pixels.size() ? i + 1 : i]);
            if (d <= bestDistance) {
                bestDistance = d;
                best = t.track;
            }
        }
    }
    return best;
}

const CTrack* HitListRow(const GraphSnapshot& snap, CPoint point)
{
    const CRect& list = snap.layout.list;
    if (!list.PtInRect(point))
        return nullptr;
    // Mirrors the row positions of PaintList. With the list at 0 and a line height of 16 the first
    // row covers y 20 to 35, and y 36 falls in the second.
    const int firstRow = list.top + 2 + snap.layout.lineHeight + 2;
    if (point.y < firstRow)
        return nullptr;
    const size_t row = size_t((point.y - firstRow) / snap.layout.lineHeight);
    return row < snap.tracks.size() ? snap.tracks[row].track : nullptr;
}
} // namespace qe::drawing
