// The one-pin boxes (variable, expression, constant), jumps, network labels, returns and comments
// (GraphBlockKinds.h).
#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/xchar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "QeBase/ProgramError.h"
#include "QeEmitter/SourceText.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

// Creates the boxes either at a grid position or from a model element, lays them out, draws them
// and writes them back to the model. The one-pin boxes share the path in CGraphSmallBlock: text
// and position first, then the pin, then Place, which measures the text and fixes the pixel
// position. The kinds differ in their pin, geometry, pixel position and RenderImage. Labels and
// comments carry no pin and run their own layout steps. Drawing copies a block image, except for a
// label, which paints its text directly. Grid positions gain m_originX and m_originY on loading
// and lose them on writing.
void FillModelPin(CPlcFBDPin* model, CGraphPin* pin);

namespace {
constexpr const char* kSource = "GraphBlock";

// A rendering context on the block's image of the window's size, filled with the grid background.
struct ImageContext {
    // Stays null when the context could not be set up, so every RenderImage tests it before
    // drawing.
    std::unique_ptr<qe::CDC> dc;
    ImageContext(CGraphBlock& block, qe::CDC* screen, CGraphViewIntf* owner, const qe::CRect& window)
    {
        if (!screen || !owner || window.Width() <= 0 || window.Height() <= 0)
            return;
        if (!block.Image().CreateCompatibleBitmap(*screen, window.Width(), window.Height()))
            return;
        dc = screen->CreateCompatibleDC();
        // The bitmap has to be selected before the fill, because a memory context draws only into
        // its selected bitmap.
        dc->SelectObject(&block.Image());
        dc->FillSolidRect(qe::CRect(0, 0, window.Width(), window.Height()), owner->BkgndGridColor());
        dc->SetBkMode(qe::TRANSPARENT);
        if (const qe::CFont* font = owner->GetFont())
            dc->SelectObject(const_cast<qe::CFont*>(font));
        dc->SetTextColor(block.IsSelected() ? owner->SelTextColor() : owner->TextColor());
    }
    // The font and the bitmap belong to others and outlive this object, so they are taken out of
    // the context before the member dc is destroyed.
    ~ImageContext()
    {
        if (dc) {
            dc->SelectObject(static_cast<qe::CFont*>(nullptr));
            dc->SelectObject(static_cast<qe::CBitmap*>(nullptr));
        }
    }
    // Fills a closed outline. The previous brush goes back before the local one is destroyed, as a
    // brush must not be deleted while it is selected.
    void Shape(const std::vector<qe::CPoint>& points, std::uint32_t fill)
    {
        qe::CBrush brush(fill);
        qe::CBrush* old = dc->SelectObject(&brush);
        dc->Polygon(points.data(), static_cast<int>(points.size()));
        dc->SelectObject(old);
    }
};

// Corner points for Shape. Right and bottom are exclusive, while a polygon includes its points: 0,
// 0, 80, 18 gives the corners (0,0), (79,0), (79,17) and (0,17), which stay inside an image of 80
// by 18.
std::vector<qe::CPoint> RectPoints(int l, int t, int r, int b)
{
    return {{l, t}, {r - 1, t}, {r - 1, b - 1}, {l, b - 1}};
}
} // namespace

// --- CGraphSmallBlock ---

bool CGraphSmallBlock::TakeElement(CPlcGraphElement* element)
{
    // The cast gives null for a null element as well as for one of another class, so a single test
    // covers both.
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!m_owner || !model) {
        ProgramError(kSource, __LINE__, L"block loaded without owner or element");
        return false;
    }
    // The constructor of each kind sets m_type. An element of another kind is turned down without
    // a program error.
    if (model->GetType() != m_type)
        return false;
    m_text = model->GetText();
    const GraphRefParts id = SplitBlockRef(model->GetIdentity());
    // A split reference keeps its number in the tail, otherwise the whole identity is read as the
    // number. Text that does not start with digits gives 0.
    m_number = static_cast<int>(std::wcstol((id.split ? id.tail : model->GetIdentity()).c_str(), nullptr, 10));
    m_x = model->GetX() + m_originX;
    m_y = model->GetY() + m_originY;
    return true;
}

// Leaves the block with exactly one pin. The old pins are deleted here, so a pointer to one of
// them must not be used after this call.
CGraphPin* CGraphSmallBlock::MakePin(const std::wstring& name, int direction)
{
    for (CGraphPin* pin : m_pins)
        delete pin;
    m_pins.clear();
    auto* pin = new CGraphPin;
    pin->SetName(name);
    pin->SetDirection(direction);
    return AddPin(pin);
}

// Reads the block from the model. The flag is taken before the pins are made, because making them
// can depend on the state of the block: CGraphVar picks its pin direction by IsRead().
bool CGraphSmallBlock::CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag)
{
    if (!TakeElement(element))
        return false;
    TakeFlag(flag);
    LoadPinsFromModel(element);
    return Place(pane);
}

