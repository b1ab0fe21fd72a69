/*
 * SetValues keeps only pointers to the caller's maps, so they must live until GenerateILCode has
 * turned them into the texts that GetILCode returns.
 */
#include "QeProjectCore/build/ForceIOCompiler.h"

void CForceIOCompiler::SetValues(const CMapStringToString* first, const CMapStringToString* second,
                                 const CMapStringToString* third)
{
    m_values[0] = first;
    m_values[1] = second;
    m_values[2] = third;
}

void CForceIOCompiler::GenerateILFromList(std::wstring& text, const CMapStringToString* values)
{
    text.clear();
    if (!values)
        return;
    // An entry X with value 1 gives LD 1, then ST X; an empty map leaves the text empty.
    for (const auto& [variable, value] : *values)
        text += L"\tLD\t\t" + value + L"\n\tST\t\t" + variable + L"\n";
}

bool CForceIOCompiler::GenerateILCode()
{
    for (int i = 0; i < 3; ++i)
        GenerateILFromList(m_code[i], m_values[i]);
    return true;
}

const std::wstring& CForceIOCompiler::GetILCode(int which) const
{
    static const std::wstring kNone;
    return which >= 0 && which < 3 ? m_code[which] : kNone;
}
