/*
 * Turns the operations of the shared ARM generator into Thumb-2 assembler text, passed line by
 * line to Emit or to the assembler. Constants go through two cooperating methods: one decides
 * whether a value fits an instruction, the other loads those that do. Branches are sized from the
 * assembler's current address, so a distance holds only for the place where it was computed.
 * Remainder calls are left open by name and need GenerateSubRoutines to run behind the code, which
 * writes both routines and records their addresses. Failures are handed back as false, with a
 * report where the cause is a value out of range.
 */
#include "QeArmBackend/codegen/ARMThumb2CodeGen.h"

#include <cstdlib>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeArmBackend/asm/ListLine.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcType.h"

namespace {

constexpr int kR4 = 4, kR5 = 5, kR6 = 6, kR7 = 7, kR8 = 8;

// Reach of B.W and of B<c>.W: the distance from the branch's pc (its address + 4).
constexpr long kReachUnconditional = 0x1000000;
constexpr long kReachConditional = 0x100000;

} // namespace

CARMThumb2CodeGen::CARMThumb2CodeGen() = default;

// The registers are handed to the base in a fixed order: _ADRCALL, _IDX, _FP, _TMP, _TMP1.
// Swapping two of them changes what the symbolic names in the Emit texts stand for.
CARMThumb2CodeGen::CARMThumb2CodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image)
    : CARMCodeGen(module, addressGen, image, new CARMThumb2Assembler, kR4, kR5, kR6, kR7, kR8)
{
    m_frameworkWord = 4;
    // A virtual call inside a constructor runs this class's version, even when a derived object is
    // being built.
    SetFunctionVarRegs();
}

CARMThumb2CodeGen::~CARMThumb2CodeGen() = default;

// Decides whether a constant must be loaded from memory. Only the low 32 bits are tested: 0xFF00
// is eight bits shifted and fits a mov, while 257 (0x101) spans nine bits and needs constant
// space. LoadConst applies the same test, so the two must change together.
bool CARMThumb2CodeGen::IsConstSpaceAllocRequired(std::int64_t value, int type, bool multipleElements)
{
    if (multipleElements || type == TYVAR_STRING || type == TYVAR_REAL || type == TYVAR_LREAL)
        return true;
    return !CARMThumb2Assembler::IsModifiedImmediateConstant(int(std::uint32_t(value)));
}

bool CARMThumb2CodeGen::LoadConst(std::int64_t value, int type, int bits, int destReg)
{
    (void)type;
    (void)bits;
    if (GetAssembler() == nullptr)
        return false;
    const std::uint32_t v = std::uint32_t(value);
    if (!CARMThumb2Assembler::IsModifiedImmediateConstant(int(v))) {
        // Reached when a caller did not follow the answer of IsConstSpaceAllocRequired; there is
        // no fallback to movw and movt.
        InternalError(fmt::sprintf(L"constant 0x%X is no modified immediate", v));
        return false;
    }
    GetAssembler()->AddComment(fmt::sprintf(L"%u", v));
    // The value is printed unsigned, so -1 becomes #4294967295, which is still a modified
    // immediate because all four bytes are equal.
    return Emit(L"mov %ls, #%u", RegName(destReg), v);
}

std::wstring CARMThumb2CodeGen::EncodeImmediate(int value)
{
    return fmt::sprintf(L"#%d", value);
}

bool CARMThumb2CodeGen::AdjustStack(bool release, int size)
{
    const wchar_t* op = release ? L"add" : L"sub";
    // Up to 4095 the size fits the 12-bit immediate of one instruction; a size of 0 still writes a
    // line.
    if (size >= 0 && size <= 4095)
        return Emit(L"%ls _SP, _SP, #%d", op, size);
    // Above 4 KiB: the thousands as a modified immediate, the rest as a 12-bit immediate.
    if (size < 0 || size > 0xFFFF) {
        InternalError(fmt::sprintf(L"stack frame of %d bytes", size));
        return false;
    }
    bool ok = Emit(L"%ls _SP, _SP, #%d", op, size & 0xF000);
    if ((size & 0xFFF) != 0)
        ok = Emit(L"%ls _SP, _SP, #%d", op, size & 0xFFF) && ok;
    return ok;
}

// The list must stay equal to the one in RestoreRegisters, or the pop puts values into the wrong
// registers and leaves the stack pointer off.
bool CARMThumb2CodeGen::PreserveRegisters()
{
    return PushMultipleRegisters({4, 5, 6, 7, 8, 10, 11, ArmLr});
}

bool CARMThumb2CodeGen::RestoreRegisters()
{
    // The return address goes back into lr, not into pc, so a return instruction still has to
    // follow.
    return PopMultipleRegisters({4, 5, 6, 7, 8, 10, 11, ArmLr});
}

