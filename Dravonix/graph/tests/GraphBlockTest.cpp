// Blocks and pins on the recording device: pin layout, lookups, lists, drawing of pins and marks, and the hit
// window's routing, pointing at pins included.
#include <gtest/gtest.h>

#include "GraphFixtures.h"
#include "QeTest/ProgramErrors.h"

using namespace graphtest;

namespace {
struct BlockFixture : EngineFixture {
    // A member of the derived struct, so it is destroyed before the engine in the base.
    FakePane pane;
    int c = engine.GetGridCellSize().cx; // cells are square
};

// Wires a pin as the destination (or source) end of a new wire the caller owns.
std::unique_ptr<CConnection> WireTo(CGraphPin* pin, bool second = true)
{
    // The wire's far end stays empty, so the wire is dangling until a test fills it in.
    auto wire = std::make_unique<CConnection>();
    if (second)
        wire->SetSecondEnd(pin);
    else
        wire->SetFirstEnd(pin);
    // The link has two halves, the wire's end and the pin's connection, and a test needs both.
    // With one half missing, pin and wire would disagree about being connected.
    pin->SetConnection(wire.get());
    return wire;
}

// Lists the pins in array order. EN and ENO are not in that array, so they have to be checked
// separately.
std::vector<qe::CPoint> Positions(const CGraphBlock& block)
{
    std::vector<qe::CPoint> at;
    for (int i = 0; i < block.GetPinCount(); ++i)
        at.push_back(block.GetPin(i)->GetGridPos());
    return at;
}
} // namespace

// Inputs go down the block's own column from its row, outputs down the column one block width
// further right. At (5, 4) with width 4 the inputs are at x = 5 and the outputs at 5 + 4 = 9, both
// starting on row 4. EN and ENO take the row above, 4 - 1 = 3.
TEST(GraphBlock, LayoutPinsWithAndWithoutEnEno)
{
    BlockFixture f;
    TestBlock plain(FBDOBJ_FUNCTION, 4);
    for (const wchar_t* name : {L"A", L"B", L"C"})
        plain.Pin(name, PINDIR_INPUT);
    plain.Pin(L"Q", PINDIR_OUTPUT);
    plain.Pin(L"R", PINDIR_OUTPUT);
    plain.Place(&f.engine, 5, 4);
    EXPECT_EQ(Positions(plain), (std::vector<qe::CPoint>{{5, 4}, {5, 5}, {5, 6}, {9, 4}, {9, 5}}));
    EXPECT_EQ(plain.GetEnPin(), nullptr);
    EXPECT_EQ(plain.GetMinRow(), 2);
    EXPECT_EQ(plain.GetTopLeft(), qe::CPoint(5, 4));

    TestBlock enab(FBDOBJ_FUNCTION, 4);
    enab.Pin(L"IN", PINDIR_INPUT);
    enab.Pin(L"Q", PINDIR_OUTPUT);
    // Created before Place, so that the layout gives the two pins a position. They stay hidden
    // until ShowEnEno.
    enab.CreateEnEno();
    enab.Place(&f.engine, 5, 4);
    EXPECT_EQ(enab.GetEnPin()->GetGridPos(), qe::CPoint(5, 3)) << "EN laid out even while hidden";
    EXPECT_EQ(enab.GetEnoPin()->GetGridPos(), qe::CPoint(9, 3));
    EXPECT_EQ(enab.PinByName(L"EN"), nullptr) << "hidden: not found by name";
    // A hidden pin has a grid position but must not answer to pointing, or an unseen pin could be
    // picked.
    EXPECT_EQ(enab.ObjectAt(5, 3), nullptr);
    enab.ShowEnEno(true);
    EXPECT_EQ(enab.PinByName(L"ENO"), enab.GetEnoPin());
    EXPECT_EQ(enab.ObjectAt(5, 3), enab.GetEnPin());
    EXPECT_EQ(enab.ObjectAt(5, 4), enab.GetPin(0));
    EXPECT_EQ(enab.ObjectAt(6, 4), nullptr) << "never the block itself";
    // Showing EN and ENO adds the row above the first pin: the minimum row goes from 2 to 3 and
    // the top left corner moves up from row 4 to row 3.
    EXPECT_EQ(enab.GetMinRow(), 3);
    EXPECT_EQ(enab.GetTopLeft(), qe::CPoint(5, 3));
    EXPECT_EQ(enab.GetPinCount(), 2) << "EN and ENO are not in the pin array";
}

