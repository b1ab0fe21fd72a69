// The graphic trigger: an IL program that, once started, stores every sampled variable into its buffer at
// the current index on each hit, until the buffers are full or the requested number of samples is taken.
#include <algorithm>
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/debug/RealDebManager.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr const wchar_t* kStart = L"$$startAcq";
constexpr const wchar_t* kCounter = L"$$decrCnt";
constexpr const wchar_t* kIndex = L"$$idx";
constexpr const wchar_t* kEnd = L"graphpatchend";
constexpr const wchar_t* kTestCounter = L"testcnt";
constexpr const wchar_t* kTestIndex = L"testidx";
constexpr std::uint32_t kNone = 0xFFFFFFFFu;

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towupper(c));
    return text;
}

std::wstring Cased(const std::wstring& name)
{
    return CPlcObject::GetCaseSensitivity() ? name : Upper(name);
}

// The variable's place: word `word` of the graphic data block, not yet at an address.
void Locate(CPlcVar& var, unsigned long word)
{
    var.SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_DWORD, CGraphRealDebug::kBlock, int(word)));
    var.GetAddr() = CPlcAddr();
}

bool HasAddress(const CPlcVar* var)
{
    return var != nullptr && var->GetAddr().IsAllocated();
}
} // namespace

CGraphRealDebug::CGraphRealDebug(CRealDebManager* manager, CImgFile* image)
    : CAbstractRealDebug(manager, image), m_sources(std::make_unique<CPlcObjList>(false, L"List of source variables")),
      m_buffers(std::make_unique<CPlcObjList>(false, L"List of destination pseudo-variables"))
{}

CGraphRealDebug::~CGraphRealDebug() = default;

std::wstring CGraphRealDebug::GetPatchName() const
{
    return Cased(L"graphpatch");
}

std::wstring CGraphRealDebug::GetFileName(int number) const
{
    static const wchar_t* const names[] = {L"graphpatch.cod", L"graphpatch.lst", L"graphpatch.sym",
                                           L"graphpatch_jmp.lst"};
    if (number < 1 || number > 4) {
        ProgramError("GraphRealDebug", __LINE__, L"no such patch work file");
        return L"err.txt";
    }
    return TempFile(names[number - 1]);
}

unsigned long CGraphRealDebug::GetBlockWords() const
{
    return m_manager != nullptr ? m_manager->GetGraphDBlockLen() : 0;
}

// Divides the block, less its reserved words, evenly among the sources and leaves the result in
// m_samples for BuildCopyCode and GraphText. With 1000 free words and 3 sources that is 333
// samples each, if kMaxSamples allows it; an empty list takes all the free words, which avoids a
// division by zero.
bool CGraphRealDebug::CheckMem()
{
    const unsigned long words = GetBlockWords();
    if (words < unsigned(kReserved)) {
        ProgramError("GraphRealDebug", __LINE__, L"the graphic data block has no room for its own words");
        return false;
    }
    const unsigned long available = words - kReserved;
    const std::size_t count = m_sources->GetCount();
    m_samples = std::min(count == 0 ? available : available / count, kMaxSamples);
    if (m_samples == 0) {
        Report(kBuffersDoNotFit);
        return false;
    }
    return true;
}

// Buffer i belongs to source i, a pairing GetDbgAddrFromRealAddr relies on. CheckMem has to run
// first, because m_samples sets both the array length and the spacing; the new buffers have no
// address until CompileBody resolves them.
void CGraphRealDebug::BuildCopyCode()
{
    // The buffer list owns its variables: the previous buffers go with it.
    m_buffers->Reset();
    m_copyCode.clear();
    for (std::size_t i = 0; i < m_sources->GetCount(); ++i) {
        const auto* source = static_cast<const CPlcVar*>(m_sources->GetAt(i));
        const wchar_t* type = source->IsReal() ? L"REAL" : source->HasSign() ? L"DINT" : L"UDINT";
        auto* buffer = new CPlcVar(Cased(fmt::sprintf(L"$$buff%d", int(i))), type);
        buffer->SetDims(CVarDims(int(m_samples)));
        // An element takes one double word whatever the source's type, so with 333 samples buffer
        // 0 starts at word 0, buffer 1 at 333 and buffer 2 at 666.
        Locate(*buffer, i * m_samples);
        m_buffers->AddTail(buffer);
        m_copyCode +=
            fmt::sprintf(L"\tLD\t\t%ls\n\tST\t\t%ls[%ls]\n", source->GetName(), buffer->GetName(), Cased(kIndex));
    }
}

