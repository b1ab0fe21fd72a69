// The Thumb-2 generator driven over every operator of every type with each kind of operand (variable,
// constant, indexed element, parenthesis), the conversions, calls, jumps and initial values, with both
// run-time checks on: every program builds (so our Thumb-2 assembler takes each line it writes), and each
// distinct line gives the bytes llvm-mc gives for the same text, in one llvm-mc run.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "ArmRig.h"
#include "LlvmMc.h"
#include "QeEmitter/CompilerOptions.h"

namespace {

using armtest::Core;

// The name does double duty: it is the type's keyword in declarations and TO_ conversions, and the
// suffix of its variables, so INT owns a_INT, b_INT, c_INT, r_INT and arr_INT.
struct Type {
    const char* name;
    // Cases() picks operators by family, so a new type needs the family whose operators the
    // compiler accepts for it; otherwise its programs do not build.
    enum Family { Signed, Unsigned, Bits, Bool, Real } family;
    // Constants of the type: small, needing more than an immediate, negative or otherwise special.
    std::vector<const char*> constants;
};

// No constant list may be empty: LIMIT, MUX and SEL take the first or last entry. The order
// matters for the text alone, as the sweep assembles the programs and does not run them: DINT gets
// the limits 5 and DINT#-2147483648, the larger one first.
const Type kTypes[] = {
    {"SINT", Type::Signed, {"5", "SINT#-1", "SINT#127"}},
    {"USINT", Type::Unsigned, {"5", "USINT#200", "USINT#255"}},
    {"INT", Type::Signed, {"5", "INT#-1", "INT#1000"}},
    {"UINT", Type::Unsigned, {"5", "UINT#65535", "UINT#1000"}},
    {"DINT", Type::Signed, {"5", "-1", "DINT#100000", "DINT#-2147483648"}},
    {"UDINT", Type::Unsigned, {"5", "UDINT#16#FFFFFFFF", "UDINT#70000"}},
    {"BYTE", Type::Bits, {"16#0F", "16#FF"}},
    {"WORD", Type::Bits, {"16#0F", "16#FF00"}},
    {"DWORD", Type::Bits, {"16#0F", "16#FFFFFFFF", "16#12345678"}},
    {"BOOL", Type::Bool, {"TRUE", "FALSE"}},
    {"REAL", Type::Real, {"1.5", "-2.0", "1.0E-7"}},
    {"LREAL", Type::Real, {"LREAL#2.5", "LREAL#-0.5"}},
};

const char* const kArithmetic[] = {"ADD", "SUB", "MUL", "DIV", "MOD"};
const char* const kLogic[] = {"AND", "OR", "XOR", "ANDN", "ORN", "XORN"};
const char* const kCompare[] = {"GT", "GE", "EQ", "NE", "LE", "LT"};
const char* const kMinMax[] = {"MIN", "MAX"};
const char* const kShifts[] = {"SHL", "SHR", "ROL", "ROR"};

// Every operator program gets the variables of all types, so a case may name another type's
// variables, as the conversions do when they store into r_ of the target. The arrays run from 0 to
// 9, which keeps the constant indexes 3 and 7 in range with the bounds check on.
std::string Declarations()
{
    // These are shared by all types: k is the variable index and the MUX selector, n a shift
    // count, g takes comparison results, and sel and g serve as conditions.
    std::string vars = "VAR_GLOBAL\n\tk : INT; n : INT; g : BOOL; sel : BOOL; s : STRING(10);\n";
    for (const Type& t : kTypes) {
        const std::string n = t.name;
        vars += "\ta_" + n + ", b_" + n + ", c_" + n + ", r_" + n + " : " + n + ";\n";
        vars += "\tarr_" + n + " : ARRAY[0..9] OF " + n + ";\n";
    }
    return vars + "END_VAR\n";
}

// The name appears in failure messages and marks where a line came from. An empty body stands for
// the program kInitialValues.
struct Case {
    std::string what;
    std::string body; // IL lines, tab-separated operator and operand
};

// The operand kinds of a binary operator on type t: variable, each constant, indexed by a variable and by
// a constant.
std::vector<std::string> Operands(const Type& t)
{
    const std::string n = t.name;
    // For INT this gives b_INT, arr_INT[k], arr_INT[3], 5, INT#-1 and INT#1000, so six operands.
    std::vector<std::string> operands = {"b_" + n, "arr_" + n + "[k]", "arr_" + n + "[3]"};
    operands.insert(operands.end(), t.constants.begin(), t.constants.end());
    return operands;
}

std::vector<Case> Cases()
{
    std::vector<Case> cases;
    for (const Type& t : kTypes) {
        const std::string n = t.name;
        // True for the signed, unsigned and real families; the bit strings and BOOL get the logic
        // operators instead.
        const bool number = t.family != Type::Bool && t.family != Type::Bits;
        const bool integer = t.family == Type::Signed || t.family == Type::Unsigned;
        // Operators take a parenthesis; functions (MOD, MIN, MAX) do not.
        auto binary = [&](const std::string& op, const std::string& result, bool parenthesis = true) {
            // One program holds all forms of one operator. ADD on INT has six load, operate and
            // store groups for the operands, one with a parenthesis and one on an indexed element.
            std::string body;
            for (const std::string& operand : Operands(t))
                body += "LD\ta_" + n + "\n" + op + "\t" + operand + "\nST\t" + result + "\n";
            // Through a parenthesis, and with the result into an indexed element.
            const std::string inner = result == "g" ? (number ? "ADD" : "AND") : op;
            // A comparison leaves a BOOL, which cannot be compared with a_ of the type, so the
            // operator inside the parenthesis must keep the operand's type: GT on INT becomes LD
            // a_INT, GT( b_INT, ADD c_INT, ), ST g. Bit strings and BOOL use AND there, and the
            // other operators repeat themselves.
            if (parenthesis)
                body +=
                    "LD\ta_" + n + "\n" + op + "(\tb_" + n + "\n" + inner + "\tc_" + n + "\n)\nST\t" + result + "\n";
            // A comparison still stores into g here, since the indexed element has the operand's
            // type and not BOOL.
            body += "LD\tarr_" + n + "[k]\n" + op + "\tb_" + n + "\nST\t" +
                    (result == "g" ? std::string("g") : "arr_" + n + "[k]") + "\n";
            cases.push_back({n + " " + op, body});
        };
        // MOD is left out for REAL and LREAL. The same test on the name also turns off the
        // parenthesis form for MOD, which is written as a function.
        if (number)
            for (const char* op : kArithmetic)
                if (integer || std::strcmp(op, "MOD") != 0)
                    binary(op, "r_" + n, std::strcmp(op, "MOD") != 0);
        if (!number)
            for (const char* op : kLogic)
                binary(op, "r_" + n);
        // BOOL gets EQ and NE alone; the ordering comparisons are made for the other types.
        for (const char* op : kCompare)
            if (t.family != Type::Bool || std::strcmp(op, "EQ") == 0 || std::strcmp(op, "NE") == 0)
                binary(op, "g");
        if (t.family != Type::Bool) {
            for (const char* op : kMinMax)
                binary(op, "r_" + n, false);
            // The first constant is a small one and the last a special one, so LIMIT and MUX meet
            // both kinds of constant.
            const std::string c0 = t.constants.front(), c1 = t.constants.back();
            // Three forms: both limits in variables, both as constants, then the value and one
            // limit from indexed elements with an indexed target.
            cases.push_back({n + " LIMIT", "LD\ta_" + n + "\nLIMIT\tb_" + n + ", c_" + n + "\nST\tr_" + n + "\nLD\ta_" +
                                               n + "\nLIMIT\t" + c0 + ", " + c1 + "\nST\tr_" + n + "\nLD\tarr_" + n +
                                               "[k]\nLIMIT\tarr_" + n + "[3], c_" + n + "\nST\tarr_" + n + "[k]\n"});
            // The selector k is the accumulator here and the operands are the inputs, first three
            // of them, then a single one as the shortest list.
            cases.push_back({n + " MUX", "LD\tk\nMUX\ta_" + n + ", b_" + n + ", " + c1 + "\nST\tr_" + n +
                                             "\nLD\tk\nMUX\ta_" + n + "\nST\tr_" + n + "\n"});
        }
        // The condition is loaded first and the two values are the operands. Unlike MIN, MAX,
        // LIMIT and MUX, this is made for BOOL too.
        cases.push_back({n + " SEL", "LD\tsel\nSEL\ta_" + n + ", b_" + n + "\nST\tr_" + n + "\nLD\tg\nSEL\tarr_" + n +
                                         "[k], " + t.constants.front() + "\nST\tarr_" + n + "[3]\n"});
        if (t.family == Type::Signed || t.family == Type::Real)
            cases.push_back(
                {n + " ABS", "LD\ta_" + n + "\nABS\nST\tr_" + n + "\nLD\tarr_" + n + "[k]\nABS\nST\tr_" + n + "\n"});
        if (t.family == Type::Bits || t.family == Type::Bool)
            cases.push_back({n + " NOT", "LD\ta_" + n + "\nNOT\nST\tr_" + n + "\nLD\tarr_" + n + "[k]\nNOT\nST\tarr_" +
                                             n + "[k]\n"});
        // The count is an INT whatever the shifted type is: the variable n, the constant 3, and
        // arr_INT[k], which needs an index calculation while the value is waiting.
        if (t.family == Type::Bits)
            for (const char* op : kShifts)
                cases.push_back({n + " " + op, "LD\ta_" + n + "\n" + op + "\tn\nST\tr_" + n + "\nLD\ta_" + n + "\n" +
                                                   op + "\t3\nST\tr_" + n + "\nLD\tarr_" + n + "[k]\n" + op +
                                                   "\tarr_INT[k]\nST\tr_" + n + "\n"});
        // A single load of g serves as the condition of all four lines, so the code for S and R
        // has to leave the accumulator usable for the next one.
        if (t.family == Type::Bool)
            cases.push_back({"BOOL S/R", "LD\tg\nS\tr_BOOL\nR\tarr_BOOL[k]\nS\tarr_BOOL[3]\nR\tb_BOOL\n"});
        // Loads and stores of every operand kind, and the conversions to every other type.
        std::string moves;
        // Each operand is loaded once and stored three times, to a variable, an element with a
        // variable index and one with a constant index, so a store must not spoil the value for
        // the next store.
        for (const std::string& operand : Operands(t))
            moves += "LD\t" + operand + "\nST\tr_" + n + "\nST\tarr_" + n + "[k]\nST\tarr_" + n + "[7]\n";
        // The negated forms must stay the last thing appended, because the numeric types cut them
        // off again from the last LDN to the end.
        moves += "LDN\ta_" + n + "\nSTN\tr_" + n + "\n";
        cases.push_back({n + " LD/ST", t.family == Type::Bool || t.family == Type::Bits
                                           ? moves
                                           : moves.substr(0, moves.rfind("LDN"))});
        std::string conversions;
        // Both references point into kTypes, so comparing addresses leaves out just the type
        // itself. Twelve types give eleven conversions each.
        for (const Type& u : kTypes)
            if (&u != &t)
                conversions += "LD\ta_" + n + "\n" + "TO_" + u.name + "\nST\tr_" + u.name + "\n";
        cases.push_back({n + " conversions", conversions});
    }
    // Conditional, negated and plain jumps go to one label. RETC comes last, so the RET that
    // Program() appends is the path for a false condition.
    cases.push_back({"jumps", "LD\tg\nJMPC\tthere\nLD\tsel\nJMPCN\tthere\nJMP\tthere\nthere:\nLD\ta_DINT\nRETC\n"});
    return cases;
}

// Covers initial values that need special handling: a text of eight characters for STRING(5),
// three values for an array of ten elements, a pointer set to the address of i1, and a REAL that
// is zero. The code in Main is there just to make a complete program.
const char* const kInitialValues = R"(
VAR_GLOBAL
	i1 : DINT := 5; i2 : SINT := -3; i3 : UINT := 1000; i4 : WORD := 16#F0F0; i5 : BOOL := TRUE;
	i6 : REAL := 1.5; i7 : LREAL := 2.25; i8 : STRING(5) := 'abcdefgh'; i9 : ARRAY[0..9] OF DINT := 0, 5, 0;
	i10 : DWORD := 16#12345678; i11 : POINTER TO DINT := ADR(i1); i12 : REAL := 0.0;
END_VAR
PROGRAM Main
{CODE:IL}
	LD	i1
	ST	i1
	RET
END_PROGRAM
)";

