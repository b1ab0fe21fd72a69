// The bitmap and font coders: their factories, the texts of the edge cases (written by hand), the glyph rows
// against the model's own glyph matrices, and the failures.
#include <gtest/gtest.h>

#include "CoderFixture.h"
#include "QeTest/ProgramErrors.h"

using namespace codertest;

namespace {

// The result code is checked with EXPECT, so a wrong one is recorded and the text still goes back
// for the caller's own comparison. With full false the coder writes the one-line reference form,
// where db appears after AT.
std::wstring EncodeBitmap(const CPageObjBitmap& bitmap, const CBitmapColorsetMng& manager, bool plain, bool withDepth,
                          bool full = true, const std::wstring& db = L"", CoderResult expected = CoderResult::Done)
{
    CBmpCoderDefault coder(&manager);
    std::wstring out;
    EXPECT_EQ(coder.Encode(kBmpGenConstants, bitmap, out, full, plain, withDepth, db), expected);
    return out;
}

// Takes the coder from the caller, so the same checks run on HH and VH. For refusals, pass the
// expected code and compare the returned text with an empty string: that shows nothing was written
// before the coder gave up.
std::wstring EncodeFont(const CFontCoder& coder, const CPageObjFont& font, enuFontGenPhase phase,
                        bool plkInCode = false, CoderResult expected = CoderResult::Done)
{
    std::wstring out;
    EXPECT_EQ(coder.Encode(phase, font, out, plkInCode, L""), expected);
    return out;
}

// A colour set whose pixel codes differ from the stored pixels, to show that every value passes through it.
struct TaggingColorset : CBitmapColorsetMngRGB {
    TaggingColorset() : CBitmapColorsetMngRGB(24, false, false) {}
    // Flips the low four bits, so a value that skipped this call is visible in the text: 0x100
    // must come out as 0x10F.
    std::uint32_t GetPixelCode(std::uint32_t colour) const override { return colour ^ 0x0F; }
};

} // namespace

TEST(CodersTest, FactoriesKnowTheirNamesExactly)
{
    const CBitmapColorsetMngRGB rgb(24, false, false);
    EXPECT_NE(CBmpCoder::GetBmpCoder(L"", &rgb), nullptr);
    // A dynamic_cast of a null pointer gives null, so this one check proves both that a coder was
    // made and that it is of this type. The temporary owner lives until the end of the expression,
    // which keeps get() valid.
    EXPECT_NE(dynamic_cast<CBmpCoderDefault*>(CBmpCoder::GetBmpCoder(L"KALVANI", &rgb).get()), nullptr);
    EXPECT_EQ(CBmpCoder::GetBmpCoder(L"kalvani", &rgb), nullptr);
    EXPECT_EQ(CBmpCoder::GetBmpCoder(L"", nullptr), nullptr) << "no manager, no coder";
    EXPECT_NE(dynamic_cast<CFontCoderHH*>(CFontCoder::GetFontCoder(L"HH").get()), nullptr);
    EXPECT_NE(dynamic_cast<CFontCoderVH*>(CFontCoder::GetFontCoder(L"VH").get()), nullptr);
    EXPECT_EQ(CFontCoder::GetFontCoder(L"hh"), nullptr);
    // Unlike the bitmap factory, which makes a coder for an empty name, the font factory has no
    // default.
    EXPECT_EQ(CFontCoder::GetFontCoder(L""), nullptr);
}

