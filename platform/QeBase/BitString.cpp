/*
 * Tests the bits from 31 down to 0 and adds a blank after bits 24, 16 and 8.
 */
#include "QeBase/BitString.h"

std::wstring BitString(std::uint32_t word)
{
    std::wstring out;
    out.reserve(35);
    for (int bit = 31; bit >= 0; --bit) {
        out += (word >> bit) & 1u ? L'1' : L'0';
        if (bit % 8 == 0 && bit)
            out += L' ';
    }
    return out;
}
