// Object operations of the open project: insertion, removal, copies, creation, searches, unique names, the
// standard operator and embedded lists.
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <fmt/xchar.h>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeEmitter/CodeGenerationException.h"
#include "QeEmitter/CodeGenerator.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/RemovedGlobals.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/IECTextVarManager.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcModuleSymbols.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Guards g_removed, which owns the global variables taken out of a project by DelObject. They stay
// allocated there until FreeRemovedGlobals, so pointers to them that are still held elsewhere do
// not dangle in the meantime.
std::mutex g_removedLock;
// The key is the manager's address, so the entry has to be freed before the manager goes: a later
// manager at the same address would otherwise find it.
std::map<const CPrjManager*, std::vector<std::unique_ptr<CPlcVar>>> g_removed;
} // namespace

void prj::KeepRemovedGlobal(const CPrjManager& manager, CPlcVar* var)
{
    if (!var)
        return;
    std::lock_guard lock(g_removedLock);
    // From here on the list owns the variable. It may be handed over once only, since two entries
    // for the same variable would delete it twice.
    g_removed[&manager].emplace_back(var);
}

void prj::FreeRemovedGlobals(const CPrjManager& manager)
{
    std::vector<std::unique_ptr<CPlcVar>> kept;
    {
        std::lock_guard lock(g_removedLock);
        auto found = g_removed.find(&manager);
        if (found == g_removed.end())
            return;
        // The variables move to a local that outlives the inner block, so their destructors run
        // after the lock is released. The mutex is not recursive, and a destructor that came back
        // to these functions would block on it.
        kept = std::move(found->second);
        g_removed.erase(found);
    }
}

std::size_t prj::RemovedGlobalCount(const CPrjManager& manager)
{
    std::lock_guard lock(g_removedLock);
    auto found = g_removed.find(&manager);
    return found == g_removed.end() ? 0 : found->second.size();
}

namespace {
constexpr unsigned kMsgDefaultGroupName = 20237;
constexpr unsigned long kNameClashMask = PLCOBJ_MASK_NAMECLASH;
// What CanDelObject lets through. Variable groups, methods and prototypes are not among them,
// although DelObject has branches for them.
constexpr std::uint32_t kDeletableKinds = PLCOBJ_VAR | PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION |
                                          PLCOBJ_MACRO | PLCOBJ_ENUM | PLCOBJ_STRUCT | PLCOBJ_SUBRANGE |
                                          PLCOBJ_TYPEDEF | PLCOBJ_INTERFACE;
// Kinds that live in a list of the main module of their own.
constexpr std::uint32_t kModuleListKinds = PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION | PLCOBJ_MACRO |
                                           PLCOBJ_ENUM | PLCOBJ_STRUCT | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF |
                                           PLCOBJ_INTERFACE;

bool IsSingleKind(const CPlcObject* object, std::uint32_t kinds)
{
    // Kinds are single bits, so one AND tests membership in a whole set of kinds.
    return (static_cast<std::uint32_t>(object->GetObjType()) & kinds) != 0;
}

// The decimal text plus one ("99" gives "100"), on the text, so that any number of digits works.
std::wstring Increment(std::wstring digits)
{
    int i = static_cast<int>(digits.size()) - 1;
    // Carries from the right: in "199" both nines turn to 0 and the 1 becomes 2, giving "200". The
    // loop leaves i at the digit that took the carry.
    for (; i >= 0; --i) {
        if (digits[i] != L'9') {
            ++digits[i];
            break;
        }
        digits[i] = L'0';
    }
    // No digit took the carry: the text was all nines, or empty, and an empty text gives "1".
    if (i < 0)
        digits.insert(digits.begin(), L'1');
    // As a number prints: no leading zeros ("007" + 1 is "8").
    const std::size_t first = digits.find_first_not_of(L'0');
    return first == std::wstring::npos ? L"0" : digits.substr(first);
}
} // namespace

