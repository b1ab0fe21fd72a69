/*
 * Draws lines, shapes, fills and block transfers directly into the pixels of m_image. Thin lines,
 * rectangles and blits change pixels as they walk over them, while wide lines, polygons, ellipses
 * and focus frames first collect their coverage in a Mask that ApplyMask mixes into the image in
 * one pass. That pass matters for XOR and NOT: a pixel covered by two overlapping strokes would
 * otherwise be inverted twice and vanish. Pixel work is bracketed by BeginPixelAccess before the
 * first read or write and EndPixelAccess with the changed area, so that a derived class can keep
 * its own copy in step. With no image selected, drawing has no effect.
 */
#include "os/ImageDC.h"

#include <algorithm>
#include <cmath>

namespace qe {
namespace {
constexpr std::uint32_t kWhite = 0xFFFFFF;

// Gives the brush's pixel at a device position. Patterns depend on x and y alone, not on the
// shape, so neighbouring fills join without a seam and a repeated fill meets the same pattern.
std::uint32_t BrushPixel(const DevBrush& brush, int x, int y)
{
    if (brush.kind == BrushKind::Halftone)
        return HalftoneWhite(x, y) ? kWhite : 0;
    // Without a background the gaps would come out in the line colour here, so callers ask
    // BrushCovers first and skip those pixels.
    if (brush.kind == BrushKind::Hatch && !HatchInk(brush.hatch, x, y))
        return PixelOf(brush.hatchBackground.value_or(brush.color));
    return PixelOf(brush.color);
}

// Whether the brush changes the pixel: a hatch without background leaves the pixels between its lines.
bool BrushCovers(const DevBrush& brush, int x, int y)
{
    return brush.kind != BrushKind::Hatch || brush.hatchBackground || HatchInk(brush.hatch, x, y);
}

// Whether a pen of the style sets the n-th pixel along its line.
bool PenDashOn(int style, int n)
{
    switch (style) {
    case PS_DASH:
        // The period is 24 pixels: n = 0 to 17 are drawn, 18 to 23 are the gap, and n = 24 starts
        // the next dash.
        return n % 24 < 18;
    case PS_DOT:
        return n % 6 < 3;
    case PS_DASHDOT:
        // One period of 30 is a dash at 0 to 17, a gap at 18 to 23, a dot at 24 to 26 and a gap at
        // 27 to 29.
        return n % 30 < 18 || (n % 30 >= 24 && n % 30 < 27);
    default:
        return true;
    }
}

// Bresenham from a to b; the last point is left out; dashed styles skip their gaps.
template <class Fn> void ForEachLinePixel(CPoint a, CPoint b, int style, Fn&& fn)
{
    int dx = std::abs(b.x - a.x), sx = a.x < b.x ? 1 : -1;
    int dy = -std::abs(b.y - a.y), sy = a.y < b.y ? 1 : -1;
    // dy is held negative, so err balances the two axes in a single sum. From (0,0) to (3,1), dx =
    // 3, dy = -1 and err starts at 2; the visited pixels are (0,0), (1,0) and (2,1), and the loop
    // stops on reaching (3,1).
    int err = dx + dy;
    int x = a.x, y = a.y, n = 0;
    while (!(x == b.x && y == b.y)) {
        if (style == PS_SOLID || PenDashOn(style, n))
            fn(x, y);
        // Counts gap pixels too, otherwise a dash pattern would never leave its first gap. The
        // count starts at 0 for each call, so each segment of a polyline begins its pattern anew.
        ++n;
        // Both tests below must use the error from before either step. Reusing the updated err
        // would spoil the choice of diagonal moves.
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// Approximates the ellipse by a polygon whose points lie on the outermost pixels inside the
// rectangle. For left 0 and right 10 the centre is 4.5 and the radius 4.5, so x runs from 0 to 9
// and the right edge stays out.
std::vector<CPoint> EllipsePoints(const CRect& r)
{
    std::vector<CPoint> pts;
    const double cx = (r.left + r.right - 1) / 2.0;
    const double cy = (r.top + r.bottom - 1) / 2.0;
    const double rx = (r.Width() - 1) / 2.0;
    const double ry = (r.Height() - 1) / 2.0;
    // The number of segments grows with the size: a 10 by 10 rectangle gives int(4.5 + 4.5) * 2 =
    // 18. The lower limit keeps tiny ellipses closed shapes and n above zero for the division; the
    // upper one bounds the work for huge ones.
    const int n = std::clamp(int(rx + ry) * 2, 8, 720);
    for (int i = 0; i <= n; ++i) {
        const double t = 2 * M_PI * i / n;
        pts.push_back({int(std::lround(cx + rx * std::cos(t))), int(std::lround(cy + ry * std::sin(t)))});
    }
    return pts;
}
} // namespace

// Masking with kWhite keeps the top byte zero, which comparisons of whole pixels, such as the key
// test in DevTransparentBlt, depend on. XOR undoes itself: 0x123456 with a white pen becomes
// 0xEDCBA9, and a second pass restores 0x123456. R2_NOT ignores the pen, and modes not listed
// simply store it.
std::uint32_t MixPixel(std::uint32_t pixel, std::uint32_t pen, int rop2)
{
    switch (rop2) {
    case R2_XORPEN:
        return (pixel ^ pen) & kWhite;
    case R2_NOT:
        return ~pixel & kWhite;
    case R2_NOTXORPEN:
        return ~(pixel ^ pen) & kWhite;
    default:
        return pen & kWhite;
    }
}

// The image passed in is not held by m_keep, so the caller must keep it alive for as long as this
// context draws into it.
CImageDC::CImageDC(PixelImage* image, DeviceCaps caps) : CDC(caps), m_image(image) {}

CSize CImageDC::DevSize() const
{
    return m_image ? CSize(m_image->width, m_image->height) : CSize();
}

// m_keep shares ownership of the pixels, so m_image stays valid while the bitmap is selected even
// if the CBitmap goes away. Null clears both, and also drops an image given to the constructor.
void CImageDC::DevSelectBitmap(CBitmap* bitmap)
{
    m_keep = bitmap ? bitmap->Image() : nullptr;
    m_image = m_keep.get();
}

// Clipping happens once, here: the mask holds no cells outside DeviceClip, so ApplyMask can
// address the image without testing each pixel. Code that fills the mask must stay inside
// mask.box, because At does not check its arguments.
CImageDC::Mask CImageDC::MakeMask(CRect box) const
{
    Mask mask;
    mask.box = CRect::Intersect(box, DeviceClip());
    mask.cover.assign(std::size_t(std::max(0, mask.box.Width())) * std::max(0, mask.box.Height()), 0);
    return mask;
}

// Stamps a width by width square at each pixel of the line. Squares overlap heavily, which does no
// harm because a cell is only set to 2 again.
void CImageDC::MaskLine(Mask& mask, CPoint a, CPoint b, int width, int style) const
{
    // The division rounds toward zero, so even widths get their extra pixel to the right and
    // below: width 3 gives -1 to 1, width 4 gives -1 to 2.
    const int lo = -(width - 1) / 2, hi = width / 2;
    ForEachLinePixel(a, b, style, [&](int x, int y) {
        for (int oy = lo; oy <= hi; ++oy)
            for (int ox = lo; ox <= hi; ++ox)
                if (mask.box.PtInRect({x + ox, y + oy}))
                    mask.At(x + ox, y + oy) = 2;
    });
}

void CImageDC::MaskPolygonFill(Mask& mask, const std::vector<CPoint>& pts) const
{
    // Scan lines through the pixel centres; alternate (even-odd) filling.
    std::vector<double> xs;
    for (int y = mask.box.top; y < mask.box.bottom; ++y) {
        // Points have whole coordinates, so a scan line at y + 0.5 never passes through a vertex.
        // A horizontal edge has both ends on one side and is skipped below, which also keeps q.y -
        // p.y from being zero in the division.
        const double cy = y + 0.5;
        xs.clear();
        for (std::size_t i = 0; i < pts.size(); ++i) {
            const CPoint p = pts[i], q = pts[(i + 1) % pts.size()];
            if ((p.y <= cy) == (q.y <= cy))
                continue;
            xs.push_back(p.x + (cy - p.y) * double(q.x - p.x) / double(q.y - p.y));
        }
        // Edges are met in point order, not from left to right; the pairs taken below are inside
        // spans only once the crossings are sorted.
        std::sort(xs.begin(), xs.end());
        for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
            // A pixel belongs to the span when its centre does. Crossings at 0 and 4 give x0 =
            // ceil(-0.5) = 0 and x1 = ceil(3.5) = 4, so pixels 0 to 3 are filled and shapes
            // sharing an edge do not overlap.
            const int x0 = std::max(mask.box.left, int(std::ceil(xs[i] - 0.5)));
            const int x1 = std::min(mask.box.right, int(std::ceil(xs[i + 1] - 0.5)));
            for (int x = x0; x < x1; ++x)
                if (mask.At(x, y) == 0)
                    mask.At(x, y) = 1;
        }
    }
}

// Mixes each covered cell once, with the pen for 2 and the brush for 1. The outline therefore lies
// over the fill, and the fill is never mixed beneath it.
void CImageDC::ApplyMask(const Mask& mask, const DevPen& pen, const DevBrush& brush, int rop2)
{
    if (!m_image || mask.box.IsRectEmpty())
        return;
    BeginPixelAccess();
    const std::uint32_t penPixel = PixelOf(pen.color);
    const int w = mask.box.Width();
    for (int y = mask.box.top; y < mask.box.bottom; ++y) {
        const std::uint8_t* row = &mask.cover[std::size_t(y - mask.box.top) * w];
        for (int x = mask.box.left; x < mask.box.right; ++x) {
            const std::uint8_t c = row[x - mask.box.left];
            if (c == 0)
                continue;
            if (c == 1 && !BrushCovers(brush, x, y))
                continue;
            std::uint32_t& p = m_image->At(x, y);
            p = MixPixel(p, c == 2 ? penPixel : BrushPixel(brush, x, y), rop2);
        }
    }
    EndPixelAccess(mask.box);
}

void CImageDC::DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int rop2)
{
    if (pen.IsNull() || points.size() < 2)
        return;
    if (pen.width == 1) {
        // Thin lines go straight to the pixels: Bresenham visits each pixel of a segment once and leaves out
        // the last point, so joined segments do not mix a pixel twice.
        if (!m_image)
            return;
        BeginPixelAccess();
        const CRect clip = DeviceClip();
        const std::uint32_t penPixel = PixelOf(pen.color);
        // Starts inside out, so the first drawn pixel sets all four sides. If everything is
        // clipped away or falls in gaps it stays empty, and no change is reported.
        CRect changed(clip.right, clip.bottom, clip.left, clip.top);
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            ForEachLinePixel(points[i], points[i + 1], pen.style, [&](int x, int y) {
                // Clipping pixel by pixel, instead of shortening the segment, keeps the line's
                // slope steps and dash phase the same whatever the clip is, so a partial repaint
                // matches the earlier drawing.
                if (!clip.PtInRect({x, y}))
                    return;
                std::uint32_t& p = m_image->At(x, y);
                p = MixPixel(p, penPixel, rop2);
                changed = {std::min(changed.left, x), std::min(changed.top, y), std::max(changed.right, x + 1),
                           std::max(changed.bottom, y + 1)};
            });
        if (!changed.IsRectEmpty())
            EndPixelAccess(changed);
        return;
    }
    CRect box(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const CPoint& p : points)
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    // The right and bottom found above are the largest coordinates themselves, while a box leaves
    // its edge out. Growing by the full width covers both that pixel and the overhang of the pen,
    // which is at most width / 2.
    box.InflateRect(pen.width, pen.width);
    Mask mask = MakeMask(box);
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        MaskLine(mask, points[i], points[i + 1], pen.width, pen.style);
    ApplyMask(mask, pen, {}, rop2);
}

void CImageDC::DevPolygon(const std::vector<CPoint>& points, const DevPen& pen, const DevBrush& brush, int rop2)
{
    if (points.size() < 2)
        return;
    CRect box(points[0].x, points[0].y, points[0].x, points[0].y);
    for (const CPoint& p : points)
        box = {std::min(box.left, p.x), std::min(box.top, p.y), std::max(box.right, p.x), std::max(box.bottom, p.y)};
    box.InflateRect(pen.width + 1, pen.width + 1);
    Mask mask = MakeMask(box);
    // The index wraps, so the last point is joined to the first. Each edge leaves out its end
    // point, which the next edge draws as its start.
    if (!pen.IsNull())
        for (std::size_t i = 0; i < points.size(); ++i)
            MaskLine(mask, points[i], points[(i + 1) % points.size()], pen.width, pen.style);
    if (!brush.IsNull())
        MaskPolygonFill(mask, points);
    ApplyMask(mask, pen, brush, rop2);
}

void CImageDC::DevRectangle(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2)
{
    if (rect.IsRectEmpty() || !m_image)
        return;
    // Frame and inside are apart, so every pixel is mixed once.
    const CRect r = CRect::Intersect(rect, DeviceClip());
    if (r.IsRectEmpty())
        return;
    BeginPixelAccess();
    const int w = pen.IsNull() ? 0 : pen.width;
    const std::uint32_t penPixel = PixelOf(pen.color);
    const bool solidBrush = brush.kind == BrushKind::Solid;
    const std::uint32_t brushPixel = PixelOf(brush.color);
    for (int y = r.top; y < r.bottom; ++y) {
        std::uint32_t* row = &m_image->At(0, y);
        // Edges are measured from the unclipped rect, so a clip that cuts through the shape does
        // not grow a frame along the cut. For top 0, bottom 10 and w = 2, rows 0, 1, 8 and 9 are
        // frame; w = 0 makes no pixel an edge.
        const bool edgeRow = y < rect.top + w || y >= rect.bottom - w;
        for (int x = r.left; x < r.right; ++x) {
            const bool edge = edgeRow || x < rect.left + w || x >= rect.right - w;
            if (edge) {
                // The sum of both offsets advances by one along any side, so it serves as the dash
                // position for horizontal and vertical edges alike. Gap pixels are left as they
                // are, not filled with the brush.
                if (pen.style == PS_SOLID || PenDashOn(pen.style, (x - rect.left) + (y - rect.top)))
                    row[x] = MixPixel(row[x], penPixel, rop2);
            } else if (!brush.IsNull() && (solidBrush || BrushCovers(brush, x, y))) {
                row[x] = MixPixel(row[x], solidBrush ? brushPixel : BrushPixel(brush, x, y), rop2);
            }
        }
    }
    EndPixelAccess(r);
}

void CImageDC::DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2)
{
    if (rect.IsRectEmpty())
        return;
    DevPolygon(EllipsePoints(rect), pen, brush, rop2);
}

