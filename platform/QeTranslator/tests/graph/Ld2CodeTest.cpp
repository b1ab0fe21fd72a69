// LD2 bodies: the XML form round-trips, the editing primitives refuse what they must, and the layout
// gives every object its own cells.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>

#include <pugixml.hpp>

#include "GraphFixtures.h"

using namespace graphtest;

namespace {

// Fixed extents: 7 pixels per character (8 bold), cells of 10 x 10 pixels, icons by name.
class FakeHelper : public CLD2LayoutHelper {
public:
    explicit FakeHelper(bool comments = false) : m_comments(comments) {}
    void GetTextExtent(const std::wstring& text, bool bold, int& w, int& h) override
    {
        // Width depends on the text length and weight alone, so sizes can be worked out by hand:
        // "start" takes 5 * 7 = 35 pixels, or 40 in bold.
        w = int(text.size()) * (bold ? 8 : 7);
        h = 12;
    }
    void GetCellSize(int& w, int& h) override { w = 10, h = 10; }
    bool ShowComments() override { return m_comments; }
    std::wstring GetObjectComment(const std::wstring& name) override
    {
        // Only this name has a description, so with comments on, a contact on start gets a comment
        // row from its variable.
        return name == L"start" ? L"Start button" : L"";
    }
    void SetBlockIconMap(const std::map<std::wstring, CPlcImage*>*) override {}
    void GetBlockIconSize(const std::wstring& name, int& w, int& h) override
    {
        // 95 by 45 pixels is no whole number of 10-pixel cells, so the layout has to fit a size
        // that ends inside a cell.
        w = name == L"BIGICON" ? 95 : 0;
        h = name == L"BIGICON" ? 45 : 0;
    }

private:
    bool m_comments;
};

CPlcLD2Contact* Contact(CPlcLD2Network* n, const std::wstring& name)
{
    auto* c = new CPlcLD2Contact(name);
    // GetNextID() goes by the IDs found in the network, not by a counter, so the number is not
    // reserved until the object is attached. Attach it before asking for the next one if the two
    // must differ.
    c->SetID(n->GetNextID());
    return c;
}

CPlcLD2Coil* Coil(CPlcLD2Network* n, const std::wstring& name, int kind = 0)
{
    auto* c = new CPlcLD2Coil(name, kind);
    c->SetID(n->GetNextID());
    return c;
}

// A network the editor builds: series of a contact and a parallel pair into a timer with EN, a branch
// through a temporary to a second coil, a jump, a negated coil with a comment.
std::unique_ptr<CPlcLD2Code> Ld2Fixture(const std::wstring& instance = L"T1")
{
    // Each object that draws an ID is attached before the next draw, so the numbers follow the
    // building order: 1 series, 2 start, 3 parallel, 4 a, 5 b, 6 timer, 7 temporary, 8 c, 9 lamp,
    // 10 motor. The tests search by these numbers, so an object put in between shifts those after
    // it.
    auto code = std::make_unique<CPlcLD2Code>();
    auto* n = new CPlcLD2Network;
    code->AddNetwork(n);
    n->SetLabel(L"Loop");
    n->SetComment(L"(* x it's // y\nEND_PROGRAM ]]> \t 温度");
    auto* a = new CPlcLD2Assignment;
    n->AddAssignment(a);
    auto* series = new CPlcLD2And;
    series->SetID(n->GetNextID());
    a->SetInput(series);
    series->AddOperand(Contact(n, L"start"));
    auto* par = new CPlcLD2Or;
    par->SetID(n->GetNextID());
    series->AddOperand(par);
    par->AddOperand(Contact(n, L"a"));
    par->AddOperand(Contact(n, L"b"));
    auto* fb = new CPlcLD2FunctionBlock;
    fb->SetID(n->GetNextID());
    fb->SetTypeName(L"TON");
    fb->SetInstanceName(instance);
    fb->AddInputPin(L"IN", true);
    fb->AddInputPin(L"PT", false)->Connect(new CPlcLD2Constant(L"T#5s"));
    fb->AddPin(L"Q", LD2PinDirection::Output, true)->SetOutputLine(true);
    fb->AddPin(L"ET", LD2PinDirection::Output, false)->Connect(new CPlcLD2Variable(L"elapsed"));
    // EN goes in ahead of the inputs already there, so they become EN, IN, PT and the constant
    // sits at index 2.
    fb->AddEnablePins();
    series->AddOperand(fb);
    auto* tmp = new CPlcLD2TmpVar;
    tmp->SetID(n->GetNextID());
    tmp->SetFlag(1);
    a->AddOutput(tmp);
    auto* b = new CPlcLD2Assignment;
    // The branch names its source by ID, so the temporary must have its own before this line.
    b->SetBranchSource(tmp->GetID());
    n->AddAssignment(b);
    b->SetInput(Contact(n, L"c"));
    b->AddOutput(Coil(n, L"lamp", 1));
    b->AddOutput(new CPlcLD2Jump(L"Loop"));
    auto* c = new CPlcLD2Assignment;
    n->AddAssignment(c);
    c->AddOutput(Coil(n, L"motor"));
    static_cast<CPlcLD2Object*>(c->GetOutputs()[0])->SetComment(L"drive");
    code->AddNetwork(CPlcLD2Network::CreateDefault());
    code->RenumerateNetworks();
    return code;
}

// Every object that takes cells of its own (not containers) with its rectangle.
void Cells(CPlcLD2Object* o, std::vector<CPlcLD2Object*>& out)
{
    std::vector<CPlcLD2Object*> all;
    o->GetChildrenRecursive(all);
    for (CPlcLD2Object* x : all) {
        int t = x->GetType();
        // Kept in, a group or assignment would be reported as overlapping the objects it spans.
        if (t != FBDOBJ_SERIES && t != FBDOBJ_PARALLEL && t != FBDOBJ_ASSIGNMENT && t != FBDOBJ_PIN)
            out.push_back(x);
    }
}

struct Rect {
    int c0, r0, c1, r1; // half open
};

Rect Place(CPlcLD2Object* o)
{
    // A box is measured by its own columns, which may differ from the object's GetColumn() and
    // GetWidth(); row and height come from the object either way.
    if (auto* box = dynamic_cast<CPlcLD2ExeObject*>(o))
        return {box->GetBoxColumn(), box->GetRow(), box->GetBoxColumn() + box->GetBoxWidth(),
                box->GetRow() + box->GetHeight()};
    return {o->GetColumn(), o->GetRow(), o->GetColumn() + o->GetWidth(), o->GetRow() + o->GetHeight()};
}

// Names the first two objects that share a cell; empty when none do.
std::string Overlap(CPlcLD2Network* n)
{
    std::vector<CPlcLD2Object*> objects;
    Cells(n, objects);
    for (std::size_t i = 0; i < objects.size(); ++i)
        for (std::size_t j = i + 1; j < objects.size(); ++j) {
            Rect a = Place(objects[i]), b = Place(objects[j]);
            // Two half-open ranges meet only if each starts before the other ends. Columns 0 to 2
            // and 2 to 4 touch without sharing a cell, since 2 < 2 is false; both columns and rows
            // must overlap for a hit.
            if (a.c0 < b.c1 && b.c0 < a.c1 && a.r0 < b.r1 && b.r0 < a.r1)
                return WideToUtf8String(objects[i]->GetID() + L" and " + objects[j]->GetID());
        }
    return {};
}

} // namespace

