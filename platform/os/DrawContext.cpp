/*
 * Turns drawing calls given in logical units into primitives on device pixels, using the mapping,
 * clip, colours and selected objects held in one state struct. A shape is mapped by ToDevice, its
 * pen, brush and font are resolved to pixel sizes, and the result goes to a virtual Dev function
 * that paints or measures. Text takes a longer path: DrawText strips prefixes, breaks and fits the
 * lines by measuring them, then sends each through TextOut. SaveDC and RestoreDC copy the whole
 * state, so temporary changes to clip, alignment or mapping go between them. CMemDC builds on the
 * same calls to draw into an off-screen bitmap and copy it to its target on destruction.
 */
#include "os/DrawContext.h"

#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <utility>

#include "os/NoCase.h"

namespace qe {
namespace {
// Default font of a fresh context: the dialog font at 8 points on a 96 dpi screen.
constexpr int kDefaultCharHeight = 11;

// Rounds to the nearest integer, halves away from zero: 5/2 gives 3 and -5/2 gives -3. A zero
// denominator gives 0, so a degenerate extent collapses coordinates instead of dividing by zero.
int RoundDiv(long long num, long long den)
{
    if (den == 0)
        return 0;
    double v = double(num) / double(den);
    return int(std::lround(v));
}

// Removes the mnemonic markers of dialog text: "&File" becomes "File", "A && B" becomes "A & B",
// and a lone "&" at the end is dropped.
std::wstring StripPrefixes(std::wstring_view text)
{
    std::wstring out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'&' && i + 1 < text.size())
            ++i; // "&&" gives "&", "&x" gives "x"
        else if (text[i] == L'&')
            continue;
        out += text[i];
    }
    return out;
}
} // namespace

// A linear search over the table; a face that is not listed comes back unchanged, so the device
// gets its own name.
std::wstring FontFamilyOf(std::wstring_view face)
{
    static const std::pair<const wchar_t*, const wchar_t*> kFamilies[] = {
        {L"Courier", L"monospace"},         {L"Courier New", L"monospace"},
        {L"Consolas", L"monospace"},        {L"Lucida Console", L"monospace"},
        {L"Arial", L"sans-serif"},          {L"MS Shell Dlg", L"sans-serif"},
        {L"MS Shell Dlg 2", L"sans-serif"}, {L"Tahoma", L"sans-serif"},
        {L"Segoe UI", L"sans-serif"},       {L"Microsoft Sans Serif", L"sans-serif"},
        {L"Times New Roman", L"serif"},     {L"", L"sans-serif"},
    };
    for (const auto& [name, family] : kFamilies)
        if (EqualsNoCase(face, name))
            return family;
    return std::wstring(face);
}

// The size is in tenths of a point, and 720 of those make an inch. Without a context the height is
// worked out for 96 dpi.
bool CFont::CreatePointFont(int pointSizeTenths, const std::wstring& face, const CDC* dc)
{
    const int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
    LOGFONT lf;
    // Negative means character height rather than cell height, the distinction DeviceFont makes.
    // For 8 points at 96 dpi: 80 * 96 / 720 = 10.67, rounded to 11, so lfHeight is -11.
    lf.lfHeight = -RoundDiv((long long)pointSizeTenths * dpi, 720);
    // A longer name is cut to 31 characters, which leaves room for the terminator written below.
    std::size_t n = std::min<std::size_t>(face.size(), 31);
    face.copy(lf.lfFaceName, n);
    lf.lfFaceName[n] = 0;
    return CreateFontIndirect(lf);
}

CDC::CDC(DeviceCaps caps) : m_caps(caps) {}
CDC::~CDC() = default;

// --- state ---

CPoint CDC::MoveTo(int x, int y)
{
    CPoint old = m_state.position;
    m_state.position = {x, y};
    return old;
}

bool CDC::LineTo(int x, int y)
{
    // Both ends are mapped before the current position is overwritten, since the line starts from
    // the old one. The position moves even when a null pen draws nothing.
    std::vector<CPoint> pts{ToDevice(m_state.position), ToDevice(CPoint(x, y))};
    m_state.position = {x, y};
    DevPen pen = DevicePen();
    if (!pen.IsNull())
        DevPolyline(pts, pen, m_state.rop2);
    return true;
}

// The context keeps only the pointer and does not own the object, so a pen must outlive its
// selection; the same holds for brushes, fonts and bitmaps.
CPen* CDC::SelectObject(CPen* pen)
{
    return std::exchange(m_state.pen, pen);
}
CBrush* CDC::SelectObject(CBrush* brush)
{
    return std::exchange(m_state.brush, brush);
}
CFont* CDC::SelectObject(CFont* font)
{
    return std::exchange(m_state.font, font);
}
CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // The bitmap is kept outside the saved state, so RestoreDC does not bring an earlier one back;
    // the caller has to select it again.
    CBitmap* old = std::exchange(m_bitmap, bitmap);
    DevSelectBitmap(bitmap);
    return old;
}

