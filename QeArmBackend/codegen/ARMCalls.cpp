// Calls of function blocks, functions and firmware routines, with their parameters and results; the
// standard functions this generator expands (conversions, NOT, mathematical and string routines).
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMCodeGen.h"
#include "QeEmitter/AddressGen.h"
#include "QeTranslator/CallFormals.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Width used when PassParameter and CallEmbeddedOp compare an actual with its formal. TIME counts
// as 32 bits here without asking NumBits, so TIME against DINT is no narrowing.
int Bits(int type)
{
    return type == TYVAR_TIME ? 32 : CPlcType::NumBits(type);
}

// Works on its own copy. OpFCall needs it because the names in kFunctions are upper case and
// compared exactly; CallEmbeddedOp uses it to search the instruction text.
std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towupper(wint_t(c)));
    return text;
}

// Works on its own copy. MathRoutine builds C routine names with it, such as _do_sin from SIN.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

// The standard functions: name, handler kind, result type, parameters of a firmware-module routine.
enum class Fnz { Abs, Math2, Not, Shift, Select, Math1, Cast, Embedded, ToString };
// One row per standard function. StandardFunction picks the handler by kind; type and params carry
// a value just for the kinds that need them and are 0 elsewhere.
struct FunctionRow {
    const wchar_t* name;
    Fnz kind;
    // Result type for Cast, Embedded and ToString. For the other kinds it stays 0, and the handler
    // works from the operand types instead.
    int type;
    // Number of actuals with the accumulator counted in: MID has 3, the string in the accumulator
    // and two operands. CallEmbeddedOp rejects a call whose count differs, except for the string
    // copy and number-to-text routines, which build their own list.
    int params;
};
// Searched from front to back by exact upper-case name, first in OpFCall and again in
// StandardFunction. A system function that is neither listed here nor a firmware routine ends in
// an internal error, so a new one needs a row.
const FunctionRow kFunctions[] = {
    {L"ABS", Fnz::Abs, 0, 0},
    {L"MOD", Fnz::Math2, 0, 0},
    {L"NOT", Fnz::Not, 0, 0},
    {L"SHL", Fnz::Shift, 0, 0},
    {L"SHR", Fnz::Shift, 0, 0},
    {L"ROR", Fnz::Shift, 0, 0},
    {L"ROL", Fnz::Shift, 0, 0},
    {L"SEL", Fnz::Select, 0, 0},
    {L"MUX", Fnz::Select, 0, 0},
    {L"MAX", Fnz::Select, 0, 0},
    {L"MIN", Fnz::Select, 0, 0},
    {L"LIMIT", Fnz::Select, 0, 0},
    {L"SQRT", Fnz::Math1, 0, 0},
    {L"SIN", Fnz::Math1, 0, 0},
    {L"COS", Fnz::Math1, 0, 0},
    {L"TAN", Fnz::Math1, 0, 0},
    {L"ASIN", Fnz::Math1, 0, 0},
    {L"ACOS", Fnz::Math1, 0, 0},
    {L"SINH", Fnz::Math1, 0, 0},
    {L"COSH", Fnz::Math1, 0, 0},
    {L"TANH", Fnz::Math1, 0, 0},
    {L"ATAN", Fnz::Math1, 0, 0},
    {L"ATAN2", Fnz::Math2, 0, 0},
    {L"LOG", Fnz::Math1, 0, 0},
    {L"LN", Fnz::Math1, 0, 0},
    {L"EXP", Fnz::Math1, 0, 0},
    {L"POW", Fnz::Math2, 0, 0},
    {L"CEIL", Fnz::Math1, 0, 0},
    {L"FLOOR", Fnz::Math1, 0, 0},
    {L"TO_BOOL", Fnz::Cast, TYVAR_BOOL, 0},
    {L"TO_SINT", Fnz::Cast, TYVAR_SINT, 0},
    {L"TO_USINT", Fnz::Cast, TYVAR_USINT, 0},
    {L"TO_INT", Fnz::Cast, TYVAR_INT, 0},
    {L"TO_UINT", Fnz::Cast, TYVAR_UINT, 0},
    {L"TO_DINT", Fnz::Cast, TYVAR_DINT, 0},
    {L"TO_UDINT", Fnz::Cast, TYVAR_UDINT, 0},
    {L"TO_REAL", Fnz::Cast, TYVAR_REAL, 0},
    {L"TO_LREAL", Fnz::Cast, TYVAR_LREAL, 0},
    {L"TO_BYTE", Fnz::Cast, TYVAR_BYTE, 0},
    {L"TO_WORD", Fnz::Cast, TYVAR_WORD, 0},
    {L"TO_DWORD", Fnz::Cast, TYVAR_DWORD, 0},
    {L"TO_POINTER", Fnz::Cast, TYVAR_DWORD, 0},
    {L"LEN", Fnz::Embedded, TYVAR_UINT, 1},
    {L"LEFT", Fnz::Embedded, TYVAR_STRING, 2},
    {L"RIGHT", Fnz::Embedded, TYVAR_STRING, 2},
    {L"MID", Fnz::Embedded, TYVAR_STRING, 3},
    {L"CONCAT", Fnz::Embedded, TYVAR_STRING, 2},
    {L"INSERT", Fnz::Embedded, TYVAR_STRING, 3},
    {L"DELETE", Fnz::Embedded, TYVAR_STRING, 3},
    {L"REPLACE", Fnz::Embedded, TYVAR_STRING, 4},
    {L"FIND", Fnz::Embedded, TYVAR_UINT, 2},
    {L"TO_STRING", Fnz::ToString, TYVAR_STRING, 3},
    {L"TO_STRINGFORMAT", Fnz::ToString, TYVAR_STRING, 3},
};

// A register variable of the given register (r1..r3 for parameters).
std::unique_ptr<CPlcVar> RegisterVariable(int reg, int type)
{
    // Register 2 gives the name $$r2.
    auto var = std::make_unique<CPlcVar>(fmt::sprintf(L"$$r%d", reg));
    // An undefined type becomes UDINT, a plain 32-bit word.
    var->SetType(CPlcType(type == TYVAR_UNDEF ? TYVAR_UDINT : type));
    var->GetAddr().SetInRegister(true);
    var->GetAddr().SetRegister(reg);
    // The place is fixed by the register number, so the variable counts as allocated from the
    // start.
    var->GetAddr().SetAllocated(true);
    return var;
}

// A constant the generator passes itself (a string length, a type code).
std::unique_ptr<CPlcVar> Constant(const wchar_t* type, std::int32_t value)
{
    // The name is the value in decimal, so 12 is named "12"; the callers pass this name on to the
    // operand or index reference as well.
    auto var = std::make_unique<CPlcVar>(fmt::sprintf(L"%d", value), type);
    var->SetAttribute(ATTVAR_CONSTANT);
    // The initial value is held as a double, which represents every 32-bit integer exactly.
    var->GetInit().SetInitValue(0, double(value));
    return var;
}

} // namespace

