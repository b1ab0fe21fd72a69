/*
 * Looks up project objects and tasks across modules, and carries the behaviour of the project tree
 * that does not depend on how its items are arranged. Tree operations start from an object or the
 * selection, reach an item through FindItem, and read that item's record in m_items to decide what
 * applies; placing, syncing and describing items is left to overridable methods such as
 * SyncChildren and GetItemDisplay. SFC editors are tied to their POU items by m_openSfcDocuments.
 * Before items are thrown away, UnbindSfcDocuments must park those documents, and BindSfcDocuments
 * ties them to the new items afterwards. One drag handle at a time is held, and it is released
 * before the object behind it goes.
 */
#include "Dravonix/tree/core/WorkspaceObjIntf.h"

#include <algorithm>
#include <cwctype>

#include "QeBase/ProgramError.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"

using tree::TreeIcon;

namespace {
// Makes the keys of m_userTypeKinds: writer and reader both pass names through here, so "Motor"
// and "MOTOR" meet in one entry.
std::wstring Upper(const std::wstring& text)
{
    std::wstring upper = text;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(std::towupper(c));
    return upper;
}

// Accepts null, since dynamic_cast of null gives null. The object type is tested as well as the
// class because function blocks are handled through CPlcProgram too and must not pass as programs.
bool IsSfcProgram(const CPlcObject* object)
{
    const auto* program = dynamic_cast<const CPlcProgram*>(object);
    return program && object->GetObjType() == PLCOBJ_PROGRAM && program->GetLanguage() == TYSRC_SFC;
}
} // namespace

// ---- CModuleQueries

CModuleQueries::CModuleQueries(std::vector<CPlcModule*> modules, const CPlcObjList* tasks,
                               const CPlcObjList* configuration)
    : m_modules(std::move(modules)),
      m_tasks(tasks ? tasks : (m_modules.empty() || !m_modules.front() ? nullptr : &m_modules.front()->GetTasks())),
      m_configuration(configuration ? configuration : m_tasks)
{
}

// Gives a task only when the configuration is a list of its own. If the constructor received none,
// m_configuration equals m_tasks and the result is null, so a task is not reported a second time.
CPlcTask* CModuleQueries::SecondTask(const std::wstring& name) const
{
    return m_configuration && m_configuration != m_tasks ? dynamic_cast<CPlcTask*>(m_configuration->FindEl(name))
                                                         : nullptr;
}

// Unlike SecondTask, this also searches when the configuration is the ordinary task list.
const CPlcTask* CModuleQueries::ConfiguredTask(const std::wstring& name) const
{
    return m_configuration ? dynamic_cast<const CPlcTask*>(m_configuration->FindEl(name)) : nullptr;
}

// True as soon as one configured task lists the program; names are matched by
// CPlcObject::CompareName rather than by plain string equality.
bool CModuleQueries::IsProgramAssociated(const std::wstring& program) const
{
    if (!m_configuration)
        return false;
    for (const CPlcObject* object : *m_configuration)
        if (const auto* task = dynamic_cast<const CPlcTask*>(object))
            for (const std::wstring& name : task->GetPrograms())
                if (CPlcObject::CompareName(name, program))
                    return true;
    return false;
}

// The modules are searched in their given order and the first hit wins, so an object in an earlier
// module hides one of the same name in a later module.
CPlcObject* CModuleQueries::FindObj(const std::wstring& name, std::uint32_t kindMask) const
{
    for (CPlcModule* module : m_modules) {
        if (!module)
            continue;
        // Variable groups are looked up through the module's global variables, ahead of its other
        // objects. When no group matches, the search goes on with FindObject in the same module.
        if (kindMask & PLCOBJ_VARGROUP)
            if (CPlcVarGroup* group = module->GetGlobalVars().GetGroup(name))
                return group;
        // A mask of 0 stands for every kind in PLCOBJ_MASK_NAMECLASH, not for no kind.
        if (CPlcObject* found = module->FindObject(name, kindMask ? kindMask : PLCOBJ_MASK_NAMECLASH))
            return found;
    }
    return nullptr;
}

