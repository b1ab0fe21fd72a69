#pragma once
// The font coders of the HMI code generator: write a font resource of the page model into the generated
// Structured Text in the target's font format. Both write the font's three constants (character width
// "_len", height "_hei", first code "_offs") in the constants phase; then
// - CFontCoderHH (narrow fonts) writes an embedded font's glyphs repacked into rows: per glyph, row after row,
//   one byte per 8 columns with the leftmost column in bit 7 (the font bytes hold them band by band, one
//   byte per column, as the model reads them: height / bands rows per band, the top row in bit 0);
// - CFontCoderVH writes the bytes of a font that is not embedded as they are, as runs of decimal items.
// A font kept as a font file with "PLK in code" is written as a zero-filled array initialised from the file
// (its font bytes, which start after the name: name length + 9).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeHmiCodegen/BmpCoder.h"

class CPageObjFont;

// The generation phases of fonts: constants, global variables, declaration.
enum enuFontGenPhase { kFontGenConstants = 0, kFontGenGlobals = 1, kFontGenDeclaration = 2 };

class CFontCoder {
public:
    virtual ~CFontCoder() = default;
    // Appends the font's text for the phase to out. BadData when the bytes are shorter than their header
    // says (nothing written); EmbeddedInGlobals for an embedded font in the global variables phase.
    // constantDb, when not empty, places the array (AT).
    virtual CoderResult Encode(enuFontGenPhase phase, const CPageObjFont& font, std::wstring& out, bool plkInCode,
                               const std::wstring& constantDb) const = 0;

    // A new coder for the target's font format name ("HH" or "VH"); null for any other (V2330).
    static std::unique_ptr<CFontCoder> GetFontCoder(const std::wstring& name);
};

class CFontCoderHH : public CFontCoder {
public:
    CoderResult Encode(enuFontGenPhase phase, const CPageObjFont& font, std::wstring& out, bool plkInCode,
                       const std::wstring& constantDb) const override;
};

class CFontCoderVH : public CFontCoder {
public:
    CoderResult Encode(enuFontGenPhase phase, const CPageObjFont& font, std::wstring& out, bool plkInCode,
                       const std::wstring& constantDb) const override;
};

namespace qe::hmicode {
// The font bytes as decimal items, a byte followed by at least two equal ones as one run "count(value)",
// "\n\t\t\t\t" before the items number 16, 32, ...; no comma after the last. At most `limit` items (0: all).
std::wstring FontBytesRunText(const std::vector<std::uint8_t>& bytes, bool lineBreaks, std::size_t limit = 0);
// The glyphs of a narrow font (header w, h, n, b, f) repacked into rows: n glyphs of h rows of ceil(w / 8)
// bytes. The caller checks that the bytes hold 5 + n * b * w.
std::vector<std::uint8_t> RepackGlyphRows(const std::vector<std::uint8_t>& bytes);
} // namespace qe::hmicode
