// The ladder editing rules of the LD engine (LDManager.h): where a new element goes, series and parallel
// insertion, coil placement, deletion that closes the gap, and the wire joins a ladder refuses.
#include <algorithm>
#include <memory>
#include <set>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "QeBase/ProgramError.h"

namespace {
constexpr const char* kSource = "LDManager";

// These four kinds share one treatment below: they are wired by EN/ENO or their topmost pins, and
// deletion bridges the gap they leave. Contacts and coils use the pins "I" and "O" instead.
bool IsCallType(int type)
{
    return type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR ||
           type == FBDOBJ_METHOD;
}

// A pin answers its owner block and a block answers itself; null or a wire gives null, so the
// result must be tested before use.
CGraphBlock* OwnerOf(CGraphObj* object)
{
    if (!object)
        return nullptr;
    if (object->GetType() == FBDOBJ_PIN)
        return static_cast<CGraphPin*>(object)->GetOwnerBlock();
    return dynamic_cast<CGraphBlock*>(object);
}

// Left is decided by column, not by flow: with the source at column 12 and the destination at
// column 4, the destination is returned. On equal columns (a vertical wire) the source counts as
// left. The result refers into the wire, so writing to it changes the wire.
ConnectionEnd& LeftEnd(CConnection* wire)
{
    return wire->Destination().point.x < wire->Source().point.x ? wire->Destination() : wire->Source();
}

// Comparing addresses makes this the exact complement of LeftEnd, so the two differ even when both
// ends share a column.
ConnectionEnd& RightEnd(CConnection* wire)
{
    return &LeftEnd(wire) == &wire->Source() ? wire->Destination() : wire->Source();
}

// The wire's end at the pin takes the pin (object, name, direction) and follows it to its grid point.
void MoveEndToPin(CConnection* wire, ConnectionEnd& end, CGraphPin* pin)
{
    end.object = pin;
    end.name = pin->GetName();
    end.kind = pin->GetDirection();
    // Only the new pin learns about the wire here. A pin the end was bound to before keeps its
    // pointer, so callers clear that one first, as InsertSeries and InsertCoil do. The pin's block
    // must already stand at its final place, because the position is read next.
    pin->SetConnection(wire);
    const qe::CPoint at = pin->GetGridPos();
    wire->MoveEnd(pin, at.x, at.y);
    end.point = at;
}
} // namespace

// --- element pins ---

bool CLDManager::ShowsEnEno(CGraphObj* object) const
{
    // The cast turns null, pins and wires into false, so callers can pass an object without
    // testing it first.
    auto* block = dynamic_cast<CGraphBlock*>(object);
    return block && IsEnabBlock(block) && block->IsEnEnoShown();
}

// With EN shown the power flow enters at EN; with it hidden the topmost input takes that role,
// connected or not. The result can be null, and the insertion rules refuse the element then.
CGraphPin* CLDManager::ElementInput(CGraphBlock* element) const
{
    if (!element)
        return nullptr;
    if (IsEnabBlock(element)) {
        if (ShowsEnEno(element))
            return element->PinByName(L"EN");
        return element->GetTopInput();
    }
    return element->PinByName(L"I");
}

CGraphPin* CLDManager::ElementOutput(CGraphBlock* element) const
{
    if (!element)
        return nullptr;
    if (IsEnabBlock(element)) {
        if (ShowsEnEno(element))
            return element->PinByName(L"ENO");
        return element->GetTopOutput();
    }
    return element->PinByName(L"O");
}

// --- where a new element goes ---