std::vector<CPlcObject*> CModuleQueries::ObjectsOfKind(std::uint32_t kind) const
{
    std::vector<CPlcObject*> objects;
    // A module without a list for this kind is skipped. The entries are still tested one by one,
    // so whatever else the list holds is left out.
    for (CPlcModule* module : m_modules)
        if (CPlcObjList* list = module ? module->GetList(static_cast<enuPLCObjType>(kind)) : nullptr)
            for (CPlcObject* object : *list)
                if (object && object->IsKindOf(kind))
                    objects.push_back(object);
    return objects;
}

// An object that is not an interface, or null, gives an empty list.
std::vector<CPlcObject*> CModuleQueries::InterfacePrototypes(CPlcObject* itf) const
{
    std::vector<CPlcObject*> prototypes;
    if (auto* object = dynamic_cast<CPlcInterface*>(itf))
        for (CPlcObject* prototype : object->GetPrototypes())
            prototypes.push_back(prototype);
    return prototypes;
}

// Reads m_tasks, not the configuration; entries that are not tasks are left out.
std::vector<CPlcTask*> CModuleQueries::Tasks() const
{
    std::vector<CPlcTask*> tasks;
    if (m_tasks)
        for (CPlcObject* task : *m_tasks)
            if (auto* t = dynamic_cast<CPlcTask*>(task))
                tasks.push_back(t);
    return tasks;
}

// ---- CWorkspaceObjIntf

CWorkspaceObjIntf::CWorkspaceObjIntf(IWorkspaceFrame& frame, IProjectQueries& project)
    : m_frame(frame), m_project(&project)
{
}

CWorkspaceObjIntf::~CWorkspaceObjIntf()
{
    // The handle table belongs to the process and outlives this tree, while a dragged copy is
    // owned here; the entry has to go before the copy does.
    DropDragHandle(nullptr);
}

qe::ClipFormat CWorkspaceObjIntf::PlcObjFormat()
{
    // Registered on the first call and kept for the process. The same name, kHandleKind, also
    // labels the handle in MakeDragData.
    static const qe::ClipFormat format = qe::RegisterClipboardFormat(kHandleKind);
    return format;
}

int CWorkspaceObjIntf::HandleKey(TreeKey)
{
    return 0; // Tab moves the focus on: the window's part
}

TreeItem CWorkspaceObjIntf::GetParentItem(const CPlcObject* object) const
{
    const TreeItem item = FindItem(object, 0);
    return item ? m_items.Parent(item) : 0;
}

// Works only while an SFC document is registered for the POU's item; otherwise nothing happens.
// Kind 0 is an action and any other value a transition, in line with the kinds OnUpdate passes to
// FillItems.
void CWorkspaceObjIntf::NewSfcCode(const CPlcObject* pou, int kind)
{
    const TreeItem item = FindItem(pou, 0);
    ISfcDocument* document = item ? SfcDocumentOf(item) : nullptr;
    if (!document)
        return;
    kind == 0 ? document->NewAction() : document->NewTransition();
}

void CWorkspaceObjIntf::ClearItem(TreeItem item)
{
    // The root and the category items keep their children; only the items below them can be
    // emptied this way.
    if (!item || IsCategoryItem(item, true))
        return;
    DeleteChildren(item);
}

std::wstring CWorkspaceObjIntf::OnToolTipNeedText(TreeItem item) const
{
    const TreeItemData* record = m_items.Record(item);
    // Only items of global and POU variables have a tooltip; for the rest the text is empty.
    if (!record || !record->object ||
        (record->type != TreeItemKind::GlobalVar && record->type != TreeItemKind::PouVar))
        return {};
    std::wstring text = record->object->GetTooltipInfo();
    if (text.size() > 79) // the request's buffer holds 80 characters with the terminator
        text.resize(79);
    return text;
}

// The result says whether the command is known here, not whether it did something: copying or
// opening with nothing selected still returns true.
bool CWorkspaceObjIntf::OnTreeCommand(int command)
{
    switch (command) {
    case tree::cmd::kEditCopy:
        CopyName(GetSelectedObject());
        return true;
    case tree::cmd::kCopyName:
        CopySelectedName();
        return true;
    case tree::cmd::kMoveUp:
        MoveTaskProgram(true);
        return true;
    case tree::cmd::kMoveDown:
        MoveTaskProgram(false);
        return true;
    case tree::cmd::kCrossReferences:
        // The owner's name goes along as the context of the object's name; an object without an
        // owner sends an empty string.
        if (CPlcObject* object = GetSelectedObject())
            m_frame.SendFrameMessage(tree::WM_SHOW_XREF, object->GetName(),
                                     object->GetOwner() ? object->GetOwner()->GetName() : std::wstring(), nullptr);
        return true;
    case tree::cmd::kEditSource:
        if (TreeItem selected = m_items.Selection())
            OnDoubleClick(selected);
        return true;
    default:
        return false;
    }
}

