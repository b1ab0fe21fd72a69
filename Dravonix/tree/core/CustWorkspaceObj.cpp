/*
 * Shows a project, or in library mode a set of libraries, as a tree of folders, objects, global
 * variables and tasks, and applies the user's edits to it. Loading builds a folder document and a
 * folder model over it, then fills the tree items and decorates them with pictures and child
 * items. Folders and objects have a record in the folder model, while tasks, group variables and
 * structure members exist as tree items alone, so many methods ask the model first and the item
 * data second. Renames, moves and deletions pass a permission check before they change anything
 * and then report through the modified callback. Drags publish handles to members of this object,
 * so a drag must be ended before the tree is cleared or destroyed.
 */
#include "Dravonix/tree/core/CustWorkspaceObj.h"

#include <algorithm>

#include "QeBase/ResourceString.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"
#include "os/HandleTable.h"

using folders::CFolderTreeModel;
using tree::TreeIcon;

namespace folders {

// Answers true once when the drag has rested on the same item for longer than kExpandAfterMs.
// Entering an item at 1000 starts the wait, so the first call with nowMs - 1000 above the limit
// fires; a call exactly at the limit does not.
bool CDragHover::Over(TreeItem item, long nowMs)
{
    // A change of item restarts the wait, and moving off the items (null) leaves no wait running.
    if (item != m_item) {
        m_item = item;
        m_since = item ? nowMs : -1;
        return false;
    }
    if (!item || m_since < 0 || nowMs - m_since <= kExpandAfterMs)
        return false;
    // Ends the wait, so the same item does not fire again until the drag has left it and come
    // back.
    m_since = -1;
    return true;
}

// Gives the scroll direction for a point near or beyond an edge of the rectangle. With top 0 and
// bottom 100, y = 95 scrolls down, y = 9 scrolls up, and y = 10 or y = 90 does nothing. The two
// axes are independent, so a corner scrolls both ways.
ScrollStep AutoScrollStep(int left, int top, int right, int bottom, int x, int y)
{
    constexpr int kMargin = 10;
    ScrollStep step;
    // In a rectangle lower than two margins both vertical tests can hold; the bottom one wins, as
    // the left one does for the horizontal pair below.
    if (y > bottom - kMargin)
        step.dy = 1;
    else if (y < top + kMargin)
        step.dy = -1;
    if (x < left + kMargin)
        step.dx = -1;
    else if (x > right - kMargin)
        step.dx = 1;
    return step;
}

} // namespace folders

