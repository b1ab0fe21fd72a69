#include "QeBase/AsciiText.h"

// The narrowing kernels. The vector ones read the text 64 characters (one word of places) at a time and leave the
// last few characters to the plain loop; each is compiled for its own instruction set (a function attribute, so the
// rest of the library stays built for any x86-64) and is used only where the processor reports it.

#include <atomic>

#if (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__) && WCHAR_MAX > 0xFFFF
#define QE_ASCII_X86 1
#include <immintrin.h>
#endif

namespace qe {
namespace detail {
namespace {

bool NarrowPlain(const wchar_t* from, std::size_t count, char* out, char* copy, char c, std::uint64_t* places)
{
    const auto wanted = std::uint32_t(static_cast<unsigned char>(c));
    std::uint32_t any = 0;
    for (std::size_t block = 0; block < count; block += 64) {
        const std::size_t end = std::min(count, block + 64);
        std::uint64_t hits = 0;
        for (std::size_t i = block; i < end; ++i) {
            const auto code = std::uint32_t(from[i]); // a negative wchar_t lands far above 0x7F
            any |= code;
            out[i] = static_cast<char>(code);
            hits |= std::uint64_t(code == wanted) << (i - block);
        }
        if (copy)
            std::memcpy(copy + block, out + block, end - block);
        if (places)
            places[block / 64] = hits;
    }
    return any < 0x80;
}

#if QE_ASCII_X86
// The rest of a text after its whole words of 64 characters, by the plain loop.
bool NarrowRest(std::size_t done, const wchar_t* from, std::size_t count, char* out, char* copy, char c,
                std::uint64_t* places)
{
    return NarrowPlain(from + done, count - done, out + done, copy ? copy + done : nullptr, c,
                       places ? places + done / 64 : nullptr);
}

bool NarrowSse2(const wchar_t* from, std::size_t count, char* out, char* copy, char c, std::uint64_t* places)
{
    const __m128i wanted = _mm_set1_epi8(c);
    __m128i seen = _mm_setzero_si128();
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        std::uint64_t hits = 0;
#pragma GCC unroll 4
        for (std::size_t part = 0; part < 64; part += 16) {
            // Fetched half a page ahead, which the processor's own fetching of a stream fell short of.
            _mm_prefetch(reinterpret_cast<const char*>(from + i + part) + 2048, _MM_HINT_T0);
            const auto* at = reinterpret_cast<const __m128i*>(from + i + part);
            const __m128i a = _mm_loadu_si128(at), b = _mm_loadu_si128(at + 1);
            const __m128i d = _mm_loadu_si128(at + 2), e = _mm_loadu_si128(at + 3);
            seen = _mm_or_si128(seen, _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(d, e)));
            // Saturated, so exact for ASCII (and no use otherwise).
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(d, e));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + part), bytes);
            if (copy)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(copy + i + part), bytes);
            hits |= std::uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))) << part;
        }
        if (places)
            places[i / 64] = hits;
    }
    const __m128i high = _mm_and_si128(seen, _mm_set1_epi32(~0x7F));
    const bool ascii = _mm_movemask_epi8(_mm_cmpeq_epi32(high, _mm_setzero_si128())) == 0xFFFF;
    return NarrowRest(i, from, count, out, copy, c, places) && ascii;
}

__attribute__((target("avx2"))) bool NarrowAvx2(const wchar_t* from, std::size_t count, char* out, char* copy, char c,
                                                std::uint64_t* places)
{
    const __m256i wanted = _mm256_set1_epi8(c);
    // The packs below work within each half of a register: their bytes come out as the characters' groups of four
    // in the order 0 2 4 6 1 3 5 7, put in order by one permute.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    __m256i seen = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        std::uint64_t hits = 0;
#pragma GCC unroll 2
        for (std::size_t part = 0; part < 64; part += 32) {
            const auto* at = reinterpret_cast<const __m256i*>(from + i + part);
            const __m256i a = _mm256_loadu_si256(at), b = _mm256_loadu_si256(at + 1);
            const __m256i d = _mm256_loadu_si256(at + 2), e = _mm256_loadu_si256(at + 3);
            seen = _mm256_or_si256(seen, _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(d, e)));
            const __m256i bytes = _mm256_permutevar8x32_epi32(
                _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(d, e)), order);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + part), bytes);
            if (copy)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i + part), bytes);
            hits |= std::uint64_t(unsigned(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted)))) << part;
        }
        if (places)
            places[i / 64] = hits;
    }
    const bool ascii = _mm256_testz_si256(seen, _mm256_set1_epi32(~0x7F));
    return NarrowRest(i, from, count, out, copy, c, places) && ascii;
}

