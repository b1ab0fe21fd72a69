/*
 * Compiles Structured Text programs, runs them in the IL interpreter for a number of cycles and
 * compares variables with expected values, so it checks what the lowered code does and not how it
 * looks. Module() joins the shared declarations with the MAIN of a case from g_cases, and StRun
 * takes each case through reading, compiling, the form check and the run. Variables keep their
 * values from cycle to cycle, which the WAITING and in-out cases depend on. A separate test calls
 * the same in-out blocks from IL.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../support/IlChecks.h"
#include "../support/IlInterpreter.h"
#include "StTestSupport.h"

namespace {

struct RunCase {
    const char* what;
    const wchar_t* source;
    int cycles;
    std::vector<std::pair<const wchar_t*, long long>> expected;
};

// Declarations shared by the cases: a counter block and two functions.
const std::wstring g_common = LR"(
FUNCTION_BLOCK Counter
VAR_INPUT
	step : INT;
END_VAR
VAR_OUTPUT
	count : INT;
	even : BOOL;
END_VAR
{CODE:ST}
count := count + step;
even := count MOD 2 = 0;
END_FUNCTION_BLOCK

TYPE
	Mode : (Idle, Run := 5, Stop);
END_TYPE

VAR_GLOBAL CONSTANT
	PAGE_MAX : INT := 3;
END_VAR

FUNCTION_BLOCK Pager
VAR_INPUT
	mode : Mode;
END_VAR
VAR_OUTPUT
	page : INT;
END_VAR
{CODE:ST}
CASE mode OF
Idle: page := 0;
Run: page := page + 1;
	IF page > PAGE_MAX THEN page := PAGE_MAX; END_IF;
100, Stop: page := -1;
END_CASE;
END_FUNCTION_BLOCK

TYPE
	Point : STRUCT
		x : INT;
		y : INT;
	END_STRUCT;
END_TYPE

FUNCTION_BLOCK Shift
VAR_IN_OUT
	pt : Point;
	tab : ARRAY[0..3] OF INT;
END_VAR
VAR
	k : INT;
END_VAR
{CODE:ST}
pt.x := pt.x + 1;
pt.y := pt.x * 10;
FOR k := 0 TO 3 DO tab[k] := tab[k] + k; END_FOR;
END_FUNCTION_BLOCK

FUNCTION_BLOCK ShiftIl
VAR_IN_OUT
	pt : Point;
END_VAR
{CODE:IL}
	LD	pt.y
	ADD	pt.x
	ST	pt.y
END_FUNCTION_BLOCK

FUNCTION_BLOCK Bump
VAR_IN_OUT
	v : INT;
END_VAR
{CODE:ST}
v := v + 1;
END_FUNCTION_BLOCK

FUNCTION_BLOCK BumpIl
VAR_IN_OUT
	v : INT;
END_VAR
{CODE:IL}
	LD	v
	ADD	1
	ST	v
END_FUNCTION_BLOCK

FUNCTION_BLOCK Page
VAR_IN_OUT
	bPageDone : BOOL;
END_VAR
VAR
	n : INT;
END_VAR
{CODE:ST}
WAITING n >= 2 DO n := n + 1; END_WAITING;
bPageDone := TRUE;
END_FUNCTION_BLOCK

FUNCTION Twice : DINT
VAR_INPUT
	v : DINT;
END_VAR
{CODE:ST}
Twice := v * 2;
END_FUNCTION

FUNCTION Span : DINT
VAR_INPUT
	low : DINT;
	high : DINT;
END_VAR
{CODE:ST}
Span := high - low;
END_FUNCTION
)";

// The case text brings its own VAR sections and its {CODE:ST} marker, so nothing may be put
// between the PROGRAM line and the text.
std::wstring Module(const wchar_t* program)
{
    return g_common + L"\nPROGRAM MAIN\n" + program + L"\nEND_PROGRAM\n";
}

// A program that waits for a page block through the block's in-out, as generated HMI code does.
const wchar_t* const g_pageCaller = LR"(VAR
	fbP : Page;
	done : INT;
END_VAR
{CODE:ST}
WAITING fbP.bPageDone DO fbP(); END_WAITING;
fbP.bPageDone := FALSE;
done := done + 1;)";

// A WAITING tests its condition first, runs its body once if that fails, and resumes there in the
// next cycle: x reaches 3 in cycle 3, and only cycle 4 gets to y. RETURN drops that resume point:
// c goes 2, 3, 4, returns, then starts from the top and ends at 6. An in-out that a call leaves
// unbound works on the block's own $$cell_ variable: b() adds 1 and the next statement 10, so two
// cycles give 22, while x and arr[2] change only through calls that name them.
const RunCase g_cases[] = {
    {"nested loops with EXIT",
     LR"(VAR
	i, j, n : DINT;
END_VAR
{CODE:ST}
n := 0;
FOR i := 1 TO 5 DO
	FOR j := 1 TO 10 DO
		IF j > i THEN EXIT; END_IF;
		n := n + 1;
	END_FOR;
	IF i = 4 THEN EXIT; END_IF;
END_FOR;)",
     1,
     {{L"MAIN.n", 10}, {L"MAIN.i", 4}}},
    {"FOR with BY -2 and a negative BY variable",
     LR"(VAR
	i, k, s, t, stepv : DINT;
END_VAR
{CODE:ST}
s := 0; t := 0; stepv := -3;
FOR i := 10 TO 1 BY -2 DO s := s + i; END_FOR;
FOR k := 9 TO 0 BY stepv DO t := t * 10 + k; END_FOR;)",
     1,
     {{L"MAIN.s", 30}, {L"MAIN.i", 0}, {L"MAIN.t", 9630}, {L"MAIN.k", -3}}},
    {"WHILE and REPEAT",
     LR"(VAR
	a, b : INT;
END_VAR
{CODE:ST}
a := 0; b := 0;
WHILE a < 7 DO a := a + 2; END_WHILE;
REPEAT b := b + 5; UNTIL b >= 12 END_REPEAT;)",
     1,
     {{L"MAIN.a", 8}, {L"MAIN.b", 15}}},
    {"CASE lists, ranges, ELSE and named-constant labels",
     LR"(VAR
	i, r, sum : DINT;
END_VAR
VAR CONSTANT
	SEVEN : DINT := 7;
END_VAR
{CODE:ST}
sum := 0;
FOR i := 0 TO 9 DO
	CASE i OF
	1, 3: r := 10;
	4..6: r := 100;
	SEVEN: r := 1000;
	ELSE r := 1;
	END_CASE;
	sum := sum + r;
END_FOR;)",
     1,
     {{L"MAIN.sum", 20 + 300 + 1000 + 4}}},
    {"nested function calls, named actuals and **",
     LR"(VAR
	a, b, c : DINT;
	x : REAL;
END_VAR
{CODE:ST}
a := Twice(Twice(3) + 1);
b := Span(high := 10, low := Twice(2));
c := Span(Twice(a), b * 2 + 1) MOD 7;
x := 2.0 ** 3.0;)",
     1,
     {{L"MAIN.a", 14}, {L"MAIN.b", 6}, {L"MAIN.c", (13 - 28) % 7}, {L"MAIN.x", 8}}},
    {"block calls with := and =>",
     LR"(VAR
	c : Counter;
	got : INT;
	ev : BOOL;
END_VAR
{CODE:ST}
c(step := 3, count => got, even => ev);)",
     3,
     {{L"MAIN.got", 9}, {L"MAIN.ev", 0}, {L"MAIN.c.count", 9}}},
    {"?x and @p",
     LR"(VAR
	x, y : DINT;
	p : POINTER TO DINT;
	q : POINTER TO DINT;
	arr : ARRAY[0..4] OF DINT;
	i : DINT;
END_VAR
{CODE:ST}
x := 5;
p := ?x;
@p := @p + 10;
y := @p * 2;
q := p;
FOR i := 0 TO 4 DO arr[i] := i * i; END_FOR;
p := ?arr[2];
y := y + @p + arr[i - 2];)",
     1,
     {{L"MAIN.x", 15}, {L"MAIN.y", 30 + 4 + 9}}},
    {"complex subscripts and unary minus",
     LR"(VAR
	arr : ARRAY[0..9] OF INT;
	i, s : INT;
END_VAR
{CODE:ST}
FOR i := 0 TO 9 DO arr[9 - i] := -i; END_FOR;
s := arr[(i - 1) MOD 10] - arr[arr[8] + 3];)",
     1,
     {{L"MAIN.s", 7}}},
    {"WAITING ends in cycle 4 only",
     LR"(VAR
	x, y, seen : DINT;
END_VAR
{CODE:ST}
seen := seen + 1;
WAITING x >= 3 DO x := x + 1; END_WAITING;
y := y + 1;)",
     4,
     {{L"MAIN.y", 1}, {L"MAIN.x", 3}, {L"MAIN.seen", 1}}},
    {"WAITING FALSE never ends; EXIT leaves a WAITING",
     LR"(VAR
	n, m, after1, after2 : DINT;
END_VAR
{CODE:ST}
WAITING n >= 2 DO
	m := m + 1;
	IF m = 1 THEN EXIT; END_IF;
END_WAITING;
after1 := after1 + 1;
WAITING FALSE DO n := n + 1; END_WAITING;
after2 := 1;)",
     5,
     {{L"MAIN.after1", 1}, {L"MAIN.m", 1}, {L"MAIN.n", 5}, {L"MAIN.after2", 0}}},
    {"RETURN resets the resume state",
     LR"(VAR
	c, w : DINT;
END_VAR
{CODE:ST}
c := c + 1;
WAITING c >= 10 DO
	c := c + 1;
	IF c = 4 THEN RETURN; END_IF;
END_WAITING;
w := w + 1;)",
     4,
     {{L"MAIN.w", 0}, {L"MAIN.c", 6}}},
    {"enumeration elements and a global constant in a block's CASE, no VAR_EXTERNAL",
     LR"(VAR
	pg : Pager;
	m : Mode;
	first, last : INT;
END_VAR
{CODE:ST}
m := Run;
pg(mode := m);
first := pg.page;
IF first >= 3 THEN pg(mode := Stop); END_IF;
last := pg.page;)",
     3,
     {{L"MAIN.first", 3}, {L"MAIN.last", -1}, {L"MAIN.m", 5}}},
    {"a block that increments its in-out changes the caller's variable",
     LR"(VAR
	b : Bump;
	bi : BumpIl;
	x : INT;
	arr : ARRAY[0..3] OF INT;
	i : INT;
END_VAR
{CODE:ST}
b(v := x);
bi(v := x);
i := 1;
b(v := arr[i + 1]);
b();
b.v := b.v + 10;)",
     2,
     {{L"MAIN.x", 4}, {L"MAIN.arr[2]", 2}, {L"MAIN.b.$$cell_v", 22}}},
    {"a page block waited for through its in-out, never bound",
     g_pageCaller,
     4,
     {{L"MAIN.done", 1}, {L"MAIN.fbP.n", 2}, {L"MAIN.fbP.$$cell_bPageDone", 0}}},
    {"... and not a cycle earlier", g_pageCaller, 3, {{L"MAIN.done", 0}, {L"MAIN.fbP.$$cell_bPageDone", 1}}},
    {"subscripts that are elements and expressions of elements, SIZEOF of an array and a variable",
     LR"(VAR
	a : ARRAY[0..4] OF INT;
	b : ARRAY[0..4] OF INT;
	k, n, sz : INT;
END_VAR
{CODE:ST}
k := 1;
b[k] := 3;
a[b[k]] := 7;
b[a[3] - 5] := 4;
n := a[b[1]] + b[2];
sz := TO_INT(SIZEOF(a)) + TO_INT(SIZEOF(k)) + TO_INT(SIZEOF(DINT));)",
     1,
     {{L"MAIN.a[3]", 7}, {L"MAIN.b[2]", 4}, {L"MAIN.n", 11}, {L"MAIN.sz", 16}}},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RunCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RunCase& c, std::ostream* os)
{
    *os << c.what;
}

class StRun : public testing::TestWithParam<RunCase> {};

TEST_P(StRun, VariablesAfterTheCycles)
{
    const RunCase& c = GetParam();
    StModule m(Module(c.source));
    // Both flags are needed before the run, as the interpreter works on the compiled module.
    ASSERT_TRUE(m.read && m.compiled) << m.Text();
    EXPECT_EQ(CheckCompiledForms(m.module), std::vector<std::string>{});
    CIlInterpreter run(m.module);
    ASSERT_TRUE(run.AddProgram(L"MAIN"));
    ASSERT_TRUE(run.Run(c.cycles)) << run.GetFault();
    bool same = true;
    // Differences do not stop the loop, so one run shows all wrong variables of a case.
    for (const auto& [path, value] : c.expected) {
        // Copies the wide path char by char for the message, which works because the paths are
        // ASCII.
        EXPECT_EQ(run.GetInt(path), value) << std::string(path, path + wcslen(path));
        same = same && run.GetInt(path) == value;
    }
    // The listing is added once per case, after the loop, and only if some value differed.
    if (!same)
        ADD_FAILURE() << testing::PrintToString(StModule::Listing(*m.Pou(L"MAIN")));
    // Catches a subscript outside its array even where the compared values happen to agree.
    EXPECT_EQ(run.GetBoundsFaults(), 0);
}

// Test names may hold only letters, digits and underscores, so the what texts cannot serve. The
// index does, which means that a case inserted in the middle renames those after it.
INSTANTIATE_TEST_SUITE_P(Programs, StRun, testing::ValuesIn(g_cases), [](const testing::TestParamInfo<RunCase>& info) {
    return "case" + std::to_string(info.index);
});

// Each cycle raises x by 2, once through each block. CAL bi without an actual does not touch x
// again: it adds 1 to the block's own cell, and the IL after it adds 100, so three cycles give
// 303.
TEST(StLowering, InOutCalledFromIl)
{
    StModule m(g_common + LR"(
PROGRAM ILMAIN
VAR
	b : Bump;
	bi : BumpIl;
	x : INT;
	sh : Shift;
	shi : ShiftIl;
	p0 : Point;
	arr : ARRAY[0..3] OF INT;
END_VAR
{CODE:IL}
	CAL	b(v := x)
	CAL	bi(v := x)
	CAL	bi
	LD	bi.v
	ADD	100
	ST	bi.v
	CAL	sh(pt := p0, tab := arr)
	CAL	shi(pt := p0)
END_PROGRAM
)");
    ASSERT_TRUE(m.read && m.compiled) << m.Text();
    CIlInterpreter run(m.module);
    ASSERT_TRUE(run.AddProgram(L"ILMAIN"));
    ASSERT_TRUE(run.Run(3)) << run.GetFault();
    EXPECT_EQ(run.GetInt(L"ILMAIN.x"), 6);
    EXPECT_EQ(run.GetInt(L"ILMAIN.bi.$$cell_v"), 303);
    // Structure and array in-outs: members and elements reached through the slot.
    EXPECT_EQ(run.GetInt(L"ILMAIN.p0.x"), 3);
    // Shift sets y to x * 10 in each cycle and ShiftIl then adds x, so only the last cycle counts:
    // 3 * 10 + 3.
    EXPECT_EQ(run.GetInt(L"ILMAIN.p0.y"), 30 + 3);
    // Shift adds the index to each element, so arr[3] grows by 3 in each of the three cycles.
    EXPECT_EQ(run.GetInt(L"ILMAIN.arr[3]"), 9);
    EXPECT_EQ(run.GetBoundsFaults(), 0);
}

} // namespace
