#pragma once
// The trigger windows' behaviour without a toolkit: the state box's rows and counter text, the count a user
// types, the trigger window's start, stop and one-shot rules, the real-time watch list's decision at every
// watch refresh, and the rows of the trigger and breakpoint lists and of the debug windows list. The windows
// (Dravonix/debugwin/gui/TriggerWnd.h, DebugDialogs.h) give these the trigger, the project manager and the
// watch manager through the narrow interfaces below.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace trigger {

// ---- the state box
enum State : int { kReady = 0, kTriggered = 1, kStop = 2, kError = 3, kDisabled = 4 };
struct StateRow {
    const wchar_t* text;
    std::uint32_t background; // 0x00BBGGRR
    std::uint32_t foreground;
};
// The row of a state index; an index outside 0 to 4 is "Ready".
const StateRow& StateRowOf(int index);
// "Cnt : %10d" without a total (-1), else "Cnt : %5d/%d".
std::wstring CounterText(int counter, int total);

// ---- the condition pane's count
// A count of hits: a decimal number from 1 to 65535 (the trigger's count word holds 16 bits); nothing for
// anything else.
std::optional<unsigned> ParseCount(const std::wstring& text);
inline constexpr unsigned kMaxCount = 65535;

enum class CounterMode { None, For, After };

// ---- start, stop and one-shot of one trigger window
class CTriggerWindowOps {
public:
    virtual ~CTriggerWindowOps() = default;
    virtual bool HasView() const = 0;
    virtual bool CheckDebugId() = 0;
    // "Can not execute this action while in DEBUG ERROR state..." (string 110).
    virtual void ShowDebugIdError() = 0;
    // Suspends (true) or resumes (false) the view's refresh.
    virtual void SuspendView(bool suspend) = 0;
    virtual void SetViewOneShot(bool on) = 0;
    // Lets the target take the previous change (100 ms, a one-shot timer in the window).
    virtual void Settle() = 0;
    // The pane's counter mode and count text as the user left them.
    virtual CounterMode Mode() const = 0;
    virtual std::wstring CountText() const = 0;
    // "The number of events must lie between 1 and 65535."
    virtual void ShowCountError() = 0;
    virtual bool SetCounters(unsigned long skip, unsigned long take) = 0;
    virtual int CountInstdVars() const = 0;
    virtual void ShowState(int state, int counter) = 0;
};

class CTriggerWindowRules {
public:
    explicit CTriggerWindowRules(CTriggerWindowOps& ops) : m_ops(ops) {}
    // A new window runs: its trigger was installed by its creator.
    bool IsStopped() const { return m_stopped; }
    bool IsOneShot() const { return m_oneShot; }
    // Command 32897. False when nothing changed (no view, debug-id mismatch, a count refused).
    bool StartStop();
    // Command 32898.
    void OneShot();
    // Stops a running trigger (a new counter mode takes effect at the next start).
    void Stop();
    // The user agreed to reinstall: counters none, started again.
    void Restart();
    // The suspend message from outside clears the one-shot flag.
    void ClearOneShot() { m_oneShot = false; }
    // A trigger counts its hits with or without captured variables: Start/Stop needs only its patch's words
    // to be in order.
    bool StartStopEnabled() const { return m_ops.CountInstdVars() >= 0 && !m_oneShot; }
    bool StartStopPressed() const { return StartStopEnabled() && !m_stopped; }
    bool OneShotEnabled() const { return m_stopped; }
    bool OneShotPressed() const { return m_oneShot; }

private:
    CTriggerWindowOps& m_ops;
    bool m_stopped = false;
    bool m_oneShot = false;
};

// ---- the real-time watch list's refresh
class CRealTimeOps {
public:
    virtual ~CRealTimeOps() = default;
    // Busy, hidden, not connected or without communication.
    virtual bool CanRefresh() const = 0;
    // The counter the watch thread read last; 0xFFFFFFFF when not read (also for a trigger it does not know).
    virtual std::uint32_t Counter() const = 0;
    // Whether the decrementing ("For") counter is active.
    virtual bool ForActive() const = 0;
    // Reads the trigger's count word on the target; false when the read failed.
    virtual bool ReadCountWord(std::uint32_t& value) = 0;
    // Issues the start/stop (32897) or one-shot (32898) command to the trigger's window; false without one.
    virtual bool IssueCommand(int command) = 0;
    // Reads the counter word again and all watched values; false when that failed.
    virtual bool ForceRead() = 0;
    virtual void PostState(int state, std::uint32_t counter) = 0;
    virtual void ReArm() = 0;
    // The plain watch list's refresh: copies the values and re-arms.
    virtual void CopyValues() = 0;
};

inline constexpr int kCmdStartStop = 32897;
inline constexpr int kCmdOneShot = 32898;
inline constexpr int kCmdAddAccumulator = 32910;

class CRealTimeRefresh {
public:
    explicit CRealTimeRefresh(CRealTimeOps& ops) : m_ops(ops) {}
    void OnWatchRefresh();
    // Suspending posts "Stop" with the last counter and forgets it, so the next hit after resuming is new.
    void OnSuspend(bool suspend);
    bool IsSuspended() const { return m_suspended; }
    void SetOneShot(bool on) { m_oneShot = on; }
    bool IsOneShot() const { return m_oneShot; }
    std::uint32_t LastCounter() const { return m_last; }

private:
    CRealTimeOps& m_ops;
    bool m_suspended = false;
    bool m_oneShot = false;
    std::uint32_t m_last = 0;
};

// ---- the trigger and breakpoint lists
struct DebugPointRow {
    std::wstring type; // "T" or "G" (trigger list only)
    std::wstring module;
    int line = 0;
    int index = -1; // the debug manager's index; -1 for the graphic trigger
};
struct DebugPointInfo {
    std::wstring module;
    int line = 0;
};
// Rows top down: the graphic trigger ("G") first when there is one, then the triggers from the last to the
// first (each new row goes to the top).
std::vector<DebugPointRow> TriggerListRows(const std::vector<DebugPointInfo>& triggers,
                                           const std::optional<DebugPointInfo>& graph);
std::vector<DebugPointRow> BreakpointListRows(const std::vector<DebugPointInfo>& breakpoints);
// The source shown for a point: the path after the module's first "/" (the module itself without one).
std::wstring SourcePathOf(const std::wstring& module);

// ---- the debug windows list
enum class DebugWindowKind { Watch, Oscilloscope, ForceIo, Trigger, GraphTrace };
struct DebugWindowRow {
    std::wstring text;
    DebugWindowKind kind;
    int trigger = -1; // the trigger's index for a trigger row
};
struct TriggerWindowInfo {
    int number = 0;
    std::wstring position;
    bool hasWindow = false;
};
// "Watch", "Oscilloscope", "Force I/O" (when offered), one "Trigger n° %d at %s" per trigger that has a window,
// "Graphic trace" (when its window exists).
std::vector<DebugWindowRow> DebugWindowRows(bool forceIo, const std::vector<TriggerWindowInfo>& triggers,
                                            bool graphWindow);
// The row selected at opening: the last chosen one when it still exists, else the first.
int InitialDebugWindowRow(int lastChosen, int rowCount);
// The title of a trigger window and its row in the debug windows list.
std::wstring TriggerTitle(int number, const std::wstring& position);

} // namespace trigger
