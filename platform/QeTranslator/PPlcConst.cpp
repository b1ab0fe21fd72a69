/*
 * Turns the text of IEC literals into typed values, and values and texts back into source form.
 * ParseLiteral tells strings, TRUE and FALSE, plain numbers and prefixed forms apart and passes
 * the harder ones to ParseString, ParseNumber or ParseTime, which return a status code. A name is
 * not an error: it gives PLCCONST_OK with isLiteral false, so a caller has to look at both.
 * GetConst, IsNumericConst and GetNumericConst build on that result, and only GetConst keeps
 * state, the status of its last call. The quoting functions and the string parser share one escape
 * table, so that what one writes the others read.
 */
#include "QeTranslator/PPlcConst.h"

#include <cmath>
#include <cstdint>
#include <cwchar>
#include <limits>
#include <utility>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeTranslator/PlcInit.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {

inline bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}
inline bool IsLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}
inline wchar_t Upper(wchar_t c)
{
    // Only a to z are folded, independent of the locale; other letters, accented ones included,
    // compare exactly.
    return (c >= L'a' && c <= L'z') ? wchar_t(c - 32) : c;
}

bool EqualsNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// A text of nothing but blanks gives an empty view. The result points into the caller's text and
// must not outlive it.
std::wstring_view Trim(std::wstring_view t)
{
    size_t b = t.find_first_not_of(L" \t\r\n");
    if (b == std::wstring_view::npos)
        return {};
    size_t e = t.find_last_not_of(L" \t\r\n");
    return t.substr(b, e - b + 1);
}

int DigitValue(wchar_t c)
{
    if (IsDigit(c))
        return c - L'0';
    c = Upper(c);
    if (c >= L'A' && c <= L'Z')
        return c - L'A' + 10;
    // Larger than any base in use, so the caller's single test d >= base rejects foreign
    // characters as well as digits too high for the base (G gives 16, refused in base 16).
    return 99;
}

// Digits of a base with single underscores between them; false on anything else or on overflow.
bool ParseDigits(std::wstring_view digits, int base, std::uint64_t& value)
{
    value = 0;
    // With both ends checked here, the loop only has to look for two underscores in a row: 1_000
    // passes, while _1, 1_ and 1__0 fail.
    if (digits.empty() || digits.front() == L'_' || digits.back() == L'_')
        return false;
    bool lastUnderscore = false;
    for (wchar_t c : digits) {
        if (c == L'_') {
            if (lastUnderscore)
                return false;
            lastUnderscore = true;
            continue;
        }
        lastUnderscore = false;
        int d = DigitValue(c);
        if (d >= base)
            return false;
        // The test comes before the multiplication, which would wrap silently. In base 10,
        // 1844674407370955161 may still take a 5, giving the 64-bit maximum; a 6 lowers the limit
        // to 1844674407370955160 and is refused.
        if (value > (std::numeric_limits<std::uint64_t>::max() - std::uint64_t(d)) / std::uint64_t(base))
            return false;
        value = value * std::uint64_t(base) + std::uint64_t(d);
    }
    return true;
}

// Each base has its own message number; base 10 and anything unexpected report the decimal one.
int BaseError(int base)
{
    switch (base) {
    case 2:
        return PLCCONST_ERR_BINARY;
    case 8:
        return PLCCONST_ERR_OCTAL;
    case 16:
        return PLCCONST_ERR_HEX;
    default:
        return PLCCONST_ERR_DECIMAL;
    }
}

