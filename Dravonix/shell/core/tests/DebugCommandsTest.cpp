#include "Dravonix/shell/core/DebugCommands.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace debugcmd;

namespace {

// A project manager with its debug points in sets, and an editor whose caret is at `caret`.
struct FakeDebug : CDebugHost {
    bool open = true, connected = true, downloading = false, modified = false, canEnable = true;
    bool debug = false, live = false, triggers = true, breakpoints = true, codeIds = true, debugId = true;
    std::map<Point, std::set<std::wstring>> points;
    DEBUGPOSREC caret{};
    bool answers = true;
    std::vector<std::string> log;

    static std::wstring Key(const DebugPos& p) { return p.pou + L":" + (p.IsLine() ? std::to_wstring(p.line) : p.text); }

    bool IsOpen() override { return open; }
    bool IsConnected() override { return connected; }
    bool IsDownloading() override { return downloading; }
    bool IsModified() override { return modified; }
    bool CanEnableDebug() override { return canEnable; }
    bool DebugMode() override { return debug; }
    bool LiveDebug() override { return live; }
    bool TriggersEnabled() override { return triggers; }
    bool BreakpointsEnabled() override { return breakpoints; }
    bool CodeIdsMatch() override { return codeIds; }
    bool CheckDebugId() override { return debugId; }
    int TriggerCount() override { return int(points[Point::Trigger].size()); }
    int BreakpointCount() override { return int(points[Point::Breakpoint].size()); }
    bool HasGraphTrigger() override { return !points[Point::GraphTrigger].empty(); }
    bool Exists(Point k, const DebugPos& p) override { return points[k].count(Key(p)) != 0; }
    bool Set(Point k, const DebugPos& p) override { return points[k].insert(Key(p)).second; }
    bool Remove(Point k, const DebugPos& p) override { return points[k].erase(Key(p)) != 0; }
    void RemoveTriggerAt(int) override { points[Point::Trigger].erase(points[Point::Trigger].begin()); }
    void RemoveBreakpointAt(int) override { points[Point::Breakpoint].erase(points[Point::Breakpoint].begin()); }
    void RemoveGraphTrigger() override { points[Point::GraphTrigger].clear(); }
    bool graphWindowHidden = false;
    bool ShowHiddenGraphTriggerWindow() override
    {
        const bool shown = graphWindowHidden;
        graphWindowHidden = false;
        return shown;
    }
    bool SetDebugState(bool on) override
    {
        log.push_back(on ? "debug on" : "debug off");
        debug = on && canEnable && connected ? true : false;
        return debug == on;
    }
    void SetLiveDebugState(bool on) override { live = on; }
    void BroadcastLiveDebug(bool on) override { log.push_back(on ? "live 1" : "live 0"); }
    void TargetRun() override { log.push_back("run"); }
    void UpdateDebugStatus() override {}
    void SendDebugPointRemoved() override { log.push_back("hint 29"); }
    bool AskPosition(DEBUGPOSREC& r) override
    {
        EXPECT_EQ(r.flags, kDebugPosAll);
        if (!answers)
            return false;
        const std::int32_t mark = r.markType;
        r = caret;
        r.markType = mark;
        return true;
    }
    void SetMark(DEBUGPOSREC& r) override { log.push_back("mark " + std::to_string(r.markType)); }
    void ErrorBox(unsigned id) override { log.push_back("box " + std::to_string(id)); }
    std::wstring haltModule;
    int haltLine = 0;
    std::pair<int, int> next{-1, -1};
    std::wstring HaltModule() override { return haltModule; }
    int HaltLine(const std::wstring&) override { return haltLine; }
    std::pair<int, int> NextLines(const std::wstring&, int) override { return next; }