TEST(CodersTest, BitmapTexts)
{
    // These sets must outlive the rows below, which keep references to them and pass their
    // addresses to MakeBitmap.
    const CBitmapColorsetMngRGB rgb(24, false, false), rgb8(8, true, false), rgb16(16, true, false),
        rgb1(1, true, false);
    // The upper bound counts elements of the header and the pixels together. B2 has four header
    // words with the depth and two pixels, so 0..5; P12 has three 4-byte header values and 12
    // pixel bytes, 24 in all, so 0..23; W splits each header value into two words, 6 + 3 = 9, so
    // 0..8. The depth entry is there only when withDepth is set.
    struct Row {
        const char* why;
        CPageObjBitmap bitmap;
        const CBitmapColorsetMng& manager;
        bool plain, withDepth, full;
        // Compared whole, so tabs, line feeds and the missing comma before the semicolon all
        // count. M packs {1, 0, 0, 1} into one byte with bits 0 and 3 set, 16#09. The reference
        // form counts bytes even for a 24-bit bitmap: 12 for the header and 4 x 4 for the pixels
        // give 28.
        std::wstring expected;
    } rows[] = {
        {"two different pixels in runs: the first repeated once, the second alone",
         MakeBitmap(L"B2", 2, 1, 0, 24, {0x0000FF, 0x00FF00}, &rgb), rgb, false, true, true,
         L"\tB2 : ARRAY[ 0..5 ] OF DWORD :=\n\t\t16#00000002,\t\t(* Bitmap size dim x *)\n"
         L"\t\t16#00000001,\t\t(* Bitmap size dim y *)\n\t\t16#00000000,\t\t(* Transparency color *)\n"
         L"\t\t16#00000018,\t\t\t\t(* Color depth *)\n\t\t1(16#000000FF),16#0000FF00;\n"},
        {"plain: a line feed after the first pixel and every tenth; a transparent colour as bytes",
         MakeBitmap(L"P12", 12, 1, 0x800000E0, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, &rgb8), rgb8, true, false,
         true,
         L"\tP12 : ARRAY[ 0..23 ] OF BYTE :=\n\t\t16#0C,16#00,16#00,16#00,\t\t(* Bitmap size dim x *)\n"
         L"\t\t16#01,16#00,16#00,16#00,\t\t(* Bitmap size dim y *)\n"
         L"\t\t16#E0,16#00,16#00,16#80,\t\t(* Transparency color *)\n\t\t16#00,\n"
         L"\t\t16#01,16#02,16#03,16#04,16#05,16#06,16#07,16#08,16#09,16#0A,\n\t\t16#0B;\n"},
        {"runs: a line feed after the tenth run; the last pixel lengthens the last run",
         MakeBitmap(L"R12", 12, 1, 0, 8, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10}, &rgb8), rgb8, false, false, true,
         L"\tR12 : ARRAY[ 0..23 ] OF BYTE :=\n\t\t16#0C,16#00,16#00,16#00,\t\t(* Bitmap size dim x *)\n"
         L"\t\t16#01,16#00,16#00,16#00,\t\t(* Bitmap size dim y *)\n"
         L"\t\t16#00,16#00,16#00,16#00,\t\t(* Transparency color *)\n"
         L"\t\t16#00,16#01,16#02,16#03,16#04,16#05,16#06,16#07,16#08,16#09,\n\t\t2(16#0A);\n"},
        {"words: one run of three", MakeBitmap(L"W", 3, 1, 0, 16, {0xF800, 0xF800, 0xF800}, &rgb16), rgb16, false,
         false, true,
         L"\tW : ARRAY[ 0..8 ] OF WORD :=\n\t\t16#0003,16#0000,\t\t(* Bitmap size dim x *)\n"
         L"\t\t16#0001,16#0000,\t\t(* Bitmap size dim y *)\n\t\t16#0000,16#0000,\t\t(* Transparency color *)\n"
         L"\t\t3(16#F800);\n"},
        {"1 bit: 8 pixels a byte, the first in bit 0; 17 bytes as the size says",
         MakeBitmap(L"M", 2, 2, 0, 1, {1, 0, 0, 1}, &rgb1), rgb1, false, true, true,
         L"\tM : ARRAY[ 0..16 ] OF BYTE :=\n\t\t16#02,16#00,16#00,16#00,\t\t(* Bitmap size dim x *)\n"
         L"\t\t16#02,16#00,16#00,16#00,\t\t(* Bitmap size dim y *)\n"
         L"\t\t16#00,16#00,16#00,16#00,\t\t(* Transparency color *)\n"
         L"\t\t16#01,16#00,16#00,16#00,\t\t(* Color depth *)\n\t\t16#09;\n"},
        {"no pixels: no comma before the end", MakeBitmap(L"Z", 0, 0, 0, 24, {}, &rgb), rgb, false, false, true,
         L"\tZ : ARRAY[ 0..2 ] OF DWORD :=\n\t\t16#00000000,\t\t(* Bitmap size dim x *)\n"
         L"\t\t16#00000000,\t\t(* Bitmap size dim y *)\n\t\t16#00000000\t\t(* Transparency color *)\n\t\t;\n"},
        {"reference form, placed", MakeBitmap(L"Ref", 2, 2, 0, 24, {1, 2, 3, 4}, &rgb), rgb, false, false, false,
         L"\tRef AT DB7 : ARRAY[ 0..27 ] OF BYTE := 28(0); { INIT: \"Ref.plk+12\" }\n"},
    };
    for (Row& row : rows) {
        // The block name is passed only for the row in reference form; the full rows get an empty
        // one.
        EXPECT_EQ(EncodeBitmap(row.bitmap, row.manager, row.plain, row.withDepth, row.full, row.full ? L"" : L"DB7"),
                  row.expected)
            << row.why;
        CBmpCoderDefault coder(&row.manager);
        // The size is worked out from the expected text itself: the number after "0.." plus one,
        // times the bytes of the element type. For B2 that is (5 + 1) x 4 = 24. DWORD has to be
        // looked for before WORD, because the shorter name is also found inside the longer one.
        EXPECT_EQ(coder.GetDataSize(row.bitmap, row.withDepth),
                  std::uint64_t(std::stoul(row.expected.substr(row.expected.find(L"0..") + 3)) + 1) *
                      (row.expected.find(L"DWORD") != std::wstring::npos  ? 4
                       : row.expected.find(L"WORD") != std::wstring::npos ? 2
                                                                          : 1))
            << row.why << ": the declared array is the announced size";
    }
}

