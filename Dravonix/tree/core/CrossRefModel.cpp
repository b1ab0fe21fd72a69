/*
 * Drives a cross-reference view: a symbol is chosen, its contexts are listed, and the references
 * of that symbol in one context become sorted rows. The model reads its data through a source
 * object, here implemented by forwarding to the project manager, and works without one by staying
 * empty. The selected symbol and context are indices into the model's own lists, with -1 for none,
 * so refilling a list has to reset its index. Contexts must be filled before rows are built,
 * because the row query needs both selections.
 */
#include "Dravonix/tree/core/CrossRefModel.h"

#include <algorithm>
#include <cwctype>

#include "Dravonix/tree/core/ProjectToolStrings.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObject.h"

void CPrjCrossRefSource::GetAllSymbolsName(std::map<std::wstring, bool>& names)
{
    m_manager.GetAllSymbolsName(names);
}

void CPrjCrossRefSource::GetAllContextFromName(const std::wstring& name, std::map<std::wstring, bool>& contexts)
{
    m_manager.GetAllContextFromName(name, contexts, false);
}

void CPrjCrossRefSource::GetAllReferencesFromName(std::list<REF_TO_VIEW>& references, const std::wstring& name,
                                                  const std::wstring& context)
{
    m_manager.GetAllReferencesFromName(references, name, context);
}

bool CPrjCrossRefSource::GoToPLCLink(const std::wstring& link)
{
    return m_manager.GoToPLCLink(link);
}

bool CPrjCrossRefSource::IsCaseSensitive()
{
    return CPlcObject::GetCaseSensitivity();
}

bool CPrjCrossRefSource::IsGenerated()
{
    // The open check comes first, so the workspace's options are read only while a project is
    // open.
    return m_manager.IsOpen() && m_manager.GetWorkspace().GetCompilerOptions().IsGenerateCrossReference();
}

// The old selection is dropped first because it indexes the list being replaced. Names come out of
// a map, hence sorted and without duplicates; those starting with "$$" are left out. With
// clearOnly, or without a source, the list stays empty.
void CCrossRefModel::FillSymbolList(bool clearOnly)
{
    m_symbols.clear();
    m_symbol = -1;
    m_notFound.clear();
    if (clearOnly || !m_source)
        return;
    std::map<std::wstring, bool> names;
    m_source->GetAllSymbolsName(names);
    m_symbols.reserve(names.size());
    for (const auto& [name, unused] : names)
        if (!name.starts_with(L"$$"))
            m_symbols.push_back(name);
}

