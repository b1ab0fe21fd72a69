/*
 * Builds, saves, reloads and searches the list of symbols of an application. AddModule flattens
 * the module's variables, POUs and tasks into m_symbols, WriteFile stores them as XML, and
 * LoadFile checks such a file and rebuilds the table. Searches run through a hash index that is
 * brought up to date on the first lookup after symbols were added; FindSymbol finds symbols by
 * name and scope, and Resolve adds subscripts and element addresses. m_asWritten tracks whether
 * the table still equals the last file written, which lets LoadWrittenFile skip the parse.
 */
#include "QeEmitter/symbols/SymbolTable.h"

#include <algorithm>
#include <cwctype>
#include <filesystem>
#include <fstream>

#include <fmt/format.h>
#include <fmt/xchar.h>
#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeEmitter/AddressGen.h"
#include "QeEmitter/CompilerOptions.h"
#include "QeEmitter/ImgFile.h"
#include "QeEmitter/MessageRows.h"
#include "QeEmitter/symbols/VarParser.h"
#include "QeEmitter/symbols/XmlText.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcStruct.h"
#include "QeTranslator/PlcTask.h"
#include "QeTranslator/PlcVar.h"

namespace {

// The position in this list is the value of CSymbol's kind: the writer indexes it by kind and the
// loader turns the position back into one. Both must keep the same order.
const char* const KindElement[] = {"var", "pou", "inst", "task"};
// Bounds the pairwise search for duplicate attributes. A symbol is written with at most 12, so a
// new attribute still fits.
constexpr std::size_t MaxAttributes = 16;
// Counted in dots of the path. It ends the recursion of AddVariable, also for a type that contains
// itself.
constexpr int MaxNesting = 32;

std::string U8(const std::wstring& text)
{
    return WideToUtf8String(text);
}

// Strict number: decimal, or hexadecimal after "0x"; no sign, no trailing text, 32 bits.
bool ParseNumber(const char* text, std::uint32_t& value)
{
    std::string_view s(text);
    int base = 10;
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        base = 16;
        s.remove_prefix(2);
    }
    // Ten digits are enough for 4294967295, and ten hexadecimal digits need 40 bits, so the 64-bit
    // sum cannot overflow before the range check. The caller's value is changed only on success.
    if (s.empty() || s.size() > 10)
        return false;
    std::uint64_t v = 0;
    for (char c : s) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * std::uint64_t(base) + std::uint64_t(d);
    }
    if (v > 0xFFFFFFFFull)
        return false;
    value = std::uint32_t(v);
    return true;
}

std::wstring Upper(std::wstring text)
{
    for (wchar_t& c : text)
        c = wchar_t(std::towupper(wint_t(c)));
    return text;
}

// FindPOU compares the stored type with these words to apply its filter, so both places must
// change together.
const wchar_t* PouKindWord(const CPlcObject& pou)
{
    if (dynamic_cast<const CPlcFunctionBlock*>(&pou) != nullptr)
        return L"FUNCTION_BLOCK";
    if (dynamic_cast<const CPlcFunction*>(&pou) != nullptr)
        return L"FUNCTION";
    return L"PROGRAM";
}

} // namespace

// The part after the last dot, so "Main.a.x" gives "x"; a path without a dot is its own name.
std::wstring CSymbol::Name() const
{
    const std::size_t dot = path.rfind(L'.');
    return dot == std::wstring::npos ? path : path.substr(dot + 1);
}

namespace {
// clang-format off
const PLCERR_TAB g_symbolFileRows[] = {
    {PLCERR_MAKECODE(SYMTAB_ERR_OPEN, 'S'), L"Symbol file cannot be read"},
    {PLCERR_MAKECODE(SYMTAB_ERR_SYNTAX, 'S'), L"Symbol file is not well-formed XML"},
    {PLCERR_MAKECODE(SYMTAB_ERR_CONTENT, 'S'), L"Symbol file holds an element or attribute the symbol table does not accept"},
    {PLCERR_MAKECODE(SYMTAB_ERR_LIMIT, 'S'), L"Symbol file exceeds the limits of the symbol table"},
    {PLCERR_MAKECODE(SYMTAB_ERR_WRITE, 'S'), L"Symbol file cannot be written"},
};
// clang-format on
} // namespace

const PLCERR_TAB* CSymbolTable::GetErrTab(std::size_t& count)
{
    count = std::size(g_symbolFileRows);
    return g_symbolFileRows;
}

CSymbolTable::CSymbolTable()
{
    qe::emitter::AddMessageRows(m_errors, g_symbolFileRows, std::size(g_symbolFileRows));
}
CSymbolTable::~CSymbolTable() = default;

void CSymbolTable::SetCompilerOptions(const CCompilerOptions& options)
{
    // Whatever changes the content to be written clears this flag, so that LoadWrittenFile reads
    // the file again instead of taking the table as it stands.
    m_asWritten = false;
    m_optionsMask = std::uint32_t(options.GetCrossReferenceOptions());
}

void CSymbolTable::SetRelocationInfo(const CImgFile& image)
{
    m_asWritten = false;
    const _TARGETADDRS_EX& info = image.GetTargetInfo();
    m_areas = {{L'C', {image.GetCodeAreaAddress(), info.t.dimCode}},
               {L'D', {info.t.addrAutoVar, info.t.dimData}},
               {L'B', {info.t.addrBitVar, info.t.dimDataBit}},
               {L'R', {info.t.addrRitVar, info.t.dimRitData}}};
}

// An unknown letter gives 0, which the caller cannot tell from an area that starts at 0.
unsigned long CSymbolTable::GetAreaBase(wchar_t area) const
{
    for (const auto& a : m_areas)
        if (a.first == area)
            return a.second.first;
    return 0;
}

void CSymbolTable::SetApplicationInfo(const std::wstring& name, std::uint32_t targetId, std::uint32_t codeId,
                                      std::uint32_t debugMemoId, std::uint32_t fullMemoId)
{
    m_asWritten = false;
    m_appName = name;
    m_targetId = targetId;
    m_codeId = codeId;
    m_debugMemoId = debugMemoId;
    m_fullMemoId = fullMemoId;
}

void CSymbolTable::SetDBlkRecs(const std::vector<CDataBlock>& blocks)
{
    m_asWritten = false;
    m_dataBlocks = blocks;
}

// The form in which paths and names are compared. Index entries and search texts must both pass
// through it, or a table that ignores letter case would miss its own symbols.
std::wstring CSymbolTable::Key(const std::wstring& text) const
{
    return m_caseSensitive ? text : Upper(text);
}

namespace {
// The index holds only hashes, not texts, so different names can share an entry. PathHits and
// NameHits therefore compare the text again.
std::size_t HashOf(const std::wstring& key)
{
    return std::hash<std::wstring>{}(key);
}
} // namespace

void CSymbolTable::SetCaseSensitive(bool on)
{
    if (on != m_caseSensitive)
        ClearIndex(); // its keys are of the other letter case
    m_caseSensitive = on;
    m_asWritten = false;
}

