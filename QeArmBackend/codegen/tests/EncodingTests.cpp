// Every line form the generator writes through its per-core operations gives, on both cores, the bytes
// llvm-mc gives for the same line in unified syntax.
#include <gtest/gtest.h>

#include <functional>

#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"

namespace {

using armtest::Core;

// Runs the operations and judges every line they assembled.
void JudgeLines(Core core, const std::vector<std::pair<const char*, std::function<bool(CARMCodeGen&)>>>& ops)
{
    // The skip leaves only this function, not the test that called it, so both callers make this
    // call their last statement.
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    armtest::Rig rig(core);
    // The address comes from the number of records the image already holds: a count of 2 gives
    // 0x1080. The routines are registered before any operation runs, because the ARM32 divisions
    // call them by name.
    for (const char* routine : {"_do_int_div", "_do_uint_div", "_do_mod"})
        rig.AddFirmware(routine, 0x1000 + 0x40 * std::uint32_t(rig.image.GetFunctionRecs().size()));
    std::vector<armtest::Line> lines;
    std::vector<std::string> origin;
    // The lines are taken after each operation, so origin[i] names the operation that wrote
    // lines[i]. A failed operation is reported and the remaining ones still run.
    for (const auto& [what, op] : ops) {
        EXPECT_TRUE(op(*rig.generator)) << what << "\n" << rig.Messages();
        for (auto& line : rig.Take()) {
            lines.push_back(line);
            origin.push_back(what);
        }
    }
    // The lower bound keeps a run that compared hardly any lines from passing.
    EXPECT_GT(armtest::ExpectLlvmAgrees(core, lines, origin), 60);
}

// Builds the list without emitting anything: JudgeLines later calls the entries in order on its
// own generator. The lambdas therefore capture by value, since the locals here are gone by then.
std::vector<std::pair<const char*, std::function<bool(CARMCodeGen&)>>> CommonOperations(Core core)
{
    std::vector<std::pair<const char*, std::function<bool(CARMCodeGen&)>>> ops;
    // The loop below takes growing prefixes of this list, from {4} up to all nine registers, so lr
    // appears only in the longest one.
    const std::vector<int> all = {4, 5, 6, 7, 8, 9, 10, 11, ArmLr};
    for (std::size_t n = 1; n <= all.size(); ++n) {
        const std::vector<int> regs(all.begin(), all.begin() + long(n));
        ops.push_back({"push", [regs](CARMCodeGen& g) { return g.PushMultipleRegisters(regs); }});
        ops.push_back({"pop", [regs](CARMCodeGen& g) { return g.PopMultipleRegisters(regs); }});
    }
    // All sizes are multiples of 8. They include values that no single ARM immediate (eight bits,
    // rotated) can hold: 4104 is 0x1008, with set bits ten places apart, and 65528 is 0xFFF8, with
    // thirteen in a row.
    for (int size : {8, 16, 248, 256, 1016, 1024, 4096, 4104, 65528}) {
        ops.push_back({"frame", [size](CARMCodeGen& g) { return g.CreateParameterFrame(size); }});
        ops.push_back({"frame release", [size](CARMCodeGen& g) { return g.DestroyParameterFrame(size); }});
    }
    ops.push_back({"call", [](CARMCodeGen& g) { return g.CallSubroutine(); }});
    ops.push_back({"return", [](CARMCodeGen& g) { return g.ReturnFromSubroutine(); }});
    for (auto shift : {&CARMCodeGen::DoLSL, &CARMCodeGen::DoLSR, &CARMCodeGen::DoASR, &CARMCodeGen::DoROR}) {
        ops.push_back({"shift", [shift](CARMCodeGen& g) { return (g.*shift)(L"r0", L"r0", L"r1"); }});
        ops.push_back({"shift", [shift](CARMCodeGen& g) { return (g.*shift)(L"r2", L"r3", L"r1"); }});
    }
    ops.push_back(
        {"sign extend", [](CARMCodeGen& g) { return g.SignExtend8(L"r0", L"r1") && g.SignExtend16(L"r2", L"r2"); }});
    ops.push_back(
        {"ldm", [](CARMCodeGen& g) { return g.DoLDM(L"r12", L"r0", L"r1") && g.DoLDM(L"r7", L"r2", L"r3"); }});
    ops.push_back(
        {"stm", [](CARMCodeGen& g) { return g.DoSTM(L"r12", L"r0", L"r1") && g.DoSTM(L"r7", L"r2", L"r3"); }});
    ops.push_back({"branch", [](CARMCodeGen& g) { return g.DoBranch(L"b", 0x100) && g.DoBranch(L"b", -0x100); }});
    ops.push_back({"pc-relative", [](CARMCodeGen& g) {
                       // Read when the operation runs, as the address depends on what was emitted
                       // before. The second load sits behind the first, so its target is a little
                       // more than 0x40 back.
                       const unsigned long here = g.GetAssembler()->GetAddr();
                       return g.LoadAddressRelativeToPc(0, here + 0x40) && g.LoadAddressRelativeToPc(3, here - 0x40);
                   }});
    ops.push_back({"address", [](CARMCodeGen& g) {
                       return g.LoadAddressInReg(g.GetAdrCallReg(), 0x12345678) &&
                              g.LoadAddressInReg(g.GetTmpReg(), 0x00200000) && g.LoadAddressInReg(0, 0x80);
                   }});
    // These emit stores: the constant goes to the memory that the temporary register points to.
    ops.push_back({"store constants", [](CARMCodeGen& g) {
                       return g.Load16bitIntegerInTmp(0x1234) && g.Load32bitIntegerInTmp(0x12345678) &&
                              g.Load32bitIntegerInTmp(0xFFFF);
                   }});
    ops.push_back({"preserve", [](CARMCodeGen& g) {
                       return g.PreserveRegisters() && g.RestoreRegisters() && g.InitFunctionPreserveRegisters() &&
                              g.EndFunctionRestoreRegisters();
                   }});
    (void)core;
    return ops;
}

// The value is 64 bits wide so that 0xFF000000 as an unsigned constant and -1 as a signed one stay
// distinct.
struct Constant {
    std::int64_t value;
    int type;
    int bits;
};

// Jumps to a label with an address, both directions, with and without condition.
bool Jumps(CARMCodeGen& g)
{
    CPlcLabel label(L"l");
    CPlcOprRef operand(&label);
    CPlcInstr instr(L"JMPC", OPT_JMP, false, true);
    g.SetCurrentInstr(&instr);
    g.SetAccumulatorType(TYVAR_BOOL);
    bool ok = true;
    const unsigned long here = g.GetAssembler()->GetAddr();
    // The addresses are all measured from the first jump, so the later jumps have slightly
    // different distances to cover.
    for (long distance : {-0x1000l, 0x40l, 0x2000l}) {
        label.SetCodeAddress(here + distance);
        // The old result comes last in the chain; in front, one failure would keep the jumps of
        // the following distances from being emitted.
        ok = g.DoJmp(&operand, false, false) && g.DoJmp(&operand, true, false) && g.DoJmp(&operand, true, true) && ok;
    }
    // The instruction is a local variable, so the generator must not keep its address after the
    // return.
    g.SetCurrentInstr(nullptr);
    return ok;
}

} // namespace

