// Contacts, coils and power rails of LD networks (LDElements.h).
#include "Dravonix/graph/LDElements.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

void FillModelPin(CPlcFBDPin* model, CGraphPin* pin);

namespace {
// Source name the rail passes to ProgramError, where contacts and coils pass m_source.
constexpr const char* kRailSource = "GraphPwrRail";

// The number an identity text carries ("CN:2" -> 2, "7" -> 7).
int NumberOfIdentity(const std::wstring& identity)
{
    const GraphRefParts id = SplitBlockRef(identity);
    // Text without leading digits converts to 0, so an identity that carries no number loads as
    // element number 0.
    return static_cast<int>(std::wcstol((id.split ? id.tail : identity).c_str(), nullptr, 10));
}

// The part of a pin identity after its first "." ("CN:2.I" -> "I").
std::wstring PinPart(const std::wstring& identity)
{
    const auto dot = identity.find(L'.');
    // Cuts at the first dot, so "CN:2.A.B" gives "A.B"; an identity without a dot is returned
    // whole.
    return dot == std::wstring::npos ? identity : identity.substr(dot + 1);
}

// Half an ellipse in the box as a polyline: the left half (left) or the right half.
void HalfEllipse(qe::CDC* dc, const qe::CRect& box, bool left)
{
    // The centre and radii are doubles so that a box of odd size keeps its half pixel until each
    // point is rounded.
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double rx = (box.right - box.left) / 2.0, ry = (box.bottom - box.top) / 2.0;
    std::vector<qe::CPoint> points;
    constexpr int kSteps = 16;
    constexpr double kPi = 3.14159265358979323846;
    for (int i = 0; i <= kSteps; ++i) {
        const double a = kPi / 2 + kPi * i / kSteps; // top middle, counterclockwise to the bottom middle
        // For a box (0, 0, 10, 20) the left half runs through (5, 0) at step 0, (0, 10) at step 8
        // and (5, 20) at step 16. The right half mirrors x about the centre and passes (10, 10)
        // instead.
        const double x = left ? cx + rx * std::cos(a) : cx - rx * std::cos(a);
        points.emplace_back(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(cy - ry * std::sin(a))));
    }
    dc->Polyline(points.data(), static_cast<int>(points.size()));
}
} // namespace

const wchar_t* LDKindName(int kind)
{
    // The names end up in GetKindText. A kind outside the list reads as "NORMAL", the same as a
    // plain element.
    switch (kind) {
    case LDKIND_NEGATED:
        return L"CLOSED";
    case LDKIND_POSITIVE:
        return L"POSITIVE";
    case LDKIND_NEGATIVE:
        return L"NEGATIVE";
    case LDKIND_RESET:
        return L"RESET";
    case LDKIND_SET:
        return L"SET";
    default:
        return L"NORMAL";
    }
}

// --- CLDElement ---

bool CLDElement::Create(CGraphPaneIntf* pane, const std::wstring& name, int x, int y, int number, int kind)
{
    // The engine interface must be set before any of the create methods run: font, cell size,
    // device context and colours all come from it.
    if (!m_owner) {
        ProgramError(m_source, __LINE__, L"element created without engine interface");
        return false;
    }
    // The placeholder becomes the element's real text, so ToPlcObject writes "?" to the model too.
    m_text = name.empty() ? L"?" : name;
    m_number = number;
    m_kind = kind;
    m_x = x;
    m_y = y;
    m_font = m_owner->GetFont();
    if (!m_font)
        return false;
    const qe::CSize cell = m_owner->GetGridCellSize();
    // The order matters: ComputeGeometry takes its height from the character cell, PlaceInPixels
    // centres the body that ComputeGeometry built, and the name band is laid over the resulting
    // pixel position.
    MeasureCharCell();
    ComputeGeometry(cell.cx, cell.cy);
    PlaceInPixels(cell.cx, cell.cy);
    PlaceNameBand();
    // Without a device context the element still counts as created. Draw then skips the symbol's
    // picture but paints the name and the pins.
    if (qe::CDC* dc = m_owner->GetDC()) {
        m_image.DeleteObject();
        RenderImage(dc);
        m_owner->ReleaseDC(dc);
    }
    // An element created without a pane has no hit window, and IsScreenPointInBody answers false
    // for it.
    if (pane)
        CreateHitWindow(pane);
    return true;
}

