// The trigger windows' rules: the state box, the count, start/stop/one-shot over a scripted trigger, the
// real-time list's refresh over scripted counters, and the rows of the debug lists.
#include <gtest/gtest.h>

#include "Dravonix/debugwin/core/TriggerRules.h"

using namespace trigger;

TEST(TriggerStateBox, RowsAndCounterText)
{
    EXPECT_STREQ(StateRowOf(1).text, L"Triggered");
    EXPECT_EQ(StateRowOf(3).foreground, 0x00FFFFu);
    EXPECT_STREQ(StateRowOf(5).text, L"Ready");
    // A negative state has no row of its own and reads as "Ready".
    EXPECT_STREQ(StateRowOf(-1).text, L"Ready");
    // The second number is the target; -1 stands for none and leaves the slash out.
    EXPECT_EQ(CounterText(3, 20), L"Cnt :     3/20");
    EXPECT_EQ(CounterText(3, -1), L"Cnt :          3");
}

TEST(TriggerCount, AcceptsOneTo65535Only)
{
    EXPECT_EQ(ParseCount(L"5"), 5u);
    // Blanks around the number are ignored, and 65535 is the largest count accepted.
    EXPECT_EQ(ParseCount(L" 65535 "), 65535u);
    // Covers the first value above the range, zero, no text, a sign, trailing characters and a
    // number too big for an integer type, which must be refused and not wrap round into the range.
    for (const wchar_t* bad : {L"70000", L"65536", L"0", L"", L"-3", L"5x", L"99999999999999999999"})
        EXPECT_FALSE(ParseCount(bad)) << bad;
}

namespace {
// Answers the rules from its fields and logs what they do, so a test can check both the result and
// that a refused action left no trace.
struct ScriptedWindow : CTriggerWindowOps {
    bool idOk = true;
    CounterMode mode = CounterMode::None;
    std::wstring count = L"5";
    // -1 stands for words out of order; 0 is a valid trigger that captures nothing.
    int vars = 1;
    // The first number is the hits to skip, used by After, the second the hits to take, used by
    // For.
    std::vector<std::pair<unsigned long, unsigned long>> counters;
    std::vector<bool> suspends;
    bool viewOneShot = false;
    int idErrors = 0, countErrors = 0, settles = 0;
    std::vector<std::pair<int, int>> states;
    bool HasView() const override { return true; }
    bool CheckDebugId() override { return idOk; }
    void ShowDebugIdError() override { ++idErrors; }
    void SuspendView(bool s) override { suspends.push_back(s); }
    void SetViewOneShot(bool on) override { viewOneShot = on; }
    void Settle() override { ++settles; }
    CounterMode Mode() const override { return mode; }
    std::wstring CountText() const override { return count; }
    void ShowCountError() override { ++countErrors; }
    bool SetCounters(unsigned long a, unsigned long b) override
    {
        // Always reports success; a test reads here which counters would have been set.
        counters.emplace_back(a, b);
        return true;
    }
    int CountInstdVars() const override { return vars; }
    void ShowState(int s, int c) override { states.emplace_back(s, c); }
};
} // namespace

TEST(TriggerWindow, StartStopSetsTheCountersOfTheMode)
{
    // With a count of 5, For sets {0, 5} and After {5, 0}. None sets {0, 0} and does not look at
    // the count, which is why its "x" is no error.
    struct Case {
        CounterMode mode;
        const wchar_t* count;
        std::pair<unsigned long, unsigned long> expected;
    } cases[] = {{CounterMode::For, L"5", {0, 5}}, {CounterMode::After, L"5", {5, 0}}, {CounterMode::None, L"x", {0, 0}}};
    for (const Case& c : cases) {
        ScriptedWindow w;
        CTriggerWindowRules rules(w);
        EXPECT_FALSE(rules.IsStopped()); // a fresh window runs: the first press stops it
        EXPECT_TRUE(rules.StartStopPressed());
        rules.StartStop();
        EXPECT_TRUE(rules.IsStopped());
        // Stopping sets no counters; they are written when the window starts again.
        EXPECT_TRUE(w.counters.empty());
        w.mode = c.mode;
        w.count = c.count;
        ASSERT_TRUE(rules.StartStop());
        ASSERT_EQ(w.counters.size(), 1u);
        EXPECT_EQ(w.counters[0], c.expected);
        // One entry for the stop and one for the start; Settle has run once over both.
        EXPECT_EQ(w.suspends, (std::vector<bool>{true, false}));
        EXPECT_EQ(w.settles, 1);
    }
}

