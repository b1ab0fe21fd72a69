// The geometry of the page object base on a fake page document: handle hit tests, resizing, moves checked
// against the page and the frame set's bands, names, and the property checks that refuse a value.
#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiTest/FakePageView.h"
#include "os/Utf8.h"
#include "QeScreenWidgets/PageComboBox.h"
#include "QeScreenWidgets/PageCustomCtrl.h"
#include "QeScreenWidgets/PageEdit.h"
#include "QeScreenWidgets/PageStatic.h"
#include "QeScreenWidgets/PageTextBox.h"

using namespace skevora;

namespace {

// A custom control (the box-shaped base with all handles) on a page of 100 x 80 at zoom 4.
class Geometry : public ::testing::Test {
protected:
    Geometry()
    {
        page.m_width = 100;
        page.m_height = 80;
        view.page = &page;
        view.grid = {4, 4};
        model.m_name = L"Box";
        obj.SetViewInterface(&view);
        obj.SetCodeObjData(&model);
    }
    void Place(int x, int y, int w, int h)
    {
        obj.SetPosition(CPoint(x, y));
        obj.SetWidth(w);
        obj.SetHeight(h);
    }
    CPageCodeWnd page;
    FakePageView view;
    CPageCodeCustomCtrl model;
    CPageCustomCtrl obj;
};

} // namespace

TEST_F(Geometry, CornersAreHitBeforeEdgesInTheirOrder)
{
    // One unit wide at (10, 10), 5 high: L = R = 40, T = 40, B = 56.
    Place(10, 10, 1, 5);
    struct Case {
        CPoint point;
        WORD element;
    } cases[] = {
        {{40, 40}, BORDER_TOPLEFT},     // not 4: the left corner comes first
        {{40, 56}, BORDER_BOTTOMRIGHT}, // not 64: 16 comes first
        {{38, 38}, BORDER_TOPLEFT},     {{42, 42}, BORDER_TOPLEFT},
        {{43, 40}, BORDER_NONE},        // right and bottom of a handle are outside
        {{40, 48}, BORDER_RIGHT},       // the edges after the corners: right before left
        {{50, 50}, BORDER_NONE},
    };
    for (const Case& c : cases) {
        WORD element = 99;
        EXPECT_EQ(obj.IsPointAlongBorder(c.point, element), c.element != BORDER_NONE) << c.point.x << "," << c.point.y;
        EXPECT_EQ(element, c.element) << c.point.x << "," << c.point.y;
    }
    // A wider object: each corner and edge where it lies.
    Place(10, 10, 6, 5); // L 40, R 60, T 40, B 56
    const std::pair<CPoint, WORD> wide[] = {
        {{60, 40}, BORDER_TOPRIGHT}, {{40, 56}, BORDER_BOTTOMLEFT}, {{50, 40}, BORDER_TOP},
        {{50, 56}, BORDER_BOTTOM},   {{40, 48}, BORDER_LEFT},       {{61, 48}, BORDER_RIGHT},
    };
    for (const auto& [point, code] : wide) {
        WORD element = 0;
        obj.IsPointAlongBorder(point, element);
        EXPECT_EQ(element, code) << point.x << "," << point.y;
    }
    CPageCustomCtrl loose;
    WORD element = 5;
    EXPECT_FALSE(loose.IsPointAlongBorder({0, 0}, element));
    EXPECT_EQ(element, BORDER_NONE);
}

