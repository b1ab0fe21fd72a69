#pragma once
// The designer's look: the colour table its style file sets ("Styles/style.ini" in the program folder, section
// "COLORS" with "r,g,b" values; section "SKIN" naming a skin and its colour scheme) and the colour derived from it.
// One table for the process, built with the defaults when the library is loaded; each reading of a style file
// changes only what that file names. The plug-in's tab, caption and bar painting read it.
#include <filesystem>
#include <string>

#include "Dravonix/shell/core/ThemeStyle.h"

namespace skevora {

struct DesignerStyle {
    theme::Colour tabBackground = theme::Rgb(202, 206, 211);         // TAB_BKG_COL: unselected pane tabs
    theme::Colour tabText = theme::Rgb(0, 0, 0);                      // TAB_TEXT_COL
    theme::Colour tabSelectedText = theme::Rgb(0, 0, 0);              // TAB_SEL_TEXT_COL
    theme::Colour tabSplitterBackground = theme::Rgb(234, 237, 239);  // TAB_SPLITTER_BKG_COL
    theme::Colour commandBarBackground = theme::Rgb(234, 237, 239);   // COMMANDBAR_BKG_COL
    theme::Colour menuSelected = theme::Rgb(246, 193, 149);           // MENU_BKG_COL_SELECTED
    theme::Colour menuBackground = theme::Rgb(235, 237, 240);         // MENU_BKG_COL
    theme::Colour menuBorder = theme::Rgb(0, 0, 0);                   // MENU_BORDER_COL
    theme::Colour menuInactiveText = theme::Rgb(128, 128, 128);       // MENU_INACTIVE_TEXT_COL
    theme::Colour paneBackground = theme::Rgb(202, 206, 211);         // PANE_BKG_COL: inactive pane caption
    theme::Colour paneSelected = theme::Rgb(246, 193, 149);           // PANE_BKG_COL_SELECTED: active caption
    theme::Colour paneSelectedText = theme::Rgb(255, 255, 255);       // PANE_TEXT_COL_SELECTED
    std::wstring skinName;    // SKIN "name": a skin file in the "Styles" folder; empty: none
    std::wstring colorScheme; // SKIN "colorscheme"
    // menuSelected moved 35 % of the way to white in each channel (truncated): pressed and checked controls.
    theme::Colour lightSelection = theme::Lighten(theme::Rgb(246, 193, 149), 0.35);
};

// The process's table.
DesignerStyle& TheDesignerStyle();
// "<program folder>/Styles/style.ini".
std::filesystem::path StyleFilePath(const std::wstring& programFolder);
// Reads the file into the table: each key present replaces its value (a colour with fewer than three numbers, or
// any other malformed one, is ignored; a fourth number and beyond are ignored; each number keeps its low 8 bits;
// a value is read up to 259 characters). Absent keys, sections and files change nothing. Afterwards the light
// selection colour is computed again.
void ReadStyleFile(const std::filesystem::path& file, DesignerStyle& style);

} // namespace skevora
