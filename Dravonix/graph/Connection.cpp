/*
 * Keeps the wires and junction dots of an orthogonal graph in grid units and hands them to a
 * model. A wire is a chain of pieces running from its source point to its destination point, and a
 * junction lists at most one wire on each of four sides. Links are held twice, by the wire's end
 * and by the pin or junction it names, so an edit has to change both. Geometry edits set the end
 * points first and then call NormalizeDirection, which rebuilds the chain from the source point
 * and finishes with Validate to set the error and draw states. Splitting, joining and landing one
 * wire on another build on these steps, and drawing turns grid units into pixels.
 */
#include "Dravonix/graph/Connection.h"

#include <algorithm>
#include <cstdlib>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {
constexpr const char* kSource = "Connection";

// Null gives false, so a caller may cast right after this test without a null check of its own.
bool IsPin(const CGraphObj* object)
{
    return object && object->GetType() == FBDOBJ_PIN;
}
bool IsJunction(const CGraphObj* object)
{
    return object && object->GetType() == FBDOBJ_CROSS;
}
int Sign(int v)
{
    return (v > 0) - (v < 0);
}
// One unit from a towards b along an orthogonal line.
qe::CPoint UnitTowards(qe::CPoint a, qe::CPoint b)
{
    // From (5,2) towards (9,2) this gives (1,0). Equal points give (0,0), which KeepStub reads as
    // having no direction to step in.
    return {Sign(b.x - a.x), Sign(b.y - a.y)};
}
std::unique_ptr<SEGMENT> MakeSegment(qe::CPoint a, qe::CPoint b)
{
    auto s = std::make_unique<SEGMENT>();
    s->x1 = a.x, s->y1 = a.y, s->x2 = b.x, s->y2 = b.y;
    return s;
}
// Junction side names as the model spells them.
const wchar_t* const kSideNames[4] = {L"left", L"top", L"right", L"bottom"};
// Pixel offsets of the unit step towards a side.
const qe::CPoint kSideStep[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};

} // namespace

// --- SEGMENT ---

int SEGMENT::GetOrientation() const
{
    // A zero-length piece passes this test first and so counts as horizontal. A slanted piece has
    // no orientation.
    if (y1 == y2)
        return SEGORIENT_HORIZONTAL;
    if (x1 == x2)
        return SEGORIENT_VERTICAL;
    return SEGORIENT_NONE;
}

int SEGMENT::GetLength() const
{
    switch (GetOrientation()) {
    case SEGORIENT_HORIZONTAL:
        return std::abs(x1 - x2);
    case SEGORIENT_VERTICAL:
        return std::abs(y1 - y2);
    default:
        // A slanted piece reports 0, so length tests such as the one in KeepStub treat it as too
        // short.
        return 0;
    }
}

qe::CPoint SEGMENT::GetMidPoint() const
{
    // Halves are cut off: x from 3 to 8 gives 3 + 2 = 5. A slanted piece takes the horizontal
    // formula with the y of its start.
    if (GetOrientation() == SEGORIENT_VERTICAL)
        return {x1, std::min(y1, y2) + static_cast<int>(std::abs(y1 - y2) * 0.5)};
    return {std::min(x1, x2) + static_cast<int>(std::abs(x1 - x2) * 0.5), y1};
}

// Both ends belong to the piece, so a corner lies on two neighbouring pieces at once. A piece that
// is not horizontal is tested as a vertical one at x1.
bool SEGMENT::ContainsPoint(int a, int b) const
{
    if (GetOrientation() == SEGORIENT_HORIZONTAL)
        return b == y1 && a >= std::min(x1, x2) && a <= std::max(x1, x2);
    return a == x1 && b >= std::min(y1, y2) && b <= std::max(y1, y2);
}

void SEGMENT::Swap()
{
    std::swap(x1, x2);
    std::swap(y1, y2);
}

// An orthogonal piece then runs left to right or top to bottom. Its direction within the wire is
// lost by this, and Chain turns it round again where needed.
void SEGMENT::Order()
{
    if (x2 < x1 || y2 < y1)
        Swap();
}

// --- CSegmentList ---

SEGMENT* CSegmentList::GetAt(int index) const
{
    // An index outside the list gives null, which lets GetNextSegment ask for the place after the
    // last piece.
    return index >= 0 && index < GetSize() ? m_items[static_cast<std::size_t>(index)].get() : nullptr;
}

int CSegmentList::IndexOf(const SEGMENT* segment) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (m_items[static_cast<std::size_t>(i)].get() == segment)
            return i;
    return -1;
}

// The piece goes in as given, even with zero length, so Validate can use this to store a wire that
// is a single point.
bool CSegmentList::AddSegment(int x1, int y1, int x2, int y2)
{
    Append(MakeSegment({x1, y1}, {x2, y2}));
    return true;
}

void CSegmentList::Append(std::unique_ptr<SEGMENT> segment)
{
    m_items.push_back(std::move(segment));
}

void CSegmentList::InsertAt(int index, std::unique_ptr<SEGMENT> segment)
{
    // An index below 0 inserts at the front and one beyond the size appends.
    index = std::clamp(index, 0, GetSize());
    m_items.insert(m_items.begin() + index, std::move(segment));
}

bool CSegmentList::RemoveSegment(const SEGMENT* segment)
{
    const int at = IndexOf(segment);
    if (at < 0)
        return false;
    // The erase destroys the piece, so the caller's pointer must not be used afterwards.
    m_items.erase(m_items.begin() + at);
    return true;
}

// The list is searched from its front, so at a corner the earlier piece is returned.
SEGMENT* CSegmentList::FindSegment(int x, int y) const
{
    for (const auto& s : m_items)
        if (s->ContainsPoint(x, y))
            return s.get();
    return nullptr;
}

SEGMENT* CSegmentList::GetPrevSegment(const SEGMENT* segment) const
{
    // A foreign piece has index -1 and the first piece index 0; both give null here.
    const int at = IndexOf(segment);
    return at > 0 ? GetAt(at - 1) : nullptr;
}

SEGMENT* CSegmentList::GetNextSegment(const SEGMENT* segment) const
{
    const int at = IndexOf(segment);
    return at >= 0 ? GetAt(at + 1) : nullptr;
}

// Rebuilds the list as one path from the start point: it collects pieces by touching ends, drops
// zero-length ones and merges neighbours of one orientation. With start (0,0), the pieces
// (4,0)-(4,3) and (4,0)-(0,0) become (0,0)-(4,0), (4,0)-(4,3). Pieces the path cannot reach stay
// in front of it.
void CSegmentList::Chain(qe::CPoint start)
{
    // The chain's first piece: the first one touching the start point.
    auto touches = [](SEGMENT& s, qe::CPoint p) {
        if (s.Start() == p)
            return true;
        // A piece stored backwards is turned round, so that in the finished chain one piece's end
        // is the next one's start.
        if (s.End() == p) {
            s.Swap();
            return true;
        }
        return false;
    };
    std::vector<std::unique_ptr<SEGMENT>> chain;
    qe::CPoint cursor = start;
    // The search restarts at the front after each find, because the pieces may be stored in any
    // order. It ends when a full pass finds nothing at the cursor.
    for (bool moved = true; moved;) {
        moved = false;
        for (auto it = m_items.begin(); it != m_items.end(); ++it) {
            if (touches(**it, cursor)) {
                // The cursor has to be read before the move in the next line empties the pointer.
                // The erase then invalidates the iterator, hence the break.
                cursor = (*it)->End();
                chain.push_back(std::move(*it));
                m_items.erase(it);
                moved = true;
                break;
            }
        }
        // No piece touches the start point: the list is left exactly as it was.
        if (chain.empty())
            return;
    }
    // Runs backwards over the chain; the forward iterator returned by erase, turned into a reverse
    // one, points at the piece before the erased one. If every piece had zero length the chain
    // ends up empty, and Validate adds a point piece when both ends share one point.
    for (auto it = chain.rbegin(); it != chain.rend();)
        it = (*it)->IsZeroLength() ? decltype(it)(chain.erase(std::next(it).base())) : std::next(it);
    for (auto& s : chain)
        m_items.push_back(std::move(s));
    // A merge can fold a piece back onto itself (down then up again): the zero-length result goes and the
    // merging starts over, so that no two neighbours keep one orientation.
    for (bool merged = true; merged;) {
        merged = false;
        // Works from the back, giving the earlier piece the later one's end: (0,0)-(4,0) and
        // (4,0)-(9,0) become (0,0)-(9,0). The pieces live on the heap, so pred stays valid when
        // the list shifts.
        for (int i = GetSize() - 1; i >= 1 && !merged; --i) {
            SEGMENT& seg = *m_items[static_cast<std::size_t>(i)];
            SEGMENT& pred = *m_items[static_cast<std::size_t>(i - 1)];
            const int orientation = seg.GetOrientation();
            if (orientation != pred.GetOrientation())
                continue;
            if (orientation == SEGORIENT_HORIZONTAL)
                pred.x2 = seg.x2;
            else
                pred.y2 = seg.y2;
            m_items.erase(m_items.begin() + i);
            // (2,0)-(2,5) followed by (2,5)-(2,0) merges to a point and is dropped, unless it is
            // the last piece left, which keeps the list from becoming empty.
            if (pred.IsZeroLength() && GetSize() > 1)
                m_items.erase(m_items.begin() + (i - 1));
            merged = true;
        }
    }
}

