/*
 * Keeps the structured text procedures and variables of an HMI project, one module per page plus a
 * global module that an empty page name selects, and a separate module for events. Load parses a
 * source file into a temporary module, and Distribute sorts its programs by name prefix into the
 * page modules and the global one. The create, find and remove methods then work on those modules,
 * and the objects they return belong to the lists that hold them.
 */
#include "QeHmiModel/PageProcManager.h"

#include <new>

#include "QeBase/ProgramError.h"
#include "QeHmiModel/PageReadNotes.h"
#include "QeSyntax/MsgParser.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcVar.h"

namespace {
// Reserved: moving a page module to this name and removing a module under it are both refused.
const std::wstring GlobalModuleName = L"$Global";
} // namespace

// ---------------------------------------------------------------------------------------------------------
// CPagePlcModule

CPagePlcModule::CPagePlcModule(const std::wstring& name) : m_name(name) {}

CPagePlcModule::CPagePlcModule(const CPagePlcModule& other)
    : m_procedures(other.m_procedures), m_variables(other.m_variables), m_name(other.m_name),
      m_keptScript(other.m_keptScript)
{}

CPagePlcModule::CPagePlcModule(const std::wstring& name, const CPagePlcModule& source) : CPagePlcModule(source)
{
    // The delegated constructor has copied the source's name too, so the new name must be set
    // after it.
    m_name = name;
}

CPagePlcModule& CPagePlcModule::operator=(const CPagePlcModule& other)
{
    // Assigning a module to itself would otherwise empty the lists before they are copied.
    if (this == &other)
        return *this;
    m_name = other.m_name;
    m_keptScript = other.m_keptScript;
    m_procedures.Reset();
    m_procedures.CopyIn(other.m_procedures);
    m_variables.Reset();
    m_variables.CopyIn(other.m_variables);
    return *this;
}

CPagePlcModule::~CPagePlcModule()
{
    Reset();
}

bool CPagePlcModule::AddProc(CPlcObject* procedure)
{
    if (!procedure)
        return false;
    // No check for a held name is made here; CreateProc makes it before calling.
    m_procedures.AddTail(procedure);
    return true;
}

bool CPagePlcModule::AddVar(CPlcObject* variable)
{
    if (!variable)
        return false;
    m_variables.AddTail(variable);
    return true;
}

bool CPagePlcModule::RemoveProc(CPlcObject* procedure)
{
    return procedure && m_procedures.Remove(procedure, true);
}

bool CPagePlcModule::RemoveVar(CPlcObject* variable)
{
    return variable && m_variables.Remove(variable, true);
}

CPlcObject* CPagePlcModule::GetProc(int index) const
{
    // A negative index must be caught before the cast, which would turn -1 into the largest
    // size_t.
    return index < 0 ? nullptr : m_procedures[std::size_t(index)];
}

CPlcObject* CPagePlcModule::GetProc(const std::wstring& name) const
{
    for (CPlcObject* procedure : m_procedures)
        if (procedure && procedure->GetName() == name)
            return procedure;
    return nullptr;
}

CPlcObject* CPagePlcModule::GetVar(int index) const
{
    return index < 0 ? nullptr : m_variables[std::size_t(index)];
}

CPlcObject* CPagePlcModule::GetVar(const std::wstring& name) const
{
    return m_variables.FindEl(name);
}

void CPagePlcModule::Reset()
{
    m_procedures.Reset();
    m_variables.Reset();
    m_keptScript.clear();
}

std::wstring CPagePlcModule::GetNameWithoutArray(const std::wstring& name)
{
    // "speed[3]" gives "speed". A name that starts with the bracket is returned whole, since
    // nothing would be left of it.
    const std::size_t open = name.find(L'[');
    if (open == std::wstring::npos || open == 0)
        return name;
    return name.substr(0, open);
}

std::wstring CPagePlcModule::GetIndexNameOfArray(const std::wstring& name)
{
    const std::size_t open = name.find(L'[');
    const std::size_t close = name.find(L']');
    if (open == std::wstring::npos || close == std::wstring::npos || open == 0 || close == 0 || open > close)
        return {};
    std::wstring index = name.substr(open + 1, close - open - 1);
    // Only an index that is itself a name is of interest: "speed[i]" gives "i", while "speed[3]"
    // gives an empty string, the same result as for a name without a proper pair of brackets.
    return CPPlcConst::IsNumericConst(index) ? std::wstring() : index;
}

// ---------------------------------------------------------------------------------------------------------
// CPageProcManager

CPageProcManager::CPageProcManager() = default;

CPageProcManager::~CPageProcManager()
{
    Reset();
}

CPagePlcModule* CPageProcManager::ModuleOf(const std::wstring& pageName)
{
    auto it = m_pages.find(pageName);
    return it == m_pages.end() ? nullptr : it->second.get();
}

CPagePlcModule* CPageProcManager::GetPagePLCModule(const std::wstring& pageName)
{
    return pageName.empty() ? &m_global : ModuleOf(pageName);
}

