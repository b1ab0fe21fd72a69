#pragma once
// The Thumb-2 instruction table, operand matching and encoding forms. Rows of a mnemonic are tried in
// order, 16-bit rows first, so the narrowest encoding that fits is taken.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeArmBackend/asm/ArmOperand.h"

// Operand codes of the table: what one operand position accepts.
enum Thumb2Operand : std::int32_t {
    T2_NONE = 0,
    T2_ZERO = 1, // #0
    T2_I3,       // 0..7
    T2_I5,       // 0..31
    T2_I5H,      // even 0..62
    T2_I5W,      // multiple of 4, 0..124
    T2_I7,
    T2_I7H,
    T2_I7W,
    T2_I8,
    T2_I8H,
    T2_I8W,
    T2_S8,
    T2_S8H,
    T2_S8W,
    T2_S11,
    T2_S11H,
    T2_S11W,
    T2_U12,
    T2_A12, // 0..4095, "-" selects subtraction
    T2_U16,
    T2_S20H,
    T2_S24H,
    T2_M,     // modified immediate constant
    T2_SHIFT, // shift specifier with a constant amount, or rrx
    T2_LIST,
    T2_REG,
    T2_REG2, // two records naming the same register
    T2_LOW,
    T2_LOW2,
    T2_SP,
    T2_PC,
    T2_N8,  // 0..255 with an optional "-" (8-bit offset with an add/subtract bit)
    T2_I5S, // lsr/asr amount 0..32: 32 is the field 0, and 0 makes the plain move (lsl #0)
};

struct Thumb2Instruction {
    std::wstring mnemonic;
    Thumb2Operand operands[4];
    std::int32_t form;
    std::uint32_t encoding;
    std::int16_t fields[4];
    std::uint32_t itPrefix;
};

class CThumb2Encoder {
public:
    static constexpr int ResultNoParse = -1;
    static constexpr int ResultUnknownMnemonic = -3;
    static constexpr int ResultNoRow = -4;
    static constexpr int ResultInternalError = 0;

    CThumb2Encoder();

    // Encodes one parsed line into halfwords (memory order). Returns the byte count (2 or 4) or a result
    // above.
    int Encode(const ArmParsedLine& line, std::vector<std::uint16_t>& halfwords) const;

    // How the assembler asks for a row: a ".w" line takes a 32-bit row only; a mnemonic without "s"
    // never takes a 16-bit row that would set the flags outside an IT block.
    struct RowChoice {
        bool wideOnly = false;
        bool keepFlags = false;
    };
    int Encode(const ArmParsedLine& line, std::vector<std::uint16_t>& halfwords, RowChoice choice) const;

    // The row that takes the line, or null (result -3 or -4).
    const Thumb2Instruction* FindRow(const ArmParsedLine& line, int* result = nullptr) const;
    const Thumb2Instruction* FindRow(const ArmParsedLine& line, RowChoice choice, int* result) const;
    // A 16-bit row that writes the flags when it stands outside an IT block.
    static bool IsNarrow(const Thumb2Instruction& row);
    static bool SetsFlagsWhenNarrow(const Thumb2Instruction& row);
    // Whether the codes of the row accept the line's records (and its writeback mark).
    static bool Accepts(const Thumb2Instruction& row, const ArmParsedLine& line);
    static bool TestEquivalence(const Thumb2Operand codes[4], const SOPDEFARM9 records[4]);
    // Builds the halfwords of a row that accepts the line.
    static bool CodeBytes(const Thumb2Instruction& row, const ArmParsedLine& line, std::vector<std::uint16_t>& out);

    // The 12-bit modified-immediate field placed at its instruction positions (i bit 26, imm3 bits 12..14,
    // imm8 bits 0..7), or false when the value has none.
    static bool GetModifiedImmediateConstant(int value, unsigned long& field);
    static bool IsModifiedImmediateConstant(int value)
    {
        unsigned long f = 0;
        return GetModifiedImmediateConstant(value, f);
    }

    static const std::vector<Thumb2Instruction>& Table();

private:
    std::unordered_map<std::wstring, std::size_t> m_index;
};
