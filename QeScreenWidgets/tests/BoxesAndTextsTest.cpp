// Check boxes, combo boxes, text boxes and static texts over a fake page document: their sizes, handles,
// samples, events by target and set references; the check mark and the drop-down arrow as recorded lines.
#include <algorithm>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/TestFont.h"
#include "QeScreenWidgets/PageCheckBox.h"
#include "QeScreenWidgets/PageComboBox.h"
#include "QeScreenWidgets/PageStatic.h"
#include "QeScreenWidgets/PageTextBox.h"
#include "os/RecordingDC.h"

using namespace skevora;

namespace {

// Keeps the drawing order, so callers can index single strokes. rfind with start 0 is a prefix
// test: a record counts when it begins with "line" and contains the colour text, such as
// "#008000".
std::vector<std::string> Lines(const qe::CRecordingDC& dc, const std::string& colour)
{
    std::vector<std::string> kept;
    for (const std::string& r : dc.Records())
        if (r.rfind("line", 0) == 0 && r.find(colour) != std::string::npos)
            kept.push_back(r);
    return kept;
}

// In this font a drawn character shows up as one fill in the text colour, so the tests use this
// count as the number of visible characters: "Conveyor" gives 8.
std::size_t Fills(const qe::CRecordingDC& dc, const std::string& colour)
{
    return std::size_t(std::count_if(dc.Records().begin(), dc.Records().end(), [&](const std::string& r) {
        return r.rfind("fill", 0) == 0 && r.find(colour) != std::string::npos;
    }));
}

// The fixture owns the font, while the view holds plain pointers to the font and the page. The
// view is declared last and is therefore destroyed before both of them.
class Boxes : public ::testing::Test {
protected:
    Boxes() : font(MakeDotFont(L"Small", 6, 8))
    {
        // Units run from 0 to 29, so a control at 10 can be at most 20 wide or high.
        page.m_width = 30;
        page.m_height = 30;
        view.page = &page;
        view.fonts[L"Small"] = font.get();
        view.cell = {6, 8};
    }
    std::unique_ptr<CPageObjFont> font;
    CPageCodeWnd page;
    FakePageView view;
};

} // namespace

// Checks that setting one side changes both, in the box and in its model, and that a refused value
// leaves both untouched.
TEST_F(Boxes, CheckBoxesStaySquare)
{
    CPageCheckBox box;
    CPageCodeCheckBox model;
    model.m_name = L"Enable";
    model.m_x = 10, model.m_y = 10, model.m_width = 12, model.m_height = 12;
    box.SetViewInterface(&view);
    box.SetCodeObjData(&model);
    // The cases run in order on one box and build on each other: the 20 set by the first is what
    // the three refused ones must still find. In the second, 10 + 18 = 28 exceeds a page of 26,
    // and the size stays at 20 although that no longer fits the page either.
    struct Case {
        const char* what;
        int pageSize;
        const wchar_t* value;
        bool accepted;
        int size;
    } cases[] = {
        {"XDim 20 on a page holding (10,10)-(29,29): both sides", 30, L"20", true, 20},
        {"the page ends at 25: the size stays", 26, L"18", false, 20},
        {"0 leaves four coinciding corners: refused", 30, L"0", false, 20},
        {"below 0: refused", 30, L"-4", false, 20},
        {"YDim sets both as well", 30, L"15", true, 15},
    };
    for (const Case& c : cases) {
        // The page is resized before the property is set, because the limit is taken from the page
        // as it is at that moment.
        page.m_width = page.m_height = c.pageSize;
        // The expected size picks the key: 15 occurs in the last case alone, which is the one that
        // goes through YDim.
        const wchar_t* key = c.size == 15 ? L"YDim" : L"XDim";
        EXPECT_EQ(box.SetPropertyValue(key, c.value), c.accepted) << c.what;
        EXPECT_EQ(box.GetDimension(), CSize(c.size, c.size)) << c.what;
        EXPECT_EQ(model.m_width, c.size) << c.what;
        EXPECT_EQ(model.m_height, c.size) << c.what;
    }
    // A corner moves both sides at once and can keep the square; dragging one edge would change a
    // single side.
    for (WORD element : {BORDER_TOPLEFT, BORDER_TOPRIGHT, BORDER_BOTTOMRIGHT, BORDER_BOTTOMLEFT})
        EXPECT_TRUE(box.IsBordElemResizable(element));
    for (WORD element : {BORDER_TOP, BORDER_RIGHT, BORDER_BOTTOM, BORDER_LEFT})
        EXPECT_FALSE(box.IsBordElemResizable(element));
    // An appearance the target does not know draws flat and still grows the hit rectangle by the border.
    model.m_style = L"Bubbly";
    // The border is given in page units and the rectangle in window pixels: 2 units at a grid of 3
    // make the 6 pixels by which the expected rectangle grows on each side.
    model.m_borderWidth = 2;
    box.SetCodeObjData(&model);
    // The zoom changes after the model was set, so the rectangles have to be computed again before
    // they are compared.
    view.grid = {3, 3};
    box.RecalculateRect();
    CRect expected = box.GetControlRect();
    expected.InflateRect(6, 6);
    EXPECT_EQ(box.GetRect(), expected);
}

