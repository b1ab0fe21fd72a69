// The line forms the code generators write, with each core's register symbols: every one must assemble.
#include <gtest/gtest.h>

#include "ArmCases.h"
#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"

namespace {

// Maps the symbols in the generators' lines to registers. _ACC, _SP and _LR have the same register
// in both tests and are fixed here; the other five differ per core and come from the caller. It
// must run before the first line that uses a symbol.
void Bind(CAssembler& a, const wchar_t* adrcall, const wchar_t* idx, const wchar_t* fp, const wchar_t* tmp,
          const wchar_t* tmp1)
{
    a.SetSubst(L"_ACC", L"r0");
    a.SetSubst(L"_SP", L"sp");
    a.SetSubst(L"_LR", L"lr");
    a.SetSubst(L"_ADRCALL", adrcall);
    a.SetSubst(L"_IDX", idx);
    a.SetSubst(L"_FP", fp);
    a.SetSubst(L"_TMP", tmp);
    // _TMP is a prefix of _TMP1, so the two have to be told apart by the whole name. In the Thumb2
    // test _TMP is r7, and replacing just the prefix in "cmp _TMP1, #0" would give r71, which is
    // no register.
    a.SetSubst(L"_TMP1", tmp1);
}

// Feeds the lines to one assembler in order and turns two separate signals into test failures: the
// number AssembleLine returns and the reports to the error handler. A line passes if its number is
// above zero and no error is reported. The bytes are not compared here.
void ExpectAllAssemble(CAssembler& a, std::initializer_list<const wchar_t*> lines)
{
    std::vector<std::pair<int, std::wstring>> failed;
    // The handler keeps a reference to the local vector, so the assembler must not process lines
    // after this function has returned; both tests make this call their last use of it.
    a.SetErrorHandler([&](int code, const std::wstring& line) { failed.emplace_back(code, line); });
    // EXPECT_GT lets the loop go on after a refused line, so one run shows all the refused lines.
    for (const wchar_t* line : lines)
        EXPECT_GT(a.AssembleLine(line), 0) << armtest::Narrow(line);
    // A line that returned a positive number but still raised an error fails the test here.
    for (const auto& [code, line] : failed)
        ADD_FAILURE() << code << ": " << armtest::Narrow(line);
}

} // namespace

TEST(GeneratorLines, Arm32)
{
    CARM32Assembler a;
    // The list ends with VFP lines, from fmsr to flds, so this setting has to come before they are
    // assembled. The Thumb2 list has none and does without it.
    a.SetUseVfpInstructions(true);
    Bind(a, L"r8", L"r9", L"r10", L"r11", L"r12");
    // The number after an immediate matches the 4-bit rotate field, which turns the byte right by
    // twice its value. "#0x34, 12" is then 0x34 turned by 24 bits, or 0x3400, and "#2, 15" is 2
    // turned by 30 bits, or 8. Backward branches are written as unsigned 32-bit numbers:
    // #0xFFFFFFF0 is -16. As pc reads 8 bytes ahead in ARM state, "mov lr, pc" directly before
    // "mov pc, _ADRCALL" leaves the address after the jump in lr.
    ExpectAllAssemble(a, {
                             L"mov _ACC, #0x12",
                             L"orr _ACC, _ACC, #0x34, 12 ",
                             L"orr _TMP, _TMP, #0x56, 8 ",
                             L"orr _TMP, _TMP, #0x78, 4 ",
                             L"mov r1, #141, 15",
                             L"orr r0, r1, #1, 10",
                             L"mvn r1, #1, 8",
                             L"sub r0, r1, #1, 0",
                             L"mvn _TMP, #0",
                             L"add _SP, _SP, #2, 15",
                             L"sub _SP, _SP, #8",
                             L"stmdb sp!, { r4, r5, r6, r7, r8, r9, r10, lr }",
                             L"ldmia sp!, { r4, r5, r6, r7, r8, r9, r10, lr }",
                             L"str r11, [_SP]",
                             L"ldr r11, [_SP]",
                             L"mov lr, pc",
                             L"mov pc, _ADRCALL",
                             L"mov pc, lr",
                             L"ldr _TMP, [pc, #+0]",
                             L"ldr r0, [_TMP]",
                             L"ldrb r0, [_TMP]",
                             L"ldrh r0, [_TMP]",
                             L"str r0, [_TMP]",
                             L"strb r0, [_TMP]",
                             L"strh r0, [_TMP]",
                             L"strb r3, [_TMP, #+7]",
                             L"ldr r0, [_FP, #-8]",
                             L"str r1, [_FP, #+4]",
                             L"ldr r0, [_SP, +r3]",
                             L"ldr r0, [_IDX, r1]",
                             L"ldm r12, {r0, r1}",
                             L"stm r12, {r0, r1}",
                             L"cmp _ACC, #0",
                             L"cmp r0, r1",
                             L"beq #0x000010",
                             L"bne #0xFFFFFFF0",
                             L"b #0x000100",
                             L"bge #0xFFFFFFE8",
                             L"eqmov pc, _TMP",
                             L"nemov r0, #0",
                             L"eqmov r0, #1",
                             L"xldr _TMP, [r0], #4",
                             L"xstr _TMP, [r12], #4",
                             L"xldrb _TMP, [r0], #1",
                             L"xstrb _TMP, [r12], #1",
                             L"subs _IDX, _IDX, #1",
                             L"mov r0, r1, lsl r2",
                             L"mov r0, r1, lsr r2",
                             L"mov r0, r1, asr r2",
                             L"mov r0, r1, ror r2",
                             L"mov r0, r0, lsl #24",
                             L"mov r0, r0, asr #24",
                             L"add  r0, pc, #+0x10",
                             L"sub  r0, pc, #+0x10",
                             L"mul r0, r1, r0",
                             L"add r0, r0, r1",
                             L"rsb r0, r0, #0",
                             L"fmsr s0, r0",
                             L"fmrs r0, s0",
                             L"fmdrr d0, r0, r1",
                             L"fmrrd r0, r1, d0",
                             L"fadds s0, s0, s1",
                             L"fcmps s0, s1",
                             L"fmstat",
                             L"fsts s0, [r11]",
                             L"flds s0, [sp]",
                         });
}