TEST(Ld2Code, WriteReadWriteIsIdentical)
{
    auto code = Ld2Fixture();
    std::wstring first = code->XMLSerialize();
    CPlcLD2Code back;
    ASSERT_NO_THROW(back.XMLDeserialize(first));
    // Equal strings show that reading loses nothing the writer puts out; what the writer itself
    // might drop shows only in the field checks that follow.
    EXPECT_EQ(back.XMLSerialize(), first);
    EXPECT_EQ(XmlLint(first), 0) << WideToUtf8String(first);
    ASSERT_EQ(back.GetNetworks().size(), 2u);
    CPlcLD2Network* n = back.GetNetworks()[0];
    EXPECT_EQ(n->GetComment(), L"(* x it's // y\nEND_PROGRAM ]]> \t 温度");
    auto* fb = static_cast<CPlcLD2ExeObject*>(n->Search(L"6"));
    ASSERT_TRUE(fb);
    EXPECT_TRUE(fb->HasEnablePins());
    EXPECT_EQ(fb->GetInputPins()[2]->GetConnected()->GetType(), FBDOBJ_CONST);
    // The link by ID must be restored from both sides: the branch finds the temporary, and the
    // temporary lists the one assignment that reads it.
    EXPECT_EQ(n->GetAssignments()[1]->FindTmpVar(), n->Search(L"7"));
    EXPECT_EQ(static_cast<CPlcLD2TmpVar*>(n->Search(L"7"))->GetConnectedAssignments().size(), 1u);
    // The editor's clipboard form: a temporary assignment under "tmpRoot" that only refers to objects.
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("tmpRoot");
    {
        // The inner block ends the temporary's life before the parent check below, so its
        // destructor is tested too.
        CPlcLD2Assignment temporary(true);
        temporary.SetInput(fb);
        temporary.AddOutput(n->GetAssignments()[1]->GetOutputs()[0]);
        temporary.XMLSerialize(root);
    }
    EXPECT_EQ(fb->GetParent()->GetType(), FBDOBJ_SERIES); // the copy changed no parent and deleted nothing
    std::ostringstream stream;
    doc.save(stream, "", pugi::format_raw);
    // Built with false, this assignment holds new objects read from the text rather than
    // references to the fixture's.
    CPlcLD2Assignment pasted(false);
    ASSERT_NO_THROW(pasted.XMLDeserialize(qe::Utf8ToWide(stream.str())));
    ASSERT_TRUE(pasted.GetInput());
    EXPECT_EQ(static_cast<CPlcLD2ExeObject*>(pasted.GetInput())->GetInstanceName(), L"T1");
    EXPECT_EQ(pasted.GetOutputs().size(), 1u);
}

