#pragma once
// The library tree pane (59436): the libraries linked to the open project, each with its own folders, in a
// read-only user-folder tree (library mode), under a toolbar with the library manager (32850) and "Refresh
// all libraries" (33059), which the main frame handles. Objects can be viewed and their names copied;
// nothing can be renamed, moved or deleted. The tree window is built when the first libraries are shown: until
// then (no project, or a project without libraries) the pane shows only its hint.
#include <vector>

#include <wx/panel.h>

class CEmptyPane;
class CPlcModule;
class CPrjManager;
class CWorkspaceObj;
class wxToolBar;
namespace qe {
class MessageTarget;
}

class CLibraryTreeBar : public wxPanel {
public:
    explicit CLibraryTreeBar(wxWindow* parent, qe::MessageTarget* mainWindow = nullptr);
    void SetPrjManager(CPrjManager* manager);
    // Shows the libraries (in their order); none: the hint "No libraries loaded".
    void LoadModules(const std::vector<CPlcModule*>& libraries);
    void Clear() { LoadModules({}); }
    void SetDark(bool dark);
    // The tree window; null until libraries were shown.
    CWorkspaceObj* GetTree() const { return m_tree; }
    wxToolBar* GetToolBar() const { return m_toolbar; }

private:
    CWorkspaceObj& Tree();

    wxToolBar* m_toolbar = nullptr;
    CWorkspaceObj* m_tree = nullptr;
    CEmptyPane* m_empty = nullptr;
    qe::MessageTarget* m_mainWindow = nullptr;
    CPrjManager* m_prj = nullptr;
    bool m_dark = false;
};
