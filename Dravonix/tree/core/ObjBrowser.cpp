/*
 * Keeps the state of the object browser dialog and turns its check boxes, filter boxes and name
 * pattern into a sorted list of rows. Changes to a filter are written into a query object, and
 * Fill then runs a query for each checked kind, drops unwanted objects, finds icons and sorts.
 * That query may belong to the caller, so code that borrows it for a side search puts the filters
 * it uses back. Accept, DeleteObjects and OpenableObjects take row numbers, which are positions in
 * the rows as last filled and sorted. LoadSettings and SaveSettings carry the state between
 * sessions in a profile section that depends on the dialog's setup.
 */
#include "Dravonix/tree/core/ObjBrowser.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <filesystem>
#include <iterator>
#include <map>

#include "Dravonix/tree/core/ObjectIcons.h"
#include "Dravonix/tree/core/TreeResources.h"
#include "QeBase/ProgramError.h"
#include "QeBase/ResourceString.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcMacro.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"

namespace objbrowse {
namespace {

const qe::ResourceStringEntry kStrings[] = {
    {str::kDeleteOne, L"Delete the selected PLC Object ?\n\nType  - %s\nName - %s"},
    {str::kDeleteMany, L"Delete all %d selected PLC Objects?\n\n%s"},
    {str::kCannotDelete, L"The selected PLC Objects cannot be deleted because of their type or location."},
    {str::kCannotOpen,
     L"Source code cannot be shown for all the selected PLC Objects because of their type or location."},
    {1654, L"All"},
    {1655, L"Project"},
    {1656, L"Target"},
    {1727, L"Library"},
    {1880, L"Aux. Sources"},
    {1658, L"Normal"},
    {1659, L"Constant"},
    {1660, L"Retain"},
};
// Registration happens while this constant is initialised, so the texts are known before a browser
// model asks for them.
const bool kRegistered = [] {
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
    return true;
}();

// Functions and standard functions share one query mask, and LeftOut removes system functions from
// the first. Local variables have mask 0 because Fill takes them from a list handed in, not from a
// query. Rows keep pointers into this table, which is possible because it lives for the whole run.
constexpr KindEntry kKinds[] = {
    {BROWSE_PROGRAMS, L"Programs", 1075, L"&Programs", PLCOBJ_PROGRAM, L"Programs", BROWSE_RESULT_OTHER},
    {BROWSE_FUNCTION_BLOCKS, L"Function blocks", 1076, L"Function &Blocks", PLCOBJ_FUNCTIONBLOCK, L"Function Blocks",
     BROWSE_RESULT_FB},
    {BROWSE_FUNCTIONS, L"Functions", 1077, L"&Functions", PLCOBJ_FUNCTION, L"Functions", BROWSE_RESULT_FUNCTION},
    {BROWSE_VARIABLES, L"Variables", 1078, L"&Variables", PLCOBJ_VAR, L"Variables", BROWSE_RESULT_VARIABLE},
    {BROWSE_BASIC_TYPES, L"Basic types", 1079, L"Basic &types", PLCOBJ_BASETYPE, L"Basic types", BROWSE_RESULT_OTHER},
    {BROWSE_STANDARD_FUNCTIONS, L"Standard functions", 1083, L"&Standard functions", PLCOBJ_FUNCTION,
     L"Standard functions", BROWSE_RESULT_FUNCTION},
    {BROWSE_OPERATORS, L"Operators", 1082, L"Ope&rators", PLCOBJ_OPERATOR, L"Operators", BROWSE_RESULT_OPERATOR},
    {BROWSE_LOCAL_VARIABLES, L"Local variables", 1080, L"&Local variables", 0, L"Local variables",
     BROWSE_RESULT_VARIABLE},
    {BROWSE_USER_TYPES, L"User Types", 1081, L"&User types",
     PLCOBJ_MACRO | PLCOBJ_ENUM | PLCOBJ_STRUCT | PLCOBJ_SUBRANGE | PLCOBJ_TYPEDEF, L"User types",
     BROWSE_RESULT_USER_TYPE},
    {BROWSE_INTERFACES, L"Interface", 1235, L"Interfaces", PLCOBJ_INTERFACE, L"Interfaces", BROWSE_RESULT_OTHER},
};

// The profile's check entries in their stored order.
constexpr unsigned kProfileOrder[] = {BROWSE_PROGRAMS,  BROWSE_FUNCTION_BLOCKS,    BROWSE_FUNCTIONS,
                                      BROWSE_VARIABLES, BROWSE_USER_TYPES,         BROWSE_OPERATORS,
                                      BROWSE_INTERFACES, BROWSE_STANDARD_FUNCTIONS, BROWSE_LOCAL_VARIABLES,
                                      BROWSE_BASIC_TYPES};

// An unknown bit yields the first entry, so the reference is usable in any case. The bits passed
// in come from kProfileOrder, and each of them has an entry.
const KindEntry& KindOf(unsigned bit)
{
    for (const KindEntry& entry : kKinds)
        if (entry.bit == bit)
            return entry;
    return kKinds[0];
}

std::wstring Text(unsigned id)
{
    (void)kRegistered;
    return tree::TreeString(id);
}

// Returns -1, 0 or 1. When one text is the beginning of the other the shorter comes first, so
// "Var" sorts before "var1".
int CompareNoCase(const std::wstring& a, const std::wstring& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const wint_t x = std::towlower(wint_t(a[i])), y = std::towlower(wint_t(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// printf-like replacement of "%s" and "%d" in order.
std::wstring Format(std::wstring format, const std::vector<std::wstring>& args)
{
    std::size_t next = 0;
    for (const std::wstring& arg : args) {
        // A placeholder that is not found gives npos, the largest value, so the minimum picks
        // whichever of the two comes first. Both are replaced by ready text; a number must be
        // converted by the caller.
        const std::size_t at = std::min(format.find(L"%s", next), format.find(L"%d", next));
        if (at == std::wstring::npos)
            break;
        format.replace(at, 2, arg);
        // The search goes on behind the inserted text, so an object name that happens to contain
        // "%s" is not filled in by the next argument.
        next = at + arg.size();
    }
    return format;
}

// Tells DeleteObjects whether the close callback is to be called before an object goes. For
// program units the test relies on the numeric order of the language codes, so a new code above
// TYSRC_LD2 would not count as having an editor to close.
bool ClosesEditor(const CPlcObject* object)
{
    switch (object->GetObjType()) {
    case PLCOBJ_PROGRAM:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_FUNCTION: return static_cast<const CPlcProgram*>(object)->GetLanguage() <= TYSRC_LD2;
    case PLCOBJ_MACRO: {
        const int language = static_cast<const CPlcMacro*>(object)->GetLanguage();
        return language == TYSRC_IL || language == TYSRC_ST;
    }
    case PLCOBJ_STRUCT:
    case PLCOBJ_ENUM: return true;
    default: return false;
    }
}
} // namespace

std::span<const KindEntry> KindTable()
{
    return kKinds;
}

// Letter case is ignored, and a text that matches no kind gives null, which the caller has to
// handle.
const KindEntry* KindOfRowText(const std::wstring& text)
{
    for (const KindEntry& entry : kKinds)
        if (CompareNoCase(text, entry.rowText) == 0)
            return &entry;
    return nullptr;
}

// These names appear in the delete question and also decide the order when sorting by kind, so
// changing a text moves rows.
std::wstring ObjectKindName(std::uint32_t kind)
{
    switch (kind) {
    case PLCOBJ_VAR: return L"Variable";
    case PLCOBJ_PROGRAM: return L"Program";
    case PLCOBJ_FUNCTIONBLOCK: return L"Function block";
    case PLCOBJ_FUNCTION: return L"Function";
    case PLCOBJ_MACRO: return L"Macro";
    case PLCOBJ_ENUM: return L"Enumeration";
    case PLCOBJ_STRUCT: return L"Structure";
    case PLCOBJ_SUBRANGE: return L"Subrange";
    case PLCOBJ_TYPEDEF: return L"TypeDef";
    default: return L"Undefined";
    }
}

CObjBrowserModel::CObjBrowserModel(CPrjManager* manager, int mode, unsigned allowed, unsigned checked,
                                   CPrjSymbols* query, bool fixedKinds)
    : AllowedKinds(allowed), CheckedKinds(checked), m_manager(manager), m_query(query), m_mode(mode),
      m_fixed(fixedKinds)
{
    // Without a query from the caller the model makes and owns one; otherwise it only borrows. The
    // pointer m_query is used in both cases, so the other methods need not know the difference.
    if (!m_query) {
        m_ownQuery = std::make_unique<CPrjSymbols>(manager);
        m_query = m_ownQuery.get();
    }
    // A caller may pass just a query, in which case the manager comes from it. It can still be
    // null afterwards, which is why later methods test it.
    if (!m_manager)
        m_manager = m_query->GetPrjManager();
    m_useOO = m_manager && m_manager->GetWorkspace().GetUseObjectOriented();
    if (!m_useOO && mode == BROWSE_IMPORT)
        AllowedKinds &= ~unsigned(BROWSE_INTERFACES);
    // Entry 0 is "All" and carries -1. It is added even without a manager, so the list is never
    // empty and ApplyLibrary can clamp an index into it.
    m_libraries.push_back({Text(1654), -1});
    if (m_manager) {
        const CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
        // The map also sorts the libraries by file name, so a position in the box differs from the
        // workspace index. The workspace index therefore travels in the data field: with B.lib as
        // 0 and A.lib as 1, box entry 1 is A.lib with data 1.
        std::map<std::wstring, int> byName; // the later index wins for equal names
        for (int i = 0; i < workspace.GetNumLibs(); ++i)
            byName[std::filesystem::path(workspace.GetLibraryFileName(i)).filename().wstring()] = i;
        for (const auto& [name, index] : byName)
            m_libraries.push_back({name, index});
    }
    // The "*" entry with data 0 means no restriction to a group. It must stay at position 0, and
    // it keeps the list from being empty for the code that indexes it.
    m_groups.push_back({L"*", 0});
}

CObjBrowserModel::~CObjBrowserModel() = default;

// Packs the dialog's setup into one number, so each variant of the browser remembers its own
// settings. Mode 2 with allowed kinds 0x41 gives 0x20041 and the section "DlgObjBrowser_20041";
// with fixed kinds it is 0x80020041.
std::uint32_t CObjBrowserModel::ProfileKeyValue() const
{
    return (m_fixed ? 0x80000000u : 0u) | (std::uint32_t(m_mode) << 16) | (AllowedKinds & 0xFFFFu);
}

std::wstring CObjBrowserModel::ProfileSection() const
{
    wchar_t buffer[32];
    std::swprintf(buffer, std::size(buffer), L"DlgObjBrowser_%X", unsigned(ProfileKeyValue()));
    return buffer;
}

// Checks or clears the allowed kinds. The initial call checks just those also present in
// CheckedKinds and does not refill, so the rows have to be filled by a later step; any other call
// refills at once.
void CObjBrowserModel::SetKindChecks(bool check, bool initial)
{
    Checks = 0;
    for (const KindEntry& entry : kKinds)
        if ((AllowedKinds & entry.bit) && check && (!initial || (CheckedKinds & entry.bit)))
            Checks |= entry.bit;
    if (!initial)
        Fill(false);
}

std::span<const ComboItem> CObjBrowserModel::LocationItems()
{
    // The position in this list is what the profile stores, while the data value goes to the
    // query. Reordering the entries would give saved settings another meaning.
    static const std::vector<ComboItem> items = {
        {Text(1654), SYMLOC_ANY},     {Text(1655), SYMLOC_PROJECT}, {Text(1656), SYMLOC_TARGET},
        {Text(1727), SYMLOC_LIBRARY}, {Text(1880), SYMLOC_AUXSRC}};
    return items;
}

std::span<const ComboItem> CObjBrowserModel::VarTypeItems()
{
    // Position and data differ here: "Constant" is at position 2 with value 2, but "Retain" is at
    // position 3 with value 1. Use the data value for the query and the position for the box and
    // the profile.
    static const std::vector<ComboItem> items = {{Text(1654), 3}, {Text(1658), 0}, {Text(1659), 2}, {Text(1660), 1}};
    return items;
}

bool CObjBrowserModel::LibraryBoxEnabled() const
{
    if (ImportMode())
        return false;
    const auto location = LocationItems()[std::size_t(LocationIndex)].data;
    return (location == SYMLOC_ANY || location == SYMLOC_LIBRARY) && !m_libraries.empty();
}

// Sets only the module name filter; the callers take care of the location filter and the refill.
// The index is clamped, so an out-of-range value picks the nearest entry.
void CObjBrowserModel::ApplyLibrary(int index)
{
    const std::intptr_t library = m_libraries[std::size_t(std::clamp(index, 0, int(m_libraries.size()) - 1))].data;
    m_query->SetFiltModName(m_manager ? m_manager->GetWorkspace().GetLibraryFileName(int(library)) : std::wstring());
}

void CObjBrowserModel::LocationChanged(int index)
{
    if (index < 0 || index >= int(LocationItems().size()))
        return;
    LocationIndex = index;
    const int location = int(LocationItems()[std::size_t(index)].data);
    m_query->SetFiltSymLoc(location);
    if (location == SYMLOC_LIBRARY || location == SYMLOC_ANY)
        ApplyLibrary(LibraryIndex);
    // The groups are rebuilt as well, because FillGroups searches under the location and module
    // filters that have just changed.
    Fill(true);
}

void CObjBrowserModel::LibraryChanged(int index)
{
    if (index < 0 || index >= int(m_libraries.size()))
        return;
    LibraryIndex = index;
    ApplyLibrary(index);
    // Choosing a library narrows the query to libraries, while LocationIndex keeps the position of
    // the location box.
    m_query->SetFiltSymLoc(SYMLOC_LIBRARY);
    Fill(true);
}

void CObjBrowserModel::VarTypeChanged(int index)
{
    if (index < 0 || index >= int(VarTypeItems().size()))
        return;
    VarTypeIndex = index;
    m_query->SetFiltVarAttr(int(VarTypeItems()[std::size_t(index)].data));
    Fill(true);
}

void CObjBrowserModel::FillGroups()
{
    // The choice is remembered by name, since the rebuild replaces both positions and group
    // pointers. If the name is gone, GroupIndex stays at 0, the "*" entry.
    const std::wstring chosen = m_groups[std::size_t(std::clamp(GroupIndex, 0, int(m_groups.size()) - 1))].text;
    m_groups.assign(1, {L"*", 0});
    GroupIndex = 0;
    if (!m_manager)
        return;
    // A separate query is used, so the object type filter of m_query is left alone. Location and
    // module are copied over, so the box offers groups from the same place as the rows.
    CPrjSymbols groups(m_manager);
    groups.SetFiltModName(m_query->GetFiltModName());
    groups.SetFiltSymLoc(m_query->GetFiltSymLoc());
    groups.SetFiltObjType(PLCOBJ_VARGROUP);
    std::unique_ptr<CPlcObjList> found(groups.Query(L"", nullptr));
    std::vector<ComboItem> named;
    // Each group name is listed once, compared exactly, and the first object found stands for it.
    // Its pointer is kept as a number that LeftOut casts back, so the group must still exist when
    // rows are filled.
    for (CPlcObject* group : *found)
        if (group && std::none_of(named.begin(), named.end(), [&](const ComboItem& item) {
                return item.text == group->GetName();
            }))
            named.push_back({group->GetName(), reinterpret_cast<std::intptr_t>(group)});
    // The box keeps its items sorted.
    std::sort(named.begin(), named.end(), [](const ComboItem& a, const ComboItem& b) {
        return CompareNoCase(a.text, b.text) < 0;
    });
    m_groups.insert(m_groups.end(), named.begin(), named.end());
    // A refill keeps the chosen group when it is still there.
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (m_groups[i].text == chosen)
            GroupIndex = int(i);
}

// The last filter between a query result and the rows. It also runs for local variables, which do
// not come from a query.
bool CObjBrowserModel::LeftOut(const CPlcObject* object, const KindEntry& kind) const
{
    if (!object || object->IsHidden())
        return true;
    if (kind.bit == BROWSE_FUNCTIONS && object->GetObjType() == PLCOBJ_FUNCTION &&
        static_cast<const CPlcFunction*>(object)->IsSystemFunction())
        return true;
    // Exclusion goes by kind and name, not by identity, so another object with the same kind and
    // name is left out too.
    for (CPlcObject* excluded : ExcludedObjects)
        if (excluded && excluded->GetObjType() == object->GetObjType() && excluded->CompareName(object->GetName()))
            return true;
    if (kind.bit == BROWSE_VARIABLES || kind.bit == BROWSE_LOCAL_VARIABLES) {
        // Data 0 of the "*" entry becomes a null pointer here and switches the group test off.
        // Otherwise a variable must be in the group's own list.
        const auto* group = reinterpret_cast<const CPlcVarGroup*>(m_groups[std::size_t(GroupIndex)].data);
        if (group && group->GetVarList().IndexOf(object) < 0)
            return true;
    }
    return false;
}

int CObjBrowserModel::RowIcon(CPlcObject* object)
{
    const int icon = objicon::GetObjectIcon(object);
    if (object->GetObjType() != PLCOBJ_VAR || icon != objicon::kDefaultIcon)
        return icon;
    // A variable of a user type: the type's icon, found among the user types and blocks (once per type name
    // and fill).
    const std::wstring& typeName = static_cast<CPlcVar*>(object)->GetTypeName();
    // Many variables share a type, so the answer is cached per type name. Fill clears the cache,
    // which lets a changed type show its new icon.
    if (const auto known = m_typeIcons.find(typeName); known != m_typeIcons.end())
        return known->second;
    // RowIcon runs in the middle of Fill's loop on the same query object, so these filters are
    // saved and put back after the search; the following code would otherwise work with the
    // filters of the type search.
    const std::wstring module = m_query->GetFiltModName();
    const int location = m_query->GetFiltSymLoc(), attribute = m_query->GetFiltVarAttr();
    const std::uint32_t kinds = m_query->GetFiltObjType();
    // The reset lets the type be found even when the browser is limited to another location or
    // library than the type's own.
    m_query->ResetFilters();
    m_query->SetFiltObjType(0x4F840);
    std::unique_ptr<CPlcObjList> types(
        m_query->Query(static_cast<CPlcVar*>(object)->GetTypeName(), L"Object browser"));
    const int typeIcon = types && types->GetHead() ? objicon::GetTypeIcon(types->GetHead()) : icon;
    m_query->SetFiltModName(module);
    m_query->SetFiltSymLoc(location);
    m_query->SetFiltObjType(kinds);
    m_query->SetFiltVarAttr(attribute);
    // A failed search is cached as well, with the default icon, so an unknown type costs one query
    // per fill and not one per variable.
    m_typeIcons.emplace(typeName, typeIcon);
    return typeIcon;
}

// Rebuilds the rows from the current checks and filters, so row numbers from before the call no
// longer apply. Pass true when a filter that affects the variable groups has changed, and false to
// keep the group box as it is.
const std::vector<Row>& CObjBrowserModel::Fill(bool groups)
{
    m_rows.clear();
    m_typeIcons.clear();
    if (!m_query) {
        ProgramError("DlgObjBrowser.cpp", 615);
        return m_rows;
    }
    if (groups)
        FillGroups();
    const int basicTypeFilter = m_query->GetFiltObjBasicType();
    for (const KindEntry& kind : kKinds) {
        if (!(Checks & kind.bit))
            continue;
        std::unique_ptr<CPlcObjList> result;
        if (kind.bit == BROWSE_LOCAL_VARIABLES) {
            if (!LocalVariables)
                continue;
            // The result is deleted at the end of each pass, so the caller's entries are added to
            // a fresh list instead of putting the caller's list there.
            result = std::make_unique<CPlcObjList>(true);
            result->AddTail(*LocalVariables);
        } else {
            // Standard functions and operators are queried only while no particular location is
            // chosen; under any other location they add no rows even when checked.
            if ((kind.bit == BROWSE_STANDARD_FUNCTIONS || kind.bit == BROWSE_OPERATORS) &&
                m_query->GetFiltSymLoc() != SYMLOC_ANY)
                continue;
            // The integer restriction applies to the basic types kind alone. The earlier value is
            // put back right after the query, so the next kind in the loop is not narrowed by it.
            m_query->SetFiltBasicType(kind.bit == BROWSE_BASIC_TYPES && IntegerTypesOnly == 1 ? 1 : basicTypeFilter);
            m_query->SetFiltObjType(kind.queryMask);
            result.reset(m_query->Query(Pattern.empty() ? L"*" : Pattern, L"Object browser"));
            m_query->SetFiltBasicType(std::uint16_t(basicTypeFilter));
            if (!result)
                continue;
        }
        for (CPlcObject* object : *result)
            if (!LeftOut(object, kind))
                m_rows.push_back({object, &kind, RowIcon(object)});
    }
    Sort();
    return m_rows;
}

// Rows with equal kind or description are ordered by name. The direction is applied to the final
// result, so a descending sort reverses the names inside such a group too.
int CObjBrowserModel::Compare(const CPlcObject* a, const CPlcObject* b) const
{
    if (!a || !b)
        return 0;
    int result = 0;
    switch (SortColumn) {
    case 0: result = CompareNoCase(a->GetName(), b->GetName()); break;
    case 1:
        result = CompareNoCase(ObjectKindName(a->GetObjType()), ObjectKindName(b->GetObjType()));
        if (result == 0)
            result = CompareNoCase(a->GetName(), b->GetName());
        break;
    case 2:
        result = CompareNoCase(a->GetDescription(), b->GetDescription());
        if (result == 0)
            result = CompareNoCase(a->GetName(), b->GetName());
        break;
    // An unknown column makes all rows equal, and the stable sort then leaves them in their
    // present order.
    default: return 0;
    }
    return result * SortDirection;
}

void CObjBrowserModel::Sort()
{
    std::stable_sort(m_rows.begin(), m_rows.end(),
                     [this](const Row& a, const Row& b) { return Compare(a.object, b.object) < 0; });
}

// The direction flips on each click, whichever column is hit: after an ascending sort by name, a
// click on the kind column sorts by kind descending. A direction other than 1 or -1 is first
// brought to 1.
void CObjBrowserModel::HeaderClick(int column)
{
    SortDirection = (SortDirection == 1 || SortDirection == -1) ? -SortDirection : 1;
    SortColumn = column;
    Sort();
}

void CObjBrowserModel::LoadSettings(qe::Profile& profile)
{
    const std::wstring section = ProfileSection();
    // A missing, negative or too large value leaves the target as it was, so a damaged profile
    // cannot produce an index outside the box.
    auto index = [&](const wchar_t* key, int& target, std::size_t count) {
        const auto value = profile.GetInt(section, key, -1);
        if (value >= 0 && std::size_t(value) < count)
            target = int(value);
    };
    index(L"Location", LocationIndex, LocationItems().size());
    index(L"Variable", VarTypeIndex, VarTypeItems().size());
    // The library is stored by name because its position changes when libraries are added or
    // removed. A name that is no longer there leaves LibraryIndex unchanged.
    const std::wstring library = profile.GetString(section, L"Library");
    for (std::size_t i = 0; !library.empty() && i < m_libraries.size(); ++i)
        if (m_libraries[i].text == library) {
            LibraryIndex = int(i);
            break;
        }
    // Read here but applied only after FillGroups, because the list it is searched in depends on
    // the location and library filters set in between.
    const std::wstring group = profile.GetString(section, L"VarGroup");
    if (!m_fixed) {
        unsigned stored = 0;
        for (unsigned bit : kProfileOrder)
            if (profile.GetInt(section, KindOf(bit).profileKey, 0) == 1)
                stored |= bit;
        // Only a section with at least one checked kind replaces the opening checks.
        if (stored)
            Checks = stored & AllowedKinds;
    }
    // The default covers a missing entry, and the test below covers one that was stored empty;
    // both end as "*".
    Pattern = profile.GetString(section, L"Name", L"*");
    if (Pattern.empty())
        Pattern = L"*";
    // Filters left in a borrowed query are cleared before the loaded ones are set, so the order of
    // these calls matters.
    m_query->ResetFilters();
    m_query->SetFiltSymLoc(int(LocationItems()[std::size_t(LocationIndex)].data));
    m_query->SetFiltVarAttr(int(VarTypeItems()[std::size_t(VarTypeIndex)].data));
    ApplyLibrary(LibraryIndex);
    if (m_libraries[std::size_t(LibraryIndex)].data >= 0 && LocationItems()[std::size_t(LocationIndex)].data == 0)
        m_query->SetFiltSymLoc(SYMLOC_LIBRARY);
    FillGroups();
    for (std::size_t i = 0; !group.empty() && i < m_groups.size(); ++i)
        if (m_groups[i].text == group)
            GroupIndex = int(i);
    // The groups were rebuilt just above and the stored group selected, so another rebuild is not
    // needed.
    Fill(false);
}

// Location and variable type are saved as positions, library and group as names, matching how
// LoadSettings reads them. The kind checks are left out when they are fixed, since loading ignores
// them in that case.
void CObjBrowserModel::SaveSettings(qe::Profile& profile) const
{
    profile.Update([&](qe::IniFile& ini) {
        const std::wstring section = ProfileSection();
        ini.SetValue(section, L"Location", std::to_wstring(LocationIndex));
        ini.SetValue(section, L"Variable", std::to_wstring(VarTypeIndex));
        ini.SetValue(section, L"Library", m_libraries[std::size_t(LibraryIndex)].text);
        ini.SetValue(section, L"VarGroup", m_groups[std::size_t(GroupIndex)].text);
        if (!m_fixed)
            for (unsigned bit : kProfileOrder)
                ini.SetValue(section, KindOf(bit).profileKey, (Checks & bit) ? L"1" : L"0");
        ini.SetValue(section, L"Name", Pattern);
        return true;
    });
}

// Takes over the selection when the dialog is confirmed. The location is recorded even if no valid
// row is selected; SelectedObject is then null.
void CObjBrowserModel::Accept(const std::vector<int>& selected)
{
    SelectedLocation = int(LocationItems()[std::size_t(LocationIndex)].data);
    SelectedObject = nullptr;
    if (ChosenObjects && (m_mode & BROWSE_PICK_MANY)) {
        // Each object goes to the head of the list, so the order is reversed: rows 2 and 5 end up
        // as 5, 2. SelectedObject stays null on this path, and the caller reads ChosenObjects.
        for (int row : selected)
            if (row >= 0 && row < int(m_rows.size()))
                ChosenObjects->AddHead(m_rows[std::size_t(row)].object);
        return;
    }
    if (selected.empty() || selected.front() < 0 || selected.front() >= int(m_rows.size()))
        return;
    const Row& row = m_rows[std::size_t(selected.front())];
    SelectedObject = row.object;
    const KindEntry* kind = KindOfRowText(row.kind->rowText);
    ResultKind = kind ? kind->result : BROWSE_RESULT_OTHER;
}

// Call this after Accept, as it reads SelectedObject and replaces the ResultKind set there. The
// return and jump objects are recognised by identity with the manager's own, so another object of
// the same name does not match.
void CObjBrowserModel::CorrectResultKind()
{
    if (!SelectedObject || !m_manager)
        return;
    if (SelectedObject == m_manager->GetRetObj())
        ResultKind = BROWSE_RESULT_RETURN;
    else if (SelectedObject == m_manager->GetJmpObj())
        ResultKind = BROWSE_RESULT_JUMP;
}

bool CObjBrowserModel::DeleteObjects(const std::vector<int>& selected, const AskFn& ask, const CloseFn& closeEditor)
{
    if (!m_manager || m_manager->IsReadOnly() || selected.empty())
        return false;
    // The objects are collected before anything is deleted, so the loops below do not depend on
    // the rows. Row numbers out of range are dropped without a message.
    std::vector<CPlcObject*> objects;
    for (int row : selected)
        if (row >= 0 && row < int(m_rows.size()))
            objects.push_back(m_rows[std::size_t(row)].object);
    std::wstring summary;
    if (objects.size() >= 2) {
        int named = 0;
        for (CPlcObject* object : objects)
            if (m_manager->CanDelObject(object)) {
                // The summary names at most five deletable objects; a sixth adds "..." and ends
                // the loop, which keeps the question short.
                if (named == 5) {
                    summary += L"...";
                    break;
                }
                summary += object->GetName() + L"\n";
                ++named;
            }
    }
    bool asked = false, refused = false, deleted = false;
    for (CPlcObject* object : objects) {
        if (!m_manager->CanDelObject(object)) {
            refused = true;
            continue;
        }
        // The question is asked once, before the first deletion, so answering no leaves the
        // project unchanged. Objects that cannot be deleted are skipped without triggering it.
        if (!asked) {
            const std::wstring text =
                objects.size() == 1
                    ? Format(Text(str::kDeleteOne), {ObjectKindName(object->GetObjType()), object->GetName()})
                    : Format(Text(str::kDeleteMany), {std::to_wstring(objects.size()), summary});
            if (ask(text, prj::MB_YESNO | prj::MB_ICONQUESTION) != prj::IDYES)
                return false;
            asked = true;
        }
        // The editor is closed while the object still exists, because the callback receives its
        // pointer.
        if (ClosesEditor(object) && closeEditor)
            closeEditor(object);
        // DelObject stands on the left of the "or", so it runs for each object even after an
        // earlier one succeeded; swapping the operands would stop after the first deletion.
        deleted = m_manager->DelObject(object, true, true) || deleted;
    }
    // The refill is needed because the rows still point to the deleted objects. The notice that
    // nothing can be deleted appears only if no question was asked before.
    if (deleted)
        Fill(false);
    else if (refused && !asked)
        ask(Text(str::kCannotDelete), prj::MB_OK | prj::MB_ICONINFORMATION);
    return deleted;
}

// Returns the selected objects whose source can be shown and counts the others in refused, which
// restarts at 0. Row numbers out of range are neither returned nor counted.
std::vector<CPlcObject*> CObjBrowserModel::OpenableObjects(const std::vector<int>& selected, int& refused) const
{
    std::vector<CPlcObject*> objects;
    refused = 0;
    for (int row : selected) {
        if (row < 0 || row >= int(m_rows.size()))
            continue;
        CPlcObject* object = m_rows[std::size_t(row)].object;
        const bool pou = object->GetObjType() == PLCOBJ_PROGRAM || object->GetObjType() == PLCOBJ_FUNCTIONBLOCK ||
                         object->GetObjType() == PLCOBJ_FUNCTION;
        // A program unit must be readable, not in the embedded language, and known to the main
        // module under its name and kind. Other kinds of object skip these tests, and the cast is
        // reached only for program units.
        if (pou && (object->isEncoded() || static_cast<CPlcProgram*>(object)->GetLanguage() == TYSRC_EMBEDDED ||
                    !m_manager || !m_manager->GetMainModule() ||
                    !m_manager->GetMainModule()->FindObject(object->GetName(), object->GetObjType()))) {
            ++refused;
            continue;
        }
        objects.push_back(object);
    }
    return objects;
}

} // namespace objbrowse
