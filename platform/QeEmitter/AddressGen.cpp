/*
 * Gives the types, variables and code of a PLC module their places in the target's memory, and
 * looks up addresses for watch expressions. SetTargetAddrs comes first, since it sets the areas
 * and restarts the allocators; the data blocks must be known before AllocateModule places the
 * variables that lie on them. AllocateModule lays out structures and function blocks, then places
 * globals, constants and program variables at fixed addresses, and last gives the functions their
 * frames. Layout is recursive: a type met inside another is laid out on demand, with a shared
 * chain and depth counter stopping rings. A failing step only stores an error code and a name,
 * which ReportError later sends to the error table and clears.
 */
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/symbols/SymbolTable.h"

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <limits>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeEmitter/MessageRows.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/PlcVar.h"

namespace {

// GetErrTab hands these rows out and SetErrorsTable adds them to the message table. The code that
// fails passes on only a number and a name, so the wording lives here alone.
const PLCERR_TAB g_addressGenRows[] = {
    {PLCERR_MAKECODE(4101, 'A'), L"Bit data area exhausted"},
    {PLCERR_MAKECODE(4102, 'A'), L"Data area exhausted"},
    {PLCERR_MAKECODE(4103, 'A'), L"Retained data area exhausted"},
    {PLCERR_MAKECODE(4104, 'A'), L"Code area exhausted"},
    {PLCERR_MAKECODE(4105, 'A'), L"Bit index beyond the end of the data block"},
    {PLCERR_MAKECODE(4106, 'A'), L"Data block not defined in the target"},
    {PLCERR_MAKECODE(4107, 'A'), L"Variable exceeds the end of its data block"},
    {PLCERR_MAKECODE(4108, 'A'), L"Function not available in the target firmware"},
    {PLCERR_MAKECODE(4109, 'A'), L"Size of data type unknown"},
    {PLCERR_MAKECODE(4110, 'A'), L"Data type contains itself"},
    {PLCERR_MAKECODE(4111, 'A'), L"Parameters or local variables of the function exceed 65535 bytes"},
    {PLCERR_MAKECODE(4113, 'A'), L"Data types nested more than 32 levels deep"},
    {PLCERR_MAKECODE(4152, 'A'), L"Variable of 2 bytes at an odd address"},
    {PLCERR_MAKECODE(4153, 'A'), L"Variable of 4 or more bytes at an address not multiple of 4"},
};

using ulong = unsigned long;

// Structures and block instances nest at most this deep (LIMITS.md).
constexpr int MaxNesting = CAddressGen::MaxTypeNesting;

bool IsBool(const CPlcVar* var)
{
    return var->GetTypeClass() == TYVAR_BOOL;
}

// Stops at the first zero or after size characters, so a name that fills its record field with no
// terminator is still read correctly. The cast to unsigned char keeps characters above 127 from
// turning negative where char is signed.
std::wstring AnsiName(const char* name, std::size_t size)
{
    std::wstring text;
    for (std::size_t i = 0; i < size && name[i] != 0; ++i)
        text += wchar_t(static_cast<unsigned char>(name[i]));
    return text;
}

bool SameNameNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(wint_t(a[i])) != std::towupper(wint_t(b[i])))
            return false;
    return true;
}

// Whatever is neither input nor output falls into the third class, so a lookup with an unexpected
// location kind searches the other blocks instead of failing here.
int BlockClassOfLocation(int locKind)
{
    return locKind == LOCVAR_INPUT    ? CDataBlock::ClassInput
           : locKind == LOCVAR_OUTPUT ? CDataBlock::ClassOutput
                                      : CDataBlock::ClassOther;
}

// A structure or block type whose layout is still to be made (its members wait for it).
bool NotLaidOut(const CPlcObject* type)
{
    if (type == nullptr)
        return false;
    // For a structure, size 0 is the mark for "not laid out", which is why StructAllocation puts
    // the size back to 0 when it fails. A structure without members therefore keeps that mark and
    // is simply laid out again when met.
    if (type->GetObjType() == PLCOBJ_STRUCT)
        return static_cast<const CPlcStruct*>(type)->GetSize() == 0;
    if (type->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        return !static_cast<const CPlcFunctionBlock*>(type)->IsAllocated();
    return false;
}

// PlaceMember passes register -1 because it knows only the offset; its callers set the real base
// register straight after. The offset fits 32 bits, as PlaceMember has already refused anything
// beyond the int range.
void MarkPlaced(CPlcVar* var, int reg, long offset)
{
    CPlcAddr& addr = var->GetAddr();
    addr.SetInRegister(false);
    addr.SetRegister(reg);
    addr.SetBaseRelative(true, std::int32_t(offset));
    addr.SetAllocated(true);
}

} // namespace

CAddressGen::CAddressGen() : m_dataAllocator(&m_ownDataAllocator), m_holes(&m_ownHoles) {}

CAddressGen::~CAddressGen() = default;

const PLCERR_TAB* CAddressGen::GetErrTab(std::size_t& count)
{
    count = std::size(g_addressGenRows);
    return g_addressGenRows;
}

// Null goes back to the built-in allocator. SetTargetAddrs initialises whichever allocators are
// set at that moment, so a change made after it brings in an allocator it has not prepared.
// Objects passed in must outlive their use here.
void CAddressGen::SetAllocators(CTightIncrementalAllocator* variables, CFirstFitDataSpaceManager* holes)
{
    m_dataAllocator = variables != nullptr ? variables : &m_ownDataAllocator;
    m_holes = holes != nullptr ? holes : &m_ownHoles;
}

// ---- virtual hooks ----

bool CAddressGen::CodeSpaceExhausted(unsigned long address)
{
    // The end address itself still passes, because WriteCode asks with address + length, which is
    // one past the last byte written.
    if (address <= GetCodeEnd() && address >= GetCodeBase())
        return false;
    m_errorCode = ADDRGEN_ERR_CODE_AREA_FULL;
    return true;
}

// Finds the place of element elem of a variable that has already been allocated. Null, unplaced
// and register variables give false, as does a type of unknown size; the outputs are meaningful
// only on true.
bool CAddressGen::GetDataAddress(const CPlcVar* var, int elem, unsigned long& address, long& frameOffset,
                                 unsigned long& size, int& bitNumber, bool& wholeValue, bool& onStack,
                                 unsigned long& bitMask)
{
    if (var == nullptr)
        return false;
    const CPlcAddr& addr = var->GetAddr();
    if (!addr.IsAllocated() || addr.IsInRegister())
        return false;
    frameOffset = 0;
    onStack = false;
    bitNumber = 0;
    bitMask = 0;
    wholeValue = true;
    if (addr.IsBitAddress()) {
        // Elements of a bit array follow each other bit by bit. With bit index 6 and elem 5 the
        // sum is 11, so the address moves on by 1 byte, the bit number is 3 and the mask is 8.
        const long bit = addr.GetBitIndex() + elem;
        address = addr.GetAbsoluteAddress() + ulong(bit / 8);
        bitNumber = int(bit % 8);
        bitMask = 1ul << bitNumber;
        wholeValue = false;
        size = 1;
        return true;
    }
    const long elemSize = GetDataSize(var);
    if (elemSize <= 0)
        return false;
    size = ulong(elemSize);
    // For a base-relative variable the returned address is only the offset from its register, the
    // same number as frameOffset. A caller has to add the register's value at run time; onStack
    // tells whether that register is the stack or frame register.
    if (addr.IsBaseRelative()) {
        frameOffset = addr.GetOffset() + long(elem) * elemSize;
        address = ulong(frameOffset);
        onStack = addr.GetRegister() == m_stackReg || addr.GetRegister() == m_frameReg;
        return true;
    }
    address = addr.GetAbsoluteAddress() + ulong(elem) * size;
    return true;
}

