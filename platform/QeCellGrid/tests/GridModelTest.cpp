/*
 * Drives GridModel against a fake document that holds the cells and counts what is written to it.
 * Fill puts the rows into the fake, then gives the model its columns, the document and the row
 * count; the tests then act through edit, click, sort and row calls and check both the model's
 * answers and the fake's counters. Cell and click calls take view rows, while selections and
 * writes name document rows, which matters once a sort makes the two differ. Natural comparison,
 * key classification and caption lookup are checked beside it.
 */
#include <gtest/gtest.h>

#include "FakeGridData.h"
#include "QeBase/ResourceString.h"
#include "QeCellGrid/GridModel.h"

using namespace qe::cellgrid;
using qetest::FakeGridData;

namespace {
const EG_COLUMN kCols[] = {
    {100, 20, 0, 0, EG_TYC_TEXT, 0, L"Name"},
    {80, 10, 0, 0, EG_TYC_ENUM, 0, L"Class"},
    {60, 10, 0, 0, EG_TYC_BTN, 0, L"Pin"},
};

struct ModelFixture : ::testing::Test {
    FakeGridData data;
    GridModel model;
    void Fill(std::vector<std::wstring> names)
    {
        // Column 1 holds a choice index as text, so "0" shows as VAR once the choices below are in
        // place.
        for (size_t i = 0; i < names.size(); ++i)
            data.cells.push_back({names[i], L"0", std::to_wstring(i)});
        data.enumCol = 1;
        data.choices.Add(0, L"VAR");
        data.choices.Add(1, L"VAR_INPUT");
        model.SetCols(kCols, 3);
        model.SetData(&data);
        // The cells are in the document before the model hears of the rows; later insertions in
        // these tests keep the same order.
        model.InsertRows(int(names.size()));
    }
    std::vector<std::wstring> Shown(int col)
    {
        // Reads the cells through the model in view order, so a sort shows up here although the
        // document's rows stay where they are.
        std::vector<std::wstring> out;
        for (int v = 0; v < model.GetNumRows(); ++v)
            out.push_back(model.CellText(v, col));
        return out;
    }
};
} // namespace

TEST_F(ModelFixture, CommitWritesOnceRefusalKeepsDocumentValueEscapeWritesNothing)
{
    Fill({L"x", L"y"});
    ASSERT_TRUE(model.BeginEdit(1, 0));
    EXPECT_EQ(model.CommitText(L"abc"), 1);
    EXPECT_EQ(model.CommitText(L"again"), 0); // a second commit (focus loss) finds nothing open
    EXPECT_EQ(data.setS, 1);
    EXPECT_EQ(data.lastRow, 1);
    EXPECT_EQ(data.lastFlag, 0);
    EXPECT_EQ(model.CellText(1, 0), L"abc");

    // An answer of 0 makes the document refuse the write. The editor closes all the same and the
    // cell goes on showing the document's value.
    data.setAnswer = 0;
    ASSERT_TRUE(model.BeginEdit(0, 0));
    EXPECT_EQ(model.CommitText(L"refused"), 0);
    EXPECT_FALSE(model.IsEditing());
    EXPECT_EQ(model.CellText(0, 0), L"x");

    ASSERT_TRUE(model.BeginEdit(0, 0));
    model.CancelEdit();
    // Two writes so far: the accepted "abc" and the refused one, which still reached the document.
    // The cancelled edit added none.
    EXPECT_EQ(data.setS, 2);
    EXPECT_FALSE(model.IsEditing());
}

TEST_F(ModelFixture, ChoiceShowsListTextAndWritesIndex)
{
    Fill({L"x"});
    data.cells[0][1] = L"1";
    EXPECT_EQ(model.CellText(0, 1), L"VAR_INPUT");
    ASSERT_TRUE(model.BeginEdit(0, 1));
    EXPECT_EQ(model.CommitIndex(0), 1);
    // A choice goes out through the integer setter alone; the string setter stays untouched.
    EXPECT_EQ(data.setI, 1);
    EXPECT_EQ(data.setS, 0);
    EXPECT_EQ(model.CellText(0, 1), L"VAR");
}

