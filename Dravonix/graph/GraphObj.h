#pragma once
// The root of every element a diagram editor shows inside a network (blocks, pins, wires, junction dots, the
// ladder and SFC elements) and the vocabulary the editors share: the type codes, the editor kinds, the
// identity prefixes and the identity texts by which pins, wires and blocks refer to each other in the model
// and in messages.
//
// The editing engine (GraphManager.h) treats all kinds alike through the virtual operations below, in the
// order the kinds were designed against; each kind adds its own after them. Objects are deleted through the
// virtual destructor by the list that owns them; pins by the block that owns them.
#include <cstdint>
#include <string>
#include <string_view>

#include "QeTranslator/graph/GraphCode.h"
#include "os/DrawContext.h"

class CGraphViewIntf;
class CNetworkWnd;
class CPlcGraphElement;

// The type codes of the diagram objects are the model's graphic element types.
using enuGraphObjType = FBDObjType;
// A label (network label block); the model keeps labels as operators, so the element types have no code.
inline constexpr int GRAPHOBJ_LABEL = 13;

// Which editor an engine serves: selects the text form, the clipboard format and the network envelope.
enum enuGraphEditorKind : int {
    GRAPHEDITOR_FBD = 0,
    GRAPHEDITOR_LD = 1,
    GRAPHEDITOR_SFC = 2,
    GRAPHEDITOR_LD2 = 3,
};

// Bits of an object's state word.
inline constexpr std::uint32_t GRAPHSTATE_SELECTED = 0x01;
inline constexpr std::uint32_t GRAPHSTATE_ERROR = 0x02;
inline constexpr std::uint32_t GRAPHSTATE_LIVE_A = 0x08;
inline constexpr std::uint32_t GRAPHSTATE_LIVE_B = 0x10;

// Debug mark bits of objects and networks.
inline constexpr std::uint32_t GRAPHMARK_TRIGGER1 = 0x01;
inline constexpr std::uint32_t GRAPHMARK_TRIGGER2 = 0x02;
inline constexpr std::uint32_t GRAPHMARK_BREAKPOINT = 0x04;
inline constexpr std::uint32_t GRAPHMARK_POSITION = 0x08;

// The type of an FBD/LD identity prefix, compared whole and case-sensitively: "FB" 2, "M" 24, "F" 3, "O" 10,
// "V" 4, "K" 5, "X" 23, "I" 6, "C" 7, "R" 11, "J" 12, "CO" 14, "PR" 16, "CN" 17, "CL" 18; anything else 0.
int GraphTypeFromPrefix(std::wstring_view prefix);
// The prefix of a type in that table; empty for a type without one.
std::wstring_view GraphPrefixOfType(int type);
// An element's identity as the model and build messages carry it, without the network: "FB:" and the instance
// name for a function block, otherwise the prefix, ":" and the number ("V:5", "I:3"); empty without a prefix.
std::wstring GraphElementIdentity(int type, const std::wstring& instance, int number);
// The SFC table: "J" 105, "TR" 104, "ACT" 103; anything else 0.
int GraphTypeFromSfcPrefix(std::wstring_view prefix);

// The parts of an identity text. Each split is at the first separator; without it the whole text is the
// second part's opposite as noted.
struct GraphRefParts {
    std::wstring head; // before the separator (the whole text when there is none)
    std::wstring tail; // after it (empty when there is none)
    bool split = false;
};
// "FB:T1" -> "FB" and "T1" (a block reference: prefix and reference).
GraphRefParts SplitBlockRef(std::wstring_view text);
// "FB:T1.IN" -> "FB:T1" and "IN" (a pin reference: block reference and pin name).
GraphRefParts SplitPinRef(std::wstring_view text);
// "3$FB:T1" -> "3" and "FB:T1" (a network-qualified reference).
GraphRefParts SplitNetworkRef(std::wstring_view text);

class CGraphObj {
public:
    CGraphObj() = default;
    CGraphObj(const CGraphObj&) = delete;
    CGraphObj& operator=(const CGraphObj&) = delete;
    virtual ~CGraphObj();

