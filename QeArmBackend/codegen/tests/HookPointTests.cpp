// Where a debug patch may hook generated code: the patch code (its condition, the copies of the captured
// variables, a breakpoint's call) is free to change r1 to r3, so at the start of every source line whose
// accumulator a patch can save the generated code must hold nothing there. The application mixes ST and IL,
// expressions continued over lines, parentheses, calls of functions and blocks with their parameters, loops,
// CASE and LREAL arithmetic; r1 to r3 are overwritten at the start of each hookable line in turn and the
// results must stay those of an undisturbed cycle.
#include <gtest/gtest.h>

#include <algorithm>

#include "ArmExec.h"
#include "ArmRig.h"
#include "ExecApp.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/st/StCompiler.h"

namespace {

using armtest::Core;
using namespace exectest;

const wchar_t* const kApplication = LR"(
VAR_GLOBAL
	a : DINT; b : DINT; c : DINT; d : DINT; r1 : REAL; r2 : REAL; l1 : LREAL; l2 : LREAL; l3 : LREAL;
	res : DINT; lres : LREAL; rres : REAL; arr : ARRAY[0..9] OF DINT; k : INT; bo : BOOL;
	inst : Acc; steps : Steps; out1 : DINT; out2 : LREAL; out3 : DINT; out4 : LREAL;
END_VAR

FUNCTION_BLOCK Acc
VAR_INPUT
	x : DINT;
	y : LREAL;
END_VAR
VAR_OUTPUT
	sum : DINT;
	ls : LREAL;
END_VAR
{CODE:ST}
sum := sum + x * 3 / (x + 1);
ls := ls + y *
   TO_LREAL(x);
END_FUNCTION_BLOCK

FUNCTION_BLOCK Steps
VAR_INPUT
	x : DINT;
	ly : LREAL;
END_VAR
VAR_OUTPUT
	sum : DINT;
	ls : LREAL;
END_VAR
{CODE:IL}
	LD	x
	ADD	7
	MUL(	x
	SUB	1
	)
	ST	sum
	LD	ly
	ADD	ly
	MUL	ly
	ST	ls
	LD	x
	GT	3
	JMPC	done
	LD	sum
	ADD	100
	ST	sum
done:
	RET
END_FUNCTION_BLOCK

FUNCTION Mix : DINT
VAR_INPUT
	p : DINT;
	q : LREAL;
	r : DINT;
END_VAR
{CODE:ST}
Mix := p + TO_DINT(q) * r;
END_FUNCTION

FUNCTION Wide : LREAL
VAR_INPUT
	n : DINT;
	w : LREAL;
END_VAR
{CODE:ST}
Wide := w * TO_LREAL(n) + l1;
END_FUNCTION

PROGRAM Main
{CODE:ST}
res := a + b *
   c / (d + 1);
lres := TO_LREAL(a) + l1;
lres := l1 * l2
   + l3;
lres := TO_LREAL(a) * (l2 + TO_LREAL(b)) - l3 / l1;
rres := r1 * TO_REAL(a) + r2;
res := Mix(a, l1 + l2,
   b);
lres := Wide(a, l1 *
   l2);
FOR k := 0 TO 9 DO
   arr[k] := arr[k] + a * k;
END_FOR;
CASE a OF
1: res := res + 1;
2, 3: lres := lres * l1;
ELSE res := res - TO_DINT(l2);
END_CASE;
inst(x := a, y := l1);
out1 := inst.sum;
out2 := inst.ls + TO_LREAL(out1);
steps(x := b,
   ly := l2);
out3 := steps.sum;
out4 := steps.ls;
bo := l1 > l2 AND a < b;
IF l1 > TO_LREAL(b) THEN res := res + 7; END_IF;
END_PROGRAM
)";

