// The page view's rules on the HMI example's page Main: spacing, z-order, zoom, paste mode and Escape, align as an
// undoable change, the background's shades, and drops by the drag's own data (handles, the tree's bitmaps).
#include <filesystem>

#include <gtest/gtest.h>

#include "PageEditorFixture.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/DragPayloads.h"
#include "QeHmiTest/QuietPropGridView.h"
#include "QeInspector/PropertiesGrid.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"

using namespace skevora;
using pagetest::PageEditorTest;

namespace {
constexpr WORD kLeft = 256, kTop = 2;

// Four property grid windows that answer every request.
struct QuietViews {
    hmitest::QuietPropGridView views[4];
};

class PageViewTest : public PageEditorTest {
protected:
    void SetUp() override
    {
        PageEditorTest::SetUp();
        document = &OpenDocument(main);
        view = &OpenView(*document);
        page = &view->PageWnd();
    }
    // A rectangle at (x, y) of that size, selected with the others.
    CPageObj* Rect(int x, int y, int width, int height)
    {
        CPageObj* rect = Insert(*view, 128, 150, 150);
        EXPECT_NE(rect, nullptr);
        page->MoveObject(rect, kLeft, x);
        page->MoveObject(rect, kTop, y);
        page->SetObjWidth(rect, width);
        page->SetObjHeight(rect, height);
        return rect;
    }
    void Select(std::initializer_list<CPageObj*> objects)
    {
        page->RemoveAllSelections(nullptr);
        for (CPageObj* object : objects)
            page->SelectObject(object, true);
    }
    CPageObj* Named(const std::wstring& name)
    {
        for (CPageObj* object : page->GetObjList())
            if (object->GetName() == name)
                return object;
        return nullptr;
    }

    CPageBuilderDoc* document = nullptr;
    CPageBuilderViewCore* view = nullptr;
    CPageWndCore* page = nullptr;
};
} // namespace

TEST_F(PageViewTest, SpacingKeepsTheEndsAndNeverCrossesTheFirstObject)
{
    struct Case {
        const char* why;
        bool across;
        int a[4], b[4], c[4]; // x, y, width, height
        int expected;         // b's new left (across) or top (down); -1: nothing moves
    };
    const Case cases[] = {
        {"even spacing across", true, {0, 100, 10, 10}, {15, 100, 10, 10}, {100, 100, 10, 10}, 49},
        {"the middle wider than the gap stops at the first's right edge",
         true,
         {0, 100, 10, 10},
         {20, 100, 60, 10},
         {40, 100, 10, 10},
         9},
        {"overlapping objects leave no gap: nothing moves",
         false,
         {150, 0, 10, 10},
         {150, 5, 10, 10},
         {150, 8, 10, 10},
         -1},
        {"down never above the first's top", false, {150, 0, 10, 30}, {150, 10, 10, 10}, {150, 40, 10, 10}, 29},
    };
    for (const Case& c : cases) {
        CPageObj* a = Rect(c.a[0], c.a[1], c.a[2], c.a[3]);
        CPageObj* b = Rect(c.b[0], c.b[1], c.b[2], c.b[3]);
        CPageObj* last = Rect(c.c[0], c.c[1], c.c[2], c.c[3]);
        Select({a, b, last});
        EXPECT_TRUE(view->GetCommandState(c.across ? ID_SPACE_ACROSS : ID_SPACE_DOWN).enabled) << c.why;
        const int before = c.across ? b->GetLeftPosX() : b->GetTopPosY();
        view->OnCommand(c.across ? ID_SPACE_ACROSS : ID_SPACE_DOWN);
        EXPECT_EQ(c.across ? b->GetLeftPosX() : b->GetTopPosY(), c.expected < 0 ? before : c.expected) << c.why;
        EXPECT_EQ(a->GetLeftPosX(), c.a[0]) << c.why;
        EXPECT_EQ(last->GetLeftPosX(), c.c[0]) << c.why;
        EXPECT_EQ(last->GetTopPosY(), c.c[1]) << c.why;
        for (CPageObj* object : {a, b, last}) {
            page->SelectObject(object, false);
            page->DeleteSelectedObjs();
        }
    }
    Select({Named(L"Title"), Named(L"Setpoint")});
    EXPECT_FALSE(view->GetCommandState(ID_SPACE_ACROSS).enabled);
    EXPECT_TRUE(view->GetCommandState(ID_ALIGN_LEFT).enabled);
}

