// Calls as real libraries write them, generated for each core and run in the ARM emulator: a function of the
// project named like a firmware routine or a standard function, STRING inputs of 255 characters beside more
// inputs (frames past what an 8-bit and a 12-bit immediate reach), and in-outs bound to a function's own locals,
// its inputs and in-outs, array elements and structure members. The data memory then holds what the host computes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ExecApp.h"

namespace {

using armtest::Core;
using namespace exectest;

const Core kCallCores[] = {Core::Arm32, Core::Arm32Vfp, Core::Thumb2};

const wchar_t* const kOwnNames = LR"(
VAR_GLOBAL
	r : REAL; c : REAL; il : REAL; sh : INT; shr1 : INT;
END_VAR

FUNCTION TANH : REAL
VAR_INPUT
	x : REAL;
END_VAR
{CODE:ST}
TANH := 42.0 + x;
END_FUNCTION

FUNCTION CEIL : REAL
VAR_INPUT
	x : REAL;
END_VAR
{CODE:ST}
CEIL := -7.0;
END_FUNCTION

FUNCTION SHL : INT
VAR_INPUT
	x : INT;
	n : INT;
END_VAR
{CODE:ST}
SHL := x * 100 + n;
END_FUNCTION

PROGRAM Main
{CODE:ST}
r := TANH(1.0);
c := CEIL(2.5);
END_PROGRAM

PROGRAM MainIl
{CODE:IL}
	LD	2.0
	TANH
	ST	il
	LD	1
	SHL	2
	ST	sh
	LD	12
	SHR	2
	ST	shr1
END_PROGRAM
)";

} // namespace

// TANH, CEIL and SHL of the project are called where they are named, in ST and in IL; the firmware's routines of
// those names are never called. SHR, which the project does not define, stays the standard shift.
TEST(CallExec, AFunctionNamedLikeAFirmwareRoutineIsCalledAsItself)
{
    for (Core core : kCallCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        // Every name the math routines go by, answered by a recorder.
        int firmwareCalls = 0;
        std::uint32_t next = 0x3800;
        for (const char* name : {"TANH", "CEIL", "TANH_LREAL", "CEIL_LREAL", "_do_tanh", "_do_ceil", "SHL"}) {
            if (app.rig.addressGen->GetTargetFunction(std::wstring(name, name + std::strlen(name))) == -1)
                app.rig.AddFirmware(name, next);
            const long at = app.rig.addressGen->GetTargetFunction(std::wstring(name, name + std::strlen(name)));
            app.machine.AddRoutine(std::uint32_t(at), [&firmwareCalls](armexec::Machine& m) {
                ++firmwareCalls;
                m.SetReg(0, 0);
            });
            next += 0x40;
        }
        ASSERT_TRUE(app.Build(kOwnNames));
        app.Cycle(L"Main");
        app.Cycle(L"MainIl");
        EXPECT_EQ(app.Get<float>(L"r"), 43.0f);
        EXPECT_EQ(app.Get<float>(L"c"), -7.0f);
        EXPECT_EQ(app.Get<float>(L"il"), 44.0f);
        EXPECT_EQ(app.Get<std::int16_t>(L"sh"), 102);
        EXPECT_EQ(app.Get<std::int16_t>(L"shr1"), 3);
        EXPECT_EQ(firmwareCalls, 0);
    }
}

namespace {

// Join takes a STRING[255] and a second input; Many takes eighteen of them, an INT, a STRING[1000] and a DINT
// (its frame is 5.6 KiB: offsets past the reach of every immediate of an add).
std::wstring ManyInputs()
{
    std::wstring inputs;
    for (int i = 0; i < 18; ++i)
        inputs += L"\ta" + std::to_wstring(i) + L" : STRING[255];\n";
    inputs += L"\tk : INT;\n\tbig : STRING[1000];\n\tlast : DINT;\n";
    std::wstring actuals;
    for (int i = 0; i < 18; ++i)
        actuals += L"'x" + std::to_wstring(i) + L"', ";
    actuals += L"7, big, 99";
    return L"VAR_GLOBAL\n\ts : STRING[255]; t : STRING[255]; res : STRING[255]; big : STRING[1000]; many : STRING[255];"
           L" count : DINT;\nEND_VAR\n"
           L"FUNCTION Join : STRING[255]\nVAR_INPUT\n\ta : STRING[255];\n\tb : STRING[255];\nEND_VAR\n{CODE:ST}\n"
           L"Join := CONCAT(a, b);\nEND_FUNCTION\n"
           L"FUNCTION Many : STRING[255]\nVAR_INPUT\n" +
           inputs +
           L"END_VAR\n{CODE:ST}\nMany := CONCAT(CONCAT(a17, big), a0);\n"
           L"IF k <> 7 OR last <> 99 THEN\n\tMany := 'bad';\nEND_IF;\nEND_FUNCTION\n"
           L"FUNCTION Count : DINT\nVAR_INPUT\n" +
           inputs +
           L"END_VAR\n{CODE:ST}\nCount := k + last + LEN(a16) + LEN(big);\nEND_FUNCTION\n"
           L"PROGRAM Main\n{CODE:ST}\nres := Join(s, t);\nmany := Many(" +
           actuals + L");\ncount := Count(" + actuals + L");\nEND_PROGRAM\n";
}

void WriteText(App& app, const wchar_t* name, const std::string& text)
{
    app.machine.Write(app.Address(name), text.c_str(), text.size() + 1);
}

} // namespace

