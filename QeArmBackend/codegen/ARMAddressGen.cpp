/*
 * Decides where the parameters, result and locals of a function live, in a register or at an
 * offset from a frame register, and adapts the framework's alignment rules to ARM.
 * FunctionAllocation drives the work: it sets the register range and the running offset, then has
 * AllocateFunctionVar place one variable after another, first parameters upward and then locals
 * downward. These two methods share that state through members, so the order of the variable lists
 * fixes the layout. The Thumb-2 variant adds bit-band addresses for bit variables.
 */
#include "QeArmBackend/codegen/ARMAddressGen.h"

#include <unordered_set>

#include "QeTranslator/CallFormals.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Rounding to 4: up to even, then 2 more when still not a multiple of 4.
unsigned long RoundTo4(unsigned long value)
{
    // After this step the value is even, so it is at most 2 short of a multiple of 4: 5 becomes 6
    // and then 8, while 7 becomes 8 at once.
    value += value & 1;
    if ((value & 3) != 0)
        value += 2;
    return value;
}

void PlaceInRegister(CPlcVar* var, int reg)
{
    CPlcAddr& addr = var->GetAddr();
    addr.SetInRegister(true);
    addr.SetBaseRelative(false);
    addr.SetRegister(reg);
    addr.SetAllocated(true);
}

void PlaceInFrame(CPlcVar* var, int reg, long offset)
{
    CPlcAddr& addr = var->GetAddr();
    addr.SetInRegister(false);
    addr.SetRegister(reg);
    addr.SetBaseRelative(true, std::int32_t(offset));
    addr.SetAllocated(true);
}

// The variables whose address the body takes: the operands of ADR and the actuals of in-outs (the callee reaches
// them through their address), which a register cannot give.
std::unordered_set<const CPlcVar*> AddressTaken(const CPlcProgram& pou)
{
    std::unordered_set<const CPlcVar*> taken;
    for (CPlcObject* o : pou.GetInstrList()) {
        const auto* instr = static_cast<const CPlcInstr*>(o);
        const CPlcOprRef* first = instr->GetOperand(0);
        if (first == nullptr)
            continue;
        if (instr->GetOpCode() == OPT_ADDR) {
            taken.insert(first->GetVar());
            continue;
        }
        const auto* callee = instr->GetOpCode() == OPT_FUNCALL ? dynamic_cast<const CPlcFunction*>(first->GetRefObj())
                                                               : nullptr;
        // Calls to embedded functions are passed over, so their actuals don't lose their chance of
        // a register here.
        if (callee == nullptr || callee->IsEmbedded())
            continue;
        // Operand i is the actual of formal i (formal 0 comes in the accumulator, its address loaded by ADR).
        const std::vector<CPlcVar*> formals = plc::CallFormals(*callee);
        // Operand 0 is the callee itself, so the actuals start at 1. The second bound covers a
        // call with fewer operands than formals.
        for (std::size_t i = 1; i < formals.size() && i < instr->GetNumOperands(); ++i)
            if (plc::IsInOutFormal(*formals[i]) && instr->GetOperand(i) != nullptr)
                taken.insert(instr->GetOperand(i)->GetVar());
    }
    return taken;
}

} // namespace

CARMAddressGen::CARMAddressGen() = default;

CARMAddressGen::~CARMAddressGen() = default;

int CARMAddressGen::StackAlign(int size)
{
    // Rounds up to a multiple of 8, the stack alignment the ARM calling convention asks for at
    // public calls: 12 becomes 16 and 0 stays 0.
    return (size + 7) & ~7;
}

bool CARMAddressGen::HasBitArea()
{
    // ARM32 has no bit-band alias: BOOL variables take bytes.
    return false;
}

// Single bytes may sit anywhere, sizes 2 and 3 go to even addresses, and larger ones to multiples
// of 4. For size 4 at address 5 the steps give 6 and then 8.
void CARMAddressGen::ManageAlignment(unsigned long size, unsigned long& address)
{
    if (size > 1)
        address += address & 1;
    if (size >= 4 && (address & 3) != 0)
        address += 2;
}

bool CARMAddressGen::CheckAlignment(const CPlcVar* var, int& error)
{
    return CAddressGen::CheckAlignment(var, error);
}

bool CARMAddressGen::EndFunctionBlockAllocation(CPlcFunctionBlock* block)
{
    // The size is rounded before the base class finishes the block, so that instances laid end to
    // end keep their 32-bit members aligned. EndStructAllocation does the same for structures.
    block->SetInstanceSize(int(RoundTo4(ulong(block->GetInstanceSize()))));
    return CAddressGen::EndFunctionBlockAllocation(block);
}