TEST(CodersTest, EveryValueGoesThroughThePixelCode)
{
    const TaggingColorset tagging;
    const CPageObjBitmap plainTransparent = MakeBitmap(L"T", 1, 1, 0x00ABCDEF, 24, {0x100}, &tagging);
    EXPECT_NE(EncodeBitmap(plainTransparent, tagging, true, false).find(L"16#00ABCDEF,\t\t(* Transparency"),
              std::wstring::npos)
        << "without bit 31 the word is written as stored";
    // The pixel is converted whatever the transparent colour does: 0x100 ^ 0x0F = 0x10F. The
    // semicolon in the search text ties the match to the last value, the only pixel.
    EXPECT_NE(EncodeBitmap(plainTransparent, tagging, true, false).find(L"16#0000010F;"), std::wstring::npos);
    const CPageObjBitmap converted = MakeBitmap(L"T", 1, 1, 0x80ABCDEF, 24, {0x100}, &tagging);
    // Only the last hex digit differs from the stored word, F ^ F = 0, while the leading 8 shows
    // that bit 31 survived the conversion.
    EXPECT_NE(EncodeBitmap(converted, tagging, true, false).find(L"16#80ABCDE0,\t\t(* Transparency"),
              std::wstring::npos)
        << "with bit 31 the colour is converted and keeps the bit";
}

TEST(CodersTest, BitmapRefusals)
{
    const CBitmapColorsetMngRGB rgb(24, false, false), rgb16(16, true, false);
    // Has to be in place before the first refused call, since the count at the end of the test
    // covers the errors of all the calls between.
    ProgramErrorCatcher errors;
    CBmpCoderDefault coder(&rgb);
    std::wstring out;
    // The header's width word 0x10002 is read as 2 by the model: the two disagree.
    const CPageObjBitmap wide = MakeBitmap(L"H", 0x10002, 1, 0, 24, {1, 2}, &rgb);
    EXPECT_EQ(coder.Encode(kBmpGenConstants, wide, out, true, false, true, L""), CoderResult::BadData);
    EXPECT_TRUE(out.empty()) << "nothing written";
    const CPageObjBitmap deep = MakeBitmap(L"D", 1, 1, 0, 24, {1}, &rgb);
    // The same bitmap is accepted further down by the coder with the 24-bit set, so the refusal
    // comes from the pairing and not from the bitmap.
    EXPECT_EQ(EncodeBitmap(deep, rgb16, false, true, true, L"", CoderResult::BadData), L"")
        << "a 24-bit bitmap in a 16-bit set would hold other than it declares";
    const CPageObjBitmap odd = MakeBitmap(L"O", 1, 1, 0, 12, {1}, &rgb);
    EXPECT_EQ(coder.GetDataSize(odd, true), 0u) << "an unknown depth has no size";
    EXPECT_EQ(EncodeBitmap(odd, rgb, false, true, true, L"", CoderResult::BadData), L"");
    // These phases succeed with empty text, which is different from a refusal; a caller may run
    // every phase over a bitmap without treating them as failures.
    for (enuBmpGenPhase phase : {kBmpGenGlobals, kBmpGenDeclaration}) {
        EXPECT_EQ(coder.Encode(phase, deep, out, true, false, true, L""), CoderResult::Done);
        EXPECT_TRUE(out.empty()) << "phases 1 and 2 write nothing";
    }
    CBmpCoderDefault orphan(nullptr);
    // A coder can be constructed without a set, and the lack is reported only on encoding, with a
    // code of its own rather than BadData.
    EXPECT_EQ(orphan.Encode(kBmpGenConstants, deep, out, true, false, true, L""), CoderResult::NoColorset);
    EXPECT_GE(errors.texts.size(), 2u) << "the width (81) and the depth (393) are program errors";
}

