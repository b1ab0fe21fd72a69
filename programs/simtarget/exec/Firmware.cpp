/*
 * Answers firmware routines by name with C++ functions that work on a Machine's registers and
 * memory. Table builds the map from upper-case names to routines; FirmwareRoutine looks a name up
 * in it and FirmwareNames lists the keys. Arguments arrive in r0 to r3, with an LREAL in a
 * register pair, and results go back in r0 or r0:r1. Texts are read from the machine with
 * ReadString, and results of the string functions go to a ring of buffers in its scratch area.
 * Error reports, log texts and the tick count are passed to the FirmwareHost, which has to live as
 * long as the routines bound to it.
 */
#include "Firmware.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <regex>

namespace armexec {

namespace {

constexpr std::uint32_t kStringBuffer = 256; // 255 characters and the terminator
// 0x2000 / 256 gives 32 buffers, so a string result is overwritten by the 32nd one after it.
constexpr std::uint32_t kStringBuffers = Machine::kScratchSize / kStringBuffer;
// Type codes the conversions to text are handed (the compiler's type classes).
constexpr std::uint32_t kTypeSint = 2, kTypeUsint = 3, kTypeByte = 4, kTypeInt = 5, kTypeUint = 6, kTypeWord = 7;

// Floating-point values travel in core registers as raw bit patterns: 1.0f is 0x3F800000. Copying
// the bytes avoids a numeric conversion.
std::uint32_t Bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

float Float(std::uint32_t b)
{
    float f;
    std::memcpy(&f, &b, 4);
    return f;
}

// The low word comes first, in the lower register: 1.0 is low 0 and high 0x3FF00000. SetDouble
// splits a result the same way into r0 and r1.
double Double(std::uint32_t low, std::uint32_t high)
{
    const std::uint64_t bits = (std::uint64_t(high) << 32) | low;
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

void SetDouble(Machine& m, double d)
{
    std::uint64_t bits;
    std::memcpy(&bits, &d, 8);
    m.SetReg(0, std::uint32_t(bits));
    m.SetReg(1, std::uint32_t(bits >> 32));
}

// The cast a C compiler gives, saturated where C++ leaves it undefined.
template <typename F> std::int32_t ToInt(F f)
{
    // Has to come first: NaN fails every comparison below and would reach the cast.
    if (std::isnan(f))
        return 0;
    // The bound is 2^31 because a float cannot hold 2147483647 exactly. 3e9 becomes 2147483647,
    // while -2147483648.0 itself passes both tests and is cast; values in range are cut towards
    // zero, -2.7 to -2.
    if (f >= F(2147483648.0))
        return std::numeric_limits<std::int32_t>::max();
    if (f < F(-2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    return std::int32_t(f);
}

template <typename F> std::uint32_t ToUInt(F f)
{
    // Negative values give 0 rather than wrapping around.
    if (std::isnan(f) || f <= F(0))
        return 0;
    if (f >= F(4294967296.0))
        return 0xFFFFFFFFu;
    return std::uint32_t(f);
}

// Integer division and remainder: 0 for a zero divisor; the most negative value divided by -1 stays itself,
// as the hardware division does.
std::uint32_t SDiv(std::uint32_t a, std::uint32_t b)
{
    // Widened to 64 bits because -2147483648 / -1 overflows in 32. Here it gives 2147483648, whose
    // low word 0x80000000 is the dividend again.
    const auto x = std::int64_t(std::int32_t(a)), y = std::int64_t(std::int32_t(b));
    return y == 0 ? 0 : std::uint32_t(std::uint64_t(x / y));
}

std::uint32_t SMod(std::uint32_t a, std::uint32_t b)
{
    // The remainder takes the sign of the dividend: -7 and 3 give -1.
    const auto x = std::int64_t(std::int32_t(a)), y = std::int64_t(std::int32_t(b));
    return y == 0 ? 0 : std::uint32_t(std::uint64_t(x % y));
}

// These factories wrap a host function into a Routine that fetches the operands from registers and
// stores the result. The function is captured by value, so the Routine does not depend on the
// caller's variable.
Routine Real1(float (*f)(float))
{
    return [f](Machine& m) { m.SetReg(0, Bits(f(Float(m.Reg(0))))); };
}

Routine LReal1(double (*f)(double))
{
    return [f](Machine& m) { SetDouble(m, f(Double(m.Reg(0), m.Reg(1)))); };
}

// Takes the operation as a template argument; REAL operands are r0 and r1, the LREAL form below
// uses r0:r1 and r2:r3.
template <typename F> Routine Real2(F f)
{
    return [f](Machine& m) { m.SetReg(0, Bits(f(Float(m.Reg(0)), Float(m.Reg(1))))); };
}

template <typename F> Routine LReal2(F f)
{
    return [f](Machine& m) { SetDouble(m, f(Double(m.Reg(0), m.Reg(1)), Double(m.Reg(2), m.Reg(3)))); };
}

// Gives 1 or 0 in r0. With a NaN operand each comparison is false except "not equal", as the
// host's arithmetic defines it.
template <typename F> Routine RealTest(F f)
{
    return [f](Machine& m) { m.SetReg(0, f(Float(m.Reg(0)), Float(m.Reg(1))) ? 1 : 0); };
}

template <typename F> Routine LRealTest(F f)
{
    return [f](Machine& m) { m.SetReg(0, f(Double(m.Reg(0), m.Reg(1)), Double(m.Reg(2), m.Reg(3))) ? 1 : 0); };
}

// A string result in the next of the run-time's buffers; r0 its address.
void ReturnString(Machine& m, const std::string& text)
{
    // The counter is shared by the machines that run on one thread. When it wraps at 2^32 the ring
    // keeps its order, since 2^32 is a multiple of 32.
    static thread_local std::uint32_t next = 0;
    const std::uint32_t at = Machine::kScratch + kStringBuffer * (next++ % kStringBuffers);
    // Longer texts are cut to 255 characters, so that the terminator still fits and the next
    // buffer stays untouched.
    const std::string kept = text.substr(0, kStringBuffer - 1);
    m.Write(at, kept.c_str(), kept.size() + 1);
    m.SetReg(0, at);
}

template <typename F> Routine StringTest(F f)
{
    // The test gets the sign of a bytewise comparison: a proper prefix sorts first ("AB" before
    // "ABC"), and bytes above 0x7F sort after ASCII.
    return [f](Machine& m) { m.SetReg(0, f(ReadString(m, m.Reg(0)).compare(ReadString(m, m.Reg(1)))) ? 1 : 0); };
}

// Position arguments of the string functions: 1-based, clamped to the text.
std::size_t Clamp(std::uint32_t value, std::size_t high)
{
    // Only the low 16 bits count, read as a signed number: 0xFFFFFFFF is -1 and becomes 0, 70000
    // becomes 4464. The upper bound keeps the result valid as a position or length in the text.
    const std::int64_t v = std::int16_t(value) < 0 ? 0 : std::int64_t(value & 0xFFFF);
    return std::size_t(std::min<std::int64_t>(v, std::int64_t(high)));
}

// Copies at most n characters of the source and a terminator.
void CopyString(Machine& m, std::uint32_t source, std::uint32_t destination, std::uint32_t n)
{
    // The whole text is read before anything is written, so source and destination may overlap.
    // The terminator comes on top of the n characters: the destination needs room for n + 1 bytes.
    const std::string text = ReadString(m, source, std::min<std::uint32_t>(n, 0xFFFF));
    m.Write(destination, text.c_str(), text.size() + 1);
}

// A format text of the program, used only when it is one plain conversion of the expected kind.
std::string Format(const Machine& m, std::uint32_t address, const char* kinds)
{
    // An empty result tells the caller to use its default format.
    if (address == 0)
        return {};
    const std::string text = ReadString(m, address, 32);
    static const std::regex numeric("%[-+ 0#]*[0-9]{0,2}(\\.[0-9]{1,2})?[a-zA-Z]");
    // The text goes to snprintf as its format, so it must consume exactly the one argument passed.
    // "%05d" is accepted for integers; "%s", "%ld", "%*d" and "T=%d" are not. The match also
    // guarantees that the text is not empty before its last character is read.
    if (!std::regex_match(text, numeric) || std::strchr(kinds, text.back()) == nullptr)
        return {};
    return text;
}

std::string IntText(std::uint32_t value, std::uint32_t type, const std::string& format)
{
    std::int64_t v;
    // The register may hold more than the type's width, so the value is first cut to it: 0xFF is
    // -1 as kTypeSint and 255 as kTypeUsint.
    switch (type) {
    case kTypeSint:
        v = std::int8_t(value);
        break;
    case kTypeUsint:
    case kTypeByte:
        v = std::uint8_t(value);
        break;
    case kTypeInt:
        v = std::int16_t(value);
        break;
    case kTypeUint:
    case kTypeWord:
        v = std::uint16_t(value);
        break;
    default:
        // Codes 8 and 9 read all 32 bits as signed, the remaining ones as unsigned.
        v = (type == 9 || type == 8) ? std::int64_t(std::int32_t(value)) : std::int64_t(value);
    }
    char text[64];
    if (!format.empty()) {
        // The value is passed as long long, so the length modifier goes in before the conversion
        // letter: "%05d" becomes "%05lld". A result longer than 63 characters is cut by snprintf.
        const std::string wide = format.substr(0, format.size() - 1) + "ll" + format.back();
        std::snprintf(text, sizeof text, wide.c_str(), static_cast<long long>(v));
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(v));
    }
    return text;
}

// Keys are upper case, because FirmwareRoutine converts the name before it searches. With a null
// host the three routines that need one are left out.
std::map<std::string, Routine> Table(FirmwareHost* host)
{
    std::map<std::string, Routine> t;
    // Conversions.
    Routine toFloat = [](Machine& m) { m.SetReg(0, Bits(float(std::int32_t(m.Reg(0))))); };
    // The same bits differ from the signed form: 0xFFFFFFFF gives 4294967296.0 here and -1.0
    // there.
    Routine uToFloat = [](Machine& m) { m.SetReg(0, Bits(float(m.Reg(0)))); };
    Routine floatToInt = [](Machine& m) { m.SetReg(0, std::uint32_t(ToInt(Float(m.Reg(0))))); };
    Routine floatToUInt = [](Machine& m) { m.SetReg(0, ToUInt(Float(m.Reg(0)))); };
    t["_I_TO_FLOAT"] = t["DINT_TO_REAL"] = toFloat;
    t["_UI_TO_FLOAT"] = t["UDINT_TO_REAL"] = uToFloat;
    t["_FLOAT_TO_INT"] = t["REAL_TO_DINT"] = floatToInt;
    t["_FLOAT_TO_UINT"] = t["REAL_TO_UDINT"] = floatToUInt;
    t["DINT_TO_LREAL"] = [](Machine& m) { SetDouble(m, double(std::int32_t(m.Reg(0)))); };
    t["UDINT_TO_LREAL"] = [](Machine& m) { SetDouble(m, double(m.Reg(0))); };
    t["REAL_TO_LREAL"] = [](Machine& m) { SetDouble(m, double(Float(m.Reg(0)))); };
    t["LREAL_TO_DINT"] = [](Machine& m) { m.SetReg(0, std::uint32_t(ToInt(Double(m.Reg(0), m.Reg(1))))); };
    t["LREAL_TO_UDINT"] = [](Machine& m) { m.SetReg(0, ToUInt(Double(m.Reg(0), m.Reg(1)))); };
    t["LREAL_TO_REAL"] = [](Machine& m) { m.SetReg(0, Bits(float(Double(m.Reg(0), m.Reg(1))))); };
    // REAL (r0 op r1) and LREAL (r0:r1 op r2:r3) arithmetic under both families of names.
    t["_FADD"] = t["ADD_REAL"] = Real2([](float a, float b) { return a + b; });
    t["_FSUB"] = t["SUB_REAL"] = Real2([](float a, float b) { return a - b; });
    t["_FMUL"] = t["MUL_REAL"] = Real2([](float a, float b) { return a * b; });
    t["_DO_FLOAT_DIV"] = t["DIV_REAL"] = Real2([](float a, float b) { return a / b; });
    // Clears the sign bit only, so it works for NaN and infinity too.
    t["_DO_FLOAT_ABS"] = t["ABS_REAL"] = [](Machine& m) { m.SetReg(0, m.Reg(0) & 0x7FFFFFFFu); };
    // The sign of an LREAL is in the high word, so r0 stays as it is.
    t["ABS_LREAL"] = [](Machine& m) { m.SetReg(1, m.Reg(1) & 0x7FFFFFFFu); };
    t["ADD_LREAL"] = LReal2([](double a, double b) { return a + b; });
    t["SUB_LREAL"] = LReal2([](double a, double b) { return a - b; });
    t["MUL_LREAL"] = LReal2([](double a, double b) { return a * b; });
    t["DIV_LREAL"] = LReal2([](double a, double b) { return a / b; });
    t["_DO_FLOAT_GT"] = t["GT_REAL"] = RealTest([](float a, float b) { return a > b; });
    t["_DO_FLOAT_GE"] = t["GE_REAL"] = RealTest([](float a, float b) { return a >= b; });
    t["_DO_FLOAT_EQ"] = t["EQ_REAL"] = RealTest([](float a, float b) { return a == b; });
    t["_DO_FLOAT_NE"] = t["NE_REAL"] = RealTest([](float a, float b) { return a != b; });
    t["_DO_FLOAT_LE"] = t["LE_REAL"] = RealTest([](float a, float b) { return a <= b; });
    t["_DO_FLOAT_LT"] = t["LT_REAL"] = RealTest([](float a, float b) { return a < b; });
    t["GT_LREAL"] = LRealTest([](double a, double b) { return a > b; });
    t["GE_LREAL"] = LRealTest([](double a, double b) { return a >= b; });
    t["EQ_LREAL"] = LRealTest([](double a, double b) { return a == b; });
    t["NE_LREAL"] = LRealTest([](double a, double b) { return a != b; });
    t["LE_LREAL"] = LRealTest([](double a, double b) { return a <= b; });
    t["LT_LREAL"] = LRealTest([](double a, double b) { return a < b; });
    // LIMIT, MIN and MAX of REAL and LREAL values.
    t["_RET_MIN_LIMIT"] = Real2([](float a, float b) { return a < b ? b : a; });
    // LIMIT is made of two steps: _RET_MIN_LIMIT raises the value in r0 to the lower bound in r1,
    // _RET_MAX_LIMIT lowers it to the upper bound. For 12 within 0 to 10 the first keeps 12 and
    // the second gives 10. If either operand is NaN the test is false and the first operand is
    // returned.
    t["_RET_MAX_LIMIT"] = Real2([](float a, float b) { return a > b ? b : a; });
    t["_RET_MIN_VAL"] = Real2([](float a, float b) { return b < a ? b : a; });
    t["_RET_MAX_VAL"] = Real2([](float a, float b) { return b > a ? b : a; });
    t["_RET_MIN_LIMIT_LREAL"] = LReal2([](double a, double b) { return a < b ? b : a; });
    t["_RET_MAX_LIMIT_LREAL"] = LReal2([](double a, double b) { return a > b ? b : a; });
    t["_RET_MIN_VAL_LREAL"] = LReal2([](double a, double b) { return b < a ? b : a; });
    t["_RET_MAX_VAL_LREAL"] = LReal2([](double a, double b) { return b > a ? b : a; });
    // Integer division and remainder.
    t["_DO_INT_DIV"] = [](Machine& m) { m.SetReg(0, SDiv(m.Reg(0), m.Reg(1))); };
    // The divisor is tested first, since dividing by zero on the host is undefined and could end
    // the whole process.
    t["_DO_UINT_DIV"] = [](Machine& m) { m.SetReg(0, m.Reg(1) == 0 ? 0 : m.Reg(0) / m.Reg(1)); };
    t["_DO_MOD"] = [](Machine& m) { m.SetReg(0, SMod(m.Reg(0), m.Reg(1))); };
    t["_DO_UINT_MOD"] = [](Machine& m) { m.SetReg(0, m.Reg(1) == 0 ? 0 : m.Reg(0) % m.Reg(1)); };
    // Math: NAME and NAME_REAL on REAL, NAME_LREAL on LREAL, "_do_" + name without the math module.
    struct Math1 {
        const char* name;
        float (*real)(float);
        double (*lreal)(double);
    };
    // Lambdas pick one overload of each std function; without captures they convert to the
    // function pointers of Math1. LN is the natural logarithm, LOG and LOG10 both have base 10.
    const Math1 math1[] = {
        {"SQRT", [](float x) { return std::sqrt(x); }, [](double x) { return std::sqrt(x); }},
        {"LN", [](float x) { return std::log(x); }, [](double x) { return std::log(x); }},
        {"LOG", [](float x) { return std::log10(x); }, [](double x) { return std::log10(x); }},
        {"LOG10", [](float x) { return std::log10(x); }, [](double x) { return std::log10(x); }},
        {"EXP", [](float x) { return std::exp(x); }, [](double x) { return std::exp(x); }},
        {"SIN", [](float x) { return std::sin(x); }, [](double x) { return std::sin(x); }},
        {"COS", [](float x) { return std::cos(x); }, [](double x) { return std::cos(x); }},
        {"TAN", [](float x) { return std::tan(x); }, [](double x) { return std::tan(x); }},
        {"ASIN", [](float x) { return std::asin(x); }, [](double x) { return std::asin(x); }},
        {"ACOS", [](float x) { return std::acos(x); }, [](double x) { return std::acos(x); }},
        {"ATAN", [](float x) { return std::atan(x); }, [](double x) { return std::atan(x); }},
        {"SINH", [](float x) { return std::sinh(x); }, [](double x) { return std::sinh(x); }},
        {"COSH", [](float x) { return std::cosh(x); }, [](double x) { return std::cosh(x); }},
        {"TANH", [](float x) { return std::tanh(x); }, [](double x) { return std::tanh(x); }},
        {"CEIL", [](float x) { return std::ceil(x); }, [](double x) { return std::ceil(x); }},
        {"FLOOR", [](float x) { return std::floor(x); }, [](double x) { return std::floor(x); }},
    };
    for (const Math1& f : math1) {
        std::string lower = f.name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        // One entry serves several names: "SIN" registers SIN, SIN_REAL and _DO_SIN, and the next
        // line does the same for SIN_LREAL and _DO_SIN_LREAL.
        t[f.name] = t[std::string(f.name) + "_REAL"] = t["_DO_" + std::string(f.name)] = Real1(f.real);
        t[std::string(f.name) + "_LREAL"] = t["_DO_" + std::string(f.name) + "_LREAL"] = LReal1(f.lreal);
    }
    t["POW"] = t["POW_REAL"] = t["_DO_POW"] = Real2([](float a, float b) { return std::pow(a, b); });
    t["POW_LREAL"] = t["_DO_POW_LREAL"] = LReal2([](double a, double b) { return std::pow(a, b); });
    // The first operand is y and the second x, in the order of std::atan2.
    t["ATAN2"] = t["ATAN2_REAL"] = t["_DO_ATAN2"] = Real2([](float a, float b) { return std::atan2(a, b); });
    t["ATAN2_LREAL"] = t["_DO_ATAN2_LREAL"] = LReal2([](double a, double b) { return std::atan2(a, b); });
    // Strings: comparisons, the standard functions, conversions and copies.
    t["EQ_STRING"] = StringTest([](int c) { return c == 0; });
    t["NE_STRING"] = StringTest([](int c) { return c != 0; });
    t["LT_STRING"] = StringTest([](int c) { return c < 0; });
    t["LE_STRING"] = StringTest([](int c) { return c <= 0; });
    t["GT_STRING"] = StringTest([](int c) { return c > 0; });
    t["GE_STRING"] = StringTest([](int c) { return c >= 0; });
    t["LEN"] = [](Machine& m) { m.SetReg(0, std::uint32_t(ReadString(m, m.Reg(0)).size())); };
    t["LEFT"] = [](Machine& m) {
        const std::string s = ReadString(m, m.Reg(0));
        // A negative length gives an empty text, one beyond the end the whole text.
        ReturnString(m, s.substr(0, Clamp(m.Reg(1), s.size())));
    };
    t["RIGHT"] = [](Machine& m) {
        const std::string s = ReadString(m, m.Reg(0));
        const std::size_t n = Clamp(m.Reg(1), s.size());
        // Cannot go below zero, as Clamp keeps n within the size.
        ReturnString(m, s.substr(s.size() - n));
    };
    t["MID"] = [](Machine& m) { // MID(IN, L, P)
        const std::string s = ReadString(m, m.Reg(0));
        // One past the end is allowed so that a position behind the text yields an empty result:
        // substr accepts a start equal to the size but throws beyond it. "ABCDE" with L 2 and P 3
        // gives "CD"; P 0 gives an empty text.
        const std::size_t p = Clamp(m.Reg(2), s.size() + 1);
        ReturnString(m, p == 0 ? std::string() : s.substr(p - 1, Clamp(m.Reg(1), s.size())));
    };
    t["CONCAT"] = [](Machine& m) { ReturnString(m, ReadString(m, m.Reg(0)) + ReadString(m, m.Reg(1))); };
    t["INSERT"] = [](Machine& m) { // INSERT(IN1, IN2, P): IN2 after the P-th character of IN1
        std::string s = ReadString(m, m.Reg(0));
        // P 0 puts IN2 in front and a P beyond the end appends it. "ABE", "CD" and 2 give "ABCDE".
        s.insert(Clamp(m.Reg(2), s.size()), ReadString(m, m.Reg(1)));
        ReturnString(m, s);
    };
    t["DELETE"] = [](Machine& m) { // DELETE(IN, L, P)
        std::string s = ReadString(m, m.Reg(0));
        const std::size_t p = Clamp(m.Reg(2), s.size());
        // Position 0, which is also what an empty text is clamped to, deletes nothing; p - 1 would
        // wrap around.
        if (p > 0)
            s.erase(p - 1, Clamp(m.Reg(1), s.size()));
        ReturnString(m, s);
    };
    t["REPLACE"] = [](Machine& m) { // REPLACE(IN1, IN2, L, P)
        std::string s = ReadString(m, m.Reg(0));
        const std::size_t p = Clamp(m.Reg(3), s.size());
        // With position 0 no characters are removed and IN2 is put in front, so an empty IN1
        // results in IN2 alone.
        if (p > 0)
            s.replace(p - 1, Clamp(m.Reg(2), s.size()), ReadString(m, m.Reg(1)));
        else
            s.insert(0, ReadString(m, m.Reg(1)));
        ReturnString(m, s);
    };
    t["FIND"] = [](Machine& m) { // FIND(IN1, IN2): 1-based position of IN2 in IN1, 0 when absent
        const std::string s = ReadString(m, m.Reg(0)), what = ReadString(m, m.Reg(1));
        // An empty IN2 counts as absent; std::string::find would report it at the start. "ABCBC"
        // and "BC" give 2.
        const std::size_t at = what.empty() ? std::string::npos : s.find(what);
        m.SetReg(0, at == std::string::npos ? 0 : std::uint32_t(at + 1));
    };
    t["INT_TO_STRING"] = [](Machine& m) {
        // r0 is the value, r1 its type code and r2 the address of a format; without a usable
        // format the number is written in plain decimal.
        ReturnString(m, IntText(m.Reg(0), m.Reg(1), Format(m, m.Reg(2), "diuxXo")));
    };
    t["REAL_TO_STRING"] = [](Machine& m) {
        const std::string format = Format(m, m.Reg(2), "eEfgG");
        char text[64];
        // The default %g writes up to six significant digits. The float is widened because
        // printf's floating-point conversions take a double.
        std::snprintf(text, sizeof text, format.empty() ? "%g" : format.c_str(), double(Float(m.Reg(0))));
        ReturnString(m, text);
    };
    t["STRING_TO_INT"] = [](Machine& m) {
        // Reads leading digits and ignores what follows: "12abc" is 12, and a text without digits
        // is 0. Values beyond 32 bits end at the nearest limit, "99999999999" at 2147483647.
        const long long v = std::strtoll(ReadString(m, m.Reg(0)).c_str(), nullptr, 10);
        m.SetReg(0, std::uint32_t(std::int32_t(std::clamp<long long>(v, INT32_MIN, INT32_MAX))));
    };
    t["STRING_TO_UINT"] = [](Machine& m) {
        const std::string s = ReadString(m, m.Reg(0));
        // A minus sign anywhere in the text gives 0. The 64-bit parse leaves room for values up to
        // 4294967295.
        const long long v = s.find('-') != std::string::npos ? 0 : std::strtoll(s.c_str(), nullptr, 10);
        m.SetReg(0, std::uint32_t(std::clamp<long long>(v, 0, UINT32_MAX)));
    };
    t["STRING_TO_REAL"] = [](Machine& m) { m.SetReg(0, Bits(std::strtof(ReadString(m, m.Reg(0)).c_str(), nullptr))); };
    // The string module's copies: r0 source, r1 destination, r2 the most characters to copy.
    Routine copy = [](Machine& m) { CopyString(m, m.Reg(0), m.Reg(1), m.Reg(2)); };
    t["ST_STRING"] = t["ST_STRING_SAFE"] = t["MOVE_STRING"] = copy;
    // C's strncpy, strncmp and strncat (r0 destination, r1 source, r2 count).
    t["STRNCPY"] = [](Machine& m) {
        const std::uint32_t d = m.Reg(0), s = m.Reg(1), n = m.Reg(2);
        bool ended = false;
        // Follows C: after the source's terminator the rest of the n bytes is filled with zeros,
        // and a source of n or more characters leaves no terminator. The second bound ends the
        // loop at 65536 bytes whatever r2 holds. r0 is left alone, so the destination is also the
        // return value.
        for (std::uint32_t i = 0; i < n && i < 0x10000; ++i) {
            std::uint8_t c = 0;
            if (!ended)
                m.Read(s + i, &c, 1);
            ended = ended || c == 0;
            m.Write(d + i, &c, 1);
        }
    };
    t["STRNCMP"] = [](Machine& m) {
        const std::uint32_t n = std::min<std::uint32_t>(m.Reg(2), 0xFFFF);
        // Both texts are cut to n characters before the comparison; with n 0 both are empty and
        // compare equal.
        const std::string a = ReadString(m, m.Reg(0), n), b = ReadString(m, m.Reg(1), n);
        const int c = a.compare(b);
        m.SetReg(0, std::uint32_t(c < 0 ? -1 : c > 0 ? 1 : 0));
    };
    t["STRNCAT"] = [](Machine& m) {
        const std::uint32_t d = m.Reg(0);
        const std::string head = ReadString(m, d, 0xFFFF);
        const std::string tail = ReadString(m, m.Reg(1), std::min<std::uint32_t>(m.Reg(2), 0xFFFF));
        // Starts on the old terminator and always writes a new one, so up to n + 1 bytes follow
        // the existing text.
        m.Write(d + std::uint32_t(head.size()), tail.c_str(), tail.size() + 1);
    };
    Routine memcopy = [](Machine& m) { // r0 destination, r1 source, r2 bytes
        // The buffer in between lets the two areas overlap. At most 64 MiB is copied, which bounds
        // the host memory a large r2 can claim.
        std::vector<std::uint8_t> bytes(std::min<std::uint32_t>(m.Reg(2), 64u << 20));
        if (!m.Read(m.Reg(1), bytes.data(), bytes.size()) || !m.Write(m.Reg(0), bytes.data(), bytes.size()))
            m.Fail("memory copy outside the target's memory");
    };
    t["_MEMCOPY"] = t["MEMCPY"] = memcopy;
    if (host != nullptr) {
        t["_PLCERROR"] = [host](Machine& m) {
            std::uint32_t line = 0;
            // The fifth argument is on the stack: the hook runs at the routine's entry, where sp
            // still points at it. It stays 0 if the stack cannot be read.
            m.Read(m.Reg(13), &line, 4);
            host->PlcError(m, m.Reg(0), m.Reg(1), m.Reg(2), m.Reg(3), std::int32_t(line));
        };
        // SYSLOGWRITEMSG(text): the text goes to the target's log; 0 back.
        t["SYSLOGWRITEMSG"] = [host](Machine& m) {
            // At most 120 characters are passed on.
            host->LogMessage(ReadString(m, m.Reg(0), 120));
            m.SetReg(0, 0);
        };
        t["GETSYSTICK"] = [host](Machine& m) { m.SetReg(0, host->Milliseconds()); };
    }
    // Taken from the clock of the computer running the machine, not from the FirmwareHost, and cut
    // to 32 bits.
    t["RTC_READ"] = [](Machine& m) { m.SetReg(0, std::uint32_t(std::time(nullptr))); };
    return t;
}

const std::map<std::string, Routine>& Names()
{
    static const std::map<std::string, Routine> names = [] {
        // A host that does nothing, so that the shared table also holds the names that need one.
        // Looked up without a host, _PLCERROR and SYSLOGWRITEMSG report to nobody and GETSYSTICK
        // gives 0.
        struct NoHost : FirmwareHost {
            void PlcError(Machine&, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t) override {}
            void LogMessage(const std::string&) override {}
            std::uint32_t Milliseconds() override { return 0; }
        };
        // Static because the routines in the table keep a pointer to it for as long as the table
        // lives.
        static NoHost host;
        return Table(&host);
    }();
    return names;
}

} // namespace

// Reads in chunks of up to 64 bytes until a terminator, the limit or unreadable memory. An
// unmapped address thus gives an empty text, which looks the same as an empty string.
std::string ReadString(const Machine& m, std::uint32_t address, std::size_t limit)
{
    std::string text;
    char chunk[64];
    while (text.size() < limit) {
        const std::size_t n = std::min(sizeof chunk, limit - text.size());
        // Near the end of mapped memory read byte by byte.
        if (!m.Read(address + std::uint32_t(text.size()), chunk, n)) {
            // A chunk fails as a whole even if only its tail is unmapped. For a text 10 bytes
            // before the end of memory those bytes are fetched singly, until the terminator or the
            // first byte that cannot be read.
            if (!m.Read(address + std::uint32_t(text.size()), chunk, 1))
                break;
            if (chunk[0] == 0)
                break;
            text += chunk[0];
            continue;
        }
        const char* end = static_cast<const char*>(std::memchr(chunk, 0, n));
        // Without a terminator in the chunk all n bytes belong to the text and the loop goes on
        // behind them.
        text.append(chunk, end ? std::size_t(end - chunk) : n);
        if (end)
            break;
    }
    return text;
}

// An unknown name gives an empty Routine, which the caller must test for before calling it.
Routine FirmwareRoutine(const std::string& name, FirmwareHost* host)
{
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    if (host == nullptr) {
        const auto& all = Names();
        auto it = all.find(upper);
        return it == all.end() ? Routine() : it->second;
    }
    // Built anew for each lookup, because the routines capture this particular host. The entry is
    // copied out before the table is destroyed, so the result holds the host pointer but nothing
    // of the table.
    auto table = Table(host);
    auto it = table.find(upper);
    return it == table.end() ? Routine() : it->second;
}

// Lists every key, aliases and host-bound names included, in the sorted order of the map. Built on
// first use; the reference stays valid afterwards.
const std::vector<std::string>& FirmwareNames()
{
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& [name, _] : Names())
            all.push_back(name);
        return all;
    }();
    return names;
}

} // namespace armexec