// Stores one word, or two when second is not negative, into the parameter frame at _SP + offset.
// Despite the name, the stack pointer ends where it began, so offsets of later parameters stay
// valid.
bool CARMCodeGen::PushParameter(int reg, int second, int offset)
{
    const wchar_t* r = RegName(reg);
    if (offset == 0)
        return Emit(L"str %ls, [_SP]", r) && (second < 0 || Emit(L"str %ls, [_SP, #+4]", RegName(second)));
    // An immediate offset reaches 4095, and for a pair the second word must fit too: a pair at
    // 4091 still stores directly (4091 and 4095), one at 4092 needs the scratch register.
    if (offset > 0 && offset + (second >= 0 ? 4 : 0) <= 4095)
        return Emit(L"str %ls, [_SP, #%+d]", r, offset) &&
               (second < 0 || Emit(L"str %ls, [_SP, #%+d]", RegName(second), offset + 4));
    // Far offsets through a scratch register; its push moves the stack by 8.
    const int scratch = reg == ArmR3 || second == ArmR3 ? ArmR2 : ArmR3;
    // The 8 makes up for the scratch push: a slot at 5000 is reached at 5008 until the pop.
    bool ok = PushRegister(scratch) && LoadAddressInReg(scratch, std::uint32_t(offset + 8));
    ok = ok && Emit(L"str %ls, [_SP, +%ls]", r, RegName(scratch));
    if (second >= 0)
        ok = ok && Emit(L"add %ls, %ls, #4", RegName(scratch), RegName(scratch)) &&
             Emit(L"str %ls, [_SP, +%ls]", RegName(second), RegName(scratch));
    // The pop comes first in the expression so that it is emitted even when a store failed;
    // otherwise push and pop would not pair up.
    return PopRegister(scratch) && ok;
}

// Finds the block type behind the instance, emits a jump over the call if the instruction is
// conditional, and wraps the call in a push and pop of the accumulator and the index register.
// Firmware blocks are called as C routines, generated blocks by a branch to their name with the
// instance address in _IDX.
bool CARMCodeGen::OpCal()
{
    CPlcInstr* instr = GetCurrentInstr();
    const CPlcOprRef* operand = instr->GetOperand(0);
    CPlcVar* instance = operand != nullptr ? operand->GetVar() : nullptr;
    CPlcObject* type = instance != nullptr ? instance->GetBaseObject() : nullptr;
    // An instance not yet bound to its type is looked up in the module by its type name.
    if (type == nullptr && instance != nullptr && GetModule() != nullptr)
        type = GetModule()->FindObject(instance->GetTypeName(), PLCOBJ_FUNCTIONBLOCK);
    // The cast yields null for a null pointer and for an object of another kind, so both end in
    // the same error.
    auto* block = dynamic_cast<CPlcFunctionBlock*>(type);
    if (block == nullptr) {
        InternalError(L"CAL without a function-block instance");
        return false;
    }
    const bool firmware = block->IsEmbedded();
    // POU kind 4 is a function, as AdrCallSlot also relies on. Within one, firmware blocks may be
    // called but generated blocks may not.
    if (!firmware && GetCurrentPOUKind() == 4) {
        InternalError(fmt::sprintf(L"function block %ls called inside a function", block->GetName()));
        return false;
    }
    // A pointer to a block can be called just through a dereference; without a pointer operator
    // the operand names the pointer itself.
    if (instance->GetTypeClass() == TYVAR_POINTER && operand->GetPointerOpr() == nullptr) {
        Error(CODEGEN_ERR_POINTER_TYPE, instance->GetName());
        return false;
    }
    int skip = -1;
    // Distance correction for the jump over the call. It is used with the ARM32 encoding; with a
    // PC offset of 4 (Thumb) JumpTarget gets 0 instead.
    const int pcAdjust = GetPCOffsetInBytes() - GetBranchInstructionLength();
    if (instr->IsConditional()) {
        if (!CheckConditionAccumulator())
            return false;
        // The condition is the BOOL in r0, and zero means false.
        if (!Emit(L"cmp %ls, #0", RegName(ArmR0)))
            return false;
        const bool thumb = GetPCOffsetInBytes() == 4;
        // The jump skips the call, so its test is the reverse of the condition: a plain
        // conditional call skips on zero (beq), a negated one on non-zero (bne). The target is not
        // known yet; the returned index lets JumpTarget fill it in after the call.
        skip = GetAssembler()->MemoJump(-1, instr->IsNegate() ? (thumb ? L"bne.w #%d" : L"bne #0x%06X")
                                                              : (thumb ? L"beq.w #%d" : L"beq #0x%06X"));
    } else if (instr->IsNegate()) {
        // A negation has a meaning just together with a condition.
        Error(CODEGEN_ERR_MODIFIER);
        return false;
    }
    // Kept because loading the instance address may change the accumulator type; it is set back
    // after the registers are popped.
    const int accType = GetAccumulatorType();
    // The accumulator outlives the call: both words of an LREAL.
    const std::vector<int> kept =
        accType == TYVAR_LREAL ? std::vector<int>{ArmR0, ArmR1, m_idxReg} : std::vector<int>{ArmR0, m_idxReg};
    bool ok = PushMultipleRegisters(kept);
    if (firmware) {
        // A firmware block takes its instance address as a C argument, so no target variable is
        // given here, in contrast to the _IDX of a generated block.
        ok = ok && LoadAddr(operand, nullptr);
        ok = ok && CallCFunction(block->GetName());
    } else {
        // The block finds its instance in _IDX.
        ok = ok && LoadAddr(operand, m_idxVar.get());
        // The callee's address is not known yet, so the branch is recorded under the block's name.
        // The start value is the PC offset less 4: 0 on Thumb, 4 on ARM32.
        ok = ok && AddAsmUnresolved(block->GetName(), L"bl #%d", GetPCOffsetInBytes() - 4) >= 0;
    }
    // Popped even after a failure, to match the push above.
    ok = PopMultipleRegisters(kept) && ok;
    SetAccumulatorType(accType);
    // The target lies behind the pop. The skipping path has not pushed anything, so landing before
    // the pop would take foreign words off the stack.
    if (skip >= 0)
        ok = GetAssembler()->JumpTarget(skip, true, GetPCOffsetInBytes() == 4 ? 0 : pcAdjust) && ok;
    return ok;
}

