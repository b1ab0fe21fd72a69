/*
 * Turns laid-out ladder model objects into editor pictures and writes the user's edits back into
 * the model. A CreateFromLD2 call checks the model object's type, keeps it as the model link,
 * copies its cells and texts, and then works out size and position. Geometry comes before
 * position, because the position methods centre or align on m_windowRect. Call boxes, variables,
 * returns and jumps draw into a cached block image through LD2Image, while ladder elements and
 * pins draw straight onto the given context. SyncToModel goes the other way and relies on the link
 * set at creation.
 */
#include "Dravonix/languages/LD2GraphObjects.h"

#include <algorithm>
#include <cwchar>
#include <memory>

#include "Dravonix/graph/GraphIntf.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"

namespace {
constexpr const char* kSource = "LD2GraphBlockObj";
constexpr const char* kExprSource = "LD2GraphExpression";

// Reads the leading decimal digits only: "12a" gives 12, and an id with no leading number gives 0,
// so 0 may also mean that no number was found.
int NumberOfId(const std::wstring& id)
{
    return static_cast<int>(std::wcstol(id.c_str(), nullptr, 10));
}

// The model object when it has the type code and the block can be made; a program error for the missing
// collaborators.
CPlcLD2Object* TakeModel(CGraphViewIntf* owner, void* ld2Object, int type, const char* source)
{
    // The void pointer carries no type, so the caller must pass one that was made from a
    // CPlcLD2Object pointer. A pointer made from another type would be misread here before the
    // type code could be compared.
    auto* model = static_cast<CPlcLD2Object*>(ld2Object);
    if (!owner || !model) {
        ProgramError(source, __LINE__, L"LD2 object created without engine interface or model object");
        return nullptr;
    }
    // A different type code is a plain refusal without a program error. This test is also what
    // makes the callers' casts to the leaf, box, return and jump classes valid.
    return model->GetType() == type ? model : nullptr;
}

// A rendering context on the block's image, filled with the grid background, the block font selected.
struct LD2Image {
    // Stays null when the image could not be set up, so the render methods test it before they
    // draw.
    std::unique_ptr<qe::CDC> dc;
    LD2Image(CGraphBlock& block, qe::CDC* screen, CGraphViewIntf* owner, int width, int height)
    {
        if (!screen || !owner || width <= 0 || height <= 0)
            return;
        // The old bitmap goes first, as the new one takes its place in the same block image. When
        // creation then fails, the block is left without an image and dc stays null.
        block.Image().DeleteObject();
        if (!block.Image().CreateCompatibleBitmap(*screen, width, height))
            return;
        dc = screen->CreateCompatibleDC();
        dc->SelectObject(&block.Image());
        dc->FillSolidRect(qe::CRect(0, 0, width, height), owner->BkgndGridColor());
        dc->SetBkMode(qe::TRANSPARENT);
        if (const qe::CFont* font = owner->GetFont())
            dc->SelectObject(const_cast<qe::CFont*>(font));
        dc->SetTextColor(block.IsSelected() ? owner->SelTextColor() : owner->TextColor());
    }
    ~LD2Image()
    {
        // A destructor's body runs before its members are destroyed, so the context still exists
        // here. The font and the bitmap belong to others and outlive it, so both are taken out of
        // it first.
        if (dc) {
            dc->SelectObject(static_cast<qe::CFont*>(nullptr));
            dc->SelectObject(static_cast<qe::CBitmap*>(nullptr));
        }
    }
};

void Line(qe::CDC* dc, int x1, int y1, int x2, int y2)
{
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
}

// The stubs of a ladder element from its left edge to the symbol and from the symbol to its right edge.
void DrawStubs(qe::CDC* dc, CGraphViewIntf* owner, int left, int symbolLeft, int symbolRight, int right, int y)
{
    qe::CPen pen(qe::PS_SOLID, 1, owner->ConnectColor());
    qe::CPen* old = dc->SelectObject(&pen);
    Line(dc, left, y, symbolLeft, y);
    Line(dc, symbolRight, y, right, y);
    // The old pen goes back before the local pen is destroyed at the end of the function;
    // otherwise the context would still hold a pen that is gone.
    dc->SelectObject(old);
}
} // namespace

CPlcLD2Object* LD2ModelOf(const CGraphObj* object)
{
    // The cast is unchecked. It holds because the CreateFromLD2 methods link only objects that
    // passed TakeModel, and the callers' further casts to a leaf, box or pin owner class rest on
    // the same rule.
    return object ? static_cast<CPlcLD2Object*>(object->GetModelLink()) : nullptr;
}