namespace {
constexpr unsigned kEmptyName = 1942, kNameExists = 1545, kLibrariesRoot = 1938, kIecDeclaration = 1949;
const qe::ResourceStringEntry kStrings[] = {
    {kEmptyName, L"Empty object name"},
    {kNameExists, L"Object name already exist"},
    {kLibrariesRoot, L"Project libraries"},
    {kIecDeclaration, L"IEC Textual declaration must be consistent with new name.\nPlease fix it manually"},
};
// Filed under the program (null module), as the tree's other strings.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

constexpr unsigned kStopIcon = 0x10;
// The mask goes to FindObj in RenameItem. Its two cleared bits, 0x00100000 and 0x00000100, let an
// object take a name that exists only among those two kinds.
constexpr std::uint32_t kClashMask = 0xFFEFFEFF; // every kind but groups and kind 0x100

// A library module is named by its file: the tree shows the file's name without folder and extension.
std::wstring LibraryName(const CPlcModule& library)
{
    // "libs/motor.v2.lib" becomes "motor.v2": both slash styles end the folder part, and just the
    // last dot starts the extension.
    std::wstring name = library.GetName();
    if (const auto slash = name.find_last_of(L"/\\"); slash != std::wstring::npos)
        name.erase(0, slash + 1);
    // A dot in first place is part of the name, so ".abc" stays whole instead of becoming empty.
    if (const auto dot = name.rfind(L'.'); dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    // A module name ending in a slash leaves nothing to show; the full name is used then, so the
    // library's folder still gets a text.
    return name.empty() ? library.GetName() : name;
}

// Item types that get an open or closed folder picture and have nothing to open on a double click.
// Groups are not among them, which is why UpdateFolderImage and OnDoubleClick test for kGroupItem
// separately.
bool IsFolderLike(int type)
{
    return type == folders::kFolderItem || type == folders::kLibraryRootItem || type == 17 || type == 18;
}
} // namespace

CCustWorkspaceObj::CCustWorkspaceObj(IWorkspaceFrame& frame, IProjectQueries& project)
    : CStdWorkspaceObj(frame, project)
{
    (void)kRegistered;
}

CCustWorkspaceObj::~CCustWorkspaceObj()
{
    // The process-wide handle table may still point at m_dragItem and m_dragList; both handles
    // must be gone before these members are.
    EndDrag();
}

// Library mode implies read-only, whatever the caller passes first. LoadModule gives m_readOnly to
// the model it creates, so set the options before loading.
void CCustWorkspaceObj::SetFolderOptions(bool readOnly, bool libraryMode)
{
    m_readOnly = readOnly || libraryMode;
    m_libraryMode = libraryMode;
}

// The folder model's record decides the type where there is one, and the item data answers for the
// rest. Both use the same numbering, which lets callers compare the result with folder constants
// and TreeItemKind values alike. A null item or one without any data gives 0.
int CCustWorkspaceObj::ItemType(TreeItem item) const
{
    if (!item)
        return 0;
    if (m_model)
        if (const folders::FolderRecord* record = m_model->Record(item))
            return record->type;
    const TreeItemData* data = m_items.Record(item);
    return data ? int(data->type) : 0;
}

void CCustWorkspaceObj::Modified()
{
    if (m_modified)
        m_modified();
}

void CCustWorkspaceObj::ClearTree()
{
    // The order matters: the drag handles go while their item still exists, and the model goes
    // before the document it was built on.
    EndDrag();
    CStdWorkspaceObj::ClearTree();
    m_model.reset();
    m_document.reset();
}

// Dresses everything below the item but not the item itself, so a caller that has just placed or
// moved an item must set that one's picture and children on its own, as Drop does.
void CCustWorkspaceObj::DecorateItems(TreeItem item)
{
    for (TreeItem child : m_items.Children(item)) {
        const TreeItemData* record = m_items.Record(child);
        if (record && record->object)
            SetDisplay(child, record->object);
        if (!record || !record->object || ItemType(child) == folders::kGroupItem)
            UpdateFolderImage(child); // folders and the global variable groups
        // Comes before the recursion, so the members and prototypes added here are visited by it
        // as well.
        SyncPrototypes(child);
        DecorateItems(child);
    }
}

// Chooses the picture from the item's type, its expanded state and its folder's attributes. Other
// item types return at once and keep the picture SetDisplay gave them.
void CCustWorkspaceObj::UpdateFolderImage(TreeItem item)
{
    const int type = ItemType(item);
    if (!IsFolderLike(type) && type != folders::kGroupItem)
        return;
    const bool open = m_items.IsExpanded(item);
    int image = int(open ? TreeIcon::FolderOpen : TreeIcon::FolderClosed);
    const folders::FolderRecord* record = m_model ? m_model->Record(item) : nullptr;
    // A library's folder shows the library; a folder generated as a library its mark.
    if (type == folders::kLibraryRootItem)
        image = int(TreeIcon::LibraryRoot);
    else if (type == folders::kFolderItem && record && m_document &&
             folders::StringToBool(m_document->ElementById(record->id).attribute("libGeneration").value()))
        image = int(TreeIcon::GenerationFolder);
    // The lock mark is not shown in the library tree.
    const bool locked = !m_libraryMode && record && record->locked;
    m_items.SetImages(item, image, image, int(locked ? tree::TreeOverlay::Locked : tree::TreeOverlay::None));
}

bool CCustWorkspaceObj::LoadModule(CPlcModule* module)
{
    if (!module)
        return false;
    ClearTree();
    m_module = module;
    // An external folder document, when one is set, takes the place of the module's own tree, and
    // later folder changes then go into it.
    pugi::xml_document& document = m_external ? *m_external : module->GetFolderTree();
    m_document = std::make_unique<folders::CFolderDocument>(document);
    m_model = std::make_unique<CFolderTreeModel>(m_items, *m_document, m_readOnly);
    RefreshUserTypeKinds(false);
    m_model->Load(*module, L"");
    m_fixed.root = m_model->Root();
    m_items.BeginBulk();
    // The tasks node is appended straight to the tree, without a model record or item data. Other
    // methods therefore recognise it by comparing with m_fixed.tasks, not by its type.
    m_fixed.tasks = m_items.Append(m_fixed.root, tree::TreeString(tree::str::kTasks), int(TreeIcon::Root),
                                   int(TreeIcon::Root));
    DecorateItems(m_fixed.root);
    m_items.EndBulk();
    BindSfcDocuments();
    return true;
}

// Library mode builds one root folder per library in a document of its own and shows them with a
// read-only model. Null modules are skipped.
bool CCustWorkspaceObj::LoadModules(const std::vector<CPlcModule*>& modules)
{
    if (!m_libraryMode)
        return CStdWorkspaceObj::LoadModules(modules);
    // Must precede the reset of m_libraryDocument, because the m_document of an earlier load still
    // wraps it.
    ClearTree();
    m_libraryDocument.reset();
    m_document = std::make_unique<folders::CFolderDocument>(m_libraryDocument);
    m_model = std::make_unique<CFolderTreeModel>(m_items, *m_document, true);
    std::vector<std::pair<CPlcModule*, int>> libraries;
    for (CPlcModule* library : modules) {
        if (!library)
            continue;
        // A library without a folder tree passes null and still gets its root folder. The id
        // returned here holds only until the next library is added.
        const int folder = m_document->AddLibraryRootFolder(
            library->HasFolderTree() ? &library->GetFolderTree() : nullptr, LibraryName(*library));
        libraries.emplace_back(library, folder);
    }
    // Ids were numbered again with each library: look the root folders up by their libraries' names.
    for (auto& [library, folder] : libraries)
        folder = m_document->AddLibraryRootFolder(nullptr, LibraryName(*library));
    m_model->LoadLibraries(libraries, tree::TreeString(kLibrariesRoot));
    m_fixed.root = m_model->Root();
    m_items.SetImages(m_fixed.root, int(TreeIcon::LibraryRoot), int(TreeIcon::LibraryRoot), 0);
    m_items.BeginBulk();
    DecorateItems(m_fixed.root);
    m_items.EndBulk();
    return true;
}

// A search of the whole tree takes the short way through the model's map and accepts its item only
// while it is live. A search below a given start, or for an object the model does not know, such
// as a group variable, goes to the base class.
TreeItem CCustWorkspaceObj::FindItem(const CPlcObject* object, TreeItem start) const
{
    if (m_model && !start)
        if (const TreeItem item = m_model->ItemOf(object); item && m_items.IsLive(item))
            return item;
    return CStdWorkspaceObj::FindItem(object, start);
}

// Makes sure the object has an item and refreshes that item. An object already shown is not placed
// again, a global variable goes below its group, and anything else is placed by the model in the
// given folder. False means that no place was found.
bool CCustWorkspaceObj::InsertObject(CPlcObject* object, bool select, int folder, bool)
{
    if (!object || !m_model)
        return false;
    TreeItem item = FindItem(object);
    if (!item && object->GetObjType() == PLCOBJ_VAR) {
        // A global variable joins the item of its group.
        const auto* var = dynamic_cast<const CPlcVar*>(object);
        // The group is found by its text, so the variable must carry the name of its new group
        // before this call; Drop relies on that after ChangeGroup.
        const TreeItem group = var ? m_items.Find(m_fixed.root, [&](TreeItem candidate) {
            return ItemType(candidate) == folders::kGroupItem && m_items.Text(candidate) == var->GetGroupName();
        })
                                   : 0;
        if (!group)
            return false;
        // A variable is appended at the end, and no change is reported here; Drop sorts the group
        // and calls Modified itself.
        item = m_items.Append(group, object->GetName(), -1, -1, NewItemData(TreeItemKind::GlobalVar, object, {}));
    } else if (!item) {
        item = m_model->Place(object, folder);
        if (!item)
            return false;
        m_model->Sort(m_items.Parent(item));
        Modified();
    }
    SetDisplay(item, object);
    if (ItemType(item) == folders::kGroupItem)
        UpdateFolderImage(item);
    SyncPrototypes(item);
    if (select)
        m_items.Select(item);
    return true;
}

void CCustWorkspaceObj::UpdateItem(TreeItem item)
{
    // Items without a record or object in the folder model, such as tasks and group variables, are
    // left to the base class.
    const folders::FolderRecord* record = m_model ? m_model->Record(item) : nullptr;
    if (!record || !record->object) {
        CStdWorkspaceObj::UpdateItem(item);
        return;
    }
    CPlcObject* object = record->object;
    // The old text has to be compared before the calls below renew it; afterwards a rename could
    // no longer be told from a plain refresh, and Modified would not be called.
    const bool renamed = m_items.Text(item) != object->GetName();
    m_model->ObjectRenamed(object);
    SetDisplay(item, object);
    if (ItemType(item) == folders::kGroupItem)
        UpdateFolderImage(item);
    SyncPrototypes(item);
    if (renamed)
        Modified();
}

void CCustWorkspaceObj::RemoveObject(const CPlcObject* object)
{
    if (!object)
        return;
    // Any drag handle for the object is withdrawn first, so that a drag still under way cannot
    // resolve to it after its removal.
    DropDragHandle(object);
    if (m_model && m_model->ItemOf(object)) {
        m_model->RemoveObject(object);
        Modified();
        return;
    }
    // An object outside the folder model has just its item removed. This path does not call
    // Modified.
    if (const TreeItem item = FindItem(object)) {
        DeleteChildren(item);
        m_items.Delete(item);
    }
}

// Climbs from the selection to the nearest folder or the root, the place where something new
// belongs. With a program selected inside folder "Pumps" the answer is "Pumps"; without a
// selection it is the root.
TreeItem CCustWorkspaceObj::SelectedContainer() const
{
    TreeItem item = m_items.Selection();
    while (item && !(ItemType(item) == folders::kFolderItem || ItemType(item) == folders::kRootItem))
        item = m_items.Parent(item);
    return item ? item : m_fixed.root;
}

void CCustWorkspaceObj::GetSelectedFolder(SelectedFolder& out) const
{
    // Cleared first, so that a selection other than a folder hands back defaults and not the
    // caller's earlier values.
    out = SelectedFolder{};
    const TreeItem item = m_items.Selection();
    const folders::FolderRecord* record = m_model ? m_model->Record(item) : nullptr;
    if (!record || record->type != folders::kFolderItem)
        return;
    out.id = record->id;
    out.name = m_items.Text(item);
    const folders::FolderInfo info = m_document->GetFolderInfo(record->id);
    // The flags are, in order: generated as a library, generation inherited from a folder above,
    // password set.
    out.flags[0] = info.generation ? 1 : 0;
    out.flags[1] = info.inheritedGeneration ? 1 : 0;
    out.flags[2] = info.passwordSet ? 1 : 0;
}

int CCustWorkspaceObj::GetSelectedFolderId() const
{
    const folders::FolderRecord* record = m_model ? m_model->Record(m_items.Selection()) : nullptr;
    return record && record->type == folders::kFolderItem ? record->id : -1;
}

// Builds a topic of the form ":Library.Object": the object "TON" below the library "Timers" gives
// ":Timers.TON". Outside library mode, for an item without a named object, or with no library root
// above it, the topic is empty.
std::wstring CCustWorkspaceObj::HelpTopic(TreeItem item) const
{
    const TreeItemData* record = m_libraryMode && item ? m_items.Record(item) : nullptr;
    if (!record || !record->object || record->object->GetName().empty())
        return {};
    TreeItem library = m_items.Parent(item);
    while (library && ItemType(library) != folders::kLibraryRootItem)
        library = m_items.Parent(library);
    if (!library)
        return {};
    const std::wstring& text = m_items.Text(library);
    return text.empty() ? record->object->GetName() : L":" + text + L"." + record->object->GetName();
}

// Unlike GetSelectedFolderId, this returns the id of whatever record is selected, be it a folder
// or an object; -1 means that the model has no record for the selection.
int CCustWorkspaceObj::GetSelectedItemId() const
{
    const folders::FolderRecord* record = m_model ? m_model->Record(m_items.Selection()) : nullptr;
    return record ? record->id : -1;
}

bool CCustWorkspaceObj::IsRootSelected() const
{
    // Without the first test an empty tree, where selection and root are both null, would count as
    // root selected.
    return m_items.Selection() && m_items.Selection() == m_fixed.root;
}

// Checks from the widest rule to the narrowest: the whole tree, the item's own lock, its object,
// and last a protected folder somewhere above it.
bool CCustWorkspaceObj::IsSelectionReadOnly() const
{
    const TreeItem item = m_items.Selection();
    // With nothing selected the answer is the mode of the tree itself.
    if (!item || m_readOnly)
        return m_readOnly;
    const folders::FolderRecord* record = m_model ? m_model->Record(item) : nullptr;
    // A structure's member is changed in its structure's editor only.
    if (!record)
        return ItemType(item) == folders::kGroupVarItem && !IsGroupVariable(item);
    if (record->locked || (record->object && record->object->IsReadOnly()))
        return true;
    return record->id >= 0 && m_document && m_document->IsInProtectedFolder(record->id);
}

// Creates a folder below the selected container and returns its id, or -1 when the tree is
// read-only or locked, the container is locked, or the model refuses the name or place.
int CCustWorkspaceObj::NewFolder(const std::wstring& name)
{
    if (!m_model || m_readOnly || IsLocked())
        return -1;
    const TreeItem parent = SelectedContainer();
    if (const folders::FolderRecord* record = m_model->Record(parent); record && record->locked)
        return -1;
    const int id = m_model->NewFolder(name, parent);
    if (id < 0)
        return -1;
    const TreeItem item = m_model->ItemOfId(id);
    UpdateFolderImage(item);
    // The parent is opened before the selection moves, so the new folder is visible when it gets
    // selected.
    m_items.SetExpanded(parent, true);
    m_items.Select(item);
    Modified();
    return id;
}

bool CCustWorkspaceObj::IsCategoryItem(TreeItem item, bool withRoot) const
{
    if (!item)
        return false;
    if (item == m_fixed.root)
        return withRoot;
    return item == m_fixed.tasks || ItemType(item) == folders::kFolderItem ||
           ItemType(item) == folders::kLibraryRootItem;
}

void CCustWorkspaceObj::SelectObject(const CPlcObject* object)
{
    if (const TreeItem item = FindItem(object)) {
        // Each ancestor is opened up to the root; otherwise the selected item could lie hidden in
        // a closed folder.
        for (TreeItem up = m_items.Parent(item); up; up = m_items.Parent(up))
            m_items.SetExpanded(up, true);
        m_items.Select(item);
    }
}

// ---- the window's rules

bool CCustWorkspaceObj::CanRename(TreeItem item) const
{
    // The model must agree as well, but these first conditions turn down every rename in a
    // read-only, library or locked tree. RenameItem depends on this method to prove that a record
    // exists, and for non-folders an object too.
    if (m_readOnly || m_libraryMode || IsLocked() || !m_model || !m_model->CanRename(item))
        return false;
    const int type = ItemType(item);
    if (type == folders::kFolderItem)
        return true;
    const folders::FolderRecord* record = m_model->Record(item);
    if (!record || !record->object || type == int(TreeItemKind::Task))
        return false;
    // An object that is a variable can be renamed only as an item of type 7 or 8; objects of other
    // kinds have no such limit.
    return record->object->GetObjType() != PLCOBJ_VAR || type == 7 || type == 8;
}

// Looks at the folder's own lock only. Whether its contents may go is settled later, by the answer
// DeleteSelectedFolder obtains.
bool CCustWorkspaceObj::CanDeleteFolder(TreeItem item) const
{
    const folders::FolderRecord* record = m_model ? m_model->Record(item) : nullptr;
    return !m_readOnly && !m_libraryMode && !IsLocked() && record && record->type == folders::kFolderItem &&
           !record->locked;
}

// Judges the target alone, without regard to what is dragged. CanDrop adds the rules that depend
// on the source.
bool CCustWorkspaceObj::CanDropInto(TreeItem target) const
{
    const folders::FolderRecord* record = m_model ? m_model->Record(target) : nullptr;
    if (!record || record->locked || !record->container)
        return false;
    // A group whose declaration text does not read takes no variable (its text could not show it).
    if (record->type == folders::kGroupItem && record->object && record->object->GetObjType() == PLCOBJ_VARGROUP)
        return !static_cast<const CPlcVarGroup*>(record->object)->GetIECDeclaration().GetIECDeclarationHasErrors();
    return true;
}

// Tells a real global variable from a structure's member, since SyncPrototypes gives members the
// same item kind. A real one has no owner and sits directly below an item whose object is a
// variable group; a member fails both tests.
bool CCustWorkspaceObj::IsGroupVariable(TreeItem item) const
{
    if (!m_model || ItemType(item) != folders::kGroupVarItem)
        return false;
    const folders::FolderRecord* record = m_model->Record(item);
    const TreeItemData* data = m_items.Record(item);
    // The object comes from the model's record if there is one and otherwise from the item data,
    // where InsertObject puts it.
    const CPlcObject* object = record ? record->object : data ? data->object : nullptr;
    const folders::FolderRecord* group = m_model->Record(m_items.Parent(item));
    return object && object->GetObjType() == PLCOBJ_VAR && !object->GetOwner() && group &&
           group->type == folders::kGroupItem && group->object && group->object->GetObjType() == PLCOBJ_VARGROUP;
}

// The cases are tried in a fixed order: group variables first, as they have no folder record and
// would fail the record check below; then programs on tasks; then moves between folders. Drop
// calls this again and relies on its checks for the pointers it uses.
bool CCustWorkspaceObj::CanDrop(TreeItem source, TreeItem target) const
{
    if (m_readOnly || IsLocked() || !m_model || !source || !target || source == target)
        return false;
    const int sourceType = ItemType(source), targetType = ItemType(target);
    // A global variable (an item of its group, without a record of the folder model) goes into another group.
    if (sourceType == folders::kGroupVarItem) {
        const folders::FolderRecord* to = m_model->Record(target);
        const TreeItemData* data = m_items.Record(source);
        // A structure's member is shown as a variable too but belongs to no group: it goes nowhere.
        return IsGroupVariable(source) && data && data->object && to && targetType == folders::kGroupItem && !to->locked &&
               !data->object->IsReadOnly() && m_items.Parent(source) != target && CanDropInto(target);
    }
    const folders::FolderRecord* from = m_model->Record(source);
    if (!from || !from->editable)
        return false;
    // A program dropped on a task is run by it (and stays in its folder).
    if (targetType == int(TreeItemKind::Task))
        return (from->type == int(TreeItemKind::Program) || from->type == int(TreeItemKind::ProgramSfc)) &&
               from->object && m_items.Record(target) && m_items.Record(target)->object;
    const folders::FolderRecord* to = m_model->Record(target);
    if (!to || to->locked)
        return false;
    // Two items with the same valid id stand for the same element. Negative ids mark no element
    // and are not compared.
    if (from->id >= 0 && from->id == to->id)
        return false;
    // Folders may go into folders; any other pair of equal types, such as a program on a program,
    // is refused.
    if (from->type == to->type && from->type != folders::kFolderItem)
        return false;
    // A POU or definition goes into a folder or the root only.
    if (to->type != folders::kFolderItem && to->type != folders::kRootItem)
        return false;
    return CanDropInto(target) && m_model->CanDrop(source, target);
}

// Carries out what CanDrop allows, in three ways: a program is added to a task's list, a variable
// changes its group, and a folder or object moves in the folder model. False means that the drop
// was not completed.
bool CCustWorkspaceObj::Drop(TreeItem source, TreeItem target)
{
    if (!CanDrop(source, target))
        return false;
    if (ItemType(target) == int(TreeItemKind::Task)) {
        CPlcObject* program = m_model->Record(source)->object;
        auto* task = dynamic_cast<CPlcTask*>(m_items.Record(target)->object);
        // The programs a task runs are its configuration's where the project keeps one apart.
        auto* programs = task && m_project ? const_cast<CPlcTask*>(m_project->ConfiguredTask(task->GetName())) : nullptr;
        // Without a separate configuration for the task, the program is added to the task shown in
        // the tree.
        if (!programs)
            programs = task;
        // AddProgram may refuse; the tree is then left as it was and no change is reported.
        if (!programs || !programs->AddProgram(program->GetName()))
            return false;
        // The item is filled from the list that was just changed, which may belong to the
        // configured task and not to the one shown.
        FillTaskItem(task->GetName(), programs->GetPrograms(), true);
        RefreshPrograms();
        Modified();
        return true;
    }
    if (ItemType(source) == folders::kGroupVarItem) {
        auto* var = dynamic_cast<CPlcVar*>(m_items.Record(source)->object);
        auto* from = dynamic_cast<CPlcVarGroup*>(m_model->Record(m_items.Parent(source))
                                                     ? m_model->Record(m_items.Parent(source))->object
                                                     : nullptr);
        auto* to = dynamic_cast<CPlcVarGroup*>(m_model->Record(target)->object);
        // The variable changes its group first, because InsertObject below looks for the target
        // group by the variable's group name.
        if (!var || !from || !to || !CPlcVarGroup::ChangeGroup(from, var, to))
            return false;
        DropDragHandle(var);
        // The old item must be gone before InsertObject runs; if FindItem still found it, the
        // variable would be refreshed in its old group instead of appended to the new one.
        m_items.Delete(source);
        if (!InsertObject(var, true))
            return false;
        m_items.SortChildren(target);
        m_items.SetExpanded(target, true);
        Modified();
        return true;
    }
    // Read before the move, since Move returns a new item and the source must not be used
    // afterwards.
    const CPlcObject* object = m_model->Record(source) ? m_model->Record(source)->object : nullptr;
    const TreeItem moved = m_model->Move(source, target);
    if (!moved)
        return false;
    m_items.BeginBulk();
    UpdateFolderImage(moved);
    // DecorateItems covers the children only, so the moved item's own picture, display and
    // prototypes are handled by the calls around it.
    DecorateItems(moved);
    if (object)
        SetDisplay(moved, object);
    SyncPrototypes(moved);
    m_items.EndBulk();
    m_items.SetExpanded(target, true);
    m_items.Select(moved);
    Modified();
    return true;
}

// ---- the interfaces a function block implements

namespace {
// An implemented method's item carries the block's method as its object, a missing one carries
// null. The first can therefore be opened by a double click, while both share one popup menu.
constexpr TreeItemKind kImplementedMethodItem = TreeItemKind(39), kMissingMethodItem = TreeItemKind(40),
                       kInterfacePrototypeItem = TreeItemKind(44), kImplementedInterfaceItem = TreeItemKind(45);

// The signature as prototypes compare theirs: name, the inputs' names, types and dimensions in order, the
// result's type.
bool SameSignature(CPlcProgram& method, const CPlcMethodPrototype& prototype)
{
    const CPlcObjList& mine = method.GetInputVars();
    const CPlcObjList& theirs = prototype.GetInputVars();
    if (!CPlcObject::CompareName(method.GetName(), prototype.GetName()) || mine.GetCount() != theirs.GetCount())
        return false;
    for (std::size_t i = 0; i < mine.GetCount(); ++i) {
        const auto* a = dynamic_cast<const CPlcVar*>(mine[i]);
        const auto* b = dynamic_cast<const CPlcVar*>(theirs[i]);
        if (!a || !b || !CPlcObject::CompareName(a->GetName(), b->GetName()) ||
            a->GetTypeClass() != b->GetTypeClass() || !CPlcObject::CompareName(a->GetTypeName(), b->GetTypeName()) ||
            a->GetDims() != b->GetDims())
            return false;
    }
    const CPlcType ra = method.GetReturnType(), rb = prototype.GetReturnType();
    return ra.GetTypeClass() == rb.GetTypeClass() && CPlcObject::CompareName(ra.GetTypeNameText(), rb.GetTypeNameText());
}
} // namespace

// Walks from the interface up its chain of bases. If IMotor extends IDrive and both declare Start,
// Start is listed once, from IMotor and as not inherited; a Stop found only in IDrive is listed as
// inherited.
std::vector<CCustWorkspaceObj::InterfacePrototype> CCustWorkspaceObj::PrototypesOf(CPlcObject* itf) const
{
    // The interface's own prototypes, then those of its bases not declared again (a loop of bases ends).
    std::vector<InterfacePrototype> prototypes;
    std::vector<const CPlcObject*> seen;
    bool inherited = false;
    // The flag turns true after the first round, so everything found in a base is marked as
    // inherited. The search in seen stops the walk when a base leads back to an interface already
    // visited.
    for (CPlcObject* at = itf; at && std::find(seen.begin(), seen.end(), at) == seen.end(); inherited = true) {
        seen.push_back(at);
        for (CPlcObject* object : m_project->InterfacePrototypes(at)) {
            auto* prototype = dynamic_cast<CPlcMethodPrototype*>(object);
            if (!prototype || prototype->IsHidden())
                continue;
            // Nearer interfaces come first, so a prototype already in the list wins over one of
            // the same name from a base.
            const bool known = std::any_of(prototypes.begin(), prototypes.end(), [&](const InterfacePrototype& p) {
                return CPlcObject::CompareName(p.prototype->GetName(), prototype->GetName());
            });
            if (!known)
                prototypes.push_back({prototype, inherited});
        }
        const auto* interface = dynamic_cast<const CPlcInterface*>(at);
        at = interface && !interface->GetBaseName().empty()
                 ? m_project->FindObj(interface->GetBaseName(), PLCOBJ_INTERFACE)
                 : nullptr;
    }
    return prototypes;
}

// Rebuilds the group of implemented interfaces below a function block: one item per interface,
// below it its prototypes, and below those their input variables. With onlyIfExpanded a closed
// block is left alone.
void CCustWorkspaceObj::RefreshFbChildren(CPlcObject* fb, bool onlyIfExpanded)
{
    auto* block = dynamic_cast<CPlcFunctionBlock*>(fb);
    const TreeItem item = block && fb->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? FindItem(fb, 0) : 0;
    if (!item || (onlyIfExpanded && !m_items.IsExpanded(item)))
        return;
    const std::wstring text = tree::TreeString(tree::str::kInterfaces);
    // The old group is removed before the block's list is looked at, so a block that no longer
    // implements an interface loses its group too.
    if (const TreeItem old = FindChildByText(item, text)) {
        DeleteChildren(old);
        m_items.Delete(old);
    }
    if (block->GetInterfaceNames().empty())
        return;
    m_items.SetRedraw(false);
    const TreeItem group = m_items.Append(item, text, int(TreeIcon::InterfacesGroup), int(TreeIcon::InterfacesGroup));
    const std::wstring inputs = tree::TreeString(tree::str::kInputVars);
    for (const std::wstring& name : block->GetInterfaceNames()) {
        CPlcObject* itf = m_project->FindObj(name, PLCOBJ_INTERFACE);
        const std::vector<InterfacePrototype> prototypes = itf ? PrototypesOf(itf) : std::vector<InterfacePrototype>{};
        // An interface that is not in the project, or that has no visible prototypes, gets no
        // item.
        if (prototypes.empty())
            continue;
        // The item stores the interface's name and no object; GetSelectedImplementedInterface and
        // GetSelectedMethodPrototype find the interface again by that text.
        const TreeItem itfItem = m_items.Append(group, itf->GetName(), int(TreeIcon::Interface), int(TreeIcon::Interface),
                                                NewItemData(kImplementedInterfaceItem, nullptr, itf->GetName()));
        for (const auto& [prototype, inherited] : prototypes) {
            CPlcProgram* method = nullptr;
            for (CPlcObject* candidate : block->GetMethods())
                if (candidate && CPlcObject::CompareName(candidate->GetName(), prototype->GetName()))
                    method = dynamic_cast<CPlcProgram*>(candidate);
            using tree::TreeOverlay;
            // Three states, each with an own and an inherited form: no method of that name, a
            // method with the same signature, and a method whose signature differs. An own
            // prototype that is properly implemented shows no mark.
            const TreeOverlay overlay = !method ? (inherited ? TreeOverlay::InheritedNotImplemented : TreeOverlay::NotImplemented)
                                        : SameSignature(*method, *prototype)
                                            ? (inherited ? TreeOverlay::InheritedImplemented : TreeOverlay::None)
                                            : (inherited ? TreeOverlay::InheritedDiffers : TreeOverlay::SignatureDiffers);
            const TreeItem protoItem = m_items.Append(
                itfItem, prototype->GetName(), int(TreeIcon::MethodPrototype), int(TreeIcon::MethodPrototype),
                NewItemData(method ? kImplementedMethodItem : kMissingMethodItem, method, prototype->GetName()));
            m_items.SetImages(protoItem, int(TreeIcon::MethodPrototype), int(TreeIcon::MethodPrototype), int(overlay));
            // An existing method shows its own inputs, so a differing signature can be seen here;
            // a missing one shows what the prototype asks for.
            const CPlcObjList& variables = method ? method->GetInputVars() : prototype->GetInputVars();
            if (variables.IsEmpty())
                continue;
            const TreeItem folder = m_items.Append(protoItem, inputs, int(TreeIcon::FolderInput), int(TreeIcon::FolderInput),
                                                   NewItemData(TreeItemKind::PouVarFolder, nullptr, inputs));
            // Shown as the variables of a POU (never moved, a double click opens their owner), not as the group
            // variables that drags and drops move between groups.
            SyncChildren(folder, variables, TreeItemKind::PouVar);
        }
        m_items.SortChildren(itfItem);
    }
    // When every interface was skipped above, the group would be an empty folder, so it is removed
    // again.
    if (m_items.Children(group).empty())
        m_items.Delete(group);
    else
        m_items.SortChildren(group);
    m_items.SetRedraw(true);
}

// Brings the child items of a structure or an interface in line with its members or prototypes;
// other items are left untouched. It may be called repeatedly, as existing input folders are
// reused.
void CCustWorkspaceObj::SyncPrototypes(TreeItem item)
{
    const TreeItemData* data = m_items.Record(item);
    if (auto* structure = data ? dynamic_cast<CPlcStruct*>(data->object) : nullptr) {
        SyncChildren(item, structure->GetMembers(), TreeItemKind::GlobalVar);
        return;
    }
    auto* itf = data ? dynamic_cast<CPlcInterface*>(data->object) : nullptr;
    if (!itf)
        return;
    SyncChildren(item, itf->GetPrototypes(), kInterfacePrototypeItem);
    const std::wstring inputs = tree::TreeString(tree::str::kInputVars);
    // Works on a copy of the child list, because folders are added and deleted in the tree while
    // the loop runs.
    for (TreeItem child : std::vector<TreeItem>(m_items.Children(item))) {
        const TreeItemData* record = m_items.Record(child);
        auto* prototype = record ? dynamic_cast<CPlcMethodPrototype*>(record->object) : nullptr;
        if (!prototype)
            continue;
        TreeItem folder = FindChildByText(child, inputs);
        // A prototype that has lost its last input loses its input folder as well.
        if (prototype->GetInputVars().IsEmpty()) {
            if (folder) {
                DeleteChildren(folder);
                m_items.Delete(folder);
            }
            continue;
        }
        if (!folder)
            folder = m_items.Append(child, inputs, int(TreeIcon::FolderInput), int(TreeIcon::FolderInput),
                                    NewItemData(TreeItemKind::PouVarFolder, nullptr, inputs));
        SyncChildren(folder, prototype->GetInputVars(), TreeItemKind::PouVar);
    }
}

// Gives the project's interface for a selected interface item below a function block, looked up by
// the item's text. Null for any other selection or when the project no longer has that interface.
CPlcObject* CCustWorkspaceObj::GetSelectedImplementedInterface() const
{
    const TreeItem item = m_items.Selection();
    const TreeItemData* record = m_items.Record(item);
    return record && record->type == kImplementedInterfaceItem ? m_project->FindObj(m_items.Text(item), PLCOBJ_INTERFACE)
                                                                : nullptr;
}

// Finds the prototype behind a method item below a function block, whether implemented or missing.
// The parent must be an interface item, as its text names the interface to search.
CPlcObject* CCustWorkspaceObj::GetSelectedMethodPrototype() const
{
    const TreeItem item = m_items.Selection();
    const TreeItemData* record = m_items.Record(item);
    const TreeItemData* parent = m_items.Record(m_items.Parent(item));
    if (!record || !parent || parent->type != kImplementedInterfaceItem ||
        (record->type != kImplementedMethodItem && record->type != kMissingMethodItem))
        return nullptr;
    CPlcObject* itf = m_project->FindObj(m_items.Text(m_items.Parent(item)), PLCOBJ_INTERFACE);
    // Searches the same list that RefreshFbChildren showed, so prototypes inherited from a base
    // interface are found too.
    for (const InterfacePrototype& found : itf ? PrototypesOf(itf) : std::vector<InterfacePrototype>{})
        if (CPlcObject::CompareName(found.prototype->GetName(), m_items.Text(item)))
            return found.prototype;
    return nullptr;
}

bool CCustWorkspaceObj::IsInterfaceMethodSelected() const
{
    const TreeItemData* record = m_items.Record(m_items.Selection());
    return record && record->type == kImplementedMethodItem;
}

// ---- drops of dragged data

namespace {
constexpr const wchar_t* kTreeItemKind = L"ClpHtreeItem";
constexpr const wchar_t* kPlcObjListKind = L"ClpPlcObjList";
} // namespace

// The format is registered at the first call and kept for the process. The same text also names
// the kind of the handle in the handle table, so OnBeginDrag and DraggedItems must use the one
// constant.
qe::ClipFormat CCustWorkspaceObj::TreeItemFormat()
{
    static const qe::ClipFormat format = qe::RegisterClipboardFormat(kTreeItemKind);
    return format;
}

qe::ClipFormat CCustWorkspaceObj::PlcObjListFormat()
{
    static const qe::ClipFormat format = qe::RegisterClipboardFormat(kPlcObjListKind);
    return format;
}

// Withdraws the handles of the last drag. It may be called at any time, also twice, as a handle of
// 0 means that nothing is registered.
void CCustWorkspaceObj::EndDrag()
{
    if (m_dragItemHandle)
        qe::HandleTable::Process().Unregister(m_dragItemHandle);
    m_dragItemHandle = 0;
    m_dragItem = 0;
    // The handle goes before the list it points to; in the other order the table would briefly
    // refer to a destroyed list.
    if (m_dragListHandle)
        qe::HandleTable::Process().Unregister(m_dragListHandle);
    m_dragListHandle = 0;
    m_dragList.reset();
}

// Offers two or more selected items as one list of global variables and variable groups; other
// selected items are left out. Null means that there is nothing to drag.
std::shared_ptr<qe::DataObject> CCustWorkspaceObj::OnBeginMultiDrag()
{
    EndDrag();
    const std::vector<TreeItem> selected = m_items.Selections();
    if (selected.size() < 2)
        return nullptr;
    auto list = std::make_unique<CPlcObjList>(true, L"Dragged objects");
    std::wstring names;
    // Runs from the end of the selection: for A, B, C the list holds C, B, A and the text reads C,
    // B, A on separate lines.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        const TreeItemData* record = m_items.Record(*it);
        CPlcObject* object = record ? record->object : nullptr;
        if (!object)
            continue;
        const bool globalVar = object->GetObjType() == PLCOBJ_VAR && !object->GetOwner();
        if (!globalVar && object->GetObjType() != PLCOBJ_VARGROUP)
            continue;
        list->AddTail(object);
        names += (names.empty() ? L"" : L"\n") + object->GetName();
    }
    if (list->GetCount() == 0)
        return nullptr;
    // The member keeps the list alive for as long as the handle is registered, until the next
    // EndDrag.
    m_dragList = std::move(list);
    m_dragListHandle = qe::HandleTable::Process().Register(m_dragList.get(), kHandleModule, kPlcObjListKind);
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(PlcObjListFormat(), m_dragListHandle);
    data->SetText(qe::CF_UNICODETEXT, names);
    return data;
}