    void AtLine(int line)
    {
        caret = DEBUGPOSREC{};
        caret.flags = kDebugPosLine | kDebugPosPath;
        std::wcscpy(caret.pouPath, L"Main");
        caret.line = line;
    }
    void AtText(const wchar_t* text)
    {
        caret = DEBUGPOSREC{};
        caret.flags = kDebugPosGraphic | kDebugPosPath;
        std::wcscpy(caret.pouPath, L"Main");
        std::wcscpy(caret.position, text);
    }
};

TEST(DebugCommands, CanDebugTable)
{
    const struct {
        bool open, connected, downloading, debug, modified, canEnable, expected;
    } rows[] = {
        {true, true, false, false, false, true, true},   {false, true, false, false, false, true, false},
        {true, false, false, false, false, true, false}, {true, true, true, false, false, true, false},
        {true, true, false, false, true, true, false},   {true, true, false, false, false, false, false},
        {true, true, false, true, true, false, true}, // in debug mode: modified and stale code do not matter
    };
    for (const auto& r : rows) {
        FakeDebug h;
        h.open = r.open, h.connected = r.connected, h.downloading = r.downloading, h.debug = r.debug;
        h.modified = r.modified, h.canEnable = r.canEnable;
        EXPECT_EQ(CanDebug(h), r.expected);
    }
}

// F12 and F9 at a caret: the first point switches debug mode on and is marked; the same key again removes it
// and, the last point gone, debug mode ends (unless live debug is on).
TEST(DebugCommands, TogglesAtTheCaretAndLeaveDebugMode)
{
    for (bool live : {false, true}) {
        FakeDebug h;
        h.AtLine(3);
        EXPECT_TRUE(SetBreakpointCommand(h));
        EXPECT_TRUE(h.debug);
        EXPECT_EQ(h.log, (std::vector<std::string>{"debug on", "mark 4"}));
        h.live = live;
        EXPECT_FALSE(SetBreakpointCommand(h));
        EXPECT_EQ(h.BreakpointCount(), 0);
        EXPECT_EQ(h.debug, live);
    }
    FakeDebug t;
    t.AtText(L"N1.B2");
    EXPECT_TRUE(SetTriggerCommand(t));
    EXPECT_EQ(t.log.back(), "mark 1");
    EXPECT_EQ(t.TriggerCount(), 1);
    EXPECT_FALSE(SetTriggerCommand(t));
    EXPECT_FALSE(t.debug);
}

// One kind of debug point per position; one graphic trigger per project.
TEST(DebugCommands, OneKindPerPosition)
{
    FakeDebug h;
    h.AtLine(5);
    ASSERT_TRUE(SetTriggerCommand(h));
    EXPECT_FALSE(SetBreakpointCommand(h)); // F12 on a trigger line
    EXPECT_FALSE(GraphTriggerCommand(h));  // Shift+F9 on a text point
    EXPECT_EQ(h.TriggerCount(), 1);
    EXPECT_EQ(h.BreakpointCount(), 0);
    EXPECT_FALSE(h.HasGraphTrigger());

    h.AtLine(7);
    EXPECT_TRUE(GraphTriggerCommand(h));
    EXPECT_EQ(h.log.back(), "mark 2");
    h.AtLine(9);
    EXPECT_FALSE(GraphTriggerCommand(h)); // a second one elsewhere
    EXPECT_EQ(h.points[Point::GraphTrigger].size(), 1u);
    // Its window closed (hidden): Shift+F9 anywhere shows it again and toggles nothing.
    h.graphWindowHidden = true;
    EXPECT_FALSE(GraphTriggerCommand(h));
    EXPECT_FALSE(h.graphWindowHidden);
    EXPECT_TRUE(h.HasGraphTrigger());
    h.AtLine(7);
    EXPECT_FALSE(SetTriggerCommand(h)); // F9 on the graphic trigger
    EXPECT_FALSE(GraphTriggerCommand(h)); // Shift+F9 where it is removes it
    EXPECT_FALSE(h.HasGraphTrigger());
    EXPECT_TRUE(h.debug); // the text trigger at 5 keeps debug mode
}

TEST(DebugCommands, RefusalsChangeNothing)
{
    FakeDebug modified; // debug mode refused silently
    modified.modified = true;
    modified.AtLine(1);
    EXPECT_FALSE(SetBreakpointCommand(modified));
    EXPECT_FALSE(modified.debug);
    EXPECT_TRUE(modified.log.empty());

    FakeDebug idError; // debug id mismatch: string 110
    idError.debugId = false;
    idError.AtLine(1);
    EXPECT_FALSE(SetTriggerCommand(idError));
    EXPECT_EQ(idError.log, (std::vector<std::string>{"debug on", "box 110", "debug off", "run"}));

    FakeDebug noAnswer;
    noAnswer.answers = false;
    EXPECT_FALSE(SetBreakpointCommand(noAnswer));
    EXPECT_FALSE(noAnswer.debug);

    FakeDebug noSupport;
    noSupport.breakpoints = false;
    noSupport.AtLine(1);
    EXPECT_FALSE(SetBreakpointCommand(noSupport));
    EXPECT_TRUE(noSupport.log.empty());
}

TEST(DebugCommands, RemoveAll)
{
    FakeDebug h;
    h.debug = true;
    h.points[Point::Breakpoint] = {L"a", L"b"};
    h.points[Point::Trigger] = {L"c"};
    RemoveAllBreakpoints(h);
    EXPECT_EQ(h.log, (std::vector<std::string>{"hint 29"}));
    EXPECT_TRUE(h.debug); // the trigger keeps it
    RemoveAllTriggers(h);
    EXPECT_FALSE(h.debug);

    FakeDebug none; // without breakpoint support: nothing, no hint
    none.debug = true;
    none.breakpoints = false;
    none.points[Point::Breakpoint] = {L"a"};
    none.points[Point::Trigger] = {L"c"};
    RemoveAllBreakpoints(none);
    EXPECT_TRUE(none.log.empty());
    EXPECT_EQ(none.BreakpointCount(), 1);

    FakeDebug graph; // only the graphic trigger
    graph.debug = true;
    graph.points[Point::GraphTrigger] = {L"g"};
    RemoveAllTriggers(graph);
    EXPECT_FALSE(graph.HasGraphTrigger());
    EXPECT_FALSE(graph.debug);

    FakeDebug off; // leaving debug mode removes the breakpoints and resumes the target
    off.debug = true;
    off.points[Point::Breakpoint] = {L"a"};
    EXPECT_FALSE(SwitchDebugMode(off));
    EXPECT_EQ(off.log, (std::vector<std::string>{"debug off", "hint 29", "run"}));
}

TEST(DebugCommands, LiveDebug)
{
    FakeDebug h;
    LiveDebugCommand(h);
    EXPECT_TRUE(h.live);
    EXPECT_TRUE(h.debug);
    LiveDebugCommand(h);
    EXPECT_FALSE(h.live);
    EXPECT_FALSE(h.debug);
    EXPECT_EQ(h.log, (std::vector<std::string>{"debug on", "live 1", "live 0", "debug off", "run"}));

    FakeDebug modified; // refused on a modified project
    modified.modified = true;
    LiveDebugCommand(modified);
    EXPECT_FALSE(modified.live);
    EXPECT_TRUE(modified.log.empty());
}

} // namespace

