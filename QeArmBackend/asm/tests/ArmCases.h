#pragma once
// Builders of parsed lines and their text in our dialect and in LLVM's unified syntax.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "QeArmBackend/asm/ArmOperand.h"

namespace armtest {

// Builds a parsed line record by record, as the line parser would fill it.
class LineBuilder {
public:
    LineBuilder(const std::wstring& mnemonic, int mode)
    {
        m_line.mnemonic = mnemonic;
        m_line.mode = mode;
    }
    LineBuilder& R(int reg, bool negative = false)
    {
        auto& o = Next();
        o.type = OPR_REGISTER;
        o.value = reg;
        o.negative = negative;
        return *this;
    }
    LineBuilder& I(std::int64_t value, bool negative = false)
    {
        auto& o = Next();
        o.type = OPR_IMMEDIATE;
        o.value = static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
        o.negative = negative;
        o.sizeClass = ImmediateSizeClass(static_cast<std::uint32_t>(value));
        return *this;
    }
    LineBuilder& List(std::uint32_t mask)
    {
        auto& o = Next();
        o.type = OPR_REGLIST;
        o.value = static_cast<std::int32_t>(mask);
        return *this;
    }
    LineBuilder& Shift(int kind, std::int64_t amount)
    {
        auto& o = Next();
        o.type = OPR_SHIFT;
        o.shiftKind = kind;
        o.shiftAmountKind = SHIFT_AMOUNT_CONSTANT;
        o.value = static_cast<std::int32_t>(amount);
        return *this;
    }
    LineBuilder& ShiftReg(int kind, int reg)
    {
        auto& o = Next();
        o.type = OPR_SHIFT;
        o.shiftKind = kind;
        o.shiftAmountKind = SHIFT_AMOUNT_REGISTER;
        o.value = reg;
        return *this;
    }
    LineBuilder& Rrx()
    {
        auto& o = Next();
        o.type = OPR_SHIFT;
        o.shiftKind = SHIFT_RRX;
        return *this;
    }
    LineBuilder& Wb(bool on = true)
    {
        m_line.writeback = on;
        return *this;
    }
    const ArmParsedLine& Line() const { return m_line; }
    operator const ArmParsedLine&() const { return m_line; }

private:
    SOPDEFARM9& Next() { return m_line.opr[m_count++]; }
    ArmParsedLine m_line;
    int m_count = 0;
};

// The operand mode the line parser gives a mnemonic with operands.
int ModeOfMnemonic(const std::wstring& mnemonic, bool hasImmediateOnly);

std::string RegName(int reg);
// Renders the parsed line. ual: LLVM's syntax (rotation as "#2r", signed immediates), with the given
// mnemonic; otherwise our dialect with the line's own mnemonic.
std::string Render(const ArmParsedLine& line, bool ual, const std::string& ualMnemonic = std::string());
std::string Narrow(const std::wstring& s);

} // namespace armtest

class CARMAsmParser;
namespace armtest {
// Parses our dialect text of the line and checks that the parser fills the same records; returns the
// parsed line (so that the encoders are exercised through the parser).
::testing::AssertionResult ParsesTo(CARMAsmParser& parser, const ArmParsedLine& expected, ArmParsedLine& parsed);
} // namespace armtest