qe::CPoint CLDManager::GetNewElementPoint(bool coilMode, bool seriesMode, bool& railPin)
{
    // Becomes true on one path only: nothing selected, no contact in the network, and a left rail
    // with a pin.
    railPin = false;
    CNetworkWnd* network = m_active;
    if (coilMode) {
        CGraphPwrRail* rail = GetRightRail(network);
        CGraphPin* pin = rail ? rail->GetPin(0) : nullptr;
        if (!pin)
            return {3, 3};
        // Places the coil four columns before the right rail on the row of the rail's pin: a pin
        // at (40, 3) gives (36, 3).
        return {pin->GetGridPos().x - 4, pin->GetGridPos().y};
    }
    // The fallback puts the element below the contacts: the leftmost column with the row after the
    // lowest one. Contacts at (5, 3) and (9, 4) give (5, 5); without contacts the answer is (3,
    // 3).
    auto contactsRule = [&]() -> qe::CPoint {
        const qe::CPoint extent = GetContactsExtent(network, false);
        return extent.x < 0 ? qe::CPoint(3, 3) : qe::CPoint(extent.x, extent.y + 1);
    };
    if (m_selection.empty()) {
        const qe::CPoint extent = GetContactsExtent(network, false);
        if (extent.x >= 0)
            return {extent.x, extent.y + 1};
        CGraphPwrRail* left = GetLeftRail(network);
        CGraphPin* pin = left ? left->GetPin(0) : nullptr;
        if (!pin)
            return {-1, -1};
        railPin = true;
        return pin->GetGridPos();
    }
    if (m_selection.size() != 1)
        return {3, 3};
    CGraphObj* selected = m_selection.front();
    auto* block = dynamic_cast<CGraphBlock*>(selected);
    if (seriesMode) {
        if (block && IsEnabBlock(block)) {
            CGraphPin* pin = block->PinByName(L"ENO");
            // A block without visible ENO has no fixed pin for the power flow, so the topmost
            // output that carries a wire is used instead.
            if (!pin || !ShowsEnEno(block))
                pin = block->GetTopConnectedOutput();
            if (pin)
                return pin->GetGridPos();
            return contactsRule();
        }
        if (selected->GetType() == FBDOBJ_CONNECTION) {
            // For a selected wire the point is that of the object at its left end, the same object
            // InsertSeries later takes as its anchor.
            CGraphObj* left = LeftEnd(static_cast<CConnection*>(selected)).object;
            if (!left)
                return {3, 3};
            return left->GetGridPos();
        }
        if (selected->GetType() == FBDOBJ_CONTACT)
            return {static_cast<std::int16_t>(block->GetRight()), block->GetGridPos().y};
        return contactsRule();
    }
    if (block && IsEnabBlock(block)) {
        if (CGraphPin* en = block->PinByName(L"EN"); en && ShowsEnEno(block))
            return {en->GetGridPos().x, en->GetGridPos().y + 1};
        return contactsRule();
    }
    if (selected->GetType() == FBDOBJ_CONTACT)
        return {block->GetGridPos().x, block->GetGridPos().y + 1};
    return contactsRule();
}

// --- insertion ---

bool CLDManager::InsertWithWiring(CNetworkWnd* network, CGraphBlock* element, int mode)
{
    if (!element) {
        ProgramError(kSource, __LINE__, L"element wired without element");
        return false;
    }
    if (!network) {
        ProgramError(kSource, __LINE__, L"element wired without network");
        return false;
    }
    // A contact is always wired, a block with enable pins only when it lies on a horizontal wire.
    // Other elements stay where they were put, unwired, and this counts as success.
    if (element->GetType() != FBDOBJ_CONTACT && (!IsEnabBlock(element) || !IsOnHorizontalWire(network, element)))
        return true;
    m_nothingSelected = false;
    // Both insertion rules read m_active rather than a parameter, so the given network is lent to
    // them when none is active. In that case it stays the active one afterwards.
    CNetworkWnd* before = m_active;
    if (!m_active)
        m_active = network;
    const bool done = mode == 1 ? InsertSeries(element) : InsertParallel(element);
    m_active = before ? before : m_active;
    if (done) {
        RebuildMainLine(network);
        return true;
    }
    // A refused element does not stay behind unwired. After this the element is out of the network
    // and the caller must not go on using it. m_nothingSelected, reset above, chooses between the
    // two messages.
    RemoveBlock(network, element, false);
    if (ShowMessage)
        ShowMessage(m_nothingSelected ? ldstr::kNothingSelected : ldstr::kCannotCreate);
    return false;
}

