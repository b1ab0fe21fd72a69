// The recent projects: the latest first, each project once, at most eight, kept in the profile's "Recent File
// List" as "File1", "File2", ...; the menu captions.
#include "Dravonix/shell/core/RecentProjects.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "QeTest/TempFolder.h"
#include "os/Profile.h"

TEST(RecentProjects, TheLatestFirstEachOnceAndKeptInTheProfile)
{
    TempFolder folder;
    qe::Profile profile(folder.path() / "Dravonix.ini");
    CRecentProjects recent;
    recent.Add(L"/plc/a/a.plcprj");
    recent.Add(L"/plc/b/b.plcprj");
    recent.Add(L"/plc/./a/a.plcprj"); // the same project, spelled apart: moved to the top, not listed twice
    EXPECT_EQ(recent.Entries(), (std::vector<std::wstring>{L"/plc/a/a.plcprj", L"/plc/b/b.plcprj"}));
    for (int i = 0; i < 10; ++i)
        recent.Add(L"/plc/p" + std::to_wstring(i) + L".plcprj");
    ASSERT_EQ(recent.Entries().size(), CRecentProjects::kMaxEntries) << "the oldest drop off";
    EXPECT_EQ(recent.Entries().front(), L"/plc/p9.plcprj");
    EXPECT_EQ(recent.Entries().back(), L"/plc/p2.plcprj");
    ASSERT_TRUE(recent.Save(profile));
    EXPECT_EQ(profile.GetString(CRecentProjects::kSection, L"File1"), L"/plc/p9.plcprj");
    EXPECT_EQ(profile.GetString(CRecentProjects::kSection, L"File9"), L"");

    CRecentProjects again;
    again.Load(profile);
    EXPECT_EQ(again.Entries(), recent.Entries());
    EXPECT_TRUE(again.Remove(L"/plc/p5.plcprj"));
    EXPECT_FALSE(again.Remove(L"/plc/p5.plcprj"));
    ASSERT_TRUE(again.Save(profile));
    EXPECT_EQ(profile.KeyNames(CRecentProjects::kSection).size(), CRecentProjects::kMaxEntries - 1)
        << "a shorter list leaves no stale key behind";

    // A hand-edited profile: empty and repeated entries are dropped.
    profile.WriteString(CRecentProjects::kSection, L"File2", L"");
    profile.WriteString(CRecentProjects::kSection, L"File3", L"/plc/p9.plcprj");
    CRecentProjects edited;
    edited.Load(profile);
    EXPECT_EQ(edited.Entries().front(), L"/plc/p9.plcprj");
    EXPECT_EQ(std::count(edited.Entries().begin(), edited.Entries().end(), L"/plc/p9.plcprj"), 1);
}

TEST(RecentProjects, CaptionsAreNumberedAndShowTheFolder)
{
    EXPECT_EQ(CRecentProjects::Caption(0, L"/home/me/plc/conveyor.plcprj"), L"&1 conveyor.plcprj  (/home/me/plc)");
    EXPECT_EQ(CRecentProjects::Caption(7, L"/x/R&D.plcprj"), L"&8 R&&D.plcprj  (/x)") << "a path's & marks nothing";
}
