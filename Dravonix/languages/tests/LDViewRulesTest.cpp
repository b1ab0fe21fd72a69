// The ladder view's decisions without a window: keys and kind commands, the common right-rail column, where
// dropped and inserted elements go, EN/ENO, live values through a scripted watch, the trigger fields; and the
// insertions of CLDEditOps on rungs the engine makes.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "Dravonix/languages/LDViewRules.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

using namespace ldview;

namespace {
struct Doc : CGraphManagerDocIntf {
    void SetModifiedFlag(bool) override {}
    bool IsReadOnly() const override { return false; }
    void DeclareInstance(const std::wstring&, const std::wstring&) override {}
};

struct View {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    Doc doc;
    CLDManager engine{&profile};
    CLDEditOps ops{engine};
    std::vector<unsigned> messages;
    int modified = 0;
    int insertErrors = 0;
    CNetworkWnd* network = nullptr;

    explicit View(int networks = 1, int rightColumn = 20)
    {
        engine.SetDocCallback(&doc);
        engine.ShowMessage = [this](unsigned id) { messages.push_back(id); };
        ops.modified = [this] { ++modified; };
        ops.insertError = [this] { ++insertErrors; };
        for (int i = 0; i < networks; ++i) {
            CNetworkWnd* n = engine.AddNetwork(nullptr, GRAPHINSERT_END, 40, 10, 0, true);
            n->SetNumber(i + 1);
            EXPECT_TRUE(engine.AddRails(n, rightColumn));
            if (!network)
                network = n;
        }
        engine.SetActiveNetwork(network);
    }
    std::wstring Text()
    {
        std::wstring text;
        engine.SerializeNetworks({network}, text);
        return text;
    }
    bool Valid()
    {
        for (CConnection* w : *engine.GetConnectionList(network))
            if (w->IsDangling())
                return false;
        std::unique_ptr<CPlcFBDNetwork> model(engine.BuildNetworkModel(network));
        return model && model->ResolveReferences();
    }
};

KindSelection One(int type, int kind)
{
    KindSelection s;
    s.hasNetwork = true;
    s.count = 1;
    s.type = type;
    s.kind = kind;
    return s;
}
} // namespace

