#pragma once
// The user-folder tree's items over its document (FolderDoc.h), without a window: the root, the folders of
// the document and the module's objects placed in them, each item with its record (type, object, element
// id, what it allows). A new folder, renaming, deleting with or without the children and moving keep the
// document and the items in step; siblings are kept in the folder tree's order (folders first, ...).
//
//   folders::CFolderDocument document(module.GetFolderTree());
//   folders::CFolderTreeModel tree(items, document);
//   tree.Load(module, L"conveyor");
#include <map>
#include <string>
#include <vector>

#include "Dravonix/tree/core/FolderDoc.h"
#include "Dravonix/tree/core/TreeItems.h"

class CPlcModule;
class CPlcObject;

namespace folders {

// Item types of the folder tree.
enum ItemType : int {
    kRootItem = 1,
    kGroupVarItem = 7,
    kFolderItem = 29,
    kGroupItem = 30,
    kLibraryRootItem = 42,
};
// The item type of an object (program 2 or 3 in SFC, block 4 or 5, function 6, structure 33, enumeration 34,
// subrange 35, typedef 36, interface 41, macro 43, group 30); 0 for kinds the tree does not place.
int ItemTypeOf(const CPlcObject& object);

struct FolderRecord {
    int type = 0;
    CPlcObject* object = nullptr;
    int id = -1;
    bool movable = false, container = false, editable = false;
    bool locked = false; // folders: a non-empty "ROPassword"
};

class CFolderTreeModel {
public:
    CFolderTreeModel(CTreeItems& items, CFolderDocument& document, bool readOnly = false);

    // Builds the root ("<name> Project"), the folders and every visible object of the module: in the folder
    // of its element, or, without one, placed anew (definitions in their "Definitions" folder, the others
    // under the root).
    void Load(CPlcModule& module, const std::wstring& projectName);
    // Library mode (a read-only tree): the root with the text (type 1, no id), the folders of the document
    // (library root folders type 42) and each library's objects placed inside the root folder of its id.
    void LoadLibraries(const std::vector<std::pair<CPlcModule*, int>>& libraries, const std::wstring& rootText);
    TreeItem Root() const { return m_root; }
    TreeItem ItemOfId(int id) const;
    TreeItem ItemOf(const CPlcObject* object) const;
    const FolderRecord* Record(TreeItem item) const;

    // Places an object under the folder of the id (-1: its element's place, or the root / its definition
    // folder for a new one); the item or 0.
    TreeItem Place(CPlcObject* object, int folder = -1);
    // A new folder under the folder item or the root; its id, -1 when the parent takes no folder.
    int NewFolder(const std::wstring& name, TreeItem parent);
    // Folders and objects of an editable tree, not the root; a locked folder neither.
    bool CanRename(TreeItem item) const;
    // A folder's new name (the element's "name" follows); false when it may not be renamed or is empty.
    bool RenameFolder(TreeItem item, const std::wstring& name);
    // After an object was renamed: its item's text and its element's "name" are the object's name.
    void ObjectRenamed(const CPlcObject* object);
    enum class DeleteAnswer { Yes, No, Cancel };
    // Deletes a folder: its children with it (Yes: their objects are listed for the caller to delete), or
    // moved to the end of its parent (No); Cancel does nothing. False when nothing was deleted.
    bool DeleteFolder(TreeItem item, DeleteAnswer answer, std::vector<CPlcObject*>* objects = nullptr);
    // Removes an object's item and only its own element (found by the item's id).
    void RemoveObject(const CPlcObject* object);
    // A drop of the source on the target: the target takes children (a folder, the root; a group takes
    // only its variables, which the tree does not move here), the source moves, and a folder never goes
    // into its own subtree.
    bool CanDrop(TreeItem source, TreeItem target) const;
    // Moves the source with its subtree in the items and in the document (ids unchanged); the new item.
    TreeItem Move(TreeItem source, TreeItem target);
    // Sorts the item's children in the folder tree's order, and below them.
    void Sort(TreeItem parent);

private:
    void Clear();
    void AddFolderItems();
    void PlaceModule(CPlcModule& module, int folder);
    TreeItem AddItem(TreeItem parent, const std::wstring& text, const FolderRecord& record);
    TreeItem CopySubtree(TreeItem source, TreeItem parent);
    // Drops the records and map entries of the item (and below it).
    void Forget(TreeItem item, bool subtree = true);
    SortKey KeyOf(TreeItem item) const;

    CTreeItems& m_items;
    CFolderDocument& m_document;
    bool m_readOnly;
    TreeItem m_root = 0;
    std::map<TreeItem, FolderRecord> m_records;
    std::map<int, TreeItem> m_byId;
    std::map<const CPlcObject*, TreeItem> m_byObject;
};

} // namespace folders
