#pragma once
// Symbol lookup over the open project (or over one module): the object of a name, and all objects whose
// names match a pattern, restricted by filters (where to look, object kinds, variable attribute and
// declaration classes, integer types only, inherited members). The lists it returns point into the model
// and belong to the caller; the lookup owns no PLC object.
//
// Patterns: empty or "*" match everything; otherwise only the first "*" is a wildcard ("abc*" prefix,
// "*abc" suffix, "ab*cd" prefix and suffix, which may overlap in a short name); names compare under the
// project's case rule.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CPlcFunctionBlock;
class CPlcInterface;
class CPlcMethod;
class CPlcMethodPrototype;
class CPlcModule;
class CPlcObjList;
class CPlcObject;
class CPrjManager;

enum SYMLOC : int {
    SYMLOC_ANY = 0,
    SYMLOC_PROJECT = 1, // the project's main module
    SYMLOC_TARGET = 2,  // the target module
    SYMLOC_LIBRARY = 3, // the library modules
    SYMLOC_LOCAL = 4,   // only the scope object
    SYMLOC_BUILTIN = 5, // only the project-level functions
    SYMLOC_AUXSRC = 6,  // the auxiliary-source modules
};

// Declaration classes inside a scope object.
enum : std::uint32_t {
    SYMCLASS_LOCAL = 0x1,
    SYMCLASS_INPUT = 0x2,
    SYMCLASS_OUTPUT = 0x4,
    SYMCLASS_INOUT = 0x8,
    SYMCLASS_EXTERNAL = 0x10,
    SYMCLASS_RESULT = 0x20,
    SYMCLASS_ALL = 0xFFFFFFFFu,
};

class CPrjSymbols {
public:
    using Predicate = std::function<bool(CPlcObject*)>;

    // Over the open project; a null manager is an internal fault and leaves the lookup finding nothing.
    explicit CPrjSymbols(CPrjManager* manager);
    explicit CPrjSymbols(CPlcModule* module);
    ~CPrjSymbols();
    CPrjSymbols(const CPrjSymbols&) = delete;
    CPrjSymbols& operator=(const CPrjSymbols&) = delete;

    void ResetFilters();
    void SetFiltObjType(std::uint32_t mask) { m_objTypes = mask; }
    std::uint32_t GetFiltObjType() const { return m_objTypes; }
    void SetFiltModName(const std::wstring& name) { m_modName = name; }
    const std::wstring& GetFiltModName() const { return m_modName; }
    void SetFiltSymLoc(int location) { m_location = location; }
    int GetFiltSymLoc() const { return m_location; }
    // 0 plain, 1 retain, 2 constant, 3 any.
    void SetFiltVarAttr(int attribute) { m_varAttr = attribute; }
    int GetFiltVarAttr() const { return m_varAttr; }
    void SetFiltVarClass(std::uint32_t classes) { m_varClass = classes; }
    std::uint32_t GetFiltVarClass() const { return m_varClass; }
    // 0 any, 1 integer types only (elementary types).
    void SetFiltBasicType(std::uint16_t basic) { m_basicType = basic; }
    std::uint16_t GetFiltObjBasicType() const { return m_basicType; }
    void SetCheckInheritedObjects(bool on) { m_checkInherited = on; }
    bool GetCheckInheritedObjects() const { return m_checkInherited; }

    // The object whose own members are searched too (null: none). Assigned directly by callers.
    CPlcObject* m_scopeObject = nullptr;

    CPlcObject* Find(const std::wstring& name);
    CPlcObjList* Query(const std::wstring& pattern, const wchar_t* listName);
    CPlcObjList* Query(const std::wstring& pattern, const wchar_t* listName, const Predicate& accept);
    // The base chain of a function block or interface into bases; a block's implemented interfaces (with
    // their base chains) into interfaces.
    void FindOOInheritances(CPlcObject* object, CPlcObjList& bases, CPlcObjList* interfaces);
    CPlcMethodPrototype* FindMethodPrototype(CPlcMethod* method);

    CPrjManager* GetPrjManager() const { return m_manager; }
    CPlcModule* GetPlcModule() const { return m_module; }
    static bool FilterName(std::wstring_view pattern, const CPlcObject* object);

private:
    // Limit of base-chain depth, so that a cycle of EXTENDS cannot recurse without end.
    static constexpr int kMaxInheritanceDepth = 64;

    bool Wants(std::uint32_t kind) const { return m_objTypes == 0 || (m_objTypes & kind) != 0; }
    bool WantsClass(std::uint32_t bit) const { return (m_varClass & bit) != 0; }
    bool AttributeFits(const CPlcObject* var) const;
    bool SkipGlobals() const;
    void BuildModules();
    CPrjSymbols MakeSibling() const;
    void AddMatching(const CPlcObjList& list, std::wstring_view pattern, const Predicate& accept, CPlcObjList& out,
                     bool variables = false);
    void AddScopeMembers(std::wstring_view pattern, const Predicate& accept, CPlcObjList& out);
    int FindInInheritedObjects(CPlcFunctionBlock* block, std::wstring_view pattern, std::uint32_t kind,
                               CPlcObjList* list, int depth = 0);
    int FindInInheritedIntfObjects(CPlcInterface* itf, std::wstring_view pattern, CPlcObjList* list, int depth = 0);
    void GetBlockExtendsInheritance(CPlcFunctionBlock* block, CPlcObjList& bases, CPlcObjList* interfaces, int depth);
    void GetIntfExtendsInheritance(CPlcInterface* itf, CPlcObjList& bases, int depth);
    CPlcObject* FindKind(const std::wstring& name, std::uint32_t kind);

    CPrjManager* m_manager = nullptr;
    CPlcModule* m_module = nullptr;
    bool m_usable = true;
    std::vector<CPlcModule*> m_modules;
    int m_location = SYMLOC_ANY;
    std::wstring m_modName;
    std::uint32_t m_objTypes = 0;
    int m_varAttr = 3;
    std::uint32_t m_varClass = SYMCLASS_ALL;
    std::uint16_t m_basicType = 0;
    bool m_checkInherited = true;
};
