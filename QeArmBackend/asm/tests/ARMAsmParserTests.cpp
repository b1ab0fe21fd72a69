// The line parser: modes, records and the failures of the dialect's grammar.
#include <gtest/gtest.h>

#include "ArmCases.h"
#include "QeArmBackend/asm/ARMAsmParser.h"

using namespace armtest;

namespace {

// One row of the shape table: the text to parse and the result it must leave in the parser.
struct Expect {
    const wchar_t* line;
    // A negative mode marks a line the parser has to refuse; records is then left at its defaults
    // and not compared. Otherwise this field, not records.mode, is what the parsed mode is checked
    // against.
    int mode;
    // A LineBuilder converts to a reference to its own line, which is copied here, so the row
    // doesn't depend on the temporary builder.
    ArmParsedLine records; // mnemonic and mode are taken from the line
};

} // namespace

// One parser takes the rows in turn, so state left over from a line shows up as a difference in
// the next. For example "bx lr" expects no writeback right after "stmdb sp!, ..." has set it.
TEST(ARMAsmParser, LineShapesAndRecords)
{
    CARMAsmParser parser;
    // A minus sign is kept apart from the magnitude: "#-8" is value 8 with the negative flag,
    // while "#0xFFFFFFF8" is the bit pattern itself without the flag. In a register list bit n
    // stands for register n, so { r4, lr } is 0x0010 + 0x4000 = 0x4010 and {r1, r2, r3} is 2 + 4 +
    // 8 = 0xE.
    const Expect cases[] = {
        {L"add r0, r1, r2, lsl #2", 1, LineBuilder(L"add", 1).R(0).R(1).R(2).Shift(SHIFT_LSL, 2)},
        {L"mov r0, #255, 4", 1, LineBuilder(L"mov", 1).R(0).I(255).I(4)},
        {L"ldr r0, [r1, #-8]!", 2, LineBuilder(L"ldr", 2).R(0).R(1).I(8, true).Wb()},
        {L"stmdb sp!, { r4, lr }", 4, LineBuilder(L"stmdb", 4).R(13).List(0x4010).Wb()},
        {L"bx lr", 1, LineBuilder(L"bx", 1).R(14)},
        {L"nop", 0, LineBuilder(L"nop", 0)},
        {L"ldrb r0, [r1]", 2, LineBuilder(L"ldrb", 2).R(0).R(1)},
        {L"ldrsb r0, [r1]", 3, LineBuilder(L"ldrsb", 3).R(0).R(1)},
        {L"eqstr r0, [r1]", 2, LineBuilder(L"eqstr", 2).R(0).R(1)},
        {L"eqstrh r0, [r1, #0x34]", 3, LineBuilder(L"eqstrh", 3).R(0).R(1).I(0x34)},
        {L"bl #8", 6, LineBuilder(L"bl", 6).I(8)},
        {L"blx r4", 1, LineBuilder(L"blx", 1).R(4)},
        {L"bic r0, r0, #1", 1, LineBuilder(L"bic", 1).R(0).R(0).I(1)},
        {L"mov r0, #0x10", 1, LineBuilder(L"mov", 1).R(0).I(16)},
        {L"mov r0, #16#10", 1, LineBuilder(L"mov", 1).R(0).I(16)},
        {L"mov r0, #256", 1, LineBuilder(L"mov", 1).R(0).I(256)},
        {L"mov r0, #0x10000", 1, LineBuilder(L"mov", 1).R(0).I(0x10000)},
        {L"mov r0, #0xFFFFFFF8", 1, LineBuilder(L"mov", 1).R(0).I(0xFFFFFFF8)},
        {L"ldr r0, [pc, #-12]", 2, LineBuilder(L"ldr", 2).R(0).R(15).I(12, true)},
        {L"ldm r0, {r1, r2, r3}", 4, LineBuilder(L"ldm", 4).R(0).List(0xE)},
        {L"mov r0, r1", 1, LineBuilder(L"mov", 1).R(0).R(1)},
        {L"mov r0, r1, ror #2", 1, LineBuilder(L"mov", 1).R(0).R(1).Shift(SHIFT_ROR, 2)},
        {L"mov r0, r1, rrx", 1, LineBuilder(L"mov", 1).R(0).R(1).Rrx()},
        {L"ldr r0, [r1, r2, rrx]", 2, LineBuilder(L"ldr", 2).R(0).R(1).R(2).Rrx()},
        {L"mov r0, r1, lsl r2", 1, LineBuilder(L"mov", 1).R(0).R(1).ShiftReg(SHIFT_LSL, 2)},
        {L"add r0, r1, r2, asr r3", 1, LineBuilder(L"add", 1).R(0).R(1).R(2).ShiftReg(SHIFT_ASR, 3)},
        {L"ldr r0, [_SP, +r3]", -1, {}},
        {L"ldr r0, [sp, +r3]", 2, LineBuilder(L"ldr", 2).R(0).R(13).R(3)},
        {L"ldr r0, [pc, #+0]", 2, LineBuilder(L"ldr", 2).R(0).R(15).I(0)},
        {L"add  r0, pc, #+0x10", 1, LineBuilder(L"add", 1).R(0).R(15).I(16)},
        {L"orr r0, r0, #0x12, 12 ", 1, LineBuilder(L"orr", 1).R(0).R(0).I(0x12).I(12)},
        {L"xldr r0, [r1], #4", 7, LineBuilder(L"xldr", 7).R(0).R(1).I(4)},
        {L"mul r0, r1, r2", 5, LineBuilder(L"mul", 5).R(0).R(1).R(2)},
        // A multiply with an immediate is not a multiply shape; the general shape takes it.
        {L"mul r0, r1, #3", 1, LineBuilder(L"mul", 1).R(0).R(1).I(3)},
        {L"mul r0, r1", 1, LineBuilder(L"mul", 1).R(0).R(1)}, // the encoder, not the parser, refuses it
        {L"bne #-200", 6, LineBuilder(L"bne", 6).I(200, true)},
        {L"ldrh r0, [r1, #2]", 3, LineBuilder(L"ldrh", 3).R(0).R(1).I(2)},
        {L"strd r0, [r1]", 3, LineBuilder(L"strd", 3).R(0).R(1)},
        {L"mla r0, r1, r2, r3", 5, LineBuilder(L"mla", 5).R(0).R(1).R(2).R(3)},
        {L"sdiv r3, r0, r1", 1, LineBuilder(L"sdiv", 1).R(3).R(0).R(1)},
        {L"b #0x000010", 6, LineBuilder(L"b", 6).I(16)},
        {L"b #0xFFFFFFF8", 6, LineBuilder(L"b", 6).I(0xFFFFFFF8)},
    };
    for (const auto& c : cases) {
        const bool ok = parser.ParseLine(c.line);
        // A refused line has no result worth comparing, so the row ends here.
        if (c.mode < 0) {
            EXPECT_FALSE(ok) << Narrow(c.line);
            continue;
        }
        // A fatal check, because the comparisons below would otherwise look at the records of a
        // line that did not parse.
        ASSERT_TRUE(ok) << Narrow(c.line);
        const ArmParsedLine& p = parser.GetParsedLine();
        EXPECT_EQ(p.mode, c.mode) << Narrow(c.line);
        EXPECT_EQ(p.mnemonic, c.records.mnemonic) << Narrow(c.line);
        EXPECT_EQ(p.writeback, c.records.writeback) << Narrow(c.line);
        // The unused records are compared too: they must equal the defaults in the builder's line,
        // which catches operands surviving from a longer line before.
        for (int k = 0; k < 4; ++k) {
            const auto &a = p.opr[k], &b = c.records.opr[k];
            EXPECT_TRUE(a.type == b.type && a.value == b.value && a.negative == b.negative &&
                        a.shiftKind == b.shiftKind && a.shiftAmountKind == b.shiftAmountKind)
                << Narrow(c.line) << " record " << k << ": type " << a.type << " value " << a.value;
            // The builder sets a size class just for immediates, so for other records there is no
            // expected value to hold against the parser's.
            if (a.type == OPR_IMMEDIATE) {
                EXPECT_EQ(a.sizeClass, b.sizeClass) << Narrow(c.line) << " record " << k;
            }
        }
    }
}