// Function variables may live in r9 to r11. The two function register lists below save these
// registers for the caller, so widening the range means extending both lists as well.
void CARMThumb2CodeGen::SetFunctionVarRegs()
{
    if (CARMAddressGen* arm = GetArmAddressGen())
        arm->SetVariableRegs(9, 11);
}

bool CARMThumb2CodeGen::InitFunctionPreserveRegisters()
{
    return PushMultipleRegisters({4, 6, 9, 10, 11, 12, ArmLr});
}

bool CARMThumb2CodeGen::EndFunctionRestoreRegisters()
{
    return PopMultipleRegisters({4, 6, 9, 10, 11, 12, ArmLr});
}

// BLX with a register takes the instruction set from bit 0 of the address; with the bit clear the
// core would leave Thumb state. The orr changes _ADRCALL itself, and repeating it does no harm.
bool CARMThumb2CodeGen::CallSubroutine()
{
    return Emit(L"orr _ADRCALL, _ADRCALL, #1") && Emit(L"blx _ADRCALL");
}

bool CARMThumb2CodeGen::ReturnFromSubroutine()
{
    return Emit(L"bx lr");
}

bool CARMThumb2CodeGen::CreateParameterFrame(int size)
{
    return AdjustStack(false, size);
}

bool CARMThumb2CodeGen::DestroyParameterFrame(int size)
{
    return AdjustStack(true, size);
}

// Stores to the address already held in _TMP and overwrites _ACC on the way.
bool CARMThumb2CodeGen::Load16bitIntegerInTmp(std::uint32_t value)
{
    return Emit(L"movw _ACC, #0x%04X", value & 0xFFFF) && Emit(L"strh _ACC, [_TMP]");
}

bool CARMThumb2CodeGen::Load32bitIntegerInTmp(std::uint32_t value)
{
    bool ok = Emit(L"movw _ACC, #0x%04X", value & 0xFFFF);
    // movw clears the upper halfword, so a value up to 0xFFFF needs no movt. 0x12345 takes movw
    // 0x2345 and movt 0x0001.
    if (value > 0xFFFF)
        ok = Emit(L"movt _ACC, #0x%04X", value >> 16) && ok;
    return Emit(L"str _ACC, [_TMP]") && ok;
}

bool CARMThumb2CodeGen::DoIntDiv()
{
    // The divisor is expected in r1. The quotient is cut towards zero, so -7 / 2 gives -3, and the
    // signed remainder routine builds on that.
    return Emit(L"sdiv _ACC, _ACC, r1");
}

bool CARMThumb2CodeGen::DoUIntDiv()
{
    return Emit(L"udiv _ACC, _ACC, r1");
}

bool CARMThumb2CodeGen::CallRoutine(const wchar_t* name)
{
    // BL reaches the routine wherever it lands behind the code; the distance is filled in once it is
    // written.
    return AddAsmUnresolved(name, L"bl #%d", 0) >= 0;
}

// The routine takes the dividend in r0 and the divisor in r1 and returns the remainder in r0. It
// overwrites r1 and r3, and the bl overwrites lr.
bool CARMThumb2CodeGen::CallModFunction()
{
    return CallRoutine(L"$$MOD");
}

bool CARMThumb2CodeGen::CallUIntModFunction()
{
    return CallRoutine(L"$$MOD_U");
}

// Writes both remainder routines as dividend - divisor * quotient. For 17 and 5, r3 becomes 3, r1
// becomes 15 and r0 ends as 2; for -7 and 2 the result is -1, with the sign of the dividend. When
// a division by zero yields 0 instead of trapping, the dividend comes back unchanged.
bool CARMThumb2CodeGen::GenerateSubRoutines()
{
    CAddressGen* addressGen = GetAddressGen();
    if (addressGen == nullptr || GetAssembler() == nullptr)
        return false;
    addressGen->AlignTo(16);
    // The alignment may have moved the code address, so the assembler must follow before the
    // routine addresses are read from it.
    GetAssembler()->SetAddr(addressGen->GetCurrentCodeAddr());
    PrintLstSubRoutinesHeader();
    bool ok = true;
    for (const auto& [name, divide, address] : {std::tuple{L"$$MOD", L"sdiv r3, r0, r1", &m_modAddress},
                                                std::tuple{L"$$MOD_U", L"udiv r3, r0, r1", &m_umodAddress}}) {
        const unsigned long start = GetAssembler()->GetAddr();
        PrintLstSubRoutineName(name);
        *address = long(start);
        // Emit stands before "&& ok" so that the remaining lines are written even after one has
        // failed.
        ok = Emit(divide) && ok;
        ok = Emit(L"mul r1, r1, r3") && ok;
        ok = Emit(L"rsb r0, r1, r0") && ok;
        ok = Emit(L"bx lr") && ok;
        ok = GetAsmCode(start, L"", nullptr, name) && ok;
    }
    return ok;
}

