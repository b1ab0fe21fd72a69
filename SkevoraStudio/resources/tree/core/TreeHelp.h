#pragma once
// The help topics of the project tree and its dialogs: F1 (or the window manager's context help) asks the
// application's help for the number of the window: a control's is 0x50000 plus its control id, a dialog's 0x20000
// plus its dialog resource. doc/manual/helpitems.xml maps each number to its place in the manual.
#include <cstdint>

namespace skevora {

inline constexpr std::uint32_t kHelpControlBase = 0x50000;
inline constexpr std::uint32_t kHelpDialogBase = 0x20000;

// The tree's control id (the project pane's content).
inline constexpr int kPrjTreeControlId = 1004;

// The dialogs the tree opens, by their resources.
enum TreeDialogResource : int {
    IDD_IMPORT_BMP = 5192,    // "Import bitmap into project"
    IDD_OBJ_BROWSER = 5212,   // "Object browser"
    IDD_SHOW_TEXT = 5213,     // the text shown (an overwrite question, a description)
    IDD_TEMPLATES_LIST = 5214, // "Template list"
    IDD_LANGUAGE_LIST = 5256, // the language list
    IDD_REPLACE_FONT = 5258,  // "Replace font"
    IDD_RENAME_PAGE = 5699,   // "Rename page"
};

constexpr std::uint32_t ControlHelpId(int controlId)
{
    return kHelpControlBase + static_cast<std::uint32_t>(controlId);
}

constexpr std::uint32_t DialogHelpId(int dialogResource)
{
    return kHelpDialogBase + static_cast<std::uint32_t>(dialogResource);
}

inline constexpr std::uint32_t kPrjTreeHelpId = ControlHelpId(kPrjTreeControlId);

} // namespace skevora
