// The editing engine: networks (insertion, moving, numbering, lookups, deletion), the font and grid cell,
// the grid bitmap, the colours and the forwarding of events to the view.
#include <set>

#include <gtest/gtest.h>

#include "GraphFixtures.h"
#include "QeTest/ProgramErrors.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

using namespace graphtest;

namespace {
// Network numbers in display order, after numbering from 1 by creation order.
std::vector<int> Order(const CGraphManager& engine)
{
    // Numbers serve as tags here: the list gives the order, and each number tells which network
    // stands at that place.
    std::vector<int> order;
    for (CNetworkWnd* network : engine.GetNetworkList())
        order.push_back(network->GetNumber());
    return order;
}

// The zeros ask for the default size and no arranging, so the view's layout counter stays
// untouched. The tag is set afterwards because a new network starts with number 0. Null comes back
// when the engine refuses, and callers that expect that can test for it.
CNetworkWnd* Add(CGraphManager& engine, int insertKind, int tag)
{
    CNetworkWnd* network = engine.AddNetwork(nullptr, insertKind, 0, 0, 0, true);
    if (network)
        network->SetNumber(tag);
    return network;
}
} // namespace

// The insert kind picks a place relative to the active network, and each kind that needs one has a
// fallback. With 1, 2, 3 and network 2 active, kind 1 gives 1, 9, 2, 3 and kind 2 gives 1, 2, 9,
// 3.
TEST(GraphEngine, AddNetworkPlacesByInsertKind)
{
    struct Row {
        int kind;
        bool withActive;
        std::vector<int> order;
        const char* why;
    };
    // Three networks 1, 2, 3 exist; network 2 is active where asked; the new one is 9.
    const Row rows[] = {
        {0, true, {9, 1, 2, 3}, "top"},
        {0, false, {9, 1, 2, 3}, "top without an active network"},
        {1, true, {1, 9, 2, 3}, "at the active network's place"},
        {1, false, {9, 1, 2, 3}, "no active network: the top"},
        {2, true, {1, 2, 9, 3}, "right after the active network"},
        {2, false, {1, 2, 3, 9}, "no active network: the end"},
        {3, true, {1, 2, 3, 9}, "the end"},
        {42, true, {1, 2, 3, 9}, "any other value: the end"},
    };
    // A fresh engine per row, since each insertion changes the list the next row would start from.
    for (const Row& row : rows) {
        EngineFixture f;
        CNetworkWnd* first = Add(f.engine, 3, 1);
        EXPECT_EQ(f.engine.GetActiveNetwork(), first) << "the first network becomes active";
        CNetworkWnd* second = Add(f.engine, 3, 2);
        Add(f.engine, 3, 3);
        EXPECT_EQ(f.engine.GetActiveNetwork(), first) << "later ones leave the active network";
        // The first network became active by itself, so null has to be set explicitly to reach the
        // fallbacks. Left active, network 1 would turn the kind 2 fallback into 1, 9, 2, 3 instead
        // of 1, 2, 3, 9.
        f.engine.SetActiveNetwork(row.withActive ? second : nullptr);
        Add(f.engine, row.kind, 9);
        EXPECT_EQ(Order(f.engine), row.order) << row.why;
    }
}

