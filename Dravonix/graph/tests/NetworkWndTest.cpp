// The toolkit-free half of the network windows: snapping, sizes, area tests, searches, identity and the header.
#include <gtest/gtest.h>

#include "GraphFixtures.h"

using namespace graphtest;

namespace {
struct NetworkFixture : EngineFixture {
    // The initialisers run in this order after EngineFixture is built, so engine already exists
    // when the network and the cell size are asked for.
    CNetworkWnd* network = engine.AddNetwork(nullptr, GRAPHINSERT_END, 40, 10, 0, true);
    qe::CSize cell = engine.GetGridCellSize();
    TestBlock* Block(int x, int y, int columns = 4)
    {
        // Callers get a plain pointer and must not delete it, since the engine holds the block
        // from AddBlock on.
        auto* block = new TestBlock(FBDOBJ_FUNCTION, columns);
        block->Place(&engine, x, y);
        engine.AddBlock(network, block, true);
        block->SetNetwork(network);
        return block;
    }
};
} // namespace

// The result is the nearest grid line on each axis, with half a cell going up: 19 lies 9 pixels
// into column 1 and gives 2, 21 lies 1 pixel into row 2 and gives 2. A point left of the grid
// gives column 0 whatever its distance, so {-7, 12} becomes {0, 1}.
TEST(NetworkWnd, SnapsByQuarters)
{
    const qe::CSize cell{10, 10};
    struct Case {
        qe::CPoint in, out;
    } cases[] = {
        {{0, 0}, {0, 0}},    {{4, 4}, {0, 0}},    {{5, 4}, {1, 0}}, // the vertical mid-line goes right
        {{4, 5}, {0, 1}},    {{5, 5}, {1, 1}},    {{19, 21}, {2, 2}},
        {{-7, 12}, {0, 1}},  {{-25, 3}, {0, 0}}, // left of the grid: column 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(CNetworkWnd::SnapToGrid(c.in, cell), c.out) << c.in.x << "," << c.in.y;
    CNetworkWnd bare;
    EXPECT_EQ(bare.ClientToGrid({15, 15}), qe::CPoint(-1, -1)); // no view interface
}

TEST(NetworkWnd, SizesToFitAndMinimumRows)
{
    NetworkFixture f;
    f.network->SetGridSize(40, 10);
    qe::CSize size;
    // The height grows by what is missing plus the margin of 3: row 12 gives 12 + 3 = 15, row -2
    // gives 10 + 2 + 3 = 15 and row 1 gives 10 + 3 = 13. The width stays 40.
    ASSERT_TRUE(f.network->GetSizeToFit(12, 3, size)); // at or below the bottom: row + margin
    EXPECT_EQ(size, qe::CSize(40, 15));
    EXPECT_FALSE(f.network->GetSizeToFit(5, 3, size)); // inside with room above
    ASSERT_TRUE(f.network->GetSizeToFit(-2, 3, size)); // above the top
    EXPECT_EQ(size, qe::CSize(40, 15));
    ASSERT_TRUE(f.network->GetSizeToFit(1, 3, size)); // within the top margin
    EXPECT_EQ(size, qe::CSize(40, 13));

    // The least number of rows depends on the engine: here a request for 1 row is raised to 5,
    // while in the GRAPHEDITOR_LD2 engine below 0 is raised to 2.
    f.network->SetGridSize(40, 1);
    EXPECT_EQ(f.network->GetGridSize(), qe::CSize(40, 5));
    // Lends its profile and view to ld2Engine. It is declared first so that it is destroyed after
    // the engine that points to both.
    EngineFixture ld2;
    TestEngine ld2Engine{&ld2.profile, L"ClpLD2Obj", L"", GRAPHEDITOR_LD2};
    ld2Engine.SetViewCallback(&ld2.view);
    CNetworkWnd* rung = ld2Engine.AddNetwork(nullptr, GRAPHINSERT_END, 10, 2, 0, true);
    rung->SetGridSize(10, 0);
    EXPECT_EQ(rung->GetGridSize(), qe::CSize(10, 2));
    EXPECT_EQ(f.network->GetIdentity(), std::to_wstring(f.network->GetNumber()) + L"$");
    f.network->SetNumber(3);
    EXPECT_EQ(f.network->GetIdentity(), L"3$");
}

TEST(NetworkWnd, ContentsExtentAndShift)
{
    NetworkFixture f;
    f.network->SetGridSize(40, 5);
    TestBlock* block = f.Block(3, 6); // window bottom at row 6 - 1 + 4
    int columns = -3, rows = 5;
    // The starting values differ from the expected ones, so both have to be written: -3 comes back
    // as 0, and the window bottom at row 9 raises rows from 5 to 10.
    f.network->GetContentsExtent(columns, rows);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(rows, 10);
    EXPECT_TRUE(f.network->FitToContents());
    EXPECT_EQ(f.network->GetGridSize().cy, 10);
    // The return value tells whether the size changed; the second call finds the 10 rows already
    // there.
    EXPECT_FALSE(f.network->FitToContents());
    f.network->ShiftObjects(2, 1);
    EXPECT_EQ(block->GetGridPos(), qe::CPoint(5, 7));
}

TEST(NetworkWnd, AreaFreeByPixelsOfOverlap)
{
    NetworkFixture f;
    TestBlock* a = f.Block(2, 2);
    TestBlock* b = f.Block(20, 2);
    // A block's own window does not count against it.
    EXPECT_TRUE(f.network->IsAreaFree(a));
    // b's window: one pixel of width over a's, then two.
    const qe::CPoint pa = a->GetPixelPos();
    const qe::CRect ra(pa.x, pa.y, pa.x + a->GetWindowRect().Width(), pa.y + a->GetWindowRect().Height());
    // The right edge is exclusive, so a left edge at ra.right - 1 shares one column of pixels with
    // a, which still counts as free.
    b->SetPixelPos(ra.right - 1, ra.top);
    EXPECT_TRUE(f.network->IsAreaFree(b));
    b->SetPixelPos(ra.right - 2, ra.top);
    EXPECT_FALSE(f.network->IsAreaFree(b));
}

TEST(NetworkWnd, NeighboursInFourDirections)
{
    NetworkFixture f;
    TestBlock* centre = f.Block(10, 5, 2);
    TestBlock* left = f.Block(4, 5, 2);
    TestBlock* right = f.Block(16, 5, 2);
    TestBlock* above = f.Block(10, 1, 2);
    TestBlock* below = f.Block(10, 8, 2);
    const int visible = 10;
    // The direction codes run clockwise from the left: 0 left, 1 up, 2 right, 3 down.
    EXPECT_EQ(f.network->FindNeighbourObject(centre, 0, visible), left);
    EXPECT_EQ(f.network->FindNeighbourObject(centre, 1, visible), above);
    EXPECT_EQ(f.network->FindNeighbourObject(centre, 2, visible), right);
    EXPECT_EQ(f.network->FindNeighbourObject(centre, 3, visible), below);
    // The block in row 1 comes first although left stands in a lower column, so the row counts
    // before the column.
    EXPECT_EQ(f.network->FindFirstObject(visible), above);
    EXPECT_EQ(f.network->FindBlockAt(16, 5), right);
    // The lookup compares the block's grid position, not the area it covers, so one column further
    // on nothing is found.
    EXPECT_EQ(f.network->FindBlockAt(17, 5), nullptr);
}

TEST(NetworkWnd, HeaderColoursByState)
{
    NetworkFixture f;
    f.network->SetNumber(7);
    auto paint = [&] {
        SharedRecordingDC dc;
        f.network->PaintHeader(&dc, qe::CRect(0, 0, 60, 50));
        return dc.Records();
    };
    auto filled = [](const std::vector<std::string>& records) {
        // Takes the last word of the first fill record, which holds the colour. Without a fill the
        // result is empty, and a search for a colour in it fails.
        for (const std::string& r : records)
            if (r.rfind("fill ", 0) == 0)
                return r.substr(r.rfind(' ') + 1);
        return std::string();
    };
    auto hex = [](std::uint32_t c) {
        char text[16];
        std::snprintf(text, sizeof text, "#%02X%02X%02X", qe::GetRValue(c), qe::GetGValue(c), qe::GetBValue(c));
        return std::string(text);
    };
    const CGraphicSettings& s = f.engine.GetSettings();
    EXPECT_NE(filled(paint()).find(hex(s.m_objectColor)), std::string::npos);
    bool number = false;
    for (const std::string& r : paint())
        number |= r.find("\"0007\"") != std::string::npos;
    EXPECT_TRUE(number);
    // The states pile up from here on and are not taken back, so the checks also show which one
    // wins: the mark's colour over the selection tint, and the error colour over both.
    f.network->SetHeaderSelected(true);
    EXPECT_NE(filled(paint()).find(hex(f.engine.TintColor(s.m_objectColor))), std::string::npos);
    f.network->SetMark(1, 4);
    EXPECT_NE(filled(paint()).find(hex(s.m_triggerColor)), std::string::npos);
    bool circle = false;
    for (const std::string& r : paint())
        circle |= r.rfind("ellipse", 0) == 0;
    EXPECT_TRUE(circle);
    f.network->SetValid(false); // an invalid network is red whatever its marks
    EXPECT_NE(filled(paint()).find(hex(s.m_errorColor)), std::string::npos);
}
