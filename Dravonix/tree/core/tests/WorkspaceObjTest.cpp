/*
 * Drives the standard workspace tree through events, commands, keys, drags and SFC calls, and
 * checks the result as item texts, selections and recorded frame calls. The usual path is to
 * change the module first, then send the matching event number through tree::DriveTree, then read
 * the items back. The tree works on the same frame, queries and modules as the test body, so a
 * change to one of them shows in the next call. Item numbers do not outlast a clear or reload, and
 * tests look them up again afterwards.
 */
#include "Dravonix/tree/core/WorkspaceObj.h"

#include <gtest/gtest.h>

#include "Dravonix/tree/core/TreeEvents.h"
#include "QeBase/ProgramError.h"
#include "TreeFixture.h"

using namespace treetest;

namespace {
// The order of the members matters: the modules in f must exist before queries and context take
// their addresses, and frame and queries before tree is given them. Destruction runs the other way
// round, so the tree goes first.
class StandardTree : public ::testing::Test {
protected:
    Fixture f;
    RecordingFrame frame;
    CModuleQueries queries{{&f.module, &f.libA, &f.libB}};
    CStdWorkspaceObj tree{frame, queries};
    tree::TreeEventContext context{&f.module, L"conveyor", {&f.libA, &f.libB}, &f.module.GetGlobalVars(), true};

    // Builds the tree through the event layer with the fixture's context, so a test starts from
    // the content of kExpectedDump.
    void SetUp() override { tree::RebuildTree(tree, context); }
    CTreeItems& items() { return tree.Items(); }
    // Gives 0 when the object has no item, which the tests use to check that an item has gone.
    TreeItem Item(const CPlcObject* object) { return tree.FindItem(object, 0); }
    // Finds the first item with this caption. Captions can repeat, as "Main" does, so Item() is
    // the exact way to reach an object.
    TreeItem Text(const std::wstring& text) { return tree.FindItemByText(text); }
    void Select(TreeItem item) { items().Select(item); }
};

// The columns are those of Dump. SFC POUs have a record type of their own: Chart has 3 where other
// programs have 2, and Valve 5 where other function blocks have 4. Variable groups differ by
// class, from 25 under Automatic to 28 under Retain. An ungrouped variable stands before the
// groups, so speed precedes Drives. Secret, hiddenVar and HiddenLib must be absent.
const wchar_t* const kExpectedDump = LR"(conveyor Project | - | 126 | 0
  Programs | - | 132 | 0
    belt | 2 | 230 | 0
    Chart | 3 | 233 | 2
    Main | 2 | 212 | 0
  Function blocks | - | 132 | 0
    Door | 4 | 10663 | 0
    Motor | 4 | 10230 | 0
    Valve | 5 | 10233 | 0
  Functions | - | 132 | 0
    Checksum | 6 | 942 | 0
    Clamp | 6 | 20211 | 0
  Global variables | - | 132 | 0
    Automatic variables | - | 132 | 0
      speed | 7 | 194 | 0
      Drives | 25 | 132 | 0
        axis1 | 7 | 991 | 0
        big | 7 | 129 | 0
        drive | 7 | 949 | 0
        label | 7 | 952 | 0
        pAxis | 7 | 991 | 1
        pCount | 7 | 196 | 1
        unknown | 7 | 1442 | 0
    Mapped variables | - | 132 | 0
      Outputs | 26 | 132 | 0
        horn | 7 | 350 | 0
        lamp | 7 | 138 | 0
    Constants | - | 132 | 0
      Limits | 27 | 132 | 0
        MaxSpeed | 7 | 363 | 0
    Retain variables | - | 132 | 0
      Counters | 28 | 132 | 0
        counter | 7 | 196 | 0
  TypeDefs | - | 132 | 0
    Speed | 36 | 997 | 0
  Structures | - | 132 | 0
    Axis | 33 | 991 | 0
  Enumerations | - | 132 | 0
    BeltMode | 34 | 994 | 0
  SubRanges | - | 132 | 0
    Percent | 35 | 999 | 0
  Macros | - | 132 | 0
    Draw | 43 | 936 | 0
    Limit | 43 | 238 | 0
    ResetAll | 43 | 236 | 0
  MotionLib | - | 132 | 0
    Blocks | - | 132 | 0
      LibMain | 14 | 987 | 0
      PID | 14 | 225 | 0
      Scale | 14 | 227 | 0
    LibConsts | 32 | 132 | 0
      libLimit | 14 | 194 | 0
    Ungrouped_vars | 32 | 132 | 0
      libFlag | 14 | 138 | 0
  Tasks | - | 126 | 0
    Fast | 10 | 1349 | 0
      Main | 15 | 987 | 0
    Slow | 10 | 1349 | 0
      belt | 15 | 987 | 0
      Main | 15 | 987 | 0
)";
} // namespace

