#pragma once
// A symbol view over one or more modules: finds an object by name from a scope (a POU's variables
// first, then every module in the order added) and follows member paths (a.b[2].c) through
// structures and function blocks.
#include <string>
#include <string_view>
#include <vector>

class CPlcModule;
class CPlcObject;
class CPlcVar;

class CPlcModuleSymbols {
public:
    CPlcModuleSymbols() = default;
    // The module is added first (when given).
    explicit CPlcModuleSymbols(CPlcModule* module, bool withGlobals = true);

    // withGlobals: the module's global variables take part in searches.
    void Add(CPlcModule* module, bool withGlobals = true);
    std::size_t GetModuleCount() const { return m_modules.size(); }

    // The object a name stands for in a scope (a POU, method, structure or null); null when none.
    CPlcObject* GlobalSearch(std::wstring_view name, const CPlcObject* scope = nullptr) const;
    // A data type or function block by name.
    CPlcObject* FindType(std::wstring_view name) const;
    // The object a member path ends at, starting from an object (a variable or a scope) or, without
    // one, from a global search of the first part. Subscripts are skipped. Null when a part is unknown.
    CPlcObject* GetTopBaseObject(std::wstring_view path, const CPlcObject* object = nullptr) const;

private:
    struct Entry {
        CPlcModule* module;
        bool globals;
    };
    CPlcObject* FindInScope(std::wstring_view name, const CPlcObject* scope) const;
    CPlcObject* FindMember(const CPlcObject* container, std::wstring_view name) const;
    std::vector<Entry> m_modules;
};
