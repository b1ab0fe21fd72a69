// The tree grid's model and painter: numbering, expansion, deletion and its selection, the owner's vetoes, root
// moves, the edit selection after a number prefix, and cell texts cut and elided on a recording context.
#include <functional>

#include <gtest/gtest.h>

#include "Dravonix/debugwin/core/GridPainter.h"
#include "Dravonix/debugwin/core/TreeGrid.h"
#include "os/RecordingDC.h"

namespace {
// A model that records its notifications and answers them from its fields.
class Grid : public CTreeGridModel {
public:
    // Pairs of notification offset and value, in the order they arrived.
    std::vector<std::pair<int, std::intptr_t>> notes;
    // Returned for offset 1, the question before a delete; 0 refuses.
    std::intptr_t deleteAnswer = 1;
    bool vetoCollapse = false;

protected:
    std::intptr_t Notify(int offset, CTreeItem*, std::intptr_t value) override
    {
        // For offset 4 the value is the address of an int in the caller, which no test could
        // compare, so 0 is recorded instead.
        notes.emplace_back(offset, offset == 4 ? 0 : value);
        // The model reads this int after the call: 0 keeps the node open, an untouched int lets it
        // collapse.
        if (offset == 4 && vetoCollapse)
            *reinterpret_cast<int*>(value) = 0;
        return offset == 1 ? deleteAnswer : 0;
    }
};

// The text belongs to column 0; the other columns are sub items, counted from 0 at column 1.
std::unique_ptr<CItemInfo> Row(const std::wstring& text)
{
    auto data = std::make_unique<CItemInfo>();
    data->text = text;
    return data;
}

// Texts of the shown rows in order.
std::wstring Shown(const CTreeGridModel& grid)
{
    std::wstring text;
    for (int row = 0; row < grid.GetRowCount(); ++row) {
        // Checks the numbering on the way, so each comparison of shown texts also proves that
        // every shown node knows its own row.
        EXPECT_EQ(grid.GetNodeAt(row)->GetListIndex(), row);
        text += (row ? L" " : L"") + grid.GetNodeAt(row)->Data().text;
    }
    return text;
}

// a(a1(a11, a12), a2), b(b1)
struct Tree {
    // Both roots start collapsed, so a new tree shows just the rows a and b. The members point at
    // items held by the grid and must not be used once their item is deleted.
    Grid grid;
    CTreeItem *a, *a1, *a11, *a2, *b;
    Tree()
    {
        // The widths matter to the hit test of the painter: the value column covers x from 140 up
        // to 230.
        grid.InsertColumn({L"Symbol", 140, false});
        grid.InsertColumn({L"Value", 90, false});
        a = grid.InsertRootItem(Row(L"a"));
        a1 = grid.InsertItem(a, Row(L"a1"), false);
        a11 = grid.InsertItem(a1, Row(L"a11"), false);
        grid.InsertItem(a1, Row(L"a12"), false);
        a2 = grid.InsertItem(a, Row(L"a2"), false);
        b = grid.InsertRootItem(Row(L"b"));
        grid.InsertItem(b, Row(L"b1"), false);
    }
};
} // namespace

TEST(TreeGrid, ExpandAndCollapseRenumberRowsHoweverDeep)
{
    Tree t;
    EXPECT_EQ(Shown(t.grid), L"a b");
    // -1 marks a node that is not shown because an ancestor is collapsed.
    EXPECT_EQ(t.a11->GetListIndex(), -1);
    // The second argument is the node's own row. With a at row 0 its children take rows 1 and 2,
    // and the last of these is returned.
    EXPECT_EQ(t.grid.Expand(t.a, 0), 2) << "the last child inserted";
    EXPECT_EQ(Shown(t.grid), L"a a1 a2 b");
    EXPECT_TRUE(t.a1->IsCollapsed()) << "children stay collapsed";
    // a11 and a12 go in at rows 2 and 3, which pushes a2 to 4 and b to 5.
    t.grid.Expand(t.a1, 1);
    EXPECT_EQ(Shown(t.grid), L"a a1 a11 a12 a2 b");
    EXPECT_EQ(t.grid.GetCurIndex(t.b), 5);
    t.grid.Collapse(t.a);
    EXPECT_EQ(Shown(t.grid), L"a b");
    EXPECT_EQ(t.grid.GetCurIndex(t.a11), -1);
    t.grid.Expand(t.a, 0);
    EXPECT_EQ(Shown(t.grid), L"a a1 a2 b") << "a collapse closes the descendants as well";
    t.grid.ExpandAll(t.a);
    EXPECT_EQ(Shown(t.grid), L"a a1 a11 a12 a2 b");
    // With nothing inserted the row passed in comes back, here 2.
    EXPECT_EQ(t.grid.Expand(t.a11, 2), 2) << "a node without children does not expand";
}

