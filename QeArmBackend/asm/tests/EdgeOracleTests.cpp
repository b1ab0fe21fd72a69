// Lines at the edges of the encoders (limit values, shifts by 0 and 32, negative offsets, unpredictable
// register choices), written in our dialect and judged by LLVM's assembler: where we give bytes, LLVM must
// give the same bytes for the equivalent line; where no encoding exists we must refuse.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ArmCases.h"
#include "LlvmMc.h"
#include "QeArmBackend/asm/ARM32Encoder.h"
#include "QeArmBackend/asm/ARMAsmParser.h"
#include "QeArmBackend/asm/Thumb2Encoder.h"

using namespace armtest;

namespace {

// The LLVM line has to be spelled so that it selects the very encoding our encoder picks, hence
// the .w and s suffixes in many rows; equal meaning is not enough, since bytes are compared.
struct EdgeCase {
    const wchar_t* line; // our dialect
    const char* ual;     // LLVM's equivalent; null: no encoding, we must refuse
};

// Low byte first, as the little-endian targets store a word: E3A000FF becomes FF 00 A0 E3.
std::vector<std::uint8_t> WordBytes(std::uint32_t w)
{
    return {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8), static_cast<std::uint8_t>(w >> 16),
            static_cast<std::uint8_t>(w >> 24)};
}

// Each halfword is stored low byte first, but the halfwords keep their code order: F241 2034
// becomes 41 F2 34 20. Storing the pair as one little-endian word would swap the halves.
std::vector<std::uint8_t> HalfwordBytes(const std::vector<std::uint16_t>& hw)
{
    std::vector<std::uint8_t> b;
    for (auto h : hw) {
        b.push_back(static_cast<std::uint8_t>(h));
        b.push_back(static_cast<std::uint8_t>(h >> 8));
    }
    return b;
}

// Our bytes of a line, or nullopt when the parser or the encoder refuses it.
using Encoder = std::optional<std::vector<std::uint8_t>> (*)(const wchar_t*);

std::optional<std::vector<std::uint8_t>> EncodeArm32(const wchar_t* text)
{
    // Parser and encoder are built on the first call and reused for later lines, so a line must
    // not depend on what the one before left behind.
    static CARMAsmParser parser;
    static CARM32Encoder encoder;
    std::uint32_t word = 0;
    // The order matters: the encoder sees the parsed line only after a successful parse. An ARM
    // instruction is 4 bytes long, so any other result counts as a refusal.
    if (!parser.ParseLine(text) || encoder.Encode(parser.GetParsedLine(), word) != 4)
        return std::nullopt;
    return WordBytes(word);
}

std::optional<std::vector<std::uint8_t>> EncodeThumb2(const wchar_t* text)
{
    static CARMAsmParser parser;
    static CThumb2Encoder encoder;
    // Fresh for each call, so the bytes returned come from this line alone.
    std::vector<std::uint16_t> hw;
    if (!parser.ParseLine(text))
        return std::nullopt;
    // The length varies in Thumb-2, so any positive result is accepted; zero and negative codes
    // alike mean that the line was refused.
    const int result = encoder.Encode(parser.GetParsedLine(), hw);
    if (result <= 0)
        return std::nullopt;
    return HalfwordBytes(hw);
}

// Runs the table in two passes: first the LLVM texts are collected and assembled in one call, then
// each row's own bytes are held against the answer. Rows without an LLVM text are judged by our
// refusal alone.
void Judge(const std::vector<EdgeCase>& cases, Encoder encode, const std::string& triple, const std::string& mattr)
{
    std::vector<std::string> ual;
    for (const auto& c : cases)
        if (c.ual)
            ual.push_back(c.ual);
    const LlvmResult llvm = LlvmAssemble(ual, triple, mattr);
    // Position in LLVM's answers, which is not the row number: rows with a null text were not sent
    // and have no entry. With the second of three rows null, the third row uses entry 1.
    std::size_t next = 0;
    for (const auto& c : cases) {
        const auto ours = encode(c.line);
        const std::string text = Narrow(c.line);
        if (!c.ual) {
            // The message is built just when the check fails, that is when ours holds bytes, so
            // the dereference doesn't touch an empty optional.
            EXPECT_FALSE(ours.has_value()) << text << " has no encoding but gave " << Hex(*ours);
            continue;
        }
        const auto& theirs = llvm.bytes[next];
        const std::string& error = llvm.errors[next];
        // Advanced before the early exits below, so a failing row can't shift the answers of the
        // rows after it.
        ++next;
        // A refusal by LLVM is a failure even if we refuse as well: a row with a text claims that
        // an encoding exists, and one without an encoding must carry null.
        if (!theirs) {
            ADD_FAILURE() << "the oracle refuses " << c.ual << ": " << error;
            continue;
        }
        if (!ours) {
            ADD_FAILURE() << text << " is refused, LLVM gives " << Hex(*theirs);
            continue;
        }
        // Compared as hex text so that a failure prints both encodings in readable form.
        EXPECT_EQ(Hex(*ours), Hex(*theirs)) << text << "  vs  " << c.ual;
    }
}

} // namespace

