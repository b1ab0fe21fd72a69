/*
 * Ranks wide texts under an exact, a case-insensitive or a natural rule and sorts the array by
 * that ranking. The two helpers answer 0 for texts that differ only in case; Compare settles such
 * a tie with an exact comparison, while CompareNaturalOnly passes the 0 on. A mode number that is
 * neither natural nor case-insensitive goes straight to the exact comparison.
 */
#include "QeBase/SortStringArray.h"

#include <algorithm>
#include <cwctype>

namespace {
bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto x = std::towlower(static_cast<wint_t>(a[i]));
        auto y = std::towlower(static_cast<wint_t>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareNatural(const std::wstring& a, const std::wstring& b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Numbers are compared as text and never converted, so a long run cannot overflow. For
            // "a007" and "a12" the runs left after the zeros are "7" and "12"; the shorter one is
            // smaller, so the result is -1.
            std::size_t si = i, sj = j;
            while (si < a.size() && a[si] == L'0')
                ++si;
            while (sj < b.size() && b[sj] == L'0')
                ++sj;
            std::size_t ei = si, ej = sj;
            while (ei < a.size() && IsDigit(a[ei]))
                ++ei;
            while (ej < b.size() && IsDigit(b[ej]))
                ++ej;
            // Without leading zeros the longer run is the larger number; equal lengths compare by digits.
            if (ei - si != ej - sj)
                return ei - si < ej - sj ? -1 : 1;
            // Runs made of zeros alone are empty by now and compare equal, so "0" and "00" are
            // told apart by their zero counts below.
            int c = a.compare(si, ei - si, b, sj, ej - sj);
            if (c != 0)
                return c < 0 ? -1 : 1;
            // "7" before "007": fewer leading zeros first.
            if (si - i != sj - j)
                return si - i < sj - j ? -1 : 1;
            i = ei;
            j = ej;
            continue;
        }
        auto x = std::towlower(static_cast<wint_t>(a[i]));
        auto y = std::towlower(static_cast<wint_t>(b[j]));
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out while everything before matched, so the text with characters left sorts
    // later.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}
} // namespace

int CSortStringArray::Compare(const std::wstring& a, const std::wstring& b, int compareMode)
{
    int c = 0;
    if (compareMode == compareNatural)
        c = CompareNatural(a, b);
    else if (compareMode == compareNoCase)
        c = CompareNoCase(a, b);
    if (c != 0)
        return c;
    int exact = a.compare(b);
    return exact < 0 ? -1 : (exact > 0 ? 1 : 0);
}

int CSortStringArray::CompareNaturalOnly(const std::wstring& a, const std::wstring& b)
{
    return CompareNatural(a, b);
}

void CSortStringArray::Sort(int compareMode)
{
    // Identical texts give false here, as std::stable_sort demands of its comparison.
    std::stable_sort(begin(), end(), [compareMode](const std::wstring& a, const std::wstring& b) {
        return Compare(a, b, compareMode) < 0;
    });
}
