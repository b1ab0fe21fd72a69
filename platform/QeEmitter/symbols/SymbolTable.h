#pragma once
// The symbol table of one build: where every variable, POU, function-block instance, task and data block
// of the application lies in target memory. The build fills it while it generates code, writes it as the
// symbol file (".sym.xml", layout in SYMBOLS.md) and loads it back for the debugger, the patches and the
// watch windows; tables read back from a target come through the same loader.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "QeEmitter/DataBlock.h"
#include "QeEmitter/RelocationRecord.h"
#include "QeTranslator/PlcErrors.h"

class CAddressGen;
class CVarParser;
class CCompilerOptions;
class CImgFile;
class CPlcModule;
class CPlcObject;
class CPlcVar;
namespace pugi {
class xml_node;
}

// Messages of the symbol table (class 'S').
enum : int {
    SYMTAB_ERR_OPEN = 4180,    // the file cannot be read
    SYMTAB_ERR_SYNTAX = 4181,  // not well-formed XML
    SYMTAB_ERR_CONTENT = 4182, // an element or attribute the table does not accept
    SYMTAB_ERR_LIMIT = 4183,   // a size or count beyond the stated limits
    SYMTAB_ERR_WRITE = 4184,   // the file cannot be written
};

// One entry of the table.
struct CSymbol {
    enum Kind : int { Variable = 0, Pou = 1, Instance = 2, Task = 3 };
    int kind = Variable;
    std::wstring path;     // full name: "counter", "MAIN.n", "MAIN.t.count"
    std::wstring scope;    // the POU that declares the first part of the path; empty for globals
    std::wstring type;     // type name (POU kind word for POUs)
    int typeCode = 0;      // type class of the compiler core; 10 for the "$$" pseudo-symbols
    std::vector<int> dims; // array dimensions (elements per dimension)
    std::uint32_t address = 0;
    std::uint32_t size = 0; // bytes of one element (bit variables: 1)
    int bit = -1;           // bit number for bit variables
    bool frame = false;     // address is an offset in a frame (function locals)
    bool retain = false;
    std::wstring location; // "%MD9990.27" for located variables
    CRelocationRecord reloc;

    // The last part of the path.
    std::wstring Name() const;
    bool IsRelocatable() const { return reloc.IsValid() && reloc.GetArea() != L'C'; }
};

// A watch expression resolved to one symbol: the element's address (bit number for bit variables).
struct CResolvedSymbol {
    const CSymbol* symbol = nullptr;
    std::uint32_t address = 0;
    int bit = -1;
    std::uint32_t offset = 0; // bytes (bits for bit variables) from the symbol's own address
};

class CSymbolTable {
public:
    // Limits of the loader; a file beyond them is refused with SYMTAB_ERR_LIMIT.
    static constexpr std::uintmax_t MaxFileBytes = 512u << 20;
    static constexpr std::size_t MaxSymbols = 4'000'000;
    static constexpr std::size_t MaxNameLength = 1024;
    static constexpr std::size_t MaxDims = 3;
    static constexpr std::size_t MaxDataBlocks = 65536;

    CSymbolTable();
    ~CSymbolTable();
    // The texts of the messages above; lists that take this table's errors install them.
    static const PLCERR_TAB* GetErrTab(std::size_t& count);
    CSymbolTable(const CSymbolTable&) = delete;
    CSymbolTable& operator=(const CSymbolTable&) = delete;

    // ---- set-up ----
    void SetCaseSensitive(bool on);
    bool IsCaseSensitive() const { return m_caseSensitive; }
    void SetCompilerOptions(const CCompilerOptions& options);
    // The areas of the target image, kept for the relocation of its symbols.
    void SetRelocationInfo(const CImgFile& image);
    void SetCodeAddressedByWords(bool on)
    {
        m_codeByWords = on;
        m_asWritten = false;
    }
    bool IsCodeAddressedByWords() const { return m_codeByWords; }
    void SetDataAddressedByWords(bool on)
    {
        m_dataByWords = on;
        m_asWritten = false;
    }
    bool IsDataAddressedByWords() const { return m_dataByWords; }
    void AddTail(const CSymbol& symbol);
    void SetApplicationInfo(const std::wstring& name, std::uint32_t targetId, std::uint32_t codeId,
                            std::uint32_t debugMemoId, std::uint32_t fullMemoId);
    void SetResource(const std::wstring& resource)
    {
        m_resource = resource;
        m_asWritten = false;
    }
    const std::wstring& GetResource() const { return m_resource; }
    void SetDBlkRecs(const std::vector<CDataBlock>& blocks);
    const std::vector<CDataBlock>& GetDBlkRecs() const { return m_dataBlocks; }

    // Adds the variables, POUs, instances and tasks of a module the address generator laid out.
    void AddModule(CPlcModule& module, CAddressGen& addressGen);
    // Adds one variable (and the members of its structure or block type) under a path and scope.
    void AddVariable(const CPlcVar& var, const std::wstring& path, const std::wstring& scope, CPlcModule* module,
                     std::uint32_t baseAddress, bool relative);
    void Clear();

