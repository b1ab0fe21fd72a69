// The engine's wiring operations: drawing wires between pins, landing on wires and junctions, clean-up, removal,
// lookups, unique names and numbering; a randomised run over the operations checks the wires' invariants.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>

#include "Dravonix/graph/tests/GraphFixtures.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

using namespace graphtest;

namespace {

// A network with blocks A (output Q), B (input IN) and C (input IN2), wired by the tests.
struct WiringFixture : EngineFixture {
    // The members depend on their order: the network needs the engine from the base, and the pins
    // below need their blocks.
    CNetworkWnd* network = engine.AddNetwork(nullptr, 3, 60, 30, 0, true);
    TestBlock* a = new TestBlock(FBDOBJ_FUNCTION);
    TestBlock* b = new TestBlock(FBDOBJ_FUNCTION);
    TestBlock* c = new TestBlock(FBDOBJ_FUNCTION);
    CGraphPin* q = a->Pin(L"Q", PINDIR_OUTPUT);
    CGraphPin* in = b->Pin(L"IN", PINDIR_INPUT);
    CGraphPin* in2 = c->Pin(L"IN2", PINDIR_INPUT);

    WiringFixture()
    {
        // A and B share row 2, so a wire from Q to IN is one straight piece. C stands lower and
        // between them, so a branch from IN2 can reach the middle of that wire. The order a, b, c
        // in the loop below also gives the blocks the numbers 0, 1 and 2 that other tests rely on.
        a->Place(&engine, 2, 2);
        b->Place(&engine, 20, 2);
        c->Place(&engine, 10, 8);
        for (CGraphBlock* block : {static_cast<CGraphBlock*>(a), static_cast<CGraphBlock*>(b),
                                   static_cast<CGraphBlock*>(c)})
            engine.AddBlock(network, block, true);
    }
    ConnectionEnd At(CGraphObj* object, qe::CPoint p)
    {
        // A wire or a junction is described by object and point alone; name and kind are filled in
        // for a pin, from the pin itself. A null object is allowed and gives a bare point.
        ConnectionEnd end;
        end.object = object;
        end.point = p;
        if (object && object->GetType() == FBDOBJ_PIN) {
            end.name = static_cast<CGraphPin*>(object)->GetName();
            end.kind = static_cast<CGraphPin*>(object)->GetDirection();
        }
        return end;
    }
    ConnectionEnd AtPin(CGraphPin* pin) { return At(pin, pin->GetGridPos()); }
    // Q to IN: one horizontal wire.
    CConnection* WireQToIn()
    {
        // No segment is added between start and finish; finishing on a pin in the same row makes
        // the straight piece itself. The check is an EXPECT because gtest's ASSERT macros return
        // without a value and do not compile in a function that returns a wire.
        CConnection* wire = engine.StartConnection(network, AtPin(q));
        EXPECT_TRUE(engine.FinishConnection(network, &engine, wire, AtPin(in)));
        return wire;
    }
};

} // namespace

TEST(Wiring, PinBackToItselfOrToAWiredPin)
{
    WiringFixture f;
    CConnection* wire = f.engine.StartConnection(f.network, f.AtPin(f.q));
    ASSERT_TRUE(wire);
    // The pin is taken as soon as the wire is started, not when it is finished. A refused finish
    // therefore has to free it again, which the checks below look at.
    EXPECT_EQ(f.q->GetConnection(), wire);
    EXPECT_FALSE(f.engine.FinishConnection(f.network, &f.engine, wire, f.AtPin(f.q)));
    EXPECT_EQ(f.q->GetConnection(), nullptr) << "the pin is free";
    EXPECT_EQ(f.engine.GetConnectionCount(f.network), 0);

    CConnection* done = f.WireQToIn();
    EXPECT_EQ(f.engine.GetConnectionCount(f.network), 1);
    EXPECT_EQ(done->GetFirstEnd(), f.q);
    EXPECT_EQ(done->GetSecondEnd(), f.in);
    EXPECT_FALSE(done->HasError());
    // One pin holds one wire, so the caller must be ready for a null result here.
    EXPECT_EQ(f.engine.StartConnection(f.network, f.AtPin(f.q)), nullptr) << "a wired pin starts no wire";
    CConnection* again = f.engine.StartConnection(f.network, f.AtPin(f.in2));
    // The start at IN2 is allowed and the refusal comes at the landing, since IN already has its
    // wire. IN2 must be free again afterwards and the finished wire must keep its pin.
    EXPECT_FALSE(f.engine.FinishConnection(f.network, &f.engine, again, f.AtPin(f.in)));
    EXPECT_EQ(f.in2->GetConnection(), nullptr);
    EXPECT_EQ(f.in->GetConnection(), done);
}

