#pragma once
// Walks over a chart (namespace sfc): a downward walk from a start object that hands every object it passes to
// a visitor, the three visitors of the chart commands (the shifter moves what lies below, the transition
// collector notes the convergences met, the connection adjuster puts every wire back on its pins), the
// collection of the chart heads above an object, and the two searches that pair a divergence with the
// convergence that closes its branch.
//
// The walk descends every branch of a divergence and passes a convergence only through its first pin; a jump
// ends it. Charts read from a file may be damaged: every walk here keeps a visited set and a work list of its
// own (no recursion), so a connection loop ends the walk at the repeat and any depth of nesting is walked
// without exhausting the stack. On a well-formed chart nothing repeats, and the visits come in the order of
// the depth-first walk (the outputs of a transition in pin order).
#include <vector>

class CConnection;
class CGraphObj;
class CGraphPin;
class CSFCGraphAction;
class CSFCGraphBlock;
class CSFCGraphJump;
class CSFCGraphTransition;

namespace sfc {

// Axes of a shift.
inline constexpr int SHIFT_HORIZONTAL = 0;
inline constexpr int SHIFT_VERTICAL = 1;

class CSFCGraphVisitor {
public:
    virtual ~CSFCGraphVisitor() = default;
    virtual void VisitStep(CSFCGraphAction* step) = 0;
    // entry: the pin the walk came in by (none at a start without pin).
    virtual void VisitTransition(CSFCGraphTransition* transition, CGraphPin* entry) = 0;
    virtual void VisitJump(CSFCGraphJump* jump) = 0;
    virtual void VisitConnection(CConnection* connection, CGraphPin* entry) = 0;

    // Walks the chart downward from the object (a connection counts as a wire whatever its own type code),
    // entered by the pin. False when the walk met an object a second time (a loop of a damaged chart) and
    // stopped that path there; true on a well-formed chart.
    bool Traverse(CGraphObj* start, CGraphPin* entry);
};

// Moves every object of a walk by delta grid cells along an axis: steps and their pins, jumps and their pin,
// transitions entered by their first pin with their pins (a horizontal shift: with their outputs only), the
// entry pin of a transition entered by another pin (horizontal only), and the first segment of each wire.
class CSFCGraphShifter : public CSFCGraphVisitor {
public:
    CSFCGraphShifter(int delta, int direction) : m_delta(delta), m_direction(direction) {}
    void VisitStep(CSFCGraphAction* step) override;
    void VisitTransition(CSFCGraphTransition* transition, CGraphPin* entry) override;
    void VisitJump(CSFCGraphJump* jump) override;
    void VisitConnection(CConnection* connection, CGraphPin* entry) override;

private:
    int MovedX(int x) const { return m_direction == SHIFT_HORIZONTAL ? x + m_delta : x; }
    int MovedY(int y) const { return m_direction == SHIFT_VERTICAL ? y + m_delta : y; }
    void MoveObject(CGraphObj* object) const;

    int m_delta;
    int m_direction;
};

// The convergences a walk entered by their first pin, in walk order.
class CSFCGraphTransitionCollector : public CSFCGraphVisitor {
public:
    void VisitStep(CSFCGraphAction*) override {}
    void VisitTransition(CSFCGraphTransition* transition, CGraphPin* entry) override;
    void VisitJump(CSFCGraphJump*) override {}
    void VisitConnection(CConnection*, CGraphPin*) override {}
    const std::vector<CSFCGraphTransition*>& GetTransitions() const { return m_transitions; }

private:
    std::vector<CSFCGraphTransition*> m_transitions;
};

// Re-anchors the first segment of every wire of a walk to its two end pins.
class CSFCGraphConnectionAdjuster : public CSFCGraphVisitor {
public:
    void VisitStep(CSFCGraphAction*) override {}
    void VisitTransition(CSFCGraphTransition*, CGraphPin*) override {}
    void VisitJump(CSFCGraphJump*) override {}
    void VisitConnection(CConnection* connection, CGraphPin* entry) override;
};

// The heads of the chart above the object (a step or a transition), found by climbing the wires upward, and
// those above the last convergence a walk down from it meets. Each object is climbed as a step at most once.
void CollectChartHeads(CSFCGraphBlock* object, std::vector<CSFCGraphBlock*>& heads);
// The divergence that opens the branch the convergence closes (a divergence: the one enclosing it); none
// when the chart above has none (or repeats itself).
CSFCGraphTransition* FindOpeningTransition(CSFCGraphTransition* transition);
// The divergences nested between the divergence and the convergence that closes it, in order from the top.
void CollectBranchTransitions(CSFCGraphTransition* transition, std::vector<CSFCGraphTransition*>& found);

// What the chart commands run after moving a part of a chart from the object: a connection adjustment from
// every head of CollectChartHeads (entered by the head's first pin when it has two pins or more).
void AdjustConnections(CSFCGraphBlock* object);
// A shift of the object and of what lies below it (a transition is entered by its first pin), then the
// adjustment. False when the walk met a repeat (a damaged chart; what it reached has moved).
bool ShiftAndAdjust(CSFCGraphBlock* object, int delta, int direction);

} // namespace sfc