// Expands a standard function in place or calls a firmware routine or POU. For a call the stack is
// built in a fixed order: room for a STRING or structure result, then the parameter frame, then
// the parameters from last to first; after the call the frame goes and the result room stays. The
// result is left in the accumulator.
bool CARMCodeGen::OpFCall()
{
    CPlcInstr* instr = GetCurrentInstr();
    const CPlcOprRef* callee = instr->GetOperand(0);
    auto* function = callee != nullptr ? dynamic_cast<CPlcFunction*>(callee->GetRefObj()) : nullptr;
    if (function == nullptr) {
        InternalError(L"function call without a function");
        return false;
    }
    // Standard functions are expanded here; firmware routines (also system functions) are called. A POU of the
    // project named like one (a library's own TANH) is called as the POU it is.
    const std::wstring upper = Upper(function->GetName());
    // The name comparison ignores case, because the callee's name was converted to upper case
    // above.
    for (const FunctionRow& row : kFunctions)
        if (function->IsSystemFunction() && upper == row.name) {
            // A structure or whole array in the accumulator is no input for any standard function.
            if (GetAccumulatorType() == TYVAR_DERIVED) {
                Error(CODEGEN_ERR_NO_STRING_CONVERSION, function->GetName());
                return false;
            }
            return StandardFunction(*instr, upper);
        }
    // A system function without a table row can still be called if it is a firmware routine;
    // otherwise there is nothing to generate.
    if (function->IsSystemFunction() && !function->IsEmbedded()) {
        InternalError(fmt::sprintf(L"standard function %ls is not in the table", function->GetName()));
        return false;
    }
    const int accType = GetAccumulatorType();
    if (accType == TYVAR_UNDEF) {
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    }
    const bool firmware = function->IsEmbedded();
    // Gives the callee's formals their registers and offsets. It must run before GetParamAreaSize
    // and before PassParameter reads a formal's address.
    if (!GetAddressGen()->FunctionAllocation(function, false)) {
        GetAddressGen()->ReportError(function->GetName(), &instr->GetSourceRef());
        return false;
    }
    bool ok = true;
    // A REAL accumulator in s0 moves to r0, since the parameter code below works with core
    // registers.
    if (OnVfpDataPath())
        ok = Emit(L"fmrs r0, s0");
    // From here the accumulator counts as held in r0. The flag is cleared once the result has been
    // put in its place.
    m_accMoved = true;
    // A function keeps its result in _ADRCALL; the call must not lose it. It goes to a slot of the
    // function's own frame, outside the parameter frame and the result area of the callee.
    const bool saveAdrCall = GetCurrentPOUKind() == 4;
    if (saveAdrCall)
        ok = ok && AdrCallSlot(true);
    CPlcVar* result = function->GetResultVar();
    // Without a result variable the declared return type decides.
    const int resultType = result != nullptr ? result->GetTypeClass() : function->GetReturnType().GetTypeClass();
    // A STRING or structure result: room on the stack, above the parameter frame, until it is stored.
    const bool resultInFrame = !firmware && (resultType == TYVAR_STRING || resultType == TYVAR_DERIVED);
    if (resultInFrame) {
        // A string needs its length plus one byte for the terminator: length 80 gives 81 bytes,
        // which StackAlign rounds up to 88.
        const long bytes = result == nullptr                 ? 0
                           : resultType == TYVAR_STRING ? result->GetStringLen() + 1
                                                        : GetAddressGen()->GetDataSize(result);
        const int size = CARMAddressGen::StackAlign(int(bytes));
        ok = ok && AddImmediate(ArmSp, ArmSp, -size, m_tmpReg);
        // This room outlives the call, so its size is added to the pending count, by which it can
        // be released after the result has been stored.
        SetPendingStringBytes(GetPendingStringBytes() + size);
    }
    // Rounded to a multiple of 8, so 12 bytes of parameters take a 16-byte frame. A callee without
    // a parameter area gets no frame.
    const int frame = CARMAddressGen::StackAlign(function->GetParamAreaSize());
    if (frame > 0)
        ok = ok && CreateParameterFrame(frame);
    // The inputs, then a generated function's in-outs (by the addresses of the caller's variables).
    std::vector<CPlcVar*> formals;
    // The position in this list is also the operand number. Operand 0 names the callee, so formal
    // 0 takes the accumulator and formal 1 takes operand 1.
    if (firmware)
        for (CPlcObject* o : function->GetParameters())
            formals.push_back(static_cast<CPlcVar*>(o));
    else
        formals = plc::CallFormals(*function);
    // Register parameters wait on the stack until all are evaluated: evaluating one may call a firmware
    // routine (a conversion, an exchange variable), which is free to change r1 to r3.
    m_heldParams.clear();
    // Last to first, so that r0 with the first actual is used up last. Three formals run as 2, 1,
    // 0 and an empty list runs not at all. Stack parameters that follow register parameters are
    // also stored before a held push moves _SP.
    for (std::size_t i = formals.size(); ok && i-- > 0;)
        ok = PassParameter(*function, *formals[i], i, accType);
    // Popped in the reverse order of the pushes: r3, r2 pushed come back as r2, r3. This also
    // brings _SP back to the start of the parameter frame, where the callee expects it.
    for (auto it = m_heldParams.rbegin(); ok && it != m_heldParams.rend(); ++it)
        ok = PopRegister(*it);
    m_heldParams.clear();
    // Firmware calls take their stack parameters where the frame put them: nothing may be pushed now.
    RegCleanSaveList();
    // Raised just while the call is emitted, to show that _ADRCALL already has its copy in the
    // frame.
    m_adrCallSaved = saveAdrCall;
    if (firmware)
        ok = ok && CallCFunction(function->GetName());
    else
        ok = ok && AddAsmUnresolved(function->GetName(), L"bl #%d", GetPCOffsetInBytes() - 4) >= 0;
    m_adrCallSaved = false;
    // A REAL result comes back in r0 and goes to s0, where the VFP code keeps the accumulator.
    if (m_useVfp && resultType == TYVAR_REAL)
        ok = ok && Emit(L"fmsr s0, r0");
    m_accMoved = false;
    // Must come before the result address is taken: with the frame gone, _SP points at the result
    // room reserved before it.
    if (frame > 0)
        ok = ok && DestroyParameterFrame(frame);
    SetAccumulatorType(resultType);
    // The accumulator of a STRING or structure result is its address, here the start of the room
    // on the stack.
    if (resultInFrame)
        ok = ok && Emit(L"mov %ls, _SP", RegName(ArmR0));
    if (saveAdrCall)
        ok = ok && AdrCallSlot(false);
    return ok;
}

// Saves or reloads _ADRCALL in a slot below the current function's locals, addressed from _FP so
// that pushes and frames made for the call do not matter. With a far slot _TMP is overwritten.
bool CARMCodeGen::AdrCallSlot(bool save)
{
    auto* function = dynamic_cast<CPlcFunction*>(GetCurrentPOU());
    if (function == nullptr) {
        InternalError(L"no function frame for _ADRCALL");
        return false;
    }
    // With 20 bytes of locals the aligned size is 24 and the slot lies at -32.
    const int offset = -(CARMAddressGen::StackAlign(function->GetLocalAreaSize()) + 8);
    const wchar_t* op = save ? L"str" : L"ldr";
    // A negative immediate offset is used down to -255. Aligned locals of 240 bytes give -248 and
    // fit; 248 give -256 and take the way through _TMP.
    if (offset >= -255)
        return Emit(L"%ls _ADRCALL, [_FP, #%d]", op, offset);
    // The negative offset is loaded as its 32-bit two's complement, so adding it to _FP wraps
    // round to the address below.
    return LoadAddressInReg(m_tmpReg, std::uint32_t(offset)) && Emit(L"%ls _ADRCALL, [_FP, +_TMP]", op);
}

