/*
 * Encodes a parsed ARM line with a table of rows, each giving a mnemonic, four operand masks, a
 * base word and a layout kind. Encode has FindRow pick the first row whose masks accept the
 * operands, checks that the parser's mode suits the row's kind, and lets CodeWord OR registers,
 * immediates and shifts into the base word. Since fields are only ORed in, a base word must hold
 * zeros where they go. Rows of one mnemonic must stand next to each other, because the index built
 * by the constructor knows only where their run begins.
 */
#include "QeArmBackend/asm/ARM32Encoder.h"

#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"

namespace {

using Row = CARM32Encoder::ARM32InstructionTableRow;
using Kind = CARM32Encoder::RowKind;

// Masks are tested with a bitwise AND, so an absent operand also needs a bit of its own, OPR_NONE.
// J accepts an immediate or nothing, which lets a transfer without an offset use the immediate
// row.
constexpr std::uint16_t R = OPR_REGISTER, I = OPR_IMMEDIATE, J = OPR_IMMEDIATE | OPR_NONE, L = OPR_REGLIST,
                        S = OPR_SHIFT, N = OPR_NONE;

std::vector<Row> BuildTable()
{
    std::vector<Row> t;
    // The calls below push exactly 168 rows, so the vector does not reallocate; a wrong figure
    // would cost time, not correctness.
    t.reserve(168);
    // The two base words differ in bit 25, which is set here for a register offset. Data
    // processing uses the same bit the other way round, set for an immediate, so the pairs cannot
    // be derived by one common rule.
    auto transfer = [&](const wchar_t* m, std::uint32_t imm, std::uint32_t reg) {
        t.push_back({m, 1, {R, R, J, N}, imm, Kind::Transfer});
        t.push_back({m, 1, {R, R, R, N}, reg, Kind::Transfer});
        t.push_back({m, 1, {R, R, R, S}, reg, Kind::Transfer});
    };
    // Bit 22 tells the immediate form from the register form here, as in 0xe15000b0 against
    // 0xe11000b0. There is no row with a shift because this layout has no field for one.
    auto half = [&](const wchar_t* m, std::uint32_t imm, std::uint32_t reg) {
        t.push_back({m, 1, {R, R, J, N}, imm, Kind::Halfword});
        t.push_back({m, 1, {R, R, R, N}, reg, Kind::Halfword});
    };
    // These base words have bit 24 clear (offset applied after the access) and bit 23 already set
    // (offset added), so CodeWord adds no direction bit for them.
    auto post = [&](const wchar_t* m, std::uint32_t e) { t.push_back({m, 1, {R, R, I, N}, e, Kind::PostIndex}); };
    // The row with two immediates takes the 8-bit value followed by its rotation field. Compare
    // instructions use the same four operand shapes, which is why the kind is passed in.
    auto move = [&](const wchar_t* m, std::uint32_t imm, std::uint32_t reg, Kind kind) {
        t.push_back({m, 1, {R, I, N, N}, imm, kind});
        t.push_back({m, 1, {R, I, I, N}, imm, kind});
        t.push_back({m, 1, {R, R, N, N}, reg, kind});
        t.push_back({m, 1, {R, R, S, N}, reg, kind});
    };
    // The condition goes into the top four bits: 0x4 for movmi gives 0x43a00000 for the immediate
    // form and 0x41a00000 for the register form.
    auto condMove = [&](const wchar_t* m, std::uint32_t cond) {
        move(m, (cond << 28) | 0x03a00000, (cond << 28) | 0x01a00000, Kind::Move);
    };
    auto block = [&](const wchar_t* m, std::uint32_t e) { t.push_back({m, 1, {R, L, N, N}, e, Kind::Block}); };
    auto dp = [&](const wchar_t* m, std::uint32_t imm, std::uint32_t reg) {
        t.push_back({m, 1, {R, R, I, N}, imm, Kind::DataProcessing});
        t.push_back({m, 1, {R, R, I, I}, imm, Kind::DataProcessing});
        t.push_back({m, 1, {R, R, R, N}, reg, Kind::DataProcessing});
        t.push_back({m, 1, {R, R, R, S}, reg, Kind::DataProcessing});
    };
    auto branch = [&](const wchar_t* m, std::uint32_t e) { t.push_back({m, 1, {I, N, N, N}, e, Kind::Branch}); };

    transfer(L"ldr", 0xe5100000, 0xe7100000);
    post(L"xldr", 0xe4900000);
    post(L"xstr", 0xe4800000);
    post(L"xldrb", 0xe4d00000);
    post(L"xstrb", 0xe4c00000);
    transfer(L"ldrmi", 0x45100000, 0x47100000);
    half(L"ldrh", 0xe15000b0, 0xe11000b0);
    half(L"ldrsh", 0xe15000f0, 0xe11000f0);
    transfer(L"ldrb", 0xe5500000, 0xe7500000);
    half(L"ldrsb", 0xe15000d0, 0xe11000d0);
    transfer(L"str", 0xe5000000, 0xe7000000);
    half(L"strh", 0xe14000b0, 0xe10000b0);
    transfer(L"strb", 0xe5400000, 0xe7400000);
    transfer(L"eqstr", 0x05000000, 0x07000000);
    half(L"eqstrh", 0x014000b0, 0x010000b0);
    transfer(L"eqstrb", 0x05400000, 0x07400000);
    move(L"mov", 0xe3a00000, 0xe1a00000, Kind::Move);
    condMove(L"movmi", 0x4);
    move(L"mvn", 0xe3e00000, 0xe1e00000, Kind::Move);
    condMove(L"eqmov", 0x0);
    condMove(L"nemov", 0x1);
    condMove(L"hsmov", 0x2);
    condMove(L"himov", 0x8);
    condMove(L"lsmov", 0x9);
    condMove(L"gemov", 0xa);
    condMove(L"ltmov", 0xb);
    condMove(L"gtmov", 0xc);
    condMove(L"lemov", 0xd);
    condMove(L"lomov", 0x3);
    for (auto m : {L"ldm", L"ldmia", L"ldmib", L"ldmda", L"ldmdb", L"ldmfd", L"ldmed", L"ldmfa", L"ldmea"}) {
        // The copy into a std::wstring makes the comparisons below compare text; == on the bare
        // literals would compare pointers.
        const std::wstring s = m;
        const std::uint32_t e = (s == L"ldm" || s == L"ldmia" || s == L"ldmfd") ? 0xe8900000
                                : (s == L"ldmib" || s == L"ldmed")              ? 0xe9900000
                                : (s == L"ldmda" || s == L"ldmfa")              ? 0xe8100000
                                                                                : 0xe9100000;
        block(m, e);
    }
    for (auto m : {L"stm", L"stmia", L"stmib", L"stmda", L"stmdb", L"stmfd", L"stmed", L"stmfa", L"stmea"}) {
        const std::wstring s = m;
        // The stack names pair up differently for stores than for loads: ldmfd shares its word
        // with ldmia, but stmfd falls to the last case with stmdb. That is what makes a load by
        // the same stack name undo the store.
        const std::uint32_t e = (s == L"stm" || s == L"stmia" || s == L"stmea") ? 0xe8800000
                                : (s == L"stmib" || s == L"stmfa")              ? 0xe9800000
                                : (s == L"stmda" || s == L"stmed")              ? 0xe8000000
                                                                                : 0xe9000000;
        block(m, e);
    }
    dp(L"and", 0xe2000000, 0xe0000000);
    dp(L"orr", 0xe3800000, 0xe1800000);
    dp(L"eor", 0xe2200000, 0xe0200000);
    dp(L"sub", 0xe2400000, 0xe0400000);
    // Only the form with a plain immediate exists for subs; with any other operands FindRow
    // reports ResultNoRow.
    t.push_back({L"subs", 1, {R, R, I, N}, 0xe2500000, Kind::DataProcessing});
    dp(L"rsb", 0xe2600000, 0xe0600000);
    dp(L"submi", 0x42400000, 0x40400000);
    dp(L"rsbmi", 0x42600000, 0x40600000);
    dp(L"add", 0xe2800000, 0xe0800000);
    dp(L"addmi", 0x42800000, 0x40800000);
    t.push_back({L"mul", 1, {R, R, R, N}, 0xe0000090, Kind::Multiply});
    // These have the operand shapes of a move but no destination, so the kind Compare sends the
    // first register to bits 16..19 instead of 12..15. Bit 20, which makes the instruction set the
    // flags, is already in the base words.
    move(L"tst", 0xe3100000, 0xe1100000, Kind::Compare);
    move(L"cmp", 0xe3500000, 0xe1500000, Kind::Compare);
    branch(L"b", 0xea000000);
    branch(L"bl", 0xeb000000);
    branch(L"beq", 0x0a000000);
    branch(L"bne", 0x1a000000);
    branch(L"bhs", 0x2a000000);
    branch(L"blo", 0x3a000000);
    branch(L"bmi", 0x4a000000);
    branch(L"bpl", 0x5a000000);
    branch(L"bvs", 0x6a000000);
    branch(L"bvc", 0x7a000000);
    branch(L"bhi", 0x8a000000);
    branch(L"bls", 0x9a000000);
    branch(L"bge", 0xaa000000);
    branch(L"blt", 0xba000000);
    branch(L"bgt", 0xca000000);
    branch(L"ble", 0xda000000);
    branch(L"bal", 0xea000000);
    return t;
}

// A register with a minus sign is refused. The offset register of a transfer may carry one, so
// CodeWord checks that operand by its value instead.
bool IsRegister(const SOPDEFARM9& r)
{
    return r.type == OPR_REGISTER && r.value >= 0 && r.value <= 15 && !r.negative;
}

// The mask only keeps the field to four bits; an unchecked 17 would silently become r1, so callers
// test the range first.
std::uint32_t Reg(const SOPDEFARM9& r)
{
    return static_cast<std::uint32_t>(r.value) & 15;
}

// Immediate shift of a register operand (bits 5..11). False when the amount cannot be expressed:
// lsl 0..31, lsr/asr 1..32 (32 encodes as 0), ror 1..31, rrx without amount. A shift by 0 of
// lsl/lsr/asr is the plain register.
bool ImmediateShift(const SOPDEFARM9& s, std::uint32_t& bits)
{
    bits = 0;
    if (s.shiftKind == SHIFT_RRX) {
        if (s.shiftAmountKind != SHIFT_AMOUNT_NONE)
            return false;
        // This is the ror type with amount 0, the pattern the processor reads as rrx.
        bits = 0x60;
        return true;
    }
    if (s.shiftAmountKind != SHIFT_AMOUNT_CONSTANT || s.negative)
        return false;
    const std::uint32_t amount = s.Unsigned();
    switch (s.shiftKind) {
    case SHIFT_LSL:
        if (amount > 31)
            return false;
        bits = amount << 7;
        return true;
    case SHIFT_LSR:
    case SHIFT_ASR:
        if (amount > 32)
            return false;
        // Without this return, lsr by 0 would get the type bits with a zero amount, which the
        // processor reads as a shift by 32.
        if (amount == 0)
            return true; // shifting by nothing is the register itself
        // The amount goes to bits 7..11 and the type to bits 5..6: asr by 3 gives 0x180 | 0x40 =
        // 0x1c0, and lsr by 32 gives just 0x20.
        bits = ((amount & 31) << 7) | (s.shiftKind == SHIFT_LSR ? 0x20u : 0x40u);
        return true;
    case SHIFT_ROR:
        if (amount < 1 || amount > 31)
            return false; // ror #0 would be rrx
        bits = (amount << 7) | 0x60;
        return true;
    default:
        return false;
    }
}

} // namespace

