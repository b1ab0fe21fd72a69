#pragma once
// The ladder-only blocks of LD networks (on the block base, GraphBlock.h):
//   CLDGraphBlock   the base of contacts and coils: the element kind and its operations
//   CGraphContact   a contact (17): kinds 0 normal, 1 negated, 2 rising, 3 falling edge
//   CGraphCoil      a coil (18): the contact's kinds and 4 reset, 5 set
//   CGraphPwrRail   a power rail (16): left (pins are outputs on column 1) or right (inputs on its own column)
// A contact or coil spans two columns with its pins "I" at (x, y) and "O" at (x + 2, y); its body is centred on
// the row line and its variable name stands in a band above it. Each converts itself to and from the model's
// CPlcLDContact, CPlcLDCoil and CPlcLDPowerRail. Internal faults are reported with the source names
// "GraphContact", "GraphCoil" and "GraphPwrRail".
#include <string>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphPin.h"

class CPlcFBDElement;

// Element kinds (the model's numbers).
inline constexpr int LDKIND_NORMAL = 0;
inline constexpr int LDKIND_NEGATED = 1;
inline constexpr int LDKIND_POSITIVE = 2;
inline constexpr int LDKIND_NEGATIVE = 3;
inline constexpr int LDKIND_RESET = 4;
inline constexpr int LDKIND_SET = 5;

// The name of a kind as the kind text shows it ("NORMAL" for any code outside 0..5).
const wchar_t* LDKindName(int kind);

class CLDGraphBlock : public CGraphBlock {
public:
    virtual int GetSpan() const { return 2; }
    int GetKind() const { return m_kind; }
    // Stores the kind; the caller lays the element out again.
    void SetKind(int kind) { m_kind = kind; }
    // The next kind code, after the last one back to 0; nothing in the base.
    virtual void NextKind() {}
    // "Type: " and the kind's name; empty in the base.
    virtual std::wstring GetKindText() const { return {}; }
    virtual void PlaceInPixels(int cw, int ch) { (void)cw, (void)ch; }
    virtual void PlaceNameBand() {}

    bool MoveTo(int, int) override { return false; }
    int GetRight() override { return 0; }
    std::wstring GetDisplayText() const override { return {}; }
    std::wstring GetPinName(int) const override { return {}; }
    int GetPinDirection(int) const override { return 0; }
    bool IsScreenPointInBody(qe::CPoint) const override { return false; }

protected:
    CLDGraphBlock() = default;
    int m_kind = 0;
};

// What contacts and coils share.
class CLDElement : public CLDGraphBlock {
public:
    // The common creation: name ("?" when empty), number, kind, position; geometry, image and hit window. The
    // caller adds the pins. False (a program error) without engine interface; false without a font.
    bool Create(CGraphPaneIntf* pane, const std::wstring& name, int x, int y, int number, int kind);
    // A new element of a variable (PLC object kind 2) with the kind in `flag`; anything else is refused.
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    // Refused (false) for a model object of another type; else created with the model's name, position,
    // number (the identity's number) and the given kind, pins from the model.
    bool CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag) override;
    void LoadPinsFromModel(CPlcGraphElement* element) override;
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    // Identity "CN:<n>"/"CL:<n>", active flag, position, name, kind and both pin records.
    bool ToPlcObject(CPlcGraphElement* element) override;

    void SetText(const std::wstring& text) override;
    std::wstring GetDisplayText() const override { return m_text; }
    std::wstring GetPinName(int index) const override;
    int GetPinDirection(int index) const override { return index == 0 ? PINDIR_INPUT : PINDIR_OUTPUT; }
    bool IsScreenPointInBody(qe::CPoint screen) const override;
    // Moves the grid point and both pins by the same amount (the engine moves the wires).
    bool MoveTo(int x, int y) override;
    void Relayout(CNetworkWnd* network) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void PlaceInPixels(int cw, int ch) override;
    void PlaceNameBand() override;
    std::wstring GetKindText() const override;
    void RenderImage(qe::CDC* dc) override;
    // The cached symbol, the name in its band, the pins.
    void Draw(qe::CDC* dc, int flag) override;
    // The vector drawing in the grid's units (printing).
    void DrawForPrint(qe::CDC* dc, int bottomLimit) override;
    // The frame drawn around a selected element's symbol (screen only).
    void DrawSelectionFrame(qe::CDC* dc) const;
    virtual int GetWidthInCells() const { return 2; }

    // The name band in network pixels.
    const qe::CRect& GetNameBand() const { return m_nameBand; }
    // The band for the current position (what PlaceNameBand stores).
    qe::CRect ComputeNameBand() const;

