// The page window's core fed with synthetic events: keys, drags limited by the page, clicks and the objects
// they report, Control-click, the rubber band, a paste click taken by the view, unique names, grid dots,
// deletions the view refuses, the factory and the object list.
#include <mutex>
#include <set>

#include <gtest/gtest.h>

#include "QeBase/System.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/PixelDC.h"
#include "QeScreenWidgets/PageButton00_03.h"
#include "QeScreenWidgets/PageButton04.h"
#include "QeScreenWidgets/PageCustomCtrl.h"
#include "QeScreenWidgets/PageObjMng.h"
#include "os/MessageTarget.h"

using namespace skevora;

namespace {

// The keys the tests declare as held down. It lives outside the fixture because Pressed gets
// nothing but a key code and still has to find it.
std::set<int> g_pressed;
bool Pressed(int key)
{
    return g_pressed.count(key) != 0;
}

// Keys held down while the object lives.
class Keys {
public:
    explicit Keys(std::initializer_list<int> keys) : m_keys(keys)
    {
        // Installing the same query as the fixture again does no harm, and it lets this class work
        // without Core.
        CSystem::SetKeyStateQuery(&Pressed);
        g_pressed.insert(keys.begin(), keys.end());
    }
    ~Keys()
    {
        // The set keeps no count, so two nested Keys objects that name the same key would both
        // lose it when the inner one ends.
        for (int k : m_keys)
            g_pressed.erase(k);
    }

private:
    std::vector<int> m_keys;
};

// An empty 100 x 80 page shown by a window core at 2 x 2 pixels per unit, so it covers 200 x 160
// window pixels. Mouse points in the tests are window pixels, while positions and sizes are page
// units.
class Core : public ::testing::Test {
protected:
    Core() : core(false)
    {
        // Modifier keys come from g_pressed in every test here, so a key really held on the
        // keyboard cannot turn a plain click into a Control-click.
        CSystem::SetKeyStateQuery(&Pressed);
        page.m_name = L"Main";
        page.m_width = 100;
        page.m_height = 80;
        // The page gets its size and the view its page before the core is attached and filled from
        // them.
        view.page = &page;
        core.Attach(&events, &view);
        CPageObjMng::UpdatePageWnd(&core, &page, nullptr);
        core.SetGridDimension(CSize(2, 2));
        // Cells of one unit: drags land where the mouse is.
        core.SetCharDim(1, 1);
    }
    // A custom control on the page at (x, y), w x h, with its model.
    CPageObj* Add(const wchar_t* name, int x, int y, int w, int h)
    {
        auto* model = new CPageCodeCustomCtrl;
        model->m_name = name;
        model->m_x = x, model->m_y = y, model->m_width = w, model->m_height = h;
        page.m_customControlList.AddTail(model);
        // The factory also enters the object in the core's list, which is how mouse and key events
        // find it. The model attached next gives it its name, place and size.
        CPageObj* object = CPageObjMng::CreatePageObj(&core, PAGEOBJ_TYPE_CUSTOM, CPoint(x, y), nullptr);
        object->SetCodeObjData(model);
        return object;
    }
    // A window point relative to the object's top left corner. The default offset (1, 1) falls on
    // the resize handle, which reaches 2 pixels around the corner: an object at (10, 10) gives
    // (21, 21), next to the corner (20, 20). Tests that need the body of a lone selected object
    // pass a larger offset. The position is read at the call, so the same expression gives another
    // point once the object has moved.
    CPoint Window(CPageObj* object, int dx = 1, int dy = 1)
    {
        return CPoint(object->GetLeftPosX() * 2 + dx, object->GetTopPosY() * 2 + dy);
    }
    CPageCodeWnd page;
    FakePageView view;
    FakePageEvents events;
    // Declared last, so it is destroyed first, while the page, view and events it was attached to
    // still exist.
    CPageWndCore core;
};

} // namespace

