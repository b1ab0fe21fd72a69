// The call blocks: function block, function, method and operator (GraphBlockKinds.h).
#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/xchar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/graph/GraphPin.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace {
constexpr const char* kSource = "GraphFuncBlock";
// Compared with the pin count before inputs are added, so the result pin counts towards it too.
// ChangeInputCount applies it to functions, not to operators.
constexpr int kMaxFunctionPins = 32;
// Shared by RenderImage, which draws the title at this weight, and by the function block and
// function geometry, which measure the title with it. If the two differed, a title could come out
// wider than the body sized for it.
constexpr int kWeightHeavy = 900;
// The block title's top in the body image (pixels).
constexpr int kTitleTop = 3;

bool EndsWith(const std::wstring& text, std::wstring_view tail)
{
    // The size test must come first: the sizes are unsigned, so a text shorter than the tail would
    // give a huge start position instead of a negative one.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

int Truncate(double value)
{
    // Cuts towards zero, not down: 37.5 gives 37 and -37.5 gives -37. Positions above or left of
    // the origin therefore round the other way from positive ones.
    return static_cast<int>(std::trunc(value));
}

// The number an element carries in its identity ("F:2"), else in its instance text.
int ElementNumber(const CPlcFBDElement& element)
{
    const GraphRefParts id = SplitBlockRef(element.GetIdentity());
    const std::wstring& text = id.split ? id.tail : element.GetInstance();
    // Parses leading decimal digits, so a tail of "2" gives 2. Text without a number gives 0 and
    // no error.
    return static_cast<int>(std::wcstol(text.c_str(), nullptr, 10));
}

// The engine's document says whether the project is a single-file XML project.
bool IsXmlProject(CGraphViewIntf* owner)
{
    // An owner that is null or not a CGraphManager ends up as null here, and the answer is then
    // false, just as for a manager without a document callback.
    auto* engine = dynamic_cast<CGraphManager*>(owner);
    return engine && engine->GetDocCallback() && engine->GetDocCallback()->IsXmlProject();
}
} // namespace

// A model pin filled from a block pin: wire number and type 7 while the wire is exported, else none and 0.
void FillModelPin(CPlcFBDPin* model, CGraphPin* pin)
{
    // Both branches write both wire fields, so a wire that is gone or not exported also clears
    // what the model pin held before.
    if (CConnection* wire = pin->GetConnection(); wire && wire->GetExportFlag() != 0) {
        model->SetWire(static_cast<std::uint32_t>(wire->GetNumber()));
        model->SetWireType(wire->GetType());
    } else {
        model->SetWire(0);
        model->SetWireType(0);
    }
    // The model keeps a single negated flag. Any other pin kind is written as not negated and
    // comes back from LoadPinsFromModel as PINKIND_PLAIN.
    model->SetNegated(pin->GetKind() == PINKIND_NEGATED);
}

// Copies the block's cached image to the target. EnsureImage gets the chance to build the image
// first; if there is still none, for example because RenderImage could not create its bitmap,
// nothing is drawn and no error is raised.
void BlitBlockImage(CGraphBlock& block, qe::CDC* dc, int x, int y, int w, int h)
{
    if (!dc)
        return;
    block.EnsureImage();
    if (!block.GetImage().IsCreated())
        return;
    std::unique_ptr<qe::CDC> memory = dc->CreateCompatibleDC();
    memory->SelectObject(&block.Image());
    dc->BitBlt(x, y, w, h, memory.get(), 0, 0, qe::SRCCOPY);
    // The bitmap belongs to the block and lives on after this call, so it is taken out of the
    // temporary context before that context is destroyed.
    memory->SelectObject(static_cast<qe::CBitmap*>(nullptr));
}

// --- CGraphCallBlock ---

void CGraphCallBlock::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner) {
        ProgramError(kSource, __LINE__, L"call block drawn without context or owner");
        return;
    }
    // Pins go first and the body image is copied over them, so whatever a pin draws inside the
    // body rectangle is covered. EN and ENO are drawn separately because they are held in m_en and
    // m_eno and appear just when shown.
    for (CGraphPin* pin : m_pins)
        pin->Draw(dc, 0);
    if (m_enEnoShown)
        for (CGraphPin* pin : {m_en, m_eno})
            if (pin)
                pin->Draw(dc, 0);
    BlitBlockImage(*this, dc, m_pixelX + m_bodyRect.left, m_pixelY + m_bodyRect.top, m_bodyRect.Width(),
                   m_bodyRect.Height());
    // Function blocks and methods have a body that starts one cell down, which leaves a free row
    // above it for this name. Functions and operators start their body at 0 and have no such row.
    if ((m_type == FBDOBJ_FUNCTIONBLOCK || m_type == FBDOBJ_METHOD) && !m_secondText.empty() && m_font) {
        qe::CRect name(m_bodyRect.left + m_pixelX, m_pixelY, m_bodyRect.right + m_pixelX,
                       m_pixelY + m_owner->GetGridCellSize().cy);
        int w = 0, h = 0;
        GetTextExtent(m_secondText, w, h, 0);
        // A name wider than the body spreads equally to both sides and so stays centred. The extra
        // pixel on the right covers odd differences: for a 91 pixel name over a 60 pixel body, d
        // is 15 and the box becomes 60 + 15 + 16 = 91.
        if (w > name.Width()) {
            const int d = (w - name.Width()) / 2;
            name.left -= d;
            name.right += d + 1;
        }
        qe::CFont* old = dc->SelectObject(const_cast<qe::CFont*>(m_font));
        const int mode = dc->SetBkMode(qe::TRANSPARENT);
        const qe::COLORREF colour = dc->SetTextColor(m_type == FBDOBJ_METHOD ? 0 : m_owner->NetworkTextColor());
        dc->DrawText(m_secondText, &name, qe::DT_CENTER | qe::DT_SINGLELINE);
        dc->SetTextColor(colour);
        dc->SetBkMode(mode);
        dc->SelectObject(old);
    }
}

