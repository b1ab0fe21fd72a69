/*
 * Searches a project for the places that a rename has to touch and stores each as an occurrence in
 * a bank; the search itself changes nothing. Visit takes the object to rename and picks a search
 * by its kind: type names are looked up in declarations and block boxes, other names in the bodies
 * of the POUs. A body search branches on the language and uses a filter of owning types to tell
 * members and parameters from plain names. The helpers must be linked to one another first. SFC
 * bodies are also registered, so that their POU can be written back afterwards.
 */
#include "QeProjectCore/refactor/OccurrenceFinder.h"

#include <algorithm>

#include "QeBase/Utils.h"
#include "QeProjectCore/refactor/GraphOccurrence.h"
#include "QeProjectCore/refactor/OccurrenceFinderUtils.h"
#include "QeSyntax/Parser.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcSubrange.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/PlcType.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace prj {

namespace {

[[noreturn]] void Fail(const char* message)
{
    throw CPlcObjectOccurrenceFinderException(std::string(message));
}

} // namespace

// ---- SFC program manager ----

void CPlcSFCProgramManager::RegisterProgram(CPlcProgram* code, CPlcProgram* sfc, CPlcSFCParsingResult* result)
{
    // The key is the action or transition body, and sfc is the POU that owns it. Registering a
    // body again replaces its result and adds one more entry to the order; the owner is still
    // written once.
    m_results[code] = result;
    m_owners[code] = sfc;
    m_order.push_back(code);
}

void CPlcSFCProgramManager::SerializePrograms()
{
    // The chart and every action and transition body come from the one parsing result the rename
    // changed, so each SFC POU is written once.
    std::set<CPlcProgram*> written;
    // Entries are taken from the last registered back, and the first one met for an SFC POU writes
    // it. Example: bodies A1 and A2 of chart S are registered in that order; A2 writes S, then A1
    // finds S in the set and is passed over.
    for (auto it = m_order.rbegin(); it != m_order.rend(); ++it) {
        CPlcProgram* sfc = m_owners[*it];
        if (written.insert(sfc).second)
            CPlcCodeFactory::WriteBack(sfc, *m_results[*it]);
    }
}

bool CPlcSFCProgramManager::ProgramIsInTheList(const CPlcProgram* program, const ObjectVector& list)
{
    // Compares addresses, not names, so two programs of the same name stay distinct.
    return std::find(list.begin(), list.end(), program) != list.end();
}

// ---- type search ----

CPlcObjectOccurrenceFinderTypeUtils::CPlcObjectOccurrenceFinderTypeUtils(CPlcModule* module,
                                                                         const CPlcGlobalVars& globals,
                                                                         CPlcObjectOccurrenceBank* bank)
    : m_module(NotNull(module)), m_globals(globals), m_bank(NotNull(bank))
{}

void CPlcObjectOccurrenceFinderTypeUtils::FindTypeOccurrences(const std::wstring& typeName)
{
    for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()}) {
        for (CPlcObject* object : *list) {
            auto* pou = static_cast<CPlcProgram*>(NotNull(object));
            FindTypeOccurrencesInProgram(typeName, pou);
            // Methods are reached through their block, and each one has a body and variables of
            // its own that can name the type.
            if (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                for (CPlcObject* method : static_cast<CPlcFunctionBlock*>(pou)->GetMethods())
                    FindTypeOccurrencesInProgram(typeName, static_cast<CPlcProgram*>(NotNull(method)));
        }
    }
    for (CPlcObject* object : m_module->GetInterfaces())
        for (CPlcObject* prototype : static_cast<CPlcInterface*>(NotNull(object))->GetPrototypes())
            FindTypeOccurrencesInVariableList(typeName,
                                              static_cast<CPlcMethodPrototype*>(NotNull(prototype))->GetInputVars());
    FindTypeOccurrencesInVariableList(typeName, m_globals);
    // The declaration text of a group is kept apart from its variable objects, so the type name
    // can need an occurrence in each of them.
    for (CPlcObject* group : m_globals.GetVarGroups())
        NotNull(m_text)->FindOccurrencesInVarGroupDeclaration(typeName, static_cast<CPlcVarGroup*>(NotNull(group)));
    for (CPlcObject* object : m_module->GetStructs()) {
        if (object->GetObjType() != PLCOBJ_STRUCT)
            Fail("Wrong object type");
        FindTypeOccurrencesInVariableList(typeName, static_cast<CPlcStruct*>(object)->GetMembers());
    }
}

void CPlcObjectOccurrenceFinderTypeUtils::FindTypeOccurrencesInProgram(const std::wstring& typeName,
                                                                       CPlcProgram* program)
{
    // Relies on TYSRC_EXTERNAL being the highest language value: a language numbered after it is
    // refused until it is handled here.
    if (program->GetLanguage() > TYSRC_EXTERNAL)
        Fail("Unknown program type");
    if (program->GetLanguage() == TYSRC_SFC) {
        // The bodies inside a chart are searched by recursion, then registered with the parsing
        // result they came from. Without the registration, SerializePrograms would not know that
        // this POU has to be written.
        CPlcSFCParsingResult* result = NotNull(m_factory)->GetSFCCode(program);
        for (CPlcObjList* list : {&result->GetActions(), &result->GetTransitions()})
            for (CPlcObject* code : *list) {
                FindTypeOccurrencesInProgram(typeName, static_cast<CPlcProgram*>(NotNull(code)));
                m_sfc->RegisterProgram(static_cast<CPlcProgram*>(code), program, result);
            }
    } else if (program->GetLanguage() == TYSRC_FBD || program->GetLanguage() == TYSRC_LD) {
        CPlcFBDCode* code = program->GetLanguage() == TYSRC_FBD ? NotNull(m_factory)->GetFBDCode(program)
                                                                : NotNull(m_factory)->GetLDCode(program);
        for (CPlcObject* network : code->GetNetworks())
            for (CPlcObject* object : static_cast<CPlcFBDNetwork*>(NotNull(network))->GetList(FBDListKind::Instances)) {
                auto* instance = static_cast<CPlcFBDElement*>(NotNull(object));
                // On a block instance GetText gives the type name and GetInstance the instance
                // name, so the type search compares the text. The same call gives the function's
                // name on a call box, which is why only the instance list is walked.
                if (CPlcObject::CompareStrings(instance->GetText(), typeName))
                    m_bank->StoreOccurrence(
                        new CPlcObjectOccurrenceTypeInFBDFunctionBlock(typeName, program, instance, code));
            }
    } else if (program->GetLanguage() == TYSRC_LD2) {
        CPlcLD2Code* code = NotNull(m_factory)->GetLD2Code(program);
        std::vector<CPlcLD2Object*> all;
        for (CPlcLD2Network* network : code->GetNetworks())
            NotNull(network)->GetChildrenRecursive(all);
        // The kind is tested before the cast and the comparison: a function box fills the type
        // name too, but with the name of its function, and a rename of a type must not take it.
        for (CPlcLD2Object* object : all)
            if (object->GetType() == FBDOBJ_FUNCTIONBLOCK &&
                CPlcObject::CompareStrings(static_cast<CPlcLD2ExeObject*>(object)->GetTypeName(), typeName))
                m_bank->StoreOccurrence(new CPlcObjectOccurrenceInLD2Box(typeName, program, object, code,
                                                                         CPlcObjectOccurrenceInLD2Box::Field::Type));
    }
    FindTypeOccurrencesInVariableList(typeName, program->GetVariableList(true));
    // The text is searched only while it is the active form of the declaration. It is then changed
    // in addition to the variable objects, so that the two agree.
    if (program->GetIECDeclaration().GetIECDeclarationActive())
        NotNull(m_text)->FindOccurrencesInProgramDeclaration(typeName, program);
}