TEST(GraphBlock, PinLookupsAndTopPins)
{
    BlockFixture f;
    TestBlock empty(FBDOBJ_FUNCTION);
    // A block without pins has to answer each of these lookups with null, zero or false instead of
    // failing.
    EXPECT_EQ(empty.GetTopInput(), nullptr);
    EXPECT_EQ(empty.GetTopConnectedOutput(), nullptr);
    EXPECT_EQ(empty.GetMaxPinNameWidth(PINDIR_INPUT), 0);
    EXPECT_FALSE(empty.HasConnectedPin());
    // True because there is no wired pin that could have an unselected wire.
    EXPECT_TRUE(empty.IsInsideSelection());

    TestBlock block(FBDOBJ_FUNCTION);
    CGraphPin* a = block.Pin(L"A", PINDIR_INPUT);
    CGraphPin* b = block.Pin(L"B", PINDIR_INPUT);
    CGraphPin* longName = block.Pin(L"LONGER", PINDIR_INPUT);
    block.Place(&f.engine, 2, 5);
    // Overlapping hot rectangles: the earlier pin answers.
    a->SetHotRect({0, 0, 20, 20});
    b->SetHotRect({10, 10, 30, 30});
    EXPECT_EQ(block.PinFromPoint(15, 15), a);
    EXPECT_EQ(block.PinFromPoint(25, 25), b);
    EXPECT_EQ(block.PinFromPoint(30, 30), nullptr) << "right and bottom edges outside";

    // Two wired inputs on one row: the earlier in the array.
    b->SetGridPos(2, 5);
    longName->SetGridPos(2, 4);
    // B is wired before A, so the order of wiring cannot be the reason why A is found first.
    auto wireB = WireTo(b);
    auto wireA = WireTo(a);
    EXPECT_EQ(block.GetTopConnectedInput(), a);
    EXPECT_EQ(block.GetTopInput(), longName) << "the smallest row among all inputs";
    EXPECT_TRUE(block.HasConnectedPin());
    EXPECT_FALSE(block.IsInsideSelection()) << "a wired pin whose wire is not selected";
    wireA->Select(1);
    // Both wires must be selected before the block counts as inside the selection.
    wireB->Select(1);
    EXPECT_TRUE(block.IsInsideSelection());

    // The valid indexes are 0 to 2. Outside them the getters give 0 or an empty name and the
    // setter refuses, so callers need no range check of their own.
    EXPECT_EQ(block.GetPinKind(3), 0) << "one past the last pin";
    EXPECT_EQ(block.GetPinDirection(-1), 0);
    EXPECT_EQ(block.GetPinName(3), L"");
    EXPECT_FALSE(block.SetPinKind(PINKIND_NEGATED, 3));
    EXPECT_TRUE(block.SetPinKind(PINKIND_NEGATED, 1));
    EXPECT_EQ(block.GetPinKind(1), PINKIND_NEGATED);
    EXPECT_EQ(block.GetPinConnectionByName(L"B"), wireB.get());
    EXPECT_EQ(block.GetPinConnection(2), nullptr);
    // The widest name, measured in the drawing font on the recording device: 6 characters.
    int w = 0, h = 0;
    block.GetTextExtent(L"LONGER", w, h, 0);
    EXPECT_EQ(block.GetMaxPinNameWidth(PINDIR_INPUT), w);
    // Without this, a text measurement that failed with 0 on both sides would still pass the
    // comparison above.
    EXPECT_GT(w, 0);
}

