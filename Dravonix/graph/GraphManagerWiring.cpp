// The engine's wiring, clean-up, lookup, naming and numbering operations.
#include <algorithm>
#include <cwctype>

#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "QeBase/ProgramError.h"

namespace {
// Edits the wires and junctions of a network and handles the finding, naming and numbering of its
// objects. Drawing a wire begins in StartConnection with a wire that belongs to no list;
// FinishConnection sets its far end, and JoinConnectionAt enters it into the network, cutting a
// wire it lands on and placing a junction there. CleanupNetwork does the reverse after removals,
// dropping junctions that are no longer needed. The copy helpers work in pairs: origins and export
// flags changed in the selected objects must be reset afterwards.
constexpr const char* kSource = "GraphManager";

// This and the next two checks accept null, and their answer is what makes the static_casts in the
// methods below valid.
bool IsPin(const CGraphObj* object)
{
    return object && object->GetType() == FBDOBJ_PIN;
}
bool IsJunction(const CGraphObj* object)
{
    return object && object->GetType() == FBDOBJ_CROSS;
}
bool IsWire(const CGraphObj* object)
{
    return object && object->GetType() == FBDOBJ_CONNECTION;
}
bool IsDigits(std::wstring_view text)
{
    // An empty text passes too. MakeUniqueName relies on this to read "T_" as a name with an empty
    // counter.
    return std::all_of(text.begin(), text.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; });
}
// The digits' value; 0 when the text is no number.
long long NumberOf(std::wstring_view text)
{
    // Reads an optional minus sign and the leading digits, ignoring what follows: "12ab" gives 12,
    // "-3" gives -3.
    long long value = 0;
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == L'-';
    if (negative)
        ++at;
    for (; at < text.size() && text[at] >= L'0' && text[at] <= L'9'; ++at) {
        value = value * 10 + (text[at] - L'0');
        // Reading stops as soon as the value exceeds the largest 32-bit int, so a long row of
        // digits cannot overflow; the result is then only the part read so far.
        if (value > 0x7FFFFFFF)
            break;
    }
    return negative ? -value : value;
}
// The wire's end as the record gives it: the pin's direction as kind, none for other objects.
ConnectionEnd WireEnd(const ConnectionEnd& record)
{
    ConnectionEnd end = record;
    // HitConnectPoint puts the object's type into kind for junctions and wires. A stored wire end
    // keeps a direction only for pins, so the kind is worked out anew here.
    end.kind = IsPin(record.object) ? static_cast<CGraphPin*>(record.object)->GetDirection() : CONNEND_NONE;
    return end;
}
// The name the lookups compare: a function block's instance name, a variable box's or label's name.
const std::wstring* NameOf(const CGraphBlock* block)
{
    // Holds the display text so that a pointer to it can be returned. The next call for a function
    // block on the same thread overwrites it, so the result must be compared at once.
    static thread_local std::wstring text;
    switch (block->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
        text = block->GetDisplayText();
        return &text;
    case FBDOBJ_VARIABLE:
    case GRAPHOBJ_LABEL:
        return &block->GetText();
    default:
        // The other block types have no name here and so never make a name count as used.
        return nullptr;
    }
}
} // namespace

// --- removal ---

bool CGraphManager::RemoveConnection(CNetworkWnd* network, CConnection* wire, int cleanUp)
{
    if (!wire) {
        ProgramError(kSource, __LINE__, L"null wire removed");
        return false;
    }
    // The wire knows its network, so callers may pass null.
    if (!network)
        network = wire->GetNetwork();
    const NetworkEntry* entry = Entry(network);
    if (!entry || entry->wires->Find(wire) < 0)
        return false;
    // Junctions, selection, the unexported list and the view let go of the wire first, because
    // they refer to it by pointer and must not keep one once it has left the list.
    entry->junctions->DetachFromAll(wire);
    RemoveFromSelection(wire);
    std::erase(m_unexported, wire);
    if (m_view)
        m_view->OnObjectRemoved(wire);
    entry->wires->RemoveConnection(wire);
    // Only 1 starts the clean-up. CleanupNetwork itself passes 0, as it would otherwise start
    // again from within its own loop.
    if (cleanUp == 1)
        CleanupNetwork(network);
    return true;
}