// Translates dragged data into items of this tree. The tree's own handle takes precedence, then a
// list of objects, then a single object; an empty result means that nothing here can be moved.
std::vector<TreeItem> CCustWorkspaceObj::DraggedItems(const qe::DataObject& data) const
{
    qe::HandleTable& table = qe::HandleTable::Process();
    if (const std::optional<qe::Handle32> handle = data.GetHandle(TreeItemFormat())) {
        // Only this tree's own live handle names an item; another tree's or a stale one names nothing.
        const auto* item = table.ResolveAs<const TreeItem>(*handle, kHandleModule, kTreeItemKind);
        // Each tree registers the address of its own m_dragItem, so comparing the addresses tells
        // this tree's drag from another's.
        return item && item == &m_dragItem && m_items.IsLive(m_dragItem) ? std::vector<TreeItem>{m_dragItem}
                                                                           : std::vector<TreeItem>{};
    }
    std::vector<const CPlcObject*> objects;
    if (const std::optional<qe::Handle32> handle = data.GetHandle(PlcObjListFormat())) {
        if (const auto* list = table.ResolveAs<const CPlcObjList>(*handle, kHandleModule, kPlcObjListKind))
            for (const CPlcObject* object : *list)
                objects.push_back(object);
    } else if (const std::optional<qe::Handle32> handle = data.GetHandle(PlcObjFormat())) {
        if (const auto* object = table.ResolveAs<const CPlcObject>(*handle, kHandleModule, kHandleKind))
            objects.push_back(object);
    }
    // The editors drag copies: the global variable of the name, shown as a group variable of this tree.
    std::vector<TreeItem> items;
    for (const CPlcObject* object : objects) {
        // One entry that is no variable, or has no item here, voids the whole drag. A list that
        // contains a variable group can therefore not be dropped.
        if (!object || object->GetObjType() != PLCOBJ_VAR)
            return {};
        const TreeItem item = m_items.Find(m_fixed.root, [&](TreeItem candidate) {
            return IsGroupVariable(candidate) && m_items.Text(candidate) == object->GetName();
        });
        if (!item)
            return {};
        items.push_back(item);
    }
    return items;
}

