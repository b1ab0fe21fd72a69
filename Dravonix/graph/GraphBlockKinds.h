#pragma once
// The block kinds of FBD and LD networks on the block base (GraphBlock.h):
//   calls      CGraphFuncBlock (2), CGraphFunction (3), CGraphMethod (24), CGraphOpr (10): pins from what they
//              call, EN/ENO, growing inputs (CallBlocks.cpp)
//   operands   CGraphVar (4), CGraphExpression (23), CGraphConst (5): one-pin boxes (OperandBlocks.cpp)
//   flow       CGraphJmp (12), CGraphLabel (13), CGraphReturn (11), CGraphComment (14)
// Every kind loads from its element of the FBD model (CreateFromModel) and writes it back (ToPlcObject), sizes
// itself from its texts (ComputeGeometry), places its window on the grid (ComputePixelPos) and draws its body
// into the cached image (RenderImage). Missing collaborators are internal errors with the kind's source name.
#include <functional>
#include <string>
#include <vector>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphPin.h"

class CPlcFBDElement;
class CPlcFBDPin;

// The empty block of a type code (the kinds above); null for another code.
CGraphBlock* NewGraphBlock(int type);
// Copies the block's cached image to (x, y) of the context, w × h pixels of it.
void BlitBlockImage(CGraphBlock& block, qe::CDC* dc, int x, int y, int w, int h);

// What the call kinds share: number from the element, EN/ENO loaded and written, pins written in array order.
class CGraphCallBlock : public CGraphEnabBlock {
public:
    bool CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag) override;
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    // The pins (EN and ENO while shown), the cached body, and a function block's or method's instance name
    // above it in NetworkTextColor. Printing contexts are drawn by the printing of the editors.
    void Draw(qe::CDC* dc, int flag) override;
    // The grid point moves; every pin (EN and ENO too) moves by the same offset.
    bool MoveTo(int x, int y) override;
    void LoadPinsFromModel(CPlcGraphElement* element) override;
    int GetInputCount() const override;
    int GetOutputCount() const override;
    qe::CSize GetOverflowShift() override;
    void RenderImage(qe::CDC* dc) override;
    void SetText(const std::wstring& text) override;
    bool ChangeInputCount(int mode, int count) override;
    // (dx, dy) rows asked when the window's top is at pixel 0 (function block, function, method 3, operator 2;
    // one more with EN/ENO).
    virtual int OverflowRows() const { return m_enEnoShown ? 4 : 3; }
    int GetMinPinCount() const { return m_minPins; }

protected:
    // The kind accepts the definition (its name becomes the block text); false refuses it.
    virtual bool TakeDefinition(CPlcObject* definition) = 0;
    // A numbered pin appended to the array at (x, row) (named, visible or hidden); null when it cannot be made.
    CGraphPin* NewPin(const std::wstring& name, int direction);
    // Font, character cell, geometry, pixel place, pins laid out, image, hit window in the pane.
    bool Place(CGraphPaneIntf* pane);
    // After the text changed: operator code and extensibility.
    virtual void UpdateExtensible() {}
    // Pins laid out by name width: the text drawn on the pins' rows in the image (names of visible pins).
    virtual void DrawPinNames(qe::CDC* dc, const qe::CRect& text);
    // Whether a new input added by ChangeInputCount is visible, and its name for the k-th new pin.
    virtual std::wstring NewInputName(int pinCountAtStart, int k, bool& visible) const;
    virtual bool UpdateColour() const { return false; }
    int m_minPins = 2;
};

class CGraphFuncBlock : public CGraphCallBlock {
public:
    CGraphFuncBlock();
    void LoadPinsFromModel(CPlcGraphElement* element) override;
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void LayoutPins() override;
    void ComputeGeometry(int cw, int ch) override;
    int GetRight() override;
    std::wstring GetDisplayText() const override { return m_secondText; }
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    bool IsInOutsLast() const { return m_inOutsLast; }
    // The rectangle the instance name is drawn in above the box (network pixels).
    qe::CRect ComputeNameRect() const;
    const qe::CRect& GetNameRect() const { return m_nameRect; }

protected:
    bool TakeDefinition(CPlcObject* definition) override;
    void DrawPinNames(qe::CDC* dc, const qe::CRect& text) override;
    bool UpdateColour() const override;

private:
    void AddInOutPins(CPlcObject* definition);
    qe::CRect m_nameRect;
    bool m_inOutsLast = false;
};

class CGraphFunction : public CGraphCallBlock {
public:
    CGraphFunction();
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;

protected:
    bool TakeDefinition(CPlcObject* definition) override;
    void UpdateExtensible() override;
    void DrawPinNames(qe::CDC* dc, const qe::CRect& text) override;
};

