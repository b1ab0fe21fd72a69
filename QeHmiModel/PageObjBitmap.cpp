/*
 * Turns a bitmap's data words into a matrix in display colours: it takes the words over, checks
 * the header against their number and converts each pixel through the colour manager.
 */
#include "QeHmiModel/PageObjBitmap.h"

#include <span>

bool CPageObjBitmap::LoadBitmapW(std::vector<std::uint32_t>& words, const CBitmapColorsetMng* manager)
{
    // When the argument is m_data itself, clearing it would wipe the very words to be loaded.
    if (&words != &m_data) {
        m_data = std::move(words);
        words.clear();
    }
    const std::span<const std::uint32_t> data(m_data);
    if (data.size() < HeaderWords)
        return false;
    m_colourDepth = std::uint8_t(data[3] & 0xFF);
    m_transparentColour = data[2];
    const std::int32_t width = std::int32_t(data[0] & 0xFFFF);
    const std::int32_t height = std::int32_t(data[1] & 0xFFFF);
    // The product needs 64 bits: 65535 x 65535 is 4294836225, too much for a signed 32-bit value.
    const std::uint64_t count = std::uint64_t(width) * std::uint64_t(height);
    m_width = 0;
    m_height = 0;
    m_matrix.Clear();
    // The words must hold every pixel the header claims.
    if (data.size() - HeaderWords < count || !m_matrix.Create(width, height))
        return false;
    m_width = width;
    m_height = height;

    static const CBitmapColorsetMng asTheyAre;
    const CBitmapColorsetMng& conversion = manager ? *manager : asTheyAre;
    const int alpha = (m_transparentColour & AlphaFlag) ? 1 : 0;
    const std::span<const std::uint32_t> pixels = data.subspan(HeaderWords, std::size_t(count));
    for (std::size_t j = 0; j < pixels.size(); ++j)
        m_matrix.m_pixels[j] = conversion.PixelDataToVideoConversion(m_colourDepth, alpha, pixels[j]);
    return true;
}
