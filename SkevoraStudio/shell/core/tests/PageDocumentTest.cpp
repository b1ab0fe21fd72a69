// The page document on the HMI example: opening by handle, the working copy, snapshots, undo and redo, commit,
// the selection order, the frame resize guard, the value lists and the browse buttons' dialogs.
#include <gtest/gtest.h>

#include "PageEditorFixture.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeScreenWidgets/PageObjSelectable.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "os/HandleTable.h"

using namespace skevora;
using pagetest::PageEditorTest;

namespace {
std::wstring PageXml(CPageCodeWnd* page)
{
    CUndoRedoList list;
    list.InsertPageSnapshot(page);
    return list.GetSnapshot(0);
}
} // namespace

TEST_F(PageEditorTest, OpeningTakesOnlyHandlesOfPagesAndTheFrameSet)
{
    CPageBuilderDoc document(*host);
    // Not a page document's suffix, a control's handle: the framework's default.
    EXPECT_EQ(document.OnOpenDocument(L"/prj/12.$$STR$$"), PageOpenResult::Default);
    CPageCodeObj* title = main->m_staticList.GetHead();
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(document.OnOpenDocument(host->paths.MakeDocumentPath(L"/prj/", title, 0)), PageOpenResult::Default);
    // 0, a made-up number and a dropped handle name nothing.
    EXPECT_EQ(document.OnOpenDocument(L"/prj/0.$$PAG$$"), PageOpenResult::Failed);
    EXPECT_EQ(document.OnOpenDocument(L"/prj/123456.$$PAG$$"), PageOpenResult::Failed);
    const std::wstring path = host->paths.MakeDocumentPath(L"/prj/", main, 0);
    host->paths.Drop(main);
    EXPECT_EQ(document.OnOpenDocument(path), PageOpenResult::Failed);
    EXPECT_EQ(document.GetWorkingObject(), nullptr);

    // The page itself, with the suffix in any case: a copy, the same XML, no undo step yet.
    std::wstring upper = host->paths.MakeDocumentPath(L"/prj/", main, 0);
    upper.replace(upper.size() - 8, 8, L".$$pag$$");
    EXPECT_EQ(document.OnOpenDocument(upper), PageOpenResult::Opened);
    EXPECT_NE(document.GetWorkingObject(), main);
    EXPECT_EQ(PageXml(document.GetWorkingObject()), PageXml(main));
    EXPECT_FALSE(document.CanUndo());
    EXPECT_EQ(document.History().GetCount(), 1);
    EXPECT_EQ(document.GetTitle(), L"Main");
    document.SetModifiedFlag(true);
    EXPECT_EQ(document.GetTitle(), L"Main*");

    CPageBuilderDoc frameset(*host);
    EXPECT_EQ(frameset.OnOpenDocument(host->paths.MakeDocumentPath(L"/prj/", pm->GetFrameset(), 0)),
              PageOpenResult::Opened);
    EXPECT_TRUE(frameset.IsFrameset());
}