int CCrossRefModel::IndexOf(const std::vector<std::wstring>& list, const std::wstring& text)
{
    const auto found = std::find(list.begin(), list.end(), text);
    return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// Reverses the substitution made in FillContexts: the list holds the display text of the global
// context, but the source must be asked with its key.
std::wstring CCrossRefModel::ContextKey(const std::wstring& text)
{
    return text == tools::String(391) ? std::wstring(CCrossReferenceQuery::kGlobalContext) : text;
}

void CCrossRefModel::FillContexts(const std::wstring& name)
{
    ClearContexts();
    if (!m_source)
        return;
    std::map<std::wstring, bool> contexts;
    m_source->GetAllContextFromName(name, contexts);
    // erase returns how many entries it removed, so this both tests for the global context and
    // keeps the loop below from listing it twice. It goes first and is therefore the one
    // preselected.
    if (contexts.erase(CCrossReferenceQuery::kGlobalContext))
        m_contexts.push_back(tools::String(391));
    for (const auto& [context, unused] : contexts)
        m_contexts.push_back(context);
    if (!m_contexts.empty())
        m_context = 0;
}

// Orders by location, then by number. The sort is stable, so rows equal in both keep the order in
// which the source delivered them.
void CCrossRefModel::SortRows(std::vector<CrossRefRow>& rows)
{
    std::stable_sort(rows.begin(), rows.end(), [](const CrossRefRow& a, const CrossRefRow& b) {
        if (a.location != b.location)
            return a.location < b.location;
        return a.number < b.number;
    });
}

void CCrossRefModel::ShowRows()
{
    m_rows.clear();
    if (!m_source || m_symbol < 0 || m_symbol >= int(m_symbols.size()) || m_contexts.empty() || m_context < 0)
        return;
    ++m_builds;
    std::list<REF_TO_VIEW> references;
    m_source->GetAllReferencesFromName(references, m_symbols[m_symbol], ContextKey(m_contexts[m_context]));
    m_rows.reserve(references.size());
    static constexpr std::uint32_t kKinds[] = {PLCOBJ_PROGRAM, PLCOBJ_FUNCTIONBLOCK, PLCOBJ_FUNCTION,
                                               PLCOBJ_MACRO,   PLCOBJ_ENUM,          PLCOBJ_STRUCT,
                                               PLCOBJ_SUBRANGE, PLCOBJ_TYPEDEF};
    // A type outside kKinds takes the kind of the reference before it, in the source's order; 0
    // counts as known and is kept. Types PROGRAM, unlisted, 0 thus give PROGRAM, PROGRAM, 0.
    // Sorting has to wait until after this loop, or a row would inherit from the wrong neighbour.
    std::uint32_t lastKind = 0;
    for (const REF_TO_VIEW& reference : references) {
        CrossRefRow row;
        // The global variables' declarations stand in the compiler's global context: shown by its name.
        row.location = reference.objectName == CCrossReferenceQuery::kGlobalContext ? tools::String(391)
                                                                                   : reference.objectName;
        row.access = reference.operation;
        row.reference = reference.locationText;
        // The number counts from 0 and the display from 1: number 4 is shown as "Row: 5". A
        // negative number leaves the source's text as it is, and row.number keeps the raw value
        // for sorting.
        if (row.reference.starts_with(L"Row: ") && reference.number >= 0)
            row.reference = L"Row: " + std::to_wstring(reference.number + 1);
        row.link = reference.position;
        row.number = reference.number;
        const bool known = reference.objectType == 0 ||
                           std::find(std::begin(kKinds), std::end(kKinds), reference.objectType) != std::end(kKinds);
        row.objectKind = known ? reference.objectType : lastKind;
        lastKind = row.objectKind;
        m_rows.push_back(std::move(row));
    }
    SortRows(m_rows);
}

// An index out of range deselects and leaves contexts and rows empty. Otherwise FillContexts
// preselects the first context, which ShowRows then uses.
void CCrossRefModel::SelectSymbol(int index)
{
    m_notFound.clear();
    ClearContexts();
    m_rows.clear();
    m_symbol = index >= 0 && index < int(m_symbols.size()) ? index : -1;
    if (m_symbol < 0)
        return;
    FillContexts(m_symbols[m_symbol]);
    ShowRows();
}

void CCrossRefModel::SelectContext(int index)
{
    m_rows.clear();
    m_context = index >= 0 && index < int(m_contexts.size()) ? index : -1;
    if (m_context >= 0)
        ShowRows();
}

// Returns true only if the view changed: an empty or unknown name, or a selection already shown,
// gives false and leaves the rows alone.
bool CCrossRefModel::ShowReferences(const std::wstring& givenName, const std::wstring& givenContext)
{
    if (givenName.empty())
        return false;
    std::wstring name = givenName, context = givenContext;
    // IndexOf compares exactly, so without case sensitivity a symbol is found here only if the
    // list holds it in upper case. FindTyped folds both sides instead.
    if (m_source && !m_source->IsCaseSensitive()) {
        for (wchar_t& c : name)
            c = static_cast<wchar_t>(std::towupper(c));
        for (wchar_t& c : context)
            c = static_cast<wchar_t>(std::towupper(c));
    }
    const int symbol = IndexOf(m_symbols, name);
    if (symbol < 0)
        return false;
    // This index refers to the contexts still listed, so it means something only when the symbol
    // is unchanged, which is the case tested next. It is computed again once FillContexts has
    // listed the new symbol's contexts. An unknown context falls back to the first.
    int contextIndex = context.empty() ? 0 : std::max(0, IndexOf(m_contexts, context));
    if (symbol == m_symbol && contextIndex == m_context)
        return false;
    m_notFound.clear();
    m_symbol = symbol;
    m_rows.clear();
    FillContexts(name);
    contextIndex = context.empty() ? 0 : std::max(0, IndexOf(m_contexts, context));
    m_context = m_contexts.empty() ? -1 : contextIndex;
    ShowRows();
    return true;
}

// The order of the checks matters: a failed search also leaves m_symbol at -1, so the name not
// found has to be reported before the general prompt to choose one.
std::wstring CCrossRefModel::EmptyHint(bool projectOpen) const
{
    if (!m_rows.empty())
        return {};
    if (!projectOpen || !m_source)
        return L"Open a project and build it to see where its symbols are declared, read and written.";
    if (m_symbols.empty())
        return m_source->IsGenerated()
                   ? L"No cross reference yet: build the project (Project > Compile, F7)."
                   : L"The project's builds write no cross reference: tick Project > Options... > Cross Reference > "
                     L"\"Generate cross-reference\" and build the project (F7).";
    if (!m_notFound.empty())
        return L"The cross reference has no symbol named " + m_notFound + L".";
    if (m_symbol < 0)
        return L"Type or choose a name above and press Enter.";
    return L"No references of " + m_symbols[std::size_t(m_symbol)] + L" in this context.";
}

bool CCrossRefModel::FindTyped(const std::wstring& typed)
{
    std::wstring name = typed;
    const auto first = name.find_first_not_of(L" \t");
    // Trims blanks and tabs at both ends: "  abc " has first 2 and last 4, giving length 3. Input
    // of blanks alone becomes an empty name, for which EmptyHint shows the prompt rather than a
    // name not found.
    name = first == std::wstring::npos ? std::wstring() : name.substr(first, name.find_last_not_of(L" \t") - first + 1);
    int index = IndexOf(m_symbols, name);
    // Tried only after the exact search fails, so an exact spelling wins over an earlier entry
    // that differs in case.
    if (index < 0 && m_source && !m_source->IsCaseSensitive())
        for (std::size_t i = 0; i < m_symbols.size() && index < 0; ++i)
            if (m_symbols[i].size() == name.size() &&
                std::equal(name.begin(), name.end(), m_symbols[i].begin(),
                           [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); }))
                index = int(i);
    if (index < 0) {
        m_symbol = -1;
        ClearContexts();
        m_rows.clear();
        m_notFound = name;
        return false;
    }
    m_notFound.clear();
    SelectSymbol(index);
    return true;
}