void CAddressGen::GetBoolValues(unsigned char& falseValue, unsigned char& trueValue)
{
    falseValue = 0;
    trueValue = 1;
}

// When even one variable lacks a place, AllocateFrame lays out the whole frame again, including
// variables that had one. The closing hook runs only after success.
bool CAddressGen::FunctionAllocation(CPlcFunction* function)
{
    if (function == nullptr)
        return false;
    InitFunctionAllocation(function);
    // A processor that laid out the frame itself has placed every variable; otherwise do it here.
    if (!FrameVarsPlaced(function) && !AllocateFrame(function))
        return false;
    EndFunctionAllocation(function);
    return true;
}

// Without force, a function whose variables all have places is left alone: neither hook runs and
// its frame word is not touched.
bool CAddressGen::FunctionAllocation(CPlcFunction* function, bool force)
{
    if (function == nullptr)
        return false;
    if (!force && FrameVarsPlaced(function))
        return true;
    return FunctionAllocation(function);
}

bool CAddressGen::FrameVarsPlaced(CPlcProgram* pou) const
{
    // The lists a frame holds; externals and constants never get a place there.
    static const PlcVarListKind lists[] = {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT,   PLCVARLIST_LOCAL,
                                           PLCVARLIST_GEN,   PLCVARLIST_TEMP,   PLCVARLIST_INTERNAL};
    for (PlcVarListKind kind : lists)
        for (CPlcObject* o : pou->GetVarList(kind))
            if (!static_cast<CPlcVar*>(o)->GetAddr().IsAllocated())
                return false;
    return pou->GetResultVar() == nullptr || pou->GetResultVar()->GetAddr().IsAllocated();
}

// Lays the frame out on every call, with no test for variables already placed. AllocateFrame
// writes a frame word only for objects of type PLCOBJ_FUNCTION.
bool CAddressGen::MethodAllocation(CPlcMethod* method)
{
    if (method == nullptr)
        return false;
    InitFunctionAllocation(method);
    if (!AllocateFrame(method))
        return false;
    EndFunctionAllocation(method);
    return true;
}

int CAddressGen::DefaultProcessImagePolicy()
{
    return 0;
}

void CAddressGen::InitFunctionAllocation(CPlcProgram*) {}

void CAddressGen::EndFunctionAllocation(CPlcProgram*) {}

// Picks the area for a variable with a fixed address. The order of the tests decides: a location
// on a data block wins over everything, then retain, then the bit area for BOOL, and plain data
// takes the rest.
bool CAddressGen::AllocateTargetVar(CPlcVar* var)
{
    if (var == nullptr)
        return false;
    bool ok;
    // Retained variables before the bit area: the bit area does not keep its values over a restart.
    if (var->LaysOnDataBlock())
        ok = AllocateDataBlockVar(var);
    else if (var->IsRetain())
        ok = AllocateAutoRetainVar(var);
    else if (IsBool(var) && HasBitArea())
        ok = GetBitAddr(var);
    else
        ok = AllocateAutoNonRetainVar(var);
    if (!ok) {
        // The allocating methods here store the name through Fail; this covers an override that
        // returned false without one.
        if (m_errorName.empty())
            m_errorName = var->GetName();
        return false;
    }
    int error = 0;
    // Bit addresses have no byte alignment to check. For a variable on a data block the address
    // follows from its declared location, not from an aligning allocator, so an odd address is
    // possible here.
    if (!var->GetAddr().IsBitAddress() && !CheckAlignment(var, error)) {
        Fail(error, var);
        return false;
    }
    return true;
}

// Moves an already placed variable. In the bit case the carry goes into the address: bit index 6
// with byteOffset 2 and bitOffset 5 gives bit 11, so the address grows by 3 and the bit index
// becomes 3. For the other kinds bitOffset is ignored.
void CAddressGen::AddVariableOffsets(CPlcVar* var, long byteOffset, long bitOffset)
{
    if (var == nullptr)
        return;
    CPlcAddr& addr = var->GetAddr();
    if (addr.IsBitAddress()) {
        const long bit = addr.GetBitIndex() + bitOffset;
        addr.SetAbsoluteAddress(addr.GetAbsoluteAddress() + ulong(byteOffset + bit / 8));
        addr.SetBitIndex(int(bit % 8));
    } else if (addr.IsBaseRelative()) {
        addr.SetBaseRelative(true, std::int32_t(addr.GetOffset() + byteOffset));
    } else {
        addr.SetAbsoluteAddress(addr.GetAbsoluteAddress() + ulong(byteOffset));
    }
}

bool CAddressGen::HasPCCompatibleMemoryOrganization()
{
    return true;
}

// Starts a fresh allocation for one target: areas, allocators, bit counter and code buffer are all
// reset. Anything allocated earlier is forgotten, so application data blocks and variables must be
// placed after this call.
void CAddressGen::SetTargetAddrs(const CImgFile& image)
{
    const _TARGETADDRS& t = image.GetTargetInfo().t;
    SetArea(AreaCode, image.GetCodeAreaAddress(), t.dimCode);
    SetArea(AreaData, t.addrAutoVar, t.dimData);
    SetArea(AreaBit, t.addrBitVar, t.dimDataBit);
    SetArea(AreaRetain, t.addrRitVar, t.dimRitData);
    // The bit area lies in the bit data area; bits beyond it would overlay whatever follows.
    m_bitArea = std::min<unsigned long>(image.GetBitAreaSize(), t.dimDataBit);
    m_bitCurrent = 0;
    m_functionTable = image.GetTargetInfo().e.addrFunctionTable;
    m_hasFunctionTable = image.HasFunctionAccessTable();
    m_skipAlignmentCheck = image.HasOptionFlag(CImgFile::CO_SKIP_DATA_ALIGNMENT_CHECK);
    m_dataAllocator->Init(t.addrAutoVar, t.dimData);
    // Holes are gaps in the previous data area; left in the list, they would be handed out again
    // as if they belonged to the new one.
    m_holes->Clear();
    m_retainAllocator.Init(t.addrRitVar, t.dimRitData);
    m_auxAllocator.Init(GetAuxDataBase(), GetAuxDataSize());
    ResetCode();
}

// The size of one element, not of the whole array; NumBytes gives the total.
long CAddressGen::GetDataSize(const CPlcVar* var)
{
    return ElementSize(var);
}

// Adds this generator's rows to every table it is given. Null detaches the table, after which
// ReportError still clears the error state but no message goes out.
void CAddressGen::SetErrorsTable(CPlcErrors* errors)
{
    m_errors = errors;
    if (errors != nullptr) {
        std::size_t count = 0;
        const PLCERR_TAB* rows = GetErrTab(count);
        qe::emitter::AddMessageRows(*errors, rows, count);
    }
}

// Total size of a variable, or -1 when its type has no known size. Bits are rounded up to whole
// bytes: 10 bits take 2 bytes. A BOOL without a bit address is counted by ElementSize, so it takes
// at least a byte per element.
long CAddressGen::NumBytes(const CPlcVar* var)
{
    if (var == nullptr)
        return -1;
    if (var->GetAddr().IsBitAddress())
        return (long(var->GetNumElems()) + 7) / 8;
    const long elem = ElementSize(var);
    return elem < 0 ? -1 : elem * long(var->GetNumElems());
}

int CAddressGen::ByteMultiplier()
{
    return 1;
}