const CPen& CDC::CurrentPen() const
{
    // Width 0 makes DevicePen answer one device pixel whatever the mapping scale.
    static const CPen kDefault(PS_SOLID, 0, RGB(0, 0, 0));
    return m_state.pen ? *m_state.pen : kDefault;
}
const CBrush& CDC::CurrentBrush() const
{
    static const CBrush kDefault(RGB(255, 255, 255));
    return m_state.brush ? *m_state.brush : kDefault;
}
LOGFONT CDC::CurrentLogFont() const
{
    if (m_state.font)
        return m_state.font->LogFont();
    LOGFONT lf;
    lf.lfHeight = -kDefaultCharHeight;
    return lf;
}

int CDC::SaveDC()
{
    m_saved.push_back(m_state);
    // The level is the stack's size after the push, so the first save answers 1 and is found at
    // index 0.
    return int(m_saved.size());
}

bool CDC::RestoreDC(int level)
{
    // Counts back from the newest level: with three saved, -1 becomes 3 + 1 - 1 = 3 and -3 becomes
    // 1. Level 0 fails the range check below.
    if (level < 0)
        level = int(m_saved.size()) + 1 + level;
    if (level < 1 || level > int(m_saved.size()))
        return false;
    m_state = m_saved[level - 1];
    // The restored level is dropped along with the later ones, so each saved level can be restored
    // once.
    m_saved.resize(level - 1);
    return true;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    return std::exchange(m_state.textColor, color);
}
COLORREF CDC::SetBkColor(COLORREF color)
{
    return std::exchange(m_state.bkColor, color);
}
int CDC::SetBkMode(int mode)
{
    return std::exchange(m_state.bkMode, mode);
}
unsigned CDC::SetTextAlign(unsigned align)
{
    return std::exchange(m_state.textAlign, align);
}
int CDC::SetROP2(int mode)
{
    return std::exchange(m_state.rop2, mode);
}

// The clip is stored in device pixels, so changing the mapping afterwards does not move it.
void CDC::SelectClipRect(const CRect* rect)
{
    if (!rect) {
        m_state.clip.reset();
        return;
    }
    // An axis that runs backwards swaps the mapped corners; they are put in order before the
    // rectangle serves as a clip.
    CRect d = ToDevice(*rect);
    d.NormalizeRect();
    m_state.clip = d;
}

void CDC::IntersectClipRect(const CRect& rect)
{
    CRect d = ToDevice(rect);
    d.NormalizeRect();
    // Starts from the effective clip, so the result can only shrink; without a clip set it is cut
    // from the whole device.
    m_state.clip = CRect::Intersect(DeviceClip(), d);
}

// The clip that the fills use. Cutting it to the device's size here lets SelectClipRect accept a
// rectangle that reaches beyond the surface.
CRect CDC::DeviceClip() const
{
    CSize size = DevSize();
    CRect whole(0, 0, size.cx, size.cy);
    return m_state.clip ? CRect::Intersect(*m_state.clip, whole) : whole;
}

CRect CDC::GetClipBox() const
{
    CRect r = DeviceClip();
    DPtoLP(&r);
    r.NormalizeRect();
    return r;
}

// --- mapping ---

int CDC::SetMapMode(int mode)
{
    int old = m_state.mapMode;
    m_state.mapMode = mode;
    // MM_TEXT means one unit per pixel, so the extents go back to 1:1 while both origins stay. The
    // extent setters do nothing in this mode, so the mapping mode has to be set before the
    // extents.
    if (mode == MM_TEXT) {
        m_state.windowExt = {1, 1};
        m_state.viewportExt = {1, 1};
    }
    return old;
}
CPoint CDC::SetWindowOrg(int x, int y)
{
    return std::exchange(m_state.windowOrg, CPoint(x, y));
}
CPoint CDC::SetViewportOrg(int x, int y)
{
    return std::exchange(m_state.viewportOrg, CPoint(x, y));
}
CSize CDC::SetWindowExt(int cx, int cy)
{
    CSize old = GetWindowExt();
    // A zero extent is refused because the extents are divisors in the conversions; the old value
    // stays in force and is answered either way.
    if (m_state.mapMode != MM_TEXT && cx != 0 && cy != 0)
        m_state.windowExt = {cx, cy};
    return old;
}
CSize CDC::SetViewportExt(int cx, int cy)
{
    CSize old = GetViewportExt();
    if (m_state.mapMode != MM_TEXT && cx != 0 && cy != 0)
        m_state.viewportExt = {cx, cy};
    return old;
}
CSize CDC::GetWindowExt() const
{
    return m_state.windowExt;
}

