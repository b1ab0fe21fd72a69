/*
 * Shows a progress bar in the page designer and keeps it in step with its model object.
 * SetCodeObjData loads the model into the members, the property rows edit those members through
 * bound pointers, and UpdateCodeObjData writes them back. The progress variable governs other
 * values: DeriveDataType fills the data type from it, and for a set element the limits and the
 * visibility too, so CanEditProperty locks what is derived. Update looks up the appearance id, on
 * which both GetRect and Draw depend.
 */
#include "QeScreenWidgets/PageProgress.h"

#include <iterator>

#include "QeBase/ProgramError.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageSet.h"
#include "QeScreenWidgets/ControlDrawing.h"
#include "os/NoCase.h"

namespace skevora {
namespace {
// The keys are repeated as text in Initialize, CanEditProperty and SetPropertyValue, so a renamed
// key must change there too. The rows of kind 4 carry no list of their own; their choices come
// from the property interface.
const OBJ_PROP kRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Bar color", qe::VT_UI4, 128, 0, 0, nullptr, 19025},
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Refresh trigger", qe::VT_BSTR, 64, 0, 1, nullptr, 19028},
    {1, L"Progress variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19029},
    {1, L"Data type", qe::VT_BSTR, 4, 0, 0, nullptr, 19030},
    {1, L"Low limit", qe::VT_BSTR, 64, 0, 1, nullptr, 19031},
    {1, L"High limit", qe::VT_BSTR, 64, 0, 1, nullptr, 19032},
    {1, L"Orientation", qe::VT_BSTR, 4, 0, 0, nullptr, 19033},
    {2, L"BeforeUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19034},
    {2, L"AfterUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19035},
    {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19016},
};

bool IsOneOf(const std::wstring& name, std::initializer_list<const wchar_t*> keys)
{
    for (const wchar_t* key : keys)
        if (qe::EqualsNoCase(name, key))
            return true;
    return false;
}
} // namespace

// Type and default size are set before Initialize builds the properties. Called from a
// constructor, Initialize is the one of this class, even for a derived object.
CPageProgress::CPageProgress()
    : m_borderColour(draw::kWindowTextColour), m_barColour(draw::kWindowTextColour), m_backColour(draw::kWindowColour)
{
    m_type = PAGEOBJ_TYPE_PROGRESS;
    m_width = 64;
    m_height = 16;
    Initialize(long(std::size(kRows)), kRows);
}

CPageProgress::~CPageProgress() = default;

// The base gets the rows first, since Bind refers to them by key. The properties keep the
// addresses of these members.
void CPageProgress::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Appearance", &m_appearance);
    Bind(L"Border points", &m_thickness);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Bar color", &m_barColour);
    Bind(L"Background color", &m_backColour);
    Bind(L"Visible", &m_visible);
    Bind(L"Refresh trigger", &m_refreshTrigger);
    Bind(L"Progress variable", &m_variable);
    Bind(L"Data type", &m_dataType);
    Bind(L"Low limit", &m_lowLimit);
    Bind(L"High limit", &m_highLimit);
    Bind(L"Orientation", &m_orientation);
    Bind(L"BeforeUpdate", &m_beforeUpdate);
    Bind(L"AfterUpdate", &m_afterUpdate);
}

std::wstring CPageProgress::GetContextHelpString()
{
    return L"PropertiesWndProgress";
}

bool CPageProgress::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

bool CPageProgress::CanEditProperty(const std::wstring& name)
{
    // A parameter name leaves everything open, the data type included, because SetPropertyValue
    // derives nothing for such a name.
    if (CDeviceContainer::IsNameOfParam(m_variable))
        return true;
    // The locked values come from the set element and would be overwritten at the next derivation.
    if (CPageSet::IsNameOfSet(m_variable))
        return !IsOneOf(name, {L"Data type", L"Low limit", L"High limit", L"Visible"});
    // For any other variable only the data type is derived, so the limits stay free.
    return !IsOneOf(name, {L"Data type"});
}

bool CPageProgress::IsBordElemResizable(WORD element)
{
    // Every bit of the element must be one of the box handles; a single foreign bit refuses it.
    return element != BORDER_NONE && (element & ~kBoxHandles) == 0;
}

void CPageProgress::DeriveDataType(const std::wstring& variable)
{
    // Without a view there is nothing to ask, and for an explicit parameter name the type already
    // held is kept.
    if (!m_view || m_view->IsExplicitNameOfParam(variable))
        return;
    SetElemInfo info;
    std::wstring type;
    // If the view does not know the set element, the name is looked up like an ordinary variable.
    if (CPageSet::IsNameOfSet(variable) && m_view->GetSetElemInfo(variable, info)) {
        type = info.type;
        m_highLimit = info.maximum;
        m_lowLimit = info.minimum;
        m_visible = info.visible;
    } else {
        type = m_view->GetVarType(variable);
    }
    // The data type is never left empty: an unknown variable gets "UNDEF".
    m_dataType = type.empty() ? L"UNDEF" : type;
}

bool CPageProgress::SetPropertyValue(const std::wstring& name, const std::wstring& value)
{
    if (!m_model) {
        ProgramError("PageProgress", 150);
        return false;
    }
    // Judged by the variable held now, not by a new one that this call may bring.
    if (!CanEditProperty(name))
        return false;
    if (qe::EqualsNoCase(name, L"Progress variable") && !CDeviceContainer::IsNameOfParam(value)) {
        // The derivation writes m_dataType directly. The old type is put back so that the new one
        // goes through the property path like a typed value; limits and visibility stay as
        // derived.
        const std::wstring before = m_dataType;
        DeriveDataType(value);
        const std::wstring derived = m_dataType;
        m_dataType = before;
        // Calls the base directly, because this class's own version would refuse "Data type" for
        // such variables.
        if (!CPageObj::SetPropertyValue(L"Data type", derived))
            return false;
    }
    return CPageObj::SetPropertyValue(name, value);
}

void CPageProgress::Update()
{
    m_reloadPending = false;
    // Without a view the last appearance id stays in force.
    if (m_view)
        m_appearanceId = m_view->GetAppearanceID(m_appearance.c_str());
    RecalculateRect();
}

CRect CPageProgress::GetRect()
{
    CRect r = m_rect;
    const CSize g = Grid();
    // Leaves room for the border that Draw puts outside the rectangle: thickness 2 on a 1 x 1 grid
    // gives 3 on each side. The bevelled appearances take a fixed 3, any other id none.
    if (m_appearanceId == 0)
        r.InflateRect((m_thickness + 1) * g.cx, (m_thickness + 1) * g.cy);
    else if (m_appearanceId == 1 || m_appearanceId == 2)
        r.InflateRect(3, 3);
    return r;
}

void CPageProgress::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    bool barTransparent = false, backTransparent = false;
    const COLORREF border = m_view->IsTransparentColor(m_borderColour, nullptr);
    const COLORREF bar = m_view->IsTransparentColor(m_barColour, &barTransparent);
    const COLORREF back = m_view->IsTransparentColor(m_backColour, &backTransparent);
    // Brackets the clipping set below, which RestoreDC takes away again.
    const int saved = dc->SaveDC();
    CRect clip = m_rect;
    if (m_appearanceId == 1 || m_appearanceId == 2) {
        clip = draw::DrawBevel(dc, m_rect, back, true, m_appearanceId == 1);
    } else if (m_thickness != 0) {
        // The lines run outside the rectangle by the thickness. Horizontal and vertical lines have
        // pens of their own because a grid cell need not be square: height scales the one, width
        // the other.
        const int t = m_thickness;
        CRect outside = m_rect;
        outside.InflateRect(t, t);
        qe::CPen horizontal(qe::PS_SOLID, t * g.cy, border);
        qe::CPen* old = dc->SelectObject(&horizontal);
        dc->MoveTo(outside.left, outside.top);
        dc->LineTo(outside.right, outside.top);
        dc->MoveTo(outside.left, outside.bottom);
        dc->LineTo(outside.right, outside.bottom);
        qe::CPen vertical(qe::PS_SOLID, t * g.cx, border);
        dc->SelectObject(&vertical);
        dc->MoveTo(outside.left, outside.top);
        dc->LineTo(outside.left, outside.bottom);
        dc->MoveTo(outside.right, outside.top);
        dc->LineTo(outside.right, outside.bottom);
        // The original pen must be back before the two local pens are destroyed at the end of this
        // block.
        dc->SelectObject(old);
        clip = outside;
        clip.InflateRect(t * g.cx, t * g.cy);
    }
    // Set only after the border is drawn, so it limits the fills alone.
    dc->IntersectClipRect(clip);
    // The bar fills the whole rectangle first; the background then covers the part shown as not
    // reached.
    if (!barTransparent)
        dc->FillSolidRect(m_rect, bar);
    if (!backTransparent) {
        CRect empty = m_rect;
        // A fixed sample of three quarters: at width 64 the bar keeps 48 and the background takes
        // the right 16; at height 16 the background takes the top 4. The comparison is exact, and
        // any text other than "Horizontal" is drawn upright.
        if (m_orientation == L"Horizontal")
            empty.left = m_rect.left + 3 * m_rect.Width() / 4;
        else
            empty.bottom = m_rect.top + m_rect.Height() / 4;
        dc->FillSolidRect(empty, back);
    }
    dc->RestoreDC(saved);
    // Drawn after RestoreDC, so that the clipping does not cut the marks.
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, false);
}