TEST_F(StandardTree, AModuleLoadsIntoFixedCategoriesLibrariesAndTasks)
{
    EXPECT_EQ(Dump(items()), kExpectedDump);
    // The fifteen fixed items carry no record; all but the root are category items.
    const auto& fixed = tree.Fixed();
    for (TreeItem item : {fixed.root, fixed.programs, fixed.functionBlocks, fixed.functions, fixed.globalVars,
                          fixed.typeDefs, fixed.structures, fixed.enumerations, fixed.subRanges, fixed.macros,
                          fixed.tasks, fixed.automatic, fixed.mapped, fixed.constants, fixed.retain}) {
        // 0 names no item, so the checks below would mean nothing for it.
        ASSERT_NE(item, 0u);
        EXPECT_EQ(items().Record(item), nullptr) << items().Text(item);
        EXPECT_EQ(tree.IsCategoryItem(item, true), item != fixed.root) << items().Text(item);
    }
    EXPECT_TRUE(items().IsExpanded(fixed.root));
    // FindItem starts below the root and finds by the object, not by the name.
    EXPECT_EQ(tree.FindItem(nullptr, 0), 0u);
    EXPECT_EQ(items().Text(Item(f.lamp)), L"lamp");
    EXPECT_EQ(Text(L"Main"), Item(f.main)); // the program's item comes before the task's "Main"
}

TEST_F(StandardTree, SortingOnceAfterTheLoadEqualsSortingAfterEveryInsert)
{
    // A second tree on the same frame, queries and modules. With the sort mode as the one
    // difference, equal dumps show that the mode changes when sorting happens and not its result.
    CStdWorkspaceObj eager(frame, queries);
    // Has to be set before the rebuild, whose inserts it is meant to affect.
    eager.SetSortEachInsert(true);
    tree::RebuildTree(eager, context);
    EXPECT_EQ(Dump(eager.Items()), Dump(items()));
}

TEST_F(StandardTree, AnOpeningWhileThePreprocessingRunsLeavesTheModulesAlone)
{
    // Event 7 of an opening comes while another thread still fills the modules: the tree is emptied instead of
    // walking them, and the end of the preprocessing (26) fills it.
    tree::TreeEventContext busy = context;
    // Set on the copy alone: event 26 below gets the unchanged context and may therefore walk the
    // modules.
    busy.preprocessing = true;
    ASSERT_TRUE(tree::DriveTree(tree, 7, nullptr, busy));
    EXPECT_EQ(items().Count(), 0u);
    // A direct rebuild is held back in the same way as event 7.
    tree::RebuildTree(tree, busy);
    EXPECT_EQ(items().Count(), 0u);
    ASSERT_TRUE(tree::DriveTree(tree, 26, nullptr, context));
    EXPECT_EQ(Dump(items()), kExpectedDump);
}

TEST_F(StandardTree, LoadingWithoutAModuleIsAnInternalErrorAndLoadsNothing)
{
    // The count may already be above zero from earlier work in the process, so just the difference
    // is compared.
    const unsigned before = qe::ProgramErrorCount();
    EXPECT_FALSE(tree.LoadModule(nullptr));
    EXPECT_EQ(qe::ProgramErrorCount(), before + 1);
    // The refused load must leave the existing items in place, not an empty tree.
    EXPECT_EQ(Dump(items()), kExpectedDump);
    EXPECT_FALSE(tree.InsertObject(nullptr, false));
}

