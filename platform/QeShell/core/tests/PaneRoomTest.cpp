// The least lengths of a dock's panes: the frame's floors where the dock holds them, else what the contents need.
#include "QeShell/core/PaneRoom.h"

#include <gtest/gtest.h>

using namespace qe::shell;

TEST(PaneRoom, FloorsHoldWhereTheDockHasRoomElseTheContentsNeedsDo)
{
    struct Case {
        const char* what;
        int length;
        std::vector<PaneNeed> panes;
        std::vector<int> least;
    };
    const Case cases[] = {
        {"room for the floors", 600, {{150, 88}, {0, 46}, {220, 90}}, {150, 46, 220}},
        {"exactly room", 416, {{150, 88}, {0, 46}, {220, 90}}, {150, 46, 220}},
        // The right column at its default height with four panes shown: the floors give way.
        {"crowded: the needs alone", 415, {{150, 88}, {0, 46}, {220, 90}}, {88, 46, 90}},
        {"a need above its floor counts whole", 200, {{30, 170}, {30, 20}}, {170, 30}},
        {"a need above its floor stays when crowded", 100, {{30, 170}, {30, 20}}, {170, 20}},
        {"no room at all: the needs still", 0, {{40, 46}}, {46}},
        {"a negative number counts as none", 50, {{-1, -1}, {40, 10}}, {0, 40}},
        {"no panes", 100, {}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeastAlongDock(c.length, c.panes), c.least) << c.what;
}

TEST(PaneRoom, AContentIsGivenItsRoomButNeverLessThanItNeeds)
{
    struct Case {
        const char* what;
        Extent room, least, given;
    };
    const Case cases[] = {
        {"room enough", {300, 200}, {32, 46}, {300, 200}},
        {"exactly its need", {32, 46}, {32, 46}, {32, 46}},
        // The cross reference's list in a row made low for the editors: kept at its need, clipped by the pane.
        {"too low", {640, 4}, {32, 46}, {640, 46}},
        {"too narrow", {16, 300}, {90, 46}, {90, 300}},
        {"no room at all (a layout passing through)", {0, 0}, {32, 172}, {32, 172}},
        {"a room below nothing (a toolbar taller than the pane)", {-20, -6}, {32, 32}, {32, 32}},
        {"no need", {-1, 10}, {0, 0}, {0, 10}},
    };
    for (const Case& c : cases) {
        const Extent given = ContentExtent(c.room, c.least);
        EXPECT_EQ(given.width, c.given.width) << c.what;
        EXPECT_EQ(given.height, c.given.height) << c.what;
    }
}
