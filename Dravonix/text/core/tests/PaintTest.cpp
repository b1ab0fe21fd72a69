// Painting headless on the recording context: tab expansion, the colour table, line attributes, margin
// icons, the cookie cache that colours a comment from far above without painting the lines between, and what a
// keystroke and a partial paint paint again.
#include <algorithm>

#include <gtest/gtest.h>

#include "TestView.h"
#include "os/RecordingDC.h"
#include "text/core/SampleLanguage.h"

namespace {
class CPaintCountingView : public CTestEditView {
public:
    void PaintLineText(qe::CDC& dc, const qe::CRect& rect, int line) override
    {
        painted.push_back(line);
        CTestEditView::PaintLineText(dc, rect, line);
    }
    std::vector<int> painted;
};

bool HasRecord(const qe::CRecordingDC& dc, const std::string& part)
{
    return std::any_of(dc.Records().begin(), dc.Records().end(),
                       [&](const std::string& r) { return r.find(part) != std::string::npos; });
}
} // namespace

TEST(Painting, TabsExpandToTheNextStop)
{
    ViewFixture f(L"a\tb\n");
    qe::CRecordingDC dc;
    f.view.OnDraw(dc);
    EXPECT_TRUE(HasRecord(dc, "\"a   b\"")) << dc.Records().size();
    EXPECT_EQ(ExpandTabs(L"\tx", 2, 4), L"  x");
}

TEST(Painting, ColourTableAndLineAttributes)
{
    CTestEditView view;
    view.SetColor(qe::RGB(1, 2, 3), 12);
    view.SetColor(qe::RGB(1, 2, 3), 9);
    EXPECT_EQ(view.GetColor(12), qe::RGB(255, 0, 0));
    EXPECT_EQ(view.GetColor(9), qe::RGB(1, 2, 3));
    EXPECT_EQ(view.GetColor(7 | COLORINDEX_BOLD), qe::RGB(156, 162, 173));
    view.SetColor(qe::RGB(9, 9, 9), 1);
    EXPECT_EQ(view.GetColor(0), qe::RGB(9, 9, 9)) << "indexes 0 and 1 share one entry";

    EXPECT_EQ(CCrystalTextView::MarkImageOf(LF_EXECUTION | LF_COMPILATION_ERROR), 16);
    EXPECT_EQ(CCrystalTextView::MarkImageOf(LF_EXECUTION), 0);
    EXPECT_EQ(CCrystalTextView::MarkImageOf(LF_BOOKMARK(0)), 12);
    EXPECT_EQ(CCrystalTextView::MarkImageOf(LF_BOOKMARK(4)), 6);
    EXPECT_EQ(CCrystalTextView::MarkImageOf(LF_BOOKMARK_UNNAMED | LF_BREAKPOINT), 13);

    ViewFixture f(L"run\nstop\n");
    f.buffer.ChangeLineFlag(0, LF_EXECUTION, true, false);
    qe::CRecordingDC dc;
    f.view.OnDraw(dc);
    EXPECT_TRUE(HasRecord(dc, "\"run\" h=10 monospace #FFFFFF"));
    EXPECT_TRUE(HasRecord(dc, "," + std::to_string(f.view.GetLineHeight()) + " #008000")) << "filled to the end";
    EXPECT_TRUE(HasRecord(dc, "\"stop\" h=10 monospace #000000"));
    EXPECT_TRUE(HasRecord(dc, "\"0001\""));
}

TEST(Painting, ACommentFromLine3ColoursLine30WithoutPaintingLines4To19)
{
    std::wstring text;
    for (int i = 1; i <= 50; ++i)
        text += (i == 3    ? L"x (* open"
                 : i == 40 ? L"close *) y"
                           : L"IF a THEN " + std::to_wstring(i)) +
                std::wstring(L"\n");
    CCrystalTextBuffer buffer;
    buffer.LoadFromString(text);
    CPaintCountingView view;
    view.AttachBuffer(&buffer);
    auto language = std::make_unique<CSampleLanguage>();
    view.SetLanguage(std::move(language));
    view.size = qe::CSize(800, 11 * view.GetLineHeight());
    view.ScrollToLine(19);
    qe::CRecordingDC dc;
    view.OnDraw(dc);
    EXPECT_EQ(view.painted.front(), 19);
    EXPECT_EQ(view.painted.back(), 29);
    EXPECT_EQ(view.GetLineCookie(29) & 1u, 1u);
    EXPECT_TRUE(HasRecord(dc, "\"IF a THEN 30\" h=10 monospace #008000"));
    EXPECT_FALSE(HasRecord(dc, "\"IF\" h=10 monospace #0000FF"));

    // After the comment closes the keywords are blue again.
    view.painted.clear();
    view.ScrollToLine(40);
    dc.Clear();
    view.OnDraw(dc);
    EXPECT_TRUE(HasRecord(dc, "\"IF\" h=10 monospace #0000FF"));
    EXPECT_EQ(view.GetLineCookie(45), 0u);
}