TEST_F(StandardTree, TheEventDriveKeepsTheTreeInStep)
{
    // 3 added: a program is inserted, sorted and selected; a variable of a new group gets its group.
    auto* added = new CPlcProgram(L"Alarm", TYSRC_LD);
    // The object enters the module first; event 3 then reports something that is already there.
    f.module.AddObject(added);
    ASSERT_TRUE(tree::DriveTree(tree, 3, added, context));
    EXPECT_EQ(ChildTexts(items(), tree.Fixed().programs),
              (std::vector<std::wstring>{L"Alarm", L"belt", L"Chart", L"Main"}));
    EXPECT_EQ(tree.GetSelectedObject(), added);
    // No group called Valves exists in the tree yet, so the variable's parent item has to be made
    // along with it.
    CPlcVar* fresh = Global(f.module, L"valve2", L"BOOL", L"Valves", ATTVAR_NONE, true);
    ASSERT_TRUE(tree::DriveTree(tree, 3, fresh, context));
    EXPECT_EQ(items().Text(items().Parent(Item(fresh))), L"Valves");

    // 8 deleted: the last variable of a group takes the group with it; an emptied category shows closed.
    const CPlcVar* maxSpeed = f.module.GetGlobalVars().FindVar(L"MaxSpeed");
    tree::DriveTree(tree, 8, const_cast<CPlcVar*>(maxSpeed), context);
    EXPECT_EQ(Text(L"Limits"), 0u);
    EXPECT_FALSE(items().HasChildren(tree.Fixed().constants));
    EXPECT_EQ(items().Image(tree.Fixed().constants), static_cast<int>(tree::TreeIcon::FolderClosed));
    // Here horn remains, so the group must stay.
    tree::DriveTree(tree, 8, f.lamp, context);
    EXPECT_EQ(ChildTexts(items(), Text(L"Outputs")), (std::vector<std::wstring>{L"horn"}));

    // The last method takes the Methods folder with it.
    tree.ShowPou(f.motor, false);
    // ShowPou with false has just filled this item with folders; with true it would collapse it.
    // The number stays good through the events below, up to the closing.
    const TreeItem motor = Item(f.motor);
    EXPECT_EQ(ChildTexts(items(), motor), (std::vector<std::wstring>{L"Input variables", L"Output variables",
                                                                     L"Local variables", L"Methods"}));
    EXPECT_EQ(items().Overlay(Item(f.start)), static_cast<int>(tree::TreeOverlay::Public));
    EXPECT_EQ(items().Overlay(Item(f.stop)), static_cast<int>(tree::TreeOverlay::Private));
    // One method is still left after this event. The folder goes with the second.
    tree::DriveTree(tree, 8, f.start, context);
    tree::DriveTree(tree, 8, f.stop, context);
    EXPECT_EQ(ChildTexts(items(), motor).back(), L"Local variables");

    // 55 refactored: the item takes the new name.
    f.main->SetName(L"MainLoop");
    tree::DriveTree(tree, 55, f.main, context);
    EXPECT_EQ(items().Text(Item(f.main)), L"MainLoop");

    // 2 build end: POU items that show children are filled again.
    f.motor->AddVariable(Var(L"fault", L"BOOL"), PLCVARLIST_OUTPUT);
    tree::DriveTree(tree, 2, nullptr, context);
    // Motor still shows its folders, so the build end reads its variables again. The new output
    // fault sorts before level although it was added after it.
    EXPECT_EQ(ChildTexts(items(), tree.FindChildByText(motor, L"Output variables")),
              (std::vector<std::wstring>{L"fault", L"level"}));

    // 44 updated with a task: its programs in order, surplus items deleted, missing ones appended.
    CPlcTask* slow = f.module.FindTask(L"Slow");
    // Two program items shrink to one here and grow to three below, so both directions of the
    // update are covered.
    slow->SetPrograms({L"Chart"});
    tree::DriveTree(tree, 44, slow, context);
    const TreeItem slowItem = Text(L"Slow");
    EXPECT_EQ(ChildTexts(items(), slowItem), (std::vector<std::wstring>{L"Chart"}));
    EXPECT_TRUE(items().IsExpanded(slowItem));
    EXPECT_EQ(items().Overlay(Item(f.chart)), 0); // a task runs it now
    // This order is not alphabetical: under a task, programs keep the task's order and are not
    // sorted.
    slow->SetPrograms({L"Chart", L"belt", L"MainLoop"});
    tree::DriveTree(tree, 44, slow, context);
    EXPECT_EQ(ChildTexts(items(), slowItem), (std::vector<std::wstring>{L"Chart", L"belt", L"MainLoop"}));
    // 44 without a task: every task again.
    f.module.GetTasks().AddTail(new CPlcTask(L"Idle", 3));
    tree::DriveTree(tree, 44, nullptr, context);
    // Idle would sort between Fast and Slow. It comes last because tasks keep the order of the
    // module's list.
    EXPECT_EQ(ChildTexts(items(), tree.Fixed().tasks), (std::vector<std::wstring>{L"Fast", L"Slow", L"Idle"}));

    // 5 closing: the tree is empty.
    tree::DriveTree(tree, 5, nullptr, context);
    EXPECT_EQ(items().Count(), 0u);
    EXPECT_EQ(tree.GetSelectedObject(), nullptr);
}

