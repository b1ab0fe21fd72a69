#pragma once
// The debug commands of the main frame without windows: when debugging may start, the debug-mode switch and
// the rule that leaves debug mode once nothing needs it, text triggers and breakpoints toggled at the
// position the active editor reports (one kind of debug point per position), the graphic trigger (one per
// project), removing all of them, live debug and run. The frame carries them out through CDebugHost
// (Dravonix/shell/gui/FrameDebug.cpp); the editors answer the position question with DEBUGPOSREC.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The debug position record exchanged between the frame and the active editor view (WM_APP_GETTRIGGERPOS
// asks, WM_APP_SETDEBUGMARK marks); zero-filled by the sender. Its layout is shared with the editors.
struct DEBUGPOSREC {
    std::int32_t flags;      // request: the kinds accepted (31); answer: the kDebugPos bits below
    wchar_t pouPath[100];    // the object's full path
    std::int32_t line;       // 1-based
    wchar_t position[40];    // a graphic object's identity, or a structured-text line reference
    std::int32_t position2;  // second position value of a graphic view (0 from the frame)
    std::int32_t markType;   // WM_APP_SETDEBUGMARK: kMark bits below
};
inline constexpr std::int32_t kDebugPosLine = 0x01, kDebugPosGraphic = 0x02, kDebugPosPath = 0x04,
                              kDebugPosActive = 0x08, kDebugPosLineRef = 0x10, kDebugPosAll = 31;
inline constexpr std::int32_t kMarkTrigger = 1, kMarkGraphTrigger = 2, kMarkBreakpoint = 4, kMarkActive = 8;

