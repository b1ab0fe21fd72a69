#pragma once
// Where a dragged junction (cross connection) ends, decided by the view that shows it. A derived view sets its
// rule on its own instance (the ladder view keeps junctions off the rows above its rung); a view without a
// rule puts the junction where the pointer is. The rule is asked while the junction is dragged (the drag shows
// where it will land) and when the button is released.
#include <functional>

#include "os/Gdi.h"

class CCrossConnection;
class CGraphView;

namespace graphview {

// The junction, its grid point before the drag and the pointer's grid point; answers the grid point it takes.
using JunctionDropRule = std::function<qe::CPoint(CCrossConnection& junction, qe::CPoint start, qe::CPoint now)>;

// Sets the view's rule (an empty rule removes it). The view removes its rule before it is destroyed.
void SetJunctionDropRule(const CGraphView* view, JunctionDropRule rule);
// The point the view's rule gives, `now` without a rule.
qe::CPoint JunctionDropPointOf(const CGraphView* view, CCrossConnection& junction, qe::CPoint start, qe::CPoint now);

} // namespace graphview
