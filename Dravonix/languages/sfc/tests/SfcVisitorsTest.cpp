// The chart walks: the downward walk and its order, the shifter, the transition collector, the connection
// adjuster, the chart heads, the branch searches, and the chart commands built on them (a step shifted down, a
// transition moved, a branch moved sideways) on charts the engine loaded; damaged charts (a wire loop, 100 000
// nested divergences) end every walk.
#include <gtest/gtest.h>

#include <chrono>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/languages/sfc/SFCGraphVisitor.h"
#include "Dravonix/languages/sfc/tests/SfcFixtures.h"
#include "QeBase/Utf8.h"
#include "os/RecordingDC.h"

using namespace sfctest;
using namespace sfc;

namespace {
// Writes down every visit ("ACT:Fill", "TR:3<I2", "C:4").
class Recorder : public CSFCGraphVisitor {
public:
    // Kept in the order of the walk, so a test can compare the path as well as the set of visited
    // objects.
    std::vector<std::wstring> visits;
    void VisitStep(CSFCGraphAction* step) override { visits.push_back(step->GetIdentity()); }
    void VisitTransition(CSFCGraphTransition* t, CGraphPin* entry) override
    {
        std::wstring text = t->GetIdentity();
        // The label is added only when the walk came in by a pin other than the first. This tells
        // the two arrivals at a convergence apart: TR:3 by its first pin, TR:3<I2 by the second
        // branch.
        if (entry && entry != t->GetPin(0))
            text += L"<" + static_cast<CSFCGraphPin*>(entry)->GetLabel();
        visits.push_back(text);
    }
    void VisitJump(CSFCGraphJump* jump) override { visits.push_back(jump->GetIdentity()); }
    void VisitConnection(CConnection* wire, CGraphPin*) override { visits.push_back(wire->GetIdentity()); }
};

// An engine with a saved body loaded, and lookups by the names used in the chart drawings. T and S
// give null when the block found is of another type, so a test that dereferences the result relies
// on the chart holding that block.
struct Loaded : Engine {
    // A failed load is reported with the engine's own error text, but the test goes on, since
    // EXPECT does not stop it.
    explicit Loaded(const std::wstring& body) { EXPECT_TRUE(engine.OpenBody(body, nullptr)) << WideToUtf8String(engine.GetLastError()); }
    CSFCGraphTransition* T(int number) { return dynamic_cast<CSFCGraphTransition*>(Block(L"TR:" + std::to_wstring(number))); }
    CSFCGraphAction* S(const std::wstring& name) { return dynamic_cast<CSFCGraphAction*>(Block(L"ACT:" + name)); }
    // Searches the network's wire list by number and returns null if no wire has it.
    CConnection* W(int number)
    {
        for (CConnection* wire : *engine.GetConnectionList(Network()))
            if (wire->GetNumber() == number)
                return wire;
        return nullptr;
    }
    // Every wire runs from the grid point of its first pin to that of its second, segment after segment.
    std::vector<std::wstring> WiresOffTheirPins()
    {
        std::vector<std::wstring> off;
        for (CConnection* wire : *engine.GetConnectionList(Network())) {
            auto* a = dynamic_cast<CGraphPin*>(wire->GetFirstEnd());
            auto* b = dynamic_cast<CGraphPin*>(wire->GetSecondEnd());
            // A wire with an end that is not a pin, or with no segments, counts as off its pins.
            bool ok = a && b && wire->GetSegmentCount() > 0;
            if (ok) {
                qe::CPoint at = a->GetGridPos();
                for (int i = 0; i < wire->GetSegmentCount() && ok; ++i) {
                    // The expected point starts at the first pin and moves on to the end of each
                    // segment, so a gap or a wire stored in the reverse direction is caught. The
                    // loop stops at the first break.
                    ok = wire->GetSegment(i)->Start() == at;
                    at = wire->GetSegment(i)->End();
                }
                ok = ok && at == b->GetGridPos();
            }
            if (!ok)
                off.push_back(wire->GetIdentity());
        }
        return off;
    }
};

// For a transition this is also the place of its first pin: TR:3 of the fixture and its pin 0 are
// both at (10,29).
qe::CPoint Pos(CGraphObj* object)
{
    return object->GetGridPos();
}

// The index is the pin's position in the block: on a step with an input, 0 is the input and 1 the
// output; on a transition, 2 is the pin of the second branch.
qe::CPoint PinAt(CGraphBlock* block, int index)
{
    return block->GetPin(index)->GetGridPos();
}

// Gives the ends as text, such as "10,10-10,11", so that a failed comparison prints readable
// coordinates. The order of the ends counts: the same line stored upwards is a different text.
std::wstring Segment(CConnection* wire, int index = 0)
{
    const SEGMENT* s = wire->GetSegment(index);
    return s ? std::to_wstring(s->x1) + L"," + std::to_wstring(s->y1) + L"-" + std::to_wstring(s->x2) + L"," +
                   std::to_wstring(s->y2)
             : L"none";
}

// A chart of the tests: steps, transitions and wires as the model writes them.
struct Builder {
    ModelChart chart;
    // Handed to the chart in the constructor and filled afterwards through this pointer, so blocks
    // and wires added later still belong to the chart.
    CPlcSFCNetwork* n = new CPlcSFCNetwork;
    Builder()
    {
        n->SetNumber(1);
        n->SetSize(80, 80);
        chart.code.AddNetwork(n);
    }
    // Adds a wire of one straight segment from a to b. The points are given by hand and must match
    // the pins' places, or the loaded chart starts with wires off their pins.
    void Wire(std::uint32_t number, const std::wstring& from, const std::wstring& fromPin, const std::wstring& to,
              const std::wstring& toPin, qe::CPoint a, qe::CPoint b)
    {
        // The qualifier is needed because this method's own name hides the free function.
        sfctest::Wire(*n, number, from, fromPin, to, toPin, {P(a.x, a.y), P(b.x, b.y)});
    }
    // Call it last: references are resolved over the blocks and wires added so far, and the result
    // is the text that Loaded opens.
    std::wstring Text()
    {
        n->ResolveReferences();
        return CPlcSFCCode::SerializeSFC(chart, false);
    }
};

// Two heads above one convergence (the initial step Init, and X whose input is open) and a transition T0 that
// heads a chain of its own:
//   Init -1- TR:1 -2- A -3- TR:3(I0)         X -4- TR:4 -5- B -6- TR:3(I2)        TR:5 -9- Y
//   TR:3 -7- E
std::wstring HeadsChart()
{
    Builder c;
    // After the name come column, row, input wire and output wire, where 0 means no wire. Steps
    // are five rows high and transitions three, so a step at row 0 has its output at row 5 and a
    // transition at row 7 has its output at row 10.
    Step(*c.n, L"Init", 10, 0, 0, 1, true);
    Step(*c.n, L"A", 10, 11, 2, 3);
    Step(*c.n, L"E", 10, 22, 7, 0);
    // Has no input wire and is not an initial step, yet still counts as a head.
    Step(*c.n, L"X", 20, 0, 0, 4);
    Step(*c.n, L"B", 20, 11, 5, 6);
    Step(*c.n, L"Y", 30, 4, 9, 0);
    Transition(*c.n, 1, 10, 7, SFCBranchKind::Simple, {{true, 0, 10, 1, L"TRUE"}, {false, 1, 10, 2}});
    // Each pin gives its direction, number, column and wire: the last one is input I2 in column 20
    // on wire 6.
    Transition(*c.n, 3, 10, 18, SFCBranchKind::AlternativeConvergence,
               {{true, 0, 10, 3, L"TRUE"}, {false, 1, 10, 7}, {true, 2, 20, 6, L"TRUE"}});
    Transition(*c.n, 4, 20, 7, SFCBranchKind::Simple, {{true, 0, 20, 4, L"TRUE"}, {false, 1, 20, 5}});
    // The input has no wire, so the transition itself is the top of its chain.
    Transition(*c.n, 5, 30, 0, SFCBranchKind::Simple, {{true, 0, 30, 0, L"TRUE"}, {false, 1, 30, 9}});
    c.Wire(1, L"ACT:Init", L"O1", L"TR:1", L"I0", {10, 5}, {10, 7});
    c.Wire(2, L"TR:1", L"O1", L"ACT:A", L"I0", {10, 10}, {10, 11});
    c.Wire(3, L"ACT:A", L"O1", L"TR:3", L"I0", {10, 16}, {10, 18});
    c.Wire(4, L"ACT:X", L"O1", L"TR:4", L"I0", {20, 5}, {20, 7});
    c.Wire(5, L"TR:4", L"O1", L"ACT:B", L"I0", {20, 10}, {20, 11});
    c.Wire(6, L"ACT:B", L"O1", L"TR:3", L"I2", {20, 16}, {20, 18});
    c.Wire(7, L"TR:3", L"O1", L"ACT:E", L"I0", {10, 21}, {10, 22});
    c.Wire(9, L"TR:5", L"O1", L"ACT:Y", L"I0", {30, 3}, {30, 4});
    return c.Text();
}

// An alternative divergence TR:1 (branches in columns 10 and 30) holding a nested pair TR:2 (10 and 20) /
// TR:3, closed by TR:4:
//   S0 -1- TR:1 -2- S1 -4- TR:2 -5- S2 -7- TR:3(I0) -9- S4 -10- TR:4(I0) -12- S6
//                              TR:2 -6- S3 -8- TR:3(I2)
//               TR:1 -3- S5 -11- TR:4(I2)
std::wstring NestedChart()
{
    Builder c;
    Step(*c.n, L"S0", 10, 0, 0, 1, true);
    Step(*c.n, L"S1", 10, 11, 2, 4);
    Step(*c.n, L"S2", 10, 22, 5, 7);
    Step(*c.n, L"S3", 20, 22, 6, 8);
    Step(*c.n, L"S4", 10, 33, 9, 10);
    Step(*c.n, L"S5", 30, 11, 3, 11);
    Step(*c.n, L"S6", 10, 44, 12, 0);
    Transition(*c.n, 1, 10, 7, SFCBranchKind::AlternativeDivergence,
               {{true, 0, 10, 1}, {false, 1, 10, 2, L"TRUE"}, {false, 2, 30, 3, L"TRUE"}});
    Transition(*c.n, 2, 10, 18, SFCBranchKind::AlternativeDivergence,
               {{true, 0, 10, 4}, {false, 1, 10, 5, L"TRUE"}, {false, 2, 20, 6, L"TRUE"}});
    Transition(*c.n, 3, 10, 29, SFCBranchKind::AlternativeConvergence,
               {{true, 0, 10, 7, L"TRUE"}, {false, 1, 10, 9}, {true, 2, 20, 8, L"TRUE"}});
    Transition(*c.n, 4, 10, 40, SFCBranchKind::AlternativeConvergence,
               {{true, 0, 10, 10, L"TRUE"}, {false, 1, 10, 12}, {true, 2, 30, 11, L"TRUE"}});
    c.Wire(1, L"ACT:S0", L"O1", L"TR:1", L"I0", {10, 5}, {10, 7});
    c.Wire(2, L"TR:1", L"O1", L"ACT:S1", L"I0", {10, 10}, {10, 11});
    c.Wire(3, L"TR:1", L"O2", L"ACT:S5", L"I0", {30, 10}, {30, 11});
    c.Wire(4, L"ACT:S1", L"O1", L"TR:2", L"I0", {10, 16}, {10, 18});
    c.Wire(5, L"TR:2", L"O1", L"ACT:S2", L"I0", {10, 21}, {10, 22});
    c.Wire(6, L"TR:2", L"O2", L"ACT:S3", L"I0", {20, 21}, {20, 22});
    c.Wire(7, L"ACT:S2", L"O1", L"TR:3", L"I0", {10, 27}, {10, 29});
    c.Wire(8, L"ACT:S3", L"O1", L"TR:3", L"I2", {20, 27}, {20, 29});
    c.Wire(9, L"TR:3", L"O1", L"ACT:S4", L"I0", {10, 32}, {10, 33});
    c.Wire(10, L"ACT:S4", L"O1", L"TR:4", L"I0", {10, 38}, {10, 40});
    // The outer second branch holds a single step, so its wire runs down 24 rows beside the nested
    // pair, from row 16 to 40.
    c.Wire(11, L"ACT:S5", L"O1", L"TR:4", L"I2", {30, 16}, {30, 40});
    c.Wire(12, L"TR:4", L"O1", L"ACT:S6", L"I0", {10, 43}, {10, 44});
    return c.Text();
}

std::vector<std::wstring> Identities(const std::vector<CSFCGraphBlock*>& blocks)
{
    std::vector<std::wstring> out;
    for (CSFCGraphBlock* b : blocks)
        out.push_back(b->GetIdentity());
    return out;
}

// A second overload is needed because a vector of transition pointers does not convert to a vector
// of block pointers.
std::vector<std::wstring> Identities(const std::vector<CSFCGraphTransition*>& blocks)
{
    std::vector<std::wstring> out;
    for (CSFCGraphTransition* b : blocks)
        out.push_back(b->GetIdentity());
    return out;
}
} // namespace

