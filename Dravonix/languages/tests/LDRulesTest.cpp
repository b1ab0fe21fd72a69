// The ladder editing rules on rungs the engine makes as the LD view does: where new elements go, series and
// parallel insertion, coils, deletion, joins, and the clipboard's reduction of a pasted selection. Every refusal
// leaves the network's text unchanged.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "QeBase/Utf8.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

namespace {
struct Doc : CGraphManagerDocIntf {
    std::vector<std::pair<std::wstring, std::wstring>> declared;
    void SetModifiedFlag(bool) override {}
    bool IsReadOnly() const override { return false; }
    void DeclareInstance(const std::wstring& type, const std::wstring& name) override
    {
        declared.emplace_back(type, name);
    }
};

struct Rung {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    Doc doc;
    CLDManager engine{&profile};
    std::vector<unsigned> messages;
    CNetworkWnd* network = nullptr;

    // A network with its rails (right rail at the column) and the main-line wire, active.
    explicit Rung(int rightColumn = 20)
    {
        engine.SetDocCallback(&doc);
        engine.ShowMessage = [this](unsigned id) { messages.push_back(id); };
        network = engine.AddNetwork(nullptr, GRAPHINSERT_END, 40, 10, 0, true);
        network->SetNumber(1);
        EXPECT_TRUE(engine.AddRails(network, rightColumn));
        engine.SetActiveNetwork(network);
    }
    template <class T> T* Place(const std::wstring& name, qe::CPoint at)
    {
        auto* e = new T;
        e->SetOwner(&engine);
        EXPECT_TRUE(e->Create(nullptr, name, at.x, at.y, 0, 0));
        e->CreatePinsFromDefinition(nullptr);
        engine.AddBlock(network, e, true);
        return e;
    }
    // A contact placed where the view puts it and wired in series (1) or parallel (0).
    CGraphContact* Contact(const std::wstring& name, int mode, bool* done = nullptr)
    {
        bool railPin = false;
        const qe::CPoint at = engine.GetNewElementPoint(false, mode == 1, railPin);
        auto* c = Place<CGraphContact>(name, at);
        const bool ok = engine.InsertWithWiring(network, c, mode);
        if (done)
            *done = ok;
        return ok ? c : nullptr;
    }
    CGraphCoil* Coil(const std::wstring& name, bool* done = nullptr)
    {
        bool railPin = false;
        auto* c = Place<CGraphCoil>(name, engine.GetNewElementPoint(true, false, railPin));
        const bool ok = engine.InsertCoil(c);
        if (done)
            *done = ok;
        return c;
    }
    void Select(std::initializer_list<CGraphObj*> objects)
    {
        engine.ClearSelection();
        for (CGraphObj* o : objects)
            engine.AddToSelection(o);
    }
    std::wstring Text()
    {
        std::wstring text;
        engine.SerializeNetworks({network}, text);
        return text;
    }
    int Blocks() { return engine.GetBlockCount(network); }
    int Wires() { return engine.GetConnectionCount(network); }
    CConnection* WireAt(CGraphPin* pin) { return pin ? pin->GetConnection() : nullptr; }
    // Every wire has both ends and the model finds every net valid.
    bool Valid()
    {
        for (CConnection* w : *engine.GetConnectionList(network))
            if (w->IsDangling())
                return false;
        std::unique_ptr<CPlcFBDNetwork> model(engine.BuildNetworkModel(network));
        return model && model->ResolveReferences();
    }
};
} // namespace