// Decides whether the data may be dropped on the target. Only the first item is tested here;
// DropData has Drop check each one again.
bool CCustWorkspaceObj::CanDropData(const qe::DataObject& data, TreeItem target, bool documentsModified) const
{
    if (!m_model || !target || IsMultipleSelection())
        return false;
    const std::vector<TreeItem> items = DraggedItems(data);
    if (items.empty())
        return false;
    // Data without this tree format comes from an editor and is refused while documents are
    // modified; a drag with the format is not bound by that.
    const bool own = data.GetHandle(TreeItemFormat()).has_value();
    if (!own && documentsModified)
        return false;
    return CanDrop(items.front(), target);
}

// Moves every item that can be moved and answers true if at least one was; a refused item does not
// stop the others.
bool CCustWorkspaceObj::DropData(const qe::DataObject& data, TreeItem target)
{
    bool moved = false;
    for (TreeItem item : DraggedItems(data))
        if (m_items.IsLive(item) && Drop(item, target))
            moved = true;
    return moved;
}

// Unchanged means that nothing was done, Refused that the new name was turned down, and Renamed
// that object and tree carry the new name. Folders are renamed in the model alone; objects are
// checked for a valid and free name first.
CCustWorkspaceObj::RenameResult CCustWorkspaceObj::RenameItem(TreeItem item, const std::wstring& text)
{
    if (text.empty() || !CanRename(item))
        return RenameResult::Unchanged;
    const folders::FolderRecord* record = m_model->Record(item);
    if (record->type == folders::kFolderItem) {
        if (text == m_items.Text(item))
            return RenameResult::Unchanged;
        if (!m_model->RenameFolder(item, text))
            return RenameResult::Refused;
        m_items.Select(item);
        Modified();
        return RenameResult::Renamed;
    }
    CPlcObject* object = record->object;
    // A group's variables name their group: its rename belongs to the group dialog, which moves them along.
    if (object->GetObjType() == PLCOBJ_VARGROUP)
        return RenameResult::Unchanged;
    // The same name, perhaps in another letter case: nothing is renamed and the element keeps the object's name.
    if (object->CompareName(text))
        return RenameResult::Unchanged;
    if (!CPlcObject::CheckName(text)) {
        m_frame.MessageBox(tree::TreeString(kEmptyName), kStopIcon);
        return RenameResult::Refused;
    }
    // Finding the object itself is no clash.
    if (CPlcObject* other = m_project->FindObj(text, kClashMask); other && other != object) {
        // A prototype may share its name with a method, since a function block implements it by a
        // method of the same name.
        const bool prototypeBesideMethod =
            object->GetObjType() == PLCOBJ_METHODPROTO && other->GetObjType() == PLCOBJ_METHOD;
        if (!prototypeBesideMethod) {
            m_frame.MessageBox(tree::TreeString(kNameExists), kStopIcon);
            return RenameResult::Refused;
        }
    }
    // Kept because tasks refer to their programs by name: after SetName the old name is needed to
    // find the references that have to follow.
    const std::wstring oldName = object->GetName();
    object->SetName(text);
    if (object->GetObjType() == PLCOBJ_PROGRAM && m_module && m_module->IsProgramAssociated(oldName)) {
        m_module->RenameProgramInTasks(oldName, text);
        RebuildTasks();
    }
    m_model->ObjectRenamed(object);
    SetDisplay(item, object);
    m_items.Select(item);
    Modified();
    return RenameResult::Renamed;
}