// Shifts by a constant take the wide move with a shifted register, which leaves the flags alone.
bool CARMThumb2CodeGen::DoLSL(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    // A leading '#' marks a constant; anything else is taken as the name of a register holding the
    // amount.
    if (!amount.empty() && amount[0] == L'#')
        return Emit(L"mov %ls, %ls, lsl %ls", d, s, amount);
    return Emit(L"lsl %ls, %ls, %ls", d, s, amount);
}

bool CARMThumb2CodeGen::DoLSR(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    if (!amount.empty() && amount[0] == L'#')
        return Emit(L"mov %ls, %ls, lsr %ls", d, s, amount);
    // The register form reads the low byte of the amount register, so amounts from 32 to 255 give
    // 0.
    return Emit(L"lsr %ls, %ls, %ls", d, s, amount);
}

// The rotation happens in the source register, which therefore loses its old value even when the
// result is copied to another one. _TMP is overwritten with the amount first, so the source must
// not be _TMP.
bool CARMThumb2CodeGen::DoROR(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    bool ok = Emit(L"mov _TMP, %ls", amount) && Emit(L"ror %ls, _TMP", s);
    if (d != s)
        ok = ok && Emit(L"mov %ls, %ls", d, s);
    return ok;
}

bool CARMThumb2CodeGen::DoASR(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    return Emit(L"asr %ls, %ls, %ls", d, s, amount);
}

// Rewrites the offset of an assembled literal load in place; the first halfword sits in the low 16
// bits of the word. From 0x0000F8DF, offset 8 gives 0x0008F8DF and offset -8 gives 0x0008F85F. The
// offset must lie within -4095 to 4095, because higher bits are masked off.
void CARMThumb2CodeGen::PatchLDRLiteral(std::uint32_t& word, int offset)
{
    // imm12 in the second halfword; the U bit (7 of the first) gives the direction.
    const std::uint32_t magnitude = std::uint32_t(offset < 0 ? -offset : offset) & 0xFFFu;
    word = (word & ~0x0FFF0000u & ~(1u << 7)) | (magnitude << 16) | (offset < 0 ? 0u : 1u << 7);
}

// The halfword at the lower address is listed first: 0x12345678 appears as 5678 1234.
std::wstring CARMThumb2CodeGen::Get32bitInstructionLst(std::uint32_t word)
{
    std::wstring text;
    arm::AppendHex(text, word & 0xFFFF, 4);
    text += L' ';
    arm::AppendHex(text, word >> 16, 4);
    return text;
}

// The address is copied to the second register before anything is loaded, so the first register
// may be the address register itself. The two destinations must differ, or the first load would
// destroy the copy that the last one uses.
bool CARMThumb2CodeGen::DoLDM(const std::wstring& address, const std::wstring& first, const std::wstring& second)
{
    return Emit(L"mov %ls, %ls", second, address) && Emit(L"ldr %ls, [%ls]", first, address) &&
           Emit(L"ldr %ls, [%ls, #4]", second, second);
}

// A store-multiple puts the lower-numbered register at the lower address whatever the written
// order, so the first register must have the lower number to land in the first word.
bool CARMThumb2CodeGen::DoSTM(const std::wstring& address, const std::wstring& first, const std::wstring& second)
{
    // Without write-back: the address may be a base register that later accesses still need.
    return Emit(L"stm.w %ls, {%ls, %ls}", address, first, second);
}

bool CARMThumb2CodeGen::DoBranch(const std::wstring& mnemonic, long distance)
{
    return Emit(L"%ls #%d", mnemonic, int(distance));
}

bool CARMThumb2CodeGen::DoJmp(CPlcOprRef* operand, bool conditional, bool negated)
{
    CPlcLabel* label = JumpLabel(operand, conditional, negated);
    if (label == nullptr)
        return false;
    const long target = long(label->GetCodeAddress());
    // The distance counts from the branch address + 4: from 0x1000 to 0x1100 it is 0xFC. An
    // unplaced label has no address yet and starts with 0.
    long distance = label->IsAllocated() ? target - long(GetAssembler()->GetAddr()) - GetPCOffsetInBytes() : 0;
    const wchar_t* mnemonic = L"b";
    if (conditional) {
        if (!CheckConditionAccumulator())
            return false;
        const int size = GetAssembler()->AssembleLine(L"cmp _ACC, #0");
        if (size <= 0)
            return false;
        // The compare now stands in front of the branch and moves it up. With a two-byte compare
        // the 0xFC above becomes 0xFA; without this step the jump would land behind its label.
        distance -= size;
        mnemonic = negated ? L"beq" : L"bne";
    }
    const long reach = conditional ? kReachConditional : kReachUnconditional;
    // Distances are signed halfword counts, so the forward limit is one halfword short of the
    // backward one: -0x100000 to 0xFFFFE for a conditional branch. For an unplaced label only the
    // small provisional distance is tested here.
    if (distance < -reach || distance > reach - 2) {
        Error(ARMGEN_ERR_BRANCH_RANGE);
        return false;
    }
    // A branch whose target comes later takes the 32-bit form at once: it must keep its size when it
    // is assembled again with the distance.
    if (!label->IsAllocated())
        return JumpToLabel(label, std::wstring(mnemonic) + L".w #%d", 0);
    GetAssembler()->AddComment(fmt::sprintf(L"0x%08X", std::uint32_t(target)));
    return DoBranch(mnemonic, distance);
}

