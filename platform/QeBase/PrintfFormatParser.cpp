/*
 * Takes a printf format apart from left to right and builds one from the fields. Parse finds the
 * first real conversion, reads its flags, width, precision, length modifier and conversion
 * character, then checks that no second conversion follows. BuildFormatString starts from the
 * public fields, so a caller can parse a format, change a field and write it out again.
 */
#include "QeBase/PrintfFormatParser.h"

namespace {
constexpr int kMaxNumber = 999; // widths and precisions beyond this are typing errors, not formats
const std::wstring kConversions = L"diouxXfFeEgGcs";

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// Reads digits at pos; -1 when there are none, -2 when the number is too large.
int ReadNumber(const std::wstring& s, std::size_t& pos)
{
    if (pos >= s.size() || !IsDigit(s[pos]))
        return -1;
    long value = 0;
    while (pos < s.size() && IsDigit(s[pos])) {
        value = value * 10 + (s[pos] - L'0');
        // Checked after each digit, so value cannot overflow however long the number is. pos then
        // stands inside the number, and Parse gives up on -2.
        if (value > kMaxNumber)
            return -2;
        ++pos;
    }
    return static_cast<int>(value);
}

// Position of the next "%" that starts a conversion (not "%%"), or npos; literal "%%" pairs are skipped.
std::size_t NextConversion(const std::wstring& s, std::size_t pos)
{
    while ((pos = s.find(L'%', pos)) != std::wstring::npos) {
        if (pos + 1 < s.size() && s[pos + 1] == L'%') {
            pos += 2;
            continue;
        }
        // A lone "%" at the end of the text is returned too; Parse refuses it because no
        // conversion character follows.
        return pos;
    }
    return std::wstring::npos;
}
} // namespace

bool CPrintfFormatParser::Parse(const std::wstring& format)
{
    Reset();
    std::size_t start = NextConversion(format, 0);
    if (start == std::wstring::npos)
        return false;
    // Fields are collected in r and taken over at the very end, so a refusal halfway leaves this
    // object in its reset state.
    CPrintfFormatParser r;
    std::size_t pos = start + 1;
    // Flags may come in any order and repeat. A leading 0 is used up here and not by the width:
    // "%08.3f" gives the zero flag, width 8 and precision 3.
    for (; pos < format.size(); ++pos) {
        wchar_t c = format[pos];
        if (c == L'+')
            r.m_plusFlag = true;
        else if (c == L'0')
            r.m_zeroFlag = true;
        else if (c == L'-')
            r.m_minusFlag = true;
        else if (c == L' ')
            r.m_spaceFlag = true;
        else if (c == L'#')
            r.m_hashFlag = true;
        else
            break;
    }
    int width = ReadNumber(format, pos);
    if (width == -2)
        return false;
    r.m_width = width;
    if (pos < format.size() && format[pos] == L'.') {
        ++pos;
        r.m_precisionMark = true;
        int precision = ReadNumber(format, pos);
        if (precision == -2)
            return false;
        r.m_precision = precision;
        r.m_autoDecimals = precision < 0;
    }
    // The two-letter modifiers come first; otherwise "%hhd" would match "h" and be refused at the
    // second "h".
    for (const wchar_t* mod : {L"hh", L"ll", L"h", L"l", L"L"}) {
        std::wstring m(mod);
        if (format.compare(pos, m.size(), m) == 0) {
            r.m_lengthModifier = m;
            pos += m.size();
            break;
        }
    }
    // A "*" as width or precision ends up here and is refused.
    if (pos >= format.size() || kConversions.find(format[pos]) == std::wstring::npos)
        return false;
    r.m_conversion = format[pos];
    ++pos;
    // "%d of %d" is refused, while "%d%%" passes with "%%" as its suffix.
    if (NextConversion(format, pos) != std::wstring::npos)
        return false;
    r.m_prefix = format.substr(0, start);
    r.m_suffix = format.substr(pos);
    *this = r;
    return true;
}

std::wstring CPrintfFormatParser::BuildFormatString() const
{
    std::wstring out = m_prefix + L"%";
    if (m_minusFlag)
        out += L'-';
    if (m_plusFlag)
        out += L'+';
    if (m_spaceFlag)
        out += L' ';
    if (m_hashFlag)
        out += L'#';
    if (m_zeroFlag)
        out += L'0';
    if (m_width > 0) // a width of 0 would read back as the "0" flag
        out += std::to_wstring(m_width);
    // A precision wins over the automatic-decimals flag: setting 2 after parsing "%6.f" writes
    // "%6.2f" although the flag is still on.
    if (m_precision >= 0)
        out += L"." + std::to_wstring(m_precision);
    else if (m_autoDecimals) // the mark alone is what a parse left behind; the flag decides
        out += L'.';
    out += m_lengthModifier;
    // Without a conversion character "d" is written, so freshly reset fields give "%d".
    out += m_conversion ? m_conversion : L'd';
    return out + m_suffix;
}
