// Trigger and breakpoint patches: the IL program of each, its compilation into the patch slot, the
// captured variables in the words of the trigger data block and the hit counters.
#include <algorithm>
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "os/MessageTarget.h"

using qe::debug::CTriggerSlotMap;

namespace {
// The last four words of the block control the trigger: L - 4 counts the hits, L - 3 is the enable
// byte, L - 2 and L - 1 are the incrementing and decrementing counters. TriggerText, CompileBody
// and SetCounters rely on these positions.
constexpr int L = CTriggerSlotMap::kWords;
constexpr int R = CTriggerSlotMap::kReserved;

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

// Builds a memory location from size letter, block and word: size D and word 7 give %MD, the block
// number, then .7.
std::wstring Word(const wchar_t* size, int word)
{
    return fmt::sprintf(L"%%M%ls%d.%d", size, CRealDebug::kBlock, word);
}

// The elementary type name of a type code the accumulator may hold.
const wchar_t* TypeName(int code)
{
    switch (code) {
    case TYVAR_BOOL:
        return L"BOOL";
    case TYVAR_SINT:
        return L"SINT";
    case TYVAR_USINT:
        return L"USINT";
    case TYVAR_BYTE:
        return L"BYTE";
    case TYVAR_INT:
        return L"INT";
    case TYVAR_UINT:
        return L"UINT";
    case TYVAR_WORD:
        return L"WORD";
    case TYVAR_DINT:
        return L"DINT";
    case TYVAR_UDINT:
        return L"UDINT";
    case TYVAR_REAL:
        return L"REAL";
    case TYVAR_LREAL:
        return L"LREAL";
    case TYVAR_TIME:
        return L"TIME";
    default:
        return L"DWORD";
    }
}
} // namespace

CRealDebug::CRealDebug(int kind, CRealDebManager* manager, CImgFile* image)
    : CAbstractRealDebug(manager, image), m_kind(kind),
      m_variables(std::make_unique<CPlcObjList>(false, L"List of trigger variables"))
{
    if (kind != Trigger && kind != Breakpoint)
        ProgramError("RealDebug", __LINE__, L"a debug patch of unknown kind");
}

CRealDebug::~CRealDebug() = default;

// Trigger 7 is called Trigger_7, or TRIGGER_7 when names are not case sensitive.
std::wstring CRealDebug::GetPatchName() const
{
    const std::wstring name = fmt::sprintf(L"%ls_%d", m_kind == Breakpoint ? L"Breakpoint" : L"Trigger", m_id);
    return CPlcObject::GetCaseSensitivity() ? name : Upper(name);
}

std::wstring CRealDebug::GetFileName(int number) const
{
    static const wchar_t* const names[] = {L"patch.cod", L"patch.lst", L"patch.sym", L"patch_jmp.lst"};
    // The numbers start at 1, so 1 gives patch.cod and 4 gives patch_jmp.lst.
    if (number < 1 || number > 4) {
        ProgramError("RealDebug", __LINE__, L"no such patch work file");
        return L"err.txt";
    }
    return TempFile(names[number - 1]);
}

wchar_t CRealDebug::GetSizePrefix(const CPlcVar& variable)
{
    return variable.IsReal() ? L'R' : L'D';
}

// Counted in words of the data block. Take, Free and CountInstdVars must use the same width for a
// variable, or the slot map and the list drift apart.
int CRealDebug::Width(const CPlcVar& variable)
{
    return variable.GetTypeClass() == TYVAR_LREAL ? 2 : 1;
}

