// Structured Text programs lowered to IL, generated for each core and run in the ARM emulator: strings
// assigned, compared and concatenated, REAL and LREAL comparisons inside AND/OR/NOT and parentheses,
// SEL/MUX/MIN/MAX on REAL, structures in and out of functions, loops over REAL and STRING operands. After
// a cycle the data memory holds what the host computes from the same inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "ExecApp.h"

namespace {

using armtest::Core;
using namespace exectest;

// The core loops below share this list, so an expectation has to hold for all three entries. An
// entry added here runs through every such loop. Only the test of initial addresses names its core
// directly.
const Core kCores[] = {Core::Arm32, Core::Arm32Vfp, Core::Thumb2};


// Writes the whole 21-byte buffer, not just the text, so the tail of a longer text from the
// previous case cannot survive. After "abc", setting "b" leaves 'b' followed by twenty zero bytes.
// The variable has to be a STRING[20] or larger, since the write is always 21 bytes.
void SetText(App& app, const wchar_t* name, const std::string& text)
{
    // Twenty characters plus the terminator. The copy below stops at 20, so the last byte stays
    // zero even when a longer text is cut.
    char bytes[21] = {};
    std::memcpy(bytes, text.c_str(), std::min<std::size_t>(text.size(), 20));
    app.machine.Write(app.Address(name), bytes, sizeof bytes);
}

// One program whose body switches between ST and IL, so strings are compared in both: ilSame
// stores the negated result of NE, which makes it true when s equals t. Greet tests its name
// before its number, so 'go' wins over n = 0. In the quoted literal, $' stands for a single quote.
// With k = 5, the FOR loop builds five letters and count 5, then the WHILE body runs once, adds 10
// and empties w, which ends it.
const wchar_t* const kStrings = LR"(
VAR_GLOBAL
	s : STRING[20]; t : STRING[20]; k : INT; c1 : BOOL; y : REAL; hi : REAL;
	sEmpty : BOOL; sSame : BOOL; sMix : BOOL; sLess : BOOL; both : STRING[40]; named : STRING[20];
	caseOut : STRING[20]; lit : STRING[20]; count : DINT; total : UINT; quoted : STRING[20];
	greeting : STRING[20]; ilSame : BOOL;
END_VAR

FUNCTION Greet : STRING[20]
VAR_INPUT
	n : INT;
	name : STRING[20];
END_VAR
{CODE:IL}
	LD	name
	EQ	'go'
	JMPC	named
	LD	n
	EQ	0
	JMPC	zero
	LD	'some'
	ST	Greet
	RET
zero:
	LD	'none'
	ST	Greet
	RET
named:
	LD	name
	ST	Greet
	RET
END_FUNCTION

PROGRAM Main
VAR
	i : INT;
	w : STRING[20];
END_VAR
{CODE:ST}
lit := 'abc';
greeting := Greet(k, s);
{IL}
	LD	s
	NE	t
	STN	ilSame
{IL}
quoted := 'it$'s';
sEmpty := s = '';
sSame := s = t AND c1;
sMix := (s <> t OR c1) AND NOT (y < hi);
sLess := s < t;
both := CONCAT(s, '-x');
CASE k OF
	0: caseOut := 'zero';
	1, 2: caseOut := 'few';
ELSE
	caseOut := 'many';
END_CASE;
IF s = 'go' THEN
	named := 'went';
ELSIF s <> '' AND t = '' THEN
	named := 'alone';
ELSE
	named := '';
END_IF;
count := 0;
w := '';
FOR i := 1 TO k DO
	w := CONCAT(w, 'a');
	count := count + 1;
END_FOR;
WHILE w <> '' AND count < 10 DO
	count := count + 10;
	w := '';
END_WHILE;
total := 0;
REPEAT
	total := total + LEN(s);
UNTIL total > 5 OR s = ''
END_REPEAT;
END_PROGRAM
)";

} // namespace

