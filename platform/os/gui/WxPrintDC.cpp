#include "os/gui/WxPrintDC.h"

#include <cmath>

#include <wx/dc.h>
#include <wx/dcps.h>
#include <wx/generic/dcpsg.h>
#include <wx/wx.h>

#include "os/gui/WxDC.h"

namespace qe {
namespace {
wxColour ToWx(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}
wxPenStyle PenStyleOf(int style)
{
    switch (style) {
    case PS_DASH:
        return wxPENSTYLE_SHORT_DASH;
    case PS_DOT:
        return wxPENSTYLE_DOT;
    case PS_DASHDOT:
        return wxPENSTYLE_DOT_DASH;
    case PS_NULL:
        return wxPENSTYLE_TRANSPARENT;
    default:
        return wxPENSTYLE_SOLID;
    }
}
DeviceCaps CapsOf(wxDC& dc)
{
    DeviceCaps caps;
    const wxSize ppi = dc.GetPPI();
    const wxSize size = dc.GetSize();
    caps.logPixelsX = ppi.x > 0 ? ppi.x : 72;
    caps.logPixelsY = ppi.y > 0 ? ppi.y : 72;
    caps.horzRes = caps.physicalWidth = size.x;
    caps.vertRes = caps.physicalHeight = size.y;
    return caps;
}
} // namespace

CWxPrintDC::CWxPrintDC(wxDC& dc) : CDC(CapsOf(dc)), m_dc(dc) {}

std::unique_ptr<CDC> CWxPrintDC::CreateCompatibleDC() const
{
    // Memory contexts of a printer are bitmaps like any other.
    return std::make_unique<CWxDC>(nullptr, Caps());
}

CSize CWxPrintDC::DevSize() const
{
    const wxSize size = m_dc.GetSize();
    return {size.x, size.y};
}

void CWxPrintDC::Prepare(const DevPen& pen, const DevBrush& brush)
{
    const wxPen wxpen = pen.IsNull() ? *wxTRANSPARENT_PEN : wxPen(ToWx(pen.color), pen.width, PenStyleOf(pen.style));
    const wxBrush wxbrush = brush.IsNull()                      ? *wxTRANSPARENT_BRUSH
                            : brush.kind == BrushKind::Halftone ? wxBrush(wxColour(128, 128, 128))
                                                                : wxBrush(ToWx(brush.color));
    const CRect clip = DeviceClip();
    const bool postScript = IsPostScript();
    if (postScript) {
        // The PostScript context writes a colour only when it differs from the last one it wrote, while
        // the clip below (gsave ... grestore per primitive) drops it again: the clip goes first, and
        // another colour before each makes it write the colours inside the primitive.
        m_dc.DestroyClippingRegion();
        m_dc.SetClippingRegion(clip.left, clip.top, clip.Width(), clip.Height());
        if (!pen.IsNull())
            m_dc.SetPen(wxPen(ToWx(pen.color ^ 0x010101), pen.width));
        if (!brush.IsNull())
            m_dc.SetBrush(wxBrush(ToWx(wxbrush.GetColour().GetRGB() ^ 0x010101)));
    }
    m_dc.SetPen(wxpen);
    m_dc.SetBrush(wxbrush);
    if (!postScript) {
        m_dc.DestroyClippingRegion();
        m_dc.SetClippingRegion(clip.left, clip.top, clip.Width(), clip.Height());
    }
}

void CWxPrintDC::DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int)
{
    Prepare(pen, {BrushKind::Null});
    std::vector<wxPoint> pts;
    for (const CPoint& p : points)
        pts.emplace_back(p.x, p.y);
    m_dc.DrawLines(int(pts.size()), pts.data());
}

void CWxPrintDC::DevPolygon(const std::vector<CPoint>& points, const DevPen& pen, const DevBrush& brush, int)
{
    Prepare(pen, brush);
    std::vector<wxPoint> pts;
    for (const CPoint& p : points)
        pts.emplace_back(p.x, p.y);
    m_dc.DrawPolygon(int(pts.size()), pts.data(), 0, 0, wxODDEVEN_RULE);
}

void CWxPrintDC::DevRectangle(const CRect& rect, const DevPen& pen, const DevBrush& brush, int)
{
    Prepare(pen, brush);
    m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void CWxPrintDC::DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int)
{
    Prepare(pen, brush);
    m_dc.DrawEllipse(rect.left, rect.top, rect.Width(), rect.Height());
}

void CWxPrintDC::DevFillSolid(const CRect& rect, COLORREF color)
{
    Prepare({PS_NULL}, {BrushKind::Solid, color});
    m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
}

void CWxPrintDC::DevSetPixel(CPoint p, COLORREF color)
{
    Prepare({PS_SOLID, 1, color}, {BrushKind::Null});
    m_dc.DrawPoint(p.x, p.y);
}

