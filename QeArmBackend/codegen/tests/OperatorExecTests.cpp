// The IL operators and the inline standard functions run in the ARM emulator for each image fixture, over
// a table of operand values per type (0, 1, -1, the type's limits, 16#80000000 ...), against the host's C++
// arithmetic on the same widths: wrap-around, truncating division, shifts and rotations by the width rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <string>
#include <type_traits>

#include "ArmExec.h"
#include "ArmRig.h"
#include "ExecApp.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeTranslator/IecReader.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

namespace {

using armtest::Core;
using namespace exectest;

// The tests below that loop over this array build a separate application for each core.
// LRealsKeepBothWordsThroughOperatorsAndParentheses also expects exactly 3 runs, so its count must
// follow a change here.
const Core kCores[] = {Core::Arm32, Core::Arm32Vfp, Core::Thumb2};

// The integer results of one type, each computed by the IL of the application below.
const char* const kIntResults[] = {"add", "sub", "mul", "dv",  "and", "or",  "xor", "andn", "mn",   "mx",  "lim",
                                   "shl", "shr", "rol", "ror", "abs", "par", "sel", "mux",  "addk", "subk"};
// In upper case these names are the IL operators themselves, so "gt" becomes GT. The names in
// kIntResults are only prefixes of result variables, and IntApplication pairs them with their
// operators by hand.
const char* const kTests[] = {"gt", "ge", "eq", "ne", "le", "lt"};

// The width must be a whole number of bytes and at most 32, because Read and Write move bits / 8
// bytes through a 32-bit word.
struct IntType {
    const wchar_t* name;
    int bits;
    bool isSigned;
};
const IntType kIntTypes[] = {{L"SINT", 8, true},   {L"USINT", 8, false}, {L"INT", 16, true},
                             {L"UINT", 16, false}, {L"DINT", 32, true},  {L"UDINT", 32, false},
                             {L"BYTE", 8, false},  {L"WORD", 16, false}, {L"DWORD", 32, false}};

// Widens character by character, which is enough for the plain ASCII names used here.
std::wstring W(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// The application: for each integer type T, variables a_T, b_T, c_T and one result per operation.
std::wstring IntApplication()
{
    std::wstring vars = L"VAR_GLOBAL\n\tn : INT; g : BOOL; k : INT;\n";
    std::wstring body;
    for (const IntType& t : kIntTypes) {
        const std::wstring s = std::wstring(L"_") + t.name;
        vars += L"\ta" + s + L", b" + s + L", c" + s + L" : " + t.name + L";\n";
        for (const char* r : kIntResults)
            vars += L"\t" + W(r) + s + L" : " + t.name + L";\n";
        for (const char* r : kTests)
            vars += L"\t" + W(r) + s + L" : BOOL;\n";
        // Writes one test as load a, apply the operator, store the result, for example LD a_INT,
        // ADD b_INT, ST add_INT. Starting from a fresh load keeps one operation's result from
        // leaking into the next.
        auto op = [&](const wchar_t* il, const std::wstring& operand, const char* result) {
            body += L"\tLD\ta" + s + L"\n\t" + il + L"\t" + operand + L"\n\tST\t" + W(result) + s + L"\n";
        };
        const std::wstring b = L"b" + s;
        op(L"ADD", b, "add");
        op(L"SUB", b, "sub");
        op(L"MUL", b, "mul");
        op(L"DIV", b, "dv");
        op(L"AND", b, "and");
        op(L"OR", b, "or");
        op(L"XOR", b, "xor");
        op(L"ANDN", b, "andn");
        op(L"MIN", b, "mn");
        op(L"MAX", b, "mx");
        // The accumulator is LIMIT's first input, so a is the lower limit, b the value and c the
        // upper limit. Expected computes this as min(max(a, b), c), which gives c when the limits
        // cross.
        op(L"LIMIT", b + L", c" + s, "lim");
        op(L"SHL", L"n", "shl");
        op(L"SHR", L"n", "shr");
        op(L"ROL", L"n", "rol");
        op(L"ROR", L"n", "ror");
        op(L"ABS", L"", "abs");
        op(L"ADD", L"5", "addk");
        // 200 lies outside SINT, so this also tests a constant wider than the type. With a = 0 the
        // expected SINT result is -200 cut to 8 bits, which is 56.
        op(L"SUB", L"200", "subk");
        for (const char* r : kTests) {
            std::string upper = r;
            for (char& c : upper)
                c = char(std::toupper(c));
            op(W(upper).c_str(), b, r);
        }
        // a - (b * a), through a parenthesis.
        body += L"\tLD\ta" + s + L"\n\tSUB(\tb" + s + L"\n\tMUL\ta" + s + L"\n\t)\n\tST\tpar" + s + L"\n";
        // SEL and MUX take their selector from the accumulator, so these load g or k first instead
        // of a, and cannot use the op helper.
        body += L"\tLD\tg\n\tSEL\ta" + s + L", b" + s + L"\n\tST\tsel" + s + L"\n";
        body += L"\tLD\tk\n\tMUX\ta" + s + L", b" + s + L", c" + s + L"\n\tST\tmux" + s + L"\n";
    }
    return vars + L"END_VAR\n\nPROGRAM Main\n{CODE:IL}\n" + body + L"\tRET\nEND_PROGRAM\n";
}

// Values of a W-bit type as 64-bit numbers of that type.
std::vector<std::int64_t> Values(const IntType& t)
{
    const std::int64_t min = t.isSigned ? -(std::int64_t(1) << (t.bits - 1)) : 0;
    const std::int64_t max = t.isSigned ? (std::int64_t(1) << (t.bits - 1)) - 1 : (std::int64_t(1) << t.bits) - 1;
    // After the cut some entries coincide: for SINT, 200 becomes -56 and 0x80000000 becomes 0.
    // Duplicates are kept on purpose of indexing: the list must have the same length for all
    // types, since the test takes the count from the first one.
    std::vector<std::int64_t> v = {0, 1, min, max, 5, 200, 0x80000000LL, -7, -1};
    // Cut to the type as a store would.
    for (std::int64_t& x : v) {
        const std::uint64_t mask = t.bits == 64 ? ~0ull : (std::uint64_t(1) << t.bits) - 1;
        std::uint64_t u = std::uint64_t(x) & mask;
        if (t.isSigned && (u >> (t.bits - 1)) != 0)
            x = std::int64_t(u | ~mask);
        else
            x = std::int64_t(u);
    }
    return v;
}

// A number cut to the type.
std::int64_t Cut(const IntType& t, std::int64_t x)
{
    const std::uint64_t mask = (std::uint64_t(1) << t.bits) - 1;
    const std::uint64_t u = std::uint64_t(x) & mask;
    if (t.isSigned && (u >> (t.bits - 1)) != 0)
        return std::int64_t(u | ~mask);
    return std::int64_t(u);
}

// The opposite view to Cut: the type's bits as an unsigned number, so SINT -1 gives 0xFF. Shifts
// and rotations need this form, or copies of the sign bit would move into the result.
std::uint64_t Pattern(const IntType& t, std::int64_t x)
{
    return std::uint64_t(x) & ((std::uint64_t(1) << t.bits) - 1);
}

// The expected result of one operation, by the host's arithmetic on the type's width.
std::int64_t Expected(const IntType& t, const std::string& r, std::int64_t a, std::int64_t b, std::int64_t c, int n,
                      bool g, int k)
{
    const unsigned w = unsigned(t.bits);
    const std::uint64_t ua = Pattern(t, a);
    // A negative count is expected to act by its magnitude in the same direction: SHL by -9 equals
    // SHL by 9.
    const unsigned m = unsigned(n < 0 ? -n : n);
    if (r == "add")
        return Cut(t, a + b);
    if (r == "sub")
        return Cut(t, a - b);
    // Multiplies as unsigned because the product of two large UDINT values exceeds a signed 64-bit
    // number. The low bits are the same for signed and unsigned factors, and Cut keeps only those.
    if (r == "mul")
        return Cut(t, std::int64_t(std::uint64_t(a) * std::uint64_t(b)));
    // The target is expected to give 0 for a zero divisor, and the host must not perform that
    // division. The other edge is DINT -2147483648 / -1: it fits in 64 bits as 2147483648 and is
    // cut back to -2147483648.
    if (r == "dv")
        return b == 0 ? 0 : Cut(t, a / b);
    if (r == "and")
        return Cut(t, a & b);
    if (r == "or")
        return Cut(t, a | b);
    if (r == "xor")
        return Cut(t, a ^ b);
    if (r == "andn")
        return Cut(t, a & ~b);
    if (r == "mn")
        return std::min(a, b);
    if (r == "mx")
        return std::max(a, b);
    if (r == "lim")
        return std::min(std::max(a, b), c);
    if (r == "shl")
        return m >= w ? 0 : Cut(t, std::int64_t(ua << m));
    // The shift right is logical for signed types too, since it works on the pattern: SINT -128 is
    // 0x80, and shifted by 1 it gives 0x40, or 64. A count of the full width or more gives 0.
    if (r == "shr")
        return m >= w ? 0 : Cut(t, std::int64_t(ua >> m));
    if (r == "rol" || r == "ror") {
        // Rotations take the count modulo the width, unlike shifts. For SINT -128 and a count of
        // 9, s is 1: 0x80 rotated left gives 0x100 | 0x01, and the cut leaves 1.
        const unsigned s = m % w;
        if (s == 0)
            return a;
        const std::uint64_t left = r == "rol" ? (ua << s) | (ua >> (w - s)) : (ua >> s) | (ua << (w - s));
        return Cut(t, std::int64_t(left));
    }
    // The minimum has no positive counterpart, so SINT -128 becomes 128 and is cut back to -128.
    if (r == "abs")
        return Cut(t, a < 0 ? -a : a);
    if (r == "par")
        return Cut(t, std::int64_t(std::uint64_t(a) - std::uint64_t(b) * std::uint64_t(a)));
    if (r == "sel")
        return g ? b : a;
    // The test also passes k = 3, past the last input; the expected result is then the last input,
    // c.
    if (r == "mux")
        return k == 0 ? a : k == 1 ? b : c;
    if (r == "addk")
        return Cut(t, a + 5);
    if (r == "subk")
        return Cut(t, a - 200);
    if (r == "gt")
        return a > b;
    if (r == "ge")
        return a >= b;
    if (r == "eq")
        return a == b;
    if (r == "ne")
        return a != b;
    if (r == "le")
        return a <= b;
    return a < b;
}

std::int64_t Read(App& app, const IntType& t, const std::wstring& name)
{
    // Must start at zero because a type shorter than 32 bits fills only part of the word. Cut then
    // restores the sign, so a SINT byte 0xFF reads as -1.
    std::uint32_t raw = 0;
    app.machine.Read(app.Address(name.c_str()), &raw, std::uint32_t(t.bits / 8));
    return Cut(t, std::int64_t(raw));
}

void Write(App& app, const IntType& t, const std::wstring& name, std::int64_t value)
{
    const std::uint32_t raw = std::uint32_t(Pattern(t, value));
    app.machine.Write(app.Address(name.c_str()), &raw, std::uint32_t(t.bits / 8));
}

// The counts lie just below, at and above the widths 8, 16 and 32, with two negative ones and one
// far beyond them. 300 clears a shifted value, while as a rotation it means 4 on 8 bits and 12 on
// 16 or 32 bits.
const int kCounts[] = {0, 1, 7, 8, 9, 15, 16, 17, 31, 32, 33, -1, -9, 300};

} // namespace

TEST(ExecutedOperators, IntegersComputeAsTheHostOnTheirWidth)
{
    const std::wstring text = IntApplication();
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(text.c_str()));
        const std::size_t count = Values(kIntTypes[0]).size();
        // Counted per core. Messages stop after 19 and the loop ends once 20 mismatches are
        // reached, so one broken operator does not flood the log.
        int failures = 0;
        // One index picks the whole combination: i / count is a, i % count is b, and the others
        // follow from i by their own steps. With 9 values, i = 10 gives a = 1, b = 1, c = 1, n =
        // 33, g false and k = 2.
        for (std::size_t i = 0; i < count * count && failures < 20; ++i) {
            const int n = kCounts[i % std::size(kCounts)];
            const bool g = i % 2 == 1;
            const int k = int(i % 4);
            app.Set(L"n", std::int16_t(n));
            app.SetBool(L"g", g);
            app.Set(L"k", std::int16_t(k));
            // The operands of all types are written before the single Cycle, which computes every
            // result at once. The loop after it must derive a, b and c by the same formulas, or it
            // would compare against other inputs.
            for (const IntType& t : kIntTypes) {
                const auto v = Values(t);
                const std::wstring s = std::wstring(L"_") + t.name;
                Write(app, t, L"a" + s, v[i / count]);
                Write(app, t, L"b" + s, v[i % count]);
                Write(app, t, L"c" + s, v[(i * 7 + 3) % count]);
            }
            app.Cycle();
            for (const IntType& t : kIntTypes) {
                const auto v = Values(t);
                const std::int64_t a = v[i / count], b = v[i % count], c = v[(i * 7 + 3) % count];
                const std::wstring s = std::wstring(L"_") + t.name;
                auto check = [&](const char* r, std::int64_t got) {
                    const std::int64_t want = Expected(t, r, a, b, c, n, g, k);
                    // The counter is raised only on a mismatch, because the right side of && is
                    // skipped when the values agree.
                    if (got != want && ++failures < 20)
                        ADD_FAILURE() << r << " of " << std::string(s.begin() + 1, s.end()) << " a=" << a << " b=" << b
                                      << " c=" << c << " n=" << n << ": " << got << ", expected " << want;
                };
                for (const char* r : kIntResults)
                    check(r, Read(app, t, W(r) + s));
                for (const char* r : kTests)
                    check(r, app.GetBool((W(r) + s).c_str()));
            }
        }
    }
}

