/*
 * Checks the main frame's decisions without a window: where it starts, whether it closes, who
 * receives a command, and how it handles prompts, settings, messages and requests to open a
 * project. Callbacks and a recording message box take the place of the user and the IDE, and they
 * also show whether something was asked at all. Settings come from ini profiles in temporary
 * folders, written just before they are read. Cases that differ only in their data are rows of a
 * table, whose names appear when a check fails.
 */
#include "Dravonix/shell/core/FrameLogic.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeBase/ResourceString.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeTest/TempFolder.h"
#include "os/Profile.h"

using namespace frame;

namespace {
// Keeps the text and flags of each box and drops the caption. An empty list therefore proves that
// no box was shown, which the returned number alone could not.
struct RecordingBox : CMessageBoxHost {
    int answer = prj::IDOK;
    std::vector<std::pair<std::wstring, unsigned>> shown;
    int MessageBox(const std::wstring& text, const std::wstring&, unsigned flags) override
    {
        shown.emplace_back(text, flags);
        return answer;
    }
};

// Copies the text with its terminator into malloc memory: "/p/b.plcprj" has 11 characters, so 12
// are copied. Callers here pass the pointer straight on and keep no copy of it, so each request
// needs a new one.
wchar_t* HeapCopy(const wchar_t* text)
{
    const std::size_t bytes = (std::wcslen(text) + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(bytes));
    std::memcpy(copy, text, bytes);
    return copy;
}
} // namespace

// A rectangle is used only if the stored show state is normal or maximised in these rows, and the
// rectangle itself is plausible. A refused rectangle does not make the start fail: the placement
// then has a show command but no rectangle.
TEST(FramePlacement, WinPosRule)
{
    const struct {
        const char* name;
        int winPos; // -1: key absent
        Rect stored;
        int processShow;
        int showCommand;
        bool moved;
    } cases[] = {
        {"WinPos 3 (default) ignores the rectangle", -1, {10, 10, 500, 400}, SW_SHOWNORMAL, SW_SHOWMAXIMIZED, false},
        {"WinPos 1 takes the rectangle", SW_SHOWNORMAL, {10, 20, 500, 400}, SW_SHOWNORMAL, SW_SHOWNORMAL, true},
        {"an off-screen rectangle keeps the default",
         SW_SHOWNORMAL,
         {2000, 20, 2500, 400},
         SW_SHOW,
         SW_SHOWNORMAL,
         false},
        {"four zeros keep the default", SW_SHOWNORMAL, {0, 0, 0, 0}, SW_SHOWDEFAULT, SW_SHOWNORMAL, false},
        {"a minimised start stays minimised",
         SW_SHOWMAXIMIZED,
         {10, 20, 500, 400},
         SW_SHOWMINIMIZED,
         SW_SHOWMINIMIZED,
         true},
        {"a rectangle turned inside out keeps the default",
         SW_SHOWNORMAL,
         {500, 20, 10, 400},
         SW_SHOWNORMAL,
         SW_SHOWNORMAL,
         false},
        {"a width beyond an int keeps the default",
         SW_SHOWNORMAL,
         {std::numeric_limits<int>::min(), 20, 100, 400},
         SW_SHOWNORMAL,
         SW_SHOWNORMAL,
         false},
        {"a height beyond an int keeps the default",
         SW_SHOWNORMAL,
         {10, std::numeric_limits<int>::min() + 1, 500, 1000},
         SW_SHOWNORMAL,
         SW_SHOWNORMAL,
         false},
        {"far apart within an int is a rectangle",
         SW_SHOWNORMAL,
         {-2000000000, -2000000000, 100, 100},
         SW_SHOWNORMAL,
         SW_SHOWNORMAL,
         true},
    };
    for (const auto& row : cases) {
        TempFolder folder;
        qe::Profile profile(folder.path() / "Dravonix.ini");
        // SavePlacement takes a show state, so for the row without the key the four edges are
        // written by hand. The rectangle is then valid and present, and only the missing WinPos
        // can be why it is ignored.
        if (row.winPos >= 0)
            SavePlacement(profile, row.stored, row.winPos);
        else {
            profile.WriteInt(L"Settings", L"Left", row.stored.left);
            profile.WriteInt(L"Settings", L"Top", row.stored.top);
            profile.WriteInt(L"Settings", L"Right", row.stored.right);
            profile.WriteInt(L"Settings", L"Bottom", row.stored.bottom);
        }
        // The screen is 1280 by 1024, so a left edge of 2000 lies outside it. The extreme rows
        // probe the size calculation: 100 minus the smallest int is 2147483748, which is 101 more
        // than an int holds, while 100 + 2000000000 still fits and is accepted.
        const Placement placement = ResolveStartPlacement(profile, row.processShow, 1280, 1024);
        EXPECT_EQ(placement.showCommand, row.showCommand) << row.name;
        EXPECT_EQ(placement.rect.has_value(), row.moved) << row.name;
        // Reading an empty optional is undefined, so the rectangle is compared only where one is
        // expected.
        if (row.moved) {
            EXPECT_EQ(*placement.rect, row.stored) << row.name;
        }
    }
    // A stored number beyond an int (a damaged profile; it once wrapped into a valid-looking one) keeps the
    // default.
    TempFolder folder;
    qe::Profile profile(folder.path() / "Dravonix.ini");
    SavePlacement(profile, {10, 20, 500, 400}, SW_SHOWNORMAL);
    // The sum is 4294967306, whose low 32 bits are 10 again. Cut down to an int, it would give
    // back exactly the valid rectangle saved above, so only a range check on the wide number can
    // refuse it.
    profile.WriteInt(L"Settings", L"Left", 10 + (std::int64_t(1) << 32));
    EXPECT_FALSE(ResolveStartPlacement(profile, SW_SHOWNORMAL, 1280, 1024).rect.has_value());
}