TEST(SfcWalk, DescendsEveryBranchPassesAConvergenceOnceAndEndsAtAJump)
{
    Loaded c(FixtureBody(false));
    Recorder r;
    EXPECT_TRUE(r.Traverse(c.S(L"Init"), nullptr));
    // The first branch is followed to its end before a second one is taken, and the innermost open
    // divergence goes first: after J:1 the walk resumes at C:10 below TR:4, then at C:5 below
    // TR:2. Each convergence appears twice, but what lies below it only once.
    EXPECT_EQ(r.visits, (std::vector<std::wstring>{
                            L"ACT:Init", L"C:1",  L"TR:1",  L"C:2",  L"ACT:Fill", L"C:3",  L"TR:2",
                            L"C:4",      L"ACT:A", L"C:6",  L"TR:3", L"C:8",      L"ACT:E", L"C:14",
                            L"TR:4",     L"C:9",  L"ACT:C", L"C:11", L"TR:5",     L"C:13", L"J:1",
                            L"C:10",     L"ACT:D", L"C:12", L"TR:5<I2", L"C:5",   L"ACT:B", L"C:7", L"TR:3<I2"}));
    // A walk from a transition without its entry pin does not pass a convergence.
    Recorder fromConvergence;
    fromConvergence.Traverse(c.T(3), nullptr);
    EXPECT_EQ(fromConvergence.visits, std::vector<std::wstring>{L"TR:3"});
}

