/*
 * Prints small wxPrintout jobs through qe::CWxPrintDC and judges the finished files with
 * command-line tools: pdfinfo for page count and size, pdftotext for words and their boxes,
 * pdftoppm for ink. Two tests hand a printout to qe::PrintToPdf; the third drives a wxPostScriptDC
 * itself, so that it can count operators in the PostScript before ps2pdf converts it. Each test
 * writes into its own TempFolder, and the later checks read what the earlier steps left there.
 */
#include "os/gui/PrintToPdf.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>
#include <wx/dcps.h>
#include <wx/print.h>

#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "os/gui/WxPrintDC.h"

namespace {
class TwoPages : public wxPrintout {
public:
    TwoPages() : wxPrintout("two pages") {}
    bool HasPage(int page) override { return page >= 1 && page <= 2; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *from = 1;
        *maxPage = *to = 2;
    }
    // An A4 page in tenths of a millimetre, mapped isotropically as the editors print.
    bool OnPrintPage(int page) override
    {
        qe::CWxPrintDC dc(*GetDC());
        dc.SetMapMode(qe::MM_ISOTROPIC);
        // The window is the page in logical units (210 mm x 297 mm in tenths) and the viewport is
        // the printable area in device pixels. GDI wants the window extent set first in an
        // isotropic mode, because setting the viewport then fits it to the window's proportions.
        dc.SetWindowExt(2100, 2970);
        dc.SetViewportExt(dc.GetDeviceCaps(qe::HORZRES), dc.GetDeviceCaps(qe::VERTRES));
        qe::CFont font;
        qe::LOGFONT lf;
        // As in GDI, a negative height asks for the height of the characters without the internal
        // leading; a positive one would mean the whole cell.
        lf.lfHeight = -50; // 5 mm
        std::wcscpy(lf.lfFaceName, L"Arial");
        font.CreateFontIndirect(lf);
        dc.SelectObject(&font);
        dc.SetBkMode(qe::TRANSPARENT);
        // Leaves 100 units, 10 mm, free on each side: 2100 - 2000 across and 2970 - 2870 down.
        dc.Rectangle(100, 100, 2000, 2870);
        dc.TextOut(200, 200, L"Seite " + std::to_wstring(page) + L" von 2");
        return true;
    }
};
} // namespace

TEST(PrintToPdf, EveryPageReachesThePdf)
{
    TempFolder dir;
    const auto pdf = dir.path() / "out.pdf";
    TwoPages printout;
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(printout, pdf, &error)) << error;
    const std::string info = qetest::RunPumping("pdfinfo '" + pdf.string() + "'").output;
    const auto pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" has six characters, so the number is read from just behind the colon; stoi skips
    // the blanks before it.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 2) << info;
    // 210 mm x 297 mm is 595.28 x 841.89 points; the match needs the page size reported in whole
    // points.
    EXPECT_NE(info.find("595 x 842"), std::string::npos) << "A4: " << info;
    const std::string text = qetest::RunPumping("pdftotext '" + pdf.string() + "' -").output;
    EXPECT_NE(text.find("Seite 1 von 2"), std::string::npos) << text;
    EXPECT_NE(text.find("Seite 2 von 2"), std::string::npos) << text;
}