namespace {

// Besides plain REAL operators this mixes types: rmix adds a REAL to a DINT accumulator and rgtd
// compares a REAL with a DINT, so both need a conversion. For rpar the accumulator has to survive
// while the parenthesis computes rb * ra.
const wchar_t* const kRealApplication = LR"(
VAR_GLOBAL
	ra : REAL; rb : REAL; rc : REAL; di : DINT; la : LREAL; lb : LREAL;
	radd : REAL; rsub : REAL; rmul : REAL; rdiv : REAL; rmin : REAL; rmax : REAL; rlim : REAL; rabs : REAL;
	rpar : REAL; rmix : REAL; rgt : BOOL; rge : BOOL; req : BOOL; rne : BOOL; rle : BOOL; rlt : BOOL;
	rgtd : BOOL;
END_VAR
PROGRAM Main
{CODE:IL}
	LD	ra
	ADD	rb
	ST	radd
	LD	ra
	SUB	rb
	ST	rsub
	LD	ra
	MUL	rb
	ST	rmul
	LD	ra
	DIV	rb
	ST	rdiv
	LD	ra
	MIN	rb
	ST	rmin
	LD	ra
	MAX	rb
	ST	rmax
	LD	ra
	LIMIT	rb, rc
	ST	rlim
	LD	ra
	ABS
	ST	rabs
	LD	ra
	SUB(	rb
	MUL	ra
	)
	ST	rpar
	LD	di
	ADD	ra
	ST	rmix
	LD	ra
	GT	rb
	ST	rgt
	LD	ra
	GE	rb
	ST	rge
	LD	ra
	EQ	rb
	ST	req
	LD	ra
	NE	rb
	ST	rne
	LD	ra
	LE	rb
	ST	rle
	LD	ra
	LT	rb
	ST	rlt
	LD	ra
	GT	di
	ST	rgtd
	RET
END_PROGRAM
)";

