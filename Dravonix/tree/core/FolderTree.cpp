/*
 * Keeps a tree control and the XML folder document in step, with a record per placed item that
 * links its handle to an element id and a program object. A load puts up the folder items first,
 * then looks up each object's element to find its folder, adding an element where none can be
 * used, and sorts at the end. Edits go to the document before the tree, so a refused change leaves
 * the items as they were. AddItem fills the three lookup maps and Forget empties them item by
 * item; Forget has to run while the item still exists, because it walks the item's children.
 */
#include "Dravonix/tree/core/FolderTree.h"

#include <algorithm>

#include "Dravonix/tree/core/TreeResources.h"
#include "QeBase/XmlNode.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"

namespace folders {
namespace {
using tree::TreeIcon;

// An SFC program or function block shares the icon of its plain counterpart, and folders, library
// roots and groups share the closed folder. Numbers without a case, such as 41 (an interface), get
// the icon for other user types.
int IconOf(int type)
{
    switch (type) {
    case kRootItem: return int(TreeIcon::Root);
    case kFolderItem:
    case kLibraryRootItem:
    case kGroupItem: return int(TreeIcon::FolderClosed);
    case 2:
    case 3: return int(TreeIcon::TaskProgram);
    case 4:
    case 5: return int(TreeIcon::LibraryFB);
    case 6: return int(TreeIcon::LibraryFunction);
    case 33: return int(TreeIcon::Structure);
    case 34: return int(TreeIcon::Enumeration);
    case 35: return int(TreeIcon::Subrange);
    case 36: return int(TreeIcon::Typedef);
    case 43: return int(TreeIcon::MacroOther);
    default: return int(TreeIcon::VarOtherUserType);
    }
}

// An object that is no CPlcProgram counts as not SFC, so ItemTypeOf gives it the plain number: a
// program is 3 when written in SFC and 2 otherwise.
bool IsSfc(const CPlcObject& object)
{
    const auto* pou = dynamic_cast<const CPlcProgram*>(&object);
    return pou && pou->GetLanguage() == TYSRC_SFC;
}
} // namespace

// Maps an object to the item type that icons, sorting and the editing rules work with. 0 means the
// kind has no place in this tree, and Place then adds nothing for it.
int ItemTypeOf(const CPlcObject& object)
{
    switch (object.GetObjType()) {
    case PLCOBJ_PROGRAM: return IsSfc(object) ? 3 : 2;
    case PLCOBJ_FUNCTIONBLOCK: return IsSfc(object) ? 5 : 4;
    case PLCOBJ_FUNCTION: return 6;
    case PLCOBJ_STRUCT: return 33;
    case PLCOBJ_ENUM: return 34;
    case PLCOBJ_SUBRANGE: return 35;
    case PLCOBJ_TYPEDEF: return 36;
    case PLCOBJ_INTERFACE: return 41;
    case PLCOBJ_MACRO: return 43;
    case PLCOBJ_VARGROUP: return kGroupItem;
    default: return 0;
    }
}

CFolderTreeModel::CFolderTreeModel(CTreeItems& items, CFolderDocument& document, bool readOnly)
    : m_items(items), m_document(document), m_readOnly(readOnly)
{}

// The one place where records and lookups are entered, so an item appended past it has no record
// and the editing methods refuse it. Answers 0, with nothing recorded, when the control makes no
// item.
TreeItem CFolderTreeModel::AddItem(TreeItem parent, const std::wstring& text, const FolderRecord& record)
{
    auto data = std::make_unique<TreeItemData>();
    data->type = TreeItemKind(record.type);
    data->object = record.object;
    data->readOnly = record.locked;
    const int icon = IconOf(record.type);
    const TreeItem item = m_items.Append(parent, text, icon, icon, std::move(data));
    if (!item)
        return 0;
    m_records[item] = record;
    // If an id or object is entered a second time, the later item takes over the lookup; Forget
    // allows for that.
    if (record.id >= 0)
        m_byId[record.id] = item;
    if (record.object)
        m_byObject[record.object] = item;
    return item;
}

TreeItem CFolderTreeModel::ItemOfId(int id) const
{
    const auto it = m_byId.find(id);
    return it == m_byId.end() ? 0 : it->second;
}

TreeItem CFolderTreeModel::ItemOf(const CPlcObject* object) const
{
    const auto it = m_byObject.find(object);
    return it == m_byObject.end() ? 0 : it->second;
}

const FolderRecord* CFolderTreeModel::Record(TreeItem item) const
{
    const auto it = m_records.find(item);
    return it == m_records.end() ? nullptr : &it->second;
}

void CFolderTreeModel::Clear()
{
    m_items.DeleteAll();
    m_records.clear();
    m_byId.clear();
    m_byObject.clear();
}

// Relies on Folders() giving parents before children: a parent's item must already be in m_byId
// when its subfolder comes up.
void CFolderTreeModel::AddFolderItems()
{
    for (const FolderEntry& entry : m_document.Folders()) {
        const TreeItem parent = entry.parentId == -1 ? m_root : ItemOfId(entry.parentId);
        // A folder whose parent has no item is left out, and its own subfolders then drop out for
        // the same reason.
        if (!parent)
            continue;
        FolderRecord folder;
        folder.type = entry.rootLib ? kLibraryRootItem : kFolderItem;
        folder.id = entry.id;
        folder.locked = entry.locked;
        folder.movable = folder.container = folder.editable = !m_readOnly;
        AddItem(parent, entry.name, folder);
    }
}

// Hidden objects get no item. With folder -1 each object is looked up in the whole document,
// otherwise only below the given folder, which keeps equal names in two libraries apart.
void CFolderTreeModel::PlaceModule(CPlcModule& module, int folder)
{
    for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctions(), &module.GetFunctionBlocks()})
        for (CPlcObject* object : *list)
            if (object && !object->IsHidden())
                Place(object, folder);
    const CPlcGlobalVars& globals = module.GetGlobalVars();
    for (std::size_t i = 0; i < globals.GetGroupCount(); ++i)
        if (CPlcVarGroup* group = globals.GetGroup(i); group && !group->IsHidden())
            Place(group, folder);
    for (CPlcObjList* list : {&module.GetTypeDefs(), &module.GetStructs(), &module.GetEnums(), &module.GetSubranges(),
                              &module.GetMacros(), &module.GetInterfaces()})
        for (CPlcObject* object : *list)
            if (object && !object->IsHidden())
                Place(object, folder);
}

