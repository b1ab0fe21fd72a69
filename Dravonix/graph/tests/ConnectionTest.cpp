// Wires and junctions: chaining, direction, moving ends, insertion points, cutting, joining, junction sides,
// drawing and the hand-over to the model.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/tests/GraphFixtures.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

using namespace graphtest;

namespace {

using Segs = std::vector<std::array<int, 4>>;

// Copies the segments into plain arrays, so one EXPECT_EQ compares number, order, direction and
// coordinates together. {0, 0, 3, 0} and {3, 0, 0, 0} count as different here, which is what the
// chaining and direction tests rely on.
Segs SegmentsOf(const CConnection& wire)
{
    Segs out;
    for (const auto& s : wire.Segments().Items())
        out.push_back({s->x1, s->y1, s->x2, s->y2});
    return out;
}

// Replaces the geometry and leaves the two ends alone. The pieces go in exactly as given, neither
// sorted nor turned, so a test can hand over a disordered wire.
void SetSegments(CConnection& wire, const Segs& segs)
{
    wire.Segments().RemoveAll();
    for (const auto& s : segs)
        wire.AddSegment(false, s[0], s[1], s[2], s[3]);
}

// The pin belongs to no block, so its grid position is set by hand instead of coming from a
// block's layout. The caller owns it.
std::unique_ptr<CGraphPin> MakePin(const wchar_t* name, int direction, int x, int y)
{
    auto pin = std::make_unique<CGraphPin>();
    pin->SetName(name);
    pin->SetDirection(direction);
    pin->SetGridPos(x, y);
    return pin;
}

// A wire between two pins (either may be null: a free end at the point) along the given segments.
CConnection* Wire(CGraphPin* from, qe::CPoint fromPoint, CGraphPin* to, qe::CPoint toPoint, const Segs& segs)
{
    // The caller owns the result and either wraps it in a unique_ptr or hands it to a list.
    auto* wire = new CConnection;
    if (from)
        wire->AttachPin(wire->Source(), from);
    else
        wire->Source().point = fromPoint;
    if (to)
        wire->AttachPin(wire->Destination(), to);
    else
        wire->Destination().point = toPoint;
    SetSegments(*wire, segs);
    // Comes last because turning a wire round needs both ends and all segments in place. A wire
    // given as input to output comes back with its ends swapped, so source and destination may
    // differ from the arguments.
    wire->NormalizeDirection();
    return wire;
}

} // namespace

// Chain follows the pieces from a start point. In the first case it finds {0, 0, 2, 0} at (0, 0),
// goes on through (2, 0) and (5, 0) to (9, 0), drops the piece of length zero and merges the rest
// into one. In the third case {3, 0, 0, 0} touches the start with its second point, so it is
// turned before {3, 4, 3, 0} is turned and added.
TEST(Wire, ChainingTable)
{
    struct Case {
        const char* what;
        Segs in;
        // The grid point where the chain begins. It is passed to Chain directly, so the wire needs
        // no ends in this test.
        qe::CPoint start;
        Segs out;
    } cases[] = {
        {"three collinear pieces merge, zero-length pieces go",
         {{2, 0, 5, 0}, {0, 0, 2, 0}, {5, 0, 9, 0}, {9, 0, 9, 0}},
         {0, 0},
         {{0, 0, 9, 0}}},
        {"a piece that does not touch the chain stays in front",
         {{3, 0, 3, 4}, {20, 20, 20, 25}, {0, 0, 3, 0}},
         {0, 0},
         {{20, 20, 20, 25}, {0, 0, 3, 0}, {3, 0, 3, 4}}},
        {"reversed pieces turn round", {{3, 4, 3, 0}, {3, 0, 0, 0}}, {0, 0}, {{0, 0, 3, 0}, {3, 0, 3, 4}}},
        {"no piece touches the start: unchanged", {{5, 5, 9, 5}}, {0, 0}, {{5, 5, 9, 5}}},
    };
    for (const Case& c : cases) {
        CConnection wire;
        SetSegments(wire, c.in);
        wire.Segments().Chain(c.start);
        EXPECT_EQ(SegmentsOf(wire), c.out) << c.what;
    }
}

