// The IL operators on the accumulator: arithmetic and logic, comparisons, set/reset, parentheses; ABS and
// the standard functions expanded inline (SEL, MUX, MIN, MAX, LIMIT, the shifts and rotations); the
// division-by-zero and array-bound checks with their call of "_plcerror".
#include <algorithm>
#include <cwctype>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/codegen/ARMCodeGen.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/AddressGen.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "os/Utf8.h"

namespace {

// TIME is answered here as 32 bits; every other type takes its width from the type table. Width
// decisions in this file go through this helper, so that TIME is treated like the other 32-bit
// types.
int Bits(int type)
{
    return type == TYVAR_TIME ? 32 : CPlcType::NumBits(type);
}

bool IsReal(int type)
{
    return type == TYVAR_REAL || type == TYVAR_LREAL;
}

// An integer type whose values are signed.
bool Signed(int type)
{
    return CPlcType::IsInteger(type) && CPlcType::HasSign(type);
}

// Pointers count as unsigned, so address comparisons use the unsigned conditions and a pointer can
// trigger the sign mismatch warning against a signed value.
bool Unsigned(int type)
{
    return (CPlcType::IsInteger(type) && !CPlcType::HasSign(type)) || type == TYVAR_POINTER;
}

// An open parenthesis: the operator waiting for its right operand, and the accumulator it saved.
struct DeferredOperation : CInstructionContext {
    // Kept here because the instruction that closes the parenthesis carries its own opcode, not
    // the one that is waiting.
    int opCode = 0;
    // Only the logic operators read this back when the parenthesis closes.
    bool negate = false;
    // Type of the saved accumulator. It also decides how many registers were pushed, so PopAcc
    // must pop by this field and not by the type of the inner result.
    int accType = TYVAR_UNDEF;
};

// The conditional moves of a comparison: 0 on the false condition, then 1 on the true one.
struct ComparePair {
    const wchar_t* signedFalse;
    const wchar_t* signedTrue;
    const wchar_t* unsignedFalse;
    const wchar_t* unsignedTrue;
    // Stem of the runtime routine names: "GT" gives GT_STRING, GT_REAL and GT_LREAL, and in lower
    // case _do_float_gt.
    const wchar_t* name;
};

// Indexed by opcode minus OPT_GT, so the rows must stay in the order GT, GE, EQ, NE, LE, LT. The
// two conditions of a pair are complementary: one of the two moves executes whatever the flags
// are, and r0 ends as 0 or 1.
const ComparePair kCompare[] = {
    {L"lemov", L"gtmov", L"lsmov", L"himov", L"GT"}, {L"ltmov", L"gemov", L"lomov", L"hsmov", L"GE"},
    {L"nemov", L"eqmov", L"nemov", L"eqmov", L"EQ"}, {L"eqmov", L"nemov", L"eqmov", L"nemov", L"NE"},
    {L"gtmov", L"lemov", L"himov", L"lsmov", L"LE"}, {L"gemov", L"ltmov", L"hsmov", L"lomov", L"LT"},
};

std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towlower(wint_t(c)));
    return text;
}

// A register variable for the duration of one operation.
std::unique_ptr<CPlcVar> RegisterVar(int reg)
{
    // The variable only describes the register to Load and RegTypeConv. It does not reserve it, so
    // a caller that needs the old content must push the register first.
    auto var = std::make_unique<CPlcVar>(fmt::sprintf(L"$$r%d", reg));
    var->SetType(CPlcType(TYVAR_UDINT));
    var->GetAddr().SetInRegister(true);
    var->GetAddr().SetRegister(reg);
    var->GetAddr().SetAllocated(true);
    return var;
}

} // namespace

// ---- helpers ----

int CARMCodeGen::ForwardJump(const std::wstring& mnemonic)
{
    // Thumb-2 takes the wide form whatever the distance turns out to be.
    const bool thumb = GetPCOffsetInBytes() == 4;
    // The target is not known yet, hence the -1. The returned id must be handed to JumpHere once
    // the code to be skipped has been emitted. A PC offset of 4 is how Thumb code is recognised.
    return GetAssembler()->MemoJump(-1, mnemonic + (thumb ? L".w #%d" : L" #0x%06X"));
}

// Makes the current position the target of a jump from ForwardJump. Callers write "JumpHere(id) &&
// ok" in that order, so the jump is resolved even when an earlier step has failed.
bool CARMCodeGen::JumpHere(int id)
{
    const bool thumb = GetPCOffsetInBytes() == 4;
    // Outside Thumb the correction is the PC offset less the length of the branch: with an offset
    // of 8 and a branch of 4 bytes it is 4.
    return GetAssembler()->JumpTarget(id, true, thumb ? 0 : GetPCOffsetInBytes() - GetBranchInstructionLength());
}

// Tells whether a scalar integer or BOOL constant can be written into the instruction as 0 to 255.
// With nonNegative8 its type must also be 1 or 8 bits wide: 5 as an 8-bit type passes, 5 as a
// 16-bit type goes through a register. The output value may be set even when the answer is false,
// so use it only after true.
bool CARMCodeGen::ImmediateOperand(const CPlcVar* var, bool nonNegative8, std::int32_t& value) const
{
    if (var == nullptr || !var->IsConstant() || var->IsReal() || var->GetNumElems() != 1 || var->IsArray())
        return false;
    const int type = var->GetTypeClass();
    if (!CPlcType::IsInteger(type) && type != TYVAR_BOOL)
        return false;
    value = GetConstValue(*var);
    if (nonNegative8 && !(Bits(type) == 1 || (Bits(type) == 8 && value >= 0)))
        return false;
    return value >= 0 && value <= 255;
}

// Brings the right operand into a register and returns in x where it is. A null operand means that
// the value already lies in Temp, as PopAcc leaves it. With inPlace, x may be the operand's own
// register variable, which the caller must then only read; without it x is Temp. For a real
// accumulator the operand is also converted to the accumulator's type.
bool CARMCodeGen::OperandInRegister(const CPlcOprRef* operand, CPlcVar*& x, bool inPlace)
{
    const int acc = GetAccumulatorType();
    x = m_tempVar.get();
    if (operand != nullptr) {
        CPlcVar* var = operand->GetVar();
        if (var == nullptr) {
            InternalError(L"operator without a variable");
            return false;
        }
        if (!TestSupportedType(var))
            return false;
        // Reals and real accumulators are kept out because a conversion may follow, and it would
        // have to overwrite the register of the user's variable.
        if (inPlace && var->GetAddr().IsInRegister() && !var->IsArray() && !var->IsReal() && !IsReal(acc)) {
            x = var;
            return true;
        }
        // Off the VFP data path a REAL operand goes to the core register.
        const bool moved = m_accMoved;
        if (!OnVfpDataPath())
            m_accMoved = true;
        // The flag is put back before the result is looked at, so a failed load does not leave it
        // changed for the next instruction.
        const bool ok = Load(operand, m_tempVar.get(), m_temp1Var.get());
        m_accMoved = moved;
        if (!ok)
            return false;
    }
    // Here x is Temp, since the in-place case has returned above. An INT operand of a REAL
    // accumulator, for example, is turned into a REAL now, in the same register bank the load has
    // used.
    if (IsReal(acc) && x->GetTypeClass() != acc) {
        const bool moved = m_accMoved;
        if (!OnVfpDataPath())
            m_accMoved = true;
        const bool ok = RegTypeConv(m_tempVar.get(), m_temp1Var.get(), acc);
        m_accMoved = moved;
        return ok;
    }
    return true;
}

// Calls a routine with two 32-bit arguments: the accumulator is already in r0 and the operand is
// copied to r1. r1 is saved around the call unless the operand lives there itself, in which case
// nothing is pushed or popped.
bool CARMCodeGen::CallCFunction32bits(const std::wstring& routine, CPlcVar* operand)
{
    const int r = operand->GetAddr().GetRegister();
    bool ok = true;
    if (r != ArmR1)
        ok = PushRegister(ArmR1) && Emit(L"mov %ls, %ls", RegName(ArmR1), RegName(r));
    ok = ok && CallCFunction(routine);
    // The condition must mirror the one before the call, and the pop is emitted even after a
    // failure, so that pushes and pops stay paired.
    if (r != ArmR1)
        ok = PopRegister(ArmR1) && ok;
    return ok;
}

// The 64-bit form: the accumulator stays in r0 and r1, the operand goes to r2 and r3. The low word
// is moved first, so the high word must not be passed in r2, or it would be overwritten before it
// is copied.
bool CARMCodeGen::CallCFunction64bits(const std::wstring& routine, CPlcVar* low, CPlcVar* high)
{
    const int l = low->GetAddr().GetRegister();
    const int h = high->GetAddr().GetRegister();
    bool ok = PushMultipleRegisters({ArmR2, ArmR3});
    if (l != ArmR2)
        ok = ok && Emit(L"mov %ls, %ls", RegName(ArmR2), RegName(l));
    if (h != ArmR3)
        ok = ok && Emit(L"mov %ls, %ls", RegName(ArmR3), RegName(h));
    ok = ok && CallCFunction(routine);
    return PopMultipleRegisters({ArmR2, ArmR3}) && ok;
}