// --- contact and coil ---

template <class Base, int typeCode>
bool CLD2LadderElement<Base, typeCode>::CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag)
{
    auto* model = static_cast<CPlcLD2Leaf*>(TakeModel(this->m_owner, ld2Object, typeCode, kSource));
    if (!model)
        return false;
    this->SetModelLink(model);
    // A model width of 0 or less counts as one cell. The width is stored ahead of Create so that
    // any geometry worked out from there on already uses the model's width and not the default of
    // 3.
    m_cells = std::max(1, model->GetWidth());
    if (!this->Create(pane, model->GetName2(), model->GetColumn(), model->GetRow(), NumberOfId(model->GetID()), flag))
        return false;
    this->m_extentCols = m_cells;
    return true;
}

template <class Base, int typeCode>
void CLD2LadderElement<Base, typeCode>::SyncToModel()
{
    if (auto* model = static_cast<CPlcLD2Leaf*>(LD2ModelOf(this))) {
        model->SetName2(this->m_text);
        model->SetKind(this->m_kind);
    }
}

template <class Base, int typeCode>
void CLD2LadderElement<Base, typeCode>::ComputeGeometry(int cw, int ch)
{
    // The base result must come first, as the lines below replace its window and the left and
    // right of its body; the body's top and bottom stay as the base set them. With 3 cells of 40
    // pixels and a character height of 16, middle is 60 and hh is 8, so the symbol runs from 52 to
    // 68, widened by BodyMargin on both sides.
    Base::ComputeGeometry(cw, ch);
    const int hh = this->m_charCell.cy / 2, middle = m_cells * cw / 2;
    this->m_windowRect = qe::CRect(0, 0, m_cells * cw, this->m_charCell.cy);
    this->m_bodyRect.left = middle - hh - this->BodyMargin();
    this->m_bodyRect.right = middle + hh + this->BodyMargin();
    this->m_extentCols = m_cells;
}

template <class Base, int typeCode>
void CLD2LadderElement<Base, typeCode>::Draw(qe::CDC* dc, int flag)
{
    if (!dc || !this->m_owner)
        return;
    Base::Draw(dc, flag);
    const qe::CSize cell = this->m_owner->GetGridCellSize();
    // The stubs run between grid positions and the symbol's own pixels: with m_x 2, 3 cells and a
    // cell width of 40, they start at 80 and end at 200. The body rectangle is relative to
    // m_pixelX, so that is added to reach the same coordinates.
    const int right = (this->m_x + m_cells) * cell.cx, y = this->m_y * cell.cy;
    DrawStubs(dc, this->m_owner, this->m_x * cell.cx, this->m_pixelX + this->m_bodyRect.left,
              this->m_pixelX + this->m_bodyRect.right, right, y);
    // States -1 and 0 both draw no frame, so an element that is off looks the same as one that is
    // not watched.
    if (m_liveState == 1) {
        qe::CPen live(qe::PS_SOLID, 2, qe::RGB(0, 170, 0));
        qe::CPen* before = dc->SelectObject(&live);
        const int l = this->m_pixelX + this->m_bodyRect.left - 2, r = this->m_pixelX + this->m_bodyRect.right + 2;
        Line(dc, l, y - 8, r, y - 8);
        Line(dc, r, y - 8, r, y + 8);
        Line(dc, r, y + 8, l, y + 8);
        Line(dc, l, y + 8, l, y - 8);
        dc->SelectObject(before);
    }
    // typeCode is fixed per instantiation, so contacts end here and only coils go on to the end
    // bar.
    if (typeCode != FBDOBJ_COIL)
        return;
    qe::CPen pen(qe::PS_SOLID, 1, this->m_owner->ConnectColor());
    qe::CPen* old = dc->SelectObject(&pen);
    Line(dc, right, y - 5, right, y + 6);
    dc->SelectObject(old);
}

// The member bodies stand in this source file and the header only declares them, so each base and
// type code pair in use has to be instantiated here. Without its line, a new pair would fail to
// link.
template class CLD2LadderElement<CGraphContact, FBDOBJ_CONTACT>;
template class CLD2LadderElement<CGraphCoil, FBDOBJ_COIL>;

// --- pins ---

