/*
 * Finds the free ranges of one data block and the places where variables fit or collide in it.
 * Init collects the located globals and an address generator, SetDataBlock then chooses the block
 * and its unit, and RecalcHoles turns both into the hole list that GetTotalFreeSpace and
 * FindFreeSpace read. A new block or an added variable therefore needs another RecalcHoles, while
 * the overlap test works from the located list alone. Every size comes from BitSize, which lays
 * out structures and function blocks on temporary copies so that the project's types stay
 * untouched.
 */
#include "QeProjectCore/manager/DataBlockAllocator.h"

#include <algorithm>
#include <climits>
#include <unordered_set>
#include <utility>

#include "QeEmitter/AddressGen.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Bytes of a STRING variable: its length and the terminator, as the address generator lays it out.
long long StringBytes(const CPlcVar& var)
{
    const CVarDims& dims = var.GetDims();
    // Only the default length gets a byte added here; a declared dimension is taken as it stands.
    return dims.IsString() && dims[0] > 0 ? dims[0] : CPlcType::DefaultLen() + 1;
}

// The instance lists of a block that take room (its header's order); temporaries, externals and
// constants take none.
constexpr PlcVarListKind kInstanceLists[] = {PLCVARLIST_LOCAL,  PLCVARLIST_GEN,   PLCVARLIST_INPUT,
                                             PLCVARLIST_OUTPUT, PLCVARLIST_INOUT, PLCVARLIST_INTERNAL};
} // namespace

CDataBlockAllocator::CDataBlockAllocator() = default;
CDataBlockAllocator::~CDataBlockAllocator() = default;

bool CDataBlockAllocator::Init(CPrjManager* manager)
{
    Reset();
    m_located.reset();
    m_manager = manager;
    m_bitAddressing = false;
    m_addressGen.reset(manager ? manager->CreateAddressGen(false, true) : nullptr);
    if (!m_addressGen)
        m_addressGen = std::make_unique<CAddressGen>();
    // On this failure the manager and the address generator are already set, but the located list
    // stays null; the other methods test for that.
    if (!manager || !manager->IsOpen() || !manager->GetMainModule())
        return false;
    m_located = std::make_unique<CPlcObjList>(true, L"Project globals");
    for (CPlcObject* object : manager->GetMainModule()->GetGlobalVars()) {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (var && var->GetLocation().IsDataBlock())
            m_located->AddTail(var);
    }
    return true;
}

bool CDataBlockAllocator::Add(CPlcVar* var)
{
    if (!var || !var->GetLocation().IsDataBlock())
        return false;
    // The list is still null when Init has failed or has not run.
    if (!m_located)
        m_located = std::make_unique<CPlcObjList>(true, L"Project globals");
    // The holes are not adjusted, so the new variable counts as taken only after the next
    // RecalcHoles.
    m_located->AddTail(var);
    return true;
}

void CDataBlockAllocator::Reset()
{
    m_holes.clear();
    m_unit = 0;
    m_dataBlock = nullptr;
}

bool CDataBlockAllocator::SetDataBlock(CPlcVar* block)
{
    // Resetting first means that each failure below leaves no current block, rather than the
    // previous one.
    Reset();
    if (!m_manager || !block)
        return false;
    long long unit = 0;
    if (block->GetTypeClass() == TYVAR_DERIVED) {
        // The size of one element, without the array count: a block of 12-byte structures gets the
        // unit 96, and its index 2 means the third structure.
        unit = CalcBitSize(block, false);
    } else {
        switch (block->GetLocation().GetSize()) {
        case LOCSIZE_BIT:
            // Without bit addressing a BOOL takes a whole byte, so a bit block is counted in bytes
            // as well.
            unit = m_bitAddressing ? 1 : 8;
            break;
        case LOCSIZE_BYTE:
            unit = 8;
            break;
        case LOCSIZE_WORD:
            unit = 16;
            break;
        case LOCSIZE_DWORD:
        case LOCSIZE_REAL:
            unit = 32;
            break;
        case LOCSIZE_LWORD:
            unit = 64;
            break;
        default:
            break;
        }
    }
    // Every index computation divides by the unit: a block of an unknown or empty element type has no
    // usable index at all.
    if (unit <= 0)
        return false;
    m_unit = static_cast<int>(unit);
    m_dataBlock = block;
    return true;
}