// Removes only the junction; the wires that met there stay in the network, and it is up to the
// caller to join or remove them.
bool CGraphManager::RemoveCrossConnection(CNetworkWnd* network, CCrossConnection* junction)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry || !junction) {
        ProgramError(kSource, __LINE__, L"junction removed without network or junction");
        return false;
    }
    const int at = entry->junctions->Find(junction);
    if (at < 0)
        return false;
    RemoveFromSelection(junction);
    std::erase(m_unexported, junction);
    if (m_view)
        m_view->OnObjectRemoved(junction);
    entry->junctions->RemoveAt(at);
    return true;
}

void CGraphManager::CleanupNetwork(CNetworkWnd* network)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return;
    // A copy of the list, because RemoveConnection changes the original during the loop.
    const std::vector<CConnection*> wires = entry->wires->Items();
    // An open wire that starts and ends on the same point connects nothing and goes.
    for (CConnection* wire : wires)
        if (wire->GetDrawState() == CONNSTATE_OPEN && wire->Source().point == wire->Destination().point)
            RemoveConnection(network, wire, 0);
    // Runs from the end, so that removing a junction does not shift the ones still to be visited.
    for (int i = entry->junctions->GetSize() - 1; i >= 0; --i) {
        CCrossConnection* junction = entry->junctions->GetAt(i);
        const int count = junction->GetConnectionCount();
        // A junction needs at least three wires to be a branch. With none or one it goes at once;
        // with two its wires are first made into one, and it goes only if that join succeeds.
        if (count < 2) {
            RemoveCrossConnection(network, junction);
        } else if (count == 2) {
            CConnection* a = nullptr;
            CConnection* b = nullptr;
            junction->GetTwoConnections(a, b);
            // Both wires leave the selection and the view before the join, since afterwards only
            // one wire stands for the two.
            for (CConnection* w : {a, b}) {
                RemoveFromSelection(w);
                if (m_view)
                    m_view->OnObjectRemoved(w);
            }
            if (entry->wires->Join(a, b))
                RemoveCrossConnection(network, junction);
        }
    }
    // Runs last, because removals and joins can change which ends are open.
    for (CConnection* wire : entry->wires->Items())
        wire->Validate();
    for (CCrossConnection* junction : entry->junctions->Items())
        junction->Validate();
}

// --- finding on the grid ---

CConnection* CGraphManager::FindConnectionAt(CNetworkWnd* network, int x, int y) const
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return nullptr;
    // Where wires cross, the first one in list order is returned.
    for (CConnection* wire : entry->wires->Items())
        if (wire->ObjectAt(x, y))
            return wire;
    return nullptr;
}

CConnection* CGraphManager::PickConnectionAt(CNetworkWnd* network, int x, int y)
{
    // Only the drawing state changes; the wire is not added to the selection list, so copying does
    // not see it through this call.
    CConnection* wire = FindConnectionAt(network, x, y);
    if (wire)
        wire->SetDrawState(CONNSTATE_SELECTED);
    return wire;
}

SEGMENT* CGraphManager::FindSegmentAt(CNetworkWnd* network, int x, int y) const
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return nullptr;
    for (CConnection* wire : entry->wires->Items())
        if (SEGMENT* s = wire->Segments().FindSegment(x, y))
            return s;
    return nullptr;
}

CCrossConnection* CGraphManager::FindCrossConnectionAt(CNetworkWnd* network, int x, int y) const
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return nullptr;
    // Asks for the exact grid point, whereas HitConnectPoint uses the junction's own hit test.
    for (CCrossConnection* junction : entry->junctions->Items())
        if (junction->GetGridPos() == qe::CPoint{x, y})
            return junction;
    return nullptr;
}