const std::vector<CARM32Encoder::ARM32InstructionTableRow>& CARM32Encoder::Table()
{
    // Built on the first call and shared by all encoders. It is not changed afterwards, so the row
    // pointers FindRow hands out stay valid.
    static const std::vector<ARM32InstructionTableRow> table = BuildTable();
    return table;
}

CARM32Encoder::CARM32Encoder()
{
    const auto& table = Table();
    // Records the first row of each run of equal mnemonics. If a mnemonic came back in a second
    // run, emplace would keep the first entry and the later rows would not be reached.
    for (std::size_t i = 0; i < table.size(); ++i)
        if (i == 0 || std::wstring(table[i].mnemonic) != table[i - 1].mnemonic)
            m_index.emplace(table[i].mnemonic, i);
}

// Walks the run of the mnemonic and returns the first row that accepts all four operand slots, or
// null with the reason in result, which may itself be null. A register, register, immediate,
// immediate line fails the first data processing row, whose last mask wants nothing there, and
// matches the second.
const CARM32Encoder::ARM32InstructionTableRow* CARM32Encoder::FindRow(const ArmParsedLine& line, int* result) const
{
    const auto it = m_index.find(line.mnemonic);
    if (it == m_index.end()) {
        if (result)
            *result = ResultUnknownMnemonic;
        return nullptr;
    }
    const auto& table = Table();
    for (std::size_t i = it->second; i < table.size() && line.mnemonic == table[i].mnemonic; ++i) {
        const auto& row = table[i];
        bool ok = true;
        for (int k = 0; k < 4 && ok; ++k)
            ok = (row.operandMasks[k] & line.opr[k].type) != 0;
        if (ok)
            return &row;
    }
    if (result)
        *result = ResultNoRow;
    return nullptr;
}