// Spoil multiplies two other LREALs, so its body uses the accumulator for its own work. Main loads
// la, calls the block and stores lcal, which shows whether the caller's value comes back whole.
// The lgtpar result does the same for a comparison across a parenthesis.
const wchar_t* const kLRealApplication = LR"(
VAR_GLOBAL
	la : LREAL; lb : LREAL; lc : LREAL;
	ladd : LREAL; lsub : LREAL; lmul : LREAL; ldiv : LREAL; lmin : LREAL; lmax : LREAL; llim : LREAL;
	labs : LREAL; lpar : LREAL; lgt : BOOL; lle : BOOL; leq : BOOL; lgtpar : BOOL; spoil : Spoil; lcal : LREAL;
END_VAR
FUNCTION_BLOCK Spoil
VAR_OUTPUT
	q : LREAL;
END_VAR
{CODE:IL}
	LD	lb
	MUL	lc
	ST	q
	RET
END_FUNCTION_BLOCK
PROGRAM Main
{CODE:IL}
	LD	la
	ADD	lb
	ST	ladd
	LD	la
	SUB	lb
	ST	lsub
	LD	la
	MUL	lb
	ST	lmul
	LD	la
	DIV	lb
	ST	ldiv
	LD	la
	MIN	lb
	ST	lmin
	LD	la
	MAX	lb
	ST	lmax
	LD	la
	LIMIT	lb, lc
	ST	llim
	LD	la
	ABS
	ST	labs
	LD	la
	SUB(	lb
	MUL	la
	)
	ST	lpar
	LD	la
	GT	lb
	ST	lgt
	LD	la
	LE	lb
	ST	lle
	LD	la
	EQ	lb
	ST	leq
	LD	la
	GT(	lb
	MUL	la
	)
	ST	lgtpar
	LD	la
	CAL	spoil
	ST	lcal
	RET
