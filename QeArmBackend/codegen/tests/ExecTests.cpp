// The per-core operations run in an ARM emulator and give what the host's C++ arithmetic gives.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <optional>

#include "ArmExec.h"
#include "ArmRig.h"
#include "QeArmBackend/codegen/ARMRealDebug.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"

namespace {

using armtest::Core;

armexec::Core ExecCore(Core core)
{
    return core == Core::Thumb2  ? armexec::Core::Thumb2
           : core == Core::Arm32 ? armexec::Core::Arm32
                                 : armexec::Core::Arm32Vfp;
}

// Blocks of generated code, each ending in a return, run in one emulator.
struct Exec {
    explicit Exec(Core c) : rig(c), machine(ExecCore(c)) {}

    CARMCodeGen& Gen() { return *rig.generator; }
    // Emits a block (with lr saved around calls when asked) and returns its address.
    std::uint32_t Block(const std::function<bool(CARMCodeGen&)>& emit, bool calls = false)
    {
        const auto address = std::uint32_t(rig.Asm().GetAddr());
        if (calls) {
            EXPECT_TRUE(Gen().PushMultipleRegisters({4, ArmLr}));
        }
        EXPECT_TRUE(emit(Gen())) << rig.Messages();
        if (calls) {
            EXPECT_TRUE(Gen().PopMultipleRegisters({4, ArmLr}));
        }
        EXPECT_TRUE(Gen().ReturnFromSubroutine());
        // The block's literals follow its return.
        EXPECT_TRUE(Gen().WritePointerTable());
        return address;
    }
    // The program of a debug patch hooked at `hook` over the displaced `text`: its entry, or nothing when the
    // generator refuses it (the messages then tell why).
    std::optional<std::uint32_t> Patch(std::uint32_t hook, const std::wstring& text)
    {
        Gen().InitPatch(hook, text, L"", rig.image.GetCodeAreaAddress());
        const auto entry = std::uint32_t(rig.Asm().GetAddr());
        if (!Gen().InitProgram(entry, -1, TYVAR_DINT, true) ||
            !Gen().EndProgram(rig.Asm().GetAddr(), -1, TYVAR_DINT, true))
            return std::nullopt;
        return entry;
    }
    // Loads the code into the emulator (after the last block).
    void Load()
    {
        // Literal pools lie in the code area, the lines in the assembler's buffer.
        ASSERT_TRUE(armtest::LoadInto(rig, machine));
    }
    std::uint32_t Run(std::uint32_t entry, std::initializer_list<std::pair<int, std::uint32_t>> regs, int result = 0)
    {
        for (const auto& [reg, value] : regs)
            machine.SetReg(reg, value);
        const auto r = machine.Call(entry);
        EXPECT_TRUE(r.returned) << r.error;
        EXPECT_EQ(machine.Reg(13), armexec::Machine::kStackTop);
        return machine.Reg(result);
    }

    armtest::Rig rig;
    armexec::Machine machine;
};

const Core kCores[] = {Core::Arm32, Core::Arm32Vfp, Core::Thumb2};

} // namespace

