// The panes beside the page editor without windows: the four property grids bound to the announced object, the
// frame's reactions to the page editor's messages, the key actions grid's data, the library, variable, parameter
// and template lists with their sort rules, copies and drags.
#include <gtest/gtest.h>

#include "QeDeviceTunables/DeviceParam.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/QuietPropGridView.h"
#include "QeInspector/PropertiesGrid.h"
#include "QeScreenWidgets/PageFrame.h"
#include "QeScreenWidgets/PageStatic.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/ActionViewData.h"
#include "SkevoraStudio/shell/core/LibraryLists.h"
#include "SkevoraStudio/shell/core/MainFrame.h"
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"
#include "os/DrawContext.h"
#include "os/RecordingDC.h"

using namespace skevora;

namespace {

using QuietGridView = hmitest::QuietPropGridView;

// A static text that selects another object while its name is being applied, as a page editor may.
class ReentrantStatic : public CPageStatic {
public:
    // Null until a test sets it, so binding the object and reading its properties pass straight
    // through to CPageStatic.
    CPropertiesPaneCore* pane = nullptr;
    CPageObj* other = nullptr;
    // Empty until the first value is applied, then what ShowObject returned from inside that call;
    // it also keeps the attempt from being repeated.
    std::optional<bool> answer;
    bool SetPropertyValue(const std::wstring& name, const std::wstring& value) override
    {
        // The attempt is made before the base class stores the value, so the pane is asked while
        // the grid's own commit is still on the stack.
        if (pane && !answer)
            answer = pane->ShowObject(other);
        return CPageStatic::SetPropertyValue(name, value);
    }
};

// The order of the members matters: they are destroyed in reverse, so the pane goes before the
// grids it points to, and the grids go before the views they were built on.
struct Grids {
    QuietGridView views[4];
    std::unique_ptr<CPropertiesGrid> grids[4];
    CPropertiesPaneCore pane;
    Grids()
    {
        for (int i = 0; i < 4; ++i) {
            grids[i] = std::make_unique<CPropertiesGrid>(views[i]);
            // The pane gets a plain pointer; the grid stays owned by the array here.
            pane.SetGrid(i, grids[i].get());
        }
    }
};

} // namespace

TEST(PropertiesPane, FourGridsFollowTheAnnouncedObjectInTheirGroups)
{
    Grids g;
    CPageCodeString model;
    model.m_name = L"Label";
    CPageStatic label;
    label.SetCodeObjData(&model);
    ASSERT_TRUE(g.pane.ShowObject(&label));
    // Grid i shows the property group at index i: the first three grids take groups 1 to 3 and the
    // last takes group 0.
    const int groups[] = {1, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(g.grids[i]->GetObject(), &label) << i;
        EXPECT_EQ(g.grids[i]->GetGroupID(), groups[i]) << i;
    }
    EXPECT_GT(g.grids[0]->GetItemCount(), 0);
    EXPECT_TRUE(g.pane.RefreshProperties());

    // Null empties all four.
    ASSERT_TRUE(g.pane.ShowObject(nullptr));
    for (auto& grid : g.grids) {
        EXPECT_EQ(grid->GetObject(), nullptr);
        EXPECT_EQ(grid->GetItemCount(), 0);
    }
    // A missing grid stops the binding.
    g.pane.SetGrid(2, nullptr);
    // Only slot 2 is empty, yet the whole call reports failure, so a caller must set all four
    // grids before announcing an object.
    EXPECT_FALSE(g.pane.ShowObject(&label));
    EXPECT_FALSE(g.pane.RefreshProperties());
}

// Committing a value runs grid, SetPropertyValue, then ShowObject on the same pane. ShowObject
// must refuse in that window, or the grid would return from the commit to find itself bound to a
// different object.
TEST(PropertiesPane, ASelectionWhileAValueIsAppliedLeavesTheGridsBound)
{
    Grids g;
    CPageCodeString firstModel, otherModel;
    firstModel.m_name = L"First";
    otherModel.m_name = L"Other";
    ReentrantStatic first;
    first.SetCodeObjData(&firstModel);
    CPageStatic other;
    other.SetCodeObjData(&otherModel);
    ASSERT_TRUE(g.pane.ShowObject(&first));
    // Armed only after the first binding, so the one ShowObject that gets recorded is the nested
    // one.
    first.pane = &g.pane;
    first.other = &other;
    CPropertiesGrid& grid = *g.grids[0];
    // The row is looked up by name because its position depends on what the group lists; -1 means
    // it was not found and fails the assertion below.
    int nameRow = -1;
    for (int i = 0; i < grid.GetItemCount(); ++i)
        if (grid.Item(i)->name == L"Name")
            nameRow = i;
    ASSERT_GE(nameRow, 0);
    grid.SetCurSel(nameRow);
    grid.OnEditMsg(kEditorCommit, L"Renamed");
    // A value here proves that the commit reached the override; without it the refusal below would
    // be checked on nothing.
    ASSERT_TRUE(first.answer.has_value());
    EXPECT_FALSE(*first.answer);
    // All four grids are checked, not just the one being edited, since a half-done switch would
    // leave them on different objects.
    for (auto& bound : g.grids)
        EXPECT_EQ(bound->GetObject(), &first);
}

