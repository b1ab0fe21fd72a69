/*
 * Owns the debug points of a project and keeps their patches from colliding in the target. A new
 * trigger or breakpoint takes a free id, gets a freshly loaded project image whose code area is
 * moved to that id's slot, is placed on an instruction through the listing, and enters its list
 * only once all this has worked. Removal takes the hook out first, then tells the bound window,
 * then destroys the object. The halt state runs apart from this: UpdateStatus and TargetRun write
 * m_mask, and GetBreakStateChange reports its differences from m_reportedMask one at a time. The
 * owner must be set before a point is added.
 */
#include "QeProjectCore/debug/RealDebManager.h"

#include <algorithm>
#include <cwctype>

#include "QeBase/ProgramError.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/symbols/DebugSymbolTable.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeEmitter/symbols/SymbolTable.h"
#include "QeProjectCore/comm/CommManager.h"
#include "os/MessageTarget.h"
#include "QeProjectCore/debug/PatchPlacement.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcType.h"

namespace {
// Brings names to the form in which they are compared: unchanged when case counts, otherwise upper
// case, so that "Main" and "MAIN" both become "MAIN". Place stores module names in this form and
// the lookups rely on it.
std::wstring Cased(const std::wstring& text)
{
    if (CPlcObject::GetCaseSensitivity())
        return text;
    std::wstring upper = text;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    return upper;
}
} // namespace

CRealDebManager::CRealDebManager() = default;

// Goes through Reset so that bound windows hear of the end while their points still exist;
// destroying the lists alone would not tell them.
CRealDebManager::~CRealDebManager()
{
    Reset();
}

void CRealDebManager::Reset()
{
    // Deleting a patch takes its hook out first; the windows let go of their triggers before.
    for (auto& trigger : m_triggers)
        ReleaseWindow(*trigger);
    m_triggers.clear();
    m_breakpoints.clear();
    m_graphTrigger.reset();
    m_mask.store(0);
    // Cleared together with m_mask: a bit left here would make GetBreakStateChange report the
    // departure of a breakpoint that no longer exists.
    m_reportedMask = 0;
}

void CRealDebManager::SetComm(CCommManager* comm)
{
    m_comm = comm;
    for (auto& trigger : m_triggers)
        trigger->SetComm(comm);
    if (m_graphTrigger)
        m_graphTrigger->SetComm(comm);
}

void CRealDebManager::Message(int number)
{
    if (m_owner != nullptr)
        m_owner->ErrorMessage(qe::store::LoadString(unsigned(number)).c_str());
}

// Ids in list order, triggers first, so not sorted. Both kinds must be in the result because they
// draw on the same slots; the graphic trigger has no id to add.
std::vector<int> CRealDebManager::UsedIds() const
{
    std::vector<int> ids;
    for (const auto& p : m_triggers)
        ids.push_back(p->GetId());
    for (const auto& p : m_breakpoints)
        ids.push_back(p->GetId());
    return ids;
}

// Loads a new image for each patch, since the placement then changes it and the patch keeps it.
// Needs a non-null m_owner; an empty path or a failed load gives null without a message.
std::unique_ptr<CImgFile> CRealDebManager::SetupImageFile()
{
    auto image = std::make_unique<CImgFile>();
    const std::wstring path = m_owner->GetWorkspace().GetImageFile(m_owner->GetSimulationMode(), true);
    if (path.empty() || !image->LoadFile(path))
        return nullptr;
    return image;
}

// Prefers the debug area the image itself describes, with codeStart 0, and otherwise takes the
// bounds from the debug symbols. That second way uses the debug symbol table unchecked, so the
// callers test it for null first. After a failure the outputs may be partly written and must not
// be used.
bool CRealDebManager::FreeArea(const CImgFile& image, std::uint32_t& bottom, std::uint32_t& top,
                               std::uint32_t& codeStart)
{
    qe::debug::PatchArea area;
    if (qe::debug::DebugArea(image, area)) {
        bottom = area.bottom;
        top = area.top;
        codeStart = 0;
        return true;
    }
    const CSymbolTable& table = m_owner->GetDebugSymbolTable()->GetTable();
    const auto symbol = [&](const wchar_t* name, std::uint32_t& address) {
        const std::vector<const CSymbol*> found = table.FindSymbol(name, L"", false, true);
        // A name found twice is refused like one not found, as nothing tells which address would
        // be right.
        if (found.size() != 1)
            return false;
        address = found.front()->address;
        return true;
    };
    if (!symbol(L"$$CODESTART$$", codeStart) || !symbol(L"$$CODEEND$$", top) || !symbol(L"$$CODESIZE$$", bottom)) {
        Message(kNoCodeSymbols);
        return false;
    }
    return true;
}

