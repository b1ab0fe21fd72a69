/*
 * Builds the whole BMP image in memory, then puts it on disk in one step. Size checks come first,
 * so nothing is written for a picture that is refused. The bytes go to a temporary file that is
 * renamed over the target, which keeps the old file whole if writing fails.
 */
#include "SkevoraStudio/resources/editors/core/BmpFile.h"

#include <cstdio>
#include <fstream>
#include <system_error>
#include <vector>

namespace skevora {
namespace {

// Low byte first, as BMP requires: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(std::uint8_t(value));
    out.push_back(std::uint8_t(value >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

} // namespace

bool SaveBitmapAsBmpFile(const qe::PixelImage& image, const std::filesystem::path& file)
{
    constexpr std::uint32_t headerBytes = 14 + 40;
    if (image.width <= 0 || image.height <= 0 || image.pixels.size() != std::size_t(image.width) * image.height)
        return false;
    // Computed in 64 bits so that a huge picture cannot wrap round and pass the limit below. At 32
    // bits a pixel the row needs no padding: width 3 gives 12 bytes.
    const std::uint64_t imageBytes = std::uint64_t(image.height) * ((std::uint64_t(image.width) * 32 + 31) / 32) * 4;
    if (imageBytes + headerBytes > 0xFFFFFFFFull)
        return false;

    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(imageBytes) + headerBytes);
    // BITMAPFILEHEADER
    bytes.push_back('B');
    bytes.push_back('M');
    Put32(bytes, std::uint32_t(imageBytes) + headerBytes);
    Put32(bytes, 0);
    Put32(bytes, headerBytes);
    // BITMAPINFOHEADER: width, height (rows bottom-up), 1 plane, 32 bits, BI_RGB, the other fields 0.
    Put32(bytes, 40);
    Put32(bytes, std::uint32_t(image.width));
    Put32(bytes, std::uint32_t(image.height));
    Put16(bytes, 1);
    Put16(bytes, 32);
    for (int i = 0; i < 6; ++i)
        Put32(bytes, 0);
    for (int y = image.height - 1; y >= 0; --y)
        for (int x = 0; x < image.width; ++x)
            Put32(bytes, image.At(x, y) & 0xFFFFFF);

    std::filesystem::path temporary = file;
    temporary += L".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out)
            return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.flush()) {
            // Closed before removal, because Windows does not delete a file that is still open.
            // The enclosing block likewise closes the stream before the rename.
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, file, error);
    if (error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

} // namespace skevora
