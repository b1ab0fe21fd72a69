/*
 * Keeps the state of a cell grid apart from its drawing and answers questions about it by position
 * on screen. DocRow turns a view row into a document row before the document is asked. The
 * selection, anchor, cursor and open edit are held as document rows, so a sort replaces the row
 * map and leaves them alone. Clicks and row removals end by handing the selection to the data
 * interface. An edit runs from BeginEdit, which checks permission and notes the cell, to one
 * commit or a cancel.
 */
#include "QeCellGrid/GridModel.h"

#include <algorithm>
#include <numeric>

#include "QeBase/ResourceString.h"
#include "QeBase/SortStringArray.h"
#include "QeLexicon/DictionaryMng.h"

namespace qe::cellgrid {
int CompareNatural(const std::wstring& a, const std::wstring& b)
{
    return CSortStringArray::CompareNaturalOnly(a, b);
}

// The editing flag splits the answer for keys that both sides want: 'A' gives Type in an idle grid
// and Editor in an open one. Up, down and the page keys are Navigate in both states, so a caller
// has to close an open editor before it moves.
KeyAction ClassifyKey(int vk, bool editing)
{
    switch (vk) {
    case 0x09:
        return KeyAction::Tab;
    case 0x0D:
        return KeyAction::Commit;
    case 0x1B:
        return KeyAction::Cancel;
    case 0x71: // F2
        return editing ? KeyAction::Editor : KeyAction::StartEdit;
    case 0x21: // pages
    case 0x22:
    case 0x26: // up, down
    case 0x28:
        return KeyAction::Navigate;
    case 0x23: // End, Home, left, right: the editor's caret while editing
    case 0x24:
    case 0x25:
    case 0x27:
        return editing ? KeyAction::Editor : KeyAction::Navigate;
    case 0x08: // Backspace, Delete: the view's unless an editor is open
    case 0x2E:
        return editing ? KeyAction::Editor : KeyAction::None;
    default:
        break;
    }
    const bool printable = vk == 0x20 || (vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z') ||
                           (vk >= 0x60 && vk <= 0x6F && vk != 0x6C) || (vk >= 0xBA && vk <= 0xC0) ||
                           (vk >= 0xDB && vk <= 0xDF) || vk == 0xE2;
    if (printable)
        return editing ? KeyAction::Editor : KeyAction::Type;
    return KeyAction::None;
}

void GridModel::SetCols(const EG_COLUMN* cols, int count)
{
    m_cols.clear();
    m_captions.clear();
    for (int i = 0; i < count; ++i)
        AddColumn(cols[i]);
}

void GridModel::AddColumn(const EG_COLUMN& col)
{
    // The struct holds a bare caption pointer, so the text is copied into m_captions, with null
    // stored as empty. Both vectors change together, since one index serves both.
    m_cols.push_back(col);
    m_captions.emplace_back(col.caption ? col.caption : L"");
}

bool GridModel::RemoveColumn(int index)
{
    if (index < 0 || index >= GetColCount())
        return false;
    m_cols.erase(m_cols.begin() + index);
    m_captions.erase(m_captions.begin() + index);
    // Removing the sole remaining column leaves the cursor column at -1, its value for none.
    if (m_cursorCol >= GetColCount())
        m_cursorCol = GetColCount() - 1;
    return true;
}

void GridModel::SetColWidth(int col, int width)
{
    if (col >= 0 && col < GetColCount())
        m_cols[static_cast<size_t>(col)].width = std::max(0, width);
}

std::wstring GridModel::Caption(int col) const
{
    if (col < 0 || col >= GetColCount())
        return {};
    const EG_COLUMN& c = m_cols[static_cast<size_t>(col)];
    // A resource that yields no text falls through to the stored caption; a text the dictionary
    // does not translate is shown as it is.
    if (c.captionId != 0) {
        std::wstring text = GetResourceString(nullptr, c.captionId);
        if (!text.empty()) {
            std::wstring translated;
            if (const CDictionaryMng* dict = CDictionaryMng::GetGlobal(); dict && dict->Translate(text, translated))
                return translated;
            return text;
        }
    }
    std::wstring translated;
    const std::wstring& fallback = m_captions[static_cast<size_t>(col)];
    if (const CDictionaryMng* dict = CDictionaryMng::GetGlobal();
        dict && !fallback.empty() && dict->Translate(fallback, translated))
        return translated;
    return fallback;
}

void GridModel::InsertRows(int n)
{
    if (n <= 0)
        return;
    const int old = m_rows;
    m_rows += n;
    // An empty map already covers the new rows as the identity. A sorted map must grow by hand:
    // [2, 0, 1] plus two rows becomes [2, 0, 1, 3, 4].
    if (!m_map.empty())
        for (int r = old; r < m_rows; ++r)
            m_map.push_back(r);
}

void GridModel::DeleteRows(int n)
{
    if (n <= 0)
        return;
    // Rows leave from the end of the document, whatever the view order. With 5 rows and n = 2,
    // document rows 3 and 4 go: a cursor on 4 moves to 2, an anchor on 3 becomes -1, and an edit
    // open on either is dropped without a write.
    m_rows = std::max(0, m_rows - n);
    m_map.clear();
    if (m_editing && m_editDoc >= m_rows)
        m_editing = false;
    std::erase_if(m_selected, [&](int r) { return r >= m_rows; });
    if (m_anchorDoc >= m_rows)
        m_anchorDoc = -1;
    if (m_cursorDoc >= m_rows)
        m_cursorDoc = m_rows > 0 ? m_rows - 1 : -1;
    PublishSelection();
}

void GridModel::ResetContent()
{
    m_rows = 0;
    m_map.clear();
    m_selected.clear();
    m_anchorDoc = m_cursorDoc = -1;
    m_editing = false;
    PublishSelection();
}

int GridModel::DocRow(int viewRow) const
{
    if (viewRow < 0 || viewRow >= m_rows)
        return -1;
    return m_map.empty() ? viewRow : m_map[static_cast<size_t>(viewRow)];
}

int GridModel::ViewRow(int docRow) const
{
    if (docRow < 0 || docRow >= m_rows)
        return -1;
    if (m_map.empty())
        return docRow;
    auto it = std::find(m_map.begin(), m_map.end(), docRow);
    return it == m_map.end() ? -1 : static_cast<int>(it - m_map.begin());
}

void GridModel::SortByColumn(int col, bool descending)
{
    if (col < 0 || col >= GetColCount())
        return;
    // Keys are stored by document row and the order restarts from 0, 1, 2, so an earlier sort has
    // no influence and ties stay in document order in both directions. For item10, item2, Item2
    // the map is [1, 2, 0] ascending and [0, 1, 2] descending.
    std::vector<std::wstring> keys(static_cast<size_t>(m_rows));
    for (int v = 0; v < m_rows; ++v)
        keys[static_cast<size_t>(DocRow(v))] = CellText(v, col);
    std::vector<int> order(static_cast<size_t>(m_rows));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int c = CompareNatural(keys[static_cast<size_t>(a)], keys[static_cast<size_t>(b)]);
        return descending ? c > 0 : c < 0;
    });
    m_map = std::move(order);
}