// The arguments after the insert kind are width, height, the arrange value and whether the header
// shows. Arrange carries two separate effects: non-zero rebuilds the layout, and exactly 1 also
// shows the network.
TEST(GraphEngine, AddNetworkSizesArrangesAndRefusesWithoutView)
{
    EngineFixture f;
    // Set before the first insertion, because a width of 0 is replaced by this setting when the
    // network is made.
    f.engine.GetSettings().m_gridWidth = 150;
    CNetworkWnd* arranged = f.engine.AddNetwork(nullptr, 3, 0, 0, 1, true);
    ASSERT_NE(arranged, nullptr);
    EXPECT_EQ(f.view.arranged, 1);
    EXPECT_TRUE(arranged->IsVisible());
    EXPECT_EQ(arranged->GetGridSize(), qe::CSize(150, 12)) << "the default size";
    EXPECT_EQ(arranged->GetBlockList(), f.engine.GetBlockList(arranged));

    // Gives an existing network a number, so that the 0 of the one added later proves that
    // AddNetwork does not count on from it.
    arranged->SetNumber(5);
    CNetworkWnd* quiet = f.engine.AddNetwork(nullptr, 3, 30, 7, 2, false);
    EXPECT_EQ(f.view.arranged, 2) << "arrange is any non-zero value";
    EXPECT_FALSE(quiet->IsVisible()) << "shown only when arrange is exactly 1";
    EXPECT_EQ(quiet->GetGridSize(), qe::CSize(30, 7));
    EXPECT_FALSE(quiet->IsHeaderShown());

    // Arrange 0 leaves the layout counter at 2, the value it had after the previous insertion.
    CNetworkWnd* unnumbered = f.engine.AddNetwork(nullptr, 3, 0, 0, 0, true);
    EXPECT_EQ(unnumbered->GetNumber(), 0);
    EXPECT_EQ(f.view.arranged, 2);

    // This engine gets no SetViewCallback. The insertion must then return null, report one program
    // error and leave the network list empty, so that no half-made network stays behind.
    TempFolder temp;
    qe::Profile profile(temp.path() / "p.ini");
    TestEngine lonely(&profile);
    ProgramErrorCatcher errors;
    EXPECT_EQ(lonely.AddNetwork(nullptr, 3, 0, 0, 1, true), nullptr);
    EXPECT_EQ(errors.texts.size(), 1u);
    EXPECT_EQ(lonely.GetNetworkCount(), 0);
}

// Moves are followed by pointer, since a network's index changes with each of them while its
// number stays until RenumberNetworks runs.
TEST(GraphEngine, MoveNetworkAndNumbers)
{
    EngineFixture f;
    for (int n = 1; n <= 4; ++n)
        Add(f.engine, 3, n);
    // Index 1 holds the network tagged 2. The same pointer is used through all the moves below.
    CNetworkWnd* second = f.engine.GetNetworkAt(1);
    f.engine.MoveNetwork(second, 4);
    EXPECT_EQ(Order(f.engine), (std::vector<int>{1, 2, 3, 4})) << "an index equal to the count does nothing";
    // The network leaves its place before it is put back: 1, 2, 3, 4 without 2 is 1, 3, 4, and 2
    // goes behind them.
    f.engine.MoveNetwork(second, -1);
    EXPECT_EQ(Order(f.engine), (std::vector<int>{1, 3, 4, 2})) << "a negative index moves to the end";
    f.engine.MoveNetwork(second, 0);
    EXPECT_EQ(Order(f.engine), (std::vector<int>{2, 1, 3, 4}));
    // Numbers become the start value plus the list position, so the old tags are lost: the moved
    // network, now first, gets 10.
    f.engine.RenumberNetworks(10);
    EXPECT_EQ(Order(f.engine), (std::vector<int>{10, 11, 12, 13}));
    EXPECT_EQ(f.engine.IndexOfNetwork(second), 0);
    // Number 12 is start 10 plus position 2.
    EXPECT_EQ(f.engine.FindNetworkByNumber(12), f.engine.GetNetworkAt(2));
    // One past the last index and a negative one both answer null, so callers may probe without
    // checking the range first.
    EXPECT_EQ(f.engine.GetNetworkAt(4), nullptr);
    EXPECT_EQ(f.engine.GetNetworkAt(-1), nullptr);
}

