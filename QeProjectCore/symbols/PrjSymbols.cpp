/*
 * Finds declarations of a PLC project by name, kind and place, either across all modules of a
 * project manager or in a single module. The filter members stay in force between calls, and Find
 * and Query rebuild the module list from them each time. Find returns the first hit in a fixed
 * order; Query gathers all hits in a new list that the caller must delete, and adds the members of
 * the scope object. Inheritance is followed by base name through sibling lookups with filters of
 * their own, so the scope and kind set by the caller survive the nested searches.
 */
#include "QeProjectCore/symbols/PrjSymbols.h"

#include <cwctype>
#include <functional>
#include <memory>

#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Names of program objects are compared by the rule CPlcObject sets, so pattern matching and the
// override checks below agree on what the same name is.
bool SameText(std::wstring_view a, std::wstring_view b)
{
    return CPlcObject::CompareStrings(a, b);
}

// Used for module and library file names, which ignore case independently of SameText. Characters
// are compared one by one in the upper case of the current C locale.
bool NoCaseEqual(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return true;
}

// The element of the list with the object's name, or null.
CPlcObject* SameNamed(const CPlcObjList& list, const CPlcObject* object)
{
    for (CPlcObject* element : list)
        if (SameText(element->GetName(), object->GetName()))
            return element;
    return nullptr;
}
} // namespace

CPrjSymbols::CPrjSymbols(CPrjManager* manager) : m_manager(manager)
{
    // The object can still be constructed and called without a manager: Find then returns null and
    // Query an empty list.
    if (!manager) {
        ProgramError("PrjSymbols", __LINE__, L"symbol lookup without a project manager");
        m_usable = false;
    }
}

// Without a manager there are no built-in operators, functions or types, and base names resolve
// only within this one module.
CPrjSymbols::CPrjSymbols(CPlcModule* module) : m_module(module) {}

CPrjSymbols::~CPrjSymbols() = default;

void CPrjSymbols::ResetFilters()
{
    m_modName.clear();
    m_scopeObject = nullptr;
    m_location = SYMLOC_ANY;
    m_objTypes = 0;
    // 3 means no restriction: AttributeFits then accepts any object, variable or not.
    m_varAttr = 3;
    m_basicType = 0;
    m_varClass = SYMCLASS_ALL;
    m_checkInherited = true;
}

// Only the manager or the module is passed on. The filters are not copied, so a nested search has
// to set each one it wants to share with its caller.
CPrjSymbols CPrjSymbols::MakeSibling() const
{
    return m_manager ? CPrjSymbols(m_manager) : CPrjSymbols(m_module);
}

bool CPrjSymbols::FilterName(std::wstring_view pattern, const CPlcObject* object)
{
    if (!object)
        return false;
    if (pattern.empty() || pattern == L"*")
        return true;
    const std::wstring_view name = object->GetName();
    // Only the first '*' is a wildcard; a later one is compared as an ordinary character.
    // "Mot*Speed" splits into "Mot" and "Speed" and fits "MotorSpeed", while "Mot*" has an empty
    // tail and fits each name that begins with "Mot".
    const std::size_t star = pattern.find(L'*');
    if (star == std::wstring_view::npos)
        return SameText(name, pattern);
    const std::wstring_view head = pattern.substr(0, star);
    const std::wstring_view tail = pattern.substr(star + 1);
    // Both parts must fit into the name, otherwise the substr for the tail would start at a
    // wrapped-around offset and throw.
    if (name.size() < head.size() || name.size() < tail.size())
        return false;
    return SameText(name.substr(0, head.size()), head) && SameText(name.substr(name.size() - tail.size()), tail);
}

bool CPrjSymbols::AttributeFits(const CPlcObject* object) const
{
    if (m_varAttr == 3)
        return true;
    // With a restriction set, an object that is not a variable fails.
    const auto* var = dynamic_cast<const CPlcVar*>(object);
    return var && var->GetAttribute() == m_varAttr;
}