// Makes the pin afresh and takes over only its negation from the model. The kinds here ignore the
// definition, so null is enough for it.
void CGraphSmallBlock::LoadPinsFromModel(CPlcGraphElement* element)
{
    CreatePinsFromDefinition(nullptr);
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model || m_pins.empty())
        return;
    // The direction of the block's own pin decides which side of the element is read. Only the
    // first pin there counts, since the box has just one.
    const CPlcObjList& list = m_pins.front()->GetDirection() == PINDIR_INPUT ? model->GetInputs() : model->GetOutputs();
    if (!list.IsEmpty() && static_cast<CPlcFBDPin*>(list[0])->IsNegated())
        m_pins.front()->SetKind(PINKIND_NEGATED);
}

// Shared by jump and return, which differ only in the operator code they accept.
bool CGraphSmallBlock::CreateFromOperator(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int code)
{
    if (!m_owner || !definition) {
        ProgramError(kSource, __LINE__, L"block placed without owner or operator");
        return false;
    }
    // The type test comes first, as the static_cast is valid only for an operator.
    if (definition->GetObjType() != PLCOBJ_OPERATOR || static_cast<CPlcOperator*>(definition)->GetOperatorCode() != code)
        return false;
    m_text = definition->GetName();
    m_x = x;
    m_y = y;
    CreatePinsFromDefinition(definition);
    return Place(pane);
}

// Last step of the creation paths; text, grid position and pins must be set before it. The order
// inside matters too: the font is needed for measuring, the character cell for ComputeGeometry,
// and the window size for ComputePixelPos.
bool CGraphSmallBlock::Place(CGraphPaneIntf* pane)
{
    m_font = m_owner->GetFont();
    if (!m_font) {
        ProgramError(kSource, __LINE__, L"block placed without font");
        return false;
    }
    const qe::CSize cell = m_owner->GetGridCellSize();
    MeasureCharCell();
    ComputeGeometry(cell.cx, cell.cy);
    const qe::CPoint pixel = ComputePixelPos(cell.cx, cell.cy);
    SetPixelPos(pixel.x, pixel.y);
    // The pins start on the block's own grid point, which is where the wire meets the box. MoveTo
    // later shifts them along.
    for (CGraphPin* pin : m_pins) {
        pin->SetOwner(m_owner);
        pin->SetGridPos(m_x, m_y);
    }
    InvalidateImage();
    // Without a pane the block is laid out in full but gets no hit window.
    if (pane)
        CreateHitWindow(pane);
    return true;
}

// Rounds a pixel width up to whole cells and records the count in m_extentCols. With 16-pixel
// cells a width of 57 becomes (57 + 15) / 16 = 4 cells, so 64 is returned; 64 itself stays 64. A
// cell width of 0 or less returns the width unchanged and leaves the extent alone.
int CGraphSmallBlock::RoundToCells(int width, int cw)
{
    if (cw <= 0)
        return width;
    m_extentCols = (width + cw - 1) / cw;
    m_extentRow = m_y;
    return m_extentCols * cw;
}

// An error takes precedence over the selection, so a selected box with an error keeps the plain
// error colour.
std::uint32_t CGraphSmallBlock::FillColour() const
{
    if (HasError())
        return m_owner->ErrorColor();
    return IsSelected() ? m_owner->TintColor(m_owner->VarColor()) : m_owner->VarColor();
}

// Counterpart of TakeElement and LoadPinsFromModel. Pins are added to the element and none are
// removed, so it is expected to come without pins.
bool CGraphSmallBlock::ToPlcObject(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model) {
        ProgramError(kSource, __LINE__, L"block written without element");
        return false;
    }
    model->SetText(m_text);
    model->SetValid(IsValid());
    model->SetIdentity(GraphElementIdentity(m_type, {}, m_number));
    // Takes off the origin that TakeElement added, so that loading and writing give the same model
    // position.
    model->SetPosition(m_x - m_originX, m_y - m_originY);
    for (CGraphPin* pin : m_pins) {
        CPlcFBDPin* out = model->AddPin(FBDPinDirection(pin->GetDirection()), L"");
        FillModelPin(out, pin);
        out->SetOwnerElement(model);
    }
    return true;
}

// Offset in grid units; a direction in which the box lies wholly on the positive side contributes
// 0.
qe::CSize CGraphSmallBlock::GetOverflowShift()
{
    const int dx = m_pixelX < 0 ? OverflowColumns() - m_x : 0;
    const int dy = m_pixelY < 0 ? OverflowTopRows() - m_y : (m_pixelY == 0 ? OverflowTopRows() : 0);
    return {dx, dy};
}

// The image goes first because it covers the whole window rectangle; the pins and the live value
// are painted over it.
void CGraphSmallBlock::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner)
        return;
    BlitBlockImage(*this, dc, m_pixelX, m_pixelY, m_windowRect.Width(), m_windowRect.Height());
    for (CGraphPin* pin : m_pins)
        pin->Draw(dc, 0);
    ShowLiveValue(dc);
}

