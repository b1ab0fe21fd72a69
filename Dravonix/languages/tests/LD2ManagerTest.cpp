// The LD2 engine's tree rules as before/after dumps of the model, the deletion that checks every object
// first, and the layout and wiring of the built networks.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "LD2Fixtures.h"
#include "QeTranslator/PlcOperator.h"

using namespace ld2test;

namespace {

// IDs are decimal text in the order the objects were given them. In SeriesNetwork(4) the series is
// "1", contacts a to d are "2" to "5" and the coil is "6"; with two contacts the coil is "4". The
// literals in the tests below depend on this order, so a change in SeriesNetwork shifts them all.
CPlcLD2Object* ById(CPlcLD2Network* n, const wchar_t* id)
{
    return n->Search(id);
}

// The cast is unchecked, so the caller must pass a series or parallel group and an index below its
// operand count.
CPlcLD2Object* Operand(CPlcLD2Object* group, int i)
{
    return static_cast<CPlcLD2Group*>(group)->GetOperands()[std::size_t(i)];
}

// Works on the model alone: no window is shown, so a case covers only the tree rule. The engine is
// shared by the cases, but each gets a fresh four-contact network.
TEST(Ld2Rules, InsertAndDeleteAsTreeDumps)
{
    Ld2Engine f;
    CLD2Manager& e = f.engine;
    struct Case {
        const char* what;
        std::function<bool(CPlcLD2Network*)> edit;
        const wchar_t* after;
    };
    // In the insertions with an object as target, the number after it picks the side: 0 puts the
    // new part before it, 1 after or below it. Each lambda reports whether the engine accepted the
    // edit, which the loop checks apart from the dump.
    const Case cases[] = {
        {"a contact after the assignment goes last in its root series, before the coils",
         [&](CPlcLD2Network* n) { return e.NewSeriesContact(n, n->GetAssignments()[0], 0, L"x") != nullptr; },
         L"[S(C:a C:b C:c C:d C:x) => L:q]"},
        {"a contact before b stands right in front of it",
         [&](CPlcLD2Network* n) { return e.NewSeriesContact(n, ById(n, L"3"), 0, L"x") != nullptr; },
         L"[S(C:a C:x C:b C:c C:d) => L:q]"},
        {"a block before the third of four contacts takes the first two into its power input and heads the rest",
         [&](CPlcLD2Network* n) {
             // The operator description dies when the lambda returns, and the dump reads the type
             // name after that, so the new block must not depend on it.
             CPlcOperator op(L"AND", OPT_AND, 2);
             return e.NewOperator(n, ById(n, L"4"), 0, &op) != nullptr;
         },
         L"[S(B:AND[IN1=S(C:a C:b),IN2=C:?] C:c C:d) => L:q]"},
        {"a parallel contact below b makes a parallel group in b's place",
         [&](CPlcLD2Network* n) { return e.NewParallelContact(n, ById(n, L"3"), 1) != nullptr; },
         L"[S(C:a P(C:b|C:?) C:c C:d) => L:q]"},
        {"a second coil and a return go below the first",
         [&](CPlcLD2Network* n) {
             // The && runs the second call only if the coil was made, so the return comes below
             // both coils.
             return e.NewCoil(n, n->GetAssignments()[0], L"r") && e.NewReturn(n, n->GetAssignments()[0]);
         },
         L"[S(C:a C:b C:c C:d) => L:q L:r RET]"},
        {"a new branch after b: the prefix writes a temporary that the rest and a new assignment read",
         [&](CPlcLD2Network* n) { return e.NewBranch(n, n->GetAssignments()[0], ById(n, L"3")) != nullptr; },
         L"[S(C:a C:b) => T] ; [<-T S(C:c C:d) => L:q] ; [<-T C:? => L:?]"},
        {"a branch without a target adds a temporary output and a reader",
         [&](CPlcLD2Network* n) { return e.NewBranch(n, n->GetAssignments()[0], nullptr) != nullptr; },
         L"[S(C:a C:b C:c C:d) => L:q T] ; [<-T C:? => L:?]"},
        {"a refused insertion (a contact in series with a coil) leaves the tree unchanged",
         [&](CPlcLD2Network* n) { return e.NewSeriesContact(n, ById(n, L"6"), 1, L"x") != nullptr; },
         L"[S(C:a C:b C:c C:d) => L:q]"},
        {"deleting a contact of the series",
         [&](CPlcLD2Network* n) { return e.DetachObject(ById(n, L"2")); },
         L"[S(C:b C:c C:d) => L:q]"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CPlcLD2Network> n(SeriesNetwork(4));
        const bool done = c.edit(n.get());
        // Comparing narrow strings keeps a failure readable. Text cuts each character to a char,
        // which fits the plain ASCII names used here.
        EXPECT_EQ(Text(Dump(n.get())), Text(c.after)) << c.what;
        // The expected result comes from the dump: an edit must report success exactly when its
        // expected tree differs from the starting one. Only the refused contact has the starting
        // text, so only it must return false. A new case that succeeds without a visible change in
        // the dump would fail here.
        EXPECT_EQ(done, std::wstring(c.after) != L"[S(C:a C:b C:c C:d) => L:q]") << c.what;
    }
}

// Inserting the block creates several objects at once: the box, a series for IN1 and a contact for
// IN2. That is why the IDs are checked for duplicates before the deletion.
TEST(Ld2Rules, BlockGoesAndItsPowerLogicComesBack)
{
    Ld2Engine f;
    std::unique_ptr<CPlcLD2Network> n(SeriesNetwork(4));
    CPlcOperator op(L"AND", OPT_AND, 2);
    CPlcLD2Object* block = f.engine.NewOperator(n.get(), ById(n.get(), L"4"), 0, &op);
    ASSERT_NE(block, nullptr);
    std::set<std::wstring> ids;
    std::vector<CPlcLD2Object*> all;
    n->GetChildrenRecursive(all);
    // Pins are left out of the check, so it asks nothing of their IDs. insert(...).second is false
    // when the ID is already in the set.
    for (CPlcLD2Object* o : all)
        if (o->GetType() != FBDOBJ_PIN)
            EXPECT_TRUE(ids.insert(o->GetID()).second) << "ID used twice: " << Text(o->GetID());
    EXPECT_TRUE(f.engine.DetachObject(block));
    // The logic on IN1 takes the block's place as a series of its own, nested and not flattened
    // into the outer one. The contact on IN2 goes with the block.
    EXPECT_EQ(Text(Dump(n.get())), "[S(S(C:a C:b) C:c C:d) => L:q]");
}

TEST(Ld2Rules, ParallelAndBranchDeletionsMerge)
{
    Ld2Engine f;
    CLD2Manager& e = f.engine;
    {
        std::unique_ptr<CPlcLD2Network> n(SeriesNetwork(2));
        CPlcLD2Object* extra = e.NewParallelContact(n.get(), ById(n.get(), L"3"), 1);
        ASSERT_EQ(Text(Dump(n.get())), "[S(C:a P(C:b|C:?)) => L:q]");
        EXPECT_TRUE(e.DetachObject(extra));
        EXPECT_EQ(Text(Dump(n.get())), "[S(C:a C:b) => L:q]") << "the other contact takes the group's place";
    }
    {
        // A source with two readers: deleting the only contact of the second branch merges the first back.
        std::unique_ptr<CPlcLD2Network> n(SeriesNetwork(2));
        // The return value is the new branch's placeholder contact, which is deleted further down.
        // The split leaves one contact on each side, and each then stands alone in the dump
        // without an S(..) around it.
        CPlcLD2Object* branch = e.NewBranch(n.get(), n->GetAssignments()[0], ById(n.get(), L"2"));
        ASSERT_EQ(Text(Dump(n.get())), "[C:a => T] ; [<-T C:b => L:q] ; [<-T C:? => L:?]");
        // The coil goes first, and the branch stays as long as it still has its contact. This
        // intermediate state, an assignment with an input and no output, is a legal tree here.
        ASSERT_TRUE(e.DetachObject(static_cast<CPlcLD2Assignment*>(n->GetAssignments().back())->GetOutputs()[0]));
        ASSERT_EQ(Text(Dump(n.get())), "[C:a => T] ; [<-T C:b => L:q] ; [<-T C:? =>]");
        // Its only contact goes: the branch is empty and goes, and the source's one reader merges back.
        ASSERT_TRUE(e.DetachObject(branch));
        // With one reader left the temporary has no use: T disappears, and a and b are joined
        // again in one series that drives q.
        EXPECT_EQ(Text(Dump(n.get())), "[S(C:a C:b) => L:q]");
    }
}

// The two boxes below never join the network. The unique_ptrs own them, and the network is passed
// only as the engine calls require it.
TEST(Ld2Rules, ValuesOnPins)
{
    Ld2Engine f;
    CLD2Manager& e = f.engine;
    std::unique_ptr<CPlcLD2Network> n(SeriesNetwork(1));
    // ADD has no BOOL input to take the power flow: it cannot stand in the rung.
    CPlcOperator add(L"ADD", 8, 2, TYVAR_INT);
    // The refusal must also leave no trace, so the next line checks that the tree is as it was
    // built.
    EXPECT_EQ(e.NewOperator(n.get(), ById(n.get(), L"2"), 1, &add), nullptr);
    EXPECT_EQ(Text(Dump(n.get())), "[S(C:a) => L:q]");
    std::unique_ptr<CPlcLD2Operator> sum(new CPlcLD2Operator(L"ADD", 2, false, false));
    CPlcLD2Pin* in2 = sum->GetInputPins()[1];
    CPlcLD2Object* k = e.NewConstant(n.get(), in2);
    ASSERT_NE(k, nullptr);
    // The default text follows the pin's type: "0" on the number input of ADD, "FALSE" on the BOOL
    // input of AND further down.
    EXPECT_EQ(static_cast<CPlcLD2Leaf*>(k)->GetName2(), L"0");
    EXPECT_EQ(e.NewConstant(n.get(), in2), nullptr) << "connected";
    std::unique_ptr<CPlcLD2Operator> logic(new CPlcLD2Operator(L"AND", 2, true, false));
    CPlcLD2Pin* boolPin = logic->GetInputPins()[1];
    EXPECT_EQ(static_cast<CPlcLD2Leaf*>(e.NewConstant(n.get(), boolPin))->GetName2(), L"FALSE");
    EXPECT_EQ(e.NewConstant(n.get(), logic->GetOutputPins()[0]), nullptr) << "an output";
    EXPECT_EQ(e.NewExpression(n.get(), boolPin), nullptr) << "connected";
    EXPECT_NE(e.NewExpression(n.get(), logic->GetInputPins()[0]), nullptr);
    // A variable renames the one on the pin; anything else there refuses.
    CPlcLD2Pin* out = logic->GetOutputPins()[0];
    // An empty pin takes a variable without a name. An output accepts one although it has just
    // refused a constant.
    CPlcLD2Object* v = e.NewVariable(n.get(), out, nullptr);
    ASSERT_NE(v, nullptr);
    // Renaming returns the same object, so pointers to the variable held elsewhere stay good.
    EXPECT_EQ(e.NewVariable(n.get(), out, L"y"), v);
    EXPECT_EQ(static_cast<CPlcLD2Leaf*>(v)->GetName2(), L"y");
    EXPECT_EQ(e.NewVariable(n.get(), out, nullptr), nullptr) << "renaming needs a name";
    EXPECT_EQ(e.NewVariable(n.get(), boolPin, L"z"), nullptr) << "a constant is there";
}

// A coil and the junction of a temporary selected together (as a rectangle selects): the junction's model
// cannot go, so nothing goes and the selection stays.
TEST(Ld2Rules, DeletionRefusesBeforeTouchingAnything)
{
    // Show adds the network to f.code, so no unique_ptr holds it here, unlike in the tests that
    // never show theirs.
    Ld2Engine f;
    CPlcLD2Network* n = SeriesNetwork(2);
    f.engine.NewBranch(n, n->GetAssignments()[0], nullptr);
    CNetworkWnd* w = f.Show(n);
    const std::wstring before = Dump(n);
    CGraphBlock* coil = f.engine.FindBlockOfModel(w, ById(n, L"4"));
    ASSERT_NE(coil, nullptr);
    CCrossConnection* tmpDot = nullptr;
    // A cross connection may have no model, so that is tested before its type is read.
    for (int i = 0; i < f.engine.GetCrossConnectionCount(w); ++i)
        if (auto* j = f.engine.GetCrossConnection(w, i); LD2ModelOf(j) && LD2ModelOf(j)->GetType() == FBDOBJ_TMPVAR)
            tmpDot = j;
    ASSERT_NE(tmpDot, nullptr);
    // The qualified calls run the base class's AddToSelection directly, which puts both objects in
    // the selection together. The later call for the coil alone goes through the engine's own.
    ASSERT_TRUE(f.engine.CGraphManager::AddToSelection(coil));
    ASSERT_TRUE(f.engine.CGraphManager::AddToSelection(tmpDot));
    EXPECT_FALSE(f.engine.DeleteSelection());
    EXPECT_EQ(Dump(n), before) << "the coil is still there";
    EXPECT_EQ(f.engine.GetSelectionCount(), 2);
    f.engine.ClearSelection();
    ASSERT_TRUE(f.engine.AddToSelection(coil));
    EXPECT_TRUE(f.engine.DeleteSelection());
    // Only the coil is gone. The temporary stays as the output of the first assignment, because
    // the second still reads it.
    EXPECT_EQ(Text(Dump(n)), "[S(C:a C:b) => T] ; [<-T C:? => L:?]");
}

// --- layout and wiring ---

std::vector<std::string> Wires(CLD2Manager& e, CNetworkWnd* w)
{
    // One "x1,y1-x2,y2" text per segment, in grid cells, so the ends compare directly with the
    // model's columns and rows.
    std::vector<std::string> out;
    for (int i = 0; i < e.GetConnectionCount(w); ++i) {
        CConnection* c = e.GetConnection(w, i);
        for (int s = 0; s < c->GetSegmentCount(); ++s) {
            const SEGMENT* seg = c->GetSegment(s);
            out.push_back(std::to_string(seg->x1) + "," + std::to_string(seg->y1) + "-" + std::to_string(seg->x2) +
                          "," + std::to_string(seg->y2));
        }
    }
    return out;
}

bool HasWire(const std::vector<std::string>& wires, int c1, int r1, int c2, int r2)
{
    // Both directions are tried, since a segment may be stored from either end: column 3 from row
    // 0 to 2 matches "3,0-3,2" or "3,2-3,0". The match is exact, so a longer wire over the same
    // cells, or one made of two pieces, does not count.
    const std::string a = std::to_string(c1) + "," + std::to_string(r1) + "-" + std::to_string(c2) + "," +
                          std::to_string(r2);
    const std::string b = std::to_string(c2) + "," + std::to_string(r2) + "-" + std::to_string(c1) + "," +
                          std::to_string(r1);
    return std::find(wires.begin(), wires.end(), a) != wires.end() ||
           std::find(wires.begin(), wires.end(), b) != wires.end();
}

TEST(Ld2Layout, CellBusRailsAndTemporaries)
{
    Ld2Engine f;
    const qe::CSize base = f.engine.CGraphManager::GetGridCellSize();
    // The multiplication comes before the integer division, and the order matters: a base of 10
    // gives 300 / 7 = 42, while 10 * (30 / 7) would give 40.
    EXPECT_EQ(f.engine.GetGridCellSize().cx, base.cx * 30 / 7);
    EXPECT_EQ(f.engine.GetGridCellSize().cy, base.cy * 30 / 7);

    // Three coils: a bus three rows long at the first coil's column.
    CPlcLD2Network* n = SeriesNetwork(1);
    f.engine.NewCoil(n, n->GetAssignments()[0], L"r");
    f.engine.NewCoil(n, n->GetAssignments()[0], L"s");
    CNetworkWnd* w = f.Show(n);
    CPlcLD2Object* q = ById(n, L"3");
    // Three coils take three rows, so the bus ends two rows below the first coil.
    EXPECT_TRUE(HasWire(Wires(f.engine, w), q->GetColumn(), q->GetRow(), q->GetColumn(), q->GetRow() + 2));
    EXPECT_GE(w->GetGridSize().cy, 2);

    // A parallel group at column 0: no left rail, both dots of radius 1.
    CPlcLD2Network* p = new CPlcLD2Network;
    auto* pa = Give(p, new CPlcLD2Assignment);
    p->AddAssignment(pa);
    auto* por = Give(p, new CPlcLD2Or);
    pa->SetInput(por);
    por->AddOperand(Give(p, new CPlcLD2Contact(L"a")));
    por->AddOperand(Give(p, new CPlcLD2Contact(L"long_name_b")));
    pa->AddOutput(Give(p, new CPlcLD2Coil(L"q")));
    CNetworkWnd* pw = f.Show(p);
    CPlcLD2Object* group = p->GetAssignments()[0]->GetInput();
    ASSERT_EQ(group->GetType(), FBDOBJ_PARALLEL);
    ASSERT_EQ(group->GetColumn(), 0);
    const auto wires = Wires(f.engine, pw);
    const int lastRow = Operand(group, 1)->GetRow();
    // Counts the vertical segments in column 0. rfind at position 0 is a prefix test, so "0,0-0,3"
    // counts, while "0,0-2,0" and "10,0-10,3" do not.
    const int atColumn0 = int(std::count_if(wires.begin(), wires.end(), [](const std::string& w) {
        return w.rfind("0,", 0) == 0 && w.find("-0,") != std::string::npos;
    }));
    EXPECT_EQ(atColumn0, 1) << "the power rail serves: the group draws no left rail of its own";
    // The group starts at column 0, so its width is also the column of its right rail, which runs
    // from the group's row to that of its last operand.
    EXPECT_TRUE(HasWire(wires, group->GetWidth(), group->GetRow(), group->GetWidth(), lastRow));
    int dots = 0;
    for (int i = 0; i < f.engine.GetCrossConnectionCount(pw); ++i)
        if (LD2ModelOf(f.engine.GetCrossConnection(pw, i)) == group) {
            ++dots;
            EXPECT_EQ(f.engine.GetCrossConnection(pw, i)->GetDotRadius(), 1);
        }
    EXPECT_EQ(dots, 2);

    // An assignment whose only output is a temporary draws no wire from its logic to it.
    CPlcLD2Network* t = SeriesNetwork(2);
    f.engine.NewBranch(t, t->GetAssignments()[0], ById(t, L"2"));
    CNetworkWnd* tw = f.Show(t);
    CPlcLD2Assignment* writer = t->GetAssignments()[0];
    CPlcLD2Object* tmp = writer->GetOutputs()[0];
    const auto tWires = Wires(f.engine, tw);
    EXPECT_FALSE(HasWire(tWires, writer->GetInput()->GetEndColumn() + 1, writer->GetRow(),
                         writer->GetColumn() + writer->GetWidth(), writer->GetRow()))
        << "no wire from the logic across to the outputs' column";
    // Rows grow downwards, so the largest row among the readers is where the branch wire must end.
    int lowest = 0;
    for (CPlcLD2Assignment* reader : static_cast<CPlcLD2TmpVar*>(tmp)->GetConnectedAssignments())
        lowest = std::max(lowest, reader->GetRow());
    EXPECT_TRUE(HasWire(tWires, tmp->GetColumn(), writer->GetRow(), tmp->GetColumn(), lowest))
        << "the branch wire comes down from the temporary";
    // A stub one cell long leads into the temporary from the left, in the writer's row.
    EXPECT_TRUE(HasWire(tWires, tmp->GetColumn() - 1, writer->GetRow(), tmp->GetColumn(), writer->GetRow()));
}

TEST(Ld2Layout, FreePowerInputIsFedFromTheParentsColumn)
{
    Ld2Engine f;
    CPlcLD2Network* n = new CPlcLD2Network;
    auto* a = Give(n, new CPlcLD2Assignment);
    n->AddAssignment(a);
    auto* series = Give(n, new CPlcLD2And);
    a->SetInput(series);
    auto* box = Give(n, new CPlcLD2Operator(L"AND", 2, true, false));
    series->AddOperand(box);
    // A long variable on IN2 pushes the box right; IN1 (the power input) stays free.
    box->GetInputPins()[1]->Connect(Give(n, new CPlcLD2Variable(L"a_rather_long_name")));
    a->AddOutput(Give(n, new CPlcLD2Coil(L"q")));
    CNetworkWnd* w = f.Show(n);
    // Without this gap the feed wire checked below would have no length, and the test would show
    // nothing.
    ASSERT_GT(box->GetBoxColumn(), series->GetColumn());
    const int row = box->GetFirstBoolInputPin()->GetPinRow();
    // The wire runs in the row of IN1 and spans the columns that the variable's name opened
    // between the series and the box.
    EXPECT_TRUE(HasWire(Wires(f.engine, w), series->GetColumn(), row, box->GetBoxColumn(), row));
}

// Random trees of contacts, groups, boxes and outputs: no two graphic objects start in the same cell.
TEST(Ld2Layout, RandomTreesNeverShareCells)
{
    Ld2Engine f;
    // The fixed seed gives the same trees on every run, since the standard defines the output of
    // mt19937. Adding or dropping a random() call changes all the trees after it.
    std::mt19937 random(1234);
    for (int round = 0; round < 25; ++round) {
        CPlcLD2Network* n = SeriesNetwork(1 + int(random() % 4));
        for (int step = 0; step < 12; ++step) {
            std::vector<CPlcLD2Object*> all;
            n->GetChildrenRecursive(all);
            // The target can be any object, pins and outputs included, so many edits are refused.
            // Their results are ignored on purpose: a refusal leaves the tree as it was. The
            // modulo needs a list that is not empty.
            CPlcLD2Object* target = all[random() % all.size()];
            switch (random() % 6) {
            case 0:
                f.engine.NewSeriesContact(n, target, int(random() % 2), L"s");
                break;
            case 1:
                f.engine.NewParallelContact(n, target, int(random() % 2));
                break;
            case 2: {
                // The braces around this case are needed: C++ does not allow a jump to a later
                // label past an initialised variable in the same scope.
                CPlcOperator op(L"OR", OPT_OR, 2);
                f.engine.NewOperator(n, target, int(random() % 2), &op);
                break;
            }
            case 3:
                if (auto* a = ld2::FindAssignment(n, target))
                    f.engine.NewCoil(n, a, L"c");
                break;
            case 4:
                // Branches are tried only at steps 0, 4 and 8, so a network gets at most three.
                if (auto* a = ld2::FindAssignment(n, target); a && step % 4 == 0)
                    f.engine.NewBranch(n, a, nullptr);
                break;
            default:
                // CanDetach is asked first, and a series is never removed whole, which keeps a
                // single step from emptying most of the tree.
                if (CLD2Manager::CanDetach(target) && target->GetType() != FBDOBJ_SERIES)
                    f.engine.DetachObject(target);
                break;
            }
        }
        // Layout runs once, after all twelve edits, so the check covers the final tree of each
        // round.
        CNetworkWnd* w = f.Show(n);
        std::set<std::pair<int, int>> cells;
        for (int i = 0; i < f.engine.GetBlockCount(w); ++i) {
            CGraphBlock* block = f.engine.GetBlock(w, i);
            CPlcLD2Object* model = LD2ModelOf(block);
            // Labels and blocks without a model are not part of the tree and may share a cell with
            // an object, so they are skipped.
            if (!model || block->GetType() == GRAPHOBJ_LABEL)
                continue;
            const qe::CPoint at = block->GetGridPos();
            EXPECT_TRUE(cells.insert({at.x, at.y}).second)
                << "round " << round << ": two objects at " << at.x << "," << at.y << " in " << Text(Dump(n));
        }
    }
}

} // namespace
