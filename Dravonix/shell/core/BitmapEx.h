#pragma once
// The bitmap of a block's cached image and of operator symbols: a bitmap that knows its size and draws itself
// unscaled with one colour left out (the diagram blocks leave out magenta, 0xFF00FF).
#include "os/DrawContext.h"

class CBitmapEx : public qe::CBitmap {
public:
    static constexpr qe::COLORREF kMagenta = 0xFF00FF;

    // (0, 0) while no bitmap was created.
    qe::CSize GetSize() const { return qe::CBitmap::GetSize(); }
    bool IsCreated() const { return Image() != nullptr; }
    // Forgets the pixels (the next render creates them again).
    void DeleteObject() { *static_cast<qe::CBitmap*>(this) = qe::CBitmap(); }
    // Copies the bitmap to (x, y) of the context at its own size, every pixel but those of the transparent
    // colour. False without a context or a bitmap.
    bool DrawTransparent(qe::CDC* dc, int x, int y, qe::COLORREF transparent) const;
};
