#pragma once
// The graphic objects of the structured ladder (LD2) editor: each is the picture of one object of the model's
// tree (QeTranslator's graph/ld2/PlcLD2Code.h), which it keeps as its model link (not owned; the tree outlives
// the graphic objects, which are rebuilt after every change). CreateFromLD2 takes the laid-out model object:
// its cells (column, row, width, height), its texts and flags; SyncToModel writes what the user may change in
// the graphic object (names, kinds, negation, EN/ENO, conditions) back into the model.
//
//   CLD2GraphContact, CLD2GraphCoil    the ladder elements over the model's width, with wire stubs
//   CLD2GraphFuncBlock, CLD2GraphFunction, CLD2GraphMethod, CLD2GraphOpr
//                                      call boxes: pins, rows and size from the model
//   CLD2GraphPin                       a pin of a call box: a stub with a small circle
//   CLD2GraphVar, CLD2GraphConst, CLD2GraphExpression
//                                      values on pins, boxes sized to their text
//   CLD2GraphReturn, CLD2GraphJump     outputs, a circle in front when conditional
//
// Rows: model row r's line runs at pixel r·h of the network, column c's left edge at c·w (h, w: the cell).
// Refusals (another type code, no engine interface, no model object) answer false; the missing collaborators
// are program errors with the source name "LD2GraphBlockObj" or "LD2GraphExpression".
#include <string>

#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/LDElements.h"

class CPlcLD2Object;
class CPlcLD2Pin;
class CPlcLD2ExeObject;

// The model object linked to a graphic object (null when none).
CPlcLD2Object* LD2ModelOf(const CGraphObj* object);

// The live state a watched contact or coil shows (-1 none, 0 off, 1 on: green) and the value text it came from.
class CLD2LiveState {
public:
    virtual ~CLD2LiveState() = default;
    int GetLiveState() const { return m_liveState; }
    const std::wstring& GetLiveText() const { return m_liveText; }
    void SetLive(const std::wstring& text, int state)
    {
        m_liveText = text;
        m_liveState = state;
    }

protected:
    int m_liveState = -1;
    std::wstring m_liveText;
};

// A contact or a coil over the model's width (typeCode FBDOBJ_CONTACT or FBDOBJ_COIL).
template <class Base, int typeCode>
class CLD2LadderElement : public Base, public CLD2LiveState {
public:
    bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag) override;
    void SyncToModel() override;
    int GetSpan() const override { return m_cells; }
    int GetWidthInCells() const override { return m_cells; }
    int GetRight() override { return this->m_x + m_cells; }
    // The layout places it: never moved by hand.
    bool MoveTo(int, int) override { return false; }
    void ComputeGeometry(int cw, int ch) override;
    // The symbol, its name and the stubs across the element's cells in ConnectColor; a coil then its end bar
    // (5 pixels above to 6 below the row line); an element live on gets a green frame around its symbol.
    void Draw(qe::CDC* dc, int flag) override;

protected:
    int m_cells = 3;
};

class CLD2GraphContact : public CLD2LadderElement<CGraphContact, FBDOBJ_CONTACT> {};
class CLD2GraphCoil : public CLD2LadderElement<CGraphCoil, FBDOBJ_COIL> {};

class CLD2GraphPin : public CGraphPin {
public:
    CLD2GraphPin(CPlcLD2Pin* model, int direction);
    CPlcLD2Pin* GetModelPin() const { return m_model; }
    bool IsConnected() const override;
    // Connected, or the first BOOL input of its box (the power flow enters there).
    bool IsWired() const override;
    int GetRowSpan() const override;
    // 3 pixels wide in RGB(80, 80, 255) when selected, else 1 pixel in ConnectColor: a circle of w/6 touching
    // the box and a line from it to the pin's column.
    void Draw(qe::CDC* dc, int flag) override;
    void SyncToModel() override;

private:
    CPlcLD2Pin* m_model;
};

// What the four call boxes share; Base is the framework's kind.
template <class Base>
class CLD2CallBox : public Base {
public:
    bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag) override;
    void SyncToModel() override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void LayoutPins() override;
    void RenderImage(qe::CDC* dc) override;
    void Draw(qe::CDC* dc, int flag) override;
    bool MoveTo(int, int) override { return false; }
    int GetRight() override { return m_boxCol + m_boxCells; }
    qe::CRect GetInstanceRect() const { return m_instanceRect; }
    int GetBoxColumn() const { return m_boxCol; }

protected:
    virtual int ModelType() const = 0;
    // The kind's second text (instance or call name) shown above the box; empty for functions and operators.
    virtual bool ShowsInstance() const { return false; }
    // Pins whose name begins with "#" show no name (functions).
    virtual bool HidesHashNames() const { return false; }
    // Picture top: h/2 − 2 (function block, function), h (operator); no picture for methods.
    virtual int PictureTop(int ch) const { return ch / 2 - 2; }
    bool TakeDefinition(CPlcObject*) override { return false; }
    CLD2GraphPin* MakePin(CPlcLD2Pin* model, int direction);

    int m_boxCol = 0;
    int m_boxCells = 3;
    int m_boxRows = 1;
    int m_topRow = 0;
    qe::CRect m_boxRect;
    qe::CRect m_instanceRect;
};

class CLD2GraphFuncBlock : public CLD2CallBox<CGraphFuncBlock> {
protected:
    int ModelType() const override;
    bool ShowsInstance() const override { return true; }
};
class CLD2GraphFunction : public CLD2CallBox<CGraphFunction> {
protected:
    int ModelType() const override;
    bool HidesHashNames() const override { return true; }
};
class CLD2GraphMethod : public CLD2CallBox<CGraphMethod> {
protected:
    int ModelType() const override;
    bool ShowsInstance() const override { return true; }
    int PictureTop(int) const override { return -1; }
};
class CLD2GraphOpr : public CLD2CallBox<CGraphOpr> {
protected:
    int ModelType() const override;
    int PictureTop(int ch) const override { return ch; }
};

// Values: box width text + 25 pixels, height font + 2, centred on the row line. A variable feeding an input
// pin (extra 1) ends at the right edge of its cells, any other starts at their left edge.
class CLD2GraphVar : public CGraphVar {
public:
    bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag) override;
    void SyncToModel() override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    // The box points towards the pin it feeds; the text fits it whatever the cell size.
    void RenderImage(qe::CDC* dc) override;
    bool MoveTo(int, int) override { return false; }

private:
    int m_cells = 2;
};

class CLD2GraphConst : public CGraphConst {
public:
    bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag) override;
    void SyncToModel() override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    bool MoveTo(int, int) override { return false; }

private:
    int m_cells = 2;
};

class CLD2GraphExpression : public CGraphExpression {
public:
    bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag) override;
    void SyncToModel() override;
    // An empty text stores "?".
    void SetText(const std::wstring& text) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    bool MoveTo(int, int) override { return false; }

private:
    int m_cells = 2;
};

// Kind 2 conditional, 1 unconditional (any other value stores 1).
class CLD2GraphReturn : public CGraphReturn {
public:
    bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag) override;
    void SyncToModel() override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void RenderImage(qe::CDC* dc) override;
    bool MoveTo(int, int) override { return false; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind == 2 ? 2 : 1; }

private:
    int m_kind = 1;
};

class CLD2GraphJump : public CGraphJmp {
public:
    bool CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag) override;
    void SyncToModel() override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void RenderImage(qe::CDC* dc) override;
    bool MoveTo(int, int) override { return false; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind == 2 ? 2 : 1; }

private:
    int m_kind = 1;
    int m_cells = 2;
};
