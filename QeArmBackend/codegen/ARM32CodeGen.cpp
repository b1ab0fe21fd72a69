/*
 * Turns code generation steps (constants, stack frames, calls, shifts, jumps) into lines of A32
 * assembly that go out through Emit. Values that must fit an instruction pass through
 * SplitImmediate, which cuts them into rotated 8-bit chunks; IsConstSpaceAllocRequired applies the
 * same split, so it can tell beforehand which constants LoadConst is unable to build. Jumps to
 * labels with a known address get their distance at once, while the others go through JumpToLabel
 * with a format string. The emitting methods report success as a bool, and a chain of Emit calls
 * joined by && stops at the first failure.
 */
#include "QeArmBackend/codegen/ARM32CodeGen.h"

#include <cstdlib>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ListLine.h"
#include "QeArmBackend/codegen/ARMAddressGen.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcType.h"

namespace {

constexpr int kR8 = 8, kR9 = 9, kR10 = 10, kR11 = 11, kR12 = 12;

} // namespace

CARM32CodeGen::CARM32CodeGen() = default;

// The five register numbers stand, in this order, for _ADRCALL, _IDX, _FP, _TMP and _TMP1. The
// assembler created here is handed to the base class; this class keeps no pointer to it.
CARM32CodeGen::CARM32CodeGen(CPlcModule* module, CAddressGen* addressGen, CImgFile* image)
    : CARMCodeGen(module, addressGen, image, new CARM32Assembler, kR8, kR9, kR10, kR11, kR12)
{
    // A virtual call in a constructor runs this class's own version. It has to come after the base
    // is built, because it asks the base for the address generator.
    SetFunctionVarRegs();
}

CARM32CodeGen::~CARM32CodeGen() = default;

// Example: 0x101 gives the chunks {1, 0} and {1, 12}, since a right rotation by 24 puts the second
// 1 at bit 8. 0x12345 needs three chunks and gives -1, in which case the chunks are left unset.
int CARM32CodeGen::SplitImmediate(std::uint32_t value, Chunk chunks[2])
{
    int b1 = 0, r1 = 0, b2 = 0, r2 = 0;
    if (!IsImmediateInt(value, b1, r1, b2, r2))
        return -1;
    chunks[0] = {std::uint32_t(b1), r1};
    chunks[1] = {std::uint32_t(b2), r2};
    return value == 0 || b2 == 0 ? 1 : 2;
}

// Answers true when the constant has to be stored in memory because LoadConst can't build it from
// immediates. Strings, reals and multi-element values go there whatever their value.
bool CARM32CodeGen::IsConstSpaceAllocRequired(std::int64_t value, int type, bool multipleElements)
{
    if (multipleElements || type == TYVAR_STRING || type == TYVAR_REAL || type == TYVAR_LREAL)
        return true;
    std::uint32_t v = std::uint32_t(value);
    // Negative values are tested by their complement because LoadConst builds them with mvn. For
    // -257 the complement is 0x100, a single chunk, although 0xFFFFFEFF itself would not split.
    if (CPlcType::HasSign(type) && value < 0)
        v = ~v;
    Chunk chunks[2];
    return SplitImmediate(v, chunks) < 0;
}