TEST(PropertiesPane, TheFrameShowsTheAnnouncedPagesActionsAndProperties)
{
    Grids g;
    CPageCodeWnd page;
    page.m_kind = PAGEOBJ_WND;
    page.m_name = L"Main";
    CPageCodeString text;
    // This owner link is the only connection between the label and the page, so the handler has to
    // go through the label's model to find the action list.
    text.m_owner = &page;
    CPageStatic label;
    label.SetCodeObjData(&text);
    std::vector<CPageCodeObjList*> shown;
    bool activeChild = false;
    // The two callbacks stand for the frame: the first records each list it is told to show, the
    // second says whether another page is active. It reads activeChild by reference, so the test
    // can change the answer later.
    PageEditorPanes panes{&g.pane, [&](CPageCodeObjList* list) { shown.push_back(list); }, [&] { return activeChild; }};

    // An object on a page: that page's actions.
    EXPECT_TRUE(HandlePageEditorMessage(panes, WM_PAGEWND_SELECTPAGE, 0, reinterpret_cast<qe::LPARAM>(&label)));
    EXPECT_EQ(shown, std::vector<CPageCodeObjList*>{&page.m_actionList});
    EXPECT_EQ(g.grids[0]->GetObject(), &label);
    // None: the list is emptied, the grids too.
    EXPECT_TRUE(HandlePageEditorMessage(panes, WM_PAGEWND_SELECTPAGE, 0, 0));
    EXPECT_EQ(shown.back(), nullptr);
    EXPECT_EQ(g.grids[0]->GetObject(), nullptr);
    // A closing view while another page is active changes nothing.
    g.pane.ShowObject(&label);
    activeChild = true;
    shown.clear();
    // The object is null as in the deselection above, but wParam 1 together with an active page
    // keeps the list and the grids as they are.
    EXPECT_TRUE(HandlePageEditorMessage(panes, WM_PAGEWND_SELECTPAGE, 1, 0));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(g.grids[0]->GetObject(), &label);
    EXPECT_TRUE(HandlePageEditorMessage(panes, WM_HMI_REFRESH_PROPERTIES, 0, reinterpret_cast<qe::LPARAM>(&label)));
    // False tells the caller that the message was not one for the panes, so it still has to be
    // handled elsewhere.
    EXPECT_FALSE(HandlePageEditorMessage(panes, WM_HMI_SET_MODIFIED, 0, 1));
    // The page window's own selection message is the frame's.
    EXPECT_EQ(WM_PAGEWND_SELECTPAGE, 11055u);
}

