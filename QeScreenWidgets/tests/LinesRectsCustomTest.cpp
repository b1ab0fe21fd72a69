// Lines, rectangles and custom controls: their geometry and hit tests, the model exchange (a round trip
// through SetCodeObjData and UpdateCodeObjData leaves the model's document as it was), the transparent
// colour, the hatch of the custom control, and the snapping tracker.
#include <sstream>

#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/FakePageView.h"
#include "QeScreenWidgets/PageCustomCtrl.h"
#include "QeScreenWidgets/PageLine.h"
#include "QeScreenWidgets/PageRect.h"
#include "QeScreenWidgets/RectObjTracker.h"
#include "QeTest/ProgramErrors.h"
#include "QeHmiTest/PixelDC.h"
#include "os/ImageDC.h"
#include "os/RecordingDC.h"

using namespace skevora;

namespace {

std::string Document(CPageCodeObj& model)
{
    pugi::xml_document doc;
    pugi::xml_node element = doc.append_child("CONTROL");
    model.SerializeXML(doc, element, nullptr);
    std::ostringstream out;
    doc.save(out, "  ");
    return out.str();
}

class Shapes : public ::testing::Test {
protected:
    Shapes()
    {
        page.m_width = 200;
        page.m_height = 100;
        view.page = &page;
        view.grid = {2, 2};
    }
    CPageCodeWnd page;
    FakePageView view;
};

} // namespace

TEST_F(Shapes, LinesKeepTheirEndsOnThePage)
{
    CPageLine line;
    line.SetViewInterface(&view);
    // A new line placed at (10, 20) runs to (26, 20); moved to (0, 0) its second end goes to (16, 0).
    line.SetPosition(CPoint(10, 20));
    EXPECT_EQ(line.GetEnd(), CPoint(26, 20));
    line.SetPosition(CPoint(0, 0));
    EXPECT_EQ(line.GetEnd(), CPoint(16, 0));
    // From (5, 5) to (5, 40): 1 wide, 36 high; height 10 ends it at (5, 14).
    CPageCodeLine model;
    model.m_name = L"L";
    model.m_x = 5, model.m_y = 5, model.m_x2 = 5, model.m_y2 = 40;
    line.SetCodeObjData(&model);
    EXPECT_EQ(line.GetDimension(), CSize(1, 36));
    ASSERT_TRUE(line.SetHeight(10));
    EXPECT_EQ(line.GetEnd(), CPoint(5, 14));
    EXPECT_EQ(model.m_y2, 14);
    EXPECT_FALSE(line.SetWidth(-1));
    ASSERT_TRUE(line.SetWidth(0)); // the larger x (a tie: the second end) onto the smaller
    EXPECT_EQ(line.GetEnd(), CPoint(5, 14));

    struct Case {
        const char* what;
        const wchar_t* key;
        const wchar_t* value;
        bool accepted;
    } cases[] = {
        {"second end off the page", L"X2Pos", L"200", false},
        {"second end on the last column", L"X2Pos", L"199", true},
        {"first end above the page", L"YPos", L"-1", false},
        {"first end down", L"YPos", L"30", true},
        {"thickness", L"Thickness points", L"3", true},
    };
    for (const Case& c : cases) {
        const std::wstring before = line.GetPropertyValue(c.key);
        EXPECT_EQ(line.SetPropertyValue(c.key, c.value), c.accepted) << c.what;
        EXPECT_EQ(line.GetPropertyValue(c.key), c.accepted ? c.value : before) << c.what;
    }
    EXPECT_EQ(model.m_x2, 199);
    EXPECT_EQ(model.m_y, 30);
    EXPECT_EQ(model.m_borderWidth, 3);
    view.page = nullptr;
    EXPECT_FALSE(line.SetPropertyValue(L"X2Pos", L"20"));
}

