#include "Dravonix/shell/core/DebugCommands.h"

#include <algorithm>
#include <cwchar>

namespace debugcmd {

bool PosOfRecord(const DEBUGPOSREC& record, DebugPos& pos)
{
    pos = {};
    pos.pou.assign(record.pouPath, wcsnlen(record.pouPath, std::size(record.pouPath)));
    if (record.flags & kDebugPosLine) {
        pos.line = record.line;
        return true;
    }
    if (record.flags & (kDebugPosGraphic | kDebugPosLineRef)) {
        pos.text.assign(record.position, wcsnlen(record.position, std::size(record.position)));
        return !pos.text.empty();
    }
    return false;
}

bool CanDebug(CDebugHost& h)
{
    if (!h.IsOpen() || !h.IsConnected() || h.IsDownloading())
        return false;
    return h.DebugMode() || (!h.IsModified() && h.CanEnableDebug());
}

bool SwitchDebugMode(CDebugHost& h)
{
    const bool on = h.DebugMode();
    if (!on && h.IsModified())
        return false;
    h.SetDebugState(!on);
    if (h.DebugMode())
        return true;
    if (h.BreakpointsEnabled()) {
        RemoveAllBreakpoints(h);
        h.TargetRun();
        h.UpdateDebugStatus();
    }
    RemoveAllTriggers(h);
    return false;
}

namespace {
bool Unused(CDebugHost& h)
{
    return h.DebugMode() && !h.LiveDebug() && h.TriggerCount() == 0 && h.BreakpointCount() == 0 &&
           !h.HasGraphTrigger();
}

// Debug mode on, or switched on now.
bool EnsureDebugMode(CDebugHost& h)
{
    return h.DebugMode() || SwitchDebugMode(h);
}

// The position at the caret, asked with the mark type of the command.
bool AskCaret(CDebugHost& h, DEBUGPOSREC& record, std::int32_t markType, DebugPos& pos)
{
    record = DEBUGPOSREC{};
    record.flags = kDebugPosAll;
    record.markType = markType;
    return h.AskPosition(record) && PosOfRecord(record, pos);
}
} // namespace

void LeaveDebugIfUnused(CDebugHost& h)
{
    if (Unused(h))
        SwitchDebugMode(h);
}

void RemoveAllTriggers(CDebugHost& h)
{
    for (int i = h.TriggerCount() - 1; i >= 0; --i)
        h.RemoveTriggerAt(i);
    h.RemoveGraphTrigger();
    LeaveDebugIfUnused(h);
}

void RemoveAllBreakpoints(CDebugHost& h)
{
    if (!h.BreakpointsEnabled())
        return;
    const int count = h.BreakpointCount();
    for (int i = count - 1; i >= 0; --i)
        h.RemoveBreakpointAt(i);
    if (count > 0)
        h.SendDebugPointRemoved();
    LeaveDebugIfUnused(h);
}

bool ToggleBreakpoint(CDebugHost& h, const DebugPos& pos)
{
    if (h.Exists(Point::Trigger, pos) || h.Exists(Point::GraphTrigger, pos))
        return false;
    if (h.Exists(Point::Breakpoint, pos)) {
        h.Remove(Point::Breakpoint, pos);
        return false;
    }
    return h.Set(Point::Breakpoint, pos);
}

namespace {
// The toggle at the caret's position (debug id checked first); the editor marks a point that was set. Debug
// mode is left afterwards when nothing needs it.
template <class Toggle> bool AtCaret(CDebugHost& h, std::int32_t markType, bool activeFlag, Toggle toggle)
{
    bool set = false;
    DEBUGPOSREC record;
    DebugPos pos;
    if (!h.CheckDebugId())
        h.ErrorBox(kStrDebugError);
    else if (AskCaret(h, record, markType, pos) && toggle(pos)) {
        set = true;
        if (activeFlag)
            record.flags |= kDebugPosActive;
        record.markType = markType;
        h.SetMark(record);
    }
    LeaveDebugIfUnused(h);
    return set;
}
} // namespace

bool SetBreakpointCommand(CDebugHost& h)
{
    if (!h.BreakpointsEnabled() || !EnsureDebugMode(h))
        return false;
    if (!h.CodeIdsMatch()) {
        LeaveDebugIfUnused(h);
        return false;
    }
    return AtCaret(h, kMarkBreakpoint, true, [&](const DebugPos& pos) { return ToggleBreakpoint(h, pos); });
}

bool SetTriggerCommand(CDebugHost& h)
{
    if (!h.CodeIdsMatch() || !EnsureDebugMode(h))
        return false;
    return AtCaret(h, kMarkTrigger, true, [&](const DebugPos& pos) {
        if (h.Exists(Point::GraphTrigger, pos) || h.Exists(Point::Breakpoint, pos))
            return false;
        if (h.Exists(Point::Trigger, pos)) {
            h.Remove(Point::Trigger, pos);
            return false;
        }
        return h.Set(Point::Trigger, pos);
    });
}

bool GraphTriggerCommand(CDebugHost& h)
{
    if (!h.CodeIdsMatch() || !EnsureDebugMode(h))
        return false;
    return AtCaret(h, kMarkGraphTrigger, false, [&](const DebugPos& pos) {
        if (h.Exists(Point::Trigger, pos) || h.Exists(Point::Breakpoint, pos))
            return false;
        if (h.Exists(Point::GraphTrigger, pos)) {
            h.RemoveGraphTrigger();
            return false;
        }
        return !h.HasGraphTrigger() && h.Set(Point::GraphTrigger, pos);
    });
}

bool CStepHandler::Step(CDebugHost& h)
{
    std::vector<DebugPos> previous = std::move(m_temporary);
    m_temporary.clear();
    const std::wstring module = h.HaltModule();
    const int line = module.empty() ? 0 : h.HaltLine(module);
    const std::pair<int, int> next = line > 0 ? h.NextLines(module, line) : std::pair<int, int>{-1, -1};
    for (int candidate : {next.first, next.second}) {
        DebugPos pos;
        pos.pou = module;
        pos.line = candidate;
        // A temporary of the last step at a next line stays one of this step.
        auto kept = std::find_if(previous.begin(), previous.end(), [&](const DebugPos& p) {
            return p.pou == pos.pou && p.line == pos.line;
        });
        if (kept != previous.end()) {
            m_temporary.push_back(*kept);
            previous.erase(kept);
            continue;
        }
        if (candidate <= 0 || h.Exists(Point::Breakpoint, pos) || h.Exists(Point::Trigger, pos))
            continue;
        if (h.Set(Point::Breakpoint, pos))
            m_temporary.push_back(pos);
    }
    m_released.insert(m_released.end(), previous.begin(), previous.end());
    return !m_temporary.empty();
}

void CStepHandler::ReleaseStepBreakpoints()
{
    m_released.insert(m_released.end(), m_temporary.begin(), m_temporary.end());
    m_temporary.clear();
}

void CStepHandler::AfterResume(CDebugHost& h)
{
    std::vector<DebugPos> left;
    for (const DebugPos& pos : m_released)
        if (h.Exists(Point::Breakpoint, pos) && !h.Remove(Point::Breakpoint, pos))
            left.push_back(pos);
    m_released = std::move(left);
}

void LiveDebugCommand(CDebugHost& h)
{
    if (!h.LiveDebug() && !h.DebugMode() && !SwitchDebugMode(h))
        return;
    const bool on = !h.LiveDebug();
    h.SetLiveDebugState(on);
    h.BroadcastLiveDebug(on);
    LeaveDebugIfUnused(h);
}

} // namespace debugcmd