TEST(LDViewRules, LetterKeysWithAndWithoutShift)
{
    const struct {
        int key;
        bool shift;
        int command;
    } cases[] = {
        {'B', true, kCmdBlock},           {'C', true, kCmdSeriesContact}, {'J', true, kCmdJump},
        {'K', true, kCmdConstant},        {'M', true, kCmdComment},       {'O', true, kCmdCoil},
        {'P', true, kCmdParallelContact}, {'R', true, kCmdReturn},        {'V', true, kCmdVariable},
        {'C', false, kCmdKindNegated},    {'E', false, kCmdEnEno},        {'N', false, kCmdKindNegative},
        {'O', false, kCmdKindOpen},       {'P', false, kCmdKindPositive}, {'R', false, kCmdKindReset},
        {'S', false, kCmdKindSet},        {'S', true, 0},                 {'B', false, 0},
        {'X', false, 0},                  {'E', true, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandOfKey(c.key, c.shift), c.command) << char(c.key) << " shift " << c.shift;
    // Each kind command's key is the letter of its menu text.
    for (const KindCommand& k : kKindCommands) {
        EXPECT_EQ(CommandOfKey(k.key, false), k.id);
        EXPECT_EQ(KindOfCommand(k.id), k.kind);
        EXPECT_EQ(std::string(k.menuText).back(), k.key);
    }
    EXPECT_EQ(KindOfCommand(kCmdCoil), -1);
    EXPECT_STREQ(KindWord(1), L"CLOSED");
    EXPECT_STREQ(KindWord(9), L"NORMAL");
}

TEST(LDViewRules, KindCommandsOnlyForOneContactOrCoil)
{
    // Rows: the selection; columns: kinds 0..5 as (enabled, checked).
    KindSelection none;
    none.hasNetwork = true;
    KindSelection two = One(FBDOBJ_CONTACT, 0);
    two.count = 2;
    KindSelection readOnly = One(FBDOBJ_CONTACT, 0);
    readOnly.readOnly = true;
    KindSelection noNetwork = One(FBDOBJ_COIL, 0);
    noNetwork.hasNetwork = false;
    const struct {
        const char* what;
        KindSelection selection;
        std::array<int, 6> enabled;
        int checked;
    } cases[] = {
        {"negated contact", One(FBDOBJ_CONTACT, 1), {1, 1, 1, 1, 0, 0}, 1},
        {"set coil", One(FBDOBJ_COIL, 5), {1, 1, 1, 1, 1, 1}, 5},
        {"normal coil", One(FBDOBJ_COIL, 0), {1, 1, 1, 1, 1, 1}, 0},
        {"a variable box", One(FBDOBJ_VARIABLE, 0), {0, 0, 0, 0, 0, 0}, -1},
        {"nothing", none, {0, 0, 0, 0, 0, 0}, -1},
        {"two contacts", two, {0, 0, 0, 0, 0, 0}, -1},
        {"read-only", readOnly, {0, 0, 0, 0, 0, 0}, -1},
        {"no network", noNetwork, {0, 0, 0, 0, 0, 0}, -1},
    };
    for (const auto& c : cases)
        for (int kind = 0; kind < 6; ++kind) {
            const CommandState state = KindCommandState(kind, c.selection);
            EXPECT_EQ(state.enabled, c.enabled[kind] != 0) << c.what << " kind " << kind;
            EXPECT_EQ(state.checked, kind == c.checked) << c.what << " kind " << kind;
        }
    // Jump and Return need mode 0 and "RET".
    EXPECT_FALSE(InsertCommandState(0, false, 0, 9).enabled);
    EXPECT_FALSE(InsertCommandState(1, true, 0, 9).enabled);
    EXPECT_TRUE(InsertCommandState(0, true, 9, 9).enabled);
    EXPECT_TRUE(InsertCommandState(0, true, 9, 9).checked);
}

TEST(LDViewRules, RightRailColumnOverWidthsAndContents)
{
    const struct {
        int width, networkWidth, cell, used;
        int column;
    } forWidth[] = {
        {800, 0, 20, 10, 40},  // 800 / 20
        {800, 200, 20, 10, 30}, // (800 − 200) / 20
        {100, 200, 20, 10, 12}, // negative width: 0, not beyond the contents: used + 2
        {800, 0, 20, 45, 47},  // contents beyond the width
        {800, 0, 0, -1, 0},    // no cell width
    };
    for (const auto& c : forWidth)
        EXPECT_EQ(RailColumnForWidth(c.width, c.networkWidth, c.cell, c.used), c.column) << c.width << " " << c.used;
    // The largest right rail of all networks, never left of 30; without rails the width's column − 1.
    EXPECT_EQ(AlignedRailColumn(20, 50), 30);
    EXPECT_EQ(AlignedRailColumn(44, 50), 44);
    EXPECT_EQ(AlignedRailColumn(-1, 50), 49);
    EXPECT_EQ(AlignedRailColumn(-1, 12), 30);
    // After a drop: two columns beyond the contents (the engine's used width), never left of 30.
    EXPECT_EQ(DropRailColumn(-1), 30);
    EXPECT_EQ(DropRailColumn(36), 36);
}

TEST(LDViewRules, DropAndInsertionRows)
{
    // Dropped elements off the rung: rows 0..3 go back, a column below 2 becomes 2; rails and comments keep it.
    EXPECT_EQ(DropPoint({5, 6}, {7, 2}, false), (GridPoint{5, 6}));
    EXPECT_EQ(DropPoint({5, 6}, {0, 8}, false), (GridPoint{2, 8}));
    EXPECT_EQ(DropPoint({5, 6}, {7, 0}, true), (GridPoint{7, 0}));
    // A rung contact dragged up returns, sideways stays.
    EXPECT_EQ(RungDropPoint({5, 3}, {5, 1}), (GridPoint{5, 3}));
    EXPECT_EQ(RungDropPoint({5, 3}, {9, 3}), (GridPoint{9, 3}));
    // Junctions: one on the rung keeps the rung row; another never ends on or above it.
    const struct {
        GridPoint start, now, expected;
    } junctions[] = {
        {{6, 3}, {9, 5}, {9, 3}}, {{6, 3}, {4, 0}, {4, 3}}, {{6, 5}, {8, 3}, {8, 4}},
        {{6, 5}, {8, 1}, {8, 4}}, {{6, 5}, {8, 7}, {8, 7}}, {{6, 4}, {6, 4}, {6, 4}},
    };
    for (const auto& c : junctions)
        EXPECT_EQ(JunctionDropPoint(c.start, c.now), c.expected) << c.start.y << " -> " << c.now.y;

    auto pending = [](unsigned kind, int typeClass = 0, int result = 0) {
        PendingObject p;
        p.present = true;
        p.objectKind = kind;
        p.typeClass = typeClass;
        p.resultTypeClass = result;
        return p;
    };
    PendingObject comment;
    comment.pendingKind = 11;
    const struct {
        const char* what;
        PendingObject object;
        int row;
        int placed;
        bool asks;
    } cases[] = {
        {"BOOL variable on the rung", pending(PLCOBJ_VAR, TYVAR_BOOL), 3, 3, true},
        {"BOOL variable below", pending(PLCOBJ_VAR, TYVAR_BOOL), 4, 4, false},
        {"INT variable on the rung", pending(PLCOBJ_VAR, 4), 3, 4, false},
        {"derived variable stays", pending(PLCOBJ_VAR, TYVAR_DERIVED), 3, 3, false},
        {"function block stays", pending(PLCOBJ_FUNCTIONBLOCK), 3, 3, false},
        {"function stays", pending(PLCOBJ_FUNCTION), 3, 3, false},
        {"operator of class 18 below", pending(PLCOBJ_OPERATOR, 0, 18), 3, 4, false},
        {"operator of class 20 below", pending(PLCOBJ_OPERATOR, 0, 20), 3, 4, false},
        {"boolean operator stays", pending(PLCOBJ_OPERATOR, 0, 1), 3, 3, false},
        {"block above the rung refused", pending(PLCOBJ_FUNCTIONBLOCK), 2, -1, false},
        {"comment on row 0 goes to 1", comment, 0, 1, false},
        {"comment on row 2 stays", comment, 2, 2, false},
        {"nothing pending refused", PendingObject{}, 5, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InsertionRow(c.object, c.row), c.placed) << c.what;
        EXPECT_EQ(AsksLdObjectType(c.object, c.row), c.asks) << c.what;
    }
}

TEST(LDViewRules, EnEnoAndNetworksAfterDelete)
{
    auto facts = [](unsigned kind, const wchar_t* name, int in, int out, bool derived = false) {
        EnEnoFacts f;
        f.objectKind = kind;
        f.name = name;
        f.inputs = in;
        f.outputs = out;
        f.derivedBase = derived;
        return f;
    };
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_OPERATOR, L"AND", 2, 1)), EnEno::Ask);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_OPERATOR, L"OR", 2, 1)), EnEno::Ask);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_OPERATOR, L"XOR", 2, 1)), EnEno::Ask);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_OPERATOR, L"and", 2, 1)), EnEno::On);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_OPERATOR, L"ADD", 2, 1)), EnEno::On);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_FUNCTIONBLOCK, L"TON", 2, 2)), EnEno::Ask);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_FUNCTIONBLOCK, L"Nothing", 0, 2)), EnEno::On);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_FUNCTION, L"F", 1, 0)), EnEno::Ask);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_FUNCTION, L"F", 0, 0)), EnEno::On);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_VAR, L"v", 0, 0)), EnEno::Off);
    EXPECT_EQ(EnEnoRule(facts(PLCOBJ_VAR, L"v", 0, 0, true)), EnEno::Ask);

    EXPECT_EQ(NetworkAfterDelete(1), 2);
    EXPECT_EQ(NetworkAfterDelete(5), 4);
    EXPECT_EQ(NetworkAfterDelete(0), 2);
}

