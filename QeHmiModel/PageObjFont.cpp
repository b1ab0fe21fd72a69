/*
 * Decodes a font's bytes into one pixel matrix per character and answers questions about text
 * width and glyph bytes from the result. LoadFont reads the header into the members, then walks
 * the glyphs through LoadGlyph, which draws each by FillDrawMatrixWithFont. GlyphArea and
 * GlyphSpans work out the unicode layout again from the stored bytes and the header members, so
 * they need those members to match m_data; GetCodingBytes and addEmbeddedMap build on them.
 */
#include "QeHmiModel/PageObjFont.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::uint8_t FixedKind = 0;
constexpr std::uint8_t ProportionalKind = 255;
constexpr std::uint8_t FixedMapKind = 254;
constexpr std::uint8_t ProportionalMapKind = 253;
constexpr std::size_t PlainHeader = 5;
constexpr std::size_t UnicodeHeader = 6;
constexpr std::uint32_t Ink = 0;
constexpr std::uint32_t Paper = 0xFFFFFF;

// Reads two bytes with the high one first: 0x01, 0x41 gives 0x0141. The caller must have checked
// that at + 1 lies inside the bytes.
std::uint16_t Code(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint16_t(bytes[at] << 8 | bytes[at + 1]);
}

} // namespace

bool CPageObjFont::FillDrawMatrixWithFont(std::size_t offset, std::int32_t width, std::int32_t height,
                                          std::int32_t bands, CDrawMatrix& matrix) const
{
    if (bands <= 0)
        return false;
    const std::span<const std::uint8_t> bytes(m_data);
    const std::uint64_t size = std::uint64_t(bands) * std::uint64_t(width);
    // Testing the offset first keeps the subtraction from wrapping below zero, and no sum of
    // offset and size can overflow.
    if (offset > bytes.size() || bytes.size() - offset < size)
        return false;
    const std::span<const std::uint8_t> glyph = bytes.subspan(offset, std::size_t(size));
    // Height 24 with 3 bands gives 8 rows each, so band 1 paints rows 8 to 15. The division drops
    // a remainder: height 20 with 3 bands gives 6 rows each, and rows 18 and 19 are not painted
    // here.
    const std::int32_t rows = height / bands;
    for (std::int32_t band = 0; band < bands; ++band)
        for (std::int32_t x = 0; x < width; ++x) {
            const std::uint8_t byte = glyph[std::size_t(band) * std::size_t(width) + std::size_t(x)];
            // A band of more than eight rows has nothing for the rows past bit 7.
            for (std::int32_t k = 0; k < rows; ++k)
                matrix.SetPixel(x, band * rows + k, k < 8 && (byte >> k) & 1 ? Ink : Paper);
        }
    return true;
}

bool CPageObjFont::LoadGlyph(std::uint16_t code, std::size_t offset, std::int32_t width, std::uint64_t& pixels)
{
    // The total runs across all glyphs of one load and is tested before the matrix is made, so a
    // header cannot demand unlimited memory. Glyphs of 255 x 255 have 65025 pixels: 516 of them
    // fit below the limit, the 517th ends the load.
    pixels += std::uint64_t(width) * std::uint64_t(m_charHeight);
    if (pixels > MaxFontPixels)
        return false;
    CDrawMatrix& matrix = m_matrices[code];
    matrix.Create(width, m_charHeight);
    return FillDrawMatrixWithFont(offset, width, m_charHeight, m_bands, matrix);
}

