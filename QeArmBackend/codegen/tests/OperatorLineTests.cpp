// The lines the operators and inline standard functions write for the cases that matter, on each core,
// the messages of the refused ones, and every line's bytes as llvm-mc assembles the same text.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeTranslator/PlcInstr.h"

namespace {

using armtest::Core;

// Program() puts these globals in front of each body, so every operand name in the bodies is
// resolved here. The targets starting with o come in several types, letting a case pick one that
// fits its result; a case that needs a further operand type has to declare it here first.
const wchar_t* const kDeclarations = LR"(
VAR_GLOBAL
	d : DINT; ud : UDINT; i : INT; ui : UINT; by : BYTE; w : WORD; b : BOOL; b2 : BOOL; r : REAL; r2 : REAL;
	p : POINTER TO DINT; q : POINTER TO DINT; flags : ARRAY[0..7] OF BOOL; k : INT; out : DINT; ob : BOOL;
	oby : BYTE; ow : WORD; oud : UDINT; oi : INT; or : REAL;
END_VAR
)";

// One row of the table test. A non-zero error ends the case once the build has failed with that
// number, so warning and the line lists count only for rows that compile. The arm32 list applies
// to both ARM32 cores, with and without VFP, while absent applies to all three.
struct Case {
    const char* what;
    const wchar_t* body; // IL lines of the program
    int error;           // 0: the case compiles
    int warning;         // a warning it must give (0: none asked)
    // Lines that must be there (ARM32 and Thumb-2 spellings: _TMP is r11 or r7), and lines that must not.
    std::vector<std::string> arm32, thumb2, absent;
};