// Each case writes the inputs, runs one cycle and recomputes the results with std::string and C++
// operators. The cases share one App per core, which works because every input is rewritten and
// the program assigns every checked output on each cycle.
TEST(StExec, StringsAssignedComparedAndConcatenated)
{
    struct Case {
        const char* s;
        const char* t;
        std::int16_t k;
        bool c1;
        float y, hi;
    };
    // The rows steer the branches: both texts empty; equal texts 'go' for the early jump in Greet
    // and the IF branch; a text against an empty one for the ELSIF; then greater and smaller texts
    // for both outcomes of s < t. The fourth row has y equal to hi, so the strict comparison has
    // to be false there.
    const Case cases[] = {
        {"", "", 0, false, 1.0f, 2.0f},   {"go", "go", 1, true, 3.0f, 2.0f}, {"abc", "", 2, false, -1.0f, 0.5f},
        {"b", "a", 5, true, 2.0f, 2.0f}, {"a", "b", 3, false, 0.0f, -1.0f},
    };
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        // The string module among the firmware (the Thumb-2 fixture has none).
        CARMCodeGen& gen = *app.rig.generator;
        // Only the string argument is forced on; the REAL and maths arguments repeat what the
        // generator reports as supported. The selection and the string routines come before Build,
        // because the program's string operations are generated there.
        gen.EmbeddedModule_Select(gen.IsRealOptModSupported(), true, gen.IsMathOptModSupported(), false);
        AddStringRoutines(app);
        // A failed ASSERT_TRUE returns from the test body, so the cores after the failing one are
        // not tried.
        ASSERT_TRUE(app.Build(kStrings));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "s '" << c.s << "', t '" << c.t << "', k " << c.k);
            SetText(app, L"s", c.s);
            SetText(app, L"t", c.t);
            app.Set(L"k", c.k);
            app.SetBool(L"c1", c.c1);
            app.Set(L"y", c.y);
            app.Set(L"hi", c.hi);
            app.Cycle();
            const std::string s = c.s, t = c.t;
            EXPECT_EQ(app.String(L"lit"), "abc");
            EXPECT_EQ(app.String(L"quoted"), "it's");
            // The name is checked first here because Greet does so too: the order matters as soon
            // as a row combines 'go' with k = 0.
            EXPECT_EQ(app.String(L"greeting"), s == "go" ? "go" : c.k == 0 ? "none" : "some");
            EXPECT_EQ(app.GetBool(L"ilSame"), s == t);
            EXPECT_EQ(app.GetBool(L"sEmpty"), s.empty());
            EXPECT_EQ(app.GetBool(L"sSame"), s == t && c.c1);
            EXPECT_EQ(app.GetBool(L"sMix"), (s != t || c.c1) && !(c.y < c.hi));
            EXPECT_EQ(app.GetBool(L"sLess"), s < t);
            EXPECT_EQ(TextAt(app.machine, app.Address(L"both")), s + "-x");
            // The k <= 2 shortcut stands for the labels 1 and 2 and relies on the table having no
            // negative k, which the CASE would send to ELSE.
            EXPECT_EQ(app.String(L"caseOut"), c.k == 0 ? "zero" : c.k <= 2 ? "few" : "many");
            EXPECT_EQ(app.String(L"named"), s == "go" ? "went" : !s.empty() && t.empty() ? "alone" : "");
            // A FOR from 1 to 0 runs no pass, hence the lower bound of zero.
            const int loops = std::max<int>(0, c.k);
            // The extra 10 comes from the single WHILE pass, which needs a non-empty w and count
            // below 10. So k = 0 gives 0 and k = 5 gives 15; a row with k of 10 or more would need
            // another formula.
            EXPECT_EQ(app.Get<std::int32_t>(L"count"), loops + (loops > 0 ? 10 : 0));
            // Follows the REPEAT loop, whose body runs before its condition is tested. For "abc"
            // the total goes 3, 6 and stops above 5; for an empty text it stops at 0 after one
            // pass, and without the second condition it would never end.
            std::uint16_t total = 0;
            do
                total = std::uint16_t(total + s.size());
            while (!(total > 5 || s.empty()));
            EXPECT_EQ(app.Get<std::uint16_t>(L"total"), total);
        }
    }
}

namespace {

// Conditions here feed stores, selector inputs, IF and loop ends, so comparison results are needed
// both as values and for branching. AND binds tighter than XOR, so lInRange is the range test
// flipped by c1. Function results also serve directly as arguments: Scale takes two Scale results,
// and Norm1 takes the structure returned by CAdd.
const wchar_t* const kReals = LR"(
TYPE Cplx :
STRUCT
	re : REAL;
	im : REAL;
END_STRUCT;
END_TYPE

VAR_GLOBAL
	y : REAL; lo : REAL; hi : REAL; ly : LREAL; llo : LREAL; lhi : LREAL; c1 : BOOL; c2 : BOOL; k : INT;
	inRange : BOOL; outRange : BOOL; lInRange : BOOL; nested : BOOL;
	selSum : REAL; mm : REAL; lsel : LREAL; scaled : REAL; loopSum : REAL; steps : DINT;
	ca : Cplx; cb : Cplx; cc : Cplx; mag : REAL;
END_VAR

FUNCTION CAdd : Cplx
VAR_INPUT
	x : Cplx;
	z : Cplx;
END_VAR
{CODE:ST}
CAdd.re := x.re + z.re;
CAdd.im := x.im + z.im;
END_FUNCTION

FUNCTION Norm1 : REAL
VAR_INPUT
	v : Cplx;
END_VAR
{CODE:ST}
Norm1 := ABS(v.re) + ABS(v.im);
END_FUNCTION

FUNCTION Scale : REAL
VAR_INPUT
	v : REAL;
	f : REAL;
END_VAR
{CODE:ST}
Scale := v * f;
END_FUNCTION

PROGRAM Main
VAR
	i : INT;
	r : REAL;
	f : REAL;
END_VAR
{CODE:ST}
inRange := y > lo AND y < hi;
outRange := NOT (y >= lo AND y <= hi) OR (y = hi);
lInRange := (ly > llo) AND NOT (ly > lhi) XOR c1;
nested := (c1 OR y < lo) AND (c2 OR NOT (hi <= y));
selSum := (SEL(c1, lo, hi) + SEL(c2, y, lo)) * 2.0;
mm := MAX(lo, hi) - MIN(y, lo) + MUX(k, lo, hi, y);
lsel := SEL(c2 AND (ly > llo OR ly = lhi), llo, lhi);
scaled := Scale(Scale(y, 2.0), Scale(lo, 0.5));
cc := CAdd(ca, cb);
mag := Norm1(CAdd(cc, ca));
loopSum := 0.0;
steps := 0;
f := 0.0;
FOR i := 1 TO 4 DO
	f := f + 1.0;
	IF Scale(y, f) > lo OR c1 THEN
		loopSum := loopSum + y;
	END_IF;
END_FOR;
r := lo;
WHILE r < hi AND steps < 8 DO
	r := r + 1.0;
	steps := steps + 1;
END_WHILE;
REPEAT
	steps := steps + 100;
UNTIL steps > 300 OR NOT (y <> lo)
END_REPEAT;
END_PROGRAM
)";

// Inputs of one cycle. The REAL and LREAL triples are independent of each other, so a row can
// place y and ly differently within their ranges.
struct RealCase {
    float y, lo, hi;
    double ly, llo, lhi;
    bool c1, c2;
    std::int16_t k;
};

