/*
 * Resolves names and dotted member paths to model objects by asking the modules' own lists; it
 * keeps module pointers but neither copies nor deletes modules or objects. A plain name is tried
 * in the scope and its owners first, then module by module, and the first hit ends the search, so
 * the order of Add calls decides between equal names. A path takes its first part from that search
 * or from a given variable, then goes on one member at a time through the types of what it has
 * reached. Failure at any point comes back as null.
 */
#include "QeTranslator/PlcModuleSymbols.h"

#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTypeDef.h"

namespace {
// An exact match anywhere in the list beats one that differs only in case: with case sensitivity
// off, "abc" finds "abc" even when "ABC" stands before it.
CPlcObject* FindByRule(const CPlcObjList& list, std::wstring_view name)
{
    if (CPlcObject* o = list.FindEl(name))
        return o;
    return CPlcObject::GetCaseSensitivity() ? nullptr : list.FindElNoCase(name);
}
} // namespace

CPlcModuleSymbols::CPlcModuleSymbols(CPlcModule* module, bool withGlobals)
{
    if (module)
        Add(module, withGlobals);
}

void CPlcModuleSymbols::Add(CPlcModule* module, bool withGlobals)
{
    // A null module is dropped here, which lets the searches dereference each entry unchecked.
    // Only the pointer is stored, so the module must outlive its use through this view.
    if (module)
        m_modules.push_back({module, withGlobals});
}

CPlcObject* CPlcModuleSymbols::FindInScope(std::wstring_view name, const CPlcObject* scope) const
{
    // Goes outwards from the scope through its owners, so a name in an inner object hides the same
    // name further out.
    for (const CPlcObject* s = scope; s; s = s->GetOwner()) {
        if (s->IsPOU()) {
            const auto* pou = static_cast<const CPlcProgram*>(s);
            for (int k = 0; k < PLCVARLIST_COUNT; ++k)
                if (CPlcObject* o = FindByRule(pou->GetVarList(PlcVarListKind(k)), name))
                    return o;
            if (pou->GetResultVar() && CPlcObject::CompareStrings(pou->GetResultVar()->GetName(), name))
                return pou->GetResultVar();
            if (s->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                if (CPlcObject* m = FindByRule(static_cast<const CPlcFunctionBlock*>(s)->GetMethods(), name))
                    return m;
        } else if (s->GetObjType() == PLCOBJ_STRUCT) {
            if (CPlcObject* o = FindByRule(static_cast<const CPlcStruct*>(s)->GetMembers(), name))
                return o;
        }
    }
    return nullptr;
}

CPlcObject* CPlcModuleSymbols::GlobalSearch(std::wstring_view name, const CPlcObject* scope) const
{
    if (name.empty())
        return nullptr;
    if (CPlcObject* o = FindInScope(name, scope))
        return o;
    for (const Entry& e : m_modules) {
        CPlcModule& m = *e.module;
        // Globals are asked before the module's other lists, so a global variable hides a program
        // or type of the same name in that module, though not one in a module added earlier.
        if (e.globals)
            if (CPlcObject* o = FindByRule(m.GetGlobalVars(), name))
                return o;
        for (CPlcObjList* list :
             {&m.GetPrograms(), &m.GetFunctionBlocks(), &m.GetFunctions(), &m.GetMacros(), &m.GetEnums(),
              &m.GetStructs(), &m.GetSubranges(), &m.GetTypeDefs(), &m.GetInterfaces(), &m.GetVarList(), &m.GetTasks()})
            if (CPlcObject* o = FindByRule(*list, name))
                return o;
    }
    return nullptr;
}

CPlcObject* CPlcModuleSymbols::FindType(std::wstring_view name) const
{
    for (const Entry& e : m_modules) {
        CPlcModule& m = *e.module;
        // Programs, functions and macros are left out, so their names cannot stand for a type. A
        // structure wins over a function block of the same name in one module.
        for (CPlcObjList* list : {&m.GetStructs(), &m.GetFunctionBlocks(), &m.GetEnums(), &m.GetSubranges(),
                                  &m.GetTypeDefs(), &m.GetInterfaces()})
            if (CPlcObject* o = FindByRule(*list, name))
                return o;
    }
    return nullptr;
}

CPlcObject* CPlcModuleSymbols::FindMember(const CPlcObject* container, std::wstring_view name) const
{
    // A variable leads to its type's object; aliases lead to their base type.
    int guard = 0;
    // Each pass follows one link: variable to type, alias to base, or block to the block it
    // extends. The limit of 16 passes ends circular definitions, such as two blocks extending each
    // other, with null.
    while (container && guard++ < 16) {
        if (container->GetObjType() == PLCOBJ_VAR || container->GetObjType() == PLCOBJ_TYPEDEF) {
            const auto* var = static_cast<const CPlcVar*>(container);
            // An object already linked is used directly; the lookup by type name is only for
            // variables and aliases without one.
            if (var->GetBaseObject()) {
                container = var->GetBaseObject();
                continue;
            }
            const CPlcType& type = var->GetType();
            // A pointer is followed to the type it points at, so its members are reached without a
            // dereference in the path. Elementary types have no members and end the search.
            std::wstring typeName = type.IsPointer() ? type.GetPointedTypeName() : type.GetTypeNameText();
            if (!type.IsDerived() && !type.IsPointer())
                return nullptr;
            container = FindType(typeName);
            continue;
        }
        if (container->GetObjType() == PLCOBJ_STRUCT)
            return FindByRule(static_cast<const CPlcStruct*>(container)->GetMembers(), name);
        if (container->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
            // Members of a block and of the blocks it extends.
            const auto* fb = static_cast<const CPlcFunctionBlock*>(container);
            if (CPlcObject* o = FindInScope(name, fb))
                return o;
            // Reached only when the block itself lacks the name, so a derived block's member hides
            // the inherited one.
            container = fb->GetBaseName().empty() ? nullptr : FindType(fb->GetBaseName());
            continue;
        }
        return nullptr;
    }
    return nullptr;
}

CPlcObject* CPlcModuleSymbols::GetTopBaseObject(std::wstring_view path, const CPlcObject* object) const
{
    // Split at '.' outside brackets and drop the subscripts.
    std::vector<std::wstring> parts;
    std::wstring part;
    int depth = 0;
    // "a.b[i.x].c" gives the parts a, b and c: the dot inside the brackets does not split.
    for (wchar_t c : path) {
        if (c == L'[')
            ++depth;
        else if (c == L']')
            --depth;
        else if (depth == 0 && c == L'.') {
            parts.push_back(part);
            part.clear();
        } else if (depth == 0 && c != L' ')
            part += c;
    }
    parts.push_back(part);
    // Unbalanced brackets leave the depth off zero: "a[1" ends at 1, "a]" at -1, and both give
    // null.
    if (depth != 0 || parts.empty() || parts.front().empty())
        return nullptr;

    std::size_t i = 0;
    CPlcObject* current = nullptr;
    if (object && (object->GetObjType() == PLCOBJ_VAR || object->GetObjType() == PLCOBJ_TYPEDEF)) {
        // The path continues from the variable; a leading part naming it is skipped.
        current = const_cast<CPlcObject*>(object);
        // From variable a, "a.b" and "b" both lead to member b, while "a" alone gives the variable
        // itself.
        if (CPlcObject::CompareStrings(object->GetName(), parts[0]))
            i = 1;
    } else {
        current = GlobalSearch(parts[0], object);
        i = 1;
    }
    // An unknown part makes current null, which stops the walk and becomes the result.
    for (; current && i < parts.size(); ++i)
        current = FindMember(current, parts[i]);
    return current;
}
