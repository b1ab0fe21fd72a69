#pragma once
// Command ids of the text and edit views and their key table. The frame routes the Edit menu's ids (undo,
// redo, clipboard, find, replace, bookmarks) to the active view; the view maps its own keys through the
// table. Keys are virtual-key numbers (qe::WxKeyFromVirtualKey gives the toolkit's).
#include <vector>

enum : int {
    ID_EDIT_DELETE = 37000,
    ID_EDIT_DELETE_BACK = 37001,
    ID_EDIT_DELETE_WORD_BACK = 37002,
    ID_EDIT_TAB = 37003,
    ID_EDIT_UNTAB = 37004,
    ID_EDIT_SWITCH_OVRMODE = 37005,
    ID_EDIT_CHAR_LEFT = 37100, // 37100 ... 37125: movements, odd ids extend the selection
    ID_EDIT_EXT_CHAR_LEFT = 37101,
    ID_EDIT_CHAR_RIGHT = 37102,
    ID_EDIT_EXT_CHAR_RIGHT = 37103,
    ID_EDIT_WORD_LEFT = 37104,
    ID_EDIT_EXT_WORD_LEFT = 37105,
    ID_EDIT_WORD_RIGHT = 37106,
    ID_EDIT_EXT_WORD_RIGHT = 37107,
    ID_EDIT_LINE_UP = 37108,
    ID_EDIT_EXT_LINE_UP = 37109,
    ID_EDIT_LINE_DOWN = 37110,
    ID_EDIT_EXT_LINE_DOWN = 37111,
    ID_EDIT_SCROLL_UP = 37112,
    ID_EDIT_SCROLL_DOWN = 37113,
    ID_EDIT_PAGE_UP = 37114,
    ID_EDIT_EXT_PAGE_UP = 37115,
    ID_EDIT_PAGE_DOWN = 37116,
    ID_EDIT_EXT_PAGE_DOWN = 37117,
    ID_EDIT_LINE_END = 37118,
    ID_EDIT_EXT_LINE_END = 37119,
    ID_EDIT_HOME = 37120,
    ID_EDIT_EXT_HOME = 37121,
    ID_EDIT_TEXT_BEGIN = 37122,
    ID_EDIT_EXT_TEXT_BEGIN = 37123,
    ID_EDIT_TEXT_END = 37124,
    ID_EDIT_EXT_TEXT_END = 37125,
    ID_EDIT_FIND_PREVIOUS = 37126,
    ID_EDIT_TOGGLE_BOOKMARK0 = 37200, // ... 37209
    ID_EDIT_GO_BOOKMARK0 = 37210,     // ... 37219
    ID_EDIT_TOGGLE_BOOKMARK = 37223,
    ID_EDIT_GOTO_NEXT_BOOKMARK = 37224,
    ID_EDIT_GOTO_PREV_BOOKMARK = 37225,
    ID_EDIT_CLEAR_BOOKMARKS = 37226,
    ID_EDIT_INDICATOR_COL = 37900,
    ID_EDIT_INDICATOR_READ = 37901,
    ID_EDIT_INDICATOR_CRLF = 37902,
    ID_EDIT_INDICATOR_POSITION = 37903,
    ID_EDIT_DELETE_LINE = 32957,
    ID_INDICATOR_OVR = 59140,
    ID_EDIT_COPY = 57634,
    ID_EDIT_CUT = 57635,
    ID_EDIT_FIND = 57636,
    ID_EDIT_PASTE = 57637,
    ID_EDIT_REPEAT = 57640,
    ID_EDIT_REPLACE = 57641,
    ID_EDIT_SELECT_ALL = 57642,
    ID_EDIT_UNDO = 57643,
    ID_EDIT_REDO = 57644,
};

// Modifier bits of a key binding.
enum : unsigned { KEYMOD_SHIFT = 1, KEYMOD_CTRL = 2, KEYMOD_ALT = 4 };

// Virtual-key numbers used by the table.
enum : int {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_PRIOR = 0x21,
    VK_NEXT = 0x22,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_INSERT = 0x2D,
    VK_DELETE = 0x2E,
    VK_F2 = 0x71,
    VK_F3 = 0x72,
};

struct KeyBinding {
    int key;            // virtual key; letters and digits as their upper-case character
    unsigned modifiers; // KEYMOD_...
    int command;
};

// The view's key table (the edit view's keys included; Ctrl+Z and Ctrl+Y belong to the frame).
const std::vector<KeyBinding>& TextViewKeyTable();
// The command of a key, or 0.
int CommandOfKey(int key, unsigned modifiers);