CGraphPin* CGraphCallBlock::NewPin(const std::wstring& name, int direction)
{
    auto* pin = new CGraphPin;
    pin->SetName(name);
    pin->SetDirection(direction);
    return AddPin(pin);
}

// Common last step of CreateAt and CreateFromModel, run once text, position and pins are set. The
// order counts: geometry reads the measured character cell, geometry then fixes m_extentCols, and
// pin layout puts the outputs at m_x + m_extentCols. Without a font it gives up before any
// measuring.
bool CGraphCallBlock::Place(CGraphPaneIntf* pane)
{
    const qe::CSize cell = m_owner->GetGridCellSize();
    m_font = m_owner->GetFont();
    if (!m_font)
        return false;
    // The pin creation methods normally make these two already. This covers the paths where they
    // return early, such as a method prototype, which gets no pins from its definition.
    if (!m_en)
        CreateEnEno();
    for (CGraphPin* pin : AllPins())
        pin->SetOwner(m_owner);
    MeasureCharCell();
    ComputeGeometry(cell.cx, cell.cy);
    const qe::CPoint pixel = ComputePixelPos(cell.cx, cell.cy);
    SetPixelPos(pixel.x, pixel.y);
    LayoutPins();
    InvalidateImage();
    if (pane)
        CreateHitWindow(pane);
    return true;
}

// Rebuilds a block from its stored element. The base does the common work and calls the virtual
// UpdateExtensible, LoadPinsFromModel and layout methods for the parts that differ by kind. An
// element of another type is refused without an error report.
bool CGraphCallBlock::CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!m_owner || !model) {
        ProgramError(kSource, __LINE__, L"call block loaded without owner or element");
        return false;
    }
    if (model->GetType() != m_type)
        return false;
    m_text = model->GetText();
    // A function block is told apart by its instance name, the other kinds by a number.
    // ToPlcObject makes the same split when writing.
    if (m_type == FBDOBJ_FUNCTIONBLOCK)
        m_secondText = model->GetInstance();
    else
        m_number = ElementNumber(*model);
    // Has to follow the assignment of m_text, since functions and operators derive their
    // extensibility and minimum pin count from that text.
    UpdateExtensible();
    m_x = model->GetX();
    m_y = model->GetY();
    // A stored width other than 0 is kept by ComputeGeometry, even if the names would now ask for
    // another one. A stored 0 makes it work the width out afresh.
    m_extentCols = static_cast<std::uint16_t>(model->GetWidth());
    m_extentRow = m_y;
    LoadPinsFromModel(model);
    return Place(pane);
}

bool CGraphCallBlock::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int)
{
    if (!m_owner || !definition) {
        ProgramError(kSource, __LINE__, L"call block created without owner or definition");
        return false;
    }
    if (!TakeDefinition(definition))
        return false;
    UpdateExtensible();
    m_x = x;
    m_y = y;
    // Zero asks ComputeGeometry to derive the width from the texts and round it to whole grid
    // columns.
    m_extentCols = 0;
    m_extentRow = y;
    // The downcast holds because CGraphOpr is the class that sets this type in its constructor,
    // and the definition cast holds because TakeDefinition has already accepted it as an operator.
    // An input count below 1 is raised to 1.
    if (m_type == FBDOBJ_OPERATOR)
        static_cast<CGraphOpr*>(this)->CreatePinsFromOperator(
            std::max(1, static_cast<CPlcOperator*>(definition)->GetInputCount()));
    else
        CreatePinsFromDefinition(definition);
    return Place(pane);
}

void CGraphCallBlock::LoadPinsFromModel(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model)
        return;
    // Must come before the loop, which writes the stored negation straight into m_en and m_eno.
    CreateEnEno();
    for (int direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        const CPlcObjList& list = direction == PINDIR_INPUT ? model->GetInputs() : model->GetOutputs();
        for (CPlcObject* object : list) {
            auto* source = static_cast<CPlcFBDPin*>(object);
            const std::wstring& name = source->GetPinName();
            // EN among the inputs and ENO among the outputs do not become ordinary pins. Finding
            // either one switches the EN/ENO display on, which is how that setting survives
            // saving: ToPlcObject writes the pair just when it is shown.
            if (name == (direction == PINDIR_INPUT ? L"EN" : L"ENO")) {
                m_enEnoShown = true;
                CGraphPin* target = direction == PINDIR_INPUT ? m_en : m_eno;
                target->SetKind(source->IsNegated() ? PINKIND_NEGATED : PINKIND_PLAIN);
                continue;
            }
            CGraphPin* pin = NewPin(name, direction);
            pin->SetKind(source->IsNegated() ? PINKIND_NEGATED : PINKIND_PLAIN);
            // A leading # marks a function parameter whose name is not drawn. NewInputName uses
            // the same mark, so added inputs stay unnamed after a reload.
            if (m_type == FBDOBJ_FUNCTION && !name.empty() && name[0] == L'#')
                pin->SetNameVisible(false);
        }
    }
}

bool CGraphCallBlock::ToPlcObject(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model) {
        ProgramError(kSource, __LINE__, L"call block written without element");
        return false;
    }
    model->SetText(m_text);
    model->SetValid(IsValid());
    if (m_type == FBDOBJ_FUNCTIONBLOCK)
        model->SetInstance(m_secondText);
    else
        model->SetInstance(fmt::format(L"{}", static_cast<unsigned>(m_number)));
    model->SetIdentity(GraphElementIdentity(m_type, m_secondText, m_number));
    // The origin is subtracted here, so the element holds a position relative to it. With m_x 12
    // and m_originX 10 the stored x is 2.
    model->SetPosition(m_x - m_originX, m_y - m_originY);
    model->SetWidth(static_cast<std::uint16_t>(m_extentCols));
    auto write = [&](CGraphPin* pin) {
        CPlcFBDPin* out = model->AddPin(FBDPinDirection(pin->GetDirection()), pin->GetName());
        FillModelPin(out, pin);
        out->SetOwnerElement(model);
    };
    for (CGraphPin* pin : m_pins)
        write(pin);
    if (m_enEnoShown && m_en && m_eno) {
        write(m_eno);
        write(m_en);
    }
    return true;
}