void CImageDC::DevFillSolid(const CRect& rect, COLORREF color)
{
    if (!m_image)
        return;
    // Bounds the fill to the image, since the rows are written through raw pointers from At.
    const CRect r = CRect::Intersect(rect, CRect(0, 0, m_image->width, m_image->height));
    BeginPixelAccess();
    const std::uint32_t p = PixelOf(color);
    for (int y = r.top; y < r.bottom; ++y)
        std::fill_n(&m_image->At(r.left, y), r.Width(), p);
    EndPixelAccess(r);
}

void CImageDC::DevSetPixel(CPoint p, COLORREF color)
{
    if (!m_image || !m_image->Contains(p.x, p.y))
        return;
    BeginPixelAccess();
    m_image->At(p.x, p.y) = PixelOf(color);
    EndPixelAccess(CRect(p.x, p.y, p.x + 1, p.y + 1));
}

// Returns CLR_INVALID outside the image or without one. Reading also needs BeginPixelAccess, which
// is not const, because a derived class may first have to bring the pixels up to date; nothing
// changes, so no EndPixelAccess follows.
COLORREF CImageDC::DevGetPixel(CPoint p) const
{
    if (!m_image || !m_image->Contains(p.x, p.y))
        return CLR_INVALID;
    const_cast<CImageDC*>(this)->BeginPixelAccess();
    return ColorOfPixel(m_image->At(p.x, p.y));
}

