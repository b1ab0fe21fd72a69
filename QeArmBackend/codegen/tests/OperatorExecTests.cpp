// The IL operators and the inline standard functions run in the ARM emulator for each image fixture, over
// a table of operand values per type (0, 1, -1, the type's limits, 16#80000000 ...), against the host's C++
// arithmetic on the same widths: wrap-around, truncating division, shifts and rotations by the width rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "ArmExec.h"
#include "ArmRig.h"
#include "ExecApp.h"
#include "QeEmitter/CompilerOptions.h"

namespace {

using armtest::Core;
using namespace exectest;

const Core kCores[] = {Core::Arm32, Core::Arm32Vfp, Core::Thumb2};

// The integer results of one type, each computed by the IL of the application below.
const char* const kIntResults[] = {"add", "sub", "mul", "dv",  "and", "or",  "xor", "andn", "mn",   "mx",  "lim",
                                   "shl", "shr", "rol", "ror", "abs", "par", "sel", "mux",  "addk", "subk"};
const char* const kTests[] = {"gt", "ge", "eq", "ne", "le", "lt"};

struct IntType {
    const wchar_t* name;
    int bits;
    bool isSigned;
};
const IntType kIntTypes[] = {{L"SINT", 8, true},   {L"USINT", 8, false}, {L"INT", 16, true},
                             {L"UINT", 16, false}, {L"DINT", 32, true},  {L"UDINT", 32, false},
                             {L"BYTE", 8, false},  {L"WORD", 16, false}, {L"DWORD", 32, false}};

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
        op(L"LIMIT", b + L", c" + s, "lim");
        op(L"SHL", L"n", "shl");
        op(L"SHR", L"n", "shr");
        op(L"ROL", L"n", "rol");
        op(L"ROR", L"n", "ror");
        op(L"ABS", L"", "abs");
        op(L"ADD", L"5", "addk");
        op(L"SUB", L"200", "subk");
        for (const char* r : kTests) {
            std::string upper = r;
            for (char& c : upper)
                c = char(std::toupper(c));
            op(W(upper).c_str(), b, r);
        }
        // a - (b * a), through a parenthesis.
        body += L"\tLD\ta" + s + L"\n\tSUB(\tb" + s + L"\n\tMUL\ta" + s + L"\n\t)\n\tST\tpar" + s + L"\n";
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
    const unsigned m = unsigned(n < 0 ? -n : n);
    if (r == "add")
        return Cut(t, a + b);
    if (r == "sub")
        return Cut(t, a - b);
    if (r == "mul")
        return Cut(t, std::int64_t(std::uint64_t(a) * std::uint64_t(b)));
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
    if (r == "shr")
        return m >= w ? 0 : Cut(t, std::int64_t(ua >> m));
    if (r == "rol" || r == "ror") {
        const unsigned s = m % w;
        if (s == 0)
            return a;
        const std::uint64_t left = r == "rol" ? (ua << s) | (ua >> (w - s)) : (ua >> s) | (ua << (w - s));
        return Cut(t, std::int64_t(left));
    }
    if (r == "abs")
        return Cut(t, a < 0 ? -a : a);
    if (r == "par")
        return Cut(t, a - b * a);
    if (r == "sel")
        return g ? b : a;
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
    std::uint32_t raw = 0;
    app.machine.Read(app.Address(name.c_str()), &raw, std::uint32_t(t.bits / 8));
    return Cut(t, std::int64_t(raw));
}

void Write(App& app, const IntType& t, const std::wstring& name, std::int64_t value)
{
    const std::uint32_t raw = std::uint32_t(Pattern(t, value));
    app.machine.Write(app.Address(name.c_str()), &raw, std::uint32_t(t.bits / 8));
}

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
        int failures = 0;
        for (std::size_t i = 0; i < count * count && failures < 20; ++i) {
            const int n = kCounts[i % std::size(kCounts)];
            const bool g = i % 2 == 1;
            const int k = int(i % 4);
            app.Set(L"n", std::int16_t(n));
            app.SetBool(L"g", g);
            app.Set(L"k", std::int16_t(k));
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
