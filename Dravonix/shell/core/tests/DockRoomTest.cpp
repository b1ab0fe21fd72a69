// The docks of a layout made smaller for the editors' room: in proportion to what each has above the least
// size, toolbars untouched, the rest of the text as it was.
#include "Dravonix/shell/core/DockRoom.h"

#include <gtest/gtest.h>

using namespace frame;

TEST(DockRoom, DocksShrinkInProportionAndToolbarsKeepTheirSize)
{
    // As the frame at 800x600 left it: a toolbar row, the local variables above the editors (layer 0), the
    // output row and the run-time status row below, the tree at the left and a pane at the right.
    const std::wstring layout = L"layout2|name=pane59432;caption=Local variables;dir=1;layer=0;row=0|"
                                L"dock_size(1,10,0)=28|dock_size(1,0,0)=172|dock_size(3,1,0)=202|"
                                L"dock_size(3,1,1)=172|dock_size(4,1,0)=242|dock_size(2,1,0)=242|";
    // The editors need 100 pixels more height: the three rows give (52 + 82 + 52 = 186 above 120) in
    // proportion; the columns nothing.
    const std::wstring shrunk = ShrinkDocks(layout, 100, 0);
    EXPECT_EQ(shrunk, L"layout2|name=pane59432;caption=Local variables;dir=1;layer=0;row=0|"
                      L"dock_size(1,10,0)=28|dock_size(1,0,0)=145|dock_size(3,1,0)=158|"
                      L"dock_size(3,1,1)=143|dock_size(4,1,0)=242|dock_size(2,1,0)=242|");
    // What the rows lack once all are at 120 (60 of 246 pixels) comes from below it, again in proportion.
    EXPECT_EQ(ShrinkDocks(layout, 246, 0), L"layout2|name=pane59432;caption=Local variables;dir=1;layer=0;row=0|"
                                           L"dock_size(1,10,0)=28|dock_size(1,0,0)=100|dock_size(3,1,0)=100|"
                                           L"dock_size(3,1,1)=100|dock_size(4,1,0)=242|dock_size(2,1,0)=242|");
    // Never below the least size, however much is asked; the width from the columns alone.
    EXPECT_EQ(ShrinkDocks(layout, 5000, 100), L"layout2|name=pane59432;caption=Local variables;dir=1;layer=0;row=0|"
                                              L"dock_size(1,10,0)=28|dock_size(1,0,0)=80|dock_size(3,1,0)=80|"
                                              L"dock_size(3,1,1)=80|dock_size(4,1,0)=192|dock_size(2,1,0)=192|");
    EXPECT_EQ(ShrinkDocks(layout, 0, 0), layout);
    EXPECT_EQ(ShrinkDocks(L"no docks here", 100, 100), L"no docks here");
    // The editors' least room: two fifths of the frame's height, half its width, at least 150 by 250 pixels, never more than the frame has.
    EXPECT_EQ(EditorsMinHeight(553), 221);
    EXPECT_EQ(EditorsMinHeight(300), 150);
    EXPECT_EQ(EditorsMinHeight(100), 100);
    EXPECT_EQ(EditorsMinWidth(800), 400);
}

// A dock keeps what its shown panes need (content and caption): the run-time status's row stops at 114, the
// local variables' at 86 below kMinDock; a hidden or floating pane asks nothing of the dock it names.
TEST(DockRoom, ADockKeepsWhatItsShownPanesNeed)
{
    const std::wstring layout = L"layout2|name=vars;caption=Local variables;state=0;dir=1;layer=0;row=0;pos=0|"
                                L"name=runtime;caption=PLC run-time status;state=0;dir=3;layer=1;row=1;pos=0|"
                                L"name=gone;caption=Watch;state=2;dir=3;layer=1;row=0;pos=0|"
                                L"name=loose;caption=Output;state=1;dir=3;layer=1;row=0;pos=1|"
                                L"dock_size(1,0,0)=172|dock_size(3,1,1)=172|dock_size(3,1,0)=172|";
    const std::map<std::wstring, PaneLeast> leasts = {
        {L"vars", {200, 62}}, {L"runtime", {200, 90}}, {L"gone", {220, 150}}, {L"loose", {150, 140}}};
    EXPECT_EQ(ShrinkDocks(layout, 236, 0, leasts),
              L"layout2|name=vars;caption=Local variables;state=0;dir=1;layer=0;row=0;pos=0|"
              L"name=runtime;caption=PLC run-time status;state=0;dir=3;layer=1;row=1;pos=0|"
              L"name=gone;caption=Watch;state=2;dir=3;layer=1;row=0;pos=0|"
              L"name=loose;caption=Output;state=1;dir=3;layer=1;row=0;pos=1|"
              L"dock_size(1,0,0)=86|dock_size(3,1,1)=114|dock_size(3,1,0)=80|");
}