// The shrunken extent is worked out on each call and never stored, so a later change of either
// extent starts from the values as set. Example: window 100 x 100 and viewport 200 x 400 give
// scales 2 and 4, so cy becomes 2 * 100 = 200.
CSize CDC::GetViewportExt() const
{
    CSize v = m_state.viewportExt;
    if (m_state.mapMode != MM_ISOTROPIC)
        return v;
    // Both axes take the smaller scale; the signs stay as set.
    const CSize w = m_state.windowExt;
    const double sx = std::abs(double(v.cx) / w.cx);
    const double sy = std::abs(double(v.cy) / w.cy);
    if (sx > sy)
        v.cx = (v.cx < 0 ? -1 : 1) * int(std::lround(sy * std::abs(w.cx)));
    else if (sy > sx)
        v.cy = (v.cy < 0 ? -1 : 1) * int(std::lround(sx * std::abs(w.cy)));
    return v;
}

// Subtracts the window origin, scales by viewport over window extent and adds the viewport origin.
// With a window extent of 1000, a viewport extent of 96 and zero origins, 500 maps to 48. The
// product is taken in 64 bits so that large extents do not overflow an int.
CPoint CDC::ToDevice(CPoint p) const
{
    const CSize w = m_state.windowExt;
    const CSize v = GetViewportExt();
    return {RoundDiv((long long)(p.x - m_state.windowOrg.x) * v.cx, w.cx) + m_state.viewportOrg.x,
            RoundDiv((long long)(p.y - m_state.windowOrg.y) * v.cy, w.cy) + m_state.viewportOrg.y};
}

// Maps the two corners separately, so the result is reversed on a flipped axis. Callers that need
// left < right normalise it themselves.
CRect CDC::ToDevice(const CRect& r) const
{
    CPoint a = ToDevice(r.TopLeft());
    CPoint b = ToDevice(r.BottomRight());
    return {a.x, a.y, b.x, b.y};
}

// For lengths, not positions: the origins are left out. The result is negative when the axis is
// flipped, which is why callers take its absolute value.
int CDC::ScaleX(int logical) const
{
    return RoundDiv((long long)logical * GetViewportExt().cx, m_state.windowExt.cx);
}
int CDC::ScaleY(int logical) const
{
    return RoundDiv((long long)logical * GetViewportExt().cy, m_state.windowExt.cy);
}

void CDC::LPtoDP(CPoint* points, int count) const
{
    for (int i = 0; i < count; ++i)
        points[i] = ToDevice(points[i]);
}
void CDC::LPtoDP(CRect* rect) const
{
    *rect = ToDevice(*rect);
}
void CDC::LPtoDP(CSize* size) const
{
    *size = {ScaleX(size->cx), ScaleY(size->cy)};
}

// The inverse of ToDevice, with extents and origins swapped. Because both directions round, a
// point taken there and back can shift when the scale is not 1:1.
void CDC::DPtoLP(CPoint* points, int count) const
{
    const CSize w = m_state.windowExt;
    const CSize v = GetViewportExt();
    for (int i = 0; i < count; ++i) {
        CPoint& p = points[i];
        p = {RoundDiv((long long)(p.x - m_state.viewportOrg.x) * w.cx, v.cx) + m_state.windowOrg.x,
             RoundDiv((long long)(p.y - m_state.viewportOrg.y) * w.cy, v.cy) + m_state.windowOrg.y};
    }
}
void CDC::DPtoLP(CRect* rect) const
{
    CPoint pts[2] = {rect->TopLeft(), rect->BottomRight()};
    DPtoLP(pts, 2);
    *rect = {pts[0].x, pts[0].y, pts[1].x, pts[1].y};
}
void CDC::DPtoLP(CSize* size) const
{
    const CSize w = m_state.windowExt;
    const CSize v = GetViewportExt();
    *size = {RoundDiv((long long)size->cx * w.cx, v.cx), RoundDiv((long long)size->cy * w.cy, v.cy)};
}

