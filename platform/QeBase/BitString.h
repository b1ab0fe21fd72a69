#pragma once
// A 32-bit word as a bit string, most significant bit first, in four groups of eight separated by a
// blank: 0x80000005 -> "10000000 00000000 00000000 00000101".
#include <cstdint>
#include <string>

std::wstring BitString(std::uint32_t word);
