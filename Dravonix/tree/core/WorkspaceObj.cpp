/*
 * Builds the workspace tree of a PLC project and keeps it in step with the project's objects.
 * LoadModule creates one root with fixed category items, whose handles live in m_fixed, then
 * passes each object of the module to InsertObject, which asks PlacementParent where it belongs
 * and GetItemDisplay how it looks. Items that stand for something else than a fixed folder carry a
 * TreeItemData record, and later updates, removals and lookups compare the object pointer in it.
 * The tree must be loaded before the other methods have an effect, since ClearTree sets the
 * handles in m_fixed to zero. The last part turns double clicks, keys, context menus and drags
 * into calls to the frame.
 */
#include "Dravonix/tree/core/WorkspaceObj.h"

#include <algorithm>
#include <cwctype>
#include <unordered_map>

#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

using tree::TreeIcon;
using tree::TreeOverlay;

namespace {
constexpr int Icon(TreeIcon icon)
{
    return static_cast<int>(icon);
}

// Gives SyncChildren a key that ignores case, so that "Motor" and "MOTOR" are one name. The
// conversion goes character by character and follows the current C locale.
std::wstring Upper(const std::wstring& text)
{
    std::wstring upper = text;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    return upper;
}

// Covers the variable groups below the four class categories. A LibraryGroup item is left out, so
// a context menu on one does not set m_contextGroupName.
bool IsGroupKind(TreeItemKind type)
{
    return type == TreeItemKind::AutomaticGroup || type == TreeItemKind::MappedGroup ||
           type == TreeItemKind::ConstantGroup || type == TreeItemKind::RetainGroup;
}

// Guards the switches between open and closed folder: an item showing a different icon, such as a
// function block that owns a Methods folder, must keep it.
bool IsFolderImage(int image)
{
    return image == Icon(TreeIcon::FolderClosed) || image == Icon(TreeIcon::FolderOpen);
}

// 0 automatic or mapped, 1 retain, 2 constant.
int VarClass(const CPlcVar& var)
{
    // The constant test comes first, so a variable that is both constant and retain counts as
    // class 2.
    if (var.IsConstant())
        return 2;
    if (var.IsRetain())
        return 1;
    // Other attribute values pass through unchanged. ClassCategory files whatever is neither 1 nor
    // 2 under automatic or mapped.
    return var.GetAttribute();
}

TreeIcon ElementaryIcon(int typeClass)
{
    switch (typeClass) {
    case TYVAR_BOOL: return TreeIcon::VarBOOL;
    case TYVAR_SINT: return TreeIcon::VarSINT;
    case TYVAR_USINT: return TreeIcon::VarUSINT;
    case TYVAR_BYTE: return TreeIcon::VarBYTE;
    case TYVAR_INT: return TreeIcon::VarINT;
    case TYVAR_UINT: return TreeIcon::VarUINT;
    case TYVAR_WORD: return TreeIcon::VarWORD;
    case TYVAR_DINT: return TreeIcon::VarDINT;
    case TYVAR_UDINT: return TreeIcon::VarUDINT;
    case TYVAR_DWORD: return TreeIcon::VarDWORD;
    case TYVAR_REAL: return TreeIcon::VarREAL;
    case TYVAR_LREAL: return TreeIcon::VarLREAL;
    case TYVAR_STRING: return TreeIcon::VarSTRING;
    default: return TreeIcon::PouOther; // LINT, ULINT, LWORD; TIME and undefined codes get the generic icon too
    }
}

// Yields the plain language icon, which GetItemDisplay then combines with a mark for program,
// function block, function or method. Both ladder codes share one icon, and an unlisted language
// falls back to PouOther.
TreeIcon LanguageIcon(int language)
{
    switch (language) {
    case TYSRC_IL: return TreeIcon::PouIL;
    case TYSRC_FBD: return TreeIcon::PouFBD;
    case TYSRC_ST: return TreeIcon::PouST;
    case TYSRC_SFC: return TreeIcon::PouSFC;
    case TYSRC_LD:
    case TYSRC_LD2: return TreeIcon::PouLD;
    default: return TreeIcon::PouOther;
    }
}
} // namespace

// ---- placement

TreeItem CStdWorkspaceObj::AddFixed(TreeItem parent, unsigned text, TreeIcon image)
{
    const int selected = image == TreeIcon::FolderClosed ? Icon(TreeIcon::FolderClosed) : Icon(image);
    // No record is attached to a fixed item. OnItemExpanded relies on that to recognise the
    // folders whose image it may switch.
    return m_items.Append(parent, tree::TreeString(text), Icon(image), selected);
}

// Returns the class category of a variable and, through groupType, the kind that a group item
// below that category must have. Retain and constant take precedence over mapping: a mapped
// variable that is also retain goes to the retain category, because IsMapped is asked only in the
// default case.
TreeItem CStdWorkspaceObj::ClassCategory(const CPlcVar& var, TreeItemKind& groupType) const
{
    switch (VarClass(var)) {
    case 1:
        groupType = TreeItemKind::RetainGroup;
        return m_fixed.retain;
    case 2:
        groupType = TreeItemKind::ConstantGroup;
        return m_fixed.constants;
    default:
        if (var.IsMapped()) {
            groupType = TreeItemKind::MappedGroup;
            return m_fixed.mapped;
        }
        groupType = TreeItemKind::AutomaticGroup;
        return m_fixed.automatic;
    }
}

