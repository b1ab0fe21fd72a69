#pragma once
// Fonts for page object tests in the target's byte format (not unicode: width, height, count, bands, first code,
// then the glyphs a band at a time, one byte per column, bit k the pixel in row k of the band).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeHmiModel/PageObjFont.h"

// Every printable ASCII character (32 to 126) as a cell of width x height (height a multiple of 8 up to 8 per
// band) with one ink pixel, top left: each drawn character is one filled cell in a recording.
inline std::unique_ptr<CPageObjFont> MakeDotFont(const std::wstring& name, int width, int height)
{
    const int bands = (height + 7) / 8;
    std::vector<std::uint8_t> bytes = {std::uint8_t(width), std::uint8_t(height), 95, std::uint8_t(bands), 32};
    for (int c = 32; c <= 126; ++c)
        for (int band = 0; band < bands; ++band)
            for (int column = 0; column < width; ++column)
                bytes.push_back(band == 0 && column == 0 ? 0x01 : 0x00);
    auto font = std::make_unique<CPageObjFont>(name, false);
    font->LoadFont(bytes);
    return font;
}
