/*
 * Generates ARM32 or Thumb-2 code for PLC programs, functions and function blocks, instruction by
 * instruction. GenerateInstruction finds the handler in kDispatch, the handler emits symbolic
 * assembler lines, and GetAsmCode closes the instruction. The Init and End methods come in pairs,
 * as EndFunction puts back parameter addresses that InitFunction rewrites. The accumulator is
 * bound to r0 and its type is tracked between instructions. Literals gather until
 * BeforeInstructionGeneration or the end of a block writes them, and StartBlock reports any still
 * waiting. EndProgram can also replay instructions that a debug hook displaced.
 */
#include "QeArmBackend/codegen/ARMCodeGen.h"

#include <algorithm>
#include <cwctype>
#include <iterator>
#include <regex>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeArmBackend/codegen/ARMRealDebug.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/AllocRealInitValuePolicy.h"
#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/MessageRows.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

// SetErrorManager merges these rows into the message table, and GetArmErrTab hands out the same
// array. The class letter G must match the one that Error and Warning pass, or a reported number
// finds no text here.
const PLCERR_TAB g_armRows[] = {
    {PLCERR_MAKECODE(1793, 'G'), L"Operation not allowed on real"},
    {PLCERR_MAKECODE(1794, 'G'), L"Invalid index for variable accessible through function"},
    {PLCERR_MAKECODE(1795, 'G'), L"Using a boolean index to access an element of array"},
    {PLCERR_MAKECODE(1796, 'G'), L"Writing a real value into an integer variable"},
    {PLCERR_MAKECODE(1797, 'G'), L"Writing a signed value into an unsigned variable"},
    {PLCERR_MAKECODE(1798, 'G'), L"Writing an unsigned value into a signed variable"},
    {PLCERR_MAKECODE(1799, 'G'), L"Converting a string into a number"},
    {PLCERR_MAKECODE(1800, 'G'), L"Converting a number into a string"},
    {PLCERR_MAKECODE(1801, 'G'), L"Does not support float accumulator"},
    {PLCERR_MAKECODE(1802, 'G'), L"Error while extending operand(s)"},
    {PLCERR_MAKECODE(1803, 'G'), L"Does not support boolean accumulator"},
    {PLCERR_MAKECODE(1804, 'G'), L"Branch higher of 32 MB"},
    {PLCERR_MAKECODE(1805, 'G'), L"Illegal reference to address of variable accessible through function"},
    {PLCERR_MAKECODE(1806, 'G'), L"Function result of type string requires store to variable"},
    {PLCERR_MAKECODE(1807, 'G'), L"Invalid access through function"},
    {PLCERR_MAKECODE(1808, 'G'), L"Illegal access to variable through function"},
    {PLCERR_MAKECODE(1809, 'G'), L"Two variables with the same handle"},
    {PLCERR_MAKECODE(1810, 'G'), L"Operation not allowed on a string"},
    {PLCERR_MAKECODE(1811, 'G'), L"Operation not allowed on a string or a real"},
    {PLCERR_MAKECODE(1812, 'G'), L"Invalid pointer arithmetic operation"},
    {PLCERR_MAKECODE(1813, 'G'), L"Comparison between a boolean and a non-boolean is not implemented"},
    {PLCERR_MAKECODE(1814, 'G'), L"Bad parameters specified or wrong parameters number"},
};

// Describes a fixed machine register as a variable, so that code taking a variable operand can
// also work on a scratch register. It is marked allocated because its place is already settled.
// The caller owns the returned object.
CPlcVar* RegisterVar(const wchar_t* name, int reg, int type)
{
    auto* var = new CPlcVar(name);
    var->SetType(CPlcType(type));
    CPlcAddr& addr = var->GetAddr();
    addr.SetInRegister(true);
    addr.SetRegister(reg);
    addr.SetAllocated(true);
    return var;
}

// The parameter lists of a function, in frame order.
const PlcVarListKind kParamLists[] = {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT};

// Reads the addresses as they are at the moment of the call. InitFunction turns register
// parameters into frame offsets, so between it and the restore in EndFunction this count is zero.
int CountRegisterParams(CPlcProgram* pou)
{
    int count = 0;
    for (PlcVarListKind kind : kParamLists)
        for (CPlcObject* o : pou->GetVarList(kind))
            if (static_cast<CPlcVar*>(o)->GetAddr().IsInRegister())
                ++count;
    return count;
}

// The operator codes that have a handler in this generator; the others are refused with 48.
struct DispatchRow {
    int code;
    // Returning false makes GenerateInstruction stop before it hands the emitted lines to
    // GetAsmCode.
    bool (*handler)(CARMCodeGen&, CPlcInstr&);
    // Passed to the instruction's SetFlag before the handler runs. It is 0 for JMP, RET and
    // FUNCALL and 1 for the other rows.
    int flag;
};

bool OpJmp(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.DoJmp(instr.GetOperand(0), instr.IsConditional(), instr.IsNegate());
}

bool OpRet(CARMCodeGen& gen, CPlcInstr&)
{
    return gen.DoRet();
}

bool OpLoad(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.LoadVar(instr.GetOperand(0), instr.IsNegate());
}

bool OpStore(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.StoreVar(instr.GetOperand(0), instr.IsNegate());
}

bool OpMove(CARMCodeGen& gen, CPlcInstr& instr)
{
    // The precondition check reports a bad operand pair by throwing. The exception is turned into
    // an ordinary error entry here, so the caller sees the same false as from the other handlers.
    // Without an error manager the message is dropped, but the result is still false.
    try {
        const CGenMoveDataType kind = gen.CheckMovePreconditionsAndSetType(instr.GetOperand(0), instr.GetOperand(1));
        return gen.MoveVars(instr.GetOperand(0), instr.GetOperand(1), kind);
    } catch (const CCodeGenerationException& e) {
        if (CPlcErrors* errors = gen.GetErrorManager())
            errors->AddError(e.GetCode(), e.GetClass(), e.GetSourceRef(), e.GetName());
        return false;
    }
}

bool OpAddr(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.LoadAddr(instr.GetOperand(0), nullptr);
}

bool OpCal(CARMCodeGen& gen, CPlcInstr&)
{
    return gen.OpCal();
}

bool OpFCall(CARMCodeGen& gen, CPlcInstr&)
{
    return gen.OpFCall();
}

bool OpSetReset(CARMCodeGen& gen, CPlcInstr& instr)
{
    // One handler serves both operators: the second argument is true for S and false for R.
    return gen.DoSetReset(instr.GetOperand(0), instr.GetOpCode() == OPT_S);
}