bool CGraphCallBlock::MoveTo(int x, int y)
{
    // The distance is taken before the base call, because afterwards m_x and m_y may already hold
    // the new position and the pins would not move. Shifting the pins by it keeps the layout
    // without running LayoutPins again.
    const int dx = x - m_x, dy = y - m_y;
    if (!CGraphBlock::MoveTo(x, y))
        return false;
    m_extentRow = y;
    for (CGraphPin* pin : AllPins())
        pin->SetGridPos(pin->GetGridPos().x + dx, pin->GetGridPos().y + dy);
    return true;
}

int CGraphCallBlock::GetInputCount() const
{
    return static_cast<int>(std::count_if(m_pins.begin(), m_pins.end(),
                                          [](CGraphPin* p) { return p->GetDirection() == PINDIR_INPUT; }));
}

int CGraphCallBlock::GetOutputCount() const
{
    // Kinds other than function blocks answer by type and do not look at their pins: 0 for an
    // operator, 1 for a function or method, even though an operator does own an output pin.
    if (m_type != FBDOBJ_FUNCTIONBLOCK)
        return m_type == FBDOBJ_OPERATOR ? 0 : 1;
    return static_cast<int>(std::count_if(m_pins.begin(), m_pins.end(),
                                          [](CGraphPin* p) { return p->GetDirection() == PINDIR_OUTPUT; }));
}

qe::CSize CGraphCallBlock::GetOverflowShift()
{
    // Gives a shift in grid cells for a block that starts left of or above the drawing area. With
    // m_x -1 and 5 columns dx is 6, which puts the block at column 5. A block exactly at pixel row
    // 0 also gets a vertical shift, by OverflowRows() alone.
    const int dx = m_pixelX < 0 ? m_extentCols - m_x : 0;
    const int dy = m_pixelY < 0 ? OverflowRows() - m_y : (m_pixelY == 0 ? OverflowRows() : 0);
    return {dx, dy};
}

void CGraphCallBlock::SetText(const std::wstring& text)
{
    m_text = text;
    UpdateExtensible();
}

std::wstring CGraphCallBlock::NewInputName(int pinCountAtStart, int k, bool& visible) const
{
    // Every new pin takes the next number (MUX counts its selector, the others show no name).
    if (m_text == L"MUX") {
        visible = true;
        // A MUX with a selector, two inputs and a result has 4 pins, so the first new input is 4 -
        // 2 + 0, "I2", and the next "I3". The count is taken before the first new pin is added,
        // and k alone moves the number on.
        return fmt::format(L"I{}", pinCountAtStart - 2 + k);
    }
    visible = false;
    // Here just the result pin is discounted: a MIN with two inputs has 3 pins, and its next input
    // is "#I2".
    return fmt::format(L"#I{}", pinCountAtStart - 1 + k);
}

// Mode 1 adds count inputs; any other mode except 0 removes at most one input, whatever count
// says. False means the request was refused or no input could be found to remove.
bool CGraphCallBlock::ChangeInputCount(int mode, int count)
{
    if (mode == 0 || count < 1 || !IsExtensible())
        return false;
    const int size = GetPinCount();
    if (mode == 1) {
        if (m_type == FBDOBJ_FUNCTION && size >= kMaxFunctionPins)
            return false;
        // Starts one row above the block, so without inputs the first new pin lands on m_y.
        // Otherwise the row of the last input in the list is used and the new pins go directly
        // below it.
        int row = m_y - 1;
        for (CGraphPin* pin : m_pins)
            if (pin->GetDirection() == PINDIR_INPUT)
                row = pin->GetGridPos().y;
        for (int k = 0; k < count; ++k) {
            bool visible = true;
            CGraphPin* pin = NewPin(NewInputName(size, k, visible), PINDIR_INPUT);
            pin->SetKind(PINKIND_PLAIN);
            pin->SetNameVisible(visible);
            pin->SetGridPos(m_x, row + 1 + k);
        }
        return true;
    }
    // Searches from the end and stops at index m_minPins. With two as the minimum and the list
    // input, input, input, result, index 3 is passed over as an output and index 2 is removed.
    // With just two inputs the search ends before index 1 and the result is false.
    for (int i = size - 1; i >= m_minPins && i >= 0; --i) {
        CGraphPin* pin = m_pins[static_cast<std::size_t>(i)];
        if (pin->GetDirection() == PINDIR_OUTPUT)
            continue;
        // A wired input is not removed, and the search does not go on to an earlier free one. The
        // result is true although the pin list is unchanged, so a caller cannot take true to mean
        // that a pin is gone.
        if (pin->GetConnection())
            return true;
        // The pin leaves the list before it is deleted, so m_pins never holds a pointer to a dead
        // pin.
        m_pins.erase(m_pins.begin() + i);
        delete pin;
        return true;
    }
    return false;
}

void CGraphCallBlock::DrawPinNames(qe::CDC* dc, const qe::CRect& text)
{
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int aw = m_charCell.cx;
    // Name rows are a cell high, each name at the top of its row. A function's body starts at its title's row,
    // so its rows start a row below the title's top; a function block's and a method's start half a row lower
    // still (their body starts a row down, under the instance name). A function's rows started half a row from
    // the body's top, and its title was drawn over its first input's name.
    int left = m_type == FBDOBJ_FUNCTION ? kTitleTop + cell.cy : text.top + cell.cy / 2 + cell.cy;
    // Left and right names count their rows separately from the same start. EN and ENO, when
    // shown, take the first row on both sides and push the rest down by one cell.
    int right = left;
    if (m_enEnoShown) {
        dc->TextOut(text.left + aw / 2, left, L"EN");
        const int w = int(std::wstring(L"ENO").size()) * aw;
        dc->TextOut(text.right - aw / 2 - w, right, L"ENO");
        left += cell.cy;
        right += cell.cy;
    }
    for (CGraphPin* pin : m_pins) {
        if (!pin->IsNameVisible())
            continue;
        const std::wstring name = pin->GetBaseName();
        if (pin->GetDirection() == PINDIR_INPUT) {
            dc->TextOut(text.left + aw / 2, left, name);
            // Only a function block prints output names, since it can have several outputs. The
            // single result of a function or method stays unnamed, which is why the function
            // geometry leaves output names out of its width.
            left += cell.cy;
        } else if (m_type == FBDOBJ_FUNCTIONBLOCK) {
            int w = 0, h = 0;
            GetTextExtent(name, w, h, 0);
            dc->TextOut(text.right - aw / 2 - w, right, name);
            right += cell.cy;
        }
    }
}