void CWorkspaceObjIntf::OnUpdate(int hint, ISfcDocument* document)
{
    // Runs for every hint, ahead of the test below, so the user type map follows each update even
    // when no SFC item is concerned.
    RefreshUserTypeKinds(false);
    if ((hint != 3 && hint != 84) || !document)
        return;
    const TreeItem item = SfcItemOf(document);
    if (!item)
        return;
    const auto& children = m_items.Children(item);
    // The expansion must be read before ClearItem deletes the folders. The first child is taken as
    // the actions folder and the second as the transitions folder, the order in which they are
    // filled below. With actions open and transitions closed, true and false are handed on, and
    // the rebuilt folders look as before.
    const bool actionsExpanded = !children.empty() && m_items.IsExpanded(children[0]);
    const bool transitionsExpanded = children.size() > 1 && m_items.IsExpanded(children[1]);
    std::vector<CPlcObject*> actions, transitions;
    // Without a model both lists stay empty; the error is reported, and the item is still cleared
    // and refilled with nothing.
    if (document->HasModel()) {
        actions = document->Actions();
        transitions = document->Transitions();
    } else {
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceObjIntf.cpp: SFC document without model");
    }
    // Redrawing stays off while the children are removed and added again, so the steps in between
    // are not painted. There must be no return before it is switched on again.
    m_items.SetRedraw(false);
    ClearItem(item);
    FillItems(item, 0, actions, actionsExpanded);
    FillItems(item, 1, transitions, transitionsExpanded);
    m_items.SetRedraw(true);
}

CPlcObject* CWorkspaceObjIntf::GetSelectedObject() const
{
    const TreeItem item = m_items.Selection();
    // The root and the categories count as no object, even if their record should hold one.
    // GetSelectedWord-style callers therefore only need to test for null.
    if (!item || IsCategoryItem(item, true))
        return nullptr;
    const TreeItemData* record = m_items.Record(item);
    return record ? record->object : nullptr;
}

CPlcObject* CWorkspaceObjIntf::GetSelectedParentObject() const
{
    const TreeItem item = m_items.Selection();
    if (!item)
        return nullptr;
    const TreeItemData* record = m_items.Record(m_items.Parent(item));
    return record ? record->object : nullptr;
}

std::wstring CWorkspaceObjIntf::GetSelectedText() const
{
    const TreeItem item = m_items.Selection();
    return item ? m_items.Text(item) : std::wstring();
}

CPlcObject* CWorkspaceObjIntf::GetSelectedFunctionBlock() const
{
    const TreeItem item = m_items.Selection();
    const TreeItemData* record = m_items.Record(item);
    if (!record)
        return nullptr;
    // Checks the record type at the place reached, so a climb that ends on something other than a
    // function block gives null instead of a foreign object.
    auto fbAt = [this](TreeItem at) -> CPlcObject* {
        const TreeItemData* r = m_items.Record(at);
        return r && (r->type == TreeItemKind::FunctionBlock || r->type == TreeItemKind::FunctionBlockSfc) ? r->object
                                                                                                          : nullptr;
    };
    switch (record->type) {
    case TreeItemKind::FunctionBlock:
    case TreeItemKind::FunctionBlockSfc:
        return record->object;
    case TreeItemKind::MethodsFolder:
        return fbAt(m_items.Parent(item));
    case TreeItemKind::FolderMethod:
    case TreeItemKind::FolderMethodOfFb:
        // Three levels up: from the method to its folder, to the folder around that, to the
        // function block. A method placed at another depth gives null through fbAt.
        return fbAt(m_items.Parent(m_items.Parent(m_items.Parent(item))));
    default:
        return nullptr;
    }
}