// Returns a new patch that the caller owns and must put into a smart pointer at once. The patch
// has its id, image and addresses but no source position yet; Place adds that.
CRealDebug* CRealDebManager::CalcTrigAddrs(int id)
{
    if (m_owner == nullptr) {
        ProgramError("RealDebManager", __LINE__, L"debug patches without a project");
        return nullptr;
    }
    std::unique_ptr<CImgFile> image = SetupImageFile();
    if (!image)
        return nullptr;
    if (m_graphTrigger && !image->HasTargetFlag(CImgFile::TF_TRACE_AREA)) {
        // The graphic trigger takes the room below the slots.
        Message(kNoTraceArea);
        return nullptr;
    }
    if (m_owner->GetDebugSymbolTable() == nullptr) {
        ProgramError("RealDebManager", __LINE__, L"debug patches without debug symbols");
        return nullptr;
    }
    qe::debug::PatchArea area;
    std::uint32_t codeStart = 0;
    if (!FreeArea(*image, area.bottom, area.top, codeStart))
        return nullptr;
    const qe::debug::Placement placement = qe::debug::PlaceTrigger(area, id);
    if (placement.message != 0) {
        Message(placement.message);
        return nullptr;
    }
    // Read before ApplyPlacement, which moves the code area of this image: afterwards the
    // project's own address could no longer be had from it.
    const std::uint32_t projectCodeArea = image->GetCodeAreaAddress();
    qe::debug::ApplyPlacement(*image, placement, qe::debug::kTriggerBlock);
    // The patch first gets the bare pointer. The image still belongs to this method, so it is
    // freed here if no patch comes back; AdoptImage hands over the same object later, and the
    // pointer stays valid.
    CRealDebug* patch = m_owner->CreateRealDebugger(this, image.get());
    if (patch == nullptr)
        return nullptr;
    patch->SetID(id);
    patch->SetAddrIP0(codeStart);
    patch->SetOrigCodeAreaAddress(projectCodeArea);
    patch->AdoptImage(std::move(image));
    return patch;
}

// Like CalcTrigAddrs, but without an id: the place depends on the area found and on the ids in
// use. Returns null when a graphic trigger exists, so the caller must store the result only into
// an empty m_graphTrigger.
CGraphRealDebug* CRealDebManager::CalcGraphTrigAddrs()
{
    if (m_owner == nullptr) {
        ProgramError("RealDebManager", __LINE__, L"debug patches without a project");
        return nullptr;
    }
    if (m_graphTrigger)
        return nullptr;
    std::unique_ptr<CImgFile> image = SetupImageFile();
    if (!image)
        return nullptr;
    if (m_owner->GetDebugSymbolTable() == nullptr) {
        ProgramError("RealDebManager", __LINE__, L"debug patches without debug symbols");
        return nullptr;
    }
    qe::debug::PatchArea area;
    std::uint32_t codeStart = 0;
    const bool trace = qe::debug::TraceArea(*image, area);
    // FreeArea is asked only when the image has no trace area; with one, codeStart stays 0 and
    // becomes the patch's AddrIP0.
    if (!trace && !FreeArea(*image, area.bottom, area.top, codeStart))
        return nullptr;
    // Below every slot up to the highest id in use: slots go by id, with gaps, and breakpoints share them.
    const qe::debug::Placement placement = qe::debug::PlaceGraphTrigger(area, UsedIds(), !trace);
    if (placement.message != 0) {
        Message(placement.message);
        return nullptr;
    }
    const std::uint32_t projectCodeArea = image->GetCodeAreaAddress();
    qe::debug::ApplyPlacement(*image, placement, qe::debug::kGraphBlock);
    CGraphRealDebug* patch = m_owner->CreateGraphRealDebugger(this, image.get());
    if (patch == nullptr)
        return nullptr;
    m_graphCodeStart = placement.codeStart;
    // Length in bytes, with the data block counted in words of four bytes: 2048 bytes of code and
    // 100 words give 2048 + 400 = 2448.
    m_graphAreaLength = placement.codeSize + placement.blockWords * 4;
    m_graphBlockWords = placement.blockWords;
    patch->SetAddrIP0(codeStart);
    patch->SetOrigCodeAreaAddress(projectCodeArea);
    patch->AdoptImage(std::move(image));
    return patch;
}