void CWxPrintDC::SetFont(const DevFont& font) const
{
    // The toolkit's printer contexts size fonts in points; its PostScript context scales a font like its
    // coordinates, so there the size is in device units.
    for (const auto& [made, wx] : m_fonts)
        if (made == font) {
            m_dc.SetFont(*wx);
            return;
        }
    const double ppi = m_dc.GetPPI().y > 0 ? m_dc.GetPPI().y : 72;
    wxFontInfo info(float(IsPostScript() ? font.charHeight : font.charHeight * 72.0 / ppi));
    info.FaceName(wxString(font.face)).Italic(font.italic).Underlined(font.underline).Weight(font.weight);
    auto made = std::make_shared<wxFont>(info);
    if (m_fonts.size() < 64)
        m_fonts.emplace_back(font, made);
    m_dc.SetFont(*made);
}

bool CWxPrintDC::IsPostScript() const
{
    return m_dc.GetImpl() && m_dc.GetImpl()->IsKindOf(wxCLASSINFO(wxPostScriptDCImpl));
}

CSize CWxPrintDC::DevTextExtent(const DevFont& font, std::wstring_view text) const
{
    SetFont(font);
    wxCoord w = 0, h = 0;
    m_dc.GetTextExtent(text.empty() ? wxString(" ") : wxString(text.data(), text.size()), &w, &h);
    return {text.empty() ? 0 : int(w), int(h)};
}

TEXTMETRIC CWxPrintDC::DevTextMetrics(const DevFont& font) const
{
    SetFont(font);
    wxCoord w = 0, h = 0, descent = 0, leading = 0;
    m_dc.GetTextExtent("Hg", &w, &h, &descent, &leading);
    TEXTMETRIC tm;
    tm.tmHeight = h;
    tm.tmDescent = descent;
    tm.tmAscent = h - descent;
    tm.tmInternalLeading = std::max(0, int(h) - font.charHeight);
    tm.tmExternalLeading = std::max(int(leading), font.charHeight / 10);
    m_dc.GetTextExtent("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ", &w, &h);
    tm.tmAveCharWidth = std::max(1, int((w + 26) / 52));
    m_dc.GetTextExtent("W", &w, &h);
    tm.tmMaxCharWidth = std::max(tm.tmAveCharWidth, int(w));
    return tm;
}

void CWxPrintDC::DevText(CPoint origin, std::wstring_view text, const DevFont& font, COLORREF color,
                         std::optional<COLORREF> background)
{
    Prepare({PS_NULL}, {BrushKind::Null});
    if (IsPostScript()) {
        // The PostScript context writes a font or a text colour only when it differs from the last one it
        // wrote, and every primitive here runs in a clip of its own (gsave ... grestore) that drops both
        // again: another font, and a blank in another colour, make it write them inside this primitive.
        DevFont other = font;
        other.charHeight += 1;
        SetFont(other);
        SetFont(font);
        m_dc.SetTextForeground(ToWx(color ^ 0x010101));
        m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        m_dc.DrawText(" ", origin.x, origin.y);
    }
    SetFont(font);
    m_dc.SetTextForeground(ToWx(color));
    if (background) {
        m_dc.SetBackgroundMode(wxBRUSHSTYLE_SOLID);
        m_dc.SetTextBackground(ToWx(*background));
    } else {
        m_dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    }
    m_dc.DrawText(wxString(text.data(), text.size()), origin.x, origin.y);
}

void CWxPrintDC::DevFocusRect(const CRect&)
{
    // A focus frame marks the screen only.
}

void CWxPrintDC::DevPatBlt(const CRect& rect, const DevBrush& brush, DWORD rop)
{
    if (rop == PATCOPY)
        DevRectangle(rect, {PS_NULL}, brush, R2_COPYPEN);
}

bool CWxPrintDC::DrawPixels(const CRect& dest, const PixelImage& image, const CRect& sourceRect,
                            const COLORREF* transparent)
{
    const CRect src = CRect::Intersect(sourceRect, CRect(0, 0, image.width, image.height));
    if (src.IsRectEmpty() || dest.IsRectEmpty())
        return false;
    wxImage picture = ToWxImage(image, src);
    if (transparent)
        picture.SetMaskColour(GetRValue(*transparent), GetGValue(*transparent), GetBValue(*transparent));
    if (dest.Size() != src.Size())
        picture.Rescale(dest.Width(), dest.Height());
    Prepare({PS_NULL}, {BrushKind::Null});
    m_dc.DrawBitmap(wxBitmap(picture), dest.left, dest.top, transparent != nullptr);
    return true;
}

bool CWxPrintDC::DevBitBlt(const CRect& dest, CDC& source, CPoint sourceOrigin, DWORD rop)
{
    PixelImage* image = source.Pixels();
    if (!image || rop != SRCCOPY)
        return false;
    return DrawPixels(dest, *image, CRect(sourceOrigin, dest.Size()), nullptr);
}

bool CWxPrintDC::DevStretchBlt(const CRect& dest, CDC& source, const CRect& sourceRect, DWORD rop)
{
    PixelImage* image = source.Pixels();
    return image && rop == SRCCOPY && DrawPixels(dest, *image, sourceRect, nullptr);
}

bool CWxPrintDC::DevTransparentBlt(const CRect& dest, CDC& source, const CRect& sourceRect, COLORREF transparent)
{
    PixelImage* image = source.Pixels();
    return image && DrawPixels(dest, *image, sourceRect, &transparent);
}
} // namespace qe