EG_TYC GridModel::CellType(int viewRow, int col) const
{
    if (col < 0 || col >= GetColCount())
        return EG_TYC_TEXT;
    EG_TYC type = m_cols[static_cast<size_t>(col)].type;
    // The two per-cell column types are settled here by asking the document, so callers see a
    // concrete type. An answer outside the expected pair falls back to the text variant.
    if (type == EG_TYC_PERCELL) {
        const int asked = m_data ? m_data->GetColType(DocRow(viewRow), col) : 0;
        type = asked == EG_TYC_BTN ? EG_TYC_BTN : EG_TYC_TEXTBTN;
    } else if (type == EG_TYC_PERCELL_KIND) {
        const int asked = m_data ? m_data->GetColType(DocRow(viewRow), col) : 1;
        type = asked == EG_TYC_ENUM ? EG_TYC_ENUM : EG_TYC_TEXT;
    }
    return type;
}

std::wstring GridModel::CellText(int viewRow, int col) const
{
    const int doc = DocRow(viewRow);
    if (!m_data || doc < 0 || col < 0 || col >= GetColCount())
        return {};
    // A choice cell stores an index, and an index outside the list shows as empty text.
    // SortByColumn therefore orders such cells by the listed strings, not by their indexes.
    if (CellType(viewRow, col) == EG_TYC_ENUM) {
        int index = 0;
        if (!m_data->GetElemI(doc, col, index))
            return {};
        const CEnum* list = m_data->GetEnum(doc, col);
        return list && index >= 0 && index < list->GetSize() ? list->GetString(index) : std::wstring();
    }
    std::wstring text;
    if (!m_data->GetElemS(doc, col, text))
        return {};
    return text;
}

