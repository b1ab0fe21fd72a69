/*
 * Keeps a block of a network consistent between its grid position, its pixel rectangle, its pins
 * and its cached image. Relayout is the central path: it takes cell size and font from the owner
 * interface, computes the geometry, drops the image and then sets the pixel position, which shifts
 * the pins' hot rectangles and places the hit window. Drawing is lazy, as EnsureImage renders
 * again only after an invalidation. Much of the base class consists of neutral defaults, while the
 * enabled variant keeps an EN and an ENO pin apart from the ordinary pin list and adds them to
 * searches and layout. The block list at the end owns its blocks if so configured and hands out
 * the numbers used in identities.
 */
#include "Dravonix/graph/GraphBlock.h"

#include <cmath>
#include <fmt/xchar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/GraphPin.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "QeBase/ProgramError.h"

namespace {
constexpr const char* kSource = "GraphBlock";

// Prefixes of the block identities that carry the block number.
const wchar_t* NumberedIdentityPrefix(int type)
{
    switch (type) {
    case FBDOBJ_FUNCTION:
        return L"$F";
    case FBDOBJ_METHOD:
        return L"$M";
    case FBDOBJ_OPERATOR:
        return L"$O";
    case FBDOBJ_CONTACT:
        return L"$CN";
    case FBDOBJ_COIL:
        return L"$CL";
    default:
        // Null makes GetIdentity answer an empty text. Function blocks do not get this far,
        // because GetIdentity handles them by their display text first.
        return nullptr;
    }
}
} // namespace

// --- CGraphBlock ---

CGraphBlock::CGraphBlock() = default;

CGraphBlock::~CGraphBlock()
{
    // The list is emptied before the first pin is deleted, so code that reaches back into the
    // block while a pin dies finds no half-deleted pins.
    std::vector<CGraphPin*> pins;
    pins.swap(m_pins);
    for (CGraphPin* pin : pins)
        delete pin;
    m_hitWnd.Destroy();
}

bool CGraphBlock::IsInsideSelection()
{
    // Pins without a wire do not count against the block, so a block with no wires at all is
    // inside the selection; a single unselected wire is enough for false.
    for (CGraphPin* pin : AllPins()) {
        CConnection* wire = pin->GetConnection();
        if (wire && !wire->IsSelected())
            return false;
    }
    return true;
}

CGraphObj* CGraphBlock::ObjectAt(int x, int y)
{
    return PinAtGridPos(x, y);
}

qe::CPoint CGraphBlock::BasePixelPos(int cw, int ch) const
{
    // The top lies two and a half cells and half a character above the grid row. The character
    // height is halved as an integer, and the sum is cut towards zero: row 4, cell height 15 and
    // character height 13 give 60 - 37.5 - 6 = 16.5, so 16.
    const double y = double(m_y) * ch - 2.5 * ch - double(m_charCell.cy / 2);
    return {m_x * cw, static_cast<int>(std::trunc(y))};
}

qe::CPoint CGraphBlock::ComputePixelPos(int cw, int ch) const
{
    return BasePixelPos(cw, ch);
}

// Does nothing until the window exists; CreateHitWindow calls it again, so a position set earlier
// is caught up then.
void CGraphBlock::PlaceHitWindow()
{
    if (m_hitWnd.IsCreated())
        m_hitWnd.MoveWindow(m_pixelX, m_pixelY, m_windowRect.Width(), m_windowRect.Height());
}

void CGraphBlock::SetPixelPos(int x, int y)
{
    // Old minus new: a move from x 100 to x 130 passes -30 to OffsetHotRect.
    const int dx = m_pixelX - x;
    const int dy = m_pixelY - y;
    m_pixelX = x;
    m_pixelY = y;
    if (dx != 0 || dy != 0)
        for (CGraphPin* pin : AllPins())
            pin->OffsetHotRect(dx, dy);
    // Runs for an unchanged position too, because Relayout may have changed the window's size.
    PlaceHitWindow();
}

bool CGraphBlock::MoveTo(int x, int y)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"block moved without owner interface");
        return false;
    }
    // False here means that nothing moved and no error occurred; the missing owner above gives the
    // same answer but is reported.
    if (x == m_x && y == m_y)
        return false;
    m_x = x;
    m_y = y;
    const qe::CSize cell = m_owner->GetGridCellSize();
    const qe::CPoint pixel = ComputePixelPos(cell.cx, cell.cy);
    SetPixelPos(pixel.x, pixel.y);
    return true;
}