// Places a new element for a variable; other definitions are refused. The flag becomes the
// element's kind and the number starts at 0. Pins follow Create because their grid points derive
// from the position it stores.
bool CLDElement::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int flag)
{
    if (!definition || definition->GetObjType() != PLCOBJ_VAR)
        return false;
    if (!Create(pane, definition->GetName(), x, y, 0, flag))
        return false;
    CreatePinsFromDefinition(definition);
    return true;
}

// The type comparison lets a contact load from a contact record and not from a coil's, since both
// records share the base class CPlcFBDElement.
bool CLDElement::CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int flag)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model || model->GetType() != m_type)
        return false;
    if (!Create(pane, model->GetText(), model->GetX() - m_originX, model->GetY() - m_originY,
                NumberOfIdentity(model->GetIdentity()), flag))
        return false;
    LoadPinsFromModel(element);
    return true;
}

// Rebuilds the two pins from the model. A record of another type leaves the present pins alone;
// otherwise they are deleted, which also detaches their wires, so wires have to be bound after
// this call.
void CLDElement::LoadPinsFromModel(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model || model->GetType() != m_type)
        return;
    for (CGraphPin* pin : m_pins)
        delete pin;
    m_pins.clear();
    auto make = [&](const CPlcObjList& records, int direction, int x, const wchar_t* fallback) {
        // Just the first record of a direction counts. With no record the pin is still made, plain
        // and with the fallback name, so the element ends up with one input and one output.
        const auto* record = records.IsEmpty() ? nullptr : static_cast<const CPlcFBDPin*>(records[0]);
        auto* pin = new CGraphPin;
        pin->SetDirection(direction);
        // The editor's own pins are "I" and "O"; bodies written elsewhere may name them otherwise.
        pin->SetName(record && !record->GetPinName().empty() ? record->GetPinName() : fallback);
        pin->SetKind(record && record->IsNegated() ? PINKIND_NEGATED : PINKIND_PLAIN);
        // The pin joins the block before it is placed, because SetGridPos computes the hot
        // rectangle from the block's window position.
        AddPin(pin);
        pin->SetGridPos(x, m_y);
    };
    make(model->GetInputs(), PINDIR_INPUT, m_x, L"I");
    // The output lies two columns to the right, matching the window width of two cells in
    // ComputeGeometry: an element at column 5 has its pins at columns 5 and 7.
    make(model->GetOutputs(), PINDIR_OUTPUT, m_x + 2, L"O");
}

// The definition is not consulted: whatever the variable's type, the element gets a plain "I" and
// a plain "O", with the same columns as LoadPinsFromModel uses.
void CLDElement::CreatePinsFromDefinition(CPlcObject*)
{
    for (CGraphPin* pin : m_pins)
        delete pin;
    m_pins.clear();
    for (int direction : {PINDIR_INPUT, PINDIR_OUTPUT}) {
        auto* pin = new CGraphPin;
        pin->SetDirection(direction);
        pin->SetName(direction == PINDIR_INPUT ? L"I" : L"O");
        AddPin(pin);
        pin->SetGridPos(direction == PINDIR_INPUT ? m_x : m_x + 2, m_y);
    }
}

bool CLDElement::ToPlcObject(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcFBDElement*>(element);
    if (!model) {
        ProgramError(m_source, __LINE__, L"element written without model object");
        return false;
    }
    model->SetIdentity(GraphElementIdentity(m_type, {}, m_number));
    model->SetValid(!HasError());
    model->SetPosition(m_x - m_originX, m_y - m_originY);
    model->SetText(m_text);
    // The kind is not part of the common base record, so it goes through whichever of the two
    // concrete types matches.
    if (auto* contact = dynamic_cast<CPlcLDContact*>(model))
        contact->SetKind(m_kind);
    else if (auto* coil = dynamic_cast<CPlcLDCoil*>(model))
        coil->SetKind(m_kind);
    for (CGraphPin* pin : m_pins) {
        const std::wstring name = PinPart(pin->GetIdentity());
        // A pin named "I" is written as an input even if its own direction says otherwise; other
        // names follow the pin's direction.
        const FBDPinDirection direction = name == L"I" || pin->GetDirection() == PINDIR_INPUT
                                              ? FBDPinDirection::Input
                                              : FBDPinDirection::Output;
        CPlcFBDPin* out = model->AddPin(direction, name);
        FillModelPin(out, pin);
        out->SetOwnerElement(model);
    }
    return true;
}