CConnection* CLDManager::NewWire(CNetworkWnd* network, CGraphPin* from, CGraphPin* to)
{
    // The route is drawn between the pins' present grid positions, so both elements have to be
    // moved into place before this is called. A missing network or pin yields null and creates
    // nothing.
    if (!network || !from || !to)
        return nullptr;
    auto* wire = new CConnection;
    wire->SetOwner(this);
    wire->SetNetwork(network);
    wire->AttachPin(wire->Source(), from);
    wire->AttachPin(wire->Destination(), to);
    wire->AddRoute(from->GetGridPos(), to->GetGridPos());
    AddConnection(network, wire, true);
    wire->NormalizeDirection();
    return wire;
}

// Finds an anchor to the left of the new place, derives the output pin to continue from, then
// splices the element in: the wire that left the anchor now leaves the element, and a new wire
// links anchor and element. A wire that starts at a junction is cut in two instead. A refusal can
// come after the element has moved; InsertWithWiring then removes it.
bool CLDManager::InsertSeries(CGraphBlock* element)
{
    CNetworkWnd* network = m_active;
    if (!element || !GetBlockList(network))
        return false;
    // The anchor: the left rail in a bare rung, or the one other selected object.
    std::vector<CGraphObj*> others;
    // The new element may itself be selected, so it is filtered out before the anchor is chosen.
    for (CGraphObj* object : m_selection)
        if (object != element)
            others.push_back(object);
    if (others.size() > 1)
        return false;
    CGraphObj* anchor = nullptr;
    if (others.empty()) {
        // Without a selected anchor the place is only unambiguous while the network holds no other
        // element; then the left rail serves.
        if (CountOtherElements(network, element) > 0)
            return false;
        anchor = GetLeftRail(network);
    } else {
        anchor = others.front();
    }
    if (!anchor)
        return false;
    CConnection* anchorWire = nullptr;
    if (anchor->GetType() == FBDOBJ_CONNECTION) {
        anchorWire = static_cast<CConnection*>(anchor);
        // Once a coil exists, the wire into the right rail accepts no series element, which keeps
        // contacts and calls out of the stretch before that rail.
        if (anchorWire->IsToRightPowerRail() && GetCoilCount(network) > 0)
            return false;
        // The selected wire is replaced by what lies at its left end: the owning block for a pin,
        // or the junction itself, which is handled by cutting the wire.
        anchor = LeftEnd(anchorWire).object;
        if (anchor && anchor->GetType() == FBDOBJ_PIN)
            anchor = static_cast<CGraphPin*>(anchor)->GetOwnerBlock();
        if (!anchor)
            return false;
    }
    const bool enBlock = ShowsEnEno(element);
    CGraphPin* anchorPin = nullptr;
    qe::CPoint position(0, 0);
    const int type = anchor->GetType();
    auto* anchorBlock = dynamic_cast<CGraphBlock*>(anchor);
    if (IsCallType(type)) {
        // With a wire selected, the element continues from the exact output that wire leaves,
        // which need not be the topmost. With the block itself selected, ENO or the topmost output
        // is taken, and that pin must already carry a wire.
        if (anchorWire && anchorWire->Source().object && anchorWire->Source().object->GetType() == FBDOBJ_PIN)
            anchorPin = static_cast<CGraphPin*>(anchorWire->Source().object);
        else if (!anchorWire) {
            anchorPin = ShowsEnEno(anchorBlock) ? anchorBlock->PinByName(L"ENO") : nullptr;
            if (!anchorPin)
                anchorPin = anchorBlock->GetTopOutput();
        }
        if (!anchorPin || (!anchorWire && !anchorPin->GetConnection()))
            return false;
        position = {anchorPin->GetGridPos().x + 2, anchorPin->GetGridPos().y + (enBlock ? 1 : 0)};
    } else if (type == FBDOBJ_CROSS) {
        if (!anchorWire)
            return false;
        CGraphPin* in = ElementInput(element);
        CGraphPin* out = ElementOutput(element);
        if (!in || !out)
            return false;
        for (const auto& s : anchorWire->Segments().Items()) {
            // The cut needs a horizontal piece longer than 3, so that the element fits in from its
            // second column on. A piece from column 10 to 18 on row 3 puts a contact at (12, 3)
            // and a block with EN/ENO at (12, 4).
            if (s->GetOrientation() != SEGORIENT_HORIZONTAL || s->GetLength() <= 3)
                continue;
            const int column = std::min(s->x1, s->x2) + 2;
            const int row = s->y1;
            element->MoveTo(column, row + (enBlock ? 1 : 0));
            in = ElementInput(element);
            out = ElementOutput(element);
            const qe::CPoint cut = in->GetGridPos();
            CConnection* second = anchorWire->SplitAt(cut.x, cut.y);
            if (!second)
                return false;
            ConnectionEnd& secondLeft = LeftEnd(second);
            MoveEndToPin(second, secondLeft, out);
            // The first part already ends at the cut, which is the input pin's position, so its
            // end is only bound to the pin and not moved.
            ConnectionEnd& firstRight = RightEnd(anchorWire);
            firstRight.object = in;
            firstRight.name = in->GetName();
            firstRight.kind = in->GetDirection();
            in->SetConnection(anchorWire);
            AddConnection(network, second, true);
            anchorWire->NormalizeDirection();
            second->NormalizeDirection();
            return true;
        }
        return false;
    } else if (type == FBDOBJ_POWERRAIL) {
        if (!IsFbdBlock(element) || !anchorBlock)
            return false;
        anchorPin = anchorBlock->GetPin(0);
        // A block showing EN/ENO sits one row lower than a contact because the main line counts it
        // by its row minus 1: row 4 gives 3, the main line's row.
        position = {3, enBlock ? 4 : 3};
    } else if (type == FBDOBJ_CONTACT) {
        anchorPin = anchorBlock->PinByName(L"O");
        position = {anchorBlock->GetRight() + 2, anchorBlock->GetGridPos().y + (enBlock ? 1 : 0)};
    } else {
        return false;
    }
    if (!anchorPin)
        return false;
    CGraphPin* in = ElementInput(element);
    CGraphPin* out = ElementOutput(element);
    if (!in) {
        ProgramError(kSource, __LINE__, L"element without input");
        return false;
    }
    if (!out)
        return false;
    // Everything is checked before anything changes: the anchor's wire must have room for the element.
    CConnection* carried = anchorPin->GetConnection();
    const SEGMENT* room = nullptr;
    if (carried) {
        const int needed = (out->GetGridPos().x - in->GetGridPos().x) + 1 + anchor->GetMinRow();
        for (const auto& s : carried->Segments().Items())
            if (s->GetOrientation() == SEGORIENT_HORIZONTAL && s->GetLength() >= needed) {
                room = s.get();
                break;
            }
        if (!room)
            return false;
    }
    if (position != qe::CPoint(0, 0))
        element->MoveTo(position.x, position.y);
    // Splice: "anchor - wire - next" becomes "anchor - new wire - element - old wire - next". The
    // element has moved by now, so the old wire's end lands on the output's final position. The
    // anchor pin is cleared first, leaving it free for the new wire.
    if (carried) {
        ConnectionEnd& end = carried->Source().object == anchorPin ? carried->Source() : carried->Destination();
        anchorPin->SetConnection(nullptr);
        MoveEndToPin(carried, end, out);
    }
    return NewWire(network, anchorPin, in) != nullptr;
}

