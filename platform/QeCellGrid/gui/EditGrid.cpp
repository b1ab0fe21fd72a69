/*
 * Joins the grid model to a wxGrid window. GridTable answers wxGrid's questions from the model,
 * GridWindow turns wxGrid's events into model calls and view callbacks, and CEditGrid is the outer
 * interface that keeps wxGrid's row and column counts, highlight and cursor in step with the
 * model. wxGrid counts in view rows, while the document and the view callbacks get document rows.
 * An editor opens when OnEditorShown finds permission in m_startAllowed and the model agrees; its
 * text returns through OnCellChanging, which commits it. Row changes go to the model first and
 * then to wxGrid as a table message.
 */
#include "QeCellGrid/gui/EditGrid.h"

#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/renderer.h>
#include <wx/textentry.h>

#include "os/Clipboard.h"
#include "os/gui/ClipboardBridge.h"
#include "os/gui/Keys.h"

using qe::cellgrid::GridModel;

namespace qe::cellgrid {
namespace {
constexpr int kButtonWidth = 18;
constexpr COLORREF kDarkBack = 0x302D2D, kDarkText = 0xC8C8C8;

// A COLORREF keeps red in its lowest byte, so kDarkBack 0x302D2D comes out as red 0x2D, green
// 0x2D, blue 0x30.
wxColour ToWx(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

bool HasButton(EG_TYC type)
{
    return type == EG_TYC_TEXTBTN || type == EG_TYC_BTN;
}

// Text with a "..." push button at the right edge.
class ButtonRenderer : public wxGridCellStringRenderer {
public:
    void Draw(wxGrid& grid, wxGridCellAttr& attr, wxDC& dc, const wxRect& rect, int row, int col,
              bool selected) override
    {
        wxRect text = rect;
        text.width = std::max(0, rect.width - kButtonWidth);
        wxGridCellStringRenderer::Draw(grid, attr, dc, text, row, col, selected);
        // For a cell covering x 0 to 99 the text gets 0 to 81 and the button starts at 99 - 18 + 1
        // = 82. OnCellClick tests the same strip, so the two must change together.
        wxRect button(rect.GetRight() - kButtonWidth + 1, rect.y, kButtonWidth, rect.height);
        wxRendererNative::Get().DrawPushButton(&grid, dc, button, 0);
        dc.SetTextForeground(*wxBLACK);
        dc.DrawLabel("...", button, wxALIGN_CENTER);
    }
    wxGridCellRenderer* Clone() const override { return new ButtonRenderer; }
};

// A choice list whose items come from the document for the edited cell.
class ChoiceEditor : public wxGridCellChoiceEditor {
public:
    ChoiceEditor(GridModel& model, bool allowOthers) : wxGridCellChoiceEditor(0, nullptr, allowOthers), m_model(model)
    {}
    void BeginEdit(int row, int col, wxGrid* grid) override
    {
        // One editor serves a whole column and rows may have different lists, so it is refilled at
        // each opening. This comes before the base call, which looks up the cell's current text
        // among the items. Data() is not null here, because a cell gets an editor only when
        // CanEdit found a data interface.
        Combo()->Clear();
        if (const CEnum* list = m_model.Data()->GetEnum(m_model.DocRow(row), col))
            for (const CEnumElem& e : list->GetElems())
                Combo()->Append(e.str);
        wxGridCellChoiceEditor::BeginEdit(row, col, grid);
    }
    wxGridCellEditor* Clone() const override { return new ChoiceEditor(m_model, m_allowOthers); }

private:
    GridModel& m_model;
};

// wxGridCellAttr takes over one reference to the renderer or editor it is given. The extra count
// preserves the table's own reference, so the shared object survives the attribute's release.
template <class T> T* Shared(T* object)
{
    object->IncRef();
    return object;
}
} // namespace

// Answers the grid from the model; writes go through the cell-changing event, never through SetValue.
class GridTable : public wxGridTableBase {
public:
    explicit GridTable(CEditGrid& owner) : m_owner(owner)
    {
        m_text = new wxGridCellTextEditor;
        m_button = new ButtonRenderer;
    }
    ~GridTable() override
    {
        // The table holds one reference to each object and attributes may hold more, so these are
        // released, not deleted. The lists can have null slots for columns that did not ask for
        // such an editor.
        m_text->DecRef();
        m_button->DecRef();
        for (auto* list : {&m_editors, &m_limited})
            for (wxGridCellEditor* e : *list)
                if (e)
                    e->DecRef();
    }