// Start is the former far end. Reversing first puts the pieces in the order in which the walk will
// meet them; Chain then turns each one it takes.
void CSegmentList::ReverseChain(qe::CPoint start)
{
    std::reverse(m_items.begin(), m_items.end());
    Chain(start);
}

// --- CConnection ---

CConnection::CConnection()
{
    m_type = FBDOBJ_CONNECTION;
}

CConnection::~CConnection()
{
    // Pins and junctions hold plain pointers to the wire, so they must let go of it before it is
    // gone.
    DetachEnds();
}

void CConnection::DetachEnds()
{
    ReleaseEnd(m_source);
    ReleaseEnd(m_destination);
}

// Opens one end and removes the link back to this wire. The end's point, name and kind stay as
// they were.
void CConnection::ReleaseEnd(ConnectionEnd& end)
{
    CGraphObj* object = end.object;
    end.object = nullptr;
    if (IsPin(object)) {
        auto* pin = static_cast<CGraphPin*>(object);
        // The pin may already belong to another wire, as after a split, and that newer link must
        // survive.
        if (pin->GetConnection() == this)
            pin->SetConnection(nullptr);
    } else if (IsJunction(object)) {
        static_cast<CCrossConnection*>(object)->Detach(this);
    }
}

// Null matches nothing, although an open end holds null itself. If both ends name the object, the
// source is returned.
ConnectionEnd* CConnection::EndOf(const CGraphObj* object)
{
    if (!object)
        return nullptr;
    if (m_source.object == object)
        return &m_source;
    if (m_destination.object == object)
        return &m_destination;
    return nullptr;
}

// True when both ends hang on something selected: for a pin that is its block, for a junction the
// wire on its top side. An open end makes the answer false.
bool CConnection::IsInsideSelection()
{
    auto holderSelected = [](CGraphObj* end) {
        if (IsPin(end)) {
            CGraphBlock* block = static_cast<CGraphPin*>(end)->GetOwnerBlock();
            return block && block->IsSelected();
        }
        if (IsJunction(end)) {
            CConnection* upper = static_cast<CCrossConnection*>(end)->GetSideWire(CROSSSIDE_TOP);
            return upper && upper->IsSelected();
        }
        return false;
    };
    return holderSelected(m_source.object) && holderSelected(m_destination.object);
}

CGraphObj* CConnection::ObjectAt(int x, int y)
{
    return m_segments.FindSegment(x, y) ? this : nullptr;
}

void CConnection::Validate()
{
    // Keeps one point piece in a wire without extent, so that FindSegment can still hit it and the
    // chain is not empty.
    if (m_source.point == m_destination.point && m_segments.IsEmpty())
        m_segments.AddSegment(m_source.point.x, m_source.point.y, m_source.point.x, m_source.point.y);
    if (IsDangling()) {
        SetDrawState(CONNSTATE_OPEN);
        // The base method is called on purpose: this class's own SetError would replace the open
        // state by the error state.
        CGraphObj::SetError(true);
        return;
    }
    // Two outputs or two inputs cannot be wired to each other. Ends that are not both pins skip
    // this test.
    if (IsPin(m_source.object) && IsPin(m_destination.object) &&
        static_cast<CGraphPin*>(m_source.object)->GetDirection() ==
            static_cast<CGraphPin*>(m_destination.object)->GetDirection()) {
        CGraphObj::SetError(true);
        SetDrawState(CONNSTATE_ERROR);
        return;
    }
    CGraphObj::SetError(false);
    // A selected wire stays selected when it proves valid; other states, such as open or error, go
    // back to normal.
    SetDrawState(m_drawState == CONNSTATE_SELECTED ? CONNSTATE_SELECTED : CONNSTATE_NORMAL);
}

void CConnection::SetError(bool error)
{
    CGraphObj::SetError(error);
    if (error) {
        // Clearing the error leaves a normal or selected wire alone, while open, tracked and error
        // states fall back to normal.
        if (m_drawState != CONNSTATE_ERROR)
            SetDrawState(CONNSTATE_ERROR);
    } else if (m_drawState != CONNSTATE_NORMAL && m_drawState != CONNSTATE_SELECTED) {
        SetDrawState(CONNSTATE_NORMAL);
    }
}

void CConnection::Select(int on)
{
    // Just the value 1 selects. Other values deselect, and a wire with an error then shows it
    // again.
    if (on == 1)
        SetDrawState(CONNSTATE_SELECTED);
    else
        SetDrawState(HasError() ? CONNSTATE_ERROR : CONNSTATE_NORMAL);
}

void CConnection::SetDrawState(int state)
{
    // Setting the same state again must not touch m_prevDrawState, or DrawConnection would forget
    // that a halo is still on the screen.
    if (state == m_drawState)
        return;
    m_prevDrawState = m_drawState;
    m_drawState = state;
}

std::wstring CConnection::GetIdentity()
{
    // Wire 7 is "C:7". The number follows the wire's place in its list, so the identity can change
    // when wires are removed.
    return L"C:" + std::to_wstring(m_number);
}

// The rectangle is in pixels and must hold both ends of each piece, so a wire partly inside gives
// false. Right and bottom edges are outside. With cells 10 wide, grid x 3 is tested as pixel 30. A
// wire without pieces passes.
bool CConnection::IsInRect(const qe::CRect& rect)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"wire tested without engine");
        return true;
    }
    const qe::CSize cell = m_owner->GetGridCellSize();
    auto inside = [&](int x, int y) {
        const int px = x * cell.cx, py = y * cell.cy;
        return px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom;
    };
    for (const auto& s : m_segments.Items())
        if (!inside(s->x1, s->y1) || !inside(s->x2, s->y2))
            return false;
    return true;
}

int CConnection::GetRight()
{
    // Grid units; a wire without pieces gives 0.
    int right = 0;
    for (const auto& s : m_segments.Items())
        right = std::max({right, s->x1, s->x2});
    return right;
}

int CConnection::GetLeft()
{
    int left = 0;
    for (const auto& s : m_segments.Items())
        left = std::min({left, s->x1, s->x2});
    return left;
}

// Joins two objects by one piece between their grid positions and sets the link back in pins. A
// junction is not told here: it lists the wire once Attach is called, which accepts an end that
// already names it. Name and kind of the ends are left as they were.
bool CConnection::Connect(CGraphObj* first, CGraphObj* second)
{
    if (!first || !second)
        return false;
    m_source.object = first;
    m_source.point = first->GetGridPos();
    m_destination.object = second;
    m_destination.point = second->GetGridPos();
    m_segments.AddSegment(m_source.point.x, m_source.point.y, m_destination.point.x, m_destination.point.y);
    for (CGraphObj* end : {first, second})
        if (IsPin(end))
            static_cast<CGraphPin*>(end)->SetConnection(this);
    return true;
}

