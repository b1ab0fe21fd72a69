/*
 * Turns raw target bytes into a double, and that double into display text, and judges which
 * formats and literals a type accepts. ConvertValue reads the bytes; FormatValue narrows the
 * number back to the type's width and passes it through ApplyOrDefault, Apply, ParseFormat and
 * Print. A caller's format is taken apart and rebuilt before it reaches swprintf, so the
 * conversion agrees with the argument handed over. STRING bytes skip the number and go through
 * FormatString. The functions keep no state between calls.
 */
#include "QeProjectCore/watch/WatchValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <optional>

#include "QeProjectCore/comm/CommManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInit.h"

namespace watch {
namespace {

// Copying with memcpy allows any alignment of `bytes`; the value is read in the host's byte order.
template <class T> T Load(const std::uint8_t* bytes)
{
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

bool IsIntegerType(int type)
{
    return (type >= 2 && type <= 7) || (type >= 9 && type <= 13) || type == 20 || type == 21;
}

// One conversion found in a format: the text before and after it, and the conversion rebuilt without length
// modifiers.
struct Conversion {
    // `before` and `after` keep "%%" doubled because they are pasted back into a format; `flags`
    // also holds the width and precision.
    std::wstring before, flags, after;
    wchar_t letter = 0;
};

// Gives nothing unless there is exactly one supported conversion. "T=%05.1lf s%%" yields before
// "T=", flags "05.1", letter f and after " s%%"; the l is dropped.
std::optional<Conversion> ParseFormat(const std::wstring& format)
{
    Conversion found;
    bool seen = false;
    std::wstring* out = &found.before;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') {
            *out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            *out += L"%%";
            ++i;
            continue;
        }
        if (seen)
            return std::nullopt;
        std::size_t j = i + 1;
        // wcschr also finds the terminating zero of its list, so a zero character inside the
        // format has to be excluded separately.
        while (j < format.size() && std::wcschr(L"-+ #0", format[j]) && format[j])
            found.flags += format[j++];
        for (int digits = 0; j < format.size() && format[j] >= L'0' && format[j] <= L'9'; ++digits) {
            if (digits >= 3)
                return std::nullopt; // no field wider than 999
            found.flags += format[j++];
        }
        if (j < format.size() && format[j] == L'.') {
            found.flags += format[j++];
            for (int digits = 0; j < format.size() && format[j] >= L'0' && format[j] <= L'9'; ++digits) {
                if (digits >= 2)
                    return std::nullopt;
                found.flags += format[j++];
            }
        }
        // Length modifiers are the formatter's business.
        if (format.compare(j, 3, L"I64") == 0)
            j += 3;
        while (j < format.size() && std::wcschr(L"hlLqjzt", format[j]) && format[j])
            ++j;
        // This list is what keeps out "%n", which would write through the argument, and "*", which
        // would fetch an argument that is not passed.
        if (j >= format.size() || !std::wcschr(L"diuxXofFeEgGaAs", format[j]) || !format[j])
            return std::nullopt;
        found.letter = format[j];
        seen = true;
        out = &found.after;
        // Leaves i on the conversion letter; the loop's own increment steps past it.
        i = j;
    }
    if (!seen)
        return std::nullopt;
    return found;
}

std::wstring Print(const std::wstring& format, auto value)
{
    wchar_t buffer[1200];
    // swprintf returns a negative number when the buffer is too small, so an overlong result
    // becomes an empty text, not a cut one.
    const int n = std::swprintf(buffer, sizeof buffer / sizeof buffer[0], format.c_str(), value);
    return n < 0 ? std::wstring() : std::wstring(buffer, std::size_t(n));
}

// The format applied to one value of a kind: 'i' integer (a signed conversion shows the signed reading,
// the others the unsigned one), 'f' real, 's' text.
struct Value {
    char kind;
    long long signedValue = 0;
    unsigned long long unsignedValue = 0;
    double real = 0;
    std::wstring text;
};

// Gives nothing when the letter does not belong to the value's kind, which lets the caller choose
// another format.
std::optional<std::wstring> Apply(const std::wstring& format, const Value& v)
{
    const std::optional<Conversion> c = ParseFormat(format);
    if (!c)
        return std::nullopt;
    const std::wstring head = c->before + L"%" + c->flags;
    if (v.kind == 'i' && std::wcschr(L"diuxXo", c->letter)) {
        // The arguments are long long, so "ll" is put in whatever modifier the format had: "%ld"
        // and "%d" both become "%lld".
        const std::wstring rebuilt = head + L"ll" + c->letter + c->after;
        if (c->letter == L'd' || c->letter == L'i')
            return Print(rebuilt, v.signedValue);
        return Print(rebuilt, v.unsignedValue);
    }
    if (v.kind == 'f' && std::wcschr(L"fFeEgGaA", c->letter))
        return Print(head + c->letter + c->after, v.real);
    // The text is wide, and "ls" says so explicitly.
    if (v.kind == 's' && c->letter == L's')
        return Print(head + L"ls" + c->after, v.text.c_str());
    return std::nullopt;
}

std::wstring ApplyOrDefault(int type, const std::wstring& format, const Value& v)
{
    if (std::optional<std::wstring> shown = Apply(format, v))
        return *shown;
    // For the types FormatValue sends here, the default's letter matches the value's kind, so this
    // second attempt finds a usable conversion.
    return Apply(DefaultFormat(type), v).value_or(std::wstring());
}

std::wstring Binary(std::uint64_t value)
{
    std::wstring digits;
    // Testing after the first digit makes 0 come out as "2#0"; 5 gives "2#101", without leading
    // zeros.
    do {
        digits.insert(digits.begin(), wchar_t(L'0' + (value & 1)));
        value >>= 1;
    } while (value);
    return L"2#" + digits;
}

} // namespace

