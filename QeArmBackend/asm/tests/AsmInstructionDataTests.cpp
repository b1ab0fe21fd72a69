// The assemblers hand every encoded instruction to the fast listing's instruction data.
#include <gtest/gtest.h>

#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeTranslator/AsmInstructionData.h"

namespace {
// The 32-bit word a little-endian load of the code at pos reads.
std::uint32_t CodeWord(const CAssembler& a, int pos)
{
    const unsigned char* b = a.GetCodeBuffer() + pos;
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}
} // namespace

TEST(AsmInstructionData, ARM32PassesTheWordMostSignificantByteFirst)
{
    CARM32Assembler as;
    codegen::AsmInstructionDataList list;
    codegen::AsmInstructionData* data = &list.Add(as.GetAddr(), L"mov r0, #255");
    as.SetInstructionData(data);
    ASSERT_EQ(as.AssembleLine(L"mov r0, #255"), 4);
    EXPECT_EQ(data->GetBytes(), (std::vector<unsigned char>{0xE3, 0xA0, 0x00, 0xFF}));
    EXPECT_EQ(data->GetWord(), 0xE3A000FFu);

    // A literal load is listed with the word the pool writer reads back, so its fixup applies.
    data = &list.Add(as.GetAddr(), L"ldr r1, [pc, #+0]");
    as.SetInstructionData(data);
    ASSERT_EQ(as.AssembleLine(L"ldr r1, [pc, #+0]"), 4);
    EXPECT_EQ(data->GetWord(), CodeWord(as, 4));
    const std::uint32_t patched = (CodeWord(as, 4) & ~0xFFFu) | 16u;
    EXPECT_TRUE(list.PatchInstruction(4, CodeWord(as, 4), patched, L"#+0", L"#+16"));
    EXPECT_EQ(list[1].GetWord(), patched);
    EXPECT_EQ(list[1].GetText(), L"ldr r1, [pc, #+16]");
}

TEST(AsmInstructionData, Thumb2PassesHalfwordsFromTheLastHighByteFirst)
{
    CARMThumb2Assembler as;
    codegen::AsmInstructionData narrow, wide;
    as.SetInstructionData(&narrow);
    ASSERT_EQ(as.AssembleLine(L"movs r0, #255"), 2);
    EXPECT_EQ(narrow.GetBytes(), (std::vector<unsigned char>{0x20, 0xFF}));
    as.SetInstructionData(&wide);
    ASSERT_EQ(as.AssembleLine(L"movw r0, #0x1234"), 4);
    // Halfwords F241 2034 in code order.
    EXPECT_EQ(wide.GetBytes(), (std::vector<unsigned char>{0x20, 0x34, 0xF2, 0x41}));
    EXPECT_EQ(wide.GetWord(), CodeWord(as, 2));
}