// Shift amounts are full of special cases. The 5-bit field holds 32 as 0 for lsr and asr, so "lsr
// #32" is valid while "lsr #0" has to turn into the plain register form. A ror field of 0 means
// rrx, so "ror #0" is refused, and lsl ends at 31. Offsets reach 4095 for words and bytes but 255
// for halfwords and signed bytes, and "#-0" keeps its minus because the add bit differs.
TEST(EdgeOracle, Arm32)
{
    // Without llvm-mc the whole table is skipped, including the rows that ask just for a refusal.
    if (!LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    // Branch distances are held in words, and the two low bits are dropped, which rounds down:
    // 0x1B is 27 and becomes 24, 0xFFFFFFF7 is -9 and becomes -12. The signed 24-bit field spans
    // -33554432 to 33554428. Rotations are written as the 4-bit field, so 15 is LLVM's #30 and 16
    // is refused. Conditions may stand in front (eqstrh is strheq), and post-indexing needs the x
    // mnemonics: "ldr pc, [sp], #4" is refused, "xldr pc, [sp], #4" is taken.
    Judge(
        {
            {L"add r0, r1, r2, rrx", "add r0, r1, r2, rrx"},
            {L"mov r0, r1, rrx", "mov r0, r1, rrx"},
            {L"ldr r0, [r1, r2, rrx]", "ldr r0, [r1, r2, rrx]"},
            {L"ldr r0, [r1, -r2, rrx]", "ldr r0, [r1, -r2, rrx]"},
            {L"mov r0, r1, ror #0", nullptr},
            {L"mov r0, r1, lsl #32", nullptr},
            {L"mov r0, r1, lsl #0", "mov r0, r1"},
            {L"mov r0, r1, lsr #32", "mov r0, r1, lsr #32"},
            {L"mov r0, r1, asr #32", "mov r0, r1, asr #32"},
            {L"mov r0, r1, lsr #0", "mov r0, r1"},
            {L"mov r0, r1, asr #33", nullptr},
            {L"mov r0, r1, ror #31", "mov r0, r1, ror #31"},
            {L"add r0, r1, r2, lsl #31", "add r0, r1, r2, lsl #31"},
            {L"add r0, r1, r2, ror r3", "add r0, r1, r2, ror r3"},
            {L"add r0, r1, r2, lsl #-1", nullptr},
            {L"ldr r0, [r1, r2, lsl #32]", nullptr},
            {L"ldr r0, [r1, r2, lsr #32]", "ldr r0, [r1, r2, lsr #32]"},
            {L"ldr r0, [r1, r2, ror #0]", nullptr},
            {L"ldr r0, [r1, r2, lsl r3]", nullptr},
            {L"eqstrh r0, [r1, #0x34]", "strheq r0, [r1, #0x34]"},
            {L"eqstrh r0, [r1, r2]", "strheq r0, [r1, r2]"},
            {L"eqstrh r0, [r1, #-255]", "strheq r0, [r1, #-255]"},
            {L"eqstrh r0, [r1, #256]", nullptr},
            {L"eqstr r0, [r1, #-4095]", "streq r0, [r1, #-4095]"},
            {L"eqstrb r0, [r1, r2, lsl #2]", "strbeq r0, [r1, r2, lsl #2]"},
            {L"ldr r0, [r1, #4095]", "ldr r0, [r1, #4095]"},
            {L"ldr r0, [r1, #-4095]!", "ldr r0, [r1, #-4095]!"},
            {L"ldr r0, [r1, #4096]", nullptr},
            {L"ldr r0, [r1]!", "ldr r0, [r1, #0]!"},
            {L"ldr r0, [r0, #4]!", nullptr},
            {L"ldr r0, [pc, #-12]", "ldr r0, [pc, #-12]"},
            {L"ldrh r0, [r1, #255]", "ldrh r0, [r1, #255]"},
            {L"ldrh r0, [r1, #-255]!", "ldrh r0, [r1, #-255]!"},
            {L"ldrsh r0, [r1, -r2]", "ldrsh r0, [r1, -r2]"},
            {L"ldrsb r0, [r1, #-1]", "ldrsb r0, [r1, #-1]"},
            {L"strh r0, [r1, r2]!", "strh r0, [r1, r2]!"},
            {L"ldrh r0, [r1, r2, lsl #2]", nullptr},
            {L"ldrh r0, [r1, #256]", nullptr},
            {L"ldrb r0, [r1, #-0]", "ldrb r0, [r1, #-0]"},
            {L"ldm r0, {r1}", "ldm r0, {r1}"},
            {L"ldmia sp!, {r4}", "ldmia sp!, {r4}"},
            {L"stmdb sp!, {r4, lr}", "stmdb sp!, {r4, lr}"},
            {L"ldmfd sp!, {r4, pc}", "ldmia sp!, {r4, pc}"},
            {L"stm r1!, {r0, r1}", nullptr},
            {L"ldm r0!, {r0, r1}", nullptr},
            {L"ldm pc, {r0}", nullptr},
            {L"mov r0, #255, 4", "mov r0, #255, #8"},
            {L"mov r0, #256", nullptr},
            {L"mov r0, #-1", nullptr},
            {L"mov r0, #0xFFFFFFFF", nullptr},
            {L"cmp r0, #255", "cmp r0, #255"},
            {L"cmp r0, r1, lsl r2", "cmp r0, r1, lsl r2"},
            {L"tst r0, #1", "tst r0, #1"},
            {L"mvn r0, #0", "mvn r0, #0"},
            {L"mul r0, r1, r2", "mul r0, r1, r2"},
            {L"mul pc, r1, r2", nullptr},
            {L"b #-33554432", "b #-33554432"},
            {L"b #33554428", "b #33554428"},
            {L"b #33554432", nullptr},
            {L"b #-33554436", nullptr},
            {L"b #2", "b #0"},
            {L"b #6", "b #4"},
            {L"beq #0x1B", "beq #24"},
            {L"bne #0xFFFFFFF7", "bne #-12"},
            {L"b #0xFFFFFFF8", "b #-8"},
            {L"bl #-8", "bl #-8"},
            {L"bne #+8", "bne #8"},
            {L"xldr r0, [r1], #4095", "ldr r0, [r1], #4095"},
            {L"xstrb r0, [r1], #0", "strb r0, [r1], #0"},
            {L"xldr r0, [r0], #4", nullptr},
            {L"xldr r0, [r1], #4096", nullptr},
            {L"movmi r0, #1", "movmi r0, #1"},
            {L"eqmov r0, r1, lsl #2", "moveq r0, r1, lsl #2"},
            {L"subs r0, r1, #255", "subs r0, r1, #255"},
            {L"rsbmi r0, r0, #0", "rsbmi r0, r0, #0"},
            {L"add r0, r1, #255, 15", "add r0, r1, #255, #30"},
            {L"add r0, r1, #255, 16", nullptr},
            {L"ldr r0, [r1, pc]", nullptr},
            {L"ldr pc, [r1, #4]", "ldr pc, [r1, #4]"},
            {L"str r0, [r1, #-4]!", "str r0, [r1, #-4]!"},
            {L"orr r0, r0, #0x12, 12", "orr r0, r0, #0x12, #24"},
            {L"mov r0, #16#10", "mov r0, #16"},
            {L"mov r0, #0xff", "mov r0, #255"},
            {L"mov r0, #0x0_F", "mov r0, #15"},
            {L"mov r0, #2#1010", "mov r0, #10"},
            {L"mov r0, #8#17", "mov r0, #15"},
            {L"ldrb r0, [r1, -r2, asr #32]", "ldrb r0, [r1, -r2, asr #32]"},
            {L"str r0, [r1, r2, lsl #0]", "str r0, [r1, r2]"},
            {L"stmdb sp!, {r0-r3}", nullptr},
            // Byte and halfword transfers of pc are unpredictable.
            {L"ldrb pc, [r1]", nullptr},
            {L"strb pc, [r1, #4]", nullptr},
            {L"eqstrb pc, [r7]", nullptr},
            {L"ldrh pc, [r1]", nullptr},
            {L"strh pc, [r1, r2]", nullptr},
            {L"eqstrh pc, [r1]", nullptr},
            {L"ldr pc, [sp], #4", nullptr},
            {L"xldr pc, [sp], #4", "ldr pc, [sp], #4"},
        },
        EncodeArm32, "armv7-none-eabi", "+vfp2");
}

// Many pairs sit on the border between the 16-bit and the 32-bit form. A narrow beq reaches 254
// and a narrow b 2046; the next even distance needs .w. A narrow ldr offset is a multiple of 4 up
// to 124, so 126 goes wide, and strh changes between 62 and 63. From sp, add takes multiples of 4
// up to 1020, or up to 508 when sp is also the target. Odd branch distances are refused here, not
// rounded as in the ARM table.
TEST(EdgeOracle, Thumb2)
{
    if (!LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    // Outside an IT block the narrow data forms set the flags, so "mvn r0, r1" matches LLVM's
    // mvns, while r8 forces the wide form that leaves them alone. The wide block transfers need
    // two registers, so "stmdb sp!, {r4}" becomes a str with writeback and "ldmia sp!, {pc}" a
    // post-indexed ldr. Negative offsets end at -255, except from pc, where loads reach -4095;
    // stores based on pc are refused. Constants must fit a byte pattern or a rotated byte:
    // 0xFF00FF00 and 0x10000 do, 0x12345 does not.
    Judge(
        {
            {L"asr r0, r1, #32", "asr.w r0, r1, #32"},
            {L"lsr r0, r1, #32", "lsr.w r0, r1, #32"},
            {L"asr r0, r1, #0", "mov.w r0, r1"},
            {L"lsr r0, r1, #0", "mov.w r0, r1"},
            {L"lsl r0, r1, #0", "mov.w r0, r1"},
            {L"lsl r0, r1, #31", "lsl.w r0, r1, #31"},
            {L"lsl r0, r1, #32", nullptr},
            {L"asr r0, r1, #33", nullptr},
            {L"ldr r0, [r1, sp]", nullptr},
            {L"ldr r0, [r1, pc]", nullptr},
            {L"str r0, [r1, #-255]!", "str r0, [r1, #-255]!"},
            {L"ldr r0, [r1, #-256]", nullptr},
            {L"ldr r0, [r1, #255]!", "ldr r0, [r1, #255]!"},
            {L"ldrb r0, [r1, #-255]", "ldrb r0, [r1, #-255]"},
            {L"ldrsh r0, [r1, #4095]", "ldrsh.w r0, [r1, #4095]"},
            {L"ldrsb r0, [r1, r2]", "ldrsb r0, [r1, r2]"},
            {L"strh r0, [r1, #-1]!", "strh r0, [r1, #-1]!"},
            {L"ldr r0, [pc, #4095]", "ldr.w r0, [pc, #4095]"},
            {L"ldr r0, [pc, #-4095]", "ldr.w r0, [pc, #-4095]"},
            {L"ldr r0, [sp, #1020]", "ldr.w r0, [sp, #1020]"},
            {L"stmdb sp!, {r4}", "str r4, [sp, #-4]!"},
            {L"ldmia sp!, {pc}", "ldr pc, [sp], #4"},
            {L"stmdb sp!, {pc}", nullptr},
            {L"stm r0, {pc}", nullptr},
            {L"ldm r0, {r0}", "ldm r0, {r0}"},
            {L"str r0, [pc, #4]", nullptr},
            {L"strb r0, [pc, #4]", nullptr},
            {L"str r0, [pc]", nullptr},
            {L"strh r0, [pc, #-4]", nullptr},
            {L"ldr r0, [pc, r1]", nullptr},
            {L"str r0, [pc, r1]", nullptr},
            {L"ldrh r0, [pc, #2]", "ldrh.w r0, [pc, #2]"},
            {L"ldrb r0, [pc]", "ldrb.w r0, [pc]"},
            {L"ldr r0, [pc]", "ldr.w r0, [pc]"},
            {L"ldmia r0!, {r1, r2}", "ldmia.w r0!, {r1, r2}"},
            {L"stmdb r0!, {r1, r2}", "stmdb r0!, {r1, r2}"},
            {L"ldm r8!, {r1, r2}", "ldm.w r8!, {r1, r2}"},
            {L"stm r8, {r1, r2}", "stm.w r8, {r1, r2}"},
            {L"add r0, pc, #4", nullptr},
            {L"cmp r0, r1", "cmp r0, r1"},
            {L"tst r0, r1", "tst r0, r1"},
            {L"sxtb r0, r1", "sxtb r0, r1"},
            {L"ldmia r0!, {r0}", nullptr},
            {L"ldm sp, {r4}", "ldr.w r4, [sp]"},
            {L"ldm r0, {r1, pc}", "ldm.w r0, {r1, pc}"},
            {L"ldm r0, {lr, pc}", nullptr},
            {L"stm r0!, {r0, r1}", nullptr},
            {L"beq #254", "beq #254"},
            {L"beq #256", "beq.w #256"},
            {L"beq #1048574", "beq.w #1048574"},
            {L"beq #3", nullptr},
            {L"b #2046", "b #2046"},
            {L"b #2048", "b.w #2048"},
            {L"b #-2048", "b #-2048"},
            {L"b #16777214", "b.w #16777214"},
            {L"mov r8, #1", "mov.w r8, #1"},
            {L"add r0, r1, #-2", nullptr},
            {L"add r8, r9, r10, lsl #0", "add.w r8, r9, r10"},
            {L"add r8, r9, r10, lsr #32", "add.w r8, r9, r10, lsr #32"},
            {L"add r8, r9, r10, asr #0", "add.w r8, r9, r10"},
            {L"orr r0, r1, r2, ror #31", "orr.w r0, r1, r2, ror #31"},
            {L"add r0, r1, r2, lsl r3", nullptr},
            {L"sdiv r0, r1, r2", "sdiv r0, r1, r2"},
            {L"udiv r8, r9, r10", "udiv r8, r9, r10"},
            {L"sub r0, sp, #4095", "subw r0, sp, #4095"},
            {L"sub r0, sp, #4096", "sub.w r0, sp, #4096"},
            {L"add r0, sp, #1020", "add r0, sp, #1020"},
            {L"add r0, sp, #1021", "addw r0, sp, #1021"},
            {L"add sp, sp, #508", "add sp, sp, #508"},
            {L"add sp, sp, #512", "add.w sp, sp, #512"},
            {L"movs r0, r1", "movs r0, r1"},
            {L"bx r8", "bx r8"},
            {L"blx r4", "blx r4"},
            {L"ldr r0, [r1, #-0]", "ldr r0, [r1, #-0]"},
            {L"ldr r0, [r1, #124]", "ldr r0, [r1, #124]"},
            {L"ldr r0, [r1, #126]", "ldr.w r0, [r1, #126]"},
            {L"strh r0, [r1, #62]", "strh r0, [r1, #62]"},
            {L"strh r0, [r1, #63]", "strh.w r0, [r1, #63]"},
            {L"mov r0, #0x10000", "mov.w r0, #0x10000"},
            {L"mov r0, #0x12345", nullptr},
            {L"movw r0, #65536", nullptr},
            {L"mvn r0, r1", "mvns r0, r1"},
            {L"mvn r8, r1", "mvn.w r8, r1"},
            {L"cmp r8, #1", "cmp.w r8, #1"},
            {L"cmp sp, r1", "cmp sp, r1"},
            {L"str sp, [r1, #4]", "str.w sp, [r1, #4]"},
            {L"str pc, [r1, #4]", nullptr},
            {L"strb sp, [r1, #4]", nullptr},
            {L"ldr r0, [r1, r2, lsl #2]", nullptr},
            {L"add r0, r1, r2, rrx", "add.w r0, r1, r2, rrx"},
            {L"mov r0, r1, rrx", "mov.w r0, r1, rrx"},
            {L"mov r0, r0, lsl #16", "mov.w r0, r0, lsl #16"},
            {L"mov r7, r7, lsr #31", "mov.w r7, r7, lsr #31"},
            {L"mov r0, r1, lsr #32", "mov.w r0, r1, lsr #32"},
            {L"rsb r0, r1, #0", "rsbs r0, r1, #0"},
            {L"rsb r8, r1, #0", "rsb.w r8, r1, #0"},
            {L"and r0, r1, #-256", nullptr},
            {L"and r0, r1, #0xFF00FF00", "and r0, r1, #0xFF00FF00"},
            {L"bal #-4", "b #-4"},
            {L"ldr r0, [r1, r2]", "ldr r0, [r1, r2]"},
            {L"ldr r8, [r1, r2]", "ldr.w r8, [r1, r2]"},
            {L"ldr r0, [r1, r13]", nullptr},
        },
        EncodeThumb2, "thumbv7-none-eabi", "+hwdiv");
}