// Sizes left at 0 in the caps fall back in steps: the paper size to the printable size, and that
// to the device's own size.
int CDC::GetDeviceCaps(int index) const
{
    const CSize size = DevSize();
    switch (index) {
    case LOGPIXELSX:
        return m_caps.logPixelsX;
    case LOGPIXELSY:
        return m_caps.logPixelsY;
    case HORZRES:
        return m_caps.horzRes ? m_caps.horzRes : size.cx;
    case VERTRES:
        return m_caps.vertRes ? m_caps.vertRes : size.cy;
    case PHYSICALWIDTH:
        return m_caps.physicalWidth ? m_caps.physicalWidth : GetDeviceCaps(HORZRES);
    case PHYSICALHEIGHT:
        return m_caps.physicalHeight ? m_caps.physicalHeight : GetDeviceCaps(VERTRES);
    case PHYSICALOFFSETX:
        return m_caps.physicalOffsetX;
    case PHYSICALOFFSETY:
        return m_caps.physicalOffsetY;
    case HORZSIZE:
        // Millimetres from pixels at 25.4 per inch, with both sides times ten to stay in integers:
        // 960 pixels at 96 dpi give 960 * 254 / 960 = 254 mm.
        return RoundDiv((long long)GetDeviceCaps(HORZRES) * 254, (long long)m_caps.logPixelsX * 10);
    case VERTSIZE:
        return RoundDiv((long long)GetDeviceCaps(VERTRES) * 254, (long long)m_caps.logPixelsY * 10);
    default:
        return 0;
    }
}

// --- objects as the device sees them ---

DevPen CDC::DevicePen() const
{
    const CPen& pen = CurrentPen();
    DevPen d;
    d.style = pen.Style();
    d.color = pen.Color();
    // A pen of non-zero width scales with the horizontal mapping but never falls below one pixel,
    // so thin lines survive a strong reduction.
    d.width = pen.Width() == 0 ? 1 : std::max(1, std::abs(ScaleX(pen.Width())));
    return d;
}

DevBrush CDC::DeviceBrush(const CBrush& brush) const
{
    DevBrush d;
    d.kind = brush.Kind();
    d.color = brush.Color();
    if (brush.Kind() == BrushKind::Hatch) {
        d.hatch = brush.HatchStyle();
        // Only OPAQUE mode fills the gaps between hatch lines; otherwise the background stays
        // unset and those pixels are left alone.
        if (m_state.bkMode == OPAQUE)
            d.hatchBackground = m_state.bkColor;
    }
    return d;
}

DevFont CDC::DeviceFont() const
{
    const LOGFONT lf = CurrentLogFont();
    DevFont f;
    f.weight = lf.lfWeight ? lf.lfWeight : FW_NORMAL;
    f.italic = lf.lfItalic != 0;
    f.underline = lf.lfUnderline != 0;
    f.face = FontFamilyOf(lf.lfFaceName);
    if (lf.lfHeight < 0) {
        f.charHeight = std::max(1, std::abs(ScaleY(lf.lfHeight)));
    } else if (lf.lfHeight > 0) {
        // A cell height: take the character height that gives that cell in this face.
        const int cell = std::max(1, std::abs(ScaleY(lf.lfHeight)));
        // The probe copies the face, weight and style set above, so these must be filled in first.
        // Measured at 100 pixels, its cell gives the ratio: for a wanted cell of 24 and a probe
        // cell of 120, the character height is 24 * 100 / 120 = 20.
        DevFont probe = f;
        probe.charHeight = 100;
        const int probeCell = std::max(1, DevTextMetrics(probe).tmHeight);
        f.charHeight = std::max(1, RoundDiv((long long)cell * 100, probeCell));
    } else {
        // Height 0 asks for the default size, which is taken in device pixels and not scaled by
        // the mapping.
        f.charHeight = kDefaultCharHeight;
    }
    return f;
}

// --- drawing ---

bool CDC::Rectangle(int l, int t, int r, int b)
{
    // The rectangle goes to the device whole, unlike in the fills: cutting it at the clip would
    // put an outline along the clip's edge. Ellipse does the same.
    CRect d = ToDevice(CRect(l, t, r, b));
    d.NormalizeRect();
    DevRectangle(d, DevicePen(), DeviceBrush(CurrentBrush()), m_state.rop2);
    return true;
}

void CDC::FillSolidRect(const CRect& rect, COLORREF color)
{
    CRect d = ToDevice(rect);
    d.NormalizeRect();
    // A solid fill has no outline, so it can be cut to the clip here, and the device is not called
    // when nothing remains.
    d = CRect::Intersect(d, DeviceClip());
    if (!d.IsRectEmpty())
        DevFillSolid(d, color);
}

