// The page frame and the frame set, images and animations, progress bars, charts and trends over a fake page
// document: their property rules as tables and a model round trip per kind.
#include <sstream>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/PixelDC.h"
#include "QeScreenWidgets/PageChart.h"
#include "QeScreenWidgets/PageFrame.h"
#include "QeScreenWidgets/PageImage.h"
#include "QeScreenWidgets/PageProgress.h"
#include "os/RecordingDC.h"
#include "os/Utf8.h"

using namespace skevora;

namespace {

// Serializes a model under a CONTROL node and returns the XML as text, so that two states of a
// model can be compared as strings.
std::string Document(CPageCodeObj& model)
{
    pugi::xml_document doc;
    model.SerializeXML(doc, doc.append_child("CONTROL"), nullptr);
    std::ostringstream out;
    doc.save(out, "  ");
    return out.str();
}

// Builds a bitmap from a word array: width, height and transparent key come first, the pixels
// follow after the fourth word. Pixels alternate between 0x0000FF and 0xFFFFFF, starting with
// 0x0000FF at index 0. The caller owns the result and has to keep it while a view holds the raw
// pointer.
std::unique_ptr<CPageObjBitmap> Bitmap(const std::wstring& name, int w, int h, std::uint32_t transparent = 0)
{
    auto bitmap = std::make_unique<CPageObjBitmap>(name, false);
    std::vector<std::uint32_t> words = {std::uint32_t(w), std::uint32_t(h), transparent, 24};
    for (int i = 0; i < w * h; ++i)
        words.push_back(i % 2 ? 0xFFFFFF : 0x0000FF);
    // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    EXPECT_TRUE(bitmap->LoadBitmapW(words, nullptr));
    return bitmap;
}

// Fixture with a 320 x 240 screen and a page named Popup that the view hands out. The tests set
// the page's size and mode themselves before they assign it to an object.
class Frames : public ::testing::Test {
protected:
    Frames()
    {
        view.screen = {320, 240};
        view.page = &page;
        page.m_name = L"Popup";
    }
    CPageCodeWnd page;
    FakePageView view;
};

} // namespace

// Positions are corrected to keep the page on the screen: 250 becomes 320 - 100 = 220, and 500
// becomes 240 - 60 = 180. A width that is too large is corrected to 320, while a width of 10 is
// refused and leaves 100.
TEST_F(Frames, APopUpPageStaysOnTheScreen)
{
    // The window mode is set before the page is assigned, since the assignment picks the property
    // table, here the one with 23 rows.
    page.m_windowMode = 1;
    page.m_width = 100;
    page.m_height = 60;
    CPageFrame frame;
    frame.SetViewInterface(&view);
    frame.SetCodeObjData(&page);
    EXPECT_EQ(frame.GetPropertiesNum(0), 23);
    struct Case {
        const wchar_t* key;
        const wchar_t* value;
        bool accepted;
        const wchar_t* stored;
    } cases[] = {
        {L"XPos", L"250", true, L"220"},     {L"XPos", L"-5", true, L"0"},        {L"YPos", L"500", true, L"180"},
        {L"XDim", L"10", false, L"100"},     {L"XDim", L"2000", true, L"320"},    {L"CharDimX", L"0", false, L"6"},
    };
    // The cases run on one frame in order. The position cases count on the width still being 100,
    // so they come before the one that widens the page to 320.
    for (const auto& c : cases) {
        EXPECT_EQ(frame.SetPropertyValue(c.key, c.value), c.accepted) << qe::Utf8FromWide(c.key) << " " << qe::Utf8FromWide(c.value);
        // A key without a row in this table has no value to read back; for it the return value is
        // the whole check.
        if (frame.Properties().GetProperty(0, c.key)) {
            EXPECT_EQ(frame.GetPropertyValue(c.key), c.stored) << qe::Utf8FromWide(c.key);
        }
    }
    // Page names: the control names' rules, not "Frame set", the page's own name or a unique one.
    const std::pair<const wchar_t*, bool> names[] = {
        {L"Frame set", false}, {L"1abc", false}, {L"a-b", false}, {L"Popup", true}, {L"Alarm", true}, {L"", false}};
    for (const auto& [name, valid] : names) {
        // SetName takes the name unchecked here; the verdict comes from CheckName afterwards.
        frame.SetName(name);
        EXPECT_EQ(frame.CheckName(), valid) << qe::Utf8FromWide(name);
    }
    // The position is 0 from the XPos case of -5, so the page with its new width of 320 fills the
    // screen exactly.
    EXPECT_EQ(page.m_x, 0);
    EXPECT_EQ(page.m_width, 320);
    EXPECT_TRUE(frame.IsDimModified());
    EXPECT_EQ(frame.GetContextHelpString(), L"PropertiesWndPopUp");
    // A second assignment (an undo reloads the page) keeps the pop-up's table.
    frame.SetCodeObjData(&page);
    EXPECT_EQ(frame.GetPropertiesNum(0), 23);
    EXPECT_NE(frame.Properties().GetProperty(0, L"Modal"), nullptr);
    // A page smaller than 16 keeps the frame's width.
    CPageCodeWnd small;
    small.m_width = 12;
    CPageFrame fresh;
    fresh.SetViewInterface(&view);
    fresh.SetCodeObjData(&small);
    EXPECT_EQ(fresh.GetDimension().cx, 16);
}

