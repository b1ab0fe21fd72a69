/*
 * Holds one bitmap, filled from an image file or from an existing bitmap, and draws it by way of a
 * temporary memory context. A load replaces the held bitmap only once it has succeeded.
 */
#include "QeScreenWidgets/gui/BitmapEx.h"

#include <wx/image.h>

namespace skevora {

bool CBitmapEx::LoadBitmap(const wchar_t* fileName)
{
    if (!fileName || !*fileName)
        return false;
    wxImage image;
    {
        wxLogNull quiet; // a file that does not read answers false, without a message box
        if (!image.LoadFile(wxString(fileName)) || !image.IsOk())
            return false;
    }
    qe::CBitmap bitmap;
    if (!bitmap.CreateBitmap(image.GetWidth(), image.GetHeight()))
        return false;
    qe::PixelImage& pixels = *bitmap.Image();
    const unsigned char* rgb = image.GetData();
    // Packs the toolkit's three bytes per pixel into one number, red highest: 255, 128, 0 becomes
    // 0xFF8000. An alpha channel in the file is not read.
    for (std::size_t i = 0; i < pixels.pixels.size(); ++i)
        pixels.pixels[i] = (std::uint32_t(rgb[3 * i]) << 16) | (std::uint32_t(rgb[3 * i + 1]) << 8) | rgb[3 * i + 2];
    m_bitmap = bitmap;
    return true;
}

bool CBitmapEx::LoadBitmap(const qe::CBitmap& bitmap)
{
    if (!bitmap.Image() || bitmap.GetSize().cx <= 0 || bitmap.GetSize().cy <= 0)
        return false;
    m_bitmap = bitmap;
    return true;
}

void CBitmapEx::Draw(qe::CDC* dc, qe::CPoint at, bool transparent, qe::COLORREF key)
{
    Draw(dc, qe::CRect(at, GetSize()), false, transparent, key);
}

void CBitmapEx::Draw(qe::CDC* dc, const qe::CRect& rect, bool stretch, bool transparent, qe::COLORREF key)
{
    const qe::CSize size = GetSize();
    if (!dc || size.cx <= 0 || size.cy <= 0)
        return;
    std::unique_ptr<qe::CDC> source = dc->CreateCompatibleDC();
    if (!source)
        return;
    // The earlier bitmap is selected back at the end, so that the context does not go away with
    // m_bitmap still selected in it.
    qe::CBitmap* old = source->SelectObject(&m_bitmap);
    // Transparency is tested first, so stretch has no effect when both are set.
    if (transparent)
        dc->TransparentBlt(rect.left, rect.top, size.cx, size.cy, source.get(), 0, 0, size.cx, size.cy, key);
    else if (stretch)
        dc->StretchBlt(rect.left, rect.top, rect.Width(), rect.Height(), source.get(), 0, 0, size.cx, size.cy,
                       qe::SRCCOPY);
    else
        dc->BitBlt(rect.left, rect.top, size.cx, size.cy, source.get(), 0, 0, qe::SRCCOPY);
    source->SelectObject(old);
}

} // namespace skevora