END_PROGRAM
)";

const float kReals[] = {0.0f, 1.0f, -1.0f, 1.5f, -2.5e9f, 3.0e38f, 1e-7f, 7.0f};
// 1.0e300 and 1.5e-300 lie outside the range of REAL, and 0.1 has no exact binary form, so a path
// that dropped to single precision or lost one word would give a visibly different result.
const double kLReals[] = {0.0, 1.0, -1.0, 1.5e-300, -2.5e9, 1.0e300, 0.1, 7.0};

} // namespace

TEST(ExecutedOperators, RealsComputeAsTheHostWithAndWithoutVfp)
{
    for (Core core : kCores)
        for (bool math : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << armtest::CoreName(core) << (math ? " with" : " without") << " the math module");
            App app(core);
            CARMCodeGen& gen = *app.rig.generator;
            // Only the math argument varies; the real and string settings stay as the fixture
            // reports them. The selection has to come before Build, since it decides which code is
            // generated.
            gen.EmbeddedModule_Select(gen.IsRealOptModSupported(), gen.IsStringOptModSupported(), math, false);
            ASSERT_TRUE(app.Build(kRealApplication));
            const std::size_t n = std::size(kReals);
            for (std::size_t i = 0; i < n * n; ++i) {
                const float a = kReals[i / n], b = kReals[i % n], c = kReals[(i * 5 + 1) % n];
                // Runs from -20000 to 43000 and passes zero at i = 20. These integers are exact in
                // a REAL, so float(d) adds no rounding of its own.
                const std::int32_t d = std::int32_t(i) * 1000 - 20000;
                SCOPED_TRACE(testing::Message() << "a=" << a << " b=" << b << " c=" << c);
                app.Set(L"ra", a);
                app.Set(L"rb", b);
                app.Set(L"rc", c);
                app.Set(L"di", d);
                app.Cycle();
                // Bit patterns, so that a NaN or a signed zero is compared too.
                EXPECT_EQ(app.Get<std::uint32_t>(L"radd"), Bits(a + b));
                EXPECT_EQ(app.Get<std::uint32_t>(L"rsub"), Bits(a - b));
                EXPECT_EQ(app.Get<std::uint32_t>(L"rmul"), Bits(a * b));
                // Quotients are compared only for a non-zero divisor.
                if (b != 0.0f) {
                    EXPECT_EQ(app.Get<std::uint32_t>(L"rdiv"), Bits(a / b));
                }
                // Minimum, maximum, limit and absolute value are compared as numbers, so the sign
                // of a zero does not matter here, unlike in the bit comparisons above.
                EXPECT_EQ(app.Get<float>(L"rmin"), std::min(a, b));
                EXPECT_EQ(app.Get<float>(L"rmax"), std::max(a, b));
                EXPECT_EQ(app.Get<float>(L"rlim"), std::min(std::max(a, b), c));
                EXPECT_EQ(app.Get<float>(L"rabs"), std::fabs(a));
                // The IL rounds the product and then the difference. The bit comparison relies on
                // the host doing so too; a host build that fused both steps could differ in the
                // last bit.
                EXPECT_EQ(app.Get<std::uint32_t>(L"rpar"), Bits(a - b * a));
                EXPECT_EQ(app.Get<std::uint32_t>(L"rmix"), Bits(float(d) + a));
                EXPECT_EQ(app.GetBool(L"rgt"), a > b);
                EXPECT_EQ(app.GetBool(L"rge"), a >= b);
                EXPECT_EQ(app.GetBool(L"req"), a == b);
                EXPECT_EQ(app.GetBool(L"rne"), a != b);
                EXPECT_EQ(app.GetBool(L"rle"), a <= b);
                EXPECT_EQ(app.GetBool(L"rlt"), a < b);
                EXPECT_EQ(app.GetBool(L"rgtd"), a > float(d));
            }
        }
}