// Rounds up in two steps. The first makes the address even, so the second can only meet a
// remainder of 2. With size 4, address 5 goes to 6 and then to 8; with size 2 it stops at 6. Sizes
// above 4 are aligned to 4 only.
void CAddressGen::ManageAlignment(unsigned long size, unsigned long& address)
{
    if (size > 1)
        address += address & 1;
    if (size >= 4 && (address & 3) != 0)
        address += 2;
}

// Tests the offset for base-relative variables and the absolute address for others. The error is 0
// when the place is acceptable, or when the target's option switches the check off.
bool CAddressGen::CheckAlignment(const CPlcVar* var, int& error)
{
    error = 0;
    if (m_skipAlignmentCheck || var == nullptr)
        return true;
    const CPlcAddr& addr = var->GetAddr();
    const long size = AlignmentSize(var);
    const unsigned long at = addr.IsBaseRelative() ? ulong(addr.GetOffset()) : addr.GetAbsoluteAddress();
    if (size == 2 && (at & 1) != 0)
        error = ADDRGEN_ERR_MISALIGNED_2;
    else if (size >= 4 && (at & 3) != 0)
        error = ADDRGEN_ERR_MISALIGNED_4;
    return error == 0;
}

// The block's instance size serves as the running end of the layout: it is read, moved past the
// new member and stored back. After a failure it keeps its former value.
bool CAddressGen::AllocateFunctionBlockVar(CPlcFunctionBlock* block, CPlcVar* var)
{
    int size = block->GetInstanceSize();
    if (!PlaceMember(var, size))
        return false;
    var->GetAddr().SetRegister(m_fbReg);
    block->SetInstanceSize(size);
    return true;
}

// Temporaries are counted from 0 on their own and addressed from the stack register, so they add
// nothing to the instance size and keep no value in the instance.
bool CAddressGen::AllocateFunctionBlockTmpVars(CPlcFunctionBlock* block)
{
    int size = 0;
    for (CPlcObject* o : block->GetTempVars()) {
        CPlcVar* var = static_cast<CPlcVar*>(o);
        if (!PlaceMember(var, size))
            return false;
        var->GetAddr().SetRegister(m_stackReg);
    }
    block->SetStackFrameSize(size);
    return true;
}

// Called before the first member is placed, so an override can reserve room at the start of the
// instance. Nothing is reserved here.
bool CAddressGen::AllocateFunctionBlockFramePointer(CPlcFunctionBlock*)
{
    return true;
}

// The rule from Alignment() aligns by the size the allocator passes to it, unlike the plain data
// area, where the variable's own alignment counts. The relocation keeps the offset from the start
// of the retain area beside the absolute address.
bool CAddressGen::AllocateAutoRetainVar(CPlcVar* var)
{
    const long size = NumBytes(var);
    unsigned long address = 0;
    if (size < 0) {
        Fail(ADDRGEN_ERR_UNKNOWN_TYPE, var);
        return false;
    }
    if (!m_retainAllocator.Allocate(ulong(size), Alignment(), address)) {
        Fail(ADDRGEN_ERR_RETAIN_AREA_FULL, var);
        return false;
    }
    var->GetAddr().SetAbsoluteAddress(address);
    var->GetAddr().SetRelocation(CPlcRelocation{AreaRetain, 0, std::uint32_t(address - GetRetainDataBase())});
    return true;
}

// Tries the gaps left by earlier alignment first and takes new space only when none fits. If the
// next free address is 101, a 4-byte variable goes to 104 and the 3 skipped bytes become a hole
// for later small variables.
bool CAddressGen::AllocateAutoNonRetainVar(CPlcVar* var)
{
    const long size = NumBytes(var);
    unsigned long address = 0;
    if (size < 0) {
        Fail(ADDRGEN_ERR_UNKNOWN_TYPE, var);
        return false;
    }
    // Aligned by what the type needs, not by the total size: an array of 10 BOOLs needs no
    // alignment although it is 10 bytes long. The rule therefore ignores the size the allocator
    // hands it.
    const unsigned long alignSize = ulong(std::max(1l, AlignmentSize(var)));
    AlignmentRule rule = [this, alignSize](unsigned long, unsigned long& a) { ManageAlignment(alignSize, a); };
    bool ok = m_holes->Allocate(ulong(size), rule, address);
    if (!ok) {
        unsigned long skippedAt = 0, skipped = 0;
        ok = m_dataAllocator->Allocate(ulong(size), rule, address, &skippedAt, &skipped);
        if (ok)
            m_holes->AddHole(skippedAt, skipped);
    }
    if (!ok) {
        Fail(ADDRGEN_ERR_DATA_AREA_FULL, var);
        return false;
    }
    var->GetAddr().SetAbsoluteAddress(address);
    var->GetAddr().SetRelocation(CPlcRelocation{AreaData, 0, std::uint32_t(address - GetDataBase())});
    return true;
}

// Lays out parameters, then the result, then locals, in one run of offsets from the frame
// register. The order is part of the frame's format, because the sizes of the two halves are
// stored separately for functions.
bool CAddressGen::AllocateFrame(CPlcProgram* pou)
{
    int size = 0;
    static const PlcVarListKind params[] = {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT};
    for (PlcVarListKind kind : params)
        for (CPlcObject* o : pou->GetVarList(kind)) {
            CPlcVar* var = static_cast<CPlcVar*>(o);
            if (!PlaceMember(var, size))
                return false;
            var->GetAddr().SetRegister(m_frameReg);
        }
    if (CPlcVar* result = pou->GetResultVar()) {
        if (!PlaceMember(result, size))
            return false;
        result->GetAddr().SetRegister(m_frameReg);
    }
    // Everything placed so far is the parameter part, including the result. Filler needed to align
    // the first local falls into the local part.
    const int paramSize = size;
    static const PlcVarListKind locals[] = {PLCVARLIST_LOCAL, PLCVARLIST_GEN, PLCVARLIST_TEMP, PLCVARLIST_INTERNAL};
    for (PlcVarListKind kind : locals)
        for (CPlcObject* o : pou->GetVarList(kind)) {
            CPlcVar* var = static_cast<CPlcVar*>(o);
            if (!PlaceMember(var, size))
                return false;
            var->GetAddr().SetRegister(m_frameReg);
        }
    if (pou->GetObjType() == PLCOBJ_FUNCTION) {
        // The frame word holds each size in 16 bits; a larger frame would be entered with too little stack.
        if (paramSize > 0xFFFF || size - paramSize > 0xFFFF) {
            m_errorCode = ADDRGEN_ERR_FRAME_TOO_LARGE;
            m_errorName = pou->GetName();
            return false;
        }
        // Locals go in the upper 16 bits, parameters in the lower. If the parameters end at 5 and
        // one 4-byte local follows at 8, the total is 12 and the word is 0x00070005.
        static_cast<CPlcFunction*>(pou)->SetFrame((std::uint32_t(size - paramSize) << 16) | std::uint32_t(paramSize));
    }
    return true;
}

// Closes the layout; 13 bytes become 16. The allocated flag is set only here, as it is what tells
// NotLaidOut and ElementSize that the instance size is final and not a running end.
bool CAddressGen::EndFunctionBlockAllocation(CPlcFunctionBlock* block)
{
    // Instances in arrays must keep every member aligned.
    unsigned long size = ulong(block->GetInstanceSize());
    ManageAlignment(4, size);
    block->SetInstanceSize(int(size));
    block->SetAllocated(true);
    return true;
}