void CLDElement::SetText(const std::wstring& text)
{
    // The name band's width depends on the text, hence the new layout. Before Create has supplied
    // a font the text is merely stored.
    m_text = text;
    if (m_owner && m_font)
        Relayout(nullptr);
}

std::wstring CLDElement::GetPinName(int index) const
{
    const CGraphPin* pin = GetPin(index);
    return pin ? pin->GetName() : std::wstring();
}

bool CLDElement::IsScreenPointInBody(qe::CPoint screen) const
{
    if (!m_hitWnd.IsCreated())
        return false;
    // m_bodyRect is relative to the block's window, so the screen point is converted first. A
    // point inside the window but beside the symbol gives false.
    return m_bodyRect.PtInRect(m_hitWnd.ScreenToBlock(screen));
}

// Returns true when the position changed. The rendered image is kept, since it is drawn in its own
// coordinates and does not depend on where the element stands.
bool CLDElement::MoveTo(int x, int y)
{
    if (x == m_x && y == m_y)
        return false;
    if (!m_owner) {
        ProgramError(m_source, __LINE__, L"element moved without engine interface");
        return false;
    }
    const int dx = x - m_x, dy = y - m_y;
    m_x = x;
    m_y = y;
    const qe::CSize cell = m_owner->GetGridCellSize();
    PlaceInPixels(cell.cx, cell.cy);
    PlaceNameBand();
    // Pins shift by the same distance instead of being placed anew, which keeps their offsets and
    // also recomputes their hot rectangles.
    for (CGraphPin* pin : m_pins)
        pin->SetGridPos(pin->GetGridPos().x + dx, pin->GetGridPos().y + dy);
    return true;
}

// Repeats the measuring steps of Create for the current font and cell size. It also renders the
// image again, so it brings changed colours, kind or selection into the symbol. The network
// argument is not used.
void CLDElement::Relayout(CNetworkWnd*)
{
    if (!m_owner) {
        ProgramError(m_source, __LINE__, L"element laid out without engine interface");
        return;
    }
    m_font = m_owner->GetFont();
    if (!m_font) {
        ProgramError(m_source, __LINE__, L"element laid out without font");
        return;
    }
    const qe::CSize cell = m_owner->GetGridCellSize();
    MeasureCharCell();
    ComputeGeometry(cell.cx, cell.cy);
    if (qe::CDC* dc = m_owner->GetDC()) {
        m_image.DeleteObject();
        RenderImage(dc);
        m_owner->ReleaseDC(dc);
    }
    PlaceInPixels(cell.cx, cell.cy);
    PlaceNameBand();
    // The pins' hot rectangles follow the cell size.
    for (CGraphPin* pin : m_pins)
        pin->SetGridPos(pin->GetGridPos().x, pin->GetGridPos().y);
}

// The body is as wide as twice half the text height plus the margins, centred in a window of two
// cells. With cell width 20, text height 16 and margin 0, the window is 0 to 40 and the body 12 to
// 28.
void CLDElement::ComputeGeometry(int cw, int)
{
    const int height = m_charCell.cy;
    m_windowRect = qe::CRect(0, 0, 2 * cw, height);
    const int hh = height / 2;
    m_bodyRect = m_windowRect;
    m_bodyRect.left = cw - hh - BodyMargin();
    m_bodyRect.right = cw + hh + BodyMargin();
    m_extentCols = 2;
    m_extentRow = m_y;
}

qe::CPoint CLDElement::ComputePixelPos(int cw, int ch) const
{
    // Puts the middle of the symbol on its grid row, where the pins and wires lie. Row 3 with cell
    // height 20 and body height 16 gives 60 - 8 = 52.
    const int half = (m_bodyRect.bottom - m_bodyRect.top) / 2;
    return {m_x * cw, static_cast<int>(std::trunc(double(m_y) * ch - double(half)))};
}

void CLDElement::PlaceInPixels(int cw, int ch)
{
    const qe::CPoint pixel = ComputePixelPos(cw, ch);
    SetPixelPos(pixel.x, pixel.y);
    m_extentCols = 2;
    m_extentRow = m_y;
}