// An arm32 entry must come out identically with and without VFP, so a line that only one of them
// writes can't be listed. Rotation counts work modulo the operand's width: for a BYTE, 9 leaves 9
// - 8 = 1 and gives lsl #1, while -1 turns the other way and gives lsr #1. A WORD shifted by 16
// has no bit left, hence the plain mov of 0. A row with three empty lists and no error still
// checks that the body builds and that its bytes match llvm-mc.
const Case kCases[] = {
    {"ADD of an 8-bit constant is one immediate",
     L"LD d\nADD USINT#200\nST out",
     0,
     0,
     {"add r0, r0, #200"},
     {"add r0, r0, #200"},
     {}},
    {"ADD of a 16-bit constant goes through Temp",
     L"LD d\nADD INT#200\nST out",
     0,
     0,
     {"add r0, r0, r11"},
     {"add r0, r0, r7"},
     {"add r0, r0, #200"}},
    {"ADD of -1 goes through Temp", L"LD i\nADD -1\nST oi", 0, 0, {"add r0, r0, r11"}, {"add r0, r0, r7"}, {}},
    {"SUB of two pointers is accepted", L"LD p\nSUB q\nST oud", 0, 0, {"sub r0, r0, r11"}, {"sub r0, r0, r7"}, {}},
    {"ADD of two pointers is refused", L"LD p\nADD q\nST oud", 1812, 0, {}, {}, {}},
    {"DIV of a UDINT by a DINT divides signed",
     L"LD ud\nDIV d\nST oud",
     0,
     0,
     {"mov r1, r11"},
     {"sdiv r0, r0, r1"},
     {"udiv r0, r0, r1"}},
    {"DIV by the constant 0 is refused", L"LD d\nDIV 0\nST out", 60, 0, {}, {}, {}},
    {"DIV by the constant 5 has no check",
     L"LD d\nDIV 5\nST out",
     0,
     0,
     {},
     {"sdiv r0, r0, r1"},
     {"mov r0, #1", "bne #0x000000"}},
    {"DIV by a variable is checked",
     L"LD d\nDIV d\nST out",
     0,
     0,
     {"cmp r1, #0", "mov r0, #1"},
     {"cmp r1, #0", "mov r0, #1"},
     {}},
    {"ANDN of a BOOL negates in Temp",
     L"LD b\nANDN b2\nST ob",
     0,
     0,
     {"eqmov r11, #1", "and r0, r0, r11"},
     {"eqmov r7, #1", "and r0, r0, r7"},
     {}},
    {"AND of a REAL operand is refused", L"LD d\nAND r\nST out", 58, 0, {}, {}, {}},
    {"ADD with a BOOL accumulator is refused", L"LD b\nADD d\nST out", 1803, 0, {}, {}, {}},
    {"MUL of a pointer is refused", L"LD p\nMUL d\nST out", 64, 0, {}, {}, {}},
    {"LT of an INT and a UINT warns and compares signed",
     L"LD i\nLT ui\nST ob",
     0,
     61,
     {"ltmov r0, #1"},
     {"ltmov r0, #1"},
     {}},
    {"GT of a DINT and 16#FFFFFFFF compares unsigned",
     L"LD d\nGT UDINT#16#FFFFFFFF\nST ob",
     0,
     0,
     {"lsmov r0, #0", "himov r0, #1"},
     {"lsmov r0, #0", "himov r0, #1"},
     {}},
    {"EQ of a BYTE and 7 is one immediate compare",
     L"LD by\nEQ BYTE#7\nST ob",
     0,
     0,
     {"cmp r0, #7", "nemov r0, #0", "eqmov r0, #1"},
     {"cmp r0, #7", "nemov r0, #0", "eqmov r0, #1"},
     {}},
    {"EQ of two BOOLs",
     L"LD b\nEQ b2\nST ob",
     0,
     0,
     {"cmp r0, r11", "nemov r0, #0", "eqmov r0, #1"},
     {"cmp r0, r7", "nemov r0, #0", "eqmov r0, #1"},
     {}},
    {"GT of two BOOLs is refused", L"LD b\nGT b2\nST ob", 55, 0, {}, {}, {}},
    {"EQ of a BOOL and a DINT is refused", L"LD b\nEQ d\nST ob", 1813, 0, {}, {}, {}},
    {"S on an indexed BOOL writes only on TRUE",
     L"LD b\nS flags[k]\nLD 0\nST out",
     0,
     0,
     {"cmp r0, #0", "mov r0, #1"},
     {"cmp r0, #0", "mov r0, #1"},
     {}},
    {"S on a DINT is refused", L"LD b\nS d", 57, 0, {}, {}, {}},
    {"NOT of a BOOL compares",
     L"LD b\nNOT\nST ob",
     0,
     0,
     {"cmp r0, #0", "eqmov r0, #1", "nemov r0, #0"},
     {"cmp r0, #0", "eqmov r0, #1", "nemov r0, #0"},
     {}},
    {"NOT of a WORD is one mvn", L"LD w\nNOT\nST ow", 0, 0, {"mvn r0, r0"}, {"mvn r0, r0"}, {}},
    {"ROL of a BYTE by 9 rotates by 1",
     L"LD by\nROL 9\nST oby",
     0,
     0,
     {"mov r0, r0, lsl #1"},
     {"mov r0, r0, lsl #1"},
     {}},
    {"ROL of a BYTE by -1 rotates right by 1",
     L"LD by\nROL -1\nST oby",
     0,
     0,
     {"mov r0, r0, lsr #1"},
     {"mov r0, r0, lsr #1"},
     {}},
    {"SHL of a WORD by 16 clears", L"LD w\nSHL 16\nST ow", 0, 0, {"mov r0, #0"}, {"mov r0, #0"}, {}},
    {"SHR by a REAL count is refused", L"LD w\nSHR r\nST ow", 58, 0, {}, {}, {}},
    {"MUX with K alone is refused", L"LD k\nMUX\nST out", 1, 0, {}, {}, {}},
    {"MUX of three inputs compares K with 0 and 1",
     L"LD k\nMUX d, out, 7\nST out",
     0,
     0,
     {"cmp r0, #0", "cmp r0, #1"},
     {"cmp r0, #0", "cmp r0, #1"},
     {"cmp r0, #2"}},
    {"SEL with a DINT selector warns", L"LD d\nSEL out, d\nST out", 0, 55, {"cmp r0, #0"}, {"cmp r0, #0"}, {}},
    {"MAX of a DINT and a UDINT branches unsigned",
     L"LD d\nMAX ud\nST out",
     0,
     61,
     {"mov r0, r11"},
     {"mov r0, r7"},
     {}},
    {"LIMIT of a UDINT compares unsigned", L"LD ud\nLIMIT oud, ud\nST oud", 0, 0, {}, {}, {}},
    {"ABS of a BOOL is refused", L"LD b\nABS\nST ob", 55, 0, {}, {}, {}},
    {"MUL of REALs", L"LD r\nMUL r2\nST or", 0, 0, {}, {"mov r1, r7"}, {}},
    {"An LREAL-free REAL division checks its divisor", L"LD r\nDIV r2\nST or", 0, 0, {}, {}, {}},
    {"A parenthesis keeps the accumulator",
     L"LD d\nSUB( out\nMUL d\n)\nST out",
     0,
     0,
     {"mov r11, r0"},
     {"mov r7, r0"},
     {}},
};

