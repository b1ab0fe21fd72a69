// The ARM32 encoder against LLVM's assembler, the documented example words and the refusals.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "ArmCases.h"
#include "LlvmMc.h"
#include "QeArmBackend/asm/ARMAsmParser.h"
#include "QeArmBackend/asm/ARM32Encoder.h"

using namespace armtest;
using Kind = CARM32Encoder::RowKind;

namespace {

// Splits the word lowest byte first, the order in which LlvmAssemble's bytes are compared:
// 0xe3a000ff becomes ff 00 a0 e3.
std::vector<std::uint8_t> Bytes(std::uint32_t w)
{
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 24)};
}

// LLVM's name of one of our ARM32 mnemonics.
std::string UalArm32(const std::wstring& mnemonic)
{
    std::string m = Narrow(mnemonic);
    // The stack names turn round between loads and stores: fd is ia for ldm but db for stm, so
    // each pair is listed. Only the whole mnemonic matches.
    static const std::map<std::string, std::string> alias = {
        {"ldmfd", "ldmia"}, {"ldmed", "ldmib"}, {"ldmfa", "ldmda"}, {"ldmea", "ldmdb"}, {"stmfd", "stmdb"},
        {"stmed", "stmda"}, {"stmfa", "stmib"}, {"stmea", "stmia"}, {"bal", "b"},
    };
    if (auto it = alias.find(m); it != alias.end())
        return it->second;
    // The x marks our post-indexed forms and is unknown to LLVM, so xldr becomes ldr; the operand
    // text has to show the post-indexing.
    if (m[0] == 'x')
        return m.substr(1);
    // These mnemonics carry the condition in front, where LLVM wants it at the end: eqstrh becomes
    // strheq. The rest must be one of the four stores or moves exactly, so a name that merely
    // begins with such letters, or has the condition at the end already (movmi), passes unchanged.
    static const char* conds[] = {"eq", "ne", "hs", "hi", "ls", "ge", "lt", "gt", "le", "lo"};
    for (auto c : conds) {
        const std::string rest = m.size() > 2 ? m.substr(2) : std::string();
        if (m.rfind(c, 0) == 0 && (rest == "mov" || rest == "str" || rest == "strb" || rest == "strh"))
            return rest + c;
    }
    return m;
}

// A line with the table row that FindRow chose for it. The pointer refers into the table and owns
// nothing.
struct Case {
    ArmParsedLine line;
    const CARM32Encoder::ARM32InstructionTableRow* row;
};

