/*
 * Walks a chart downward along its wires and hands the objects it passes to a visitor, which moves
 * them, collects convergences or puts wire ends back on their pins. Control runs from a pin over
 * its wire to the pin at the other end and on to that pin's block, while outputs still to be
 * walked wait in a work list. The upward climb steps from block to block the same way and finds
 * the heads from which the chart can be walked again. A shift can leave wires and pins apart, so
 * the adjustment has to follow it; ShiftAndAdjust keeps that order.
 */
#include "Dravonix/languages/sfc/SFCGraphVisitor.h"

#include <functional>
#include <unordered_set>
#include <utility>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "QeTranslator/graph/GraphCode.h"

namespace {

// The standard library has no hash for std::pair, so the set of transition and entry pin pairs
// needs this one. A collision only costs time, because the set still compares the pairs
// themselves.
struct PairHash {
    std::size_t operator()(const std::pair<const void*, const void*>& p) const
    {
        return std::hash<const void*>()(p.first) * 31u ^ std::hash<const void*>()(p.second);
    }
};

// The end of the wire that is not the pin; none when the pin is neither end or the other end is no pin.
CGraphPin* OtherEnd(CConnection* wire, const CGraphPin* pin)
{
    if (!wire || !pin)
        return nullptr;
    CGraphObj* other = nullptr;
    if (wire->GetFirstEnd() == pin)
        other = wire->GetSecondEnd();
    else if (wire->GetSecondEnd() == pin)
        other = wire->GetFirstEnd();
    return dynamic_cast<CGraphPin*>(other);
}

// The block at the other end of the pin's wire.
CSFCGraphBlock* BlockBeyond(CGraphPin* pin)
{
    CGraphPin* other = pin ? OtherEnd(pin->GetConnection(), pin) : nullptr;
    return other ? dynamic_cast<CSFCGraphBlock*>(other->GetOwnerBlock()) : nullptr;
}

bool IsConvergenceKind(int kind)
{
    return kind == 3 || kind == 4;
}

// Kind 0, a simple transition, is neither a divergence nor a convergence, so the branch searches
// step over it without changing their nesting count.
bool IsDivergenceKind(int kind)
{
    return kind == 1 || kind == 2;
}

// A convergence is passed only when the walk came in by its first pin.
bool MayPass(CSFCGraphTransition* transition, CGraphPin* entry)
{
    // Every branch of a convergence ends at it, so without this rule what lies below would be
    // walked once per branch. With three inputs, the walk arriving by pin 0 goes on and the walks
    // arriving by the other two end here, having only visited the transition.
    if (!IsConvergenceKind(transition->GetBranchKind()))
        return true;
    return transition->GetPinCount() == 0 ? entry == nullptr : entry == transition->GetPin(0);
}

} // namespace

// --- the transitions two links away ---

CSFCGraphTransition* CSFCGraphBlock::GetTransitionAbove(CSFCGraphBlock* object)
{
    CSFCGraphBlock* step = object ? BlockBeyond(object->GetPin(0)) : nullptr;
    // A block with a single pin has no input, so its pin 0 leads down and following it would turn
    // the climb around.
    if (!step || step->GetPinCount() == 1)
        return nullptr;
    CSFCGraphBlock* above = BlockBeyond(step->GetPin(0));
    return above && above->GetType() == FBDOBJ_SFCTRANSITION ? dynamic_cast<CSFCGraphTransition*>(above) : nullptr;
}

// Goes down through the pins with index 1 only, so below a divergence it follows one branch and
// sees nothing of the others. The result is null when a wire is missing, a jump ends the path or
// the second block is no transition.
CSFCGraphTransition* CSFCGraphBlock::GetTransitionBelow(CSFCGraphBlock* object)
{
    CSFCGraphBlock* step = object ? BlockBeyond(object->GetPin(1)) : nullptr;
    if (!step || step->GetType() == FBDOBJ_SFCJUMP)
        return nullptr;
    CSFCGraphBlock* below = BlockBeyond(step->GetPin(1));
    return below && below->GetType() == FBDOBJ_SFCTRANSITION ? dynamic_cast<CSFCGraphTransition*>(below) : nullptr;
}