void CImageDC::DevFocusRect(const CRect& rect)
{
    // A dotted frame, every other pixel inverted.
    Mask mask = MakeMask(rect);
    for (int y = mask.box.top; y < mask.box.bottom; ++y)
        for (int x = mask.box.left; x < mask.box.right; ++x) {
            // Compared with rect, not the clipped box, so clipping adds no false edges. The dots
            // follow the device origin, so a second call with the same rect and clip inverts the
            // same pixels and removes the frame.
            const bool edge = x == rect.left || x == rect.right - 1 || y == rect.top || y == rect.bottom - 1;
            if (edge && HalftoneWhite(x, y))
                mask.At(x, y) = 2;
        }
    ApplyMask(mask, {}, {}, R2_NOT);
}

void CImageDC::DevPatBlt(const CRect& rect, const DevBrush& brush, DWORD rop)
{
    if (!m_image || brush.IsNull())
        return;
    const CRect r = CRect::Intersect(rect, CRect(0, 0, m_image->width, m_image->height));
    BeginPixelAccess();
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (!BrushCovers(brush, x, y))
                continue;
            std::uint32_t& p = m_image->At(x, y);
            switch (rop) {
            case PATINVERT:
                // With the halftone brush, white cells invert the pixel and black cells, being 0,
                // leave it alone; the same call again restores the image.
                p = (p ^ BrushPixel(brush, x, y)) & kWhite;
                break;
            case DSTINVERT:
                p = ~p & kWhite;
                break;
            default:
                p = BrushPixel(brush, x, y);
                break;
            }
        }
    EndPixelAccess(r);
}