TEST(SfcWalk, VerticalShiftMovesWhatLiesBelowButNotAConvergenceFromItsSecondBranch)
{
    Loaded c(FixtureBody(false));
    // Eight rows down; the start is moved as well, so Fill goes from row 11 to 19.
    CSFCGraphShifter down(8, SHIFT_VERTICAL);
    EXPECT_TRUE(down.Traverse(c.S(L"Fill"), nullptr));
    EXPECT_EQ(Pos(c.S(L"Init")), qe::CPoint(10, 0));
    EXPECT_EQ(Pos(c.T(1)), qe::CPoint(10, 7));
    EXPECT_EQ(Segment(c.W(2)), L"10,10-10,11") << "the wire above the start is not walked";
    // The pins have to move with their step: the output stays five rows below the top.
    for (const wchar_t* step : {L"Fill", L"A", L"B", L"C", L"D", L"E"})
        EXPECT_EQ(PinAt(c.S(step), 1).y, Pos(c.S(step)).y + 5) << WideToUtf8String(step);
    EXPECT_EQ(Pos(c.S(L"Fill")), qe::CPoint(10, 19));
    EXPECT_EQ(Pos(c.S(L"B")), qe::CPoint(20, 30));
    EXPECT_EQ(Pos(c.T(3)), qe::CPoint(10, 37));
    EXPECT_EQ(PinAt(c.T(3), 2), qe::CPoint(20, 37)) << "moved once, with its transition";
    EXPECT_EQ(Pos(c.T(5)), qe::CPoint(10, 59));
    EXPECT_EQ(Pos(c.Block(L"J:1")), qe::CPoint(10, 64));
    EXPECT_EQ(PinAt(c.Block(L"J:1"), 0), qe::CPoint(10, 64));
    EXPECT_EQ(Segment(c.W(3)), L"10,24-10,26");
    EXPECT_EQ(Segment(c.W(7)), L"20,35-20,37");
    // Only the wire into the start is off: it still ends at row 11 while Fill is now at 19. The
    // walk alone therefore leaves a gap that AdjustConnections must close.
    EXPECT_TRUE(c.WiresOffTheirPins() == std::vector<std::wstring>{L"C:2"});
    AdjustConnections(c.S(L"Fill"));
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
    EXPECT_EQ(Segment(c.W(2)), L"10,10-10,19");

    // From the second branch alone: the convergence stays, the wire into it runs up to its pin.
    Loaded d(FixtureBody(false));
    CSFCGraphShifter branch(8, SHIFT_VERTICAL);
    // B goes from row 22 to 30 and its output from 27 to 35, but TR:3 is entered by I2 and stays
    // at 29.
    branch.Traverse(d.S(L"B"), nullptr);
    EXPECT_EQ(Pos(d.S(L"B")), qe::CPoint(20, 30));
    EXPECT_EQ(Pos(d.T(3)), qe::CPoint(10, 29));
    EXPECT_EQ(PinAt(d.T(3), 2), qe::CPoint(20, 29));
    EXPECT_EQ(Pos(d.S(L"E")), qe::CPoint(10, 33));
    AdjustConnections(d.S(L"B"));
    EXPECT_TRUE(d.WiresOffTheirPins().empty());
    // The wire now runs upwards, which still counts as being on its pins, since only the end
    // points are compared.
    EXPECT_EQ(Segment(d.W(7)), L"20,35-20,29");
}