bool CPageObjFont::LoadFont(std::vector<std::uint8_t>& bytes)
{
    if (&bytes != &m_data) {
        m_data = std::move(bytes);
        bytes.clear();
    }
    const std::span<const std::uint8_t> data(m_data);
    if (data.empty())
        return false;
    const std::uint8_t kind = data[0];
    m_unicode = kind == FixedKind || kind == ProportionalKind || kind == FixedMapKind || kind == ProportionalMapKind;
    m_proportional = kind == ProportionalKind || kind == ProportionalMapKind;
    m_embeddedMap = kind == FixedMapKind || kind == ProportionalMapKind;
    if (data.size() < (m_unicode ? UnicodeHeader : PlainHeader))
        return false;

    std::uint64_t pixels = 0;
    if (!m_unicode) {
        m_charWidth = data[0];
        m_charHeight = data[1];
        m_numChars = data[2];
        m_bands = data[3];
        m_firstChar = data[4];
        if (m_bands == 0)
            return false;
        // The end is exclusive: first code 32 with count 96 loads codes 32 to 127. The cap stops a
        // larger count after code 254.
        const unsigned last = std::min(unsigned(m_firstChar) + m_numChars, 255u);
        for (unsigned code = m_firstChar; code < last; ++code) {
            // Glyphs all have the same size here, so the place follows from the index: with 2
            // bands and width 8, the third glyph starts at 5 + 2 * 2 * 8 = 37.
            const std::uint64_t offset =
                PlainHeader + std::uint64_t(m_bands) * (code - m_firstChar) * std::uint64_t(m_charWidth);
            if (!LoadGlyph(std::uint16_t(code), std::size_t(offset), m_charWidth, pixels))
                return false;
        }
        return true;
    }

    m_charWidth = data[1];
    m_charHeight = data[2];
    m_numChars = Code(data, 3);
    m_bands = data[5];
    m_firstChar = 0;
    // GlyphArea reads m_unicode, m_embeddedMap and m_numChars, so these must be set before the
    // call. Its success also proves that the code table read in the loop below is in the bytes.
    const std::optional<std::size_t> area = GlyphArea();
    if (m_bands == 0 || !area)
        return false;
    std::size_t position = *area;
    for (std::size_t i = 0; i < m_numChars; ++i) {
        const std::uint16_t code = Code(data, UnicodeHeader + 2 * i);
        if (m_proportional) {
            if (position >= data.size())
                return false;
            // The width byte comes before the glyph's columns, so the position moves past it
            // first. m_charWidth changes with each glyph and keeps the last one's width after
            // loading.
            m_charWidth = data[position++];
        }
        if (!LoadGlyph(code, position, m_charWidth, pixels))
            return false;
        // LoadGlyph has just shown that this many bytes exist, so the position can reach the end
        // of the data but not pass it.
        position += std::size_t(m_bands) * std::size_t(m_charWidth);
    }
    return true;
}

const CDrawMatrix* CPageObjFont::GetMatrix(std::uint16_t character) const
{
    auto it = m_matrices.find(character);
    return it == m_matrices.end() ? nullptr : &it->second;
}

int CPageObjFont::CalcStringWidth(const std::wstring& text, std::size_t count, int maxWidth, int* out, int factor) const
{
    // Sums are kept in 64 bits and cut to the int range only on return, so a large factor cannot
    // overflow them.
    const auto clamp = [](std::int64_t value) { return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX)); };
    if (count == 0)
        count = text.size();
    if (m_proportional) {
        if (maxWidth != 0 && out)
            *out = 0x7FFFFFFF;
        std::int64_t width = 0;
        const std::size_t end = std::min(count, text.size());
        for (std::size_t i = 0; i < end; ++i) {
            const wchar_t c = text[i];
            // Control characters below 32 and characters without a matrix add no width, but they
            // still count in the index reported through out.
            const CDrawMatrix* matrix = c < 32 || c > 0xFFFF ? nullptr : GetMatrix(std::uint16_t(c));
            if (!matrix)
                continue;
            const std::int64_t next = width + std::int64_t(factor) * matrix->m_width;
            if (maxWidth != 0 && next > maxWidth) {
                if (out)
                    *out = clamp(std::int64_t(i));
                break;
            }
            width = next;
        }
        return clamp(width);
    }
    const std::int64_t cell = std::int64_t(factor) * m_charWidth;
    // With factor 2 and width 8 a cell is 16 wide; a maximum of 100 then fits 6 cells, and 10
    // characters return 96. The out value is 6 even for a shorter text, and it is not written when
    // there is no maximum.
    if (maxWidth == 0)
        return clamp(cell * std::int64_t(count));
    // A cell without width fits nothing (and divides nothing).
    const std::int64_t fit = cell > 0 ? maxWidth / cell : 0;
    if (out)
        *out = clamp(fit);
    return clamp(cell * std::min<std::int64_t>(fit, std::int64_t(std::min<std::size_t>(count, INT_MAX))));
}

