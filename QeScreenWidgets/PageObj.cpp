/*
 * Supplies the shared behaviour of page controls: property access, grid geometry, mouse handles,
 * name and move checks, and copying to and from the model. Positions and sizes are held in grid
 * units, and RecalculateRect turns them into the pixel rectangle m_rect, so it has to run after a
 * change to either. A property edit is checked first, then stored through a row bound to a member,
 * and then Update and the view follow. Mouse edits set the members directly and refresh the rows
 * from them. Much of the work needs m_view, and methods test for it because a control can exist
 * without one.
 */
#include "QeScreenWidgets/PageObj.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>
#include <cwctype>

#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// Characters a control name may not hold.
constexpr std::wstring_view kForbiddenNameChars =
    L" \\|!\"\u00A3%&/=?'^\u00EC\u00E8\u00E9+*\u00E7\u00F2\u00B0\u00E0\u00A7\u00F9<>#(){};:.,-?@";

bool IsKey(const std::wstring& name, const wchar_t* key)
{
    return qe::EqualsNoCase(name, key);
}

// The common part of two half-open rectangles, empty (all zero) when none.
CRect Common(const CRect& a, const CRect& b)
{
    return CRect::Intersect(a, b);
}
// An empty inner rectangle is never contained, even when its position lies inside the outer one.
// Callers that test a line of one row or column must widen it first.
bool Contains(const CRect& outer, const CRect& inner)
{
    return !inner.IsRectEmpty() && Common(outer, inner) == inner;
}
} // namespace

CPageObj::CPageObj() = default;
CPageObj::~CPageObj() = default;

// --- the property protocol ---

int CPageObj::GetPropertiesNum(int group)
{
    return m_props.GetPropertiesNum(group);
}
int CPageObj::GetPropertyType(int group, int index)
{
    return m_props.GetPropertyType(group, index);
}
std::wstring CPageObj::GetPropertyName(int group, int index)
{
    return m_props.GetPropertyName(group, index, false);
}
std::wstring CPageObj::GetTranslatedPropertyName(int group, int index)
{
    return m_props.GetPropertyName(group, index, true);
}
std::wstring CPageObj::GetPropertyValue(const std::wstring& name)
{
    return m_props.GetPropertyValue(name.c_str());
}
std::wstring CPageObj::GetPropertyValue(int group, int index)
{
    return m_props.GetPropertyValue(group, index);
}
std::wstring CPageObj::GetPropertyValuesList(const std::wstring& name)
{
    return m_props.GetPropertyValuesList(name.c_str());
}
qe::VARENUM CPageObj::GetPropertyValueType(int group, int index)
{
    return m_props.GetPropertyValueType(group, index);
}
bool CPageObj::BrowseValue(const std::wstring& name, std::wstring& value)
{
    return m_view ? m_view->BrowseValue(this, name, value) : false;
}
bool CPageObj::IsDropTarget(const std::wstring&)
{
    return false;
}
bool CPageObj::CanEditProperty(const std::wstring&)
{
    return true;
}
bool CPageObj::CanEditWhenBrowse(const std::wstring&)
{
    return true;
}

// Returns false before anything is stored when a check fails. Keys without a check of their own go
// straight to the property table.
bool CPageObj::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    std::wstring text = value;
    if (IsKey(name, L"Name")) {
        // The rules look at the object's name: the new one goes in for the check and the old one comes back
        // when it fails.
        std::wstring old = m_name;
        m_name = value;
        const bool valid = CheckName();
        m_name = old;
        if (!valid)
            return false;
    } else if (IsKey(name, L"XPos") || IsKey(name, L"YPos")) {
        int valid = 0;
        if (!ValidateObjMove(IsKey(name, L"XPos"), int(LeadingInteger(value)), valid))
            return false;
        // The checked position replaces the typed one, so a value past the edge is stored as the
        // nearest allowed one rather than refused.
        text = std::to_wstring(valid);
    } else if (IsKey(name, L"XDim") || IsKey(name, L"YDim")) {
        const long long size = LeadingInteger(value);
        // A size below 1 leaves an object nobody can see or grab.
        if (size < 1 || size > 0x7FFFFFFF)
            return false;
        // Right and bottom name the last unit covered, hence the -1: position 10 with size 20 ends
        // at 29.
        CRect r(m_x, m_y, m_x + m_width - 1, m_y + m_height - 1);
        if (IsKey(name, L"XDim"))
            r.right = m_x + int(size) - 1;
        else
            r.bottom = m_y + int(size) - 1;
        CPageCodeWnd* page = m_view ? m_view->GetCurrentPage() : nullptr;
        if (!page || !page->IsRectInCodeWnd(r))
            return false;
    }
    if (!m_props.SetPropertyValue(name.c_str(), text.c_str()))
        return false;
    // The row has written the bound member by now, so everything derived from it, m_rect first of
    // all, is rebuilt before the view repaints.
    Update();
    if (m_view)
        m_view->UpdateView(true);
    return true;
}

