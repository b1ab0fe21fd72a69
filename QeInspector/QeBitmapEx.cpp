/*
 * Reads the bitmap's size on first need and copies its pixels to a drawing context through a
 * temporary memory context.
 */
#include "QeInspector/QeBitmapEx.h"

namespace skevora {

void CQeBitmapEx::ReadSize()
{
    if (m_sizeRead)
        return;
    const qe::CSize size = GetSize();
    m_width = size.cx;
    m_height = size.cy;
    m_sizeRead = true;
}

int CQeBitmapEx::GetWidth()
{
    ReadSize();
    return m_width;
}

int CQeBitmapEx::GetHeight()
{
    ReadSize();
    return m_height;
}

bool CQeBitmapEx::Draw(qe::CDC& dc, int x, int y)
{
    if (!Image())
        return false;
    std::unique_ptr<qe::CDC> memory = dc.CreateCompatibleDC();
    qe::CBitmap* old = memory->SelectObject(this);
    const bool done = dc.BitBlt(x, y, GetWidth(), GetHeight(), memory.get(), 0, 0, qe::SRCCOPY);
    // The earlier bitmap goes back in before the memory context is destroyed on return.
    memory->SelectObject(old);
    return done;
}

} // namespace skevora
