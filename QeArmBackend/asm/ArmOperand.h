#pragma once
// One parsed assembly line of the ARM dialect: the mnemonic, the operand mode (which grammar branch took
// the line), the writeback mark and up to four operand records. The line parser fills it, the ARM32,
// Thumb-2 encoders read it.
#include <cstdint>
#include <string>

// Operand record types (a bit each, so that instruction tables can hold sets of them).
enum : std::int16_t {
    OPR_NONE = 1,
    OPR_IMMEDIATE = 2,
    OPR_REGISTER = 4,
    OPR_REGLIST = 8,
    OPR_SHIFT = 32,
};

// Shift kinds of a shift specifier.
enum : std::int32_t { SHIFT_NONE = 0, SHIFT_LSL = 1, SHIFT_LSR = 2, SHIFT_ASR = 3, SHIFT_ROR = 4, SHIFT_RRX = 5 };
// What the amount of a shift specifier is.
enum : std::int32_t { SHIFT_AMOUNT_NONE = 0, SHIFT_AMOUNT_REGISTER = 1, SHIFT_AMOUNT_CONSTANT = 2 };

struct SOPDEFARM9 {
    std::int16_t type = OPR_NONE;
    // Immediates: 8, 16 or 32, the smallest width the value fits in (sign-extended).
    std::uint8_t sizeClass = 0;
    // Register number, immediate, register-list mask, or the amount of a shift specifier.
    std::int32_t value = -1;
    // A "-" was read for this operand; the value itself stays positive.
    std::uint8_t negative = 0;
    std::int32_t shiftKind = SHIFT_NONE;
    std::int32_t shiftAmountKind = SHIFT_AMOUNT_NONE;

    void Reset() { *this = SOPDEFARM9(); }
    bool Is(std::int16_t t) const { return type == t; }
    std::uint32_t Unsigned() const { return static_cast<std::uint32_t>(value); }
    // The value with the "-" applied, as a signed 32-bit number.
    std::int64_t Signed() const
    {
        const std::int64_t v = static_cast<std::int32_t>(value);
        return negative ? -v : v;
    }
};

// Size class of an immediate: 8 when bits 8..31 are all 0 or all 1, else 16 likewise for bits 16..31, else 32.
inline std::uint8_t ImmediateSizeClass(std::uint32_t value)
{
    const std::uint32_t hi8 = value >> 8, hi16 = value >> 16;
    if (hi8 == 0 || hi8 == 0x00FFFFFFu)
        return 8;
    if (hi16 == 0 || hi16 == 0xFFFFu)
        return 16;
    return 32;
}

// Operand modes: which line shape accepted the line.
enum : int {
    ARM_MODE_NONE = 0,      // mnemonic alone
    ARM_MODE_GENERAL = 1,   // op rd [, ...]
    ARM_MODE_WORD = 2,      // word and byte transfer
    ARM_MODE_HALF = 3,      // halfword, signed and doubleword transfer
    ARM_MODE_BLOCK = 4,     // ldm/stm rn[!], {list}
    ARM_MODE_MULTIPLY = 5,  // mul/mla
    ARM_MODE_BRANCH = 6,    // b-mnemonic #offset
    ARM_MODE_POSTINDEX = 7, // xldr/xstr rd, [rn], #c
};

struct ArmParsedLine {
    std::wstring mnemonic;
    int mode = ARM_MODE_NONE;
    bool writeback = false;
    SOPDEFARM9 opr[4];

    void Reset()
    {
        mnemonic.clear();
        mode = ARM_MODE_NONE;
        writeback = false;
        for (auto& o : opr)
            o.Reset();
    }
};
