#pragma once
// The cross reference of one build: every symbol with the places where it is declared, read or written.
// The code generator feeds it while it walks the module; Save writes the ".crf" file the IDE's
// cross-reference view queries (layout in SYMBOLS.md).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CPlcInstr;
class CPlcModule;
class CPlcObject;
class CPlcProgram;
class CPlcVar;

class CCrossReference {
public:
    // The context the view names global symbols by.
    static constexpr const wchar_t* GlobalContext = L"$$CrossReferenceGlobal";

    void SetOptions(std::uint32_t mask) { m_options = mask; }
    std::uint32_t GetOptions() const { return m_options; }
    void Clear();

    // Declarations of the module's globals, POU variables and block members.
    void AddDeclarations(CPlcModule& module);
    // The variables an instruction of the POU reads or writes.
    void AddInstruction(const CPlcProgram& pou, const CPlcInstr& instr);
    // One reference by hand: op "RD", "WR" or "DECL"; the symbol is unknown when its context is null and
    // it is not a global.
    void AddReference(const CPlcVar& var, const CPlcProgram* context, const wchar_t* op, const std::wstring& pos);

    // The file: root "crossReference" with the code id as "sourceID" and the options as "optionsMask".
    bool Save(const std::wstring& path, const std::wstring& projectName, std::uint32_t codeId) const;
    std::string SaveString(const std::wstring& projectName, std::uint32_t codeId) const;
    std::size_t GetSymbolCount() const { return m_symbols.size(); }

private:
    struct Ref {
        std::wstring op;
        std::wstring pos;
    };
    struct Symbol {
        std::wstring name;
        std::wstring sid;
        bool unknown = false;
        std::vector<Ref> refs;
    };
    Symbol& Get(const std::wstring& name, const std::wstring& sid, bool unknown);
    // Kind token, "::", the holder's name.
    static std::wstring Holder(const CPlcObject& pou);

    std::uint32_t m_options = 0;
    std::vector<Symbol> m_symbols;
    std::map<std::wstring, std::size_t> m_bySid;
};
