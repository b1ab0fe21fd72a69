/*
 * Converts 128-bit identifiers between text and fields, and generates random ones. Parse checks
 * the length and hyphens first, then reads each group through ReadHex, so a single bad digit
 * rejects the whole text. ToString writes the braced form that Parse accepts, so the two
 * round-trip.
 */
#include "os/Guid.h"

#include <cwchar>
#include <random>

namespace qe {
namespace {
int HexValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

// Reads `digits` hex digits at `pos`; false when any is not a hex digit.
bool ReadHex(std::wstring_view text, size_t pos, int digits, std::uint64_t& value)
{
    value = 0;
    for (int i = 0; i < digits; ++i) {
        // There is no bounds check: pos + digits must lie within text, which Parse ensures by
        // fixing the length at 36.
        int v = HexValue(text[pos + i]);
        if (v < 0)
            return false;
        // Each digit shifts the earlier ones up four bits: "1A" gives 1, then 0x1A.
        value = (value << 4) | static_cast<std::uint64_t>(v);
    }
    return true;
}
} // namespace

std::optional<Guid> Guid::Parse(std::wstring_view text)
{
    if (text.size() == 38) {
        if (text.front() != L'{' || text.back() != L'}')
            return std::nullopt;
        text = text.substr(1, 36);
    }
    if (text.size() != 36 || text[8] != L'-' || text[13] != L'-' || text[18] != L'-' || text[23] != L'-')
        return std::nullopt;
    Guid g;
    std::uint64_t v = 0;
    if (!ReadHex(text, 0, 8, v))
        return std::nullopt;
    g.data1 = static_cast<std::uint32_t>(v);
    if (!ReadHex(text, 9, 4, v))
        return std::nullopt;
    g.data2 = static_cast<std::uint16_t>(v);
    if (!ReadHex(text, 14, 4, v))
        return std::nullopt;
    g.data3 = static_cast<std::uint16_t>(v);
    // The last eight bytes are read in text order; the jump from 21 to 24 steps over the hyphen at
    // 23.
    static constexpr size_t kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kBytePos[i], 2, v))
            return std::nullopt;
        g.data4[i] = static_cast<std::uint8_t>(v);
    }
    return g;
}

Guid Guid::Generate()
{
    // One engine per thread, seeded on that thread's first call, so no lock is needed.
    static thread_local std::mt19937_64 engine{std::random_device{}()};
    std::uint64_t a = engine(), b = engine();
    Guid g;
    g.data1 = static_cast<std::uint32_t>(a >> 32);
    g.data2 = static_cast<std::uint16_t>(a >> 16);
    // The top four bits become version 4: 0xABCD turns into 0x4BCD.
    g.data3 = static_cast<std::uint16_t>((a & 0x0FFF) | 0x4000);
    for (int i = 0; i < 8; ++i)
        g.data4[i] = static_cast<std::uint8_t>(b >> (8 * i));
    // The top two bits become binary 10, so 0xFF turns into 0xBF and the fourth group starts with
    // 8, 9, A or B.
    g.data4[0] = static_cast<std::uint8_t>((g.data4[0] & 0x3F) | 0x80);
    return g;
}

std::wstring Guid::ToString() const
{
    // The text takes 38 characters plus the terminator.
    wchar_t buf[40];
    std::swprintf(buf, 40, L"{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", data1, data2, data3, data4[0],
                  data4[1], data4[2], data4[3], data4[4], data4[5], data4[6], data4[7]);
    return buf;
}

Guid GuidLiteral(std::wstring_view text)
{
    return Guid::Parse(text).value_or(Guid{});
}

const Guid IID_IUnknown = GuidLiteral(L"{00000000-0000-0000-C000-000000000046}");
const Guid IID_IDispatch = GuidLiteral(L"{00020400-0000-0000-C000-000000000046}");
} // namespace qe
