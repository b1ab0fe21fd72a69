#pragma once
// Wires (`CConnection`, type 7) and junction dots (`CCrossConnection`, type 6) with the network's owning lists
// of both.
//
// A wire is a chain of horizontal and vertical segments on the network grid between two ends; an end is a pin,
// a junction or nothing. Every edit ends with the direction rule (the source is not an input pin, the
// destination not an output pin) and re-chaining from the source point, so that the segments run end to end
// from the source without zero-length pieces and without two consecutive pieces of one orientation. A pin end
// points back to its wire; a junction end lists the wire on exactly one of its four sides. Coordinates are grid
// units; a grid point (x, y) is drawn at pixel (x * cx, y * cy) with the engine's cell size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/graph/GraphObj.h"
#include "Dravonix/graph/GraphObjList.h"

class CCrossConnection;
class CGraphPin;

// Segment orientations.
inline constexpr int SEGORIENT_NONE = 0;
inline constexpr int SEGORIENT_VERTICAL = 1;
inline constexpr int SEGORIENT_HORIZONTAL = 2;

// A wire's drawing states.
inline constexpr int CONNSTATE_ERROR = 0;
inline constexpr int CONNSTATE_NORMAL = 1;
inline constexpr int CONNSTATE_TRACKED = 2;
inline constexpr int CONNSTATE_SELECTED = 3;
inline constexpr int CONNSTATE_OPEN = 4; // an end missing

// End kinds of a wire (a pin end copies the pin's direction).
inline constexpr int CONNEND_NONE = 0;
inline constexpr int CONNEND_INPUT = 1;
inline constexpr int CONNEND_OUTPUT = 2;

// Junction sides.
inline constexpr int CROSSSIDE_CHOOSE = -1;
inline constexpr int CROSSSIDE_LEFT = 0;
inline constexpr int CROSSSIDE_TOP = 1;
inline constexpr int CROSSSIDE_RIGHT = 2;
inline constexpr int CROSSSIDE_BOTTOM = 3;

struct SEGMENT {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;

    // Horizontal when y1 = y2 (a zero-length piece too), else vertical when x1 = x2, else none.
    int GetOrientation() const;
    int GetLength() const;
    bool IsZeroLength() const { return x1 == x2 && y1 == y2; }
    // The middle cell, the half truncated; whichever way the segment runs.
    qe::CPoint GetMidPoint() const;
    // On the segment, both ends included; no tolerance.
    bool ContainsPoint(int a, int b) const;
    qe::CPoint Start() const { return {x1, y1}; }
    qe::CPoint End() const { return {x2, y2}; }
    void Swap();
    // Smaller point first.
    void Order();
};

// A wire's ordered segments, owned.
class CSegmentList {
public:
    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    SEGMENT* GetAt(int index) const;
    int IndexOf(const SEGMENT* segment) const;
    bool AddSegment(int x1, int y1, int x2, int y2);
    void Append(std::unique_ptr<SEGMENT> segment);
    void InsertAt(int index, std::unique_ptr<SEGMENT> segment);
    // Deletes the record; false when it is not in the list.
    bool RemoveSegment(const SEGMENT* segment);
    void RemoveAll() { m_items.clear(); }
    SEGMENT* FindSegment(int x, int y) const;
    SEGMENT* GetPrevSegment(const SEGMENT* segment) const;
    SEGMENT* GetNextSegment(const SEGMENT* segment) const;
    // Orders the pieces into one chain from the point; pieces that do not touch the chain stay in front.
    // Drops zero-length pieces of the chain and merges consecutive pieces of one orientation.
    void Chain(qe::CPoint start);
    // Reverses the list order, then chains.
    void ReverseChain(qe::CPoint start);
    const std::vector<std::unique_ptr<SEGMENT>>& Items() const { return m_items; }

private:
    std::vector<std::unique_ptr<SEGMENT>> m_items;
};

// One end of a wire.
struct ConnectionEnd {
    CGraphObj* object = nullptr; // pin or junction, not owned
    std::wstring name;           // pin name
    qe::CPoint point{0, 0};
    int kind = CONNEND_NONE;
};

class CConnection : public CGraphObj {
public:
    CConnection();
    // Detaches both ends: a pin forgets the wire, a junction drops it from its sides.
    ~CConnection() override;

    // --- the root's operations ---
    // Both ends attached and each end's holder selected (a pin's block, a junction's upper wire).
    bool IsInsideSelection() override;
    CGraphObj* ObjectAt(int x, int y) override;
    bool MoveTo(int, int) override { return false; }
    void Validate() override;
    void SetError(bool error) override;
    bool IsSelected() const override { return m_drawState == CONNSTATE_SELECTED; }
    void Select(int on) override;
    // "C:" and the wire's number.
    std::wstring GetIdentity() override;
    bool IsInRect(const qe::CRect& rect) override;
    int GetRight() override;
    int GetLeft() override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    bool ToSfcObject(CPlcGraphElement* element) override;

