/*
 * Shows and edits one line of text whose size is computed from its font rather than set by hand.
 * Loading a model fills the members, lets a set element override the visibility and ends in
 * Update, which recalculates the rectangle; saving goes the opposite way. RecalculateRect looks up
 * the font and leaves it in m_fontObj, which Draw then uses without a lookup of its own. A change
 * of text, font or character count therefore needs a recalculation before the next drawing fits.
 * When the parent changes its colours, m_follower decides whether this object goes along.
 */
#include "QeScreenWidgets/PageStatic.h"

#include <algorithm>
#include <iterator>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeHmiModel/PageSet.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
const OBJ_PROP kRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Text", qe::VT_BSTR, 64, 0, 0, nullptr, 19045},
    {1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002},
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
    {1, L"Text color", qe::VT_UI4, 8, 0, 0, nullptr, 19004},
    {1, L"Sel. background", qe::VT_UI4, 128, 0, 0, nullptr, 19046},
    {1, L"Sel. foreground", qe::VT_UI4, 8, 0, 0, nullptr, 19047},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Number of chars", qe::VT_UI2, 1, 0, 0, nullptr, 19054},
    {1, L"Alignment", qe::VT_BSTR, 4, 0, 0, nullptr, 19071},
    {1, L"Refresh", qe::VT_BSTR, 64, 0, 1, nullptr, 19072},
    {1, L"Select", qe::VT_BSTR, 64, 0, 1, nullptr, 19073},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {2, L"BeforeUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19034},
    {2, L"AfterUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19035},
};
} // namespace

CPageStatic::CPageStatic()
    : m_selForeColour(draw::kWindowColour), m_selBackColour(draw::kWindowTextColour),
      m_textColour(draw::kWindowTextColour), m_backColour(draw::kWindowColour), m_borderColour(draw::kWindowTextColour)
{
    m_type = PAGEOBJ_TYPE_STATIC;
    m_width = 25;
    m_height = 8;
    // During construction this call reaches CPageStatic::Initialize even if a class is derived
    // from this one, so the rows and bindings exist before a model arrives.
    Initialize(long(std::size(kRows)), kRows);
}

CPageStatic::~CPageStatic() = default;

void CPageStatic::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Text", &m_text);
    Bind(L"Font", &m_font);
    Bind(L"Background color", &m_backColour);
    Bind(L"Text color", &m_textColour);
    Bind(L"Sel. background", &m_selBackColour);
    Bind(L"Sel. foreground", &m_selForeColour);
    Bind(L"Appearance", &m_appearance);
    Bind(L"Border points", &m_borderPoints);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Number of chars", &m_numChars);
    Bind(L"Alignment", &m_alignment);
    Bind(L"Refresh", &m_refresh);
    Bind(L"Select", &m_select);
    Bind(L"Visible", &m_visible);
    Bind(L"BeforeUpdate", &m_beforeUpdate);
    Bind(L"AfterUpdate", &m_afterUpdate);
}

std::wstring CPageStatic::GetContextHelpString()
{
    return L"PropertiesWndStatic";
}

bool CPageStatic::CanEditProperty(const std::wstring& name)
{
    // The test uses the text currently held, so replacing a set reference by a literal makes
    // "Visible" editable again.
    return !(qe::EqualsNoCase(name, L"Visible") && CPageSet::IsNameOfSet(m_text));
}

// The argument is left untouched on false. Loading depends on that: it passes m_visible itself and
// keeps the model's value when nothing resolves.
bool CPageStatic::SetElementVisible(std::wstring& visible)
{
    SetElemInfo info;
    if (!m_view || !CPageSet::IsNameOfSet(m_text) || !m_view->GetSetElemInfo(m_text, info))
        return false;
    visible = info.visible;
    return true;
}

bool CPageStatic::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (!CanEditProperty(name))
        return false;
    if (qe::EqualsNoCase(name, L"Text")) {
        if (value.empty())
            return false;
        SetElemInfo info;
        // The visibility goes in first through the base method, because the check at the top of
        // this method still sees the old text and would refuse "Visible" if that was a set
        // reference too. If the visibility is refused, the text stays as it was. A reference that
        // does not resolve is still stored as text, with the visibility unchanged.
        if (m_view && CPageSet::IsNameOfSet(value) && m_view->GetSetElemInfo(value, info) &&
            !CPageObj::SetPropertyValue(L"Visible", info.visible))
            return false;
    }
    return CPageObj::SetPropertyValue(name, value);
}

