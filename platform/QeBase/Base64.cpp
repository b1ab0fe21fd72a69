/*
 * Converts bytes to Base64 text and back. Both DecodeBase64 overloads share one template, and the
 * wide encoders widen the result of EncodeBase64Narrow. The global encodeBase64 and decodeBase64
 * wrap the qe functions for callers that work with raw pointers.
 */
#include "QeBase/Base64.h"

#include <cstdlib>
#include <cstring>

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(std::uint32_t c)
{
    if (c >= 'A' && c <= 'Z')
        return static_cast<int>(c - 'A');
    if (c >= 'a' && c <= 'z')
        return static_cast<int>(c - 'a' + 26);
    if (c >= '0' && c <= '9')
        return static_cast<int>(c - '0' + 52);
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Collects the 6-bit values first and writes bytes only once the whole text is accepted, so out is
// empty whenever the result is false. Blanks, tabs and line breaks are skipped anywhere.
template <typename Text> bool Decode(const Text& text, std::vector<std::uint8_t>& out)
{
    out.clear();
    std::vector<int> values;
    values.reserve(text.size());
    std::size_t padding = 0;
    for (auto ch : text) {
        auto c = static_cast<std::uint32_t>(ch);
        // A negative char would widen to a huge number; wide characters keep their full code, so
        // none above ASCII can pass for a letter.
        if (sizeof(ch) == 1)
            c &= 0xFF;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding) // data after padding
            return false;
        int v = ValueOf(c);
        if (v < 0)
            return false;
        values.push_back(v);
    }
    std::size_t rest = values.size() % 4;
    // A single left-over value has only 6 bits, too few for a byte. Padding may be missing
    // altogether, but if present it must fill the last group of four: "TQ==" and "TQ" pass, "TQ="
    // does not.
    if (rest == 1 || padding > 2 || (padding && (values.size() + padding) % 4 != 0))
        return false;
    out.reserve(values.size() * 3 / 4);
    std::size_t i = 0;
    for (; i + 4 <= values.size(); i += 4) {
        // "TWFu" gives 19, 22, 5, 46, which join to 0x4D616E, the bytes of "Man".
        std::uint32_t n = (values[i] << 18) | (values[i + 1] << 12) | (values[i + 2] << 6) | values[i + 3];
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
        out.push_back(static_cast<std::uint8_t>(n));
    }
    if (rest >= 2) {
        std::uint32_t n = (values[i] << 18) | (values[i + 1] << 12);
        if (rest == 3)
            n |= values[i + 2] << 6;
        out.push_back(static_cast<std::uint8_t>(n >> 16));
        if (rest == 3)
            out.push_back(static_cast<std::uint8_t>(n >> 8));
    }
    return true;
}
} // namespace

namespace qe {
std::string EncodeBase64Narrow(const std::uint8_t* bytes, std::size_t length)
{
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += kAlphabet[n & 63];
    }
    if (length - i == 1) {
        // The byte 0x4D becomes 0x4D0000, whose top two groups are 19 and 16: "TQ==".
        std::uint32_t n = bytes[i] << 16;
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += "==";
    } else if (length - i == 2) {
        std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kAlphabet[(n >> 18) & 63];
        out += kAlphabet[(n >> 12) & 63];
        out += kAlphabet[(n >> 6) & 63];
        out += '=';
    }
    return out;
}

std::wstring EncodeBase64(const std::vector<std::uint8_t>& bytes)
{
    return encodeBase64(bytes.data(), bytes.size());
}

bool DecodeBase64(std::wstring_view text, std::vector<std::uint8_t>& out)
{
    return Decode(text, out);
}

bool DecodeBase64(std::string_view text, std::vector<std::uint8_t>& out)
{
    return Decode(text, out);
}
} // namespace qe

std::wstring encodeBase64(const unsigned char* bytes, std::size_t length)
{
    // An empty vector's data() may be null, so null counts as no bytes.
    if (!bytes)
        length = 0;
    std::string narrow = qe::EncodeBase64Narrow(bytes, length);
    return std::wstring(narrow.begin(), narrow.end());
}

// The caller must release the result with free. Null means failure, and length is then left
// untouched; length itself may be null.
unsigned char* decodeBase64(const std::wstring& text, std::size_t* length)
{
    std::vector<std::uint8_t> bytes;
    if (!qe::DecodeBase64(std::wstring_view(text), bytes))
        return nullptr;
    // Empty input still gets one byte, so that its result differs from the null of a failure.
    auto* buffer = static_cast<unsigned char*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
    if (!buffer)
        return nullptr;
    if (!bytes.empty())
        std::memcpy(buffer, bytes.data(), bytes.size());
    if (length)
        *length = bytes.size();
    return buffer;
}