// The rows cover y inside the range, on its upper limit and below it, all three values equal, and
// a range with lo above hi. The 1e300 values lie beyond what a REAL can hold, so those comparisons
// depend on full LREAL operands. In the fourth row k = 5 lies past the last MUX input.
const RealCase kRealCases[] = {
    {1.5f, 1.0f, 2.0f, 1.5, 1.0, 2.0, false, false, 0},
    {2.0f, 1.0f, 2.0f, 3.0, 1.0, 2.0, true, false, 1},
    {-3.25f, -1.0f, 4.5f, -1e300, -2.0, 1e300, false, true, 2},
    {7.0f, 7.0f, 7.0f, 0.0, 0.0, 0.0, true, true, 5},
    {0.5f, 2.0f, -1.0f, 2.5, 3.0, 1.0, false, true, 1},
};

} // namespace

TEST(StExec, RealComparisonsSelectionsStructuresAndLoops)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kReals));
        for (const RealCase& c : kRealCases) {
            SCOPED_TRACE(testing::Message() << "y " << c.y << ", lo " << c.lo << ", hi " << c.hi << ", k " << c.k);
            app.Set(L"y", c.y);
            app.Set(L"lo", c.lo);
            app.Set(L"hi", c.hi);
            app.Set(L"ly", c.ly);
            app.Set(L"llo", c.llo);
            app.Set(L"lhi", c.lhi);
            app.SetBool(L"c1", c.c1);
            app.SetBool(L"c2", c.c2);
            app.Set(L"k", c.k);
            // The two floats match the member order of Cplx, re at offset 0 and im at 4, so one
            // 8-byte write fills a structure.
            const float ca[2] = {c.y, -c.lo}, cb[2] = {c.hi, 0.25f};
            app.machine.Write(app.Address(L"ca"), ca, sizeof ca);
            app.machine.Write(app.Address(L"cb"), cb, sizeof cb);
            app.Cycle();
            // Results are compared without a tolerance. The inputs are small multiples of a
            // quarter, so the REAL sums and products below are exact in binary; a value such as
            // 0.1 would bring rounding into the comparison.
            EXPECT_EQ(app.GetBool(L"inRange"), c.y > c.lo && c.y < c.hi);
            EXPECT_EQ(app.GetBool(L"outRange"), !(c.y >= c.lo && c.y <= c.hi) || c.y == c.hi);
            EXPECT_EQ(app.GetBool(L"lInRange"), ((c.ly > c.llo) && !(c.ly > c.lhi)) != c.c1);
            EXPECT_EQ(app.GetBool(L"nested"), (c.c1 || c.y < c.lo) && (c.c2 || !(c.hi <= c.y)));
            // SEL returns its second value when the selector is true, so SEL(c1, lo, hi) becomes
            // c1 ? hi : lo. In the first row both selectors are false and the result is (1.0 +
            // 1.5) * 2.0 = 5.0.
            EXPECT_EQ(app.Get<float>(L"selSum"), ((c.c1 ? c.hi : c.lo) + (c.c2 ? c.lo : c.y)) * 2.0f);
            // An index other than 0 or 1 gives the last input, so k = 5 is expected to select y
            // just as k = 2 does.
            const float mux = c.k == 0 ? c.lo : c.k == 1 ? c.hi : c.y;
            EXPECT_EQ(app.Get<float>(L"mm"), std::max(c.lo, c.hi) - std::min(c.y, c.lo) + mux);
            EXPECT_EQ(app.Get<double>(L"lsel"), c.c2 && (c.ly > c.llo || c.ly == c.lhi) ? c.lhi : c.llo);
            EXPECT_EQ(app.Get<float>(L"scaled"), (c.y * 2.0f) * (c.lo * 0.5f));
            const float cc[2] = {ca[0] + cb[0], ca[1] + cb[1]};
            EXPECT_EQ(app.Get<float>(L"cc", 0), cc[0]);
            // The second argument of Get is a byte offset into the variable; 4 reaches im behind
            // the REAL re.
            EXPECT_EQ(app.Get<float>(L"cc", 4), cc[1]);
            // Norm1 receives the sum of cc and ca without it being stored in a variable first. The
            // expectation therefore adds ca once more to the already summed cc.
            EXPECT_EQ(app.Get<float>(L"mag"), std::fabs(cc[0] + ca[0]) + std::fabs(cc[1] + ca[1]));
            // In the first row y = 1.5 exceeds lo = 1.0 for each factor, so the sum is 4 * 1.5 =
            // 6. In the last, 0.5 * 4 only equals lo = 2.0, and the strict comparison leaves the
            // sum at 0.
            float loopSum = 0.0f;
            for (int i = 1; i <= 4; ++i)
                if (c.y * float(i) > c.lo || c.c1)
                    loopSum += c.y;
            EXPECT_EQ(app.Get<float>(L"loopSum"), loopSum);
            // Both loops add to the same counter. In the first row the WHILE gives 1 and the
            // REPEAT goes 101, 201, 301. In the last row lo is above hi, so the WHILE is skipped
            // and the REPEAT needs 400, because 300 is not above 300. With y equal to lo the
            // REPEAT ends after one pass.
            std::int32_t steps = 0;
            for (float r = c.lo; r < c.hi && steps < 8; r += 1.0f)
                ++steps;
            do
                steps += 100;
            while (!(steps > 300 || !(c.y != c.lo)));
            EXPECT_EQ(app.Get<std::int32_t>(L"steps"), steps);
        }
    }
}

