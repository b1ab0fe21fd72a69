// Debug points through the facade: triggers, breakpoints and the graphic trigger, debug mode, the
// processing of the breakpoint halts the connection watcher reads, and the step support.
#include <algorithm>
#include <ctime>
#include <cwctype>

#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeSyntax/SourceRef.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcObject.h"

namespace {
constexpr int kMsgListingCaption = 20165;
constexpr int kMsgListingMismatch = 20166;
constexpr int kMsgHitAtCodeRef = 20133;
constexpr int kMsgHitAtLine = 20195;
constexpr unsigned kMismatchBoxFlags = 16; // error icon
constexpr long kDebugPane = 2;
constexpr int kTriggerKind = 1;
constexpr int kBreakpointKind = 2;

// Turns a null pointer into an empty string, since building a std::wstring from null is undefined.
std::wstring Text(const wchar_t* text)
{
    return text ? text : L"";
}

// Names and labels compare as the project compares names.
bool SameName(const std::wstring& a, const wchar_t* b)
{
    const std::wstring other = Text(b);
    if (CPlcObject::GetCaseSensitivity())
        return a == other;
    // The sizes are compared first because this form of std::equal reads as many characters from
    // the second string as the first one has. Without case sensitivity "Main" equals "MAIN", while
    // "Main" and "Main1" stop at 4 against 5.
    return a.size() == other.size() && std::equal(a.begin(), a.end(), other.begin(),
                                                  [](wchar_t x, wchar_t y) { return towupper(x) == towupper(y); });
}

// A point with an empty reference never matches; otherwise a null position, which compares as
// empty text, would find it.
bool IsAt(const CAbstractRealDebug* point, const wchar_t* position, const wchar_t* module)
{
    return point && !point->GetRef().empty() && SameName(point->GetRef(), position) &&
           SameName(point->GetModuleName(), module);
}
} // namespace

// ---- setting

bool CPrjManager::ListingMatchesForDebug()
{
    // Every setter below passes through here: if the listing does not fit, the user sees a message
    // and the setter returns null without reaching the debug manager.
    if (CheckListingFile())
        return true;
    MessageBoxW(qe::store::LoadString(kMsgListingMismatch).c_str(), qe::store::LoadString(kMsgListingCaption).c_str(),
                kMismatchBoxFlags);
    return false;
}

// The overload by line passes a null position and the one by position passes line -1, so the debug
// manager can tell which of the two was given. The unnamed flag has no effect.
CRealDebug* CPrjManager::SetTrigger(int line, const wchar_t* module, bool)
{
    return ListingMatchesForDebug() ? m_debugManager.AddTrigger(line, nullptr, Text(module)) : nullptr;
}

CRealDebug* CPrjManager::SetTrigger(const wchar_t* position, const wchar_t* module, bool)
{
    return ListingMatchesForDebug() ? m_debugManager.AddTrigger(-1, position, Text(module)) : nullptr;
}

CRealDebug* CPrjManager::SetBreakpoint(int line, const wchar_t* module, bool)
{
    return ListingMatchesForDebug() ? m_debugManager.AddBreakpoint(line, nullptr, Text(module)) : nullptr;
}

CRealDebug* CPrjManager::SetBreakpoint(const wchar_t* position, const wchar_t* module, bool)
{
    return ListingMatchesForDebug() ? m_debugManager.AddBreakpoint(-1, position, Text(module)) : nullptr;
}

CGraphRealDebug* CPrjManager::SetGraphTrigger(int line, const wchar_t* module, bool)
{
    return ListingMatchesForDebug() ? m_debugManager.AddGraphTrigger(line, Text(module)) : nullptr;
}

CGraphRealDebug* CPrjManager::SetGraphTrigger(const wchar_t* position, const wchar_t* module, bool)
{
    return ListingMatchesForDebug() ? m_debugManager.AddGraphTrigger(position, Text(module)) : nullptr;
}

// ---- finding

bool CPrjManager::TriggerExistAt(int line, const wchar_t* module) const
{
    return m_debugManager.TriggerExistAt(line, Text(module));
}

bool CPrjManager::BreakpointExistAt(int line, const wchar_t* module) const
{
    return m_debugManager.BreakpointExistAt(line, Text(module));
}

