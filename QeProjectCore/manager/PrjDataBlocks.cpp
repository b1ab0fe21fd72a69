// The facade's checks of addresses inside data blocks: whether a located variable shares its place with
// another one, and the questions that let the user keep the place or take a free one.
#include "QeProjectCore/manager/DataBlockAllocator.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr unsigned kMsgOverlapNoRoom = 20212;   // overlapping name, its address
constexpr unsigned kMsgOverlapProposal = 20213; // overlapping name, its address, the proposed address

// The location size class of an elementary type code, -1 for the codes whose class stays as it is.
int SizeClassOfType(int typeCode)
{
    switch (typeCode) {
    case TYVAR_BOOL:
        return LOCSIZE_BIT;
    case TYVAR_SINT:
    case TYVAR_USINT:
    case TYVAR_BYTE:
    case TYVAR_STRING:
        return LOCSIZE_BYTE;
    case TYVAR_INT:
    case TYVAR_UINT:
    case TYVAR_WORD:
        return LOCSIZE_WORD;
    case TYVAR_DINT:
    case TYVAR_UDINT:
    case TYVAR_DWORD:
    case TYVAR_REAL:
        return LOCSIZE_DWORD;
    default:
        return -1;
    }
}
} // namespace

CPlcVar* CPrjManager::VarIsOverlapped(CPlcVar* var)
{
    if (!var || !var->GetLocation().IsDataBlock())
        return nullptr;
    CDataBlockAllocator allocator;
    allocator.Init(this);
    const CLocVar& location = var->GetLocation();
    CPlcVar* block = allocator.GetIOTargetVar(location.GetKind(), location.GetDataBlock());
    if (!block || !allocator.SetDataBlock(block))
        return nullptr;
    return allocator.GetOverlappingDatablockVar(var);
}

bool CPrjManager::CheckDataBlockAllocation(CPlcVar* var)
{
    return CheckDataBlockAllocation(var, *this);
}

bool CPrjManager::CheckDataBlockAllocation(CPlcVar* var, CUserInteraction& user)
{
    if (!var || !var->GetLocation().IsDataBlock())
        return true;
    var->SetDataBlock(false);
    CDataBlockAllocator allocator;
    allocator.Init(this);
    const CLocVar& location = var->GetLocation();
    CPlcVar* block = allocator.GetIOTargetVar(location.GetKind(), location.GetDataBlock());
    if (!block)
        return true;
    var->SetDataBlock(block->IsDataBlock());
    // A block whose element size is unknown cannot be checked; its address is left to the build.
    if (!allocator.SetDataBlock(block))
        return true;
    CPlcVar* overlapping = allocator.GetOverlappingDatablockVar(var);
    if (!overlapping || !allocator.RecalcHoles())
        return true;

    const std::wstring name = overlapping->GetName();
    const std::wstring address = overlapping->GetLocation().ToString();
    const int index = allocator.FindFreeSpace(var);
    if (index < 0) {
        const std::wstring text = qe::store::FormatString(kMsgOverlapNoRoom, name, address);
        return user.MessageBox(text, L"", prj::MB_OKCANCEL | prj::MB_ICONWARNING) == prj::IDOK;
    }
    CLocVar proposal = location;
    proposal.SetIndex(index);
    if (const int sizeClass = SizeClassOfType(var->GetTypeClass()); sizeClass >= 0)
        proposal.SetSize(sizeClass);
    const std::wstring text = qe::store::FormatString(kMsgOverlapProposal, name, address, proposal.ToString());
    switch (user.MessageBox(text, L"", prj::MB_YESNOCANCEL | prj::MB_ICONWARNING)) {
    case prj::IDYES:
        var->SetLocation(proposal);
        return true;
    case prj::IDNO:
        return true;
    default:
        return false;
    }
}