namespace {

// Initial values come from two levels: those in a type or block declaration, and those a variable
// gives for some members, such as fbA, which overrides x1 = 5 with 20. The ? operator yields the
// address of a text literal, which TextLength walks byte by byte to the terminator, with a limit
// of 100 steps.
const wchar_t* const kBlocks = LR"(
TYPE Spot :
STRUCT
	x : INT;
	y : REAL := 2.5;
	tag : STRING[8] := 'def';
END_STRUCT;
END_TYPE

VAR_GLOBAL
	spotA : Spot := (x := -3, tag := 'abc');
	spots : ARRAY[0..1] OF Spot;
	fbA : Btn := (wHnd := 1, x1 := 20);
	fbB : Btn := (x1 := -7, caption := 'ok');
	plain : Btn;
	len1 : DINT; len2 : DINT; first : BYTE; sum : DINT; capB : STRING[20];
END_VAR

FUNCTION_BLOCK Btn
VAR_INPUT
	wHnd : DINT;
	x1 : INT := 5;
	caption : STRING[20];
END_VAR
VAR_OUTPUT
	total : DINT;
END_VAR
{CODE:ST}
total := wHnd + x1;
END_FUNCTION_BLOCK

FUNCTION TextLength : DINT
VAR_INPUT
	p : @BYTE;
END_VAR
VAR
	n : DINT;
END_VAR
{CODE:ST}
n := 0;
WHILE @p <> 0 AND n < 100 DO
	n := n + 1;
	p := p + 1;
END_WHILE;
TextLength := n;
END_FUNCTION

FUNCTION FirstByte : BYTE
VAR_INPUT
	p : @BYTE;
END_VAR
{CODE:ST}
FirstByte := @p;
END_FUNCTION

PROGRAM Main
{CODE:ST}
len1 := TextLength(?'caption');
len2 := TextLength(?'');
first := FirstByte(?'Zed');
fbA();
fbB();
plain();
sum := fbA.total * 1000 + fbB.total * 10 + plain.total;
capB := fbB.caption;
END_PROGRAM
)";

} // namespace

// Checks literal addresses through functions that dereference them, and initial values both
// through block calls and by reading memory at fixed offsets. Changing a member of Spot means
// changing those offsets as well.
TEST(StExec, AddressesOfTextsAndBlockInstancesWithInitialValues)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kBlocks));
        // The initialisation code gives the instances their values, then a cycle runs.
        app.Initialise();
        app.Cycle();
        EXPECT_EQ(app.Get<std::int32_t>(L"len1"), 7);
        // An empty literal still needs an address with a zero byte behind it: the loop reads that
        // byte first and ends with n = 0.
        EXPECT_EQ(app.Get<std::int32_t>(L"len2"), 0);
        EXPECT_EQ(app.Get<std::uint8_t>(L"first"), 'Z');
        // The factors keep the three instances apart: fbA gives 21, fbB gives -7 because its wHnd
        // has no initial value, and plain gives 5 from the declared x1. Together that is 21000 -
        // 70 + 5 = 20935.
        EXPECT_EQ(app.Get<std::int32_t>(L"sum"), (1 + 20) * 1000 + (0 - 7) * 10 + (0 + 5));
        EXPECT_EQ(app.String(L"capB"), "ok");
        // Structures: the variable's values over the type's.
        EXPECT_EQ(app.Get<std::int16_t>(L"spotA", 0), -3);
        // spotA gives no value for y, so the 2.5 of the type has to remain. The REAL lies at
        // offset 4, two bytes after the end of the INT.
        EXPECT_EQ(app.Get<float>(L"spotA", 4), 2.5f);
        // One byte more than is read below, so the buffer stays terminated even if all 8
        // characters are used.
        char tag[9] = {};
        app.machine.Read(app.Address(L"spotA") + 8, tag, 8);
        EXPECT_STREQ(tag, "abc");
        // Elements lie 20 bytes apart: the tag starts at 8 and takes 9 bytes with its terminator,
        // and 17 is rounded up to a multiple of 4. The array has no initial values of its own, so
        // both elements carry those of the type.
        for (std::uint32_t e = 0; e < 2; ++e) {
            EXPECT_EQ(app.Get<float>(L"spots", 20 * e + 4), 2.5f) << e;
            app.machine.Read(app.Address(L"spots") + 20 * e + 8, tag, 8);
            EXPECT_STREQ(tag, "def") << e;
        }
    }
}

// Each misuse is appended to a program that is valid up to that point, so a rejection comes from
// the added lines. The test stops at generation and executes nothing.
TEST(StExec, AStructureInTheAccumulatorIsOnlyStoredPassedOrReplaced)
{
    // The ST at the end leaves the structure in the accumulator, which is the state the appended
    // instructions meet.
    const wchar_t* const heads = LR"(
TYPE Pt :
STRUCT
	x : INT;
END_STRUCT;
END_TYPE
VAR_GLOBAL
	p : Pt; q : Pt; n : INT; b : BOOL;
END_VAR
PROGRAM Main
{CODE:IL}
	LD	p
	ST	q
)";
    // The misuses are arithmetic, a store into an INT, a standard function and a conditional jump.
    // The jump brings its own label, so an undefined label is not what makes it fail.
    for (const wchar_t* misuse : {L"\tADD\t1\n\tST\tn\n", L"\tST\tn\n", L"\tABS\n\tST\tn\n", L"\tJMPC\tend\nend:\n"}) {
        SCOPED_TRACE(std::string(misuse, misuse + std::wcslen(misuse)));
        for (Core core : kCores) {
            // A new Rig for each attempt keeps the messages of an earlier one from satisfying the
            // error check.
            armtest::Rig rig(core);
            const std::wstring text = std::wstring(heads) + misuse + L"\tRET\nEND_PROGRAM\n";
            EXPECT_FALSE(armtest::Generate(rig, text.c_str()));
            // Either error number is accepted, since the misuses are rejected by different checks;
            // the collected messages are printed when neither appears.
            EXPECT_TRUE(rig.HasError(33) || rig.HasError(57)) << rig.Messages();
        }
    }
}

