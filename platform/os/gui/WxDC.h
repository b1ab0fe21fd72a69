#pragma once
// The drawing context of windows and bitmaps on wxWidgets. It draws into pixels of ours (a back buffer the
// size of the window, or a selected bitmap): the raster operations (XOR and NOT pens, PATINVERT, focus
// frames, block transfers) and one-pixel lines go through CImageDC's pixel code, so they land on whole
// pixels and undo themselves when drawn twice - which the toolkit's Cairo drawing cannot do. Wide pens,
// ellipses and text are drawn by Cairo through wx into the same pixels. PaintTo puts the buffer on a window.
#include <memory>

#include "os/ImageDC.h"

class wxDC;
class wxImage;
class wxWindow;
class wxFont;
class wxGraphicsContext;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace qe {
// The screen's resolution as the toolkit reports it.
DeviceCaps ScreenCaps();
// The pixels of the area (cut to the image) as a toolkit image.
wxImage ToWxImage(const PixelImage& image, const CRect& area);

class CWxDC : public CImageDC {
public:
    // Draws into `image` (not owned; null for a memory context until a bitmap is selected).
    explicit CWxDC(PixelImage* image, DeviceCaps caps = ScreenCaps());
    ~CWxDC() override;

    std::unique_ptr<CDC> CreateCompatibleDC() const override;
    // Copies the pixels of the area (device pixels) to the window's context at the same place.
    void PaintTo(wxDC& dc, const CRect& area);

protected:
    void DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int rop2) override;
    void DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2) override;
    void DevText(CPoint origin, std::wstring_view text, const DevFont& font, COLORREF color,
                 std::optional<COLORREF> background) override;
    CSize DevTextExtent(const DevFont& font, std::wstring_view text) const override;
    TEXTMETRIC DevTextMetrics(const DevFont& font) const override;
    void DevSelectBitmap(CBitmap* bitmap) override;
    void BeginPixelAccess() override;
    void EndPixelAccess(const CRect& changed) override;

private:
    void AttachSurface();
    void DetachSurface();
    // Clips Cairo to the device clip; the caller restores.
    void ClipCairo();
    const wxFont& FontOf(const DevFont& font) const;

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cairo = nullptr;
    std::unique_ptr<wxGraphicsContext> m_graphics;
    // Measuring needs no pixels: a context of its own over a 1x1 surface.
    mutable cairo_surface_t* m_measureSurface = nullptr;
    mutable std::unique_ptr<wxGraphicsContext> m_measure;
    mutable DevFont m_fontKey;
    // What the graphics contexts were last given, so that fonts are not made again for every text.
    mutable DevFont m_measureFont;
    mutable bool m_measureHasFont = false;
    DevFont m_drawFont;
    COLORREF m_drawColor = 0;
    bool m_drawHasFont = false;
    mutable TEXTMETRIC m_metrics;
    mutable DevFont m_metricsFont;
    mutable bool m_metricsValid = false;
    mutable std::unique_ptr<wxFont> m_font;
};

// A window's back buffer: pixels the window's size, a CWxDC over them, painted on the window's paint event.
class CBackBuffer {
public:
    explicit CBackBuffer(wxWindow* window);
    // Matches the buffer to the window's client size (content is kept where it fits).
    void Resize();
    CWxDC& DC() { return *m_dc; }
    PixelImage& Image() { return m_image; }
    // Paints the buffer; call from the window's paint handler.
    void Paint();

private:
    wxWindow* m_window;
    PixelImage m_image;
    std::unique_ptr<CWxDC> m_dc;
};
} // namespace qe