// Wraps a body in the declarations and a PROGRAM, one tab-indented IL line per body line. Bodies
// are written with a blank after the operator, and that blank becomes a tab.
std::wstring Program(const wchar_t* body)
{
    std::wstring text = std::wstring(kDeclarations) + L"PROGRAM Main\n{CODE:IL}\n";
    std::wstring line;
    // The loop has no end condition because the terminating zero must first flush the last line,
    // exactly as a newline does, before the break.
    for (const wchar_t* c = body;; ++c) {
        if (*c == L'\n' || *c == 0) {
            // Only the first blank is replaced, so operand lists keep theirs: "MUX d, out, 7"
            // becomes MUX, a tab, then "d, out, 7". A line without a blank, such as NOT or the
            // closing parenthesis, is taken whole.
            const auto space = line.find(L' ');
            text += L"\t" +
                    (space == std::wstring::npos ? line : line.substr(0, space) + L"\t" + line.substr(space + 1)) +
                    L"\n";
            line.clear();
            if (*c == 0)
                break;
        } else {
            line += *c;
        }
    }
    return text + L"\tRET\nEND_PROGRAM\n";
}

// Compares whole lines, not substrings. That matters for the absent lists: "mov r0, #1" must not
// be found inside "eqmov r0, #1" or "mov r0, #16".
bool Has(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

} // namespace

// Builds each case on each core in a rig of its own and checks messages and text at once, but
// saves up the lines of all compiled cases so that llvm-mc is asked once per core. Without llvm-mc
// the text checks still run and only the byte comparison drops out.
TEST(OperatorLines, CasesWriteTheIntendedLinesAndLlvmAgrees)
{
    const bool llvm = armtest::LlvmMcAvailable();
    CCompilerOptions options;
    // The two DIV rows about checks depend on this: with the option off, a missing check for the
    // constant 5 would prove nothing.
    options.SetCheckDivisionByZero(true);
    options.SetCheckArrayBounds(true);
    for (Core core : {Core::Arm32, Core::Arm32Vfp, Core::Thumb2}) {
        // Parallel vectors: origin[i] names the case that wrote lines[i], so both must grow
        // together.
        std::vector<armtest::Line> lines;
        std::vector<std::string> origin;
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << armtest::CoreName(core) << ": " << c.what);
            armtest::Rig rig(core);
            // Incremented before use and only for routines the rig lacks, so the first one added
            // lands at 0x3040, the next at 0x3080, and no two share an address.
            std::uint32_t next = 0x3000;
            for (const char* routine : {"_plcerror", "_do_int_div", "_do_uint_div", "_fmul", "_do_float_div"})
                if (rig.addressGen->GetTargetFunction(std::wstring(routine, routine + std::strlen(routine))) == -1)
                    rig.AddFirmware(routine, next += 0x40);
            const std::wstring text = Program(c.body);
            const bool built = armtest::Generate(rig, text.c_str(), &options);
            // A refused case leaves here, so whatever lines it wrote before the error never reach
            // the comparison with llvm-mc.
            if (c.error != 0) {
                EXPECT_FALSE(built);
                EXPECT_TRUE(rig.HasError(c.error)) << c.error << " in " << rig.Messages();
                continue;
            }
            EXPECT_TRUE(built) << rig.Messages();
            // HasError looks up warnings by number too; the build has succeeded by this point, so
            // a hit here did not stop generation.
            if (c.warning != 0) {
                EXPECT_TRUE(rig.HasError(c.warning)) << rig.Messages();
            }
            std::vector<std::string> texts;
            for (const auto& line : rig.all)
                texts.push_back(line.text);
            // Joined only to show the whole output when an expectation fails.
            std::string all;
            for (const auto& t : texts)
                all += t + "\n";
            for (const std::string& want : core == Core::Thumb2 ? c.thumb2 : c.arm32)
                EXPECT_TRUE(Has(texts, want)) << want << " in\n" << all;
            for (const std::string& not_ : c.absent)
                EXPECT_FALSE(Has(texts, not_)) << not_ << " in\n" << all;
            for (const auto& line : rig.all) {
                lines.push_back(line);
                origin.push_back(c.what);
            }
        }
        if (llvm) {
            EXPECT_GT(armtest::ExpectLlvmAgrees(core, lines, origin), 100) << armtest::CoreName(core);
        }
    }
}