// Representative operand lines for one row: registers, limits of the immediates, every shift kind with
// its extreme amounts, writeback, negative offsets, register lists.
std::vector<ArmParsedLine> LinesForRow(const CARM32Encoder::ARM32InstructionTableRow& row)
{
    const std::wstring m = row.mnemonic;
    const auto* k = row.operandMasks;
    std::vector<ArmParsedLine> out;
    // Takes the builder by value and copies it for each variant, so all variants share the
    // operands gathered so far. Lsr and asr go up to 32, which is encoded as amount 0; lsl and ror
    // stop at 31, because ror with amount 0 is the encoding of rrx.
    auto shifts = [](LineBuilder b, bool registerAmounts) {
        std::vector<ArmParsedLine> v;
        const std::pair<int, int> constant[] = {{SHIFT_LSL, 1},  {SHIFT_LSL, 31}, {SHIFT_LSR, 1}, {SHIFT_LSR, 32},
                                                {SHIFT_ASR, 17}, {SHIFT_ASR, 32}, {SHIFT_ROR, 1}, {SHIFT_ROR, 31}};
        for (auto [kind, amount] : constant)
            v.push_back(LineBuilder(b).Shift(kind, amount));
        v.push_back(LineBuilder(b).Rrx());
        if (registerAmounts)
            for (int kind = SHIFT_LSL; kind <= SHIFT_ROR; ++kind)
                v.push_back(LineBuilder(b).ShiftReg(kind, 9 + kind));
        return v;
    };
    auto add = [&](const ArmParsedLine& l) { out.push_back(l); };
    auto addAll = [&](const std::vector<ArmParsedLine>& v) { out.insert(out.end(), v.begin(), v.end()); };
    // The mode must suit the row, or FindRow refuses the line: ldr with mode 1 finds no row in the
    // Refusals test.
    const int mode = row.kind == Kind::Branch ? ARM_MODE_BRANCH : ModeOfMnemonic(m, false);

    switch (row.kind) {
    case Kind::Move:
    case Kind::Compare:
    case Kind::DataProcessing: {
        const bool rn = row.kind == Kind::DataProcessing;
        // Drops rnReg for moves and compares, which have one register before the second operand,
        // so the calls below serve all three kinds. For a compare, rd is really the first register
        // compared.
        auto head = [&](int rd, int rnReg) {
            LineBuilder b(m, mode);
            b.R(rd);
            if (rn)
                b.R(rnReg);
            return b;
        };
        // Index of the second operand in the masks: 2 after Rd and Rn, 1 after a single register.
        const int op2 = rn ? 2 : 1;
        if (k[op2] == OPR_IMMEDIATE && k[op2 + 1] == OPR_NONE) {
            add(LineBuilder(head(0, 1)).I(0));
            add(LineBuilder(head(12, 13)).I(255));
        } else if (k[op2] == OPR_IMMEDIATE) {
            // The second number is the 4-bit rotate field, which rotates right by twice its value:
            // 0x12 with 12 is 0x12 rotated by 24, that is 0x1200, and ends the word in c12. So 15
            // is the limit.
            add(LineBuilder(head(2, 3)).I(0x12).I(12));
            add(LineBuilder(head(14, 13)).I(255).I(15));
            add(LineBuilder(head(4, 5)).I(1).I(1));
        } else if (k[op2 + (op2 < 3 ? 1 : 0)] == OPR_SHIFT && op2 + 1 < 4 && k[op2 + 1] == OPR_SHIFT) {
            // Data processing may take the shift amount from a register; loads and stores may not,
            // hence the false in the transfer case.
            addAll(shifts(LineBuilder(head(3, 4)).R(5), true));
        } else {
            add(LineBuilder(head(0, 1)).R(2));
            add(LineBuilder(head(15, 14)).R(13));
        }
        break;
    }
    case Kind::Transfer:
    case Kind::Halfword: {
        const bool half = row.kind == Kind::Halfword;
        // The combined mask means that the offset may be left out, so the first line has none and
        // the next gives an explicit 0.
        if (k[2] == (OPR_IMMEDIATE | OPR_NONE)) {
            add(LineBuilder(m, mode).R(0).R(1));
            add(LineBuilder(m, mode).R(2).R(3).I(0));
            // Halfword transfers have 8 offset bits, the others 12. The halfword field is split
            // into two nibbles: 0x34 in ldrh puts 3 in bits 8..11 and 4 in bits 0..3, as in
            // 0xe1d103b4.
            add(LineBuilder(m, mode).R(4).R(5).I(half ? 255 : 4095));
            // A base of r15 goes without writeback here, since the encoder refuses the two
            // together.
            add(LineBuilder(m, mode).R(6).R(15).I(12, true));
            add(LineBuilder(m, mode).R(7).R(13).I(half ? 0x34 : 4, true).Wb());
            add(LineBuilder(m, mode).R(8).R(9).I(half ? 6 : 4).Wb());
        } else if (k[3] == OPR_NONE) {
            add(LineBuilder(m, mode).R(0).R(1).R(2));
            add(LineBuilder(m, mode).R(3).R(4).R(5, true));
            add(LineBuilder(m, mode).R(6).R(7).R(8).Wb());
        } else {
            addAll(shifts(LineBuilder(m, mode).R(0).R(1).R(2), false));
            add(LineBuilder(m, mode).R(3).R(4).R(5, true).Shift(SHIFT_LSL, 2).Wb());
        }
        break;
    }
    // Post-indexing updates the base without a writeback mark, so Rd and Rn must differ; xldr with
    // r1 as both is refused.
    case Kind::PostIndex:
        add(LineBuilder(m, mode).R(0).R(1).I(4));
        add(LineBuilder(m, mode).R(12).R(2).I(0));
        add(LineBuilder(m, mode).R(3).R(13).I(4095));
        break;
    case Kind::Block:
        // Bit n of the list stands for rn: 0x4010 is r4 and r14, 0x1FFE is r1 to r12, 0x8001 is r0
        // and r15. The base stays out of each list, so the lines are valid for loads and stores
        // alike.
        add(LineBuilder(m, mode).R(13).List(0x4010).Wb());
        add(LineBuilder(m, mode).R(0).List(0x1FFE));
        add(LineBuilder(m, mode).R(13).List(0x0010).Wb());
        add(LineBuilder(m, mode).R(12).List(0x8001).Wb());
        break;
    case Kind::Multiply:
        add(LineBuilder(m, mode).R(0).R(1).R(2));
        add(LineBuilder(m, mode).R(12).R(11).R(10));
        break;
    case Kind::Branch:
        // The operand is the offset from the pc, which reads 8 bytes ahead, and the field holds it
        // divided by 4: 8 gives 2, and -8 gives 0xfffffe, a branch to itself.
        add(LineBuilder(m, mode).I(8));
        add(LineBuilder(m, mode).I(8, true));
        // The same -8 written as an unsigned 32-bit value, which a branch accepts although mov
        // refuses it.
        add(LineBuilder(m, mode).I(0xFFFFFFF8));
        // The greatest offset, 2^25 - 4, fills the signed 24-bit field with 0x7fffff; the next
        // line's -2^25 is the least, 0x800000.
        add(LineBuilder(m, mode).I(33554428));
        add(LineBuilder(m, mode).I(33554432, true));
        add(LineBuilder(m, mode).I(0));
        break;
    }
    return out;
}

} // namespace