// The caller must have checked that there is a current block, since m_dataBlock is dereferenced
// untested. The size class of the location plays no part in the comparison.
bool CDataBlockAllocator::InCurrentBlock(const CPlcVar* var) const
{
    const CLocVar& block = m_dataBlock->GetLocation();
    const CLocVar& location = var->GetLocation();
    return location.GetKind() == block.GetKind() && location.GetDataBlock() == block.GetDataBlock();
}

long long CDataBlockAllocator::UnitsOf(const CPlcVar* var) const
{
    const long long bits = CalcBitSize(var, true);
    // An unknown size has to be caught before the division, because -1 with unit 16 would round to
    // 0 units and look like an empty variable.
    if (bits < 0 || m_unit <= 0)
        return -1;
    // Rounds up to whole units: 40 bits in a word block give (40 + 15) / 16 = 3.
    return (bits + m_unit - 1) / m_unit;
}

bool CDataBlockAllocator::RecalcHoles()
{
    if (!m_dataBlock || m_unit <= 0)
        return false;
    // Old holes go before the checks that can fail, so a failed run leaves an empty list and no
    // stale ranges.
    m_holes.clear();
    const long long size = CalcBitSize(m_dataBlock, true);
    if (size < 0)
        return false;
    const long long start = m_dataBlock->GetLocation().GetIndex();
    const long long end = start + size / m_unit;
    // Hole offsets are 32-bit, so the whole block has to end within INT_MAX; the casts in addHole
    // rely on this.
    if (start < 0 || end > INT_MAX)
        return false;
    auto addHole = [this](long long offset, long long bits) {
        m_holes.push_back({static_cast<std::int32_t>(offset), static_cast<std::int32_t>(bits)});
    };

    std::vector<std::pair<long long, const CPlcVar*>> candidates;
    if (m_located) {
        for (CPlcObject* object : *m_located) {
            auto* var = static_cast<const CPlcVar*>(object);
            const long long index = var->GetLocation().GetIndex();
            if (InCurrentBlock(var) && index >= start && index <= end)
                candidates.emplace_back(index, var);
        }
    }
    if (candidates.empty()) {
        addHole(start, size);
        return true;
    }
    // The sweep below needs ascending start indices; variables with the same index keep their list
    // order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The cursor is the first index not yet known to be taken. Example for a byte block from 100
    // to 120: variables at 104 (4 bytes), 106 (1 byte) and 110 (2 bytes) leave holes at 100 (32
    // bits), 108 (16 bits) and 112 (64 bits); the one at 106 ends before the cursor 108 and is
    // passed over.
    long long cursor = start;
    for (const auto& [first, var] : candidates) {
        const long long units = UnitsOf(var);
        if (units <= 0)
            continue; // unknown size, or no room taken
        const long long last = first + units;
        if (last <= cursor)
            continue; // inside a range already covered
        if (first > cursor)
            addHole(cursor, (first - cursor) * m_unit);
        cursor = last;
    }
    // A last variable that reaches or passes the end of the block leaves no hole behind it.
    if (cursor < end)
        addHole(cursor, (end - cursor) * m_unit);
    return true;
}

int CDataBlockAllocator::GetTotalFreeSpace() const
{
    if (m_unit <= 0)
        return -1;
    long long bits = 0;
    // An empty list gives 0, which is the answer both for a full block and before RecalcHoles has
    // run.
    for (const HOLEREC& hole : m_holes)
        bits += hole.size;
    return static_cast<int>(bits / m_unit);
}

int CDataBlockAllocator::FindFreeSpace(CPlcVar* var) const
{
    if (!m_dataBlock || m_unit <= 0 || !var)
        return -1;
    const long long bits = CalcBitSize(var, true);
    if (bits < 0 || m_holes.empty())
        return -1;
    // First fit: RecalcHoles stores the holes in ascending order, so the lowest suitable index
    // wins.
    for (const HOLEREC& hole : m_holes) {
        if (hole.size < bits)
            continue;
        // A single bit needs no byte alignment and can start wherever the hole does.
        if (m_bitAddressing && var->GetTypeClass() == TYVAR_BOOL)
            return hole.offset;
        const long long bitPos = static_cast<long long>(hole.offset) * m_unit;
        // The first whole byte of the hole, aligned as the processor wants a variable of this size.
        unsigned long byte = static_cast<unsigned long>((bitPos + 7) / 8);
        m_addressGen->ManageAlignment(static_cast<unsigned long>(bits / 8), byte);
        // The aligned byte is rounded up to a full unit, because only whole units have an index:
        // byte 5 in a word block is bit 40, which becomes bit 48 and index 3.
        const long long pos = (static_cast<long long>(byte) * 8 + m_unit - 1) / m_unit * m_unit;
        long long usable = hole.size;
        long long index = hole.offset;
        if (pos != bitPos) {
            index = pos / m_unit;
            // Bits skipped for alignment are lost to the variable. A byte hole at 5 with 64 bits,
            // aligned to byte 8, keeps 64 - 24 = 40 bits, so the fit is tested again below.
            usable -= pos - bitPos;
        }
        if (usable >= bits && index <= INT_MAX)
            return static_cast<int>(index);
    }
    return -1;
}

