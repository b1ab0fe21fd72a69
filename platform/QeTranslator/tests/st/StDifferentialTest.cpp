// Random INT, DINT and BOOL expressions written as Structured Text and as C with the same wraparound
// (a cast after every operation): what the interpreter computes from the lowered IL must equal what
// gcc's program prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "../support/IlChecks.h"
#include "../support/IlInterpreter.h"
#include "QeTest/TempFolder.h"
#include "StTestSupport.h"

namespace {

enum class T { Int, Dint, Bool };

// One expression in both languages. The C text always yields a long long, whatever the type; type
// is the Structured Text type and decides how the next operation wraps.
struct Gen {
    std::string st, c;
    T type;
};

// Relies on gcc's 16-bit short and 32-bit int to match INT and DINT. Only these two arrive here,
// as Cast() is not used for BOOL results.
const char* CType(T t)
{
    return t == T::Int ? "short" : t == T::Dint ? "int" : "int";
}

class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    // Gives 0 to n - 1, so n must be at least 1.
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }

    Gen Leaf(bool wantBool)
    {
        if (wantBool) {
            const char* v = Pick(2) ? "p" : "q";
            return {v, std::string("(long long)") + v, T::Bool};
        }
        // The order matters: the first two are INT and the last two DINT, as the test declares
        // them.
        static const char* vars[] = {"a", "b", "c", "d"};
        int k = Pick(4);
        return {vars[k], std::string("(long long)") + vars[k], k < 2 ? T::Int : T::Dint};
    }

    // Literals appear only beside an operand that is no literal (a literal takes the other's type).
    std::string Literal(bool nonZero)
    {
        // Ranges from -50 to 49. A divisor of 0 is replaced by 7.
        int v = Pick(100) - 50;
        if (nonZero && v == 0)
            v = 7;
        return std::to_string(v);
    }

    Gen Int(int depth)
    {
        // Depth falls by one with each level, so the recursion ends; one time in four it stops
        // early at a variable.
        if (depth == 0 || Pick(4) == 0)
            return Leaf(false);
        int kind = Pick(8);
        Gen a = Int(depth - 1);
        if (kind == 7) { // unary minus
            return {"-(" + a.st + ")", Cast(a.type, "-(" + a.c + ")"), a.type};
        }
        // Indexed by kind 0 to 6, as 7 has returned above. The second + and * make these two twice
        // as likely.
        static const char* stOps[] = {"+", "-", "*", "/", "MOD", "+", "*"};
        static const char* cOps[] = {"+", "-", "*", "/", "%", "+", "*"};
        // Divisors are always nonzero literals, since a random subexpression could turn out to be
        // 0.
        bool divides = kind == 3 || kind == 4;
        Gen b;
        if (divides || Pick(4) == 0) {
            std::string lit = Literal(divides);
            b = {lit, "(long long)" + lit, a.type};
            // Keeps a minus sign from following an operator directly: a - (-5).
            if (lit[0] == '-')
                b.st = "(" + lit + ")";
        } else {
            b = Int(depth - 1);
        }
        // One DINT operand makes the result DINT. For two INTs, a * b is -12345 * 321 = -3962745,
        // which wraps to -30585 in 16 bits.
        T t = (a.type == T::Dint || b.type == T::Dint) ? T::Dint : T::Int;
        return {"(" + a.st + " " + stOps[kind] + " " + b.st + ")",
                Cast(t, "(long long)(" + a.c + ") " + cOps[kind] + " (long long)(" + b.c + ")"), t};
    }

    Gen Bool(int depth)
    {
        // One time in five this stops early at p or q.
        if (depth == 0 || Pick(5) == 0)
            return Leaf(true);
        int kind = Pick(5);
        if (kind == 0) {
            static const char* stOps[] = {"=", "<>", "<", ">", "<=", ">="};
            static const char* cOps[] = {"==", "!=", "<", ">", "<=", ">="};
            int op = Pick(6);
            Gen a = Int(depth - 1), b = Int(depth - 1);
            return {"(" + a.st + " " + stOps[op] + " " + b.st + ")",
                    "(long long)((" + a.c + ") " + cOps[op] + " (" + b.c + "))", T::Bool};
        }
        if (kind == 4) {
            Gen a = Bool(depth - 1);
            return {"NOT (" + a.st + ")", "(long long)!(" + a.c + ")", T::Bool};
        }
        // Indexed by kind 1 to 3; entry 0 only fills the place of the comparisons. The C side can
        // use bitwise operators because the operands are 0 or 1.
        static const char* stOps[] = {"", "AND", "OR", "XOR"};
        static const char* cOps[] = {"", "&", "|", "^"};
        Gen a = Bool(depth - 1), b = Bool(depth - 1);
        return {"(" + a.st + " " + stOps[kind] + " " + b.st + ")",
                "(long long)((" + a.c + ") " + cOps[kind] + " (" + b.c + "))", T::Bool};
    }