    int GetNumberRows() override { return m_owner.m_model.GetNumRows(); }
    int GetNumberCols() override { return m_owner.m_model.GetColCount(); }
    wxString GetValue(int row, int col) override { return m_owner.m_model.CellText(row, col); }
    // wxGrid calls this after an accepted change. OnCellChanging has written the value by then, so
    // storing it here would write it twice.
    void SetValue(int, int, const wxString&) override {}
    wxString GetColLabelValue(int col) override { return m_owner.m_model.Caption(col); }
    wxString GetRowLabelValue(int row) override { return m_owner.m_model.MarginText(row); }
    wxString GetCornerLabelValue() const override { return m_owner.m_marginCaption; }
    bool CanHaveAttributes() override { return true; }

    wxGridCellAttr* GetAttr(int row, int col, wxGridCellAttr::wxAttrKind) override
    {
        GridModel& model = m_owner.m_model;
        if (row < 0 || col < 0 || col >= model.GetColCount())
            return nullptr;
        auto* attr = new wxGridCellAttr;
        const EG_TYC type = model.CellType(row, col);
        const bool editable = model.CanEdit(row, col);
        attr->SetReadOnly(!editable);
        attr->SetOverflow(false); // a text stays in its cell: no reads of the neighbours to lay it out
        // CanEdit refuses EG_TYC_BTN cells, so they are let in by type and then depend on
        // AllowsButton, which asks the document directly.
        if (HasButton(type) && (editable || type == EG_TYC_BTN) && AllowsButton(row, col))
            attr->SetRenderer(Shared(m_button));
        if (editable)
            attr->SetEditor(EditorFor(col, type));
        COLORREF colour = 0;
        if (m_owner.m_view && m_owner.m_view->GetCellTextColor(model.DocRow(row), col, colour))
            attr->SetTextColour(ToWx(colour));
        return attr;
    }

    // A button cell shows its button when the document lets the cell change.
    bool AllowsButton(int row, int col)
    {
        GridModel& model = m_owner.m_model;
        return model.Data() && model.Data()->AllowEdit(model.DocRow(row), col) != 0;
    }

private:
    // Plain text cells share one editor, text with a limit has one per column, and choice cells
    // have one per column in a list of their own. The two lists are apart because an
    // EG_TYC_PERCELL_KIND column can need both kinds in different rows.
    wxGridCellEditor* EditorFor(int col, EG_TYC type)
    {
        if (type != EG_TYC_ENUM && type != EG_TYC_SUGGEST) {
            const int maxChars = m_owner.m_model.Column(col).maxChars;
            if (maxChars <= 0)
                return Shared(m_text);
            if (m_limited.size() <= size_t(col))
                m_limited.resize(size_t(col) + 1, nullptr);
            if (!m_limited[size_t(col)])
                m_limited[size_t(col)] = new wxGridCellTextEditor(size_t(maxChars));
            return Shared(m_limited[size_t(col)]);
        }
        if (m_editors.size() <= size_t(col))
            m_editors.resize(size_t(col) + 1, nullptr);
        // Taken after the resize, which may move the storage; being a reference, it puts the new
        // editor into the slot.
        wxGridCellEditor*& editor = m_editors[size_t(col)];
        if (!editor)
            editor = new ChoiceEditor(m_owner.m_model, type == EG_TYC_SUGGEST);
        return Shared(editor);
    }

    CEditGrid& m_owner;
    wxGridCellTextEditor* m_text;
    ButtonRenderer* m_button;
    std::vector<wxGridCellEditor*> m_editors;
    std::vector<wxGridCellEditor*> m_limited;
};

// The wxGrid: routes its events to the model and the view.
class GridWindow : public wxGrid {
public:
    GridWindow(CEditGrid& owner, wxWindow* parent) : wxGrid(parent, wxID_ANY), m_owner(owner)
    {
        Bind(wxEVT_GRID_EDITOR_SHOWN, &GridWindow::OnEditorShown, this);
        Bind(wxEVT_GRID_EDITOR_HIDDEN, &GridWindow::OnEditorHidden, this);
        Bind(wxEVT_GRID_CELL_CHANGING, &GridWindow::OnCellChanging, this);
        Bind(wxEVT_GRID_CELL_LEFT_CLICK, &GridWindow::OnCellClick, this);
        Bind(wxEVT_GRID_CELL_LEFT_DCLICK, &GridWindow::OnCellDblClick, this);
        Bind(wxEVT_GRID_CELL_RIGHT_CLICK, &GridWindow::OnCellRightClick, this);
        Bind(wxEVT_GRID_LABEL_LEFT_CLICK, &GridWindow::OnLabelClick, this);
        Bind(wxEVT_GRID_SELECT_CELL, &GridWindow::OnSelectCell, this);
        Bind(wxEVT_GRID_COL_SIZE, &GridWindow::OnColSize, this);
        Bind(wxEVT_KEY_DOWN, &GridWindow::OnKeyDown, this);
        // The row labels are a window of their own and mouse events do not travel to the parent,
        // so the drag handlers are bound there. A second quick press arrives as a double click and
        // must count as a press too.
        GetGridRowLabelWindow()->Bind(wxEVT_LEFT_DOWN, &GridWindow::OnMarginDown, this);
        GetGridRowLabelWindow()->Bind(wxEVT_LEFT_DCLICK, &GridWindow::OnMarginDown, this);
        GetGridRowLabelWindow()->Bind(wxEVT_MOTION, &GridWindow::OnMarginMotion, this);
        GetGridRowLabelWindow()->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& e) {
            m_dragFrom = wxDefaultPosition;
            e.Skip();
        });
    }