void CGraphBlock::SetState(std::uint32_t state)
{
    m_state = state;
    Relayout(nullptr);
}

void CGraphBlock::Select(int on)
{
    // The selection is stored before the layout, so that geometry and image are made anew for the
    // new state.
    CGraphObj::Select(on);
    Relayout(nullptr);
}

std::wstring CGraphBlock::GetIdentity()
{
    // A block outside a network gets network number 0. Function number 5 in network 3 reads
    // "3$F:5"; a function block carries its display text instead, since Renumber gives it no
    // number.
    const int network = m_network ? m_network->GetNumber() : 0;
    if (m_type == FBDOBJ_FUNCTIONBLOCK)
        return fmt::format(L"{}$FB:{}", network, GetDisplayText());
    if (const wchar_t* prefix = NumberedIdentityPrefix(m_type))
        return fmt::format(L"{}{}:{}", network, prefix, m_number);
    return {};
}

bool CGraphBlock::IsInRect(const qe::CRect& rect)
{
    if (!m_hitWnd.IsCreated())
        return false;
    const qe::CPoint topLeft(m_pixelX + m_windowRect.left, m_pixelY + m_windowRect.top);
    const qe::CPoint bottomRight(topLeft.x + m_windowRect.right, topLeft.y + m_windowRect.bottom);
    // Both corners must lie in the rectangle, so a block that is only partly covered does not
    // count.
    return rect.PtInRect(topLeft) && rect.PtInRect(bottomRight);
}

int CGraphBlock::GetRight()
{
    // The same column in which LayoutPins puts the output pins.
    return m_x + m_extentCols;
}

bool CGraphBlock::ToPlcObject(CPlcGraphElement*)
{
    return false;
}
bool CGraphBlock::ToSfcObject(CPlcGraphElement*)
{
    return false;
}

bool CGraphBlock::CommitEdit()
{
    return true;
}
void CGraphBlock::CancelEdit() {}
qe::CRect CGraphBlock::GetWindowRect() const
{
    return m_windowRect;
}
qe::CRect CGraphBlock::GetBodyRect() const
{
    return m_bodyRect;
}
qe::CRect CGraphBlock::GetRectInNetwork() const
{
    return m_hitWnd.GetRectInPane();
}

void CGraphBlock::Relayout(CNetworkWnd*)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"block laid out without owner interface");
        return;
    }
    const qe::CSize cell = m_owner->GetGridCellSize();
    m_font = m_owner->GetFont();
    if (!m_font) {
        ProgramError(kSource, __LINE__, L"block laid out without font");
        return;
    }
    // Geometry has to come before the position: the pixel row depends on m_charCell, and
    // SetPixelPos sizes the hit window from m_windowRect.
    ComputeGeometry(cell.cx, cell.cy);
    InvalidateImage();
    const qe::CPoint pixel = ComputePixelPos(cell.cx, cell.cy);
    SetPixelPos(pixel.x, pixel.y);
}

bool CGraphBlock::CreateFromLD2(CGraphPaneIntf*, void*, int)
{
    return false;
}
bool CGraphBlock::CreateFromModel(CGraphPaneIntf*, CPlcGraphElement*, int)
{
    return false;
}
bool CGraphBlock::CreateAt(int, int, CGraphPaneIntf*, CPlcObject*, int)
{
    return false;
}
void CGraphBlock::SetText(const std::wstring&) {}
std::wstring CGraphBlock::GetDisplayText() const
{
    return m_secondText;
}
qe::CRect CGraphBlock::GetPinArea() const
{
    return {};
}
std::wstring CGraphBlock::GetPinPath(CGraphPin*)
{
    return {};
}
std::wstring CGraphBlock::GetPinName(int index) const
{
    const CGraphPin* pin = GetPin(index);
    return pin ? pin->GetName() : std::wstring();
}
int CGraphBlock::GetPinDirection(int index) const
{
    const CGraphPin* pin = GetPin(index);
    return pin ? pin->GetDirection() : 0;
}
int CGraphBlock::GetPinKind(int index) const
{
    const CGraphPin* pin = GetPin(index);
    return pin ? pin->GetKind() : 0;
}
bool CGraphBlock::SetPinKind(int kind, int index)
{
    CGraphPin* pin = GetPin(index);
    if (!pin)
        return false;
    pin->SetKind(kind);
    return true;
}
CGraphPin* CGraphBlock::GetPin(int index) const
{
    // The range check lets the index-based getters below accept any index; they answer an empty
    // name, 0, false or null for a pin that does not exist.
    return index >= 0 && index < GetPinCount() ? m_pins[static_cast<std::size_t>(index)] : nullptr;
}
CGraphPin* CGraphBlock::PinFromPoint(int x, int y) const
{
    // Hot rectangles may overlap; the pin that comes first in the list wins.
    for (CGraphPin* pin : m_pins)
        if (pin->GetHotRect().PtInRect({x, y}))
            return pin;
    return nullptr;
}
CGraphPin* CGraphBlock::PinAtGridPos(int x, int y) const
{
    for (CGraphPin* pin : m_pins)
        if (pin->GetGridPos() == qe::CPoint(x, y))
            return pin;
    return nullptr;
}
CGraphPin* CGraphBlock::PinByName(const std::wstring& name) const
{
    for (CGraphPin* pin : m_pins)
        if (pin->GetName() == name)
            return pin;
    return nullptr;
}