TEST_F(PageViewTest, SendToBackAndBringToFrontRenumberBothGroupsInTheirOrder)
{
    CPageObj* a = Rect(10, 100, 20, 20);
    CPageObj* b = Rect(40, 100, 20, 20);
    CPageObj* c = Rect(70, 100, 20, 20);
    ASSERT_LT(a->GetOrder(), b->GetOrder());
    ASSERT_LT(b->GetOrder(), c->GetOrder());
    Select({c, b});
    ASSERT_TRUE(view->OnCommand(ID_SEND_TO_BACK));
    EXPECT_EQ(b->GetOrder(), 1);
    EXPECT_EQ(c->GetOrder(), 2);
    EXPECT_GT(a->GetOrder(), 2);
    EXPECT_EQ(c->GetCodeObjData()->m_zOrder, 2);
    ASSERT_TRUE(view->OnCommand(ID_BRING_TO_FRONT));
    const int count = int(page->GetObjList().size());
    EXPECT_EQ(b->GetOrder(), count - 1);
    EXPECT_EQ(c->GetOrder(), count);
    EXPECT_TRUE(document->IsModified());
    page->RemoveAllSelections(nullptr);
    EXPECT_FALSE(view->GetCommandState(ID_SEND_TO_BACK).enabled);
}

TEST_F(PageViewTest, ZoomStopsAtOneAndTenWithoutTouchingTheProfile)
{
    page->SetGridDimension({10, 10});
    EXPECT_FALSE(view->OnCommand(ID_PAGE_ZOOM_IN));
    page->SetGridDimension({1, 1});
    EXPECT_FALSE(view->OnCommand(ID_PAGE_ZOOM_OUT));
    EXPECT_FALSE(profile->HasKey(L"Settings", L"GridDimX"));
    EXPECT_TRUE(view->OnCommand(ID_PAGE_ZOOM_IN));
    EXPECT_EQ(page->GetGridDimension(), (CSize{2, 2}));
    EXPECT_EQ(profile->GetInt(L"Settings", L"GridDimX", 0), 2);
    EXPECT_EQ(profile->GetInt(L"Settings", L"GridDimY", 0), 2);
}

TEST_F(PageViewTest, EscapeDropsAPendingPasteAndAnInsertTool)
{
    page->SelectObject(Named(L"Title"), false);
    ASSERT_TRUE(view->OnCommand(ID_EDIT_COPY));
    ASSERT_TRUE(view->OnCommand(ID_EDIT_PASTE));
    EXPECT_TRUE(view->HasPasteList());
    EXPECT_EQ(page->GetInsertMode(), INSERT_PASTE);
    view->OnKeyDown(VK_ESCAPE_KEY, 1, 0);
    EXPECT_FALSE(view->HasPasteList());
    EXPECT_EQ(page->GetInsertMode(), INSERT_NONE);
    // A later click selects what it hits.
    CPageObj* setpoint = Named(L"Setpoint");
    const CRect box = setpoint->GetRect();
    EXPECT_EQ(view->OnObjClick(1, box.left, box.top, setpoint), setpoint);
    EXPECT_EQ(view->GetAnnouncedObject(), setpoint);

    // A pasted copy lands at the click, under a name of its own (where the copy, as wide as its model says, fits on
    // the page).
    ASSERT_TRUE(view->OnCommand(ID_EDIT_PASTE));
    CPageObj* copy = Click(*view, 100, 200);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetName(), L"Title");
    // Snapped down to the page's character cell (6 x 8).
    EXPECT_EQ(copy->GetPosition(), (CPoint{96, 200}));

    view->StartInsert(2048);
    EXPECT_TRUE(view->GetCommandState(ID_INSERT_EDIT).checked);
    // A click outside the page inserts nothing and keeps the tool.
    EXPECT_EQ(view->OnObjClick(1, 5000, 5000, nullptr), nullptr);
    EXPECT_EQ(view->GetPendingKind(), 2048);
    view->OnKeyDown(VK_ESCAPE_KEY, 1, 0);
    EXPECT_EQ(view->GetPendingKind(), 0);
    EXPECT_EQ(page->GetInsertMode(), INSERT_NONE);
}