bool CPrjManager::GraphTriggerExistAt(int line, const wchar_t* module) const
{
    return m_debugManager.GraphTriggerExistAt(line, Text(module));
}

CRealDebug* CPrjManager::GetTrigger(int line, const wchar_t* module) const
{
    return m_debugManager.GetTrigger(line, Text(module));
}

CRealDebug* CPrjManager::GetTrigger(const wchar_t* position, const wchar_t* module) const
{
    return m_debugManager.GetTrigger(Text(position), Text(module));
}

CRealDebug* CPrjManager::GetBreakpoint(int line, const wchar_t* module) const
{
    return m_debugManager.GetBreakpoint(line, Text(module));
}

bool CPrjManager::TriggerExistAt(const wchar_t* position, const wchar_t* module) const
{
    return GetTrigger(position, module) != nullptr;
}

bool CPrjManager::BreakpointExistAt(const wchar_t* position, const wchar_t* module) const
{
    return GetBreakpoint(position, module) != nullptr;
}

bool CPrjManager::GraphTriggerExistAt(const wchar_t* position, const wchar_t* module) const
{
    // There is a single graphic trigger, so finding it by position means comparing that one, and
    // IsAt also covers the case that none is set.
    return IsAt(m_debugManager.GetGraphTrigger(), position, module);
}

CRealDebug* CPrjManager::GetBreakpoint(const wchar_t* position, const wchar_t* module) const
{
    // Scans in index order and returns the first match, using the project's rule for case.
    for (int i = 0; i < m_debugManager.GetBreakpointNum(); ++i)
        if (CRealDebug* breakpoint = m_debugManager.GetBreakpoint(i); IsAt(breakpoint, position, module))
            return breakpoint;
    return nullptr;
}

bool CPrjManager::GetLineTriggerOnModule(const wchar_t* module, std::vector<std::wstring>& positions) const
{
    // The list is emptied first, so the caller gets only this call's matches and the return value
    // just says whether there are some.
    positions.clear();
    for (int i = 0; i < m_debugManager.GetTriggerNum(); ++i)
        if (const CRealDebug* trigger = m_debugManager.GetTrigger(i); SameName(trigger->GetModuleName(), module))
            positions.push_back(trigger->GetRef());
    return !positions.empty();
}

bool CPrjManager::GetLineBreakpointOnModule(const wchar_t* module, std::vector<std::wstring>& positions) const
{
    positions.clear();
    for (int i = 0; i < m_debugManager.GetBreakpointNum(); ++i)
        if (const CRealDebug* breakpoint = m_debugManager.GetBreakpoint(i);
            SameName(breakpoint->GetModuleName(), module))
            positions.push_back(breakpoint->GetRef());
    return !positions.empty();
}

qe::MessageTarget* CPrjManager::GetTriggerWnd(int index) const
{
    // An index without a trigger gives a null window.
    const CRealDebug* trigger = m_debugManager.GetTrigger(index);
    return trigger ? trigger->GetBoundWindow() : nullptr;
}

bool CPrjManager::GetLineTriggerOnModule(const wchar_t* module, std::vector<std::uint16_t>& lines) const
{
    return m_debugManager.GetLineTriggerOnModule(Text(module), lines);
}

bool CPrjManager::GetLineBreakpointOnModule(const wchar_t* module, std::vector<std::uint16_t>& lines) const
{
    return m_debugManager.GetLineBreakpointOnModule(Text(module), lines);
}

// Collects the breakpoints of one module whose bit is set in the break mask; both overloads of
// GetActiveBreakpointOnModule build their lists from it.
std::vector<const CRealDebug*> CPrjManager::HaltedBreakpoints(const wchar_t* module) const
{
    std::vector<const CRealDebug*> halted;
    const std::uint32_t mask = m_debugManager.GetBreakMask();
    if (mask == CRealDebManager::kResumeRequested)
        return halted; // resuming: nothing is known to be halted until the next status
    for (int i = 0; i < m_debugManager.GetBreakpointNum(); ++i) {
        const CRealDebug* breakpoint = m_debugManager.GetBreakpoint(i);
        const int id = breakpoint->GetID();
        // The bit number is the breakpoint's id, not its index: a mask of 5 means ids 0 and 2 are
        // halted. The range test comes before the shift, which is undefined for a negative count
        // or for 32 and more.
        if (id >= 0 && id < 32 && (mask >> id & 1u) && SameName(breakpoint->GetModuleName(), module))
            halted.push_back(breakpoint);
    }
    return halted;
}