// One key press moves by one character cell, here 6 units across and 8 down, not by one grid unit.
// A goes from x 12 to 18, then from y 16 to 24.
TEST_F(Core, ArrowKeysMoveEverySelectedObjectByACell)
{
    core.SetCharDim(6, 8);
    CPageObj* a = Add(L"A", 12, 16, 10, 10);
    CPageObj* b = Add(L"B", 30, 16, 10, 10);
    CPageObj* c = Add(L"C", 90, 16, 10, 10); // at the page's right edge
    for (CPageObj* o : {a, b, c})
        core.SelectObject(o, true);
    core.OnKeyDown(VK_RIGHT_KEY, 1, 0);
    // The count goes up once per selected object, including C: it would reach 96 + 10 = 106 on a
    // page 100 wide and ends where it stood.
    EXPECT_EQ(events.modified, 3);
    EXPECT_EQ(a->GetPosition(), CPoint(18, 16));
    EXPECT_EQ(b->GetPosition(), CPoint(36, 16));
    EXPECT_EQ(c->GetPosition(), CPoint(90, 16)) << "brought back into the page";
    core.OnKeyDown(VK_DOWN_KEY, 1, 0);
    EXPECT_EQ(a->GetPosition(), CPoint(18, 24));
    EXPECT_EQ(events.modified, 6);
    EXPECT_EQ(events.keys, (std::vector<UINT>{VK_RIGHT_KEY, VK_DOWN_KEY}));
    // Escape empties the selection; keys then move nothing.
    core.OnKeyDown(VK_ESCAPE_KEY, 1, 0);
    EXPECT_EQ(core.GetObjList().GetSelectedObjsNum(), 0);
    EXPECT_FALSE(a->IsSelected());
    core.OnKeyDown(VK_LEFT_KEY, 1, 0);
    // Still the 6 of the two moves before: with an empty selection the key reports no
    // modification.
    EXPECT_EQ(events.modified, 6);
}

// The selection moves as a block. The shortest free way limits the step for both objects, so the
// distance between them stays 70 units.
TEST_F(Core, ADragStopsWhereTheFirstObjectWouldLeaveThePage)
{
    CPageObj* a = Add(L"A", 10, 10, 10, 10);
    CPageObj* b = Add(L"B", 80, 10, 10, 10); // 10 units from the right edge
    core.SelectObject(a, true);
    core.SelectObject(b, true);
    // This point lies on A's corner handle, yet it arms a drag: with two objects selected, a
    // handle does not start a resize.
    core.OnLButtonDown(0, Window(a));
    EXPECT_TRUE(core.IsDragArmed());
    // 30 units to the right: B may go only 10.
    core.OnMouseMove(1, CPoint(Window(a).x + 60, Window(a).y));
    // The mouse went 60 pixels, which is 30 units, but B ends at 80 + 10 = 90 and has 10 units
    // left on the page. A therefore stops at 20 as well.
    EXPECT_EQ(a->GetPosition(), CPoint(20, 10));
    EXPECT_EQ(b->GetPosition(), CPoint(90, 10));
    // Window(a) now follows the moved A and gives (41, 21), 20 pixels right of the grab point.
    // That is the 10 units already travelled, so the release adds no further step.
    core.OnLButtonUp(0, CPoint(Window(a).x, Window(a).y));
    EXPECT_FALSE(core.IsDragArmed());
    // One modification for the whole drag, unlike the arrow keys, which count per object.
    EXPECT_EQ(events.modified, 1);
    EXPECT_EQ(core.GetObjList().GetSelectedObjsNum(), 2) << "a drag keeps the selection";
}

