/*
 * Turns parsed line records into assembler text and checks that the parser leads that text back to
 * the same records. Render chooses the layout by the line's mode and has each record written by
 * Operand, which hands constants, shifts and register names to small helpers. ParsesTo renders a
 * line in our dialect, parses it and compares the outcome field by field. With ual set, the same
 * records come out in LLVM's syntax, so one set of records can serve both assemblers.
 */
#include "ArmCases.h"

#include "QeArmBackend/asm/ARMAsmParser.h"

namespace armtest {

// Cuts each wide character down to a char, which keeps the text intact just for ASCII.
std::string Narrow(const std::wstring& s)
{
    return std::string(s.begin(), s.end());
}

// Works on prefixes and endings of the mnemonic; what matches none of them is general.
int ModeOfMnemonic(const std::wstring& m, bool branchShape)
{
    auto begins = [&](const wchar_t* p) { return m.rfind(p, 0) == 0; };
    // The letter alone is not enough: bic, bx and blx also begin with b but take registers, so the
    // caller has to say that the operands have the branch shape.
    if (branchShape && begins(L"b"))
        return ARM_MODE_BRANCH;
    if (begins(L"mul") || begins(L"mla"))
        return ARM_MODE_MULTIPLY;
    if (begins(L"ldm") || begins(L"stm"))
        return ARM_MODE_BLOCK;
    if (begins(L"xldr") || begins(L"xstr"))
        return ARM_MODE_POSTINDEX;
    // Of the condition prefixes just eq is known here; another condition in front of ldr or str
    // ends up in the general mode.
    const bool transfer = begins(L"ldr") || begins(L"str") || begins(L"eqldr") || begins(L"eqstr");
    if (transfer) {
        const wchar_t last = m.back();
        // The ending picks the halfword group: ldrh, strd and ldrsb belong to it, while ldrb ends
        // in b without the s and stays a word transfer.
        if (last == L'h' || last == L'd' || (m.size() >= 2 && m.compare(m.size() - 2, 2, L"sb") == 0))
            return ARM_MODE_HALF;
        return ARM_MODE_WORD;
    }
    return ARM_MODE_GENERAL;
}

std::string RegName(int reg)
{
    switch (reg) {
    case 13:
        return "sp";
    case 14:
        return "lr";
    case 15:
        return "pc";
    default:
        return "r" + std::to_string(reg);
    }
}

namespace {

// LLVM gets one signed number; our dialect gets the sign from the flag and then the magnitude.
std::string Imm(const SOPDEFARM9& o, bool ual)
{
    if (ual)
        return "#" + std::to_string(o.Signed());
    std::string s = "#";
    if (o.negative)
        s += "-";
    // Values with the top bit set are written in hex, such as #0xFFFFFFF8. The longest text has
    // ten characters and the terminator, which fits the buffer.
    if (o.Unsigned() > 0x7FFFFFFF) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%X", o.Unsigned());
        return s + buf;
    }
    return s + std::to_string(o.Unsigned());
}

std::string Shift(const SOPDEFARM9& o)
{
    // Indexed by shiftKind, so the order has to follow the values of the SHIFT_ constants.
    static const char* names[] = {"", "lsl", "lsr", "asr", "ror", "rrx"};
    std::string s = names[o.shiftKind];
    // A shift with neither kind of amount, such as rrx, is its bare name.
    if (o.shiftAmountKind == SHIFT_AMOUNT_REGISTER)
        s += " " + RegName(o.value);
    else if (o.shiftAmountKind == SHIFT_AMOUNT_CONSTANT)
        s += " #" + std::to_string(o.value);
    return s;
}

std::string Operand(const SOPDEFARM9& o, bool ual)
{
    switch (o.type) {
    case OPR_REGISTER:
        return (o.negative ? "-" : "") + RegName(o.value);
    case OPR_IMMEDIATE:
        return Imm(o, ual);
    case OPR_SHIFT:
        return Shift(o);
    case OPR_REGLIST: {
        std::string s = "{";
        // Bit r of the mask is register r, so 0x4010 gives "{r4, lr}". A text longer than the
        // brace means that a register is already there and a comma is due.
        for (int r = 0; r < 16; ++r)
            if ((static_cast<std::uint32_t>(o.value) >> r) & 1)
                s += (s.size() > 1 ? ", " : "") + RegName(r);
        return s + "}";
    }
    default:
        return "";
    }
}

} // namespace