// Builds lines for each row, keeps those that FindRow gives back to the same row, then compares
// our bytes with LLVM's for the same instruction.
TEST(ARM32Encoder, EveryRowMatchesLlvm)
{
    if (!LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    CARM32Encoder encoder;
    CARMAsmParser parser;
    std::vector<Case> cases;
    std::set<const CARM32Encoder::ARM32InstructionTableRow*> exercised;
    for (const auto& row : CARM32Encoder::Table())
        for (const auto& line : LinesForRow(row)) {
            // Rows are compared by address, so FindRow must return a pointer into the very table
            // that Table() gives, not a copy.
            const auto* found = encoder.FindRow(line);
            if (found != &row)
                continue; // an earlier row of the mnemonic takes these operands
            cases.push_back({line, &row});
            exercised.insert(&row);
        }
    // Fails for a row that earlier rows hide completely, or for which LinesForRow builds nothing
    // suitable.
    for (const auto& row : CARM32Encoder::Table())
        EXPECT_TRUE(exercised.count(&row)) << "row not exercised: " << Narrow(row.mnemonic);

    // All lines go to LLVM in one batch and its answers are matched by index, so ual must keep the
    // order of cases.
    std::vector<std::string> ual;
    for (const auto& c : cases)
        ual.push_back(Render(c.line, true, UalArm32(c.line.mnemonic)));
    const auto llvm = LlvmAssemble(ual, "armv7-none-eabi", "+vfp2");
    int compared = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // Through the line parser: our text must give the same records.
        ArmParsedLine parsed;
        ASSERT_TRUE(ParsesTo(parser, cases[i].line, parsed));
        std::uint32_t word = 0;
        // Encodes the parsed records, not the built ones, so a fault in rendering or parsing shows
        // up in the bytes too.
        const int result = encoder.Encode(parsed, word);
        const std::string ours = Render(cases[i].line, false);
        ASSERT_TRUE(llvm.bytes[i].has_value()) << ual[i] << ": " << llvm.errors[i];
        ASSERT_EQ(result, 4) << ours;
        EXPECT_EQ(Hex(Bytes(word)), Hex(*llvm.bytes[i])) << ours << "  vs  " << ual[i];
        ++compared;
    }
    // Keeps the test from passing when a change to the table or to LinesForRow leaves it with
    // hardly any cases.
    EXPECT_GT(compared, 300);
}

// Fixed words that need no llvm-mc, so they are checked even where the test above is skipped.
TEST(ARM32Encoder, ExampleWords)
{
    CARM32Encoder e;
    // The number after each mnemonic is the line's mode, given directly. A minus on a load clears
    // the add bit 23 and keeps the magnitude: ldr r0, [r15, #-12] is 0xe51f000c, where +12 would
    // give 0xe59f000c.
    const struct {
        ArmParsedLine line;
        std::uint32_t word;
    } cases[] = {
        {LineBuilder(L"mov", 1).R(0).I(255), 0xe3a000ff},
        {LineBuilder(L"orr", 1).R(0).R(0).I(0x12).I(12), 0xe3800c12},
        {LineBuilder(L"cmp", 1).R(1).I(0), 0xe3510000},
        {LineBuilder(L"mvn", 1).R(2).R(3), 0xe1e02003},
        {LineBuilder(L"ldr", 2).R(0).R(15).I(12, true), 0xe51f000c},
        {LineBuilder(L"ldr", 2).R(0).R(1).R(2).Shift(SHIFT_LSL, 2), 0xe7910102},
        {LineBuilder(L"str", 2).R(0).R(13).I(4).Wb(), 0xe5ad0004},
        {LineBuilder(L"ldrh", 3).R(0).R(1).I(0x34), 0xe1d103b4},
        {LineBuilder(L"stmdb", 4).R(13).List(0x4010).Wb(), 0xe92d4010},
        {LineBuilder(L"ldmia", 4).R(13).List(0x8010).Wb(), 0xe8bd8010},
        {LineBuilder(L"stmfd", 4).R(13).List(0x0010).Wb(), 0xe92d0010},
        {LineBuilder(L"mov", 1).R(0).R(1).ShiftReg(SHIFT_LSL, 2), 0xe1a00211},
        {LineBuilder(L"movmi", 1).R(0).I(1), 0x43a00001},
        {LineBuilder(L"mul", 5).R(0).R(1).R(2), 0xe0000291},
        {LineBuilder(L"xldr", 7).R(0).R(1).I(4), 0xe4910004},
        // Faults of the literal rules, mended: rrx is ror #0, eqstrh is a halfword store, shifts by
        // 0 and 32 keep their meaning, "-" on a branch goes backwards.
        {LineBuilder(L"add", 1).R(0).R(1).R(2).Rrx(), 0xe0810062},
        {LineBuilder(L"mov", 1).R(0).R(1).Rrx(), 0xe1a00061},
        {LineBuilder(L"ldr", 2).R(0).R(1).R(2).Rrx(), 0xe7910062},
        {LineBuilder(L"eqstrh", 2).R(0).R(1).I(0x34), 0x01c103b4},
        {LineBuilder(L"eqstrh", 3).R(0).R(1).I(0x34), 0x01c103b4},
        {LineBuilder(L"mov", 1).R(0).R(1).Shift(SHIFT_LSL, 0), 0xe1a00001},
        {LineBuilder(L"mov", 1).R(0).R(1).Shift(SHIFT_LSR, 32), 0xe1a00021},
        {LineBuilder(L"mov", 1).R(0).R(1).Shift(SHIFT_ASR, 32), 0xe1a00041},
        {LineBuilder(L"b", 6).I(8, true), 0xeafffffe},
        {LineBuilder(L"b", 6).I(8), 0xea000002},
        {LineBuilder(L"stmdb", 4).R(4).List(0x0030).Wb(), 0xe9240030}, // the lowest register may be the base
        {LineBuilder(L"ldmia", 4).R(4).List(0x0030), 0xe8940030},
    };
    for (const auto& c : cases) {
        std::uint32_t word = 0;
        EXPECT_EQ(e.Encode(c.line, word), 4) << Render(c.line, false);
        EXPECT_EQ(word, c.word) << Render(c.line, false);
    }
}

