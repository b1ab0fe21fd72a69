#pragma once
// The user-folder project tree without a window (its window is Dravonix/tree/gui/WorkspaceObj.h, which makes
// this tree for a project that arranges its objects in folders): the folders of the project's folder document
// (FolderDoc.h) with the objects placed in them (FolderTree.h), "Tasks" last. It answers the main frame through
// the same interface as the standard tree, adds the folder operations (new folder, rename, delete, moves) and
// holds the window's rules: what may be renamed or dropped where, the keys, a hovered folder that opens during
// a drag and the margins that scroll.
//
// In library mode the same tree shows the libraries linked to the project, read-only, each library's own
// folders under a library root folder (LoadModules; the library tree pane).
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Dravonix/tree/core/FolderDoc.h"
#include "Dravonix/tree/core/FolderTree.h"
#include "Dravonix/tree/core/WorkspaceObj.h"

class CPlcMethodPrototype;
class CPlcObjList;

namespace folders {

// The hover record of a drag: a collapsed folder under the mouse for more than 500 ms opens.
class CDragHover {
public:
    static constexpr long kExpandAfterMs = 500;
    // The item under the mouse at the clock time; true when it has been there long enough to open (the time
    // is cleared then, so it opens once).
    bool Over(TreeItem item, long nowMs);
    void Reset() { m_item = 0; m_since = -1; }

private:
    TreeItem m_item = 0;
    long m_since = -1;
};

// Auto-scroll during a drag: within 10 pixels of an edge of the client rectangle the tree scrolls one line
// (dy: -1 up, 1 down) or one column (dx).
struct ScrollStep {
    int dx = 0, dy = 0;
};
ScrollStep AutoScrollStep(int left, int top, int right, int bottom, int x, int y);

} // namespace folders

class CCustWorkspaceObj : public CStdWorkspaceObj {
public:
    CCustWorkspaceObj(IWorkspaceFrame& frame, IProjectQueries& project);
    ~CCustWorkspaceObj() override;

    // The project's folder document, which saving writes (not owned); none: the module's own copy.
    void SetFolderDocument(pugi::xml_document* document) { m_external = document; }
    // Whether the project is read-only or debugging now (no renames, moves, deletes, keys).
    void SetLockedQuery(std::function<bool()> locked) { m_locked = std::move(locked); }
    // Asked before a folder goes: Yes deletes its objects too, No keeps them in the parent, Cancel nothing.
    void SetDeleteQuestion(std::function<folders::CFolderTreeModel::DeleteAnswer(const std::wstring& folder)> ask)
    {
        m_askDelete = std::move(ask);
    }
    // Deletes the objects of a folder deleted with Yes (the project manager's deletion); null: they stay.
    void SetObjectDeleter(std::function<void(const std::vector<CPlcObject*>&)> deleter)
    {
        m_deleteObjects = std::move(deleter);
    }
    // Told after every change of the folder document or of a name (the project becomes modified).
    void SetModifiedHook(std::function<void()> modified) { m_modified = std::move(modified); }

    bool IsLibraryMode() const { return m_libraryMode; }
    bool IsReadOnlyTree() const { return m_readOnly; }
    folders::CFolderTreeModel* Model() { return m_model.get(); }
    folders::CFolderDocument* Document() { return m_document.get(); }
    // The record type of an item (1 root, 29 folder, 30 group, 7 group variable, the object kinds), 0 none.
    int ItemType(TreeItem item) const;
    bool IsLocked() const { return m_locked && m_locked(); }

    // ---- the tree interface
    bool LoadModule(CPlcModule* module) override;
    bool LoadModules(const std::vector<CPlcModule*>& modules) override;
    void RebuildLibraries(const std::vector<CPlcModule*>&) override {} // the library tree pane shows them
    void ClearTree() override;
    TreeItem FindItem(const CPlcObject* object, TreeItem start = 0) const override;
    bool InsertObject(CPlcObject* object, bool select, int folder = -1, bool flag = false) override;
    void RemoveObject(const CPlcObject* object) override;
    void GetSelectedFolder(SelectedFolder& out) const override;
    int GetSelectedFolderId() const override;
    // The id of the selected item's record, whatever it stands for (a folder, an object's element, a group
    // variable); -1 without selection or record. The element of that id is the object's in the folder document.
    int GetSelectedItemId() const;
    int GetSelectedItemType() const override { return ItemType(m_items.Selection()); }
    bool IsRootSelected() const override;
    bool IsSelectionReadOnly() const override;
    int NewFolder(const std::wstring& name) override;
    bool IsCategoryItem(TreeItem item, bool withRoot) const override;
    void SetFolderOptions(bool readOnly, bool libraryMode) override;
    void SelectObject(const CPlcObject* object) override;
    void RefreshPouItems() override {}
    // After a rename elsewhere (refactoring, the group dialog): the item's text and its element's name follow.
    void UpdateItem(TreeItem item) override;
    int HandleKey(TreeKey key) override;
    int OnDoubleClick(TreeItem item) override;
    int OnContextMenu(TreeItem item) override;
    void OnItemExpanded(TreeItem item, bool expanded) override;
    // The "Interfaces" item of a function block (when it implements any): an item per implemented interface
    // with prototypes (45), under it an item per prototype, its own and its base interfaces' (39 with the
    // method that implements it, 40 without one; overlays 6-10 for a missing method, another signature and
    // an inherited prototype), each with the input variables of the method or the prototype.
    void RefreshFbChildren(CPlcObject* fb, bool onlyIfExpanded) override;
    // A selected prototype item (39, 40) under its implemented interface: the prototype; none otherwise. The
    // implemented interface of a selected item 45.
    CPlcObject* GetSelectedMethodPrototype() const override;
    CPlcObject* GetSelectedImplementedInterface() const override;
    bool IsInterfaceMethodSelected() const override;
    // The drag of one item: "ClpHtreeItem" (a handle that only this tree resolves, valid until EndDrag) and, for
    // an item with an object, what the standard tree offers to the editors ("ClpPlcObj", the name as text, a
    // global variable's XML). Null for the root, items without record and records that do not move.
    std::shared_ptr<qe::DataObject> OnBeginDrag(TreeItem item) override;
    // The drag of two or more selected items: the global variables (without owner) and global variable groups
    // among them, last selected first, as "ClpPlcObjList" (a list of the objects themselves, registered until
    // EndDrag) and their names as text, a line each. Null when none of them is such an object.
    std::shared_ptr<qe::DataObject> OnBeginMultiDrag();
    void EndDrag();
    // F1 in the library tree: ":" + library + "." + the item's object's name (the name alone under a library
    // root folder without text); empty outside library mode, for an item without object or outside a library.
    std::wstring HelpTopic(TreeItem item) const;
    // Two or more items selected: no key acts, no context menu opens, nothing is dropped on the tree.
    bool IsMultipleSelection() const { return m_items.SelectionCount() > 1; }

