#include "Dravonix/graph/gui/GraphViewJunction.h"

#include <unordered_map>

namespace graphview {
namespace {
// The rules by view; only the user-interface thread reads and writes them.
std::unordered_map<const CGraphView*, JunctionDropRule>& Rules()
{
    static std::unordered_map<const CGraphView*, JunctionDropRule> rules;
    return rules;
}
} // namespace

void SetJunctionDropRule(const CGraphView* view, JunctionDropRule rule)
{
    if (!view)
        return;
    if (rule)
        Rules()[view] = std::move(rule);
    else
        Rules().erase(view);
}

qe::CPoint JunctionDropPointOf(const CGraphView* view, CCrossConnection& junction, qe::CPoint start, qe::CPoint now)
{
    const auto it = Rules().find(view);
    return it == Rules().end() ? now : it->second(junction, start, now);
}

} // namespace graphview