CPlcVar* CDataBlockAllocator::GetOverlappingDatablockVar(CPlcVar* var) const
{
    if (!m_dataBlock || m_unit <= 0 || !var || !var->GetLocation().IsDataBlock() || !InCurrentBlock(var))
        return nullptr;
    const long long n = UnitsOf(var);
    if (n <= 0 || !m_located)
        return nullptr;
    const long long a = var->GetLocation().GetIndex();
    for (CPlcObject* object : *m_located) {
        auto* other = static_cast<CPlcVar*>(object);
        // The name test lets a caller pass a changed copy of a listed variable without it
        // colliding with its own listed entry.
        if (other == var || !InCurrentBlock(other) || CPlcObject::CompareName(other->GetName(), var->GetName()))
            continue;
        const long long m = UnitsOf(other);
        if (m <= 0)
            continue;
        const long long b = other->GetLocation().GetIndex();
        // Both ranges exclude their end, so neighbours do not overlap: with a = 10 and n = 4, a
        // variable at 14 is free of it and one at 13 is not.
        if (a < b + m && b < a + n)
            return other;
    }
    return nullptr;
}

CPlcVar* CDataBlockAllocator::GetIOTargetVar(int locClass, int dataBlock) const
{
    if (!m_manager)
        return nullptr;
    CPlcObjList globals(true, L"Data blocks");
    m_manager->GetGlobalVariables(globals);
    std::unordered_set<const CPlcObject*> placed;
    if (m_located)
        placed.insert(m_located->begin(), m_located->end());
    for (CPlcObject* object : globals) {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (!var || !var->IsDataBlock() || var->GetDescription().empty())
            continue;
        // The project's own located variables carry the mark of the block they lie in (the address check
        // copies it), and the main module comes first: a described one must not pass for the block.
        if (placed.count(var))
            continue;
        const CLocVar& location = var->GetLocation();
        if (location.GetKind() == locClass && location.GetDataBlock() == dataBlock)
            return var;
    }
    return nullptr;
}

// ---- sizes

int CDataBlockAllocator::CalcBitSize(const CPlcVar* var, bool withElements) const
{
    // The cast loses nothing, as BitSize returns either -1 or a value up to INT_MAX.
    return static_cast<int>(BitSize(var, withElements, 0));
}

long long CDataBlockAllocator::BitSize(const CPlcVar* var, bool withElements, int depth) const
{
    // The depth limit ends chains of type definitions that lead back to themselves.
    if (!var || depth > kMaxTypeDepth)
        return -1;
    long long bits;
    switch (var->GetTypeClass()) {
    case TYVAR_UNDEF:
    case TYVAR_UNDEFINED:
        return -1;
    case TYVAR_DERIVED:
        bits = DerivedBitSize(var, depth);
        break;
    case TYVAR_BOOL:
        bits = m_bitAddressing ? 1 : 8;
        break;
    case TYVAR_STRING:
        bits = 8 * StringBytes(*var);
        break;
    default:
        bits = var->GetType().NumBits();
        break;
    }
    // One element is limited before the multiplication, and the total once more after it.
    if (bits < 0 || bits > INT_MAX)
        return -1;
    if (withElements)
        bits *= var->GetNumElems();
    return bits > INT_MAX ? -1 : bits;
}

const CPlcObject* CDataBlockAllocator::FindType(const std::wstring& name) const
{
    if (!m_manager || name.empty())
        return nullptr;
    CPrjSymbols symbols(m_manager);
    symbols.SetFiltObjType(PLCOBJ_MASK_DATATYPES_FB);
    std::unique_ptr<CPlcObjList> found(symbols.Query(name, L"Data block types"));
    return found && !found->IsEmpty() ? found->GetHead() : nullptr;
}