// The state's fields are, in order, full screen, print preview and the automation lock count, as
// the rows show. The last column matters as much as the action: when the close is ignored or only
// hides the frame, the project must not be asked to close.
TEST(FrameClose, DecisionTable)
{
    const struct {
        const char* name;
        CloseState state;
        bool closeAnswer;
        bool leaveFullScreen;
        CloseActionKind action;
        bool asked;
    } cases[] = {
        {"print preview ignores the close", {false, true, 0}, true, false, CloseActionKind::Ignore, false},
        {"full screen is left first", {true, false, 0}, true, true, CloseActionKind::Close, true},
        {"automation lock only hides", {false, false, 2}, true, false, CloseActionKind::HideOnly, false},
        {"a refused project close keeps the frame", {false, false, 0}, false, false, CloseActionKind::Refused, true},
        {"plain close", {false, false, 0}, true, false, CloseActionKind::Close, true},
    };
    for (const auto& row : cases) {
        bool asked = false;
        // The callback notes that it ran before it answers, because an unasked project and an
        // agreeing one could otherwise look alike.
        const CloseDecision decision = DecideClose(row.state, [&] {
            asked = true;
            return row.closeAnswer;
        });
        EXPECT_EQ(decision.leaveFullScreen, row.leaveFullScreen) << row.name;
        EXPECT_EQ(decision.action, row.action) << row.name;
        EXPECT_EQ(asked, row.asked) << row.name;
    }
}

TEST(FrameRouting, DeleteWithTheTreeFocusedReachesTheTreeFirst)
{
    // An active pane with the focus in a tree: the one state in this test that puts the focus
    // before the frame.
    RouteState tree{true, FocusKind::TreeView, false, false};
    std::vector<RouteTargetKind> asked;
    // The tree handles it: the frame's object deletion never runs.
    EXPECT_EQ(RouteCommand(tree,
                           [&](RouteTargetKind t) {
                               asked.push_back(t);
                               return true;
                           }),
              RouteTargetKind::Focus);
    // The first target that accepts ends the routing, so the frame must not even be asked.
    EXPECT_EQ(asked, std::vector<RouteTargetKind>{RouteTargetKind::Focus});
    // The tree declines: the frame gets it.
    asked.clear();
    EXPECT_EQ(RouteCommand(tree,
                           [&](RouteTargetKind t) {
                               asked.push_back(t);
                               return false;
                           }),
              RouteTargetKind::Frame);
    EXPECT_EQ(asked, (std::vector<RouteTargetKind>{RouteTargetKind::Focus, RouteTargetKind::Frame}));
    // Without an active pane, or with the focus elsewhere, the frame alone.
    EXPECT_EQ(CommandRoute({false, FocusKind::TreeView, false, false}),
              std::vector<RouteTargetKind>{RouteTargetKind::Frame});
    EXPECT_EQ(CommandRoute({true, FocusKind::Other, false, false}),
              std::vector<RouteTargetKind>{RouteTargetKind::Frame});
    // With both view flags set, the local variables view comes before the frame. The frame stays
    // last in each route checked here, as the fallback for what the others decline.
    EXPECT_EQ(CommandRoute({true, FocusKind::Other, true, true}),
              (std::vector<RouteTargetKind>{RouteTargetKind::LocalVarsView, RouteTargetKind::Frame}));
}