// Builds the patch as a chain of filters: the condition, then the active counter, may jump to the
// end label. Only a hit that passes them raises the hit counter and copies the variables, so a
// filtered hit leaves the last captured values in place.
std::wstring CRealDebug::TriggerText(const std::wstring& condition) const
{
    const std::wstring end = fmt::sprintf(L"endofpatch_%d", m_id);
    const std::wstring exec = fmt::sprintf(L"execpatch_%d", m_id);
    const std::wstring counter = Word(L"D", L - 4), incr = Word(L"D", L - 2), decr = Word(L"D", L - 1);
    std::wstring text;
    if (!condition.empty())
        text += L"\n\t(* Codice di condizione utente *)\n\n" + FormatCondCode(condition) +
                fmt::sprintf(L"\tJMPCN\t\t%ls\n", end);
    if (!m_compiled) {
        // The loads make the compiler give the control words addresses in the patch's symbols.
        text += L"\n\t(* Codice eseguito alla prima compilazione *)\n\n" +
                fmt::sprintf(L"\tLD\t\t%ls\n", Word(L"B", L - 3));
        // An active counter's own code below already names its word, so only an inactive one needs
        // this load.
        if (!m_incrActive)
            text += fmt::sprintf(L"\tLD\t\t%ls\n", incr);
        if (!m_decrActive)
            text += fmt::sprintf(L"\tLD\t\t%ls\n", decr);
    }
    // Lets a hit pass when the raised counter equals 1, then sets it back to 0. The next hit
    // reaches 1 again, so once the skipped hits are used up, each one passes.
    if (m_incrActive)
        text += L"\n\t(* Codice contatore incrementale *)\n\n" + fmt::sprintf(L"\tLD\t\t%ls\n\tADD\t\t1\n", incr) +
                fmt::sprintf(L"\tST\t\t%ls\n", incr) + fmt::sprintf(L"\tEQ\t\t1\n\tJMPCN\t\t%ls\n", end) +
                fmt::sprintf(L"\tLD\t\t0\n\tST\t\t%ls\n", incr);
    // Lets hits pass until the lowered counter reaches -1. From 2, the first two hits leave 1 and
    // 0 and run; the third gives -1, is put back to 0 and jumps to the end, as do later ones.
    if (m_decrActive)
        text += L"\n\t(* Codice contatore decrementale *)\n\n" + fmt::sprintf(L"\tLD\t\t%ls\n\tSUB\t\t1\n", decr) +
                fmt::sprintf(L"\tST\t\t%ls\n", decr) + fmt::sprintf(L"\tEQ\t\t-1\n\tJMPCN\t\t%ls\n", exec) +
                fmt::sprintf(L"\tLD\t\t0\n\tST\t\t%ls\n", decr) + fmt::sprintf(L"\tJMP\t\t%ls\n", end) +
                fmt::sprintf(L"%ls:\n", exec);
    text += fmt::sprintf(L"\tLD\t\t%ls\n\tADD\t\t1\n\tST\t\t%ls\n", counter, counter);
    text += L"\n\t(* Segmento di copiatura variabili *)\n\n" + m_copyCode + end + L":\n";
    return text;
}

// Loads the id into the accumulator and passes the patch address as eight hex digits, so 0x1A2B
// becomes 16#00001A2B.
std::wstring CRealDebug::BreakpointText() const
{
    return fmt::sprintf(L"\tLD\t\t%d\n\t_plcbreakpoint 16#%08X\n", m_id, m_patchAddress);
}

// Relies on m_words[i] being the word of variable i. Must run after each change to either list,
// because TriggerText inserts m_copyCode as it stands.
void CRealDebug::RebuildCopyCode()
{
    m_copyCode.clear();
    for (std::size_t i = 0; i < m_variables->GetCount(); ++i) {
        const auto* v = static_cast<const CPlcVar*>(m_variables->GetAt(i));
        m_copyCode +=
            fmt::sprintf(L"\tLD\t\t%ls\n\tST\t\t%%M%lc%d.%d\n", v->GetName(), GetSizePrefix(*v), kBlock, m_words[i]);
    }
}

// Changes only the list, the slots and the copy text; nothing is compiled here, so the patch on
// the target stays as it is until the next compilation. The width is read while the variable is
// still in the list.
bool CRealDebug::DropVariable(const std::wstring& name)
{
    for (std::size_t i = 0; i < m_variables->GetCount(); ++i) {
        auto* v = static_cast<CPlcVar*>(m_variables->GetAt(i));
        if (v->GetName() != name)
            continue;
        m_slots.Free(m_words[i], Width(*v));
        m_words.erase(m_words.begin() + std::ptrdiff_t(i));
        m_variables->Remove(v, true);
        RebuildCopyCode();
        return true;
    }
    return false;
}

