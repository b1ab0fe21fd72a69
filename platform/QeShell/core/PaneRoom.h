#pragma once
// The room of a docking pane's content.
//
// Each pane has what its content needs (a list's scroll bars, a tab strip, a toolbar: given less, the toolkit
// warns and draws it broken) and a floor the frame chose for it (a watch list shows a row or two).
// LeastAlongDock gives the least lengths the panes of one dock (a column beside the editors, a row above or below
// them) are kept at: where the dock holds all of them at their floors, those hold; where it does not, the floors
// give way and each pane keeps what its content needs, so that a crowded dock still has room for every pane's
// content. ContentExtent gives the size a content is placed at in the room its pane has: never less than it
// needs (the pane clips the rest).
#include <vector>

namespace qe::shell {
struct PaneNeed {
    int floor = 0; // the frame's choice
    int need = 0;  // what the content needs
};

// The least length of each pane along a dock of that length (what its panes have now, together).
std::vector<int> LeastAlongDock(int length, const std::vector<PaneNeed>& panes);

struct Extent {
    int width = 0, height = 0;
    friend bool operator==(const Extent&, const Extent&) = default;
};

// The size of a content given `room` in its pane, needing `least`: the room, each side at least what the content
// needs (a pane smaller than that clips it), never negative.
Extent ContentExtent(Extent room, Extent least);
} // namespace qe::shell
