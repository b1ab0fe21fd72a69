/*
 * Takes the modules of one build from loaded declarations to compiled bodies. Execute creates a
 * Pass and runs it: the modules are put in order, lookup tables of types, constants and
 * enumeration elements are filled, declarations are checked, aliases are replaced by their base
 * types, initial values are read from files, and then the bodies are compiled. The order matters,
 * because the checks search the tables and the body compilers rely on resolved aliases. Errors do
 * not end the pass early; they are counted and decide the final answer. Graphic languages are
 * compiled by functions from a process-wide registry, which a mutex guards.
 */
#include "QeTranslator/preproc/PlcModulePreprocessor.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>

#include <fmt/printf.h>
#include <fmt/xchar.h>

#include "QeSyntax/SourceRef.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcTypeDef.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/st/StCompiler.h"

namespace {

// A PPERR number is reported with the letter P and ERR_RESERVED_KEYWORD with C; letter and number
// go to AddError together.
enum : int {
    PPERR_NO_GRAPHIC_COMPILER = 1,
    PPERR_EXTERNAL_SOURCE = 2,
    PPERR_OBJECT_ORIENTED = 3,
    PPERR_EXTERNAL_UNBOUND = 4,
    PPERR_OPERATOR_NAME = 5,
    ERR_RESERVED_KEYWORD = 9,
};

// A function-local static is built on first use, so a registration made during static
// initialization of another source finds the mutex ready.
std::mutex& RegistryLock()
{
    static std::mutex lock;
    return lock;
}

// Whoever touches the map must hold RegistryLock for the whole access, iterators included.
std::map<int, CPlcModulePreprocessor::BodyCompiler>& Registry()
{
    static std::map<int, CPlcModulePreprocessor::BodyCompiler> compilers;
    return compilers;
}

// Used for the message about a language that has no registered compiler; a language not listed
// gives "?".
const wchar_t* LanguageName(int language)
{
    switch (language) {
    case TYSRC_FBD:
        return L"FBD";
    case TYSRC_LD:
        return L"LD";
    case TYSRC_SFC:
        return L"SFC";
    case TYSRC_LD2:
        return L"LD2";
    default:
        return L"?";
    }
}

using Clock = std::chrono::steady_clock;

// Fractional milliseconds on the steady clock, so a change of the system time cannot make a
// duration negative.
double MsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Names are keys under the project's case rule.
std::wstring Key(const std::wstring& name)
{
    // With case sensitivity off, "Motor" and "MOTOR" both become "MOTOR". The pass's name tables
    // are filled and searched through this function; a raw name on either side would not match.
    if (CPlcObject::GetCaseSensitivity())
        return name;
    std::wstring upper = name;
    for (wchar_t& c : upper)
        c = std::towupper(c);
    return upper;
}

} // namespace

// A second registration for a language replaces the first, and an empty function removes the
// entry.
void CPlcModulePreprocessor::RegisterBodyCompiler(int language, BodyCompiler compiler)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    if (compiler)
        Registry()[language] = std::move(compiler);
    else
        Registry().erase(language);
}

// Answers a copy, so the caller can run the compiler after the lock is released and even after it
// was unregistered. An empty function means that none is registered.
CPlcModulePreprocessor::BodyCompiler CPlcModulePreprocessor::FindBodyCompiler(int language)
{
    std::lock_guard<std::mutex> guard(RegistryLock());
    auto it = Registry().find(language);
    return it == Registry().end() ? BodyCompiler() : it->second;
}

namespace {
// Per thread, so builds running in parallel on different threads each see their own environment.
thread_local const CPlcModulePreprocessorEnv* t_currentEnv = nullptr;
} // namespace

// Meant for code called from within Execute, such as a body compiler, whose parameters carry no
// environment. The pointer must not be kept after that Execute returns.
const CPlcModulePreprocessorEnv* CPlcModulePreprocessor::CurrentEnv()
{
    return t_currentEnv;
}

// Nothing is checked before Execute. With a null module Execute answers false; with a null error
// list the pass's own errors are still counted but not described.
CPlcModulePreprocessor::CPlcModulePreprocessor(CPlcModule* module, CPlcErrors* errors,
                                               const CPlcModulePreprocessorEnv& env)
    : m_module(module), m_errors(errors), m_env(env)
{}

// The working state of one Execute. The tables hold plain pointers into the modules, so
// declarations must not be removed while the pass lives.
class CPlcModulePreprocessor::Pass {
public:
    Pass(CPlcModulePreprocessor& owner) : m_owner(owner), m_errors(owner.m_errors) {}

