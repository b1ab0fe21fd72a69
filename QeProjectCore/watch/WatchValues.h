#pragma once
// The values of watched items: raw target bytes to numbers, numbers to display texts, and the check of
// display formats. A display format is a printf-like text with exactly one conversion of the value's kind
// (integers d i u x X o, reals f F e E g G a A, texts s); "2#" asks for binary digits.
#include <cstdint>
#include <string>

class CCommManager;
class CPlcEnum;
struct CPlcLiteral;

namespace watch {

// The largest single-precision number: the value of items that cannot be shown.
inline constexpr double kNoValue = 3.4028234663852886e38;

// The format an item of this type gets when none (or no valid one) is given.
const wchar_t* DefaultFormat(int type);
// Whether a format may be used for the type: not empty; "s" for BOOL and STRING; none of s, g, f for the
// integer types; one of g, f, h, H for the reals; anything else for the other types.
bool IsValidWatchFormat(int type, const std::wstring& format);
// The raw bytes as a number: a bit field (mask) by width, else by type (REAL through the target's float
// conversion; REAL and LREAL are 0 without communication manager). `bytes` holds at least 8 bytes or
// `width` bytes for a bit field.
double ConvertValue(int type, const CCommManager* comm, const std::uint8_t* bytes, unsigned bitNumber, bool wholeValue,
                    std::uint32_t bitMask, unsigned width);
// The text of a value of a type in a format. A format that cannot be applied to the value safely (more than
// one conversion, a conversion of another kind, "%n", "*") is replaced by the type's default.
std::wstring FormatValue(int type, const std::wstring& format, double value);
// The text shown for STRING bytes: at most `size` bytes up to the first zero byte, outer single quotes
// dropped, put between single quotes; `length` gets the number of characters.
std::wstring FormatString(const std::uint8_t* bytes, std::size_t size, double& length);

// Whether a parsed literal may be written into a variable of the type (a bit field: `bitField`, its width in
// `bits`), so that nothing is cut or converted on the way: BOOL and single bits take TRUE, FALSE, 0 and 1; the
// integer and bit-string types whole numbers inside their range (no reals, times, strings or TRUE/FALSE); TIME
// times and whole milliseconds; REAL and LREAL numbers inside their range; STRING strings only. Pointers,
// references and other types take nothing.
bool LiteralFits(int type, const CPlcLiteral& literal, bool bitField = false, unsigned bits = 1);

} // namespace watch