std::optional<std::size_t> CPageObjFont::GlyphArea() const
{
    if (!m_unicode || m_data.size() < UnicodeHeader)
        return std::nullopt;
    // Each character takes 2 bytes for its code and, with a map, 4 more for its offset: 100
    // characters put the glyphs at 206 or 606.
    const std::uint64_t area = UnicodeHeader + std::uint64_t(m_numChars) * (m_embeddedMap ? 6 : 2);
    if (area > m_data.size())
        return std::nullopt;
    return std::size_t(area);
}

std::optional<std::vector<std::pair<std::size_t, std::size_t>>> CPageObjFont::GlyphSpans() const
{
    const std::optional<std::size_t> area = GlyphArea();
    if (!area)
        return std::nullopt;
    // The band count of the header, as loading takes it.
    const std::size_t bands = GetFrameSize_Unicode();
    const std::size_t fixedWidth = m_data[1];
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    spans.reserve(m_numChars);
    std::size_t position = *area;
    for (std::size_t i = 0; i < m_numChars; ++i) {
        // A position at the very end is allowed only for fixed glyphs of no bytes; a proportional
        // glyph needs at least its width byte, which the next step reads.
        if (position >= m_data.size() && (m_proportional || bands * fixedWidth > 0))
            return std::nullopt;
        // The width byte counts as part of the glyph: 3 bands and width 10 make 31 bytes.
        const std::size_t size = m_proportional ? 1 + bands * m_data[position] : bands * fixedWidth;
        if (m_data.size() - position < size)
            return std::nullopt;
        spans.emplace_back(position, size);
        position += size;
    }
    return spans;
}

std::optional<std::vector<std::uint8_t>> CPageObjFont::GetCodingBytes(std::uint16_t character) const
{
    if (m_numChars == 0 || !GlyphArea())
        return std::nullopt;
    const std::span<const std::uint8_t> data(m_data);
    std::size_t index = 0;
    while (index < m_numChars && Code(data, UnicodeHeader + 2 * index) != character)
        ++index;
    if (index == m_numChars)
        return std::nullopt;
    const auto spans = GlyphSpans();
    if (!spans)
        return std::nullopt;
    // Spans come in code-table order, so the index found in the table picks the matching glyph.
    const auto [offset, size] = (*spans)[index];
    return std::vector<std::uint8_t>(data.begin() + std::ptrdiff_t(offset),
                                     data.begin() + std::ptrdiff_t(offset + size));
}

bool CPageObjFont::addEmbeddedMap()
{
    if (!m_unicode || m_embeddedMap)
        return false;
    // Everything is checked before a byte changes.
    const auto spans = GlyphSpans();
    if (!spans)
        return false;
    const std::size_t table = UnicodeHeader + 2 * std::size_t(m_numChars);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(m_data.size() + 4 * std::size_t(m_numChars));
    bytes.insert(bytes.end(), m_data.begin(), m_data.begin() + std::ptrdiff_t(table));
    for (const auto& [offset, size] : *spans) {
        // Offsets count from the first glyph, not from the start of the file, so inserting the map
        // does not change them. With 2 bands and width 8 in a fixed font, the second glyph gets
        // 16.
        const std::uint32_t relative = std::uint32_t(offset - table);
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(std::uint8_t(relative >> shift));
    }
    bytes.insert(bytes.end(), m_data.begin() + std::ptrdiff_t(table), m_data.end());
    bytes[0] = m_proportional ? ProportionalMapKind : FixedMapKind;
    m_data = std::move(bytes);
    m_embeddedMap = true;
    return true;
}

std::uint8_t CPageObjFont::GetUnicodeType() const
{
    if (!m_unicode)
        return 0;
    if (m_proportional)
        return m_embeddedMap ? ProportionalMapKind : ProportionalKind;
    return m_embeddedMap ? FixedMapKind : FixedKind;
}