// The band sits directly on top of the body and has the same height. A name wider than the body
// widens it evenly: text 50 over a body of 16 adds 17 + 10 on each side, giving 70. Without a font
// the text width stays 0 and the band keeps the body's width.
qe::CRect CLDElement::ComputeNameBand() const
{
    int tw = 0, th = 0;
    if (m_font && m_owner)
        GetTextExtent(m_text, tw, th, 0);
    const int bodyHeight = m_bodyRect.Height();
    qe::CRect band(m_pixelX + m_bodyRect.left, m_pixelY - bodyHeight, m_pixelX + m_bodyRect.right, m_pixelY);
    if (tw > band.Width()) {
        const int e = (tw - band.Width()) / 2;
        band.left -= e + 10;
        band.right += e + 10;
    }
    return band;
}

void CLDElement::PlaceNameBand()
{
    m_nameBand = ComputeNameBand();
}

// Other kinds have no letter here: negation is shown as a slash by DrawSymbol, and the coil adds
// its own letters in its override.
const wchar_t* CLDElement::KindLetter() const
{
    switch (m_kind) {
    case LDKIND_POSITIVE:
        return L"P";
    case LDKIND_NEGATIVE:
        return L"N";
    default:
        return L"";
    }
}

std::wstring CLDElement::GetKindText() const
{
    return std::wstring(L"Type: ") + LDKindName(m_kind);
}

// Paints the symbol into a bitmap the size of the body, with its origin at (0, 0). Live mark and
// selection colours are fixed at this moment, so a change of state reaches the symbol when the
// image is rendered again.
void CLDElement::RenderImage(qe::CDC* screen)
{
    if (!screen || !m_owner)
        return;
    const int w = m_bodyRect.Width(), h = m_bodyRect.Height();
    if (w <= 0 || h <= 0 || !m_image.CreateCompatibleBitmap(*screen, w, h))
        return;
    std::unique_ptr<qe::CDC> dc = screen->CreateCompatibleDC();
    dc->SelectObject(&m_image);
    // A selected element keeps its symbol on the grid's background, drawn in the selection's colour, with a
    // frame around it (Draw): a filled box hid the symbol the user had just picked.
    const std::uint32_t fill = HasError()       ? m_owner->ErrorColor()
                               : GetLiveMarkA() ? m_owner->LightActiveColor()
                                                : m_owner->BkgndGridColor();
    dc->FillSolidRect(qe::CRect(0, 0, w, h), fill);
    const std::uint32_t ink = HasError()     ? m_owner->ErrorColor()
                              : IsSelected() ? m_owner->SelConnectionColor()
                                             : m_owner->ObjectLDColor();
    qe::CPen pen(qe::PS_SOLID, 1, ink);
    qe::CPen* oldPen = dc->SelectObject(&pen);
    qe::CFont* oldFont = m_font ? dc->SelectObject(const_cast<qe::CFont*>(m_font)) : nullptr;
    dc->SetBkMode(qe::TRANSPARENT);
    dc->SetTextColor(m_owner->NetworkTextColor());
    DrawSymbol(dc.get(), qe::CRect(0, 0, w, h), false);
    // The pen is local, so it has to leave the context before it is destroyed. The bitmap is
    // released as well, because GDI allows a bitmap in one device context at a time and Draw
    // selects it into another.
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
    dc->SelectObject(static_cast<qe::CBitmap*>(nullptr));
}

void CLDElement::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner)
        return;
    if (m_image.IsCreated()) {
        std::unique_ptr<qe::CDC> memory = dc->CreateCompatibleDC();
        memory->SelectObject(&m_image);
        dc->BitBlt(m_pixelX + m_bodyRect.left, m_pixelY + m_bodyRect.top, m_bodyRect.Width(), m_bodyRect.Height(),
                   memory.get(), 0, 0, qe::SRCCOPY);
        memory->SelectObject(static_cast<qe::CBitmap*>(nullptr));
    }
    // Comes after the picture is copied, because the frame's top and bottom edges run over the
    // body and would be covered.
    if (IsSelected())
        DrawSelectionFrame(dc);
    qe::CFont* oldFont = m_font ? dc->SelectObject(const_cast<qe::CFont*>(m_font)) : nullptr;
    // Opaque text on the grid's background colour blanks out whatever lies behind the name. The
    // previous mode and colours are put back before the pins draw.
    const int mode = dc->SetBkMode(qe::OPAQUE);
    const qe::COLORREF bk = dc->SetBkColor(m_owner->BkgndGridColor());
    const qe::COLORREF text = dc->SetTextColor(m_owner->NetworkTextColor());
    qe::CRect band = m_nameBand;
    dc->DrawText(m_text, &band, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
    dc->SetTextColor(text);
    dc->SetBkColor(bk);
    dc->SetBkMode(mode);
    dc->SelectObject(oldFont);
    for (CGraphPin* pin : m_pins) {
        // The engine interface is handed on just before drawing, so pins added without one can
        // still draw.
        pin->SetOwner(m_owner);
        pin->Draw(dc, 0);
    }
}