bool CImageDC::DevBitBlt(const CRect& dest, CDC& source, CPoint sourceOrigin, DWORD rop)
{
    PixelImage* src = source.Pixels();
    if (!m_image || !src)
        return false;
    // The source may also be a context whose pixels are cached elsewhere, so it must be brought up
    // to date before it is read.
    if (auto* image = dynamic_cast<CImageDC*>(&source))
        image->BeginPixelAccess();
    const CRect d = CRect::Intersect(dest, DeviceClip());
    if (d.IsRectEmpty())
        return true;
    BeginPixelAccess();
    // Through a copy, so that source and destination may overlap in one image.
    std::vector<std::uint32_t> row(std::size_t(d.Width()));
    for (int y = d.top; y < d.bottom; ++y) {
        // Offsets count from the unclipped dest, so clipping does not shift the picture: with
        // dest.left = -5 and sourceOrigin.x = 0, the first visible column x = 0 reads source
        // column 5.
        const int sy = sourceOrigin.y + (y - dest.top);
        for (int x = d.left; x < d.right; ++x) {
            const int sx = sourceOrigin.x + (x - dest.left);
            row[std::size_t(x - d.left)] = src->Contains(sx, sy) ? src->At(sx, sy) : m_image->At(x, y);
        }
        for (int x = d.left; x < d.right; ++x) {
            std::uint32_t& p = m_image->At(x, y);
            const std::uint32_t s = row[std::size_t(x - d.left)];
            p = rop == SRCINVERT ? (p ^ s) & kWhite : s;
        }
    }
    EndPixelAccess(d);
    // Any other operation code has been carried out as a plain copy, and false tells the caller
    // that it was not applied as asked.
    return rop == SRCCOPY || rop == SRCINVERT;
}