// Ordinary expressions mixing kinds under the operators: each compiles for every core without a message,
// and a cycle of it runs and returns.
TEST(StExec, MixedExpressionsCompileForEveryCore)
{
    // Each entry stands alone as the body of Main and may use only the variables and functions
    // declared in the frame below. In the third, the BOOL result of r > 0.0 is itself an operand
    // of the equality with c.
    const wchar_t* const statements[] = {
        L"b := NOT (i > 5) AND (r < 1.0 OR s <> '');",
        L"b := (i > 0) XOR (r < 0.0) OR NOT c;",
        L"b := r > 0.0 = c;",
        L"b := LEN(s) > 3 AND s <> t OR s >= 'm';",
        L"b := NOT b OR (r >= 0.0) AND (lr <= 1.0);",
        L"i := i MOD 3 + ABS(i) - (i * -2);",
        L"i := SEL(b, 1, 2) * MUX(i, 3, 4, 5);",
        L"r := -r * (r + 1.0) - -r;",
        L"r := LIMIT(0.0, r, 10.0) + MAX(r, 1.0) + MIN(r, 0.5) * 2.0;",
        L"r := SEL(b AND r > 1.0, r, 0.0) / (SEL(c, 2.0, 4.0) + 1.0);",
        L"s := CONCAT(CONCAT(s, 'a'), t);",
        L"IF Twice(r) > r AND NOT b OR s = t THEN i := 1; ELSIF r < 0.0 THEN i := 2; END_IF;",
        L"WHILE r < 10.0 AND s <> 'x' DO r := r + 1.0; s := 'x'; END_WHILE;",
        L"REPEAT r := r * 2.0; UNTIL r > 100.0 OR r = 0.0 OR NOT (r > -1.0) END_REPEAT;",
        L"CASE i OF 1: s := 'a'; 2, 3: r := 1.5; ELSE b := s = ''; END_CASE;",
        L"pt := Mirror(Mirror(pt)); r := pt.x + Twice(pt.y);",
        L"b := Twice(pt.x) > pt.y AND (pt.x <> 0.0);",
    };
    // One program per statement, so a failed build points to a single expression through the
    // trace.
    for (const wchar_t* statement : statements) {
        SCOPED_TRACE(std::string(statement, statement + std::wcslen(statement)));
        const std::wstring text = std::wstring(LR"(
TYPE P2 :
STRUCT
	x : REAL;
	y : REAL;
END_STRUCT;
END_TYPE
VAR_GLOBAL
	b : BOOL; c : BOOL; i : INT; r : REAL; lr : LREAL; s : STRING[20]; t : STRING[20]; pt : P2;
END_VAR
FUNCTION Twice : REAL
VAR_INPUT
	v : REAL;
END_VAR
{CODE:ST}
Twice := v * 2.0;
END_FUNCTION
FUNCTION Mirror : P2
VAR_INPUT
	p : P2;
END_VAR
{CODE:ST}
Mirror.x := p.y;
Mirror.y := p.x;
END_FUNCTION
PROGRAM Main
{CODE:ST}
)") + statement + L"\nEND_PROGRAM\n";
        for (Core core : kCores) {
            App app(core);
            CARMCodeGen& gen = *app.rig.generator;
            gen.EmbeddedModule_Select(gen.IsRealOptModSupported(), true, gen.IsMathOptModSupported(), false);
            AddStringRoutines(app);
            // The name and address registered here have to match the routine added to the machine
            // below: the generator takes the address from the firmware entry, and the emulator
            // runs the handler when a call reaches it.
            app.rig.AddFirmware("_do_mod", 0x3F00);
            // Takes the dividend in R0 and the divisor in R1 and returns the remainder in R0. The
            // remainder has the sign of the dividend, as in -7 MOD 3 = -1, and a zero divisor
            // yields 0 because the host's % is undefined for it.
            app.machine.AddRoutine(0x3F00, [](armexec::Machine& m) {
                const auto a = std::int32_t(m.Reg(0)), b = std::int32_t(m.Reg(1));
                m.SetReg(0, std::uint32_t(b == 0 ? 0 : a % b));
            });
            ASSERT_TRUE(app.Build(text.c_str())) << armtest::CoreName(core);
            // A cycle from zeroed data returns with the stack where it was.
            app.Cycle();
        }
    }
}

TEST(StExec, AnInitialAddressNamesAGlobalInAnyCaseWhenTheProjectIgnoresCase)
{
    // The initial values spell both names differently from their declarations, one in capitals and
    // one in small letters, so they resolve only when case is ignored.
    const wchar_t* const source = LR"(
VAR_GLOBAL
	Speed : DINT;
	Levels : ARRAY[0..1] OF INT;
	refs : ARRAY[0..1] OF DWORD := [?SPEED, ?levels];
END_VAR
PROGRAM Main
{CODE:ST}
Speed := 1;
END_PROGRAM
)";
    // The setting belongs to the class, not to this App, so it has to be changed before the build
    // and put back afterwards.
    CPlcObject::SetCaseSensitivity(false);
    App app(Core::Arm32);
    // The result is kept and asserted only after the setting is restored. Asserting here would
    // return from the test on failure and leave case ignored for the tests that follow.
    const bool built = app.Build(source);
    CPlcObject::SetCaseSensitivity(true);
    ASSERT_TRUE(built);
    // The addresses are initial values, so the initialisation code alone puts them in place and no
    // cycle is needed.
    app.Initialise();
    EXPECT_EQ(app.Get<std::uint32_t>(L"refs", 0), app.Address(L"Speed"));
    EXPECT_EQ(app.Get<std::uint32_t>(L"refs", 4), app.Address(L"Levels"));
}