CGraphPin* CGraphBlock::TopPin(int direction, bool wiredOnly) const
{
    CGraphPin* top = nullptr;
    for (CGraphPin* pin : m_pins) {
        if (pin->GetDirection() != direction || (wiredOnly && !pin->IsConnected()))
            continue;
        // The strict comparison keeps the earlier pin in the list when two share the topmost row.
        // Null remains when no pin has the direction, or none is wired while wiredOnly is set.
        if (!top || pin->GetGridPos().y < top->GetGridPos().y)
            top = pin;
    }
    return top;
}
CGraphPin* CGraphBlock::GetTopConnectedInput() const
{
    return TopPin(PINDIR_INPUT, true);
}
CGraphPin* CGraphBlock::GetTopConnectedOutput() const
{
    return TopPin(PINDIR_OUTPUT, true);
}
CGraphPin* CGraphBlock::GetTopInput() const
{
    return TopPin(PINDIR_INPUT, false);
}
CGraphPin* CGraphBlock::GetTopOutput() const
{
    return TopPin(PINDIR_OUTPUT, false);
}
qe::CPoint CGraphBlock::GetLastMousePoint() const
{
    return m_hitWnd.GetLastPoint();
}

qe::CSize CGraphBlock::PointToGridOffset(int x, int y) const
{
    if (!m_hitWnd.IsCreated() || !m_owner) {
        ProgramError(kSource, __LINE__, L"grid offset without hit window or owner interface");
        return {0, 0};
    }
    CGraphPaneIntf* pane = m_hitWnd.GetPane();
    if (!pane)
        return {0, 0};
    const qe::CSize cell = m_owner->GetGridCellSize();
    // Both points are brought to screen coordinates before subtracting, since one starts in the
    // block's window and the other in the pane. The offset is measured from the pixel of the
    // block's grid point, not from the window's corner, which BasePixelPos puts higher.
    const qe::CPoint point = m_hitWnd.BlockToScreen({x, y});
    const qe::CPoint origin = pane->ClientToScreen({m_x * cell.cx, m_y * cell.cy});
    return {point.x - origin.x, point.y - origin.y};
}

int CGraphBlock::GetOutputCount() const
{
    return 0;
}
int CGraphBlock::GetInputCount() const
{
    return 0;
}
bool CGraphBlock::IsScreenPointInBody(qe::CPoint screen) const
{
    if (!m_hitWnd.IsCreated())
        return false;
    // m_bodyRect is relative to the block, so the screen point must be converted before the test.
    const qe::CPoint point = m_hitWnd.ScreenToBlock(screen);
    return IsPointInBody(point.x, point.y);
}
void CGraphBlock::EditInPlace(bool) {}
void CGraphBlock::ApplyEditText() {}
void CGraphBlock::DrawForPrint(qe::CDC*, int) {}
void CGraphBlock::ShowEnEno(bool) {}
bool CGraphBlock::IsExtensible() const
{
    return m_extensible;
}
bool CGraphBlock::ChangeInputCount(int, int)
{
    return false;
}
bool CGraphBlock::HasEnEno() const
{
    return m_enEnoShown;
}
bool CGraphBlock::HasConnectedPin() const
{
    for (CGraphPin* pin : m_pins)
        if (pin->IsConnected())
            return true;
    return false;
}
void CGraphBlock::SetCurrentPin(CGraphPin* pin)
{
    m_currentPin = pin;
}
CGraphPin* CGraphBlock::GetCurrentPin() const
{
    return m_currentPin;
}
bool CGraphBlock::LoadPicture()
{
    return false;
}
CConnection* CGraphBlock::GetPinConnectionByName(const std::wstring& name) const
{
    const CGraphPin* pin = PinByName(name);
    return pin ? pin->GetConnection() : nullptr;
}
CConnection* CGraphBlock::GetPinConnection(int index) const
{
    const CGraphPin* pin = GetPin(index);
    return pin ? pin->GetConnection() : nullptr;
}
bool CGraphBlock::IsEnEnoShown() const
{
    return HasEnEno();
}
int CGraphBlock::GetBodyRows() const
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"body rows without owner interface");
        return 0;
    }
    const int ch = m_owner->GetGridCellSize().cy;
    // Only whole rows count: a body 47 pixels high with cells of 10 has 4 rows. A cell height of
    // zero gives 0 instead of a division by zero.
    return ch > 0 ? (m_bodyRect.bottom - m_bodyRect.top) / ch : 0;
}
qe::CRect CGraphBlock::GetRectInView() const
{
    // Built from the stored pixel position and size, so it also works before the hit window
    // exists, unlike GetRectInNetwork.
    return {m_pixelX, m_pixelY, m_pixelX + m_windowRect.Width(), m_pixelY + m_windowRect.Height()};
}
bool CGraphBlock::IsPointInBody(int x, int y) const
{
    return m_bodyRect.PtInRect({x, y});
}
void CGraphBlock::RenderImage(qe::CDC*) {}