// The release point is measured from the grab point and not from the last motion. The motion of 4
// pixels puts A at 12; the release at 12 and 6 pixels from the grab puts it at 10 + 6 = 16 and 10
// + 3 = 13.
TEST_F(Core, ADragEndsAtTheReleasePointWhateverTheLastMotionWas)
{
    CPageObj* a = Add(L"A", 10, 10, 10, 10);
    core.SelectObject(a, true);
    const CPoint grab = Window(a, 10, 10); // inside, away from the resize handles
    core.OnLButtonDown(0, grab);
    ASSERT_TRUE(core.IsDragArmed());
    core.OnMouseMove(1, CPoint(grab.x + 4, grab.y));
    ASSERT_EQ(a->GetPosition(), CPoint(12, 10));
    core.OnLButtonUp(0, CPoint(grab.x + 12, grab.y + 6));
    EXPECT_EQ(a->GetPosition(), CPoint(16, 13));
    EXPECT_EQ(events.modified, 1);
    // A release with no motion at all still moves the object there.
    core.OnLButtonDown(0, Window(a, 10, 10));
    // From offset 10 back to offset 2 is 8 pixels, or 4 units, to the left: x goes from 16 to 12.
    core.OnLButtonUp(0, Window(a, 2, 10));
    EXPECT_EQ(a->GetPosition(), CPoint(12, 13));
    EXPECT_EQ(events.modified, 2);
    // A click where the object stands moves nothing and changes nothing.
    core.OnLButtonDown(0, Window(a, 10, 10));
    core.OnLButtonUp(0, Window(a, 10, 10));
    EXPECT_EQ(a->GetPosition(), CPoint(12, 13));
    EXPECT_EQ(events.modified, 2);

    // The same for a resize by the top left handle; a release on the handle itself changes nothing.
    core.OnLButtonDown(0, Window(a));
    // A is the sole selected object and the point is on its handle, so the press starts a resize
    // and arms no drag.
    ASSERT_FALSE(core.IsDragArmed());
    core.OnLButtonUp(0, Window(a));
    EXPECT_EQ(events.modified, 2);
    core.OnLButtonDown(0, Window(a));
    // The release at (29, 27) is unit (14, 13). The right side stays on column 12 + 10 - 1 = 21,
    // which leaves a width of 21 - 14 + 1 = 8; the top row is unchanged and so is the height.
    core.OnLButtonUp(0, Window(a, 5, 1));
    EXPECT_EQ(a->GetPosition(), CPoint(14, 13));
    EXPECT_EQ(a->GetDimension(), CSize(8, 10));
    EXPECT_EQ(events.modified, 3);
}

TEST_F(Core, ClicksReportTheirObjectOrTheFrame)
{
    CPageObj* a = Add(L"A", 10, 10, 10, 10);
    CPageObj* b = Add(L"B", 40, 10, 10, 10);
    core.OnLButtonDown(0, CPoint(150, 150));
    core.OnLButtonUp(0, CPoint(150, 150));
    // The press and the release are reported separately, so one click on the empty page gives two
    // entries, both naming the frame object.
    ASSERT_EQ(events.clicks.size(), 2u);
    EXPECT_EQ(events.clicks[0].object, core.GetFrameObj());
    EXPECT_EQ(events.clicks[1].object, core.GetFrameObj());
    core.OnLButtonDown(0, Window(a));
    core.OnLButtonUp(0, Window(a));
    EXPECT_EQ(events.clicks.back().object, a);
    EXPECT_TRUE(a->IsSelected());
    {
        // Control-click adds B, then takes A out.
        Keys control({CSystem::VK_CONTROL});
        core.OnLButtonDown(0, Window(b));
        core.OnLButtonUp(0, Window(b));
        EXPECT_TRUE(b->IsSelected());
        EXPECT_EQ(events.clicks.back().object, nullptr) << "several selected";
        core.OnLButtonDown(0, Window(a));
        core.OnLButtonUp(0, Window(a));
        EXPECT_FALSE(a->IsSelected());
        // The report names the object that was clicked, although it has just left the selection
        // and B is the one still selected.
        EXPECT_EQ(events.clicks.back().object, a);
    }
    // A double click reports the object under the point.
    core.OnLButtonDblClk(0, Window(b));
    EXPECT_EQ(events.doubleClicks, std::vector<CPageObj*>{b});
}

