/*
 * Reads the colours of a style file and keeps them for the user interface. LoadColorScheme comes
 * first: it fills the scheme and remembers the file, which ApplyToolbarColors then reads for one
 * toolbar at a time. ToolbarOf returns only what was applied since the last load.
 */
#include "Dravonix/shell/core/ThemeStyle.h"

#include <cwchar>

#include "os/Profile.h"

namespace theme {

// Reads three decimal numbers parted by commas, with blanks allowed around them. The value is
// written only on success, so a caller's default survives a malformed text.
bool ParseColour(const std::wstring& text, Colour& value)
{
    unsigned channels[3] = {};
    const wchar_t* at = text.c_str();
    for (int i = 0; i < 3; ++i) {
        while (*at == L' ' || *at == L'\t')
            ++at;
        // Needed because wcstoul would accept a sign, and would return 0 where there is no number.
        if (!std::iswdigit(*at))
            return false;
        wchar_t* end = nullptr;
        channels[i] = static_cast<unsigned>(std::wcstoul(at, &end, 10));
        at = end;
        while (*at == L' ' || *at == L'\t')
            ++at;
        if (i < 2) {
            if (*at != L',')
                return false;
            ++at;
        }
    }
    value = Rgb(channels[0], channels[1], channels[2]);
    return true;
}

Colour Lighten(Colour colour, double f)
{
    if (f > 1.0)
        return colour;
    // Moves each channel towards 255 by the share f, cutting off the fraction: 100 with f 0.35
    // gives 155 * 0.35 + 100 = 154.25, so 154. With f at 0 the colour stays, at 1 it is white.
    auto channel = [f](unsigned c) { return static_cast<unsigned>((255.0 - c) * f + c); };
    return Rgb(channel(Red(colour)), channel(Green(colour)), channel(Blue(colour)));
}

void CThemeStyle::LoadColorScheme(const std::filesystem::path& styleFile)
{
    // Everything is reset first, so nothing of an earlier style shows through. A missing file
    // leaves the defaults and an empty m_file, which makes ApplyToolbarColors return false.
    m_scheme = ColourScheme();
    m_toolbars.clear();
    m_file.clear();
    if (std::filesystem::exists(styleFile)) {
        m_file = styleFile;
        qe::Profile ini(styleFile);
        struct Key {
            const wchar_t* name;
            Colour ColourScheme::*member;
        };
        static const Key kKeys[] = {
            {L"TAB_BKG_COL", &ColourScheme::tabBackground},
            {L"TAB_TEXT_COL", &ColourScheme::tabText},
            {L"TAB_SEL_TEXT_COL", &ColourScheme::tabSelectedText},
            {L"TAB_SPLITTER_BKG_COL", &ColourScheme::tabSplitterBackground},
            {L"COMMANDBAR_BKG_COL", &ColourScheme::commandBarBackground},
            {L"MENU_BKG_COL_SELECTED", &ColourScheme::menuSelected},
            {L"MENU_BKG_COL", &ColourScheme::menuBackground},
            {L"MENU_BORDER_COL", &ColourScheme::menuBorder},
            {L"MENU_INACTIVE_TEXT_COL", &ColourScheme::menuInactiveText},
            {L"PANE_BKG_COL", &ColourScheme::paneBackground},
            {L"PANE_BKG_COL_SELECTED", &ColourScheme::paneSelected},
            {L"PANE_TEXT_COL_SELECTED", &ColourScheme::paneSelectedText},
        };
        for (const Key& key : kKeys)
            if (ini.HasKey(L"COLORS", key.name))
                ParseColour(ini.GetString(L"COLORS", key.name), m_scheme.*key.member);
        m_scheme.paint = static_cast<int>(ini.GetInt(L"THEME", L"paint", -1));
        m_scheme.dockingPane = static_cast<int>(ini.GetInt(L"THEME", L"dockingPane", -1));
        m_scheme.tabColor = static_cast<int>(ini.GetInt(L"THEME", L"tabColor", -1));
        m_scheme.tabAppearance = static_cast<int>(ini.GetInt(L"THEME", L"tabAppearance", -1));
    }
    // Derived after the file is read, so they follow its colours, or the defaults without a file.
    m_scheme.checkedFill = Lighten(m_scheme.menuSelected, 0.35);
    m_scheme.paneSecondColour = Lighten(m_scheme.paneSelected, 0.5);
}

bool CThemeStyle::ApplyToolbarColors(const std::wstring& name)
{
    if (m_file.empty())
        return false;
    qe::Profile ini(m_file);
    const std::wstring section = L"ToolBar_" + name;
    const std::vector<std::wstring> keys = ini.KeyNames(section);
    if (keys.empty())
        return false;
    ToolbarColours colours;
    // A missing or malformed key leaves the field at its default.
    auto read = [&](const wchar_t* key, std::int64_t& out) {
        Colour value = 0;
        if (ini.HasKey(section, key) && ParseColour(ini.GetString(section, key), value))
            out = value;
    };
    read(L"BACK_COL", colours.back);
    read(L"SEL_COL", colours.selected);
    read(L"HOVER_COL", colours.hover);
    read(L"TEXT_COL", colours.text);
    read(L"TEXT_SEL_COL", colours.selectedText);
    // The key's presence alone decides; its value is not read.
    colours.underline = ini.HasKey(section, L"TEXT_SEL_UNDERLINE");
    m_toolbars[name] = colours;
    return true;
}

// The pointer leads into m_toolbars and must not be kept across LoadColorScheme, which clears it.
const ToolbarColours* CThemeStyle::ToolbarOf(const std::wstring& name) const
{
    const auto it = m_toolbars.find(name);
    return it == m_toolbars.end() ? nullptr : &it->second;
}

} // namespace theme
