#pragma once
// The "Operators and blocks" pane (59425): CLibraryBar holds the tab control CLibraryWnd (tabs at the bottom),
// one CLibraryListView per tab: the operators and standard functions (kind 0), the target variables (2) and
// the target blocks (3). Rows are dragged into the editors as a handle of the process's handle table
// ("Dravonix", "ClpPlcObj") with the name as text; Ctrl+C copies the name, F1 asks the help for the row's
// keyword, Enter opens a folder (folder mode) or shows a target block's properties. A small toolbar above the tabs
// holds the view commands of the context menu. Tabs and rows carry our own pictures for PLC kinds (light and
// dark), the toolbar the desktop's. What the rows are, their folders, sorting and columns is toolkit-free
// (Dravonix/tree/core/LibraryPaneModel.h).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/aui/auibook.h>
#include <wx/bmpbndl.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/aui/auibar.h>

#include "Dravonix/tree/core/LibraryPaneModel.h"
#include "os/HandleTable.h"

class CPlcObject;
class CPlcObjList;
class CLibraryWnd;
namespace qe {
class DataObject;
}

inline constexpr int kLibViewList = 32805, kLibViewDetails = 32806, kLibViewFolder = 32948, kLibCopyName = 57634,
                     kLibObjectProperties = 33060;

class CPlcVar;

class CLibraryListView : public wxListCtrl {
public:
    CLibraryListView(CLibraryWnd* tabs, int kind);
    ~CLibraryListView() override;

    libpane::CLibraryListModel& Model() { return m_model; }
    const std::vector<libpane::Row>& Rows() const { return m_rows; }
    void SetFolderMode(bool on);
    void SetDetailsStyle();
    void SetListStyle();
    bool IsDetailsStyle() const { return HasFlag(wxLC_REPORT); }
    // Refills the rows from the model (folder rows, then the objects), sorted; list style outside folder mode
    // sizes the columns by the model's rule (ListColumnWidth), folder mode keeps the width last set.
    void ShowFolder();
    // The width every column of the list style takes (0 before it was first set: the list's own sizing).
    int GetListColumnWidth() const { return m_listWidth; }
    // The rows' pictures of the light or dark look.
    void SetDark(bool dark);
    void SortItems();
    // The object of the selected row; none for a folder row or without selection.
    CPlcObject* GetSelectedObject() const;
    int GetSelectedRow() const;
    // Enter and double click: folder navigation; a target block's properties.
    bool OpenSelectedItem();
    // The name to the clipboard; false without an object.
    bool CopyName();
    // F1: the keyword to the help; false without an object.
    bool ShowHelp();
    // The drag data of the selected row (null for a folder row); its handle lives until the next drag.
    std::shared_ptr<qe::DataObject> MakeDragData();
    // The context menu's commands.
    void OnViewCommand(int command);

    // Test hooks: the help call and the properties request instead of the frame's.
    static std::function<void(const std::wstring& keyword)> s_helpHook;
    static std::function<void(const std::wstring& name)> s_propertiesHook;
    // Adds a dragged target variable's declaration (the frame's "ClpFormatXML" text) to the drag data; set by
    // the main frame.
    static std::function<void(CPlcVar* var, qe::DataObject* data)> s_varDescription;

private:
    void InsertColumns();
    void OnColumnClick(wxListEvent& event);
    void OnActivated(wxListEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnBeginDrag(wxListEvent& event);
    void OnContextMenu(wxContextMenuEvent& event);
    // List style: the wheel scrolls the columns sideways (the list never scrolls up or down).
    void OnMouseWheel(wxMouseEvent& event);
    void DropDragHandle();
    // The text of a row in list style: the name, padded so that the item takes the column width.
    wxString ListLabel(const libpane::Row& row, std::vector<int>& charWidths, int spaceWidth) const;

    CLibraryWnd* m_tabs;
    libpane::CLibraryListModel m_model;
    std::vector<libpane::Row> m_rows;
    qe::Handle32 m_dragHandle = 0;
    int m_listWidth = 0;
    bool m_dark = false;
};

// The picture of a tab kind (operators, target variables, target blocks) in the light or dark look.
wxBitmapBundle LibraryTabBundle(int kind, bool dark);

class CLibraryWnd : public wxAuiNotebook {
public:
    explicit CLibraryWnd(wxWindow* parent);

    // A tab of kind 0, 2 or 3 at the index of its kind (clamped to the page count); an existing tab at that
    // index goes first. Null for other kinds.
    CLibraryListView* AddTab(const wxString& caption, int kind);
    void RemoveTab(int index);
    void RemoveAllTabs();
    void ShowDetails();
    void ShowList();
    void SetFolderView(bool on);
    int GetViewMode() const { return m_viewMode; }
    bool GetFolderView() const { return m_folderMode; }
    CPlcObject* GetCurrentObject() const;
    CLibraryListView* GetCurrentView() const;
    const std::vector<CLibraryListView*>& Views() const { return m_views; }
    CLibraryListView* ViewOfKind(int kind) const;
    // The tabs' and rows' pictures of the light or dark look.
    void SetDark(bool dark);
    bool IsDark() const { return m_dark; }

private:
    std::vector<CLibraryListView*> m_views;
    bool m_dark = false;
    int m_viewMode = 2;
    bool m_folderMode = false;
};

// What the pane lists of a project.
struct LibraryContents {
    std::vector<const CPlcObjList*> operators;    // standard operators, then standard functions
    const CPlcObjList* targetVariables = nullptr; // the target module's global variables
    std::vector<const CPlcObjList*> targetBlocks; // functions, function blocks, then the data types
    bool hasFunctionsOrBlocks = false;
    std::wstring targetId;
    libpane::TypeKindLookup lookup = nullptr;
    void* lookupContext = nullptr;
};

class CLibraryBar : public wxPanel {
public:
    CLibraryBar(wxWindow* parent, const wxString& firstTab);
    CLibraryWnd* Tabs() const { return m_tabs; }
    void ApplyDarkTheme();
    // The light look; `art` the application's tab art (the pane takes it), none for the toolkit's own.
    void ApplyTabTheme(wxAuiTabArt* art = nullptr);
    wxAuiToolBar* ToolBar() const { return m_toolbar; }
    void ShowDetails() { m_tabs->ShowDetails(); }
    void ShowList() { m_tabs->ShowList(); }
    void SetFolderView(bool on) { m_tabs->SetFolderView(on); }
    // 1 details, 3 list (2 before either was chosen).
    int GetView() const { return m_tabs->GetViewMode(); }
    bool GetFolderView() const { return m_tabs->GetFolderView(); }
    // Every tab rebuilt from the project's lists (ReloadLibraryPane).
    void Reload(const LibraryContents& contents);
    // One empty operators tab (ClearLibraryPane).
    void ResetTabs();
    CPlcObject* GetCurrentObject() const { return m_tabs->GetCurrentObject(); }

private:
    void BuildToolBar();
    void UpdateToolBar();
    void ApplyColours();

    wxAuiToolBar* m_toolbar = nullptr;
    CLibraryWnd* m_tabs;
    wxString m_firstTab;
    bool m_dark = false;
    bool m_blank = false; // the one empty tab of ResetTabs, nothing loaded since
};
