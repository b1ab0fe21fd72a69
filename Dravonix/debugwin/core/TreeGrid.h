#pragma once
// The tree grid without a window: rows that form a tree (CTreeItem nodes holding CItemInfo row data), the rows
// of expanded branches numbered in display order, selection and focus column, and the owner's notifications.
// CSuperGridCtrl (Dravonix/debugwin/gui) is a window over this model; the watch list, the trigger lists and the
// HMI designer's grids use it. Everything runs on the user-interface thread.
//
// A node is shown (has a row index) exactly when all its ancestors are expanded; nodes start collapsed.
// Notifications go to Notify with the offset from the owner's notification base:
//   0 a cell edit was confirmed (node, row)       1 the Delete key asks to delete (node, row; answer)
//   2 a node collapsed (node, 0)                  3 a node expanded (node, row before expansion)
//   4 a node is about to collapse (node, pointer to a veto flag, 1 on entry)
//   5 the list scrolled (0, 0)
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/Gdi.h"

inline constexpr qe::COLORREF kNoColor = 0xFFFFFFFF;

// The data of one row.
struct CItemInfo {
    enum CONTROLTYPE { edit = 0, combobox = 1 };

    int userValue = 0; // free for the owner
    std::map<int, CONTROLTYPE> controlTypes;         // by sub-item column
    std::map<int, qe::COLORREF> cellColors;              // by sub-item column
    std::map<int, std::vector<std::wstring>> lists;  // choice lists by sub-item column
    std::wstring text;                               // column 0
    std::vector<std::wstring> subItems;              // sub-item i is column i + 1
    bool check = false;
    int image = -1;
    qe::COLORREF rowColor = kNoColor;
    bool readOnly = false;

    // Empty past the end.
    const std::wstring& GetSubItem(int index) const;
    void SetSubItemText(int index, const std::wstring& text);
    // Column 0 is the text, column c the sub-item c - 1.
    const std::wstring& ColumnText(int column) const { return column == 0 ? text : GetSubItem(column - 1); }
};

class CTreeItem {
public:
    CTreeItem(CTreeItem* parent, std::unique_ptr<CItemInfo> data);
    CTreeItem* GetParent() const { return m_parent; }
    const std::vector<std::unique_ptr<CTreeItem>>& Children() const { return m_children; }
    bool HasChildren() const { return !m_children.empty(); }
    CItemInfo& Data() { return *m_data; }
    const CItemInfo& Data() const { return *m_data; }
    bool IsCollapsed() const { return m_collapsed; }
    int GetListIndex() const { return m_listIndex; }
    bool IsShown() const { return m_listIndex >= 0; }
    int GetLevel() const { return m_level; }

private:
    friend class CTreeGridModel;
    CTreeItem* m_parent;
    std::unique_ptr<CItemInfo> m_data;
    std::vector<std::unique_ptr<CTreeItem>> m_children;
    bool m_collapsed = true;
    int m_listIndex = -1;
    int m_level = 1;
};

// A column as the owner inserts it.
struct GridColumn {
    std::wstring header;
    int width = 100;
    bool readOnly = true;
    enum class Align { Left, Right, Center } align = Align::Left;
};

class CTreeGridModel {
public:
    enum class Key { Left, Right, Enter, Delete, Space, Add, Subtract, Multiply, Up, Down, Home, End, PageUp, PageDown, F2 };

    CTreeGridModel() = default;
    virtual ~CTreeGridModel();
    CTreeGridModel(const CTreeGridModel&) = delete;
    CTreeGridModel& operator=(const CTreeGridModel&) = delete;

    // ---- flags
    bool askParentBeforeDelete = false;
    bool clearSelectionOnFocusLoss = false;
    bool dragEnabled = false;
    // The column that Enter, F2, typing and a double click on a row without children edit when the focus column
    // cannot be edited (the watch list's values); -1: only the focus column.
    int valueColumn = -1;

    // ---- columns
    void InsertColumn(const GridColumn& column) { m_columns.push_back(column); }
    const std::vector<GridColumn>& Columns() const { return m_columns; }
    std::vector<GridColumn>& Columns() { return m_columns; }
    int GetColumnCount() const { return int(m_columns.size()); }
    bool IsColumnReadOnly(int column) const;

    // ---- nodes
    // A new root at the end (an empty row data when none is given); answers the node.
    CTreeItem* InsertRootItem(std::unique_ptr<CItemInfo> data);
    // A child at the end of the parent's children; shown at once only with `show` (the parent must be shown
    // and expanded for that), otherwise the parent is marked collapsed. Null without a parent.
    CTreeItem* InsertItem(CTreeItem* parent, std::unique_ptr<CItemInfo> data, bool show);
    // The node's row counted in display order; -1 when it is not shown.
    int GetCurIndex(const CTreeItem* node) const;
    // Shows the children of a collapsed node below it; answers the index of the last row inserted (the node's
    // own when nothing was inserted).
    int Expand(CTreeItem* node, int index);
    // Hides every shown descendant of a node.
    void Collapse(CTreeItem* node);
    // Expands the node and all its descendants.
    void ExpandAll(CTreeItem* node);
    // Removes the node with its subtree; when index >= 1 the row now at index (or the one above) is selected.
    void DeleteItemAt(CTreeItem* node, int index);
    void DeleteAll();
    // Moves the selected root one place among the roots; false when nothing moved.
    bool MoveRootItem(bool up);