TEST(LDRules, SeriesIntoABareRungAndAfterAContact)
{
    Rung r;
    bool railPin = false;
    EXPECT_EQ(r.engine.GetNewElementPoint(false, true, railPin), qe::CPoint(1, 3));
    EXPECT_TRUE(railPin);
    const std::wstring bare = r.Text();
    CGraphContact* a = r.Contact(L"a", 1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetGridPos(), qe::CPoint(3, 3));
    CGraphPwrRail* left = r.engine.GetLeftRail(r.network);
    // The rail's pin feeds the contact by a new wire; the old wire starts at the contact's output.
    CConnection* in = r.WireAt(a->PinByName(L"I"));
    ASSERT_TRUE(in);
    EXPECT_EQ(in->Source().object, left->GetPin(0));
    CConnection* out = r.WireAt(a->PinByName(L"O"));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->Source().point, qe::CPoint(5, 3));
    EXPECT_EQ(out->Destination().object, r.engine.GetRightRail(r.network)->GetPin(0));
    EXPECT_TRUE(r.Valid());
    EXPECT_TRUE(r.engine.IsOnMainLine(r.network, a));

    // A second one with nothing selected is refused with 112 and removed.
    r.engine.ClearSelection();
    const std::wstring one = r.Text();
    const int blocks = r.Blocks();
    EXPECT_FALSE(r.Contact(L"b", 1));
    EXPECT_EQ(r.messages, std::vector<unsigned>{ldstr::kCannotCreate});
    EXPECT_EQ(r.Blocks(), blocks);
    EXPECT_EQ(r.Text(), one);

    // After the selected contact: at (7, 3), the outgoing wire now starts at the new contact's output.
    r.Select({a});
    EXPECT_EQ(r.engine.GetNewElementPoint(false, true, railPin), qe::CPoint(5, 3));
    CGraphContact* b = r.Contact(L"b", 1);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetGridPos(), qe::CPoint(7, 3));
    EXPECT_EQ(r.WireAt(b->PinByName(L"O")), out);
    EXPECT_EQ(out->Source().point, qe::CPoint(9, 3));
    EXPECT_EQ(r.WireAt(a->PinByName(L"O"))->Destination().object, b->PinByName(L"I"));
    EXPECT_TRUE(r.Valid());
    (void)bare;
}

TEST(LDRules, SeriesRefusals)
{
    {
        // All horizontal segments of the outgoing wire shorter than 4: refused, nothing changes.
        Rung r(8);
        CGraphContact* a = r.Contact(L"a", 1);
        ASSERT_TRUE(a);
        r.Select({a});
        const std::wstring before = r.Text();
        EXPECT_FALSE(r.Contact(L"b", 1));
        EXPECT_EQ(r.Text(), before);
        EXPECT_EQ(r.messages, std::vector<unsigned>{ldstr::kCannotCreate});
    }
    {
        // The wire into the right rail, with a coil in the network: refused.
        Rung r;
        bool placed = false;
        CGraphCoil* coil = r.Coil(L"q", &placed);
        ASSERT_TRUE(placed);
        EXPECT_EQ(coil->GetGridPos(), qe::CPoint(16, 3));
        CConnection* toRail = r.WireAt(coil->PinByName(L"O"));
        ASSERT_TRUE(toRail);
        EXPECT_TRUE(toRail->IsToRightPowerRail());
        r.Select({toRail});
        const std::wstring before = r.Text();
        EXPECT_FALSE(r.Contact(L"b", 1));
        EXPECT_EQ(r.Text(), before);
        // Several selected objects: refused.
        r.Select({toRail, coil});
        EXPECT_FALSE(r.Contact(L"c", 1));
        EXPECT_EQ(r.Text(), before);
        EXPECT_TRUE(r.Valid());
    }
}

