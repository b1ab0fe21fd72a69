// The ARM layout of function frames, registers and the Thumb-2 bit area.
#include <gtest/gtest.h>

#include "ArmRig.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

struct Param {
    const wchar_t* name;
    const wchar_t* type;
    PlcVarListKind list;
};

// Where a variable ended up: "r4", "fp+8", "fp-16".
std::string Place(const CPlcVar* var, int fp)
{
    // The order of the checks matters: an address that was never allocated is reported before its
    // register or offset is looked at.
    const CPlcAddr& a = var->GetAddr();
    if (!a.IsAllocated())
        return "none";
    if (a.IsInRegister())
        return "r" + std::to_string(a.GetRegister());
    // Only offsets from the given frame register are named, so a variable based on another
    // register shows up as "other" and fails the comparison.
    if (a.IsBaseRelative() && a.GetRegister() == fp)
        return std::string("fp") + (a.GetOffset() < 0 ? "" : "+") + std::to_string(a.GetOffset());
    return "other";
}

// One function signature with the layout expected for it; places must have an entry for each of
// vars, as the two are compared by index.
struct FrameCase {
    const char* what;
    armtest::Core core;
    bool firmware;
    std::vector<Param> vars;
    std::vector<std::string> places; // of the vars, in order
    std::uint32_t frame;             // (locals << 16) | parameters
};

} // namespace

TEST(Layout, FunctionFrames)
{
    // Parameters take 4-byte slots upward from fp and their total is rounded up to 8: three INTs
    // use 12 bytes and give 16. Locals in registers add nothing to the frame, and those that spill
    // go below fp without that rounding, so one spilled DINT gives 4 in the upper half. A firmware
    // function passes its first four parameters in r0 to r3, so only the fifth DINT counts, 4
    // bytes rounded to 8. STRING[10] by value fills 12 bytes, but just 4 as an address.
    const FrameCase cases[] = {
        {"three INT parameters and two DINT locals",
         armtest::Core::Arm32,
         false,
         {{L"a", L"INT", PLCVARLIST_INPUT},
          {L"b", L"INT", PLCVARLIST_INPUT},
          {L"c", L"INT", PLCVARLIST_INPUT},
          {L"x", L"DINT", PLCVARLIST_LOCAL},
          {L"y", L"DINT", PLCVARLIST_LOCAL}},
         {"fp+0", "fp+4", "fp+8", "r4", "r5"},
         16},
        {"Thumb-2 keeps locals in r9 to r11, then in the frame",
         armtest::Core::Thumb2,
         false,
         {{L"a", L"DINT", PLCVARLIST_INPUT},
          {L"w", L"DINT", PLCVARLIST_LOCAL},
          {L"x", L"DINT", PLCVARLIST_LOCAL},
          {L"y", L"DINT", PLCVARLIST_LOCAL},
          {L"z", L"DINT", PLCVARLIST_LOCAL}},
         {"fp+0", "r9", "r10", "r11", "fp-4"},
         (4u << 16) | 8},
        {"firmware function with five DINT parameters",
         armtest::Core::Arm32,
         true,
         {{L"a", L"DINT", PLCVARLIST_INPUT},
          {L"b", L"DINT", PLCVARLIST_INPUT},
          {L"c", L"DINT", PLCVARLIST_INPUT},
          {L"d", L"DINT", PLCVARLIST_INPUT},
          {L"e", L"DINT", PLCVARLIST_INPUT},
          {L"local", L"DINT", PLCVARLIST_LOCAL}},
         {"r0", "r1", "r2", "r3", "fp+0", "none"},
         8},
        {"STRING parameter takes its declared length",
         armtest::Core::Arm32,
         false,
         {{L"s", L"STRING[10]", PLCVARLIST_INPUT}, {L"n", L"INT", PLCVARLIST_INPUT}},
         {"fp+0", "fp+12"},
         16},
        {"STRING parameter of a firmware function takes its address",
         armtest::Core::Arm32,
         true,
         {{L"a", L"DINT", PLCVARLIST_INPUT},
          {L"b", L"DINT", PLCVARLIST_INPUT},
          {L"c", L"DINT", PLCVARLIST_INPUT},
          {L"d", L"DINT", PLCVARLIST_INPUT},
          {L"s", L"STRING[10]", PLCVARLIST_INPUT},
          {L"n", L"INT", PLCVARLIST_INPUT}},
         {"r0", "r1", "r2", "r3", "fp+0", "fp+4"},
         8},
        {"an LREAL local takes a frame slot and overlaps nothing",
         armtest::Core::Arm32,
         false,
         {{L"x", L"DINT", PLCVARLIST_LOCAL}, {L"big", L"LREAL", PLCVARLIST_LOCAL}, {L"y", L"DINT", PLCVARLIST_LOCAL}},
         {"r4", "fp-8", "r5"},
         8u << 16},
        {"locals past the variable registers go below the frame pointer",
         armtest::Core::Arm32,
         false,
         {{L"a", L"DINT", PLCVARLIST_LOCAL},
          {L"b", L"DINT", PLCVARLIST_LOCAL},
          {L"c", L"DINT", PLCVARLIST_LOCAL},
          {L"d", L"DINT", PLCVARLIST_LOCAL},
          {L"e", L"INT", PLCVARLIST_LOCAL},
          {L"f", L"BYTE", PLCVARLIST_LOCAL}},
         {"r4", "r5", "r6", "r7", "fp-4", "fp-8"},
         8u << 16},
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.what);
        armtest::Rig rig(c.core);
        // The source type is what makes the allocator treat the function as firmware; the rest of
        // the setup is the same for both kinds.
        CPlcFunction function(L"F", c.firmware ? TYSRC_EMBEDDED : TYSRC_IL);
        std::vector<CPlcVar*> vars;
        // The variables are added in table order, which is the order the expected slots and
        // registers follow. The pointers are kept to read the addresses back after allocation.
        for (const Param& p : c.vars) {
            vars.push_back(new CPlcVar(p.name, p.type));
            function.AddVariable(vars.back(), p.list);
        }
        function.SetReturnType(L"DINT");
        ASSERT_TRUE(rig.addressGen->FunctionAllocation(&function)) << rig.addressGen->GetErrorCode();
        for (std::size_t i = 0; i < vars.size(); ++i)
            EXPECT_EQ(Place(vars[i], rig.generator->GetFpReg()), c.places[i]) << i;
        // The combined word is compared, so a size that lands in the wrong half fails too.
        EXPECT_EQ(function.GetFrame(), c.frame);
        // The result lives in _ADRCALL.
        EXPECT_EQ(Place(function.GetResultVar(), -1), "r" + std::to_string(rig.generator->GetAdrCallReg()));
    }
}