TEST_F(Shapes, LinesAreGrabbedAtTheirEndsAndAroundThem)
{
    CPageLine line;
    line.SetViewInterface(&view);
    CPageCodeLine model;
    model.m_name = L"L";
    model.m_x = 10, model.m_y = 10, model.m_x2 = 40, model.m_y2 = 10;
    model.m_borderWidth = 2;
    line.SetCodeObjData(&model);
    // Handles: 2 pixels from an end point; (20, 20) and (80, 20) in window pixels at zoom 2.
    const std::pair<CPoint, WORD> handles[] = {
        {{22, 20}, BORDER_LINE_START}, {{78, 18}, BORDER_LINE_END}, {{23, 20}, BORDER_NONE}, {{50, 20}, BORDER_NONE},
    };
    for (const auto& [point, code] : handles) {
        WORD element = 0;
        EXPECT_EQ(line.IsPointAlongBorder(point, element), code != BORDER_NONE);
        EXPECT_EQ(element, code);
    }
    EXPECT_TRUE(line.IsBordElemResizable(BORDER_LINE_END));
    EXPECT_FALSE(line.IsBordElemResizable(BORDER_RIGHT));
    // Inside: the box of the ends grown by 2 / 2 + 1 = 2 units.
    EXPECT_TRUE(line.IsPointInObj({50, 25}));
    EXPECT_TRUE(line.IsPointInObj({16, 16}));
    EXPECT_FALSE(line.IsPointInObj({50, 26 + 2 * 2}));
    // Dragging an end moves that end only; the same place is refused.
    EXPECT_TRUE(line.Resize(BORDER_LINE_END, {60, 30}));
    EXPECT_EQ(line.GetEnd(), CPoint(60, 30));
    EXPECT_EQ(line.GetPosition(), CPoint(10, 10));
    EXPECT_FALSE(line.Resize(BORDER_LINE_END, {60, 30}));
    EXPECT_FALSE(line.Resize(BORDER_RIGHT, {70, 30}));
    EXPECT_FALSE(line.Resize(BORDER_LINE_START, {199, 30})); // outside the page's 3-pixel band
    // Aligning the line's extremes.
    line.AlignPosition(BORDER_RIGHT, 100);
    EXPECT_EQ(line.GetRightPosX(), 100);
    EXPECT_EQ(line.GetLeftPosX(), 50);
    line.AlignPosition(BORDER_TOP, 0);
    EXPECT_EQ(line.GetTopPosY(), 0);
    EXPECT_EQ(line.GetBottomPosY(), 20);
    EXPECT_EQ(line.GetRect(), CRect(100 - 6, 0 - 6, 200 + 6, 40 + 6));
}

TEST_F(Shapes, TransparentRectanglesArePickedOnTheirBorder)
{
    CPageRect rect;
    rect.SetViewInterface(&view);
    CPageCodeRect model;
    model.m_name = L"R";
    model.m_x = 10, model.m_y = 10, model.m_width = 30, model.m_height = 20;
    model.m_borderWidth = 1;
    model.m_transparent = L"TRUE";
    rect.SetCodeObjData(&model);
    EXPECT_EQ(rect.GetPropertiesNum(0), 9);
    EXPECT_EQ(rect.GetPropertyType(1, 7), 8);
    EXPECT_FALSE(rect.IsPointInObj({50, 40}));
    EXPECT_TRUE(rect.IsPointInObj({21, 40}));
    EXPECT_FALSE(rect.IsPointInObj({200, 40}));
    rect.Select(true, false);
    EXPECT_TRUE(rect.IsPointInObj({50, 40}));
    rect.Select(false, false);
    ASSERT_TRUE(rect.SetPropertyValue(L"Transparent", L"FALSE"));
    EXPECT_TRUE(rect.IsPointInObj({50, 40}));
    EXPECT_EQ(model.m_transparent, L"FALSE");
    EXPECT_EQ(rect.IsBordElemResizable(BORDER_BOTTOMLEFT), true);
    EXPECT_EQ(rect.IsBordElemResizable(BORDER_LINE_START), false);
    // "XDim" below 1 is refused as on every box.
    EXPECT_FALSE(rect.SetPropertyValue(L"XDim", L"0"));
    EXPECT_EQ(model.m_width, 30);
}

