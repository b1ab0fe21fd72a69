#pragma once
// What the dialog "Import bitmap into project" (CDlgImportBmp) does, without a toolkit: an image file read into
// 32-bit pixels, its conversion to the target's bitmap colour set, the bitmap's proposed name, the transparency colour
// picked on the converted image, and the pixel array handed to the page manager. The dialog's window
// (gui/DlgImportBmp.h) shows the two images and forwards the user's clicks here.
//
// Pixel words: red in the low byte, then green and blue; the top byte holds the pixel's alpha. An image "has alpha"
// when it was read with an alpha channel and at least one pixel's alpha is not 0 (an all-zero alpha is no alpha).
// Files larger than 64 MiB or images of more than 16 Mi pixels are refused.
#include <cstdint>
#include <string>
#include <vector>

class CPageManager;

namespace skevora {

class CBitmapImage {
public:
    // Reads PNG, BMP, GIF, JPEG, TGA; false (and no image) when the file cannot be read.
    bool Load(const std::wstring& path);
    bool IsNull() const { return m_width == 0 || m_height == 0; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool HasAlpha() const { return m_hasAlpha; }
    // The window's alpha mode: the image has alpha and the target takes it.
    bool AlphaMode() const { return m_hasAlpha && m_alphaSupported; }
    void SetAlphaSupported(bool supported) { m_alphaSupported = supported; }
    // -1 outside the image or without one; in alpha mode with the pixel's alpha in the top byte.
    std::int64_t GetPixel(int x, int y) const;
    void SetPixel(int x, int y, std::uint32_t value);
    // The stored words, row by row from the top.
    const std::vector<std::uint32_t>& Pixels() const { return m_pixels; }
    // A copy of another image's size and alpha state (the converted image).
    void CopyShape(const CBitmapImage& other);

private:
    int m_width = 0;
    int m_height = 0;
    bool m_hasAlpha = false;
    bool m_alphaSupported = false;
    std::vector<std::uint32_t> m_pixels;
};

// The result of Import.
enum class BitmapImportResult {
    Imported,
    NoPageManager,
    NoImage,     // refused: nothing was loaded
    EmptyName,   // "Invalid or empty bitmap symbol name" with the error icon
    InvalidName, // the same text with the exclamation icon
    BadArray,    // an internal error
    Refused,     // the page manager refused (existing name or file)
};

class CBitmapImportModel {
public:
    explicit CBitmapImportModel(CPageManager* manager = nullptr);

    // Loads the file into the source image and converts it; the name becomes "Bmp" and the file's title. False
    // (nothing changed) without a page manager, an unknown colour set, or a file that cannot be read.
    bool LoadFile(const std::wstring& path);
    const CBitmapImage& Source() const { return m_source; }
    const CBitmapImage& Converted() const { return m_converted; }
    // Whether the transparency colour controls show (false: "Alpha channel transparency").
    bool ShowsTransparencyColour() const;
    // A click at the image point of the converted image: picks the colour when picking applies; true when picked.
    bool PickAt(int x, int y);
    // "Reset Transp.".
    void ResetTransparency();
    std::uint32_t Transparency() const { return m_transparency; }
    // "0x%02X" of red, green and blue of the picked colour; "n/a" without one.
    std::wstring RedText() const;
    std::wstring GreenText() const;
    std::wstring BlueText() const;
    // The array of the page manager: width, height, transparency word, 24, the pixels.
    std::vector<std::uint32_t> BuildPixels() const;
    std::wstring name;
    BitmapImportResult Import();

private:
    bool AlphaOnTarget() const;
    std::wstring ChannelText(int shift) const;

    CPageManager* m_manager = nullptr;
    CBitmapImage m_source;
    CBitmapImage m_converted;
    std::uint32_t m_transparency = 0;
    bool m_alphaSupported = false;
    bool m_depthOptimisation = false;
};

} // namespace skevora
