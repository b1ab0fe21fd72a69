#pragma once
// A picture of a block (its icon or a further image), loaded from a PNG, BMP, ICO, GIF or JPEG file.
#include <cstdint>
#include <string>
#include <vector>

// Decoded pixels, ready for drawing: rows top-down, one 0xAARRGGBB word per pixel.
struct CPlcBitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

class CPlcImage {
public:
    // Load results.
    enum : int { LoadOk = 0, LoadFailed = 1, IconTooLarge = 2, FileTooLarge = 3 };
    static constexpr int MaxIconSide = 100;
    static constexpr std::size_t MaxImageFileSize = 30000;
    // Largest icon file read (an icon file may hold many sizes of the picture).
    static constexpr std::size_t MaxIconFileSize = 64u << 20;
    // Largest picture decoded (width x height), whatever its file size.
    static constexpr std::size_t MaxPixels = 4096u * 4096u;
    // Pixels a picture may claim per byte of its file (run-length, deflate and LZW data of a uniform picture
    // stay far below).
    static constexpr std::size_t MaxPixelsPerByte = 4096;

    explicit CPlcImage(bool icon = false) : m_icon(icon) {}

    // 0 loaded; 1 unreadable or no picture; 2 an icon larger than 100 x 100 pixels;
    // 3 a further picture whose file is larger than 30000 bytes.
    int LoadFromFile(const std::wstring& path);
    // Decodes picture bytes (the name is kept as given).
    int LoadFromMemory(const std::vector<std::uint8_t>& bytes, const std::wstring& name);
    static const wchar_t* GetLoadErrorText(int code);

    // File name of the picture (without folder).
    const std::wstring& GetName() const { return m_name; }
    bool IsIcon() const { return m_icon; }
    bool IsLoaded() const { return m_width > 0; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Icon size: width, then height.
    void GetIconSize(int& width, int& height) const
    {
        width = m_width;
        height = m_height;
    }
    // The file's bytes as read (written back unchanged when a project is saved).
    const std::vector<std::uint8_t>& GetFileData() const { return m_file; }
    const std::vector<std::uint32_t>& GetPixels() const { return m_pixels; }
    // Fills a drawable picture; false when nothing is loaded.
    bool CreateImage(CPlcBitmap& target) const;

private:
    bool DecodeIco(const std::vector<std::uint8_t>& bytes);
    bool DecodeWithStb(const std::uint8_t* data, std::size_t size);

    std::wstring m_name;
    std::vector<std::uint8_t> m_file;
    std::vector<std::uint32_t> m_pixels;
    int m_width = 0;
    int m_height = 0;
    bool m_icon = false;
};