    // --- ends ---
    ConnectionEnd& Source() { return m_source; }
    ConnectionEnd& Destination() { return m_destination; }
    const ConnectionEnd& Source() const { return m_source; }
    const ConnectionEnd& Destination() const { return m_destination; }
    CGraphObj* GetFirstEnd() const { return m_source.object; }
    CGraphObj* GetSecondEnd() const { return m_destination.object; }
    // Store the end object only (the pin's side is its own business).
    void SetFirstEnd(CGraphObj* end) { m_source.object = end; }
    void SetSecondEnd(CGraphObj* end) { m_destination.object = end; }
    bool IsDangling() const { return !m_source.object || !m_destination.object; }
    // Lets go of both ends as the destructor does (a pin pointing back forgets the wire, a junction drops it
    // from its sides); the ends' objects must still exist.
    void DetachEnds();
    // Source from the first object's grid position, destination from the second, one unnormalised segment
    // between them; pins among them point back to the wire. False when either is missing.
    bool Connect(CGraphObj* first, CGraphObj* second);
    // The end at the pin becomes this wire's end (object, name, point, kind = the pin's direction) and the pin
    // takes the wire.
    void AttachPin(ConnectionEnd& end, CGraphPin* pin);
    // Gives an end object this wire back: a pin as its connection (a wire it named before loses its end there),
    // a junction through Attach on the given side (CROSSSIDE_CHOOSE or taken: a chosen one); a junction without
    // room leaves that end open.
    void RelinkEnd(CGraphObj* object, int side = CROSSSIDE_CHOOSE);

    // --- route ---
    CSegmentList& Segments() { return m_segments; }
    const CSegmentList& Segments() const { return m_segments; }
    int GetSegmentCount() const { return m_segments.GetSize(); }
    SEGMENT* GetSegment(int index) const { return m_segments.GetAt(index); }
    // With normalise a zero-length piece is not added and the points are stored smaller first.
    bool AddSegment(bool normalise, int x1, int y1, int x2, int y2);
    // Adds an orthogonal route (horizontal leg first) between two points; nothing for equal points.
    void AddRoute(qe::CPoint from, qe::CPoint to);
    // Deletes the piece; the wire is in error until validated again.
    bool RemoveSegment(const SEGMENT* segment);
    void Offset(int dx, int dy);
    // Direction rule and re-chaining, then validation.
    void NormalizeDirection();
    // The end attached to the object follows it to (x, y); nothing when the object is neither end.
    void MoveEnd(CGraphObj* end, int x, int y);
    // A dragged segment takes the new points, its neighbours follow; a junction end keeps a one-unit stub.
    void MoveSegment(SEGMENT* segment, int x1, int y1, int x2, int y2);
    // Like MoveSegment, used when a junction moved: the stub at a junction end leaves on the wire's side.
    void ShiftSegment(SEGMENT* segment, int x1, int y1, int x2, int y2);
    // Where the ladder editor inserts into the wire; side 0 near the source, 1 near the destination.
    qe::CPoint GetInsertPoint(int side) const;
    qe::CPoint GetLeftPoint() const;
    qe::CPoint GetRightPoint() const;
    // The end with the larger x is a pin of a right power rail.
    bool IsToRightPowerRail() const;
    // The end with the smaller x is a pin of a coil.
    bool IsFromCoil() const;

    // --- splitting ---
    // Cuts the wire at a grid point on it; the new wire (not in any list) takes the old destination.
    CConnection* SplitAt(int x, int y);
    // A wire being drawn lands on this wire at (x, y): the overlap is resolved and the wire cut there.
    CConnection* SplitForJunction(CConnection* landing, int x, int y);

    // --- drawing ---
    int GetDrawState() const { return m_drawState; }
    int GetPrevDrawState() const { return m_prevDrawState; }
    void SetDrawState(int state);
    // Draws the wire in the colour of its state (colours from the engine's settings at every draw).
    void DrawConnection(qe::CDC* dc);

private:
    // Which of the wire's ends names the object; null when neither.
    ConnectionEnd* EndOf(const CGraphObj* object);
    // Segments from S on are copied, made smaller-first, into the wire; S's part from P on first.
    void CutInto(CConnection* fresh, int at, qe::CPoint p, qe::CPoint oldEnd);
    void MoveSegmentImpl(SEGMENT* segment, int x1, int y1, int x2, int y2, bool sideStub);
    // Keeps a one-unit stub at the junction end of the segment (along the segment, or towards the wire's side).
    void KeepStub(SEGMENT* segment, int& x1, int& y1, int& x2, int& y2, bool sideStub);
    bool TrimOverlap(SEGMENT* segment, CConnection* landing, qe::CPoint& p);
    bool ClipCollinearOverlap(const SEGMENT* segment, SEGMENT* landingSegment, CConnection* landing,
                              ConnectionEnd& landingEnd, qe::CPoint& p);
    bool DetourOverlap(const SEGMENT* segment, SEGMENT* landingSegment, CConnection* landing, qe::CPoint p);
    void ReleaseEnd(ConnectionEnd& end);
    // The start of the first segment, then every segment's end, relative to the copy origin, packed.
    void PackPoints(std::vector<std::uint32_t>& points) const;