CPlcObject* CWorkspaceObjIntf::GetSelectedSfcPou() const
{
    const TreeItem item = m_items.Selection();
    const TreeItemData* record = m_items.Record(item);
    if (!record)
        return nullptr;
    switch (record->type) {
    case TreeItemKind::ProgramSfc:
    case TreeItemKind::FunctionBlockSfc:
    case TreeItemKind::SfcActionSfc:
        return record->object;
    case TreeItemKind::ActionsFolder:
    case TreeItemKind::TransitionsFolder: {
        const TreeItemData* parent = m_items.Record(m_items.Parent(item));
        if (!parent)
            return nullptr;
        // The record type alone is not enough: the folders may also lie under an item of another
        // type, such as SfcActionSfc, whose object is a program written in SFC.
        if (parent->type == TreeItemKind::ProgramSfc || parent->type == TreeItemKind::FunctionBlockSfc ||
            IsSfcProgram(parent->object))
            return parent->object;
        return nullptr;
    }
    default:
        return nullptr;
    }
}

void CWorkspaceObjIntf::ShowPou(CPlcObject* object, bool collapse)
{
    if (!object || !object->IsPOU())
        return;
    // A method's item depends on the children of its function block, so these are refreshed first.
    // The item is looked up only afterwards, because the refresh may replace it.
    if (object->GetObjType() == PLCOBJ_METHOD) {
        RefreshFbChildren(object->GetOwner(), collapse);
        SelectItemOf(object);
    }
    const TreeItem item = FindItem(object, 0);
    if (!item)
        return;
    // Collapsing deletes the children rather than hiding them; the next call without collapse
    // builds them again through FillPouItem.
    if (collapse) {
        DeleteChildren(item);
        m_items.SetExpanded(item, false);
    } else {
        FillPouItem(item);
    }
}

void CWorkspaceObjIntf::UpdateObjectItem(const CPlcObject* object)
{
    if (const TreeItem item = FindItem(object, 0))
        UpdateItem(item);
}

// Sets only the images of the item, whereas UpdateObjectItem hands the whole item to the
// overridable UpdateItem.
void CWorkspaceObjIntf::RefreshItem(const CPlcObject* object)
{
    if (const TreeItem item = FindItem(object, 0))
        SetDisplay(item, object);
}

void CWorkspaceObjIntf::RedrawTree()
{
    m_items.SetRedraw(false);
    m_items.SetRedraw(true);
}

void CWorkspaceObjIntf::SetDisplay(TreeItem item, const CPlcObject* object)
{
    Display display = GetItemDisplay(object);
    // SFC code: the language with the action's or the transition's mark.
    if (const TreeItemData* record = m_items.Record(item)) {
        // GetItemDisplay sees only the object, which does not tell an action from a transition;
        // the item's record does. A transition keeps the language found in display.image and gets
        // the Transition mark, in both the normal and the selected image. The overlay stays as it
        // was.
        const bool transition = record->type == TreeItemKind::SfcTransition;
        if (transition || record->type == TreeItemKind::SfcAction || record->type == TreeItemKind::SfcActionSfc)
            display.image = display.selectedImage = tree::PouIcon(
                tree::LanguageOf(display.image), transition ? tree::PouMark::Transition : tree::PouMark::Action);
    }
    m_items.SetImages(item, static_cast<int>(display.image), static_cast<int>(display.selectedImage),
                      static_cast<int>(display.overlay));
}

// ---- SFC code

bool CWorkspaceObjIntf::CodeNameAccepted(ISfcDocument& document, const CPlcObject& code)
{
    if (document.CheckCodeName(code.GetName()))
        return true;
    std::wstring text = tree::TreeString(tree::str::kCopyError);
    // Only the first "%s" is replaced; a text without one is shown unchanged.
    if (const auto at = text.find(L"%s"); at != std::wstring::npos)
        text.replace(at, 2, code.GetName());
    m_frame.MessageBox(text, 0x10);
    return false;
}

// Returns 0 when the code was added, 1 when there is no target (no code, no actions or transitions
// folder selected, or no open SFC document above it), and 2 when the name was refused or the
// document did not take the code.
int CWorkspaceObjIntf::PasteSfcCode(CPlcObject* code)
{
    const TreeItem folder = m_items.Selection();
    const TreeItemData* record = m_items.Record(folder);
    if (!code || !record ||
        (record->type != TreeItemKind::ActionsFolder && record->type != TreeItemKind::TransitionsFolder))
        return 1;
    ISfcDocument* document = nullptr;
    // Climbs from the folder's parent until an item with a registered document is found, so the
    // nearest document wins. The climb ends at 0 above the root.
    for (TreeItem at = m_items.Parent(folder); at && !document; at = m_items.Parent(at))
        document = SfcDocumentOf(at);
    if (!document)
        return 1;
    if (!CodeNameAccepted(*document, *code))
        return 2;
    return document->AddCode(code, record->type == TreeItemKind::ActionsFolder) ? 0 : 2;
}