// Global variables are left out when the scope is, for example, a function block and the B
// extension check is on. A program as scope still sees them, and so does a search without any
// scope. A lookup on a single module behaves as if the option were on.
bool CPrjSymbols::SkipGlobals() const
{
    const bool objectOriented = m_manager ? m_manager->GetWorkspace().GetCompilerOptions().IsBExtCheck() : true;
    return m_scopeObject && objectOriented && m_scopeObject->GetObjType() != PLCOBJ_PROGRAM;
}

void CPrjSymbols::BuildModules()
{
    // The order built here is the precedence in Find: main module, auxiliary modules, target, then
    // libraries. A lookup on a single module ignores both the location and the module name.
    m_modules.clear();
    if (!m_manager) {
        if (m_module)
            m_modules.push_back(m_module);
        return;
    }
    const bool any = m_location == SYMLOC_ANY;
    if ((any || m_location == SYMLOC_PROJECT) && m_manager->GetMainModule())
        m_modules.push_back(m_manager->GetMainModule());
    if (any || m_location == SYMLOC_AUXSRC)
        for (const auto& module : m_manager->GetAuxModules())
            if (m_modName.empty() || NoCaseEqual(module->GetName(), m_modName))
                m_modules.push_back(module.get());
    if ((any || m_location == SYMLOC_TARGET) && m_manager->GetTargetModule())
        m_modules.push_back(m_manager->GetTargetModule());
    if (any || m_location == SYMLOC_LIBRARY) {
        // Libraries are matched by their file name in the workspace and not by the module's own
        // name. The index is shared, so the workspace and the manager must keep their libraries in
        // the same order.
        const auto& libraries = m_manager->GetLibModules();
        for (std::size_t i = 0; i < libraries.size(); ++i)
            if (m_modName.empty() ||
                NoCaseEqual(m_manager->GetWorkspace().GetLibraryFileName(static_cast<int>(i)), m_modName))
                m_modules.push_back(libraries[i].get());
    }
}

CPlcObject* CPrjSymbols::Find(const std::wstring& name)
{
    if (!m_usable)
        return nullptr;
    // The filters may have changed since the last call, so the list is never reused.
    BuildModules();
    // The lists keep their objects' names as written: a project without case sensitivity looks them up
    // without regard to case (an exact lookup of the upper-cased name misses "beltAxis").
    const std::wstring& key = name;
    // Built-in names come before the modules and do not depend on m_location: if a built-in
    // function and a project function share a name, the built-in one is returned.
    if (m_manager) {
        if (Wants(PLCOBJ_OPERATOR))
            if (CPlcObject* found = m_manager->GetStdOperators().FindElNoCase(key))
                return found;
        if (Wants(PLCOBJ_FUNCTION))
            if (CPlcObject* found = m_manager->GetEmbeddedFunctions().FindElNoCase(key))
                return found;
    }
    for (CPlcModule* module : m_modules) {
        // A global variable of the right name but the wrong attribute does not end the search; the
        // other lists and modules are still tried.
        if (Wants(PLCOBJ_VAR) && !SkipGlobals())
            if (CPlcObject* found = module->GetGlobalVars().FindElNoCase(key); found && AttributeFits(found))
                return found;
        // When several kinds are wanted and share a name, the order of this table decides: a
        // function block wins over a function, a function over a program.
        const std::pair<std::uint32_t, CPlcObjList*> lists[] = {
            {PLCOBJ_FUNCTIONBLOCK, &module->GetFunctionBlocks()},
            {PLCOBJ_FUNCTION, &module->GetFunctions()},
            {PLCOBJ_PROGRAM, &module->GetPrograms()},
            {PLCOBJ_MACRO, &module->GetMacros()},
            {PLCOBJ_TYPEDEF, &module->GetTypeDefs()},
            {PLCOBJ_SUBRANGE, &module->GetSubranges()},
            {PLCOBJ_ENUM, &module->GetEnums()},
            {PLCOBJ_STRUCT, &module->GetStructs()},
            {PLCOBJ_INTERFACE, &module->GetInterfaces()},
        };
        for (const auto& [kind, list] : lists)
            if (Wants(kind))
                if (CPlcObject* found = list->FindElNoCase(key))
                    return found;
        // The name is a bare method name here, without a block in front. The first block of the
        // module that has such a method supplies the result.
        if (Wants(PLCOBJ_METHOD))
            for (CPlcObject* block : module->GetFunctionBlocks())
                if (CPlcObject* found = static_cast<CPlcFunctionBlock*>(block)->GetMethods().FindElNoCase(key))
                    return found;
        if (Wants(PLCOBJ_METHODPROTO))
            for (CPlcObject* itf : module->GetInterfaces())
                if (CPlcObject* found = static_cast<CPlcInterface*>(itf)->GetPrototypes().FindElNoCase(key))
                    return found;
        if (Wants(PLCOBJ_VARGROUP)) {
            const CPlcGlobalVars& globals = module->GetGlobalVars();
            for (std::size_t i = 0; i < globals.GetGroupCount(); ++i)
                if (FilterName(key, globals.GetGroup(i)))
                    return globals.GetGroup(i);
        }
    }
    return nullptr;
}