std::wstring CPageStatic::GetShownText()
{
    std::wstring shown;
    if (m_view)
        shown = CPageSet::IsNameOfSet(m_text) ? m_view->GetSetElemText(m_text) : m_view->SearchResString(m_text.c_str());
    // A failed lookup yields an empty string, and the raw text is shown instead; a literal takes
    // this way as well.
    return shown.empty() ? m_text : shown;
}

CPageObjFont* CPageStatic::LookUpFont()
{
    m_fontObj = FindFont(m_font);
    return m_fontObj;
}

void CPageStatic::RecalculateRect()
{
    if (!m_view)
        return;
    // Without a font the text keeps the size its model gives (see CPageObjCells::RecalculateReverseRect).
    if (LookUpFont()) {
        // A count of 0 measures the shown text, not the identifier in m_text. Otherwise the count
        // sets the width: 10 characters in a cell of 6 by 8 give 60 by 8. An empty text still gets
        // one cell, so it can be seen and picked.
        const CSize cell = draw::FontCell(m_fontObj);
        if (m_numChars != 0)
            m_width = cell.cx * m_numChars;
        else
            m_width = m_fontObj->CalcStringWidth(GetShownText(), 0, 0, nullptr, 1);
        m_width = std::max(m_width, cell.cx);
        m_height = cell.cy;
    } else {
        m_width = std::max(m_width, 1);
        m_height = std::max(m_height, 1);
    }
    CPageObj::RecalculateRect();
}

bool CPageStatic::IsBordElemResizable(WORD element)
{
    return element == BORDER_LEFT || element == BORDER_RIGHT;
}

bool CPageStatic::Resize(WORD element, CPoint point)
{
    if (!m_view)
        return false;
    const CSize cell = draw::FontCell(LookUpFont());
    // Rounds the dragged width down to whole cells: 71 at a cell width of 6 gives 11 characters
    // and a width of 66. The lower limit of 1 matters because 0 would switch to the width of the
    // text; the upper one is what the 16-bit count can hold. A drag thus turns an automatic width
    // into a fixed one. Without a font the count stays and the dragged width is kept.
    auto applyChars = [&] {
        if (!m_fontObj || cell.cx <= 0)
            return;
        m_numChars = std::uint16_t(std::clamp(m_width / cell.cx, 1, 0xFFFF));
        m_props.UpdatePropertyValue(L"Number of chars");
        m_width = m_numChars * cell.cx;
    };
    if (element == BORDER_RIGHT) {
        if (point.x == GetRightPosX() || point.x <= m_x)
            return false;
        m_width += point.x - GetRightPosX();
        applyChars();
        RecalculateRect();
        return true;
    }
    if (element == BORDER_LEFT) {
        const CPoint p = m_view->GetNearGridPoint(point);
        if (p.x == m_x || p.x >= GetRightPosX())
            return false;
        // The distance is taken before SetPosition changes m_x. Dragging from 30 to 20 gives 10,
        // which the width gains before it is rounded to cells.
        const int moved = m_x - p.x;
        SetPosition(CPoint(p.x, m_y));
        m_width += moved;
        applyChars();
        RecalculateRect();
        return true;
    }
    return false;
}

bool CPageStatic::SetHeight(int)
{
    return false;
}

bool CPageStatic::SetWidth(int)
{
    return false;
}

void CPageStatic::Update()
{
    if (m_reloadPending) {
        m_reloadPending = false;
        LookUpFont();
    }
    RecalculateRect();
}

CRect CPageStatic::GetRect()
{
    return HitRect(AppearanceIdOf(m_appearance), m_borderPoints, false);
}