TEST(Executed, LoadConstGivesEveryValueThatNeedsNoConstantSpace)
{
    struct Constant {
        std::int64_t value;
        int type;
        int bits;
    };
    std::vector<Constant> constants = {
        {0x1234, TYVAR_UINT, 16},   {0xFF00, TYVAR_UINT, 16},      {-2, TYVAR_INT, 16},
        {-0x10002, TYVAR_DINT, 32}, {0x00FF00FF, TYVAR_UDINT, 32}, {255, TYVAR_BYTE, 8},
        {-128, TYVAR_SINT, 8},      {127, TYVAR_SINT, 8},          {1, TYVAR_BOOL, 1},
        {0, TYVAR_DINT, 32},        {-1, TYVAR_DINT, 32},          {0x7FFF, TYVAR_INT, 16},
        {-32768, TYVAR_INT, 16},    {0xFFFF, TYVAR_UINT, 16},      {0xFF000000, TYVAR_UDINT, 32},
        {0x10001, TYVAR_DINT, 32},  {0x12345, TYVAR_DINT, 32},     {INT_MIN, TYVAR_DINT, 32},
        {INT_MAX, TYVAR_DINT, 32},  {0xAB00AB00, TYVAR_DWORD, 32},
    };
    // And a spread of others: each core must load what it says it can.
    std::uint32_t x = 0x9E3779B9;
    for (int i = 0; i < 60; ++i) {
        x = x * 1664525u + 1013904223u;
        const std::uint32_t v = x >> (x % 24);
        constants.push_back({std::int32_t(v), TYVAR_DINT, 32});
        constants.push_back({v & 0xFFFF, TYVAR_UINT, 16});
    }
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        Exec exec(core);
        std::vector<std::pair<std::uint32_t, Constant>> blocks;
        for (const Constant& c : constants)
            if (!exec.Gen().IsConstSpaceAllocRequired(c.value, c.type, false))
                blocks.push_back(
                    {exec.Block([&c](CARMCodeGen& g) { return g.LoadConst(c.value, c.type, c.bits, 0); }), c});
        EXPECT_GT(blocks.size(), 20u);
        exec.Load();
        for (const auto& [entry, c] : blocks)
            EXPECT_EQ(exec.Run(entry, {{0, 0xDEADBEEF}, {1, 0xDEADBEEF}}), std::uint32_t(c.value)) << c.value;
    }
    // The examples that need constant space.
    CARM32CodeGen arm;
    CARMThumb2CodeGen thumb;
    EXPECT_TRUE(arm.IsConstSpaceAllocRequired(0x12345, TYVAR_DINT, false));
    EXPECT_TRUE(thumb.IsConstSpaceAllocRequired(0x12345, TYVAR_DINT, false));
}

TEST(Executed, ShiftsAndSignExtensions)
{
    const std::uint32_t values[] = {0x80000001, 0x12345678, 0xFFFFFFFF, 1, 0x7FFFFFFF};
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        Exec exec(core);
        const std::uint32_t lsl = exec.Block([](CARMCodeGen& g) { return g.DoLSL(L"r0", L"r0", L"r1"); });
        const std::uint32_t lsr = exec.Block([](CARMCodeGen& g) { return g.DoLSR(L"r2", L"r0", L"r1"); });
        const std::uint32_t asr = exec.Block([](CARMCodeGen& g) { return g.DoASR(L"r0", L"r0", L"r1"); });
        const std::uint32_t ror = exec.Block([](CARMCodeGen& g) { return g.DoROR(L"r0", L"r0", L"r1"); });
        const std::uint32_t ror2 = exec.Block([](CARMCodeGen& g) { return g.DoROR(L"r2", L"r0", L"r1"); });
        const std::uint32_t sx8 = exec.Block([](CARMCodeGen& g) { return g.SignExtend8(L"r0", L"r0"); });
        const std::uint32_t sx16 = exec.Block([](CARMCodeGen& g) { return g.SignExtend16(L"r2", L"r0"); });
        exec.Load();
        for (std::uint32_t v : values)
            for (std::uint32_t n = 0; n < 32; ++n) {
                SCOPED_TRACE(testing::Message() << std::hex << v << " by " << std::dec << n);
                EXPECT_EQ(exec.Run(lsl, {{0, v}, {1, n}}), v << n);
                EXPECT_EQ(exec.Run(lsr, {{0, v}, {1, n}}, 2), v >> n);
                EXPECT_EQ(exec.Run(asr, {{0, v}, {1, n}}), std::uint32_t(std::int32_t(v) >> n));
                const std::uint32_t rotated = n == 0 ? v : (v >> n) | (v << (32 - n));
                EXPECT_EQ(exec.Run(ror, {{0, v}, {1, n}}), rotated);
                EXPECT_EQ(exec.Run(ror2, {{0, v}, {1, n}}, 2), rotated);
            }
        for (std::uint32_t v : {0x7Fu, 0x80u, 0xFFu, 0x1234FF80u, 0x8000u, 0x7FFFu, 0xFFFF8000u, 0u}) {
            EXPECT_EQ(exec.Run(sx8, {{0, v}}), std::uint32_t(std::int32_t(std::int8_t(v & 0xFF)))) << v;
            EXPECT_EQ(exec.Run(sx16, {{0, v}}, 2), std::uint32_t(std::int32_t(std::int16_t(v & 0xFFFF)))) << v;
        }
    }
}