// Decimal number: digits with underscores, optional fraction and exponent.
bool ParseDecimal(std::wstring_view t, double& value, bool& isReal)
{
    isReal = false;
    // Collects the number without its underscores, because strtod would stop at the first one:
    // 1_000.5E3 is converted as 1000.5e3.
    std::string ascii;
    size_t i = 0;
    // Reads one run of digits from i onward and moves i past it. It serves the whole part, the
    // fraction and the exponent, so the underscore rules are the same in all three.
    auto digits = [&](bool required) {
        size_t start = i;
        bool lastUnderscore = true; // no leading underscore
        while (i < t.size() && (IsDigit(t[i]) || t[i] == L'_')) {
            if (t[i] == L'_') {
                if (lastUnderscore)
                    return false;
                lastUnderscore = true;
            } else {
                lastUnderscore = false;
                ascii += char(t[i]);
            }
            ++i;
        }
        // The start value of lastUnderscore is true, so an empty run must be kept out of this test
        // and left to the required flag.
        if (i > start && lastUnderscore)
            return false;
        return !required || i > start;
    };
    if (!digits(true))
        return false;
    if (i < t.size() && t[i] == L'.') {
        isReal = true;
        ascii += '.';
        ++i;
        // A digit must follow the point, so "1." is malformed; the exponent has the same rule.
        if (!digits(true))
            return false;
    }
    if (i < t.size() && (t[i] == L'e' || t[i] == L'E')) {
        isReal = true;
        ascii += 'e';
        ++i;
        if (i < t.size() && (t[i] == L'+' || t[i] == L'-'))
            ascii += char(t[i++]);
        if (!digits(true))
            return false;
    }
    // Anything left over, such as a letter or a second point, makes the whole text malformed.
    if (i != t.size())
        return false;
    value = std::strtod(ascii.c_str(), nullptr);
    // An exponent too large for a double comes back as infinity, so 1E400 is refused here.
    return std::isfinite(value);
}

// Sums number and unit pairs into milliseconds: 1s500ms gives 1 * 1000 + 500 * 1 = 1500. On an
// error ms may hold a partial sum, so it counts only together with PLCCONST_OK.
int ParseTime(std::wstring_view t, double& ms)
{
    ms = 0;
    bool negative = false;
    if (!t.empty() && (t[0] == L'-' || t[0] == L'+')) {
        negative = t[0] == L'-';
        t.remove_prefix(1);
    }
    if (t.empty())
        return PLCCONST_ERR_TIME;
    // Units from the largest down, each at most once, in order.
    struct Unit {
        const wchar_t* name;
        // Milliseconds in one such unit; a component's number is multiplied by it.
        double ms;
    };
    static const Unit units[] = {{L"D", 86400000.0}, {L"H", 3600000.0}, {L"M", 60000.0},
                                 {L"S", 1000.0},     {L"MS", 1.0},      {L"US", 0.001}};
    // Index in units of the last component read. Each new index must be larger, which rules out
    // both a repeated unit (1s1s) and a wrong order (500ms1s).
    int lastUnit = -1;
    size_t i = 0;
    while (i < t.size()) {
        // An underscore may separate components, as in 1h_30m; at the very start it falls through
        // and fails for want of a digit.
        if (t[i] == L'_' && i > 0) {
            ++i;
            continue;
        }
        size_t start = i;
        while (i < t.size() && (IsDigit(t[i]) || t[i] == L'.'))
            ++i;
        if (i == start)
            return PLCCONST_ERR_TIME;
        std::wstring_view number = t.substr(start, i - start);
        size_t ustart = i;
        // The whole run of letters is taken as the unit, so "ms" is not mistaken for minutes
        // followed by something else.
        while (i < t.size() && IsLetter(t[i]))
            ++i;
        std::wstring_view unit = t.substr(ustart, i - ustart);
        int found = -1;
        for (int u = 0; u < 6; ++u)
            if (EqualsNoCase(unit, units[u].name))
                found = u;
        if (found < 0 || found <= lastUnit)
            return PLCCONST_ERR_TIME;
        lastUnit = found;
        double v = 0;
        bool isReal = false;
        if (!ParseDecimal(number, v, isReal))
            return PLCCONST_ERR_TIME;
        // Only the last component may carry a fraction.
        if (isReal && i < t.size())
            return PLCCONST_ERR_TIME;
        ms += v * units[found].ms;
    }
    if (lastUnit < 0)
        return PLCCONST_ERR_TIME;
    if (negative)
        ms = -ms;
    // TIME is a 32-bit count of milliseconds: a longer duration has no value.
    if (!(ms >= -2147483648.0 && ms <= 2147483647.0))
        return PLCCONST_ERR_TIME;
    return PLCCONST_OK;
}

// The escapes of quoted texts: the character and the letter after "$" (either quote escapes itself, and
// "$L" reads as "$N").
constexpr std::pair<wchar_t, wchar_t> g_escapes[] = {
    {L'$', L'$'}, {L'\n', L'N'}, {L'\r', L'R'}, {L'\t', L'T'}, {L'\f', L'P'},
};