TEST(Ld2Code, EditingPrimitivesRefuse)
{
    auto code = Ld2Fixture();
    CPlcLD2Network* n = code->GetNetworks()[0];
    auto* a = n->GetAssignments()[0];
    auto* series = static_cast<CPlcLD2And*>(a->GetInput());
    auto* fb = static_cast<CPlcLD2ExeObject*>(n->Search(L"6"));
    std::unique_ptr<CPlcLD2Contact> spare(Contact(n, L"x"));
    std::unique_ptr<CPlcLD2Coil> coil(Coil(n, L"q"));
    std::unique_ptr<CPlcLD2Variable> variable(new CPlcLD2Variable(L"y"));
    EXPECT_FALSE(series->AddOperand(nullptr));
    // The series has three operands, so 9 is refused; InsertNetwork() instead appends when the
    // position is too large.
    EXPECT_FALSE(series->AddOperand(spare.get(), 9)) << "position past the end";
    EXPECT_FALSE(series->AddOperand(coil.get())) << "an output element is no operand";
    EXPECT_FALSE(series->AddOperand(series->GetOperands()[0])) << "already has a parent";
    EXPECT_FALSE(a->AddOutput(spare.get())) << "a contact is no output";
    EXPECT_FALSE(fb->GetInputPins()[2]->Connect(variable.get())) << "the pin holds a constant";
    ASSERT_TRUE(series->AddOperand(spare.get(), 0));
    // The series owns the contact after a successful add, so release() is needed to keep the
    // pointer from deleting it a second time.
    EXPECT_EQ(series->GetOperands()[0], spare.release());
    // Pins: the power input stays; another input goes with what it holds.
    EXPECT_FALSE(fb->DeleteInputPin(fb->GetFirstBoolInputPin()));
    EXPECT_TRUE(fb->DeleteInputPin(fb->GetInputPins()[2]));
    // Enable pins: removable while the flow on EN can move to the next BOOL input and ENO is free.
    EXPECT_FALSE(fb->AddEnablePins()) << "present already";
    EXPECT_TRUE(fb->CanRemoveEnablePins());
    // Pin 0 is EN. With a contact on it the enable pins can still go, because IN is free to take
    // the contact over; once IN is filled as well, there is no place for it.
    fb->GetInputPins()[0]->Connect(Contact(n, L"en"));
    EXPECT_TRUE(fb->CanRemoveEnablePins());
    fb->GetInputPins()[1]->Connect(Contact(n, L"in"));
    EXPECT_FALSE(fb->CanRemoveEnablePins()) << "IN is taken";
    // DisconnectObj() empties the pin and hands the object back, so it has to be deleted here.
    delete fb->GetInputPins()[1]->DisconnectObj();
    EXPECT_TRUE(fb->RemoveEnablePins());
    EXPECT_EQ(static_cast<CPlcLD2Leaf*>(fb->GetFirstBoolInputPin()->GetConnected())->GetName2(), L"en");
    EXPECT_FALSE(fb->RemoveEnablePins()) << "gone already";
    // Branches: only an assignment that reads a temporary is deleted as a branch.
    EXPECT_FALSE(n->DeleteBranchedAssignment(a));
    EXPECT_TRUE(n->DeleteBranchedAssignment(n->GetAssignments()[1]));
    EXPECT_EQ(n->GetAssignments().size(), 2u);
    // A temporary group refers to model objects: deleting it leaves them where they are.
    {
        // Unlike the series above, a group built with true accepts operands that already have a
        // parent.
        CPlcLD2Or temporary(true);
        EXPECT_TRUE(temporary.AddOperand(series->GetOperands()[0]));
        EXPECT_TRUE(temporary.AddOperand(series->GetOperands()[1]));
    }
    EXPECT_EQ(series->GetOperands()[0]->GetParent(), series);
    // The fixture uses 1 to 10, x took 11 and en took 12. The contact on IN had 13 but was
    // deleted, and coil q never joined the tree, so 13 is next.
    EXPECT_EQ(n->GetNextID(), L"13"); // one more than the largest ID left in the tree
}