bool CARMAddressGen::EndStructAllocation(CPlcStruct* structure)
{
    structure->SetSize(int(RoundTo4(ulong(structure->GetSize()))));
    return CAddressGen::EndStructAllocation(structure);
}

bool CARMAddressGen::ManageHandleVar(CPlcVar* var, const CDataBlock& block)
{
    // A variable of a handle block is an exchange variable: firmware routines read and write it by its
    // handle.
    (void)block;
    var->SetFunctionAccess(true);
    return true;
}

int CARMAddressGen::GetBoolDataSize()
{
    return 8;
}

// Places one variable and advances the shared state: either the next register is used up or the
// running offset grows. The caller must have set the register range, the offset and the frame
// register beforehand.
bool CARMAddressGen::AllocateFunctionVar(CPlcVar* var, int lastReg, bool upward)
{
    const bool isString = var->GetTypeClass() == TYVAR_STRING;
    const long elemSize = ElementSize(var);
    if (elemSize < 0) {
        // An error code that is already set is kept, because it names the first cause.
        if (m_errorCode == 0)
            Fail(ADDRGEN_ERR_UNKNOWN_TYPE, var);
        return false;
    }
    const bool single =
        var->GetNumElems() == 1 && var->GetTypeClass() != TYVAR_DERIVED && var->GetClass() != VARCLASS_INOUT;
    // 64-bit values never sit in one register: they take a frame slot.
    const bool fitsRegister = (single && !isString && elemSize <= 4) || (isString && !m_notFirmware);
    if (m_registersAvailable && fitsRegister) {
        PlaceInRegister(var, m_nextReg++);
        // The flag falls once the last register is given out. A variable that doesn't fit a
        // register leaves it alone, so a smaller one later in the list can still get one.
        m_registersAvailable = m_nextReg <= lastReg;
        return true;
    }
    long area;
    if (var->GetClass() == VARCLASS_INOUT)
        area = 4; // the address of the caller's variable
    else if (isString)
        area = m_notFirmware ? elemSize * var->GetNumElems() : 4;
    else
        area = elemSize * var->GetNumElems();
    if (area > 1 || var->GetClass() == VARCLASS_INOUT)
        m_runningOffset = long(RoundTo4(ulong(m_runningOffset)));
    const long start = m_runningOffset;
    // The area grows in steps of 4 bytes, so even a single byte takes a whole word of the frame.
    m_runningOffset += long(RoundTo4(ulong(area)));
    if (upward)
        PlaceInFrame(var, m_frameBaseReg, start);
    else
        PlaceInFrame(var, m_frameBaseReg, -m_runningOffset);
    return true;
}