// Finds the instructions the hook will displace, checks that no other patch displaces any of them,
// and only then writes position, type and bytes into the patch. Nothing is sent to the target.
// Both line and label end up as a listing line number. Callers have made sure of m_owner by
// building the patch first.
bool CRealDebManager::Place(CAbstractRealDebug& patch, int line, const wchar_t* label, const std::wstring& module)
{
    patch.SetListFile(m_owner->GetLstFilename(true));
    const std::wstring name = Cased(module);
    codegen::CFastCodeGenerationListing* listing = m_listing;
    if (listing == nullptr) {
        listing = &codegen::CFastCodeGenerationListingUtils::GetInstance();
        if (label != nullptr && !listing->Initialize(m_owner->GetWorkspace().GetPrjPath()))
            return false;
    }
    if (label != nullptr) {
        if (*label == 0 || name.empty())
            return false;
        // The label is turned into a listing line, and from here on both kinds of position take
        // the same way. A negative number ends the placing.
        line = listing->GetSharpNumber(name, Cased(label));
        if (line < 0)
            return false;
    }
    unsigned long address = 0;
    std::wstring instruction, comment;
    CPlcType type;
    std::vector<std::uint8_t> bytes;
    if (!patch.GetAsmInfo(*listing, line, name, nullptr, address, instruction, comment, type, &bytes))
        return false;
    int typeCode = type.GetTypeClass();
    // Pointers and references are handled as a plain DWORD from here on, so the patch program can
    // declare the result with an elementary type.
    if (typeCode == TYVAR_POINTER || typeCode == TYVAR_REFERENCE)
        typeCode = TYVAR_DWORD;
    // The patch excludes itself: a graphic trigger is already in m_graphTrigger at this moment and
    // would otherwise be compared with itself.
    if (!IsLineBusy(std::uint32_t(address), bytes.size(), &patch)) {
        Message(kLineBusy);
        return false;
    }
    if (label != nullptr)
        patch.SetCodePos(label, CPPlcPragma::GetLineFromPragmaLineRef(label), name);
    else
        patch.SetCodePos(line, name);
    patch.SetResultType(typeCode);
    patch.SetTrigger(std::uint32_t(address), instruction, comment);
    patch.SetDisplacedBytes(bytes);
    return true;
}

// Common way for triggers and breakpoints. The patch stays in a local smart pointer until the last
// step has worked, so an early return destroys it and its id is free again. Line -1 without a
// label passes the first check but fails in Place, because GetAsmInfo refuses negative lines.
CRealDebug* CRealDebManager::AddPoint(int line, const wchar_t* label, const std::wstring& module, bool breakpoint)
{
    if (line != -1 && label != nullptr) {
        ProgramError("RealDebManager", __LINE__, L"a debug point at a line and a label");
        return nullptr;
    }
    const int id = qe::debug::FreeId(UsedIds());
    if (id < 0)
        return nullptr;
    std::unique_ptr<CRealDebug> patch(CalcTrigAddrs(id));
    if (!patch || !Place(*patch, line, label, module))
        return nullptr;
    // Taken from the owner, not from m_comm. It must be set before AddBreakpoint, since compiling
    // and downloading both need a connection.
    patch->SetComm(m_owner->GetComm());
    // Breakpoints report their failures too: the user would otherwise get nothing at all.
    patch->SetMsgWindow(m_owner->GetMessagesWindow());
    if (!breakpoint) {
        m_triggers.push_back(std::move(patch));
        return m_triggers.back().get();
    }
    if (!patch->AddBreakpoint())
        return nullptr;
    m_breakpoints.push_back(std::move(patch));
    return m_breakpoints.back().get();
}

CRealDebug* CRealDebManager::AddTrigger(int line, const wchar_t* label, const std::wstring& module)
{
    return AddPoint(line, label, module, false);
}

CRealDebug* CRealDebManager::AddBreakpoint(int line, const wchar_t* label, const std::wstring& module)
{
    return AddPoint(line, label, module, true);
}

CGraphRealDebug* CRealDebManager::AddGraphTrigger(int line, const std::wstring& module)
{
    if (m_graphTrigger)
        return nullptr; // one graphic trigger at a time
    m_graphTrigger.reset(CalcGraphTrigAddrs());
    if (!m_graphTrigger)
        return nullptr;
    // The trigger is already held by the member here, so a failed placing must reset it; otherwise
    // it would block the next attempt.
    if (!Place(*m_graphTrigger, line, nullptr, module)) {
        m_graphTrigger.reset();
        return nullptr;
    }
    m_graphTrigger->SetComm(m_owner->GetComm());
    m_graphTrigger->SetMsgWindow(m_owner->GetMessagesWindow());
    return m_graphTrigger.get();
}

