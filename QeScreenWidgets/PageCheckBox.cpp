/*
 * Shows and edits a square check box on an operator page. The constructor sets up property rows
 * from a table and binds them to member fields; SetCodeObjData copies a model into those fields
 * and UpdateCodeObjData copies them back, so the fields are a working copy between the two. Update
 * has to follow a change of look or size, because drawing and hit testing use the appearance id
 * and rectangle it refreshes. Edits of either side take their own path, which keeps both sides
 * equal.
 */
#include "QeScreenWidgets/PageCheckBox.h"

#include <iterator>

#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// Initialize binds fields by the names in the second column, and SetPropertyValue tests two of
// them, so a renamed row must be renamed there too.
const OBJ_PROP kRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Color", qe::VT_UI4, 8, 0, 0, nullptr, 19058},
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
    {1, L"Sel. foreground", qe::VT_UI4, 8, 0, 0, nullptr, 19047},
    {1, L"Sel. background", qe::VT_UI4, 128, 0, 0, nullptr, 19046},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Access", qe::VT_BSTR, 4, 0, 0, nullptr, 19057},
    {1, L"Selection order", qe::VT_UI2, 1, 0, 0, nullptr, 19059},
    {1, L"Variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19112},
    {1, L"Refresh", qe::VT_BSTR, 64, 0, 1, nullptr, 19072},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Selectable", qe::VT_BSTR, 64, 0, 1, nullptr, 19113},
    {2, L"OnClick", qe::VT_BSTR, 64, 0, 1, nullptr, 19114},
    {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19016},
};
} // namespace

// Width and height start equal, as the square needs. Initialize is virtual, but called from here
// it runs this class's version, not that of a further derived class.
CPageCheckBox::CPageCheckBox()
{
    m_type = PAGEOBJ_TYPE_CHECKBOX;
    m_width = 12;
    m_height = 12;
    Initialize(long(std::size(kRows)), kRows);
}

CPageCheckBox::~CPageCheckBox() = default;

void CPageCheckBox::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Appearance", &m_appearance);
    Bind(L"Color", &m_checkColour);
    Bind(L"Background color", &m_backColour);
    Bind(L"Sel. foreground", &m_selForeColour);
    Bind(L"Sel. background", &m_selBackColour);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Border points", &m_borderPoints);
    Bind(L"Access", &m_access);
    Bind(L"Selection order", &m_selectionOrder);
    Bind(L"Variable", &m_variable);
    Bind(L"Refresh", &m_refresh);
    Bind(L"Visible", &m_visible);
    Bind(L"Selectable", &m_selectable);
    Bind(L"OnClick", &m_onClick);
}

std::wstring CPageCheckBox::GetContextHelpString()
{
    return L"PropertiesWndCheckBox";
}

bool CPageCheckBox::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageCheckBox::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    // Letter case does not matter in the two names. Every other property takes the base path.
    if (!qe::EqualsNoCase(name, L"XDim") && !qe::EqualsNoCase(name, L"YDim"))
        return CPageObjSelectable::SetPropertyValue(name, value);
    if (!m_view)
        return false;
    const long long size = LeadingInteger(value);
    // Below 1 the four corner handles would coincide and nobody could grab the box.
    if (size < 1 || size > 0x7FFFFFFF)
        return false;
    CPageCodeWnd* page = m_view->GetCurrentPage();
    // The far corner is inclusive: at x 10 a size of 12 tests columns 10 to 21. The test comes
    // before either side is stored, so a refused size leaves the box as it was.
    if (!page || !page->IsRectInCodeWnd(CRect(m_x, m_y, m_x + int(size) - 1, m_y + int(size) - 1)))
        return false;
    const std::wstring text = std::to_wstring(size);
    // Both sides get the same text, whichever was edited. Update must come before UpdateView so
    // that the view is refreshed with the new rectangle.
    m_props.SetPropertyValue(L"XDim", text.c_str());
    m_props.SetPropertyValue(L"YDim", text.c_str());
    Update();
    m_view->UpdateView(true);
    return true;
}

void CPageCheckBox::RecalculateRect()
{
    CPageObj::RecalculateRect();
}

bool CPageCheckBox::IsBordElemResizable(WORD element)
{
    // The plain edges are refused, since moving one alone would change only one side of the
    // square.
    return element == BORDER_TOPLEFT || element == BORDER_TOPRIGHT || element == BORDER_BOTTOMRIGHT ||
           element == BORDER_BOTTOMLEFT;
}

void CPageCheckBox::Update()
{
    m_reloadPending = false;
    // Draw and GetRect work with this id, not with the name. Without a view the last id stays, -1
    // at first.
    if (m_view)
        m_appearanceId = m_view->GetAppearanceID(m_appearance.c_str());
    RecalculateRect();
}