// Align, same size and spacing are changes: the page is modified and an undo step brings the old places back.
TEST_F(PageViewTest, AlignMarksThePageModifiedAndUndoes)
{
    CPageObj* title = Named(L"Title");
    CPageObj* setpoint = Named(L"Setpoint");
    const int left = setpoint->GetLeftPosX();
    document->SetModifiedFlag(false);
    const int steps = document->History().GetCount();
    Select({title, setpoint});
    ASSERT_TRUE(view->OnCommand(ID_ALIGN_LEFT));
    EXPECT_EQ(setpoint->GetLeftPosX(), title->GetLeftPosX());
    EXPECT_TRUE(document->IsModified());
    EXPECT_EQ(document->History().GetCount(), steps + 1);
    ASSERT_TRUE(view->OnCommand(ID_EDIT_UNDO));
    EXPECT_EQ(Named(L"Setpoint")->GetLeftPosX(), left);
}

TEST_F(PageViewTest, BackgroundShadesHoldWithinTheByteAndTheMarginsShow)
{
    EXPECT_EQ(LightShade(0xF8F0C0), 0xFFFACAu);
    EXPECT_EQ(DarkShade(0x10200A), 0x000C00u);
    EXPECT_EQ(LightShade(0x000000), 0x0A0A0Au);
    pm->GetPageCode().m_frameset.m_topMargin = 10;
    pm->GetPageCode().m_frameset.m_leftMargin = 0;
    const EraseAreas areas = view->ComputeErase(0xF0F0F0);
    EXPECT_EQ(areas.light, 0xFAFAFAu);
    EXPECT_EQ(areas.dark, 0xDCDCDCu);
    EXPECT_EQ(areas.screen.Width(), 320);
    ASSERT_EQ(areas.margins.size(), 1u);
    EXPECT_EQ(areas.margins[0].Height(), 10);
}