// Pins the mark stroke by stroke, since an error of one pixel in either arm would be hard to see
// in a picture.
TEST_F(Boxes, TheCheckMarkOfASixteenPixelBox)
{
    CPageCheckBox box;
    CPageCodeCheckBox model;
    model.m_name = L"Mark";
    model.m_x = 0, model.m_y = 0, model.m_width = 16, model.m_height = 16;
    // The mark is drawn in the text colour; a colour of its own, recorded as #008000, lets its
    // strokes be picked out of everything else the box draws.
    model.m_textColour = qe::RGB(0, 128, 0);
    model.m_borderWidth = 0;
    box.SetViewInterface(&view);
    box.SetCodeObjData(&model);
    qe::CRecordingDC dc;
    box.Draw(&dc);
    const auto lines = Lines(dc, "#008000");
    // q = 4, B = 6, m = e = 3: the long arm from x = 12 down-left, six lines; the short arm from x = 6 up-left.
    ASSERT_EQ(lines.size(), 9u);
    // Each stroke is vertical and 4 pixels long. The long arm steps one left and one down each
    // time, so after five steps 12,3 has become 7,8. The short arm goes on at 6,9 and climbs to
    // the left, reaching 4,7 with its third stroke.
    EXPECT_EQ(lines[0], "line 12,3 12,7 pen=1 #008000 rop=13");
    EXPECT_EQ(lines[5], "line 7,8 7,12 pen=1 #008000 rop=13");
    EXPECT_EQ(lines[6], "line 6,9 6,13 pen=1 #008000 rop=13");
    EXPECT_EQ(lines[8], "line 4,7 4,11 pen=1 #008000 rop=13");
}

// Covers the sample text first, then the arrow, which is measured on boxes of exact pixel heights.
TEST_F(Boxes, ComboBoxesShowTheFirstElementAndAnArrow)
{
    CPageEnum speeds;
    speeds.SetName(L"Speeds");
    speeds.AddLang(0);
    speeds.SetEnum(0, 0, L"Off");
    speeds.SetEnum(1, 0, L"Fast");
    view.enums[L"Speeds"] = &speeds;
    CPageComboBox combo;
    CPageCodeComboBox model;
    model.m_name = L"Speed";
    model.m_font = L"Small";
    model.m_format = L"Speeds";
    model.m_numChars = 8;
    combo.SetViewInterface(&view);
    combo.SetCodeObjData(&model);
    // The element's text is padded with blanks to the 8 characters of the box: "Off" and five
    // blanks.
    EXPECT_EQ(combo.InitEditDisplay(), L"Off     ");
    model.m_numChars = 2;
    model.m_format = L"None";
    combo.SetCodeObjData(&model);
    // A format that names no known enumeration yields one # for each character.
    EXPECT_EQ(combo.InitEditDisplay(), L"##");
    // Two chars and an element of four: the whole text is drawn from the left edge (not cut to two), and the
    // content's clip (the box with its border of one cell) shows three of its cells.
    speeds.SetEnum(0, 0, L"Stop");
    model.m_format = L"Speeds";
    model.m_textColour = qe::RGB(0, 0, 255);
    model.m_borderWidth = 1;
    combo.SetCodeObjData(&model);
    EXPECT_EQ(combo.InitEditDisplay(), L"Stop");
    qe::CRecordingDC text;
    combo.Draw(&text);
    EXPECT_EQ(Fills(text, "#0000FF"), 3u);

    // A line's end point is not drawn, so 90,6 to 97,6 covers the 7 pixels 90 to 96. The box is
    // 100 wide and the button takes the last 13, from 87; its margin of 3 gives the start at 90,
    // and the tip lies in the middle at 93. At a height of 3 no arrow line is left, but the button
    // is still filled.
    struct Case {
        int height;
        std::vector<std::string> arrow;
    } cases[] = {
        // 16 pixels: q = 4, half = 6, margin = 3, the button 13 wide; rows 7, 5, 3 and 1 pixels wide.
        {16, {"line 90,6 97,6", "line 91,7 96,7", "line 92,8 95,8", "line 93,9 94,9"}},
        {3, {}},
    };
    for (const Case& c : cases) {
        view.grid = {1, 1};
        view.fonts.clear(); // a cell of 1 x 1: the box is as high as asked
        CPageComboBox arrow;
        CPageCodeComboBox arrowModel;
        arrowModel.m_name = L"A";
        // With cells one pixel wide, 100 characters make the box 100 pixels wide.
        arrowModel.m_numChars = 100;
        arrowModel.m_x = 0, arrowModel.m_y = 0;
        arrow.SetViewInterface(&view);
        arrow.SetCodeObjData(&arrowModel);
        view.cell = {1, c.height};
        // The view does not own its fonts. This loop takes the font over and deletes it after the
        // last drawing, then clears the map so that no dangling pointer stays behind.
        auto* glyphs = MakeDotFont(L"Tall", 1, c.height).release();
        view.fonts[L""] = glyphs;
        // The font was registered after the model was set, so the box must recompute its size to
        // get the new height.
        arrow.Update();
        ASSERT_EQ(arrow.GetControlRect().Height(), c.height);
        qe::CRecordingDC dc;
        arrow.Draw(&dc);
        std::vector<std::string> rows;
        for (const std::string& line : Lines(dc, "#000000"))
            rows.push_back(line.substr(0, line.find(" pen")));
        // Compares the order as well: the rows come from the widest at the top down to the tip.
        EXPECT_EQ(rows, c.arrow) << c.height;
        EXPECT_EQ(Fills(dc, "#C4C4C4"), 1u) << "the button, light grey";
        delete glyphs;
        view.fonts.clear();
    }
}