// --- drawing wires ---

bool CGraphManager::AddSegment(CConnection* wire, int x1, int y1, int x2, int y2)
{
    if (!wire) {
        ProgramError(kSource, __LINE__, L"segment added without wire");
        return false;
    }
    // A segment without length counts as done and adds nothing.
    if (x1 == x2 && y1 == y2)
        return true;
    // The route is always added from the smaller x, or from the smaller y when x is equal:
    // (5,2)-(1,2) is added as (1,2)-(5,2), and (3,7)-(3,1) as (3,1)-(3,7).
    const bool fromSecond = x2 < x1 || (x2 == x1 && y2 < y1);
    if (fromSecond)
        wire->AddRoute({x2, y2}, {x1, y1});
    else
        wire->AddRoute({x1, y1}, {x2, y2});
    return true;
}

bool CGraphManager::RemoveSegment(CNetworkWnd* network, CConnection* wire, SEGMENT* segment)
{
    const NetworkEntry* entry = Entry(network);
    // The wire must belong to this network; the segment is passed on for the wire to judge.
    if (!entry || !wire || entry->wires->Find(wire) < 0)
        return false;
    return wire->RemoveSegment(segment);
}

bool CGraphManager::MoveSegment(CConnection* wire, SEGMENT* segment, int x1, int y1, int x2, int y2)
{
    if (!wire) {
        ProgramError(kSource, __LINE__, L"segment moved without wire");
        return false;
    }
    wire->MoveSegment(segment, x1, y1, x2, y2);
    return true;
}

// Begins a wire at a hit object and gives it to the caller. It is in no network list until
// JoinConnectionAt adds it, so until then it has to be either finished or deleted.
CConnection* CGraphManager::StartConnection(CNetworkWnd* network, const ConnectionEnd& end)
{
    if (!end.object)
        return nullptr;
    // A pin takes one wire, so drawing cannot begin at one that is already connected.
    if (IsPin(end.object) && static_cast<CGraphPin*>(end.object)->GetConnection())
        return nullptr;
    auto* wire = new CConnection;
    wire->Source() = WireEnd(end);
    // The pin is occupied from the first moment of drawing, so another wire cannot be begun there
    // meanwhile.
    if (IsPin(end.object))
        static_cast<CGraphPin*>(end.object)->SetConnection(wire);
    wire->SetOwner(this);
    wire->SetDrawState(CONNSTATE_TRACKED);
    wire->SetNetwork(network);
    return wire;
}

// Takes over the wire. On false a wire that was passed in has been deleted, so the caller must not
// use its pointer again.
bool CGraphManager::FinishConnection(CNetworkWnd* network, CGraphViewIntf* owner, CConnection* wire,
                                     const ConnectionEnd& end)
{
    if (!wire)
        return false;
    if (IsPin(end.object)) {
        auto* pin = static_cast<CGraphPin*>(end.object);
        // Back to its own start pin, or onto a pin that is wired already: the wire goes, the pins stay free.
        if (wire->Source().object == pin || pin->GetConnection()) {
            delete wire;
            return false;
        }
        pin->SetConnection(wire);
    }
    const ConnectionEnd record = WireEnd(end);
    const qe::CPoint start = wire->Source().point;
    // The source is the end further left, or the one with the smaller y when x is equal. A wire
    // begun at (8,3) and ended at (2,3) gets (2,3) as source, and the start moves to the
    // destination.
    if (record.point.x < start.x || (record.point.x == start.x && record.point.y < start.y)) {
        wire->Destination() = wire->Source();
        wire->Source() = record;
    } else {
        wire->Destination() = record;
    }
    // A wire with both ends on the same other wire would only form a loop on it and is refused.
    if (IsWire(wire->Source().object) && wire->Source().object == wire->Destination().object) {
        delete wire;
        return false;
    }
    // A route that was already drawn is kept. Only a wire without segments whose ends lie apart
    // gets one from end to end.
    if (wire->GetSegmentCount() == 0 && wire->Source().point != wire->Destination().point)
        wire->AddRoute(wire->Source().point, wire->Destination().point);
    wire->NormalizeDirection();
    if (!JoinConnectionAt(network, owner, wire)) {
        delete wire;
        return false;
    }
    return true;
}