CLD2GraphPin::CLD2GraphPin(CPlcLD2Pin* model, int direction) : m_model(model)
{
    SetDirection(direction);
    SetModelLink(model);
    // A null model is accepted: the pin then has a direction but no name or kind from the model,
    // and the other methods test m_model before they use it.
    if (model) {
        SetName(model->GetPinName());
        SetKind(model->IsNegated() ? PINKIND_NEGATED : PINKIND_PLAIN);
    }
}

bool CLD2GraphPin::IsConnected() const
{
    return m_model && m_model->IsConnected();
}

bool CLD2GraphPin::IsWired() const
{
    if (IsConnected())
        return true;
    // box is null whenever m_model is, so a pin without a model cannot match a box that has no
    // BOOL input by comparing null with null.
    const CPlcLD2ExeObject* box = m_model ? m_model->GetOwnerBox() : nullptr;
    return box && box->GetFirstBoolInputPin() == m_model;
}

int CLD2GraphPin::GetRowSpan() const
{
    return m_model ? std::max(1, m_model->GetPinHeight()) : 1;
}

void CLD2GraphPin::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    const qe::CPoint grid = GetGridPos();
    // The circle is at least 2 pixels wide. With a cell width of 36, d is 6 and an input's circle
    // spans x + 3 to x + 9, where it meets the box edge that ComputeGeometry sets a quarter cell
    // in. Using y - d / 2 + d for the bottom keeps the height at exactly d for odd sizes too: 5
    // gives y - 2 to y + 3.
    const int x = grid.x * cell.cx, y = grid.y * cell.cy, d = std::max(2, cell.cx / 6);
    const bool selected = IsSelected();
    qe::CPen pen(qe::PS_SOLID, selected ? 3 : 1, selected ? qe::RGB(80, 80, 255) : m_owner->ConnectColor());
    qe::CPen* oldPen = dc->SelectObject(&pen);
    qe::CBrush brush(m_owner->BkgndGridColor());
    qe::CBrush* oldBrush = dc->SelectObject(&brush);
    qe::CRect circle;
    if (GetDirection() == PINDIR_INPUT) {
        circle = qe::CRect(x + cell.cx / 4 - d, y - d / 2, x + cell.cx / 4, y - d / 2 + d);
        Line(dc, x, y, circle.left, y);
    } else {
        circle = qe::CRect(x - cell.cx / 4, y - d / 2, x - cell.cx / 4 + d, y - d / 2 + d);
        Line(dc, circle.right, y, x, y);
    }
    dc->Ellipse(circle);
    dc->SelectObject(oldBrush);
    dc->SelectObject(oldPen);
    if (selected) {
        qe::CRect focus = circle;
        focus.InflateRect(2, 2);
        dc->DrawFocusRect(focus);
    }
}

void CLD2GraphPin::SyncToModel()
{
    if (m_model)
        m_model->SetNegated(GetKind() == PINKIND_NEGATED);
}

// --- call boxes ---

template <class Base>
CLD2GraphPin* CLD2CallBox<Base>::MakePin(CPlcLD2Pin* model, int direction)
{
    // The pin is returned as a raw pointer, and CreateFromLD2 stores it at once in m_en, m_eno or
    // the pin list. The model must not be null here, since the name test below reads it.
    auto* pin = new CLD2GraphPin(model, direction);
    pin->SetOwner(this->m_owner);
    pin->SetOwnerBlock(this);
    if (HidesHashNames() && !model->GetPinName().empty() && model->GetPinName()[0] == L'#')
        pin->SetNameVisible(false);
    return pin;
}