// Replaces the value on screen: first the rectangle of the old text is filled with the grid
// background, then the new text is drawn. An empty m_liveValue therefore only erases.
void CGraphSmallBlock::DrawLiveValue(qe::CDC* dc, int weight, qe::COLORREF colour, unsigned format)
{
    if (!dc || !m_owner || !m_font)
        return;
    if (!m_shownValue.empty()) {
        // Measured with the same weight as when it was drawn. Another weight would give another
        // width and leave parts of the old text behind.
        int w = 0, h = 0;
        GetTextExtent(m_shownValue, w, h, weight);
        dc->FillSolidRect(LiveValueRect(m_shownValue, w, h), m_owner->BkgndGridColor());
    }
    if (!m_liveValue.empty()) {
        int w = 0, h = 0;
        GetTextExtent(m_liveValue, w, h, weight);
        // A copy takes the weight, so the owner's font stays as it is. Weight 0 keeps the weight
        // the font already has.
        qe::CFont font = *m_font;
        qe::LOGFONT logFont = font.LogFont();
        if (weight)
            logFont.lfWeight = weight;
        font.CreateFontIndirect(logFont);
        qe::CFont* old = dc->SelectObject(&font);
        const int mode = dc->SetBkMode(qe::TRANSPARENT);
        const qe::COLORREF before = dc->SetTextColor(colour);
        qe::CRect box = LiveValueRect(m_liveValue, w, h);
        dc->DrawText(m_liveValue, &box, format | qe::DT_SINGLELINE);
        dc->SetTextColor(before);
        dc->SetBkMode(mode);
        // The local font must leave the context before it goes out of scope.
        dc->SelectObject(old);
    }
    // Remembers what is now on screen; ShowLiveValue compares against it and the next call erases
    // by it.
    m_shownValue = m_liveValue;
}

// The offset is taken before the base class moves the block, while m_x and m_y still hold the old
// position. Going from (4, 6) to (7, 5) shifts the pin by (3, -1). When the base class refuses the
// move, the pin stays put.
bool CGraphSmallBlock::MoveTo(int x, int y)
{
    const int dx = x - m_x, dy = y - m_y;
    if (!CGraphBlock::MoveTo(x, y))
        return false;
    for (CGraphPin* pin : m_pins)
        pin->SetGridPos(pin->GetGridPos().x + dx, pin->GetGridPos().y + dy);
    return true;
}

// The index is ignored, as the box has one pin; 0 means there is none.
int CGraphSmallBlock::GetPinDirection(int) const
{
    return m_pins.empty() ? 0 : m_pins.front()->GetDirection();
}

// Before Place has set the font only the text is stored, and Place measures it later. After that
// the column count is reset and the box is laid out again.
void CGraphSmallBlock::SetText(const std::wstring& text)
{
    m_text = text;
    if (m_owner && m_font) {
        m_extentCols = 0;
        Relayout(nullptr);
    }
}

// --- CGraphVar ---

CGraphVar::CGraphVar()
{
    m_type = FBDOBJ_VARIABLE;
}

// The direction must be stored before the pin is made, because IsRead() decides on which side the
// pin goes.
bool CGraphVar::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag)
{
    if (!m_owner || !definition) {
        ProgramError(kSource, __LINE__, L"variable box without owner or variable");
        return false;
    }
    if (definition->GetObjType() != PLCOBJ_VAR)
        return false;
    m_text = definition->GetName();
    m_direction = flag;
    m_x = x;
    m_y = y;
    CreatePinsFromDefinition(definition);
    return Place(pane);
}

// The caller must pass a CPlcFBDVariable: the base class checks only for a CPlcFBDElement and the
// static_cast checks nothing. A read variable is written as 1, a written one as 2.
bool CGraphVar::ToPlcObject(CPlcGraphElement* element)
{
    if (!CGraphSmallBlock::ToPlcObject(element))
        return false;
    static_cast<CPlcFBDVariable*>(element)->SetDirection(IsRead() ? 1 : 2);
    return true;
}

// A read variable supplies its value to the network and so has an output; a written one receives a
// value through an input.
void CGraphVar::CreatePinsFromDefinition(CPlcObject*)
{
    MakePin(L"", IsRead() ? PINDIR_OUTPUT : PINDIR_INPUT);
}

// Text, one cell and 10 pixels, up to whole cells; a written variable gets one pixel more. With a
// text of 40 and cells of 16, 66 becomes 80, or 81 for a written one. The pin area is the half box
// height at the wire end: for a height of 18 and a read variable, x from 71 to 80 and y from 7 to
// 11.
void CGraphVar::ComputeGeometry(int cw, int ch)
{
    (void)ch;
    int tw = 0, h = 0;
    GetTextExtent(m_text, tw, h, 0);
    const int width = RoundToCells(tw + cw + 10, cw) + (IsRead() ? 0 : 1);
    const int height = m_charCell.cy + 2;
    m_windowRect = m_bodyRect = qe::CRect(0, 0, width, height);
    const int half = height / 2;
    m_pinArea = IsRead() ? qe::CRect(width - half, half - 2, width, half + 2) : qe::CRect(0, half - 2, half, half + 2);
}