std::string Render(const ArmParsedLine& line, bool ual, const std::string& ualMnemonic)
{
    const std::string m = ual ? ualMnemonic : Narrow(line.mnemonic);
    const SOPDEFARM9* o = line.opr;
    int n = 0;
    // Counts the records up to the first empty one; the bound is tested first so that a full line
    // is not read past its fourth record.
    while (n < 4 && o[n].type != OPR_NONE)
        ++n;
    std::string s = m;
    switch (line.mode) {
    case ARM_MODE_NONE:
        return s;
    case ARM_MODE_WORD:
    case ARM_MODE_HALF:
        s += " " + Operand(o[0], ual) + ", [" + Operand(o[1], ual);
        // The index and its shift stay inside the brackets, as in "[r1, r2, rrx]".
        for (int k = 2; k < n; ++k)
            s += ", " + Operand(o[k], ual);
        s += "]";
        if (line.writeback)
            s += "!";
        return s;
    case ARM_MODE_POSTINDEX:
        return s + " " + Operand(o[0], ual) + ", [" + Operand(o[1], ual) + "], " + Operand(o[2], ual);
    case ARM_MODE_BLOCK:
        return s + " " + Operand(o[0], ual) + (line.writeback ? "!" : "") + ", " + Operand(o[1], ual);
    default:
        // Two constants in a row are a value and its rotation: records 255 and 4 give "#255, 4" in
        // our dialect and "#255, #8" for LLVM.
        for (int k = 0; k < n; ++k) {
            s += k == 0 ? " " : ", ";
            // The second constant of an ARM32 immediate is its rotation field; LLVM wants the rotation.
            if (ual && k > 0 && o[k].type == OPR_IMMEDIATE && o[k - 1].type == OPR_IMMEDIATE)
                s += "#" + std::to_string(2 * o[k].value);
            else if (!ual && k > 0 && o[k].type == OPR_IMMEDIATE && o[k - 1].type == OPR_IMMEDIATE)
                s += std::to_string(o[k].value);
            else
                s += Operand(o[k], ual);
        }
        return s;
    }
}

} // namespace armtest

namespace armtest {

::testing::AssertionResult ParsesTo(CARMAsmParser& parser, const ArmParsedLine& expected, ArmParsedLine& parsed)
{
    const std::string text = Render(expected, false);
    const std::wstring wide(text.begin(), text.end());
    if (!parser.ParseLine(wide.c_str()))
        return ::testing::AssertionFailure() << "does not parse: " << text;
    // Handed out before the comparison, so the caller has the parsed line even when it differs;
    // after a refusal the argument is left as it was.
    parsed = parser.GetParsedLine();
    if (parsed.mnemonic != expected.mnemonic || parsed.mode != expected.mode || parsed.writeback != expected.writeback)
        return ::testing::AssertionFailure() << text << ": mnemonic, mode " << parsed.mode << " or writeback differ";
    for (int k = 0; k < 4; ++k) {
        const SOPDEFARM9 &a = parsed.opr[k], &b = expected.opr[k];
        if (a.type != b.type || a.value != b.value || a.negative != b.negative || a.shiftKind != b.shiftKind ||
            a.shiftAmountKind != b.shiftAmountKind || (a.type == OPR_IMMEDIATE && a.sizeClass != b.sizeClass))
            return ::testing::AssertionFailure()
                   << text << ": record " << k << " differs (type " << a.type << " value " << a.value << " neg "
                   << int(a.negative) << " shift " << a.shiftKind << "/" << a.shiftAmountKind << ")";
    }
    return ::testing::AssertionSuccess();
}

} // namespace armtest