TEST(GeneratorLines, Thumb2)
{
    CARMThumb2Assembler a;
    Bind(a, L"r4", L"r5", L"r6", L"r7", L"r8");
    // Setting bit 0 of the target with orr before blx keeps the core in Thumb state, since blx
    // takes the state from that bit. The immediates reach different encodings: 255 fits a byte,
    // 0x00FF00FF is a repeated byte pattern, and 1000 is beyond the 508 of the narrow stack
    // pointer form. A conditional line such as eqmov or rsbmi becomes an IT instruction plus the
    // operation.
    ExpectAllAssemble(a, {
                             L"movw _ACC, #0x1234",
                             L"movt _ACC, #0x5678",
                             L"mov _ACC, #255",
                             L"mov _TMP, #0x00FF00FF",
                             L"orr _ADRCALL, _ADRCALL, #1",
                             L"blx _ADRCALL",
                             L"bx lr",
                             L"sdiv r3, r0, r1",
                             L"udiv r3, r0, r1",
                             L"sdiv _ACC, _ACC, r1",
                             L"mul r1, r1, r3",
                             L"rsb r0, r1, r0",
                             L"sxtb r0, r1",
                             L"sxth r0, r1",
                             L"lsl r0, r1, r2",
                             L"lsr r0, r1, r2",
                             L"asr r0, r1, r2",
                             L"mov _TMP, r2",
                             L"ror r0, _TMP",
                             L"mov r0, r1",
                             L"mov r0, pc",
                             L"add  r0, r0, #+0x10",
                             L"sub  r0, r0, #+0x10",
                             L"stm r12!, {r0, r1}",
                             L"ldr r1, [r12, #4]",
                             L"ldr r0, [r12]",
                             L"ldr _TMP, [pc, #+0]",
                             L"ldr r0, [_TMP]",
                             L"ldrb r0, [_TMP]",
                             L"ldrh r0, [_TMP]",
                             L"str r0, [_TMP]",
                             L"strb r0, [_TMP]",
                             L"strh r0, [_TMP]",
                             L"strb r3, [_TMP, #+200]",
                             L"ldr r0, [_FP, #-8]",
                             L"str r1, [_FP, #+4]",
                             L"ldr r0, [_SP, +r3]",
                             L"sub _SP, _SP, #16",
                             L"add _SP, _SP, #16",
                             L"sub _SP, _SP, #1000",
                             L"stmdb sp!, { r4, r5, r6, r7, r8, r10, r11, lr }",
                             L"ldmia sp!, { r4, r5, r6, r7, r8, r10, r11, lr }",
                             L"str r4, [_SP]",
                             L"cmp _ACC, #0",
                             L"cmp _TMP1, #0",
                             L"mvn _TMP, #0",
                             L"subs _IDX, _IDX, #1",
                             L"eqmov r0, #1",
                             L"nemov r0, #0",
                             L"rsbmi r0, r0, #0",
                             L"nop",
                             L"b #-300",
                             L"beq #100",
                             L"bne #-2000",
                             L"b #0x000100",
                         });
}