TEST(CodersTest, FontTexts)
{
    const CFontCoderHH hh;
    const CFontCoderVH vh;
    // Width 3, height 8, 2 characters, 1 band, first code 65 (more than the count: the declared length is
    // taken from the glyphs written, never from the count minus the first code).
    const CPageObjFont narrow = MakeFont(L"F", true, {3, 8, 2, 1, 65, 0x01, 0x02, 0x04, 0xFF, 0x00, 0x81});
    // Each glyph byte is a column with its top pixel in bit 0, while the output holds rows with
    // the left pixel in bit 7. The columns 01, 02, 04 therefore become the rows 80, 40, 20 and
    // five empty ones. In the second glyph FF fills the left column, and 81 adds 20 to the first
    // and last rows, giving A0. Two glyphs of eight one-byte rows make 0..15.
    EXPECT_EQ(EncodeFont(hh, narrow, kFontGenConstants),
              L"\tF_len : USINT := 3;\n\tF_hei : USINT := 8;\n\tF_offs : USINT := 65;\n"
              L"\tF : ARRAY[ 0..15 ] OF BYTE := 16#80,16#40,16#20,16#00,16#00,16#00,16#00,16#00,\n"
              L"\t\t\t\t16#A0,16#80,16#80,16#80,16#80,16#80,16#80,16#A0;\n");
    EXPECT_EQ(EncodeFont(hh, narrow, kFontGenDeclaration), L"F : ARRAY[ 0..15 ] OF USINT;\n");
    {
        // Its own scope keeps the count to this one call: an embedded font in the globals phase is
        // both a refusal and a program error.
        ProgramErrorCatcher errors;
        EXPECT_EQ(EncodeFont(hh, narrow, kFontGenGlobals, false, CoderResult::EmbeddedInGlobals), L"");
        EXPECT_EQ(errors.texts.size(), 1u);
    }

    // Same bytes as the font above, but the array now has 11 elements, not 16: the reference form
    // covers the font as stored, 5 header bytes and 2 x 3 glyph bytes, and not the repacked rows.
    CPageObjFont plk = MakeFont(L"Fp", true, {3, 8, 2, 1, 65, 0x01, 0x02, 0x04, 0xFF, 0x00, 0x81});
    plk.SetPLK(true, 7);
    plk.SetFileName(L"Fp.plk");
    EXPECT_EQ(EncodeFont(hh, plk, kFontGenConstants, true),
              L"\tFp_len : USINT := 3;\n\tFp_hei : USINT := 8;\n\tFp_offs : USINT := 65;\n"
              L"\tFp : ARRAY[ 0..10 ] OF BYTE := 11(0); { INIT: \"Fp.plk+11\" }\n")
        << "the font file's bytes after its name";
    EXPECT_EQ(EncodeFont(hh, plk, kFontGenDeclaration, true), L"Fp : ARRAY[ 0..10 ] OF USINT;\n");

    // Five equal bytes give one run; two equal bytes two items.
    const CPageObjFont loose = MakeFont(L"V", false, {7, 8, 1, 1, 32, 7, 7, 7, 7, 7, 9, 9});
    EXPECT_EQ(EncodeFont(vh, loose, kFontGenConstants),
              L"\tV_len : USINT := 7;\n\tV_hei : USINT := 8;\n\tV_offs : USINT := 32;\n"
              L"\tV : ARRAY[ 0..11 ] OF BYTE := 7,8,1,1,32,5(7),9,9;\n");
    EXPECT_EQ(EncodeFont(vh, loose, kFontGenGlobals), L"") << "a font that is not embedded: nothing in phase 1";
    EXPECT_EQ(EncodeFont(hh, loose, kFontGenGlobals), L"");
    // The same bytes as the loose font, now embedded: VH declares a single UDINT in place of an
    // array.
    EXPECT_EQ(EncodeFont(vh, MakeFont(L"E", true, {7, 8, 1, 1, 32, 7, 7, 7, 7, 7, 9, 9}), kFontGenDeclaration),
              L"E : UDINT;\n");

    // All the values differ, so no run forms and the line feed after the sixteenth item can be
    // seen on its own.
    std::vector<std::uint8_t> seventeen(17);
    for (std::size_t i = 0; i < seventeen.size(); ++i)
        seventeen[i] = std::uint8_t(i);
    EXPECT_EQ(qe::hmicode::FontBytesRunText(seventeen, true), L"0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,\n\t\t\t\t16");
    EXPECT_EQ(qe::hmicode::FontBytesRunText({}, true), L"");
    // The limit of 2 applies to items, not bytes: the run 3(4) is one item and 1 the second, so
    // the last byte is left out.
    EXPECT_EQ(qe::hmicode::FontBytesRunText({4, 4, 4, 1, 2}, false, 2), L"3(4),1");
}

