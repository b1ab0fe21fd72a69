// The page project in memory: factory, lists, pages, frame set geometry, names and languages.
#include <memory>

#include <gtest/gtest.h>

#include "HmiFixture.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiTest/HmiFakes.h"
#include "QeTest/ProgramErrors.h"

namespace {

// Exercises the page project in memory, from the object factory and the owning lists up to pages,
// the frame set and the project itself. Control builds an object through the factory and places
// it; the raw pointer belongs to the caller until a list or a unique_ptr takes it, and the kind
// must be one the factory can make. Names walks a page with the control iterator and returns what
// it met, in order. Most tests build a small page or project, change it and check lists, owners,
// geometry or names.
CPageCodeObj* Control(PAGEObjType kind, const std::wstring& name, int x = 0, int y = 0, int width = 10, int height = 10)
{
    CPageCodeObj* control = CPageCode::CreatePageObj(kind);
    control->m_name = name;
    control->m_x = x;
    control->m_y = y;
    control->m_width = width;
    control->m_height = height;
    return control;
}

// The iterator signals its end with null, so an empty page gives an empty vector.
std::vector<std::wstring> Names(CPageCodeWnd& page)
{
    std::vector<std::wstring> names;
    CPageCodeWndControlIterator it(page);
    while (CPageCodeObj* control = it.GetNextControl())
        names.push_back(control->m_name);
    return names;
}

TEST(PageModelTest, FactoryMakesTheClassOfEachKind)
{
    HmiSettings settings;
    for (int kind = 0; kind <= 22; ++kind) {
        std::unique_ptr<CPageCodeObj> object(CPageCode::CreatePageObj(PAGEObjType(kind)));
        // The factory answers null for 0, 1, 3, 13, 21 and 22 and makes an object for the other 17
        // kinds in the loop.
        const bool made = kind == 2 || (kind >= 4 && kind <= 12) || (kind >= 14 && kind <= 20);
        ASSERT_EQ(object != nullptr, made) << "kind " << kind;
        if (object) {
            EXPECT_EQ(object->m_kind, kind);
        }
    }
    std::unique_ptr<CPageCodeObj> page(CPageCode::CreatePageObj(PAGEOBJ_WND));
    EXPECT_EQ(static_cast<CPageCodeWnd*>(page.get())->m_backColour, 1u);
    EXPECT_EQ(static_cast<CPageCodeWnd*>(page.get())->m_colour, 0u);

    // The button version is static and decides which class the factory makes from then on: 3 gives
    // the older class, 4 the newer one. Objects made earlier keep their class.
    CPageCodeButton::SetVersion(3);
    std::unique_ptr<CPageCodeObj> old(CPageCode::CreatePageObj(PAGEOBJ_BUTTON));
    EXPECT_NE(dynamic_cast<CPageCodeButton00_03*>(old.get()), nullptr);
    CPageCodeButton::SetVersion(4);
    std::unique_ptr<CPageCodeObj> current(CPageCode::CreatePageObj(PAGEOBJ_BUTTON));
    EXPECT_NE(dynamic_cast<CPageCodeButton04*>(current.get()), nullptr);
    // The copy is made through a base pointer, so this checks that it keeps the derived class.
    std::unique_ptr<CPageCodeObj> copy(current->CreateCopy());
    EXPECT_NE(dynamic_cast<CPageCodeButton04*>(copy.get()), nullptr);
}

TEST(PageModelTest, OrderNamesDropATrailingNumber)
{
    struct Case {
        const wchar_t* base;
        const wchar_t* name;
    };
    // One trailing underscore with its digits is dropped before the new number is added, so A_1_2
    // becomes A_1_3 and not A_3. A bare underscore at the end goes too. Digits without an
    // underscore stay, as in Btn2, and so does _12, where nothing would be left in front.
    const Case cases[] = {{L"Button_12", L"Button_3"}, {L"Button_", L"Button_3"}, {L"Button", L"Button_3"},
                          {L"_12", L"_12_3"},          {L"123", L"123_3"},        {L"", L"_3"},
                          {L"A_1_2", L"A_1_3"},        {L"Btn2", L"Btn2_3"}};
    for (const Case& c : cases) {
        CPageCodeEvent object;
        object.SetOrderName(c.base, 3);
        EXPECT_EQ(object.m_name, c.name) << "base " << std::string(c.base, c.base + wcslen(c.base));
    }
}

TEST(PageModelTest, IndexWalkFollowsTheCursor)
{
    // Indexing, GetNext and FindEl share one cursor inside the list, so the order of the calls
    // below matters and each line builds on the one before it.
    CPageCodeObjList list(L"List");
    for (const wchar_t* name : {L"a", L"b", L"c"})
        list.AddTail(new CPageCodeEvent(name));
    EXPECT_EQ(list[0]->m_name, L"a");
    EXPECT_EQ(list[1]->m_name, L"b");
    EXPECT_EQ(list.GetNext()->m_name, L"c") << "the cursor stands after the last object asked for";
    EXPECT_EQ(list[0]->m_name, L"a") << "a lower index restarts from the top";
    EXPECT_EQ(list[2]->m_name, L"c");
    EXPECT_EQ(list[3], nullptr);
    EXPECT_EQ(list.FindEl(L"x"), nullptr);
    EXPECT_EQ(list[1]->m_name, L"b") << "after a failed search the cursor is off, and indexing starts again";
    ASSERT_EQ(list.FindEl(L"b")->m_name, L"b");
    // Sends the walk back to the first object, wherever the search for b left the cursor.
    list.GoTop();
    EXPECT_EQ(list.GetNext()->m_name, L"a");
}

TEST(PageModelTest, CopyMoveAndRemoveInLists)
{
    CPageCodeObjList source(L"Source");
    source.AddTail(new CPageCodeEvent(L"a", L"A"));
    source.AddTail(new CPageCodeObj); // the base makes no copy
    source.AddTail(new CPageCodeEvent(L"b", L"B"));
    // Declared before the copy list, so it is destroyed after it and the m_owner pointers of the
    // copies stay valid.
    CPageCodeEvent owner(L"owner");
    CPageCodeObjList copy(L"Copy");
    // Three objects go in and two come out, yet the answer is still true: an object that cannot be
    // copied is no failure.
    ASSERT_TRUE(copy.CopyList(source, &owner));
    ASSERT_EQ(copy.GetCount(), 2u) << "a null copy is skipped";
    EXPECT_EQ(copy.GetTail()->m_owner, &owner);
    EXPECT_EQ(static_cast<CPageCodeEvent*>(copy.GetTail())->m_code, L"B");

    CPageCodeObjList moved(L"Moved");
    moved.AddTail(new CPageCodeEvent(L"first"));
    // The objects are appended behind those already there, 1 + 2 = 3, and the source gives them
    // up, so none has two owners.
    moved.MoveList(copy);
    EXPECT_TRUE(copy.IsEmpty());
    ASSERT_EQ(moved.GetCount(), 3u);
    EXPECT_EQ(moved[2]->m_name, L"b");

    // The object leaves the list without being deleted. It has to be put back or freed by the
    // caller; here it goes back to the front.
    CPageCodeObj* head = moved.RemoveHead();
    EXPECT_EQ(head->m_name, L"first");
    EXPECT_FALSE(moved.Find(head));
    moved.AddHead(head);
    EXPECT_EQ(moved[0], head);
    EXPECT_TRUE(moved.Remove(head, true));
    // The owner lives on the stack and is not in the list, so the call must answer false and leave
    // it alone.
    EXPECT_FALSE(moved.Remove(&owner, false));

    // A working list over another list's objects leaves them alone.
    {
        // The inner block ends the life of this list before the objects of the other one are
        // counted again.
        CPageCodeObjList view(L"View", true);
        view.AddTail(moved);
        EXPECT_EQ(view.GetCount(), 2u);
    }
    EXPECT_EQ(moved.GetCount(), 2u);
}

TEST(PageModelTest, EventCopiesBelongToTheNewOwner)
{
    // Held by a unique_ptr so that it can be destroyed before the checks. Any owner or text still
    // pointing into the source would then be left dangling.
    auto source = std::make_unique<CPageCodeWnd>();
    source->SetEventCode(L"OnLoad", L"Load");
    source->m_staticList.AddTail(Control(PAGEOBJ_STRING, L"Text"));
    CPageCodeWnd assigned;
    // Assignment and CopyData are two ways to copy a page, and both have to set the owners of
    // events and controls to the new page.
    assigned = *source;
    CPageCodeWnd copied;
    ASSERT_TRUE(copied.CopyData(source.get()));
    source.reset();
    for (CPageCodeWnd* page : {&assigned, &copied}) {
        ASSERT_EQ(page->m_events.GetCount(), 1u);
        EXPECT_EQ(page->m_events.GetHead()->m_owner, page);
        EXPECT_EQ(page->GetEventCode(L"OnLoad"), L"Load");
        EXPECT_EQ(page->m_staticList.GetHead()->m_owner, page);
    }
    CPageCodeEvent event;
    EXPECT_FALSE(copied.CopyData(&event)) << "a page copies only pages";
    CPageCodeFrameset frameset;
    EXPECT_FALSE(frameset.CopyData(&copied)) << "a frame set copies only frame sets";
}

TEST(PageModelTest, EventsOfAnObject)
{
    CPageCodeWnd page;
    page.SetEventCode(L"OnLoad", L"A");
    page.SetEventCode(L"OnLoad", L"B");
    // Added straight to the list, past SetEventCode, which would have replaced the code. This
    // gives two events of one name: reading returns the first, B, and removing takes out both.
    page.m_events.AddTail(new CPageCodeEvent(L"OnLoad", L"C"));
    EXPECT_EQ(page.GetEventCode(L"OnLoad"), L"B");
    EXPECT_EQ(page.GetEventCode(L"onload"), L"") << "names compare with letter case";
    page.RemoveEventCode(L"OnLoad");
    EXPECT_TRUE(page.m_events.IsEmpty());
}

TEST(PageModelTest, PageAndFrameSetValidation)
{
    CPageCodeWnd page;
    page.m_x = 10;
    page.m_y = 20;
    page.m_width = 100;
    page.m_height = 50;
    // Control positions count from the page's own corner, so the page's place at 10, 20 plays no
    // part. The width of 100 covers the pixels 0 to 99, and moving to 1 would need pixel 100.
    CPageCodeObj* full = Control(PAGEOBJ_RECT, L"Full", 0, 0, 100, 50);
    page.m_staticList.AddTail(full);
    EXPECT_TRUE(page.ValidatePage()) << "a control of the page's size at 0, 0";
    full->m_x = 1;
    EXPECT_FALSE(page.ValidatePage()) << "one pixel to the right";
    full->m_x = -1;
    EXPECT_FALSE(page.ValidatePage());
    full->m_x = 0;
    page.m_actionList.AddTail(Control(PAGEOBJ_ACTION, L"Far", 500, 500));
    EXPECT_TRUE(page.ValidatePage()) << "actions are not looked at";

    // With these margins the inner area runs from 40 to 309 across and from 20 to 219 down. A
    // control must stay inside the frame set and keep its corners out of that area.
    CPageCodeFrameset frameset;
    frameset.m_width = 320;
    frameset.m_height = 240;
    frameset.m_topMargin = 20;
    frameset.m_bottomMargin = 20;
    frameset.m_leftMargin = 40;
    frameset.m_rightMargin = 10;
    CPageCodeObj* control = Control(PAGEOBJ_STRING, L"C", 50, 2, 20, 10);
    frameset.m_staticList.AddTail(control);
    EXPECT_TRUE(frameset.ValidatePage()) << "inside the top band";
    *control = *std::unique_ptr<CPageCodeObj>(Control(PAGEOBJ_STRING, L"C", 40, 5, 10, 16));
    // Rows 5 to 5 + 16 - 1 = 20 are covered, and 40, 20 is the first pixel of the inner area.
    // Assigning through the pointer changes the control already in the list, so it need not be
    // added again.
    EXPECT_FALSE(frameset.ValidatePage()) << "bottom-left corner one pixel inside the inner area";
    *control = *std::unique_ptr<CPageCodeObj>(Control(PAGEOBJ_STRING, L"C", 5, 5, 310, 230));
    // The far corner is at 314, 234, beyond 309 and 219. Only the corners are tested, which is why
    // a control may cover the whole inner area.
    EXPECT_TRUE(frameset.ValidatePage()) << "corners in the margins, spanning the inner area";
    *control = *std::unique_ptr<CPageCodeObj>(Control(PAGEOBJ_STRING, L"C", 5, 5, 320, 230));
    // The right edge would be 5 + 320 - 1 = 324, while the last column is 319.
    EXPECT_FALSE(frameset.ValidatePage()) << "outside the frame set";
}

TEST(PageModelTest, HitTestsOfPagesAndBands)
{
    CPageCodeWnd page;
    page.m_width = 100;
    page.m_height = 50;
    struct Point {
        int x, y;
        bool hits;
    };
    // Points need a distance of 3 pixels from the edge: across, the page's pixels 0 to 99 leave 3
    // to 96, and down, 0 to 49 leave 3 to 46.
    for (const Point& p : {Point{3, 3, true}, Point{2, 3, false}, Point{96, 46, true}, Point{97, 46, false}})
        EXPECT_EQ(page.IsPointInCodeWnd({p.x, p.y}), p.hits) << p.x << "," << p.y;
    // Rectangles are tested without that distance, so 0, 0 and 99, 49 are good corners, while 100
    // lies one pixel outside.
    EXPECT_TRUE(page.IsRectInCodeWnd({99, 49, 0, 0})) << "corners in either order";
    EXPECT_FALSE(page.IsRectInCodeWnd({0, 0, 100, 10}));

    CPageCodeFrameset frameset;
    frameset.m_width = 320;
    frameset.m_height = 240;
    frameset.m_leftMargin = 40;
    frameset.m_rightMargin = 10;
    // The 3 pixels apply inside each band as well. The left band covers 0 to 39 and accepts up to
    // 36; the right band starts at 310 and accepts from 313, so 312 misses and 314 hits.
    for (const Point& p : {Point{30, 100, true}, Point{36, 100, true}, Point{37, 100, false}, Point{150, 10, false},
                           Point{314, 100, true}, Point{312, 100, false}})
        EXPECT_EQ(frameset.IsPointInCodeWnd({p.x, p.y}), p.hits) << p.x << "," << p.y;
    frameset.m_topMargin = 20;
    EXPECT_TRUE(frameset.IsPointInCodeWnd({150, 10})) << "the top band once it has a margin";
    EXPECT_TRUE(frameset.IsRectInCodeWnd({5, 5, 300, 15}));
    // The first corner is in a band, but 150, 150 lies in the inner area, and both corners have to
    // be in a band.
    EXPECT_FALSE(frameset.IsRectInCodeWnd({5, 5, 150, 150}));
}

TEST(PageModelTest, ResizePagesByWindowMode)
{
    CPageCode code;
    code.m_screenWidth = 320;
    code.m_screenHeight = 240;
    code.m_frameset.m_topMargin = 20;
    code.m_frameset.m_bottomMargin = 10;
    struct Case {
        const wchar_t* name;
        int mode;
        qe::CRect before; // x, y, width, height
        qe::CRect after;
    };
    // The client area is 320 wide and runs from 20 to 230 down. Mode 0 fills it. Mode 1 moves a
    // page only as far as needed: 300 + 100 passes 320, so x becomes 320 - 100 = 220, and 200 + 50
    // passes 230, so y becomes 180. A page too large for the area is cut to 320 by 210.
    const Case cases[] = {
        {L"fills the client area", 0, {5, 5, 10, 10}, {0, 20, 320, 210}},
        {L"moved in from the right and the top", 1, {300, 5, 100, 50}, {220, 20, 100, 50}},
        {L"moved up from the bottom", 1, {-5, 200, 100, 50}, {0, 180, 100, 50}},
        {L"too wide and too high", 1, {10, 10, 400, 300}, {0, 20, 320, 210}},
        {L"inside stays", 1, {10, 30, 100, 50}, {10, 30, 100, 50}},
        {L"other modes stay", 2, {300, 5, 100, 50}, {300, 5, 100, 50}},
    };
    for (const Case& c : cases) {
        // The four members of the rectangle are passed on as x, y, width and height, so right and
        // bottom are sizes here and not edges.
        CPageCodeWnd* page = AddPage(code, c.name, c.before.left, c.before.top, c.before.right, c.before.bottom);
        page->m_windowMode = std::uint16_t(c.mode);
    }
    code.ResizePages();
    // Two conventions meet here: the frame set's rectangle names its last pixels, 319 and 239,
    // while the client area's right and bottom, 320 and 230, lie one past the last pixel.
    EXPECT_EQ(code.m_frameset.GetObjectRect(), qe::CRect(0, 0, 319, 239));
    EXPECT_EQ(code.GetClientArea(), qe::CRect(0, 20, 320, 230));
    for (const Case& c : cases) {
        CPageCodeWnd* page = code.GetPage(c.name);
        EXPECT_EQ(qe::CRect(page->m_x, page->m_y, page->m_width, page->m_height), c.after)
            << std::string(c.name, c.name + wcslen(c.name));
    }
}

TEST(PageModelTest, ControlsGoToTheListOfTheirKind)
{
    CPageCode code;
    CPageCodeWnd* main = AddPage(code, L"Main", 0, 0, 100, 100);
    AddPage(code, L"Main", 0, 0, 50, 50);
    EXPECT_EQ(code.GetPage(L"Main"), main) << "the first page of the name";
    // A second page may carry the same name. A search by name never reaches it, so it is fetched
    // by index.
    EXPECT_EQ(code.GetPage(1)->m_width, 50);
    EXPECT_EQ(code.GetPage(2), nullptr);
    EXPECT_EQ(code.GetPage(-1), nullptr);

    ASSERT_TRUE(code.AddPageObj(L"Main", L"", Control(PAGEOBJ_TREND, L"T")));
    ASSERT_TRUE(code.AddPageObj(L"Main", L"", Control(PAGEOBJ_LINE, L"L")));
    ASSERT_TRUE(code.AddPageObj(L"Main", L"", Control(PAGEOBJ_EDIT, L"E1")));
    ASSERT_TRUE(code.AddPageObj(L"Main", L"", Control(PAGEOBJ_EDIT, L"E2")));
    // Lists are shared by related kinds: the trend lands in the chart list and the line in the
    // static list.
    EXPECT_EQ(main->m_chartList.GetCount(), 1u);
    EXPECT_EQ(main->m_staticList.GetHead()->m_owner, main);
    // GetEditIndex counts from 0 but GetEditName from 1, so E2 has index 1 and number 2. Add one
    // before passing the result of the first to the second.
    EXPECT_EQ(main->GetEditIndex(L"E2"), 1);
    EXPECT_EQ(main->GetEditName(2), L"E2");
    EXPECT_EQ(main->GetEditName(0), L"");
    EXPECT_EQ(main->GetEditName(3), L"");

    // This exact text addresses the frame set instead of a page.
    ASSERT_TRUE(code.AddPageObj(L"Frame set", L"", Control(PAGEOBJ_BUTTON, L"B")));
    EXPECT_EQ(code.m_frameset.m_buttonList.GetCount(), 1u);
    // A refused object stays with the caller. The unique_ptr keeps it and lends it to each call
    // that is expected to fail.
    std::unique_ptr<CPageCodeObj> stray(Control(PAGEOBJ_BUTTON, L"B"));
    EXPECT_FALSE(code.AddPageObj(L"frame set", L"", stray.get())) << "other letter case names a page";
    EXPECT_FALSE(code.AddPageObj(L"", L"", stray.get()));
    EXPECT_FALSE(code.AddPageObj(L"Main", L"", nullptr));

    // Put up only now, so the refusals above do not count. Adding and removing an event object
    // each report one program error, which makes two texts.
    ProgramErrorCatcher catcher;
    std::unique_ptr<CPageCodeObj> event(CPageCode::CreatePageObj(PAGEOBJ_EVENT));
    EXPECT_FALSE(code.AddPageObj(L"Main", L"", event.get()));
    EXPECT_FALSE(code.RemovePageObj(main, event.get()));
    EXPECT_EQ(catcher.texts.size(), 2u);

    EXPECT_TRUE(code.RemovePageObj(main, stray.get())) << "not on the page: true, nothing deleted";
    EXPECT_EQ(stray->m_name, L"B");
    // E1 was the head of the list, so E2 moves up from index 1 to 0.
    EXPECT_TRUE(code.RemovePageObj(main, main->m_editList.GetHead()));
    EXPECT_EQ(main->GetEditIndex(L"E2"), 0);
    EXPECT_FALSE(code.RemovePage(nullptr));
    // From here on main must not be used. The other page called Main is the one that remains.
    EXPECT_TRUE(code.RemovePage(main));
    EXPECT_EQ(code.GetPagesNum(), 1);
}

TEST(PageModelTest, IteratorVisitsControlListsInOrderWithoutActions)
{
    CPageCodeWnd page;
    EXPECT_TRUE(Names(page).empty());
    page.m_actionList.AddTail(Control(PAGEOBJ_ACTION, L"act"));
    EXPECT_TRUE(Names(page).empty()) << "actions are never returned";
    // The lists are filled out of order on purpose. The iterator goes by list, static, edit,
    // button, chart and then progress, and keeps the order of insertion within a list.
    page.m_progressList.AddTail(Control(PAGEOBJ_PROGRESS, L"progress"));
    page.m_buttonList.AddTail(Control(PAGEOBJ_BUTTON, L"button"));
    page.m_staticList.AddTail(Control(PAGEOBJ_STRING, L"text"));
    page.m_staticList.AddTail(Control(PAGEOBJ_LINE, L"line"));
    page.m_editList.AddTail(Control(PAGEOBJ_EDIT, L"edit"));
    page.m_chartList.AddTail(Control(PAGEOBJ_TREND, L"trend"));
    page.m_chartList.AddTail(Control(PAGEOBJ_CHART, L"chart"));
    EXPECT_EQ(Names(page),
              (std::vector<std::wstring>{L"text", L"line", L"edit", L"button", L"trend", L"chart", L"progress"}));

    // The default stacking order goes by kind and not by list: the line gets 1 although the text
    // stands before it in the same list, and the chart comes before the trend. Numbering starts at
    // 1.
    page.AttribDefOrder();
    // Uses a new iterator for each question, since an iterator that has run to its end yields
    // nothing more. An unknown name gives -1, which no expectation below accepts.
    auto order = [&page](const wchar_t* name) {
        CPageCodeWndControlIterator it(page);
        while (CPageCodeObj* c = it.GetNextControl())
            if (c->m_name == name)
                return c->m_zOrder;
        return -1;
    };
    EXPECT_EQ(order(L"line"), 1);
    EXPECT_EQ(order(L"button"), 2);
    EXPECT_EQ(order(L"text"), 3);
    EXPECT_EQ(order(L"chart"), 4);
    EXPECT_EQ(order(L"trend"), 5);
    EXPECT_EQ(order(L"edit"), 6);
    EXPECT_EQ(order(L"progress"), 7);
    EXPECT_TRUE(page.ExistsLocalKey(0));
    EXPECT_FALSE(page.ExistsLocalKey(5));
}

TEST(PageModelTest, ResetKeepsLanguagesStringsAndFrameSet)
{
    CPageCode code;
    CPageProcManager procs;
    BuildFixture(code, procs);
    code.m_frameset.m_staticList.AddTail(Control(PAGEOBJ_STRING, L"Clock"));
    // Switched on first, so that finding it off after the reset proves a change.
    code.SetFrameSetEnable(true);
    code.Reset();
    EXPECT_EQ(code.GetPagesNum(), 0);
    EXPECT_TRUE(code.m_actions.IsEmpty());
    EXPECT_FALSE(code.GetFrameSetEnable());
    EXPECT_FALSE(code.m_bitmapsOnTarget);
    EXPECT_TRUE(code.m_downloadOnlyUsedBitmaps);
    EXPECT_EQ(code.GetNumLanguages(), 2);
    EXPECT_EQ(code.m_stringTable.GetStringNum(), 2u);
    EXPECT_EQ(code.m_frameset.m_staticList.GetCount(), 1u);
    // The margin comes from the fixture and outlives the reset, as does the control added above.
    EXPECT_EQ(code.m_frameset.m_topMargin, 20);
    EXPECT_EQ(code.m_enums.FindLang(1), 1) << "the enumerations keep the project's languages";
}

TEST(PageModelTest, LanguagesByNameAndId)
{
    CPageCode code;
    ASSERT_TRUE(code.AddLanguage(1, L"Italiano"));
    ASSERT_TRUE(code.AddLanguage(0, L"English"));
    std::vector<std::wstring> names;
    code.GetLangList(names);
    // The names come in the order of their ids, 0 before 1, although Italiano was added first. An
    // empty vector grows to fit.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"English", L"Italiano"}));
    names = {L"a", L"b", L"c"};
    code.GetLangList(names);
    // The vector is overwritten from the front but never shortened, so a caller reusing one has to
    // go by the number of languages and not by its size.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"English", L"Italiano", L"c"})) << "other elements stay";
    EXPECT_EQ(code.GetLangName(1), L"Italiano");
    EXPECT_EQ(code.GetLangName(5), L"");
    EXPECT_FALSE(code.RemoveLanguage(L"Deutsch"));
    EXPECT_TRUE(code.RemoveLanguage(1));
    EXPECT_FALSE(code.RemoveLanguage(1));
    // Removing a language from the project also removes it from the enumerations, where -1 means
    // not found.
    EXPECT_EQ(code.m_enums.FindLang(1), -1);
    EXPECT_EQ(code.GetNumLanguages(), 1);
}

TEST(PageModelTest, OnClickBecomesOnPress)
{
    CPageCode code;
    CPageCodeWnd* page = AddPage(code, L"P", 0, 0, 10, 10);
    CPageCodeObj* converted = Control(PAGEOBJ_BUTTON, L"B1");
    converted->SetEventCode(L"OnClick", L"P1");
    // Gives the button both events. The conversion lets the OnClick code win, so P2 is dropped and
    // a single OnPress with P1 is left.
    converted->SetEventCode(L"OnPress", L"P2");
    CPageCodeObj* empty = Control(PAGEOBJ_BUTTON, L"B2");
    empty->SetEventCode(L"OnClick", L"");
    page->m_buttonList.AddTail(converted);
    page->m_buttonList.AddTail(empty);
    CPageCodeObj* frameButton = Control(PAGEOBJ_BUTTON, L"F");
    frameButton->SetEventCode(L"OnClick", L"P3");
    code.m_frameset.m_buttonList.AddTail(frameButton);

    EXPECT_TRUE(code.ConvertEventsFromOnClickToOnPress());
    ASSERT_EQ(converted->m_events.GetCount(), 1u);
    EXPECT_EQ(converted->GetEventCode(L"OnPress"), L"P1");
    EXPECT_EQ(empty->m_events.GetCount(), 1u) << "an empty OnClick stays";
    EXPECT_EQ(frameButton->GetEventCode(L"OnClick"), L"P3") << "the frame set is not converted";
    // The converted button B1 is enough for a true answer.
    EXPECT_TRUE(code.HasAlmostOneOnPressEvents());
    // A second run finds only the empty OnClick of B2 on the page, converts nothing and answers
    // false.
    EXPECT_FALSE(code.ConvertEventsFromOnClickToOnPress());
}

TEST(PageModelTest, KeywordsOfTheOldPageSource)
{
    const wchar_t* const* keywords = CPageCodeObj::GetKeywords();
    // The table carries no length and ends with a null pointer, so it is counted by walking to
    // that end. With 42 entries, 41 is the last index that may be read as a text.
    int count = 0;
    while (keywords[count])
        ++count;
    EXPECT_EQ(count, 42);
    EXPECT_STREQ(keywords[0], L"MSG_ID");
    EXPECT_STREQ(keywords[41], L"TREND");
    EXPECT_EQ(CPageCodeObj::GetIndentString(3), L"\t\t\t");
}

} // namespace