// Passes one actual to its formal. In-outs go first, then the type checks, then arrays, firmware
// strings and arrays by address, copies of structures and strings, and last the scalars. For a
// later parameter r0 must come out unchanged, because it still holds the first actual.
bool CARMCodeGen::PassParameter(CPlcFunction& function, CPlcVar& formal, std::size_t index, int accType)
{
    CPlcInstr* instr = GetCurrentInstr();
    const bool firmware = function.IsEmbedded();
    if (!firmware && plc::IsInOutFormal(formal))
        return PassInOut(formal, index, accType);
    const int ft = formal.GetTypeClass();
    // Operand 0 is the callee, so the first actual has no operand of its own.
    const CPlcOprRef* operand = index == 0 ? nullptr : instr->GetOperand(index);
    const CPlcVar* actual = index == 0 ? GetAccumulator() : (operand != nullptr ? operand->GetVar() : nullptr);
    if (actual == nullptr) {
        InternalError(fmt::sprintf(L"%ls: parameter %ls without an actual", function.GetName(), formal.GetName()));
        return false;
    }
    // The type OpFCall noted before any parameter was evaluated, not the current accumulator type,
    // which loads may have changed.
    const int at = index == 0 ? accType : actual->GetTypeClass();
    const bool constant = index == 0 ? m_immediateConst : actual->IsConstant();
    // Strings and numbers are not converted into each other here, in either direction; the program
    // has to call a conversion function.
    if (ft == TYVAR_STRING && at != TYVAR_STRING) {
        Error(ARMGEN_ERR_NUMBER_TO_STRING, formal.GetName());
        return false;
    }
    if (at == TYVAR_STRING && ft != TYVAR_STRING) {
        Error(ARMGEN_ERR_STRING_TO_NUMBER, formal.GetName());
        return false;
    }
    // At most one warning per parameter, the first that fits: DINT into INT is narrower, REAL into
    // DINT has equal width but loses the fraction, DINT into UDINT changes the sign rule.
    // Constants are left out.
    if (ft != TYVAR_STRING && ft != TYVAR_DERIVED && at != TYVAR_DERIVED && !constant) {
        if (Bits(ft) < Bits(at))
            Warning(CODEGEN_WARN_NARROWER_PARAMETER, formal.GetName());
        else if ((at == TYVAR_REAL || at == TYVAR_LREAL) && ft != TYVAR_REAL && ft != TYVAR_LREAL)
            Warning(ARMGEN_WARN_REAL_INTO_INTEGER, formal.GetName());
        else if (CPlcType::HasSign(at) && !CPlcType::HasSign(ft) && ft != TYVAR_REAL && ft != TYVAR_LREAL)
            Warning(ARMGEN_WARN_SIGNED_INTO_UNSIGNED, formal.GetName());
        else if (!CPlcType::HasSign(at) && CPlcType::HasSign(ft) && at != TYVAR_REAL && at != TYVAR_LREAL)
            Warning(ARMGEN_WARN_UNSIGNED_INTO_SIGNED, formal.GetName());
    }
    const CPlcAddr& place = formal.GetAddr();
    const int offset = place.GetOffset();
    // A generated function gets its own copy of an array: from the address in the accumulator for
    // the first actual, element by element for a later one.
    if (!firmware && formal.IsArray() && ft != TYVAR_STRING) {
        if (index == 0)
            return PassWholeArray(formal);
        return PassMatrixParams(formal, *operand);
    }
    // The first address is already in r0, so it is stored in the frame or moved to its register,
    // with nothing to emit if that register is r0.
    if (firmware && (ft == TYVAR_STRING || formal.IsArray())) {
        // By address.
        if (index == 0)
            return !place.IsInRegister()
                       ? PushParameter(ArmR0, -1, offset)
                       : place.GetRegister() == ArmR0 || Emit(L"mov %ls, r0", RegName(place.GetRegister()));
        // The load may set the accumulator type, although the accumulator itself is still waiting
        // in r0. The same save and restore surrounds the other operand loads.
        const int saved = GetAccumulatorType();
        bool ok = LoadAddr(operand, m_tempVar.get());
        SetAccumulatorType(saved);
        return ok && PlaceParameter(place, m_tmpReg, -1, offset);
    }
    if (ft == TYVAR_DERIVED && !firmware) {
        // A copy of the structure in the callee's parameter frame.
        if (at != TYVAR_DERIVED) {
            Error(CODEGEN_ERR_NO_STRING_CONVERSION, formal.GetTypeName());
            return false;
        }
        const long size = GetAddressGen()->GetDataSize(&formal);
        // CopyBytes and the address calculation use these registers. The push moves _SP down by
        // 16, hence the 16 added to the offset below: a formal at 8 is reached at 24.
        bool ok = PushMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3});
        // The copy reads from the address in r0. For the first actual it is there already; a later
        // one is loaded through _TMP.
        if (index != 0) {
            const int saved = GetAccumulatorType();
            ok = ok && Load(operand, m_tempVar.get(), nullptr) && Emit(L"mov r0, _TMP");
            SetAccumulatorType(saved);
        }
        // The destination goes to r12, with r1 as scratch, which the push has saved.
        ok = ok && AddImmediate(ArmPtr, ArmSp, offset + 16, ArmR1);
        ok = ok && CopyBytes(size, false);
        return PopMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3}) && ok;
    }
    if (ft == TYVAR_STRING) {
        // A copy of the string in the callee's parameter frame.
        if (actual->IsFunctionAccess()) {
            Error(ARMGEN_ERR_FUNCTION_ACCESS, actual->GetName());
            return false;
        }
        const int length = formal.GetStringLen();
        bool takesDeclared = false;
        // GetStringCopyRoutine also sets takesDeclared; with strncpy it stays false.
        const std::wstring routine = IsStringOptModSupported() ? GetStringCopyRoutine(takesDeclared) : L"strncpy";
        bool ok = PushMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3});
        // The source address first (an operand may need r0..r3 itself while it is loaded).
        if (index != 0) {
            const int saved = GetAccumulatorType();
            ok = ok && Load(operand, m_tempVar.get(), nullptr);
            SetAccumulatorType(saved);
        } else {
            ok = ok && Emit(L"mov _TMP, r0");
        }
        // For a declared length of 80 the count is 80 if the firmware routine takes the declared
        // length, and 79 otherwise.
        const int maxLength = IsStringOptModSupported() && takesDeclared ? length : length - 1;
        // The argument order differs: the firmware routine takes the source in r0 and the
        // destination in r1, strncpy the destination first.
        const int source = IsStringOptModSupported() ? ArmR0 : ArmR1;
        const int destination = IsStringOptModSupported() ? ArmR1 : ArmR0;
        // Must come before the next line, which uses _TMP as scratch and would overwrite the
        // source address.
        ok = ok && Emit(L"mov %ls, _TMP", RegName(source));
        ok = ok && AddImmediate(destination, ArmSp, offset + 16, m_tmpReg);
        ok = ok && LoadHalfword(ArmR2, std::uint32_t(maxLength));
        ok = ok && CallCFunction(routine);
        return PopMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3}) && ok;
    }
    // A scalar: extended to the formal's type, then into its register or its place in the frame.
    bool ok = true;
    int reg = ArmR0;
    // A negative value means that there is no second word; an LREAL sets it in the branches below.
    int high = -1;
    if (index == 0) {
        // Loading the later parameters may have left another type, so the noted one is set before
        // the value is extended and, if still different, converted.
        SetAccumulatorType(accType);
        ok = ExtendAcc(&formal);
        if (ok && GetAccumulatorType() != ft && ft != TYVAR_DERIVED)
            ok = RegTypeConv(GetAccumulator(), m_secondAcc.get(), ft);
        if (ft == TYVAR_LREAL)
            high = ArmR1;
    } else {
        // Later actuals are evaluated in _TMP and _TMP1, which leaves r0 and r1 to the first
        // actual.
        const int saved = GetAccumulatorType();
        // An exchange variable is fetched through LoadExchangeVar; ReadIndex runs first because it
        // tells whether an index goes with it.
        if (actual->IsFunctionAccess()) {
            bool indexed = false;
            int shift = 0;
            std::int32_t constOffset = 0;
            ok = ReadIndex(operand, indexed, shift, constOffset) && LoadExchangeVar(*actual, m_tempVar.get(), indexed);
        } else {
            ok = Load(operand, m_tempVar.get(), m_temp1Var.get());
        }
        // The load leaves its type in Temp, which is compared with the formal's type here.
        if (ok && m_tempVar->GetTypeClass() != ft && ft != TYVAR_DERIVED)
            ok = RegTypeConv(m_tempVar.get(), m_temp1Var.get(), ft);
        SetAccumulatorType(saved);
        reg = m_tmpReg;
        if (ft == TYVAR_LREAL)
            high = m_tmp1Reg;
    }
    return ok && PlaceParameter(place, reg, high, offset);
}

