/*
 * Gives the SFC blocks their shared behaviour: pin naming and lookup, moving, placement, the
 * cached image and the writing of pins to the model. A kind makes its pins and calls
 * FinishPlacement, which fetches the font, places the pins and runs Relayout; Relayout has the
 * kind compute its rectangles and then render its image, for which RenderCached supplies the
 * bitmap. BlitCached later copies that image, so a change of text, state or size shows in it only
 * once it is rendered again. The block holds its pins by raw pointer and frees them in DeletePins.
 */
#include "Dravonix/languages/sfc/SFCGraphBlock.h"

#include <fmt/xchar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/sfc/SFCGraphVisitor.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {
constexpr const char* kSource = "SFCGraphBlock";
constexpr const char* kPinSource = "SFCGraphPin";
} // namespace

// --- CSFCGraphPin ---

std::wstring CSFCGraphPin::GetLabel() const
{
    return fmt::format(L"{}{}", GetName(), GetNumber());
}

std::wstring CSFCGraphPin::GetIdentity()
{
    CGraphBlock* owner = GetOwnerBlock();
    if (!owner) {
        ProgramError(kPinSource, __LINE__, L"pin without owner: " + GetName());
        return {};
    }
    const int type = owner->GetType();
    const wchar_t* prefix = CPlcSFCObject::GetObjectTypeID(type);
    switch (type) {
    case FBDOBJ_SFCACTION:
        return fmt::format(L"{}:{}.{}", prefix, owner->GetText(), GetLabel());
    case FBDOBJ_SFCTRANSITION:
        return fmt::format(L"{}:{}.{}", prefix, owner->GetNumber(), GetLabel());
    // A jump has a single input pin, so its identity needs no pin label; PinPoint accepts an empty
    // label for the same kind.
    case FBDOBJ_SFCJUMP:
        return fmt::format(L"{}:{}", prefix, owner->GetNumber());
    default:
        return CGraphPin::GetIdentity();
    }
}

bool SplitSfcPinName(const std::wstring& modelName, std::wstring& name, int& number, bool& hasDigits)
{
    const std::size_t digit = modelName.find_first_of(L"0123456789");
    hasDigits = digit != std::wstring::npos;
    // Without a digit the position is npos and the whole text is the name. "O12" gives "O" and 12,
    // "12" gives an empty name and 12, and "O1a" is refused below.
    name = modelName.substr(0, digit);
    number = 0;
    if (!hasDigits)
        return true;
    long long value = 0;
    for (std::size_t i = digit; i < modelName.size(); ++i) {
        const wchar_t c = modelName[i];
        if (c < L'0' || c > L'9')
            return false;
        value = value * 10 + (c - L'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is.
        if (value > 0x7FFFFFFF)
            return false;
    }
    number = static_cast<int>(value);
    return true;
}

// --- CSFCGraphBlock ---

CSFCGraphBlock::~CSFCGraphBlock() = default;

bool CSFCGraphBlock::MoveTo(int x, int y)
{
    if (x == m_x && y == m_y)
        return false;
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"block moved without owner interface");
        return false;
    }
    // A fixed column drops the horizontal part: sent from (5, 10) to (8, 14), the block goes to
    // (5, 14). The pins move by the same offset, which keeps their places relative to the block.
    const int dx = m_freeColumn ? x - m_x : 0;
    const int dy = y - m_y;
    m_x += dx;
    m_y += dy;
    const qe::CSize cell = m_owner->GetGridCellSize();
    SetPixelOrigin(cell.cx, cell.cy);
    for (CGraphPin* pin : m_pins) {
        const qe::CPoint p = pin->GetGridPos();
        pin->SetGridPos(p.x + dx, p.y + dy);
    }
    return true;
}

void CSFCGraphBlock::Relayout(CNetworkWnd* network)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"block laid out without owner interface");
        return;
    }
    const qe::CSize cell = m_owner->GetGridCellSize();
    if (!m_font)
        m_font = m_owner->GetFont();
    // The font comes before the geometry, which may measure text with it, and the geometry before
    // the image, whose bitmap takes its size from m_bodyRect.
    ComputeGeometry(cell.cx, cell.cy);
    qe::CDC* dc = m_owner->GetDC();
    if (!dc) {
        ProgramError(kSource, __LINE__, L"no device context to render a block");
        return;
    }
    RenderImage(dc);
    m_owner->ReleaseDC(dc);
    SetPixelOrigin(cell.cx, cell.cy);
    if (network)
        network->InvalidateArea(nullptr);
}

// Five rows is the height of a step, so a step at row 2 has its input on row 2 and its output on
// row 7.
void CSFCGraphBlock::LayoutPins()
{
    for (CGraphPin* pin : m_pins)
        pin->SetGridPos(m_x, pin->GetDirection() == PINDIR_INPUT ? m_y : m_y + 5);
}

std::wstring CSFCGraphBlock::GetIdentity()
{
    const std::wstring key = m_type == FBDOBJ_SFCACTION ? m_text : std::to_wstring(m_number);
    return std::wstring(CPlcSFCObject::GetObjectTypeID(m_type)) + L":" + key;
}

int CSFCGraphBlock::TypeFromSfcPrefix(std::wstring_view prefix) const
{
    return CPlcSFCObject::GetObjectTypeFromID(prefix);
}

CGraphPin* CSFCGraphBlock::FindPinByNumber(int number) const
{
    for (CGraphPin* pin : m_pins)
        if (pin->GetNumber() == number)
            return pin;
    return nullptr;
}

void CSFCGraphBlock::SetComment(const std::wstring& text)
{
    m_comment.clear();
    for (wchar_t c : text)
        if (c != L'"')
            m_comment += c;
    // Without an owner the text is only stored, as Relayout would report an error.
    if (m_owner)
        Relayout(nullptr);
}