// A step from a halt sets breakpoints at the lines that can run next (not where a point already is); once the
// target runs again the last step's go (the next step's or Run's), leaving the user's own breakpoints.
TEST(DebugCommands, StepSetsTemporaryBreakpointsThatGoOnceTheTargetRuns)
{
    FakeDebug h;
    h.debug = true;
    h.points[Point::Breakpoint] = {L"Main:1"};
    h.haltModule = L"Main";
    h.haltLine = 1;
    h.next = {2, 7};
    CDebugStepHandler step;
    EXPECT_TRUE(step.Step(h));
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:1", L"Main:2", L"Main:7"}));
    // Halted at line 2 now: the next lines 7 (kept) and 3 (new); line 2 goes after the resume.
    h.haltLine = 2;
    h.next = {3, 7};
    EXPECT_TRUE(step.Step(h));
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:1", L"Main:2", L"Main:3", L"Main:7"}));
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:1", L"Main:3", L"Main:7"}));
    // Run: all of them go after the resume.
    step.ReleaseStepBreakpoints();
    EXPECT_EQ(h.points[Point::Breakpoint].size(), 3u);
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:1"}));
    EXPECT_FALSE(step.HasStepBreakpoints());

    // A next line that already holds the user's breakpoint or a trigger keeps it (the step still runs the
    // target); without a halt nothing is set and nothing runs.
    h.points[Point::Trigger] = {L"Main:4"};
    h.haltLine = 3;
    h.next = {1, 4};
    EXPECT_TRUE(step.Step(h));
    EXPECT_TRUE(step.Temporaries().empty());
    step.ReleaseStepBreakpoints();
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:1"}));
    h.haltModule.clear();
    EXPECT_FALSE(step.Step(h));
    h.haltModule = L"Main";
    h.haltLine = 0;
    EXPECT_FALSE(step.Step(h));
}

// The end of a body (no line follows) sets nothing and still runs; a loop line that follows itself keeps its
// breakpoint; the user's breakpoint at the same line number in another POU is never touched.
TEST(DebugCommands, StepEdgeCases)
{
    FakeDebug h;
    h.debug = true;
    h.haltModule = L"Main";
    CDebugStepHandler step;
    h.haltLine = 9;
    h.next = {-1, -1};
    EXPECT_TRUE(step.Step(h));
    EXPECT_TRUE(h.points[Point::Breakpoint].empty());

    // A loop: line 5 can run after line 5.
    h.points[Point::Breakpoint] = {L"Main:4", L"Other:5", L"Other:6"};
    h.haltLine = 4;
    h.next = {5, 6};
    EXPECT_TRUE(step.Step(h));
    step.AfterResume(h);
    // Main's 5 and 6 are temporaries: Other's breakpoints at the same numbers did not count.
    EXPECT_EQ(h.points[Point::Breakpoint],
              (std::set<std::wstring>{L"Main:4", L"Main:5", L"Main:6", L"Other:5", L"Other:6"}));
    h.haltLine = 5;
    EXPECT_TRUE(step.OnBreakpointHit(h)); // the other temporary goes at the hit
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:4", L"Main:5", L"Other:5", L"Other:6"}));
    h.next = {5, -1};
    EXPECT_TRUE(step.Step(h));
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:4", L"Main:5", L"Other:5", L"Other:6"}));
    step.ReleaseStepBreakpoints();
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:4", L"Other:5", L"Other:6"}));
}