void CPlcObjectOccurrenceFinderTypeUtils::FindTypeOccurrencesInVariableList(const std::wstring& typeName,
                                                                            const CPlcObjList& list)
{
    for (CPlcObject* object : list) {
        if (NotNull(object)->GetObjType() != PLCOBJ_VAR)
            Fail("Wrong object type");
        // The parent of this occurrence is the variable, not the POU or struct around it, because
        // Replace sets the base type name on the variable.
        if (CPlcObject::CompareStrings(static_cast<CPlcVar*>(object)->GetType().GetBaseTypeName(), typeName))
            m_bank->StoreOccurrence(new CPlcObjectOccurrenceTypeInVar(typeName, object));
    }
}

// Tells which type a name has inside a body, or null if no such variable is in scope. The order of
// the lookups is the order of hiding: the POU's own variables, then the block and the blocks it
// extends, then the globals. With a null program only the globals are searched. The result points
// into the variable found and lasts no longer than it does.
CPlcType* CPlcObjectOccurrenceFinderTypeUtils::FindTypeForVariable(const std::wstring& name, CPlcProgram* program)
{
    // An SFC action or transition body resolves its names in the SFC program that owns it.
    while (program && program->GetOwner() && program->GetOwner()->GetObjType() == PLCOBJ_PROGRAM)
        program = static_cast<CPlcProgram*>(program->GetOwner());
    // Built after the climb above, so that the bodies of one SFC program share their entries. A
    // miss is kept as null and not looked up again, so a variable added after that would go
    // unnoticed by this object.
    const auto key = std::make_pair(program, name);
    if (auto it = m_cache.find(key); it != m_cache.end())
        return it->second;
    CPlcVar* found = program ? program->FindVariable(name) : nullptr;
    // A method sees the variables of its block and of the blocks that block extends.
    if (!found && program && program->GetObjType() == PLCOBJ_METHOD && program->GetOwner() && m_oo)
        if (CPlcFunctionBlock* owner =
                m_oo->FindTopmostVarFBContainer(name, static_cast<CPlcFunctionBlock*>(program->GetOwner())))
            found = owner->FindVariable(name);
    // Differs from the method case only in the starting point: the block itself instead of the
    // owner.
    if (!found && program && program->GetObjType() == PLCOBJ_FUNCTIONBLOCK && m_oo)
        if (CPlcFunctionBlock* owner = m_oo->FindTopmostVarFBContainer(name, static_cast<CPlcFunctionBlock*>(program)))
            found = owner->FindVariable(name);
    if (!found) {
        for (CPlcObject* object : m_globals) {
            if (NotNull(object)->GetObjType() != PLCOBJ_VAR)
                Fail("Wrong object type");
            if (object->CompareName(name)) {
                // The first global of that name decides, in the order of the list.
                found = static_cast<CPlcVar*>(object);
                break;
            }
        }
    }
    CPlcType* type = found ? &found->GetType() : nullptr;
    m_cache[key] = type;
    return type;
}

