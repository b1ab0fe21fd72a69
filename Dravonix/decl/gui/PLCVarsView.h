#pragma once
// CPLCVarsView: the window of a variables table (a POU's local-variables pane, the global list, a group), in
// three icon tabs on the right: the cell grid (CEditGrid) over the variables data, the IEC declaration text
// (CPLCVarsEditView) and the variables as watch items of the target. It implements the grid's view interface,
// the edit commands (insert, delete, copy, cut, paste, set on multiple rows), the context menu, the Pin cell's
// order dialog, the rules for changing tabs (CVarsTabLogic), and the messages the variables data sends as
// update hints. The owning document forwards the data's hints to OnVarsHint.
#include <memory>
#include <string>

#include <wx/panel.h>

#include "Dravonix/decl/core/DeclTextLogic.h"
#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "QeCellGrid/EditGridIntf.h"

class CEditGrid;
class CPLCVarsEditView;
class CPrjManager;
class wxBookCtrlEvent;
namespace qe {
class DataObject;
}
class wxListCtrl;
class wxNotebook;

// Commands of the variables views (menu ids).
enum : int {
    ID_VARIABLES_INSERT = 32812,
    ID_VARIABLES_DELETE = 33125,
    ID_VARIABLES_SETMULTIPLE = 33048,
    ID_VARIABLES_CREATEMULTIPLE = 33049,
    ID_VARIABLES_GROUP = 32854,
};

class CPLCVarsView : public wxPanel, public CEditGridViewIntf, public ISymbolAtFocus {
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
    // The group list dialog (not in user-folder projects, whose groups are objects of the tree).
    void OnVariablesGroup();
    bool CanEditGroups() const;
    bool CanDelete() const;
    bool CanSetMultiple() const;
    // On the text tab the selected text, otherwise the selected row's variable name; empty when none.
    std::wstring GetSelectedName() const;

    // ---- drag and drop: a variable, function block or type dropped on the grid becomes a row
    bool CanDrop(const qe::DataObject* data) const;
    // True when the data was taken (even when no variable could be added: that is told).
    bool DropObject(const qe::DataObject* data);

    // The document holding the data goes: the layout is saved and the view lets go of the data (it shows
    // nothing more).
    void ReleaseData();

    // ---- layout: column widths, first visible row and pane height kept in the workspace status
    void SaveLayout();
    // The stored pane height when below the frame's client height, else 0xFFFF.
    int GetDockHeight(int frameClientHeight) const;

    // ---- tabs
    int GetCurrentTab() const;
    // Whether the view may change from tab to tab (fills or applies the declaration text on the way).
    bool CanLeaveTab(int from, int to);
    // Changes to the tab when CanLeaveTab agrees; false when refused.
    bool SelectTab(int tab);
    // Between the grid and the declaration text (the frame's text view toggle); false when refused.
    bool ToggleTextView();
    bool ApplyDeclarationText(bool compare);
    CPLCVarsEditView* GetTextView() const { return m_text; }
    wxNotebook* GetTabs() const { return m_tabs; }
    // The grid's variable name or the text's identifier path (go to definition).
    bool GetSymbolAtCaret(std::wstring& name, CPlcObject*& scope, std::wstring& expression) override;

    // ---- the grid's view interface
    int GetCellTextColor(int row, int col, qe::COLORREF& colour) override;
    int OnHeaderClick(int col) override;
    int OnCellButton(int row, int col) override;
    int OnContextMenu(int x, int y) override;
    int OnEditModeChanged(int editing) override;

    // Whether the text tab is offered, for tests and benchmarks without a project (null: the project decides).
    static inline bool (*s_textTabHook)() = nullptr;
    // A message box of the view (tests answer through the hook: the answer, or -1 to show the box).
    static inline int (*s_messageHook)(const std::wstring& text, long style) = nullptr;

private:
    int Message(const std::wstring& text, long style);
    void SyncRowCount();
    void BuildTabs();
    bool UserFolders() const;
    void ShowStartTab();
    void OnPageChanging(wxBookCtrlEvent& event);
    void OnPageChanged(wxBookCtrlEvent& event);
    void FillTargetTab();
    void OnGridClick(wxMouseEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnCommand(wxCommandEvent& event);
    void OnSize(wxSizeEvent& event);

    CPLCVarsDocument* m_data;
    CPrjManager* m_manager;
    std::unique_ptr<CEditGrid> m_grid;
    wxNotebook* m_tabs = nullptr;
    wxPanel* m_gridPage = nullptr;
    CPLCVarsEditView* m_text = nullptr;
    wxListCtrl* m_target = nullptr;
    std::unique_ptr<CVarsTabLogic> m_tabLogic;
    bool m_changingTab = false;
    int m_paneHeight = -1;
};
