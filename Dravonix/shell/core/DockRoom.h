#pragma once
// The editors' room in a small frame. The docking panes keep the sizes their docks were given (by default, by
// the user's dragging, by the stored layout); in a frame made small (800x600) the rows above and below the
// editors, or the columns beside them, can then take all of its room. ShrinkDocks makes the docks of a layout
// (the AUI perspective text the frame saves) smaller, each in proportion to what it has above kMinDock, so that
// the editors get the pixels asked for; the frame calls it when the editors fall below their least room.
#include <map>
#include <string>

namespace frame {
// The size a dock that is made smaller keeps while it can: a caption, a pane's toolbar, a list's header and two
// of its rows.
inline constexpr int kMinDock = 120;
// The least size of a dock in a small frame, once all docks are at kMinDock and the editors still lack room: a
// caption, a list's header and a whole row (a list without one takes the keys meant for the frame: wx's list
// asserts on them).
inline constexpr int kLeastDock = 80;
// The least room of the editors in a frame of this client size: two fifths of its height and half its width
// (the docks beside them hold trees and lists that read in less), at least 150 by 250 pixels (what the frame can
// give).
int EditorsMinHeight(int clientHeight);
int EditorsMinWidth(int clientWidth);
// What a dock holds besides its panes' content: a pane's caption and borders.
inline constexpr int kPaneFrame = 24;
// The least size of a pane's content: its width counts in a dock beside the editors, its height in one above or
// below them.
struct PaneLeast {
    int width = 0, height = 0;
};
// The perspective with its docks above and below made `needHeight` pixels lower in all, and those beside
// `needWidth` narrower, as far as kMinDock allows and then on to kLeastDock; a dock never below what its shown
// panes need (`paneLeast`: by the panes' names in the perspective), nor below the size it has when that is less.
// What the panes' contents need (`contentNeed`, by name: a list's header and scroll bars, a tab strip) holds
// until the docks are at kLeastDock and a pane alone in an outer row joined the edge row; only then do the docks
// give it up, down to kLeastDock (the panes clip their contents).
// Toolbars' docks (layer 10 and up) keep their size. The text is unchanged but for the "dock_size(...)" entries
// (and the rows of the panes that join another).
std::wstring ShrinkDocks(const std::wstring& perspective, int needHeight, int needWidth,
                         const std::map<std::wstring, PaneLeast>& paneLeast = {},
                         const std::map<std::wstring, PaneLeast>& contentNeed = {});
// The perspective with its docks that are less deep than their shown panes' contents need (`contentNeed`, by
// name; captions added) made deeper, as far as the editors can spare: `spareHeight` pixels for the rows above and
// below them, `spareWidth` for the columns beside, in the order of the docks in the text. Toolbars' docks keep
// their size. The text is unchanged but for the "dock_size(...)" entries.
std::wstring GrowDocks(const std::wstring& perspective, int spareHeight, int spareWidth,
                       const std::map<std::wstring, PaneLeast>& contentNeed);

// When the docks may grow into the editors' spare room: after the frame's client area grew, or a shown pane's
// content came to need more than at the last look (a pane shown, a tab strip appearing). Room a pane leaves as it
// hides stays the editors' until the pane shows again: docks grown into it meanwhile would give it back another
// way (each in proportion to what it has), and hiding and showing a pane would move the others.
class DockGrowth {
public:
    // Takes in the frame at this look (its client size, its shown panes' contents' needs by name): whether it gives
    // the docks a cause to grow since the last look.
    bool Look(int clientWidth, int clientHeight, const std::map<std::wstring, PaneLeast>& needs);

private:
    int m_width = 0, m_height = 0;
    std::map<std::wstring, PaneLeast> m_needs;
};
} // namespace frame
