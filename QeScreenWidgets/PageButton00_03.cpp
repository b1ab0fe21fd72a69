/*
 * Supplies the property table, bindings and model copying for the button whose single text field
 * also names its bitmap. GetProperties picks between the full and the joypad table when
 * CPageButton assigns the first model, and Initialize then binds the extra rows after the shared
 * ones. TakeModel and GiveModel extend the base versions in the same way: shared fields first,
 * then the four that only this layout has.
 */
#include "QeScreenWidgets/PageButton00_03.h"

#include <iterator>

#include "QeHmiModel/PageCodeButton00_03.h"

namespace skevora {
namespace {
// The rows "Press variable" and "Type" are left out on a target with a joypad.
const OBJ_PROP kRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Text/img", qe::VT_BSTR, 64, 0, 0, nullptr, 19061},
    {1, L"Selection text/img", qe::VT_BSTR, 64, 0, 0, nullptr, 19060},
    {1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002},
    {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
    {1, L"Selection border", qe::VT_UI4, 8, 0, 0, nullptr, 19049},
    {1, L"Sel. background", qe::VT_UI4, 128, 0, 0, nullptr, 19046},
    {1, L"Selection order", qe::VT_UI2, 1, 0, 0, nullptr, 19059},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Transparent", qe::VT_BSTR, 64, 0, 1, nullptr, 19062},
    {1, L"Press variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19063},
    {1, L"Selection variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19064},
    {1, L"Type", qe::VT_BSTR, 4, 0, 0, nullptr, 19065},
    {1, L"Action", qe::VT_BSTR, 2, 0, 0, nullptr, 19066},
    {1, L"Action par", qe::VT_BSTR, 1, 0, 1, nullptr, 19067},
    {1, L"Alignment", qe::VT_BSTR, 4, 0, 0, nullptr, 19071},
    {2, L"OnPress", qe::VT_BSTR, 64, 0, 1, nullptr, 19068},
    {2, L"OnAction", qe::VT_BSTR, 64, 0, 1, nullptr, 19069},
    {2, L"OnRelease", qe::VT_BSTR, 64, 0, 1, nullptr, 19070},
    {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19016},
};
// Rows are picked by index: 17 ("Press variable") and 19 ("Type") are skipped. Inserting or moving
// a row in kRows shifts these numbers, so this list must be changed with it.
const OBJ_PROP kJoypadRows[] = {
    kRows[0],  kRows[1],  kRows[2],  kRows[3],  kRows[4],  kRows[5],  kRows[6],  kRows[7],  kRows[8],
    kRows[9],  kRows[10], kRows[11], kRows[12], kRows[13], kRows[14], kRows[15], kRows[16], kRows[18],
    kRows[20], kRows[21], kRows[22], kRows[23], kRows[24], kRows[25], kRows[26],
};
// Checks the two sizes only, 27 less 2 being 25; a wrong index with the right count still
// compiles.
static_assert(std::size(kRows) == 27 && std::size(kJoypadRows) == 25);
} // namespace

CPageButton00_03::CPageButton00_03() = default;
CPageButton00_03::~CPageButton00_03() = default;

const OBJ_PROP* CPageButton00_03::GetProperties(long& count)
{
    // Without a view the target is unknown and the full table is used.
    if (m_view && m_view->HasJoyPad()) {
        count = long(std::size(kJoypadRows));
        return kJoypadRows;
    }
    count = long(std::size(kRows));
    return kRows;
}

int CPageButton00_03::GetAppearanceFromBorderStyle()
{
    // The name is resolved by the target's list; without a view the result is 0, which Draw treats
    // as a plain pen border.
    return m_view ? m_view->GetAppearanceID(m_style.c_str()) : 0;
}

void CPageButton00_03::Initialize(long count, const OBJ_PROP* rows)
{
    CPageButton::Initialize(count, rows);
    // "Appearance" fills the shared m_style, the same field the newer layout binds to "Border
    // style".
    Bind(L"Appearance", &m_style);
    Bind(L"Transparent", &m_transparent);
    Bind(L"Text/img", &m_textImg);
    Bind(L"Selection text/img", &m_selTextImg);
    Bind(L"Alignment", &m_alignment);
}

void CPageButton00_03::TakeModel(const CPageCodeObj& model)
{
    CPageButton::TakeModel(model);
    // A button model of another layout has had its shared fields copied by now; the four fields
    // below then keep their present values.
    const auto* button = dynamic_cast<const CPageCodeButton00_03*>(&model);
    if (!button)
        return;
    m_transparent = button->m_transparent;
    m_textImg = button->m_text;
    m_selTextImg = button->m_selText;
    m_alignment = button->m_align;
}

void CPageButton00_03::GiveModel(CPageCodeObj& model)
{
    CPageButton::GiveModel(model);
    // The same limit applies on the way out: a model of another layout receives the shared fields
    // only.
    auto* button = dynamic_cast<CPageCodeButton00_03*>(&model);
    if (!button)
        return;
    button->m_transparent = m_transparent;
    button->m_text = m_textImg;
    button->m_selText = m_selTextImg;
    button->m_align = m_alignment;
}

void CPageButton00_03::WriteEvents(CPageCodeObj& model)
{
    // The order is click, press, release, unlike the newer layout, which writes release before
    // press. The "OnAction" code goes out as "OnClick", the name TakeModel reads it by.
    WriteEventCode(model, L"OnClick", m_onAction);
    WriteEventCode(model, L"OnPress", m_onPress);
    WriteEventCode(model, L"OnRelease", m_onRelease);
}

} // namespace skevora
