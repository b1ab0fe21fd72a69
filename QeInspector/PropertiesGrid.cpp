/*
 * Lists a bound object's properties as rows and turns mouse, key and editor messages into
 * SetPropertyValue calls. SetObject fills the items and CalculateItemsArea gives them rectangles;
 * row hit testing, painting and editor placement read those, so it has to run after a change of
 * items, scroll position, column width or window size. Object() is asked again and again because a
 * call into the object or the view may end the object's life or rebuild the rows. A text commit
 * therefore keeps the row's position and name rather than a pointer, writes, and reads the stored
 * value back.
 */
#include "QeInspector/PropertiesGrid.h"

#include <algorithm>
#include <climits>
#include <cwchar>

#include "QeLexicon/DictionaryMng.h"
#include "QeScreenHub/PropGridIntf.h"

namespace skevora {
namespace {

// The value text read as a signed decimal number; 0 when it does not start with one.
std::uint32_t NumberOf(const std::wstring& text)
{
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == L'-' || text[i] == L'+'))
        negative = text[i++] == L'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= L'0' && text[i] <= L'9'; ++i)
        value = std::min(value * 10 + (text[i] - L'0'), 1LL << 32);
    // The signed and the unsigned spelling of a colour read alike: "-16777216" and "4278190080"
    // both give 0xFF000000. Digits beyond the unsigned range end as 0xFFFFFFFF.
    value = std::clamp(negative ? -value : value, (long long)INT_MIN, (long long)UINT32_MAX);
    return std::uint32_t(value);
}

// The rows whose value Paint draws as text and OpenEditor edits in place; colour rows are left out
// because their picker stands in the value cell.
bool HasEditor(int type)
{
    return type == kPropEdit || type == kPropEditableList || type == kPropFixedList || type == kPropBrowse;
}

// The signed form, which NumberOf turns back into the same 32 bits: 0xFF000000 becomes
// "-16777216".
std::wstring ColourText(std::uint32_t colour)
{
    return std::to_wstring(std::int32_t(colour));
}

// One line of text in a cell, vertically centred: a text that fits is measured once and drawn; a longer one is
// cut with "..." (ellipsis) or clipped to the cell. What DrawText does, with a third of its measuring for the
// common case (a paint draws two texts a row).
void DrawCellText(qe::CDC& dc, const std::wstring& text, const qe::CRect& cell, int textHeight, bool ellipsis)
{
    if (text.empty() || cell.IsRectEmpty())
        return;
    const int width = dc.GetTextExtent(text).cx;
    if (width > cell.Width() && ellipsis) {
        qe::CRect rect = cell;
        dc.DrawText(text, &rect, qe::DT_LEFT | qe::DT_SINGLELINE | qe::DT_VCENTER | qe::DT_END_ELLIPSIS | qe::DT_NOPREFIX);
        return;
    }
    // A text 14 pixels high in a cell from 0 to 20 starts at y 3.
    const int y = cell.top + (cell.Height() - textHeight) / 2;
    if (width <= cell.Width()) {
        dc.TextOut(cell.left, y, text);
        return;
    }
    // A clip region stays with the context, so it is saved and restored; otherwise the rows drawn
    // next would be clipped to this cell.
    const int saved = dc.SaveDC();
    dc.IntersectClipRect(cell);
    dc.TextOut(cell.left, y, text);
    dc.RestoreDC(saved);
}

} // namespace

CPropertiesGrid::CPropertiesGrid(CPropGridView& view) : m_view(view), m_dictionary(CDictionaryMng::GetGlobal()) {}

CPropertiesGrid::~CPropertiesGrid()
{
    m_host = nullptr;
}

void CPropertiesGrid::Create(const PropGridColours& colours, const qe::LOGFONT& font, qe::CDC& dc)
{
    m_colours = colours;
    m_font.CreateFontIndirect(font);
    qe::CFont* old = dc.SelectObject(&m_font);
    // Row heights derive from this, so it is kept at 1 or more. The context's own font is put back
    // afterwards, while m_font stays a member because Paint selects it again.
    m_textHeight = std::max(1, dc.GetTextExtent(L"A").cy);
    dc.SelectObject(old);
    m_nameWidth = kInitialNameWidth;
}

// ---- binding

