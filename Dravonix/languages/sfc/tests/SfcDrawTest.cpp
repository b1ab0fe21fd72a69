// Drawing of steps, jumps and transitions, checked on the recording device.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "Dravonix/languages/sfc/tests/SfcFixtures.h"

using namespace sfctest;

namespace {
// "#RRGGBB" of a colour as the recording device writes it.
std::string Hex(std::uint32_t c)
{
    // The low byte is red and the third byte is blue, so 0x0000C0 is written as "#C00000".
    return fmt::format("#{:02X}{:02X}{:02X}", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// rfind from position 0 can match only at the start of the record, so this is a prefix test. The
// order of the records is kept, and the tests rely on it when they index the first or second shape
// drawn.
std::vector<std::string> Filter(const std::vector<std::string>& records, const std::string& start)
{
    std::vector<std::string> out;
    for (const std::string& r : records)
        if (r.rfind(start, 0) == 0)
            out.push_back(r);
    return out;
}

// An engine with one network and known colours. The network is a member initializer, so it exists
// before the constructor body and before any Add call.
struct Drawing : Engine {
    CNetworkWnd* net = engine.AddNetwork(nullptr, GRAPHINSERT_END, 80, 60, 0, true);
    Drawing()
    {
        // The five colours all differ, so the colour in a record tells which setting it was taken
        // from.
        CGraphicSettings& s = engine.GetSettings();
        s.m_errorColor = 0x0000C0;
        s.m_activeColor = 0x00C000;
        s.m_idleColor = 0xC00000;
        s.m_sfcBlockColor = 0xA0B0C0;
        s.m_sfcTransColor = 0x30A050;
    }
    template <class T>
    T* Add(int x, int y, bool initial = false)
    {
        auto* block = new T;
        block->SetOwner(&engine);
        // SetInitial is compiled in for steps alone; for other block types the argument has no
        // effect. It runs before CreateAt, so the step is already initial when it is created.
        if constexpr (std::is_same_v<T, CSFCGraphAction>)
            block->SetInitial(initial);
        EXPECT_TRUE(block->CreateAt(x, y, nullptr, nullptr, 0));
        engine.AddBlockToNetwork(net, block, false);
        return block;
    }
    // The records of the block's cached image after a re-layout.
    std::vector<std::string> Render(CGraphBlock* block)
    {
        // Records of earlier layouts are dropped first, and the result is a copy, so a later
        // Render cannot change what a test already holds.
        view.dc.memoryRecords.clear();
        block->Relayout(nullptr);
        return view.dc.memoryRecords;
    }
};
} // namespace

TEST(SfcDrawing, StepBodyColourByState)
{
    Drawing d;
    auto* step = d.Add<CSFCGraphAction>(10, 0);
    struct Case {
        std::uint32_t state;
        std::uint32_t colour;
    };
    const std::uint32_t block = 0xA0B0C0;
    // The combined states fix the precedence: error wins over live, and LIVE_A with LIVE_B gives
    // the active colour while LIVE_B alone gives the idle one. Selection is no colour of its own
    // but shades whichever colour the other bits chose.
    for (const Case& c : {Case{0, block}, {GRAPHSTATE_ERROR | GRAPHSTATE_LIVE_A, 0x0000C0},
                          {GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B, 0x00C000}, {GRAPHSTATE_LIVE_B, 0xC00000},
                          {GRAPHSTATE_SELECTED, SfcSelectedShade(block)},
                          {GRAPHSTATE_SELECTED | GRAPHSTATE_ERROR, SfcSelectedShade(0x0000C0)}}) {
        step->SetState(c.state);
        const auto polygons = Filter(d.Render(step), "polygon");
        ASSERT_EQ(polygons.size(), 1u) << c.state;
        EXPECT_NE(polygons[0].find("brush=" + Hex(c.colour)), std::string::npos) << polygons[0];
    }
    // The shade keeps each channel's top bit and halves the rest.
    for (auto [in, out] : {std::pair{0xFFFFFFu, 0xBFBFBFu}, {0x808080u, 0x808080u}, {0x7F7F7Fu, 0x3F3F3Fu},
                           {0x000000u, 0x000000u}, {0xA0B0C0u, 0xD0D8E0u & 0xFFFFFFu}}) {
        // The expected value is computed here: 0xA0B0C0 shifted right is 0x505860, masked
        // 0x101820, and with the top bits 0x9098A0. The 0x3F mask drops each channel's own shifted
        // top bit and the bit that slides in from the channel above.
        if (in == 0xA0B0C0u)
            out = (0xA0B0C0u & 0x808080u) | ((0xA0B0C0u >> 1) & 0x3F3F3Fu);
        EXPECT_EQ(SfcSelectedShade(in), out) << std::hex << in;
    }
}

TEST(SfcDrawing, InitialStepIsADoubleRectangle)
{
    Drawing d;
    auto* step = d.Add<CSFCGraphAction>(10, 0, true);
    const auto polygons = Filter(d.Render(step), "polygon");
    ASSERT_EQ(polygons.size(), 2u);
    // The first rectangle has the selected shade although the step is not selected; the second,
    // drawn after it, has the plain block colour.
    EXPECT_NE(polygons[0].find("brush=" + Hex(SfcSelectedShade(0xA0B0C0))), std::string::npos);
    EXPECT_NE(polygons[1].find("brush=" + Hex(0xA0B0C0)), std::string::npos);
}

TEST(SfcDrawing, CodeMarkRows)
{
    Drawing d;
    auto* step = d.Add<CSFCGraphAction>(10, 0);
    const qe::CSize cell = d.engine.GetGridCellSize();
    // Each mark is 16 pixels wide and one cell high; the second row starts one pixel below the
    // bottom of the first.
    const qe::CRect first(9 * cell.cx - 24, cell.cy + 6, 9 * cell.cx - 8, 2 * cell.cy + 6);
    const qe::CRect second(9 * cell.cx - 24, 2 * cell.cy + 7, 9 * cell.cx - 8, 3 * cell.cy + 7);
    step->SetCodeName(L"Fill");
    step->SetHasCode(true);
    d.Render(step);
    EXPECT_EQ(step->GetNCodeMarkRect(), first);
    EXPECT_TRUE(step->GetPCodeMarkRect().IsRectEmpty());
    step->SetPCodeName(L"Pulse");
    step->SetHasPCode(true);
    const auto records = d.Render(step);
    // P takes the first row as soon as it exists and pushes N to the second, so a mark's rectangle
    // holds only until the next layout.
    EXPECT_EQ(step->GetPCodeMarkRect(), first);
    EXPECT_EQ(step->GetNCodeMarkRect(), second);
    // Two marks with their letters, and the two names.
    EXPECT_EQ(Filter(records, "rect").size(), 2u);
    std::string texts;
    for (const std::string& r : Filter(records, "text"))
        texts += r + "\n";
    // The quotes around N and P matter: a bare N would be found in "[NoName]" and a bare P in
    // "Pulse". Nothing here named the step, hence "[NoName]".
    for (const char* word : {"\"N\"", "\"P\"", "Fill", "Pulse", "[NoName]"})
        EXPECT_NE(texts.find(word), std::string::npos) << word << "\n" << texts;
    // The marks answer clicks (block-window pixels: the drawing rectangle starts half a column down).
    EXPECT_TRUE(step->HitPCodeMark(first.left + 2, first.top + cell.cx / 2 + 2));
    EXPECT_TRUE(step->HitNCodeMark(second.left + 2, second.top + cell.cx / 2 + 2));
    EXPECT_FALSE(step->HitNCodeMark(2, 2));
}

TEST(SfcDrawing, TransitionBarsByKind)
{
    // A throwaway drawing supplies the cell size, because the expected lines are needed before the
    // loop builds its own drawings.
    const qe::CSize cellProbe = [] {
        Drawing d;
        return d.engine.GetGridCellSize();
    }();
    const int cx = cellProbe.cx;
    const int cy = cellProbe.cy;
    // Lines run through the middle of a column: x0 in the transition's own column, x1 ten columns
    // to the right.
    const int x0 = cx / 2;
    const int x1 = 10 * cx + cx / 2;
    auto line = [](int a, int b, int c, int e) { return fmt::format("line {},{} {},{}", a, b, c, e); };
    struct Case {
        int kind;
        std::vector<std::string> lines;
    };
    // Kinds 1 and 4 have the bar in the top row, kinds 2 and 3 in the bottom row. Kinds 2 and 4
    // add a second bar a quarter row nearer the middle. The second column runs to the bottom edge
    // for kinds 1 and 2, to the top edge for 3 and 4.
    for (const Case& k :
         {Case{0, {line(x0, 0, x0, 3 * cy)}},
          {1, {line(x0, 0, x0, 3 * cy), line(x0, cy / 2, x1, cy / 2), line(x1, cy / 2, x1, 3 * cy)}},
          {2, {line(x0, 0, x0, 3 * cy), line(x0, cy * 5 / 2, x1, cy * 5 / 2), line(x1, cy * 5 / 2, x1, 3 * cy),
               line(x0, cy * 5 / 2 - cy / 4, x1, cy * 5 / 2 - cy / 4)}},
          {3, {line(x0, 0, x0, 3 * cy), line(x0, cy * 5 / 2, x1, cy * 5 / 2), line(x1, cy * 5 / 2, x1, 0)}},
          {4, {line(x0, 0, x0, 3 * cy), line(x0, cy / 2, x1, cy / 2), line(x1, cy / 2, x1, 0),
               line(x0, cy - cy / 4, x1, cy - cy / 4)}}}) {
        // A fresh drawing per case, so no branch pin carries over to the next kind.
        Drawing d;
        auto* t = d.Add<CSFCGraphTransition>(10, 7);
        // The two flags select the kind: false/false is 1, true/false 2, false/true 3 and
        // true/true 4. The first flag goes with the double bar, the second with the column that
        // runs to the top.
        if (k.kind > 0)
            t->AddBranchPin(k.kind == 2 || k.kind == 4, k.kind >= 3);
        ASSERT_EQ(t->GetBranchKind(), k.kind);
        const auto records = d.Render(t);
        std::string all;
        for (const std::string& r : Filter(records, "line"))
            all += r + "\n";
        // The space after the line stops a last coordinate such as 6 from matching the start of
        // 60.
        for (const std::string& l : k.lines)
            EXPECT_NE(all.find(l + " "), std::string::npos) << "kind " << k.kind << ": " << l << "\n" << all;
        // Branch kinds also draw the stub of the pin in the transition's own column.
        EXPECT_EQ(Filter(records, "line").size(), k.lines.size() + (k.kind > 0 ? 1 : 0)) << all;
        // The condition box of the first condition in the transition colour.
        const auto fills = Filter(records, "fill");
        ASSERT_GE(fills.size(), 2u);
        EXPECT_NE(fills[1].find(Hex(0x30A050)), std::string::npos) << fills[1];
    }
}