// Covers the link between pin and wire when either partner goes away. Hiding EN and ENO, deleting
// the block or deleting a wire has to clear the pointer on the other side, or it would point to
// something that is gone.
TEST(GraphBlock, EnEnoWiresAndPinDeletion)
{
    BlockFixture f;
    auto block = std::make_unique<TestBlock>(FBDOBJ_OPERATOR);
    CGraphPin* in = block->Pin(L"IN", PINDIR_INPUT);
    block->CreateEnEno();
    block->Place(&f.engine, 3, 3);
    block->ShowEnEno(true);
    auto enWire = WireTo(block->GetEnPin());
    // ENO is an output, so it becomes the source end of its wire; EN and IN are destinations.
    auto enoWire = WireTo(block->GetEnoPin(), false);
    auto inWire = WireTo(in);
    EXPECT_EQ(block->GetTopConnectedInput(), block->GetEnPin()) << "EN shown and wired comes first";
    EXPECT_EQ(block->GetTopConnectedOutput(), block->GetEnoPin());
    EXPECT_TRUE(block->AreEnEnoConnected());

    block->ShowEnEno(false);
    // The pin and the wire's end are both checked, because each holds its own half of the link.
    EXPECT_FALSE(block->GetEnPin()->IsConnected()) << "hiding detaches";
    EXPECT_EQ(enWire->GetSecondEnd(), nullptr);
    EXPECT_EQ(enoWire->GetFirstEnd(), nullptr);
    EXPECT_TRUE(enWire->HasError()) << "a dangling wire is in error";
    block->ShowEnEno(true);
    EXPECT_FALSE(block->AreEnEnoConnected()) << "showing again leaves them unwired";
    // EN is visible but has no wire any more, so the search passes it over and comes to IN.
    EXPECT_EQ(block->GetTopConnectedInput(), in);

    // Deleting the block deletes its pins: the destination end of the wire goes, the source stays.
    auto source = std::make_unique<TestBlock>(FBDOBJ_VARIABLE);
    CGraphPin* out = source->Pin(L"", PINDIR_OUTPUT);
    // The source end is filled in by hand on both sides, so the wire runs between two blocks when
    // one of them is deleted.
    inWire->SetFirstEnd(out);
    out->SetConnection(inWire.get());
    // The pins go with the block and take themselves out of the wire. The wire object itself lives
    // on with one end.
    block.reset();
    EXPECT_EQ(inWire->GetSecondEnd(), nullptr);
    EXPECT_EQ(inWire->GetFirstEnd(), out);
    EXPECT_TRUE(inWire->IsDangling());
    EXPECT_TRUE(inWire->HasError());
    // A wire destroyed first leaves no pin pointing at it.
    inWire.reset();
    EXPECT_FALSE(out->IsConnected());
}

TEST(GraphBlock, MoveIsInRectAndBaseWindowPosition)
{
    BlockFixture f;
    TestBlock block(FBDOBJ_FUNCTION, 4);
    // Turns off the test block's own placement, so that the base class works out the window
    // position.
    block.ownPlacement = false;
    block.Place(&f.engine, 2, 6, &f.pane);
    // The vertical position depends on the character height, so it has to be measured before the
    // move.
    block.MeasureCharCell();
    const int charHeight = block.GetCharCell().cy;
    ASSERT_GT(charHeight, 0);
    EXPECT_TRUE(block.MoveTo(3, 7));
    const int c = f.c;
    // Row 7 less two and a half cells, less half a character. The division by 2 is done in whole
    // pixels, and the result is cut to an integer at the end. With cells of 15 and a height of 13:
    // 105 - 37.5 - 6 = 61.5, which gives 61.
    const int expectedY = static_cast<int>(7.0 * c - 2.5 * c - double(charHeight / 2));
    EXPECT_EQ(block.GetPixelPos(), qe::CPoint(3 * c, expectedY));
    EXPECT_EQ(block.GetRectInNetwork().TopLeft(), block.GetPixelPos()) << "the hit window moved along";
    // False tells the caller that nothing moved.
    EXPECT_FALSE(block.MoveTo(3, 7)) << "the current position";

    const qe::CRect window = block.GetRectInView();
    EXPECT_EQ(window.Size(), block.GetWindowRect().Size());
    // The rectangle has to reach at least one pixel beyond the block's right and bottom edges,
    // while on the left and top it may coincide with the block.
    EXPECT_TRUE(block.IsInRect({window.left, window.top, window.right + 1, window.bottom + 1}));
    EXPECT_FALSE(block.IsInRect({window.left, window.top, window.right, window.bottom + 1}))
        << "the right edge through the block's right edge";
    // Starting one pixel inside the left edge leaves part of the block outside, so a partial
    // overlap does not count.
    EXPECT_FALSE(block.IsInRect({window.left + 1, window.top, window.right + 1, window.bottom + 1}));
    TestBlock unplaced(FBDOBJ_FUNCTION);
    EXPECT_FALSE(unplaced.IsInRect({-1000, -1000, 1000, 1000})) << "no hit window";
    // This block has no pins, so the three rows do not come from its pin count.
    EXPECT_EQ(block.GetBodyRows(), 3);
}