namespace {
// Texts in MM_TEXT after clipped fills, as charts and tables print: each primitive clips on its own.
class ClippedTexts : public wxPrintout {
public:
    ClippedTexts() : wxPrintout("clipped") {}
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override { *minPage = *maxPage = *from = *to = 1; }
    bool OnPrintPage(int) override
    {
        qe::CWxPrintDC dc(*GetDC());
        qe::CFont font;
        font.CreatePointFont(140, L"Arial", &dc); // 14 points
        dc.SelectObject(&font);
        dc.SetBkMode(qe::TRANSPARENT);
        // No mapping mode is set here, so one logical unit is one device pixel and this many units
        // make an inch. The value serves for both axes.
        const int inch = dc.GetDeviceCaps(qe::LOGPIXELSY);
        dc.FillSolidRect(qe::CRect(0, 0, 4 * inch, inch), qe::RGB(255, 255, 255));
        dc.TextOut(inch, inch / 4, L"Erste");
        // The clip lasts until RestoreDC(-1), which takes back the most recently saved state. The
        // second text is thus drawn with a clip of its own, after a fill in the same strip.
        dc.SaveDC();
        dc.IntersectClipRect(qe::CRect(0, inch, 4 * inch, 2 * inch));
        dc.FillSolidRect(qe::CRect(0, inch, 4 * inch, 2 * inch), qe::RGB(255, 255, 255));
        dc.TextOut(inch, inch + inch / 4, L"Zweite");
        dc.RestoreDC(-1);
        return true;
    }
};

// The darkest grey level of the page area (points), rendered at 72 dpi.
int DarkestIn(const std::filesystem::path& pdf, int x, int y, int w, int h)
{
    // With -singlefile pdftoppm adds no page number, and with -gray it appends ".pgm", which gives
    // the name opened below. Each call overwrites the picture of the one before.
    const std::string out = (pdf.parent_path() / "area").string();
    // At 72 dpi a pixel is a point, so boxes reported by pdftotext can be passed on without
    // scaling.
    qetest::RunPumping("pdftoppm -r 72 -gray -singlefile -x " + std::to_string(x) + " -y " + std::to_string(y) +
                       " -W " + std::to_string(w) + " -H " + std::to_string(h) + " '" + pdf.string() + "' '" + out +
                       "'");
    std::ifstream in(out + ".pgm", std::ios::binary);
    std::string magic;
    int width = 0, height = 0, depth = 0;
    in >> magic >> width >> height >> depth;
    // One whitespace byte ends the PGM header, and the extraction above leaves it unread. Counted
    // as a pixel, a newline would be grey level 10 and pass for black ink on a blank area.
    in.get();
    int darkest = 255;
    // The bytes go through uint8_t because char may be signed: white, 0xFF, would otherwise count
    // as -1 and be the darkest of all.
    for (char c; in.get(c);)
        darkest = std::min(darkest, int(std::uint8_t(c)));
    return magic == "P5" ? darkest : -1;
}
} // namespace

TEST(PrintToPdf, TextsAfterClipsKeepTheirSizeAndColour)
{
    TempFolder dir;
    const auto pdf = dir.path() / "clipped.pdf";
    ClippedTexts printout;
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(printout, pdf, &error)) << error;
    const std::string boxes = qetest::RunPumping("pdftotext -bbox '" + pdf.string() + "' -").output;
    // Each word's width at 14 points from the face's advance widths (em thousandths: E 667 r 333 s 500 t 278
    // e 556; Z 611 w 722 i 222): a 14-point text once printed a third larger.
    for (const auto& [word, ems] : {std::pair{">Erste<", 2.334}, std::pair{">Zweite<", 2.945}}) {
        // The angle brackets make this match the whole word as an element's text; the backward
        // search then finds the opening tag that holds its box.
        const auto at = boxes.find(word);
        ASSERT_NE(at, std::string::npos) << word << boxes;
        const auto line = boxes.rfind("<word", at);
        double xMin, yMin, xMax, yMax;
        ASSERT_EQ(std::sscanf(boxes.c_str() + line, "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"", &xMin,
                              &yMin, &xMax, &yMax),
                  4);
        // For "Erste" the widths add up to 2.334 em, so 14 points give 32.7 with a tolerance of
        // 1.3; a third larger would be 43.6 and fail.
        EXPECT_NEAR(xMax - xMin, 14 * ems, 14 * ems * 0.04) << word << ": 14-point text";
        // The conversion to int drops fractions, so one pixel is added to width and height. The
        // limit is 100 rather than 0 because smoothed edges of thin strokes are lighter than full
        // black.
        EXPECT_LT(DarkestIn(pdf, int(xMin), int(yMin), int(xMax - xMin) + 1, int(yMax - yMin) + 1), 100)
            << word << ": black ink";
    }
}