TEST(CallExec, StringInputsOfTheLongestLengthBesideMoreInputs)
{
    const std::string longest(255, 'a');
    const std::string cases[][2] = {{longest.substr(0, 250), "xyz"}, {longest, ""}, {"", longest}, {"ab", "cd"}};
    for (Core core : kCallCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        CARMCodeGen& gen = *app.rig.generator;
        gen.EmbeddedModule_Select(gen.IsRealOptModSupported(), true, gen.IsMathOptModSupported(), false);
        AddStringRoutines(app);
        ASSERT_TRUE(app.Build(ManyInputs().c_str())) << app.rig.Messages();
        for (const auto& [s, t] : cases) {
            SCOPED_TRACE(testing::Message() << s.size() << " and " << t.size() << " characters");
            WriteText(app, L"s", s);
            WriteText(app, L"t", t);
            WriteText(app, L"big", "bigtext");
            app.Cycle();
            EXPECT_EQ(TextAt(app.machine, app.Address(L"res")), s + t);
            EXPECT_EQ(TextAt(app.machine, app.Address(L"many")), "x17bigtextx0");
            EXPECT_EQ(app.Get<std::int32_t>(L"count"), 7 + 99 + 3 + 7);
        }
    }
}

namespace {

const wchar_t* const kInOuts = LR"(
TYPE Axis :
STRUCT
	position : DINT;
	speed : INT;
END_STRUCT;
END_TYPE

VAR_GLOBAL
	g : DINT; h : DINT; ga : ARRAY[0..3] OF DINT; gs : Axis;
END_VAR

FUNCTION Bump : INT
VAR_IN_OUT
	v : DINT;
END_VAR
{CODE:ST}
v := v + 5;
Bump := 0;
END_FUNCTION

FUNCTION Twice : INT
VAR_INPUT
	d : INT;
END_VAR
VAR_IN_OUT
	w : DINT;
END_VAR
{CODE:ST}
d := Bump(w);
d := Bump(w);
Twice := d;
END_FUNCTION

FUNCTION Outer : DINT
VAR_INPUT
	x : DINT;
END_VAR
VAR
	loc : DINT;
	arr : ARRAY[0..2] OF DINT;
	ax : Axis;
	d : INT;
	i : INT;
	other : DINT;
END_VAR
{CODE:ST}
loc := x;
other := 1;
arr[1] := 10;
ax.position := 20;
i := 1;
d := Bump(loc);
d := Bump(x);
d := Bump(arr[i]);
d := Bump(ax.position);
d := Twice(0, loc);
d := Bump(ga[2]);
d := Bump(gs.position);
Outer := loc * 1000000 + x * 10000 + arr[1] * 100 + ax.position + other;
END_FUNCTION

FUNCTION OuterIl : DINT
VAR_INPUT
	x : DINT;
END_VAR
VAR
	loc : DINT;
	d : INT;
END_VAR
{CODE:IL}
	LD	x
	ST	loc
	ADR	loc
	Bump
	ST	d
	ADR	x
	Bump
	ST	d
	LD	loc
	MUL	100
	ADD	x
	ST	OuterIl
END_FUNCTION

PROGRAM Main
{CODE:ST}
ga[2] := 1;
gs.position := 2;
g := Outer(3);
h := OuterIl(4);
END_PROGRAM
)";

} // namespace

// Each in-out changes the caller's variable: a function's local (once directly, twice through another function's
// in-out), its input, an element of its array at a variable subscript, a member of its structure, a global element
// and member; in IL, a local and an input by their addresses.
TEST(CallExec, InOutsTakeAFunctionsLocalsInputsElementsAndMembers)
{
    for (Core core : kCallCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kInOuts)) << app.rig.Messages();
        app.Cycle();
        // loc 3 + 5 + 2 * 5, x 3 + 5, arr[1] 10 + 5, ax.position 20 + 5, other 1.
        EXPECT_EQ(app.Get<std::int32_t>(L"g"), 18 * 1000000 + 8 * 10000 + 15 * 100 + 25 + 1);
        EXPECT_EQ(app.Get<std::int32_t>(L"h"), 9 * 100 + 9);
        EXPECT_EQ(app.Get<std::int32_t>(L"ga", 8), 6);
        EXPECT_EQ(app.Get<std::int32_t>(L"gs"), 7);
    }
}