// Enters the wire into the network, destination first and then source. An end on a junction takes
// a free side; an end on another wire cuts that wire and gets a new junction. The wire joins the
// list only when both ends have succeeded, so after a failure it still belongs to the caller.
bool CGraphManager::JoinConnectionAt(CNetworkWnd* network, CGraphViewIntf* owner, CConnection* wire)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry || !wire)
        return false;
    // Junctions placed for this wire; when a later end fails they go again and the cut wires become one, so
    // that a wire that cannot be completed leaves the diagram as it was.
    std::vector<CCrossConnection*> placed;
    auto fail = [&]() {
        // Undone in reverse order, because a later cut may have divided a piece that an earlier
        // one left.
        for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
            CCrossConnection* junction = *it;
            // Once the new wire is off, the junction should hold just the two pieces of the cut
            // wire, which GetTwoConnections needs to return them for joining.
            junction->Detach(wire);
            for (ConnectionEnd* own : {&wire->Source(), &wire->Destination()})
                if (own->object == junction)
                    own->object = nullptr;
            CConnection* first = nullptr;
            CConnection* second = nullptr;
            if (junction->GetTwoConnections(first, second) && entry->wires->Join(first, second))
                RemoveCrossConnection(network, junction);
        }
        return false;
    };
    for (bool destination : {true, false}) {
        ConnectionEnd& end = destination ? wire->Destination() : wire->Source();
        CGraphObj* object = end.object;
        if (IsJunction(object)) {
            auto* junction = static_cast<CCrossConnection*>(object);
            // A junction has four sides, so a fifth wire cannot be added.
            if (junction->GetConnectionCount() >= 4)
                return fail();
            wire->NormalizeDirection();
            // A wire that already has a side here is not attached a second time.
            if (junction->SideOf(wire) < 0 && !junction->Attach(wire, CROSSSIDE_CHOOSE))
                return fail();
        } else if (IsWire(object)) {
            auto* other = static_cast<CConnection*>(object);
            // The end must lie on a segment of the other wire; otherwise there is no place to cut.
            if (!other->Segments().FindSegment(end.point.x, end.point.y))
                return fail();
            // The cut may trim the landing wire: its end (which names the other wire) moves.
            ConnectionEnd* landing = &end;
            // The other wire keeps one part and the piece returned is the rest. Null means that no
            // cut was made.
            CConnection* piece = other->SplitForJunction(wire, end.point.x, end.point.y);
            if (!piece) {
                // Landed on the other wire's end: the junction there may have taken the wire.
                const bool taken = (IsJunction(wire->Source().object) &&
                                    static_cast<CCrossConnection*>(wire->Source().object)->SideOf(wire) >= 0) ||
                                   (IsJunction(wire->Destination().object) &&
                                    static_cast<CCrossConnection*>(wire->Destination().object)->SideOf(wire) >= 0);
                // If a junction has already taken the wire, this end is done and needs no new
                // junction; otherwise the join fails.
                if (!taken)
                    return fail();
                continue;
            }
            if (wire->Source().object == other)
                landing = &wire->Source();
            else if (wire->Destination().object == other)
                landing = &wire->Destination();
            // The point is read after the cut, since trimming can move the landing end; the
            // junction has to sit where the end lies now.
            const qe::CPoint p = landing->point;
            entry->wires->Add(piece, true);
            auto* junction = new CCrossConnection;
            junction->SetOwner(owner);
            junction->SetNetwork(network);
            junction->MoveTo(p.x, p.y);
            landing->object = junction;
            wire->NormalizeDirection();
            // This junction is not yet in the placed list, so the failure is undone by hand: the
            // wire's ends drop it, the cut wire is made whole, and fail then handles the earlier
            // ones.
            if (!junction->AttachAll(wire, piece, other)) {
                delete junction;
                wire->Source().object = wire->Source().object == junction ? nullptr : wire->Source().object;
                wire->Destination().object =
                    wire->Destination().object == junction ? nullptr : wire->Destination().object;
                entry->wires->Join(other, piece);
                return fail();
            }
            entry->junctions->Add(junction, true);
            // Only junctions made in this call are recorded, so that a failure does not touch
            // those that were there before.
            placed.push_back(junction);
        }
    }
    entry->wires->Add(wire, true);
    wire->SetNetwork(network);
    wire->SetOwner(this);
    return true;
}