TEST(LDViewRules, TriggerFieldsNeverOverrun)
{
    struct Record {
        wchar_t field[40];
        wchar_t guard[4];
    } record{};
    std::fill(std::begin(record.guard), std::end(record.guard), L'#');
    EXPECT_TRUE(CopyField(record.field, 40, L"CN:3"));
    EXPECT_STREQ(record.field, L"CN:3");
    EXPECT_TRUE(CopyField(record.field, 40, std::wstring(39, L'x')));
    EXPECT_FALSE(CopyField(record.field, 40, std::wstring(40, L'x')));
    EXPECT_FALSE(CopyField(record.field, 40, std::wstring(300, L'y')));
    EXPECT_EQ(record.field[0], L'x'); // the refused copies wrote nothing
    for (wchar_t c : record.guard)
        EXPECT_EQ(c, L'#');
    EXPECT_FALSE(CopyField(nullptr, 40, L"a"));
}

namespace {
// The watch manager with items whose values the test sets.
struct ScriptedWatch : CLDWatchIntf {
    struct Item {
        std::wstring name;
        void* owner;
        bool mine = true;
        bool state = false;
        std::wstring text;
    };
    std::vector<Item> items;
    bool flagActive = false;
    int resets = 0;
    bool MsgFlagActive() override { return flagActive; }
    void ResetMsgFlag() override { ++resets; }
    int GetItemCount() const override { return static_cast<int>(items.size()); }
    bool IsMine(int i) const override { return items[i].mine; }
    std::vector<void*> GetOwners(int i) const override { return {items[i].owner}; }
    std::wstring GetVarText(int i) override { return items[i].text; }
    bool GetVarState(int i) override { return items[i].state; }
    bool AddItem(const std::wstring& name, const std::wstring&, void* owner, bool) override
    {
        items.push_back({name, owner});
        return true;
    }
    int FindItemIndex(void* owner) const override
    {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].owner == owner)
                return static_cast<int>(i);
        return -1;
    }
    void RemoveItem(int i) override { items.erase(items.begin() + i); }
};
} // namespace