// Puts a value where the callee expects it. Stack parameters go into the frame at once. Register
// parameters from _TMP are pushed and noted in m_heldParams, and OpFCall pops them into their
// registers just before the call.
bool CARMCodeGen::PlaceParameter(const CPlcAddr& place, int reg, int high, int offset)
{
    if (!place.IsInRegister())
        return PushParameter(reg, high, offset);
    if (place.GetRegister() == reg)
        return true;
    // A value in r0 is the first actual, which is handled last. No later evaluation can spoil the
    // target register, so it is moved directly.
    if (reg == ArmR0)
        return Emit(L"mov %ls, %ls", RegName(place.GetRegister()), RegName(reg));
    // The list must follow the order of the pushes, because OpFCall pops by reading it backwards.
    m_heldParams.push_back(place.GetRegister());
    return PushRegister(reg);
}

// Stores one element at _SP + offset, for PassMatrixParams. Far offsets take a scratch register,
// as in PushParameter.
bool CARMCodeGen::StoreInFrame(const wchar_t* mnemonic, int reg, int offset)
{
    // strh reaches 255 bytes on ARM32, the others 4095.
    const int reach = GetPCOffsetInBytes() == 8 && std::wstring(mnemonic) == L"strh" ? 255 : 4095;
    if (offset >= 0 && offset <= reach)
        return Emit(L"%ls %ls, [_SP, #%+d]", mnemonic, RegName(reg), offset);
    // The scratch register must differ from the one being stored. After its push the slot at 300
    // is reached at 308.
    const int scratch = reg == ArmR3 ? ArmR2 : ArmR3;
    bool ok = PushRegister(scratch) && LoadAddressInReg(scratch, std::uint32_t(offset + 8));
    ok = ok && Emit(L"%ls %ls, [_SP, +%ls]", mnemonic, RegName(reg), RegName(scratch));
    return PopRegister(scratch) && ok;
}

bool CARMCodeGen::PassInOut(const CPlcVar& formal, std::size_t index, int accType)
{
    // The caller's variable goes by its address into the in-out's slot of the frame: the first actual's address is
    // in the accumulator (the call's code put it there with ADDR), a later one's is taken here.
    const CPlcAddr& place = formal.GetAddr();
    if (index == 0) {
        // These are the types that the accumulator may have when it holds an address; anything
        // else means that no ADDR came before the call.
        if (accType != TYVAR_DWORD && accType != TYVAR_UDINT && accType != TYVAR_POINTER) {
            InternalError(
                fmt::sprintf(L"in-out %ls without the address of a variable in the accumulator", formal.GetName()));
            return false;
        }
        return PlaceParameter(place, ArmR0, -1, place.GetOffset());
    }
    const CPlcOprRef* operand = GetCurrentInstr()->GetOperand(index);
    if (operand == nullptr) {
        InternalError(fmt::sprintf(L"in-out %ls without an actual", formal.GetName()));
        return false;
    }
    // The address goes to _TMP, so the first actual in r0 survives, and the accumulator type is
    // put back.
    const int saved = GetAccumulatorType();
    const bool ok = LoadAddr(operand, m_tempVar.get());
    SetAccumulatorType(saved);
    return ok && PlaceParameter(place, m_tmpReg, -1, place.GetOffset());
}

bool CARMCodeGen::PassWholeArray(const CPlcVar& formal)
{
    // The first actual is in the accumulator: the address of a whole array of the formal's type.
    const long size = GetAddressGen()->NumBytes(&formal);
    // The byte count of the array in the accumulator must equal the formal's exactly, since
    // CopyBytes runs over the formal's full size. An empty size is refused as well.
    if (GetAccumulatorType() != TYVAR_DERIVED || m_accArrayBytes != size || size <= 0) {
        InternalError(
            fmt::sprintf(L"array parameter %ls from an accumulator that holds no array of its type", formal.GetName()));
        return false;
    }
    // The copy is addressed from _SP, which works just for a formal inside the parameter frame.
    if (!formal.GetAddr().IsBaseRelative()) {
        CodeGenInternalError(fmt::sprintf(L"array parameter %ls is not in the parameter frame", formal.GetName()));
        return false;
    }
    // As a structure parameter is copied: r12 the formal's place in the frame below the four saved registers.
    bool ok = PushMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3});
    ok = ok && AddImmediate(ArmPtr, ArmSp, formal.GetAddr().GetOffset() + 16, ArmR1);
    // The source is still in r0, which the push did not change. WholeWords decides from the formal
    // and the size whether words can be copied.
    ok = ok && CopyBytes(size, WholeWords(formal, size));
    return PopMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3}) && ok;
}