// Finds the item under which an object belongs and the kind for its record; 0 means the object has
// no place in the tree. With create set, a missing group item or Methods folder is made on the
// way. RemoveObject passes false so that a mere lookup adds nothing. The kind may already be set
// when 0 is returned, so callers must test the parent.
TreeItem CStdWorkspaceObj::PlacementParent(const CPlcObject& object, bool create, TreeItemKind& type)
{
    switch (object.GetObjType()) {
    case PLCOBJ_PROGRAM:
        // SFC programs and function blocks have kinds of their own because their context menus
        // differ, see PopupFor.
        type = static_cast<const CPlcProgram&>(object).GetLanguage() == TYSRC_SFC ? TreeItemKind::ProgramSfc
                                                                                  : TreeItemKind::Program;
        return m_fixed.programs;
    case PLCOBJ_FUNCTIONBLOCK:
        type = static_cast<const CPlcProgram&>(object).GetLanguage() == TYSRC_SFC ? TreeItemKind::FunctionBlockSfc
                                                                                  : TreeItemKind::FunctionBlock;
        return m_fixed.functionBlocks;
    case PLCOBJ_FUNCTION:
        type = TreeItemKind::Function;
        return m_fixed.functions;
    case PLCOBJ_VAR: {
        const auto* var = dynamic_cast<const CPlcVar*>(&object);
        // Variables owned by a POU are not global, so they get no place here and InsertObject
        // returns false for them.
        if (!var || (var->GetOwner() && var->GetOwner()->IsPOU()))
            return 0;
        type = TreeItemKind::GlobalVar;
        TreeItemKind groupType;
        const TreeItem category = ClassCategory(*var, groupType);
        if (!create && VarClass(*var) > 2)
            return 0;
        const TreeItem group = FindOrAddGroupItem(category, var->GetGroupName(), create, groupType, -1, -1);
        // Without a group item the variable sits directly in its class category.
        return group ? group : category;
    }
    case PLCOBJ_MACRO:
    case PLCOBJ_ENUM:
    case PLCOBJ_STRUCT:
    case PLCOBJ_SUBRANGE:
    case PLCOBJ_TYPEDEF: {
        // The definitions: their category and record type.
        const struct {
            std::uint32_t kind;
            TreeItem category;
            TreeItemKind type;
        } rows[] = {{PLCOBJ_MACRO, m_fixed.macros, TreeItemKind::Macro},
                    {PLCOBJ_ENUM, m_fixed.enumerations, TreeItemKind::Enumeration},
                    {PLCOBJ_STRUCT, m_fixed.structures, TreeItemKind::Structure},
                    {PLCOBJ_SUBRANGE, m_fixed.subRanges, TreeItemKind::Subrange},
                    {PLCOBJ_TYPEDEF, m_fixed.typeDefs, TreeItemKind::Typedef}};
        // The table is filled on every call because the handles in m_fixed change with each load.
        for (const auto& row : rows)
            if (row.kind == object.GetObjType()) {
                type = row.type;
                return row.category;
            }
        return 0;
    }
    case PLCOBJ_METHOD: {
        type = TreeItemKind::Method;
        // A method can be placed only when the function block that owns it already has an item.
        // Without an owner FindItem returns 0 as well.
        const TreeItem fbItem = FindItem(object.GetOwner(), 0);
        if (!fbItem)
            return 0;
        const std::wstring text = tree::TreeString(tree::str::kMethods);
        // The folder is recognised by the kind in its record, not by its text; the text serves
        // only to create it.
        for (TreeItem child : m_items.Children(fbItem))
            if (const TreeItemData* r = m_items.Record(child); r && r->type == TreeItemKind::MethodsFolder)
                return child;
        if (!create)
            return 0;
        return m_items.Append(fbItem, text, Icon(TreeIcon::MethodsFolder), Icon(TreeIcon::MethodsFolder),
                              NewItemData(TreeItemKind::MethodsFolder, nullptr, text));
    }
    default:
        return 0;
    }
}

// Sorts the children of a parent after an insert, or during a load only notes how many there are.
// Later inserts overwrite the number: three programs leave 1, then 2, then 3 in m_unsorted, and
// SortDeferred sorts once instead of three times. Setting m_sortEachInsert brings back the sort
// after each insert.
void CStdWorkspaceObj::SortOrDefer(TreeItem parent)
{
    if (m_loading && !m_sortEachInsert) {
        m_unsorted[parent] = m_items.Children(parent).size();
        return;
    }
    m_items.SortChildren(parent);
}

// Example: variables B and A go into the automatic category, then C goes into a new group G. The
// count noted for the category stays 2, since C was counted under G, so only B and A are sorted
// and G remains third.
void CStdWorkspaceObj::SortDeferred()
{
    // Each parent as sorting after every insert would have left it: the children it had at its last insert
    // sorted, group items appended after that in their order.
    for (const auto& [parent, count] : m_unsorted)
        m_items.SortChildren(parent, count);
    // The keys are item handles, which must not outlive the load that created them.
    m_unsorted.clear();
}

// Adds one item for an object and returns false when it is null, nameless, hidden or without a
// place in the tree. It does not look for an item the object may already have, so inserting the
// same object twice gives two items. The last two arguments are ignored.
bool CStdWorkspaceObj::InsertObject(CPlcObject* object, bool select, int, bool)
{
    if (!object) {
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceObj.cpp: no object to insert");
        return false;
    }
    if (object->GetName().empty() || object->IsHidden())
        return false;
    TreeItemKind type = TreeItemKind::None;
    const TreeItem parent = PlacementParent(*object, true, type);
    if (!parent)
        return false;
    const Display display = GetItemDisplay(object);
    const TreeItem item = m_items.Append(parent, object->GetName(), Icon(display.image), Icon(display.selectedImage),
                                         NewItemData(type, object, {}));
    if (!item)
        return false;
    // Append takes no overlay, so an object that has one needs this second call with the same
    // images.
    if (display.overlay != TreeOverlay::None)
        m_items.SetImages(item, Icon(display.image), Icon(display.selectedImage), static_cast<int>(display.overlay));
    SortOrDefer(parent);
    if (select) {
        m_items.Select(item);
        // A parent drawn as a folder is given the image that matches its real expansion state, and
        // its overlay is passed through because SetImages sets that too.
        if (IsFolderImage(m_items.Image(parent))) {
            const int image = Icon(m_items.IsExpanded(parent) ? TreeIcon::FolderOpen : TreeIcon::FolderClosed);
            m_items.SetImages(parent, image, image, m_items.Overlay(parent));
        }
    }
    return true;
}

bool CStdWorkspaceObj::LoadModules(const std::vector<CPlcModule*>& modules)
{
    bool ok = true;
    // The call stands to the left of && so that it runs even after a failure. With a null pointer
    // in second place of three, the third module is still loaded and the result is false.
    for (CPlcModule* module : modules)
        ok = LoadModule(module) && ok;
    return ok;
}

