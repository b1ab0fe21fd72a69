/*
 * Turns commands, refresh ticks and typed text into trigger states, counter settings and list
 * rows, reaching the outside through the m_ops interfaces. CTriggerWindowRules keeps the stopped
 * and one-shot flags of a window, and its Stop and Restart both go through StartStop.
 * CRealTimeRefresh remembers the last counter and compares it with the new one at each watch
 * refresh to pick the state to post. When a count is used up, it issues a start/stop or one-shot
 * command instead of touching the window's flags. The remaining functions keep no state and build
 * their rows and texts from their arguments alone.
 */
#include "Dravonix/debugwin/core/TriggerRules.h"

#include <cwchar>

namespace trigger {

namespace {
// StateRowOf indexes this table by state number, so the order must follow the State enum. Colours
// hold blue in the high byte: 0xC00000 is blue and 0x0000C0 is red.
constexpr StateRow kRows[] = {
    {L"Ready", 0x00C000, 0xFFFFFF},     {L"Triggered", 0xC00000, 0xFFFFFF}, {L"Stop", 0x0000C0, 0xFFFFFF},
    {L"Error", 0x0000C0, 0x00FFFF},     {L"Disabled", 0xC0C0C0, 0x000000},
};
// Must equal the value CRealTimeOps::Counter gives for an unread counter, since OnWatchRefresh
// tests it before comparing hits.
constexpr std::uint32_t kNotRead = 0xFFFFFFFFu;
} // namespace

const StateRow& StateRowOf(int index)
{
    // The literal 5 is the number of rows in kRows and has to change with it.
    return kRows[index >= 0 && index < 5 ? index : 0];
}

// The counter is padded to keep the text steady while it grows. The longest result, two
// 11-character integers with the label and slash, is 29 characters and fits the buffer.
std::wstring CounterText(int counter, int total)
{
    wchar_t buffer[64];
    if (total == -1)
        std::swprintf(buffer, 64, L"Cnt : %10d", counter);
    else
        std::swprintf(buffer, 64, L"Cnt : %5d/%d", counter, total);
    return buffer;
}

// Trims blanks and tabs at the ends, then accepts digits alone: " 12 " gives 12, while "1 2", "+5"
// and "0" give nothing.
std::optional<unsigned> ParseCount(const std::wstring& text)
{
    std::size_t begin = text.find_first_not_of(L" \t");
    std::size_t end = text.find_last_not_of(L" \t");
    if (begin == std::wstring::npos)
        return std::nullopt;
    unsigned long value = 0;
    for (std::size_t i = begin; i <= end; ++i) {
        if (text[i] < L'0' || text[i] > L'9')
            return std::nullopt;
        value = value * 10 + unsigned(text[i] - L'0');
        // Checking after each digit keeps the value below 655360 at its largest, so a long digit
        // string cannot overflow.
        if (value > kMaxCount)
            return std::nullopt;
    }
    if (value == 0)
        return std::nullopt;
    return unsigned(value);
}

// ---- trigger window

bool CTriggerWindowRules::StartStop()
{
    if (!m_ops.HasView())
        return false;
    if (m_stopped) {
        if (!m_ops.CheckDebugId()) {
            m_ops.ShowDebugIdError();
            return false;
        }
        // The count is checked before anything changes, so a refused count leaves the trigger as it was.
        unsigned count = 0;
        // Read once, so the switch below uses the same mode that decided whether a count was
        // needed.
        const CounterMode mode = m_ops.Mode();
        if (mode != CounterMode::None) {
            const auto parsed = ParseCount(m_ops.CountText());
            if (!parsed) {
                m_ops.ShowCountError();
                return false;
            }
            count = *parsed;
        }
        m_stopped = false;
        m_ops.SuspendView(false);
        // The target gets time to take the resume before the counters are changed.
        m_ops.Settle();
        switch (mode) {
        case CounterMode::For:
            // The count is passed as hits to take for For and as hits to skip for After: 10 gives
            // (0, 10) or (10, 0).
            m_ops.SetCounters(0, count);
            break;
        case CounterMode::After:
            m_ops.SetCounters(count, 0);
            break;
        case CounterMode::None:
            m_ops.SetCounters(0, 0);
            break;
        }
    } else {
        m_stopped = true;
        m_ops.SuspendView(true);
    }
    // Both starting and stopping end a pending one-shot.
    if (m_oneShot) {
        m_oneShot = false;
        m_ops.SetViewOneShot(false);
    }
    return true;
}

void CTriggerWindowRules::OneShot()
{
    if (!m_oneShot) {
        // A take count of 1 is set and settled before the view resumes. Neither branch touches
        // m_stopped, so the next StartStop still acts on the earlier run state.
        m_ops.SetCounters(0, 1);
        m_ops.Settle();
        m_oneShot = true;
        m_ops.SuspendView(false);
        m_ops.SetViewOneShot(true);
        m_ops.ShowState(kReady, 0);
    } else {
        m_oneShot = false;
        m_ops.SuspendView(true);
        m_ops.SetViewOneShot(false);
    }
}

void CTriggerWindowRules::Stop()
{
    if (!m_stopped)
        StartStop();
}

void CTriggerWindowRules::Restart()
{
    // Forces the starting branch of StartStop with its checks; if the start is refused, the window
    // stays marked as stopped.
    m_stopped = true;
    StartStop();
}

// ---- real-time refresh

void CRealTimeRefresh::OnSuspend(bool suspend)
{
    m_suspended = suspend;
    if (suspend) {
        m_ops.PostState(kStop, m_last);
        m_last = 0;
    }
}

// Each path ends in ReArm or in CopyValues, which re-arms by itself; a path without either would
// end the refreshing.
void CRealTimeRefresh::OnWatchRefresh()
{
    if (m_suspended) {
        m_ops.ReArm();
        return;
    }
    if (!m_ops.CanRefresh()) {
        m_ops.ReArm();
        m_ops.PostState(kDisabled, 0);
        return;
    }
    const std::uint32_t counter = m_ops.Counter();
    int state = kError;
    // A trigger the watch thread did not read (or does not know) is an error, and the list stays armed.
    if (counter != kNotRead) {
        state = kStop;
        // With 4 remembered, readings of 4, 5 and 5 post Ready, Triggered and Ready.
        if (counter == m_last) {
            state = kReady;
            std::uint32_t word = 1;
            // The count word is read just for an active For counter without a new hit; zero means
            // its hits are used up. ForceRead then fetches the final values, so the Stop state
            // needs no CopyValues below.
            if (m_ops.ForActive() && m_ops.ReadCountWord(word) && word == 0) {
                m_ops.IssueCommand(m_oneShot ? kCmdOneShot : kCmdStartStop);
                state = m_ops.ForceRead() ? kStop : kError;
            }
        } else {
            m_last = counter;
            state = kTriggered;
        }
    }
    m_ops.PostState(state, counter);
    if (state == kReady || state == kTriggered)
        m_ops.CopyValues();
    else
        m_ops.ReArm();
}

// ---- lists

std::vector<DebugPointRow> TriggerListRows(const std::vector<DebugPointInfo>& triggers,
                                           const std::optional<DebugPointInfo>& graph)
{
    std::vector<DebugPointRow> rows;
    if (graph)
        rows.push_back({L"G", graph->module, graph->line, -1});
    // Each row carries its original index because the display order is reversed: triggers A and B
    // with a graph give G (-1), B (1), A (0). The signed counter lets an empty list end at once.
    for (int i = int(triggers.size()) - 1; i >= 0; --i)
        rows.push_back({L"T", triggers[std::size_t(i)].module, triggers[std::size_t(i)].line, i});
    return rows;
}

std::vector<DebugPointRow> BreakpointListRows(const std::vector<DebugPointInfo>& breakpoints)
{
    std::vector<DebugPointRow> rows;
    for (int i = int(breakpoints.size()) - 1; i >= 0; --i)
        rows.push_back({L"", breakpoints[std::size_t(i)].module, breakpoints[std::size_t(i)].line, i});
    return rows;
}

std::wstring SourcePathOf(const std::wstring& module)
{
    const std::size_t slash = module.find(L'/');
    // Cuts at the first slash alone: "a/b/c" gives "b/c".
    return slash == std::wstring::npos ? module : module.substr(slash + 1);
}

std::wstring TriggerTitle(int number, const std::wstring& position)
{
    return L"Trigger n\u00B0 " + std::to_wstring(number) + L" at " + position;
}

std::vector<DebugWindowRow> DebugWindowRows(bool forceIo, const std::vector<TriggerWindowInfo>& triggers,
                                            bool graphWindow)
{
    std::vector<DebugWindowRow> rows{{L"Watch", DebugWindowKind::Watch},
                                     {L"Oscilloscope", DebugWindowKind::Oscilloscope}};
    if (forceIo)
        rows.push_back({L"Force I/O", DebugWindowKind::ForceIo});
    // A trigger without a window has nowhere to send the symbol: it is not offered.
    for (std::size_t i = 0; i < triggers.size(); ++i)
        if (triggers[i].hasWindow)
            rows.push_back({TriggerTitle(triggers[i].number, triggers[i].position), DebugWindowKind::Trigger, int(i)});
    if (graphWindow)
        rows.push_back({L"Graphic trace", DebugWindowKind::GraphTrace});
    return rows;
}

int InitialDebugWindowRow(int lastChosen, int rowCount)
{
    // A remembered row 5 in a list of 5 rows falls back to 0, as does the initial -1.
    return lastChosen >= 0 && lastChosen < rowCount ? lastChosen : 0;
}

} // namespace trigger
