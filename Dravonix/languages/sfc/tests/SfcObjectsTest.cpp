// Steps, jumps and transitions: pins, moves, conditions and branch editing.
#include <gtest/gtest.h>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"

using namespace sfctest;

namespace {
// The base Engine is complete before net is initialised, so the network can be created in the
// member initialiser.
struct Chart : Engine {
    CNetworkWnd* net = engine.AddNetwork(nullptr, GRAPHINSERT_END, 80, 60, 0, true);

    // Creates the block in the order the tests rely on: owner first, then its pins and position,
    // then the network. T has to be default constructible.
    template <class T>
    T* Add(int x, int y)
    {
        auto* block = new T;
        block->SetOwner(&engine);
        EXPECT_TRUE(block->CreateAt(x, y, nullptr, nullptr, 0));
        EXPECT_TRUE(engine.AddBlockToNetwork(net, block, false));
        return block;
    }
    // Connects the pins before the wire enters the network and normalises the direction last, so
    // tests can rely on Source and Destination afterwards.
    CConnection* Join(CGraphPin* from, CGraphPin* to)
    {
        auto* wire = new CConnection;
        wire->SetOwner(&engine);
        EXPECT_TRUE(wire->Connect(from, to));
        EXPECT_TRUE(engine.AddConnection(net, wire, true));
        wire->SetNetwork(net);
        wire->NormalizeDirection();
        return wire;
    }
};

// One string per pin, label and grid position, such as "O2@20,10". The cast is unchecked, so the
// block must be an SFC block.
std::vector<std::wstring> PinLabels(CGraphBlock* block)
{
    std::vector<std::wstring> labels;
    for (CGraphPin* pin : block->GetAllPins())
        labels.push_back(static_cast<CSFCGraphPin*>(pin)->GetLabel() + L"@" + std::to_wstring(pin->GetGridPos().x) +
                         L"," + std::to_wstring(pin->GetGridPos().y));
    return labels;
}

// Text and pin of each condition in the transition's order, for example "TRUE@O1".
std::vector<std::wstring> Conditions(CSFCGraphTransition* t)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < t->GetConditionCount(); ++i)
        out.push_back(t->GetCondition(i)->m_text + L"@" + static_cast<CSFCGraphPin*>(t->GetCondition(i)->m_pin)->GetLabel());
    return out;
}
} // namespace

// The largest int, 2147483647, is still accepted; a larger number or characters after the digits
// are refused. Even then the name and the digits flag are filled in: "I3x" gives "I" and true.
TEST(SfcPins, ModelPinNamesSplitIntoNameAndNumber)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        const wchar_t* name;
        int number;
        bool digits;
    };
    for (const Case& c : {Case{L"O7", true, L"O", 7, true}, {L"I3", true, L"I", 3, true}, {L"In", true, L"In", 0, false},
                          {L"O99999999999", false, L"O", 0, true}, {L"I2147483647", true, L"I", 2147483647, true},
                          {L"I3x", false, L"I", 0, true}}) {
        std::wstring name;
        int number = -1;
        bool digits = false;
        EXPECT_EQ(SplitSfcPinName(c.text, name, number, digits), c.ok) << WideToUtf8String(c.text);
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(digits, c.digits);
        // The number is compared only for accepted names.
        if (c.ok)
            EXPECT_EQ(number, c.number);
    }
}

TEST(SfcPins, AStepLoadsItsPinsByTheirNames)
{
    Chart c;
    CPlcSFCAction model;
    model.SetObjectName(L"S");
    model.SetPosition(10, 4);
    // I3 keeps its number. Ia and Ib have none and are numbered 0 and 1, a count that I3 does not
    // advance. The output becomes O1 although the model calls it O7, and it lies five rows below
    // the step's row 4.
    model.AddPin(true, L"I3");
    model.AddPin(true, L"Ia");
    model.AddPin(true, L"Ib");
    model.AddPin(false, L"O7");
    CSFCGraphAction step;
    step.SetOwner(&c.engine);
    ASSERT_TRUE(step.LoadFromModel(nullptr, &model));
    EXPECT_EQ(PinLabels(&step), (std::vector<std::wstring>{L"I3@10,4", L"Ia0@10,4", L"Ib1@10,4", L"O1@10,9"}));
    // An initial step has its output pin only; converting writes one output "O1".
    auto* initial = new CSFCGraphAction;
    initial->SetOwner(&c.engine);
    // Must precede CreateAt, which makes the pins according to this flag.
    initial->SetInitial(true);
    ASSERT_TRUE(initial->CreateAt(10, 0, nullptr, nullptr, 0));
    c.engine.AddBlockToNetwork(c.net, initial, false);
    EXPECT_EQ(PinLabels(initial), (std::vector<std::wstring>{L"O1@10,5"}));
    // Without an input pin there is no wire to detach, and the call returns null.
    EXPECT_EQ(initial->DetachInputWire(), nullptr);
    CPlcSFCAction out;
    ASSERT_TRUE(initial->ToSfcObject(&out));
    ASSERT_EQ(out.GetOutputs().size(), 1u);
    EXPECT_TRUE(out.GetInputs().IsEmpty());
    EXPECT_EQ(static_cast<CPlcSFCPin*>(out.GetOutputs()[0])->GetPinName(), L"O1");
    EXPECT_EQ(out.GetObjectName(), L"");
}