template <class Base>
bool CLD2CallBox<Base>::CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int)
{
    auto* box = static_cast<CPlcLD2ExeObject*>(TakeModel(this->m_owner, ld2Object, ModelType(), kSource));
    if (!box)
        return false;
    this->SetModelLink(box);
    this->m_type = box->GetType();
    this->m_text = box->GetTypeName();
    this->m_secondText = box->GetInstanceName();
    this->m_number = NumberOfId(box->GetID());
    m_boxCol = box->GetBoxColumn();
    m_boxCells = std::max(1, box->GetBoxWidth());
    m_boxRows = std::max(1, box->GetBoxHeight());
    // When the model object is taller than its box, the box sits at the bottom of the rows: row 4,
    // height 5 and 3 box rows give top row 6. The lower limit of 0 keeps a box that is taller than
    // its object from starting above the object's row.
    m_topRow = box->GetRow() + std::max(0, box->GetHeight() - m_boxRows);
    this->m_x = m_boxCol;
    this->m_y = m_topRow;
    for (CPlcLD2Pin* model : box->GetInputPins()) {
        if (model->GetType() != FBDOBJ_PIN)
            continue;
        CLD2GraphPin* pin = MakePin(model, PINDIR_INPUT);
        // Only the first input named EN becomes the enable pin; a further one is added like an
        // ordinary pin. The outputs treat ENO in the same way.
        if (model->GetPinName() == L"EN" && !this->m_en) {
            this->m_en = pin;
            this->m_enEnoShown = true;
        } else {
            this->AddPin(pin);
        }
    }
    for (CPlcLD2Pin* model : box->GetOutputPins()) {
        if (model->GetType() != FBDOBJ_PIN)
            continue;
        CLD2GraphPin* pin = MakePin(model, PINDIR_OUTPUT);
        if (model->GetPinName() == L"ENO" && !this->m_eno)
            this->m_eno = pin;
        else
            this->AddPin(pin);
    }
    // The model has neither pin, so the box makes its own pair and keeps it hidden. The flag must
    // be false afterwards, or the pair would be drawn and SyncToModel would add enable pins to the
    // model.
    if (!this->m_en && !this->m_eno) {
        this->CreateEnEno();
        this->m_enEnoShown = false;
    }
    // Without a font the text cannot be measured, so creation fails here, with the model link and
    // the pins already in place.
    this->m_font = this->m_owner->GetFont();
    if (!this->m_font)
        return false;
    const qe::CSize cell = this->m_owner->GetGridCellSize();
    this->MeasureCharCell();
    ComputeGeometry(cell.cx, cell.cy);
    const qe::CPoint pixel = ComputePixelPos(cell.cx, cell.cy);
    this->SetPixelPos(pixel.x, pixel.y);
    // Needs the character height for the hot areas and m_boxCol, m_topRow and m_boxCells for the
    // grid positions, so it follows the measuring and the reading of the model.
    LayoutPins();
    this->InvalidateImage();
    if (pane)
        this->CreateHitWindow(pane);
    return true;
}

template <class Base>
void CLD2CallBox<Base>::SyncToModel()
{
    auto* box = static_cast<CPlcLD2ExeObject*>(LD2ModelOf(this));
    if (!box)
        return;
    if (ShowsInstance())
        box->SetInstanceName(this->m_secondText);
    // The pins are written back before the enable pins change, while the model box still has the
    // pins that these were built from.
    for (CGraphPin* pin : this->m_pins)
        pin->SyncToModel();
    // Acts only when the picture and the model disagree, so a second sync with nothing changed
    // neither adds nor removes pins.
    if (this->m_enEnoShown && !box->HasEnablePins())
        box->AddEnablePins();
    else if (!this->m_enEnoShown && box->HasEnablePins())
        box->RemoveEnablePins();
}

template <class Base>
void CLD2CallBox<Base>::ComputeGeometry(int cw, int ch)
{
    // The lower limit matters for low boxes: with a cell height of 30, one row gives max(19, 17) =
    // 19, while three rows give 77. The box is inset by a quarter cell on both sides, which leaves
    // room for the pin circles; the window covers the full cells.
    const int n = m_boxCells, bottom = std::max(ch / 2 + 4, m_boxRows * ch - 13);
    m_boxRect = qe::CRect(cw / 4, 2, n * cw - cw / 4, bottom);
    this->m_windowRect = qe::CRect(0, 0, n * cw, bottom);
    this->m_bodyRect = this->m_windowRect;
    this->m_extentCols = n;
    // The last row taken, not the row after it: top row 6 with 3 rows gives 8.
    this->m_extentRow = m_topRow + m_boxRows - 1;
}

template <class Base>
qe::CPoint CLD2CallBox<Base>::ComputePixelPos(int cw, int ch) const
{
    // Half a cell up, so that row lines cross the middle of each row in the image. With top row 6
    // and a height of 30 the image starts at 165, and the first pin row's middle, 15 pixels down,
    // falls on 180 = 6 * 30.
    return {m_boxCol * cw, m_topRow * ch - ch / 2};
}