// ---- insertion and removal

bool CPrjManager::AddObject(CPlcObject* object, CPlcVarGroup* group, int action, int position)
{
    // On true the project has taken the object over; on false it still belongs to the caller.
    // NewPOU and NewVarGroup build on this when they release their pointer after success and let
    // it delete the object otherwise.
    if (!m_open || !object)
        return false;
    if (group && object->GetObjType() != PLCOBJ_VAR) {
        ProgramError("PrjManager", __LINE__, L"a group given with an object that is no variable");
        return false;
    }
    if (!m_mainModule)
        return false;
    // A group is compared with the groups of the main module alone, so it may bear the name of a
    // variable or a POU. Other objects are checked against all kinds in kNameClashMask.
    if (object->GetObjType() == PLCOBJ_VARGROUP) {
        CPrjSymbols symbols(this);
        symbols.SetFiltModName(m_mainModule->GetName());
        symbols.SetFiltObjType(PLCOBJ_VARGROUP);
        std::unique_ptr<CPlcObjList> found(symbols.Query(object->GetName(), L"Global search"));
        if (found && !found->IsEmpty())
            return false;
    } else if (FindObj(object->GetName().c_str(), nullptr, nullptr, kNameClashMask, false)) {
        return false;
    }
    switch (object->GetObjType()) {
    case PLCOBJ_VAR: {
        auto* var = static_cast<CPlcVar*>(object);
        // Without a group the variable goes to the global variables as a whole, and no declaration
        // text is touched here.
        if (!group) {
            if (!m_mainModule->GetGlobalVars().AddVar(var))
                return false;
            break;
        }
        CPlcVarIECDeclaration& declaration = group->GetIECDeclaration();
        if (declaration.GetIECDeclarationHasErrors())
            return false;
        // The new text is built first and stored last. If the text cannot be extended, the
        // variable has not been added yet; if the group refuses the variable, the old text is
        // still in place. Text and variable list thus stay in step.
        std::wstring text;
        if (declaration.GetIECDeclarationActive()) {
            try {
                text = plc::CIECTextVarManager::AddVar(declaration.GetIECDeclarationString(), *var);
            } catch (const std::exception&) {
                return false;
            }
        }
        if (!group->AddVar(var))
            return false;
        if (declaration.GetIECDeclarationActive())
            declaration.SetIECDeclarationString(text);
        break;
    }
    case PLCOBJ_VARGROUP:
        if (m_mainModule->GetGlobalVars().AddGroup(static_cast<CPlcVarGroup*>(object)) != CPlcGlobalVars::GroupAccepted)
            return false;
        break;
    default:
        if (!IsSingleKind(object, kModuleListKinds) || !m_mainModule->AddObject(object))
            return false;
        break;
    }
    // Other actions insert silently. The position is merely passed on in the event and does not
    // affect where the object is stored; the last field is 1 for ADDOBJ_OPEN and 0 for
    // ADDOBJ_SHOW.
    if (action == ADDOBJ_OPEN || action == ADDOBJ_SHOW)
        SendOwnedEvent(prj::PRJEVT_OBJECT_ADDED,
                       new prj::PRJ_ADDED_OBJECT{object, position, 1, std::uint8_t(action == ADDOBJ_OPEN ? 1 : 0)});
    SetModifiedFlag(true);
    return true;
}

bool CPrjManager::CanDelObject(CPlcObject* object)
{
    // DelObject does not repeat the read-only test, so a caller that has to respect it asks here
    // first.
    if (!m_mainModule || !object || object->IsReadOnly() || !IsSingleKind(object, kDeletableKinds))
        return false;
    // The object itself must be in the main module's lists, so local variables and objects of
    // other modules are refused.
    if (object->GetObjType() == PLCOBJ_VAR)
        return m_mainModule->GetGlobalVars().IndexOf(object) >= 0;
    CPlcObjList* list = m_mainModule->GetList(object->GetObjType());
    return list && list->IndexOf(object) >= 0;
}