// Checks which property table a text box gets, then that its size stays in whole character cells.
TEST_F(Boxes, TextBoxesByTouchScreenAndInWholeCells)
{
    // The fixture's page of 30 x 30 would not hold a box placed at 60,40.
    page.m_width = 320;
    page.m_height = 240;
    struct Case {
        bool touch;
        int rows;
        bool click, focus;
    } tables[] = {{true, 21, true, false}, {false, 23, false, true}};
    for (const Case& c : tables) {
        // Set before the model is handed over, since that is when the box chooses its table: mode
        // 2 with OnClick for a touch screen, mode 1 with OnGotFocus otherwise.
        view.touchScreen = c.touch;
        CPageTextBox box;
        CPageCodeTextBox model;
        model.m_name = L"Notes";
        box.SetViewInterface(&view);
        EXPECT_FALSE(box.IsDropTarget(L"String variable")) << "no table before the model";
        box.SetCodeObjData(&model);
        EXPECT_EQ(box.GetTableMode(), c.touch ? 2 : 1);
        EXPECT_EQ(box.GetPropertiesNum(0), c.rows);
        EXPECT_EQ(!box.GetPropertyValue(L"OnClick").empty() || box.Properties().GetProperty(0, L"OnClick"), c.click);
        EXPECT_EQ(box.Properties().GetProperty(0, L"OnGotFocus") != nullptr, c.focus);
        EXPECT_TRUE(box.IsDropTarget(L"String variable"));
    }
    view.touchScreen = false;
    CPageTextBox box;
    CPageCodeTextBox model;
    model.m_name = L"Notes";
    model.m_font = L"Small";
    model.m_x = 60, model.m_y = 40, model.m_numChars = 5, model.m_numRows = 3;
    model.m_textColour = qe::RGB(255, 0, 0);
    // Differs from the selection order written later, so a mix-up of the two fields would show.
    model.m_zOrder = 7;
    box.SetViewInterface(&view);
    box.SetCodeObjData(&model);
    // 5 characters of 6 units and 3 rows of 8.
    EXPECT_EQ(box.GetDimension(), CSize(30, 24));
    // The sample "TextBox" cut to the row length.
    for (auto [chars, cells] : {std::pair{3, 3u}, {10, 7u}}) {
        model.m_numChars = chars;
        box.SetCodeObjData(&model);
        qe::CRecordingDC dc;
        box.Draw(&dc);
        // Blanks after a short text add no fills: with 10 characters the sample still gives its 7
        // letters.
        EXPECT_EQ(Fills(dc, "#FF0000"), cells) << chars;
    }
    // The selection order is not the z-order.
    ASSERT_TRUE(box.SetPropertyValue(L"Selection order", L"4"));
    EXPECT_EQ(model.m_tabOrder, 4);
    EXPECT_EQ(model.m_zOrder, 7);
    // The top-left corner dragged down and right: smaller, whole cells, the bottom-right corner kept.
    model.m_numChars = 5;
    // The model was changed directly, so it is set again to bring the box back to 30 x 24 before
    // the drag.
    box.SetCodeObjData(&model);
    const int right = box.GetRightPosX(), bottom = box.GetBottomPosY();
    // From the fixed corner near 90,64 the pointer leaves about 17 x 14 units. The box becomes 18
    // x 16, that is 3 cells by 2, and the model gets these counts.
    ASSERT_TRUE(box.Resize(BORDER_TOPLEFT, CPoint(73, 50)));
    EXPECT_EQ(box.GetDimension(), CSize(18, 16));
    EXPECT_EQ(box.GetRightPosX(), right);
    EXPECT_EQ(box.GetBottomPosY(), bottom);
    EXPECT_EQ(model.m_numChars, 3);
    EXPECT_EQ(model.m_numRows, 2);
    // Dragging the corner to where it already is changes nothing and reports false.
    EXPECT_FALSE(box.Resize(BORDER_TOPLEFT, CPoint(box.GetLeftPosX(), box.GetTopPosY())));
    EXPECT_FALSE(box.SetHeight(0));
    EXPECT_TRUE(box.IsBordElemResizable(BORDER_BOTTOM));
}

