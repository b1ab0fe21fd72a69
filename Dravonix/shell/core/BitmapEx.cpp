/*
 * Draws through a temporary memory context, with equal source and destination sizes so that
 * nothing is scaled.
 */
#include "Dravonix/shell/core/BitmapEx.h"

bool CBitmapEx::DrawTransparent(qe::CDC* dc, int x, int y, qe::COLORREF transparent) const
{
    const qe::CSize size = GetSize();
    if (!dc || !IsCreated() || size.cx <= 0 || size.cy <= 0)
        return false;
    std::unique_ptr<qe::CDC> memory = dc->CreateCompatibleDC();
    if (!memory)
        return false;
    // The context only reads the pixels; selecting needs a non-const bitmap.
    qe::CBitmap* old = memory->SelectObject(const_cast<CBitmapEx*>(this));
    const bool drawn = dc->TransparentBlt(x, y, size.cx, size.cy, memory.get(), 0, 0, size.cx, size.cy, transparent);
    // The previous bitmap goes back in before the memory context is destroyed at return.
    memory->SelectObject(old);
    return drawn;
}