TEST_F(Geometry, ResizeRefusesMovesPastTheOppositeSideOrOffThePage)
{
    struct Case {
        const char* what;
        WORD element;
        CPoint to;
        bool accepted;
        CRect after; // x, y, width, height
    } cases[] = {
        {"top-left onto the bottom-right corner", BORDER_TOPLEFT, {29, 24}, false, {20, 20, 10, 5}},
        {"top-left beyond it", BORDER_TOPLEFT, {35, 30}, false, {20, 20, 10, 5}},
        {"top-left unchanged", BORDER_TOPLEFT, {20, 20}, false, {20, 20, 10, 5}},
        {"top-left outwards", BORDER_TOPLEFT, {15, 18}, true, {15, 18, 15, 7}},
        {"top edge below the bottom", BORDER_TOP, {22, 24}, false, {20, 20, 10, 5}},
        {"right edge onto the left", BORDER_RIGHT, {20, 22}, false, {20, 20, 10, 5}},
        {"right edge outwards", BORDER_RIGHT, {40, 22}, true, {20, 20, 21, 5}},
        {"bottom-right inwards", BORDER_BOTTOMRIGHT, {25, 22}, true, {20, 20, 6, 3}},
        {"bottom-left", BORDER_BOTTOMLEFT, {10, 30}, true, {10, 20, 20, 11}},
        {"left edge", BORDER_LEFT, {5, 22}, true, {5, 20, 25, 5}},
        {"off the page (3-pixel band)", BORDER_RIGHT, {98, 22}, false, {20, 20, 10, 5}},
        {"a line's handle on a box", BORDER_LINE_START, {25, 25}, false, {20, 20, 10, 5}},
    };
    for (const Case& c : cases) {
        Place(20, 20, 10, 5);
        EXPECT_EQ(obj.Resize(c.element, c.to), c.accepted) << c.what;
        EXPECT_EQ(CRect(obj.GetLeftPosX(), obj.GetTopPosY(), obj.GetDimension().cx, obj.GetDimension().cy), c.after)
            << c.what;
    }
    // The model follows every accepted resize.
    Place(20, 20, 10, 5);
    ASSERT_TRUE(obj.Resize(BORDER_BOTTOMRIGHT, {39, 29}));
    EXPECT_EQ(model.m_width, 20);
    EXPECT_EQ(model.m_height, 10);
    // Without a page nothing resizes.
    view.page = nullptr;
    EXPECT_FALSE(obj.Resize(BORDER_RIGHT, {40, 22}));
}

TEST_F(Geometry, DragsOnTheFrameSetStayOnTheMargins)
{
    // A screen of 320 x 240 with a top band of 30 and a left band of 40: client area (40, 30, 320, 240).
    CPageCodeFrameset frameset;
    frameset.m_width = 320;
    frameset.m_height = 240;
    frameset.m_topMargin = 30;
    frameset.m_leftMargin = 40;
    view.page = &frameset;
    Place(100, 5, 20, 10); // on the top band
    struct Case {
        const char* what;
        CPoint to;
        CPoint valid;
    } cases[] = {
        {"along the band", {200, 10}, {200, 10}},
        {"wholly into the client area: stays", {150, 100}, {100, 5}},
        {"half into it: pushed back up", {120, 25}, {120, 20}},
        {"off the screen: clamped", {310, -4}, {300, 0}},
    };
    for (const Case& c : cases) {
        CPoint valid;
        EXPECT_TRUE(obj.ValidateObjMove(c.to, valid)) << c.what;
        EXPECT_EQ(valid, c.valid) << c.what;
    }
    // On a page there are no margins: only the page's edges.
    view.page = &page;
    CPoint valid;
    EXPECT_TRUE(obj.ValidateObjMove(CPoint(95, -3), valid));
    EXPECT_EQ(valid, CPoint(80, 0));
    view.page = nullptr;
    EXPECT_FALSE(obj.ValidateObjMove(CPoint(1, 1), valid));
}