TEST_F(PageEditorTest, AnEditBoxInsertedByClickCommitsUndoesAndRedoes)
{
    CPageBuilderDoc& document = OpenDocument(main);
    CPageBuilderViewCore& view = OpenView(document);
    const int lastOrder = view.PageWnd().GetLastOrderNum();
    const std::wstring before = PageXml(document.GetWorkingObject());
    const std::size_t objects = view.PageWnd().GetObjList().size();

    EXPECT_EQ(document.GetVarType(L"Setpoint"), L"INT");
    EXPECT_EQ(document.GetVarType(L"Counter"), L"UDINT");
    CPageObj* object = Insert(view, 2048, 200, 150);
    ASSERT_NE(object, nullptr);
    auto* model = dynamic_cast<CPageCodeEdit*>(object->GetCodeObjData());
    ASSERT_NE(model, nullptr);
    // The code object's defaults; the edit box then sizes itself in whole cells of its font (the widget's rule).
    EXPECT_EQ(model->m_spareText, L"val");
    EXPECT_EQ(model->m_borderWidth, 1);
    EXPECT_EQ(model->m_borderColour, 0u);
    EXPECT_EQ(object->GetDimension(), (CSize(model->m_width, model->m_height)));
    EXPECT_EQ(model->m_refresh, L"TRUE");
    EXPECT_EQ(model->m_zOrder, lastOrder + 1);
    EXPECT_EQ(model->m_name.rfind(L"Edit", 0), 0u) << model->m_name;
    for (CPageObj* other : view.PageWnd().GetObjList())
        EXPECT_TRUE(other == object || other->GetName() != model->m_name) << other->GetName();
    // Committed into the working copy, announced, modified, one undo step (the two recorders keep one).
    EXPECT_NE(document.GetWorkingObject()->m_editList.Find(model), nullptr);
    EXPECT_EQ(view.GetAnnouncedObject(), object);
    EXPECT_FALSE(host->Sent(WM_PAGEWND_SELECTPAGE).empty());
    EXPECT_FALSE(host->Sent(WM_HMI_SET_MODIFIED).empty());
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.History().GetCount(), 2);
    const std::wstring after = PageXml(document.GetWorkingObject());
    const std::wstring name = model->m_name;

    // Undo and redo give the page's XML back exactly; the page window follows.
    ASSERT_TRUE(view.OnCommand(ID_EDIT_UNDO));
    EXPECT_EQ(PageXml(document.GetWorkingObject()), before);
    EXPECT_EQ(view.PageWnd().GetObjList().size(), objects);
    ASSERT_TRUE(view.OnCommand(ID_EDIT_REDO));
    EXPECT_EQ(PageXml(document.GetWorkingObject()), after);
    EXPECT_FALSE(document.CanRedo());

    // Not in the project until written back; then there.
    EXPECT_EQ(main->m_editList.GetCount() + 1, document.GetWorkingObject()->m_editList.GetCount());
    ASSERT_TRUE(document.SaveModified());
    EXPECT_NE(main->m_editList.FindEl(name), nullptr);
    EXPECT_EQ(main->m_editList.GetCount(), document.GetWorkingObject()->m_editList.GetCount());
    EXPECT_FALSE(document.IsModified());
    EXPECT_EQ(document.GetTitle(), L"Main");
}

TEST_F(PageEditorTest, InsertedAndDeletedBeforeACommitLeavesTheModelAlone)
{
    CPageBuilderDoc& document = OpenDocument(main);
    const std::wstring before = PageXml(document.GetWorkingObject());
    auto* model = new CPageCodeEdit;
    model->m_name = L"Gone";
    ASSERT_TRUE(document.AddInsertedObject(model));
    ASSERT_TRUE(document.AddDeletedObject(model));
    document.CommitObjectChanges();
    EXPECT_EQ(PageXml(document.GetWorkingObject()), before);
    EXPECT_FALSE(document.AddInsertedObject(nullptr));
    EXPECT_FALSE(document.AddDeletedObject(nullptr));
}

TEST_F(PageEditorTest, ANewSelectionOrderShiftsTheFollowingOnesUpToTheFirstGap)
{
    CPageBuilderDoc& document = OpenDocument(main);
    CPageBuilderViewCore& view = OpenView(document);
    std::vector<CPageObjSelectable*> boxes;
    for (int i = 0; i < 5; ++i) {
        auto* box = dynamic_cast<CPageObjSelectable*>(Insert(view, 2048, 10 + 30 * i, 200));
        ASSERT_NE(box, nullptr);
        boxes.push_back(box);
    }
    // The example's own selectables keep orders out of the way.
    for (CPageObj* object : view.PageWnd().GetObjList())
        if (auto* s = dynamic_cast<CPageObjSelectable*>(object))
            s->SetSelectionOrder(100 + s->GetSelectionOrder());
    const int orders[] = {1, 2, 3, 5};
    for (int i = 0; i < 4; ++i)
        boxes[std::size_t(i)]->SetSelectionOrder(orders[i]);
    document.SetModifiedFlag(false);
    document.SetSelectionOrder(boxes[4], 2);
    EXPECT_EQ(boxes[4]->GetSelectionOrder(), 2);
    EXPECT_EQ(boxes[0]->GetSelectionOrder(), 1);
    EXPECT_EQ(boxes[1]->GetSelectionOrder(), 3);
    EXPECT_EQ(boxes[2]->GetSelectionOrder(), 4);
    EXPECT_EQ(boxes[3]->GetSelectionOrder(), 5);
    EXPECT_TRUE(document.IsModified());
    // Written into the models.
    EXPECT_EQ(static_cast<CPageCodeEdit*>(boxes[1]->GetCodeObjData())->m_tabOrder, 3);
}

