#pragma once
// CEditGrid: the table control of the editors, a wxGrid over a virtual table that reads every shown cell
// through the document's CEditGridDataIntf and writes every edit through it. Rows taken and given are
// document rows (the view may be sorted); the grid keeps its own row count, which the view adjusts with
// InsertRows and DeleteRows.
//
// Editing starts only by typing a character, F2 or EditMode(1, 0); Enter, moving away, EditMode(0, 0) or
// StoreEditData commit a changed value through one setter call (an unchanged value writes nothing), Escape
// cancels. A refused value closes the editor and the cell shows the document's value again.
#include <memory>
#include <string>
#include <vector>

#include <wx/grid.h>

#include "QeCellGrid/GridModel.h"

class wxWindow;

namespace qe::cellgrid {
class GridTable;
class GridWindow;
} // namespace qe::cellgrid

class CEditGrid {
public:
    explicit CEditGrid(bool owner = false);
    ~CEditGrid();
    CEditGrid(const CEditGrid&) = delete;
    CEditGrid& operator=(const CEditGrid&) = delete;

    void SetViewIntf(CEditGridViewIntf* view) { m_view = view; }
    CEditGridViewIntf* GetViewIntf() const { return m_view; }
    void SetCols(const EG_COLUMN* cols, int count);
    void AddColumn(int width, int maxChars, int flagA, int flagB, EG_TYC type, unsigned captionId,
                   const wchar_t* caption);
    void RemoveColumn(int index);
    void AddHeader();
    void AddMargin(int width, const std::wstring& caption = L"");
    bool Create(CEditGridDataIntf* data, wxWindow* parent);

    void InsertRows(int n);
    void DeleteRows(int n);
    void ResetContent();
    int GetNumRows() const { return m_model.GetNumRows(); }

    void EnableSelection(bool on);
    void EnableMultiSelection(bool on) { m_multiSelection = on; }
    void Size(int width, int height);
    // Scrolls so that this row is the first visible one.
    void MoveRows(int firstVisibleRow);
    int GetVisibleRows() const;
    // Cursor to a document row and column.
    void Move(int row, int col, int = 0, int = 0);
    // Reads a document row (or every row, -1) again and redraws.
    void Update(int row, int col, bool = true, bool = true);

    void EditMode(bool on, int = 0);
    bool GetEditMode() const;
    bool IsEditing() const { return GetEditMode(); }
    void StoreEditData();

    // Document row of the cursor, -1 when none.
    int SelectedRow() const;
    int SelectedCol() const;
    // Document row shown at a view position.
    int GetRealRow(int viewRow) const { return m_model.DocRow(viewRow); }
    // Windows virtual-key number; 1 when the grid used it.
    int ProcessKey(int virtualKey);
    // The grid or one of its parts (the open cell editor).
    bool IsWndChild(const wxWindow* window) const;

    // Clipboard commands inside the open cell editor (the desktop sees them through the clipboard bridge).
    bool CopyEditData();
    bool CutEditData();
    bool PasteEditData();

    // The columns with their current widths (a hidden column has width 0).
    std::vector<EG_COLUMN> GetColDefs(bool currentWidths = true) const;
    void SortByColumn(int col, bool descending, void* = nullptr);

    // The panes' dark look (background 0x302D2D, text 0xC8C8C8).
    void SetDark(bool dark);
    bool IsDark() const { return m_dark; }
    // Face and size in tenths of a point.
    void SetFont(const std::wstring& face, int tenthsOfPoint);

    wxGrid* GetWindow() const;
    CEditGridDataIntf* GetDataIntf() const { return m_model.Data(); }
    const qe::cellgrid::GridModel& Model() const { return m_model; }

private:
    friend class qe::cellgrid::GridTable;
    friend class qe::cellgrid::GridWindow;
    void SyncColumns();
    // Closes an open editor without writing.
    void CancelEditor();
    void SyncSelection();
    void ApplyLook();

    qe::cellgrid::GridModel m_model;
    CEditGridViewIntf* m_view = nullptr;
    qe::cellgrid::GridWindow* m_grid = nullptr;
    qe::cellgrid::GridTable* m_table = nullptr;
    bool m_header = false;
    int m_marginWidth = 0;
    std::wstring m_marginCaption;
    bool m_multiSelection = false;
    bool m_selectionEnabled = true;
    bool m_dark = false;
    wxFont m_font;
};