TEST_F(Geometry, TypedCoordinatesAreClampedToThePageOrABand)
{
    Place(10, 10, 20, 5);
    struct Case {
        const char* what;
        bool horizontal;
        int value;
        bool answer;
        int valid;
    } onPage[] = {
        {"inside", true, 50, true, 50},
        {"out to the right: flush with the edge", true, 95, true, 80},
        {"below 0: 0", true, -7, true, 0},
        {"out at the bottom", false, 200, true, 75},
        {"the same value", true, 10, true, 10},
    };
    for (const Case& c : onPage) {
        int valid = -999;
        EXPECT_EQ(obj.ValidateObjMove(c.horizontal, c.value, valid), c.answer) << c.what;
        EXPECT_EQ(valid, c.valid) << c.what;
    }
    // A wider object than the page gets 0.
    Place(0, 0, 20, 5);
    model.m_width = 150;
    obj.SetCodeObjData(&model);
    int valid = -1;
    EXPECT_TRUE(obj.ValidateObjMove(true, 30, valid));
    EXPECT_EQ(valid, 0);

    // The frame set: bands top 30, bottom 20 on a 320 x 240 screen; a one-row object counts as three rows.
    CPageCodeFrameset frameset;
    frameset.m_topMargin = 30;
    frameset.m_bottomMargin = 20;
    view.page = &frameset;
    model.m_width = 20;
    obj.SetCodeObjData(&model);
    Place(10, 2, 20, 5); // in the top band
    Case bands[] = {
        {"along the top band", true, 400, true, 300},
        {"down within the band", false, 20, true, 20},
        {"down out of the band: flush with its bottom", false, 100, true, 25},
        {"left of the band", true, -5, true, 0},
    };
    for (const Case& c : bands) {
        int v = -999;
        EXPECT_EQ(obj.ValidateObjMove(c.horizontal, c.value, v), c.answer) << c.what;
        EXPECT_EQ(v, c.valid) << c.what;
    }
    // An object in no band: refused, valid untouched.
    Place(10, 100, 20, 5);
    int untouched = 77;
    EXPECT_FALSE(obj.ValidateObjMove(true, 20, untouched));
    EXPECT_EQ(untouched, 77);
    // An object of one row (an empty rectangle) on the screen's top edge is tested as three rows: in the band.
    Place(10, 0, 40, 1);
    EXPECT_TRUE(obj.ValidateObjMove(true, 12, untouched));
    // On the last row: one row up and one down, in the bottom band.
    Place(10, 239, 40, 1);
    EXPECT_TRUE(obj.ValidateObjMove(true, 12, untouched));
    EXPECT_EQ(untouched, 12);
    // Without a view: false and the value as given.
    CPageCustomCtrl loose;
    EXPECT_FALSE(loose.ValidateObjMove(true, 12, untouched));
}

