// The edit box over a fake page document: the sample its format shows, what a variable fills in, set
// references and the locked rows, the format refused before a variable, and a width in whole cells.
#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/TestFont.h"
#include "QeScreenWidgets/PageEdit.h"
#include "QeScreenWidgets/ScreenWidgetsApp.h"
#include "os/Utf8.h"

using namespace skevora;

namespace {

// Fixture with a 320 x 240 page, a view that knows one 6 x 8 font, and an edit box bound to a
// model of five characters. The view holds raw pointers to page and font, so those members have to
// live as long as the box is used.
class EditBox : public ::testing::Test {
protected:
    EditBox() : font(MakeDotFont(L"Small", 6, 8))
    {
        page.m_width = 320;
        page.m_height = 240;
        view.page = &page;
        view.fonts[L"Small"] = font.get();
        view.cell = {6, 8};
        model.m_name = L"Speed";
        model.m_font = L"Small";
        model.m_numChars = 5;
        edit.SetViewInterface(&view);
        edit.SetCodeObjData(&model);
    }
    std::unique_ptr<CPageObjFont> font;
    CPageCodeWnd page;
    FakePageView view;
    CPageCodeEdit model;
    CPageEdit edit;
};

} // namespace

TEST_F(EditBox, SamplesFollowTheFormat)
{
    struct Case {
        const wchar_t* format;
        int chars;
        const wchar_t* sample;
    } cases[] = {
        {L"%f", 5, L"0"},           {L"%4.2f", 5, L"0.00"},    {L"%04.1f", 5, L"00.0"},  {L"%3.2f", 5, L"#####"},
        {L"%+5.1f", 5, L"+0.0"},    {L"%+05.1f", 5, L"+00.0"}, {L"%d", 5, L"0"},         {L"%+d", 5, L"+0"},
        {L"%5d", 5, L"    0"},      {L"%+5d", 5, L"   +0"},    {L"%05d", 5, L"00000"},   {L"%+05d", 5, L"+00000"},
        {L"%5.2d", 5, L"    0.00"}, {L"%+1d", 5, L"0"},        {L"%x", 5, L"0h"},        {L"%X", 5, L"0H"},
        {L"%4x", 5, L"  0h"},       {L"%04X", 5, L"000H"},     {L"%1x", 5, L"0"},        {L"%@5d", 5, L"*****"},
        {L"%5q", 5, L""},           {L"", 5, L""},             {L"%@s", 3, L"***"},
        {L"%s", 30, L"abcdefghijklmnopqrstuvwxyzABCD"},
        {L"[%5.1f]um", 5, L"0.0"}, // a metric format shows its inner format
    };
    for (const Case& c : cases) {
        // Format and width are written straight into the model, so the model has to be assigned
        // again before the box is asked for its sample.
        model.m_format = c.format;
        model.m_numChars = c.chars;
        edit.SetCodeObjData(&model);
        EXPECT_EQ(edit.InitEditDisplay(), c.sample) << qe::Utf8FromWide(c.format);
    }
    // A custom format of the target shows its example.
    view.customFormats[L"Clock"] = L"12:00";
    // The text after CF: is the key into the view's custom formats, here Clock.
    model.m_format = L"CF:Clock";
    edit.SetCodeObjData(&model);
    EXPECT_EQ(edit.InitEditDisplay(), L"12:00");
}

// A format that is the name of an enumeration takes its sample from that enumeration's texts in
// the view.
TEST_F(EditBox, AnEnumerationShowsTheTextOfItsValueZero)
{
    CPageEnum states;
    states.SetName(L"States");
    states.AddLang(0);
    // Value 0 is entered between 3 and 1, so neither the first nor the last entry gives the
    // expected text.
    states.SetEnum(3, 0, L"Three");
    states.SetEnum(0, 0, L"Zero");
    states.SetEnum(1, 0, L"One");
    view.enums[L"States"] = &states;
    model.m_format = L"States";
    edit.SetCodeObjData(&model);
    EXPECT_EQ(edit.GetFormat(), L"States");
    EXPECT_EQ(edit.InitEditDisplay(), L"Zero");
    // Without 0 the smallest value; a text naming a string resource shows the resource.
    CPageEnum levels;
    levels.SetName(L"Levels");
    levels.AddLang(0);
    // The larger value comes first and its text has no resource. Only the choice of 2 leads
    // through S_LOW to low.
    levels.SetEnum(7, 0, L"S_HIGH");
    levels.SetEnum(2, 0, L"S_LOW");
    view.enums[L"Levels"] = &levels;
    view.resourceStrings[L"S_LOW"] = L"low";
    model.m_format = L"Levels";
    edit.SetCodeObjData(&model);
    EXPECT_EQ(edit.InitEditDisplay(), L"low");
}