// The band is compared in page units after halving the window pixels, and an object counts when
// both its corners lie inside, not on the edge.
TEST_F(Core, ARubberBandSelectsWhatLiesStrictlyInside)
{
    CPageObj* a = Add(L"A", 10, 10, 10, 10);
    CPageObj* b = Add(L"B", 40, 40, 10, 10);
    Keys shift({CSystem::VK_SHIFT});
    // A band from (5, 5) to (20, 20): A's far corner (20, 20) on its edge is not inside.
    core.OnLButtonDown(0, CPoint(10, 10));
    core.OnMouseMove(1, CPoint(40, 40));
    EXPECT_TRUE(core.GetBand().has_value());
    core.OnLButtonUp(0, CPoint(40, 40));
    EXPECT_EQ(core.GetObjList().GetSelectedObjsNum(), 0);
    EXPECT_FALSE(core.IsDragArmed()) << "the band grabbed nothing";
    core.OnLButtonDown(0, CPoint(10, 10));
    // No motion is sent before this release, so the band must take its far corner from the release
    // point. (42, 42) is unit (21, 21), one past A's far corner (20, 20).
    core.OnLButtonUp(0, CPoint(42, 42));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    // A band reports no object even when it has selected exactly one.
    EXPECT_EQ(events.clicks.back().object, nullptr);
    // Dragged up and left: the same band.
    core.OnLButtonDown(0, CPoint(120, 120));
    core.OnLButtonUp(0, CPoint(10, 10));
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    // The smallest x and y over the selected objects, here both from A.
    EXPECT_EQ(core.GetObjList().GetSelectedObjs().GetTopLeftPoint(), CPoint(10, 10));
}

TEST_F(Core, AClickTheViewTakesArmsNothing)
{
    CPageObj* a = Add(L"A", 10, 10, 10, 10);
    CPageObj* placed = Add(L"Pasted", 60, 60, 5, 5);
    core.SetInsertMode(INSERT_PASTE);
    // The fake hands this object back as its answer to the click. The core must then treat the
    // press as used up and leave A, which lies under the mouse, alone.
    events.clickAnswer = placed;
    core.OnLButtonDown(0, Window(a));
    EXPECT_FALSE(core.IsDragArmed());
    EXPECT_FALSE(core.IsResizing());
    core.OnMouseMove(1, CPoint(Window(a).x + 40, Window(a).y + 40));
    EXPECT_EQ(a->GetPosition(), CPoint(10, 10)) << "the clicked object does not follow the mouse";
    core.OnLButtonUp(0, Window(a));
    // Motion after the release is tried too, since a drag armed by mistake could otherwise stay
    // unnoticed until the button is up.
    core.OnMouseMove(0, CPoint(Window(a).x + 40, Window(a).y + 40));
    EXPECT_EQ(a->GetPosition(), CPoint(10, 10));
    EXPECT_EQ(events.modified, 0);
}