TEST(Executed, DivisionAndRemainder)
{
    const std::pair<std::int32_t, std::int32_t> pairs[] = {
        {7, 2},        {-7, 2},      {7, -2}, {-7, -2}, {INT_MIN + 1, 7}, {INT_MAX, -3},      {123456789, 1000},
        {-1, INT_MAX}, {INT_MIN, 3}, {0, 5},  {5, 7},   {-5, 7},          {INT_MIN, INT_MAX}, {1000000007, -65536},
    };
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        Exec exec(core);
        // ARM32 divides in firmware routines; they follow C++ here.
        struct Routine {
            const char* name;
            std::uint32_t address;
            std::function<std::uint32_t(std::uint32_t, std::uint32_t)> apply;
        };
        const Routine routines[] = {
            {"_do_int_div", 0x3000,
             [](std::uint32_t a, std::uint32_t b) { return std::uint32_t(std::int32_t(a) / std::int32_t(b)); }},
            {"_do_uint_div", 0x3040, [](std::uint32_t a, std::uint32_t b) { return a / b; }},
            {"_do_mod", 0x3080,
             [](std::uint32_t a, std::uint32_t b) { return std::uint32_t(std::int32_t(a) % std::int32_t(b)); }},
            {"_do_uint_mod", 0x30C0, [](std::uint32_t a, std::uint32_t b) { return a % b; }},
        };
        if (core != Core::Thumb2)
            for (const Routine& r : routines) {
                exec.rig.AddFirmware(r.name, r.address);
                exec.machine.AddRoutine(
                    r.address, [apply = r.apply](armexec::Machine& m) { m.SetReg(0, apply(m.Reg(0), m.Reg(1))); });
            }
        const std::uint32_t div = exec.Block([](CARMCodeGen& g) { return g.DoIntDiv(); }, true);
        const std::uint32_t udiv = exec.Block([](CARMCodeGen& g) { return g.DoUIntDiv(); }, true);
        const std::uint32_t mod = exec.Block([](CARMCodeGen& g) { return g.CallModFunction(); }, true);
        const std::uint32_t umod = exec.Block([](CARMCodeGen& g) { return g.CallUIntModFunction(); }, true);
        if (core == Core::Thumb2) {
            // The remainder subroutines go behind the code; the calls then learn their distance.
            exec.rig.addressGen->SetCurrentCodeAddr(exec.rig.Asm().GetAddr());
            ASSERT_TRUE(exec.Gen().GenerateSubRoutines());
            ASSERT_TRUE(exec.Gen().GenerateAsmUnresolved()) << exec.rig.Messages();
            EXPECT_NE(static_cast<CARMThumb2CodeGen&>(exec.Gen()).GetModAddress(), -1);
        }
        exec.Load();
        for (const auto& [a, b] : pairs) {
            SCOPED_TRACE(testing::Message() << a << ", " << b);
            const auto ua = std::uint32_t(a), ub = std::uint32_t(b);
            EXPECT_EQ(exec.Run(div, {{0, ua}, {1, ub}}), std::uint32_t(a / b));
            EXPECT_EQ(exec.Run(udiv, {{0, ua}, {1, ub}}), ua / ub);
            EXPECT_EQ(exec.Run(mod, {{0, ua}, {1, ub}}), std::uint32_t(a % b));
            EXPECT_EQ(exec.Run(umod, {{0, ua}, {1, ub}}), ua % ub);
        }
    }
}