TEST(SfcWalk, HorizontalShiftMovesOnlyTheEntryPinOfAConvergenceEnteredByAnotherPin)
{
    Loaded c(FixtureBody(false));
    CSFCGraphTransition* div = c.T(2);
    CSFCGraphShifter right(10, SHIFT_HORIZONTAL);
    // Starts at the wire and not at the step, so that C:5 itself moves along with the branch.
    right.Traverse(div->GetPin(2)->GetConnection(), div->GetPin(2));
    EXPECT_EQ(Pos(c.S(L"B")), qe::CPoint(30, 22));
    EXPECT_EQ(PinAt(c.S(L"B"), 0), qe::CPoint(30, 22));
    EXPECT_EQ(Segment(c.W(5)), L"30,21-30,22");
    EXPECT_EQ(Pos(c.T(3)), qe::CPoint(10, 29));
    EXPECT_EQ(PinAt(c.T(3), 0), qe::CPoint(10, 29));
    EXPECT_EQ(PinAt(c.T(3), 1), qe::CPoint(10, 32));
    // Only the pin the walk came in by goes from column 20 to 30; the body and the other two pins
    // stay in column 10.
    EXPECT_EQ(PinAt(c.T(3), 2), qe::CPoint(30, 29));
    EXPECT_EQ(Pos(c.S(L"E")), qe::CPoint(10, 33));
    // A transition entered by its first pin moves with its outputs only.
    Loaded d(FixtureBody(false));
    CSFCGraphShifter left(-10, SHIFT_HORIZONTAL);
    // Starts below the convergence, so TR:3 is not part of the walk and only E and what follows
    // moves, here from column 10 to 0.
    left.Traverse(d.W(8), d.T(3)->GetPin(1));
    EXPECT_EQ(Pos(d.S(L"E")), qe::CPoint(0, 33));
    Loaded e(FixtureBody(false));
    CSFCGraphShifter whole(5, SHIFT_HORIZONTAL);
    // Entering by the first pin moves the whole transition, with its second output going from
    // column 20 to 25.
    whole.Traverse(e.T(4), e.T(4)->GetPin(0));
    EXPECT_EQ(Pos(e.T(4)), qe::CPoint(15, 40));
    EXPECT_EQ(PinAt(e.T(4), 0), qe::CPoint(15, 40)) << "the entry pin, once";
    EXPECT_EQ(PinAt(e.T(4), 2), qe::CPoint(25, 43));
    EXPECT_EQ(Pos(e.T(5)), qe::CPoint(15, 51));
    EXPECT_EQ(PinAt(e.T(5), 0), qe::CPoint(15, 51));
    // The walk reaches TR:5 twice, through C by the first pin and through D by I2. Moving that pin
    // on both arrivals would put it in column 30 instead of 25.
    EXPECT_EQ(PinAt(e.T(5), 2), qe::CPoint(25, 51)) << "not with its transition: once, by its own branch";
}