namespace {

// Constant arrays, a constant structure and a REAL constant are read from memory: indexed with a
// variable, through a member, or by their address handed to a function that reads through the pointer.
const wchar_t* const kConstTables = LR"(
TYPE Pt :
STRUCT
	x : INT;
	y : REAL := 1.5;
	tag : STRING[7] := 'pt';
END_STRUCT;
END_TYPE

VAR_GLOBAL CONSTANT
	kTab : ARRAY[0..2] OF INT := [11, -22, 33];
	kReal : ARRAY[0..2] OF REAL := [0.5, -1.25, 1000.0];
	kTxt : ARRAY[0..2] OF STRING[7] := ['one', 'two', 'three'];
	kPt : Pt := (x := 7, tag := 'kp');
	kPi : REAL := 3.25;
	kN : INT := 5;
	kName : STRING[10] := 'nm';
END_VAR
VAR_GLOBAL
	i : INT; v : INT; r : REAL; s : STRING[20]; px : INT; py : REAL; ptag : STRING[20];
	pi : REAL; n : INT; nm : STRING[20]; sum : DINT; total : REAL; pTab : DWORD; pTxt : DWORD; pPt : DWORD;
END_VAR

FUNCTION SumInts : DINT
VAR_INPUT
	p : @INT;
	count : INT;
END_VAR
VAR
	k : INT;
END_VAR
{CODE:ST}
SumInts := 0;
FOR k := 1 TO count DO
	SumInts := SumInts + @p;
	p := p + 2;
END_FOR;
END_FUNCTION

FUNCTION SumReals : REAL
VAR_INPUT
	p : @REAL;
END_VAR
{CODE:ST}
SumReals := @p;
p := p + 4;
SumReals := SumReals + @p;
END_FUNCTION

PROGRAM Main
{CODE:ST}
v := kTab[i];
r := kReal[i];
s := kTxt[i];
px := kPt.x;
py := kPt.y;
ptag := kPt.tag;
pi := kPi;
n := kN;
nm := kName;
sum := SumInts(ADR(kTab), 3);
total := SumReals(ADR(kReal[1]));
pTab := ADR(kTab);
pTxt := ?kTxt;
pPt := ADR(kPt);
END_PROGRAM
)";

} // namespace

// Compares what the program reads by index, by member and through pointers with host copies of the
// tables, then follows the stored addresses into emulated memory itself.
TEST(StExec, ConstantArraysAndStructuresHaveTheirValuesInMemory)
{
    // These three arrays repeat the initial values in the source and have to be changed together
    // with them.
    const std::int16_t tab[3] = {11, -22, 33};
    const float reals[3] = {0.5f, -1.25f, 1000.0f};
    const char* const texts[3] = {"one", "two", "three"};
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kConstTables));
        // Needed before the first cycle: the constants are read from data memory, which holds
        // their values only after the initialisation code has run.
        app.Initialise();
        for (std::int16_t k = 0; k < 3; ++k) {
            SCOPED_TRACE(testing::Message() << "i " << k);
            app.Set(L"i", k);
            app.Cycle();
            EXPECT_EQ(app.Get<std::int16_t>(L"v"), tab[k]);
            EXPECT_EQ(app.Get<float>(L"r"), reals[k]);
            EXPECT_EQ(app.String(L"s"), texts[k]);
        }
        // These results do not depend on i, so checking them once after the last cycle is enough.
        EXPECT_EQ(app.Get<std::int16_t>(L"px"), 7);
        // kPt sets only x and tag, so y keeps the 1.5 of its type.
        EXPECT_EQ(app.Get<float>(L"py"), 1.5f);
        EXPECT_EQ(app.String(L"ptag"), "kp");
        EXPECT_EQ(app.Get<float>(L"pi"), 3.25f);
        EXPECT_EQ(app.Get<std::int16_t>(L"n"), 5);
        EXPECT_EQ(app.String(L"nm"), "nm");
        // SumInts moves its pointer on by 2 bytes per INT: 11 - 22 + 33 = 22. Its p is an input,
        // so advancing it leaves the table's address in the caller unchanged.
        EXPECT_EQ(app.Get<std::int32_t>(L"sum"), 11 - 22 + 33);
        // The pointer starts at the second element and moves on by 4 bytes, so kReal[0] is left
        // out and the sum is 998.75.
        EXPECT_EQ(app.Get<float>(L"total"), -1.25f + 1000.0f);
        // The addresses point at the values.
        const std::uint32_t pTab = app.Get<std::uint32_t>(L"pTab");
        EXPECT_EQ(pTab, app.Address(L"kTab"));
        for (std::uint32_t k = 0; k < 3; ++k) {
            std::int16_t w = 0;
            app.machine.Read(pTab + 2 * k, &w, 2);
            EXPECT_EQ(w, tab[k]) << k;
            // A STRING[7] takes 8 bytes with its terminator, which is the distance between the
            // texts.
            EXPECT_EQ(app.Text(app.Get<std::uint32_t>(L"pTxt") + 8 * k), texts[k]) << k;
        }
        std::int16_t x = 0;
        app.machine.Read(app.Get<std::uint32_t>(L"pPt"), &x, 2);
        EXPECT_EQ(x, 7);
    }
}