TEST(GraphEngine, FindNetworkByText)
{
    EngineFixture f;
    for (int n = 0; n < 4; ++n)
        Add(f.engine, 3, 0);
    // Numbering from 0 makes number and index equal, so a row's index is also the number looked
    // for. It also lets a text without a leading number, whose value is 0, find a real network.
    f.engine.RenumberNetworks(0);
    struct Row {
        const wchar_t* text;
        int index; // -1: none
        const char* why;
    };
    // Empty text must answer null although its numeric value would be 0 too and a network 0
    // exists. That separates it from the row with the $ in front, which does find network 0.
    const Row rows[] = {
        {L"3$FB:T1", 3, "the number before the $"},
        {L"$x", 0, "a $ first: the whole text's value, 0"},
        {L"2", 2, "no $"},
        {L" 1$V:4", 1, "leading blanks"},
        {L"", -1, "empty text"},
        {L"7$C:1", -1, "no such network"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(f.engine.FindNetworkByText(row.text), row.index < 0 ? nullptr : f.engine.GetNetworkAt(row.index))
            << row.why;
}

// Two labels stand around an ordinary block, so that keeping the last label can be told apart from
// keeping the first or the whole list.
TEST(GraphEngine, ClearNetworkKeepsTheLastLabelOnly)
{
    EngineFixture f;
    CNetworkWnd* network = Add(f.engine, 3, 1);
    auto* first = new TestBlock(GRAPHOBJ_LABEL);
    auto* block = new TestBlock(FBDOBJ_FUNCTION);
    auto* second = new TestBlock(GRAPHOBJ_LABEL);
    for (CGraphBlock* b : std::initializer_list<CGraphBlock*>{first, block, second})
        f.engine.AddBlock(network, b, true);
    // Takes position 0 among the connections, which is why the next wire is C:1. Junctions are
    // counted in a list of their own and start at I:0.
    f.engine.AddConnection(network, new CConnection, true);
    auto* wire = new CConnection;
    f.engine.AddConnection(network, wire, true);
    EXPECT_EQ(wire->GetIdentity(), L"C:1") << "numbered by list position";
    auto* junction = new CCrossConnection;
    f.engine.AddCrossConnection(network, junction, true);
    EXPECT_EQ(junction->GetIdentity(), L"I:0");
    // The lookup answers with the first label, while clearing keeps the last one. The two rules
    // differ when a network holds more than one label.
    EXPECT_EQ(f.engine.FindLabelBlock(network), first);
    // Selects a block that the clearing destroys. The selection holds plain pointers, so it has to
    // be emptied of such objects as well.
    f.engine.AddToSelection(block);

    f.engine.ClearNetwork(network);
    ASSERT_EQ(f.engine.GetBlockCount(network), 1);
    // The survivor is the same object, not a copy, and its number drops to 0 to match its new list
    // position.
    EXPECT_EQ(f.engine.GetBlock(network, 0), second);
    EXPECT_EQ(second->GetNumber(), 0);
    EXPECT_EQ(f.engine.GetConnectionCount(network), 0);
    EXPECT_EQ(f.engine.GetCrossConnectionCount(network), 0);
    EXPECT_EQ(f.engine.GetSelectionCount(), 0) << "no selected object outlives its network's clearing";
}

TEST(GraphEngine, DeleteNetwork)
{
    EngineFixture f;
    // Deleting null counts as success, while a network the engine does not hold is refused and
    // left with its own engine.
    EXPECT_TRUE(f.engine.DeleteNetwork(nullptr));

    EngineFixture other;
    CNetworkWnd* foreign = Add(other.engine, 3, 1);
    EXPECT_FALSE(f.engine.DeleteNetwork(foreign));
    EXPECT_EQ(other.engine.GetNetworkCount(), 1);

    // The active network with selected blocks, a selected pin and a wire between them: nothing is left
    // pointing into it (the next ClearSelection and SetActiveNetwork would touch freed memory; ASan watches).
    CNetworkWnd* active = Add(f.engine, 3, 1);
    // A second network with a selected block shows that deletion filters the selection rather than
    // emptying it.
    CNetworkWnd* kept = Add(f.engine, 3, 2);
    auto* a = new TestBlock(FBDOBJ_FUNCTION);
    CGraphPin* q = a->Pin(L"Q", PINDIR_OUTPUT);
    auto* b = new TestBlock(FBDOBJ_FUNCTION);
    CGraphPin* in = b->Pin(L"IN", PINDIR_INPUT);
    a->Place(&f.engine, 2, 2);
    b->Place(&f.engine, 10, 2);
    f.engine.AddBlock(active, a, true);
    f.engine.AddBlock(active, b, true);
    auto* wire = new CConnection;
    wire->SetFirstEnd(q);
    wire->SetSecondEnd(in);
    // The link is stored on both sides: the wire names its two pins and each pin names the wire.
    // Deletion has to undo both, whichever object goes first.
    q->SetConnection(wire);
    in->SetConnection(wire);
    f.engine.AddConnection(active, wire, true);
    auto* keptBlock = new TestBlock(FBDOBJ_FUNCTION);
    keptBlock->Place(&f.engine, 1, 1);
    f.engine.AddBlock(kept, keptBlock, true);
    // The element type is spelled out because the list mixes blocks, a pin and a wire. Four of the
    // five belong to the network about to go; keptBlock is in the other one.
    for (CGraphObj* object : std::initializer_list<CGraphObj*>{a, q, wire, b, keptBlock})
        f.engine.AddToSelection(object);
    // A further pointer to the same network, kept apart from the active one, so deletion has to
    // reset both.
    f.engine.SetNetworkUnderConstruction(active);
    ASSERT_EQ(f.engine.GetActiveNetwork(), active);

    EXPECT_TRUE(f.engine.DeleteNetwork(active));
    EXPECT_EQ(f.engine.GetActiveNetwork(), nullptr);
    EXPECT_EQ(f.engine.GetNetworkUnderConstruction(), nullptr);
    ASSERT_EQ(f.engine.GetSelectionCount(), 1);
    EXPECT_EQ(f.engine.GetSelected(0), keptBlock);
    EXPECT_EQ(f.engine.GetNetworkList(), std::vector<CNetworkWnd*>{kept});
    // From here on the pointer is stale. Lookups with it may compare its address with the list but
    // must not read through it.
    EXPECT_EQ(f.engine.GetBlockList(active), nullptr);
    // These calls touch the objects still listed and the previous active network, so a leftover
    // pointer would be used right here.
    f.engine.ClearSelection();
    EXPECT_TRUE(f.engine.SetActiveNetwork(kept));
    EXPECT_EQ(f.engine.GetActiveNetwork(), kept);
    EXPECT_FALSE(f.engine.DeleteNetwork(active)) << "gone already";
}

namespace {
// Wires that know which of them still exist, and junctions that check, as they go, that every wire they
// list is one of them: a junction outliving a wire it lists would touch freed memory.
std::set<const CConnection*> g_liveWires;
// Registers itself on construction and leaves the set on destruction, so the set holds exactly the
// tracked wires that exist.
struct TrackedWire : CConnection {
    TrackedWire() { g_liveWires.insert(this); }
    ~TrackedWire() override
    {
        // The base part is still alive in this body, so the ends can be read. Whoever destroys a
        // wire has to clear both ends first.
        EXPECT_TRUE(GetFirstEnd() == nullptr && GetSecondEnd() == nullptr) << "a wire goes holding its ends";
        g_liveWires.erase(this);
    }
};
// Requires junctions to be destroyed before the wires they list, or those wires to be taken off
// them first.
struct CheckingJunction : CCrossConnection {
    ~CheckingJunction() override
    {
        // The wire's address is only looked up in the set and not followed, so a stale entry gives
        // a failed expectation instead of a read of freed memory.
        for (int side = 0; side < 4; ++side)
            if (const CConnection* wire = GetSideWire(side))
                EXPECT_TRUE(g_liveWires.count(wire)) << "a junction outlives the wire on side " << side;
    }
};
} // namespace

// A damaged body loads with one-sided links: a junction listing a wire whose ends name nothing, a wire naming
// a pin that names another wire. Deleting or clearing the network touches none of them after it went.
TEST(GraphEngine, OneSidedLinksGoWithoutTouchingWhatIsGone)
{
    // Both ways of emptying a network run over the same damaged links, each with a new engine.
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "ClearNetwork" : "DeleteNetwork");
        EngineFixture f;
        CNetworkWnd* network = Add(f.engine, 3, 1);
        auto* block = new TestBlock(FBDOBJ_FUNCTION);
        CGraphPin* q = block->Pin(L"Q", PINDIR_OUTPUT);
        block->Place(&f.engine, 2, 2);
        f.engine.AddBlock(network, block, true);
        // Two wires share one pin: toPin names q as its end, but q names endless. Following q from
        // toPin therefore leads to the other wire, and detaching one must not rely on the pin
        // pointing back.
        auto* endless = new TrackedWire;
        auto* toPin = new TrackedWire;
        toPin->SetFirstEnd(q); // q names the other wire
        q->SetConnection(endless);
        auto* junction = new CheckingJunction;
        f.engine.AddConnection(network, endless, true);
        f.engine.AddConnection(network, toPin, true);
        f.engine.AddCrossConnection(network, junction, true);
        // The junction lists the endless wire on a side, as a loaded side number does.
        junction->MoveTo(4, 3);
        endless->Source().point = {4, 3};
        endless->Segments().AddSegment(4, 3, 8, 3);
        // The attachment needs matching geometry: the junction stands at (4, 3), the wire starts
        // there and its segment runs to (8, 3), which is the right side.
        ASSERT_TRUE(junction->Attach(endless, CROSSSIDE_RIGHT));
        // Makes the link one-sided after a proper attach: the junction still lists the wire, but
        // the wire no longer names anything at that end.
        endless->SetFirstEnd(nullptr);
        if (clear)
            f.engine.ClearNetwork(network);
        else
            EXPECT_TRUE(f.engine.DeleteNetwork(network));
        // Both wires must be gone, not merely unlinked. It also leaves the shared set empty for
        // the next pass.
        EXPECT_TRUE(g_liveWires.empty());
    }
}

