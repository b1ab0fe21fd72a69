/*
 * Reads dotted decimal text into a vector whose length is fixed at construction, and orders
 * versions by that vector. SetVersion fills the slots and reports how many parts it could read;
 * ToString and the comparison work from the slots alone. An index outside the vector reads as 0,
 * which is what lets versions of different lengths be compared.
 */
#include "QeBase/NumericVersion.h"

#include <algorithm>

// A count below 1 is raised to 1, so m_parts has at least one slot.
CNumericVersion::CNumericVersion(int components) : m_parts(static_cast<std::size_t>(std::max(components, 1)), 0) {}

CNumericVersion::CNumericVersion(const std::wstring& text, int components) : CNumericVersion(components)
{
    SetVersion(text);
}

int CNumericVersion::SetVersion(const std::wstring& input)
{
    // Cleared before reading, so blank or half-readable text leaves nothing of the earlier version
    // behind.
    std::fill(m_parts.begin(), m_parts.end(), 0);
    std::size_t first = input.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return 0;
    std::wstring text = input.substr(first, input.find_last_not_of(L" \t") - first + 1);
    int found = 0;
    std::size_t pos = 0;
    while (true) {
        std::size_t end = text.find(L'.', pos);
        std::wstring part = text.substr(pos, end == std::wstring::npos ? std::wstring::npos : end - pos);
        // Ten digits at most keep std::stoull from overflowing; the check after it refuses values
        // above 4294967295. A trailing dot ends here as an empty part: "1.2." gives 2.
        if (part.empty() || part.size() > 10 ||
            !std::all_of(part.begin(), part.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            break;
        std::uint64_t value = std::stoull(part);
        if (value > UINT32_MAX)
            break;
        if (static_cast<std::size_t>(found) < m_parts.size())
            m_parts[static_cast<std::size_t>(found)] = static_cast<std::uint32_t>(value);
        ++found;
        if (end == std::wstring::npos)
            break;
        pos = end + 1;
    }
    return found;
}

std::wstring CNumericVersion::ToString() const
{
    std::wstring out;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        if (i)
            out += L'.';
        out += std::to_wstring(m_parts[i]);
    }
    return out;
}

std::uint32_t CNumericVersion::GetComponent(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_parts.size() ? m_parts[static_cast<std::size_t>(index)]
                                                                          : 0;
}

void CNumericVersion::SetComponent(int index, std::uint32_t value)
{
    if (index >= 0 && static_cast<std::size_t>(index) < m_parts.size())
        m_parts[static_cast<std::size_t>(index)] = value;
}

std::strong_ordering CNumericVersion::operator<=>(const CNumericVersion& other) const
{
    // The shorter version counts as filled up with zeros, so "1.2" equals "1.2.0" and is less than
    // "1.2.1".
    std::size_t n = std::max(m_parts.size(), other.m_parts.size());
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t a = GetComponent(static_cast<int>(i));
        std::uint32_t b = other.GetComponent(static_cast<int>(i));
        if (a != b)
            return a <=> b;
    }
    return std::strong_ordering::equal;
}
