#pragma once
// The light look's colours: the scheme read from the styles folder's "style.ini" (section COLORS, values
// "r,g,b"), the colours derived from it, the THEME numbers (-1: our own painting) and the per-toolbar colour
// sections "ToolBar_<name>". No toolkit: the frame's AUI arts paint with these values. SKIN is not used.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace theme {

using Colour = std::uint32_t; // red in the low byte, as COLORREF
constexpr Colour Rgb(unsigned r, unsigned g, unsigned b)
{
    return Colour(r & 0xFF) | Colour(g & 0xFF) << 8 | Colour(b & 0xFF) << 16;
}
inline constexpr unsigned Red(Colour c) { return c & 0xFF; }
inline constexpr unsigned Green(Colour c) { return c >> 8 & 0xFF; }
inline constexpr unsigned Blue(Colour c) { return c >> 16 & 0xFF; }
inline constexpr std::int64_t kNoColour = -1;

// "r,g,b" (decimal, base 10): true and the value set when the text has at least three numbers (the first three
// count); false and the value unchanged otherwise.
bool ParseColour(const std::wstring& text, Colour& value);
// Each channel c moved to (255 - c) * f + c, truncated; f above 1 leaves the colour as it is.
Colour Lighten(Colour colour, double f);

struct ColourScheme {
    Colour tabBackground = Rgb(222, 227, 241);
    Colour tabText = Rgb(0, 0, 0);
    Colour tabSelectedText = Rgb(0, 0, 0);
    Colour tabSplitterBackground = Rgb(209, 214, 227);
    Colour commandBarBackground = Rgb(214, 219, 233);
    Colour menuSelected = Rgb(2, 145, 207);
    Colour menuBackground = Rgb(240, 245, 255);
    Colour menuBorder = Rgb(204, 206, 219);
    Colour menuInactiveText = Rgb(128, 128, 128);
    Colour paneBackground = Rgb(204, 206, 219);
    Colour paneSelected = Rgb(2, 145, 207);
    Colour paneSelectedText = Rgb(255, 255, 255);
    // Derived after reading.
    Colour checkedFill = 0;       // menuSelected lightened by 0.35
    Colour paneSecondColour = 0;  // paneSelected lightened by 0.5
    // THEME: -1 paints with our own arts; another number picks a built-in look.
    int paint = -1, dockingPane = -1, tabColor = -1, tabAppearance = -1;
};

struct ToolbarColours {
    std::int64_t back = kNoColour, selected = kNoColour, hover = kNoColour, text = kNoColour,
                 selectedText = kNoColour;
    bool underline = false; // TEXT_SEL_UNDERLINE present, whatever its value
};

class CThemeStyle {
public:
    // The defaults, then the file's values; the derived colours computed. A missing file keeps the defaults.
    void LoadColorScheme(const std::filesystem::path& styleFile);
    const ColourScheme& Scheme() const { return m_scheme; }
    // The toolbar's section "ToolBar_<name>" read and kept for it; false when no style file was read or it has
    // no such section (the toolbar is painted with the scheme).
    bool ApplyToolbarColors(const std::wstring& name);
    const ToolbarColours* ToolbarOf(const std::wstring& name) const;

private:
    ColourScheme m_scheme;
    std::filesystem::path m_file;
    std::map<std::wstring, ToolbarColours> m_toolbars;
};

} // namespace theme