bool CPropertiesGrid::SetObject(CPropDataIntf* object)
{
    // Object and token are replaced as a pair before anything asks Object(): a new pointer beside
    // an old, expired token would be taken for destroyed.
    m_object = object;
    m_objectLife = object ? object->LifeToken() : std::weak_ptr<const void>();
    DeleteAllItems(true);
    // Object and count are asked again for each row. If the object is gone when a row begins,
    // Object() drops the rows listed so far and the loop ends.
    for (int i = 0; Object() && i < Object()->GetPropertiesNum(m_group); ++i) {
        CPropertiesItem item;
        item.index = int(m_items.size());
        item.name = Object()->GetPropertyName(m_group, i);
        item.displayName = Object()->GetTranslatedPropertyName(m_group, i);
        item.value = Object()->GetPropertyValue(m_group, i);
        item.type = Object()->GetPropertyType(m_group, i);
        item.dropTarget = Object()->IsDropTarget(item.name);
        item.number = NumberOf(item.value);
        item.valueType = int(Object()->GetPropertyValueType(m_group, i));
        m_items.push_back(std::move(item));
    }
    m_topIndex = 0;
    Refresh();
    CalculateItemsArea();
    return true;
}

CPropDataIntf* CPropertiesGrid::Object()
{
    if (m_object && m_objectLife.expired()) {
        // Destroyed since it was bound (a control deleted, its page closed): its rows and editors go with it.
        m_object = nullptr;
        // m_object is already null here, so a nested Object() call set off by the view finds
        // nothing to release and does not come back to this point. Item pointers taken earlier are
        // invalid after the clearing; callers go on using one only when the answer is not null.
        DeleteAllItems(true);
        m_topIndex = 0;
    }
    return m_object;
}

CPropDataIntf* CPropertiesGrid::GetObject() const
{
    // A const query cannot drop the rows; it answers null and leaves the clearing to the next
    // Object() call. An unbound grid has an empty token, which also counts as expired.
    return m_objectLife.expired() ? nullptr : m_object;
}

void CPropertiesGrid::UpdateItems()
{
    // Called for its effect: the rows of a destroyed object go before the repaint is asked for.
    Object();
    Refresh();
}

// ---- items

int CPropertiesGrid::InsertItem(const PV_ITEM* record, int redraw)
{
    if (!record)
        return 0;
    // The new row goes to the end; the record's index is stored but does not choose the position.
    // Type, value type and drop flag are taken whatever the mask says, while text, value and
    // number need their bits.
    CPropertiesItem item;
    item.index = record->index;
    item.dropTarget = record->dropTarget != 0;
    item.type = int(record->type);
    item.valueType = int(record->valueType);
    if (record->mask & PVIF_TEXT) {
        item.name = record->name ? record->name : L"";
        item.displayName = record->displayName ? record->displayName : L"";
    }
    if ((record->mask & PVIF_VALUE) && record->valueText)
        item.value = record->valueText;
    if (record->mask & PVIF_NUMBER)
        item.number = record->number;
    m_items.push_back(std::move(item));
    // InsertItems passes 0 here and lays out once at its end, so many rows cost one layout and one
    // repaint.
    if (redraw == 1) {
        CalculateItemsArea();
        Refresh();
    }
    return 1;
}

int CPropertiesGrid::InsertItems(int count, const PV_ITEM* items)
{
    if (count <= 0)
        return 1;
    // A null array with a positive count fails at the first record, before a row has been added.
    for (int i = 0; i < count; ++i)
        if (!InsertItem(items ? items + i : nullptr, 0))
            return 0;
    CalculateItemsArea();
    Refresh();
    return 1;
}

int CPropertiesGrid::GetItem(PV_ITEM* record) const
{
    if (!record || record->index < 0 || record->index >= GetItemCount())
        return 0;
    const CPropertiesItem& item = m_items[std::size_t(record->index)];
    if (record->mask & PVIF_TYPE)
        record->type = std::uint32_t(item.type);
    if ((record->mask & PVIF_TEXT) && record->name && record->bufferLength > 0) {
        // bufferLength includes the terminator: with 8, at most 7 characters are copied and the 0
        // follows them.
        const std::size_t n = std::min(item.name.size(), std::size_t(record->bufferLength - 1));
        std::wmemcpy(record->name, item.name.data(), n);
        record->name[n] = 0;
    }
    if (record->mask & PVIF_DATA)
        record->itemData = item.itemData;
    if (record->mask & PVIF_NUMBER)
        record->number = item.number;
    return 1;
}

