/*
 * Carries the properties of a hatched placeholder box between the page editor and its code model
 * object. The constructor ties the table rows to members, SetCodeObjData fills those members from
 * the model and UpdateCodeObjData writes them back, so the members are the working copy in
 * between. Both transfers stop at a model of another class or kind. Draw needs a view for the grid
 * colour but does not read the model.
 */
#include "QeScreenWidgets/PageCustomCtrl.h"

#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeScreenWidgets/ControlDrawing.h"

namespace skevora {
namespace {
const OBJ_PROP kCustomRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Control id", qe::VT_UI2, 1, 0, 0, nullptr, 19077},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Refresh", qe::VT_BSTR, 4, 0, 0, nullptr, 19072},
    {2, L"BeforeUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19034},
    {2, L"AfterUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19035},
};
} // namespace

CPageCustomCtrl::CPageCustomCtrl()
{
    m_type = PAGEOBJ_TYPE_CUSTOM;
    m_width = 32;
    m_height = 32;
    // In a constructor this virtual call runs this class's own Initialize, and the members it
    // binds have their starting values by then.
    Initialize(long(std::size(kCustomRows)), kCustomRows);
}

CPageCustomCtrl::~CPageCustomCtrl() = default;

void CPageCustomCtrl::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Control id", &m_controlId);
    Bind(L"Visible", &m_visible);
    Bind(L"Refresh", &m_refresh);
    Bind(L"BeforeUpdate", &m_beforeUpdate);
    Bind(L"AfterUpdate", &m_afterUpdate);
}

bool CPageCustomCtrl::IsDropTarget(const std::wstring& name)
{
    return RowIsDropTarget(name);
}

std::wstring CPageCustomCtrl::GetContextHelpString()
{
    return L"PropertiesWndCustomCtrl";
}

void CPageCustomCtrl::RecalculateRect()
{
    CPageObj::RecalculateRect();
}

bool CPageCustomCtrl::IsBordElemResizable(WORD element)
{
    // Any combination of the bits in kBoxHandles passes, and one bit outside them refuses the
    // whole element. BORDER_NONE is tested apart because a value without bits would pass the mask.
    return element != BORDER_NONE && (element & ~kBoxHandles) == 0;
}

void CPageCustomCtrl::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    dc->FillRect(m_rect, qe::CBrush::Hatch(qe::HS_FDIAGONAL, draw::kBlack));
    dc->FrameRect(m_rect, qe::CBrush(m_view->GetGridColor()));
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, false);
}

void CPageCustomCtrl::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* custom = dynamic_cast<CPageCodeCustomCtrl*>(model);
    // A null model fails the cast, so m_kind is not read through a null pointer. The members then
    // keep their values.
    if (!custom || model->m_kind != PAGEOBJ_CUSTOM)
        return;
    TakeGeometry(*custom, TakeName::Always);
    m_controlId = custom->m_id;
    m_visible = custom->m_visible;
    m_refresh = custom->m_refresh;
    m_beforeUpdate = custom->GetEventCode(L"BeforeUpdate");
    m_afterUpdate = custom->GetEventCode(L"AfterUpdate");
    Update();
}

void CPageCustomCtrl::UpdateCodeObjData()
{
    auto* custom = dynamic_cast<CPageCodeCustomCtrl*>(m_model);
    if (!custom || m_model->m_kind != PAGEOBJ_CUSTOM)
        return;
    GiveGeometry(*custom);
    custom->m_id = m_controlId;
    custom->m_visible = m_visible;
    custom->m_refresh = m_refresh;
    WriteEventCode(*custom, L"BeforeUpdate", m_beforeUpdate);
    WriteEventCode(*custom, L"AfterUpdate", m_afterUpdate);
}

} // namespace skevora