// The grid point is the wire end: the right edge of a read variable, the left edge of a written
// one, with the box centred on the row. Column 10, cells of 16 and a width of 80 put a read
// variable at x = 80 and a written one at 160.
qe::CPoint CGraphVar::ComputePixelPos(int cw, int ch) const
{
    const int top = m_y * ch - m_windowRect.Height() / 2;
    return {IsRead() ? m_x * cw - m_windowRect.Width() : m_x * cw, top};
}

// The value stands on the side away from the wire, two pixels from the box: left of a read
// variable, right of a written one.
qe::CRect CGraphVar::LiveValueRect(const std::wstring&, int width, int) const
{
    const int top = m_pixelY + 1, bottom = m_pixelY + m_windowRect.Height();
    if (IsRead())
        return {m_pixelX - 2 - width, top, m_pixelX - 2, bottom};
    const int left = m_pixelX + m_windowRect.Width() + 2;
    return {left, top, left + width, bottom};
}

// Skips the work while the value equals the one last drawn. The text TRUE or FALSE picks the
// colour, and the alignment keeps the value next to the box.
void CGraphVar::ShowLiveValue(qe::CDC* dc)
{
    if (m_liveValue == m_shownValue || !m_owner)
        return;
    const qe::COLORREF colour = m_liveValue == L"TRUE"    ? m_owner->ActiveColor()
                                : m_liveValue == L"FALSE" ? m_owner->FalseColor()
                                                          : m_owner->LiveDebugValueColor();
    DrawLiveValue(dc, 700, colour, IsRead() ? qe::DT_RIGHT : qe::DT_LEFT);
}

// A read variable ends at its own grid column, since it extends to the left of it.
int CGraphVar::GetRight()
{
    return IsRead() ? m_x : m_x + m_extentCols;
}

void CGraphVar::RenderImage(qe::CDC* screen)
{
    ImageContext image(*this, screen, m_owner, m_windowRect);
    if (!image.dc)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    // Half a cell at the wire end stays in the background colour; the tip of the arrow shape stops
    // there, which leaves room for the pin.
    const int s = cell.cx / 2;
    const int L = m_bodyRect.left, T = m_bodyRect.top, R = m_bodyRect.right, B = m_bodyRect.bottom, H = B - T;
    qe::CRect text = m_bodyRect;
    if (IsRead()) {
        image.Shape({{L, T}, {R - H / 2 - s, T}, {R - s, T + H / 2}, {R - H / 2 - s + 1, B - 1}, {L, B - 1}},
                    FillColour());
        text.left += 4;
        text.right -= 2 * s;
        image.dc->DrawText(m_text, &text, qe::DT_LEFT | qe::DT_VCENTER | qe::DT_SINGLELINE);
    } else {
        image.Shape({{R - 1, T}, {L + H / 2 + s, T}, {L + s, T + H / 2}, {L + H / 2 + s - 1, B - 1}, {R - 1, B - 1}},
                    FillColour());
        text.left += 2 * s;
        text.right -= 4;
        image.dc->DrawText(m_text, &text, qe::DT_RIGHT | qe::DT_VCENTER | qe::DT_SINGLELINE);
    }
}

// --- CGraphExpression ---

CGraphExpression::CGraphExpression()
{
    m_type = FBDOBJ_EXPRESSION;
}

bool CGraphExpression::Create(int x, int y, CGraphPaneIntf* pane, const std::wstring& text)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"expression box without owner");
        return false;
    }
    m_text = text;
    m_x = x;
    m_y = y;
    CreatePinsFromDefinition(nullptr);
    return Place(pane);
}

void CGraphExpression::CreatePinsFromDefinition(CPlcObject*)
{
    MakePin(L"", PINDIR_OUTPUT);
}

// Sized like a read variable, as the wire also leaves on the right.
void CGraphExpression::ComputeGeometry(int cw, int)
{
    int tw = 0, h = 0;
    GetTextExtent(m_text, tw, h, 0);
    const int width = RoundToCells(tw + cw + 10, cw);
    const int height = m_charCell.cy + 2;
    m_windowRect = m_bodyRect = qe::CRect(0, 0, width, height);
    m_pinArea = qe::CRect(width - height / 2, height / 2 - 2, width, height / 2 + 2);
}

qe::CPoint CGraphExpression::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw - m_windowRect.Width(), m_y * ch - m_windowRect.Height() / 2};
}

// Above the box and flush with its right edge. A box at (80, 71) that is 80 wide gives a value of
// 30 by 14 the rectangle from (130, 56) to (160, 70).
qe::CRect CGraphExpression::LiveValueRect(const std::wstring&, int width, int height) const
{
    const int right = m_pixelX + m_windowRect.Width();
    return {right - width, m_pixelY - 1 - height, right, m_pixelY - 1};
}

// The colours are fixed here instead of coming from the owner, and weight 0 keeps the font's own
// weight.
void CGraphExpression::ShowLiveValue(qe::CDC* dc)
{
    if (m_liveValue == m_shownValue)
        return;
    const qe::COLORREF colour = m_liveValue == L"TRUE" ? 0x0000FF : m_liveValue == L"FALSE" ? 0x008400 : 0;
    DrawLiveValue(dc, 0, colour, qe::DT_RIGHT | qe::DT_BOTTOM);
}

