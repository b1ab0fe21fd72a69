#pragma once
// The symbol table the on-line debugger works through: the table read back from the target, seen with
// the addresses the running application has. A target that places its areas at run time gets a
// CRelocatedSymbolTable, which asks the target for the areas' bases and moves every relocatable symbol by
// its record; any other target gets a CProxySymbolTable, whose addresses are those of the file.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "QeEmitter/TargetRecords.h"
#include "QeEmitter/symbols/SymbolTable.h"

class CRuntimeAddressReader;
class CVarParser;

class CDebugSymbolTable {
public:
    explicit CDebugSymbolTable(CSymbolTable& table) : m_table(table) {}
    virtual ~CDebugSymbolTable();
    CDebugSymbolTable(const CDebugSymbolTable&) = delete;
    CDebugSymbolTable& operator=(const CDebugSymbolTable&) = delete;

    CSymbolTable& GetTable() const { return m_table; }
    std::uint32_t GetCodeID() const { return m_table.GetCodeID(); }
    std::uint32_t GetMemoID() const { return m_table.GetMemoID(); }
    bool AreAddressesInitialised() const { return m_initialised; }
    // Takes the addresses the target has now; false when it cannot tell.
    virtual bool UpdateAddresses() { return m_initialised = true; }

    // Every symbol the expression names in the scope, with its address as the target has it; the find
    // error code tells why none or several were found.
    std::vector<CResolvedSymbol> FindSymbol(const std::wstring& expression, const std::wstring& scope,
                                            bool variablesOnly = true, bool exact = false);
    int GetFindErrorCode() const { return m_findError; }
    // The address of a symbol as the target has it.
    virtual std::uint32_t GetAddress(const CSymbol& symbol) const { return symbol.address; }

    // "scope.var", or var alone for a global; SplitVarPath undoes it (the scope is the first part when it
    // names a POU of the table).
    static std::wstring VarPath(const std::wstring& var, const std::wstring& scope);
    bool SplitVarPath(const std::wstring& path, std::wstring& var, std::wstring& scope) const;
    // The full paths of every instance the expression lies in, each with its own parser (owned by the
    // table until ResetInstanceList).
    bool GetInstancesList(std::vector<std::wstring>& paths, std::vector<CVarParser*>& parsers,
                          const std::wstring& expression, const std::wstring& scope);
    void ResetInstanceList();

    const CSymbol* FindPOU(const std::wstring& name, int filter = 0) const { return m_table.FindPOU(name, filter); }
    std::wstring GetPOUPath(const CSymbol* pou) const { return pou != nullptr ? pou->path : std::wstring(); }
    // The paths of the instances of a function block.
    std::vector<std::wstring> GetFuncBlockInstances(const std::wstring& blockName) const;
    std::wstring GetInstanceNameToView(const std::wstring& path) const { return m_table.GetInstanceNameToView(path); }
    // The address of a "$$" symbol ("$$CODESTART$$", "$$DEBUGID$$"); 0 when the table has none.
    std::uint32_t GetSpecialSymbol(const std::wstring& name) const;
    // The top of the data the application uses ("$$DATASIZE$$"); the automatic-variable area's base.
    std::uint32_t GetStackPointer() const { return GetSpecialSymbol(L"$$DATASIZE$$"); }
    virtual std::uint32_t GetAutoVarAreaAddress() const { return std::uint32_t(m_table.GetAreaBase(L'D')); }

protected:
    CSymbolTable& m_table;
    bool m_initialised = false;
    int m_findError = 0;
    std::vector<std::unique_ptr<CVarParser>> m_instanceParsers;
};

class CProxySymbolTable : public CDebugSymbolTable {
public:
    explicit CProxySymbolTable(CSymbolTable& table) : CDebugSymbolTable(table) { m_initialised = true; }
};

class CRelocatedSymbolTable : public CDebugSymbolTable {
public:
    CRelocatedSymbolTable(CSymbolTable& table, CRuntimeAddressReader* reader)
        : CDebugSymbolTable(table), m_reader(reader)
    {}
    // Reads the areas' bases: data, bit data, retained data and code in the record's four words, the
    // data blocks' addresses (in the table's block order) in the first list.
    bool UpdateAddresses() override;
    std::uint32_t GetAddress(const CSymbol& symbol) const override;
    std::uint32_t GetAutoVarAreaAddress() const override;

private:
    CRuntimeAddressReader* m_reader;
    std::map<wchar_t, std::uint32_t> m_areaBases;
    std::map<int, std::uint32_t> m_blockBases;
};