TEST_F(StandardTree, SyncChildrenMatchesNamesIgnoringCaseAndDropsTheRest)
{
    // The folder and its two items are made by hand without records. STEP matches the variable
    // step when case is ignored, and "gone" matches nothing in the list.
    const TreeItem folder = items().Append(Item(f.main), L"Local variables", 962, 962);
    items().Append(folder, L"STEP", 194, 194);
    items().Append(folder, L"gone", 194, 194);
    CPlcObjList list(true);
    auto* step = static_cast<CPlcObject*>(f.main->GetLocalVars().GetAt(0));
    // Lives on the stack, while step belongs to the program, so the list may refer to both but
    // must not delete them.
    CPlcVar other(L"alpha", L"BOOL");
    list.AddTail(step);
    list.AddTail(&other);
    tree.SyncChildren(folder, list, TreeItemKind::PouVar);
    EXPECT_EQ(ChildTexts(items(), folder), (std::vector<std::wstring>{L"alpha", L"STEP"}));
    // alpha is new and sorts to the front, so the item that was kept is at index 1. It keeps its
    // old caption STEP but now has a record that points to step.
    const TreeItem kept = items().Children(folder)[1];
    ASSERT_NE(items().Record(kept), nullptr);
    EXPECT_EQ(items().Record(kept)->object, step);
    EXPECT_EQ(items().Image(kept), static_cast<int>(tree::TreeIcon::VarINT));
    EXPECT_EQ(items().Record(items().Children(folder)[0])->type, TreeItemKind::PouVar);
}

TEST_F(StandardTree, AFunctionBlockWithDeclarationErrorsLosesItsVariableFolders)
{
    tree.ShowPou(f.motor, false);
    const TreeItem motor = Item(f.motor);
    // Three variable folders and Methods. Without this check, the loss below could pass on an item
    // that never had them.
    ASSERT_EQ(items().Children(motor).size(), 4u);
    f.motor->GetIECDeclaration().SetIECDeclarationValid(false);
    // Fills the item again from the function block, whose declaration now counts as invalid. The
    // variable folders go, while the methods are still shown.
    tree.FillPouItem(motor);
    EXPECT_EQ(ChildTexts(items(), motor), (std::vector<std::wstring>{L"Methods"}));
    // Collapsing deletes the children.
    tree.ShowPou(f.motor, true);
    EXPECT_FALSE(items().HasChildren(motor));
}

