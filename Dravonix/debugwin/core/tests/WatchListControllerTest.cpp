// The watch list's controller over a scripted watch manager and host: status questions, arrays and the array
// question, structures and function blocks with base blocks, refresh images, rows on screen, events, removal,
// formats and the workspace copy.
#include <gtest/gtest.h>

#include "Dravonix/debugwin/core/WatchListController.h"
#include "ScriptedWatch.h"

using namespace watchlist;

namespace {
// The order of the members matters: the list takes references to the grid, the items and the host,
// so they are built before it and destroyed after it.
struct Fixture {
    CTreeGridModel grid;
    CScriptedItems items;
    CScriptedHost host;
    CWatchListController list{grid, items, host};
    Fixture()
    {
        items.AddPlain(L"cycles");
        items.AddPlain(L"run", 1, L"BOOL");
    }
    // Joins the texts of the top-level rows with single blanks, in grid order, so one comparison
    // checks both which rows exist and how they are sorted, as in "run cycles".
    std::wstring Roots() const
    {
        std::wstring text;
        for (const auto& root : grid.Roots())
            text += (text.empty() ? L"" : L" ") + root->Data().text;
        return text;
    }
};
} // namespace

// Each case scripts one status and one answer, then adds two rows. Status 5 adds without a
// question, 0 refuses without one, and 1 to 4 ask first. In local mode status 1 adds without
// asking, even with No scripted.
TEST(WatchListController, StatusQuestionsByStatusAndAnswer)
{
    struct Case {
        int status;
        WatchAnswer answer;
        bool local;
        const wchar_t* question; // start of the question, null for none
        // Whether the first AddWatch succeeds; the row count is expected to follow it, so a
        // refusal must leave no row behind.
        bool added;
    } cases[] = {
        {5, WatchAnswer::Yes, false, nullptr, true},
        {1, WatchAnswer::Yes, false, L"No PLC application running", true},
        {2, WatchAnswer::No, false, L"PLC application on the target is currently halted.\nProceed", false},
        {3, WatchAnswer::Yes, false, L"PLC application on the target is currently halted.\nProject could", true},
        {4, WatchAnswer::Yes, false, L"Project is different", true},
        {0, WatchAnswer::Yes, false, nullptr, false},
        {1, WatchAnswer::No, true, nullptr, true},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.list.localMode = c.local;
        f.items.status = c.status;
        f.host.answers = {c.answer};
        // The blanks around the name are deliberate: they must not keep "cycles" from being found.
        EXPECT_EQ(f.list.AddWatch(L" cycles ", L""), c.added) << c.status;
        EXPECT_EQ(f.grid.GetRowCount(), c.added ? 1 : 0) << c.status;
        if (c.question) {
            ASSERT_EQ(f.host.questions.size(), 1u) << c.status;
            // Only the start of the question is compared, so its remaining words may change
            // without breaking the test.
            EXPECT_TRUE(f.host.questions[0].starts_with(c.question)) << c.status;
        } else {
            EXPECT_TRUE(f.host.questions.empty()) << c.status;
        }
        // The status is asked once until the next project event.
        f.list.AddWatch(L"run", L"");
        // After a successful first add the second one may not ask again, so the limit is 1
        // question. After a refusal the limit is 2, because the second add may put the question
        // once more.
        EXPECT_LE(f.host.questions.size(), 1u + (c.added ? 0u : 1u));
    }
}

// A row is identified by its name together with its location, so the same name may stand in the
// list once for each location.
TEST(WatchListController, PlainRowsRegisterAndRefuseDuplicates)
{
    Fixture f;
    EXPECT_TRUE(f.list.AddWatch(L"cycles", L""));
    EXPECT_FALSE(f.list.AddWatch(L"cycles", L"")) << "same name, same location";
    EXPECT_TRUE(f.list.AddWatch(L"cycles", L"BELTCONTROL")) << "another location";
    EXPECT_FALSE(f.list.AddWatch(L"nothing", L""));
    // Four calls leave two rows: the duplicate and the unknown name are refused without a trace.
    ASSERT_EQ(f.grid.GetRowCount(), 2);
    const CItemInfo& row = f.grid.GetNodeAt(0)->Data();
    EXPECT_EQ(row.GetSubItem(kType), L"DINT");
    // An empty scope is shown as the word "global" in the location column.
    EXPECT_EQ(row.GetSubItem(kLocation), L"global");
    EXPECT_EQ(f.grid.GetNodeAt(1)->Data().GetSubItem(kLocation), L"BELTCONTROL");
    // The item's user data is the pointer to its row, which is how a watch item leads back to the
    // tree.
    EXPECT_EQ(f.items.GetUserData(0), f.grid.GetNodeAt(0));
    EXPECT_TRUE(f.items.registered);
}