void CGraphCallBlock::RenderImage(qe::CDC* dc)
{
    if (!m_owner || !dc) {
        ProgramError(kSource, __LINE__, L"call block rendered without owner or device context");
        return;
    }
    std::unique_ptr<qe::CDC> memory = dc->CreateCompatibleDC();
    const int width = m_bodyRect.Width();
    const int height = m_bodyRect.Height();
    // On failure m_image is left without a usable bitmap and the method ends; BlitBlockImage tests
    // for that before copying.
    if (!m_image.CreateCompatibleBitmap(*dc, width, height))
        return;
    memory->SelectObject(&m_image);
    const qe::CSize cell = m_owner->GetGridCellSize();
    memory->FillSolidRect(qe::CRect(0, 0, width, height), m_owner->BkgndGridColor());
    memory->SetBkMode(qe::TRANSPARENT);
    // One fill colour wins, in the order error, trigger, active position, updatable, selection. A
    // selected block with an error is therefore filled in the error colour, though its title still
    // uses the selection text colour.
    std::uint32_t fill = m_owner->BlockColor();
    if (HasError())
        fill = m_owner->ErrorColor();
    else if (m_debugMarks & (GRAPHMARK_TRIGGER1 | GRAPHMARK_TRIGGER2))
        fill = m_owner->TriggerColor();
    else if (m_debugMarks & GRAPHMARK_POSITION)
        fill = m_owner->ActivePosColor();
    else if (UpdateColour())
        fill = m_owner->UpdatableObjColor();
    else if (IsSelected())
        fill = m_owner->TintColor(fill);
    qe::CBrush brush(fill);
    qe::CBrush* oldBrush = memory->SelectObject(&brush);
    memory->Rectangle(0, 0, width, height);
    memory->SelectObject(oldBrush);
    // Works on a copy, because m_font comes from the owner and must keep its own weight for the
    // pin names drawn later.
    qe::CFont heavy = *m_font;
    qe::LOGFONT logFont = heavy.LogFont();
    logFont.lfWeight = kWeightHeavy;
    heavy.CreateFontIndirect(logFont);
    memory->SelectObject(&heavy);
    memory->SetTextColor(IsSelected() ? m_owner->SelTextColor() : m_owner->TextColor());
    // The title's row reaches at least the text's own height below its top: a cell can be lower than the bold
    // font's line, and the row then clipped the letters' lower half.
    const int titleHeight = std::max<int>(m_bodyRect.top + cell.cy - kTitleTop, memory->GetTextExtent(m_text).cy);
    qe::CRect title(0, kTitleTop, width, kTitleTop + titleHeight);
    memory->DrawText(m_text, &title, qe::DT_CENTER);
    memory->SelectObject(const_cast<qe::CFont*>(m_font));
    // Bodies that start at 0 pass a text area beginning one cell higher. The operator's EN row
    // depends on it: with 20 pixel cells it is -20 + 2 * 20 = 20. The function's rows are counted
    // from kTitleTop and ignore this value.
    DrawPinNames(memory.get(), qe::CRect(0, m_bodyRect.top == 0 ? -cell.cy : 0, width, height));
    if (m_debugMarks & (GRAPHMARK_TRIGGER1 | GRAPHMARK_TRIGGER2))
        DrawTriggerMark(memory.get(), m_bodyRect, cell.cx, cell.cy);
    else if (m_debugMarks & GRAPHMARK_BREAKPOINT)
        DrawBreakpointMark(memory.get(), m_bodyRect, cell.cx, cell.cy);
    memory->SelectObject(static_cast<qe::CFont*>(nullptr));
    // m_image stays with the block as its cached picture, so it must not remain selected in the
    // context that ends here.
    memory->SelectObject(static_cast<qe::CBitmap*>(nullptr));
}

// --- CGraphFuncBlock ---

CGraphFuncBlock::CGraphFuncBlock()
{
    m_type = FBDOBJ_FUNCTIONBLOCK;
}

