// Fuzz entry of the font reader: any bytes as a font. What loaded must answer its glyph bytes, take an
// embedded map without changing them (or refuse it and keep its bytes), and load again with the map.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "QeBase/ProgramError.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiModel/PageObjFont.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    std::vector<std::uint8_t> bytes(data, data + size);
    CPageObjFont font(L"fuzz", false);
    const bool loaded = font.LoadFont(bytes);
    QEFUZZ_CHECK(bytes.empty() && font.GetFontSizeInBytes() == size, "the bytes are taken over");
    font.CalcStringWidth(L"Ab\x4E2D", 0, 10, nullptr, 1);
    if (!loaded || !font.IsUnicode())
        return 0;
    // The first characters of the code table (a table may be long; these bound the work per input).
    const std::size_t probe = std::min<std::size_t>(font.GetNChar(), 32);
    std::vector<std::optional<std::vector<std::uint8_t>>> glyphs;
    for (std::size_t i = 0; i < probe; ++i) {
        const std::uint16_t code = std::uint16_t(font.GetData()[6 + 2 * i] << 8 | font.GetData()[7 + 2 * i]);
        glyphs.push_back(font.GetCodingBytes(code));
        if (const CDrawMatrix* matrix = font.GetMatrix(code))
            QEFUZZ_CHECK(matrix->m_pixels.size() == std::size_t(matrix->m_width) * std::size_t(matrix->m_height),
                         "a character matrix has its pixels");
    }
    const std::vector<std::uint8_t> before = font.GetData();
    if (!font.addEmbeddedMap()) {
        QEFUZZ_CHECK(font.GetData() == before, "a refused map leaves the bytes");
        return 0;
    }
    QEFUZZ_CHECK(font.GetData().size() == before.size() + 4 * std::size_t(font.GetNChar()), "the map's size");
    for (std::size_t i = 0; i < probe; ++i) {
        const std::uint16_t code = std::uint16_t(font.GetData()[6 + 2 * i] << 8 | font.GetData()[7 + 2 * i]);
        QEFUZZ_CHECK(font.GetCodingBytes(code) == glyphs[i], "the map keeps the glyph bytes");
    }
    std::vector<std::uint8_t> mapped = font.GetData();
    CPageObjFont again(L"again", false);
    QEFUZZ_CHECK(again.LoadFont(mapped) && again.HasEmbeddedMap(), "a font with its map loads again");
    return 0;
}