// Builds the constant in destReg with one or two instructions. A constant of two chunks goes
// through r1, so r1 is lost even when destReg is another register.
bool CARM32CodeGen::LoadConst(std::int64_t value, int type, int bits, int destReg)
{
    if (GetAssembler() == nullptr)
        return false;
    const std::uint32_t v = std::uint32_t(value);
    GetAssembler()->AddComment(fmt::sprintf(bits <= 8 ? L"0x%02X" : L"0x%04X", v));
    const wchar_t* d = RegName(destReg);
    const bool negative = CPlcType::HasSign(type) && value < 0;
    if (bits == 1 || bits == 8) {
        // mvn writes the complement of its operand: for -5 the operand is 4, and the register ends
        // up holding 0xFFFFFFFB.
        if (negative)
            return Emit(L"mvn %ls, #%d", d, int(~v));
        if (v > 0xFF) {
            InternalError(fmt::sprintf(L"constant %u is no 8-bit value", v));
            return false;
        }
        return Emit(L"mov %ls, #%d", d, int(v));
    }
    if (bits != 16 && bits != 32) {
        InternalError(fmt::sprintf(L"constant of %d bits", bits));
        return false;
    }
    Chunk c[2];
    const int n = SplitImmediate(negative ? ~v : v, c);
    if (n < 0) {
        InternalError(fmt::sprintf(L"constant 0x%X is no immediate", v));
        return false;
    }
    if (negative) {
        if (n == 1)
            return Emit(L"mvn %ls, #%d, %d", d, int(c[0].value), c[0].halfRotation);
        // The chunks share no bits, so ~high - low equals ~(high + low). For -258 the complement
        // is 0x101: mvn leaves -257 in r1, and subtracting 1 gives -258.
        return Emit(L"mvn r1, #%d, %d", int(c[1].value), c[1].halfRotation) &&
               Emit(L"sub %ls, r1, #%d, %d", d, int(c[0].value), c[0].halfRotation);
    }
    if (n == 1)
        return Emit(L"mov %ls, #%d, %d", d, int(c[0].value), c[0].halfRotation);
    return Emit(L"mov r1, #%d, %d", int(c[0].value), c[0].halfRotation) &&
           Emit(L"orr %ls, r1, #%d, %d", d, int(c[1].value), c[1].halfRotation);
}

// Covers 0 to 255 directly and multiples of 4 up to 1020 by a rotation of 30 bits to the right,
// which is a shift left by 2: 256 becomes "#64, 15". Other values raise an internal error and give
// an empty string.
std::wstring CARM32CodeGen::EncodeImmediate(int value)
{
    if (value >= 0 && value <= 255)
        return fmt::sprintf(L"#%d, 0", value);
    if (value > 0 && value % 4 == 0 && value / 4 <= 255)
        return fmt::sprintf(L"#%d, 15", value / 4);
    InternalError(fmt::sprintf(L"%d has no immediate form", value));
    return {};
}

bool CARM32CodeGen::AdjustStack(bool release, int size)
{
    const wchar_t* op = release ? L"add" : L"sub";
    // This condition matches what EncodeImmediate accepts, so that call can't raise its error from
    // here. A size of 0 still emits an instruction.
    if (size >= 0 && size <= 1020 && (size <= 255 || size % 4 == 0))
        return Emit(L"%ls _SP, _SP, %ls", op, EncodeImmediate(size));
    // Larger frames (up to 64 KiB) take two rotated immediates; no scratch register is needed.
    Chunk c[2];
    // Example: 1028 is 0x404 and splits into #1, 15 (4 bytes) and #1, 11 (1024 bytes). A negative
    // size is turned into the error below.
    const int n = size > 0 ? SplitImmediate(std::uint32_t(size), c) : -1;
    if (n < 0) {
        InternalError(fmt::sprintf(L"stack frame of %d bytes", size));
        return false;
    }
    bool ok = true;
    for (int i = 0; i < n; ++i)
        ok = Emit(L"%ls _SP, _SP, #%d, %d", op, int(c[i].value), c[i].halfRotation) && ok;
    return ok;
}

// The register list must stay the same as in RestoreRegisters, or the pop would load values into
// the wrong registers.
bool CARM32CodeGen::PreserveRegisters()
{
    return PushMultipleRegisters({4, 5, 6, 7, 8, 9, 10, 11, ArmLr});
}

bool CARM32CodeGen::RestoreRegisters()
{
    return PopMultipleRegisters({4, 5, 6, 7, 8, 9, 10, 11, ArmLr});
}

// r4 to r7 are offered to function variables. They must stay within the lists that the function
// entry and exit push and pop, so that the caller's values survive.
void CARM32CodeGen::SetFunctionVarRegs()
{
    if (CARMAddressGen* arm = GetArmAddressGen())
        arm->SetVariableRegs(4, 7);
}

