/*
 * Shows live values on a chart by turning watched variables into state marks on steps and
 * transition branches. Register builds a map from variable names to entries and asks the watch for
 * those variables; Refresh then reads them, works out what to show, writes used latches back as
 * false and returns the blocks whose marks changed. Register has to run before Refresh, and
 * calling it again drops the earlier entries. The latches let a value that was true only briefly
 * stay visible for a while.
 */
#include "Dravonix/languages/sfc/SFCLiveDisplay.h"

#include <algorithm>

#include "Dravonix/graph/GraphObj.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcObject.h"

namespace {
constexpr const char* kSource = "SFCView.cpp";

// The marks of a live value in the running or the idle style.
std::uint32_t Marked(std::uint32_t flags, bool value, bool running, bool onlyClearRunning)
{
    // The two marks exclude each other, so both are cleared before one is set; the other state
    // bits pass through unchanged.
    const std::uint32_t live = GRAPHSTATE_LIVE_A | GRAPHSTATE_LIVE_B;
    if (running)
        return (flags & ~live) | (value ? GRAPHSTATE_LIVE_A : 0);
    if (onlyClearRunning && (flags & GRAPHSTATE_LIVE_A))
        return flags & ~live; // the idle style follows at the next refresh
    return (flags & ~live) | (value ? GRAPHSTATE_LIVE_B : 0);
}
} // namespace

CSfcLiveDisplay::CSfcLiveDisplay(CSfcWatchIntf& watch, std::function<std::int64_t()> clock)
    : m_watch(watch), m_clock(std::move(clock))
{}

bool CSfcLiveDisplay::Register(const std::wstring& flagName, const std::vector<SfcLiveTarget>& targets,
                               const std::wstring& instanceRoot, std::wstring* repeated)
{
    m_map.clear();
    m_entries.clear();
    // Names are compared in case-transformed form here and in Refresh, while the watch receives
    // them as given.
    m_flag = CPlcObject::CaseTransformString(flagName);
    m_watch.AddItem(flagName, instanceRoot);
    // Ends the registration at the repeated name; entries made before it stay in the map.
    auto fail = [&](const std::wstring& name) {
        ProgramError(kSource, __LINE__, L"live name registered twice: " + name);
        if (repeated)
            *repeated = name;
        m_lastReset = 0;
        return false;
    };
    for (const SfcLiveTarget& target : targets) {
        const std::wstring state = CPlcObject::CaseTransformString(target.stateName);
        const std::wstring latch = CPlcObject::CaseTransformString(target.latchName);
        if (!target.branch) {
            if (m_map.count(state))
                return fail(state);
            if (m_map.count(latch))
                return fail(latch);
            auto entry = std::make_unique<Entry>();
            entry->hasLatch = true;
            entry->object = target.object;
            // The map holds plain pointers into entries owned by m_entries. They stay valid when
            // that vector grows, because it moves the unique_ptr and not the entry.
            m_map[state] = {0, entry.get()};
            m_map[latch] = {1, entry.get()};
            m_entries.push_back(std::move(entry));
            m_watch.AddItem(target.stateName, instanceRoot);
            m_watch.AddItem(target.latchName, instanceRoot);
            continue;
        }
        // A repeated state name is no error for a branch: the target is skipped, and the entry
        // made first keeps the name.
        if (m_map.count(state))
            continue;
        auto entry = std::make_unique<Entry>();
        entry->isBranch = true;
        entry->hasLatch = !latch.empty();
        entry->object = target.object;
        entry->branch = target.branch;
        m_map[state] = {0, entry.get()};
        Entry* made = entry.get();
        m_entries.push_back(std::move(entry));
        m_watch.AddItem(target.stateName, instanceRoot);
        if (!latch.empty()) {
            if (m_map.count(latch))
                return fail(latch);
            m_map[latch] = {1, made};
            m_watch.AddItem(target.latchName, instanceRoot);
        }
    }
    m_lastReset = 0;
    return true;
}

std::vector<CSFCGraphBlock*> CSfcLiveDisplay::Refresh()
{
    const std::int64_t now = m_clock();
    // The scheme flag: running while TRUE (or not found); reset at most every 2000 ms.
    m_running = true;
    for (int i = 0; i < m_watch.GetItemCount(); ++i)
        if (m_watch.IsMine(i) && CPlcObject::CaseTransformString(m_watch.GetName(i)) == m_flag) {
            m_running = m_watch.GetVarState(i);
            // With the last reset at 10000, a flag still true at 12000 is left alone and one at
            // 12001 is set to false. If it reads false at a later refresh, the marks change to the
            // idle style.
            if (m_running && now - m_lastReset > kSchemeResetMs) {
                m_watch.SetVarState(i, false);
                m_lastReset = now;
            }
            break;
        }
    // Values read.
    std::vector<std::pair<int, Ref>> mine;
    // All values are read before anything is shown, because the state and the latch of one entry
    // may come in either order in the watch list.
    for (int i = 0; i < m_watch.GetItemCount(); ++i) {
        if (!m_watch.IsMine(i))
            continue;
        const auto found = m_map.find(CPlcObject::CaseTransformString(m_watch.GetName(i)));
        if (found == m_map.end())
            continue;
        mine.emplace_back(i, found->second);
        Entry& entry = *found->second.entry;
        const bool value = m_watch.GetVarState(i);
        if (found->second.which == 0) {
            entry.state = value;
        } else {
            // Only the change from false to true sets the time, so a latch that stays true does
            // not prolong its display.
            if (value && !entry.latch)
                entry.edge = now;
            entry.latch = value;
        }
    }
    // Shown values; latches written back.
    for (auto& [index, ref] : mine) {
        Entry& entry = *ref.entry;
        if (!entry.hasLatch) {
            entry.shown = entry.state;
            continue;
        }
        // An entry with two variables is worked out once, at its latch, whose index is also needed
        // for writing back.
        if (ref.which != 1)
            continue;
        const bool recent = now < entry.edge + kLatchShownMs;
        if (entry.isBranch) {
            entry.shown = entry.latch || recent;
            // A branch latch is cleared as soon as it is seen, and the time since its edge keeps
            // the mark visible. If the latch is true again at the next refresh, that counts as a
            // new edge and the time starts over.
            if (entry.latch) {
                m_watch.SetVarState(index, false);
                entry.latch = false;
            }
        } else {
            entry.shown = entry.latch || entry.state || recent;
            // A step's latch is kept while the step is active, and is not cleared at the clock
            // reading that first saw it.
            if (entry.latch && !entry.state && now > entry.edge) {
                m_watch.SetVarState(index, false);
                entry.latch = false;
            }
        }
    }
    // Marks in the running or idle style.
    std::vector<CSFCGraphBlock*> changed;
    for (const auto& entry : m_entries) {
        if (!entry->object)
            continue;
        bool moved = false;
        if (entry->branch) {
            const std::uint32_t flags = Marked(entry->branch->m_liveFlags, entry->shown, m_running, true);
            moved = flags != entry->branch->m_liveFlags;
            entry->branch->m_liveFlags = flags;
        } else {
            const std::uint32_t flags = Marked(entry->object->GetState(), entry->shown, m_running, false);
            moved = flags != entry->object->GetState();
            if (moved)
                entry->object->SetState(flags);
        }
        // Several branches of one transition share its block, which is reported once however many
        // of them changed.
        if (moved && std::find(changed.begin(), changed.end(), entry->object) == changed.end())
            changed.push_back(entry->object);
    }
    return changed;
}