    // Editing may start only through these; set just before wxGrid opens the editor.
    bool m_startAllowed = false;

    // Moves the cursor without moving the selection with it (clicks select in their own way).
    void SetCursorQuietly(int row, int col)
    {
        // SetGridCursor raises the select-cell event before it returns, and OnSelectCell reads
        // this flag to leave the selection alone.
        m_inClick = true;
        SetGridCursor(row, col);
        m_inClick = false;
    }

    // Forgets the attributes wxGrid keeps of the last cell it asked about (editability, colours).
    void Reread() { ClearAttrCache(); }

private:
    GridModel& Model() { return m_owner.m_model; }
    CEditGridViewIntf* View() { return m_owner.m_view; }

    void OnEditorShown(wxGridEvent& e)
    {
        // The permission is used up by one opening, so an editor that wxGrid later opens on its
        // own is vetoed. The model is asked second and may still refuse the cell; the view hears
        // of edit mode only when both agree.
        const bool allowed = m_startAllowed;
        m_startAllowed = false;
        if (!allowed || !Model().BeginEdit(e.GetRow(), e.GetCol())) {
            e.Veto();
            return;
        }
        if (View())
            View()->OnEditModeChanged(1);
    }

    void OnEditorHidden(wxGridEvent& e)
    {
        Model().CancelEdit();
        if (View())
            View()->OnEditModeChanged(0);
        e.Skip();
    }

    // Takes the text of the closed editor to the document through one commit. wxGrid sends the
    // hidden event first and OnEditorHidden ends the model's edit, so the edit is opened again for
    // this cell, which repeats the permission check.
    void OnCellChanging(wxGridEvent& e)
    {
        const int row = e.GetRow(), col = e.GetCol();
        // wxGrid disables the editor before it asks, so this runs once per edit even when the document
        // opens a message box that takes the focus.
        if (!Model().IsEditing() && !Model().BeginEdit(row, col)) {
            e.Veto();
            return;
        }
        int accepted = 0;
        if (Model().CellType(row, col) == EG_TYC_ENUM) {
            // The editor yields text but the document wants an index, so the text is looked up in
            // the cell's list. A text that is not there writes nothing and leaves accepted at 0,
            // which ends in a veto.
            const CEnum* list = Model().Data()->GetEnum(Model().DocRow(row), col);
            const int index = list ? list->FindString(e.GetString().ToStdWstring()) : -1;
            if (index >= 0)
                accepted = Model().CommitIndex(index);
            else
                Model().CancelEdit();
        } else {
            accepted = Model().CommitText(e.GetString().ToStdWstring());
        }
        if (!accepted)
            e.Veto();
        // The repaint waits until wxGrid is done with the event, and takes the whole row because a
        // write may change other cells shown in it.
        CallAfter([this, row] { RefreshBlock(row, 0, row, std::max(0, GetNumberCols() - 1)); });
    }

    int ModsOf(const wxMouseEvent& e) const
    {
        if (!m_owner.m_multiSelection)
            return kClickPlain;
        return (e.ControlDown() ? kClickCtrl : 0) | (e.ShiftDown() ? kClickShift : 0);
    }

    void Select(int row, int mods)
    {
        // The model goes first, since SyncSelection paints from it and the view may ask for the
        // new selection in its callback.
        Model().Click(row, mods);
        m_owner.SyncSelection();
        if (View())
            View()->OnSelectionChanged(Model().DocRow(row));
    }