// The order of steps matters. The counter is read before anything can ask for a new id, folder
// items exist before objects look for their parents, and sorting waits until all items are there.
void CFolderTreeModel::Load(CPlcModule& module, const std::wstring& projectName)
{
    Clear();
    m_document.ReadCounter();
    // Placing looks up every object with folder -1, the one case the index serves; it is switched
    // off again once the objects are placed.
    m_document.SetIndexed(true);
    m_items.BeginBulk();
    FolderRecord root;
    root.type = kRootItem;
    root.container = !m_readOnly;
    root.editable = !m_readOnly;
    m_root = AddItem(0, projectName + L" Project", root);
    // An empty project name leaves the name stored on the root element untouched.
    if (!projectName.empty()) {
        pugi::xml_node element = m_document.Root();
        pugi::xml_attribute name = element.attribute("name");
        if (!name)
            name = element.append_attribute("name");
        name.set_value(qe::xml::ToUtf8(projectName).c_str());
    }
    AddFolderItems();
    PlaceModule(module, -1);
    m_document.SetIndexed(false);
    Sort(m_root);
    m_items.SetExpanded(m_root, true);
    m_items.EndBulk();
}

// Needs the library root folders in the document already, since each pair names a module and the
// id of its folder. No index is switched on, because lookups below a given folder do not use it.
void CFolderTreeModel::LoadLibraries(const std::vector<std::pair<CPlcModule*, int>>& libraries,
                                     const std::wstring& rootText)
{
    Clear();
    m_document.ReadCounter();
    m_items.BeginBulk();
    FolderRecord root;
    root.type = kRootItem;
    m_root = AddItem(0, rootText, root);
    AddFolderItems();
    for (const auto& [library, folder] : libraries)
        if (library && folder >= 1)
            PlaceModule(*library, folder);
    Sort(m_root);
    m_items.SetExpanded(m_root, true);
    m_items.EndBulk();
}