bool OpLogic(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.LogicVar(instr.GetOperand(0), instr.IsNegate(), instr.GetOpCode());
}

bool OpAddSub(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.AddSubVar(instr.GetOperand(0), instr.GetOpCode());
}

bool OpMul(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.MulVar(instr.GetOperand(0));
}

bool OpDiv(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.DivVar(instr.GetOperand(0));
}

bool OpTest(CARMCodeGen& gen, CPlcInstr& instr)
{
    return gen.TestVar(instr.GetOperand(0), instr.GetOpCode());
}

bool OpDefer(CARMCodeGen& gen, CPlcInstr&)
{
    return gen.PopAcc();
}

// Each operator code appears once. The lookup in GenerateInstruction runs through the whole table
// and keeps the last match, so a second row for a code would silently replace the first.
const DispatchRow kDispatch[] = {
    {OPT_MOVE, OpMove, 1},  {OPT_LD, OpLoad, 1},     {OPT_ST, OpStore, 1},      {OPT_S, OpSetReset, 1},
    {OPT_R, OpSetReset, 1}, {OPT_AND, OpLogic, 1},   {OPT_OR, OpLogic, 1},      {OPT_XOR, OpLogic, 1},
    {OPT_ADD, OpAddSub, 1}, {OPT_SUB, OpAddSub, 1},  {OPT_MUL, OpMul, 1},       {OPT_DIV, OpDiv, 1},
    {OPT_GT, OpTest, 1},    {OPT_GE, OpTest, 1},     {OPT_EQ, OpTest, 1},       {OPT_NE, OpTest, 1},
    {OPT_LE, OpTest, 1},    {OPT_LT, OpTest, 1},     {OPT_JMP, OpJmp, 0},       {OPT_CAL, OpCal, 1},
    {OPT_RET, OpRet, 0},    {OPT_CLOSE, OpDefer, 1}, {OPT_FUNCALL, OpFCall, 0}, {OPT_ADDR, OpAddr, 1},
};

} // namespace

CARMCodeGen::CARMCodeGen() = default;

// The assembler must not be null, since its substitutions are set without a check. The address
// generator may be null, but one of another type is reported as a program error, because the
// register layout could not be handed to it.
CARMCodeGen::CARMCodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image, CAssembler* assembler,
                         int adrCall, int idx, int fp, int tmp, int tmp1)
    : CCommonCodeGen(module, addressGen, image, new CAllocRealInitValuePolicy), m_tmpReg(tmp), m_adrCallReg(adrCall),
      m_idxReg(idx), m_fpReg(fp), m_tmp1Reg(tmp1)
{
    SetAssembler(assembler);
    // Emitted lines use these symbolic names, so the same text works for whatever registers the
    // caller chose. Only the accumulator, stack pointer and link register are fixed.
    assembler->SetSubst(L"_ACC", L"r0");
    assembler->SetSubst(L"_SP", L"sp");
    assembler->SetSubst(L"_LR", L"lr");
    assembler->SetSubst(L"_IDX", RegName(idx));
    assembler->SetSubst(L"_TMP", RegName(tmp));
    assembler->SetSubst(L"_TMP1", RegName(tmp1));
    assembler->SetSubst(L"_FP", RegName(fp));
    assembler->SetSubst(L"_ADRCALL", RegName(adrCall));

    CPlcAddr& acc = m_accumulator->GetAddr();
    acc.SetInRegister(true);
    acc.SetRegister(ArmR0);
    acc.SetAllocated(true);
    // r1 serves as the second accumulator. It is also the upper half of an LREAL result, as
    // EndFunction shows.
    m_secondAcc.reset(RegisterVar(L"$$Accumulator1$$", ArmR1, TYVAR_UDINT));
    SetSecondAccumulator(m_secondAcc.get());
    m_tempVar.reset(RegisterVar(L"Temp", tmp, TYVAR_UDINT));
    m_temp1Var.reset(RegisterVar(L"Temp1", tmp1, TYVAR_UDINT));
    m_idxVar.reset(RegisterVar(L"IdxReg", idx, TYVAR_UDINT));
    m_ptrVar.reset(RegisterVar(L"Ptr", ArmPtr, TYVAR_UDINT));

    // The address generator must agree with the registers used by the entry and exit code here:
    // parameters in r0 to r3, frame access through sp and fp, and function block data through fp.
    if (auto* arm = dynamic_cast<CARMAddressGen*>(addressGen)) {
        arm->SetParameterRegs(ArmR0, ArmR3);
        arm->SetFrameRegs(ArmSp, fp);
        arm->SetResultReg(ArmR0, adrCall);
        arm->SetFBlockReg(fp);
        arm->SetPointerRegister(ArmPtr);
        if (image != nullptr && image->HasOptionFlag(CImgFile::CO_SKIP_DATA_ALIGNMENT_CHECK))
            arm->SetSkipDataAlignCheck(true);
    } else if (addressGen != nullptr) {
        ProgramError(__FILE__, __LINE__, L"ARMCodeGen: the address generator is not an ARM address generator");
    }
}

CARMCodeGen::~CARMCodeGen() = default;

// An out-of-range number gives an empty string, not an error, so a wrong register shows up only as
// a malformed assembler line.
const wchar_t* CARMCodeGen::RegName(int reg, bool vfp)
{
    static const wchar_t* const core[] = {L"r0", L"r1", L"r2",  L"r3",  L"r4",  L"r5", L"r6", L"r7",
                                          L"r8", L"r9", L"r10", L"r11", L"r12", L"sp", L"lr", L"pc"};
    static const wchar_t* const single[] = {L"s0",  L"s1",  L"s2",  L"s3",  L"s4",  L"s5",  L"s6",  L"s7",
                                            L"s8",  L"s9",  L"s10", L"s11", L"s12", L"s13", L"s14", L"s15",
                                            L"s16", L"s17", L"s18", L"s19", L"s20", L"s21", L"s22", L"s23",
                                            L"s24", L"s25", L"s26", L"s27", L"s28", L"s29", L"s30", L"s31"};
    if (vfp)
        return reg >= 0 && reg < 32 ? single[reg] : L"";
    return reg >= 0 && reg < 16 ? core[reg] : L"";
}

const PLCERR_TAB* CARMCodeGen::GetArmErrTab(std::size_t& count)
{
    count = std::size(g_armRows);
    return g_armRows;
}

CARMAddressGen* CARMCodeGen::GetArmAddressGen() const
{
    return dynamic_cast<CARMAddressGen*>(GetAddressGen());
}