// The wire is given from the input at (10, 0) to the output at (0, 3). Normalising swaps the ends
// and walks the same path from (0, 3): right to x = 5, up to row 0, right to x = 10. The corners
// stay where they were; just the order and direction of the pieces change.
TEST(Wire, InputToOutputSwapsEndsAndValidates)
{
    auto in = MakePin(L"IN", PINDIR_INPUT, 10, 0);
    auto out = MakePin(L"Q", PINDIR_OUTPUT, 0, 3);
    std::unique_ptr<CConnection> wire(Wire(in.get(), {}, out.get(), {}, {{10, 0, 5, 0}, {5, 0, 5, 3}, {5, 3, 0, 3}}));
    EXPECT_EQ(wire->GetFirstEnd(), out.get());
    EXPECT_EQ(wire->Source().kind, CONNEND_OUTPUT);
    EXPECT_EQ(wire->GetSecondEnd(), in.get());
    EXPECT_EQ(SegmentsOf(*wire), (Segs{{0, 3, 5, 3}, {5, 3, 5, 0}, {5, 0, 10, 0}})) << "re-chained from the output";
    EXPECT_EQ(wire->GetDrawState(), CONNSTATE_NORMAL);
    EXPECT_FALSE(wire->HasError());

    // Two outputs: an error; one end moved to an input and revalidated: normal.
    auto out2 = MakePin(L"Q2", PINDIR_OUTPUT, 10, 0);
    // The destination has no object, just the point (0, 9). That missing end, not the lack of
    // segments, is what the last check of this test reads as an open wire.
    std::unique_ptr<CConnection> bad(Wire(out.get() == nullptr ? nullptr : out2.get(), {}, nullptr, {0, 9}, {}));
    CConnection twoOutputs;
    twoOutputs.AttachPin(twoOutputs.Source(), out2.get());
    auto out3 = MakePin(L"Q3", PINDIR_OUTPUT, 20, 0);
    twoOutputs.AttachPin(twoOutputs.Destination(), out3.get());
    twoOutputs.AddSegment(true, 10, 0, 20, 0);
    // Swapping cannot help when both ends are outputs, so normalising leaves the wire in the error
    // state.
    twoOutputs.NormalizeDirection();
    EXPECT_TRUE(twoOutputs.HasError());
    EXPECT_EQ(twoOutputs.GetDrawState(), CONNSTATE_ERROR);
    out3->SetDirection(PINDIR_INPUT);
    // The end keeps a kind of its own beside the pin's direction. Both are changed to input before
    // Validate, so that end and pin agree when the state is worked out again.
    twoOutputs.Destination().kind = PINDIR_INPUT;
    twoOutputs.Validate();
    EXPECT_EQ(twoOutputs.GetDrawState(), CONNSTATE_NORMAL);
    EXPECT_EQ(bad->GetDrawState(), CONNSTATE_OPEN) << "a missing end";
}

// Moving an end must keep the pieces horizontal or vertical and leave the far end in place. In the
// third case the first piece goes from row 0 to row 2 as a whole, and the vertical piece then runs
// from 2 to 5 instead of 0 to 5. In the first case the only piece ends at the fixed destination
// and cannot move, so {0, 2, 0, 0} is put in front of it.
TEST(Wire, MoveEndTable)
{
    struct Case {
        const char* what;
        Segs in;
        // The new place of the source in absolute grid cells, not a distance.
        qe::CPoint to;
        Segs out;
    } cases[] = {
        {"one horizontal piece, source down by two: a vertical piece first", {{0, 0, 6, 0}}, {0, 2},
         {{0, 2, 0, 0}, {0, 0, 6, 0}}},
        {"vertical first piece moved right by three: whole, the next one stretches",
         {{0, 0, 0, 3}, {0, 3, 6, 3}},
         {3, 0},
         {{3, 0, 3, 3}, {3, 3, 6, 3}}},
        {"horizontal first piece moved down: it moves whole, the vertical one shortens",
         {{0, 0, 4, 0}, {4, 0, 4, 5}, {4, 5, 9, 5}},
         {0, 2},
         {{0, 2, 4, 2}, {4, 2, 4, 5}, {4, 5, 9, 5}}},
    };
    for (const Case& c : cases) {
        // The pins are put on the first and last points of the path, so ends and segments agree
        // before the move.
        auto src = MakePin(L"Q", PINDIR_OUTPUT, c.in.front()[0], c.in.front()[1]);
        auto dst = MakePin(L"IN", PINDIR_INPUT, c.in.back()[2], c.in.back()[3]);
        std::unique_ptr<CConnection> wire(Wire(src.get(), {}, dst.get(), {}, c.in));
        // The pin tells MoveEnd which of the two ends to move.
        wire->MoveEnd(src.get(), c.to.x, c.to.y);
        EXPECT_EQ(SegmentsOf(*wire), c.out) << c.what;
        // The point stored in the end has to follow the segments, or later steps would start from
        // the old place.
        EXPECT_EQ(wire->Source().point, c.to) << c.what;
        // Both ends hold pins, so null matches neither. The far-off target (50, 50) would make a
        // mistaken move plain to see.
        wire->MoveEnd(nullptr, 50, 50);
        EXPECT_EQ(SegmentsOf(*wire), c.out) << "an object that is neither end changes nothing";
    }
}