// Finds or makes the object's element, then hangs an item under the item of the element's parent
// folder. Answers 0 for a null object or a kind without item type.
TreeItem CFolderTreeModel::Place(CPlcObject* object, int folder)
{
    const int type = object ? ItemTypeOf(*object) : 0;
    if (!type)
        return 0;
    FolderRecord record;
    record.type = type;
    record.object = object;
    // Set in a read-only tree too; CanDrop tests m_readOnly by itself.
    record.movable = true;
    record.editable = !m_readOnly && object->GetObjType() != PLCOBJ_METHOD;
    record.container = type == kGroupItem && !m_readOnly;
    const ElementKind kind = ElementKindOf(*object);
    TreeItem parent = 0;
    const FoundElement found = m_document.FindElement(kind, object->GetName(), folder);
    if (found) {
        parent = found.parentId == -1 ? m_root : ItemOfId(found.parentId);
        record.id = found.id;
        // Stamp 1 (an empty password) clears the object's read-only flag and stamp 2 sets it;
        // without the attribute the flag stays as the object brought it.
        if (found.readOnlyStamp && !m_readOnly)
            object->SetReadOnly(found.readOnlyStamp == 2);
    }
    // Reached when no element was found, and also when one was found but its parent folder shows
    // no item. Either way a new element is added and its id goes into the record.
    if (!parent) {
        int target = folder;
        // DefinitionFolderId may add one or two folders to the document, and it answers -4 for a
        // kind without a folder, which ends up under the root below.
        if (target == -1 && kind == ElementKind::Definition)
            target = m_document.DefinitionFolderId(std::uint32_t(object->GetObjType()));
        // Example: a project holding just one structure, with an empty document, gets
        // "Definitions" as id 1 and "Structures" as id 2. Neither has an item yet, so the loop
        // adds both, parent first, and the structure's element becomes id 3.
        if (target >= 1 && !ItemOfId(target)) {
            // A folder made just now for a definition: its item (and "Definitions" above it) follow.
            for (const FolderEntry& entry : m_document.Folders())
                if (!ItemOfId(entry.id)) {
                    const TreeItem above = entry.parentId == -1 ? m_root : ItemOfId(entry.parentId);
                    FolderRecord made;
                    made.type = kFolderItem;
                    made.id = entry.id;
                    made.movable = made.container = made.editable = !m_readOnly;
                    if (above)
                        AddItem(above, entry.name, made);
                }
        }
        parent = target >= 1 ? ItemOfId(target) : m_root;
        if (!parent)
            parent = m_root;
        const FolderRecord* parentRecord = Record(parent);
        const pugi::xml_node element =
            m_document.AddElement(kind, object->GetName(), parentRecord && parentRecord->id >= 1 ? parentRecord->id : -1);
        record.id = element ? int(ReadNumber(element.attribute("id").value())) : -1;
    }
    const TreeItem item = AddItem(parent, object->GetName(), record);
    // Variables get items but no elements. Their ids still come from the document's counter, so
    // they cannot collide with an element's: with the counter at 7, three variables take 7, 8 and
    // 9 and "nextID" becomes 10.
    if (item && type == kGroupItem)
        if (auto* group = dynamic_cast<CPlcVarGroup*>(object))
            for (CPlcObject* var : group->GetVarList()) {
                if (!var || var->IsHidden())
                    continue;
                FolderRecord variable;
                variable.type = kGroupVarItem;
                variable.object = var;
                variable.id = m_document.AllocateId();
                variable.movable = true;
                variable.editable = !m_readOnly;
                AddItem(item, var->GetName(), variable);
            }
    return item;
}

