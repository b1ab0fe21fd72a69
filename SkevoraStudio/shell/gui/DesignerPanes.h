#pragma once
// The designer's panes on wxWidgets, as the main frame makes them (hosted: under the dock bars the IDE gives the
// window exports; in window mode: in the frame's own docking panes):
//   properties  CTabBar with the tabs "Properties" (1000), "Events" (1001), "Doc" (1002), "All" (1003);
//   actions     CTabBar with toolbar 5415 and the tabs "Local actions" (1007), "Global actions" (1008, selected);
//   parameters  CTabBar with toolbar 5417 (hosted) or 5416, its tabs from ParametersPaneTabs;
//   templates   CTabBar, its tabs from TemplatesPaneTabs;
//   output      CDockOutputWnd (id 1009).
// The tabs hold the property grids, the action grids and the lists of PaneViews.h.
#include <functional>
#include <string>
#include <vector>

#include <wx/notebook.h>
#include <wx/panel.h>

#include "SkevoraStudio/shell/core/PaneModels.h"

class wxAuiToolBar;
class wxListCtrl;
class wxTreeCtrl;

namespace skevora {

// Pane window ids.
enum PaneControl : int {
    IDC_PROPERTIES_GRID = 1000,
    IDC_EVENTS_GRID = 1001,
    IDC_DOC_GRID = 1002,
    IDC_ALL_GRID = 1003,
    IDC_PROJECT_TREE = 1004,
    IDC_LOCAL_ACTIONS = 1007,
    IDC_GLOBAL_ACTIONS = 1008,
    IDC_OUTPUT = 1009,
    IDC_TEMPLATE_LIST = 1010,
    IDC_TARGET_VARS = 1011,
    IDC_PLC_VARS = 1012,
};

// A pane of tabs with an optional toolbar above them.
class CTabBar : public wxPanel {
public:
    // toolBarId 0: no toolbar.
    CTabBar(wxWindow* parent, const wxString& name, int toolBarId = 0);
    wxNotebook* Tabs() const { return m_tabs; }
    wxAuiToolBar* ToolBar() const { return m_toolBar; }
    void RemoveAllTabs();
    void AddTab(wxWindow* page, const wxString& caption, bool select = false);
    // Where each tab's label stands on the screen, for the checks that drive the pane from outside (trace 0x100).
    void TraceTabs() const;
    // The tabs as built last, in order (the parameters and templates panes).
    std::vector<PaneTab>& TabModels() { return m_models; }

private:
    wxNotebook* m_tabs = nullptr;
    wxAuiToolBar* m_toolBar = nullptr;
    std::vector<PaneTab> m_models;
};

// A toolbar of designer commands (ToolBarCommands of the resource), its images from the desktop theme or the
// designer's own pictures, its tooltips from the commands' texts; `mapCommand` renumbers (hosted 5223).
wxAuiToolBar* MakeCommandToolBar(wxWindow* parent, int toolBarId, const std::vector<int>& commands,
                                 const std::function<int(int)>& mapCommand = {});
// The image of a designer command (16 x 16).
wxBitmap CommandImage(int command);
// The part of a command's text for the status bar (before the line break) and its tooltip (after it).
wxString CommandDescription(int command);
wxString CommandTooltip(int command);

} // namespace skevora
