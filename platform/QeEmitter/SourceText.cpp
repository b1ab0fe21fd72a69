/*
 * Splits a text into stored lines, which are then fetched by zero-based index.
 */
#include "QeEmitter/SourceText.h"

void CSourceText::Open(const std::wstring& text)
{
    m_lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of(L"\r\n", start);
        if (end == std::wstring::npos) {
            m_lines.push_back(text.substr(start));
            break;
        }
        m_lines.push_back(text.substr(start, end - start));
        // "\r\n" is skipped as one line end, or it would yield an extra empty line: "a\r\n\r\nb"
        // gives "a", "" and "b".
        start = end + ((text[end] == L'\r' && end + 1 < text.size() && text[end + 1] == L'\n') ? 2 : 1);
    }
}

bool CSourceText::GetLine(int n, std::wstring& line) const
{
    if (n < 0 || n >= static_cast<int>(m_lines.size()))
        return false;
    line = m_lines[static_cast<std::size_t>(n)];
    return true;
}