// Reads the application, compiles each body in its language and generates it with a listing.
testing::AssertionResult Build(App& app)
{
    CARMCodeGen& gen = *app.rig.generator;
    gen.EmbeddedModule_Select(true, gen.IsStringOptModSupported(), gen.IsMathOptModSupported(), false);
    app.rig.AddFirmware("LREAL_TO_DINT", 0x3F00);
    app.machine.AddRoutine(
        0x3F00, [](armexec::Machine& m) { m.SetReg(0, std::uint32_t(std::int32_t(Double(m.Reg(0), m.Reg(1))))); });
    if (auto compiled = armtest::CompileBodies(app.rig, kApplication); !compiled)
        return compiled;
    CCompilerOptions options;
    options.SetGenerateListing(true);
    if (!gen.GenerateCode(options) || app.rig.errors.NumErrors() != 0)
        return testing::AssertionFailure() << app.rig.Messages();
    if (!armtest::LoadInto(app.rig, app.machine))
        return testing::AssertionFailure() << "image not mapped";
    return testing::AssertionSuccess();
}

TEST(HookPoints, GeneratedLinesHoldNothingInR1ToR3WhereAPatchMayHook)
{
    const wchar_t* const globals[] = {L"a",  L"b",    L"c",     L"d",    L"r1",   L"r2",   L"l1",
                                      L"l2", L"l3",   L"res",   L"lres", L"rres", L"arr",  L"k",
                                      L"bo", L"inst", L"steps", L"out1", L"out2", L"out3", L"out4"};
    for (Core core : {Core::Arm32, Core::Arm32Vfp, Core::Thumb2}) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(Build(app));
        app.Set(L"a", std::int32_t(2));
        app.Set(L"b", std::int32_t(5));
        app.Set(L"c", std::int32_t(9));
        app.Set(L"d", std::int32_t(3));
        app.Set(L"r1", 1.5f);
        app.Set(L"r2", 2.25f);
        app.Set(L"l1", 6.125);
        app.Set(L"l2", -7.5);
        app.Set(L"l3", 11.0);
        // The data every cycle starts from, and what an undisturbed cycle leaves there.
        std::uint32_t from = 0xFFFFFFFF, to = 0;
        for (const wchar_t* name : globals) {
            from = std::min(from, app.Address(name));
            to = std::max(to, app.Address(name) + 64);
        }
        std::vector<std::uint8_t> start(to - from), expected(to - from), got(to - from);
        app.machine.Read(from, start.data(), start.size());
        app.Cycle();
        app.machine.Read(from, expected.data(), expected.size());

        // The places a patch hooks: the first instruction of each line's code, when the accumulator
        // there is one the patch can save.
        std::vector<std::pair<std::string, std::uint32_t>> hooks;
        auto& listing = codegen::CFastCodeGenerationListingUtils::GetInstance();
        int wide = 0;
        for (const wchar_t* pou : {L"Main", L"Acc", L"Steps", L"Mix", L"Wide"})
            for (int line = 1; line < 40; ++line) {
                codegen::CFastCodeGenerationBlock block;
                if (!listing.Seek(pou, line) || !listing.GetNextBlock(block))
                    continue;
                if (CPlcType::NumBits(block.GetResultType().GetTypeClass()) > 32) {
                    ++wide;
                    continue;
                }
                hooks.emplace_back(std::string(pou, pou + std::wcslen(pou)) + ":" + std::to_string(line),
                                   std::uint32_t(block.GetStartAddress()));
            }
        EXPECT_GT(hooks.size(), 30u);
        EXPECT_GT(wide, 0) << "lines continuing an LREAL are not hooked";
        // Two patterns, so that a value read by mistake changes what it decides (as the high word of a
        // double: one huge and positive, one negative).
        std::uint32_t active = 0, pattern = 0;
        for (const auto& hook : hooks)
            app.machine.AddProbe(hook.second, [&active, &pattern, at = hook.second](armexec::Machine& m) {
                if (at == active)
                    for (int r = 1; r <= 3; ++r)
                        m.SetReg(r, pattern + std::uint32_t(r));
            });
        for (const auto& [name, at] : hooks)
            for (std::uint32_t p : {0x7FE00000u, 0xBAD00000u}) {
                SCOPED_TRACE(name);
                app.machine.Write(from, start.data(), start.size());
                active = at;
                pattern = p;
                app.Cycle();
                app.machine.Read(from, got.data(), got.size());
                EXPECT_EQ(got, expected) << std::hex << p;
            }
    }
}

} // namespace