void CGraphExpression::RenderImage(qe::CDC* screen)
{
    ImageContext image(*this, screen, m_owner, m_windowRect);
    if (!image.dc)
        return;
    const int s = m_owner->GetGridCellSize().cx / 2;
    image.Shape(RectPoints(m_bodyRect.left, m_bodyRect.top, m_bodyRect.right - s, m_bodyRect.bottom), FillColour());
    qe::CRect text = m_bodyRect;
    text.right -= s;
    image.dc->DrawText(m_text, &text, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
}

// --- CGraphConst ---

CGraphConst::CGraphConst()
{
    m_type = FBDOBJ_CONST;
}

bool CGraphConst::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int)
{
    if (!m_owner || !definition) {
        ProgramError(kSource, __LINE__, L"constant box without owner or literal");
        return false;
    }
    if (definition->GetObjType() != PLCOBJ_VAR)
        return false;
    // A constant is never left without text: an empty name becomes 0, and SetText keeps the same
    // rule.
    m_text = definition->GetName().empty() ? L"0" : definition->GetName();
    m_x = x;
    m_y = y;
    CreatePinsFromDefinition(definition);
    return Place(pane);
}

void CGraphConst::CreatePinsFromDefinition(CPlcObject*)
{
    MakePin(L"", PINDIR_OUTPUT);
}

void CGraphConst::ComputeGeometry(int cw, int)
{
    int tw = 0, h = 0;
    GetTextExtent(m_text, tw, h, 0);
    // At least 50 pixels before rounding, so short literals still get a usable box. With cells of
    // 16, a text of 8 needs 34, is raised to 50 and rounded to 64.
    const int width = RoundToCells(std::max(tw + cw + 10, 50), cw);
    const int height = m_charCell.cy + 2;
    m_windowRect = m_bodyRect = qe::CRect(0, 0, width, height);
    m_pinArea = qe::CRect(width - cw / 2, height / 2 - 2, width, height / 2 + 2);
}

qe::CPoint CGraphConst::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw - m_windowRect.Width(), m_y * ch - m_windowRect.Height() / 2};
}

void CGraphConst::RenderImage(qe::CDC* screen)
{
    ImageContext image(*this, screen, m_owner, m_windowRect);
    if (!image.dc)
        return;
    // Without a pin no strip is kept free for it and the shape takes the whole width.
    const int s = m_pins.empty() ? 0 : m_owner->GetGridCellSize().cx / 2;
    image.Shape(RectPoints(m_bodyRect.left, m_bodyRect.top, m_bodyRect.right - s, m_bodyRect.bottom), FillColour());
    qe::CRect text(m_bodyRect.left + 2, m_bodyRect.top + 1, m_bodyRect.right - 2 * s, m_bodyRect.bottom);
    image.dc->DrawText(m_text, &text, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
}

void CGraphConst::SetText(const std::wstring& text)
{
    CGraphSmallBlock::SetText(text.empty() ? L"0" : text);
}

CGraphConst::~CGraphConst()
{
    // An open edit window goes with the box.
    if (CGraphPaneIntf* pane = m_hitWnd.GetPane(); pane && m_editing)
        pane->CloseInPlaceEdit(this);
}

// Opens or ends the edit. Beginning keeps the text for CancelEdit and shows m_editText in the
// pane; ending fetches the typed text and puts it in the box. Without a pane only the state and
// the texts change.
void CGraphConst::EditInPlace(bool begin)
{
    CGraphPaneIntf* pane = m_hitWnd.GetPane();
    if (begin) {
        // Kept once per edit, so that reopening after a rejected literal does not replace the
        // original text.
        if (!m_savedBefore) {
            m_beforeEdit = m_text;
            m_savedBefore = true;
        }
        // A second begin during an open edit keeps the pending text instead of starting again from
        // the box.
        if (!m_editing)
            m_editText = m_text;
        m_editing = true;
        // Over the box, half a cell narrower than its window.
        if (pane) {
            qe::CRect rect = m_hitWnd.GetRectInPane();
            rect.right = std::max(rect.left + 8, static_cast<int>(rect.right - m_charCell.cx / 2));
            pane->OpenInPlaceEdit(this, rect, m_editText);
        }
        return;
    }
    // When the pane returns no text, m_editText keeps its last value and that is what gets
    // applied.
    if (pane)
        if (std::optional<std::wstring> text = pane->CloseInPlaceEdit(this))
            m_editText = *text;
    if (!m_editing)
        return;
    m_editing = false;
    SetText(m_editText);
    if (pane)
        pane->Invalidate(true);
}

// Shows the pending text in the box without ending the edit; the text kept for CancelEdit is not
// touched.
void CGraphConst::ApplyEditText()
{
    SetText(m_editText);
}

// Ends the edit and checks the result, which works only in this order because the check reads
// m_text. If 5 is changed to 5x and rejected, the edit opens again with 5x, false is returned, and
// CancelEdit can still bring back 5. Without a CheckLiteral every text is accepted.
bool CGraphConst::CommitEdit()
{
    if (!m_savedBefore) {
        m_beforeEdit = m_text;
        m_savedBefore = true;
    }
    EditInPlace(false);
    if (CheckLiteral && !CheckLiteral(this, m_text)) {
        EditInPlace(true);
        return false;
    }
    m_beforeEdit.clear();
    m_savedBefore = false;
    return true;
}

void CGraphConst::CancelEdit()
{
    m_editing = false;
    // The flag decides, not the string, so a cancel without a kept text leaves the box as it is.
    if (m_savedBefore)
        SetText(m_beforeEdit);
    m_beforeEdit.clear();
    m_savedBefore = false;
}

// --- CGraphJmp ---

CGraphJmp::CGraphJmp()
{
    m_type = FBDOBJ_JUMP;
}

bool CGraphJmp::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int)
{
    return CreateFromOperator(x, y, pane, definition, OPT_JMP);
}