TEST(Layout, FrameAbove64KiBIsRefused)
{
    armtest::Rig rig(armtest::Core::Arm32);
    CPlcFunction function(L"F");
    auto* big = new CPlcVar(L"big", L"DINT");
    // 17000 DINTs take 68000 bytes, more than the 65535 that the 16-bit locals half of the frame
    // word can hold.
    big->SetDims(CVarDims(17000));
    function.AddVariable(big, PLCVARLIST_LOCAL);
    EXPECT_FALSE(rig.addressGen->FunctionAllocation(&function));
    EXPECT_EQ(rig.addressGen->GetErrorCode(), ADDRGEN_ERR_FRAME_TOO_LARGE);
}

TEST(Layout, StackAlignAndAlignmentChecks)
{
    // Sizes round up to the next multiple of 8; zero and exact multiples stay as they are.
    for (auto [in, out] : {std::pair{0, 0}, {1, 8}, {8, 8}, {9, 16}, {1020, 1024}})
        EXPECT_EQ(CARMAddressGen::StackAlign(in), out) << in;

    // Both settings run over the same three addresses, so skip doubles as the expected result of
    // the checks that would otherwise fail.
    for (bool skip : {false, true}) {
        armtest::Rig rig(armtest::Core::Arm32);
        rig.addressGen->SetSkipDataAlignCheck(skip);
        CPlcVar word(L"w", L"INT");
        // An odd address breaks the 2-byte rule for INT. The DINT below sits at an even address
        // that is no multiple of 4, and the BYTE may sit anywhere.
        word.GetAddr().SetAbsoluteAddress(0x20000001);
        CPlcVar dword(L"d", L"DINT");
        dword.GetAddr().SetAbsoluteAddress(0x20000002);
        CPlcVar byte(L"b", L"BYTE");
        byte.GetAddr().SetAbsoluteAddress(0x20000003);
        int error = 0;
        EXPECT_EQ(rig.addressGen->CheckAlignment(&word, error), skip);
        // With the check skipped, error must still hold its initial 0; otherwise it names the
        // alignment that was missed.
        EXPECT_EQ(error, skip ? 0 : ADDRGEN_ERR_MISALIGNED_2);
        EXPECT_EQ(rig.addressGen->CheckAlignment(&dword, error), skip);
        EXPECT_EQ(error, skip ? 0 : ADDRGEN_ERR_MISALIGNED_4);
        EXPECT_TRUE(rig.addressGen->CheckAlignment(&byte, error));
    }
    // The image's own flag (bit 16 of its code-generation options) asks for the same.
    armtest::Rig thumb(armtest::Core::Thumb2);
    // SetSkipDataAlignCheck is not called on this rig, so the odd INT address is accepted on the
    // strength of the image's option alone.
    ASSERT_TRUE(thumb.image.HasOptionFlag(CImgFile::CO_SKIP_DATA_ALIGNMENT_CHECK));
    CPlcVar word(L"w", L"INT");
    word.GetAddr().SetAbsoluteAddress(0x20000001);
    int error = 0;
    EXPECT_TRUE(thumb.addressGen->CheckAlignment(&word, error));
}