TEST(Wiring, LandingOnAWireSplitsItAtAJunctionAndDeletingMergesBack)
{
    WiringFixture f;
    CConnection* main = f.WireQToIn();
    const int row = f.q->GetGridPos().y;
    ASSERT_EQ(row, f.in->GetGridPos().y);
    ConnectionEnd hit;
    // The hit test fills in the end that FinishConnection takes, here with the wire found under
    // the point in column 13 between the two pins.
    ASSERT_TRUE(f.engine.HitConnectPoint(f.network, 13, row, hit));
    EXPECT_EQ(hit.object, main);
    CConnection* branch = f.engine.StartConnection(f.network, f.AtPin(f.in2));
    ASSERT_TRUE(f.engine.FinishConnection(f.network, &f.engine, branch, hit));
    ASSERT_EQ(f.engine.GetCrossConnectionCount(f.network), 1);
    CCrossConnection* dot = f.engine.GetCrossConnection(f.network, 0);
    EXPECT_EQ(dot->GetGridPos(), qe::CPoint(13, row));
    EXPECT_EQ(dot->GetConnectionCount(), 3);
    // The wire from Q to IN is cut at column 13 into a piece from Q to the dot and a piece from
    // the dot to IN; with the branch that makes three wires.
    EXPECT_EQ(f.engine.GetConnectionCount(f.network), 3);
    EXPECT_FALSE(dot->HasError());
    // The new piece starts at the dot and ends at the pin, so its first end is the dot.
    EXPECT_EQ(f.in->GetConnection()->GetFirstEnd(), dot) << "the old destination pin is on the new piece";

    // The branch goes: the dot holds two wires, which become one again.
    f.engine.AddToSelection(branch);
    // The network is given as null and the wire is still removed from its own. The selected wire
    // must also leave the selection, or the selection would keep a pointer to a deleted object.
    ASSERT_TRUE(f.engine.RemoveConnection(nullptr, branch, 1));
    EXPECT_EQ(f.engine.GetSelectionCount(), 0);
    EXPECT_EQ(f.engine.GetCrossConnectionCount(f.network), 0);
    ASSERT_EQ(f.engine.GetConnectionCount(f.network), 1);
    // Fetched anew from the list, because either of the two pieces might be the one that lives on
    // after the merge.
    CConnection* merged = f.engine.GetConnection(f.network, 0);
    EXPECT_EQ(merged->GetFirstEnd(), f.q);
    EXPECT_EQ(merged->GetSecondEnd(), f.in);
    EXPECT_EQ(f.q->GetConnection(), merged);
    EXPECT_EQ(f.in->GetConnection(), merged);
    // The pieces on both sides of the dot lie in one row, so they must become a single segment and
    // not two collinear ones.
    EXPECT_EQ(merged->GetSegmentCount(), 1);
    EXPECT_EQ(f.in2->GetConnection(), nullptr);
}

TEST(Wiring, AFullJunctionRefusesAFifthWire)
{
    WiringFixture f;
    // Built by hand, without the drawing operations, to get a junction with all four sides taken.
    auto* dot = new CCrossConnection;
    dot->SetOwner(&f.engine);
    dot->MoveTo(30, 20);
    f.engine.AddCrossConnection(f.network, dot, true);
    // One wire of 4 cells in each direction from (30, 20): right, left, down and up.
    // CROSSSIDE_CHOOSE leaves the side to the junction, and each Attach must still find a free
    // one.
    for (auto [x, y] : {std::pair{34, 20}, {26, 20}, {30, 24}, {30, 16}}) {
        auto* wire = new CConnection;
        wire->Source().point = {30, 20};
        wire->Destination().point = {x, y};
        wire->AddSegment(false, 30, 20, x, y);
        ASSERT_TRUE(dot->Attach(wire, CROSSSIDE_CHOOSE));
        f.engine.AddConnection(f.network, wire, true);
    }
    ConnectionEnd hit;
    // A full junction is not offered as a landing place, and the end stays without an object.
    EXPECT_FALSE(f.engine.HitConnectPoint(f.network, 30, 20, hit));
    EXPECT_EQ(hit.object, nullptr);
    CConnection* fifth = f.engine.StartConnection(f.network, f.AtPin(f.in2));
    // The junction is passed in directly, past the hit test, so FinishConnection has to refuse it
    // by itself. It must leave the four wires in place and free IN2.
    EXPECT_FALSE(f.engine.FinishConnection(f.network, &f.engine, fifth, f.At(dot, {30, 20})));
    EXPECT_EQ(f.in2->GetConnection(), nullptr);
    EXPECT_EQ(dot->GetConnectionCount(), 4);
    EXPECT_EQ(f.engine.GetConnectionCount(f.network), 4);
}