// Emits a load and a store for each element of the formal, so the code grows with the array. The
// elements pass through _TMP, and the accumulator stays as it is.
bool CARMCodeGen::PassMatrixParams(const CPlcVar& formal, const CPlcOprRef& actualOperand)
{
    // The callee finds the array's elements in its parameter frame, in the formal's layout: each element
    // of the actual that the formal also has, zeros for the others.
    const CPlcVar* actual = actualOperand.GetVar();
    // The size of one element, in contrast to NumBytes in PassWholeArray. It selects the store
    // instruction; sizes other than 1, 2 and 4 are refused.
    const long size = GetAddressGen()->GetDataSize(&formal);
    const wchar_t* mnemonic = size == 1 ? L"strb" : size == 2 ? L"strh" : size == 4 ? L"str" : nullptr;
    const CVarDims& fd = formal.GetDims();
    if (actual == nullptr || mnemonic == nullptr || fd.GetNumDims() > 3 || formal.GetTypeClass() == TYVAR_LREAL) {
        InternalError(fmt::sprintf(L"array parameter %ls", formal.GetName()));
        return false;
    }
    if (!formal.GetAddr().IsBaseRelative()) {
        CodeGenInternalError(fmt::sprintf(L"array parameter %ls is not in the parameter frame", formal.GetName()));
        return false;
    }
    // The actual may have other bounds and another element size than the formal, so its own
    // dimensions and size are used to read it.
    const CVarDims& ad = actual->GetDims();
    const int dims = fd.GetNumDims();
    const long actualSize = GetAddressGen()->GetDataSize(actual);
    const int saved = GetAccumulatorType();
    // Owns the subscript constants. The index references hold plain pointers to them, so they must
    // live until the loads are done.
    std::vector<std::unique_ptr<CPlcVar>> constants;
    bool ok = true;
    for (int e = formal.GetNumElems() - 1; ok && e >= 0; --e) {
        // The element's subscripts in the formal, and whether the actual has it.
        int rest = e;
        // Splits the element number into subscripts, the last dimension running fastest: in a 2 by
        // 3 formal, element 4 gives 4 % 3 = 1 and then 1 % 2 = 1, so [1][1]. Three places suffice
        // because more dimensions were refused above.
        int sub[3] = {0, 0, 0};
        for (int d = dims - 1; d >= 0; --d) {
            sub[d] = rest % fd.GetArrayDim(d);
            rest /= fd.GetArrayDim(d);
        }
        // With a different number of dimensions no element matches, and the whole formal is filled
        // with zeros.
        bool present = ad.GetNumDims() == dims;
        // Each subscript must also lie within the actual: of a formal with 4 elements and an
        // actual with 3, element 3 becomes zero.
        for (int d = 0; d < dims && present; ++d)
            present = sub[d] < ad.GetArrayDim(d);
        if (present) {
            CPlcOprRef element(actualOperand);
            // Strides follow the actual's bounds, not the formal's: for a 2 by 5 actual they are 1
            // for the last and 5 for the first dimension, so [1][1] reads its element 6.
            long stride = 1;
            std::vector<CPlcIndexRef*> indexes(std::size_t(dims), nullptr);
            for (int d = dims - 1; d >= 0; --d) {
                constants.push_back(Constant(L"DINT", sub[d]));
                indexes[std::size_t(d)] = new CPlcIndexRef(constants.back().get(), constants.back()->GetName(),
                                                           ad.GetArrayDim(d), int(stride), int(stride * actualSize));
                indexes[std::size_t(d)]->SetLevel(int(actualOperand.GetMemberPath().size()));
                stride *= ad.GetArrayDim(d);
            }
            // The strides were worked out from the last dimension to the first, but the indexes
            // are attached in the order of the dimensions.
            for (CPlcIndexRef* index : indexes)
                element.AddIndex(index);
            ok = Load(&element, m_tempVar.get(), nullptr);
            if (ok && m_tempVar->GetTypeClass() != formal.GetTypeClass())
                ok = RegTypeConv(m_tempVar.get(), nullptr, formal.GetTypeClass());
        } else {
            ok = Emit(L"mov _TMP, #0");
        }
        // The place follows the formal's layout: element 4 of a 2-byte type lies 8 bytes behind
        // the start of the array.
        ok = ok && StoreInFrame(mnemonic, m_tmpReg, formal.GetAddr().GetOffset() + int(e * size));
    }
    SetAccumulatorType(saved);
    return ok;
}

// Finds the row for the name and hands over to the routine for its kind. The first input is in the
// accumulator, further inputs are operands from number 1 on, and the result is left in the
// accumulator.
bool CARMCodeGen::StandardFunction(CPlcInstr& instr, const std::wstring& name)
{
    const FunctionRow* row = nullptr;
    for (const FunctionRow& r : kFunctions)
        if (name == r.name)
            row = &r;
    if (row == nullptr) {
        InternalError(fmt::sprintf(L"standard function %ls is not in the table", name));
        return false;
    }
    const int acc = GetAccumulatorType();
    switch (row->kind) {
    case Fnz::Cast: {
        // The count includes operand 0, the function's name. One input, in the accumulator,
        // therefore means 1 operand, and two inputs mean 2.
        if (!GetNumOperands(1))
            return false;
        if (row->type == TYVAR_DERIVED)
            return false;
        if (acc == TYVAR_UNDEF) {
            Error(CODEGEN_ERR_NO_ACCUMULATOR);
            return false;
        }
        // The conversion itself warns nothing: the program asked for it.
        return RegTypeConv(GetAccumulator(), m_secondAcc.get(), row->type);
    }
    case Fnz::Not:
        if (!GetNumOperands(1))
            return false;
        // Inverting bits makes sense for integers, bit strings and BOOL, not for floating-point
        // values or pointers.
        if (acc == TYVAR_REAL || acc == TYVAR_LREAL) {
            Error(ARMGEN_ERR_FLOAT_ACCUMULATOR);
            return false;
        }
        if (acc == TYVAR_POINTER) {
            Error(CODEGEN_ERR_POINTER_TYPE);
            return false;
        }
        return NegRegister(GetAccumulator());
    case Fnz::Math1:
        if (!GetNumOperands(1))
            return false;
        return MathRoutine(instr, name, acc == TYVAR_LREAL ? L"_LREAL" : L"", false);
    case Fnz::Math2: {
        if (!GetNumOperands(2))
            return false;
        const CPlcVar* second = instr.GetOperand(1) != nullptr ? instr.GetOperand(1)->GetVar() : nullptr;
        // One LREAL input is enough to select the LREAL routine.
        const bool lreal = acc == TYVAR_LREAL || (second != nullptr && second->GetTypeClass() == TYVAR_LREAL);
        return MathRoutine(instr, name, lreal ? L"_LREAL" : L"", true);
    }
    case Fnz::Embedded:
        return CallEmbeddedOp(name, row->params, row->type, true);
    case Fnz::ToString:
        // The accumulator type selects the routine: one for REAL and LREAL, one for integers, BOOL
        // and TIME. Other types have no text form here.
        if (acc == TYVAR_REAL || acc == TYVAR_LREAL)
            return CallEmbeddedOp(L"REAL_TO_STRING", row->params, row->type, true);
        if (CPlcType::IsInteger(acc) || acc == TYVAR_BOOL || acc == TYVAR_TIME)
            return CallEmbeddedOp(L"INT_TO_STRING", row->params, row->type, true);
        Error(CODEGEN_ERR_NO_STRING_CONVERSION, CPlcType::GetTypeName(acc));
        return false;
    case Fnz::Abs:
        return GetNumOperands(1) && CalcAbs();
    case Fnz::Shift:
        if (!GetNumOperands(2))
            return false;
        // The flags are rotate and left: ROL passes true and true, SHR passes false and false.
        return ShiftRotate(instr.GetOperand(1), name == L"ROL" || name == L"ROR", name == L"SHL" || name == L"ROL");
    case Fnz::Select:
        // SEL and LIMIT have exactly three inputs, the first of them in the accumulator.
        if (name == L"SEL" || name == L"LIMIT") {
            if (!GetNumOperands(3))
                return false;
            return name == L"SEL" ? DoSelect(instr.GetOperand(1), instr.GetOperand(2))
                                  : DoLimit(instr.GetOperand(1), instr.GetOperand(2));
        }
        // MUX, MAX and MIN take any number of inputs, but at least one operand besides the
        // accumulator.
        if (GetNumOperands() < 2) {
            Error(CODEGEN_ERR_PARAMETER_COUNT, name);
            return false;
        }
        return name == L"MUX" ? DoMux(instr) : GetMinMax(instr, name == L"MAX");
    }
    return false;
}