// Tells whether a wire may begin or end at the point, and at what. Junctions are tested first and
// wires last, because a junction or pin sits on the ends of wires and would otherwise be hidden by
// them.
bool CGraphManager::HitConnectPoint(CNetworkWnd* network, int x, int y, ConnectionEnd& end)
{
    // The end is reset in any case and keeps the position, so after a miss it still describes a
    // free point.
    end = ConnectionEnd{nullptr, {}, {x, y}, 0};
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return false;
    for (CCrossConnection* junction : entry->junctions->Items()) {
        if (!junction->ObjectAt(x, y))
            continue;
        // A full junction ends the search. Going on would find one of its wires and offer a
        // connection at the same place.
        if (junction->GetConnectionCount() >= 4)
            return false;
        end.object = junction;
        end.kind = FBDOBJ_CROSS;
        return true;
    }
    for (CGraphBlock* block : *entry->blocks) {
        CGraphObj* hit = block->ObjectAt(x, y);
        if (!IsPin(hit))
            continue;
        auto* pin = static_cast<CGraphPin*>(hit);
        // A connected pin also ends the search, for the same reason.
        if (pin->GetConnection())
            return false;
        end.object = pin;
        end.name = pin->GetName();
        end.kind = pin->GetDirection();
        return true;
    }
    for (CConnection* wire : entry->wires->Items()) {
        // A dangling wire is passed over, so one lying beneath it can still be found.
        if (wire->IsDangling() || !wire->ObjectAt(x, y))
            continue;
        end.object = wire;
        end.kind = FBDOBJ_CONNECTION;
        return true;
    }
    return false;
}

// Brings the wires after a block to its pins' present positions, so the block must have moved
// before the call.
bool CGraphManager::RerouteBlockWires(CGraphBlock* block)
{
    if (!block) {
        ProgramError(kSource, __LINE__, L"wires rerouted without block");
        return false;
    }
    for (CGraphPin* pin : block->GetAllPins()) {
        CConnection* wire = pin->GetConnection();
        if (!wire)
            continue;
        const qe::CPoint p = pin->GetGridPos();
        wire->MoveEnd(pin, p.x, p.y);
    }
    return true;
}

// --- selection by rectangle ---

void CGraphManager::SelectInRect(CNetworkWnd* network, const qe::CRect& rect, int clearFirst)
{
    // Only 1 clears; other values extend the present selection.
    if (clearFirst == 1)
        ClearSelection();
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return;
    // Each kind shows its selection in its own way: blocks through Select, wires through their
    // drawing state, while junctions are only added to the list.
    for (CGraphBlock* block : *entry->blocks)
        if (block->IsInRect(rect)) {
            AddToSelection(block);
            block->Select(1);
        }
    for (CConnection* wire : entry->wires->Items())
        if (wire->IsInRect(rect)) {
            wire->SetDrawState(CONNSTATE_SELECTED);
            AddToSelection(wire);
        }
    for (CCrossConnection* junction : entry->junctions->Items())
        if (junction->IsInRect(rect))
            AddToSelection(junction);
}