namespace sfc {

// --- the walk ---

bool CSFCGraphVisitor::Traverse(CGraphObj* start, CGraphPin* entry)
{
    struct Item {
        CGraphObj* object;
        CGraphPin* entry;
    };
    std::vector<Item> work{{start, entry}};
    // Steps, jumps and wires are met once; a transition once by each pin, and passed once.
    std::unordered_set<const CGraphObj*> met;
    // The key includes the entry pin because a convergence is rightly reached once by each input;
    // only a second arrival by the same pin is a repeat.
    std::unordered_set<std::pair<const void*, const void*>, PairHash> metTransitions;
    std::unordered_set<const CGraphObj*> passed;
    bool clean = true;
    while (!work.empty()) {
        CGraphObj* object = work.back().object;
        CGraphPin* pin = work.back().entry;
        work.pop_back();
        // Follows one path without using the work list. A break ends this path only, and the paths
        // still waiting are walked afterwards.
        while (object) {
            if (auto* wire = dynamic_cast<CConnection*>(object)) {
                if (!met.insert(wire).second) {
                    clean = false;
                    break;
                }
                VisitConnection(wire, pin);
                // The walk leaves by the end it did not come in by. When the pin is missing or is
                // not the second end, it goes on to the second end.
                CGraphObj* next = pin && pin == wire->GetSecondEnd() ? wire->GetFirstEnd() : wire->GetSecondEnd();
                pin = dynamic_cast<CGraphPin*>(next);
                object = pin ? pin->GetOwnerBlock() : nullptr;
                continue;
            }
            const int type = object->GetType();
            if (type == FBDOBJ_SFCACTION) {
                auto* step = dynamic_cast<CSFCGraphAction*>(object);
                if (!step)
                    break;
                if (!met.insert(step).second) {
                    clean = false;
                    break;
                }
                VisitStep(step);
                // The last pin is the way down for both shapes of step: index 1 with two pins,
                // index 0 when the step has only its output.
                pin = step->GetPin(step->GetPinCount() - 1);
                object = pin ? pin->GetConnection() : nullptr;
                continue;
            }
            if (type == FBDOBJ_SFCTRANSITION) {
                auto* transition = dynamic_cast<CSFCGraphTransition*>(object);
                if (!transition)
                    break;
                if (!metTransitions.insert({transition, pin}).second) {
                    clean = false;
                    break;
                }
                VisitTransition(transition, pin);
                if (MayPass(transition, pin)) {
                    // A transition that is no convergence may be passed whatever pin it was
                    // entered by, so the pair check alone would let its outputs be walked twice.
                    // This set stops the second pass.
                    if (!passed.insert(transition).second) {
                        clean = false;
                        break;
                    }
                    // One walk per output, in pin order: pushed last to first.
                    for (int i = transition->GetPinCount() - 1; i >= 0; --i) {
                        CGraphPin* output = transition->GetPin(i);
                        if (output && output->GetDirection() == PINDIR_OUTPUT && output->GetConnection())
                            work.push_back({output->GetConnection(), output});
                    }
                }
                break;
            }
            if (type == FBDOBJ_SFCJUMP) {
                auto* jump = dynamic_cast<CSFCGraphJump*>(object);
                if (jump) {
                    if (!met.insert(jump).second) {
                        clean = false;
                        break;
                    }
                    VisitJump(jump);
                }
            }
            break;
        }
    }
    return clean;
}

// --- the shifter ---

void CSFCGraphShifter::MoveObject(CGraphObj* object) const
{
    const qe::CPoint p = object->GetGridPos();
    object->SetGridPos(MovedX(p.x), MovedY(p.y));
}

// A block moved with all its pins keeps its picture: only its place changes (laying it out again would draw
// the same cached image anew).
static void PlaceMoved(CSFCGraphBlock* block)
{
    // Placing the block needs the cell size of its view; a block without an owner has none and is
    // laid out instead.
    if (CGraphViewIntf* owner = block->GetOwner()) {
        const qe::CSize cell = owner->GetGridCellSize();
        block->SetPixelOrigin(cell.cx, cell.cy);
    } else {
        block->Relayout(nullptr);
    }
}

void CSFCGraphShifter::VisitStep(CSFCGraphAction* step)
{
    MoveObject(step);
    for (CGraphPin* pin : step->GetAllPins())
        MoveObject(pin);
    PlaceMoved(step);
}

// What moves depends on the entry pin. Entered by pin 0, the transition itself moves with its
// pins, but in a horizontal shift the other inputs stay, since each belongs to a branch of its own
// and moves when the walk arrives by it. Entered by another pin, a horizontal shift moves just
// that pin and a vertical shift moves nothing.
void CSFCGraphShifter::VisitTransition(CSFCGraphTransition* transition, CGraphPin* entry)
{
    if (m_direction == SHIFT_HORIZONTAL && entry)
        MoveObject(entry);
    if (entry && entry == transition->GetPin(0)) {
        MoveObject(transition);
        // Vertically every pin; horizontally the outputs (the entry pin has moved already).
        for (CGraphPin* pin : transition->GetAllPins())
            if (m_direction != SHIFT_HORIZONTAL || (pin != entry && pin->GetDirection() == PINDIR_OUTPUT))
                MoveObject(pin);
        if (m_direction == SHIFT_VERTICAL) {
            PlaceMoved(transition);
            return;
        }
    }
    transition->Relayout(nullptr);
}

void CSFCGraphShifter::VisitJump(CSFCGraphJump* jump)
{
    if (CGraphPin* pin = jump->GetPin(0))
        MoveObject(pin);
    MoveObject(jump);
    PlaceMoved(jump);
}

// Moves the wire even where the pin at one end stays put, as at a convergence entered by a later
// pin in a vertical shift. A vertical shift by 3 turns (5,4)-(5,7) into (5,7)-(5,10), and the
// adjuster then restores the end whose pin did not move.
void CSFCGraphShifter::VisitConnection(CConnection* connection, CGraphPin*)
{
    SEGMENT* first = connection->GetSegment(0);
    if (!first)
        return;
    if (connection->GetSegmentCount() == 1) {
        first->x1 = MovedX(first->x1), first->y1 = MovedY(first->y1);
        first->x2 = MovedX(first->x2), first->y2 = MovedY(first->y2);
        // The end records stay the segment's ends (the adjuster later puts them on the pins).
        for (ConnectionEnd* end : {&connection->Source(), &connection->Destination()})
            end->point = {MovedX(end->point.x), MovedY(end->point.y)};
    } else {
        // A wire of several segments moves whole: moving its first segment alone would tear it apart.
        connection->Offset(m_direction == SHIFT_HORIZONTAL ? m_delta : 0, m_direction == SHIFT_VERTICAL ? m_delta : 0);
    }
    connection->NormalizeDirection();
}

// --- the collector ---

void CSFCGraphTransitionCollector::VisitTransition(CSFCGraphTransition* transition, CGraphPin* entry)
{
    // The pin test keeps each convergence to one entry in the list, although the walk visits it
    // once for every branch that reaches it.
    if (IsConvergenceKind(transition->GetBranchKind()) && entry && entry == transition->GetPin(0))
        m_transitions.push_back(transition);
}

// --- the adjuster ---

void CSFCGraphConnectionAdjuster::VisitConnection(CConnection* connection, CGraphPin*)
{
    SEGMENT* s = connection->GetSegment(0);
    auto* pinA = dynamic_cast<CGraphPin*>(connection->GetFirstEnd());
    auto* pinB = dynamic_cast<CGraphPin*>(connection->GetSecondEnd());
    if (!s || !pinA || !pinB)
        return;
    const qe::CPoint a = pinA->GetGridPos();
    const qe::CPoint b = pinB->GetGridPos();
    if (connection->GetSegmentCount() > 1) {
        // The route of a wire of several segments is kept; its ends follow the pins.
        if (connection->Source().point != a)
            connection->MoveEnd(pinA, a.x, a.y);
        if (connection->Destination().point != b)
            connection->MoveEnd(pinB, b.x, b.y);
        connection->NormalizeDirection();
        return;
    }
    // Keeps the end that already lies on a pin and moves the opposite one. With pins at (5,4) and
    // (5,9), a segment (5,4)-(5,7) starts on the first pin, so its end becomes (5,9). The segment
    // may run from either pin to the other, hence the separate test for each.
    if (s->Start() == a)
        s->x2 = b.x, s->y2 = b.y;
    else if (s->Start() == b)
        s->x2 = a.x, s->y2 = a.y;
    else if (s->End() == b)
        s->x1 = a.x, s->y1 = a.y;
    else {
        s->x1 = b.x, s->y1 = b.y;
        // A segment that touched neither pin would stay open at A.
        if (s->End() != a)
            s->x2 = a.x, s->y2 = a.y;
    }
    // The end records follow the order of the wire's ends, not the direction in which the segment
    // was found to run.
    connection->Source().point = a;
    connection->Destination().point = b;
    connection->NormalizeDirection();
}

// --- heads ---

void CollectChartHeads(CSFCGraphBlock* object, std::vector<CSFCGraphBlock*>& heads)
{
    if (!object)
        return;
    // Shared by both climbs below, so a step passed in the first is not climbed again in the
    // second. It also ends a connection loop, since every second object of a climb is taken as a
    // step.
    std::unordered_set<const CGraphObj*> climbed; // objects climbed as steps
    struct Climb {
        CSFCGraphBlock* object;
        bool asStep;
        bool appendOnly; // the transition is a head: append it when its turn comes
    };
    std::vector<Climb> work;
    auto climb = [&](CSFCGraphBlock* start, bool asStep) {
        work.push_back({start, asStep, false});
        while (!work.empty()) {
            const Climb c = work.back();
            work.pop_back();
            if (c.appendOnly) {
                heads.push_back(c.object);
                continue;
            }
            if (c.asStep) {
                if (!climbed.insert(c.object).second)
                    continue;
                // A step with one pin has no input and is a head at once; so is a step whose input
                // leads to no block.
                CSFCGraphBlock* above = c.object->GetPinCount() != 1 ? BlockBeyond(c.object->GetPin(0)) : nullptr;
                if (above)
                    work.push_back({above, false, false});
                else
                    heads.push_back(c.object);
                continue;
            }
            // As a transition: its inputs in pin order (pushed last to first).
            for (int i = c.object->GetPinCount() - 1; i >= 0; --i) {
                CGraphPin* pin = c.object->GetPin(i);
                if (!pin || pin->GetDirection() != PINDIR_INPUT)
                    continue;
                // An unwired input makes the transition a head only when it is pin 0; later
                // unwired inputs are skipped.
                if (CSFCGraphBlock* above = BlockBeyond(pin))
                    work.push_back({above, true, false});
                else if (i == 0)
                    work.push_back({c.object, false, true});
            }
        }
    };
    const int type = object->GetType();
    if (type == FBDOBJ_SFCACTION)
        climb(object, true);
    else if (type == FBDOBJ_SFCTRANSITION)
        climb(object, false);
    // Climbing from the object alone misses the parallel branches that join it further down. The
    // last convergence met below is therefore climbed through all its inputs, which also reaches
    // the heads above those branches.
    CSFCGraphTransitionCollector collector;
    CGraphPin* entry = type == FBDOBJ_SFCTRANSITION ? object->GetPin(0) : nullptr;
    collector.Traverse(object, entry);
    if (!collector.GetTransitions().empty())
        climb(collector.GetTransitions().back(), false);
}

// --- branch searches ---

CSFCGraphTransition* FindOpeningTransition(CSFCGraphTransition* transition)
{
    std::unordered_set<const CSFCGraphTransition*> seen{transition};
    int counter = 0;
    for (CSFCGraphTransition* t = CSFCGraphBlock::GetTransitionAbove(transition); t;
         t = CSFCGraphBlock::GetTransitionAbove(t)) {
        if (!seen.insert(t).second)
            return nullptr;
        const int kind = t->GetBranchKind();
        // Each convergence passed on the way up hides one divergence. Meeting a convergence, a
        // divergence and another divergence takes the counter to 1, back to 0, and then returns
        // the last one.
        if (IsConvergenceKind(kind))
            ++counter;
        else if (IsDivergenceKind(kind)) {
            if (counter == 0)
                return t;
            --counter;
        }
    }
    return nullptr;
}

// Appends to the list without clearing it, and follows the same single branch as
// GetTransitionBelow.
void CollectBranchTransitions(CSFCGraphTransition* transition, std::vector<CSFCGraphTransition*>& found)
{
    std::unordered_set<const CSFCGraphTransition*> seen{transition};
    int depth = 0;
    for (CSFCGraphTransition* t = CSFCGraphBlock::GetTransitionBelow(transition); t;
         t = CSFCGraphBlock::GetTransitionBelow(t)) {
        if (!seen.insert(t).second)
            return;
        const int kind = t->GetBranchKind();
        if (IsDivergenceKind(kind)) {
            ++depth;
            found.push_back(t);
        } else if (IsConvergenceKind(kind)) {
            // A convergence at depth 0 closes the starting divergence. After one nested divergence
            // the depth is 1, so the next convergence closes that one and the search goes on.
            if (depth == 0)
                return;
            --depth;
        }
    }
}

// --- what the chart commands run ---

void AdjustConnections(CSFCGraphBlock* object)
{
    std::vector<CSFCGraphBlock*> heads;
    CollectChartHeads(object, heads);
    for (CSFCGraphBlock* head : heads) {
        CSFCGraphConnectionAdjuster adjuster;
        // A convergence is passed only when entered by pin 0, so without this entry pin a
        // convergence as head would end the walk at once. A head with one pin has no input to
        // name.
        adjuster.Traverse(head, head->GetPinCount() >= 2 ? head->GetPin(0) : nullptr);
    }
}

bool ShiftAndAdjust(CSFCGraphBlock* object, int delta, int direction)
{
    if (!object)
        return false;
    CSFCGraphShifter shifter(delta, direction);
    // The result is that of the shift alone; the adjustment runs even after a repeat, so the wires
    // of the part that moved are still put back.
    const bool clean =
        shifter.Traverse(object, object->GetType() == FBDOBJ_SFCTRANSITION ? object->GetPin(0) : nullptr);
    // The wire above the object was not part of the walk. If its lower pin moved from row 7 to row
    // 9, this stretches the wire to row 9.
    AdjustConnections(object);
    return clean;
}

} // namespace sfc