TEST(Executed, StoresOfConstantsAndAddressLoads)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        Exec exec(core);
        const std::uint32_t data = exec.rig.image.GetTargetInfo().t.addrAutoVar;
        const std::uint32_t store16 = exec.Block([](CARMCodeGen& g) { return g.Load16bitIntegerInTmp(0xBEEF); });
        const std::uint32_t store32 = exec.Block([](CARMCodeGen& g) { return g.Load32bitIntegerInTmp(0x12345678); });
        const std::uint32_t address = exec.Block([](CARMCodeGen& g) { return g.LoadAddressInReg(0, 0x80402010); });
        std::uint32_t near = 0;
        const std::uint32_t relative = exec.Block([&near](CARMCodeGen& g) {
            near = std::uint32_t(g.GetAssembler()->GetAddr()) + 0x30;
            return g.LoadAddressRelativeToPc(2, near);
        });
        const std::uint32_t pair =
            exec.Block([](CARMCodeGen& g) { return g.DoSTM(L"r12", L"r0", L"r1") && g.DoLDM(L"r12", L"r2", L"r3"); });
        exec.Load();
        const int tmp = exec.Gen().GetTmpReg();
        exec.Run(store16, {{tmp, data}});
        exec.Run(store32, {{tmp, data + 4}});
        EXPECT_EQ(exec.machine.Read32(data), 0xBEEFu);
        EXPECT_EQ(exec.machine.Read32(data + 4), 0x12345678u);
        EXPECT_EQ(exec.Run(address, {}), 0x80402010u);
        EXPECT_EQ(exec.Run(relative, {}, 2), near);
        exec.Run(pair, {{12, data + 8}, {0, 0x11111111}, {1, 0x22222222}});
        EXPECT_EQ(exec.machine.Reg(2), 0x11111111u);
        EXPECT_EQ(exec.machine.Reg(3), 0x22222222u);
        EXPECT_EQ(exec.machine.Reg(12), data + 8) << "the base register stays";
    }
}

TEST(Executed, ProgramEntryKeepsTheAccumulatorOfTheCode)
{
    // A program entered with a save address keeps the accumulator there and brings it back at its end.
    struct Case {
        int type;
        std::uint32_t in, out;
    };
    const Case cases[] = {
        {TYVAR_DINT, 0x12345678, 0x12345678}, {TYVAR_INT, 0x12345678, 0x5678}, {TYVAR_BOOL, 0x101, 1}};
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        Exec exec(core);
        const std::uint32_t save = exec.rig.image.GetTargetInfo().t.addrAutoVar + 0x40;
        std::vector<std::uint32_t> entries;
        for (const Case& c : cases)
            entries.push_back(exec.Block([&](CARMCodeGen& g) {
                const unsigned long at = g.GetAssembler()->GetAddr();
                bool ok = g.InitProgram(at, long(save), c.type, true);
                ok = g.LoadConst(7, TYVAR_DINT, 32, 0) && ok;
                return g.EndProgram(g.GetAssembler()->GetAddr(), long(save), c.type, true) && ok;
            }));
        exec.Load();
        for (std::size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(exec.Run(entries[i], {{0, cases[i].in}}), cases[i].out) << i;
    }
}

TEST(Executed, PatchRunsTheDisplacedInstructionsAndBranchesBack)
{
    // A debug patch ends by running the instructions its hook displaced ("pc" read through a free
    // register) and branching back behind them, where the hooked code goes on.
    Exec exec(Core::Arm32);
    const std::uint32_t hook = exec.rig.image.GetCodeAreaAddress() + 0x1000;
    const std::optional<std::uint32_t> patch = exec.Patch(hook, L"add r0, r0, #1\nmov r1, pc");
    ASSERT_TRUE(patch.has_value()) << exec.rig.Messages();
    const std::uint32_t entry = *patch;
    exec.Load();
    // Behind the displaced instructions: a return to the caller.
    const std::uint32_t ret = 0xE1A0F00E; // mov pc, lr
    exec.machine.Write32(hook + 8, ret);
    EXPECT_EQ(exec.Run(entry, {{0, 41}}), 42u);
    // The displaced "mov r1, pc" read pc as it would have at hook + 4.
    EXPECT_EQ(exec.machine.Reg(1), hook + 4 + 8);
}