    // True only when nothing failed here and the error list, if there is one, did not grow since
    // Begin.
    bool Run()
    {
        CPlcModule* main = m_owner.m_module;
        // The main module is in the list from the start, so a size of 1 below means that no target
        // has been found yet.
        std::vector<CPlcModule*> project{main}, libraries, auxiliaries;
        for (CPlcModule* m : main->GetForcedAllocations()) {
            if (m == main || !m)
                continue;
            // Libraries are sorted out first, so one listed ahead of the target is not taken for
            // it. Main, Lib, T, Aux gives the project {Main, T}, the library Lib and the auxiliary
            // Aux; a later module named TGT would still join the project.
            if (m->IsLibrary())
                libraries.push_back(m);
            else if (m->GetName() == L"TGT" || project.size() == 1)
                project.push_back(m); // the target is allocated right after the main module
            else
                auxiliaries.push_back(m);
        }
        // This order is also the precedence: the tables keep the first entry for a name and
        // FindGlobal answers the first hit, so the project wins over libraries and these over
        // auxiliaries. A duplicate is reported on the later module.
        m_all = project;
        m_all.insert(m_all.end(), libraries.begin(), libraries.end());
        m_all.insert(m_all.end(), auxiliaries.begin(), auxiliaries.end());

        auto start = Clock::now();
        // Done before any lookup, so that the names stored in the modules agree with the
        // upper-case form Key produces.
        if (!CPlcObject::GetCaseSensitivity())
            for (CPlcModule* m : m_all)
                m->MakeUpper();
        // The tables cover every module before the first one is checked, because a declaration may
        // name a type from a module later in the order.
        CollectTypes();
        for (CPlcModule* m : m_all)
            CheckDeclarations(*m);
        // Runs on the types as declared. ResolveAliases rewrites the types of structure members,
        // after which a type definition on a cycle would no longer appear as a step of it.
        CheckCycles();
        for (CPlcModule* m : m_all)
            ResolveAliases(*m);
        // Follows the alias step for two reasons: a variable can inherit its file reference from
        // an alias, and the element size is known only from the base type. Without a project
        // folder no file is read.
        if (!m_owner.m_env.projectFolder.empty())
            for (CPlcModule* m : m_all)
                ReadInitFiles(*m);
        // This timer covers all the work before the bodies: upper-casing, checks, aliases and
        // files.
        m_owner.m_timers[PPT_STREAM] += MsSince(start);

        // Bodies are compiled even when declarations failed, so one run can report both kinds of
        // errors.
        Progress(m_owner.m_env.textProject);
        for (CPlcModule* m : project)
            CompileBodies(*m);
        Progress(m_owner.m_env.textLibraries);
        for (CPlcModule* m : libraries)
            CompileBodies(*m);
        Progress(m_owner.m_env.textAuxiliary);
        for (CPlcModule* m : auxiliaries)
            CompileBodies(*m);
        Progress(m_owner.m_env.textDone);
        // Both tests are needed: a compiler may add an error and still answer true, and without an
        // error list only the failure count tells.
        return m_failed == 0 && (!m_errors || m_errors->NumErrors() == m_errorsBefore);
    }

    // Call before Run. Errors already in the list are remembered here, so they do not make this
    // pass fail.
    void Begin() { m_errorsBefore = m_errors ? m_errors->NumErrors() : 0; }

private:
    void Progress(const std::wstring& text)
    {
        if (m_owner.m_env.progress)
            m_owner.m_env.progress(text);
    }

    // A message about a declaration: at the line of the file where it stands (a variable's, else the
    // object's header), or at line when one is given.
    void Error(int number, wchar_t letter, CPlcModule& module, CPlcObject* object, const std::wstring& text,
               int line = 0)
    {
        // Counted before the test for a list, so the pass also fails when there is nowhere to put
        // the message.
        ++m_failed;
        if (!m_errors)
            return;
        CSourceRef ref;
        // A module without a file name is identified by its own name.
        ref.SetSourceName(module.GetFileName().empty() ? module.GetName() : module.GetFileName());
        ref.SetObject(object);
        // A line passed by the caller wins over the object's own. An unbound external, for
        // example, is reported for its POU but at the line of the variable.
        if (line == 0 && object)
            line = object->IsKindOf(PLCOBJ_VAR | PLCOBJ_TYPEDEF) ? static_cast<CPlcVar*>(object)->GetDeclLine()
                                                                 : object->GetHeaderLine();
        ref.SetLine(line);
        // A file line, not a line within a POU's body.
        ref.SetDeclText(true);
        m_errors->AddError(number, letter, &ref, text);
    }

    // ---- declarations ----

    void CollectTypes()
    {
        // Function blocks count as types here because a block instance names its block as its
        // type. When two modules declare the same name, emplace keeps the one from the earlier
        // module.
        for (CPlcModule* m : m_all) {
            for (CPlcObjList* list : {&m->GetStructs(), &m->GetFunctionBlocks(), &m->GetEnums(), &m->GetSubranges(),
                                      &m->GetTypeDefs(), &m->GetInterfaces()})
                for (CPlcObject* o : *list)
                    m_types.emplace(Key(o->GetName()), o);
            // Only constants are collected, so the name of an ordinary global variable is not
            // accepted as an initial value.
            for (CPlcObject* o : m->GetGlobalVars())
                if (static_cast<CPlcVar*>(o)->IsConstant())
                    m_constants.emplace(Key(o->GetName()), o);
            for (CPlcObject* o : m->GetEnums()) {
                auto* e = static_cast<CPlcEnum*>(o);
                for (std::size_t i = 0; i < e->GetElemCount(); ++i)
                    m_enumElements.emplace(Key(e->GetElement(i)->GetName()), e);
            }
        }
    }

    // An initial value that is a name: an enumeration element ("Type#Element" or bare) or a constant.
    bool KnownConstant(const std::wstring& text) const
    {
        // "Color#Red" is looked up as "Red"; a text without '#' is taken from position 0, that is,
        // whole.
        std::wstring name = text.substr(text.find(L'#') == std::wstring::npos ? 0 : text.find(L'#') + 1);
        return m_enumElements.count(Key(name)) || m_constants.count(Key(name));
    }

    // Null when no module declares the name; callers must test the result before using it.
    CPlcObject* FindType(const std::wstring& name) const
    {
        auto it = m_types.find(Key(name));
        return it == m_types.end() ? nullptr : it->second;
    }

    // A name declared in an earlier module of the build (cross-module duplicates).
    void CheckUnique(std::map<std::wstring, CPlcModule*>& seen, CPlcModule& module, CPlcObject* object, int number)
    {
        // The map keeps the first module that declared the name, and later modules are compared
        // with that one. The message reads like "Valve (LibA)", where LibA is the first module. A
        // repeat within one module is not reported here.
        auto [it, added] = seen.emplace(Key(object->GetName()), &module);
        if (!added && it->second != &module)
            Error(number, L'C', module, object, object->GetName() + L" (" + it->second->GetName() + L")");
    }

