#pragma once
// Stable 32-bit hashes of the djb2 family (h = h * 33 + x), chained through the seed: start with 5381 and
// hand each result on as the next seed. The values depend on nothing but the input (not on the platform
// or the run), since they are stored in workspace files.
#include <cstdint>
#include <string>

inline constexpr std::uint32_t kHashSeed = 5381;

// Each character counts as its code point.
std::uint32_t Hash(const std::wstring& text, std::uint32_t seed = kHashSeed);
// The four bytes of the value, least significant first.
std::uint32_t Hash(std::uint32_t value, std::uint32_t seed = kHashSeed);