// Replaces the whole tree with the content of one module. A null module is rejected before
// ClearTree, so the current tree survives that error. After that the order matters: fixed items
// first, because PlacementParent returns their handles, then the objects, then the deferred
// sorting, and the SFC documents last, when their POUs have items again.
bool CStdWorkspaceObj::LoadModule(CPlcModule* module)
{
    if (!module) {
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceObj.cpp: no module to load");
        return false;
    }
    m_module = module;
    ClearTree();
    m_items.BeginBulk();
    // The root shows the raw format text until SetRootText fills in the project name.
    m_fixed.root = m_items.Append(0, tree::TreeString(tree::str::kRootFormat), Icon(TreeIcon::Root),
                                  Icon(TreeIcon::Root));
    // The order of these calls is the order on screen. RebuildLibraries deletes every root child
    // between Macros and Tasks, so a new fixed category must not be put between those two.
    m_fixed.programs = AddFixed(m_fixed.root, tree::str::kPrograms, TreeIcon::FolderClosed);
    m_fixed.functionBlocks = AddFixed(m_fixed.root, tree::str::kFunctionBlocks, TreeIcon::FolderClosed);
    m_fixed.functions = AddFixed(m_fixed.root, tree::str::kFunctions, TreeIcon::FolderClosed);
    m_fixed.globalVars = AddFixed(m_fixed.root, tree::str::kGlobalVars, TreeIcon::FolderClosed);
    m_fixed.typeDefs = AddFixed(m_fixed.root, tree::str::kTypeDefs, TreeIcon::FolderClosed);
    m_fixed.structures = AddFixed(m_fixed.root, tree::str::kStructures, TreeIcon::FolderClosed);
    m_fixed.enumerations = AddFixed(m_fixed.root, tree::str::kEnumerations, TreeIcon::FolderClosed);
    m_fixed.subRanges = AddFixed(m_fixed.root, tree::str::kSubRanges, TreeIcon::FolderClosed);
    m_fixed.macros = AddFixed(m_fixed.root, tree::str::kMacros, TreeIcon::FolderClosed);
    // Tasks has the root icon instead of a folder image, which makes OnItemExpanded leave it
    // alone.
    m_fixed.tasks = AddFixed(m_fixed.root, tree::str::kTasks, TreeIcon::Root);
    m_fixed.automatic = AddFixed(m_fixed.globalVars, tree::str::kAutomaticVars, TreeIcon::FolderClosed);
    m_fixed.mapped = AddFixed(m_fixed.globalVars, tree::str::kMappedVars, TreeIcon::FolderClosed);
    m_fixed.constants = AddFixed(m_fixed.globalVars, tree::str::kConstants, TreeIcon::FolderClosed);
    m_fixed.retain = AddFixed(m_fixed.globalVars, tree::str::kRetainVars, TreeIcon::FolderClosed);
    // This comes before the inserts because GetItemDisplay asks UserTypeKind for the icon of
    // variables with a derived type, while the definitions themselves are inserted only after the
    // variables.
    RefreshUserTypeKinds(false);

    // While this flag is set, SortOrDefer collects the parents instead of sorting them.
    m_loading = true;
    m_unsorted.clear();
    for (CPlcObjList* list : {&module->GetPrograms(), &module->GetFunctions(), &module->GetFunctionBlocks()})
        for (CPlcObject* object : *list)
            if (object)
                InsertObject(object, false);
    for (CPlcObject* object : module->GetGlobalVars())
        if (object)
            InsertObject(object, false);
    for (CPlcObjList* list : {&module->GetMacros(), &module->GetEnums(), &module->GetStructs(),
                              &module->GetSubranges(), &module->GetTypeDefs()})
        for (CPlcObject* object : *list)
            if (object)
                InsertObject(object, false);
    // Must be reset before the load ends, otherwise later single inserts would only be noted and
    // not sorted.
    m_loading = false;
    SortDeferred();
    m_items.SetExpanded(m_fixed.root, true);
    m_items.EndBulk();
    BindSfcDocuments();
    return true;
}

void CStdWorkspaceObj::ClearTree()
{
    // Open SFC documents keep their POU's item: they are unbound here and bound to the new item by the next
    // load, so that their closing never touches a deleted item.
    UnbindSfcDocuments();
    DropDragHandle(nullptr);
    m_items.DeleteAll(); // the root, everything under it and every record
    // With the handles at zero, methods that test m_fixed.root, m_fixed.globalVars or
    // m_fixed.tasks return early until the next load.
    m_fixed = {};
    m_contextGroupName.clear();
}

// Starts from the format text each time, so a second call with another project name replaces the
// first name instead of adding to it.
void CStdWorkspaceObj::SetRootText(const std::wstring& projectName)
{
    if (!m_fixed.root)
        return;
    std::wstring text = tree::TreeString(tree::str::kRootFormat);
    // Replaces the two characters of the first "%s" by hand. A percent sign in the project name
    // therefore stays plain text: a format such as "Project %s" with "A%d" gives "Project A%d".
    if (const auto at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, projectName);
    m_items.SetText(m_fixed.root, text);
}

// Deletes everything below an item but not the item itself, which callers delete afterwards if
// they want it gone. It works on a copy of the child list, since the deletions change the list in
// the tree, and it empties each child before deleting it, so that records can still be read at
// every level.
void CStdWorkspaceObj::DeleteChildren(TreeItem item)
{
    const std::vector<TreeItem> children = m_items.Children(item);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const TreeItem child = *it;
        DeleteChildren(child);
        if (const TreeItemData* record = m_items.Record(child))
            DropDragHandle(record->object);
        // An SFC document bound to this child is set to item 0 and its entry removed, so that it
        // does not keep the handle of a deleted item.
        std::erase_if(m_openSfcDocuments, [&](const auto& entry) {
            if (entry.first != child)
                return false;
            entry.second->Rebind(0);
            return true;
        });
        m_items.Delete(child);
    }
}

// True for the fourteen fixed items below the root, false for the root, for variable groups and
// for library sections. The test for 0 is needed because before a load the handles in m_fixed are
// 0 themselves and would match. The second argument is ignored.
bool CStdWorkspaceObj::IsCategoryItem(TreeItem item, bool) const
{
    if (!item || item == m_fixed.root)
        return false;
    const TreeItem fixed[] = {m_fixed.programs,    m_fixed.functionBlocks, m_fixed.functions, m_fixed.globalVars,
                              m_fixed.typeDefs,    m_fixed.structures,     m_fixed.enumerations, m_fixed.subRanges,
                              m_fixed.macros,      m_fixed.tasks,          m_fixed.automatic,  m_fixed.mapped,
                              m_fixed.constants,   m_fixed.retain};
    return std::find(std::begin(fixed), std::end(fixed), item) != std::end(fixed);
}

// Searches by object pointer, not by name, from the given item or else from the first child of the
// tree's root. A null object returns 0 at once; otherwise it would match the folders and task
// programs, whose records hold a null object.
TreeItem CStdWorkspaceObj::FindItem(const CPlcObject* object, TreeItem start) const
{
    if (!object)
        return 0;
    if (!start)
        start = m_items.FirstChild(m_items.Root());
    return m_items.Find(start, [&](TreeItem item) {
        const TreeItemData* record = m_items.Record(item);
        return record && record->object == object;
    });
}