CPagePlcModule* CPageProcManager::CreatePagePLCModule(const std::wstring& pageName)
{
    // An existing module is returned as it is, with its contents. An empty page name ends here
    // too, with the global module, so no page entry is made for it.
    if (CPagePlcModule* module = GetPagePLCModule(pageName))
        return module;
    auto module = std::unique_ptr<CPagePlcModule>(new (std::nothrow) CPagePlcModule(pageName));
    if (!module)
        return nullptr;
    return (m_pages[pageName] = std::move(module)).get();
}

void CPageProcManager::SetPagePlcModule(const std::wstring& pageName, CPagePlcModule* module)
{
    if (!module || pageName.empty())
        return;
    // Ownership of the module passes to the map, and one held before under the name is destroyed
    // first. If the name is empty, the module stays with the caller.
    RemovePagePLCModule(pageName);
    m_pages[pageName].reset(module);
}

bool CPageProcManager::MovePagePLCModule(const std::wstring& oldName, const std::wstring& newName)
{
    if (oldName.empty() || newName.empty() || newName == GlobalModuleName)
        return false;
    auto from = m_pages.find(oldName);
    if (from == m_pages.end())
        return false;
    if (oldName == newName)
        return true;
    // The module is taken out before its entry is erased, as erasing the entry would otherwise
    // destroy it.
    std::unique_ptr<CPagePlcModule> module = std::move(from->second);
    m_pages.erase(from);
    // A module still held under the new name belongs to a page that no longer exists: it goes.
    m_pages[newName] = std::move(module);
    return true;
}

bool CPageProcManager::RemovePagePLCModule(const std::wstring& pageName)
{
    if (pageName.empty() || pageName == GlobalModuleName)
        return false;
    return m_pages.erase(pageName) > 0;
}

CPlcProgram* CPageProcManager::CreateProc(const std::wstring& pageName, const std::wstring& procName)
{
    if (ExistsProc(pageName, procName))
        return nullptr;
    // A page without a module gets none here: the result is null until CreatePagePLCModule,
    // SetPagePlcModule or loading has provided one.
    CPagePlcModule* module = GetPagePLCModule(pageName);
    if (!module)
        return nullptr;
    auto* procedure = new (std::nothrow) CPlcProgram(procName, TYSRC_ST);
    if (!procedure)
        return nullptr;
    module->AddProc(procedure);
    return procedure;
}

bool CPageProcManager::ExistsProc(const std::wstring& pageName, const std::wstring& procName)
{
    if (pageName.empty())
        return m_global.GetProcList().FindEl(procName) != nullptr;
    CPagePlcModule* module = ModuleOf(pageName);
    return module && module->GetProc(procName);
}

CPlcObject* CPageProcManager::GetProc(const std::wstring& pageName, const std::wstring& procName)
{
    CPagePlcModule* module = GetPagePLCModule(pageName);
    return module ? module->GetProcList().FindEl(procName) : nullptr;
}

bool CPageProcManager::RemoveProc(const std::wstring& pageName, const std::wstring& procName)
{
    CPlcObject* procedure = GetProc(pageName, procName);
    // GetProc found the procedure through this same module, so the module cannot be null here.
    return procedure && GetPagePLCModule(pageName)->RemoveProc(procedure);
}

bool CPageProcManager::ExistsVar(const std::wstring& pageName, const std::wstring& varName)
{
    CPagePlcModule* module = GetPagePLCModule(pageName);
    return module && module->GetVarsList().FindEl(varName);
}

bool CPageProcManager::RemoveVar(const std::wstring& pageName, const std::wstring& varName)
{
    CPagePlcModule* module = GetPagePLCModule(pageName);
    CPlcObject* variable = module ? module->GetVarsList().FindEl(varName) : nullptr;
    return variable && module->RemoveVar(variable);
}

CPlcVar* CPageProcManager::CreateGlobalVar(const std::wstring& name, int iecType)
{
    if (name.empty())
        return nullptr;
    // Case is ignored, so "Speed" is refused while "speed" is held.
    if (m_global.GetVarsList().FindElNoCase(name)) {
        RefuseTakenName(name);
        return nullptr;
    }
    auto* variable = new (std::nothrow) CPlcVar(name);
    if (!variable)
        return nullptr;
    variable->GetType().SetType(iecType, 0);
    m_global.AddVar(variable);
    return variable;
}

CPlcVar* CPageProcManager::CreateVarInEv(const std::wstring& name)
{
    auto* variable = new (std::nothrow) CPlcVar(name);
    if (!variable)
        return nullptr;
    // The global list refuses a name it holds; the variable is then not kept.
    if (!m_events.GetGlobalVars().AddVar(variable)) {
        RefuseTakenName(name);
        // The refused variable was not taken into the list, so it is still owned here and must be
        // freed.
        delete variable;
        return nullptr;
    }
    return variable;
}