template <class Base>
void CLD2CallBox<Base>::LayoutPins()
{
    if (!this->m_owner)
        return;
    const qe::CSize cell = this->m_owner->GetGridCellSize();
    const int fh = this->m_charCell.cy;
    for (CGraphPin* pin : this->AllPins()) {
        // The hidden EN and ENO a box makes of its own have no model pin: they stand on the top row.
        auto* ld2 = dynamic_cast<CLD2GraphPin*>(pin);
        const int row = ld2 && ld2->GetModelPin() ? ld2->GetModelPin()->GetPinRow() : m_topRow;
        const bool input = pin->GetDirection() == PINDIR_INPUT;
        pin->SetGridPos(input ? m_boxCol : m_boxCol + m_boxCells, row);
        const int middle = (row - m_topRow) * cell.cy + cell.cy / 2;
        const int half = m_boxCells * cell.cx / 2;
        // Hot areas are relative to the box: inputs take the left half and outputs the right half
        // of their row. For 3 cells of 40 by 30 and a character height of 16, a pin one row below
        // the top has middle 45, so its area runs from 37 to 53 down and from 0 to 60 or 60 to 120
        // across.
        pin->SetHotRect(input ? qe::CRect(0, middle - fh / 2, half, middle + fh / 2)
                              : qe::CRect(half, middle - fh / 2, 2 * half, middle + fh / 2));
    }
}

template <class Base>
void CLD2CallBox<Base>::RenderImage(qe::CDC* screen)
{
    LD2Image image(*this, screen, this->m_owner, this->m_windowRect.Width(), this->m_windowRect.Height());
    if (!image.dc)
        return;
    CGraphViewIntf* owner = this->m_owner;
    const qe::CSize cell = owner->GetGridCellSize();
    // An error colour wins over the selection tint, so a selected box with an error still shows
    // the error.
    const std::uint32_t fill = this->HasError()     ? owner->ErrorColor()
                               : this->IsSelected() ? owner->TintColor(owner->BlockColor())
                                                    : owner->BlockColor();
    qe::CPen pen(qe::PS_SOLID, 1, owner->ObjectColor());
    qe::CBrush brush(fill);
    qe::CPen* oldPen = image.dc->SelectObject(&pen);
    qe::CBrush* oldBrush = image.dc->SelectObject(&brush);
    image.dc->Rectangle(m_boxRect);
    // pen and brush are declared after image and so are destroyed before it. They have to leave
    // the context here, as the destructor of image comes too late for them.
    image.dc->SelectObject(oldBrush);
    image.dc->SelectObject(oldPen);
    const int fh = this->m_charCell.cy;
    // The type name in the band above the first pin row.
    qe::CRect title(m_boxRect.left, m_boxRect.top, m_boxRect.right, std::max(m_boxRect.top + fh, cell.cy / 2 - fh / 2));
    image.dc->DrawText(this->m_text, &title, qe::DT_CENTER | qe::DT_TOP | qe::DT_SINGLELINE);
    for (CGraphPin* pin : this->AllPins()) {
        const bool enable = pin == this->m_en || pin == this->m_eno;
        if (!pin->IsNameVisible() || pin->GetName().empty() || (enable && !this->m_enEnoShown))
            continue;
        const int middle = (pin->GetGridPos().y - m_topRow) * cell.cy + cell.cy / 2;
        // Inputs and outputs on one row share this rectangle, 3 pixels inside the box, and are
        // kept apart only by left and right alignment.
        qe::CRect text(m_boxRect.left + 3, middle - fh / 2, m_boxRect.right - 3, middle + fh / 2 + 1);
        const bool input = pin->GetDirection() == PINDIR_INPUT;
        image.dc->DrawText(pin->GetName(), &text, (input ? qe::DT_LEFT : qe::DT_RIGHT) | qe::DT_SINGLELINE);
    }
}

