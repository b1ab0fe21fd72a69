// The rows of the operators-and-blocks pane: tabs by the target's contents, folder mode with case-sensitive
// group folders and "..", hidden objects nowhere, sorting (folder rows first both ways, Type by kind),
// texts, icons, the list column width and the help keyword.
#include <gtest/gtest.h>

#include <memory>

#include "Dravonix/tree/core/LibraryPaneModel.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcVar.h"

using namespace libpane;

namespace {
std::vector<std::wstring> Names(const std::vector<Row>& rows)
{
    std::vector<std::wstring> names;
    for (const Row& row : rows)
        names.push_back(row.cells.empty() ? L"" : row.cells[0]);
    return names;
}

struct Vars {
    CPlcObjList list{false, L"vars"};
    CPlcVar* Add(const std::wstring& name, const std::wstring& group, bool hidden = false)
    {
        auto* v = new CPlcVar(name);
        v->SetGroupName(group);
        v->SetHidden(hidden);
        list.AddTail(v);
        return v;
    }
};
} // namespace

TEST(LibraryPaneModel, TabsFollowTheTargetsContents)
{
    EXPECT_FALSE(PlanTabs(false, false).targetVars);
    EXPECT_FALSE(PlanTabs(false, false).targetBlocks); // data types alone give no blocks tab
    EXPECT_TRUE(PlanTabs(true, false).targetVars);
    EXPECT_TRUE(PlanTabs(false, true).targetBlocks);
    // A tab goes at its kind's index, clamped to the pages there are.
    EXPECT_EQ(TabIndex(kTabOperators, 0), 0);
    EXPECT_EQ(TabIndex(kTabTargetVars, 1), 1);
    EXPECT_EQ(TabIndex(kTabTargetBlocks, 1), 1);
    EXPECT_EQ(TabIndex(kTabTargetBlocks, 3), 3);
    EXPECT_EQ(ColumnsOf(kTabTargetVars).size(), 6u);
    EXPECT_EQ(ColumnsOf(kTabOperators)[0].heading, L"Name");
    EXPECT_EQ(ColumnsOf(kTabTargetBlocks)[2].width, 100);
}

TEST(LibraryPaneModel, FolderModeWithCaseSensitiveGroups)
{
    Vars vars;
    vars.Add(L"speed", L"Motor");
    vars.Add(L"torque", L"motor");
    vars.Add(L"alarm", L"");
    vars.Add(L"secret", L"Hidden", true);
    CLibraryListModel model(kTabTargetVars);
    model.AddObjects(vars.list);
    // Hidden objects add no folder and no row.
    EXPECT_EQ(model.FolderNames(), (std::vector<std::wstring>{L"Motor", L"motor"}));
    EXPECT_EQ(Names(model.BuildRows()), (std::vector<std::wstring>{L"alarm", L"speed", L"torque"}));

    EXPECT_TRUE(model.SetFolderMode(true));
    EXPECT_FALSE(model.SetFolderMode(true));
    // Top level: one row per folder, then the objects without a group.
    std::vector<Row> top = model.BuildRows();
    EXPECT_EQ(Names(top), (std::vector<std::wstring>{L"Motor", L"motor", L"alarm"}));
    EXPECT_EQ(top[0].icon, kIconFolder);
    EXPECT_EQ(top[0].object, nullptr);
    // Inside "motor": ".." and that folder's objects only.
    EXPECT_TRUE(model.OpenRow(top[1]));
    std::vector<Row> inside = model.BuildRows();
    EXPECT_EQ(Names(inside), (std::vector<std::wstring>{L"..", L"torque"}));
    EXPECT_FALSE(model.OpenRow(inside[1])); // an object row opens nothing
    EXPECT_TRUE(model.OpenRow(inside[0]));
    EXPECT_EQ(model.GetCurrentFolder(), L"");
    model.OpenRow(top[0]);
    EXPECT_TRUE(model.Back());
    EXPECT_FALSE(model.Back());
}

TEST(LibraryPaneModel, SortingKeepsFolderRowsFirst)
{
    CPlcObjList list(true, L"ops");
    CPlcOperator add(L"ADD", 0), andOp(L"AND", 0);
    CPlcFunction abs(L"ABS", 0), toInt(L"TO_INT", 0);
    for (CPlcObject* o : std::initializer_list<CPlcObject*>{&toInt, &add, &abs, &andOp})
        list.AddTail(o);
    CLibraryListModel model(kTabOperators);
    model.AddObjects(list);
    EXPECT_EQ(Names(model.BuildRows()), (std::vector<std::wstring>{L"ABS", L"ADD", L"AND", L"TO_INT"}));
    // Name twice: descending.
    model.ClickColumn(0);
    EXPECT_EQ(model.GetSortDirection(), 2);
    EXPECT_EQ(Names(model.BuildRows()), (std::vector<std::wstring>{L"TO_INT", L"AND", L"ADD", L"ABS"}));
    // Type: operators (512) before functions (128) ascending, after them descending; ties by name.
    model.ClickColumn(1);
    EXPECT_EQ(model.GetSortDirection(), 1);
    EXPECT_EQ(Names(model.BuildRows()), (std::vector<std::wstring>{L"ADD", L"AND", L"ABS", L"TO_INT"}));
    model.ClickColumn(1);
    EXPECT_EQ(Names(model.BuildRows()), (std::vector<std::wstring>{L"TO_INT", L"ABS", L"AND", L"ADD"}));
    // Folder rows stay on top in both directions.
    Row folder{nullptr, {L"Group"}, kIconFolder};
    Row object{&add, {L"ADD"}, kIconOperator};
    EXPECT_LT(model.Compare(folder, object), 0);
    model.ClickColumn(1);
    EXPECT_LT(model.Compare(folder, object), 0);
    EXPECT_EQ(model.Compare(folder, folder), 0);

    // Texts and icons.
    Row row;
    ASSERT_TRUE(model.MakeRow(&add, row));
    EXPECT_EQ(row.cells[1], L"Operator");
    EXPECT_EQ(row.icon, kIconOperator);
    ASSERT_TRUE(model.MakeRow(&toInt, row));
    EXPECT_EQ(row.cells[1], L"Function");
    EXPECT_EQ(row.icon, kIconConversion);
    CPlcFunction unnamed(L"", 0);
    EXPECT_FALSE(model.MakeRow(&unnamed, row));
}