TEST(Encodings, Arm32LinesEqualLlvm)
{
    auto ops = CommonOperations(Core::Arm32);
    // Each value, or its complement, is made of at most two rotated bytes, so it can be loaded
    // without constant space. 0x3FC00 is 255 << 10, a single one.
    const Constant constants[] = {
        {0x1234, TYVAR_UINT, 16},      {0xFF00, TYVAR_UINT, 16}, {-2, TYVAR_INT, 16},       {-0x10002, TYVAR_DINT, 32},
        {255, TYVAR_BYTE, 8},          {-128, TYVAR_SINT, 8},    {1, TYVAR_BOOL, 1},        {0, TYVAR_DINT, 32},
        {0xFF000000, TYVAR_UDINT, 32}, {-1, TYVAR_DINT, 32},     {0x10001, TYVAR_DINT, 32}, {0x3FC00, TYVAR_UDINT, 32},
    };
    for (const Constant& c : constants)
        ops.push_back({"LoadConst", [c](CARMCodeGen& g) { return g.LoadConst(c.value, c.type, c.bits, 0); }});
    ops.push_back({"jumps", Jumps});
    ops.push_back({"division", [](CARMCodeGen& g) { return g.DoIntDiv() && g.DoUIntDiv(); }});
    JudgeLines(Core::Arm32, ops);
}

TEST(Encodings, Thumb2LinesEqualLlvm)
{
    auto ops = CommonOperations(Core::Thumb2);
    const Constant constants[] = {
        {0x00FF00FF, TYVAR_UDINT, 32}, {255, TYVAR_INT, 16}, {-1, TYVAR_DINT, 32},
        {0x10000, TYVAR_DINT, 32},     {0, TYVAR_BOOL, 1},
    };
    for (const Constant& c : constants)
        ops.push_back({"LoadConst", [c](CARMCodeGen& g) { return g.LoadConst(c.value, c.type, c.bits, 0); }});
    ops.push_back({"jumps", Jumps});
    ops.push_back({"division", [](CARMCodeGen& g) {
                       return g.DoIntDiv() && g.DoUIntDiv() && g.CallModFunction() && g.CallUIntModFunction();
                   }});
    // Stays behind the division entry: the subroutines are placed after the code that calls them,
    // and only then can the calls get their distances.
    ops.push_back(
        {"remainder subroutines", [](CARMCodeGen& g) { return g.GenerateSubRoutines() && g.GenerateAsmUnresolved(); }});
    JudgeLines(Core::Thumb2, ops);
}

