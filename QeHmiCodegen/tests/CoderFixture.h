#pragma once
// Bitmaps and fonts for the coder tests, loaded into the HMI model as the page manager loads them.
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeHmiCodegen/BmpCoder.h"
#include "QeHmiCodegen/FontCoder.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiModel/PageObjFont.h"

namespace codertest {

inline CPageObjBitmap MakeBitmap(const std::wstring& name, std::uint32_t width, std::uint32_t height,
                                 std::uint32_t transparent, std::uint32_t depth,
                                 const std::vector<std::uint32_t>& pixels, const CBitmapColorsetMng* manager)
{
    CPageObjBitmap bitmap(name, true);
    std::vector<std::uint32_t> words{width, height, transparent, depth};
    words.insert(words.end(), pixels.begin(), pixels.end());
    EXPECT_TRUE(bitmap.LoadBitmapW(words, manager));
    return bitmap;
}

inline CPageObjFont MakeFont(const std::wstring& name, bool embedded, std::vector<std::uint8_t> bytes)
{
    CPageObjFont font(name, embedded);
    EXPECT_TRUE(font.LoadFont(bytes));
    return font;
}

// A binary image file: P6 (colour words, red in the low byte) or P4 (0 black, 1 white; PBM's set bits are
// black, rows padded to whole bytes, the leftmost pixel in bit 7).
struct Image {
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
};

inline Image ReadNetpbm(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    Image image;
    in >> magic >> image.width >> image.height;
    if (magic == "P6") {
        int maxValue = 0;
        in >> maxValue;
    }
    in.get();
    if (magic == "P6") {
        for (std::uint32_t i = 0; i < image.width * image.height; ++i) {
            unsigned char rgb[3] = {};
            in.read(reinterpret_cast<char*>(rgb), 3);
            image.pixels.push_back(rgb[0] | std::uint32_t(rgb[1]) << 8 | std::uint32_t(rgb[2]) << 16);
        }
    } else {
        const std::uint32_t rowBytes = (image.width + 7) / 8;
        for (std::uint32_t y = 0; y < image.height; ++y) {
            std::vector<unsigned char> row(rowBytes);
            in.read(reinterpret_cast<char*>(row.data()), rowBytes);
            for (std::uint32_t x = 0; x < image.width; ++x)
                image.pixels.push_back((row[x / 8] & (0x80 >> (x % 8))) ? 0 : 1);
        }
    }
    EXPECT_TRUE(in.good()) << path;
    return image;
}

// A bitmap of the image in the colour set of the manager, its pixels converted as the bitmap files are.
inline CPageObjBitmap BitmapOfImage(const std::wstring& name, const Image& image, std::uint32_t sourceDepth,
                                    std::uint32_t transparent, const CBitmapColorsetMng& manager)
{
    std::vector<std::uint32_t> pixels;
    for (std::uint32_t pixel : image.pixels)
        pixels.push_back(manager.PixelDataConversion(std::uint8_t(sourceDepth), pixel));
    return MakeBitmap(name, image.width, image.height, transparent, manager.GetBitColorsDepth(), pixels, &manager);
}

} // namespace codertest