// Builds d0 from a and b and d1 from c and d, low word first. With three set, the result is
// written back to a and b; without it the mnemonic is a comparison that leaves only VFP flags,
// which the caller must fetch with fmstat. The former contents of d0 and d1 are lost.
bool CARMCodeGen::CallVfpDoubleFunction(const std::wstring& mnemonic, int a, int b, int c, int d, bool three)
{
    bool ok =
        Emit(L"fmdrr d0, %ls, %ls", RegName(a), RegName(b)) && Emit(L"fmdrr d1, %ls, %ls", RegName(c), RegName(d));
    if (!three)
        return ok && Emit(L"%ls d0, d1", mnemonic);
    return ok && Emit(L"%ls d0, d0, d1", mnemonic) && Emit(L"fmrrd %ls, %ls, d0", RegName(a), RegName(b));
}

// Describes where an instruction stands in the source. GenerateConst collects the texts from this
// function and PlcErrorCall looks them up through it again, so both must get the same strings for
// the same instruction.
CARMCodeGen::CheckLocation CARMCodeGen::LocationOf(const CPlcInstr* instr)
{
    CheckLocation where;
    if (instr == nullptr)
        return where;
    CSourceRef ref = instr->GetSourceRef();
    where.textMode = ref.IsCodeRefMode();
    // In text mode an instruction without any source name is reported under the name of its
    // program unit.
    if (where.textMode && ref.GetSourceName().empty() && ref.GetSecondName().empty() && instr->GetPOU() != nullptr)
        ref.SetSourceName(instr->GetPOU()->GetName());
    where.name = ref.GetSourceName();
    // Two names are joined with a dot, "A" and "B" giving "A.B"; a second name alone stands
    // without the dot.
    if (!ref.GetSecondName().empty())
        where.name += (where.name.empty() ? L"" : L".") + ref.GetSecondName();
    // Only one of the two is filled: the code reference in text mode, otherwise the line number,
    // raised by one so that an effective line of 9 is reported as 10.
    if (where.textMode)
        where.detail = ref.GetCodeRef();
    else
        where.line = ref.GetEffectiveLine() + 1;
    return where;
}

// Places the location texts of all possible error calls in the code area. It has to run before
// code with checks is generated, because LoadLocationText expects each text to have its address by
// then. Without a module, an address generator or an enabled check there is nothing to do.
bool CARMCodeGen::GenerateConst()
{
    CPlcModule* module = GetModule();
    CAddressGen* addressGen = GetAddressGen();
    if (module == nullptr || addressGen == nullptr ||
        (!GetOptions().IsCheckArrayBounds() && !GetOptions().IsCheckDivisionByZero()))
        return true;
    // Instructions that may call "_plcerror": a subscript that is no constant, a division.
    auto mayCheck = [&](const CPlcInstr& instr) {
        // A closing parenthesis counts as a division, because PopAcc may carry out a deferred DIV
        // while the closing instruction is the current one. The test may accept too much, which
        // costs an unused text, but must not accept too little.
        const int op = instr.GetOpCode();
        if (GetOptions().IsCheckDivisionByZero() && (op == OPT_DIV || op == OPT_MOD || op == OPT_CLOSE))
            return true;
        if (!GetOptions().IsCheckArrayBounds())
            return false;
        // Subscripts can occur at every level of a dereferenced operand, so the chain of pointer
        // operands is followed and each index on it is looked at.
        for (std::size_t o = 0; o < instr.GetNumOperands(); ++o)
            for (const CPlcOprRef* operand = instr.GetOperand(o); operand != nullptr;
                 operand = operand->GetPointerOpr())
                for (std::size_t k = 0; k < operand->GetNumIndexes(); ++k)
                    if (!operand->GetIndex(k)->IsConstant())
                        return true;
        return false;
    };
    // Keeps the order of first appearance; the linear search drops duplicates, as many
    // instructions share the same unit name.
    std::vector<std::wstring> texts;
    auto collect = [&](CPlcObject* object) {
        auto* pou = dynamic_cast<CPlcProgram*>(object);
        if (pou == nullptr || !pou->HasBody())
            return;
        for (CPlcObject* o : pou->GetInstrList()) {
            const auto* instr = static_cast<const CPlcInstr*>(o);
            if (!mayCheck(*instr))
                continue;
            const CheckLocation where = LocationOf(instr);
            for (const std::wstring* text : {&where.name, &where.detail})
                if (!text->empty() && std::find(texts.begin(), texts.end(), *text) == texts.end())
                    texts.push_back(*text);
        }
    };
    for (CPlcObject* o : module->GetPrograms())
        collect(o);
    // Methods hang below their function block and are not reached by the other loops, so they are
    // collected here.
    for (CPlcObject* o : module->GetFunctionBlocks()) {
        collect(o);
        for (CPlcObject* m : static_cast<CPlcFunctionBlock*>(o)->GetMethods())
            collect(m);
    }
    for (CPlcObject* o : module->GetFunctions())
        collect(o);
    // Each text once, as a string constant "_<text>" of the module, its UTF-8 bytes and a terminating zero
    // in the code area.
    for (const std::wstring& text : texts) {
        const std::wstring name = L"_" + text;
        auto* constant = dynamic_cast<CPlcVar*>(module->GetConstants().FindEl(name));
        // A text that already has an address is kept where it is; code that refers to it stays
        // valid.
        if (constant != nullptr && constant->GetAddr().IsAllocated())
            continue;
        // The declared length leaves out the terminating zero: "Main" takes 5 bytes and becomes a
        // STRING[4].
        std::string bytes = qe::Utf8FromWide(text);
        bytes.push_back('\0');
        if (constant == nullptr) {
            constant = new CPlcVar(name, L"STRING[" + std::to_wstring(bytes.size() - 1) + L"]");
            constant->SetAttribute(ATTVAR_CONSTANT);
            constant->SetClass(VARCLASS_CONSTANT | VARCLASS_GENERATED);
            // The new constant is handed to the module's list and found there by name later. One
            // that existed without an address skips this branch and is only given its place below.
            module->GetConstants().AddTail(constant);
        }
        const unsigned long address = addressGen->GetCurrentCodeAddr();
        if (!addressGen->WriteCode(address, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size())) {
            addressGen->ReportError(name);
            return false;
        }
        CPlcAddr& addr = constant->GetAddr();
        // Starting from a fresh address drops whatever the constant carried before; only the
        // absolute address and the relocation are then filled in.
        addr = CPlcAddr();
        addr.SetAbsoluteAddress(std::uint32_t(address));
        // The relocation holds the distance from the start of the code area: an address of 0x1010
        // in an area starting at 0x1000 gives 0x10.
        addr.SetRelocation(CPlcRelocation{L'C', 0, std::uint32_t(address - addressGen->GetCodeAreaAddress())});
    }
    // The texts are byte strings of any length, so the position is brought back to a multiple of 4
    // for what follows.
    addressGen->AlignTo(4);
    return true;
}

// Puts the address of a location text into reg, or 0 for an empty text. The address passes through
// _TMP, so the caller must have finished with that register.
bool CARMCodeGen::LoadLocationText(int reg, const std::wstring& text)
{
    if (text.empty())
        return Emit(L"mov %ls, #0", RegName(reg));
    const auto* constant = GetModule() != nullptr
                               ? dynamic_cast<const CPlcVar*>(GetModule()->GetConstants().FindEl(L"_" + text))
                               : nullptr;
    std::uint32_t address = 0;
    // Outside a patch, a missing address means that GenerateConst did not foresee this check,
    // which is reported as a program error instead of passing a wrong pointer on.
    if (constant != nullptr && constant->GetAddr().IsAllocated())
        address = constant->GetAddr().GetAbsoluteAddress();
    else if (!IsPatch()) // a patch program has no texts of its own: 0 says "no location"
        ProgramError(__FILE__, __LINE__, (L"location text without an address: " + text).c_str());
    return LoadAddressInReg(m_tmpReg, address) && Emit(L"mov %ls, _TMP", RegName(reg));
}