// The row is a position in the sorted list; each row carries its own link, so sorting does not
// affect the target.
bool CCrossRefModel::OpenRow(std::size_t row)
{
    if (!m_source || row >= m_rows.size())
        return false;
    return m_source->GoToPLCLink(m_rows[row].link);
}

// The last value of each entry is a single bit of its own, so choices combine in one 32-bit word.
// The table is built on the first call, and the returned reference stays valid afterwards.
const std::vector<CrossRefOption>& CrossRefOptions()
{
    static const std::vector<CrossRefOption> options = {
        {1269, L"Trace Global Vars", 0x1},
        {1270, L"Trace Local Vars", 0x2},
        {1271, L"Trace Programs", 0x4},
        {1273, L"Trace Function Blocks", 0x8},
        {1272, L"Trace Functions", 0x10},
        {1274, L"Trace Tasks", 0x40},
        {1275, L"Trace Macros", 0x80},
        {1276, L"Trace Structs", 0x100},
        {1277, L"Trace Enums", 0x200},
        {1278, L"Trace Subrs", 0x400},
        {1279, L"Trace TypeDefs", 0x800},
        {1280, L"Trace in Programs", 0x10000000},
        {1281, L"Trace in Functions Blocks", 0x20000000},
        {1282, L"Trace in Functions", 0x40000000},
    };
    return options;
}

// Changes only the given bit: options 0x5 with bit 0x4 off gives 0x1, and setting a bit already
// set changes nothing.
std::uint32_t SetCrossRefOption(std::uint32_t options, std::uint32_t bit, bool on)
{
    return on ? (options | bit) : (options & ~bit);
}