// A covers units 10 to 19, so its bottom right handle is centred on pixel 38. Dropping it at (58,
// 48), unit (29, 24), gives 29 - 10 + 1 = 20 by 24 - 10 + 1 = 15.
TEST_F(Core, AHandleDragResizesTheOnlySelectedObject)
{
    CPageObj* a = Add(L"A", 10, 10, 10, 10);
    core.SelectObject(a, false);
    // The bottom-right corner handle at (19·2, 19·2).
    EXPECT_EQ(core.OnSetCursor(CPoint(38, 38)), PageCursor::SizeNWSE);
    core.OnLButtonDown(0, CPoint(38, 38));
    EXPECT_TRUE(core.IsResizing());
    // The insert mode doubles as the resize state: it has to change on the press and return to
    // INSERT_NONE on the release.
    EXPECT_EQ(core.GetInsertMode(), INSERT_RESIZE);
    core.OnMouseMove(1, CPoint(58, 48));
    core.OnLButtonUp(0, CPoint(58, 48));
    EXPECT_EQ(a->GetDimension(), CSize(20, 15));
    EXPECT_EQ(core.GetInsertMode(), INSERT_NONE);
    EXPECT_EQ(events.modified, 1);
    // Edges keep one coordinate of the object; no handle gives the origin.
    EXPECT_EQ(CPageWndCore::GetPointOfResize(a, BORDER_RIGHT, CPoint(30, 44)), CPoint(30, 10));
    EXPECT_EQ(CPageWndCore::GetPointOfResize(a, BORDER_BOTTOM, CPoint(30, 44)), CPoint(10, 44));
    EXPECT_EQ(CPageWndCore::GetPointOfResize(a, 128, CPoint(30, 44)), CPoint(0, 0));
}

TEST_F(Core, UniqueNamesTakeTheNextSuffixOfThePage)
{
    // The new number is one above the highest numeric suffix in the window, whatever name carries
    // it: Lamp_3 and Motor_7 lead to 8. A numeric suffix in the asked name is replaced, a text one
    // such as _x is kept. Names without a number count as 0, so the next is 1, while an empty
    // window starts at 0. "_5" has nothing before its underscore and is kept whole; 04 reads as 4.
    struct Case {
        std::vector<const wchar_t*> names;
        const wchar_t* asked;
        const wchar_t* answer;
    } cases[] = {
        {{L"Lamp_3", L"Motor_7"}, L"Valve_12", L"Valve_8"},
        {{}, L"Valve", L"Valve_0"},
        {{L"Lamp_3"}, L"Valve_x", L"Valve_x_4"},
        {{L"Title"}, L"Button", L"Button_1"},
        {{L"Pump_04"}, L"_5", L"_5_5"},
    };
    for (const Case& c : cases) {
        // A new core for each case, so that names from earlier cases do not raise the suffix.
        CPageWndCore fresh(false);
        fresh.Attach(&events, &view);
        for (const wchar_t* name : c.names) {
            CPageObj* o = CPageObjMng::CreatePageObj(&fresh, PAGEOBJ_TYPE_CUSTOM, CPoint(0, 0), nullptr);
            // The name is set on an object that has no model, so the suffixes must come from the
            // window's objects and not from the page's lists.
            o->SetName(name);
        }
        EXPECT_EQ(fresh.GetUniqueName(c.asked), c.answer);
    }
}

TEST_F(Core, GridDotsStandAtLeastFourPixelsApart)
{
    // Cells are doubled until dots are far enough apart: 2 gives 4 and 3 gives 6, while 4 is kept.
    // A cell of 1 gives 6, not 4, and 0 gives 0.
    EXPECT_EQ(CPageWndCore::GridStep(1), 6);
    EXPECT_EQ(CPageWndCore::GridStep(2), 4);
    EXPECT_EQ(CPageWndCore::GridStep(3), 6);
    EXPECT_EQ(CPageWndCore::GridStep(4), 4);
    EXPECT_EQ(CPageWndCore::GridStep(0), 0);
    struct Case {
        CSize cell;
        int stepX, stepY;
    } cases[] = {{{2, 3}, 4, 6}, {{1, 1}, 6, 6}};
    for (const Case& c : cases) {
        page.m_backColour = qe::RGB(255, 255, 255);
        // The page is handed over again after its back colour changes; white keeps the background
        // apart from the black dots looked for below.
        core.SetCodeObjData(&page);
        core.SetCharDim(c.cell.cx, c.cell.cy);
        // At one pixel per unit the distances measured in the image are the grid steps themselves.
        core.SetGridDimension(CSize(1, 1));
        const CRect client = core.GetFrameObj()->GetRect();
        // The fill is not black, so a pixel that Paint leaves alone cannot pass for a dot.
        qe::PixelImage image(client.Width(), client.Height(), 0x123456);
        PixelDC dc(&image);
        core.Paint(dc, client);
        // Dots on the first row and column of dots inside the page's border.
        auto dot = [&](int x, int y) { return (image.At(x, y) & 0xFFFFFF) == 0; };
        // The search starts at 2 to pass the page's border. It looks for the first dotted row
        // along a column known to hold dots, two steps in, and for the first dotted column in the
        // same way. If there is none it stops at 30 and the size checks below fail.
        int row = 2, column = 2;
        while (row < 30 && !dot(c.stepX * 2, row))
            ++row;
        while (column < 30 && !dot(column, c.stepY * 2))
            ++column;
        std::vector<int> xs, ys;
        for (int x = 2; x < 40; ++x)
            if (dot(x, row))
                xs.push_back(x);
        for (int y = 2; y < 40; ++y)
            if (dot(column, y))
                ys.push_back(y);
        ASSERT_GE(xs.size(), 3u);
        ASSERT_GE(ys.size(), 3u);
        EXPECT_EQ(xs[1] - xs[0], c.stepX);
        EXPECT_EQ(ys[1] - ys[0], c.stepY);
    }
}