void CPrjManager::RemoveProgramFromAllTasks(const std::wstring& program)
{
    // Uses the main module unchecked; DelObject has tested it before calling.
    for (CPlcObject* task : m_mainModule->GetTasks())
        m_mainModule->RemoveProgramFromTask(program, task->GetName());
}

bool CPrjManager::DelObject(CPlcObject* object, bool notify, bool removeFromTasks)
{
    // Nothing to delete counts as done. Beyond this point, false means that the object is still in
    // the project and still valid.
    if (!m_mainModule || !object)
        return true;
    const enuPLCObjType kind = object->GetObjType();
    if (kind == PLCOBJ_VAR) {
        auto* var = static_cast<CPlcVar*>(object);
        // The group is found by the name stored in the variable, so the variable itself is then
        // looked for in it: a matching name alone does not prove that it belongs to this project.
        CPlcVarGroup* group = m_mainModule->GetGlobalVars().GetGroup(var->GetGroupName());
        if (!group || group->GetVarList().IndexOf(var) < 0) {
            ProgramError("PrjManager", __LINE__, L"a variable to delete outside the groups of the project");
            return false;
        }
        // The declaration text is rewritten before the variable leaves the group: a text that cannot be
        // rewritten leaves both as they were.
        CPlcVarIECDeclaration& declaration = group->GetIECDeclaration();
        std::wstring text;
        if (declaration.GetIECDeclarationActive()) {
            const std::wstring& before = declaration.GetIECDeclarationString();
            bool rewritten = false;
            try {
                text = plc::CIECTextVarManager::DeleteVar(before, var->GetName());
                // A text in which the declaration cannot be found comes back as it was.
                rewritten = text != before;
            } catch (const std::exception&) {
                rewritten = false;
            }
            if (!rewritten) {
                ProgramError("PrjManager", __LINE__, L"the declaration text of the group cannot be rewritten");
                return false;
            }
        }
        // The variable has to survive its removal, because the next step passes it to
        // KeepRemovedGlobal. Unlike the other kinds, it is not deleted in this method.
        if (!group->RemoveVar(var, false))
            return false;
        prj::KeepRemovedGlobal(*this, var);
        if (declaration.GetIECDeclarationActive())
            declaration.SetIECDeclarationString(text);
        // The event carries the group, not the variable that was removed.
        if (notify)
            SendPrjEvent(prj::PRJEVT_OBJECT_DELETING, reinterpret_cast<long>(group));
        SetModifiedFlag(true);
        return true;
    }
    CPlcObjList* list = nullptr;
    switch (kind) {
    case PLCOBJ_PROGRAM:
        list = &m_mainModule->GetPrograms();
        // Membership is tested before the tasks are changed, so a program from elsewhere cannot
        // cost a program of the same name its place in the tasks.
        if (list->IndexOf(object) < 0)
            return false;
        if (removeFromTasks)
            RemoveProgramFromAllTasks(object->GetName());
        break;
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
        list = m_mainModule->GetList(kind);
        if (!list || list->IndexOf(object) < 0)
            return false;
        // Icon and image are dropped while the block still exists, since both calls take the
        // object itself.
        m_workspace.DeleteBlockIcon(object);
        m_workspace.DeleteBlockImage(object, L"", true);
        break;
    case PLCOBJ_MACRO:
    case PLCOBJ_ENUM:
    case PLCOBJ_STRUCT:
    case PLCOBJ_SUBRANGE:
    case PLCOBJ_TYPEDEF:
    case PLCOBJ_INTERFACE:
        list = m_mainModule->GetList(kind);
        if (!list || list->IndexOf(object) < 0)
            return false;
        break;
    case PLCOBJ_METHOD: {
        // The owner must be one of the main module's function blocks. This test also justifies the
        // cast below, as an owner of another type would not be in that list.
        CPlcObject* owner = object->GetOwner();
        if (!owner || m_mainModule->GetFunctionBlocks().IndexOf(owner) < 0)
            return false;
        list = &static_cast<CPlcFunctionBlock*>(owner)->GetMethods();
        if (list->IndexOf(object) < 0)
            return false;
        break;
    }
    case PLCOBJ_METHODPROTO: {
        CPlcObject* owner = object->GetOwner();
        if (!owner || m_mainModule->GetInterfaces().IndexOf(owner) < 0)
            return false;
        list = &static_cast<CPlcInterface*>(owner)->GetPrototypes();
        if (list->IndexOf(object) < 0)
            return false;
        break;
    }
    // Groups have no object list; RemoveGroup below does the search and reports failure itself.
    case PLCOBJ_VARGROUP:
        break;
    default:
        return false;
    }
    if (kind == PLCOBJ_VARGROUP) {
        if (!m_mainModule->GetGlobalVars().RemoveGroup(static_cast<CPlcVarGroup*>(object), false))
            return false;
    } else {
        // Takes the object out without deleting it: both events below still pass its address.
        list->Remove(object, false);
    }
    // Both events go out after the removal but before the delete, so a receiver can still read the
    // object, yet must not keep the pointer. The second one is sent even when notify is false.
    if (notify)
        SendPrjEvent(prj::PRJEVT_OBJECT_DELETED, reinterpret_cast<long>(object));
    SendPrjEvent(prj::PRJEVT_OBJECT_DELETE_DONE, reinterpret_cast<long>(object));
    delete object;
    SetModifiedFlag(true);
    return true;
}