// The firmware routines the generator calls for checks, divisions, REAL and LREAL values.
const char* const kFirmware[] = {"_plcerror",
                                 "_do_int_div",
                                 "_do_uint_div",
                                 "_fadd",
                                 "_fsub",
                                 "_fmul",
                                 "_do_float_div",
                                 "_do_float_abs",
                                 "_do_float_gt",
                                 "_do_float_ge",
                                 "_do_float_eq",
                                 "_do_float_ne",
                                 "_do_float_le",
                                 "_do_float_lt",
                                 "_float_to_int",
                                 "_ret_min_limit",
                                 "_ret_max_limit",
                                 "_ret_min_val",
                                 "_ret_max_val",
                                 "ADD_LREAL",
                                 "SUB_LREAL",
                                 "MUL_LREAL",
                                 "DIV_LREAL",
                                 "ABS_LREAL",
                                 "GT_LREAL",
                                 "GE_LREAL",
                                 "EQ_LREAL",
                                 "NE_LREAL",
                                 "LE_LREAL",
                                 "LT_LREAL",
                                 "_ret_min_limit_lreal",
                                 "_ret_max_limit_lreal",
                                 "_ret_min_val_lreal",
                                 "_ret_max_val_lreal",
                                 "DINT_TO_LREAL",
                                 "UDINT_TO_LREAL",
                                 "REAL_TO_LREAL",
                                 "_MEMCOPY",
                                 "DINT_TO_REAL",
                                 "UDINT_TO_REAL",
                                 "REAL_TO_DINT",
                                 "REAL_TO_UDINT",
                                 "LREAL_TO_DINT",
                                 "LREAL_TO_UDINT",
                                 "LREAL_TO_REAL",
                                 "_i_to_float",
                                 "_ui_to_float",
                                 "_float_to_uint"};

