// The bitmap view's drawing into pixels of ours (centring, the etched edge, the transparent colour, alpha over
// white) and the BMP writer, read back by `file`, a Python struct reader and PIL.
#include <filesystem>

#include <gtest/gtest.h>

#include "QeHmiModel/PageObjBitmap.h"
#include "QeHmiTest/PixelDC.h"
#include "QeTest/RunCommand.h"
#include "QeTest/TempFolder.h"
#include "SkevoraStudio/resources/editors/core/BmpDoc.h"
#include "SkevoraStudio/resources/editors/core/BmpFile.h"
#include "os/Utf8.h"

namespace skevora::test {
namespace {

using qe::RGB;

// A bitmap of w x h pixels of one value, with the transparency word.
CPageObjBitmap MakeBitmap(std::uint32_t w, std::uint32_t h, std::uint32_t pixel, std::uint32_t transparency = 0)
{
    CPageObjBitmap bitmap(L"Pic", false);
    std::vector<std::uint32_t> words{w, h, transparency, 32};
    words.insert(words.end(), std::size_t(w) * h, pixel);
    EXPECT_TRUE(bitmap.LoadBitmapW(words, nullptr));
    return bitmap;
}

// The screen pixel as a COLORREF.
qe::COLORREF At(const qe::PixelImage& image, int x, int y)
{
    return qe::ColorOfPixel(image.At(x, y));
}

TEST(BitmapView, ANarrowBitmapIsCentredInsideAnEtchedEdge)
{
    qe::PixelImage image(200, 100, 0xFFFFFF);
    PixelDC dc(&image);
    const CPageObjBitmap bitmap = MakeBitmap(10, 4, RGB(0, 0, 255));
    const qe::CSize scroll = DrawBitmapView(dc, bitmap, {200, 100});
    EXPECT_EQ(scroll.cx, 30);
    EXPECT_EQ(scroll.cy, 24);
    const int x0 = (200 - 10) / 2, y0 = (100 - 4) / 2;
    EXPECT_EQ(At(image, x0 + 10, y0 + 10), RGB(0, 0, 255));
    EXPECT_EQ(At(image, x0 + 19, y0 + 13), RGB(0, 0, 255));
    // The edge runs from (x0 + 9, y0 + 9) to (x0 + w + 12, y0 + h + 12): etched, a shadow line outside at the top
    // and left and inside at the bottom and right, a white line beside each.
    EXPECT_EQ(At(image, x0 + 9, y0 + 9), RGB(128, 128, 128));
    EXPECT_EQ(At(image, x0 + 20, y0 + 12), RGB(128, 128, 128));
    EXPECT_EQ(At(image, x0 + 21, y0 + 12), RGB(255, 255, 255));
    EXPECT_EQ(At(image, x0 + 9, y0 + 12), RGB(128, 128, 128));
    EXPECT_EQ(At(image, x0 + 12, y0 + 15), RGB(255, 255, 255));
    EXPECT_EQ(At(image, x0 + 25, y0 + 10), RGB(255, 255, 255)) << "nothing right of the edge";
}

TEST(BitmapView, AWiderBitmapStartsAtTen)
{
    qe::PixelImage image(400, 100, 0xFFFFFF);
    PixelDC dc(&image);
    const CPageObjBitmap bitmap = MakeBitmap(300, 4, RGB(255, 0, 0));
    DrawBitmapView(dc, bitmap, {200, 100});
    EXPECT_EQ(At(image, 10, 58), RGB(255, 0, 0));
    EXPECT_EQ(At(image, 9, 58), RGB(128, 128, 128));
}

TEST(BitmapView, TransparentColourAndAlpha)
{
    struct Case {
        const char* why;
        std::uint32_t pixel, transparency;
        qe::COLORREF expected;
    } cases[] = {
        {"the transparent colour is skipped", RGB(1, 2, 3), 0x80000000u | RGB(1, 2, 3), RGB(255, 255, 255)},
        {"another colour with a transparent colour set is drawn", RGB(1, 2, 4), 0x80000000u | RGB(1, 2, 3),
         RGB(1, 2, 4)},
        {"alpha 255 draws the colour", 0xFF000000u | RGB(10, 20, 30), CPageObjBitmap::AlphaFlag, RGB(10, 20, 30)},
        {"alpha 0 leaves the screen", RGB(10, 20, 30), CPageObjBitmap::AlphaFlag, RGB(255, 255, 255)},
        {"alpha 128 over white: (s*128 + 255*127) / 256", 0x80000000u | RGB(10, 20, 30), CPageObjBitmap::AlphaFlag,
         RGB((10 * 128 + 255 * 127) / 256, (20 * 128 + 255 * 127) / 256, (30 * 128 + 255 * 127) / 256)},
        {"without the alpha flag the cell is drawn unchanged", 0x80000000u | RGB(10, 20, 30), 0, RGB(10, 20, 30)},
    };
    for (const Case& c : cases) {
        qe::PixelImage image(40, 40, 0xFFFFFF);
        PixelDC dc(&image);
        const CPageObjBitmap bitmap = MakeBitmap(2, 2, c.pixel, c.transparency);
        DrawBitmapView(dc, bitmap, {40, 40});
        EXPECT_EQ(At(image, 19 + 10, 19 + 10), c.expected) << c.why;
    }
}

TEST(BmpFile, AWrittenFileIsRead)
{
    TempFolder temp;
    qe::PixelImage image(5, 3, 0x000000);
    image.At(0, 0) = 0xFF0000; // red at the top left
    image.At(4, 2) = 0x0000FF; // blue at the bottom right
    image.At(2, 1) = 0x123456;
    const std::filesystem::path file = temp.path() / "page.bmp";
    ASSERT_TRUE(SaveBitmapAsBmpFile(image, file));
    EXPECT_EQ(std::filesystem::file_size(file), 54u + 5 * 3 * 4);
    EXPECT_NE(RunCommand("file -b '" + file.string() + "'").find("PC bitmap, Windows 3.x format, 5 x 3 x 32"),
              std::string::npos)
        << RunCommand("file -b '" + file.string() + "'");
    const auto [status, answer] = RunTool(Python() + " '" + std::string(QE_TEST_DATA) + "/bmpcheck.py' '" +
                                          file.string() + "' 0,0 4,2 2,1 1,1");
    EXPECT_EQ(status, 0) << answer;
    EXPECT_EQ(answer, "ok 5 3 0,0=FF0000 4,2=0000FF 2,1=123456 1,1=000000\n");
}

TEST(BmpFile, AnEmptyPictureOrAFolderThatIsNotThereWritesNothing)
{
    TempFolder temp;
    EXPECT_FALSE(SaveBitmapAsBmpFile(qe::PixelImage(), temp.path() / "empty.bmp"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "empty.bmp"));
    EXPECT_FALSE(SaveBitmapAsBmpFile(qe::PixelImage(2, 2), temp.path() / "missing" / "x.bmp"));
}

} // namespace
} // namespace skevora::test