template <class Base>
void CLD2CallBox<Base>::Draw(qe::CDC* dc, int)
{
    if (!dc || !this->m_owner)
        return;
    this->EnsureImage();
    // RenderImage may give up without making a bitmap, so the copy is skipped in that case. The
    // pins come after it because the image's background covers the margins where their circles
    // lie.
    if (this->m_image.IsCreated())
        BlitBlockImage(*this, dc, this->m_pixelX, this->m_pixelY, this->m_windowRect.Width(),
                       this->m_windowRect.Height());
    for (CGraphPin* pin : this->AllPins())
        if (pin != this->m_en && pin != this->m_eno)
            pin->Draw(dc, 0);
        else if (this->m_enEnoShown)
            pin->Draw(dc, 0);
    if (ShowsInstance() && !this->m_secondText.empty()) {
        int tw = 0, th = 0;
        this->GetTextExtent(this->m_secondText, tw, th, 0);
        qe::CRect rect(this->m_pixelX + m_boxRect.left, this->m_pixelY - th, this->m_pixelX + m_boxRect.right,
                       this->m_pixelY + 2);
        // A name wider than the box grows evenly to both sides, rounded up: width 101 over a box
        // of 80 adds 11 to each side, giving 102.
        if (tw > rect.Width()) {
            const int grow = (tw - rect.Width() + 1) / 2;
            rect.left -= grow;
            rect.right += grow;
        }
        // Keeps the widened rectangle of the last drawn name. It is set only here, so
        // GetInstanceRect is empty before the first draw and keeps its old value while the name is
        // empty.
        m_instanceRect = rect;
        qe::CFont* oldFont = dc->SelectObject(const_cast<qe::CFont*>(this->m_font));
        const int mode = dc->SetBkMode(qe::TRANSPARENT);
        const qe::COLORREF colour = dc->SetTextColor(this->m_owner->NetworkTextColor());
        dc->DrawText(this->m_secondText, &rect, qe::DT_CENTER | qe::DT_BOTTOM | qe::DT_SINGLELINE);
        dc->SetTextColor(colour);
        dc->SetBkMode(mode);
        dc->SelectObject(oldFont);
    }
}

template class CLD2CallBox<CGraphFuncBlock>;
template class CLD2CallBox<CGraphFunction>;
template class CLD2CallBox<CGraphMethod>;
template class CLD2CallBox<CGraphOpr>;

int CLD2GraphFuncBlock::ModelType() const
{
    return FBDOBJ_FUNCTIONBLOCK;
}
int CLD2GraphFunction::ModelType() const
{
    return FBDOBJ_FUNCTION;
}
int CLD2GraphMethod::ModelType() const
{
    return FBDOBJ_METHOD;
}
int CLD2GraphOpr::ModelType() const
{
    return FBDOBJ_OPERATOR;
}

// --- values ---

namespace {
// Texts, number and cells of a value box from its model object.
template <class Box>
bool TakeValue(Box& box, CPlcLD2Object* object, int& cells, int& x, int& y, int& number, std::wstring& text)
{
    // Valid only for leaf objects, so callers must have matched the type code through TakeModel
    // first. The object must not be null.
    auto* leaf = static_cast<CPlcLD2Leaf*>(object);
    box.SetModelLink(leaf);
    text = leaf->GetName2();
    number = NumberOfId(leaf->GetID());
    cells = std::max(1, leaf->GetWidth());
    x = leaf->GetColumn();
    y = leaf->GetRow();
    return true;
}

// Box of text width + 25 by font height + 2.
qe::CRect ValueBox(CGraphBlock& block, const std::wstring& text, int charHeight)
{
    int tw = 0, th = 0;
    block.GetTextExtent(text, tw, th, 0);
    return qe::CRect(0, 0, tw + 25, charHeight + 2);
}
} // namespace

bool CLD2GraphVar::CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int flag)
{
    CPlcLD2Object* model = TakeModel(m_owner, ld2Object, FBDOBJ_VARIABLE, kSource);
    if (!model)
        return false;
    TakeValue(*this, model, m_cells, m_x, m_y, m_number, m_text);
    m_type = FBDOBJ_VARIABLE;
    TakeFlag(flag);
    // Placing comes last, since size and position depend on the text, cells and direction taken
    // above.
    return Place(pane);
}

void CLD2GraphVar::SyncToModel()
{
    if (auto* model = static_cast<CPlcLD2Leaf*>(LD2ModelOf(this)))
        model->SetName2(m_text);
}

void CLD2GraphVar::ComputeGeometry(int, int)
{
    m_windowRect = m_bodyRect = ValueBox(*this, m_text, m_charCell.cy);
    const int half = m_windowRect.Height() / 2;
    // A strip with no width at the left edge, 2 pixels above and below the middle: a height of 18
    // gives 7 to 11.
    m_pinArea = qe::CRect(0, half - 2, 0, half + 2);
    m_extentCols = m_cells;
    m_extentRow = m_y;
}

qe::CPoint CLD2GraphVar::ComputePixelPos(int cw, int ch) const
{
    const int top = m_y * ch - m_windowRect.Height() / 2;
    // A read variable is aligned to the right end of its cells, so a long text sticks out to the
    // left: column 2, 2 cells of 40 and a width of 100 give 160 - 100 = 60, left of the column's
    // own 80. A written one starts at 80 and grows to the right.
    return {IsRead() ? (m_x + m_cells) * cw - m_windowRect.Width() : m_x * cw, top};
}