void CARMCodeGen::SetUseVfpInstructions(bool on)
{
    // The member is set before the call, so the implementation already sees the requested state.
    // It is cleared again if the request is refused.
    m_useVfp = on;
    // A core without VFP reports the request and keeps generating firmware calls for reals.
    if (!SetUseVfpInstructionsImpl(on))
        m_useVfp = false;
}

void CARMCodeGen::SetErrorManager(CPlcErrors* errors)
{
    // The ARM rows go in before the base class receives the manager, so a message raised from then
    // on can find its text. A null manager is still passed on, which detaches the current one.
    if (errors != nullptr)
        qe::emitter::AddMessageRows(*errors, g_armRows, std::size(g_armRows));
    CCommonCodeGen::SetErrorManager(errors);
}

// The message takes its source position from the current instruction and, when no text is given,
// that instruction's text too. GenerateInstruction therefore sets the current instruction before
// its first Error. Without an error manager the call does nothing.
void CARMCodeGen::Error(int number, const std::wstring& text)
{
    if (CPlcErrors* errors = GetErrorManager()) {
        const CPlcInstr* instr = GetCurrentInstr();
        errors->AddError(number, L'G', instr != nullptr ? &instr->GetSourceRef() : nullptr,
                         text.empty() && instr != nullptr ? instr->GetText() : text);
    }
}

void CARMCodeGen::Warning(int number, const std::wstring& text)
{
    if (CPlcErrors* errors = GetErrorManager()) {
        const CPlcInstr* instr = GetCurrentInstr();
        errors->AddWarning(number, L'G', instr != nullptr ? &instr->GetSourceRef() : nullptr,
                           text.empty() && instr != nullptr ? instr->GetText() : text);
    }
}

bool CARMCodeGen::TurnIntoCode(unsigned long address, const CSourceRef* ref, const std::wstring& text)
{
    return GetAsmCode(address, L"", ref, text);
}

void CARMCodeGen::StartBlock(unsigned long address, bool emitsCode)
{
    m_blockStart = address;
    // A block ends with its pool written; loads still waiting would keep a wrong offset.
    if (HasPendingReferences())
        CodeGenInternalError(L"literals of the previous code block were not written");
    // Leftover references are dropped after the report, so they cannot be patched into the new
    // block.
    m_refs.Clear();
    // The input and output image blocks pass false and leave the assembler's address where it was.
    if (emitsCode && GetAssembler() != nullptr)
        GetAssembler()->SetAddr(address);
}

bool CARMCodeGen::GenerateInstruction(CPlcInstr* instr)
{
    if (instr == nullptr || GetAssembler() == nullptr) {
        ProgramError(__FILE__, __LINE__, L"ARMCodeGen: no instruction or no assembler");
        return false;
    }
    const DispatchRow* row = nullptr;
    for (const DispatchRow& r : kDispatch)
        if (r.code == instr->GetOpCode())
            row = &r;
    SetCurrentInstr(instr);
    if (row == nullptr) {
        Error(CODEGEN_ERR_UNKNOWN_OPERATOR);
        return false;
    }
    // A string returned by a function is still waiting to be fetched, and the next instruction
    // must store it. Another operator would leave those bytes unclaimed, so it is refused before
    // any code is emitted.
    if (GetPendingStringBytes() > 0 && instr->GetOpCode() != OPT_ST) {
        Error(ARMGEN_ERR_STRING_RESULT);
        return false;
    }
    const int code = instr->GetOpCode();
    // A structure in the accumulator (its address) is only stored, passed or replaced.
    if (GetAccumulatorType() == TYVAR_DERIVED && code != OPT_MOVE && code != OPT_LD && code != OPT_ST &&
        code != OPT_JMP && code != OPT_CAL && code != OPT_RET && code != OPT_FUNCALL && code != OPT_ADDR &&
        code != OPT_SIZEOF && code != OPT_NOP) {
        Error(CODEGEN_ERR_NO_STRING_CONVERSION);
        return false;
    }
    // These handlers use operand 0 without a check of their own here, so a missing operand is
    // caught before the dispatch.
    if ((code == OPT_LD || code == OPT_ST || code == OPT_MOVE || code == OPT_CAL || code == OPT_FUNCALL) &&
        instr->GetOperand(0) == nullptr) {
        CodeGenInternalError(L"instruction without its operand", &instr->GetSourceRef());
        return false;
    }
    m_cCallSaveList.clear();
    // Handlers compute pc-relative distances from the assembler's address, so it has to stand at
    // the instruction's own address before they run.
    GetAssembler()->SetAddr(instr->GetCodeAddress());
    instr->SetFlag(row->flag);
    const int accType = GetAccumulatorType();
    // The type name is taken before the handler runs, because the handler may change the
    // accumulator type. LD replaces the accumulator, so its previous type does not matter and
    // UNDEF is given.
    const std::wstring typeText =
        instr->GetOpCode() == OPT_LD || accType == TYVAR_UNDEF ? L"UNDEF" : CPlcType::GetTypeName(accType);
    if (!row->handler(*this, *instr))
        return false;
    return GetAsmCode(instr->GetCodeAddress(), typeText, &instr->GetSourceRef(), instr->GetText());
}

// Decides whether the accumulator can steer a conditional jump. BOOL passes. Other scalar types
// not listed, such as integers, pass with a warning that carries the same number as the error.
// Reals, strings, pointers, structures and an empty accumulator are refused.
bool CARMCodeGen::CheckConditionAccumulator()
{
    switch (GetAccumulatorType()) {
    case TYVAR_UNDEF:
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    case TYVAR_REAL:
    case TYVAR_LREAL:
    case TYVAR_STRING:
    case TYVAR_POINTER:
    case TYVAR_DERIVED:
        Error(CODEGEN_ERR_NOT_BOOL);
        return false;
    case TYVAR_BOOL:
        return true;
    default:
        Warning(CODEGEN_ERR_NOT_BOOL);
        return true;
    }
}

// Returns null after reporting the cause, so a caller only has to stop. Negation inverts a
// condition, so a negated jump without a condition is refused.
CPlcLabel* CARMCodeGen::JumpLabel(CPlcOprRef* operand, bool conditional, bool negated)
{
    CPlcLabel* label = operand != nullptr ? operand->GetLabel() : nullptr;
    if (label == nullptr || GetAssembler() == nullptr) {
        CodeGenInternalError(L"jump without a label");
        return nullptr;
    }
    if (negated && !conditional) {
        Error(CODEGEN_ERR_MODIFIER);
        return nullptr;
    }
    return label;
}