// The list numbers its blocks from 0 in order and passes over function blocks. With f1, fb, v and
// f2 this gives 0, 77 (untouched), 1 and 2, so the function block leaves no gap.
TEST(GraphBlockList, NumberingRemovalAndOwnership)
{
    CGraphBlockList list;
    auto* f1 = new TestBlock(FBDOBJ_FUNCTION);
    auto* fb = new TestBlock(FBDOBJ_FUNCTIONBLOCK);
    auto* v = new TestBlock(FBDOBJ_VARIABLE);
    auto* f2 = new TestBlock(FBDOBJ_FUNCTION);
    fb->SetNumber(77);
    for (CGraphBlock* block : std::initializer_list<CGraphBlock*>{f1, fb, v, f2})
        list.Add(block, true);
    EXPECT_EQ(f1->GetNumber(), 0);
    EXPECT_EQ(v->GetNumber(), 1);
    EXPECT_EQ(f2->GetNumber(), 2);
    EXPECT_EQ(fb->GetNumber(), 77) << "function blocks keep theirs";

    // A block not in the list: false, yet the others are numbered again.
    TestBlock stranger(FBDOBJ_FUNCTION);
    // Wrong numbers are set on purpose. Their return to 0 and 1 shows that even a failed Remove
    // goes through the list again.
    f1->SetNumber(40);
    v->SetNumber(41);
    EXPECT_FALSE(list.Remove(&stranger));
    EXPECT_EQ(f1->GetNumber(), 0);
    EXPECT_EQ(v->GetNumber(), 1);
    EXPECT_EQ(fb->GetNumber(), 77);
    // Removing nothing counts as success, unlike removing a block that is not in the list.
    EXPECT_TRUE(list.Remove(nullptr));
    EXPECT_TRUE(list.Remove(v));
    // The gap left by v is closed: f2 moves from 2 to 1.
    EXPECT_EQ(f2->GetNumber(), 1);
    EXPECT_EQ(list.GetSize(), 3);

    // A list that does not own its blocks deletes nothing (ASan reports a double delete otherwise).
    TestBlock kept1(FBDOBJ_FUNCTION);
    TestBlock kept2(FBDOBJ_FUNCTION);
    {
        // The view ends with this scope while both blocks on the stack are still alive. If it
        // deleted them, the fault would show here.
        CGraphBlockList view(false);
        view.Add(&kept1, true);
        view.Add(&kept2, true);
        EXPECT_TRUE(view.Remove(&kept1));
    }
    // It was second with number 1 and became 0 when the first was removed.
    EXPECT_EQ(kept2.GetNumber(), 0);
}