TEST(Painting, SelectedLineBreakCellsAndNoSelectionWithoutFocus)
{
    ViewFixture f(L"ab\ncd\nef\n");
    f.view.Select(CTextPosition(1, 0), CTextPosition(0, 2));
    qe::CRecordingDC unfocused;
    f.view.OnDraw(unfocused);
    EXPECT_FALSE(HasRecord(unfocused, "#3367D1"));
    f.view.SetFocused(true);
    qe::CRecordingDC focused;
    f.view.OnDraw(focused);
    const int m = f.view.GetMarginWidth(), w = f.view.GetCharWidth(), h = f.view.GetLineHeight();
    // One selected cell after "ab" and after "cd"; none after "ef" (the selection ends at its start).
    const auto cell = [&](int column, int line) {
        return "fill " + std::to_string(m + column * w) + "," + std::to_string(line * h) + "," +
               std::to_string(m + (column + 1) * w) + "," + std::to_string((line + 1) * h) + " #3367D1";
    };
    EXPECT_TRUE(HasRecord(focused, cell(2, 0)));
    EXPECT_TRUE(HasRecord(focused, cell(2, 1)));
    EXPECT_FALSE(HasRecord(focused, cell(2, 2)));
    EXPECT_TRUE(HasRecord(focused, "\"b\" h=10 monospace #FFFFFF"));
}

// The margin holds the 20-pixel icon column, a four-digit line number and the 2-pixel edge at every font size
// (at 7.5 characters a small font cut the number's last digit).
TEST(Painting, MarginHoldsTheFourDigitLineNumberAtEverySize)
{
    for (int height : {-6, -8, -10, -13, -20, -30}) {
        ViewFixture f(L"a\n");
        qe::LOGFONT font;
        font.lfHeight = height;
        std::wcscpy(font.lfFaceName, L"Courier");
        f.view.SetTextFont(font);
        qe::CDC* dc = f.view.MeasureDC();
        qe::CFont* old = dc->SelectObject(f.view.GetFont(false, false));
        const int digits = dc->GetTextExtent(L"0000").cx;
        dc->SelectObject(old);
        EXPECT_GE(f.view.GetMarginWidth() - 20 - 2, digits) << height;
        EXPECT_GE(f.view.GetMarginWidth(), int(f.view.GetCharWidth() * 7.5)) << height;
    }
}

namespace {
// A view of 20 lines over the sample language, painted once, that records what it invalidates.
class CInvalidationView : public CPaintCountingView {
public:
    void InvalidateRect(const qe::CRect& rect) override { invalidated.push_back(rect); }
    std::vector<qe::CRect> invalidated;
};
} // namespace

// A keystroke that leaves the language's state at the end of its line as it was repaints that row alone and
// keeps the colours below; one that opens or closes a comment repaints every row below it. The window is painted
// after every keystroke; the rows the last one invalidated are checked.
TEST(Painting, AKeystrokeRepaintsItsRowUnlessItChangesTheLinesBelow)
{
    struct Case {
        const char* name;
        std::wstring typed;
        int lastRow; // -1: to the bottom of the window
        unsigned cookieBelow;
    };
    for (const Case& c : {Case{"a letter", L"x", 5, 0u}, Case{"a comment's opening", L"(*", -1, 1u},
                          Case{"a comment's end", L"(* c *)", -1, 0u}, Case{"after a closed comment", L"(* c *) y", 5, 0u}}) {
        std::wstring text;
        for (int i = 0; i < 20; ++i)
            text += L"IF a THEN " + std::to_wstring(i) + L"\n";
        CCrystalTextBuffer buffer;
        buffer.LoadFromString(text);
        CInvalidationView view;
        view.AttachBuffer(&buffer);
        view.SetLanguage(std::make_unique<CSampleLanguage>());
        const int h = view.GetLineHeight();
        view.size = qe::CSize(800, 20 * h);
        qe::CRecordingDC dc;
        view.OnDraw(dc);
        view.Place(2, 5);
        for (wchar_t ch : c.typed) {
            view.invalidated.clear();
            view.OnChar(ch);
            view.OnDraw(dc);
        }
        int top = 20 * h, bottom = 0;
        for (const qe::CRect& r : view.invalidated)
            if (r.Width() > 2 * view.GetCharWidth()) { // rows, not the caret's strips
                top = std::min(top, int(r.top));
                bottom = std::max(bottom, int(r.bottom));
            }
        EXPECT_EQ(top, 5 * h) << c.name;
        EXPECT_EQ(bottom, c.lastRow < 0 ? 20 * h : (c.lastRow + 1) * h) << c.name;
        EXPECT_EQ(view.GetLineCookie(12) & 1u, c.cookieBelow) << c.name;
    }
}

// A paint of part of the window paints the rows that part touches, and no others.
TEST(Painting, APartialPaintPaintsTheRowsItTouches)
{
    CCrystalTextBuffer buffer;
    buffer.LoadFromString(L"a\nb\nc\nd\ne\nf\n");
    CPaintCountingView counting;
    counting.AttachBuffer(&buffer);
    const int h = counting.GetLineHeight();
    qe::CRecordingDC dc;
    counting.OnDraw(dc, qe::CRect(0, 2 * h + 1, 30, 4 * h - 1));
    EXPECT_EQ(counting.painted, (std::vector<int>{2, 3}));
    EXPECT_TRUE(HasRecord(dc, "\"c\""));
    EXPECT_FALSE(HasRecord(dc, "\"e\""));
}