CPlcObjList* CPrjSymbols::Query(const std::wstring& pattern, const wchar_t* listName)
{
    return Query(pattern, listName, [](CPlcObject*) { return true; });
}

// The caller's predicate runs last, so it sees only objects that passed the name and attribute
// tests. Without the variables flag, m_varAttr has no effect on the list.
void CPrjSymbols::AddMatching(const CPlcObjList& list, std::wstring_view pattern, const Predicate& accept,
                              CPlcObjList& out, bool variables)
{
    for (CPlcObject* object : list)
        if (FilterName(pattern, object) && (!variables || AttributeFits(object)) && accept(object))
            out.AddTail(object);
}

CPlcObjList* CPrjSymbols::Query(const std::wstring& patternText, const wchar_t* listName, const Predicate& accept)
{
    // An empty predicate is refused before the list is allocated, even if no object would have
    // been tested.
    if (!accept)
        throw std::bad_function_call();
    auto* result = new CPlcObjList(true, listName ? listName : L"", false);
    if (!m_usable)
        return result;
    BuildModules();
    const std::wstring pattern = CPlcObject::CaseTransformString(patternText);
    if (m_manager) {
        if (Wants(PLCOBJ_OPERATOR))
            AddMatching(m_manager->GetStdOperators(), pattern, accept, *result);
        // Built-in functions follow the location, so SYMLOC_BUILTIN gives them without those of
        // the modules.
        if (Wants(PLCOBJ_FUNCTION) && (m_location == SYMLOC_ANY || m_location == SYMLOC_BUILTIN))
            AddMatching(m_manager->GetEmbeddedFunctions(), pattern, accept, *result);
        if (Wants(PLCOBJ_BASETYPE))
            for (CPlcObject* type : m_manager->GetEmbeddedTypes()) {
                // The value 1 narrows the base types to integers; with other values all of them
                // reach the name test.
                if (m_basicType == 1) {
                    const auto* plcType = dynamic_cast<const CPlcType*>(type);
                    if (!plcType || !plcType->IsInteger())
                        continue;
                }
                if (FilterName(pattern, type) && accept(type))
                    result->AddTail(type);
            }
    }
    for (CPlcModule* module : m_modules) {
        if (Wants(PLCOBJ_VAR) && !SkipGlobals())
            AddMatching(module->GetGlobalVars(), pattern, accept, *result, true);
        if (Wants(PLCOBJ_FUNCTIONBLOCK))
            AddMatching(module->GetFunctionBlocks(), pattern, accept, *result);
        // Without a scope, methods of all blocks are searched, and a dot splits the pattern:
        // "Axis.Mo*" looks for "Mo*" in blocks named "Axis". With a scope, AddScopeMembers
        // supplies the methods of that one block instead.
        if (Wants(PLCOBJ_METHOD) && !m_scopeObject) {
            const std::size_t dot = pattern.find(L'.');
            const std::wstring_view blockPattern =
                dot == std::wstring::npos ? std::wstring_view() : std::wstring_view(pattern).substr(0, dot);
            const std::wstring_view methodPattern =
                dot == std::wstring::npos ? std::wstring_view(pattern) : std::wstring_view(pattern).substr(dot + 1);
            for (CPlcObject* block : module->GetFunctionBlocks())
                if (dot == std::wstring::npos || FilterName(blockPattern, block))
                    AddMatching(static_cast<CPlcFunctionBlock*>(block)->GetMethods(), methodPattern, accept, *result);
        }
        const std::pair<std::uint32_t, CPlcObjList*> lists[] = {
            {PLCOBJ_FUNCTION, &module->GetFunctions()},   {PLCOBJ_PROGRAM, &module->GetPrograms()},
            {PLCOBJ_TASK, &module->GetTasks()},           {PLCOBJ_MACRO, &module->GetMacros()},
            {PLCOBJ_TYPEDEF, &module->GetTypeDefs()},     {PLCOBJ_ENUM, &module->GetEnums()},
            {PLCOBJ_SUBRANGE, &module->GetSubranges()},   {PLCOBJ_STRUCT, &module->GetStructs()},
            {PLCOBJ_INTERFACE, &module->GetInterfaces()},
        };
        for (const auto& [kind, list] : lists)
            if (Wants(kind))
                AddMatching(*list, pattern, accept, *result);
        if (Wants(PLCOBJ_VARGROUP)) {
            const CPlcGlobalVars& globals = module->GetGlobalVars();
            for (std::size_t i = 0; i < globals.GetGroupCount(); ++i)
                if (FilterName(pattern, globals.GetGroup(i)) && accept(globals.GetGroup(i)))
                    result->AddTail(globals.GetGroup(i));
        }
    }
    // The members of the scope follow the hits from the modules, and equal names are not merged.
    // SYMLOC_LOCAL puts no module of the project in the list, so the members then stand alone.
    if (m_scopeObject && (m_location == SYMLOC_ANY || m_location == SYMLOC_LOCAL))
        AddScopeMembers(pattern, accept, *result);
    return result;
}