int CPropertiesGrid::SetItem(PV_ITEM* record)
{
    if (!record || record->index < 0 || record->index >= GetItemCount())
        return 0;
    CPropertiesItem& item = m_items[std::size_t(record->index)];
    if (record->mask & PVIF_TYPE)
        item.type = int(record->type);
    // This is the name by which the object is asked; the display name that Paint draws keeps its
    // text.
    if ((record->mask & PVIF_TEXT) && record->name)
        item.name = record->name;
    if (record->mask & PVIF_DATA)
        item.itemData = record->itemData;
    if (record->mask & PVIF_NUMBER)
        item.number = record->number;
    Refresh(&item.nameArea);
    Refresh(&item.valueArea);
    return 1;
}

int CPropertiesGrid::DeleteItem(int index)
{
    if (index < 0 || index >= GetItemCount())
        return 0;
    // The editor lies over this row and its messages are applied to the current item, so it closes
    // before the row goes.
    if (m_selection == index)
        EnableControl(false, false);
    m_items.erase(m_items.begin() + index);
    // The selection stays with its row: with row 5 selected, deleting row 2 makes it 4, and
    // deleting row 5 leaves none.
    if (m_selection == index)
        m_selection = -1;
    else if (m_selection > index)
        --m_selection;
    // Deleting the last row while it is the top one pulls the view back: 10 rows with top index 9
    // become 9 rows with top index 8. An empty list gives 0.
    m_topIndex = std::clamp(m_topIndex, 0, std::max(0, GetItemCount() - 1));
    CalculateItemsArea();
    Refresh();
    return 1;
}

int CPropertiesGrid::DeleteAllItems(bool redraw)
{
    if (redraw) {
        // An open editor goes: the keyboard it held comes back to the grid. Without one the grid takes nothing: a
        // refill follows the selection elsewhere (a page, a hidden pane's grid) and must leave the focus there.
        const bool editorOpen = m_editing;
        // editorOpen has to be read before this call, which resets m_editing.
        EnableControl(false, false);
        if (editorOpen)
            m_view.FocusGrid();
    }
    // Each picker is owned by its item and is destroyed with it here.
    m_items.clear();
    m_listEntries.clear();
    m_selection = -1;
    if (redraw) {
        CalculateItemsArea();
        Refresh();
    }
    return 1;
}

int CPropertiesGrid::SetCurSel(int index)
{
    if (index < 0 || index >= GetItemCount())
        return 0;
    m_selection = index;
    Refresh();
    return 1;
}

int CPropertiesGrid::GetItemFromPt(qe::CPoint point) const
{
    // Rows scrolled away above the top have empty rectangles, which contain no point, so they
    // cannot be hit.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (m_items[i].nameArea.PtInRect(point) || m_items[i].valueArea.PtInRect(point))
            return int(i);
    return -1;
}

const CPropertiesItem* CPropertiesGrid::Item(int index) const
{
    return index >= 0 && index < GetItemCount() ? &m_items[std::size_t(index)] : nullptr;
}

CPropertiesItem* CPropertiesGrid::Current()
{
    return m_selection >= 0 && m_selection < GetItemCount() ? &m_items[std::size_t(m_selection)] : nullptr;
}

// ---- layout and painting

void CPropertiesGrid::CalculateItemsArea()
{
    const qe::CSize client = m_view.ClientSize();
    const int row = std::max(1, RowHeight());
    int y = 0;
    // Rows before the top index get empty rectangles and the others stack from y 0: with top index
    // 2 and a row height of 20, item 2 takes 0 to 20 and item 3 takes 20 to 40. Rows below the
    // window are laid out as well.
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        CPropertiesItem& item = m_items[i];
        if (int(i) < m_topIndex) {
            item.nameArea = item.valueArea = qe::CRect();
            continue;
        }
        item.nameArea = qe::CRect(0, y, m_nameWidth, y + row);
        item.valueArea = qe::CRect(m_nameWidth, y, client.cx, y + row);
        y += row;
    }
    // Read before the loop because the settings of pickers created there take this list; a picker
    // that already exists is only moved.
    if (m_host)
        GetPickButtonColors(&m_pickButtons, m_host);
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        CPropertiesItem& item = m_items[i];
        if (!IsColourItem(item.type))
            continue;
        const qe::CRect& value = item.valueArea;
        // Top and bottom both 0 mark a row scrolled away, whose picker gets an empty rectangle and
        // hides. A row whose value column has no width is empty too, but it keeps its height, so
        // its picker is still placed.
        const qe::CRect rect = value.IsRectEmpty() && value.top == 0 && value.bottom == 0
                                   ? qe::CRect()
                                   : qe::CRect(value.left, value.top, value.left + kPickerWidth, value.top + row);
        // A picker is made at the row's first layout and moved from then on; where creation gave
        // null, the next layout tries again.
        if (item.picker)
            item.picker->Move(rect);
        else
            item.picker = m_view.CreatePicker(int(i), rect, MakePickerSettings(item.type, item.number, m_host,
                                                                               m_pickButtons));
    }
    // Scroll positions are item indexes, and the page is the number of whole rows that fit: 205
    // pixels at 20 a row make 10.
    m_view.SetScrollBar(0, std::max(0, GetItemCount() - 1), client.cy / row, m_topIndex);
}