bool CARMAddressGen::FunctionAllocation(CPlcFunction* function)
{
    if (function == nullptr)
        return false;
    InitFunctionAllocation(function);
    function->SetFrame(0);
    m_runningOffset = 0;
    const bool firmware = function->IsEmbedded();
    // Parameters are offered registers just for embedded functions; for the others the flag stays
    // false through the parameter loop and they go to the stack.
    m_registersAvailable = firmware;
    m_notFirmware = !firmware;
    m_nextReg = m_firstParamReg;
    m_frameBaseReg = m_frameRegister;

    // This order fixes the registers and offsets of the parameters, so code that passes arguments
    // has to follow it too.
    static const PlcVarListKind params[] = {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT};
    std::vector<CPlcVar*> stackParams;
    int registerParams = 0;
    for (PlcVarListKind kind : params)
        for (CPlcObject* o : function->GetVarList(kind)) {
            auto* var = static_cast<CPlcVar*>(o);
            if (!AllocateFunctionVar(var, m_lastParamReg, true))
                return false;
            if (var->GetAddr().IsInRegister())
                ++registerParams;
            else
                stackParams.push_back(var);
        }
    // A function generated here pushes its register parameters below the stack parameters.
    if (!firmware)
        for (CPlcVar* var : stackParams)
            var->GetAddr().SetBaseRelative(true, var->GetAddr().GetOffset() + 4 * registerParams);

    const long paramSize = StackAlign(int(m_runningOffset));
    // A string or structure result is addressed above the aligned parameter area: with 12 bytes of
    // stack parameters and none in registers it starts at offset 16. Other results get a register.
    if (CPlcVar* result = function->GetResultVar()) {
        // A STRING or a structure waits in the room the caller keeps above the parameters.
        if (result->GetTypeClass() == TYVAR_STRING || result->GetTypeClass() == TYVAR_DERIVED)
            PlaceInFrame(result, m_frameRegister, 4 * registerParams + paramSize);
        else
            PlaceInRegister(result, m_secondResultReg);
    }
    // The parameter size must fit the lower 16 bits of the frame word built at the end.
    if (paramSize > 0xFFFF) {
        m_errorCode = ADDRGEN_ERR_FRAME_TOO_LARGE;
        m_errorName = function->GetName();
        return false;
    }
    if (firmware) {
        function->SetFrame(std::uint32_t(paramSize));
    } else {
        // With no valid range of variable registers the flag is false from the start and the
        // locals go to the frame.
        m_registersAvailable = m_firstVarReg <= m_lastVarReg && m_firstVarReg > 0;
        m_nextReg = m_firstVarReg;
        // Locals count from zero again: they grow down from the frame register while the
        // parameters lie above it.
        m_runningOffset = 0;
        const std::unordered_set<const CPlcVar*> taken = AddressTaken(*function);
        static const PlcVarListKind locals[] = {PLCVARLIST_LOCAL, PLCVARLIST_GEN, PLCVARLIST_TEMP, PLCVARLIST_INTERNAL};
        for (PlcVarListKind kind : locals)
            for (CPlcObject* o : function->GetVarList(kind)) {
                auto* var = static_cast<CPlcVar*>(o);
                // A local whose address is taken lives in the frame; the registers go to the others.
                const bool keep = m_registersAvailable;
                if (taken.count(var) != 0)
                    m_registersAvailable = false;
                const bool placed = AllocateFunctionVar(var, m_lastVarReg, false);
                // The flag is put back just for variables that were kept out of registers.
                // Restoring it for the others would undo the change AllocateFunctionVar makes
                // after giving out the last register.
                if (taken.count(var) != 0)
                    m_registersAvailable = keep;
                if (!placed)
                    return false;
            }
        if (m_runningOffset > 0xFFFF) {
            m_errorCode = ADDRGEN_ERR_FRAME_TOO_LARGE;
            m_errorName = function->GetName();
            return false;
        }
        // The upper half holds the size of the locals and the lower half that of the parameters:
        // 20 and 16 bytes give 0x00140010.
        function->SetFrame((std::uint32_t(m_runningOffset) << 16) | std::uint32_t(paramSize));
    }
    // The framework's own layout would place what is left (the locals of a firmware function) again.
    EndFunctionAllocation(function);
    return true;
}

bool CARMThumb2AddressGen::HasBitArea()
{
    return CAddressGen::HasBitArea();
}

// Gives a bit variable the address of its bit-band alias, through which one bit is read or written
// like a whole value. Null and ordinary variables go to the base class; a bit variable without an
// address yet gives false.
bool CARMThumb2AddressGen::GetDataAddress(const CPlcVar* var, int elem, unsigned long& address, long& frameOffset,
                                          unsigned long& size, int& bitNumber, bool& wholeValue, bool& onStack,
                                          unsigned long& bitMask)
{
    if (var == nullptr || !var->GetAddr().IsBitAddress())
        return CAddressGen::GetDataAddress(var, elem, address, frameOffset, size, bitNumber, wholeValue, onStack,
                                           bitMask);
    const CPlcAddr& addr = var->GetAddr();
    if (!addr.IsAllocated())
        return false;
    // Elements are counted in bits here: bit index 6 with element 3 is bit 9, which is bit 1 of
    // the next byte.
    const long bit = addr.GetBitIndex() + elem;
    address = BitBandAlias(std::uint32_t(addr.GetAbsoluteAddress() + ulong(bit / 8)), int(bit % 8));
    frameOffset = addr.GetOffset();
    size = 1;
    // The alias already selects the bit, so the caller gets bit number 0 and an empty mask and has
    // nothing left to shift or mask.
    bitNumber = 0;
    wholeValue = true;
    onStack = addr.HasRelocation();
    bitMask = 0;
    return true;
}

// A bit variable has no size in bytes, so -1 is returned and callers must check for it before
// calculating with the result.
long CARMThumb2AddressGen::GetDataSize(const CPlcVar* var)
{
    if (var != nullptr && var->GetAddr().IsBitAddress())
        return -1;
    return CAddressGen::GetDataSize(var);
}
