#include "text/model/ILPrintManager.h"

#include <algorithm>
#include <cwchar>

namespace {
// The lines of a text as the source text reader gives them: LF separated, CR dropped, no last empty line after
// a final LF.
std::vector<std::wstring> SourceLines(const std::wstring& text)
{
    std::vector<std::wstring> lines;
    std::wstring line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != L'\r')
            line += c;
    }
    if (!line.empty())
        lines.push_back(line);
    return lines;
}
} // namespace

CILPrintManager::CILPrintManager()
{
    SetSecondFont(L"Courier New", 90);
    SetMainFont(L"Courier New", 90);
    SetThirdFont(L"Courier New", 80);
}

void CILPrintManager::AddLine(const std::wstring& line, int& lineCount, bool numbered)
{
    const std::wstring expanded = ExpandTabs(line, kTabSize);
    if (int(expanded.size()) <= m_columns) {
        m_lines.push_back({expanded, numbered, std::uint16_t(numbered ? m_number++ : 0)});
        ++lineCount;
        return;
    }
    // Pieces of the columns' width; the first carries the line's number.
    bool first = true;
    for (std::size_t start = 0; start < expanded.size(); start += std::size_t(m_columns)) {
        const bool withNumber = first && numbered;
        m_lines.push_back({expanded.substr(start, std::size_t(m_columns)), withNumber,
                           std::uint16_t(withNumber ? m_number++ : 0)});
        ++lineCount;
        first = false;
    }
}

void CILPrintManager::AddText(const std::wstring& text, int& lineCount, bool numbered)
{
    // The parts between line feeds, an empty line unless the text ended with one, and one more empty line (an
    // empty text gives two empty lines).
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find(L'\n', start);
        const std::size_t end = lf == std::wstring::npos ? text.size() : lf;
        AddLine(text.substr(start, end - start), lineCount, numbered);
        start = end + 1;
    }
    if (text.empty() || text.back() != L'\n')
        AddLine(L"", lineCount, false);
    AddLine(L"", lineCount, false);
}

void CILPrintManager::LayoutText(int columns)
{
    m_columns = std::max(1, columns);
    m_lines.clear();
    m_number = 1;
    int count = 0;
    // The description ends on an empty line, which carries the rule; the declarations get an empty line of their
    // own for theirs, so that each rule keeps half a line from the text above and below it.
    AddText(m_secondHeader, count, false);
    if (!m_lines.empty())
        m_lines.back().number = kRule;
    const std::size_t declarations = m_lines.size();
    for (const std::wstring& line : SourceLines(m_firstHeader))
        AddLine(line, count, false);
    if (m_lines.size() > declarations) {
        AddLine(L"", count, false);
        m_lines.back().number = kRule;
    }
    for (const std::wstring& line : SourceLines(m_body))
        AddLine(line, count, true);
}

int CILPrintManager::CountPages(qe::CDC& dc)
{
    ComputeLayout(dc);
    const qe::CRect& text = TextRect();
    qe::CFont* old = dc.SelectObject(&MainFont(dc));
    qe::TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    m_lineHeight = std::max(1, metrics.tmHeight + metrics.tmHeight / 8);
    // At least one line per page and one column per line: a font taller or wider than the page still prints.
    m_linesPerPage = std::max(1, text.Height() / m_lineHeight - 1);
    m_charWidth = std::max(1, dc.GetTextExtent(L"A").cx);
    const int columns = m_numbering ? (text.Width() - 5 * m_charWidth) / m_charWidth - 1 : text.Width() / m_charWidth - 1;
    dc.SelectObject(old);
    LayoutText(std::max(1, columns));
    return std::max(1, int((m_lines.size() + std::size_t(m_linesPerPage) - 1) / std::size_t(m_linesPerPage)));
}

void CILPrintManager::PrintPage(qe::CDC& dc, int page)
{
    const int pages = std::max(1, int((m_lines.size() + std::size_t(m_linesPerPage) - 1) / std::size_t(m_linesPerPage)));
    DrawPageFrame(dc, pages, page);
    const qe::CRect& rect = TextRect();
    qe::CFont* old = dc.SelectObject(&MainFont(dc));
    qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0, 0, 0));
    qe::CPen* oldPen = dc.SelectObject(&pen);
    dc.SetBkMode(qe::TRANSPARENT);
    dc.SetTextColor(qe::RGB(0, 0, 0));
    const int textX = rect.left + (m_numbering ? 5 * m_charWidth : 0) + m_charWidth / 2;
    for (int i = 0; i < m_linesPerPage; ++i) {
        const std::size_t index = std::size_t(page) * std::size_t(m_linesPerPage) + std::size_t(i);
        if (index >= m_lines.size())
            break;
        const OutputLine& line = m_lines[index];
        const int y = rect.top + i * m_lineHeight;
        if (line.number == kRule) {
            // Through the middle of its empty line: clear of the letters above and below whatever the font's
            // real extent (a rule under a line of text sat on the next line's letters and hid END_VAR's "_").
            const int at = line.text.empty() ? y + m_lineHeight / 2 : y + m_lineHeight - 1;
            dc.MoveTo(rect.left, at);
            dc.LineTo(rect.right, at);
        }
        if (m_numbering && line.numbered && line.number > 0 && line.number != kRule) {
            wchar_t number[16];
            std::swprintf(number, 16, L"%4d", int(line.number));
            dc.TextOut(rect.left, y, number);
        }
        if (!line.text.empty())
            dc.TextOut(textX, y, line.text);
    }
    dc.SelectObject(oldPen);
    dc.SelectObject(old);
}