void CGraphBlock::InvalidateImage()
{
    m_image.DeleteObject();
    m_imageStale = true;
}

void CGraphBlock::EnsureImage()
{
    if (!m_imageStale || !m_owner)
        return;
    // Cleared before rendering, so an invalidation raised by RenderImage itself stays in force. It
    // also means that a missing device context is reported once per invalidation and not at every
    // call.
    m_imageStale = false;
    if (qe::CDC* dc = m_owner->GetDC()) {
        RenderImage(dc);
        m_owner->ReleaseDC(dc);
    } else {
        ProgramError(kSource, __LINE__, L"no device context to render a block");
    }
}
void CGraphBlock::LoadPinsFromModel(CPlcGraphElement*) {}
void CGraphBlock::CreatePinsFromDefinition(CPlcObject*) {}

int CGraphBlock::MeasureCharCell()
{
    if (!m_font) {
        ProgramError(kSource, __LINE__, L"character cell without block font");
        return 0;
    }
    int width = 0;
    int height = 0;
    GetTextExtent(L"A", width, height, 0);
    // BasePixelPos uses this height. If the measurement fails, width and height keep their zeros
    // and the cell becomes empty.
    m_charCell = {width, height};
    return height;
}

// On failure width and height are left untouched, so callers set them to zero first. The block's
// own font must exist even though the owner's font is preferred for measuring.
void CGraphBlock::GetTextExtent(const std::wstring& text, int& width, int& height, int weight) const
{
    if (!m_font) {
        ProgramError(kSource, __LINE__, L"text measured without block font");
        return;
    }
    qe::CDC* screen = m_owner ? m_owner->GetDC() : nullptr;
    if (!screen) {
        ProgramError(kSource, __LINE__, L"text measured without device context");
        return;
    }
    const qe::CFont* drawing = m_owner->GetFont();
    // A copy, so that the weight set below does not reach the font shared with the owner. Weight 0
    // keeps the font's own weight.
    qe::CFont font = drawing ? *drawing : *m_font;
    if (weight != 0) {
        qe::LOGFONT logFont = font.LogFont();
        logFont.lfWeight = weight;
        font.CreateFontIndirect(logFont);
    }
    // Measured on the owner's context itself (its font put back after): a context made per measurement made
    // its font and text layout anew every time, most of the time a large body took to open.
    qe::CFont* before = screen->SelectObject(&font);
    const qe::CSize size = screen->GetTextExtent(text);
    // The old font goes back before the context is released and before the local font is destroyed
    // at the end of the function.
    screen->SelectObject(before);
    m_owner->ReleaseDC(screen);
    width = size.cx;
    height = size.cy;
}

int CGraphBlock::GetMaxPinNameWidth(int direction) const
{
    int widest = 0;
    // Looks at m_pins only, so the names EN and ENO do not widen the result; without a pin of the
    // direction it is 0.
    for (CGraphPin* pin : m_pins) {
        if (pin->GetDirection() != direction)
            continue;
        int width = 0;
        int height = 0;
        GetTextExtent(pin->GetName(), width, height, 0);
        widest = std::max(widest, width);
    }
    return widest;
}