void CPropertiesGrid::Paint(qe::CDC& dc)
{
    const qe::CSize client = m_view.ClientSize();
    dc.FillSolidRect(qe::CRect(0, 0, client.cx, client.cy), m_colours.window);
    // The background is filled before this test, so a grid without a living object shows an empty
    // window.
    if (!Object())
        return;
    qe::CPen pen(qe::PS_SOLID, 1, m_colours.buttonFace);
    qe::CPen* oldPen = dc.SelectObject(&pen);
    qe::CFont* oldFont = dc.SelectObject(&m_font);
    const int oldMode = dc.SetBkMode(qe::TRANSPARENT);
    const unsigned oldAlign = dc.SetTextAlign(qe::TA_LEFT | qe::TA_TOP);
    int widestName = 0, lastBottom = 0;
    // The questions asked for one row can end the object's life or change the rows, so both are
    // checked again before the next.
    for (int i = m_topIndex; i < GetItemCount() && Object(); ++i) {
        CPropertiesItem& item = m_items[std::size_t(i)];
        if (item.nameArea.top >= client.cy)
            break; // below the window: neither seen nor read
        const bool editable = Object()->CanEditProperty(item.name);
        if (i == m_selection) {
            dc.FillSolidRect(item.nameArea, editable ? m_colours.highlight : m_colours.inactiveCaption);
            dc.SetTextColor(editable ? m_colours.highlightText : m_colours.inactiveCaptionText);
        } else {
            dc.SetTextColor(editable ? m_colours.windowText : m_colours.grayText);
        }
        qe::CRect name = item.nameArea;
        name.left += 2;
        DrawCellText(dc, item.displayName, name, m_textHeight, true);
        if (HasEditor(item.type)) {
            // The fresh value is also kept in the item, where OpenEditor takes its text from. A
            // row outside the window is not read and keeps the value it had.
            item.value = Object()->GetPropertyValue(item.name);
            // Translation is for display alone: item.value stays untranslated, as the object wrote
            // it, because the fixed list's entries are compared with that form.
            const std::wstring shown = item.type == kPropEdit ? item.value : Translate(item.value);
            dc.SetTextColor(editable ? m_colours.windowText : m_colours.grayText);
            qe::CRect value = item.valueArea;
            // This matches the name's left margin of 2 and keeps both texts level: in a row of 20
            // with text 14 high, the name starts at y 3, and the value at 1 + (18 - 14) / 2 = 3.
            value.DeflateRect(2, 1);
            DrawCellText(dc, shown, value, m_textHeight,
                         item.type == kPropEditableList || item.type == kPropFixedList);
        }
        dc.MoveTo(0, item.valueArea.bottom - 1);
        dc.LineTo(client.cx, item.valueArea.bottom - 1);
        widestName = std::max(widestName, item.nameArea.right);
        lastBottom = item.valueArea.bottom;
    }
    // lastBottom is still 0 when no row was drawn, and then there is no column line either.
    if (lastBottom > 0) {
        dc.MoveTo(widestName - 1, 0);
        dc.LineTo(widestName - 1, lastBottom);
    }
    // The context goes back as it came. The pen is local and has to be out of the context before
    // it is destroyed at the end of this function.
    dc.SetTextAlign(oldAlign);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    dc.SelectObject(oldPen);
}

// ---- mouse and keys

