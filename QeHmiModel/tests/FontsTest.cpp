// Font resources from hand-built font bytes: both header forms, band decoding, text widths, glyph bytes
// for the target, the embedded map, and damaged fonts.
#include <gtest/gtest.h>

#include "QeHmiModel/PageObjFont.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// One character for the Unicode builder below. The width has to match the number of bytes divided
// by the band count, as nothing here checks it.
struct Glyph {
    std::uint16_t code;
    Bytes bytes;            // b x width bytes
    std::uint8_t width = 0; // proportional fonts only
};

// A unicode font: kind, width, height, count, bands, codes, then the glyphs.
Bytes Unicode(std::uint8_t kind, std::uint8_t width, std::uint8_t height, std::uint8_t bands,
              const std::vector<Glyph>& glyphs)
{
    // The count and the codes are stored high byte first: 600 glyphs become the bytes 2 and 88.
    Bytes bytes{kind, width, height, std::uint8_t(glyphs.size() >> 8), std::uint8_t(glyphs.size()), bands};
    for (const Glyph& g : glyphs) {
        bytes.push_back(std::uint8_t(g.code >> 8));
        bytes.push_back(std::uint8_t(g.code));
    }
    for (const Glyph& g : glyphs) {
        // The width byte stands directly before the glyph it belongs to, so a reader can find the
        // next glyph only after reading this one's width.
        if (kind == 255)
            bytes.push_back(g.width);
        bytes.insert(bytes.end(), g.bytes.begin(), g.bytes.end());
    }
    return bytes;
}

// LoadFont empties the vector it is given, whether it succeeds or not. The parameter is a copy, so
// the caller's bytes remain usable. The font is returned after a failed load too, which lets a
// test look at what was kept.
std::unique_ptr<CPageObjFont> Load(Bytes bytes, bool expected = true)
{
    auto font = std::make_unique<CPageObjFont>(L"Arial12", false);
    EXPECT_EQ(font->LoadFont(bytes), expected);
    EXPECT_TRUE(bytes.empty());
    return font;
}

// The column of a matrix as "#" for ink and "." for paper, "?" for an untouched pixel.
std::string Column(const CDrawMatrix& matrix, int x)
{
    // Reads from the top row down. An untouched pixel is one that no band covered, which is
    // different from paper.
    std::string text;
    for (int y = 0; y < matrix.m_height; ++y) {
        const std::uint32_t p = *matrix.GetPixel(x, y);
        text += p == 0 ? '#' : p == 0xFFFFFF ? '.' : '?';
    }
    return text;
}

// The plain header is width 2, height 8, 10 characters, one band and first code 250. The
// characters would run to code 259, but loading stops after 254, while GetNChar still reports the
// 10 of the header.
TEST(FontsTest, PlainFontLoadsCodesBelow255)
{
    Bytes bytes{2, 8, 10, 1, 250};
    for (int i = 0; i < 20; ++i)
        bytes.push_back(std::uint8_t(i + 1));
    auto font = Load(bytes);
    EXPECT_FALSE(font->IsUnicode());
    EXPECT_EQ(font->GetUnicodeType(), 0);
    EXPECT_EQ(font->GetNChar(), 10);
    for (int code = 249; code <= 256; ++code)
        EXPECT_EQ(font->GetMatrix(std::uint16_t(code)) != nullptr, code >= 250 && code <= 254) << code;
    // Code 251 is the second glyph: bytes 3 and 4.
    EXPECT_EQ(Column(*font->GetMatrix(251), 0), "##......");
    // The byte 4 has bit 2 set, which inks the third row. The byte 3 of the column before sets
    // bits 0 and 1.
    EXPECT_EQ(Column(*font->GetMatrix(251), 1), "..#.....");
    EXPECT_FALSE(font->GetCodingBytes(251)) << "glyph bytes are for unicode fonts";
}