CPlcVar* CGraphRealDebug::MakeControl(const wchar_t* name, const wchar_t* type, unsigned long word)
{
    auto* var = new CPlcVar(Cased(name), type);
    Locate(*var, word);
    return var;
}

// Adds a source and rebuilds the whole trigger: CheckMem shares the block out again, BuildCopyCode
// makes new buffers and CompileBody compiles and downloads.
bool CGraphRealDebug::AddVar(CPlcVar* variable, const std::wstring& path)
{
    if (variable == nullptr) {
        ProgramError("GraphRealDebug", __LINE__, L"AddVar without a variable");
        return false;
    }
    if (m_comm == nullptr) {
        Report(kNoCommForVar);
        return false;
    }
    if (variable->GetTypeClass() == TYVAR_STRING) {
        Report(kStringNotSampled);
        return false;
    }
    const unsigned long words = GetBlockWords();
    const bool accumulator = variable->GetName() == kAccumulator;
    // The accumulator has a fixed word among the reserved ones at the end of the block. While its
    // result type is undefined it only gets that place, and the call succeeds without sampling it.
    if (accumulator) {
        Locate(*variable, words - kReserved);
        if (m_resultType == TYVAR_UNDEFINED)
            return true;
    }
    auto* copy = static_cast<CPlcVar*>(variable->CreateCopy());
    if (!accumulator)
        copy->SetName(FormatVarName(path));
    if (m_sources->FindEl(copy->GetName()) != nullptr) {
        Report(kAlreadySampled);
        delete copy;
        return false;
    }
    m_sources->AddTail(copy);
    if (!CheckMem()) {
        // A variable whose buffer does not fit is not kept.
        m_sources->Remove(copy, true);
        // Recomputes m_samples for the remaining sources after the refused one brought it to 0:
        // with 100 free words, 100 sources get 1 sample each and a 101st gets none.
        CheckMem();
        return false;
    }
    if (!m_index) {
        m_index.reset(MakeControl(kIndex, L"UINT", words - 1));
        m_counter.reset(MakeControl(kCounter, L"DINT", words - 2));
        m_start.reset(MakeControl(kStart, L"BOOL", words - 3));
    }
    BuildCopyCode();
    return CompileBody(m_condition, true);
}

bool CGraphRealDebug::RemoveVar(const std::wstring& path)
{
    const std::wstring name = path == kAccumulator ? path : FormatVarName(path);
    CPlcObject* found = m_sources->FindEl(name);
    if (found == nullptr)
        found = m_sources->FindEl(Upper(name));
    if (found == nullptr)
        return false;
    m_sources->Remove(found, true);
    if (!CheckMem())
        return false;
    BuildCopyCode();
    return CompileBody(m_condition, true);
}

int CGraphRealDebug::CountInstdVars() const
{
    return int(m_sources->GetCount());
}

// Writes the IL that runs on each hit. A set start flag jumps past the condition; otherwise the
// condition's result is stored in the flag, so the hit that makes it true is already sampled and
// later hits no longer test it. Without a condition the flag is just loaded again, and sampling
// waits until BeginAcquisition sets it.
std::wstring CGraphRealDebug::GraphText(const std::wstring& condition) const
{
    const std::wstring start = Cased(kStart), counter = Cased(kCounter), index = Cased(kIndex);
    const std::wstring end = Cased(kEnd), testCounter = Cased(kTestCounter), testIndex = Cased(kTestIndex);
    std::wstring text = fmt::sprintf(L"\tLD\t\t%ls\n\tJMPC\t\t%ls\n", start, m_counterMode ? testCounter : testIndex);
    if (!condition.empty())
        text += L"\n\t(* Codice di condizione utente *)\n\n" + FormatCondCode(condition) +
                fmt::sprintf(L"\tST\t\t%ls\n", start);
    else
        text += fmt::sprintf(L"\tLD\t\t%ls\n", start);
    text += fmt::sprintf(L"\tJMPCN\t\t%ls\n", end);
    // The counter goes down before the sample is taken, and -1 means used up. A request for 2 goes
    // 2, 1, 0 with two samples stored; the third hit gives -1, puts 0 back and jumps to the end.
    if (m_counterMode)
        text += L"\n\t(* Codice contatore campioni richiesti *)\n\n" + testCounter + L":\n" +
                fmt::sprintf(L"\tLD\t\t%ls\n\tSUB\t\t1\n\tST\t\t%ls\n", counter, counter) +
                fmt::sprintf(L"\tNE\t\t-1\n\tJMPC\t\t%ls\n", testIndex) +
                fmt::sprintf(L"\tLD\t\t0\n\tST\t\t%ls\n", counter) + fmt::sprintf(L"\tJMP\t\t%ls\n", end);
    // Indexes run from 0 to m_samples - 1. With 333 samples the limit is written as 16#14D, so
    // index 332 is still stored, and at 333 the copying and the increment are skipped, which keeps
    // writes inside the buffers.
    text += L"\n\t(* Test indice *)\n" + testIndex + L":\n" +
            fmt::sprintf(L"\tLD\t\t%ls\n\tGE\t\t16#%X\n\tJMPC\t\t%ls", index, m_samples, end);
    text += L"\n\n\t(* Segmento di copiatura variabili *)\n" + m_copyCode;
    text += L"\n\t(* Incremento indice *)\n\n" + fmt::sprintf(L"\tLD\t\t%ls\n\tADD\t\t1\n\tST\t\t%ls\n", index, index) +
            end + L":\n";
    return text;
}