bool CWorkspaceObjIntf::DuplicateSfcCode(TreeItem folderItem, CPlcObject* code)
{
    const TreeItemData* folder = m_items.Record(folderItem);
    if (!code || !folder || !code->GetOwner())
        return false;
    // The document is the one of the code's owner; folderItem only decides between action and
    // transition.
    const TreeItem pouItem = FindItem(code->GetOwner(), 0);
    ISfcDocument* document = pouItem ? SfcDocumentOf(pouItem) : nullptr;
    if (!document)
        return false;
    if (!CodeNameAccepted(*document, *code))
        return false;
    return document->AddCode(code, folder->type == TreeItemKind::ActionsFolder);
}

// True means the request was dealt with, not that the code is gone: it is also returned when an
// open editor prevents the deletion. False means the code or its document does not qualify.
bool CWorkspaceObjIntf::DeleteSfcCode(CPlcObject* code)
{
    if (!code || code->GetObjType() != PLCOBJ_PROGRAM || !code->GetOwner())
        return false;
    const TreeItem item = FindItem(code, 0);
    // Two levels up: from the code item to its folder, and from there to the POU item under which
    // the document is registered.
    const TreeItem pouItem = m_items.Parent(m_items.Parent(item));
    ISfcDocument* document = pouItem ? SfcDocumentOf(pouItem) : nullptr;
    if (!document)
        return false;
    // Code that is open in an editor of its own is not deleted; the user is told to close it and
    // both the item and the code stay.
    if (document->FindCodeDocument(code)) {
        m_frame.MessageBox(tree::TreeString(tree::str::kCloseChildDocs), 0x30);
        return true;
    }
    // The selection is cleared if it is the item itself or lies anywhere below it, so that it does
    // not name a deleted item.
    if (item == m_items.Selection() || m_items.Find(item, [&](TreeItem at) { return at == m_items.Selection(); }))
        m_items.Select(0);
    // The item goes before the code, because its record points to the code object that the
    // document is about to delete.
    m_items.Delete(item);
    document->DeleteCode(code);
    return true;
}

bool CWorkspaceObjIntf::OpenSfcCode(CPlcObject* code)
{
    if (!code || code->GetObjType() != PLCOBJ_PROGRAM || !code->GetOwner())
        return false;
    const TreeItem item = FindItem(code, 0);
    const TreeItem pouItem = m_items.Parent(m_items.Parent(item));
    // Needs the document of the POU to be registered; without it there is nothing to open the code
    // in, and the result is false.
    ISfcDocument* document = pouItem && m_items.Record(pouItem) ? SfcDocumentOf(pouItem) : nullptr;
    return document && document->OpenCodeDocument(code, item);
}

void CWorkspaceObjIntf::RegisterSfcDocument(TreeItem pouItem, ISfcDocument* document)
{
    if (!document)
        return;
    // Removes the document from its former item and from the waiting list, so that it has one
    // entry at most. Another document registered for the same item is replaced by the assignment
    // below.
    UnregisterSfcDocument(document);
    m_openSfcDocuments[pouItem] = document;
}

// A document has to be taken out of both containers before it dies: they hold plain pointers, and
// a later BindSfcDocuments would call into a waiting one.
void CWorkspaceObjIntf::UnregisterSfcDocument(ISfcDocument* document)
{
    std::erase_if(m_openSfcDocuments, [&](const auto& entry) { return entry.second == document; });
    std::erase(m_unboundSfcDocuments, document);
}

ISfcDocument* CWorkspaceObjIntf::SfcDocumentOf(TreeItem pouItem) const
{
    const auto it = m_openSfcDocuments.find(pouItem);
    return it == m_openSfcDocuments.end() ? nullptr : it->second;
}