TEST(SfcWalk, CollectorKeepsConvergencesEnteredByTheirFirstPin)
{
    Loaded c(FixtureBody(false));
    struct Case {
        const wchar_t* start;
        std::vector<std::wstring> found;
    };
    // From Fill both convergences are met by their first pin. B and D arrive by I2, so their lists
    // are empty, and the divergences TR:2 and TR:4 are passed but not collected. The chart is
    // shared by the cases, while each start gets a collector of its own.
    for (const Case& k : {Case{L"ACT:Fill", {L"TR:3", L"TR:5"}}, Case{L"ACT:B", {}}, Case{L"ACT:D", {}},
                          Case{L"ACT:C", {L"TR:5"}}, Case{L"J:1", {}}}) {
        CSFCGraphTransitionCollector collector;
        collector.Traverse(c.Block(k.start), nullptr);
        EXPECT_EQ(Identities(collector.GetTransitions()), k.found) << WideToUtf8String(k.start);
    }
}

TEST(SfcWalk, ChartHeadsByClimbingAndAboveTheLastConvergence)
{
    Loaded c(HeadsChart());
    struct Case {
        const wchar_t* start;
        std::vector<std::wstring> heads;
    };
    // A meets TR:3 by its first pin, so the heads above both inputs are found. B meets it by I2
    // and gets only its own head X. E lies below the convergence and climbs through both inputs.
    for (const Case& k : {Case{L"ACT:B", {L"ACT:X"}}, Case{L"ACT:A", {L"ACT:Init", L"ACT:X"}},
                          Case{L"TR:4", {L"ACT:X"}}, Case{L"ACT:Y", {L"TR:5"}}, Case{L"TR:5", {L"TR:5"}},
                          Case{L"ACT:E", {L"ACT:Init", L"ACT:X"}}}) {
        std::vector<CSFCGraphBlock*> heads;
        CollectChartHeads(c.Block(k.start), heads);
        EXPECT_EQ(Identities(heads), k.heads) << WideToUtf8String(k.start);
    }
    // From the fixture's simultaneous branch: the initial step only (each step climbed once).
    Loaded f(FixtureBody(false));
    std::vector<CSFCGraphBlock*> heads;
    // Climbing from D passes TR:3, whose two inputs lead back through A and B to the same TR:2;
    // Init must still be listed once.
    CollectChartHeads(f.S(L"D"), heads);
    EXPECT_EQ(Identities(heads), std::vector<std::wstring>{L"ACT:Init"});
}

