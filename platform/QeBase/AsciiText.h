#pragma once
// Plain ASCII between wide text and bytes, sixteen characters at a time where the processor allows: a
// project's texts run to megabytes and are ASCII as a rule.
#include <cstddef>
#include <cstdint>
#include <cwchar>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qe {

// Narrows count characters into out (count bytes); true when all were below 0x80 (out is their bytes), false
// otherwise (out holds nothing of use).
inline bool NarrowAscii(const wchar_t* from, std::size_t count, char* out)
{
    std::uint32_t any = 0;
    std::size_t i = 0;
#if defined(__SSE2__) && WCHAR_MAX > 0xFFFF
    // The packing is exact for ASCII; for anything else the bytes are not used.
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const auto* at = reinterpret_cast<const __m128i*>(from + i);
        const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
        const __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
        seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d)));
    }
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), seen);
    any = lanes[0] | lanes[1] | lanes[2] | lanes[3];
#endif
    for (; i < count; ++i) {
        any |= std::uint32_t(from[i]);
        out[i] = static_cast<char>(from[i]);
    }
    return any < 0x80;
}

// Widens count bytes into out (count characters); true when all were below 0x80, false otherwise (out is
// then incomplete).
inline bool WidenAscii(const char* from, std::size_t count, wchar_t* out)
{
    std::size_t i = 0;
#if defined(__SSE2__) && WCHAR_MAX > 0xFFFF
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        if (_mm_movemask_epi8(v) != 0)
            return false;
        const __m128i low = _mm_unpacklo_epi8(v, zero), high = _mm_unpackhi_epi8(v, zero);
        auto* to = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(to, _mm_unpacklo_epi16(low, zero));
        _mm_storeu_si128(to + 1, _mm_unpackhi_epi16(low, zero));
        _mm_storeu_si128(to + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(to + 3, _mm_unpackhi_epi16(high, zero));
    }
#endif
    for (; i < count; ++i) {
        if (static_cast<unsigned char>(from[i]) >= 0x80)
            return false;
        out[i] = wchar_t(from[i]);
    }
    return true;
}

} // namespace qe
