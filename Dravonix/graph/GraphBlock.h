#pragma once
// The block base of every box of a diagram network (function block, function, operator, method, variable,
// constant, expression, jump, label, return, comment, contact, coil, power rail): a diagram object covering a
// rectangle of grid cells, owning its pins, drawing its body once into a cached image that painting copies,
// and lying under its hit window (GraphHitWnd.h), which routes the mouse over it.
//
//   CGraphBlock      the base; the kinds supply geometry, rendering and their pins
//   CGraphEnabBlock  blocks with the optional EN and ENO pins (calls and operators)
//   CGraphBlockList  the owning list of a network's blocks, with the numbering rules
//
// Pixel systems: block-window pixels (origin at the hit window's top-left corner; pin hot rectangles and
// mouse points of the hit window), network pixels (the grid pane's client area; the block's pixel position)
// and screen pixels (conversions only). Missing collaborators are internal errors, reported with the source
// name "GraphBlock"; the operation then gives its neutral answer.
#include <string>
#include <vector>

#include "Dravonix/graph/GraphHitWnd.h"
#include "Dravonix/graph/GraphObj.h"
#include "Dravonix/graph/GraphObjList.h"
#include "Dravonix/shell/core/BitmapEx.h"

class CConnection;
class CGraphPin;

class CGraphBlock : public CGraphObj {
public:
    CGraphBlock();
    // Deletes the pins (each detaches its wire) and the hit window.
    ~CGraphBlock() override;

    // --- the root's operations the block answers ---
    bool IsInsideSelection() override;
    // The pin standing on the grid point, never the block itself.
    CGraphObj* ObjectAt(int x, int y) override;
    bool MoveTo(int x, int y) override;
    void SetState(std::uint32_t state) override;
    void Select(int on) override;
    // The block's identity text by its kind: "3$FB:Timer1" (network number, instance name), "3$F:2" for
    // functions, methods, operators, contacts and coils (block number); empty for the other kinds.
    std::wstring GetIdentity() override;
    // Whether the hit window lies wholly inside the rectangle (network pixels; right and bottom edges outside).
    bool IsInRect(const qe::CRect& rect) override;
    int GetRight() override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    bool ToSfcObject(CPlcGraphElement* element) override;

