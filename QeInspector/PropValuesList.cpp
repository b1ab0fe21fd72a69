/*
 * Keeps a growable block of plain value-and-name records and, apart from that, splits a
 * values-list text into entries. Additions go through SetDimension, the one place that allocates,
 * and Reset is the one place that frees. Pointer and count change together, so a null block goes
 * with a count of 0. The parser does not touch the container and works on its text alone.
 */
#include "QeInspector/PropValuesList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <limits>

namespace skevora {
namespace {
// The records of a list as one block of memory, never 4 GiB or more.
constexpr std::size_t kMaxBytes = std::numeric_limits<std::uint32_t>::max();

std::wstring Lower(const std::wstring& text)
{
    std::wstring lower = text;
    for (wchar_t& c : lower)
        c = wchar_t(std::towlower(c));
    return lower;
}

int ReadDecimal(const std::wstring& text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == L' ' || text[i] == L'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long long value = 0;
    // The cap at 2^32 in each step keeps a long digit string from overflowing and still lies
    // beyond int, so the clamp below settles it: "5000000000" ends as 2147483647.
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min<long long>(value * 10 + (text[i] - L'0'), 1LL << 32);
    value = negative ? -value : value;
    return int(std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
} // namespace

bool CPropValuesList::SetDimension(int n)
{
    if (n < 0 || std::size_t(n) > kMaxBytes / sizeof(PROP_VAL))
        return false;
    if (n == m_count)
        return true;
    // realloc with a size of 0 has no portable meaning, so an emptied list is freed instead.
    if (n == 0) {
        Reset();
        return true;
    }
    // On failure realloc leaves the old block valid, and no member has changed yet. On success the
    // records may have moved, so a pointer from GetValuesList must be fetched again.
    void* grown = std::realloc(m_values, std::size_t(n) * sizeof(PROP_VAL));
    if (!grown)
        return false;
    m_values = static_cast<PROP_VAL*>(grown);
    if (n > m_count)
        std::memset(m_values + m_count, 0, std::size_t(n - m_count) * sizeof(PROP_VAL));
    m_count = n;
    return true;
}

bool CPropValuesList::AddValue(int value, const wchar_t* name)
{
    if (m_count == std::numeric_limits<int>::max() || !SetDimension(m_count + 1))
        return false;
    PROP_VAL& entry = m_values[m_count - 1];
    entry.value = value;
    std::wstring_view text = name ? std::wstring_view(name) : std::wstring_view();
    SetPropValName(entry, text.substr(0, kMaxNameChars));
    return true;
}

void CPropValuesList::Reset()
{
    std::free(m_values);
    m_values = nullptr;
    m_count = 0;
}

void CPropValuesList::SortByName()
{
    if (!m_values)
        return;
    std::stable_sort(m_values, m_values + m_count, [](const PROP_VAL& a, const PROP_VAL& b) {
        return Lower(PropValName(a)) < Lower(PropValName(b));
    });
}

void CPropValuesList::SortByValue()
{
    if (!m_values)
        return;
    std::stable_sort(m_values, m_values + m_count,
                     [](const PROP_VAL& a, const PROP_VAL& b) { return a.value < b.value; });
}

std::vector<PropListEntry> ParseValuesList(const std::wstring& text)
{
    std::vector<PropListEntry> entries;
    // "1,On|2,Off|x" gives {1, On} and {2, Off}; x has no closing bar and is dropped. The first
    // comma alone splits, so "3,a,b|" keeps the text "a,b".
    for (std::size_t start = 0;;) {
        const std::size_t bar = text.find(L'|', start);
        if (bar == std::wstring::npos)
            break;
        std::wstring entry = text.substr(start, bar - start);
        start = bar + 1;
        if (!entry.empty() && entry.front() == L'&')
            entry.erase(std::remove(entry.begin(), entry.end(), L'&'), entry.end());
        const std::size_t comma = entry.find(L',');
        if (comma == std::wstring::npos)
            entries.push_back({0, entry});
        else
            entries.push_back({ReadDecimal(entry.substr(0, comma)), entry.substr(comma + 1)});
    }
    return entries;
}

} // namespace skevora