// Finds the lowest branch of a parallel group. On the input side, a wire from junction J1 leads by
// its bottom wire to J2, and J2's bottom wire ends at the lowest contact's pin; that last wire is
// returned. Null means there is no such chain and the caller keeps its own wire. The walk relies
// on source and destination following the flow.
CConnection* CLDManager::DownJunctionChain(CConnection* wire, bool inputSide) const
{
    if (!wire)
        return nullptr;
    CGraphObj* at = inputSide ? wire->Source().object : wire->Destination().object;
    if (!at || at->GetType() != FBDOBJ_CROSS)
        return nullptr;
    auto* junction = static_cast<CCrossConnection*>(at);
    CConnection* taken = junction->GetSideWire(CROSSSIDE_BOTTOM);
    std::set<const CCrossConnection*> seen{junction};
    while (taken) {
        CGraphObj* next = inputSide ? taken->Destination().object : taken->Source().object;
        // The walk stops at the first end that is not a junction, or when a wire leads back to the
        // junction it came from.
        if (!next || next->GetType() != FBDOBJ_CROSS || next == junction)
            break;
        junction = static_cast<CCrossConnection*>(next);
        if (!seen.insert(junction).second)
            return nullptr; // a loop of junctions in a damaged body
        taken = junction->GetSideWire(CROSSSIDE_BOTTOM);
    }
    if (!taken)
        return nullptr;
    CGraphObj* end = inputSide ? taken->Destination().object : taken->Source().object;
    return end && end->GetType() == FBDOBJ_PIN ? taken : nullptr;
}