// A pop-up page with a message ID other than 0 gets its own table and help topic, though the row
// count is 23 as for a plain pop-up.
TEST_F(Frames, AMessageIdMakesThePageModal)
{
    page.m_windowMode = 1;
    page.m_messageId = 4;
    // Starts as No, so that the Yes found later must come from setting the message ID.
    page.m_modal = L"No";
    CPageFrame frame;
    frame.SetViewInterface(&view);
    frame.SetCodeObjData(&page);
    EXPECT_EQ(frame.GetPropertiesNum(0), 23);
    EXPECT_EQ(frame.GetContextHelpString(), L"PropertiesWndMsg");
    EXPECT_TRUE(frame.SetPropertyValue(L"Msg ID", L"7"));
    EXPECT_EQ(page.m_messageId, 7);
    EXPECT_EQ(page.m_modal, L"Yes");
    EXPECT_FALSE(frame.SetPropertyValue(L"Msg ID", L"0")) << "a message page cannot go back to 0";
    EXPECT_EQ(page.m_messageId, 7);
    // The second assignment keeps the message page's table (Msg ID).
    frame.SetCodeObjData(&page);
    EXPECT_NE(frame.Properties().GetProperty(0, L"Msg ID"), nullptr);
    // An ordinary page: 18 rows; 17 on a joypad target; the border follows the appearance.
    CPageCodeWnd plain;
    plain.m_name = L"Plain";
    CPageFrame ordinary;
    ordinary.SetViewInterface(&view);
    ordinary.SetCodeObjData(&plain);
    EXPECT_EQ(ordinary.GetPropertiesNum(0), 18);
    view.appearances = {{L"Flat", 0}, {L"Raised", 1}, {L"Sunken", 2}};
    // Raised forces the page border to Yes and locks its row. Going back to Flat unlocks it, and
    // the border can then be set to No.
    EXPECT_TRUE(ordinary.SetPropertyValue(L"Appearance", L"Raised"));
    EXPECT_EQ(plain.m_border, L"Yes");
    EXPECT_FALSE(ordinary.CanEditProperty(L"Page border"));
    EXPECT_TRUE(ordinary.SetPropertyValue(L"Appearance", L"Flat"));
    EXPECT_TRUE(ordinary.SetPropertyValue(L"Page border", L"No"));
    EXPECT_EQ(plain.m_style, L"Flat");
    // A new frame is used for the joypad target, so its table is chosen from scratch with the flag
    // already set.
    view.joyPad = true;
    CPageFrame joypad;
    joypad.SetViewInterface(&view);
    joypad.SetCodeObjData(&plain);
    EXPECT_EQ(joypad.GetPropertiesNum(0), 17);
}