TEST_F(StandardTree, GettersByItem)
{
    tree.ShowPou(f.motor, false);
    // The fixture keeps no pointer to Valve, so it is looked up by name.
    auto* valve = f.module.GetFunctionBlocks().FindEl(L"Valve");
    const TreeItem chart = Item(f.chart);
    // Added by hand, as no SFC document is open for Chart in this test. The record has a kind but
    // a null object, so the SFC POU expected for this row cannot come from the record's own
    // object.
    const TreeItem actions = items().Append(chart, L"Actions", 132, 135,
                                            tree.NewItemData(TreeItemKind::ActionsFolder, nullptr, {}));
    // The expected answers of the three getters for one selected item, null where a getter has
    // nothing to give. The label is printed when a check fails.
    struct Row {
        const char* what;
        TreeItem item;
        const CPlcObject* object, *functionBlock, *sfcPou;
    };
    const TreeItem methods = tree.FindChildByText(Item(f.motor), L"Methods");
    // Three rows are easy to get wrong. The Methods folder has no object but still answers with
    // its function block. A method is an object but does not answer with its function block. A
    // task's program gives no object, although Main exists in the module.
    const Row rows[] = {
        {"root", tree.Fixed().root, nullptr, nullptr, nullptr},
        {"category", tree.Fixed().programs, nullptr, nullptr, nullptr},
        {"program", Item(f.main), f.main, nullptr, nullptr},
        {"SFC program", chart, f.chart, nullptr, f.chart},
        {"function block", Item(f.motor), f.motor, f.motor, nullptr},
        {"SFC function block", Item(valve), valve, valve, valve},
        {"Methods folder", methods, nullptr, f.motor, nullptr},
        {"method", Item(f.start), f.start, nullptr, nullptr},
        {"Actions folder of an SFC program", actions, nullptr, nullptr, f.chart},
        {"group", Text(L"Outputs"), nullptr, nullptr, nullptr},
        {"task program", items().Children(Text(L"Fast"))[0], nullptr, nullptr, nullptr},
    };
    for (const Row& row : rows) {
        Select(row.item);
        EXPECT_EQ(tree.GetSelectedObject(), row.object) << row.what;
        EXPECT_EQ(tree.GetSelectedFunctionBlock(), row.functionBlock) << row.what;
        EXPECT_EQ(tree.GetSelectedSfcPou(), row.sfcPou) << row.what;
    }
    Select(Item(f.start));
    EXPECT_EQ(tree.GetSelectedParentObject(), nullptr); // the Methods folder has no object
    // Filled by reference. For the method Start the word is its own name and the context is Motor,
    // so the Methods folder between the two is skipped.
    std::wstring word, owner;
    EXPECT_TRUE(tree.GetSelWord(word));
    EXPECT_TRUE(tree.GetSelContext(owner));
    EXPECT_EQ(word + L"/" + owner, L"Start/Motor");
    // A task's program item knows its task and its text, but offers no word.
    Select(items().Children(Text(L"Fast"))[0]);
    EXPECT_EQ(tree.GetSelectedParentObject(), f.module.FindTask(L"Fast"));
    EXPECT_EQ(tree.GetSelectedText(), L"Main");
    EXPECT_FALSE(tree.GetSelWord(word));

    // Pasting SFC code with a program selected leaves it to the caller.
    CPlcProgram code(L"A1", TYSRC_ST);
    Select(Item(f.main));
    // The three results differ: 1 leaves the paste to the caller, 0 means the SFC document took
    // the code, and 2 means the name was refused. The last two are checked in the SFC document
    // test.
    EXPECT_EQ(tree.PasteSfcCode(&code), 1);
}