// One print context over a PostScript job of two pages, as the project print does: texts under one clip write
// that clip and their font once, a clip of its own per cell, and each page starts its clip again.
TEST(PrintToPdf, OneContextWritesAClipAndAFontOnlyWhenTheyChange)
{
    TempFolder dir;
    const auto ps = dir.path() / "job.ps";
    {
        wxPrintData data;
        data.SetFilename(ps.string());
        data.SetPrintMode(wxPRINT_MODE_FILE);
        data.SetPaperId(wxPAPER_A4);
        wxPostScriptDC wx(data);
        ASSERT_TRUE(wx.StartDoc("job"));
        // This one context lives across both pages, so a clip or font it remembers from page 1
        // must not be taken as already written on page 2.
        qe::CWxPrintDC dc(wx);
        qe::CFont font;
        font.CreatePointFont(100, L"Courier", &dc);
        dc.SelectObject(&font);
        dc.SetBkMode(qe::TRANSPARENT);
        for (int page = 1; page <= 2; ++page) {
            wx.StartPage();
            dc.MoveTo(20, 20);
            dc.LineTo(500, 20);
            // Ten texts at y = 40 to 400 with no change of clip or font between them, which should
            // cost one clip and one font.
            for (int line = 0; line < 10; ++line)
                dc.TextOut(30, 40 + 40 * line, L"line" + std::to_wstring(page) + L"_" + std::to_wstring(line));
            dc.SaveDC();
            dc.IntersectClipRect(qe::CRect(300, 680, 560, 740));
            dc.TextOut(310, 690, L"cell_" + std::to_wstring(page));
            dc.RestoreDC(-1);
            dc.TextOut(30, 760, L"after_" + std::to_wstring(page));
            wx.EndPage();
        }
        wx.EndDoc();
    }
    std::ifstream in(ps);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto count = [&](const std::string& what, std::size_t from, std::size_t to) {
        int n = 0;
        // Counts matches that begin in [from, to). When nothing more is found, find returns npos,
        // the largest size_t, so the same comparison ends the loop.
        for (std::size_t at = text.find(what, from); at < to; at = text.find(what, at + 1))
            ++n;
        return n;
    };
    // The page comments divide the job: the first range starts at page 1 and so leaves out the
    // prolog, the second runs to the end of the file.
    const std::size_t second = text.find("%%Page: 2");
    ASSERT_NE(second, std::string::npos);
    for (const auto& [from, to] : {std::pair{text.find("%%Page: 1"), second}, std::pair{second, text.size()}}) {
        // The page's clip, the cell's, the page's again after it.
        EXPECT_EQ(count("clip newpath", from, to), 3);
        // Twelve texts per page come down to three font selections: one for the ten lines, one for
        // the cell and one for the text after it, as the font is written again with each change of
        // clip.
        EXPECT_EQ(count("findfont", from, to), 3);
    }
    const auto pdf = dir.path() / "job.pdf";
    // Counting operators says nothing about whether the job still works, so it is converted and
    // the words on either side of each clip change are looked up.
    ASSERT_EQ(std::system(("ps2pdf '" + ps.string() + "' '" + pdf.string() + "'").c_str()), 0);
    const std::string info = qetest::RunPumping("pdfinfo '" + pdf.string() + "'").output;
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    const std::string words = qetest::RunPumping("pdftotext '" + pdf.string() + "' -").output;
    for (const char* word : {"line1_0", "line1_9", "cell_1", "after_1", "line2_0", "line2_9", "cell_2", "after_2"})
        EXPECT_NE(words.find(word), std::string::npos) << word << "\n" << words;
}