void CLD2GraphVar::RenderImage(qe::CDC* screen)
{
    LD2Image image(*this, screen, m_owner, m_windowRect.Width(), m_windowRect.Height());
    if (!image.dc)
        return;
    // A box with a point towards the pin it feeds (or from the pin it is written by).
    const int w = m_windowRect.Width(), h = m_windowRect.Height(), p = h / 2;
    qe::CPen pen(qe::PS_SOLID, 1, m_owner->ObjectColor());
    qe::CBrush brush(FillColour());
    qe::CPen* oldPen = image.dc->SelectObject(&pen);
    qe::CBrush* oldBrush = image.dc->SelectObject(&brush);
    std::vector<qe::CPoint> shape;
    // The 1 taken off keeps the outline inside the bitmap. For a read box of 70 by 18, p is 9 and
    // the tip lies at (69, 9) with the shoulders at x = 60; a written box has its tip at (0, 9).
    if (IsRead())
        shape = {{0, 0}, {w - p - 1, 0}, {w - 1, p}, {w - p - 1, h - 1}, {0, h - 1}};
    else
        shape = {{w - 1, 0}, {p, 0}, {0, p}, {p, h - 1}, {w - 1, h - 1}};
    image.dc->Polygon(shape.data(), int(shape.size()));
    image.dc->SelectObject(oldBrush);
    image.dc->SelectObject(oldPen);
    // The text keeps clear of the point: in a box of 70 by 18 it runs from 4 to 59 when read and
    // from 11 to 66 when written.
    qe::CRect text(IsRead() ? 4 : p + 2, 0, IsRead() ? w - p - 2 : w - 4, h);
    image.dc->DrawText(m_text, &text, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
}

bool CLD2GraphConst::CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int)
{
    CPlcLD2Object* model = TakeModel(m_owner, ld2Object, FBDOBJ_CONST, kSource);
    if (!model)
        return false;
    TakeValue(*this, model, m_cells, m_x, m_y, m_number, m_text);
    m_type = FBDOBJ_CONST;
    return Place(pane);
}

void CLD2GraphConst::SyncToModel()
{
    if (auto* model = static_cast<CPlcLD2Leaf*>(LD2ModelOf(this)))
        model->SetName2(m_text);
}

void CLD2GraphConst::ComputeGeometry(int, int)
{
    m_windowRect = m_bodyRect = ValueBox(*this, m_text, m_charCell.cy);
    m_extentCols = m_cells;
    m_extentRow = m_y;
}

qe::CPoint CLD2GraphConst::ComputePixelPos(int cw, int ch) const
{
    // Aligned to the right end of the cells like a read variable, with no case for the other
    // direction.
    return {(m_x + m_cells) * cw - m_windowRect.Width(), m_y * ch - m_windowRect.Height() / 2};
}

bool CLD2GraphExpression::CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int)
{
    CPlcLD2Object* model = TakeModel(m_owner, ld2Object, FBDOBJ_EXPRESSION, kExprSource);
    if (!model)
        return false;
    TakeValue(*this, model, m_cells, m_x, m_y, m_number, m_text);
    m_type = FBDOBJ_EXPRESSION;
    return Place(pane);
}

void CLD2GraphExpression::SyncToModel()
{
    if (auto* model = static_cast<CPlcLD2Leaf*>(LD2ModelOf(this)))
        model->SetName2(m_text);
}

void CLD2GraphExpression::SetText(const std::wstring& text)
{
    // CreateFromLD2 fills m_text directly and does not pass through here, so an empty name from
    // the model stays empty until a text is set.
    m_text = text.empty() ? L"?" : text;
}

void CLD2GraphExpression::ComputeGeometry(int, int)
{
    m_windowRect = m_bodyRect = ValueBox(*this, m_text, m_charCell.cy);
    m_extentCols = m_cells;
    m_extentRow = m_y;
}

qe::CPoint CLD2GraphExpression::ComputePixelPos(int cw, int ch) const
{
    return {(m_x + m_cells) * cw - m_windowRect.Width(), m_y * ch - m_windowRect.Height() / 2};
}

// --- return and jump ---