// Creates the record that ties an item to its object; folders pass null for the object. The record
// keeps the pointer as given, so an item must be removed or pointed to another object before its
// object goes away. The text argument is ignored.
std::unique_ptr<TreeItemData> CStdWorkspaceObj::NewItemData(TreeItemKind type, CPlcObject* object,
                                                         const std::wstring&) const
{
    auto record = std::make_unique<TreeItemData>();
    record->type = type;
    record->object = object;
    record->readOnly = false;
    return record;
}

// Derives the icon and overlay of an object from its present state. InsertObject uses it for new
// items, SyncChildren and FillLibrary for theirs. A null object gives the default display.
CWorkspaceObjIntf::Display CStdWorkspaceObj::GetItemDisplay(const CPlcObject* object) const
{
    Display display;
    if (!object)
        return display;
    // Picks the icon of a variable by the kind of its user type; a name that UserTypeKind does not
    // place among the listed kinds gets the general user type icon.
    auto userTypeIcon = [&](const std::wstring& name) {
        switch (UserTypeKind(name)) {
        case PLCOBJ_FUNCTIONBLOCK: return TreeIcon::VarFB;
        case PLCOBJ_STRUCT: return TreeIcon::Structure;
        case PLCOBJ_ENUM: return TreeIcon::Enumeration;
        case PLCOBJ_SUBRANGE: return TreeIcon::Subrange;
        case PLCOBJ_TYPEDEF: return TreeIcon::Typedef;
        default: return TreeIcon::VarOtherUserType;
        }
    };
    switch (object->GetObjType()) {
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD: {
        const auto* pou = dynamic_cast<const CPlcProgram*>(object);
        const tree::PouMark mark = object->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? tree::PouMark::FunctionBlock
                                   : object->GetObjType() == PLCOBJ_FUNCTION    ? tree::PouMark::Function
                                   : object->GetObjType() == PLCOBJ_METHOD      ? tree::PouMark::Method
                                                                                : tree::PouMark::Program;
        // Encoding takes precedence: an encoded POU shows neither its language nor its mark. An
        // object that is no CPlcProgram is treated as having an external language.
        display.image = object->isEncoded()
                            ? TreeIcon::PouEncrypted
                            : tree::PouIcon(LanguageIcon(pou ? pou->GetLanguage() : TYSRC_EXTERNAL), mark);
        // Only programs without an owner are checked against the tasks, so the mark does not
        // appear on function blocks or functions.
        if (object->GetObjType() == PLCOBJ_PROGRAM && !object->GetOwner() &&
            !m_project->IsProgramAssociated(object->GetName()))
            display.overlay = TreeOverlay::NotInTask;
        // Visibility 0 is public and 1 is private; any other value shows as protected.
        if (const auto* method = dynamic_cast<const CPlcMethod*>(object))
            display.overlay = method->GetVisibility() == 0   ? TreeOverlay::Public
                              : method->GetVisibility() == 1 ? TreeOverlay::Private
                                                             : TreeOverlay::Protected;
        break;
    }
    case PLCOBJ_VAR: {
        const auto* var = dynamic_cast<const CPlcVar*>(object);
        if (!var)
            break;
        int typeClass = var->GetTypeClass();
        std::wstring typeName = var->GetTypeName();
        // A pointer shows the icon of what it points to, plus an overlay. The class is looked up
        // again from the pointed type's name, and 0 is taken to mean a user type. Example: for a
        // pointer to a structure Motor the lookup gives 0, the class becomes TYVAR_DERIVED, and
        // userTypeIcon finds the structure icon.
        if (var->GetType().IsPointer()) {
            display.overlay = TreeOverlay::Pointer;
            typeName = var->GetType().GetPointedTypeName();
            typeClass = CPlcType::GetTypeFromName(typeName);
            if (typeClass == 0)
                typeClass = TYVAR_DERIVED;
        }
        display.image = typeClass == TYVAR_DERIVED ? userTypeIcon(typeName) : ElementaryIcon(typeClass);
        break;
    }
    case PLCOBJ_STRUCT: display.image = TreeIcon::Structure; break;
    case PLCOBJ_ENUM: display.image = TreeIcon::Enumeration; break;
    case PLCOBJ_SUBRANGE: display.image = TreeIcon::Subrange; break;
    case PLCOBJ_TYPEDEF: display.image = TreeIcon::Typedef; break;
    case PLCOBJ_INTERFACE: display.image = TreeIcon::Interface; break;
    case PLCOBJ_METHODPROTO: display.image = TreeIcon::MethodPrototype; break;
    case PLCOBJ_MACRO: {
        const auto* macro = dynamic_cast<const CPlcMacro*>(object);
        const int language = macro ? macro->GetLanguage() : -1;
        display.image = language == TYSRC_IL ? TreeIcon::MacroIL
                        : language == TYSRC_ST ? TreeIcon::MacroST
                                               : TreeIcon::MacroOther;
        break;
    }
    case PLCOBJ_TASK: display.image = TreeIcon::Task; break;
    default: break;
    }
    // Both images are the same, so an item does not change its picture when it is selected.
    display.selectedImage = display.image;
    return display;
}

// ---- keeping items in step

void CStdWorkspaceObj::UpdateItem(TreeItem item)
{
    // Takes over a changed name, icon and overlay of the item's object. Fixed items, folders and
    // task programs are skipped because they have no object. The item is neither moved to another
    // parent nor sorted again here.
    const TreeItemData* record = m_items.Record(item);
    if (IsCategoryItem(item, true) || !record || !record->object)
        return;
    m_items.SetText(item, record->object->GetName());
    SetDisplay(item, record->object);
}