    void OnCellClick(wxGridEvent& e)
    {
        const int row = e.GetRow(), col = e.GetCol();
        if (View())
            View()->OnGridClicked();
        // Ctrl and Shift together give 3, which Click treats as Shift; without multi-selection the
        // value is 0, a plain click.
        const int mods =
            (m_owner.m_multiSelection ? ((e.ControlDown() ? kClickCtrl : 0) | (e.ShiftDown() ? kClickShift : 0)) : 0);
        // Closing the editor commits its text before the click changes cursor and selection.
        // Clearing the flag drops a permission left by an earlier key.
        m_startAllowed = false;
        if (IsCellEditControlEnabled())
            DisableCellEditControl();
        SetCursorQuietly(row, col);
        Select(row, mods);
        // The cell button.
        const EG_TYC type = Model().CellType(row, col);
        const wxRect cell = CellToRect(row, col);
        // CellToRect works in unscrolled coordinates, so the mouse point is converted before the
        // two are compared. With a cell ending at x = 99 the test passes from 82 on.
        const wxPoint at = CalcUnscrolledPosition(e.GetPosition());
        if (HasButton(type) && at.x > cell.GetRight() - kButtonWidth && m_owner.m_table->AllowsButton(row, col) &&
            View() && View()->OnCellButton(Model().DocRow(row), col))
            RefreshBlock(row, 0, row, std::max(0, GetNumberCols() - 1));
        // Not skipped: wxGrid would open the editor on a second click of the current cell.
    }

    void OnCellDblClick(wxGridEvent& e)
    {
        if (View())
            View()->OnCellDblClick(Model().DocRow(e.GetRow()), e.GetCol());
    }

    void OnCellRightClick(wxGridEvent& e)
    {
        const int row = e.GetRow(), col = e.GetCol();
        SetCursorQuietly(row, col);
        // A right click inside the selection keeps it, so a menu can apply to several rows;
        // outside it the clicked row becomes the selection.
        if (!Model().IsSelected(row))
            Select(row, kClickPlain);
        if (View()) {
            View()->OnCellRightClick(Model().DocRow(row), col);
            const wxPoint screen = wxGetMousePosition();
            View()->OnContextMenu(screen.x, screen.y);
        }
    }

    void OnLabelClick(wxGridEvent& e)
    {
        // Labels report -1 for the axis they lack: a column header has row -1, a row label has
        // column -1, and the corner has both and does nothing here.
        if (e.GetRow() < 0 && e.GetCol() >= 0) {
            if (View())
                View()->OnHeaderClick(e.GetCol());
            return;
        }
        if (e.GetRow() >= 0) {
            const int mods =
                m_owner.m_multiSelection ? ((e.ControlDown() ? kClickCtrl : 0) | (e.ShiftDown() ? kClickShift : 0)) : 0;
            SetCursorQuietly(e.GetRow(), std::max(0, GetGridCursorCol()));
            Select(e.GetRow(), mods);
        }
    }

    // During this event GetGridCursorRow still gives the old row, which the comparison relies on.
    // The selection is posted, so it runs after wxGrid has finished moving; the row may have been
    // deleted by then, hence the check inside. The view therefore hears OnCursorRowChanged before
    // OnSelectionChanged.
    void OnSelectCell(wxGridEvent& e)
    {
        // The first cursor of a new grid selects nothing.
        const bool rowChanged = GetGridCursorRow() >= 0 && e.GetRow() != GetGridCursorRow();
        Model().SetCursor(e.GetRow(), e.GetCol());
        // The keyboard moves the selection with the cursor; clicks select in their own way.
        if (!m_inClick && rowChanged && m_owner.m_selectionEnabled)
            CallAfter([this, row = e.GetRow()] {
                if (row < Model().GetNumRows())
                    Select(row, kClickPlain);
            });
        if (View())
            View()->OnCursorRowChanged(Model().DocRow(e.GetRow()));
        e.Skip();
    }

    void OnColSize(wxGridSizeEvent& e)
    {
        const int col = e.GetRowOrCol();
        // Stored in the model because SyncColumns sets the widths from there; otherwise the next
        // column change would undo the user's resize.
        Model().SetColWidth(col, GetColSize(col));
        if (View())
            View()->OnColumnResized(col, GetColSize(col));
        e.Skip();
    }

    void OnKeyDown(wxKeyEvent& e)
    {
        const int vk = VirtualKeyFromWxKey(e.GetKeyCode());
        const KeyAction action = ClassifyKey(vk, IsCellEditControlEnabled());
        // Shift is ignored since capitals need it; other modifiers block the start. Shift+A is
        // Type with no modifier left and may open the editor, while Ctrl+C is also Type but keeps
        // Ctrl. The key then goes on to wxGrid, whose attempt to open the editor arrives in
        // OnEditorShown.
        const int mods = e.GetModifiers() & ~wxMOD_SHIFT;
        m_startAllowed = mods == wxMOD_NONE && (action == KeyAction::Type || action == KeyAction::StartEdit);
        e.Skip();
    }