// With one horizontal piece of length 8 the point lies two cells from the chosen end: x = 2 from
// the source, x = 6 from the destination. At length 3 it is the midpoint, 3 / 2 = 1 in whole
// cells. For the path of three pieces the answers are the two ends of the horizontal middle piece:
// (5, 2) for side 0 and (0, 2) for side 1.
TEST(Wire, InsertPointMidpointAndHits)
{
    struct Case {
        Segs segs;
        // 0 measures from the source, 1 from the destination.
        int side;
        // (-1, -1) means that the wire offers no insertion point.
        qe::CPoint expected;
    } cases[] = {
        {{{0, 0, 3, 0}}, 0, {1, 0}},  // length 3: the midpoint
        {{{0, 0, 8, 0}}, 0, {2, 0}},  // length 8: two cells in from the source
        {{{0, 0, 8, 0}}, 1, {6, 0}},  // ... or from the destination
        {{{0, 0, 0, 5}}, 0, {-1, -1}}, // vertical single segment
        {{{0, 0, 1, 0}}, 0, {-1, -1}}, // too short
        {{{0, 0, 0, 2}, {0, 2, 5, 2}, {5, 2, 5, 4}}, 0, {5, 2}},
        {{{0, 0, 0, 2}, {0, 2, 5, 2}, {5, 2, 5, 4}}, 1, {0, 2}},
    };
    for (const Case& c : cases) {
        CConnection wire;
        SetSegments(wire, c.segs);
        EXPECT_EQ(wire.GetInsertPoint(c.side), c.expected);
    }
    // The midpoint must not depend on the direction of the piece: 9 to 5 and 5 to 9 both give 7.
    SEGMENT s{9, 0, 5, 0};
    EXPECT_EQ(s.GetMidPoint().x, 7);
    s = SEGMENT{5, 0, 9, 0};
    EXPECT_EQ(s.GetMidPoint().x, 7);
    CConnection wire;
    SetSegments(wire, {{2, 4, 9, 4}});
    // The hit test works in whole grid cells without tolerance. The wire covers columns 2 to 9 on
    // row 4, so column 10 and row 3 both miss.
    EXPECT_EQ(wire.ObjectAt(5, 4), &wire);
    EXPECT_EQ(wire.ObjectAt(5, 3), nullptr) << "one row above misses";
    EXPECT_EQ(wire.ObjectAt(10, 4), nullptr);
}

namespace {
// Lines with their pen style and colour.
class PenRecordingDC : public SharedRecordingDC {
public:
    // Polylines and ellipses share this list in the order they are drawn, so an index also tells
    // what was painted first.
    std::vector<std::string> lines;
    // Notes just the first and last point of the line, which is enough for straight pieces, then
    // passes the call on so that the base class still does its own part.
    void DevPolyline(const std::vector<qe::CPoint>& pts, const qe::DevPen& pen, int rop2) override
    {
        std::ostringstream o;
        // The colour is written in hex without leading zeros: 0x0000AA becomes "aa". The checks
        // below that compare the first 14 characters, as in "112233 style 0", therefore need
        // colours of six digits.
        o << std::hex << pen.color << std::dec << " style " << pen.style << " " << pts.front().x << ","
          << pts.front().y << "-" << pts.back().x << "," << pts.back().y;
        lines.push_back(o.str());
        SharedRecordingDC::DevPolyline(pts, pen, rop2);
    }
    void DevEllipse(const qe::CRect& r, const qe::DevPen& pen, const qe::DevBrush& brush, int rop2) override
    {
        std::ostringstream o;
        // An ellipse is noted with its fill colour; the pen is left out.
        o << "ellipse " << std::hex << brush.color << std::dec << " " << r.left << "," << r.top << "," << r.right
          << "," << r.bottom;
        lines.push_back(o.str());
        SharedRecordingDC::DevEllipse(r, pen, brush, rop2);
    }
};
} // namespace