// Emits the call of "_plcerror": r0 holds the error code, r1 the subscript or 0, r2 the name, r3
// the detail, and the line goes on the stack as fifth argument. In this file code 1 is used for a
// division by zero and 2 for a subscript. r0 to r3 are restored afterwards, so the callers go on
// with their own values.
bool CARMCodeGen::PlcErrorCall(int code, bool subscript)
{
    const CheckLocation where = LocationOf(GetCurrentInstr());
    bool ok = PushMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3});
    // The inverted 0 is 0xFFFFFFFF, that is -1. Lines up to 255 fit in the instruction, larger
    // ones are loaded as a 32-bit value.
    if (where.line < 0)
        ok = ok && Emit(L"mvn _TMP, #0");
    else if (where.line <= 255)
        ok = ok && Emit(L"mov _TMP, #%d", where.line);
    else
        ok = ok && LoadAddressInReg(m_tmpReg, std::uint32_t(where.line));
    // The line must be pushed before the texts are loaded, since LoadLocationText overwrites _TMP.
    ok = ok && PushRegister(m_tmpReg);
    ok = ok && LoadLocationText(ArmR3, where.detail) && LoadLocationText(ArmR2, where.name);
    ok = ok && (subscript ? Emit(L"mov %ls, _IDX", RegName(ArmR1)) : Emit(L"mov %ls, #0", RegName(ArmR1)));
    ok = ok && Emit(L"mov %ls, #%d", RegName(ArmR0), code);
    // The call's parameters are the ones just pushed: nothing else may go on the stack.
    const std::vector<int> saved = std::move(m_cCallSaveList);
    // A vector that has been moved from has no guaranteed content, so it is emptied explicitly.
    m_cCallSaveList.clear();
    ok = ok && CallCFunction(L"_plcerror");
    m_cCallSaveList = saved;
    // Takes the fifth argument off the stack again; without it the next pop would restore r0 to r3
    // from the wrong words.
    ok = PopRegister(m_tmpReg) && ok;
    return PopMultipleRegisters({ArmR0, ArmR1, ArmR2, ArmR3}) && ok;
}

// Checks the zero-based subscript in _IDX against the number of elements. With 10 elements, 9
// jumps over the error call and 10 runs into it. After the call the subscript is set to 0, so the
// access goes on with the first element instead of leaving the array.
bool CARMCodeGen::GenerateCheckArray(int elements, bool signedIndex)
{
    if (!GetOptions().IsCheckArrayBounds())
        return true;
    // A negative subscript and one beyond the last element both reach the error call, through forward
    // jumps so that the push of the call's registers is never skipped.
    int negative = -1;
    bool ok = true;
    // This test comes first and its jump lands directly on the error call, past the comparison
    // with the upper bound.
    if (signedIndex) {
        ok = Emit(L"cmp _IDX, #0");
        negative = ForwardJump(L"blt");
    }
    // Larger counts are compared through _TMP, whose former content is lost.
    if (elements <= 255)
        ok = ok && Emit(L"cmp _IDX, #%d", elements);
    else
        ok = ok && LoadAddressInReg(m_tmpReg, std::uint32_t(elements)) && Emit(L"cmp _IDX, _TMP");
    const int inRange = ForwardJump(L"blo");
    // The target is set after the "blo", so a negative subscript does not pass through that jump.
    // The initial -1 marks that no such jump was made.
    if (negative >= 0)
        ok = JumpHere(negative) && ok;
    ok = ok && PlcErrorCall(2, true);
    ok = ok && Emit(L"mov _IDX, #0");
    return JumpHere(inRange) && ok;
}

// ---- parentheses ----

bool CARMCodeGen::PushAcc(const CPlcOprRef* operand)
{
    // Opens a parenthesis: the waiting operator is recorded, the accumulator goes on the run-time
    // stack, and the operand becomes the first value of the inner expression. PopAcc undoes this
    // in reverse.
    CPlcInstr* instr = GetCurrentInstr();
    if (operand == nullptr || operand->GetVar() == nullptr) {
        InternalError(L"an open parenthesis without a variable");
        return false;
    }
    if (!TestSupportedType(operand->GetVar()))
        return false;
    // The record passes to the context stack, and PopAcc takes it back and deletes it. Operator
    // and negation have to be stored because a different instruction is current when the
    // parenthesis closes.
    auto* record = new DeferredOperation;
    record->sourceRef = instr->GetSourceRef();
    record->opCode = instr->GetOpCode();
    record->negate = instr->IsNegate();
    record->accType = GetAccumulatorType();
    PushInstructionContext(record);
    bool ok;
    // Both words of an LREAL are kept; a REAL on the VFP data path is in s0.
    if (record->accType == TYVAR_LREAL)
        ok = PushMultipleRegisters({ArmR0, ArmR1});
    else
        ok = PushRegister(ArmR0);
    m_immediateConst = false;
    // The load comes after the push, because it overwrites the accumulator that has just been
    // saved.
    return Load(operand, nullptr, nullptr) && ok;
}

// Closes a parenthesis: the inner result moves to Temp, the saved accumulator comes back, and the
// stored operator runs with a null operand, which means "the right side is in Temp". For 5 - (3 +
// 4) Temp gets 7, r0 gets 5 again, and the subtraction yields -2.
bool CARMCodeGen::PopAcc()
{
    // No matching open parenthesis. The remaining contexts are dropped as well.
    auto* record = dynamic_cast<DeferredOperation*>(PopInstructionContext());
    if (record == nullptr) {
        Error(CODEGEN_ERR_PARENTHESIS);
        EmptyStack();
        return false;
    }
    std::unique_ptr<DeferredOperation> owned(record);
    // Must be read before the accumulator gets back the type of the saved value.
    const int inner = GetAccumulatorType();
    bool ok;
    // On the VFP data path the result is copied to Temp in both register banks, so the operator
    // finds it in either one.
    if (OnVfpDataPath())
        ok = Emit(L"fcpys %ls, s0", RegName(m_tmpReg, true)) && Emit(L"fmrs _TMP, s0");
    else
        ok = Emit(L"mov _TMP, %ls", RegName(ArmR0));
    if (inner == TYVAR_LREAL)
        ok = ok && Emit(L"mov _TMP1, %ls", RegName(ArmR1));
    // The checks and conversions of the operator take the type of the right side from Temp, so
    // Temp must carry the inner type.
    SetRegType(m_tempVar.get(), inner);
    SetAccumulatorType(record->accType);
    if (record->accType == TYVAR_LREAL)
        ok = PopMultipleRegisters({ArmR0, ArmR1}) && ok;
    else
        ok = PopRegister(ArmR0) && ok;
    if (!ok)
        return false;
    m_immediateConst = false;
    switch (record->opCode) {
    case OPT_AND:
    case OPT_OR:
    case OPT_XOR:
        return LogicVar(nullptr, record->negate, record->opCode);
    case OPT_ADD:
    case OPT_SUB:
        return AddSubVar(nullptr, record->opCode);
    case OPT_MUL:
        return MulVar(nullptr);
    case OPT_DIV:
        return DivVar(nullptr);
    case OPT_GT:
    case OPT_GE:
    case OPT_EQ:
    case OPT_NE:
    case OPT_LE:
    case OPT_LT:
        return TestVar(nullptr, record->opCode);
    default:
        InternalError(fmt::sprintf(L"operator %d in parentheses", record->opCode));
        return false;
    }
}

// ---- arithmetic ----

bool CARMCodeGen::CheckArithmetic(const CPlcOprRef* operand, int opCode)
{
    // Decides on types alone and emits no code. The operators call it before PushAcc, with the
    // operand's type, and again when the parenthesis closes; then the operand is null and the type
    // of the finished inner result in Temp counts.
    const int acc = GetAccumulatorType();
    if (acc == TYVAR_UNDEF) {
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    }
    const int op = operand != nullptr && operand->GetVar() != nullptr ? operand->GetVar()->GetTypeClass()
                                                                      : m_tempVar->GetTypeClass();
    const bool logic = opCode == OPT_AND || opCode == OPT_OR || opCode == OPT_XOR;
    if (acc == TYVAR_STRING || op == TYVAR_STRING) {
        Error(ARMGEN_ERR_STRING_OPERATION);
        return false;
    }
    // Logic is settled first because it accepts BOOL, which the arithmetic below refuses on both
    // sides.
    if (logic) {
        if (acc == TYVAR_POINTER || op == TYVAR_POINTER) {
            Error(CODEGEN_ERR_POINTER_TYPE);
            return false;
        }
        if (IsReal(acc)) {
            Error(ARMGEN_ERR_FLOAT_ACCUMULATOR);
            return false;
        }
        if (IsReal(op)) {
            Error(CODEGEN_ERR_REAL_OPERAND);
            return false;
        }
        return true;
    }
    if (acc == TYVAR_BOOL) {
        Error(ARMGEN_ERR_BOOL_ACCUMULATOR);
        return false;
    }
    if (op == TYVAR_BOOL) {
        Error(CODEGEN_ERR_BOOL_ACCUMULATOR);
        return false;
    }
    const bool accPtr = acc == TYVAR_POINTER, opPtr = op == TYVAR_POINTER;
    if (opCode == OPT_MUL || opCode == OPT_DIV) {
        if (accPtr || opPtr) {
            Error(CODEGEN_ERR_POINTER_TYPE);
            return false;
        }
        return true;
    }
    if (!accPtr && !opPtr)
        return true;
    const bool accInt = CPlcType::IsInteger(acc), opInt = CPlcType::IsInteger(op);
    // Allowed are pointer minus pointer, pointer plus or minus integer, and integer plus pointer.
    // Integer minus pointer, pointer plus pointer and any mix with a real are refused.
    const bool allowed =
        (accPtr && opPtr && opCode == OPT_SUB) || (accPtr && opInt) || (accInt && opPtr && opCode == OPT_ADD);
    if (!allowed) {
        Error(ARMGEN_ERR_POINTER_ARITHMETIC);
        return false;
    }
    return true;
}

