#pragma once
// A font resource of an HMI project: a bitmap font in the target's format, its name and file name, the
// attributes of its header, and one pixel matrix per character (ink black, background white) that the
// designer draws texts with. Glyphs are stored band by band (the header's band count b, each band covering
// height / b rows), one byte per column within a band, bit k of a byte the pixel in row k of the band.
//
// Not unicode (byte 0 neither 0 nor 253-255): width, height, count, bands, first code; then the glyphs.
// Unicode (byte 0 the kind: 0 fixed, 255 proportional, 254 fixed with map, 253 proportional with map):
// width, height, count (2 bytes, big-endian), bands, a 16-bit big-endian code per character, with a map a
// 32-bit big-endian glyph offset per character, then the glyphs (a proportional one led by its width).
//
// The bytes are outside input: every offset is checked against them, counts from the header are never
// trusted, and a font's matrices together stay below MaxFontPixels (LIMITS.md).
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "QeHmiModel/DrawMatrix.h"

class CPageObjFont {
public:
    // Pixels of all character matrices of one font together, far above any real font (a 24-pixel font
    // of 20000 characters has 11.5 million).
    static constexpr std::uint64_t MaxFontPixels = std::uint64_t(1) << 25;

    CPageObjFont(const std::wstring& name, bool embedded) : m_name(name), m_embedded(embedded) {}

    // Takes over the bytes (the caller's vector is left empty) and builds a matrix per character; matrices
    // of an earlier load stay unless a character is loaded again. False for a short or unsound header
    // (band count 0, a code table past the end), a glyph past the end of the bytes, or matrices beyond
    // MaxFontPixels; the characters before stay loaded.
    bool LoadFont(std::vector<std::uint8_t>& bytes);
    bool LoadFont(std::vector<std::uint8_t>&& bytes) { return LoadFont(bytes); }
    // Null when the font has no matrix for the character.
    const CDrawMatrix* GetMatrix(std::uint16_t character) const;
    // Pixel width of the first count characters (0: the whole text), each counted factor times. With a
    // maximum width, the out value is the index of the first character that does not fit (proportional,
    // 0x7FFFFFFF when all fit) or the number of characters that fit (fixed width; 0 for a cell of width 0).
    int CalcStringWidth(const std::wstring& text, std::size_t count, int maxWidth, int* out, int factor) const;
    // The bytes of the character's glyph in a unicode font (a proportional one led by its width byte);
    // none when the code is not in the table, the font is not unicode, or the glyph is not in the bytes.
    std::optional<std::vector<std::uint8_t>> GetCodingBytes(std::uint16_t character) const;
    // Inserts the glyph offsets after the code table of a unicode font and marks the kind byte (253 or 254).
    // False, the bytes unchanged, for a font that is not unicode, has a map already, or whose code table or
    // glyphs are not all in the bytes. The matrices stay as they are.
    bool addEmbeddedMap();
    // The name, "_subFont" and ".plk".
    std::wstring GetSubFontFileName() const { return m_name + L"_subFont" + L".plk"; }
    // The kind byte the flags stand for (0 for a font that is not unicode).
    std::uint8_t GetUnicodeType() const;
    // Byte 5 (the band count of a unicode font); 0 when there is none.
    std::uint8_t GetFrameSize_Unicode() const { return m_data.size() > 5 ? m_data[5] : 0; }
    std::size_t GetFontSizeInBytes() const { return m_data.size(); }
    // 0 before the first load.
    std::uint16_t GetNChar() const { return m_numChars; }
    std::pair<std::int32_t, std::int32_t> GetCharDim() const { return {m_charWidth, m_charHeight}; }
    const std::vector<std::uint8_t>& GetData() const { return m_data; }
    const std::wstring& GetName() const { return m_name; }
    const std::wstring& GetFileName() const { return m_fileName; }
    void SetFileName(const std::wstring& name) { m_fileName = name; }
    bool IsUnicode() const { return m_unicode; }
    bool IsProportional() const { return m_proportional; }
    bool HasEmbeddedMap() const { return m_embeddedMap; }
    bool IsEmbedded() const { return m_embedded; }
    void SetPLK(bool plk, std::int32_t crc)
    {
        m_plk = plk;
        m_crc32 = crc;
    }
    bool IsPLK() const { return m_plk; }
    std::int32_t GetCRC32() const { return m_crc32; }

private:
    // Where the glyphs of a unicode font start, or nothing when the code table (and map) is not in the
    // bytes.
    std::optional<std::size_t> GlyphArea() const;
    // Offset and size of each glyph of a unicode font, in code-table order; nothing when one is not in
    // the bytes.
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> GlyphSpans() const;
    bool FillDrawMatrixWithFont(std::size_t offset, std::int32_t width, std::int32_t height, std::int32_t bands,
                                CDrawMatrix& matrix) const;
    bool LoadGlyph(std::uint16_t code, std::size_t offset, std::int32_t width, std::uint64_t& pixels);

    std::vector<std::uint8_t> m_data;
    std::map<std::uint16_t, CDrawMatrix> m_matrices;
    std::wstring m_name;
    std::int32_t m_charWidth = 0;
    std::int32_t m_charHeight = 0;
    std::int32_t m_bands = 0;
    std::uint16_t m_numChars = 0;
    std::uint8_t m_firstChar = 0;
    bool m_unicode = false;
    bool m_proportional = false;
    bool m_plk = false;
    std::wstring m_fileName;
    std::int32_t m_crc32 = 0;
    bool m_embeddedMap = false;
    bool m_embedded = false;
};