// 32 characters (as four registers) narrowed to their bytes, their bits gathered into seen; as in NarrowAvx2.
__attribute__((target("avx512f,avx512bw,avx512vl"))) inline __m256i PackThirtyTwo(__m256i a, __m256i b, __m256i d,
                                                                                  __m256i e, __m256i& seen)
{
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    seen = _mm256_ternarylogic_epi32(seen, a, b, 0xFE); // seen | a | b
    seen = _mm256_ternarylogic_epi32(seen, d, e, 0xFE);
    return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(d, e)), order);
}

// AVX-512's masks on registers of 256 bits: the places of c straight from the compare, and the last characters
// (fewer than 64) by masked loads and stores, which touch no memory outside the mask. Registers of 512 bits streamed
// a project's text some 15% slower than these where measured (the text comes from memory, at the memory's pace).
__attribute__((target("avx512f,avx512bw,avx512vl"))) bool
NarrowAvx512(const wchar_t* from, std::size_t count, char* out, char* copy, char c, std::uint64_t* places)
{
    const __m256i wanted = _mm256_set1_epi8(c);
    __m256i seen = _mm256_setzero_si256();
    std::size_t i = 0;
    for (; i + 64 <= count; i += 64) {
        std::uint64_t hits = 0;
#pragma GCC unroll 2
        for (std::size_t part = 0; part < 64; part += 32) {
            const auto* at = reinterpret_cast<const __m256i*>(from + i + part);
            const __m256i bytes = PackThirtyTwo(_mm256_loadu_si256(at), _mm256_loadu_si256(at + 1),
                                                _mm256_loadu_si256(at + 2), _mm256_loadu_si256(at + 3), seen);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i + part), bytes);
            if (copy)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + i + part), bytes);
            hits |= std::uint64_t(_mm256_cmpeq_epi8_mask(bytes, wanted)) << part;
        }
        if (places)
            places[i / 64] = hits;
    }
    if (i < count) {
        std::uint64_t hits = 0;
        for (std::size_t part = 0; i + part < count; part += 32) {
            const wchar_t* at = from + i + part;
            const std::size_t rest = std::min<std::size_t>(32, count - i - part);
            const auto kept = __mmask32((std::uint64_t(1) << rest) - 1);
            const __m256i bytes = PackThirtyTwo(_mm256_maskz_loadu_epi32(__mmask8(kept), at),
                                                _mm256_maskz_loadu_epi32(__mmask8(kept >> 8), at + 8),
                                                _mm256_maskz_loadu_epi32(__mmask8(kept >> 16), at + 16),
                                                _mm256_maskz_loadu_epi32(__mmask8(kept >> 24), at + 24), seen);
            _mm256_mask_storeu_epi8(out + i + part, kept, bytes);
            if (copy)
                _mm256_mask_storeu_epi8(copy + i + part, kept, bytes);
            hits |= std::uint64_t(_mm256_mask_cmpeq_epi8_mask(kept, bytes, wanted)) << part;
        }
        if (places)
            places[i / 64] = hits;
    }
    return _mm256_test_epi32_mask(seen, _mm256_set1_epi32(~0x7F)) == 0;
}
#endif

bool Runs(AsciiKernelKind kind)
{
#if QE_ASCII_X86
    __builtin_cpu_init();
    switch (kind) {
    case AsciiKernelKind::Plain:
    case AsciiKernelKind::Sse2:
        return true;
    case AsciiKernelKind::Avx2:
        return __builtin_cpu_supports("avx2");
    case AsciiKernelKind::Avx512:
        // These also tell that the system keeps the registers' state.
        return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
               __builtin_cpu_supports("avx512vl");
    }
    return false;
#else
    return kind == AsciiKernelKind::Plain;
#endif
}

AsciiKernelKind FastestKind()
{
    for (AsciiKernelKind kind : {AsciiKernelKind::Avx512, AsciiKernelKind::Avx2, AsciiKernelKind::Sse2})
        if (Runs(kind))
            return kind;
    return AsciiKernelKind::Plain;
}

} // namespace

NarrowKernel NarrowKernelOf(AsciiKernelKind kind)
{
    if (!AsciiKernelRuns(kind))
        return nullptr;
    switch (kind) {
#if QE_ASCII_X86
    case AsciiKernelKind::Sse2:
        return NarrowSse2;
    case AsciiKernelKind::Avx2:
        return NarrowAvx2;
    case AsciiKernelKind::Avx512:
        return NarrowAvx512;
#endif
    default:
        return NarrowPlain;
    }
}

NarrowKernel ChosenNarrowKernel()
{
    static const NarrowKernel chosen = NarrowKernelOf(ChosenAsciiKernel());
    return chosen;
}

} // namespace detail

bool AsciiKernelRuns(AsciiKernelKind kind)
{
    return detail::Runs(kind);
}

AsciiKernelKind ChosenAsciiKernel()
{
    static const AsciiKernelKind chosen = detail::FastestKind();
    return chosen;
}

} // namespace qe