// Compiles the text, gives the variables their target addresses, downloads the code and resets it.
// m_compiled and m_condition are set last, so after a failure the same new condition is not
// mistaken for one already in place.
bool CGraphRealDebug::CompileBody(const std::wstring& condition, bool force)
{
    if (condition == m_condition && !force)
        return true;
    if (!m_index) {
        ProgramError("GraphRealDebug", __LINE__, L"a graphic trigger compiled without variables");
        return false;
    }
    const unsigned long words = GetBlockWords();
    Compilation c;
    c.text = GraphText(condition);
    c.dataBlock = kBlock;
    c.dataWords = int(words - kReserved);
    for (std::size_t i = 0; i < m_sources->GetCount(); ++i)
        c.variables.push_back(static_cast<const CPlcVar*>(m_sources->GetAt(i)));
    for (std::size_t i = 0; i < m_buffers->GetCount(); ++i)
        c.variables.push_back(static_cast<const CPlcVar*>(m_buffers->GetAt(i)));
    c.variables.push_back(m_index.get());
    c.variables.push_back(m_counter.get());
    c.variables.push_back(m_start.get());
    // The graphic trigger has no enable byte: its start flag and index say whether it samples.
    c.enableTest = false;
    c.noComm = kNoCommForCompile;
    c.notParsed = kNotParsed;
    c.symbolsNotWritten = kSymbolsNotWritten;
    c.symbolsNotLoaded = kSymbolsNotLoaded;
    if (!Compile(c))
        return false;
    const std::wstring scope = GetPatchName();
    const auto resolve = [&](CPlcVar* var, const std::wstring& name) {
        const std::uint32_t address = QueryPatchSymbol(*c.symbols, name);
        if (address == kNone) {
            ProgramError("GraphRealDebug", __LINE__, L"a variable of the graphic trigger has no address");
            return;
        }
        var->GetAddr().SetAbsoluteAddress(address);
    };
    // The control variables are created once and not replaced, so one lookup is enough; the
    // buffers may be new objects and are looked up on each compile.
    if (!HasAddress(m_index.get()))
        resolve(m_index.get(), m_index->GetName());
    if (m_counterMode && !HasAddress(m_counter.get()))
        resolve(m_counter.get(), m_counter->GetName());
    if (!HasAddress(m_start.get()))
        resolve(m_start.get(), m_start->GetName());
    for (std::size_t i = 0; i < m_buffers->GetCount(); ++i) {
        auto* buffer = static_cast<CPlcVar*>(m_buffers->GetAt(i));
        resolve(buffer, buffer->GetName());
    }
    // Code the controller may be running is never rewritten: the hook comes out first (which also stops
    // the acquisition) and goes back in once the new code is there.
    const bool hooked = m_installed;
    if (hooked && !RemoveHook())
        return false;
    // The reset clears the index and the start flag, so a recompile drops an acquisition under
    // way. If either step fails the hook stays out, and the controller does not enter an
    // incomplete patch.
    if (!DownloadPatch(*c.module) || !GraphPatchReset())
        return false;
    if (hooked && !InstallHook())
        return false;
    m_compiled = true;
    m_condition = condition;
    return true;
}

// The flag is a BOOL in the IL but has a double word of its own in the block, so writing all 4
// bytes touches no neighbour.
bool CGraphRealDebug::WriteStartAcquisitionFlag(bool on)
{
    const std::uint32_t value = on ? 1 : 0;
    return m_comm != nullptr && HasAddress(m_start.get()) &&
           m_comm->WriteVar(&value, m_start->GetAddr().GetAbsoluteAddress(), 4, 1);
}

bool CGraphRealDebug::WriteIndexVar(unsigned short index)
{
    const std::uint32_t value = index;
    return m_comm != nullptr && HasAddress(m_index.get()) &&
           m_comm->WriteVar(&value, m_index->GetAddr().GetAbsoluteAddress(), 4, 1);
}