TEST_F(Core, RefusedDeletionsLeaveTheObjectsDeselected)
{
    // Guards the list against a handler that runs on the loop's own thread.
    std::mutex lock;
    std::vector<qe::UINT> messages;
    qe::MessageLoop main([&](qe::UINT message, qe::WPARAM, qe::LPARAM) {
        std::lock_guard<std::mutex> guard(lock);
        messages.push_back(message);
        return 0;
    });
    main.Start();
    CPageWndCore::s_mainWndSelectPageMsgID = 11055;
    CPageWndCore::SetMainWindow(&main);
    CPageObj* a = Add(L"A", 10, 10, 10, 10);
    CPageObj* b = Add(L"B", 40, 10, 10, 10);
    CPageObj* c = Add(L"C", 60, 10, 10, 10);
    for (CPageObj* o : {a, b, c})
        core.SelectObject(o, true);
    // The fake refuses to let these two go, so B alone can be deleted.
    events.keep = {a, c};
    core.OnKeyDown(VK_DELETE_KEY, 1, 0);
    // Stopped before the checks, because they read the messages without taking the lock.
    main.Stop();
    EXPECT_EQ(core.GetObjList().size(), 2u);
    EXPECT_EQ(core.GetObjList().GetSelectedObjsNum(), 0);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(c->IsSelected());
    // One message and one modification for the key press as a whole, although three objects were
    // selected and two were refused.
    EXPECT_EQ(messages, std::vector<qe::UINT>{11055});
    EXPECT_EQ(events.modified, 1);
    // Nothing selected: nothing to delete, no message.
    EXPECT_FALSE(core.DeleteSelectedObjs());
    // A drag in progress on an object that goes: disarmed.
    events.keep.clear();
    core.OnLButtonDown(0, Window(a));
    ASSERT_TRUE(core.IsDragArmed());
    EXPECT_TRUE(core.DeleteObject(a, false));
    EXPECT_FALSE(core.IsDragArmed());
    // The motion must find no drag to continue, as its object has left the list.
    core.OnMouseMove(1, CPoint(100, 100));
    core.Reset();
    EXPECT_TRUE(core.GetObjList().empty());
    // The main window and the message number are static and outlast this test, while the loop is a
    // local, so both are put back.
    CPageWndCore::SetMainWindow(nullptr);
    CPageWndCore::s_mainWndSelectPageMsgID = 0;
}

