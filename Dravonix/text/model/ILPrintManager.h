#pragma once
// The listing printer of the text editors: the object's description, its declarations and its body with line
// numbers, in a fixed-pitch font, long lines continued on unnumbered lines, on the page frame of CPrintManager.
// A page holds at least one line and a line at least one column, whatever the font and the paper.
#include <cstdint>
#include <string>
#include <vector>

#include "Dravonix/projectui/core/PrintManager.h"

class CILPrintManager : public CPrintManager {
public:
    static constexpr std::uint16_t kRule = 0xFFFF;
    struct OutputLine {
        std::wstring text;
        bool numbered = false;
        std::uint16_t number = 0; // kRule: a rule is drawn on the line
    };

    CILPrintManager();
    bool SetSource(const std::wstring& text) override
    {
        m_body = text;
        return true;
    }
    int CountPages(qe::CDC& dc) override;
    void PrintPage(qe::CDC& dc, int page) override;
    // Line numbering (on by default).
    void SetLineNumbering(bool on) { m_numbering = on; }

    // The layout without a device: columns per line given (tests and the variables printer).
    void LayoutText(int columns);
    void AddLine(const std::wstring& line, int& lineCount, bool numbered);
    void AddText(const std::wstring& text, int& lineCount, bool numbered);

    const std::vector<OutputLine>& Lines() const { return m_lines; }
    int LinesPerPage() const { return m_linesPerPage; }
    int Columns() const { return m_columns; }
    int LineHeight() const { return m_lineHeight; }
    static constexpr int kTabSize = 4;

private:
    std::wstring m_body;
    std::vector<OutputLine> m_lines;
    int m_number = 1;
    int m_linesPerPage = 1, m_lineHeight = 1, m_columns = 90, m_charWidth = 1;
    bool m_numbering = true;
};