TEST(LDRules, ParallelAndCoils)
{
    Rung r;
    bool railPin = false;
    EXPECT_EQ(r.engine.GetNewElementPoint(true, false, railPin), qe::CPoint(16, 3));
    CGraphContact* a = r.Contact(L"a", 1);
    ASSERT_TRUE(a);
    r.engine.ClearSelection();
    CGraphCoil* q = r.Coil(L"q");
    ASSERT_TRUE(q);
    EXPECT_TRUE(r.Valid());

    // Only wires selected: 197; a coil in the selection: 112. Nothing changes.
    const std::wstring before = r.Text();
    r.Select({r.WireAt(a->PinByName(L"O"))});
    EXPECT_FALSE(r.Contact(L"b", 0));
    r.Select({a, q});
    EXPECT_FALSE(r.Contact(L"c", 0));
    EXPECT_EQ(r.messages, (std::vector<unsigned>{ldstr::kNothingSelected, ldstr::kCannotCreate}));
    EXPECT_EQ(r.Text(), before);

    // Under the selected contact: one row lower, hung between two new junctions.
    r.Select({a});
    EXPECT_EQ(r.engine.GetNewElementPoint(false, false, railPin), qe::CPoint(3, 4));
    CGraphContact* b = r.Contact(L"b", 0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetGridPos(), qe::CPoint(3, 4));
    EXPECT_EQ(r.engine.GetCrossConnectionCount(r.network), 2);
    EXPECT_TRUE(r.WireAt(b->PinByName(L"I")));
    EXPECT_TRUE(r.WireAt(b->PinByName(L"O")));
    EXPECT_TRUE(r.Valid()) << WideToUtf8String(r.Text());
    EXPECT_FALSE(r.engine.IsOnMainLine(r.network, b));

    // A second coil goes under the first, in parallel.
    r.engine.ClearSelection();
    bool placed = false;
    CGraphCoil* q2 = r.Coil(L"q2", &placed);
    ASSERT_TRUE(placed);
    EXPECT_EQ(q2->GetGridPos(), qe::CPoint(16, 4));
    EXPECT_TRUE(r.WireAt(q2->PinByName(L"I")));
    EXPECT_TRUE(r.WireAt(q2->PinByName(L"O")));
    EXPECT_TRUE(r.Valid());

    // A contact with an open output: the parallel insertion is refused before any wire is made.
    Rung s;
    CGraphContact* open = s.Place<CGraphContact>(L"o", {3, 5});
    s.Select({open});
    const std::wstring still = s.Text();
    EXPECT_FALSE(s.Contact(L"p", 0));
    EXPECT_EQ(s.Text(), still);
}

TEST(LDRules, DeletionBridgesAndRefuses)
{
    Rung r;
    CGraphContact* a = r.Contact(L"a", 1);
    r.Select({a});
    CGraphContact* b = r.Contact(L"b", 1);
    ASSERT_TRUE(a && b);
    // Deleting a contact between two wires leaves one wire joining its neighbours.
    const int wires = r.Wires();
    r.Select({b});
    EXPECT_TRUE(r.engine.DeleteSelection());
    EXPECT_EQ(r.Wires(), wires - 1);
    CConnection* joined = r.WireAt(a->PinByName(L"O"));
    ASSERT_TRUE(joined);
    EXPECT_EQ(joined->Destination().object, r.engine.GetRightRail(r.network)->GetPin(0));
    EXPECT_TRUE(r.Valid());

    // A main-line wire refuses the deletion, and nothing selected with it goes either.
    CConnection* main = r.WireAt(a->PinByName(L"I"));
    ASSERT_TRUE(r.engine.IsOnMainLine(r.network, main));
    r.Select({a, main});
    const std::wstring before = r.Text();
    EXPECT_FALSE(r.engine.DeleteSelection());
    EXPECT_EQ(r.Text(), before);
    EXPECT_EQ(r.engine.GetSelectionCount(), 2);

    // The only coil is bridged; with two coils the main-line one refuses and the other goes with its wires.
    r.engine.ClearSelection();
    CGraphCoil* q = r.Coil(L"q");
    ASSERT_TRUE(q);
    CGraphCoil* q2 = r.Coil(L"q2");
    ASSERT_TRUE(q2 && r.Valid());
    r.Select({q});
    const std::wstring two = r.Text();
    EXPECT_FALSE(r.engine.DeleteSelection());
    EXPECT_EQ(r.Text(), two);
    r.Select({q2});
    EXPECT_TRUE(r.engine.DeleteSelection());
    EXPECT_EQ(r.engine.GetCoilCount(r.network), 1);
    EXPECT_TRUE(r.Valid());
    r.Select({q});
    EXPECT_TRUE(r.engine.DeleteSelection());
    EXPECT_EQ(r.engine.GetCoilCount(r.network), 0);
    EXPECT_EQ(r.WireAt(a->PinByName(L"O"))->Destination().object, r.engine.GetRightRail(r.network)->GetPin(0));
    EXPECT_TRUE(r.Valid());
}