    const std::vector<std::unique_ptr<CTreeItem>>& Roots() const { return m_roots; }
    int GetRowCount() const { return int(m_rows.size()); }
    CTreeItem* GetNodeAt(int row) const { return row >= 0 && row < GetRowCount() ? m_rows[size_t(row)] : nullptr; }
    // Every node, shown or not, depth first.
    int CountAllNodes() const;

    // ---- selection and focus
    int GetSelectedRow() const { return m_selected; }
    CTreeItem* GetSelectedNode() const { return GetNodeAt(m_selected); }
    void SelectRow(int row);
    int GetFocusColumn() const { return m_focusColumn; }
    void SetFocusColumn(int column);
    int GetTopRow() const { return m_top; }
    // Scrolls so that the row is the first visible; sends the scroll notification when the top changed.
    void SetTopRow(int row);
    int GetRowsPerPage() const { return m_rowsPerPage; }
    void SetRowsPerPage(int rows) { m_rowsPerPage = rows < 1 ? 1 : rows; }
    // Scrolls the least so that the row is visible.
    void EnsureVisible(int row);

    // ---- user input (what the window's handlers call)
    // Toggles the node's expansion as the mouse and the keyboard do (the owner's veto asked first).
    void Toggle(CTreeItem* node);
    // Answers whether the key was used; an edit the key starts is given by EditRequest afterwards.
    bool OnKey(Key key);
    // The cell edit the last key or click asked for: row and column, -1 when none; a typed character starts
    // the edit with the cell's text replaced by it (`typed`).
    struct EditRequest {
        int row = -1;
        int column = -1;
        std::wstring typed;
    };
    EditRequest TakeEditRequest();
    // A cell clicked: on the selected row's focus column this starts an edit, otherwise the row is selected
    // and the column becomes the focus column. Virtual: a grid with combo-box cells opens them here.
    virtual void OnCellClick(int row, int column);
    // A double click: on a row without children it edits the row's editable cell (true); otherwise the node
    // is toggled (false).
    bool OnDoubleClick(int row, int column);
    // A printable character typed on the selected row: true when it starts an edit of the row's editable
    // cell with the character as its text.
    bool OnTypedChar(wchar_t character);
    // The cell Enter, F2 and typing edit on a row: the focus column when it can be edited, else the value
    // column when that can; -1 when neither.
    int EditableColumn(int row) const;
    // The in-place edit ended: with a text (not cancelled) the row data and the owner are told.
    void EndEdit(int row, int column, const std::wstring* text);

    // ---- hooks (the slot table of the control)
    virtual std::unique_ptr<CItemInfo> CopyItemData(const CItemInfo&) { return nullptr; }
    virtual int GetRowImage(const CTreeItem& node) const { return node.Data().image; }
    virtual void StoreEditedText(CTreeItem& node, int column, const std::wstring& text);
    virtual bool CanExpand(CTreeItem&, int) { return true; }
    virtual bool OnRowExpanded(CTreeItem& node, int index);
    virtual bool CanCollapse(CTreeItem& node);
    virtual bool OnRowCollapsed(CTreeItem& node);
    virtual bool CanDeleteRow(CTreeItem& node, int index);
    virtual bool CanExpandAll(CTreeItem&, int) { return true; }
    virtual bool CanCollapseByKey(CTreeItem&, int) { return true; }
    virtual bool CanExpandByKey(CTreeItem&, int) { return true; }
    virtual bool OnEnterKey() { return false; }

protected:
    // The owner's notification (offset from its base, see the file's head); answers the owner's result.
    virtual std::intptr_t Notify(int offset, CTreeItem* node, std::intptr_t value);
    // The rows from `first` on changed (inserted, removed, renumbered): the window repaints and resizes.
    virtual void RowsChanged(int first);
    // One row's cells changed.
    virtual void RowChanged(int row);
    // A broken invariant: the program-error call with the source name.
    virtual void ReportProgramError(int line);

private:
    // + - * on the selected node.
    bool ExpandKey(Key key, CTreeItem* node);
    void Renumber();
    void AppendShown(CTreeItem* node);
    void MarkHidden(CTreeItem* node);
    int RowOfNode(const CTreeItem* node) const;

    std::vector<GridColumn> m_columns;
    std::vector<std::unique_ptr<CTreeItem>> m_roots;
    std::vector<CTreeItem*> m_rows;
    int m_selected = -1;
    int m_focusColumn = 0;
    int m_top = 0;
    int m_rowsPerPage = 50;
    EditRequest m_edit;
};

// Where the edit of a cell starts its selection: after a number base prefix ("2#", "8#": 2; "16#": 3), else 0.
int EditSelectionStart(const std::wstring& text);