CRect CPageCheckBox::GetRect()
{
    return HitRect(m_appearanceId, m_borderPoints, true);
}

void CPageCheckBox::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    bool transparent = false;
    const COLORREF border = m_view->IsTransparentColor(m_borderColour, nullptr);
    const COLORREF back = m_view->IsTransparentColor(m_backColour, &transparent);
    const COLORREF check = m_view->IsTransparentColor(m_checkColour, nullptr);
    const int saved = dc->SaveDC();
    if (!transparent)
        dc->FillSolidRect(m_rect, back);
    CRect clip = m_rect;
    // Ids 1 and 2 are the raised and sunken looks; border colour and points count only for the
    // other ids. The rectangle returned becomes the clip for the check mark.
    if (m_appearanceId == 1 || m_appearanceId == 2)
        clip = draw::DrawBevel(dc, m_rect, back, transparent, m_appearanceId == 1);
    else if (m_borderPoints > 0)
        clip = draw::DrawPenBorder(dc, m_rect, m_borderPoints, g.cx, g.cy, border);
    dc->IntersectClipRect(clip);
    // The check mark in 16-bit arithmetic: a long arm down to the right, a short one up to the left.
    const int l = m_rect.left, t = m_rect.top, r = m_rect.right, b = m_rect.bottom;
    const auto u16 = [](int v) { return int(std::uint16_t(v)); };
    const int W = u16(r - l);
    // For a box of 12 by 12 at 0,0: q is 3, B is 5, m is 2 and e is 3, so the long arm starts at x
    // 8, y 3 and yb is 10. It takes four columns, x 8 down to 5, each 3 pixels high because LineTo
    // leaves out its end point, and each one lower than the last.
    const int q = u16((W + 2) / 4);
    const int B = u16(W - (3 * q - 2));
    const int m = u16(B / 2), e = u16(B - m);
    const int x0 = r - e - 1, y0 = t + e, yb = b - m;
    qe::CPen pen(qe::PS_SOLID, 1, check);
    qe::CPen* old = dc->SelectObject(&pen);
    int c = 0;
    for (int k = 0; y0 + q + k < yb; ++k, ++c) {
        dc->MoveTo(x0 - k, y0 + k);
        dc->LineTo(x0 - k, y0 + q + k);
    }
    const int x1 = x0 - c, y1 = y0 + c;
    // Carries on where the long arm ended. In the same example it starts at x 4, y 7 and draws
    // columns 4 and 3, each one higher than the last, stopping before l + m.
    for (int k = 0; x1 - k > l + m; ++k) {
        dc->MoveTo(x1 - k, y1 - k);
        dc->LineTo(x1 - k, yb - k);
    }
    dc->SelectObject(old);
    // Drops the clip first, so that the selection marks are not cut by it.
    dc->RestoreDC(saved);
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, false);
}

void CPageCheckBox::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* box = dynamic_cast<CPageCodeCheckBox*>(model);
    // The cast gives null for a null model too, so the kind is read only from an existing object.
    if (!box || model->m_kind != PAGEOBJ_CHECKBOX)
        return;
    TakeGeometry(*box, TakeName::Always);
    m_appearance = box->m_style;
    m_checkColour = box->m_textColour;
    m_backColour = box->m_backColour;
    m_selForeColour = box->m_selTextColour;
    m_selBackColour = box->m_selBackColour;
    m_borderColour = box->m_borderColour;
    m_borderPoints = box->m_borderWidth;
    m_access = box->m_access;
    m_variable = box->m_variable;
    m_visible = box->m_visible;
    m_refresh = box->m_refresh;
    m_selectable = box->m_select;
    m_selectionOrder = box->m_tabOrder;
    m_onClick = box->GetEventCode(L"OnClick");
    Update();
}

// The mirror of SetCodeObjData: a field added to one must be added to the other, or edits do not
// reach the model.
void CPageCheckBox::UpdateCodeObjData()
{
    auto* box = dynamic_cast<CPageCodeCheckBox*>(m_model);
    if (!box || m_model->m_kind != PAGEOBJ_CHECKBOX)
        return;
    GiveGeometry(*box);
    box->m_style = m_appearance;
    box->m_textColour = m_checkColour;
    box->m_backColour = m_backColour;
    box->m_selTextColour = m_selForeColour;
    box->m_selBackColour = m_selBackColour;
    box->m_borderColour = m_borderColour;
    box->m_borderWidth = m_borderPoints;
    box->m_access = m_access;
    box->m_variable = m_variable;
    box->m_visible = m_visible;
    box->m_refresh = m_refresh;
    box->m_select = m_selectable;
    box->m_tabOrder = m_selectionOrder;
    WriteEventCode(*box, L"OnClick", m_onClick);
}

} // namespace skevora