// Takes the index of the symbol just appended. The first symbol records the letter-case mode, and
// a later one added under another mode marks the table as mixed, which ReadsBackAsItIs refuses.
// The hash index is not touched; Index catches up later.
void CSymbolTable::NoteAdded(std::size_t i)
{
    m_asWritten = false;
    if (i == 0)
        m_indexCaseSensitive = m_caseSensitive;
    else if (m_indexCaseSensitive != m_caseSensitive)
        m_indexMixed = true;
}

// Called from const lookups, so several threads may arrive at once; the lock orders them among
// themselves. It does not cover m_symbols, so no symbol may be added or cleared while lookups run.
void CSymbolTable::Index() const
{
    // When the indexed count equals the number of symbols there is nothing to do, and no lock is
    // taken. The acquire pairs with the release store at the end, so a thread that sees the count
    // also sees the entries.
    if (m_indexed.load(std::memory_order_acquire) == m_symbols.size())
        return;
    const std::lock_guard<std::mutex> lock(m_indexLock);
    // Read again under the lock, since another thread may have finished the work meanwhile; the
    // loop then has nothing left. Otherwise it goes on where the last run stopped.
    std::size_t i = m_indexed.load(std::memory_order_relaxed);
    if (i == 0) {
        m_byPath.reserve(m_symbols.size() + m_symbols.size() / 4);
        m_byName.reserve(m_symbols.size());
    }
    for (; i < m_symbols.size(); ++i) {
        const CSymbol& s = m_symbols[i];
        m_byPath.emplace(HashOf(Key(s.path)), i);
        m_byName.emplace(HashOf(Key(s.Name())), i);
        // Locations share the path index but are always in upper case, whatever the table's mode.
        // The LocationKey bit in the stored index tells PathHits which text to compare.
        if (!s.location.empty())
            m_byPath.emplace(HashOf(Upper(s.location)), i | LocationKey);
    }
    m_indexed.store(i, std::memory_order_release);
}

// Setting the count to 0 makes the next lookup index every symbol afresh. It is needed whenever
// symbols are removed or the form of the keys changes, as Index only ever adds entries.
void CSymbolTable::ClearIndex()
{
    const std::lock_guard<std::mutex> lock(m_indexLock);
    m_byPath.clear();
    m_byName.clear();
    m_indexed.store(0, std::memory_order_release);
}

// Expects a key already in the form of Key, or in upper case for a location. The hits come in no
// defined order, and a symbol whose path and location both match appears twice; FindSymbol sorts
// and removes such doubles.
std::vector<std::size_t> CSymbolTable::PathHits(const std::wstring& key) const
{
    Index();
    std::vector<std::size_t> hits;
    auto [from, to] = m_byPath.equal_range(HashOf(key));
    for (auto it = from; it != to; ++it) {
        const std::size_t i = it->second & ~LocationKey;
        const CSymbol& s = m_symbols[i];
        if ((it->second & LocationKey) != 0 ? Upper(s.location) == key : Key(s.path) == key)
            hits.push_back(i);
    }
    return hits;
}

std::vector<std::size_t> CSymbolTable::NameHits(const std::wstring& key) const
{
    Index();
    std::vector<std::size_t> hits;
    auto [from, to] = m_byName.equal_range(HashOf(key));
    for (auto it = from; it != to; ++it)
        if (Key(m_symbols[it->second].Name()) == key)
            hits.push_back(it->second);
    return hits;
}

void CSymbolTable::AddTail(const CSymbol& symbol)
{
    m_symbols.push_back(symbol);
    NoteAdded(m_symbols.size() - 1);
}

// Removes symbols and data blocks but leaves the application's name and ids, the areas and the
// options as they are.
void CSymbolTable::Clear()
{
    m_asWritten = false;
    m_indexMixed = false;
    m_symbols.clear();
    ClearIndex();
    m_dataBlocks.clear();
    m_valid = false;
}

// Keeps the symbols, so lookups still work, but TestApplicationInfo answers false from now on.
void CSymbolTable::Invalidate()
{
    m_asWritten = false;
    m_valid = false;
    m_codeId = 0;
    m_debugMemoId = 0;
    m_fullMemoId = 0;
}

bool CSymbolTable::TestApplicationInfo(std::uint32_t codeId, std::uint32_t debugMemoId, std::uint32_t memoId) const
{
    return m_valid && codeId == m_codeId && debugMemoId == m_debugMemoId && memoId == m_fullMemoId;
}

std::uint32_t CSymbolTable::GetRetainDataSignature() const
{
    // FNV-1a over what the retained data's layout depends on, in table order.
    std::uint32_t hash = 2166136261u;
    // Feeds the value byte by byte, lowest first, so the signature does not depend on the byte
    // order of the machine that computes it.
    auto mix = [&hash](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            hash ^= (v >> (8 * i)) & 0xFF;
            hash *= 16777619u;
        }
    };
    // The members listed for element 0 of an array of structures add nothing to the array's own row (and
    // were not listed before): left out, so that a build of an unchanged project keeps its signature.
    auto inArrayElement = [&](const std::wstring& path) {
        // Tests every outer path in turn: for "a.b.c" first "a", then "a.b". One array among them
        // is enough.
        for (std::size_t dot = path.find(L'.'); dot != std::wstring::npos; dot = path.find(L'.', dot + 1))
            for (const CSymbol* outer : FindSymbol(path.substr(0, dot), L"", true, true))
                if (!outer->dims.empty())
                    return true;
        return false;
    };
    for (const CSymbol& s : m_symbols) {
        if (s.kind != CSymbol::Variable || !s.retain || inArrayElement(s.path))
            continue;
        // Through Key, a change of letter case alone keeps the signature in a table that ignores
        // case.
        for (wchar_t c : Key(s.path))
            mix(std::uint32_t(c));
        // Separates path and type, so that "ab" with type "c" does not feed the same values as "a"
        // with type "bc".
        mix(0xFFFFFFFFu);
        for (wchar_t c : Upper(s.type))
            mix(std::uint32_t(c));
        mix(std::uint32_t(s.typeCode));
        mix(s.size);
        for (int d : s.dims)
            mix(std::uint32_t(d));
        // The offset within the area is used where there is one, so moving the whole area to
        // another base leaves the signature unchanged.
        mix(s.reloc.IsValid() ? s.reloc.GetOffset() : s.address);
    }
    return hash;
}

bool CSymbolTable::ContainsRelocatableSymbols() const
{
    return std::any_of(m_symbols.begin(), m_symbols.end(), [](const CSymbol& s) { return s.IsRelocatable(); });
}

// ---- filling ----

