/*
 * Fills a style table from an ini file on top of the values it already holds. StyleFilePath gives
 * the location, TheDesignerStyle the shared table, and a caller passes both to ReadStyleFile.
 * There a static list ties key names to colour members, so one loop handles the colours.
 */
#include "SkevoraStudio/shell/core/DesignerStyle.h"

#include <system_error>

#include "os/Profile.h"
#include "os/Utf8.h"

namespace skevora {
namespace {
// A value as the system's profile-string reader gives it: a buffer of 260 characters, its terminator included.
constexpr std::size_t kMaxValueChars = 259;

struct ColourKey {
    const wchar_t* name;
    theme::Colour DesignerStyle::*member;
};
// A new colour setting needs a row here besides its member in DesignerStyle; the reading loop then
// picks it up.
constexpr ColourKey kColourKeys[] = {
    {L"TAB_BKG_COL", &DesignerStyle::tabBackground},
    {L"TAB_TEXT_COL", &DesignerStyle::tabText},
    {L"TAB_SEL_TEXT_COL", &DesignerStyle::tabSelectedText},
    {L"TAB_SPLITTER_BKG_COL", &DesignerStyle::tabSplitterBackground},
    {L"COMMANDBAR_BKG_COL", &DesignerStyle::commandBarBackground},
    {L"MENU_BKG_COL_SELECTED", &DesignerStyle::menuSelected},
    {L"MENU_BKG_COL", &DesignerStyle::menuBackground},
    {L"MENU_BORDER_COL", &DesignerStyle::menuBorder},
    {L"MENU_INACTIVE_TEXT_COL", &DesignerStyle::menuInactiveText},
    {L"PANE_BKG_COL", &DesignerStyle::paneBackground},
    {L"PANE_BKG_COL_SELECTED", &DesignerStyle::paneSelected},
    {L"PANE_TEXT_COL_SELECTED", &DesignerStyle::paneSelectedText},
};
} // namespace

DesignerStyle& TheDesignerStyle()
{
    // Built with the defaults on the first call; later readings show through references taken
    // earlier.
    static DesignerStyle style;
    return style;
}

std::filesystem::path StyleFilePath(const std::wstring& programFolder)
{
    return qe::PathFromWide(programFolder) / "Styles" / "style.ini";
}

void ReadStyleFile(const std::filesystem::path& file, DesignerStyle& style)
{
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) {
        qe::Profile ini(file);
        auto value = [&](const wchar_t* section, const wchar_t* key) {
            return ini.GetString(section, key).substr(0, kMaxValueChars);
        };
        // The key test leaves the colour of an earlier reading in place when this file does not
        // name it.
        for (const ColourKey& key : kColourKeys)
            if (ini.HasKey(L"COLORS", key.name))
                theme::ParseColour(value(L"COLORS", key.name), style.*key.member);
        if (ini.HasKey(L"SKIN", L"name"))
            style.skinName = value(L"SKIN", L"name");
        if (ini.HasKey(L"SKIN", L"colorscheme"))
            style.colorScheme = value(L"SKIN", L"colorscheme");
    }
    // Runs even without a file, so it follows whatever menuSelected now holds: 246,193,149 gives
    // 249,214,186.
    style.lightSelection = theme::Lighten(style.menuSelected, 0.35);
}

} // namespace skevora