TEST(TriggerWindow, RefusedCountAndDebugIdMismatchLeaveItStopped)
{
    ScriptedWindow w;
    CTriggerWindowRules rules(w);
    // Stops the running window first, since the checks below belong to starting.
    rules.StartStop();
    w.mode = CounterMode::For;
    w.count = L"70000";
    EXPECT_FALSE(rules.StartStop());
    EXPECT_EQ(w.countErrors, 1);
    EXPECT_TRUE(rules.IsStopped());
    EXPECT_TRUE(w.counters.empty());
    // The count is valid now, so the debug id is the one reason left to refuse.
    w.count = L"5";
    w.idOk = false;
    EXPECT_FALSE(rules.StartStop());
    EXPECT_EQ(w.idErrors, 1);
    EXPECT_TRUE(rules.IsStopped());
    // Neither refusal may write counters, or a trigger would be armed behind a window that shows
    // itself stopped.
    EXPECT_TRUE(w.counters.empty());
}

TEST(TriggerWindow, OneShotArmsForOneHitWhileStopped)
{
    ScriptedWindow w;
    CTriggerWindowRules rules(w);
    EXPECT_FALSE(rules.OneShotEnabled());
    rules.StartStop();
    EXPECT_TRUE(rules.OneShotEnabled());
    rules.OneShot();
    // No hits to skip and one to take.
    EXPECT_EQ(w.counters.back(), (std::pair<unsigned long, unsigned long>{0, 1}));
    EXPECT_TRUE(w.viewOneShot);
    // While a single hit is awaited the start/stop button is locked.
    EXPECT_FALSE(rules.StartStopEnabled());
    EXPECT_EQ(w.states.back(), (std::pair<int, int>{kReady, 0}));
    // A second press takes the one-shot back and suspends the view again.
    rules.OneShot();
    EXPECT_FALSE(w.viewOneShot);
    EXPECT_EQ(w.suspends.back(), true);
    // A trigger counts its hits without captured variables too: only words out of order (-1) disable it.
    w.vars = 0;
    EXPECT_TRUE(rules.StartStopEnabled());
    w.vars = -1;
    EXPECT_FALSE(rules.StartStopEnabled());
}

namespace {
// Plays the list's data source. The values stay as a test sets them: a command is logged but
// changes neither the counter nor the count word.
struct ScriptedList : CRealTimeOps {
    bool can = true;
    std::uint32_t counter = 0;
    bool forActive = false;
    // What is left of the "For" count; 0 means that it ran out.
    std::uint32_t word = 1;
    bool forceOk = true;
    std::vector<int> commands;
    std::vector<std::pair<int, std::uint32_t>> states;
    int rearms = 0, copies = 0;
    bool CanRefresh() const override { return can; }
    std::uint32_t Counter() const override { return counter; }
    bool ForActive() const override { return forActive; }
    bool ReadCountWord(std::uint32_t& v) override
    {
        v = word;
        return true;
    }
    bool IssueCommand(int c) override
    {
        commands.push_back(c);
        return true;
    }
    bool ForceRead() override { return forceOk; }
    void PostState(int s, std::uint32_t c) override { states.emplace_back(s, c); }
    void ReArm() override { ++rearms; }
    void CopyValues() override { ++copies; }
};
} // namespace

