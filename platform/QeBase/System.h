#pragma once
// Odds and ends of the desktop the program runs on.
#include <string>

class CSystem {
public:
    // Virtual key numbers the callers ask about.
    static constexpr int VK_SHIFT = 0x10;
    static constexpr int VK_CONTROL = 0x11;
    static constexpr int VK_MENU = 0x12;

    // Today's date in the user's locale (LC_TIME): the short form ("%x") or, with longFormat, the long
    // form with week day and month name.
    static std::wstring GetUserDateString(bool longFormat = false);
    // Whether the key is held down now. The support library has no window system to ask, so it answers
    // false; the GUI layer installs a query that knows (SetKeyStateQuery).
    static bool IsKeyPressed(int virtualKey);
    using KeyStateQuery = bool (*)(int virtualKey);
    static void SetKeyStateQuery(KeyStateQuery query);
    // The processors this program may run on (at least 1): those of its affinity (taskset, a container's cpuset), not
    // all the machine has; a program that took threads for all of them on a few waited for the system to run them
    // in turns.
    static int UsableProcessors();
    // Scaling is the toolkit's business here: nothing to declare.
    static bool SetProcessDPIAwareness(int /*awareness*/) { return true; }
};