void CConnection::AttachPin(ConnectionEnd& end, CGraphPin* pin)
{
    end.object = pin;
    end.name = pin->GetName();
    end.point = pin->GetGridPos();
    // The pin's direction becomes the end's kind, which NormalizeDirection later compares to
    // decide which end is the source.
    end.kind = pin->GetDirection();
    pin->SetConnection(this);
}

// Makes the object name this wire, after the wire's own end has already been set to it.
void CConnection::RelinkEnd(CGraphObj* object, int side)
{
    if (IsPin(object)) {
        auto* pin = static_cast<CGraphPin*>(object);
        CConnection* before = pin->GetConnection();
        // The pin's former wire, if its end still names the pin, gets that end opened and is
        // marked by Validate. During a split that end is already open and nothing happens here.
        if (before && before != this) {
            if (ConnectionEnd* end = before->EndOf(pin)) {
                end->object = nullptr;
                before->Validate();
            }
        }
        pin->SetConnection(this);
    } else if (IsJunction(object)) {
        // The side the wire had before it was cut or joined; else one chosen. A junction without room leaves
        // the end open rather than naming a junction that does not list the wire.
        auto* junction = static_cast<CCrossConnection*>(object);
        if (junction->SideOf(this) >= 0)
            return;
        // A side below 0 means none is known, and the first try is skipped.
        if ((side < 0 || !junction->Attach(this, side)) && !junction->Attach(this, CROSSSIDE_CHOOSE)) {
            for (ConnectionEnd* end : {&m_source, &m_destination})
                if (end->object == object)
                    end->object = nullptr;
            // Shows the wire as open now that its end was given up.
            Validate();
        }
    }
}

// True is returned even when a zero-length piece was dropped, so it does not mean that the list
// has grown. With normalise the piece's direction may flip, and the wire needs NormalizeDirection
// afterwards.
bool CConnection::AddSegment(bool normalise, int x1, int y1, int x2, int y2)
{
    auto segment = MakeSegment({x1, y1}, {x2, y2});
    if (normalise) {
        if (segment->IsZeroLength())
            return true;
        segment->Order();
    }
    m_segments.Append(std::move(segment));
    return true;
}

void CConnection::AddRoute(qe::CPoint from, qe::CPoint to)
{
    if (from == to)
        return;
    // The route goes horizontally first: (2,3) to (7,9) turns at (7,3). On a straight route the
    // corner equals one of the points and one piece is enough.
    const qe::CPoint corner{to.x, from.y};
    if (corner != from)
        m_segments.Append(MakeSegment(from, corner));
    if (corner != to)
        m_segments.Append(MakeSegment(corner, to));
}

bool CConnection::RemoveSegment(const SEGMENT* segment)
{
    if (!m_segments.RemoveSegment(segment))
        return false;
    // A wire with a piece missing is taken as broken until the next Validate judges it again.
    SetDrawState(CONNSTATE_ERROR);
    return true;
}

void CConnection::Offset(int dx, int dy)
{
    for (const auto& s : m_segments.Items()) {
        s->x1 += dx, s->x2 += dx;
        s->y1 += dy, s->y2 += dy;
    }
    // The end points move along with the pieces, because Chain finds its first piece by the source
    // point. The pieces keep their relation to each other, so no new chaining is needed.
    m_source.point.x += dx, m_source.point.y += dy;
    m_destination.point.x += dx, m_destination.point.y += dy;
}

// Makes an output or a pinless end the source and an input or a pinless end the destination, then
// chains the pieces from there. The two ends may be swapped in place, so a pointer to an end taken
// before this call can denote the other end after it.
void CConnection::NormalizeDirection()
{
    const bool sourceOk = m_source.kind == CONNEND_NONE || m_source.kind == CONNEND_OUTPUT;
    const bool destinationOk = m_destination.kind == CONNEND_NONE || m_destination.kind == CONNEND_INPUT;
    if (sourceOk && destinationOk) {
        m_segments.Chain(m_source.point);
    } else {
        std::swap(m_source, m_destination);
        // After the swap m_source is the former destination, so the path has to be walked from the
        // other side.
        m_segments.ReverseChain(m_source.point);
    }
    Validate();
}

// Moves the end at the object to (x,y) while keeping the pieces orthogonal. It relies on a chained
// wire, where the first piece holds the source point and the last one the destination point.
void CConnection::MoveEnd(CGraphObj* object, int x, int y)
{
    ConnectionEnd* end = EndOf(object);
    if (!end || m_segments.IsEmpty())
        return;
    const bool isSource = end == &m_source;
    const int count = m_segments.GetSize();
    SEGMENT& s = *m_segments.GetAt(isSource ? 0 : count - 1);
    // References to the moved end of the piece (mx, my) and to its opposite end (ox, oy) let one
    // set of steps serve both ends of the wire.
    int& mx = isSource ? s.x1 : s.x2;
    int& my = isSource ? s.y1 : s.y2;
    int& ox = isSource ? s.x2 : s.x1;
    int& oy = isSource ? s.y2 : s.y1;
    const int dx = x - mx, dy = y - my;
    // A lone piece has no neighbour to stretch, so it slides along its own direction and a new
    // piece bridges the rest. Source (0,0) of (0,0)-(5,0) moved to (2,3) gives (2,3)-(2,0) and
    // (2,0)-(5,0). The place in the list does not matter, as chaining follows.
    if (count == 1) {
        if (s.GetOrientation() == SEGORIENT_HORIZONTAL)
            mx = x;
        else
            my = y;
        m_segments.InsertAt(0, MakeSegment({x, y}, {mx, my}));
    } else {
        SEGMENT& t = *m_segments.GetAt(isSource ? 1 : count - 2);
        // T joins S at S's other end.
        int& tx = isSource ? t.x1 : t.x2;
        int& ty = isSource ? t.y1 : t.y2;
        // A piece crossing the movement is shifted as a whole and its neighbour stretched. With
        // (0,0)-(0,4), (0,4)-(6,4), moving the source to (2,1) gives (2,1)-(2,4), (2,4)-(6,4).
        if (dx != 0) {
            // Must be read before mx changes, since a vertical piece with one end moved sideways
            // would look slanted.
            const bool whole = s.GetOrientation() != SEGORIENT_HORIZONTAL;
            mx = x;
            if (whole) {
                ox += dx;
                tx += dx;
            }
        }
        if (dy != 0) {
            const bool whole = s.GetOrientation() != SEGORIENT_VERTICAL;
            my = y;
            if (whole) {
                oy += dy;
                ty += dy;
            }
        }
    }
    // Has to come before NormalizeDirection, which starts its walk at the end points.
    end->point = {x, y};
    NormalizeDirection();
}

// When a piece ending at a junction is about to move, one unit of it stays behind so the wire
// still reaches the dot. The piece and the target coordinates are changed in place. If both ends
// qualify, the source end gets the stub.
void CConnection::KeepStub(SEGMENT* s, int& x1, int& y1, int& x2, int& y2, bool sideStub)
{
    // A piece of one unit has nothing left over once a stub is cut off.
    if (s->GetLength() <= 1)
        return;
    auto sideStep = [this](CGraphObj* junction) {
        const int side = static_cast<CCrossConnection*>(junction)->SideOf(this);
        // A junction that does not list this wire gives a zero step, and no stub is made.
        return side >= 0 ? kSideStep[side] : qe::CPoint{0, 0};
    };
    if (s->Start() == m_source.point && IsJunction(m_source.object)) {
        const qe::CPoint u = sideStub ? sideStep(m_source.object) : UnitTowards(s->Start(), s->End());
        if (u == qe::CPoint{0, 0})
            return;
        const qe::CPoint far{s->x1 + u.x, s->y1 + u.y};
        // The zero-length piece between stub and moved piece is the joint that MoveSegmentImpl
        // stretches. Moving (0,0)-(6,0) down by 2 gives the stub (0,0)-(1,0), the joint
        // (1,0)-(1,2) and the piece (1,2)-(6,2).
        m_segments.InsertAt(0, MakeSegment(far, far));
        m_segments.InsertAt(0, MakeSegment(s->Start(), far));
        s->x1 = far.x, s->y1 = far.y;
        // A stub along the piece shortens it, so the target start moves in by the same unit. A
        // side stub needs no change: the caller's target already lies one step to the side.
        if (!sideStub)
            x1 += u.x, y1 += u.y;
    } else if (s->End() == m_destination.point && IsJunction(m_destination.object)) {
        const qe::CPoint u = sideStub ? sideStep(m_destination.object) : UnitTowards(s->End(), s->Start());
        if (u == qe::CPoint{0, 0})
            return;
        const qe::CPoint near{s->x2 + u.x, s->y2 + u.y};
        m_segments.Append(MakeSegment(near, near));
        // The old end is still needed here, so the piece is shortened after this line.
        m_segments.Append(MakeSegment(near, s->End()));
        s->x2 = near.x, s->y2 = near.y;
        if (!sideStub)
            x2 += u.x, y2 += u.y;
    }
}

