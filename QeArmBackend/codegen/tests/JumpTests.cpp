// Jumps at the reach of each core, and Thumb-2 forward jumps that keep their size when their target
// becomes known.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"

namespace {

using armtest::Core;

constexpr long kMB = 1024 * 1024;

// One jump to try. The distance counts from the address where the jump's code starts, not from the
// pc the branch encodes against.
struct Reach {
    Core core;
    bool conditional;
    long distance; // from the jump's address to the label
    bool accepted;
};

} // namespace

TEST(Jumps, ReachOfEachCore)
{
    // The rows sit on either side of each limit. An ARM branch holds a signed 24-bit word count,
    // about 32 MB each way. Thumb-2 b.w reaches offsets from -16 MB to 16 MB - 2, so a distance of
    // 16 MB is offset 16 MB - 4 and fits, while 16 MB + 4 does not. The conditional form stops at
    // 1 MB - 2, so the accepted 1 MB + 4 needs the branch to start at least 2 bytes after the
    // jump's first address.
    const Reach cases[] = {
        {Core::Arm32, false, 31 * kMB, true},       {Core::Arm32, false, 33 * kMB, false},
        {Core::Arm32, false, -31 * kMB, true},      {Core::Arm32, false, -33 * kMB, false},
        {Core::Arm32, true, 31 * kMB, true},        {Core::Arm32, true, -33 * kMB, false},
        {Core::Thumb2, false, 16 * kMB, true},      {Core::Thumb2, false, 16 * kMB + 4, false},
        {Core::Thumb2, false, -16 * kMB + 4, true}, {Core::Thumb2, false, -16 * kMB - 4, false},
        {Core::Thumb2, true, kMB + 4, true},        {Core::Thumb2, true, kMB + 6, false},
        {Core::Thumb2, true, -kMB + 8, true},       {Core::Thumb2, true, -3 * kMB, false},
    };
    std::vector<armtest::Line> armBranches, thumbBranches;
    for (const Reach& c : cases) {
        SCOPED_TRACE(testing::Message() << armtest::CoreName(c.core) << (c.conditional ? " JMPC " : " JMP ")
                                        << c.distance);
        armtest::Rig rig(c.core);
        // 64 MB leaves room below for the longest backward case, -33 MB, without passing address
        // zero.
        const unsigned long at = 0x04000000;
        rig.Asm().SetAddr(at);
        CPlcLabel label(L"far");
        label.SetCodeAddress(at + c.distance);
        CPlcOprRef operand(&label);
        CPlcInstr instr(L"JMP", OPT_JMP, false, c.conditional);
        rig.generator->SetCurrentInstr(&instr);
        rig.generator->SetAccumulatorType(TYVAR_BOOL);
        EXPECT_EQ(rig.generator->DoJmp(&operand, c.conditional, false), c.accepted) << rig.Messages();
        EXPECT_EQ(rig.HasError(ARMGEN_ERR_BRANCH_RANGE), !c.accepted);
        if (c.accepted) {
            // The branch is the last line; its distance, decoded, reaches the label.
            ASSERT_FALSE(rig.lines.empty());
            const armtest::Line& branch = rig.lines.back();
            (c.core == Core::Thumb2 ? thumbBranches : armBranches).push_back(branch);
            // The pc reads 4 bytes ahead of a Thumb instruction and 8 bytes ahead of an ARM one,
            // and offsets count from there.
            const long pc = long(branch.address) + (c.core == Core::Thumb2 ? 4 : 8);
            long offset;
            if (c.core == Core::Thumb2) {
                // A 32-bit Thumb instruction is two little-endian halfwords, the leading one at
                // the lower address.
                const std::uint32_t h1 = branch.bytes[0] | branch.bytes[1] << 8,
                                    h2 = branch.bytes[2] | branch.bytes[3] << 8;
                const std::uint32_t s = (h1 >> 10) & 1, j1 = (h2 >> 13) & 1, j2 = (h2 >> 11) & 1;
                if (c.conditional) {
                    // The conditional form stores J2 above J1 and uses both bits as they are,
                    // giving a 21-bit signed offset.
                    offset = long((s << 20) | (j2 << 19) | (j1 << 18) | ((h1 & 0x3F) << 12) | ((h2 & 0x7FF) << 1));
                    if (s)
                        offset -= 1l << 21;
                } else {
                    // The unconditional form stores its two high bits combined with the sign. For
                    // offset 0xFFFFFC, S, J1 and J2 are all 0, so i1 and i2 become 1 and supply
                    // 0xC00000.
                    const std::uint32_t i1 = !(j1 ^ s), i2 = !(j2 ^ s);
                    offset = long((s << 24) | (i1 << 23) | (i2 << 22) | ((h1 & 0x3FF) << 12) | ((h2 & 0x7FF) << 1));
                    if (s)
                        offset -= 1l << 25;
                }
            } else {
                // Shifting the 24-bit field up and back down extends its sign: 0x83FFFE becomes
                // -0x7C0002 words, which is 31 MB and 8 bytes backward.
                std::int32_t field =
                    std::int32_t(branch.bytes[0] | branch.bytes[1] << 8 | branch.bytes[2] << 16) << 8 >> 8;
                offset = long(field) * 4;
            }
            EXPECT_EQ(pc + offset, long(at + c.distance));
        }
    }
    // The accepted branches as llvm-mc encodes them.
    if (armtest::LlvmMcAvailable()) {
        // These counts equal the accepted rows per core, so adding a row to the table means
        // changing them.
        EXPECT_EQ(armtest::ExpectLlvmAgrees(Core::Arm32, armBranches), 3);
        EXPECT_EQ(armtest::ExpectLlvmAgrees(Core::Thumb2, thumbBranches), 4);
    }
}