void CGraphBlock::ComputeGeometry(int, int) {}
void CGraphBlock::ComputePinArea(int, int) {}

void CGraphBlock::SetValid(bool valid)
{
    SetError(!valid);
}

void CGraphBlock::LayoutPins()
{
    // Inputs and outputs count their rows separately, in list order. At (5, 10) with 4 columns,
    // two inputs land on (5, 10) and (5, 11) and the first output on (9, 10). Pins of another
    // direction keep their position.
    int inputRow = m_y;
    int outputRow = m_y;
    for (CGraphPin* pin : m_pins) {
        if (pin->GetDirection() == PINDIR_INPUT)
            pin->SetGridPos(m_x, inputRow++);
        else if (pin->GetDirection() == PINDIR_OUTPUT)
            pin->SetGridPos(m_x + m_extentCols, outputRow++);
    }
}

void CGraphBlock::DrawTriggerMark(qe::CDC* dc, const qe::CRect& body, int cw, int ch)
{
    if (!dc)
        return;
    const int cx = (body.right - body.left) / 2;
    const int cy = (body.bottom - body.top) / 2;
    qe::CRect box(cx - cw, cy - ch, cx + cw, cy + ch);
    dc->Ellipse(box);
    // The circle is already drawn; moving the top down half a cell only lowers the number inside
    // it.
    box.top += ch / 2;
    dc->SetBkMode(qe::OPAQUE);
    dc->DrawText(std::to_wstring(m_debugNumber), &box, qe::DT_CENTER | qe::DT_VCENTER);
    dc->SetBkMode(qe::TRANSPARENT);
}

void CGraphBlock::DrawBreakpointMark(qe::CDC* dc, const qe::CRect& body, int cw, int ch)
{
    if (!dc || !m_owner)
        return;
    const int cx = (body.right - body.left) / 2;
    const int cy = (body.bottom - body.top) / 2;
    qe::CBrush brush(m_owner->BreakpointColor());
    qe::CBrush* old = dc->SelectObject(&brush);
    dc->Ellipse(cx - cw, cy - ch, cx + cw, cy + ch);
    // The local brush must leave the context before it is destroyed at the end of the function.
    dc->SelectObject(old);
}

bool CGraphBlock::CreateHitWindow(CGraphPaneIntf* pane)
{
    if (!m_hitWnd.Create(pane, this, m_owner))
        return false;
    PlaceHitWindow();
    return true;
}

// The block takes ownership and deletes the pin in its destructor. The place in the list becomes
// the pin's index and decides its row in LayoutPins. The pin is handed m_owner as it stands now,
// so the block's owner should be set first.
CGraphPin* CGraphBlock::AddPin(CGraphPin* pin)
{
    if (!pin)
        return nullptr;
    pin->SetOwnerBlock(this);
    pin->SetOwner(m_owner);
    m_pins.push_back(pin);
    return pin;
}

std::vector<CGraphPin*> CGraphBlock::AllPins() const
{
    return m_pins;
}

// --- CGraphEnabBlock ---

CGraphEnabBlock::~CGraphEnabBlock()
{
    // These two are not in m_pins, so the base destructor would not delete them.
    delete m_en;
    delete m_eno;
    m_en = m_eno = nullptr;
}

void CGraphEnabBlock::CreateEnEno()
{
    // EN and ENO are created as a pair, so testing one is enough, and a second call keeps the
    // existing pins and their wires. Creating them does not show them; that is up to m_enEnoShown.
    if (m_en)
        return;
    m_en = new CGraphPin;
    m_en->SetName(L"EN");
    m_en->SetDirection(PINDIR_INPUT);
    m_en->SetOwnerBlock(this);
    m_en->SetOwner(m_owner);
    m_eno = new CGraphPin;
    m_eno->SetName(L"ENO");
    m_eno->SetDirection(PINDIR_OUTPUT);
    m_eno->SetOwnerBlock(this);
    m_eno->SetOwner(m_owner);
}

std::vector<CGraphPin*> CGraphEnabBlock::AllPins() const
{
    // Works on a copy, so m_pins stays free of EN and ENO. Both are included even while hidden,
    // which keeps their hot rectangles moving with the block.
    std::vector<CGraphPin*> pins = m_pins;
    if (m_en)
        pins.push_back(m_en);
    if (m_eno)
        pins.push_back(m_eno);
    return pins;
}

qe::CPoint CGraphEnabBlock::GetTopLeft()
{
    // EN sits one row above the block's grid row, so the top moves up with it.
    return m_enEnoShown ? qe::CPoint(m_x, m_y - 1) : GetGridPos();
}
int CGraphEnabBlock::GetMinRow()
{
    return m_enEnoShown ? 3 : 2;
}