// Drawing a wire depends on what was drawn before. A selected wire gets a halo of two lines
// beneath its own line, and the first draw after deselecting paints those two lines over in white.
// The three blocks below must therefore run in this order.
TEST(Wire, DrawingColoursHaloAndErase)
{
    EngineFixture f;
    const int c = f.engine.GetGridCellSize().cx;
    f.engine.GetSettings().m_connectColor = 0x112233;
    f.engine.GetSettings().m_selConnectionColor = 0x10C8F0; // channels 0xF0, 0xC8, 0x10
    auto out = MakePin(L"Q", PINDIR_OUTPUT, 0, 1);
    auto in = MakePin(L"IN", PINDIR_INPUT, 4, 1);
    std::unique_ptr<CConnection> wire(Wire(out.get(), {}, in.get(), {}, {{0, 1, 4, 1}}));
    // The owner gives the wire access to the settings and the cell size. The wire is declared
    // after the fixture, so it is destroyed before the engine it points to.
    wire->SetOwner(&f.engine);
    {
        PenRecordingDC dc;
        wire->DrawConnection(&dc);
        ASSERT_EQ(dc.lines.size(), 1u);
        EXPECT_EQ(dc.lines[0].substr(0, 14), "112233 style 0") << "normal colour from the settings at the draw";
    }
    wire->Select(1);
    // The qualified name calls the base class's version directly, whatever CConnection itself
    // declares under that name. The wire is now selected and in error at once.
    wire->CGraphObj::SetError(true);
    {
        PenRecordingDC dc;
        wire->DrawConnection(&dc);
        // Two halo lines come first, then the wire itself, so its own colour ends up on top. The
        // first halo line lies one pixel above the wire: the pins are on row 1, so the wire is at
        // y = c and the halo at c - 1.
        ASSERT_EQ(dc.lines.size(), 3u);
        // Halo: each channel + 100 capped at 255: F0 -> FF, C8 -> FF, 10 -> 74; dotted while in error.
        EXPECT_EQ(dc.lines[0], "74ffff style 2 0," + std::to_string(c - 1) + "-" + std::to_string(4 * c) + "," +
                                   std::to_string(c - 1));
        EXPECT_EQ(dc.lines[1].substr(0, 14), "74ffff style 2");
        EXPECT_EQ(dc.lines[2].substr(0, 14), "10c8f0 style 2");
    }
    wire->Select(0);
    {
        PenRecordingDC dc;
        wire->DrawConnection(&dc);
        ASSERT_EQ(dc.lines.size(), 3u);
        // The wire is still in error, yet the white lines are solid. A solid line covers the dots
        // of the old halo whatever their phase.
        EXPECT_EQ(dc.lines[0].substr(0, 14), "ffffff style 0") << "the halo is erased in white";
        EXPECT_EQ(dc.lines[1].substr(0, 14), "ffffff style 0");
        // Nothing changed between the two draws, so this one shows that the wire forgets the old
        // halo once it has been painted over.
        PenRecordingDC again;
        wire->DrawConnection(&again);
        EXPECT_EQ(again.lines.size(), 1u) << "only once";
    }
}

// The dot shows its state by colour and size: error colour with one wire, connection colour with
// two, and a larger dot in another colour while selected.
TEST(Junction, DotRadiusAndColour)
{
    EngineFixture f;
    const int c = f.engine.GetGridCellSize().cx;
    // Two clearly different colours, so the recorded text tells which setting was used: "aa" or
    // "bb00".
    f.engine.GetSettings().m_errorColor = 0x0000AA;
    f.engine.GetSettings().m_connectColor = 0x00BB00;
    CCrossConnection dot;
    dot.SetOwner(&f.engine);
    dot.MoveTo(2, 3);
    auto w1 = std::make_unique<CConnection>();
    w1->Source().point = {2, 3};
    w1->AddSegment(true, 2, 3, 6, 3);
    ASSERT_TRUE(dot.Attach(w1.get(), CROSSSIDE_CHOOSE));
    // Takes the last shape drawn. An empty record gives an empty string, so a dot that draws
    // nothing fails the comparison instead of reading past an empty list.
    auto ellipse = [&](const CCrossConnection& d) {
        PenRecordingDC dc;
        const_cast<CCrossConnection&>(d).Draw(&dc, 0);
        return dc.lines.empty() ? std::string() : dc.lines.back();
    };
    // The expected circle around the dot's pixel position (2c, 3c). Radius 2 gives a box from 2c -
    // 2 to 2c + 2.
    auto rect = [&](int r, const char* colour) {
        return std::string("ellipse ") + colour + " " + std::to_string(2 * c - r) + "," + std::to_string(3 * c - r) +
               "," + std::to_string(2 * c + r) + "," + std::to_string(3 * c + r);
    };
    EXPECT_EQ(ellipse(dot), rect(2, "aa")) << "one wire: the error colour";
    auto w2 = std::make_unique<CConnection>();
    // This wire arrives, so its destination lies on the dot; the first one leaves, so its source
    // does. The dot takes both.
    w2->Destination().point = {2, 3};
    w2->AddSegment(true, 0, 3, 2, 3);
    ASSERT_TRUE(dot.Attach(w2.get(), CROSSSIDE_CHOOSE));
    EXPECT_EQ(ellipse(dot), rect(2, "bb00"));
    dot.Select(1);
    // Twice the radius of 5 that a selected dot is drawn with.
    EXPECT_EQ(dot.GetDotRect().Width(), 10);
    EXPECT_EQ(ellipse(dot), rect(5, "ff0000")) << "selected: radius 5";
    dot.Select(0);
    EXPECT_EQ(ellipse(dot), rect(2, "bb00"));
}