    // Called once per module in the order of m_all; the maps passed to CheckUnique carry the names
    // of the earlier modules from call to call.
    void CheckDeclarations(CPlcModule& module)
    {
        for (CPlcObject* o : module.GetGlobalVars()) {
            CheckUnique(m_globals, module, o, 4102);
            auto* var = static_cast<CPlcVar*>(o);
            CheckVariable(module, var, var->GetName());
            // The elements of all modules are already in the table, so a clash is found whichever
            // module comes first.
            if (m_enumElements.count(Key(var->GetName())))
                Error(8200, L'G', module, var, var->GetName());
        }
        for (CPlcObject* o : module.GetVarList())
            CheckVariable(module, static_cast<CPlcVar*>(o), o->GetName());
        for (CPlcObjList* list : {&module.GetFunctions(), &module.GetFunctionBlocks(), &module.GetPrograms()})
            for (CPlcObject* o : *list)
                CheckPOUName(module, o);
        // Functions, blocks and programs share one map, so a function in one module and a program
        // of the same name in another clash too. The number tells which kind the later one is.
        for (CPlcObject* o : module.GetFunctions())
            CheckUnique(m_pous, module, o, 4864);
        for (CPlcObject* o : module.GetFunctionBlocks())
            CheckUnique(m_pous, module, o, 5376);
        for (CPlcObject* o : module.GetPrograms())
            CheckUnique(m_pous, module, o, 5120);
        for (CPlcObjList* list : {&module.GetStructs(), &module.GetEnums(), &module.GetSubranges(),
                                  &module.GetTypeDefs(), &module.GetInterfaces()})
            for (CPlcObject* o : *list)
                CheckUnique(m_typeNames, module, o, 4112);
        for (CPlcObject* o : module.GetMacros())
            CheckUnique(m_macros, module, o, 5889);
        for (CPlcObject* o : module.GetTasks()) {
            auto* task = static_cast<CPlcTask*>(o);
            // Tasks clash by their ID and not by their name; the name only appears in the message.
            auto [it, added] = m_taskIds.emplace(task->GetID(), &module);
            if (!added && it->second != &module)
                Error(6144, L'C', module, task, task->GetName());
        }
        for (CPlcObject* o : module.GetStructs()) {
            auto* s = static_cast<CPlcStruct*>(o);
            for (std::size_t i = 0; i < s->GetMemberCount(); ++i)
                CheckType(module, s->GetMember(i), s->GetName() + L"." + s->GetMember(i)->GetName(), 8193);
        }
        for (CPlcObject* o : module.GetTypeDefs()) {
            auto* t = static_cast<CPlcTypeDef*>(o);
            CheckType(module, t, t->GetName(), 8193);
        }
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
            for (CPlcObject* o : *list)
                CheckPOU(module, *static_cast<CPlcProgram*>(o));
        if (!m_owner.m_env.objectOriented)
            for (CPlcObject* o : module.GetInterfaces())
                Error(PPERR_OBJECT_ORIENTED, L'P', module, o, L"INTERFACE " + o->GetName());
    }

    // A POU may take the name of a standard function or a firmware routine (calls then reach the POU), but not a
    // reserved word, and a function not the name of an IL operator: an IL line with it would be the operator.
    void CheckPOUName(CPlcModule& module, CPlcObject* pou)
    {
        const std::wstring& name = pou->GetName();
        if (CPlcObject::IsReservedName(name))
            Error(ERR_RESERVED_KEYWORD, L'C', module, pou, name);
        else if (pou->GetObjType() == PLCOBJ_FUNCTION && CIlCompiler::IsOperatorOnly(name))
            Error(PPERR_OPERATOR_NAME, L'P', module, pou, name);
    }

