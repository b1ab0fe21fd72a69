/*
 * Converts pixels and colours between the depths 1, 8, 15, 16 and 24 bits. The factory turns a
 * colour set name into an RGB manager with a depth and two capability flags, and the conversions
 * then depend on these alone, so a manager has no changing state. Conversions between different
 * depths above 1 bit go through a common 24-bit colour word, while 1-bit pixels and equal depths
 * are handled first. The base class supplies neutral answers: 0, false or the unchanged pixel.
 */
#include "QeHmiModel/BitmapColorsetMng.h"

namespace {

constexpr std::uint32_t ColourBits = 0x00FFFFFF;

// There is no depth 32: the set with an alpha channel uses depth 24 plus the alpha flag.
bool KnownDepth(int depth)
{
    return depth == 1 || depth == 8 || depth == 15 || depth == 16 || depth == 24;
}

std::uint32_t Word(std::uint32_t red, std::uint32_t green, std::uint32_t blue)
{
    return red | green << 8 | blue << 16;
}

// A pixel of 8, 15, 16 or 24 bits as a colour word (the low bits of a widened component stay 0).
std::uint32_t ToColour(int depth, std::uint32_t p)
{
    switch (depth) {
    case 8:
        // Scales the components so that their maximum comes near 255: 3 * 85 = 255 for red, 7 * 36
        // = 252 for green and blue.
        return Word((p & 3) * 85, ((p >> 2) & 7) * 36, ((p >> 5) & 7) * 36);
    case 15:
        return Word((p & 0x1F) << 3, ((p >> 5) & 0x1F) << 3, ((p >> 10) & 0x1F) << 3);
    case 16:
        return Word((p & 0x1F) << 3, ((p >> 5) & 0x3F) << 2, ((p >> 11) & 0x1F) << 3);
    default:
        return p & ColourBits;
    }
}

} // namespace

CBitmapColorsetMng::~CBitmapColorsetMng() = default;

std::unique_ptr<CBitmapColorsetMng> CBitmapColorsetMng::GetBmpColorsetMng(const std::wstring& name)
{
    struct Row {
        const wchar_t* name;
        int depth;
        bool optimisation;
        bool alpha;
    };
    static constexpr Row rows[] = {
        {L"", 24, false, false},      {L"RGB", 24, false, false},   {L"RGBA_32", 24, true, true},
        {L"RGB_24", 24, true, false}, {L"RGB_16", 16, true, false}, {L"RGB_15", 15, true, false},
        {L"RGB_8", 8, true, false},   {L"RGB_1", 1, true, false},
    };
    for (const Row& row : rows)
        if (name == row.name)
            return std::make_unique<CBitmapColorsetMngRGB>(row.depth, row.optimisation, row.alpha);
    return nullptr;
}

std::uint32_t CBitmapColorsetMng::ConvertRGB(std::uint32_t, bool) const
{
    return 0;
}
std::uint32_t CBitmapColorsetMng::GetPixelCode(std::uint32_t) const
{
    return 0;
}
std::uint8_t CBitmapColorsetMng::GetBitColorsDepth() const
{
    return 0;
}
std::uint32_t CBitmapColorsetMng::GetPixelDataBits() const
{
    return 0;
}
std::uint32_t CBitmapColorsetMng::PixelDataConversion(std::uint8_t, std::uint32_t pixel) const
{
    return pixel;
}
std::uint32_t CBitmapColorsetMng::PixelDataToVideoConversion(std::uint8_t, int, std::uint32_t pixel) const
{
    return pixel;
}
bool CBitmapColorsetMng::IsBitmapColorDepthOptimizationSupported() const
{
    return false;
}
bool CBitmapColorsetMng::IsBitmapAlphaChannelSupported() const
{
    return false;
}

std::uint32_t CBitmapColorsetMngRGB::ConvertRGB(std::uint32_t c, bool useDepth) const
{
    const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    // Without the set's depth the 24-bit rule applies, so an alpha set still keeps bits 24-31.
    switch (useDepth ? m_depth : 24) {
    case 1:
        return c != 0 ? ColourBits : 0;
    case 8:
        // Rounds down to the nearest level the depth has: red 200 gives 200 / 85 * 85 = 170, green
        // 100 gives 72.
        return Word(r / 85 * 85, g / 36 * 36, b / 36 * 36);
    case 15:
        return Word(r & 0xF8, g & 0xF8, b & 0xF8);
    case 16:
        return Word(r & 0xF8, g & 0xFC, b & 0xF8);
    case 24:
        return m_alpha ? c : c & ColourBits;
    default:
        return c;
    }
}

std::uint32_t CBitmapColorsetMngRGB::GetPixelDataBits() const
{
    switch (m_depth) {
    case 1:
        return 1;
    case 8:
        return 8;
    case 15:
    case 16:
        return 16;
    case 24:
        return 32;
    default:
        return 0;
    }
}

std::uint32_t CBitmapColorsetMngRGB::PixelDataToVideoConversion(std::uint8_t sourceDepth, int alphaFlag,
                                                                std::uint32_t p) const
{
    switch (sourceDepth) {
    case 1:
        return p != 0 ? ColourBits : 0;
    case 8:
    case 15:
    case 16:
        return ToColour(sourceDepth, p);
    case 24:
        if (m_alpha)
            return p;
        // Without an alpha channel, alpha is reduced to two states: 0x80 and below clears the top
        // byte, 0x81 and above makes it 0xFF, and this only when the flag is set.
        if (alphaFlag == 0 || (p >> 24) <= 0x80)
            return p & ColourBits;
        return p | 0xFF000000u;
    default:
        return p;
    }
}

std::uint32_t CBitmapColorsetMngRGB::PixelDataConversion(std::uint8_t sourceDepth, std::uint32_t p) const
{
    const int s = sourceDepth, t = m_depth;
    if (!KnownDepth(s) || !KnownDepth(t))
        return 0;
    // Must come before the general path: ToColour has no 1-bit case and would return 1, almost
    // black, for a white pixel.
    if (s == 1) {
        if (p == 0)
            return 0;
        switch (t) {
        case 1:
            return 1;
        case 8:
            return 0xFF;
        case 15:
            return 0x7FFF;
        case 16:
            return 0xFFFF;
        default:
            return ColourBits;
        }
    }
    if (t == 1)
        return p != 0 ? 1 : 0;
    // Equal depths skip the colour word, so nothing is rounded; only bits outside the pixel are
    // removed.
    if (s == t) {
        if (t == 8)
            return p & 0xFF;
        if (t == 15 || t == 16)
            return p & 0xFFFF;
        return m_alpha ? p : p & ColourBits;
    }
    const std::uint32_t c = ToColour(s, p);
    const std::uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    switch (t) {
    case 8:
        // For example, the colour word 0xFF8040 has b = 255, g = 128, r = 64, which gives 7 << 5 |
        // 3 << 2 | 0 = 0xEC.
        return (b / 36) << 5 | (g / 36) << 2 | r / 85;
    case 15:
        return r >> 3 | (g >> 3) << 5 | (b >> 3) << 10;
    case 16:
        return r >> 3 | (g >> 2) << 5 | (b >> 3) << 11;
    default:
        // Depth 24 from a smaller depth: the alpha bits are 0, even in a set with an alpha
        // channel.
        return c;
    }
}
