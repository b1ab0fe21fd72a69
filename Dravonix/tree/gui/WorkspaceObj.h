#pragma once
// The project tree's window in the project pane (59433): a wxTreeCtrl that shows the items of the standard
// project tree (CStdWorkspaceObj, Dravonix/tree/core/WorkspaceObj.h), which holds all the logic. The window
// mirrors the items through ITreeItemsObserver, reports the user's actions to the tree (double click and
// Enter, expanding, the context menu 967, drags, keys, tooltips) and carries out the tree's requests to the
// main frame (IWorkspaceFrame): documents open through WM_OPEN_OBJECT, commands go to the frame as menu
// events. A command of a menu whose handler neither the tree nor the frame has is shown disabled.
#include <functional>
#include <memory>
#include <unordered_map>

#include <wx/dialog.h>
#include <wx/treectrl.h>

#include "Dravonix/tree/core/CustWorkspaceObj.h"
#include "Dravonix/tree/core/TreeEvents.h"
#include "Dravonix/tree/core/WorkspaceObj.h"
#include "os/MessageTarget.h"

class CPlcModule;
class CPrjManager;
class CTreeImageList;

// The frame message that opens an object's document (lParam: the CPlcObject*).
inline constexpr std::uint32_t WM_OPEN_OBJECT = 0x40B;

// The record handed with WM_SHOW_XREF and WM_SHOW_OBJECT_PROPERTIES (wParam; valid during the call).
struct TreeFrameRequest {
    std::wstring name, contextName;
    CPlcObject* context = nullptr;
};

class CWorkspaceObj : public wxTreeCtrl, public ITreeItemsObserver, public IWorkspaceFrame {
public:
    CWorkspaceObj(wxWindow* parent, qe::MessageTarget* mainWindow);
    ~CWorkspaceObj() override;

    // The project manager whose options, libraries and tasks the tree reads (null: none).
    void SetPrjManager(CPrjManager* manager) { m_prj = manager; }
    // Whether another thread fills the project's or the libraries' modules now (the preprocessing of an
    // opening or of the libraries): windows must not walk them until its end event.
    static bool IsPreprocessing(const CPrjManager* manager);
    // Builds the tree of the project module (null: empties it).
    void Fill(CPlcModule* module, const std::wstring& projectName);
    // The same with the folder document given: the user-folder tree over it (not owned), the standard tree
    // without one.
    void FillWith(CPlcModule* module, const std::wstring& projectName, pugi::xml_document* folderDocument);
    void ClearTree();
    // The tree's part of a project event (codes of PrjEvents.h); false when it refused an added object.
    bool OnPrjEvent(unsigned code, CPlcObject* object);
    // The look: dark draws the icons for a dark background.
    void SetDark(bool dark);

    CStdWorkspaceObj& Tree() { return *m_tree; }
    // The user-folder tree when the open project arranges its objects in folders, else null.
    CCustWorkspaceObj* FolderTree() const { return dynamic_cast<CCustWorkspaceObj*>(m_tree.get()); }
    // The folder commands of the main frame (33064 new folder, 33066 rename, 33067 delete, 33370 folder
    // properties) on the user-folder tree: whether one applies to the selection, and running it.
    bool CanFolderCommand(int command) const;
    void OnFolderCommand(int command);
    // Library mode: the read-only tree of the library tree pane (before Fill or LoadLibraries).
    void SetLibraryMode();
    void LoadLibraries(const std::vector<CPlcModule*>& libraries);
    // Test hooks: the answer to the question before a folder with children goes; the folder properties
    // dialog's run (kDlgOk or kDlgCancel ends it).
    std::function<folders::CFolderTreeModel::DeleteAnswer(const std::wstring&)> m_deleteFolderHook;
    std::function<int(wxDialog&)> m_folderPropertiesHook;
    // Tests: receives the help topic of F1 in the library tree instead of the frame's help.
    static inline std::function<void(const std::wstring& topic)> s_helpHook;
    // The window's item of a tree item and back (invalid / 0 for none).
    wxTreeItemId WindowItem(TreeItem item) const;
    TreeItem TreeItemOf(const wxTreeItemId& id) const;
    // The first item of the text, depth first (the window's search, for tests).
    wxTreeItemId FindItem(const std::wstring& text) const;