// Handles a RET as a jump to the label in its operand, with the instruction's own condition and
// negation. An instruction marked as producing no code succeeds without emitting anything.
bool CARMCodeGen::ReturnThroughJump()
{
    CPlcInstr* instr = GetCurrentInstr();
    if (instr == nullptr || !GetNumOperands(1))
        return false;
    if (instr->IsNoCode())
        return true;
    if (GetCurrentPOU() == nullptr) {
        CodeGenInternalError(L"RET outside a POU");
        return false;
    }
    return DoJmp(instr->GetOperand(0), instr->IsConditional(), instr->IsNegate());
}

bool CARMCodeGen::PcDistance(unsigned long address, long& distance) const
{
    if (GetAssembler() == nullptr)
        return false;
    // The core reads pc ahead of the running instruction, by 4 bytes on Thumb-2. With the
    // assembler at 0x100 and a target at 0x110 the distance is 0x110 - 0x104 = 12. The value is
    // stored even when it lies outside the range and false is returned.
    distance = long(address) - long(GetAssembler()->GetAddr() + ulong(GetPCOffsetInBytes()));
    return distance >= -255 && distance <= 255;
}

// Stores the registers so that the lowest number lies at the lowest address, and moves sp by a
// multiple of 8. For r0, r1 and r2, sp first drops by 8 and r2 is stored there, then r0 and r1 are
// pushed below it. This leaves r0 at sp+0, r1 at sp+4, r2 at sp+8 and 4 unused bytes. InitFunction
// relies on this layout for its parameter offsets.
bool CARMCodeGen::PushMultipleRegisters(std::vector<int> regs)
{
    std::sort(regs.begin(), regs.end());
    // With a REAL accumulator held in VFP, a lone register from r0 to r3 is saved from the s
    // register of the same number. The even part of the list is pushed from the core registers
    // either way.
    const bool vfpPath = m_useVfp && GetAccumulatorType() == TYVAR_REAL && !m_accMoved;
    bool ok = true;
    if (regs.size() % 2 != 0) {
        const int last = regs.back();
        regs.pop_back();
        // Emit stands to the left of the && so that it runs even after an earlier failure. The
        // opposite order would skip the remaining lines.
        ok = Emit(L"sub _SP, _SP, #8") && ok;
        if (vfpPath && last <= ArmR3)
            ok = Emit(L"fsts %ls, [_SP]", RegName(last, true)) && ok;
        else
            ok = Emit(L"str %ls, [_SP]", RegName(last)) && ok;
    }
    if (!regs.empty()) {
        std::wstring list;
        for (int r : regs)
            list += (list.empty() ? L"" : L", ") + std::wstring(RegName(r));
        ok = Emit(L"stmdb sp!, { %ls }", list) && ok;
    }
    return ok;
}

// Exact mirror of PushMultipleRegisters: the even part comes off first, then the lone register,
// which was pushed first. The list, the accumulator type and the VFP state must be the same as at
// the push, or the values land in the wrong registers.
bool CARMCodeGen::PopMultipleRegisters(std::vector<int> regs)
{
    std::sort(regs.begin(), regs.end());
    const bool vfpPath = m_useVfp && GetAccumulatorType() == TYVAR_REAL && !m_accMoved;
    int last = -1;
    if (regs.size() % 2 != 0) {
        last = regs.back();
        regs.pop_back();
    }
    bool ok = true;
    if (!regs.empty()) {
        std::wstring list;
        for (int r : regs)
            list += (list.empty() ? L"" : L", ") + std::wstring(RegName(r));
        ok = Emit(L"ldmia sp!, { %ls }", list) && ok;
    }
    if (last >= 0) {
        if (vfpPath && last <= ArmR3)
            ok = Emit(L"flds %ls, [_SP]", RegName(last, true)) && ok;
        else
            ok = Emit(L"ldr %ls, [_SP]", RegName(last)) && ok;
        // Releases the whole 8-byte slot, of which the lone register filled only 4 bytes.
        ok = Emit(L"add _SP, _SP, #8") && ok;
    }
    return ok;
}

bool CARMCodeGen::IsTargetFunction(const std::wstring& name) const
{
    // The address generator compares firmware names without case.
    return GetAddressGen() != nullptr && GetAddressGen()->GetTargetFunction(name) != -1;
}

// ---- code blocks ----

bool CARMCodeGen::InitProgram(unsigned long address, long accSaveAddress, int accType, bool frame)
{
    StartBlock(address, true);
    SetPendingStringBytes(0);
    SetAccumulatorType(TYVAR_UDINT);
    // A block without a frame gets no entry code. EndProgram with the same flag then only writes
    // the pending literals.
    if (!frame)
        return true;
    bool ok = true;
    if (accType != TYVAR_UNDEFINED) {
        // A save address of -1 means that the registers go through PreserveRegisters. Any other
        // value is a memory address, and only the accumulator is stored there, in the width of its
        // type. EndProgram must get the same address and type to find the value again.
        if (accSaveAddress == -1) {
            ok = PreserveRegisters();
        } else {
            ok = LoadAddressInReg(m_tmpReg, std::uint32_t(accSaveAddress));
            const bool vfpPath = m_useVfp && accType == TYVAR_REAL;
            switch (CPlcType::NumBits(accType)) {
            case 1:
            case 8:
                ok = Emit(L"strb %ls, [_TMP]", RegName(ArmR0)) && ok;
                break;
            case 16:
                ok = Emit(L"strh %ls, [_TMP]", RegName(ArmR0)) && ok;
                break;
            case 32:
                ok = (vfpPath ? Emit(L"fsts %ls, [_TMP]", RegName(0, true))
                              : Emit(L"str %ls, [_TMP]", RegName(ArmR0))) &&
                     ok;
                break;
            // Only widths of 1, 8, 16 and 32 bits can be saved this way, so a 64-bit accumulator
            // ends here as a program error.
            default:
                ProgramError(__FILE__, __LINE__,
                             fmt::sprintf(L"ARMCodeGen: accumulator of type %d cannot be saved", accType));
                return false;
            }
        }
    }
    const CPlcProgram* pou = GetCurrentPOU();
    return TurnIntoCode(address, nullptr, pou != nullptr ? pou->GetName() : L"") && ok;
}

