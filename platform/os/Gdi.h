#pragma once
// The drawing vocabulary of the desktop system: colours, points, rectangles, pens, brushes, fonts and
// bitmaps, with the numbers the drawing code of the windows was written against. Toolkit-free; the drawing
// context (DrawContext.h) selects these objects and draws with them.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qe {
using COLORREF = std::uint32_t; // 0x00BBGGRR
using DWORD = std::uint32_t;

constexpr COLORREF RGB(int r, int g, int b)
{
    return COLORREF(r & 0xFF) | (COLORREF(g & 0xFF) << 8) | (COLORREF(b & 0xFF) << 16);
}
constexpr int GetRValue(COLORREF c)
{
    return int(c & 0xFF);
}
constexpr int GetGValue(COLORREF c)
{
    return int((c >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF c)
{
    return int((c >> 16) & 0xFF);
}

struct CPoint {
    int x = 0;
    int y = 0;
    constexpr CPoint() = default;
    constexpr CPoint(int x_, int y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const CPoint&, const CPoint&) = default;
};

struct CSize {
    int cx = 0;
    int cy = 0;
    constexpr CSize() = default;
    constexpr CSize(int cx_, int cy_) : cx(cx_), cy(cy_) {}
    friend constexpr bool operator==(const CSize&, const CSize&) = default;
};

// Right and bottom are outside the rectangle, as everywhere in the drawing code.
struct CRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    constexpr CRect() = default;
    constexpr CRect(int l, int t, int r, int b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(CPoint topLeft, CSize size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy)
    {}
    constexpr int Width() const { return right - left; }
    constexpr int Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint TopLeft() const { return {left, top}; }
    constexpr CPoint BottomRight() const { return {right, bottom}; }
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool PtInRect(CPoint p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
    void NormalizeRect()
    {
        if (left > right)
            std::swap(left, right);
        if (top > bottom)
            std::swap(top, bottom);
    }
    void OffsetRect(int dx, int dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
    }
    void InflateRect(int dx, int dy)
    {
        left -= dx;
        right += dx;
        top -= dy;
        bottom += dy;
    }
    void DeflateRect(int dx, int dy) { InflateRect(-dx, -dy); }
    // The common part; an empty rectangle (all zero) when there is none.
    static CRect Intersect(const CRect& a, const CRect& b)
    {
        CRect r(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom));
        return r.IsRectEmpty() ? CRect() : r;
    }
    friend constexpr bool operator==(const CRect&, const CRect&) = default;
};

// Pen styles.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_NULL = 5;

class CPen {
public:
    CPen() = default;
    CPen(int style, int width, COLORREF color) : m_style(style), m_width(width), m_color(color) {}
    bool CreatePen(int style, int width, COLORREF color)
    {
        *this = CPen(style, width, color);
        return true;
    }
    int Style() const { return m_style; }
    // Width in logical units; 0 is one device pixel whatever the mapping.
    int Width() const { return m_width; }
    COLORREF Color() const { return m_color; }

private:
    int m_style = PS_SOLID;
    int m_width = 0;
    COLORREF m_color = 0;
};

enum class BrushKind { Solid, Null, Halftone, Hatch };

// Hatch styles: lines of the brush colour every 8 device pixels; between them the context's background colour
// in OPAQUE mode, nothing in TRANSPARENT mode.
inline constexpr int HS_HORIZONTAL = 0; // -----
inline constexpr int HS_VERTICAL = 1;   // |||||
inline constexpr int HS_FDIAGONAL = 2;  // \\\ (down from left to right)
inline constexpr int HS_BDIAGONAL = 3;  // ///// (up from left to right)
inline constexpr int HS_CROSS = 4;      // +++++
inline constexpr int HS_DIAGCROSS = 5;  // xxxxx

// Whether a hatch of the style has a line at the device pixel (the pattern is aligned to the device origin).
constexpr bool HatchInk(int style, int x, int y)
{
    const bool horizontal = (y & 7) == 0, vertical = (x & 7) == 0;
    const bool down = ((x - y) & 7) == 0, up = ((x + y) & 7) == 0;
    switch (style) {
    case HS_HORIZONTAL:
        return horizontal;
    case HS_VERTICAL:
        return vertical;
    case HS_FDIAGONAL:
        return down;
    case HS_BDIAGONAL:
        return up;
    case HS_CROSS:
        return horizontal || vertical;
    case HS_DIAGCROSS:
        return down || up;
    default:
        return false;
    }
}

class CBrush {
public:
    CBrush() = default;
    explicit CBrush(COLORREF color) : m_color(color) {}
    bool CreateSolidBrush(COLORREF color)
    {
        *this = CBrush(color);
        return true;
    }
    // The 50 % grey of alternating black and white pixels, for tracking bands drawn with PATINVERT.
    static CBrush Halftone()
    {
        CBrush b;
        b.m_kind = BrushKind::Halftone;
        return b;
    }
    static CBrush Null()
    {
        CBrush b;
        b.m_kind = BrushKind::Null;
        return b;
    }
    // Lines of the colour in a hatch style (HS_...).
    static CBrush Hatch(int style, COLORREF color)
    {
        CBrush b(color);
        b.m_kind = BrushKind::Hatch;
        b.m_hatch = style;
        return b;
    }
    bool CreateHatchBrush(int style, COLORREF color)
    {
        *this = Hatch(style, color);
        return true;
    }
    BrushKind Kind() const { return m_kind; }
    COLORREF Color() const { return m_color; }
    // The HS_ style of a hatch brush; -1 for the other kinds.
    int HatchStyle() const { return m_hatch; }

private:
    BrushKind m_kind = BrushKind::Solid;
    COLORREF m_color = RGB(255, 255, 255);
    int m_hatch = -1;
};

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

struct LOGFONT {
    // Negative: the character height (em); positive: the cell height (character plus internal leading).
    int lfHeight = 0;
    int lfWidth = 0;
    int lfEscapement = 0;
    int lfOrientation = 0;
    int lfWeight = FW_NORMAL;
    std::uint8_t lfItalic = 0;
    std::uint8_t lfUnderline = 0;
    std::uint8_t lfStrikeOut = 0;
    std::uint8_t lfCharSet = 0;
    std::uint8_t lfOutPrecision = 0;
    std::uint8_t lfClipPrecision = 0;
    std::uint8_t lfQuality = 0;
    std::uint8_t lfPitchAndFamily = 0;
    wchar_t lfFaceName[32] = {};
};

class CDC;

class CFont {
public:
    bool CreateFontIndirect(const LOGFONT& logFont)
    {
        m_logFont = logFont;
        m_created = true;
        return true;
    }
    // Height in tenths of a point, turned into logical units with the context's vertical resolution
    // (the context's LOGPIXELSY; 96 without one).
    bool CreatePointFont(int pointSizeTenths, const std::wstring& face, const CDC* dc = nullptr);
    bool GetLogFont(LOGFONT& logFont) const
    {
        logFont = m_logFont;
        return m_created;
    }
    const LOGFONT& LogFont() const { return m_logFont; }

private:
    LOGFONT m_logFont;
    bool m_created = false;
};

// Pixels of a bitmap or back buffer: one 32-bit word per pixel, 0x00RRGGBB, rows top to bottom without gaps.
struct PixelImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    PixelImage() = default;
    PixelImage(int w, int h, std::uint32_t fill = 0xFFFFFF)
        : width(std::max(w, 0)), height(std::max(h, 0)), pixels(std::size_t(width) * height, fill)
    {}
    std::uint32_t& At(int x, int y) { return pixels[std::size_t(y) * width + x]; }
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * width + x]; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

constexpr std::uint32_t PixelOf(COLORREF c)
{
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | std::uint32_t(GetBValue(c));
}
constexpr COLORREF ColorOfPixel(std::uint32_t p)
{
    return RGB(int(p >> 16), int(p >> 8), int(p));
}

class CBitmap {
public:
    // A white bitmap of the size; the pixels are shared with every context that selects it.
    bool CreateBitmap(int width, int height)
    {
        m_image = std::make_shared<PixelImage>(width, height);
        return width > 0 && height > 0;
    }
    bool CreateCompatibleBitmap(const CDC&, int width, int height) { return CreateBitmap(width, height); }
    CSize GetSize() const { return m_image ? CSize(m_image->width, m_image->height) : CSize(); }
    const std::shared_ptr<PixelImage>& Image() const { return m_image; }

private:
    std::shared_ptr<PixelImage> m_image;
};
} // namespace qe