TEST(Ld2Code, LayoutTable)
{
    struct Case {
        const char* name;
        std::function<CPlcLD2Network*()> make;
        bool comments;
        std::function<void(CPlcLD2Network*)> check;
    };
    auto coils3 = [] {
        auto* n = CPlcLD2Network::CreateDefault();
        n->GetAssignments()[0]->AddOutput(Coil(n, L"b"));
        n->GetAssignments()[0]->AddOutput(Coil(n, L"c"));
        return n;
    };
    const Case cases[] = {
        {"default network is one row", [] { return CPlcLD2Network::CreateDefault(); }, false,
         [](CPlcLD2Network* n) { EXPECT_EQ(n->GetNetworkHeight(), 1); }},
        {"three coils, three rows, one column", coils3, false,
         [](CPlcLD2Network* n) {
             EXPECT_EQ(n->GetNetworkHeight(), 3);
             const auto& outs = n->GetAssignments()[0]->GetOutputs();
             for (std::size_t i = 0; i < outs.size(); ++i) {
                 EXPECT_EQ(outs[i]->GetColumn(), outs[0]->GetColumn());
                 EXPECT_EQ(outs[i]->GetRow(), int(i));
             }
         }},
    };
    FakeHelper plain, withComments(true);
    for (const Case& c : cases) {
        std::unique_ptr<CPlcLD2Network> n(c.make());
        SCOPED_TRACE(c.name);
        n->CalcPosAndSize(0, 0, c.comments ? &withComments : &plain);
        EXPECT_EQ(Overlap(n.get()), "");
        c.check(n.get());
    }
    // The editor fixture: parallel rows, the temporary's reader below it, boxes widened by their names.
    auto code = Ld2Fixture();
    CPlcLD2Network* n = code->GetNetworks()[0];
    n->CalcPosAndSize(0, 0, &plain);
    EXPECT_EQ(Overlap(n), "");
    auto* par = static_cast<CPlcLD2Or*>(n->Search(L"3"));
    EXPECT_EQ(par->GetOperands()[1]->GetRow(), par->GetOperands()[0]->GetRow() + par->GetOperands()[0]->GetHeight());
    CPlcLD2Object* tmp = n->Search(L"7");
    CPlcLD2Assignment* branch = n->GetAssignments()[1];
    EXPECT_GT(branch->GetRow(), tmp->GetRow());
    EXPECT_EQ(branch->GetColumn(), tmp->GetColumn());
    // Kept now, because the later pass with comments lays out the same network again and replaces
    // its positions.
    int rows = n->GetNetworkHeight();
    // Only the instance name differs: 27 characters against 2, or 189 pixels against 14 in the
    // plain font, so any widening comes from the name.
    auto longer = Ld2Fixture(L"AVeryLongInstanceNameIndeed");
    longer->GetNetworks()[0]->CalcPosAndSize(0, 0, &plain);
    EXPECT_GT(static_cast<CPlcLD2ExeObject*>(longer->GetNetworks()[0]->Search(L"6"))->GetBoxWidth(),
              static_cast<CPlcLD2ExeObject*>(n->Search(L"6"))->GetBoxWidth());
    // Comments add rows (the contact "start" has a described variable, the coil its own comment).
    n->CalcPosAndSize(0, 0, &withComments);
    EXPECT_EQ(Overlap(n), "");
    EXPECT_GT(n->GetNetworkHeight(), rows);
    EXPECT_EQ(n->Search(L"2")->GetHeight(), 2);
    EXPECT_EQ(n->Search(L"10")->GetHeight(), 2);
}

