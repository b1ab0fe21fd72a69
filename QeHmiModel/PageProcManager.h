#pragma once
// The event procedures and variables of an HMI project, grouped by page. Each procedure is a program of the
// PLC object model with a Structured Text body, each variable a PLC variable. The page manager owns one
// manager, loads it from the project's PLC code file (programs named "PagEv<page>_<procedure>",
// "PagVar<page>" and "GlobEv_<procedure>") and hands it to the page readers and writers, which keep each
// page's script in the module of the page's name. An empty page name stands for the global module.
#include <memory>
#include <string>
#include <unordered_map>

#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"

class CPlcErrors;
class CPlcProgram;
class CPlcVar;

class CPagePlcModule {
public:
    explicit CPagePlcModule(const std::wstring& name = {});
    CPagePlcModule(const CPagePlcModule& other);
    // A copy of the source's procedures, variables and kept script under another name.
    CPagePlcModule(const std::wstring& name, const CPagePlcModule& source);
    CPagePlcModule& operator=(const CPagePlcModule& other);
    virtual ~CPagePlcModule();

    // Take ownership; false for null.
    bool AddProc(CPlcObject* procedure);
    bool AddVar(CPlcObject* variable);
    // Remove and delete; false for null or when absent.
    bool RemoveProc(CPlcObject* procedure);
    bool RemoveVar(CPlcObject* variable);
    CPlcObject* GetProc(int index) const;
    // Exact (case-sensitive) name.
    CPlcObject* GetProc(const std::wstring& name) const;
    CPlcObject* GetVar(int index) const;
    CPlcObject* GetVar(const std::wstring& name) const;
    CPlcObjList& GetProcList() { return m_procedures; }
    CPlcObjList& GetVarsList() { return m_variables; }
    int GetProcNum() const { return int(m_procedures.GetCount()); }
    int GetVarsNum() const { return int(m_variables.GetCount()); }
    const std::wstring& GetName() const { return m_name; }
    void Reset();

    // The script as it was read when it did not read (its errors were reported): written back in front of what
    // the module holds, so that a save loses none of it; empty when the script read.
    const std::wstring& GetKeptScript() const { return m_keptScript; }
    void SetKeptScript(const std::wstring& text) { m_keptScript = text; }

    // "a[i]" gives "a"; a name starting with "[" or without one stays.
    static std::wstring GetNameWithoutArray(const std::wstring& name);
    // "a[i]" gives "i"; a numeric index or a malformed name gives "".
    static std::wstring GetIndexNameOfArray(const std::wstring& name);

private:
    CPlcObjList m_procedures{false, L"Procedures"};
    CPlcObjList m_variables{false, L"Variables"};
    std::wstring m_name;
    std::wstring m_keptScript;
};

class CPageProcManager {
public:
    CPageProcManager();
    virtual ~CPageProcManager();
    CPageProcManager(const CPageProcManager&) = delete;
    CPageProcManager& operator=(const CPageProcManager&) = delete;

    // The global module for an empty name, else the page's module or null.
    CPagePlcModule* GetPagePLCModule(const std::wstring& pageName);
    // The existing module or a new empty one (the global one for an empty name).
    CPagePlcModule* CreatePagePLCModule(const std::wstring& pageName);
    // Takes ownership of the module under the name, deleting one held there; nothing for a null module or
    // an empty name.
    void SetPagePlcModule(const std::wstring& pageName, CPagePlcModule* module);
    // The old name's module goes under the new name; a module held under the new name is deleted first.
    // False when the old name has no module (or either name is empty or "$Global").
    bool MovePagePLCModule(const std::wstring& oldName, const std::wstring& newName);
    // False for "$Global", the empty name and a page without module.
    bool RemovePagePLCModule(const std::wstring& pageName);

    // A new Structured Text procedure in the page's module (the global events for an empty name); null when
    // it exists or the page has no module.
    CPlcProgram* CreateProc(const std::wstring& pageName, const std::wstring& procName);
    bool ExistsProc(const std::wstring& pageName, const std::wstring& procName);
    CPlcObject* GetProc(const std::wstring& pageName, const std::wstring& procName);
    bool RemoveProc(const std::wstring& pageName, const std::wstring& procName);
    bool ExistsVar(const std::wstring& pageName, const std::wstring& varName);
    bool RemoveVar(const std::wstring& pageName, const std::wstring& varName);
    CPagePlcModule& GetGlobalModule() { return m_global; }
    CPlcObjList* GetGlobEventList() { return &m_global.GetProcList(); }
    CPlcObjList* GetGlobVarsList() { return &m_global.GetVarsList(); }
    // A new global variable of the elementary type (_TYVAR); null when it cannot be made or when a global
    // variable of that name exists (named under the project's letter case rule), which the error list is told.
    CPlcVar* CreateGlobalVar(const std::wstring& name, int iecType);
    // A new variable in the event module's global variables; null for a name they hold.
    CPlcVar* CreateVarInEv(const std::wstring& name);
    CPlcModule& GetPlcModule() { return m_events; }
    CPlcObject* GetEvObject(long index);
    long GetEvObjectNum();

    // Reads the PLC code file and gives each page and the global module its procedures and variables.
    // False without an error list, for an empty path, when the file does not parse (errors in the list) or
    // when a procedure name after "_" is empty.
    bool Load(const std::wstring& path);
    void Reset();

    // Set by the owner.
    void* m_resourceModule = nullptr;
    CPlcErrors* m_errors = nullptr;
    std::wstring m_pageEventPrefix = L"PagEv";
    std::wstring m_pageVarPrefix = L"PagVar";
    std::wstring m_globalEventPrefix = L"GlobEv";
    std::wstring m_globalVarPrefix = L"GlobVar";

private:
    bool Distribute(CPlcModule& module);
    // "<name>: a variable of this name is declared already" into the error list, when one is set.
    void RefuseTakenName(const std::wstring& name);
    CPagePlcModule* ModuleOf(const std::wstring& pageName);

    std::unordered_map<std::wstring, std::unique_ptr<CPagePlcModule>> m_pages;
    CPagePlcModule m_global{L"$Global"};
    CPlcModule m_events;
};