// Brings the inputs into the argument registers, converts them to a common floating-point type and
// calls the routine; a result of type REAL goes back to s0 when VFP is used. MOD shares the
// loading of the operands but keeps integers and calls its own routines.
bool CARMCodeGen::MathRoutine(CPlcInstr& instr, const std::wstring& name, const std::wstring& suffix, bool two)
{
    int acc = GetAccumulatorType();
    if (acc == TYVAR_UNDEF) {
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    }
    bool ok = true;
    const bool vfp = OnVfpDataPath();
    // The routine takes its argument in r0, so a REAL accumulator leaves s0 first.
    if (vfp)
        ok = Emit(L"fmrs r0, s0");
    m_accMoved = vfp;
    if (acc == TYVAR_BOOL) {
        Error(CODEGEN_ERR_BOOL_ACCUMULATOR);
        return false;
    }
    if (acc == TYVAR_POINTER) {
        Error(CODEGEN_ERR_POINTER_TYPE);
        return false;
    }
    const bool mod = name == L"MOD";
    // An integer input becomes REAL, or LREAL if the suffix asks for it, with a warning. acc is
    // read again because the steps below depend on the new type.
    if (!mod && acc != TYVAR_REAL && acc != TYVAR_LREAL) {
        Warning(CODEGEN_WARN_REAL_CONVERSION);
        ok = ok && RegTypeConv(GetAccumulator(), m_secondAcc.get(), suffix.empty() ? TYVAR_REAL : TYVAR_LREAL);
        acc = GetAccumulatorType();
    }
    // SIN becomes SIN or SIN_LREAL with the firmware's mathematical module and _do_sin without it.
    // For MOD the name is not used, since its call is made in the branch below.
    std::wstring routine;
    if (IsMathOptModSupported())
        routine = name + suffix;
    else if (!two || name == L"POW" || name == L"ATAN2")
        routine = L"_do_" + Lower(name);
    else
        routine = Lower(name);
    if (two) {
        const CPlcOprRef* operand = instr.GetOperand(1);
        const CPlcVar* second = operand != nullptr ? operand->GetVar() : nullptr;
        if (second == nullptr) {
            InternalError(fmt::sprintf(L"%ls without its second operand", name));
            return false;
        }
        // An LREAL accumulator fills r0 and r1, so the second operand goes to r2 and r3; otherwise
        // it goes to r1.
        auto low = RegisterVariable(acc == TYVAR_LREAL ? ArmR2 : ArmR1, TYVAR_UDINT);
        auto high = RegisterVariable(ArmR3, TYVAR_UDINT);
        const int saved = GetAccumulatorType();
        ok = ok && Load(operand, low.get(), high.get());
        SetAccumulatorType(saved);
        // Read after the load, since the register variable was created as UDINT and the operand's
        // own type is needed.
        const int st = low->GetTypeClass();
        if (!mod && st == TYVAR_REAL && m_useVfp && !m_accMoved)
            ok = ok && Emit(L"fmrs %ls, %ls", RegName(low->GetAddr().GetRegister()),
                            RegName(low->GetAddr().GetRegister(), true));
        else if (!mod && st != acc) {
            Warning(CODEGEN_WARN_OPERAND_CONVERTED);
            // Both arguments must have one type: in POW with a REAL accumulator, an operand of
            // DINT 3 becomes 3.0.
            ok = ok && RegTypeConv(low.get(), high.get(), acc);
        }
        if (mod) {
            // One signed operand is enough to select the signed routine. The result stays in r0
            // and needs no move to s0.
            ok = ok && ((CPlcType::HasSign(acc) || CPlcType::HasSign(st)) ? CallModFunction() : CallUIntModFunction());
            m_accMoved = false;
            return ok;
        }
    }
    ok = ok && CallCFunction(routine);
    m_accMoved = false;
    if (vfp || (m_useVfp && acc == TYVAR_REAL))
        ok = ok && Emit(L"fmsr s0, r0");
    return ok;
}