TEST(CodersTest, FontRefusals)
{
    const CFontCoderHH hh;
    const CFontCoderVH vh;
    // A narrow font of 2 characters of 1 band by 3 columns missing its last byte; the model refuses it too,
    // so the coders see it through a font whose bytes were cut after loading.
    std::vector<std::uint8_t> bytes{3, 8, 2, 1, 65, 1, 2, 4, 8, 16};
    CPageObjFont cut(L"C", true);
    // The header asks for 2 x 1 x 3 = 6 glyph bytes and only 5 follow. The object stays usable
    // after the failed load, and both coders must refuse it on their own.
    EXPECT_FALSE(cut.LoadFont(bytes));
    EXPECT_EQ(EncodeFont(hh, cut, kFontGenConstants, false, CoderResult::BadData), L"");
    EXPECT_EQ(EncodeFont(vh, cut, kFontGenConstants, false, CoderResult::BadData), L"");
    // A font that was never loaded is refused in the same way as a damaged one, with no constants
    // written.
    EXPECT_EQ(EncodeFont(hh, CPageObjFont(L"Empty", true), kFontGenConstants, false, CoderResult::BadData), L"");
    // HH is for narrow fonts only.
    const CPageObjFont wide = MakeFont(L"U", true, {0, 8, 8, 0, 1, 1, 0, 65, 1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_EQ(EncodeFont(hh, wide, kFontGenConstants, false, CoderResult::BadData), L"");
    EXPECT_EQ(EncodeFont(vh, wide, kFontGenConstants, false, CoderResult::Done),
              L"\tU_len : USINT := 8;\n\tU_hei : USINT := 8;\n\tU_offs : USINT := 0;\n")
        << "an embedded font: VH writes only the constants";
}

// The rows the HH coder writes show every glyph as the model shows it: ink where the model's matrix is 0.
TEST(CodersTest, GlyphRowsMatchTheModelsGlyphs)
{
    // The heights cover a full band, two full bands, a second band used only to row 12, and a
    // single band used only to row 5. In the last two the pattern also sets bits below the glyph,
    // which must not turn up as rows.
    for (const std::uint8_t height : {std::uint8_t(8), std::uint8_t(16), std::uint8_t(12), std::uint8_t(5)}) {
        // A width of 11 is no multiple of 8, so each row takes two bytes and the last five bits of
        // the second are padding.
        const std::uint8_t width = 11, count = 4, bands = height > 8 ? 2 : 1, first = 32;
        std::vector<std::uint8_t> bytes{width, height, count, bands, first};
        // The factor 73 is odd, so the low bytes do not repeat within the at most 4 x 2 x 11 = 88
        // values; a swapped column, band or glyph then shows up as a difference.
        for (int i = 0; i < count * bands * width; ++i)
            bytes.push_back(std::uint8_t(i * 73 + 41));
        const std::vector<std::uint8_t> rows = qe::hmicode::RepackGlyphRows(bytes);
        const CPageObjFont font = MakeFont(L"G", true, bytes);
        const int rowBytes = (width + 7) / 8;
        // Must stop the test on failure, because the loops below index the rows without checking.
        ASSERT_EQ(rows.size(), std::size_t(count * rowBytes * height));
        for (int c = 0; c < count; ++c) {
            // The model looks glyphs up by character code, so the first code is added; the
            // repacked rows count from glyph 0.
            const CDrawMatrix* glyph = font.GetMatrix(std::uint16_t(first + c));
            ASSERT_NE(glyph, nullptr);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The left pixel is the highest bit: x = 9 is mask 0x40 in the second byte of
                    // its row.
                    const bool ink = rows[std::size_t((c * height + y) * rowBytes + x / 8)] & (0x80 >> (x % 8));
                    EXPECT_EQ(ink, *glyph->GetPixel(x, y) == 0)
                        << "height " << int(height) << " code " << first + c << " at " << x << "," << y;
                }
        }
    }
}
