/*
 * Holds the ordered items of one set and recognises set references in text. Finding a reference is
 * purely a matter of form: the text is scanned from one "#" to the next until a complete match is
 * found, and whether such a set or item exists is left to the caller.
 */
#include "QeHmiModel/PageSet.h"

#include <algorithm>

namespace {

bool IsNameChar(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || (c >= L'0' && c <= L'9') || c == L'_';
}

// Folds without the locale, so names compare alike on every machine.
wchar_t FoldAscii(wchar_t c)
{
    return c >= L'A' && c <= L'Z' ? wchar_t(c - L'A' + L'a') : c;
}

// The reference starting at the "#" at the position, if the whole form matches there.
bool MatchAt(const std::wstring& text, std::size_t at, CPageSetRef& reference)
{
    std::size_t i = at + 1;
    const std::size_t nameStart = i;
    while (i < text.size() && IsNameChar(text[i]))
        ++i;
    if (i == nameStart || i >= text.size() || text[i] != L'(')
        return false;
    const std::size_t nameEnd = i++;
    const std::size_t digitStart = i;
    std::int64_t index = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i) {
        index = index * 10 + (text[i] - L'0');
        // Checked after each digit, so the 64-bit sum cannot overflow: 2147483647 is accepted,
        // 2147483648 rejects the match.
        if (index > INT32_MAX)
            return false;
    }
    if (i == digitStart || i >= text.size() || text[i] != L')')
        return false;
    // Written only after the whole form matched, so a failed attempt leaves the caller's reference
    // unchanged.
    reference.setName = text.substr(nameStart, nameEnd - nameStart);
    reference.index = std::int32_t(index);
    return true;
}

} // namespace

CPageSet::~CPageSet()
{
    Reset();
}

CPageSetElem* CPageSet::AddElem(const std::wstring& name, int position)
{
    CPageSetElem element;
    element.SetName(name);
    if (position < 0) {
        m_elements.push_back(element);
        return &m_elements.back();
    }
    // Position 5 in a set of 2 first grows it to 5, then inserts, giving 6 elements.
    if (std::size_t(position) > m_elements.size())
        m_elements.resize(std::size_t(position));
    return &*m_elements.insert(m_elements.begin() + position, element);
}

bool CPageSet::DeleteAt(std::size_t index)
{
    if (index >= m_elements.size())
        return false;
    // Later elements move down by one, so an existing reference to a higher index now means the
    // following item.
    m_elements.erase(m_elements.begin() + std::ptrdiff_t(index));
    return true;
}

bool CPageSet::ExistsElem(const std::wstring& name) const
{
    return std::any_of(m_elements.begin(), m_elements.end(),
                       [&](const auto& e) { return SameName(e.GetName(), name); });
}

CPageSetElem* CPageSet::GetElement(std::size_t index)
{
    return index < m_elements.size() ? &m_elements[index] : nullptr;
}

const CPageSetElem* CPageSet::GetElement(std::size_t index) const
{
    return index < m_elements.size() ? &m_elements[index] : nullptr;
}

bool CPageSet::FindSetReference(const std::wstring& text, CPageSetRef& reference)
{
    // Going on from the next "#" finds a reference behind a false start: "#A#Set(3)" fails at the
    // first and gives Set, 3 at the second.
    for (std::size_t at = text.find(L'#'); at != std::wstring::npos; at = text.find(L'#', at + 1))
        if (MatchAt(text, at, reference))
            return true;
    return false;
}

bool CPageSet::IsNameOfSet(const std::wstring& text)
{
    CPageSetRef reference;
    return FindSetReference(text, reference);
}

bool CPageSet::SameName(const std::wstring& a, const std::wstring& b)
{
    // The sizes must match first, since std::equal reads as many characters of b as a has.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return FoldAscii(x) == FoldAscii(y); });
}