// Selection is a list without duplicates, and a block's own marks are cleared together with it.
TEST(GraphEngine, SelectionBasics)
{
    EngineFixture f;
    CNetworkWnd* network = Add(f.engine, 3, 1);
    auto* block = new TestBlock(FBDOBJ_FUNCTION);
    CGraphPin* pin = block->Pin(L"IN", PINDIR_INPUT);
    block->Place(&f.engine, 2, 2);
    f.engine.AddBlock(network, block, true);
    // Both marks are set directly on the block, so that ClearSelection has something to reset
    // beyond its own list.
    block->Select(1);
    block->SetError(true);
    EXPECT_TRUE(f.engine.AddToSelection(block));
    EXPECT_TRUE(f.engine.AddToSelection(block));
    EXPECT_EQ(f.engine.GetSelectionCount(), 1) << "selected twice, listed once";
    EXPECT_TRUE(f.engine.IsObjectSelected(pin)) << "a pin answers for its block";
    // Index 1 is one past the single entry and answers null.
    EXPECT_EQ(f.engine.GetSelected(1), nullptr);
    f.engine.ClearSelection();
    EXPECT_EQ(f.engine.GetSelectionCount(), 0);
    EXPECT_FALSE(block->IsSelected());
    EXPECT_FALSE(block->HasError()) << "the error mark goes with the selection";
    // Removing something that is not listed answers false and changes nothing.
    EXPECT_FALSE(f.engine.RemoveFromSelection(block));

    // Removing a selected block takes it out of the selection before it is destroyed.
    f.engine.AddToSelection(block);
    // The pin belongs to the block, so it is destroyed with it and must not stay in the selection
    // either.
    f.engine.AddToSelection(pin);
    EXPECT_TRUE(f.engine.RemoveBlock(network, block, true));
    EXPECT_EQ(f.engine.GetSelectionCount(), 0);
    EXPECT_EQ(f.engine.GetBlockCount(network), 0);
}