// Checks that the width follows from the text or the character count, and that a text taken from a
// set element also decides the visibility.
TEST_F(Boxes, StaticTextsAreAsWideAsTheirText)
{
    page.m_width = 320;
    page.m_height = 240;
    view.resourceStrings[L"S_TITLE"] = L"Conveyor";
    CPageStatic text;
    CPageCodeString model;
    model.m_name = L"Title";
    model.m_font = L"Small";
    model.m_x = 10, model.m_y = 10;
    model.m_textColour = qe::RGB(0, 0, 255);
    struct Case {
        const char* what;
        const wchar_t* text;
        int chars;
        int width;
        std::size_t drawn;
    } cases[] = {
        {"0 chars, a string resource: as wide as the translation", L"S_TITLE", 0, 48, 8},
        {"0 chars, no resource: as wide as the identifier", L"S_NONE", 0, 36, 6},
        {"4 chars and a longer text: four cells, four characters drawn", L"Conveyor", 4, 24, 4},
    };
    for (const Case& c : cases) {
        // A new object for each case, so that no width or text is carried over from the one
        // before.
        CPageStatic fresh;
        model.m_text = c.text;
        model.m_numChars = std::uint16_t(c.chars);
        fresh.SetViewInterface(&view);
        fresh.SetCodeObjData(&model);
        EXPECT_EQ(fresh.GetDimension(), CSize(c.width, 8)) << c.what;
        qe::CRecordingDC dc;
        fresh.Draw(&dc);
        EXPECT_EQ(Fills(dc, "#0000FF"), c.drawn) << c.what;
    }
    model.m_text = L"S_TITLE";
    model.m_numChars = 0;
    text.SetViewInterface(&view);
    text.SetCodeObjData(&model);
    EXPECT_FALSE(text.SetPropertyValue(L"Text", L""));
    EXPECT_EQ(model.m_text, L"S_TITLE");
    // 30 would be exactly five cells and is still refused: the size cannot be set directly, as it
    // comes from the characters and the font.
    EXPECT_FALSE(text.SetWidth(30));
    EXPECT_FALSE(text.SetHeight(30));
    // The right edge dragged in by less than a cell keeps one cell at least.
    ASSERT_TRUE(text.SetPropertyValue(L"Number of chars", L"1"));
    // Either answer of Resize is accepted here; what counts is that the width is still one cell of
    // 6.
    ASSERT_TRUE(text.Resize(BORDER_RIGHT, CPoint(text.GetRightPosX() - 3, 12)) ||
                text.GetDimension().cx == 6);
    EXPECT_EQ(text.GetDimension().cx, 6);
    // A STRINGS set element: its text is shown and Visible follows the element, read-only.
    view.setElements[L"#Labels(1)"] = {L"", L"STRING", L"", L"", L"", L"", L"", L"bLabel"};
    view.setTexts[L"#Labels(1)"] = L"Belt";
    // Assigning the reference does two things: the shown text now comes from the element, and the
    // element's last field, bLabel, is written to the model's visibility.
    ASSERT_TRUE(text.SetPropertyValue(L"Text", L"#Labels(1)"));
    EXPECT_EQ(text.GetShownText(), L"Belt");
    EXPECT_EQ(text.GetPropertyValue(L"Visible"), L"bLabel");
    EXPECT_EQ(model.m_visible, L"bLabel");
    // While the text refers to the element, Visible belongs to it, so both the editor query and a
    // direct set must refuse.
    EXPECT_FALSE(text.CanEditProperty(L"Visible"));
    EXPECT_FALSE(text.SetPropertyValue(L"Visible", L"TRUE"));
}
