#pragma once
// Plain ASCII between wide text and bytes, many characters at a time: a project's texts run to megabytes and are
// ASCII as a rule. The narrowing (a project's text read from the IDE's wide form) runs by the widest vectors the
// processor has, picked at run time in AsciiText.cpp; the rest is inline, sixteen bytes at a time where SSE2 is.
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

// The ways the narrowing below can run, from the plainest. Each reads the text once: its bytes, the check that it
// is ASCII and the places of a byte come out of one pass over every block of it.
enum class AsciiKernelKind {
    Plain,  // a loop of one character at a time (any processor)
    Sse2,   // sixteen characters at a time (every x86-64 processor)
    Avx2,   // thirty-two
    Avx512, // thirty-two, with AVX-512's masks (BW and VL)
};

// True when this processor, and its system, run kind.
bool AsciiKernelRuns(AsciiKernelKind kind);
// The kind NarrowAscii and NarrowAsciiFinding use: the fastest one that runs, picked at the first use.
AsciiKernelKind ChosenAsciiKernel();

namespace detail {
// Narrows count characters into out, and into copy as well unless it is null; unless places is null, sets bit k % 64
// of places[k / 64] for every place k of the character c and clears the others (all of the (count + 63) / 64 words
// are written). True when all the characters were below 0x80; false otherwise, when nothing written is of use.
using NarrowKernel = bool (*)(const wchar_t* from, std::size_t count, char* out, char* copy, char c,
                              std::uint64_t* places);
// The kernel of kind; null when it does not run here.
NarrowKernel NarrowKernelOf(AsciiKernelKind kind);
// The kernel of ChosenAsciiKernel().
NarrowKernel ChosenNarrowKernel();

// A text is narrowed a chunk at a time, so that a non-ASCII text is given up at its first chunk that shows it and the
// places of a chunk are still at hand when they are passed on.
constexpr std::size_t NarrowChunk = 2048;

inline bool NarrowWith(NarrowKernel narrow, const wchar_t* from, std::size_t count, char* out, char* copy)
{
    for (std::size_t at = 0; at < count; at += NarrowChunk)
        if (!narrow(from + at, std::min(NarrowChunk, count - at), out + at, copy ? copy + at : nullptr, 0, nullptr))
            return false;
    return true;
}

template <class Found>
bool NarrowFindingWith(NarrowKernel narrow, const wchar_t* from, std::size_t count, char* out, char c, Found& found)
{
    std::uint64_t places[NarrowChunk / 64];
    for (std::size_t at = 0; at < count; at += NarrowChunk) {
        const std::size_t part = std::min(NarrowChunk, count - at);
        if (!narrow(from + at, part, out + at, nullptr, c, places))
            return false;
        // The narrowing waits on memory, the calls for the places do not: the next chunk is fetched meanwhile, a
        // word's characters (four cache lines) along with each word of places, which took a tenth off the whole where
        // measured.
        const std::size_t words = (part + 63) / 64, next = at + part;
        const std::size_t fetched = std::min(words, (std::min(NarrowChunk, count - next) + 63) / 64);
        auto passOn = [&](std::size_t word) {
            for (std::uint64_t hits = places[word]; hits != 0; hits &= hits - 1)
                found(at + word * 64 + std::size_t(__builtin_ctzll(hits)));
        };
        std::size_t word = 0;
        for (; word < fetched; ++word) {
#if defined(__GNUC__)
            const char* line = reinterpret_cast<const char*>(from + next + word * 64);
            __builtin_prefetch(line);
            __builtin_prefetch(line + 64);
            __builtin_prefetch(line + 128);
            __builtin_prefetch(line + 192);
#endif
            passOn(word);
        }
        for (; word < words; ++word)
            passOn(word);
    }
    return true;
}
} // namespace detail

// Narrows count characters into out (count bytes), and into copy as well unless it is null; true when all were
// below 0x80 (out is their bytes), false otherwise (out holds nothing of use).
inline bool NarrowAscii(const wchar_t* from, std::size_t count, char* out, char* copy = nullptr)
{
    return detail::NarrowWith(detail::ChosenNarrowKernel(), from, count, out, copy);
}
// The same by the given kind, which must run here (AsciiKernelRuns): for tests and measures.
inline bool NarrowAscii(AsciiKernelKind kind, const wchar_t* from, std::size_t count, char* out, char* copy = nullptr)
{
    return detail::NarrowWith(detail::NarrowKernelOf(kind), from, count, out, copy);
}

// NarrowAscii into out alone, passing the place (from 0) of every character c among them to found, in increasing
// order, while their bytes are at hand (no second pass over the text). The places are of use only when the result
// is true (a non-ASCII text may be given up before its end).
template <class Found> bool NarrowAsciiFinding(const wchar_t* from, std::size_t count, char* out, char c, Found&& found)
{
    return detail::NarrowFindingWith(detail::ChosenNarrowKernel(), from, count, out, c, found);
}
// The same by the given kind, which must run here (AsciiKernelRuns): for tests and measures.
template <class Found>
bool NarrowAsciiFinding(AsciiKernelKind kind, const wchar_t* from, std::size_t count, char* out, char c, Found&& found)
{
    return detail::NarrowFindingWith(detail::NarrowKernelOf(kind), from, count, out, c, found);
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