bool CGraphFuncBlock::TakeDefinition(CPlcObject* definition)
{
    if (definition->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
        return false;
    m_text = definition->GetName();
    return true;
}

// One in-out variable becomes two pins, "X$in" on the left and "X$out" on the right. These endings
// are the sole trace of it in the stored element, and LoadPinsFromModel recognises in-outs by
// them.
void CGraphFuncBlock::AddInOutPins(CPlcObject* definition)
{
    auto* pou = static_cast<CPlcFunctionBlock*>(definition);
    for (CPlcObject* var : pou->GetInOutVars()) {
        NewPin(var->GetName() + L"$in", PINDIR_INPUT)->SetInOut(true);
        NewPin(var->GetName() + L"$out", PINDIR_OUTPUT)->SetInOut(true);
    }
}

void CGraphFuncBlock::CreatePinsFromDefinition(CPlcObject* definition)
{
    if (!definition || definition->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
        return;
    auto* pou = static_cast<CPlcFunctionBlock*>(definition);
    // The project kind decides whether in-outs stand before or after the plain pins. The choice is
    // not stored as such: it shows in the pin order, from which LoadPinsFromModel works it out
    // again.
    m_inOutsLast = IsXmlProject(m_owner);
    if (!m_inOutsLast)
        AddInOutPins(definition);
    for (CPlcObject* var : pou->GetInputVars())
        NewPin(var->GetName(), PINDIR_INPUT);
    for (CPlcObject* var : pou->GetOutputVars())
        NewPin(var->GetName(), PINDIR_OUTPUT);
    if (m_inOutsLast)
        AddInOutPins(definition);
    CreateEnEno();
}

void CGraphFuncBlock::LoadPinsFromModel(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model)
        return;
    // The arrangement is read from the input list: "A", "B$in" means in-outs last, "B$in", "A"
    // means in-outs first. The output list does not decide the order, it just adds to the
    // knowledge of whether there are in-outs at all.
    m_inOutsLast = false;
    bool anyInOut = false;
    for (int direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        const wchar_t* ending = direction == PINDIR_INPUT ? L"$in" : L"$out";
        const CPlcObjList& list = direction == PINDIR_INPUT ? model->GetInputs() : model->GetOutputs();
        bool plainSeen = false;
        for (CPlcObject* object : list) {
            const std::wstring& name = static_cast<CPlcFBDPin*>(object)->GetPinName();
            if (EndsWith(name, ending)) {
                anyInOut = true;
                if (plainSeen && direction == PINDIR_INPUT)
                    m_inOutsLast = true;
            } else if (name != L"EN" && name != L"ENO") {
                plainSeen = true;
            }
        }
    }
    CGraphCallBlock::LoadPinsFromModel(element);
    // The base method creates pins without the in-out flag, so it is set afterwards. The ending
    // has to match the direction: an input called "X$out" counts as plain.
    for (CGraphPin* pin : m_pins)
        pin->SetInOut(EndsWith(pin->GetName(), pin->GetDirection() == PINDIR_INPUT ? L"$in" : L"$out"));
    // Without in-outs there is no order to tell apart. Choosing last keeps UpdateColour from
    // marking such a block as updatable.
    if (!anyInOut)
        m_inOutsLast = true;
}

void CGraphFuncBlock::LayoutPins()
{
    if (!m_inOutsLast) {
        CGraphEnabBlock::LayoutPins();
        return;
    }
    int in = 0, out = 0;
    // First pass: plain pins are stacked from m_y on both sides, each taking as many rows as its
    // row span.
    for (CGraphPin* pin : m_pins) {
        if (pin->IsInOut())
            continue;
        if (pin->GetDirection() == PINDIR_INPUT) {
            pin->SetGridPos(m_x, m_y + in);
            in += pin->GetRowSpan();
        } else {
            pin->SetGridPos(m_x + m_extentCols, m_y + out);
            out += pin->GetRowSpan();
        }
    }
    // Both sides go on from the longer one, so the two halves of an in-out share a row. With three
    // inputs and one output of one row each, r is 3 and the first pair sits at m_y + 3.
    const int r = std::max(in, out);
    in = out = r;
    for (CGraphPin* pin : m_pins) {
        if (!pin->IsInOut())
            continue;
        if (pin->GetDirection() == PINDIR_INPUT)
            pin->SetGridPos(m_x, m_y + in++);
        else
            pin->SetGridPos(m_x + m_extentCols, m_y + out++);
    }
    if (m_en && m_eno) {
        m_en->SetGridPos(m_x, m_y - 1);
        m_eno->SetGridPos(m_x + m_extentCols, m_extentRow - 1);
    }
}

void CGraphFuncBlock::ComputeGeometry(int cw, int ch)
{
    const int ah = m_charCell.cy;
    const int rows = std::max(GetInputCount(), GetOutputCount()) + 1;
    const int iw = 0, ih = 0; // the block icon map gives no icons to this editor yet
    // With a 16 pixel character height, 20 pixel cells, three inputs and two outputs, rows is 4
    // and the height 16 + 80 = 96; EN/ENO adds a cell and makes it 116.
    int height = std::max(ah + ch * rows, ih + 8 + ah) + (m_enEnoShown ? ch : 0);
    const int wIn = GetMaxPinNameWidth(PINDIR_INPUT);
    const int wOut = GetMaxPinNameWidth(PINDIR_OUTPUT);
    int wType = 0, wEno = 0, h = 0;
    GetTextExtent(m_text, wType, h, kWeightHeavy);
    wType += 4;
    GetTextExtent(L"ENO", wEno, h, 0);
    // Twice the widest name, so input and output names each fit in their own half and cannot run
    // into each other.
    const int inner = (iw ? iw + 4 : 0) + 2 * std::max({wIn, wOut, wEno});
    m_bodyRect = qe::CRect(cw / 2, ch, std::max(inner, wType) + cw / 2, height + ch);
    // Rounds up to whole columns: with 20 pixel cells and a body right edge of 105, (10 + 105 +
    // 19) / 20 gives 6 columns, and the edge is then moved to 6 * 20 - 10 = 110. A width that is
    // already set is left alone.
    if (m_extentCols == 0) {
        m_extentCols = (cw / 2 + m_bodyRect.right + cw - 1) / cw;
        m_extentRow = m_y;
    }
    m_bodyRect.right = m_extentCols * cw - cw / 2;
    m_windowRect = qe::CRect(0, 0, m_extentCols * cw - cw / 2 - cw / 2 + cw, height + ch);
    m_pictureRect = qe::CRect((m_bodyRect.right - cw / 2) / 2 - iw / 2 - 2,
                              (m_bodyRect.bottom - m_bodyRect.top) / 2 - ih / 2 + 4, 0, 0);
    m_pictureRect.right = m_pictureRect.left + iw;
    m_pictureRect.bottom = m_pictureRect.top + ih;
    // The pixel position is stored here, ahead of Place doing it again, because ComputeNameRect
    // reads m_pixelX and m_pixelY.
    const qe::CPoint pixel = ComputePixelPos(cw, ch);
    m_pixelX = pixel.x;
    m_pixelY = pixel.y;
    m_nameRect = ComputeNameRect();
}

qe::CPoint CGraphFuncBlock::ComputePixelPos(int cw, int ch) const
{
    // Chosen so that a pin's name is centred on its grid row. For m_y 10, 20 pixel cells and 16
    // pixel text, y is 200 - 50 - 8 = 142; the body starts at 162, the first name at 192, and its
    // middle at 200 is row 10. EN/ENO lifts the block by one more cell.
    const double y = double(m_y) * ch - ch * (m_enEnoShown ? 3.5 : 2.5) - double(m_charCell.cy / 2);
    return {m_x * cw, Truncate(y)};
}

qe::CRect CGraphFuncBlock::ComputeNameRect() const
{
    const qe::CSize cell = m_owner ? m_owner->GetGridCellSize() : qe::CSize(0, 0);
    int w = 0, h = 0;
    if (m_font && !m_secondText.empty())
        GetTextExtent(m_secondText, w, h, 0);
    qe::CRect r(m_bodyRect.left + m_pixelX, m_bodyRect.top + m_pixelY - cell.cy, m_bodyRect.right + m_pixelX,
                m_bodyRect.bottom + m_pixelY - cell.cy);
    if (w > r.right - r.left) {
        const int d = (r.left - r.right + w) / 2;
        r.left -= d;
        r.right += d;
    }
    return r;
}

// Right edge in grid columns, including an instance name that sticks out past the window. The
// excess is cut to whole cells: 45 pixels at a cell width of 20 add two columns.
int CGraphFuncBlock::GetRight()
{
    const int a = m_pixelX + m_windowRect.right - m_windowRect.left;
    if (a >= m_nameRect.right || !m_owner)
        return m_x + m_extentCols;
    const qe::CRect copy = ComputeNameRect();
    const int cw = m_owner->GetGridCellSize().cx;
    return m_x + m_extentCols + (cw ? Truncate(double(copy.right - a) / cw) : 0);
}

bool CGraphFuncBlock::UpdateColour() const
{
    // True for a block with in-outs first inside an XML project, where CreatePinsFromDefinition
    // would put them last. RenderImage then fills it with the updatable colour.
    return !m_inOutsLast && IsXmlProject(m_owner);
}

void CGraphFuncBlock::DrawPinNames(qe::CDC* dc, const qe::CRect& text)
{
    CGraphCallBlock::DrawPinNames(dc, text);
}

// --- CGraphFunction ---

CGraphFunction::CGraphFunction()
{
    m_type = FBDOBJ_FUNCTION;
}

bool CGraphFunction::TakeDefinition(CPlcObject* definition)
{
    if (definition->GetObjType() != PLCOBJ_FUNCTION)
        return false;
    m_text = definition->GetName();
    return true;
}

void CGraphFunction::UpdateExtensible()
{
    // Extensibility goes by the exact function name. The minimum is the pin index below which
    // ChangeInputCount removes nothing: a MUX protects its selector and two inputs, the others two
    // inputs.
    m_extensible = m_text == L"MUX" || m_text == L"MIN" || m_text == L"MAX";
    m_minPins = m_text == L"MUX" ? 3 : 2;
}

void CGraphFunction::CreatePinsFromDefinition(CPlcObject* definition)
{
    if (!definition || definition->GetObjType() != PLCOBJ_FUNCTION)
        return;
    auto* function = static_cast<CPlcFunction*>(definition);
    for (CPlcObject* parameter : function->GetParameters()) {
        CGraphPin* pin = NewPin(parameter->GetName(), PINDIR_INPUT);
        pin->SetNameVisible(parameter->GetName().empty() || parameter->GetName()[0] != L'#');
    }
    // The result pin comes after the parameters and takes the function's own name if there is no
    // result variable.
    NewPin(function->GetResultVar() ? function->GetResultVar()->GetName() : function->GetName(), PINDIR_OUTPUT);
    CreateEnEno();
}

void CGraphFunction::ComputeGeometry(int cw, int ch)
{
    const int ah = m_charCell.cy;
    const int rows = std::max(GetInputCount(), 1) + 1;
    const int height = std::max(ah + ch * rows, 8 + ah) + (m_enEnoShown ? ch : 0);
    const int wIn = GetMaxPinNameWidth(PINDIR_INPUT);
    int wType = 0, wEno = 0, h = 0;
    GetTextExtent(m_text, wType, h, kWeightHeavy);
    wType += 4;
    GetTextExtent(L"ENO", wEno, h, 0);
    const int inner = 2 * std::max(wIn, wEno);
    // The body starts at 0, unlike that of a function block, since a function has no instance name
    // to show above it. ComputePixelPos lifts it by one cell less for the same reason.
    m_bodyRect = qe::CRect(cw / 2, 0, std::max(inner, wType) + cw / 2, height);
    if (m_extentCols == 0) {
        m_extentCols = (cw / 2 + m_bodyRect.right + cw - 1) / cw;
        m_extentRow = m_y;
    }
    m_bodyRect.right = m_extentCols * cw - cw / 2;
    m_windowRect = qe::CRect(0, 0, m_extentCols * cw, height);
    m_pictureRect = qe::CRect((m_bodyRect.right - cw / 2) / 2 - 4, height / 2 + 4, 0, 0);
    m_pictureRect.right = m_pictureRect.left;
    m_pictureRect.bottom = m_pictureRect.top;
}

qe::CPoint CGraphFunction::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw, Truncate(double(m_y) * ch - ch * (m_enEnoShown ? 2.5 : 1.5))};
}