bool CARMCodeGen::AddSubVar(const CPlcOprRef* operand, int opCode)
{
    // An open parenthesis only saves the left side. The null operand passed by PopAcc keeps the
    // closing call from being deferred once more.
    if (GetCurrentInstr()->IsDeferred() && operand != nullptr)
        return CheckArithmetic(operand, opCode) && PushAcc(operand);
    if (opCode != OPT_ADD && opCode != OPT_SUB) {
        InternalError(fmt::sprintf(L"operator %d as addition", opCode));
        return false;
    }
    if (!CheckArithmetic(operand, opCode))
        return false;
    const CPlcVar* var = operand != nullptr ? operand->GetVar() : m_tempVar.get();
    if (!ExtendAcc(var))
        return false;
    m_immediateConst = false;
    // Read only after ExtendAcc, which may have changed the type of the accumulator to suit the
    // operand.
    const int acc = GetAccumulatorType();
    const bool add = opCode == OPT_ADD;
    std::int32_t value = 0;
    // Small constants go into the instruction itself and need neither a load nor Temp.
    if (operand != nullptr && !IsReal(acc) && ImmediateOperand(var, true, value) &&
        !IsConstSpaceAllocRequired(value, var->GetTypeClass(), false))
        return Emit(L"%ls %ls, %ls, #%d", add ? L"add" : L"sub", RegName(ArmR0), RegName(ArmR0), value);
    CPlcVar* x = nullptr;
    if (!OperandInRegister(operand, x, true))
        return false;
    const int rx = x->GetAddr().GetRegister();
    switch (acc) {
    case TYVAR_REAL:
        if (OnVfpDataPath())
            return Emit(L"%ls s0, s0, %ls", add ? L"fadds" : L"fsubs", RegName(rx, true));
        // The accumulator is the first argument and x the second, so SUB_REAL computes accumulator
        // minus operand. Which of the two routine families is called depends on the support for
        // the math module.
        return CallCFunction32bits(
            IsMathOptModSupported() ? (add ? L"ADD_REAL" : L"SUB_REAL") : (add ? L"_fadd" : L"_fsub"), x);
    case TYVAR_LREAL:
        if (!IsRealOptModSupported()) {
            Error(CODEGEN_ERR_UNSUPPORTED);
            return false;
        }
        if (m_useVfp)
            return CallVfpDoubleFunction(add ? L"faddd" : L"fsubd", ArmR0, ArmR1, m_tmpReg, m_tmp1Reg, true);
        return CallCFunction64bits(add ? L"ADD_LREAL" : L"SUB_LREAL", m_tempVar.get(), m_temp1Var.get());
    default:
        return Emit(L"%ls %ls, %ls, %ls", add ? L"add" : L"sub", RegName(ArmR0), RegName(ArmR0), RegName(rx));
    }
}

bool CARMCodeGen::MulVar(const CPlcOprRef* operand)
{
    if (GetCurrentInstr()->IsDeferred() && operand != nullptr)
        return CheckArithmetic(operand, OPT_MUL) && PushAcc(operand);
    if (!CheckArithmetic(operand, OPT_MUL))
        return false;
    if (!ExtendAcc(operand != nullptr ? operand->GetVar() : m_tempVar.get()))
        return false;
    m_immediateConst = false;
    CPlcVar* x = nullptr;
    if (!OperandInRegister(operand, x, true))
        return false;
    const int rx = x->GetAddr().GetRegister();
    switch (GetAccumulatorType()) {
    case TYVAR_REAL:
        if (OnVfpDataPath())
            return Emit(L"fmuls s0, s0, %ls", RegName(rx, true));
        return CallCFunction32bits(IsMathOptModSupported() ? L"MUL_REAL" : L"_fmul", x);
    case TYVAR_LREAL:
        if (m_useVfp)
            return CallVfpDoubleFunction(L"fmuld", ArmR0, ArmR1, m_tmpReg, m_tmp1Reg, true);
        return CallCFunction64bits(L"MUL_LREAL", m_tempVar.get(), m_temp1Var.get());
    default:
        // The low 32 bits of a product are the same for signed and unsigned factors, so no
        // distinction is needed here, unlike in DivVar.
        return Emit(L"mul %ls, %ls, %ls", RegName(ArmR0), RegName(ArmR0), RegName(rx));
    }
}

// Divides in stages: a constant divisor is judged at once, the divisor is loaded into Temp, moved
// to the argument registers when a routine is to be called, tested for zero if that option is on,
// and then used. Every path that pushed the argument registers meets again at the pop at the end.
bool CARMCodeGen::DivVar(const CPlcOprRef* operand)
{
    if (GetCurrentInstr()->IsDeferred() && operand != nullptr)
        return CheckArithmetic(operand, OPT_DIV) && PushAcc(operand);
    if (!CheckArithmetic(operand, OPT_DIV))
        return false;
    const CPlcVar* var = operand != nullptr ? operand->GetVar() : m_tempVar.get();
    // Taken before the load, because the choice between signed and unsigned division depends on
    // the operand's own type.
    const int opType = var->GetTypeClass();
    // A constant divisor is known now: 0 is refused, any other needs no check.
    const bool constant = operand != nullptr && var->IsConstant() && var->GetNumElems() == 1 && !var->IsArray();
    if (constant) {
        // A constant without an initial value counts as 0 and is refused as well.
        const double v = var->GetInit().GetCount() > 0 ? var->GetInit()[0].Value : 0.0;
        if (v == 0.0) {
            Error(ERR_DIVISION_BY_ZERO);
            return false;
        }
    }
    if (!ExtendAcc(var))
        return false;
    m_immediateConst = false;
    const int acc = GetAccumulatorType();
    CPlcVar* x = nullptr;
    // In-place use is not allowed here, since the code below takes the divisor from the Temp
    // registers by name.
    if (!OperandInRegister(operand, x, false))
        return false;
    const bool lreal = acc == TYVAR_LREAL;
    const bool vfp = OnVfpDataPath() || (lreal && m_useVfp);
    bool ok = true;
    // The divisor goes to r1, or to r2 and r3 for an LREAL, where the division routines take it.
    // The pop at the end of the method uses the same two conditions.
    if (!vfp) {
        if (lreal)
            ok = PushMultipleRegisters({ArmR2, ArmR3}) && Emit(L"mov %ls, _TMP", RegName(ArmR2)) &&
                 Emit(L"mov %ls, _TMP1", RegName(ArmR3));
        else
            ok = PushRegister(ArmR1) && Emit(L"mov %ls, _TMP", RegName(ArmR1));
    }
    int divide = -1, end = -1;
    if (ok && !constant && GetOptions().IsCheckDivisionByZero()) {
        if (!vfp && !lreal) {
            ok = Emit(L"cmp %ls, #0", RegName(ArmR1));
        } else if (!vfp) {
            // A 64-bit divisor is zero only if both words are. A low word other than 0 jumps
            // straight to the division; otherwise the high word decides.
            ok = Emit(L"cmp %ls, #0", RegName(ArmR2));
            divide = ForwardJump(L"bne");
            ok = ok && Emit(L"cmp %ls, #0", RegName(ArmR3));
        } else if (!lreal) {
            ok = Emit(L"fmrs _TMP, %ls", RegName(m_tmpReg, true)) && Emit(L"cmp _TMP, #0");
        } else {
            ok = Emit(L"cmp _TMP, #0");
            divide = ForwardJump(L"bne");
            ok = ok && Emit(L"cmp _TMP1, #0");
        }
        const int id = ForwardJump(L"bne");
        ok = ok && PlcErrorCall(1, false);
        // The quotient of a division by zero is 0, in every register that holds it.
        ok = ok && Emit(L"mov %ls, #0", RegName(ArmR0));
        if (lreal)
            ok = ok && Emit(L"mov %ls, #0", RegName(ArmR1));
        if (vfp && !lreal)
            ok = ok && Emit(L"fmsr s0, %ls", RegName(ArmR0));
        // The error path skips the division but not the pop that follows it, so the saved
        // registers are restored on both paths.
        end = ForwardJump(L"b");
        if (divide >= 0)
            ok = JumpHere(divide) && ok;
        ok = JumpHere(id) && ok;
    }
    switch (acc) {
    case TYVAR_REAL:
        if (vfp)
            ok = ok && Emit(L"fdivs s0, s0, %ls", RegName(m_tmpReg, true));
        else
            ok = ok && CallCFunction(IsMathOptModSupported() ? L"DIV_REAL" : L"_do_float_div");
        break;
    case TYVAR_LREAL:
        if (!IsRealOptModSupported()) {
            Error(CODEGEN_ERR_UNSUPPORTED);
            return false;
        }
        if (vfp)
            ok = ok && CallVfpDoubleFunction(L"fdivd", ArmR0, ArmR1, m_tmpReg, m_tmp1Reg, true);
        else
            ok = ok && CallCFunction(L"DIV_LREAL");
        break;
    default:
        // One signed side is enough for a signed division: a UINT divided by an INT of -2 needs
        // it.
        ok = ok && (Signed(acc) || Signed(opType) ? DoIntDiv() : DoUIntDiv());
        break;
    }
    if (end >= 0)
        ok = JumpHere(end) && ok;
    if (!vfp)
        ok = (lreal ? PopMultipleRegisters({ArmR2, ArmR3}) : PopRegister(ArmR1)) && ok;
    return ok;
}