CGraphRealDebug* CRealDebManager::AddGraphTrigger(const wchar_t* label, const std::wstring& module)
{
    if (m_graphTrigger)
        return nullptr; // one graphic trigger at a time
    m_graphTrigger.reset(CalcGraphTrigAddrs());
    if (!m_graphTrigger)
        return nullptr;
    if (!Place(*m_graphTrigger, -1, label, module)) {
        m_graphTrigger.reset();
        return nullptr;
    }
    m_graphTrigger->SetComm(m_owner->GetComm());
    m_graphTrigger->SetMsgWindow(m_owner->GetMessagesWindow());
    return m_graphTrigger.get();
}

// Treats each hook as a half-open byte range and looks for overlap. With a hook of 4 bytes at
// 0x100, placing 4 bytes at 0x102 collides (0x100 < 0x106 and 0x102 < 0x104), while 0x104 is free
// because 0x104 < 0x104 fails. A length of 0 counts as one byte, and 64-bit sums keep a range near
// the top of the address space from wrapping to 0.
bool CRealDebManager::IsLineBusy(std::uint32_t address, std::size_t length, const CAbstractRealDebug* placing) const
{
    // Every patch counts, breakpoints too: a second hook over bytes of the first one would break its branch,
    // and removing them in the other order would leave a branch into a freed slot. Hooks are compared by
    // the code they displace, not by their address alone.
    const std::uint64_t start = address;
    const std::uint64_t end = start + std::max<std::size_t>(length, 1);
    const auto hooks = [&](const CAbstractRealDebug* p) {
        if (p == nullptr || p == placing)
            return false;
        const std::uint64_t from = p->GetPatchAddr();
        const std::uint64_t to = from + std::max<std::size_t>(p->GetDisplacedBytes().size(), 1);
        return from < end && start < to;
    };
    const bool trigger =
        std::any_of(m_triggers.begin(), m_triggers.end(), [&](const auto& p) { return hooks(p.get()); });
    const bool breakpoint =
        std::any_of(m_breakpoints.begin(), m_breakpoints.end(), [&](const auto& p) { return hooks(p.get()); });
    return !trigger && !breakpoint && !hooks(m_graphTrigger.get());
}

namespace {
CRealDebug* FindAt(const std::vector<std::unique_ptr<CRealDebug>>& points, int line, const std::wstring& module)
{
    const std::wstring name = Cased(module);
    for (const auto& p : points)
        if (p->GetLine() == line && p->GetModule() == name)
            return p.get();
    return nullptr;
}
} // namespace

CRealDebug* CRealDebManager::GetTrigger(int index) const
{
    return index >= 0 && index < GetTriggerNum() ? m_triggers[std::size_t(index)].get() : nullptr;
}

CRealDebug* CRealDebManager::GetBreakpoint(int index) const
{
    return index >= 0 && index < GetBreakpointNum() ? m_breakpoints[std::size_t(index)].get() : nullptr;
}

CRealDebug* CRealDebManager::GetTrigger(int line, const std::wstring& module) const
{
    return FindAt(m_triggers, line, module);
}

// Both labels are folded for the comparison because the patch keeps its label as given; module
// names are already stored folded.
CRealDebug* CRealDebManager::GetTrigger(const std::wstring& label, const std::wstring& module) const
{
    const std::wstring name = Cased(module), ref = Cased(label);
    for (const auto& p : m_triggers)
        if (Cased(p->GetRef()) == ref && p->GetModule() == name)
            return p.get();
    return nullptr;
}

CRealDebug* CRealDebManager::GetBreakpoint(int line, const std::wstring& module) const
{
    return FindAt(m_breakpoints, line, module);
}

CRealDebug* CRealDebManager::GetBreakpointById(int id) const
{
    for (const auto& p : m_breakpoints)
        if (p->GetId() == id)
            return p.get();
    return nullptr;
}

bool CRealDebManager::TriggerExistAt(int line, const std::wstring& module) const
{
    return FindAt(m_triggers, line, module) != nullptr;
}

bool CRealDebManager::BreakpointExistAt(int line, const std::wstring& module) const
{
    return FindAt(m_breakpoints, line, module) != nullptr;
}

bool CRealDebManager::GraphTriggerExistAt(int line, const std::wstring& module) const
{
    return m_graphTrigger && m_graphTrigger->GetLineCode() == line && m_graphTrigger->GetModuleName() == Cased(module);
}