TEST_F(ModelFixture, ButtonCellsAndRefusedCellsOpenNoEditor)
{
    Fill({L"x"});
    EXPECT_FALSE(model.BeginEdit(0, 2)); // type 4
    // Column 0 is a text cell that could be edited otherwise, so from here only the document's
    // refusal keeps the editor shut.
    data.allowEdit = 0;
    EXPECT_FALSE(model.BeginEdit(0, 0));
    EXPECT_FALSE(model.BeginEdit(5, 0)); // outside the rows
    EXPECT_EQ(data.setS + data.setI, 0);
}

TEST_F(ModelFixture, PerCellTypeAsksTheDocument)
{
    Fill({L"x"});
    // The added column gets index 3, after the three of kCols, and its type is asked per cell.
    model.AddColumn({50, 5, 0, 0, EG_TYC_PERCELL, 0, L"Init"});
    data.perCellType = 4;
    EXPECT_EQ(model.CellType(0, 3), EG_TYC_BTN);
    data.perCellType = 3;
    EXPECT_EQ(model.CellType(0, 3), EG_TYC_TEXTBTN);
}

TEST_F(ModelFixture, SortIsNaturalCaseInsensitiveAndStable)
{
    Fill({L"a10", L"a2", L"B1", L"b1", L""});
    // Digits compare as numbers, so a2 comes before a10, and the empty text comes first.
    model.SortByColumn(0, false);
    EXPECT_EQ(Shown(0), (std::vector<std::wstring>{L"", L"a2", L"a10", L"B1", L"b1"}));
    // Descending is not the ascending list reversed: B1 and b1 compare equal and keep their
    // document order, 2 before 3, in both directions.
    model.SortByColumn(0, true);
    EXPECT_EQ(Shown(0), (std::vector<std::wstring>{L"B1", L"b1", L"a10", L"a2", L""}));

    // The API speaks document rows.
    model.Click(0, kClickPlain);
    // View row 0 shows B1, which is document row 2, and the selection reports the document row.
    EXPECT_EQ(model.SelectedRow(), 2);
    EXPECT_EQ(model.DocRow(0), 2);
    EXPECT_EQ(data.GetSelectedRows(), (std::vector<int>{2}));
    // The empty name sorts last in descending order, so view row 4 is also document row 4 here.
    ASSERT_TRUE(model.BeginEdit(4, 0));
    model.CommitText(L"z");
    EXPECT_EQ(data.lastRow, 4);

    // New rows go to the view's end; deleting rows gives the identity back.
    data.cells.push_back({L"new", L"0", L"5"});
    model.InsertRows(1);
    // No new sort takes place: in descending order "new" would stand ahead of B1, yet it stays at
    // view row 5.
    EXPECT_EQ(model.DocRow(5), 5);
    EXPECT_EQ(model.DocRow(0), 2);
    model.DeleteRows(1);
    for (int v = 0; v < model.GetNumRows(); ++v)
        EXPECT_EQ(model.DocRow(v), v);
}

TEST(CompareNaturalTest, Orders)
{
    // Only the sign counts. In x08 against x7 the leading zero is ignored and 8 beats 7; in x9y
    // against x10 the numbers 9 and 10 decide before the y is looked at.
    struct Case {
        const wchar_t* a;
        const wchar_t* b;
        int sign;
    } cases[] = {
        {L"a2", L"a10", -1}, {L"A2", L"a10", -1},  {L"B1", L"b1", 0},  {L"", L"a", -1},
        {L"x08", L"x7", 1},  {L"x9y", L"x10", -1}, {L"abc", L"ab", 1}, {L"10", L"9", 1},
    };
    for (const Case& c : cases) {
        const int r = CompareNatural(c.a, c.b);
        // Reduces the result to -1, 0 or 1, since the comparison may return other magnitudes.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << std::string(c.a, c.a + wcslen(c.a));
    }
}