// Applies AND, OR or XOR to the accumulator, for BOOL as well as for whole bit patterns. All three
// use the same register form and differ only in the mnemonic.
bool CARMCodeGen::LogicVar(const CPlcOprRef* operand, bool negate, int opCode)
{
    if (GetCurrentInstr()->IsDeferred() && operand != nullptr)
        return CheckArithmetic(operand, opCode) && PushAcc(operand);
    const wchar_t* mnemonic = opCode == OPT_AND   ? L"and"
                              : opCode == OPT_OR  ? L"orr"
                              : opCode == OPT_XOR ? L"eor"
                                                  : nullptr;
    if (mnemonic == nullptr) {
        InternalError(fmt::sprintf(L"operator %d as logic", opCode));
        return false;
    }
    if (!CheckArithmetic(operand, opCode))
        return false;
    if (!ExtendAcc(operand != nullptr ? operand->GetVar() : m_tempVar.get()))
        return false;
    m_immediateConst = false;
    // A negated operand is negated in Temp: a register variable keeps its value.
    CPlcVar* x = nullptr;
    if (!OperandInRegister(operand, x, !negate))
        return false;
    // When called from PopAcc, x is already Temp and is negated where it lies.
    if (negate && !NegRegister(x, m_tempVar.get()))
        return false;
    if (negate)
        x = m_tempVar.get();
    return Emit(L"%ls %ls, %ls, %ls", mnemonic, RegName(ArmR0), RegName(ArmR0), RegName(x->GetAddr().GetRegister()));
}

// Compares the accumulator's type with a list of pairs of type and error, reports the first match
// and returns true if the operation is refused. An entry for REAL covers LREAL too, so callers
// list only the one.
bool CARMCodeGen::AccumulatorRefused(std::initializer_list<std::pair<int, int>> refusals)
{
    const int acc = GetAccumulatorType();
    for (const auto& [type, error] : refusals)
        if (acc == type || (type == TYVAR_REAL && acc == TYVAR_LREAL)) {
            Error(error);
            return true;
        }
    return false;
}

bool CARMCodeGen::CalcAbs()
{
    const int acc = GetAccumulatorType();
    if (AccumulatorRefused({{TYVAR_UNDEF, CODEGEN_ERR_NO_ACCUMULATOR},
                            {TYVAR_BOOL, CODEGEN_ERR_BOOL_ACCUMULATOR},
                            {TYVAR_POINTER, CODEGEN_ERR_POINTER_TYPE},
                            {TYVAR_STRING, ARMGEN_ERR_STRING_OPERATION}}))
        return false;
    m_immediateConst = false;
    if (!IsReal(acc)) {
        // An unsigned value is its own magnitude.
        if (!Signed(acc))
            return true;
        // The subtraction from 0 is executed only on the "minus" condition, so -5 becomes 5 and 5
        // stays. The smallest 32-bit value has no positive counterpart and keeps its bits.
        return Emit(L"cmp %ls, #0", RegName(ArmR0)) && Emit(L"rsbmi %ls, %ls, #0", RegName(ArmR0), RegName(ArmR0));
    }
    const bool vfp = OnVfpDataPath();
    bool ok = !vfp || Emit(L"fmrs r0, s0");
    // Tells the code called below that the value now lies in the core register. It is cleared
    // before the value returns to s0.
    m_accMoved = vfp;
    // Shifting left and then right by one clears bit 31: a high word of 0xC0000000 becomes
    // 0x80000000 and then 0x40000000, which turns -2.0 into 2.0 without a call.
    if (acc == TYVAR_LREAL && !IsMathOptModSupported()) {
        // The sign is the top bit of the high word.
        ok = ok && DoLSL(RegName(ArmR1), RegName(ArmR1), L"#1") && DoLSR(RegName(ArmR1), RegName(ArmR1), L"#1");
    } else {
        ok = ok && CallCFunction(acc == TYVAR_LREAL        ? L"ABS_LREAL"
                                 : IsMathOptModSupported() ? L"ABS_REAL"
                                                           : L"_do_float_abs");
    }
    m_accMoved = false;
    return ok && (!vfp || Emit(L"fmsr s0, r0"));
}

// ---- comparisons ----

bool CARMCodeGen::UseUnsignedOperator(int accType, const CPlcVar* operand) const
{
    // Chooses the condition set from the declared types. accType must be the type before any
    // widening, because the rules ask how the value got into its 32-bit register. Unsigned values
    // narrower than 32 bits are positive there, so the signed conditions suit them.
    const int o = operand->GetTypeClass();
    // A constant that fits into the positive DINT range can be compared as signed: a DINT of -1 is
    // then less than a UDINT constant of 5, which unsigned conditions would deny.
    if (accType == TYVAR_DINT && operand->IsConstant() && Unsigned(o) && Bits(o) == 32) {
        const double v = operand->GetInit().GetCount() > 0 ? operand->GetInit()[0].Value : 0.0;
        if (v >= 0.0 && v <= 2147483647.0)
            return false;
    }
    // An unsigned 32-bit accumulator asks for unsigned conditions, except against a narrower
    // signed operand. The last line applies the same rule with the sides exchanged.
    if (Unsigned(accType) && Bits(accType) == 32)
        return !(Signed(o) && Bits(o) < 32);
    return Unsigned(o) && Bits(o) == 32 && !(Signed(accType) && Bits(accType) < 32);
}

