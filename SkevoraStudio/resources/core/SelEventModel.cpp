/*
 * Fills and reads back three choosing dialogs: a procedure, a string id and a variable type. Each
 * model follows the same path: Open copies names from the page manager and sorts them, a pick
 * stores an index into that sorted copy, and Ok turns the index into the result. The indices are
 * valid only for the list as last built. The procedure dialog also rebuilds its list when the
 * filter changes or a procedure is added, so it carries the choice across by name.
 */
#include "SkevoraStudio/resources/core/SelEventModel.h"

#include <algorithm>

#include "QeBase/ProgramError.h"
#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/resources/core/ResourcesStrings.h"
#include "SkevoraStudio/resources/core/TextOrder.h"

namespace skevora {
namespace {
std::vector<std::wstring> NamesOf(CPlcObjList* list)
{
    std::vector<std::wstring> names;
    if (list)
        for (CPlcObject* object : *list)
            if (object)
                names.push_back(object->GetName());
    return names;
}
} // namespace

CSelEventModel::CSelEventModel(CPageManager* manager, std::wstring page, bool globalOnly, std::wstring procedure)
    : m_manager(manager), m_page(std::move(page)), m_globalOnly(globalOnly), m_procedure(std::move(procedure))
{}

// Has to run before ChooseFilter or Add, since ShowList and AddAllowed index m_filters without a
// check of their own.
void CSelEventModel::Open()
{
    // The number is a mask: 1 takes in the page's procedures, 2 the global ones, 3 both.
    m_filters = {{ResourceText(IDS_ALL), 3}, {ResourceText(IDS_LOCAL_PROCEDURES), 1},
                 {ResourceText(IDS_GLOBAL_PROCEDURES), 2}};
    // This is an index into m_filters, not a mask: entry 2 is the global procedures, entry 0 is
    // all.
    m_filter = m_globalOnly ? 2 : 0;
    m_states.Enable(IDC_FILTER, !m_globalOnly);
    FillLists();
    ShowList();
}

// Reads both kinds afresh whatever the filter is, so a change of filter needs only ShowList.
// Without a manager both lists end up empty.
void CSelEventModel::FillLists()
{
    m_locals.clear();
    m_globals.clear();
    if (!m_manager)
        return;
    if (!m_page.empty())
        if (CPagePlcModule* module = m_manager->GetProcManager().GetPagePLCModule(m_page))
            m_locals = NamesOf(&module->GetProcList());
    m_globals = NamesOf(m_manager->GetProcManager().GetGlobEventList());
}

void CSelEventModel::ShowList()
{
    const unsigned bits = m_filters[std::size_t(m_filter)].bits;
    m_shown.clear();
    if (bits & 1)
        m_shown.insert(m_shown.end(), m_locals.begin(), m_locals.end());
    if (bits & 2)
        m_shown.insert(m_shown.end(), m_globals.begin(), m_globals.end());
    SortNoCase(m_shown);
    // The search runs after the sort because the index must refer to the sorted list. A name the
    // filter hides gives no selection, but m_procedure still remembers it.
    m_selected = FindExactNoCase(m_shown, m_procedure);
    m_states.Enable(IDC_ADD, AddAllowed());
}

bool CSelEventModel::AddAllowed() const
{
    // One kind shown; a page's procedure needs the page.
    const unsigned bits = m_filters[std::size_t(m_filter)].bits;
    return bits == 2 || (bits == 1 && !m_page.empty());
}

void CSelEventModel::ChooseFilter(int index)
{
    if (index < 0 || index >= int(m_filters.size()) || m_globalOnly)
        return;
    // Saves the pick by name before the list is rebuilt. Pick a page procedure under "All", switch
    // to the global ones and nothing is selected; switch back and it is selected again, because
    // m_procedure was not overwritten in between.
    if (m_selected >= 0)
        m_procedure = m_shown[std::size_t(m_selected)];
    m_filter = index;
    ShowList();
}

void CSelEventModel::Add(const SelectionHost& host)
{
    const unsigned bits = m_filters[std::size_t(m_filter)].bits;
    if (m_selected >= 0)
        m_procedure = m_shown[std::size_t(m_selected)];
    // A copy, not a reference: FillLists clears the member lists, and the new name is found by
    // comparing the old names with the refilled ones.
    const std::vector<std::wstring> before = bits == 2 ? m_globals : m_locals;
    if (bits == 2 && host.insertGlobalProcedure)
        host.insertGlobalProcedure();
    else if (bits == 1 && !m_page.empty() && host.newPageProcedure)
        host.newPageProcedure(m_page);
    else
        ProgramError("DlgSelEvent.cpp", 149);
    FillLists();
    // The procedure just made is the one chosen: the user added it to pick it. A cancelled name adds none and the
    // choice stays.
    for (const std::wstring& name : bits == 2 ? m_globals : m_locals)
        if (FindExactNoCase(before, name) < 0) {
            m_procedure = name;
            break;
        }
    ShowList();
}

void CSelEventModel::Ok()
{
    m_procedure = m_selected >= 0 ? m_shown[std::size_t(m_selected)] : std::wstring();
}

void CResStringSelModel::Open()
{
    m_rows.clear();
    if (!m_manager) {
        ProgramError("DlgResStringSel.cpp", 52);
        return;
    }
    std::vector<CStringTablePair> pairs;
    m_manager->GetLangStringsList(pairs, m_manager->GetCurrLangID());
    for (CStringTablePair& pair : pairs)
        m_rows.push_back({std::move(pair.id), std::move(pair.text)});
    // Sorting comes before any pick, since Ok uses the selected row as an index into m_rows. Ids
    // that differ only in case keep the order the manager gave them.
    std::stable_sort(m_rows.begin(), m_rows.end(), [](const Row& a, const Row& b) { return LessNoCase(a.id, b.id); });
}

bool CResStringSelModel::Ok()
{
    if (m_selected < 0)
        return false;
    m_id = m_rows[std::size_t(m_selected)].id;
    return true;
}

void CVarTypesModel::Open()
{
    m_types.clear();
    // The list is copied, so sorting it below leaves the manager's own order alone.
    if (m_manager)
        if (const std::vector<std::wstring>* types = m_manager->GetEmbeddedTypes())
            m_types = *types;
    SortNoCase(m_types);
    // A prefix is enough here: with "STR" as the current type and "STRING" the first match,
    // "STRING" is selected, and Ok returns it even if the user picks nothing.
    m_selected = FindPrefixNoCase(m_types, m_type);
}

void CVarTypesModel::Ok()
{
    m_type = m_selected >= 0 ? m_types[std::size_t(m_selected)] : std::wstring();
}

} // namespace skevora