class CGraphMethod : public CGraphCallBlock {
public:
    CGraphMethod();
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void ComputeGeometry(int cw, int ch) override;
    int GetRight() override;
    std::wstring GetDisplayText() const override { return m_secondText; }
    bool ToPlcObject(CPlcGraphElement* element) override;
    bool CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag) override;
    // Refused: a method call is made from the method and its function block (Create).
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    // A new call of the method (kind 0x20000 or 0x80000) of the function block: text "<block>.<method>".
    bool Create(int x, int y, CGraphPaneIntf* pane, CPlcObject* method, CPlcObject* functionBlock);

protected:
    bool TakeDefinition(CPlcObject* definition) override;

private:
    std::wstring m_blockName;
};

// Operator codes by name (exact compare); −1 for any other name.
int GraphOperatorCodeFromName(const std::wstring& name);

class CGraphOpr : public CGraphCallBlock {
public:
    CGraphOpr();
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    int OverflowRows() const override { return m_enEnoShown ? 3 : 2; }
    int GetOperatorCode() const { return m_code; }
    // Inputs "0" .. "n−1", the output "n", hidden EN and ENO.
    void CreatePinsFromOperator(int inputs);
    bool LoadPicture() override;

protected:
    bool TakeDefinition(CPlcObject* definition) override;
    void UpdateExtensible() override;
    void DrawPinNames(qe::CDC* dc, const qe::CRect& text) override;
    std::wstring NewInputName(int pinCountAtStart, int k, bool& visible) const override;

private:
    int m_code = -1;
};

// --- one-pin boxes, jumps, labels, returns, comments ---

// What the small kinds share: the element's number, text and position, one pin written in the model.
class CGraphSmallBlock : public CGraphBlock {
public:
    // Texts, number and position from the element of the kind's type, the pin, geometry, image, hit window.
    bool CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag) override;
    // The kind's pin, negated when the element's first pin is.
    void LoadPinsFromModel(CPlcGraphElement* element) override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    // The cached image at the window's place, then the pin.
    void Draw(qe::CDC* dc, int flag) override;
    bool MoveTo(int x, int y) override;
    qe::CSize GetOverflowShift() override;
    qe::CRect GetPinArea() const override { return m_pinArea; }
    int GetPinDirection(int) const override;
    void SetText(const std::wstring& text) override;

protected:
    // Checks, texts and number taken from the element of the kind's type; false refuses it.
    bool TakeElement(CPlcGraphElement* element);
    // What the engine passes with the element (a variable: whether it is read).
    virtual void TakeFlag(int) {}
    // A new block from the operator object of that code (jump, return); other objects are refused.
    bool CreateFromOperator(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int code);
    // The single pin at the grid point.
    CGraphPin* MakePin(const std::wstring& name, int direction);
    bool Place(CGraphPaneIntf* pane);
    // Window at the grid row's middle: top = y·ch − height / 2.
    int MiddleTop(int ch) const { return m_y * ch - m_windowRect.Height() / 2; }
    // Width rounded up to whole cells: extent columns and extent row follow.
    int RoundToCells(int width, int cw);
    // The body brush: error, selected tint of VarColor, VarColor.
    std::uint32_t FillColour() const;
    virtual int OverflowColumns() const { return m_extentCols; }
    virtual int OverflowTopRows() const { return 1; }
public:
    // Live values (variable and expression): the text the editor gives, drawn beside the box on the context
    // (the old one erased first). Empty: only erased.
    void SetLiveValue(const std::wstring& value) { m_liveValue = value; }
    const std::wstring& GetLiveValue() const { return m_liveValue; }
    const std::wstring& GetShownValue() const { return m_shownValue; }
    virtual void ShowLiveValue(qe::CDC* dc) { (void)dc; }

protected:
    // Where the value text stands beside the window (network pixels) and its colour; the kinds answer.
    virtual qe::CRect LiveValueRect(const std::wstring& text, int width, int height) const
    {
        (void)text, (void)width, (void)height;
        return {};
    }
    void DrawLiveValue(qe::CDC* dc, int weight, qe::COLORREF colour, unsigned format);
    qe::CRect m_pinArea;
    std::wstring m_liveValue;
    std::wstring m_shownValue;
};

// A variable box: read (direction 1, output pin, left of its point) or written (0, input pin, right of it).
class CGraphVar : public CGraphSmallBlock {
public:
    CGraphVar();
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void RenderImage(qe::CDC* dc) override;
    int GetRight() override;
    int GetPinDirection(int) const override { return IsRead() ? PINDIR_OUTPUT : PINDIR_INPUT; }
    void TakeFlag(int flag) override { m_direction = flag ? 1 : 0; }
    std::wstring GetPinName(int) const override { return m_text; }
    std::wstring GetPinPath(CGraphPin*) override { return m_text; }
    bool IsRead() const { return m_direction == 1; }
    void SetDirection(int direction) { m_direction = direction; }
    // ActiveColor for "TRUE", FalseColor for "FALSE", LiveDebugValueColor otherwise, bold, one pixel below the
    // window's top: right-aligned left of a read box, left-aligned right of a written one.
    void ShowLiveValue(qe::CDC* dc) override;

protected:
    qe::CRect LiveValueRect(const std::wstring& text, int width, int height) const override;

private:
    int m_direction = 0;
};