// Both outputs are reset first, so callers may test them instead of the result, as InsertParallel
// does. A start is looked up on the input side, an end on the output side; kinds other than calls,
// contacts and coils are refused.
bool CLDManager::BranchEnd(CGraphBlock* object, bool start, CConnection*& wire, qe::CPoint& point) const
{
    wire = nullptr;
    point = {-1, -1};
    if (!object)
        return false;
    const int type = object->GetType();
    CGraphPin* pin = nullptr;
    if (IsCallType(type))
        pin = start ? object->GetTopConnectedInput() : object->GetTopConnectedOutput();
    else if (type == FBDOBJ_CONTACT || type == FBDOBJ_COIL)
        pin = object->PinByName(start ? L"I" : L"O");
    else
        return false;
    wire = pin ? pin->GetConnection() : nullptr;
    // Attaching to the lowest existing branch makes a further parallel element hang below the
    // others rather than cross them.
    if (wire)
        if (CConnection* lower = DownJunctionChain(wire, start))
            wire = lower;
    if (type == FBDOBJ_COIL) {
        // A coil's branch points lie one column beside it on its own row: a coil at (20, 3)
        // branches at (19, 3) on the left. The point is set even without a wire, so the result
        // reports the wire alone.
        point = start ? qe::CPoint(object->GetGridPos().x - 1, object->GetGridPos().y)
                      : qe::CPoint(object->GetRight() + 1, object->GetGridPos().y);
        return wire != nullptr;
    }
    if (!wire)
        return false;
    point = wire->GetInsertPoint(start ? 1 : 0);
    return point != qe::CPoint(-1, -1);
}

bool CLDManager::MakeBranch(CNetworkWnd* network, CConnection* onWire, qe::CPoint at, CGraphPin* pin, bool)
{
    if (!onWire || !pin)
        return false;
    ConnectionEnd start;
    start.object = onWire;
    start.point = at;
    CConnection* wire = StartConnection(network, start);
    if (!wire)
        return false;
    const qe::CPoint target = pin->GetGridPos();
    // The route goes down or up first and then sideways: from (10, 3) to a pin at (12, 5) it runs
    // through (10, 5). A piece of zero length is left out. The pin's element must already be in
    // place.
    if (target.y != at.y)
        wire->AddSegment(false, at.x, at.y, at.x, target.y);
    if (target.x != at.x)
        wire->AddSegment(false, at.x, target.y, target.x, target.y);
    ConnectionEnd end;
    end.object = pin;
    end.name = pin->GetName();
    end.point = target;
    end.kind = pin->GetDirection();
    if (!FinishConnection(network, this, wire, end))
        return false;
    wire->NormalizeDirection();
    return true;
}