// A POU's own constant tables (a program's, a block's, a function's) lie among the globals, once for all
// instances and calls, with their values from the initialisation code.
TEST(StExec, ConstantTablesOfProgramsBlocksAndFunctions)
{
    // Three tables with different values, all indexed by the global i, so a read from the wrong
    // table shows up as a wrong number. The function also copies a constant text of its own into a
    // global.
    const wchar_t* const source = LR"(
VAR_GLOBAL
	i : INT := 2; v : INT; w : INT; u : INT; txt : STRING[20];
END_VAR
FUNCTION Pick : INT
VAR_INPUT
	k : INT;
END_VAR
VAR CONSTANT
	kF : ARRAY[0..2] OF INT := [4, 5, 6];
	kS : STRING[5] := 'fn';
END_VAR
{CODE:ST}
Pick := kF[k];
txt := kS;
END_FUNCTION
FUNCTION_BLOCK Blk
VAR_OUTPUT
	o : INT;
END_VAR
VAR CONSTANT
	kB : ARRAY[0..2] OF INT := [7, 8, 9];
END_VAR
{CODE:ST}
o := kB[i];
END_FUNCTION_BLOCK
PROGRAM Main
VAR
	b : Blk;
END_VAR
VAR CONSTANT
	kLoc : ARRAY[0..2] OF INT := [1, 2, 3];
END_VAR
{CODE:ST}
v := kLoc[i];
w := Pick(i);
b();
u := b.o;
END_PROGRAM
)";
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(source));
        app.Initialise();
        for (std::int16_t k = 0; k < 3; ++k) {
            app.Set(L"i", k);
            app.Cycle();
            // Each table counts up by one, so the expected value is its first element plus the
            // index: 1, 4 and 7 for the program, the function and the block.
            EXPECT_EQ(app.Get<std::int16_t>(L"v"), 1 + k) << k;
            EXPECT_EQ(app.Get<std::int16_t>(L"w"), 4 + k) << k;
            EXPECT_EQ(app.Get<std::int16_t>(L"u"), 7 + k) << k;
        }
        EXPECT_EQ(app.String(L"txt"), "fn");
    }
}

namespace {

// The arrays travel along a chain, ga to gr.vals to local to the input of Sum4, so a fault in one
// copy shows in gs1. Weighted takes its array as a later input and changes only its own copy, then
// adds v[0], which still has to be the unchanged value.
const wchar_t* const kWholeArrays = LR"(
TYPE Rec :
STRUCT
	tag : INT;
	vals : ARRAY[0..3] OF INT;
END_STRUCT;
END_TYPE

VAR_GLOBAL
	ga : ARRAY[0..3] OF INT := [1, -2, 3, 4];
	gb : ARRAY[0..3] OF INT;
	gd : ARRAY[0..2, 0..1] OF DINT := [10, 20, 30, 40, 50, 60];
	ge : ARRAY[0..2, 0..1] OF DINT;
	gf : ARRAY[0..2] OF LREAL := [0.5, -1.5, 2.25];
	gg : ARRAY[0..2] OF LREAL;
	gr : Rec;
	gs1 : DINT; gs2 : DINT; gs3 : DINT;
END_VAR

FUNCTION Sum4 : DINT
VAR_INPUT
	v : ARRAY[0..3] OF INT;
END_VAR
{CODE:ST}
Sum4 := v[0] + v[1] + v[2] + v[3];
END_FUNCTION

FUNCTION Weighted : DINT
VAR_INPUT
	k : INT;
	v : ARRAY[0..3] OF INT;
END_VAR
VAR
	copy : ARRAY[0..3] OF INT;
END_VAR
{CODE:ST}
copy := v;
copy[0] := copy[0] + 100;
Weighted := k * (copy[0] + copy[3]) + v[0];
END_FUNCTION

PROGRAM Main
VAR
	local : ARRAY[0..3] OF INT;
END_VAR
{CODE:ST}
gb := ga;
ge := gd;
gg := gf;
gr.vals := ga;
local := gr.vals;
gs1 := Sum4(local);
gs2 := Weighted(3, gr.vals);
gs3 := Sum4(gb) + Weighted(2, ga);
END_PROGRAM
)";

} // namespace

// A whole array is copied byte for byte into another of its type and into the frame of a function that takes it
// (as its first input, loaded into the accumulator, or a later one); the source stays as it was.
TEST(StExec, WholeArraysAreAssignedAndPassedByValue)
{
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(kWholeArrays));
        app.Initialise();
        app.Cycle();
        for (std::uint32_t k = 0; k < 4; ++k) {
            EXPECT_EQ(app.Get<std::int16_t>(L"gb", 2 * k), app.Get<std::int16_t>(L"ga", 2 * k)) << k;
            // The array member starts at offset 2, directly behind the INT tag.
            EXPECT_EQ(app.Get<std::int16_t>(L"gr", 2 + 2 * k), app.Get<std::int16_t>(L"ga", 2 * k)) << k;
        }
        // The two-dimensional array is read as six consecutive DINTs, 24 bytes in all, in the
        // order of the initial values, 10 to 60.
        for (std::uint32_t k = 0; k < 6; ++k)
            EXPECT_EQ(app.Get<std::int32_t>(L"ge", 4 * k), std::int32_t(10 * (k + 1))) << k;
        EXPECT_EQ(app.Get<double>(L"gg", 8), -1.5);
        EXPECT_EQ(app.Get<double>(L"gg", 16), 2.25);
        EXPECT_EQ(app.Get<std::int32_t>(L"gs1"), 1 - 2 + 3 + 4);
        // copy[0] becomes 1 + 100 and copy[3] is 4, so the result is 3 * 105 + 1 = 316. If copy
        // shared memory with v, the last term would be 101.
        EXPECT_EQ(app.Get<std::int32_t>(L"gs2"), 3 * (101 + 4) + 1);
        EXPECT_EQ(app.Get<std::int32_t>(L"gs3"), 6 + 2 * (101 + 4) + 1);
        // Pins the source to its declared value, since the comparisons of gb and gr above only
        // show that they agree with ga.
        EXPECT_EQ(app.Get<std::int16_t>(L"ga"), 1);
    }
}

