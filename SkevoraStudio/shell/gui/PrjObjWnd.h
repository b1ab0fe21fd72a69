#pragma once
// The designer's project tree on wxWidgets: the "Resources" pane of the IDE (GetPrjObjWnd) and the "Project" pane of
// the program skevora. A wxTreeCtrl (id 1004) shows the toolkit-free model (PrjObjTree.h) and follows its changes;
// double-click and Enter open a node's editor, the right button shows the node kind's menu, Delete and F2 act on the
// node, variables, procedures, bitmaps and image lists are dragged out (the data travels in the drag itself, never
// on the desktop clipboard), template pages are dropped in. The dialogs of the commands are those of
// resources/tree/gui.
#include <memory>
#include <unordered_map>

#include <wx/panel.h>
#include <wx/treectrl.h>

#include "SkevoraStudio/shell/core/PrjObjCommands.h"
#include "SkevoraStudio/shell/core/PrjObjFrameLink.h"

namespace skevora {

class CMainFrame;

class CPrjObjWnd : public wxPanel, public IPrjTreeListener, public IPrjObjUi {
public:
    CPrjObjWnd(wxWindow* parent, CMainFrame* frame);
    ~CPrjObjWnd() override;

    CPrjObjTree& Model() { return m_model; }
    CPrjObjCommands& Commands() { return *m_commands; }
    wxTreeCtrl* Tree() const { return m_tree; }
    // Rebuilds from the frame's page manager.
    void Refill();
    void RefreshBranches(bool variables, bool procedures);
    // The window item of a node (invalid when not shown).
    wxTreeItemId ItemOf(TreeItem item) const;
    // The node's menu as a wxMenu (for the right click and the checks); an item's id is its command less 20000.
    std::unique_ptr<wxMenu> MakeMenu(TreeItem item);

    // ---- IPrjTreeListener
    void OnReset() override;
    void OnChildrenChanged(TreeItem parent) override;
    void OnItemChanged(TreeItem item) override;
    void OnSelected(TreeItem item) override;
    void OnExpanded(TreeItem item, bool expanded) override;
    void OnEditLabel(TreeItem item) override;

    // ---- IPrjObjUi
    int MessageBox(const std::wstring& text, unsigned flags) override;
    bool OpenFileDialog(const std::wstring& filter, const std::wstring& extension, std::wstring& path) override;
    bool SaveFileDialog(const std::wstring& filter, const std::wstring& extension, bool overwritePrompt,
                        std::wstring& path) override;
    bool RenamePage(std::wstring& name, const std::wstring& title) override;
    bool ShowText(const std::wstring& title, std::wstring& text, bool editable) override;
    bool ImportBitmap(CPageManager& manager) override;
    void BrowseTemplate(CPageManager& manager, CTemplatePage& templatePage) override;
    void BusyCursor(bool on) override;

private:
    class NodeData;
    wxTreeItemId AddNode(const wxTreeItemId& parent, TreeItem item);
    void AddChildren(const wxTreeItemId& at, TreeItem item);
    TreeItem NodeOf(const wxTreeItemId& id) const;
    void OnActivated(wxTreeEvent& event);
    void OnMenu(wxTreeEvent& event);
    void OnKey(wxTreeEvent& event);
    void OnBeginEdit(wxTreeEvent& event);
    void OnEndEdit(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    void TracePlace();
    // Refills a tree that no longer shows the open project (its nodes may point at pages gone); true when it did.
    bool RefillWhenStale();

    CMainFrame* m_frame;
    wxTreeCtrl* m_tree = nullptr;
    CPrjObjTree m_model;
    std::unique_ptr<CPrjObjFrameLink> m_link;
    std::unique_ptr<IPrjDocuments> m_noFrame;
    std::unique_ptr<CPrjObjCommands> m_commands;
    std::unordered_map<TreeItem, wxTreeItemId> m_items;
    bool m_syncing = false;
};

// The image list of the tree's icons (PrjIcon order), 16 x 16.
wxImageList* MakeTreeImageList();

} // namespace skevora