void CStdWorkspaceObj::RemoveObject(const CPlcObject* object)
{
    // Looks for the item only under the parent that the object's present state leads to. It must
    // therefore be called before the type, group or storage class changes: a variable inserted as
    // retain and since made constant would be sought under the constants, and its old item would
    // stay.
    if (!object || !m_fixed.root)
        return;
    TreeItem parent = 0;
    if (const auto* var = dynamic_cast<const CPlcVar*>(object); var && object->GetObjType() == PLCOBJ_VAR) {
        TreeItemKind groupType;
        const int varClass = VarClass(*var);
        if (varClass > 2)
            return;
        const TreeItem category = ClassCategory(*var, groupType);
        const TreeItem group = FindChildByText(category, var->GetGroupName());
        // A variable without a group name is sought in the category itself, whatever item the text
        // search returned.
        parent = group && !var->GetGroupName().empty() ? group : category;
    } else {
        TreeItemKind type;
        parent = PlacementParent(*object, false, type);
    }
    if (!parent)
        return;
    TreeItem found = 0;
    for (TreeItem child : m_items.Children(parent))
        if (const TreeItemData* record = m_items.Record(child); record && record->object == object) {
            found = child;
            break;
        }
    if (!found)
        return;
    // The subtree goes first, which also unbinds SFC documents held by items in it.
    DeleteChildren(found);
    DropDragHandle(object);
    m_items.Delete(found);
    if (m_items.HasChildren(parent))
        return;
    // A fixed category stays when it runs empty and only returns to the closed folder image.
    if (IsCategoryItem(parent, true)) {
        m_items.SetImages(parent, Icon(TreeIcon::FolderClosed), Icon(TreeIcon::FolderClosed), 0);
        return;
    }
    const TreeItem grandparent = m_items.Parent(parent);
    // What remains here is a variable group or a Methods folder, which exists only as long as it
    // has children.
    m_items.Delete(parent);
    // Removing that folder may have emptied its own parent. A class category then gets the closed
    // folder image, whereas a function block that lost its Methods folder keeps its POU icon,
    // since that is no folder image.
    if (grandparent && !m_items.HasChildren(grandparent) && IsFolderImage(m_items.Image(grandparent)))
        m_items.SetImages(grandparent, Icon(TreeIcon::FolderClosed), Icon(TreeIcon::FolderClosed), 0);
}

void CStdWorkspaceObj::SyncChildren(TreeItem item, const CPlcObjList& list, TreeItemKind type)
{
    // Matches the children with the list by name and ignores case, so that an item whose object is
    // still listed survives with its handle. Example: with children A, B and C and a list of B and
    // D, B gets the new object pointer, D is added, and A and C are deleted.
    std::unordered_map<std::wstring, TreeItem> byName;
    for (TreeItem child : m_items.Children(item))
        byName.emplace(Upper(m_items.Text(child)), child); // the first child of a name wins
    std::unordered_map<std::wstring, bool> names;
    for (CPlcObject* object : list) {
        if (!object || object->IsHidden())
            continue;
        const std::wstring key = Upper(object->GetName());
        // Hidden objects were skipped above, so their names are missing here and an item left from
        // when they were visible is deleted below.
        names[key] = true;
        if (const auto it = byName.find(key); it != byName.end()) {
            // An existing record keeps its kind and gets only the new pointer; an item without a
            // record receives a full one.
            if (TreeItemData* record = m_items.Record(it->second))
                record->object = object;
            else
                m_items.SetRecord(it->second, NewItemData(type, object, {}));
            SetDisplay(it->second, object);
            continue;
        }
        const Display display = GetItemDisplay(object);
        const TreeItem added = m_items.Append(item, object->GetName(), Icon(display.image),
                                              Icon(display.selectedImage), NewItemData(type, object, {}));
        SetDisplay(added, object);
        // Registers the new item so that a later object of the same name in the list reuses it
        // instead of adding a second one.
        byName.emplace(key, added);
    }
    const std::vector<TreeItem> children = m_items.Children(item);
    for (TreeItem child : children)
        if (!names.count(Upper(m_items.Text(child)))) {
            DeleteChildren(child);
            m_items.Delete(child);
        }
    m_items.SortChildren(item);
}

// Points an existing item to the object that takes the place of another, leaving its text, icon
// and position alone. Only direct children of the four listed items are searched, and false means
// that none of them held the old object.
bool CStdWorkspaceObj::ReplaceObject(const CPlcObject* oldObject, CPlcObject* newObject)
{
    for (TreeItem category : {m_fixed.programs, m_fixed.functionBlocks, m_fixed.functions, m_fixed.globalVars})
        for (TreeItem child : m_items.Children(category))
            if (TreeItemData* record = m_items.Record(child); record && record->object == oldObject) {
                record->object = newObject;
                // The drag handle belongs to the old object and must not be used for the new one.
                DropDragHandle(oldObject);
                return true;
            }
    return false;
}

// Gives every object of a list the same image, whatever its language. The LibraryObject kind makes
// a double click post the properties command instead of opening a document.
void CStdWorkspaceObj::AddLibraryObjects(TreeItem item, const CPlcObjList& list, TreeIcon image)
{
    for (CPlcObject* object : list)
        if (object && !object->IsHidden())
            m_items.Append(item, object->GetName(), Icon(image), Icon(image),
                           NewItemData(TreeItemKind::LibraryObject, object, {}));
}

// Puts the library's variables directly under its item or into their groups, and its programs,
// function blocks and functions together into one folder. Nothing is sorted here; RebuildLibraries
// sorts the direct children afterwards.
void CStdWorkspaceObj::FillLibrary(TreeItem libraryItem, CPlcModule& library)
{
    for (CPlcObject* object : library.GetGlobalVars()) {
        auto* var = dynamic_cast<CPlcVar*>(object);
        if (!var || var->IsHidden())
            continue;
        TreeItem parent = libraryItem;
        if (!var->GetGroupName().empty())
            parent = FindOrAddGroupItem(libraryItem, var->GetGroupName(), true, TreeItemKind::LibraryGroup, -1, -1);
        const Display display = GetItemDisplay(var);
        m_items.Append(parent, var->GetName(), Icon(display.image), Icon(display.selectedImage),
                       NewItemData(TreeItemKind::LibraryObject, var, {}));
    }
    const TreeItem blocks = m_items.Append(libraryItem, tree::TreeString(tree::str::kBlocks),
                                           Icon(TreeIcon::FolderClosed), Icon(TreeIcon::FolderClosed));
    AddLibraryObjects(blocks, library.GetPrograms(), TreeIcon::TaskProgram);
    AddLibraryObjects(blocks, library.GetFunctionBlocks(), TreeIcon::LibraryFB);
    AddLibraryObjects(blocks, library.GetFunctions(), TreeIcon::LibraryFunction);
    // The folder is made before it is known whether anything goes in. Removing it when empty
    // leaves an empty library without children, which is what RebuildLibraries tests.
    if (!m_items.HasChildren(blocks))
        m_items.Delete(blocks);
}

