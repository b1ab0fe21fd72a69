/*
 * Shows and edits a combo box on an operator page, drawn as one line of sample text with a
 * drop-down button at the right. Property rows from a table are bound to member fields;
 * SetCodeObjData fills these from the model and UpdateCodeObjData writes them back. The format
 * links the two halves of the work: when it names an enumeration known to the view, the sample
 * comes from that enumeration, otherwise from placeholders. Loading and saving both need a view as
 * well as a model of the right kind.
 */
#include "QeScreenWidgets/PageComboBox.h"

#include <algorithm>
#include <iterator>
#include <optional>

#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// There are no rows for width and height; the number of characters is offered instead. The names
// are the keys used by Initialize, so both places must change together.
const OBJ_PROP kRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Number of chars", qe::VT_UI2, 1, 0, 0, nullptr, 19054},
    {1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Text color", qe::VT_UI4, 8, 0, 0, nullptr, 19004},
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
    {1, L"Sel. foreground", qe::VT_UI4, 8, 0, 0, nullptr, 19047},
    {1, L"Sel. background", qe::VT_UI4, 128, 0, 0, nullptr, 19046},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19112},
    {1, L"Format", qe::VT_BSTR, 64, 0, 0, nullptr, 19115},
    {1, L"Access", qe::VT_BSTR, 4, 0, 0, nullptr, 19057},
    {1, L"Refresh", qe::VT_BSTR, 64, 0, 1, nullptr, 19072},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Selectable", qe::VT_BSTR, 64, 0, 1, nullptr, 19113},
    {1, L"Selection order", qe::VT_UI2, 1, 0, 0, nullptr, 19059},
    {2, L"OnChange", qe::VT_BSTR, 64, 0, 1, nullptr, 19116},
    {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19016},
};
// Limits only the sample text built for drawing; the stored number of characters is not changed.
constexpr int kMaxSample = 1024;
} // namespace

CPageComboBox::CPageComboBox() : CPageObjCells(0, L"", -1)
{
    m_type = PAGEOBJ_TYPE_COMBOBOX;
    m_width = 25;
    m_height = 8;
    Initialize(long(std::size(kRows)), kRows);
}

CPageComboBox::~CPageComboBox() = default;

void CPageComboBox::Initialize(long count, const OBJ_PROP* rows)
{
    // The base call takes the table first, then each Bind ties a row to its field by name.
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Number of chars", &m_numChars);
    Bind(L"Font", &m_font);
    Bind(L"Appearance", &m_appearance);
    Bind(L"Text color", &m_textColour);
    Bind(L"Background color", &m_backColour);
    Bind(L"Sel. foreground", &m_selForeColour);
    Bind(L"Sel. background", &m_selBackColour);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Border points", &m_borderPoints);
    Bind(L"Variable", &m_variable);
    Bind(L"Format", &m_format);
    Bind(L"Access", &m_access);
    Bind(L"Refresh", &m_refresh);
    Bind(L"Visible", &m_visible);
    Bind(L"Selectable", &m_selectable);
    Bind(L"Selection order", &m_selectionOrder);
    Bind(L"OnChange", &m_onChange);
}

std::wstring CPageComboBox::GetContextHelpString()
{
    return L"PropertiesWndComboBox";
}

bool CPageComboBox::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageComboBox::CanEditWhenBrowse(const std::wstring& name)
{
    // Format is the one property that cannot be typed over while browsing is offered, so its value
    // comes from BrowseValue.
    return !qe::EqualsNoCase(name, L"Format");
}

bool CPageComboBox::BrowseValue(const std::wstring& name, std::wstring& value)
{
    return m_view ? m_view->BrowseValue(this, name, value) : false;
}

// Pads a short enumeration sample with blanks but never cuts a long one. With 5 characters, a
// sample "On" gets three blanks and "Running" stays at seven letters; with no enumeration or no
// sample the result is "#####". A negative count is taken as 0 and one of 5000 as 1024.
std::wstring CPageComboBox::InitEditDisplay()
{
    const int n = std::clamp(m_numChars, 0, kMaxSample);
    CPageEnum* enumeration = m_view ? m_view->FindPagesEnum(m_format.c_str()) : nullptr;
    if (enumeration) {
        if (std::optional<std::wstring> sample = EnumSampleText(*m_view, *enumeration)) {
            if (int(sample->size()) < n)
                sample->append(std::size_t(n) - sample->size(), L' ');
            return *sample;
        }
    }
    return std::wstring(std::size_t(n), L'#');
}

CRect CPageComboBox::GetRect()
{
    return HitRect(m_appearanceId, m_borderPoints, true);
}

CRect CPageComboBox::DrawRaisedRect(CDC* dc, const CRect& rect, COLORREF colour, bool transparent)
{
    return draw::DrawBevel(dc, rect, colour, transparent, true);
}

CRect CPageComboBox::DrawSunkenRect(CDC* dc, const CRect& rect, COLORREF colour, bool transparent)
{
    return draw::DrawBevel(dc, rect, colour, transparent, false);
}

void CPageComboBox::DrawFocusRect(CDC* dc)
{
    draw::DrawSelectionMarks(dc, m_rect, true);
}