TEST_F(PageEditorTest, ResizingTheFrameRefusesWhileAnotherPageIsModifiedAndClosesNothing)
{
    CPageBuilderDoc& frames = OpenDocument(pm->GetFrameset());
    CPageBuilderDoc& page = OpenDocument(main);
    page.SetModifiedFlag(true);
    EXPECT_FALSE(frames.ResizeChildWnd(L"TopDim", 10));
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0], L"You need to save all modified documents before continue.");
    EXPECT_TRUE(host->closed.empty());
    EXPECT_EQ(pm->GetPageCode().m_frameset.m_topMargin, 0);

    page.SetModifiedFlag(false);
    EXPECT_TRUE(frames.ResizeChildWnd(L"TopDim", 10));
    EXPECT_EQ(host->closed, std::vector<CPageBuilderDoc*>{&page});
}

TEST_F(PageEditorTest, ValueListsOfTheDropDownProperties)
{
    CPageBuilderDoc& document = OpenDocument(main);
    int count = -1;
    auto names = [&](const wchar_t* property) {
        std::vector<std::pair<int, std::wstring>> rows;
        const PROP_VAL* records = document.GetPropertyValues(property, count);
        for (int i = 0; records && i < count; ++i)
            rows.emplace_back(records[i].value, PropValName(records[i]));
        return rows;
    };
    using Rows = std::vector<std::pair<int, std::wstring>>;
    // The empty entry first, then the project's bitmaps in name order, numbered from 1.
    EXPECT_EQ(names(L"Bitmap"), (Rows{{0, L""}, {1, L"LampOff"}, {2, L"LampOn"}, {3, L"Logo"}}));
    EXPECT_EQ(names(L"Format time"), (Rows{{0, L"ss"}, {0, L"mm.ss"}, {0, L"hh.mm"}, {0, L"hh.mm.ss"}}));
    EXPECT_EQ(names(L"Format"), (Rows{{0, L"Modes"}}));
    EXPECT_EQ(names(L"X scale"), (Rows{{0, L"FALSE"}, {1, L"TRUE"}}));
    EXPECT_EQ(names(L"Modal"), (Rows{{0, L"No"}, {1, L"Yes"}}));
    EXPECT_TRUE(names(L"Nothing of that name").empty());
    EXPECT_EQ(count, 0);
    // Without a page window there is no background image list; with one and no image on a page only "*".
    EXPECT_TRUE(names(L"Background image").empty());
    CPageBuilderViewCore& view = OpenView(document);
    (void)view;
    const Rows images = names(L"Background image");
    ASSERT_FALSE(images.empty());
    EXPECT_EQ(images[0], (std::pair<int, std::wstring>{0, L"*"}));
    CPageBuilderDoc& details = OpenDocument(pm->GetPage(L"Overload"));
    OpenView(details);
    int n = 0;
    details.GetPropertyValues(L"Background image", n);
    EXPECT_EQ(n, 1);
    // The button type "Toggle" only from button version 3.
    const std::size_t types = names(L"Type").size();
    EXPECT_EQ(types, pm->GetTargetDef().GetCtrlVersion(L"Button") >= 3 ? 2u : 1u);
}