bool CCustWorkspaceObj::DeleteSelectedFolder()
{
    const TreeItem item = m_items.Selection();
    if (!CanDeleteFolder(item))
        return false;
    // An empty folder goes without a question.
    const CFolderTreeModel::DeleteAnswer answer =
        !m_items.HasChildren(item) ? CFolderTreeModel::DeleteAnswer::Yes
        : m_askDelete              ? m_askDelete(m_items.Text(item))
                                   : CFolderTreeModel::DeleteAnswer::Cancel;
    if (answer == CFolderTreeModel::DeleteAnswer::Cancel)
        return false;
    // Has to be read now; once the folder is deleted, its parent could not be found from it.
    const TreeItem parent = m_items.Parent(item);
    std::vector<CPlcObject*> objects;
    m_items.SetRedraw(false);
    const bool deleted = m_model->DeleteFolder(item, answer, &objects);
    m_items.SetRedraw(true);
    if (!deleted)
        return false;
    // The collected objects are handed on for deletion only after a Yes; any other answer that
    // deletes the folder leaves them in the project.
    if (answer == CFolderTreeModel::DeleteAnswer::Yes && m_deleteObjects && !objects.empty())
        m_deleteObjects(objects);
    // The callback above may have changed the tree, so the parent is selected only if it still
    // exists.
    if (m_items.IsLive(parent))
        m_items.Select(parent);
    Modified();
    return true;
}