// A name without an underscore stays as it is when free and otherwise gets _0, _1 and so on. A
// number after the underscore is counted up at least once, even when the name is free: T_5 becomes
// T_6, and Timer_9 goes past the used Timer_10 to Timer_11. An ending that is no number gets _1
// after it, and an empty one gets 1.
TEST(Wiring, MakeUniqueNameTable)
{
    struct Case {
        std::vector<const wchar_t*> used;
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {{}, L"T", L"T"},
        {{L"T"}, L"T", L"T_0"},
        {{L"T", L"T_0"}, L"T", L"T_1"},
        {{L"Timer_10"}, L"Timer_9", L"Timer_11"},
        {{}, L"Timer_x", L"Timer_x_1"},
        {{}, L"T_", L"T_1"},
        {{}, L"T_5", L"T_6"},
    };
    for (const Case& c : cases) {
        // A new engine for each case, so that names used in one case do not count in the next.
        EngineFixture f;
        CNetworkWnd* network = f.engine.AddNetwork(nullptr, 3, 0, 0, 0, true);
        for (const wchar_t* name : c.used) {
            auto* block = new TestBlock(FBDOBJ_FUNCTIONBLOCK);
            // The second text of a function block is its instance name, which is what the search
            // for used names looks at.
            block->SetSecondText(name);
            f.engine.AddBlock(network, block, false);
        }
        EXPECT_EQ(f.engine.MakeUniqueName(c.name), c.expected) << c.name;
    }
}

TEST(Wiring, LookupsSelectionAndNumbers)
{
    WiringFixture f;
    auto* fb = new TestBlock(FBDOBJ_FUNCTIONBLOCK);
    fb->SetSecondText(L"T1");
    f.engine.AddBlock(f.network, fb, false);
    // A function block is found by its instance name, a function by its number: F:1 is block B,
    // the second one added. With either the part before or the part after the colon empty, nothing
    // is found.
    EXPECT_EQ(f.engine.FindObjectByRef(f.network, L"FB:T1"), fb);
    EXPECT_EQ(f.engine.FindObjectByRef(f.network, L"FB:"), nullptr);
    EXPECT_EQ(f.engine.FindObjectByRef(f.network, L":T1"), nullptr);
    EXPECT_EQ(f.engine.FindObjectByRef(f.network, L"F:1"), f.b);
    EXPECT_TRUE(f.engine.IsNameUsed(L"T1", false, f.network));
    EXPECT_FALSE(f.engine.IsNameUsed(L"T9", false, nullptr));
    // The second argument of IsNameUsed turns this exclusion on. T1 exists in this network alone,
    // so leaving the network out makes the name free.
    f.engine.SetNetworkUnderConstruction(f.network);
    EXPECT_FALSE(f.engine.IsNameUsed(L"T1", true, nullptr)) << "the network under construction left out";
    f.engine.SetNetworkUnderConstruction(nullptr);

    f.b->SetError(true);
    f.engine.AddToSelection(f.b);
    // Adding an object again succeeds but makes no second entry.
    EXPECT_TRUE(f.engine.AddToSelection(f.b));
    EXPECT_EQ(f.engine.GetSelectionCount(), 1);
    f.engine.ClearSelection();
    EXPECT_FALSE(f.b->HasError()) << "clearing the selection clears the error mark";

    f.WireQToIn();
    auto* dot = new CCrossConnection;
    f.engine.AddCrossConnection(f.network, dot, true);
    EXPECT_EQ(f.engine.GetMaxBlockNumber(f.network), 2);
    // With renaming off, renumbering leaves the instance names alone, so T1 keeps its name until
    // the second call below.
    f.engine.SetCopyRename(false);
    // The three numbers are the first ones for blocks, wires and junctions. The functions A, B and
    // C get 5, 6 and 7, the one wire gets 10 and the one junction 20.
    f.engine.RenumberNetworkObjects(f.network, 5, 10, 20);
    EXPECT_EQ(f.engine.GetMaxBlockNumber(f.network), 7) << "the function block does not count";
    EXPECT_EQ(f.engine.GetMaxConnectionNumber(f.network), 10);
    EXPECT_EQ(f.engine.GetMaxCrossConnectionNumber(f.network), 20);
    f.engine.SetCopyRename(true);
    f.engine.RenumberNetworkObjects(f.network, 0, 0, 0);
    // T1 itself counts as used, so the block's own name is taken and the first free one is T1_0,
    // as in the table of MakeUniqueName.
    EXPECT_EQ(fb->GetDisplayText(), L"T1_0") << "copies rename their instances";
}