TEST(LDViewRules, LiveValuesThroughTheNarrowWatch)
{
    // Contact kinds against the variable's state.
    EXPECT_TRUE(ContactPowered(LDKIND_NEGATED, false));
    EXPECT_FALSE(ContactPowered(LDKIND_NEGATED, true));
    EXPECT_TRUE(ContactPowered(LDKIND_NORMAL, true));
    EXPECT_TRUE(ContactPowered(LDKIND_POSITIVE, true));
    EXPECT_TRUE(ContactPowered(LDKIND_NEGATIVE, true));
    EXPECT_FALSE(ContactPowered(LDKIND_SET, true));

    View v;
    CGraphBlock* stop = v.ops.InsertContact(1, LDKIND_NEGATED, L"stopButton");
    ASSERT_TRUE(stop);
    CGraphBlock* motor = v.ops.InsertCoil(0, L"motorOn");
    ASSERT_TRUE(motor);
    ScriptedWatch watch;
    CLDLiveValues live(watch);
    EXPECT_EQ(live.RegisterNetwork(v.engine, v.network, L"Main", false), 2);
    ASSERT_EQ(watch.items.size(), 2u);
    EXPECT_EQ(watch.items[0].name, L"Main.stopButton");
    EXPECT_EQ(watch.items[1].name, L"Main.motorOn");

    // The negated contact whose variable is FALSE shows powered; the FALSE coil not.
    std::vector<CGraphObj*> changed = live.Refresh();
    EXPECT_EQ(changed, std::vector<CGraphObj*>{stop});
    EXPECT_TRUE(stop->GetLiveMarkA());
    EXPECT_FALSE(motor->GetLiveMarkA());
    // Unchanged values redraw nothing.
    EXPECT_TRUE(live.Refresh().empty());
    watch.items[1].state = true;
    EXPECT_EQ(live.Refresh(), std::vector<CGraphObj*>{motor});
    // Another window's item and an active flag are left alone.
    watch.items[0].mine = false;
    watch.items[0].state = true;
    EXPECT_TRUE(live.Refresh().empty());
    watch.flagActive = true;
    const int resets = watch.resets;
    EXPECT_TRUE(live.Refresh().empty());
    EXPECT_EQ(watch.resets, resets);

    // A variable box takes the value text; the same text again changes nothing.
    CGraphVar box;
    CPlcVar count(L"count");
    box.SetOwner(&v.engine);
    ASSERT_TRUE(box.CreateAt(4, 6, nullptr, &count, 1));
    ScriptedWatch values;
    values.items.push_back({L"count", &box, true, false, L"42"});
    CLDLiveValues boxLive(values);
    EXPECT_EQ(boxLive.Refresh(), std::vector<CGraphObj*>{&box});
    EXPECT_EQ(boxLive.ValueOf(&box), L"42");
    EXPECT_TRUE(boxLive.Refresh().empty());

    live.RemoveNetwork(v.engine, v.network);
    EXPECT_EQ(watch.items.size(), 0u);
}