bool CSFCGraphBlock::LoadFromModel(CGraphPaneIntf*, CPlcSFCObject*, std::wstring*)
{
    return false;
}

void CSFCGraphBlock::SetPixelOrigin(int cw, int ch)
{
    const qe::CPoint origin = PixelOriginFor(cw, ch);
    SetPixelPos(origin.x, origin.y);
}

void CSFCGraphBlock::DeletePins()
{
    // The list is emptied before the first delete, so nothing reached from a pin's destructor can
    // find a deleted pin in m_pins.
    std::vector<CGraphPin*> pins;
    pins.swap(m_pins);
    for (CGraphPin* pin : pins)
        delete pin;
}

bool CSFCGraphBlock::PinPoint(const std::wstring& label, qe::CPoint& point) const
{
    for (CGraphPin* pin : m_pins)
        if (static_cast<CSFCGraphPin*>(pin)->GetLabel() == label ||
            (m_type == FBDOBJ_SFCJUMP && label.empty())) {
            point = pin->GetGridPos();
            return true;
        }
    return false;
}

bool CSFCGraphBlock::FinishPlacement(CGraphPaneIntf* pane)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"block placed without owner interface");
        return false;
    }
    m_font = m_owner->GetFont();
    if (!m_font)
        return false;
    MeasureCharCell();
    LayoutPins();
    Relayout(nullptr);
    if (pane && !CreateHitWindow(pane))
        return false;
    // The pins' hot rectangles follow the pixel origin now known.
    LayoutPins();
    return true;
}

CSFCGraphPin* CSFCGraphBlock::NewPin(bool input, const std::wstring& name, int number)
{
    auto* pin = new CSFCGraphPin;
    pin->SetName(name);
    pin->SetNumber(number);
    pin->SetDirection(input ? PINDIR_INPUT : PINDIR_OUTPUT);
    AddPin(pin);
    return pin;
}

bool CSFCGraphBlock::PinsToModel(CPlcSFCObject* model, bool withColumns)
{
    for (CGraphPin* pin : m_pins) {
        if (!pin) {
            ProgramError(kSource, __LINE__, L"missing pin");
            return false;
        }
        const bool input = pin->GetDirection() == PINDIR_INPUT;
        // The letter follows the direction, not the pin's stored name. A reference of 0 stands for
        // no wire or for one without the export flag.
        CPlcSFCPin* out = model->AddPin(input, fmt::format(L"{}{}", input ? L'I' : L'O', pin->GetNumber()));
        CConnection* wire = pin->GetConnection();
        out->SetReference(wire && wire->GetExportFlag() ? static_cast<std::uint32_t>(wire->GetNumber()) : 0);
        if (withColumns)
            out->SetColumn(pin->GetGridPos().x - m_originX);
    }
    return true;
}

void CSFCGraphBlock::DrawPins(qe::CDC* dc)
{
    for (CGraphPin* pin : m_pins)
        pin->Draw(dc, 0);
}

bool CSFCGraphBlock::RenderCached(const std::function<void(qe::CDC&, const qe::CRect&)>& paint)
{
    if (!m_owner)
        return false;
    qe::CDC* screen = m_owner->GetDC();
    if (!screen) {
        ProgramError(kSource, __LINE__, L"no device context for the cached image");
        return false;
    }
    const qe::CRect area(0, 0, m_bodyRect.Width(), m_bodyRect.Height());
    m_image.DeleteObject();
    // The bitmap is made from the owner's context, since one made from a fresh memory context
    // would be monochrome. The size is at least one pixel each way even when the body rectangle is
    // empty.
    m_image.CreateCompatibleBitmap(*screen, std::max(1, area.Width()), std::max(1, area.Height()));
    {
        std::unique_ptr<qe::CDC> memory = screen->CreateCompatibleDC();
        qe::CBitmap* old = memory->SelectObject(&m_image);
        paint(*memory, area);
        // The bitmap has to leave this context here: it can be selected into only one at a time,
        // and BlitCached selects it into another.
        memory->SelectObject(old);
    }
    m_owner->ReleaseDC(screen);
    return true;
}

void CSFCGraphBlock::BlitCached(qe::CDC* dc, bool transparent)
{
    if (!dc || !m_owner)
        return;
    const int x = m_pixelX + m_bodyRect.left;
    const int y = m_pixelY + m_bodyRect.top;
    // The step and jump painters first fill the image with the grid background, so that colour
    // marks the pixels to leave out.
    if (transparent) {
        m_image.DrawTransparent(dc, x, y, m_owner->BkgndGridColor());
        return;
    }
    std::unique_ptr<qe::CDC> memory = dc->CreateCompatibleDC();
    qe::CBitmap* old = memory->SelectObject(&m_image);
    dc->BitBlt(x, y, m_bodyRect.Width(), m_bodyRect.Height(), memory.get(), 0, 0, qe::SRCCOPY);
    memory->SelectObject(old);
}

// The first match wins: an error hides a live state, and LIVE_A hides LIVE_B. The owner must be
// set.
std::uint32_t CSFCGraphBlock::StateColour(std::uint32_t normal) const
{
    if (m_state & GRAPHSTATE_ERROR)
        return m_owner->ErrorColor();
    if (m_state & GRAPHSTATE_LIVE_A)
        return m_owner->ActiveColor();
    if (m_state & GRAPHSTATE_LIVE_B)
        return m_owner->IdleColor();
    return normal;
}

bool CSFCGraphBlock::ShiftBelow()
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"block shifted without owner interface");
        return false;
    }
    return sfc::ShiftAndAdjust(this, 8, sfc::SHIFT_VERTICAL);
}