bool CPrjManager::GetActiveBreakpointOnModule(const wchar_t* module, std::vector<std::uint16_t>& lines) const
{
    lines.clear();
    for (const CRealDebug* breakpoint : HaltedBreakpoints(module))
        lines.push_back(std::uint16_t(breakpoint->GetLine()));
    return !lines.empty();
}

bool CPrjManager::GetActiveBreakpointOnModule(const wchar_t* module, std::vector<std::wstring>& positions) const
{
    positions.clear();
    for (const CRealDebug* breakpoint : HaltedBreakpoints(module))
        positions.push_back(breakpoint->GetRef());
    return !positions.empty();
}

// ---- removing

bool CPrjManager::DebugPointRemoved(bool removed, bool notify)
{
    if (removed && notify)
        SendPrjEvent(prj::PRJEVT_DEBUG_POINT_REMOVED, 0);
    return removed;
}

bool CPrjManager::RemoveTrigger(int line, const wchar_t* module)
{
    return RemoveTrigger(m_debugManager.GetTrigger(line, Text(module)));
}

bool CPrjManager::RemoveTrigger(CRealDebug* trigger)
{
    // The null test lets the overload by line pass on whatever its lookup gave; no trigger at that
    // line ends as false without an event.
    return DebugPointRemoved(trigger && m_debugManager.RemoveTrigger(trigger), true);
}

bool CPrjManager::RemoveBreakpoint(int line, const wchar_t* module)
{
    return RemoveBreakpoint(m_debugManager.GetBreakpoint(line, Text(module)), true);
}

bool CPrjManager::RemoveBreakpoint(CRealDebug* breakpoint, bool notify)
{
    // Callers that pass false for notify remove the point silently.
    return DebugPointRemoved(breakpoint && m_debugManager.RemoveBreakpoint(breakpoint), notify);
}

bool CPrjManager::RemoveGraphTrigger()
{
    return DebugPointRemoved(m_debugManager.GetGraphTrigger() && m_debugManager.RemoveGraphTrigger(), true);
}

bool CPrjManager::ReinstallTrigger()
{
    return m_debugManager.ReinstallTrigger();
}

// ---- debug mode

bool CPrjManager::CanEnableDebug() const
{
    return m_targetCodeId.load() == m_currentCodeId && m_debugSymbolTable &&
           m_debugSymbolTable->GetCodeID() == m_currentCodeId && m_plcRunning.load();
}

bool CPrjManager::SetDebugState(bool on)
{
    if (on && (!CanEnableDebug() || !m_comm.GetTargetComm()))
        return false;
    // The id is cleared while debug mode is still on, because SetDebugId returns at once when the
    // mode is off. An id found to be a mismatch is not overwritten.
    if (!on && !m_debugIdMismatch)
        SetDebugId(0);
    // Set before the rest for two reasons: the event below passes on the read-only state under the
    // new mode, and SetDebugId needs the mode to be on.
    m_debugMode = on;
    SendPrjEvent(prj::PRJEVT_READ_ONLY, IsReadOnly() ? 1 : 0);
    if (!on) {
        m_debugIdNotifyArmed = true;
        return true;
    }
    // Stays -1 unless exactly one symbol is found. SetDebugId then writes nothing, yet debug mode
    // is on all the same.
    m_debugIdAddress = -1;
    const std::vector<CResolvedSymbol> found = m_debugSymbolTable->FindSymbol(L"$$DEBUGID$$", L"", false, false);
    if (found.size() == 1) {
        m_debugIdAddress = long(found.front().address);
        m_expectedDebugId = 0;
        // The current time in seconds serves as the id, so sessions begun at different seconds get
        // different ids.
        const std::uint32_t id = std::uint32_t(std::time(nullptr));
        // The check runs with an expected id of 0. If it passes, the new id is written to the
        // target; if not, nothing is written and the target keeps the id it has.
        if (CheckDebugId())
            SetDebugId(id);
        else
            m_expectedDebugId = id; // the next check reports the id the target holds as foreign
    }
    return true;
}