TEST(SfcWalk, BranchSearchesPairDivergencesWithTheirConvergences)
{
    Loaded c(NestedChart());
    // Climbing from TR:4 meets the convergence TR:3 first, so its partner TR:2 has to be passed
    // over before TR:1 can be taken as the match.
    EXPECT_EQ(FindOpeningTransition(c.T(4)), c.T(1)) << "the inner pair is skipped";
    EXPECT_EQ(FindOpeningTransition(c.T(3)), c.T(2));
    EXPECT_EQ(FindOpeningTransition(c.T(2)), c.T(1)) << "a divergence: the one enclosing it";
    EXPECT_EQ(FindOpeningTransition(c.T(1)), nullptr);
    std::vector<CSFCGraphTransition*> nested;
    // Neither the start nor the convergences TR:3 and TR:4 belong in the result, only the
    // divergence inside the branches.
    CollectBranchTransitions(c.T(1), nested);
    EXPECT_EQ(Identities(nested), std::vector<std::wstring>{L"TR:2"});
    nested.clear();
    CollectBranchTransitions(c.T(2), nested);
    EXPECT_TRUE(nested.empty());
    EXPECT_EQ(CSFCGraphBlock::GetTransitionAbove(c.T(2)), c.T(1));
    // The nearest transition through one step: TR:3, then S4, then TR:4.
    EXPECT_EQ(CSFCGraphBlock::GetTransitionBelow(c.T(3)), c.T(4));
    EXPECT_EQ(CSFCGraphBlock::GetTransitionAbove(c.T(1)), nullptr) << "the initial step has one pin";
    EXPECT_EQ(CSFCGraphBlock::GetTransitionBelow(c.T(4)), nullptr) << "the last step's output is open";
}

TEST(SfcWalk, AdjusterPutsTheFirstSegmentOnBothPins)
{
    // A (the step's output) at (10,5), B (the transition's input) at (10,10).
    struct Case {
        // Used only as four numbers. Some cases have the bottom above the top because the segment
        // is stored upwards, so the rectangle must not be normalized.
        qe::CRect segment; // x1, y1, x2, y2
        const char* what;
    };
    for (const Case& k : {Case{{10, 5, 10, 7}, "starts at A: its end goes to B"},
                          Case{{10, 10, 10, 8}, "starts at B: its end goes to A"},
                          Case{{10, 2, 10, 10}, "ends at B: its start goes to A"},
                          Case{{10, 12, 10, 5}, "ends at A: its start goes to B"},
                          Case{{13, 1, 13, 3}, "touches neither pin: it runs from B to A"}}) {
        Builder b;
        Step(*b.n, L"S", 10, 0, 0, 1, true);
        // Placed at row 10 instead of the usual 7, which leaves a wire of five rows between the
        // pins.
        Transition(*b.n, 1, 10, 10, SFCBranchKind::Simple, {{true, 0, 10, 1, L"TRUE"}, {false, 1, 10, 0}});
        b.Wire(1, L"ACT:S", L"O1", L"TR:1", L"I0", {10, 5}, {10, 10});
        Loaded c(b.Text());
        CConnection* wire = c.W(1);
        // Stops the test before the segment is dereferenced below if the load gave the wire no
        // segment.
        ASSERT_EQ(wire->GetSegmentCount(), 1);
        SEGMENT* s = wire->GetSegment(0);
        // Written straight into the loaded wire, so the pins stay in place and only the segment is
        // wrong.
        s->x1 = k.segment.left, s->y1 = k.segment.top, s->x2 = k.segment.right, s->y2 = k.segment.bottom;
        CSFCGraphConnectionAdjuster adjuster;
        // Called without a walk, so that just this one wire is adjusted.
        adjuster.VisitConnection(wire, nullptr);
        // All five cases must end as the same segment, from the output at row 5 down to the input
        // at row 10, whichever way it was stored before.
        EXPECT_EQ(Segment(wire), L"10,5-10,10") << k.what;
        EXPECT_TRUE(c.WiresOffTheirPins().empty()) << k.what;
    }
}

TEST(SfcCommands, ShiftsAndMovesOnTheEngineLeaveEveryWireOnItsPins)
{
    Loaded c(FixtureBody(false));
    // Shifts by eight rows like the shifter test, but adjusts the wires too: here C:2 needs no
    // separate call.
    ASSERT_TRUE(c.S(L"Fill")->ShiftBelow());
    EXPECT_EQ(Pos(c.S(L"Fill")), qe::CPoint(10, 19));
    EXPECT_EQ(Pos(c.Block(L"J:1")), qe::CPoint(10, 64));
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
    // TR:4 was already moved from row 40 to 48 by the shift above, so eight more give 56; D goes
    // from 44 by way of 52 to 60.
    ASSERT_TRUE(c.T(4)->MoveVertically(8));
    EXPECT_EQ(Pos(c.T(4)), qe::CPoint(10, 56));
    EXPECT_EQ(Pos(c.S(L"D")), qe::CPoint(20, 60));
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
    // E's output is at row 46 and TR:4 at 56. Moving up by 11 would cross the output and by 10
    // would leave no wire, so 9 is the largest move, leaving one row.
    EXPECT_FALSE(c.T(4)->MoveVertically(-11)) << "the wire above is ten rows long";
    EXPECT_FALSE(c.T(4)->MoveVertically(-10)) << "the wire above would vanish";
    ASSERT_TRUE(c.T(4)->MoveVertically(-9));
    EXPECT_EQ(Pos(c.T(4)), qe::CPoint(10, 47));
    EXPECT_EQ(Segment(c.W(14)), L"10,46-10,47");
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
    // Shifts the second branch alone, so B goes to row 38 while the convergence keeps its place;
    // its wires must still follow.
    ASSERT_TRUE(c.S(L"B")->ShiftBelow());
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
    // The branch of the divergence moves sideways with its pin.
    ASSERT_TRUE(c.T(2)->ShiftBranchPin(1, true));
    // One call moves the pin by ten columns, from 20 to 30, and takes B along.
    EXPECT_EQ(PinAt(c.T(2), 2).x, 30);
    EXPECT_EQ(Pos(c.S(L"B")).x, 30);
    // The branch ends in the convergence's second input, so that pin follows to column 30 while
    // the transition stays in column 10.
    EXPECT_EQ(PinAt(c.T(3), 2).x, 30);
    EXPECT_EQ(Pos(c.T(3)).x, 10);
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
    // The saved body loads again with the wires where they were.
    std::wstring saved;
    ASSERT_TRUE(c.engine.SaveBody(saved));
    Loaded again(saved);
    EXPECT_TRUE(again.WiresOffTheirPins().empty());
    // Column 30 comes from the sideways move and row 38 from two shifts of eight (22 + 8 + 8), so
    // the saved body carries the edits and not the original places.
    EXPECT_EQ(Pos(again.S(L"B")), qe::CPoint(30, 38));
}