// The frame set is hit in its margins and not in the page area between them. A margin of 0 has no
// points, not even on the edge x = 0.
TEST_F(Frames, TheFrameSetsBandsOfZeroAreNeverHit)
{
    CPageCodeFrameset model;
    model.m_topMargin = 20;
    model.m_leftMargin = 0;
    model.m_bottomMargin = 10;
    view.grid = {1, 1};
    CPageFrameset frameset;
    frameset.SetViewInterface(&view);
    frameset.SetCodeObjData(&model);
    EXPECT_EQ(frameset.GetPropertiesNum(0), 10);
    EXPECT_EQ(frameset.GetDimension(), CSize(320, 240));
    EXPECT_TRUE(frameset.IsPointInObj({100, 5}));
    EXPECT_FALSE(frameset.IsPointInObj({0, 100})) << "no left band";
    // The bottom band is 10 high and starts at 240 - 10 = 230, so y = 235 lies inside it.
    EXPECT_TRUE(frameset.IsPointInObj({100, 235}));
    EXPECT_FALSE(frameset.IsPointInObj({100, 100}));
    // The page area is filled with 0x080202.
    qe::PixelImage image(320, 240, 0xFFFFFF);
    PixelDC dc(&image);
    frameset.Draw(&dc);
    // The colour value 0x080202 holds blue in its high byte and red in its low byte, hence the
    // arguments 2, 2, 8.
    EXPECT_EQ(image.At(160, 120), qe::PixelOf(qe::RGB(2, 2, 8)));
    // A band the page manager refuses stays.
    EXPECT_TRUE(frameset.SetPropertyValue(L"TopDim", L"30"));
    // The new margin is in the model right after the property is set, without UpdateCodeObjData.
    EXPECT_EQ(model.m_topMargin, 30);
    EXPECT_EQ(frameset.GetName(), L"Frame set");
}

// An image takes the size of its bitmap. An animation takes the largest width and the largest
// height found in its image list, which may come from different bitmaps.
TEST_F(Frames, ImagesAndAnimationsTakeTheirBitmapsSize)
{
    page.m_width = 320;
    page.m_height = 240;
    // Square is the taller and Flat the wider of the two list bitmaps, so the expected 20 x 16
    // matches neither of them.
    auto wide = Bitmap(L"Wide", 40, 24), square = Bitmap(L"Square", 16, 16), flat = Bitmap(L"Flat", 20, 10);
    view.bitmaps = {{L"Wide", wide.get()}, {L"Square", square.get()}, {L"Flat", flat.get()}};
    CPageImgList list, empty;
    list.SetName(L"States");
    list.AddElem(L"0", L"0", L"Square");
    list.AddElem(L"1", L"1", L"Flat");
    view.imageLists = {{L"States", &list}, {L"Empty", &empty}};
    CPageImage image;
    CPageCodeImage imageModel;
    imageModel.m_name = L"Logo";
    image.SetViewInterface(&view);
    image.SetCodeObjData(&imageModel);
    EXPECT_TRUE(image.SetPropertyValue(L"Bitmap", L"Wide"));
    EXPECT_EQ(image.GetDimension(), CSize(40, 24));
    EXPECT_EQ(image.GetShownBitmap(), wide.get());
    // The unknown name is accepted as a property value; only the size does not follow.
    EXPECT_TRUE(image.SetPropertyValue(L"Bitmap", L"Nothing"));
    EXPECT_EQ(image.GetDimension(), CSize(40, 24)) << "no such bitmap: the size stays";
    // A variable as position stays a name and moves nothing; 500 on a 320-wide page is corrected.
    EXPECT_TRUE(image.SetPropertyValue(L"XPos", L"xMove"));
    EXPECT_EQ(image.GetXPosText(), L"xMove");
    EXPECT_EQ(image.GetLeftPosX(), 0);
    EXPECT_TRUE(image.SetPropertyValue(L"XPos", L"500"));
    // The image is 40 wide, so the rightmost position on the page is 320 - 40 = 280.
    EXPECT_EQ(image.GetLeftPosX(), 280);
    EXPECT_TRUE(image.SetPropertyValue(L"Style", L"Docking"));
    std::wstring value;
    EXPECT_FALSE(image.BrowseValue(L"XPos", value));

    CPageAnimation animation;
    CPageCodeAnimation animationModel;
    animationModel.m_name = L"Lamp";
    animation.SetViewInterface(&view);
    animation.SetCodeObjData(&animationModel);
    // The filled list comes first, so the later 32 x 32 shows that an empty or unknown list resets
    // the size. An image with an unknown bitmap keeps its size instead.
    struct Case {
        const wchar_t* list;
        CSize size;
    } cases[] = {{L"States", {20, 16}}, {L"Empty", {32, 32}}, {L"Nowhere", {32, 32}}};
    for (const Case& c : cases) {
        EXPECT_TRUE(animation.SetPropertyValue(L"Image list", c.list));
        EXPECT_EQ(animation.GetDimension(), c.size) << qe::Utf8FromWide(c.list);
    }
    // Without a default element the first one is shown.
    EXPECT_TRUE(animation.SetPropertyValue(L"Image list", L"States"));
    EXPECT_EQ(animation.GetShownBitmap(), square.get());
    view.varTypes[L"nLamp"] = L"INT";
    EXPECT_TRUE(animation.SetPropertyValue(L"Animation variable", L"nLamp"));
    EXPECT_EQ(animation.GetDataType(), L"INT");
    // The view has no type for this name, so the INT of the previous variable must not remain.
    EXPECT_TRUE(animation.SetPropertyValue(L"Animation variable", L"gone"));
    EXPECT_EQ(animation.GetDataType(), L"UNDEF");
}

