/*
 * Turns the raw bytes of a font into declarations and constants of the generated Structured Text.
 * The factory picks a coder by name, and its Encode reads the header, checks that the bytes
 * suffice and then writes what the phase asks for. One coder repacks the glyphs of narrow fonts
 * into pixel rows and writes the array for embedded fonts; the other keeps the bytes as they are
 * and writes the array for fonts that are not embedded. The checks come before the first append,
 * so a result other than Done leaves the output text unchanged. The coders keep no state between
 * calls.
 */
#include "QeHmiCodegen/FontCoder.h"

#include "QeBase/ProgramError.h"
#include "QeHmiCodegen/CoderText.h"
#include "QeHmiModel/PageObjFont.h"

using namespace qe::hmicode;

namespace {

constexpr std::size_t kNarrowHeader = 5;

// The first byte serves two purposes: these four values mark a wide font, and any other value is
// the width of a narrow one. A narrow font can therefore not be 0, 253, 254 or 255 pixels wide.
bool IsWideKind(std::uint8_t kind)
{
    return kind == 0 || kind == 253 || kind == 254 || kind == 255;
}

// The header of a font's bytes; valid only when the bytes hold it.
struct FontHeader {
    bool valid = false;
    bool wide = false;
    // For a wide font the first character stays 0, because its header has no such field.
    std::uint32_t width = 0, height = 0, count = 0, bands = 0, first = 0;
};

FontHeader ReadHeader(const std::vector<std::uint8_t>& bytes)
{
    FontHeader header;
    if (bytes.empty())
        return header;
    header.wide = IsWideKind(bytes[0]);
    if (header.wide) {
        if (bytes.size() < 6)
            return header;
        header.width = bytes[1];
        header.height = bytes[2];
        // The count takes two bytes, high byte first: 1 and 2 mean 258 characters. This makes the
        // wide header six bytes long, against five for the narrow one.
        header.count = std::uint32_t(bytes[3]) << 8 | bytes[4];
        header.bands = bytes[5];
    } else {
        if (bytes.size() < kNarrowHeader)
            return header;
        header.width = bytes[0];
        header.height = bytes[1];
        header.count = bytes[2];
        header.bands = bytes[3];
        header.first = bytes[4];
    }
    header.valid = true;
    return header;
}

// Bytes of the glyphs of a narrow font: n glyphs of b * w bytes.
std::uint64_t NarrowGlyphBytes(const FontHeader& header)
{
    return std::uint64_t(header.count) * header.bands * header.width;
}

// The font constants of the constants phase.
void AppendFontConstants(std::wstring& out, const std::wstring& name, std::uint32_t width, std::uint32_t height,
                         std::uint32_t first)
{
    // Each value comes from a single header byte, so it fits the 0 to 255 range of USINT.
    const std::pair<const wchar_t*, std::uint32_t> constants[] = {
        {L"_len", width}, {L"_hei", height}, {L"_offs", first}};
    for (const auto& [suffix, value] : constants) {
        out.append(L"\t").append(name).append(suffix).append(L" : USINT := ");
        AppendDecimal(out, value);
        out.append(L";\n");
    }
}

void AppendNameAndPlace(std::wstring& out, const std::wstring& name, const std::wstring& constantDb)
{
    out.append(L"\t").append(name).append(L" ");
    if (!constantDb.empty())
        out.append(L"AT ").append(constantDb).append(L" ");
}

// ": ARRAY[ 0..size-1 ] OF BYTE := size(0); { INIT: "file+offset" }": the font bytes of a font file, which
// follow the font's name in the file.
void AppendFileReference(std::wstring& out, const CPageObjFont& font, std::uint64_t size)
{
    // The size must be at least 1, or the upper bound would wrap to a huge number. Both callers
    // ensure this before they get here.
    out.append(L": ARRAY[ 0..");
    AppendDecimal(out, size - 1);
    out.append(L" ] OF BYTE := ");
    AppendDecimal(out, size);
    out.append(L"(0); { INIT: \"").append(font.GetFileName()).append(L"+");
    // The offset grows with the length of the name: a font named "F1" is read from byte 2 + 9 = 11
    // of its file.
    AppendDecimal(out, font.GetName().size() + 9);
    out.append(L"\" }\n");
}

} // namespace

std::unique_ptr<CFontCoder> CFontCoder::GetFontCoder(const std::wstring& name)
{
    if (name == L"HH")
        return std::make_unique<CFontCoderHH>();
    if (name == L"VH")
        return std::make_unique<CFontCoderVH>();
    return nullptr;
}

