// The listing printer's layout on a recording context: the header's rules, numbering of continued lines, tabs,
// pages, margins and a font taller than the page.
#include <gtest/gtest.h>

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
    ASSERT_EQ(lines.size(), 2u + 4u + 1u + 3u + 1u); // header, declarations (one cut in two), body
    // No description: two empty lines, the second with a rule.
    EXPECT_EQ(lines[0].text, L"");
    EXPECT_EQ(lines[1].number, CILPrintManager::kRule);
    EXPECT_EQ(lines[3].text, L"    x : IN"); // the tab to column 4, then cut at 10 columns
    EXPECT_EQ(lines[4].text, L"T;");
    EXPECT_EQ(lines[5].number, CILPrintManager::kRule);
    EXPECT_EQ(lines[6].number, 1);
    EXPECT_TRUE(lines[7].numbered);
    EXPECT_EQ(lines[7].number, 2);
    EXPECT_FALSE(lines[8].numbered); // the continuation of line 2
    EXPECT_EQ(lines[9].number, 0);   // 25 characters: three pieces
    EXPECT_EQ(lines[10].number, 3);
    EXPECT_EQ(lines[10].text, L"    c;");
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