// --- lookups ---

CGraphObj* CGraphManager::FindObjectByRef(CNetworkWnd* network, const std::wstring& reference)
{
    const NetworkEntry* entry = Entry(network);
    // Splits at the first colon and needs text on both sides, so ":5" and a prefix with nothing
    // after the colon find nothing. Further colons stay in the tail.
    const std::size_t colon = reference.find(L':');
    if (!entry || colon == std::wstring::npos || colon == 0 || colon + 1 == reference.size())
        return nullptr;
    const int type = TypeFromPrefix(reference.substr(0, colon));
    const std::wstring tail = reference.substr(colon + 1);
    for (CGraphBlock* block : *entry->blocks) {
        if (block->GetType() != type)
            continue;
        // Function blocks are known by their instance name and other blocks by number. A tail
        // without digits is read as 0 and so matches a block numbered 0.
        if (type == FBDOBJ_FUNCTIONBLOCK ? block->GetDisplayText() == tail : block->GetNumber() == NumberOf(tail))
            return block;
    }
    return nullptr;
}

CGraphBlock* CGraphManager::FindBlockByIdentity(const std::wstring& identity) const
{
    if (identity.empty())
        return nullptr;
    // Searches all networks in order and returns the first match; FindObjectByRef stays within one
    // network.
    for (CNetworkWnd* network : m_networks)
        for (CGraphBlock* block : *Entry(network)->blocks)
            if (block->GetIdentity() == identity)
                return block;
    return nullptr;
}

CGraphBlock* CGraphManager::FindBlockByText(CNetworkWnd* network, const std::wstring& text) const
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return nullptr;
    // Compares without regard to case, whereas IsNameUsed needs an exact match. Sizes are compared
    // first, so the second text is not read past its end.
    auto same = [](const std::wstring& a, const std::wstring& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
                   return std::towlower(x) == std::towlower(y);
               });
    };
    for (CGraphBlock* block : *entry->blocks)
        if (same(block->GetText(), text))
            return block;
    return nullptr;
}

CGraphBlock* CGraphManager::FindBlockByNumber(CNetworkWnd* network, int number) const
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return nullptr;
    // Labels are passed over, so one with the same number does not hide the block being looked
    // for.
    for (CGraphBlock* block : *entry->blocks)
        if (block->GetNumber() == number && block->GetType() != GRAPHOBJ_LABEL)
            return block;
    return nullptr;
}

CGraphBlock* CGraphManager::FindFirstErrorBlock(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    if (!entry)
        return nullptr;
    for (CGraphBlock* block : *entry->blocks)
        if (block->HasError())
            return block;
    return nullptr;
}

// --- names and numbers ---

bool CGraphManager::IsNameUsed(const std::wstring& name, bool skipUnderConstruction, CNetworkWnd* network) const
{
    if (name.empty())
        return false;
    for (CNetworkWnd* each : m_networks) {
        if (skipUnderConstruction && each == m_underConstruction)
            continue;
        // A null network means that all networks are searched.
        if (network && each != network)
            continue;
        // Instances, variables and labels share one set of names, so a label "A" makes "A" used
        // for an instance as well.
        for (CGraphBlock* block : *Entry(each)->blocks)
            if (const std::wstring* own = NameOf(block); own && *own == name)
                return true;
    }
    return false;
}

