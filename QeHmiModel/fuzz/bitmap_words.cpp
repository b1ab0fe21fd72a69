// Fuzz entry of the bitmap data reader: the first byte picks a colour set, the rest are the data words
// (little-endian, a last partial word dropped). A loaded bitmap has exactly one display pixel per pixel of
// its size; a refused one has no size and no pixels.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageObjBitmap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    static const wchar_t* sets[] = {L"", L"RGB", L"RGBA_32", L"RGB_24", L"RGB_16", L"RGB_15", L"RGB_8", L"RGB_1"};
    auto manager = CBitmapColorsetMng::GetBmpColorsetMng(sets[data[0] % 8]);
    std::vector<std::uint32_t> words((size - 1) / 4);
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint8_t* at = data + 1 + 4 * i;
        words[i] =
            std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
    }
    const std::size_t count = words.size();
    CPageObjBitmap bitmap(L"fuzz", false);
    const bool loaded = bitmap.LoadBitmapW(words, manager.get());
    QEFUZZ_CHECK(words.empty() && bitmap.GetData().size() == count, "the words are taken over");
    const auto [width, height] = bitmap.GetBmpDim();
    const CDrawMatrix& matrix = bitmap.GetMatrix();
    QEFUZZ_CHECK(matrix.m_width == width && matrix.m_height == height, "the matrix has the bitmap's size");
    QEFUZZ_CHECK(matrix.m_pixels.size() == std::size_t(width) * std::size_t(height), "one pixel per cell");
    if (loaded)
        QEFUZZ_CHECK(count >= 4 + std::size_t(width) * std::size_t(height), "the words hold every pixel");
    else
        QEFUZZ_CHECK(width == 0 && height == 0, "a refused bitmap has no size");
    return 0;
}