TEST(SfcCommands, ABranchMovesSidewaysOnlyToColumnsNoOtherDivergenceOfItsNestUses)
{
    Loaded c(NestedChart());
    // Divergences nested in one another may not share a branch column, or their branches would be
    // drawn over each other. The nested pin would go from 20 to 30, where TR:1 has its second
    // branch.
    EXPECT_FALSE(c.T(2)->ShiftBranchPin(1, true)) << "column 30 is the enclosing divergence's";
    EXPECT_EQ(PinAt(c.T(2), 2).x, 20);
    EXPECT_FALSE(c.T(1)->ShiftBranchPin(0, true)) << "column 20 is the nested divergence's";
    // A refused move must leave the pin where it was; the successful move below relies on starting
    // from column 30.
    EXPECT_EQ(PinAt(c.T(1), 2).x, 30);
    EXPECT_FALSE(c.T(1)->ShiftBranchPin(1, false)) << "a wired pin moves only with its branch";
    // Column 40 is free. The pin, S5 and the second input of TR:4 move together from column 30.
    ASSERT_TRUE(c.T(1)->ShiftBranchPin(1, true));
    EXPECT_EQ(PinAt(c.T(1), 2).x, 40);
    EXPECT_EQ(Pos(c.S(L"S5")).x, 40);
    EXPECT_EQ(PinAt(c.T(4), 2).x, 40);
    EXPECT_EQ(Pos(c.T(4)).x, 10);
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
    EXPECT_FALSE(c.T(4)->ShiftBranchPin(1, true)) << "a convergence's wired branch does not follow";
}

TEST(SfcHostile, AWireLoopEndsEveryWalkAtTheRepeat)
{
    // S1 -1- TR:1 -2- S2 -3- TR:2 -4- back into S1: no initial step, no head.
    Builder b;
    Step(*b.n, L"S1", 10, 0, 4, 1);
    Step(*b.n, L"S2", 10, 11, 2, 3);
    Transition(*b.n, 1, 10, 7, SFCBranchKind::Simple, {{true, 0, 10, 1, L"TRUE"}, {false, 1, 10, 2}});
    Transition(*b.n, 2, 10, 18, SFCBranchKind::Simple, {{true, 0, 10, 3, L"TRUE"}, {false, 1, 10, 4}});
    b.Wire(1, L"ACT:S1", L"O1", L"TR:1", L"I0", {10, 5}, {10, 7});
    b.Wire(2, L"TR:1", L"O1", L"ACT:S2", L"I0", {10, 10}, {10, 11});
    b.Wire(3, L"ACT:S2", L"O1", L"TR:2", L"I0", {10, 16}, {10, 18});
    // The wire runs back up from TR:2's output at row 21 to S1's input at row 0, closing the loop.
    b.Wire(4, L"TR:2", L"O1", L"ACT:S1", L"I0", {10, 21}, {10, 0});
    Loaded c(b.Text());
    Recorder r;
    // False tells the caller that the walk came back to an object it had already passed.
    EXPECT_FALSE(r.Traverse(c.S(L"S1"), nullptr));
    // Two steps, two transitions and four wires, each visited once; the second arrival at S1 is
    // not recorded.
    EXPECT_EQ(r.visits.size(), 8u);
    std::vector<CSFCGraphBlock*> heads;
    CollectChartHeads(c.S(L"S2"), heads);
    // Climbing goes round the loop without meeting an open input or an initial step, so there is
    // no head to report.
    EXPECT_TRUE(heads.empty());
    EXPECT_EQ(FindOpeningTransition(c.T(1)), nullptr);
    std::vector<CSFCGraphTransition*> found;
    CollectBranchTransitions(c.T(1), found);
    EXPECT_TRUE(found.empty());
    // False does not mean that nothing changed: the loop was found during the walk, and the
    // objects have moved by eight rows all the same.
    EXPECT_FALSE(c.S(L"S1")->ShiftBelow()) << "the loop is told";
    EXPECT_EQ(Pos(c.S(L"S1")), qe::CPoint(10, 8)) << "every object moved once";
    EXPECT_EQ(Pos(c.S(L"S2")), qe::CPoint(10, 19));
    EXPECT_TRUE(c.T(1)->MoveVertically(3));
    EXPECT_TRUE(c.WiresOffTheirPins().empty());
}