// Returns a name not in use. A free name without an underscore comes back unchanged, but one with
// a numeric tail moves on even when free: "T_3" gives "T_4", or "T_5" if "T_4" is used.
std::wstring CGraphManager::MakeUniqueName(const std::wstring& name) const
{
    auto used = [this](const std::wstring& text) { return IsNameUsed(text, false, nullptr); };
    // Only the last underscore separates a counter, so "A_B_7" has the base "A_B" and goes on with
    // 8.
    const std::size_t bar = name.rfind(L'_');
    std::wstring base;
    long long counter = 0;
    const std::wstring tail = bar == std::wstring::npos ? std::wstring() : name.substr(bar + 1);
    if (bar == std::wstring::npos) {
        if (!used(name))
            return name;
        // The counter is still 0 here, so a used "T1" becomes "T1_0".
        base = name;
    } else if (IsDigits(tail)) {
        base = name.substr(0, bar);
        // The counter is written without leading zeros, so "T_007" becomes "T_8".
        counter = NumberOf(tail) + 1;
    } else {
        // "T_x" counts from 1 with the whole name as base ("T_", an empty counter, went above as 0 + 1).
        base = name;
        counter = 1;
    }
    std::wstring result = base + L"_" + std::to_wstring(counter);
    while (used(result))
        result = base + L"_" + std::to_wstring(++counter);
    return result;
}

// Numbers each kind in list order from its own start value. To avoid clashes callers can start one
// above the largest number given by the GetMax methods.
void CGraphManager::RenumberNetworkObjects(CNetworkWnd* network, int firstBlock, int firstWire, int firstJunction)
{
    const NetworkEntry* entry = Entry(network);
    if (!entry) {
        ProgramError(kSource, __LINE__, L"network renumbered without network");
        return;
    }
    for (int i = 0; i < entry->blocks->GetSize(); ++i) {
        CGraphBlock* block = entry->blocks->GetAt(i);
        // A renamed instance still uses up its index. From 10, a variable, an instance and a
        // constant get 10, a new name and 12.
        if (block->GetType() == FBDOBJ_FUNCTIONBLOCK && m_copyRename)
            block->SetSecondText(MakeUniqueName(block->GetDisplayText()));
        else
            block->SetNumber(firstBlock + i);
    }
    for (int i = 0; i < entry->wires->GetSize(); ++i)
        entry->wires->GetAt(i)->SetNumber(firstWire + i);
    for (int i = 0; i < entry->junctions->GetSize(); ++i)
        entry->junctions->GetAt(i)->SetNumber(firstJunction + i);
}

// Function blocks are known by name and labels are kept apart, so neither counts. An unknown or
// empty network gives 0, which makes 1 the next free number.
int CGraphManager::GetMaxBlockNumber(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    int most = 0;
    if (entry)
        for (CGraphBlock* block : *entry->blocks)
            if (block->GetType() != FBDOBJ_FUNCTIONBLOCK && block->GetType() != GRAPHOBJ_LABEL)
                most = std::max(most, block->GetNumber());
    return most;
}

int CGraphManager::GetMaxConnectionNumber(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    // Starting at 0 means that the result is never negative, even if all numbers are.
    int most = 0;
    if (entry)
        for (CConnection* wire : entry->wires->Items())
            most = std::max(most, wire->GetNumber());
    return most;
}

// Follows the same rule as the wires: 0 for an unknown network or one without junctions.
int CGraphManager::GetMaxCrossConnectionNumber(CNetworkWnd* network) const
{
    const NetworkEntry* entry = Entry(network);
    int most = 0;
    if (entry)
        for (CCrossConnection* junction : entry->junctions->Items())
            most = std::max(most, junction->GetNumber());
    return most;
}

// --- copy support and marks ---

void CGraphManager::SetSelectionOrigin()
{
    bool any = false;
    int left = 0, top = 0;
    auto take = [&](int x, int y) {
        // The first point sets the corner and later ones can only lower it. A block at (5,4) and a
        // wire from (3,6) to (5,6) give the origin (3,4).
        left = any ? std::min(left, x) : x;
        top = any ? std::min(top, y) : y;
        any = true;
    };
    for (CGraphObj* object : m_selection) {
        if (IsWire(object)) {
            for (const auto& s : static_cast<CConnection*>(object)->Segments().Items()) {
                take(s->x1, s->y1);
                take(s->x2, s->y2);
            }
        } else if (!IsJunction(object) && !IsPin(object)) {
            // Junctions and pins add no point of their own, yet in the loop below each selected
            // object gets the common origin.
            const qe::CPoint p = object->GetGridPos();
            take(p.x, p.y);
        }
    }
    // Set in a second loop, because the corner is known only after the whole selection was seen;
    // an empty selection needs nothing.
    for (CGraphObj* object : m_selection)
        object->SetOrigin(left, top);
}