TEST(ExecutedOperators, LRealsKeepBothWordsThroughOperatorsAndParentheses)
{
    int ran = 0;
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        // The real module, whatever the fixture says, so that every core's LREAL path runs.
        CARMCodeGen& gen = *app.rig.generator;
        gen.EmbeddedModule_Select(true, gen.IsStringOptModSupported(), gen.IsMathOptModSupported(), false);
        ++ran;
        ASSERT_TRUE(app.Build(kLRealApplication));
        const std::size_t n = std::size(kLReals);
        for (std::size_t i = 0; i < n * n; ++i) {
            const double a = kLReals[i / n], b = kLReals[i % n], c = kLReals[(i * 5 + 1) % n];
            SCOPED_TRACE(testing::Message() << "a=" << a << " b=" << b << " c=" << c);
            app.Set(L"la", a);
            app.Set(L"lb", b);
            app.Set(L"lc", c);
            app.Cycle();
            // The LREAL results are compared by value and must match exactly, without a tolerance.
            // The inputs are finite and zero divisors are skipped, so no NaN arises that would
            // compare unequal to itself.
            EXPECT_EQ(app.Get<double>(L"ladd"), a + b);
            EXPECT_EQ(app.Get<double>(L"lsub"), a - b);
            EXPECT_EQ(app.Get<double>(L"lmul"), a * b);
            if (b != 0.0) {
                EXPECT_EQ(app.Get<double>(L"ldiv"), a / b);
            }
            EXPECT_EQ(app.Get<double>(L"lmin"), std::min(a, b));
            EXPECT_EQ(app.Get<double>(L"lmax"), std::max(a, b));
            EXPECT_EQ(app.Get<double>(L"llim"), std::min(std::max(a, b), c));
            EXPECT_EQ(app.Get<double>(L"labs"), std::fabs(a));
            EXPECT_EQ(app.Get<double>(L"lpar"), a - b * a);
            EXPECT_EQ(app.GetBool(L"lgt"), a > b);
            EXPECT_EQ(app.GetBool(L"lle"), a <= b);
            EXPECT_EQ(app.GetBool(L"leq"), a == b);
            EXPECT_EQ(app.GetBool(L"lgtpar"), a > b * a);
            EXPECT_EQ(app.Get<double>(L"lcal"), a) << "the accumulator through a block's call";
        }
    }
    // Makes sure that the loop reached all three cores.
    EXPECT_EQ(ran, 3);
}