bool CImageDC::DevStretchBlt(const CRect& dest, CDC& source, const CRect& sourceRect, DWORD rop)
{
    PixelImage* src = source.Pixels();
    if (!m_image || !src || dest.IsRectEmpty() || sourceRect.IsRectEmpty())
        return false;
    if (auto* image = dynamic_cast<CImageDC*>(&source))
        image->BeginPixelAccess();
    const CRect d = CRect::Intersect(dest, DeviceClip());
    if (d.IsRectEmpty())
        return true;
    BeginPixelAccess();
    // Nearest source pixel for each destination pixel, read before any is written (source and destination may
    // share the image).
    std::vector<std::uint32_t> block(std::size_t(d.Width()) * d.Height());
    for (int y = d.top; y < d.bottom; ++y) {
        // Scales the offset in the destination to the source, rounding down: going from 2 rows to
        // 4, offsets 0, 1, 2, 3 read rows 0, 0, 1, 1. The product is formed in 64 bits so large
        // sizes cannot overflow it, and the empty check above rules out a zero divisor.
        const int sy = sourceRect.top + int((long long)(y - dest.top) * sourceRect.Height() / dest.Height());
        for (int x = d.left; x < d.right; ++x) {
            const int sx = sourceRect.left + int((long long)(x - dest.left) * sourceRect.Width() / dest.Width());
            block[std::size_t(y - d.top) * d.Width() + (x - d.left)] =
                src->Contains(sx, sy) ? src->At(sx, sy) : m_image->At(x, y);
        }
    }
    for (int y = d.top; y < d.bottom; ++y)
        for (int x = d.left; x < d.right; ++x) {
            std::uint32_t& p = m_image->At(x, y);
            const std::uint32_t s = block[std::size_t(y - d.top) * d.Width() + (x - d.left)];
            p = rop == SRCINVERT ? (p ^ s) & kWhite : s;
        }
    EndPixelAccess(d);
    return rop == SRCCOPY || rop == SRCINVERT;
}

