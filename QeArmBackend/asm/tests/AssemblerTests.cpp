// The ARM32 and Thumb-2 assemblers on the framework's assembler base: symbols, results, buffer, listing,
// VFP path and forward branches.
#include <gtest/gtest.h>

#include "ArmCases.h"
#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeBase/ProgramError.h"

using armtest::Narrow;

namespace {

// Gives the code as hex in buffer order, so the ARM word E3A000FF reads "ff00a0e3" here, reversed
// against the listing.
std::string Code(const CAssembler& a)
{
    std::string s;
    char buf[4];
    for (int i = 0; i < a.GetCodeLength(); ++i) {
        std::snprintf(buf, sizeof buf, "%02x", a.GetCodeBuffer()[i]);
        s += buf;
    }
    return s;
}

// Ties an assembler to a listing and a list of reported errors. The handler captures this, so a
// fixture must stay where it was built and not be copied.
template <typename A> struct Fixture {
    A assembler;
    CListing listing;
    std::vector<int> errors;
    Fixture()
    {
        listing.Activate();
        assembler.SetListing(&listing);
        assembler.SetErrorHandler([this](int code, const std::wstring&) { errors.push_back(code); });
        // The lines may name these symbols in place of registers; the parser refuses a symbol that
        // has no substitution.
        assembler.SetSubst(L"_ACC", L"r0");
        assembler.SetSubst(L"_TMP", L"r12");
        assembler.SetSubst(L"_SP", L"sp");
    }
};

} // namespace

TEST(ARM32Assembler, LinesBecomeWordsAndListing)
{
    Fixture<CARM32Assembler> f;
    // The comment belongs to the next line alone: the first listing line ends in "; 0xFF", the
    // second has none, and the store is empty at the end.
    f.assembler.AddComment(L"0xFF");
    EXPECT_EQ(f.assembler.Assemble(L"mov %s, #%d", L"_ACC", 255), 4);
    EXPECT_EQ(f.assembler.Assemble(L"orr %s, %s, #0x%02X, 12 ", L"_ACC", L"_ACC", 0x12), 4);
    EXPECT_EQ(f.assembler.Assemble(L"ldr %s, [%s, %s]", L"_TMP", L"pc", L"#+0"), 4);
    // The + flag makes printf write the sign for positive numbers too; here it yields "#-4", and
    // the word E50D1004 holds offset 4 with the add bit clear.
    EXPECT_EQ(f.assembler.Assemble(L"str %s, [_SP, #%+d]", L"r1", -4), 4);
    EXPECT_EQ(Code(f.assembler), "ff00a0e3120c80e300c09fe504100de5");
    EXPECT_EQ(f.assembler.GetAddr(), 16u);
    ASSERT_GE(f.listing.GetLines().size(), 2u);
    EXPECT_EQ(f.listing.GetLines()[0], L"00000000  E3A000FF\t\tmov r0, #255 ; 0xFF");
    EXPECT_EQ(f.listing.GetLines()[1], L"00000004  E3800C12\t\torr r0, r0, #0x12, 12 ");
    EXPECT_TRUE(f.assembler.GetComment().empty());
}

TEST(ARM32Assembler, FailuresAppendNothing)
{
    Fixture<CARM32Assembler> f;
    // The counter is shared by the whole program, so the difference counts and not the value.
    const unsigned before = qe::ProgramErrorCount();
    EXPECT_EQ(f.assembler.AssembleLine(L"ldr r0, [r1"), -1);
    EXPECT_EQ(f.assembler.AssembleLine(L"bx lr"), -2);
    EXPECT_EQ(f.assembler.AssembleLine(L"mul r0, r1, #3"), -5);
    EXPECT_EQ(f.assembler.AssembleLine(L"mov r0, #256"), 0);
    EXPECT_EQ(f.assembler.AssembleLine(L"fadds s0, s0, s1"), -1); // VFP is off
    // Five lines fail but four codes arrive: the result 0 of "mov r0, #256" does not reach the
    // handler.
    EXPECT_EQ(f.errors, (std::vector<int>{-1, -2, -5, -1}));
    EXPECT_EQ(qe::ProgramErrorCount(), before + 1);
    EXPECT_EQ(f.assembler.GetCodeLength(), 0);
    EXPECT_EQ(f.assembler.GetAddr(), 0u);
}

