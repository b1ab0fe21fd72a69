#pragma once
// The diagram objects of a Sequential Function Chart on the graphic framework: the SFC block base
// (`CSFCGraphBlock`), the step (`CSFCGraphAction`, type 103, "ACT"), the jump (`CSFCGraphJump`, type 105, "J")
// and the SFC pin (`CSFCGraphPin`). Transitions, which are also the branches, are in SFCGraphTransition.h.
//
// Every block converts itself into the model object of its kind (QeTranslator graph/sfc/PlcSFCCode.h) and
// loads itself back from one; the model object is the only form a chart is stored, copied or undone in.
// Geometry is grid cells times the owner interface's cell size; rectangles are relative to the block's pixel
// origin. Internal inconsistencies are reported through the program-error report with the class's source
// name and the operation answers false, 0, null or an empty text.
#include <functional>
#include <string>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphPin.h"

class CPlcSFCObject;
class CPlcSFCPin;
class CConnection;
class CSFCGraphTransition;

// The darker shade of a colour a selected SFC block is drawn in: each channel keeps its top bit and adds its
// other seven bits halved.
constexpr std::uint32_t SfcSelectedShade(std::uint32_t colour)
{
    return (colour & 0x808080) | ((colour >> 1) & 0x3F3F3F);
}

// A pin of an SFC block: "I" (input) or "O" (output) with its number as the object number.
class CSFCGraphPin : public CGraphPin {
public:
    // "ACT:Fill.O1", "TR:3.I0", "J:1"; the framework's identity for other owners; empty without owner.
    std::wstring GetIdentity() override;
    // "I0", "O1": the name and the number.
    std::wstring GetLabel() const;
};

// Splits a model pin name into the name before its first digit and the number its digits give. False when
// the digits are no number below 2^31 (a file may say "O99999999999") or something follows them.
bool SplitSfcPinName(const std::wstring& modelName, std::wstring& name, int& number, bool& hasDigits);

class CSFCGraphBlock : public CGraphBlock {
public:
    CSFCGraphBlock() = default;
    ~CSFCGraphBlock() override;

    // --- framework operations ---
    // Rows always move; the column only with the free-column flag. False for the same point.
    bool MoveTo(int x, int y) override;
    // Rectangles, cached image, pixel origin and hit window again; the network's area is drawn again.
    void Relayout(CNetworkWnd* network) override;
    // Inputs at (x, y), outputs at (x, y + 5) (transitions: their own rule).
    void LayoutPins() override;
    bool IsScreenPointInBody(qe::CPoint) const override { return false; }
    bool ToPlcObject(CPlcGraphElement*) override { return false; }
    // The model identity ("ACT:Fill", "TR:3", "J:1").
    std::wstring GetIdentity() override;
    int TypeFromSfcPrefix(std::wstring_view prefix) const override;

    // --- the SFC block's own, in slot order ---
    virtual CGraphPin* FindPinByNumber(int number) const;
    virtual void SetCodeName(const std::wstring& name) { m_codeName = name; }
    virtual const std::wstring& GetCodeName() const { return m_codeName; }
    // Stored without double quotes; the block is laid out again.
    virtual void SetComment(const std::wstring& text);
    virtual const std::wstring& GetComment() const { return m_comment; }
    // Rebuilds the block from a model object in the pane (null: no hit window, as in a headless engine).
    // The base answers false. A reason for a refusal goes to error when given.
    virtual bool LoadFromModel(CGraphPaneIntf* pane, CPlcSFCObject* model, std::wstring* error = nullptr);
    virtual void SetName(const std::wstring& name) { m_text = name; }
    virtual void SetHasCode(bool on) { m_hasCode = on; }
    virtual bool HasCode() const { return m_hasCode; }
    virtual void SetFreeColumn(bool on) { m_freeColumn = on; }
    virtual void PrepareDebugNames(const std::wstring& pouName) { (void)pouName; }
    virtual void SetPixelOrigin(int cw, int ch);
    virtual void DeletePins();
    // Moves this block and what follows it 8 rows down (the SFC visitors' walk), then puts every wire of the
    // chart part back on its pins; false without owner interface or when the walk met a loop of a damaged chart.
    virtual bool ShiftBelow();
    // The transition two links above (first pins: the step above, then what lies above that step) or below
    // (second pins); none when a pin, wire or object on the way is missing, the step above has one pin only,
    // the object below is a jump, or the object reached is no transition.
    static CSFCGraphTransition* GetTransitionAbove(CSFCGraphBlock* object);
    static CSFCGraphTransition* GetTransitionBelow(CSFCGraphBlock* object);

    // Names the graphic language editors use for the same operations.
    const std::wstring& GetCode() const { return GetCodeName(); }
    void SetCode(const std::wstring& name) { SetCodeName(name); }
    virtual int GetBranchKind() const { return 0; }