// Moves one piece and keeps the chain joined; the ends of the wire stay where they are. The last
// step may merge or drop the piece, so the caller's pointer must not be used afterwards.
void CConnection::MoveSegmentImpl(SEGMENT* s, int x1, int y1, int x2, int y2, bool sideStub)
{
    if (m_segments.IndexOf(s) < 0)
        return;
    KeepStub(s, x1, y1, x2, y2, sideStub);
    // Measured after KeepStub, which may have changed both the piece and its target.
    const qe::CPoint d1{x1 - s->x1, y1 - s->y1};
    const qe::CPoint d2{x2 - s->x2, y2 - s->y2};
    if (SEGMENT* prev = m_segments.GetPrevSegment(s)) {
        // The neighbour follows at the shared corner: moving (4,0)-(4,5) to x 6 turns (0,0)-(4,0)
        // into (0,0)-(6,0). Without a neighbour a new piece leads from the old corner to the new
        // one.
        prev->x2 += d1.x, prev->y2 += d1.y;
    } else {
        m_segments.InsertAt(0, MakeSegment(s->Start(), {x1, y1}));
    }
    if (SEGMENT* next = m_segments.GetNextSegment(s)) {
        next->x1 += d2.x, next->y1 += d2.y;
    } else {
        m_segments.Append(MakeSegment(s->End(), {x2, y2}));
    }
    s->x1 = x1, s->y1 = y1, s->x2 = x2, s->y2 = y2;
    NormalizeDirection();
}

void CConnection::MoveSegment(SEGMENT* segment, int x1, int y1, int x2, int y2)
{
    // A stub at a junction keeps the direction the piece had.
    MoveSegmentImpl(segment, x1, y1, x2, y2, false);
}

void CConnection::ShiftSegment(SEGMENT* segment, int x1, int y1, int x2, int y2)
{
    // A stub leaves the junction on the side where it lists this wire, which MoveAttachedEnds
    // needs.
    MoveSegmentImpl(segment, x1, y1, x2, y2, true);
}

// Looks for a point on a horizontal piece, near the source for side 0 and near the destination
// otherwise. (-1,-1) means that there is none.
qe::CPoint CConnection::GetInsertPoint(int side) const
{
    const int count = m_segments.GetSize();
    if (count == 1) {
        const SEGMENT& s = *m_segments.GetAt(0);
        if (s.GetOrientation() != SEGORIENT_HORIZONTAL || s.GetLength() <= 1)
            return {-1, -1};
        // Up to 4 units the middle is used, since 2 units from each end would meet or cross. From
        // (0,3) to (10,3) the answers are (2,3) and (8,3).
        if (s.GetLength() <= 4)
            return s.GetMidPoint();
        return side == 0 ? qe::CPoint{s.x1 + 2, s.y1} : qe::CPoint{s.x2 - 2, s.y2};
    }
    if (side == 0) {
        for (const auto& s : m_segments.Items())
            if (s->GetOrientation() == SEGORIENT_HORIZONTAL)
                return s->End();
    } else {
        for (auto it = m_segments.Items().rbegin(); it != m_segments.Items().rend(); ++it)
            if ((*it)->GetOrientation() == SEGORIENT_HORIZONTAL)
                return (*it)->Start();
    }
    return {-1, -1};
}

qe::CPoint CConnection::GetLeftPoint() const
{
    // With equal x the source counts as left and, in GetRightPoint, the destination as right, so a
    // vertical wire still yields its two different ends.
    return m_destination.point.x < m_source.point.x ? m_destination.point : m_source.point;
}

qe::CPoint CConnection::GetRightPoint() const
{
    return m_source.point.x > m_destination.point.x ? m_source.point : m_destination.point;
}

bool CConnection::IsToRightPowerRail() const
{
    // Goes by position on the grid, not by signal direction: the end further right is examined,
    // whichever end that is.
    CGraphObj* end = m_source.point.x > m_destination.point.x ? m_source.object : m_destination.object;
    if (!IsPin(end))
        return false;
    const CGraphBlock* block = static_cast<CGraphPin*>(end)->GetOwnerBlock();
    return block && block->GetType() == FBDOBJ_POWERRAIL && block->IsRightRail();
}

bool CConnection::IsFromCoil() const
{
    // The end further left is examined; with equal x that is the source.
    CGraphObj* end = m_destination.point.x < m_source.point.x ? m_destination.object : m_source.object;
    if (!IsPin(end))
        return false;
    const CGraphBlock* block = static_cast<CGraphPin*>(end)->GetOwnerBlock();
    return block && block->GetType() == FBDOBJ_COIL;
}

// --- splitting ---

void CConnection::CutInto(CConnection* fresh, int at, qe::CPoint p, qe::CPoint oldEnd)
{
    fresh->m_source = ConnectionEnd{nullptr, {}, p, CONNEND_NONE};
    // The far object is copied into the new wire but still names the old one; SplitAt puts that
    // right through RelinkEnd.
    fresh->m_destination = m_destination;
    m_destination = ConnectionEnd{nullptr, {}, p, CONNEND_NONE};
    // A cut at the end of the piece leaves nothing of it for the new wire.
    if (p != oldEnd)
        fresh->AddSegment(true, p.x, p.y, oldEnd.x, oldEnd.y);
    for (int i = at + 1; i < m_segments.GetSize(); ++i) {
        const SEGMENT& s = *m_segments.GetAt(i);
        fresh->AddSegment(true, s.x1, s.y1, s.x2, s.y2);
    }
    // The copied pieces are taken off from the back, so index at stays valid. RemoveSegment sets
    // the error state, which the later NormalizeDirection settles.
    while (m_segments.GetSize() > at + 1)
        RemoveSegment(m_segments.GetAt(m_segments.GetSize() - 1));
    // The whole piece went to the new wire when the cut lies at its start.
    SEGMENT* s = m_segments.GetAt(at);
    if (s->Start() == p && s->End() != p)
        RemoveSegment(s);
}

// Cuts the wire at a grid point and returns the new second part, which is put in no list here.
// (0,0)-(10,0) cut at x 4 leaves (0,0)-(4,0) and returns (4,0)-(10,0). Null means the point is not
// on the wire. Both cut ends are open until the caller attaches them.
CConnection* CConnection::SplitAt(int x, int y)
{
    SEGMENT* s = m_segments.FindSegment(x, y);
    if (!s)
        return nullptr;
    const int at = m_segments.IndexOf(s);
    auto* fresh = new CConnection;
    fresh->SetNetwork(m_network);
    fresh->SetOwner(m_owner);
    const qe::CPoint p{x, y};
    // Kept before the piece is shortened below, because CutInto needs it for the new wire's first
    // piece.
    const qe::CPoint oldEnd = s->End();
    if (p != s->Start() && p != s->End())
        s->x2 = x, s->y2 = y;
    CutInto(fresh, at, p, oldEnd);
    // Taken before normalising: an output pin at the far end becomes the new wire's source.
    CGraphObj* target = fresh->m_destination.object;
    fresh->NormalizeDirection();
    int side = CROSSSIDE_CHOOSE;
    if (IsJunction(target)) {
        auto* junction = static_cast<CCrossConnection*>(target);
        // The side is read and then freed, in this order: Attach refuses a side that still holds
        // another wire, and the new part should take over the old place.
        side = junction->SideOf(this);
        junction->Detach(this);
        junction->Validate();
    }
    // A pin or junction at the far end now names the new wire; a failed attach leaves that end
    // open.
    fresh->RelinkEnd(target, side);
    fresh->NormalizeDirection();
    NormalizeDirection();
    return fresh;
}