TEST(Ld2Code, RandomTreesNeverShareCells)
{
    // The fixed seed and the plain remainder on mt19937 give the same trees on each run, so a tree
    // number in a failure can be found again.
    std::mt19937 random(1961);
    FakeHelper helper(true);
    std::function<CPlcLD2Object*(CPlcLD2Network*, int)> tree = [&](CPlcLD2Network* n, int depth) -> CPlcLD2Object* {
        // Past depth 3 only 0 and 1 can be drawn, which makes a contact and ends the recursion. Up
        // to there, 0 and 1 give a contact, 2 a series, 3 a parallel and 4 a function box.
        int pick = int(random() % (depth > 3 ? 2 : 5));
        if (pick < 2) {
            auto* c = Contact(n, std::wstring(1 + random() % 12, L'k'));
            if (random() % 3 == 0)
                c->SetComment(L"note");
            return c;
        }
        if (pick == 4) {
            auto* box = new CPlcLD2Function;
            box->SetID(n->GetNextID());
            // A remainder of 0, one case in four, picks the name with the large icon.
            box->SetTypeName(random() % 4 ? L"SEL" : L"BIGICON");
            box->AddInputPin(L"G", true)->Connect(tree(n, depth + 1));
            box->AddInputPin(L"IN0", false)->Connect(new CPlcLD2Variable(L"v"));
            box->AddInputPin(L"IN1", false);
            box->AddPin(L"", LD2PinDirection::Output, true)->SetOutputLine(true);
            return box;
        }
        CPlcLD2Group* g = pick == 2 ? static_cast<CPlcLD2Group*>(new CPlcLD2And) : new CPlcLD2Or;
        g->SetID(n->GetNextID());
        // A count of 1 is allowed, so groups with a single operand are laid out as well.
        for (int k = 0, count = 1 + int(random() % 3); k < count; ++k)
            g->AddOperand(tree(n, depth + 1));
        return g;
    };
    for (int i = 0; i < 1000; ++i) {
        CPlcLD2Network n;
        for (int k = 0, count = 1 + int(random() % 3); k < count; ++k) {
            auto* a = new CPlcLD2Assignment;
            n.AddAssignment(a);
            a->SetInput(tree(&n, 0));
            for (int o = 0, outs = 1 + int(random() % 3); o < outs; ++o)
                a->AddOutput(Coil(&n, L"q"));
        }
        n.CalcPosAndSize(0, 0, &helper);
        ASSERT_EQ(Overlap(&n), "") << "tree " << i << "\n" << WideToUtf8String(n.Serialize());
    }
}

TEST(Ld2Code, InsertNetworkAtPosition)
{
    // Followed through the calls, the list goes from middle to first, middle, then first, middle,
    // last, and finally first, before, middle, last; the two refused calls leave it as it was.
    CPlcLD2Code code;
    auto* middle = CPlcLD2Network::CreateDefault();
    EXPECT_TRUE(code.InsertNetwork(middle, 0)) << "an empty list takes position 0";
    auto* first = CPlcLD2Network::CreateDefault();
    auto* last = CPlcLD2Network::CreateDefault();
    EXPECT_TRUE(code.InsertNetwork(first, 0));
    EXPECT_TRUE(code.InsertNetwork(last, 7)) << "past the end appends";
    EXPECT_FALSE(code.InsertNetwork(first, 1)) << "held already";
    EXPECT_FALSE(code.InsertNetwork(nullptr, 0));
    auto* before = CPlcLD2Network::CreateDefault();
    EXPECT_TRUE(code.InsertNetwork(before, 1));
    ASSERT_EQ(code.GetNetworks().size(), 4u);
    EXPECT_EQ(code.GetNetworks()[0], first);
    EXPECT_EQ(code.GetNetworks()[1], before);
    EXPECT_EQ(code.GetNetworks()[2], middle);
    EXPECT_EQ(code.GetNetworks()[3], last);
    EXPECT_EQ(before->GetCode(), &code);
    code.RenumerateNetworks();
    // Orders count from 1, so index 1 has order 2.
    EXPECT_EQ(before->GetOrder(), 2u);
}
