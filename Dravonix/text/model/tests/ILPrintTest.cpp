// The listing printer's layout on a recording context: the header's rules, numbering of continued lines, tabs,
// pages, margins and a font taller than the page.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "os/RecordingDC.h"
#include "text/model/ILPrintManager.h"

namespace {

// A4 at 300 dpi with a 4 mm unprintable border.
qe::CRecordingDC PaperDC()
{
    qe::DeviceCaps caps;
    caps.logPixelsX = caps.logPixelsY = 300;
    caps.physicalWidth = 2480;
    caps.physicalHeight = 3508;
    caps.physicalOffsetX = caps.physicalOffsetY = 47;
    caps.horzRes = 2480 - 94;
    caps.vertRes = 3508 - 94;
    return qe::CRecordingDC({caps.horzRes, caps.vertRes}, caps);
}

TEST(ILPrint, LayoutWithoutDescriptionContinuationAndTabs)
{
    CILPrintManager printer;
    printer.SetFirstHeaderText(L"VAR\n\tx : INT;\nEND_VAR\n");
    printer.SetSource(L"a := 1;\n" + std::wstring(25, L'b') + L"\n\tc;\n");
    printer.LayoutText(10);
    const auto& lines = printer.Lines();
    // header, declarations (one cut in two) and their rule's line, body
    ASSERT_EQ(lines.size(), 2u + 4u + 1u + 1u + 3u + 1u);
    // No description: two empty lines, the second with a rule.
    EXPECT_EQ(lines[0].text, L"");
    EXPECT_EQ(lines[1].number, CILPrintManager::kRule);
    EXPECT_EQ(lines[3].text, L"    x : IN"); // the tab to column 4, then cut at 10 columns
    EXPECT_EQ(lines[4].text, L"T;");
    EXPECT_EQ(lines[5].text, L"END_VAR");
    EXPECT_EQ(lines[5].number, 0);
    // The declarations' rule on an empty line of its own.
    EXPECT_EQ(lines[6].text, L"");
    EXPECT_EQ(lines[6].number, CILPrintManager::kRule);
    EXPECT_EQ(lines[7].number, 1);
    EXPECT_TRUE(lines[8].numbered);
    EXPECT_EQ(lines[8].number, 2);
    EXPECT_FALSE(lines[9].numbered); // the continuation of line 2
    EXPECT_EQ(lines[10].number, 0);  // 25 characters: three pieces
    EXPECT_EQ(lines[11].number, 3);
    EXPECT_EQ(lines[11].text, L"    c;");

    // Without declarations the description's rule parts it from the body: no second rule.
    printer.SetFirstHeaderText(L"");
    printer.LayoutText(10);
    EXPECT_EQ(printer.Lines()[2].number, 1);
}

// The rules under the description and under the declarations keep clear of the letters: each runs through an
// empty line at least a third of a line from the text above and below it (a rule drawn under END_VAR sat on
// line 1's letters and hid END_VAR's underscore).
TEST(ILPrint, TheRulesKeepClearOfTheTextAboveAndBelow)
{
    qe::CRecordingDC dc = PaperDC();
    CILPrintManager printer;
    printer.SetSecondHeaderText(L"Lifts the belt");
    printer.SetFirstHeaderText(L"VAR_INPUT\n\ttarget : INT;\nEND_VAR\n");
    printer.SetSource(L"LD target\nST height\n");
    ASSERT_EQ(printer.CountPages(dc), 1);
    dc.Clear();
    printer.PrintPage(dc, 0);
    std::vector<int> textTops, rules;
    int cell = 0;
    const std::regex text(R"re(^text -?\d+,(-?\d+) "(.*)" h=(\d+))re");
    const std::regex line(R"re(^line (-?\d+),(-?\d+) (-?\d+),(-?\d+) )re");
    for (const std::string& record : dc.Records()) {
        std::smatch m;
        if (std::regex_search(record, m, text) && m[2] != "") {
            const std::string shown = m[2];
            if (shown.find("Lifts") != std::string::npos || shown.find("VAR") != std::string::npos ||
                shown.find("target") != std::string::npos || shown.find("height") != std::string::npos ||
                shown.find("   1") != std::string::npos || shown.find("   2") != std::string::npos) {
                textTops.push_back(std::stoi(m[1]));
                cell = std::stoi(m[3]) + std::stoi(m[3]) / 5; // the recording context's cell
            }
        } else if (std::regex_search(record, m, line) && m[2] == m[4] &&
                   std::abs(std::stoi(m[3]) - std::stoi(m[1])) == printer.TextRect().Width()) {
            rules.push_back(std::stoi(m[2]));
        }
    }
    ASSERT_GT(cell, 0);
    ASSERT_FALSE(textTops.empty());
    // The rules among the listing's lines (the page frame draws lines of the same width above and below it).
    const auto [first, last] = std::minmax_element(textTops.begin(), textTops.end());
    const int top = *first, bottom = *last;
    rules.erase(std::remove_if(rules.begin(), rules.end(), [&](int y) { return y <= top || y >= bottom; }),
                rules.end());
    ASSERT_EQ(rules.size(), 2u) << "the description's rule and the declarations'";
    const int clearance = printer.LineHeight() / 3;
    for (int rule : rules)
        for (int top : textTops) {
            EXPECT_FALSE(top <= rule && rule < top + cell + clearance) << "a rule at " << rule << " under the text at " << top;
            EXPECT_FALSE(rule < top && top < rule + clearance) << "a rule at " << rule << " over the text at " << top;
        }
}

TEST(ILPrint, PagesMarginsAndHugeFont)
{
    qe::CRecordingDC dc = PaperDC();
    CILPrintManager printer;
    printer.SetSource(L"");
    EXPECT_EQ(printer.CountPages(dc), 1);
    const int perPage = printer.LinesPerPage();
    ASSERT_GT(perPage, 10);
    // Exactly one page of lines (two header lines + body) gives one page; one more line a second.
    std::wstring body;
    for (int i = 0; i < perPage - 2; ++i)
        body += L"x;\n";
    printer.SetSource(body);
    EXPECT_EQ(printer.CountPages(dc), 1);
    printer.SetSource(body + L"y;\n");
    EXPECT_EQ(printer.CountPages(dc), 2);
    printer.PrintPage(dc, 1);
    bool footer = false;
    for (const std::string& record : dc.Records())
        footer = footer || record.find("\"Page:2 of 2\"") != std::string::npos;
    EXPECT_TRUE(footer);

    // Margins 0 reach the printable area.
    printer.SetMargins(0, 0, 0, 0);
    printer.CountPages(dc);
    EXPECT_EQ(printer.PageRect().left, 0);
    EXPECT_EQ(printer.PageRect().top, 0);
    EXPECT_EQ(printer.PageRect().right, dc.GetDeviceCaps(qe::HORZRES));

    // A font taller than the page: one line per page, one column per line, and it still prints.
    printer.SetMainFont(L"Courier New", 20000);
    printer.SetSource(L"abc\n");
    EXPECT_GE(printer.CountPages(dc), 1);
    EXPECT_EQ(printer.LinesPerPage(), 1);
    EXPECT_GE(printer.Columns(), 1);
    dc.Clear();
    printer.PrintPage(dc, 0);
    EXPECT_FALSE(dc.Records().empty());
}

} // namespace