TEST_F(StandardTree, KeysPopupsAndDoubleClicksByItemType)
{
    // The rows below store item numbers of methods, folders and a POU variable. Those items exist
    // once their POU has been filled, so filling comes before the table.
    tree.ShowPou(f.motor, false);
    const TreeItem fast = Text(L"Fast");
    EXPECT_FALSE(items().HasChildren(Item(f.main))); // programs show their variables once filled
    tree.ShowPou(f.main, false);
    const TreeItem mainStep = items().Children(tree.FindChildByText(Item(f.main), L"Local variables"))[0];
    // With both on, a double click on an object adds messages 1039 and 1040 after the open call.
    frame.autoXref = frame.autoProp = true;
    struct Row {
        const char* what;
        TreeItem item;
        // -1 where the item has no popup. Any other number must name a popup that is not empty.
        int popup;
        const wchar_t* deleteKey;  // what Delete posts
        const wchar_t* doubleClick; // what a double click asks of the frame
        // Not a sign that something was opened: the rows for the POU variable and the global
        // variable record an open call and still return 0.
        int result;
    };
    // A POU variable opens its owner: step gives "open Main", then asks about step with Main as
    // context. The owner goes to 1039 as a name and to 1040 as an object, hence the double space
    // there. A task's program opens Main without either query, and a library object posts a
    // command instead of opening.
    const Row rows[] = {
        {"root", tree.Fixed().root, 0, L"", L"", 0},
        {"Programs", tree.Fixed().programs, 1, L"", L"", 0},
        {"Global variables", tree.Fixed().globalVars, 7, L"", L"1038  ", 0},
        {"Mapped variables", tree.Fixed().mapped, 10, L"", L"1038  ", 0},
        {"Tasks", tree.Fixed().tasks, -1, L"", L"command 33039", 0},
        {"program", Item(f.main), 2, L"command 32828", L"open Main; 1039 Main ; 1040 Main ", 1},
        {"SFC program", Item(f.chart), 13, L"command 32828", L"open Chart; 1039 Chart ; 1040 Chart ", 1},
        {"function block", Item(f.motor), 4, L"command 32828", L"open Motor; 1039 Motor ; 1040 Motor ", 1},
        {"method", Item(f.start), 29, L"command 32828", L"open Start; 1039 Start Motor; 1040 Start  Motor", 1},
        {"Methods folder", tree.FindChildByText(Item(f.motor), L"Methods"), 28, L"command 32828", L"", 0},
        {"POU variable", mainStep, 21, L"", L"open Main; 1039 step Main; 1040 step  Main", 0},
        {"global variable", Item(f.counter), 8, L"command 32828", L"open counter; 1039 counter ; 1040 counter ", 0},
        {"group", Text(L"Counters"), 12, L"command 32828", L"", 0},
        {"structure", Text(L"Axis"), 32, L"command 32828", L"open Axis; 1039 Axis ; 1040 Axis ", 1},
        {"macro", Text(L"Limit"), 32, L"command 32828", L"open Limit; 1039 Limit ; 1040 Limit ", 1},
        {"task", fast, 23, L"", L"", 0},
        {"task program", items().Children(fast)[0], 24, L"command 33025", L"open Main", 1},
        {"library object", Text(L"PID"), 22, L"command 32828", L"command 33060", 0},
        {"library section", Text(L"MotionLib"), -1, L"", L"", 0},
    };
    for (const Row& row : rows) {
        ASSERT_NE(row.item, 0u) << row.what;
        // The context menu also selects the item, as checked below. The Delete key further down
        // acts on that selection, so this call has to come first.
        EXPECT_EQ(tree.OnContextMenu(row.item), row.popup) << row.what;
        if (row.popup >= 0) {
            EXPECT_FALSE(tree::ContextPopup(row.popup).empty()) << row.what;
        }
        EXPECT_EQ(items().Selection(), row.item) << row.what;
        // Must be set for the group row and null for the others. The check compares the row's
        // label, so renaming "group" in the table would break it.
        EXPECT_EQ(tree.GetContextVarGroup() != nullptr, std::string(row.what) == "group") << row.what;
        // Drops whatever the menu recorded, so that the next Take() shows the effect of Delete
        // alone.
        frame.Take();
        tree.HandleKey(TreeKey::Delete);
        EXPECT_EQ(frame.Take(), row.deleteKey) << row.what;
        EXPECT_EQ(tree.OnDoubleClick(row.item), row.result) << row.what;
        EXPECT_EQ(frame.Take(), row.doubleClick) << row.what;
    }
    // Enter acts as a double click; Ctrl+Shift+Up moves a task's program only.
    Select(Item(f.motor));
    tree.HandleKey(TreeKey::Enter);
    EXPECT_EQ(frame.Take(), L"open Motor; 1039 Motor ; 1040 Motor ");
    // The command counts as handled although a function block cannot be moved, so the empty frame
    // record is what shows that nothing was posted.
    EXPECT_TRUE(tree.OnTreeCommand(tree::cmd::kMoveUp));
    EXPECT_EQ(frame.Take(), L"");
    // The same kind of command on a task's program does reach the frame.
    Select(items().Children(fast)[0]);
    tree.OnTreeCommand(tree::cmd::kMoveDown);
    EXPECT_EQ(frame.Take(), L"command 33027");
    // Cross references always ask, with the owner as context.
    Select(Item(f.start));
    tree.OnTreeCommand(tree::cmd::kCrossReferences);
    // One message and no 1040: the command asks for the cross references and nothing else.
    EXPECT_EQ(frame.Take(), L"1039 Start Motor");
}