unsigned long CGraphRealDebug::GetIdxVarAddr() const
{
    return HasAddress(m_index.get()) ? m_index->GetAddr().GetAbsoluteAddress() : kNone;
}

bool CGraphRealDebug::GraphPatchReset()
{
    if (m_comm == nullptr) {
        Report(kNoCommForReset);
        return false;
    }
    bool ok = false;
    {
        CCommLock hold(*m_comm, nullptr);
        ok = WriteIndexVar(0) && WriteStartAcquisitionFlag(false);
    }
    if (!ok)
        Report(kResetNotWritten);
    return ok;
}

// Hooks the patch in, then starts it in one of two ways. With a condition the patch raises its own
// start flag; without one nothing in the IL would raise it, so it is written from here.
bool CGraphRealDebug::BeginAcquisition()
{
    if (m_comm == nullptr) {
        Report(kNoCommForStart);
        return false;
    }
    if (!m_start) {
        Report(kStartNotWritten);
        return false;
    }
    if (!InstallHook()) {
        Report(kHookNotInstalled);
        return false;
    }
    if (m_condition.empty()) {
        bool ok = false;
        {
            CCommLock hold(*m_comm, nullptr);
            ok = WriteStartAcquisitionFlag(true);
        }
        if (!ok)
            Report(kStartNotWritten);
    }
    return true;
}

// Zero turns the counter off; another value is the number of samples to take. Switching between
// the two changes the IL and needs a forced compile, while going from 10 to 20 just writes the
// counter word. The compile comes first because it also finds the counter's address.
bool CGraphRealDebug::SetCounter(unsigned long samples)
{
    if (!m_counter) {
        ProgramError("GraphRealDebug", __LINE__, L"SetCounter without a sample counter");
        return false;
    }
    const bool mode = samples != 0;
    if (mode != m_counterMode) {
        m_counterMode = mode;
        if (!CompileBody(m_condition, true))
            return false;
    }
    if (m_counterMode) {
        const std::uint32_t value = std::uint32_t(samples);
        bool ok = false;
        if (m_comm != nullptr && HasAddress(m_counter.get())) {
            CCommLock hold(*m_comm, nullptr);
            ok = m_comm->WriteVar(&value, m_counter->GetAddr().GetAbsoluteAddress(), 4, 1);
        }
        if (!ok)
            return false;
    }
    m_requested = samples;
    return true;
}

// With a communication object this reads the number of samples still to take, not the number
// requested: after 2 of 5 it gives 3. Without one the requested number is returned.
unsigned long CGraphRealDebug::GetCounter()
{
    if (m_comm == nullptr)
        return m_requested;
    if (!HasAddress(m_counter.get())) {
        ProgramError("GraphRealDebug", __LINE__, L"GetCounter without a placed sample counter");
        return kNone;
    }
    std::uint32_t value = 0;
    CCommLock hold(*m_comm, nullptr);
    return m_comm->ReadVar(&value, m_counter->GetAddr().GetAbsoluteAddress(), 4, 1) ? value : kNone;
}

bool CGraphRealDebug::Reset()
{
    if (m_comm == nullptr || !m_start || !m_index)
        return false;
    CCommLock hold(*m_comm, nullptr);
    // The flag goes off first: were the index cleared before it, a hit in between could store a
    // sample at 0 and leave the index at 1. SetCounter takes the lock again inside this one, so
    // CCommLock has to allow nesting.
    return WriteStartAcquisitionFlag(false) && WriteIndexVar(0) && SetCounter(m_requested);
}

// Maps a sampled variable's own address to the start of its buffer, through the shared list
// position. kNone means either that no sampled variable has this address or that its buffer has
// none yet.
unsigned long CGraphRealDebug::GetDbgAddrFromRealAddr(unsigned long address) const
{
    for (std::size_t i = 0; i < m_sources->GetCount() && i < m_buffers->GetCount(); ++i) {
        const auto* source = static_cast<const CPlcVar*>(m_sources->GetAt(i));
        const auto* buffer = static_cast<const CPlcVar*>(m_buffers->GetAt(i));
        if (HasAddress(source) && source->GetAddr().GetAbsoluteAddress() == address)
            return HasAddress(buffer) ? buffer->GetAddr().GetAbsoluteAddress() : kNone;
    }
    return kNone;
}

bool CGraphRealDebug::SetTrgContext(const std::wstring& context)
{
    if (context.empty() || !m_context.empty())
        return false;
    m_context = context;
    return true;
}