    // --- the block's own, in the kinds' order ---
    virtual bool CommitEdit();
    virtual void CancelEdit();
    virtual qe::CRect GetWindowRect() const;
    virtual qe::CRect GetBodyRect() const;
    // The hit window's rectangle in network pixels.
    virtual qe::CRect GetRectInNetwork() const;
    // A power rail at the right of a ladder network (the ladder's rail answers it); false here.
    virtual bool IsRightRail() const { return false; }
    // Geometry, cached image and window position again (network window unused by the base).
    virtual void Relayout(CNetworkWnd* network);
    virtual bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag);
    virtual bool CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag);
    virtual bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag);
    virtual void SetText(const std::wstring& text);
    virtual std::wstring GetDisplayText() const;
    virtual qe::CRect GetPinArea() const;
    virtual std::wstring GetPinPath(CGraphPin* pin);
    virtual std::wstring GetPinName(int index) const;
    virtual int GetPinDirection(int index) const;
    virtual int GetPinKind(int index) const;
    virtual bool SetPinKind(int kind, int index);
    virtual CGraphPin* GetPin(int index) const;
    // The first pin (array order) whose hot rectangle holds the point (block-window pixels).
    virtual CGraphPin* PinFromPoint(int x, int y) const;
    virtual CGraphPin* PinAtGridPos(int x, int y) const;
    virtual CGraphPin* PinByName(const std::wstring& name) const;
    // Of the wired inputs (outputs) the one with the smallest row; the first in array order on a tie.
    virtual CGraphPin* GetTopConnectedInput() const;
    virtual CGraphPin* GetTopConnectedOutput() const;
    virtual CGraphPin* GetTopInput() const;
    virtual CGraphPin* GetTopOutput() const;
    virtual qe::CPoint GetLastMousePoint() const;
    // Where inside the block (pixels from its grid origin) a point of the block window lies.
    virtual qe::CSize PointToGridOffset(int x, int y) const;
    virtual int GetOutputCount() const;
    virtual int GetInputCount() const;
    virtual bool IsScreenPointInBody(qe::CPoint screen) const;
    virtual void EditInPlace(bool begin);
    virtual void ApplyEditText();
    virtual void DrawForPrint(qe::CDC* dc, int bottomLimit);
    virtual void ShowEnEno(bool show);
    virtual bool IsExtensible() const;
    virtual bool ChangeInputCount(int mode, int count);
    virtual bool HasEnEno() const;
    virtual bool HasConnectedPin() const;
    virtual void SetCurrentPin(CGraphPin* pin);
    virtual CGraphPin* GetCurrentPin() const;
    virtual bool LoadPicture();
    virtual CConnection* GetPinConnectionByName(const std::wstring& name) const;
    virtual CConnection* GetPinConnection(int index) const;
    virtual bool IsEnEnoShown() const;
    virtual int GetBodyRows() const;
    virtual qe::CRect GetRectInView() const;
    // Whether the point (block-window pixels) lies in the body (right and bottom edges outside).
    virtual bool IsPointInBody(int x, int y) const;
    // Draws the body into the cached image; nothing in the base.
    virtual void RenderImage(qe::CDC* dc);
    virtual void LoadPinsFromModel(CPlcGraphElement* element);
    virtual void CreatePinsFromDefinition(CPlcObject* definition);
    // Measures "A" in the block font; answers the character height (0 without a font).
    virtual int MeasureCharCell();
    // The text's size in the drawing font (a non-zero weight measures a font of that weight).
    virtual void GetTextExtent(const std::wstring& text, int& width, int& height, int weight) const;
    virtual int GetMaxPinNameWidth(int direction) const;
    virtual void ComputeGeometry(int cw, int ch);
    virtual void ComputePinArea(int cw, int ch);
    virtual void SetValid(bool valid);
    virtual void LayoutPins();
    virtual void DrawTriggerMark(qe::CDC* dc, const qe::CRect& body, int cw, int ch);
    virtual void DrawBreakpointMark(qe::CDC* dc, const qe::CRect& body, int cw, int ch);
    // The block window's top-left corner in network pixels for the grid position (the kinds place their
    // windows each by its rule); the base rule: BasePixelPos.
    virtual qe::CPoint ComputePixelPos(int cw, int ch) const;

    // --- non-virtual ---
    // Places the hit window in the pane (after geometry) and moves it to the pixel position.
    bool CreateHitWindow(CGraphPaneIntf* pane);
    CGraphHitWnd& HitWindow() { return m_hitWnd; }
    const CGraphHitWnd& HitWindow() const { return m_hitWnd; }
    // The block window's top-left corner in network pixels. Moving it keeps every pin's hot rectangle on the
    // same network pixels (block-window pixels shift the other way).
    qe::CPoint GetPixelPos() const { return {m_pixelX, m_pixelY}; }
    void SetPixelPos(int x, int y);
    // Appends a pin the block owns from now on; sets its owner block and owner interface.
    CGraphPin* AddPin(CGraphPin* pin);
    int GetPinCount() const { return static_cast<int>(m_pins.size()); }
    // Every pin, EN and ENO included where the kind has them.
    std::vector<CGraphPin*> GetAllPins() const { return AllPins(); }
    int GetExtentColumns() const { return m_extentCols; }
    void SetExtentColumns(int columns) { m_extentCols = columns; }
    int GetExtentRow() const { return m_extentRow; }
    void SetExtentRow(int row) { m_extentRow = row; }
    void SetSecondText(std::wstring text) { m_secondText = std::move(text); }
    void SetExtensible(bool on) { m_extensible = on; }
    void SetBodyRect(const qe::CRect& rect) { m_bodyRect = rect; }
    void SetWindowRect(const qe::CRect& rect) { m_windowRect = rect; }
    qe::CSize GetCharCell() const { return m_charCell; }
    // The body's image is drawn when it is first painted after a layout (a body of thousands of blocks opens
    // without drawing those it never shows): InvalidateImage drops it, EnsureImage draws it when dropped.
    void InvalidateImage();
    void EnsureImage();
    const CBitmapEx& GetImage() const { return m_image; }
    CBitmapEx& Image() { return m_image; }
    const qe::CFont* GetBlockFont() const { return m_font; }