void CGraphFunction::DrawPinNames(qe::CDC* dc, const qe::CRect& text)
{
    CGraphCallBlock::DrawPinNames(dc, text);
}

// --- CGraphMethod ---

CGraphMethod::CGraphMethod()
{
    m_type = FBDOBJ_METHOD;
}

bool CGraphMethod::TakeDefinition(CPlcObject* definition)
{
    if (definition->GetObjType() != PLCOBJ_METHOD && definition->GetObjType() != PLCOBJ_METHODPROTO)
        return false;
    // Uses m_blockName, so Create has to fill that in before it calls the base CreateAt, which
    // leads here.
    m_text = m_blockName + L"." + definition->GetName();
    return true;
}

// The general entry point has no parameter for the function block whose name the title needs, so
// it refuses. Create is the way in for methods.
bool CGraphMethod::CreateAt(int, int, CGraphPaneIntf*, CPlcObject*, int)
{
    ProgramError("GraphMethod", __LINE__, L"method call created without its function block");
    return false;
}

bool CGraphMethod::Create(int x, int y, CGraphPaneIntf* pane, CPlcObject* method, CPlcObject* functionBlock)
{
    if (!functionBlock) {
        ProgramError("GraphMethod", __LINE__, L"method call without function block");
        return false;
    }
    m_blockName = functionBlock->GetName();
    // The qualified call is needed: a plain CreateAt would reach the override above and fail.
    return CGraphCallBlock::CreateAt(x, y, pane, method, 0);
}