// Takes the widest alignment among the members as the step. A 4-byte member followed by a 1-byte
// one ends at 5 and is rounded up to 8. A structure with only 1-byte members is not padded.
bool CAddressGen::EndStructAllocation(CPlcStruct* structure)
{
    long widest = 1;
    for (std::size_t i = 0; i < structure->GetMemberCount(); ++i)
        widest = std::max(widest, AlignmentSize(structure->GetMember(i)));
    unsigned long size = ulong(structure->GetSize());
    // Round so that every element of an array of the structure is aligned like the first.
    while (size % ulong(widest) != 0)
        ++size;
    structure->SetSize(int(size));
    return true;
}

// The inner type must be laid out first, because placing the member needs its final size. The
// outer block's running size is not disturbed, since the inner layout works on its own object.
bool CAddressGen::AllocateFunctionBlockVarLater(CPlcFunctionBlock* block, CPlcVar* var)
{
    if (!AllocateNested(ResolveType(var), var))
        return false;
    return AllocateFunctionBlockVar(block, var);
}

bool CAddressGen::AllocateStructVarLater(CPlcStruct* structure, CPlcVar* var)
{
    if (!AllocateNested(ResolveType(var), var))
        return false;
    int size = structure->GetSize();
    if (!PlaceMember(var, size))
        return false;
    structure->SetSize(size);
    return true;
}

bool CAddressGen::HasBitArea()
{
    return m_bitArea != 0;
}

// Packs BOOLs bit after bit; an array takes as many consecutive bits as it has elements. The
// counter is in bits while the area size is in bytes. At counter 13 the variable gets byte 1, bit
// 5, and the relocation carries only the byte.
bool CAddressGen::GetBitAddr(CPlcVar* var)
{
    const unsigned long bits = ulong(var->GetNumElems());
    if (m_bitCurrent + bits > m_bitArea * 8) {
        Fail(ADDRGEN_ERR_BIT_AREA_FULL, var);
        return false;
    }
    CPlcAddr& addr = var->GetAddr();
    addr.SetAbsoluteAddress(GetBitDataBase() + m_bitCurrent / 8);
    addr.SetBitAddress(true);
    addr.SetBitIndex(int(m_bitCurrent % 8));
    addr.SetRelocation(CPlcRelocation{AreaBit, 0, std::uint32_t(m_bitCurrent / 8)});
    m_bitCurrent += bits;
    return true;
}

bool CAddressGen::AllocateBitDataBlock(CPlcVar* var, const CDataBlock& block)
{
    unsigned long byteOffset = 0;
    int bit = 0;
    if (!ComputeBitDataBlockOffset(var, block, byteOffset, bit)) {
        Fail(ADDRGEN_ERR_BIT_INDEX, var);
        return false;
    }
    CPlcAddr& addr = var->GetAddr();
    addr.SetAbsoluteAddress(block.GetAddress() + byteOffset);
    addr.SetBitAddress(true);
    addr.SetBitIndex(bit);
    addr.SetRelocation(CPlcRelocation{L'K', block.GetIndex(), std::uint32_t(byteOffset)});
    return true;
}

// On a bit location the index counts bits from the start of the block: index 19 is byte 2, bit 3.
// A negative index is refused, as is an array whose last bit would lie past the block.
bool CAddressGen::ComputeBitDataBlockOffset(const CPlcVar* var, const CDataBlock& block, unsigned long& byteOffset,
                                            int& bit)
{
    const long index = var->GetLocation().GetIndex();
    if (index < 0 || var->GetNumElems() < 0)
        return false;
    // Added in 64 bits so that a large index plus a large array cannot wrap round and pass the
    // test.
    const std::uint64_t lastBit = std::uint64_t(index) + std::uint64_t(var->GetNumElems());
    if (lastBit > block.GetSizeInBytes() * 8)
        return false;
    byteOffset = ulong(index) / 8;
    bit = int(index % 8);
    return true;
}

// False means "not handled": AllocateDataBlockVar then goes on as for an ordinary block. An
// override that returns true must have given the variable its address itself.
bool CAddressGen::ManageHandleVar(CPlcVar*, const CDataBlock&)
{
    return false;
}

// The index counts elements of the block, not of the variable: index 3 in a block of 2-byte
// elements starts at byte 6. A negative index or an unknown size counts as beyond the end. Handle
// blocks are exempt, whatever the index.
bool CAddressGen::ExceedsDataBlockLimit(const CPlcVar* var, const CDataBlock& block)
{
    if (block.IsHandleBlock())
        return false;
    const long bytes = NumBytes(var);
    if (var->GetLocation().GetIndex() < 0 || bytes < 0)
        return true;
    const std::uint64_t offset = std::uint64_t(var->GetLocation().GetIndex()) * block.GetElemSize();
    return offset + std::uint64_t(bytes) > block.GetSizeInBytes();
}

// In bits, not bytes: ElementSize divides it by 8 and takes at least one byte.
int CAddressGen::GetBoolDataSize()
{
    return 8;
}

// ---- set-up ----

bool CAddressGen::AllocateHeaders(unsigned long size)
{
    const unsigned long start = m_codeCurrent;
    // The min keeps the unsigned subtraction from wrapping when the position is already past the
    // end. Testing before the buffer is built also avoids allocating zeros for a size that cannot
    // fit.
    if (size > GetCodeEnd() - std::min(start, GetCodeEnd())) {
        m_errorCode = ADDRGEN_ERR_CODE_AREA_FULL;
        return false;
    }
    std::vector<unsigned char> zeros(size, 0);
    return WriteCode(start, zeros.data(), size);
}

// The fromImage flag decides whether DropImageTables removes the block later. Application blocks
// are added with it false, so they stay.
void CAddressGen::AddDataBlockRec(const _DATABLOCKREC_EXT& record, bool fromImage)
{
    m_dataBlocks.emplace_back(record, fromImage, false);
}

// Function records carry no origin mark, so all of them go, and firmware functions are unknown
// until they are added again.
void CAddressGen::DropImageTables()
{
    std::erase_if(m_dataBlocks, [](const CDataBlock& block) { return block.IsFromImage(); });
    m_functions.clear();
}

void CAddressGen::AddApplicationDataBlock(const _DATABLOCKREC_EXT& record)
{
    m_dataBlocks.emplace_back(record, false, true);
}