// Returns 4 on success, otherwise one of the Result codes. word and the flag are written only on
// success, and codeFlag may be null.
int CARM32Encoder::Encode(const ArmParsedLine& line, std::uint32_t& word, bool* codeFlag) const
{
    int result = 0;
    const auto* row = FindRow(line, &result);
    if (!row)
        return result;
    // The grammar branch that took the line must be the one the row's layout expects: "ldr r0, r1"
    // (no brackets) must not pass as a load.
    const int mode = line.mode;
    bool modeOk = false;
    switch (row->kind) {
    case Kind::DataProcessing:
    case Kind::Move:
    case Kind::Compare:
        modeOk = mode == ARM_MODE_GENERAL;
        break;
    case Kind::Transfer:
        modeOk = mode == ARM_MODE_WORD;
        break;
    case Kind::Halfword:
        // A line parsed in word mode is accepted too, provided its fourth slot is empty, since a
        // halfword transfer cannot hold a shift.
        modeOk = mode == ARM_MODE_HALF || (mode == ARM_MODE_WORD && line.opr[3].type == OPR_NONE);
        break;
    case Kind::PostIndex:
        modeOk = mode == ARM_MODE_POSTINDEX;
        break;
    case Kind::Block:
        modeOk = mode == ARM_MODE_BLOCK;
        break;
    case Kind::Multiply:
        modeOk = mode == ARM_MODE_MULTIPLY;
        break;
    case Kind::Branch:
        modeOk = mode == ARM_MODE_BRANCH;
        break;
    }
    if (!modeOk)
        return ResultNoRow;
    if (!CodeWord(*row, line, word))
        return ResultInternalError;
    if (codeFlag)
        *codeFlag = row->codeFlag != 0;
    return 4;
}