TEST(Wiring, RemovingASelectedWiredBlock)
{
    WiringFixture f;
    CConnection* wire = f.WireQToIn();
    f.engine.AddToSelection(f.a);
    f.engine.AddToSelection(f.q);
    f.engine.AddToSelection(wire);
    // Kept for comparing addresses; the block is gone after RemoveBlock and must not be reached
    // through this pointer.
    const CGraphObj* const gone = f.a;
    ASSERT_TRUE(f.engine.RemoveBlock(f.network, f.a, true));
    // The block and its pin both leave the selection. The wire stays, because removing a block
    // does not remove the wires at its pins.
    EXPECT_EQ(f.engine.GetSelectionCount(), 1);
    EXPECT_EQ(f.engine.GetSelected(0), wire);
    ASSERT_EQ(f.view.removed.size(), 1u);
    EXPECT_EQ(f.view.removed[0], gone) << "the view dropped its references before the block went";
    // The pin goes with its block, so the wire must drop its pointer to it. It stays in the
    // network with one open end and is marked as an error.
    EXPECT_EQ(wire->GetFirstEnd(), nullptr) << "the wire lost its freed pin";
    EXPECT_TRUE(wire->HasError());
    // B had number 1 and moves up to 0 once A is gone.
    EXPECT_EQ(f.b->GetNumber(), 0) << "the rest renumbered";
    f.engine.ClearSelection(); // touches only living objects (ASan)
}