bool CGraphMethod::CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    // The base fills m_secondText for function blocks alone, so a method reads its own from the
    // second name, before the base method places the block.
    if (model && model->GetType() == FBDOBJ_METHOD)
        m_secondText = model->GetSecondName();
    return CGraphCallBlock::CreateFromModel(pane, element, flag);
}

bool CGraphMethod::ToPlcObject(CPlcGraphElement* element)
{
    if (!CGraphCallBlock::ToPlcObject(element))
        return false;
    auto* model = static_cast<CPlcFBDElement*>(element);
    model->SetSecondName(m_secondText);
    // Replaces the identity the base has just written from m_secondText with one built from an
    // empty name and the number.
    model->SetIdentity(GraphElementIdentity(m_type, {}, m_number));
    return true;
}

void CGraphMethod::CreatePinsFromDefinition(CPlcObject* definition)
{
    if (!definition || definition->GetObjType() != PLCOBJ_METHOD)
        return; // a prototype gives no pins here: the insertion takes the implementing method
    auto* method = static_cast<CPlcProgram*>(definition);
    for (CPlcObject* parameter : method->GetInputVars())
        NewPin(parameter->GetName(), PINDIR_INPUT);
    NewPin(method->GetResultVar() ? method->GetResultVar()->GetName() : method->GetName(), PINDIR_OUTPUT);
    CreateEnEno();
}

void CGraphMethod::ComputeGeometry(int cw, int ch)
{
    const int ah = m_charCell.cy;
    const int height = ah + ch * (std::max(GetInputCount(), 1) + 1) + (m_enEnoShown ? ch : 0);
    const int wIn = GetMaxPinNameWidth(PINDIR_INPUT);
    const int wOut = GetMaxPinNameWidth(PINDIR_OUTPUT);
    int wName = 0, wEn = 0, h = 0;
    GetTextExtent(m_text, wName, h, 0);
    GetTextExtent(L"EN ENO", wEn, h, 0);
    const int wText = std::max(wName, wEn);
    // If both name columns together fit under the title, the title's width is enough; otherwise
    // both halves get the wider column. Widths 30 and 20 under a 60 pixel title give 60, while 50
    // and 20 give 100.
    const int inner = wIn + wOut <= wText ? wText : 2 * std::max(wIn, wOut);
    m_bodyRect = qe::CRect(cw / 2, ch, cw / 2 + 2 * ah + inner, height + ch);
    if (m_extentCols == 0) {
        // Rounds up to whole columns. With 20 pixel cells, inner 60 and ah 16, t is 112 and m 100,
        // so the right edge becomes 110 and the width 6 columns. A t of exactly 120 also gives 6.
        const int t = inner + 2 * ah + cw;
        const int m = (t / cw) * cw;
        if (t > m)
            m_bodyRect.right = m + cw / 2;
        m_extentCols = (m_bodyRect.right + cw / 2) / cw;
        m_extentRow = m_y;
    }
    m_bodyRect.right = m_extentCols * cw - cw / 2;
    m_windowRect = qe::CRect(0, 0, m_extentCols * cw + cw - cw / 2 - cw / 2, height + ch);
}

int CGraphMethod::GetRight()
{
    if (!m_owner)
        return m_x + m_extentCols;
    const qe::CSize cell = m_owner->GetGridCellSize();
    int w = 0, h = 0;
    if (m_font && !m_secondText.empty())
        GetTextExtent(m_secondText, w, h, 0);
    const int boxWidth = m_bodyRect.Width();
    if (w <= boxWidth || cell.cx == 0)
        return m_x + m_extentCols;
    const int a = m_pixelX + m_windowRect.Width();
    // The name is centred over the body, so half its excess sticks out on the right. With a 100
    // pixel body ending at 110, a 120 pixel window and a 180 pixel name, that is 150 against 120,
    // and 30 / 20 adds one column.
    const int right = m_pixelX + m_bodyRect.right + (w - boxWidth) / 2;
    return right > a ? m_x + m_extentCols + Truncate(double(right - a) / cell.cx) : m_x + m_extentCols;
}

// --- CGraphOpr ---

int GraphOperatorCodeFromName(const std::wstring& name)
{
    // Exact, case-sensitive names. UpdateExtensible works on these codes, and the -1 for an
    // unknown name is not in its list, so such an operator cannot grow.
    static const std::pair<const wchar_t*, int> table[] = {
        {L"MOVE", 0}, {L"S", 3},   {L"R", 4},   {L"AND", 5},  {L"OR", 6},    {L"XOR", 7},
        {L"ADD", 8},  {L"SUB", 9}, {L"MUL", 10}, {L"DIV", 11}, {L"GT", 12},   {L"GE", 13},
        {L"EQ", 14},  {L"NE", 15}, {L"LE", 16},  {L"LT", 17},  {L"IMOVE", 24}, {L"ADR", 25},
        {L"REF", 26}, {L"SIZEOF", 27}};
    for (const auto& [text, code] : table)
        if (name == text)
            return code;
    return -1;
}