bool CARM32CodeGen::InitFunctionPreserveRegisters()
{
    // Unlike PreserveRegisters, this list leaves out r11 (_TMP), so a function doesn't save it.
    // EndFunctionRestoreRegisters must use the same list.
    return PushMultipleRegisters({4, 5, 6, 7, 8, 9, 10, ArmLr});
}

bool CARM32CodeGen::EndFunctionRestoreRegisters()
{
    return PopMultipleRegisters({4, 5, 6, 7, 8, 9, 10, ArmLr});
}

bool CARM32CodeGen::CallSubroutine()
{
    // Reading pc in A32 gives the address of the instruction plus 8, which is the one after the
    // jump. Nothing may be placed between these two instructions, or lr would hold the wrong
    // return address.
    return Emit(L"mov lr, pc") && Emit(L"mov pc, _ADRCALL");
}

bool CARM32CodeGen::ReturnFromSubroutine()
{
    return Emit(L"mov pc, lr");
}

bool CARM32CodeGen::CreateParameterFrame(int size)
{
    // Multiples of 4 up to 1020 take one instruction with the size in words: 24 bytes become #6,
    // 15. DestroyParameterFrame makes the same choice in reverse and must be given the same size.
    if (size % 4 != 0 || size / 4 > 255)
        return AdjustStack(false, size);
    return Emit(L"sub _SP, _SP, #%d, 15", size / 4);
}

bool CARM32CodeGen::DestroyParameterFrame(int size)
{
    if (size % 4 != 0 || size / 4 > 255)
        return AdjustStack(true, size);
    return Emit(L"add _SP, _SP, #%d, 15", size / 4);
}

// Builds the value in _ACC and stores it at the address held in _TMP, so the old content of _ACC
// is lost. For 0x1234 the mov loads 0x34 and the orr adds 0x12 rotated to bits 8 to 15.
bool CARM32CodeGen::Load16bitIntegerInTmp(std::uint32_t value)
{
    return Emit(L"mov _ACC, #0x%02X", value & 0xFF) && Emit(L"orr _ACC, _ACC, #0x%02X, 12", (value >> 8) & 0xFF) &&
           Emit(L"strh _ACC, [_TMP]");
}

bool CARM32CodeGen::Load32bitIntegerInTmp(std::uint32_t value)
{
    // The half rotations 12, 8 and 4 turn a byte right by 24, 16 and 8 bits, which places it at
    // bits 8, 16 and 24.
    return Emit(L"mov _ACC, #0x%02X", value & 0xFF) && Emit(L"orr _ACC, _ACC, #0x%02X, 12", (value >> 8) & 0xFF) &&
           Emit(L"orr _ACC, _ACC, #0x%02X, 8", (value >> 16) & 0xFF) &&
           Emit(L"orr _ACC, _ACC, #0x%02X, 4", (value >> 24) & 0xFF) && Emit(L"str _ACC, [_TMP]");
}

bool CARM32CodeGen::DoIntDiv()
{
    return CallCFunction(L"_do_int_div");
}

bool CARM32CodeGen::DoUIntDiv()
{
    // The unsigned helper is used when the target offers it; otherwise the call goes to the signed
    // one.
    return CallCFunction(IsTargetFunction(L"_do_uint_div") ? L"_do_uint_div" : L"_do_int_div");
}

bool CARM32CodeGen::CallModFunction()
{
    return CallCFunction(L"_do_mod");
}

bool CARM32CodeGen::CallUIntModFunction()
{
    return CallCFunction(IsTargetFunction(L"_do_uint_mod") ? L"_do_uint_mod" : L"_do_mod");
}

// The amount goes into the text as it stands, so an immediate needs its own "#".
bool CARM32CodeGen::DoLSL(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    return Emit(L"mov %ls, %ls, lsl %ls", d, s, amount);
}

bool CARM32CodeGen::DoLSR(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    return Emit(L"mov %ls, %ls, lsr %ls", d, s, amount);
}