namespace {

// The variables a POU declares, in the order of its lists, without its externals: an external is the global
// variable itself, listed once where it is declared (a page that names the next page's instance as an external,
// and so on along a chain of pages, would list every instance again below each holder).
template <class Fn> void ForEachOwnVariable(const CPlcProgram& pou, Fn&& fn)
{
    // An object in a list that is not a CPlcVar reaches the callback as null, so callbacks must
    // test for it.
    for (int kind = 0; kind < PLCVARLIST_COUNT; ++kind)
        if (kind != PLCVARLIST_EXTERNAL)
            if (const CPlcObjList* list = pou.FindVarList(PlcVarListKind(kind)))
                for (CPlcObject* o : *list)
                    fn(dynamic_cast<const CPlcVar*>(o));
}

} // namespace

// Appends the variable and then, for a block instance or structure, calls itself for each member
// with a longer path. With relative set, the variable is a member whose offset counts from
// baseAddress, the address of its holder. The scope stays that of the outermost variable, so
// members of "Main.a" also have the scope "Main".
void CSymbolTable::AddVariable(const CPlcVar& var, const std::wstring& path, const std::wstring& scope,
                               CPlcModule* module, std::uint32_t baseAddress, bool relative)
{
    const CPlcAddr& addr = var.GetAddr();
    // A variable without an address has nothing to show and is left out; a member is placed by its
    // holder, so it is taken anyway.
    if (!addr.IsAllocated() && !relative)
        return;
    CSymbol s;
    s.path = path;
    s.scope = scope;
    s.type = var.GetTypeName();
    s.typeCode = var.GetTypeClass();
    for (int i = 0; i < var.GetDims().GetNumDims(); ++i)
        s.dims.push_back(var.GetDims().GetArrayDim(i));
    s.retain = var.IsRetain();
    s.location = var.GetLocation().ToString();
    const std::uint32_t offset = relative ? std::uint32_t(addr.GetOffset()) : 0;
    // A bit index can run past one byte and is split into byte and bit: index 11 adds 1 to the
    // address and leaves bit 3.
    if (addr.IsBitAddress()) {
        s.address = addr.GetAbsoluteAddress() + std::uint32_t(addr.GetBitIndex() / 8);
        s.bit = addr.GetBitIndex() % 8;
        s.size = 1;
    } else if (relative) {
        s.address = baseAddress + offset;
    } else if (addr.IsBaseRelative()) {
        // The address is now an offset from a base known only at run time. The flag keeps
        // relocation away from it and stops the listing of its members.
        s.frame = true;
        s.address = std::uint32_t(addr.GetOffset());
    } else {
        s.address = addr.GetAbsoluteAddress();
    }
    CAddressGen* gen = m_addressGen;
    // Bits already have size 1. For the rest the generator is asked, and a negative answer is
    // stored as 0.
    if (s.size == 0 && gen != nullptr) {
        const long bytes = gen->GetDataSize(&var);
        s.size = bytes > 0 ? std::uint32_t(bytes) : 0;
    }
    CPlcObject* type = var.GetBaseObject();
    // A variable of a derived type may not be linked to its type object; the module then finds it
    // by name, since without it no members could be listed.
    if (type == nullptr && module != nullptr && var.GetTypeClass() == TYVAR_DERIVED)
        type = module->FindObject(var.GetTypeName());
    auto* block = dynamic_cast<CPlcFunctionBlock*>(type);
    auto* structure = dynamic_cast<CPlcStruct*>(type);
    if (block != nullptr)
        s.kind = CSymbol::Instance;
    // Only area K has a data block number; the other areas store -1.
    if (addr.HasRelocation() && !s.frame) {
        const CPlcRelocation& r = addr.GetRelocation();
        s.reloc = CRelocationRecord(wchar_t(r.type), r.offset, s.size, r.type == L'K' ? r.dataBlock : -1);
    }
    // What the members need of their holder; the symbol itself moves into the table.
    const bool frame = s.frame;
    const bool array = !s.dims.empty();
    const bool retain = s.retain;
    const CRelocationRecord holderReloc = s.reloc;
    const std::uint32_t base = s.address;
    m_symbols.push_back(std::move(s));
    NoteAdded(m_symbols.size() - 1);
    // An array of structures names the members of its element 0 ("pts.x"); a subscript moves them by
    // elements (Resolve). Arrays of blocks list no members.
    if ((block == nullptr && structure == nullptr) || frame || (array && structure == nullptr) ||
        std::count(path.begin(), path.end(), L'.') >= MaxNesting)
        return;
    auto member = [&](const CPlcVar* m) {
        if (m == nullptr)
            return;
        // An index, not a pointer, because the recursive call grows m_symbols and may move it.
        // Everything from here on is this member with its own members. Their relocation is derived
        // from the holder: with the holder at 0x200 and relocation offset 0x20, a member at 0x208
        // gets offset 0x28.
        const std::size_t before = m_symbols.size();
        AddVariable(*m, path + L"." + m->GetName(), scope, module, base, true);
        // Members move with their instance.
        if (holderReloc.IsValid())
            for (std::size_t i = before; i < m_symbols.size(); ++i)
                if (m_symbols[i].kind != CSymbol::Pou && !m_symbols[i].frame)
                    m_symbols[i].reloc = CRelocationRecord(holderReloc.GetArea(),
                                                           holderReloc.GetOffset() + (m_symbols[i].address - base),
                                                           m_symbols[i].size, holderReloc.GetBlock());
        // Members of a retained holder are retained too; a member retained by itself stays so in
        // any case.
        for (std::size_t i = before; i < m_symbols.size(); ++i)
            m_symbols[i].retain = m_symbols[i].retain || retain;
    };
    if (block != nullptr) {
        ForEachOwnVariable(*block, member);
    } else {
        for (std::size_t i = 0; i < structure->GetMemberCount(); ++i)
            member(structure->GetMember(i));
    }
}

void CSymbolTable::AddModule(CPlcModule& module, CAddressGen& addressGen)
{
    m_asWritten = false;
    // Must be set before the first AddVariable, which asks the generator for the sizes.
    m_addressGen = &addressGen;
    m_codeByWords = addressGen.IsCodeAddressedByWords();
    m_dataByWords = addressGen.IsDataAddressedByWords();
    // Globals have an empty scope and their bare name as path, which is how FindSymbol tells them
    // from local variables.
    for (CPlcObject* o : module.GetGlobalVars())
        if (auto* v = dynamic_cast<CPlcVar*>(o))
            AddVariable(*v, v->GetName(), L"", &module, 0, false);
    const std::uint32_t codeBase = std::uint32_t(addressGen.GetCodeAreaAddress());
    // Adds the row of the POU itself and, if asked, its variables. Function blocks are added
    // without variables, since these exist only in instances, where AddVariable lists them below
    // the instance's path.
    auto pou = [&](CPlcObject* o, bool variables) {
        auto* p = dynamic_cast<CPlcProgram*>(o);
        if (p == nullptr)
            return;
        CSymbol s;
        s.kind = CSymbol::Pou;
        s.path = p->GetName();
        s.type = PouKindWord(*p);
        s.address = codeBase + p->GetCodeOffset();
        if (p->HasBody())
            s.reloc = CRelocationRecord(L'C', p->GetCodeOffset(), 0);
        m_symbols.push_back(std::move(s));
        NoteAdded(m_symbols.size() - 1);
        if (variables)
            ForEachOwnVariable(*p, [&](const CPlcVar* var) {
                // The path is exactly scope, dot and name; the search for bare names in FindSymbol
                // depends on this form.
                if (var != nullptr)
                    AddVariable(*var, p->GetName() + L"." + var->GetName(), p->GetName(), &module, 0, false);
            });
    };
    for (CPlcObject* o : module.GetPrograms())
        pou(o, true);
    for (CPlcObject* o : module.GetFunctionBlocks())
        pou(o, false);
    for (CPlcObject* o : module.GetFunctions())
        pou(o, true);
    for (CPlcObject* o : module.GetTasks()) {
        auto* task = dynamic_cast<CPlcTask*>(o);
        if (task == nullptr)
            continue;
        CSymbol s;
        s.kind = CSymbol::Task;
        s.path = task->GetName();
        s.type = L"TASK";
        // For a task this field holds its ID, not a memory address. It gets no relocation record,
        // so it is never moved.
        s.address = task->GetID();
        m_symbols.push_back(std::move(s));
        NoteAdded(m_symbols.size() - 1);
    }
    // Kept in the generator's order, because CRelocatedSymbolTable pairs these blocks by position
    // with the addresses the target reports.
    m_dataBlocks = addressGen.GetDataBlocks();
    m_valid = true;
}