TEST(Layout, Thumb2BitsAreReachedThroughTheBitBandAlias)
{
    armtest::Rig rig(armtest::Core::Thumb2);
    ASSERT_TRUE(rig.addressGen->HasBitArea());
    armtest::Rig arm(armtest::Core::Arm32);
    EXPECT_FALSE(arm.addressGen->HasBitArea());

    // The bits are handed out in the order of the GetBitAddr calls: a gets bit 0, b bit 1 and the
    // ten flags bits 2 to 11. The distances checked below depend on that order.
    CPlcVar a(L"a", L"BOOL"), b(L"b", L"BOOL"), flags(L"flags", L"BOOL");
    flags.SetDims(CVarDims(10));
    ASSERT_TRUE(rig.addressGen->GetBitAddr(&a));
    ASSERT_TRUE(rig.addressGen->GetBitAddr(&b));
    ASSERT_TRUE(rig.addressGen->GetBitAddr(&flags));
    // Returns the address through which one element is accessed. Each bit must come back as a
    // whole 1-byte item, with no bit number left for the caller to mask.
    auto alias = [&](const CPlcVar& v, int elem) {
        unsigned long address = 0, size = 0, mask = 0;
        long offset = 0;
        int bit = 0;
        bool whole = false, stack = false;
        EXPECT_TRUE(rig.addressGen->GetDataAddress(&v, elem, address, offset, size, bit, whole, stack, mask));
        EXPECT_EQ(size, 1u);
        EXPECT_TRUE(whole);
        return address;
    };
    const unsigned long bitBase = rig.image.GetTargetInfo().t.addrBitVar;
    // Each byte of the bit-band region covers 32 bytes of alias, 4 per bit, starting at 0x22000000
    // for 0x20000000. Bit 0 of 0x20000001 would be at 0x22000020.
    EXPECT_EQ(alias(a, 0), 0x22000000ul + 32 * (bitBase - 0x20000000ul));
    EXPECT_EQ(alias(b, 0) - alias(a, 0), 4u);
    // flags starts at bit 2; its element 6 is bit 0 of the next byte, element 14 would be one more byte on.
    EXPECT_EQ(alias(flags, 6) - alias(a, 0), 32u);
    // Neighbouring elements stay 4 bytes apart after the step into the next byte.
    EXPECT_EQ(alias(flags, 7) - alias(flags, 6), 4u);
    // A BOOL in the bit area has no size in bytes, and -1 reports that.
    EXPECT_EQ(rig.addressGen->GetDataSize(&a), -1);
    // One byte further on is eight bits of 4 alias bytes each, hence 32.
    EXPECT_EQ(CARMThumb2AddressGen::BitBandAlias(0x20000001, 0) - CARMThumb2AddressGen::BitBandAlias(0x20000000, 0),
              32u);
}