    // ---- files ----
    // UTF-8 XML; the stylesheet instruction carries the text as it is given. Once the file is written, `written`
    // (when given) takes its text, for a package that holds the same bytes.
    bool WriteFile(const std::wstring& path, const std::wstring& stylesheet,
                   const std::function<void(std::string&&)>& written = {});
    std::string WriteString(const std::wstring& stylesheet) const;
    // False with an error (and its position) in the table's own list for a file it cannot take.
    bool LoadFile(const std::wstring& path, CAddressGen* addressGen = nullptr);
    bool LoadString(std::string_view text, CAddressGen* addressGen = nullptr);
    // The table as LoadFile of the file it wrote last (WriteFile) leaves it. When nothing changed the table since
    // and every entry reads back from the file as it is, the table stays as it is and the file is not read;
    // otherwise it is loaded from the file.
    bool LoadWrittenFile(const std::wstring& path, CAddressGen* addressGen = nullptr);
    bool IsValid() const { return m_valid; }
    CPlcErrors& GetErrors() { return m_errors; }
    // The first error's text, for messages.
    std::wstring GetLastErrorText() const { return m_lastError; }
    CAddressGen* GetAddressGen() const { return m_addressGen; }
    const std::wstring& GetStylesheet() const { return m_stylesheet; }

    // ---- ids ----
    const std::wstring& GetApplicationName() const { return m_appName; }
    std::uint32_t GetTargetID() const { return m_targetId; }
    std::uint32_t GetCodeID() const { return m_codeId; }
    std::uint32_t GetMemoID() const { return m_fullMemoId; }
    std::uint32_t GetDebugMemoID() const { return m_debugMemoId; }
    void Invalidate();
    bool TestApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t memoId) const;
    // A stable hash of the retained variables' names, types, sizes and order.
    std::uint32_t GetRetainDataSignature() const;
    bool ContainsRelocatableSymbols() const;

    // ---- queries ----
    // Every symbol the name means: a full path, a name in the scope, a location ("%MD9990.27"), or without
    // scope the name declared in any POU. exact: the path only, no scope and no POU-wide search.
    std::vector<const CSymbol*> FindSymbol(const std::wstring& name, const std::wstring& scope = L"",
                                           bool variablesOnly = true, bool exact = false) const;
    // A POU (kind mask: 0 any, else bit 1 programs, 2 blocks, 4 functions) by name.
    const CSymbol* FindPOU(const std::wstring& name, int filter = 0) const;
    // The path as the user wrote it, for display: the declared spelling of each part.
    std::wstring GetInstanceNameToView(const std::wstring& path) const;
    // Resolves a parsed expression in the scope: 0 with every match, or the parser's or finder's code
    // (4136 after the parser got the placeholders of an array named without subscripts, 4138 unknown,
    // 4134 several matches, which are in found too). Subscripts count from 0 and are numbers; before the
    // last part only an array of structures may have them ("pts[2].x").
    int Resolve(CVarParser& parser, const std::wstring& scope, std::vector<CResolvedSymbol>& found,
                bool exact = false) const;
    const std::vector<CSymbol>& GetSymbols() const { return m_symbols; }
    std::size_t GetCount() const { return m_symbols.size(); }
    unsigned long GetAreaBase(wchar_t area) const;

private:
    std::wstring Key(const std::wstring& text) const;
    // Notes a symbol added at i: the table is no longer as written, and the letter case it came in with.
    void NoteAdded(std::size_t i);
    // Brings the index up to the symbols there are (a query's first step).
    void Index() const;
    void ClearIndex();
    bool Fail(int code, const std::wstring& text, std::size_t offset, std::string_view source);
    // LoadString's steps over the parsed file, each false at the first problem, which the checks note: the table's
    // and the application's attributes with the areas, the data blocks, the symbols.
    struct FileChecks;
    bool LoadHeader(pugi::xml_node root, FileChecks& checks);
    bool LoadDataBlocks(pugi::xml_node root, FileChecks& checks);
    bool LoadSymbols(pugi::xml_node root, std::size_t textSize, FileChecks& checks);
    // True when loading what WriteString gives would leave the table as it is, once the data blocks and areas are
    // kept as the loader keeps them (KeepAsLoaded).
    bool ReadsBackAsItIs() const;
    void KeepAsLoaded();

    bool m_caseSensitive = false;
    bool m_codeByWords = false;
    bool m_dataByWords = false;
    bool m_valid = false;
    std::uint32_t m_optionsMask = 0;
    std::wstring m_appName;
    std::uint32_t m_targetId = 0;
    std::uint32_t m_codeId = 0;
    std::uint32_t m_debugMemoId = 0;
    std::uint32_t m_fullMemoId = 0;
    std::wstring m_resource;
    std::wstring m_stylesheet;
    std::vector<std::pair<wchar_t, std::pair<unsigned long, unsigned long>>> m_areas;
    std::vector<CDataBlock> m_dataBlocks;
    std::vector<CSymbol> m_symbols;
    // The symbols by the hash of their key: the path (or the location, the index then marked with LocationKey)
    // as Key gives it, and the last part of the path. The keys themselves are not kept: a lookup compares the
    // symbol's own text (PathHits, NameHits). Built by the first query after symbols came (a table that is only
    // filled and written, as a build's, never builds it): the first m_indexed symbols are in it.
    static constexpr std::size_t LocationKey = std::size_t(1) << (sizeof(std::size_t) * 8 - 1);
    mutable std::unordered_multimap<std::size_t, std::size_t> m_byPath;
    mutable std::unordered_multimap<std::size_t, std::size_t> m_byName;
    mutable std::atomic<std::size_t> m_indexed{0};
    mutable std::mutex m_indexLock;
    // The symbols whose path (or location) has the key, and those whose last part has it; in the order indexed.
    std::vector<std::size_t> PathHits(const std::wstring& key) const;
    std::vector<std::size_t> NameHits(const std::wstring& key) const;
    CPlcErrors m_errors;
    std::wstring m_lastError;
    CAddressGen* m_addressGen = nullptr;
    // Nothing changed the table since WriteFile wrote it.
    bool m_asWritten = false;
    // The letter case the name index was built with, and whether it changed while the table was filled.
    bool m_indexCaseSensitive = false;
    bool m_indexMixed = false;
};
