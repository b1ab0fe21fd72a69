/*
 * Keeps a tree of nodes together with the flat list of rows it shows, and turns keys, clicks and
 * typed characters into selection, expansion and edit requests. The tree owns the nodes; m_rows
 * and the nodes' m_listIndex are derived from it, so a change of structure or of a collapsed flag
 * needs Renumber before row numbers are used again. Repaints go out through RowsChanged and
 * RowChanged, events through Notify. An edit is only recorded in m_edit; the caller fetches it
 * with TakeEditRequest and finishes it with EndEdit.
 */
#include "Dravonix/debugwin/core/TreeGrid.h"

#include <algorithm>

#include "QeBase/ProgramError.h"

const std::wstring& CItemInfo::GetSubItem(int index) const
{
    // Static, because the function returns a reference that must outlive the call.
    static const std::wstring empty;
    return index >= 0 && index < int(subItems.size()) ? subItems[size_t(index)] : empty;
}

void CItemInfo::SetSubItemText(int index, const std::wstring& value)
{
    if (index < 0)
        return;
    // Setting index 3 on a list of one entry grows it to four, with empty texts at 1 and 2.
    if (index >= int(subItems.size()))
        subItems.resize(size_t(index) + 1);
    subItems[size_t(index)] = value;
}

// Null data is replaced by an empty CItemInfo, so a new node has data to work on. Roots are at
// level 1.
CTreeItem::CTreeItem(CTreeItem* parent, std::unique_ptr<CItemInfo> data)
    : m_parent(parent), m_data(data ? std::move(data) : std::make_unique<CItemInfo>()),
      m_level(parent ? parent->m_level + 1 : 1)
{}

CTreeGridModel::~CTreeGridModel() = default;

bool CTreeGridModel::IsColumnReadOnly(int column) const
{
    // An unknown column counts as read-only; testing the range first also keeps the index valid.
    return column < 0 || column >= GetColumnCount() || m_columns[size_t(column)].readOnly;
}

// ---- numbering

void CTreeGridModel::AppendShown(CTreeItem* node)
{
    // The row number is the list's size before the push, so a parent comes directly before its
    // children and the first root gets 0.
    node->m_listIndex = int(m_rows.size());
    m_rows.push_back(node);
    if (node->m_collapsed) {
        // Nodes below a collapsed one must lose their old numbers, or RowOfNode would return rows
        // that now belong to others.
        for (auto& child : node->m_children)
            MarkHidden(child.get());
        return;
    }
    for (auto& child : node->m_children)
        AppendShown(child.get());
}

void CTreeGridModel::MarkHidden(CTreeItem* node)
{
    node->m_listIndex = -1;
    for (auto& child : node->m_children)
        MarkHidden(child.get());
}

void CTreeGridModel::Renumber()
{
    m_rows.clear();
    for (auto& root : m_roots)
        AppendShown(root.get());
    // The selection is kept as a row number, not as a node, so MoveRootItem sets it again
    // afterwards. Without rows it becomes -1.
    if (m_selected >= GetRowCount())
        m_selected = GetRowCount() - 1;
    // The last page stays full: 30 rows with 10 per page allow a top row of at most 20, and fewer
    // rows than a page give 0.
    if (m_top > std::max(0, GetRowCount() - m_rowsPerPage))
        m_top = std::max(0, GetRowCount() - m_rowsPerPage);
}

int CTreeGridModel::RowOfNode(const CTreeItem* node) const
{
    return node ? node->m_listIndex : -1;
}

// Checks the ancestors' flags instead of relying on the stored number, which is out of date
// between a flag change and Renumber. The node's own collapsed flag plays no part.
int CTreeGridModel::GetCurIndex(const CTreeItem* node) const
{
    if (!node)
        return -1;
    // Shown exactly when every ancestor is expanded.
    for (const CTreeItem* up = node->m_parent; up; up = up->m_parent)
        if (up->m_collapsed)
            return -1;
    return node->m_listIndex;
}