bool CARMCodeGen::TestVar(const CPlcOprRef* operand, int opCode)
{
    int acc = GetAccumulatorType();
    if (acc == TYVAR_UNDEF) {
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    }
    // The opcodes from OPT_GT to OPT_LT must be consecutive, as the difference is used as the
    // index into kCompare.
    if (opCode < OPT_GT || opCode > OPT_LT) {
        Error(CODEGEN_ERR_UNSUPPORTED);
        return false;
    }
    // Only the operand's support is tested when the parenthesis opens; the types are compared when
    // it closes and the inner result is known.
    if (GetCurrentInstr()->IsDeferred() && operand != nullptr)
        return PushAcc(operand);
    const CPlcVar* var = operand != nullptr ? operand->GetVar() : m_tempVar.get();
    if (var == nullptr) {
        InternalError(L"comparison without a variable");
        return false;
    }
    const int op = var->GetTypeClass();
    const ComparePair& pair = kCompare[opCode - OPT_GT];
    const bool equality = opCode == OPT_EQ || opCode == OPT_NE;
    const bool accBool = acc == TYVAR_BOOL, opBool = op == TYVAR_BOOL;
    const wchar_t* r0 = RegName(ArmR0);
    if (accBool || opBool) {
        if (!equality) {
            Error(CODEGEN_ERR_BOOL_ACCUMULATOR);
            return false;
        }
        if (accBool != opBool) {
            Error(ARMGEN_ERR_BOOL_COMPARISON);
            return false;
        }
        bool ok = Load(operand, m_tempVar.get(), m_temp1Var.get()) && Emit(L"cmp %ls, _TMP", r0);
        // The moves do not alter the flags, so the second one still sees the outcome of the
        // comparison.
        ok = ok && Emit(L"%ls %ls, #0", pair.signedFalse, r0) && Emit(L"%ls %ls, #1", pair.signedTrue, r0);
        SetAccumulatorType(TYVAR_BOOL);
        m_immediateConst = false;
        return ok;
    }
    if ((acc == TYVAR_POINTER) != (op == TYVAR_POINTER) && !var->IsNullConst() &&
        GetOptions().IsEnableStrictPointerCheck())
        Warning(WARN_POINTER_COMPARISON);
    if (acc == TYVAR_STRING || op == TYVAR_STRING) {
        const bool ok = CallEmbeddedOp(std::wstring(pair.name) + L"_STRING", 2, TYVAR_BOOL, false);
        SetAccumulatorType(TYVAR_BOOL);
        return ok;
    }
    // Only equal widths are warned about. A constant compared with a signed accumulator is exempt.
    if (Bits(acc) == Bits(op) && !IsReal(acc) && !IsReal(op) && Signed(acc) != Signed(op) &&
        !(var->IsConstant() && Signed(acc)))
        Warning(WARN_SIGN_MISMATCH);
    // Needed later by UseUnsignedOperator, as the next step may replace the type.
    const int before = acc;
    // Widen (an integer compared with a real becomes real); the sign stays.
    if (IsReal(op) && !IsReal(acc)) {
        if (!ExtendAcc(var))
            return false;
    } else if (Bits(op) > Bits(acc)) {
        // Only the type is raised. A narrow integer already fills its 32-bit register with the
        // right sign.
        SetAccumulatorType(op);
    }
    acc = GetAccumulatorType();
    m_immediateConst = false;
    bool ok = true;
    if (!IsReal(acc)) {
        std::int32_t value = 0;
        CPlcVar* x = nullptr;
        if (operand != nullptr && ImmediateOperand(var, true, value) && !IsConstSpaceAllocRequired(value, op, false)) {
            ok = Emit(L"cmp %ls, #%d", r0, value);
        } else {
            ok = OperandInRegister(operand, x, true) && Emit(L"cmp %ls, %ls", r0, RegName(x->GetAddr().GetRegister()));
        }
        const bool u = UseUnsignedOperator(before, var);
        ok = ok && Emit(L"%ls %ls, #0", u ? pair.unsignedFalse : pair.signedFalse, r0) &&
             Emit(L"%ls %ls, #1", u ? pair.unsignedTrue : pair.signedTrue, r0);
    } else if (acc == TYVAR_REAL) {
        const bool vfp = OnVfpDataPath();
        // r1 takes the right side for the routine call, or s1 for the VFP comparison, depending on
        // m_accMoved. It is saved because it may hold something else at this point.
        ok = PushRegister(ArmR1);
        auto r1 = RegisterVar(ArmR1);
        const bool moved = m_accMoved;
        m_accMoved = !vfp;
        ok = ok && Load(operand, r1.get(), nullptr);
        if (ok && !IsReal(op)) {
            Warning(WARN_REAL_COMPARISON);
            ok = RegTypeConv(r1.get(), nullptr, TYVAR_REAL);
        }
        m_accMoved = moved;
        // fmstat copies the VFP flags to the processor flags, which the conditional moves test.
        // The routines of the other branch are expected to leave the 0 or 1 in r0 themselves.
        if (vfp)
            ok = ok && Emit(L"fcmps s0, s1") && Emit(L"fmstat") && Emit(L"%ls %ls, #0", pair.signedFalse, r0) &&
                 Emit(L"%ls %ls, #1", pair.signedTrue, r0);
        else
            ok = ok && CallCFunction(IsMathOptModSupported() ? std::wstring(pair.name) + L"_REAL"
                                                             : L"_do_float_" + Lower(pair.name));
        ok = PopRegister(ArmR1) && ok;
    } else {
        // The accumulator occupies r0 and r1, so the right side gets r2 and r3 for both the VFP
        // comparison and the routine call.
        ok = PushMultipleRegisters({ArmR2, ArmR3});
        auto r2 = RegisterVar(ArmR2);
        auto r3 = RegisterVar(ArmR3);
        const bool moved = m_accMoved;
        m_accMoved = true;
        ok = ok && Load(operand, r2.get(), r3.get());
        if (ok && op != TYVAR_LREAL) {
            if (!IsReal(op))
                Warning(WARN_REAL_COMPARISON);
            ok = RegTypeConv(r2.get(), r3.get(), TYVAR_LREAL);
        }
        m_accMoved = moved;
        if (m_useVfp)
            ok = ok && CallVfpDoubleFunction(L"fcmpd", ArmR0, ArmR1, ArmR2, ArmR3, false) && Emit(L"fmstat") &&
                 Emit(L"%ls %ls, #0", pair.signedFalse, r0) && Emit(L"%ls %ls, #1", pair.signedTrue, r0);
        else
            ok = ok && CallCFunction(std::wstring(pair.name) + L"_LREAL");
        ok = PopMultipleRegisters({ArmR2, ArmR3}) && ok;
    }
    SetAccumulatorType(TYVAR_BOOL);
    return ok;
}

// Writes 1 for S or 0 for R into a BOOL variable, but only if the accumulator is not 0; otherwise
// the variable keeps its value. The accumulator comes out unchanged in value and type, so several
// S and R can follow one condition.
bool CARMCodeGen::DoSetReset(const CPlcOprRef* operand, bool set)
{
    const int acc = GetAccumulatorType();
    CPlcVar* var = operand != nullptr ? operand->GetVar() : nullptr;
    if (acc == TYVAR_UNDEF) {
        Error(CODEGEN_ERR_NO_ACCUMULATOR);
        return false;
    }
    if (var == nullptr) {
        InternalError(L"S or R without a variable");
        return false;
    }
    if (IsReal(acc)) {
        Error(ARMGEN_ERR_FLOAT_ACCUMULATOR);
        return false;
    }
    if (var->IsReal()) {
        Error(CODEGEN_ERR_REAL_OPERAND);
        return false;
    }
    if (var->IsConstant()) {
        Error(CODEGEN_ERR_UNKNOWN_OPERATOR, var->GetName());
        return false;
    }
    if (var->GetTypeClass() != TYVAR_BOOL) {
        Error(CODEGEN_ERR_NOT_BOOL, var->GetName());
        return false;
    }
    if (GetAddressGen() != nullptr && !GetAddressGen()->AccessVar(var, 2)) {
        Error(CODEGEN_ERR_ACCESS, var->GetName());
        return false;
    }
    bool ok = Emit(L"cmp %ls, #0", RegName(ArmR0));
    // The push and the pop of r0 both lie between this jump and its target, so the stack is
    // balanced whether or not the write takes place.
    const int skip = ForwardJump(L"beq");
    // The write goes through the ordinary store of a BOOL, with r0 holding the value written.
    ok = ok && PushRegister(ArmR0) && Emit(L"mov %ls, #%d", RegName(ArmR0), set ? 1 : 0);
    // The flag describes the real accumulator, not the 1 or 0 written here, so it is switched off
    // for the store and then restored.
    const bool immediate = m_immediateConst;
    m_immediateConst = false;
    SetAccumulatorType(TYVAR_BOOL);
    ok = ok && StoreVar(operand, false);
    m_immediateConst = immediate;
    SetAccumulatorType(acc);
    ok = PopRegister(ArmR0) && ok;
    return JumpHere(skip) && ok;
}

// ---- inline standard functions ----

int CARMCodeGen::CommonType(int current, int next)
{
    // Finds one type for several inputs, taken two at a time: a real beats an integer, then the
    // wider type wins, and at equal width the signed one. INT and UDINT give UDINT, UINT and INT
    // give INT, DINT and REAL give REAL. Starting with TYVAR_UNDEF takes over the first input's
    // type.
    if (current == TYVAR_UNDEF)
        return next;
    if (IsReal(next) && (!IsReal(current) || Bits(next) > Bits(current)))
        return next;
    if (IsReal(current))
        return current;
    if (Bits(next) > Bits(current) || (Bits(next) == Bits(current) && Signed(next) && !Signed(current)))
        return next;
    return current;
}

bool CARMCodeGen::DoSelect(const CPlcOprRef* in0, const CPlcOprRef* in1)
{
    // The accumulator is the selector: 0 loads the first input, anything else the second. Only the
    // chosen input is evaluated at run time. A selector that is not BOOL is merely warned about.
    const int acc = GetAccumulatorType();
    if (AccumulatorRefused({{TYVAR_UNDEF, CODEGEN_ERR_NO_ACCUMULATOR},
                            {TYVAR_REAL, ARMGEN_ERR_FLOAT_ACCUMULATOR},
                            {TYVAR_POINTER, CODEGEN_ERR_POINTER_TYPE}}))
        return false;
    if (in0 == nullptr || in1 == nullptr || in0->GetVar() == nullptr || in1->GetVar() == nullptr) {
        InternalError(L"SEL without its inputs");
        return false;
    }
    if (acc != TYVAR_BOOL)
        Warning(CODEGEN_ERR_BOOL_ACCUMULATOR);
    // Both branches must end in the same type, because the code after them is generated for one
    // accumulator type only.
    const int type = CommonType(in0->GetVar()->GetTypeClass(), in1->GetVar()->GetTypeClass());
    bool ok = Emit(L"cmp %ls, #0", RegName(ArmR0));
    const int second = ForwardJump(L"bne");
    ok = ok && Load(in0, nullptr, nullptr) && ConvertAcc(type);
    const int end = ForwardJump(L"b");
    ok = JumpHere(second) && ok;
    ok = ok && Load(in1, nullptr, nullptr) && ConvertAcc(type);
    m_immediateConst = false;
    return JumpHere(end) && ok;
}