// Gives the data blocks declared in the options room in the data area and registers them, so that
// variables located on them find them in AllocateDataBlockVar. It stops at the first block that
// fails, and blocks already added stay.
bool CAddressGen::AllocateApplicationDataBlocks(const CCompilerOptions& options)
{
    for (int i = 0; i < options.GetNumApplDataBlocks(); ++i) {
        PRJUSERDB user;
        if (!options.GetApplDataBlock(i, user))
            continue;
        const wchar_t area = wchar_t(std::towupper(wint_t(user.area)));
        const std::uint8_t kind = area == L'I'                     ? DBKIND_INPUT
                                  : (area == L'Q' || area == L'O') ? DBKIND_OUTPUT
                                                                   : DBKIND_MEMORY;
        // Block numbers are 16 bits in the records; a larger one would alias another block.
        if (user.index < 0 || user.index > 0xFFFF) {
            m_errorCode = ADDRGEN_ERR_NO_DATA_BLOCK;
            ReportError(fmt::sprintf(L"%lc%d", area, user.index));
            return false;
        }
        // A block that is already known keeps its place and description. The same test skips a
        // second entry of the same class and number in the options, before any data space is spent
        // on it.
        if (FindDataBlock(CDataBlock::ClassOfKind(kind), user.index) != nullptr)
            continue;
        const wchar_t type = wchar_t(std::towupper(wint_t(user.elemType)));
        // W, D and L give elements of 2, 4 and 8 bytes; any other letter gives bytes. A negative
        // element count is taken as 0 below.
        const unsigned long elemSize = type == L'W' ? 2 : type == L'D' ? 4 : type == L'L' ? 8 : 1;
        const unsigned long bytes = elemSize * ulong(std::max(0, user.size));
        unsigned long address = 0;
        const AlignmentRule rule = [this, elemSize](unsigned long, unsigned long& a) { ManageAlignment(elemSize, a); };
        unsigned long skippedAt = 0, skipped = 0;
        if (!m_dataAllocator->Allocate(bytes, rule, address, &skippedAt, &skipped)) {
            m_errorCode = ADDRGEN_ERR_DATA_AREA_FULL;
            ReportError(fmt::sprintf(L"%lc%d", area, user.index));
            return false;
        }
        // These blocks do not look for a hole themselves, but the bytes skipped to align them are
        // offered to later variables.
        m_holes->AddHole(skippedAt, skipped);
        _DATABLOCKREC_EXT rec{};
        rec.kind = kind;
        rec.id = std::uint16_t(user.index);
        rec.address = std::uint32_t(address);
        rec.numElems = std::uint32_t(std::max(0, user.size));
        rec.elemSize = std::int16_t(elemSize);
        rec.access = user.rw & DBACCESS_READWRITE;
        AddApplicationDataBlock(rec);
    }
    return true;
}

// The order of these calls matters: GetAbsFunctionTableAddress derives a table entry from the
// record's position in this list.
void CAddressGen::AddFunctionRec(const _PLCIEC_FCNREC& function)
{
    m_functions.push_back(function);
}

// ---- layout ----

CPlcObject* CAddressGen::ResolveType(const CPlcVar* var) const
{
    if (var == nullptr)
        return nullptr;
    // A type already linked to the variable wins. Otherwise the name is looked up in the module,
    // so before AllocateModule has set the module an unlinked type stays unresolved and gives
    // null.
    if (CPlcObject* base = var->GetBaseObject())
        return base;
    if (m_module == nullptr || var->GetTypeClass() != TYVAR_DERIVED)
        return nullptr;
    const std::wstring& name = var->GetTypeName();
    constexpr std::uint32_t mask =
        PLCOBJ_STRUCT | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_ENUM | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF | PLCOBJ_INTERFACE;
    if (CPlcObject* found = m_module->FindObject(name, mask))
        return found;
    return nullptr;
}

// Bytes of one element, or -1 when unknown. It is not a plain query: a structure or block met for
// the first time is laid out on the spot, which can fail and set the error code.
long CAddressGen::ElementSize(const CPlcVar* var)
{
    if (var == nullptr)
        return -1;
    if (var->GetAddr().IsBitAddress())
        return GetBoolDataSize() >= 8 ? 1 : -1;
    const int typeClass = var->GetTypeClass();
    switch (typeClass) {
    case TYVAR_BOOL:
        return std::max(1, GetBoolDataSize() / 8);
    case TYVAR_STRING: {
        // A declared string length is used as it stands; with none, or with 0, the default length
        // plus one applies.
        const int len = var->GetDims().IsString() ? var->GetDims()[0] : 0;
        return len > 0 ? len : CPlcType::DefaultLen() + 1;
    }
    case TYVAR_DERIVED:
        break;
    default: {
        const int bits = CPlcType::NumBits(typeClass);
        return bits >= 8 ? bits / 8 : -1;
    }
    }
    CPlcObject* type = ResolveType(var);
    if (type == nullptr)
        return -1;
    switch (type->GetObjType()) {
    case PLCOBJ_STRUCT: {
        auto* s = static_cast<CPlcStruct*>(type);
        // When the layout fails, AllocateNested has already set a precise error, for instance a
        // type that contains itself. The -1 only passes the failure up, and PlaceMember keeps the
        // earlier error.
        if (s->GetSize() == 0 && !AllocateNested(s, var))
            return -1;
        return s->GetSize();
    }
    case PLCOBJ_FUNCTIONBLOCK: {
        auto* b = static_cast<CPlcFunctionBlock*>(type);
        if (!b->IsAllocated() && !AllocateNested(b, var))
            return -1;
        return b->GetInstanceSize();
    }
    case PLCOBJ_ENUM:
        return 2;
    case PLCOBJ_SUBRANGE: {
        const int bits = static_cast<CPlcSubrange*>(type)->GetBaseType().NumBits();
        return bits >= 8 ? bits / 8 : -1;
    }
    case PLCOBJ_TYPEDEF: {
        // An alias: measure a variable of the aliased type.
        CPlcVar alias(*static_cast<CPlcTypeDef*>(type));
        // With the link cleared, ResolveType finds the aliased type by name.
        alias.SetBaseObject(nullptr);
        // Aliases share the depth counter with the layouts, so two aliases that name each other
        // end in -1 instead of recursing without end.
        if (m_depth >= MaxNesting)
            return -1;
        ++m_depth;
        const long size = ElementSize(&alias);
        --m_depth;
        // An alias of an array counts as a single element here: for an alias of 10 two-byte values
        // the result is 20, and NumBytes then multiplies that by the variable's own elements.
        return size < 0 ? -1 : size * alias.GetNumElems();
    }
    case PLCOBJ_INTERFACE:
        return 4;
    default:
        return -1;
    }
}

// The step a variable must be aligned to; 1 when nothing is known. Elementary types return their
// full size, which can be 8, while derived types are capped at 4. Structures take their widest
// member, found by recursion, and block instances are taken as 4 without looking inside.
long CAddressGen::AlignmentSize(const CPlcVar* var)
{
    if (var == nullptr)
        return 1;
    const int typeClass = var->GetTypeClass();
    if (typeClass == TYVAR_BOOL || typeClass == TYVAR_STRING)
        return 1;
    if (typeClass != TYVAR_DERIVED)
        return std::max(1l, ElementSize(var));
    CPlcObject* type = ResolveType(var);
    // The depth test ends the recursion for a structure that contains itself. No error is raised
    // here; EnterLayout reports the ring when the type is laid out.
    if (type == nullptr || m_depth >= MaxNesting)
        return 1;
    long widest = 1;
    ++m_depth;
    if (type->GetObjType() == PLCOBJ_STRUCT) {
        auto* s = static_cast<CPlcStruct*>(type);
        for (std::size_t i = 0; i < s->GetMemberCount(); ++i)
            widest = std::max(widest, AlignmentSize(s->GetMember(i)));
    } else if (type->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
        widest = 4;
    } else {
        widest = std::max(1l, ElementSize(var));
    }
    --m_depth;
    return std::min(widest, 4l);
}

// Lays out a structure or block that has no layout yet. Enumerations, aliases and the like need
// none and succeed at once; a null type is reported as unknown.
bool CAddressGen::AllocateNested(CPlcObject* type, const CPlcVar* var)
{
    if (type == nullptr) {
        Fail(ADDRGEN_ERR_UNKNOWN_TYPE, var);
        return false;
    }
    if (type->GetObjType() == PLCOBJ_STRUCT) {
        auto* s = static_cast<CPlcStruct*>(type);
        return s->GetSize() != 0 || StructAllocation(s);
    }
    if (type->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
        auto* b = static_cast<CPlcFunctionBlock*>(type);
        return b->IsAllocated() || FunctionBlockAllocation(b);
    }
    return true;
}