// Pins are checked as recorded text, so the order of the calls, the pen width, the colour and the
// pixel all count. The pin's state is changed from one check to the next and carries over: the
// input is still selected when it becomes negated.
TEST(GraphPinDrawing, RecordedCalls)
{
    BlockFixture f;
    const int c = f.c;
    TestBlock block(FBDOBJ_FUNCTION, 4);
    CGraphPin* in = block.Pin(L"IN", PINDIR_INPUT);
    CGraphPin* out = block.Pin(L"Q", PINDIR_OUTPUT);
    block.Place(&f.engine, 2, 3);
    const int px = 2 * c;
    const int py = 3 * c;
    // The output lies one block width to the right of the block's column: 2 + 4 = 6 cells.
    const int ox = 6 * c;
    auto point = [](int x, int y) { return std::to_string(x) + "," + std::to_string(y); };
    auto draw = [&](CGraphPin* pin) {
        // A new device for each draw, so the record holds one pin and its indexes start at 0.
        qe::CRecordingDC dc;
        pin->Draw(&dc, 0);
        return dc.Records();
    };

    // An unwired plain input: the stub in ConnectColor, then a green dot 2 pixels inside its outer end.
    EXPECT_EQ(draw(in), (std::vector<std::string>{
                            "line " + point(px, py) + " " + point(px + c / 2, py) + " pen=1 #505050 rop=13",
                            "line " + point(px + 2, py) + " " + point(px + 2, py) + " pen=4 #008000 rop=13",
                        }));
    // A wired output: the stub only, one pixel left of the point.
    auto wire = WireTo(out, false);
    // The stub is half a cell long and runs towards the block. The green dot is missing because it
    // marks unwired pins.
    EXPECT_EQ(draw(out), (std::vector<std::string>{
                             "line " + point(ox - 1, py) + " " + point(ox - c / 2 - 1, py) + " pen=1 #505050 rop=13",
                         }));
    // Selected: the focus rectangle at the pin end and the 3-pixel pen of 0xFF5050.
    in->Select(1);
    const auto selected = draw(in);
    // The focus rectangle, the stub and, since the input is still unwired, the dot.
    ASSERT_EQ(selected.size(), 3u);
    EXPECT_EQ(selected[0], "focus " + point(px, py - 5) + "," + point(px + c / 2, py + 5));
    // The setting's form 0xFF5050 has blue in the high byte, while the record writes red first,
    // hence #5050FF.
    EXPECT_EQ(selected[1], "line " + point(px, py) + " " + point(px + c / 2, py) + " pen=3 #5050FF rop=13");
    // Negated: the circle only, wired or not, selected or not.
    in->SetKind(PINKIND_NEGATED);
    // The circle is half a cell wide and starts a quarter cell above the pin's row. With cells of
    // 20 it runs from 5 pixels above the row to 5 below.
    const std::string circle = "ellipse " + point(px, py - c / 4) + "," + point(px + c / 2, py - c / 4 + c / 2) +
                               " pen=1 #000000 brush=#FFFFFF rop=13";
    EXPECT_EQ(draw(in), std::vector<std::string>{circle});
    out->SetKind(PINKIND_NEGATED);
    EXPECT_EQ(draw(out).size(), 1u);
    // Searching backwards from position 0 tests whether the text starts with these words. The
    // output's circle lies to the left of its point, on the block's side.
    EXPECT_EQ(draw(out)[0].rfind("ellipse " + point(ox - c / 2, py - c / 4), 0), 0u);
    // A vertical unwired input.
    in->SetKind(PINKIND_PLAIN);
    in->Select(0);
    // A vertical pin runs down from its point, so half a cell and the dot's 2 pixels are now added
    // to y instead of x.
    in->SetHorizontal(false);
    EXPECT_EQ(draw(in), (std::vector<std::string>{
                            "line " + point(px, py) + " " + point(px, py + c / 2) + " pen=1 #505050 rop=13",
                            "line " + point(px, py + 2) + " " + point(px, py + 2) + " pen=4 #008000 rop=13",
                        }));

    // A pin without a block has no engine to draw with. It must report one program error and draw
    // nothing instead of failing.
    ProgramErrorCatcher errors;
    CGraphPin orphan;
    qe::CRecordingDC dc;
    orphan.Draw(&dc, 0);
    EXPECT_TRUE(dc.Records().empty());
    EXPECT_EQ(errors.texts.size(), 1u);
}

// A contact's body need not begin half a cell from the pin, so the stub has to run as far as the
// body's left edge. Otherwise a gap would show between the line and the contact.
TEST(GraphPinDrawing, ContactStubReachesTheBody)
{
    BlockFixture f;
    TestBlock contact(FBDOBJ_CONTACT, 2);
    CGraphPin* in = contact.Pin(L"IN", PINDIR_INPUT);
    contact.Place(&f.engine, 1, 2);
    // Wired, so no green dot is drawn and the stub is the sole record.
    auto wire = WireTo(in);
    qe::CRecordingDC dc;
    in->Draw(&dc, 0);
    const int c = f.c;
    ASSERT_EQ(dc.Records().size(), 1u);
    EXPECT_EQ(dc.Records()[0], "line " + std::to_string(c) + "," + std::to_string(2 * c) + " " +
                                   std::to_string(c + contact.GetBodyRect().left) + "," + std::to_string(2 * c) +
                                   " pen=1 #505050 rop=13");
}