bool CARMCodeGen::ConvertAcc(int type)
{
    if (GetAccumulatorType() == type)
        return true;
    // These types have no register conversion, so only the recorded type is changed.
    if (type == TYVAR_STRING || type == TYVAR_DERIVED) {
        SetAccumulatorType(type);
        return true;
    }
    return RegTypeConv(GetAccumulator(), m_secondAcc.get(), type);
}

bool CARMCodeGen::DoMux(CPlcInstr& instr)
{
    if (AccumulatorRefused({{TYVAR_UNDEF, CODEGEN_ERR_NO_ACCUMULATOR},
                            {TYVAR_BOOL, ARMGEN_ERR_BOOL_ACCUMULATOR},
                            {TYVAR_REAL, ARMGEN_ERR_FLOAT_ACCUMULATOR},
                            {TYVAR_POINTER, CODEGEN_ERR_POINTER_TYPE},
                            {TYVAR_STRING, ARMGEN_ERR_STRING_OPERATION}}))
        return false;
    const std::size_t n = instr.GetNumOperands();
    int type = TYVAR_UNDEF;
    // The first operand is left out: K is in the accumulator, and the inputs start at index 1.
    for (std::size_t i = 1; i < n; ++i) {
        const CPlcVar* in = instr.GetOperand(i) != nullptr ? instr.GetOperand(i)->GetVar() : nullptr;
        if (in == nullptr) {
            InternalError(L"MUX without its inputs");
            return false;
        }
        if (in->GetTypeClass() == TYVAR_STRING) {
            Error(ARMGEN_ERR_STRING_OPERATION, in->GetName());
            return false;
        }
        type = CommonType(type, in->GetTypeClass());
    }
    // K is compared with each input's number; the last input serves every K not matched.
    bool ok = true;
    std::vector<int> ends;
    // The last input is left out and loaded without a test. With three inputs K is compared with 0
    // and 1, and 2 or any other value gets the third. K stays in r0 along the chain, since a
    // branch that overwrites it jumps to the end.
    for (std::size_t i = 1; i + 1 < n; ++i) {
        ok = ok && Emit(L"cmp %ls, #%d", RegName(ArmR0), int(i - 1));
        const int next = ForwardJump(L"bne");
        ok = ok && Load(instr.GetOperand(i), nullptr, nullptr) && ConvertAcc(type);
        ends.push_back(ForwardJump(L"b"));
        ok = JumpHere(next) && ok;
    }
    ok = ok && Load(instr.GetOperand(n - 1), nullptr, nullptr) && ConvertAcc(type);
    for (int id : ends)
        ok = JumpHere(id) && ok;
    m_immediateConst = false;
    return ok;
}

bool CARMCodeGen::BoundInRegister(const CPlcOprRef* bound, CPlcVar*& x)
{
    // Adds to OperandInRegister a warning when both sides have the same width but different signs.
    // The bound may stay in its own register, as the callers only compare and copy it.
    const CPlcVar* var = bound->GetVar();
    const int acc = GetAccumulatorType();
    if (Bits(var->GetTypeClass()) == Bits(acc) && !IsReal(acc) && !var->IsReal() &&
        Signed(var->GetTypeClass()) != Signed(acc))
        Warning(WARN_SIGN_MISMATCH, var->GetName());
    return OperandInRegister(bound, x, true);
}

bool CARMCodeGen::RealSelect(const CPlcOprRef* value, const std::wstring& routine)
{
    // Lets a runtime routine choose between the real accumulator and one value, and leaves the
    // winner as the new accumulator. Since each call starts and ends with the accumulator in its
    // usual place, the callers can chain several of them.
    const int acc = GetAccumulatorType();
    const bool vfp = OnVfpDataPath();
    bool ok = !vfp || Emit(L"fmrs r0, s0");
    m_accMoved = true;
    auto r1 = RegisterVar(ArmR1);
    auto r2 = RegisterVar(ArmR2);
    auto r3 = RegisterVar(ArmR3);
    // An LREAL value goes to r2 and r3, and the routine's name gets the suffix "_lreal". A REAL
    // goes to r1 and uses the plain name. The value is brought to the accumulator's type in both
    // cases.
    if (acc == TYVAR_LREAL) {
        ok = ok && PushMultipleRegisters({ArmR2, ArmR3}) && Load(value, r2.get(), r3.get()) &&
             RegTypeConv(r2.get(), r3.get(), TYVAR_LREAL) && CallCFunction(routine + L"_lreal");
        ok = PopMultipleRegisters({ArmR2, ArmR3}) && ok;
    } else {
        ok = ok && PushRegister(ArmR1) && Load(value, r1.get(), nullptr) &&
             RegTypeConv(r1.get(), nullptr, TYVAR_REAL) && CallCFunction(routine);
        ok = PopRegister(ArmR1) && ok;
    }
    // Cleared even after a failure, and before the result returns to s0.
    m_accMoved = false;
    return ok && (!vfp || Emit(L"fmsr s0, r0"));
}

// Tests the accumulator and the inputs before the callers emit anything, and also makes sure that
// no operand or variable is null, which the code after it relies on.
bool CARMCodeGen::MinMaxChecks(const std::vector<const CPlcOprRef*>& values)
{
    if (AccumulatorRefused({{TYVAR_UNDEF, CODEGEN_ERR_NO_ACCUMULATOR},
                            {TYVAR_BOOL, ARMGEN_ERR_BOOL_ACCUMULATOR},
                            {TYVAR_POINTER, CODEGEN_ERR_POINTER_TYPE},
                            {TYVAR_STRING, ARMGEN_ERR_STRING_OPERATION}}))
        return false;
    for (const CPlcOprRef* v : values) {
        const CPlcVar* var = v != nullptr ? v->GetVar() : nullptr;
        if (var == nullptr) {
            InternalError(L"a standard function without its input");
            return false;
        }
        if (var->GetTypeClass() == TYVAR_BOOL) {
            Error(CODEGEN_ERR_BOOL_ACCUMULATOR, var->GetName());
            return false;
        }
        if (var->GetTypeClass() == TYVAR_STRING || var->GetTypeClass() == TYVAR_POINTER) {
            Error(ARMGEN_ERR_STRING_OPERATION, var->GetName());
            return false;
        }
    }
    return true;
}

bool CARMCodeGen::DoLimit(const CPlcOprRef* mn, const CPlcOprRef* mx)
{
    if (!MinMaxChecks({mn, mx}))
        return false;
    const int before = GetAccumulatorType();
    // The accumulator is fitted to both bounds before the first comparison, so that a real upper
    // bound makes the whole LIMIT real.
    if (!ExtendAcc(mn->GetVar()) || !ExtendAcc(mx->GetVar()))
        return false;
    m_immediateConst = false;
    const int acc = GetAccumulatorType();
    if (IsReal(acc))
        return RealSelect(mn, L"_ret_min_limit") && RealSelect(mx, L"_ret_max_limit");
    // LIMIT is MIN(MAX(first, second), MX): the upper bound is tested after the lower one whichever of
    // the two was taken, so that the result is the same whether the accumulator holds MN or IN. Each
    // compare takes the conditions of the operands' signedness.
    bool ok = true;
    const CPlcOprRef* bounds[] = {mn, mx};
    // The first pass raises the value to MN, the second lowers it to MX. For 15 with bounds 0 and
    // 10, the first keeps 15 and the second takes 10. If MN is greater than MX, the result is MX.
    for (int pass = 0; pass < 2 && ok; ++pass) {
        CPlcVar* x = nullptr;
        ok = BoundInRegister(bounds[pass], x) &&
             Emit(L"cmp %ls, %ls", RegName(ArmR0), RegName(x->GetAddr().GetRegister()));
        const bool u = UseUnsignedOperator(before, bounds[pass]->GetVar());
        // The jump skips the move when the accumulator already satisfies the bound; equal values
        // skip it too.
        const int id = ForwardJump(pass == 0 ? (u ? L"bhs" : L"bge") : (u ? L"bls" : L"ble"));
        ok = ok && Emit(L"mov %ls, %ls", RegName(ArmR0), RegName(x->GetAddr().GetRegister()));
        ok = JumpHere(id) && ok;
    }
    return ok;
}