// Answers the document id, not the item handle, or -1 when the tree is read-only, the parent is no
// folder or root, or the document refuses.
int CFolderTreeModel::NewFolder(const std::wstring& name, TreeItem parent)
{
    const FolderRecord* record = Record(parent);
    if (m_readOnly || !record || (record->type != kFolderItem && record->type != kRootItem &&
                                  record->type != kLibraryRootItem))
        return -1;
    const int id = m_document.NewFolder(name, record->type == kRootItem ? -1 : record->id);
    if (id < 0)
        return -1;
    FolderRecord folder;
    folder.type = kFolderItem;
    folder.id = id;
    folder.movable = folder.container = folder.editable = true;
    AddItem(parent, name, folder);
    Sort(parent);
    return id;
}

// Folders are judged by their lock, everything else by its object. A library root has no object
// and so cannot be renamed.
bool CFolderTreeModel::CanRename(TreeItem item) const
{
    const FolderRecord* record = Record(item);
    if (m_readOnly || !record || item == m_root || !record->editable)
        return false;
    if (record->type == kFolderItem)
        return !record->locked;
    return record->object && !record->object->IsReadOnly();
}

bool CFolderTreeModel::RenameFolder(TreeItem item, const std::wstring& name)
{
    const FolderRecord* record = Record(item);
    if (name.empty() || !record || record->type != kFolderItem || !CanRename(item))
        return false;
    if (!m_document.SetElementName(record->id, name))
        return false;
    m_items.SetText(item, name);
    Sort(m_items.Parent(item));
    return true;
}

// Brings the element and the item up to a name the object already carries. A group's variable has
// no element, so for it just the item's text and position change.
void CFolderTreeModel::ObjectRenamed(const CPlcObject* object)
{
    const TreeItem item = ItemOf(object);
    const FolderRecord* record = Record(item);
    if (!record)
        return;
    // The element keeps the object's own name, letter case included: a later load finds it by that name.
    m_document.SetElementName(record->id, object->GetName());
    m_items.SetText(item, object->GetName());
    Sort(m_items.Parent(item));
}

// Drops the records of the item, and with subtree those of everything below it; the control's
// items stay until the caller deletes them.
void CFolderTreeModel::Forget(TreeItem item, bool subtree)
{
    if (subtree)
        for (TreeItem child : m_items.Children(item))
            Forget(child, true);
    const auto it = m_records.find(item);
    if (it == m_records.end())
        return;
    // The lookup entry goes only if it still points to this item; otherwise removing an older item
    // would make a newer one with the same id or object unfindable.
    if (it->second.id >= 0 && ItemOfId(it->second.id) == item)
        m_byId.erase(it->second.id);
    if (it->second.object && ItemOf(it->second.object) == item)
        m_byObject.erase(it->second.object);
    m_records.erase(it);
}

// On No the contents move up to the folder's parent. On any other answer but Cancel they go with
// the folder, and the objects are listed for the caller; they are not deleted here.
bool CFolderTreeModel::DeleteFolder(TreeItem item, DeleteAnswer answer, std::vector<CPlcObject*>* objects)
{
    const FolderRecord* record = Record(item);
    if (m_readOnly || !record || record->type != kFolderItem || record->locked || !record->editable ||
        answer == DeleteAnswer::Cancel)
        return false;
    // Copied out because Forget erases the record before the work is done.
    const int id = record->id;
    if (!m_document.ElementById(id))
        return false;
    const TreeItem parent = m_items.Parent(item);
    if (answer == DeleteAnswer::No) {
        // A list taken beforehand, since every Move takes a child away from the item being walked.
        const std::vector<TreeItem> children = m_items.Children(item);
        for (TreeItem child : children)
            Move(child, parent);
    } else if (objects) {
        std::vector<TreeItem> pending = m_items.Children(item);
        while (!pending.empty()) {
            const TreeItem next = pending.back();
            pending.pop_back();
            // Variables are left out because their group is already in the list. Items without a
            // record add nothing but are still searched below.
            if (const FolderRecord* below = Record(next); below && below->object && below->type != kGroupVarItem)
                objects->push_back(below->object);
            for (TreeItem child : m_items.Children(next))
                pending.push_back(child);
        }
    }
    // Removing the element takes everything below it along, so children that are to survive must
    // have been moved out by now.
    m_document.RemoveElement(id);
    Forget(item);
    m_items.Delete(item);
    Sort(parent);
    return true;
}