namespace {
// Counts the modified messages that arrive through Send; posted and notify messages are accepted
// but not counted.
struct CountingWindow : qe::MessageTarget {
    int modified = 0;
    bool Post(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
    qe::LRESULT Send(qe::UINT message, qe::WPARAM, qe::LPARAM) override
    {
        modified += message == WM_HMI_SET_MODIFIED;
        return 0;
    }
    bool SendNotify(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
};
} // namespace

TEST(ActionsPane, KeysAndActionsAreTakenAndLinksEditableForActionsZeroAndOne)
{
    CActionViewData data;
    CountingWindow main;
    int documentMarks = 0;
    data.SetMainWindow(&main);
    data.SetDocumentModified([&] { ++documentMarks; });
    // No list shown: nothing is added (the caller deletes the action).
    auto* action = new CPageCodeAction;
    EXPECT_FALSE(data.AddAction(action));
    CPageCodeObjList list(L"ActionList");
    data.SetActionList(&list);
    ASSERT_TRUE(data.AddAction(action));
    EXPECT_EQ(data.GetRecordNum(), 1);
    action->m_actionId = 2;
    // Cleared so that whatever the set-up above sent does not count towards the checks below.
    main.modified = 0;

    int value = -1;
    // Reads the key the action already has, which makes the next write an identical one.
    ASSERT_EQ(data.GetElemI(0, 0, value), 1);
    // The same key again: taken, nothing sent.
    EXPECT_EQ(data.SetElemI(0, 0, value, 0), 1);
    EXPECT_EQ(main.modified, 0);
    // Another key: taken (1, not a refusal), stored and reported.
    EXPECT_EQ(data.SetElemI(0, 0, 13, 0), 1);
    EXPECT_EQ(action->m_keyCode, 13);
    EXPECT_EQ(main.modified, 1);
    // Refusals return 0: record 5 does not exist, and column 2 holds the link, which is text and
    // does not take a number.
    EXPECT_EQ(data.SetElemI(5, 0, 13, 0), 0);
    EXPECT_EQ(data.SetElemI(0, 2, 13, 0), 0);

    struct Row {
        int actionId;
        int linkEditable;
    };
    // Only actions 0 and 1 make the link column editable, while the key column stays editable
    // throughout. The cases run from 2 to 0 and 1 and on to 7, so the answer has to switch on and
    // off again with the current action.
    for (Row row : {Row{2, 0}, Row{0, 1}, Row{1, 1}, Row{7, 0}}) {
        data.SetElemI(0, 1, row.actionId, 0);
        EXPECT_EQ(data.AllowEdit(0, 2), row.linkEditable) << row.actionId;
        EXPECT_EQ(data.AllowEdit(0, 0), 1);
    }
    // The action is still 7 here, for which AllowEdit answers 0, yet the text is stored: AllowEdit
    // informs the grid and does not guard the setter.
    EXPECT_EQ(data.SetElemS(0, 2, L"Details", 0), 1);
    std::wstring text;
    EXPECT_EQ(data.GetElemS(0, 2, text), 1);
    EXPECT_EQ(text, L"Details");
    EXPECT_GT(documentMarks, 0);
    EXPECT_FALSE(data.RemoveAction(-1));
    EXPECT_TRUE(data.RemoveAction(0));
    EXPECT_EQ(data.GetRecordNum(), 0);
    EXPECT_EQ(data.GetEnum(0, 0), nullptr); // no target definition: a program error, no list
}

namespace {
CPlcObject* Block(enuPLCObjType kind, const wchar_t* name, const wchar_t* description = L"")
{
    auto* object = new CPlcObject(kind, name);
    object->SetDescription(description);
    return object;
}
// The names in displayed order, so one comparison checks both the content and the sorting.
std::vector<std::wstring> Names(const CLibTargBlkList& list)
{
    std::vector<std::wstring> names;
    for (const BlockRow& row : list.Rows())
        names.push_back(row.name);
    return names;
}
} // namespace

TEST(LibraryLists, BlocksStandNewestFirstUntilSortedAndCopyTheirNames)
{
    CPlcObjList blocks;
    blocks.AddTail(Block(PLCOBJ_FUNCTION, L"A"));
    blocks.AddTail(Block(PLCOBJ_STRUCT, L"B", L"two\r\nlines\tand a tab"));
    blocks.AddTail(Block(PLCOBJ_FUNCTIONBLOCK, L"C"));
    blocks.AddTail(Block(PLCOBJ_MACRO, L"D"));
    blocks.AddTail(Block(PLCOBJ_FUNCTION, L""));
    CLibTargBlkList list;
    list.AddObjects(blocks);
    // Five blocks go in and four rows come out, because the block without a name is left out.
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"D", L"C", L"B", L"A"}));
    list.OnColumnClick(0);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"A", L"B", L"C", L"D"}));
    // "Type": larger kinds first: structures, macros, functions, function blocks.
    list.OnColumnClick(1);
    EXPECT_EQ(Names(list), (std::vector<std::wstring>{L"B", L"D", L"A", L"C"}));
    EXPECT_EQ(list.Rows()[0].type, L"Structure");
    // Each control character becomes one space, so the carriage return and line feed leave two
    // spaces and the tab leaves one.
    EXPECT_EQ(list.Rows()[0].description, L"two  lines and a tab");
    EXPECT_FALSE(list.AddBlock(nullptr));

    // Copy: the name as Unicode text; nothing selected leaves the clipboard alone.
    auto before = std::make_shared<qe::DataObject>();
    before->SetText(qe::CF_UNICODETEXT, L"kept");
    qe::Clipboard::Process().SetDataObject(before);
    EXPECT_FALSE(list.CopyName(-1));
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject()->GetText(qe::CF_UNICODETEXT),
              std::optional<std::wstring>(L"kept"));
    // Row 3 is C in the order left by the sort on "Type"; the index counts displayed rows, not the
    // order of adding.
    ASSERT_TRUE(list.CopyName(3));
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject()->GetText(qe::CF_UNICODETEXT), std::optional<std::wstring>(L"C"));

    // A drag offers only "ClpPlcObj", a handle that names the block until the list is refilled.
    auto drag = list.DragData(0);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->Formats().size(), 1u);
    EXPECT_EQ(PlcObjOf(*drag), list.Rows()[0].object);
    list.Clear();
    // The drag object outlives the rows, so its handle has to resolve to null after Clear instead
    // of to a block the list no longer shows.
    EXPECT_EQ(PlcObjOf(*drag), nullptr);
}