// Gives the name of the type on which callText calls a method, or an empty string if the scope
// does not tell. The callers compare it with the names of the owners in their filter. Example: for
// "drive.Start" in a body where drive is declared as Motor, the object is "drive" and the result
// "Motor".
std::wstring CPlcObjectOccurrenceFinderTypeUtils::FindTypeForMethod(CPlcProgram* program, const std::wstring& callText)
{
    const std::wstring object = CPlcObjectOccurrenceFinderUtils::FindObjectOfMethodCall(callText);
    if (CPlcObject::CompareStrings(object, L"THIS")) {
        // In a method, THIS means the block that owns it; in a block's own body it is the block
        // itself.
        if (NotNull(program)->GetObjType() == PLCOBJ_METHOD)
            return NotNull(program->GetOwner())->GetName();
        return program->GetName();
    }
    if (CPlcObject::CompareStrings(object, L"SUPER")) {
        CPlcObject* owner = NotNull(program)->GetOwner();
        // The owner test covers a method, the next one the block's own body. In another POU, such
        // as a function, SUPER has no meaning and the result stays empty.
        if (owner && owner->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
            return static_cast<CPlcFunctionBlock*>(owner)->GetBaseName();
        if (program->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
            return static_cast<CPlcFunctionBlock*>(program)->GetBaseName();
        return {};
    }
    CPlcType* type = FindTypeForVariable(object, program);
    if (!type)
        return {}; // not a variable of this scope: not a call on an instance we rename
    std::wstring name = type->GetBaseTypeName();
    if (name.empty())
        Fail("Name length is 0?");
    // A leading @ or a trailing ^ is cut off, since the filter holds plain type names: "@Motor"
    // and "Motor^" both give "Motor". The test for an empty name has to come first, because front
    // and back are undefined on an empty string.
    if (name.front() == L'@')
        name.erase(0, 1);
    else if (name.back() == L'^')
        name.pop_back();
    return name;
}

// ---- program-body search ----

CPlcObjectOccurrenceFinderProgramUtils::CPlcObjectOccurrenceFinderProgramUtils(
    CPlcModule* module, const CPlcGlobalVars& globals, bool externalRequired, CPlcCodeFactory* factory,
    CPlcObjectOccurrenceBank* bank, CPlcSFCProgramManager* sfc)
    : m_module(NotNull(module)), m_globals(globals), m_externalRequired(externalRequired), m_bank(NotNull(bank)),
      m_factory(NotNull(factory)), m_sfc(NotNull(sfc))
{}

// Second half of the construction: the helpers need one another, so they can be linked only when
// all of them exist. The body searches below depend on both pointers.
void CPlcObjectOccurrenceFinderProgramUtils::Initialize(CPlcObjectOccurrenceFinderTextUtils* text,
                                                        CPlcObjectOccurrenceFinderOOUtils* oo)
{
    m_text = NotNull(text);
    m_oo = NotNull(oo);
}

// Searches the POUs of the list and, by recursion, the methods of its blocks. A block in skip is
// left out together with its methods, since the recursion comes after the test; a single method
// can be skipped as well.
void CPlcObjectOccurrenceFinderProgramUtils::FindOccurrencesInProgramList(const std::wstring& name,
                                                                          const CPlcObjList& list,
                                                                          const ObjectVector& filter,
                                                                          const std::set<CPlcObject*>& skip)
{
    for (CPlcObject* object : list) {
        if (skip.count(NotNull(object)))
            continue;
        FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(object), filter);
        if (object->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
            FindOccurrencesInProgramList(name, static_cast<CPlcFunctionBlock*>(object)->GetMethods(), filter, skip);
    }
}

// Central branch of the body search. The filter names the owners whose member or parameter is
// being renamed; an empty filter stands for a plain name. The occurrences keep a reference to
// name, so it has to live until they are replaced.
void CPlcObjectOccurrenceFinderProgramUtils::FindOccurrencesInProgram(const std::wstring& name, CPlcProgram* program,
                                                                      const ObjectVector& filter)
{
    // A read-only POU yields no occurrences, so a use of the name inside it keeps the old
    // spelling.
    if (NotNull(program)->IsReadOnly())
        return;
    // The switch only refuses a language value unknown to this function. Embedded and external
    // bodies pass it but match no search below, so at most their declaration text is looked at.
    switch (program->GetLanguage()) {
    case TYSRC_IL:
    case TYSRC_ST:
    case TYSRC_EMBEDDED:
    case TYSRC_EXTERNAL:
        break;
    case TYSRC_FBD:
    case TYSRC_LD:
    case TYSRC_LD2:
    case TYSRC_SFC:
        break;
    default:
        Fail("Unknown program type");
    }
    // A method name set in m_text turns this into a search for the formal parameters in calls of
    // that method. The early return matters: declarations are not read in this mode, where a
    // variable may happen to share the parameter's name.
    if (!NotNull(m_text)->GetFormalsOfMethod().empty()) {
        // Formal parameters of method calls: ST and IL statements and the pins of LD2 method boxes.
        if (program->GetLanguage() == TYSRC_IL || program->GetLanguage() == TYSRC_ST)
            FindOccurrencesInTextualProgram(name, program, filter);
        else if (program->GetLanguage() == TYSRC_LD2)
            FindOccurrencesInLD2Program(name, program, filter);
        return;
    }
    if (program->GetIECDeclaration().GetIECDeclarationActive())
        NotNull(m_text)->FindOccurrencesInProgramDeclaration(name, program);
    if (program->GetLanguage() == TYSRC_IL || program->GetLanguage() == TYSRC_ST)
        FindOccurrencesInTextualProgram(name, program, filter);
    else if (program->GetLanguage() == TYSRC_FBD)
        FindOccurrencesInFBDProgram(name, program, filter);
    else if (program->GetLanguage() == TYSRC_LD)
        FindOccurrencesInLDProgram(name, program, filter);
    else if (program->GetLanguage() == TYSRC_LD2)
        FindOccurrencesInLD2Program(name, program, filter);
    else if (program->GetLanguage() == TYSRC_SFC)
        FindOccurrencesInSFCProgram(name, program, filter);
}

void CPlcObjectOccurrenceFinderProgramUtils::FindOccurrencesInSFCProgram(const std::wstring& name, CPlcProgram* program,
                                                                         const ObjectVector& filter)
{
    CPlcSFCParsingResult* result = m_factory->GetSFCCode(program);
    // The result may come without a chart; then only the action and transition bodies below are
    // searched.
    if (CPlcSFCCode* chart = result->GetSFCCode()) {
        for (CPlcObject* object : chart->GetNetworks()) {
            for (CPlcObject* transition : static_cast<CPlcSFCNetwork*>(NotNull(object))->GetTransitions()) {
                auto* tr = static_cast<CPlcSFCTransition*>(NotNull(transition));
                for (const CPlcObjList* pins : {&tr->GetInputs(), &tr->GetOutputs()})
                    for (CPlcObject* pin : *pins)
                        for (auto& condition : static_cast<CPlcSFCPin*>(NotNull(pin))->GetConditions()) {
                            CPlcSFCCondition* c = condition.get();
                            const bool equal = CPlcObject::CompareStrings(c->text, name);
                            // The condition consists of the name alone, so the range is the whole
                            // text: for "ready" it runs from 0 to 4.
                            if (c->variable && equal) {
                                m_bank->StoreOccurrence(new CPlcObjectOccurrenceVarInSFCExpression(
                                    name, program, 0, int(name.size()) - 1, c, result));
                            } else if (c->code && equal) {
                                // Thrown while searching, so this call has not replaced anything
                                // yet; the bank may already hold occurrences from earlier
                                // conditions or POUs.
                                throw CPlcObjectOccurrenceFinderException(
                                    "Refactoring of '" + utils::ToStdString(name) +
                                    "' implies refactoring of an SFC transition, which is currently not supported.");
                            } else if (c->expression) {
                                CParser parser = MakeParser(TextKind::ST);
                                // An expression can contain the name several times. The maker
                                // turns a range into an occurrence tied to this condition. The
                                // bank does not sort such ranges but keeps their storing order,
                                // and replaces them from the last to the first.
                                NotNull(m_text)->FindOccurrencesInText(
                                    name, program, filter, c->text, parser, [&](int first, int last) {
                                        return new CPlcObjectOccurrenceVarInSFCExpression(name, program, first, last, c,
                                                                                          result);
                                    });
                            }
                        }
            }
        }
    }
    for (CPlcObjList* list : {&result->GetActions(), &result->GetTransitions()})
        for (CPlcObject* code : *list) {
            // Each body has a language of its own, so the search starts again from the central
            // branch. The registration lets SerializePrograms write the owning chart later, also
            // when the change was made inside one of its bodies.
            FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(NotNull(code)), filter);
            m_sfc->RegisterProgram(static_cast<CPlcProgram*>(code), program, result);
        }
}

namespace {

// Every object of an LD2 body once, in drawing order (networks, then their objects depth first).
std::vector<CPlcLD2Object*> RetrieveLD2Objects(const CPlcLD2Code& code)
{
    std::vector<CPlcLD2Object*> all, out;
    // The set drops repeats while out keeps the order of the walk. An object taken twice would be
    // stored twice, and its second replacement would meet a text that is already changed.
    std::set<CPlcLD2Object*> seen;
    for (CPlcLD2Network* network : code.GetNetworks())
        NotNull(network)->GetChildrenRecursive(all);
    for (CPlcLD2Object* object : all)
        if (seen.insert(NotNull(object)).second)
            out.push_back(object);
    return out;
}

} // namespace

namespace {

// The method an LD2 method box calls and the call as a text ("inst.Method"): the call in the instance
// field, or the object there and the method as the box's type.
void LD2MethodCall(const CPlcLD2ExeObject& box, std::wstring& method, std::wstring& callText)
{
    // Example: the instance field "drive.Start" gives the method "Start" and the call as it
    // stands; the field "drive" on a box of type "Start" gives the same two results.
    // FindTypeForMethod can therefore treat both forms alike.
    const std::wstring& call = box.GetInstanceName();
    const auto point = call.find(L'.');
    method = point == std::wstring::npos ? box.GetTypeName() : call.substr(point + 1);
    callText = point == std::wstring::npos ? call + L"." + method : call;
}

} // namespace

void CPlcObjectOccurrenceFinderProgramUtils::FindOccurrencesInLD2Program(const std::wstring& name, CPlcProgram* program,
                                                                         const ObjectVector& filter)
{
    using Field = CPlcObjectOccurrenceInLD2Box::Field;
    CPlcLD2Code* code = m_factory->GetLD2Code(program);
    auto store = [&](CPlcObjectOccurrence* occurrence) { m_bank->StoreOccurrence(occurrence); };
    const std::wstring& formalsOf = m_text->GetFormalsOfMethod();
    // In a search for formal parameters only pins can match, as they carry the parameter names.
    // Passing over the rest keeps variables and boxes that share the name out of the bank.
    for (CPlcLD2Object* object : RetrieveLD2Objects(*code)) {
        if (!formalsOf.empty() && object->GetType() != FBDOBJ_PIN)
            continue;
        switch (object->GetType()) {
        case FBDOBJ_FUNCTIONBLOCK:
            // The instance name is a variable of the POU. The type name of the same box belongs to
            // the type search and is not compared here.
            if (CPlcObject::CompareStrings(static_cast<CPlcLD2ExeObject*>(object)->GetInstanceName(), name))
                store(new CPlcObjectOccurrenceInLD2Box(name, program, object, code, Field::Instance));
            break;
        case FBDOBJ_FUNCTION:
            // A function box is known by its function, whose name stands in the type name field;
            // there is no instance to compare.
            if (CPlcObject::CompareStrings(static_cast<CPlcLD2ExeObject*>(object)->GetTypeName(), name))
                store(new CPlcObjectOccurrenceInLD2Box(name, program, object, code, Field::Function));
            break;
        case FBDOBJ_VARIABLE:
        case FBDOBJ_CONTACT:
        case FBDOBJ_COIL:
            // These elements hold a single name, so equality is enough and the range covers all of
            // it. A longer text is an expression and goes through the parser below.
            if (CPlcObject::CompareStrings(static_cast<CPlcLD2Leaf*>(object)->GetName2(), name))
                store(new CPlcObjectOccurrenceVarInLD2Expression(name, program, 0, int(name.size()) - 1, object, code));
            break;
        case FBDOBJ_EXPRESSION: {
            CParser parser = MakeParser(TextKind::ST);
            NotNull(m_text)->FindOccurrencesInText(
                name, program, filter, static_cast<CPlcLD2Leaf*>(object)->GetName2(), parser, [&](int first, int last) {
                    return new CPlcObjectOccurrenceVarInLD2Expression(name, program, first, last, object, code);
                });
            break;
        }
        case FBDOBJ_METHOD: {
            std::wstring method, callText;
            LD2MethodCall(*static_cast<CPlcLD2ExeObject*>(object), method, callText);
            // The name is compared first, which saves the type lookup for boxes that call another
            // method.
            if (!CPlcObject::CompareStrings(method, name))
                break;
            // A method of the same name on an unrelated type must stay as it is, so the called
            // object's type has to be among the owners. Example: a rename of Start in Motor leaves
            // "pump.Start" alone if pump is a Pump. With an empty filter no method box is stored.
            const std::wstring type = NotNull(m_text->GetTypeSearch())->FindTypeForMethod(program, callText);
            for (CPlcObject* owner : filter)
                if (CPlcObject::CompareStrings(type, NotNull(owner)->GetName())) {
                    store(new CPlcObjectOccurrenceInLD2Box(name, program, object, code, Field::MethodCall));
                    // Leaves the owner loop only. One occurrence per box is enough, even if
                    // several owners would match.
                    break;
                }
            break;
        }
        case FBDOBJ_PIN: {
            auto* pin = static_cast<CPlcLD2Pin*>(object);
            if (!CPlcObject::CompareStrings(pin->GetPinName(), name) || filter.empty())
                break; // a pin names a parameter of its box, never a plain variable
            CPlcLD2ExeObject* box = pin->GetOwnerBox();
            // Without its box a pin cannot be assigned to the owner of a parameter.
            if (!box)
                break;
            std::wstring methodType;
            if (!formalsOf.empty()) {
                // For formal parameters the box must call the method in question, and on a type
                // from the filter. Example: renaming the parameter "speed" of Start in Motor takes
                // the pin "speed" of "drive.Start" if drive is a Motor, but not the pin "speed" of
                // "drive.Stop".
                if (box->GetType() != FBDOBJ_METHOD)
                    break;
                std::wstring method, callText;
                LD2MethodCall(*box, method, callText);
                if (!CPlcObject::CompareStrings(method, formalsOf))
                    break;
                methodType = NotNull(m_text->GetTypeSearch())->FindTypeForMethod(program, callText);
            }
            for (CPlcObject* owner : filter) {
                bool match = false;
                // With formals set, the type of the called object decides. Otherwise the box and
                // the owner must be of the same kind before their names are compared, so a struct
                // or a method in the filter matches no pin here.
                if (!formalsOf.empty())
                    match = CPlcObject::CompareStrings(methodType, owner->GetName());
                else if (box->GetType() == FBDOBJ_FUNCTIONBLOCK && owner->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                    match = CPlcObject::CompareStrings(box->GetTypeName(), owner->GetName());
                else if (box->GetType() == FBDOBJ_FUNCTION && owner->GetObjType() == PLCOBJ_FUNCTION)
                    match = CPlcObject::CompareStrings(box->GetTypeName(), owner->GetName());
                if (match) {
                    // Stored once per pin; the loop ends here, as a second matching owner would
                    // add the same pin again.
                    store(new CPlcObjectOccurrenceInLD2Pin(name, program, pin, code));
                    break;
                }
            }
            break;
        }
        default:
            break;
        }
    }
}

void CPlcObjectOccurrenceFinderProgramUtils::FindOccurrencesInFBDProgram(const std::wstring& name, CPlcProgram* program,
                                                                         const ObjectVector& filter)
{
    // The language is tested because the list of callers may grow: the factory call below has to
    // fit the kind of source.
    if (program->GetLanguage() != TYSRC_FBD)
        Fail("Wrong program source code type");
    CPlcFBDCode* code = m_factory->GetFBDCode(program);
    for (CPlcObject* object : code->GetNetworks()) {
        auto* network = static_cast<CPlcFBDNetwork*>(NotNull(object));
        for (CPlcObject* var : network->GetList(FBDListKind::Variables)) {
            auto* element = static_cast<CPlcFBDElement*>(NotNull(var));
            // The text of a variable element is one name, so the range covers it whole. Texts with
            // more than a name are in the expression list and need the parser.
            if (CPlcObject::CompareStrings(element->GetText(), name))
                m_bank->StoreOccurrence(
                    new CPlcObjectOccurrenceVarInFBDExpression(name, program, 0, int(name.size()) - 1, element, code));
        }
        for (CPlcObject* expr : network->GetList(FBDListKind::Expressions)) {
            auto* element = static_cast<CPlcFBDElement*>(NotNull(expr));
            CParser parser = MakeParser(TextKind::ST);
            NotNull(m_text)->FindOccurrencesInText(
                name, program, filter, element->GetText(), parser, [&](int first, int last) {
                    return new CPlcObjectOccurrenceVarInFBDExpression(name, program, first, last, element, code);
                });
        }
        // Calls and instances are matched by the plain name and need no owner. Method boxes follow
        // below, once for each owner in the filter, because they match only on the type of the
        // called object; with an empty filter they are not looked at.
        FindInFBDFunctionList(name, program, code, network->GetList(FBDListKind::Calls), nullptr);
        FindInFBDFunctionList(name, program, code, network->GetList(FBDListKind::Instances), nullptr);
        for (CPlcObject* type : filter) {
            FindInFBDFunctionList(name, program, code, network->GetList(FBDListKind::Methods), NotNull(type));
            // Where a parameter shows up depends on its owner: those of a block are pins of its
            // instance boxes, those of a function are pins of its call boxes.
            if (type->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                FindPinsInFunctionBlock(name, program, type, code, network->GetList(FBDListKind::Instances));
            else if (type->GetObjType() == PLCOBJ_FUNCTION || type->GetObjType() == PLCOBJ_METHOD)
                FindPinsInFunction(name, program, type, code, network->GetList(FBDListKind::Calls));
        }
    }
}

// Stores the boxes of one list that bear the name. What is compared depends on the box: the
// instance for a block, the whole text for a function or operator, the part after the point for a
// method. Only method boxes need a filter, so null is passed for the other lists.
void CPlcObjectOccurrenceFinderProgramUtils::FindInFBDFunctionList(const std::wstring& name, CPlcProgram* program,
                                                                   CPlcFBDCode* code, const CPlcObjList& blocks,
                                                                   CPlcObject* filter)
{
    for (CPlcObject* object : blocks) {
        auto* block = static_cast<CPlcFBDElement*>(NotNull(object));
        int first = 0;
        switch (block->GetType()) {
        case FBDOBJ_FUNCTIONBLOCK:
            // Here continue goes on with the next box, while break leaves the switch and lets the
            // box be stored.
            if (!CPlcObject::CompareStrings(block->GetInstance(), name))
                continue;
            break;
        case FBDOBJ_FUNCTION:
        case FBDOBJ_OPERATOR:
            if (!CPlcObject::CompareStrings(block->GetText(), name))
                continue;
            break;
        case FBDOBJ_METHOD: {
            const std::wstring& text = block->GetText();
            const auto point = text.find(L'.');
            if (point == std::wstring::npos)
                Fail("Expected '.' in expression");
            NotNull(filter);
            // The call's object must be an instance of the filter type, and the text after the point the name.
            if (!CPlcObject::CompareStrings(text.substr(point + 1), name) ||
                !CPlcObject::CompareStrings(NotNull(m_text->GetTypeSearch())->FindTypeForMethod(program, text),
                                            filter->GetName()))
                continue;
            // Only the part after the point is replaced. Example: in "drive.Start" the point is at
            // 5, so the range of "Start" runs from 6 to 6 + 5 - 1 = 10 and "drive." stays.
            first = int(point) + 1;
            break;
        }
        default:
            Fail("Wrong Function Block Diagram element type");
        }
        // A method box ends here. The pin test further down compares a pin with the whole text of
        // the box, which for a method includes the object before the point.
        if (block->GetType() == FBDOBJ_METHOD) {
            m_bank->StoreOccurrence(new CPlcObjectOccurrenceVarInFBDExpression(
                name, program, first, first + int(name.size()) - 1, block, code));
            continue;
        }
        // For a block the range belongs to the instance name, for a function or operator to the
        // text. Both are the bare name, so it starts at 0.
        m_bank->StoreOccurrence(
            new CPlcObjectOccurrenceVarInFBDExpression(name, program, 0, int(name.size()) - 1, block, code));
        // A call's result pin carries the function's name.
        if (block->GetType() != FBDOBJ_FUNCTIONBLOCK)
            for (CPlcObject* pin : block->GetOutputs())
                if (static_cast<CPlcFBDPin*>(pin)->GetKind() == 1 &&
                    static_cast<CPlcFBDPin*>(pin)->GetPinName() == block->GetText())
                    m_bank->StoreOccurrence(
                        new CPlcObjectOccurrenceInFBDPin(name, program, static_cast<CPlcFBDPin*>(pin), code, false));
    }
}

// Compares nothing but pin names. The callers have already made sure that the box belongs to the
// owner of the parameter; without that, equal pin names of other boxes would be taken too.
void CPlcObjectOccurrenceFinderProgramUtils::FindInPinList(const std::wstring& name, CPlcProgram* program,
                                                           CPlcFBDCode* code, const CPlcObjList& pins)
{
    for (CPlcObject* object : pins) {
        auto* pin = static_cast<CPlcFBDPin*>(NotNull(object));
        if (CPlcObject::CompareStrings(pin->GetPinName(), name))
            m_bank->StoreOccurrence(new CPlcObjectOccurrenceInFBDPin(name, program, pin, code, false));
    }
}

void CPlcObjectOccurrenceFinderProgramUtils::FindPinsInFunctionBlock(const std::wstring& name, CPlcProgram* program,
                                                                     CPlcObject* block, CPlcFBDCode* code,
                                                                     const CPlcObjList& instances)
{
    for (CPlcObject* object : instances) {
        auto* instance = static_cast<CPlcFBDElement*>(NotNull(object));
        // The text is the type name here, so each instance of the block matches, whatever its
        // instance name. Inputs and outputs are then both searched, as the renamed parameter can
        // be either.
        if (!CPlcObject::CompareStrings(instance->GetText(), block->GetName()))
            continue;
        FindInPinList(name, program, code, instance->GetInputs());
        FindInPinList(name, program, code, instance->GetOutputs());
    }
}

void CPlcObjectOccurrenceFinderProgramUtils::FindPinsInFunction(const std::wstring& name, CPlcProgram* program,
                                                                CPlcObject* function, CPlcFBDCode* code,
                                                                const CPlcObjList& calls)
{
    for (CPlcObject* object : calls) {
        auto* call = static_cast<CPlcFBDElement*>(NotNull(object));
        // The inputs are the pins searched for a call. Its result pin bears the name of the
        // function and is stored along with the box when the function itself is renamed in an FBD
        // body.
        if (CPlcObject::CompareStrings(call->GetText(), function->GetName()))
            FindInPinList(name, program, code, call->GetInputs());
    }
}

void CPlcObjectOccurrenceFinderProgramUtils::FindOccurrencesInLDProgram(const std::wstring& name, CPlcProgram* program,
                                                                        const ObjectVector& filter)
{
    if (program->GetLanguage() != TYSRC_LD)
        Fail("Wrong program source code type");
    // An LD body comes in the same classes as an FBD body, which is why both can use the same pin
    // searches.
    CPlcFBDCode* code = m_factory->GetLDCode(program);
    for (CPlcObject* object : code->GetNetworks()) {
        auto* network = static_cast<CPlcFBDNetwork*>(NotNull(object));
        // An element in these lists matches only if its whole text is the name, so no parser is
        // needed and the occurrence carries no range.
        for (FBDListKind kind : {FBDListKind::Coils, FBDListKind::Contacts, FBDListKind::Calls})
            for (CPlcObject* entry : network->GetList(kind)) {
                auto* element = static_cast<CPlcFBDElement*>(NotNull(entry));
                if (CPlcObject::CompareStrings(element->GetText(), name))
                    m_bank->StoreOccurrence(new CPlcObjectOccurrenceInFBD(name, program, element, code));
            }
        // A block instance: its instance name is a variable of the POU.
        for (CPlcObject* entry : network->GetList(FBDListKind::Instances)) {
            auto* element = static_cast<CPlcFBDElement*>(NotNull(entry));
            // Compares the instance, not the text: the text is the type name, which
            // FindTypeOccurrencesInProgram handles.
            if (CPlcObject::CompareStrings(element->GetInstance(), name))
                m_bank->StoreOccurrence(
                    new CPlcObjectOccurrenceVarInFBDExpression(name, program, 0, int(name.size()) - 1, element, code));
        }
        // Pins are searched only for a known owner. An owner of another kind, such as a struct,
        // has no pins of its own and is passed over.
        for (CPlcObject* type : filter) {
            if (NotNull(type)->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                FindPinsInFunctionBlock(name, program, type, code, network->GetList(FBDListKind::Instances));
            else if (type->GetObjType() == PLCOBJ_FUNCTION)
                FindPinsInFunction(name, program, type, code, network->GetList(FBDListKind::Calls));
        }
    }
}

void CPlcObjectOccurrenceFinderProgramUtils::FindOccurrencesInTextualProgram(const std::wstring& name,
                                                                             CPlcProgram* program,
                                                                             const ObjectVector& filter)
{
    // IL and ST differ in syntax, so the parser must fit the body. The callers let only these two
    // languages through.
    CParser parser = MakeParser(program->GetLanguage() == TYSRC_IL ? TextKind::IL : TextKind::ST);
    // The maker works by reference, and the occurrence it makes goes on holding the reference to
    // name. That must be a string that lives until the replacement, not a temporary.
    const OccurrenceMaker maker = [&](int first, int last) {
        return new CPlcObjectOccurrenceVarInTextualProgram(name, program, first, last);
    };
    NotNull(m_text)->FindOccurrencesInText(name, program, filter, program->GetSourceText(), parser, maker);
}

// Unlike FindOccurrencesInProgramList, this does not walk the methods: for a block,
// FindNonLocalVarOccurrencesInFunctionBlock does so, since each method needs its own test for a
// local that hides the name.
void CPlcObjectOccurrenceFinderProgramUtils::FindNonLocalVarOccurrencesInProgramList(const std::wstring& name,
                                                                                     const CPlcObjList& list,
                                                                                     CPlcObject* filter,
                                                                                     const std::set<CPlcObject*>& skip)
{
    for (CPlcObject* object : list)
        if (!skip.count(NotNull(object)))
            FindNonLocalVarOccurrencesInProgram(name, static_cast<CPlcProgram*>(object), filter);
}

void CPlcObjectOccurrenceFinderProgramUtils::FindNonLocalVarOccurrencesInProgram(const std::wstring& name,
                                                                                 CPlcProgram* program,
                                                                                 CPlcObject* filter)
{
    // A block cannot use the simple test below, because inherited variables, external declarations
    // and the scopes of its methods all count as well.
    if (NotNull(program)->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
        FindNonLocalVarOccurrencesInFunctionBlock(name, static_cast<CPlcFunctionBlock*>(program), filter);
        return;
    }
    // A local of the same name hides a global; a member name (filter set) is not hidden by locals.
    if (!filter && program->FindVariable(name))
        return;
    // Holds one owner or none. None tells the body search that the name is a plain one, so pins
    // and method boxes are left out.
    ObjectVector list;
    if (filter)
        list.push_back(filter);
    FindOccurrencesInProgram(name, program, list);
}

// First decides whether the block can see the global at all, then searches its body and its
// methods. With a filter the name is a member of another type and not a plain name, so the tests
// for hiding are left out.
void CPlcObjectOccurrenceFinderProgramUtils::FindNonLocalVarOccurrencesInFunctionBlock(const std::wstring& name,
                                                                                       CPlcFunctionBlock* block,
                                                                                       CPlcObject* filter)
{
    NotNull(block);
    if (!filter) {
        // An external declaration makes the name mean the global inside this block, so the
        // declaration is stored and the search goes on. Renaming the uses without it would leave
        // them undeclared.
        if (CPlcVar* external = CPlcObjectOccurrenceFinderUtils::IsExternalVar(name, *block)) {
            m_bank->StoreOccurrence(new CPlcObjectOccurrenceExternalVar(name, block, external));
        } else {
            // The block's own or inherited variable of that name hides the global; with external
            // declarations required, a block without one cannot use the global at all.
            if (NotNull(m_oo)->FindTopmostVarFBContainer(name, block) || m_externalRequired)
                return;
        }
    }
    ObjectVector list;
    if (filter)
        list.push_back(filter);
    FindOccurrencesInProgram(name, block, list);
    for (CPlcObject* method : block->GetMethods()) {
        // A local of that name hides the global in this one method only, so the loop goes on with
        // the others.
        if (!filter && static_cast<CPlcProgram*>(NotNull(method))->FindVariable(name))
            continue;
        FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(method), list);
    }
}

// ---- the finder ----

CPlcObjectOccurrenceFinder::CPlcObjectOccurrenceFinder(CPlcModule* module, const CPlcGlobalVars& globals,
                                                       bool externalRequired, CPlcCodeFactory* factory,
                                                       CPlcObjectOccurrenceBank* bank, CPlcSFCProgramManager* sfc)
    : m_module(NotNull(module)), m_globals(globals), m_bank(NotNull(bank)), m_oo(module, bank), m_text(module, bank),
      m_types(module, globals, bank), m_programs(module, globals, externalRequired, factory, bank, sfc)
{
    // The helpers are members that hold pointers to one another, so they are linked only here,
    // when all of them exist. The type search gets the code factory and the SFC manager in a call
    // of its own and needs them for graph bodies. The pointers lead into this very object; a copy
    // of the finder would go on using the helpers of the original.
    m_oo.Initialize(&m_programs);
    m_text.Initialize(&m_types);
    m_types.Initialize(&m_text, &m_oo);
    m_types.SetCodeFactory(factory, sfc);
    m_programs.Initialize(&m_text, &m_oo);
}

// An unsupported kind throws instead of returning with nothing stored, which would look like a
// name without uses. The other visits that only call Fail behave alike.
void CPlcObjectOccurrenceFinder::Visit(CPlcVarGroup*)
{
    Fail("Refactoring of var group is not supported yet");
}

// An enum counts as a type name here and is looked up in declarations and block boxes. Subranges,
// structs and type definitions are handled the same way.
void CPlcObjectOccurrenceFinder::Visit(CPlcEnum* object)
{
    m_types.FindTypeOccurrences(object->GetName());
}

void CPlcObjectOccurrenceFinder::Visit(CPlcType*)
{
    Fail("Refactoring of type not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcTask*)
{
    Fail("Refactoring of task not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcSubrange* object)
{
    m_types.FindTypeOccurrences(object->GetName());
}

void CPlcObjectOccurrenceFinder::Visit(CPlcStruct* object)
{
    m_types.FindTypeOccurrences(object->GetName());
}

void CPlcObjectOccurrenceFinder::Visit(CPlcTypeDef* object)
{
    m_types.FindTypeOccurrences(object->GetName());
}

// Besides variables and boxes, blocks that extend this one name it as their base. The type search
// does not read those names, so a second search is needed.
void CPlcObjectOccurrenceFinder::Visit(CPlcFunctionBlock* block)
{
    m_types.FindTypeOccurrences(block->GetName());
    m_oo.FindFBParentOccurrences(block->GetName());
}

// An interface is named by derived interfaces and implementing blocks as well as by variables
// declared with it, hence the two searches.
void CPlcObjectOccurrenceFinder::Visit(CPlcInterface* itf)
{
    m_oo.FindInterfaceOccurrences(itf->GetName());
    m_types.FindTypeOccurrences(itf->GetName());
}

void CPlcObjectOccurrenceFinder::Visit(CPlcFunction* function)
{
    // A function is called by its plain name, so the filter stays empty. The lists include the
    // function itself, whose body sets its result through the same name.
    const std::wstring& name = function->GetName();
    for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
        m_programs.FindOccurrencesInProgramList(name, *list, {});
    // The result variable has to follow the function's name. The constructor throws if the two
    // names differ or there is no result, so such a function is refused after the bodies have been
    // searched.
    m_bank->StoreOccurrence(new CPlcObjectOccurrenceInFunctionResult(name, function));
}

void CPlcObjectOccurrenceFinder::Visit(CPlcMethod* method)
{
    // The cast relies on a method being owned by a function block. Renaming this method alone
    // would cut it off from its overrides and prototypes, so the interfaces and blocks that share
    // it are collected first, and the occurrences are then searched for the whole group.
    auto* owner = static_cast<CPlcFunctionBlock*>(NotNull(method->GetOwner()));
    ObjectVector interfaces, blocks;
    m_oo.CollectMethodImplementers(method->GetName(), owner, interfaces, blocks);
    m_oo.FindMethodOccurrences(method->GetName(), interfaces, blocks);
}

void CPlcObjectOccurrenceFinder::Visit(CPlcMethodPrototype* prototype)
{
    // Same course as for a method, but starting from an interface, which is the owner of a
    // prototype.
    auto* owner = static_cast<CPlcInterface*>(NotNull(prototype->GetOwner()));
    ObjectVector interfaces, blocks;
    m_oo.CollectMethodPrototypeImplementers(prototype->GetName(), owner, interfaces, blocks);
    m_oo.FindMethodOccurrences(prototype->GetName(), interfaces, blocks);
}

void CPlcObjectOccurrenceFinder::Visit(CPlcMacro* macro)
{
    // A macro is used by its plain name inside bodies. Only these uses are stored; there is no
    // occurrence for the macro object itself.
    const std::wstring& name = macro->GetName();
    for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
        m_programs.FindOccurrencesInProgramList(name, *list, {});
}

void CPlcObjectOccurrenceFinder::Visit(CPlcProgram* program)
{
    // The casts select the overload for the real kind. Without them the call would resolve to this
    // same overload and never end.
    if (program->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        Visit(static_cast<CPlcFunctionBlock*>(program));
    else if (program->GetObjType() == PLCOBJ_FUNCTION)
        Visit(static_cast<CPlcFunction*>(program));
    else
        Fail("Refactoring of programs not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcOprRef*)
{
    Fail("Refactoring of oprref not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcOperator*)
{
    Fail("Refactoring of operator not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcLabel*)
{
    Fail("Refactoring of label not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcInstr*)
{
    Fail("Refactoring of instr not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcIndexRef*)
{
    Fail("Refactoring of indexref not supported yet");
}

void CPlcObjectOccurrenceFinder::Visit(CPlcVar* var)
{
    const std::wstring& name = var->GetName();
    // The owner decides how far the name reaches: a program's variable is searched in that program
    // alone, while globals, members and parameters can be used from other POUs too.
    CPlcObject* owner = var->GetOwner();
    if (!owner) {
        // A variable without an owner is a global. Each POU is searched unless it hides the name,
        // and the declaration texts of the groups follow, since they name the variable as well.
        for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
            m_programs.FindNonLocalVarOccurrencesInProgramList(name, *list, nullptr);
        for (CPlcObject* group : m_globals.GetVarGroups())
            m_text.FindOccurrencesInVarGroupDeclaration(name, static_cast<CPlcVarGroup*>(NotNull(group)));
        return;
    }
    switch (owner->GetObjType()) {
    case PLCOBJ_PROGRAM:
        m_programs.FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(owner), {});
        break;
    case PLCOBJ_FUNCTIONBLOCK:
        VisitFunctionBlockVar(var, static_cast<CPlcFunctionBlock*>(owner));
        break;
    case PLCOBJ_FUNCTION:
        VisitFunctionVar(var, static_cast<CPlcProgram*>(owner));
        break;
    case PLCOBJ_STRUCT:
        // The struct goes along as the filter. The name is then a member, which locals of the same
        // name do not hide.
        for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
            m_programs.FindNonLocalVarOccurrencesInProgramList(name, *list, owner);
        break;
    case PLCOBJ_METHOD:
        VisitMethodVar(var, owner);
        break;
    case PLCOBJ_METHODPROTO:
        VisitPrototypeVar(var, owner);
        break;
    default:
        Fail("Refactoring of this case not supported yet");
    }
}

// The empty filter means the plain name, which is how a block and its methods refer to the block's
// own variables.
void CPlcObjectOccurrenceFinder::SearchPouAndMethods(const std::wstring& name, CPlcProgram* pou)
{
    m_programs.FindOccurrencesInProgram(name, pou, {});
    if (pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        for (CPlcObject* method : static_cast<CPlcFunctionBlock*>(pou)->GetMethods())
            m_programs.FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(NotNull(method)), {});
}

void CPlcObjectOccurrenceFinder::VisitFunctionBlockVar(CPlcVar* var, CPlcFunctionBlock* block)
{
    const std::wstring& name = var->GetName();
    ObjectVector children;
    // Children inherit the variable and use it by its plain name, so they are needed whether or
    // not it belongs to the block's interface.
    m_oo.CollectFBChildren(block->GetName(), children);
    if (CPlcObjectOccurrenceFinderUtils::IsFunctionBlockInterfaceVariable(name, *block)) {
        // Instance uses (inst.in, inst(in := x)) in programs, functions and the bodies of other blocks; the
        // bodies of the block itself and of its children are searched below as plain names.
        std::set<CPlcObject*> own(children.begin(), children.end());
        own.insert(block);
        // An instance can be declared with the block or with a child, and a pass takes one owner
        // as its filter. Example: for "speed" of Motor with the child Servo, the first pass takes
        // Servo and the second Motor, so that "m.speed" counts with m declared as either.
        ObjectVector types = children;
        types.push_back(block);
        for (CPlcObject* type : types)
            for (CPlcObjList* list :
                 {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
                m_programs.FindNonLocalVarOccurrencesInProgramList(name, *list, type, own);
    }
    for (CPlcObject* child : children)
        SearchPouAndMethods(name, static_cast<CPlcProgram*>(child));
    SearchPouAndMethods(name, block);
}

void CPlcObjectOccurrenceFinder::VisitFunctionVar(CPlcVar* var, CPlcProgram* function)
{
    const std::wstring& name = var->GetName();
    // The function is in the skip set because the last line searches its body anyway; searching it
    // in both places would store the same ranges twice.
    if (CPlcObjectOccurrenceFinderUtils::IsFunctionInterfaceVariable(name, *static_cast<CPlcFunction*>(function)))
        for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
            m_programs.FindNonLocalVarOccurrencesInProgramList(name, *list, nullptr, {function});
    m_programs.FindOccurrencesInProgram(name, function, {});
}

void CPlcObjectOccurrenceFinder::VisitMethodVar(CPlcVar* var, CPlcObject* method)
{
    auto* owner = static_cast<CPlcFunctionBlock*>(NotNull(method->GetOwner()));
    const std::wstring& name = var->GetName();
    ObjectVector interfaces, blocks;
    m_oo.CollectMethodImplementers(method->GetName(), owner, interfaces, blocks);
    for (CPlcObject* block : blocks)
        for (CPlcObject* other : static_cast<CPlcFunctionBlock*>(block)->GetMethods())
            if (other != method && other->CompareName(method->GetName())) {
                m_programs.FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(other), {});
                m_oo.FindOccurrencesInMethodInputVariables(name, other);
            }
    // A prototype has no body, so its declared input variable is all there is to rename.
    for (CPlcObject* itf : interfaces)
        for (CPlcObject* prototype : static_cast<CPlcInterface*>(itf)->GetPrototypes())
            if (prototype->CompareName(method->GetName()))
                m_oo.FindOccurrencesInMethodInputVariables(name, prototype);
    // Only the uses in the body are stored. The renamed variable itself gets no occurrence here.
    m_programs.FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(method), {});
    // Callers name the parameter too, as in drive.Start(speed := 5), and they can sit in any POU,
    // so this step goes over the whole module.
    FindFormalsInMethodCalls(name, method->GetName(), interfaces, blocks);
}

void CPlcObjectOccurrenceFinder::FindFormalsInMethodCalls(const std::wstring& name, const std::wstring& method,
                                                          ObjectVector interfaces, ObjectVector blocks)
{
    ObjectVector filter = std::move(interfaces);
    filter.insert(filter.end(), blocks.begin(), blocks.end());
    // Sorting brings repeated owners together so that unique can drop them. The order goes by
    // address and has no further meaning.
    std::sort(filter.begin(), filter.end());
    filter.erase(std::unique(filter.begin(), filter.end()), filter.end());
    // This state in m_text switches the body searches to formal parameters. It has to be cleared
    // on both ways out: if it stayed set after an exception, the next search through this finder
    // would look only at call parameters and miss the plain uses.
    m_text.SetFormalsOfMethod(method);
    try {
        for (CPlcObjList* list : {&m_module->GetPrograms(), &m_module->GetFunctionBlocks(), &m_module->GetFunctions()})
            m_programs.FindOccurrencesInProgramList(name, *list, filter);
    } catch (...) {
        m_text.SetFormalsOfMethod({});
        throw;
    }
    m_text.SetFormalsOfMethod({});
}

void CPlcObjectOccurrenceFinder::VisitPrototypeVar(CPlcVar* var, CPlcObject* prototype)
{
    auto* owner = static_cast<CPlcInterface*>(NotNull(prototype->GetOwner()));
    const std::wstring& name = var->GetName();
    ObjectVector interfaces, blocks;
    m_oo.CollectMethodPrototypeImplementers(prototype->GetName(), owner, interfaces, blocks);
    std::set<CPlcObject*> done;
    for (CPlcObject* block : blocks) {
        // If a block is listed twice, a second pass would store the same ranges again, and their
        // replacement would meet a text that is already changed.
        if (!done.insert(block).second)
            continue;
        for (CPlcObject* method : static_cast<CPlcFunctionBlock*>(block)->GetMethods())
            if (method->CompareName(prototype->GetName())) {
                // Each implementation gets both steps: the uses in its body and its own
                // declaration of the parameter. With only one of them done, body and declaration
                // would no longer agree.
                m_programs.FindOccurrencesInProgram(name, static_cast<CPlcProgram*>(method), {});
                m_oo.FindOccurrencesInMethodInputVariables(name, method);
            }
    }
    // The other prototypes of the same method (derived and base interfaces) keep their parameters in step.
    for (CPlcObject* itf : interfaces)
        for (CPlcObject* other : static_cast<CPlcInterface*>(itf)->GetPrototypes())
            if (other != prototype && other->CompareName(prototype->GetName()))
                m_oo.FindOccurrencesInMethodInputVariables(name, other);
    // The interfaces go into the filter together with the blocks, because a call can be made on a
    // variable declared with the interface as well as on an instance of a block that implements
    // it.
    FindFormalsInMethodCalls(name, prototype->GetName(), interfaces, blocks);
}

} // namespace prj
