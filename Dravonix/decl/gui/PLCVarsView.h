#pragma once
// CPLCVarsView: the window of a variables table (a POU's local-variables pane, the global list, a group): the
// cell grid (CEditGrid) over the variables data, the grid's view interface, the edit commands (insert, delete,
// copy, cut, paste, set on multiple rows), the context menu, the Pin cell's order dialog, and the messages the
// variables data sends as update hints. The owning document forwards the data's hints to OnVarsHint.
#include <memory>
#include <string>

#include <wx/panel.h>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "QeCellGrid/EditGridIntf.h"

class CEditGrid;
class CPrjManager;

// Commands of the variables views (menu ids).
enum : int {
    ID_VARIABLES_INSERT = 32812,
    ID_VARIABLES_DELETE = 33125,
    ID_VARIABLES_SETMULTIPLE = 33048,
    ID_VARIABLES_CREATEMULTIPLE = 33049,
};

class CPLCVarsView : public wxPanel, public CEditGridViewIntf {
public:
    // data: the table shown (not owned); manager: the project (IEC restart support), may be null.
    CPLCVarsView(wxWindow* parent, CPLCVarsDocument* data, CPrjManager* manager);
    ~CPLCVarsView() override;

    // Builds the grid over the data again (also hint 1).
    void InitGrid();
    CEditGrid& Grid() const { return *m_grid; }
    CPLCVarsDocument* GetData() const { return m_data; }
    bool IsReadOnly() const;

    // The data's update hints (see VarsHint): messages, row counts, questions answered through the object.
    void OnVarsHint(int hint, void* object);

    // ---- commands
    void OnVariablesInsert();
    // A variable added from nothing, the clipboard (paste) or a dropped object; false when none was.
    bool InsertVariable(CPlcObject* source, bool paste, bool validate);
    // copyFirst: the rows go to the clipboard before they are deleted (the command; the Delete key does not).
    void OnVariablesDelete(bool copyFirst);
    void OnCopy();
    void OnCut();
    void OnPaste();
    void OnSetMultiple();
    // The multiple-variables dialog, then one variable per name; the grid shows what was added even when a
    // name fails (that name is told).
    void OnVariablesCreateMultiple();
    bool CanInsert() const { return !IsReadOnly(); }
    bool CanDelete() const;
    bool CanSetMultiple() const;
    // The selected row's variable name, empty when none.
    std::wstring GetSelectedName() const;

    // ---- the grid's view interface
    int GetCellTextColor(int row, int col, qe::COLORREF& colour) override;
    int OnHeaderClick(int col) override;
    int OnCellButton(int row, int col) override;
    int OnContextMenu(int x, int y) override;
    int OnEditModeChanged(int editing) override;

    // A message box of the view (tests answer through the hook: the answer, or -1 to show the box).
    static inline int (*s_messageHook)(const std::wstring& text, long style) = nullptr;

private:
    int Message(const std::wstring& text, long style);
    void SyncRowCount();
    void OnKey(wxKeyEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    CPLCVarsDocument* m_data;
    CPrjManager* m_manager;
    std::unique_ptr<CEditGrid> m_grid;
};
