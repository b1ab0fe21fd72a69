#pragma once
// 128-bit class and interface identifiers in their registry text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qe {
struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::array<std::uint8_t, 8> data4{};

    // Accepts the form with or without braces, hex digits in either case; nothing else.
    static std::optional<Guid> Parse(std::wstring_view text);
    // A fresh random (version 4) identifier.
    static Guid Generate();
    // Upper-case hex with braces, the form the registry and type libraries use.
    std::wstring ToString() const;
    bool IsNull() const { return *this == Guid{}; }

    friend bool operator==(const Guid&, const Guid&) = default;
    friend auto operator<=>(const Guid&, const Guid&) = default;
};

// Literal identifiers in source: GuidLiteral(L"{00020400-0000-0000-C000-000000000046}"); a malformed text gives
// the null identifier, so a typo shows up as "no such interface" rather than a crash.
Guid GuidLiteral(std::wstring_view text);

extern const Guid IID_IUnknown;
extern const Guid IID_IDispatch;
} // namespace qe
