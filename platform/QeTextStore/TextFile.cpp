/*
 * Loads a file as raw bytes and picks the decoder from their content. Byte order marks are tried
 * first, then UTF-8, and last Windows-1252, which accepts every byte and so cannot fail. UTF-8
 * decoding has to be strict, since its failure is the signal for the fallback. The caller's text
 * is left alone until the file has been read.
 */
#include "QeTextStore/TextFile.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qe::textstore {
namespace {
// Windows-1252 bytes 0x80-0x9F; the rest map to the same code point.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Returns false at the first invalid sequence, with the characters decoded so far still in text.
bool DecodeUtf8(const std::string& bytes, std::size_t start, std::wstring& text)
{
    text.clear();
    for (std::size_t i = start; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        int extra;
        char32_t cp;
        if (c < 0x80) {
            text.push_back(c);
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The last continuation byte must lie inside the data; a sequence cut off by the end of
        // the file is invalid.
        if (i + static_cast<std::size_t>(extra) >= bytes.size())
            return false;
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            if ((cc & 0xC0) != 0x80)
                return false;
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            cp = (cp << 6) | (cc & 0x3F);
        }
        // Smallest code point for each number of continuation bytes. It refuses overlong forms
        // such as C0 AF, which would decode to 0x2F, a one-byte character.
        static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        text.push_back(static_cast<wchar_t>(cp));
        i += static_cast<std::size_t>(extra) + 1;
    }
    return true;
}

void DecodeUtf16(const std::string& bytes, std::size_t start, bool bigEndian, std::wstring& text)
{
    text.clear();
    auto unit = [&](std::size_t i) -> char16_t {
        auto b0 = static_cast<unsigned char>(bytes[i]), b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    // An odd byte at the end is dropped. A surrogate without its partner is not an error and is
    // passed on as it is.
    for (std::size_t i = start; i + 1 < bytes.size(); i += 2) {
        char32_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < bytes.size()) {
            char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // D83D DE00 becomes 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, one character in a
                // four-byte wchar_t.
                text.push_back(static_cast<wchar_t>(0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00)));
                // Skips the low surrogate; the loop's own step skips the high one.
                i += 2;
                continue;
            }
        }
        text.push_back(static_cast<wchar_t>(u));
    }
}
} // namespace

bool ReadTextFile(const std::wstring& path, std::wstring& text)
{
    std::error_code ec;
    std::filesystem::path p(path);
    if (!std::filesystem::is_regular_file(p, ec))
        return false;
    std::ifstream in(p, std::ios::binary);
    if (!in)
        return false;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return false;
    std::size_t start = 0;
    if (bytes.size() >= 3 && bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3; // a broken UTF-8 body still falls back to Windows-1252 below
    // Must come before the UTF-8 attempt: FF and FE are not valid there, so the file would end up
    // as Windows-1252.
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        DecodeUtf16(bytes, 2, false, text);
        return true;
    }
    if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        DecodeUtf16(bytes, 2, true, text);
        return true;
    }
    if (DecodeUtf8(bytes, start, text))
        return true;
    // Removes what the failed UTF-8 attempt left behind.
    text.clear();
    // unsigned char is needed for the comparison with 0x80 and for the table index, as plain char
    // may be negative.
    for (unsigned char c : bytes.substr(start))
        text.push_back(c >= 0x80 && c < 0xA0 ? static_cast<wchar_t>(kCp1252High[c - 0x80]) : static_cast<wchar_t>(c));
    return true;
}
} // namespace qe::textstore