bool CARM32CodeGen::DoROR(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    return Emit(L"mov %ls, %ls, ror %ls", d, s, amount);
}

bool CARM32CodeGen::DoASR(const std::wstring& d, const std::wstring& s, const std::wstring& amount)
{
    return Emit(L"mov %ls, %ls, asr %ls", d, s, amount);
}

void CARM32CodeGen::PatchLDRLiteral(std::uint32_t& word, int offset)
{
    // A pool right behind the load lies 4 bytes before its pc: the U bit (23) gives the direction.
    const std::uint32_t magnitude = std::uint32_t(offset < 0 ? -offset : offset) & 0xFFFu;
    // The offset field has 12 bits and higher bits are masked off, so the caller must keep the
    // distance within 4095 bytes. Example: 0xE59F0000 with offset -4 becomes 0xE51F0004.
    word = (word & ~0xFFFu & ~(1u << 23)) | magnitude | (offset < 0 ? 0u : 1u << 23);
}

std::wstring CARM32CodeGen::Get32bitInstructionLst(std::uint32_t word)
{
    std::wstring text;
    arm::AppendHex(text, word, 8);
    return text;
}

bool CARM32CodeGen::DoLDM(const std::wstring& address, const std::wstring& first, const std::wstring& second)
{
    return Emit(L"ldm %ls, {%ls, %ls}", address, first, second);
}

bool CARM32CodeGen::DoSTM(const std::wstring& address, const std::wstring& first, const std::wstring& second)
{
    return Emit(L"stm %ls, {%ls, %ls}", address, first, second);
}

bool CARM32CodeGen::DoBranch(const std::wstring& mnemonic, long distance)
{
    return Emit(L"%ls #0x%06X", mnemonic, std::uint32_t(distance));
}

bool CARM32CodeGen::DoJmp(CPlcOprRef* operand, bool conditional, bool negated)
{
    CPlcLabel* label = JumpLabel(operand, conditional, negated);
    if (label == nullptr)
        return false;
    // Taken before anything is emitted, because the distances below are counted from the first
    // instruction of the jump.
    const unsigned long start = GetAssembler()->GetAddr();
    const long target = long(label->GetCodeAddress());
    // A branch holds a signed 24-bit word offset, about 32 MB either way. The check needs a known
    // target, so a label without an address passes it.
    if (label->IsAllocated() && std::labs(target - long(start) - 8) >= 0x2000000) {
        Error(ARMGEN_ERR_BRANCH_RANGE);
        return false;
    }
    if (!conditional) {
        if (!label->IsAllocated())
            return JumpToLabel(label, L"b #0x%06X", GetPCOffsetInBytes() - GetBranchInstructionLength());
        GetAssembler()->AddComment(fmt::sprintf(L"0x%08X", std::uint32_t(target)));
        return DoBranch(L"b", target - long(start) - 8);
    }
    if (!CheckConditionAccumulator())
        return false;
    if (!Emit(L"cmp _ACC, #0"))
        return false;
    const wchar_t* mnemonic = negated ? L"beq" : L"bne";
    // The distance is counted from the compare, 9 bytes short of the branch's own reference point; the
    // encoder keeps the distance shifted right by 2, which lands on the same word.
    if (!label->IsAllocated())
        return JumpToLabel(label, std::wstring(mnemonic) + L" #0x%06X", 1);
    GetAssembler()->AddComment(fmt::sprintf(L"0x%08X", std::uint32_t(target)));
    // Example: with start 0x100 and target 0x140 the distance is 0x37. The exact one, from the
    // branch at 0x104, is 0x34; both give 0xD after the shift by 2.
    return DoBranch(mnemonic, target - long(start) - 9);
}

bool CARM32CodeGen::DoRet()
{
    return ReturnThroughJump();
}