// An identity is a network number, optionally followed by $ and an object reference. The network
// part is resolved on its own, so a bad object part still returns the network.
TEST(GraphEngine, GotoIdentityMarksAndClearNetworkErrorsUnmarks)
{
    EngineFixture f;
    Add(f.engine, 3, 1);
    CNetworkWnd* second = Add(f.engine, 3, 2);
    auto* block = new TestBlock(FBDOBJ_FUNCTION);
    block->Place(&f.engine, 2, 2);
    f.engine.AddBlock(second, block, true);
    // Marked by hand, because none of the jumps below reaches this block; the later clearing must
    // cover the blocks as well as the network's own mark.
    block->SetError(true);

    // Jumping to a network marks it as not valid, a mark that stays until ClearNetworkErrors is
    // called.
    EXPECT_EQ(f.engine.GotoIdentity(L"2"), second);
    EXPECT_FALSE(second->IsValid());
    EXPECT_EQ(f.engine.GotoIdentity(L"9"), nullptr);
    EXPECT_EQ(f.engine.GotoIdentity(L"2$FB:"), second) << "a reference the network does not hold selects nothing";
    EXPECT_EQ(f.engine.GetSelectionCount(), 0);

    f.engine.ClearNetworkErrors(second);
    EXPECT_TRUE(second->IsValid());
    EXPECT_FALSE(block->HasError());
}

