#pragma once
// Small readers of numbers in texts shared by this library's sources (addresses, attributes, references).
#include <cstddef>
#include <cwctype>
#include <string_view>

namespace qe::devices {

// The value of a digit in bases up to 16 (0-9, a-f, A-F); 16 for any other character.
inline unsigned DigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return unsigned(c - L'0');
    if (c >= L'a' && c <= L'f')
        return unsigned(c - L'a' + 10);
    if (c >= L'A' && c <= L'F')
        return unsigned(c - L'A' + 10);
    return 16;
}

// Moves i past white space and an optional sign, as the C library's number readers do; true for "-".
inline bool SkipBlanksAndSign(std::wstring_view text, std::size_t& i)
{
    while (i < text.size() && std::iswspace(text[i]))
        ++i;
    if (i < text.size() && (text[i] == L'+' || text[i] == L'-'))
        return text[i++] == L'-';
    return false;
}

} // namespace qe::devices
