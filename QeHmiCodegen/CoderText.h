#pragma once
// Writers the resource coders share: array items in the generated text ("16#0A,", "3(16#0A),", "12,"),
// written by hand rather than through a format call, since a large bitmap is millions of items.
#include <cstdint>
#include <string>

namespace qe::hmicode {

// "16#" and the value in `digits` upper-case hex digits (more when the value needs them), then ",".
inline void AppendHexItem(std::wstring& out, std::uint32_t value, int digits)
{
    static constexpr wchar_t kHex[] = L"0123456789ABCDEF";
    wchar_t buffer[8];
    int used = 0;
    do {
        buffer[used++] = kHex[value & 0xF];
        value >>= 4;
    } while (value != 0);
    out.append(L"16#");
    for (int pad = used; pad < digits; ++pad)
        out.push_back(L'0');
    while (used > 0)
        out.push_back(buffer[--used]);
    out.push_back(L',');
}

inline void AppendDecimal(std::wstring& out, std::uint64_t value)
{
    wchar_t buffer[20];
    int used = 0;
    do {
        buffer[used++] = wchar_t(L'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (used > 0)
        out.push_back(buffer[--used]);
}

// "count(16#value),".
inline void AppendRepeatedHexItem(std::wstring& out, std::uint64_t count, std::uint32_t value, int digits)
{
    AppendDecimal(out, count);
    out.push_back(L'(');
    AppendHexItem(out, value, digits);
    out.back() = L')';
    out.push_back(L',');
}

// Drops trailing commas, line feeds and tabs from the text from `from` on.
inline void TrimItemTail(std::wstring& out, std::size_t from = 0)
{
    while (out.size() > from && (out.back() == L',' || out.back() == L'\n' || out.back() == L'\t'))
        out.pop_back();
}

} // namespace qe::hmicode