    void CheckPOU(CPlcModule& module, CPlcProgram& pou)
    {
        for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind) {
            // These two lists are not checked, although ForEachDeclaration does visit them when
            // aliases are resolved.
            if (kind == PLCVARLIST_GEN || kind == PLCVARLIST_INTERNAL)
                continue;
            for (CPlcObject* o : pou.GetVarList(PlcVarListKind(kind))) {
                auto* var = static_cast<CPlcVar*>(o);
                CheckVariable(module, var, pou.GetName() + L"." + var->GetName(), kind != PLCVARLIST_EXTERNAL);
                if (kind != PLCVARLIST_EXTERNAL)
                    continue;
                // The global may stand in any module of the build. Whether an external without one
                // is an error depends on the environment's setting; otherwise it passes silently.
                CPlcVar* global = FindGlobal(var->GetName());
                if (!global && m_owner.m_env.IsBExtCheck())
                    Error(PPERR_EXTERNAL_UNBOUND, L'P', module, &pou, pou.GetName() + L"." + var->GetName(),
                          var->GetDeclLine());
                // An external of a global constant is one, whether or not its declaration says so.
                if (global && global->IsConstant())
                    var->SetAttribute(ATTVAR_CONSTANT);
            }
        }
        if (CPlcVar* result = pou.GetResultVar())
            CheckType(module, result, pou.GetName(), 4097);
        if (pou.GetLanguage() == TYSRC_EXTERNAL)
            Error(PPERR_EXTERNAL_SOURCE, L'P', module, &pou, pou.GetName());
        // Each unsupported feature is reported once per block, by its first example: a block that
        // extends another, implements two interfaces and has five methods gives three messages.
        if (!m_owner.m_env.objectOriented && pou.GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
            auto& block = static_cast<CPlcFunctionBlock&>(pou);
            if (!block.GetBaseName().empty())
                Error(PPERR_OBJECT_ORIENTED, L'P', module, &pou, pou.GetName() + L" EXTENDS " + block.GetBaseName());
            if (block.GetInterfaceCount() > 0)
                Error(PPERR_OBJECT_ORIENTED, L'P', module, &pou,
                      pou.GetName() + L" IMPLEMENTS " + block.GetInterfaceName(0));
            if (block.GetMethods().GetCount() > 0)
                Error(PPERR_OBJECT_ORIENTED, L'P', module, &pou,
                      pou.GetName() + L" METHOD " + block.GetMethods()[0]->GetName(),
                      block.GetMethods()[0]->GetHeaderLine());
        }
    }

    // Searches the modules in the order of m_all and answers the first match, or null.
    CPlcVar* FindGlobal(const std::wstring& name) const
    {
        for (CPlcModule* m : m_all)
            if (CPlcVar* v = m->GetGlobalVars().FindVar(name))
                return v;
        return nullptr;
    }

    // The type of a declaration names something known; unknownNumber for a name that names nothing.
    void CheckType(CPlcModule& module, CPlcVar* var, const std::wstring& what, int unknownNumber)
    {
        // A pointer is checked by the type it points to and a derived type by its own name; other
        // types need no lookup.
        const CPlcType& type = var->GetType();
        std::wstring name;
        if (type.IsPointer()) {
            name = type.GetPointedTypeName();
            // Only one level of pointer is accepted, and a second one can be spelled in three
            // ways. The rfind with position 0 is a test for a leading "POINTER TO".
            if (!name.empty() &&
                (name[0] == CPlcType::PointerPrefix || name[0] == L'&' || name.rfind(L"POINTER TO", 0) == 0)) {
                Error(8196, L'G', module, var, what);
                return;
            }
            // A pointer to an elementary type is complete without a declaration, so it must leave
            // before the lookup below, which would report the name as unknown.
            if (CPlcType::GetTypeFromName(name) != TYVAR_UNDEF || name.empty())
                return;
            CPlcObject* pointed = FindType(name);
            // Catches the second pointer level hidden behind a name: with P defined as POINTER TO
            // INT, a variable declared POINTER TO P is refused like a directly nested pointer.
            if (pointed && pointed->GetObjType() == PLCOBJ_TYPEDEF &&
                static_cast<CPlcTypeDef*>(pointed)->GetType().IsPointer()) {
                Error(8196, L'G', module, var, what);
                return;
            }
        } else if (type.IsDerived()) {
            name = type.GetTypeNameText();
        } else {
            return;
        }
        // The number decides the letter: 8193, used for structure members and type definitions,
        // goes with G, and 4097, used for variables and results, with C.
        if (!FindType(name))
            Error(unknownNumber, unknownNumber == 8193 ? L'G' : L'C', module, var, what + L": " + name);
    }

    // valueRequired: a constant must have its value here (externals take the global's).
    void CheckVariable(CPlcModule& module, CPlcVar* var, const std::wstring& what, bool valueRequired = true)
    {
        CheckType(module, var, what, 4097);
        const CPlcInit& init = var->GetInit();
        if (valueRequired && var->IsConstant() && init.IsEmpty())
            Error(4105, L'C', module, var, what);
        // Everything below examines initial values; a declaration without them is finished here.
        if (init.IsEmpty())
            return;
        // A length of 0 sets no limit. For a string of length 3 the value 'abcd' is an error,
        // since 4 > 3. The loop stops at the first such value, so a large array gives one message.
        if (var->GetTypeClass() == TYVAR_STRING && var->GetStringLen() > 0)
            for (const CPlcInitValue& v : init.GetValues())
                if (v.Kind == PLCINIT_STRING && int(v.String.size()) > var->GetStringLen()) {
                    Error(4107, L'C', module, var, what);
                    break;
                }
        CheckInitKinds(module, var, what);
        for (const CPlcInitValue& v : init.GetValues())
            if (v.Kind == PLCINIT_NAME && !KnownConstant(v.String)) {
                Error(8199, L'G', module, var, what + L": " + v.String);
                break;
            }
        CheckInitAddresses(module, var, what);
        // The number of values the declaration has room for: the element count of an array,
        // otherwise 1.
        std::size_t elements = var->IsArray() ? std::size_t(var->GetNumElems()) : 1;
        bool structured = false;
        // One value that names a member is enough to treat the whole list as structured; such a
        // list is checked by member names and not by its count.
        for (const CPlcInitValue& v : init.GetValues())
            structured |= v.Kind == PLCINIT_MEMBER || !v.Member.empty();
        if (structured) {
            CPlcObject* def = var->GetType().IsDerived() ? FindType(var->GetTypeName()) : nullptr;
            // Structures name members; block instances their variables ("?name" gives an address).
            auto known = [def](const std::wstring& member) {
                std::wstring name = Key(member); // the module is upper-cased without the case rule
                if (def->GetObjType() == PLCOBJ_STRUCT)
                    return static_cast<CPlcStruct*>(def)->FindMember(name) != nullptr;
                return static_cast<CPlcProgram*>(def)->FindVariable(name) != nullptr;
            };
            // The lambda dereferences def, so this test must come before any call of it. A type
            // that is not declared leaves def null and was already reported by CheckType.
            if (def && (def->GetObjType() == PLCOBJ_STRUCT || def->GetObjType() == PLCOBJ_FUNCTIONBLOCK))
                for (const CPlcInitValue& v : init.GetValues())
                    if (!v.Member.empty() && !known(v.Member))
                        Error(16387, L'C', module, var, what + L"." + v.Member);
            return;
        }
        // A derived type can take several values per element, so comparing their number with the
        // element count would refuse valid lists.
        if (var->GetTypeClass() == TYVAR_DERIVED)
            return;
        // Four values for an array of three elements give 10241. Two values for it give 10242 if
        // the array is constant and are accepted if it is not.
        if (init.GetCount() > elements)
            Error(10241, L'G', module, var, what);
        else if (var->IsConstant() && var->IsArray() && init.GetCount() < elements)
            Error(10242, L'G', module, var, what); // nothing fills the rest of a constant table
    }

    // "?x" in an initial value: the address of a global variable that has one (an elementary constant is folded
    // into the code and has none).
    void CheckInitAddresses(CPlcModule& module, CPlcVar* var, const std::wstring& what)
    {
        for (const CPlcInitValue& v : var->GetInit().GetValues()) {
            if (v.Kind != PLCINIT_ADDRESS)
                continue;
            // Only globals are searched, so the name of a local variable is reported as unknown.
            // The first bad address ends the check.
            const CPlcVar* global = FindGlobal(Key(v.String));
            if (global == nullptr) {
                Error(4360, L'C', module, var, what + L": " + v.String);
                return;
            }
            // For a constant of a derived type the definition is looked up here and handed to the
            // test; otherwise null is passed.
            if (global->IsConstant() &&
                !global->IsConstInMemory(global->GetType().IsDerived() ? FindType(global->GetTypeName()) : nullptr)) {
                Error(4355, L'C', module, var, what + L": " + v.String);
                return;
            }
        }
    }

    // Values of a kind the type cannot hold: text for a number, a number for a text.
    void CheckInitKinds(CPlcModule& module, CPlcVar* var, const std::wstring& what)
    {
        int cls = var->GetTypeClass();
        // Relies on the type numbers from TYVAR_BOOL to TYVAR_LREAL being consecutive; a type
        // added between them is treated as a number here.
        bool number = cls >= TYVAR_BOOL && cls <= TYVAR_LREAL;
        if (var->GetInit().HasInitFile())
            return; // the values come from a file
        // A quoted text for an INT and the value 5 for a STRING are both refused. Only the first
        // mismatch is reported, so a long list gives one message.
        for (const CPlcInitValue& v : var->GetInit().GetValues())
            if ((number && v.Kind == PLCINIT_STRING) || (cls == TYVAR_STRING && v.IsNumeric())) {
                Error(4109, L'C', module, var, what);
                return;
            }
    }

    // The structures and type definitions a type holds by value.
    std::vector<CPlcObject*> HeldTypes(CPlcObject* type) const
    {
        // A type can occur more than once, for instance when two members share it; CheckCycles
        // then finds it already done the second time.
        std::vector<CPlcObject*> held;
        auto add = [&](const CPlcVar* v) {
            if (!v->GetType().IsDerived())
                return;
            CPlcObject* def = FindType(v->GetTypeName());
            if (def && (def->GetObjType() == PLCOBJ_STRUCT || def->GetObjType() == PLCOBJ_TYPEDEF))
                held.push_back(def);
        };
        if (type->GetObjType() == PLCOBJ_STRUCT) {
            auto* s = static_cast<CPlcStruct*>(type);
            for (std::size_t i = 0; i < s->GetMemberCount(); ++i)
                add(s->GetMember(i));
        } else {
            // The cast holds because callers pass only structures and type definitions: the roots
            // come from those two lists, and add lets nothing else through.
            add(static_cast<CPlcTypeDef*>(type));
        }
        return held;
    }

    // The member of a structure (or the type definition itself) that holds a type: the declaration a message
    // about the cycle points at.
    CPlcObject* Holder(CPlcObject* type, CPlcObject* held) const
    {
        if (type->GetObjType() != PLCOBJ_STRUCT)
            return type;
        // Compares the definitions found and not the spelled names, so the case rule is respected.
        // The first member that matches is the one reported.
        auto* s = static_cast<CPlcStruct*>(type);
        for (std::size_t i = 0; i < s->GetMemberCount(); ++i)
            if (s->GetMember(i)->GetType().IsDerived() && FindType(s->GetMember(i)->GetTypeName()) == held)
                return s->GetMember(i);
        return type;
    }

    // Types that hold themselves by value (8195, on the type the cycle comes back to). One depth-first
    // walk over all types, without recursion: chains of any length are fine.
    void CheckCycles()
    {
        // A type not yet reached has no entry, and operator[] then gives 0, which means not
        // visited.
        std::map<CPlcObject*, int> state; // 1 on the walk's path, 2 done
        std::map<CPlcObject*, CPlcModule*> home;
        std::vector<CPlcObject*> roots;
        for (CPlcModule* m : m_all)
            for (CPlcObjList* list : {&m->GetStructs(), &m->GetTypeDefs()})
                for (CPlcObject* o : *list) {
                    roots.push_back(o);
                    home.emplace(o, m);
                }
        // One level of the walk: the type, the types it holds and the index of the next one to
        // follow.
        struct Frame {
            CPlcObject* type;
            std::vector<CPlcObject*> held;
            std::size_t next = 0;
        };
        // A type can be reached again from several members on the path; the set limits it to one
        // message.
        std::set<CPlcObject*> reported;
        for (CPlcObject* root : roots) {
            if (state[root] != 0)
                continue;
            std::vector<Frame> walk;
            walk.push_back({root, HeldTypes(root)});
            state[root] = 1;
            while (!walk.empty()) {
                // This reference points into the vector, and the push_back at the end of the loop
                // may move the frames, so top must not be used after it.
                Frame& top = walk.back();
                if (top.next == top.held.size()) {
                    // Everything below the type has been followed. As done it is not entered
                    // again, so a type shared by many structures is expanded once.
                    state[top.type] = 2;
                    walk.pop_back();
                    continue;
                }
                // The index advances before the descent, so the walk continues with the following
                // type when it returns to this frame.
                CPlcObject* to = top.held[top.next++];
                int& st = state[to];
                // A held type still on the path closes a cycle. If A holds B and B holds A, the
                // walk marks A and B, meets A again with state 1 and reports A. A type with state
                // 2 was reached by another route and is no cycle.
                if (st == 1 && reported.insert(to).second)
                    Error(8195, L'G', *home[to], Holder(top.type, to), to->GetName());
                if (st == 0) {
                    st = 1;
                    walk.push_back({to, HeldTypes(to)});
                }
            }
        }
    }

    // ---- type aliases ----

    // The type definition at the end of the chain of aliases a declaration names; null when its type is no
    // alias (or the chain is cyclic, reported with the declarations).
    const CPlcTypeDef* BaseAlias(const CPlcVar& var) const
    {
        // Stays null until an alias is met, so a variable that names a structure directly answers
        // null and is left alone.
        const CPlcTypeDef* base = nullptr;
        const CPlcVar* at = &var;
        // Follows the names from alias to alias. With T1 defined as T2 and T2 as INT, a variable
        // of type T1 ends at T2, whose own type is INT. A chain that ends in a structure answers
        // the last alias before it.
        for (int depth = 0; at->GetType().IsDerived(); ++depth) {
            CPlcObject* def = FindType(at->GetTypeName());
            if (def == nullptr || def->GetObjType() != PLCOBJ_TYPEDEF)
                return base;
            // Ends the loop on a cyclic chain. An acyclic chain of more than 64 aliases is treated
            // the same way, and the variable keeps its declared type.
            if (depth == 64)
                return nullptr;
            base = static_cast<CPlcTypeDef*>(def);
            at = base;
        }
        return base;
    }

    // A variable of an alias type becomes a variable of the alias's base type, its dimensions and initial
    // value: the compilers and the back ends see elementary types, arrays and structures only.
    void ResolveAlias(CPlcVar* var)
    {
        const CPlcTypeDef* base = var != nullptr ? BaseAlias(*var) : nullptr;
        if (base == nullptr)
            return;
        // A string length counts as dimensions too. A variable declared as an array of an INT
        // alias keeps its own bounds; one whose alias is a STRING of length 20 takes that length
        // from the alias.
        const bool ownDims = var->IsArray() || var->GetDims().IsString();
        const bool baseDims = base->IsArray() || base->GetDims().IsString();
        if (ownDims && baseDims)
            return; // an array of an aliased array or string: left as declared
        var->SetType(base->GetType());
        if (!ownDims)
            var->SetDims(base->GetDims());
        // A value given in the variable's own declaration wins over the alias's.
        if (var->GetInit().IsEmpty() && !base->GetInit().IsEmpty())
            var->SetInit(base->GetInit());
        var->SetBaseObject(nullptr);
    }

    // Every declaration of a module: globals, the module's own variables, structure members and the variables
    // of its POUs and methods (with their results).
    void ForEachDeclaration(CPlcModule& module, const std::function<void(CPlcVar*)>& fn)
    {
        // Type definitions are not visited; they keep the chain as declared, which BaseAlias
        // follows. The callback may change a declaration but must not add or remove any, since the
        // lists are being iterated.
        for (CPlcObject* o : module.GetGlobalVars())
            fn(static_cast<CPlcVar*>(o));
        for (CPlcObject* o : module.GetVarList())
            if (o->GetObjType() == PLCOBJ_VAR)
                fn(static_cast<CPlcVar*>(o));
        for (CPlcObject* o : module.GetStructs()) {
            auto* s = static_cast<CPlcStruct*>(o);
            for (std::size_t i = 0; i < s->GetMemberCount(); ++i)
                fn(s->GetMember(i));
        }
        // Covers all variable lists without exception, and serves POUs and the methods of blocks
        // alike.
        auto pou = [&](CPlcProgram& p) {
            for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind)
                for (CPlcObject* o : p.GetVarList(PlcVarListKind(kind)))
                    fn(static_cast<CPlcVar*>(o));
            if (CPlcVar* result = p.GetResultVar())
                fn(result);
        };
        for (CPlcObjList* list : {&module.GetPrograms(), &module.GetFunctionBlocks(), &module.GetFunctions()})
            for (CPlcObject* o : *list) {
                pou(*static_cast<CPlcProgram*>(o));
                if (o->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
                    for (CPlcObject* method : static_cast<CPlcFunctionBlock*>(o)->GetMethods())
                        pou(*static_cast<CPlcProgram*>(method));
            }
    }

    void ResolveAliases(CPlcModule& module)
    {
        ForEachDeclaration(module, [this](CPlcVar* var) { ResolveAlias(var); });
    }

    // ---- binary files of initial values ----

    void ReadInitFiles(CPlcModule& module)
    {
        // Taken from every kind of declaration, so structure members and method variables can have
        // files as well.
        ForEachDeclaration(module, [&](CPlcVar* var) {
            if (var->GetInit().HasInitFile())
                ReadInitFile(module, *var);
        });
    }

    // Bytes of one element of a type whose values a file can give byte for byte; 0 for the others.
    static std::uintmax_t FileElementSize(int cls)
    {
        // Types not listed, BOOL and strings among them, give 0, and ReadInitFile then refuses the
        // file.
        switch (cls) {
        case TYVAR_SINT:
        case TYVAR_USINT:
        case TYVAR_BYTE:
            return 1;
        case TYVAR_INT:
        case TYVAR_UINT:
        case TYVAR_WORD:
            return 2;
        case TYVAR_TIME:
        case TYVAR_DINT:
        case TYVAR_UDINT:
        case TYVAR_DWORD:
        case TYVAR_REAL:
            return 4;
        case TYVAR_LINT:
        case TYVAR_ULINT:
        case TYVAR_LWORD:
        case TYVAR_LREAL:
            return 8;
        default:
            return 0;
        }
    }

    // "logo.plk+12": the file and the offset of the first byte ("logo.plk": offset 0). False when the text after
    // the last '+' is no decimal number below 2^32.
    static bool SplitInitFile(const std::wstring& reference, std::wstring& file, std::uintmax_t& offset)
    {
        file = reference;
        offset = 0;
        // The last '+' separates the offset, so "a+b.plk+12" means the file "a+b.plk" from byte
        // 12. A file whose name contains '+' needs an explicit offset: "a+b.plk" alone fails,
        // because "b.plk" is no number.
        const std::size_t plus = reference.rfind(L'+');
        if (plus == std::wstring::npos)
            return !file.empty();
        const std::wstring digits = reference.substr(plus + 1);
        // At most ten digits, all decimal, so stoull cannot throw: 9999999999 fits in 64 bits and
        // is then refused by the limit below.
        if (digits.empty() || digits.size() > 10 ||
            !std::all_of(digits.begin(), digits.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            return false;
        offset = std::stoull(digits);
        file = reference.substr(0, plus);
        // A reference such as "+12" leaves no file name and is refused.
        return !file.empty() && offset <= 0xFFFFFFFFull;
    }

    void ReadInitFile(CPlcModule& module, CPlcVar& var)
    {
        // The unsplit reference, offset included, is also the key under which the bytes are
        // stored, so two offsets into one file are separate entries.
        const std::wstring reference = var.GetInit().GetInitFile();
        const std::wstring what = var.GetName() + L": \"" + reference + L"\"";
        const std::uintmax_t element = FileElementSize(var.GetTypeClass());
        if (element == 0) {
            Error(4109, L'C', module, &var, what + L": a file gives the values of numbers and arrays of numbers only");
            return;
        }
        // An array of 10 INT needs 2 * 10 = 20 bytes. The max keeps a variable that reports no
        // elements at one element.
        const std::uintmax_t need = element * std::uintmax_t(std::max(1, var.GetNumElems()));
        std::wstring name;
        std::uintmax_t offset = 0;
        if (!SplitInitFile(reference, name, offset)) {
            Error(4110, L'C', module, &var, what + L": not a file name and offset");
            return;
        }
        // Stored projects may write the name with backslashes.
        std::replace(name.begin(), name.end(), L'\\', L'/');
        const std::filesystem::path path =
            std::filesystem::path(m_owner.m_env.projectFolder) / std::filesystem::path(name);
        std::error_code error;
        // The calls with an error code do not throw. A directory or an absent file gives the value
        // -1, as a failed size query does, so one test covers them all.
        const std::uintmax_t size = std::filesystem::is_regular_file(path, error)
                                        ? std::filesystem::file_size(path, error)
                                        : std::uintmax_t(-1);
        if (error || size == std::uintmax_t(-1)) {
            Error(4110, L'C', module, &var, what + L": the file cannot be read");
            return;
        }
        // Must come before the subtraction below, which is unsigned and would wrap to a huge
        // number for an offset beyond the end. An offset equal to the size is refused too, as no
        // byte follows it.
        if (offset >= size) {
            Error(4110, L'C', module, &var,
                  what + fmt::sprintf(L": the offset %ju lies past the file's end (%ju bytes)", offset, size));
            return;
        }
        // A file of 100 bytes with offset 90 leaves 10 bytes, too few for a variable of 20.
        // Surplus bytes at the end are ignored.
        if (size - offset < need) {
            Error(4110, L'C', module, &var,
                  what + fmt::sprintf(L": the file holds %ju bytes from the offset, the variable %ju", size - offset,
                                      need));
            return;
        }
        // Variables that name one reference share its bytes: as many as the largest of them holds.
        CPlcModule& build = *m_owner.m_module;
        // Bytes already held are reused when they suffice. If 4 bytes are stored and a variable
        // needs 20, the file is read again from the same offset and the longer block replaces the
        // shorter; a later variable of 8 bytes then finds enough.
        if (const std::vector<std::uint8_t>* known = build.FindInitFileBytes(reference); known && known->size() >= need)
            return;
        std::vector<std::uint8_t> bytes(need);
        std::ifstream in(path, std::ios::binary);
        in.seekg(std::streamoff(offset));
        // The size was checked earlier, but the file can change in between or refuse to open; a
        // short read is an error and stores nothing.
        if (!in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(need))) {
            Error(4110, L'C', module, &var, what + L": the file cannot be read");
            return;
        }
        // Stored in the main module whichever module declares the variable, so the whole build
        // shares one set of bytes.
        build.SetInitFileBytes(reference, std::move(bytes));
    }

    // ---- bodies ----

    std::vector<CPlcModule*> Others(CPlcModule& module) const
    {
        // Keeps the order of m_all and leaves out the module itself.
        std::vector<CPlcModule*> others;
        for (CPlcModule* m : m_all)
            if (m != &module)
                others.push_back(m);
        return others;
    }

    void CompileBodies(CPlcModule& module)
    {
        // The compilers are bound to one module and its view of the others, so they are made anew
        // for each module and reused for all of its POUs.
        std::vector<CPlcModule*> others = Others(module);
        CIlCompiler il(m_errors, &module, others);
        CStCompiler st(m_errors, &module, others);
        st.SetWaitExtension(m_owner.m_env.waitExtension);
        for (CPlcObjList* list : {&module.GetFunctions(), &module.GetFunctionBlocks(), &module.GetPrograms()})
            for (CPlcObject* o : *list) {
                // A POU named by a reserved word was refused with the declarations: its body, which names it, would
                // only add messages about that word.
                if (CPlcObject::IsReservedName(o->GetName()))
                    continue;
                CompileBody(module, *static_cast<CPlcProgram*>(o), il, st, others);
                // Methods are kept (and checked) only with object-oriented support.
                if (o->GetObjType() == PLCOBJ_FUNCTIONBLOCK && m_owner.m_env.objectOriented)
                    for (CPlcObject* method : static_cast<CPlcFunctionBlock*>(o)->GetMethods())
                        CompileBody(module, *static_cast<CPlcProgram*>(method), il, st, others);
            }
    }

    void CompileBody(CPlcModule& module, CPlcProgram& pou, CIlCompiler& il, CStCompiler& st,
                     const std::vector<CPlcModule*>& others)
    {
        auto& timers = m_owner.m_timers;
        auto start = Clock::now();
        switch (pou.GetLanguage()) {
        case TYSRC_IL:
            if (!il.CompilePOU(&pou))
                ++m_failed;
            // The whole time goes to both timers, so they overlap and must not be added together.
            timers[PPT_IL_PARSE] += MsSince(start);
            timers[PPT_IL] += MsSince(start);
            break;
        case TYSRC_ST: {
            // The compiler's times add up over all its POUs. This has to be a copy taken before
            // the call, so that the differences belong to this POU alone.
            StCompileTimes before = st.GetTimes();
            if (!st.CompilePOU(&pou))
                ++m_failed;
            const StCompileTimes& after = st.GetTimes();
            double check = (after.check - before.check) * 1000, emit = (after.emit - before.emit) * 1000;
            timers[PPT_ST_PARSE] += (after.parse - before.parse) * 1000;
            timers[PPT_ST_CHECK] += check;
            timers[PPT_ST_EMIT] += emit;
            // The sum of the check and emit times just recorded, not a further phase. PPT_ST is
            // measured separately by the clock here and also includes time outside the three
            // phases.
            timers[PPT_ST_LOWER] += check + emit;
            timers[PPT_ST] += MsSince(start);
            break;
        }
        case TYSRC_EMBEDDED:
        case TYSRC_EXTERNAL: // refused with the declarations
            break;
        // Any language not handled above ends up here, including an unknown one, which is reported
        // if it has source text and no registered compiler.
        default:
            CompileGraphic(module, pou, others);
            timers[TimerOf(pou.GetLanguage())] += MsSince(start);
            break;
        }
    }

    // Languages other than the three listed are booked under the SFC timer.
    static int TimerOf(int language)
    {
        switch (language) {
        case TYSRC_LD:
            return PPT_LD;
        case TYSRC_LD2:
            return PPT_LD2;
        case TYSRC_FBD:
            return PPT_FBD;
        default:
            return PPT_SFC;
        }
    }

    void CompileGraphic(CPlcModule& module, CPlcProgram& pou, const std::vector<CPlcModule*>& others)
    {
        // The function is copied under the lock and called after its release. The mutex is not
        // recursive, so a compiler that used the registry while the lock was held would block
        // itself.
        BodyCompiler compiler;
        {
            std::lock_guard<std::mutex> guard(RegistryLock());
            auto it = Registry().find(pou.GetLanguage());
            if (it != Registry().end())
                compiler = it->second;
        }
        if (compiler) {
            if (!compiler(&pou, &module, others, m_errors))
                ++m_failed;
            return;
        }
        // A language without a compiler is an error only when there is a body to compile.
        if (pou.GetSourceText().empty())
            return; // nothing to compile
        Error(PPERR_NO_GRAPHIC_COMPILER, L'P', module, &pou,
              pou.GetName() + L" (" + LanguageName(pou.GetLanguage()) + L")");
    }

    CPlcModulePreprocessor& m_owner;
    CPlcErrors* m_errors;
    // Every module of the build, in order of precedence.
    std::vector<CPlcModule*> m_all;
    // The keys come from Key; the objects stay with their modules.
    std::map<std::wstring, CPlcObject*> m_types;
    std::map<std::wstring, CPlcObject*> m_enumElements, m_constants;
    // For each name, the first module that declared it, as CheckUnique needs it.
    std::map<std::wstring, CPlcModule*> m_globals, m_pous, m_typeNames, m_macros;
    std::map<int, CPlcModule*> m_taskIds;
    // Counts reported declaration errors and refused bodies together, so it is a sign of failure
    // and not the number of messages.
    int m_failed = 0;
    int m_errorsBefore = 0;
};

bool CPlcModulePreprocessor::Execute()
{
    // Cleared before the test for a module, so a refused call does not leave the times of an
    // earlier run.
    m_timers.fill(0);
    if (!m_module)
        return false;
    Pass pass(*this);
    pass.Begin();
    // Saved and put back after the run, so an Execute nested in another on the same thread returns
    // the outer one's environment to it.
    const CPlcModulePreprocessorEnv* outer = t_currentEnv;
    // Set before Run, because the body compilers called from there may ask CurrentEnv for the
    // settings.
    t_currentEnv = &m_env;
    bool ok = pass.Run();
    t_currentEnv = outer;
    return ok;
}