TEST(LDEditOps, SeriesParallelAndCoils)
{
    View v;
    // Series into the bare rung: wired, selected, the document modified.
    CGraphBlock* a = v.ops.InsertContact(1);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetGridPos(), qe::CPoint(3, 3));
    EXPECT_EQ(v.engine.GetSelectionCount(), 1);
    EXPECT_EQ(v.engine.GetSelected(0), a);
    EXPECT_EQ(v.modified, 1);
    EXPECT_TRUE(v.engine.IsOnMainLine(v.network, a));
    // In parallel to it: one row down, insertion mode parallel.
    CGraphBlock* b = v.ops.InsertContact(0);
    ASSERT_TRUE(b);
    EXPECT_EQ(v.ops.GetInsertMode(), 0);
    EXPECT_GT(b->GetGridPos().y, 3);
    EXPECT_TRUE(v.Valid());
    // A coil: the first at the engine's point.
    bool railPin = false;
    const qe::CPoint enginePoint = v.engine.GetNewElementPoint(true, false, railPin);
    CGraphBlock* coil = v.ops.InsertCoil();
    ASSERT_TRUE(coil);
    EXPECT_EQ(coil->GetGridPos(), enginePoint);
    EXPECT_TRUE(v.Valid());
    // A contact is refused silently while the coil is selected; the text stays as it was.
    const std::wstring before = v.Text();
    const int modified = v.modified;
    EXPECT_FALSE(v.ops.InsertContact(1));
    EXPECT_FALSE(v.ops.InsertContact(0));
    EXPECT_EQ(v.Text(), before);
    EXPECT_EQ(v.modified, modified);
    EXPECT_TRUE(v.messages.empty());
    // The second coil goes in parallel to the first (placed one column left of the engine's point, then
    // wired by the engine's parallel-coil rule).
    CGraphBlock* coil2 = v.ops.InsertCoil();
    ASSERT_TRUE(coil2);
    EXPECT_EQ(v.engine.GetCoilCount(v.network), 2);
    EXPECT_GT(coil2->GetGridPos().y, coil->GetGridPos().y);
    EXPECT_TRUE(v.Valid());
    // The parallel insertion without a selection is refused with 197 and leaves nothing.
    v.engine.ClearSelection();
    const std::wstring withCoils = v.Text();
    EXPECT_FALSE(v.ops.InsertContact(0));
    EXPECT_EQ(v.messages, std::vector<unsigned>{ldstr::kNothingSelected});
    EXPECT_EQ(v.Text(), withCoils);
    // Without an active network nothing happens.
    v.engine.SetActiveNetwork(nullptr);
    EXPECT_FALSE(v.ops.InsertContact(1));
    EXPECT_FALSE(v.ops.InsertCoil());
}