// Prepares this wire for a junction where another wire lands on it. Null means either that no
// piece was found or that the landing wire met an end of this wire, where no cut is made.
CConnection* CConnection::SplitForJunction(CConnection* landing, int x, int y)
{
    SEGMENT* s = m_segments.FindSegment(x, y);
    if (!s)
        return nullptr;
    qe::CPoint p{x, y};
    if (landing)
        TrimOverlap(s, landing, p);
    // The overlap step may have moved p along the wire, so the piece is looked up again.
    s = m_segments.FindSegment(p.x, p.y);
    if (!s)
        return nullptr;
    if (landing && !(IsPin(m_source.object) && IsPin(m_destination.object))) {
        // Only the landing end (the one naming this wire) may take a junction: the other end may hold a pin.
        for (ConnectionEnd* mine : {&m_source, &m_destination}) {
            for (ConnectionEnd* theirs : {&landing->m_source, &landing->m_destination}) {
                // The ends must meet at one point, and the landing end must be open or name this
                // wire.
                if (mine->point != theirs->point || (theirs->object && theirs->object != this))
                    continue;
                CConnection* const self = this;
                // This can swap the landing wire's ends, so the end naming this wire is searched
                // anew below instead of using theirs.
                landing->NormalizeDirection();
                if (IsJunction(mine->object)) {
                    ConnectionEnd* again = landing->m_source.object == self ? &landing->m_source
                                         : landing->m_destination.object == self ? &landing->m_destination
                                                                                  : nullptr;
                    if (again && again->point == mine->point) {
                        // Attach takes a wire whose end names the junction, so the end is set
                        // first and put back if no side is free.
                        again->object = mine->object;
                        if (!static_cast<CCrossConnection*>(mine->object)->Attach(landing, CROSSSIDE_CHOOSE))
                            again->object = self;
                    }
                }
                return nullptr;
            }
        }
    }
    if (landing)
        landing->SetNetwork(m_network);
    return SplitAt(p.x, p.y);
}

// Handles a landing wire whose last stretch runs along piece s, where both would be drawn on top
// of each other. The landing wire is led round or clipped, and its end point is updated. False
// means there was nothing to do.
bool CConnection::TrimOverlap(SEGMENT* s, CConnection* landing, qe::CPoint& p)
{
    ConnectionEnd* landingEnd = landing->EndOf(this);
    if (!landingEnd || landing->m_segments.IsEmpty())
        return false;
    // The piece at the landing end is the first or last one, which requires the landing wire to be
    // chained.
    SEGMENT* b = landingEnd == &landing->m_source ? landing->m_segments.GetAt(0)
                                                  : landing->m_segments.GetAt(landing->m_segments.GetSize() - 1);
    if (b->GetOrientation() != s->GetOrientation() || b->IsZeroLength())
        return false;
    const bool touchesEnd = s->ContainsPoint(m_source.point.x, m_source.point.y) ||
                            s->ContainsPoint(m_destination.point.x, m_destination.point.y);
    // Near an end of this wire the detour is tried first. It takes p by value and keeps the
    // landing point, whereas clipping moves p.
    if (!(touchesEnd && DetourOverlap(s, b, landing, p)))
        ClipCollinearOverlap(s, b, landing, *landingEnd, p);
    landingEnd->point = p;
    return true;
}

// Shortens the landing piece to where it first meets the wire, and moves p there.
bool CConnection::ClipCollinearOverlap(const SEGMENT* s, SEGMENT* b, CConnection* landing, ConnectionEnd& landingEnd,
                                       qe::CPoint& p)
{
    const bool horizontal = s->GetOrientation() == SEGORIENT_HORIZONTAL;
    // Reduces both pieces to numbers along their common line, so one comparison covers horizontal
    // and vertical wires.
    auto along = [horizontal](qe::CPoint q) { return horizontal ? q.x : q.y; };
    const int smin = std::min(along(s->Start()), along(s->End()));
    const int smax = std::max(along(s->Start()), along(s->End()));
    const int bmin = std::min(along(b->Start()), along(b->End()));
    const int bmax = std::max(along(b->Start()), along(b->End()));
    auto at = [&](int v) { return horizontal ? qe::CPoint{v, s->y1} : qe::CPoint{s->x1, v}; };
    // B's end that lay on the wire: the landing end.
    const bool startOnS = b->Start() == landingEnd.point;
    auto pull = [&](qe::CPoint to) {
        if (startOnS)
            b->x1 = to.x, b->y1 = to.y;
        else
            b->x2 = to.x, b->y2 = to.y;
        p = to;
    };
    // With the wire from 2 to 10 and the landing piece from -3 to 5, the landing end is pulled
    // back from 5 to 2. A piece sticking out on both sides is cut at the lower end.
    if (bmin < smin) {
        pull(at(smin));
    } else if (bmax > smax) {
        pull(at(smax));
    } else {
        // The piece lies wholly on the wire and is dropped: from 4 to 6, landing at 6, the new
        // landing point is 4. Its far end must be read before the removal destroys it.
        const qe::CPoint far = startOnS ? b->End() : b->Start();
        landing->m_segments.RemoveSegment(b);
        p = far;
    }
    return true;
}

// Shifts the landing piece one unit sideways and ties it back to p with a short stub. False means
// that the case does not fit, and the caller clips instead.
bool CConnection::DetourOverlap(const SEGMENT* s, SEGMENT* b, CConnection* landing, qe::CPoint p)
{
    const bool horizontal = b->GetOrientation() == SEGORIENT_HORIZONTAL;
    const bool whole = m_segments.GetSize() == 1;
    bool applies = false;
    // With a pin at an end, this applies to a one-piece wire or when the landing piece reaches
    // across the start of the first piece. Without pins it takes a one-piece wire that does not
    // run between two junctions.
    if (IsPin(m_source.object) || IsPin(m_destination.object)) {
        bool straddles = false;
        if (m_segments.IndexOf(s) == 0) {
            const int at = horizontal ? s->x1 : s->y1;
            const int lo = horizontal ? std::min(b->x1, b->x2) : std::min(b->y1, b->y2);
            const int hi = horizontal ? std::max(b->x1, b->x2) : std::max(b->y1, b->y2);
            straddles = lo < at && at < hi;
        }
        applies = whole || straddles;
    } else {
        applies = whole && !(IsJunction(m_source.object) && IsJunction(m_destination.object));
    }
    if (!applies)
        return false;
    const bool startAtP = b->Start() == p;
    if (!startAtP && b->End() != p) {
        ProgramError(kSource, __LINE__, L"landing segment without an end at the landing point");
        return false;
    }
    const qe::CPoint other = startAtP ? b->End() : b->Start();
    // Down or right by default; the neighbour piece below may turn this round.
    qe::CPoint shift = horizontal ? qe::CPoint{0, 1} : qe::CPoint{1, 0};
    SEGMENT* neighbour = nullptr;
    int* nx = nullptr;
    int* ny = nullptr;
    if (landing->m_segments.GetSize() > 1) {
        neighbour = landing->m_segments.GetNextSegment(b);
        // The landing piece sits at one end of a chain of two or more, so a neighbour exists on
        // one of its sides.
        if (!neighbour)
            neighbour = landing->m_segments.GetPrevSegment(b);
        if (neighbour->Start() == other)
            nx = &neighbour->x1, ny = &neighbour->y1;
        else if (neighbour->End() == other)
            nx = &neighbour->x2, ny = &neighbour->y2;
        else {
            // No stub to a made-up point: the landing wire stays as it is and is clipped instead.
            ProgramError(kSource, __LINE__, L"landing wire whose neighbour piece does not touch it");
            return false;
        }
        // The shift goes to the side the neighbour leads to, so that it becomes shorter. For
        // (2,5)-(8,5) with p (2,5) and neighbour (8,5)-(8,9), the piece moves to y 6, the
        // neighbour starts at (8,6) and the stub is (2,5)-(2,6).
        const bool beyond = horizontal ? std::max(neighbour->y1, neighbour->y2) > p.y
                                       : std::max(neighbour->x1, neighbour->x2) > p.x;
        if (!beyond)
            shift = horizontal ? qe::CPoint{0, -1} : qe::CPoint{-1, 0};
    }
    // Nothing was changed up to here, so a false return leaves the landing wire untouched for
    // clipping.
    b->x1 += shift.x, b->x2 += shift.x;
    b->y1 += shift.y, b->y2 += shift.y;
    const qe::CPoint moved{p.x + shift.x, p.y + shift.y};
    landing->m_segments.Append(MakeSegment(p, moved));
    if (nx) {
        *nx += shift.x, *ny += shift.y;
    } else {
        // Without a neighbour to stretch, a second stub leads back to the old far end, so that
        // point stays where it was.
        landing->m_segments.Append(MakeSegment({other.x + shift.x, other.y + shift.y}, other));
    }
    return true;
}