// Both marks use the same circle around the centre of the body. For a body of 60 by 40 the centre
// is (30, 20), and 10 and 8 reach out from it to each side: 20 to 40 across and 12 to 28 down.
TEST(GraphBlockMarks, TriggerAndBreakpoint)
{
    BlockFixture f;
    f.engine.GetSettings().m_breakpointColor = qe::RGB(128, 0, 0);
    TestBlock block(FBDOBJ_FUNCTION);
    block.Place(&f.engine, 1, 1);
    block.SetDebugMarks(GRAPHMARK_TRIGGER1, 12);
    const qe::CRect body(0, 0, 60, 40);
    qe::CRecordingDC dc;
    block.DrawBreakpointMark(&dc, body, 10, 8);
    ASSERT_EQ(dc.Records().size(), 1u);
    EXPECT_EQ(dc.Records()[0], "ellipse 20,12,40,28 pen=1 #000000 brush=#800000 rop=13");
    // Cleared so that the indexes below count the trigger mark's calls alone.
    dc.Clear();
    block.DrawTriggerMark(&dc, body, 10, 8);
    ASSERT_GE(dc.Records().size(), 2u);
    EXPECT_EQ(dc.Records()[0], "ellipse 20,12,40,28 pen=1 #000000 brush=#FFFFFF rop=13");
    // The number given to SetDebugMarks is drawn as text on top of the white circle.
    EXPECT_NE(dc.Records()[1].find("\"12\""), std::string::npos);
    EXPECT_NE(dc.Records()[1].find("bk=#FFFFFF"), std::string::npos) << "on an opaque background";
    // The opaque background must not remain on the device, or text drawn later would get a filled
    // box behind it.
    EXPECT_EQ(dc.GetBkMode(), qe::TRANSPARENT);
}

// Pointing at pins: whatever kind of block, the hot rectangles are in block-window pixels, the system in
// which the hit window reports points, so a press on a pin's stub finds that pin (EN and ENO too), also
// after the block moved and with the network's pane far from the screen's origin.
TEST(GraphHitRouting, BlocksFindTheirPinsByPointing)
{
    for (int type : {FBDOBJ_CONTACT, FBDOBJ_COIL, FBDOBJ_POWERRAIL, FBDOBJ_RETURN, FBDOBJ_JUMP, FBDOBJ_FUNCTION}) {
        // A fresh engine for each kind, so that no block or recorded event is left from the one
        // before.
        BlockFixture f;
        CNetworkWnd* network = f.engine.AddNetwork(nullptr, 3, 0, 0, 1, true);
        auto* block = new TestBlock(type, 3);
        CGraphPin* in = block->Pin(L"IN", PINDIR_INPUT);
        CGraphPin* in2 = block->Pin(L"IN2", PINDIR_INPUT);
        CGraphPin* out = block->Pin(L"OUT", PINDIR_OUTPUT);
        block->CreateEnEno();
        block->ShowEnEno(true);
        f.engine.AddBlock(network, block, true);
        block->Place(&f.engine, 4, 3, &f.pane);

        auto pointAt = [&](CGraphPin* pin) {
            // One pixel into the cell beside the pin's point, on the pin's row, in block-window pixels.
            const qe::CPoint grid = pin->GetGridPos();
            // An output's stub lies to the left of its point and begins one pixel away, so -2
            // lands inside it. An input's stub lies to the right, so 1 is enough.
            const int dx = pin->GetDirection() == PINDIR_OUTPUT ? -2 : 1;
            // The grid gives pane pixels, while pins are looked up in block-window pixels, hence
            // the conversion.
            return block->HitWindow().PaneToBlock({grid.x * f.c + dx, grid.y * f.c});
        };
        auto check = [&](const char* when) {
            for (CGraphPin* pin : {in, in2, out, block->GetEnPin(), block->GetEnoPin()}) {
                const qe::CPoint p = pointAt(pin);
                EXPECT_EQ(block->PinFromPoint(p.x, p.y), pin) << type << " " << when << " " << pin->GetName().size();
            }
        };
        check("placed");
        block->MoveTo(9, 6);
        block->LayoutPins();
        check("moved, pins laid out again");
        block->MoveTo(2, 2);
        // The hot rectangles are relative to the block's window, so they still fit after a move
        // without a new layout. In pane pixels they would have stayed behind at the old place.
        check("moved, pins not yet laid out");

        // Through the hit window: a press on a pin inside the body makes it the current pin.
        block->Relayout(network);
        block->LayoutPins();
        // EN and ENO are left out of the presses; just the three pins from the array are tried
        // here.
        for (CGraphPin* pin : {in, in2, out}) {
            const qe::CPoint p = pointAt(pin);
            // A press outside the body would go to the pane and never set the current pin, so this
            // has to hold first.
            ASSERT_TRUE(block->IsPointInBody(p.x, p.y));
            block->HitWindow().OnLButtonDown(0, p);
            EXPECT_EQ(block->GetCurrentPin(), pin) << type;
        }
    }
}