namespace {
// An engine on a one-pixel cell (the cached images stay small) over a view whose drawing goes nowhere.
class QuietView : public CGraphManagerViewIntf {
public:
    // Points into this object, so the view has to outlive the engine that draws on it.
    qe::CDC* GetViewDC() override { return &m_dc; }

private:
    qe::CRecordingDC m_dc;
};
} // namespace

TEST(SfcHostile, HundredThousandNestedDivergencesAreWalkedWithoutRecursion)
{
    // The model's reader takes networks of at most 100 000 rows, so a chart this deep is made in the engine as
    // an editor would make it: step S<i> at row 11i, divergence i+1 at 11i + 7 whose first branch goes on to
    // S<i+1> and whose second branch is open; every divergence nests in the first branch of the one above.
    constexpr int kLevels = 100000;
    // The folder, the profile and the view are declared before the engine, so they are destroyed
    // after it.
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    QuietView view;
    CSFCManager engine(&profile);
    const qe::CSize cell(1, 1);
    engine.SetCellSizeSource(&cell);
    engine.SetViewCallback(&view);
    CNetworkWnd* net = engine.AddNetwork(nullptr, GRAPHINSERT_END, 40, 60, 0, true);
    // Sets the owner, creates the block at its place and then adds it to the network. It returns
    // the base type, so the caller casts back to the transition it passed in.
    auto add = [&](CSFCGraphBlock* block, int x, int y) {
        block->SetOwner(&engine);
        block->CreateAt(x, y, nullptr, nullptr, 0);
        engine.AddBlockToNetwork(net, block, false);
        return block;
    };
    // Connects an output to an input directly, without going through the reader; the pins must
    // already exist, so both blocks are added first.
    auto join = [&](CGraphPin* from, CGraphPin* to) {
        auto* wire = new CConnection;
        wire->SetOwner(&engine);
        wire->Connect(from, to);
        engine.AddConnection(net, wire, false);
    };
    // An ordinary step with an open input, not an initial one. That open input is what makes it
    // the head of the chart.
    CSFCGraphBlock* top = add(new CSFCGraphAction, 10, 0);
    CSFCGraphBlock* step = top;
    std::vector<CSFCGraphTransition*> divergences;
    // Level 0 puts a divergence at row 7 and a step at row 11, level 1 at rows 18 and 22. The
    // variable step carries the last step made into the next level, whose divergence hangs below
    // it.
    for (int i = 0; i < kLevels; ++i) {
        auto* d = static_cast<CSFCGraphTransition*>(add(new CSFCGraphTransition, 10, 11 * i + 7));
        // Without this pin the transition would stay simple. The pin is left without a wire, so
        // the second branch is empty.
        ASSERT_TRUE(d->AddBranchPin(false, false));
        join(step->GetPin(1), d->GetPin(0));
        step = add(new CSFCGraphAction, 10, 11 * i + 11);
        join(d->GetPin(1), step->GetPin(0));
        divergences.push_back(d);
    }
    ASSERT_EQ(divergences.back()->GetBranchKind(), 1);
    Recorder r;
    EXPECT_TRUE(r.Traverse(top, nullptr));
    // Each level adds a wire, a divergence, another wire and a step, and the top step is the one
    // extra: 400001 visits.
    EXPECT_EQ(r.visits.size(), std::size_t(4 * kLevels + 1));
    std::vector<CSFCGraphTransition*> nested;
    CollectBranchTransitions(divergences.front(), nested);
    // The starting divergence is not counted among those nested in it, which leaves 99999.
    EXPECT_EQ(nested.size(), std::size_t(kLevels - 1));
    // The list runs from the top down, so the divergence enclosing the last one is the entry just
    // before it.
    EXPECT_EQ(FindOpeningTransition(divergences.back()), divergences[kLevels - 2]);
    std::vector<CSFCGraphBlock*> heads;
    // Climbs the full height of the chart from the lowest divergence, so the upward search must
    // also manage this depth without recursion.
    CollectChartHeads(divergences.back(), heads);
    EXPECT_EQ(heads, std::vector<CSFCGraphBlock*>{top});
    // The adjustment from the head walks the whole chart too.
    AdjustConnections(step);
}