void CLDElement::DrawSelectionFrame(qe::CDC* dc) const
{
    // Three pixels clear of the symbol on either side, within the element's window (the wires end at its edges).
    const qe::CRect frame(m_pixelX + std::max(m_windowRect.left, m_bodyRect.left - 3), m_pixelY + m_bodyRect.top,
                          m_pixelX + std::min(m_windowRect.right, m_bodyRect.right + 3), m_pixelY + m_bodyRect.bottom);
    // A body from 12 to 28 in a window of 40 gets a frame from 9 to 31. In a window of 20 with the
    // body from 2 to 18, the frame stops at 0 and 20.
    dc->FrameRect(frame, qe::CBrush(m_owner->SelConnectionColor()));
}

// Draws straight from grid coordinates and the current cell size, without the screen image or the
// stored pixel rectangles. DrawSymbol gets its print flag, which selects proportional instead of
// fixed pixel insets.
void CLDElement::DrawForPrint(qe::CDC* dc, int)
{
    if (!dc || !m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int cw = cell.cx, ch = cell.cy;
    // The box is one cell in size, centred in the two columns: at column 3, row 2 with cells of 20
    // it spans 70 to 90 across and 30 to 50 down.
    const qe::CRect box(m_x * cw + cw / 2, m_y * ch - ch / 2, m_x * cw + static_cast<int>(1.5 * cw),
                        m_y * ch + ch / 2);
    qe::CPen pen(qe::PS_SOLID, 1, m_owner->ObjectLDColor());
    qe::CPen* oldPen = dc->SelectObject(&pen);
    // The name in the diagram's own font, as high as the networks' numbers and the blocks' texts on paper.
    const qe::CFont* base = m_owner->GetFont();
    qe::CFont* oldFont = base ? dc->SelectObject(const_cast<qe::CFont*>(base)) : nullptr;
    dc->SetBkMode(qe::TRANSPARENT);
    DrawSymbol(dc, box, true);
    const qe::CSize extent = dc->GetTextExtent(m_text);
    // The name centred on the box's top edge: half a cell above the symbol's middle, which leaves it clear of
    // the symbol and of an element on the row above (a parallel branch's contact one row down).
    qe::CRect name = box;
    name.OffsetRect(0, -box.Height() / 2);
    if (extent.cx > name.Width()) {
        const int e = (extent.cx - name.Width()) / 2;
        name.left -= e;
        name.right += e;
    }
    dc->DrawText(m_text, &name, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
    dc->SelectObject(oldFont);
    dc->SelectObject(oldPen);
    for (CGraphPin* pin : m_pins)
        pin->Draw(dc, 0);
}

// --- CGraphContact ---

CGraphContact::CGraphContact()
{
    m_type = FBDOBJ_CONTACT;
    m_source = "GraphContact";
}

void CGraphContact::NextKind()
{
    // Steps through the contact kinds, which must be consecutive numbers from normal to negative.
    // The last kind, a higher one or a negative number goes back to normal.
    m_kind = m_kind >= LDKIND_NEGATIVE || m_kind < 0 ? LDKIND_NORMAL : m_kind + 1;
}

int CGraphContact::GetRight()
{
    // Answers in grid columns. A name reaching past the window adds the whole cells it covers:
    // with cell width 20, an overhang of 40 pixels adds 2 columns and one of 15 adds none.
    const int right = m_pixelX + m_windowRect.Width();
    const qe::CRect band = ComputeNameBand();
    const qe::CSize cell = m_owner ? m_owner->GetGridCellSize() : qe::CSize(0, 0);
    if (band.right <= right || cell.cx <= 0)
        return m_x + 2;
    return m_x + 2 + (band.right - right) / cell.cx;
}

void CGraphContact::DrawSymbol(qe::CDC* dc, const qe::CRect& b, bool print) const
{
    // On paper the bars are shortened at both ends: a box 20 high gives k = 6, leaving bars 8
    // high. On screen they fill the image.
    const int k = print ? static_cast<int>(0.6 * (b.Height() / 2)) : 0;
    const int top = b.top + k, bottom = b.bottom - k;
    // The image is exactly as wide as the body, so its last visible column is right - 1; a bar at
    // b.right would fall outside the picture.
    const int right = print ? b.right : b.right - 1;
    dc->MoveTo(b.left, top);
    dc->LineTo(b.left, bottom);
    dc->MoveTo(right, top);
    dc->LineTo(right, bottom);
    if (m_kind == LDKIND_NEGATED) {
        const int inset = print ? static_cast<int>(0.4 * (b.Width() / 2)) : 3;
        dc->MoveTo(b.right - inset, top);
        dc->LineTo(b.left + inset, bottom);
    }
    if (const wchar_t* letter = KindLetter(); *letter) {
        qe::CRect box = b;
        dc->DrawText(letter, &box, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
    }
}

// --- CGraphCoil ---

CGraphCoil::CGraphCoil()
{
    m_type = FBDOBJ_COIL;
    m_source = "GraphCoil";
}

void CGraphCoil::NextKind()
{
    // Same cycle as the contact's, but running on to the set kind, so these constants must be
    // consecutive as well.
    m_kind = m_kind >= LDKIND_SET || m_kind < 0 ? LDKIND_NORMAL : m_kind + 1;
}

const wchar_t* CGraphCoil::KindLetter() const
{
    // Adds the two letters a contact does not have and leaves the edge kinds to the base class.
    switch (m_kind) {
    case LDKIND_RESET:
        return L"R";
    case LDKIND_SET:
        return L"S";
    default:
        return CLDElement::KindLetter();
    }
}

void CGraphCoil::DrawSymbol(qe::CDC* dc, const qe::CRect& b, bool print) const
{
    const int k = print ? static_cast<int>(0.6 * (b.Height() / 2)) : 0;
    const int top = b.top + k, bottom = b.bottom - k;
    const int hw = b.Height() / 2;
    // On the screen the image's last column and row are the box's edges (the points stay inside the picture).
    const int right = print ? b.right : b.right - 1;
    const int low = print ? bottom : bottom - 1;
    // Each arc is half of an ellipse about hw wide, so it takes up roughly a quarter of the height
    // and leaves the middle free for the letter. With height 16, hw is 8 and the left arc lies
    // between x = 0 and 5.
    HalfEllipse(dc, qe::CRect(b.left, top, b.left + hw + 1, low), true);
    HalfEllipse(dc, qe::CRect(right - hw, top, right, low), false);
    if (m_kind == LDKIND_NEGATED) {
        const int inset = print ? static_cast<int>(0.4 * (b.Width() / 2)) : 3;
        dc->MoveTo(b.right - inset, top);
        dc->LineTo(b.left + inset, bottom);
    }
    if (const wchar_t* letter = KindLetter(); *letter) {
        qe::CRect box = b;
        dc->DrawText(letter, &box, qe::DT_CENTER | qe::DT_VCENTER | qe::DT_SINGLELINE);
    }
}

// --- CGraphPwrRail ---

CGraphPwrRail::CGraphPwrRail()
{
    m_type = FBDOBJ_POWERRAIL;
}

void CGraphPwrRail::TakeHeight()
{
    if (!m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    // The rail is as tall as its network: 12 rows of 20 pixels give 240. While no network is set,
    // the last height stays in force.
    m_height = m_network ? m_network->GetGridSize().cy * cell.cy : m_height;
    m_rows = cell.cy > 0 ? static_cast<int>(double(m_height) / cell.cy) : 0;
}

// Callers check m_owner first, as it is used here unguarded. TakeHeight has to run before
// ComputeGeometry, which builds the rectangle from m_height. Unlike a contact, a rail does not
// need a font.
bool CGraphPwrRail::Place(CGraphPaneIntf* pane)
{
    m_font = m_owner->GetFont();
    if (m_font)
        MeasureCharCell();
    TakeHeight();
    const qe::CSize cell = m_owner->GetGridCellSize();
    ComputeGeometry(cell.cx, cell.cy);
    const qe::CPoint pixel = ComputePixelPos(cell.cx, cell.cy);
    SetPixelPos(pixel.x, pixel.y);
    if (pane)
        CreateHitWindow(pane);
    return true;
}

bool CGraphPwrRail::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject*, int side)
{
    if (!m_owner) {
        ProgramError(kRailSource, __LINE__, L"rail created without engine interface");
        return false;
    }
    m_side = side == 1 ? 1 : 0;
    m_x = x;
    m_y = y;
    return Place(pane);
}

bool CGraphPwrRail::CreateFromModel(CGraphPaneIntf* pane, CPlcGraphElement* element, int)
{
    auto* model = dynamic_cast<CPlcLDPowerRail*>(element);
    if (!m_owner || !element) {
        ProgramError(kRailSource, __LINE__, L"rail loaded without engine interface or model rail");
        return false;
    }
    if (!model)
        return false;
    m_number = NumberOfIdentity(model->GetIdentity());
    // Right only when the model says 1 (bodies of older editors wrote 2 for the left rail).
    m_side = model->GetSide() == 1 ? 1 : 0;
    m_x = model->GetX() - m_originX;
    m_y = 0;
    // Side and column must be known by now: they decide which pin list is read and where the pins
    // go.
    LoadPinsFromModel(element);
    return Place(pane);
}

void CGraphPwrRail::LoadPinsFromModel(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcLDPowerRail*>(element);
    if (!model)
        return;
    for (CGraphPin* pin : m_pins)
        delete pin;
    m_pins.clear();
    // The left rail feeds the network through outputs, and the right rail collects the wires
    // through inputs.
    const CPlcObjList& records = m_side == 1 ? model->GetInputs() : model->GetOutputs();
    for (CPlcObject* object : records) {
        auto* record = static_cast<CPlcFBDPin*>(object);
        auto* pin = new CGraphPin;
        pin->SetDirection(m_side == 1 ? PINDIR_INPUT : PINDIR_OUTPUT);
        pin->SetName(record->GetPinName());
        pin->SetKind(record->IsNegated() ? PINKIND_NEGATED : PINKIND_PLAIN);
        AddPin(pin);
        // The model keeps no pin rows: each pin takes its wire end's row when the wires are bound.
        pin->SetGridPos(m_side == 1 ? m_x : 1, 0);
    }
}

bool CGraphPwrRail::ToPlcObject(CPlcGraphElement* element)
{
    auto* model = dynamic_cast<CPlcLDPowerRail*>(element);
    if (!model) {
        ProgramError(kRailSource, __LINE__, L"rail written without model rail");
        return false;
    }
    model->SetIdentity(GraphElementIdentity(m_type, {}, m_number));
    model->SetValid(!HasError());
    model->SetPosition(m_x - m_originX, 0);
    model->SetSide(m_side);
    // Directions are written from the rail's side and not from the pins, and pin rows are not
    // written at all.
    for (CGraphPin* pin : m_pins) {
        CPlcFBDPin* out =
            model->AddPin(m_side == 1 ? FBDPinDirection::Input : FBDPinDirection::Output, PinPart(pin->GetIdentity()));
        FillModelPin(out, pin);
        out->SetOwnerElement(model);
    }
    return true;
}

// A rail moves sideways only; the requested row is ignored and row 0 enforced. Just the right
// rail's pins shift, because the left rail's pins stay at column 1 and its window at pixel 0.
bool CGraphPwrRail::MoveTo(int x, int)
{
    const int dx = x - m_x;
    if (dx == 0 && m_y == 0)
        return false;
    m_x = x;
    m_y = 0;
    if (m_side == 1)
        for (CGraphPin* pin : m_pins)
            pin->SetGridPos(pin->GetGridPos().x + dx, pin->GetGridPos().y);
    if (m_owner)
        Relayout(nullptr);
    return true;
}

void CGraphPwrRail::Relayout(CNetworkWnd*)
{
    if (!m_owner) {
        ProgramError(kRailSource, __LINE__, L"rail laid out without engine interface");
        return;
    }
    TakeHeight();
    const qe::CSize cell = m_owner->GetGridCellSize();
    ComputeGeometry(cell.cx, cell.cy);
    const qe::CPoint pixel = ComputePixelPos(cell.cx, cell.cy);
    SetPixelPos(pixel.x, pixel.y);
    // Setting the same grid point again looks idle but recomputes the hot rectangle for the new
    // cell size and window position.
    for (CGraphPin* pin : m_pins)
        pin->SetGridPos(pin->GetGridPos().x, pin->GetGridPos().y);
}

void CGraphPwrRail::SetNetwork(CNetworkWnd* network)
{
    // The base class goes first, because Relayout reads the height through m_network.
    CGraphBlock::SetNetwork(network);
    if (network && m_owner)
        Relayout(network);
}

void CGraphPwrRail::ComputeGeometry(int cw, int)
{
    m_windowRect = m_bodyRect = qe::CRect(0, 0, cw, m_height);
    m_extentCols = 0;
    m_extentRow = 0;
}

qe::CPoint CGraphPwrRail::ComputePixelPos(int cw, int) const
{
    // The left rail is pinned to the network's corner whatever m_x holds.
    return m_side == 1 ? qe::CPoint(m_x * cw, 0) : qe::CPoint(0, 0);
}

std::wstring CGraphPwrRail::GetPinName(int index) const
{
    const CGraphPin* pin = GetPin(index);
    return pin ? pin->GetName() : std::wstring();
}

int CGraphPwrRail::GetPinDirection(int index) const
{
    const CGraphPin* pin = GetPin(index);
    // For an index without a pin the answer is 0, which is neither PINDIR_INPUT nor PINDIR_OUTPUT.
    return pin ? pin->GetDirection() : 0;
}

int CGraphPwrRail::GetLineX() const
{
    const qe::CSize cell = m_owner ? m_owner->GetGridCellSize() : qe::CSize(0, 0);
    // The line runs through the middle of the rail's one-cell window: with cell width 20 the left
    // rail's line is at 10 and its pins at 20.
    return m_pixelX + cell.cx / 2;
}

void CGraphPwrRail::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner)
        return;
    // The height is taken afresh at each drawing, so the line reaches the bottom of a network
    // whose row count has changed since the last layout.
    TakeHeight();
    qe::CPen pen(qe::PS_SOLID, 1, IsSelected() ? m_owner->SelConnectionColor() : m_owner->ConnectColor());
    qe::CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(GetLineX(), m_pixelY);
    dc->LineTo(GetLineX(), m_height);
    dc->SelectObject(old);
    for (CGraphPin* pin : m_pins)
        pin->Draw(dc, 0);
}

void CGraphPwrRail::DrawForPrint(qe::CDC* dc, int)
{
    if (!dc || !m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    qe::CPen pen(qe::PS_SOLID, 1, m_owner->ConnectColor());
    qe::CPen* old = dc->SelectObject(&pen);
    const int x = m_x * cell.cx + cell.cx / 2;
    dc->MoveTo(x, m_y * cell.cy);
    // Uses the row count from the last TakeHeight, multiplied by the present cell height, so the
    // line scales with the cell size used for printing.
    dc->LineTo(x, m_rows * cell.cy);
    dc->SelectObject(old);
    for (CGraphPin* pin : m_pins)
        pin->Draw(dc, 0);
}

// Gives the wire a new pin of its own at row y; the column follows from the side, so x is unused.
// A null wire is refused before a pin is made.
bool CGraphPwrRail::AttachConnection(CConnection* wire, int x, int y)
{
    if (!wire)
        return false;
    (void)x;
    auto* pin = new CGraphPin;
    pin->SetDirection(m_side == 1 ? PINDIR_INPUT : PINDIR_OUTPUT);
    // The count is read before AddPin, so numbering starts at "0".
    pin->SetName(std::to_wstring(GetPinCount()));
    AddPin(pin);
    pin->SetGridPos(m_side == 1 ? m_x : 1, y);
    // Wires run from left to right: the right rail's pin becomes the wire's destination end, the
    // left rail's its source end.
    wire->AttachPin(m_side == 1 ? wire->Destination() : wire->Source(), pin);
    return true;
}