CGraphOpr::CGraphOpr()
{
    m_type = FBDOBJ_OPERATOR;
}

bool CGraphOpr::TakeDefinition(CPlcObject* definition)
{
    if (definition->GetObjType() != PLCOBJ_OPERATOR)
        return false;
    m_text = definition->GetName();
    return true;
}

void CGraphOpr::UpdateExtensible()
{
    m_code = GraphOperatorCodeFromName(m_text);
    // By the table above these are AND, OR, XOR, ADD, MUL, GT, GE, EQ, LE and LT. SUB, DIV and NE
    // keep their number of inputs.
    static const int extensible[] = {5, 6, 7, 8, 10, 12, 13, 14, 16, 17};
    m_extensible = std::find(std::begin(extensible), std::end(extensible), m_code) != std::end(extensible);
    m_minPins = 2;
}

void CGraphOpr::CreatePinsFromOperator(int inputs)
{
    // Pins are named by running number: two inputs become "0" and "1" and the output "2". An input
    // added later continues from the pin count and is called "3".
    for (int i = 0; i < inputs; ++i)
        NewPin(fmt::format(L"{}", i), PINDIR_INPUT);
    NewPin(fmt::format(L"{}", inputs), PINDIR_OUTPUT);
    CreateEnEno();
}

std::wstring CGraphOpr::NewInputName(int pinCountAtStart, int k, bool& visible) const
{
    visible = true;
    return fmt::format(L"{}", pinCountAtStart + k);
}

bool CGraphOpr::LoadPicture()
{
    if (!m_owner) {
        ProgramError("GraphOpr", __LINE__, L"operator symbol without owner interface");
        return false;
    }
    // Loads nothing itself; it tells whether the owner has a bitmap id for this operator.
    return m_owner->GetOperatorBitmapId(this) != 0;
}

void CGraphOpr::ComputeGeometry(int cw, int ch)
{
    const int sw = m_operatorSymbolSize.cx, sh = m_operatorSymbolSize.cy;
    // Scales the symbol so that its longer side matches the longer cell side: 32 by 16 in a 10 by
    // 20 cell gives 0.625 and a picture of 20 by 10. A symbol without size divides by 1 instead of
    // 0 and yields an empty picture.
    const double divisor = std::max(sw, sh) ? double(std::max(sw, sh)) : 1.0;
    const double s = double(std::max(cw, ch)) / divisor;
    const int bw = Truncate(sw * s), bh = Truncate(sh * s);
    const int ah = m_charCell.cy;
    const double f = GetInputCount() > 1 ? 1.5 : 1.0;
    int wName = 0, wEn = 0, h = 0;
    GetTextExtent(m_text, wName, h, 0);
    GetTextExtent(L"EN ENO", wEn, h, 0);
    const int wText = std::max(wName, wEn);
    const int width = std::max(wText, bw) + cw;
    const int height = std::max((std::max(GetInputCount(), 1) + 1) * ch, bh) + ah / 2 + (m_enEnoShown ? ch : 0);
    m_bodyRect = qe::CRect(cw / 2, 0, width + cw / 2, height);
    if (m_extentCols == 0) {
        const int t = width + cw;
        const int m = (t / cw) * cw;
        if (t > m)
            m_bodyRect.right = m + cw / 2;
        // One column more than the rounded width. With 20 pixel cells and a width of 60, the right
        // edge is 70 and the result (70 + 10) / 20 + 1 = 5 columns.
        m_extentCols = (m_bodyRect.right + cw / 2) / cw + 1;
        m_extentRow = m_y;
    }
    m_bodyRect.right = m_extentCols * cw - cw / 2;
    m_windowRect = qe::CRect(0, 0, m_bodyRect.right - cw / 2 + cw, height);
    m_pictureRect.top = Truncate(ah * f) + (m_enEnoShown ? ch : 0) + 5;
    m_pictureRect.left = (m_bodyRect.right - cw / 2) / 2 - Truncate(sw * s * 0.5);
    m_pictureRect.right = m_pictureRect.left + bw;
    m_pictureRect.bottom = m_pictureRect.top + bh + 5;
}

qe::CPoint CGraphOpr::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw, Truncate(double(m_y) * ch - ch * (m_enEnoShown ? 2.5 : 1.5))};
}

void CGraphOpr::DrawPinNames(qe::CDC* dc, const qe::CRect& text)
{
    // The numbered input names are never drawn on an operator, although NewInputName reports them
    // as visible. Just the EN/ENO row can appear.
    if (!m_enEnoShown)
        return;
    const int aw = m_charCell.cx;
    const int row = text.top + m_owner->GetGridCellSize().cy * 2;
    dc->TextOut(text.left + aw / 2, row, L"EN");
    dc->TextOut(text.right - aw / 2 - 3 * aw, row, L"ENO");
}

// --- the factory ---

CGraphBlock* NewGraphBlock(int type)
{
    // The caller receives a new block and must allow for null with an unlisted type. For the call
    // blocks, an owner has to be set before CreateAt, Create or CreateFromModel, which fail
    // without one.
    switch (type) {
    case FBDOBJ_FUNCTIONBLOCK:
        return new CGraphFuncBlock;
    case FBDOBJ_FUNCTION:
        return new CGraphFunction;
    case FBDOBJ_METHOD:
        return new CGraphMethod;
    case FBDOBJ_OPERATOR:
        return new CGraphOpr;
    case FBDOBJ_VARIABLE:
        return new CGraphVar;
    case FBDOBJ_EXPRESSION:
        return new CGraphExpression;
    case FBDOBJ_CONST:
        return new CGraphConst;
    case FBDOBJ_JUMP:
        return new CGraphJmp;
    case GRAPHOBJ_LABEL:
        return new CGraphLabel;
    case FBDOBJ_RETURN:
        return new CGraphReturn;
    case FBDOBJ_COMMENT:
        return new CGraphComment;
    default:
        return nullptr;
    }
}
