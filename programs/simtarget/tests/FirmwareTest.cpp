// The run-time's firmware routines called as generated code calls them (arguments in r0-r3, the result in r0
// or r0:r1, strings by address), judged by the host's own arithmetic and string handling.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ArmExec.h"
#include "Firmware.h"
#include "QeEmitter/ImgFile.h"
#include "os/Utf8.h"

namespace {

using armexec::Machine;

// Runs firmware routines by name on a simulated ARM machine and compares what they leave in
// registers and memory with the host's math functions or with literal values. Text places strings
// in the page mapped at this address, Call loads the registers and runs the routine, and Result,
// Float and LReal turn the outcome back into C++ values. The last two tests call no routine; they
// check that the needed names are listed or can be looked up.
constexpr std::uint32_t kText = 0x20000000;

class Firmware : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(machine.Map(kText, 0x1000)); }
    // Calls the routine with the arguments; r0 back.
    std::uint32_t Call(const char* name, std::vector<std::uint32_t> args)
    {
        // There is no host behind these calls, so a routine that reports errors or logs through
        // one cannot be tested with this helper.
        armexec::Routine routine = armexec::FirmwareRoutine(name, nullptr);
        EXPECT_TRUE(routine) << name;
        // EXPECT does not stop the test, and calling an empty std::function would throw, so a
        // missing routine ends here with 0.
        if (!routine)
            return 0;
        // Registers past the given arguments keep what an earlier call left there, so a test has
        // to pass each argument its routine reads, even a 0. More than four would go beyond r0-r3.
        for (std::size_t i = 0; i < args.size(); ++i)
            machine.SetReg(int(i), args[i]);
        routine(machine);
        return machine.Reg(0);
    }
    // A text in the program's memory (16 slots of 64 bytes).
    std::uint32_t Text(const std::string& text)
    {
        // The seventeenth text reuses the first slot, so an address holds its text only for the
        // next fifteen calls. A text may have at most 63 characters, because the terminator is
        // written too and a longer one would run into the next slot.
        const std::uint32_t at = kText + 64 * (m_next++ % 16);
        machine.Write(at, text.c_str(), text.size() + 1);
        return at;
    }
    std::string Result(std::uint32_t address) { return armexec::ReadString(machine, address); }
    static std::uint32_t Bits(float f)
    {
        // memcpy moves the bit pattern unchanged; a cast would convert the value, and reading
        // through a pointer of another type would break the aliasing rules.
        std::uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    }
    static float Float(std::uint32_t b)
    {
        float f;
        std::memcpy(&f, &b, 4);
        return f;
    }
    double LReal(const char* name, double a, double b = 0)
    {
        std::uint64_t x, y;
        std::memcpy(&x, &a, 8);
        std::memcpy(&y, &b, 8);
        // Low word first: 2.0 is 0x4000000000000000, so r0 gets 0 and r1 gets 0x40000000. The
        // second operand goes to r2:r3 even for a routine of one argument, where it is the default
        // 0.
        Call(name, {std::uint32_t(x), std::uint32_t(x >> 32), std::uint32_t(y), std::uint32_t(y >> 32)});
        const std::uint64_t r = (std::uint64_t(machine.Reg(1)) << 32) | machine.Reg(0);
        double d;
        std::memcpy(&d, &r, 8);
        return d;
    }

    Machine machine{armexec::Core::Arm32};
    unsigned m_next = 0;
};