// ---- writing ----

std::string CSymbolTable::WriteString(const std::wstring& stylesheet) const
{
    // The declaration is ours, so that its attributes keep their order.
    qe::symbols::CXmlText out(4096 + 112 * m_symbols.size(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // LoadString strips the same leading text and keeps the remainder as the stylesheet, so the
    // two must change together.
    out.Instruction("xml-stylesheet", "type=\"text/xsl\" href=\"" + U8(stylesheet));
    out.Start("symbolTable");
    out.Number("version", 1);
    out.Number("caseSensitive", m_caseSensitive ? 1 : 0);
    out.Number("codeByWords", m_codeByWords ? 1 : 0);
    out.Number("dataByWords", m_dataByWords ? 1 : 0);
    out.HexNumber("optionsMask", m_optionsMask);
    out.Start("application");
    out.Attribute("name", m_appName);
    out.HexNumber("targetId", m_targetId);
    out.HexNumber("codeId", m_codeId);
    out.HexNumber("debugMemoId", m_debugMemoId);
    out.HexNumber("fullMemoId", m_fullMemoId);
    out.Attribute("resource", m_resource);
    out.End();
    out.Start("areas");
    for (const auto& a : m_areas) {
        out.Start("area");
        out.Attribute("letter", std::wstring(1, a.first));
        out.HexNumber("base", std::uint32_t(a.second.first));
        out.HexNumber("size", std::uint32_t(a.second.second));
        out.End();
    }
    out.End();
    out.Start("dataBlocks");
    // The loader refuses a file whose count differs from the number of elements, here as well as
    // for the symbols.
    out.Number("count", (long long)unsigned(m_dataBlocks.size()));
    for (const CDataBlock& b : m_dataBlocks) {
        const _DATABLOCKREC_EXT& r = b.GetRecord();
        out.Start("db");
        out.Number("id", unsigned(r.id));
        out.Number("kind", unsigned(r.kind));
        out.HexNumber("address", r.address);
        out.Number("numElems", unsigned(r.numElems));
        out.Number("elemSize", int(r.elemSize));
        out.Number("access", unsigned(r.access));
        out.Number("flags", unsigned(r.flags));
        out.Number("img", unsigned(r.img));
        out.End();
    }
    out.End();
    out.Start("symbols");
    out.Number("count", (long long)unsigned(m_symbols.size()));
    std::string dims;
    for (const CSymbol& s : m_symbols) {
        // The kind is used as an index without a check, so it must be one of the four kinds.
        out.Start(KindElement[s.kind]);
        out.Attribute("path", s.path);
        // Optional attributes are left out at their default, and the loader assumes the same
        // default when they are missing: no scope, no dimensions, bit -1, not frame, not retained.
        if (!s.scope.empty())
            out.Attribute("scope", s.scope);
        out.Attribute("type", s.type);
        out.Number("typeCode", s.typeCode);
        if (!s.dims.empty()) {
            // Dimensions become a comma-separated list, for example "4,3", which LoadSymbols
            // splits again.
            dims.clear();
            for (int d : s.dims)
                dims += (dims.empty() ? "" : ",") + std::to_string(d);
            out.Attribute("dims", std::string_view(dims));
        }
        out.HexNumber("addr", s.address);
        out.Number("size", s.size);
        if (s.bit >= 0)
            out.Number("bit", s.bit);
        if (s.frame)
            out.Number("frame", 1);
        if (s.retain)
            out.Number("retain", 1);
        if (!s.location.empty())
            out.Attribute("loc", s.location);
        if (s.reloc.IsValid())
            out.Attribute("reloc", s.reloc.ToString());
        out.End();
    }
    out.End();
    out.End();
    return out.Take();
}

bool CSymbolTable::WriteFile(const std::wstring& path, const std::wstring& stylesheet,
                             const std::function<void(std::string&&)>& written)
{
    m_errors.Reset();
    if (stylesheet.find(L"?>") != std::wstring::npos)
        return Fail(SYMTAB_ERR_WRITE, L"the stylesheet text would end its instruction", 0, {});
    m_stylesheet = stylesheet;
    std::string text = WriteString(stylesheet);
    {
        // The inner block closes the file before the callback runs, so the callback may open it.
        std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
        // The flush is part of the test because buffered data may fail only when it really goes to
        // disk.
        if (!out || !out.write(text.data(), std::streamsize(text.size())) || !out.flush())
            return Fail(SYMTAB_ERR_WRITE, L"cannot write " + path, 0, {});
    }
    // Set only after the whole text is out. The text itself is then moved to the callback, so it
    // must not be used afterwards.
    m_asWritten = true;
    if (written)
        written(std::move(text));
    return true;
}

namespace {
// A text the file gives back as it is: no NUL (the writer ends a value there), no surrogate or value beyond
// Unicode (the UTF-8 round trip would replace it), within the loader's length.
bool TextReadsBack(const std::wstring& text, std::size_t limit = CSymbolTable::MaxNameLength)
{
    if (text.size() > limit)
        return false;
    for (wchar_t c : text) {
        const auto code = std::uint32_t(c);
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
    }
    return true;
}
} // namespace

// Answers whether loading the written file would give this same table. Its conditions mirror the
// checks of LoadHeader, LoadDataBlocks and LoadSymbols, so a limit changed there must change here
// too. A false answer costs only a full load.
bool CSymbolTable::ReadsBackAsItIs() const
{
    // Symbols added under another letter-case mode than the current one would be noted differently
    // by a load.
    if (m_indexMixed || (!m_symbols.empty() && m_indexCaseSensitive != m_caseSensitive))
        return false;
    // The stylesheet instruction: only plain text is sure to come back unchanged.
    for (wchar_t c : m_stylesheet)
        if (c < 0x20 || c > 0x7E || c == L'?')
            return false;
    if (!TextReadsBack(m_appName) || !TextReadsBack(m_resource) || m_areas.size() > 8 ||
        m_dataBlocks.size() > MaxDataBlocks || m_symbols.size() > MaxSymbols)
        return false;
    for (const auto& a : m_areas)
        if (a.first < L'A' || a.first > L'Z')
            return false;
    for (const CSymbol& s : m_symbols) {
        if (s.kind < CSymbol::Variable || s.kind > CSymbol::Task || s.path.empty() || !TextReadsBack(s.path) ||
            !TextReadsBack(s.scope) || !TextReadsBack(s.type) || !TextReadsBack(s.location) || s.typeCode < 0 ||
            s.bit < -1 || s.bit > 7 || s.dims.size() > MaxDims)
            return false;
        for (int d : s.dims)
            if (d <= 0)
                return false;
        // The text of a relocation with an ASCII letter and a block number of at most nine digits (or none) reads
        // back as it is; any other is read back to see.
        const wchar_t area = s.reloc.GetArea();
        const int block = s.reloc.GetBlock();
        const bool plainReloc = ((area >= L'A' && area <= L'Z') || (area >= L'a' && area <= L'z')) &&
                                (block == -1 || (block >= 0 && block < 1000000000));
        if (s.reloc.IsValid() && !plainReloc) {
            // The slow way for unusual records: write the text, parse it and compare with the
            // original.
            CRelocationRecord back;
            if (!back.FromString(s.reloc.ToString()) || !(back == s.reloc))
                return false;
        }
    }
    return true;
}

void CSymbolTable::KeepAsLoaded()
{
    // The loader makes each data block from the record's fields the file holds, and reads areas in 32 bits.
    for (CDataBlock& b : m_dataBlocks) {
        const _DATABLOCKREC_EXT& r = b.GetRecord();
        b = CDataBlock(_DATABLOCKREC_EXT{r.img, r.kind, r.id, r.address, r.numElems, r.elemSize, r.access, r.flags});
    }
    for (auto& a : m_areas)
        a.second = {std::uint32_t(a.second.first), std::uint32_t(a.second.second)};
}

// Takes the table in memory as the result of the load if nothing has changed since WriteFile and
// the content survives the round trip. The path is then not opened, so it must be the file that
// was written last. In every other case the file is really read.
bool CSymbolTable::LoadWrittenFile(const std::wstring& path, CAddressGen* addressGen)
{
    if (!m_asWritten || !ReadsBackAsItIs())
        return LoadFile(path, addressGen);
    m_errors.Reset();
    KeepAsLoaded();
    // From here on this does the same as the end of LoadString, so that the generator is set up
    // alike on both ways.
    m_addressGen = addressGen;
    if (addressGen != nullptr) {
        addressGen->SetSymbolTable(this);
        addressGen->SetCodeAddressedByWords(m_codeByWords);
        addressGen->SetDataAddressedByWords(m_dataByWords);
    }
    m_valid = true;
    return true;
}

// ---- loading ----

bool CSymbolTable::Fail(int code, const std::wstring& text, std::size_t offset, std::string_view source)
{
    // Records the error, marks the table as not valid and returns false, so callers can return its
    // result directly. An empty source means there is no place to name, as with a file that cannot
    // be opened.
    std::wstring where;
    if (!source.empty()) {
        offset = std::min(offset, source.size());
        const std::size_t line = std::size_t(std::count(source.begin(), source.begin() + long(offset), '\n')) + 1;
        const std::size_t lineStart = source.rfind('\n', offset == 0 ? 0 : offset - 1);
        const std::size_t column = offset - (lineStart == std::string_view::npos ? 0 : lineStart + 1) + 1;
        where = fmt::format(L" (line {}, column {})", line, column);
    }
    m_lastError = text + where;
    m_errors.AddError(code, L'S', nullptr, m_lastError);
    m_valid = false;
    return false;
}

bool CSymbolTable::LoadFile(const std::wstring& path, CAddressGen* addressGen)
{
    m_errors.Reset();
    std::error_code ec;
    const std::uintmax_t bytes = std::filesystem::file_size(std::filesystem::path(path), ec);
    if (ec)
        return Fail(SYMTAB_ERR_OPEN, L"cannot read " + path, 0, {});
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (bytes > MaxFileBytes)
        return Fail(SYMTAB_ERR_LIMIT, fmt::format(L"{} is larger than {} bytes", path, MaxFileBytes), 0, {});
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    // The buffer has the size just queried, and a read that yields fewer bytes counts as a
    // failure, for instance if the file shrank meanwhile.
    std::string text(std::size_t(bytes), '\0');
    if (!in || !in.read(text.data(), std::streamsize(bytes)))
        return Fail(SYMTAB_ERR_OPEN, L"cannot read " + path, 0, {});
    return LoadString(text, addressGen);
}

// The checks of a symbol file's elements: each answers false on a problem and notes the first one with its place.
struct CSymbolTable::FileChecks {
    std::wstring problem;
    std::size_t at = 0;

    // Returns false so that a check can be written as "condition || Bad(...)" within a chain of
    // conditions.
    bool Bad(pugi::xml_node node, const std::wstring& what)
    {
        // Later calls keep the first problem, since what follows may only be a consequence of it.
        if (problem.empty()) {
            problem = what;
            // pugixml gives -1 when it knows no offset; that becomes the start of the text.
            at = std::size_t(std::max<std::ptrdiff_t>(node.offset_debug(), 0));
        }
        return false;
    }
    // Every element: a bounded number of attributes, none given twice.
    bool AttributesOk(pugi::xml_node node)
    {
        std::size_t n = 0;
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute(), ++n) {
            if (n >= MaxAttributes)
                return Bad(node, L"too many attributes");
            // pugixml accepts repeated attributes and a lookup by name returns the first one, so
            // doubles have to be found by comparing each with those before it.
            for (pugi::xml_attribute b = node.first_attribute(); b != a; b = b.next_attribute())
                if (std::string_view(a.name()) == b.name())
                    return Bad(node, L"attribute " + qe::Utf8ToWide(a.name()) + L" given twice");
        }
        return true;
    }
    // A missing optional attribute leaves value as it was, so the caller must fill in the default
    // first.
    bool Number(pugi::xml_node node, const char* name, std::uint32_t& value, bool required = true)
    {
        pugi::xml_attribute a = node.attribute(name);
        if (!a)
            return !required || Bad(node, L"attribute " + qe::Utf8ToWide(name) + L" missing");
        if (!ParseNumber(a.value(), value))
            return Bad(node, L"attribute " + qe::Utf8ToWide(name) + L" is not a number");
        return true;
    }
    bool TextOf(pugi::xml_node node, const char* name, std::wstring& value)
    {
        // A missing attribute reads as empty text, not as an error; where text is needed, as for a
        // symbol's path, the caller checks for it. The length is counted in UTF-8 bytes.
        const std::string_view v = node.attribute(name).value();
        if (v.size() > MaxNameLength)
            return Bad(node, L"attribute " + qe::Utf8ToWide(name) + L" too long");
        value = qe::Utf8ToWide(v);
        return true;
    }
};

bool CSymbolTable::LoadHeader(pugi::xml_node root, FileChecks& checks)
{
    std::uint32_t flag = 0;
    bool ok = checks.AttributesOk(root);
    // The comma expression assigns the flag only after the number was read, and its true keeps the
    // chain going. The case mode is set directly, without SetCaseSensitive, which is possible
    // because LoadString has emptied the table and its index.
    ok = ok && checks.Number(root, "caseSensitive", flag) && ((m_caseSensitive = flag != 0), true);
    ok = ok && checks.Number(root, "codeByWords", flag) && ((m_codeByWords = flag != 0), true);
    ok = ok && checks.Number(root, "dataByWords", flag) && ((m_dataByWords = flag != 0), true);
    ok = ok && checks.Number(root, "optionsMask", m_optionsMask, false);
    pugi::xml_node app = root.child("application");
    ok = ok && (app || checks.Bad(root, L"no application element")) && checks.AttributesOk(app) &&
         checks.TextOf(app, "name", m_appName) && checks.Number(app, "targetId", m_targetId) &&
         checks.Number(app, "codeId", m_codeId) && checks.Number(app, "debugMemoId", m_debugMemoId) &&
         checks.Number(app, "fullMemoId", m_fullMemoId) && checks.TextOf(app, "resource", m_resource);
    m_areas.clear();
    // Without an areas element the first child is null, the loop does not run and the table has no
    // areas.
    for (pugi::xml_node a = root.child("areas").first_child(); ok && a; a = a.next_sibling()) {
        std::uint32_t base = 0, size = 0;
        const std::string_view letter = a.attribute("letter").value();
        ok = checks.AttributesOk(a) &&
             ((letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'Z') || checks.Bad(a, L"area letter")) &&
             checks.Number(a, "base", base) && checks.Number(a, "size", size) &&
             (m_areas.size() < 8 || checks.Bad(a, L"too many areas"));
        if (ok)
            m_areas.push_back({wchar_t(letter[0]), {base, size}});
    }
    return ok;
}

bool CSymbolTable::LoadDataBlocks(pugi::xml_node root, FileChecks& checks)
{
    bool ok = true;
    pugi::xml_node blocks = root.child("dataBlocks");
    std::uint32_t claimed = 0;
    // The count is optional: without it claimed stays 0, and any block in the file is then one too
    // many.
    ok = ok && checks.Number(blocks, "count", claimed, false) &&
         (claimed <= MaxDataBlocks || checks.Bad(blocks, L"data block count beyond the limit"));
    std::size_t seen = 0;
    for (pugi::xml_node b = blocks.first_child(); ok && b; b = b.next_sibling(), ++seen) {
        std::uint32_t id = 0, kind = 0, address = 0, elems = 0, size = 0, access = 0, flags = 0, img = 0;
        // The element size is signed: handle blocks are written with a negative size (-4).
        const char* sizeText = b.attribute("elemSize").value();
        // ParseNumber accepts no sign, so the minus is noted here and only the digits behind it
        // are parsed.
        const bool negativeSize = sizeText[0] == '-';
        // Every field is checked against the width of its record member before the narrowing casts
        // below, which therefore lose nothing. The element size may go from -0x8000 to 0x7FFF, the
        // range of 16 signed bits.
        ok = (seen < claimed || checks.Bad(b, L"more data blocks than counted")) && checks.AttributesOk(b) &&
             checks.Number(b, "id", id) && checks.Number(b, "kind", kind) && checks.Number(b, "address", address) &&
             checks.Number(b, "numElems", elems) &&
             (!negativeSize || ParseNumber(sizeText + 1, size) ||
              checks.Bad(b, L"attribute elemSize is not a number")) &&
             (negativeSize || checks.Number(b, "elemSize", size)) && checks.Number(b, "access", access) &&
             checks.Number(b, "flags", flags) && checks.Number(b, "img", img) &&
             ((id <= 0xFFFF && kind <= 0xFF && size <= (negativeSize ? 0x8000u : 0x7FFFu) && access <= 0xFF &&
               flags <= 0xFF && img <= 0xFF) ||
              checks.Bad(b, L"data block field out of range"));
        // The text "-4" was parsed as 4 and becomes 0xFFFFFFFC here; the cast to 16 bits then
        // gives -4.
        if (ok && negativeSize)
            size = std::uint32_t(-std::int32_t(size));
        // The record is filled by position, so the order must follow the declaration of
        // _DATABLOCKREC_EXT, as in KeepAsLoaded.
        if (ok)
            m_dataBlocks.emplace_back(_DATABLOCKREC_EXT{std::uint8_t(img), std::uint8_t(kind), std::uint16_t(id),
                                                        address, elems, std::int16_t(size), std::uint8_t(access),
                                                        std::uint8_t(flags)});
    }
    ok = ok && (seen == claimed || checks.Bad(blocks, L"data block count does not match"));

    return ok;
}

bool CSymbolTable::LoadSymbols(pugi::xml_node root, std::size_t textSize, FileChecks& checks)
{
    bool ok = true;
    std::uint32_t claimed = 0;
    std::size_t seen = 0;
    pugi::xml_node symbols = root.child("symbols");
    claimed = 0;
    ok = ok && (symbols || checks.Bad(root, L"no symbols element")) && checks.Number(symbols, "count", claimed) &&
         (claimed <= MaxSymbols || checks.Bad(symbols, L"symbol count beyond the limit"));
    if (ok) {
        // Room for the symbols the file can hold (a symbol takes more than 32 bytes), never the claim.
        const std::size_t room = std::min<std::size_t>(claimed, textSize / 32);
        m_symbols.reserve(room);
    }
    seen = 0;
    for (pugi::xml_node n = symbols.first_child(); ok && n; n = n.next_sibling(), ++seen) {
        // Tested before the element is read, so no more symbols are taken in than the count, which
        // is itself limited.
        if (seen >= claimed) {
            ok = checks.Bad(n, L"more symbols than counted");
            break;
        }
        CSymbol s;
        const auto kind = std::find_if(std::begin(KindElement), std::end(KindElement),
                                       [&](const char* k) { return std::string_view(k) == n.name(); });
        // This value of bit stands for a missing attribute and becomes -1 below; a given one must
        // be 0 to 7.
        std::uint32_t typeCode = 0, bit = 0xFFFFFFFFu, frame = 0, retain = 0;
        std::wstring dims, reloc;
        ok = (kind != std::end(KindElement) || checks.Bad(n, L"unknown element " + qe::Utf8ToWide(n.name()))) &&
             checks.AttributesOk(n) && checks.TextOf(n, "path", s.path) &&
             (!s.path.empty() || checks.Bad(n, L"symbol without path")) && checks.TextOf(n, "scope", s.scope) &&
             checks.TextOf(n, "type", s.type) && checks.Number(n, "typeCode", typeCode) &&
             checks.Number(n, "addr", s.address) && checks.Number(n, "size", s.size) &&
             checks.Number(n, "bit", bit, false) && checks.Number(n, "frame", frame, false) &&
             checks.Number(n, "retain", retain, false) && checks.TextOf(n, "loc", s.location) &&
             checks.TextOf(n, "dims", dims) && checks.TextOf(n, "reloc", reloc) &&
             (bit == 0xFFFFFFFFu || bit < 8 || checks.Bad(n, L"bit"));
        if (!ok)
            break;
        s.kind = int(kind - std::begin(KindElement));
        // Masking the top bit keeps the type code from turning negative as an int.
        s.typeCode = int(typeCode & 0x7FFFFFFF);
        s.bit = bit == 0xFFFFFFFFu ? -1 : int(bit);
        s.frame = frame != 0;
        s.retain = retain != 0;
        if (!reloc.empty() && !s.reloc.FromString(reloc)) {
            ok = checks.Bad(n, L"relocation record " + reloc);
            break;
        }
        // For "4,3" the parts are "4" at 0 and "3" at 2, then p is 4 and the loop ends. The test
        // uses <= so that a trailing comma, as in "4,", leads to one more, empty part, which
        // ParseNumber rejects.
        for (std::size_t p = 0; ok && !dims.empty() && p <= dims.size();) {
            std::size_t q = dims.find(L',', p);
            if (q == std::wstring::npos)
                q = dims.size();
            std::uint32_t d = 0;
            const std::string part = U8(dims.substr(p, q - p));
            ok = (ParseNumber(part.c_str(), d) && d > 0 && d <= 0x7FFFFFFF && s.dims.size() < MaxDims) ||
                 checks.Bad(n, L"dimensions " + dims);
            s.dims.push_back(int(d));
            p = q + 1;
        }
        if (ok)
            AddTail(s);
    }
    // Too few elements are refused as well, so a file with symbols cut out does not pass for a
    // complete one.
    ok = ok && (seen == claimed || checks.Bad(symbols, L"symbol count does not match"));
    return ok;
}

bool CSymbolTable::LoadString(std::string_view text, CAddressGen* addressGen)
{
    m_errors.Reset();
    // The old content goes before anything is checked, so after a failed load the table is empty
    // and not restored.
    Clear();
    m_addressGen = addressGen;
    if (text.size() > MaxFileBytes)
        return Fail(SYMTAB_ERR_LIMIT, L"symbol file too large", 0, {});
    pugi::xml_document doc;
    // By default pugixml drops processing instructions; parse_pi keeps the one that names the
    // stylesheet.
    const pugi::xml_parse_result parsed = doc.load_buffer(
        text.data(), text.size(), pugi::parse_default | pugi::parse_pi | pugi::parse_declaration, pugi::encoding_utf8);
    if (!parsed)
        return Fail(SYMTAB_ERR_SYNTAX, qe::Utf8ToWide(parsed.description()), std::size_t(parsed.offset), text);

    FileChecks checks;
    for (pugi::xml_node pi = doc.first_child(); pi; pi = pi.next_sibling())
        if (pi.type() == pugi::node_pi && std::string_view(pi.name()) == "xml-stylesheet") {
            std::string_view v = pi.value();
            constexpr std::string_view lead = "type=\"text/xsl\" href=\"";
            // A text with another beginning is kept whole.
            if (v.substr(0, lead.size()) == lead)
                v.remove_prefix(lead.size());
            m_stylesheet = qe::Utf8ToWide(v);
        }
    pugi::xml_node root = doc.document_element();
    if (std::string_view(root.name()) != "symbolTable")
        return Fail(SYMTAB_ERR_CONTENT, L"not a symbol table",
                    std::size_t(std::max<std::ptrdiff_t>(root.offset_debug(), 0)), text);
    // The header comes first because it sets the letter-case mode that NoteAdded records for the
    // symbols. The first failing step stops the rest.
    const bool ok = LoadHeader(root, checks) && LoadDataBlocks(root, checks) && LoadSymbols(root, text.size(), checks);
    if (!ok) {
        // Symbols and blocks read before the problem are dropped, so no partial list stays behind.
        // Header values already read remain, but Fail marks the table as not valid.
        m_symbols.clear();
        ClearIndex();
        m_dataBlocks.clear();
        // The error code depends on the wording: a problem text that contains "limit", such as
        // "symbol count beyond the limit", gives SYMTAB_ERR_LIMIT. Rewording those messages would
        // change the code reported.
        return Fail(checks.problem.empty()                                ? SYMTAB_ERR_CONTENT
                    : checks.problem.find(L"limit") != std::wstring::npos ? SYMTAB_ERR_LIMIT
                                                                          : SYMTAB_ERR_CONTENT,
                    checks.problem, checks.at, text);
    }
    // Reached only after a successful load, so a failed one leaves the generator's settings alone.
    if (addressGen != nullptr) {
        addressGen->SetSymbolTable(this);
        addressGen->SetCodeAddressedByWords(m_codeByWords);
        addressGen->SetDataAddressedByWords(m_dataByWords);
    }
    m_valid = true;
    return true;
}

// ---- queries ----

std::vector<const CSymbol*> CSymbolTable::FindSymbol(const std::wstring& name, const std::wstring& scope,
                                                     bool variablesOnly, bool exact) const
{
    // Searches in stages and stops at the first that finds something: the name in the scope, in
    // the instances of the block the scope names, as a full path or location, and last as a bare
    // local name. A local variable thus hides a global of the same name. The pointers lead into
    // m_symbols and hold only until symbols are added or cleared.
    std::vector<const CSymbol*> found;
    auto add = [&](std::size_t i) {
        const CSymbol* s = &m_symbols[i];
        if (variablesOnly && (s->kind == CSymbol::Pou || s->kind == CSymbol::Task))
            return;
        // The same symbol can be met more than once, for example by path and by location.
        if (std::find(found.begin(), found.end(), s) == found.end())
            found.push_back(s);
    };
    auto byPath = [&](const std::wstring& key) {
        std::vector<std::size_t> hits = PathHits(key);
        // Puts the hits in table order, since the index has none; callers that take the first
        // result then always get the same one.
        std::sort(hits.begin(), hits.end());
        for (std::size_t i : hits)
            add(i);
    };
    const std::wstring key = Key(name);
    if (!scope.empty() && !exact) {
        byPath(Key(scope) + L"." + key);
        if (!found.empty())
            return found;
        // In a block's scope the name lies in each of its instances.
        const CSymbol* pou = FindPOU(scope, 2);
        // With the scope of a block that has the instances "Main.a" and "Main.b", the name x finds
        // "Main.a.x" and "Main.b.x". Resolve reports such a result as ambiguous.
        for (std::size_t i = 0; pou != nullptr && i < m_symbols.size(); ++i)
            if (m_symbols[i].kind == CSymbol::Instance && Key(m_symbols[i].type) == Key(pou->path))
                byPath(Key(m_symbols[i].path) + L"." + key);
        if (!found.empty())
            return found;
    }
    // Also reached when a scope was given but does not hold the name, which is how globals are
    // found from within a POU.
    byPath(key);
    // Locations are indexed in upper case, so in a case-sensitive table a location typed in lower
    // case is found only by this second search.
    if (!name.empty() && name[0] == L'%')
        byPath(Upper(name));
    if (!found.empty() || exact || !scope.empty() || name.find(L'.') != std::wstring::npos)
        return found;
    // A bare name: the variables of that name declared in any POU.
    std::vector<std::size_t> hits;
    for (std::size_t i : NameHits(key)) {
        const CSymbol& s = m_symbols[i];
        // Leaves out members of instances: "Main.a.x" has the scope "Main", but its path is not
        // "Main.x".
        if (!s.scope.empty() && Key(s.path) == Key(s.scope) + L"." + key)
            hits.push_back(i);
    }
    std::sort(hits.begin(), hits.end());
    for (std::size_t i : hits)
        add(i);
    return found;
}

// The filter adds up 1 for programs, 2 for function blocks and 4 for the rest, so 3 takes programs
// and blocks; 0 takes every POU. Other symbols under the same name are skipped.
const CSymbol* CSymbolTable::FindPOU(const std::wstring& name, int filter) const
{
    for (std::size_t i : PathHits(Key(name))) {
        const CSymbol& s = m_symbols[i];
        if (s.kind != CSymbol::Pou)
            continue;
        const int bit = s.type == L"PROGRAM" ? 1 : s.type == L"FUNCTION_BLOCK" ? 2 : 4;
        if (filter == 0 || (filter & bit) != 0)
            return &s;
    }
    return nullptr;
}

// Gives the path in the spelling of the table, so "main.x" may come back as "Main.x"; an unknown
// path is returned unchanged.
std::wstring CSymbolTable::GetInstanceNameToView(const std::wstring& path) const
{
    const std::vector<const CSymbol*> found = FindSymbol(path, L"", false, true);
    return found.empty() ? path : found.front()->path;
}

// Finds the symbols the parsed expression names and computes the element address for each. Returns
// 0 for one match and VARFIND_AMBIGUOUS for several, with the list filled in both cases.
// VARPARSER_UNDEFINED_INDEXES means subscripts are missing, and VARFIND_UNKNOWN also covers a
// wrong number of subscripts or one out of range.
int CSymbolTable::Resolve(CVarParser& parser, const std::wstring& scope, std::vector<CResolvedSymbol>& found,
                          bool exact) const
{
    found.clear();
    if (parser.GetMainError() == VARPARSER_SYNTAX || parser.GetParts().empty())
        return VARFIND_UNKNOWN;
    const std::size_t last = parser.GetParts().size() - 1;
    const std::vector<const CSymbol*> matches = FindSymbol(parser.GetPath(), scope, true, exact);
    if (matches.empty())
        return VARFIND_UNKNOWN;
    // Subscripts of an array of structures before the last part: the member lies that many elements after
    // the member of element 0.
    auto elementOffset = [&](const CSymbol& member, std::uint64_t& offset) {
        offset = 0;
        std::wstring path = member.path;
        // Goes from right to left and cuts one part off the path each time, since the symbol's
        // path can have more parts in front than the expression. "pts[2].x" in scope Main matches
        // "Main.pts.x", which is cut to "Main.pts" for the subscript 2. With elements of 12 bytes
        // the offset is 24.
        for (std::size_t i = last; i-- > 0;) {
            const std::size_t dot = path.rfind(L'.');
            if (dot == std::wstring::npos)
                return false;
            path.resize(dot);
            const std::vector<std::wstring>& subscripts = parser.GetParts()[i].subscripts;
            if (subscripts.empty())
                continue;
            // The path is complete by now, so an exact search is needed; exactly one array must
            // answer, with as many dimensions as there are subscripts.
            const std::vector<const CSymbol*> arrays = FindSymbol(path, L"", true, true);
            std::vector<long> indexes;
            if (arrays.size() != 1 || !parser.GetIndexes(i, indexes) || indexes.size() != arrays[0]->dims.size())
                return false;
            std::uint64_t linear = 0;
            for (std::size_t d = 0; d < indexes.size(); ++d) {
                if (indexes[d] < 0 || indexes[d] >= arrays[0]->dims[d])
                    return false;
                // The last subscript runs fastest and counting starts at 0: for dimensions 3 and 4
                // the subscripts 2 and 1 give 2 * 4 + 1 = 9.
                linear = linear * std::uint64_t(arrays[0]->dims[d]) + std::uint64_t(indexes[d]);
            }
            offset += linear * arrays[0]->size;
        }
        return true;
    };
    const CSymbol& first = *matches.front();
    // An array named without subscripts: the parser is told how many are missing, and the test
    // below then reports it. Only the first match is looked at.
    if (!first.dims.empty() && parser.GetParts()[last].subscripts.empty())
        parser.SetUndefinedIndexes(last, first.dims.size());
    if (parser.GetMainError() == VARPARSER_UNDEFINED_INDEXES)
        return VARPARSER_UNDEFINED_INDEXES;
    for (const CSymbol* s : matches) {
        std::vector<long> indexes;
        // This also rejects subscripts on a plain variable, which has no dimensions; without any,
        // the linear index stays 0.
        if (!parser.GetIndexes(last, indexes) || indexes.size() != s->dims.size())
            return VARFIND_UNKNOWN;
        std::uint64_t linear = 0;
        for (std::size_t d = 0; d < indexes.size(); ++d) {
            if (indexes[d] < 0 || indexes[d] >= s->dims[d])
                return VARFIND_UNKNOWN;
            linear = linear * std::uint64_t(s->dims[d]) + std::uint64_t(indexes[d]);
        }
        std::uint64_t element = 0;
        if (!elementOffset(*s, element))
            return VARFIND_UNKNOWN;
        CResolvedSymbol r;
        r.symbol = s;
        // Array elements of bits lie one bit apart. Starting at bit 6, element 5 is bit 11, so the
        // address grows by 1 and the bit is 3. In this case offset counts elements, in the other
        // one bytes.
        if (s->bit >= 0) {
            const std::uint64_t bit = std::uint64_t(s->bit) + linear;
            r.address = s->address + std::uint32_t(bit / 8) + std::uint32_t(element);
            r.bit = int(bit % 8);
            r.offset = std::uint32_t(linear);
        } else {
            // Adds the place within the member's own array to that of the outer elements: size 4,
            // linear index 3 and an element offset of 24 give 36.
            r.offset = std::uint32_t(linear * s->size + element);
            r.address = s->address + r.offset;
        }
        found.push_back(r);
    }
    return found.size() > 1 ? VARFIND_AMBIGUOUS : 0;
}