void CPrjSymbols::AddScopeMembers(std::wstring_view pattern, const Predicate& accept, CPlcObjList& out)
{
    CPlcObject* scope = m_scopeObject;
    // The cast decides which variable sections the scope has; a scope of a type not handled here
    // adds nothing.
    if (Wants(PLCOBJ_VAR)) {
        auto* pou = dynamic_cast<CPlcProgram*>(scope);
        if (pou) {
            if (WantsClass(SYMCLASS_LOCAL))
                AddMatching(pou->GetLocalVars(), pattern, accept, out, true);
            // The constants are accepted or refused as a whole by m_varAttr, 2 or 3, so
            // AddMatching is not asked to test each one. The class filter does not apply to them.
            if (m_varAttr == 3 || m_varAttr == 2)
                AddMatching(pou->GetConstantVars(), pattern, accept, out);
        }
        // A result variable is a single object and may be null, so it cannot go through
        // AddMatching.
        auto addVar = [&](CPlcObject* var) {
            if (var && FilterName(pattern, var) && accept(var))
                out.AddTail(var);
        };
        if (auto* block = dynamic_cast<CPlcFunctionBlock*>(scope)) {
            if (m_checkInherited)
                FindInInheritedObjects(block, pattern, PLCOBJ_VAR, &out);
            const std::pair<std::uint32_t, CPlcObjList*> sections[] = {
                {SYMCLASS_EXTERNAL, &block->GetExternalVars()},
                {SYMCLASS_INOUT, &block->GetInOutVars()},
                {SYMCLASS_INPUT, &block->GetInputVars()},
                {SYMCLASS_OUTPUT, &block->GetOutputVars()},
            };
            for (const auto& [bit, list] : sections)
                if (WantsClass(bit))
                    AddMatching(*list, pattern, accept, out, true);
        } else if (pou && (scope->GetObjType() == PLCOBJ_FUNCTION || scope->GetObjType() == PLCOBJ_METHOD)) {
            if (WantsClass(SYMCLASS_INPUT))
                AddMatching(pou->GetInputVars(), pattern, accept, out, true);
            if (WantsClass(SYMCLASS_RESULT))
                addVar(pou->GetResultVar());
            // Code in a method also sees the variables of its block. They come from a nested
            // search with the same class and attribute filters, after the method's own: an input
            // "Speed" of the method and an output "Speed" of the block are both listed, the
            // method's first.
            if (auto* method = dynamic_cast<CPlcMethod*>(scope); method && method->GetFunctionBlock()) {
                CPrjSymbols nested = MakeSibling();
                nested.m_scopeObject = method->GetFunctionBlock();
                nested.m_objTypes = PLCOBJ_VAR;
                nested.m_location = SYMLOC_LOCAL;
                nested.m_varClass = m_varClass;
                nested.m_varAttr = m_varAttr;
                nested.m_checkInherited = m_checkInherited;
                // The temporary list is freed at the end of this block, while the objects it named
                // go on in out.
                std::unique_ptr<CPlcObjList> found(nested.Query(std::wstring(pattern), L"", accept));
                for (CPlcObject* var : *found)
                    out.AddTail(var);
            }
        } else if (auto* prototype = dynamic_cast<CPlcMethodPrototype*>(scope)) {
            if (WantsClass(SYMCLASS_INPUT))
                AddMatching(prototype->GetInputVars(), pattern, accept, out, true);
            if (WantsClass(SYMCLASS_RESULT))
                addVar(prototype->GetResultVar());
        } else if (auto* macro = dynamic_cast<CPlcMacro*>(scope)) {
            AddMatching(macro->GetParameters(), pattern, accept, out);
        } else if (auto* structure = dynamic_cast<CPlcStruct*>(scope)) {
            AddMatching(structure->GetMembers(), pattern, accept, out);
        } else if (auto* enumeration = dynamic_cast<CPlcEnum*>(scope)) {
            AddMatching(enumeration->GetElements(), pattern, accept, out);
        }
    }
    // Own methods (prototypes) after the inherited ones; an own one of an inherited name takes its place.
    auto addOwn = [&](const CPlcObjList& own, std::size_t inheritedBegin, std::size_t inheritedEnd) {
        for (CPlcObject* member : own) {
            if (!FilterName(pattern, member) || !accept(member))
                continue;
            CPlcObject* inherited = nullptr;
            // Only the given range is searched, so a variable of the same name collected earlier
            // is not replaced. With three variables and two inherited methods in out, the range is
            // 3 to 5. Own methods appended behind it are not compared with each other.
            for (std::size_t i = inheritedBegin; i < inheritedEnd && !inherited; ++i)
                if (SameText(out[i]->GetName(), member->GetName()))
                    inherited = out[i];
            if (inherited)
                out.Replace(inherited, member);
            else
                out.AddTail(member);
        }
    };
    if (Wants(PLCOBJ_METHOD))
        if (auto* block = dynamic_cast<CPlcFunctionBlock*>(scope)) {
            // The start has to be taken before the inherited methods are added, since it marks
            // where they begin.
            const std::size_t begin = out.GetCount();
            if (m_checkInherited)
                FindInInheritedObjects(block, pattern, PLCOBJ_METHOD, &out);
            addOwn(block->GetMethods(), begin, out.GetCount());
        }
    if (Wants(PLCOBJ_METHODPROTO))
        if (auto* itf = dynamic_cast<CPlcInterface*>(scope)) {
            const std::size_t begin = out.GetCount();
            if (m_checkInherited)
                FindInInheritedIntfObjects(itf, pattern, &out);
            addOwn(itf->GetPrototypes(), begin, out.GetCount());
        }
}