// With CROSSSIDE_CHOOSE the junction picks the side from the course of the wire and from what is
// still free. A wire leaving to the right tries right, then top, then bottom, while one arriving
// from the left accepts the left side alone.
TEST(Junction, ChooseSideOrder)
{
    CCrossConnection dot;
    dot.MoveTo(5, 5);
    // Holding the wires by pointer keeps their addresses valid for the junction while the vector
    // grows.
    std::vector<std::unique_ptr<CConnection>> wires;
    auto leaving = [&](int x2, int y2) {
        wires.push_back(std::make_unique<CConnection>());
        CConnection* w = wires.back().get();
        w->Source().point = {5, 5};
        w->Destination().point = {x2, y2};
        w->AddSegment(false, 5, 5, x2, y2);
        return w;
    };
    // The three wires have the same geometry, so the different sides can come just from those
    // already taken.
    for (int expected : {CROSSSIDE_RIGHT, CROSSSIDE_TOP, CROSSSIDE_BOTTOM}) {
        CConnection* w = leaving(9, 5);
        ASSERT_TRUE(dot.Attach(w, CROSSSIDE_CHOOSE));
        EXPECT_EQ(dot.SideOf(w), expected);
    }
    CConnection* fourth = leaving(9, 5);
    // The left side is still free, but a wire that leaves to the right is not put there.
    EXPECT_FALSE(dot.Attach(fourth, CROSSSIDE_CHOOSE)) << "right, top and bottom taken";
    EXPECT_EQ(fourth->GetFirstEnd(), nullptr) << "the refused wire's end is as it was";

    CCrossConnection other;
    other.MoveTo(5, 5);
    auto arriving = std::make_unique<CConnection>();
    arriving->Destination().point = {5, 5};
    arriving->AddSegment(false, 0, 5, 5, 5);
    // The blocker starts at the junction and runs left, so it takes the left side and leaves the
    // arriving wire no choice.
    auto blocker = std::make_unique<CConnection>();
    blocker->Source().point = {5, 5};
    blocker->AddSegment(false, 5, 5, 0, 5);
    ASSERT_TRUE(other.Attach(blocker.get(), CROSSSIDE_CHOOSE));
    EXPECT_EQ(other.SideOf(blocker.get()), CROSSSIDE_LEFT);
    EXPECT_FALSE(other.Attach(arriving.get(), CROSSSIDE_CHOOSE)) << "arriving from the left: only the left side";
}

// A side named by the caller is used as it is. The first wire runs to the right and is still put
// on the left side, and an occupied side is never handed over.
TEST(Junction, AttachRefusesAnOccupiedSide)
{
    CCrossConnection dot;
    dot.MoveTo(5, 5);
    auto first = std::make_unique<CConnection>();
    first->Source().point = {5, 5};
    first->AddSegment(false, 5, 5, 9, 5);
    ASSERT_TRUE(dot.Attach(first.get(), CROSSSIDE_LEFT));
    auto second = std::make_unique<CConnection>();
    second->Source().point = {5, 5};
    second->AddSegment(false, 5, 5, 0, 5);
    EXPECT_FALSE(dot.Attach(second.get(), CROSSSIDE_LEFT));
    EXPECT_EQ(second->GetFirstEnd(), nullptr) << "the refused wire names no junction";
    EXPECT_EQ(dot.GetSideWire(CROSSSIDE_LEFT), first.get()) << "the holder keeps its side";
    EXPECT_EQ(first->GetFirstEnd(), &dot);
    // The top side is free here, so the refusal is due to the wire being attached already. One
    // wire cannot hold two sides.
    EXPECT_FALSE(dot.Attach(first.get(), CROSSSIDE_TOP)) << "already listed";
    // A refusal leaves nothing behind, so the same wire can be attached to a free side afterwards.
    EXPECT_TRUE(dot.Attach(second.get(), CROSSSIDE_TOP));
    EXPECT_FALSE(dot.HasError());
}