namespace debugcmd {

// "Can not execute this action while in DEBUG ERROR state.\nPlease try to restart the Debug Mode"
inline constexpr unsigned kStrDebugError = 110;

// A position in a POU: a line, or a position text (graphic object or line reference).
struct DebugPos {
    std::wstring pou;
    int line = 0;
    std::wstring text; // empty: the line
    bool IsLine() const { return text.empty(); }
};
// The position an editor's answer describes; false for an answer without a usable position.
bool PosOfRecord(const DEBUGPOSREC& record, DebugPos& pos);

enum class Point { Trigger, Breakpoint, GraphTrigger };

// What the commands read and do on the frame and its project manager.
class CDebugHost {
public:
    virtual ~CDebugHost() = default;
    // State.
    virtual bool IsOpen() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsDownloading() = 0;
    virtual bool IsModified() = 0; // the project or an open document
    virtual bool CanEnableDebug() = 0;
    virtual bool DebugMode() = 0;
    virtual bool LiveDebug() = 0;
    virtual bool TriggersEnabled() = 0;
    virtual bool BreakpointsEnabled() = 0;
    virtual bool CodeIdsMatch() = 0; // the last build's code id equals the target's
    virtual bool CheckDebugId() = 0;
    virtual int TriggerCount() = 0;
    virtual int BreakpointCount() = 0;
    virtual bool HasGraphTrigger() = 0;
    // The debug points.
    virtual bool Exists(Point kind, const DebugPos& pos) = 0;
    virtual bool Set(Point kind, const DebugPos& pos) = 0;
    virtual bool Remove(Point kind, const DebugPos& pos) = 0;
    virtual void RemoveTriggerAt(int index) = 0;
    virtual void RemoveBreakpointAt(int index) = 0;
    virtual void RemoveGraphTrigger() = 0; // with its window
    // Debug mode and the target.
    virtual bool SetDebugState(bool on) = 0;
    virtual void SetLiveDebugState(bool on) = 0;
    virtual void BroadcastLiveDebug(bool on) = 0;
    virtual void TargetRun() = 0;
    virtual void UpdateDebugStatus() = 0;
    virtual void SendDebugPointRemoved() = 0; // event 29 to the frame: the marks are drawn again
    // The editor: the position at its caret (false: no answer) and its mark.
    virtual bool AskPosition(DEBUGPOSREC& record) = 0;
    virtual void SetMark(DEBUGPOSREC& record) = 0;
    virtual void ErrorBox(unsigned stringId) = 0;
    // Where the target stands halted: the module of the last breakpoint hit and its active line (0: none;
    // kGraphicHalt for a breakpoint at a position text), the position text of that breakpoint, and the
    // Structured Text lines that can run after a line (below 0: none).
    virtual std::wstring HaltModule() { return {}; }
    virtual int HaltLine(const std::wstring&) { return 0; }
    virtual std::wstring HaltPosition(const std::wstring&) { return {}; }
    virtual std::pair<int, int> NextLines(const std::wstring&, int) { return {-1, -1}; }
    // The target stands halted at this breakpoint.
    virtual bool HaltedAt(const DebugPos&) { return false; }
    // Shows the graphic trigger's window when it exists but is hidden; false when there is none to show.
    virtual bool ShowHiddenGraphTriggerWindow() { return false; }
};

// A project is open, connected and not downloading; and, with debug mode off, nothing is modified and the
// target runs the last build with its debug symbols.
bool CanDebug(CDebugHost& host);
// Switches debug mode; true when it is on afterwards. Off removes every breakpoint (resuming the target),
// every trigger and the graphic trigger.
bool SwitchDebugMode(CDebugHost& host);
// Debug mode off when it is on, live debug is off and no debug point is left.
void LeaveDebugIfUnused(CDebugHost& host);
void RemoveAllTriggers(CDebugHost& host);
void RemoveAllBreakpoints(CDebugHost& host);
// F12 and F9 at the caret of the active editor; true when a point was set.
bool SetBreakpointCommand(CDebugHost& host);
bool SetTriggerCommand(CDebugHost& host);
// Shift+F9.
bool GraphTriggerCommand(CDebugHost& host);
// A breakpoint at a position text, for the editors' margins: false when another kind is there or it was
// removed. The breakpoint the target stands halted at is taken out after the target was resumed (a hook the
// target stands in cannot be taken out, and nothing would resume it once its breakpoint is gone).
bool ToggleBreakpoint(CDebugHost& host, const DebugPos& pos);
// The line the project manager reports for a breakpoint set at a position text (a graphic network).
inline constexpr int kGraphicHalt = 0xFFFF;

// The single step from a breakpoint halt (the target has no single-step instruction): temporary breakpoints
// where the program goes on. Halted at a Structured Text line, at the lines that can run next (those not
// already debug points of that POU); halted in a graphic network, at the start of the next network. The frame
// runs the target when Step answers true, then calls AfterResume; at each breakpoint hit it calls
// OnBreakpointHit. A hook the target stands in cannot be taken out: temporaries to go are released, and
// AfterResume removes them once the target runs again.
class CDebugStepHandler {
public:
    // Sets the new temporaries and releases the last step's that are not needed again. False when the target
    // is not halted at a breakpoint (nothing to run); true otherwise, also when no line follows (the step
    // then simply runs the target).
    bool Step(CDebugHost& host);
    // Run: the Structured Text temporaries are to go (AfterResume takes them out); the graphic step's
    // breakpoint stays until the next graphic step.
    void ReleaseStepBreakpoints();
    // After the target was resumed: the released temporaries removed (one that cannot be yet stays released).
    void AfterResume(CDebugHost& host);
    // The target halted: when it stands at one of this step's temporaries, the others go at once. True when
    // one was removed (the editors draw their marks again).
    bool OnBreakpointHit(CDebugHost& host);
    bool HasStepBreakpoints() const { return !m_temporary.empty() || !m_released.empty() || !m_network.text.empty(); }
    // The last step was a graphic one.
    bool GraphicStep() const { return m_graphic; }
    const std::vector<DebugPos>& Temporaries() const { return m_temporary; }
    const DebugPos& NetworkBreakpoint() const { return m_network; }

private:
    bool StepLine(CDebugHost& host, const std::wstring& module, int line);
    bool StepNetwork(CDebugHost& host, const std::wstring& module, int network);

    std::vector<DebugPos> m_temporary; // the last Structured Text step's (0, 1 or 2)
    std::vector<DebugPos> m_released;
    DebugPos m_network;                // the last graphic step's, text empty when none
    bool m_graphic = false;
};

// Live debug on or off (it needs debug mode; debug mode is left when nothing else needs it).
void LiveDebugCommand(CDebugHost& host);

} // namespace debugcmd