TEST(GraphEngine, BlocksExtentAndKindQuestions)
{
    EngineFixture f;
    CNetworkWnd* network = Add(f.engine, 3, 1);
    // A network without blocks answers (-1, -1), which no block at grid position 0 or above can
    // produce.
    EXPECT_EQ(f.engine.GetBlocksExtent(network), qe::CPoint(-1, -1));
    struct Placed {
        int type;
        int x, y;
    };
    // The rail and the label have the largest rows, 30 and 40, so counting either would show in
    // the result.
    for (Placed p : {Placed{FBDOBJ_POWERRAIL, 0, 30}, Placed{GRAPHOBJ_LABEL, 1, 40}, Placed{FBDOBJ_FUNCTION, 7, 3},
                     Placed{FBDOBJ_VARIABLE, 4, 9}, Placed{FBDOBJ_COIL, 12, 5}}) {
        auto* block = new TestBlock(p.type);
        block->SetGridPos(p.x, p.y);
        f.engine.AddBlock(network, block, true);
    }
    // Not the far corner of the counted blocks, which would be (12, 9). Both values match the
    // variable at (4, 9), which has the smallest column and the largest row of the three.
    EXPECT_EQ(f.engine.GetBlocksExtent(network), qe::CPoint(4, 9)) << "rails and labels left out";

    // Every type in the first list is also in the second. The loop goes through 0 to 30, so types
    // missing from the lists are checked to answer false.
    const int enab[] = {2, 3, 10, 24};
    const int fbd[] = {2, 3, 4, 5, 10, 11, 12, 23, 24};
    for (int type = 0; type <= 30; ++type) {
        PlainObj object(type);
        EXPECT_EQ(f.engine.IsEnabBlock(&object), std::count(std::begin(enab), std::end(enab), type) == 1) << type;
        EXPECT_EQ(f.engine.IsFbdBlock(&object), std::count(std::begin(fbd), std::end(fbd), type) == 1) << type;
    }
    // Null is a caller's error: the answer is false, and one program error is reported.
    ProgramErrorCatcher errors;
    EXPECT_FALSE(f.engine.IsEnabBlock(nullptr));
    EXPECT_EQ(errors.texts.size(), 1u);
}

TEST(GraphEngine, FontCellAndGridBitmap)
{
    EngineFixture f;
    // The cell is the font's measured height on the device the engine measures with.
    qe::CRecordingDC screen;
    // Repeats the engine's measurement from outside. The equality below holds only while the
    // engine's initial font is also Arial of size 80.
    qe::CFont font;
    font.CreatePointFont(80, L"Arial", &screen);
    screen.SelectObject(&font);
    qe::TEXTMETRIC metrics;
    screen.GetTextMetrics(&metrics);
    const int cell = metrics.tmHeight;
    // With a height of 0 the comparisons below would hold without proving anything.
    ASSERT_GT(cell, 0);
    EXPECT_EQ(f.engine.GetGridCellSize(), qe::CSize(cell, cell));
    f.engine.SetFont(160, L"Arial");
    EXPECT_GT(f.engine.GetTextHeight(), cell);
    // Back to the first size, because the bitmap coordinates below are built from the cell
    // measured at 80.
    f.engine.SetFont(80, L"Arial");

    f.engine.GetSettings().m_bkgndGridColor = qe::RGB(1, 2, 3);
    f.engine.GetSettings().m_gridColor = qe::RGB(200, 0, 0);
    SharedRecordingDC dc;
    f.engine.BuildGridBitmap(&dc);
    const std::string c = std::to_string(cell);
    const std::string c2 = std::to_string(2 * cell);
    // The bitmap is two cells square with a dot at each cell corner inside it, so repeating it
    // puts a dot at each grid point. The records reach this list when the memory context is
    // destroyed, so the engine must have released it by now. Red 200 is written as C8.
    EXPECT_EQ(dc.memoryRecords, (std::vector<std::string>{
                                    "fill 0,0," + c2 + "," + c2 + " #010203",
                                    "pixel 0,0 #C80000",
                                    "pixel " + c + ",0 #C80000",
                                    "pixel " + c + "," + c + " #C80000",
                                    "pixel 0," + c + " #C80000",
                                }));
    EXPECT_EQ(f.engine.GetGridBitmap().GetSize(), qe::CSize(2 * cell, 2 * cell));
}