// The cut at (4, 3) falls inside the vertical piece from (4, 0) to (4, 6) and divides it into 0 to
// 3 and 3 to 6. The old wire keeps the source part, and the new one takes the rest together with
// the destination pin.
TEST(Junction, CutInsideTheSecondSegment)
{
    auto out = MakePin(L"Q", PINDIR_OUTPUT, 0, 0);
    auto in = MakePin(L"IN", PINDIR_INPUT, 10, 6);
    std::unique_ptr<CConnection> wire(Wire(out.get(), {}, in.get(), {}, {{0, 0, 4, 0}, {4, 0, 4, 6}, {4, 6, 10, 6}}));
    // SplitAt hands the new wire to the caller, who has to own it.
    std::unique_ptr<CConnection> fresh(wire->SplitAt(4, 3));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(SegmentsOf(*wire), (Segs{{0, 0, 4, 0}, {4, 0, 4, 3}}));
    EXPECT_EQ(SegmentsOf(*fresh), (Segs{{4, 3, 4, 6}, {4, 6, 10, 6}}));
    EXPECT_EQ(fresh->GetSecondEnd(), in.get());
    // The pin's own link must move to the new wire as well, or it would still name a wire that no
    // longer reaches it.
    EXPECT_EQ(in->GetConnection(), fresh.get());
    EXPECT_EQ(out->GetConnection(), wire.get());
    EXPECT_EQ(wire->GetSecondEnd(), nullptr);
    EXPECT_EQ(wire->SplitAt(20, 20), nullptr) << "a point off the wire";
}

// The wires meet at (5, 0), where the first has its free destination and the second its free
// source. The joined wire takes the two pins as its ends and all three pieces in order. Nothing
// merges, because the pieces that touch there run in different directions.
TEST(Junction, JoinAtRightEndsNormalisedByPins)
{
    auto out = MakePin(L"Q", PINDIR_OUTPUT, 0, 0);
    auto in = MakePin(L"IN", PINDIR_INPUT, 2, 3);
    CConnectionList list;
    CConnection* a = Wire(out.get(), {}, nullptr, {5, 0}, {{0, 0, 5, 0}});
    CConnection* b = Wire(nullptr, {5, 0}, in.get(), {}, {{5, 0, 5, 3}, {5, 3, 2, 3}});
    list.Add(a, true);
    list.Add(b, true);
    // From here on just the returned pointer is used, since the list holds one wire where it held
    // two.
    CConnection* joined = list.Join(a, b);
    ASSERT_TRUE(joined);
    EXPECT_EQ(list.GetSize(), 1);
    EXPECT_EQ(joined->GetFirstEnd(), out.get());
    EXPECT_EQ(joined->GetSecondEnd(), in.get());
    EXPECT_EQ(SegmentsOf(*joined), (Segs{{0, 0, 5, 0}, {5, 0, 5, 3}, {5, 3, 2, 3}}));
    EXPECT_EQ(out->GetConnection(), joined);
    EXPECT_EQ(in->GetConnection(), joined);

    CConnection* apart = Wire(nullptr, {30, 30}, nullptr, {40, 30}, {{30, 30, 40, 30}});
    list.Add(apart, true);
    // The gap between (2, 3) and (30, 30) makes Join give null. Both wires stay in the list, hence
    // the size of 2 below.
    EXPECT_EQ(list.Join(joined, apart), nullptr) << "wires that do not meet";
    EXPECT_EQ(list.GetSize(), 2);
}

// The landing wire ends at (8, 5) but runs on top of the other wire from x = 10 to x = 8. Instead
// of a junction at (8, 5), the landing is cut back to the corner (10, 5), and the other wire is
// divided there. No stretch is then covered by two wires.
TEST(Junction, LandingWireAlongAnotherIsTrimmed)
{
    auto out = MakePin(L"Q", PINDIR_OUTPUT, 0, 5);
    auto in = MakePin(L"IN", PINDIR_INPUT, 10, 9);
    std::unique_ptr<CConnection> wire(Wire(out.get(), {}, in.get(), {}, {{0, 5, 10, 5}, {10, 5, 10, 9}}));
    auto from = MakePin(L"Q2", PINDIR_OUTPUT, 14, 1);
    std::unique_ptr<CConnection> landing(Wire(from.get(), {}, nullptr, {8, 5}, {{14, 1, 14, 5}, {14, 5, 8, 5}}));
    // Set by hand to the state of a wire dropped onto another: the destination names the wire it
    // landed on.
    landing->Destination().object = wire.get();
    std::unique_ptr<CConnection> piece(wire->SplitForJunction(landing.get(), 8, 5));
    ASSERT_TRUE(piece);
    EXPECT_EQ(landing->Destination().point, qe::CPoint(10, 5)) << "ends where the overlapped segment ends";
    EXPECT_EQ(SegmentsOf(*landing), (Segs{{14, 1, 14, 5}, {14, 5, 10, 5}}));
    EXPECT_EQ(SegmentsOf(*wire), (Segs{{0, 5, 10, 5}}));
    EXPECT_EQ(SegmentsOf(*piece), (Segs{{10, 5, 10, 9}}));
    // Taken back before the wires are destroyed, so no destructor finds a wire in the place of an
    // end object.
    landing->Destination().object = nullptr;
}