TEST(Jumps, Thumb2ForwardJumpsKeepTheirSize)
{
    std::string input;
    std::vector<std::string> expected;
    // 100 bytes would also fit the 16-bit encodings, so it shows that the jump is not shortened;
    // 900 KiB needs the wide form and is still within conditional reach.
    for (unsigned long distance : {100ul, 900ul * 1024}) {
        for (const wchar_t* format : {L"b.w #%d", L"beq.w #%d", L"bne.w #%d"}) {
            CARMThumb2Assembler a;
            a.SetAddr(0x08000000);
            // The jump is emitted before its target is known, and its 4 bytes are fixed from here
            // on.
            const int id = a.MemoJump(-1, format);
            ASSERT_EQ(a.GetCodeLength(), 4);
            // Only the address moves; no filler is emitted, so the buffer still holds just the
            // branch.
            a.SetAddr(0x08000000 + distance);
            ASSERT_TRUE(a.JumpTarget(id, false, 0));
            ASSERT_EQ(a.GetCodeLength(), 4);
            char bytes[64];
            const unsigned char* b = a.GetCodeBuffer();
            std::snprintf(bytes, sizeof bytes, "0x%02x 0x%02x 0x%02x 0x%02x\n", b[0], b[1], b[2], b[3]);
            input += bytes;
            const std::wstring w(format);
            // The mnemonic is the format up to its space, and the offset counts from the pc:
            // distance 100 is expected as "b.w", a tab and "#96".
            expected.push_back(std::string(w.begin(), w.begin() + long(w.find(L' '))) + "\t#" +
                               std::to_string(distance - 4));
        }
    }
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    // llvm-mc reads each branch back as a jump over the distance.
    TempFolder temp;
    temp.Write("in.txt", input);
    const std::string command = "llvm-mc --disassemble -triple=thumbv7-none-eabi " + (temp.path() / "in.txt").string();
    const std::string out = armtest::RunCommand(command);
    std::size_t from = 0;
    for (const std::string& branch : expected) {
        // Each search starts behind the previous match, so the branches must appear in the order
        // they were written.
        const std::size_t at = out.find(branch, from);
        EXPECT_NE(at, std::string::npos) << branch << " in\n" << out;
        if (at != std::string::npos)
            from = at + branch.size();
    }
}
