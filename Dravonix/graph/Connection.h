#pragma once
// Wires (`CConnection`, type 7) and junction dots (`CCrossConnection`, type 6) as far as the blocks and the
// engine need them: a wire's two ends (pins or junctions) and its error state, and the network's owning
// lists of wires and junctions. The wires' segments, routing and drawing and the junctions' sides build on
// these classes.
#include "Dravonix/graph/GraphObj.h"
#include "Dravonix/graph/GraphObjList.h"

class CConnection : public CGraphObj {
public:
    CConnection();
    ~CConnection() override;

    // The source (first) and destination (second) end: a pin or a junction, null while dangling.
    CGraphObj* GetFirstEnd() const { return m_first; }
    CGraphObj* GetSecondEnd() const { return m_second; }
    // Stores an end; the pin side stores the wire itself (CGraphPin::AttachConnection).
    void SetFirstEnd(CGraphObj* end) { m_first = end; }
    void SetSecondEnd(CGraphObj* end) { m_second = end; }
    // A wire with a missing end is dangling and in error.
    void Validate() override;
    bool IsDangling() const { return !m_first || !m_second; }
    // "C:" and the wire's number.
    std::wstring GetIdentity() override;

    bool ToPlcObject(CPlcGraphElement* element) override;
    bool ToSfcObject(CPlcGraphElement* element) override;

private:
    CGraphObj* m_first = nullptr;
    CGraphObj* m_second = nullptr;
};

class CCrossConnection : public CGraphObj {
public:
    CCrossConnection();
    ~CCrossConnection() override;
    // "I:" and the junction's number.
    std::wstring GetIdentity() override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    bool ToSfcObject(CPlcGraphElement* element) override;
};

// A network's wires. Adding with renumbering gives every wire its list position as number.
class CConnectionList : public CGraphObjArray<CConnection> {
public:
    explicit CConnectionList(bool owns = true) : CGraphObjArray(owns) {}
};

// A network's junctions, numbered like the wires.
class CCrossConnectionList : public CGraphObjArray<CCrossConnection> {
public:
    explicit CCrossConnectionList(bool owns = true) : CGraphObjArray(owns) {}
};
