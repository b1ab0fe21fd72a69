/*
 * Translates between virtual-key numbers and wx key codes in both directions, by arithmetic for
 * the contiguous runs (digits, letters, numpad digits, function keys) and through one shared table
 * for the scattered keys. Either direction answers 0 when no run, special case or table entry
 * matches. The installed state query translates first and asks wx only for a nonzero code, so a
 * key missing here reads as not held.
 */
#include "os/gui/Keys.h"

#include <wx/defs.h>
#include <wx/utils.h>

#include "QeBase/System.h"

namespace qe {
namespace {
struct KeyPair {
    int vk;
    int wx;
};
// Letters and digits share their numbers ('A' 0x41, '0' 0x30); ranges follow the table.
constexpr KeyPair kKeys[] = {
    {0x08, WXK_BACK},
    {0x09, WXK_TAB},
    {0x0D, WXK_RETURN},
    {0x10, WXK_SHIFT},
    {0x11, WXK_CONTROL},
    {0x12, WXK_ALT},
    {0x13, WXK_PAUSE},
    {0x14, WXK_CAPITAL},
    {0x1B, WXK_ESCAPE},
    {0x20, WXK_SPACE},
    {0x21, WXK_PAGEUP},
    {0x22, WXK_PAGEDOWN},
    {0x23, WXK_END},
    {0x24, WXK_HOME},
    {0x25, WXK_LEFT},
    {0x26, WXK_UP},
    {0x27, WXK_RIGHT},
    {0x28, WXK_DOWN},
    {0x2C, WXK_SNAPSHOT},
    {0x2D, WXK_INSERT},
    {0x2E, WXK_DELETE},
    {0x5D, WXK_MENU},
    {0x6A, WXK_NUMPAD_MULTIPLY},
    {0x6B, WXK_NUMPAD_ADD},
    {0x6D, WXK_NUMPAD_SUBTRACT},
    {0x6E, WXK_NUMPAD_DECIMAL},
    {0x6F, WXK_NUMPAD_DIVIDE},
    {0x90, WXK_NUMLOCK},
    {0x91, WXK_SCROLL},
};
constexpr int kVkNumpad0 = 0x60, kVkF1 = 0x70, kFunctionKeys = 24;

bool QueryKeyState(int virtualKey)
{
    const int key = WxKeyFromVirtualKey(virtualKey);
    // wxGetKeyState knows no mouse buttons and asserts on some codes; those are not held.
    return key != 0 && key != WXK_CAPITAL && key != WXK_NUMLOCK && key != WXK_SCROLL &&
           wxGetKeyState(static_cast<wxKeyCode>(key));
}
} // namespace

int WxKeyFromVirtualKey(int vk)
{
    if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z'))
        return vk;
    if (vk >= kVkNumpad0 && vk < kVkNumpad0 + 10)
        return WXK_NUMPAD0 + (vk - kVkNumpad0);
    // The run is 0x70 to 0x87: 0x74 lies 4 past the start and gives WXK_F1 + 4, which is F5.
    if (vk >= kVkF1 && vk < kVkF1 + kFunctionKeys)
        return WXK_F1 + (vk - kVkF1);
    for (const KeyPair& k : kKeys)
        if (k.vk == vk)
            return k.wx;
    return 0;
}

int VirtualKeyFromWxKey(int key)
{
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return key;
    // Lower case must be folded: 'q' is 0x71, which as a virtual key would mean F2; the result is
    // 'Q', 0x51.
    if (key >= 'a' && key <= 'z')
        return key - 'a' + 'A';
    if (key >= WXK_NUMPAD0 && key <= WXK_NUMPAD9)
        return kVkNumpad0 + (key - WXK_NUMPAD0);
    if (key >= WXK_F1 && key < WXK_F1 + kFunctionKeys)
        return kVkF1 + (key - WXK_F1);
    // Shares 0x0D with Return, so translating back gives WXK_RETURN, not the numpad key.
    if (key == WXK_NUMPAD_ENTER)
        return 0x0D;
    if (key == WXK_RAW_CONTROL)
        return 0x11;
    for (const KeyPair& k : kKeys)
        if (k.wx == key)
            return k.vk;
    return 0;
}

void InstallKeyStateQuery()
{
    CSystem::SetKeyStateQuery(&QueryKeyState);
}
} // namespace qe