void CPageProcManager::RefuseTakenName(const std::wstring& name)
{
    // Without an error list the refusal shows only in the caller's null result.
    if (m_errors)
        m_errors->AddError(qe::hmi::kReadNoteDuplicateVariable, L'V', nullptr,
                           (name + L": a variable of this name is declared already").c_str());
}

CPlcObject* CPageProcManager::GetEvObject(long index)
{
    // As with the modules' lists, a negative index is caught before it becomes a huge unsigned
    // one.
    return index < 0 ? nullptr : m_events.GetPrograms()[std::size_t(index)];
}

long CPageProcManager::GetEvObjectNum()
{
    return long(m_events.GetPrograms().GetCount());
}

bool CPageProcManager::Load(const std::wstring& path)
{
    // Parsing reports through the error list, so one must have been set before loading; its
    // absence counts as a program error, not as a fault of the file.
    if (!m_errors) {
        ProgramError("PageProcManager", 44);
        return false;
    }
    if (path.empty())
        return false;
    CPlcModule module;
    module.SetFileName(path);
    auto parser = std::unique_ptr<CPPlcModule>(new (std::nothrow) CPPlcModule);
    if (!parser) {
        ProgramError("PageProcManager", 56);
        return false;
    }
    CMsgParser messages;
    // The parser fills the local module and needs its target and message receivers before
    // PreProcessPlc starts.
    parser->SetModule(&module);
    parser->SetMsgParser(&messages);
    parser->SetErrors(m_errors);
    parser->SetResource(nullptr);
    if (!parser->PreProcessPlc(path))
        return false;
    module.SetFlags(1);
    parser.reset();
    // The module ends with this method, so Distribute stores copies of its procedures and
    // variables rather than the objects themselves.
    return Distribute(module);
}

bool CPageProcManager::Distribute(CPlcModule& module)
{
    CPlcObjList& programs = module.GetPrograms();
    // A file without programs succeeds and changes nothing: the global variables are replaced only
    // at the end, which is not reached.
    if (programs.IsEmpty())
        return true;
    auto startsWith = [](const std::wstring& name, const std::wstring& prefix) {
        // An empty prefix must match nothing; the comparison alone would accept every name and
        // send all programs to that branch.
        return !prefix.empty() && name.compare(0, prefix.size(), prefix) == 0;
    };
    for (CPlcObject* object : programs) {
        if (!object)
            continue;
        const std::wstring name = object->GetName();
        if (startsWith(name, m_pageEventPrefix)) {
            // The first underscore after the prefix ends the page name. If the prefix were "EV_",
            // "EV_Main_Open" would give page "Main" and procedure "Open". A name without that
            // underscore is passed over, but one with nothing behind it fails the load, and what
            // was distributed before stays.
            const std::size_t bar = name.find(L'_', m_pageEventPrefix.size());
            if (bar == std::wstring::npos)
                continue;
            const std::wstring page = name.substr(m_pageEventPrefix.size(), bar - m_pageEventPrefix.size());
            if (page.empty())
                continue;
            CPagePlcModule* target = CreatePagePLCModule(page);
            const std::wstring procedure = name.substr(bar + 1);
            if (!target || procedure.empty())
                return false;
            // The short name is set before copying so that the stored copy carries it.
            object->SetName(procedure);
            if (!target->AddProc(object->CreateCopy()))
                return false;
        } else if (startsWith(name, m_pageVarPrefix)) {
            const std::wstring page = name.substr(m_pageVarPrefix.size());
            if (page.empty())
                continue;
            CPagePlcModule* target = CreatePagePLCModule(page);
            if (!target)
                return false;
            // Variables are replaced, not added to, so if several programs name the same page, the
            // last one's variables remain. The cast relies on the objects in this list being
            // CPlcProgram.
            target->GetVarsList().Reset();
            target->GetVarsList().CopyIn(static_cast<CPlcProgram*>(object)->GetVariableList(false));
        } else if (startsWith(name, m_globalEventPrefix)) {
            const std::size_t bar = name.find(L'_', m_globalEventPrefix.size());
            if (bar == std::wstring::npos)
                continue;
            // Whatever stands between the prefix and the underscore is dropped, as all of these
            // procedures go to the one global module.
            const std::wstring procedure = name.substr(bar + 1);
            if (procedure.empty())
                return false;
            object->SetName(procedure);
            if (!m_global.AddProc(object->CreateCopy()))
                return false;
        }
    }
    // Global variables are replaced as a whole, whereas procedures are added to those already
    // held; calling Reset before another load avoids keeping the earlier ones.
    m_global.GetVarsList().Reset();
    m_global.GetVarsList().CopyIn(module.GetGlobalVars());
    return true;
}

void CPageProcManager::Reset()
{
    m_events.GetPrograms().Reset();
    m_events.GetGlobalVars().ResetAll();
    m_events.GetVarList().Reset();
    // This destroys the page modules, so pointers to them end here. The global module is only
    // emptied and its address remains valid.
    m_pages.clear();
    m_global.Reset();
}