TEST(GraphEngine, ColoursAndTint)
{
    EngineFixture f;
    CGraphicSettings& settings = f.engine.GetSettings();
    settings.SetColors(true);
    // The getters follow the record's order.
    const std::uint32_t getters[] = {
#define QE_TEST_GETTER(name, member) f.engine.name(),
        QE_GRAPH_COLOR_GETTERS(QE_TEST_GETTER)
#undef QE_TEST_GETTER
    };
    // Stops before the loop if a getter or a colour was added on one side only, which also keeps
    // ColorAt within its range.
    ASSERT_EQ(std::size(getters), CGraphicSettings::kColorCount);
    for (std::size_t i = 0; i < std::size(getters); ++i)
        EXPECT_EQ(getters[i], settings.ColorAt(i)) << i;

    struct Row {
        std::uint32_t color;
        std::uint32_t tinted;
        const char* why;
    };
    // Channels are lowered separately and stop at 0: for 10, 100, 200 the results are 0, 36 and
    // 136. Without the floor, 10 less 64 would wrap around.
    const Row light[] = {
        {0xC0C0C0, 0x808080, "each channel less 64"},
        {qe::RGB(10, 100, 200), qe::RGB(0, 36, 136), "floor 0"},
        {0x000000, 0x000000, "black stays"},
    };
    settings.m_darkTheme = false;
    for (const Row& row : light)
        EXPECT_EQ(f.engine.TintColor(row.color), row.tinted) << row.why;
    // In the dark theme the tint does not depend on the input: grey and black give the same
    // colour.
    settings.m_darkTheme = true;
    EXPECT_EQ(f.engine.TintColor(0xC0C0C0), 0x00FF9933u);
    EXPECT_EQ(f.engine.TintColor(0), 0x00FF9933u);
}

// The engine passes a block's mouse events on unchanged, and its calls must also be harmless with
// no view set.
TEST(GraphEngine, EventsReachTheViewOnlyWhenThereIsOne)
{
    EngineFixture f;
    TestBlock block(FBDOBJ_FUNCTION);
    f.engine.OnBlockLButtonDown(&block, {3, 4});
    f.engine.OnBlockLButtonUp(&block, {5, 6});
    f.engine.OnBlockLButtonDblClk(&block, {7, 8});
    f.engine.OnBlockContextMenu(&block, {9, 10});
    f.view.cursorAnswer = 1;
    // The view's answer comes back through the engine, so a value other than the default 0 is
    // needed to see it.
    EXPECT_EQ(f.engine.OnBlockSetCursor(&block, nullptr), 1);
    EXPECT_EQ(f.view.events, (std::vector<std::string>{"down 3,4", "up 5,6", "dblclk 7,8", "menu 9,10"}));
    EXPECT_EQ(f.engine.GetDC(), &f.view.dc);

    // Without a view, events are dropped, cursor questions get 0 or false and there is no device.
    // The count of four at the end shows that the old view is no longer called.
    f.engine.SetViewCallback(nullptr);
    f.engine.OnBlockLButtonDown(&block, {3, 4});
    EXPECT_EQ(f.engine.OnBlockSetCursor(&block, nullptr), 0);
    EXPECT_FALSE(f.engine.SetGridCursor(nullptr, nullptr, {0, 0}));
    EXPECT_EQ(f.engine.GetDC(), nullptr);
    EXPECT_EQ(f.view.events.size(), 4u);
}

TEST(GraphEngine, ProgramNameAndListing)
{
    EngineFixture f;
    // Starts filled, so the test can tell an output that was emptied from one that was left alone.
    // With no program set, both calls must empty it.
    std::wstring text = L"stale";
    f.engine.GetProgramListing(text);
    EXPECT_EQ(text, L"");
    f.engine.GetProgramName(text);
    EXPECT_EQ(text, L"");

    CPlcProgram program(L"Conveyor");
    program.AddVariable(new CPlcVar(L"speed", L"INT"), PLCVARLIST_LOCAL);
    f.engine.SetPlcProgram(&program);
    f.engine.GetProgramName(text);
    EXPECT_EQ(text, L"Conveyor");
    f.engine.GetProgramListing(text);
    // Looks for fragments, which leaves spacing and line layout free to change. The whole listing
    // is printed if the first one is missing.
    EXPECT_NE(text.find(L"VAR"), std::wstring::npos) << qe::Utf8FromWide(text);
    EXPECT_NE(text.find(L"speed"), std::wstring::npos);
    EXPECT_NE(text.find(L"INT"), std::wstring::npos);
}