TEST(LDRules, ABandSelectedBranchIsDeletedWithoutReachingFreedWires)
{
    Rung r;
    CGraphContact* a = r.Contact(L"a", 1);
    r.Select({a});
    CGraphContact* b = r.Contact(L"b", 0);
    ASSERT_TRUE(b);
    // The branch contact and both of its wires, as a band selection takes them.
    r.Select({r.WireAt(b->PinByName(L"I")), b, r.WireAt(b->PinByName(L"O"))});
    EXPECT_TRUE(r.engine.DeleteSelection());
    EXPECT_EQ(r.engine.GetSelectionCount(), 0);
    for (CGraphBlock* block : *r.engine.GetBlockList(r.network))
        EXPECT_NE(block, static_cast<CGraphBlock*>(b));
    EXPECT_TRUE(r.Valid());
}

TEST(LDRules, JoinsToTheRailWireAreRefusedOnlyWithACoil)
{
    for (bool coil : {false, true}) {
        Rung r;
        CGraphContact* a = r.Contact(L"a", 1);
        ASSERT_TRUE(a);
        if (coil)
            ASSERT_TRUE(r.Coil(L"q"));
        r.engine.ClearSelection();
        CGraphContact* loose = r.Place<CGraphContact>(L"l", {8, 6});
        CConnection* toRail = r.WireAt(r.engine.GetRightRail(r.network)->GetPin(0));
        ASSERT_TRUE(toRail);
        const qe::CPoint on = toRail->GetInsertPoint(1);
        ConnectionEnd start{loose->PinByName(L"O"), L"O", {10, 6}, PINDIR_OUTPUT};
        CConnection* wire = r.engine.StartConnection(r.network, start);
        ASSERT_TRUE(wire);
        wire->AddSegment(false, 10, 6, on.x, 6);
        wire->AddSegment(false, on.x, 6, on.x, on.y);
        ConnectionEnd end{toRail, L"", on, 0};
        const int junctions = r.engine.GetCrossConnectionCount(r.network);
        EXPECT_EQ(r.engine.FinishConnection(r.network, &r.engine, wire, end), !coil);
        EXPECT_EQ(r.engine.GetCrossConnectionCount(r.network), junctions + (coil ? 0 : 1));
    }
}