bool CPropertiesGrid::SplitterHit(qe::CPoint point) const
{
    return !m_items.empty() && point.x >= m_nameWidth - 1 && point.x < m_nameWidth + 1 && point.y >= 0 &&
           point.y < GetItemCount() * (m_textHeight + 2);
}

void CPropertiesGrid::OnLButtonDown(qe::CPoint point)
{
    m_view.FocusGrid();
    // The border is taken where the press is, whether or not a move showed the sizing cursor first.
    if (m_splitterHover || SplitterHit(point)) {
        // An open editor was fitted to the present column border, so it closes before the border
        // can move.
        EnableControl(false, false);
        m_view.CaptureMouse(true);
        m_dragging = true;
        m_dragX = point.x;
        // Inverting the same line twice removes it. The drag therefore keeps in m_dragX where the
        // line now stands, and the move and release handlers invert there first.
        m_view.InvertColumnLine(m_dragX, GetItemCount() * RowHeight());
        return;
    }
    // A press outside the rows gives -1: the selection goes and no editor opens.
    m_selection = GetItemFromPt(point);
    EnableControl(false, false);
    Refresh();
    CPropertiesItem* item = Current();
    if (item && Object() && HasEditor(item->type))
        EnableControl(Object()->CanEditProperty(item->name), true);
}

void CPropertiesGrid::OnLButtonDblClk(qe::CPoint point)
{
    EnableControl(false, false);
    const int hit = GetItemFromPt(point);
    if (m_selection < 0 || hit < 0 || !Object())
        return;
    m_selection = hit;
    Refresh();
    // Copied because the object's answers may come with a rebuild of the rows, which would leave a
    // reference dangling.
    const std::wstring name = m_items[std::size_t(hit)].name;
    EnableControl(Object()->CanEditProperty(name), Object()->CanEditWhenBrowse(name));
}

void CPropertiesGrid::OnMouseMove(qe::CPoint point)
{
    if (m_dragging) {
        const int bottom = GetItemCount() * RowHeight();
        // The first call takes away the old line and the second draws the new one; updating
        // m_dragX before the first would leave the old line on the screen.
        m_view.InvertColumnLine(m_dragX, bottom);
        m_dragX = point.x;
        m_view.InvertColumnLine(m_dragX, bottom);
        return;
    }
    m_splitterHover = SplitterHit(point);
    m_view.SetSizingCursor(m_splitterHover);
}

void CPropertiesGrid::OnLButtonUp(qe::CPoint point)
{
    if (!m_dragging)
        return;
    m_view.InvertColumnLine(m_dragX, GetItemCount() * RowHeight());
    m_view.CaptureMouse(false);
    m_dragging = false;
    m_splitterHover = false;
    // Never past the right edge either, where the border could not be taken again.
    const int right = m_view.ClientSize().cx - kMinNameWidth;
    // In a window 300 wide the border ends between 5 and 295: a release at x 400 gives 295, one at
    // x 3 gives 5. The outer max keeps 5 even when the window is so narrow that the right limit
    // falls below it.
    m_nameWidth = point.x < kMinNameWidth + 1 ? kMinNameWidth : std::max(kMinNameWidth, std::min(point.x, right));
    CalculateItemsArea();
    Refresh();
}

void CPropertiesGrid::OnContextMenu()
{
    m_view.Notify(kNotifyContextMenu, m_selection);
}

bool CPropertiesGrid::OnKey(Key key)
{
    if (!Object())
        return false;
    switch (key) {
    case Key::Enter:
        // While an editor is open Enter does not open it again, which would replace the typed text
        // with the stored value.
        if (!m_editing && Current()) {
            const std::wstring name = Current()->name;
            EnableControl(Object()->CanEditProperty(name), Object()->CanEditWhenBrowse(name));
        }
        return true;
    case Key::Escape:
        EnableControl(false, false);
        return true;
    case Key::Up:
    case Key::Down:
        if (m_items.empty())
            return true;
        // With nothing selected (-1) both keys reach the first row, as -2 and 0 both clamp to 0.
        // On the first and last rows the selection stops instead of wrapping.
        m_selection = std::clamp(m_selection + (key == Key::Up ? -1 : 1), 0, GetItemCount() - 1);
        Refresh();
        return true;
    }
    return false;
}