bool CARM32CodeGen::LoadAddressRelativeToPc(int reg, unsigned long address)
{
    long distance = 0;
    if (!PcDistance(address, distance))
        return false;
    GetAssembler()->AddComment(fmt::sprintf(L"0x%X", address));
    // The immediates of add and sub carry no sign, so the sign of the distance picks the
    // instruction.
    if (distance >= 0)
        return Emit(L"add  %ls, pc, #+0x%X", RegName(reg), unsigned(distance));
    return Emit(L"sub  %ls, pc, #+0x%X", RegName(reg), unsigned(-distance));
}

bool CARM32CodeGen::LoadUnresolvedAddressInReg(int reg, std::uint32_t value)
{
    // Always four instructions: the value is patched in place later.
    GetAssembler()->AddComment(fmt::sprintf(L"0x%X", value));
    // Zero bytes get their instruction too, which keeps the sequence at 16 bytes. For 0x08001234
    // the bytes come in the order 0x34, 0x12, 0x00, 0x08.
    const wchar_t* r = RegName(reg);
    bool ok = Emit(L"mov %ls, #0x%02X", r, value & 0xFF);
    static const int halfRotations[] = {12, 8, 4};
    for (int i = 1; i < 4; ++i)
        ok = Emit(L"orr %ls, %ls, #0x%02X, %d ", r, r, (value >> (8 * i)) & 0xFF, halfRotations[i - 1]) && ok;
    return ok;
}

bool CARM32CodeGen::LoadHalfword(int reg, std::uint32_t value)
{
    const wchar_t* r = RegName(reg);
    bool ok = Emit(L"mov %ls, #%d", r, int(value & 0xFF));
    // The second instruction is dropped for values up to 0xFF, so the length of this sequence
    // depends on the value.
    if (value > 0xFF)
        ok = Emit(L"orr %ls, %ls, #0x%02X, 12", r, r, (value >> 8) & 0xFF) && ok;
    return ok;
}

bool CARM32CodeGen::AddImmediate(int rd, int rn, std::int32_t value, int scratch)
{
    const wchar_t* op = value < 0 ? L"sub" : L"add";
    // Subtracting in unsigned arithmetic also gives the right magnitude for the smallest 32-bit
    // integer, whose negation would overflow as a signed value.
    const std::uint32_t magnitude = value < 0 ? 0u - std::uint32_t(value) : std::uint32_t(value);
    Chunk c[2];
    const int n = SplitImmediate(magnitude, c);
    if (n < 0)
        return AddThroughRegister(rd, rn, value, scratch);
    bool ok = Emit(L"%ls %ls, %ls, #%d, %d", op, RegName(rd), RegName(rn), int(c[0].value), c[0].halfRotation);
    // The second step starts from rd, which already holds the partial sum. For 4097 the steps are
    // rn + 1 (#1, 0) and then rd + 4096 (#1, 10).
    if (n == 2)
        ok = ok && Emit(L"%ls %ls, %ls, #%d, %d", op, RegName(rd), RegName(rd), int(c[1].value), c[1].halfRotation);
    return ok;
}

bool CARM32CodeGen::SetUseVfpInstructionsImpl(bool on)
{
    // Without an assembler there is nothing to switch, and this counts as success.
    if (GetAssembler() == nullptr)
        return true;
    auto* arm32 = dynamic_cast<CARM32Assembler*>(GetAssembler());
    if (arm32 == nullptr) {
        InternalError(L"the assembler is no ARM32 assembler");
        return false;
    }
    arm32->SetUseVfpInstructions(on);
    return true;
}

bool CARM32CodeGen::SignExtend8(const std::wstring& d, const std::wstring& s)
{
    // The left shift brings the sign bit of the byte to bit 31 and the arithmetic shift copies it
    // down: 0x80 becomes 0x80000000 and then 0xFFFFFF80.
    return Emit(L"mov %ls, %ls, lsl %ls", d, s, L"#24") && Emit(L"mov %ls, %ls, asr %ls", d, d, L"#24");
}

bool CARM32CodeGen::SignExtend16(const std::wstring& d, const std::wstring& s)
{
    return Emit(L"mov %ls, %ls, lsl %ls", d, s, L"#16") && Emit(L"mov %ls, %ls, asr %ls", d, d, L"#16");
}
