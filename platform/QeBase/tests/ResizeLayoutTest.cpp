#include "QeBase/ResizeLayout.h"

#include <gtest/gtest.h>

#include "QeTest/TempFolder.h"
#include "os/Profile.h"

using namespace qe;

TEST(ResizeLayout, TriplesPlaceControlsAsDocumented)
{
    const CRect ctrl(100, 50, 180, 75); // in a 300x200 dialog
    const CSize initial(300, 200);
    struct Row {
        int a, b, c;
        CSize now;
        CRect expected;
    };
    const Row rows[] = {
        {0, 0, 0, {400, 260}, {100, 50, 280, 135}},   // stretches both ways
        {0, 0, 1, {400, 260}, {100, 50, 280, 75}},    // stretches in width only
        {0, 1, 1, {400, 260}, {100, 50, 180, 75}},    // stays
        {2, 1, 1, {400, 260}, {200, 50, 280, 75}},    // with the right edge
        {2, 0, 1, {400, 260}, {100, 50, 280, 75}},    // stretching wins over moving
        {8, 1, 1, {400, 260}, {100, 110, 180, 135}},  // with the bottom edge
        {8, 0, 1, {400, 260}, {100, 110, 280, 135}},  // down, stretched
        {9, 1, 1, {400, 260}, {150, 110, 230, 135}},  // down, half the width change
        {10, 1, 1, {400, 260}, {200, 110, 280, 135}}, // the OK button: bottom right corner
        {4, 1, 1, {400, 260}, {100, 80, 180, 105}},   // half the height change
        {10, 1, 1, {300, 200}, {100, 50, 180, 75}},   // no change
        {0, 0, 0, {100, 100}, {100, 50, 100, 50}},    // shrunk below the control: empty, never negative
    };
    for (const Row& r : rows)
        EXPECT_EQ(PlaceControl({r.a, r.b, r.c}, ctrl, initial, r.now), r.expected)
            << r.a << "," << r.b << "," << r.c << " at " << r.now.cx << "x" << r.now.cy;
}

TEST(ResizeLayout, StoredSizesAreClampedAndGarbageIgnored)
{
    TempFolder dir;
    Profile profile(dir.path() / "p.ini");
    const CSize minimum(300, 200), work(1280, 1000);
    EXPECT_FALSE(ReadDialogSize(profile, 81, minimum, work).has_value());
    ASSERT_TRUE(WriteDialogSize(profile, 81, CSize(500, 400)));
    EXPECT_EQ(ReadDialogSize(profile, 81, minimum, work), CSize(500, 400));
    WriteDialogSize(profile, 81, CSize(5000, 5000));
    EXPECT_EQ(ReadDialogSize(profile, 81, minimum, work), work);
    WriteDialogSize(profile, 81, CSize(10, 10));
    EXPECT_EQ(ReadDialogSize(profile, 81, minimum, work), minimum);
    profile.WriteString(L"DialogSizes", L"81.cx", L"abc");
    EXPECT_FALSE(ReadDialogSize(profile, 81, minimum, work).has_value());
    profile.WriteString(L"DialogSizes", L"81.cx", L"-40");
    EXPECT_FALSE(ReadDialogSize(profile, 81, minimum, work).has_value());
}