// The character of an escape letter; 0 when the letter is none.
wchar_t EscapedChar(wchar_t letter)
{
    // Either quote may be escaped in either kind of string, whichever one delimits it.
    if (letter == L'\'' || letter == L'"')
        return letter;
    wchar_t upper = Upper(letter);
    // L is handled apart from the table, which holds one letter per character so that QuoteString
    // has a single way to write a line feed.
    if (upper == L'L')
        return L'\n';
    for (auto [c, l] : g_escapes)
        if (l == upper)
            return c;
    return 0;
}

// Checks the quotes and resolves the escapes into out. The text must not be empty, since its first
// character is read at once; both calls in ParseLiteral make sure of that.
int ParseString(std::wstring_view t, std::wstring& out)
{
    out.clear();
    wchar_t quote = t.front();
    // The length test refuses a lone quote, which would otherwise serve as its own closing quote.
    if (t.size() < 2 || t.back() != quote)
        return PLCCONST_ERR_STRING;
    std::wstring_view body = t.substr(1, t.size() - 2);
    int hexDigits = quote == L'"' ? 4 : 2;
    for (size_t i = 0; i < body.size(); ++i) {
        wchar_t c = body[i];
        if (c == quote)
            return PLCCONST_ERR_STRING; // a bare quote inside: must be written $' (or $")
        if (c != L'$') {
            out += c;
            continue;
        }
        // The dollar was the last character of the body: in 'abc$' it escapes the final quote, so
        // the string is never closed.
        if (++i >= body.size())
            return PLCCONST_ERR_STRING;
        // Named escapes are tried before hex codes. None of their letters is a hex digit, so the
        // two forms cannot be confused.
        if (wchar_t named = EscapedChar(body[i])) {
            out += named;
            continue;
        }
        // $hh (or $hhhh in a double-quoted string): the character of that code.
        if (i + std::size_t(hexDigits) > body.size())
            return PLCCONST_ERR_STRING;
        std::uint64_t code = 0;
        // ParseDigits allows an underscore between digits, but a character code must be all
        // digits, hence the second test, which refuses "$0_41" in a double-quoted string.
        if (!ParseDigits(body.substr(i, std::size_t(hexDigits)), 16, code) ||
            body.substr(i, std::size_t(hexDigits)).find(L'_') != std::wstring_view::npos)
            return PLCCONST_ERR_STRING;
        out += wchar_t(code);
        // Steps to the last digit of the code; the loop's own increment then passes it. In 'x$41y'
        // the code 41 becomes A and reading goes on at y.
        i += std::size_t(hexDigits) - 1;
    }
    return PLCCONST_OK;
}

// Type of an untyped integer: 32-bit when it fits, else 64-bit.
int IntegerType(double v, bool based)
{
    // Based literals become bit string types: 16#FFFFFFFF is a DWORD, 16#100000000 an LWORD.
    if (based)
        return v <= 4294967295.0 ? TYVAR_DWORD : TYVAR_LWORD;
    // The signed type is tried first, so 5 is a DINT; 2147483648 becomes a UDINT, 4294967296 a
    // ULINT and -2147483649 a LINT.
    if (v >= -2147483648.0 && v <= 2147483647.0)
        return TYVAR_DINT;
    if (v >= 0 && v <= 4294967295.0)
        return TYVAR_UDINT;
    return v < 0 ? TYVAR_LINT : TYVAR_ULINT;
}

bool FitsTypeRange(int type, double v)
{
    switch (type) {
    case TYVAR_BOOL:
        return v == 0 || v == 1;
    case TYVAR_SINT:
        return v >= -128 && v <= 127;
    case TYVAR_USINT:
    case TYVAR_BYTE:
        return v >= 0 && v <= 255;
    case TYVAR_INT:
        return v >= -32768 && v <= 32767;
    case TYVAR_UINT:
    case TYVAR_WORD:
        return v >= 0 && v <= 65535;
    case TYVAR_TIME:
    case TYVAR_DINT:
        return v >= -2147483648.0 && v <= 2147483647.0;
    case TYVAR_UDINT:
    case TYVAR_DWORD:
        return v >= 0 && v <= 4294967295.0;
    case TYVAR_LINT:
        // The upper limit is exclusive because a double cannot hold 9223372036854775807; written
        // that way it would round up to 2^63 and let 2^63 itself in.
        return v >= -9223372036854775808.0 && v < 9223372036854775808.0;
    case TYVAR_ULINT:
    case TYVAR_LWORD:
        return v >= 0 && v < 18446744073709551616.0;
    case TYVAR_REAL:
        return std::fabs(v) <= 3.4028234663852886e38;
    default:
        return true;
    }
}