// The hit window decides by the body. A press outside goes to the pane as if the block were not
// there, and a press inside goes to the view. The two event lists show which way each message
// took.
TEST(GraphHitRouting, PressesInsideAndOutsideTheBody)
{
    BlockFixture f;
    TestBlock block(FBDOBJ_FUNCTION, 4);
    CGraphPin* in = block.Pin(L"IN", PINDIR_INPUT);
    block.Place(&f.engine, 4, 3, &f.pane);
    CGraphHitWnd& hit = block.HitWindow();
    const qe::CRect body = block.GetBodyRect();

    // Outside the body (the pin stub's area left of it): the pane gets an ordinary press at the same place.
    const qe::CPoint outside(body.left - 2, body.top + 3);
    ASSERT_FALSE(block.IsPointInBody(outside.x, outside.y));
    hit.OnLButtonDown(0x0001, outside);
    hit.OnLButtonUp(0x0001, outside);
    // The pane must get the point in its own pixels, not in those of the block's window.
    const qe::CPoint client = hit.BlockToPane(outside);
    const std::string at = std::to_string(client.x) + "," + std::to_string(client.y);
    EXPECT_EQ(f.pane.events, (std::vector<std::string>{"pane down 1 " + at, "pane up 1 " + at}));
    EXPECT_TRUE(f.view.events.empty());
    hit.OnLButtonDblClk(0, outside);
    EXPECT_TRUE(f.view.events.empty()) << "a double click outside the body only gets default processing";

    // Inside: the view hears of it; the press remembers where inside the block it started.
    const qe::CPoint inside(body.left + 5, body.top + 4);
    hit.OnLButtonDown(0, inside);
    const qe::CPoint blockOrigin = hit.BlockToPane({0, 0});
    // The remembered point is measured from the block's grid position, (4, 3) in cells, and not
    // from the corner of its window. It is therefore the point in the pane less 4c and 3c.
    EXPECT_EQ(block.GetLastMousePoint(),
              qe::CPoint(blockOrigin.x + inside.x - 4 * f.c, blockOrigin.y + inside.y - 3 * f.c));
    hit.OnLButtonUp(0, inside);
    const qe::CPoint screen = hit.BlockToScreen(inside);
    // The view gets the press in block-window pixels but the release in screen pixels. Code that
    // compares the two has to convert one of them.
    EXPECT_EQ(f.view.events, (std::vector<std::string>{
                                 "down " + std::to_string(inside.x) + "," + std::to_string(inside.y),
                                 "up " + std::to_string(screen.x) + "," + std::to_string(screen.y),
                             }));
    // Still the two events from the press outside, so neither the double click nor the press
    // inside reached the pane.
    EXPECT_EQ(f.pane.events.size(), 2u);
    EXPECT_EQ(block.GetCurrentPin(), nullptr) << "no pin under the press";
    EXPECT_TRUE(block.IsScreenPointInBody(screen));

    // The cursor over the body names the pin under it (the first pin for one-pin kinds).
    f.view.cursorAnswer = 1;
    const qe::CPoint onPin(in->GetHotRect().left + 1, in->GetHotRect().top + 1);
    ASSERT_TRUE(block.IsPointInBody(onPin.x, onPin.y));
    EXPECT_TRUE(hit.OnSetCursor(hit.BlockToScreen(onPin)));
    EXPECT_EQ(f.view.cursorPin, in);
    EXPECT_FALSE(hit.OnSetCursor(hit.BlockToScreen(outside))) << "outside the body: default processing";
    TestBlock variable(FBDOBJ_VARIABLE, 3);
    CGraphPin* only = variable.Pin(L"", PINDIR_OUTPUT);
    variable.Place(&f.engine, 20, 3, &f.pane);
    const qe::CRect vbody = variable.GetBodyRect();
    // The point is near the body's corner and not aimed at the pin. For this one-pin kind the pin
    // is named all the same.
    EXPECT_TRUE(variable.HitWindow().OnSetCursor(variable.HitWindow().BlockToScreen({vbody.left + 1, vbody.top + 1})));
    EXPECT_EQ(f.view.cursorPin, only);
    f.view.cursorAnswer = 0;
    EXPECT_FALSE(variable.HitWindow().OnSetCursor(variable.HitWindow().BlockToScreen({vbody.left + 1, vbody.top + 1})));
}

