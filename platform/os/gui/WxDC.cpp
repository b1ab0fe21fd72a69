/*
 * Draws into a PixelImage in two ways that share the same memory: pixel code inherited from
 * CImageDC, and Cairo through a surface laid directly over the pixels. Cairo has to be flushed
 * before the pixels are touched directly and told afterwards what changed, which BeginPixelAccess
 * and EndPixelAccess do. Selecting another bitmap rebuilds the surface and its contexts. Text is
 * measured on a separate context, so sizes are available even with no image attached. CBackBuffer
 * owns an image and the context over it, and replaces both when the window's client size changes.
 */
#include "os/gui/WxDC.h"

#include <cairo.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/window.h>
#include <wx/wx.h>

namespace qe {
namespace {
void SetCairoColor(cairo_t* cr, COLORREF c)
{
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}
wxString ToWx(std::wstring_view text)
{
    return wxString(text.data(), text.size());
}
} // namespace

wxImage ToWxImage(const PixelImage& image, const CRect& area)
{
    const CRect r = CRect::Intersect(area, CRect(0, 0, image.width, image.height));
    // An area wholly outside the image still yields at least a 1x1 image, since wxImage needs
    // positive sizes.
    wxImage out(std::max(1, r.Width()), std::max(1, r.Height()));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t p = image.At(x, y);
            out.SetRGB(x - r.left, y - r.top, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
        }
    return out;
}

DeviceCaps ScreenCaps()
{
    DeviceCaps caps;
    const wxSize ppi = wxGetDisplayPPI();
    // A resolution reported as 0 leaves the DeviceCaps default in place.
    if (ppi.x > 0)
        caps.logPixelsX = ppi.x;
    if (ppi.y > 0)
        caps.logPixelsY = ppi.y;
    return caps;
}

CWxDC::CWxDC(PixelImage* image, DeviceCaps caps) : CImageDC(image, caps)
{
    AttachSurface();
}

CWxDC::~CWxDC()
{
    DetachSurface();
    m_measure.reset();
    if (m_measureSurface)
        cairo_surface_destroy(m_measureSurface);
}

std::unique_ptr<CDC> CWxDC::CreateCompatibleDC() const
{
    return std::make_unique<CWxDC>(nullptr, Caps());
}

void CWxDC::AttachSurface()
{
    DetachSurface();
    // With nothing to wrap, m_cairo and m_graphics stay null: lines and ellipses then fall back to
    // the pixel code, and text draws nothing.
    if (!m_image || m_image->width <= 0 || m_image->height <= 0)
        return;
    // CAIRO_FORMAT_RGB24 is our pixel word (0x00RRGGBB, native order); its stride is 4 bytes per pixel.
    m_surface =
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(m_image->pixels.data()),
                                            CAIRO_FORMAT_RGB24, m_image->width, m_image->height, m_image->width * 4);
    // The surface borrows the vector's memory, so the pixels must not be reallocated or freed
    // while it is attached.
    m_cairo = cairo_create(m_surface);
    cairo_set_antialias(m_cairo, CAIRO_ANTIALIAS_NONE);
    m_graphics.reset(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(m_cairo));
    // The new graphics context has no font yet; a stale flag would make DevText skip SetFont.
    m_drawHasFont = false;
    if (m_graphics)
        m_graphics->SetAntialiasMode(wxANTIALIAS_NONE);
}

void CWxDC::DetachSurface()
{
    // Wrappers go before what they wrap: graphics context, Cairo context, surface. The nulls make
    // a second call harmless.
    m_graphics.reset();
    if (m_cairo)
        cairo_destroy(m_cairo);
    if (m_surface)
        cairo_surface_destroy(m_surface);
    m_cairo = nullptr;
    m_surface = nullptr;
}

void CWxDC::DevSelectBitmap(CBitmap* bitmap)
{
    // The base call comes first because AttachSurface wraps whatever m_image then points to.
    CImageDC::DevSelectBitmap(bitmap);
    AttachSurface();
}

void CWxDC::BeginPixelAccess()
{
    if (m_surface)
        cairo_surface_flush(m_surface);
}

void CWxDC::EndPixelAccess(const CRect& changed)
{
    // Cairo may hold cached data for the surface; this makes it read the changed pixels again.
    if (m_surface)
        cairo_surface_mark_dirty_rectangle(m_surface, changed.left, changed.top, changed.Width(), changed.Height());
}

