/*
 * Carries out the debug commands against a CDebugHost, which holds the debug points and the mode;
 * between calls, the step handler's lists are the state kept here. A caret command makes sure
 * debug mode is on, asks the editor for a DEBUGPOSREC, turns it into a DebugPos, toggles the point
 * and has the editor mark one that was set. It then ends in LeaveDebugIfUnused, which may call
 * SwitchDebugMode and so clear what is left. For a step, Step places temporary breakpoints, the
 * target runs, AfterResume takes out the released ones and OnBreakpointHit drops the branch not
 * taken.
 */
#include "Dravonix/shell/core/DebugCommands.h"

#include <algorithm>
#include <cwchar>

#include "QeTranslator/PPlcPragma.h"

namespace debugcmd {

// The line flag is tested first, so an answer with both a line and a text becomes a line position
// with an empty text. The POU path is filled in even when the result is false.
bool PosOfRecord(const DEBUGPOSREC& record, DebugPos& pos)
{
    pos = {};
    // The length is bounded by the array, because a path that fills all 100 characters has no
    // terminator.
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

// Entering is refused while something is modified; leaving is not. The result is read back through
// DebugMode(), so a switch that did not take effect reports the mode as it really is.
bool SwitchDebugMode(CDebugHost& h)
{
    const bool on = h.DebugMode();
    if (!on && h.IsModified())
        return false;
    h.SetDebugState(!on);
    if (h.DebugMode())
        return true;
    if (h.BreakpointsEnabled()) {
        // Debug mode is already off here, so LeaveDebugIfUnused inside both removals finds nothing
        // to leave. This ends the recursion when the switch itself was started by
        // LeaveDebugIfUnused.
        RemoveAllBreakpoints(h);
        h.TargetRun();
        h.UpdateDebugStatus();
    }
    RemoveAllTriggers(h);
    return false;
}

namespace {
// Live debug counts as a use of debug mode, so it keeps the mode on without a single debug point.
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
    // Runs from the highest index down, so that a removal cannot shift the entries still to be
    // visited.
    for (int i = h.TriggerCount() - 1; i >= 0; --i)
        h.RemoveTriggerAt(i);
    h.RemoveGraphTrigger();
    LeaveDebugIfUnused(h);
}

void RemoveAllBreakpoints(CDebugHost& h)
{
    if (!h.BreakpointsEnabled())
        return;
    // Taken before the loop, since the event below is sent only when there was something to
    // remove.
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
        if (h.HaltedAt(pos))
            h.TargetRun();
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
        // AskPosition received the record by reference and may have changed the mark type, so the
        // command's own is written again before the record goes back as a mark.
        record.markType = markType;
        h.SetMark(record);
    }
    // Runs on each path, so debug mode switched on just for this command goes off again after an
    // error, a missing position or a removal.
    LeaveDebugIfUnused(h);
    return set;
}
} // namespace

bool SetBreakpointCommand(CDebugHost& h)
{
    if (!h.BreakpointsEnabled() || !EnsureDebugMode(h))
        return false;
    // The ids are compared after debug mode was ensured, so a mismatch must undo a switch made
    // just above. The trigger commands compare them first and can simply return.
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
    // A closed (hidden) window of the graphic trigger comes back first, wherever the caret stands.
    if (h.CheckDebugId() && h.ShowHiddenGraphTriggerWindow())
        return false;
    return AtCaret(h, kMarkGraphTrigger, false, [&](const DebugPos& pos) {
        if (h.Exists(Point::Trigger, pos) || h.Exists(Point::Breakpoint, pos))
            return false;
        if (h.Exists(Point::GraphTrigger, pos)) {
            h.RemoveGraphTrigger();
            return false;
        }
        // With a graphic trigger already at another position the request is refused; the existing
        // one is not moved.
        return !h.HasGraphTrigger() && h.Set(Point::GraphTrigger, pos);
    });
}

bool CDebugStepHandler::Step(CDebugHost& h)
{
    const std::wstring module = h.HaltModule();
    if (module.empty())
        return false;
    const int line = h.HaltLine(module);
    if (line <= 0)
        return false;
    m_graphic = line == kGraphicHalt;
    if (!m_graphic)
        return StepLine(h, module, line);
    const int network = CPPlcPragma::GetNetworkFromPragmaGraphDesc(h.HaltPosition(module));
    return network >= 0 && StepNetwork(h, module, network);
}

