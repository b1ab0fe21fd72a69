// The models of the pin and member order dialogs.
#include <gtest/gtest.h>

#include "Dravonix/decl/core/OrderModels.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Owns the variables the rows point to. They are held by unique_ptr, so the raw pointers in rows
// stay valid when the vector grows.
struct Pins {
    std::vector<std::unique_ptr<CPlcVar>> vars;
    std::vector<CPlcVarData> rows;
    void Add(const wchar_t* name, int section, int pin)
    {
        vars.push_back(std::make_unique<CPlcVar>(name, L"INT"));
        rows.push_back(CPlcVarData{section, pin, 0, 0, vars.back().get()});
    }
    // Lists the pins in row order, not in pin order, so a test sees that Apply changes the numbers
    // and leaves the rows where they are.
    std::wstring Pinned() const
    {
        std::wstring text;
        for (const CPlcVarData& row : rows)
            text += row.var->GetName() + std::to_wstring(row.pin) + L" ";
        return text;
    }
};
std::wstring Items(const COrderList& list)
{
    std::wstring text;
    for (const auto& item : list.Items())
        text += item.name + L" ";
    return text;
}
} // namespace

// Rows a1, b0, c1 are listed by pin as b, a, c: a and c share pin 1 and keep their row order.
TEST(OrderModels, EqualPinsKeepRowOrderAndBecomeConsecutive)
{
    Pins p;
    p.Add(L"a", VARSEC_INPUT, 1);
    p.Add(L"b", VARSEC_INPUT, 0);
    p.Add(L"c", VARSEC_INPUT, 1);
    p.Add(L"o", VARSEC_OUTPUT, 0);
    p.Add(L"io", VARSEC_INOUT, 0);
    // A local variable belongs to none of the sections shown, and its pin stays 0 throughout.
    p.Add(L"loc", VARSEC_VAR, 0);
    CPinOrderModel model(PLCOBJ_FUNCTIONBLOCK, VARSEC_INPUT, L"C");
    // The model works on these rows through the pointer and Apply writes into them, so they must
    // outlive it.
    model.SetRows(&p.rows);
    model.Fill();
    EXPECT_EQ(model.Sections(), (std::vector<int>{VARSEC_INPUT, VARSEC_OUTPUT, VARSEC_INOUT}));
    EXPECT_EQ(Items(model.List(VARSEC_INPUT)), L"b a c ");
    EXPECT_EQ(Items(model.List(VARSEC_OUTPUT)), L"o ");
    EXPECT_EQ(model.List(VARSEC_INPUT).GetSelection(), 2) << "the given name, without case";
    // The bottom item down and then up: the top item up changes nothing.
    EXPECT_FALSE(model.MoveDown());
    EXPECT_FALSE(model.IsChanged());
    model.Shown().SetSelection(0);
    EXPECT_FALSE(model.MoveUp());
    EXPECT_FALSE(model.IsChanged());
    // OK without a move: pins as they were, no result.
    model.Apply();
    // Without a change nothing is renumbered, and even the duplicate pin 1 of a and c is left
    // alone.
    EXPECT_FALSE(model.GetResult());
    EXPECT_EQ(p.Pinned(), L"a1 b0 c1 o0 io0 loc0 ");
    // The selected b at index 0 changes places with a, and the selection follows it to index 1.
    // Apply then numbers the list from 0: a0, b1, c2.
    EXPECT_TRUE(model.MoveDown());
    EXPECT_EQ(Items(model.Shown()), L"a b c ");
    EXPECT_EQ(model.Shown().GetSelection(), 1);
    model.Apply();
    EXPECT_TRUE(model.GetResult());
    EXPECT_EQ(p.Pinned(), L"a0 b1 c2 o0 io0 loc0 ");
}

TEST(OrderModels, SectionsShownByPOUKind)
{
    Pins p;
    p.Add(L"x", VARSEC_INPUT, 0);
    p.Add(L"r", VARSEC_RESULT, 0);
    CPinOrderModel function(PLCOBJ_FUNCTION, VARSEC_OUTPUT, L"");
    function.SetRows(&p.rows);
    function.Fill();
    ASSERT_EQ(function.Sections().size(), 1u);
    EXPECT_STREQ(CPinOrderModel::SectionName(function.Sections()[0]), L"VAR_INPUT");
    // VAR_OUTPUT was asked for, but a function offers only its inputs, so the selection falls back
    // to VAR_INPUT.
    EXPECT_EQ(function.GetSelectedSection(), VARSEC_INPUT);
    CPinOrderModel block(PLCOBJ_FUNCTIONBLOCK, VARSEC_INOUT, L"");
    EXPECT_EQ(block.GetSelectedSection(), VARSEC_INOUT);
    block.SetRows(&p.rows);
    block.Fill();
    EXPECT_EQ(Items(block.List(VARSEC_OUTPUT)), L"r ") << "a result row goes with the outputs";
    block.List(VARSEC_INPUT).SetSelection(0);
    block.SelectSection(VARSEC_OUTPUT);
    // Switching to another section clears the selection in the one that was left.
    EXPECT_EQ(block.List(VARSEC_INPUT).GetSelection(), -1);
    CPinOrderModel empty(PLCOBJ_FUNCTIONBLOCK, 1, L"");
    empty.Fill();
    EXPECT_TRUE(empty.Shown().Items().empty()) << "no rows, nothing filled";
}

// Positions x2, y0, z1 give the list y, z, x. Moves change only this list; the rows get new
// positions in Apply.
TEST(OrderModels, StructureMembersRenumberOnOkOnly)
{
    std::vector<std::unique_ptr<CPlcVar>> members;
    std::vector<CStructPosRow> rows;
    for (auto [name, pos] : {std::pair{L"x", 2}, {L"y", 0}, {L"z", 1}}) {
        members.push_back(std::make_unique<CPlcVar>(name, L"INT"));
        rows.push_back({pos, members.back().get()});
    }
    CPosOrderModel model;
    model.SetRows(&rows);
    model.Fill();
    EXPECT_EQ(Items(model.List()), L"y z x ");
    model.List().SetSelection(2);
    EXPECT_TRUE(model.MoveUp());
    // Cancel drops the changed mark but not the order of the list: x has already moved from index
    // 2 to 1, so the next MoveUp brings it to the top.
    model.Cancel();
    EXPECT_FALSE(model.IsChanged());
    EXPECT_EQ(rows[0].pos, 2) << "Cancel leaves the rows";
    EXPECT_TRUE(model.MoveUp());
    model.Apply();
    EXPECT_EQ(Items(model.List()), L"x y z ");
    // The rows keep their own order x, y, z and take their index in the list as position, so x
    // goes from 2 to 0.
    EXPECT_EQ(rows[0].pos, 0);
    EXPECT_EQ(rows[1].pos, 1);
    EXPECT_EQ(rows[2].pos, 2);
}