TEST(WatchListController, LargeArraysAskFirstOutsideLocalMode)
{
    struct Case {
        const char* why;
        bool local;
        // Empty when no question is expected; then no answer is scripted either.
        std::optional<WatchAnswer> answer;
        int roots;
        int children;
        // Null when no row is added; it is compared only if there is a root.
        const wchar_t* rootText;
    } cases[] = {
        {"Yes watches all", false, WatchAnswer::Yes, 1, 1000, L"big"},
        {"No asks for the indexes and watches one", false, WatchAnswer::No, 1, 0, L"big[3]"},
        {"Cancel adds nothing", false, WatchAnswer::Cancel, 0, 0, nullptr},
        {"no question in a local list", true, std::nullopt, 1, 1000, L"big"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.list.localMode = c.local;
        f.items.AddArray(L"big", {1000});
        if (c.answer)
            f.host.answers = {*c.answer};
        f.list.AddWatch(L"big", L"");
        EXPECT_EQ(f.host.questions.size(), c.answer ? 1u : 0u) << c.why;
        if (c.answer) {
            // The question must name the number of elements, here 1000, so that the user can judge
            // the cost of watching them all.
            EXPECT_NE(f.host.questions[0].find(L"(1000)"), std::wstring::npos) << c.why;
        }
        // An assertion rather than an expectation, because the lines below index the first root
        // and must not run on an empty grid.
        ASSERT_EQ(int(f.grid.Roots().size()), c.roots) << c.why;
        if (c.roots) {
            EXPECT_EQ(f.grid.Roots()[0]->Data().text, c.rootText) << c.why;
            EXPECT_EQ(int(f.grid.Roots()[0]->Children().size()), c.children) << c.why;
        }
        // An empty optional is unequal to every answer, so the local case expects 0 index
        // questions, like Yes and Cancel; only No leads to one.
        EXPECT_EQ(f.items.indexQuestions, c.answer == WatchAnswer::No ? 1 : 0) << c.why;
    }
}

// The last index runs fastest: dimensions 2 and 3 give six children, from [0,0] through [0,2] and
// [1,0] to [1,2].
TEST(WatchListController, TwoDimensionalArraysListTheirElementsRowByRow)
{
    Fixture f;
    f.items.AddArray(L"grid23", {2, 3});
    f.list.AddWatch(L"grid23", L"");
    ASSERT_EQ(f.grid.Roots().size(), 1u);
    const CTreeItem& parent = *f.grid.Roots()[0];
    EXPECT_EQ(parent.Data().GetSubItem(kType), L"INT[]");
    EXPECT_EQ(parent.Data().image, int(RowImageKind::Array));
    std::wstring shown, expressions;
    for (const auto& child : parent.Children()) {
        shown += child->Data().text + L" ";
        // A child shows only its indexes, while its expression holds the full name that is needed
        // to read it.
        expressions += child->Data().GetSubItem(kExpression) + L" ";
    }
    EXPECT_EQ(shown, L"[0,0] [0,1] [0,2] [1,0] [1,1] [1,2] ");
    EXPECT_EQ(expressions, L"grid23[0,0] grid23[0,1] grid23[0,2] grid23[1,0] grid23[1,1] grid23[1,2] ");
    EXPECT_EQ(f.items.GetItemCount(), 0) << "children are registered when their parent expands";
    f.grid.Expand(f.grid.Roots()[0].get(), 0);
    // The controller is told of the expansion after the grid has expanded the row. The six items
    // belong to the children alone; the array row has none of its own.
    f.list.OnItemExpanded(*f.grid.Roots()[0]);
    EXPECT_EQ(f.items.GetItemCount(), 6);
    // Collapsing takes the children's items away again, so closed branches cost nothing at a
    // refresh.
    f.list.OnItemCollapsing(*f.grid.Roots()[0], nullptr);
    EXPECT_EQ(f.items.GetItemCount(), 0);
}

TEST(WatchListController, FunctionBlocksShowTheirBaseBlocksAndLocalsByOption)
{
    WatchSymbolInfo block;
    block.kind = WatchSymbolInfo::Kind::Block;
    block.typeName = L"FB_Axis";
    block.members = {L"enable", L"speed"};
    block.locals = {L"ramp"};
    // The base block brings one member, "reset", and one local, "count". The option for locals
    // must reach into base blocks too, so "count" may appear only together with "ramp".
    block.bases = {{L"FB_Base", L"", false, {L"reset"}, {L"count"}}};
    for (bool locals : {false, true}) {
        Fixture f;
        f.host.fbLocals = locals;
        f.items.symbols[L"beltAxis"] = block;
        f.list.AddWatch(L"beltAxis", L"");
        // The base block comes first among the children, before the block's own members. Its
        // members are addressed through the instance, as beltAxis.reset, and not through the name
        // of the base.
        const CTreeItem& row = *f.grid.Roots()[0];
        EXPECT_EQ(row.Data().image, int(RowImageKind::Instance));
        std::wstring children;
        for (const auto& child : row.Children()) {
            children += child->Data().text + L"(";
            for (const auto& grandchild : child->Children())
                children += grandchild->Data().text + L" ";
            children += L") ";
        }
        EXPECT_EQ(children, locals ? L"FB_Base(beltAxis.reset beltAxis.count ) beltAxis.enable() beltAxis.speed() "
                                     L"beltAxis.ramp() "
                                   : L"FB_Base(beltAxis.reset ) beltAxis.enable() beltAxis.speed() ");
        EXPECT_EQ(row.Children()[0]->Data().image, int(RowImageKind::BaseBlock));
    }
}

// Only the type is marked read-only here, not its members; the controller has to pass the mark
// down to x and y.
TEST(WatchListController, ReadOnlyTypesMakeReadOnlyMembers)
{
    Fixture f;
    WatchSymbolInfo structure;
    structure.kind = WatchSymbolInfo::Kind::Structure;
    structure.typeName = L"POINT";
    structure.typeReadOnly = true;
    structure.members = {L"x", L"y"};
    f.items.symbols[L"pt"] = structure;
    f.list.AddWatch(L"pt", L"");
    for (const auto& member : f.grid.Roots()[0]->Children())
        EXPECT_TRUE(member->Data().readOnly);
}

// The "@" goes in front of the last part of the path and not in front of the whole: "cfg.pSpeed"
// becomes "cfg.@pSpeed", while a plain name simply gets it at the start.
TEST(WatchListController, PointersGetTheirTargetAsOneChild)
{
    Fixture f;
    f.items.AddPlain(L"pSpeed", 20, L"POINTER TO INT");
    f.items.AddPlain(L"cfg.pSpeed", 20, L"POINTER TO INT");
    f.list.AddWatch(L"pSpeed", L"");
    f.list.AddWatch(L"cfg.pSpeed", L"");
    ASSERT_EQ(f.grid.Roots().size(), 2u);
    EXPECT_EQ(f.grid.Roots()[0]->Children()[0]->Data().text, L"@pSpeed");
    EXPECT_EQ(f.grid.Roots()[0]->Children()[0]->Data().GetSubItem(kExpression), L"@pSpeed");
    EXPECT_EQ(f.grid.Roots()[1]->Children()[0]->Data().GetSubItem(kExpression), L"cfg.@pSpeed");
}

// The steps build on each other, since an image compares the new value with the one before. For
// cycles 5 is Increased, 5 again is Unchanged, 3 is Decreased, and an error gives Unavailable with
// "..." as the text. The run row shows True or False by its value instead.
TEST(WatchListController, RefreshSetsValuesAndImagesOnlyWhenTheyMayChange)
{
    Fixture f;
    f.list.AddWatch(L"cycles", L"");
    f.list.AddWatch(L"run", L"");
    f.items.items[1].type = 1;
    struct Step {
        double cycles, run;
        bool error;
        RowImageKind cyclesImage, runImage;
        const wchar_t* text;
    } steps[] = {
        {5, 1, false, RowImageKind::Increased, RowImageKind::True, L"5"},
        {5, 0, false, RowImageKind::Unchanged, RowImageKind::False, L"5"},
        {3, 0, false, RowImageKind::Decreased, RowImageKind::False, L"3"},
        {3, 0, true, RowImageKind::Unavailable, RowImageKind::Unavailable, L"..."},
    };
    for (const Step& s : steps) {
        f.items.items[0].value = s.cycles;
        f.items.items[1].value = s.run;
        f.items.items[0].error = f.items.items[1].error = s.error;
        // Taken before each refresh, so the check below proves exactly one reset per refresh, also
        // in the step with errors.
        const int resets = f.items.resets;
        f.list.OnWatchRefresh();
        EXPECT_EQ(f.items.resets, resets + 1) << "always re-armed";
        EXPECT_EQ(f.grid.GetNodeAt(0)->Data().image, int(s.cyclesImage));
        EXPECT_EQ(f.grid.GetNodeAt(1)->Data().image, int(s.runImage));
        EXPECT_EQ(f.grid.GetNodeAt(0)->Data().GetSubItem(kValue), s.text);
    }
    // The error is cleared and a new value set, so a refresh that did run would show 99. The "..."
    // that stays proves it was skipped.
    f.items.items[0].error = false;
    f.items.items[0].value = 99;
    f.list.SetSuspended(true);
    f.list.OnWatchRefresh();
    EXPECT_EQ(f.grid.GetNodeAt(0)->Data().GetSubItem(kValue), L"...") << "suspended keeps the rows";
    // The suspension is lifted before the thread is paused, so the second check depends on the
    // pause alone.
    f.list.SetSuspended(false);
    f.items.paused = true;
    f.list.OnWatchRefresh();
    EXPECT_EQ(f.grid.GetNodeAt(0)->Data().GetSubItem(kValue), L"...") << "a paused thread skips the update";
}

// All 1000 elements are registered once the array is expanded, but only those in view may be
// enabled for reading.
TEST(WatchListController, OnlyRowsOnScreenAreRead)
{
    Fixture f;
    f.items.AddArray(L"big", {1000});
    f.host.answers = {WatchAnswer::Yes};
    f.list.AddWatch(L"big", L"");
    f.grid.Expand(f.grid.Roots()[0].get(), 0);
    f.list.OnItemExpanded(*f.grid.Roots()[0]);
    ASSERT_EQ(f.items.GetItemCount(), 1000);
    f.grid.SetRowsPerPage(50);
    f.grid.SetTopRow(500);
    // Paused before the update, because the immediate refresh checked below is expected in this
    // state.
    f.items.paused = true;
    const int resets = f.items.resets;
    f.list.UpdateVisibleItems();
    int enabled = 0;
    for (int i = 0; i < f.items.GetItemCount(); ++i)
        if (f.items.items[size_t(i)].enabled) {
            ++enabled;
            // Goes from the item to its row through the user data, then asks the grid for the
            // row's present position.
            const int row = f.grid.GetCurIndex(static_cast<CTreeItem*>(f.items.items[size_t(i)].userData));
            EXPECT_GE(row, 500);
            EXPECT_LE(row, 550);
        }
    // Rows 500 to 550 inclusive make 51, one more than the 50 of a page.
    EXPECT_EQ(enabled, 51);
    EXPECT_EQ(f.items.resets, resets + 1) << "with the thread paused before, the view refreshes at once";
    f.host.visible = false;
    f.list.UpdateVisibleItems();
    for (const ScriptedItem& item : f.items.items)
        EXPECT_FALSE(item.enabled) << "a hidden list reads nothing";
}

// The rows outlive the download while their watch items do not: the request drops the items and
// the end event creates them anew.
TEST(WatchListController, ADownloadDetachesAndReattachesWithTheFormatsKept)
{
    Fixture f;
    f.list.AddWatch(L"cycles", L"");
    f.host.newFormat = L"16#%08X";
    // The format command works on the selected row, so the selection has to come first. The host
    // supplies the new format.
    f.grid.SelectRow(0);
    f.list.EditValueFormat();
    EXPECT_EQ(f.items.items[0].format, L"16#%08X");
    // A real value is shown first; otherwise the "..." after the request would prove nothing.
    f.items.items[0].value = 7;
    f.list.OnWatchRefresh();
    f.list.OnPrjEvent(prj::PRJEVT_DOWNLOAD_REQUEST);
    EXPECT_TRUE(f.items.items.empty());
    EXPECT_EQ(f.grid.GetNodeAt(0)->Data().GetSubItem(kValue), L"...");
    EXPECT_EQ(f.grid.GetNodeAt(0)->Data().image, int(RowImageKind::Unavailable));
    f.list.OnPrjEvent(prj::PRJEVT_DOWNLOAD_END);
    ASSERT_EQ(f.items.items.size(), 1u);
    // The items were emptied in between, so the format must have been kept outside them to come
    // back here.
    EXPECT_EQ(f.items.items[0].format, L"16#%08X");
    EXPECT_EQ(f.items.GetUserData(0), f.grid.GetNodeAt(0));
    // Closing the project removes the rows themselves, unlike a download.
    f.list.OnPrjEvent(prj::PRJEVT_PROJECT_CLOSING);
    EXPECT_EQ(f.grid.GetRowCount(), 0);
}

TEST(WatchListController, TheWorkspaceCopyFollowsEveryChange)
{
    Fixture f;
    f.host.autoSave = true;
    f.list.AddWatch(L"cycles", L"");
    f.list.AddWatch(L"run", L"BELTCONTROL");
    // Two additions, two copies: with saving switched on, each change writes the whole list again.
    ASSERT_EQ(f.host.workspace.size(), 2u);
    EXPECT_NE(f.host.workspace.back().find(L"program=\"BELTCONTROL\""), std::wstring::npos);
    f.grid.SelectRow(1);
    // True moves the selected row up, so "run" passes "cycles".
    EXPECT_TRUE(f.list.MoveItem(true));
    EXPECT_EQ(f.Roots(), L"run cycles");
    // The written order has to follow the order on screen, or the list would come back sorted
    // differently.
    EXPECT_LT(f.host.workspace.back().find(L"\"run\""), f.host.workspace.back().find(L"\"cycles\""));
    f.grid.SelectRow(0);
    // Called before the grid deletes the row, which is therefore still in the tree. The controller
    // has to leave it out of the copy itself.
    EXPECT_TRUE(f.list.OnItemRemoving(*f.grid.GetNodeAt(0)));
    EXPECT_EQ(f.host.workspace.back().find(L"\"run\""), std::wstring::npos)
        << "the copy is written without the row being deleted";
    // The actual deletion is a separate step after the controller has agreed.
    f.grid.DeleteItemAt(f.grid.GetNodeAt(0), 0);
    f.list.RemoveAllItems();
    EXPECT_EQ(f.host.workspace.back().find(L"WatchItem"), std::wstring::npos);

    // The copy loads back: local rows keep their location.
    Fixture g;
    g.list.AddWatch(L"cycles", L"BELTCONTROL");
    const std::wstring xml = g.list.BuildXml();
    g.list.RemoveAllItems();
    // With false the loaded rows replace the list; with true, further down, they are appended to
    // it.
    EXPECT_TRUE(g.list.LoadFromXml(xml, false));
    ASSERT_EQ(g.grid.GetRowCount(), 1);
    EXPECT_EQ(g.grid.GetNodeAt(0)->Data().GetSubItem(kLocation), L"BELTCONTROL");
    // The text has to be judged before the present rows are cleared, otherwise a wrong root
    // element would leave the list empty.
    EXPECT_FALSE(g.list.LoadFromXml(L"<Other/>", false));
    EXPECT_EQ(g.grid.GetRowCount(), 1) << "a malformed list changes nothing";
    EXPECT_TRUE(g.list.LoadFromXml(xml, true));
    EXPECT_EQ(g.grid.GetRowCount(), 1) << "appending does not duplicate";
}

TEST(WatchListController, RemovalAndEditsNeedAConnectionOutsideLocalMode)
{
    Fixture f;
    f.list.AddWatch(L"cycles", L"");
    // The new text is put into the cell first, because the controller reads the edited value from
    // the row.
    f.grid.GetNodeAt(0)->Data().SetSubItemText(kValue, L"40");
    f.list.OnValueEdited(*f.grid.GetNodeAt(0));
    EXPECT_EQ(f.items.forced, std::vector<std::wstring>{L"cycles=40"});
    f.host.connected = false;
    EXPECT_FALSE(f.list.OnItemRemoving(*f.grid.GetNodeAt(0)));
    f.host.connected = true;
    f.list.localMode = true;
    // In local mode the removal is refused although the connection is back.
    EXPECT_FALSE(f.list.OnItemRemoving(*f.grid.GetNodeAt(0)));
    // Nothing is selected yet, so there is no type to report; with "cycles" selected the answer is
    // its type, 9.
    EXPECT_EQ(f.list.GetSelectedItemType(), kNoItemType);
    f.grid.SelectRow(0);
    EXPECT_EQ(f.list.GetSelectedItemType(), 9);
}

// The cell follows the target and not the keyboard: "wrong" falls back to the 12 that the target
// holds, while the accepted 40 is written and stays.
TEST(WatchListController, AnEditedValueIsWrittenAndTheCellShowsWhatTheTargetHolds)
{
    Fixture f;
    f.list.AddWatch(L"cycles", L"");
    f.items.items[0].value = 12;
    CTreeItem& row = *f.grid.GetNodeAt(0);
    row.Data().SetSubItemText(kValue, L"wrong"); // what the grid stored from the edit
    f.list.OnValueEdited(row);
    EXPECT_TRUE(f.items.forced.empty()) << "a refused value writes nothing";
    EXPECT_EQ(row.Data().GetSubItem(kValue), L"12") << "and the typed text does not stay";
    row.Data().SetSubItemText(kValue, L"40");
    f.list.OnValueEdited(row);
    EXPECT_EQ(f.items.forced, std::vector<std::wstring>{L"cycles=40"});
    EXPECT_EQ(row.Data().GetSubItem(kValue), L"40");
}

TEST(WatchListController, AForcedValueIsWrittenAtEveryRefreshUntilReleased)
{
    Fixture f;
    f.list.AddWatch(L"cycles", L"");
    f.list.AddWatch(L"run", L"");
    // The reference is used to the end of the test, so the row must survive the disconnection and
    // the reattachment.
    CTreeItem& cycles = *f.grid.GetNodeAt(0);
    f.items.items[0].value = 20;
    f.grid.SelectRow(0);
    ASSERT_TRUE(f.list.ForceSelected()) << "the value shown is held";
    EXPECT_TRUE(f.list.IsForced(cycles));
    EXPECT_EQ(cycles.Data().image, int(RowImageKind::Forced));
    EXPECT_EQ(cycles.Data().cellColors.at(kValue), kForcedColour);
    // The program writes another value: the next refresh writes the forced one again and shows it forced.
    f.items.items[0].value = 21;
    f.list.OnWatchRefresh();
    // One write comes from forcing and one from the refresh. Both carry 20, although the program
    // has put 21 there in between.
    EXPECT_EQ(f.items.forced, (std::vector<std::wstring>{L"cycles=20", L"cycles=20"}));
    EXPECT_EQ(cycles.Data().image, int(RowImageKind::Forced));
    // A value written into a forced row is the one held from then on.
    cycles.Data().SetSubItemText(kValue, L"30");
    f.list.OnValueEdited(cycles);
    f.list.OnWatchRefresh();
    EXPECT_EQ(f.items.forced.back(), L"cycles=30");
    // Released, the row reads as any other.
    f.list.ReleaseSelected();
    EXPECT_FALSE(f.list.IsForced(cycles));
    EXPECT_EQ(cycles.Data().cellColors.count(kValue), 0u);
    // The count before the refresh; a released row must not add a write to it.
    const std::size_t writes = f.items.forced.size();
    f.list.OnWatchRefresh();
    EXPECT_EQ(f.items.forced.size(), writes);
    EXPECT_NE(cycles.Data().image, int(RowImageKind::Forced));

    // Neither a refused value, a read-only row nor a disconnected list forces; a disconnection releases all.
    f.items.refused = L"30";
    EXPECT_FALSE(f.list.ForceSelected());
    // Each obstacle is taken away before the next is set, so every failure has a single cause.
    f.items.refused.clear();
    cycles.Data().readOnly = true;
    EXPECT_FALSE(f.list.ForceSelected());
    cycles.Data().readOnly = false;
    f.host.connected = false;
    EXPECT_FALSE(f.list.ForceSelected());
    f.host.connected = true;
    // The second row is forced, so the disconnection has something to release.
    f.grid.SelectRow(1);
    ASSERT_TRUE(f.list.ForceSelected());
    f.list.OnPrjEvent(prj::PRJEVT_DISCONNECTED);
    EXPECT_FALSE(f.list.HasForced());
    // Removing a forced row forgets it.
    f.list.ReattachItems();
    f.grid.SelectRow(0);
    ASSERT_TRUE(f.list.ForceSelected());
    ASSERT_TRUE(f.list.OnItemRemoving(cycles));
    // The force is forgotten as soon as the removal is agreed, before the grid deletes the row; no
    // pointer to a deleted row may stay behind.
    EXPECT_FALSE(f.list.HasForced());
}

TEST(WatchListController, WlsLinesAreAddedOneByOne)
{
    Fixture f;
    // The unknown name is passed over without stopping the load or disturbing the two rows before
    // it.
    f.list.LoadFromWls(L"WLI cycles global\nWLI run BELTCONTROL\nWLI unknown global\n", false);
    EXPECT_EQ(f.Roots(), L"cycles run");
    EXPECT_EQ(f.grid.GetNodeAt(1)->Data().GetSubItem(kLocation), L"BELTCONTROL");
    // The scope of a line counts for that line only; the last ones read do not become the current
    // scope of the list.
    EXPECT_EQ(f.list.GetCurrentScope(), L"");
}