TEST(LibraryLists, VariablesShowTheirGroupsAsFolders)
{
    CPlcObjList variables;
    auto add = [&](const wchar_t* name, const wchar_t* type, const wchar_t* group) {
        auto* variable = new CPlcVar(name, type);
        variable->SetGroupName(group);
        variables.AddTail(variable);
    };
    add(L"Speed", L"INT", L"A");
    add(L"Level", L"REAL", L"B");
    add(L"Alone", L"BOOL", L"");
    add(L"Mode", L"DINT", L"A");
    add(L"", L"INT", L"");
    CTargVarsList list;
    list.AddObjects(variables);
    EXPECT_EQ(list.Rows().size(), 4u); // the empty name never
    list.SetGroupMode(true);
    auto names = [&] {
        std::vector<std::wstring> n;
        for (const VarRow& row : list.Rows())
            n.push_back(row.name);
        return n;
    };
    // Speed and Mode share group A and give one folder; Alone has no group and stands beside the
    // folders as itself.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"A", L"B", L"Alone"}));
    // At the top level there is no group to leave, so Back reports false.
    EXPECT_FALSE(list.Back());
    EXPECT_EQ(list.DragData(0), nullptr); // a folder cannot be dragged
    ASSERT_TRUE(list.Open(0));
    // Inside a group the first row is the way back, and the variables follow in the order they
    // were added, unlike the blocks above.
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"..", L"Speed", L"Mode"}));
    list.OnColumnClick(0);
    EXPECT_EQ(names(), (std::vector<std::wstring>{L"..", L"Mode", L"Speed"}));
    // Row 0 is "..", so after the sort Mode is row 1.
    auto drag = list.DragData(1);
    ASSERT_TRUE(drag);
    EXPECT_EQ(drag->GetText(qe::CF_UNICODETEXT), std::optional<std::wstring>(L"Mode"));
    EXPECT_TRUE(list.Back());
    EXPECT_EQ(list.CurrentGroup(), L"");
    // "Size" sorts by nothing: every pair equal.
    list.OnColumnClick(3);
    EXPECT_EQ(CTargVarsList::Compare(list.Rows()[0], list.Rows()[2], -1), 0);
}

TEST(LibraryLists, ParametersShowTheirAddressOrIpaAndSortBothWays)
{
    CDeviceParam device;
    device.SetDefProtocol(L"CANopen");
    // Each parameter gets an Ipa, but only those with an address get an entry for the device's
    // default protocol.
    auto param = [&](const wchar_t* name, const wchar_t* minimum, bool address) {
        CParameter p;
        p.SetName(name);
        p.SetMinValue(minimum);
        p.SetIpa(std::wstring(L"ipa-") + name);
        if (address)
            p.AddProtocol(CParProtocol(L"CANopen", L"0x2000", L"1"));
        device.AddParam(p);
    };
    param(L"b", L"1", true);
    param(L"a", L"3", false);
    param(L"c", L"2", false);
    CParamList list;
    list.Fill(&device);
    ASSERT_EQ(list.Rows().size(), 3u);
    // Parameter b has both an address and an Ipa, and the address wins: protocol and the two
    // address parts joined by colons. Parameter a has no address and falls back to its Ipa.
    EXPECT_EQ(list.Rows()[0].cells[2], L"CANopen:0x2000:1");
    EXPECT_EQ(list.Rows()[1].cells[2], L"ipa-a");
    auto first = [&] { return list.Rows()[0].cells[0]; };
    // The minimums are b 1, c 2 and a 3, so ascending puts b first and descending puts a first.
    list.OnColumnClick(3); // "Min" ascending
    EXPECT_EQ(first(), L"b");
    list.OnColumnClick(3); // again: descending
    EXPECT_EQ(first(), L"a");
    // A different column starts ascending again, although the last sort was descending.
    list.OnColumnClick(0); // "Name": ascending by name
    EXPECT_EQ(first(), L"a");
    auto drag = list.DragData(2);
    ASSERT_TRUE(drag);
    EXPECT_EQ(ParamOf(*drag), list.Rows()[2].parameter);
    list.Fill(nullptr);
    // The device still exists at this point; refilling the list alone is enough to make the drag's
    // handle resolve to null.
    EXPECT_EQ(ParamOf(*drag), nullptr);
}

// The fields are set one after another without being reset, so the last case has window mode 1 and
// message id 3 together, and the message id decides the icon.
TEST(LibraryLists, TemplatePagesShowTheirKindsIcon)
{
    CPageCodeWnd page;
    EXPECT_EQ(TemplatePageIcon(page), 5185);
    page.m_windowMode = 1;
    EXPECT_EQ(TemplatePageIcon(page), 5498);
    page.m_messageId = 3;
    EXPECT_EQ(TemplatePageIcon(page), 5494);
}