TEST_F(PageViewTest, DropsAssignByTypeBitAndTakeOnlyTheDragsOwnData)
{
    DragHandles handles;
    auto* counter = dynamic_cast<CPlcVar*>(pm->GetGlobalVar(L"Counter"));
    ASSERT_NE(counter, nullptr);
    const auto variable = MakePlcObjData(handles.Register(counter, kClpPlcObj), L"Counter");
    // On an existing edit box only "Variable" changes.
    CPageObj* setpoint = Named(L"Setpoint");
    const std::size_t objects = page->GetObjList().size();
    const CPoint at(setpoint->GetLeftPosX() + setpoint->GetDimension().cx / 2,
                    setpoint->GetTopPosY() + setpoint->GetDimension().cy / 2);
    ASSERT_EQ(page->GetObjFromPos(at), setpoint) << at.x << "," << at.y;
    ASSERT_TRUE(view->CanDropData(*variable));
    EXPECT_EQ(view->DropData(*variable, at.x, at.y), 1);
    EXPECT_EQ(setpoint->GetPropertyValue(L"Variable"), L"Counter");
    EXPECT_EQ(page->GetObjList().size(), objects);
    EXPECT_TRUE(host->dialogs.kindQuestions.empty());
    // A variable that is neither the page's, a global nor on a data block is refused.
    std::unique_ptr<CPlcVar> stranger(new CPlcVar(L"Stranger", L"INT"));
    const auto strangerData = MakePlcObjData(handles.Register(stranger.get(), kClpPlcObj), L"Stranger");
    EXPECT_FALSE(view->CanDropData(*strangerData));
    EXPECT_EQ(view->DropData(*strangerData, 10, 220), 0);

    // A device parameter of type STRING on an empty spot: the kind asked, an edit box bound to "@dev.par".
    auto device = std::make_unique<CDeviceParam>();
    device->SetDevName(L"dev");
    device->SetDevId(1);
    CParameter parameter;
    parameter.SetName(L"par");
    parameter.SetTypeTarg(L"string");
    parameter.SetParentDeviceId(1);
    parameter.SetStrSize(0);
    device->AddParam(parameter);
    parameter.SetName(L"long");
    parameter.SetStrSize(12);
    device->AddParam(parameter);
    CDeviceParam* added = pm->GetDevices().AddDevice(std::move(device));
    ASSERT_NE(added, nullptr);
    const auto short_ = MakeParamData(handles.Register(&added->GetParam(0), kClpParam));
    EXPECT_EQ(view->DropData(*short_, 60, 150), 1);
    ASSERT_EQ(host->dialogs.kindQuestions.size(), 1u);
    EXPECT_EQ(host->dialogs.kindQuestions[0], (std::pair<int, bool>{17, true}));
    CPageObj* edit = view->GetAnnouncedObject();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetType(), 2048);
    EXPECT_EQ(edit->GetPropertyValue(L"Variable"), L"@dev.par");
    EXPECT_EQ(edit->GetPropertyValue(L"Number of chars"), L"3");
    const auto long_ = MakeParamData(handles.Register(&added->GetParam(1), kClpParam));
    EXPECT_EQ(view->DropData(*long_, 120, 150), 1);
    EXPECT_EQ(view->GetAnnouncedObject()->GetPropertyValue(L"Number of chars"), L"12");
    // Cancel in the kind question inserts nothing.
    host->dialogs.objectKind = 0;
    const std::size_t before = page->GetObjList().size();
    EXPECT_EQ(view->DropData(*long_, 200, 120), 0);
    EXPECT_EQ(page->GetObjList().size(), before);

    // A text that is not the tree's inserts nothing, whatever the clipboard holds; the tree's bitmap an image.
    auto clipboardText = std::make_shared<qe::DataObject>();
    clipboardText->SetText(qe::CF_UNICODETEXT, L"BMP::Logo");
    qe::Clipboard::Process().SetDataObject(clipboardText);
    qe::DataObject plain;
    plain.SetText(qe::CF_UNICODETEXT, L"hello");
    EXPECT_FALSE(view->CanDropData(plain));
    EXPECT_EQ(view->DropData(plain, 200, 60), 0);
    EXPECT_FALSE(view->CanDropData(*clipboardText));
    EXPECT_EQ(view->DropData(*clipboardText, 200, 60), 0);
    EXPECT_EQ(page->GetObjList().size(), before);
    const auto bitmap = MakeTreeResourceData(L"BMP::Logo");
    EXPECT_EQ(view->DropData(*bitmap, 200, 60), 1);
    EXPECT_EQ(view->GetAnnouncedObject()->GetType(), 256);
    EXPECT_EQ(view->GetAnnouncedObject()->GetPropertyValue(L"Bitmap"), L"Logo");
    EXPECT_FALSE(view->CanDropData(*MakeTreeResourceData(L"BMP::NoSuchBitmap")));

    // Handles the lists no longer hold, or of another kind, are refused.
    handles.Reset();
    EXPECT_FALSE(view->CanDropData(*variable));
    EXPECT_EQ(view->DropData(*short_, 60, 200), 0);
    qe::DataObject forged;
    forged.SetHandle(qe::RegisterClipboardFormat(kClpParam), handles.Register(counter, kClpPlcObj));
    EXPECT_EQ(ParamOf(forged), nullptr);
}

// The property grids follow the page through an undo: the chart they show is rebuilt, and they never read the one
// that went (valgrind and ASan runs of this test see no invalid read).
TEST_F(PageViewTest, UndoWithTheGridsBoundToAChartLeavesNothingDangling)
{
    QuietViews views;
    std::vector<std::unique_ptr<CPropertiesGrid>> grids;
    CPropertiesPaneCore pane;
    for (int i = 0; i < 4; ++i) {
        grids.push_back(std::make_unique<CPropertiesGrid>(views.views[i]));
        pane.SetGrid(i, grids.back().get());
    }
    PageEditorPanes panes{&pane, {}, {}};
    host->main.frame = [&](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) {
        HandlePageEditorMessage(panes, message, wParam, lParam);
    };
    CPageObj* chart = Insert(*view, 4, 100, 120);
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(grids[0]->GetObject(), chart);
    ASSERT_TRUE(chart->SetPropertyValue(L"Name", L"Plot"));
    ASSERT_TRUE(view->OnCommand(ID_EDIT_UNDO));
    // The grids show the page's frame object after the reload, or nothing; never the old chart.
    for (auto& grid : grids)
        EXPECT_NE(grid->GetObject(), chart);
    EXPECT_TRUE(pane.RefreshProperties());
    ASSERT_TRUE(view->OnCommand(ID_EDIT_REDO));
    EXPECT_TRUE(pane.RefreshProperties());
    host->main.frame = nullptr;
}