void CWxDC::ClipCairo()
{
    const CRect clip = DeviceClip();
    cairo_save(m_cairo);
    cairo_rectangle(m_cairo, clip.left, clip.top, clip.Width(), clip.Height());
    cairo_clip(m_cairo);
}

void CWxDC::DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int rop2)
{
    // One-pixel pens and every mix but copying go through the pixel code: exact pixels, no anti-aliasing.
    if (pen.width <= 1 || rop2 != R2_COPYPEN || !m_cairo) {
        CImageDC::DevPolyline(points, pen, rop2);
        return;
    }
    ClipCairo();
    SetCairoColor(m_cairo, pen.color);
    cairo_set_line_width(m_cairo, pen.width);
    cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_ROUND);
    // The half puts the line through pixel centres: pixel 3 spans 3 to 4, so its centre is 3.5.
    // This path needs at least one point.
    cairo_move_to(m_cairo, points[0].x + 0.5, points[0].y + 0.5);
    for (std::size_t i = 1; i < points.size(); ++i)
        cairo_line_to(m_cairo, points[i].x + 0.5, points[i].y + 0.5);
    cairo_stroke(m_cairo);
    cairo_restore(m_cairo);
}

void CWxDC::DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2)
{
    if (rop2 != R2_COPYPEN || brush.kind == BrushKind::Halftone || brush.kind == BrushKind::Hatch || !m_cairo ||
        rect.IsRectEmpty()) {
        CImageDC::DevEllipse(rect, pen, brush, rop2);
        return;
    }
    ClipCairo();
    const double pw = pen.IsNull() ? 0 : pen.width;
    const double cx = (rect.left + rect.right) / 2.0, cy = (rect.top + rect.bottom) / 2.0;
    // The stroke straddles the path, so the radii shrink by half the pen width to keep it inside
    // the rectangle. For a 20x10 rectangle and a pen of 4 they are 8 and 3, and the stroke's outer
    // edge reaches 10 and 5.
    const double rx = std::max(0.5, (rect.Width() - pw) / 2.0), ry = std::max(0.5, (rect.Height() - pw) / 2.0);
    // The scale applies only while the unit circle is turned into a path; restoring before the
    // stroke keeps the pen equally wide all round.
    cairo_save(m_cairo);
    cairo_translate(m_cairo, cx, cy);
    cairo_scale(m_cairo, rx, ry);
    cairo_arc(m_cairo, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(m_cairo);
    if (!brush.IsNull()) {
        SetCairoColor(m_cairo, brush.color);
        cairo_fill_preserve(m_cairo);
    }
    if (!pen.IsNull()) {
        SetCairoColor(m_cairo, pen.color);
        cairo_set_line_width(m_cairo, pw);
        cairo_stroke(m_cairo);
    }
    // The path is not part of the state cairo_restore brings back, so one kept by the fill with no
    // pen to consume it would join the next shape.
    cairo_new_path(m_cairo);
    cairo_restore(m_cairo);
}

const wxFont& CWxDC::FontOf(const DevFont& font) const
{
    // One font is cached; asking for a different one destroys the previous wxFont, so the returned
    // reference is good only until then.
    if (!m_font || !(m_fontKey == font)) {
        wxFontInfo info(wxSize(0, font.charHeight));
        info.FaceName(ToWx(font.face)).Italic(font.italic).Underlined(font.underline);
        info.Weight(font.weight);
        m_font = std::make_unique<wxFont>(info);
        m_fontKey = font;
    }
    return *m_font;
}

CSize CWxDC::DevTextExtent(const DevFont& font, std::wstring_view text) const
{
    if (!m_measure) {
        if (!m_measureSurface)
            m_measureSurface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        cairo_t* cr = cairo_create(m_measureSurface);
        m_measure.reset(wxGraphicsRenderer::GetCairoRenderer()->CreateContextFromNativeContext(cr));
        cairo_destroy(cr); // the context keeps its own reference
    }
    if (!m_measureHasFont || !(m_measureFont == font)) {
        m_measure->SetFont(FontOf(font), *wxBLACK);
        m_measureFont = font;
        m_measureHasFont = true;
    }
    wxDouble w = 0, h = 0, descent = 0, leading = 0;
    // Empty text is measured as a space, so it reports width 0 but a full line height.
    m_measure->GetTextExtent(text.empty() ? wxString(" ") : ToWx(text), &w, &h, &descent, &leading);
    return {text.empty() ? 0 : int(std::ceil(w)), int(std::ceil(h))};
}

TEXTMETRIC CWxDC::DevTextMetrics(const DevFont& font) const
{
    if (m_metricsValid && m_metricsFont == font)
        return m_metrics;
    // Called for its side effect: it creates m_measure and sets the font, so the next call can
    // read the descent and leading that DevTextExtent drops.
    DevTextExtent(font, L"Hg");
    wxDouble w = 0, h = 0, descent = 0, leading = 0;
    m_measure->GetTextExtent("Hg", &w, &h, &descent, &leading);
    TEXTMETRIC tm;
    tm.tmHeight = int(std::ceil(h));
    tm.tmDescent = int(std::lround(descent));
    // Taken as a difference so that ascent and descent add up to the height after rounding: a
    // height of 17.3 and descent of 3.6 give 18, 4 and 14.
    tm.tmAscent = tm.tmHeight - tm.tmDescent;
    tm.tmInternalLeading = std::max(0, tm.tmHeight - font.charHeight);
    // Pango puts no extra space between lines; the drawing code spaces lines by a tenth of the height.
    tm.tmExternalLeading = std::max(int(std::lround(leading)), font.charHeight / 10);
    const CSize avg = DevTextExtent(font, L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // Adding 26, half of the 52 letters, rounds to nearest: a width of 390 gives 416 / 52 = 8.
    tm.tmAveCharWidth = std::max(1, (avg.cx + 26) / 52);
    tm.tmMaxCharWidth = std::max(tm.tmAveCharWidth, DevTextExtent(font, L"W").cx);
    m_metrics = tm;
    m_metricsFont = font;
    m_metricsValid = true;
    return tm;
}

void CWxDC::DevText(CPoint origin, std::wstring_view text, const DevFont& font, COLORREF color,
                    std::optional<COLORREF> background)
{
    if (!m_graphics)
        return;
    if (background) {
        const CRect box = CRect::Intersect(CRect(origin, DevTextExtent(font, text)), DeviceClip());
        if (!box.IsRectEmpty())
            DevFillSolid(box, *background);
    }
    BeginPixelAccess();
    ClipCairo();
    // The colour belongs to the cache check because SetFont takes font and colour together.
    if (!m_drawHasFont || !(m_drawFont == font) || m_drawColor != color) {
        m_graphics->SetFont(FontOf(font), wxColour(GetRValue(color), GetGValue(color), GetBValue(color)));
        m_drawFont = font;
        m_drawColor = color;
        m_drawHasFont = true;
    }
    m_graphics->DrawText(ToWx(text), origin.x, origin.y);
    cairo_restore(m_cairo);
}

void CWxDC::PaintTo(wxDC& dc, const CRect& area)
{
    if (!m_surface)
        return;
    cairo_surface_flush(m_surface);
    wxGraphicsContext* gc = dc.GetGraphicsContext();
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (cr) {
        cairo_save(cr);
        cairo_rectangle(cr, area.left, area.top, area.Width(), area.Height());
        cairo_clip(cr);
        cairo_set_source_surface(cr, m_surface, 0, 0);
        cairo_paint(cr);
        cairo_restore(cr);
        return;
    }
    // A context without Cairo (never on GTK 3): through a wxImage.
    const wxImage image = ToWxImage(*m_image, area);
    // The image was cut at the buffer's edge, so a negative left or top moves to 0 to keep pixels
    // in place.
    dc.DrawBitmap(wxBitmap(image), std::max(0, area.left), std::max(0, area.top));
}

CBackBuffer::CBackBuffer(wxWindow* window) : m_window(window)
{
    Resize();
}

void CBackBuffer::Resize()
{
    const wxSize size = m_window->GetClientSize();
    // A client area of zero size still gets one pixel, so there is always a surface to draw on.
    const int w = std::max(1, size.x), h = std::max(1, size.y);
    if (m_dc && w == m_image.width && h == m_image.height)
        return;
    PixelImage next(w, h);
    for (int y = 0; y < std::min(h, m_image.height); ++y)
        for (int x = 0; x < std::min(w, m_image.width); ++x)
            next.At(x, y) = m_image.At(x, y);
    // The old context goes first because its surface points into m_image's pixels. References
    // obtained from DC() therefore end whenever the size changes.
    m_dc.reset();
    m_image = std::move(next);
    m_dc = std::make_unique<CWxDC>(&m_image);
}

void CBackBuffer::Paint()
{
    wxPaintDC dc(m_window);
    m_dc->PaintTo(dc, CRect(0, 0, m_image.width, m_image.height));
}
} // namespace qe