// Builds the frame from one-unit fills in logical coordinates and leaves the caller's rectangle
// unchanged. EDGE_ETCHED, for example, is a sunken outer and a raised inner line: shadow then
// highlight at the top left, highlight then shadow at the bottom right.
bool CDC::DrawEdge(CRect* rect, unsigned edge, unsigned flags)
{
    if (!rect)
        return false;
    constexpr COLORREF shadow = RGB(128, 128, 128), highlight = RGB(255, 255, 255);
    // Each line: its top-left colour and bottom-right colour.
    auto line = [&](const CRect& r, unsigned bits, unsigned raisedBit) {
        if (!(edge & bits))
            return;
        const bool raised = (edge & raisedBit) != 0;
        const COLORREF topLeft = raised ? highlight : shadow, bottomRight = raised ? shadow : highlight;
        // The top and left strips stop one unit short, so the corners they share with the bottom
        // and right sides belong to the bottom-right colour.
        if (flags & BF_TOP)
            FillSolidRect(CRect(r.left, r.top, r.right - 1, r.top + 1), topLeft);
        if (flags & BF_LEFT)
            FillSolidRect(CRect(r.left, r.top, r.left + 1, r.bottom - 1), topLeft);
        if (flags & BF_BOTTOM)
            FillSolidRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), bottomRight);
        if (flags & BF_RIGHT)
            FillSolidRect(CRect(r.right - 1, r.top, r.right, r.bottom), bottomRight);
    };
    line(*rect, BDR_RAISEDOUTER | BDR_SUNKENOUTER, BDR_RAISEDOUTER);
    const CRect inner(rect->left + 1, rect->top + 1, rect->right - 1, rect->bottom - 1);
    line(inner, BDR_RAISEDINNER | BDR_SUNKENINNER, BDR_RAISEDINNER);
    return true;
}

void CDC::FillRect(const CRect& rect, const CBrush& brush)
{
    if (brush.Kind() == BrushKind::Null)
        return;
    CRect d = ToDevice(rect);
    d.NormalizeRect();
    d = CRect::Intersect(d, DeviceClip());
    if (!d.IsRectEmpty())
        DevPatBlt(d, DeviceBrush(brush), PATCOPY);
}

void CDC::FrameRect(const CRect& rect, const CBrush& brush)
{
    CRect d = ToDevice(rect);
    d.NormalizeRect();
    if (d.IsRectEmpty() || brush.Kind() == BrushKind::Null)
        return;
    const DevBrush b = DeviceBrush(brush);
    const CRect clip = DeviceClip();
    // The frame is one device pixel thick at every scale, because the sides are cut after mapping.
    // Top and bottom take the corners; left and right run between them.
    const CRect sides[] = {{d.left, d.top, d.right, d.top + 1},
                           {d.left, d.bottom - 1, d.right, d.bottom},
                           {d.left, d.top + 1, d.left + 1, d.bottom - 1},
                           {d.right - 1, d.top + 1, d.right, d.bottom - 1}};
    for (const CRect& s : sides) {
        CRect c = CRect::Intersect(s, clip);
        if (!c.IsRectEmpty())
            DevPatBlt(c, b, PATCOPY);
    }
}

bool CDC::Ellipse(int l, int t, int r, int b)
{
    CRect d = ToDevice(CRect(l, t, r, b));
    d.NormalizeRect();
    DevEllipse(d, DevicePen(), DeviceBrush(CurrentBrush()), m_state.rop2);
    return true;
}

bool CDC::Polygon(const CPoint* points, int count)
{
    if (count < 2)
        return false;
    // Works on a copy, since LPtoDP converts in place and the caller's points must stay logical.
    std::vector<CPoint> pts(points, points + count);
    LPtoDP(pts.data(), count);
    DevPolygon(pts, DevicePen(), DeviceBrush(CurrentBrush()), m_state.rop2);
    return true;
}

bool CDC::Polyline(const CPoint* points, int count)
{
    if (count < 2)
        return false;
    std::vector<CPoint> pts(points, points + count);
    LPtoDP(pts.data(), count);
    DevPen pen = DevicePen();
    if (!pen.IsNull())
        DevPolyline(pts, pen, m_state.rop2);
    return true;
}

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    CPoint d = ToDevice(CPoint(x, y));
    // A point outside the clip is not drawn and answers CLR_INVALID, so the result tells whether
    // the pixel was set.
    if (!DeviceClip().PtInRect(d))
        return CLR_INVALID;
    DevSetPixel(d, color);
    return color;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    CPoint d = ToDevice(CPoint(x, y));
    CSize size = DevSize();
    // Tests the device's bounds rather than the clip: pixels that clipping protects from drawing
    // can still be read.
    if (!CRect(0, 0, size.cx, size.cy).PtInRect(d))
        return CLR_INVALID;
    return DevGetPixel(d);
}