bool CLDManager::InsertParallel(CGraphBlock* element)
{
    CNetworkWnd* network = m_active;
    if (!element || !GetBlockList(network))
        return false;
    std::vector<CGraphBlock*> run;
    for (CGraphObj* object : m_selection) {
        const int type = object->GetType();
        // Wires and junctions caught in the selection are ignored, while a single coil refuses the
        // whole insertion. That refusal leaves m_nothingSelected false, so the user gets the
        // general message.
        if (type == FBDOBJ_CROSS || type == FBDOBJ_CONNECTION || object == element)
            continue;
        if (type == FBDOBJ_COIL)
            return false;
        if (auto* block = dynamic_cast<CGraphBlock*>(object))
            run.push_back(block);
    }
    if (run.empty()) {
        m_nothingSelected = true;
        return false;
    }
    CGraphBlock* first = run.front();
    CGraphBlock* last = run.front();
    // The new branch spans the selection from its leftmost to its rightmost block, whatever the
    // order of selection: blocks at columns 9, 5 and 7 give 5 as first and 9 as last.
    for (CGraphBlock* block : run) {
        if (block->GetGridPos().x < first->GetGridPos().x)
            first = block;
        if (block->GetGridPos().x > last->GetGridPos().x)
            last = block;
    }
    CConnection* startWire = nullptr;
    CConnection* endWire = nullptr;
    qe::CPoint startPoint, endPoint;
    BranchEnd(first, true, startWire, startPoint);
    BranchEnd(last, false, endWire, endPoint);
    // Both branch ends are checked before anything is made, so that a refusal leaves nothing behind.
    if (!startWire || !endWire || startPoint == qe::CPoint(-1, -1) || endPoint == qe::CPoint(-1, -1) ||
        startPoint.x >= endPoint.x)
        return false;
    const qe::CPoint extent = GetContactsExtent(network, true);
    if (extent.x >= 0) {
        // With selected contacts starting at column 5, their lowest row 3 and both branch points
        // on row 3, a contact goes to (5, 4) and a block to (5, 5), the extra row leaving space
        // above the block. The move precedes MakeBranch, which routes to the pins' current
        // positions.
        if (IsEnabBlock(element))
            element->MoveTo(extent.x, extent.y + 2);
        else
            element->MoveTo(extent.x, std::max(startPoint.y, endPoint.y) + 1);
    }
    CGraphPin* in = IsEnabBlock(element) ? element->GetTopInput() : element->PinByName(L"I");
    CGraphPin* out = IsEnabBlock(element) ? element->GetTopOutput() : element->PinByName(L"O");
    if (!in || !out)
        return false;
    if (!MakeBranch(network, startWire, startPoint, in, true))
        return false;
    if (MakeBranch(network, endWire, endPoint, out, false))
        return true;
    // The right branch failed after the left one was made: the left one goes again.
    if (CConnection* left = in->GetConnection())
        RemoveConnection(network, left, 1);
    return false;
}

bool CLDManager::InsertParallelCoil(CGraphBlock* coil)
{
    CNetworkWnd* network = m_active;
    // The new coil is excluded from the search; otherwise it could be found as its own neighbour.
    CGraphBlock* lowest = GetLowestCoil(network, coil);
    if (!coil || !lowest)
        return false;
    CConnection* startWire = nullptr;
    CConnection* endWire = nullptr;
    qe::CPoint startPoint, endPoint;
    const bool left = BranchEnd(lowest, true, startWire, startPoint);
    const bool right = BranchEnd(lowest, false, endWire, endPoint);
    // Both wires are needed before anything is made.
    if (!left || !right)
        return false;
    // Coils stack downwards in one column: below a coil at (36, 4) the new one goes to (36, 5) and
    // is joined to the wires on both sides of the upper one.
    coil->MoveTo(lowest->GetGridPos().x, lowest->GetGridPos().y + 1);
    CGraphPin* in = coil->PinByName(L"I");
    CGraphPin* out = coil->PinByName(L"O");
    if (!in || !out)
        return false;
    if (!MakeBranch(network, startWire, startPoint, in, true))
        return false;
    if (MakeBranch(network, endWire, endPoint, out, false)) {
        RebuildMainLine(network);
        return true;
    }
    if (CConnection* made = in->GetConnection())
        RemoveConnection(network, made, 1);
    return false;
}