TEST(ARM32Assembler, VfpLinesWhenEnabled)
{
    Fixture<CARM32Assembler> f;
    f.assembler.SetUseVfpInstructions(true);
    EXPECT_EQ(f.assembler.AssembleLine(L"fadds s0, s0, s1"), 4);
    EXPECT_EQ(f.assembler.AssembleLine(L"fmrs r1, s1"), 4);
    EXPECT_EQ(f.assembler.AssembleLine(L"mov r0, r1"), 4); // not a VFP mnemonic: the ARM table takes it
    // A double register in a single-precision copy yields 0 and no code, so three words remain.
    EXPECT_EQ(f.assembler.AssembleLine(L"fcpys s0, d1"), 0);
    EXPECT_EQ(Code(f.assembler), "200a30ee901a10ee0100a0e1");
}

TEST(ARM32Assembler, ForwardBranchResolved)
{
    Fixture<CARM32Assembler> f;
    const int id = f.assembler.MemoJump(-1, L"bne #0x%06X");
    for (int i = 0; i < 3; ++i)
        f.assembler.AssembleLine(L"mov r0, r1");
    // An ARM branch counts from 8 bytes past itself, and 4 of those are the branch. The three
    // moves take 12 bytes; less the other 4, that leaves a distance of 8.
    ASSERT_TRUE(f.assembler.JumpTarget(id, true, 8 - 4));
    EXPECT_EQ(Code(f.assembler).substr(0, 8), "0200001a"); // 16 - (0 + 8) = 8 bytes: field 2
    EXPECT_EQ(f.listing.GetLines()[0].substr(0, 20), L"00000000  1A000002\t\t");
}

TEST(ARMThumb2Assembler, LinesBecomeHalfwordsAndListing)
{
    Fixture<CARMThumb2Assembler> f;
    EXPECT_EQ(f.assembler.Assemble(L"movs %s, #%d", L"_ACC", 255), 2);
    // A conditional move takes two halfwords: BF08 opens the IT block for eq and 2001 is the move
    // inside it.
    EXPECT_EQ(f.assembler.AssembleLine(L"eqmov r0, #1"), 4);
    // The constant is spread over the fields of F241 2034: 1 in the first halfword, then 2 and 34
    // in the second.
    EXPECT_EQ(f.assembler.AssembleLine(L"movw r0, #0x1234"), 4);
    EXPECT_EQ(Code(f.assembler), "ff2008bf012041f23420");
    EXPECT_EQ(f.assembler.GetAddr(), 10u);
    ASSERT_EQ(f.listing.GetLines().size(), 3u);
    EXPECT_EQ(f.listing.GetLines()[0], L"00000000  20FF     \t\tmovs r0, #255");
    EXPECT_EQ(f.listing.GetLines()[1], L"00000002  BF08 2001\t\teqmov r0, #1");
    EXPECT_EQ(f.listing.GetLines()[2], L"00000006  F241 2034\t\tmovw r0, #0x1234");
    EXPECT_EQ(f.assembler.AssembleLine(L"ldr r0, [r1"), -1);
    EXPECT_EQ(f.assembler.AssembleLine(L"xldr r0, [r1], #4"), -3);
    EXPECT_EQ(f.assembler.AssembleLine(L"ldr r0, [r1, -r2]"), -4);
    EXPECT_EQ(f.errors, (std::vector<int>{-1, -3, -4}));
    // The refused lines add nothing to the 2 + 4 + 4 bytes from before.
    EXPECT_EQ(f.assembler.GetCodeLength(), 10);
    EXPECT_TRUE(CARMThumb2Assembler::IsModifiedImmediateConstant(0x00FF00FF));
}