TEST(LDRules, APastedSelectionKeepsItsFirstContactElseItsFirstCoil)
{
    Rung r(40);
    CGraphContact* a = r.Contact(L"a", 1);
    r.Select({a});
    CGraphContact* b = r.Contact(L"b", 1);
    r.Select({b});
    CGraphContact* c = r.Contact(L"c", 1);
    r.engine.ClearSelection();
    CGraphCoil* q = r.Coil(L"q");
    ASSERT_TRUE(a && b && c && q);
    // The main-line wires selected with them are left out of the copy.
    std::vector<CGraphObj*> all = {a, b, c, q};
    r.engine.ClearSelection();
    for (CGraphObj* o : all)
        r.engine.AddToSelection(o);
    for (CConnection* w : *r.engine.GetConnectionList(r.network))
        r.engine.AddToSelection(w);
    ASSERT_TRUE(r.engine.CopySelection(false));
    const std::wstring copied = r.engine.GetClipboardData().m_payload;
    EXPECT_EQ(copied.find(L"@connection"), std::wstring::npos) << WideToUtf8String(copied);
    EXPECT_NE(copied.find(L"@coil"), std::wstring::npos);

    // Pasted above the main line: refused.
    r.engine.ClearSelection();
    const int blocks = r.Blocks();
    EXPECT_FALSE(r.engine.PasteAt(r.network, 2, 1));
    EXPECT_EQ(r.Blocks(), blocks);
    // With a contact selected, only the first contact comes, in series after it.
    r.Select({c});
    ASSERT_TRUE(r.engine.PasteAt(r.network, 0, 3));
    EXPECT_EQ(r.Blocks(), blocks + 1);
    CGraphBlock* pasted = r.engine.GetBlock(r.network, r.Blocks() - 1);
    EXPECT_EQ(pasted->GetType(), FBDOBJ_CONTACT);
    EXPECT_EQ(pasted->GetText(), L"a");
    EXPECT_EQ(r.WireAt(c->PinByName(L"O"))->Destination().object, pasted->GetPin(0));
    EXPECT_TRUE(r.Valid());
    EXPECT_TRUE(r.doc.declared.empty());
    // With nothing selected it lands unwired at its pasted place.
    r.engine.ClearSelection();
    ASSERT_TRUE(r.engine.PasteAt(r.network, 0, 6));
    CGraphBlock* alone = r.engine.GetBlock(r.network, r.Blocks() - 1);
    EXPECT_EQ(alone->GetGridPos().y, 6); // the copy's rows count from its top
    EXPECT_FALSE(r.WireAt(alone->GetPin(0)));

    // A copied coil alone lands four columns left of the rail's pin, whatever its copied place.
    r.Select({q});
    ASSERT_TRUE(r.engine.CopySelection(false));
    r.engine.ClearSelection();
    ASSERT_TRUE(r.engine.PasteAt(r.network, 2, 7));
    CGraphBlock* coil = r.engine.GetBlock(r.network, r.Blocks() - 1);
    EXPECT_EQ(coil->GetType(), FBDOBJ_COIL);
    EXPECT_EQ(coil->GetGridPos().x, r.engine.GetRightRail(r.network)->GetPin(0)->GetGridPos().x - 4);
}

TEST(LDRules, OffsetMovesEverythingButRailsAndPutsCoilsAtTheCoilPoint)
{
    Rung r;
    CPlcLDNetwork model;
    auto* k = new CPlcFBDConst;
    k->SetIdentity(L"K:1");
    k->SetPosition(2, 5);
    model.AddNetworkObject(k);
    auto* rail = new CPlcLDPowerRail;
    rail->SetPosition(0, 0);
    model.AddNetworkObject(rail);
    auto* coil = new CPlcLDCoil;
    coil->SetPosition(1, 1);
    model.AddNetworkObject(coil);
    auto* wire = new CPlcFBDConnection;
    wire->GetPoints() = {CPlcFBDConnection::PackPoint(-2, 5), CPlcFBDConnection::PackPoint(4, 5)};
    model.AddNetworkObject(wire);
    r.engine.OffsetModelObjects(&model, 3, 4);
    EXPECT_EQ(k->GetX(), 5);
    EXPECT_EQ(k->GetY(), 9);
    EXPECT_EQ(rail->GetX(), 0);
    EXPECT_EQ(coil->GetX(), 16);
    EXPECT_EQ(coil->GetY(), 3);
    EXPECT_EQ(CPlcFBDConnection::PointX(wire->GetPoints()[0]), 1);
    EXPECT_EQ(CPlcFBDConnection::PointY(wire->GetPoints()[1]), 9);
}