long long CDataBlockAllocator::DerivedBitSize(const CPlcVar* var, int depth) const
{
    const CPlcObject* type = FindType(var->GetTypeName());
    if (!type)
        return -1;
    switch (type->GetObjType()) {
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_STRUCT: {
        // Laid out on a copy whose member types are copies too: the project's own types keep their layout.
        TypeCopies copies;
        CPlcObject* copy = copies.Take(*type);
        // The generator is shared by all measurements, so its error code is cleared before a new
        // layout starts.
        m_addressGen->SetErrorCode(0);
        if (!LayOut(copy, copies, depth + 1))
            return -1;
        // The size must be read while copies is alive, since the laid-out copy is destroyed with
        // it on return.
        if (auto* block = dynamic_cast<CPlcFunctionBlock*>(copy))
            return 8LL * block->GetInstanceSize();
        return 8LL * static_cast<CPlcStruct*>(copy)->GetSize();
    }
    case PLCOBJ_ENUM:
        return CPlcType::NumBits(TYVAR_DINT);
    case PLCOBJ_SUBRANGE:
        return static_cast<const CPlcSubrange*>(type)->GetBaseType().NumBits();
    case PLCOBJ_TYPEDEF:
        // The aliased type as a variable: its strings, arrays and derived types count as well.
        return BitSize(static_cast<const CPlcTypeDef*>(type), true, depth + 1);
    default:
        return -1;
    }
}

CPlcObject* CDataBlockAllocator::TypeCopies::Take(const CPlcObject& type)
{
    // The key is the project's type, so a second request for it returns the first copy and creates
    // nothing.
    auto [at, added] = made.try_emplace(&type, nullptr);
    if (added) {
        at->second = type.CreateCopy();
        keep.AddTail(at->second);
    }
    return at->second;
}

bool CDataBlockAllocator::ResolveStructDependencies(CPlcStruct* structure, CPlcObjList& keep) const
{
    if (!structure)
        return false;
    TypeCopies copies;
    // Only the member types are laid out here; the structure itself is left for the caller to
    // allocate.
    if (!ResolveMembers(structure->GetMembers(), copies, 0))
        return false;
    // The copies go to the caller's list, which the members now point into.
    keep.AddTail(copies.keep);
    // Leaves the caller's list as the only holder before the local one is destroyed.
    copies.keep.RemoveAll();
    return true;
}

bool CDataBlockAllocator::LayOut(CPlcObject* type, TypeCopies& copies, int depth) const
{
    // Members come first, because the allocation of the structure builds on the finished sizes of
    // its member types.
    if (auto* structure = dynamic_cast<CPlcStruct*>(type))
        return ResolveMembers(structure->GetMembers(), copies, depth) && m_addressGen->StructAllocation(structure);
    if (auto* block = dynamic_cast<CPlcFunctionBlock*>(type)) {
        for (PlcVarListKind list : kInstanceLists)
            if (!ResolveMembers(block->GetVarList(list), copies, depth))
                return false;
        return m_addressGen->FunctionBlockAllocation(block);
    }
    return true;
}

bool CDataBlockAllocator::ResolveMembers(CPlcObjList& members, TypeCopies& copies, int depth) const
{
    if (depth > kMaxTypeDepth)
        return false;
    for (CPlcObject* object : members) {
        auto* member = dynamic_cast<CPlcVar*>(object);
        // Elementary members need no type object, and a member that already has one is not
        // resolved again.
        if (!member || member->GetTypeClass() != TYVAR_DERIVED || member->GetBaseObject())
            continue;
        const CPlcObject* type = FindType(member->GetTypeName());
        if (!type)
            return false;
        // One copy per type: members of one type share it, and a type that contains itself meets its own
        // copy, which the address generator refuses as cyclic.
        const bool known = copies.made.count(type) != 0;
        // Take registers the type, so whether it was known has to be determined before this call.
        CPlcObject* copy = copies.Take(*type);
        member->SetBaseObject(copy);
        // A known type is not descended into again, which ends the recursion: if A holds B and B
        // holds A, the inner A is only pointed at the copy already in progress.
        if (!known && !LayOut(copy, copies, depth + 1))
            return false;
    }
    return true;
}