protected:
    // Every pin including EN and ENO where a kind has them (hot rectangles move with the window).
    virtual std::vector<CGraphPin*> AllPins() const;
    // The base window position: x·cw, y·ch − 2.5·ch − (character height / 2), truncated toward zero.
    qe::CPoint BasePixelPos(int cw, int ch) const;
    // Moves the hit window to the pixel position with the window rectangle's size.
    void PlaceHitWindow();
    CGraphPin* TopPin(int direction, bool wiredOnly) const;

    int m_extentCols = 0;
    int m_extentRow = 0;
    int m_pixelX = 0;
    int m_pixelY = 0;
    std::wstring m_secondText;
    const qe::CFont* m_font = nullptr;
    bool m_enEnoShown = false;
    bool m_extensible = false;
    qe::CRect m_bodyRect;
    qe::CRect m_windowRect;
    qe::CRect m_pictureRect;
    qe::CSize m_charCell;
    CBitmapEx m_image;
    bool m_imageStale = false;
    CBitmapEx m_operatorSymbol;
    qe::CSize m_operatorSymbolSize;
    CGraphHitWnd m_hitWnd;
    std::vector<CGraphPin*> m_pins;
    CGraphPin* m_currentPin = nullptr;
};

class CGraphEnabBlock : public CGraphBlock {
public:
    CGraphEnabBlock() = default;
    // Deletes EN and ENO.
    ~CGraphEnabBlock() override;

    // (x, y − 1) while EN/ENO are shown.
    qe::CPoint GetTopLeft() override;
    // 3 while EN/ENO are shown, else 2.
    int GetMinRow() override;
    CGraphObj* ObjectAt(int x, int y) override;
    CGraphPin* PinAtGridPos(int x, int y) const override;
    // After the pins of the array, EN and then ENO by their hot rectangles while they are shown.
    CGraphPin* PinFromPoint(int x, int y) const override;
    CGraphPin* PinByName(const std::wstring& name) const override;
    CGraphPin* GetTopConnectedInput() const override;
    CGraphPin* GetTopConnectedOutput() const override;
    bool HasConnectedPin() const override;
    // Hiding detaches the wires of EN and ENO.
    void ShowEnEno(bool show) override;
    // The base placement; then EN at (x, y − 1) and ENO at (x + extent columns, extent row − 1).
    void LayoutPins() override;
    virtual bool AreEnEnoConnected() const;

    // Makes the EN input and the ENO output (once); they are never in the pin array.
    void CreateEnEno();
    CGraphPin* GetEnPin() const { return m_en; }
    CGraphPin* GetEnoPin() const { return m_eno; }

protected:
    std::vector<CGraphPin*> AllPins() const override;

    CGraphPin* m_eno = nullptr;
    CGraphPin* m_en = nullptr;
};

// A network's blocks. Numbering gives every block except function blocks (named by their instance) its
// position among them, from 0.
class CGraphBlockList : public CGraphObjArray<CGraphBlock> {
public:
    explicit CGraphBlockList(bool owns = true) : CGraphObjArray(owns) {}
    // Appends; with renumber the blocks other than function blocks are numbered in list order. Answers the
    // index of the new element.
    int Add(CGraphBlock* block, bool renumber);
    // True for no block. Otherwise removes the block (deleted when the list owns its blocks), renumbers the
    // others (also when the block was not found) and answers whether it was found.
    bool Remove(CGraphBlock* block);
    void Renumber();
};