bool CARMCodeGen::EndProgram(unsigned long address, long accSaveAddress, int accType, bool frame)
{
    // An instruction context still open means that an expression was not finished, so no exit code
    // is written.
    if (GetInstructionContextDepth() > 0) {
        CheckEmptyInstructionContextStack();
        return false;
    }
    if (!frame) {
        // Code without exit code flows on: its literals go behind a branch.
        GetAssembler()->SetAddr(address);
        return FlushPoolBehindBranch();
    }
    GetAssembler()->SetAddr(address);
    bool ok = true;
    if (accType != TYVAR_UNDEFINED) {
        if (accSaveAddress == -1) {
            ok = RestoreRegisters();
        } else {
            ok = LoadAddressInReg(m_tmpReg, std::uint32_t(accSaveAddress));
            switch (CPlcType::NumBits(accType)) {
            case 1:
            case 8:
                ok = Emit(L"ldrb %ls, [_TMP]", RegName(ArmR0)) && ok;
                break;
            case 16:
                ok = Emit(L"ldrh %ls, [_TMP]", RegName(ArmR0)) && ok;
                break;
            case 32:
                ok = Emit(L"ldr %ls, [_TMP]", RegName(ArmR0)) && ok;
                break;
            default:
                ProgramError(__FILE__, __LINE__,
                             fmt::sprintf(L"ARMCodeGen: accumulator of type %d cannot be restored", accType));
                return false;
            }
            SetAccumulatorType(accType);
        }
    }
    // A debug patch runs the instructions it displaced again, then branches back behind them.
    if (m_isPatch && !m_patchText.empty()) {
        std::vector<std::wstring> lines;
        // Splits the text at line feeds and skips empty lines. For "a\nb" the first round takes
        // "a" and sets start to 2, the second finds no line feed, takes "b" and sets start to 4,
        // which exceeds the length 3 and ends the loop. The min keeps npos from being used as an
        // end position.
        for (std::size_t start = 0; start <= m_patchText.size();) {
            const std::size_t end = std::min(m_patchText.find(L'\n', start), m_patchText.size());
            if (end > start)
                lines.push_back(m_patchText.substr(start, end - start));
            start = end + 1;
        }
        // Each line runs with the pc of its place at the hook: the bytes of the lines before it are those
        // the hooked code has there, whatever the patch's copies take.
        const auto core = GetPCOffsetInBytes() == 4 ? qe::arm::Core::Thumb2 : qe::arm::Core::Arm32;
        int sum = 0;
        for (const std::wstring& line : lines) {
            const unsigned long at = m_patchHookAddress + ulong(sum);
            // Each line is assembled at its hooked address only to learn its size there.
            // RunDisplacedLine then emits the copy into the patch, which may be longer. A line
            // that does not assemble has size 0 and stops the patch.
            const std::size_t size = qe::arm::AssembleAt(core, std::uint32_t(at), line).size();
            if (size == 0 || !RunDisplacedLine(line, at))
                return false;
            sum += int(size);
        }
        if (sum > 0) {
            // The patch's owner knows how many bytes its hook displaced.
            if (const int size = TakePatchReturnSize(); size > 0)
                m_returnSizeOverride = size;
            // The override replaces the counted size for one patch only and is then set back to
            // -1.
            if (m_returnSizeOverride > 0) {
                sum = m_returnSizeOverride;
                m_returnSizeOverride = -1;
            }
            // The distance leads from the patch's current address to the first byte behind the
            // displaced code. On Thumb-2, with the hook at 0x1000, 4 displaced bytes and the patch
            // at 0x2000, it is 0x1000 + 4 - 4 - 0x2000 = -0x1000.
            ok = DoBranch(L"b",
                          long(m_patchHookAddress) + sum - GetPCOffsetInBytes() - long(GetAssembler()->GetAddr())) &&
                 ok;
        }
    }
    ok = TurnIntoCode(address) && ok;
    // The save address also serves as the block's flag: with -1 a return is emitted, otherwise
    // execution may flow on and the literals are put behind a branch.
    return EndCodeBlock(GetAssembler()->GetAddr(), accSaveAddress) && ok;
}

namespace {

// Register number of "r0".."r12" or "lr"; -1 for any other name (sp and pc included).
int WrittenRegister(const std::wstring& name)
{
    if (name == L"lr")
        return ArmLr;
    if (name.size() < 2 || name[0] != L'r' || !std::all_of(name.begin() + 1, name.end(), ::iswdigit))
        return -1;
    const int reg = std::stoi(name.substr(1));
    return reg <= 12 ? reg : -1;
}

// The word boundaries keep r1 from matching inside r10, r11 or r12.
bool NamesRegister(const std::wstring& line, const wchar_t* name)
{
    return std::regex_search(line, std::wregex(std::wstring(L"\\b") + name + L"\\b"));
}

} // namespace