class CGraphExpression : public CGraphSmallBlock {
public:
    CGraphExpression();
    // A new expression box with the text at the point.
    bool Create(int x, int y, CGraphPaneIntf* pane, const std::wstring& text);
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void RenderImage(qe::CDC* dc) override;
    int GetRight() override { return m_x; }
    int GetPinDirection(int) const override { return PINDIR_OUTPUT; }
    // Red for "TRUE", green for "FALSE", black otherwise, right- and bottom-aligned on the window's right edge
    // one pixel above it.
    void ShowLiveValue(qe::CDC* dc) override;

protected:
    qe::CRect LiveValueRect(const std::wstring& text, int width, int height) const override;
};

// A constant box, edited in place: the literal ("0" when empty).
class CGraphConst : public CGraphSmallBlock {
public:
    CGraphConst();
    ~CGraphConst() override;
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void RenderImage(qe::CDC* dc) override;
    int GetRight() override { return m_x; }
    int GetPinDirection(int) const override { return PINDIR_OUTPUT; }
    void SetText(const std::wstring& text) override;

    // In-place editing: the pane's edit window (when the pane has windows) opens over the box with the literal
    // and hands its text back when it closes.
    void EditInPlace(bool begin) override;
    void ApplyEditText() override;
    // Takes the edit text, closes the edit; asks the engine to accept the literal (CheckLiteral); refused:
    // the edit opens again and the answer is false.
    bool CommitEdit() override;
    // The text before editing comes back.
    void CancelEdit() override;
    bool IsEditing() const { return m_editing; }
    std::wstring& EditText() { return m_editText; }
    const std::wstring& GetTextBeforeEdit() const { return m_beforeEdit; }
    // The engine's acceptance of a literal (the FBD engine checks it); every literal by default.
    std::function<bool(CGraphConst*, const std::wstring&)> CheckLiteral;

private:
    std::wstring m_beforeEdit;
    bool m_savedBefore = false;
    bool m_editing = false;
    std::wstring m_editText;
};

class CGraphJmp : public CGraphSmallBlock {
public:
    CGraphJmp();
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void RenderImage(qe::CDC* dc) override;
    int GetPinDirection(int) const override { return PINDIR_INPUT; }
};

// The network's label at its top-left corner; no pin and no element of its own (the network keeps the label).
class CGraphLabel : public CGraphBlock {
public:
    CGraphLabel();
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    bool ToPlcObject(CPlcGraphElement*) override { return false; }
    bool MoveTo(int x, int y) override;
    // The text with one trailing ':' (none added to an empty text); the network takes it as its label.
    void SetText(const std::wstring& text) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int, int) const override { return {0, 0}; }
    void RenderImage(qe::CDC* dc) override;
    // The text (with its colon) left-aligned at the network's top-left in NetworkTextColor; nothing when empty.
    void Draw(qe::CDC* dc, int flag) override;
};

class CGraphReturn : public CGraphSmallBlock {
public:
    CGraphReturn();
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    void CreatePinsFromDefinition(CPlcObject* definition) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override;
    void RenderImage(qe::CDC* dc) override;
    int GetPinDirection(int) const override { return PINDIR_INPUT; }
    std::wstring GetPinName(int) const override { return m_text; }
    // Width in cells (0: computed from the text on the next layout).
    void SetWidthCells(int cells) { m_widthCells = cells; }

protected:
    int OverflowColumns() const override { return m_widthCells; }

private:
    int m_widthCells = 0;
};

class CGraphComment : public CGraphBlock {
public:
    CGraphComment();
    bool CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag) override;
    bool ToPlcObject(CPlcGraphElement* element) override;
    int GetRight() override;
    // Double quotes removed, split into lines, empty lines at the end dropped.
    void SetText(const std::wstring& text) override;
    void ComputeGeometry(int cw, int ch) override;
    qe::CPoint ComputePixelPos(int cw, int ch) const override { return {m_x * cw, m_y * ch}; }
    void RenderImage(qe::CDC* dc) override;
    void Draw(qe::CDC* dc, int flag) override;
    const std::vector<std::wstring>& GetLines() const { return m_lines; }
    std::wstring GetTextLF() const;
    std::wstring GetTextCRLF() const;
    int GetLongestLineLength() const;
    void SetFixedWidth(int cells) { m_fixedWidth = cells; }
    void SetMaxLines(int lines) { m_maxLines = lines; }

private:
    int ShownLines() const;
    std::vector<std::wstring> m_lines;
    std::wstring m_identity;
    int m_fixedWidth = 0;
    int m_maxLines = 0;
    int m_widthCells = 0;
};