// Starts as a plain pin; LoadPinsFromModel can still make it negated afterwards.
void CGraphJmp::CreatePinsFromDefinition(CPlcObject*)
{
    MakePin(L"", PINDIR_INPUT)->SetKind(PINKIND_PLAIN);
}

// Unlike the other one-pin boxes the pixel width is not rounded to cells. The counts are always
// one above the whole cells: with cells of 16 by 16, a box of 76 by 18 gives 5 columns and 2 rows.
void CGraphJmp::ComputeGeometry(int cw, int ch)
{
    int tw = 0, h = 0;
    GetTextExtent(m_text, tw, h, 0);
    const int width = tw + cw + 20;
    const int height = m_charCell.cy + 2;
    m_windowRect = m_bodyRect = qe::CRect(0, 0, width, height);
    // The jump keeps its row count in the extent row.
    m_extentCols = cw ? width / cw + 1 : 0;
    m_extentRow = ch ? height / ch + 1 : 0;
    m_pinArea = qe::CRect(0, height / 2 - 2, cw / 2, height / 2 + 2);
}

qe::CPoint CGraphJmp::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw, m_y * ch - m_windowRect.Height() / 2};
}

void CGraphJmp::RenderImage(qe::CDC* screen)
{
    ImageContext image(*this, screen, m_owner, m_windowRect);
    if (!image.dc)
        return;
    const int L = m_bodyRect.left, T = m_bodyRect.top, R = m_bodyRect.right, B = m_bodyRect.bottom, H = B - T;
    const int M = T + H / 2;
    image.Shape({{R - H / 2 - 1, T}, {L + H / 2 - 4, T}, {L + H - 4, M}, {L + H / 2 - 3, B - 1}, {R - H / 2, B - 1},
                 {R - 1, M}},
                FillColour());
    // Line from the notch in the left side back towards the wire end. With a height of 18 it runs
    // from x = 14 to x = 5.
    image.dc->MoveTo(L + H - 4, M);
    image.dc->LineTo(L + H - 4 - H / 2, M);
    qe::CRect text = m_bodyRect;
    image.dc->DrawText(m_text, &text, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
}

// --- CGraphLabel ---

CGraphLabel::CGraphLabel()
{
    m_type = GRAPHOBJ_LABEL;
}

// Does not use Place: a label has no pin, and its pixel position is the corner of the network
// whatever its grid position.
bool CGraphLabel::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"label without owner");
        return false;
    }
    // The engine places the network's own label without an object; a label object gives its name.
    if (definition && definition->GetObjType() != PLCOBJ_LABEL)
        return false;
    m_font = m_owner->GetFont();
    if (!m_font)
        return false;
    m_x = x;
    m_y = y;
    if (definition)
        m_text = definition->GetName();
    const qe::CSize cell = m_owner->GetGridCellSize();
    MeasureCharCell();
    ComputeGeometry(cell.cx, cell.cy);
    SetPixelPos(0, 0);
    if (pane)
        CreateHitWindow(pane);
    return true;
}

// Only the grid position changes. False means the label was already there.
bool CGraphLabel::MoveTo(int x, int y)
{
    if (x == m_x && y == m_y)
        return false;
    m_x = x;
    m_y = y;
    SetPixelPos(0, 0);
    return true;
}

// The stored text ends in exactly one added colon at most: Loop becomes Loop: and Loop: stays. The
// network's label is kept in step, and an empty text clears it.
void CGraphLabel::SetText(const std::wstring& text)
{
    m_text = text;
    if (!m_text.empty() && m_text.back() != L':')
        m_text += L':';
    if (m_network)
        m_network->SetLabel(m_text);
    if (m_owner && m_font)
        Relayout(nullptr);
}

// One cell wide whatever the text, since Draw works out its own text rectangle.
void CGraphLabel::ComputeGeometry(int cw, int)
{
    m_windowRect = m_bodyRect = qe::CRect(0, 0, cw, m_charCell.cy + 2);
}

// Nothing to render, as Draw paints the text straight into the target context.
void CGraphLabel::RenderImage(qe::CDC*) {}

