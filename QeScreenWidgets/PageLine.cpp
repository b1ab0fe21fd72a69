/*
 * Keeps a straight line as two end points in grid units and lets the editor place, move, resize,
 * hit-test and draw it. SetCodeObjData copies the model into the members and UpdateCodeObjData
 * copies them back. In between, edits change the end points, rebuild the pixel box m_rect through
 * RecalculateRect and refresh the property rows. The ends keep their own order, so the first may
 * lie right of or below the second. Code that needs a side of the box therefore takes the minimum
 * or maximum of both ends.
 */
#include "QeScreenWidgets/PageLine.h"

#include <algorithm>
#include <cstdlib>

#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// The constructor takes the row count from this array, so a row can be added here alone. To reach
// a member, the new row also needs a Bind call in Initialize under the same key.
const OBJ_PROP kLineRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"X2Pos", qe::VT_UI2, 1, 0, 0, nullptr, 19036},
    {1, L"Y2Pos", qe::VT_UI2, 1, 0, 0, nullptr, 19037},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Thickness points", qe::VT_UI2, 1, 0, 0, nullptr, 19120},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
};
} // namespace

CPageLine::CPageLine() : m_borderColour(draw::kWindowTextColour)
{
    m_type = PAGEOBJ_TYPE_LINE;
    // A virtual call inside a constructor runs this class's own version, so a derived class has to
    // initialize its own table in its own constructor.
    Initialize(long(std::size(kLineRows)), kLineRows);
}

CPageLine::~CPageLine() = default;

void CPageLine::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    // Also offers the size and description keys, which the line's table does not have; Bind passes
    // over a key without a row.
    BindGeometry();
    Bind(L"X2Pos", &m_x2);
    Bind(L"Y2Pos", &m_y2);
    Bind(L"Thickness points", &m_thickness);
    Bind(L"Border points", &m_thickness);
    Bind(L"Border color", &m_borderColour);
}

std::wstring CPageLine::GetContextHelpString()
{
    return L"PropertiesWndLine";
}

bool CPageLine::EndsOnPage(const std::wstring& name, int value)
{
    CRect ends(m_x, m_y, m_x2, m_y2);
    if (qe::EqualsNoCase(name, L"XPos"))
        ends.left = value;
    else if (qe::EqualsNoCase(name, L"YPos"))
        ends.top = value;
    else if (qe::EqualsNoCase(name, L"X2Pos"))
        ends.right = value;
    else
        ends.bottom = value;
    // Must come before the page test: a first end right of or below the second would otherwise
    // give a rectangle with negative width or height.
    ends.NormalizeRect();
    CPageCodeWnd* page = m_view ? m_view->GetCurrentPage() : nullptr;
    return page && page->IsRectInCodeWnd(ends);
}

bool CPageLine::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    const bool end = qe::EqualsNoCase(name, L"XPos") || qe::EqualsNoCase(name, L"YPos") ||
                     qe::EqualsNoCase(name, L"X2Pos") || qe::EqualsNoCase(name, L"Y2Pos");
    if (!end)
        return CPageObj::SetPropertyValue(name, value);
    const long long number = LeadingInteger(value);
    // The range test stands before the cast, so a number too large for int is refused instead of
    // being cut to a different position.
    if (number < INT32_MIN || number > INT32_MAX || !EndsOnPage(name, int(number)))
        return false;
    if (!m_props.SetPropertyValue(name.c_str(), std::to_wstring(number).c_str()))
        return false;
    Update();
    if (m_view)
        m_view->UpdateView(true);
    return true;
}