// Pixels in the key colour are skipped while drawing, so what was on the surface before stays
// visible.
TEST_F(Frames, ATransparentKeyLeavesWhitePixelsUnpainted)
{
    // At this grid a bitmap pixel covers two pixels across. Surface x = 0 shows bitmap pixel 0 and
    // x = 2 shows bitmap pixel 1, the white one.
    view.grid = {2, 2};
    // Bit 31 and a white key.
    auto keyed = Bitmap(L"Keyed", 4, 1, 0x80FFFFFF);
    view.bitmaps = {{L"Keyed", keyed.get()}};
    CPageImage image;
    CPageCodeImage model;
    model.m_name = L"K";
    model.m_bitmap = L"Keyed";
    model.m_width = 4, model.m_height = 1;
    // Without a border, nothing but the bitmap is drawn over the pixels checked below.
    model.m_borderWidth = 0;
    image.SetViewInterface(&view);
    image.SetCodeObjData(&model);
    // The surface starts in green, a colour the bitmap does not contain, so an unpainted pixel can
    // be told from a painted one.
    qe::PixelImage pixels(12, 4, 0x00FF00);
    PixelDC dc(&pixels);
    image.Draw(&dc);
    // The bitmap word 0x0000FF has red in its low byte, while the pixel image keeps red in the
    // high byte.
    EXPECT_EQ(pixels.At(0, 0), 0xFF0000u);
    EXPECT_EQ(pixels.At(2, 0), 0x00FF00u) << "white is the key";
}

// Covers the defaults of a bar that has neither view nor model, then the rows a set reference
// fills and locks, and last the drawing.
TEST_F(Frames, ProgressBarsFollowTheirVariable)
{
    CPageProgress bar;
    EXPECT_EQ(bar.GetDimension(), CSize(64, 16));
    EXPECT_EQ(bar.GetPropertyValue(L"Orientation"), L"Horizontal");
    EXPECT_EQ(bar.GetPropertyValue(L"Low limit"), L"0");
    EXPECT_EQ(bar.GetPropertyValue(L"High limit"), L"100");
    EXPECT_EQ(bar.GetDataType(), L"UNDEF");
    CPageCodeProgress model;
    model.m_name = L"Level";
    bar.SetViewInterface(&view);
    bar.SetCodeObjData(&model);
    // The high limit 1000 stands before the low limit 10 in this table.
    view.setElements[L"#Tanks(2)"] = {L"rLevel", L"REAL", L"", L"", L"1000", L"10", L"", L"bTank"};
    ASSERT_TRUE(bar.SetPropertyValue(L"Progress variable", L"#Tanks(2)"));
    EXPECT_EQ(bar.GetDataType(), L"REAL");
    EXPECT_EQ(bar.GetPropertyValue(L"High limit"), L"1000");
    EXPECT_EQ(bar.GetPropertyValue(L"Low limit"), L"10");
    EXPECT_EQ(bar.GetPropertyValue(L"Visible"), L"bTank");
    for (const wchar_t* locked : {L"Data type", L"Low limit", L"High limit", L"Visible"})
        EXPECT_FALSE(bar.CanEditProperty(locked)) << qe::Utf8FromWide(locked);
    EXPECT_TRUE(bar.CanEditProperty(L"Orientation"));
    // The text ends in INT, yet the type stays REAL from the set reference. The row is unlocked
    // instead, so the type can be typed.
    ASSERT_TRUE(bar.SetPropertyValue(L"Progress variable", L"@3.100.0:INT"));
    EXPECT_EQ(bar.GetDataType(), L"REAL") << "a parameter leaves the data type";
    EXPECT_TRUE(bar.CanEditProperty(L"Data type"));
    ASSERT_TRUE(bar.SetPropertyValue(L"Progress variable", L"unknown"));
    EXPECT_EQ(bar.GetDataType(), L"UNDEF");
    // A transparent bar colour: only the background quarter is painted.
    view.transparency = true;
    view.transparentColour = qe::RGB(255, 0, 255);
    // The bar colour equals the view's transparent colour, which makes the bar part count as
    // see-through.
    model.m_colour = qe::RGB(255, 0, 255);
    model.m_backColour = qe::RGB(0, 0, 255);
    model.m_borderWidth = 0;
    model.m_x = 0, model.m_y = 0, model.m_width = 40, model.m_height = 10;
    // The model was changed behind the object's back, so it is assigned again. The rectangle is
    // then recalculated for the new grid before anything is drawn.
    bar.SetCodeObjData(&model);
    view.grid = {1, 1};
    bar.RecalculateRect();
    qe::CRecordingDC dc;
    bar.Draw(&dc);
    // The sample bar covers three quarters of the width: 0 to 30 of 40 is left out and the rest,
    // 30 to 40, is filled. Comparing the whole record list also proves that no border or bar fill
    // was issued.
    EXPECT_EQ(dc.Records(), std::vector<std::string>{"fill 30,0,40,10 #0000FF"});
}

