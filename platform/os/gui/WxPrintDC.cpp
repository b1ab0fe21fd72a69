#include "os/gui/WxPrintDC.h"

#include <algorithm>
#include <cmath>

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/dcps.h>
#include <wx/display.h>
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
wxBrushStyle HatchStyleOf(int hatch)
{
    switch (hatch) {
    case HS_HORIZONTAL:
        return wxBRUSHSTYLE_HORIZONTAL_HATCH;
    case HS_VERTICAL:
        return wxBRUSHSTYLE_VERTICAL_HATCH;
    case HS_FDIAGONAL:
        return wxBRUSHSTYLE_FDIAGONAL_HATCH;
    case HS_BDIAGONAL:
        return wxBRUSHSTYLE_BDIAGONAL_HATCH;
    case HS_CROSS:
        return wxBRUSHSTYLE_CROSS_HATCH;
    default:
        return wxBRUSHSTYLE_CROSSDIAG_HATCH;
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

CWxPrintDC::CWxPrintDC(wxDC& dc, const DeviceCaps& page)
    : CDC(page), m_dc(dc), m_pageSize(std::max(1, page.horzRes), std::max(1, page.vertRes))
{
}

std::unique_ptr<CDC> CWxPrintDC::CreateCompatibleDC() const
{
    // Memory contexts of a printer are bitmaps like any other.
    return std::make_unique<CWxDC>(nullptr, Caps());
}

namespace {
// The page the PostScript context is on (it counts pages up from 1 as they start).
struct PostScriptPage : wxPostScriptDCImpl {
    static int Of(const wxDCImpl* impl)
    {
        return static_cast<const wxPostScriptDCImpl*>(impl)->*(&PostScriptPage::m_pageNumber);
    }
};
} // namespace

CSize CWxPrintDC::DevSize() const
{
    if (m_pageSize.x > 0)
        return {m_pageSize.x, m_pageSize.y};
    // Every primitive asks for it (the clip of a context without one), and the PostScript context looks its
    // paper up by name each time: there it is taken once a page.
    if (IsPostScript()) {
        const int page = PostScriptPage::Of(m_dc.GetImpl());
        if (page != m_sizePage) {
            m_size = m_dc.GetSize();
            m_sizePage = page;
        }
        return {m_size.x, m_size.y};
    }
    const wxSize size = m_dc.GetSize();
    return {size.x, size.y};
}

bool CWxPrintDC::ApplyClip()
{
    const CRect clip = DeviceClip();
    if (IsPostScript()) {
        // Each clip is a gsave ... grestore of its own in the PostScript output, and each one makes the
        // context write the font and colours again: set it only when it changes. A page starts unclipped.
        const int page = PostScriptPage::Of(m_dc.GetImpl());
        if (page == m_clipPage && m_clip == clip)
            return false;
        m_clipPage = page;
    }
    m_dc.DestroyClippingRegion();
    m_dc.SetClippingRegion(clip.left, clip.top, clip.Width(), clip.Height());
    m_clip = clip;
    m_selectedFont.reset();
    m_fontLost = true;
    return true;
}

void CWxPrintDC::Prepare(const DevPen& pen, const DevBrush& brush)
{
    const wxPen wxpen = pen.IsNull() ? *wxTRANSPARENT_PEN : wxPen(ToWx(pen.color), pen.width, PenStyleOf(pen.style));
    const wxBrush wxbrush = brush.IsNull()                      ? *wxTRANSPARENT_BRUSH
                            : brush.kind == BrushKind::Halftone ? wxBrush(wxColour(128, 128, 128))
                            : brush.kind == BrushKind::Hatch    ? wxBrush(ToWx(brush.color), HatchStyleOf(brush.hatch))
                                                                : wxBrush(ToWx(brush.color));
    if (IsPostScript()) {
        // The PostScript context writes a colour, dash or font only when it differs from the last one it
        // wrote, while a new clip (grestore, gsave) drops them: the clip goes first, and two solid pens of
        // different colours make it write a colour and a dash the output then holds again.
        if (ApplyClip()) {
            m_dc.SetPen(wxPen(wxColour(1, 1, 1), wxpen.GetWidth()));
            m_dc.SetPen(wxPen(wxColour(0, 0, 0), wxpen.GetWidth()));
            m_pen.reset();
            m_brush.reset();
        }
        // Each pen set writes its width at least; the context's own drawing sets the pen and brush in force
        // again (their colours after a text's), so the same ones need no second call.
        if (m_pen != wxpen) {
            m_dc.SetPen(wxpen);
            m_pen = wxpen;
        }
        if (m_brush != wxbrush) {
            m_dc.SetBrush(wxbrush);
            m_brush = wxbrush;
        }
        return;
    }
    m_dc.SetPen(wxpen);
    m_dc.SetBrush(wxbrush);
    ApplyClip();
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
    if (brush.kind == BrushKind::Hatch && brush.hatchBackground) {
        // The toolkit's hatches are drawn on nothing: the background goes first.
        Prepare({PS_NULL}, {BrushKind::Solid, *brush.hatchBackground});
        m_dc.DrawRectangle(rect.left, rect.top, rect.Width(), rect.Height());
    }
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
    // The toolkit's printer contexts size fonts in points. Its PostScript context takes a font's size as
    // pixels of a standard screen (96 to the inch) in its own device units: a height of device units is
    // given there as 72/96 of it, or a 9-point text would print at 12 points.
    if (m_selectedFont == font)
        return;
    m_selectedFont = font;
    for (const auto& [made, wx] : m_fonts)
        if (made == font) {
            m_dc.SetFont(*wx);
            return;
        }
    const double ppi = m_dc.GetPPI().y > 0 ? m_dc.GetPPI().y : 72;
    const double screen = wxDisplay::GetStdPPIValue() > 0 ? wxDisplay::GetStdPPIValue() : 96;
    const double points = IsPostScript() ? font.charHeight * 72.0 / screen : font.charHeight * 72.0 / ppi;
    const auto makeFont = [&](double size) {
        wxFontInfo info(static_cast<float>(size));
        info.FaceName(wxString(font.face)).Italic(font.italic).Underlined(font.underline).Weight(font.weight);
        return std::make_shared<wxFont>(info);
    };
    auto made = makeFont(points);
    if (MeasuresFontsApart()) {
        // The toolkit's GTK printer context draws a font under a user scale (a page laid out in units of its own)
        // at about a third of the size asked (measured and drawn alike): the font is made again at the size
        // that measures as the same font does at the height asked on a screen context.
        m_dc.SetFont(*made);
        wxCoord width = 0, height = 0;
        m_dc.GetTextExtent("Hg", &width, &height);
        wxBitmap pixel(1, 1);
        wxMemoryDC reference(pixel);
        reference.SetFont(*makeFont(font.charHeight * 72.0 / screen));
        wxCoord wanted = 0;
        reference.GetTextExtent("Hg", &width, &wanted);
        if (height > 0 && wanted > 0)
            made = makeFont(points * double(wanted) / double(height));
    }
    if (m_fonts.size() < 64)
        m_fonts.emplace_back(font, made);
    m_dc.SetFont(*made);
}

bool CWxPrintDC::MeasuresFontsApart() const
{
    const wxDCImpl* impl = m_dc.GetImpl();
    if (!impl || !impl->GetClassInfo() || !impl->GetClassInfo()->GetClassName())
        return false;
    double x = 1, y = 1;
    m_dc.GetUserScale(&x, &y);
    return y != 1.0 && wxString(impl->GetClassInfo()->GetClassName()) == "wxGtkPrinterDCImpl";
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
    // Asked for every text drawn in a rectangle: the metrics of a font are measured once.
    for (const auto& [measured, tm] : m_metrics)
        if (measured == font)
            return tm;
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
    if (m_metrics.size() < 64)
        m_metrics.emplace_back(font, tm);
    return tm;
}

void CWxPrintDC::DevText(CPoint origin, std::wstring_view text, const DevFont& font, COLORREF color,
                         std::optional<COLORREF> background)
{
    // PostScript text takes neither pen nor brush: setting them would only write the pen's width and dash
    // again and again between texts and lines.
    if (IsPostScript()) {
        if (ApplyClip()) {
            m_dc.SetPen(wxPen(wxColour(1, 1, 1)));
            m_dc.SetPen(wxPen(wxColour(0, 0, 0)));
            m_pen.reset();
            m_brush.reset();
        }
    } else {
        Prepare({PS_NULL}, {BrushKind::Null});
    }
    if (IsPostScript() && m_fontLost) {
        // The clip dropped the font the PostScript context last wrote: another font first makes it write
        // this one again inside the clip.
        DevFont other = font;
        other.italic = !font.italic;
        SetFont(other);
        m_fontLost = false;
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