std::wstring GridModel::MarginText(int viewRow) const
{
    std::wstring text;
    const int doc = DocRow(viewRow);
    if (m_data && doc >= 0 && m_data->GetMarginS(doc, text))
        return text;
    return {};
}

bool GridModel::CanEdit(int viewRow, int col) const
{
    const int doc = DocRow(viewRow);
    return m_data && doc >= 0 && col >= 0 && col < GetColCount() && CellType(viewRow, col) != EG_TYC_BTN &&
           m_data->AllowEdit(doc, col) != 0;
}

void GridModel::Click(int viewRow, int mods)
{
    const int doc = DocRow(viewRow);
    if (doc < 0)
        return;
    if (mods & kClickShift) {
        int anchorView = ViewRow(m_anchorDoc);
        if (anchorView < 0) {
            anchorView = viewRow;
            m_anchorDoc = doc;
        }
        // The range is added to what is selected already, walking from the anchor towards the
        // click, and the anchor stays. After a plain click on row 2 of an unsorted grid, Shift on
        // 4 gives 2, 3, 4; Shift on 1 then gives 2, 3, 4, 1.
        const int step = viewRow >= anchorView ? 1 : -1;
        for (int v = anchorView;; v += step) {
            const int d = DocRow(v);
            if (std::find(m_selected.begin(), m_selected.end(), d) == m_selected.end())
                m_selected.push_back(d);
            if (v == viewRow)
                break;
        }
    } else if (mods & kClickCtrl) {
        auto it = std::find(m_selected.begin(), m_selected.end(), doc);
        if (it != m_selected.end())
            m_selected.erase(it);
        else
            m_selected.push_back(doc);
        m_anchorDoc = doc;
    } else {
        m_selected.assign(1, doc);
        m_anchorDoc = doc;
    }
    m_cursorDoc = doc;
    PublishSelection();
}

void GridModel::SelectOnly(int viewRow)
{
    Click(viewRow, kClickPlain);
}

void GridModel::ClearSelection()
{
    m_selected.clear();
    m_anchorDoc = -1;
    PublishSelection();
}

bool GridModel::IsSelected(int viewRow) const
{
    const int doc = DocRow(viewRow);
    return doc >= 0 && std::find(m_selected.begin(), m_selected.end(), doc) != m_selected.end();
}

void GridModel::SetCursor(int viewRow, int col)
{
    m_cursorDoc = DocRow(viewRow);
    if (col >= 0 && col < GetColCount())
        m_cursorCol = col;
}

int GridModel::CursorViewRow() const
{
    return ViewRow(m_cursorDoc);
}

bool GridModel::BeginEdit(int viewRow, int col)
{
    if (!CanEdit(viewRow, col))
        return false;
    m_editing = true;
    // Held as a document row, so the commit reaches the same row even if the view is sorted
    // meanwhile.
    m_editDoc = DocRow(viewRow);
    m_editCol = col;
    return true;
}

int GridModel::CommitText(const std::wstring& text)
{
    if (!m_editing || !m_data)
        return 0;
    m_editing = false;
    return m_data->SetElemS(m_editDoc, m_editCol, text, 0);
}

int GridModel::CommitIndex(int index)
{
    if (!m_editing || !m_data)
        return 0;
    m_editing = false;
    return m_data->SetElemI(m_editDoc, m_editCol, index, 0);
}

void GridModel::PublishSelection()
{
    if (!m_data)
        return;
    m_data->ResetRowSelection();
    for (int r : m_selected)
        m_data->AddRowSelection(r);
}
} // namespace qe::cellgrid