const wchar_t* DefaultFormat(int type)
{
    switch (type) {
    case 1:
    case 17:
        return L"%s";
    case 2:
    case 5:
        return L"%d";
    case 3:
    case 6:
    case 10:
        return L"%u";
    case 4:
        return L"16#%02X";
    case 7:
        return L"16#%04X";
    case 9:
        return L"%ld";
    case 11:
    case 20:
    case 21:
        return L"16#%08X";
    case 15:
    case 16:
        return L"%#.3f";
    default:
        return L"%g";
    }
}

// Looks at letters anywhere in the text and does not parse it. "%d %d" passes for an integer type,
// yet FormatValue will show it in the default format.
bool IsValidWatchFormat(int type, const std::wstring& format)
{
    if (format.empty())
        return false;
    auto has = [&](const wchar_t* letters) { return format.find_first_of(letters) != std::wstring::npos; };
    if (type == 1 || type == 17)
        return has(L"s");
    if (IsIntegerType(type))
        return !has(L"sgf");
    if (type == 15 || type == 16)
        return has(L"gfhH");
    return true;
}

double ConvertValue(int type, const CCommManager* comm, const std::uint8_t* bytes, unsigned bitNumber, bool wholeValue,
                    std::uint32_t bitMask, unsigned width)
{
    // A mask takes precedence over the type. A width other than 1, 2 or 4 leaves the result at 0.
    if (bitMask) {
        std::uint32_t raw = 0;
        switch (width) {
        case 1:
            raw = bytes[0];
            break;
        case 2:
            raw = Load<std::uint16_t>(bytes);
            break;
        case 4:
            raw = Load<std::uint32_t>(bytes);
            break;
        default:
            break;
        }
        // The mask sits at the field's place in the raw value: raw 0xA5 with mask 0x70 and bit
        // number 4 gives 0x20, shifted to 2. The & 31 keeps the shift below the 32-bit width.
        return double((raw & bitMask) >> (bitNumber & 31));
    }
    switch (type) {
    case 1: {
        // The bit number decides how many bytes are read: one up to bit 7, two up to bit 15, else
        // four. Bit 10 reads 16 bits and tests 0x0400; with `wholeValue`, one set bit anywhere in
        // them means true.
        std::uint32_t raw = bitNumber >= 16  ? Load<std::uint32_t>(bytes)
                            : bitNumber >= 8 ? Load<std::uint16_t>(bytes)
                                             : bytes[0];
        if (!wholeValue)
            raw &= 1u << (bitNumber & 31);
        return raw ? 1.0 : 0.0;
    }
    case 2:
        return double(Load<std::int8_t>(bytes));
    case 3:
    case 4:
        return double(bytes[0]);
    case 5:
        return double(Load<std::int16_t>(bytes));
    case 6:
    case 7:
        return double(Load<std::uint16_t>(bytes));
    case 9:
        return double(Load<std::int32_t>(bytes));
    case 10:
    case 11:
    case 20:
    case 21:
        return double(Load<std::uint32_t>(bytes));
    case 15:
        return comm ? double(comm->ConvertFloat(Load<float>(bytes))) : 0.0;
    case 16:
        // The manager is tested for presence only; the eight bytes are taken as they stand.
        return comm ? Load<double>(bytes) : 0.0;
    default:
        return 0.0;
    }
}