// ---- what the window reports

int CCustWorkspaceObj::HandleKey(TreeKey key)
{
    if (IsLocked() || IsMultipleSelection())
        return 0;
    const TreeItem selected = m_items.Selection();
    if (key == TreeKey::Delete && ItemType(selected) == folders::kFolderItem) {
        DeleteSelectedFolder();
        return 0;
    }
    if (key == TreeKey::Delete && (m_libraryMode || selected == m_fixed.root || selected == m_fixed.tasks ||
                                   (ItemType(selected) == folders::kGroupVarItem && !IsGroupVariable(selected))))
        return 0;
    return CStdWorkspaceObj::HandleKey(key);
}

// Opens what belongs to the item. Folders and the root do nothing, groups and variables open their
// own or their owner's document, and library mode shows properties instead of an editor. Kinds not
// handled here go to the base class.
int CCustWorkspaceObj::OnDoubleClick(TreeItem item)
{
    const int type = ItemType(item);
    if (!item || type == folders::kRootItem || IsFolderLike(type))
        return 0;
    if (type == folders::kGroupItem || type == folders::kGroupVarItem) {
        const TreeItemData* record = m_items.Record(item);
        // In the library tree global variables open only in a single-file project: not offered here.
        if (!record || !record->object || m_libraryMode)
            return 0;
        // A structure's member opens its structure.
        CPlcObject* owner = record->object->GetOwner();
        m_frame.OpenObjectDocument(owner ? owner : record->object);
        return 0;
    }
    if (m_libraryMode) {
        if (const TreeItemData* record = m_items.Record(item); record && record->object)
            m_frame.PostCommand(tree::cmd::kViewProperties);
        return 0;
    }
    // An implemented method and an interface's prototype open their editors.
    if (type == int(kImplementedMethodItem) || type == int(kInterfacePrototypeItem)) {
        const TreeItemData* record = m_items.Record(item);
        if (record && record->object)
            m_frame.OpenObjectDocument(record->object);
        // Returns 1 only when an implemented method was opened; a prototype returns 0 even though
        // its document opens too.
        return record && record->object && type == int(kImplementedMethodItem) ? 1 : 0;
    }
    return CStdWorkspaceObj::OnDoubleClick(item);
}

