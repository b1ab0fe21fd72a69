/*
 * Checks that a stored bar layout survives being written and read back, and that a damaged one is
 * refused as a whole. Both tests start from the same good.ini, whose BarState layout must hold one
 * bar and two panes, next to a Settings section; the expected counts and several of the broken
 * cases rest on that content. The file is parsed anew for each use, so a change made by one case
 * does not reach the next.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "QeShell/core/BarLayout.h"

using namespace qe;
using namespace qe::shell;

namespace {
// A file that cannot be opened is not reported here; the text just stays empty. If the first test
// fails at its first assertion, check the data path.
IniFile Fixture()
{
    std::ifstream in(QE_TEST_DATA "/barstate/good.ini");
    std::stringstream text;
    text << in.rdbuf();
    return IniFile::Parse(text.str());
}
} // namespace

TEST(BarLayout, ReadsWritesAndResets)
{
    IniFile profile = Fixture();
    std::wstring why;
    auto layout = ReadBarLayout(profile, L"BarState", &why);
    // Has to be an ASSERT, since the lines below dereference the layout.
    ASSERT_TRUE(layout) << std::string(why.begin(), why.end());
    ASSERT_EQ(layout->bars.size(), 1u);
    ASSERT_EQ(layout->panes.size(), 2u);
    EXPECT_EQ(layout->panes[1].Name(), L"dockResources");
    EXPECT_EQ(*layout->panes[0].Find(L"bestw"), L"240");

    IniFile copy;
    WriteBarLayout(copy, L"Other", *layout);
    // Goes through Format and Parse, so the written text itself is tested and not only the values
    // in memory. The different name, Other, shows that the layout is not tied to the one it was
    // read under.
    auto back = ReadBarLayout(IniFile::Parse(copy.Format()), L"Other");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->panes[0].Text(), layout->panes[0].Text());
    EXPECT_EQ(back->docks, layout->docks);

    // The reset removes the three sections of every layout and nothing else.
    EXPECT_EQ(DeleteBarLayoutSections(profile), 3u);
    EXPECT_FALSE(ReadBarLayout(profile, L"BarState"));
    EXPECT_TRUE(profile.FindSection(L"Settings"));
}

// Every fault a profile edited by hand or cut short can hold rejects the whole layout.
TEST(BarLayout, BrokenLayoutsAreRejected)
{
    struct Case {
        const wchar_t* section;
        const wchar_t* key; // null: delete the section
        const wchar_t* value;
    };
    // Each case makes one change to a good profile, so a refusal can be traced to it. Panes is
    // tried as 3 and as 1 because the fixture holds two: a count too high and one too low must
    // both fail.
    const Case cases[] = {
        {L"BarState_CommandBars-Summary", L"Version", L"2"},
        {L"BarState_CommandBars-Summary", L"Version", L"x"},
        {L"BarState_CommandBars-Summary", L"Panes", L"3"},
        {L"BarState_CommandBars-Summary", L"Panes", L"1"},
        {L"BarState_CommandBars-Summary", L"Bars", L"-1"},
        {L"BarState_CommandBars-Summary", L"Bars", L"100000"},
        {L"BarState_CommandBars-Summary", L"Docks", L"dock_size(5,0)=22"},
        {L"BarState_CommandBars-Summary", L"Docks", L"garbage"},
        {L"BarState_CommandBars-Summary", L"Docks", L"dock_size(5,0,0)=99999999999"},
        {L"BarState_CommandBars-DockBar", nullptr, nullptr},
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=pane1;dir=4"},          // a name twice
        {L"BarState_CommandBars-DockBar", L"Pane1", L"dir=4"},                     // no name
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=a b"},                  // not a pane name
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=p2;dir=4;dir=2"},       // a key twice
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=p2;colour=4"},          // unknown key
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=p2;bestw=12345678901"}, // out of range
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=p2;state=-5"},
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=p2;caption=Project"}, // captions are never stored
        {L"BarState_CommandBars-DockBar", L"Pane1", L"name=p2;besth"},
        {L"BarState_CommandBars-DockBar", L"Pane7", L"name=p7"}, // beyond the count
        {L"BarState_CommandBars-Bar", L"Bar0", L"\x01\x02"},
    };
    for (const Case& c : cases) {
        IniFile profile = Fixture();
        if (c.key)
            profile.SetValue(c.section, c.key, c.value);
        else
            profile.DeleteSection(c.section);
        // Fresh for each case, so a non-empty text proves that this very refusal gave a reason.
        std::wstring why;
        EXPECT_FALSE(ReadBarLayout(profile, L"BarState", &why))
            << std::wstring(c.section) + L"/" + (c.key ? c.key : L"-") + L"=" + (c.value ? c.value : L"");
        EXPECT_FALSE(why.empty());
    }
    // A profile with no sections at all has no layout either, and reading it without the reason
    // argument is allowed.
    EXPECT_FALSE(ReadBarLayout(IniFile(), L"BarState"));
}