TEST(GraphHitRouting, PressOnAPinInsideTheBodySetsTheCurrentPin)
{
    BlockFixture f;
    TestBlock block(FBDOBJ_FUNCTION, 4);
    block.Pin(L"IN", PINDIR_INPUT);
    CGraphPin* name = block.Pin(L"NAMED", PINDIR_INPUT);
    block.Place(&f.engine, 4, 3, &f.pane);
    // A kind that draws pin names puts the name's box inside the body as the hot rectangle.
    const qe::CRect body = block.GetBodyRect();
    // Set after Place, because laying out the pins sets the hot rectangles too. The press below is
    // one pixel inside this box.
    name->SetHotRect({body.left + 2, body.top + 2, body.left + 30, body.top + 12});
    block.HitWindow().OnLButtonDown(0, {body.left + 3, body.top + 3});
    EXPECT_EQ(block.GetCurrentPin(), name);
}

TEST(GraphHitRouting, InPlaceEditMessages)
{
    struct Row {
        int message; // 0: WM_USER (Enter); 1, 2: WM_USER + 1 with argument 1 (Escape) or 0 (focus lost)
        // What the block answers when it is asked to commit. With false the edit must stay open,
        // so that the text is not lost.
        bool commitAnswer;
        // The calls the block should see, in order: a commit comes before closing, a cancel after
        // it.
        std::vector<std::string> edits;
        // The pane is repainted just in the rows where the edit closes.
        std::vector<std::string> pane;
        const char* why;
    };
    const Row rows[] = {
        {0, true, {"commit", "edit off"}, {"invalidate erase"}, "Enter commits and closes"},
        {0, false, {"commit"}, {}, "a refused commit leaves the edit open"},
        {1, true, {"edit off", "cancel"}, {"invalidate erase"}, "Escape closes and cancels"},
        {2, true, {}, {}, "losing the focus leaves the edit open"},
    };
    for (const Row& row : rows) {
        // A new fixture for each row, so that the event lists start empty.
        BlockFixture f;
        TestBlock block(FBDOBJ_CONST);
        block.Place(&f.engine, 2, 2, &f.pane);
        block.commitAnswer = row.commitAnswer;
        const long answer =
            row.message == 0 ? block.HitWindow().OnEditCommit() : block.HitWindow().OnEditEnd(row.message == 1 ? 1 : 0);
        // The handlers answer 0 even when the commit is refused, so the outcome can be seen in the
        // block's edits alone.
        EXPECT_EQ(answer, 0);
        EXPECT_EQ(block.edits, row.edits) << row.why;
        EXPECT_EQ(f.pane.events, row.pane) << row.why;
    }
}

// A block without a hit window, an engine or a network, and a hit window without a block, must
// report a program error and give a neutral answer instead of failing.
TEST(GraphHitRouting, MissingCollaboratorsAreReported)
{
    // Created first, so that it is already collecting when the first faulty call is made.
    ProgramErrorCatcher errors;
    TestBlock block(FBDOBJ_FUNCTION);
    EXPECT_FALSE(block.CreateHitWindow(nullptr));
    CGraphHitWnd lonely;
    lonely.OnLButtonDown(0, {1, 1});
    EXPECT_FALSE(lonely.OnSetCursor({1, 1}));
    // Without an engine there is no cell size to divide by, so the offset is zero.
    EXPECT_EQ(block.PointToGridOffset(1, 1), qe::CSize(0, 0));
    EXPECT_FALSE(block.MoveTo(4, 4));
    block.Relayout(nullptr);
    EXPECT_EQ(block.GetBodyRows(), 0);
    // The total over the whole test. A call above that starts or stops reporting changes it, so
    // the number has to be kept in step with them.
    EXPECT_EQ(errors.texts.size(), 6u);
}
