/*
 * Walks the EXTENDS and IMPLEMENTS relations of a module by name and records the places that
 * depend on them. For a method, one of the two implementer collectors first widens the owner to
 * the related interfaces and blocks, and FindMethodOccurrences then stores the definitions and
 * searches the POU bodies with those types as the filter. The climbs and descents carry a record
 * of visited objects, so a cyclic EXTENDS chain ends. Lists may hold duplicates in between and are
 * made unique before occurrences are stored.
 */
#include <algorithm>

#include "QeProjectCore/refactor/OccurrenceFinder.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace prj {

namespace {

// std::unique removes only adjacent duplicates, so the sort has to come first. The order is by
// address and carries no meaning: {A, B, A} becomes A and B in either order.
void SortUnique(ObjectVector& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}

bool Holds(const CPlcObjList& list, const std::wstring& name)
{
    for (CPlcObject* object : list)
        if (object && object->CompareName(name))
            return true;
    return false;
}

} // namespace

CPlcObjectOccurrenceFinderOOUtils::CPlcObjectOccurrenceFinderOOUtils(CPlcModule* module, CPlcObjectOccurrenceBank* bank)
    : m_module(NotNull(module)), m_bank(NotNull(bank))
{}

// Descends depth first. With B extending A and C extending B, a call for A pushes B, and the
// nested call for B pushes C.
void CPlcObjectOccurrenceFinderOOUtils::CollectFBChildren(const std::wstring& name, ObjectVector& blocks)
{
    // A cyclic EXTENDS chain ends at a block already collected.
    for (CPlcObject* object : m_module->GetFunctionBlocks()) {
        auto* block = static_cast<CPlcFunctionBlock*>(NotNull(object));
        if (!CPlcObject::CompareStrings(block->GetBaseName(), name))
            continue;
        // Skipping a known block skips its descendants too. That loses nothing, because in this
        // file a block is pushed right before its own children are collected.
        if (std::find(blocks.begin(), blocks.end(), block) != blocks.end())
            continue;
        // The push must come before the recursion: the nested call recognises a cycle only by
        // finding this block in the list.
        blocks.push_back(block);
        CollectFBChildren(block->GetName(), blocks);
    }
}

void CPlcObjectOccurrenceFinderOOUtils::CollectDerivedInterfaces(const std::wstring& name, ObjectVector& out,
                                                                 std::set<CPlcObject*>& seen)
{
    for (CPlcObject* object : m_module->GetInterfaces()) {
        auto* itf = static_cast<CPlcInterface*>(NotNull(object));
        // The name test has to stay first. If the insertion ran first, unrelated interfaces would
        // be marked as seen and then skipped when their real base is reached.
        if (!CPlcObject::CompareStrings(itf->GetBaseName(), name) || !seen.insert(itf).second)
            continue;
        out.push_back(itf);
        CollectDerivedInterfaces(itf->GetName(), out, seen);
    }
}

// Works in two passes: first the interfaces are extended downwards, then the blocks implementing
// one of them are added with their descendants. A block that names only a derived interface is
// found this way too.
void CPlcObjectOccurrenceFinderOOUtils::CollectFBInterfaceImplementers(ObjectVector& interfaces, ObjectVector& blocks)
{
    ObjectVector work;
    std::set<CPlcObject*> seen;
    for (CPlcObject* itf : interfaces) {
        // Pushed without asking the seen set. For {I1, I2} with I2 extending I1, work becomes I1,
        // I2, I2; users of the result have to remove duplicates.
        work.push_back(itf);
        seen.insert(itf);
        CollectDerivedInterfaces(itf->GetName(), work, seen);
    }
    for (CPlcObject* itf : work) {
        for (CPlcObject* object : m_module->GetFunctionBlocks()) {
            auto* block = static_cast<CPlcFunctionBlock*>(NotNull(object));
            if (!block->ImplementsInterface(itf->GetName()))
                continue;
            blocks.push_back(block);
            CollectFBChildren(block->GetName(), blocks);
        }
    }
    // Assigned only at the end, because the first loop iterates over the caller's vector and
    // growing it there would invalidate the iterators.
    interfaces = work;
}

// An interface without a base gives null, which is what ends the climb in
// CollectDefiningInterfaces.
CPlcInterface* CPlcObjectOccurrenceFinderOOUtils::GetParentInterface(CPlcInterface* itf)
{
    const std::wstring& base = NotNull(itf)->GetBaseName();
    return base.empty() ? nullptr : static_cast<CPlcInterface*>(m_module->GetInterfaces().FindEl(base));
}

