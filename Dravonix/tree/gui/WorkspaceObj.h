#pragma once
// The project tree pane's window until the full project tree lands (CWorkspaceObj): the main module's objects
// under their categories (CProjectTreeModel), the project name at the root. A double click on an object, or
// Enter, sends the main window WM_OPEN_OBJECT with the object; Delete and the other commands the frame routes
// to a focused tree are answered as not handled (0), so the frame's own handlers run.
#include <functional>

#include <wx/treectrl.h>

#include "Dravonix/tree/core/ProjectTreeModel.h"
#include "os/MessageTarget.h"

class CPlcModule;

class CWorkspaceObj : public wxTreeCtrl {
public:
    CWorkspaceObj(wxWindow* parent, qe::MessageTarget* mainWindow);
    // Refills the tree from the module (null: only the root).
    void Fill(CPlcModule* module, const std::wstring& projectName);
    void ClearTree();
    const CProjectTreeModel& Model() const { return m_model; }
    // The model item of a tree item (-1 for none).
    int ModelItem(const wxTreeItemId& id) const;
    wxTreeItemId FindItem(const std::wstring& text) const;
    // A command the frame routes to the focused tree; true when the tree handled it. The stand-in handles none
    // itself; a handler set here (the object commands, tests) is asked.
    bool OnRoutedCommand(int command);
    void SetRoutedCommandHandler(std::function<bool(int command)> handler) { m_routed = std::move(handler); }
    // What a double click on the item does (also Enter): true when WM_OPEN_OBJECT was sent.
    bool OpenItem(const wxTreeItemId& id);

private:
    void OnActivated(wxTreeEvent& event);

    qe::MessageTarget* m_mainWindow;
    CProjectTreeModel m_model;
    std::function<bool(int)> m_routed;
};