TEST(Encodings, ConstantsSplitAsTheCoreAllows)
{
    CARM32CodeGen arm;
    CARM32CodeGen::Chunk c[2];
    // The rotation is to the right and stored halved. 141 rotated by 30 is 141 << 2 = 0x234, and 1
    // rotated by 20 is 0x1000; together they give 0x1234.
    ASSERT_EQ(CARM32CodeGen::SplitImmediate(0x1234, c), 2);
    EXPECT_EQ(c[0].value, 141u);
    EXPECT_EQ(c[0].halfRotation, 15);
    EXPECT_EQ(c[1].value, 1u);
    EXPECT_EQ(c[1].halfRotation, 10);
    ASSERT_EQ(CARM32CodeGen::SplitImmediate(0xFF00, c), 1);
    EXPECT_EQ(c[0].value, 255u);
    EXPECT_EQ(c[0].halfRotation, 12);
    // Both need three rotated bytes, one more than a two-line load can supply: 0x10101 has bits 0,
    // 8 and 16 set.
    for (std::int64_t v : {0x12345, 0x10101})
        EXPECT_TRUE(arm.IsConstSpaceAllocRequired(v, TYVAR_DINT, false)) << v;
    for (std::int64_t v : {0x1234, -2, -0x10002, 255})
        EXPECT_FALSE(arm.IsConstSpaceAllocRequired(v, TYVAR_DINT, false)) << v;
    // A REAL type or a true last argument asks for constant space even for 1, which would fit an
    // immediate.
    EXPECT_TRUE(arm.IsConstSpaceAllocRequired(1, TYVAR_REAL, false));
    EXPECT_TRUE(arm.IsConstSpaceAllocRequired(1, TYVAR_DINT, true));
    EXPECT_EQ(arm.EncodeImmediate(200), L"#200, 0");
    // 1020 is 255 << 2, a right rotation by 30, written as its half.
    EXPECT_EQ(arm.EncodeImmediate(1020), L"#255, 15");

    CARMThumb2CodeGen thumb;
    // Thumb-2 has an immediate form that repeats one byte in both halfwords, which covers
    // 0x00FF00FF; 0x12345 fits none of its patterns.
    EXPECT_FALSE(thumb.IsConstSpaceAllocRequired(0x00FF00FF, TYVAR_UDINT, false));
    EXPECT_TRUE(thumb.IsConstSpaceAllocRequired(0x12345, TYVAR_UDINT, false));
    EXPECT_TRUE(thumb.IsConstSpaceAllocRequired(1, TYVAR_STRING, false));
    EXPECT_EQ(thumb.EncodeImmediate(1000), L"#1000");

    // The examples as text: two lines for 0x1234, one mvn for -2, mvn and sub for -0x10002, one Thumb-2 mov.
    armtest::Rig a(Core::Arm32);
    ASSERT_TRUE(a.generator->LoadConst(0x1234, TYVAR_UINT, 16, 0));
    ASSERT_TRUE(a.generator->LoadConst(-2, TYVAR_INT, 16, 0));
    ASSERT_TRUE(a.generator->LoadConst(-0x10002, TYVAR_DINT, 32, 0));
    std::vector<std::string> texts;
    for (const auto& line : a.Take())
        texts.push_back(line.text);
    // Two-line loads build the first part in r1, so they overwrite it. For -0x10002 the mvn of 1
    // rotated by 16 gives 0xFFFEFFFF, and subtracting 1 gives 0xFFFEFFFE.
    EXPECT_EQ(texts, (std::vector<std::string>{"mov r1, #141, 15", "orr r0, r1, #1, 10", "mvn r0, #1, 0",
                                               "mvn r1, #1, 8", "sub r0, r1, #1, 0"}));
    armtest::Rig t(Core::Thumb2);
    ASSERT_TRUE(t.generator->LoadConst(0x00FF00FF, TYVAR_UDINT, 32, 0));
    // Stops the test here when the count is wrong, before the next line indexes the list. 16711935
    // is 0x00FF00FF in decimal.
    ASSERT_EQ(t.lines.size(), 1u);
    EXPECT_EQ(t.lines[0].text, "mov r0, #16711935");
}