namespace {

// The guard on gk makes the body run once. Outer passes its own in-out on to Bump, raising gi from
// 5 to 6 and returning 1006. Swap then puts 100 into gi and 6 into gk, so the next cycle skips the
// body. Fill changes an array, a structure and a text in place.
const wchar_t* const kFunctionInOuts = LR"(
TYPE
	S_P : STRUCT
		x : INT;
		y : DINT;
	END_STRUCT;
END_TYPE
VAR_GLOBAL
	gi : INT := 5;
	gj : DINT := 7;
	gt : STRING[20] := 'abc';
	ga : ARRAY[0..3] OF INT := [1, 2, 3, 4];
	gp : S_P;
	gr : DINT;
	gk : INT := 100;
END_VAR
FUNCTION Bump : DINT
VAR_IN_OUT
	v : INT;
END_VAR
{CODE:ST}
	v := v + 1;
	Bump := v;
END_FUNCTION
FUNCTION Swap : BOOL
VAR_INPUT
	pad : INT;
END_VAR
VAR_IN_OUT
	a : INT;
	b : INT;
END_VAR
VAR
	t : INT;
END_VAR
{CODE:ST}
	t := a;
	a := b + pad;
	b := t;
	Swap := TRUE;
END_FUNCTION
FUNCTION Fill : INT
VAR_IN_OUT
	arr : ARRAY[0..3] OF INT;
	p : S_P;
	s : STRING[20];
END_VAR
VAR
	k : INT;
END_VAR
{CODE:ST}
	FOR k := 0 TO 3 DO
		arr[k] := arr[k] * 10;
	END_FOR;
	p.x := 11;
	p.y := p.y + 22;
	s := 'filled';
	Fill := arr[3];
END_FUNCTION
FUNCTION Outer : DINT
VAR_IN_OUT
	w : INT;
END_VAR
{CODE:ST}
	Outer := Bump(w) + 1000;
END_FUNCTION
PROGRAM Main
{CODE:ST}
IF gk = 100 THEN
	gr := Outer(gi);
	Swap(0, gi, gk);
	gj := Fill(ga, gp, gt);
END_IF;
END_PROGRAM
)";

} // namespace

// An IL caller of the same functions: the first in-out by the address the line before loads, the others as
// operands.
const wchar_t* const kIlInOutCaller = LR"(PROGRAM Main
{CODE:IL}
	LD gk
	EQ 100
	JMPCN done
	ADR gi
	Outer
	ST gr
	LD 0
	Swap gi, gk
	ADR ga
	Fill gp, gt
	ST gj
done:
	RET
END_PROGRAM
)";

// A function's in-outs reach the caller's variables (an elementary one, an array, a structure, a text), as its
// first formal (in the accumulator) and later, also passed on from an in-out of the caller; called from ST and IL.
TEST(StExec, FunctionInOutsReachTheCallersVariables)
{
    const std::wstring st = kFunctionInOuts;
    // The IL variant keeps everything before "PROGRAM Main" and appends its own caller, so both
    // languages call the same functions on the same data and share the expectations. That text may
    // therefore occur only once, at the start of the program.
    const std::pair<const char*, std::wstring> callers[] = {
        {"ST", st}, {"IL", st.substr(0, st.find(L"PROGRAM Main")) + kIlInOutCaller}};
    for (const auto& [language, source] : callers)
        for (Core core : kCores) {
            SCOPED_TRACE(armtest::CoreName(core) + std::string(" ") + language);
            App app(core);
            ASSERT_TRUE(app.Build(source.c_str()));
            app.Initialise();
            app.Cycle();
            app.Cycle(); // the body runs once: gk changed
            EXPECT_EQ(app.Get<std::int32_t>(L"gr"), 1006);
            EXPECT_EQ(app.Get<std::int16_t>(L"gi"), 100);
            EXPECT_EQ(app.Get<std::int16_t>(L"gk"), 6);
            for (std::uint32_t k = 0; k < 4; ++k)
                EXPECT_EQ(app.Get<std::int16_t>(L"ga", 2 * k), std::int16_t(10 * (k + 1))) << k;
            EXPECT_EQ(app.Get<std::int16_t>(L"gp"), 11);
            // The DINT y lies at offset 4, behind the INT x and two bytes of padding. It started
            // at 0, so adding 22 gives 22.
            EXPECT_EQ(app.Get<std::int32_t>(L"gp", 4), 22);
            EXPECT_EQ(app.String(L"gt"), "filled");
            // Fill returns arr[3] after its loop, so gj shows 4 * 10 read back through the in-out.
            EXPECT_EQ(app.Get<std::int32_t>(L"gj"), 40);
        }
}

// A block's own in-out and a member of an instance passed on to a function's in-out.
TEST(StExec, BlockInOutsPassOnToFunctionInOuts)
{
    std::wstring source = kFunctionInOuts;
    // Reuses the types, globals and functions of the shared source and replaces only its program.
    // Holder hands Bump two kinds of address: the one it received for h and that of its own
    // member. The program clears gk itself, since nothing here calls Swap.
    source = source.substr(0, source.find(L"PROGRAM Main")) + LR"(
FUNCTION_BLOCK Holder
VAR_IN_OUT
	h : INT;
END_VAR
VAR
	own : INT := 40;
	got : DINT;
END_VAR
{CODE:ST}
	got := Bump(h) + Bump(own);
END_FUNCTION_BLOCK
VAR_GLOBAL
	hold : Holder;
	hv : INT := 9;
	hr : DINT;
END_VAR
PROGRAM Main
{CODE:ST}
IF gk = 100 THEN
	hold(h := hv);
	hr := hold.got;
	gk := 0;
END_IF;
END_PROGRAM
)";
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(source.c_str()));
        app.Initialise();
        app.Cycle();
        // The second cycle checks the guard: without it hv would reach 11 and own 42.
        app.Cycle();
        EXPECT_EQ(app.Get<std::int16_t>(L"hv"), 10);
        // Bump returns the raised values, 9 + 1 for hv and 40 + 1 for the member own, whose 40
        // comes from the block's declaration.
        EXPECT_EQ(app.Get<std::int32_t>(L"hr"), 10 + 41);
    }
}