// Calls a routine of the firmware module with up to four one-word arguments in r0 to r3. It lists
// the actuals, checks them against the prototype, loads them from the last to the second and
// calls. functionCall tells whether operand 0 is the function's name or already an actual.
bool CARMCodeGen::CallEmbeddedOp(const std::wstring& name, int count, int resultType, bool functionCall)
{
    CPlcInstr* instr = GetCurrentInstr();
    const PLCOP_FUNTYPESDEF* prototype = EmbeddedModule_GetFunctionPrototype(name);
    if (prototype == nullptr) {
        Error(CODEGEN_ERR_UNKNOWN_ROUTINE, name);
        return false;
    }
    bool takesDeclared = false;
    const std::wstring copyRoutine = GetStringCopyRoutine(takesDeclared);
    // Actuals: the accumulator, then operands (or the constants the routine takes).
    std::vector<const CPlcVar*> actuals{GetAccumulator()};
    // Runs parallel to actuals, and the position in both is the argument's register number. The
    // accumulator has no operand reference, hence the null in front.
    std::vector<const CPlcOprRef*> operands{nullptr};
    // These two own what the routine is passed beyond the program's operands. The other lists hold
    // plain pointers, so the objects must live until the loads below are done.
    std::vector<std::unique_ptr<CPlcVar>> made;
    std::vector<std::unique_ptr<CPlcOprRef>> madeRefs;
    auto addConstant = [&](const wchar_t* type, std::int32_t value) {
        made.push_back(Constant(type, value));
        madeRefs.push_back(std::make_unique<CPlcOprRef>(made.back().get(), made.back()->GetName()));
        actuals.push_back(made.back().get());
        operands.push_back(madeRefs.back().get());
    };
    // The copy routine takes the source from the accumulator, then the destination and the largest
    // length: for a string of 80 either 80 or 79, as the routine counts.
    if (!copyRoutine.empty() && name == copyRoutine) {
        const CPlcOprRef* destination = instr->GetOperand(functionCall ? 1 : 0);
        if (destination == nullptr || destination->GetVar() == nullptr) {
            InternalError(L"string copy without a destination");
            return false;
        }
        actuals.push_back(destination->GetVar());
        operands.push_back(destination);
        const int length = destination->GetVar()->GetStringLen();
        addConstant(L"UINT", takesDeclared ? length : length - 1);
    } else if (name == L"INT_TO_STRING" || name == L"REAL_TO_STRING") {
        // The routine learns from this code which type the accumulator has.
        addConstant(L"USINT", GetAccumulatorType());
        const CPlcOprRef* format = instr->GetOperand(1);
        if (Upper(instr->GetText()).find(L"TO_STRINGFORMAT") != std::wstring::npos && format != nullptr &&
            format->GetVar() != nullptr) {
            actuals.push_back(format->GetVar());
            operands.push_back(format);
        } else {
            // The routine's default format: no format text (0).
            addConstant(L"UDINT", 0);
            // Typed as a string so that it can stand for the format parameter and reach the branch
            // below that loads 0 for it.
            made.back()->SetType(CPlcType(TYVAR_STRING));
        }
    } else {
        // A function call's first operand names the function; an operator's operands are all actuals.
        for (std::size_t i = functionCall ? 1 : 0; i < instr->GetNumOperands(); ++i) {
            const CPlcOprRef* o = instr->GetOperand(i);
            actuals.push_back(o != nullptr ? o->GetVar() : nullptr);
            operands.push_back(o);
        }
        // The operator closing a parenthesis finds its operand in Temp.
        if (!functionCall && instr->GetNumOperands() == 0 && m_tempVar != nullptr) {
            madeRefs.push_back(std::make_unique<CPlcOprRef>(m_tempVar.get(), m_tempVar->GetName()));
            actuals.push_back(m_tempVar.get());
            operands.push_back(madeRefs.back().get());
        }
        // The count includes the accumulator: CONCAT has 2, one string in r0 and one operand. Four
        // is the limit because the arguments go into r0 to r3.
        const int n = int(actuals.size());
        if (n != count || n < 1 || n > 4) {
            Error(CODEGEN_ERR_PARAMETER_COUNT, name);
            return false;
        }
    }
    if (actuals.size() > 4) {
        Error(CODEGEN_ERR_PARAMETER_COUNT, name);
        return false;
    }
    // A missing operand was entered as null above and must be caught before the check and the
    // loads use it.
    for (const CPlcVar* a : actuals)
        if (a == nullptr) {
            Error(CODEGEN_ERR_BAD_ACTUAL, name);
            return false;
        }
    // Raised for the duration of the check and false afterwards, whatever it was before.
    m_immediateConst = true;
    const bool fits = CheckActualVsFormalParams(prototype, actuals);
    m_immediateConst = false;
    if (!fits) {
        Error(ARMGEN_ERR_PARAMETERS, name);
        return false;
    }
    // The registers the arguments will overwrite: three actuals save r1 and r2. r0 is left out
    // because the result comes back in it.
    std::vector<int> saved;
    for (std::size_t r = 1; r < actuals.size(); ++r)
        saved.push_back(int(r));
    bool ok = saved.empty() || PushMultipleRegisters(saved);
    const int accType = GetAccumulatorType();
    // Argument i goes into register i, from the last down to 1; r0 keeps the accumulator
    // meanwhile.
    for (std::size_t i = actuals.size(); ok && i-- > 1;) {
        // 0 means that the prototype gives no type for this position; then there is neither a
        // warning nor a conversion.
        const std::uint32_t formalType =
            prototype->paramTypes != nullptr && i < prototype->paramCount ? prototype->paramTypes[i] : 0;
        auto reg = RegisterVariable(int(i), TYVAR_UDINT);
        const CPlcVar* a = actuals[i];
        const int at = a->GetTypeClass();
        if (formalType != 0 && at != TYVAR_STRING && int(formalType) != TYVAR_STRING &&
            (Bits(int(formalType)) < Bits(at) ||
             (Bits(int(formalType)) == Bits(at) && at == TYVAR_REAL && formalType != TYVAR_REAL)))
            Warning(CODEGEN_WARN_NARROWER_PARAMETER, name);
        // A string the generator passes as a constant is the routine's default: no text (0).
        if (at == TYVAR_STRING && a->IsConstant() && !a->GetAddr().IsAllocated())
            ok = LoadConst(0, TYVAR_UDINT, 32, int(i));
        else
            ok = Load(operands[i], reg.get(), nullptr);
        // The load may have changed the type, which still has to describe the value in r0.
        SetAccumulatorType(accType);
        // Integers and REAL are converted to what the prototype asks for: DINT 3 for a REAL
        // parameter is passed as 3.0.
        if (ok && formalType == TYVAR_REAL && CPlcType::IsInteger(reg->GetTypeClass()))
            ok = RegTypeConv(reg.get(), nullptr, TYVAR_REAL);
        else if (ok && reg->GetTypeClass() == TYVAR_REAL && formalType != 0 && CPlcType::IsInteger(int(formalType)))
            ok = RegTypeConv(reg.get(), nullptr, int(formalType));
    }
    // The accumulator is the first parameter.
    const std::uint32_t firstType =
        prototype->paramTypes != nullptr && prototype->paramCount > 0 ? prototype->paramTypes[0] : 0;
    // Only now does a REAL accumulator move from s0 to r0, after the other arguments are in their
    // registers.
    if (ok && OnVfpDataPath())
        ok = Emit(L"fmrs r0, s0");
    if (ok && firstType == TYVAR_REAL && CPlcType::IsInteger(accType))
        ok = RegTypeConv(GetAccumulator(), nullptr, TYVAR_REAL);
    ok = ok && CallCFunction(name);
    // Restores the caller's r1 to r3 as far as they were saved; the result in r0 is not touched.
    if (!saved.empty())
        ok = PopMultipleRegisters(saved) && ok;
    SetAccumulatorType(resultType);
    return ok;
}