bool CARM32Encoder::CodeWord(const ARM32InstructionTableRow& row, const ArmParsedLine& line, std::uint32_t& word) const
{
    const SOPDEFARM9* o = line.opr;
    // The line number is a parameter because __LINE__ inside the lambda would give the same place
    // for every failure.
    auto fail = [&](int srcLine, const wchar_t* why) {
        ProgramError(__FILE__, srcLine, fmt::format(L"{}: {}", line.mnemonic, why));
        return false;
    };
    // Counts the row's operands up to the first mask that is exactly OPR_NONE. The optional offset
    // J has other bits as well and so counts: {R, R, J, N} gives 3 and {R, R, R, S} gives 4.
    int n = 0;
    while (n < 4 && row.operandMasks[n] != OPR_NONE)
        ++n;
    std::uint32_t w = row.encoding;

    switch (row.kind) {
    case Kind::DataProcessing:
    case Kind::Move:
    case Kind::Compare: {
        if (!IsRegister(o[0]))
            return fail(__LINE__, L"first operand is not a register");
        // k is the index of the flexible second operand: 1 for moves and compares, 2 when a first
        // source register stands before it.
        int k = 1;
        if (row.kind == Kind::DataProcessing) {
            if (!IsRegister(o[1]))
                return fail(__LINE__, L"bad register");
            w |= Reg(o[0]) << 12 | Reg(o[1]) << 16;
            k = 2;
        } else if (row.kind == Kind::Move) {
            w |= Reg(o[0]) << 12;
        } else {
            w |= Reg(o[0]) << 16;
        }
        const SOPDEFARM9& op2 = o[k];
        if (op2.type == OPR_IMMEDIATE) {
            // The generator hands over the 8-bit chunk and, optionally, the rotation field; a value
            // that needs more bits or a "-" has no encoding here.
            if (op2.sizeClass != 8 || op2.Unsigned() > 255 || (op2.negative && op2.value != 0))
                return fail(__LINE__, L"immediate does not fit 8 bits");
            w |= op2.Unsigned();
            // Only the row with two immediates has an operand after the value. The field counts
            // rotation to the right in steps of two bits: 0xff with field 4 is stored as 0x4ff and
            // means 0xff000000.
            if (n == k + 2) {
                const SOPDEFARM9& rot = o[k + 1];
                if (rot.Unsigned() > 15 || rot.negative)
                    return fail(__LINE__, L"rotation field out of range 0..15");
                w |= rot.Unsigned() << 8;
            }
        } else {
            if (!IsRegister(op2))
                return fail(__LINE__, L"bad register");
            w |= Reg(op2);
            if (k + 1 < 4 && o[k + 1].type == OPR_SHIFT) {
                const SOPDEFARM9& s = o[k + 1];
                if (s.shiftAmountKind == SHIFT_AMOUNT_REGISTER) {
                    // Indexed by shiftKind, so SHIFT_LSL to SHIFT_ROR must be 1 to 4 in the order
                    // lsl, lsr, asr, ror; the range check has to come before the lookup. Bit 4
                    // marks a shift by register, whose number goes to bits 8..11: lsr by r3 gives
                    // 0x330.
                    static const std::uint32_t regShift[] = {0, 0x10, 0x30, 0x50, 0x70};
                    if (s.shiftKind < SHIFT_LSL || s.shiftKind > SHIFT_ROR || s.value < 0 || s.value > 15)
                        return fail(__LINE__, L"shift by register needs lsl, lsr, asr or ror and r0..r15");
                    w |= regShift[s.shiftKind] | (static_cast<std::uint32_t>(s.value) << 8);
                } else {
                    std::uint32_t bits = 0;
                    if (!ImmediateShift(s, bits))
                        return fail(__LINE__, L"shift amount cannot be encoded");
                    w |= bits;
                }
            }
        }
        break;
    }
    case Kind::Transfer:
    case Kind::Halfword: {
        if (!IsRegister(o[0]) || !IsRegister(o[1]))
            return fail(__LINE__, L"transfer needs registers");
        w |= Reg(o[0]) << 12 | Reg(o[1]) << 16;
        // Writing the base back into pc or into the transferred register is unpredictable.
        if (line.writeback && (Reg(o[1]) == 15 || Reg(o[1]) == Reg(o[0])))
            return fail(__LINE__, L"writeback to pc or to the transferred register");
        // Only word transfers may move pc; a byte or halfword one is unpredictable.
        const bool byte = row.kind == Kind::Transfer && ((row.encoding >> 22) & 1);
        // Bit 22 means a byte transfer only in the Transfer layout; halfword rows use it for the
        // immediate form, so byte tests the kind as well.
        if (Reg(o[0]) == 15 && (byte || row.kind == Kind::Halfword))
            return fail(__LINE__, L"a byte or halfword transfer cannot move pc");
        // Bit 23 adds the offset; left clear, the offset is subtracted. The offset itself is
        // stored without a sign: ldr of r0 from r1 plus 8 is 0xe5910008, from r1 minus 8 it is
        // 0xe5110008.
        if (!o[2].negative)
            w |= 1u << 23;
        if (line.writeback)
            w |= 1u << 21;
        // When the offset is absent neither branch runs and the offset bits stay 0.
        if (o[2].type == OPR_IMMEDIATE) {
            const std::uint32_t limit = row.kind == Kind::Transfer ? 4096 : 256;
            if (o[2].Unsigned() >= limit)
                return fail(__LINE__, L"offset out of range");
            // A word or byte transfer has 12 offset bits in one piece. The halfword layout keeps
            // its operation code in bits 4..7, so its 8 bits are split around them: 0x34 becomes
            // 0x304.
            if (row.kind == Kind::Transfer)
                w |= o[2].Unsigned();
            else
                w |= (o[2].Unsigned() & 0xF0) << 4 | (o[2].Unsigned() & 0x0F);
        } else if (o[2].type == OPR_REGISTER) {
            // IsRegister is not used because a minus is allowed here and has already been turned
            // into bit 23. The limit of 14 keeps pc out as an offset.
            if (o[2].value < 0 || o[2].value > 14)
                return fail(__LINE__, L"bad offset register");
            w |= Reg(o[2]);
            if (n == 4 && o[3].type == OPR_SHIFT) {
                std::uint32_t bits = 0;
                // Loads and stores shift the offset register by a constant only.
                if (o[3].shiftAmountKind == SHIFT_AMOUNT_REGISTER || !ImmediateShift(o[3], bits))
                    return fail(__LINE__, L"offset shift cannot be encoded");
                w |= bits;
            }
        }
        break;
    }
    case Kind::Block:
        if (!IsRegister(o[0]) || o[1].type != OPR_REGLIST)
            return fail(__LINE__, L"block transfer needs a base register and a list");
        if ((o[1].Unsigned() & 0xFFFF) == 0 || (o[1].Unsigned() >> 16) != 0)
            return fail(__LINE__, L"register list is empty or names a register above r15");
        {
            // Bit n of the list stands for register n, and (1u << base) - 1 selects the registers
            // below the base. Storing r1 and r2 with base r2 and writeback gives 0x6 & 0x3, not
            // zero, and is refused; r2 and r3 give 0xc & 0x3 = 0 and pass.
            const std::uint32_t base = Reg(o[0]), list = o[1].Unsigned() & 0xFFFF;
            const bool isLoad = (row.encoding >> 20) & 1, inList = (list >> base) & 1;
            // pc as base, a loaded base written back, or a stored base that is not the lowest register
            // of a list with writeback: unpredictable.
            if (base == 15 || (line.writeback && inList && (isLoad || (list & ((1u << base) - 1)) != 0)))
                return fail(__LINE__, L"base register cannot be used so");
            if (line.writeback)
                w |= 1u << 21;
            w |= base << 16 | list;
        }
        break;
    case Kind::Multiply:
        if (!IsRegister(o[0]) || !IsRegister(o[1]) || !IsRegister(o[2]) || Reg(o[0]) == 15 || Reg(o[1]) == 15 ||
            Reg(o[2]) == 15)
            return fail(__LINE__, L"multiply needs registers other than pc");
        // The multiply layout differs from data processing: the destination is in bits 16..19 and
        // the factors in bits 0..3 and 8..11. Multiplying r1 by r2 into r0 gives 0xe0000291.
        w |= Reg(o[0]) << 16 | Reg(o[1]) | Reg(o[2]) << 8;
        if (n == 4) {
            if (!IsRegister(o[3]))
                return fail(__LINE__, L"bad register");
            w |= Reg(o[3]) << 12;
        }
        break;
    case Kind::Branch: {
        if (o[0].type != OPR_IMMEDIATE)
            return fail(__LINE__, L"branch needs an immediate offset");
        // Written either as "-" and the distance or as the 32-bit two's complement. The word holds the
        // distance shifted right by 2 (arithmetic): the generator counts some distances from the start
        // of the instruction before the branch, a few bytes off a multiple of 4.
        const std::int64_t offset = o[0].Signed();
        // The 24-bit field counts words, so the distance in bytes must fit 26 signed bits. It is
        // tested while still 64 bits wide, before the cast below could cut it.
        if (offset < -(1 << 25) || offset > (1 << 25) - 1)
            return fail(__LINE__, L"branch offset out of range");
        // The mask keeps the sign bits of a backward distance out of the condition and opcode: -8
        // becomes -2 and is stored as 0xfffffe, and -6 rounds down to the same field. The distance
        // goes in as given, with no correction for the pc reading ahead.
        w |= static_cast<std::uint32_t>(offset >> 2) & 0x00FFFFFF;
        break;
    }
    case Kind::PostIndex:
        if (!IsRegister(o[0]) || !IsRegister(o[1]) || o[2].type != OPR_IMMEDIATE)
            return fail(__LINE__, L"post-indexed transfer needs two registers and an immediate");
        // A negative offset is refused because the base word already says add.
        if (o[2].Unsigned() >= 4096 || o[2].negative)
            return fail(__LINE__, L"offset out of range");
        // Post-indexing updates the base register each time, so this check does not depend on
        // line.writeback. Bit 21 is left clear too: set in this form, it would select the
        // user-mode transfer.
        if (Reg(o[1]) == 15 || Reg(o[1]) == Reg(o[0]))
            return fail(__LINE__, L"writeback to pc or to the transferred register");
        w |= Reg(o[0]) << 12 | Reg(o[1]) << 16 | o[2].Unsigned();
        break;
    }
    // Assigned only here, so a failed check leaves the caller's word as it was.
    word = w;
    return true;
}