TEST(TreeGrid, DeletingSelectsTheRowNowThereOrTheOneAbove)
{
    // With a expanded the rows are a 0, a1 1, a2 2 and b 3. Deleting b leaves no row 3, so the
    // selection goes up to 2; deleting a1 moves a2 into row 1, which is then selected; deleting a
    // takes its children along and leaves b alone, unselected.
    struct Case {
        const char* why;
        int deleted;
        int selected;
        const wchar_t* rows;
    } cases[] = {
        {"the last row: the one above", 3, 2, L"a a1 a2"},
        {"a middle row: the row now at its index", 1, 1, L"a a2 b"},
        {"row 0: nothing new", 0, -1, L"b"},
    };
    for (const Case& c : cases) {
        Tree t;
        t.grid.Expand(t.a, 0);
        t.grid.SelectRow(c.deleted);
        t.grid.DeleteItemAt(t.grid.GetNodeAt(c.deleted), c.deleted);
        EXPECT_EQ(t.grid.GetSelectedRow(), c.selected) << c.why;
        EXPECT_EQ(Shown(t.grid), c.rows) << c.why;
    }
}

TEST(TreeGrid, TheDeleteKeyAsksTheParentOnlyWhenTheFlagSaysSo)
{
    // Root b is selected among the two rows a and b, so one row left means that it was deleted and
    // two that the owner refused.
    struct Case {
        bool ask;
        std::intptr_t answer;
        int rowsLeft;
    } cases[] = {{true, 0, 2}, {true, 1, 1}, {false, 0, 1}};
    for (const Case& c : cases) {
        Tree t;
        t.grid.askParentBeforeDelete = c.ask;
        t.grid.deleteAnswer = c.answer;
        t.grid.SelectRow(1);
        // The key counts as handled even when the owner refuses the delete.
        EXPECT_TRUE(t.grid.OnKey(CTreeGridModel::Key::Delete));
        EXPECT_EQ(t.grid.GetRowCount(), c.rowsLeft) << "ask " << c.ask << " answer " << c.answer;
        ASSERT_FALSE(t.grid.notes.empty());
        // The question goes out in each case; the flag only decides whether the answer counts,
        // which is why an answer of 0 still deletes when the flag is off.
        EXPECT_EQ(t.grid.notes.front().first, 1);
    }
}

TEST(TreeGrid, TheOwnersCollapseVetoKeepsTheNodeOpen)
{
    Tree t;
    t.grid.Toggle(t.a);
    EXPECT_EQ(Shown(t.grid), L"a a1 a2 b");
    // Offset 3 reports an expansion with the row of the node, 0 for a.
    EXPECT_EQ(t.grid.notes.back(), (std::pair<int, std::intptr_t>(3, 0))) << "expanded, row before expansion";
    t.grid.vetoCollapse = true;
    t.grid.Toggle(t.a);
    EXPECT_EQ(Shown(t.grid), L"a a1 a2 b");
    t.grid.vetoCollapse = false;
    t.grid.SelectRow(0);
    t.grid.OnKey(CTreeGridModel::Key::Subtract);
    EXPECT_EQ(Shown(t.grid), L"a b");
    // Offset 2 reports a finished collapse, after the question with offset 4 went unvetoed.
    EXPECT_EQ(t.grid.notes.back().first, 2);
}