TEST(LibraryPaneModel, DescriptionsWidthsAndHelp)
{
    CPlcFunction f(L"Scale", 0);
    f.SetDescription(L"Scales\t\tthe\r\nvalue");
    EXPECT_EQ(DescriptionText(f, kTabOperators), L"Scales the value");
    EXPECT_EQ(DescriptionText(f, kTabTargetBlocks), L"Scales  the  value");
    EXPECT_EQ(DescriptionText(f, kTabTargetVars), L"Scalesthevalue");
    f.SetTitle(L"Title wins");
    EXPECT_EQ(DescriptionText(f, kTabTargetBlocks), L"Title wins");

    EXPECT_EQ(CLibraryListModel::ListColumnWidth(0), 100);
    EXPECT_EQ(CLibraryListModel::ListColumnWidth(49), 100);
    EXPECT_EQ(CLibraryListModel::ListColumnWidth(120), 170);

    CLibraryListModel blocks(kTabTargetBlocks);
    Row row{&f, {L"Scale"}, kIconFunction};
    EXPECT_EQ(blocks.HelpKeyword(row), L"Scale");
    blocks.SetTargetId(L"ARM7");
    EXPECT_EQ(blocks.HelpKeyword(row), L":ARM7.Scale");
    EXPECT_EQ(blocks.HelpKeyword(Row{nullptr, {L".."}, kIconFolder}), L"");
    Row made;
    ASSERT_TRUE(blocks.MakeRow(&f, made));
    EXPECT_EQ(made.cells[1], L"Function");

    // Target variables: only variables; derived types take the icon of their type's kind.
    Vars vars;
    CPlcVar* plain = vars.Add(L"speed", L"");
    CLibraryListModel targetVars(kTabTargetVars);
    targetVars.SetTypeKindLookup([](const std::wstring& name, void*) -> std::uint32_t {
        return name == L"MotorData" ? PLCOBJ_STRUCT : 0;
    }, nullptr);
    EXPECT_FALSE(targetVars.MakeRow(&f, made));
    ASSERT_TRUE(targetVars.MakeRow(plain, made));
    EXPECT_EQ(made.cells.size(), 6u);
    EXPECT_EQ(made.cells[3], L"1");
}

// The standard operators and the standard functions share names (NOT, MOD): the operators tab lists such a name
// once, as the operator that comes first; a hidden operator leaves the function's row; other tabs keep every row.
TEST(LibraryPaneModel, TheOperatorsTabListsEachNameOnce)
{
    CPlcObjList operators(true, L"ops"), functions(true, L"fns"), hiddenOps(true, L"hidden");
    CPlcOperator andOp(L"AND", OPT_AND), notOp(L"NOT", OPT_NOT), modOp(L"MOD", OPT_MOD);
    CPlcFunction notFn(L"NOT", 0), modFn(L"mod", 0), absFn(L"ABS", 0);
    for (CPlcObject* o : std::initializer_list<CPlcObject*>{&andOp, &notOp, &modOp})
        operators.AddTail(o);
    for (CPlcObject* o : std::initializer_list<CPlcObject*>{&notFn, &modFn, &absFn})
        functions.AddTail(o);
    CLibraryListModel model(kTabOperators);
    model.AddObjects(operators);
    model.AddObjects(functions);
    const std::vector<Row> rows = model.BuildRows();
    EXPECT_EQ(Names(rows), (std::vector<std::wstring>{L"ABS", L"AND", L"MOD", L"NOT"}));
    for (const Row& row : rows) {
        if (row.cells[0] == L"NOT" || row.cells[0] == L"MOD")
            EXPECT_EQ(row.cells[1], L"Operator") << row.cells[0];
    }

    CPlcOperator hiddenNot(L"NOT", OPT_NOT);
    hiddenNot.SetHidden(true);
    hiddenOps.AddTail(&hiddenNot);
    CLibraryListModel withHidden(kTabOperators);
    withHidden.AddObjects(hiddenOps);
    withHidden.AddObjects(functions);
    EXPECT_EQ(Names(withHidden.BuildRows()), (std::vector<std::wstring>{L"ABS", L"mod", L"NOT"}));

    CLibraryListModel blocks(kTabTargetBlocks);
    blocks.AddObjects(operators);
    blocks.AddObjects(functions);
    EXPECT_EQ(blocks.BuildRows().size(), 6u);
}