// The search covers every location, so a base declared in a library is found even while the
// caller's own search is limited to a scope or a named module.
CPlcObject* CPrjSymbols::FindKind(const std::wstring& name, std::uint32_t kind)
{
    CPrjSymbols lookup = MakeSibling();
    lookup.m_objTypes = kind;
    lookup.m_location = SYMLOC_ANY;
    return lookup.Find(name);
}

int CPrjSymbols::FindInInheritedObjects(CPlcFunctionBlock* block, std::wstring_view pattern, std::uint32_t kind,
                                        CPlcObjList* list, int depth)
{
    if (!block || !list || block->GetBaseName().empty() || depth >= kMaxInheritanceDepth)
        return 0;
    // A block that names itself as its base ends here. A longer circle, such as two blocks that
    // extend each other, is ended by the depth limit.
    auto* base = dynamic_cast<CPlcFunctionBlock*>(FindKind(block->GetBaseName(), PLCOBJ_FUNCTIONBLOCK));
    if (!base || base == block)
        return 0;
    // The farthest ancestor is added first so that nearer ones can override it. If A extends B, B
    // extends C, and both bases have a method Run, the Run of C is added and then replaced by that
    // of B. The count returned is 2 although the list gained one entry, because it counts hits.
    const int fromAncestors = FindInInheritedObjects(base, pattern, kind, list, depth + 1);
    CPrjSymbols lookup = MakeSibling();
    lookup.m_scopeObject = base;
    lookup.m_location = SYMLOC_LOCAL;
    lookup.m_objTypes = kind;
    lookup.m_varClass = m_varClass;
    lookup.m_varAttr = m_varAttr;
    // The recursion has already dealt with the ancestors of the base; leaving this on would
    // collect their members again.
    lookup.m_checkInherited = false;
    std::unique_ptr<CPlcObjList> found(lookup.Query(std::wstring(pattern), L""));
    int added = fromAncestors;
    for (CPlcObject* member : *found) {
        // Variables are not replaced, so one of the same name in two ancestors appears twice.
        CPlcObject* earlier = fromAncestors > 0 && kind == PLCOBJ_METHOD ? SameNamed(*list, member) : nullptr;
        if (earlier)
            list->Replace(earlier, member);
        else
            list->AddTail(member);
        ++added;
    }
    return added;
}