// Unbinds before sending, so a handler that asks the point for its window finds none. The message
// carries the point's address, so callers must send it before they destroy the point.
void CRealDebManager::ReleaseWindow(CRealDebug& point)
{
    if (qe::MessageTarget* window = point.GetBoundWindow()) {
        point.SetBoundWindow(nullptr);
        window->Send(CRealDebug::kTriggerGoingMessage, 0, reinterpret_cast<qe::LPARAM>(&point));
    }
}

// The pointer is only compared until it is found in the list, so null or a point of the other kind
// simply gives false. When the hook stays in, the window also stays bound.
bool CRealDebManager::RemoveFrom(Points& points, CRealDebug* point)
{
    auto it = std::find_if(points.begin(), points.end(), [&](const auto& p) { return p.get() == point; });
    if (it == points.end())
        return false;
    // A hook that could not be taken out stays with its patch: its slot must not go to another one.
    if (!(*it)->UninstallPatch())
        return false;
    ReleaseWindow(**it);
    points.erase(it);
    return true;
}

bool CRealDebManager::RemoveTrigger(CRealDebug* trigger)
{
    return RemoveFrom(m_triggers, trigger);
}

bool CRealDebManager::RemoveBreakpoint(CRealDebug* breakpoint)
{
    return RemoveFrom(m_breakpoints, breakpoint);
}

bool CRealDebManager::RemoveGraphTrigger()
{
    if (!m_graphTrigger || !m_graphTrigger->UninstallPatch())
        return false;
    m_graphTrigger.reset();
    return true;
}

// Clears the output first, so a false result leaves it empty rather than with the lines of an
// earlier call.
bool CRealDebManager::LinesOf(const Points& points, const std::wstring& module, std::vector<std::uint16_t>& lines)
{
    lines.clear();
    if (module.empty())
        return false;
    const std::wstring name = Cased(module);
    for (const auto& p : points)
        if (p->GetModule() == name)
            lines.push_back(std::uint16_t(p->GetLine()));
    return !lines.empty();
}

bool CRealDebManager::GetLineTriggerOnModule(const std::wstring& module, std::vector<std::uint16_t>& lines) const
{
    return LinesOf(m_triggers, module, lines);
}

bool CRealDebManager::GetLineBreakpointOnModule(const std::wstring& module, std::vector<std::uint16_t>& lines) const
{
    return LinesOf(m_breakpoints, module, lines);
}

bool CRealDebManager::ReinstallTrigger()
{
    for (auto& trigger : m_triggers)
        trigger->DefineCondition(trigger->GetCondition(), true);
    if (m_graphTrigger)
        m_graphTrigger->CompileBody(m_graphTrigger->GetCondition(), true);
    return true;
}

// The first status after a resume request is dropped whatever it holds: with m_mask at
// kResumeRequested, a status of 4 gives 0, and a second status of 4 gives 4.
void CRealDebManager::UpdateStatus(std::uint32_t status)
{
    m_mask.store(m_mask.load() == kResumeRequested ? 0 : status);
}

bool CRealDebManager::TargetRun()
{
    if (!m_comm || m_mask.load() == 0)
        return false;
    if (!m_comm->TargetRun())
        return false;
    // Marked only after the target accepted the request. The marker is not 0, so IsHalted stays
    // true until the next status arrives.
    m_mask.store(kResumeRequested);
    return true;
}

bool CRealDebManager::GetBreakStateChange(int& id, bool& reached)
{
    std::uint32_t current = m_mask.load();
    // The marker is no set of halts. Read as 0, it lets each breakpoint reported as reached be
    // reported as left.
    if (current == kResumeRequested)
        current = 0;
    // Departures first, then arrivals, each from the lowest id.
    const std::uint32_t left = m_reportedMask & ~current;
    const std::uint32_t arrived = current & ~m_reportedMask;
    const std::uint32_t pick = left != 0 ? left : arrived;
    if (pick == 0)
        return false;
    id = 0;
    while (!(pick & (1u << id)))
        ++id;
    reached = left == 0;
    // Flips just the reported bit, so the remaining changes are still differences at the next
    // call; callers repeat until false.
    m_reportedMask ^= 1u << id;
    return true;
}

// Works for breakpoints only. The outputs stay untouched when the id is unknown.
bool CRealDebManager::GetBreakPointPosition(int id, std::wstring& module, int& line, std::wstring& codeReference,
                                            CPlcObject*& object) const
{
    const CRealDebug* point = GetBreakpointById(id);
    if (point == nullptr)
        return false;
    module = point->GetModule();
    line = point->GetLine();
    codeReference = point->GetRef();
    object = point->GetDebugModule();
    return true;
}