    void OnMarginDown(wxMouseEvent& e)
    {
        m_dragFrom = e.GetPosition();
        e.Skip();
    }

    void OnMarginMotion(wxMouseEvent& e)
    {
        if (!e.LeftIsDown() || m_dragFrom == wxDefaultPosition || Model().SelectedDocRows().empty()) {
            e.Skip();
            return;
        }
        const wxPoint d = e.GetPosition() - m_dragFrom;
        // The pointer must travel 5 pixels, counted as |dx| + |dy|: (3, 1) is still a click, (3,
        // 2) starts the drag.
        if (std::abs(d.x) + std::abs(d.y) < 5) {
            e.Skip();
            return;
        }
        // Cleared first, so one press starts one drag. The mouse capture has to go before drag and
        // drop takes over the mouse.
        m_dragFrom = wxDefaultPosition;
        wxWindow* margin = GetGridRowLabelWindow();
        if (margin->HasCapture())
            margin->ReleaseMouse();
        CEditGridDataIntf* data = Model().Data();
        std::shared_ptr<const DataObject> source = data->GetDataSource(Model().SelectedRow(), -1);
        if (source)
            DoDragDrop(this, source, wxDrag_AllowMove);
        data->ReleaseDataSource();
    }

    CEditGrid& m_owner;
    wxPoint m_dragFrom = wxDefaultPosition;
    bool m_inClick = false;
};
} // namespace qe::cellgrid

using qe::cellgrid::GridTable;
using qe::cellgrid::GridWindow;

CEditGrid::CEditGrid(bool) {}

CEditGrid::~CEditGrid()
{
    // The window and its table refer back to this object, so they are taken down while its members
    // still exist.
    if (m_grid)
        m_grid->Destroy();
}

wxGrid* CEditGrid::GetWindow() const
{
    return m_grid;
}

void CEditGrid::SetCols(const EG_COLUMN* cols, int count)
{
    m_model.SetCols(cols, count);
    SyncColumns();
}

void CEditGrid::AddColumn(int width, int maxChars, int flagA, int flagB, EG_TYC type, unsigned captionId,
                          const wchar_t* caption)
{
    m_model.AddColumn({width, maxChars, flagA, flagB, type, captionId, caption});
    SyncColumns();
}

void CEditGrid::RemoveColumn(int index)
{
    if (m_model.RemoveColumn(index))
        SyncColumns();
}

void CEditGrid::AddHeader()
{
    m_header = true;
    if (m_grid)
        m_grid->SetColLabelSize(m_grid->GetDefaultRowSize() + 2);
}

void CEditGrid::AddMargin(int width, const std::wstring& caption)
{
    m_marginWidth = width;
    m_marginCaption = caption;
    if (m_grid)
        m_grid->SetRowLabelSize(width);
}

bool CEditGrid::Create(CEditGridDataIntf* data, wxWindow* parent)
{
    // A second call or a null parent is refused. The model gets its data before the table exists
    // because wxGrid reads the table as soon as it is set; passing true makes wxGrid the table's
    // owner. SyncColumns and ApplyLook come last, as both work on the finished window.
    if (m_grid || !parent)
        return false;
    m_model.SetData(data);
    m_grid = new GridWindow(*this, parent);
    m_table = new GridTable(*this);
    m_grid->SetTable(m_table, true, wxGrid::wxGridSelectRows);
    m_grid->SetRowLabelSize(m_marginWidth);
    m_grid->SetColLabelSize(m_header ? m_grid->GetDefaultRowSize() + 2 : 0);
    m_grid->SetScrollLineY(m_grid->GetDefaultRowSize());
    m_grid->DisableDragRowSize();
    m_grid->SetDefaultCellOverflow(false);
    m_grid->SetRowLabelAlignment(wxALIGN_LEFT, wxALIGN_CENTER);
    SyncColumns();
    ApplyLook();
    return true;
}

void CEditGrid::SyncColumns()
{
    if (!m_grid)
        return;
    // wxGrid keeps its own column count and learns of changes through table messages. The
    // difference is appended or deleted at the end even if a middle column went: from 5 to 4 the
    // message names position 4, and the loop then gives each position the width of the column now
    // there, with 0 meaning hidden.
    const int have = m_grid->GetNumberCols(), want = m_model.GetColCount();
    if (want > have) {
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_COLS_APPENDED, want - have);
        m_grid->ProcessTableMessage(msg);
    } else if (want < have) {
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_COLS_DELETED, want, have - want);
        m_grid->ProcessTableMessage(msg);
    }
    for (int c = 0; c < want; ++c) {
        const int width = m_model.Column(c).width;
        if (width <= 0)
            m_grid->HideCol(c);
        else
            m_grid->SetColSize(c, width);
    }
    m_grid->ForceRefresh();
}