void CGraphLabel::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner || m_text.empty())
        return;
    // CreateAt stores the name as it is, so the colon may still be missing here. It is added to a
    // copy only.
    std::wstring text = m_text;
    if (text.back() != L':')
        text += L':';
    int w = 0, h = 0;
    GetTextExtent(text, w, h, 0);
    qe::CRect box(m_x + 5, 0, m_x + w + 15, m_charCell.cy + 2);
    const int mode = dc->SetBkMode(qe::TRANSPARENT);
    const qe::COLORREF colour = dc->SetTextColor(m_owner->NetworkTextColor());
    qe::CFont* old = m_font ? dc->SelectObject(const_cast<qe::CFont*>(m_font)) : nullptr;
    dc->DrawText(text, &box, qe::DT_LEFT | qe::DT_SINGLELINE);
    if (m_font)
        dc->SelectObject(old);
    dc->SetTextColor(colour);
    dc->SetBkMode(mode);
}

// --- CGraphReturn ---

CGraphReturn::CGraphReturn()
{
    m_type = FBDOBJ_RETURN;
}

bool CGraphReturn::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int)
{
    return CreateFromOperator(x, y, pane, definition, OPT_RET);
}

void CGraphReturn::CreatePinsFromDefinition(CPlcObject*)
{
    MakePin(L"", PINDIR_INPUT);
}

// The first layout rounds the width up and keeps it in cells; later ones reuse that count. A text
// of 40 with cells of 16 gives 76, so 80 pixels or 5 cells; if the cells then grow to 20, the box
// becomes 100 wide. A cell width of 0 leaves the count unset.
void CGraphReturn::ComputeGeometry(int cw, int)
{
    int tw = 0, h = 0;
    GetTextExtent(m_text, tw, h, 0);
    const int height = m_charCell.cy + 2;
    int right = tw + cw + 20;
    if (m_widthCells != 0) {
        right = m_widthCells * cw;
    } else if (cw > 0) {
        right = (right + cw - 1) / cw * cw;
        m_widthCells = right / cw;
        m_extentRow = m_y;
    }
    m_extentCols = m_widthCells;
    m_windowRect = m_bodyRect = qe::CRect(0, 0, right, height);
    m_pinArea = qe::CRect(0, height / 2 - 2, cw / 2, height / 2 + 2);
}

qe::CPoint CGraphReturn::ComputePixelPos(int cw, int ch) const
{
    return {m_x * cw, m_y * ch - m_windowRect.Height() / 2};
}

void CGraphReturn::RenderImage(qe::CDC* screen)
{
    ImageContext image(*this, screen, m_owner, m_windowRect);
    if (!image.dc)
        return;
    const int L = m_bodyRect.left, T = m_bodyRect.top, R = m_bodyRect.right, B = m_bodyRect.bottom, h = B - T;
    image.Shape({{R - h / 2, T}, {L + h + 3, T}, {L + h / 2 + 3, T + h / 2}, {L + h + 2, B - 1}, {R - h / 2 + 1, B - 1},
                 {R, T + h / 2}},
                FillColour());
    qe::CRect text(L + h + 3, T, R - h / 2 + 1, B - 1);
    image.dc->DrawText(m_text, &text, qe::DT_CENTER | qe::DT_VCENTER);
}

// --- CGraphComment ---

CGraphComment::CGraphComment()
{
    m_type = FBDOBJ_COMMENT;
}

// Does its own layout instead of calling Place. The text must be split into lines before
// ComputeGeometry, which measures them one by one.
bool CGraphComment::CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!m_owner || !model) {
        ProgramError("GraphComment", __LINE__, L"comment loaded without owner or element");
        return false;
    }
    if (model->GetType() != FBDOBJ_COMMENT)
        return false;
    m_identity = model->GetIdentity();
    const GraphRefParts id = SplitBlockRef(m_identity);
    m_number = static_cast<int>(std::wcstol(id.tail.c_str(), nullptr, 10));
    SetText(model->GetText());
    m_x = model->GetX() + m_originX;
    m_y = model->GetY() + m_originY;
    m_font = m_owner->GetFont();
    if (!m_font)
        return false;
    const qe::CSize cell = m_owner->GetGridCellSize();
    MeasureCharCell();
    ComputeGeometry(cell.cx, cell.cy);
    // The top left corner lies on the grid point, whereas the one-pin boxes are centred on their
    // row.
    SetPixelPos(m_x * cell.cx, m_y * cell.cy);
    InvalidateImage();
    if (pane)
        CreateHitWindow(pane);
    return true;
}

bool CGraphComment::ToPlcObject(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model) {
        ProgramError("GraphComment", __LINE__, L"comment written without element");
        return false;
    }
    model->SetValid(IsValid());
    model->SetText(GetTextLF());
    // The identity read from the model goes back unchanged; one is built from type and number only
    // when none was loaded.
    model->SetIdentity(m_identity.empty() ? GraphElementIdentity(m_type, {}, m_number) : m_identity);
    model->SetPosition(m_x - m_originX, m_y - m_originY);
    return true;
}

int CGraphComment::GetRight()
{
    return m_owner ? m_x + m_widthCells : m_x;
}