TEST_F(PageEditorTest, BrowseButtonsOpenTheirDialogsWithTheirArguments)
{
    CPageBuilderDoc& document = OpenDocument(main);
    CPageBuilderViewCore& view = OpenView(document);
    auto& dialogs = host->dialogs;
    std::wstring value = L"*";
    CPageObj* edit = Insert(view, 2048, 200, 150);
    ASSERT_NE(edit, nullptr);

    struct Row {
        const wchar_t* property;
        ValueDialogKind kind;
        std::vector<int> args;
    };
    const Row rows[] = {
        {L"Variable", ValueDialogKind::SelectVariable, {1, 0, 1, 0, 0}},
        {L"Number of samples", ValueDialogKind::SelectVariable, {1, 0, 0, 0, 0}},
        {L"Press variable", ValueDialogKind::SelectVariable, {1, 0, 1, 0, 0}},
        {L"Visible", ValueDialogKind::SelectVariable, {0, 0, 1, 0, 1}},
        {L"String variable", ValueDialogKind::SelectVariable, {1, 1, 1, 0, 0}},
        {L"Text", ValueDialogKind::ResourceString, {}},
        {L"OnTimer", ValueDialogKind::SelectEvent, {}},
        {L"Format", ValueDialogKind::IntFormat, {0}},
    };
    for (const Row& row : rows) {
        dialogs.requests.clear();
        value = L"*";
        EXPECT_TRUE(document.BrowseValue(edit, row.property, value)) << row.property;
        ASSERT_EQ(dialogs.requests.size(), 1u) << row.property;
        EXPECT_EQ(dialogs.requests[0].kind, row.kind) << row.property;
        EXPECT_EQ(dialogs.requests[0].args, row.args) << row.property;
        EXPECT_EQ(value, L"Counter");
    }
    // Cancel keeps the value; an unknown property opens nothing.
    dialogs.confirm = false;
    value = L"old";
    EXPECT_FALSE(document.BrowseValue(edit, L"Variable", value));
    EXPECT_EQ(value, L"old");
    dialogs.requests.clear();
    EXPECT_FALSE(document.BrowseValue(edit, L"Unknown", value));
    EXPECT_TRUE(dialogs.requests.empty());
    dialogs.confirm = true;

    // Limits of an edit box whose variable has no type: message 5398, no dialog.
    view.PageWnd().SelectObject(edit, false);
    EXPECT_FALSE(document.BrowseValue(edit, L"Low limit", value));
    ASSERT_EQ(host->boxes.size(), 1u);
    EXPECT_EQ(host->boxes[0], L"Select the associated variable before setting the limits");
    EXPECT_TRUE(dialogs.requests.empty());
    // With a typed variable: the variable dialog with that one type.
    ASSERT_TRUE(edit->SetPropertyValue(L"Variable", L"Counter"));
    EXPECT_TRUE(document.BrowseValue(edit, L"High limit", value));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].types, std::vector<int>{10});

    // "Track 3" of a trend is the track index 2; a chart of control version 1 has no X label dialog.
    CPageObj* trend = Insert(view, 8, 10, 180);
    ASSERT_NE(trend, nullptr);
    dialogs.requests.clear();
    value = L"History[3]";
    EXPECT_TRUE(document.BrowseValue(trend, L"Track 3", value));
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, ValueDialogKind::TrackDefinition);
    EXPECT_EQ(dialogs.requests[0].args, std::vector<int>{2});
    EXPECT_EQ(dialogs.requests[0].lists, (std::vector<std::wstring>{L"History", L"3"}));
    EXPECT_EQ(value, L"Counter[3]");
    EXPECT_FALSE(document.BrowseValue(trend, L"Track 9", value));
    CPageObj* chart = Insert(view, 4, 60, 180);
    ASSERT_NE(chart, nullptr);
    const int version = CPageCodeChart::GetVersion();
    CPageCodeChart::SetVersion(1);
    dialogs.requests.clear();
    EXPECT_FALSE(document.BrowseValue(chart, L"X label format", value));
    CPageCodeChart::SetVersion(2);
    EXPECT_TRUE(document.BrowseValue(chart, L"X label format", value));
    CPageCodeChart::SetVersion(version);
    ASSERT_EQ(dialogs.requests.size(), 1u);
    EXPECT_EQ(dialogs.requests[0].kind, ValueDialogKind::XLabelFormat);

    // Description: line ends "\r\n" while editing, "\n" after.
    dialogs.requests.clear();
    dialogs.answer = L"a\r\nb";
    value = L"x\ny";
    EXPECT_TRUE(document.BrowseValue(nullptr, L"Description", value));
    EXPECT_EQ(value, L"a\nb");
}