// Assigning a variable looks up its type in the view and derives the default format from it. A
// name the view does not know is still accepted, with the type UNDEF and the format %d.
TEST_F(EditBox, AVariableFillsDataTypeAndFormat)
{
    view.varTypes[L"sName"] = L"STRING";
    view.varTypes[L"iCount"] = L"INT";
    view.varTypes[L"rSpeed"] = L"REAL";
    struct Case {
        const wchar_t* variable;
        const wchar_t* type;
        const wchar_t* format;
    } cases[] = {
        {L"sName", L"STRING", L"%s"},
        {L"iCount", L"INT", L"%d"},
        {L"rSpeed", L"REAL", L"%f"},
        {L"nowhere", L"UNDEF", L"%d"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(edit.SetPropertyValue(L"Variable", c.variable)) << qe::Utf8FromWide(c.variable);
        EXPECT_EQ(edit.GetPropertyValue(L"Data type"), c.type);
        EXPECT_EQ(edit.GetPropertyValue(L"Format"), c.format);
        // The model is compared without a call to UpdateCodeObjData: setting the variable has to
        // write name, type and format through at once.
        EXPECT_EQ(model.m_variable, c.variable);
        EXPECT_EQ(model.m_dataType, c.type);
        EXPECT_EQ(model.m_format, c.format);
    }
    // The last case left the unknown variable assigned, so the box counts as neither REAL nor
    // STRING.
    EXPECT_TRUE(edit.HasRealVariable() == false && edit.HasStringVariable() == false);
    ASSERT_TRUE(edit.SetPropertyValue(L"Variable", L"sName"));
    EXPECT_TRUE(edit.HasStringVariable());
    // The target's redefined REAL format wins over "%f".
    CPageCodeEdit::SetRedefDefaultRealFormat(L"%6.2f");
    ASSERT_TRUE(edit.SetPropertyValue(L"Variable", L"rSpeed"));
    EXPECT_EQ(edit.GetPropertyValue(L"Format"), L"%6.2f");
    // The redefined format is set by a static call and is not tied to this box, so it is cleared
    // again before other tests look at the REAL default.
    CPageCodeEdit::SetRedefDefaultRealFormat(L"");
    // "Data type" follows the variable: not typed.
    EXPECT_FALSE(edit.CanEditProperty(L"Data type"));
    EXPECT_FALSE(edit.SetPropertyValue(L"Data type", L"DINT"));
    // A device parameter brings its limits and format; its data type may be typed.
    view.parameters[L"@Drive.Speed"] = {L"0", L"1500", L"%4d"};
    // The three strings of the parameter are low limit, high limit and format: 1500 ends up as the
    // maximum.
    ASSERT_TRUE(edit.SetPropertyValue(L"Variable", L"@Drive.Speed"));
    EXPECT_EQ(edit.GetPropertyValue(L"Format"), L"%4d");
    EXPECT_EQ(model.m_maximum, L"1500");
    EXPECT_TRUE(edit.CanEditProperty(L"Data type"));
}

// A reference of the form #Modes(2) is looked up in the view and supplies the values of several
// rows, which then cannot be edited until another variable is assigned.
TEST_F(EditBox, ASetReferenceFillsAndLocksSixRows)
{
    // Held by pointer so that the version can be changed in the middle of the test.
    auto versions = std::make_unique<ControlVersions>();
    versions->Edit(1);
    // The two tables carry the same limits in opposite order: the high limit 9 stands before the
    // low limit 1 in setElements, but after it in setLimits.
    view.setElements[L"#Modes(2)"] = {L"nMode", L"INT", L"Left", L"%3d", L"9", L"1", L"FALSE", L"bShow"};
    view.setLimits[L"#Modes(2)"] = {L"%3d", L"1", L"9", L"Left", L"bShow", L"FALSE"};
    ASSERT_TRUE(edit.SetPropertyValue(L"Variable", L"#Modes(2)"));
    const std::pair<const wchar_t*, const wchar_t*> filled[] = {
        {L"Data type", L"INT"},  {L"Format", L"%3d"},     {L"Low limit", L"1"},
        {L"High limit", L"9"},   {L"Alignment", L"Left"}, {L"Selectable", L"FALSE"},
        {L"Visible", L"bShow"},
    };
    for (const auto& [key, value] : filled) {
        EXPECT_EQ(edit.GetPropertyValue(key), value) << qe::Utf8FromWide(key);
        EXPECT_FALSE(edit.CanEditProperty(key)) << qe::Utf8FromWide(key);
    }
    EXPECT_FALSE(edit.SetPropertyValue(L"Alignment", L"Right"));
    EXPECT_TRUE(edit.CanEditProperty(L"Label"));
    EXPECT_EQ(model.m_select, L"FALSE");
    // Limits are editable from edit version 1 on, for a plain variable.
    ASSERT_TRUE(edit.SetPropertyValue(L"Variable", L"nowhere"));
    EXPECT_TRUE(edit.CanEditProperty(L"High limit"));
    // The old object goes first. Assigning over it would construct the new one while the old one
    // still lived, and the old destructor would run last.
    versions.reset();
    versions = std::make_unique<ControlVersions>();
    versions->Edit(0);
    // The variable is unchanged since the check above, so the lock comes from the edit version
    // alone.
    EXPECT_FALSE(edit.CanEditProperty(L"High limit"));
}

// Browsing for a format without a variable shows one message and leaves the caller's value as it
// was.
TEST_F(EditBox, AFormatNeedsAVariableFirst)
{
    std::vector<std::pair<std::wstring, MessageIcon>> shown;
    // The callback collects the messages in a local vector by reference, so the previous callback
    // has to be back in place before this test ends.
    MessageCallback previous = SetMessageCallback([&](const std::wstring& text, MessageIcon icon) {
        shown.emplace_back(text, icon);
        return 0;
    });
    // The picker is ready to confirm %5d from the start. That value still being %d after the first
    // call shows that its answer was not used.
    view.browseConfirms = true;
    view.browseAnswer = L"%5d";
    std::wstring value = L"%d";
    EXPECT_FALSE(edit.BrowseValue(L"Format", value));
    // An assertion that stops the test, because the next lines index the first message.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, L"Assign a variable before selecting the format.");
    EXPECT_EQ(shown[0].second, MessageIcon::Exclamation);
    EXPECT_EQ(value, L"%d");
    EXPECT_FALSE(edit.CanEditWhenBrowse(L"Format"));
    EXPECT_TRUE(edit.CanEditWhenBrowse(L"Label"));
    // With a variable the view's picker answers.
    view.varTypes[L"iCount"] = L"INT";
    ASSERT_TRUE(edit.SetPropertyValue(L"Variable", L"iCount"));
    EXPECT_TRUE(edit.BrowseValue(L"Format", value));
    EXPECT_EQ(value, L"%5d");
    EXPECT_EQ(shown.size(), 1u);
    SetMessageCallback(previous);
    // Without a model a change is refused.
    CPageEdit loose;
    EXPECT_FALSE(loose.SetPropertyValue(L"Label", L"x"));
}

// A drag is turned into a whole number of cells, rounded down. Left-edge drags hold the right edge
// still, right-edge drags hold the left edge.
TEST_F(EditBox, WidthsAreWholeCellsAndTheLeftEdgeKeepsTheRightOne)
{
    edit.SetPosition(CPoint(60, 40));
    EXPECT_EQ(edit.GetDimension(), CSize(30, 8)); // 5 cells of 6 x 8
    // The cases share one box, so each starts from the result of the one before and their order
    // matters. Left edge to 47: 90 - 47 = 43 gives 7 cells, 42 wide, so the edge lands on 48.
    // Right edge to 69: 69 - 54 = 15 gives 2 cells. Right edge to 55 leaves a width of 1, which is
    // raised to one cell.
    struct Case {
        const char* what;
        WORD element;
        int x;
        bool accepted;
        int left, chars;
    } cases[] = {
        {"left edge out by 13: two cells more (snapped to 48)", BORDER_LEFT, 47, true, 48, 7},
        {"left edge in, past the right edge", BORDER_LEFT, 90, false, 48, 7},
        {"left edge in by one cell", BORDER_LEFT, 54, true, 54, 6},
        {"right edge in by 20: whole cells from the left", BORDER_RIGHT, 69, true, 54, 2},
        {"right edge onto the left: refused", BORDER_RIGHT, 54, false, 54, 2},
        {"right edge nearly onto the left: one cell at least", BORDER_RIGHT, 55, true, 54, 1},
        {"the top is no handle of an edit box", BORDER_TOP, 55, false, 54, 1},
    };
    const int right = 90; // x + width of the box: kept by left-edge drags
    for (const Case& c : cases) {
        EXPECT_EQ(edit.Resize(c.element, CPoint(c.x, 42)), c.accepted) << c.what;
        EXPECT_EQ(edit.GetLeftPosX(), c.left) << c.what;
        EXPECT_EQ(edit.GetNumChars(), c.chars) << c.what;
        EXPECT_EQ(edit.GetDimension().cx % 6, 0) << c.what;
        // Right-edge drags move the right edge away from 90, so the comparison is limited to
        // accepted left-edge drags.
        if (c.element == BORDER_LEFT && c.accepted) {
            EXPECT_EQ(edit.GetLeftPosX() + edit.GetDimension().cx, right) << c.what;
        }
    }
    EXPECT_EQ(model.m_numChars, 1);
    EXPECT_FALSE(edit.SetHeight(20));
    // 25 is rounded down to 4 cells of 6, which is 24. A width of 0 is refused, not raised to one
    // cell.
    EXPECT_TRUE(edit.SetWidth(25));
    EXPECT_EQ(edit.GetDimension().cx, 24);
    EXPECT_FALSE(edit.SetWidth(0));
    EXPECT_TRUE(edit.IsBordElemResizable(BORDER_LEFT));
    EXPECT_FALSE(edit.IsBordElemResizable(BORDER_BOTTOMRIGHT));
}
