/*
 * Decides whether a new name may be given to an object by searching the lists that share its
 * scope. The object's Accept leads to the Visit overload for its kind, which picks the lists and
 * hands them to ValidateList. A clash, an unsupported kind or a missing project ends in Refuse,
 * which throws; returning normally means that the name is accepted. Nothing in the model is
 * changed, so a refusal needs no undoing.
 */
#include "QeProjectCore/refactor/ValidateNewName.h"

#include <set>

#include "QeBase/Utils.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcVar.h"

namespace prj {

namespace {

[[noreturn]] void Refuse(const std::string& message)
{
    throw CPlcObjectValidateNewNameException(message);
}

// Gives the callers a module they can use without a null test, since a missing one throws.
CPlcModule& ModuleOf(CPrjManager& manager)
{
    CPlcModule* module = manager.GetMainModule();
    if (!module)
        Refuse("No project is open");
    return *module;
}

} // namespace

CPlcObjectValidateNewName::CPlcObjectValidateNewName(CPrjManager& manager, std::wstring newName)
    : m_manager(manager), m_newName(std::move(newName))
{}

// Builds messages such as "There is already an enum with name 'Motor'" from the fixed text and the
// new name.
std::string CPlcObjectValidateNewName::Quoted(const char* text) const
{
    return std::string(text) + " '" + utils::ToStdString(m_newName) + "'";
}

void CPlcObjectValidateNewName::ValidateList(const CPlcObjList& list, const std::string& message) const
{
    // The object being renamed is not left out of the search, so an unchanged name can clash with
    // its own entry. RenamePlcObject returns before validating in that case.
    for (CPlcObject* object : list)
        if (object && CPlcObject::CompareStrings(object->GetName(), m_newName))
            Refuse(message);
}

void CPlcObjectValidateNewName::ValidateTypeName()
{
    CPlcModule& module = ModuleOf(m_manager);
    // The first list with a clash decides the message, as ValidateList throws and the later lists
    // are not searched.
    ValidateList(module.GetEnums(), Quoted("There is already an enum with name"));
    ValidateList(module.GetTypeDefs(), Quoted("There is already a typedef with name"));
    ValidateList(module.GetStructs(), Quoted("There is already a struct with name"));
    ValidateList(module.GetMacros(), Quoted("There is already a macro with name"));
    ValidateList(module.GetSubranges(), Quoted("There is already a subrange with name"));
}

void CPlcObjectValidateNewName::ValidateProgramName()
{
    // Programs, functions and function blocks are searched together, so a function cannot take the
    // name of a program. Methods and prototypes pass through this check too, before their own
    // lists are searched.
    CPlcModule& module = ModuleOf(m_manager);
    ValidateList(module.GetPrograms(), Quoted("There is already a program with name"));
    ValidateList(module.GetFunctions(), Quoted("There is already a function with name"));
    ValidateList(module.GetFunctionBlocks(), Quoted("There is already a function block with name"));
}

void CPlcObjectValidateNewName::Visit(CPlcMethod* method)
{
    ValidateProgramName();
    // A method also clashes with the other methods of its block and those it inherits.
    auto* block = dynamic_cast<CPlcFunctionBlock*>(method->GetOwner());
    CPlcModule& module = ModuleOf(m_manager);
    // Remembers the visited blocks so that a circular inheritance ends: if A extends B and B
    // extends A, the second insertion of A fails and the loop stops.
    std::set<CPlcObject*> seen;
    while (block && seen.insert(block).second) {
        ValidateList(block->GetMethods(), Quoted("There is already a method with name"));
        // An empty base name, or one that is not found as a function block in the module, ends the
        // climb without an error.
        block = block->GetBaseName().empty()
                    ? nullptr
                    : dynamic_cast<CPlcFunctionBlock*>(module.GetFunctionBlocks().FindEl(block->GetBaseName()));
    }
}

void CPlcObjectValidateNewName::Visit(CPlcMethodPrototype* prototype)
{
    ValidateProgramName();
    if (auto* itf = dynamic_cast<CPlcInterface*>(prototype->GetOwner()))
        ValidateList(itf->GetPrototypes(), Quoted("There is already a method with name"));
}

void CPlcObjectValidateNewName::Visit(CPlcProgram* program)
{
    // The object type decides here, not the C++ class, so a function or function block that
    // arrives as a plain CPlcProgram is still validated.
    if (program->GetObjType() == PLCOBJ_FUNCTIONBLOCK || program->GetObjType() == PLCOBJ_FUNCTION)
        ValidateProgramName();
    else
        Refuse("Validation of programs not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcVar* var)
{
    // The owner determines the scope to search. A variable without one is treated as global and
    // compared with the project's global variables.
    CPlcObject* owner = var->GetOwner();
    if (!owner) {
        CPlcObjList globals(true);
        m_manager.GetGlobalVariables(globals);
        ValidateList(globals, Quoted("There is already a global variable with name"));
        return;
    }
    switch (owner->GetObjType()) {
    case PLCOBJ_STRUCT:
        ValidateList(static_cast<CPlcStruct*>(owner)->GetMembers(),
                     "There is already an attribute with name " + utils::ToStdString(m_newName));
        break;
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD: {
        // The cast relies on the four object types above all being classes derived from
        // CPlcProgram.
        const CPlcObjList vars = static_cast<CPlcProgram*>(owner)->GetVariableList(true);
        ValidateList(vars, Quoted("There is already a local variable with name"));
        break;
    }
    case PLCOBJ_METHODPROTO: {
        auto* prototype = static_cast<CPlcMethodPrototype*>(owner);
        // A prototype is not handled as a CPlcProgram; its names are the input variables and, when
        // there is one, the result variable, which is compared separately because it is a single
        // pointer.
        ValidateList(prototype->GetInputVars(), Quoted("There is already a local variable with name"));
        if (prototype->GetResultVar() && CPlcObject::CompareStrings(prototype->GetResultVar()->GetName(), m_newName))
            Refuse(Quoted("There is already a local variable with name"));
        break;
    }
    default:
        // An owner of another kind is refused rather than let through, so no rename goes ahead
        // with its scope unchecked.
        Refuse("Variable validation not fully supported yet");
    }
}

void CPlcObjectValidateNewName::Visit(CPlcVarGroup*)
{
    // Throwing, here and in the overloads below, makes RenamePlcObject stop before it replaces
    // anything; an empty body would count as approval.
    Refuse("Validation of var groups not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcType*)
{
    Refuse("Validation of type not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcTask*)
{
    Refuse("Validation of task not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcOprRef*)
{
    Refuse("Validation of oprref not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcOperator*)
{
    Refuse("Validation of operator not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcLabel*)
{
    Refuse("Validation of label not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcInstr*)
{
    Refuse("Validation of instr not supported yet");
}

void CPlcObjectValidateNewName::Visit(CPlcIndexRef*)
{
    Refuse("Validation of indexref not supported yet");
}

} // namespace prj
