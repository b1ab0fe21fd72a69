#pragma once
// Plain ASCII between wide text and bytes, sixteen characters at a time where the processor allows: a
// project's texts run to megabytes and are ASCII as a rule.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <iterator>
#include <new>
#include <string>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qe {

#if defined(__SSE2__) && WCHAR_MAX > 0xFFFF
namespace detail {
// Sixteen wide characters from `from` packed into bytes, exact for ASCII (for anything else the bytes are not
// used); their bits gathered into seen.
inline __m128i PackSixteen(const wchar_t* from, __m128i& seen)
{
    const auto* at = reinterpret_cast<const __m128i*>(from);
    const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
    const __m128i c = _mm_loadu_si128(at + 2), d = _mm_loadu_si128(at + 3);
    seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

// The bits of every character gathered into seen.
inline std::uint32_t AnyBits(__m128i seen)
{
    alignas(16) std::uint32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), seen);
    return lanes[0] | lanes[1] | lanes[2] | lanes[3];
}
} // namespace detail
#endif

// Narrows count characters into out (count bytes), and into copy as well unless it is null; true when all were
// below 0x80 (out is their bytes), false otherwise (out holds nothing of use).
inline bool NarrowAscii(const wchar_t* from, std::size_t count, char* out, char* copy = nullptr)
{
    std::uint32_t any = 0;
    std::size_t i = 0;
#if defined(__SSE2__) && WCHAR_MAX > 0xFFFF
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = detail::PackSixteen(from + i, seen);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        if (copy)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i), bytes);
    }
    any = detail::AnyBits(seen);
#endif
    for (; i < count; ++i) {
        any |= std::uint32_t(from[i]);
        out[i] = static_cast<char>(from[i]);
        if (copy)
            copy[i] = out[i];
    }
    return any < 0x80;
}

// NarrowAscii into out alone, passing the place (from 0) of every character c among them to found, in increasing
// order, while their bytes are at hand (no second pass over them). The places are of use only when the result is
// true.
template <class Found> bool NarrowAsciiFinding(const wchar_t* from, std::size_t count, char* out, char c, Found&& found)
{
    std::uint32_t any = 0;
    std::size_t i = 0;
#if defined(__SSE2__) && WCHAR_MAX > 0xFFFF
    const __m128i wanted = _mm_set1_epi8(c);
    __m128i seen = _mm_setzero_si128();
    for (; i + 16 <= count; i += 16) {
        // A project's text runs to tens of megabytes: it is fetched half a page ahead, which the processor's own
        // fetching of a stream fell short of (a quarter of the narrowing went).
        _mm_prefetch(reinterpret_cast<const char*>(from + i) + 2048, _MM_HINT_T0);
        const __m128i bytes = detail::PackSixteen(from + i, seen);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
        for (unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted))); hits != 0; hits &= hits - 1)
            found(i + std::size_t(__builtin_ctz(hits)));
    }
    any = detail::AnyBits(seen);
#endif
    for (; i < count; ++i) {
        any |= std::uint32_t(from[i]);
        out[i] = static_cast<char>(from[i]);
        if (from[i] == wchar_t(static_cast<unsigned char>(c)))
            found(i);
    }
    return any < 0x80;
}

// True when none of the count bytes is 0x80 or above.
inline bool IsAscii(const char* from, std::size_t count)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    __m128i seen = _mm_setzero_si128();
    for (; i + 64 <= count; i += 64) {
        const auto* at = reinterpret_cast<const __m128i*>(from + i);
        seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(_mm_loadu_si128(at), _mm_loadu_si128(at + 1)),
                                               _mm_or_si128(_mm_loadu_si128(at + 2), _mm_loadu_si128(at + 3))));
    }
    if (_mm_movemask_epi8(seen) != 0)
        return false;
#endif
    unsigned char any = 0;
    for (; i < count; ++i)
        any |= static_cast<unsigned char>(from[i]);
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

// Passes the place (from 0) of every byte c among the count bytes to found, in increasing order; sixteen bytes
// are looked at at a time, so that short runs between hits (the lines of a text) cost no call each.
template <class Found> void ForEachByte(const char* from, std::size_t count, char c, Found&& found)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i wanted = _mm_set1_epi8(c);
    for (; i + 16 <= count; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
        for (unsigned hits = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted))); hits != 0; hits &= hits - 1)
            found(i + std::size_t(__builtin_ctz(hits)));
    }
#endif
    for (; i < count; ++i)
        if (from[i] == c)
            found(i);
}

// A text held in memory as its bytes while every character of it is ASCII (a quarter of the wide form's
// memory, and nothing widened until asked), else as wide text. Wide() gives the text either way.
class CompactText {
public:
    CompactText() = default;
    CompactText(const CompactText& other) : m_wide(other.m_wide)
    {
        if (other.m_bytes)
            CopyBytes(other.m_bytes, other.m_size);
    }
    CompactText(CompactText&& other) noexcept
        : m_wide(std::move(other.m_wide)), m_bytes(std::exchange(other.m_bytes, nullptr)),
          m_size(std::exchange(other.m_size, 0))
    {
    }
    CompactText& operator=(const CompactText& other)
    {
        if (this != &other)
            *this = CompactText(other);
        return *this;
    }
    CompactText& operator=(CompactText&& other) noexcept
    {
        std::swap(m_wide, other.m_wide);
        std::swap(m_bytes, other.m_bytes);
        std::swap(m_size, other.m_size);
        return *this;
    }
    ~CompactText() { std::free(m_bytes); }

    // Holds the wide text as it is.
    void SetWide(std::wstring text)
    {
        Release();
        m_wide = std::move(text);
    }
    // Takes over size bytes allocated with malloc, every one of them below 0x80 (bytes may be null when size is 0).
    void AdoptAscii(char* bytes, std::size_t size)
    {
        Release();
        m_wide = std::wstring();
        m_bytes = bytes ? bytes : static_cast<char*>(std::malloc(1));
        if (!m_bytes)
            throw std::bad_alloc();
        m_size = size;
    }
    void clear()
    {
        Release();
        m_wide.clear();
    }
    bool empty() const { return size() == 0; }
    // Characters.
    std::size_t size() const { return m_bytes ? m_size : m_wide.size(); }
    // The ASCII bytes (size() of them) when the text is held so, else null.
    const char* AsciiBytes() const { return m_bytes; }
    // The text when it is held wide (AsciiBytes() null), else empty.
    const std::wstring& HeldWide() const { return m_wide; }
    // The text, widened when it is held as bytes.
    std::wstring Wide() const
    {
        if (!m_bytes)
            return m_wide;
        // Through a small buffer, so that the result's memory is written once and not cleared first.
        std::wstring wide;
        wide.reserve(m_size);
        wchar_t chunk[1024];
        for (std::size_t at = 0; at < m_size; at += std::size(chunk)) {
            const std::size_t count = std::min(std::size(chunk), m_size - at);
            WidenAscii(m_bytes + at, count, chunk);
            wide.append(chunk, count);
        }
        return wide;
    }

private:
    void Release()
    {
        std::free(std::exchange(m_bytes, nullptr));
        m_size = 0;
    }
    void CopyBytes(const char* from, std::size_t size)
    {
        char* bytes = static_cast<char*>(std::malloc(size ? size : 1));
        if (!bytes)
            throw std::bad_alloc();
        std::memcpy(bytes, from, size);
        m_bytes = bytes;
        m_size = size;
    }

    std::wstring m_wide;
    char* m_bytes = nullptr;
    std::size_t m_size = 0;
};

} // namespace qe
