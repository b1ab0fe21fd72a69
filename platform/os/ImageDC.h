#pragma once
// A drawing context over pixels of ours (a bitmap or a window's back buffer). It applies the raster
// operations itself, pixel by pixel: XOR and NOT pens, PATINVERT with the halftone brush, focus frames and
// block transfers. Drawn twice, each of these leaves the pixels as they were, which the trackers and insert
// marks of the editors rely on. The GUI's context derives from it and draws copying pens and text with the
// toolkit; the geometry here follows the device conventions (right and bottom edges and the last point of
// a line left out).
#include <vector>

#include "os/DrawContext.h"

namespace qe {
class CImageDC : public CDC {
public:
    // Draws into `image` (not owned; null until a bitmap is selected).
    explicit CImageDC(PixelImage* image, DeviceCaps caps = {});

    PixelImage* Pixels() override { return m_image; }

protected:
    // Every pixel of a shape, with what covers it: pen or brush. Copying pens go through the same path here;
    // a derived context may draw those itself.
    void DevPolyline(const std::vector<CPoint>& points, const DevPen& pen, int rop2) override;
    void DevPolygon(const std::vector<CPoint>& points, const DevPen& pen, const DevBrush& brush, int rop2) override;
    void DevRectangle(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2) override;
    void DevEllipse(const CRect& rect, const DevPen& pen, const DevBrush& brush, int rop2) override;
    void DevFillSolid(const CRect& rect, COLORREF color) override;
    void DevSetPixel(CPoint p, COLORREF color) override;
    COLORREF DevGetPixel(CPoint p) const override;
    void DevFocusRect(const CRect& rect) override;
    void DevPatBlt(const CRect& rect, const DevBrush& brush, DWORD rop) override;
    bool DevBitBlt(const CRect& dest, CDC& source, CPoint sourceOrigin, DWORD rop) override;
    bool DevTransparentBlt(const CRect& dest, CDC& source, const CRect& sourceRect, COLORREF transparent) override;
    // Nearest-neighbour scaling.
    bool DevStretchBlt(const CRect& dest, CDC& source, const CRect& sourceRect, DWORD rop) override;
    CSize DevSize() const override;
    void DevSelectBitmap(CBitmap* bitmap) override;

    // Called before this class touches pixels and after it changed them, for a toolkit that caches them.
    virtual void BeginPixelAccess() {}
    virtual void EndPixelAccess(const CRect& /*changed*/) {}

    PixelImage* m_image;

private:
    // Coverage of a shape over its bounding box: 0 nothing, 1 brush, 2 pen.
    struct Mask {
        CRect box;
        std::vector<std::uint8_t> cover;
        std::uint8_t& At(int x, int y) { return cover[std::size_t(y - box.top) * box.Width() + (x - box.left)]; }
    };
    Mask MakeMask(CRect box) const;
    void MaskLine(Mask& mask, CPoint a, CPoint b, int width, int style) const;
    void MaskPolygonFill(Mask& mask, const std::vector<CPoint>& points) const;
    void ApplyMask(const Mask& mask, const DevPen& pen, const DevBrush& brush, int rop2);
    std::shared_ptr<PixelImage> m_keep; // the selected bitmap's pixels
};

// The pixel of a mix mode: the pen colour applied to the pixel under it (all 0x00RRGGBB).
std::uint32_t MixPixel(std::uint32_t pixel, std::uint32_t pen, int rop2);
// Whether the halftone brush is white at the device pixel (a checkerboard aligned to the device origin).
inline bool HalftoneWhite(int x, int y)
{
    return ((x + y) & 1) == 0;
}
} // namespace qe