namespace {
// The box with its text, then the unconditional line or the conditional circle at the left edge.
void RenderOutput(CGraphBlock& block, qe::CDC* screen, CGraphViewIntf* owner, const qe::CRect& window,
                  const std::wstring& text, int kind)
{
    LD2Image image(block, screen, owner, window.Width(), window.Height());
    if (!image.dc)
        return;
    const int h = window.Height(), y = h / 2;
    qe::CPen pen(qe::PS_SOLID, 1, owner->ObjectColor());
    qe::CBrush brush(block.IsSelected() ? owner->TintColor(owner->VarColor()) : owner->VarColor());
    qe::CPen* oldPen = image.dc->SelectObject(&pen);
    qe::CBrush* oldBrush = image.dc->SelectObject(&brush);
    // The box starts where the sign in front of it ends. With a height of 18, a conditional output
    // has a circle from 0 to 16 and its box at 16; an unconditional one has a line from 0 to 15
    // and its box at 15.
    const int left = kind == 2 ? h - 2 : h - 3;
    image.dc->Rectangle(left, 0, window.Width(), h);
    qe::CRect textRect(left, 0, window.Width(), h);
    image.dc->DrawText(text, &textRect, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
    if (kind == 2) {
        image.dc->Ellipse(0, 1, h - 2, h - 1);
    } else {
        Line(image.dc.get(), 0, y, h - 3, y);
    }
    image.dc->SelectObject(oldBrush);
    image.dc->SelectObject(oldPen);
}
} // namespace

bool CLD2GraphReturn::CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int)
{
    auto* model = static_cast<CPlcLD2Return*>(TakeModel(m_owner, ld2Object, FBDOBJ_RETURN, kSource));
    if (!model)
        return false;
    int cells = 2;
    TakeValue(*this, model, cells, m_x, m_y, m_number, m_text);
    // Replaces the name that TakeValue has just read. SyncToModel writes back only the condition,
    // so this fixed caption does not reach the model.
    m_text = L"RET";
    m_type = FBDOBJ_RETURN;
    SetKind(model->IsConditional() ? 2 : 1);
    SetWidthCells(cells);
    return Place(pane);
}

void CLD2GraphReturn::SyncToModel()
{
    if (auto* model = static_cast<CPlcLD2Return*>(LD2ModelOf(this)))
        model->SetConditional(m_kind == 2);
}

void CLD2GraphReturn::ComputeGeometry(int cw, int)
{
    int tw = 0, th = 0;
    GetTextExtent(m_text, tw, th, 0);
    const int height = m_charCell.cy + 2;
    // The height is added to the text width to make room for the circle or line in front. With a
    // cell width of 40, a text of 24 and a height of 18, the choice is between 36 and 48, so the
    // box is 48 wide and may pass the cell's edge.
    m_windowRect = m_bodyRect = qe::CRect(0, 0, std::max(cw - cw / 10, tw + height + 6), height);
    m_extentRow = m_y;
}

qe::CPoint CLD2GraphReturn::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw, m_y * ch - m_windowRect.Height() / 2};
}

void CLD2GraphReturn::RenderImage(qe::CDC* screen)
{
    RenderOutput(*this, screen, m_owner, m_windowRect, m_text, m_kind);
}

bool CLD2GraphJump::CreateFromLD2(CGraphPaneIntf* pane, void* ld2Object, int)
{
    auto* model = static_cast<CPlcLD2Jump*>(TakeModel(m_owner, ld2Object, FBDOBJ_JUMP, kSource));
    if (!model)
        return false;
    TakeValue(*this, model, m_cells, m_x, m_y, m_number, m_text);
    m_type = FBDOBJ_JUMP;
    // The model's flag becomes kind 2 or 1, which RenderOutput draws and SyncToModel turns back
    // into the flag.
    SetKind(model->IsConditional() ? 2 : 1);
    return Place(pane);
}

void CLD2GraphJump::SyncToModel()
{
    if (auto* model = static_cast<CPlcLD2Jump*>(LD2ModelOf(this))) {
        model->SetName2(m_text);
        model->SetConditional(m_kind == 2);
    }
}

void CLD2GraphJump::ComputeGeometry(int cw, int)
{
    const int height = m_charCell.cy + 2;
    // The width comes from the cells alone, unlike that of a return: 2 cells of 40 give 80 however
    // long the text is.
    m_windowRect = m_bodyRect = qe::CRect(0, 0, m_cells * cw, height);
    m_extentCols = m_cells;
    m_extentRow = m_y;
}

qe::CPoint CLD2GraphJump::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw, m_y * ch - m_windowRect.Height() / 2};
}

void CLD2GraphJump::RenderImage(qe::CDC* screen)
{
    RenderOutput(*this, screen, m_owner, m_windowRect, m_text, m_kind);
}