// In the source a glyph is b bands of w bytes, each byte a column of pixels with the top one in
// bit 0. In the result it is h rows of whole bytes with the leftmost pixel in the highest bit. The
// caller must have checked that the font is narrow and holds all its glyphs, as the HH coder does,
// since nothing is checked here.
std::vector<std::uint8_t> qe::hmicode::RepackGlyphRows(const std::vector<std::uint8_t>& bytes)
{
    const FontHeader header = ReadHeader(bytes);
    const std::uint32_t w = header.width, h = header.height, b = header.bands;
    const std::uint32_t rowBytes = (w + 7) / 8;
    // A height of 16 in 2 bands gives 8 rows per band. The test for 0 avoids a division by zero
    // when the header names no bands.
    const std::uint32_t rowsPerBand = b ? h / b : 0;
    std::vector<std::uint8_t> rows(std::size_t(header.count) * rowBytes * h, 0);
    std::size_t glyph = kNarrowHeader;
    // The source moves on by b * w bytes per character and the result by rowBytes * h, so the two
    // positions are kept apart.
    for (std::size_t c = 0; c < header.count; ++c, glyph += std::size_t(b) * w) {
        std::uint8_t* out = rows.data() + c * rowBytes * h;
        for (std::uint32_t band = 0; band < b; ++band)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t column = bytes[glyph + band * w + x];
                // With w = 10, h = 16 and b = 2, bit 3 of column 9 in band 1 belongs to row 8 + 3
                // = 11. It lands in byte 11 * 2 + 1 = 23 of the glyph, under mask 0x80 >> 1 =
                // 0x40. A column byte has no more than 8 rows to give, hence the second limit.
                for (std::uint32_t k = 0; k < rowsPerBand && k < 8; ++k)
                    if (column & (1u << k))
                        out[(band * rowsPerBand + k) * rowBytes + x / 8] |= std::uint8_t(0x80u >> (x % 8));
            }
    }
    return rows;
}

// Runs of three or more equal bytes become count(value) and shorter ones are written singly: 0, 0,
// 0, 5, 5 gives "3(0),5,5". The limit counts written items, not bytes, and 0 means no limit.
std::wstring qe::hmicode::FontBytesRunText(const std::vector<std::uint8_t>& bytes, bool lineBreaks, std::size_t limit)
{
    std::wstring text;
    std::size_t items = 0;
    for (std::size_t i = 0; i < bytes.size() && (limit == 0 || items < limit); ++items) {
        // The break goes in front of items 16, 32 and so on, so the text never ends in one and the
        // last character is the comma removed below.
        if (lineBreaks && items > 0 && items % 16 == 0)
            text.append(L"\n\t\t\t\t");
        std::size_t run = 1;
        while (i + run < bytes.size() && bytes[i + run] == bytes[i])
            ++run;
        if (run >= 3) {
            AppendDecimal(text, run);
            text.push_back(L'(');
            AppendDecimal(text, bytes[i]);
            text.append(L"),");
            i += run;
        } else {
            AppendDecimal(text, bytes[i]);
            text.push_back(L',');
            ++i;
        }
    }
    if (!text.empty())
        text.pop_back();
    return text;
}