bool CPrjManager::ReplaceObject(CPlcObject* oldObject, CPlcObject* newObject)
{
    if (!m_mainModule || !m_open || !oldObject || !newObject)
        return false;
    // The kind of the new object decides where the replacement takes place. The method itself
    // sends no event and does not set the modified flag.
    const enuPLCObjType kind = newObject->GetObjType();
    if (kind == PLCOBJ_VAR)
        return m_mainModule->GetGlobalVars().Replace(oldObject, newObject);
    if (kind == PLCOBJ_METHOD) {
        CPlcObject* owner = oldObject->GetOwner();
        if (!owner || !newObject->GetOwner())
            return false;
        // The owner is looked up by name in the main module and must be the very same block, so a
        // method of a block with an equal name elsewhere is refused.
        auto* block = static_cast<CPlcFunctionBlock*>(m_mainModule->GetFunctionBlocks().FindElNoCase(owner->GetName()));
        if (!block || block != owner)
            return false;
        return block->GetMethods().Replace(oldObject, newObject);
    }
    if (!IsSingleKind(newObject, kModuleListKinds))
        return false;
    CPlcObjList* list = m_mainModule->GetList(kind);
    return list && list->Replace(oldObject, newObject);
}

CPlcObject* CPrjManager::CloneObject(CPlcObject* object)
{
    if (!object)
        return nullptr;
    // The copy belongs to the caller and is not yet part of the project; AddObject would insert
    // it.
    CPlcObject* copy = object->CreateCopy();
    if (!copy)
        return nullptr;
    if (auto* pou = dynamic_cast<CPlcProgram*>(copy);
        pou && IsSingleKind(copy, PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION)) {
        // The variables of the copy must point into the copy: the owner becomes the new POU, and a
        // variable that had a self reference now refers to itself. A link left to the original
        // would dangle once that is deleted.
        for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind) {
            for (CPlcObject* member : pou->GetVarList(static_cast<PlcVarListKind>(kind))) {
                auto* var = static_cast<CPlcVar*>(member);
                var->SetOwner(copy);
                var->SetSourceFileName(L"");
                if (var->GetSelfRef())
                    var->SetSelfRef(var);
            }
        }
        if (copy->GetObjType() == PLCOBJ_FUNCTION) {
            // The result variable is handled apart from the variable lists.
            if (CPlcVar* result = pou->GetResultVar()) {
                result->SetSelfRef(result);
                result->SetSourceFileName(L"");
            }
        }
    }
    copy->SetSourceFileName(L"");
    return copy;
}