TEST(SfcPins, AnOutOfRangePinNumberFailsTheLoadWithAReason)
{
    std::wstring body = FixtureBody(false);
    const std::size_t at = body.find(L"O2");
    ASSERT_NE(at, std::wstring::npos);
    // Only the first O2 in the text is replaced. The new number does not fit an int, so the whole
    // load fails, and the error text has to name the pin.
    body.replace(at, 2, L"O99999999999");
    Engine e;
    EXPECT_FALSE(e.engine.OpenBody(body, nullptr));
    EXPECT_NE(e.engine.GetLastError().find(L"O99999999999"), std::wstring::npos) << WideToUtf8String(e.engine.GetLastError());
}

TEST(SfcSteps, MovesCommentsAndJumps)
{
    Chart c;
    auto* step = c.Add<CSFCGraphAction>(10, 0);
    // Moving to the present position counts as no move and returns false.
    EXPECT_FALSE(step->MoveTo(10, 0));
    // The column is fixed by default: the step goes to row 4 but stays in column 10, and the call
    // still returns true. Only after SetFreeColumn does the same target also change the column.
    EXPECT_TRUE(step->MoveTo(15, 4));
    EXPECT_EQ(step->GetGridPos(), qe::CPoint(10, 4));
    EXPECT_EQ(PinLabels(step), (std::vector<std::wstring>{L"I0@10,4", L"O1@10,9"}));
    step->SetFreeColumn(true);
    EXPECT_TRUE(step->MoveTo(15, 4));
    EXPECT_EQ(PinLabels(step), (std::vector<std::wstring>{L"I0@15,4", L"O1@15,9"}));
    // Column 15 plus the width of nine cells.
    EXPECT_EQ(step->GetRight(), 24);
    // Double quotes are removed from a comment, the other characters stay.
    step->SetComment(L"\"fills\" the \"tank\"");
    EXPECT_EQ(step->GetComment(), L"fills the tank");
    const qe::CSize cell = c.engine.GetGridCellSize();
    // The grid column marks the middle of the step, so the left edge lies half the width of nine
    // cells to the left of it.
    EXPECT_EQ(step->GetPixelPos(), qe::CPoint(15 * cell.cx - (9 * cell.cx) / 2, 4 * cell.cy));
    EXPECT_EQ(step->GetWindowRect(), qe::CRect(0, 0, 9 * cell.cx, 5 * cell.cy));
    auto* jump = c.Add<CSFCGraphJump>(30, 10);
    EXPECT_EQ(jump->GetText(), L"JMP");
    // No number has been set, so the identity carries 0.
    EXPECT_EQ(jump->GetPin(0)->GetIdentity(), L"J:0");
    EXPECT_EQ(jump->GetRight(), 0);
}

TEST(SfcTransitions, ANewTransition)
{
    Chart c;
    auto* t = c.Add<CSFCGraphTransition>(10, 7);
    // A transition is three rows high: the input at row 7 puts the output at row 10. A new one
    // starts as simple, with one visible TRUE condition on its input.
    EXPECT_EQ(PinLabels(t), (std::vector<std::wstring>{L"I0@10,7", L"O1@10,10"}));
    EXPECT_EQ(Conditions(t), (std::vector<std::wstring>{L"TRUE@I0"}));
    EXPECT_EQ(t->GetCondition(0)->m_kind, SFCCOND_TRUE);
    EXPECT_TRUE(t->GetCondition(0)->m_visible);
    EXPECT_EQ(t->GetBranchKind(), 0);
    const qe::CSize cell = c.engine.GetGridCellSize();
    EXPECT_EQ(t->GetWindowRect(), qe::CRect(0, 0, 10 * cell.cx, 3 * cell.cy));
}