void CEditGrid::InsertRows(int n)
{
    if (n <= 0)
        return;
    // The model grows before the message, because wxGrid may ask the table about the new rows
    // while handling it.
    m_model.InsertRows(n);
    if (m_grid) {
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_ROWS_APPENDED, n);
        m_grid->ProcessTableMessage(msg);
    }
}

void CEditGrid::DeleteRows(int n)
{
    const int have = m_model.GetNumRows();
    // Clamped so that the position below cannot go negative. The editor is cancelled while its row
    // still exists, so a pending text is not written. Removing 3 of 10 rows reports position 7 and
    // count 3, the end of the view, since the model drops its sort order in DeleteRows.
    n = std::min(n, have);
    if (n <= 0)
        return;
    CancelEditor();
    m_model.DeleteRows(n);
    if (m_grid) {
        wxGridTableMessage msg(m_table, wxGRIDTABLE_NOTIFY_ROWS_DELETED, have - n, n);
        m_grid->ProcessTableMessage(msg);
        SyncSelection();
        m_grid->ForceRefresh();
    }
}

void CEditGrid::ResetContent()
{
    DeleteRows(m_model.GetNumRows());
    m_model.ResetContent();
    SyncSelection();
}

void CEditGrid::EnableSelection(bool on)
{
    // Switching off clears the highlight only; the model keeps its selection, which shows again
    // when switched on.
    m_selectionEnabled = on;
    SyncSelection();
}

void CEditGrid::SyncSelection()
{
    if (!m_grid)
        return;
    m_grid->ClearSelection();
    if (!m_selectionEnabled)
        return;
    for (int doc : m_model.SelectedDocRows()) {
        const int view = m_model.ViewRow(doc);
        if (view >= 0)
            m_grid->SelectRow(view, true);
    }
}

void CEditGrid::Size(int width, int height)
{
    if (m_grid)
        m_grid->SetSize(width, height);
}

void CEditGrid::MoveRows(int firstVisibleRow)
{
    if (!m_grid || m_model.GetNumRows() == 0)
        return;
    const int row = std::clamp(firstVisibleRow, 0, m_model.GetNumRows() - 1);
    int x = 0, y = 0;
    m_grid->GetViewStart(&x, &y);
    // The row's top in pixels over the pixels per scroll unit gives the unit to scroll to: row 6
    // at a height of 20 is 120 / 20 = 6. The horizontal position stays.
    m_grid->Scroll(x, m_grid->CellToRect(row, 0).y / std::max(1, m_grid->GetScrollLineY()));
}

int CEditGrid::GetVisibleRows() const
{
    if (!m_grid)
        return 0;
    // Answers the index of the first visible view row: the scroll offset in pixels is turned back
    // into a row, with a negative result raised to 0.
    int x = 0, y = 0;
    m_grid->GetViewStart(&x, &y);
    const int row = m_grid->YToRow(y * m_grid->GetScrollLineY(), true);
    return std::max(0, row);
}

void CEditGrid::Move(int row, int col, int, int)
{
    const int view = m_model.ViewRow(row);
    if (!m_grid || view < 0 || col < 0 || col >= m_model.GetColCount())
        return;
    // The ordinary cursor call, not the quiet one, so OnSelectCell moves the selection along as it
    // does for the keyboard.
    m_grid->SetGridCursor(view, col);
    m_grid->MakeCellVisible(view, col);
}

void CEditGrid::Update(int row, int, bool, bool)
{
    if (!m_grid)
        return;
    const int view = m_model.ViewRow(row);
    // The cached attribute must go first, or the repaint could use an old colour or permission. A
    // row without a place on screen repaints the whole grid.
    m_grid->Reread();
    if (row < 0 || view < 0) {
        m_grid->ForceRefresh();
        return;
    }
    m_grid->RefreshBlock(view, 0, view, std::max(0, m_model.GetColCount() - 1));
    wxRect label(0, m_grid->CellToRect(view, 0).y, m_grid->GetRowLabelSize(), m_grid->GetRowSize(view));
    label.y = m_grid->CalcScrolledPosition(label.GetTopLeft()).y;
    m_grid->GetGridRowLabelWindow()->RefreshRect(label);
}