void CGraphManager::ResetSelectionOrigin()
{
    // Works on the present selection, so the selection must stay the same between
    // SetSelectionOrigin and this call, or an object would keep its shifted origin.
    for (CGraphObj* object : m_selection)
        object->SetOrigin(0, 0);
}

// Switches off the export of whatever links the selection to objects outside it, so that the
// copied records do not refer to things that were not copied. RestoreWireMarks must follow.
void CGraphManager::MarkOuterWires()
{
    auto unexport = [this](CGraphObj* object) {
        // An object whose flag is already 0 is not recorded. So it is listed once at most, and the
        // restore does not switch on a flag that was off before.
        if (object && object->GetExportFlag() != 0) {
            object->SetExportFlag(0);
            m_unexported.push_back(object);
        }
    };
    for (CGraphObj* object : m_selection) {
        std::vector<CConnection*> wires;
        if (IsWire(object)) {
            auto* wire = static_cast<CConnection*>(object);
            for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()}) {
                // A pin counts as selected when its block is; a junction stands for itself. The
                // end is what gets switched off here, while the selected wire itself is still
                // exported.
                CGraphObj* holder = IsPin(end) ? static_cast<CGraphPin*>(end)->GetOwnerBlock() : end;
                if (end && !IsObjectSelected(holder))
                    unexport(end);
            }
            continue;
        }
        if (IsJunction(object)) {
            for (int side = 0; side < 4; ++side)
                wires.push_back(static_cast<CCrossConnection*>(object)->GetSideWire(side));
        } else if (!IsPin(object)) {
            // Whatever is no wire, junction or pin is treated as a block, which the cast relies
            // on.
            for (CGraphPin* pin : static_cast<CGraphBlock*>(object)->GetAllPins())
                wires.push_back(pin->GetConnection());
        }
        // Free pins and empty junction sides put null into the list, so each entry is checked.
        for (CConnection* wire : wires)
            if (wire && !IsObjectSelected(wire))
                unexport(wire);
    }
}

void CGraphManager::RestoreWireMarks()
{
    // The list holds plain pointers. RemoveConnection and RemoveCrossConnection take their objects
    // out of it, so none of those removed is touched here.
    for (CGraphObj* object : m_unexported)
        object->SetExportFlag(1);
    m_unexported.clear();
}

// Clears the given bits in all networks and repaints only what carried one of them: the header for
// a network, the block's own area for a block.
void CGraphManager::ClearMarks(std::uint32_t bits)
{
    for (CNetworkWnd* network : m_networks) {
        if (network->GetMarks() & bits) {
            // Other bits and the mark number are kept: marks 5 with bits 4 leaves 1.
            network->SetMark(network->GetMarks() & ~bits, network->GetMarkNumber());
            network->RepaintHeader();
        }
        for (CGraphBlock* block : *Entry(network)->blocks) {
            if (!(block->GetDebugMarks() & bits))
                continue;
            block->ClearDebugMarks(bits);
            const qe::CRect area = block->GetRectInNetwork();
            network->InvalidateArea(&area);
        }
    }
}

void CGraphManager::ClearTriggerMarks()
{
    // Breakpoints are cleared together with both trigger marks, while a position mark stays until
    // ClearPositionMarks.
    ClearMarks(GRAPHMARK_TRIGGER1 | GRAPHMARK_TRIGGER2 | GRAPHMARK_BREAKPOINT);
}

void CGraphManager::ClearPositionMarks()
{
    ClearMarks(GRAPHMARK_POSITION);
}