bool CARMThumb2CodeGen::DoRet()
{
    return ReturnThroughJump();
}

bool CARMThumb2CodeGen::LoadAddressRelativeToPc(int reg, unsigned long address)
{
    long distance = 0;
    // The distance has to be taken before the mov is written, since that mov is the instruction
    // that reads the pc.
    if (!PcDistance(address, distance))
        return false;
    const wchar_t* r = RegName(reg);
    bool ok = Emit(L"mov %ls, pc", r);
    GetAssembler()->AddComment(fmt::sprintf(L"0x%X", address));
    if (distance >= 0)
        return Emit(L"add  %ls, %ls, #+0x%X", r, r, unsigned(distance)) && ok;
    return Emit(L"sub  %ls, %ls, #+0x%X", r, r, unsigned(-distance)) && ok;
}

bool CARMThumb2CodeGen::LoadUnresolvedAddressInReg(int reg, std::uint32_t value)
{
    // Always movw and movt (32 bits each): the value is patched in place later.
    GetAssembler()->AddComment(fmt::sprintf(L"0x%X", value));
    return Emit(L"movw %ls, #0x%04X", RegName(reg), value & 0xFFFF) &&
           Emit(L"movt %ls, #0x%04X", RegName(reg), value >> 16);
}

bool CARMThumb2CodeGen::LoadHalfword(int reg, std::uint32_t value)
{
    return Emit(L"movw %ls, #%d", RegName(reg), int(value & 0xFFFF));
}

bool CARMThumb2CodeGen::AddImmediate(int rd, int rn, std::int32_t value, int scratch)
{
    const wchar_t* op = value < 0 ? L"sub" : L"add";
    // Negating in unsigned arithmetic avoids an overflow for the smallest integer: its magnitude
    // comes out as 0x80000000, which is a modified immediate.
    const std::uint32_t magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
    // A magnitude of 4095 fits the 12-bit form and 0x12000 the modified immediate. 5000 fits
    // neither, so it is added through the scratch register.
    if (magnitude > 4095 && !CARMThumb2Assembler::IsModifiedImmediateConstant(int(magnitude)))
        return AddThroughRegister(rd, rn, value, scratch);
    // The two-operand form: add and sub take 12 bits and modified immediates there for every register, sp too.
    bool ok = rd == rn || Emit(L"mov %ls, %ls", RegName(rd), RegName(rn));
    return ok && Emit(L"%ls %ls, #%u", op, RegName(rd), unsigned(magnitude));
}

bool CARMThumb2CodeGen::LoadAbsVarAddressInReg(int reg, const CPlcVar& var)
{
    const CPlcAddr& addr = var.GetAddr();
    if (!addr.IsBitAddress())
        return LoadAbsVarAddressInRegHelper(reg, var);
    // A bit in a data block the target moves has no fixed alias word.
    if (addr.HasRelocation() && addr.GetRelocation().type == 'K') {
        InternalError(fmt::sprintf(L"the bit address of %ls is relocated", var.GetName()));
        return false;
    }
    // The bit-band alias word of the bit.
    const std::uint32_t alias = (std::uint32_t(addr.GetBitIndex()) + addr.GetAbsoluteAddress() * 8 + 0x8800000u) * 4;
    return LoadAddressInReg(reg, alias);
}

bool CARMThumb2CodeGen::SetUseVfpInstructionsImpl(bool on)
{
    // Switching off is accepted because it already is the only state; switching on is refused.
    if (on) {
        InternalError(L"Thumb-2 code is generated without VFP instructions");
        return false;
    }
    return true;
}

bool CARMThumb2CodeGen::SignExtend8(const std::wstring& d, const std::wstring& s)
{
    return Emit(L"sxtb %ls, %ls", d, s);
}

bool CARMThumb2CodeGen::SignExtend16(const std::wstring& d, const std::wstring& s)
{
    return Emit(L"sxth %ls, %ls", d, s);
}
