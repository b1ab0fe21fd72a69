#pragma once
// The ARM32 (A32) instruction table and encoder: picks the table row that accepts a parsed line and
// builds its 32-bit word. The assembler class wraps it for the code-generation framework.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeArmBackend/asm/ArmOperand.h"

class CARM32Encoder {
public:
    // How a row lays out its operands.
    enum class RowKind : std::uint8_t {
        DataProcessing,
        Move,
        Compare,
        Transfer,
        Halfword,
        PostIndex,
        Block,
        Multiply,
        Branch
    };

    struct ARM32InstructionTableRow {
        const wchar_t* mnemonic;
        std::uint8_t codeFlag;
        std::uint16_t operandMasks[4]; // accepted operand types per record (OPR_* bits)
        std::uint32_t encoding;        // base word, condition included
        RowKind kind;
    };

    // Results of Encode besides the byte count 4.
    static constexpr int ResultNoParse = -1;
    static constexpr int ResultUnknownMnemonic = -2;
    static constexpr int ResultNoRow = -5;
    static constexpr int ResultInternalError = 0;

    CARM32Encoder();

    // Encodes one parsed line. Returns 4 with the word (and the row's code flag), or a result above.
    int Encode(const ArmParsedLine& line, std::uint32_t& word, bool* codeFlag = nullptr) const;

    // The first row of the mnemonic whose masks accept the records, or null.
    const ARM32InstructionTableRow* FindRow(const ArmParsedLine& line, int* result = nullptr) const;
    // Builds the word of a row that accepts the line. False (after a program error report) when an
    // operand value cannot be expressed.
    bool CodeWord(const ARM32InstructionTableRow& row, const ArmParsedLine& line, std::uint32_t& word) const;

    static const std::vector<ARM32InstructionTableRow>& Table();

private:
    std::unordered_map<std::wstring, std::size_t> m_index;
};