void CPageStatic::Draw(CDC* dc)
{
    if (!dc || !m_view) {
        ProgramError("PageStatic", 150);
        return;
    }
    const CSize g = m_view->GetGridDimension();
    const BoxInks inks = ViewInks(m_backColour, m_textColour, m_borderColour);
    const int saved = BeginBox(dc, AppearanceIdOf(m_appearance), inks, m_borderPoints);
    const std::wstring shown = GetShownText();
    // The text is resolved at each drawing, while the rectangle dates from the last recalculation.
    // Without a font just the box appears.
    if (!shown.empty() && m_fontObj)
        draw::DrawTextCells(dc, m_fontObj, shown, m_alignment, m_rect.left, m_rect.right, m_rect.top, g.cx, g.cy,
                            inks.back, inks.text, inks.transparent);
    // The context is restored before the selection frame is drawn, so the frame does not depend on
    // the settings made for box and text.
    dc->RestoreDC(saved);
    if (m_selected) {
        // The window rectangle itself and one pixel inside.
        dc->DrawFocusRect(m_rect);
        CRect inner = m_rect;
        inner.DeflateRect(1, 1);
        dc->DrawFocusRect(inner);
    }
}

void CPageStatic::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* text = dynamic_cast<CPageCodeString*>(model);
    // A model of another kind is passed to the base object, but none of the text members change.
    if (!text || model->m_kind != PAGEOBJ_STRING)
        return;
    m_reloadPending = true;
    TakeGeometry(*text, TakeName::WhenUnnamed);
    // Text already held wins over the model's, unlike the font, colours and other values below,
    // which are overwritten.
    if (m_text.empty())
        m_text = text->m_text;
    m_font = text->m_font;
    m_backColour = text->m_backColour;
    m_textColour = text->m_textColour;
    m_visible = text->m_visible;
    m_refresh = text->m_refresh;
    m_select = text->m_select;
    m_alignment = text->m_align;
    m_appearance = text->m_style;
    m_numChars = text->m_numChars;
    m_selForeColour = text->m_selTextColour;
    m_selBackColour = text->m_selBackColour;
    m_borderPoints = text->m_borderWidth;
    m_borderColour = text->m_borderColour;
    m_beforeUpdate = text->GetEventCode(L"BeforeUpdate");
    m_afterUpdate = text->GetEventCode(L"AfterUpdate");
    // Must come after both the text and the visibility have been loaded: it reads the first and
    // replaces the second when the text is a resolvable set reference.
    SetElementVisible(m_visible);
    Update();
}

void CPageStatic::UpdateCodeObjData()
{
    auto* text = dynamic_cast<CPageCodeString*>(m_model);
    if (!text || m_model->m_kind != PAGEOBJ_STRING)
        return;
    GiveGeometry(*text);
    text->m_text = m_text;
    text->m_font = m_font;
    text->m_backColour = m_backColour;
    text->m_textColour = m_textColour;
    text->m_visible = m_visible;
    text->m_refresh = m_refresh;
    text->m_select = m_select;
    text->m_align = m_alignment;
    text->m_style = m_appearance;
    text->m_numChars = m_numChars;
    text->m_selTextColour = m_selForeColour;
    text->m_selBackColour = m_selBackColour;
    text->m_borderWidth = m_borderPoints;
    text->m_borderColour = m_borderColour;
    WriteEventCode(*text, L"BeforeUpdate", m_beforeUpdate);
    WriteEventCode(*text, L"AfterUpdate", m_afterUpdate);
    // The element's visibility is asked for again on saving, so the model gets its present value
    // and not the one loaded earlier. Only the model is corrected; m_visible keeps what it had.
    std::wstring visible;
    if (SetElementVisible(visible))
        text->m_visible = visible;
}

// First half of a pair: the parent's state has to be remembered before its change, since
// ParentChangeProperty relies on it afterwards.
void CPageStatic::PreParentChangeProperty(CPageObj* parent)
{
    m_follower.Remember(parent);
}

void CPageStatic::ParentChangeProperty(CPageObj* parent)
{
    auto* text = dynamic_cast<CPageCodeString*>(m_model);
    // The model's colours still hold the values from before the change. Members are written back
    // to the model only if Follow reports true.
    if (text && m_follower.Follow(parent, text->m_backColour, text->m_textColour, m_backColour, m_textColour))
        UpdateCodeObjData();
}

} // namespace skevora
