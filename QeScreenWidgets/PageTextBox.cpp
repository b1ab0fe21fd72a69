/*
 * Edits a multi-line text box whose size is kept as a number of characters and rows and turned
 * into a width and height by the font cell. Resizing and the size setters work towards those
 * counts, and RecalculateAnchored derives the rectangle from them, holding the right or bottom
 * edge still where a drag needs it. SetCodeObjData chooses between the touch and the key table on
 * the first suitable model, fills the members and calls Update; UpdateCodeObjData writes them
 * back. Update also stores the appearance id and font that Draw uses, so it has to run after
 * changes to either.
 */
#include "QeScreenWidgets/PageTextBox.h"

#include <algorithm>
#include <iterator>

#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageObjFont.h"
#include "QeScreenWidgets/ControlDrawing.h"

namespace skevora {
namespace {
// Holds the 19 rows both tables share, in the order they appear. The last row has no trailing
// comma; the place of use supplies it. The macro is undefined again right after the two tables.
#define QE_TEXTBOX_COMMON_ROWS                                                                                         \
    {1, L"XPos", qe::VT_UI2, 1, 0, 0, nullptr, 19017}, {1, L"YPos", qe::VT_UI2, 1, 0, 0, nullptr, 19018},              \
        {1, L"Name", qe::VT_BSTR, 1, 0, 0, nullptr, 19021}, {1, L"Appearance", qe::VT_BSTR, 4, 0, 0, nullptr, 19009},   \
        {1, L"Font", qe::VT_BSTR, 4, 0, 0, nullptr, 19002},                                                            \
        {1, L"Background color", qe::VT_UI4, 128, 0, 0, nullptr, 19003},                                              \
        {1, L"Text color", qe::VT_UI4, 8, 0, 0, nullptr, 19004},                                                       \
        {1, L"Border points", qe::VT_UI2, 1, 0, 0, nullptr, 19023},                                                    \
        {1, L"Border color", qe::VT_UI4, 8, 0, 0, nullptr, 19024},                                                     \
        {1, L"Number of chars", qe::VT_UI2, 1, 0, 0, nullptr, 19054},                                                  \
        {1, L"Number of rows", qe::VT_UI2, 1, 0, 0, nullptr, 19055},                                                   \
        {1, L"Show line number", qe::VT_BSTR, 4, 0, 0, nullptr, 19056},                                                \
        {1, L"Access", qe::VT_BSTR, 4, 0, 0, nullptr, 19057},                                                          \
        {1, L"Selection order", qe::VT_UI2, 1, 0, 0, nullptr, 19059},                                                  \
        {1, L"String variable", qe::VT_BSTR, 64, 0, 1, nullptr, 19121},                                                \
        {1, L"Refresh trigger", qe::VT_BSTR, 64, 0, 0, nullptr, 19028},                                                \
        {1, L"Visible", qe::VT_BSTR, 64, 0, 1, nullptr, 19027},                                                        \
        {2, L"BeforeUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19034},                                                   \
        {2, L"AfterUpdate", qe::VT_BSTR, 64, 0, 1, nullptr, 19035}

// With a touch screen (21 rows): a click, no focus events.
const OBJ_PROP kTouchRows[] = {
    QE_TEXTBOX_COMMON_ROWS,
    {2, L"OnClick", qe::VT_BSTR, 64, 0, 1, nullptr, 19114},
    {2, L"OnChange", qe::VT_BSTR, 64, 0, 1, nullptr, 19116},
};
// Without (23 rows): focus and enter events.
const OBJ_PROP kKeyRows[] = {
    QE_TEXTBOX_COMMON_ROWS,
    {2, L"OnGotFocus", qe::VT_BSTR, 64, 0, 1, nullptr, 19122},
    {2, L"OnLostFocus", qe::VT_BSTR, 64, 0, 1, nullptr, 19123},
    {2, L"OnEnter", qe::VT_BSTR, 64, 0, 1, nullptr, 19118},
    {2, L"OnChange", qe::VT_BSTR, 64, 0, 1, nullptr, 19116},
};
#undef QE_TEXTBOX_COMMON_ROWS
// Catches a row added or lost by accident: 19 shared rows plus 2 make 21, plus 4 make 23.
static_assert(std::size(kTouchRows) == 21 && std::size(kKeyRows) == 23);
} // namespace

CPageTextBox::CPageTextBox()
    : m_textColour(draw::kWindowTextColour), m_backColour(draw::kWindowColour), m_borderColour(draw::kWindowTextColour)
{
    m_type = PAGEOBJ_TYPE_TEXTBOX;
    m_width = 25;
    m_height = 24;
    // The touch table is only a start, so that rows and bindings exist from the beginning.
    // SetCodeObjData replaces it if the view turns out to have no touch screen.
    Initialize(long(std::size(kTouchRows)), kTouchRows);
}

CPageTextBox::~CPageTextBox() = default;

void CPageTextBox::Initialize(long count, const OBJ_PROP* rows)
{
    CPageObj::Initialize(count, rows);
    BindGeometry();
    Bind(L"Appearance", &m_appearance);
    Bind(L"Font", &m_font);
    Bind(L"Background color", &m_backColour);
    Bind(L"Text color", &m_textColour);
    Bind(L"Border points", &m_borderPoints);
    Bind(L"Border color", &m_borderColour);
    Bind(L"Number of chars", &m_numChars);
    Bind(L"Number of rows", &m_numRows);
    Bind(L"Show line number", &m_showLineNumber);
    Bind(L"Access", &m_access);
    Bind(L"Selection order", &m_selectionOrder);
    Bind(L"String variable", &m_variable);
    Bind(L"Refresh trigger", &m_refreshTrigger);
    Bind(L"Visible", &m_visible);
    Bind(L"BeforeUpdate", &m_beforeUpdate);
    Bind(L"AfterUpdate", &m_afterUpdate);
    // The five events are bound for either table, though neither has a row for each of them: the
    // touch table lacks the focus and enter events, the key table lacks the click.
    Bind(L"OnClick", &m_onClick);
    Bind(L"OnGotFocus", &m_onGotFocus);
    Bind(L"OnLostFocus", &m_onLostFocus);
    Bind(L"OnEnter", &m_onEnter);
    Bind(L"OnChange", &m_onChange);
}

std::wstring CPageTextBox::GetContextHelpString()
{
    return L"PropertiesWndTextBox";
}

bool CPageTextBox::IsDropTarget(const std::wstring& name)
{
    // Nothing can be dropped until the first model has settled which table applies.
    return m_tableMode != 0 && RowIsDropTarget(name);
}

CPageObjFont* CPageTextBox::LookUpFont()
{
    m_fontObj = FindFont(m_font);
    return m_fontObj;
}

// Recalculates the box from the counts; ax and ay are the coordinates just past the right and
// bottom edges that must stay put, and a value of 0 or less means the left or top edge stays
// instead. The size has to be settled first because the position is derived from it: with ax 70
// and a width of 66, m_x becomes 4.
void CPageTextBox::RecalculateAnchored(int ax, int ay)
{
    if (!m_view)
        return;
    // Without a font the box keeps its size (see CPageObjCells::RecalculateReverseRect).
    if (LookUpFont()) {
        const CSize cell = draw::FontCell(m_fontObj);
        // Even a count of 0 leaves one cell in each direction, so the box does not vanish.
        m_width = std::max(cell.cx * m_numChars, cell.cx);
        m_height = std::max(cell.cy * m_numRows, cell.cy);
    } else {
        m_width = std::max(m_width, 1);
        m_height = std::max(m_height, 1);
    }
    if (ax > 0)
        m_x = ax - m_width;
    if (ay > 0)
        m_y = ay - m_height;
    CPageObj::RecalculateRect();
}

void CPageTextBox::RecalculateRect()
{
    RecalculateAnchored(-1, -1);
}

bool CPageTextBox::IsBordElemResizable(WORD element)
{
    return element != BORDER_NONE;
}

// Turns a drag into a new wanted size, rounds that down to whole cells and lets
// RecalculateAnchored place the box. The opposite edges are read before anything changes. Returns
// false, with counts and size unchanged, if the edge did not move or a side handle was dragged
// past the opposite edge.
bool CPageTextBox::Resize(WORD element, CPoint point)
{
    if (!m_view)
        return false;
    const CSize cell = draw::FontCell(LookUpFont());
    const int right = GetRightPosX(), bottom = GetBottomPosY();
    const CPoint snapped = m_view->GetNearGridPoint(point);
    int width = m_width, height = m_height;
    int ax = -1, ay = -1;
    switch (element) {
    case BORDER_TOPLEFT:
        if (snapped == CPoint(m_x, m_y))
            return false;
        width += m_x - snapped.x, height += m_y - snapped.y;
        // Dragging left or top edges anchors the opposite ones, so that the rounding shows up at
        // the dragged edge. With m_x 10, a width of 60 and right at 69, a drag to x 0 asks for 70;
        // a cell of 6 makes that 11 characters or 66, and m_x becomes 70 - 66 = 4, leaving right
        // at 69.
        ax = right + 1, ay = bottom + 1;
        break;
    case BORDER_TOP:
        if (snapped.y == m_y || snapped.y >= bottom)
            return false;
        height += m_y - snapped.y;
        ay = bottom + 1;
        break;
    case BORDER_TOPRIGHT:
        if (snapped == CPoint(right, m_y))
            return false;
        width += snapped.x - right, height += m_y - snapped.y;
        ay = bottom + 1;
        break;
    case BORDER_RIGHT:
        // The right and bottom handles use the raw mouse point, while the other handles use the
        // nearest grid point.
        if (point.x == right || point.x <= m_x)
            return false;
        width += point.x - right;
        break;
    case BORDER_BOTTOMRIGHT:
        if (snapped == CPoint(right, bottom))
            return false;
        // Measured from the fixed top left corner. The plus one counts the cell under the corner
        // itself: from m_x 10 to 69 is a width of 60.
        width = snapped.x - m_x + 1, height = snapped.y - m_y + 1;
        break;
    case BORDER_BOTTOM:
        if (point.y == bottom || point.y <= m_y)
            return false;
        height += point.y - bottom;
        break;
    case BORDER_BOTTOMLEFT:
        if (snapped == CPoint(m_x, bottom))
            return false;
        width += m_x - snapped.x, height += snapped.y - bottom;
        ax = right + 1;
        break;
    case BORDER_LEFT:
        if (snapped.x == m_x || snapped.x >= right)
            return false;
        width += m_x - snapped.x;
        ax = right + 1;
        break;
    default:
        return false;
    }
    if (!m_fontObj) {
        // Without a font the size follows the drag and the counts stay.
        m_width = std::max(width, 1);
        m_height = std::max(height, 1);
    }
    // The corners have no check for crossing the opposite side; a width or height gone negative
    // ends here as one character or row. The inner limit keeps a cell size of 0 from being a
    // divisor.
    const int chars = m_fontObj ? std::max(width / std::max(cell.cx, 1), 1) : m_numChars;
    const int rows = m_fontObj ? std::max(height / std::max(cell.cy, 1), 1) : m_numRows;
    const bool charsChanged = chars != m_numChars, rowsChanged = rows != m_numRows;
    m_numChars = chars;
    m_numRows = rows;
    // Runs after the new counts are stored, since with a font it computes the size from them
    // alone.
    RecalculateAnchored(ax, ay);
    if (charsChanged)
        m_props.UpdatePropertyValue(L"Number of chars");
    if (rowsChanged)
        m_props.UpdatePropertyValue(L"Number of rows");
    // An anchored edge may have moved the origin, so the position rows are refreshed along with
    // any changed count.
    RefreshRows({L"XPos", L"YPos"});
    return true;
}

bool CPageTextBox::SetWidth(int width)
{
    // LookUpFont in the condition also sets m_fontObj, which the same expression then reads.
    // Without a font a cell size of 0 is passed. SetHeight does the same with the second half of
    // the character dimensions.
    return SetCellSize(m_width, width, LookUpFont() ? m_fontObj->GetCharDim().first : 0, m_numChars,
                       L"Number of chars");
}

bool CPageTextBox::SetHeight(int height)
{
    return SetCellSize(m_height, height, LookUpFont() ? m_fontObj->GetCharDim().second : 0, m_numRows,
                       L"Number of rows");
}

void CPageTextBox::Update()
{
    if (m_reloadPending) {
        m_reloadPending = false;
        LookUpFont();
    }
    if (m_view)
        m_appearanceId = m_view->GetAppearanceID(m_appearance.c_str());
    RecalculateRect();
}

CRect CPageTextBox::GetRect()
{
    return HitRect(AppearanceIdOf(m_appearance), m_borderPoints, false);
}

void CPageTextBox::Draw(CDC* dc)
{
    if (!dc || !m_view)
        return;
    const CSize g = m_view->GetGridDimension();
    const BoxInks inks = ViewInks(m_backColour, m_textColour, m_borderColour);
    const int saved = BeginBox(dc, m_appearanceId, inks, m_borderPoints);
    // Sample text stands in for the content and is cut to the character count: 4 leaves "Text".
    // The limit at 0 keeps a negative count from becoming a huge size in the unsigned conversion.
    std::wstring sample = L"TextBox";
    if (m_numChars < 7)
        sample.resize(std::size_t(std::max(m_numChars, 0)));
    draw::DrawGlyphRun(dc, m_fontObj, sample, m_rect.left, m_rect.top, g.cx, g.cy, inks.back, inks.text,
                       inks.transparent);
    dc->RestoreDC(saved);
    if (m_selected)
        draw::DrawSelectionMarks(dc, m_rect, false);
}

void CPageTextBox::SetCodeObjData(CPageCodeObj* model)
{
    CPageObj::SetCodeObjData(model);
    auto* box = dynamic_cast<CPageCodeTextBox*>(model);
    if (!box || model->m_kind != PAGEOBJ_TEXTBOX)
        return;
    // Done once, for the first text box model that comes with a view. Without a view the mode
    // stays 0 and a later call can still choose. The interface is handed over after Initialize has
    // put the final rows in place.
    if (m_tableMode == 0 && m_view) {
        const bool touch = m_view->IsTouchScrSupp();
        if (touch)
            Initialize(long(std::size(kTouchRows)), kTouchRows);
        else
            Initialize(long(std::size(kKeyRows)), kKeyRows);
        m_tableMode = touch ? 2 : 1;
        SetPropInterface(m_view->GetPropIntf());
    }
    m_reloadPending = true;
    TakeGeometry(*box, TakeName::WhenUnnamed);
    m_font = box->m_font;
    m_backColour = box->m_backColour;
    m_textColour = box->m_textColour;
    m_borderPoints = box->m_borderWidth;
    m_borderColour = box->m_borderColour;
    m_numChars = box->m_numChars;
    m_numRows = box->m_numRows;
    m_showLineNumber = box->m_rowNumbers;
    m_access = box->m_access;
    m_variable = box->m_variable;
    m_refreshTrigger = box->m_refresh;
    m_visible = box->m_visible;
    m_appearance = box->m_style;
    m_selectionOrder = box->m_tabOrder;
    m_beforeUpdate = box->GetEventCode(L"BeforeUpdate");
    m_afterUpdate = box->GetEventCode(L"AfterUpdate");
    // Events without a row in the active table are loaded as well. UpdateCodeObjData writes all of
    // them back, so skipping one here would overwrite its code in the model with an empty member.
    m_onGotFocus = box->GetEventCode(L"OnGotFocus");
    m_onLostFocus = box->GetEventCode(L"OnLostFocus");
    m_onClick = box->GetEventCode(L"OnClick");
    m_onEnter = box->GetEventCode(L"OnEnter");
    m_onChange = box->GetEventCode(L"OnChange");
    Update();
}

void CPageTextBox::UpdateCodeObjData()
{
    auto* box = dynamic_cast<CPageCodeTextBox*>(m_model);
    if (!box || m_model->m_kind != PAGEOBJ_TEXTBOX)
        return;
    GiveGeometry(*box);
    box->m_font = m_font;
    box->m_backColour = m_backColour;
    box->m_textColour = m_textColour;
    box->m_borderWidth = m_borderPoints;
    box->m_borderColour = m_borderColour;
    box->m_numChars = m_numChars;
    box->m_numRows = m_numRows;
    box->m_rowNumbers = m_showLineNumber;
    box->m_access = m_access;
    box->m_variable = m_variable;
    box->m_refresh = m_refreshTrigger;
    box->m_visible = m_visible;
    box->m_style = m_appearance;
    box->m_tabOrder = m_selectionOrder;
    WriteEventCode(*box, L"BeforeUpdate", m_beforeUpdate);
    WriteEventCode(*box, L"AfterUpdate", m_afterUpdate);
    WriteEventCode(*box, L"OnGotFocus", m_onGotFocus);
    WriteEventCode(*box, L"OnLostFocus", m_onLostFocus);
    WriteEventCode(*box, L"OnClick", m_onClick);
    WriteEventCode(*box, L"OnEnter", m_onEnter);
    WriteEventCode(*box, L"OnChange", m_onChange);
}

// Goes with ParentChangeProperty: the follower needs the parent as it was before the change.
void CPageTextBox::PreParentChangeProperty(CPageObj* parent)
{
    m_follower.Remember(parent);
}

void CPageTextBox::ParentChangeProperty(CPageObj* parent)
{
    auto* box = dynamic_cast<CPageCodeTextBox*>(m_model);
    // The colours of the model are passed next to the members, which may be changed by the call; a
    // true result sends the members back to the model. Without a text box model nothing happens.
    if (box && m_follower.Follow(parent, box->m_backColour, box->m_textColour, m_backColour, m_textColour))
        UpdateCodeObjData();
}

} // namespace skevora