// --- drawing ---

void CConnection::DrawConnection(qe::CDC* dc)
{
    if (!m_owner || !dc) {
        ProgramError(kSource, __LINE__, L"wire drawn without engine or context");
        return;
    }
    // Colours are fetched at each drawing, so a changed setting takes effect with the next one.
    m_normalColor = m_owner->ConnectColor();
    m_errorColor = m_owner->ErrorColor();
    m_trackedColor = m_owner->TrackConnectionColor();
    m_selectedColor = m_owner->SelConnectionColor();
    const qe::CSize cell = m_owner->GetGridCellSize();
    // Open and error states have no case of their own and keep this colour.
    qe::COLORREF color = m_errorColor;
    switch (m_drawState) {
    case CONNSTATE_NORMAL:
        color = m_normalColor;
        break;
    case CONNSTATE_TRACKED:
        color = m_trackedColor;
        break;
    case CONNSTATE_SELECTED:
        color = m_selectedColor;
        break;
    default:
        break;
    }
    const bool selected = m_drawState == CONNSTATE_SELECTED;
    // The selection colour hides the error colour, so a selected wire with an error is told apart
    // by dots.
    const int style = selected && HasError() ? qe::PS_DOT : qe::PS_SOLID;
    // Draws two lines, one pixel to either side of the piece: left and right of a vertical one,
    // above and below otherwise.
    auto beside = [&](const SEGMENT& s) {
        const int ax = s.x1 * cell.cx, ay = s.y1 * cell.cy, bx = s.x2 * cell.cx, by = s.y2 * cell.cy;
        const bool vertical = s.GetOrientation() == SEGORIENT_VERTICAL;
        for (int off : {-1, 1}) {
            dc->MoveTo(ax + (vertical ? off : 0), ay + (vertical ? 0 : off));
            dc->LineTo(bx + (vertical ? off : 0), by + (vertical ? 0 : off));
        }
    };
    qe::CPen* old = nullptr;
    // The wire was selected at its last drawing, so its halo is still on the screen and is painted
    // over in white.
    if (!selected && m_prevDrawState == CONNSTATE_SELECTED) {
        qe::CPen white(qe::PS_SOLID, 1, qe::RGB(255, 255, 255));
        old = dc->SelectObject(&white);
        for (const auto& s : m_segments.Items())
            beside(*s);
        // The pen is a local object, so the context must get its old pen back before this one is
        // destroyed.
        dc->SelectObject(old);
    }
    // Colour parts stop at 255: 200 becomes 255, not 300.
    auto lighter = [](int c) { return std::min(c + 100, 255); };
    qe::CPen halo(style, 1,
                  qe::RGB(lighter(qe::GetRValue(m_selectedColor)), lighter(qe::GetGValue(m_selectedColor)),
                          lighter(qe::GetBValue(m_selectedColor))));
    qe::CPen pen(style, 1, color);
    for (const auto& s : m_segments.Items()) {
        if (selected) {
            old = dc->SelectObject(&halo);
            beside(*s);
            dc->SelectObject(old);
        }
        old = dc->SelectObject(&pen);
        dc->MoveTo(s->x1 * cell.cx, s->y1 * cell.cy);
        dc->LineTo(s->x2 * cell.cx, s->y2 * cell.cy);
        dc->SelectObject(old);
    }
    // Remembered so that the halo is erased once and not at each later drawing.
    m_prevDrawState = m_drawState;
}

// --- model hand-over ---

namespace {
// The landed end {element, kind, reference} of a wire end; false for an identity without ':'.
bool ModelEnd(CConnection* wire, const ConnectionEnd& end, std::wstring& element, int& kind, std::wstring& reference)
{
    // An open end, or one not meant for export, leaves the output values untouched and counts as
    // success.
    if (!end.object || end.object->GetExportFlag() == 0)
        return true;
    std::wstring identity = end.object->GetIdentity();
    if (identity.find(L':') == std::wstring::npos) {
        ProgramError(kSource, __LINE__, L"wire end without prefix: " + identity);
        return false;
    }
    if (IsJunction(end.object)) {
        // A junction that does not list the wire gives an empty side name.
        const int side = static_cast<CCrossConnection*>(end.object)->SideOf(wire);
        element = identity;
        kind = int(FBDEndKind::CrossSide);
        reference = side >= 0 ? kSideNames[side] : L"";
        return true;
    }
    // The part before the first dot names the element. Without a dot the find gives npos and the
    // whole identity is kept.
    const std::size_t dot = identity.find(L'.');
    element = identity.substr(0, dot);
    kind = IsPin(end.object) ? static_cast<CGraphPin*>(end.object)->GetDirection() : 0;
    reference = IsPin(end.object) ? static_cast<CGraphPin*>(end.object)->GetName() : std::wstring();
    return true;
}
} // namespace

// A chain of n pieces gives n + 1 points, the first start and then each end: (0,0)-(4,0),
// (4,0)-(4,3) packs (0,0), (4,0), (4,3). Shared corners are written once, which needs a chained
// wire. Coordinates are relative to the origin.
void CConnection::PackPoints(std::vector<std::uint32_t>& points) const
{
    points.clear();
    for (int i = 0; i < m_segments.GetSize(); ++i) {
        const SEGMENT& s = *m_segments.GetAt(i);
        if (i == 0)
            points.push_back(CPlcFBDConnection::PackPoint(s.x1 - m_originX, s.y1 - m_originY));
        points.push_back(CPlcFBDConnection::PackPoint(s.x2 - m_originX, s.y2 - m_originY));
    }
}

bool CConnection::ToPlcObject(CPlcGraphElement* element)
{
    // The cast also gives null for a null element, so both cases end in the same report.
    auto* model = dynamic_cast<CPlcFBDConnection*>(element);
    if (!model) {
        ProgramError(kSource, __LINE__, L"wire handed over without model wire");
        return false;
    }
    model->SetValid(IsValid());
    model->SetNumber(static_cast<std::uint32_t>(m_number));
    model->SetIdentity(GetIdentity());
    auto& points = model->GetPoints();
    PackPoints(points);
    if (!points.empty())
        model->SetPosition(CPlcFBDConnection::PointX(points[0]), CPlcFBDConnection::PointY(points[0]));
    // A failing end returns false after the fields above have been written, so the model is then
    // partly filled.
    for (auto [mine, theirs] : {std::pair{&m_source, &model->GetSource()}, {&m_destination, &model->GetDestination()}})
        if (!ModelEnd(this, *mine, theirs->element, theirs->kind, theirs->reference))
            return false;
    return true;
}

