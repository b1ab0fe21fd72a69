/*
 * Splits the whole text when it is set and keeps the tokens in a vector. NextToken walks them with
 * the cursor m_next, which a new text sets back to the start; GetToken leaves the cursor alone.
 */
#include "QeBase/TokString.h"

CTokString::CTokString(const std::wstring& text, const std::wstring& separators)
{
    SetString(text, separators);
}

void CTokString::SetString(const std::wstring& text, const std::wstring& separators)
{
    m_tokens.clear();
    m_next = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // For "a,, b" with " ," the first token ends at 1, the search from there skips to 4, and
        // "b" runs to the end.
        pos = text.find_first_not_of(separators, pos);
        if (pos == std::wstring::npos)
            break;
        std::size_t end = text.find_first_of(separators, pos);
        if (end == std::wstring::npos)
            end = text.size();
        m_tokens.push_back(text.substr(pos, end - pos));
        pos = end;
    }
}

std::wstring CTokString::GetToken(int index) const
{
    if (index < 0 || index >= GetTokenCount())
        return {};
    return m_tokens[static_cast<std::size_t>(index)];
}

bool CTokString::NextToken(std::wstring& token)
{
    if (m_next >= m_tokens.size())
        return false;
    token = m_tokens[m_next++];
    return true;
}