// The readers of pc a patch may displace, each run with the pc of its place at the hook while r1 to r3 hold
// values of the hooked code: pc into a register (Thumb-2 at an address that is not a multiple of 4), pc plus
// or minus an offset, loads at both signs of offset, and an addition that also reads its destination.
TEST(Executed, PatchRunsPcReadersWithThePcOfTheirPlace)
{
    struct Expect {
        int reg;
        bool loaded;         // the tagged word at hook + offset, else the address hook + offset
        std::int32_t offset; // from the hook
    };
    struct Case {
        Core core;
        std::uint32_t at; // hook address from the code area's start
        const wchar_t* text;
        std::uint32_t back;              // behind the displaced lines: a return
        std::vector<std::int32_t> words; // where the loads find their tagged words
        std::vector<Expect> regs;
        std::int32_t r0; // 41 in plus the pc read, less the hook address
    };
    const std::uint32_t tag = 0xC0DE0000;
    const Case cases[] = {
        {Core::Arm32,
         0x1000,
         L"sub  r4, pc, #+0x10\nldr r5, [pc, #-8]\nldr r6, [pc, #+8]\nadd r0, r0, pc\nmov r7, pc",
         20,
         {4, 24},
         {{4, false, 8 - 16}, {5, true, 4}, {6, true, 24}, {7, false, 24}},
         41 + 20},
        // (The assembler takes the load's wide form here.)
        {Core::Thumb2,
         0x1002,
         L"mov r4, pc\nldr r5, [pc, #4]\nadd r0, pc",
         8,
         {10},
         {{4, false, 4}, {5, true, 10}},
         41 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(armtest::CoreName(c.core));
        Exec exec(c.core);
        const std::uint32_t hook = exec.rig.image.GetCodeAreaAddress() + c.at;
        const std::optional<std::uint32_t> patch = exec.Patch(hook, c.text);
        ASSERT_TRUE(patch.has_value()) << exec.rig.Messages();
        const std::uint32_t entry = *patch;
        exec.Load();
        for (std::int32_t offset : c.words)
            exec.machine.Write32(hook + std::uint32_t(offset), tag | std::uint32_t(offset));
        if (c.core == Core::Thumb2) {
            const std::uint16_t bx = 0x4770; // bx lr
            exec.machine.Write(hook + c.back, &bx, 2);
        } else {
            exec.machine.Write32(hook + c.back, 0xE1A0F00E); // mov pc, lr
        }
        exec.Run(entry, {{0, 41}, {1, 0x100}, {2, 0x200}, {3, 0x300}});
        EXPECT_EQ(std::int32_t(exec.machine.Reg(0) - hook), c.r0);
        for (const Expect& e : c.regs)
            EXPECT_EQ(exec.machine.Reg(e.reg),
                      e.loaded ? tag | std::uint32_t(e.offset) : hook + std::uint32_t(e.offset))
                << "r" << e.reg;
        EXPECT_EQ(exec.machine.Reg(1), 0x100u);
        EXPECT_EQ(exec.machine.Reg(2), 0x200u);
        EXPECT_EQ(exec.machine.Reg(3), 0x300u);
    }
    // A line that reads and writes pc has no place in a patch.
    Exec exec(Core::Arm32);
    EXPECT_FALSE(exec.Patch(exec.rig.image.GetCodeAreaAddress() + 0x1000, L"add pc, pc, r0").has_value());
}

// A displaced branch by distance goes where it went from the hooked place, near the patch or (Thumb-2,
// conditional, beyond its 1 MiB reach) far from it; not taken, the patch goes on with the next line.
TEST(Executed, PatchTakesDisplacedBranchesToTheirTargets)
{
    struct Case {
        Core core;
        std::uint32_t at; // hook address from the code area's start
        const wchar_t* text;
        std::uint32_t target; // of the branch, from the hook: r0 = 7 and a return
    };
    const Case cases[] = {
        {Core::Arm32, 0x1000, L"cmp r0, #0\nbeq #0x0000F8\nadd r0, r0, #1", 0x104},
        {Core::Thumb2, 0x1000, L"cmp r0, #0\nbeq.w #252\nadds r0, #1", 258},
        {Core::Thumb2, 0x200000, L"cmp r0, #0\nbeq.w #252\nadds r0, #1", 258},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << armtest::CoreName(c.core) << " hook at +0x" << std::hex << c.at);
        Exec exec(c.core);
        const std::uint32_t hook = exec.rig.image.GetCodeAreaAddress() + c.at;
        const std::optional<std::uint32_t> patch = exec.Patch(hook, c.text);
        ASSERT_TRUE(patch.has_value()) << exec.rig.Messages();
        const std::uint32_t entry = *patch;
        exec.Load();
        exec.machine.Map(hook & ~0xFFFu, 0x1000);
        // Behind the displaced lines, as the assembler makes them: a return.
        const auto back = std::uint32_t(
            qe::arm::AssembleAt(c.core == Core::Thumb2 ? qe::arm::Core::Thumb2 : qe::arm::Core::Arm32, hook, c.text)
                .size());
        if (c.core == Core::Thumb2) {
            const std::uint16_t ret[] = {0x4770}, taken[] = {0x2007, 0x4770}; // bx lr; movs r0, #7
            exec.machine.Write(hook + back, ret, sizeof ret);
            exec.machine.Write(hook + c.target, taken, sizeof taken);
        } else {
            exec.machine.Write32(hook + back, 0xE1A0F00E);     // mov pc, lr
            exec.machine.Write32(hook + c.target, 0xE3A00007); // mov r0, #7
            exec.machine.Write32(hook + c.target + 4, 0xE1A0F00E);
        }
        EXPECT_EQ(exec.Run(entry, {{0, 0}}), 7u) << "taken";
        EXPECT_EQ(exec.Run(entry, {{0, 5}}), 6u) << "not taken";
    }
}

