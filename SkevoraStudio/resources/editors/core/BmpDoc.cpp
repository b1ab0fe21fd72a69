/*
 * Opens a project bitmap by its pseudo path and paints it pixel by pixel. The document asks its
 * host to resolve the path and keeps a pointer to the bitmap, which it does not own.
 * DrawBitmapView works without the document and hands pixels to BlendAlpha when the bitmap has the
 * alpha flag.
 */
#include "SkevoraStudio/resources/editors/core/BmpDoc.h"

#include <algorithm>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeHmiModel/PageObjBitmap.h"
#include "QeScreenHub/PageManager.h"

namespace skevora {

bool CBmpDoc::OnOpenDocument(const std::wstring& path)
{
    m_path = path;
    // ResolvePath returns an untyped pointer, so the kind passed must match the type cast to.
    m_bitmap = static_cast<const CPageObjBitmap*>(m_host.ResolvePath(path, RESKIND_BITMAP));
    return m_bitmap != nullptr;
}

std::wstring CBmpDoc::GetTitle() const
{
    if (!m_bitmap)
        return {};
    const auto [width, height] = m_bitmap->GetBmpDim();
    return fmt::sprintf(L"%s [w:%d x h:%d]", m_bitmap->GetName(), width, height);
}

qe::COLORREF BlendAlpha(std::uint32_t source, qe::COLORREF screen)
{
    const std::uint32_t alpha = source >> 24;
    // The division by 256 would darken even an opaque pixel (255 x 255 / 256 = 254), hence the
    // early return. Half alpha, 128, of 200 over 100 gives 38300 / 256 = 149.
    if (alpha == 255)
        return source & 0xFFFFFF;
    if (alpha == 0)
        return screen;
    qe::COLORREF result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t s = (source >> shift) & 0xFF, d = (screen >> shift) & 0xFF;
        result |= ((s * alpha + d * (255 - alpha)) / 256) << shift;
    }
    return result;
}

qe::CSize DrawBitmapView(qe::CDC& dc, const CPageObjBitmap& bitmap, qe::CSize client)
{
    const auto [w, h] = bitmap.GetBmpDim();
    // A client 300 wide and a bitmap 100 wide give x0 = 100; a larger bitmap starts at 0.
    const int x0 = w < client.cx ? (client.cx - w) / 2 : 0;
    const int y0 = h < client.cy ? (client.cy - h) / 2 : 0;
    qe::CRect edge(x0 + 9, y0 + 9, x0 + w + 12, y0 + h + 12);
    dc.DrawEdge(&edge, qe::EDGE_ETCHED, qe::BF_RECT);

    const std::uint32_t flags = bitmap.GetTranspCol();
    const bool keyed = (flags & 0x80000000u) != 0;
    const bool alpha = (flags & CPageObjBitmap::AlphaFlag) != 0;
    const std::uint32_t key = flags & 0xFFFFFF;
    const CDrawMatrix& matrix = bitmap.GetMatrix();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t* cell = matrix.GetPixel(x, y);
            // A missing cell counts as 0: black, or fully transparent with the alpha flag.
            const std::uint32_t value = cell ? *cell : 0;
            if (keyed && (value & 0xFFFFFF) == key)
                continue;
            const int px = x0 + 10 + x, py = y0 + 10 + y;
            if (!alpha) {
                dc.SetPixel(px, py, value & 0xFFFFFF);
                continue;
            }
            if ((value >> 24) == 0)
                continue;
            // The screen is read only for partial alpha; where it cannot be read, white stands in.
            const qe::COLORREF under = (value >> 24) == 255 ? 0 : dc.GetPixel(px, py);
            dc.SetPixel(px, py, BlendAlpha(value, under == qe::CDC::CLR_INVALID ? qe::COLORREF(0xFFFFFF) : under));
        }
    return {w + 20, h + 20};
}

} // namespace skevora