bool CLDManager::InsertCoil(CGraphBlock* coil)
{
    CNetworkWnd* network = m_active;
    if (!coil || !GetBlockList(network))
        return false;
    // Only the first coil is put into the wire to the right rail; each later one becomes a
    // parallel branch under the lowest coil.
    if (GetLowestCoil(network, coil))
        return InsertParallelCoil(coil);
    CGraphPwrRail* rail = GetRightRail(network);
    if (!rail) {
        ProgramError(kSource, __LINE__, L"coil placed in a network without right rail");
        return false;
    }
    CGraphPin* in = coil->PinByName(L"I");
    CGraphPin* out = coil->PinByName(L"O");
    CGraphPin* railPin = rail->GetPin(0);
    if (!in || !out || !railPin)
        return false;
    if (CConnection* wire = railPin->GetConnection()) {
        ConnectionEnd& source = wire->Source().object == railPin ? wire->Destination() : wire->Source();
        // The wire is about to end at the coil's input, so the coil may not stand left of the
        // point where the wire begins. This is tested before the rail pin is released, and a
        // refusal leaves the wire as it was.
        if (in->GetGridPos().x < source.point.x)
            return false;
        ConnectionEnd& end = wire->Destination().object == railPin ? wire->Destination() : wire->Source();
        // The rail pin gives up its old wire, which now ends at the coil, and receives the new
        // wire from the coil's output below.
        railPin->SetConnection(nullptr);
        MoveEndToPin(wire, end, in);
    }
    const bool made = NewWire(network, out, railPin) != nullptr;
    RebuildMainLine(network);
    return made;
}

// --- deletion ---

void CLDManager::Bridge(CNetworkWnd* network, CGraphBlock* block, std::vector<CGraphObj*>& deleted)
{
    CGraphPin* in = ElementInput(block);
    CGraphPin* out = ElementOutput(block);
    // Without EN/ENO the topmost pins may be unconnected while lower ones carry the wires, so the
    // topmost connected pins are the ones to bridge.
    if (IsEnabBlock(block) && !ShowsEnEno(block)) {
        in = block->GetTopConnectedInput();
        out = block->GetTopConnectedOutput();
    }
    CConnection* a = in ? in->GetConnection() : nullptr;
    CConnection* b = out ? out->GetConnection() : nullptr;
    // Joining needs two different wires. With only one, or the same wire on both pins, the block
    // is removed without a bridge.
    if (a && b && a != b) {
        ConnectionEnd& aEnd = a->Destination().object == in ? a->Destination() : a->Source();
        const ConnectionEnd& bStart = b->Source().object == out ? b->Source() : b->Destination();
        const qe::CPoint target = bStart.point;
        // The input wire's end moves onto the output wire's start; the two become one wire.
        in->SetConnection(nullptr);
        aEnd.object = nullptr;
        SEGMENT* last = a->GetSegmentCount() > 0 ? a->GetSegment(a->GetSegmentCount() - 1) : nullptr;
        // A last piece already on the target's row is stretched instead of adding another: a piece
        // from column 1 to 5 and an output wire starting at column 8 give one piece from 1 to 8.
        // Which of its points moves depends on the one that lies at the wire's end.
        if (last && last->GetOrientation() == SEGORIENT_HORIZONTAL && last->y1 == target.y) {
            if (last->x2 == aEnd.point.x && last->y2 == aEnd.point.y)
                last->x2 = target.x;
            else
                last->x1 = target.x;
        } else {
            a->AddSegment(false, aEnd.point.x, aEnd.point.y, target.x, target.y);
        }
        aEnd.point = target;
        RemoveFromSelection(a);
        RemoveFromSelection(b);
        // Both wires are gone after a successful join, so they are reported to the caller, which
        // must not touch the pointers again.
        if (GetConnectionList(network)->Join(a, b)) {
            deleted.push_back(a);
            deleted.push_back(b);
        }
    }
    RemoveBlock(network, block, false);
}