// A number without type prefix: [sign] decimal | base#digits.
int ParseNumber(std::wstring_view t, CPlcLiteral& lit)
{
    bool negative = false;
    std::wstring_view body = t;
    if (!body.empty() && (body[0] == L'-' || body[0] == L'+')) {
        negative = body[0] == L'-';
        body.remove_prefix(1);
    }
    // The first character after the sign must be a digit, so "-", "+-5" and ".5" are malformed.
    if (body.empty() || !IsDigit(body[0]))
        return PLCCONST_ERR_DECIMAL;
    size_t hash = body.find(L'#');
    if (hash != std::wstring_view::npos) {
        std::uint64_t base = 0;
        // Only bases 2, 8 and 16 exist. A wrong base is reported as a decimal error, whereas bad
        // digits after the # are reported under the base they belong to.
        if (!ParseDigits(body.substr(0, hash), 10, base) || (base != 2 && base != 8 && base != 16))
            return PLCCONST_ERR_DECIMAL;
        std::uint64_t v = 0;
        if (!ParseDigits(body.substr(hash + 1), int(base), v))
            return BaseError(int(base));
        lit.value = negative ? -double(v) : double(v);
        lit.initKind = PLCINIT_BASED;
        // The type comes from the digits without their sign, while the value keeps it: -16#FF has
        // the value -255 and the type DWORD.
        lit.typeClass = IntegerType(double(v), true);
        return PLCCONST_OK;
    }
    double v = 0;
    bool isReal = false;
    if (!ParseDecimal(body, v, isReal))
        return PLCCONST_ERR_DECIMAL;
    // An integer no 64-bit type holds is malformed, as the based forms are (counted exactly: a double
    // rounds the limits).
    std::uint64_t exact = 0;
    // The negative limit is one larger than the greatest LINT, because the sign is held apart:
    // -9223372036854775808 is accepted, the next number down is not.
    if (!isReal && (!ParseDigits(body, 10, exact) || (negative && exact > 9223372036854775808ULL)))
        return PLCCONST_ERR_DECIMAL;
    lit.value = negative ? -v : v;
    lit.initKind = isReal ? PLCINIT_REAL : PLCINIT_INTEGER;
    lit.typeClass = isReal ? TYVAR_REAL : IntegerType(lit.value, false);
    // A real is a REAL unless it exceeds the single-precision range: 1.5 stays REAL, 1E39 becomes
    // LREAL.
    if (isReal && !FitsTypeRange(TYVAR_REAL, lit.value))
        lit.typeClass = TYVAR_LREAL;
    return PLCCONST_OK;
}

} // namespace

bool CPPlcConst::FitsType(int type, double value)
{
    return FitsTypeRange(type, value);
}

// A dollar in the text is doubled, so a literal "$N" typed by the user does not come back as a
// line feed. With the default quote, a'b is written as 'a$'b'.
std::wstring CPPlcConst::QuoteString(std::wstring_view text, wchar_t quote)
{
    std::wstring out(1, quote);
    out.reserve(text.size() + 2);
    for (wchar_t c : text) {
        // Only the quote in use is escaped; the other kind stands as it is. Zero means that no
        // escape is needed.
        wchar_t letter = c == quote ? quote : 0;
        for (auto [escaped, l] : g_escapes)
            if (escaped == c)
                letter = l;
        if (letter)
            out += L'$';
        out += letter ? letter : c;
    }
    return out + quote;
}