TEST(RealTimeList, RefreshDecisions)
{
    ScriptedList l;
    CRealTimeRefresh r(l);
    l.counter = 4; // a change: "Triggered", values copied
    r.OnWatchRefresh();
    EXPECT_EQ(l.states.back(), (std::pair<int, std::uint32_t>{kTriggered, 4}));
    EXPECT_EQ(l.copies, 1);
    r.OnWatchRefresh(); // the same counter: "Ready", values still copied
    EXPECT_EQ(l.states.back().first, kReady);
    EXPECT_EQ(l.copies, 2);
    EXPECT_TRUE(l.commands.empty());
    l.forActive = true; // "For" ran out: the start/stop command once per refresh, "Stop"
    l.word = 0;
    r.OnWatchRefresh();
    r.OnWatchRefresh();
    // Two commands for two refreshes, because the scripted word stays 0 after the first one.
    EXPECT_EQ(l.commands, (std::vector<int>{kCmdStartStop, kCmdStartStop}));
    EXPECT_EQ(l.states.back().first, kStop);
    // Both come from the refreshes with "For" active; the two before did not re-arm.
    EXPECT_EQ(l.rearms, 2);
    r.SetOneShot(true);
    // The failing read turns the one-shot refresh into "Error", though its command has already
    // been issued.
    l.forceOk = false;
    r.OnWatchRefresh();
    EXPECT_EQ(l.commands.back(), kCmdOneShot);
    EXPECT_EQ(l.states.back().first, kError);
    // An unknown trigger: "Error", and the list stays armed.
    l.counter = 0xFFFFFFFFu;
    // Kept so that the checks below count only the re-arms from here on.
    const int rearms = l.rearms;
    r.OnWatchRefresh();
    EXPECT_EQ(l.states.back().first, kError);
    EXPECT_EQ(l.rearms, rearms + 1);
    // Suspending posts "Stop" with the last counter and forgets it; the next hit is new again.
    r.OnSuspend(true);
    // Still 4: the value that marks an unknown trigger was not taken as the last counter.
    EXPECT_EQ(l.states.back(), (std::pair<int, std::uint32_t>{kStop, 4}));
    EXPECT_EQ(r.LastCounter(), 0u);
    r.OnWatchRefresh();
    EXPECT_EQ(l.rearms, rearms + 2);
    r.OnSuspend(false);
    // The same 4 as before the suspension; it reads as a hit only because suspending reset the
    // last counter to 0.
    l.counter = 4;
    l.forActive = false;
    r.OnWatchRefresh();
    EXPECT_EQ(l.states.back().first, kTriggered);
    // Hidden or disconnected: "Disabled".
    l.can = false;
    r.OnWatchRefresh();
    // The counter is posted as 0 although the scripted one is still 4.
    EXPECT_EQ(l.states.back(), (std::pair<int, std::uint32_t>{kDisabled, 0}));
}

TEST(DebugLists, RowsOrderAndDebugWindows)
{
    const std::vector<DebugPointInfo> three{{L"A", 1}, {L"B", 2}, {L"C", 3}};
    auto rows = TriggerListRows(three, DebugPointInfo{L"G1", 9});
    ASSERT_EQ(rows.size(), 4u);
    // The graph trigger comes first and has index -1, as it is not in the vector. The others
    // follow from last to first, so C is row 1 and A, at index 0 of the vector, is row 3.
    EXPECT_EQ(rows[0].type, L"G");
    EXPECT_EQ(rows[0].index, -1);
    EXPECT_EQ(rows[1].module, L"C");
    EXPECT_EQ(rows[3].index, 0);
    EXPECT_EQ(BreakpointListRows(three).front().line, 3);
    EXPECT_EQ(SourcePathOf(L"MAIN/body"), L"body");
    EXPECT_EQ(SourcePathOf(L"MAIN"), L"MAIN");

    auto windows = DebugWindowRows(false, {{1, L"A#1", true}, {2, L"B#2", false}, {3, L"C#3", true}}, true);
    // Two fixed rows, then triggers 1 and 3, then the graph trace.
    ASSERT_EQ(windows.size(), 5u); // the trigger without a window is skipped
    EXPECT_EQ(windows[2].text, L"Trigger n\u00B0 1 at A#1");
    // The position in the vector passed in, counted from 0, and not the trigger's number, which is
    // 3.
    EXPECT_EQ(windows[3].trigger, 2);
    EXPECT_EQ(windows[4].kind, DebugWindowKind::GraphTrace);
    EXPECT_EQ(InitialDebugWindowRow(1, 5), 1);
    // A row beyond the five that exist falls back to the first.
    EXPECT_EQ(InitialDebugWindowRow(7, 5), 0);
}