// The same application runs with valid and invalid subscripts and divisors. A failed check must
// report through "_plcerror" and then continue with element 0 or quotient 0, so both the log and
// the results are examined.
TEST(ExecutedOperators, ChecksCallPlcErrorAndGoOnWithElementZeroOrQuotientZero)
{
    CCompilerOptions options;
    options.SetCheckArrayBounds(true);
    options.SetCheckDivisionByZero(true);
    const wchar_t* const text = LR"(
VAR_GLOBAL
	arr : ARRAY[0..9] OF DINT; big : ARRAY[0..299] OF INT; i : INT; u : UINT; d : DINT; q : DINT;
	fromArr : DINT; fromBig : INT; fromU : DINT; quot : DINT; after : DINT;
END_VAR
PROGRAM Main
{CODE:IL}
	LD	arr[i]
	ST	fromArr
	LD	big[i]
	ST	fromBig
	LD	arr[u]
	ST	fromU
	LD	d
	DIV	q
	ST	quot
	LD	d
	ADD	1
	ST	after
	RET
END_PROGRAM
)";
    struct Case {
        std::int16_t i;
        std::uint16_t u;
        std::int32_t q;
        // In the table r0 is 2 for a subscript out of bounds, with the subscript in r1, and 1 for
        // a zero divisor, with 0 in r1. Negative INT subscripts arrive sign-extended, so -32768 is
        // 0xFFFF8000.
        std::vector<std::array<std::uint32_t, 2>> errors; // r0, r1 of each "_plcerror" call
        std::vector<std::uint32_t> lines;                  // the body's line of each (arr[i] 1, big[i] 3, arr[u] 5, DIV 8)
    };
    const Case cases[] = {
        {3, 4, 7, {}, {}},
        {10, 9, 7, {{2, 10}}, {1}},
        {-1, 0, 7, {{2, 0xFFFFFFFFu}, {2, 0xFFFFFFFFu}}, {1, 3}},
        {-32768, 10, 7, {{2, 0xFFFF8000u}, {2, 0xFFFF8000u}, {2, 10}}, {1, 3, 5}},
        {299, 9, 0, {{2, 299}, {1, 0}}, {1, 8}},
        {300, 9, 7, {{2, 300}, {2, 300}}, {1, 3}},
    };
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        ASSERT_TRUE(app.Build(text, &options));
        // Elements hold 100 + e and 1000 + e, so a result shows which array and which element was
        // read. The last argument of Set is the byte offset, hence 4 per DINT and 2 per INT.
        for (std::int32_t e = 0; e < 10; ++e)
            app.Set(L"arr", 100 + e, std::uint32_t(4 * e));
        for (std::int16_t e = 0; e < 300; ++e)
            app.Set(L"big", std::int16_t(1000 + e), std::uint32_t(2 * e));
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "i=" << c.i << " u=" << c.u << " q=" << c.q);
            // The log would otherwise still hold the calls of the previous case and the count
            // below would not match.
            app.plcErrors.clear();
            app.Set(L"i", c.i);
            app.Set(L"u", c.u);
            app.Set(L"d", std::int32_t(-700));
            app.Set(L"q", c.q);
            app.Cycle(); // sp back at its entry value is checked there
            // Stops here on a wrong count, because the loop indexes plcErrors by the expected
            // number of calls.
            ASSERT_EQ(app.plcErrors.size(), c.errors.size());
            for (std::size_t k = 0; k < c.errors.size(); ++k) {
                EXPECT_EQ(app.plcErrors[k][0], c.errors[k][0]);
                EXPECT_EQ(app.plcErrors[k][1], c.errors[k][1]);
                // An IL body: the POU's name and the line (from 1), no detail.
                EXPECT_EQ(app.Text(app.plcErrors[k][2]), "Main");
                EXPECT_EQ(app.plcErrors[k][3], 0u);
                EXPECT_EQ(app.plcErrors[k][4], c.lines[k]) << "line word";
            }
            // Tells for each array whether the subscript is valid. With i = 10, fromArr falls back
            // to element 0 and is 100, while fromBig is 1010.
            const bool arrIn = c.i >= 0 && c.i < 10, bigIn = c.i >= 0 && c.i < 300;
            EXPECT_EQ(app.Get<std::int32_t>(L"fromArr"), 100 + (arrIn ? c.i : 0));
            EXPECT_EQ(app.Get<std::int16_t>(L"fromBig"), 1000 + (bigIn ? c.i : 0));
            EXPECT_EQ(app.Get<std::int32_t>(L"fromU"), 100 + (c.u < 10 ? c.u : 0));
            EXPECT_EQ(app.Get<std::int32_t>(L"quot"), c.q == 0 ? 0 : -700 / c.q);
            EXPECT_EQ(app.Get<std::int32_t>(L"after"), -699) << "registers kept over the error call";
        }
    }
}