// At a hit the temporaries are compared with where the target stands: at one of the two the other goes; a hit
// at the user's breakpoint elsewhere (or in another POU at the same number) leaves both.
TEST(DebugCommands, BreakpointHitKeepsTheReachedTemporary)
{
    FakeDebug h;
    h.debug = true;
    h.points[Point::Breakpoint] = {L"Main:1", L"Other:2"};
    h.haltModule = L"Main";
    h.haltLine = 1;
    h.next = {2, 7};
    CDebugStepHandler step;
    ASSERT_TRUE(step.Step(h));
    const std::set<std::wstring> both{L"Main:1", L"Main:2", L"Main:7", L"Other:2"};
    ASSERT_EQ(h.points[Point::Breakpoint], both);
    h.haltLine = 1; // the user's own breakpoint again
    EXPECT_FALSE(step.OnBreakpointHit(h));
    h.haltModule = L"Other";
    h.haltLine = 2;
    EXPECT_FALSE(step.OnBreakpointHit(h));
    EXPECT_EQ(h.points[Point::Breakpoint], both);
    h.haltModule = L"Main";
    h.haltLine = 7;
    EXPECT_TRUE(step.OnBreakpointHit(h));
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Main:1", L"Main:7", L"Other:2"}));
    ASSERT_EQ(step.Temporaries().size(), 1u);
    EXPECT_EQ(step.Temporaries().front().line, 7);
    EXPECT_FALSE(step.OnBreakpointHit(h)); // one temporary: nothing more to do
}

// A breakpoint in a graphic network (its line 0xFFFF, its position "n$...") steps to network n + 1; the
// temporary goes at the next graphic step, once the target runs, and Run leaves it.
TEST(DebugCommands, GraphicStepGoesToTheNextNetwork)
{
    struct Graphic : FakeDebug {
        std::wstring position;
        std::wstring HaltPosition(const std::wstring&) override { return position; }
    } h;
    h.debug = true;
    h.points[Point::Breakpoint] = {L"Sorter:2$FB:ramp"};
    h.haltModule = L"Sorter";
    h.haltLine = kGraphicHalt;
    h.position = L"2$FB:ramp";
    CDebugStepHandler step;
    ASSERT_TRUE(step.Step(h));
    EXPECT_TRUE(step.GraphicStep());
    EXPECT_EQ(step.NetworkBreakpoint().text, L"3$");
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Sorter:2$FB:ramp", L"Sorter:3$"}));
    // Run after a graphic step keeps it.
    step.ReleaseStepBreakpoints();
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Sorter:2$FB:ramp", L"Sorter:3$"}));
    // Halted in network 3: the next step sets 4$ and 3$ goes once the target runs.
    h.position = L"3$";
    ASSERT_TRUE(step.Step(h));
    EXPECT_EQ(h.points[Point::Breakpoint].count(L"Sorter:3$"), 1u);
    step.AfterResume(h);
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Sorter:2$FB:ramp", L"Sorter:4$"}));
    // A network that already carries a point gets no temporary; a position without a network is no step.
    h.points[Point::Trigger] = {L"Sorter:5$"};
    h.position = L"4$";
    ASSERT_TRUE(step.Step(h));
    step.AfterResume(h);
    EXPECT_TRUE(step.NetworkBreakpoint().text.empty());
    EXPECT_EQ(h.points[Point::Breakpoint], (std::set<std::wstring>{L"Sorter:2$FB:ramp"}));
    h.position = L"$4";
    EXPECT_FALSE(step.Step(h));
}

// F12 on the breakpoint the target stands halted at: the target is resumed first, then the breakpoint goes
// (debug mode then ends with the last point); elsewhere no resume is sent.
TEST(DebugCommands, RemovingTheHaltedBreakpointResumesFirst)
{
    struct Halted : FakeDebug {
        DebugPos at;
        bool HaltedAt(const DebugPos& p) override { return p.pou == at.pou && p.line == at.line; }
        bool Remove(Point k, const DebugPos& p) override
        {
            log.push_back("remove");
            return FakeDebug::Remove(k, p);
        }
    };
    for (int haltedLine : {3, 8}) {
        Halted h;
        h.debug = true;
        h.points[Point::Breakpoint] = {L"Main:3"};
        h.at.pou = L"Main";
        h.at.line = haltedLine;
        h.AtLine(3);
        EXPECT_FALSE(SetBreakpointCommand(h));
        EXPECT_TRUE(h.points[Point::Breakpoint].empty());
        if (haltedLine == 3)
            EXPECT_EQ(h.log, (std::vector<std::string>{"run", "remove", "debug off", "run"}));
        else
            EXPECT_EQ(h.log, (std::vector<std::string>{"remove", "debug off", "run"}));
    }
}
