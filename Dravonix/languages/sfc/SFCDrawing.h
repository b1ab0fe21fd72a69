#pragma once
// Drawing helpers the SFC objects share.
#include <cstdint>
#include <string>

#include "os/DrawContext.h"

namespace sfcdraw {
// A rectangle with rounded corners (a 10 by 10 corner ellipse), filled with the colour and outlined in it.
void RoundedRect(qe::CDC& dc, const qe::CRect& rect, std::uint32_t colour);
// Each channel lowered by the amount (not below 0).
std::uint32_t Lowered(std::uint32_t colour, int amount);
// One line of text in the rectangle with the format, transparent background, in the colour.
void Text(qe::CDC& dc, const std::wstring& text, qe::CRect rect, unsigned format, std::uint32_t colour);
// A 16 by 16 code mark with its letter, top-left at (x, y).
void CodeMark(qe::CDC& dc, int x, int y, wchar_t letter, std::uint32_t colour);
} // namespace sfcdraw
