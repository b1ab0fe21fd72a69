// VFP recognizer and encoders: every mnemonic against LLVM, the documented words, and the lines that are
// not VFP lines.
#include <gtest/gtest.h>

#include "LlvmMc.h"
#include "QeArmBackend/asm/ARMVFPInstructionFactory.h"
#include "QeBase/ProgramError.h"

using namespace arm;
using namespace armtest;

namespace {

// A line that isn't recognized and an encoding that isn't four bytes long both give 0, so either
// shows up in the caller as a mismatch against the expected word.
std::uint32_t Word(const wchar_t* line)
{
    auto inst = CARMVFPAsmParser::Recognize(line);
    if (!inst)
        return 0;
    const auto b = inst->Generate();
    // The bytes are joined low byte first: 10 FA F1 EE becomes 0xEEF1FA10. The top byte is cast
    // before its shift because 0xEE << 24 in a signed int would reach the sign bit.
    return b.size() == 4 ? static_cast<std::uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | std::uint32_t(b[3]) << 24 : 0;
}

} // namespace

TEST(VFP, DocumentedWords)
{
    // Odd single registers exercise the split register number: s3 in the fsts line is stored as 1
    // in bits 12 to 15 plus its low bit in bit 22. The upper-case entry checks that the case of
    // the mnemonic doesn't matter.
    const struct {
        const wchar_t* line;
        std::uint32_t word;
    } cases[] = {
        {L"fadds s0, s0, s1", 0xEE300A20}, {L"faddd d0, d0, d1", 0xEE300B01}, {L"fmsr s0, r0", 0xEE000A10},
        {L"fmrs r1, s1", 0xEE101A90},      {L"fmdrr d0, r2, r3", 0xEC432B10}, {L"fmrrd r0, r1, d0", 0xEC510B10},
        {L"flds s2, [sp]", 0xED9D1A00},    {L"fsts s3, [r4]", 0xEDC41A00},    {L"fmstat", 0xEEF1FA10},
        {L"FADDS s0, s1, s2", 0xEE300A81},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Word(c.line), c.word) << std::hex << c.word;
}

TEST(VFP, NotVfpLines)
{
    EXPECT_EQ(CARMVFPAsmParser::Recognize(L"fadds s0,s1,s2"), nullptr); // the spacing is part of the syntax
    EXPECT_EQ(CARMVFPAsmParser::Recognize(L"mov r0, r1"), nullptr);
    EXPECT_EQ(CARMVFPAsmParser::Recognize(L"ldr r0, [r1]"), nullptr);
    EXPECT_EQ(CARMVFPInstructionFactory::Create(L"mov", {}, {}, {}), nullptr);
}

TEST(VFP, WrongOperandKindsAreInternalErrors)
{
    // The counter is compared with its value at the start, not with zero, so errors counted before
    // this test don't disturb it.
    const unsigned before = qe::ProgramErrorCount();
    auto inst = CARMVFPAsmParser::Recognize(L"fcpys s0, d1");
    ASSERT_NE(inst, nullptr);
    // A known mnemonic with unsuitable operands is still expected to give an instruction object.
    // The error counts are read after encoding, so Generate has to run first.
    inst->Generate();
    EXPECT_GT(inst->GetErrorCount(), 0);
    EXPECT_GT(qe::ProgramErrorCount(), before);
    auto big = CARMVFPAsmParser::Recognize(L"faddd d0, d1, d16"); // VFPv2 has d0..d15
    ASSERT_NE(big, nullptr);
    big->Generate();
    EXPECT_GT(big->GetErrorCount(), 0);
}

TEST(VFP, EveryMnemonicMatchesLlvm)
{
    if (!LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    // Our line, LLVM's line (the float-to-integer words round towards zero: the "z" forms).
    const std::pair<const wchar_t*, const char*> cases[] = {
        {L"fmsr s31, r12", "fmsr s31, r12"},
        {L"fmrs r14, s30", "fmrs lr, s30"},
        {L"fmdrr d15, r0, r1", "fmdrr d15, r0, r1"},
        {L"fmrrd r2, r3, d7", "fmrrd r2, r3, d7"},
        {L"fadds s1, s2, s31", "fadds s1, s2, s31"},
        {L"faddd d1, d14, d15", "faddd d1, d14, d15"},
        {L"fsubs s31, s0, s17", "fsubs s31, s0, s17"},
        {L"fsubd d3, d4, d5", "fsubd d3, d4, d5"},
        {L"fmuls s5, s7, s9", "fmuls s5, s7, s9"},
        {L"fmuld d6, d2, d9", "fmuld d6, d2, d9"},
        {L"fdivs s11, s12, s13", "fdivs s11, s12, s13"},
        {L"fdivd d12, d13, d14", "fdivd d12, d13, d14"},
        {L"fcmps s3, s29", "fcmps s3, s29"},
        {L"fcmpd d2, d11", "fcmpd d2, d11"},
        {L"fmstat", "fmstat"},
        {L"ftosis s1, s3", "ftosizs s1, s3"},
        {L"ftosid s5, d9", "ftosizd s5, d9"},
        {L"ftouis s2, s31", "ftouizs s2, s31"},
        {L"ftouid s7, d15", "ftouizd s7, d15"},
        {L"fsitos s9, s10", "fsitos s9, s10"},
        {L"fsitod d3, s21", "fsitod d3, s21"},
        {L"fuitos s0, s1", "fuitos s0, s1"},
        {L"fuitod d8, s17", "fuitod d8, s17"},
        {L"fcvtsd s13, d6", "vcvt.f32.f64 s13, d6"},
        {L"fcvtds d6, s13", "vcvt.f64.f32 d6, s13"},
        {L"flds s17, [r11]", "flds s17, [r11]"},
        {L"fsts s30, [sp]", "fsts s30, [sp]"},
        {L"fcpys s15, s16", "fcpys s15, s16"},
    };
    std::vector<std::string> ual;
    for (const auto& c : cases)
        ual.push_back(c.second);
    // The lines are assembled in one run and the results are matched by index, so ual, cases and
    // the returned bytes must keep the same order.
    const auto llvm = LlvmAssemble(ual, "armv7-none-eabi", "+vfp2");
    for (std::size_t i = 0; i < ual.size(); ++i) {
        // ASSERT leaves the test here, before the empty optional would be dereferenced below.
        ASSERT_TRUE(llvm.bytes[i].has_value()) << ual[i] << ": " << llvm.errors[i];
        auto inst = CARMVFPAsmParser::Recognize(cases[i].first);
        ASSERT_NE(inst, nullptr) << ual[i];
        EXPECT_EQ(Hex(inst->Generate()), Hex(*llvm.bytes[i])) << ual[i];
        // Matching bytes alone don't pass: an encoder that reports an error and still returns the
        // right word fails here.
        EXPECT_EQ(inst->GetErrorCount(), 0) << ual[i];
    }
}