CoderResult CFontCoderHH::Encode(enuFontGenPhase phase, const CPageObjFont& font, std::wstring& out, bool plkInCode,
                                 const std::wstring& constantDb) const
{
    const std::vector<std::uint8_t>& bytes = font.GetData();
    const FontHeader header = ReadHeader(bytes);
    // Narrow fonts only; the bytes must hold every glyph the header counts.
    if (!header.valid || header.wide || bytes.size() < kNarrowHeader + NarrowGlyphBytes(header))
        return CoderResult::BadData;
    const bool embedded = font.IsEmbedded();
    // An embedded font must not reach this phase, so it is reported as a program error; for other
    // fonts there is nothing to write.
    if (phase == kFontGenGlobals) {
        if (!embedded)
            return CoderResult::Done;
        ProgramError("FontCoder", 318);
        return CoderResult::EmbeddedInGlobals;
    }
    // What the array of an embedded font holds: the font file's bytes, or the glyphs repacked into rows.
    const bool fromFile = font.IsPLK() && plkInCode;
    const std::uint32_t rowBytes = (header.width + 7) / 8;
    // For 96 characters of 10 by 16 pixels in 2 bands, the file form takes 5 + 96 * 2 * 10 = 1925
    // bytes and the row form 96 * 2 * 16 = 3072.
    const std::uint64_t elements =
        fromFile ? kNarrowHeader + NarrowGlyphBytes(header) : std::uint64_t(header.count) * rowBytes * header.height;
    // An empty array has to be refused here, because the bounds below are written as elements - 1,
    // which would wrap for 0.
    if (embedded && elements == 0) {
        if (rowBytes == 0)
            ProgramError("FontCoder", 362);
        return CoderResult::BadData;
    }
    if (phase == kFontGenDeclaration) {
        if (embedded) {
            out.append(font.GetName()).append(L" : ARRAY[ 0..");
            AppendDecimal(out, elements - 1);
            out.append(L" ] OF USINT;\n");
        }
        return CoderResult::Done;
    }
    // The three constants are written whether the font is embedded or not; only the array depends
    // on it.
    AppendFontConstants(out, font.GetName(), header.width, header.height, header.first);
    if (!embedded)
        return CoderResult::Done;
    AppendNameAndPlace(out, font.GetName(), constantDb);
    if (fromFile) {
        AppendFileReference(out, font, elements);
        return CoderResult::Done;
    }
    out.append(L": ARRAY[ 0..");
    AppendDecimal(out, elements - 1);
    out.append(L" ] OF BYTE := ");
    const std::size_t itemsFrom = out.size();
    const std::vector<std::uint8_t> rows = RepackGlyphRows(bytes);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        AppendHexItem(out, rows[i], 2);
        if (i % 8 == 7)
            out.append(L"\n\t\t\t\t");
    }
    // The last item leaves a comma behind, and a line feed with tabs too when the number of items
    // is a multiple of 8; all of it must go before the semicolon.
    TrimItemTail(out, itemsFrom);
    out.append(L";\n");
    return CoderResult::Done;
}

CoderResult CFontCoderVH::Encode(enuFontGenPhase phase, const CPageObjFont& font, std::wstring& out, bool plkInCode,
                                 const std::wstring& constantDb) const
{
    const std::vector<std::uint8_t>& bytes = font.GetData();
    const FontHeader header = ReadHeader(bytes);
    if (!header.valid)
        return CoderResult::BadData;
    // The bytes the font must hold: proportional wide fonts size their glyphs themselves; fixed-width wide
    // ones hold a code (and with a map an offset) and b * w glyph bytes per character; narrow ones 5 header
    // bytes and b * w per character.
    const std::uint64_t glyph = std::uint64_t(header.bands) * header.width;
    std::uint64_t size = 0;
    // With 2 characters, 2 bands and width 8 a glyph has 16 bytes, so kind 254 needs 2 * (16 + 6)
    // + 6 = 50 bytes and kind 0 needs 2 * (16 + 2) + 6 = 42.
    switch (bytes[0]) {
    case 253:
    case 255:
        size = bytes.size();
        break;
    case 254:
        size = std::uint64_t(header.count) * (glyph + 6) + 6;
        break;
    case 0:
        size = std::uint64_t(header.count) * (glyph + 2) + 6;
        break;
    default:
        size = kNarrowHeader + NarrowGlyphBytes(header);
        break;
    }
    // More bytes than needed are accepted. The file reference then declares the computed size,
    // while the array written out in the code holds all the stored bytes.
    if (bytes.size() < size)
        return CoderResult::BadData;
    const bool embedded = font.IsEmbedded();
    if (phase == kFontGenGlobals) {
        if (!embedded)
            return CoderResult::Done;
        ProgramError("FontCoder", 211);
        return CoderResult::EmbeddedInGlobals;
    }
    if (phase == kFontGenDeclaration) {
        if (embedded)
            out.append(font.GetName()).append(L" : UDINT;\n");
        return CoderResult::Done;
    }
    AppendFontConstants(out, font.GetName(), header.width, header.height, header.first);
    // This is the reverse of the HH coder: here an embedded font gets the constants alone, and its
    // declaration is a single UDINT instead of an array.
    if (embedded)
        return CoderResult::Done;
    AppendNameAndPlace(out, font.GetName(), constantDb);
    if (font.IsPLK() && plkInCode) {
        AppendFileReference(out, font, size);
        return CoderResult::Done;
    }
    out.append(L": ARRAY[ 0..");
    // A valid header means at least five bytes, so the upper bound cannot wrap.
    AppendDecimal(out, bytes.size() - 1);
    out.append(L" ] OF BYTE := ").append(FontBytesRunText(bytes, true)).append(L";\n");
    return CoderResult::Done;
}