std::wstring FormatString(const std::uint8_t* bytes, std::size_t size, double& length)
{
    std::size_t n = 0;
    while (n < size && bytes[n])
        ++n;
    std::wstring text;
    for (std::size_t i = 0; i < n; ++i)
        text += wchar_t(bytes[i]); // single-byte code page: Latin-1
    if (!text.empty() && text.front() == L'\'')
        text.erase(0, 1);
    // The emptiness test is repeated because a lone quote was already removed above.
    if (!text.empty() && text.back() == L'\'')
        text.pop_back();
    // Counts the characters without the quotes: the bytes 'ab' give length 2.
    length = double(text.size());
    return L"'" + text + L"'";
}

std::wstring FormatValue(int type, const std::wstring& format, double value)
{
    const long long whole = static_cast<long long>(value);
    Value v{'i', 0, 0, 0, L""};
    // Both readings are cut to the type's width, so that a negative number prints no extra high
    // digits. For type 5, -1 becomes signed -1 and unsigned 65535, shown by "%X" as FFFF.
    switch (type) {
    case 1:
        return ApplyOrDefault(type, format, Value{'s', 0, 0, 0, value != 0 ? L"TRUE" : L"FALSE"});
    case 2:
    case 3:
    case 4:
        v.signedValue = static_cast<std::int8_t>(whole);
        v.unsignedValue = static_cast<std::uint8_t>(whole);
        break;
    case 5:
    case 6:
    case 7:
        v.signedValue = static_cast<std::int16_t>(whole);
        v.unsignedValue = static_cast<std::uint16_t>(whole);
        break;
    case 9:
    case 10:
    case 11:
    case 20:
    case 21:
        v.signedValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(whole));
        v.unsignedValue = static_cast<std::uint32_t>(whole);
        break;
    case 15:
    case 16:
        return ApplyOrDefault(type, format, Value{'f', 0, 0, value, L""});
    default:
        return L"...";
    }
    // "2#" holds no conversion and would end as the default, so it is caught first. Types 11, 20
    // and 21 still get their hexadecimal default.
    if (format == L"2#") {
        if (type == 11 || type == 20 || type == 21)
            return ApplyOrDefault(type, DefaultFormat(type), v);
        return Binary(v.unsignedValue);
    }
    return ApplyOrDefault(type, format, v);
}

bool LiteralFits(int type, const CPlcLiteral& literal, bool bitField, unsigned bits)
{
    if (!literal.isLiteral || literal.status != PLCCONST_OK)
        return false;
    const double v = literal.value;
    const bool number = literal.initKind == PLCINIT_INTEGER || literal.initKind == PLCINIT_BASED ||
                        literal.initKind == PLCINIT_REAL;
    // A literal written as a real is not whole, even when its value is, as with 1.0.
    const bool whole = number && literal.initKind != PLCINIT_REAL && std::trunc(v) == v;
    // The largest value is 2^bits - 1, so 3 bits take 0 to 7. From 32 bits on the limit is fixed,
    // which also avoids shifting by 64 or more.
    if (bitField && type != TYVAR_BOOL)
        return whole && v >= 0 && v <= (bits >= 32 ? 4294967295.0 : double((1ull << bits) - 1));
    switch (type) {
    case TYVAR_BOOL:
        return literal.typeClass == TYVAR_BOOL || (whole && CPPlcConst::FitsType(type, v));
    case TYVAR_TIME:
        return (literal.initKind == PLCINIT_TIME || whole) && CPPlcConst::FitsType(type, v);
    case TYVAR_REAL:
    case TYVAR_LREAL:
        return number && CPPlcConst::FitsType(type, v);
    case TYVAR_STRING:
        return literal.initKind == PLCINIT_STRING;
    // The range test relies on the type constants from TYVAR_SINT to TYVAR_LWORD being in numeric
    // order.
    default:
        // SINT to LWORD (TIME has its case above).
        return type >= TYVAR_SINT && type <= TYVAR_LWORD && whole && CPPlcConst::FitsType(type, v);
    }
}

} // namespace watch