CGraphObj* CGraphEnabBlock::ObjectAt(int x, int y)
{
    return PinAtGridPos(x, y);
}

CGraphPin* CGraphEnabBlock::PinAtGridPos(int x, int y) const
{
    if (CGraphPin* pin = CGraphBlock::PinAtGridPos(x, y))
        return pin;
    // Hidden pins still have a grid position from LayoutPins, so without this check they could be
    // found at an invisible place. PinFromPoint and PinByName hold to the same rule.
    if (m_enEnoShown) {
        for (CGraphPin* pin : {m_en, m_eno})
            if (pin && pin->GetGridPos() == qe::CPoint(x, y))
                return pin;
    }
    return nullptr;
}

CGraphPin* CGraphEnabBlock::PinFromPoint(int x, int y) const
{
    if (CGraphPin* pin = CGraphBlock::PinFromPoint(x, y))
        return pin;
    if (m_enEnoShown) {
        for (CGraphPin* pin : {m_en, m_eno})
            if (pin && pin->GetHotRect().PtInRect({x, y}))
                return pin;
    }
    return nullptr;
}

CGraphPin* CGraphEnabBlock::PinByName(const std::wstring& name) const
{
    if (CGraphPin* pin = CGraphBlock::PinByName(name))
        return pin;
    if (m_enEnoShown) {
        if (name == L"EN")
            return m_en;
        if (name == L"ENO")
            return m_eno;
    }
    return nullptr;
}

CGraphPin* CGraphEnabBlock::GetTopConnectedInput() const
{
    // A wired EN is taken without comparing rows, since LayoutPins puts it above the first input.
    if (m_enEnoShown && m_en && m_en->IsConnected())
        return m_en;
    return CGraphBlock::GetTopConnectedInput();
}
CGraphPin* CGraphEnabBlock::GetTopConnectedOutput() const
{
    if (m_enEnoShown && m_eno && m_eno->IsConnected())
        return m_eno;
    return CGraphBlock::GetTopConnectedOutput();
}
bool CGraphEnabBlock::HasConnectedPin() const
{
    // Asks regardless of m_enEnoShown, unlike the searches above.
    if ((m_en && m_en->IsConnected()) || (m_eno && m_eno->IsConnected()))
        return true;
    return CGraphBlock::HasConnectedPin();
}

void CGraphEnabBlock::ShowEnEno(bool show)
{
    m_enEnoShown = show;
    // Hiding keeps the pin objects and only has them let go of their wires, so showing them again
    // brings back the same pins. The layout is not redone here.
    if (!show) {
        if (m_en)
            m_en->DetachConnection();
        if (m_eno)
            m_eno->DetachConnection();
    }
}

void CGraphEnabBlock::LayoutPins()
{
    CGraphBlock::LayoutPins();
    // Done whether or not the pins are shown, so their positions are current when they become
    // visible.
    if (m_en && m_eno) {
        m_en->SetGridPos(m_x, m_y - 1);
        m_eno->SetGridPos(m_x + m_extentCols, m_extentRow - 1);
    }
}

bool CGraphEnabBlock::AreEnEnoConnected() const
{
    return m_en && m_eno && m_en->IsConnected() && m_eno->IsConnected();
}

// --- CGraphBlockList ---

int CGraphBlockList::Add(CGraphBlock* block, bool renumber)
{
    const int at = Append(block);
    // Without renumbering the block keeps the number it came with, and the returned index is its
    // place in the list, not its number.
    if (renumber)
        Renumber();
    return at;
}

bool CGraphBlockList::Remove(CGraphBlock* block)
{
    // Nothing to remove counts as success, and the numbers stay as they are.
    if (!block)
        return true;
    const bool found = Detach(block);
    // A block that is not in this list is not deleted, and a list that does not own its blocks
    // only lets go of it; the caller then still has to care for it.
    if (found && m_owns)
        delete block;
    Renumber();
    return found;
}

void CGraphBlockList::Renumber()
{
    int number = 0;
    // Function blocks are passed over and use up no number: an operator, a function block and a
    // coil get 0, none and 1. A number can therefore differ from the list index, and removing a
    // block changes the identities of numbered blocks behind it.
    for (CGraphBlock* block : m_items)
        if (block->GetType() != FBDOBJ_FUNCTIONBLOCK)
            block->SetNumber(number++);
}