TEST(Executed, FirmwareParametersSurviveTheRoutinesThatEvaluateOthers)
{
    // MIX(a, b, c) takes its parameters in r0..r2; b is a REAL converted by a routine, which may change
    // r1 to r3 (the stub does), after c has been evaluated.
    for (Core core : {Core::Arm32, Core::Thumb2}) {
        SCOPED_TRACE(armtest::CoreName(core));
        Exec exec(core);
        exec.rig.AddFirmware("_float_to_int", 0x3000);
        exec.rig.AddFirmware("MIX", 0x3040);
        exec.machine.AddRoutine(0x3000, [](armexec::Machine& m) {
            float f;
            const std::uint32_t bits = m.Reg(0);
            std::memcpy(&f, &bits, 4);
            m.SetReg(0, std::uint32_t(std::int32_t(f)));
            for (int r = 1; r <= 3; ++r)
                m.SetReg(r, 0xDEAD0000u + std::uint32_t(r));
        });
        exec.machine.AddRoutine(0x3040,
                                [](armexec::Machine& m) { m.SetReg(0, m.Reg(0) + 100 * m.Reg(1) + 10000 * m.Reg(2)); });
        CPlcFunction mix(L"MIX", TYSRC_EMBEDDED);
        for (const wchar_t* name : {L"a", L"b", L"c"})
            mix.AddVariable(new CPlcVar(name, L"DINT"), PLCVARLIST_INPUT);
        mix.SetReturnType(L"DINT");
        const std::uint32_t data = exec.rig.image.GetTargetInfo().t.addrAutoVar;
        CPlcVar b(L"vb", L"REAL"), c(L"vc", L"INT");
        b.GetAddr().SetAbsoluteAddress(data);
        c.GetAddr().SetAbsoluteAddress(data + 4);
        CPlcInstr call(L"MIX vb, vc", OPT_FUNCALL);
        call.AddOperand(new CPlcOprRef(&mix, L"MIX"));
        call.AddOperand(new CPlcOprRef(&b, L"vb"));
        call.AddOperand(new CPlcOprRef(&c, L"vc"));
        const std::uint32_t entry = exec.Block(
            [&](CARMCodeGen& g) {
                g.SetCurrentInstr(&call);
                g.SetAccumulatorType(TYVAR_DINT);
                return g.OpFCall();
            },
            true);
        exec.Load();
        const float vb = 42.75f;
        exec.machine.Write(data, &vb, 4);
        const std::int16_t vc = 7;
        exec.machine.Write(data + 4, &vc, 2);
        EXPECT_EQ(exec.Run(entry, {{0, 3}}), 3u + 100 * 42 + 10000 * 7);
    }
}