// Places one variable after the current end and moves that end on: at size 5, a 2-byte variable
// goes to offset 6 and the size becomes 8. On failure size is unchanged. The base register is left
// at -1 for the caller to set.
bool CAddressGen::PlaceMember(CPlcVar* var, int& size)
{
    long bytes;
    if (var->GetClass() == VARCLASS_INOUT)
        bytes = 4; // the address of the caller's variable
    else
        bytes = NumBytes(var);
    if (bytes < 0) {
        // ElementSize may have failed on a nested layout that already named the real cause; that
        // error must not be replaced by the vaguer "unknown type".
        if (m_errorCode == 0)
            Fail(ADDRGEN_ERR_UNKNOWN_TYPE, var);
        return false;
    }
    unsigned long offset = ulong(size);
    ManageAlignment(ulong(var->GetClass() == VARCLASS_INOUT ? 4 : AlignmentSize(var)), offset);
    // Sizes and offsets of structures, instances and frames are ints (with room to round the total up):
    // a larger one cannot be placed.
    if (offset + ulong(bytes) > ulong(std::numeric_limits<int>::max() - 8)) {
        Fail(ADDRGEN_ERR_DATA_AREA_FULL, var);
        return false;
    }
    MarkPlaced(var, -1, long(offset));
    size = int(offset + ulong(bytes));
    return true;
}

// Each true result must be matched by one LeaveLayout; after false nothing was pushed. If A holds
// B and B holds A, the chain is A, B when A comes round again, so it is reported as cyclic at
// once, well before the depth limit.
bool CAddressGen::EnterLayout(const CPlcObject* type)
{
    // A type laid out again while its own layout is under way contains itself; a chain of other types only
    // nests deep.
    if (std::find(m_layoutChain.begin(), m_layoutChain.end(), type) != m_layoutChain.end()) {
        m_errorCode = ADDRGEN_ERR_CYCLIC_TYPE;
        m_errorName = type->GetName();
        return false;
    }
    if (m_depth >= MaxNesting) {
        // Too deep: still a ring when a type under this one leads back into the chain.
        std::vector<const CPlcObject*> seen;
        m_errorCode = LeadsIntoLayoutChain(type, seen) ? ADDRGEN_ERR_CYCLIC_TYPE : ADDRGEN_ERR_NESTING_TOO_DEEP;
        m_errorName = type->GetName();
        return false;
    }
    // Depth is counted apart from the chain because aliases and AlignmentSize raise it too without
    // adding a type to the chain.
    ++m_depth;
    m_layoutChain.push_back(type);
    return true;
}

// Searches depth first through the members of structures and blocks for a type that is being laid
// out. The seen list ends the search on types that form a ring among themselves but never touch
// the chain.
bool CAddressGen::LeadsIntoLayoutChain(const CPlcObject* type, std::vector<const CPlcObject*>& seen) const
{
    if (type == nullptr || std::find(seen.begin(), seen.end(), type) != seen.end())
        return false;
    if (std::find(m_layoutChain.begin(), m_layoutChain.end(), type) != m_layoutChain.end())
        return true;
    seen.push_back(type);
    auto inner = [&](const CPlcObject* member) {
        const auto* var = dynamic_cast<const CPlcVar*>(member);
        return var != nullptr && var->GetTypeClass() == TYVAR_DERIVED &&
               LeadsIntoLayoutChain(ResolveType(var), seen);
    };
    if (const auto* s = dynamic_cast<const CPlcStruct*>(type)) {
        for (std::size_t i = 0; i < s->GetMemberCount(); ++i)
            if (inner(s->GetMember(i)))
                return true;
    } else if (const auto* b = dynamic_cast<const CPlcFunctionBlock*>(type)) {
        for (CPlcObject* member : b->GetVariableList(false))
            if (inner(member))
                return true;
    }
    return false;
}

void CAddressGen::LeaveLayout()
{
    --m_depth;
    m_layoutChain.pop_back();
}

// The structure's size is the running end while members are placed, so it is meaningful to others
// only after EndStructAllocation. A failure puts it back to 0, and the structure counts as not
// laid out again.
bool CAddressGen::StructAllocation(CPlcStruct* structure)
{
    if (structure == nullptr)
        return false;
    if (!EnterLayout(structure))
        return false;
    structure->SetSize(0);
    bool ok = true;
    for (std::size_t i = 0; ok && i < structure->GetMemberCount(); ++i) {
        CPlcVar* member = structure->GetMember(i);
        CPlcObject* type = member->GetTypeClass() == TYVAR_DERIVED ? ResolveType(member) : nullptr;
        // A direct self-reference is caught here so that the error names the member; longer rings
        // are found by EnterLayout, which names the type.
        if (type == structure) {
            Fail(ADDRGEN_ERR_CYCLIC_TYPE, member);
            ok = false;
        } else if (NotLaidOut(type)) {
            ok = AllocateStructVarLater(structure, member);
        } else {
            int size = structure->GetSize();
            ok = PlaceMember(member, size);
            structure->SetSize(size);
        }
    }
    // Runs after success and failure alike, or the type would stay in the chain and later uses of
    // it would be reported as cyclic.
    LeaveLayout();
    if (ok)
        ok = EndStructAllocation(structure);
    if (!ok)
        structure->SetSize(0);
    return ok;
}

// Lays out one instance: the members share one run of offsets from the instance register, the
// temporaries get their own run in the stack frame. A type member not laid out yet is finished
// first through AllocateFunctionBlockVarLater.
bool CAddressGen::FunctionBlockAllocation(CPlcFunctionBlock* block)
{
    if (block == nullptr)
        return false;
    if (!EnterLayout(block))
        return false;
    block->SetInstanceSize(0);
    block->SetStackFrameSize(0);
    // Instance layout: the lists in the order of the block's header; temporaries live in a stack frame,
    // externals are the globals' and constants take no room.
    static const PlcVarListKind lists[] = {PLCVARLIST_LOCAL,  PLCVARLIST_GEN,   PLCVARLIST_INPUT,
                                           PLCVARLIST_OUTPUT, PLCVARLIST_INOUT, PLCVARLIST_INTERNAL};
    bool ok = AllocateFunctionBlockFramePointer(block);
    for (PlcVarListKind kind : lists) {
        for (CPlcObject* o : block->GetVarList(kind)) {
            // This leaves only the inner loop, but ok stays false, so each remaining list stops at
            // its first variable and nothing more is placed.
            if (!ok)
                break;
            CPlcVar* var = static_cast<CPlcVar*>(o);
            CPlcObject* type = var->GetTypeClass() == TYVAR_DERIVED ? ResolveType(var) : nullptr;
            if (type == block) {
                Fail(ADDRGEN_ERR_CYCLIC_TYPE, var);
                ok = false;
            } else if (NotLaidOut(type)) {
                ok = AllocateFunctionBlockVarLater(block, var);
            } else {
                ok = AllocateFunctionBlockVar(block, var);
            }
        }
    }
    if (ok)
        ok = AllocateFunctionBlockTmpVars(block);
    LeaveLayout();
    if (ok)
        ok = EndFunctionBlockAllocation(block);
    if (!ok)
        block->SetAllocated(false);
    return ok;
}