// The X axis works either by scale and offset or by minimum and maximum. The rows of the mode not
// in use hold * and are locked.
TEST_F(Frames, ChartsByVersionAndTheirAxisMode)
{
    struct Case {
        int version;
        int rows;
    } cases[] = {{1, 47}, {2, 55}};
    for (const Case& c : cases) {
        // Declared before the chart, so the version is in force when the chart is built and until
        // it is destroyed.
        ControlVersions versions;
        versions.Chart(c.version);
        CPageChart chart;
        CPageCodeChart model;
        model.m_name = L"Plot";
        chart.SetViewInterface(&view);
        chart.SetCodeObjData(&model);
        EXPECT_EQ(chart.GetPropertiesNum(0), c.rows);
    }
    ControlVersions versions;
    versions.Chart(2);
    CPageChart chart;
    CPageCodeChart model;
    model.m_name = L"Plot";
    // A scale other than * makes the chart start in the scale/offset mode.
    model.m_xScale = L"2";
    chart.SetViewInterface(&view);
    chart.SetCodeObjData(&model);
    // The list pairs a number with its text and ends each entry with a bar. The property itself is
    // set by the text.
    EXPECT_EQ(chart.GetPropertyValuesList(L"XAxisMode"), L"0,Scale/offset|1,Min/max|");
    EXPECT_TRUE(chart.CanEditProperty(L"X scale"));
    EXPECT_FALSE(chart.CanEditProperty(L"XMin"));
    ASSERT_TRUE(chart.SetPropertyValue(L"XAxisMode", L"Min/max"));
    EXPECT_EQ(model.m_xScale, L"*");
    EXPECT_EQ(model.m_xOffset, L"*");
    EXPECT_FALSE(chart.CanEditProperty(L"X scale"));
    EXPECT_TRUE(chart.CanEditProperty(L"XMin"));
    ASSERT_TRUE(chart.SetPropertyValue(L"XMin", L"-5"));
    ASSERT_TRUE(chart.SetPropertyValue(L"XAxisMode", L"Scale/offset"));
    // The -5 entered in the other mode is dropped when the mode changes back.
    EXPECT_EQ(model.m_xMin, L"*");
    // Rows bound straight to the model: a change is a model change at once.
    ASSERT_TRUE(chart.SetPropertyValue(L"Track 3", L"rTemp"));
    // Track rows are counted from 1 and the model's array from 0, so Track 3 is index 2.
    EXPECT_EQ(model.m_tracks[2].m_variable, L"rTemp");
    EXPECT_TRUE(chart.IsDropTarget(L"XMin"));
    EXPECT_FALSE(chart.IsDropTarget(L"X label format"));
    EXPECT_FALSE(chart.CanEditWhenBrowse(L"X label format"));
    // A trend: 46 rows, drawn black whatever its background.
    CPageTrend trend;
    CPageCodeTrend trendModel;
    trendModel.m_name = L"History";
    // White background and grey surface are both different from black, so a black pixel can come
    // from neither the model's colour nor an unpainted spot.
    trendModel.m_backColour = qe::RGB(255, 255, 255);
    trendModel.m_width = 60, trendModel.m_height = 40;
    trend.SetViewInterface(&view);
    trend.SetCodeObjData(&trendModel);
    EXPECT_EQ(trend.GetPropertiesNum(0), 46);
    view.grid = {1, 1};
    trend.RecalculateRect();
    qe::PixelImage image(80, 60, 0x808080);
    PixelDC dc(&image);
    trend.Draw(&dc);
    EXPECT_EQ(image.At(58, 2), 0u);
}

