/*
 * Paints the small shapes and labels of SFC blocks on a device context the caller supplies. Pen,
 * brush, text colour and background mode are put back before each function returns, so calls leave
 * no trace in the context's settings.
 */
#include "Dravonix/languages/sfc/SFCDrawing.h"

#include <vector>

namespace sfcdraw {

void RoundedRect(qe::CDC& dc, const qe::CRect& r, std::uint32_t colour)
{
    // The corner arcs of a radius-5 ellipse, approximated by two points each.
    const int k = 5;
    // Each corner passes a middle point: with left 0 and top 0 the cut runs through (0, 5), (2, 2)
    // and (5, 0).
    const int m = 2;
    const qe::CPoint points[] = {
        {r.left + k, r.top},     {r.right - k, r.top},    {r.right - m, r.top + m},    {r.right, r.top + k},
        {r.right, r.bottom - k}, {r.right - m, r.bottom - m}, {r.right - k, r.bottom}, {r.left + k, r.bottom},
        {r.left + m, r.bottom - m}, {r.left, r.bottom - k}, {r.left, r.top + k},     {r.left + m, r.top + m},
    };
    qe::CPen pen(qe::PS_SOLID, 1, colour);
    qe::CBrush brush(colour);
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(points, static_cast<int>(std::size(points)));
    // The old objects go back before the local pen and brush are destroyed; a GDI object must not
    // be deleted while selected.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
}

std::uint32_t Lowered(std::uint32_t colour, int amount)
{
    std::uint32_t out = 0;
    // Each channel is lowered apart so that no borrow reaches its neighbour: by 50, 200 becomes
    // 150 and 32 becomes 0. The top byte comes out 0.
    for (int shift = 0; shift < 24; shift += 8) {
        const int channel = static_cast<int>((colour >> shift) & 0xFF);
        out |= static_cast<std::uint32_t>(channel > amount ? channel - amount : 0) << shift;
    }
    return out;
}

void Text(qe::CDC& dc, const std::wstring& text, qe::CRect rect, unsigned format, std::uint32_t colour)
{
    const qe::COLORREF old = dc.SetTextColor(colour);
    const int oldMode = dc.SetBkMode(qe::TRANSPARENT);
    dc.DrawText(text, &rect, format | qe::DT_SINGLELINE);
    dc.SetBkMode(oldMode);
    dc.SetTextColor(old);
}

void CodeMark(qe::CDC& dc, int x, int y, wchar_t letter, std::uint32_t colour)
{
    qe::CPen pen(qe::PS_SOLID, 1, colour);
    qe::CBrush brush(0xFFFFFF);
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Rectangle(x, y, x + 16, y + 16);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    Text(dc, std::wstring(1, letter), qe::CRect(x, y, x + 16, y + 16), qe::DT_CENTER | qe::DT_VCENTER, colour);
}

} // namespace sfcdraw