TEST(FramePrompt, HashesGiveTheBasePrompt)
{
    // The table is static, so it outlives the test whatever the registry keeps of it.
    static const qe::ResourceStringEntry kPrompts[] = {
        {59001, L"Open a project\nOpen"}, {59002, L"####"}, {59003, L""}};
    qe::RegisterResourceStrings(nullptr, kPrompts, std::size(kPrompts));
    // The part after the line break does not belong to the prompt and is cut off.
    EXPECT_EQ(CommandPrompt(59001), std::optional<std::wstring>(L"Open a project"));
    EXPECT_EQ(CommandPrompt(59002), std::nullopt);
    EXPECT_EQ(CommandPrompt(59003), std::nullopt);
    EXPECT_EQ(CommandPrompt(59004), std::nullopt); // no string at all
    // The tip is cut off before the hashes are judged: "####\ntip" leaves "####", which counts as
    // no prompt of its own.
    EXPECT_EQ(PromptFromString(L"####\ntip"), std::nullopt);
}

TEST(FrameSettingsTest, AutosaveTimeInMinutes)
{
    TempFolder folder;
    qe::Profile profile(folder.path() / "Dravonix.ini");
    // Nothing has been written yet, so this reads the values that hold when the keys are absent.
    FrameSettings defaults = ReadFrameSettings(profile);
    EXPECT_EQ(defaults.autosavePeriodMs, 60000);
    EXPECT_TRUE(defaults.autosaveEnabled);
    EXPECT_TRUE(defaults.statusRefresh);
    profile.WriteInt(L"Settings", L"AutosaveTime", 5);
    profile.WriteInt(L"Settings", L"EnableAutosave", 0);
    profile.WriteInt(L"Settings", L"PollingEnab", 0);
    profile.WriteString(L"Settings", L"LastPrjDir", L"/work/projects");
    FrameSettings read = ReadFrameSettings(profile);
    // The profile holds minutes and the settings milliseconds: 5 * 60 * 1000 = 300000. The default
    // of 60000 is one minute.
    EXPECT_EQ(read.autosavePeriodMs, 300000);
    EXPECT_FALSE(read.autosaveEnabled);
    EXPECT_FALSE(read.statusRefresh);
    EXPECT_EQ(read.lastProjectFolder, L"/work/projects");
}

TEST(FrameMessages, QuietOrEmptyAnswersMinusOne)
{
    RecordingBox box;
    // The box would answer Yes, so a -1 below can only come from the messages object itself.
    box.answer = prj::IDYES;
    CFrameMessages messages(&box);
    EXPECT_EQ(messages.ShowMessage(L"", prj::MB_OK), -1);
    messages.SetQuiet(true);
    EXPECT_EQ(messages.ShowMessage(L"Connection lost", prj::MB_OK), -1);
    // Checked after both the empty and the quiet message: -1 must mean that nobody saw a box.
    EXPECT_TRUE(box.shown.empty());
    messages.SetQuiet(false);
    EXPECT_EQ(messages.ShowMessage(L"Save?", prj::MB_YESNO), prj::IDYES);
    messages.SetTopMost(true);
    EXPECT_EQ(messages.FrameMessageBox(L"Error", L"Dravonix", prj::MB_ICONERROR), prj::IDYES);
    ASSERT_EQ(box.shown.size(), 2u);
    EXPECT_EQ(box.shown[0].second, prj::MB_YESNO);
    // The top-most setting adds its flag to the caller's and replaces none; the box shown before
    // it was set keeps plain MB_YESNO.
    EXPECT_EQ(box.shown[1].second, prj::MB_ICONERROR | prj::MB_SYSTEMMODAL);
    // Without a box to show, the answer is -1 as well, so callers must not take it for a button.
    CFrameMessages noBox;
    EXPECT_EQ(noBox.ShowMessage(L"text", prj::MB_OK), -1);
}

TEST(FrameOpenProjectMessage, RefusedCloseOpensNothing)
{
    std::vector<std::wstring> opened;
    bool closeAnswer = false;
    // Both callbacks capture by reference, so changing closeAnswer later alters what the same
    // request answers, and opened gathers the paths of all calls.
    OpenProjectRequest request{[&] { return closeAnswer; },
                               [&](const std::wstring& path, bool) {
                                   opened.push_back(path);
                                   return true;
                               }};
    // The close is asked before anything is opened; a refusal must leave the list of opened paths
    // empty.
    EXPECT_EQ(HandleOpenProjectMessage(HeapCopy(L"/p/b.plcprj"), true, true, request),
              OpenRequestResultKind::CloseRefused);
    EXPECT_TRUE(opened.empty());
    closeAnswer = true;
    EXPECT_EQ(HandleOpenProjectMessage(HeapCopy(L"/p/b.plcprj"), true, true, request), OpenRequestResultKind::Opened);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"/p/b.plcprj"});
    // closeAnswer is true by now, so these two results come from the null path and from the false
    // third argument, not from a refused close.
    EXPECT_EQ(HandleOpenProjectMessage(nullptr, true, true, request), OpenRequestResultKind::NoPathOrManager);
    EXPECT_EQ(HandleOpenProjectMessage(HeapCopy(L"/p/c.plcprj"), true, false, request),
              OpenRequestResultKind::NoPathOrManager);
}