// Here the overlapped piece ends at the input pin itself, so there is no corner to trim to. The
// landing keeps (8, 5) and its last stretch moves from row 5 to row 4: down to (14, 4), left to
// (8, 4), then down onto the wire.
TEST(Junction, LandingAlongAPinToPinWireDetoursAside)
{
    auto out = MakePin(L"Q", PINDIR_OUTPUT, 0, 5);
    auto in = MakePin(L"IN", PINDIR_INPUT, 10, 5);
    std::unique_ptr<CConnection> wire(Wire(out.get(), {}, in.get(), {}, {{0, 5, 10, 5}}));
    auto from = MakePin(L"Q2", PINDIR_OUTPUT, 14, 2);
    std::unique_ptr<CConnection> landing(Wire(from.get(), {}, nullptr, {8, 5}, {{14, 2, 14, 5}, {14, 5, 8, 5}}));
    landing->Destination().object = wire.get();
    std::unique_ptr<CConnection> piece(wire->SplitForJunction(landing.get(), 8, 5));
    ASSERT_TRUE(piece);
    // Puts the pieces in order from the output Q2 before they are compared.
    landing->NormalizeDirection();
    EXPECT_EQ(landing->Destination().point, qe::CPoint(8, 5)) << "the landing point stays";
    EXPECT_EQ(SegmentsOf(*landing), (Segs{{14, 2, 14, 4}, {14, 4, 8, 4}, {8, 4, 8, 5}}))
        << "one row above the wire, then down onto it";
    EXPECT_EQ(SegmentsOf(*wire), (Segs{{0, 5, 8, 5}}));
    EXPECT_EQ(SegmentsOf(*piece), (Segs{{8, 5, 10, 5}}));
    landing->Destination().object = nullptr;
}

// A wire must leave the dot on the side it is attached to, even if the dot moves in line with the
// wire. Both wires run to the right but sit on the top side, so after the move each has to start
// with a piece going up.
TEST(Junction, MovedDotWiresLeaveOnTheirSide)
{
    CCrossConnection dot;
    dot.MoveTo(5, 5);
    auto in = MakePin(L"IN", PINDIR_INPUT, 12, 5);
    auto top = std::make_unique<CConnection>();
    top->Source().point = {5, 5};
    top->AttachPin(top->Destination(), in.get());
    top->AddSegment(true, 5, 5, 12, 5);
    ASSERT_TRUE(dot.Attach(top.get(), CROSSSIDE_TOP));
    dot.MoveTo(5, 6);
    // MoveTo moves the dot, and this second step brings the wires after it.
    dot.MoveAttachedEnds();
    EXPECT_EQ(SegmentsOf(*top), (Segs{{5, 6, 5, 5}, {5, 5, 12, 5}})) << "up by one row, then along";

    // Moved sideways: the horizontal piece on the top side runs one row above its former course.
    dot.MoveTo(6, 6);
    CCrossConnection other;
    other.MoveTo(5, 5);
    auto in2 = MakePin(L"IN2", PINDIR_INPUT, 12, 5);
    auto wire = std::make_unique<CConnection>();
    wire->Source().point = {5, 5};
    wire->AttachPin(wire->Destination(), in2.get());
    wire->AddSegment(true, 5, 5, 12, 5);
    ASSERT_TRUE(other.Attach(wire.get(), CROSSSIDE_TOP));
    other.MoveTo(6, 5);
    other.MoveAttachedEnds();
    // The pin is still on row 5, so the wire goes up to row 4, along to x = 12 and down again. A
    // straight line from (6, 5) to (12, 5) would leave on the right side instead of the top.
    EXPECT_EQ(SegmentsOf(*wire), (Segs{{6, 5, 6, 4}, {6, 4, 12, 4}, {12, 4, 12, 5}}));
}

