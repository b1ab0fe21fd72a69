#pragma once
// The hash the model's name indexes file names under. One function for every side of a lookup: an object's
// name (which may keep its hash) and a name asked for as text must hash alike. Names are short identifiers:
// one multiply per character, then a final mix so that the low bits serve a table of a power-of-two size.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plc {

constexpr std::size_t HashName(std::wstring_view text) noexcept
{
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ text.size();
    for (wchar_t c : text)
        h = (h ^ std::uint32_t(c)) * 0x100000001B3ull;
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return std::size_t(h);
}

// The empty name's hash. A hash other than this is never an empty name's: a list given a name's hash need not
// read the name to know that it is not empty.
inline constexpr std::size_t EmptyNameHash = HashName({});

// Whether two names are the same, character for character. Names are short: a plain loop answers sooner than the
// library's compare, which a call and its set-up cost more than the characters.
inline bool SameName(std::wstring_view a, std::wstring_view b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

// For hash tables keyed by a name or a short text, looked up by std::wstring_view.
struct NameHasher {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view text) const noexcept { return HashName(text); }
};
struct SameNameAs {
    using is_transparent = void;
    bool operator()(std::wstring_view a, std::wstring_view b) const noexcept { return SameName(a, b); }
};

} // namespace plc