TEST(TreeGrid, MovingRootsRefusesAtTheEndsAndBelowTheRoots)
{
    struct Case {
        const char* why;
        int roots;
        int selected; // row
        bool up;
        bool moves;
    } cases[] = {
        {"the first root up", 3, 0, true, false},
        {"the last root down", 3, 2, false, false},
        {"the only root", 1, 0, false, false},
        {"nothing selected", 3, -1, true, false},
        {"a middle root up", 3, 1, true, true},
        {"a middle root down", 3, 1, false, true},
    };
    for (const Case& c : cases) {
        Grid grid;
        // The roots are named a, b, c by position, so the root moved in the two successful cases
        // is b.
        for (int i = 0; i < c.roots; ++i)
            grid.InsertRootItem(Row(std::wstring(1, wchar_t(L'a' + i))));
        grid.SelectRow(c.selected);
        EXPECT_EQ(grid.MoveRootItem(c.up), c.moves) << c.why;
        if (c.moves) {
            EXPECT_EQ(grid.GetSelectedNode()->Data().text, L"b") << c.why << ": the moved row stays selected";
            EXPECT_EQ(Shown(grid), c.up ? L"b a c" : L"a c b") << c.why;
        }
    }
    Tree t;
    t.grid.Expand(t.a, 0);
    // Row 1 is a1; it has a sibling below, so being a child is the reason for the refusal, not its
    // position.
    t.grid.SelectRow(1);
    EXPECT_FALSE(t.grid.MoveRootItem(false)) << "a child is no root";
}

TEST(TreeGrid, EditsStartWhereTheKeysAndClicksSayAndReachTheOwner)
{
    Tree t;
    // Column 0 is locked so that the Left key below can bring the focus to a cell that must not
    // open.
    t.grid.Columns()[0].readOnly = true;
    t.grid.OnCellClick(0, 1);
    // A row of -1 says that no edit was asked for.
    EXPECT_EQ(t.grid.TakeEditRequest().row, -1) << "the first click selects";
    t.grid.OnCellClick(0, 1);
    EXPECT_EQ(t.grid.TakeEditRequest().column, 1) << "a click on the selected row's focus cell edits";
    t.a->Data().readOnly = true;
    // The focus is still on column 1 from the clicks, which is editable, so the row's own flag is
    // what stops the edit.
    EXPECT_FALSE(t.grid.OnKey(CTreeGridModel::Key::Enter)) << "a read-only row";
    t.a->Data().readOnly = false;
    t.grid.OnKey(CTreeGridModel::Key::Left);
    EXPECT_FALSE(t.grid.OnKey(CTreeGridModel::Key::Enter)) << "a read-only column";
    t.grid.OnKey(CTreeGridModel::Key::Right);
    EXPECT_TRUE(t.grid.OnKey(CTreeGridModel::Key::Enter));
    const std::wstring text = L"40";
    // A null text stands for a cancelled edit; an empty string would be a real text.
    t.grid.EndEdit(0, 1, nullptr);
    EXPECT_TRUE(t.a->Data().GetSubItem(0).empty()) << "a cancelled edit stores nothing";
    t.grid.EndEdit(0, 1, &text);
    // Sub item 0 is the text of column 1, where the edit took place.
    EXPECT_EQ(t.a->Data().GetSubItem(0), L"40");
    EXPECT_EQ(t.grid.notes.back().first, 0);

    // The selection starts just after the "#", so typing replaces the digits and keeps the base:
    // in "16#FF" the sign is at index 2, hence 3. Without a "#" it starts at 0, also for the bare
    // "16".
    struct Prefix {
        const wchar_t* text;
        int start;
    } prefixes[] = {{L"2#1010", 2}, {L"8#17", 2}, {L"16#FF", 3}, {L"123", 0}, {L"16", 0}, {L"", 0}};
    for (const Prefix& p : prefixes)
        EXPECT_EQ(EditSelectionStart(p.text), p.start) << std::string(p.text, p.text + wcslen(p.text));
}

