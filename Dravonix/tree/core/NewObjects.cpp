/*
 * Turns the requests of the new-object dialogs into project objects and reports each attempt as an
 * Outcome holding either a message or the object. Programs, functions, function blocks and methods
 * are made by the project manager after the chosen language is stored in the profile. Interfaces,
 * prototypes and macros are built here and handed over, and the local owner lets go only once they
 * are accepted. The duplicate functions apply similar checks to an object that exists already. The
 * task functions read the target's task list together with the project's task configuration, whose
 * entries take precedence.
 */
#include "Dravonix/tree/core/NewObjects.h"

#include <algorithm>
#include <ctime>
#include <iterator>
#include <memory>

#include "Dravonix/tree/core/TreeResources.h"
#include "QeBase/ResourceString.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcTask.h"
#include "os/Profile.h"

namespace newobj {
namespace {
const qe::ResourceStringEntry kStrings[] = {
    {str::kInvalidName, L"Invalid name"},
    {str::kNameExists, L"Object name already exist"},
    {str::kCannotInsert, L"Cannot insert object"},
    {str::kRecursive, L"Error: recursive inheritance not allowed"},
    {str::kMacroCreate, L"Unable to create the macro."},
    {str::kMacroInsert, L"Unable to insert the macro."},
    {str::kMacroName, L"Invalid macro name."},
    {str::kNewProgram, L"New program"},
    {str::kNewFunction, L"New function"},
    {str::kNewMethod, L"New method"},
    {str::kMethodImplementation, L"Method implementation"},
};
// Initialising this constant registers the texts once, before any dialog can ask for one; the
// value itself carries nothing.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

// These are positions in the profile's index order and must agree with the index fields in
// Languages(). IL and FBD need no name because no rule below singles them out.
constexpr int kIndexST = 0, kIndexLD = 3, kIndexSFC = 4, kIndexEmbedded = 5;

// One clock reading serves both dates, so a new object starts with equal creation and modification
// times.
void Stamp(CPlcObject* object)
{
    const std::time_t now = std::time(nullptr);
    object->SetCreationDate(now);
    object->SetLastModifiedDate(now);
}

// The profile gets the index and the project manager the code. With the new ladder editor on,
// index 3 is stored as 3 but returned as TYSRC_LD2, so the remembered button does not depend on
// that setting.
int WriteLanguage(qe::Profile& profile, int index, bool useLD2)
{
    profile.WriteInt(L"Settings", L"LastLanguage", index);
    return LanguageCode(index, useLD2);
}
} // namespace

std::wstring Text(unsigned id)
{
    (void)kRegistered;
    return tree::TreeString(id);
}

const std::vector<Language>& Languages()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<Language> table = {{0, TYSRC_ST, 658, L"ST"},  {1, TYSRC_IL, 455, L"IL"},
                                                {2, TYSRC_FBD, 456, L"FBD"}, {3, TYSRC_LD, 656, L"LD"},
                                                {4, TYSRC_SFC, 660, L"SFC"}, {5, TYSRC_EMBEDDED, 661, L"Embedded"}};
    return table;
}

// The result holds profile indexes in button order, not sorted. A function block with Embedded
// allowed gives 1, 2, 3, 0, 5, 4, a program 1, 2, 3, 0, 4 and a method just 1, 2, 3, 0.
std::vector<int> ShownLanguages(int kind, bool embeddedAllowed)
{
    std::vector<int> shown = {1, 2, 3, 0};
    if (embeddedAllowed && (kind == PLCOBJ_FUNCTION || kind == PLCOBJ_FUNCTIONBLOCK))
        shown.push_back(kIndexEmbedded);
    if (kind != PLCOBJ_FUNCTION && kind != PLCOBJ_METHOD)
        shown.push_back(kIndexSFC);
    return shown;
}

// A stored index has to pass two tests: the range of the dialog kind, then the buttons really
// shown. A stored 4 (SFC) is in range for a method but has no button there, so the dialog starts
// on ST; so does a function block with a stored 5 when Embedded is not allowed.
int InitialLanguage(int lastLanguage, int kind, bool embeddedAllowed)
{
    const int highest = kind == PLCOBJ_FUNCTIONBLOCK ? kIndexEmbedded : kIndexSFC;
    const int index = lastLanguage >= 0 && lastLanguage <= highest ? lastLanguage : kIndexST;
    const std::vector<int> shown = ShownLanguages(kind, embeddedAllowed);
    return std::find(shown.begin(), shown.end(), index) != shown.end() ? index : kIndexST;
}