// Returns the number of the popup menu for the item, or -1 for none.
int CCustWorkspaceObj::OnContextMenu(TreeItem item)
{
    // Cleared on each call, so the name is set only while the menu of a group is meant.
    m_contextGroupName.clear();
    if (!item || IsMultipleSelection())
        return -1;
    // The item is selected first, because the queries for the selected folder, interface or
    // prototype read the selection.
    m_items.Select(item);
    const int type = ItemType(item);
    if (m_libraryMode) {
        if (type == folders::kLibraryRootItem)
            return 31;
        if (item == m_fixed.root || type == folders::kFolderItem || type == folders::kGroupItem)
            return -1;
        const TreeItemData* record = m_items.Record(item);
        return record && record->object ? 30 : -1;
    }
    if (item == m_fixed.root)
        return 25;
    switch (type) {
    case folders::kFolderItem: return 26;
    case folders::kGroupItem:
        m_contextGroupName = m_items.Text(item);
        return 27;
    case folders::kGroupVarItem: {
        const TreeItemData* record = m_items.Record(item);
        return record && record->object && record->object->GetOwner() ? 21 : 8;
    }
    case int(kImplementedMethodItem):
    case int(kMissingMethodItem): return 35;
    case int(kInterfacePrototypeItem): return 34;
    case int(kImplementedInterfaceItem): return 41;
    default: {
        // An interface of the project gets its own popup (new prototypes); other definitions the common one.
        const TreeItemData* record = m_items.Record(item);
        if (record && record->object && record->object->GetObjType() == PLCOBJ_INTERFACE)
            return 33;
        return PopupFor(item);
    }
    }
}