    // A command the frame routes to the focused tree; true when the tree handled it. A handler set here
    // (tests) is asked first.
    bool OnRoutedCommand(int command);
    void SetRoutedCommandHandler(std::function<bool(int command)> handler) { m_routed = std::move(handler); }
    // What a double click on the item does (also Enter): true when a document was opened.
    bool OpenItem(const wxTreeItemId& id);
    // Builds the context menu of the item (selects it); null when it has none.
    std::unique_ptr<wxMenu> MakeContextMenu(const wxTreeItemId& id);
    // The selected items (the user-folder tree selects several).
    std::vector<TreeItem> SelectedItems() const;

private:
    // ITreeItemsObserver
    void OnInserted(TreeItem item) override;
    void OnDeleting(TreeItem item) override;
    void OnChanged(TreeItem item) override;
    void OnSorted(TreeItem parent) override;
    void OnExpanded(TreeItem item, bool expanded) override;
    void OnSelected(TreeItem item) override;
    void OnReset() override;
    void OnRedraw(bool on) override;
    // IWorkspaceFrame
    void OpenObjectDocument(CPlcObject* object) override;
    void SendFrameMessage(unsigned message, const std::wstring& name, const std::wstring& contextName,
                          CPlcObject* context) override;
    void PostCommand(int command) override;
    bool AutoQueryReference() const override;
    bool AutoPropView() const override;
    int MessageBox(const std::wstring& text, unsigned flags) override;
    void AddVarXml(qe::DataObject&, CPlcVar&) override {}

    tree::TreeEventContext Context(CPlcModule* module, const std::wstring& projectName) const;
    wxTreeItemId Build(TreeItem item, const wxTreeItemId& parent);
    void Forget(TreeItem item);
    void ApplyItem(TreeItem item, const wxTreeItemId& id);
    int OnCompareItems(const wxTreeItemId& a, const wxTreeItemId& b) override;
    // Whether the main frame has an enabled handler for the command (asked by an update event).
    bool FrameHandles(int command);

    void OnActivated(wxTreeEvent& event);
    void OnExpandedEvent(wxTreeEvent& event);
    void OnCollapsedEvent(wxTreeEvent& event);
    void OnSelChanged(wxTreeEvent& event);
    // Tells the tree the window's selection; current: the item the user acted on.
    void NoteWindowSelection(const wxTreeItemId& current);
    void OnItemMenu(wxTreeEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnToolTip(wxTreeEvent& event);
    void OnMenu(wxCommandEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    // A drag over the user-folder tree (its own items, variables of the variables editors): hover opening, the
    // margins scrolling, the drop highlight; true when the data may be dropped at the point.
    bool FolderDragOver(wxCoord x, wxCoord y);
    bool FolderDrop(const qe::DataObject& data, wxCoord x, wxCoord y);
    void ClearDropHighlight();
    friend class CFolderDropTarget;
    // Makes the tree of the kind the project needs (the standard or the user-folder tree).
    void UseTree(bool folders);
    void ConfigureFolderTree(CCustWorkspaceObj& tree);
    void EditFolderProperties();

    qe::MessageTarget* m_mainWindow;
    CPrjManager* m_prj = nullptr;
    std::unique_ptr<CModuleQueries> m_queries;
    std::unique_ptr<CStdWorkspaceObj> m_tree;
    std::shared_ptr<CTreeImageList> m_images;
    std::unordered_map<TreeItem, wxTreeItemId> m_ids;
    std::unordered_map<TreeItem, std::size_t> m_sortPositions; // during OnSorted
    std::function<bool(int)> m_routed;
    CPlcModule* m_module = nullptr;
    std::wstring m_projectName;
    int m_frozen = 0;
    bool m_mirroring = false; // the window is being changed to match the items
    bool m_dark = false;
    bool m_libraryMode = false;
    wxTreeItemId m_dropHighlight; // the item a drag over the user-folder tree would drop on
    folders::CDragHover m_hover;
};