// Emits one displaced instruction so that it has the effect it had at its old address. Lines that
// do not read pc are assembled unchanged. Branches get a new distance, and the common pc readers
// are rewritten with the old pc value as a constant. The rest borrow a scratch register or are
// refused. Matching uses a lower-case copy of the line, while unchanged lines are assembled from
// the original text.
bool CARMCodeGen::RunDisplacedLine(const std::wstring& text, unsigned long address)
{
    std::wstring line = text;
    std::transform(line.begin(), line.end(), line.begin(), [](wchar_t c) { return wchar_t(std::towlower(wint_t(c))); });
    // A branch by distance goes where it went from the hooked place. A conditional Thumb-2 branch reaches
    // 1 MiB only: a farther target is taken by an unconditional branch that the inverse condition skips.
    static const std::wregex branch(
        LR"(^\s*b(l|eq|ne|cs|hs|cc|lo|mi|pl|vs|vc|hi|ls|ge|lt|gt|le)?(\.w|\.n)?\s+#\s*([+-]?(?:0x[0-9a-f]+|\d+))\s*$)");
    if (std::wsmatch b; std::regex_match(line, b, branch)) {
        const bool thumb = GetPCOffsetInBytes() == 4;
        long distance = std::stol(b[3].str(), nullptr, 0);
        // ARM32 lines give the distance as a 25-bit two's complement or as a whole word.
        if (!thumb && distance >= 0 && distance <= 0x1FFFFFF && (distance & 0x1000000) != 0)
            distance -= 0x2000000;
        else if (!thumb && distance > 0x1FFFFFF)
            distance = long(std::int32_t(std::uint32_t(distance)));
        const long target = long(address) + GetPCOffsetInBytes() + distance;
        // A target strictly inside the four bytes at the hook address would land in the middle of
        // what now stands there, so it is refused. The hook address itself is allowed and runs the
        // hook again.
        if (target > long(m_patchHookAddress) && target < long(m_patchHookAddress) + 4) {
            CodeGenInternalError(fmt::sprintf(L"the displaced branch \"%ls\" leads into the hook", text));
            return false;
        }
        const std::wstring condition = b[1].str();
        // Reads the assembler's address at each call, so a distance computed after another emitted
        // line already accounts for that line.
        const auto from = [this](long at) { return at - long(GetAssembler()->GetAddr()) - GetPCOffsetInBytes(); };
        if (!thumb || condition.empty() || condition == L"l" || std::labs(from(target)) < 0x100000 - 4)
            return DoBranch(L"b" + condition, from(target));
        static const std::pair<const wchar_t*, const wchar_t*> inverse[] = {
            {L"eq", L"ne"}, {L"cs", L"cc"}, {L"hs", L"lo"}, {L"mi", L"pl"},
            {L"vs", L"vc"}, {L"hi", L"ls"}, {L"ge", L"lt"}, {L"gt", L"le"}};
        std::wstring skip;
        // Looks for the condition on both sides of each pair: hs gives lo, and lt gives ge.
        for (const auto& [one, other] : inverse)
            skip = condition == one ? other : condition == other ? one : skip;
        // The skipping branch is 4 bytes long and pc reads 4 bytes ahead, so a distance of 4 lands
        // 8 bytes after its start, just behind the 4-byte unconditional branch. The second
        // distance is computed only after the first line has been emitted.
        return Emit(L"b%ls.w #4", skip) && DoBranch(L"b", from(target));
    }
    // A line that only writes pc (a return, a branch through a register or a list) leaves the patch as the
    // hooked code would: it runs as it stands.
    static const std::wregex firstIsPc(LR"(^\s*[a-z.]+\s+pc\s*,.*$)");
    static const std::wregex writesPc(
        LR"(^\s*(mov|ldr)(\.w)?\s+pc\s*,.*$|^\s*(pop|ldm\w*)\s+(sp!?\s*,\s*)?\{[^}]*\}\s*$)");
    static const std::wregex pcName(L"\\bpc\\b");
    const auto pcCount =
        std::distance(std::wsregex_iterator(line.begin(), line.end(), pcName), std::wsregex_iterator());
    // The count must be exactly one for a line that writes pc. A line such as ldr pc, [pc, #8]
    // also reads it and would load from the wrong place if run unchanged.
    if (pcCount == 0 || (pcCount == 1 && std::regex_match(line, writesPc)))
        return Assembled(GetAssembler()->AssembleLine(text));
    // The value pc reads there; loads and address computations see it rounded down to a word.
    const unsigned long pc = address + ulong(GetPCOffsetInBytes());
    // On Thumb-2 an instruction at 0x1002 reads pc as 0x1006, and the rounded base is 0x1004.
    // ARM32 addresses are already multiples of 4, so the rounding changes nothing there.
    const unsigned long word = pc & ~3ul;
    static const std::wregex load(
        LR"(^\s*(ldr|ldrb|ldrh|ldrsb|ldrsh)(\.w)?\s+(\w+)\s*,\s*\[\s*pc\s*(?:,\s*#\s*([+-]?(?:0x[0-9a-f]+|\d+)))?\s*\]\s*$)");
    static const std::wregex move(LR"(^\s*mov\s+(\w+)\s*,\s*pc\s*$)");
    static const std::wregex offset(LR"(^\s*(add|sub)\s+(\w+)\s*,\s*pc\s*,\s*#\s*([+-]?(?:0x[0-9a-f]+|\d+))\s*$)");
    auto number = [](const std::wstring& digits) { return digits.empty() ? 0l : std::stol(digits, nullptr, 0); };
    // The usual readers of pc put what they read into the register they write: that register alone
    // carries the value, so nothing the hooked code holds elsewhere is touched.
    std::wsmatch m;
    if (std::regex_match(line, m, load) && WrittenRegister(m[3]) >= 0) {
        const int reg = WrittenRegister(m[3]);
        // For ldr r0, [pc, #8] at 0x1002 on Thumb-2, r0 first receives 0x1004 + 8 = 0x100C and is
        // then loaded through itself. A missing offset counts as 0.
        return LoadAddressInReg(reg, std::uint32_t(long(word) + number(m[4]))) &&
               Emit(L"%ls %ls, [%ls]", m[1].str(), RegName(reg), RegName(reg));
    }
    // A plain mov takes the unrounded pc, unlike the loads above and the add and sub forms below.
    if (std::regex_match(line, m, move) && WrittenRegister(m[1]) >= 0)
        return LoadAddressInReg(WrittenRegister(m[1]), std::uint32_t(pc));
    if (std::regex_match(line, m, offset) && WrittenRegister(m[2]) >= 0) {
        const long distance = number(m[3]);
        return LoadAddressInReg(WrittenRegister(m[2]),
                                std::uint32_t(long(word) + (m[1].str() == L"add" ? distance : -distance)));
    }
    // Any other reader gets pc in a register it does not name, saved around it on the stack; a line that
    // reads sp would see the stack moved, a register list may hide the registers it writes, and a line
    // that also writes pc would write the stand-in instead.
    int scratch = -1;
    // Takes the first of r3, r2 and r1 that the line does not mention. With add r3, r3, pc the
    // choice falls on r2.
    for (int reg : {ArmR3, ArmR2, ArmR1})
        if (scratch < 0 && !NamesRegister(line, RegName(reg)))
            scratch = reg;
    if (scratch < 0 || std::regex_match(line, firstIsPc) || NamesRegister(line, L"sp") ||
        line.find(L'{') != std::wstring::npos) {
        CodeGenInternalError(fmt::sprintf(L"the displaced instruction \"%ls\" cannot run in a debug patch", text));
        return false;
    }
    line = std::regex_replace(line, pcName, RegName(scratch));
    bool ok = PushRegister(scratch) && LoadAddressInReg(scratch, std::uint32_t(pc));
    ok = ok && Assembled(GetAssembler()->AssembleLine(line));
    // The scratch register is popped even if the line failed to assemble, which keeps the emitted
    // stack operations balanced. The pop must stay the last step, as it brings back the value the
    // hooked code had in that register.
    return PopRegister(scratch) && ok;
}

bool CARMCodeGen::GenerateProgramCall(CPlcProgram* program)
{
    if (program == nullptr || GetAssembler() == nullptr)
        return false;
    // A task calls its program as a subroutine: the program's entry code saves the registers it uses and
    // lr, its exit code restores them and returns. The task's own frame has saved the task's lr. BL (4
    // bytes on both cores) reaches the entry; its distance is filled in once every entry is known.
    const unsigned long start = GetAssembler()->GetAddr();
    const bool ok = AddAsmUnresolved(program->GetName(), L"bl #%d", GetPCOffsetInBytes() - 4) >= 0;
    return TurnIntoCode(start, nullptr, L"CALL " + program->GetName()) && ok;
}

