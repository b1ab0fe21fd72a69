#pragma once
// The grid's behaviour without a toolkit: columns and captions, the map from view rows to document rows,
// the row selection, the commit of an edit, sorting and the key table. The wx control (gui/) draws what
// this model answers and hands user actions to it. Rows the model takes and gives through its document
// side are document rows; view rows are the positions on screen.
//
// Row map choices: the map is the identity until SortByColumn; InsertRows appends the new document rows at
// the view's end (a sorted view stays sorted above them); DeleteRows and ResetContent drop the map.
#include <string>
#include <vector>

#include "QeCellGrid/EditGridIntf.h"

namespace qe::cellgrid {
// Case-insensitive, runs of digits by their number; 0 for texts equal but for case (a stable sort keeps them).
int CompareNatural(const std::wstring& a, const std::wstring& b);

// How a virtual key acts on the grid.
enum class KeyAction {
    None,     // not the grid's: the view may use it
    Navigate, // arrows, pages, Home, End
    Tab,
    StartEdit, // F2
    Commit,    // Enter
    Cancel,    // Escape
    Type,      // a printable character: starts editing with it
    Editor,    // handled by the open cell editor
};
KeyAction ClassifyKey(int virtualKey, bool editing);

enum ClickMods { kClickPlain = 0, kClickCtrl = 1, kClickShift = 2 };

class GridModel {
public:
    // Columns.
    void SetCols(const EG_COLUMN* cols, int count);
    void AddColumn(const EG_COLUMN& col);
    bool RemoveColumn(int index);
    int GetColCount() const { return static_cast<int>(m_cols.size()); }
    const EG_COLUMN& Column(int col) const { return m_cols[static_cast<size_t>(col)]; }
    void SetColWidth(int col, int width);
    // The caption: the string resource translated by the dictionary, else the default caption.
    std::wstring Caption(int col) const;

    void SetData(CEditGridDataIntf* data) { m_data = data; }
    CEditGridDataIntf* Data() const { return m_data; }

    // Rows.
    int GetNumRows() const { return m_rows; }
    void InsertRows(int n);
    void DeleteRows(int n);
    void ResetContent();
    int DocRow(int viewRow) const;
    int ViewRow(int docRow) const;
    bool IsSorted() const { return !m_map.empty(); }
    // Stable sort by the shown text; the selection and the cursor keep their document rows.
    void SortByColumn(int col, bool descending);

    // Cells by view row.
    EG_TYC CellType(int viewRow, int col) const;
    std::wstring CellText(int viewRow, int col) const;
    std::wstring MarginText(int viewRow) const;
    bool CanEdit(int viewRow, int col) const;

    // Selection, by view row; the data interface's list is refilled after each change.
    void Click(int viewRow, int mods);
    void SelectOnly(int viewRow);
    void ClearSelection();
    bool IsSelected(int viewRow) const;
    // Document rows in selection order.
    const std::vector<int>& SelectedDocRows() const { return m_selected; }

    // Cursor, by view row; -1 when none.
    void SetCursor(int viewRow, int col);
    int CursorViewRow() const;
    int CursorCol() const { return m_cursorCol; }
    // Document row of the cursor, -1 when none.
    int SelectedRow() const { return m_cursorDoc; }

    // Editing. BeginEdit refuses type-4 cells and cells the document does not allow.
    bool BeginEdit(int viewRow, int col);
    bool IsEditing() const { return m_editing; }
    int EditViewRow() const { return ViewRow(m_editDoc); }
    int EditCol() const { return m_editCol; }
    // Close the editor with its value through exactly one setter call: the text for text cells, the
    // list index for choice cells. Answers the setter's answer; 0 also when nothing was open. The edit is
    // closed before the setter runs, so a commit raised again while the document answers (focus moving to
    // a message box) finds nothing to write.
    int CommitText(const std::wstring& text);
    int CommitIndex(int index);
    void CancelEdit() { m_editing = false; }

private:
    void PublishSelection();

    std::vector<EG_COLUMN> m_cols;
    std::vector<std::wstring> m_captions; // default captions, owned
    CEditGridDataIntf* m_data = nullptr;
    int m_rows = 0;
    std::vector<int> m_map;      // view -> document; empty: identity
    std::vector<int> m_selected; // document rows in selection order
    int m_anchorDoc = -1;
    int m_cursorDoc = -1;
    int m_cursorCol = -1;
    bool m_editing = false;
    int m_editDoc = -1;
    int m_editCol = -1;
};
} // namespace qe::cellgrid
