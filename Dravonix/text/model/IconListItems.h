#pragma once
// The items of the icon list box (CIconListBox in text/gui, the base of the completion list): an item's data
// packs the image index in its low 16 bits (0xFFFF: no image) and an application value in its high 16 bits;
// the row's highlight leaves the image area out, the text starts just right of it.
#include <cstdint>
#include <string>

namespace iconlist {

inline constexpr int kItemHeight = 16;
inline constexpr int kNoImage = -1;

// Images outside 0..0xFFFE and kNoImage are stored as "no image"; the value keeps its low 16 bits.
std::uint32_t PackItemData(int image, std::uint16_t value);
int ImageOf(std::uint32_t data);
std::uint16_t ValueOf(std::uint32_t data);

struct Span {
    int left = 0;
    int width = 0;
};

struct ItemLayout {
    Span highlight; // the part of the row filled when selected
    int imageLeft = 0;
    int textLeft = 0;
};

// The layout of a row from its left edge and width; with images the highlight starts 18 pixels in and the text
// 20 (the image sits at the left edge), without them both start at the edge.
ItemLayout LayOut(int rowLeft, int rowWidth, bool hasImages);

// The text a row shows: with tab stops (the list's option) a tab advances to the next multiple of eight
// columns; without them it is one blank.
inline constexpr int kTabColumns = 8;
std::wstring ShownText(const std::wstring& text, bool useTabStops);

} // namespace iconlist