TEST(ExecutedInitialisation, InitialValuesLandInMemoryBeforeTheProgram)
{
    const wchar_t* const text = LR"(
VAR_GLOBAL
	ten : ARRAY[0..9] OF DINT := [0, 5, 0];
	cut : STRING[5] := 'abcdefgh';
	short : STRING[10] := 'hi';
	r : REAL := 1.5;
	rz : REAL := 0.0;
	rs : REAL := 1.0E-7;
	l : LREAL := 2.25;
	lr : LREAL := 1.0E-7;
	w : WORD := 16#BEEF;
	sb : SINT := -3;
	flags : ARRAY[0..3] OF BOOL := [FALSE, TRUE, FALSE, TRUE];
	target : DINT;
	p : DWORD := ADR(target);
	out : DINT;
END_VAR
PROGRAM Main
{CODE:IL}
	LD	ten[1]
	ST	out
	RET
END_PROGRAM
)";
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        CARMCodeGen& gen = *app.rig.generator;
        // The real module is selected for all cores because the application initialises LREAL
        // variables.
        gen.EmbeddedModule_Select(true, gen.IsStringOptModSupported(), gen.IsMathOptModSupported(), false);
        ASSERT_TRUE(app.Build(text));
        // Memory as the target leaves it before the initialisation code: the cut string's last byte set.
        std::vector<std::uint8_t> junk(6, 0x5A);
        app.machine.Write(app.Address(L"cut"), junk.data(), 6);
        // The initialisation code is called directly at its offset in the code area. The checks up
        // to the Cycle call therefore see what this code stored, not what the program did.
        const std::uint32_t init = app.rig.addressGen->GetCodeAreaAddress() + app.rig.module.GetInitOffset();
        const auto result = app.machine.Call(init, 100000);
        ASSERT_TRUE(result.returned) << result.error;
        // The stack pointer must be back at the top, or the initialisation code left something on
        // the stack.
        EXPECT_EQ(app.machine.Reg(13), armexec::Machine::kStackTop);
        // The initialiser lists only three of ten elements; the remaining seven are expected to be
        // 0.
        for (std::uint32_t e = 0; e < 10; ++e)
            EXPECT_EQ(app.Get<std::int32_t>(L"ten", 4 * e), e == 1 ? 5 : 0) << e;
        // STRING[5] is read as six bytes, and the buffer's seventh stays zero. The eight-character
        // initial value must be cut to its first five.
        char text5[7] = {};
        app.machine.Read(app.Address(L"cut"), text5, 6);
        EXPECT_EQ(std::string(text5, 5), "abcde");
        EXPECT_EQ(app.String(L"short"), "hi");
        EXPECT_EQ(app.Get<float>(L"r"), 1.5f);
        EXPECT_EQ(app.Get<float>(L"rz"), 0.0f);
        EXPECT_EQ(app.Get<float>(L"rs"), 1.0e-7f);
        EXPECT_EQ(app.Get<double>(L"l"), 2.25);
        EXPECT_EQ(app.Get<double>(L"lr"), 1.0e-7);
        EXPECT_EQ(app.Get<std::uint16_t>(L"w"), 0xBEEF);
        EXPECT_EQ(app.Get<std::int8_t>(L"sb"), -3);
        for (int e = 0; e < 4; ++e) {
            // A BOOL array element: a byte, or a bit of the bit area.
            const CPlcAddr& a = app.Global(L"flags").GetAddr();
            std::uint8_t byte = 0;
            if (a.IsBitAddress()) {
                // Elements occupy consecutive bits counted from the variable's bit index, and may
                // cross into the next byte. With a bit index of 6, element 3 is bit 9, which is
                // bit 1 of the second byte.
                const int bit = a.GetBitIndex() + e;
                app.machine.Read(a.GetAbsoluteAddress() + std::uint32_t(bit / 8), &byte, 1);
                EXPECT_EQ((byte >> (bit % 8)) & 1, e % 2) << e;
            } else {
                byte = app.Get<std::uint8_t>(L"flags", std::uint32_t(e));
                EXPECT_EQ(byte, e % 2) << e;
            }
        }
        // ADR(target) must have been resolved to the address that the variable finally received.
        EXPECT_EQ(app.Get<std::uint32_t>(L"p"), app.Address(L"target"));
        app.Cycle();
        EXPECT_EQ(app.Get<std::int32_t>(L"out"), 5);
    }
}