void CPlcObjectOccurrenceFinderOOUtils::CollectDefiningInterfaces(const std::wstring& method,
                                                                  const ObjectVector& blocks, ObjectVector& out)
{
    for (CPlcObject* object : blocks) {
        auto* block = static_cast<CPlcFunctionBlock*>(object);
        for (const std::wstring& name : block->GetInterfaceNames()) {
            // A new set for each name, as it only has to stop one climb from going round a cycle.
            std::set<CPlcObject*> seen;
            auto* itf = static_cast<CPlcInterface*>(m_module->GetInterfaces().FindEl(name));
            while (itf && seen.insert(itf).second) {
                if (Holds(itf->GetPrototypes(), method)) {
                    out.push_back(itf);
                    // The nearest interface that declares the method ends the climb; its own bases
                    // are not examined. Blocks sharing an interface add it once each.
                    break;
                }
                itf = GetParentInterface(itf);
            }
        }
    }
}

// Starting from an override still reaches the whole family. If B extends A, both define Run and A
// implements I, a call for B.Run gives A as top, then B, then I, and finally the other blocks that
// implement I, with their children.
void CPlcObjectOccurrenceFinderOOUtils::CollectMethodImplementers(const std::wstring& method, CPlcFunctionBlock* owner,
                                                                  ObjectVector& interfaces, ObjectVector& blocks)
{
    CPlcFunctionBlock* top = NotNull(FindTopmostMethodFBContainer(method, NotNull(owner)));
    if (top->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
        throw CPlcObjectOccurrenceFinderException(std::string("Wrong object type"));
    blocks.push_back(top);
    CollectFBChildren(top->GetName(), blocks);
    // Has to follow the collection of children, since it may be a derived block and not the
    // topmost one that names the interface. The next call needs the interfaces found here.
    CollectDefiningInterfaces(method, blocks, interfaces);
    CollectFBInterfaceImplementers(interfaces, blocks);
    // The steps above can add the same object by several routes: the topmost block, for example,
    // is pushed again when it implements one of the interfaces.
    SortUnique(interfaces);
    SortUnique(blocks);
}

// A prototype's owner is already the interface to start from, so no climb is made. Duplicates are
// left in, and FindMethodOccurrences removes them.
void CPlcObjectOccurrenceFinderOOUtils::CollectMethodPrototypeImplementers(const std::wstring&, CPlcInterface* owner,
                                                                           ObjectVector& interfaces,
                                                                           ObjectVector& blocks)
{
    interfaces.push_back(NotNull(owner));
    CollectFBInterfaceImplementers(interfaces, blocks);
}

void CPlcObjectOccurrenceFinderOOUtils::FindMethodOccurrences(const std::wstring& method, ObjectVector interfaces,
                                                              ObjectVector blocks)
{
    // Without this, a type listed twice would have its definition stored twice and would be tested
    // twice against each token in the bodies.
    SortUnique(interfaces);
    SortUnique(blocks);
    for (CPlcObject* object : interfaces)
        for (CPlcObject* prototype : static_cast<CPlcInterface*>(object)->GetPrototypes())
            if (prototype && prototype->CompareName(method))
                m_bank->StoreOccurrence(new CPlcObjectOccurrenceMethodPrototypeDefinition(method, prototype));
    for (CPlcObject* object : blocks)
        for (CPlcObject* m : static_cast<CPlcFunctionBlock*>(object)->GetMethods())
            if (m && m->CompareName(method))
                m_bank->StoreOccurrence(new CPlcObjectOccurrenceMethodDefinition(method, m));
    // One filter serves both kinds, because a call may go through a variable declared as an
    // interface or as a block. The text search compares the variable's type with each entry.
    ObjectVector filter = interfaces;
    filter.insert(filter.end(), blocks.begin(), blocks.end());
    NotNull(m_programs);
    m_programs->FindOccurrencesInProgramList(method, m_module->GetPrograms(), filter);
    m_programs->FindOccurrencesInProgramList(method, m_module->GetFunctionBlocks(), filter);
    m_programs->FindOccurrencesInProgramList(method, m_module->GetFunctions(), filter);
}

// Stores direct children only. A grandchild names its own parent in EXTENDS, so its text does not
// contain this name.
void CPlcObjectOccurrenceFinderOOUtils::FindFBParentOccurrences(const std::wstring& name)
{
    for (CPlcObject* object : m_module->GetFunctionBlocks())
        if (object && CPlcObject::CompareStrings(static_cast<CPlcFunctionBlock*>(object)->GetBaseName(), name))
            m_bank->StoreOccurrence(new CPlcObjectOccurrenceFBInChild(name, object));
}

// An interface name can stand in the EXTENDS of another interface and in the IMPLEMENTS list of a
// block, hence the two loops. Blocks that merely inherit the interface do not name it and yield
// nothing.
void CPlcObjectOccurrenceFinderOOUtils::FindInterfaceOccurrences(const std::wstring& name)
{
    for (CPlcObject* object : m_module->GetInterfaces())
        if (object && CPlcObject::CompareStrings(static_cast<CPlcInterface*>(object)->GetBaseName(), name))
            m_bank->StoreOccurrence(new CPlcObjectOccurrenceInterfaceInInterface(name, object));
    for (CPlcObject* object : m_module->GetFunctionBlocks()) {
        if (!object)
            continue;
        for (const std::wstring& itf : static_cast<CPlcFunctionBlock*>(object)->GetInterfaceNames())
            if (CPlcObject::CompareStrings(itf, name))
                m_bank->StoreOccurrence(new CPlcObjectOccurrenceInterfaceInFunctionBlock(name, object));
    }
}

void CPlcObjectOccurrenceFinderOOUtils::FindOccurrencesInMethodInputVariables(const std::wstring& variable,
                                                                              CPlcObject* method)
{
    NotNull(method);
    // Prototypes and methods keep their inputs behind different accessors. Whatever is not a
    // prototype is cast to CPlcProgram unchecked, so the caller must pass one of the two.
    const CPlcObjList& inputs = method->GetObjType() == PLCOBJ_METHODPROTO
                                    ? static_cast<CPlcMethodPrototype*>(method)->GetInputVars()
                                    : static_cast<CPlcProgram*>(method)->GetVarList(PLCVARLIST_INPUT);
    for (CPlcObject* input : inputs)
        if (NotNull(input)->CompareName(variable))
            m_bank->StoreOccurrence(new CPlcObjectOccurrenceInputVar(variable, method, static_cast<CPlcVar*>(input)));
}

CPlcFunctionBlock* CPlcObjectOccurrenceFinderOOUtils::FindTopmostVarFBContainer(const std::wstring& variable,
                                                                                CPlcFunctionBlock* block)
{
    std::set<CPlcObject*> seen;
    NotNull(block);
    while (block && seen.insert(block).second) {
        // Only these six kinds of list are looked at; a variable listed under another kind does
        // not count as declared by the block.
        for (PlcVarListKind kind : {PLCVARLIST_INPUT, PLCVARLIST_OUTPUT, PLCVARLIST_INOUT, PLCVARLIST_LOCAL,
                                    PLCVARLIST_TEMP, PLCVARLIST_CONSTANT})
            if (Holds(block->GetVarList(kind), variable))
                return block;
        block = GetParentFunctionBlock(block);
    }
    return nullptr;
}

CPlcFunctionBlock* CPlcObjectOccurrenceFinderOOUtils::FindTopmostMethodFBContainer(const std::wstring& method,
                                                                                   CPlcFunctionBlock* block)
{
    CPlcFunctionBlock* result = nullptr;
    std::set<CPlcObject*> seen;
    while (block && seen.insert(block).second) {
        // The result is overwritten on the way up and the climb goes on past blocks without the
        // method. With C extending B extending A and Run in C and A, it is first C and finally A.
        if (Holds(block->GetMethods(), method))
            result = block;
        block = GetParentFunctionBlock(block);
    }
    return result;
}

CPlcFunctionBlock* CPlcObjectOccurrenceFinderOOUtils::GetParentFunctionBlock(CPlcFunctionBlock* block)
{
    const std::wstring& base = NotNull(block)->GetBaseName();
    if (base.empty())
        return nullptr;
    // A base name that matches no block in the module gives null, just like an empty one, so the
    // chain ends at the last block the module holds.
    for (CPlcObject* object : m_module->GetFunctionBlocks())
        if (object && object->CompareName(base))
            return static_cast<CPlcFunctionBlock*>(object);
    return nullptr;
}

} // namespace prj
