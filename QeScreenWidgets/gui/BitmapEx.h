#pragma once
// A bitmap of the page widgets: pixels loaded from an image file (any format the toolkit reads) or taken
// from a bitmap of ours, drawn into any drawing context: copied, stretched, or with a key colour left out.
#include <string>

#include "os/DrawContext.h"

namespace skevora {

class CBitmapEx {
public:
    CBitmapEx() = default;

    // An image file; false (the bitmap unchanged) when it cannot be read.
    bool LoadBitmap(const wchar_t* fileName);
    // The pixels of a bitmap of ours (shared with it); false for an empty one.
    bool LoadBitmap(const qe::CBitmap& bitmap);
    // (0, 0) without a bitmap.
    qe::CSize GetSize() const { return m_bitmap.GetSize(); }
    const qe::CBitmap& Bitmap() const { return m_bitmap; }

    // At its size at the point; with transparent the key colour is left out.
    void Draw(qe::CDC* dc, qe::CPoint at, bool transparent, qe::COLORREF key);
    // With transparent: at the rectangle's top-left at its size, key colour left out. Otherwise stretched
    // into the rectangle, or copied at its size to the rectangle's top-left.
    void Draw(qe::CDC* dc, const qe::CRect& rect, bool stretch, bool transparent, qe::COLORREF key);

private:
    qe::CBitmap m_bitmap;
};

} // namespace skevora