bool CARMCodeGen::EndCodeBlock(unsigned long address, long flag)
{
    if (GetAssembler() == nullptr)
        return false;
    GetAssembler()->SetAddr(address);
    bool ok = true;
    // After a return nothing flows on, so the literals can follow the code directly. The other
    // path has to jump over them, or they would be executed as instructions.
    if (flag == -1) {
        ok = ReturnFromSubroutine();
        ok = TurnIntoCode(address) && ok;
        return WritePointerTable() && ok;
    }
    // Without a return the code may flow on: its literals go behind a branch.
    ok = TurnIntoCode(address) && ok;
    return FlushPoolBehindBranch() && ok;
}

bool CARMCodeGen::InitFunction(unsigned long address)
{
    auto* function = dynamic_cast<CPlcFunction*>(GetCurrentPOU());
    if (function == nullptr || GetAssembler() == nullptr) {
        CodeGenInternalError(L"InitFunction without a current function");
        return false;
    }
    StartBlock(address, true);
    SetPendingStringBytes(0);
    // Below the locals: the slot where _ADRCALL waits during calls of other functions.
    const int locals = CARMAddressGen::StackAlign(function->GetLocalAreaSize()) + 8;
    const int registerParams = CountRegisterParams(function);
    // Only r0 to r3 carry parameters, so a higher count means the address assignment went wrong.
    if (registerParams > 4) {
        CodeGenInternalError(fmt::sprintf(L"%ls: more than 4 register parameters", function->GetName()));
        return false;
    }
    bool ok = true;
    if (registerParams > 0) {
        std::vector<int> regs;
        // Pushes r0 upwards without gaps, so the register parameters are expected to occupy the
        // lowest numbers. Each one's frame offset below is derived from its register number.
        for (int r = 0; r < registerParams; ++r)
            regs.push_back(r);
        ok = PushMultipleRegisters(regs);
    }
    // The body reaches register parameters in the frame the push made; their calling addresses come back
    // at the end.
    m_savedParams.clear();
    for (PlcVarListKind kind : kParamLists)
        for (CPlcObject* o : function->GetVarList(kind)) {
            auto* var = static_cast<CPlcVar*>(o);
            // Every parameter is copied, including those not passed in a register, because
            // EndFunction walks the same lists in the same order and matches the copies by
            // position alone.
            auto copy = std::make_unique<CPlcVar>(*var);
            if (var->GetAddr().IsInRegister()) {
                const int reg = var->GetAddr().GetRegister();
                CPlcAddr& addr = var->GetAddr();
                addr.SetInRegister(false);
                addr.SetRegister(m_fpReg);
                // The push left register n at 4 * n above the later frame pointer, so a parameter
                // passed in r2 is found at fp+8.
                addr.SetBaseRelative(true, 4 * reg);
            }
            m_savedParams.push_back(std::move(copy));
        }
    // The frame address is taken right after the parameter push and before sp moves for the
    // locals, which gives parameters positive and locals negative offsets. It waits in _TMP until
    // the registers have been preserved, because writing _FP earlier would destroy its entry
    // value.
    ok = Emit(L"mov _TMP, _SP") && ok;
    if (locals > 0)
        ok = AdjustStack(false, locals) && ok;
    ok = InitFunctionPreserveRegisters() && ok;
    ok = Emit(L"mov _FP, _TMP") && ok;
    // EndFunction copies this register to r0 as the result, so a function whose body does not
    // write it returns zero.
    ok = Emit(L"mov %ls, #0", RegName(m_adrCallReg)) && ok;
    return TurnIntoCode(address, nullptr, function->GetName()) && ok;
}

bool CARMCodeGen::EndFunction(unsigned long address)
{
    auto* function = dynamic_cast<CPlcFunction*>(GetCurrentPOU());
    if (function == nullptr || GetAssembler() == nullptr) {
        CodeGenInternalError(L"EndFunction without a current function");
        return false;
    }
    GetAssembler()->SetAddr(address);
    SetPendingStringBytes(0);
    bool ok = true;
    const CPlcVar* result = function->GetResultVar();
    const int resultType = result != nullptr ? result->GetTypeClass() : TYVAR_UNDEF;
    // Scalar results move to r0, with the second half of an LREAL in r1. This happens before
    // EndFunctionRestoreRegisters, while _ADRCALL and _IDX still hold this function's values.
    // Strings and structures are not returned in registers.
    if (resultType != TYVAR_STRING && resultType != TYVAR_DERIVED) {
        ok = Emit(L"mov %ls, %ls", RegName(ArmR0), RegName(m_adrCallReg));
        if (resultType == TYVAR_LREAL)
            ok = Emit(L"mov %ls, %ls", RegName(ArmR1), RegName(m_idxReg)) && ok;
    }
    // The parameters get their calling addresses back (the symbol table and the callers use them).
    std::size_t i = 0;
    for (PlcVarListKind kind : kParamLists)
        for (CPlcObject* o : function->GetVarList(kind))
            if (i < m_savedParams.size())
                static_cast<CPlcVar*>(o)->GetAddr() = m_savedParams[i++]->GetAddr();
    m_savedParams.clear();
    // The count is valid only after the addresses above have been put back. Taken earlier it would
    // be zero, and the pushed parameters would stay on the stack.
    const int registerParams = CountRegisterParams(function);
    ok = EndFunctionRestoreRegisters() && ok;
    const int locals = CARMAddressGen::StackAlign(function->GetLocalAreaSize()) + 8;
    ok = AdjustStack(true, locals) && ok;
    // The entry pushed one lone register into 8 bytes: release what the push took.
    if (registerParams > 0)
        ok = AdjustStack(true, 8 * ((registerParams + 1) / 2)) && ok;
    if (GetInstructionContextDepth() > 0) {
        CheckEmptyInstructionContextStack();
        return false;
    }
    ok = TurnIntoCode(address) && ok;
    return EndCodeBlock(GetAssembler()->GetAddr(), -1) && ok;
}

bool CARMCodeGen::InitFunctionBlock(unsigned long address)
{
    auto* block = dynamic_cast<CPlcFunctionBlock*>(GetCurrentPOU());
    if (block == nullptr || GetAssembler() == nullptr) {
        CodeGenInternalError(L"InitFunctionBlock without a current function block");
        return false;
    }
    StartBlock(address, true);
    SetPendingStringBytes(0);
    // The caller's frame pointer is saved before it is overwritten with the instance address that
    // arrives in _IDX. lr is saved with it, so the body may make calls of its own.
    bool ok = PushMultipleRegisters({m_fpReg, ArmLr});
    ok = Emit(L"mov _FP, _IDX") && ok;
    const int frame = CARMAddressGen::StackAlign(block->GetStackFrameSize());
    if (frame > 0)
        ok = AdjustStack(false, frame) && ok;
    return TurnIntoCode(address, nullptr, block->GetName()) && ok;
}

