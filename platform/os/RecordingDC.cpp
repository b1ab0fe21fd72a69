/*
 * Turns device drawing calls into lines of text that can be compared as strings. The drawing
 * overrides format their arguments with the small helpers in the unnamed namespace and pass the
 * line to Record, which appends it in call order. Measuring calls record nothing and answer from
 * FixedPitchMetrics, so text sizes do not depend on installed fonts. Besides the lines, the class
 * keeps a device size, which follows the last selected bitmap.
 */
#include "os/RecordingDC.h"

#include <cstdio>

#include "os/Utf8.h"

namespace qe {
namespace {
std::string Hex(COLORREF c)
{
    // A COLORREF holds red in its lowest byte, so 0x0000FF prints as #FF0000.
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
    return buf;
}
std::string Rect(const CRect& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
std::string Point(CPoint p)
{
    return std::to_string(p.x) + "," + std::to_string(p.y);
}
std::string Points(const std::vector<CPoint>& pts)
{
    std::string s;
    // The separator depends on whether s is still empty: (1,2) and (3,4) give "1,2 3,4", and no
    // points give an empty string.
    for (const CPoint& p : pts)
        s += (s.empty() ? "" : " ") + Point(p);
    return s;
}
std::string Pen(const DevPen& pen)
{
    return pen.IsNull() ? "pen=null" : "pen=" + std::to_string(pen.width) + " " + Hex(pen.color);
}
std::string Brush(const DevBrush& brush)
{
    switch (brush.kind) {
    case BrushKind::Null:
        return "brush=null";
    case BrushKind::Halftone:
        return "brush=halftone";
    case BrushKind::Hatch:
        // An absent background is written as bk=none, which keeps it apart from a black one,
        // bk=#000000.
        return "brush=hatch" + std::to_string(brush.hatch) + " " + Hex(brush.color) +
               (brush.hatchBackground ? " bk=" + Hex(*brush.hatchBackground) : std::string(" bk=none"));
    case BrushKind::Solid:
        break;
    }
    return "brush=" + Hex(brush.color);
}
std::string Rop(DWORD rop)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "rop=0x%08X", rop);
    return buf;
}
} // namespace

// Integer division rounds down: h = 16 gives internal leading 3, descent 3, ascent 16, height 19,
// external leading 1 and width 10. Heights below 1 count as 1, which still gives a cell of 1 by 1.
TEXTMETRIC FixedPitchMetrics(int h)
{
    TEXTMETRIC tm;
    h = std::max(1, h);
    tm.tmInternalLeading = h / 5;
    tm.tmDescent = std::max(1, h / 5);
    tm.tmAscent = h - tm.tmDescent + tm.tmInternalLeading;
    tm.tmHeight = tm.tmAscent + tm.tmDescent;
    tm.tmExternalLeading = h / 10;
    tm.tmAveCharWidth = std::max(1, (3 * h + 2) / 5);
    tm.tmMaxCharWidth = tm.tmAveCharWidth;
    return tm;
}

CRecordingDC::CRecordingDC(CSize size, DeviceCaps caps) : CDC(caps), m_size(size) {}

// The new context shares the capabilities but has its own empty record list, so what is drawn into
// it does not show up here. It measures 1 by 1 pixel until a bitmap is selected.
std::unique_ptr<CDC> CRecordingDC::CreateCompatibleDC() const
{
    return std::make_unique<CRecordingDC>(CSize(1, 1), Caps());
}

void CRecordingDC::DevSelectBitmap(CBitmap* bitmap)
{
    // A null bitmap leaves the last size in force.
    if (bitmap)
        m_size = bitmap->GetSize();
}

void CRecordingDC::DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int rop2)
{
    Record("line " + Points(points) + " " + Pen(pen) + " rop=" + std::to_string(rop2));
}
void CRecordingDC::DevPolygon(const std::vector<CPoint>& points, const DevPen& pen, const DevBrush& brush, int rop2)
{
    Record("polygon " + Points(points) + " " + Pen(pen) + " " + Brush(brush) + " rop=" + std::to_string(rop2));
}
void CRecordingDC::DevRectangle(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2)
{
    Record("rect " + Rect(rect) + " " + Pen(pen) + " " + Brush(brush) + " rop=" + std::to_string(rop2));
}
void CRecordingDC::DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2)
{
    Record("ellipse " + Rect(rect) + " " + Pen(pen) + " " + Brush(brush) + " rop=" + std::to_string(rop2));
}
void CRecordingDC::DevFillSolid(const CRect& rect, COLORREF color)
{
    Record("fill " + Rect(rect) + " " + Hex(color));
}
void CRecordingDC::DevSetPixel(CPoint p, COLORREF color)
{
    Record("pixel " + Point(p) + " " + Hex(color));
}
void CRecordingDC::DevText(CPoint origin, std::wstring_view text, const DevFont& font, COLORREF color,
                           std::optional<COLORREF> background)
{
    std::string line = "text " + Point(origin) + " \"" + Utf8FromWide(text) +
                       "\" h=" + std::to_string(font.charHeight) + " " + Utf8FromWide(font.face) + " " + Hex(color);
    if (background)
        line += " bk=" + Hex(*background);
    Record(line);
}
CSize CRecordingDC::DevTextExtent(const DevFont& font, std::wstring_view text) const
{
    // Width counts wchar_t units and ignores line breaks: three of them at charHeight 16 measure
    // 30 by 19.
    const TEXTMETRIC tm = FixedPitchMetrics(font.charHeight);
    return {int(text.size()) * tm.tmAveCharWidth, tm.tmHeight};
}
TEXTMETRIC CRecordingDC::DevTextMetrics(const DevFont& font) const
{
    return FixedPitchMetrics(font.charHeight);
}
void CRecordingDC::DevFocusRect(const CRect& rect)
{
    Record("focus " + Rect(rect));
}
void CRecordingDC::DevPatBlt(const CRect& rect, const DevBrush& brush, DWORD rop)
{
    Record("patblt " + Rect(rect) + " " + Brush(brush) + " " + Rop(rop));
}
// The source context is neither read nor named in the line, and the answer is true without any
// pixels being copied.
bool CRecordingDC::DevBitBlt(const CRect& dest, CDC&, CPoint sourceOrigin, DWORD rop)
{
    Record("blt " + Rect(dest) + " from " + Point(sourceOrigin) + " " + Rop(rop));
    return true;
}
bool CRecordingDC::DevStretchBlt(const CRect& dest, CDC&, const CRect& sourceRect, DWORD rop)
{
    Record("stretch " + Rect(dest) + " from " + Rect(sourceRect) + " " + Rop(rop));
    return true;
}
bool CRecordingDC::DevTransparentBlt(const CRect& dest, CDC&, const CRect& sourceRect, COLORREF transparent)
{
    Record("tblt " + Rect(dest) + " from " + Rect(sourceRect) + " key=" + Hex(transparent));
    return true;
}
} // namespace qe
