/*
 * Folds characters or bytes into a running value; unsigned arithmetic wraps at 32 bits, so long
 * input cannot overflow.
 */
#include "QeBase/Hash.h"

std::uint32_t Hash(const std::wstring& text, std::uint32_t seed)
{
    std::uint32_t h = seed;
    for (wchar_t c : text)
        h = h * 33u + static_cast<std::uint32_t>(c);
    return h;
}

std::uint32_t Hash(std::uint32_t value, std::uint32_t seed)
{
    std::uint32_t h = seed;
    for (int i = 0; i < 4; ++i)
        h = h * 33u + ((value >> (8 * i)) & 0xFFu);
    return h;
}
