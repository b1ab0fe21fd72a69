#include "QeTranslator/PlcImage.h"
#include "QeBase/FileManager.h"
#include "os/Utf8.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>

#include <stb_image.h>
#include <zlib.h>

namespace {

std::uint16_t Le16(const std::uint8_t* p)
{
    return std::uint16_t(p[0] | (p[1] << 8));
}
std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
void Put32(std::vector<std::uint8_t>& v, std::size_t at, std::uint32_t x)
{
    v[at] = std::uint8_t(x);
    v[at + 1] = std::uint8_t(x >> 8);
    v[at + 2] = std::uint8_t(x >> 16);
    v[at + 3] = std::uint8_t(x >> 24);
}

std::uint32_t Be32(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// The decoder trusts a PNG's chunk lengths (it sets memory aside for an image data chunk before reading it)
// and inflates the image data whatever its length. A PNG passes only when every chunk lies within the
// bytes and its image data inflate to no more than the rows its header describes.
bool PngWithinBounds(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 8;
    std::uint64_t rawBytes = 0;
    std::vector<std::uint8_t> idat;
    while (at + 12 <= size) {
        const std::uint32_t length = Be32(data + at);
        if (length > size - at - 12)
            return false;
        const std::uint8_t* type = data + at + 4;
        const std::uint8_t* body = data + at + 8;
        if (std::memcmp(type, "IHDR", 4) == 0 && length >= 13) {
            const std::uint64_t w = Be32(body), h = Be32(body + 4);
            const unsigned depth = body[8], colour = body[9];
            const unsigned channels = colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1;
            // Interlaced images filter each of their seven passes: twice the rows is a generous bound.
            rawBytes = 2 * h * (1 + (w * channels * depth + 7) / 8) + 1024;
        } else if (std::memcmp(type, "IDAT", 4) == 0) {
            idat.insert(idat.end(), body, body + length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            break;
        }
        at += 12 + std::size_t(length);
    }
    if (rawBytes == 0)
        return false;
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return false;
    z.next_in = idat.data();
    z.avail_in = uInt(idat.size());
    std::vector<std::uint8_t> out(65536);
    std::uint64_t produced = 0;
    int rc = Z_OK;
    while (rc == Z_OK && produced <= rawBytes) {
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        produced += out.size() - z.avail_out;
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break; // the data ends early: the decoder reports that itself
    }
    inflateEnd(&z);
    return produced <= rawBytes;
}

} // namespace

const wchar_t* CPlcImage::GetLoadErrorText(int code)
{
    switch (code) {
    case LoadOk:
        return L"";
    case IconTooLarge:
        return L"Error: maximum image dimension for icon is 100px * 100px";
    case FileTooLarge:
        return L"Error: image file larger than 30000 bytes";
    default:
        return L"Error loading image.";
    }
}

int CPlcImage::LoadFromFile(const std::wstring& path)
{
    std::filesystem::path p(CFileManager::ToNativePath(path));
    std::error_code ec;
    auto size = std::filesystem::file_size(p, ec);
    if (!ec && !m_icon && size > MaxImageFileSize)
        return FileTooLarge;
    // Only regular files, and no more than an icon may hold (a further picture stops at its own limit).
    std::string read;
    if (!CFileManager::ReadFileBytes(path, read, m_icon ? MaxIconFileSize : MaxImageFileSize) || read.empty())
        return LoadFailed;
    std::vector<std::uint8_t> bytes(read.begin(), read.end());
    return LoadFromMemory(bytes, qe::WideFromPath(p.filename()));
}

int CPlcImage::LoadFromMemory(const std::vector<std::uint8_t>& bytes, const std::wstring& name)
{
    m_pixels.clear();
    m_width = m_height = 0;
    bool ok = false;
    if (bytes.size() >= 6 && Le16(bytes.data()) == 0 && Le16(bytes.data() + 2) == 1) {
        ok = DecodeIco(bytes);
    } else {
        // The header tells the size: an icon that is too large is refused without decoding it.
        int w = 0, h = 0, channels = 0;
        if (m_icon && bytes.size() <= std::size_t(std::numeric_limits<int>::max()) &&
            stbi_info_from_memory(bytes.data(), int(bytes.size()), &w, &h, &channels) &&
            (w > MaxIconSide || h > MaxIconSide))
            return IconTooLarge;
        ok = DecodeWithStb(bytes.data(), bytes.size());
    }
    if (!ok) {
        m_pixels.clear();
        m_width = m_height = 0;
        return LoadFailed;
    }
    if (m_icon && (m_width > MaxIconSide || m_height > MaxIconSide)) {
        m_pixels.clear();
        m_width = m_height = 0;
        return IconTooLarge;
    }
    m_file = bytes;
    m_name = name;
    return LoadOk;
}

bool CPlcImage::DecodeWithStb(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > std::size_t(std::numeric_limits<int>::max()))
        return false;
    // Every picture passes here, plain or inside an icon: none may make the decoder set aside more than
    // MaxPixels, whatever its header claims. A header the decoder cannot read is not decoded either.
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, int(size), &w, &h, &channels) || w <= 0 || h <= 0 ||
        std::size_t(w) * std::size_t(h) > MaxPixels)
        return false;
    // No format we decode packs more than MaxPixelsPerByte pixels into a byte (a uniform picture compressed
    // as far as it goes stays well below); a header claiming more than its bytes can hold would only make
    // the decoder fill megabytes from a few bytes.
    if (std::size_t(w) * std::size_t(h) > size * MaxPixelsPerByte)
        return false;
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (size >= 8 && std::memcmp(data, png, 8) == 0 && !PngWithinBounds(data, size))
        return false;
    stbi_uc* rgba = stbi_load_from_memory(data, int(size), &w, &h, &channels, 4);
    if (!rgba)
        return false;
    m_width = w;
    m_height = h;
    m_pixels.resize(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        const stbi_uc* px = rgba + i * 4;
        m_pixels[i] = (std::uint32_t(px[3]) << 24) | (std::uint32_t(px[0]) << 16) | (std::uint32_t(px[1]) << 8) | px[2];
    }
    stbi_image_free(rgba);
    return w > 0 && h > 0;
}

