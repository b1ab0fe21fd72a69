/*
 * Converts text between wide characters, UTF-8 bytes and Windows-1252 bytes, replacing what the
 * target cannot hold. One decoder serves both WideFromUtf8 and IsValidUtf8, so the converter puts
 * in U+FFFD exactly where the validator answers false. Utf8FromWide is a thin wrapper over
 * AppendUtf8, which holds the encoder. The 1252 functions share one table, read by index towards
 * wide text and searched in the other direction. Nothing here keeps state between calls.
 */
#include "os/Utf8.h"

#include <array>
#include <cstdint>

namespace qe {
namespace {
// Decodes the sequence at i into c; its length, or 0 when it is not well-formed (truncated, overlong, a
// surrogate or beyond U+10FFFF).
size_t DecodeUtf8At(std::string_view bytes, size_t i, std::uint32_t& c)
{
    auto b = static_cast<unsigned char>(bytes[i]);
    // A stray continuation byte (0x80-0xBF) or 0xF8-0xFF as the first byte gives -1, so no
    // sequence starts there.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    // The last byte needed is at i + extra: a three-byte sequence at 0 needs size 3 or more.
    if (extra < 0 || i + static_cast<size_t>(extra) >= bytes.size())
        return 0;
    c = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k <= extra; ++k) {
        auto n = static_cast<unsigned char>(bytes[i + static_cast<size_t>(k)]);
        if ((n & 0xC0) != 0x80)
            return 0;
        // E2 82 AC runs 0x2, 0x82, 0x20AC: six payload bits join per byte.
        c = (c << 6) | (n & 0x3F);
    }
    static constexpr std::uint32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // The smallest value per length catches overlong forms: C0 80 decodes to 0, below the 0x80
    // that two bytes must reach.
    if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return static_cast<size_t>(extra) + 1;
}

// Characters of the bytes 0x80-0x9F in Windows-1252; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh1252 = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// The Windows-1252 byte of a character, -1 when the code page has none.
int Byte1252(wchar_t wc)
{
    auto c = static_cast<std::uint32_t>(wc);
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<int>(c);
    // The five undefined bytes stand in the table as themselves, so U+0081 gives 0x81, while
    // U+0080 is not found and gives -1.
    for (size_t i = 0; i < kHigh1252.size(); ++i)
        if (kHigh1252[i] == c)
            return static_cast<int>(0x80 + i);
    return -1;
}
} // namespace

void AppendUtf8(std::string& out, std::wstring_view text)
{
    // The ASCII run at the start (most texts are all of it) is copied without growing the string per byte.
    const std::size_t start = out.size();
    out.resize(start + text.size());
    std::size_t ascii = 0;
    for (char* to = out.data() + start; ascii < text.size(); ++ascii) {
        const auto c = static_cast<std::uint32_t>(text[ascii]);
        if (c >= 0x80)
            break;
        to[ascii] = static_cast<char>(c);
    }
    // Cuts the string back to the bytes really written; the rest is appended below from the first
    // non-ASCII character on.
    out.resize(start + ascii);
    for (wchar_t wc : text.substr(ascii)) {
        auto c = static_cast<std::uint32_t>(wc);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            continue;
        }
        // Surrogates are replaced one by one, so a surrogate pair becomes two U+FFFD rather than
        // one character.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
}

std::string Utf8FromWide(std::wstring_view text)
{
    std::string out;
    out.reserve(text.size());
    AppendUtf8(out, text);
    return out;
}

std::wstring WideFromUtf8(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    size_t i = 0;
    while (i < bytes.size()) {
        std::uint32_t c = 0;
        size_t length = DecodeUtf8At(bytes, i, c);
        if (length == 0) {
            out.push_back(L'\xFFFD');
            // Advancing a single byte lets decoding resume at the next good character: E2 82 41
            // gives U+FFFD twice, then 'A'.
            ++i;
            continue;
        }
        out.push_back(static_cast<wchar_t>(c));
        i += length;
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size()) {
        std::uint32_t c = 0;
        size_t length = DecodeUtf8At(bytes, i, c);
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

std::wstring Ansi1252ToWide(std::string_view bytes)
{
    std::wstring out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        out += (b >= 0x80 && b < 0xA0) ? static_cast<wchar_t>(kHigh1252[b - 0x80]) : static_cast<wchar_t>(b);
    }
    return out;
}

bool IsAnsi1252Char(wchar_t c)
{
    return Byte1252(c) >= 0;
}

std::string WideToAnsi1252(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        int b = Byte1252(c);
        out += b >= 0 ? static_cast<char>(b) : '?';
    }
    return out;
}
} // namespace qe