CPoint CDC::AlignedOrigin(CPoint reference, std::wstring_view text, const DevFont& font) const
{
    const unsigned align = m_state.textAlign;
    CPoint p = reference;
    if (align & (TA_RIGHT | TA_CENTER)) {
        const CSize extent = DevTextExtent(font, text);
        // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the whole mask must be compared;
        // testing one bit would take right-aligned text for centred.
        if ((align & TA_CENTER) == TA_CENTER)
            p.x -= extent.cx / 2;
        else
            p.x -= extent.cx;
    }
    if (align & TA_BASELINE) {
        const TEXTMETRIC tm = DevTextMetrics(font);
        // TA_BASELINE (24) contains the TA_BOTTOM bit (8) in the same way. Baseline text moves up
        // by the ascent, bottom-aligned text by the full height.
        p.y -= (align & TA_BASELINE) == TA_BASELINE ? tm.tmAscent : tm.tmHeight;
    }
    return p;
}

bool CDC::TextOut(int x, int y, std::wstring_view text)
{
    const bool updateCp = (m_state.textAlign & TA_UPDATECP) != 0;
    // With TA_UPDATECP the x and y arguments are ignored and the text starts at the current
    // position. The reference is taken before that position advances below.
    const CPoint reference = ToDevice(updateCp ? m_state.position : CPoint(x, y));
    const DevFont font = DeviceFont();
    if (updateCp)
        m_state.position.x += GetTextExtent(text).cx;
    if (text.empty())
        return true;
    const CPoint origin = AlignedOrigin(reference, text, font);
    std::optional<COLORREF> background;
    if (m_state.bkMode == OPAQUE)
        background = m_state.bkColor;
    DevText(origin, text, font, m_state.textColor, background);
    return true;
}

CSize CDC::TabbedTextOut(int x, int y, std::wstring_view text, int tabCount, const int* tabStops, int tabOrigin)
{
    TEXTMETRIC metrics{};
    GetTextMetrics(&metrics);
    const int height = GetTextExtent(L"A").cy;
    // The default step is eight average characters, at least 8 units so that the division in
    // nextStop never meets zero. A single positive stop replaces it.
    int step = 8 * std::max(1, metrics.tmAveCharWidth);
    if (tabCount == 1 && tabStops && tabStops[0] > 0)
        step = tabStops[0];
    auto nextStop = [&](int position) {
        const int relative = position - tabOrigin;
        if (tabCount > 1 && tabStops) {
            for (int i = 0; i < tabCount; ++i)
                if (tabStops[i] > relative)
                    return tabOrigin + tabStops[i];
            return position + GetTextExtent(L" ").cx; // past the last stop: a blank
        }
        // Goes to the next multiple strictly beyond the position: with step 64 and origin 0, 70
        // gives (1 + 1) * 64 = 128, and 64 itself also gives 128.
        return tabOrigin + (relative / step + 1) * step;
    };
    int cx = x;
    std::size_t start = 0;
    // Equality is allowed so that text ending in a tab gets one last, empty part; that tab has
    // already widened cx and counts in the answered width.
    while (start <= text.size()) {
        const std::size_t tab = text.find(L'\t', start);
        const std::wstring_view part = text.substr(start, tab == std::wstring_view::npos ? std::wstring_view::npos : tab - start);
        if (!part.empty()) {
            TextOut(cx, y, part);
            cx += GetTextExtent(part).cx;
        }
        if (tab == std::wstring_view::npos)
            break;
        cx = nextStop(cx);
        start = tab + 1;
    }
    return CSize(cx - x, height);
}

CSize CDC::GetTextExtent(std::wstring_view text) const
{
    CSize d = DevTextExtent(DeviceFont(), text);
    DPtoLP(&d);
    // On a flipped axis the converted size is negative; callers compare and add these values as
    // plain lengths.
    return {std::abs(d.cx), std::abs(d.cy)};
}

// Vertical values are converted with the vertical scale and widths with the horizontal one, since
// the two can differ. The pointer is written without a test, so it must not be null.
bool CDC::GetTextMetrics(TEXTMETRIC* metrics) const
{
    TEXTMETRIC tm = DevTextMetrics(DeviceFont());
    auto y = [this](int v) {
        CSize s(0, v);
        DPtoLP(&s);
        return std::abs(s.cy);
    };
    auto x = [this](int v) {
        CSize s(v, 0);
        DPtoLP(&s);
        return std::abs(s.cx);
    };
    metrics->tmHeight = y(tm.tmHeight);
    metrics->tmAscent = y(tm.tmAscent);
    metrics->tmDescent = y(tm.tmDescent);
    metrics->tmInternalLeading = y(tm.tmInternalLeading);
    metrics->tmExternalLeading = y(tm.tmExternalLeading);
    metrics->tmAveCharWidth = x(tm.tmAveCharWidth);
    metrics->tmMaxCharWidth = x(tm.tmMaxCharWidth);
    return true;
}