// Where the rows at their least still leave the editors short, the run-time status pane alone in its row joins
// the row at the frame's edge (after its panes), which grows to what it needs; the lone row's size entry goes.
// A row of two panes stays.
TEST(DockRoom, APaneAloneInAnOuterRowJoinsTheEdgeRow)
{
    const std::wstring layout = L"layout2|name=runtime;caption=PLC run-time status;state=0;dir=3;layer=1;row=1;pos=0;"
                                L"prop=100000|name=blocks;caption=Operators;state=0;dir=3;layer=1;row=0;pos=0|"
                                L"name=output;caption=Output;state=0;dir=3;layer=1;row=0;pos=1|"
                                L"dock_size(1,10,0)=28|dock_size(3,1,1)=130|dock_size(3,1,0)=90|";
    const std::map<std::wstring, PaneLeast> leasts = {{L"runtime", {200, 90}}, {L"blocks", {150, 66}}};
    EXPECT_EQ(ShrinkDocks(layout, 200, 0, leasts),
              L"layout2|name=runtime;caption=PLC run-time status;state=0;dir=3;layer=1;row=0;pos=99;"
              L"prop=100000|name=blocks;caption=Operators;state=0;dir=3;layer=1;row=0;pos=0|"
              L"name=output;caption=Output;state=0;dir=3;layer=1;row=0;pos=1|"
              L"dock_size(1,10,0)=28|dock_size(3,1,0)=114|");
    // Room enough once the rows shrank: nothing moves.
    EXPECT_EQ(ShrinkDocks(layout, 16, 0, leasts),
              L"layout2|name=runtime;caption=PLC run-time status;state=0;dir=3;layer=1;row=1;pos=0;"
              L"prop=100000|name=blocks;caption=Operators;state=0;dir=3;layer=1;row=0;pos=0|"
              L"name=output;caption=Output;state=0;dir=3;layer=1;row=0;pos=1|"
              L"dock_size(1,10,0)=28|dock_size(3,1,1)=114|dock_size(3,1,0)=90|");
}