int CTreeGridModel::CountAllNodes() const
{
    int count = 0;
    // Hidden nodes count too, which is why this walks the tree and not m_rows.
    std::vector<const CTreeItem*> stack;
    for (const auto& root : m_roots)
        stack.push_back(root.get());
    while (!stack.empty()) {
        const CTreeItem* node = stack.back();
        stack.pop_back();
        ++count;
        for (const auto& child : node->m_children)
            stack.push_back(child.get());
    }
    return count;
}

// ---- nodes

CTreeItem* CTreeGridModel::InsertRootItem(std::unique_ptr<CItemInfo> data)
{
    m_roots.push_back(std::make_unique<CTreeItem>(nullptr, std::move(data)));
    CTreeItem* node = m_roots.back().get();
    // A new last root has no children and follows all shown rows, so it is appended without
    // Renumber: with five rows it becomes row 5.
    const int first = GetRowCount();
    node->m_listIndex = first;
    m_rows.push_back(node);
    RowsChanged(first);
    return node;
}

CTreeItem* CTreeGridModel::InsertItem(CTreeItem* parent, std::unique_ptr<CItemInfo> data, bool show)
{
    if (!parent)
        return nullptr;
    parent->m_children.push_back(std::make_unique<CTreeItem>(parent, std::move(data)));
    // This pointer stays valid when the vector grows, since only the owning pointers move, not the
    // nodes.
    CTreeItem* node = parent->m_children.back().get();
    if (show && GetCurIndex(parent) >= 0 && !parent->m_collapsed) {
        Renumber();
        RowsChanged(node->m_listIndex);
    } else {
        // Inserting without showing closes the parent, which also hides children that had rows
        // before.
        if (!show)
            parent->m_collapsed = true;
        if (GetCurIndex(parent) >= 0) {
            // Children of a collapsed parent are not shown.
            const int first = parent->m_listIndex;
            Renumber();
            RowsChanged(first);
        }
    }
    return node;
}

int CTreeGridModel::Expand(CTreeItem* node, int index)
{
    // The unchanged index tells the caller that nothing was opened; ExpandKey relies on this.
    if (!node || !node->m_collapsed || node->m_children.empty() || GetCurIndex(node) < 0)
        return index;
    node->m_collapsed = false;
    // With the children closed, exactly one row per child is added, so the result is the last
    // child's row: a node at row 2 with three children gives 5.
    for (auto& child : node->m_children)
        child->m_collapsed = true;
    Renumber();
    RowsChanged(node->m_listIndex);
    return node->m_listIndex + int(node->m_children.size());
}

void CTreeGridModel::Collapse(CTreeItem* node)
{
    if (!node || node->m_children.empty())
        return;
    // Every descendant closes as well, so that a later expansion shows only the children.
    std::vector<CTreeItem*> stack{node};
    while (!stack.empty()) {
        CTreeItem* n = stack.back();
        stack.pop_back();
        n->m_collapsed = true;
        for (auto& child : n->m_children)
            stack.push_back(child.get());
    }
    // A node hidden below a closed ancestor has the number -1; the repaint then starts at row 0.
    const int first = std::max(0, node->m_listIndex);
    Renumber();
    RowsChanged(first);
}

void CTreeGridModel::ExpandAll(CTreeItem* node)
{
    if (!node || GetCurIndex(node) < 0)
        return;
    std::vector<CTreeItem*> stack{node};
    while (!stack.empty()) {
        CTreeItem* n = stack.back();
        stack.pop_back();
        // Nodes without children keep their flag.
        if (!n->m_children.empty())
            n->m_collapsed = false;
        for (auto& child : n->m_children)
            stack.push_back(child.get());
    }
    Renumber();
    RowsChanged(node->m_listIndex);
}