    const std::wstring& GetName() const { return m_text; }
    bool GetFreeColumn() const { return m_freeColumn; }
    int GetLiveState() const { return m_liveState; }
    void SetLiveState(int state) { m_liveState = state; }
    const std::wstring& GetCodeVarName() const { return m_codeVarName; }
    const std::wstring& GetDebugVarName() const { return m_debugVarName; }
    // The grid point of the pin a model wire end names on this block ("O1"), computed as the pins are placed;
    // false when the block has no such pin.
    bool PinPoint(const std::wstring& label, qe::CPoint& point) const;

protected:
    // The pixel origin of the kind for the cell size.
    virtual qe::CPoint PixelOriginFor(int cw, int ch) const = 0;
    // The steps after the kind made its pins at creation or load: character cell, rectangles, pixel origin,
    // cached image, hit window and pin placement. False without a font.
    bool FinishPlacement(CGraphPaneIntf* pane);
    CSFCGraphPin* NewPin(bool input, const std::wstring& name, int number);
    // Model pins for every pin, appended to the model object (reference: the wire's number when it takes
    // part in the copy or save).
    bool PinsToModel(CPlcSFCObject* model, bool withColumns);
    void DrawPins(qe::CDC* dc);
    // The cached image of the body rectangle's size drawn by paint (memory context on the owner's).
    bool RenderCached(const std::function<void(qe::CDC&, const qe::CRect&)>& paint);
    // Copies the cached image to the body rectangle's place (transparent colour when asked).
    void BlitCached(qe::CDC* dc, bool transparent);
    // The body colour by the state: error, live active, live idle, else the kind's colour.
    std::uint32_t StateColour(std::uint32_t normal) const;

    int m_liveState = 0;
    std::wstring m_codeVarName;
    std::wstring m_debugVarName;
    std::wstring m_comment;
    std::wstring m_codeName;
    bool m_hasCode = false;
    bool m_freeColumn = false;
};

// A step: 9 columns wide and 5 rows tall on the vertical line through its column.
class CSFCGraphAction : public CSFCGraphBlock {
public:
    CSFCGraphAction() { m_type = 103; }

    void Draw(qe::CDC* dc, int flag) override;
    int GetRight() override { return m_x + 9; }
    bool ToSfcObject(CPlcGraphElement* element) override;
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    void SetText(const std::wstring& text) override { m_text = text; }
    std::wstring GetDisplayText() const override { return m_text; }
    std::wstring GetPinName(int) const override { return {}; }
    int GetPinKind(int) const override { return 0; }
    void DrawForPrint(qe::CDC* dc, int bottomLimit) override;
    void RenderImage(qe::CDC* dc) override;
    void ComputeGeometry(int cw, int ch) override;
    bool LoadFromModel(CGraphPaneIntf* pane, CPlcSFCObject* model, std::wstring* error = nullptr) override;
    void PrepareDebugNames(const std::wstring& pouName) override;

    // --- the step's own ---
    virtual bool HasPCode() const { return m_hasPCode; }
    virtual void SetHasPCode(bool on) { m_hasPCode = on; }
    virtual void SetPCodeName(const std::wstring& name) { m_pCodeName = name; }
    virtual const std::wstring& GetPCodeName() const { return m_pCodeName; }
    // The point (block-window pixels) in the P or N mark.
    virtual bool HitPCodeMark(int x, int y) const;
    virtual bool HitNCodeMark(int x, int y) const;
    virtual qe::CRect GetNCodeMarkRect() const { return m_nMark; }
    qe::CRect GetPCodeMarkRect() const { return m_pMark; }

    bool IsInitial() const { return m_initial != 0; }
    // Made initial, the step drops its input pin when nothing is wired to it.
    void SetInitial(bool on);
    // The input pin's wire taken off both its pins (the wire keeps its end records); null for an initial
    // step or an unwired pin. The output pin's likewise.
    CConnection* DetachInputWire();
    CConnection* DetachOutputWire();

protected:
    qe::CPoint PixelOriginFor(int cw, int ch) const override;
    // The default pins: input "I" 0 unless initial, output "O" 1.
    void CreateDefaultPins();

private:
    CConnection* DetachWire(CGraphPin* pin);

    int m_initial = 0;
    bool m_hasPCode = false;
    qe::CRect m_nMark;
    qe::CRect m_pMark;
    std::wstring m_pCodeName;
};

// A jump: an arrow below its input pin and the target step's name (the block's name); its number is the
// object number.
class CSFCGraphJump : public CSFCGraphBlock {
public:
    CSFCGraphJump() { m_type = 105; }

    void Draw(qe::CDC* dc, int flag) override;
    int GetRight() override { return 0; }
    bool ToSfcObject(CPlcGraphElement* element) override;
    // definition: the target step (its name), or null for "JMP".
    bool CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag) override;
    std::wstring GetDisplayText() const override { return {}; }
    std::wstring GetPinName(int) const override { return {}; }
    int GetPinKind(int) const override { return 0; }
    void DrawForPrint(qe::CDC* dc, int bottomLimit) override;
    void RenderImage(qe::CDC* dc) override;
    void ComputeGeometry(int cw, int ch) override;
    bool LoadFromModel(CGraphPaneIntf* pane, CPlcSFCObject* model, std::wstring* error = nullptr) override;
    // Creation with a target name (the view's jump dialog gives a name).
    bool CreateNamed(int x, int y, CGraphPaneIntf* pane, const std::wstring& target);

protected:
    qe::CPoint PixelOriginFor(int cw, int ch) const override;

private:
    void PaintArrow(qe::CDC& dc, int left, int top, int cw, int ch, bool colours);
};
