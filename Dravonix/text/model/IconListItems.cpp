/*
 * Packs and unpacks a list item's 32-bit data and works out a row's geometry and visible text. The
 * functions keep no state; PackItemData and its two readers only have to agree on the bit split.
 */
#include "text/model/IconListItems.h"

#include <algorithm>

namespace iconlist {

std::uint32_t PackItemData(int image, std::uint16_t value)
{
    const std::uint32_t low = image >= 0 && image < 0xFFFF ? std::uint32_t(image) : 0xFFFFu;
    return (std::uint32_t(value) << 16) | low;
}

int ImageOf(std::uint32_t data)
{
    const std::uint32_t low = data & 0xFFFFu;
    return low == 0xFFFFu ? kNoImage : int(low);
}

std::uint16_t ValueOf(std::uint32_t data)
{
    return std::uint16_t(data >> 16);
}

ItemLayout LayOut(int rowLeft, int rowWidth, bool hasImages)
{
    ItemLayout layout;
    const int highlightIn = hasImages ? 18 : 0;
    layout.highlight.left = rowLeft + highlightIn;
    // A row narrower than 18 pixels gets an empty highlight, not a negative width.
    layout.highlight.width = std::max(rowWidth - highlightIn, 0);
    layout.imageLeft = rowLeft;
    layout.textLeft = rowLeft + (hasImages ? 20 : 0);
    return layout;
}

std::wstring ShownText(const std::wstring& text, bool useTabStops)
{
    std::wstring shown;
    shown.reserve(text.size());
    for (wchar_t c : text) {
        // The column is the length built so far: after "ab" a tab adds six blanks, at length 8 a
        // full eight.
        if (c != L'\t')
            shown.push_back(c);
        else if (useTabStops)
            shown.append(std::size_t(kTabColumns) - shown.size() % kTabColumns, L' ');
        else
            shown.push_back(L' ');
    }
    return shown;
}

} // namespace iconlist
