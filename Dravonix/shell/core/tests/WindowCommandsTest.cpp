// Full screen's record of hidden panes and bars, the Windows List's rows and the POU tabs' tooltips.
#include "Dravonix/shell/core/WindowCommands.h"

#include <gtest/gtest.h>

using namespace wincmd;

TEST(FullScreen, ClosesDockedFramePanesAndRestoresExactlyTheVisibleBars)
{
    const std::vector<PaneState> panes = {
        {59433, true, false},  // project tree: closed
        {59435, true, false},  // properties: closed
        {59426, true, true},   // output floating: stays
        {59427, false, false}, // watch closed already
        {59432, true, false},  // local variables: not the frame's list
        {61000, true, false},  // the resources bar, named by the frame
    };
    const std::vector<BarState> bars = {{1, true}, {2, false}, {3, true}, {kStatusBar, true}, {kMenuBar, true}};
    const FullScreenRecord record = EnterFullScreen(panes, bars, {61000});
    EXPECT_EQ(record.closedPanes, (std::vector<int>{59433, 59435, 61000}));
    EXPECT_EQ(record.hiddenBars, (std::vector<int>{1, 3, kStatusBar, kMenuBar}));

    // While in full screen the user showed bar 3 again: only the others come back.
    const std::vector<BarState> now = {{1, false}, {2, false}, {3, true}, {kStatusBar, false}, {kMenuBar, false}};
    EXPECT_EQ(BarsToShowAgain(record, now), (std::vector<int>{1, kStatusBar, kMenuBar}));
    EXPECT_TRUE(BarsToShowAgain(EnterFullScreen({}, {{1, false}}), {{1, false}}).empty());
}

TEST(WindowsList, HidesEmbeddedGridsAndUpperCasesTheKind)
{
    int a = 0, b = 0, c = 0;
    const std::vector<WindowRow> rows = WindowsListRows({
        {L"MAIN *", L"Program", true, false, false, &a},
        {L"MAIN *", L"Program", true, true, false, &b}, // its variable grid
        {L"notes.txt", L"Text", false, false, true, &c},
    });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].name, L"MAIN *");
    EXPECT_EQ(rows[0].type, L"PROGRAM");
    EXPECT_EQ(rows[0].view, &a);
    EXPECT_FALSE(rows[0].selected);
    EXPECT_EQ(rows[1].type, L"");
    EXPECT_TRUE(rows[1].selected);
}

TEST(DocumentTabs, LibraryLineExceptForMainOrNone)
{
    EXPECT_EQ(PouTabTooltip(L"Ramp", L"ST", L"Function block", L"Motion", L"Library"),
              L"Ramp (ST Function block)\nLibrary: Motion");
    EXPECT_EQ(PouTabTooltip(L"Ramp", L"ST", L"Function block", L"MAIN", L"Library"), L"Ramp (ST Function block)");
    EXPECT_EQ(PouTabTooltip(L"Main", L"LD", L"Program", L"", L"Library"), L"Main (LD Program)");
}