    // ---- the window's rules
    // F2 and label editing: an editable tree, not in library mode, not locked, not debugging; a folder, or
    // an object that is not a task (a variable only as a group or POU variable).
    bool CanRename(TreeItem item) const;
    bool CanDeleteFolder(TreeItem item) const;
    // A target that takes children: not locked, a container.
    bool CanDropInto(TreeItem target) const;
    // Folders and POUs go into folders and the root, a program onto a task too (it is run by the task and keeps
    // its folder), a group variable only into another global variable group.
    bool CanDrop(TreeItem source, TreeItem target) const;
    // Moves the source (with its subtree) into the target, adds a program to a task, moves a global variable
    // to another group; true when something changed (the project becomes modified).
    bool Drop(TreeItem source, TreeItem target);

    // ---- drops of dragged data (this tree's own drags and the variable editors')
    // The items a drop of the data moves: this tree's dragged item ("ClpHtreeItem"), or the group variables
    // named by a variable of "ClpPlcObj" or the variables of "ClpPlcObjList" (copies a variable editor drags;
    // their items are found by name). Foreign and stale handles give none.
    std::vector<TreeItem> DraggedItems(const qe::DataObject& data) const;
    // The drag-over rule: true (the move effect and the drop highlight) when the first dragged item may be
    // dropped on the target; a variable from an editor only while no document is modified.
    bool CanDropData(const qe::DataObject& data, TreeItem target, bool documentsModified) const;
    // The drop: each dragged item moves in order; true when one moved.
    bool DropData(const qe::DataObject& data, TreeItem target);
    static qe::ClipFormat TreeItemFormat();
    static qe::ClipFormat PlcObjListFormat();

    enum class RenameResult { Unchanged, Renamed, Refused };
    // The end of a label edit: an empty text changes nothing; a folder takes the text; an object is checked
    // (string 1942 an invalid name, 1545 a name in use) and renamed, a program run by tasks in them too, the
    // element keeping the object's name.
    RenameResult RenameItem(TreeItem item, const std::wstring& text);
    // Deletes the selected folder after the question; true when it went.
    bool DeleteSelectedFolder();

private:
    struct InterfacePrototype {
        CPlcMethodPrototype* prototype;
        bool inherited; // declared by a base interface
    };
    std::vector<InterfacePrototype> PrototypesOf(CPlcObject* itf) const;
    // The method prototype items (44) of an interface's item, each with its input variables; the member
    // items (7) of a structure's item.
    void SyncPrototypes(TreeItem item);
    // A variable item of a global variable group (a structure's member is type 7 too, but no group variable).
    bool IsGroupVariable(TreeItem item) const;
    void DecorateItems(TreeItem item);
    void UpdateFolderImage(TreeItem item);
    void Modified();
    TreeItem SelectedContainer() const;
    void LoadLibrary(CPlcModule& library);

    pugi::xml_document* m_external = nullptr;
    pugi::xml_document m_libraryDocument; // library mode: the private document of the libraries' folders
    std::unique_ptr<folders::CFolderDocument> m_document;
    std::unique_ptr<folders::CFolderTreeModel> m_model;
    bool m_readOnly = false;
    bool m_libraryMode = false;
    std::function<bool()> m_locked;
    std::function<folders::CFolderTreeModel::DeleteAnswer(const std::wstring&)> m_askDelete;
    std::function<void(const std::vector<CPlcObject*>&)> m_deleteObjects;
    std::function<void()> m_modified;
    TreeItem m_dragItem = 0;           // the item a drag of this tree carries
    std::unique_ptr<CPlcObjList> m_dragList; // the objects of a drag of several items (not owned)
    qe::Handle32 m_dragListHandle = 0;       // its "ClpPlcObjList" handle
    qe::Handle32 m_dragItemHandle = 0; // its "ClpHtreeItem" handle
};
