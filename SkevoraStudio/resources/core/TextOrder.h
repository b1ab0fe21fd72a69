#pragma once
// The order and comparisons of the dialogs' sorted lists: letters compared without regard to case (as a sorted
// list box orders its entries), ties in code order so that the order is total.
#include <algorithm>
#include <cwctype>
#include <string>
#include <utility>
#include <vector>

namespace skevora {

inline wchar_t FoldCase(wchar_t c)
{
    // ASCII first: the names of a project are, and the library call per character would dominate a large sort.
    if (c < 0x80)
        return c >= L'A' && c <= L'Z' ? wchar_t(c + (L'a' - L'A')) : c;
    return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
}

inline bool EqualNoCase(const std::wstring& a, const std::wstring& b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return FoldCase(x) == FoldCase(y); });
}

inline bool LessNoCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wchar_t x = FoldCase(a[i]), y = FoldCase(b[i]);
        if (x != y)
            return x < y;
    }
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

// In LessNoCase's order; each entry is folded once (a list of 50 000 names compares a folded character a million
// times otherwise).
inline void SortNoCase(std::vector<std::wstring>& entries)
{
    std::vector<std::pair<std::wstring, std::wstring>> keyed;
    keyed.reserve(entries.size());
    for (std::wstring& entry : entries) {
        std::wstring folded(entry);
        for (wchar_t& c : folded)
            c = FoldCase(c);
        keyed.emplace_back(std::move(folded), std::move(entry));
    }
    // The folded texts in code order, a shorter one first where one begins the other, then the entries themselves:
    // LessNoCase exactly.
    std::sort(keyed.begin(), keyed.end());
    for (std::size_t i = 0; i < entries.size(); ++i)
        entries[i] = std::move(keyed[i].second);
}

// The list box's exact search: the first entry equal to the text without regard to letter case; -1 for none.
inline int FindExactNoCase(const std::vector<std::wstring>& entries, const std::wstring& text)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (EqualNoCase(entries[i], text))
            return int(i);
    return -1;
}

// The list box's search for a beginning: the first entry that begins with the text, without regard to letter
// case; -1 for none.
inline int FindPrefixNoCase(const std::vector<std::wstring>& entries, const std::wstring& text)
{
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].size() >= text.size() && EqualNoCase(entries[i].substr(0, text.size()), text))
            return int(i);
    return -1;
}

} // namespace skevora