// Drops double quotes, splits the text into lines and removes empty lines at the end. The lines a,
// empty, b, empty are kept as a, empty, b. m_text is joined again from the lines, so both always
// agree.
void CGraphComment::SetText(const std::wstring& text)
{
    std::wstring plain;
    plain.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'"')
            plain += c;
    CSourceText source;
    source.Open(plain);
    m_lines.clear();
    std::wstring line;
    for (int n = 0; source.GetLine(n, line); ++n)
        m_lines.push_back(line);
    source.Close();
    while (!m_lines.empty() && m_lines.back().empty())
        m_lines.pop_back();
    m_text = GetTextLF();
    // While the comment is being created there is no hit window yet, and CreateFromModel does the
    // layout itself.
    if (m_owner && m_font && m_hitWnd.IsCreated())
        Relayout(nullptr);
}

// The break goes before every line but the first, so the text never ends in an added one.
std::wstring CGraphComment::GetTextLF() const
{
    std::wstring text;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        text += (i ? L"\n" : L"") + m_lines[i];
    return text;
}

std::wstring CGraphComment::GetTextCRLF() const
{
    std::wstring text;
    for (std::size_t i = 0; i < m_lines.size(); ++i)
        text += (i ? L"\r\n" : L"") + m_lines[i];
    return text;
}

// Counts characters, not pixels; 0 without lines.
int CGraphComment::GetLongestLineLength() const
{
    std::size_t longest = 0;
    for (const std::wstring& line : m_lines)
        longest = std::max(longest, line.size());
    return static_cast<int>(longest);
}

// A limit of 0 or less means no limit. Ten lines with a limit of 4 show 4, three lines show 3.
int CGraphComment::ShownLines() const
{
    const int count = static_cast<int>(m_lines.size());
    return m_maxLines > 0 && m_maxLines < count ? m_maxLines : count;
}

void CGraphComment::ComputeGeometry(int cw, int)
{
    const int chH = m_charCell.cy;
    int widest = 0;
    // Every line is measured, including those beyond the line limit, so the width does not depend
    // on how many are shown.
    for (const std::wstring& line : m_lines) {
        int w = 0, h = 0;
        GetTextExtent(line, w, h, 0);
        widest = std::max(widest, w);
    }
    const int n = ShownLines();
    int w = 0;
    int top = 0;
    if (m_owner && m_owner->GetEditorKind() == GRAPHEDITOR_LD2) {
        // In LD2 a fixed width is the width; elsewhere it only caps it. With cells of 16, a widest
        // line of 100 and 10 fixed cells, LD2 gives 160 and the others 130; with 6 fixed cells
        // both give 96.
        w = m_fixedWidth ? m_fixedWidth * cw : widest + 20;
    } else {
        w = widest + 30;
        if (m_fixedWidth && m_fixedWidth * cw < w)
            w = m_fixedWidth * cw;
    }
    // One line height more than the shown lines leaves room for the top offset used in
    // RenderImage. Three lines of 16 give 64, and an empty comment is still one line high.
    m_bodyRect = qe::CRect(0, top, w, chH * (n + 1) + top);
    m_windowRect = qe::CRect(0, 0, w, chH * (n + 1) + top);
    // Only whole cells count: 130 pixels with cells of 16 are 8 columns.
    m_widthCells = cw ? static_cast<int>(std::trunc(double(w) / cw)) : 0;
    m_extentCols = m_widthCells;
    m_extentRow = m_y;
}

void CGraphComment::Draw(qe::CDC* dc, int)
{
    BlitBlockImage(*this, dc, m_pixelX + m_bodyRect.left, m_pixelY + m_bodyRect.top, m_bodyRect.Width(),
                   m_bodyRect.Height());
}

void CGraphComment::RenderImage(qe::CDC* screen)
{
    if (!m_owner || !screen)
        return;
    ImageContext image(*this, screen, m_owner, m_windowRect);
    if (!image.dc)
        return;
    const bool selected = IsSelected();
    // Paints over the background from ImageContext, because a selected comment is tinted as a
    // whole.
    image.dc->FillSolidRect(qe::CRect(0, 0, m_windowRect.Width(), m_windowRect.Height()),
                            selected ? m_owner->TintColor(m_owner->ObjectColor()) : m_owner->BkgndGridColor());
    image.dc->SetTextColor(selected ? m_owner->SelTextColor() : m_owner->CommentColor());
    const int chH = m_charCell.cy;
    const bool ld2 = m_owner->GetEditorKind() == GRAPHEDITOR_LD2;
    // The side margins are half of what ComputeGeometry adds to the widest line, 20 or 30 pixels.
    // A line of 100 in LD2 thus gets a box of 120 and a row from 10 to 110, an exact fit unless a
    // fixed width narrows it.
    const int m = ld2 ? 10 : 15, t = ld2 ? 2 : 5;
    for (int i = 0; i < ShownLines(); ++i) {
        qe::CRect row(m, i * chH + t, m_bodyRect.Width() - m, i * chH + t + chH);
        image.dc->DrawText(m_lines[static_cast<std::size_t>(i)], &row,
                           ld2 ? qe::DT_SINGLELINE | qe::DT_VCENTER | qe::DT_END_ELLIPSIS
                               : qe::DT_VCENTER);
    }
}