namespace {

// Every wire chains from its source without zero-length pieces or two consecutive pieces of one orientation;
// every junction end lists its wire on exactly one side; every pin end points back to its wire.
::testing::AssertionResult WiresConsistent(CGraphManager& engine, CNetworkWnd* network)
{
    // Goes from the wires to their ends; the loop over the junctions further down looks in the
    // other direction. Each failure names the wire and the place, and the first one found ends the
    // check.
    for (int i = 0; i < engine.GetConnectionCount(network); ++i) {
        CConnection* wire = engine.GetConnection(network, i);
        const auto& segs = wire->Segments().Items();
        // A wire that starts and ends at the same point may consist of one zero-length piece; in a
        // longer wire such a piece is an error.
        const bool single = segs.size() == 1 && wire->Source().point == wire->Destination().point;
        for (std::size_t k = 0; k < segs.size(); ++k) {
            const SEGMENT& s = *segs[k];
            if (s.IsZeroLength() && !single)
                return ::testing::AssertionFailure() << "wire " << i << " has a zero-length piece";
            if (k == 0 && s.Start() != wire->Source().point)
                return ::testing::AssertionFailure() << "wire " << i << " does not start at its source";
            if (k > 0) {
                if (segs[k - 1]->End() != s.Start())
                    return ::testing::AssertionFailure() << "wire " << i << " breaks at piece " << k;
                // Two pieces of one orientation in a row should have been one piece, even when
                // they join correctly.
                if (segs[k - 1]->GetOrientation() == s.GetOrientation())
                    return ::testing::AssertionFailure() << "wire " << i << " has collinear pieces at " << k;
            }
        }
        for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()}) {
            // An open end is allowed, for example after the block at that end was deleted.
            if (!end)
                continue;
            if (end->GetType() == FBDOBJ_PIN && static_cast<CGraphPin*>(end)->GetConnection() != wire)
                return ::testing::AssertionFailure()
                       << "wire " << i << " has a pin that names another wire: "
                       << engine.GetConnectionList(network)->Find(static_cast<CGraphPin*>(end)->GetConnection())
                       << (end == wire->GetFirstEnd() ? " at its source" : " at its destination");
            if (end->GetType() == FBDOBJ_CROSS) {
                auto* dot = static_cast<CCrossConnection*>(end);
                int sides = 0;
                for (int s = 0; s < 4; ++s)
                    sides += dot->GetSideWire(s) == wire;
                // Zero sides means that the junction has forgotten the wire; two means that the
                // wire takes a place that another one could use.
                if (sides != 1)
                    return ::testing::AssertionFailure() << "wire " << i << " is on " << sides << " sides";
            }
        }
    }
    // Finds what the first loop cannot see: a side still holding a wire that no longer ends at
    // this junction, as could remain after a delete or a merge.
    for (int j = 0; j < engine.GetCrossConnectionCount(network); ++j) {
        CCrossConnection* dot = engine.GetCrossConnection(network, j);
        for (int s = 0; s < 4; ++s)
            if (CConnection* w = dot->GetSideWire(s); w && w->GetFirstEnd() != dot && w->GetSecondEnd() != dot)
                return ::testing::AssertionFailure() << "junction " << j << " lists a wire that does not name it";
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(Wiring, RandomisedOperationsKeepWiresConsistent)
{
    // The fixed seed makes a failing run repeatable with the same standard library; the
    // distribution may give other numbers with another one.
    std::mt19937 random(73);
    // Gives 0 to n - 1. The distribution needs n to be at least 1, so the steps below test for an
    // empty list before they pick from it.
    auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
    // Each run starts with an empty network, so 60 steps build on each other and a broken state
    // does not reach the next run.
    for (int run = 0; run < 100; ++run) {
        EngineFixture f;
        CNetworkWnd* network = f.engine.AddNetwork(nullptr, 3, 60, 30, 0, true);
        std::vector<CGraphPin*> pins;
        for (int k = 0; k < 4; ++k) {
            auto* block = new TestBlock(FBDOBJ_FUNCTION);
            pins.push_back(block->Pin(L"IN", PINDIR_INPUT));
            pins.push_back(block->Pin(L"Q", PINDIR_OUTPUT));
            // The blocks stand in a square, at (2, 2), (14, 2), (2, 11) and (14, 11), so wires run
            // along rows, along columns and across.
            block->Place(&f.engine, 2 + 12 * (k % 2), 2 + 9 * (k / 2));
            f.engine.AddBlock(network, block, true);
        }
        for (int step = 0; step < 60; ++step) {
            const int wires = f.engine.GetConnectionCount(network);
            // Chosen before the operation and null while the network has no wires, so the cases
            // below have to test it.
            CConnection* wire = wires ? f.engine.GetConnection(network, pick(wires)) : nullptr;
            const int op = pick(7);
            switch (op) {
            case 0:
            case 1: { // draw from a free pin to a free pin, a wire or a junction, with a corner on the way
                CGraphPin* from = pins[pick(int(pins.size()))];
                // StartConnection gives null for a wired pin, and the lines below use its result
                // without a test.
                if (from->GetConnection())
                    break;
                ConnectionEnd start{from, from->GetName(), from->GetGridPos(), from->GetDirection()};
                CConnection* drawn = f.engine.StartConnection(network, start);
                ConnectionEnd end;
                // About half of the drawings land on the middle of a segment when there is a wire,
                // which makes junctions. The others go to a random pin, which may be the starting
                // pin itself or one that is already wired, so refusals are exercised as well.
                if (wire && pick(2) == 0 && wire->GetSegmentCount() > 0) {
                    const SEGMENT& s = *wire->GetSegment(pick(wire->GetSegmentCount()));
                    end = {wire, {}, s.GetMidPoint(), FBDOBJ_CONNECTION};
                    // A wire with an open end is not used as a landing place; the null object
                    // leads to the early exit below.
                    if (wire->IsDangling())
                        end.object = nullptr;
                } else {
                    CGraphPin* to = pins[pick(int(pins.size()))];
                    end = {to, to->GetName(), to->GetGridPos(), to->GetDirection()};
                }
                if (!end.object) {
                    // Until FinishConnection is called the drawn wire belongs to the caller, so
                    // giving up means deleting it here.
                    delete drawn;
                    break;
                }
                const int bend = 1 + pick(8);
                // Three pieces: out to the bend, along the column, then to the end. From (4, 3) to
                // (13, 12) with bend 5 they are (4,3)-(9,3), (9,3)-(9,12) and (9,12)-(13,12). When
                // both ends share a row, or the bend meets the end's column, a piece has length
                // zero, and the check after the step requires that it is gone.
                f.engine.AddSegment(drawn, start.point.x, start.point.y, start.point.x + bend, start.point.y);
                f.engine.AddSegment(drawn, start.point.x + bend, start.point.y, start.point.x + bend, end.point.y);
                f.engine.AddSegment(drawn, start.point.x + bend, end.point.y, end.point.x, end.point.y);
                // The result is ignored on purpose: a refused landing is as good a test as an
                // accepted one, provided the wires left behind are consistent.
                f.engine.FinishConnection(network, &f.engine, drawn, end);
                break;
            }
            case 2: // move an end
                // Moves the source by up to 1 column and 2 rows, without moving the pin or
                // junction it belongs to. The check compares the first piece with the wire's
                // source point, so both must move together.
                if (wire && wire->GetFirstEnd())
                    wire->MoveEnd(wire->GetFirstEnd(), wire->Source().point.x + pick(3) - 1,
                                  wire->Source().point.y + pick(5) - 2);
                break;
            case 3: // drag a segment sideways
                if (wire && wire->GetSegmentCount() > 0) {
                    SEGMENT* s = wire->GetSegment(pick(wire->GetSegmentCount()));
                    // From -2 to 2, so a drag by nothing is included. A vertical piece moves in x
                    // and a horizontal one in y, and the neighbouring pieces have to follow for
                    // the chain to hold.
                    const int d = pick(5) - 2;
                    if (s->GetOrientation() == SEGORIENT_VERTICAL)
                        f.engine.MoveSegment(wire, s, s->x1 + d, s->y1, s->x2 + d, s->y2);
                    else
                        f.engine.MoveSegment(wire, s, s->x1, s->y1 + d, s->x2, s->y2 + d);
                }
                break;
            case 4: // split and join back
                if (wire && wire->GetSegmentCount() > 0) {
                    const qe::CPoint p = wire->GetSegment(pick(wire->GetSegmentCount()))->GetMidPoint();
                    // SplitAt may give no piece. When it does, the piece is added to the network
                    // first, because Join works on the network's list of wires and has to take it
                    // out again.
                    if (CConnection* piece = wire->SplitAt(p.x, p.y)) {
                        f.engine.AddConnection(network, piece, true);
                        f.engine.GetConnectionList(network)->Join(wire, piece);
                    }
                }
                break;
            case 5: // delete
                // The last argument is drawn too, so both forms of removal are run, with and
                // without what the value 1 asks for.
                if (wire)
                    f.engine.RemoveConnection(network, wire, pick(2));
                break;
            default:
                f.engine.CleanupNetwork(network);
                break;
            }
            // The dump comes before the ASSERT because that one leaves the test at once, and the
            // fixture with its wires goes with it.
            if (!WiresConsistent(f.engine, network)) // the wires as they are, for the report
                for (int i = 0; i < f.engine.GetConnectionCount(network); ++i) {
                    CConnection* w = f.engine.GetConnection(network, i);
                    fprintf(stderr, "wire %d src %p(%d) %d,%d dst %p(%d) %d,%d segs", i, (void*)w->GetFirstEnd(),
                            w->GetFirstEnd() ? w->GetFirstEnd()->GetType() : -1, w->Source().point.x,
                            w->Source().point.y, (void*)w->GetSecondEnd(),
                            w->GetSecondEnd() ? w->GetSecondEnd()->GetType() : -1, w->Destination().point.x,
                            w->Destination().point.y);
                    for (const auto& sg : w->Segments().Items())
                        fprintf(stderr, " (%d,%d-%d,%d)", sg->x1, sg->y1, sg->x2, sg->y2);
                    fprintf(stderr, "\n");
                }
            // Run, step and operation number together point to the failing step; the operation is
            // the case label of the switch above, with 6 for the clean-up.
            ASSERT_TRUE(WiresConsistent(f.engine, network)) << "run " << run << " step " << step << " operation " << op;
        }
    }
}

TEST(Wiring, ModelAcceptsWhatTheObjectsWrite)
{
    EngineFixture f;
    CNetworkWnd* network = f.engine.AddNetwork(nullptr, 3, 60, 30, 0, true);
    // The same places as in WiringFixture, but with function blocks, since the model finds its
    // elements by identities such as FB:T1, made from the instance name.
    struct Made {
        const wchar_t* instance;
        const wchar_t* pin;
        int direction;
        int x, y;
        CGraphPin* graphPin = nullptr;
    } made[] = {{L"T1", L"Q", PINDIR_OUTPUT, 2, 2}, {L"T2", L"IN", PINDIR_INPUT, 20, 2},
                {L"T3", L"IN2", PINDIR_INPUT, 10, 8}};
    CPlcFBDNetwork model;
    // By reference, because the pin created in the loop is stored in the table for the wiring
    // below.
    for (Made& m : made) {
        auto* block = new TestBlock(FBDOBJ_FUNCTIONBLOCK);
        block->SetSecondText(m.instance);
        m.graphPin = block->Pin(m.pin, m.direction);
        block->Place(&f.engine, m.x, m.y);
        f.engine.AddBlock(network, block, true);
        // The model's elements are made by hand with matching identities and pin names; the wires
        // and the junction are what the graph objects write themselves.
        CPlcFBDElement* element = NewFBDElement(FBDOBJ_FUNCTIONBLOCK);
        element->SetIdentity(std::wstring(L"FB:") + m.instance);
        element->AddPin(m.direction == PINDIR_INPUT ? FBDPinDirection::Input : FBDPinDirection::Output, m.pin);
        model.AddNetworkObject(element);
    }
    auto end = [](CGraphObj* object, qe::CPoint p) {
        ConnectionEnd e{object, {}, p, 0};
        if (object->GetType() == FBDOBJ_PIN) {
            e.name = static_cast<CGraphPin*>(object)->GetName();
            e.kind = static_cast<CGraphPin*>(object)->GetDirection();
        }
        return e;
    };
    CGraphPin* q = made[0].graphPin;
    CConnection* main = f.engine.StartConnection(network, end(q, q->GetGridPos()));
    ASSERT_TRUE(f.engine.FinishConnection(network, &f.engine, main, end(made[1].graphPin, made[1].graphPin->GetGridPos())));
    CConnection* branch = f.engine.StartConnection(network, end(made[2].graphPin, made[2].graphPin->GetGridPos()));
    // Landing on column 13 cuts the first wire, so the model receives three wires and one
    // junction.
    ASSERT_TRUE(f.engine.FinishConnection(network, &f.engine, branch, end(main, {13, q->GetGridPos().y})));
    // Model wire numbers start at 1 (0 marks an empty junction side there).
    f.engine.SetCopyRename(false);
    // The wires get 1, 2 and 3. Renaming has to be off here: otherwise T1 would become T1_0 and
    // the wires would name elements that the model does not have.
    f.engine.RenumberNetworkObjects(network, 0, 1, 0);
    for (int i = 0; i < f.engine.GetConnectionCount(network); ++i) {
        auto* wire = new CPlcFBDConnection;
        ASSERT_TRUE(f.engine.GetConnection(network, i)->ToPlcObject(wire));
        model.AddNetworkObject(wire);
    }
    auto* cross = new CPlcFBDCross;
    ASSERT_TRUE(f.engine.GetCrossConnection(network, 0)->ToPlcObject(cross));
    model.AddNetworkObject(cross);
    // Called after everything is added, since wires refer to elements and the junction, and the
    // junction refers to the wires by number.
    EXPECT_TRUE(model.ResolveReferences());
    for (CPlcObject* o : model.GetList(FBDListKind::Connections)) {
        auto* w = static_cast<CPlcFBDConnection*>(o);
        EXPECT_TRUE(w->IsValid()) << w->GetNumber() << ": " << testing::PrintToString(w->GetSource().element) << " "
                                  << w->GetSource().kind << " " << testing::PrintToString(w->GetSource().reference)
                                  << " -> " << testing::PrintToString(w->GetDestination().element) << " "
                                  << w->GetDestination().kind << " "
                                  << testing::PrintToString(w->GetDestination().reference);
    }
    // A side holding 0 is empty, so three of the four sides must carry a wire number.
    int sides = 0;
    for (int s = 0; s < 4; ++s)
        sides += cross->GetSideWire(s) != 0;
    EXPECT_EQ(sides, 3);
}

TEST(Wiring, CopySupportMarksAndOrigin)
{
    WiringFixture f;
    CConnection* main = f.WireQToIn();
    CConnection* branch = f.engine.StartConnection(f.network, f.AtPin(f.in2));
    ASSERT_TRUE(f.engine.FinishConnection(f.network, &f.engine, branch, f.At(main, {13, f.q->GetGridPos().y})));
    CCrossConnection* dot = f.engine.GetCrossConnection(f.network, 0);
    // The block A and its wire to the dot are copied; the dot stays out.
    CConnection* fromQ = f.q->GetConnection();
    f.engine.AddToSelection(f.a);
    f.engine.AddToSelection(fromQ);
    // Goes through the selected wires and sets the export flag of an end outside the selection to
    // 0. The flag stays on the object until RestoreWireMarks, so the two calls belong together.
    f.engine.MarkOuterWires();
    EXPECT_EQ(dot->GetExportFlag(), 0) << "the wire's end outside the selection";
    EXPECT_EQ(fromQ->GetExportFlag(), 1);
    CPlcFBDConnection model;
    // With the dot's flag at 0 the wire is written with an empty destination element, since the
    // dot will not exist where the copy is pasted.
    ASSERT_TRUE(fromQ->ToPlcObject(&model));
    EXPECT_TRUE(model.GetDestination().element.empty()) << "no reference outside the copy";
    f.engine.SetSelectionOrigin();
    EXPECT_EQ(fromQ->GetOrigin(), qe::CPoint(2, 2)) << "block A's position";
    f.engine.ResetSelectionOrigin();
    f.engine.RestoreWireMarks();
    // The dot is back at its normal flag, so a later export of the whole network names it again.
    EXPECT_EQ(dot->GetExportFlag(), 1);

    // Two marks at once show that each clean-up removes its own kind: ClearTriggerMarks takes the
    // breakpoint and the trigger on block B, and the position mark stays until ClearPositionMarks.
    f.network->SetMark(GRAPHMARK_BREAKPOINT | GRAPHMARK_POSITION, 3);
    f.b->SetDebugMarks(GRAPHMARK_TRIGGER1, 1);
    f.engine.ClearTriggerMarks();
    EXPECT_EQ(f.network->GetMarks(), GRAPHMARK_POSITION);
    EXPECT_EQ(f.b->GetDebugMarks(), 0u);
    f.engine.ClearPositionMarks();
    EXPECT_EQ(f.network->GetMarks(), 0u);
}

TEST(Wiring, AWireFailingAtItsSecondEndLeavesTheCutWireWhole)
{
    WiringFixture f;
    CConnection* main = f.WireQToIn();
    const int row = f.q->GetGridPos().y;
    // A junction with all four sides taken, so that it cannot accept the wire started at it.
    auto* full = new CCrossConnection;
    full->SetOwner(&f.engine);
    full->MoveTo(1, 20);
    f.engine.AddCrossConnection(f.network, full, true);
    for (auto [x, y] : {std::pair{5, 20}, {-3, 20}, {1, 24}, {1, 16}}) {
        auto* spoke = new CConnection;
        spoke->Source().point = {1, 20};
        spoke->Destination().point = {x, y};
        spoke->AddSegment(false, 1, 20, x, y);
        ASSERT_TRUE(full->Attach(spoke, CROSSSIDE_CHOOSE));
        f.engine.AddConnection(f.network, spoke, true);
    }
    // Started at the full junction (as a loaded or pasted wire could be), landing on the middle of the wire.
    CConnection* drawn = f.engine.StartConnection(f.network, f.At(full, {1, 20}));
    // Unlike a wired pin, a full junction does start a wire; the refusal comes in
    // FinishConnection, where landing on the other wire needs a cut. That cut has to be undone as
    // a whole.
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(f.engine.FinishConnection(f.network, &f.engine, drawn, f.At(main, {13, row})));
    EXPECT_EQ(f.engine.GetCrossConnectionCount(f.network), 1) << "the junction placed on the cut went again";
    // The four wires of the full junction and the one from Q to IN; the drawn wire is not among
    // them.
    EXPECT_EQ(f.engine.GetConnectionCount(f.network), 5);
    EXPECT_EQ(full->GetConnectionCount(), 4);
    // Looked up through the pin, because the wire that remains after the rejoining need not be the
    // object main pointed to.
    CConnection* whole = f.q->GetConnection();
    ASSERT_TRUE(whole);
    EXPECT_EQ(f.in->GetConnection(), whole) << "the cut wire is one wire again";
    EXPECT_EQ(whole->GetSegmentCount(), 1);
}