// The map is keyed by item, so this direction is a linear search; 0 means the document is not tied
// to an item at present.
TreeItem CWorkspaceObjIntf::SfcItemOf(const ISfcDocument* document) const
{
    for (const auto& [item, open] : m_openSfcDocuments)
        if (open == document)
            return item;
    return 0;
}

// Call it while the old items are being given up: each document is told item 0 and waits in
// m_unboundSfcDocuments until BindSfcDocuments finds its POU again.
void CWorkspaceObjIntf::UnbindSfcDocuments()
{
    for (const auto& [item, document] : m_openSfcDocuments) {
        m_unboundSfcDocuments.push_back(document);
        document->Rebind(0);
    }
    m_openSfcDocuments.clear();
}

void CWorkspaceObjIntf::BindSfcDocuments()
{
    std::vector<ISfcDocument*> documents;
    // The swap empties the member first, so the loop can put documents back without changing the
    // list it walks. With two waiting and only one POU found, one is bound and the other remains
    // for the next call.
    documents.swap(m_unboundSfcDocuments);
    for (ISfcDocument* document : documents) {
        const TreeItem item = FindItem(document->GetPou(), 0);
        if (!item) {
            m_unboundSfcDocuments.push_back(document); // its POU may come back with a later load
            continue;
        }
        m_openSfcDocuments[item] = document;
        document->Rebind(item);
    }
}

// ---- search

TreeItem CWorkspaceObjIntf::FindItemByText(const std::wstring& text, TreeItem start) const
{
    // A start of 0 searches from the root. The text must match exactly, including case.
    if (!start)
        start = m_items.Root();
    return m_items.Find(start, [&](TreeItem item) { return m_items.Text(item) == text; });
}

// Looks at the direct children only, so equal texts deeper in the tree do not count.
TreeItem CWorkspaceObjIntf::FindChildByText(TreeItem item, const std::wstring& text) const
{
    for (TreeItem child : m_items.Children(item))
        if (m_items.Text(child) == text)
            return child;
    return 0;
}

TreeItem CWorkspaceObjIntf::FindOrAddGroupItem(TreeItem parent, const std::wstring& name, bool create,
                                               TreeItemKind type, int image, int selectedImage)
{
    if (name.empty())
        return 0;
    // An existing child with this text is returned as it is; type and images apply only to a new
    // item.
    if (const TreeItem found = FindChildByText(parent, name))
        return found;
    if (!create)
        return 0;
    // An image of -1 selects the folder pair, and then selectedImage is overwritten too, whatever
    // the caller passed.
    if (image == -1) {
        image = static_cast<int>(TreeIcon::FolderClosed);
        selectedImage = static_cast<int>(TreeIcon::FolderOpen);
    }
    const TreeItem item = m_items.Append(parent, name, image, selectedImage, NewItemData(type, nullptr, name));
    if (!item)
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceObjIntf.cpp: group item not inserted");
    return item;
}

// On false the word is left untouched, so the caller has to test the result. GetSelContext does
// the same with the context.
bool CWorkspaceObjIntf::GetSelWord(std::wstring& word) const
{
    const CPlcObject* object = GetSelectedObject();
    if (!object)
        return false;
    word = object->GetName();
    return true;
}

bool CWorkspaceObjIntf::GetSelContext(std::wstring& context) const
{
    const CPlcObject* object = GetSelectedObject();
    if (!object || !object->GetOwner())
        return false;
    context = object->GetOwner()->GetName();
    return true;
}

// ---- user types

std::uint32_t CWorkspaceObjIntf::UserTypeKind(const std::wstring& name) const
{
    // 0 means the name is no known user type. The answer is as recent as the last
    // RefreshUserTypeKinds.
    const auto it = m_userTypeKinds.find(Upper(name));
    return it == m_userTypeKinds.end() ? 0 : it->second;
}

void CWorkspaceObjIntf::RefreshUserTypeKinds(bool keep)
{
    // Cleared before the project test, so without an open project the map ends up empty unless
    // keep is set. With keep, new entries are added to the old ones and overwrite those of the
    // same name.
    if (!keep)
        m_userTypeKinds.clear();
    if (!m_project->IsProjectOpen())
        return;
    // The order matters for equal names, as a later kind overwrites an earlier one: a name found
    // as both a structure and an enumeration is recorded as PLCOBJ_ENUM.
    for (std::uint32_t kind : {PLCOBJ_STRUCT, PLCOBJ_FUNCTIONBLOCK, PLCOBJ_ENUM, PLCOBJ_SUBRANGE, PLCOBJ_TYPEDEF,
                               PLCOBJ_INTERFACE})
        for (CPlcObject* object : m_project->ObjectsOfKind(kind))
            m_userTypeKinds[Upper(object->GetName())] = kind;
}