void CPrjManager::SetCopyObject(CPlcObject* object)
{
    // Takes ownership and deletes the object kept before; null just empties the place.
    m_copyObject.reset(object);
}

// ---- creation

int CPrjManager::NewPOU(const wchar_t* name, int kind, int language, int position, CPlcProgram** created)
{
    // A null name is treated as an empty one and left to CheckName.
    const std::wstring text = name ? name : L"";
    if (!CPlcObject::CheckName(text))
        return NEWOBJ_INVALID_NAME;
    // AddObject searches again, but can only answer false; asking here lets the caller tell a
    // taken name from other failures.
    if (FindObj(text.c_str(), nullptr, nullptr, kNameClashMask, false))
        return NEWOBJ_NAME_EXISTS;
    std::unique_ptr<CPlcProgram> pou;
    switch (kind) {
    case PLCOBJ_PROGRAM:
        pou = std::make_unique<CPlcProgram>(text, language);
        break;
    case PLCOBJ_FUNCTIONBLOCK:
        pou = std::make_unique<CPlcFunctionBlock>(text, language);
        break;
    case PLCOBJ_FUNCTION:
        pou = std::make_unique<CPlcFunction>(text, language);
        break;
    default:
        ProgramError("PrjManager", __LINE__, L"a new POU of an unknown kind");
        return NEWOBJ_FAILED;
    }
    pou->SetName(text);
    pou->SetLanguage(language);
    // In IEC 61131-3 a function returns its value through a variable with its own name, so the
    // result variable has to be named like the function.
    if (kind == PLCOBJ_FUNCTION && pou->GetResultVar())
        pou->GetResultVar()->SetName(text);
    if (!AddObject(pou.get(), nullptr, ADDOBJ_OPEN, position))
        return NEWOBJ_FAILED;
    // Released only now that the project owns the POU; on the failure paths above the smart
    // pointer deletes it. The created pointer is written on success alone, whereas NewVarGroup
    // clears it at the start.
    CPlcProgram* added = pou.release();
    if (created)
        *created = added;
    return NEWOBJ_OK;
}

int CPrjManager::NewVarGroup(const wchar_t* name, int position, CPlcVarGroup** created, int action)
{
    if (created)
        *created = nullptr;
    if (!name || !*name)
        return NEWOBJ_INVALID_NAME;
    if (!m_mainModule)
        return NEWOBJ_FAILED;
    // Groups are looked up among the groups alone, in line with the separate name check in
    // AddObject.
    if (m_mainModule->GetGlobalVars().GetGroup(name))
        return NEWOBJ_NAME_EXISTS;
    auto group = std::make_unique<CPlcVarGroup>(name);
    if (!AddObject(group.get(), nullptr, action, position))
        return NEWOBJ_FAILED;
    CPlcVarGroup* added = group.release();
    if (created)
        *created = added;
    return NEWOBJ_OK;
}

int CPrjManager::NewMethod(const wchar_t* name, int language, CPlcFunctionBlock* block, int visibility,
                           CPlcMethod** created)
{
    // An empty name means that there is nothing to do: the result is NEWOBJ_OK, but no method
    // exists and created is not written.
    if (!name || !*name)
        return NEWOBJ_OK;
    if (!block)
        return NEWOBJ_FAILED;
    // Inherited methods are not asked for, so that a block can have a method named like one of its
    // base block.
    if (FindObj(name, nullptr, block, PLCOBJ_METHOD, false))
        return NEWOBJ_NAME_EXISTS;
    auto method = std::make_unique<CPlcMethod>(name, language);
    method->SetOwner(block);
    method->SetName(name);
    if (!CPlcObject::CheckName(name))
        return NEWOBJ_METHOD_INVALID_NAME;
    method->SetLanguage(language);
    method->SetVisibility(visibility);
    // AddMethod checks the name once more under kNameClashMask; a clash found there comes back as
    // NEWOBJ_FAILED, not as NEWOBJ_NAME_EXISTS.
    if (!AddMethod(method.get(), block))
        return NEWOBJ_FAILED;
    CPlcMethod* added = method.release();
    if (created)
        *created = added;
    return NEWOBJ_OK;
}