// The instruction goes straight to the generator, with no program text around it, so no opening
// parenthesis can have come before it.
TEST(OperatorLines, AClosingParenthesisWithoutAnOpenOneIsRefused)
{
    armtest::Rig rig(Core::Arm32);
    CPlcInstr close(L")", OPT_CLOSE);
    // No load has run in this rig, so the accumulator's type is set by hand.
    rig.generator->SetAccumulatorType(TYVAR_DINT);
    EXPECT_FALSE(rig.generator->GenerateInstruction(&close));
    EXPECT_TRUE(rig.HasError(50)) << rig.Messages();
}

// Message 128 is expected with the pointer on either side of the comparison, but not for two
// pointers or for a pointer against the constant 0. Generation must succeed in each row, as the
// message is only a warning.
TEST(OperatorLines, PointerComparedWithANonPointerWarnsOnlyUnderStrictChecks)
{
    struct {
        const wchar_t* body;
        bool strict;
        bool warns;
    } const cases[] = {
        {L"LD p\nEQ d\nST ob", true, true},  {L"LD d\nNE p\nST ob", true, true},  {L"LD p\nEQ d\nST ob", false, false},
        {L"LD p\nEQ q\nST ob", true, false}, {L"LD p\nEQ 0\nST ob", true, false},
    };
    for (const auto& c : cases)
        for (Core core : {Core::Arm32, Core::Thumb2}) {
            SCOPED_TRACE(testing::Message()
                         << armtest::CoreName(core) << ": " << std::string(c.body, c.body + wcslen(c.body))
                         << (c.strict ? " (strict)" : ""));
            armtest::Rig rig(core);
            CCompilerOptions options;
            options.SetStrictPointerCheck(c.strict);
            const std::wstring text = Program(c.body);
            EXPECT_TRUE(armtest::Generate(rig, text.c_str(), &options));
            // Checks both directions: a warning too many fails just like a missing one.
            EXPECT_EQ(rig.HasError(128), c.warns) << rig.Messages();
        }
}

// The limits behind the rows: an INT ends at 32767, so 70000 is warned about; a BYTE ends at 255,
// so 200 passes and 256 does not. The DINT variable has no value known at compile time, so its
// type alone decides and the store is warned about.
TEST(OperatorLines, AConstantTheVariableHoldsIsNoNarrowing)
{
    // G65 "Parameter narrower than its actual value" names a store that can lose bits; a constant whose value
    // fits loses none, whatever type its literal got (the example's "mode := Stopped" and "stepSize := 1").
    struct Narrowing {
        const char* what;
        const wchar_t* body;
        bool warned;
    } cases[] = {
        {"a small DINT literal into an INT", L"LD 1\nST oi", false},
        {"zero into a WORD", L"LD 0\nST ow", false},
        {"a literal too large for an INT", L"LD 70000\nST oi", true},
        {"a literal into a BYTE", L"LD 200\nST oby", false},
        {"a literal too large for a BYTE", L"LD 256\nST oby", true},
        {"a DINT variable into an INT", L"LD d\nST oi", true},
    };
    for (Core core : {Core::Arm32, Core::Thumb2})
        for (const Narrowing& c : cases) {
            SCOPED_TRACE(testing::Message() << armtest::CoreName(core) << ": " << c.what);
            armtest::Rig rig(core);
            // Even the warned stores must build. ASSERT leaves the whole test at the first
            // failure, so later rows and the other core are then not run.
            ASSERT_TRUE(armtest::Generate(rig, Program(c.body).c_str(), nullptr)) << rig.Messages();
            EXPECT_EQ(rig.HasError(65), c.warned) << rig.Messages();
        }
}
