/*
 * Checks that CPlcImage loads pictures from files and memory and refuses what is broken or too
 * large. The tests write small files into a temporary folder, partly with the stb writer and
 * partly byte by byte, then load them and compare the status, the size and single pixels. The
 * constructor flag chooses between icon and picture, which have different limits: the same file
 * can be accepted by one and refused by the other.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include <stb_image_write.h>

#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcImage.h"

namespace fs = std::filesystem;

namespace {
class PlcImageTest : public ::testing::Test {
protected:
    // w x h RGBA picture: red on the left half, transparent blue on the right.
    static std::vector<unsigned char> Pixels(int w, int h)
    {
        // Four bytes per pixel in the order R, G, B, A, which is what the stb writers expect for
        // four components.
        std::vector<unsigned char> px(std::size_t(w) * std::size_t(h) * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                unsigned char* p = &px[(std::size_t(y) * std::size_t(w) + std::size_t(x)) * 4];
                // Integer division puts the extra column of an odd width on the right.
                bool left = x < w / 2;
                p[0] = left ? 255 : 0;
                p[1] = 0;
                p[2] = left ? 0 : 255;
                p[3] = left ? 255 : 0;
            }
        return px;
    }
    std::string Path(const char* name) const { return (m_dir / name).string(); }
    void Write(const char* name, const std::vector<unsigned char>& bytes) const
    {
        std::ofstream(m_dir / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    static std::vector<unsigned char> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    TempFolder m_temp;
    // This reference is bound to the path inside m_temp. Members are initialised in the order of
    // declaration, so m_temp must stay above it.
    const fs::path& m_dir = m_temp.path();
};

// Appends the low byte first, as BMP and ICO files store numbers: 24 becomes 18 00 in hex.
void Le16(std::vector<unsigned char>& v, unsigned x)
{
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}
void Le32(std::vector<unsigned char>& v, unsigned x)
{
    Le16(v, x & 0xFFFF);
    Le16(v, x >> 16);
}
} // namespace

TEST_F(PlcImageTest, DecodesPngBmpJpegAndGif)
{
    auto px = Pixels(8, 4);
    ASSERT_TRUE(stbi_write_png(Path("a.png").c_str(), 8, 4, 4, px.data(), 8 * 4));
    ASSERT_TRUE(stbi_write_bmp(Path("a.bmp").c_str(), 8, 4, 4, px.data()));
    ASSERT_TRUE(stbi_write_jpg(Path("a.jpg").c_str(), 8, 4, 4, px.data(), 90));
    // 1 x 1 GIF, one red pixel.
    Write("a.gif", {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 1, 0, 1, 0, 0x80, 0, 0, 0xFF, 0, 0, 0,   0,
                    0,    0x2C, 0,    0,    0,    0,    1, 0, 1, 0, 0,    2, 2, 0x44, 1, 0, 0x3B});
    for (const char* name : {"a.png", "a.bmp", "a.jpg"}) {
        CPlcImage image(true);
        ASSERT_EQ(image.LoadFromFile(fs::path(Path(name)).wstring()), CPlcImage::LoadOk) << name;
        EXPECT_EQ(image.GetWidth(), 8);
        EXPECT_EQ(image.GetHeight(), 4);
        EXPECT_EQ(image.GetName(), fs::path(name).wstring());
        CPlcBitmap bitmap;
        ASSERT_TRUE(image.CreateImage(bitmap));
        // Pixels are 0xAARRGGBB, so a shift by 16 brings red down. The check is a threshold
        // because JPEG is lossy and does not return exactly 255.
        EXPECT_GT((bitmap.pixels[0] >> 16) & 0xFF, 200u) << name; // red on the left
    }
    CPlcImage gif;
    ASSERT_EQ(gif.LoadFromFile(fs::path(Path("a.gif")).wstring()), CPlcImage::LoadOk);
    EXPECT_EQ(gif.GetPixels()[0], 0xFFFF0000u);
}

TEST_F(PlcImageTest, DecodesIconsWithPngAndMaskedBitmaps)
{
    // An .ico with one 24-bit 4 x 2 bitmap entry: colour rows bottom-up, then the AND mask.
    std::vector<unsigned char> dib;
    // The size of the bitmap header itself. The fields up to the bit count take 16 bytes and the
    // six zero words after them 24, together 40.
    Le32(dib, 40);
    Le32(dib, 4);
    Le32(dib, 4); // twice the height
    Le16(dib, 1);
    Le16(dib, 24);
    for (int i = 0; i < 6; ++i)
        Le32(dib, 0);
    // A row is 4 pixels of 3 bytes, 12 bytes in all. That is already a multiple of four, so no
    // padding follows; another width could need some.
    for (int row = 0; row < 2; ++row)
        for (int x = 0; x < 4; ++x) {
            dib.push_back(0);   // B
            dib.push_back(0);   // G
            dib.push_back(255); // R
        }
    // Mask: bottom row all opaque; top row pixel 0 transparent.
    Le32(dib, 0);
    // The highest bit belongs to pixel 0, so 0x80 masks just that one. A mask row is padded to
    // four bytes, hence the three zeros.
    dib.push_back(0x80);
    dib.push_back(0);
    dib.push_back(0);
    dib.push_back(0);
    std::vector<unsigned char> ico;
    // The icon directory: a reserved zero, type 1 for icons, and the number of entries.
    Le16(ico, 0);
    Le16(ico, 1);
    Le16(ico, 1);
    ico.insert(ico.end(), {4, 2, 0, 0});
    Le16(ico, 1);
    Le16(ico, 24);
    Le32(ico, unsigned(dib.size()));
    // The offset of the image data: 6 bytes of directory plus 16 bytes for the single entry.
    Le32(ico, 22);
    ico.insert(ico.end(), dib.begin(), dib.end());
    Write("bmp.ico", ico);
    CPlcImage icon(true);
    ASSERT_EQ(icon.LoadFromFile(fs::path(Path("bmp.ico")).wstring()), CPlcImage::LoadOk);
    ASSERT_EQ(icon.GetWidth(), 4);
    ASSERT_EQ(icon.GetHeight(), 2);
    EXPECT_EQ(icon.GetPixels()[0] >> 24, 0u);    // masked: transparent
    EXPECT_EQ(icon.GetPixels()[1], 0xFFFF0000u); // opaque red
    // Index 4 is the first pixel of the second row at width 4. The loaded rows run from the top
    // down, although the file stores the bottom one first.
    EXPECT_EQ(icon.GetPixels()[4], 0xFFFF0000u);

    // An .ico whose entry is a PNG.
    auto px = Pixels(6, 6);
    ASSERT_TRUE(stbi_write_png(Path("e.png").c_str(), 6, 6, 4, px.data(), 6 * 4));
    auto png = Read(Path("e.png"));
    std::vector<unsigned char> ico2;
    Le16(ico2, 0);
    Le16(ico2, 1);
    Le16(ico2, 1);
    ico2.insert(ico2.end(), {6, 6, 0, 0});
    Le16(ico2, 1);
    Le16(ico2, 32);
    Le32(ico2, unsigned(png.size()));
    Le32(ico2, 22);
    // The PNG goes in whole, with its own signature and header, and no separate mask follows it.
    ico2.insert(ico2.end(), png.begin(), png.end());
    Write("png.ico", ico2);
    CPlcImage icon2(true);
    ASSERT_EQ(icon2.LoadFromFile(fs::path(Path("png.ico")).wstring()), CPlcImage::LoadOk);
    EXPECT_EQ(icon2.GetWidth(), 6);
}

TEST_F(PlcImageTest, RefusesBadFilesLargeIconsAndLargePictures)
{
    CPlcImage icon(true);
    EXPECT_EQ(icon.LoadFromFile(fs::path(Path("missing.png")).wstring()), CPlcImage::LoadFailed);
    Write("junk.png", {1, 2, 3, 4, 5});
    EXPECT_EQ(icon.LoadFromFile(fs::path(Path("junk.png")).wstring()), CPlcImage::LoadFailed);
    // The entry promises 0xFFFF bytes at offset 22, but the file is exactly 22 bytes long, so the
    // data would start at its end.
    Write("trunc.ico", {0, 0, 1, 0, 1, 0, 4, 4, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0});
    EXPECT_EQ(icon.LoadFromFile(fs::path(Path("trunc.ico")).wstring()), CPlcImage::LoadFailed);
    EXPECT_FALSE(icon.IsLoaded());

    auto big = Pixels(101, 20);
    ASSERT_TRUE(stbi_write_png(Path("big.png").c_str(), 101, 20, 4, big.data(), 101 * 4));
    // A width of 101 is too much for an icon, while the 100 x 100 bitmap further down still
    // passes.
    EXPECT_EQ(icon.LoadFromFile(fs::path(Path("big.png")).wstring()), CPlcImage::IconTooLarge);
    CPlcImage picture(false);
    EXPECT_EQ(picture.LoadFromFile(fs::path(Path("big.png")).wstring()), CPlcImage::LoadOk);

    // Noise does not compress: a 100 x 100 RGBA BMP is 40000 bytes.
    std::vector<unsigned char> noise(100 * 100 * 4);
    for (std::size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<unsigned char>((i * 2654435761u) >> 13);
    ASSERT_TRUE(stbi_write_bmp(Path("large.bmp").c_str(), 100, 100, 4, noise.data()));
    EXPECT_EQ(picture.LoadFromFile(fs::path(Path("large.bmp")).wstring()), CPlcImage::FileTooLarge);
    // The byte size that stops the picture does not stop the icon, whose pixel size is within
    // bounds.
    EXPECT_EQ(icon.LoadFromFile(fs::path(Path("large.bmp")).wstring()), CPlcImage::LoadOk);
}

TEST(PlcImage, SizeFromTheHeaderIsCheckedBeforeDecoding)
{
    // A PNG signature and header chunk only: 5000 x 5000 pixels declared, no picture data.
    std::vector<std::uint8_t> header = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                        0, 0, 0x13, 0x88, 0, 0, 0x13, 0x88, 8, 6, 0, 0, 0, 0, 0, 0, 0};
    // Width and height are stored high byte first: 0x1388 is 5000. IconTooLarge instead of
    // LoadFailed shows that the header alone decided.
    CPlcImage icon(true);
    EXPECT_EQ(icon.LoadFromMemory(header, L"huge.png"), CPlcImage::IconTooLarge);

    // A real picture just over the pixel limit is refused, without decoding it.
    const int side = 4097;
    std::vector<unsigned char> gray(std::size_t(side) * side, 0);
    std::vector<std::uint8_t> bytes;
    // The stb writer takes a plain function pointer, so the lambda captures nothing and gets the
    // vector through the context. It appends, so output arriving in several pieces stays in order.
    auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<std::vector<std::uint8_t>*>(context);
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    };
    ASSERT_TRUE(stbi_write_png_to_func(append, &bytes, side, side, 1, gray.data(), side));
    CPlcImage picture(false);
    EXPECT_EQ(picture.LoadFromMemory(bytes, L"wide.png"), CPlcImage::LoadFailed);
    EXPECT_FALSE(picture.IsLoaded());
}