std::wstring CDC::FitLine(std::wstring_view line, int width, unsigned format) const
{
    std::wstring text(line);
    if (!(format & DT_END_ELLIPSIS) || GetTextExtent(text).cx <= width)
        return text;
    // Drops characters from the end and measures again together with the dots. If not even the
    // dots fit, they are answered alone, wider than the width.
    while (!text.empty() && GetTextExtent(text + L"...").cx > width)
        text.pop_back();
    return text + L"...";
}

std::vector<std::wstring> CDC::BreakLines(std::wstring_view text, int width, unsigned format) const
{
    std::vector<std::wstring> paragraphs;
    // Line breaks are removed without a blank in their place, so "ab\ncd" becomes "abcd". Word
    // breaking is skipped as well, and the result is exactly one line.
    if (format & DT_SINGLELINE) {
        std::wstring one;
        for (wchar_t c : text)
            if (c != L'\r' && c != L'\n')
                one += c;
        paragraphs.push_back(one);
    } else {
        std::wstring cur;
        for (wchar_t c : text) {
            if (c == L'\r')
                continue;
            if (c == L'\n') {
                paragraphs.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        // The last paragraph is added even when empty: "a\n" gives two lines and empty text gives
        // one, so DrawText counts at least one line of height.
        paragraphs.push_back(cur);
    }
    if (!(format & DT_WORDBREAK) || (format & DT_SINGLELINE))
        return paragraphs;

    std::vector<std::wstring> lines;
    for (const std::wstring& para : paragraphs) {
        std::wstring line;
        std::size_t i = 0;
        // An empty paragraph never enters the loop below, so its blank line is added here.
        if (para.empty())
            lines.push_back({});
        while (i < para.size()) {
            std::size_t end = para.find(L' ', i);
            if (end == std::wstring::npos)
                end = para.size();
            std::wstring word = para.substr(i, end - i);
            std::wstring candidate = line.empty() ? word : line + L" " + word;
            // Breaks only before a word that would overflow a line already begun. A word wider
            // than the rectangle therefore stays whole on its own line.
            if (!line.empty() && GetTextExtent(candidate).cx > width) {
                lines.push_back(line);
                line = word;
            } else {
                line = candidate;
            }
            i = end + 1;
        }
        if (!para.empty())
            lines.push_back(line);
    }
    return lines;
}

// Measuring and drawing share the same breaking and fitting, so a DT_CALCRECT call with the same
// width and flags foretells the layout. The incoming width matters even when only measuring,
// because lines are broken and shortened to it.
int CDC::DrawText(std::wstring_view raw, CRect* rect, unsigned format)
{
    const std::wstring text = (format & DT_NOPREFIX) ? std::wstring(raw) : StripPrefixes(raw);
    TEXTMETRIC tm;
    GetTextMetrics(&tm);
    const int lineHeight = std::max(1, tm.tmHeight);
    std::vector<std::wstring> lines = BreakLines(text, rect->Width(), format);
    int widest = 0;
    for (std::wstring& line : lines) {
        line = FitLine(line, rect->Width(), format);
        widest = std::max(widest, GetTextExtent(line).cx);
    }
    const int total = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int y = rect->top;
    // Vertical placement applies to single lines only; several lines start at the top whatever
    // DT_VCENTER or DT_BOTTOM say.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect->top + (rect->Height() - total) / 2;
        else if (format & DT_BOTTOM)
            y = rect->bottom - total;
    }
    // The clip and the text alignment change below and belong to the caller; the matching
    // RestoreDC puts both back.
    const int saved = SaveDC();
    if (!(format & DT_NOCLIP))
        IntersectClipRect(*rect);
    // The lines are placed by their left top corner here, so the caller's alignment must not shift
    // them again. This also clears TA_UPDATECP, under which TextOut would ignore x and y.
    SetTextAlign(TA_LEFT | TA_TOP);
    for (const std::wstring& line : lines) {
        const int w = GetTextExtent(line).cx;
        int x = rect->left;
        if (format & DT_CENTER)
            x = rect->left + (rect->Width() - w) / 2;
        else if (format & DT_RIGHT)
            x = rect->right - w;
        TextOut(x, y, line);
        y += lineHeight;
    }
    RestoreDC(saved);
    return total;
}

void CDC::DrawFocusRect(const CRect& rect)
{
    CRect d = ToDevice(rect);
    d.NormalizeRect();
    if (!d.IsRectEmpty())
        DevFocusRect(d);
}

bool CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
    CRect d = ToDevice(CRect(x, y, x + width, y + height));
    d.NormalizeRect();
    d = CRect::Intersect(d, DeviceClip());
    if (!d.IsRectEmpty())
        DevPatBlt(d, DeviceBrush(CurrentBrush()), rop);
    // A null brush is passed on, unlike in FillRect, because DSTINVERT inverts the pixels without
    // using a pattern.
    return true;
}

