/*
 * Supplies the property table, bindings and model copying for the button that keeps text and
 * bitmap in separate fields. CPageButton drives it: GetProperties chooses the table for the first
 * model, Initialize binds shared rows and then its own, and TakeModel and GiveModel copy the
 * shared part before the eight fields of this layout. Its text colours are also reread from the
 * property texts whenever Update runs with a view, because LoadColors is overridden to include
 * them.
 */
#include "QeScreenWidgets/PageButton04.h"

#include <iterator>

#include "QeHmiModel/PageCodeButton04.h"
#include "QeLogging/AltTrace.h"
#include "QeScreenWidgets/ControlDrawing.h"

namespace skevora {
namespace {
// The row names double as keys: Initialize binds by them and LoadColors looks colours up by them.
// Renaming a row therefore means changing the same text in those calls, and in the shared ones of
// CPageButton.
const OBJ_PROP kRows[] = {
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017},
    {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},
    {1, L"XDim", qe::VT_UI2, 1, 0, 0, nullptr, 19019},
    {1, L"YDim", qe::VT_UI2, 1, 0, 0, nullptr, 19020},
    {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021},
    {1, L"Text", qe::VT_BSTR, 64, 0, 0, nullptr, 19045},
    {1, L"Text in selection", qe::VT_BSTR, 64, 0, 0, nullptr, 19044},
    {1, L"Text color", qe::VT_UI4, 8, 0, 0, nullptr, 19004},
    {1, L"Text color in selection", qe::VT_UI4, 8, 0, 0, nullptr, 19050},
    {1, L"Text alignment", qe::VT_BSTR, 4, 0, 0, nullptr, 19051},
    {1, L"Bitmap", qe::VT_BSTR, 2, 0, 1, nullptr, 19052},
    {1, L"Bitmap in selection", qe::VT_BSTR, 2, 0, 1, nullptr, 19074},
    {1, L"Image alignment", qe::VT_BSTR, 4, 0, 0, nullptr, 19075},
    {1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002},
    {1, L"Border style", qe::VT_BSTR, 4, 0, 0, nullptr, 19076},
    {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},
    {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},
    {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},
    {1, L"Selection border", qe::VT_UI4, 8, 0, 0, nullptr, 19049},
    {1, L"Sel. background", qe::VT_UI4, 128, 0, 0, nullptr, 19046},
    {1, L"Selection order", qe::VT_UI2, 1, 0, 0, nullptr, 19059},
    {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},
    {1, L"Press variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19063},
    {1, L"Selection variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19064},
    {1, L"Type", qe::VT_BSTR, 4, 0, 0, nullptr, 19065},
    {1, L"Action", qe::VT_BSTR, 2, 0, 0, nullptr, 19066},
    {1, L"Action par", qe::VT_BSTR, 1, 0, 1, nullptr, 19067},
    {2, L"OnPress", qe::VT_BSTR, 64, 0, 1, nullptr, 19068},
    {2, L"OnAction", qe::VT_BSTR, 64, 0, 1, nullptr, 19069},
    {2, L"OnRelease", qe::VT_BSTR, 64, 0, 1, nullptr, 19070},
    {3, L"Description", qe::VT_BSTR, 64, 0, 1, nullptr, 19016},
};
// A joypad target has no press variable and no toggle type: the rows the older model leaves out there.
const OBJ_PROP kJoypadRows[] = {
    kRows[0],  kRows[1],  kRows[2],  kRows[3],  kRows[4],  kRows[5],  kRows[6],  kRows[7],  kRows[8],  kRows[9],
    kRows[10], kRows[11], kRows[12], kRows[13], kRows[14], kRows[15], kRows[16], kRows[17], kRows[18], kRows[19],
    kRows[20], kRows[21], kRows[23], kRows[25], kRows[26], kRows[27], kRows[28], kRows[29], kRows[30],
};
// The indexes left out above are 22 and 24, so 31 less 2 gives 29. Only the sizes are checked;
// after a row is inserted into kRows the index list has to be gone through by hand.
static_assert(std::size(kRows) == 31 && std::size(kJoypadRows) == 29);
} // namespace

// The text colours start as window text on window and swapped for the selected state, matching the
// default backgrounds set by the base constructor.
CPageButton04::CPageButton04()
    : m_textColour(draw::kWindowTextColour), m_selTextColour(draw::kWindowColour)
{}

CPageButton04::~CPageButton04() = default;

const OBJ_PROP* CPageButton04::GetProperties(long& count)
{
    // The table is asked for once per button, on its first model, so the trace appears once for
    // each button and not on every redraw.
    if (m_view && m_view->HasJoyPad()) {
        // Traced, not reported: every such button of every page would show a notice.
        AltTraceIn0(0x100, L"PageButton04: joypad target, the button takes the table without press "
                                      L"variable and type");
        count = long(std::size(kJoypadRows));
        return kJoypadRows;
    }
    count = long(std::size(kRows));
    return kRows;
}

int CPageButton04::GetAppearanceFromBorderStyle()
{
    // The test stands before the view check, so "3D" gives the raised bevel even without a view.
    // The comparison is case-sensitive: "3d" goes to the target's list, or gives 0 when there is
    // no view.
    if (m_style == L"3D")
        return 1;
    return m_view ? m_view->GetAppearanceID(m_style.c_str()) : 0;
}

void CPageButton04::LoadColors()
{
    // The base version knows only border and background colours, so both text colours are read
    // here. A colour whose row is not in the table keeps its value.
    LoadColor(L"Text color", m_textColour);
    LoadColor(L"Text color in selection", m_selTextColour);
    CPageButton::LoadColors();
}

void CPageButton04::Initialize(long count, const OBJ_PROP* rows)
{
    CPageButton::Initialize(count, rows);
    // "Border style" is this layout's name for the shared m_style, which the older layout binds to
    // "Appearance". The base class copies it to and from the model, so it does not appear in
    // TakeModel or GiveModel below.
    Bind(L"Border style", &m_style);
    Bind(L"Text color", &m_textColour);
    Bind(L"Text color in selection", &m_selTextColour);
    Bind(L"Text alignment", &m_textAlignment);
    Bind(L"Image alignment", &m_imageAlignment);
    Bind(L"Text", &m_text);
    Bind(L"Text in selection", &m_selText);
    Bind(L"Bitmap", &m_bitmap);
    Bind(L"Bitmap in selection", &m_selBitmap);
}

void CPageButton04::TakeModel(const CPageCodeObj& model)
{
    CPageButton::TakeModel(model);
    // The base call has already copied the shared fields. If the model is a button of another
    // layout, the copying stops here and the fields of this class stay as they were.
    const auto* button = dynamic_cast<const CPageCodeButton04*>(&model);
    if (!button)
        return;
    m_textColour = button->m_textColour;
    m_selTextColour = button->m_selTextColour;
    m_text = button->m_text;
    m_selText = button->m_selText;
    // The model's plain m_align belongs to the text; the bitmap has m_imageAlign. GiveModel must
    // keep the same pairing, or the two alignments would change places on each save.
    m_textAlignment = button->m_align;
    m_imageAlignment = button->m_imageAlign;
    m_bitmap = button->m_bitmap;
    m_selBitmap = button->m_selBitmap;
}

void CPageButton04::GiveModel(CPageCodeObj& model)
{
    CPageButton::GiveModel(model);
    // The counterpart of TakeModel: a field added to one belongs in the other too, otherwise edits
    // to it would be lost or overwritten at the next load.
    auto* button = dynamic_cast<CPageCodeButton04*>(&model);
    if (!button)
        return;
    button->m_textColour = m_textColour;
    button->m_selTextColour = m_selTextColour;
    button->m_text = m_text;
    button->m_selText = m_selText;
    button->m_align = m_textAlignment;
    button->m_imageAlign = m_imageAlignment;
    button->m_bitmap = m_bitmap;
    button->m_selBitmap = m_selBitmap;
}

void CPageButton04::WriteEvents(CPageCodeObj& model)
{
    // Release is written before press here, the reverse of the older layout. The order shows in
    // the model's events, so it should not be aligned with the other class.
    WriteEventCode(model, L"OnClick", m_onAction);
    WriteEventCode(model, L"OnRelease", m_onRelease);
    WriteEventCode(model, L"OnPress", m_onPress);
}

} // namespace skevora