TEST(TreeGrid, AValueGridEditsTheValueOfARowWhicheverCellHasTheFocus)
{
    // The watch list: Symbol read-only, Value editable; a (with children) and b1 (a leaf) shown.
    Tree t;
    t.grid.Columns()[0].readOnly = true;
    t.grid.valueColumn = 1;
    t.grid.Expand(t.b, 1);
    // Expanding b at row 1 puts b1 at row 2.
    const int leaf = t.grid.GetCurIndex(t.b->Children()[0].get());
    using K = CTreeGridModel::Key;
    // Each action starts from the leaf with the focus on the locked symbol column, so an edit in
    // column 1 can only come from valueColumn. The minus case needs two steps: on a leaf the
    // Subtract key must report itself unhandled, so that the character can then start an edit.
    struct Case {
        const char* what;
        std::function<bool(Grid&)> act;
        int column; // the edit asked for, -1 for none
        std::wstring typed;
    } cases[] = {
        {"Enter on the symbol's cell", [](Grid& g) { return g.OnKey(K::Enter); }, 1, L""},
        {"F2", [](Grid& g) { return g.OnKey(K::F2); }, 1, L""},
        {"a digit typed", [](Grid& g) { return g.OnTypedChar(L'7'); }, 1, L"7"},
        {"a minus key is the value's sign", [](Grid& g) { return !g.OnKey(K::Subtract) && g.OnTypedChar(L'-'); }, 1,
         L"-"},
        {"a control character", [](Grid& g) { return g.OnTypedChar(L'\t'); }, -1, L""},
        {"a double click on the symbol", [&](Grid& g) { return g.OnDoubleClick(leaf, 0); }, 1, L""},
    };
    for (const Case& c : cases) {
        t.grid.SelectRow(leaf);
        t.grid.SetFocusColumn(0);
        // The action returns true exactly when it asked for an edit.
        EXPECT_EQ(c.act(t.grid), c.column >= 0) << c.what;
        // Taking the request also clears it; otherwise the case with the control character would
        // see the edit of the case before.
        const CTreeGridModel::EditRequest edit = t.grid.TakeEditRequest();
        EXPECT_EQ(edit.column, c.column) << c.what;
        EXPECT_EQ(edit.row, c.column >= 0 ? leaf : -1) << c.what;
        EXPECT_EQ(edit.typed, c.typed) << c.what;
    }
    // A read-only row edits nothing; a row with children toggles on a double click and - collapses it.
    t.b->Children()[0]->Data().readOnly = true;
    t.grid.SelectRow(leaf);
    EXPECT_FALSE(t.grid.OnKey(K::F2));
    EXPECT_FALSE(t.grid.OnTypedChar(L'1'));
    EXPECT_FALSE(t.grid.OnDoubleClick(leaf, 1));
    EXPECT_EQ(t.grid.TakeEditRequest().row, -1);
    // False means that no edit was asked for, although the double click did expand a.
    EXPECT_FALSE(t.grid.OnDoubleClick(0, 1)) << "a toggles";
    EXPECT_EQ(Shown(t.grid), L"a a1 a2 b b1");
    t.grid.SelectRow(0);
    EXPECT_TRUE(t.grid.OnKey(K::Subtract));
    EXPECT_EQ(Shown(t.grid), L"a b b1");
    // Without a value column nothing but the focus cell is edited, and typing starts nothing.
    t.grid.valueColumn = -1;
    // The focus is on the read-only symbol column, so Enter has no cell to edit once the value
    // column is gone.
    t.grid.SelectRow(0);
    t.grid.SetFocusColumn(0);
    EXPECT_FALSE(t.grid.OnKey(K::Enter));
    EXPECT_FALSE(t.grid.OnTypedChar(L'1'));
}