int CPrjSymbols::FindInInheritedIntfObjects(CPlcInterface* itf, std::wstring_view pattern, CPlcObjList* list, int depth)
{
    if (!itf || !list || itf->GetBaseName().empty() || depth >= kMaxInheritanceDepth)
        return 0;
    auto* base = dynamic_cast<CPlcInterface*>(FindKind(itf->GetBaseName(), PLCOBJ_INTERFACE));
    if (!base || base == itf)
        return 0;
    const int fromAncestors = FindInInheritedIntfObjects(base, pattern, list, depth + 1);
    int added = fromAncestors;
    // The prototypes are read straight from the base, so no nested query is needed. Otherwise the
    // order and the replacing are as for blocks: the nearest declaration wins, and the result
    // counts hits.
    for (CPlcObject* member : base->GetPrototypes()) {
        if (!FilterName(pattern, member))
            continue;
        CPlcObject* earlier = fromAncestors > 0 ? SameNamed(*list, member) : nullptr;
        if (earlier)
            list->Replace(earlier, member);
        else
            list->AddTail(member);
        ++added;
    }
    return added;
}

void CPrjSymbols::FindOOInheritances(CPlcObject* object, CPlcObjList& bases, CPlcObjList* interfaces)
{
    // This filter is switched on for good, so later queries on the same object include inherited
    // members until it is changed.
    m_checkInherited = true;
    // For a block, interfaces may be null and then only its bases are collected. For an interface,
    // the bases go to the first list. Any other object leaves both lists as they are.
    if (auto* block = dynamic_cast<CPlcFunctionBlock*>(object))
        GetBlockExtendsInheritance(block, bases, interfaces, 0);
    else if (auto* itf = dynamic_cast<CPlcInterface*>(object))
        GetIntfExtendsInheritance(itf, bases, 0);
}