bool CAddressGen::AllocateModule(CPlcModule* module)
{
    if (module == nullptr) {
        ProgramError(__FILE__, __LINE__, L"no module to allocate");
        return false;
    }
    // Set before anything is laid out, because ResolveType looks up derived types by name in this
    // module.
    m_module = module;
    m_errorCode = 0;
    m_errorName.clear();
    // ReportError also clears the stored error, so after a failed call only the false result and
    // the message in the table remain.
    auto fail = [this]() {
        ReportError(m_errorName);
        return false;
    };
    for (CPlcObject* o : module->GetStructs()) {
        auto* s = static_cast<CPlcStruct*>(o);
        // A structure met earlier as a member of another has its size already and is skipped, so
        // the order in the module's list does not matter. The same holds for blocks below.
        if (s->GetSize() == 0 && !StructAllocation(s))
            return fail();
    }
    for (CPlcObject* o : module->GetFunctionBlocks()) {
        auto* b = static_cast<CPlcFunctionBlock*>(o);
        if (!b->IsAllocated() && !FunctionBlockAllocation(b))
            return fail();
    }
    for (CPlcObject* o : module->GetGlobalVars()) {
        auto* v = static_cast<CPlcVar*>(o);
        if (!v->GetAddr().IsAllocated() && !AllocateTargetVar(v))
            return fail();
    }
    // A POU's own constants whose values are read from memory (arrays, structures, texts) lie among
    // the globals, once for every instance and call: they never change.
    auto placeConstants = [&](CPlcObjList& pous) {
        for (CPlcObject* o : pous)
            for (CPlcObject* vo : static_cast<CPlcProgram*>(o)->GetVarList(PLCVARLIST_CONSTANT)) {
                auto* v = static_cast<CPlcVar*>(vo);
                if (!v->GetAddr().IsAllocated() && v->IsConstInMemory(ResolveType(v)) &&
                    !AllocateTargetVar(v))
                    return false;
            }
        return true;
    };
    if (!placeConstants(module->GetPrograms()) || !placeConstants(module->GetFunctionBlocks()) ||
        !placeConstants(module->GetFunctions()))
        return fail();
    static const PlcVarListKind programLists[] = {PLCVARLIST_INPUT,   PLCVARLIST_OUTPUT, PLCVARLIST_INOUT,
                                                  PLCVARLIST_LOCAL,   PLCVARLIST_GEN,    PLCVARLIST_TEMP,
                                                  PLCVARLIST_INTERNAL};
    // Program variables, even temporaries, get fixed addresses like globals and not places in a
    // frame. Variables that already have an address keep it.
    for (CPlcObject* o : module->GetPrograms()) {
        auto* p = static_cast<CPlcProgram*>(o);
        for (PlcVarListKind kind : programLists)
            for (CPlcObject* vo : p->GetVarList(kind)) {
                auto* v = static_cast<CPlcVar*>(vo);
                if (!v->GetAddr().IsAllocated() && !AllocateTargetVar(v))
                    return fail();
            }
    }
    for (CPlcObject* o : module->GetFunctions()) {
        auto* f = static_cast<CPlcFunction*>(o);
        if (!FunctionAllocation(f, false))
            return fail();
    }
    return true;
}

bool CAddressGen::FindDataBlock(int blockClass, int index, CDataBlock& block) const
{
    const CDataBlock* found = FindDataBlock(blockClass, index);
    if (found == nullptr)
        return false;
    block = *found;
    return true;
}

// The first match wins. The pointer leads into the block list, so it must not be kept while blocks
// are added or dropped.
const CDataBlock* CAddressGen::FindDataBlock(int blockClass, int index) const
{
    for (const CDataBlock& b : m_dataBlocks)
        if (b.GetClass() == blockClass && b.GetIndex() == index)
            return &b;
    return nullptr;
}

// Mode 2 asks for writing, anything else for reading. Writing needs a variable that is not
// constant and has access flag 2 set; if it lies on a data block, that block must exist and allow
// the access as well.
bool CAddressGen::AccessVar(const CPlcVar* var, int mode) const
{
    if (var == nullptr)
        return false;
    if (mode == 2 && (var->IsConstant() || (var->GetAccessFlags() & 2) == 0))
        return false;
    if (!var->LaysOnDataBlock())
        return true;
    const CDataBlock* block =
        FindDataBlock(BlockClassOfLocation(var->GetLocation().GetKind()), var->GetLocation().GetDataBlock());
    if (block == nullptr)
        return false;
    return mode == 2 ? block->CanWrite() : block->CanRead();
}

// Derives the address from the declared location instead of taking free space, so two variables
// may share the same bytes of a block.
bool CAddressGen::AllocateDataBlockVar(CPlcVar* var)
{
    const CLocVar& loc = var->GetLocation();
    const CDataBlock* found = FindDataBlock(BlockClassOfLocation(loc.GetKind()), loc.GetDataBlock());
    if (found == nullptr) {
        Fail(ADDRGEN_ERR_NO_DATA_BLOCK, var);
        return false;
    }
    // Copied, so that the hook below can change the block list without pulling the record away.
    const CDataBlock block = *found;
    if (block.IsHandleBlock() && ManageHandleVar(var, block))
        return true;
    // Only a BOOL on a bit location has its index counted in bits; every other variable goes on
    // with an index counted in block elements.
    if (loc.GetSize() == LOCSIZE_BIT && IsBool(var))
        return AllocateBitDataBlock(var, block);
    if (ExceedsDataBlockLimit(var, block)) {
        Fail(ADDRGEN_ERR_BEYOND_DATA_BLOCK, var);
        return false;
    }
    // Whatever the processor's limit says, an address past the 32-bit space would wrap round to a wrong one.
    const std::uint64_t offset = std::uint64_t(std::max(0, loc.GetIndex())) * block.GetElemSize();
    const long bytes = NumBytes(var);
    // The sum is the first address after the variable, so exactly 0x100000000 is still accepted:
    // the last byte then lies at 0xFFFFFFFF.
    if (block.GetAddress() + offset + std::uint64_t(std::max(0l, bytes)) > 0x100000000ull) {
        Fail(ADDRGEN_ERR_BEYOND_DATA_BLOCK, var);
        return false;
    }
    var->GetAddr().SetAbsoluteAddress(block.GetAddress() + ulong(offset));
    var->GetAddr().SetRelocation(CPlcRelocation{L'K', block.GetIndex(), std::uint32_t(offset)});
    return true;
}

// The rule calls back into this object, so an overridden ManageAlignment takes effect. It must not
// outlive the generator.
AlignmentRule CAddressGen::Alignment()
{
    return [this](unsigned long size, unsigned long& address) { ManageAlignment(size, address); };
}

// Only stores the error; nothing is reported yet. A second call replaces the first, so callers
// that want to keep a deeper cause must test the code beforehand.
void CAddressGen::Fail(int code, const CPlcVar* var)
{
    m_errorCode = code;
    m_errorName = var != nullptr ? var->GetName() : std::wstring();
}

// ---- code area ----

void CAddressGen::ResetCode()
{
    m_code.clear();
    // Byte 0 of the buffer stands for the code base; all other code addresses are converted with
    // that difference.
    m_codeCurrent = GetCodeBase();
}

// Pads with zeros relative to the code base, not to absolute address 0. With base 0x1002, position
// 0x1007 and n 4, the offset is 5, so 3 bytes are added and the position becomes 0x100A.
void CAddressGen::AlignTo(unsigned long n)
{
    if (n <= 1)
        return;
    const unsigned long rest = (m_codeCurrent - GetCodeBase()) % n;
    if (rest == 0)
        return;
    std::vector<unsigned char> zeros(n - rest, 0);
    WriteCode(m_codeCurrent, zeros.data(), ulong(zeros.size()));
}

// The address just past the last written byte is still valid and gives the buffer's size; ReadCode
// then refuses any length above 0 there.
long CAddressGen::CodeByteOffset(unsigned long address) const
{
    if (address < GetCodeBase() || address - GetCodeBase() > m_code.size())
        return -1;
    return long(address - GetCodeBase());
}

