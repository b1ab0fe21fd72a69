// The assemblers answer a line they assembled before from their cache: the bytes must be the same, a
// failing line must fail again, and a change of the VFP mode must not keep answers of the other mode.
#include <gtest/gtest.h>

#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"

namespace {

std::vector<std::uint8_t> Assemble(CAssembler& a, const std::wstring& line, int& size)
{
    const int before = a.GetCodeLength();
    size = a.AssembleLine(line);
    return std::vector<std::uint8_t>(a.GetCodeBuffer() + before, a.GetCodeBuffer() + a.GetCodeLength());
}

} // namespace

TEST(AssemblerCache, RepeatedLinesGiveTheSameBytes)
{
    const wchar_t* lines[] = {L"stmdb sp!, { r4, lr }", L"cmp r0, #0",     L"mov r0, #255",          L"bne #0x000010",
                              L"ldr r1, [r2, #-8]",     L"fsts s0, [r11]", L"orr r0, r0, #0x34, 12", L"bogus r0"};
    CARM32Assembler arm;
    arm.SetUseVfpInstructions(true);
    CARMThumb2Assembler thumb;
    int errors = 0;
    arm.SetErrorHandler([&](int, const std::wstring&) { ++errors; });
    thumb.SetErrorHandler([&](int, const std::wstring&) { ++errors; });
    for (CAssembler* a : {static_cast<CAssembler*>(&arm), static_cast<CAssembler*>(&thumb)})
        for (const wchar_t* line : lines) {
            int first = 0, second = 0;
            const auto once = Assemble(*a, line, first);
            const auto again = Assemble(*a, line, second);
            EXPECT_EQ(first, second) << a->GetName().c_str();
            EXPECT_EQ(once, again);
        }
    // "bogus" fails every time on both; "fsts" and the rotated "orr" are no Thumb-2 lines.
    EXPECT_EQ(errors, 2 + 2 * 3);

    // The same VFP line without VFP instructions is refused, with them it assembles.
    int size = 0;
    arm.SetUseVfpInstructions(false);
    errors = 0;
    Assemble(arm, L"fsts s0, [r11]", size);
    EXPECT_LT(size, 0);
    arm.SetUseVfpInstructions(true);
    EXPECT_EQ(Assemble(arm, L"fsts s0, [r11]", size).size(), 4u);
}
