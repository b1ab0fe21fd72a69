#pragma once
// Reads and writes a printf format of one conversion, as display formats of values are written:
// literal text, "%", flags ("+", "0", "-", " ", "#"), an optional width, an optional "." with an optional
// precision, an optional length modifier (h, hh, l, ll, L) and the conversion character (d i u o x X f F
// e E g G c s). "%%" is literal text. A format with no conversion or with a second one is refused.
//
// Automatic decimals are written as a "." without digits ("%6.f"): the precision mark is set, the
// precision is -1 and the automatic-decimals flag is on. A "." with digits ("%6.2f", "%6.0f") is an
// ordinary precision. BuildFormatString writes the flags in the order "-", "+", " ", "#", "0", so that
// Parse(BuildFormatString()) gives the same fields back.
#include <string>

class CPrintfFormatParser {
public:
    // False (and the fields reset) when the text is no format of one conversion.
    bool Parse(const std::wstring& format);
    // The format of the current fields, with the literal text that surrounded the parsed conversion.
    std::wstring BuildFormatString() const;
    void Reset() { *this = CPrintfFormatParser(); }

    wchar_t m_conversion = L'\0';
    bool m_plusFlag = false;
    bool m_zeroFlag = false;
    bool m_minusFlag = false;
    bool m_spaceFlag = false;
    bool m_hashFlag = false;
    int m_width = -1;             // -1: none
    int m_precision = -1;         // -1: none
    bool m_precisionMark = false; // a "." was written
    bool m_autoDecimals = false;  // "." without digits
    std::wstring m_lengthModifier;
    std::wstring m_prefix; // literal text before the conversion, as written ("%%" stays "%%")
    std::wstring m_suffix; // literal text after it
};