bool CPropertiesGrid::OnHelp()
{
    if (!Object())
        return false;
    const std::wstring keyword = Object()->GetContextHelpString();
    // An empty keyword shows nothing yet still counts as handled; false is kept for a grid without
    // an object.
    if (!keyword.empty())
        m_view.ShowHelp(keyword);
    return true;
}

// ---- scrolling

void CPropertiesGrid::OnVScroll(Scroll kind, int thumb)
{
    // The editor would stay where its row used to be, so it closes before the rows move.
    EnableControl(false, false);
    const int minimum = 0;
    const int maximum = std::max(0, GetItemCount() - 1);
    const int page = m_view.ClientSize().cy / std::max(1, RowHeight());
    int position = m_topIndex;
    switch (kind) {
    case Scroll::LineUp:
        position = std::max(minimum, position - 1);
        break;
    case Scroll::LineDown:
        if (position + 1 < maximum)
            ++position;
        break;
    case Scroll::PageUp:
        position = std::max(minimum, position - page);
        break;
    case Scroll::PageDown:
        if (position + page < maximum)
            position += page;
        break;
    case Scroll::ThumbPosition:
    case Scroll::ThumbTrack:
        // The thumb value is an item index and may come from outside, so it is held between 0 and
        // the last item.
        position = std::clamp(minimum + thumb, minimum, maximum);
        break;
    }
    m_topIndex = position;
    CalculateItemsArea();
    Refresh();
}

void CPropertiesGrid::OnMouseWheel(int delta, int linesPerNotch)
{
    // One notch of 120 at 3 lines gives three LineUp steps, and -120 gives three LineDown steps.
    // The division drops fractions: a delta of 30 at 3 lines gives 0 and does nothing.
    const int lines = delta * linesPerNotch / 120;
    for (int i = 0; i < std::abs(lines); ++i)
        OnVScroll(lines > 0 ? Scroll::LineUp : Scroll::LineDown);
}

void CPropertiesGrid::OnSize()
{
    // The value cells reach to the client's right edge, so an editor fitted to the old width
    // closes and the rows are laid out again.
    EnableControl(false, false);
    CalculateItemsArea();
}

// ---- editors

std::wstring CPropertiesGrid::Translate(const std::wstring& text) const
{
    // Without a dictionary or a translation the text comes back unchanged, so callers can show the
    // result as it is.
    std::wstring translated;
    if (m_dictionary && !text.empty() && m_dictionary->Translate(text, translated))
        return translated;
    return text;
}

qe::CRect CPropertiesGrid::ListRect(const qe::CRect& valueArea, int entries) const
{
    // The height covers the closed field and the part that drops down. With a value cell from 100
    // to 120, text 14 high and 5 entries, the rectangle runs from 99 to 120 + 70 + 140 = 330. On a
    // screen 1080 high it may be 520 at most, so 30 entries, which ask for 581, end at 619. An
    // empty list counts as one entry.
    qe::CRect rect(valueArea.left, valueArea.top - 1, valueArea.right,
                   valueArea.bottom + m_textHeight * std::max(entries, 1) + 140);
    const int most = m_view.ScreenHeight() / 2 - 20;
    if (rect.Height() > most)
        rect.bottom = rect.top + most;
    return rect;
}

void CPropertiesGrid::EnableControl(bool show, bool editable)
{
    // Cleared first, so it stays false when OpenEditor returns early: no current item, no object,
    // or an editor the view could not show.
    m_editing = false;
    if (!show) {
        m_view.HideEditors();
        return;
    }
    OpenEditor(editable);
}

