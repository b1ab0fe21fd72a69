#pragma once
// A drawing context that writes down the device primitives instead of drawing them, so that layout code
// (editors, printouts) is tested without a display. Text is measured by a fixed-pitch model:
//   for a character height h (pixels):  internal leading = h / 5,  descent = max(1, h / 5),
//   ascent = h - descent + internal leading,  cell height = ascent + descent = h + h / 5,
//   external leading = h / 10,  every character (max(1, (3 h + 2) / 5)) wide.
#include <string>
#include <vector>

#include "os/DrawContext.h"

namespace qe {
TEXTMETRIC FixedPitchMetrics(int charHeight);

class CRecordingDC : public CDC {
public:
    // A device of the size in pixels (a screen by default).
    explicit CRecordingDC(CSize size = {1280, 1024}, DeviceCaps caps = {});

    // One line per primitive, device pixels, colours as #RRGGBB:
    //   "line x0,y0 x1,y1 ... pen=<width> #RRGGBB rop=<n>"
    //   "rect l,t,r,b pen=<width>|null #RRGGBB brush=<brush> rop=<n>"  (also "ellipse", "polygon")
    //   "fill l,t,r,b #RRGGBB"   "pixel x,y #RRGGBB"   "focus l,t,r,b"   "patblt l,t,r,b brush=<brush> rop=0x..."
    //   "text x,y \"...\" h=<char height> <face> #RRGGBB [bk=#RRGGBB]"   "blt l,t,r,b from x,y rop=0x..."
    //   "stretch l,t,r,b from l,t,r,b rop=0x..."
    // where <brush> is #RRGGBB, null, halftone or "hatch<HS_ style> #RRGGBB bk=#RRGGBB|none".
    const std::vector<std::string>& Records() const { return m_records; }
    void Clear() { m_records.clear(); }

    std::unique_ptr<CDC> CreateCompatibleDC() const override;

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
    CSize DevSize() const override { return m_size; }
    void DevSelectBitmap(CBitmap* bitmap) override;

private:
    void Record(std::string line) { m_records.push_back(std::move(line)); }
    CSize m_size;
    std::vector<std::string> m_records;
};
} // namespace qe
