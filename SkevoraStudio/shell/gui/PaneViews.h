#pragma once
// The views the tabs of the designer's panes hold:
//   CActionView        the key actions of a page ("Local actions") or of the project ("Global actions") in an edit
//                      grid: "Key" and "Action" chosen from the target's names, "Link" typed while the action is 0
//                      or 1; Delete removes the selected action, the right button offers insert and remove;
//   CLibTargBlkView    the blocks of a PLC library, dragged as PLC objects, Ctrl+C copies the name;
//   CTargVarsView      variables (the target's, the linked PLC project's, a library's), by group folders on request,
//                      dragged onto pages;
//   CParamListView     the parameters of a field device in seven columns, sorted by a header click, dragged onto
//                      pages;
//   CTemplateListView  the pages of a page template, dragged into the project tree.
// The lists share CLibraryListView's manners: a report or plain list, the right button's "View list", "View
// details" (and "View folder" where it means something), Tab leaving the list. What each shows and how it sorts
// and drags is the toolkit-free models' (LibraryLists.h, ActionViewData.h).
#include <functional>
#include <memory>

#include <wx/listctrl.h>
#include <wx/panel.h>

#include "QeCellGrid/gui/EditGrid.h"
#include "SkevoraStudio/shell/core/ActionViewData.h"
#include "SkevoraStudio/shell/core/LibraryLists.h"

class wxImageList;
class CTemplatePage;

namespace skevora {

class CActionView : public wxPanel, public CEditGridViewIntf {
public:
    CActionView(wxWindow* parent, int id);
    ~CActionView() override;

    // The list shown (null: an empty grid) and what an edit marks modified besides the project (null: nothing).
    void ShowActions(CPageCodeObjList* list, std::function<void()> markDocument);
    CPageCodeObjList* GetActionList() const { return m_data.GetActionList(); }
    void SetTargetDef(CTargetDef* target) { m_data.SetTargetDef(target); }
    void SetMainWindow(qe::MessageTarget* main) { m_data.SetMainWindow(main); }
    // What the right button's menu runs (36052, 36053).
    void SetCommandRunner(std::function<void(int)> run) { m_run = std::move(run); }

    // The list takes the action and the grid gets its row; false without a list (the caller deletes the action).
    bool AddAction(CPageCodeAction* action);
    // False without a list or a selected row of it.
    bool RemoveSelectedAction();

    CEditGrid& Grid() { return m_grid; }
    // The cursor to the row's first cell, the keyboard to the grid.
    void FocusRow(int row);
    bool GridHasFocus() const;
    CActionViewData& Data() { return m_data; }
    // Where the grid and its first cell stand on the screen, for checks driving it from outside (trace 0x100).
    void TracePlace() const;

    int OnCellDblClick(int row, int col) override;
    int OnCellRightClick(int row, int col) override;

private:
    void OnKey(wxKeyEvent& event);

    CActionViewData m_data;
    CEditGrid m_grid{false};
    std::function<void()> m_markDocument;
    std::function<void(int)> m_run;
};

class CLibraryListView : public wxListCtrl {
public:
    CLibraryListView(wxWindow* parent, int id);
    ~CLibraryListView() override;

    // Report mode (36028) or list mode (36027).
    void ShowDetails();
    void ShowList();
    bool IsDetails() const { return HasFlag(wxLC_REPORT); }
    // The first selected row, -1 for none.
    int SelectedRow() const;
    // Where the list and its first row stand on the screen, for checks driving it from outside (trace 0x100),
    // under this name.
    void SetTraceName(const wxString& name) { m_traceName = name; }
    void TracePlace() const;

protected:
    // The view's icons, in the order the rows name them.
    void SetIcons(const std::vector<wxBitmap>& icons);
    void AddColumns(const std::vector<std::pair<wxString, int>>& columns);
    // Whether the right button's menu has "View folder", and its mark.
    virtual bool HasFolders() const { return false; }
    virtual bool IsFolderMode() const { return false; }
    virtual void ToggleFolders() {}
    virtual void OnColumn(int) {}
    virtual void OnOpen(int) {}
    virtual void OnBack() {}
    virtual std::shared_ptr<qe::DataObject> DragData(int) { return nullptr; }
    virtual void OnCopy() {}

private:
    void OnContextMenu(wxContextMenuEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnBeginDrag(wxListEvent& event);

    std::unique_ptr<wxImageList> m_images;
    std::vector<std::pair<wxString, int>> m_columns;
    wxString m_traceName;
};

class CLibTargBlkView : public CLibraryListView {
public:
    CLibTargBlkView(wxWindow* parent, int id);
    void AddObjects(const CPlcObjList& list);
    void Clear();
    CLibTargBlkList& Model() { return m_model; }

protected:
    void OnColumn(int column) override;
    std::shared_ptr<qe::DataObject> DragData(int row) override { return m_model.DragData(row); }
    void OnCopy() override { m_model.CopyName(SelectedRow()); }

private:
    void Show();
    CLibTargBlkList m_model;
};

class CTargVarsView : public CLibraryListView {
public:
    CTargVarsView(wxWindow* parent, int id);
    void AddObjects(const CPlcObjList& list);
    CTargVarsList& Model() { return m_model; }

protected:
    bool HasFolders() const override { return true; }
    bool IsFolderMode() const override { return m_model.IsGroupMode(); }
    void ToggleFolders() override;
    void OnColumn(int column) override;
    void OnOpen(int row) override;
    void OnBack() override;
    std::shared_ptr<qe::DataObject> DragData(int row) override { return m_model.DragData(row); }

private:
    void Show();
    CTargVarsList m_model;
};

class CParamListView : public CLibraryListView {
public:
    CParamListView(wxWindow* parent, int id);
    void FillParameters(CDeviceParam* device);
    CParamList& Model() { return m_model; }

protected:
    void OnColumn(int column) override;
    std::shared_ptr<qe::DataObject> DragData(int row) override { return m_model.DragData(row); }

private:
    void Show();
    CParamList m_model;
};

class CTemplateListView : public CLibraryListView {
public:
    CTemplateListView(wxWindow* parent, int id);
    void FillTemplatePages(CTemplatePage* pages);

protected:
    std::shared_ptr<qe::DataObject> DragData(int row) override;

private:
    CTemplatePage* m_pages = nullptr;
    std::vector<CPageCodeWnd*> m_rows;
    DragHandles m_handles;
};

} // namespace skevora
