#pragma once
// The drawing context on a toolkit context that keeps no pixels of ours: printers and PostScript or PDF
// output (a wxPrintout's GetDC()). Shapes and text go straight to the wxDC in its device units, so the
// printing code keeps its mapping modes and GetDeviceCaps. Paper has no raster operations: XOR and NOT
// pens, PATINVERT and focus frames draw as plain copies, and block transfers take their pixels from a
// context that keeps pixels (a bitmap).
#include <memory>
#include <optional>
#include <vector>

#include <wx/brush.h>
#include <wx/gdicmn.h>
#include <wx/pen.h>

#include "os/DrawContext.h"

class wxDC;
class wxFont;

namespace qe {
class CWxPrintDC : public CDC {
public:
    // `dc` must outlive this context.
    explicit CWxPrintDC(wxDC& dc);
    // A page laid out in units of its own (a printout's page mapped onto the context by the context's scale):
    // the resolution and the page size are the caps given, whatever the context's device units are.
    CWxPrintDC(wxDC& dc, const DeviceCaps& page);

    std::unique_ptr<CDC> CreateCompatibleDC() const override;
    bool IsPrinting() const override { return true; }

protected:
    void DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int rop2) override;
    void DevPolygon(const std::vector<CPoint>& points, const DevPen& pen, const DevBrush& brush, int rop2) override;
    void DevRectangle(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2) override;
    void DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2) override;
    void DevFillSolid(const CRect& rect, COLORREF color) override;
    void DevSetPixel(CPoint p, COLORREF color) override;
    void DevText(CPoint origin, std::wstring_view text, const DevFont& font, COLORREF color,
                 std::optional<COLORREF> background) override;
    CSize DevTextExtent(const DevFont& font, std::wstring_view text) const override;
    TEXTMETRIC DevTextMetrics(const DevFont& font) const override;
    void DevFocusRect(const CRect& rect) override;
    void DevPatBlt(const CRect& rect, const DevBrush& brush, DWORD rop) override;
    bool DevBitBlt(const CRect& dest, CDC& source, CPoint sourceOrigin, DWORD rop) override;
    bool DevTransparentBlt(const CRect& dest, CDC& source, const CRect& sourceRect, COLORREF transparent) override;
    bool DevStretchBlt(const CRect& dest, CDC& source, const CRect& sourceRect, DWORD rop) override;
    CSize DevSize() const override;

private:
    // Pen, brush and clip of the wxDC for one primitive.
    void Prepare(const DevPen& pen, const DevBrush& brush);
    // Sets the clip of the wxDC to DeviceClip(); on PostScript only when it differs from the one in force
    // on this page. True when it was set again (PostScript then lost its colour, pen and font state).
    bool ApplyClip();
    void SetFont(const DevFont& font) const;
    // The toolkit's PostScript context (PrintToPdf) sizes fonts in device units and loses them in clips.
    bool IsPostScript() const;
    // The toolkit's GTK printer context under a user scale: it draws fonts at another size than asked.
    bool MeasuresFontsApart() const;
    bool DrawPixels(const CRect& dest, const PixelImage& image, const CRect& sourceRect, const COLORREF* transparent);
    wxDC& m_dc;
    // The page's size when laid out in units of its own (empty: the context's device size).
    wxSize m_pageSize;
    // The toolkit fonts made so far (a job sets a handful of fonts thousands of times).
    mutable std::vector<std::pair<DevFont, std::shared_ptr<wxFont>>> m_fonts;
    // The metrics measured so far, by font.
    mutable std::vector<std::pair<DevFont, TEXTMETRIC>> m_metrics;
    // What is in force on the wxDC: the clip and the page it was set on (PostScript), the font selected,
    // and whether a new clip dropped the font the PostScript output last wrote.
    std::optional<CRect> m_clip;
    int m_clipPage = -1;
    mutable std::optional<DevFont> m_selectedFont;
    bool m_fontLost = true;
    // The pen and brush last set on the PostScript context.
    std::optional<wxPen> m_pen;
    std::optional<wxBrush> m_brush;
    // The paper size of the PostScript context, taken once a page.
    mutable wxSize m_size;
    mutable int m_sizePage = -1;
};
} // namespace qe