void CPrjSymbols::GetBlockExtendsInheritance(CPlcFunctionBlock* block, CPlcObjList& bases, CPlcObjList* interfaces,
                                             int depth)
{
    if (depth >= kMaxInheritanceDepth)
        return;
    if (!block->GetBaseName().empty()) {
        auto* base = dynamic_cast<CPlcFunctionBlock*>(FindKind(block->GetBaseName(), PLCOBJ_FUNCTIONBLOCK));
        // The name check also breaks circles, since a base already listed is not followed again.
        // Bases are appended nearest first.
        if (base && base != block && !SameNamed(bases, base)) {
            bases.AddTail(base);
            // The base brings its own interfaces along, and this happens before those of the block
            // are read below.
            GetBlockExtendsInheritance(base, bases, interfaces, depth + 1);
        }
    }
    if (!interfaces)
        return;
    for (const std::wstring& name : block->GetInterfaceNames()) {
        auto* itf = dynamic_cast<CPlcInterface*>(FindKind(name, PLCOBJ_INTERFACE));
        if (!itf || SameNamed(*interfaces, itf))
            continue;
        // A direct interface goes to the front, while its bases are appended at the end. A block
        // naming IDrive, which extends IBase, and then IAxis gives IAxis, IDrive, IBase.
        interfaces->AddHead(itf);
        GetIntfExtendsInheritance(itf, *interfaces, depth + 1);
    }
}

void CPrjSymbols::GetIntfExtendsInheritance(CPlcInterface* itf, CPlcObjList& bases, int depth)
{
    if (depth >= kMaxInheritanceDepth || itf->GetBaseName().empty())
        return;
    auto* base = dynamic_cast<CPlcInterface*>(FindKind(itf->GetBaseName(), PLCOBJ_INTERFACE));
    // An interface already listed was followed when it was added, so the walk can stop here.
    if (!base || base == itf || SameNamed(bases, base))
        return;
    bases.AddTail(base);
    GetIntfExtendsInheritance(base, bases, depth + 1);
}

CPlcMethodPrototype* CPrjSymbols::FindMethodPrototype(CPlcMethod* method)
{
    CPlcFunctionBlock* block = method ? method->GetFunctionBlock() : nullptr;
    if (!block)
        return nullptr;
    // The interfaces are tried in the order the block names them, and each is followed up its
    // chain of bases before the next. The first match wins, so a prototype redeclared in a derived
    // interface comes before that of its base.
    for (const std::wstring& name : block->GetInterfaceNames()) {
        auto* itf = dynamic_cast<CPlcInterface*>(FindKind(name, PLCOBJ_INTERFACE));
        // The limit ends a circular chain. A base name that resolves to no interface makes itf
        // null, and the search goes on with the next name.
        for (int depth = 0; itf && depth < kMaxInheritanceDepth; ++depth) {
            if (CPlcMethodPrototype* prototype = itf->FindPrototype(method->GetName()))
                return prototype;
            if (itf->GetBaseName().empty())
                break;
            itf = dynamic_cast<CPlcInterface*>(FindKind(itf->GetBaseName(), PLCOBJ_INTERFACE));
        }
    }
    return nullptr;
}