    ConnectionEnd m_source;
    ConnectionEnd m_destination;
    qe::COLORREF m_normalColor = qe::RGB(0, 150, 0);
    qe::COLORREF m_errorColor = qe::RGB(200, 0, 0);
    qe::COLORREF m_trackedColor = qe::RGB(0, 0, 200);
    qe::COLORREF m_selectedColor = qe::RGB(200, 0, 200);
    CSegmentList m_segments;
    int m_drawState = CONNSTATE_ERROR;
    int m_prevDrawState = CONNSTATE_ERROR;
};

class CCrossConnection : public CGraphObj {
public:
    CCrossConnection();
    // Every wire on a side loses its end at the junction and is validated.
    ~CCrossConnection() override;

    bool IsInsideSelection() override { return false; }
    void Draw(qe::CDC* dc, int flag) override;
    bool MoveTo(int x, int y) override;
    // Two or more wires make the junction valid.
    void Validate() override;
    bool IsSelected() const override { return m_drawState == CONNSTATE_SELECTED; }
    void Select(int on) override;
    // "I:" and the junction's number.
    std::wstring GetIdentity() override;
    bool IsInRect(const qe::CRect& rect) override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    bool ToSfcObject(CPlcGraphElement* element) override;

    // The wire's end at the dot (an empty source, else an empty destination, at the dot's point) becomes the
    // junction, and the wire takes the side (CROSSSIDE_CHOOSE: the one ChooseSide answers). Refused when the
    // wire is missing or already listed, when the side holds another wire or no side fits; a refusal leaves
    // the wire's ends as they were.
    bool Attach(CConnection* wire, int side);
    // Every given (non-null) wire attached with a chosen side.
    bool AttachAll(CConnection* a, CConnection* b = nullptr, CConnection* c = nullptr);
    bool Detach(const CConnection* wire);
    // The side a wire with one end at the dot would take; -1 when none fits.
    int ChooseSide(const CConnection* wire) const;
    // The wire on a side (codes left 0, top 1, right 2, bottom 3), null when empty.
    CConnection* GetSideWire(int side) const { return side >= 0 && side < 4 ? m_sides[side] : nullptr; }
    int SideOf(const CConnection* wire) const;
    int GetConnectionCount() const;
    // With exactly two wires, both in side order; false otherwise.
    bool GetTwoConnections(CConnection*& first, CConnection*& second) const;
    // After the dot moved its wires follow, each leaving on its own side.
    void MoveAttachedEnds();
    // Pixel rectangle of the dot in a state (-1: the current one).
    qe::CRect GetDotRect(int state = -1) const;
    int GetDrawState() const { return m_drawState; }
    // The dot's radius in pixels (2; the LD2 parallel rails draw 1).
    int GetDotRadius() const { return m_radius; }
    void SetDotRadius(int radius) { m_radius = radius; }
    // Numbers of the neighbouring wires a loaded model names (side order), -1 for none.
    int m_neighbours[4] = {-1, -1, -1, -1};

private:
    CConnection* m_sides[4] = {nullptr, nullptr, nullptr, nullptr};
    int m_drawState = 0;
    int m_radius = 2;
};

// A network's wires. Adding with renumbering gives every wire its list position as number.
class CConnectionList : public CGraphObjArray<CConnection> {
public:
    explicit CConnectionList(bool owns = true) : CGraphObjArray(owns) {}
    // Removes and deletes the wire, then renumbers; a missing argument is a program error.
    bool RemoveConnection(CConnection* wire);
    void Offset(int dx, int dy);
    // Two wires meeting end to end become one new wire (added with renumbering); both are deleted.
    CConnection* Join(CConnection* a, CConnection* b);
};

// A network's junctions, numbered like the wires.
class CCrossConnectionList : public CGraphObjArray<CCrossConnection> {
public:
    explicit CCrossConnectionList(bool owns = true) : CGraphObjArray(owns) {}
    void Offset(int dx, int dy);
    void DetachFromAll(const CConnection* wire);
    // Deletes the junction at the index and renumbers the rest.
    void RemoveAt(int index);
};