void CFolderTreeModel::RemoveObject(const CPlcObject* object)
{
    const TreeItem item = ItemOf(object);
    const FolderRecord* record = Record(item);
    if (!record)
        return;
    m_document.RemoveElement(record->id);
    Forget(item);
    m_items.Delete(item);
}

bool CFolderTreeModel::CanDrop(TreeItem source, TreeItem target) const
{
    const FolderRecord* from = Record(source);
    const FolderRecord* to = Record(target);
    if (m_readOnly || !from || !to || source == target || !from->movable || !to->container)
        return false;
    if (from->type == kGroupVarItem || to->type == kGroupItem)
        return false; // a variable changes its group through the project, not the document
    // Walks from the target up to the root, so a folder cannot be dropped into its own subtree.
    for (TreeItem up = target; up; up = m_items.Parent(up))
        if (up == source)
            return false;
    // Dropping an item on the parent it already has would change nothing.
    return m_items.Parent(source) != target;
}

// Rebuilds the item and everything below it under the new parent, with new handles but the same
// ids and objects. The source items remain for the caller to delete.
TreeItem CFolderTreeModel::CopySubtree(TreeItem source, TreeItem parent)
{
    const FolderRecord* found = Record(source);
    TreeItem copy = 0;
    if (found) {
        // A copy by value, because Forget erases the record that found points to. Only this item
        // is forgotten here; each child's record is still needed when the recursion reaches it.
        const FolderRecord record = *found;
        Forget(source, false);
        copy = AddItem(parent, m_items.Text(source), record);
    } else {
        // An item the folder file does not hold (a group's variable, a structure's member, an interface's
        // prototype) keeps its own record and images.
        const TreeItemData* data = m_items.Record(source);
        copy = m_items.Append(parent, m_items.Text(source), m_items.Image(source), m_items.SelectedImage(source),
                              data ? std::make_unique<TreeItemData>(*data) : nullptr);
        if (copy)
            m_items.SetImages(copy, m_items.Image(source), m_items.SelectedImage(source), m_items.Overlay(source));
    }
    if (!copy)
        return 0;
    m_items.SetExpanded(copy, m_items.IsExpanded(source));
    for (TreeItem child : std::vector<TreeItem>(m_items.Children(source)))
        CopySubtree(child, copy);
    return copy;
}

// Answers the new handle, since the source handle is gone afterwards, or 0 when nothing moved. It
// checks only that both ends have records and that the document accepts the move; whether a user
// may drop there is for CanDrop to say.
TreeItem CFolderTreeModel::Move(TreeItem source, TreeItem target)
{
    const FolderRecord* from = Record(source);
    const FolderRecord* to = Record(target);
    if (!from || !to || source == target)
        return 0;
    const int targetId = to->type == kRootItem ? -1 : to->id;
    if (!m_document.MoveElement(from->id, targetId))
        return 0;
    const TreeItem moved = CopySubtree(source, target);
    // No Forget is needed: CopySubtree has already taken the old items out of the records.
    m_items.Delete(source);
    Sort(target);
    return moved;
}

// A library root sorts as a folder, and an item without a record gets type 0. Order, fixed order
// and task number keep their defaults, so type and text decide here.
SortKey CFolderTreeModel::KeyOf(TreeItem item) const
{
    SortKey key;
    const FolderRecord* record = Record(item);
    key.hasRecord = record != nullptr;
    key.type = record ? (record->type == kLibraryRootItem ? kFolderItem : record->type) : 0;
    key.text = m_items.Text(item);
    return key;
}

// Sorts the whole subtree, not just one level. A parent of 0 is let through, so callers may pass
// the result of Parent unchecked.
void CFolderTreeModel::Sort(TreeItem parent)
{
    if (!parent)
        return;
    m_items.SortChildrenBy(parent, [this](TreeItem a, TreeItem b) { return SortsBefore(KeyOf(a), KeyOf(b)); });
    for (TreeItem child : m_items.Children(parent))
        if (m_items.HasChildren(child))
            Sort(child);
}

} // namespace folders