protected:
    // Half-width beyond half the character height: 1 for a contact, 2 for a coil.
    virtual int BodyMargin() const = 0;
    // The symbol's two sides and mark in the box (image pixels or print units).
    virtual void DrawSymbol(qe::CDC* dc, const qe::CRect& box, bool print) const = 0;
    // The letter of a kind ("P", "N", "R", "S"), empty for none.
    virtual const wchar_t* KindLetter() const;
    const char* m_source = "GraphContact";
    qe::CRect m_nameBand;
};

class CGraphContact : public CLDElement {
public:
    CGraphContact();
    // 0, 1, 2, 3, 0.
    void NextKind() override;
    // x + 2, widened by the whole cells the name band reaches past the element's window.
    int GetRight() override;

protected:
    int BodyMargin() const override { return 1; }
    void DrawSymbol(qe::CDC* dc, const qe::CRect& box, bool print) const override;
};

class CGraphCoil : public CLDElement {
public:
    CGraphCoil();
    // 0, 1, 2, 3, 4, 5, 0.
    void NextKind() override;
    int GetRight() override { return m_x + 2; }
    // Where the coil joins its rung: its input's grid point.
    qe::CPoint GetAttachPoint() override { return {m_x, m_y}; }

protected:
    int BodyMargin() const override { return 2; }
    void DrawSymbol(qe::CDC* dc, const qe::CRect& box, bool print) const override;
    const wchar_t* KindLetter() const override;
};

class CGraphPwrRail : public CGraphBlock {
public:
    CGraphPwrRail();

    bool IsRightRail() const override { return m_side == 1; }
    int GetSide() const { return m_side; }
    // Side 1 right, 0 left; the rail's pins stand on its own column (right) or on column 1 (left).
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int side) override;
    // Refused without engine interface or model rail, or for another type; side right when the model says 1.
    bool CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag) override;
    void LoadPinsFromModel(CPlcGraphElement* element) override;
    // Identity "PR:<n>", active flag, column, side 0 left / 1 right, one model pin per pin.
    bool ToPlcObject(CPlcGraphElement* element) override;
    // Row 0 always; a right rail's pins move with it to its new column; a left rail's stay on column 1.
    bool MoveTo(int x, int y) override;
    int GetRight() override { return m_x + 2; }
    qe::CSize GetOverflowShift() override { return {0, 0}; }
    void Relayout(CNetworkWnd* network) override;
    void SetNetwork(CNetworkWnd* network) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    std::wstring GetPinName(int index) const override;
    int GetPinDirection(int index) const override;
    void Draw(qe::CDC* dc, int flag) override;
    void DrawForPrint(qe::CDC* dc, int bottomLimit) override;
    // A new pin at row y for the wire (the rail's column on the right, column 1 on the left), named by the pin
    // count; a right rail takes the wire's destination, a left rail its source. False for no wire.
    bool AttachConnection(CConnection* wire, int x, int y);
    // The line's x in network pixels.
    int GetLineX() const;
    int GetRows() const { return m_rows; }
    int GetHeight() const { return m_height; }

private:
    bool Place(CGraphPaneIntf* pane);
    void TakeHeight();
    int m_side = 0;
    int m_height = 0;
    int m_rows = 0;
};
