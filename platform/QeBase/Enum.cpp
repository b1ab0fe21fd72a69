/*
 * Keeps the pairs in a vector and searches it from the front, so among duplicate values or texts
 * the first one wins. ValToString and StringToVal build on these searches and fall back when
 * nothing matches. An index stays valid only until a removal or SortByString moves the elements.
 */
#include "QeBase/Enum.h"

#include "QeBase/SortStringArray.h"

#include <algorithm>

CEnum::CEnum(const EN_ELEM* table, int count)
{
    if (!table)
        return;
    // Only a negative count stops at a null text. With a given count such a row becomes an element
    // with empty text, so indexes still match the table rows.
    for (int i = 0; count < 0 || i < count; ++i) {
        if (!table[i].str) {
            if (count < 0)
                break;
            Add(table[i].val, L"");
            continue;
        }
        Add(table[i].val, table[i].str);
    }
}

int CEnum::Add(int val, const std::wstring& text)
{
    m_elems.push_back({val, text});
    return GetSize() - 1;
}

bool CEnum::RemoveAt(int index)
{
    if (index < 0 || index >= GetSize())
        return false;
    m_elems.erase(m_elems.begin() + index);
    return true;
}

const CEnumElem& CEnum::GetAt(int index) const
{
    if (index >= 0 && index < GetSize())
        return m_elems[static_cast<std::size_t>(index)];
    // The reference answered here is to one shared element, which the next call with a bad index
    // overwrites.
    m_outside = {-1, m_default};
    return m_outside;
}

int CEnum::FindString(const std::wstring& text) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_elems[static_cast<std::size_t>(i)].str == text)
            return i;
    return -1;
}

int CEnum::FindVal(int val) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_elems[static_cast<std::size_t>(i)].val == val)
            return i;
    return -1;
}

std::wstring CEnum::ValToString(int val) const
{
    int i = FindVal(val);
    return i < 0 ? m_default : m_elems[static_cast<std::size_t>(i)].str;
}

int CEnum::StringToVal(const std::wstring& text, int fallback) const
{
    int i = FindString(text);
    return i < 0 ? fallback : m_elems[static_cast<std::size_t>(i)].val;
}

void CEnum::SortByString()
{
    // Equal texts keep their order, so FindString still finds the same one first.
    std::stable_sort(m_elems.begin(), m_elems.end(), [](const CEnumElem& a, const CEnumElem& b) {
        return CSortStringArray::Compare(a.str, b.str, CSortStringArray::compareNatural) < 0;
    });
}
