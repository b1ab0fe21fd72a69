#pragma once
// The listing line of one assembled instruction, built in one piece: the address, the code, the line as the
// generator wrote it and its comment, as "%08X  <code>\t\t%ls[ ; %ls]\n" prints them. Hundreds of thousands
// of these lines make a large build's listing, so the text is put together without a formatter.
#include <string>

namespace arm {

// Appends `value` in upper-case hexadecimal digits, at least `width` of them (zeros in front), as "%0<width>X".
inline void AppendHex(std::wstring& text, unsigned long long value, int width)
{
    wchar_t digits[16];
    int count = 0;
    do {
        digits[count++] = L"0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    for (int i = count; i < width; ++i)
        text += L'0';
    while (count > 0)
        text += digits[--count];
}

// Starts the line anew in `text` (its room kept from the lines before) with the address and its two spaces.
inline void ListLineStart(std::wstring& text, unsigned long address)
{
    text.clear();
    AppendHex(text, address, 8);
    text += L"  ";
}

// Ends the line after its code: the tabs, the assembly line, the comment when there is one, the line end.
inline void ListLineEnd(std::wstring& text, const std::wstring& line, const std::wstring& comment)
{
    text += L"\t\t";
    text += line;
    if (!comment.empty()) {
        text += L" ; ";
        text += comment;
    }
    text += L'\n';
}

} // namespace arm