bool CPrjManager::AddMethod(CPlcMethod* method, CPlcFunctionBlock* block)
{
    if (!method || !block || FindObj(method->GetName().c_str(), nullptr, block, kNameClashMask, false))
        return false;
    // The owner is set before the block is asked. If the block refuses, the method still belongs
    // to the caller, as in NewMethod, whose smart pointer then deletes it.
    method->SetOwner(block);
    if (!block->AddMethod(method))
        return false;
    SetModifiedFlag(true);
    // Position -1 and a last field of 0, the value AddObject uses when the object is not to be
    // opened.
    SendOwnedEvent(prj::PRJEVT_OBJECT_ADDED, new prj::PRJ_ADDED_OBJECT{method, -1, 1, 0});
    return true;
}

// ---- searches

CPlcObject* CPrjManager::FindObj(const wchar_t* name, CPlcObject* excluded, CPlcObject* scope, unsigned long kindMask,
                                 bool checkInherited)
{
    // The name checks of this class go through here. The excluded object lets a caller ignore one
    // hit, such as the object being renamed.
    CPrjSymbols symbols(this);
    symbols.SetFiltObjType(static_cast<std::uint32_t>(kindMask));
    symbols.m_scopeObject = scope;
    symbols.SetCheckInheritedObjects(checkInherited);
    std::unique_ptr<CPlcObjList> list(
        symbols.Query(name ? name : L"", L"Global search", [](CPlcObject*) { return true; }));
    if (!list)
        return nullptr;
    CPlcObject* candidate = nullptr;
    for (CPlcObject* element : *list) {
        if (element == excluded)
            continue;
        candidate = element;
        // Without a scope the first hit wins. Within a scope, a hit that has an owner is
        // preferred: of A without an owner and B with one, B is returned. If no hit has an owner,
        // the last one remains.
        if (list->GetCount() == 1 || !scope || element->GetOwner())
            break;
    }
    return candidate;
}

CPlcMethod* CPrjManager::FindFBMethod(const std::wstring& qualifiedName, bool checkInherited)
{
    // Splits at the first dot: "Pump.Start" looks for the block "Pump" and then for "Start" within
    // it.
    const std::size_t dot = qualifiedName.find(L'.');
    if (dot == std::wstring::npos) {
        ProgramError("PrjManager", __LINE__, L"a method name without its block");
        return nullptr;
    }
    CPlcObject* block = FindObj(qualifiedName.substr(0, dot).c_str(), nullptr, nullptr, PLCOBJ_FUNCTIONBLOCK, false);
    if (!block)
        return nullptr;
    // checkInherited applies to the method alone. A failed search gives null, which the cast
    // passes on.
    return dynamic_cast<CPlcMethod*>(
        FindObj(qualifiedName.substr(dot + 1).c_str(), nullptr, block, PLCOBJ_METHOD, checkInherited));
}

CPlcObject* CPrjManager::FindSymbol(const wchar_t* name, CPlcObject* scope)
{
    // The search set is built anew for each call, so it follows the modules loaded at that moment.
    // Unlike FindObj, it has no filter by kind.
    CPlcModuleSymbols symbols;
    if (m_mainModule)
        symbols.Add(m_mainModule.get(), true);
    if (m_targetModule)
        symbols.Add(m_targetModule.get(), true);
    for (const auto& module : m_libModules)
        symbols.Add(module.get(), true);
    for (const auto& module : m_auxModules)
        symbols.Add(module.get(), true);
    return symbols.GlobalSearch(name ? name : L"", scope);
}