// The location "_plcerror" gets in a Structured Text and an FBD body: the name and line of the statement, or
// the name and the element's code reference with the line word -1.
TEST(ExecutedOperators, CheckLocationsNameTheLineOrTheGraphicElement)
{
    CCompilerOptions options;
    options.SetCheckArrayBounds(true);
    options.SetCheckDivisionByZero(true);
    const wchar_t* const text = LR"(
VAR_GLOBAL
	arr : ARRAY[0..9] OF DINT; i : INT; d : DINT; q : DINT; quot : DINT; fromArr : DINT;
	quot2 : DINT; fromArr2 : DINT;
END_VAR
PROGRAM Main
{CODE:ST}
quot := d / q;

fromArr := arr[i];
END_PROGRAM
PROGRAM Graphic
{CODE:FBD}
{BODY:"$$N:1^ 0,0$N@variable id=$"V:1$" x=1 y=1 name=$"d$" direction=1$N@.output wire=1 wireType=7$N@variable id=$"V:2$" x=1 y=3 name=$"q$" direction=1$N@.output wire=2 wireType=7$N@operator id=$"F:1$" x=8 y=1 name=$"DIV$"$N@.input name=$"0$" wire=1 wireType=7$N@.input name=$"1$" wire=2 wireType=7$N@.output name=$"2$" wire=3 wireType=7$N@variable id=$"V:3$" x=16 y=1 name=$"quot2$" direction=2$N@.input wire=3 wireType=7$N@connection number=1 points=$"-2,-1 10,4$" from=$"V:1$" fromKind=2 to=$"F:1$" toKind=1 toPin=$"0$"$N@connection number=2 points=$"-2,-1 10,4$" from=$"V:2$" fromKind=2 to=$"F:1$" toKind=1 toPin=$"1$"$N@connection number=3 points=$"-2,-1 10,4$" from=$"F:1$" fromKind=2 fromPin=$"2$" to=$"V:3$" toKind=1$N$$E$N$$N:2^ 0,0$N@variable id=$"V:4$" x=1 y=1 name=$"arr[i]$" direction=1$N@.output wire=1 wireType=7$N@variable id=$"V:5$" x=16 y=1 name=$"fromArr2$" direction=2$N@.input wire=1 wireType=7$N@connection number=1 points=$"-2,-1 10,4$" from=$"V:4$" fromKind=2 to=$"V:5$" toKind=1$N$$E$N"}
END_PROGRAM
)";
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        App app(core);
        plc::CIecReader reader(text, L"app");
        ASSERT_TRUE(reader.ReadModule(app.rig.module, nullptr));
        CPlcErrors errors;
        // Preprocessing comes after reading and before code generation, which works on the same
        // module. If it fails, its messages are collected until the first empty string and end the
        // test.
        CPlcModulePreprocessor pre(&app.rig.module, &errors, {});
        if (!pre.Execute()) {
            errors.GoTop();
            std::string messages;
            for (std::wstring line; !(line = errors.GetNextErrorString()).empty();)
                messages += std::string(line.begin(), line.end()) + "\n";
            FAIL() << messages;
        }
        ASSERT_TRUE(app.rig.generator->GenerateCode(options)) << app.rig.Messages();
        ASSERT_TRUE(armtest::LoadInto(app.rig, app.machine));
        // 12 lies outside arr's 0..9 and the divisor is 0, so each program makes both checks fail
        // in a single cycle.
        app.Set(L"i", std::int16_t(12));
        app.Set(L"d", std::int32_t(5));
        app.Set(L"q", std::int32_t(0));
        // Inside this test the name hides the function Expected used by the integer test.
        struct Expected {
            const wchar_t* program;
            std::uint32_t code, value;
            const char* name;
            const char* detail; // null: none (r3 = 0)
            std::uint32_t line;
        };
        // The detail joins the network's number and an element's id: "1$F:1" is the DIV operator
        // in network 1. For the subscript it is "2$V:5", the variable that receives the value, not
        // V:4 where arr[i] is read.
        const Expected expected[] = {
            {L"Main", 1, 0, "Main", nullptr, 1},
            {L"Main", 2, 12, "Main", nullptr, 3},
            {L"Graphic", 1, 0, "Graphic", "1$F:1", 0xFFFFFFFFu},
            {L"Graphic", 2, 12, "Graphic", "2$V:5", 0xFFFFFFFFu},
        };
        for (const wchar_t* program : {L"Main", L"Graphic"}) {
            app.plcErrors.clear();
            app.Cycle(program);
            std::size_t k = 0;
            for (const Expected& e : expected) {
                if (std::wstring(e.program) != program)
                    continue;
                SCOPED_TRACE(testing::Message() << "call " << k << " of " << std::string(program, program + std::wcslen(program)));
                // Guards the access below, since fewer calls than expected would read past the end
                // of the log.
                ASSERT_LT(k, app.plcErrors.size());
                const auto& call = app.plcErrors[k++];
                EXPECT_EQ(call[0], e.code);
                EXPECT_EQ(call[1], e.value);
                EXPECT_EQ(app.Text(call[2]), e.name);
                // A null detail means that r3 must be 0, so it is compared as a number and not
                // read as text.
                if (e.detail)
                    EXPECT_EQ(app.Text(call[3]), e.detail);
                else
                    EXPECT_EQ(call[3], 0u);
                EXPECT_EQ(call[4], e.line);
            }
            // Catches surplus calls: the loop above only shows that the expected ones came, in
            // order.
            EXPECT_EQ(k, app.plcErrors.size());
        }
        // Both programs divide by zero, and both quotients must be 0 although d is 5.
        EXPECT_EQ(app.Get<std::int32_t>(L"quot"), 0);
        EXPECT_EQ(app.Get<std::int32_t>(L"quot2"), 0);
    }
}
