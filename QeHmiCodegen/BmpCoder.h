#pragma once
// The bitmap coder of the HMI code generator: writes a bitmap resource of the page model as a constant array
// of the generated Structured Text, in the target's bitmap format, and says how many bytes that array takes
// (the size the generator announces to a remote display). The generator asks the factory for the coder of
// the target definition's bitmap format while it is configured and calls it while it writes the bitmaps.
//
// The array holds the bitmap's header (width, height, transparent colour, optionally the colour depth, each
// one 32-bit little-endian value) and its pixels as the model keeps them (blue in the high bits), each
// through the colour set's pixel code once more, in elements of the set's pixel size: BYTE, WORD or DWORD.
// 1-bit pixels are packed 8 to a byte, the first pixel in the lowest bit, rows not padded, as the bitmap
// files carry them. Pixels are written one by one or as runs of equal values.
#include <cstdint>
#include <memory>
#include <string>

class CBitmapColorsetMng;
class CPageObjBitmap;

// The generation phases of bitmaps: constants, global variables, declaration.
enum enuBmpGenPhase { kBmpGenConstants = 0, kBmpGenGlobals = 1, kBmpGenDeclaration = 2 };

// What a coder answers. The generator reports BadData as V2316 and EmbeddedInGlobals as V2318.
enum class CoderResult {
    Done = 0,
    BadData = 1,           // the data does not match its header (or the colour set)
    NoColorset = 2,        // the coder has no colour set manager
    EmbeddedInGlobals = 3, // an embedded font reached the global variables phase
};

class CBmpCoder {
public:
    // The manager is not owned; it must outlive the coder.
    explicit CBmpCoder(const CBitmapColorsetMng* manager) : m_manager(manager) {}
    virtual ~CBmpCoder() = default;

    // Appends the bitmap's array to out. fullInCode false: a zero-filled array initialised from the bitmap
    // file ("name.plk" from byte 12); plainInCode: every pixel an item of its own, else runs; withColourDepth:
    // the header carries the colour depth. constantDb, when not empty, places the array (AT).
    virtual CoderResult Encode(enuBmpGenPhase phase, const CPageObjBitmap& bitmap, std::wstring& out, bool fullInCode,
                               bool plainInCode, bool withColourDepth, const std::wstring& constantDb) const = 0;
    // Bytes of the bitmap's array; 0 (after a program error) for a colour depth other than 1, 8, 15, 16, 24.
    virtual std::uint64_t GetDataSize(const CPageObjBitmap& bitmap, bool withColourDepth) const = 0;

    // A new coder for the target's bitmap format name ("" or "KALVANI": CBmpCoderDefault) bound to the
    // manager; null for any other name or without a manager (the generator reports V2331).
    static std::unique_ptr<CBmpCoder> GetBmpCoder(const std::wstring& name, const CBitmapColorsetMng* manager);

    const CBitmapColorsetMng* GetColorsetMng() const { return m_manager; }

protected:
    const CBitmapColorsetMng* m_manager;
};

class CBmpCoderDefault : public CBmpCoder {
public:
    using CBmpCoder::CBmpCoder;

    CoderResult Encode(enuBmpGenPhase phase, const CPageObjBitmap& bitmap, std::wstring& out, bool fullInCode,
                       bool plainInCode, bool withColourDepth, const std::wstring& constantDb) const override;
    std::uint64_t GetDataSize(const CPageObjBitmap& bitmap, bool withColourDepth) const override;
};