bool CConnection::ToSfcObject(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcSFCConnection*>(element);
    if (!model) {
        ProgramError(kSource, __LINE__, L"wire handed over without model wire");
        return false;
    }
    model->SetValid(IsValid());
    model->SetNumber(static_cast<std::uint32_t>(m_number));
    auto& points = model->GetPoints();
    PackPoints(points);
    // This model takes the element in reference and the pin or side name in name, unlike
    // ToPlcObject. Identity and position are not set here.
    for (auto [mine, theirs] : {std::pair{&m_source, &model->GetSource()}, {&m_destination, &model->GetDestination()}})
        if (!ModelEnd(this, *mine, theirs->reference, theirs->kind, theirs->name))
            return false;
    return true;
}

// --- CCrossConnection ---

CCrossConnection::CCrossConnection()
{
    m_type = FBDOBJ_CROSS;
    // A new junction has no wires yet, and fewer than two is an error by the rule in Validate.
    CGraphObj::SetError(true);
}

// Opens the wire ends that name this junction, so no wire is left pointing at it, and lets each
// wire show its new state.
CCrossConnection::~CCrossConnection()
{
    for (CConnection*& wire : m_sides) {
        CConnection* w = wire;
        wire = nullptr;
        if (!w)
            continue;
        if (w->GetSecondEnd() == this)
            w->SetSecondEnd(nullptr);
        else if (w->GetFirstEnd() == this)
            w->SetFirstEnd(nullptr);
        w->Validate();
    }
}

std::wstring CCrossConnection::GetIdentity()
{
    return L"I:" + std::to_wstring(m_number);
}

// Moves just the dot. The attached wires follow when MoveAttachedEnds is called afterwards.
bool CCrossConnection::MoveTo(int x, int y)
{
    m_x = x, m_y = y;
    return true;
}

int CCrossConnection::GetConnectionCount() const
{
    return static_cast<int>(std::count_if(std::begin(m_sides), std::end(m_sides), [](auto* w) { return w; }));
}

void CCrossConnection::Validate()
{
    // A dot needs at least two wires to join.
    CGraphObj::SetError(GetConnectionCount() < 2);
}

int CCrossConnection::SideOf(const CConnection* wire) const
{
    for (int s = 0; s < 4; ++s)
        if (wire && m_sides[s] == wire)
            return s;
    return -1;
}

// Puts the wire on a side, or on one chosen by its shape, and accepts an end that is open at the
// dot or already names this junction. On refusal the wire's ends are as they were before.
bool CCrossConnection::Attach(CConnection* wire, int side)
{
    if (!wire || SideOf(wire) >= 0 || side < CROSSSIDE_CHOOSE || side > CROSSSIDE_BOTTOM)
        return false;
    ConnectionEnd& source = wire->Source();
    ConnectionEnd& destination = wire->Destination();
    // Kept for the refusal below, because the ends are changed before the side is known.
    CGraphObj* const sourceBefore = source.object;
    CGraphObj* const destinationBefore = destination.object;
    const qe::CPoint dot{m_x, m_y};
    // At most one open end is taken, the source first, so a wire with both ends on the dot does
    // not get both in one call.
    if (!source.object && source.point == dot)
        source.object = this;
    else if (!destination.object && destination.point == dot)
        destination.object = this;
    // ChooseSide looks for the end naming this junction, so it has to run after the ends were set.
    if (side == CROSSSIDE_CHOOSE)
        side = ChooseSide(wire);
    // A side holding another wire is refused: overwriting it would leave that wire naming a junction that no
    // longer lists it.
    if (side < 0 || m_sides[side] || (source.object != this && destination.object != this)) {
        source.object = sourceBefore;
        destination.object = destinationBefore;
        return false;
    }
    m_sides[side] = wire;
    Validate();
    wire->Validate();
    return true;
}

// A refused wire does not stop the others or undo those already attached. Null entries are skipped
// and do not count as failures.
bool CCrossConnection::AttachAll(CConnection* a, CConnection* b, CConnection* c)
{
    bool all = true;
    for (CConnection* wire : {a, b, c})
        if (wire && !Attach(wire, CROSSSIDE_CHOOSE))
            all = false;
    return all;
}

// Clears the junction's half of the link. The wire's own end still names the junction until the
// caller changes it.
bool CCrossConnection::Detach(const CConnection* wire)
{
    bool found = false;
    for (CConnection*& side : m_sides)
        if (wire && side == wire) {
            side = nullptr;
            found = true;
        }
    Validate();
    return found;
}

// Picks the side the wire's nearest piece leads to; -1 means no free side fits. The result depends
// on which end of the wire is here, so that end must already name this junction.
int CCrossConnection::ChooseSide(const CConnection* wire) const
{
    if (!wire || wire->GetSegmentCount() == 0)
        return -1;
    // Tries the sides in the given order and takes the first without a wire.
    auto firstFree = [this](std::initializer_list<int> order) {
        for (int s : order)
            if (!m_sides[s])
                return s;
        return -1;
    };
    if (wire->GetFirstEnd() == this) {
        const SEGMENT& s = *wire->GetSegment(0);
        switch (s.GetOrientation()) {
        // With the dot at (5,5) and a first piece to (5,9), the bottom is tried first, then left,
        // then right. The side opposite to the piece is not offered.
        case SEGORIENT_VERTICAL:
            return s.y2 > m_y ? firstFree({CROSSSIDE_BOTTOM, CROSSSIDE_LEFT, CROSSSIDE_RIGHT})
                              : firstFree({CROSSSIDE_TOP, CROSSSIDE_LEFT, CROSSSIDE_RIGHT});
        case SEGORIENT_HORIZONTAL:
            return s.x2 > m_x ? firstFree({CROSSSIDE_RIGHT, CROSSSIDE_TOP, CROSSSIDE_BOTTOM})
                              : firstFree({CROSSSIDE_LEFT, CROSSSIDE_TOP, CROSSSIDE_BOTTOM});
        default:
            break;
        }
    }
    // For an arriving wire the last piece counts, with its far end at the start. Just the natural
    // side is tried, without substitutes.
    if (wire->GetSecondEnd() == this) {
        const SEGMENT& s = *wire->GetSegment(wire->GetSegmentCount() - 1);
        if (s.GetOrientation() == SEGORIENT_HORIZONTAL)
            return firstFree({s.x1 > m_x ? CROSSSIDE_RIGHT : CROSSSIDE_LEFT});
        if (s.GetOrientation() == SEGORIENT_VERTICAL)
            return firstFree({std::max(s.y1, s.y2) > m_y ? CROSSSIDE_BOTTOM : CROSSSIDE_TOP});
    }
    return -1;
}

// Both results are null unless exactly two wires are attached. They come in the order of the
// sides, starting at the left.
bool CCrossConnection::GetTwoConnections(CConnection*& first, CConnection*& second) const
{
    first = second = nullptr;
    if (GetConnectionCount() != 2)
        return false;
    for (CConnection* w : m_sides)
        if (w)
            (first ? second : first) = w;
    return true;
}

// To be called after the dot has moved. First the wire ends are brought to the dot, then wires
// leaving in a direction that does not suit their side are bent. The sides themselves stay as
// assigned.
void CCrossConnection::MoveAttachedEnds()
{
    for (CConnection* wire : m_sides)
        if (wire)
            wire->MoveEnd(this, m_x, m_y);
    for (int side = 0; side < 4; ++side) {
        CConnection* wire = m_sides[side];
        if (!wire)
            continue;
        SEGMENT* s = wire->Segments().FindSegment(m_x, m_y);
        if (!s)
            continue;
        const int orientation = s->GetOrientation();
        // A wire on the top side with piece (5,5)-(9,5) would run off to the right. Shifted up by
        // one it leaves through (5,5)-(5,4) and goes on as (5,4)-(9,4).
        const bool shift = (orientation == SEGORIENT_HORIZONTAL && (side == CROSSSIDE_TOP || side == CROSSSIDE_BOTTOM)) ||
                           (orientation == SEGORIENT_VERTICAL && (side == CROSSSIDE_LEFT || side == CROSSSIDE_RIGHT));
        if (!shift)
            continue;
        const qe::CPoint u = kSideStep[side];
        wire->ShiftSegment(s, s->x1 + u.x, s->y1 + u.y, s->x2 + u.x, s->y2 + u.y);
    }
}