// What the panes' contents need holds while the docks have room above kLeastDock elsewhere; then a lone row
// joins the edge row, and only what the editors still lack comes from below the contents' needs.
TEST(DockRoom, ContentsNeedsGiveWayLast)
{
    const std::wstring head = L"layout2|name=vars;caption=Local variables;state=0;dir=1;layer=0;row=0;pos=0|"
                              L"name=runtime;caption=PLC run-time status;state=0;dir=3;layer=1;row=1;pos=0|"
                              L"name=output;caption=Output;state=0;dir=3;layer=1;row=0;pos=0|";
    const std::wstring joined = L"layout2|name=vars;caption=Local variables;state=0;dir=1;layer=0;row=0;pos=0|"
                                L"name=runtime;caption=PLC run-time status;state=0;dir=3;layer=1;row=0;pos=99|"
                                L"name=output;caption=Output;state=0;dir=3;layer=1;row=0;pos=0|";
    const std::wstring layout = head + L"dock_size(1,10,0)=28|dock_size(1,0,0)=172|dock_size(3,1,1)=172|"
                                       L"dock_size(3,1,0)=172|";
    const std::map<std::wstring, PaneLeast> leasts = {{L"vars", {200, 62}}, {L"runtime", {200, 90}}};
    // The variables' tabs need 148 pixels (172 with the caption).
    const std::map<std::wstring, PaneLeast> needs = {{L"vars", {200, 148}}, {L"output", {100, 46}}};
    struct Case {
        const char* what;
        int needHeight;
        std::wstring shrunk;
    };
    const Case cases[] = {
        {"the other rows give", 100, head + L"dock_size(1,10,0)=28|dock_size(1,0,0)=172|dock_size(3,1,1)=122|"
                                            L"dock_size(3,1,0)=122|"},
        // 104 down to kMinDock and 46 below it from the bottom rows; the run-time status joins the output's row
        // (80 more), and the last 6 pixels come from the variables' need.
        {"a need gives way last", 236, joined + L"dock_size(1,10,0)=28|dock_size(1,0,0)=166|dock_size(3,1,0)=114|"},
        {"as far as the panes' own leasts", 5000,
         joined + L"dock_size(1,10,0)=28|dock_size(1,0,0)=86|dock_size(3,1,0)=114|"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShrinkDocks(layout, c.needHeight, 0, leasts, needs), c.shrunk) << c.what;
}

// A dock less deep than its shown panes' contents need grows as far as the editors can spare, rows from the
// height, columns from the width; a hidden pane, a toolbar's dock and a deep enough dock stay as they are.
TEST(DockRoom, DocksGrowToTheirContentsNeedsAsFarAsTheEditorsSpare)
{
    const std::wstring panes = L"layout2|name=vars;caption=Local variables;state=0;dir=1;layer=0;row=0;pos=0|"
                               L"name=blocks;caption=Operators;state=0;dir=3;layer=1;row=0;pos=0|"
                               L"name=tree;caption=Project;state=0;dir=4;layer=1;row=0;pos=0|"
                               L"name=hidden;caption=Watch;state=2;dir=2;layer=1;row=0;pos=0|"
                               L"name=bar;caption=Tools;state=0;dir=1;layer=10;row=0;pos=0|";
    const auto layout = [&](int vars, int blocks, int tree) {
        return panes + L"dock_size(1,10,0)=28|dock_size(1,0,0)=" + std::to_wstring(vars) +
               L"|dock_size(3,1,0)=" + std::to_wstring(blocks) + L"|dock_size(4,1,0)=" + std::to_wstring(tree) +
               L"|dock_size(2,1,0)=100|";
    };
    const std::map<std::wstring, PaneLeast> needs = {
        {L"vars", {180, 148}}, {L"blocks", {100, 60}}, {L"tree", {190, 100}}, {L"hidden", {400, 400}},
        {L"bar", {500, 500}}};
    struct Case {
        const char* what;
        int spareHeight, spareWidth;
        std::wstring grown;
    };
    const Case cases[] = {
        {"room for all", 100, 100, layout(172, 84, 214)},
        {"the first rows first", 20, 30, layout(160, 80, 180)},
        {"just enough", 36, 64, layout(172, 84, 214)},
        {"no room", 0, 0, layout(140, 80, 150)},
        {"a lack is no room", -50, -10, layout(140, 80, 150)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrowDocks(layout(140, 80, 150), c.spareHeight, c.spareWidth, needs), c.grown) << c.what;
    // Deep enough already: nothing changes.
    EXPECT_EQ(GrowDocks(layout(200, 90, 250), 100, 100, needs), layout(200, 90, 250));
}

// The room the local variables' row leaves as it hides, were the output's row (short of what its content needs)
// grown into it, would be taken back another way as the row shows again: ShrinkDocks takes from each row in
// proportion, and the hide and show would have moved both rows. The frame's growing waits for a cause instead
// (DockGrowth): a larger frame or a content needing more, never a hidden pane.
TEST(DockRoom, RoomAPaneLeavesAsItHidesIsNotGrownInto)
{
    const auto layout = [](int varsState, int vars, int output) {
        return L"layout2|name=vars;caption=Local variables;state=" + std::to_wstring(varsState) +
               L";dir=1;layer=0;row=0;pos=0|name=output;caption=Output;state=0;dir=3;layer=1;row=0;pos=0|"
               L"dock_size(1,0,0)=" + std::to_wstring(vars) + L"|dock_size(3,1,0)=" + std::to_wstring(output) + L"|";
    };
    const std::map<std::wstring, PaneLeast> shown = {{L"vars", {300, 176}}, {L"output", {300, 156}}};
    const std::map<std::wstring, PaneLeast> hidden = {{L"output", {300, 156}}};
    // Grown into the hidden row's 150 pixels (less the frame's slack), the output's row takes its need (180)...
    const std::wstring grown = GrowDocks(layout(2, 150, 150), 142, 0, hidden);
    EXPECT_EQ(grown, layout(2, 150, 180));
    // ... and as the row shows again, the editors lack those 30 pixels: both rows give them, in proportion.
    EXPECT_EQ(ShrinkDocks(layout(0, 150, 180), 30, 0, {}, shown), layout(0, 138, 162));

    struct Look {
        const char* what;
        int width, height;
        std::map<std::wstring, PaneLeast> needs;
        bool cause;
    };
    const Look looks[] = {
        {"the first look", 1000, 700, shown, true},
        {"nothing changed", 1000, 700, shown, false},
        {"a pane hidden", 1000, 700, hidden, false},
        {"the pane shown again", 1000, 700, shown, true},
        {"a content needing more", 1000, 700, {{L"vars", {300, 190}}, {L"output", {300, 156}}}, true},
        {"a content needing less", 1000, 700, shown, false},
        {"a smaller frame", 900, 600, shown, false},
        {"a wider frame", 950, 600, shown, true},
        {"a taller frame", 950, 650, shown, true},
    };
    DockGrowth growth;
    for (const Look& look : looks)
        EXPECT_EQ(growth.Look(look.width, look.height, look.needs), look.cause) << look.what;
}
