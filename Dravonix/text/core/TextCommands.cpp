/*
 * Maps a key press with its modifiers to an editor command id. One table, built on the first call
 * and constant from then on, holds the bindings; the lookup scans it from the front and returns
 * the first exact match, or 0. Several keys may share a command, as Ctrl+C and Ctrl+Insert do for
 * copy.
 */
#include "text/core/TextCommands.h"

const std::vector<KeyBinding>& TextViewKeyTable()
{
    // The lambda runs once, at the first call, so the returned reference stays valid and its
    // content never changes afterwards.
    static const std::vector<KeyBinding> table = [] {
        // Letter keys are written as capitals because Windows virtual-key codes for letters equal
        // the uppercase ASCII codes; a lowercase letter would name a different key.
        std::vector<KeyBinding> t = {
            {VK_LEFT, 0, ID_EDIT_CHAR_LEFT},
            {VK_LEFT, KEYMOD_SHIFT, ID_EDIT_EXT_CHAR_LEFT},
            {VK_RIGHT, 0, ID_EDIT_CHAR_RIGHT},
            {VK_RIGHT, KEYMOD_SHIFT, ID_EDIT_EXT_CHAR_RIGHT},
            {VK_LEFT, KEYMOD_CTRL, ID_EDIT_WORD_LEFT},
            {VK_LEFT, KEYMOD_CTRL | KEYMOD_SHIFT, ID_EDIT_EXT_WORD_LEFT},
            {VK_RIGHT, KEYMOD_CTRL, ID_EDIT_WORD_RIGHT},
            {VK_RIGHT, KEYMOD_CTRL | KEYMOD_SHIFT, ID_EDIT_EXT_WORD_RIGHT},
            {VK_UP, 0, ID_EDIT_LINE_UP},
            {VK_UP, KEYMOD_SHIFT, ID_EDIT_EXT_LINE_UP},
            {VK_DOWN, 0, ID_EDIT_LINE_DOWN},
            {VK_DOWN, KEYMOD_SHIFT, ID_EDIT_EXT_LINE_DOWN},
            {VK_UP, KEYMOD_CTRL, ID_EDIT_SCROLL_UP},
            {VK_DOWN, KEYMOD_CTRL, ID_EDIT_SCROLL_DOWN},
            {VK_PRIOR, 0, ID_EDIT_PAGE_UP},
            {VK_PRIOR, KEYMOD_SHIFT, ID_EDIT_EXT_PAGE_UP},
            {VK_NEXT, 0, ID_EDIT_PAGE_DOWN},
            {VK_NEXT, KEYMOD_SHIFT, ID_EDIT_EXT_PAGE_DOWN},
            {VK_END, 0, ID_EDIT_LINE_END},
            {VK_END, KEYMOD_SHIFT, ID_EDIT_EXT_LINE_END},
            {VK_HOME, 0, ID_EDIT_HOME},
            {VK_HOME, KEYMOD_SHIFT, ID_EDIT_EXT_HOME},
            {VK_HOME, KEYMOD_CTRL, ID_EDIT_TEXT_BEGIN},
            {VK_HOME, KEYMOD_CTRL | KEYMOD_SHIFT, ID_EDIT_EXT_TEXT_BEGIN},
            {VK_END, KEYMOD_CTRL, ID_EDIT_TEXT_END},
            {VK_END, KEYMOD_CTRL | KEYMOD_SHIFT, ID_EDIT_EXT_TEXT_END},
            {VK_F2, KEYMOD_CTRL, ID_EDIT_TOGGLE_BOOKMARK},
            {VK_F2, 0, ID_EDIT_GOTO_NEXT_BOOKMARK},
            {VK_F2, KEYMOD_SHIFT, ID_EDIT_GOTO_PREV_BOOKMARK},
            {VK_F2, KEYMOD_CTRL | KEYMOD_SHIFT, ID_EDIT_CLEAR_BOOKMARKS},
            {'C', KEYMOD_CTRL, ID_EDIT_COPY},
            {VK_INSERT, KEYMOD_CTRL, ID_EDIT_COPY},
            {'A', KEYMOD_CTRL, ID_EDIT_SELECT_ALL},
            {'F', KEYMOD_CTRL, ID_EDIT_FIND},
            {VK_F3, 0, ID_EDIT_REPEAT},
            {VK_F3, KEYMOD_SHIFT, ID_EDIT_FIND_PREVIOUS},
            {'H', KEYMOD_CTRL, ID_EDIT_REPLACE},
            {'V', KEYMOD_CTRL, ID_EDIT_PASTE},
            {VK_INSERT, KEYMOD_SHIFT, ID_EDIT_PASTE},
            {'X', KEYMOD_CTRL, ID_EDIT_CUT},
            {VK_DELETE, KEYMOD_SHIFT, ID_EDIT_CUT},
            {VK_BACK, KEYMOD_ALT, ID_EDIT_UNDO},
            {VK_DELETE, 0, ID_EDIT_DELETE},
            {VK_BACK, 0, ID_EDIT_DELETE_BACK},
            {VK_BACK, KEYMOD_CTRL, ID_EDIT_DELETE_WORD_BACK},
            {VK_TAB, 0, ID_EDIT_TAB},
            {VK_TAB, KEYMOD_SHIFT, ID_EDIT_UNTAB},
            {VK_INSERT, 0, ID_EDIT_SWITCH_OVRMODE},
        };
        // Digit key codes equal their ASCII characters, so n = 3 binds Ctrl+3 to
        // ID_EDIT_TOGGLE_BOOKMARK0 + 3 and Alt+3 to ID_EDIT_GO_BOOKMARK0 + 3. Both id ranges must
        // therefore stay ten consecutive values in digit order.
        for (int n = 0; n < 10; ++n) {
            t.push_back({'0' + n, KEYMOD_CTRL, ID_EDIT_TOGGLE_BOOKMARK0 + n});
            t.push_back({'0' + n, KEYMOD_ALT, ID_EDIT_GO_BOOKMARK0 + n});
        }
        return t;
    }();
    return table;
}

// Modifiers must match exactly, not as a subset: Ctrl+Shift+C yields 0 although Ctrl+C is bound.
// If a pair were entered twice, the earlier entry would win.
int CommandOfKey(int key, unsigned modifiers)
{
    for (const KeyBinding& binding : TextViewKeyTable())
        if (binding.key == key && binding.modifiers == modifiers)
            return binding.command;
    // Zero means no binding, so no command in the table may have the id 0.
    return 0;
}