TEST(SfcTransitions, BranchPinsFixTheKind)
{
    struct Case {
        bool s, v;
        int kind;
        std::vector<std::wstring> pins, conditions;
    };
    // The first flag makes the branch simultaneous, the second makes it a convergence. A
    // divergence adds the output O2 ten columns to the right at the lower row, a convergence adds
    // the input I2 at the upper row. Alternative branches have a condition on each branch pin;
    // simultaneous ones have a single condition on the common side.
    for (const Case& k : {Case{false, false, 1, {L"I0@10,7", L"O1@10,10", L"O2@20,10"}, {L"TRUE@O1", L"TRUE@O2"}},
                          {true, false, 2, {L"I0@10,7", L"O1@10,10", L"O2@20,10"}, {L"TRUE@I0"}},
                          {false, true, 3, {L"I0@10,7", L"O1@10,10", L"I2@20,7"}, {L"TRUE@I0", L"TRUE@I2"}},
                          {true, true, 4, {L"I0@10,7", L"O1@10,10", L"I2@20,7"}, {L"TRUE@O1"}}}) {
        Chart c;
        auto* t = c.Add<CSFCGraphTransition>(10, 7);
        ASSERT_TRUE(t->AddBranchPin(k.s, k.v));
        EXPECT_EQ(t->GetBranchKind(), k.kind);
        EXPECT_EQ(PinLabels(t), k.pins);
        EXPECT_EQ(Conditions(t), k.conditions);
        // Another kind is refused and changes nothing.
        EXPECT_FALSE(t->AddBranchPin(!k.s, k.v));
        EXPECT_EQ(t->GetPinCount(), 3);
        // Removing down to two pins makes it simple, with its condition on pin 0.
        EXPECT_EQ(t->RemoveBranch(), 1);
        EXPECT_EQ(t->GetBranchKind(), 0);
        EXPECT_EQ(Conditions(t), (std::vector<std::wstring>{L"TRUE@I0"}));
        // With one input and one output left there is no branch to remove, so the call returns 0.
        EXPECT_EQ(t->RemoveBranch(), 0);
    }
}

TEST(SfcTransitions, CanEditBranchesByKind)
{
    // Commands 1 .. 9 for a simple transition and for each branch kind with three pins (9: rightmost unwired).
    const std::vector<std::vector<bool>> expected = {
        {true, false, true, false, true, false, true, false, true},  // simple
        {true, true, false, false, false, false, false, false, true}, // alternative divergence
        {false, false, false, false, true, true, false, false, true}, // simultaneous divergence
        {false, false, true, true, false, false, false, false, true}, // alternative convergence
        {false, false, false, false, false, false, true, true, true}, // simultaneous convergence
    };
    // A new chart for each kind, because a transition refuses to change its kind while it has
    // branches.
    for (int kind = 0; kind <= 4; ++kind) {
        Chart c;
        auto* t = c.Add<CSFCGraphTransition>(10, 7);
        // Turns the kind back into the two flags: 2 and 4 are simultaneous, 3 and 4 are
        // convergences.
        if (kind > 0)
            t->AddBranchPin(kind == 2 || kind == 4, kind >= 3);
        for (int command = 1; command <= 9; ++command)
            EXPECT_EQ(t->CanEditBranches(command), expected[kind][command - 1]) << kind << " " << command;
    }
}

TEST(SfcTransitions, RemovingAMiddleBranchKeepsNumbersEqualToIndexes)
{
    Chart c;
    auto* t = c.Add<CSFCGraphTransition>(10, 7);
    ASSERT_TRUE(t->InsertAlternativeBranch(false));
    ASSERT_TRUE(t->InsertAlternativeBranch(false));
    EXPECT_EQ(PinLabels(t), (std::vector<std::wstring>{L"I0@10,7", L"O1@10,10", L"O2@20,10", L"O3@30,10"}));
    t->CycleCurrentCondition(2); // the first condition current (O1)
    t->CycleCurrentCondition(2); // the next: O2
    ASSERT_EQ(t->GetCurrentCondition()->m_pin, t->GetPin(2));
    // Removes the branch of the current condition, O2 in column 20. The former O3 takes the number
    // 2 but keeps its column 30, since numbers have to stay equal to indexes while columns may
    // have gaps.
    EXPECT_EQ(t->RemoveBranch(), 1);
    EXPECT_EQ(PinLabels(t), (std::vector<std::wstring>{L"I0@10,7", L"O1@10,10", L"O2@30,10"}));
    EXPECT_EQ(Conditions(t), (std::vector<std::wstring>{L"TRUE@O1", L"TRUE@O2"}));
    ASSERT_TRUE(t->AddBranchPin(false, false));
    for (int i = 0; i < t->GetPinCount(); ++i)
        EXPECT_EQ(t->GetPin(i)->GetNumber(), i);
    // A pin added at the end goes ten columns to the right of the rightmost one, here from 30 to
    // 40.
    EXPECT_EQ(PinLabels(t).back(), L"O3@40,10");
    // Inserting after the current branch takes the column before the next one; a used column refuses.
    Chart d;
    auto* u = d.Add<CSFCGraphTransition>(10, 7);
    u->InsertAlternativeBranch(false);
    u->InsertAlternativeBranch(false); // O1 10, O2 20, O3 30
    // Leaves column 30 free between O2 at 20 and O3 at 40, the gap the next insertion needs.
    u->ShiftBranchPin(1, false);        // O3 to 40
    u->CycleCurrentCondition(2);
    u->CycleCurrentCondition(2); // O2 current
    ASSERT_TRUE(u->InsertAlternativeBranch(false));
    // The new pin gets the next free number, not one by position: O4 at 30 stands to the left of
    // O3 at 40.
    EXPECT_EQ(PinLabels(u).back(), L"O4@30,10");
    EXPECT_FALSE(u->InsertAlternativeBranch(false));
}