// Unlike ParseString it never fails and does not resolve hex codes: "$41" stays as written.
std::wstring CPPlcConst::UnquoteString(std::wstring_view quoted)
{
    if (quoted.size() >= 2 && (quoted.front() == L'"' || quoted.front() == L'\'') && quoted.back() == quoted.front())
        quoted = quoted.substr(1, quoted.size() - 2);
    std::wstring out;
    out.reserve(quoted.size());
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        wchar_t c = quoted[i];
        wchar_t named = c == L'$' && i + 1 < quoted.size() ? EscapedChar(quoted[i + 1]) : 0;
        if (named) {
            out += named;
            // Passes the escape letter as well, so that "$$N" gives a dollar and an N and the
            // second dollar starts no escape of its own.
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// The order of the tests matters: quoted texts come first because they may contain a #, and
// numbers come before the prefix search, which would take the 16 of 16#FF for a type name.
int CPPlcConst::ParseLiteral(std::wstring_view text, CPlcLiteral& lit)
{
    // Clears whatever an earlier parse left and sets the answer for a name: PLCCONST_OK, no
    // literal.
    lit = CPlcLiteral();
    std::wstring_view t = Trim(text);
    if (t.empty())
        return lit.status;
    wchar_t c0 = t[0];
    if (c0 == L'\'' || c0 == L'"') {
        lit.isLiteral = true;
        lit.typeClass = TYVAR_STRING;
        lit.initKind = PLCINIT_STRING;
        lit.status = ParseString(t, lit.text);
        return lit.status;
    }
    if (EqualsNoCase(t, L"TRUE") || EqualsNoCase(t, L"FALSE")) {
        lit.isLiteral = true;
        lit.typeClass = TYVAR_BOOL;
        lit.initKind = PLCINIT_BOOL;
        lit.value = EqualsNoCase(t, L"TRUE") ? 1.0 : 0.0;
        return lit.status;
    }
    if (IsDigit(c0) || ((c0 == L'-' || c0 == L'+') && t.size() > 1 && IsDigit(t[1]))) {
        // Set before parsing, so that a malformed number such as 12abc is reported as a bad
        // literal and not passed off as a name.
        lit.isLiteral = true;
        lit.status = ParseNumber(t, lit);
        return lit.status;
    }
    // Typed literals: TYPE#value, T#/TIME#duration.
    size_t hash = t.find(L'#');
    if (hash == std::wstring_view::npos || hash == 0)
        return lit.status; // a name, not a literal
    std::wstring_view prefix = t.substr(0, hash);
    std::wstring_view rest = t.substr(hash + 1);
    if (EqualsNoCase(prefix, L"T") || EqualsNoCase(prefix, L"TIME")) {
        lit.isLiteral = true;
        lit.typeClass = TYVAR_TIME;
        lit.initKind = PLCINIT_TIME;
        lit.status = ParseTime(rest, lit.value);
        return lit.status;
    }
    int type = CPlcType::GetTypeFromName(prefix);
    if (type == TYVAR_UNDEF)
        return lit.status; // Enum#Element and other names
    lit.isLiteral = true;
    if (type == TYVAR_STRING) {
        lit.typeClass = TYVAR_STRING;
        lit.initKind = PLCINIT_STRING;
        // An empty rest is tested first, since neither rest[0] nor ParseString may be used on it.
        lit.status =
            rest.empty() || (rest[0] != L'\'' && rest[0] != L'"') ? PLCCONST_ERR_STRING : ParseString(rest, lit.text);
        return lit.status;
    }
    if (type == TYVAR_BOOL && (EqualsNoCase(rest, L"TRUE") || EqualsNoCase(rest, L"FALSE"))) {
        lit.typeClass = TYVAR_BOOL;
        lit.initKind = PLCINIT_BOOL;
        lit.value = EqualsNoCase(rest, L"TRUE") ? 1.0 : 0.0;
        return lit.status;
    }
    if (type == TYVAR_TIME) {
        lit.typeClass = TYVAR_TIME;
        lit.initKind = PLCINIT_TIME;
        lit.status = ParseTime(rest, lit.value);
        return lit.status;
    }
    // Parsed first as if it had no prefix; the type chosen there is replaced by the prefix's once
    // the value is known to fit. BOOL#1 also takes this way, where the range test admits only 0
    // and 1.
    lit.status = ParseNumber(rest, lit);
    if (lit.status != PLCCONST_OK)
        return lit.status;
    bool real = type == TYVAR_REAL || type == TYVAR_LREAL;
    if (!real && lit.initKind == PLCINIT_REAL)
        return lit.status = PLCCONST_ERR_DECIMAL; // INT#1.5
    if (!FitsTypeRange(type, lit.value)) {
        // Out of the type's range: report it as a malformed constant of the literal's base.
        size_t h = rest.find(L'#');
        int base = 10;
        // Skips the sign and lets wcstol stop at the #, which leaves the base. INT#16#FFFF is
        // 65535, above 32767, and so reports the hex error; INT#40000 reports the decimal one.
        if (h != std::wstring_view::npos)
            base = int(std::wcstol(std::wstring(rest.substr(rest[0] == L'-' || rest[0] == L'+' ? 1 : 0, h)).c_str(),
                                   nullptr, 10));
        return lit.status = BaseError(base);
    }
    lit.typeClass = type;
    // A whole number behind a real type counts as a real: REAL#1 changes from the integer kind to
    // the real kind.
    if (real)
        lit.initKind = PLCINIT_REAL;
    return lit.status;
}

CPlcVar* CPPlcConst::GetConst(const std::wstring& text, const std::wstring& name)
{
    CPlcLiteral lit;
    m_status = ParseLiteral(text, lit);
    // Both tests are needed: a name has a good status but is no literal, a malformed literal the
    // reverse.
    if (!lit.isLiteral || m_status != PLCCONST_OK)
        return nullptr;
    auto* var = new CPlcVar(name.empty() ? std::wstring(Trim(text)) : name);
    var->SetAttribute(ATTVAR_CONSTANT);
    var->GetType().SetType(lit.typeClass, 0);
    CPlcInitValue value;
    value.Kind = lit.initKind;
    value.Value = lit.value;
    if (lit.typeClass == TYVAR_STRING) {
        value.String = lit.text;
        // The length counts the characters after the escapes are resolved: 'a$Nb' has length 3.
        var->GetDims().SetStringLen(int(lit.text.size()));
    } else {
        // Other constants keep their source spelling next to the value, so 16#FF is still known as
        // such and not only as 255.
        value.String = std::wstring(Trim(text));
    }
    var->GetInit().AddValue(value);
    return var;
}

bool CPPlcConst::IsNumericConst(std::wstring_view text)
{
    CPlcLiteral lit;
    // TRUE, strings and times are literals too, but not numeric ones, so the kind has to be
    // checked.
    return ParseLiteral(text, lit) == PLCCONST_OK && lit.isLiteral &&
           (lit.initKind == PLCINIT_INTEGER || lit.initKind == PLCINIT_REAL || lit.initKind == PLCINIT_BASED);
}

std::wstring CPPlcConst::RealConstantName(double value, bool lreal)
{
    // Whether the text reads back as the same value, compared as float for a REAL. NaN never
    // equals itself and needs its own test, or no text would ever match it.
    auto holds = [&](const std::wstring& text) {
        double back = std::wcstod(text.c_str(), nullptr);
        if (lreal)
            return back == value || (std::isnan(back) && std::isnan(value));
        return static_cast<float>(back) == static_cast<float>(value) || (std::isnan(back) && std::isnan(value));
    };
    std::wstring fixed = fmt::sprintf(L"%f", value);
    if (holds(fixed))
        return fixed;
    // Adds digits until the text reads back. The REAL 1E-7 prints as 0.000000 with "%f", so it
    // becomes 1e-07 here; the LREAL sum 0.1 + 0.2 needs all 17 digits to differ from 0.3.
    // Seventeen are enough for any double.
    for (int digits = lreal ? 15 : 6; digits <= 17; ++digits) {
        std::wstring exact = fmt::sprintf(L"%.*g", digits, value);
        if (holds(exact))
            return exact;
    }
    return fmt::sprintf(L"%.17g", value);
}

int CPPlcConst::GetNumericConst(std::wstring_view text, double& value)
{
    CPlcLiteral lit;
    int status = ParseLiteral(text, lit);
    // Must come before the status test: a name has the status PLCCONST_OK, which would read as
    // success. The value is written only on success.
    if (!lit.isLiteral)
        return 0;
    // Tested before the kind, so a malformed string or time also returns its error code, while a
    // well-formed one returns 0.
    if (status != PLCCONST_OK)
        return status;
    if (lit.initKind != PLCINIT_INTEGER && lit.initKind != PLCINIT_REAL && lit.initKind != PLCINIT_BASED)
        return 0;
    value = lit.value;
    return PLCCONST_OK;
}