bool CDebugStepHandler::StepLine(CDebugHost& h, const std::wstring& module, int line)
{
    std::vector<DebugPos> previous = std::move(m_temporary);
    m_temporary.clear();
    const std::pair<int, int> next = h.NextLines(module, line);
    for (int candidate : {next.first, next.second}) {
        if (candidate <= 0 || candidate == kGraphicHalt)
            continue;
        DebugPos pos;
        pos.pou = module;
        pos.line = candidate;
        // A temporary of the last step at a next line stays one of this step (a loop's line keeps its own).
        auto kept = std::find_if(previous.begin(), previous.end(), [&](const DebugPos& p) {
            return p.pou == pos.pou && p.line == pos.line;
        });
        if (kept != previous.end()) {
            m_temporary.push_back(*kept);
            previous.erase(kept);
            continue;
        }
        // Both next lines can be the same; the second must not be set or listed twice.
        if (std::any_of(m_temporary.begin(), m_temporary.end(),
                        [&](const DebugPos& p) { return p.pou == pos.pou && p.line == pos.line; }))
            continue;
        // A user's point there (of this POU only) stays the user's: it is never made a temporary.
        if (h.Exists(Point::Breakpoint, pos) || h.Exists(Point::Trigger, pos) || h.Exists(Point::GraphTrigger, pos))
            continue;
        if (h.Set(Point::Breakpoint, pos))
            m_temporary.push_back(pos);
    }
    // What is left in the old list is only queued: the target may still stand at one of these, so
    // the removal waits for AfterResume.
    m_released.insert(m_released.end(), previous.begin(), previous.end());
    return true;
}

// Halted in network 3, the new breakpoint goes to network 4, and the one a former step set at 3 is
// released. A point the user already has at 4 is left alone and not recorded in m_network.
bool CDebugStepHandler::StepNetwork(CDebugHost& h, const std::wstring& module, int network)
{
    const DebugPos previous = std::move(m_network);
    m_network = {};
    DebugPos pos;
    pos.pou = module;
    pos.text = CPPlcPragma::MkPragmaGraphDescFromInt(network + 1);
    if (!h.Exists(Point::Breakpoint, pos) && !h.Exists(Point::Trigger, pos) && !h.Exists(Point::GraphTrigger, pos) &&
        h.Set(Point::Breakpoint, pos))
        m_network = pos;
    if (!previous.text.empty() && !(previous.pou == pos.pou && previous.text == pos.text))
        m_released.push_back(previous);
    return true;
}

void CDebugStepHandler::ReleaseStepBreakpoints()
{
    m_released.insert(m_released.end(), m_temporary.begin(), m_temporary.end());
    m_temporary.clear();
}

void CDebugStepHandler::AfterResume(CDebugHost& h)
{
    std::vector<DebugPos> left;
    // A position whose breakpoint has gone meanwhile is dropped from the list; one whose removal
    // fails is kept for the next call.
    for (const DebugPos& pos : m_released)
        if (h.Exists(Point::Breakpoint, pos) && !h.Remove(Point::Breakpoint, pos))
            left.push_back(pos);
    m_released = std::move(left);
}

bool CDebugStepHandler::OnBreakpointHit(CDebugHost& h)
{
    // With fewer than two temporaries there is no other branch to take out.
    if (m_temporary.size() < 2)
        return false;
    const std::wstring module = h.HaltModule();
    const int line = module.empty() ? 0 : h.HaltLine(module);
    const auto reached = std::find_if(m_temporary.begin(), m_temporary.end(),
                                      [&](const DebugPos& p) { return p.pou == module && p.line == line; });
    // Halted elsewhere (a user's breakpoint): the temporaries stay.
    if (reached == m_temporary.end())
        return false;
    // Copied, because the list that the iterator points into is replaced below.
    const DebugPos keep = *reached;
    bool removed = false;
    for (const DebugPos& pos : m_temporary) {
        if (pos.pou == keep.pou && pos.line == keep.line)
            continue;
        if (!h.Exists(Point::Breakpoint, pos))
            continue;
        // A failed removal is handed to m_released, so AfterResume tries it again. With
        // temporaries at 12 and 14 and a halt at 12, 14 goes and 12 stays as the only temporary.
        if (h.Remove(Point::Breakpoint, pos))
            removed = true;
        else
            m_released.push_back(pos);
    }
    m_temporary = {keep};
    return removed;
}

void LiveDebugCommand(CDebugHost& h)
{
    // Only switching live debug on needs debug mode; if that cannot be entered, nothing is changed
    // or broadcast.
    if (!h.LiveDebug() && !h.DebugMode() && !SwitchDebugMode(h))
        return;
    const bool on = !h.LiveDebug();
    h.SetLiveDebugState(on);
    h.BroadcastLiveDebug(on);
    LeaveDebugIfUnused(h);
}

} // namespace debugcmd