// The expected class follows the constant read as a signed 32-bit number: 0xFFFFFFF8 is -8 and
// fits 8 bits, 0xFFFF8000 is -32768 and fits 16, while 256 and 8#777 (511) are too big for 8.
TEST(ARMAsmParser, SizeClasses)
{
    CARMAsmParser parser;
    const std::pair<const wchar_t*, int> cases[] = {
        {L"mov r0, #16#10", 8},       {L"mov r0, #256", 16},   {L"mov r0, #0x10000", 32}, {L"mov r0, #0xFFFFFFF8", 8},
        {L"mov r0, #0xFFFF8000", 16}, {L"mov r0, #2#1010", 8}, {L"mov r0, #8#777", 16},
    };
    for (const auto& [line, size] : cases) {
        ASSERT_TRUE(parser.ParseLine(line)) << Narrow(line);
        // Record 0 is the register r0, so the constant is record 1.
        EXPECT_EQ(parser.GetOperand(1).sizeClass, size) << Narrow(line);
    }
}

// The first list asks just for a refusal; the second also pins down the message code behind it.
TEST(ARMAsmParser, RejectedLines)
{
    CARMAsmParser parser;
    for (const wchar_t* line : {
             L"",
             L"mov r0,",
             L"ldr r0, [r1",
             L"mov rx, #1",                // not a register (would read as r0)
             L"mov r16, #1",               // no such register
             L"mov _TMP, #1",              // an unregistered symbol is not a register
             L"mov r0, #16#1G",            // malformed based constant
             L"mov r0, #1.5",              // no fractions
             L"mov r0, #4294967296",       // beyond 32 bits
             L"add r0, r1, r2, lsl #2, 3", // a fifth record
             L"stmdb sp!, {r4, lr",
         })
        EXPECT_FALSE(parser.ParseLine(line)) << Narrow(line);
    // The code each refusal leaves in the sink: the constant parser's status, or the driver's.
    const std::pair<const wchar_t*, int> codes[] = {
        {L"mov r0, #0xZZ", 4611},
        {L"bl #12a", 4612},
        {L"ldr r0, [_FOO]", 1109}, // an unregistered symbol is no register
        {L"ldr r0, [r1", 1111},    // the line ends inside the brackets
        {L"ldm r0, {r1, r2", 1111},
        {L"mov r0, r1, r2, r3, r4", 1109},
        {L"", 1111},
        {L"add r0, r1, r2, lsl #2, 4", 1109}, // a fifth operand
    };
    // In these rows 1111 stands for a line that stops too early, the empty line included, and 1109
    // for an operand that does not fit its place or is one too many.
    for (const auto& [line, code] : codes) {
        EXPECT_FALSE(parser.ParseLine(line)) << Narrow(line);
        // The code is read right after its own line, since the same parser goes on to the next
        // row.
        EXPECT_EQ(parser.GetMsgParser().GetCode(), code) << Narrow(line);
    }
}