TEST_F(StandardTree, CopyPutsTheNameOnTheClipboardAndTooltipsAreCut)
{
    // The clipboard belongs to the process and not to the fixture. Copying Motor first gives the
    // later "unchanged" check a known starting value.
    Select(Item(f.motor));
    EXPECT_TRUE(tree.OnTreeCommand(tree::cmd::kEditCopy));
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject()->GetText(qe::CF_UNICODETEXT), L"Motor");
    Select(tree.Fixed().programs);
    tree.OnTreeCommand(tree::cmd::kEditCopy);
    EXPECT_EQ(qe::Clipboard::Process().GetDataObject()->GetText(qe::CF_UNICODETEXT), L"Motor"); // unchanged

    // Far longer than a tip may be, so the cut has to happen. Of the result, only the length is
    // checked.
    f.counter->SetDescription(std::wstring(200, L'x'));
    const std::wstring tip = tree.OnToolTipNeedText(Item(f.counter));
    EXPECT_EQ(tip.size(), 79u);
    EXPECT_EQ(tree.OnToolTipNeedText(Item(f.motor)), L""); // POUs have no tip
}

TEST_F(StandardTree, DragsOfferAHandleThatResolvesOnlyWhileItsObjectIsShown)
{
    const qe::ClipFormat plc = CWorkspaceObjIntf::PlcObjFormat();
    // Looks a handle up under the tree's own module and kind. Null means that the number names no
    // object there, or no longer does.
    auto resolve = [](qe::Handle32 handle) {
        return qe::HandleTable::Process().ResolveAs<CPlcObject>(handle, kHandleModule, kHandleKind);
    };
    // Categories and the root have no object to offer, so no drag starts.
    EXPECT_EQ(tree.OnBeginDrag(tree.Fixed().programs), nullptr);
    EXPECT_EQ(tree.OnBeginDrag(tree.Fixed().root), nullptr);

    auto data = tree.OnBeginDrag(Item(f.motor));
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->IsHandle(plc));
    EXPECT_EQ(data->GetText(qe::CF_UNICODETEXT), L"Motor");
    // The number is copied out of the data so that it can be tried again after the next drag.
    const qe::Handle32 motorHandle = *data->GetHandle(plc);
    EXPECT_EQ(resolve(motorHandle), f.motor);
    // The handle is still live here. Asked for under a different module and kind, it must still
    // give nothing.
    EXPECT_EQ(qe::HandleTable::Process().Resolve(motorHandle, L"QeProjectCore", L"PlcObject"), nullptr);

    // A global variable travels as the tree's copy, linked to the function block of its type.
    auto varData = tree.OnBeginDrag(Text(L"drive"));
    const qe::Handle32 varHandle = *varData->GetHandle(plc);
    EXPECT_EQ(resolve(motorHandle), nullptr) << "the previous drag's handle is dropped";
    // The handle resolves to the base class, so the cast checks that a variable was handed over.
    auto* copy = dynamic_cast<CPlcVar*>(resolve(varHandle));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, f.module.GetGlobalVars().FindVar(L"drive"));
    EXPECT_EQ(copy->GetName(), L"drive");
    EXPECT_EQ(copy->GetBaseObject(), f.motor);
    EXPECT_EQ(varData->GetText(qe::RegisterClipboardFormat(L"ClpPlcObjXML")), L"<var name=\"drive\"/>");

    // Another process's numbers and stale ones resolve to none.
    EXPECT_EQ(resolve(varHandle ^ 0x00800000u), nullptr);
    EXPECT_EQ(resolve(0), nullptr);
    // Two more events end a handle besides the next drag: the deletion of its object's item, and
    // the clearing of the whole tree.
    auto lampData = tree.OnBeginDrag(Item(f.lamp));
    const qe::Handle32 lampHandle = *lampData->GetHandle(plc);
    tree::DriveTree(tree, 8, f.lamp, context);
    EXPECT_EQ(resolve(lampHandle), nullptr) << "the object's item went";
    auto mainData = tree.OnBeginDrag(Item(f.main));
    const qe::Handle32 mainHandle = *mainData->GetHandle(plc);
    tree.ClearTree();
    EXPECT_EQ(resolve(mainHandle), nullptr);
}