void CTreeGridModel::DeleteItemAt(CTreeItem* node, int index)
{
    if (!node)
        return;
    auto& siblings = node->m_parent ? node->m_parent->m_children : m_roots;
    auto found = std::find_if(siblings.begin(), siblings.end(), [&](const auto& n) { return n.get() == node; });
    if (found == siblings.end())
        return;
    // Destroys the node with its whole subtree. The pointer must not be used after this, and
    // m_rows holds dangling pointers until Renumber has run.
    siblings.erase(found);
    Renumber();
    // The selection stays at the same position or moves to the last row: deleting row 4 of five
    // selects row 3. Index 0 clears it, and a negative index leaves what Renumber kept.
    if (index >= 1 && GetRowCount() > 0)
        m_selected = std::min(index, GetRowCount() - 1);
    else if (index == 0)
        m_selected = -1;
    RowsChanged(std::max(0, index));
}

void CTreeGridModel::DeleteAll()
{
    m_roots.clear();
    m_rows.clear();
    m_selected = -1;
    m_top = 0;
    RowsChanged(0);
}

bool CTreeGridModel::MoveRootItem(bool up)
{
    CTreeItem* node = GetSelectedNode();
    if (m_roots.size() < 2 || !node || node->m_parent)
        return false;
    auto at = std::find_if(m_roots.begin(), m_roots.end(), [&](const auto& n) { return n.get() == node; });
    if (at == m_roots.end()) {
        ReportProgramError(__LINE__);
        return false;
    }
    const size_t position = size_t(at - m_roots.begin());
    if (up ? position == 0 : position + 1 == m_roots.size())
        return false;
    const size_t other = up ? position - 1 : position + 1;
    // Closed roots take one row each, so the two end up on neighbouring rows. Both calls renumber
    // and can clamp m_selected, so the selection is taken from the node again after the swap.
    Collapse(m_roots[position].get());
    Collapse(m_roots[other].get());
    std::swap(m_roots[position], m_roots[other]);
    Renumber();
    m_selected = node->m_listIndex;
    RowsChanged(0);
    EnsureVisible(m_selected);
    return true;
}

// ---- selection

void CTreeGridModel::SelectRow(int row)
{
    const int before = m_selected;
    // A row out of range clears the selection.
    m_selected = row >= 0 && row < GetRowCount() ? row : -1;
    if (before != m_selected) {
        if (before >= 0)
            RowChanged(before);
        if (m_selected >= 0)
            RowChanged(m_selected);
    }
}

void CTreeGridModel::SetFocusColumn(int column)
{
    // Without columns the upper bound would be -1, below the lower one, which std::clamp does not
    // allow.
    if (GetColumnCount() > 0)
        m_focusColumn = std::clamp(column, 0, GetColumnCount() - 1);
}

void CTreeGridModel::SetTopRow(int row)
{
    // The same limit as in Renumber; the inner maximum keeps the bounds in order when the rows fit
    // on one page.
    const int top = std::clamp(row, 0, std::max(0, GetRowCount() - m_rowsPerPage));
    if (top == m_top)
        return;
    m_top = top;
    RowsChanged(0);
    Notify(5, nullptr, 0);
}

void CTreeGridModel::EnsureVisible(int row)
{
    if (row < 0)
        return;
    // Scrolls no further than needed: with top row 0 and 10 rows per page, row 12 gives top row 3.
    if (row < m_top)
        SetTopRow(row);
    else if (row >= m_top + m_rowsPerPage)
        SetTopRow(row - m_rowsPerPage + 1);
}

// ---- input

void CTreeGridModel::Toggle(CTreeItem* node)
{
    if (!node || node->m_children.empty())
        return;
    const int index = GetCurIndex(node);
    if (index < 0)
        return;
    if (node->m_collapsed) {
        if (!CanExpand(*node, index))
            return;
        // Expand returns the last child's row, which is scrolled into view once the hook has run.
        const int last = Expand(node, index);
        OnRowExpanded(*node, index);
        EnsureVisible(last);
    } else {
        if (!CanCollapse(*node))
            return;
        Collapse(node);
        OnRowCollapsed(*node);
    }
}