// Copies with nearest-pixel scaling and leaves the destination alone wherever the source has the
// transparent colour or no pixel at all.
bool CImageDC::DevTransparentBlt(const CRect& dest, CDC& source, const CRect& sourceRect, COLORREF transparent)
{
    PixelImage* src = source.Pixels();
    if (!m_image || !src || dest.IsRectEmpty() || sourceRect.IsRectEmpty())
        return false;
    if (auto* image = dynamic_cast<CImageDC*>(&source))
        image->BeginPixelAccess();
    const CRect d = CRect::Intersect(dest, DeviceClip());
    // The key is converted to the image's pixel layout once, so the loop compares plain numbers.
    // The match is exact: a colour that differs by one in a single channel is copied.
    const std::uint32_t key = PixelOf(transparent);
    BeginPixelAccess();
    for (int y = d.top; y < d.bottom; ++y) {
        const int sy = sourceRect.top + (y - dest.top) * sourceRect.Height() / dest.Height();
        for (int x = d.left; x < d.right; ++x) {
            const int sx = sourceRect.left + (x - dest.left) * sourceRect.Width() / dest.Width();
            if (!src->Contains(sx, sy))
                continue;
            const std::uint32_t s = src->At(sx, sy);
            if (s != key)
                m_image->At(x, y) = s;
        }
    }
    EndPixelAccess(d);
    return true;
}
} // namespace qe