TEST_F(Geometry, NamesFollowTheRules)
{
    auto* other = new CPageCodeString;
    other->m_name = L"Taken";
    page.m_staticList.AddTail(other);
    page.m_customControlList.AddTail(new CPageCodeCustomCtrl); // unnamed, never matches a rule name
    struct Case {
        const wchar_t* name;
        bool valid;
    } cases[] = {
        {L"Motor_1", true},  {L"Taken", false},    {L"taken", true},   {L"1Motor", false}, {L"Mo tor", false},
        {L"Mo-tor", false},  {L"Mo\u00E8", false}, {L"a\u00B0", false}, {L"x@y", false},    {L"PAGE", false},
        {L"page", true},     {L"CHART", false},    {L"", false},       {L"Box", true},     {L"M\u00A3", false},
        {L"a{b}", false},    {L"ok_\u00F1", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(obj.SetPropertyValue(L"Name", c.name), c.valid) << qe::Utf8FromWide(c.name);
        // A refused name leaves the old one, in the object and the model.
        if (!c.valid) {
            EXPECT_EQ(obj.GetName(), model.m_name);
        } else {
            EXPECT_EQ(obj.GetName(), c.name);
            EXPECT_EQ(model.m_name, c.name);
        }
    }
    // Every one of the 38 characters is refused.
    for (wchar_t c : std::wstring(L" \\|!\"\u00A3%&/=?'^\u00EC\u00E8\u00E9+*\u00E7\u00F2\u00B0\u00E0\u00A7\u00F9<>#(){};:.,-@"))
        EXPECT_FALSE(obj.SetPropertyValue(L"Name", std::wstring(L"a") + c)) << int(c);
    // No model or no view: refused.
    CPageCustomCtrl loose;
    EXPECT_FALSE(loose.SetPropertyValue(L"Name", L"Free"));
}

TEST_F(Geometry, RefusedValuesAnswerFalseAndChangeNothing)
{
    Place(10, 10, 20, 5);
    view.updateViews = 0;
    // Sizes below 1 and sizes off the page.
    for (const wchar_t* size : {L"0", L"-3", L"abc", L"91"}) {
        EXPECT_FALSE(obj.SetPropertyValue(L"XDim", size)) << size;
        EXPECT_EQ(obj.GetDimension().cx, 20);
        EXPECT_EQ(model.m_width, 20);
    }
    EXPECT_FALSE(obj.SetPropertyValue(L"YDim", L"0"));
    EXPECT_EQ(model.m_height, 5);
    EXPECT_EQ(view.updateViews, 0);
    EXPECT_TRUE(obj.SetPropertyValue(L"XDim", L"90"));
    EXPECT_EQ(model.m_width, 90);
    EXPECT_EQ(view.modifiedViews, 1);

    // A coordinate the frame set has no band for: false, nothing stored.
    CPageCodeFrameset frameset;
    frameset.m_topMargin = 30;
    view.page = &frameset;
    view.updateViews = 0;
    obj.SetWidth(20);
    Place(10, 100, 20, 5);
    const int y = model.m_y;
    EXPECT_FALSE(obj.SetPropertyValue(L"XPos", L"50"));
    EXPECT_EQ(obj.GetLeftPosX(), 10);
    EXPECT_EQ(model.m_y, y);
    EXPECT_EQ(view.updateViews, 0);
    // A refused name: false, no view update.
    view.page = &page;
    EXPECT_FALSE(obj.SetPropertyValue(L"Name", L"9lives"));
    EXPECT_EQ(view.updateViews, 0);
}

TEST_F(Geometry, AlignmentAndPositionNotifyTheView)
{
    Place(10, 10, 20, 5);
    view.propertyUpdates.clear();
    obj.AlignPosition(BORDER_RIGHT, 50);
    EXPECT_EQ(obj.GetRightPosX(), 50);
    obj.AlignPosition(BORDER_BOTTOM, 40);
    EXPECT_EQ(obj.GetBottomPosY(), 40);
    EXPECT_EQ(obj.GetTopPosY(), 36);
    obj.AlignPosition(BORDER_TOPLEFT, 0); // not a side: nothing
    EXPECT_EQ(obj.GetLeftPosX(), 31);
    EXPECT_EQ(view.propertyUpdates.size(), 2u);
    EXPECT_EQ(model.m_x, 31);
    EXPECT_EQ(model.m_y, 36);
    EXPECT_EQ(obj.GetRect(), CRect(124, 144, 204, 164));
    EXPECT_TRUE(obj.IsPointInObj({124, 144}));
    EXPECT_FALSE(obj.IsPointInObj({204, 150}));
}

// A project without fonts (the example's): the controls sized by their font's cells keep the size of their model,
// are hit where they stand, write that size back, and a drag of the right edge widens them without turning the
// number of chars into pixels.
TEST(GeometryWithoutFont, CellSizedControlsKeepTheirModelsSize)
{
    CPageCodeWnd page;
    page.m_width = 320;
    page.m_height = 240;
    FakePageView view;
    view.page = &page;
    view.grid = {2, 2};
    CPageCodeEdit edit;
    CPageCodeString text;
    CPageCodeTextBox box;
    CPageCodeComboBox combo;
    text.m_text = L"Conveyor line";
    CPageEdit editObj;
    CPageStatic textObj;
    CPageTextBox boxObj;
    CPageComboBox comboObj;
    struct Case {
        CPageCodeObj* model;
        CPageObj* object;
        bool charsByDrag;
    } cases[] = {{&edit, &editObj, true}, {&text, &textObj, false}, {&box, &boxObj, true}, {&combo, &comboObj, true}};
    for (const Case& c : cases) {
        c.model->m_name = L"Setpoint";
        c.model->m_x = 100, c.model->m_y = 38, c.model->m_width = 40, c.model->m_height = 12;
        c.object->SetViewInterface(&view);
        c.object->SetCodeObjData(c.model);
        c.object->Update();
        EXPECT_EQ(c.object->GetDimension(), CSize(40, 12)) << c.object->GetType();
        // The window shows a page unit as 2 x 2 pixels: (120, 44) lies at (240, 88).
        EXPECT_TRUE(c.object->IsPointInObj(CPoint(240, 88))) << c.object->GetType();
        EXPECT_FALSE(c.object->IsPointInObj(CPoint(280, 100))) << c.object->GetType();
        c.object->UpdateCodeObjData();
        EXPECT_EQ(c.model->m_width, 40) << c.object->GetType();
        EXPECT_EQ(c.model->m_height, 12) << c.object->GetType();
        const std::wstring chars = c.object->GetPropertyValue(L"Number of chars");
        ASSERT_TRUE(c.object->Resize(BORDER_RIGHT, CPoint(159, 38))) << c.object->GetType();
        EXPECT_EQ(c.object->GetDimension(), CSize(60, 12)) << c.object->GetType();
        EXPECT_EQ(c.object->GetPropertyValue(L"Number of chars"), chars) << c.object->GetType();
    }
}