bool CARMCodeGen::EndFunctionBlock(unsigned long address)
{
    auto* block = dynamic_cast<CPlcFunctionBlock*>(GetCurrentPOU());
    if (block == nullptr || GetAssembler() == nullptr) {
        CodeGenInternalError(L"EndFunctionBlock without a current function block");
        return false;
    }
    GetAssembler()->SetAddr(address);
    bool ok = true;
    const int frame = CARMAddressGen::StackAlign(block->GetStackFrameSize());
    // The frame must be released before the pop, since fp and lr were pushed above it. The size is
    // computed exactly as in InitFunctionBlock.
    if (frame > 0)
        ok = AdjustStack(true, frame);
    ok = PopMultipleRegisters({m_fpReg, ArmLr}) && ok;
    ok = TurnIntoCode(address) && ok;
    return EndCodeBlock(GetAssembler()->GetAddr(), -1) && ok;
}

// Methods are not supported: this always throws, with the source position of the current
// instruction if there is one. EndMethod goes through the same path.
bool CARMCodeGen::InitMethod(unsigned long)
{
    const CPlcInstr* instr = GetCurrentInstr();
    throw CCodeGenerationException(CODEGEN_ERR_UNSUPPORTED, L'G', instr != nullptr ? &instr->GetSourceRef() : nullptr,
                                   L"");
}

bool CARMCodeGen::EndMethod(unsigned long address)
{
    return InitMethod(address);
}

void CARMCodeGen::EmptyStack()
{
    EmptyInstructionContextStack();
}

// Rounds up to an even address, and to a multiple of 4 when the constant has 4 bytes or more.
// Address 0x1001 becomes 0x1002 for size 2 and 0x1004 for size 4.
unsigned long CARMCodeGen::CheckConstAddr(unsigned long address, int size)
{
    address += address & 1;
    if (size > 3 && (address & 3) != 0)
        address += 2;
    return address;
}

bool CARMCodeGen::InitVarInitialize(unsigned long address, CPlcObjList* objects)
{
    if (objects == nullptr || GetAssembler() == nullptr) {
        CodeGenInternalError(L"InitVarInitialize without objects");
        return false;
    }
    // Exchange variables that share a handle would overwrite each other in the firmware.
    std::vector<const CPlcVar*> exchange;
    // Only variables reached through an access function take part. They are gathered from all
    // lists of each POU, from global groups and from single variables.
    auto collect = [&](const CPlcObjList& vars) {
        for (CPlcObject* o : vars)
            if (auto* var = dynamic_cast<CPlcVar*>(o); var != nullptr && var->IsFunctionAccess())
                exchange.push_back(var);
    };
    for (CPlcObject* o : *objects) {
        if (auto* pou = dynamic_cast<CPlcProgram*>(o)) {
            for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind)
                collect(pou->GetVarList(PlcVarListKind(kind)));
        } else if (auto* globals = dynamic_cast<CPlcVarGroup*>(o)) {
            collect(globals->GetVarList());
        } else if (auto* var = dynamic_cast<CPlcVar*>(o); var != nullptr && var->IsFunctionAccess()) {
            exchange.push_back(var);
        }
    }
    // Compares each pair once and warns per pair, so three variables with one handle give three
    // warnings. Index and data block must both match, and generation continues regardless.
    for (std::size_t i = 0; i < exchange.size(); ++i)
        for (std::size_t j = i + 1; j < exchange.size(); ++j)
            if (exchange[i]->GetLocation().GetIndex() == exchange[j]->GetLocation().GetIndex() &&
                exchange[i]->GetLocation().GetDataBlock() == exchange[j]->GetLocation().GetDataBlock())
                Warning(ARMGEN_WARN_SAME_HANDLE,
                        fmt::sprintf(L"%ls, %ls", exchange[i]->GetName(), exchange[j]->GetName()));
    StartBlock(address, true);
    const bool ok = PreserveRegisters();
    return TurnIntoCode(address) && ok;
}

bool CARMCodeGen::EndVarInitialize(unsigned long address)
{
    if (GetAssembler() == nullptr)
        return false;
    GetAssembler()->SetAddr(address);
    bool ok = true;
    // A jump to the end may still be open from the initialization code. It is resolved before the
    // registers are restored, so that the jumping path runs the restore and the return too.
    if (m_initExchEnd >= 0)
        ok = JumpHere(m_initExchEnd);
    m_initExchEnd = -1;
    ok = RestoreRegisters() && ok;
    ok = TurnIntoCode(address) && ok;
    return EndCodeBlock(GetAssembler()->GetAddr(), -1) && ok;
}

bool CARMCodeGen::InitGenerateInputImageCode(unsigned long address)
{
    StartBlock(address, false);
    return true;
}

bool CARMCodeGen::InitGenerateOutputImageCode(unsigned long address)
{
    return InitGenerateInputImageCode(address);
}

void CARMCodeGen::PrintFunctionVarAllocation(CPlcVar* var)
{
    if (var == nullptr || !GetListing().IsActive())
        return;
    const CPlcAddr& addr = var->GetAddr();
    std::wstring text;
    // A negative offset lies below the frame pointer and belongs to the locals. Zero or more is
    // where parameters lie, whether pushed by the entry code or by the caller.
    if (addr.IsInRegister())
        text = fmt::sprintf(L"REGISTER %ls\n", RegName(addr.GetRegister()));
    else if (addr.IsBaseRelative())
        text = fmt::sprintf(addr.GetOffset() < 0 ? L"LOCAL STACK FRAME AT sp%+d\n" : L"CALLER STACK FRAME AT sp%+d\n",
                            addr.GetOffset());
    else
        text = fmt::sprintf(L"ABSOLUTE %08XH\n", addr.GetAbsoluteAddress());
    GetListing().List(fmt::sprintf(L";   %-20ls ", var->GetName()) + text);
}

bool CARMCodeGen::BeforeInstructionGeneration()
{
    if (GetAssembler() == nullptr || GetAddressGen() == nullptr)
        return true;
    const unsigned long current = GetAssembler()->GetAddr();
    // Literals stay within reach of their loads: once the oldest waiting load lies 2 KiB back, the pool
    // is written behind a branch before the next instruction.
    unsigned long oldest = 0;
    // With the oldest load at 0x1000, an instruction at 0x17FC still passes, and one at 0x1800
    // writes the pool first. A literal load reaches about 4 KiB, so the rest of that distance is
    // left for the next instruction and the pool itself.
    if (!m_refs.OldestWaitingLoad(oldest) || current < oldest + 2048)
        return true;
    m_blockStart = current;
    return FlushPoolBehindBranch();
}