// Widens character by character, which is right for the plain ASCII texts used here but would not
// decode UTF-8.
std::wstring W(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// Each line of the body must end with a newline. Without the last one, find gives npos, npos + 1
// wraps to 0, and the loop would start again at the first line.
std::wstring Program(const std::string& body)
{
    std::string text = Declarations() + "PROGRAM Main\n{CODE:IL}\n";
    std::size_t start = 0;
    while (start < body.size()) {
        const std::size_t end = body.find('\n', start);
        text += "\t" + body.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return W(text + "\tRET\nEND_PROGRAM\n");
}

} // namespace

TEST(Thumb2Sweep, EveryLineOfEveryOperatorAssemblesAsLlvmDoes)
{
    // Both checks add code around divisions and indexed accesses, so their lines join the sweep as
    // well.
    CCompilerOptions options;
    options.SetCheckDivisionByZero(true);
    options.SetCheckArrayBounds(true);
    std::vector<armtest::Line> lines;
    // Runs parallel to lines: origin[i] names the case that first wrote lines[i]. Both must be
    // appended together.
    std::vector<std::string> origin;
    std::set<std::string> seen;
    std::vector<Case> cases = Cases();
    cases.push_back({"initial values", ""});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case keeps code, messages and addresses of one program out of the
        // next.
        armtest::Rig rig(Core::Thumb2);
        // The real module, which the image lacks, so that the LREAL lines are written too.
        rig.generator->EmbeddedModule_Select(true, rig.generator->IsStringOptModSupported(),
                                             rig.generator->IsMathOptModSupported(), false);
        // Routines the image already has keep their address. The others get one 0x40 apart, and as
        // next is raised before it is passed, the first is at 0x3040.
        std::uint32_t next = 0x3000;
        for (const char* routine : kFirmware)
            if (rig.addressGen->GetTargetFunction(W(routine)) == -1)
                rig.AddFirmware(routine, next += 0x40);
        const std::wstring text = c.body.empty() ? W(kInitialValues) : Program(c.body);
        // A program that does not build is reported and skipped, so the remaining cases still run.
        if (auto built = armtest::Generate(rig, text.c_str(), &options); !built) {
            ADD_FAILURE() << c.what << " not built: " << built.message();
            continue;
        }
        // The insertion succeeds for the first appearance of a text, so a line common to many
        // programs goes to llvm-mc once.
        for (const auto& line : rig.all)
            if (seen.insert(line.text).second) {
                lines.push_back(line);
                origin.push_back(c.what);
            }
    }
    // Guards against a sweep that passes because hardly any lines were collected.
    EXPECT_GT(lines.size(), 200u);
    RecordProperty("distinct_lines", int(lines.size()));
    // Stands after the loop so that the programs are still built and checked where llvm-mc is
    // absent.
    if (!armtest::LlvmMcAvailable())
        GTEST_SKIP() << "llvm-mc is not installed";
    // The count must equal the number of lines, so a line left out of the comparison fails the
    // test too.
    EXPECT_EQ(armtest::ExpectLlvmAgrees(Core::Thumb2, lines, origin), int(lines.size()));
}

TEST(Thumb2Sweep, LRealConversionWithoutTheRealModuleIsAnError)
{
    // The image has no real module: the conversion is refused with a message, not a silent failure.
    armtest::Rig rig(Core::Thumb2);
    // The target needs LREAL support even though the source is a DINT. EmbeddedModule_Select is
    // not called here, unlike in the sweep.
    EXPECT_FALSE(armtest::Generate(rig, Program("LD\ta_DINT\nTO_LREAL\nST\tr_LREAL\n").c_str()));
    EXPECT_TRUE(rig.HasError(47)) << rig.Messages();
    // A second rig, because error 47 from the conversion would otherwise still be there and
    // satisfy the check for the addition.
    armtest::Rig arithmetic(Core::Thumb2);
    EXPECT_FALSE(armtest::Generate(arithmetic, Program("LD\ta_LREAL\nADD\tb_LREAL\nST\tr_LREAL\n").c_str()));
    EXPECT_TRUE(arithmetic.HasError(47)) << arithmetic.Messages();
}