CPlcObject* CPrjManager::GetObjectFromSID(const std::wstring& sid)
{
    if (!m_open || sid.empty())
        return nullptr;
    enuPLCObjType kind = PLCOBJ_UNDEF;
    std::wstring module, second, name;
    // Breaks the SID into kind, module and name, which become the filters of the query; a SID that
    // cannot be split finds nothing.
    if (!CPlcObject::GetSIDInfo(sid, kind, module, second, name))
        return nullptr;
    CPrjSymbols symbols(this);
    symbols.SetFiltObjType(kind);
    symbols.SetFiltModName(module);
    // The query compares under the project's case rule, also with modules that keep the case as written.
    std::unique_ptr<CPlcObjList> found(symbols.Query(name, L"SID query"));
    return found && !found->IsEmpty() ? found->GetHead() : nullptr;
}

CPlcObject* CPrjManager::GetRetObj()
{
    // Comes from the list that CreateStdOpList fills, so that has to run first. The same holds for
    // GetJmpObj.
    return m_stdOperators.FindEl(L"RET");
}

CPlcObject* CPrjManager::GetJmpObj()
{
    return m_stdOperators.FindEl(L"JMP");
}

std::wstring CPrjManager::GetUniqueNameForObject(enuPLCObjType kind, const std::wstring& baseName)
{
    std::wstring base = baseName;
    if (base.empty() && kind == PLCOBJ_VARGROUP)
        base = qe::store::LoadString(kMsgDefaultGroupName);
    std::wstring stem = base;
    std::wstring number = L"1";
    // Splits trailing digits off and counts on from them: "Motor9" gives "Motor10", "Valve007"
    // gives "Valve8", and "Valve" starts at "Valve1". The first character stays in the stem even
    // if it is a digit, so "12" gives "13" by way of "1" and "3", and "7" gives "71".
    if (base.size() > 1) {
        std::size_t first = base.size();
        while (first > 1 && base[first - 1] >= L'0' && base[first - 1] <= L'9')
            --first;
        if (first < base.size()) {
            stem = base.substr(0, first);
            number = Increment(base.substr(first));
        }
    }
    const unsigned long mask = kind == PLCOBJ_VARGROUP ? static_cast<unsigned long>(PLCOBJ_VARGROUP) : kNameClashMask;
    // The number is text and cannot overflow, so counting goes on until a name is free. The name
    // is not reserved: two calls without an insertion in between return the same one.
    for (;;) {
        const std::wstring candidate = stem + number;
        number = Increment(number);
        if (!FindObj(candidate.c_str(), nullptr, nullptr, mask, false))
            return candidate;
    }
}

void CPrjManager::GetGlobalVariables(CPlcObjList& list)
{
    // Appends to whatever the caller's list already holds.
    auto append = [&list](CPlcModule* module) {
        for (CPlcObject* var : module->GetGlobalVars())
            list.AddTail(var);
    };
    // With one of the two modules missing, the libraries and auxiliary modules are left out as
    // well, and the list gets the main module's variables at most.
    if (!m_mainModule || !m_targetModule) {
        ProgramError("PrjManager", __LINE__, L"global variables without the project's modules");
        if (m_mainModule)
            append(m_mainModule.get());
        return;
    }
    append(m_mainModule.get());
    append(m_targetModule.get());
    for (const auto& module : m_libModules)
        append(module.get());
    for (const auto& module : m_auxModules)
        append(module.get());
}