// ---- POU items

void CWorkspaceObjIntf::FillPouItem(TreeItem item)
{
    const TreeItemData* record = m_items.Record(item);
    auto* pou = record ? dynamic_cast<CPlcProgram*>(record->object) : nullptr;
    if (!pou) {
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceObjIntf.cpp: POU item without object");
        return;
    }
    // With errors in the declaration the variable lists are not shown: AddVarFolder then removes
    // existing folders and adds none.
    const bool errors = pou->GetIECDeclaration().GetIECDeclarationHasErrors();
    // The last folder present, behind which the next new one is inserted. A missing folder leaves
    // it unchanged: without in/out variables but with inputs, a new output folder goes right
    // behind the inputs.
    TreeItem after = 0;
    auto folder = [&](unsigned text, const CPlcObjList& list, TreeIcon icon) {
        if (const TreeItem added = AddVarFolder(item, after, *pou, text, list, icon, errors))
            after = added;
    };
    switch (record->type) {
    case TreeItemKind::Program:
    case TreeItemKind::ProgramSfc:
        folder(tree::str::kLocalVars, pou->GetLocalVars(), TreeIcon::FolderLocal);
        break;
    case TreeItemKind::FunctionBlock:
    case TreeItemKind::FunctionBlockSfc: {
        folder(tree::str::kInOutVars, pou->GetInOutVars(), TreeIcon::FolderInOut);
        folder(tree::str::kInputVars, pou->GetInputVars(), TreeIcon::FolderInput);
        folder(tree::str::kOutputVars, pou->GetOutputVars(), TreeIcon::FolderOutput);
        folder(tree::str::kExternalVars, pou->GetExternalVars(), TreeIcon::FolderExternal);
        folder(tree::str::kLocalVars, pou->GetLocalVars(), TreeIcon::FolderLocal);
        RefreshFbChildren(pou, false);
        auto* fb = dynamic_cast<CPlcFunctionBlock*>(pou);
        if (!fb)
            break;
        // Methods that implement an interface's prototype are shown with the interface, not here.
        CPlcObjList methods(true);
        // A method is dropped if any interface of the block has a prototype of its name. With
        // methods Start and Reset and a prototype Start, only Reset is listed. An interface that
        // cannot be found hides nothing, so its methods appear here.
        for (CPlcObject* method : fb->GetMethods()) {
            bool prototype = false;
            for (const std::wstring& itfName : fb->GetInterfaceNames()) {
                CPlcObject* itf = m_project->FindObj(itfName, PLCOBJ_INTERFACE);
                if (!itf)
                    continue;
                for (CPlcObject* proto : m_project->InterfacePrototypes(itf))
                    if (CPlcObject::CompareName(proto->GetName(), method->GetName()))
                        prototype = true;
            }
            if (!prototype)
                methods.AddTail(method);
        }
        const std::wstring methodsText = tree::TreeString(tree::str::kMethods);
        TreeItem methodsFolder = FindChildByText(item, methodsText);
        // An existing folder is deleted once no method is left for it, and a new one is made only
        // when there is something to show. Declaration errors play no part here, unlike for the
        // variable folders.
        if (methodsFolder && methods.IsEmpty()) {
            m_items.Delete(methodsFolder);
        } else if (!methods.IsEmpty()) {
            if (!methodsFolder)
                methodsFolder = m_items.Append(item, methodsText, static_cast<int>(TreeIcon::MethodsFolder),
                                               static_cast<int>(TreeIcon::MethodsFolder),
                                               NewItemData(TreeItemKind::MethodsFolder, nullptr, methodsText));
            SyncChildren(methodsFolder, methods, TreeItemKind::Method);
        }
        break;
    }
    case TreeItemKind::Function:
    case TreeItemKind::Method:
        folder(tree::str::kInputVars, pou->GetInputVars(), TreeIcon::FolderInput);
        folder(tree::str::kLocalVars, pou->GetLocalVars(), TreeIcon::FolderLocal);
        break;
    default:
        break;
    }
    RedrawTree();
}