bool CARMCodeGen::GetMinMax(CPlcInstr& instr, bool max)
{
    std::vector<const CPlcOprRef*> values;
    for (std::size_t i = 1; i < instr.GetNumOperands(); ++i)
        values.push_back(instr.GetOperand(i));
    if (!MinMaxChecks(values))
        return false;
    // The common type of all inputs is fixed before the first comparison, so the accumulator need
    // not change type halfway through.
    int type = GetAccumulatorType();
    for (const CPlcOprRef* v : values)
        type = CommonType(type, v->GetVar()->GetTypeClass());
    const int before = GetAccumulatorType();
    bool ok = ConvertAcc(type);
    m_immediateConst = false;
    // r0 holds the best value so far. For MAX of 3, 7 and 5 it starts with 3, takes 7, and keeps
    // it against 5.
    for (const CPlcOprRef* v : values) {
        if (IsReal(type)) {
            ok = ok && RealSelect(v, max ? L"_ret_max_val" : L"_ret_min_val");
            continue;
        }
        CPlcVar* x = nullptr;
        ok = ok && BoundInRegister(v, x) && Emit(L"cmp %ls, %ls", RegName(ArmR0), RegName(x->GetAddr().GetRegister()));
        const bool u = UseUnsignedOperator(before, v->GetVar());
        const int id = ForwardJump(max ? (u ? L"bhs" : L"bge") : (u ? L"bls" : L"ble"));
        ok = ok && Emit(L"mov %ls, %ls", RegName(ArmR0), RegName(x->GetAddr().GetRegister()));
        ok = JumpHere(id) && ok;
    }
    return ok;
}

// Shifts or rotates the accumulator within its own width of 8, 16 or 32 bits. Constant counts are
// resolved now into a few fixed instructions; variable counts need a run-time range test or mask.
// Right shifts fill with zeros, for signed types too.
bool CARMCodeGen::ShiftRotate(const CPlcOprRef* amount, bool rotate, bool left)
{
    const int acc = GetAccumulatorType();
    const CPlcVar* n = amount != nullptr ? amount->GetVar() : nullptr;
    if (AccumulatorRefused({{TYVAR_UNDEF, CODEGEN_ERR_NO_ACCUMULATOR},
                            {TYVAR_BOOL, CODEGEN_ERR_BOOL_ACCUMULATOR},
                            {TYVAR_POINTER, CODEGEN_ERR_POINTER_TYPE},
                            {TYVAR_REAL, ARMGEN_ERR_FLOAT_ACCUMULATOR},
                            {TYVAR_STRING, ARMGEN_ERR_FLOAT_ACCUMULATOR}}))
        return false;
    if (n == nullptr) {
        InternalError(L"a shift without its count");
        return false;
    }
    if (n->IsReal()) {
        Error(CODEGEN_ERR_REAL_OPERAND, n->GetName());
        return false;
    }
    const int w = Bits(acc);
    if (w != 8 && w != 16 && w != 32) {
        InternalError(fmt::sprintf(L"a shift of %d bits", w));
        return false;
    }
    m_immediateConst = false;
    const std::wstring r0 = RegName(ArmR0);
    // The value is shifted as an unsigned one of its width and cut back to the width after.
    auto narrow = [&]() {
        if (w == 8)
            return Emit(L"and %ls, %ls, #0xFF", r0, r0);
        // 0xFFFF cannot be encoded as an immediate of "and", so two shifts clear the upper half.
        if (w == 16)
            return DoLSL(r0, r0, L"#16") && DoLSR(r0, r0, L"#16");
        return true;
    };
    // A signed result is sign-extended again, as every narrow signed value in a register is.
    auto finish = [&]() {
        // Cutting comes before the sign extension: an 8-bit signed 65 (0x41) shifted left by 1 is
        // 0x82 and ends as -126.
        if (!narrow())
            return false;
        if (!Signed(acc) || w == 32)
            return true;
        return w == 8 ? SignExtend8(r0, r0) : SignExtend16(r0, r0);
    };
    // Removes the sign bits above the width first, or a right shift would pull them in: -128 in 8
    // bits is 0xFFFFFF80 in the register, is cut to 0x80, and shifted right by 1 gives 0x40.
    bool ok = w < 32 ? narrow() : true;
    if (n->IsConstant() && n->GetNumElems() == 1 && !n->IsArray()) {
        std::int64_t value = GetConstValue(*n);
        // The value has been cut already, so even a count of 0 needs the sign extension.
        if (value == 0)
            return ok && finish();
        // A negative constant reverses the direction: a left shift by -2 is a right shift by 2.
        if (value < 0) {
            value = -value;
            left = !left;
        }
        if (!rotate && value >= w)
            return ok && Emit(L"mov %ls, #0", r0);
        // Matters for rotations only, as larger shift counts have returned above: rotating 8 bits
        // by 10 is rotating by 2. A multiple of the width changes nothing.
        const int k = int(value % w);
        if (k == 0)
            return ok && finish();
        const std::wstring amountText = fmt::format(L"#{}", k);
        if (!rotate)
            return ok && (left ? DoLSL(r0, r0, amountText) : DoLSR(r0, r0, amountText)) && finish();
        // There is only a rotation to the right, so a left one by 8 is done as a right one by 24.
        if (w == 32)
            return ok && DoROR(r0, r0, left ? fmt::format(L"#{}", 32 - k) : amountText);
        // A narrow rotation: the bits shifted out come back from the other end through a copy.
        ok = ok && Emit(L"mov _TMP, %ls", r0);
        // Rotating the 8-bit value 0x81 left by 3 gives 0x408 in r0 and 0x81 shifted right by 5,
        // that is 4, in _TMP. Combined they are 0x40C, which is cut to 0x0C.
        if (left)
            ok = ok && DoLSL(r0, r0, amountText) && DoLSR(L"_TMP", L"_TMP", fmt::format(L"#{}", w - k));
        else
            ok = ok && DoLSR(r0, r0, amountText) && DoLSL(L"_TMP", L"_TMP", fmt::format(L"#{}", w - k));
        return ok && Emit(L"orr %ls, %ls, _TMP", r0, r0) && finish();
    }
    // A count in a register: its magnitude, the direction as asked.
    ok = ok && Load(amount, m_tempVar.get(), m_temp1Var.get());
    if (Signed(n->GetTypeClass()))
        ok = ok && Emit(L"cmp _TMP, #0") && Emit(L"rsbmi _TMP, _TMP, #0");
    ok = ok && PushMultipleRegisters({ArmR1, ArmR2});
    const std::wstring r1 = RegName(ArmR1), r2 = RegName(ArmR2);
    if (!rotate) {
        // A count of the width or more leaves 0; register shifts of 32 or more do so on ARM32 only.
        ok = ok && Emit(L"cmp _TMP, #%d", w);
        // The comparison is unsigned, so a count of 0x80000000, which negation leaves unchanged,
        // still counts as too large and gives 0.
        const int inRange = ForwardJump(L"blo");
        ok = ok && Emit(L"mov %ls, #0", r0);
        const int end = ForwardJump(L"b");
        ok = JumpHere(inRange) && ok;
        ok = ok && (left ? DoLSL(r0, r0, L"_TMP") : DoLSR(r0, r0, L"_TMP")) && finish();
        ok = JumpHere(end) && ok;
    } else {
        // The widths are powers of two, so the mask is the remainder: a count of 11 on 8 bits
        // becomes 3.
        ok = ok && Emit(L"and _TMP, _TMP, #%d", w - 1);
        if (w == 32) {
            // A masked count of 0 becomes 32 here, and rotating by 32 from a register leaves the
            // value as it is.
            if (left)
                ok = ok && Emit(L"rsb _TMP, _TMP, #32");
            ok = ok && DoROR(r0, r0, L"_TMP");
        } else {
            // r1 = the other part of the rotation: width - count.
            ok = ok && Emit(L"mov %ls, #%d", r2, w) && Emit(L"sub %ls, %ls, _TMP", r2, r2) &&
                 Emit(L"mov %ls, %ls", r1, r0);
            // With a masked count of 0 the other part is moved by the full width and falls outside
            // the value, or is cut off by the final narrowing, so the value survives unchanged.
            ok = ok &&
                 (left ? DoLSL(r0, r0, L"_TMP") && DoLSR(r1, r1, r2) : DoLSR(r0, r0, L"_TMP") && DoLSL(r1, r1, r2));
            ok = ok && Emit(L"orr %ls, %ls, %ls", r0, r0, r1) && finish();
        }
    }
    // Reached from both branches, including the one that sets 0, so r1 and r2 are restored in each
    // case.
    return PopMultipleRegisters({ArmR1, ArmR2}) && ok;
}