void CPageComboBox::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    bool transparent = false;
    const COLORREF back = m_view->IsTransparentColor(m_backColour, &transparent);
    const int saved = dc->SaveDC();
    CRect clip = m_rect;
    // Ids 1 and 2 are the raised and sunken looks, where the background colour is handed to the
    // bevel; any other id uses the border points and fills the background here.
    if (m_appearanceId == 1) {
        clip = DrawRaisedRect(dc, m_rect, back, transparent);
    } else if (m_appearanceId == 2) {
        clip = DrawSunkenRect(dc, m_rect, back, transparent);
    } else {
        if (m_borderPoints > 0)
            clip = draw::DrawBandBorder(dc, m_rect, m_borderPoints, g.cx, g.cy, m_borderColour);
        if (!transparent)
            dc->FillSolidRect(m_rect, back);
    }
    // Holds for the sample and the button alike, so a sample longer than the box is cut here.
    dc->IntersectClipRect(clip);
    const int l = m_rect.left, t = m_rect.top, r = m_rect.right, b = m_rect.bottom;
    // The whole sample from the left edge: no alignment, no fitting.
    const std::wstring sample = InitEditDisplay();
    // The sample is empty when the count is 0 and no enumeration supplies text. The button is
    // drawn afterwards and covers any text that reaches under it.
    if (!sample.empty())
        draw::DrawGlyphRun(dc, m_fontObj, sample, l, t, g.cx, g.cy, back, m_textColour, transparent);
    // The drop-down button and its arrow, in 16-bit arithmetic.
    const auto u16 = [](int v) { return int(std::uint16_t(v)); };
    // With a height of 16, q is 4, f is 12, half is 6 and margin is 3, so the button starts at r -
    // 13 and is 13 pixels wide. For f of 3 or less the margin is fixed at 2, as a quarter would
    // round to 0.
    const int h = u16(b - t), q = u16(h / 4), f = u16(h - q), half = u16(f / 2);
    const int margin = f > 3 ? f / 4 : 2;
    const int bl = r - (2 * q + 2 * margin - 1);
    const CRect button(bl, t, r, b);
    if (m_appearanceId == 1) {
        DrawRaisedRect(dc, button, draw::kLightGrey, false);
    } else if (m_appearanceId == 2) {
        // Inset by 2 pixels on each side, so the raised button sits inside the sunken frame
        // instead of covering its edge.
        CRect inner = button;
        inner.DeflateRect(2, 2);
        DrawRaisedRect(dc, inner, draw::kLightGrey, false);
    } else {
        dc->FillSolidRect(button, draw::kLightGrey);
    }
    // Below a height of 4, q is 0 and the arrow has no rows.
    if (h >= 4) {
        qe::CPen pen(qe::PS_SOLID, 1, draw::kBlack);
        qe::CPen* old = dc->SelectObject(&pen);
        // Each row loses one pixel at both ends. With a height of 16 the rows are 7, 5, 3 and 1
        // pixels wide, as LineTo leaves out its end point, and the first lies 6 below the top.
        for (int k = 0; k < q; ++k) {
            dc->MoveTo(bl + margin + k, t + half + k);
            dc->LineTo(r - margin - k, t + half + k);
        }
        dc->SelectObject(old);
    }
    // Lifts the clip before the selection marks are drawn around the box.
    dc->RestoreDC(saved);
    if (m_selected)
        DrawFocusRect(dc);
}

void CPageComboBox::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* combo = dynamic_cast<CPageCodeComboBox*>(model);
    // The view is required here because the format is looked up through it. Without one the fields
    // keep their former values.
    if (!m_view || !combo || model->m_kind != PAGEOBJ_COMBOBOX)
        return;
    m_reloadPending = true;
    TakeGeometry(*combo, TakeName::Always);
    m_appearance = combo->m_style;
    m_numChars = combo->m_numChars;
    m_font = combo->m_font;
    m_textColour = combo->m_textColour;
    m_backColour = combo->m_backColour;
    m_selForeColour = combo->m_selTextColour;
    m_selBackColour = combo->m_selBackColour;
    m_borderColour = combo->m_borderColour;
    m_borderPoints = combo->m_borderWidth;
    m_access = combo->m_access;
    m_variable = combo->m_variable;
    m_visible = combo->m_visible;
    m_refresh = combo->m_refresh;
    m_selectable = combo->m_select;
    m_selectionOrder = combo->m_tabOrder;
    CPageEnum* enumeration = m_view->FindPagesEnum(combo->m_format.c_str());
    // A match replaces the stored format by the enumeration's own name, which UpdateCodeObjData
    // then writes to the model. Without a match the text is kept as it is, so a format that is no
    // enumeration is not lost.
    m_format = enumeration ? enumeration->GetName() : combo->m_format;
    m_onChange = combo->GetEventCode(L"OnChange");
    // Comes last, once all the fields hold the model's values.
    Update();
}

// Writes back what SetCodeObjData reads, under the same conditions, so without a view the model
// stays unchanged.
void CPageComboBox::UpdateCodeObjData()
{
    auto* combo = dynamic_cast<CPageCodeComboBox*>(m_model);
    if (!m_view || !combo || m_model->m_kind != PAGEOBJ_COMBOBOX)
        return;
    GiveGeometry(*combo);
    combo->m_style = m_appearance;
    combo->m_numChars = m_numChars;
    combo->m_font = m_font;
    combo->m_textColour = m_textColour;
    combo->m_backColour = m_backColour;
    combo->m_selTextColour = m_selForeColour;
    combo->m_selBackColour = m_selBackColour;
    combo->m_borderColour = m_borderColour;
    combo->m_borderWidth = m_borderPoints;
    combo->m_access = m_access;
    combo->m_variable = m_variable;
    combo->m_visible = m_visible;
    combo->m_refresh = m_refresh;
    combo->m_select = m_selectable;
    combo->m_tabOrder = m_selectionOrder;
    combo->m_format = m_format;
    WriteEventCode(*combo, L"OnChange", m_onChange);
}

} // namespace skevora
