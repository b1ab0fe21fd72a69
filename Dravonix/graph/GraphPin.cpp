/*
 * Implements a block's connection point: its link to a wire, its identity text, its hot rectangle
 * and its drawing. The grid position times the cell size from m_owner gives pixels, so the hot
 * rectangle and the drawing need that interface to be set. The identity comes from the owning
 * block's type plus its text or number. Pin and wire point at each other, so a pin that goes away
 * first clears the wire's end that refers to it.
 */
#include "Dravonix/graph/GraphPin.h"

#include <fmt/xchar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphIntf.h"
#include "QeBase/ProgramError.h"

namespace {
constexpr const char* kSource = "GraphPin";

// TextAndPin gives "FB:T1.IN", NumberAndPin "F:4.IN", NumberOnly "V:5".
enum class PinIdForm { NumberAndPin, TextAndPin, NumberOnly };
// Where a type also has a row in kFbdPrefixes (GraphObj.cpp), the prefix must be the same there,
// or identities built here no longer map back to the type.
struct PinIdRow {
    int ownerType;
    const wchar_t* prefix;
    PinIdForm form;
};
// The identity of a pin by its owner's type.
constexpr PinIdRow kPinIdentities[] = {
    {FBDOBJ_FUNCTIONBLOCK, L"FB", PinIdForm::TextAndPin}, {FBDOBJ_FUNCTION, L"F", PinIdForm::NumberAndPin},
    {FBDOBJ_VARIABLE, L"V", PinIdForm::NumberOnly},       {FBDOBJ_CONST, L"K", PinIdForm::NumberOnly},
    {FBDOBJ_OPERATOR, L"O", PinIdForm::NumberAndPin},     {FBDOBJ_RETURN, L"R", PinIdForm::NumberOnly},
    {FBDOBJ_JUMP, L"J", PinIdForm::NumberOnly},           {GRAPHOBJ_LABEL, L"L", PinIdForm::TextAndPin},
    {FBDOBJ_POWERRAIL, L"PR", PinIdForm::NumberAndPin},   {FBDOBJ_CONTACT, L"CN", PinIdForm::NumberAndPin},
    {FBDOBJ_COIL, L"CL", PinIdForm::NumberAndPin},        {FBDOBJ_EXPRESSION, L"X", PinIdForm::NumberOnly},
    {FBDOBJ_METHOD, L"M", PinIdForm::NumberAndPin},
};
} // namespace

CGraphPin::CGraphPin()
{
    m_type = FBDOBJ_PIN;
}

CGraphPin::~CGraphPin()
{
    // Otherwise the wire would keep a pointer to a destroyed pin.
    DetachConnection();
}

void CGraphPin::DetachConnection()
{
    if (!m_wire)
        return;
    // For any other type of object only the pin's own pointer is dropped; the object itself is
    // left unchanged.
    if (m_wire->GetType() == FBDOBJ_CONNECTION) {
        if (m_wire->GetSecondEnd() == this) {
            m_wire->SetSecondEnd(nullptr);
            // Runs after the end is cleared, so that the wire is judged in its new state.
            m_wire->Validate();
        } else if (m_wire->GetFirstEnd() == this) {
            m_wire->SetFirstEnd(nullptr);
            m_wire->Validate();
        }
    }
    m_wire = nullptr;
}

std::wstring CGraphPin::GetBaseName() const
{
    // "IN$2" gives "IN". Without a '$' find returns npos, and substr then yields the whole text.
    return m_text.substr(0, m_text.find(L'$'));
}

bool CGraphPin::IsConnected() const
{
    return m_wire != nullptr;
}
int CGraphPin::GetRowSpan() const
{
    return 1;
}
bool CGraphPin::IsWired() const
{
    return IsConnected();
}

bool CGraphPin::ToPlcObject(CPlcGraphElement*)
{
    return false;
}
bool CGraphPin::ToSfcObject(CPlcGraphElement*)
{
    return false;
}

void CGraphPin::SetGridPos(int x, int y)
{
    // The base call comes first because RecalcHotRect reads the m_x and m_y it stores.
    CGraphObj::SetGridPos(x, y);
    RecalcHotRect();
}