// Assigning a model to its object and writing it back must leave the XML unchanged, for controls
// as well as for the page and the frame set.
TEST_F(Frames, EveryKindWritesBackWhatItRead)
{
    ControlVersions versions;
    versions.Chart(2).Image(2).Animation(2).Progress(1);
    page.m_width = 320;
    page.m_height = 240;
    CPageCodeImage image;
    image.m_name = L"Logo", image.m_x = 5, image.m_y = 6, image.m_moveX = L"xLogo", image.m_bitmap = L"Wide";
    CPageCodeAnimation animation;
    animation.m_name = L"Lamp", animation.m_imageList = L"States", animation.m_variable = L"nLamp";
    animation.m_dataType = L"INT";
    // The view reports the same type that the model already carries, here and for rLevel below, so
    // the type is INT or REAL whichever source is used.
    view.varTypes[L"nLamp"] = L"INT";
    CPageCodeProgress progress;
    progress.m_name = L"Level", progress.m_variable = L"rLevel", progress.m_dataType = L"REAL";
    view.varTypes[L"rLevel"] = L"REAL";
    CPageCodeChart chart;
    chart.m_name = L"Plot";
    chart.m_tracks[0].m_variable = L"rTemp";
    chart.SetEventCode(L"AfterUpdate", L"Plotted");
    CPageCodeTrend trend;
    trend.m_name = L"History";
    CPageImage imageObj;
    CPageAnimation animationObj;
    CPageProgress progressObj;
    CPageChart chartObj;
    CPageTrend trendObj;
    const std::pair<CPageObj*, CPageCodeObj*> kinds[] = {
        {&imageObj, &image}, {&animationObj, &animation}, {&progressObj, &progress}, {&chartObj, &chart}, {&trendObj, &trend}};
    for (const auto& [object, model] : kinds) {
        object->SetViewInterface(&view);
        // The text is taken before the model is assigned, so a change made while reading is caught
        // as well as one made while writing back.
        const std::string before = Document(*model);
        object->SetCodeObjData(model);
        object->UpdateCodeObjData();
        EXPECT_EQ(Document(*model), before) << object->GetContextHelpString();
    }
    // Equal XML would also result if the object ignored its model. These two checks show that the
    // values did reach the objects.
    EXPECT_EQ(imageObj.GetXPosText(), L"xLogo");
    EXPECT_EQ(chartObj.GetPropertyValue(L"AfterUpdate"), L"Plotted");
    // A page and the frame set too.
    CPageCodeWnd pageModel;
    pageModel.m_name = L"Main";
    pageModel.m_width = 320, pageModel.m_height = 240;
    pageModel.m_caption = L"S_MAIN";
    pageModel.SetEventCode(L"OnTimer", L"Tick");
    CPageCodeFrameset framesetModel;
    framesetModel.m_topMargin = 20;
    CPageFrame frame;
    CPageFrameset frameset;
    // The first pair spells out its type so that the element type of the list can be deduced; the
    // second pair in bare braces then converts to it.
    for (auto [object, model] : {std::pair<CPageObj*, CPageCodeObj*>{&frame, &pageModel}, {&frameset, &framesetModel}}) {
        object->SetViewInterface(&view);
        const std::string before = Document(*model);
        object->SetCodeObjData(model);
        object->UpdateCodeObjData();
        EXPECT_EQ(Document(*model), before) << object->GetContextHelpString();
    }
}