private:
    static std::string Cast(T t, const std::string& text)
    {
        // The inner cast wraps to the type's width, which gcc does modulo 2^16 or 2^32. The outer
        // one widens again, so the next operation cannot overflow in C before its own cast.
        return std::string("(long long)(") + CType(t) + ")(" + text + ")";
    }

    std::mt19937 m_rng;
};

TEST(StDifferential, RandomExpressionsAgreeWithGcc)
{
    constexpr int Count = 2000;
    // A fixed seed repeats the same expressions on each run. Another standard library may draw
    // different ones, as the distribution's algorithm is not fixed by the standard.
    Generator gen(20261212);
    // c lies close to the DINT limit, so sums wrap easily: c + c is 4000000246 and becomes
    // -294967050.
    const long long a = -12345, b = 321, c = 2000000123, d = -77777;
    const int p = 1, q = 0;

    // Doubled braces come out of fmt as single ones, which gives {CODE:ST}.
    std::string st = fmt::format(R"(PROGRAM MAIN
VAR
	a : INT := {};
	b : INT := {};
	c : DINT := {};
	d : DINT := {};
	p : BOOL := TRUE;
	q : BOOL := FALSE;
	r : ARRAY[0..{}] OF DINT;
END_VAR
{{CODE:ST}}
)",
                                 a, b, c, d, Count - 1);
    std::string cText =
        fmt::format("#include <stdio.h>\nint main(void)\n{{\n\tshort a = {}, b = {};\n\tint c = {}, d = "
                    "{};\n\tint p = {}, q = {};\n",
                    a, b, c, d, p, q);
    for (int i = 0; i < Count; ++i) {
        // BOOL results go into the DINT array as well, as 0 or 1, so one array holds everything.
        Gen e = gen.Pick(3) == 0 ? gen.Bool(3) : gen.Int(4);
        st += fmt::format("r[{}] := {};\n", i, e.st);
        cText += fmt::format("\tprintf(\"%lld\\n\", (long long)({}));\n", e.c);
    }
    st += "END_PROGRAM\n";
    cText += "\treturn 0;\n}\n";

    TempFolder dir;
    dir.Write("expr.c", cText);
    std::string command =
        "gcc -x c -O0 -w -o '" + (dir.path() / "expr").string() + "' '" + (dir.path() / "expr.c").string() + "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "gcc failed";
    FILE* pipe = ::popen(("'" + (dir.path() / "expr").string() + "'").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<long long> expected;
    long long value = 0;
    while (std::fscanf(pipe, "%lld", &value) == 1)
        expected.push_back(value);
    ::pclose(pipe);
    // Must hold before the loop below, which indexes expected up to Count - 1.
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(Count));

    // Widening char by char is enough, because the generated text is plain ASCII.
    StModule m(std::wstring(st.begin(), st.end()));
    ASSERT_TRUE(m.read && m.compiled) << m.Text();
    EXPECT_EQ(CheckCompiledForms(m.module), std::vector<std::string>{});
    CIlInterpreter run(m.module);
    ASSERT_TRUE(run.AddProgram(L"MAIN"));
    ASSERT_TRUE(run.Run(1)) << run.GetFault();
    std::istringstream lines(st);
    std::string line;
    int shown = 0;
    for (int i = 0; i < Count; ++i) {
        long long got = run.GetInt(L"MAIN.r[" + std::to_wstring(i) + L"]");
        // The counter rises only on a difference and goes on past 10, so the output stays short
        // while the final check sees the full number.
        if (got != expected[static_cast<std::size_t>(i)] && shown++ < 10) {
            std::size_t at = st.find(fmt::format("r[{}] :=", i));
            ADD_FAILURE() << st.substr(at, st.find('\n', at) - at) << "\n  interpreter " << got << ", gcc "
                          << expected[static_cast<std::size_t>(i)];
        }
    }
    EXPECT_EQ(shown, 0);
}

} // namespace