bool CPlcImage::DecodeIco(const std::vector<std::uint8_t>& bytes)
{
    // The directory lists the sizes; the largest entry is decoded. An entry holds a PNG or a DIB
    // (a BMP without file header, twice as high: colour rows, then the transparency mask).
    std::size_t count = Le16(bytes.data() + 4);
    if (count == 0 || bytes.size() < 6 + count * 16)
        return false;
    std::size_t best = 0;
    int bestArea = -1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + 6 + i * 16;
        int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
        if (w * h > bestArea) {
            bestArea = w * h;
            best = i;
        }
    }
    const std::uint8_t* e = bytes.data() + 6 + best * 16;
    std::uint32_t size = Le32(e + 8), offset = Le32(e + 12);
    if (offset >= bytes.size() || size > bytes.size() - offset || size < 40)
        return false;
    const std::uint8_t* data = bytes.data() + offset;
    static const std::uint8_t png[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (std::memcmp(data, png, 8) == 0)
        return DecodeWithStb(data, size);

    std::uint32_t headerSize = Le32(data);
    if (headerSize < 40 || headerSize > size)
        return false;
    std::int32_t width = std::int32_t(Le32(data + 4));
    std::int32_t height2 = std::int32_t(Le32(data + 8));
    std::uint16_t bpp = Le16(data + 14);
    std::uint32_t colorsUsed = Le32(data + 32);
    if (width <= 0 || width > 1024 || height2 <= 0 || height2 > 2048 || (height2 & 1))
        return false;
    std::int32_t height = height2 / 2;
    std::uint32_t paletteSize = (colorsUsed ? colorsUsed : (bpp <= 8 ? (1u << bpp) : 0u)) * 4u;
    std::uint32_t pixelOffset = 14 + headerSize + paletteSize;
    // Rebuild a BMP file: file header, then the DIB with its height halved.
    std::vector<std::uint8_t> bmp(14 + size);
    bmp[0] = 'B';
    bmp[1] = 'M';
    Put32(bmp, 2, std::uint32_t(bmp.size()));
    Put32(bmp, 6, 0);
    Put32(bmp, 10, pixelOffset);
    std::memcpy(bmp.data() + 14, data, size);
    Put32(bmp, 14 + 8, std::uint32_t(height));
    Put32(bmp, 14 + 20, 0); // image size: let the decoder compute it
    if (!DecodeWithStb(bmp.data(), bmp.size()) || m_width != width || m_height != height)
        return false;
    if (bpp < 32) {
        // The mask follows the colour rows, bottom-up, one bit per pixel, rows padded to 32 bits.
        std::size_t colorStride = ((std::size_t(width) * bpp + 31) / 32) * 4;
        std::size_t maskStride = ((std::size_t(width) + 31) / 32) * 4;
        std::size_t maskStart = (pixelOffset - 14) + colorStride * std::size_t(height);
        if (maskStart + maskStride * std::size_t(height) <= size) {
            for (int y = 0; y < height; ++y) {
                const std::uint8_t* row = data + maskStart + maskStride * std::size_t(height - 1 - y);
                for (int x = 0; x < width; ++x)
                    if (row[x / 8] & (0x80 >> (x % 8)))
                        m_pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)] &= 0x00FFFFFFu;
            }
        }
    }
    return true;
}

bool CPlcImage::CreateImage(CPlcBitmap& target) const
{
    if (!IsLoaded())
        return false;
    target.width = m_width;
    target.height = m_height;
    target.pixels = m_pixels;
    return true;
}