void CStdWorkspaceObj::RebuildLibraries(const std::vector<CPlcModule*>& libraries)
{
    if (!m_fixed.root)
        return;
    // 1. The previous sections: everything between Macros and Tasks.
    const std::vector<TreeItem> rootChildren = m_items.Children(m_fixed.root);
    // The flag is raised only after Macros itself has been passed. With root children Macros,
    // LibA, LibB and Tasks, Macros is kept, LibA and LibB are deleted, and the loop stops at
    // Tasks.
    bool between = false;
    for (TreeItem child : rootChildren) {
        if (child == m_fixed.tasks)
            break;
        if (between) {
            DeleteChildren(child);
            m_items.Delete(child);
        }
        if (child == m_fixed.macros)
            between = true;
    }
    // Each section goes in after the previous one, so the libraries appear in the order of the
    // list, starting right behind Macros.
    TreeItem previous = m_fixed.macros;
    for (CPlcModule* library : libraries) {
        if (!library)
            continue;
        const TreeItem item = m_items.InsertAfter(m_fixed.root, previous, library->GetName(),
                                                  Icon(TreeIcon::FolderClosed), Icon(TreeIcon::FolderClosed));
        FillLibrary(item, *library);
        // An empty library gets no section. The previous handle is not advanced in that case,
        // since the next insert could not refer to a deleted item.
        if (!m_items.HasChildren(item)) {
            m_items.Delete(item);
            continue;
        }
        m_items.SortChildren(item);
        previous = item;
    }
}

void CStdWorkspaceObj::RebuildGlobalVars(const CPlcObjList* list)
{
    if (!m_fixed.globalVars)
        return;
    // Checked before anything is deleted, so a missing list leaves the current variables in the
    // tree.
    if (!list) {
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceObj.cpp: no global variable list");
        return;
    }
    // The selection moves to the root first because the selected item may be among those deleted
    // next.
    m_items.Select(m_fixed.root);
    m_items.BeginBulk();
    for (TreeItem category : {m_fixed.automatic, m_fixed.mapped, m_fixed.constants, m_fixed.retain})
        DeleteChildren(category);
    // Uses the same deferred sorting as LoadModule.
    m_loading = true;
    for (CPlcObject* object : *list)
        if (object && !object->IsHidden())
            InsertObject(object, false);
    m_loading = false;
    SortDeferred();
    // The deferred sort covers only the children present at a category's last direct insert. This
    // full sort also takes in group items added after it.
    for (TreeItem category : {m_fixed.automatic, m_fixed.mapped, m_fixed.constants, m_fixed.retain})
        m_items.SortChildren(category);
    m_items.EndBulk();
}

// Refreshes only POUs whose items have children, as the others show no content yet. The child list
// is copied before ShowPou is called on its items.
void CStdWorkspaceObj::RefreshPouItems()
{
    for (TreeItem category : {m_fixed.programs, m_fixed.functionBlocks, m_fixed.functions}) {
        const std::vector<TreeItem> children = m_items.Children(category);
        for (TreeItem child : children)
            if (const TreeItemData* record = m_items.Record(child); record && m_items.HasChildren(child))
                ShowPou(record->object, false);
    }
}

// Deletes and recreates all task items in the order of the project's task list, without sorting.
// Each item must be appended before FillTaskItem is called, because that finds it by its text.
void CStdWorkspaceObj::RebuildTasks()
{
    if (!m_fixed.tasks)
        return;
    DeleteChildren(m_fixed.tasks);
    for (CPlcTask* task : m_project->Tasks()) {
        if (!task)
            continue;
        const CPlcTask* second = m_project->SecondTask(task->GetName());
        // If a second task of the same name exists, its hidden state decides, not that of the task
        // in the list.
        if (second ? second->IsHidden() : task->IsHidden())
            continue;
        m_items.Append(m_fixed.tasks, task->GetName(), Icon(TreeIcon::Task), Icon(TreeIcon::Task),
                       NewItemData(TreeItemKind::Task, task, {}));
        if (const CPlcTask* configured = m_project->ConfiguredTask(task->GetName()))
            FillTaskItem(task->GetName(), configured->GetPrograms(), false);
    }
}

// Fills a task with its program names by reusing the present items by position, not by name. With
// items A, B, C and programs B, D, the first two are renamed to B and D and the third is deleted.
// With one item and three programs the index stops at 1 and two items are appended.
void CStdWorkspaceObj::FillTaskItem(const std::wstring& task, const std::vector<std::wstring>& programs, bool expand)
{
    const TreeItem taskItem = FindChildByText(m_fixed.tasks, task);
    if (!taskItem)
        return;
    std::wstring remembered;
    // The selected program's name is read before the items are renamed, so that the selection
    // follows the program: when it moves from second to first place, the first item is selected.
    const TreeItemData* selected = m_items.Record(m_items.Selection());
    if (selected && selected->type == TreeItemKind::TaskProgram)
        remembered = m_items.Text(m_items.Selection());
    const std::vector<TreeItem> children = m_items.Children(taskItem);
    std::size_t i = 0;
    for (; i < children.size(); ++i) {
        if (i >= programs.size()) {
            DeleteChildren(children[i]);
            m_items.Delete(children[i]);
            continue;
        }
        m_items.SetText(children[i], programs[i]);
        if (!remembered.empty() && programs[i] == remembered)
            m_items.Select(children[i]);
    }
    // Task programs are stored without an object; OnDoubleClick finds the program by the item's
    // text.
    for (; i < programs.size(); ++i)
        m_items.Append(taskItem, programs[i], Icon(TreeIcon::TaskProgram), Icon(TreeIcon::TaskProgram),
                       NewItemData(TreeItemKind::TaskProgram, nullptr, {}));
    if (expand)
        m_items.SetExpanded(taskItem, true);
}

// Recomputes icons and overlays of the direct children of two kinds, without touching names or
// order. Two kinds are needed because SFC POUs have their own.
void CStdWorkspaceObj::RefreshCategory(TreeItem category, TreeItemKind a, TreeItemKind b)
{
    for (TreeItem child : m_items.Children(category))
        if (const TreeItemData* record = m_items.Record(child);
            record && record->object && (record->type == a || record->type == b))
            SetDisplay(child, record->object);
}

// Also brings the overlay for programs outside any task up to date, since GetItemDisplay asks the
// project for it anew.
void CStdWorkspaceObj::RefreshPrograms()
{
    RefreshCategory(m_fixed.programs, TreeItemKind::Program, TreeItemKind::ProgramSfc);
}

void CStdWorkspaceObj::RefreshFunctionBlocks()
{
    RefreshCategory(m_fixed.functionBlocks, TreeItemKind::FunctionBlock, TreeItemKind::FunctionBlockSfc);
}

void CStdWorkspaceObj::RefreshFunctions()
{
    RefreshCategory(m_fixed.functions, TreeItemKind::Function, TreeItemKind::Function);
}

// ---- SFC code folders