void CEditGrid::EditMode(bool on, int)
{
    if (!m_grid)
        return;
    if (on) {
        if (m_grid->IsCellEditControlEnabled() || !m_grid->CanEnableCellControl())
            return;
        // EnableCellEditControl raises the shown event during the call, and OnEditorShown needs
        // the permission then. It is withdrawn afterwards in case the event did not use it.
        m_grid->m_startAllowed = true;
        m_grid->EnableCellEditControl(true);
        m_grid->m_startAllowed = false;
    } else {
        StoreEditData();
    }
}

bool CEditGrid::GetEditMode() const
{
    return m_grid && m_grid->IsCellEditControlEnabled();
}

void CEditGrid::CancelEditor()
{
    if (!m_grid || !m_grid->IsCellEditControlEnabled())
        return;
    // As the editor's own Escape: back to the value it opened with, so closing writes nothing.
    wxGridCellEditorPtr editor(m_grid->GetCellEditor(m_grid->GetGridCursorRow(), m_grid->GetGridCursorCol()));
    if (editor)
        editor->Reset();
    m_model.CancelEdit();
    m_grid->DisableCellEditControl();
}

void CEditGrid::StoreEditData()
{
    // Closing the editor is what saves: wxGrid then sends the change event if the text differs,
    // and OnCellChanging commits it.
    if (m_grid && m_grid->IsCellEditControlEnabled())
        m_grid->DisableCellEditControl();
}

int CEditGrid::SelectedRow() const
{
    if (!m_grid || m_model.GetNumRows() == 0)
        return -1;
    return m_model.DocRow(m_grid->GetGridCursorRow());
}

int CEditGrid::SelectedCol() const
{
    return m_grid && m_model.GetNumRows() > 0 ? m_grid->GetGridCursorCol() : -1;
}

int CEditGrid::ProcessKey(int vk)
{
    // Answers 1 when the key is taken and 0 when the caller may use it. An open editor's own keys
    // count as taken though nothing is done here, and so does Escape in an idle grid.
    if (!m_grid)
        return 0;
    const bool editing = m_grid->IsCellEditControlEnabled();
    switch (qe::cellgrid::ClassifyKey(vk, editing)) {
    case qe::cellgrid::KeyAction::None:
        return 0;
    case qe::cellgrid::KeyAction::Editor:
        return 1;
    case qe::cellgrid::KeyAction::Tab:
        StoreEditData();
        m_grid->MoveCursorRight(false);
        return 1;
    case qe::cellgrid::KeyAction::StartEdit:
    case qe::cellgrid::KeyAction::Type:
        EditMode(true);
        return 1;
    case qe::cellgrid::KeyAction::Commit:
        if (editing)
            StoreEditData();
        else
            m_grid->MoveCursorDown(false);
        return 1;
    case qe::cellgrid::KeyAction::Cancel:
        if (editing)
            CancelEditor();
        return 1;
    case qe::cellgrid::KeyAction::Navigate:
        // The page, up and down keys arrive here with an editor open too, so its text is stored
        // before the cursor leaves the cell.
        StoreEditData();
        switch (vk) {
        case 0x21:
            m_grid->MovePageUp();
            break;
        case 0x22:
            m_grid->MovePageDown();
            break;
        case 0x23:
            if (m_model.GetNumRows() > 0)
                m_grid->GoToCell(m_model.GetNumRows() - 1, std::max(0, m_grid->GetGridCursorCol()));
            break;
        case 0x24:
            if (m_model.GetNumRows() > 0)
                m_grid->GoToCell(0, std::max(0, m_grid->GetGridCursorCol()));
            break;
        case 0x25:
            m_grid->MoveCursorLeft(false);
            break;
        case 0x26:
            m_grid->MoveCursorUp(false);
            break;
        case 0x27:
            m_grid->MoveCursorRight(false);
            break;
        default:
            m_grid->MoveCursorDown(false);
            break;
        }
        return 1;
    }
    return 0;
}

bool CEditGrid::IsWndChild(const wxWindow* window) const
{
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (w == m_grid)
            return true;
    return false;
}

namespace {
wxTextEntry* OpenEntry(wxGrid* grid)
{
    if (!grid || !grid->IsCellEditControlEnabled())
        return nullptr;
    // The text control and the combo box both derive from wxTextEntry, so one cast serves both
    // kinds of editor. The result belongs to the editor and must not be kept after it closes.
    wxGridCellEditorPtr editor(grid->GetCellEditor(grid->GetGridCursorRow(), grid->GetGridCursorCol()));
    return editor ? dynamic_cast<wxTextEntry*>(editor->GetWindow()) : nullptr;
}
} // namespace