bool CDC::BitBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, DWORD rop)
{
    if (!source)
        return false;
    CRect d = ToDevice(CRect(x, y, x + width, y + height));
    d.NormalizeRect();
    // The source rectangle goes through the source's own mapping, so equal logical sizes can
    // differ in pixels; in that case the copy is scaled.
    CRect s = source->ToDevice(CRect(xSrc, ySrc, xSrc + width, ySrc + height));
    s.NormalizeRect();
    if (s.Size() != d.Size() && !s.IsRectEmpty())
        return DevStretchBlt(d, *source, s, rop);
    // The destination is not cut to the clip here, because its left top corner must keep matching
    // the source origin.
    return DevBitBlt(d, *source, source->ToDevice(CPoint(xSrc, ySrc)), rop);
}

bool CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
    if (!source)
        return false;
    CRect d = ToDevice(CRect(x, y, x + width, y + height));
    d.NormalizeRect();
    CRect s = source->ToDevice(CRect(xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight));
    s.NormalizeRect();
    // Either rectangle can round down to nothing under a reducing scale; that counts as failure
    // and the device is not called.
    if (d.IsRectEmpty() || s.IsRectEmpty())
        return false;
    if (s.Size() == d.Size())
        return DevBitBlt(d, *source, s.TopLeft(), rop);
    return DevStretchBlt(d, *source, s, rop);
}

bool CDC::TransparentBlt(int x, int y, int width, int height, CDC* source, int xSrc, int ySrc, int srcWidth,
                         int srcHeight, COLORREF transparent)
{
    if (!source)
        return false;
    CRect d = ToDevice(CRect(x, y, x + width, y + height));
    d.NormalizeRect();
    CRect s = source->ToDevice(CRect(xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight));
    s.NormalizeRect();
    return DevTransparentBlt(d, *source, s, transparent);
}

// --- CMemDC ---

CMemDC::CMemDC(CDC& target, const CRect& logicalRect) : m_target(target), m_rect(logicalRect)
{
    // m_memory stays null on this path, which makes GetDC answer the target and the destructor do
    // nothing.
    if (target.IsPrinting()) {
        target.FillSolidRect(m_rect, target.GetBkColor());
        return;
    }
    m_device = logicalRect;
    target.LPtoDP(&m_device);
    m_device.NormalizeRect();
    m_memory = target.CreateCompatibleDC();
    // At least one pixel each way, so an empty rectangle still gets a bitmap that can be selected.
    m_bitmap.CreateCompatibleBitmap(target, std::max(1, m_device.Width()), std::max(1, m_device.Height()));
    m_oldBitmap = m_memory->SelectObject(&m_bitmap);
    // Same logical coordinates as the target, shifted so that the rectangle starts at the bitmap's corner.
    m_memory->SetMapMode(target.GetMapMode());
    m_memory->SetWindowExt(target.GetWindowExt());
    m_memory->SetViewportExt(target.GetViewportExt());
    m_memory->SetWindowOrg(target.GetWindowOrg());
    const CPoint vp = target.GetViewportOrg();
    // Moves the rectangle's corner to pixel 0: with the target's viewport origin at 0 and the
    // rectangle at device x 50, the origin becomes -50 and that point lands on 0. Only the mapping
    // is carried over; fonts, pens and text colours must be selected on the buffer itself.
    m_memory->SetViewportOrg(vp.x - m_device.left, vp.y - m_device.top);
    m_memory->FillSolidRect(m_rect, target.GetBkColor());
}

CMemDC::~CMemDC()
{
    if (!m_memory)
        return;
    // Both contexts go to one unit per pixel with zero origins, so m_device, already in pixels, is
    // not mapped a second time and the copy is not scaled.
    m_memory->SetMapMode(MM_TEXT);
    m_memory->SetWindowOrg(0, 0);
    m_memory->SetViewportOrg(0, 0);
    // The target's mapping belongs to the caller, who goes on drawing with it after the buffer is
    // gone. The saved clip stays in force during the copy.
    const int saved = m_target.SaveDC();
    m_target.SetMapMode(MM_TEXT);
    m_target.SetWindowOrg(0, 0);
    m_target.SetViewportOrg(0, 0);
    m_target.BitBlt(m_device.left, m_device.top, m_device.Width(), m_device.Height(), m_memory.get(), 0, 0, SRCCOPY);
    m_target.RestoreDC(saved);
    // m_bitmap is declared after m_memory and so is destroyed first; deselecting it keeps the
    // memory context from holding a pointer to a destroyed bitmap.
    m_memory->SelectObject(m_oldBitmap);
}
} // namespace qe
