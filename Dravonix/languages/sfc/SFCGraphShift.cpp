/*
 * Finds the blocks of a chart that follow a given block through its output wires and moves them as
 * one group. ShiftFrom gets the group from CollectBelow, moves the blocks and then sets the wires
 * to the pins' new places. CanShiftHorizontally runs the same walk without moving anything. No
 * state is kept between calls.
 */
#include "Dravonix/languages/sfc/SFCGraphShift.h"

#include <algorithm>
#include <set>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"

namespace sfcshift {

std::vector<CGraphBlock*> CollectBelow(CGraphBlock* start, CGraphBlock* stop, bool horizontal)
{
    std::vector<CGraphBlock*> found;
    if (!start || start == stop)
        return found;
    std::set<CGraphBlock*> seen{start};
    found.push_back(start);
    // The vector is both the result and the work queue: blocks appended below are visited in their
    // turn, and an index stays valid when push_back reallocates.
    for (std::size_t i = 0; i < found.size(); ++i)
        for (CGraphPin* pin : found[i]->GetAllPins()) {
            if (pin->GetDirection() != PINDIR_OUTPUT || !pin->GetConnection())
                continue;
            CConnection* wire = pin->GetConnection();
            for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()}) {
                auto* other = dynamic_cast<CGraphPin*>(end);
                CGraphBlock* block = other && other != pin ? other->GetOwnerBlock() : nullptr;
                // A block is marked as seen even if the convergence test then drops it, so loops
                // in the chart end and no block is taken twice.
                if (!block || block == stop || !seen.insert(block).second)
                    continue;
                if (horizontal)
                    if (auto* t = dynamic_cast<CSFCGraphTransition*>(block); t && t->IsConvergence() && t->GetPinCount() > 2)
                        continue;
                found.push_back(block);
            }
        }
    return found;
}

bool CanShiftHorizontally(CSFCGraphTransition* transition, CGraphBlock* below, int)
{
    const std::vector<CGraphBlock*> moved = CollectBelow(below, transition, true);
    return !moved.empty() && std::find(moved.begin(), moved.end(), transition) == moved.end();
}

void ShiftFrom(CGraphBlock* start, int dx, int dy, CGraphBlock* stop)
{
    const std::vector<CGraphBlock*> moved = CollectBelow(start, stop, dy == 0);
    const std::set<CGraphBlock*> inside(moved.begin(), moved.end());
    // A set, because a wire between two moved blocks is met from both pins and must be offset only
    // once.
    std::set<CConnection*> wires;
    for (CGraphBlock* block : moved)
        for (CGraphPin* pin : block->GetAllPins())
            if (pin->GetConnection())
                wires.insert(pin->GetConnection());
    for (CGraphBlock* block : moved) {
        auto* sfc = dynamic_cast<CSFCGraphBlock*>(block);
        const bool free = sfc && sfc->GetFreeColumn();
        if (sfc)
            sfc->SetFreeColumn(true);
        const qe::CPoint p = block->GetGridPos();
        block->MoveTo(p.x + dx, p.y + dy);
        if (sfc)
            sfc->SetFreeColumn(free);
        block->Relayout(nullptr);
    }
    // The blocks must have moved by now, since the ends are taken from the pins' current
    // positions.
    for (CConnection* wire : wires) {
        auto holder = [&](CGraphObj* end) {
            auto* pin = dynamic_cast<CGraphPin*>(end);
            return pin && inside.count(pin->GetOwnerBlock()) ? pin : nullptr;
        };
        CGraphPin* a = holder(wire->GetFirstEnd());
        CGraphPin* b = holder(wire->GetSecondEnd());
        // With both ends inside the group the whole wire moves along; otherwise only the end on a
        // moved block follows its pin.
        if (a && b) {
            wire->Offset(dx, dy);
            wire->Source().point = a->GetGridPos();
            wire->Destination().point = b->GetGridPos();
            continue;
        }
        for (CGraphPin* pin : {a, b})
            if (pin)
                wire->MoveEnd(pin, pin->GetGridPos().x, pin->GetGridPos().y);
    }
}

} // namespace sfcshift