TEST_F(Firmware, ArithmeticAndConversionsAgreeWithTheHost)
{
    // The comparisons are exact, without a tolerance. For a float argument the std functions
    // return float, so the expected value is already rounded as a REAL is. The inputs are
    // positive, which keeps the roots and logarithms defined.
    for (float x : {0.5f, 2.0f, 10.0f, 123.456f}) {
        EXPECT_EQ(Float(Call("SQRT", {Bits(x)})), std::sqrt(x));
        EXPECT_EQ(Float(Call("_do_sqrt", {Bits(x)})), std::sqrt(x));
        EXPECT_EQ(Float(Call("LN", {Bits(x)})), std::log(x));
        EXPECT_EQ(Float(Call("LOG", {Bits(x)})), std::log10(x)) << "LOG is the decimal logarithm";
        EXPECT_EQ(Float(Call("POW", {Bits(x), Bits(1.5f)})), std::pow(x, 1.5f));
        EXPECT_EQ(Float(Call("DIV_REAL", {Bits(x), Bits(3.0f)})), x / 3.0f);
        EXPECT_EQ(LReal("SQRT_LREAL", double(x)), std::sqrt(double(x)));
        EXPECT_EQ(LReal("DIV_LREAL", double(x), 7.0), double(x) / 7.0);
    }
    struct Case {
        const char* name;
        std::uint32_t a, b, expected;
    };
    // Signed division cuts toward zero: -7 / 2 is -3 with remainder -1. Dividing 0x80000000 by -1
    // has no 32-bit result and gives the dividend back, and a zero divisor gives 0. A REAL outside
    // the target range goes to the nearest limit, so 3e9 becomes 0x7FFFFFFF and -1.0 becomes an
    // unsigned 0. Rows of one argument carry 0 in b.
    const Case cases[] = {
        {"_DO_INT_DIV", std::uint32_t(-7), 2, std::uint32_t(-3)},
        {"_DO_MOD", std::uint32_t(-7), 2, std::uint32_t(-1)},
        {"_DO_INT_DIV", 0x80000000u, std::uint32_t(-1), 0x80000000u},
        {"_DO_INT_DIV", 5, 0, 0},
        {"_DO_UINT_DIV", 0xFFFFFFFFu, 2, 0x7FFFFFFFu},
        {"_DO_UINT_MOD", 7, 0, 0},
        {"REAL_TO_DINT", Bits(3e9f), 0, 0x7FFFFFFFu},
        {"REAL_TO_DINT", Bits(-2.75f), 0, std::uint32_t(-2)},
        {"REAL_TO_UDINT", Bits(-1.0f), 0, 0},
        {"DINT_TO_REAL", std::uint32_t(-5), 0, Bits(-5.0f)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Call(c.name, {c.a, c.b}), c.expected) << c.name << " " << c.a << " " << c.b;
}

TEST_F(Firmware, StringFunctionsAgreeWithTheHost)
{
    const std::string hello = "Hello, world";
    EXPECT_EQ(Call("LEN", {Text(hello)}), hello.size());
    EXPECT_EQ(Result(Call("LEFT", {Text(hello), 5})), "Hello");
    EXPECT_EQ(Result(Call("RIGHT", {Text(hello), 5})), "world");
    // Positions count from 1: the w of "Hello, world" is character 8, so FIND below answers 8 for
    // "world" and keeps 0 free for no match.
    EXPECT_EQ(Result(Call("MID", {Text(hello), 3, 8})), "wor") << "MID(IN, L, P)";
    EXPECT_EQ(Result(Call("CONCAT", {Text("ab"), Text("cd")})), "abcd");
    // INSERT puts the text after character 2, while DELETE and REPLACE take the length first and
    // then the position: 2 characters from position 3 are the XX.
    EXPECT_EQ(Result(Call("INSERT", {Text("abef"), Text("cd"), 2})), "abcdef");
    EXPECT_EQ(Result(Call("DELETE", {Text("abXXcd"), 2, 3})), "abcd");
    EXPECT_EQ(Result(Call("REPLACE", {Text("abXXef"), Text("cd"), 2, 3})), "abcdef");
    EXPECT_EQ(Call("FIND", {Text(hello), Text("world")}), 8u);
    EXPECT_EQ(Call("FIND", {Text(hello), Text("moon")}), 0u);
    EXPECT_EQ(Result(Call("LEFT", {Text("abc"), 99})), "abc") << "a length past the text is clamped";
    EXPECT_EQ(Result(Call("MID", {Text("abc"), 2, 0})), "") << "position 0";
    // The second argument selects how the value is read, here 5 for signed and 6 for unsigned; the
    // third is the address of a format, or 0 for plain decimal.
    EXPECT_EQ(Result(Call("INT_TO_STRING", {std::uint32_t(-42), 5, 0})), "-42") << "INT";
    EXPECT_EQ(Result(Call("INT_TO_STRING", {0xFFFF, 6, 0})), "65535") << "UINT";
    EXPECT_EQ(Result(Call("INT_TO_STRING", {255, 6, Text("%04X")})), "00FF") << "a format of the program";
    EXPECT_EQ(Result(Call("INT_TO_STRING", {1, 6, Text("%s%n")})), "1") << "a hostile format is ignored";
    EXPECT_EQ(std::int32_t(Call("STRING_TO_INT", {Text("-123")})), -123);
    EXPECT_EQ(Float(Call("STRING_TO_REAL", {Text("2.5")})), 2.5f);
    EXPECT_EQ(Call("EQ_STRING", {Text("abc"), Text("abc")}), 1u);
    EXPECT_EQ(Call("LT_STRING", {Text("abc"), Text("abd")}), 1u);
    // The copy routine: source, destination, the most characters; always terminated.
    const std::uint32_t destination = Text("xxxxxxxxxx");
    // The ten x's already at the destination make a lost terminator visible, since the result
    // would then read on past "abc".
    Call("ST_STRING", {Text("abcdef"), destination, 3});
    EXPECT_EQ(Result(destination), "abc");
    // A result longer than a buffer is cut at 255 characters.
    const std::string longText(200, 'x');
    // Cut to 60 characters so that each operand fits its 64-byte slot with the terminator.
    const std::uint32_t doubled = Call("CONCAT", {Text(longText.substr(0, 60)), Text(longText.substr(0, 60))});
    EXPECT_EQ(Result(doubled).size(), 120u);
    EXPECT_GE(doubled, Machine::kScratch);
    EXPECT_LT(doubled, Machine::kScratch + Machine::kScratchSize);
}

// The search is exact, so the names here must be in upper case like the list, although
// FirmwareRoutine ignores case. std::find compares std::string with const char* by text, not by
// address.
TEST_F(Firmware, EveryRuntimeFunctionOfTheSimulatorHasARoutine)
{
    // The functions the simulator's run-time provides itself, and "_plcerror".
    for (const char* name :
         {"ST_STRING", "EQ_STRING", "NE_STRING", "LE_STRING", "LT_STRING", "GE_STRING", "GT_STRING", "LEN", "LEFT",
          "RIGHT", "MID", "CONCAT", "INSERT", "DELETE", "REPLACE", "FIND", "INT_TO_STRING", "REAL_TO_STRING",
          "STRING_TO_INT", "STRING_TO_UINT", "STRING_TO_REAL", "ST_STRING_SAFE", "STRNCPY", "EXP", "POW", "SQRT", "TAN",
          "ASIN", "ACOS", "SINH", "COSH", "TANH", "ATAN", "ATAN2", "LOG10", "LOG", "CEIL", "FLOOR", "SYSLOGWRITEMSG",
          "UDINT_TO_REAL", "DINT_TO_REAL", "REAL_TO_UDINT", "REAL_TO_DINT", "ADD_REAL", "SUB_REAL", "MUL_REAL",
          "DIV_REAL", "GT_REAL", "GE_REAL", "EQ_REAL", "LT_REAL", "LE_REAL", "NE_REAL", "ABS_REAL", "LN", "SIN", "COS",
          "STRNCMP", "STRNCAT", "_DO_INT_DIV", "_DO_MOD", "_DO_UINT_DIV", "_DO_UINT_MOD", "_RET_MAX_VAL",
          "_RET_MIN_VAL", "_RET_MIN_LIMIT", "_RET_MAX_LIMIT", "_PLCERROR"})
        EXPECT_NE(std::find(armexec::FirmwareNames().begin(), armexec::FirmwareNames().end(), name),
                  armexec::FirmwareNames().end())
            << name;
}

// The count is checked first because the loop would pass without testing anything if the image
// listed no functions. A null host is enough, as the routines are looked up and not run.
TEST_F(Firmware, TheExampleImageListsOnlyRoutinesTheRunTimeHas)
{
    CImgFile image;
    ASSERT_TRUE(image.LoadFile(qe::WideFromUtf8(std::string(QE_TEST_DATA) + "/../../../../examples/conveyor/conveyor.imgx")));
    EXPECT_GE(image.GetFunctionRecs().size(), 68u) << "the run-time's functions and \"_plcerror\"";
    for (const _PLCIEC_FCNREC& record : image.GetFunctionRecs())
        EXPECT_TRUE(armexec::FirmwareRoutine(record.name, nullptr)) << record.name;
}

} // namespace