bool CLDManager::DeleteSelection()
{
    // Works on a copy, because the steps below take objects out of m_selection while the loop
    // runs.
    const std::vector<CGraphObj*> selection = m_selection;
    // Every object is checked first: one refusal deletes nothing.
    for (CGraphObj* object : selection) {
        CNetworkWnd* network = object->GetNetwork();
        const int type = object->GetType();
        if (type == FBDOBJ_CONNECTION && !CanDeleteWire(network, static_cast<CConnection*>(object)))
            return false;
        // The main-line coil is refused as long as a second coil exists, even when that one is
        // selected too, since the count is taken before anything is deleted.
        if (type == FBDOBJ_COIL && GetCoilCount(network) >= 2 && IsOnMainLine(network, object) &&
            GetMainLine(network))
            return false;
    }
    // Objects an earlier step deleted (wires merged by a bridge) are skipped.
    auto alive = [this](CGraphObj* object) {
        CNetworkWnd* network = object->GetNetwork();
        const int type = object->GetType();
        if (type == FBDOBJ_CONNECTION) {
            CConnectionList* wires = GetConnectionList(network);
            return wires && wires->Find(static_cast<CConnection*>(object)) >= 0;
        }
        if (type == FBDOBJ_CROSS)
            return true;
        CGraphBlockList* blocks = GetBlockList(network);
        return blocks && blocks->Find(static_cast<CGraphBlock*>(object)) >= 0;
    };
    std::vector<CGraphObj*> pending = selection;
    std::set<CGraphObj*> gone;
    CNetworkWnd* last = nullptr;
    for (CGraphObj* object : pending) {
        // The test of gone must come first: alive reads the object's network, which is not
        // possible for a wire that a bridge has already deleted.
        if (gone.count(object) || !alive(object))
            continue;
        CNetworkWnd* network = object->GetNetwork();
        const int type = object->GetType();
        auto* block = dynamic_cast<CGraphBlock*>(object);
        // Wires a step deletes are remembered, so that a stale pointer is never reached again.
        std::vector<CGraphObj*> deleted;
        if (IsCallType(type) || type == FBDOBJ_CONTACT) {
            Bridge(network, block, deleted);
        } else if (type == FBDOBJ_VARIABLE || type == FBDOBJ_CONST || type == FBDOBJ_RETURN || type == FBDOBJ_JUMP ||
                   type == FBDOBJ_COMMENT || type == FBDOBJ_EXPRESSION) {
            RemoveBlock(network, block, false);
        } else if (type == FBDOBJ_CONNECTION) {
            RemoveConnection(network, static_cast<CConnection*>(object), 0);
        } else if (type == FBDOBJ_COIL) {
            // The count is read anew for each coil. The last one is bridged so that the rung stays
            // closed; a coil with others beside it loses its wires and leaves no bridge.
            if (GetCoilCount(network) < 2) {
                Bridge(network, block, deleted);
            } else {
                for (CGraphPin* pin : block->GetAllPins())
                    if (CConnection* wire = pin->GetConnection()) {
                        deleted.push_back(wire);
                        RemoveConnection(network, wire, 0);
                    }
                RemoveBlock(network, block, false);
            }
        } else {
            // Rails, junctions and other kinds not named above stay in place and do not make the
            // deletion fail.
            continue;
        }
        gone.insert(object);
        gone.insert(deleted.begin(), deleted.end());
        last = network;
    }
    ClearSelection();
    if (last) {
        // The main line is rebuilt after the cleanup, so that its list reflects the network's
        // final objects.
        CleanupNetwork(last);
        RebuildMainLine(last);
    }
    return true;
}

// --- joins ---

bool CLDManager::JoinConnectionAt(CNetworkWnd* network, CGraphViewIntf* owner, CConnection* wire)
{
    if (!wire)
        return CGraphManager::JoinConnectionAt(network, owner, wire);
    CGraphObj* leftObject = LeftEnd(wire).object;
    // A wire starting at a coil's own pin is exempt from the refusals, because a parallel coil has
    // to lead back to the wire into the right rail.
    const bool fromCoil = leftObject && leftObject->GetType() == FBDOBJ_PIN &&
                          OwnerOf(leftObject) && OwnerOf(leftObject)->GetType() == FBDOBJ_COIL;
    // Without a coil no join is refused here and the engine decides alone. With one, the right end
    // may meet neither the wire into the right rail nor a wire from a coil, and the left end may
    // not start on the wire into the right rail.
    if (!fromCoil && GetCoilCount(network) > 0) {
        CGraphObj* rightObject = RightEnd(wire).object;
        if (rightObject && rightObject->GetType() == FBDOBJ_CONNECTION) {
            auto* other = static_cast<CConnection*>(rightObject);
            if (other->IsToRightPowerRail() || other->IsFromCoil())
                return false;
        }
        if (leftObject && leftObject->GetType() == FBDOBJ_CONNECTION &&
            static_cast<CConnection*>(leftObject)->IsToRightPowerRail())
            return false;
    }
    return CGraphManager::JoinConnectionAt(network, owner, wire);
}