// A negative state means the current one. With cells of 10 by 10 and the dot at (3,4), the centre
// is pixel (30,40) and the normal square runs from (28,38) to (32,42).
qe::CRect CCrossConnection::GetDotRect(int state) const
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"junction measured without engine");
        return {};
    }
    if (state < 0)
        state = m_drawState;
    const int half = state == CONNSTATE_SELECTED ? 5 : 2;
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int cx = m_x * cell.cx, cy = m_y * cell.cy;
    return {cx - half, cy - half, cx + half, cy + half};
}

bool CCrossConnection::IsInRect(const qe::CRect& rect)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"junction tested without engine");
        return true;
    }
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int px = m_x * cell.cx, py = m_y * cell.cy;
    // The centre of the dot decides, whatever its radius. Right and bottom edges are outside, as
    // for wires.
    return px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom;
}

void CCrossConnection::Select(int on)
{
    // The selected dot is larger than the normal one, so its area has to be redrawn or a rim would
    // remain. This uses the old state and must come before the change below.
    if (on != 1 && m_drawState == CONNSTATE_SELECTED && m_network && m_owner) {
        const qe::CRect area = GetDotRect(CONNSTATE_SELECTED);
        m_network->InvalidateArea(&area);
    }
    m_drawState = on == 1 ? CONNSTATE_SELECTED : CONNSTATE_NORMAL;
    if (m_owner) {
        // Draws at once instead of waiting for a repaint; the context is given back afterwards.
        if (qe::CDC* dc = m_owner->GetDC()) {
            Draw(dc, 0);
            m_owner->ReleaseDC(dc);
        }
    }
}

void CCrossConnection::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner) {
        ProgramError(kSource, __LINE__, L"junction drawn without context or engine");
        return;
    }
    // An error shows even while the junction is selected; the larger radius still marks the
    // selection.
    const qe::COLORREF color = HasError()                           ? m_owner->ErrorColor()
                               : m_drawState == CONNSTATE_SELECTED ? m_owner->SelConnectionColor()
                                                                   : m_owner->ConnectColor();
    const int r = m_drawState == CONNSTATE_SELECTED ? 5 : m_radius;
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int cx = m_x * cell.cx, cy = m_y * cell.cy;
    // An ellipse this small would not show properly, so one pixel is set instead.
    if (r <= 1) {
        dc->SetPixel(cx, cy, color);
        return;
    }
    qe::CPen pen(qe::PS_SOLID, 1, color);
    qe::CBrush brush(color);
    qe::CPen* oldPen = dc->SelectObject(&pen);
    qe::CBrush* oldBrush = dc->SelectObject(&brush);
    dc->Ellipse(cx - r, cy - r, cx + r, cy + r);
    // Brush and pen are local, so the old ones go back into the context before these are
    // destroyed.
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
}

bool CCrossConnection::ToPlcObject(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDCross*>(element);
    if (!model) {
        ProgramError(kSource, __LINE__, L"junction handed over without model junction");
        return false;
    }
    model->SetValid(IsValid());
    model->SetPosition(m_x - m_originX, m_y - m_originY);
    model->SetIdentity(GetIdentity());
    // The model counts its sides in another order: sides go by name.
    for (int side = 0; side < 4; ++side) {
        const int modelSide = CPlcFBDCross::SideFromName(kSideNames[side]);
        // A side without a wire is handed over as 0.
        model->SetSideWire(modelSide, m_sides[side] ? static_cast<std::uint32_t>(m_sides[side]->GetNumber()) : 0u);
    }
    return true;
}

bool CCrossConnection::ToSfcObject(CPlcGraphElement*)
{
    // Junctions have no counterpart in this hand-over, so the answer is false without a report.
    return false;
}

// --- lists ---

bool CConnectionList::RemoveConnection(CConnection* wire)
{
    if (!wire) {
        ProgramError(kSource, __LINE__, L"null wire removed");
        return false;
    }
    if (!Remove(wire))
        return false;
    // Numbers follow the list positions, so wires behind the removed one move up and their
    // identities change with them.
    for (int i = 0; i < GetSize(); ++i)
        GetAt(i)->SetNumber(i);
    return true;
}

void CConnectionList::Offset(int dx, int dy)
{
    // Junction dots are moved by their own list, so shifting a whole drawing takes both calls.
    for (CConnection* wire : m_items)
        wire->Offset(dx, dy);
}

// Replaces two different wires of this list, meeting at one point, by one new wire between their
// outer ends. Null leaves both as they were. On success a and b have left the list and should not
// be used further.
CConnection* CConnectionList::Join(CConnection* a, CConnection* b)
{
    if (!a || !b || a == b || Find(a) < 0 || Find(b) < 0)
        return nullptr;
    auto leftOf = [](CConnection* w) {
        return w->Destination().point.x < w->Source().point.x ? &w->Destination() : &w->Source();
    };
    auto rightOf = [&](CConnection* w) { return leftOf(w) == &w->Source() ? &w->Destination() : &w->Source(); };
    ConnectionEnd* meetA = nullptr;
    ConnectionEnd* meetB = nullptr;
    // The first pair of ends at the same point decides, with the two left ends compared first.
    for (auto [ea, eb] : {std::pair{leftOf(a), leftOf(b)}, {rightOf(a), leftOf(b)}, {leftOf(a), rightOf(b)},
                          {rightOf(a), rightOf(b)}}) {
        if (ea->point == eb->point) {
            meetA = ea, meetB = eb;
            break;
        }
    }
    if (!meetA)
        return nullptr;
    auto* fresh = new CConnection;
    fresh->SetOwner(a->GetOwner());
    fresh->SetNetwork(a->GetNetwork());
    for (CConnection* w : {a, b})
        for (const auto& s : w->Segments().Items())
            fresh->AddSegment(true, s->x1, s->y1, s->x2, s->y2);
    // The ends that do not meet become the new wire's ends, with their name, kind and point.
    fresh->Source() = meetA == &a->Source() ? a->Destination() : a->Source();
    fresh->Destination() = meetB == &b->Source() ? b->Destination() : b->Source();
    // The sides the two wires had at junction ends, taken again by the joined wire.
    auto sideAt = [](CGraphObj* end, CConnection* wire) {
        return IsJunction(end) ? static_cast<CCrossConnection*>(end)->SideOf(wire) : CROSSSIDE_CHOOSE;
    };
    CGraphObj* const firstEnd = fresh->Source().object;
    CGraphObj* const secondEnd = fresh->Destination().object;
    // Read while both wires still stand at their junctions; later the old places could no longer
    // be found.
    const int firstSide = sideAt(firstEnd, a);
    const int secondSide = sideAt(secondEnd, b);
    RemoveConnection(a);
    RemoveConnection(b);
    // This may swap source and destination, so the objects kept above are passed on instead of the
    // ends.
    fresh->NormalizeDirection();
    fresh->RelinkEnd(firstEnd, firstSide);
    fresh->RelinkEnd(secondEnd, secondSide);
    fresh->Validate();
    Add(fresh, true);
    return fresh;
}

void CCrossConnectionList::Offset(int dx, int dy)
{
    for (CCrossConnection* junction : m_items) {
        const qe::CPoint p = junction->GetGridPos();
        // Just the dots are moved. Wires are left to their own list, so no ends are dragged along.
        junction->MoveTo(p.x + dx, p.y + dy);
    }
}

// The wire's own ends are not changed, so they may still name a junction afterwards.
void CCrossConnectionList::DetachFromAll(const CConnection* wire)
{
    for (CCrossConnection* junction : m_items)
        junction->Detach(wire);
}

void CCrossConnectionList::RemoveAt(int index)
{
    CCrossConnection* junction = GetAt(index);
    if (!junction)
        return;
    Remove(junction);
    // Closes the gap in the numbers, which also changes the "I:" identities of the junctions
    // behind it.
    for (int i = 0; i < GetSize(); ++i)
        GetAt(i)->SetNumber(i);
}
