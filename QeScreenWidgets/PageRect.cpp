/*
 * Draws and edits a bordered, optionally filled rectangle whose values travel between a page model
 * and the members bound to the property rows. SetCodeObjData picks the row table on the first
 * model, copies the model into the members and recalculates the box; UpdateCodeObjData copies the
 * members back. Position and size handling goes straight to CPageObj, past the CPageLine base. On
 * a target with a transparent colour the fill colour decides about transparency on saving and the
 * flag follows it; elsewhere the two are stored independently. The view has to be in place before
 * the first model, because the table is chosen once.
 */
#include "QeScreenWidgets/PageRect.h"

#include <cstdlib>

#include "QeHmiModel/PageCodeRect.h"
#include "QeScreenWidgets/ControlDrawing.h"

namespace skevora {
namespace {
// On a target without a transparent colour; with one, the first eight rows with the background colour
// offering the transparent colour.
const OBJ_PROP kRectRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Background color", qe::VT_UI4, 8, 0, 0, nullptr, 19003},
    {1, L"Transparent", qe::VT_BSTR, 4, 0, 0, nullptr, 19062},
};
// Rows are copied by index: 0 to 6 are taken over and index 7 is replaced by a background row of
// its own. A row inserted or moved in kRectRows changes what these indices pick.
const OBJ_PROP kRectRowsTransparency[] = {
    kRectRows[0], kRectRows[1], kRectRows[2], kRectRows[3], kRectRows[4], kRectRows[5], kRectRows[6],
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
};
} // namespace

CPageRect::CPageRect() : m_fillColour(draw::kWindowColour)
{
    m_type = PAGEOBJ_TYPE_RECT;
    // The table comes with the first model (it depends on the target).
    m_props.Reset();
}

CPageRect::~CPageRect() = default;

void CPageRect::Initialize(long count, const OBJ_PROP* rows)
{
    CPageLine::Initialize(count, rows);
    // Both members are bound whichever table is in use. The transparency table has no
    // "Transparent" row, so there the flag is set by SetCodeObjData and UpdateCodeObjData.
    Bind(L"Background color", &m_fillColour);
    Bind(L"Transparent", &m_transparent);
}

std::wstring CPageRect::GetContextHelpString()
{
    return L"PropertiesWndRect";
}

bool CPageRect::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    return CPageObj::SetPropertyValue(name, value);
}

// The qualified call skips CPageLine and takes the box calculation of the base object; the
// position, edge and size overrides below do the same. Without the qualifier the virtual call
// would end up in this method again.
void CPageRect::RecalculateRect()
{
    CPageObj::RecalculateRect();
}
bool CPageRect::IsPointAlongBorder(CPoint point, WORD& element)
{
    return CPageObj::IsPointAlongBorder(point, element);
}
// Accepts one handle or a combination, as long as no bit lies outside kBoxHandles. BORDER_NONE is
// ruled out separately because a value without bits would pass the mask test.
bool CPageRect::IsBordElemResizable(WORD element)
{
    return element != BORDER_NONE && (element & ~kBoxHandles) == 0;
}
void CPageRect::SetPosition(CPoint point)
{
    CPageObj::SetPosition(point);
}
int CPageRect::GetLeftPosX()
{
    return CPageObj::GetLeftPosX();
}
int CPageRect::GetTopPosY()
{
    return CPageObj::GetTopPosY();
}
int CPageRect::GetRightPosX()
{
    return CPageObj::GetRightPosX();
}
int CPageRect::GetBottomPosY()
{
    return CPageObj::GetBottomPosY();
}
void CPageRect::AlignPosition(WORD side, int value)
{
    CPageObj::AlignPosition(side, value);
}
bool CPageRect::Resize(WORD element, CPoint point)
{
    return CPageObj::Resize(element, point);
}
bool CPageRect::SetHeight(int height)
{
    return CPageObj::SetHeight(height);
}
bool CPageRect::SetWidth(int width)
{
    return CPageObj::SetWidth(width);
}
CSize CPageRect::GetDimension()
{
    return CPageObj::GetDimension();
}

void CPageRect::Update()
{
    m_reloadPending = false;
    CPageObj::RecalculateRect();
}

// A true result also means that m_view is not null; loading and saving rely on this when they ask
// the view for its transparent colour.
bool CPageRect::UsesTransparency()
{
    return m_view && m_view->UseTransparency();
}