    // --- the root's operations, in the kinds' order ---
    // Blocks: every wired pin has its wire selected; wires: both end holders are selected. False here.
    virtual bool IsInsideSelection();
    // This object when the grid point is its position; blocks and wires test their whole area.
    virtual CGraphObj* ObjectAt(int x, int y);
    virtual void Draw(qe::CDC* dc, int flag);
    // Whether the object moved; the root does not move.
    virtual bool MoveTo(int x, int y);
    virtual CGraphViewIntf* GetOwner() const;
    virtual void SetOwner(CGraphViewIntf* owner);
    // The kind's rule for a valid connection; the root's rule marks the object erroneous (the state word
    // becomes exactly the error bit).
    virtual void Validate();
    virtual bool IsValid() const;
    virtual void SetState(std::uint32_t state);
    virtual void SetError(bool error);
    virtual bool IsSelected() const;
    virtual qe::CPoint GetGridPos() const;
    virtual void SetGridPos(int x, int y);
    virtual void SetOrigin(int x, int y);
    virtual int GetTag() const;
    virtual void SetTag(int tag);
    // Selected when the value is exactly 1, deselected otherwise.
    virtual void Select(int on);
    // Empty here; the kinds answer their identity text.
    virtual std::wstring GetIdentity();
    virtual void SetNumber(int number);
    virtual int GetNumber() const;
    // Whether the object lies wholly inside the rectangle (network pixels); false here.
    virtual bool IsInRect(const qe::CRect& rect);
    virtual void SetNetwork(CNetworkWnd* network);
    virtual CNetworkWnd* GetNetwork() const;
    virtual bool HasError() const;
    virtual int GetRight();
    virtual int GetLeft();
    virtual qe::CPoint GetTopLeft();
    virtual int GetMinRow();
    // The shift that brings the object back inside its network when it lies above or left of it.
    virtual qe::CSize GetOverflowShift();
    virtual int GetType() const;
    // Where a coil joins its rung; (-1, -1) for everything else.
    virtual qe::CPoint GetAttachPoint();
    virtual std::uint32_t GetDebugMarks() const;
    virtual void ClearDebugMarks(std::uint32_t bits);
    virtual void SetDebugMarks(std::uint32_t bits, int number);
    virtual bool GetLiveMarkA() const;
    virtual void SetLiveMarkA(bool on);
    virtual bool GetLiveMarkB() const;
    virtual void SetLiveMarkB(bool on);
    // Fills the model element the engine made for a save or copy; every kind supplies it. False without
    // an element.
    virtual bool ToPlcObject(CPlcGraphElement* element) = 0;
    // The same for the SFC model; the FBD, LD and LD2 kinds answer false and write nothing.
    virtual bool ToSfcObject(CPlcGraphElement* element) = 0;
    // LD2 kinds write their text or pin state back into the linked model object; nothing here.
    virtual void SyncToModel();
    virtual int TypeFromPrefix(std::wstring_view prefix) const;
    virtual int TypeFromSfcPrefix(std::wstring_view prefix) const;

    // --- fields without a virtual accessor ---
    // The main text (a call block's type name, a pin's name, ...).
    const std::wstring& GetText() const { return m_text; }
    void SetObjText(std::wstring text) { m_text = std::move(text); }
    // 0 while a copy leaves the object out (set by the engine around a selection copy), 1 otherwise.
    int GetExportFlag() const { return m_export; }
    void SetExportFlag(int flag) { m_export = flag; }
    void* GetModelLink() const { return m_modelLink; }
    void SetModelLink(void* link) { m_modelLink = link; }
    std::uint32_t GetState() const { return m_state; }
    int GetDebugNumber() const { return m_debugNumber; }
    qe::CPoint GetOrigin() const { return {m_originX, m_originY}; }

protected:
    int m_type = 0;
    std::wstring m_text;
    CGraphViewIntf* m_owner = nullptr;
    int m_export = 1;
    void* m_modelLink = nullptr;
    std::uint32_t m_state = 0;
    int m_debugNumber = 0;
    int m_x = 0;
    int m_y = 0;
    int m_tag = 0;
    int m_number = 0;
    CNetworkWnd* m_network = nullptr;
    int m_originX = 0;
    int m_originY = 0;
    std::uint32_t m_debugMarks = 0;
};