bool CTreeGridModel::OnKey(Key key)
{
    const int count = GetRowCount();
    CTreeItem* node = GetSelectedNode();
    auto moveTo = [&](int row) {
        // On an empty grid the clamp below would get an upper bound of -1.
        if (count == 0)
            return;
        SelectRow(std::clamp(row, 0, count - 1));
        EnsureVisible(m_selected);
    };
    switch (key) {
    case Key::Left:
        SetFocusColumn(m_focusColumn - 1);
        RowChanged(m_selected);
        return true;
    case Key::Right:
        SetFocusColumn(m_focusColumn + 1);
        RowChanged(m_selected);
        return true;
    case Key::Up:
        // Without a selection Up goes to row 0; Down gets there as well, because -1 + 1 is 0.
        moveTo(m_selected < 0 ? 0 : m_selected - 1);
        return true;
    case Key::Down:
        moveTo(m_selected + 1);
        return true;
    case Key::Home:
        moveTo(0);
        return true;
    case Key::End:
        moveTo(count - 1);
        return true;
    case Key::PageUp:
        moveTo(m_selected - m_rowsPerPage);
        return true;
    case Key::PageDown:
        moveTo(m_selected + m_rowsPerPage);
        return true;
    case Key::Enter:
        // Enter asks for an edit as F2 does, unless OnEnterKey takes it.
        if (OnEnterKey())
            return true;
        [[fallthrough]];
    case Key::F2: {
        const int column = EditableColumn(m_selected);
        if (column < 0)
            return false;
        m_edit = {m_selected, column, {}};
        return true;
    }
    case Key::Delete: {
        if (!node)
            return false;
        const int index = m_selected;
        // A refused deletion still uses up the key. After DeleteItemAt the node is gone, so
        // nothing here may touch it.
        if (CanDeleteRow(*node, index))
            DeleteItemAt(node, index);
        return true;
    }
    case Key::Space:
        if (!node)
            return false;
        node->Data().check = !node->Data().check;
        RowChanged(m_selected);
        return true;
    case Key::Add:
    case Key::Subtract:
    case Key::Multiply:
        // On a value grid's row without children these are the first character of a value ("-5").
        if (valueColumn >= 0 && node && !node->HasChildren())
            return false;
        return ExpandKey(key, node);
    }
    return false;
}

bool CTreeGridModel::ExpandKey(Key key, CTreeItem* node)
{
    switch (key) {
    case Key::Add:
        if (node && node->m_collapsed && node->HasChildren() && CanExpandByKey(*node, m_selected)) {
            const int index = m_selected;
            if (Expand(node, index) > index)
                OnRowExpanded(*node, index);
        }
        return node != nullptr;
    case Key::Subtract:
        // CanCollapse comes last because it sends a notification, which should go out only when
        // the other conditions already hold.
        if (node && !node->m_collapsed && node->HasChildren() && CanCollapseByKey(*node, m_selected) &&
            CanCollapse(*node)) {
            Collapse(node);
            OnRowCollapsed(*node);
        }
        return node != nullptr;
    case Key::Multiply:
        if (node && CanExpandAll(*node, m_selected))
            ExpandAll(node);
        return node != nullptr;
    default:
        return false;
    }
}

CTreeGridModel::EditRequest CTreeGridModel::TakeEditRequest()
{
    EditRequest request = m_edit;
    // Cleared on reading, so that one request opens one edit.
    m_edit = {};
    return request;
}

int CTreeGridModel::EditableColumn(int row) const
{
    const CTreeItem* node = GetNodeAt(row);
    if (!node)
        return -1;
    const auto editable = [&](int column) {
        // A node's readOnly flag locks its sub-item columns; column 0 depends on the column's own
        // flag alone.
        return !IsColumnReadOnly(column) && (column == 0 || !node->Data().readOnly);
    };
    if (editable(m_focusColumn))
        return m_focusColumn;
    // When the focus column is locked the edit goes to the value column, and -1 means that neither
    // can be edited.
    return valueColumn >= 0 && editable(valueColumn) ? valueColumn : -1;
}

bool CTreeGridModel::OnDoubleClick(int row, int column)
{
    CTreeItem* node = GetNodeAt(row);
    if (!node)
        return false;
    SelectRow(row);
    // Nodes with children toggle instead of being edited, and so does any node on a grid without a
    // value column. False means that no edit was requested.
    if (node->HasChildren() || valueColumn < 0) {
        Toggle(node);
        return false;
    }
    // The focus moves before the lookup, because EditableColumn tries the focus column first.
    if (column >= 0 && column < GetColumnCount())
        SetFocusColumn(column);
    const int edited = EditableColumn(row);
    if (edited < 0)
        return false;
    m_edit = {row, edited, {}};
    return true;
}

