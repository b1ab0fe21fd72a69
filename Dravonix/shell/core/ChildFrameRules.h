#pragma once
// Rules of the editors' child frames without windows.
#include <optional>

namespace childframe {
// WM_APP_SETSPLITTERPOS (0x8001) of a splitter child: the upper row's new height for the asked one, at most 90%
// of the client height (truncated); nothing for 0xFFFF.
inline std::optional<int> SplitterRowHeight(unsigned requested, int clientHeight)
{
    if (requested == 0xFFFF)
        return std::nullopt;
    const int limit = clientHeight > 0 ? clientHeight * 9 / 10 : 0;
    const int height = requested > static_cast<unsigned>(limit) ? limit : static_cast<int>(requested);
    return height;
}
// WM_APP_GETSPLITTERPOS answers this value after writing the saved height.
inline constexpr long kSplitterPosAnswer = 43947;
} // namespace childframe