TEST_F(Core, TheFactoryBuildsEveryKindInListOrder)
{
    ControlVersions versions;
    // The factory picks the button class by this version: 3 builds CPageButton00_03, 4 builds
    // CPageButton04.
    versions.Button(3);
    CPageCodeWnd full;
    full.m_name = L"Full";
    full.m_width = 320, full.m_height = 240;
    auto* text = new CPageCodeString;
    text->m_name = L"T";
    full.m_staticList.AddTail(text);
    full.m_staticList.AddTail(new CPageCodeEvent); // no page object for it: skipped
    auto* line = new CPageCodeLine;
    line->m_name = L"L";
    full.m_staticList.AddTail(line);
    auto* edit = new CPageCodeEdit;
    edit->m_name = L"E";
    full.m_editList.AddTail(edit);
    auto* button = new CPageCodeButton00_03;
    button->m_name = L"B";
    full.m_buttonList.AddTail(button);
    auto* custom = new CPageCodeCustomCtrl;
    custom->m_name = L"C";
    full.m_customControlList.AddTail(custom);
    CPageWndCore window(false);
    FakePageView fullView;
    fullView.page = &full;
    window.Attach(&events, &fullView);
    ASSERT_TRUE(CPageObjMng::UpdatePageWnd(&window, &full, nullptr));
    std::vector<WORD> types;
    for (CPageObj* o : window.GetObjList())
        types.push_back(o->GetType());
    EXPECT_EQ(types, (std::vector<WORD>{PAGEOBJ_TYPE_STATIC, PAGEOBJ_TYPE_LINE, PAGEOBJ_TYPE_EDIT, PAGEOBJ_TYPE_BUTTON,
                                        PAGEOBJ_TYPE_CUSTOM}));
    // Index 3 is the button, because the event model in the static list left no gap.
    EXPECT_NE(dynamic_cast<CPageButton00_03*>(*std::next(window.GetObjList().begin(), 3)), nullptr);
    EXPECT_EQ(window.GetName(), L"Full");
    versions.Button(4);
    EXPECT_NE(dynamic_cast<CPageButton04*>(CPageObjMng::CreatePageObj(&window, PAGEOBJ_TYPE_BUTTON, CPoint(), nullptr)),
              nullptr);
    // A type the factory does not know and a missing window both give null, so callers have to
    // check the result.
    EXPECT_EQ(CPageObjMng::CreatePageObj(&window, 0x0003, CPoint(), nullptr), nullptr);
    EXPECT_EQ(CPageObjMng::CreatePageObj(static_cast<CPageWndCore*>(nullptr), PAGEOBJ_TYPE_LINE, CPoint(), nullptr), nullptr);
}

TEST_F(Core, PicksGoToTheHigherOrderThenTheEarlierObject)
{
    CPageObj* first = Add(L"First", 10, 10, 20, 20);
    CPageObj* second = Add(L"Second", 15, 15, 20, 20);
    // Pixel (40, 40) is unit (20, 20), which lies in both objects.
    EXPECT_EQ(core.GetObjFromPos(CPoint(40, 40)), first) << "equal orders: the one added first";
    second->SetOrder(2);
    EXPECT_EQ(core.GetObjFromPos(CPoint(40, 40)), second);
    // An empty spot gives null here, whereas a click on one is reported with the frame object.
    EXPECT_EQ(core.GetObjFromPos(CPoint(150, 150)), nullptr);
    first->SetOrder(5);
    EXPECT_EQ(core.GetLastOrderNum(), 5);
    // Selection bookkeeping: the list's Remove takes the object out of the selection first.
    core.SelectObject(first, false);
    // Held by reference, so the check after Remove sees the live selection and not a copy.
    CPageObjSelList& selection = core.GetObjList().GetSelectedObjs();
    EXPECT_EQ(selection.size(), 1u);
    core.GetObjList().Remove(first, true);
    EXPECT_TRUE(selection.empty());
    // An empty selection answers with this far point and not the origin, so it must not be used as
    // a position.
    EXPECT_EQ(CPageObjSelList().GetTopLeftPoint(), CPoint(65535, 65535));
}