TEST(TreeGrid, ScrollingNotifiesTheOwnerOnlyWhenTheTopRowChanges)
{
    Grid grid;
    for (int i = 0; i < 30; ++i)
        grid.InsertRootItem(Row(L"r"));
    grid.SetRowsPerPage(10);
    grid.SetTopRow(5);
    grid.SetTopRow(5);
    // With 30 rows and 10 to a page the last possible top row is 20, so 100 is clamped to that.
    grid.SetTopRow(100);
    EXPECT_EQ(grid.GetTopRow(), 20);
    // Two for three calls: 0 to 5 and 5 to 20 are changes, the repeated 5 is not.
    EXPECT_EQ(std::count_if(grid.notes.begin(), grid.notes.end(), [](auto& n) { return n.first == 5; }), 2);
    grid.SelectRow(25);
    // Row 3 lies above the visible rows 20 to 29, so the grid scrolls up just far enough to make
    // it the top row.
    grid.EnsureVisible(3);
    EXPECT_EQ(grid.GetTopRow(), 3);
}

TEST(GridPainter, CellTextsAreCutAt259CharactersAndElidedToTheirColumn)
{
    qe::CRecordingDC dc;
    const int charWidth = dc.GetTextExtent(L"x").cx;
    // Widths below are multiples of this one; with 0 the columns would have no room and the cases
    // no meaning.
    ASSERT_GT(charWidth, 0);
    // A text fits only if its width plus the margin is less than the column. Ten characters that
    // fill it exactly are therefore elided: seven and the three dots would again be ten, so six
    // remain. The cut at 259 comes without dots when the column is wide enough.
    struct Case {
        const char* why;
        size_t length;
        int width;
        int margin;
        size_t shownChars; // before "..."
        bool ellipsis;
    } cases[] = {
        {"fits", 5, 100 * charWidth, 4, 5, false},
        {"exactly at the width with the margin", 10, 10 * charWidth + 4, 4, 6, true},
        {"longer than 259 in a wide column", 400, 1000 * charWidth, 12, 259, false},
        {"long and narrow", 400, 20 * charWidth, 12, 0, true},
    };
    for (const Case& c : cases) {
        const std::wstring text(c.length, L'x');
        const std::wstring shown = FitCellText(dc, text, c.width, c.margin);
        EXPECT_EQ(shown.ends_with(L"..."), c.ellipsis) << c.why;
        // 0 means that the number of characters left is not checked for this case.
        if (c.shownChars) {
            EXPECT_EQ(shown.size() - (c.ellipsis ? 3 : 0), c.shownChars) << c.why;
        }
        if (c.ellipsis) {
            EXPECT_LT(dc.GetTextExtent(shown).cx + c.margin, c.width) << c.why;
        }
    }
}

TEST(GridPainter, RowsDrawTheirTextsSignsAndSelection)
{
    Tree t;
    t.grid.Expand(t.a, 0);
    // Far too long for the value column of 90, and longer than the limit of 259 characters.
    t.a->Data().SetSubItemText(0, std::wstring(300, L'9'));
    t.grid.SelectRow(1);
    qe::CRecordingDC dc({400, 200});
    GridLook look;
    look.focused = true;
    PaintGridRows(dc, t.grid, look, qe::CRect(0, 0, 400, 200));
    std::string all;
    // The records are joined so that one search covers all the drawing calls, whatever their
    // order.
    for (const std::string& record : dc.Records())
        all += record + "\n";
    EXPECT_NE(all.find("\"a1\""), std::string::npos);
    EXPECT_NE(all.find("...\""), std::string::npos) << "the long value is elided";
    // A run of 260 would mean that the long text reached the context uncut.
    EXPECT_EQ(all.find(std::string(260, '9')), std::string::npos);
    EXPECT_NE(all.find("#3584E4"), std::string::npos) << "the selected row in the highlight colour";
    // The middle of the first indent step in row 0, where the root a has its sign.
    const GridHit sign = HitTestGrid(t.grid, look, look.indent / 2, look.rowHeight / 2);
    EXPECT_TRUE(sign.onSign);
    // x 150 is past the 140 of the symbol column, and y is one pixel into the third row.
    const GridHit value = HitTestGrid(t.grid, look, 150, look.rowHeight * 2 + 1);
    EXPECT_EQ(value.row, 2);
    EXPECT_EQ(value.column, 1);
}