TEST(LDRules, TheRowSetTakesOneSegmentWiresAndElementsOnItsRowOnly)
{
    Rung r;
    CGraphContact* a = r.Contact(L"a", 1);
    ASSERT_TRUE(a);
    CMasterList row3(3);
    // Wires: only a single segment with both ends on the row (a two-segment wire whose ends both lie there
    // never counts).
    struct WireCase {
        std::vector<std::array<int, 4>> segments;
        bool inRow;
    };
    const WireCase wires[] = {
        {{{1, 3, 6, 3}}, true},
        {{{1, 3, 6, 4}}, false},
        {{{1, 4, 6, 4}}, false},
        {{{1, 3, 3, 3}, {3, 3, 6, 3}}, false},
        {{{1, 3, 3, 5}, {3, 5, 6, 3}}, false},
    };
    for (const WireCase& c : wires) {
        CConnection wire;
        for (const auto& s : c.segments)
            wire.AddSegment(false, s[0], s[1], s[2], s[3]);
        ASSERT_EQ(wire.GetSegmentCount(), int(c.segments.size()));
        EXPECT_EQ(row3.IsInRow(&wire), c.inRow) << c.segments.size() << " segments from row " << c.segments[0][1];
    }
    EXPECT_TRUE(row3.IsInRow(a));
    EXPECT_FALSE(CMasterList(4).IsInRow(a));
    EXPECT_FALSE(row3.IsInRow(nullptr));
    // Appended once, in insertion order; an object off the row is refused and not kept.
    EXPECT_TRUE(row3.AddIfInRow(a));
    EXPECT_TRUE(row3.AddIfInRow(a));
    CMasterList row5(5);
    EXPECT_FALSE(row5.AddIfInRow(a));
    EXPECT_EQ(row5.GetCount(), 0);
    EXPECT_EQ(row3.Objects().front(), a);
}

namespace {
// A call block at a grid point, its enable pins made or not.
class RowBlock : public CGraphCallBlock {
public:
    RowBlock(int type, int x, int y, bool pins, bool shown)
    {
        m_type = type;
        m_x = x;
        m_y = y;
        if (pins)
            CreateEnEno();
        ShowEnEno(shown);
    }
    bool TakeDefinition(CPlcObject*) override { return false; }
};
} // namespace

TEST(LDRules, ABlockShowingItsEnablePinsLiesOnTheRowAboveWiredOrNot)
{
    // Shown and both pins present: the row above, with neither pin wired; otherwise its own row.
    struct Case {
        int type;
        bool pins, shown;
        int row;
    };
    const Case cases[] = {
        {FBDOBJ_FUNCTIONBLOCK, true, true, 3}, {FBDOBJ_FUNCTION, true, true, 3}, {FBDOBJ_OPERATOR, true, true, 3},
        {FBDOBJ_FUNCTIONBLOCK, true, false, 4}, {FBDOBJ_FUNCTIONBLOCK, false, true, 4},
    };
    for (const Case& c : cases) {
        RowBlock block(c.type, 5, 4, c.pins, c.shown);
        ASSERT_FALSE(block.AreEnEnoConnected());
        EXPECT_TRUE(CMasterList(c.row).IsInRow(&block)) << c.type << " pins " << c.pins << " shown " << c.shown;
        EXPECT_FALSE(CMasterList(c.row == 3 ? 4 : 3).IsInRow(&block)) << c.type;
    }
}

TEST(LDRules, KeyZeroIsInEveryKeySetEvenAnEmptyOne)
{
    const std::vector<std::uint32_t> empty, keys{7, 0x80000001u};
    EXPECT_TRUE(CMasterList::ContainsKey(empty, 0));
    EXPECT_FALSE(CMasterList::ContainsKey(empty, 7));
    EXPECT_TRUE(CMasterList::ContainsKey(keys, 0));
    EXPECT_TRUE(CMasterList::ContainsKey(keys, 7));
    EXPECT_TRUE(CMasterList::ContainsKey(keys, 0x80000001u));
    EXPECT_FALSE(CMasterList::ContainsKey(keys, 1));
}
