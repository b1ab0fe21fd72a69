#pragma once
// Scroll bars of a scrolled window. The desktop's default scroll bars overlay the content and show only while
// the window scrolls, so a window whose content overflows in one direction only (a list of columns) gives no
// sign of it: such a window can ask for scroll bars that stand beside the content while there is more to see.
class wxWindow;

namespace qe {
// The window's scroll bars take their own room and stay shown while the content overflows. False when the
// toolkit has no such choice for the window (it then keeps its default scroll bars).
bool ShowStandingScrollbars(wxWindow& window);
} // namespace qe