TreeItem CWorkspaceObjIntf::AddVarFolder(TreeItem pouItem, TreeItem after, const CPlcProgram&, unsigned text,
                                         const CPlcObjList& list, TreeIcon icon, bool declarationErrors)
{
    const std::wstring name = tree::TreeString(text);
    // The folder is recognised by its displayed text, so the same string must serve for the search
    // and the insertion.
    TreeItem folder = FindChildByText(pouItem, name);
    if (folder) {
        // The 0 returned here tells FillPouItem not to use the deleted folder as the position for
        // the next one.
        if (list.IsEmpty() || declarationErrors) {
            m_items.Delete(folder);
            return 0;
        }
        SyncChildren(folder, list, TreeItemKind::PouVar);
        return folder;
    }
    if (list.IsEmpty() || declarationErrors)
        return 0;
    // Only the plain closed folder has a separate open picture; the other icons serve for both
    // states.
    const int selected = icon == TreeIcon::FolderClosed ? static_cast<int>(TreeIcon::FolderOpen) : static_cast<int>(icon);
    folder = m_items.InsertAfter(pouItem, after, name, static_cast<int>(icon), selected,
                                 NewItemData(TreeItemKind::PouVarFolder, nullptr, name));
    if (!folder) {
        QE_PROGRAM_ERROR_TEXT(L"WorkspaceObjIntf.cpp: variable folder not inserted");
        return 0;
    }
    SyncChildren(folder, list, TreeItemKind::PouVar);
    return folder;
}

// ---- clipboard and drag

void CWorkspaceObjIntf::CopyName(const CPlcObject* object)
{
    // Without an object the clipboard keeps its content.
    if (!object)
        return;
    auto data = std::make_shared<qe::DataObject>();
    data->SetText(qe::CF_UNICODETEXT, object->GetName());
    qe::Clipboard::Process().SetDataObject(std::move(data));
}

void CWorkspaceObjIntf::DropDragHandle(const CPlcObject* object)
{
    // Null drops whatever is held. Otherwise the object must be the dragged one or the copy
    // offered for it, so removing an unrelated object does not disturb a drag.
    if (!m_dragHandle || (object && object != m_dragObject && object != m_dragCopy.get()))
        return;
    // Unregistered before the copy is reset, as the table would otherwise hold a handle to a
    // destroyed object.
    qe::HandleTable::Process().Unregister(m_dragHandle);
    m_dragHandle = 0;
    m_dragObject = nullptr;
    m_dragCopy.reset();
}

std::shared_ptr<qe::DataObject> CWorkspaceObjIntf::MakeDragData(CPlcObject* object)
{
    // Ends the previous drag's handle, so data handed out earlier no longer leads to an object.
    // The object must not be null, since its name is read at the end.
    DropDragHandle(nullptr);
    CPlcObject* offered = object;
    auto* var = dynamic_cast<CPlcVar*>(object);
    // Only variables shown as global variable items are copied; other objects are offered
    // directly, so their handle must be dropped before they are deleted.
    const bool global = var && m_items.Record(FindItem(object, 0)) &&
                        m_items.Record(FindItem(object, 0))->type == TreeItemKind::GlobalVar;
    if (global) {
        // The receiver keeps a copy that outlives edits of the variable; a user type links to its FB.
        m_dragCopy.reset(object->CreateCopy());
        auto* copy = static_cast<CPlcVar*>(m_dragCopy.get());
        if (copy->GetTypeClass() == TYVAR_DERIVED)
            copy->SetBaseObject(m_project->FindObj(copy->GetTypeName(), PLCOBJ_FUNCTIONBLOCK));
        offered = copy;
    }
    // Remembers the original even when a copy is offered, so that DropDragHandle recognises either
    // of them.
    m_dragObject = object;
    m_dragHandle = qe::HandleTable::Process().Register(offered, kHandleModule, kHandleKind);
    auto data = std::make_shared<qe::DataObject>();
    data->SetHandle(PlcObjFormat(), m_dragHandle);
    if (global)
        m_frame.AddVarXml(*data, *static_cast<CPlcVar*>(offered));
    data->SetText(qe::CF_UNICODETEXT, object->GetName());
    return data;
}