TEST_F(StandardTree, OpenSfcDocumentsAreUnboundByClearTreeAndBoundAgainAfterALoad)
{
    FakeSfcDoc document(f.chart);
    // Both code objects and the document are locals, so the tree and the document merely refer to
    // them.
    CPlcProgram act(L"Fill", TYSRC_ST), trans(L"Full", TYSRC_ST);
    act.SetOwner(f.chart);
    trans.SetOwner(f.chart);
    document.actions = {&act};
    document.transitions = {&trans};
    const TreeItem chart = Item(f.chart);
    tree.RegisterSfcDocument(chart, &document);
    // Set by hand to look like a bound document, so that the 0 expected after the clearing shows
    // that the tree called Rebind.
    document.bound = chart;
    // The document is registered at the item beforehand. The update then fills that item with the
    // two folders, read from the document's lists.
    tree.OnUpdate(3, &document);
    EXPECT_EQ(ChildTexts(items(), chart), (std::vector<std::wstring>{L"Actions", L"Transitions"}));
    EXPECT_EQ(items().Record(Item(&act))->type, TreeItemKind::SfcAction);
    EXPECT_EQ(items().Record(Item(&trans))->type, TreeItemKind::SfcTransition);

    // Double click on a code item and the SFC calls reach the document.
    tree.OnDoubleClick(Item(&act));
    // 1 asks for a transition, which the document records as "new transition".
    tree.NewSfcCode(f.chart, 1);
    // The selected folder decides what a paste becomes: here T2 is added as a transition.
    Select(tree.FindChildByText(chart, L"Transitions"));
    CPlcProgram pasted(L"T2", TYSRC_ST);
    EXPECT_EQ(tree.GetSelectedSfcPou(), f.chart);
    EXPECT_EQ(tree.PasteSfcCode(&pasted), 0);
    document.refuseNames = true;
    EXPECT_EQ(tree.PasteSfcCode(&pasted), 2);
    // The refusal is shown in a box, and the document gets no second add call.
    EXPECT_EQ(frame.Take(), L"box 16 Error creating a copy with name 'T2'");
    document.codeDocumentOpen = true;
    // Returns true although nothing is deleted while the code's document is open. The item and the
    // box have to be checked to tell the two outcomes apart.
    EXPECT_TRUE(tree.DeleteSfcCode(&trans));
    EXPECT_NE(Item(&trans), 0u);
    EXPECT_EQ(frame.Take(), L"box 48 Close all childs documents before delete the object");
    document.codeDocumentOpen = false;
    EXPECT_TRUE(tree.DeleteSfcCode(&trans));
    EXPECT_EQ(Item(&trans), 0u);
    // The refused paste and the blocked delete have left no entry here, so the document was asked
    // to change something just when the tree went through with it.
    EXPECT_EQ(document.calls, (std::vector<std::wstring>{L"open code Fill", L"new transition", L"add transition T2",
                                                         L"delete Full"}));

    // A rebuild (preprocessing) empties the tree and loads it again: the document follows its POU's item.
    tree::DriveTree(tree, 16, nullptr, context);
    // The tree is empty after event 16, so the document has no item. Its registration must survive
    // this, or event 26 could not bind it again.
    EXPECT_EQ(document.bound, 0u);
    EXPECT_EQ(tree.SfcItemOf(&document), 0u);
    tree::DriveTree(tree, 26, nullptr, context);
    // Looked up again by object, because the number in chart belongs to the tree before the
    // rebuild.
    const TreeItem rebuilt = Item(f.chart);
    EXPECT_EQ(document.bound, rebuilt);
    EXPECT_EQ(tree.SfcDocumentOf(rebuilt), &document);
    EXPECT_FALSE(items().IsLive(chart)) << "the old item's number names nothing";

    // Closing the document: ClearItem on its item, then it leaves the tree.
    tree.ClearItem(chart); // a stale item is no-op
    tree.ClearItem(document.bound);
    // The document is a local and is destroyed before the tree, so it has to be unregistered here.
    // ClearItem comes first, while document.bound still names its item.
    tree.UnregisterSfcDocument(&document);
    EXPECT_EQ(tree.SfcDocumentOf(rebuilt), nullptr);
    tree.ClearItem(tree.Fixed().programs); // a category keeps its children
    // Clearing applies to the POU's item above, but a category passed to the same call must keep
    // what it holds.
    EXPECT_TRUE(items().HasChildren(tree.Fixed().programs));
}