// Also overwrites earlier code, for example to patch it. Bytes between the old end and a later
// address are filled with zeros.
bool CAddressGen::WriteCode(unsigned long address, const unsigned char* bytes, unsigned long length)
{
    if (address < GetCodeBase() || CodeSpaceExhausted(address + length)) {
        m_errorCode = ADDRGEN_ERR_CODE_AREA_FULL;
        return false;
    }
    const unsigned long offset = address - GetCodeBase();
    if (m_code.size() < offset + length)
        m_code.resize(offset + length, 0);
    if (length > 0)
        std::memcpy(m_code.data() + offset, bytes, length);
    // The position only moves forward: a patch inside existing code leaves it where the next new
    // code belongs.
    m_codeCurrent = std::max(m_codeCurrent, address + length);
    return true;
}

// Reads only what has been written, not the whole code area. When the range reaches past it, the
// result is false and the caller's bytes are untouched.
bool CAddressGen::ReadCode(unsigned long address, unsigned char* bytes, unsigned long length) const
{
    const long offset = CodeByteOffset(address);
    if (offset < 0 || ulong(offset) + length > m_code.size())
        return false;
    if (length > 0)
        std::memcpy(bytes, m_code.data() + offset, length);
    return true;
}

// ---- firmware functions ----

long CAddressGen::GetTargetFunction(const std::wstring& name) const
{
    // Names are compared without regard to case and the first match wins; -1 means that the target
    // does not offer the function.
    for (const _PLCIEC_FCNREC& f : m_functions)
        if (SameNameNoCase(AnsiName(f.name, sizeof(f.name)), name))
            return long(f.address);
    return -1;
}

// Returns where the table entry lies, not the function's own address. Entries are 4 bytes each in
// list order, so the third function is found at the table's start plus 8. Without a table the
// result is -1.
long CAddressGen::GetAbsFunctionTableAddress(const std::wstring& name) const
{
    if (!m_hasFunctionTable)
        return -1;
    for (std::size_t i = 0; i < m_functions.size(); ++i)
        if (SameNameNoCase(AnsiName(m_functions[i].name, sizeof(m_functions[i].name)), name))
            return long(m_functionTable + 4 * i);
    return -1;
}

void CAddressGen::ReportMissingFunction(const std::wstring& name, const CSourceRef* ref)
{
    m_errorCode = ADDRGEN_ERR_NO_FIRMWARE_FUNCTION;
    ReportError(name, ref);
}

// ---- reports ----

unsigned long CAddressGen::GetUsedDataSize() const
{
    // Holes lie inside the stretch the allocator counts as used, so they are taken off: 100 bytes
    // used with 3 in holes gives 97. The min keeps the unsigned result from wrapping below 0.
    return m_dataAllocator->GetUsed() - std::min(m_dataAllocator->GetUsed(), m_holes->GetFree());
}

unsigned long CAddressGen::GetFreeDataSpace() const
{
    // A sum over separate pieces, so a single variable of this size need not fit.
    return m_dataAllocator->GetFree() + m_holes->GetFree();
}

unsigned long CAddressGen::GetFreeBitDataSpace() const
{
    // In whole bytes, and a byte that has been started counts as used: after 9 bits, 2 bytes are
    // gone. With no bit area in use, the full size of the bit data area is returned.
    if (m_bitArea != 0)
        return m_bitArea - (m_bitCurrent + 7) / 8;
    return GetBitDataSize();
}

// Sends the stored error once and clears it. Without a stored code nothing happens; without a
// table the error is dropped but still cleared, so that it cannot be taken for the cause of a
// later failure.
void CAddressGen::ReportError(const std::wstring& text, const CSourceRef* ref)
{
    if (m_errorCode == 0)
        return;
    if (m_errors != nullptr)
        m_errors->AddError(m_errorCode, L'A', ref, text);
    m_errorCode = 0;
    m_errorName.clear();
}

namespace {

// The first part of the expression is one the debugger may look up.
bool InContext(const CSymbolContext& context, const CSymbolTable& table, const CVarParser& parser)
{
    if (parser.GetParts().empty())
        return false;
    const std::wstring& first = parser.GetParts().front().name;
    // An empty context sets no limits. Otherwise the first name must be in the context or be the
    // name of a POU.
    return context.IsEmpty() || context.Contains(first) || table.FindPOU(first) != nullptr;
}

} // namespace

// Always returns a parser, which the caller must delete. The outcome is in its main error: a
// syntax error is left as the parser set it, and a failed lookup replaces it. The symbols found
// are not kept.
CVarParser* CAddressGen::BuildParseList(const std::wstring& expression)
{
    auto parser = std::make_unique<CVarParser>(expression);
    if (parser->GetMainError() == VARPARSER_SYNTAX)
        return parser.release();
    if (m_symbolTable == nullptr || (m_symbolContextLookup && !InContext(m_symbolContext, *m_symbolTable, *parser))) {
        parser->SetMainError(VARFIND_UNKNOWN);
        return parser.release();
    }
    std::vector<CResolvedSymbol> found;
    const int code = m_symbolTable->Resolve(*parser, L"", found);
    if (code != 0)
        parser->SetMainError(code);
    return parser.release();
}

// Builds a variable with type and address for a watch expression. It returns null unless the
// expression resolves to exactly one symbol. The result belongs to this object, so the caller must
// not delete it.
CPlcVar* CAddressGen::GetVariableAddress(const std::wstring& expression)
{
    if (m_symbolTable == nullptr)
        return nullptr;
    CVarParser parser(expression);
    if (parser.GetMainError() != VARPARSER_CONTINUE ||
        (m_symbolContextLookup && !InContext(m_symbolContext, *m_symbolTable, parser)))
        return nullptr;
    std::vector<CResolvedSymbol> found;
    if (m_symbolTable->Resolve(parser, L"", found) != 0 || found.size() != 1)
        return nullptr;
    const CResolvedSymbol& r = found.front();
    const CSymbol& s = *r.symbol;
    auto var = std::make_unique<CPlcVar>(parser.GetParsedString(), s.type);
    CLocVar location;
    if (!s.location.empty() && location.FromString(s.location))
        var->SetLocation(location);
    var->SetRetain(s.retain);
    CPlcAddr& addr = var->GetAddr();
    if (s.bit >= 0) {
        addr.SetAbsoluteAddress(r.address);
        addr.SetBitAddress(true);
        addr.SetBitIndex(r.bit);
    } else if (s.frame) {
        addr.SetBaseRelative(true, std::int32_t(r.address));
        addr.SetRegister(m_frameReg);
        addr.SetAllocated(true);
    } else {
        addr.SetAbsoluteAddress(r.address);
    }
    // Frame variables have no fixed place to relocate. For a bit symbol the distance is taken from
    // the resolved byte address, for the others from the resolved offset; both are added to the
    // symbol's own relocation.
    if (m_servesDebugging && s.reloc.IsValid() && !s.frame)
        addr.SetRelocation(CPlcRelocation{int(s.reloc.GetArea()), s.reloc.GetBlock() < 0 ? 0 : s.reloc.GetBlock(),
                                          s.reloc.GetOffset() + (s.bit >= 0 ? r.address - s.address : r.offset)});
    // Asking again for the same expression overwrites the kept object in place. Pointers handed
    // out earlier therefore stay valid and show the new address, for example after another
    // download.
    std::unique_ptr<CPlcVar>& kept = m_watchVars[expression];
    if (kept == nullptr)
        kept = std::move(var);
    else
        *kept = *var;
    return kept.get();
}
