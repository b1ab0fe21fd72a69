#pragma once
// The texts of the text editors by their numbers (undo descriptions, menu texts, messages), translated by
// the loaded dictionary when it has a translation.
#include <string>

enum : int {
    IDS_CANNOT_FIND_STRING = 8606, // "Cannot find string \"%s\""
    IDS_MENU_UNDO_FORMAT = 8615,
    IDS_MENU_REDO_FORMAT = 8616,
    IDS_MENU_UNDO_DEFAULT = 8617,
    IDS_MENU_REDO_DEFAULT = 8618,
    IDS_EDITOP_UNKNOWN = 8619, // 8619 ... 8629: the undo action descriptions
    IDS_SAVE_CHANGES = 1494,   // "Save changes to '%s' ?"
    IDS_NO_SYMBOLS = 1553,
    IDS_DEVICE_DISCONNECTED = 1874,
    IDS_ACTION_MULTIPLE_STEPS = 1782,
};

// The text of the number, translated; empty for an unknown number.
std::wstring LoadTextString(int id);
// The text with "%s" replaced by the argument.
std::wstring FormatTextString(int id, const std::wstring& argument);