void CPageLine::RecalculateRect()
{
    if (!m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    // Unlike the base class, the box ends at the second end point itself. A horizontal or vertical
    // line therefore has an m_rect without height or width.
    m_rect = CRect(m_x * g.cx, m_y * g.cy, m_x2 * g.cx, m_y2 * g.cy);
    m_rect.NormalizeRect();
}

int CPageLine::GetLeftPosX()
{
    return std::min(m_x, m_x2);
}
int CPageLine::GetTopPosY()
{
    return std::min(m_y, m_y2);
}
int CPageLine::GetRightPosX()
{
    return std::max(m_x, m_x2);
}
int CPageLine::GetBottomPosY()
{
    return std::max(m_y, m_y2);
}

CSize CPageLine::GetDimension()
{
    // Both ends count as part of the line: ends at 3 and 10 give a width of 8. The result is also
    // stored in m_width and m_height, which the moving and resizing methods here leave as they
    // were.
    m_width = std::abs(m_x - m_x2) + 1;
    m_height = std::abs(m_y - m_y2) + 1;
    return {m_width, m_height};
}

CRect CPageLine::GetRect()
{
    const CSize g = Grid();
    CRect r = m_rect;
    // Grows the box by whole cells so that it has an area even for a level line. With thickness 1
    // it gains two cells on each side.
    r.InflateRect((m_thickness + 1) * g.cx, (m_thickness + 1) * g.cy);
    return r;
}

void CPageLine::SetPosition(CPoint point)
{
    // A negative coordinate in the second end marks a line not placed yet, as the members start at
    // -1. The test must run before m_x and m_y change, because the offset below is taken from
    // their old values.
    if (m_x2 < 0 || m_y2 < 0) {
        m_x2 = point.x + 16;
        m_y2 = point.y;
    } else {
        m_x2 += point.x - m_x;
        m_y2 += point.y - m_y;
    }
    m_x2 = std::max(m_x2, 0);
    m_y2 = std::max(m_y2, 0);
    m_x = point.x;
    m_y = point.y;
    RecalculateRect();
    RefreshRows({L"XPos", L"YPos", L"X2Pos", L"Y2Pos"});
}

bool CPageLine::SetWidth(int width)
{
    if (width < 0)
        return false;
    // The end with the smaller coordinate stays and the other one moves. Ends at 5 and 20 with
    // width 4 become 5 and 8; width 0 puts both ends on the same column, just as width 1 does.
    const int end = width == 0 ? std::min(m_x, m_x2) : std::min(m_x, m_x2) + width - 1;
    (m_x > m_x2 ? m_x : m_x2) = end;
    RecalculateRect();
    RefreshRows({L"XPos", L"X2Pos"});
    return true;
}

bool CPageLine::SetHeight(int height)
{
    if (height < 0)
        return false;
    const int end = height == 0 ? std::min(m_y, m_y2) : std::min(m_y, m_y2) + height - 1;
    (m_y > m_y2 ? m_y : m_y2) = end;
    RecalculateRect();
    RefreshRows({L"YPos", L"Y2Pos"});
    return true;
}

void CPageLine::AlignPosition(WORD side, int value)
{
    int dx = 0, dy = 0;
    switch (side) {
    case BORDER_TOP:
        dy = value - std::min(m_y, m_y2);
        break;
    case BORDER_BOTTOM:
        dy = value - std::max(m_y, m_y2);
        break;
    case BORDER_LEFT:
        dx = value - std::min(m_x, m_x2);
        break;
    case BORDER_RIGHT:
        dx = value - std::max(m_x, m_x2);
        break;
    default:
        return;
    }
    // Going through SetPosition shifts both ends alike, so length and slope stay. Ends at 20 and 5
    // aligned left to 8 give an offset of 3 and become 23 and 8.
    SetPosition(CPoint(m_x + dx, m_y + dy));
}

bool CPageLine::IsPointAlongBorder(CPoint point, WORD& element)
{
    element = BORDER_NONE;
    const CSize g = Grid();
    // The handles are squares of five pixels centred on the end points. When both ends coincide,
    // the first one is reported.
    const CRect first(m_x * g.cx - 2, m_y * g.cy - 2, m_x * g.cx + 3, m_y * g.cy + 3);
    const CRect second(m_x2 * g.cx - 2, m_y2 * g.cy - 2, m_x2 * g.cx + 3, m_y2 * g.cy + 3);
    if (first.PtInRect(point))
        element = BORDER_LINE_START;
    else if (second.PtInRect(point))
        element = BORDER_LINE_END;
    return element != BORDER_NONE;
}

bool CPageLine::IsBordElemResizable(WORD element)
{
    return (element & (BORDER_LINE_START | BORDER_LINE_END)) != 0;
}

bool CPageLine::IsPointInObj(CPoint point)
{
    // The test runs in grid units, not on m_rect, since the empty box of a level line contains no
    // point. Thickness 4 gives a margin of 4 / 2 + 1 = 3 units around the ends.
    const CSize g = Grid();
    if (g.cx == 0 || g.cy == 0)
        return false;
    const int px = point.x / g.cx, py = point.y / g.cy;
    const int m = m_thickness / 2 + 1;
    return std::min(m_x, m_x2) - m <= px && px <= std::max(m_x, m_x2) + m && std::min(m_y, m_y2) - m <= py &&
           py <= std::max(m_y, m_y2) + m;
}

bool CPageLine::Resize(WORD element, CPoint point)
{
    if (!m_view)
        return false;
    const CPoint p = m_view->GetNearGridPoint(point);
    CPageCodeWnd* page = EditedPage();
    if (!page || !page->IsPointInCodeWnd(p))
        return false;
    // An end dropped where it already is returns false, so the caller can tell that nothing
    // changed. The ends may pass each other freely.
    if (element == BORDER_LINE_START) {
        if (p == CPoint(m_x, m_y))
            return false;
        m_x = p.x, m_y = p.y;
    } else if (element == BORDER_LINE_END) {
        if (p == CPoint(m_x2, m_y2))
            return false;
        m_x2 = p.x, m_y2 = p.y;
    } else {
        return false;
    }
    RecalculateRect();
    RefreshRows({L"XPos", L"YPos", L"X2Pos", L"Y2Pos"});
    return true;
}

void CPageLine::Update()
{
    // Clears the mark that the base SetCodeObjData sets when a model is attached.
    m_reloadPending = false;
    RecalculateRect();
}

void CPageLine::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    const COLORREF colour = m_view->IsTransparentColor(m_borderColour, nullptr);
    const bool flat = std::abs(m_y2 - m_y) < std::abs(m_x2 - m_x);
    qe::CPen pen(qe::PS_SOLID, m_thickness * (flat ? g.cx : g.cy), colour);
    qe::CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(m_x * g.cx, m_y * g.cy);
    dc->LineTo(m_x2 * g.cx, m_y2 * g.cy);
    dc->SelectObject(old);
    if (m_selected) {
        CRect mark = m_rect;
        // Grown before drawing, because m_rect of a level line has no area to frame.
        mark.InflateRect(1, 1);
        dc->DrawFocusRect(mark);
        mark.InflateRect(1, 1);
        dc->DrawFocusRect(mark);
    }
}

void CPageLine::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* line = dynamic_cast<CPageCodeLine*>(model);
    // The cast of a null model also gives null, so the kind is read only from an existing object.
    // The base class has stored the pointer by then, whatever its kind.
    if (!line || model->m_kind != PAGEOBJ_LINE)
        return;
    // A name already held by the control wins over the one in the model; UpdateCodeObjData later
    // writes it there.
    if (m_name.empty())
        m_name = line->m_name;
    m_x = line->m_x;
    m_y = line->m_y;
    m_x2 = line->m_x2;
    m_y2 = line->m_y2;
    m_thickness = line->m_borderWidth;
    m_borderColour = line->m_borderColour;
    m_order = line->m_zOrder;
    Update();
}

void CPageLine::UpdateCodeObjData()
{
    auto* line = dynamic_cast<CPageCodeLine*>(m_model);
    if (!line || m_model->m_kind != PAGEOBJ_LINE)
        return;
    line->m_name = m_name;
    line->m_x = m_x;
    line->m_y = m_y;
    line->m_x2 = m_x2;
    line->m_y2 = m_y2;
    line->m_borderWidth = m_thickness;
    line->m_borderColour = m_borderColour;
    line->m_zOrder = m_order;
}

} // namespace skevora