// Separates three refusals: a mnemonic the table lacks, operands or a line shape that no row
// takes, and a row that fits but whose values or registers cannot be encoded.
TEST(ARM32Encoder, Refusals)
{
    CARM32Encoder e;
    // An immediate is not rotated on the caller's behalf: 256 is refused, though 1 with rotate
    // field 12 would express it. In list 0x0030 (r4, r5), a load with writeback may not name its
    // base at all, while a store may if the base is the lowest register: stmdb passes with r4 and
    // is refused with r5.
    const struct {
        ArmParsedLine line;
        int result;
    } cases[] = {
        {LineBuilder(L"bx", 1).R(14), CARM32Encoder::ResultUnknownMnemonic},
        {LineBuilder(L"mul", 5).R(0).R(1).I(3), CARM32Encoder::ResultNoRow},
        // The line shape must be the one of the row: no brackets is not a load.
        {LineBuilder(L"ldr", 1).R(0).R(1), CARM32Encoder::ResultNoRow},
        // Values the fields cannot hold are internal errors: no bytes.
        {LineBuilder(L"mov", 1).R(0).I(256), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mov", 1).R(0).I(0xFFFFFFF8), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mov", 1).R(0).I(1, true), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mov", 1).R(0).I(1).I(16), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"ldrh", 3).R(0).R(1).I(256), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"ldr", 2).R(0).R(1).I(4096), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"xldr", 7).R(0).R(1).I(4096), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mov", 1).R(0).R(1).Shift(SHIFT_ROR, 0), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mov", 1).R(0).R(1).Shift(SHIFT_LSL, 32), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mov", 1).R(0).R(1).Shift(SHIFT_LSR, 33), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"ldr", 2).R(0).R(1).R(2).ShiftReg(SHIFT_LSL, 3), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"ldm", 4).R(0).List(0), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"b", 6).I(33554432), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"b", 6).I(33554436, true), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mov", 1).R(16).I(1), CARM32Encoder::ResultInternalError},
        // Unpredictable register uses.
        {LineBuilder(L"ldr", 2).R(0).R(0).I(4).Wb(), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"str", 2).R(0).R(15).I(4).Wb(), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"ldr", 2).R(0).R(1).R(15), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"xldr", 7).R(1).R(1).I(4), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"ldmia", 4).R(4).List(0x0030).Wb(), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"stmdb", 4).R(5).List(0x0030).Wb(), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"ldm", 4).R(15).List(0x0003), CARM32Encoder::ResultInternalError},
        {LineBuilder(L"mul", 5).R(15).R(1).R(2), CARM32Encoder::ResultInternalError},
    };
    for (const auto& c : cases) {
        // A nonzero pattern shows whether a refused line wrote to the output, even a zero;
        // callers' words must stay as they were.
        std::uint32_t word = 0x12345678;
        EXPECT_EQ(e.Encode(c.line, word), c.result) << Render(c.line, false);
        EXPECT_EQ(word, 0x12345678u) << Render(c.line, false);
    }
}