void CCustWorkspaceObj::OnItemExpanded(TreeItem item, bool expanded)
{
    // The new state must be stored first, as UpdateFolderImage reads it to choose between the open
    // and the closed folder.
    m_items.NoteExpanded(item, expanded);
    UpdateFolderImage(item);
}

// Starts the drag of a single item. The data carries a handle to the item for this tree and, where
// the item has an object, also what MakeDragData offers for it. Null refuses the drag: for the
// root, and for items that neither are group variables nor have a movable record.
std::shared_ptr<qe::DataObject> CCustWorkspaceObj::OnBeginDrag(TreeItem item)
{
    // There is one slot for the dragged item, so the handle of an earlier drag must go before the
    // slot is used again.
    EndDrag();
    if (!item || item == m_fixed.root || !m_model)
        return nullptr;
    const folders::FolderRecord* record = m_model->Record(item);
    const TreeItemData* data = m_items.Record(item);
    // A global variable is an item of its group without a record of the folder model; it moves too.
    const bool groupVar = !record && data && data->object && ItemType(item) == folders::kGroupVarItem;
    if (!groupVar && (!record || !record->movable))
        return nullptr;
    m_items.Select(item);
    CPlcObject* object = groupVar ? data->object : record->object;
    // A folder has no object, so its data holds the tree handle alone.
    std::shared_ptr<qe::DataObject> dragged = object ? MakeDragData(object) : std::make_shared<qe::DataObject>();
    m_dragItem = item;
    // The table gets the address of the member, not of the parameter, because the handle is
    // resolved after this method has returned.
    m_dragItemHandle = qe::HandleTable::Process().Register(&m_dragItem, kHandleModule, kTreeItemKind);
    dragged->SetHandle(TreeItemFormat(), m_dragItemHandle);
    return dragged;
}