bool CTreeGridModel::OnTypedChar(wchar_t character)
{
    // Control characters such as Enter, Backspace and 0x7F must not start an edit.
    if (valueColumn < 0 || character < L' ' || character == 0x7F)
        return false;
    const int column = EditableColumn(m_selected);
    if (column < 0)
        return false;
    // The character travels in the request, so the first keystroke is not lost.
    m_edit = {m_selected, column, std::wstring(1, character)};
    return true;
}

void CTreeGridModel::OnCellClick(int row, int column)
{
    if (row < 0 || row >= GetRowCount())
        return;
    // Only a click on the cell that already has selection and focus asks for an edit; the first
    // click just moves there.
    if (row == m_selected && column == m_focusColumn) {
        const CTreeItem* node = GetNodeAt(row);
        if (IsColumnReadOnly(column) || node->Data().readOnly)
            return;
        m_edit = {row, column, {}};
        return;
    }
    SelectRow(row);
    SetFocusColumn(column);
    // SelectRow reports nothing when the row stays the same, but the focus column may have
    // changed.
    RowChanged(row);
}

void CTreeGridModel::EndEdit(int row, int column, const std::wstring* text)
{
    CTreeItem* node = GetNodeAt(row);
    // A null text leaves the cell as it was, and so does a row that no longer exists.
    if (!text || !node)
        return;
    // Stored before the notification, so a listener reads the new text.
    StoreEditedText(*node, column, *text);
    Notify(0, node, row);
    SelectRow(row);
}

// ---- default hooks

void CTreeGridModel::StoreEditedText(CTreeItem& node, int column, const std::wstring& text)
{
    // Column 0 is the node's own text; the sub-items start at column 1, so column 3 is sub-item 2.
    if (column == 0)
        node.Data().text = text;
    else
        node.Data().SetSubItemText(column - 1, text);
    RowChanged(node.m_listIndex);
}

bool CTreeGridModel::OnRowExpanded(CTreeItem& node, int index)
{
    Notify(3, &node, index);
    return true;
}

bool CTreeGridModel::CanCollapse(CTreeItem& node)
{
    int allow = 1;
    // The receiver refuses by writing 0 through this address, which is valid only during the call.
    Notify(4, &node, reinterpret_cast<std::intptr_t>(&allow));
    return allow != 0;
}

bool CTreeGridModel::OnRowCollapsed(CTreeItem& node)
{
    Notify(2, &node, 0);
    return true;
}

bool CTreeGridModel::CanDeleteRow(CTreeItem& node, int index)
{
    // The notification goes out even when askParentBeforeDelete is off; the answer is then
    // ignored.
    const std::intptr_t answer = Notify(1, &node, index);
    return !askParentBeforeDelete || answer != 0;
}

// The first argument is 0 after an edit, 1 before a deletion, 2 after a collapse, 3 after an
// expansion, 4 before a collapse and 5 after scrolling. The 0 returned here refuses deletions when
// askParentBeforeDelete is set.
std::intptr_t CTreeGridModel::Notify(int, CTreeItem*, std::intptr_t)
{
    return 0;
}

void CTreeGridModel::RowsChanged(int) {}

// The row can be -1, since the Left and Right keys report m_selected even without a selection.
void CTreeGridModel::RowChanged(int) {}

void CTreeGridModel::ReportProgramError(int line)
{
    ProgramError("SuperGridCtrl", line);
}

// Skips a number base prefix: "16#FF" gives 3, "2#101" gives 2 and "42" gives 0.
int EditSelectionStart(const std::wstring& text)
{
    if (text.starts_with(L"16#"))
        return 3;
    if (text.starts_with(L"2#") || text.starts_with(L"8#"))
        return 2;
    return 0;
}