TEST_F(ModelFixture, ClickSequencesGiveSelectionOrder)
{
    struct Step {
        int row;
        int mods;
    };
    // Expected lists are in selection order, not row order. A shift click runs from the anchor
    // towards the clicked row: with 0 and 5 selected and 5 as anchor, shift on 3 appends 4 and 3
    // and keeps 0.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<int> expected;
    } cases[] = {
        {"click", {{3, kClickPlain}}, {3}},
        {"click replaces", {{3, kClickPlain}, {1, kClickPlain}}, {1}},
        {"ctrl adds in click order", {{5, kClickPlain}, {2, kClickCtrl}}, {5, 2}},
        {"ctrl removes", {{5, kClickPlain}, {2, kClickCtrl}, {5, kClickCtrl}}, {2}},
        {"shift down", {{1, kClickPlain}, {4, kClickShift}}, {1, 2, 3, 4}},
        {"shift up", {{4, kClickPlain}, {1, kClickShift}}, {4, 3, 2, 1}},
        {"shift from ctrl anchor", {{0, kClickPlain}, {5, kClickCtrl}, {3, kClickShift}}, {0, 5, 4, 3}},
        {"shift without anchor", {{2, kClickShift}}, {2}},
    };
    Fill({L"a", L"b", L"c", L"d", L"e", L"f"});
    for (const Case& c : cases) {
        // Clearing has to forget the anchor too. The last case expects a lone shift click to
        // select just row 2, although the case before it left an anchor.
        model.ClearSelection();
        for (const Step& s : c.steps)
            model.Click(s.row, s.mods);
        EXPECT_EQ(data.GetSelectedRows(), c.expected) << c.name;
        EXPECT_EQ(model.SelectedDocRows(), c.expected) << c.name;
    }
}

TEST(KeyTableTest, ConsumedOrNot)
{
    // The same code can give different actions depending on whether an editor is open: 0x24
    // navigates in the grid but belongs to the editor while editing, and 0x2E does nothing without
    // one.
    struct Case {
        int vk;
        bool editing;
        KeyAction action;
    } cases[] = {
        {0x26, false, KeyAction::Navigate}, {0x22, false, KeyAction::Navigate}, {0x24, false, KeyAction::Navigate},
        {0x24, true, KeyAction::Editor},    {0x09, false, KeyAction::Tab},      {0x71, false, KeyAction::StartEdit},
        {0x0D, true, KeyAction::Commit},    {0x1B, true, KeyAction::Cancel},    {'A', false, KeyAction::Type},
        {'7', true, KeyAction::Editor},     {0xBE, false, KeyAction::Type},     {0x2E, false, KeyAction::None},
        {0x2E, true, KeyAction::Editor},    {0x70, false, KeyAction::None},     {0x2D, false, KeyAction::None},
        {0x11, false, KeyAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassifyKey(c.vk, c.editing), c.action) << c.vk << " editing " << c.editing;
}

namespace {
const qe::ResourceStringEntry kCaptions[] = {{61001, L"Variable"}};
QE_RESOURCE_STRINGS(kCaptions);
} // namespace

TEST_F(ModelFixture, CaptionsComeFromResourcesElseDefaultText)
{
    // Captions belong to columns, so no rows are needed.
    Fill({});
    model.AddColumn({10, 1, 0, 0, EG_TYC_TEXT, 999999, L"Fallback"});
    model.AddColumn({10, 1, 0, 0, EG_TYC_TEXT, 61001, L"Unused"});
    EXPECT_EQ(model.Caption(0), L"Name");
    EXPECT_EQ(model.Caption(3), L"Fallback");
    EXPECT_EQ(model.Caption(4), L"Variable");
    EXPECT_TRUE(model.RemoveColumn(3));
    // Removing column 3 moves the former column 4 down, and its resource caption moves with it.
    EXPECT_EQ(model.Caption(3), L"Variable");
    EXPECT_FALSE(model.RemoveColumn(7));
}