// Reserves words, puts a copy of the variable into the capture list and recompiles the patch so
// that it stores the value there. The caller's object is not kept; it receives the address at
// which the captured value can be read.
bool CRealDebug::AddVar(CPlcVar* variable, const std::wstring& path)
{
    if (variable == nullptr) {
        ProgramError("RealDebug", __LINE__, L"AddVar without a variable");
        return false;
    }
    if (m_comm == nullptr) {
        Report(kNoCommForVar);
        return false;
    }
    const bool accumulator = variable->GetName() == kAccumulator;
    if (accumulator) {
        // The hooked code's accumulator, as the patch keeps it in its saved-accumulator word.
        variable->SetType(TypeName(m_resultType));
        variable->GetAddr() = CPlcAddr();
        variable->SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_DWORD, kBlock, CTriggerSlotMap::kSavedAccumulator));
        // With no known result type there is nothing to capture: the variable keeps its
        // saved-accumulator location and the patch is not recompiled.
        if (m_resultType == TYVAR_UNDEFINED)
            return true;
    }
    // Free words: an LREAL takes two, neither of them in use.
    const int width = Width(*variable);
    const int word = m_slots.Take(width);
    if (word < 0)
        return false;
    auto* copy = static_cast<CPlcVar*>(variable->CreateCopy());
    if (!accumulator)
        copy->SetName(FormatVarName(path));
    // A name already captured is refused, and the words just taken go back, or they would stay
    // occupied without an owner.
    if (m_variables->FindEl(copy->GetName()) != nullptr) {
        m_slots.Free(word, width);
        delete copy;
        return false;
    }
    // Keeps the words ascending and puts the copy at the same index in both lists. With words 4
    // and 7 in use, a new word 5 goes to index 1.
    const auto at = std::upper_bound(m_words.begin(), m_words.end(), word);
    m_variables->InsertAt(std::size_t(at - m_words.begin()), copy);
    m_words.insert(at, word);
    const std::wstring location = fmt::sprintf(L"%%M%lc%d.%d", GetSizePrefix(*copy), kBlock, word);
    RebuildCopyCode();
    std::uint32_t address = 0xFFFFFFFFu;
    // When compiling or hooking fails, CompileBody has already taken the copy out and freed its
    // words.
    if (!CompileBody(m_condition, location, &address) || address == 0xFFFFFFFFu)
        return false;
    variable->GetAddr().SetAbsoluteAddress(address);
    return true;
}

// Refuses to work on a list that disagrees with the slot map. The name is formatted as AddVar did
// it, then tried in upper case as well.
bool CRealDebug::RemoveVar(const std::wstring& path)
{
    if (CountInstdVars() < 0)
        return false;
    const std::wstring name = path == kAccumulator ? path : FormatVarName(path);
    return DropVariable(name) || DropVariable(Upper(name));
}

bool CRealDebug::ViewDebugWnd()
{
    return m_boundWindow && m_boundWindow->Send(kShowWindowMessage, 0, 0) != 0;
}

// Cross-checks the list against the slot map: a REAL and an LREAL need R + 1 + 2 used words. Any
// other total gives -1 instead of the count.
int CRealDebug::CountInstdVars() const
{
    int words = R;
    for (std::size_t i = 0; i < m_variables->GetCount(); ++i)
        words += Width(*static_cast<const CPlcVar*>(m_variables->GetAt(i)));
    return words == m_slots.UsedWords() ? int(m_variables->GetCount()) : -1;
}

// An unchanged condition costs no compilation unless forced or the patch was never compiled. The
// empty location tells CompileBody that no variable is being added.
bool CRealDebug::DefineCondition(const std::wstring& condition, bool force)
{
    if (condition == m_condition && !force && m_compiled)
        return true;
    return CompileBody(condition, L"", nullptr);
}

bool CRealDebug::AddBreakpoint()
{
    if (m_comm == nullptr) {
        Report(kNoCommForVar);
        return false;
    }
    return CompileBreakpointBody();
}

bool CRealDebug::TrigCountReset()
{
    if (m_comm == nullptr) {
        Report(kNoCommForCounter);
        return false;
    }
    const std::uint32_t zero = 0;
    bool ok = false;
    {
        // The inner block releases the communication lock before a failure is reported.
        CCommLock hold(*m_comm, nullptr);
        ok = m_exeAddress != 0xFFFFFFFFu && m_comm->WriteVar(&zero, m_exeAddress, 4, 1);
    }
    if (!ok)
        Report(kCounterNotWritten);
    return ok;
}

// The order matters: the hook comes off before the patch code is replaced and goes back only after
// the download and the counter reset. A failing step ends the sequence, so the new hook is not
// installed.
bool CRealDebug::Rehook(CPlcModule& module)
{
    if (m_installed && !RemoveHook())
        return false;
    if (!DownloadPatch(module))
        return false;
    if (m_kind == Trigger && m_exeAddress != 0xFFFFFFFFu && !TrigCountReset())
        return false;
    return InstallHook();
}