TEST_F(Shapes, TheTransparentColourStandsForTransparency)
{
    view.transparency = true;
    view.transparentColour = 0xFF00FF;
    CPageRect rect;
    rect.SetViewInterface(&view);
    CPageCodeRect model;
    model.m_name = L"R";
    model.m_transparent = L"FALSE";
    model.m_fillColour = 0xFF00FF;
    rect.SetCodeObjData(&model);
    // Eight rows: the background colour offers the transparent colour instead of the "Transparent" row.
    EXPECT_EQ(rect.GetPropertiesNum(0), 8);
    EXPECT_EQ(rect.GetPropertyType(1, 7), 128);
    EXPECT_EQ(rect.GetTransparent(), L"TRUE");
    rect.UpdateCodeObjData();
    EXPECT_EQ(model.m_transparent, L"TRUE");
    EXPECT_EQ(model.m_fillColour, 0u);
    // Another fill: opaque.
    ASSERT_TRUE(rect.SetPropertyValue(L"Background color", std::to_wstring(0x00FF00)));
    EXPECT_EQ(model.m_transparent, L"FALSE");
    EXPECT_EQ(model.m_fillColour, 0x00FF00u);
    // A model marked transparent gets the transparent colour as its fill.
    CPageCodeRect clear;
    clear.m_name = L"C";
    clear.m_transparent = L"TRUE";
    clear.m_fillColour = 0x123456;
    CPageRect other;
    other.SetViewInterface(&view);
    other.SetCodeObjData(&clear);
    EXPECT_EQ(other.GetFillColor(), 0xFF00FFu);
    EXPECT_EQ(clear.m_fillColour, 0xFF00FFu);
}

TEST_F(Shapes, EveryKindWritesBackWhatItRead)
{
    CPageCodeLine line;
    line.m_name = L"Arrow";
    line.m_x = 3, line.m_y = 4, line.m_x2 = 50, line.m_y2 = 9;
    line.m_borderWidth = 2;
    line.m_borderColour = 0x00AA00;
    line.m_zOrder = 4;
    CPageCodeRect rect;
    rect.m_name = L"Frame";
    rect.m_x = 1, rect.m_y = 2, rect.m_width = 40, rect.m_height = 30;
    rect.m_borderWidth = 3;
    rect.m_fillColour = 0x0000FF;
    rect.m_transparent = L"FALSE";
    rect.m_zOrder = 2;
    CPageCodeCustomCtrl custom;
    custom.m_name = L"Gauge";
    custom.m_x = 60, custom.m_y = 20, custom.m_width = 40, custom.m_height = 40;
    custom.m_id = 17;
    custom.m_visible = L"bVisible";
    custom.m_refresh = L"TRUE";
    custom.SetEventCode(L"AfterUpdate", L"GaugeDone");
    CPageLine lineObj;
    CPageRect rectObj;
    CPageCustomCtrl customObj;
    const std::pair<CPageObj*, CPageCodeObj*> kinds[] = {{&lineObj, &line}, {&rectObj, &rect}, {&customObj, &custom}};
    for (const auto& [obj, model] : kinds) {
        obj->SetViewInterface(&view);
        const std::string before = Document(*model);
        obj->SetCodeObjData(model);
        obj->UpdateCodeObjData();
        EXPECT_EQ(Document(*model), before) << obj->GetContextHelpString();
    }
    EXPECT_EQ(customObj.GetPropertyValue(L"AfterUpdate"), L"GaugeDone");
    EXPECT_EQ(customObj.GetPropertyValue(L"Control id"), L"17");
    EXPECT_TRUE(customObj.IsDropTarget(L"Visible"));
    EXPECT_FALSE(customObj.IsDropTarget(L"Refresh"));
    // A model of another kind is kept but neither read nor written.
    CPageCustomCtrl wrong;
    wrong.SetCodeObjData(&line);
    EXPECT_EQ(wrong.GetCodeObjData(), &line);
    EXPECT_EQ(wrong.GetName(), L"");
    wrong.UpdateCodeObjData();
    EXPECT_EQ(line.m_name, L"Arrow");
}

TEST_F(Shapes, CustomControlsDefaultsAndName)
{
    CPageCustomCtrl custom;
    EXPECT_EQ(custom.GetDimension(), CSize(32, 32));
    EXPECT_EQ(custom.GetControlId(), 65535);
    EXPECT_EQ(custom.GetVisible(), L"TRUE");
    EXPECT_EQ(custom.GetRefresh(), L"FALSE");
    EXPECT_EQ(custom.GetContextHelpString(), L"PropertiesWndCustomCtrl");
    EXPECT_EQ(custom.GetPropertiesNum(1), 8);
    EXPECT_EQ(custom.GetPropertiesNum(2), 2);
    // The model's name replaces one already set.
    custom.SetName(L"Before");
    CPageCodeCustomCtrl model;
    model.m_name = L"FromModel";
    custom.SetCodeObjData(&model);
    EXPECT_EQ(custom.GetName(), L"FromModel");
}