void CStdWorkspaceObj::AddSfcCodeItems(TreeItem pouItem, int kind, CPlcObject* code)
{
    // Kind 1 means a transition, any other value an action. The folder is found by its text and
    // created for the first item that needs it.
    if (!pouItem || !code)
        return;
    const bool transition = kind == 1;
    const std::wstring text = tree::TreeString(transition ? tree::str::kTransitions : tree::str::kActions);
    const TreeItemKind folderType = transition ? TreeItemKind::TransitionsFolder : TreeItemKind::ActionsFolder;
    TreeItem folder = FindChildByText(pouItem, text);
    if (!folder)
        folder = m_items.Append(pouItem, text, Icon(TreeIcon::FolderClosed), Icon(TreeIcon::FolderOpen),
                                NewItemData(folderType, nullptr, text));
    AppendCodeItem(folder, code, transition);
    m_items.SortChildren(folder);
}

// Appends only; the callers sort the folder afterwards, so FillItems sorts once for a whole list.
void CStdWorkspaceObj::AppendCodeItem(TreeItem folder, CPlcObject* code, bool transition)
{
    // A transition; an action written in SFC, or in another language.
    const auto* program = dynamic_cast<const CPlcProgram*>(code);
    const TreeItemKind type = transition                                         ? TreeItemKind::SfcTransition
                              : program && program->GetLanguage() == TYSRC_SFC ? TreeItemKind::SfcActionSfc
                                                                                 : TreeItemKind::SfcAction;
    // The code's language with the action's or the transition's mark.
    const Display display = GetItemDisplay(code);
    const tree::PouMark mark = transition ? tree::PouMark::Transition : tree::PouMark::Action;
    const TreeIcon image = tree::PouIcon(tree::LanguageOf(display.image), mark);
    m_items.Append(folder, code->GetName(), Icon(image), Icon(image), NewItemData(type, code, {}));
}

void CStdWorkspaceObj::FillItems(TreeItem pouItem, int kind, const std::vector<CPlcObject*>& list, bool expand)
{
    if (!pouItem)
        return;
    const bool transition = kind == 1;
    // Actions are filled in only while the POU item has no children, so a repeated call does not
    // add them twice.
    if (!transition && m_items.HasChildren(pouItem))
        return;
    // Hidden code is filtered out before the folder is created, so that no empty folder appears.
    std::vector<CPlcObject*> shown;
    for (CPlcObject* code : list)
        if (code && !code->IsHidden())
            shown.push_back(code);
    if (shown.empty())
        return;
    TreeItem folder = 0;
    const std::wstring text = tree::TreeString(transition ? tree::str::kTransitions : tree::str::kActions);
    // The transitions folder is taken by its position as second child. This relies on the actions
    // folder being there as the first, so actions have to be filled before transitions.
    if (transition && m_items.Children(pouItem).size() > 1)
        folder = m_items.Children(pouItem)[1];
    if (!folder)
        folder = m_items.Append(pouItem, text, Icon(TreeIcon::FolderClosed), Icon(TreeIcon::FolderOpen),
                                NewItemData(transition ? TreeItemKind::TransitionsFolder : TreeItemKind::ActionsFolder,
                                            nullptr, text));
    for (CPlcObject* code : shown)
        AppendCodeItem(folder, code, transition);
    m_items.SortChildren(folder);
    if (expand)
        m_items.SetExpanded(folder, true);
}

// ---- the user's actions

CPlcObject* CStdWorkspaceObj::GetContextVarGroup() const
{
    // The name is set by OnContextMenu and only when the menu was opened on a variable group; for
    // other items the result is null. The group is looked up by name at each call.
    if (m_contextGroupName.empty())
        return nullptr;
    return m_project->FindObj(m_contextGroupName, PLCOBJ_VARGROUP);
}

void CStdWorkspaceObj::CopySelectedName()
{
    const TreeItemData* record = m_items.Record(m_items.Selection());
    CopyName(record ? record->object : nullptr);
}

// Only posts a command to the frame; the order of the items changes when FillTaskItem is next
// given the new list.
void CStdWorkspaceObj::MoveTaskProgram(bool up)
{
    const TreeItemData* record = m_items.Record(m_items.Selection());
    if (record && record->type == TreeItemKind::TaskProgram)
        m_frame.PostCommand(up ? tree::cmd::kTaskProgramUp : tree::cmd::kTaskProgramDown);
}

// Enter acts like a double click on the selected item. Delete removes nothing here but posts a
// command, with one of its own for a program in a task. Other keys go to the base class.
int CStdWorkspaceObj::HandleKey(TreeKey key)
{
    const TreeItem selected = m_items.Selection();
    if (key == TreeKey::Enter) {
        if (selected)
            OnDoubleClick(selected);
        return 0;
    }
    if (key == TreeKey::Delete) {
        const TreeItemData* record = m_items.Record(selected);
        if (!selected || IsCategoryItem(selected, true) || !record)
            return 0;
        // Local variables of a POU and tasks cannot be deleted with the key.
        if (record->type == TreeItemKind::PouVar || record->type == TreeItemKind::Task)
            return 0;
        m_frame.PostCommand(record->type == TreeItemKind::TaskProgram ? tree::cmd::kRemoveTaskProgram
                                                                      : tree::cmd::kDelete);
        return 0;
    }
    return CWorkspaceObjIntf::HandleKey(key);
}