// A band two pixels high along the cell beside the pin's point: right of it for an input, left of it for
// an output, in block-window pixels (network pixels less the block window's position).
void CGraphPin::RecalcHotRect()
{
    // No cell size is available without the interface, so the rectangle keeps its former value
    // until a later recalculation.
    if (!m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    int px = m_x * cell.cx;
    int py = m_y * cell.cy;
    if (m_ownerBlock) {
        const qe::CPoint origin = m_ownerBlock->GetPixelPos();
        px -= origin.x;
        py -= origin.y;
    }
    // Example with 20 by 16 cells, pin at (3, 2) and block window at (40, 16): px is 60 - 40 = 20
    // and py is 32 - 16 = 16. An input gets (20, 15, 40, 17), an output (0, 15, 20, 17).
    m_hotRect = m_direction == PINDIR_OUTPUT ? qe::CRect(px - cell.cx, py - 1, px, py + 1)
                                             : qe::CRect(px, py - 1, px + cell.cx, py + 1);
}

std::wstring CGraphPin::GetIdentity()
{
    if (!m_ownerBlock) {
        ProgramError(kSource, __LINE__, L"pin without owner: " + m_text);
        return {};
    }
    const int ownerType = m_ownerBlock->GetType();
    for (const PinIdRow& row : kPinIdentities) {
        if (row.ownerType != ownerType)
            continue;
        switch (row.form) {
        case PinIdForm::TextAndPin:
            return fmt::format(L"{}:{}.{}", row.prefix, m_ownerBlock->GetDisplayText(), m_text);
        case PinIdForm::NumberAndPin:
            return fmt::format(L"{}:{}.{}", row.prefix, m_ownerBlock->GetNumber(), m_text);
        // The pin name is dropped, so every pin of such a block answers the same identity.
        case PinIdForm::NumberOnly:
            return fmt::format(L"{}:{}", row.prefix, m_ownerBlock->GetNumber());
        }
    }
    // Reached only when the owner's type has no row; the result is then "Undefined", unlike the
    // empty text for a pin without an owner block.
    ProgramError(kSource, __LINE__, fmt::format(L"pin {} of an owner of type {}", m_text, ownerType));
    return L"Undefined";
}

void CGraphPin::DrawNegation(qe::CDC* dc)
{
    if (!dc || !m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int px = m_x * cell.cx;
    const int py = m_y * cell.cy;
    // A quarter cell up and half a cell high centres the circle on the pin's row: with cy 16 and
    // py 32 it spans 28 to 36.
    const int top = py - cell.cy / 4;
    qe::CPen pen(qe::PS_SOLID, 1, qe::RGB(0, 0, 0));
    qe::CPen* old = dc->SelectObject(&pen);
    if (m_direction == PINDIR_OUTPUT)
        dc->Ellipse(px - cell.cx / 2, top, px, top + cell.cy / 2);
    else
        dc->Ellipse(px, top, px + cell.cx / 2, top + cell.cy / 2);
    dc->SelectObject(old);
}

void CGraphPin::Draw(qe::CDC* dc, int)
{
    if (!dc || !m_owner) {
        ProgramError(kSource, __LINE__, L"pin drawn without context or owner interface");
        return;
    }
    // The circle replaces everything below: a negated pin shows no stub, selection frame or
    // free-end dot.
    if (m_kind == PINKIND_NEGATED) {
        DrawNegation(dc);
        return;
    }
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int cw = cell.cx;
    const int ch = cell.cy;
    const int px = m_x * cw;
    const int py = m_y * ch;
    const bool output = m_direction == PINDIR_OUTPUT;

    qe::CPen pen;
    // A selected vertical pin gets no frame and keeps the ordinary thin pen.
    if (IsSelected() && m_horizontal) {
        dc->DrawFocusRect(output ? qe::CRect(px - cw / 2, py - 5, px, py + 5)
                                 : qe::CRect(px, py - 5, px + cw / 2, py + 5));
        pen.CreatePen(qe::PS_SOLID, 3, kSelectedPenColor);
    } else {
        pen.CreatePen(qe::PS_SOLID, 1, m_owner->ConnectColor());
    }
    qe::CPen dot(qe::PS_SOLID, 4, kFreeEndColor);
    qe::CPen* old = dc->SelectObject(&pen);

    if (m_horizontal) {
        const int ownerType = m_ownerBlock ? m_ownerBlock->GetType() : 0;
        // For contacts and coils the left edge of the body rectangle serves as the stub length, so
        // the line bridges the gap up to the body; other owners get half a cell.
        const int length = (ownerType == FBDOBJ_CONTACT || ownerType == FBDOBJ_COIL) && m_ownerBlock
                               ? m_ownerBlock->GetBodyRect().left
                               : cw / 2;
        if (output) {
            // Outputs run left and inputs right: with px 60 and length 10, an output goes from 59
            // to 49, an input from 60 to 70.
            dc->MoveTo(px - 1, py);
            dc->LineTo(px - length - 1, py);
        } else {
            dc->MoveTo(px, py);
            dc->LineTo(px + length, py);
        }
    } else {
        dc->MoveTo(px, py);
        // Vertical outputs run up and inputs down, the output two pixels further: with ch 16 and
        // py 32 they end at 22 and 40.
        dc->LineTo(px, output ? py - ch / 2 - 2 : py + ch / 2);
    }

    if (!IsWired()) {
        dc->SelectObject(&dot);
        // A line of no length drawn with the four-pixel pen makes the dot, set two pixels along
        // the stub from the pin's point.
        qe::CPoint at =
            m_horizontal ? qe::CPoint(output ? px - 2 : px + 2, py) : qe::CPoint(px, output ? py - 2 : py + 2);
        dc->MoveTo(at);
        dc->LineTo(at);
    }
    // old was taken before the first pen was selected, so this releases both local pens before
    // they go out of scope.
    dc->SelectObject(old);
}
