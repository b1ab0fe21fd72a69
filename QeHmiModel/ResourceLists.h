#pragma once
// Helpers of the resource lists. The insertion sort the resource lists share (enumerations, their elements, image lists and their
// records): each entry from the second on moves to just behind the nearest earlier entry whose key is
// strictly smaller, or to the front. Entries of equal key therefore end in the reverse of their order
// before the sort, which stored documents and the editors' displays rely on.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace qe::hmi {

template <class T, class Less> void SortLaterFirst(std::vector<T>& items, Less less)
{
    for (std::size_t i = 1; i < items.size(); ++i) {
        std::size_t j = i;
        while (j > 0 && !less(items[j - 1], items[i]))
            --j;
        std::rotate(items.begin() + std::ptrdiff_t(j), items.begin() + std::ptrdiff_t(i),
                    items.begin() + std::ptrdiff_t(i) + 1);
    }
}

// The text without its leading and trailing double-quote characters (names written as "Name").
inline std::wstring TrimQuotes(const std::wstring& text)
{
    const std::size_t first = text.find_first_not_of(L'"');
    if (first == std::wstring::npos)
        return {};
    return text.substr(first, text.find_last_not_of(L'"') - first + 1);
}

} // namespace qe::hmi