// Carries out the double click and returns 1 after opening the document of a POU, a definition, a
// method or a task's program. Other cases return 0, including a global variable, though its
// document is opened too.
int CStdWorkspaceObj::OnDoubleClick(TreeItem item)
{
    int result = 0;
    if (!item)
        return result;
    // Matches the global variables item and its direct children, the four class categories. Groups
    // and single variables lie deeper and go on to the switch.
    if (item == m_fixed.globalVars || m_items.Parent(item) == m_fixed.globalVars) {
        m_frame.SendFrameMessage(tree::WM_OPEN_GLOBAL_VARS, {}, {}, nullptr);
        return result;
    }
    // Has to come before the category test below, which would return without doing anything for
    // Tasks.
    if (item == m_fixed.tasks) {
        m_frame.PostCommand(tree::cmd::kTaskConfiguration);
        return result;
    }
    const TreeItemData* record = m_items.Record(item);
    if (IsCategoryItem(item, true) || !record)
        return result;
    CPlcObject* object = record->object;
    // Shows cross references and properties after an open, each only if the frame has that option
    // on. The context is the owning POU for local variables and methods, and null for global
    // objects.
    auto queries = [&](CPlcObject* shown, CPlcObject* context) {
        const std::wstring contextName = context ? context->GetName() : std::wstring();
        if (m_frame.AutoQueryReference())
            m_frame.SendFrameMessage(tree::WM_SHOW_XREF, shown->GetName(), contextName, nullptr);
        if (m_frame.AutoPropView())
            m_frame.SendFrameMessage(tree::WM_SHOW_OBJECT_PROPERTIES, shown->GetName(), {}, context);
    };
    switch (record->type) {
    case TreeItemKind::Program:
    case TreeItemKind::ProgramSfc:
    case TreeItemKind::FunctionBlock:
    case TreeItemKind::FunctionBlockSfc:
    case TreeItemKind::Function:
    case TreeItemKind::Structure:
    case TreeItemKind::Enumeration:
    case TreeItemKind::Subrange:
    case TreeItemKind::Typedef:
    case TreeItemKind::Macro:
        if (!object)
            break;
        m_frame.OpenObjectDocument(object);
        result = 1;
        queries(object, nullptr);
        break;
    case TreeItemKind::GlobalVar:
        if (!object)
            break;
        m_frame.OpenObjectDocument(object);
        queries(object, nullptr);
        break;
    case TreeItemKind::PouVar:
        if (!object)
            break;
        // A local variable has no document of its own, so that of its owner is opened.
        if (object->GetOwner())
            m_frame.OpenObjectDocument(object->GetOwner());
        queries(object, object->GetOwner());
        break;
    case TreeItemKind::Method:
        if (!object)
            break;
        m_frame.OpenObjectDocument(object);
        result = 1;
        queries(object, object->GetOwner());
        break;
    case TreeItemKind::SfcAction:
    case TreeItemKind::SfcTransition:
    case TreeItemKind::SfcActionSfc: {
        // Two steps up lead from the code item over its Actions or Transitions folder to the POU,
        // whose open SFC document has to open the code. Without such a document nothing happens.
        const TreeItem pouItem = m_items.Parent(m_items.Parent(item));
        if (ISfcDocument* document = SfcDocumentOf(pouItem))
            document->OpenCodeDocument(object, item);
        break;
    }
    case TreeItemKind::LibraryObject:
        m_frame.PostCommand(tree::cmd::kViewProperties);
        break;
    case TreeItemKind::TaskProgram:
        if (CPlcObject* program = m_project->FindObj(m_items.Text(item), PLCOBJ_PROGRAM)) {
            m_frame.OpenObjectDocument(program);
            result = 1;
        }
        break;
    default:
        break;
    }
    return result;
}

// Returns the number of the context menu for an item, or -1 for none. The fixed items are compared
// by handle first because they have no record to decide by. Tasks is not in the table and so ends
// at -1.
int CStdWorkspaceObj::PopupFor(TreeItem item) const
{
    if (!item)
        return -1;
    const std::pair<TreeItem, int> categories[] = {
        {m_fixed.root, 0},         {m_fixed.programs, 1},     {m_fixed.functionBlocks, 3}, {m_fixed.functions, 5},
        {m_fixed.globalVars, 7},   {m_fixed.automatic, 9},    {m_fixed.mapped, 10},        {m_fixed.constants, 11},
        {m_fixed.retain, 12},      {m_fixed.typeDefs, 36},    {m_fixed.structures, 37},    {m_fixed.enumerations, 38},
        {m_fixed.subRanges, 39},   {m_fixed.macros, 40},
    };
    for (const auto& [category, popup] : categories)
        if (item == category)
            return popup;
    const TreeItemData* record = m_items.Record(item);
    if (!record)
        return -1;
    // Decided by the object before the kind is looked at, so all definitions share one menu.
    if (record->object && record->object->IsDefinition())
        return 32;
    switch (record->type) {
    case TreeItemKind::Program: return 2;
    case TreeItemKind::ProgramSfc: return 13;
    case TreeItemKind::FunctionBlock: return 4;
    case TreeItemKind::FunctionBlockSfc: return 14;
    case TreeItemKind::Function: return 6;
    case TreeItemKind::GlobalVar: return 8;
    case TreeItemKind::PouVar: return 21;
    case TreeItemKind::Task: return 23;
    case TreeItemKind::SfcAction: return 17;
    case TreeItemKind::SfcTransition: return 18;
    case TreeItemKind::SfcActionSfc: return 19;
    case TreeItemKind::LibraryObject: return 22;
    case TreeItemKind::TaskProgram: return 24;
    case TreeItemKind::ActionsFolder: return 15;
    case TreeItemKind::TransitionsFolder: return 16;
    case TreeItemKind::MethodsFolder: return 28;
    case TreeItemKind::Method: return 29;
    // A variable group has the same menu as the class category it lies in, 9 to 12.
    case TreeItemKind::AutomaticGroup: return 9;
    case TreeItemKind::MappedGroup: return 10;
    case TreeItemKind::ConstantGroup: return 11;
    case TreeItemKind::RetainGroup: return 12;
    default: return -1;
    }
}

int CStdWorkspaceObj::OnContextMenu(TreeItem item)
{
    // Cleared first, so that GetContextVarGroup cannot return the group of an earlier menu.
    m_contextGroupName.clear();
    if (!item)
        return -1;
    // Menu commands such as CopySelectedName work on the selection, so the clicked item must be
    // the selected one.
    m_items.Select(item);
    const TreeItemData* record = m_items.Record(item);
    if (record && IsGroupKind(record->type))
        m_contextGroupName = m_items.Text(item);
    return PopupFor(item);
}

void CStdWorkspaceObj::OnItemExpanded(TreeItem item, bool expanded)
{
    // The state is noted for each item, before the test that limits the image change to some of
    // them.
    m_items.NoteExpanded(item, expanded);
    // Only folders without a record change their image: fixed categories, library sections and a
    // library's blocks folder. Variable groups and SFC folders have records and are left as they
    // are.
    if (m_items.Record(item) || !IsFolderImage(m_items.Image(item)))
        return;
    const int image = Icon(expanded ? TreeIcon::FolderOpen : TreeIcon::FolderClosed);
    m_items.SetImages(item, image, image, m_items.Overlay(item));
}

std::shared_ptr<qe::DataObject> CStdWorkspaceObj::OnBeginDrag(TreeItem item)
{
    // Fixed items cannot be dragged. Folders and task programs are turned away further down
    // because their records hold no object.
    if (!item || item == m_fixed.root || IsCategoryItem(item, true))
        return nullptr;
    m_items.Select(item);
    const TreeItemData* record = m_items.Record(item);
    if (!record || !record->object)
        return nullptr;
    return MakeDragData(record->object);
}