int LanguageCode(int index, bool useLD2)
{
    // The new ladder code has no row in Languages(), so it must be chosen before the search. An
    // index that matches no row falls through to ST.
    if (index == kIndexLD && useLD2)
        return TYSRC_LD2;
    for (const Language& language : Languages())
        if (language.index == index)
            return language.code;
    return TYSRC_ST;
}

unsigned ResultMessage(int result)
{
    switch (result) {
    case CPrjManager::NEWOBJ_OK: return 0;
    case CPrjManager::NEWOBJ_INVALID_NAME:
    case CPrjManager::NEWOBJ_METHOD_INVALID_NAME: return str::kInvalidName;
    case CPrjManager::NEWOBJ_NAME_EXISTS: return str::kNameExists;
    // Any answer without a case of its own counts as a failure, so a result code added to the
    // manager later cannot pass for success.
    default: return str::kCannotInsert;
    }
}

std::vector<std::wstring> SplitNames(const std::wstring& text)
{
    std::vector<std::wstring> names;
    std::wstring current;
    // The blank added at the end closes the last name, so no extra step is needed after the loop.
    // In "A, B" the comma stores A, the blank after it finds nothing collected, and the added
    // blank stores B.
    for (wchar_t c : text + L" ") {
        if (c == L' ' || c == L',' || c == L'\t') {
            if (!current.empty())
                names.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    return names;
}

// Just the first name in the second text is added, and the comparison is exact, including letter
// case. "IA IB" plus "IC" becomes "IA, IB, IC"; when nothing is added the text comes back
// untouched, with its own separators.
std::wstring AddImplemented(const std::wstring& text, const std::wstring& name)
{
    std::vector<std::wstring> names = SplitNames(text);
    const std::vector<std::wstring> added = SplitNames(name);
    if (added.empty())
        return text;
    if (std::find(names.begin(), names.end(), added.front()) != names.end())
        return text;
    names.push_back(added.front());
    std::wstring joined;
    for (const std::wstring& part : names)
        joined += (joined.empty() ? L"" : L", ") + part;
    return joined;
}

// The language is written before the object is requested, so the choice is remembered even when
// creation is refused. Methods go through NewMethod with their owning block and the other kinds
// through NewPOU; both paths end with the same dates and Outcome.
Outcome CreatePou(CPrjManager& manager, qe::Profile& profile, const PouRequest& request, CPlcFunctionBlock* owner)
{
    const int code = WriteLanguage(profile, request.languageIndex, manager.GetWorkspace().GetUseLD2());
    Outcome outcome;
    if (request.kind == PLCOBJ_METHOD) {
        CPlcMethod* method = nullptr;
        // The dialog offers no visibility: 0.
        const int result = manager.NewMethod(request.name.c_str(), code, owner, 0, &method);
        outcome.message = ResultMessage(result);
        // An OK answer without an object is turned into a failure, because the lines below use the
        // pointer without another test.
        if (result == CPrjManager::NEWOBJ_OK && !method)
            outcome.message = str::kCannotInsert;
        if (outcome.message)
            return outcome;
        method->SetReturnType(L"BOOL");
        Stamp(method);
        outcome.object = method;
        return outcome;
    }
    CPlcProgram* pou = nullptr;
    const int result = manager.NewPOU(request.name.c_str(), request.kind, code, -2, &pou);
    outcome.message = ResultMessage(result);
    if (result == CPrjManager::NEWOBJ_OK && !pou)
        outcome.message = str::kCannotInsert;
    if (outcome.message)
        return outcome;
    if (request.kind == PLCOBJ_FUNCTION)
        static_cast<CPlcFunction*>(pou)->SetReturnType(L"BOOL");
    // "-" is the first entry of TaskChoices and stands for no task. If ProgramTask finds no such
    // task, the program is still created and reported as a success, just without a task.
    if (request.kind == PLCOBJ_PROGRAM && !request.task.empty() && request.task != L"-")
        if (CPlcTask* task = ProgramTask(manager, request.task))
            task->AddProgram(pou->GetName());
    Stamp(pou);
    outcome.object = pou;
    return outcome;
}

// The self-reference test comes first, so a refused block changes neither the profile nor the
// project. Just the first name in the extends text is used as base, while each name in the
// implements text becomes an interface.
Outcome CreateBlock(CPrjManager& manager, qe::Profile& profile, const BlockRequest& request)
{
    Outcome outcome;
    const std::vector<std::wstring> extends = SplitNames(request.extends);
    // A block cannot extend itself.
    if (!extends.empty() && CPlcObject::CompareName(extends.front(), request.name)) {
        outcome.message = str::kRecursive;
        return outcome;
    }
    const int code = WriteLanguage(profile, request.languageIndex, manager.GetWorkspace().GetUseLD2());
    CPlcProgram* pou = nullptr;
    const int result = manager.NewPOU(request.name.c_str(), PLCOBJ_FUNCTIONBLOCK, code, -2, &pou);
    outcome.message = ResultMessage(result);
    if (result == CPrjManager::NEWOBJ_OK && !pou)
        outcome.message = str::kCannotInsert;
    if (outcome.message)
        return outcome;
    auto* block = static_cast<CPlcFunctionBlock*>(pou);
    for (const std::wstring& name : SplitNames(request.implements))
        block->AddInterfaceName(name);
    // The base name is set in both cases; a block that extends nothing gets an empty one.
    block->SetBaseName(extends.empty() ? std::wstring() : extends.front());
    Stamp(block);
    outcome.object = block;
    return outcome;
}

Outcome CreateInterface(CPrjManager& manager, const std::wstring& name, const std::wstring& description)
{
    Outcome outcome;
    // The project is searched only for a name that is valid in itself, and with all mask bits set,
    // so the search is not narrowed to interfaces.
    if (!CPlcObject::CheckName(name))
        outcome.message = str::kInvalidName;
    else if (manager.FindObj(name.c_str(), nullptr, nullptr, 0xFFFFFFFFul, false))
        outcome.message = str::kNameExists;
    if (outcome.message)
        return outcome;
    // The smart pointer owns the interface until the project accepts it, so the early return after
    // a refusal deletes it. After release() the Outcome only points to an object the project
    // keeps.
    auto itf = std::make_unique<CPlcInterface>(name);
    itf->SetDescription(description);
    if (!manager.AddObject(itf.get(), nullptr, CPrjManager::ADDOBJ_OPEN, -2)) {
        outcome.message = str::kCannotInsert;
        return outcome;
    }
    outcome.object = itf.release();
    return outcome;
}

// With a null interface this is a pure name check: a valid name gives message 0 but no object, so
// ok() is false and the caller must look at the message instead.
Outcome CreatePrototype(CPlcInterface* itf, const std::wstring& name, const std::wstring& description)
{
    Outcome outcome;
    if (!CPlcObject::CheckName(name))
        outcome.message = str::kInvalidName;
    else if (itf && itf->FindPrototype(name))
        outcome.message = str::kNameExists; // the interface declares it already
    if (outcome.message || !itf)
        return outcome;
    auto prototype = std::make_unique<CPlcMethodPrototype>(name);
    prototype->SetDescription(description);
    prototype->SetReturnType(L"BOOL");
    if (!itf->AddPrototype(prototype.get())) {
        outcome.message = str::kCannotInsert;
        return outcome;
    }
    outcome.object = prototype.release();
    return outcome;
}

// The language is a code used as given: it is neither translated by LanguageCode nor written to
// the profile. A bad name and a refused insertion have macro messages of their own.
Outcome CreateMacro(CPrjManager& manager, const std::wstring& name, int language)
{
    Outcome outcome;
    if (!CPlcObject::CheckName(name)) {
        outcome.message = str::kMacroName;
        return outcome;
    }
    auto macro = std::make_unique<CPlcMacro>(name, language);
    if (!manager.AddObject(macro.get(), nullptr, CPrjManager::ADDOBJ_OPEN, -2)) {
        outcome.message = str::kMacroInsert;
        return outcome;
    }
    outcome.object = macro.release();
    return outcome;
}

// Does not look for a clash with other objects. AddDuplicate does that under the object's current
// name, so a copy has to be renamed first.
unsigned RenameObject(CPlcObject* object, const std::wstring& name)
{
    if (!object)
        return 0;
    // Checked before the object changes: a refused name never reaches it.
    if (!CPlcObject::CheckName(name))
        return str::kInvalidName;
    object->SetName(name);
    return 0;
}

bool CanDuplicate(const CPlcObject* object)
{
    if (!object || object->isEncoded())
        return false;
    // A variable qualifies unless its owner is a program unit, so local variables are excluded
    // while one without an owner passes.
    if (object->GetObjType() == PLCOBJ_VAR)
        return !(object->GetOwner() && object->GetOwner()->IsPOU());
    return object->IsKindOf(PLCOBJ_PROGRAM | PLCOBJ_FUNCTIONBLOCK | PLCOBJ_FUNCTION | PLCOBJ_MACRO | PLCOBJ_ENUM |
                            PLCOBJ_STRUCT | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF | PLCOBJ_INTERFACE);
}

// The tests run before the project is touched, and the dates are set only after it has taken the
// copy. On any non-zero result the caller still owns the copy and must dispose of it.
unsigned AddDuplicate(CPrjManager& manager, CPlcObject* copy)
{
    if (!CanDuplicate(copy))
        return str::kCannotInsert;
    if (manager.FindObj(copy->GetName().c_str(), nullptr, nullptr, PLCOBJ_MASK_NAMECLASH, false))
        return str::kNameExists;
    if (!manager.AddObject(copy, nullptr, CPrjManager::ADDOBJ_OPEN, -2))
        return str::kCannotInsert;
    const std::time_t now = std::time(nullptr);
    copy->SetCreationDate(now);
    copy->SetLastModifiedDate(now);
    return 0;
}

namespace {
// The target's tasks as the project manager lists them, else (a project without a resource) the main module's.
const CPlcObjList* TargetTasks(CPrjManager& manager)
{
    // A resource whose task list is empty counts as none, so the main module's tasks are used
    // instead. The result is null only when there is no main module either.
    if (CPlcResource* resource = manager.GetPlcResource(); resource && resource->GetTaskList().GetCount() > 0)
        return &resource->GetTaskList();
    return manager.GetMainModule() ? &manager.GetMainModule()->GetTasks() : nullptr;
}
} // namespace

std::vector<std::wstring> TaskChoices(CPrjManager& manager)
{
    std::vector<std::wstring> tasks = {L"-"};
    const CPlcObjList* list = TargetTasks(manager);
    const CPlcResource* configuration = manager.GetTaskConfiguration();
    if (!list)
        return tasks;
    for (CPlcObject* object : *list) {
        const auto* task = dynamic_cast<const CPlcTask*>(object);
        if (!task || task->GetTargetFlags() != 0)
            continue;
        // The configuration's entry decides whether the user sees the task, as in the project tree.
        const CPlcTask* configured = configuration ? configuration->FindTask(task->GetName()) : nullptr;
        // A configuration entry overrides the target's own flag in both directions: a task hidden
        // in the target but visible in the configuration is listed, and the reverse is left out.
        if (!(configured ? configured->IsHidden() : task->IsHidden()))
            tasks.push_back(task->GetName());
    }
    return tasks;
}

// Looking up a task can change the project: a task known to the target but absent from the
// configuration gets a new entry there. Call it when a program is really being assigned, not just
// to test a name.
CPlcTask* ProgramTask(CPrjManager& manager, const std::wstring& name)
{
    CPlcResource* configuration = manager.GetTaskConfiguration();
    if (!configuration)
        return manager.GetMainModule() ? static_cast<CPlcTask*>(manager.GetMainModule()->FindTask(name)) : nullptr;
    if (CPlcTask* task = configuration->FindTask(name))
        return task;
    const CPlcObjList* list = TargetTasks(manager);
    const auto* target = list ? dynamic_cast<const CPlcTask*>(list->FindEl(name)) : nullptr;
    if (!target)
        return nullptr;
    // The new entry takes over the target task's name and ID. If the configuration refuses it, the
    // smart pointer deletes it and the caller gets null.
    auto entry = std::make_unique<CPlcTask>(target->GetName(), target->GetID());
    if (!configuration->AddTask(entry.get()))
        return nullptr;
    return entry.release(); // the configuration owns it now
}

} // namespace newobj
