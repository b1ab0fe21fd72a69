#include "os/RecordingDC.h"

#include <gtest/gtest.h>

#include "GdiSequences.h"

using namespace qe;

TEST(RecordingDC, SequencesGiveTheirPrimitives)
{
    // Each row gets a new context, so a pen or mode left by one sequence cannot change the records
    // of the next.
    for (const GdiSequence& row : GdiSequences()) {
        CRecordingDC dc(CSize(320, 240));
        row.draw(dc);
        EXPECT_EQ(dc.Records(), row.records) << row.name;
    }
}

TEST(RecordingDC, StateAnswersThePreviousValues)
{
    CRecordingDC dc;
    CPen a(PS_SOLID, 1, RGB(1, 2, 3)), b;
    CBrush brush(RGB(9, 9, 9));
    CFont font;
    // Nothing is selected at first, so the first object of each kind answers nullptr. The kinds
    // are kept apart: the brush does not answer with the pen selected before it.
    EXPECT_EQ(dc.SelectObject(&a), nullptr);
    EXPECT_EQ(dc.SelectObject(&b), &a);
    EXPECT_EQ(dc.SelectObject(&brush), nullptr);
    EXPECT_EQ(dc.SelectObject(&font), nullptr);
    EXPECT_EQ(dc.SetTextColor(RGB(1, 0, 0)), RGB(0, 0, 0));
    EXPECT_EQ(dc.SetBkMode(TRANSPARENT), OPAQUE);
    EXPECT_EQ(dc.SetROP2(R2_XORPEN), R2_COPYPEN);
    EXPECT_EQ(dc.MoveTo(3, 4), CPoint(0, 0));
    EXPECT_EQ(dc.MoveTo(5, 6), CPoint(3, 4));

    // Nested saves: -1 is the last one; a restored level and those after it are gone.
    int first = dc.SaveDC();
    // The first level holds R2_XORPEN, the second R2_NOT, and the live value then becomes
    // R2_COPYPEN; each restore must bring back a value different from the current one.
    dc.SetROP2(R2_NOT);
    int second = dc.SaveDC();
    EXPECT_EQ(second, first + 1);
    dc.SetROP2(R2_COPYPEN);
    EXPECT_TRUE(dc.RestoreDC(-1));
    EXPECT_EQ(dc.GetROP2(), R2_NOT);
    EXPECT_TRUE(dc.RestoreDC(first));
    EXPECT_EQ(dc.GetROP2(), R2_XORPEN);
    EXPECT_FALSE(dc.RestoreDC(first)) << "already restored";
    EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST(RecordingDC, MappingModesRoundTripPoints)
{
    struct Row {
        const char* name;
        int mode;
        CSize windowExt, viewportExt;
        CPoint windowOrg, viewportOrg;
        CPoint logical, device;
    };
    // Device = (logical - window origin) * viewport extent / window extent + viewport origin. Row
    // one: 15 - 10 + 100 = 105. Row two: 40 * -50 / 100 + 100 = 80. The isotropic rows have scales
    // of 0.5 and 2, so 0.5 serves both axes; in the last one y keeps its sign: 500 - 50 = 450.
    const Row rows[] = {
        {"text mode shifts by the origins", MM_TEXT, {1, 1}, {1, 1}, {10, 20}, {100, 0}, {15, 25}, {105, 5}},
        {"anisotropic scales each axis", MM_ANISOTROPIC, {100, 100}, {200, -50}, {0, 0}, {0, 100}, {10, 40}, {20, 80}},
        {"isotropic takes the smaller scale",
         MM_ISOTROPIC,
         {1000, 1000},
         {500, 2000},
         {0, 0},
         {0, 0},
         {100, 100},
         {50, 50}},
        {"isotropic keeps a flipped axis",
         MM_ISOTROPIC,
         {1000, 1000},
         {2000, -500},
         {0, 0},
         {0, 500},
         {100, 100},
         {50, 450}},
    };
    for (const Row& r : rows) {
        CRecordingDC dc;
        // The mode comes first because in GDI the extents have an effect only in the isotropic and
        // anisotropic modes.
        dc.SetMapMode(r.mode);
        dc.SetWindowExt(r.windowExt);
        dc.SetViewportExt(r.viewportExt);
        dc.SetWindowOrg(r.windowOrg);
        dc.SetViewportOrg(r.viewportOrg);
        CPoint p = r.logical;
        dc.LPtoDP(&p);
        EXPECT_EQ(p, r.device) << r.name;
        // The way back starts from the converted point; the numbers divide evenly, so no rounding
        // hides an error.
        dc.DPtoLP(&p);
        EXPECT_EQ(p, r.logical) << r.name;
    }
}

TEST(RecordingDC, TextFollowsAlignmentAndTheFixedPitchModel)
{
    CRecordingDC dc;
    LOGFONT lf;
    lf.lfHeight = -10; // char height 10: cell 12, ascent 10, width 6 per character
    std::wcscpy(lf.lfFaceName, L"Arial");
    CFont font;
    font.CreateFontIndirect(lf);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextAlign(TA_RIGHT | TA_BASELINE);
    // Three characters are 18 wide, so the right edge at 100 puts the left at 82; the baseline at
    // 50 less the ascent of 10 gives 40.
    dc.TextOut(100, 50, L"Abc");
    dc.SetTextAlign(TA_CENTER | TA_BOTTOM);
    dc.SetBkMode(OPAQUE);
    // Centred, 12 wide: 100 - 6 = 94. The bottom at 50 less the cell of 12 gives 38. The opaque
    // mode adds the background colour to the record.
    dc.TextOut(100, 50, L"Ab");
    EXPECT_EQ(dc.Records(), (std::vector<std::string>{"text 82,40 \"Abc\" h=10 sans-serif #000000",
                                                      "text 94,38 \"Ab\" h=10 sans-serif #000000 bk=#FFFFFF"}));
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    EXPECT_EQ(tm.tmExternalLeading, 1);
    EXPECT_EQ(tm.tmHeight, 12);
}

TEST(RecordingDC, DrawTextBreaksCentresAndEllipsises)
{
    CRecordingDC dc;
    LOGFONT lf;
    lf.lfHeight = -10;
    CFont font;
    font.CreateFontIndirect(lf);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);

    CRect box(0, 0, 60, 40); // 10 characters wide
    // Without the '&' the text has 17 characters and only 10 fit: seven and the three dots. They
    // fill the width, so x is 0, and y is (40 - 12) / 2 = 14.
    dc.DrawText(L"Sum of &two values", &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    CRect wrap(0, 100, 60, 200);
    // "alpha beta" is exactly 10 characters and still fits; "gamma" goes 12 lower.
    dc.DrawText(L"alpha beta gamma", &wrap, DT_WORDBREAK | DT_NOPREFIX);
    CRect measure(0, 0, 60, 0);
    // DT_CALCRECT only measures, so no record is added; the bottom grows to two lines of 12 and
    // the width stays.
    const int h = dc.DrawText(L"alpha beta gamma", &measure, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_EQ(dc.Records(), (std::vector<std::string>{"text 0,14 \"Sum of ...\" h=10 sans-serif #000000",
                                                      "text 0,100 \"alpha beta\" h=10 sans-serif #000000",
                                                      "text 0,112 \"gamma\" h=10 sans-serif #000000"}));
    EXPECT_EQ(h, 24);
    EXPECT_EQ(measure, CRect(0, 0, 60, 24));
}

TEST(RecordingDC, MemoryContextCopiesBackWhereItWasTaken)
{
    CRecordingDC dc;
    dc.SetViewportOrg(5, 5);
    {
        CMemDC mem(dc, CRect(10, 10, 110, 60));
        mem->MoveTo(10, 10);
        mem->LineTo(20, 10);
        // The line at 10,10 is recorded at 0,0, since the memory context starts at the corner of
        // its rectangle.
        auto& inner = static_cast<CRecordingDC&>(mem.GetDC());
        EXPECT_EQ(inner.Records().back(), "line 0,0 10,0 pen=1 #000000 rop=13");
    }
    // The copy is made when mem goes out of scope. The viewport origin of 5 moves the rectangle to
    // 15,15,115,65, and the line itself stays in the inner context.
    EXPECT_EQ(dc.Records(), (std::vector<std::string>{"blt 15,15,115,65 from 0,0 rop=0x00CC0020"}));
}

TEST(RecordingDC, FaceNamesMapToFontconfigFamilies)
{
    EXPECT_EQ(FontFamilyOf(L"Courier"), L"monospace");
    EXPECT_EQ(FontFamilyOf(L"courier new"), L"monospace");
    EXPECT_EQ(FontFamilyOf(L"Arial"), L"sans-serif");
    EXPECT_EQ(FontFamilyOf(L"MS Shell Dlg"), L"sans-serif");
    // A face without a mapping passes through unchanged.
    EXPECT_EQ(FontFamilyOf(L"DejaVu Serif"), L"DejaVu Serif");
}

TEST(RecordingDC, TabbedTextOutStopsAtTheTabStops)
{
    CRecordingDC dc;
    LOGFONT lf;
    lf.lfHeight = -10; // 6 pixels a character
    CFont font;
    font.CreateFontIndirect(lf);
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    // One stop: every 24 pixels from the origin 10.
    const int every[] = {24};
    // "ab" ends at 22 and the next stop is 10 + 24 = 34. "c" ends at 40; the first of the two tabs
    // goes to 58, the second to 82.
    CSize size = dc.TabbedTextOut(10, 0, L"ab\tc\t\td", 1, every, 10);
    EXPECT_EQ(dc.Records(), (std::vector<std::string>{"text 10,0 \"ab\" h=10 sans-serif #000000",
                                                      "text 34,0 \"c\" h=10 sans-serif #000000",
                                                      "text 82,0 \"d\" h=10 sans-serif #000000"}));
    // The width runs from the start at x = 10 to the end of "d".
    EXPECT_EQ(size.cx, 82 + 6 - 10);
    EXPECT_EQ(size.cy, 12);
    // Several stops where given; past the last one a tab is a blank. No tab: one plain text.
    dc.Clear();
    // "z" ends at 46, past the last stop of 40, so its tab counts as one blank of 6 and "w" lands
    // at 52.
    const int stops[] = {30, 40};
    dc.TabbedTextOut(0, 0, L"x\ty\tz\tw", 2, stops, 0);
    EXPECT_EQ(dc.Records(), (std::vector<std::string>{"text 0,0 \"x\" h=10 sans-serif #000000",
                                                      "text 30,0 \"y\" h=10 sans-serif #000000",
                                                      "text 40,0 \"z\" h=10 sans-serif #000000",
                                                      "text 52,0 \"w\" h=10 sans-serif #000000"}));
    dc.Clear();
    EXPECT_EQ(dc.TabbedTextOut(0, 0, L"plain", 0, nullptr, 0).cx, 30);
    EXPECT_EQ(dc.Records().size(), 1u);
}