void CPropertiesGrid::OpenEditor(bool editable)
{
    m_view.HideEditors();
    CPropertiesItem* item = Current();
    if (!item || !Object())
        return;
    switch (item->type) {
    case kPropEdit: {
        qe::CRect rect = item->valueArea;
        // A value cell from (120, 0) to (300, 20) gives an edit from (122, 3) to (298, 19), which
        // leaves the row's lines visible.
        rect.top += 2;
        rect.DeflateRect(2, 1);
        if (!m_view.ShowEdit(rect, Translate(item->value)))
            return;
        break;
    }
    case kPropEditableList:
    case kPropFixedList: {
        const bool editableList = item->type == kPropEditableList;
        // Kept untranslated and in the order shown, so that the index the view reports later finds
        // the text to write to the object.
        m_listEntries = ParseValuesList(Object()->GetPropertyValuesList(item->name));
        m_listEditable = editableList;
        std::vector<std::wstring> shown;
        int selection = -1;
        for (std::size_t i = 0; i < m_listEntries.size(); ++i) {
            shown.push_back(editableList ? Translate(m_listEntries[i].text) : m_listEntries[i].text);
            // The first entry equal to the untranslated value is selected, and -1 remains when
            // none matches. The editable list selects nothing, since its edit field shows the
            // value.
            if (!editableList && selection < 0 && m_listEntries[i].text == item->value)
                selection = int(i);
        }
        if (!m_view.ShowList(editableList, ListRect(item->valueArea, int(m_listEntries.size())), shown, selection,
                             editableList ? Translate(item->value) : std::wstring()))
            return;
        break;
    }
    case kPropBrowse: {
        qe::CRect rect = item->valueArea;
        rect.DeflateRect(2, 1);
        if (!m_view.ShowBrowseEdit(rect, Translate(item->value), editable))
            return;
        break;
    }
    default:
        break; // colours have their pickers; other types no editor
    }
    m_editing = true;
}

void CPropertiesGrid::OnEditMsg(int code, const std::wstring& text)
{
    CPropertiesItem* item = Current();
    if (!Object() || !item || item->type != kPropEdit)
        return;
    if (code == kEditorCancel) {
        EnableControl(false, false);
        m_view.FocusGrid();
        return;
    }
    if (code != kEditorCommit)
        return;
    m_accessible = false;
    // Hiding the editor, setting the value and notifying can all rebuild the rows, after which
    // `item` would dangle; position and name outlive that.
    const int at = m_selection;
    const std::wstring name = item->name;
    item->value = text;
    EnableControl(false, false);
    m_view.FocusGrid();
    // The object may store something other than what was typed, so the value is read back. When it
    // refuses, no notification goes out and the next paint reads the object's own value over the
    // typed one.
    if (Object() && Object()->SetPropertyValue(name, text)) {
        if (Item(at))
            m_items[std::size_t(at)].value = Object()->GetPropertyValue(name);
        m_view.Notify(kNotifyValueCommitted, m_selection);
    }
    Refresh();
    m_accessible = true;
}

long CPropertiesGrid::OnEditMixMsg(int code, std::wstring* text)
{
    CPropertiesItem* item = Current();
    if (!Object() || !item || item->type != kPropBrowse)
        return 0;
    const std::wstring name = item->name;
    switch (code) {
    case kEditorCommit: {
        m_accessible = false;
        const int at = m_selection;
        // A null text is committed as an empty one.
        const std::wstring typed = text ? *text : std::wstring();
        EnableControl(false, false);
        m_view.FocusGrid();
        if (Object() && Object()->SetPropertyValue(name, typed)) {
            if (Item(at))
                m_items[std::size_t(at)].value = Object()->GetPropertyValue(name);
            m_view.Notify(kNotifyValueCommitted, m_selection);
        }
        Refresh();
        m_accessible = true;
        return 0;
    }
    case kEditorCancel:
        EnableControl(false, false);
        m_view.FocusGrid();
        return 0;
    case kEditorBrowse:
        // The chosen value goes back through `text`, and the property is not set here; that takes
        // a kEditorCommit with the text. A null `text` answers 0 without asking the object.
        return text && Object()->BrowseValue(name, *text) ? 1 : 0;
    default:
        return 0;
    }
}

void CPropertiesGrid::OnComboMsg(int code, const std::wstring* typed)
{
    CPropertiesItem* item = Current();
    if (!Object() || !item || (item->type != kPropEditableList && item->type != kPropFixedList))
        return;
    const bool editable = item->type == kPropEditableList;
    switch (code) {
    case kEditorCommit:
        // Enter in the editable list: a text typed there that is none of the entries is the value.
        if (editable && typed && !typed->empty() &&
            std::none_of(m_listEntries.begin(), m_listEntries.end(),
                         [&](const PropListEntry& e) { return e.text == *typed || Translate(e.text) == *typed; }) &&
            *typed != Translate(item->value))
            CommitText(*typed);
        EnableControl(false, false);
        return;
    case kEditorCancel:
        EnableControl(false, false);
        return;
    case kListSelected: {
        const int entry = m_view.ListSelection(editable);
        // An index outside the entries, such as -1 for no selection, is ignored. What is written
        // is the entry's untranslated text, whatever the list displays.
        if (entry >= 0 && entry < int(m_listEntries.size()))
            CommitText(m_listEntries[std::size_t(entry)].text);
        return;
    }
    case kListBackspace:
        if (m_listEntries.empty())
            return;
        // Backspace moves the list to its first entry but commits it just when its text is empty,
        // so a value can be cleared this way only where the list offers an empty entry first.
        m_view.SelectListEntry(editable, 0);
        if (m_listEntries.front().text.empty())
            CommitText(m_listEntries.front().text);
        return;
    default:
        return; // kListTextChanged: the text is read on Enter
    }
}