TEST(SfcTransitions, ConditionKindsWhenLoaded)
{
    struct Case {
        const wchar_t* text;
        bool code, expression, variable, xml;
        int kind;
        bool reported;
    };
    // The text TRUE or FALSE decides before any flag. In the text form a code condition gives 5
    // and anything else 3, even an expression. In XML a variable gives 3, an expression gives 4
    // and is reported, and a condition without flags falls back to 1, the kind of TRUE.
    for (const Case& k : {Case{L"TRUE", true, true, true, true, 1, false},
                          {L"FALSE", true, false, false, false, 2, false},
                          {L"Cond1", true, false, false, false, 5, false},
                          {L"a > b", false, true, false, false, 3, false},
                          {L"Go", false, false, false, false, 3, false},
                          {L"a > b", false, true, false, true, 4, true},
                          {L"Go", false, false, true, true, 3, false},
                          {L"Go", false, false, false, true, 1, false}}) {
        bool reported = false;
        EXPECT_EQ(SfcConditionKind(k.text, k.code, k.expression, k.variable, k.xml, &reported), k.kind)
            << WideToUtf8String(k.text) << " xml " << k.xml;
        EXPECT_EQ(reported, k.reported);
    }
    // Loading an expression condition in a single-file XML project tells the project manager.
    Engine e;
    CPrjManager manager(e.temp.path().wstring(), e.temp.path().wstring());
    // Both settings come before OpenBody, because the expression is noticed and reported while the
    // body loads.
    e.engine.SetProjectManager(&manager);
    e.engine.SetXmlProject(true);
    ASSERT_TRUE(e.engine.OpenBody(FixtureBody(true), nullptr));
    EXPECT_TRUE(manager.GetSfcExpressionLoaded());
    auto* t = dynamic_cast<CSFCGraphTransition*>(e.Block(L"TR:3"));
    ASSERT_TRUE(t);
    // Condition 1 is "a > b" on pin I2, which the fixture marks as hidden.
    EXPECT_EQ(t->GetCondition(1)->m_kind, SFCCOND_EXPRESSION);
    EXPECT_FALSE(t->GetCondition(1)->m_visible);
}

TEST(SfcTransitions, MovingUpFurtherThanTheWireAboveIsRefused)
{
    Chart c;
    auto* step = c.Add<CSFCGraphAction>(10, 0);
    auto* t = c.Add<CSFCGraphTransition>(10, 10);
    auto* below = c.Add<CSFCGraphAction>(10, 14);
    c.Join(step->GetPin(1), t->GetPin(0)); // (10,5) - (10,10): five rows
    CConnection* after = c.Join(t->GetPin(1), below->GetPin(0));
    // Eight rows up from row 10 would be row 2, above the step's output at row 5. The move is
    // refused as a whole and not shortened to what would fit.
    EXPECT_FALSE(t->MoveVertically(-8));
    EXPECT_EQ(t->GetGridPos(), qe::CPoint(10, 10));
    // Three rows up leaves two rows of wire above. The step below moves along from 14 to 11
    // together with its wire, while above only the end of the wire follows, from row 10 to 7.
    EXPECT_TRUE(t->MoveVertically(-3));
    EXPECT_EQ(t->GetGridPos(), qe::CPoint(10, 7));
    EXPECT_EQ(below->GetGridPos(), qe::CPoint(10, 11));
    EXPECT_EQ(after->Destination().point, qe::CPoint(10, 11));
    EXPECT_EQ(step->GetPin(1)->GetConnection()->Destination().point, qe::CPoint(10, 7));
    // A step and what follows it go 8 rows down.
    EXPECT_TRUE(step->ShiftBelow());
    EXPECT_EQ(below->GetGridPos(), qe::CPoint(10, 19));
}