void CPageRect::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    const int l = m_x * g.cx, t = m_y * g.cy;
    // The right and bottom lines start at the last grid cell, hence the minus one: with m_x 10,
    // m_width 20 and a grid of 2 pixels, l is 20 and r is (10 + 20 - 1) * 2 = 58.
    const int r = (m_x + m_width - 1) * g.cx, b = (m_y + m_height - 1) * g.cy;
    if (m_transparent != L"TRUE" && m_fillColour != m_view->GetTransparentColor())
        dc->FillSolidRect(m_rect, m_view->IsTransparentColor(m_fillColour, nullptr));
    const COLORREF colour = m_view->IsTransparentColor(m_borderColour, nullptr);
    qe::CPen horizontal(qe::PS_SOLID, m_thickness * g.cx, colour);
    // The first SelectObject returns the pen the context came with. Only that one is kept, and it
    // goes back before the two local pens are destroyed.
    qe::CPen* old = dc->SelectObject(&horizontal);
    dc->MoveTo(l, t);
    dc->LineTo(r, t);
    dc->MoveTo(l, b);
    dc->LineTo(r, b);
    qe::CPen vertical(qe::PS_SOLID, m_thickness * g.cy, colour);
    dc->SelectObject(&vertical);
    dc->MoveTo(l, t);
    dc->LineTo(l, b);
    dc->MoveTo(r, t);
    dc->LineTo(r, b);
    dc->SelectObject(old);
    if (m_selected) {
        CRect mark = m_rect;
        dc->DrawFocusRect(mark);
        mark.DeflateRect(1, 1);
        dc->DrawFocusRect(mark);
    }
}

bool CPageRect::IsPointInObj(CPoint point)
{
    if (!m_rect.PtInRect(point))
        return false;
    if (m_transparent != L"TRUE" || m_selected)
        return true;
    const CSize g = Grid();
    const int l = m_x * g.cx, t = m_y * g.cy;
    const int r = (m_x + m_width - 1) * g.cx, b = (m_y + m_height - 1) * g.cy;
    const int dx = m_thickness * g.cx, dy = m_thickness * g.cy;
    // The tolerance is the border thickness in pixels on both sides of a line: thickness 1 on a
    // grid of 2 accepts x from 18 to 22 for a left edge at 20. PtInRect has already dropped points
    // outside the rectangle.
    return std::abs(point.x - l) <= dx || std::abs(point.x - r) <= dx || std::abs(point.y - t) <= dy ||
           std::abs(point.y - b) <= dy;
}

void CPageRect::SetCodeObjData(CPageCodeObj* model)
{
    // A null model leaves the choice open for the next call. The interface is passed on after
    // Initialize, when the chosen rows exist.
    if (!m_tableInitialized && model) {
        m_transparencyTable = UsesTransparency();
        if (m_transparencyTable)
            Initialize(long(std::size(kRectRowsTransparency)), kRectRowsTransparency);
        else
            Initialize(long(std::size(kRectRows)), kRectRows);
        m_tableInitialized = true;
        if (m_view)
            SetPropInterface(m_view->GetPropIntf());
    }
    CPageObj::SetCodeObjData(model);
    auto* rect = dynamic_cast<CPageCodeRect*>(model);
    if (!rect || model->m_kind != PAGEOBJ_RECT)
        return;
    if (m_name.empty())
        m_name = rect->m_name;
    m_x = rect->m_x;
    m_y = rect->m_y;
    m_width = rect->m_width;
    m_height = rect->m_height;
    m_thickness = rect->m_borderWidth;
    m_borderColour = rect->m_borderColour;
    if (UsesTransparency()) {
        const COLORREF transparentColour = m_view->GetTransparentColor();
        m_transparent = rect->m_transparent;
        // The stored flag outranks the stored colour: a transparent fill is saved as colour 0 with
        // the flag TRUE, so that 0 must not be taken for a fill. The other way round, a model
        // holding the transparent colour without the flag gets the flag here.
        if (m_transparent != L"TRUE") {
            m_fillColour = rect->m_fillColour;
            if (m_fillColour == transparentColour)
                m_transparent = L"TRUE";
        } else {
            m_fillColour = transparentColour;
            rect->m_fillColour = transparentColour;
        }
    } else {
        m_fillColour = rect->m_fillColour;
        m_transparent = rect->m_transparent;
    }
    m_order = rect->m_zOrder;
    Update();
}

void CPageRect::UpdateCodeObjData()
{
    auto* rect = dynamic_cast<CPageCodeRect*>(m_model);
    if (!rect || m_model->m_kind != PAGEOBJ_RECT)
        return;
    rect->m_name = m_name;
    rect->m_x = m_x;
    rect->m_y = m_y;
    rect->m_width = m_width;
    rect->m_height = m_height;
    rect->m_borderWidth = m_thickness;
    rect->m_borderColour = m_borderColour;
    if (UsesTransparency()) {
        // The colour alone decides, whatever m_transparent held before.
        if (m_fillColour == m_view->GetTransparentColor()) {
            m_transparent = L"TRUE";
            rect->m_fillColour = 0;
        } else {
            m_transparent = L"FALSE";
            rect->m_fillColour = m_fillColour;
        }
    } else {
        rect->m_fillColour = m_fillColour;
    }
    rect->m_transparent = m_transparent;
    rect->m_zOrder = m_order;
}

} // namespace skevora
