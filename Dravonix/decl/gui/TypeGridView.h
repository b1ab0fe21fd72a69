#pragma once
// CTypeGridView: the window of a type editor (structure, enumeration, subrange, type definition, method
// prototype): the cell grid (CEditGrid) over the editor's data (CTypeGridData), the messages of the data's hints,
// the row commands (Insert, Delete, Cut, Copy, Paste) with the context menu, sorting by a header click and the
// cell buttons (type chooser, member order, pins, array size, initial value). The owning document forwards the
// data's hints to OnTypeHint.
#include <memory>
#include <string>

#include <wx/panel.h>

#include "Dravonix/decl/core/TypeEditors.h"
#include "QeCellGrid/EditGridIntf.h"

class CEditGrid;
class CPrjManager;

// The type chooser of the type cells and the new type dialogs: elementary types (kinds with PLCOBJ_BASETYPE)
// and the project's objects of the other kinds in the mask. False when cancelled.
bool ChooseTypeName(wxWindow* parent, CPrjManager* manager, unsigned kinds, std::wstring& chosen);
// Array sizes typed as "10" or "2, 3" (empty: none); a STRING keeps its length. False for anything else.
bool ParseDimensions(const std::wstring& text, const CVarDims& old, CVarDims& dims);

// Commands of the type views (menu ids; the frame's Insert and Delete arrive as the same commands).
enum : int {
    ID_TYPES_INSERT = 32812,
    ID_TYPES_DELETE = 32813,
};

class CTypeGridView : public wxPanel, public CEditGridViewIntf {
public:
    CTypeGridView(wxWindow* parent, CTypeGridData* data);
    ~CTypeGridView() override;

    CEditGrid& Grid() const { return *m_grid; }
    CTypeGridData* GetData() const { return m_data; }
    bool IsReadOnly() const { return !m_data || m_data->IsReadOnly(); }

    // The data's hints: messages, row selection by name, redraws.
    void OnTypeHint(int hint, void* object);

    // ---- commands
    void OnInsert();
    // copyFirst: the rows go to the clipboard before they are deleted (the command; the Delete key does not).
    void OnDelete(bool copyFirst);
    void OnCopy();
    void OnCut();
    void OnPaste();
    bool CanInsert() const { return !IsReadOnly() && m_data && m_data->HasRowCommands(); }
    bool CanDelete() const;
    bool CanCopy() const;
    bool CanPaste() const;
    // The selected row's name (the main frame's symbol at the focus), empty when none.
    std::wstring GetSelectedName() const;
    // Selects the row of that name (false when none has it).
    bool SelectByName(const std::wstring& name);

    // ---- the grid's view interface
    int OnHeaderClick(int col) override;
    int OnCellButton(int row, int col) override;
    int OnCellDblClick(int row, int col) override;
    int OnContextMenu(int x, int y) override;
    int OnEditModeChanged(int editing) override;

    // A message box of the view (tests answer through the hook: the answer, or -1 to show the box).
    static inline int (*s_messageHook)(const std::wstring& text, long style) = nullptr;
    // The cell dialogs (tests pick through the hook: true with the answer, false to show the dialog).
    static inline bool (*s_choiceHook)(const std::wstring& question, std::wstring& answer) = nullptr;

private:
    void InitGrid();
    int Message(const std::wstring& text, long style);
    void SyncRowCount();
    void AfterAdded(int added);
    bool AskText(const std::wstring& caption, const std::wstring& question, std::wstring& answer);
    bool ChooseType(unsigned kinds, std::wstring& chosen);
    void OnKey(wxKeyEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    CTypeGridData* m_data;
    std::unique_ptr<CEditGrid> m_grid;
};
