#include "SkevoraStudio/resources/tree/core/BitmapImport.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/printf.h>
#include <fmt/xchar.h>
#include <stb_image.h>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcObject.h"

namespace skevora {

bool CBitmapImage::Load(const std::wstring& path)
{
    m_width = m_height = 0;
    m_hasAlpha = false;
    m_pixels.clear();
    std::error_code error;
    const auto size = std::filesystem::file_size(std::filesystem::path(path), error);
    if (error || size == 0 || size > CPageManager::MaxResourceFileBytes)
        return false;
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels) ||
        width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > CPageManager::MaxBitmapPixels)
        return false;
    unsigned char* data =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!data)
        return false;
    m_width = width;
    m_height = height;
    m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    const bool withAlpha = channels == 2 || channels == 4;
    for (std::size_t i = 0; i < m_pixels.size(); ++i) {
        const unsigned char* p = data + i * 4;
        const std::uint32_t alpha = withAlpha ? p[3] : 0;
        m_pixels[i] = std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (alpha << 24);
        if (alpha != 0)
            m_hasAlpha = true;
    }
    stbi_image_free(data);
    return true;
}

void CBitmapImage::CopyShape(const CBitmapImage& other)
{
    m_width = other.m_width;
    m_height = other.m_height;
    m_hasAlpha = other.m_hasAlpha;
    m_pixels.assign(other.m_pixels.size(), 0);
}

std::int64_t CBitmapImage::GetPixel(int x, int y) const
{
    if (IsNull() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return -1;
    const std::uint32_t value = m_pixels[static_cast<std::size_t>(y) * m_width + x];
    return AlphaMode() ? value : (value & 0xFFFFFFu);
}

void CBitmapImage::SetPixel(int x, int y, std::uint32_t value)
{
    if (IsNull() || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    std::uint32_t& stored = m_pixels[static_cast<std::size_t>(y) * m_width + x];
    if (AlphaMode())
        stored = (value & 0xFFFFFFu) | (value > 0xFFFFFFu ? (value & 0xFF000000u) : 0);
    else
        stored = (stored & 0xFF000000u) | (value & 0xFFFFFFu);
}

CBitmapImportModel::CBitmapImportModel(CPageManager* manager) : m_manager(manager)
{
    if (m_manager) {
        m_alphaSupported = m_manager->IsSupportedBitmapsAlphaChannel();
        m_depthOptimisation = m_manager->IsSupportedBitmapsColorDepthOptimization();
    }
    m_source.SetAlphaSupported(m_alphaSupported);
    m_converted.SetAlphaSupported(m_alphaSupported);
}

bool CBitmapImportModel::LoadFile(const std::wstring& path)
{
    if (!m_manager)
        return false;
    std::unique_ptr<CBitmapColorsetMng> converter = m_manager->GetBmpColorsetMng();
    if (!converter)
        return false;
    CBitmapImage source;
    source.SetAlphaSupported(m_alphaSupported);
    if (!source.Load(path))
        return false;
    name = L"Bmp" + std::filesystem::path(path).stem().wstring();
    m_source = std::move(source);
    m_converted.CopyShape(m_source);
    m_converted.SetAlphaSupported(m_alphaSupported);
    for (int y = 0; y < m_source.Height(); ++y)
        for (int x = 0; x < m_source.Width(); ++x) {
            const std::int64_t pixel = m_source.GetPixel(x, y);
            const auto colour = static_cast<std::uint32_t>(pixel);
            const std::uint32_t converted = converter->ConvertRGB(colour & 0xFFFFFFu, m_depthOptimisation);
            m_converted.SetPixel(x, y, (converted & 0xFFFFFFu) | (colour & 0xFF000000u));
        }
    m_transparency = 0;
    return true;
}

bool CBitmapImportModel::AlphaOnTarget() const
{
    return !m_converted.IsNull() && m_converted.HasAlpha() && m_alphaSupported;
}

bool CBitmapImportModel::ShowsTransparencyColour() const
{
    return !AlphaOnTarget();
}

bool CBitmapImportModel::PickAt(int x, int y)
{
    // An image with alpha on a target that takes alpha has its transparency in the pixels: nothing to pick.
    if (m_converted.IsNull() || AlphaOnTarget())
        return false;
    const std::int64_t colour = m_converted.GetPixel(x, y);
    if (colour < 0)
        return false;
    m_transparency = (static_cast<std::uint32_t>(colour) & 0xFFFFFFu) | 0x80000000u;
    return true;
}

void CBitmapImportModel::ResetTransparency()
{
    m_transparency = 0;
}

std::wstring CBitmapImportModel::ChannelText(int shift) const
{
    if (m_transparency == 0)
        return L"n/a";
    return fmt::sprintf(L"0x%02X", (m_transparency >> shift) & 0xFFu);
}

std::wstring CBitmapImportModel::RedText() const
{
    return ChannelText(0);
}
std::wstring CBitmapImportModel::GreenText() const
{
    return ChannelText(8);
}
std::wstring CBitmapImportModel::BlueText() const
{
    return ChannelText(16);
}

std::vector<std::uint32_t> CBitmapImportModel::BuildPixels() const
{
    const int width = m_converted.Width(), height = m_converted.Height();
    std::vector<std::uint32_t> pixels{static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height),
                                      AlphaOnTarget() ? 0x40000000u : m_transparency, 24};
    pixels.reserve(4 + static_cast<std::size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(static_cast<std::uint32_t>(m_converted.GetPixel(x, y)));
    return pixels;
}

BitmapImportResult CBitmapImportModel::Import()
{
    if (!m_manager)
        return BitmapImportResult::NoPageManager;
    if (name.empty())
        return BitmapImportResult::EmptyName;
    if (!CPlcObject::CheckName(name))
        return BitmapImportResult::InvalidName;
    // An empty array would become an empty bitmap file: nothing is imported before an image is loaded.
    if (m_converted.IsNull())
        return BitmapImportResult::NoImage;
    std::vector<std::uint32_t> pixels = BuildPixels();
    if (pixels.size() != 4 + static_cast<std::size_t>(m_converted.Width()) * m_converted.Height()) {
        ProgramError("DlgImportBmp", 617);
        return BitmapImportResult::BadArray;
    }
    return m_manager->ImportBitmap(name, pixels) ? BitmapImportResult::Imported : BitmapImportResult::Refused;
}

} // namespace skevora