bool CPrjManager::IsHalted() const
{
    return m_debugManager.IsHalted();
}

void CPrjManager::DebugWinSetFocus()
{
    SendPrjEvent(prj::PRJEVT_SHOW_OUTPUT, kDebugPane);
}

void CPrjManager::AddDebugMessage(const std::wstring& message, CSourceRef& reference)
{
    // The link is copied out under the lock and followed only after the lock is released, so the
    // jump to the source does not hold up other users of the message list.
    std::wstring link;
    {
        auto hold = LockDebugMessages();
        m_debugMessages.AddGenericMsg(message, &reference);
        // The newest message has the index count minus one; the link is taken from the stored
        // record, not from the reference passed in.
        if (const PLCERRREC* added = m_debugMessages.FindIndex(m_debugMessages.GetCount() - 1))
            link = added->link;
    }
    if (!link.empty())
        GoToPLCLink(link);
    if (COutWindow* window = m_debugWindow)
        window->AddText(message + L"\n");
}

// Turns the status word left by the watcher into messages and events. False means there was
// nothing to evaluate: breakpoints are not enabled, there is no watcher or its last poll failed.
// True does not mean that a breakpoint changed.
bool CPrjManager::UpdateDebugStatus()
{
    if (!BreakpointsEnabled() || !m_ping || !m_ping->m_lastPollOk.load())
        return false;
    // After a resume request every halted breakpoint is reported as left, whatever the status word says.
    m_debugManager.UpdateStatus(m_breakpointStatus.load());
    // The debug pane is brought forward once per call, even if several breakpoints were hit.
    bool shown = false;
    int id = -1;
    bool reached = false;
    // Each round takes one change from the debug manager until none is left; reached tells a new
    // halt from a breakpoint that was left. Stopping early would leave changes unreported in this
    // call.
    while (m_debugManager.GetBreakStateChange(id, reached)) {
        std::wstring module, codeRef;
        int line = -1;
        CPlcObject* object = nullptr;
        // A breakpoint whose position is not known gets no message, but its event below is still
        // sent.
        const bool known = m_debugManager.GetBreakPointPosition(id, module, line, codeRef, object);
        if (known && reached) {
            if (!shown) {
                DebugWinSetFocus();
                shown = true;
            }
            CSourceRef reference;
            reference.SetPathName(module);
            std::wstring message;
            if (line == -1 && !codeRef.empty() && !CPPlcPragma::ContainsPragmaLineRef(codeRef)) {
                reference.SetCodeRef(codeRef);
                message = qe::store::FormatString(kMsgHitAtCodeRef, module);
            } else {
                // The reference needs a real line, so -1 or 0 becomes 1, while 12 stays 12.
                reference.SetLine(line > 0 ? line : 1);
                message = qe::store::FormatString(kMsgHitAtLine, module, line);
            }
            m_lastHitModule = module;
            // The reference is resolved before it is handed on, because AddDebugMessage stores it
            // with the message and takes the link to follow from that record.
            ResolveSourceRefObj(reference);
            AddDebugMessage(message, reference);
        }
        if (reached)
            SendPrjEvent(prj::PRJEVT_BREAKPOINT_HIT, reinterpret_cast<long>(module.c_str()));
        else
            SendPrjEvent(prj::PRJEVT_RUN_RESUMED, 0);
    }
    return true;
}

// ---- step support

std::pair<plc::NextSTLine, plc::NextSTLine> CPrjManager::GetNextLines(const std::wstring& position,
                                                                      const std::wstring& module)
{
    codegen::CFastCodeGenerationListing& listing = codegen::CFastCodeGenerationListingUtils::GetInstance();
    // The listing is a shared instance, so it is initialised for this project's path before each
    // query. If that fails, both lines come back undefined, and callers must test for that value
    // before using them.
    if (!listing.Initialize(m_workspace.GetPrjPath()))
        return {plc::NextSTLine(plc::NextSTLine::UNDEFINED_VALUE), plc::NextSTLine(plc::NextSTLine::UNDEFINED_VALUE)};
    return listing.GetNextLines(module, position);
}