TEST_F(Shapes, TheCustomControlIsAHatchInAFrameOfTheGridColour)
{
    CPageCustomCtrl custom;
    view.gridColour = qe::RGB(0, 0, 200);
    view.grid = {1, 1};
    custom.SetViewInterface(&view);
    custom.SetPosition(CPoint(4, 4));
    custom.Update();
    qe::CRecordingDC recording;
    custom.Draw(&recording);
    ASSERT_GE(recording.Records().size(), 2u);
    EXPECT_EQ(recording.Records()[0], "patblt 4,4,36,36 brush=hatch2 #000000 bk=#FFFFFF rop=0x00F00021");
    // The frame: four sides in the grid colour.
    EXPECT_NE(recording.Records()[1].find("#0000C8"), std::string::npos);

    qe::PixelImage image(40, 40, 0xFFFFFF);
    PixelDC dc(&image);
    custom.Draw(&dc);
    // The hatch runs down from left to right every 8 pixels: (x - y) % 8 == 0 inside the frame.
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 35; ++x)
            EXPECT_EQ(image.At(x, y), ((x - y) & 7) == 0 ? 0u : 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(image.At(4, 10), 0x0000C8u);
    EXPECT_EQ(image.At(35, 10), 0x0000C8u);
    EXPECT_EQ(image.At(36, 10), 0xFFFFFFu);
    // Transparent background mode: the pixels between the lines stay.
    qe::PixelImage grey(40, 40, 0x808080);
    PixelDC transparent(&grey);
    transparent.SetBkMode(qe::TRANSPARENT);
    custom.Draw(&transparent);
    EXPECT_EQ(grey.At(12, 10), 0x808080u);
    EXPECT_EQ(grey.At(12, 12), 0u);
}

TEST(RectObjTracker, MovesSnapToTheCellGrid)
{
    CRect start(30, 20, 60, 44);
    CRectObjTracker tracker(&start, CRectObjTracker::dottedLine);
    tracker.SetCharDim(6, 8);
    tracker.SetGridDim(2, 1);
    CRect moved(25, 17, 55, 41);
    tracker.AdjustRect(CRectObjTracker::hitMiddle, &moved);
    EXPECT_EQ(moved, CRect(24, 16, 54, 40));
    CRect negative(-5, -3, 5, 5);
    tracker.AdjustRect(CRectObjTracker::hitMiddle, &negative);
    EXPECT_EQ(negative, CRect(-12, -8, -2, 0));
    EXPECT_EQ(tracker.HitTestHandles({31, 21}), CRectObjTracker::hitMiddle);
    EXPECT_EQ(tracker.HitTestHandles({29, 21}), CRectObjTracker::hitNothing);
    // A move fed by mouse events, drawn as a dotted frame that undoes itself.
    qe::PixelImage image(100, 80, 0xFFFFFF);
    PixelDC dc(&image);
    EXPECT_FALSE(tracker.Track({5, 5}, false, &dc));
    ASSERT_TRUE(tracker.Track({31, 21}, false, &dc));
    tracker.MouseMove({50, 40}, &dc);
    EXPECT_EQ(tracker.m_rect, CRect(48, 32, 78, 56));
    EXPECT_TRUE(tracker.EndTrack(&dc));
    EXPECT_EQ(std::count(image.pixels.begin(), image.pixels.end(), 0xFFFFFFu), 100 * 80);
    // Sizes of 0 are program errors and change nothing.
    ProgramErrorCatcher errors;
    tracker.SetCharDim(0, 8);
    tracker.SetGridDim(2, 0);
    EXPECT_EQ(errors.texts.size(), 2u);
    CRect again(25, 17, 55, 41);
    tracker.AdjustRect(CRectObjTracker::hitMiddle, &again);
    EXPECT_EQ(again, CRect(24, 16, 54, 40));
}