TEST(Junction, ModelCrossAndWireEnds)
{
    CCrossConnection dot;
    dot.MoveTo(5, 5);
    dot.SetNumber(0);
    auto left = std::make_unique<CConnection>();
    left->Destination().point = {5, 5};
    left->AddSegment(true, 0, 5, 5, 5);
    left->SetNumber(4);
    auto right = std::make_unique<CConnection>();
    right->Source().point = {5, 5};
    right->AddSegment(true, 5, 5, 9, 5);
    right->SetNumber(7);
    // AttachAll finds the sides itself: the arriving wire goes to the left, the leaving one to the
    // right.
    ASSERT_TRUE(dot.AttachAll(left.get(), right.get()));
    CPlcFBDCross cross;
    ASSERT_TRUE(dot.ToPlcObject(&cross));
    EXPECT_EQ(cross.GetSideWire(CPlcFBDCross::Left), 4u);
    EXPECT_EQ(cross.GetSideWire(CPlcFBDCross::Right), 7u);
    // An empty side is written as 0. The wires carry 4 and 7, so neither can be mistaken for it.
    EXPECT_EQ(cross.GetSideWire(CPlcFBDCross::Top), 0u);
    EXPECT_EQ(cross.GetSideWire(CPlcFBDCross::Bottom), 0u);
    EXPECT_EQ(cross.GetIdentity(), L"I:0");

    // A wire from a function block's output to the dot.
    EngineFixture f;
    auto* block = new TestBlock(FBDOBJ_FUNCTIONBLOCK);
    block->SetSecondText(L"T1");
    CGraphPin* q = block->Pin(L"Q", PINDIR_OUTPUT);
    block->Place(&f.engine, 0, 5);
    // Declared after the fixture, so the block is destroyed before its engine.
    std::unique_ptr<TestBlock> owner(block);
    left->AttachPin(left->Source(), q);
    // The old piece began at (0, 5) and need not fit the pin's place, so the path is laid anew
    // from the pin to the dot.
    left->Segments().RemoveAll();
    left->AddRoute(q->GetGridPos(), {5, 5});
    left->NormalizeDirection();
    CPlcFBDConnection model;
    ASSERT_TRUE(left->ToPlcObject(&model));
    EXPECT_EQ(model.GetSource().element, L"FB:T1");
    EXPECT_EQ(model.GetSource().kind, 2);
    EXPECT_EQ(model.GetSource().reference, L"Q");
    EXPECT_EQ(model.GetDestination().element, L"I:0");
    EXPECT_EQ(model.GetDestination().kind, 3);
    // At a junction the reference is the side the wire is attached to, where the block's end gives
    // the pin's name.
    EXPECT_EQ(model.GetDestination().reference, L"left");
    EXPECT_EQ(model.GetNumber(), 4u);
    ASSERT_FALSE(model.GetPoints().empty());
    EXPECT_EQ(model.GetPoints().front(), CPlcFBDConnection::PackPoint(q->GetGridPos().x, 5));
    EXPECT_EQ(model.GetPoints().back(), CPlcFBDConnection::PackPoint(5, 5));
    EXPECT_FALSE(left->ToPlcObject(nullptr));
    left.reset(); // before the block and its pin
}

// The SFC hand-over: number, points and both ends (reference, pin direction, pin name) into the SFC model's
// wire; an FBD model wire is refused, as the FBD hand-over refuses an SFC one.
TEST(Connection, SfcModelWire)
{
    EngineFixture f;
    auto* from = new TestBlock(FBDOBJ_FUNCTION);
    from->SetNumber(2);
    CGraphPin* out = from->Pin(L"OUT", PINDIR_OUTPUT);
    from->Place(&f.engine, 0, 3);
    auto* to = new TestBlock(FBDOBJ_FUNCTION);
    to->SetNumber(3);
    CGraphPin* in = to->Pin(L"IN", PINDIR_INPUT);
    to->Place(&f.engine, 10, 6);
    std::unique_ptr<TestBlock> ownFrom(from), ownTo(to);
    auto wire = std::make_unique<CConnection>();
    ASSERT_TRUE(wire->Connect(out, in));
    // Cleared first, so the route is not added to pieces that Connect may have laid.
    wire->Segments().RemoveAll();
    wire->AddRoute(out->GetGridPos(), in->GetGridPos());
    wire->NormalizeDirection();
    wire->SetNumber(5);

    CPlcSFCConnection model;
    ASSERT_TRUE(wire->ToSfcObject(&model));
    EXPECT_EQ(model.GetNumber(), 5u);
    EXPECT_TRUE(model.IsValid());
    // The function's identity is built from its number, 2. In this model the reference names the
    // block and the pin's name has a field of its own, while the FBD model uses element and
    // reference for the two.
    EXPECT_EQ(model.GetSource().reference, L"F:2");
    EXPECT_EQ(model.GetSource().kind, PINDIR_OUTPUT);
    EXPECT_EQ(model.GetSource().name, L"OUT");
    EXPECT_EQ(model.GetDestination().reference, L"F:3");
    EXPECT_EQ(model.GetDestination().kind, PINDIR_INPUT);
    EXPECT_EQ(model.GetDestination().name, L"IN");
    ASSERT_GE(model.GetPoints().size(), 2u);
    // The SFC wire packs its points in the same way as the FBD wire, so the FBD class's PackPoint
    // serves for the comparison.
    EXPECT_EQ(model.GetPoints().front(), CPlcFBDConnection::PackPoint(out->GetGridPos().x, out->GetGridPos().y));
    EXPECT_EQ(model.GetPoints().back(), CPlcFBDConnection::PackPoint(in->GetGridPos().x, in->GetGridPos().y));

    CPlcFBDConnection fbd;
    EXPECT_FALSE(wire->ToSfcObject(&fbd));
    EXPECT_FALSE(wire->ToPlcObject(&model));
    // Ends the wire while the blocks with its pins still exist.
    wire.reset();
}