// --- geometry ---

CSize CPageObj::Grid()
{
    // Without a view one grid unit counts as one pixel, which keeps callers free of a zero cell
    // size.
    return m_view ? m_view->GetGridDimension() : CSize(1, 1);
}

void CPageObj::RecalculateRect()
{
    if (!m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    m_rect = CRect(m_x * g.cx, m_y * g.cy, (m_x + m_width) * g.cx, (m_y + m_height) * g.cy);
}

void CPageObj::Draw(CDC*) {}

bool CPageObj::IsPointInObj(CPoint point)
{
    return m_rect.PtInRect(point);
}

bool CPageObj::IsPointAlongBorder(CPoint point, WORD& element)
{
    element = BORDER_NONE;
    if (!m_view)
        return false;
    const CSize g = m_view->GetGridDimension();
    const int l = m_x * g.cx, t = m_y * g.cy;
    // The right and bottom handles sit at the start of the last cell, not at the edge of m_rect.
    // With x 2, width 5 and cells of 10 pixels the handle is centred on 60, while m_rect ends at
    // 70.
    const int r = (m_x + m_width - 1) * g.cx, b = (m_y + m_height - 1) * g.cy;
    // Corners before edges, in this order: on an object one unit wide the left and right corners coincide.
    const std::array<std::pair<CRect, WORD>, 8> handles = {{
        {{l - 2, t - 2, l + 3, t + 3}, BORDER_TOPLEFT},
        {{r - 2, t - 2, r + 3, t + 3}, BORDER_TOPRIGHT},
        {{r - 2, b - 2, r + 3, b + 3}, BORDER_BOTTOMRIGHT},
        {{l - 2, b - 2, l + 3, b + 3}, BORDER_BOTTOMLEFT},
        {{l, t - 2, r, t + 3}, BORDER_TOP},
        {{r - 2, t, r + 3, b}, BORDER_RIGHT},
        {{l, b - 2, r, b + 3}, BORDER_BOTTOM},
        {{l - 2, t, l + 3, b}, BORDER_LEFT},
    }};
    for (const auto& [area, code] : handles)
        if (area.PtInRect(point)) {
            element = code;
            return true;
        }
    return false;
}

bool CPageObj::IsBordElemResizable(WORD)
{
    // Resizing by mouse is off by default; a control that allows it overrides this and names its
    // border elements.
    return false;
}

void CPageObj::Select(bool selected, bool flag2)
{
    m_selected = selected;
    m_selectFlag2 = flag2;
}

// Brings the property rows in line with members that were changed directly, then has the view show
// them. Call it after the members have their new values.
void CPageObj::RefreshRows(std::initializer_list<const wchar_t*> keys)
{
    for (const wchar_t* key : keys)
        m_props.UpdatePropertyValue(key);
    if (m_view)
        m_view->UpdateProperties(this);
}

void CPageObj::SetPosition(CPoint point)
{
    m_x = point.x;
    m_y = point.y;
    RecalculateRect();
    if (m_view)
        RefreshRows({L"XPos", L"YPos"});
}

void CPageObj::AlignPosition(WORD side, int value)
{
    switch (side) {
    case BORDER_LEFT:
        SetPosition(long(value), long(GetTopPosY()));
        break;
    case BORDER_RIGHT:
        // Keeps the extent and moves the origin: with left 10 and right 29, aligning right to 50
        // gives 50 - 19 = 31.
        SetPosition(long(value - (GetRightPosX() - GetLeftPosX())), long(GetTopPosY()));
        break;
    case BORDER_TOP:
        SetPosition(long(GetLeftPosX()), long(value));
        break;
    case BORDER_BOTTOM:
        SetPosition(long(GetLeftPosX()), long(value - (GetBottomPosY() - GetTopPosY())));
        break;
    default:
        break;
    }
}

// Gives a page only if it is a plain window or a frameset. Callers rely on this: once the kind is
// not a window, they cast to the frameset type without a further test.
CPageCodeWnd* CPageObj::EditedPage()
{
    CPageCodeWnd* page = m_view ? m_view->GetCurrentPage() : nullptr;
    if (!page || (page->m_kind != PAGEOBJ_WND && page->m_kind != PAGEOBJ_FRAMESET))
        return nullptr;
    return page;
}

// Returns false, with nothing changed, when the pointer is off the page, has not left the old
// handle cell or would cross the opposite side. The opposite side stays fixed, and a dragged
// direction keeps at least two units.
bool CPageObj::Resize(WORD element, CPoint point)
{
    if (!m_view)
        return false;
    const CPoint p = m_view->GetNearGridPoint(point);
    CPageCodeWnd* page = EditedPage();
    if (!page || !page->IsPointInCodeWnd(p))
        return false;
    const int f = p.x, g = p.y, d = m_x, e = m_y;
    const int r = m_x + m_width - 1, b = m_y + m_height - 1;
    int width = m_width, height = m_height;
    // Set only for elements that move the left or top side; the right, bottom and bottom right
    // elements leave the position alone.
    std::optional<CPoint> origin;
    switch (element) {
    case BORDER_TOPLEFT:
        if ((f == d && g == e) || f >= r || g >= b)
            return false;
        // The size grows by what the origin moves back. An object at 10 with width 20 ends at 29;
        // dragged to 6 it gets width 24 and still ends at 29.
        origin = CPoint(f, g), width += d - f, height += e - g;
        break;
    case BORDER_TOP:
        if (g == e || g >= b)
            return false;
        origin = CPoint(d, g), height += e - g;
        break;
    case BORDER_TOPRIGHT:
        if ((f == r && g == e) || d >= f || g >= b)
            return false;
        origin = CPoint(d, g), width += f - r, height -= g - e;
        break;
    case BORDER_RIGHT:
        if (f == r || d >= f)
            return false;
        width += f - r;
        break;
    case BORDER_BOTTOMRIGHT:
        if ((f == r && g == b) || d >= f || e >= g)
            return false;
        width += f - r, height += g - b;
        break;
    case BORDER_BOTTOM:
        if (g == b || e >= g)
            return false;
        height += g - b;
        break;
    case BORDER_BOTTOMLEFT:
        if ((f == d && g == b) || f >= r || e >= g)
            return false;
        origin = CPoint(f, e), width += d - f, height += g - b;
        break;
    case BORDER_LEFT:
        if (f == d || f >= r)
            return false;
        origin = CPoint(f, e), width += d - f;
        break;
    default:
        return false;
    }
    if (origin)
        SetPosition(*origin);
    m_width = width;
    m_height = height;
    // Needed even after SetPosition, which built m_rect with the old size.
    RecalculateRect();
    if (!origin)
        RefreshRows({L"XPos", L"YPos", L"XDim", L"YDim"});
    return true;
}

bool CPageObj::SetHeight(int height)
{
    if (height < 1)
        return false;
    m_height = height;
    RecalculateRect();
    if (m_view)
        RefreshRows({L"YDim"});
    return true;
}

bool CPageObj::SetWidth(int width)
{
    if (width < 1)
        return false;
    m_width = width;
    RecalculateRect();
    if (m_view)
        RefreshRows({L"XDim"});
    return true;
}

void CPageObj::Update()
{
    RecalculateRect();
}

void CPageObj::SetCodeObjData(CPageCodeObj* model)
{
    // Only the pointer is kept here, so the model must outlive its use by the control. Derived
    // classes copy the values and clear the pending mark in their own Update.
    m_model = model;
    m_reloadPending = true;
}

void CPageObj::PreParentChangeProperty(CPageObj*) {}
void CPageObj::ParentChangeProperty(CPageObj*) {}

// True means the text is not a keyword. The list ends with a null pointer, and the comparison is
// exact, so case matters.
bool CPageObj::CheckKeywords(const std::wstring& text)
{
    for (const wchar_t* const* k = CPageCodeObj::GetKeywords(); *k; ++k)
        if (text == *k)
            return false;
    return true;
}

// Works on m_name, so SetPropertyValue puts the candidate there before calling. It fails for
// frames and for a control without a model or view; without a current page there is nothing to
// compare with and the name passes.
bool CPageObj::CheckName()
{
    if (m_name.find_first_of(kForbiddenNameChars) != std::wstring::npos)
        return false;
    // An empty name would leave the control without a name in the generated code.
    if (m_name.empty() || std::iswdigit(m_name[0]) || !CheckKeywords(m_name))
        return false;
    if (m_type == PAGEOBJ_TYPE_FRAME || !m_model || !m_view)
        return false;
    CPageCodeWnd* page = m_view->GetCurrentPage();
    if (!page)
        return true;
    CPageCodeWndControlIterator controls(*page);
    // The control's own model is left out, otherwise confirming an unchanged name would fail as a
    // duplicate.
    for (CPageCodeObj* control = controls.GetNextControl(); control; control = controls.GetNextControl())
        if (control != m_model && control->m_name == m_name)
            return false;
    return true;
}

bool CPageObj::ValidateObjMove(CPoint newPos, CPoint& valid)
{
    CPageCodeWnd* page = EditedPage();
    if (!page)
        return false;
    const int W = page->m_width, H = page->m_height;
    const CSize size = GetDimension();
    std::optional<CRect> client;
    if (page->m_kind == PAGEOBJ_FRAMESET) {
        const auto& frameset = static_cast<const CPageCodeFrameset&>(*page);
        // The client area is the page less its four margins, the part of a frameset where margin
        // controls may not go.
        client = CRect(frameset.m_leftMargin, frameset.m_topMargin, W - frameset.m_rightMargin,
                       H - frameset.m_bottomMargin);
    }
    const CPoint current(GetLeftPosX(), GetTopPosY());
    // Judged by the present position, not the new one: only an object that now lies wholly on the
    // margins is kept out of the client area.
    const bool onMargins = client && Common(CRect(current, size), *client).IsRectEmpty();
    valid = newPos;
    if (valid.x < 0)
        valid.x = 0;
    else if (valid.x + size.cx > W)
        valid.x = W - size.cx;
    if (valid.y < 0)
        valid.y = 0;
    else if (valid.y + size.cy > H)
        valid.y = H - size.cy;
    if (!onMargins)
        return true;
    const CRect moved(valid, size);
    const CRect inside = Common(moved, *client);
    if (inside.IsRectEmpty())
        return true;
    // A drop wholly inside the client area is undone by returning the present position, still with
    // true. A partial overlap is corrected further down instead.
    if (inside == moved) {
        valid = current;
        return true;
    }
    // Pushed back onto the margin it came from.
    if (inside.left == client->left)
        valid.x -= inside.Width();
    else if (inside.right == client->right)
        valid.x += inside.Width();
    if (inside.top == client->top)
        valid.y -= inside.Height();
    else if (inside.bottom == client->bottom)
        valid.y += inside.Height();
    return true;
}

// Checks a move along one axis and gives the corrected coordinate in valid. When a frameset object
// is not held by one or two margin bands the move is refused and valid stays unset, so read it
// only after true.
bool CPageObj::ValidateObjMove(bool horizontal, int value, int& valid)
{
    if (!m_view) {
        valid = value;
        return false;
    }
    const CRect object(GetLeftPosX(), GetTopPosY(), GetRightPosX(), GetBottomPosY());
    CPageCodeWnd* page = EditedPage();
    if (!page) {
        valid = value;
        return true;
    }
    CRect area;
    if (page->m_kind == PAGEOBJ_WND) {
        area = CRect(0, 0, page->m_width, page->m_height);
    } else {
        // EditedPage lets through only windows and framesets, so this cast holds.
        const auto& frameset = static_cast<const CPageCodeFrameset&>(*page);
        const CSize screen = m_view->GetScreenDim();
        const int sw = screen.cx, sh = screen.cy;
        // A line of one row (or column) has an empty rectangle: it is tested as three rows.
        CRect test = object;
        // The widening stays on the screen: row 0 becomes 0 to 2, row 10 becomes 9 to 11, and a
        // row at the lower screen edge grows upwards by two.
        if (test.top == test.bottom) {
            if (test.top <= 0) {
                if (test.bottom < sh)
                    test.bottom += 2;
            } else if (test.bottom < sh) {
                test.top -= 1, test.bottom += 1;
            } else {
                test.top -= 2;
            }
        }
        if (test.left == test.right) {
            if (test.left <= 0) {
                if (test.right < sw)
                    test.right += 2;
            } else if (test.right < sw) {
                test.left -= 1, test.right += 1;
            } else {
                test.left -= 2;
            }
        }
        const std::pair<int, CRect> bands[] = {
            {frameset.m_topMargin, {0, 0, sw, frameset.m_topMargin}},
            {frameset.m_leftMargin, {0, 0, frameset.m_leftMargin, sh}},
            {frameset.m_bottomMargin, {0, sh - frameset.m_bottomMargin, sw, sh}},
            {frameset.m_rightMargin, {sw - frameset.m_rightMargin, 0, sw, sh}},
        };
        std::vector<CRect> holding;
        // A margin of zero has no band. An object in a corner lies in two bands at once, for
        // example the top and the left one.
        for (const auto& [margin, band] : bands)
            if (margin != 0 && Contains(band, test))
                holding.push_back(band);
        if (holding.empty() || holding.size() > 2)
            return false;
        area = holding[0];
        if (holding.size() == 2) {
            const CRect& other = holding[1];
            // In a corner the band that is longer in the direction of the move wins. With a top
            // band 800 wide and a left band 80 wide, a horizontal move may use the full 800, while
            // a vertical one follows the left band.
            if (horizontal ? other.Width() > area.Width() : other.Height() > area.Height())
                area = other;
        }
    }
    const int low = horizontal ? object.left : object.top;
    const int high = horizontal ? object.right : object.bottom;
    const int areaLow = horizontal ? area.left : area.top;
    const int areaHigh = horizontal ? area.right : area.bottom;
    const int size = horizontal ? GetDimension().cx : GetDimension().cy;
    int result = value;
    if (value != low) {
        // The second condition lets an object that already sticks out come back step by step: a
        // value nearer to the area than the present one is accepted as typed.
        if (value < areaLow && value < low) {
            result = areaLow;
        } else if (value >= areaHigh - size && value >= high - size) {
            // On an area from 0 to 100 an object of size 20 sent to 95 lands at 80. If it is
            // larger than the area the result would be negative, and it is set to 0.
            result = areaHigh - size;
            if (result < 1)
                result = 0;
        }
    }
    valid = result;
    return true;
}

// Takes the size as given; the lower limit of 1 is checked in SetWidth, SetHeight and
// SetPropertyValue.
void CPageObj::SetDimension(CSize size)
{
    m_width = size.cx;
    m_height = size.cy;
    RecalculateRect();
    if (m_view)
        m_view->UpdateView(true);
}

void CPageObj::SetPropInterface(CPropIntf* values)
{
    // Kept as well as passed on, so that a later Initialize can attach the same interface to the
    // newly loaded table.
    m_values = values;
    m_props.SetPropIntf(values);
}

// Loads the rows only. A derived class calls this first and binds afterwards, because Bind looks
// up rows that must already exist.
void CPageObj::Initialize(long count, const OBJ_PROP* rows)
{
    m_props.Initialize(count, rows);
    m_props.SetPropIntf(m_values);
}

CPageObjProp* CPageObj::GetProperty(const wchar_t* name)
{
    return m_props.GetProperty(0, name);
}

void CPageObj::Bind(const wchar_t* key, PropField field)
{
    // A missing row is not an error, which lets BindGeometry serve tables that have only some of
    // the common keys. The row receives the address of a member, so this object must stay in place
    // while its table is in use.
    if (CPageObjProp* p = m_props.GetProperty(0, key)) {
        p->SetPageObj(this);
        p->SetValuePtr(field);
    }
}

void CPageObj::BindGeometry()
{
    Bind(L"XPos", &m_x);
    Bind(L"YPos", &m_y);
    Bind(L"XDim", &m_width);
    Bind(L"YDim", &m_height);
    Bind(L"Name", &m_name);
    Bind(L"Description", &m_description);
}

CPageObjFont* CPageObj::FindFont(const std::wstring& name)
{
    return m_view ? m_view->GetFont(name.c_str()) : nullptr;
}

// Gives the rectangle including the border drawn outside m_rect. Appearance 1 and 2 add a fixed 3
// pixels; appearance 0 scales with the grid, so 2 border points on cells of 8 by 16 add 16 and 32
// pixels. Other ids grow only on request.
CRect CPageObj::HitRect(int appearanceId, int borderPoints, bool growOtherIds)
{
    CRect r = m_rect;
    const CSize g = Grid();
    if (appearanceId == 1 || appearanceId == 2)
        r.InflateRect(3, 3);
    else if (appearanceId == 0 || growOtherIds)
        r.InflateRect(borderPoints * g.cx, borderPoints * g.cy);
    return r;
}

bool CPageObj::RowIsDropTarget(const std::wstring& name)
{
    const CPageObjProp* p = GetProperty(name.c_str());
    return p && p->IsDropTarget();
}

int CPageObj::AppearanceIdOf(const std::wstring& appearance)
{
    return m_view ? m_view->GetAppearanceID(appearance.c_str()) : 0;
}

bool CPageObj::SetCellSize(std::int32_t& size, int value, int cell, std::int32_t& count, const wchar_t* row)
{
    if (value < 1)
        return false;
    size = value;
    if (m_view && cell > 0) {
        // The size snaps down to whole cells but never below one. With cells of 5, a value of 17
        // gives 3 cells and size 15, and a value of 3 gives 1 cell and size 5.
        count = std::max(size / cell, 1);
        m_props.UpdatePropertyValue(row);
        size = count * cell;
    }
    RecalculateRect();
    return true;
}

// Draws the frame and limits further drawing to the area inside it. The caller must pass the
// returned number to RestoreDC when done, or the clipping stays on the device context.
int CPageObj::BeginBox(CDC* dc, int appearanceId, const BoxInks& inks, int borderPoints)
{
    const CSize g = Grid();
    const int saved = dc->SaveDC();
    dc->IntersectClipRect(draw::DrawBoxFrame(dc, m_rect, appearanceId, inks.back, inks.transparent, borderPoints,
                                             g.cx, g.cy, inks.border));
    return saved;
}

CPageObj::BoxInks CPageObj::ViewInks(COLORREF back, COLORREF text, COLORREF border)
{
    BoxInks inks;
    if (!m_view)
        return inks;
    // Only the background reports whether it is transparent; text and border just get their colour
    // resolved.
    inks.back = m_view->IsTransparentColor(back, &inks.transparent);
    inks.text = m_view->IsTransparentColor(text, nullptr);
    inks.border = m_view->IsTransparentColor(border, nullptr);
    return inks;
}

// Copies the common values but does not rebuild m_rect, so the caller has to run RecalculateRect
// or Update afterwards.
void CPageObj::TakeGeometry(const CPageCodeObj& model, TakeName name)
{
    if (name == TakeName::Always || m_name.empty())
        m_name = model.m_name;
    m_x = model.m_x;
    m_y = model.m_y;
    m_width = model.m_width;
    m_height = model.m_height;
    m_order = model.m_zOrder;
    m_description = model.m_description;
}

void CPageObj::WriteEventCode(CPageCodeObj& model, const wchar_t* event, const std::wstring& code)
{
    // Empty code is passed on only when the model already has some for this event, so clearing
    // works and an event that never had code is left untouched.
    if (code.empty() && model.GetEventCode(event).empty())
        return;
    model.SetEventCode(event, code);
}

// The counterpart of TakeGeometry, except that the name is written in every case.
void CPageObj::GiveGeometry(CPageCodeObj& model)
{
    model.m_name = m_name;
    model.m_x = m_x;
    model.m_y = m_y;
    model.m_width = m_width;
    model.m_height = m_height;
    model.m_zOrder = m_order;
    model.m_description = m_description;
}

} // namespace skevora
