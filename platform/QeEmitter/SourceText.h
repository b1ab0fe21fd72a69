#pragma once
// A text opened as a sequence of lines ("\r\n", "\n" and "\r" end a line; a final line end adds no line).
#include <string>
#include <vector>

class CSourceText {
public:
    void Open(const std::wstring& text);
    // False past the last line (and before Open); the line is left untouched then.
    bool GetLine(int n, std::wstring& line) const;
    int GetLineCount() const { return static_cast<int>(m_lines.size()); }
    void Close() { m_lines.clear(); }

private:
    std::vector<std::wstring> m_lines;
};