bool CEditGrid::CopyEditData()
{
    wxTextEntry* entry = OpenEntry(m_grid);
    if (!entry)
        return false;
    long from = 0, to = 0;
    entry->GetSelection(&from, &to);
    const wxString text = from == to ? entry->GetValue() : entry->GetStringSelection();
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(qe::CF_UNICODETEXT, text.ToStdWstring());
    qe::Clipboard::Process().SetDataObject(data);
    return true;
}

bool CEditGrid::CutEditData()
{
    wxTextEntry* entry = OpenEntry(m_grid);
    if (!entry || !CopyEditData())
        return false;
    long from = 0, to = 0;
    entry->GetSelection(&from, &to);
    // Follows the rule of CopyEditData: with nothing selected the whole text was copied, so the
    // whole text is removed.
    if (from == to)
        entry->Clear();
    else
        entry->Remove(from, to);
    return true;
}

bool CEditGrid::PasteEditData()
{
    wxTextEntry* entry = OpenEntry(m_grid);
    if (!entry)
        return false;
    qe::ImportDesktopClipboard();
    auto data = qe::Clipboard::Process().GetDataObject();
    if (!data)
        return false;
    auto text = data->GetText(qe::CF_UNICODETEXT);
    if (!text)
        return false;
    entry->WriteText(*text);
    return true;
}

std::vector<EG_COLUMN> CEditGrid::GetColDefs(bool currentWidths) const
{
    std::vector<EG_COLUMN> cols;
    for (int c = 0; c < m_model.GetColCount(); ++c) {
        EG_COLUMN col = m_model.Column(c);
        // A hidden column gives 0, which SyncColumns reads as hidden, so the result can be fed
        // back to SetCols.
        if (currentWidths && m_grid)
            col.width = m_grid->IsColShown(c) ? m_grid->GetColSize(c) : 0;
        cols.push_back(col);
    }
    return cols;
}

void CEditGrid::SortByColumn(int col, bool descending, void*)
{
    // An open edit is committed first, so the new value takes part in the sort. The cursor is
    // noted as a document row before the map changes and put back at that row's new position: on
    // document row 0 with a new map [2, 0, 1] it lands on view row 1. The quiet call keeps a
    // selection of several rows intact.
    StoreEditData();
    const int cursorDoc = SelectedRow();
    m_model.SortByColumn(col, descending);
    if (!m_grid)
        return;
    m_grid->Reread();
    SyncSelection();
    if (cursorDoc >= 0)
        m_grid->SetCursorQuietly(m_model.ViewRow(cursorDoc), std::max(0, m_grid->GetGridCursorCol()));
    m_grid->ForceRefresh();
}

void CEditGrid::SetDark(bool dark)
{
    m_dark = dark;
    ApplyLook();
}

void CEditGrid::SetFont(const std::wstring& face, int tenthsOfPoint)
{
    m_font = wxFont(wxFontInfo(std::max(1, tenthsOfPoint) / 10.0).FaceName(face));
    ApplyLook();
}

void CEditGrid::ApplyLook()
{
    if (!m_grid)
        return;
    if (m_font.IsOk()) {
        m_grid->SetDefaultCellFont(m_font);
        m_grid->SetLabelFont(m_font);
        // Rows as high as the face needs; one scroll step stays one row.
        wxClientDC dc(m_grid);
        dc.SetFont(m_font);
        // A text height of 15 gives rows of 23 and a header of 25; passing true below applies the
        // size to rows that already exist.
        const int height = dc.GetTextExtent("Ag").y + 8;
        m_grid->SetDefaultRowSize(height, true);
        m_grid->SetScrollLineY(height);
        if (m_header)
            m_grid->SetColLabelSize(height + 2);
    }
    const wxColour back =
        m_dark ? qe::cellgrid::ToWx(qe::cellgrid::kDarkBack) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text =
        m_dark ? qe::cellgrid::ToWx(qe::cellgrid::kDarkText) : wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    m_grid->SetDefaultCellBackgroundColour(back);
    m_grid->SetDefaultCellTextColour(text);
    m_grid->SetBackgroundColour(back);
    // The cell area is a child window with a background of its own, seen past the last row and
    // column.
    m_grid->GetGridWindow()->SetBackgroundColour(back);
    if (m_dark) {
        m_grid->SetLabelBackgroundColour(qe::cellgrid::ToWx(0x3C3838));
        m_grid->SetLabelTextColour(text);
        m_grid->SetGridLineColour(qe::cellgrid::ToWx(0x505050));
    } else {
        m_grid->SetLabelBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE));
        m_grid->SetLabelTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT));
        m_grid->SetGridLineColour(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNSHADOW));
    }
    m_grid->ForceRefresh();
}
