/*
 * Turns expressions into symbols with the addresses of the running application. Lookups go to the
 * shared CSymbolTable, whose Resolve works with file addresses; the virtual GetAddress then
 * supplies the address on the target. CRelocatedSymbolTable fills its base maps in
 * UpdateAddresses, and until that succeeds its symbols keep their file addresses. m_findError
 * holds the outcome of the latest FindSymbol or GetInstancesList call.
 */
#include "QeEmitter/symbols/DebugSymbolTable.h"

#include <cwctype>

#include "QeEmitter/RuntimeAddressReader.h"
#include "QeEmitter/symbols/VarParser.h"

// Defined here because the header only forward-declares CVarParser, and destroying the unique_ptr
// list needs the full type.
CDebugSymbolTable::~CDebugSymbolTable() = default;

std::vector<CResolvedSymbol> CDebugSymbolTable::FindSymbol(const std::wstring& expression, const std::wstring& scope,
                                                           bool variablesOnly, bool exact)
{
    std::vector<CResolvedSymbol> found;
    CVarParser parser(expression);
    m_findError = m_table.Resolve(parser, scope, found, exact);
    if (m_findError == VARFIND_AMBIGUOUS)
        return {};
    std::erase_if(found, [&](const CResolvedSymbol& r) {
        return variablesOnly && (r.symbol->kind == CSymbol::Pou || r.symbol->kind == CSymbol::Task);
    });
    // Resolve has put the element's displacement into r.address; it is kept while the base is
    // exchanged. A symbol at 0x100 with the element at 0x108 and a target address of 0x5000 gives
    // 0x5008.
    for (CResolvedSymbol& r : found)
        r.address = GetAddress(*r.symbol) + (r.address - r.symbol->address);
    return found;
}

std::wstring CDebugSymbolTable::VarPath(const std::wstring& var, const std::wstring& scope)
{
    return scope.empty() ? var : scope + L"." + var;
}

bool CDebugSymbolTable::SplitVarPath(const std::wstring& path, std::wstring& var, std::wstring& scope) const
{
    if (path.empty())
        return false;
    // A path that starts with % is a direct location, whose dots do not separate a scope.
    const std::size_t dot = path[0] == L'%' ? std::wstring::npos : path.find(L'.');
    if (dot != std::wstring::npos && m_table.FindPOU(path.substr(0, dot)) != nullptr) {
        scope = path.substr(0, dot);
        var = path.substr(dot + 1);
    } else {
        scope.clear();
        var = path;
    }
    return true;
}

bool CDebugSymbolTable::GetInstancesList(std::vector<std::wstring>& paths, std::vector<CVarParser*>& parsers,
                                         const std::wstring& expression, const std::wstring& scope)
{
    // Destroys the parsers of the previous call, so pointers handed out then must no longer be
    // used.
    ResetInstanceList();
    paths.clear();
    parsers.clear();
    CVarParser parser(expression);
    std::vector<CResolvedSymbol> found;
    m_findError = m_table.Resolve(parser, scope, found);
    // Several matches are wanted here, and an array named without subscripts still has a path, so
    // neither outcome counts as a failure.
    if (m_findError != 0 && m_findError != VARFIND_AMBIGUOUS && m_findError != VARPARSER_UNDEFINED_INDEXES)
        return false;
    std::vector<const CSymbol*> symbols;
    // Resolve leaves its list empty when subscripts are missing, so the symbols are looked up
    // again by path alone.
    if (m_findError == VARPARSER_UNDEFINED_INDEXES)
        symbols = m_table.FindSymbol(parser.GetPath(), scope);
    else
        for (const CResolvedSymbol& r : found)
            symbols.push_back(r.symbol);
    // Table paths carry no subscripts, so a trailing one is copied from the expression: "a.b[3]"
    // adds "[3]" to each path found.
    const std::wstring subscripts = [&] {
        const std::wstring parsed = parser.GetParsedString();
        const std::size_t open = parsed.rfind(L'[');
        return open != std::wstring::npos && parsed.back() == L']' ? parsed.substr(open) : std::wstring();
    }();
    for (const CSymbol* s : symbols) {
        paths.push_back(s->path + subscripts);
        m_instanceParsers.push_back(std::make_unique<CVarParser>(paths.back()));
        parsers.push_back(m_instanceParsers.back().get());
    }
    return !paths.empty();
}

void CDebugSymbolTable::ResetInstanceList()
{
    m_instanceParsers.clear();
}

std::vector<std::wstring> CDebugSymbolTable::GetFuncBlockInstances(const std::wstring& blockName) const
{
    std::vector<std::wstring> paths;
    const bool sensitive = m_table.IsCaseSensitive();
    auto same = [&](const std::wstring& a, const std::wstring& b) {
        if (sensitive || a.size() != b.size())
            return a == b;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (std::towupper(wint_t(a[i])) != std::towupper(wint_t(b[i])))
                return false;
        return true;
    };
    for (const CSymbol& s : m_table.GetSymbols())
        if (s.kind == CSymbol::Instance && same(s.type, blockName))
            paths.push_back(s.path);
    return paths;
}

std::uint32_t CDebugSymbolTable::GetSpecialSymbol(const std::wstring& name) const
{
    const std::vector<const CSymbol*> found = m_table.FindSymbol(name, L"", true, true);
    return found.empty() ? 0 : GetAddress(*found.front());
}

bool CRelocatedSymbolTable::UpdateAddresses()
{
    // Cleared first, so that a failed read leaves GetAddress on the file addresses instead of old
    // bases.
    m_initialised = false;
    m_areaBases.clear();
    m_blockBases.clear();
    _DYNAMIC_ADDRESSES record{};
    std::vector<unsigned long> blocks, functions;
    if (m_reader == nullptr || !m_reader->GetDynamicAddresses(true, record, blocks, functions))
        return false;
    m_areaBases = {{L'D', record.words[0]}, {L'B', record.words[1]}, {L'R', record.words[2]}, {L'C', record.words[3]}};
    const std::vector<CDataBlock>& known = m_table.GetDBlkRecs();
    // Blocks are paired by position, not by number. When the target reports fewer, the remaining
    // blocks get no base and their symbols keep the file address.
    for (std::size_t i = 0; i < known.size() && i < blocks.size(); ++i)
        m_blockBases[known[i].GetIndex()] = std::uint32_t(blocks[i]);
    return m_initialised = true;
}

std::uint32_t CRelocatedSymbolTable::GetAddress(const CSymbol& symbol) const
{
    // A frame symbol's address is an offset within a frame, so no area base applies to it.
    if (!m_initialised || !symbol.reloc.IsValid() || symbol.frame)
        return symbol.address;
    // Records of area K count from their own data block, the others from the base of their area.
    if (symbol.reloc.GetArea() == L'K') {
        const auto it = m_blockBases.find(symbol.reloc.GetBlock());
        return it == m_blockBases.end() ? symbol.address : it->second + symbol.reloc.GetOffset();
    }
    const auto it = m_areaBases.find(symbol.reloc.GetArea());
    return it == m_areaBases.end() ? symbol.address : it->second + symbol.reloc.GetOffset();
}

std::uint32_t CRelocatedSymbolTable::GetAutoVarAreaAddress() const
{
    const auto it = m_areaBases.find(L'D');
    return m_initialised && it != m_areaBases.end() ? it->second : CDebugSymbolTable::GetAutoVarAreaAddress();
}