void CPropertiesGrid::CommitText(const std::wstring& text)
{
    CPropertiesItem* item = Current();
    if (!item || !Object())
        return;
    m_accessible = false;
    const int at = m_selection;
    const std::wstring name = item->name;
    // After a refusal the item keeps its old text. The row is looked up by position again because
    // the object may have changed the list meanwhile.
    if (Object()->SetPropertyValue(name, text) && Item(at))
        m_items[std::size_t(at)].value = Object()->GetPropertyValue(name);
    // A list choice is reported even when the object refused it: the owner repaints from the object.
    m_view.Notify(kNotifyValueCommitted, m_selection);
    // The notification's handler may have removed the row, so it is looked up once more before its
    // area is repainted.
    if (const CPropertiesItem* still = Item(at))
        Refresh(&still->valueArea);
    m_accessible = true;
}

// ---- colours

void CPropertiesGrid::OnPickerColour(const CPropPicker* picker, bool transparent)
{
    // The picker itself is compared because its control id is the position it was created at,
    // which no longer fits once an earlier row has been deleted.
    for (std::size_t i = 0; i < m_items.size(); ++i)
        if (picker && m_items[i].picker.get() == picker) {
            ChangeColor(int(i), transparent);
            return;
        }
}

void CPropertiesGrid::ChangeColor(int index, bool transparent)
{
    if (!Object() || index < 0 || index >= GetItemCount())
        return;
    // The transparent cell is offered only with a transparent colour to write.
    if (transparent && !(m_host && IsTransparentBits(m_host->GetTransparentColor())))
        return;
    m_accessible = false;
    EnableControl(false, false);
    CPropertiesItem& item = m_items[std::size_t(index)];
    item.number = 0;
    // The check above guarantees a host in the transparent case. A row without a picker writes 0.
    const std::uint32_t colour =
        transparent ? m_host->GetTransparentColor() : (item.picker ? item.picker->GetColour() : 0);
    item.number = colour;
    const std::wstring name = item.name;
    // The object's answer is not used here: the notification goes out either way.
    Object()->SetPropertyValue(name, ColourText(colour));
    m_view.Notify(kNotifyColourChanged, m_selection);
    if (const CPropertiesItem* still = Item(index))
        Refresh(&still->valueArea);
    m_accessible = true;
    // The calls above may have shortened the list, so the index is tested again before it becomes
    // the selection.
    if (index < GetItemCount())
        m_selection = index;
}

// ---- drag and drop

bool CPropertiesGrid::ShowDropIndicator(qe::CPoint point)
{
    EnableControl(false, false);
    // The selection serves as the drop mark, so dragging over the grid replaces the one that was
    // there, and HideDropIndicator leaves none instead of bringing it back.
    m_selection = GetItemFromPt(point);
    Refresh();
    const CPropertiesItem* item = Current();
    return Object() && item && item->dropTarget;
}

void CPropertiesGrid::HideDropIndicator()
{
    m_selection = -1;
    Refresh();
}

bool CPropertiesGrid::DoDrop(const std::wstring& text, qe::CPoint point)
{
    const int index = GetItemFromPt(point);
    // The point decides, not the row marked during the drag, and the row's drop flag is tested
    // here again.
    if (index < 0 || !Object() || !m_items[std::size_t(index)].dropTarget)
        return false;
    m_items[std::size_t(index)].value = text;
    // Taken before the write, which may rebuild the rows; for the same reason the index is tested
    // again afterwards.
    const std::wstring name = m_items[std::size_t(index)].name;
    Object()->SetPropertyValue(name, text);
    if (index < GetItemCount())
        m_selection = index;
    Refresh();
    // True tells that the row accepts drops, not that the object took the text; the repaint reads
    // a text row's value from the object again.
    return true;
}

} // namespace skevora