TEST(LDEditOps, KindsAndShiftTab)
{
    View v;
    CGraphBlock* contact = v.ops.InsertContact(1);
    ASSERT_TRUE(contact);
    auto* c = static_cast<CLDGraphBlock*>(contact);
    // S and R do not apply to a contact; C does.
    EXPECT_FALSE(v.ops.SetSelectedKind(LDKIND_SET));
    EXPECT_EQ(c->GetKind(), LDKIND_NORMAL);
    EXPECT_TRUE(v.ops.SetSelectedKind(LDKIND_NEGATIVE));
    EXPECT_TRUE(KindCommandState(LDKIND_NEGATIVE, v.ops.Selection(false)).checked);
    // Shift+Tab from negative gives normal.
    EXPECT_TRUE(v.ops.ChangeSelectedKind());
    EXPECT_EQ(c->GetKind(), LDKIND_NORMAL);
    CGraphBlock* coil = v.ops.InsertCoil();
    ASSERT_TRUE(coil);
    EXPECT_TRUE(v.ops.SetSelectedKind(LDKIND_SET));
    EXPECT_TRUE(v.ops.ChangeSelectedKind());
    EXPECT_EQ(static_cast<CLDGraphBlock*>(coil)->GetKind(), LDKIND_NORMAL);
    // Two selected: nothing.
    v.engine.AddToSelection(contact);
    EXPECT_FALSE(v.ops.ChangeSelectedKind());
    EXPECT_FALSE(v.ops.SetSelectedKind(LDKIND_NEGATED));
    // The kinds are saved.
    v.engine.ClearSelection();
    v.engine.AddToSelection(contact);
    EXPECT_TRUE(v.ops.SetSelectedKind(LDKIND_NEGATED));
    EXPECT_NE(v.Text().find(L"CN:"), std::wstring::npos) << v.Text();
}

TEST(LDEditOps, RightRailsAlignedOverAllNetworks)
{
    View v(3, 12);
    // A resize: every right rail in the largest column, never left of 30.
    EXPECT_EQ(v.ops.AlignRightRails(600, 0), 3);
    for (CNetworkWnd* n : v.engine.GetNetworkList())
        EXPECT_EQ(v.engine.GetRightRail(n)->GetGridPos().x, 30);
    EXPECT_TRUE(v.Valid());
    // One network's rail further right pulls the others along.
    v.ops.MoveRightRail(v.engine.GetNetworkList()[2], 36);
    v.ops.AlignRightRails(600, 0);
    for (CNetworkWnd* n : v.engine.GetNetworkList())
        EXPECT_EQ(v.engine.GetRightRail(n)->GetGridPos().x, 36);
    // The rung wire follows its rail.
    CGraphPwrRail* rail = v.engine.GetRightRail(v.network);
    CConnection* rung = rail->GetPin(0)->GetConnection();
    ASSERT_TRUE(rung);
    EXPECT_EQ(rung->Destination().point.x, 36);
    // After a drop: two columns beyond the right-most element of any network.
    View w(2, 30);
    CGraphBlock* dropped = w.ops.InsertContact(1);
    ASSERT_TRUE(dropped);
    w.ops.AlignRightRailsAfterDrop();
    for (CNetworkWnd* n : w.engine.GetNetworkList())
        EXPECT_EQ(w.engine.GetRightRail(n)->GetGridPos().x, 30);
    dropped->MoveTo(40, 8);
    w.engine.RerouteBlockWires(dropped);
    w.ops.AlignRightRailsAfterDrop();
    for (CNetworkWnd* n : w.engine.GetNetworkList())
        EXPECT_EQ(w.engine.GetRightRail(n)->GetGridPos().x, 44); // its right edge 42, two beyond
}