// Serves two callers: with a location it compiles for a variable just added and returns its
// address, without one it compiles for a changed condition or counter set. On a failed compilation
// or hook, the added variable is dropped again and m_condition keeps its old text.
bool CRealDebug::CompileBody(const std::wstring& condition, const std::wstring& location, std::uint32_t* address)
{
    const bool adding = !location.empty();
    const auto dropAdded = [&] {
        if (adding && !m_variables->IsEmpty()) {
            // The variable being added is the one at that location.
            for (std::size_t i = 0; i < m_variables->GetCount(); ++i) {
                const auto* v = static_cast<const CPlcVar*>(m_variables->GetAt(i));
                if (fmt::sprintf(L"%%M%lc%d.%d", GetSizePrefix(*v), kBlock, m_words[i]) == location) {
                    DropVariable(v->GetName());
                    break;
                }
            }
        }
    };
    Compilation c;
    c.text = TriggerText(condition);
    c.dataBlock = kBlock;
    c.dataWords = L - R;
    for (std::size_t i = 0; i < m_variables->GetCount(); ++i)
        c.variables.push_back(static_cast<const CPlcVar*>(m_variables->GetAt(i)));
    c.noComm = adding ? kNoCommForVariable : kNoCommForCompile;
    c.notParsed = adding ? kVariableNotParsed : kNotParsed;
    c.symbolsNotWritten = adding ? kVariableSymbolsNotWritten : kSymbolsNotWritten;
    c.symbolsNotLoaded = adding ? kVariableSymbolsNotLoaded : kSymbolsNotLoaded;
    if (!Compile(c)) {
        dropAdded();
        return false;
    }
    if (adding) {
        *address = QueryPatchSymbol(*c.symbols, location);
        if (*address == 0xFFFFFFFFu)
            ProgramError("RealDebug", __LINE__, L"the captured variable has no address in the patch");
    }
    // Looks an address up only while it is unknown. Later texts lose the first-compilation loads
    // and may no longer name an inactive counter, so what was found once is kept.
    const auto resolve = [&](std::uint32_t& target, const wchar_t* size, int word) {
        if (target == 0xFFFFFFFFu)
            target = QueryPatchSymbol(*c.symbols, Word(size, word));
        if (target == 0xFFFFFFFFu)
            ProgramError("RealDebug", __LINE__, L"a control word of the trigger has no address");
    };
    resolve(m_exeAddress, L"D", L - 4);
    resolve(m_enableAddress, L"B", L - 3);
    resolve(m_incrAddress, L"D", L - 2);
    resolve(m_decrAddress, L"D", L - 1);
    if (!Rehook(*c.module)) {
        dropAdded();
        return false;
    }
    // Set only after the hook succeeded; until then the next text still contains the
    // first-compilation loads.
    m_compiled = true;
    m_condition = condition;
    return true;
}

// A breakpoint has no condition, counters or captured variables, so no control addresses are
// resolved here.
bool CRealDebug::CompileBreakpointBody()
{
    Compilation c;
    c.text = BreakpointText();
    c.dataBlock = kBlock;
    c.dataWords = L - R;
    c.breakpointRoutine = true;
    c.enableTest = false;
    c.noComm = kNoCommForCompile;
    c.notParsed = kNotParsed;
    c.symbolsNotWritten = kSymbolsNotWritten;
    c.symbolsNotLoaded = kSymbolsNotLoaded;
    if (!Compile(c) || !Rehook(*c.module))
        return false;
    m_compiled = true;
    return true;
}

// Skips the first hits or takes only the first ones, not both; two zeros switch counting off.
bool CRealDebug::SetCounters(unsigned long skip, unsigned long take)
{
    if (skip != 0 && take != 0)
        return false;
    const bool decr = take != 0, incr = !decr && skip != 0;
    std::uint32_t value[2] = {0, 0};
    std::uint32_t address = m_incrAddress;
    // With neither counter wanted, eight zero bytes clear the incrementing word and the
    // decrementing word after it.
    int size = 8;
    if (decr) {
        value[0] = std::uint32_t(take);
        address = m_decrAddress;
        size = 4;
    } else if (incr) {
        // Stored as a negative start value: a skip of 5 becomes 0xFFFFFFFB, that is -5. Five hits
        // raise it to 0, and the sixth reaches 1 and passes.
        value[0] = std::uint32_t(0u - std::uint32_t(skip));
        size = 4;
    }
    // The hook is off while the counter is written, so no hit changes it in between. If it cannot
    // be removed, the counters and flags stay as they were.
    if (!RemoveHook())
        return false;
    bool written = false;
    if (m_comm != nullptr && address != 0xFFFFFFFFu) {
        CCommLock hold(*m_comm, nullptr);
        written = m_comm->WriteVar(value, address, size, 1);
    }
    // Compared before the flags are overwritten; they must be set before CompileBody, because
    // TriggerText reads them.
    const bool same = decr == m_decrActive && incr == m_incrActive;
    m_decrActive = decr;
    m_incrActive = incr;
    // The text depends on the active counters: another set of them needs new code.
    const bool done = same ? TrigCountReset() && InstallHook() : CompileBody(m_condition, L"", nullptr);
    // The hook may be back although the start value was not written, for instance without
    // communication, so both results count.
    return written && done;
}
