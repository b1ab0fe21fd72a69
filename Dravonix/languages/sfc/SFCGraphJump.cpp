/*
 * Implements the jump block: an arrow under one input pin with the target step's name beside it.
 * Whether created or loaded, it makes its pin, takes the target as its text and ends in
 * FinishPlacement, which sizes the body to that text and renders it. PaintArrow serves both the
 * cached screen image and the printer, which differ in the origin and the colours flag they pass.
 */
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/languages/sfc/SFCDrawing.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {
constexpr const char* kSource = "SFCGraphJump";
} // namespace

// Half a cell to the left centres the one-cell arrow on the column: with cw 20 and column 10 the
// origin is 190 and the middle 200.
qe::CPoint CSFCGraphJump::PixelOriginFor(int cw, int ch) const
{
    return {m_x * cw - cw / 2, m_y * ch};
}

bool CSFCGraphJump::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject* definition, int)
{
    return CreateNamed(x, y, pane, definition ? definition->GetName() : std::wstring(L"JMP"));
}

bool CSFCGraphJump::CreateNamed(int x, int y, CGraphPaneIntf* pane, const std::wstring& target)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"jump created without owner interface");
        return false;
    }
    m_x = x;
    m_y = y;
    m_type = FBDOBJ_SFCJUMP;
    if (!m_owner->GetFont())
        return false;
    DeletePins();
    NewPin(true, L"I", 0);
    // The text must be set before FinishPlacement, which measures it for the body width.
    m_text = target.empty() ? std::wstring(L"JMP") : target;
    return FinishPlacement(pane);
}

bool CSFCGraphJump::LoadFromModel(CGraphPaneIntf* pane, CPlcSFCObject* model, std::wstring* error)
{
    if (!m_owner || !model) {
        ProgramError(kSource, __LINE__, L"jump loaded without owner interface or model");
        return false;
    }
    if (model->GetType() != FBDOBJ_SFCJUMP)
        return false;
    auto* jump = static_cast<CPlcSFCJump*>(model);
    m_type = FBDOBJ_SFCJUMP;
    m_text = jump->GetTarget();
    std::wstring name;
    int number = 0;
    bool digits = false;
    const std::wstring& id = jump->GetObjectName();
    // The object name holds the number alone: "12" gives 12, while "J12" is refused for its
    // letter. The message quotes at most 40 characters of it.
    if (!SplitSfcPinName(id, name, number, digits) || !name.empty()) {
        if (error)
            *error = L"jump with a bad number \"" + id.substr(0, 40) + L"\"";
        return false;
    }
    m_number = number;
    m_x = jump->GetX() - m_originX;
    m_y = jump->GetY() - m_originY;
    if (!m_owner->GetFont())
        return false;
    DeletePins();
    NewPin(true, L"I", 0);
    return FinishPlacement(pane);
}

bool CSFCGraphJump::ToSfcObject(CPlcGraphElement* element)
{
    auto* jump = dynamic_cast<CPlcSFCJump*>(element);
    if (!jump) {
        ProgramError(kSource, __LINE__, L"jump converted without model jump");
        return false;
    }
    jump->SetTarget(m_text);
    jump->SetValid(!(m_state & GRAPHSTATE_ERROR));
    jump->SetObjectName(std::to_wstring(static_cast<unsigned>(m_number)));
    jump->SetPosition(m_x - m_originX, m_y - m_originY);
    return PinsToModel(jump, false);
}

// The body starts half a row below the pin. With 20 by 16 cells and a text 50 pixels wide it is
// (0, 8, 110, 32), three cells being added for the arrow and the space around the text.
void CSFCGraphJump::ComputeGeometry(int cw, int ch)
{
    int width = 0;
    int height = 0;
    if (m_font)
        GetTextExtent(m_text, width, height, 0);
    m_windowRect = qe::CRect(0, 0, width + 3 * cw, 2 * ch);
    m_bodyRect = qe::CRect(0, ch / 2, width + 3 * cw, ch + 2 * (ch / 2));
}

// The arrow: one cell wide, pointing down below the pin, with its stem from the pin; the target name right of it.
void CSFCGraphJump::PaintArrow(qe::CDC& dc, int left, int top, int cw, int ch, bool colours)
{
    const bool selected = (m_state & GRAPHSTATE_SELECTED) != 0;
    // The error colour takes precedence over the selection tint, though the name of a selected
    // jump still changes its text colour.
    std::uint32_t fill = m_owner->SFCTransColor();
    if (m_state & GRAPHSTATE_ERROR)
        fill = m_owner->ErrorColor();
    else if (selected)
        fill = m_owner->TintColor(fill);
    const int mid = left + cw / 2;
    const int arrowTop = top + ch / 2;
    const qe::CPoint arrow[] = {{mid - cw / 4, arrowTop},     {mid + cw / 4, arrowTop},
                                {mid + cw / 4, arrowTop + ch / 2}, {mid + cw / 2, arrowTop + ch / 2},
                                {mid, arrowTop + ch},         {mid - cw / 2, arrowTop + ch / 2}};
    qe::CPen stem(qe::PS_SOLID, 1, colours ? m_owner->ConnectColor() : 0);
    qe::CPen* oldPen = dc.SelectObject(&stem);
    dc.MoveTo(mid, top);
    dc.LineTo(mid, arrowTop);
    qe::CBrush brush(colours ? fill : 0xFFFFFF);
    qe::CBrush* oldBrush = dc.SelectObject(&brush);
    dc.Polygon(arrow, 6);
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    if (m_font) {
        qe::CFont font(*m_font);
        qe::CFont* oldFont = dc.SelectObject(&font);
        // Two rows from the pin downwards put the centre of the text at top + ch, level with the
        // middle of the arrow.
        sfcdraw::Text(dc, m_text, qe::CRect(left + 2 * cw, top, left + m_bodyRect.Width(), top + 2 * ch),
                      qe::DT_LEFT | qe::DT_VCENTER, selected ? m_owner->SelTextColor() : m_owner->TextColor());
        dc.SelectObject(oldFont);
    }
}

void CSFCGraphJump::RenderImage(qe::CDC*)
{
    if (!m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    RenderCached([&](qe::CDC& dc, const qe::CRect& area) {
        dc.FillSolidRect(area, m_owner->BkgndGridColor());
        // The image begins at the body's top edge, so the pin row lies above it: with rows of 16,
        // top is -8, the arrow starts at 0 and the stem falls outside the bitmap.
        PaintArrow(dc, 0, -m_bodyRect.top, cell.cx, cell.cy, true);
    });
}

void CSFCGraphJump::Draw(qe::CDC* dc, int flag)
{
    if (!dc || !m_owner) {
        ProgramError(kSource, __LINE__, L"jump drawn without context or owner interface");
        return;
    }
    if (flag != 0) {
        DrawForPrint(dc, 0);
        return;
    }
    // The opaque image goes first here, so that the pin is drawn over it.
    BlitCached(dc, false);
    DrawPins(dc);
}

void CSFCGraphJump::DrawForPrint(qe::CDC* dc, int bottomLimit)
{
    if (!dc || !m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    if (bottomLimit > 0 && (m_y + 2) * cell.cy > bottomLimit)
        return;
    // This is the origin PixelOriginFor gives, now in page coordinates, with a black stem and a
    // white arrow.
    PaintArrow(*dc, m_x * cell.cx - cell.cx / 2, m_y * cell.cy, cell.cx, cell.cy, false);
}