bool CPrjManager::ShouldInitVar(const CLocVar& location) const
{
    // The answer is true unless a data block says otherwise, and the blocks matter only with
    // m_iecRestart set and a location in a data block.
    if (!m_iecRestart || !location.IsDataBlock())
        return true;
    int area;
    switch (location.GetKind()) {
    case LOCVAR_INPUT:
        area = DBKIND_INPUT;
        break;
    case LOCVAR_OUTPUT:
        area = DBKIND_OUTPUT;
        break;
    case LOCVAR_MEMORY:
        area = DBKIND_MEMORY;
        break;
    default:
        return true;
    }
    // Area and number must both match, and the first such block decides by bit 0 of its flags: 3
    // gives true, 2 gives false.
    for (const _DATABLOCKREC_EXT& block : m_dataBlocks)
        if (block.kind == area && block.id == location.GetDataBlock())
            return (block.flags & 1) != 0;
    return true;
}

void CPrjManager::SetCallbackFunc(int kind, int (*function)())
{
    // Other kinds are ignored without a report.
    if (kind == 0)
        m_callbackFunc = function;
}

// ---- standard operators and embedded lists

void CPrjManager::CreateStdOpList(CImgFile* image)
{
    // All three lists are emptied before anything can fail, so no entries of an earlier run remain
    // if there is no generator or it throws.
    m_stdOperators.Reset();
    m_embeddedFunctions.Reset();
    m_embeddedTypes.Reset();
    if (!m_resource)
        ProgramError("PrjManager", __LINE__, L"standard operators without the project's resource");
    std::unique_ptr<CCodeGenerator> generator(CreateCodeGen(nullptr, nullptr, nullptr));
    if (!generator)
        return;
    // A generator may refuse the embedded lists by throwing (the ARM one does without an image description):
    // the lists then stay as far as they came, and the end of the preprocessing still reaches the host.
    // Without an image the user has already been told that it did not load: nothing more to report.
    try {
        // The operators come first and need no image, so they are in place even if the embedded
        // functions are refused. In that case the types are not reached and stay empty.
        generator->CreateOperators(m_stdOperators);
        generator->CreateEmbeddedFunctions(m_embeddedFunctions, image);
        generator->CreateEmbeddedTypes(m_embeddedTypes, image);
    } catch (const CCodeGenerationException& e) {
        if (image != nullptr)
            ProgramError("PrjManager", __LINE__,
                         fmt::format(L"the processor's embedded lists were refused ({}{})", e.GetClass(), e.GetCode()));
    } catch (const std::exception& e) {
        if (image != nullptr)
            ProgramError("PrjManager", __LINE__,
                         L"the processor's embedded lists were refused: " + qe::Utf8ToWide(e.what()));
    }
}

void CPrjManager::RefreshEmbeddedTypes(CImgFile& image)
{
    // Emptied first, so a missing generator leaves no types. An exception from the generator goes
    // to the caller, unlike in CreateStdOpList.
    m_embeddedTypes.Reset();
    std::unique_ptr<CCodeGenerator> generator(CreateCodeGen(nullptr, nullptr, nullptr));
    if (!generator) {
        ProgramError("PrjManager", __LINE__, L"embedded types without a code generator");
        return;
    }
    generator->CreateEmbeddedTypes(m_embeddedTypes, &image);
}

void CPrjManager::RefreshEmbeddedFunctions(CImgFile& image)
{
    std::unique_ptr<CCodeGenerator> generator(CreateCodeGen(nullptr, nullptr, nullptr));
    if (!generator)
        return;
    // The new functions are collected in a list of their own, so the current ones stay in use if
    // there is no generator or it throws.
    CPlcObjList fresh;
    generator->CreateEmbeddedFunctions(fresh, &image);
    generator.reset();
    m_embeddedFunctions.Reset();
    m_embeddedFunctions.AddTail(fresh);
    // The functions now belong to m_embeddedFunctions; the local list lets go of them so that its
    // end does not affect them.
    fresh.RemoveAll();
    // Sent last, so that a receiver reading the list finds the new functions.
    SendPrjEvent(prj::PRJEVT_EMBEDDED_REFRESHED, 0);
}