// A band covers height / bands rows, and the lowest bit of its byte is the top row. With height 10
// and three bands that is 3 rows each, so 9 rows are drawn and the last one stays untouched.
TEST(FontsTest, BandsDecodeRowsAsTheHeaderSays)
{
    struct Case {
        const char* what;
        std::uint8_t height, bands;
        Bytes glyph; // one column
        std::string column;
    };
    const Case cases[] = {
        {"height 8, one band, bit 0", 8, 1, {0x01}, "#......."},
        {"height 10, one band: rows 8 and 9 have no bits", 10, 1, {0xFF}, "########.."},
        {"height 16, two bands", 16, 2, {0x81, 0x03}, "#......###......"},
        {"height 10, three bands of three rows: row 9 uncovered", 10, 3, {0x05, 0x02, 0x07}, "#.#.#.###?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The font is one pixel wide, so a glyph consists of exactly one byte per band.
        auto font = Load(Unicode(0, 1, c.height, c.bands, {{0x41, c.glyph}}));
        const CDrawMatrix* matrix = font->GetMatrix(0x41);
        ASSERT_NE(matrix, nullptr);
        EXPECT_EQ(matrix->m_height, c.height);
        EXPECT_EQ(Column(*matrix, 0), c.column);
    }
}

// The width 9 in the header gives way to the widths stored with the glyphs, which are 3, 5 and 1.
TEST(FontsTest, ProportionalUnicodeFontReadsAWidthPerGlyph)
{
    auto font = Load(Unicode(255, 9, 8, 1, {{0x0041, {1, 2, 3}, 3}, {0x4E2D, {4, 5, 6, 7, 8}, 5}, {0x20, {0}, 1}}));
    EXPECT_TRUE(font->IsProportional());
    EXPECT_EQ(font->GetUnicodeType(), 255);
    EXPECT_EQ(font->GetMatrix(0x41)->m_width, 3);
    EXPECT_EQ(font->GetMatrix(0x4E2D)->m_width, 5);
    EXPECT_EQ(font->GetCharDim(), std::make_pair(1, 8)) << "the last width read";
    // For a proportional font the width byte is part of the coding bytes, hence the leading 5. A
    // code without a glyph gives no value at all, not an empty list.
    EXPECT_EQ(font->GetCodingBytes(0x4E2D), (Bytes{5, 4, 5, 6, 7, 8}));
    EXPECT_EQ(font->GetCodingBytes(0x42), std::nullopt);

    struct Case {
        std::wstring text;
        int maxWidth, factor;
        int width, out;
    };
    // Its characters count 3 + 5 + 0 + 3 = 11 pixels, since the tab has no glyph in this font.
    const std::wstring text = std::wstring(L"A\x4E2D") + L"\tA";
    // With a limit of 0 there is no limit and the out value stays untouched. Otherwise it is the
    // index of the first character that does not fit, or the largest int if none is left over. At
    // limit 8 the first two take 3 + 5 = 8, the tab adds nothing and the A at index 3 would reach
    // 11.
    const Case cases[] = {
        {text, 0, 1, 11, -1},           // the tab counts nothing
        {text, 2, 1, 0, 0},             // narrower than the first character
        {text, 100, 1, 11, 0x7FFFFFFF}, // everything fits
        {text, 8, 1, 8, 3},             // the second A does not fit
        {text, 100, 2, 22, 0x7FFFFFFF},
        {L"\x10000", 100, 1, 0, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        int out = -1;
        EXPECT_EQ(font->CalcStringWidth(c.text, 0, c.maxWidth, &out, c.factor), c.width) << c.maxWidth;
        EXPECT_EQ(out, c.out) << c.maxWidth;
    }
    // The count 2 takes 3 + 5 = 8 pixels. The calls above pass 0, which means the whole text, and
    // the out pointer may be null.
    EXPECT_EQ(font->CalcStringWidth(text, 2, 0, nullptr, 1), 8) << "a count takes the first characters";
}

// A fixed font computes with the header width alone, so these fonts need no glyphs.
TEST(FontsTest, FixedWidthTextWidths)
{
    struct Case {
        std::uint8_t width;
        int maxWidth, factor;
        std::size_t count;
        int result, out;
    };
    // At limit 20 three characters of 6 pixels fit, giving 18 and 3. The out value is the limit
    // divided by the scaled width and is not capped by the count: 100 / 12 gives 8 although just 5
    // characters are measured. A width or factor of 0 gives 0 for both.
    const Case cases[] = {
        {6, 20, 1, 5, 18, 3},  {6, 0, 1, 5, 30, -1}, {6, 0, 1, 0, 42, -1},
        {6, 100, 2, 5, 60, 8}, {0, 20, 1, 5, 0, 0},  {6, 20, 0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        auto font = Load(Unicode(0, c.width, 8, 1, {}));
        int out = -1;
        EXPECT_EQ(font->CalcStringWidth(L"abcdefg", c.count, c.maxWidth, &out, c.factor), c.result);
        EXPECT_EQ(out, c.out);
    }
    CPageObjFont font(L"Arial12", true);
    EXPECT_EQ(font.GetSubFontFileName(), L"Arial12_subFont.plk");
}

// The map is a table of four-byte offsets, high byte first, placed between the codes and the
// glyphs. Adding it changes the kind byte from 0 to 254, or from 255 to 253 for a proportional
// font.
TEST(FontsTest, EmbeddedMapHoldsTheGlyphOffsets)
{
    // Fixed width 8, height 16, two bands: each glyph 16 bytes.
    Bytes a(16, 0xAA), b(16, 0x55);
    auto font = Load(Unicode(0, 8, 16, 2, {{0x41, a}, {0x42, b}}));
    ASSERT_TRUE(font->addEmbeddedMap());
    const Bytes& bytes = font->GetData();
    EXPECT_EQ(bytes[0], 254);
    // The header takes 6 bytes, the two codes 4, the map 8 and the glyphs 32. The map therefore
    // starts at byte 10, and its offsets count from the start of the glyphs.
    EXPECT_EQ(bytes.size(), 6u + 4 + 8 + 32);
    EXPECT_EQ(Bytes(bytes.begin() + 10, bytes.begin() + 18), (Bytes{0, 0, 0, 0, 0, 0, 0, 16}));
    EXPECT_TRUE(font->HasEmbeddedMap());
    EXPECT_EQ(font->GetUnicodeType(), 254);
    EXPECT_EQ(font->GetCodingBytes(0x42), b) << "the glyphs are found behind the map";
    EXPECT_FALSE(font->addEmbeddedMap()) << "one map only";
    Bytes again = bytes;
    // The bytes with the map must load as a font themselves and draw the same glyph as before.
    auto reloaded = Load(again);
    EXPECT_EQ(Column(*reloaded->GetMatrix(0x42), 0), Column(*font->GetMatrix(0x42), 0));

    // Proportional: each offset adds 1 + width x bands of the glyph before.
    auto proportional = Load(Unicode(255, 0, 16, 2, {{1, {1, 2, 3, 4, 5, 6}, 3}, {2, {7, 8}, 1}, {3, {}, 0}}));
    ASSERT_TRUE(proportional->addEmbeddedMap());
    const Bytes& p = proportional->GetData();
    EXPECT_EQ(p[0], 253);
    // Three codes move the map to byte 12. The first glyph takes 1 + 3 x 2 = 7 bytes and the
    // second 1 + 1 x 2 = 3, so the offsets are 0, 7 and 10.
    EXPECT_EQ(Bytes(p.begin() + 12, p.begin() + 24), (Bytes{0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 10}));
    EXPECT_EQ(proportional->GetCodingBytes(2), (Bytes{1, 7, 8}));
}

// Glyphs are sized by the header's band count everywhere, so the target gets the bytes the designer draws.
TEST(FontsTest, GlyphBytesFollowTheBandCount)
{
    // Width 4 with one band makes 4 bytes per glyph. Sizing by the height of 16 instead would give
    // 8, and both the second glyph and its offset would be wrong.
    Bytes a{1, 2, 3, 4}, b{5, 6, 7, 8};
    auto font = Load(Unicode(0, 4, 16, 1, {{0x41, a}, {0x42, b}}));
    EXPECT_EQ(font->GetCodingBytes(0x42), b);
    ASSERT_TRUE(font->addEmbeddedMap());
    EXPECT_EQ(Bytes(font->GetData().begin() + 10, font->GetData().begin() + 18), (Bytes{0, 0, 0, 0, 0, 0, 0, 4}));
}

// Each case breaks off or contradicts its header at another place. The font of no characters is
// the counterpart: it is complete and has to load.
TEST(FontsTest, DamagedFontsAreRefusedAndLeftUnchanged)
{
    struct Case {
        const char* what;
        Bytes bytes;
        bool loads;
    };
    Bytes truncated = Unicode(0, 8, 16, 2, {{0x41, Bytes(16, 1)}, {0x42, Bytes(16, 2)}});
    truncated.pop_back();
    Bytes noWidth = Unicode(255, 0, 8, 1, {{0x41, {1}, 1}, {0x42, {}, 0}});
    // The last byte written is the width of the second glyph, which has no pixels, so removing it
    // leaves a code without its width byte.
    noWidth.pop_back();
    const Case cases[] = {
        {"empty", {}, false},
        {"short plain header", {8, 8, 1, 1}, false},
        {"short unicode header", {0, 8, 8, 0, 1}, false},
        {"plain font with band count 0", {8, 8, 1, 0, 65, 1, 2}, false},
        {"unicode font with band count 0", {0, 8, 8, 0, 1, 0, 0, 65}, false},
        {"code table past the end", {0, 8, 8, 0, 3, 1, 0, 65}, false},
        {"last glyph one byte short", truncated, false},
        {"width byte past the end", noWidth, false},
        {"plain glyphs past the end", {2, 8, 3, 1, 65, 1, 2, 3}, false},
        {"a font of no characters", {0, 8, 8, 0, 0, 1}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto font = Load(c.bytes, c.loads);
        // Taken as a copy, because addEmbeddedMap may rewrite the font's own bytes.
        const Bytes before = font->GetData();
        const bool mapped = font->addEmbeddedMap();
        if (!mapped) {
            EXPECT_EQ(font->GetData(), before) << "a font that takes no map keeps its bytes";
        }
        // Holds for each case: code 0x42 is either not in the font or is the very glyph that is
        // damaged.
        EXPECT_EQ(font->GetCodingBytes(0x42), std::nullopt);
    }
    // The characters before the damage stay loaded.
    auto font = Load(truncated, false);
    EXPECT_NE(font->GetMatrix(0x41), nullptr);
}

// About 154 KB of valid font bytes would unfold to 600 x 255 x 255 x 4 bytes of pixels. Loading
// has to stop at the limit and report failure, keeping the glyphs made until then.
TEST(FontsTest, MatricesOfAFontStayBelowTheirLimit)
{
    // 600 glyphs of 255 x 255 pixels from 255 bytes each would take 156 MB of matrices.
    std::vector<Glyph> glyphs;
    for (std::uint16_t i = 0; i < 600; ++i)
        glyphs.push_back({i, Bytes(255, 0x0F)});
    auto font = Load(Unicode(0, 255, 255, 1, glyphs), false);
    EXPECT_EQ(font->GetMatrix(599), nullptr);
    EXPECT_NE(font->GetMatrix(0), nullptr);
}

} // namespace