void CPageProgress::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* progress = dynamic_cast<CPageCodeProgress*>(model);
    // A model of another class or kind stays linked by the base, but none of its values are
    // loaded.
    if (!progress || model->m_kind != PAGEOBJ_PROGRESS)
        return;
    TakeGeometry(*progress, TakeName::WhenUnnamed);
    m_thickness = progress->m_borderWidth;
    m_borderColour = progress->m_borderColour;
    m_barColour = progress->m_colour;
    m_backColour = progress->m_backColour;
    m_visible = progress->m_visible;
    m_refreshTrigger = progress->m_refresh;
    m_variable = progress->m_variable;
    m_dataType = progress->m_dataType;
    m_lowLimit = progress->m_minimum;
    m_highLimit = progress->m_maximum;
    m_appearance = progress->m_style;
    m_orientation = progress->m_orientation;
    // Must follow the loading of variable, type and limits: for a set element the derived values
    // replace those just read from the model.
    DeriveDataType(m_variable);
    m_beforeUpdate = progress->GetEventCode(L"BeforeUpdate");
    m_afterUpdate = progress->GetEventCode(L"AfterUpdate");
    m_reloadPending = true;
    Update();
}

void CPageProgress::UpdateCodeObjData()
{
    auto* progress = dynamic_cast<CPageCodeProgress*>(m_model);
    // A null model ends here too, since the cast then gives null and m_kind is not read.
    if (!progress || m_model->m_kind != PAGEOBJ_PROGRESS)
        return;
    // Derived anew before writing, so the model gets the type and limits that belong to the
    // current variable.
    DeriveDataType(m_variable);
    GiveGeometry(*progress);
    progress->m_borderWidth = m_thickness;
    progress->m_borderColour = m_borderColour;
    progress->m_colour = m_barColour;
    progress->m_backColour = m_backColour;
    progress->m_visible = m_visible;
    progress->m_refresh = m_refreshTrigger;
    progress->m_variable = m_variable;
    progress->m_dataType = m_dataType;
    progress->m_minimum = m_lowLimit;
    progress->m_maximum = m_highLimit;
    progress->m_style = m_appearance;
    progress->m_orientation = m_orientation;
    WriteEventCode(*progress, L"BeforeUpdate", m_beforeUpdate);
    WriteEventCode(*progress, L"AfterUpdate", m_afterUpdate);
}

void CPageProgress::PreParentChangeProperty(CPageObj* parent)
{
    // Must run before the page changes; ParentChangeProperty has no old colours to compare with
    // otherwise.
    m_follower.Remember(parent);
}

void CPageProgress::ParentChangeProperty(CPageObj* parent)
{
    auto* progress = dynamic_cast<CPageCodeProgress*>(m_model);
    COLORREF unusedText = 0;
    // Only the background follows the page; the text colour has no counterpart here.
    if (progress && m_follower.Follow(parent, progress->m_backColour, ~0u, m_backColour, unusedText))
        UpdateCodeObjData();
}

} // namespace skevora
