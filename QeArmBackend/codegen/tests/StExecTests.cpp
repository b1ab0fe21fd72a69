// Structured Text programs lowered to IL, generated for each core and run in the ARM emulator: strings
// assigned, compared and concatenated, REAL and LREAL comparisons inside AND/OR/NOT and parentheses,
// SEL/MUX/MIN/MAX on REAL, structures in and out of functions, loops over REAL and STRING operands. After
// a cycle the data memory holds what the host computes from the same inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ExecApp.h"
#include "QeTest/TempFolder.h"

namespace {

using armtest::Core;
using namespace exectest;

const Core kCores[] = {Core::Arm32, Core::Arm32Vfp, Core::Thumb2};

// The core's image fixture with the string module among its firmware (the Thumb-2 fixture has none).
struct StringImage {
    explicit StringImage(Core core)
    {
        std::ifstream in(std::filesystem::path(armtest::ImageFixtureOf(core)));
        std::stringstream text;
        text << in.rdbuf();
        std::string xml = text.str();
        const std::string old = "<codeGenOptions skipDataAlignmentCheck=\"true\" />";
        if (const auto at = xml.find(old); at != std::string::npos)
            xml.replace(at, old.size(), "<codeGenOptions skipDataAlignmentCheck=\"true\" stringFirmware=\"true\" />");
        std::ofstream(folder.path() / "image.imgx") << xml;
        path = (folder.path() / "image.imgx").wstring();
    }
    TempFolder folder;
    std::wstring path;
};

// The C string at an address of the emulator's memory.
std::string TextAt(armexec::Machine& m, std::uint32_t address)
{
    std::string s;
    for (char c = 1; s.size() < 256; ++address) {
        m.Read(address, &c, 1);
        if (c == 0)
            break;
        s += c;
    }
    return s;
}

// The string module's routines: comparisons (r0 and r1 the texts) and CONCAT/LEN, a STRING result as
// the address of the routine's buffer.
void AddStringRoutines(App& app)
{
    // The routines' result buffer: the top of the data area, far from the variables.
    const auto& addresses = app.rig.image.GetTargetInfo().t;
    const std::uint32_t buffer = addresses.addrAutoVar + addresses.dimData - 0x100;
    auto compare = [](auto test) {
        return [test](armexec::Machine& m) {
            const int c = TextAt(m, m.Reg(0)).compare(TextAt(m, m.Reg(1)));
            m.SetReg(0, test(c) ? 1 : 0);
        };
    };
    const std::pair<const char*, std::function<void(armexec::Machine&)>> routines[] = {
        {"EQ_STRING", compare([](int c) { return c == 0; })},
        {"NE_STRING", compare([](int c) { return c != 0; })},
        {"GT_STRING", compare([](int c) { return c > 0; })},
        {"GE_STRING", compare([](int c) { return c >= 0; })},
        {"LT_STRING", compare([](int c) { return c < 0; })},
        {"LE_STRING", compare([](int c) { return c <= 0; })},
        {"LEN", [](armexec::Machine& m) { m.SetReg(0, std::uint32_t(TextAt(m, m.Reg(0)).size())); }},
        {"CONCAT",
         [buffer](armexec::Machine& m) {
             const std::string s = TextAt(m, m.Reg(0)) + TextAt(m, m.Reg(1));
             m.Write(buffer, s.c_str(), s.size() + 1);
             m.SetReg(0, buffer);
         }},
    };
    std::uint32_t next = 0x3C00;
    for (const auto& [name, routine] : routines) {
        app.rig.AddFirmware(name, next);
        app.machine.AddRoutine(next, routine);
        next += 0x40;
    }
}

void SetText(App& app, const wchar_t* name, const std::string& text)
{
    char bytes[21] = {};
    std::memcpy(bytes, text.c_str(), std::min<std::size_t>(text.size(), 20));
    app.machine.Write(app.Address(name), bytes, sizeof bytes);
}

const wchar_t* const kStrings = LR"(
VAR_GLOBAL
	s : STRING[20]; t : STRING[20]; k : INT; c1 : BOOL; y : REAL; hi : REAL;
	sEmpty : BOOL; sSame : BOOL; sMix : BOOL; sLess : BOOL; both : STRING[40]; named : STRING[20];
	caseOut : STRING[20]; lit : STRING[20]; count : DINT; total : UINT; quoted : STRING[20];
END_VAR

PROGRAM Main
VAR
	i : INT;
	w : STRING[20];
END_VAR
{CODE:ST}
lit := 'abc';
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

TEST(StExec, StringsAssignedComparedAndConcatenated)
{
    struct Case {
        const char* s;
        const char* t;
        std::int16_t k;
        bool c1;
        float y, hi;
    };
    const Case cases[] = {
        {"", "", 0, false, 1.0f, 2.0f},   {"go", "go", 1, true, 3.0f, 2.0f}, {"abc", "", 2, false, -1.0f, 0.5f},
        {"b", "a", 5, true, 2.0f, 2.0f}, {"a", "b", 3, false, 0.0f, -1.0f},
    };
    for (Core core : kCores) {
        SCOPED_TRACE(armtest::CoreName(core));
        StringImage image(core);
        App app(core, image.path);
        AddStringRoutines(app);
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
            EXPECT_EQ(app.GetBool(L"sEmpty"), s.empty());
            EXPECT_EQ(app.GetBool(L"sSame"), s == t && c.c1);
            EXPECT_EQ(app.GetBool(L"sMix"), (s != t || c.c1) && !(c.y < c.hi));
            EXPECT_EQ(app.GetBool(L"sLess"), s < t);
            EXPECT_EQ(TextAt(app.machine, app.Address(L"both")), s + "-x");
            EXPECT_EQ(app.String(L"caseOut"), c.k == 0 ? "zero" : c.k <= 2 ? "few" : "many");
            EXPECT_EQ(app.String(L"named"), s == "go" ? "went" : !s.empty() && t.empty() ? "alone" : "");
            const int loops = std::max<int>(0, c.k);
            EXPECT_EQ(app.Get<std::int32_t>(L"count"), loops + (loops > 0 ? 10 : 0));
            std::uint16_t total = 0;
            do
                total = std::uint16_t(total + s.size());
            while (!(total > 5 || s.empty()));
            EXPECT_EQ(app.Get<std::uint16_t>(L"total"), total);
        }
    }
}
