/*
 * Works out pane and content sizes with integer arithmetic alone, clamping each resulting length
 * at zero.
 */
#include "QeShell/core/PaneRoom.h"

#include <algorithm>

namespace qe::shell {
std::vector<int> LeastAlongDock(int length, const std::vector<PaneNeed>& panes)
{
    long long withFloors = 0;
    for (const PaneNeed& pane : panes)
        withFloors += std::max({0, pane.floor, pane.need});
    // Floors 100 and 100 with needs 30 and 40 hold at length 200; at 199 both give way and the
    // result is 30 and 40.
    const bool floorsHold = withFloors <= std::max(0, length);
    std::vector<int> least;
    least.reserve(panes.size());
    for (const PaneNeed& pane : panes)
        least.push_back(std::max(0, floorsHold ? std::max(pane.floor, pane.need) : pane.need));
    return least;
}

Extent ContentExtent(Extent room, Extent least)
{
    return {std::max({0, room.width, least.width}), std::max({0, room.height, least.height})};
}
} // namespace qe::shell
