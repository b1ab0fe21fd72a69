/*
 * Builds property objects from an array of rows and finds them again by group and place or by
 * name, ignoring letter case. Initialize must come first: it takes the index for the rows from a
 * process-wide store and makes one property per kept row. That index is shared by managers given
 * the same rows, while the properties, and so the values reached through them, belong to one
 * manager. A look-up turns a group place or a name into a position among the kept rows, which is
 * also the position in m_properties. Before Initialize and after Reset look-ups find nothing, and
 * the getters return their fallback values.
 */
#include "QeScreenWidgets/PropMng.h"

#include <cwctype>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <unordered_map>

#include "QeScreenWidgets/PageObjIntf.h"
#include "os/NoCase.h"

namespace skevora {

namespace {
// Keys hashed and compared without regard to letter case.
struct NoCaseHash {
    // Keys that NoCaseEqual takes as equal must get the same hash, or the map would miss them;
    // hence each character is lowered before it is mixed in. The multiplication wraps, which is
    // well defined for unsigned numbers.
    std::size_t operator()(std::wstring_view key) const
    {
        std::size_t hash = 1469598103934665603ull;
        for (wchar_t c : key)
            hash = (hash ^ std::size_t(std::towlower(c))) * 1099511628211ull;
        return hash;
    }
};
struct NoCaseEqual {
    bool operator()(std::wstring_view a, std::wstring_view b) const { return qe::EqualsNoCase(a, b); }
};

bool SameRow(const OBJ_PROP& a, const OBJ_PROP& b)
{
    return a.group == b.group && a.name == b.name && a.valueType == b.valueType && a.kind == b.kind &&
           a.listCount == b.listCount && a.dropTarget == b.dropTarget && a.list == b.list && a.nameId == b.nameId;
}
} // namespace

// What one table of rows gives every object made from it.
class CPropTable {
public:
    // Rows without a name are skipped. Rows "a" (group 1), "A" (group 2), "b" (group 2) keep rows
    // 0 and 2: group 0 becomes {0, 1}, group 1 {0}, group 2 {1}, and Find("A") gives 0.
    CPropTable(long count, const OBJ_PROP* rows) : m_rows(rows, rows + count)
    {
        m_names.reserve(std::size_t(count));
        m_kept.reserve(std::size_t(count));
        for (long i = 0; i < count; ++i) {
            // A name given twice (in any case) keeps its first row.
            if (!rows[i].name || m_index.count(std::wstring_view(rows[i].name)))
                continue;
            m_kept.push_back(i);
            // Reserved for every row: the names never move, and the look-up keeps views of them.
            m_names.emplace_back(rows[i].name);
            m_index.emplace(std::wstring_view(m_names.back()), int(m_kept.size() - 1));
        }
        // Each property once in the group of its number, and all of them in group 0.
        std::vector<int>& all = m_groups[0];
        // The reference to group 0 survives the insertions below, because a std::map does not move
        // its elements.
        for (std::size_t k = 0; k < m_kept.size(); ++k) {
            all.push_back(int(k));
            const int group = rows[m_kept[k]].group;
            // Group 0 already lists the property; without this test its own rows would appear
            // there twice.
            if (group != 0)
                m_groups[group].push_back(int(k));
        }
    }

    // Compares with all rows as passed, skipped ones included, so the count must match the
    // caller's and not Size().
    bool Holds(long count, const OBJ_PROP* rows) const
    {
        if (std::size_t(count) != m_rows.size())
            return false;
        for (long i = 0; i < count; ++i)
            if (!SameRow(rows[i], m_rows[std::size_t(i)]))
                return false;
        return true;
    }

    std::size_t Size() const { return m_kept.size(); }
    const OBJ_PROP& Row(std::size_t k) const { return m_rows[std::size_t(m_kept[k])]; }
    const std::wstring& Name(std::size_t k) const { return m_names[k]; }
    // The members of a group by their place among the kept rows; null for a group the table has not.
    const std::vector<int>* Group(int group) const
    {
        auto it = m_groups.find(group);
        return it == m_groups.end() ? nullptr : &it->second;
    }
    int Find(std::wstring_view key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? -1 : it->second;
    }

    // The table of those rows, made on first use.
    static const CPropTable& Of(long count, const OBJ_PROP* rows)
    {
        static std::mutex lock;
        // One address can carry different rows over time, so each keeps a list of tables told
        // apart by content. Tables are never removed and sit behind pointers, so a returned
        // reference outlives growth of the list.
        static std::unordered_map<const OBJ_PROP*, std::vector<std::unique_ptr<CPropTable>>> tables;
        std::lock_guard<std::mutex> guard(lock);
        auto& known = tables[rows];
        for (const auto& table : known)
            if (table->Holds(count, rows))
                return *table;
        known.push_back(std::make_unique<CPropTable>(count, rows));
        return *known.back();
    }

private:
    std::vector<OBJ_PROP> m_rows;
    // Positions in m_rows of the kept rows, parallel to m_names and to the manager's m_properties.
    std::vector<long> m_kept;
    std::vector<std::wstring> m_names;
    std::map<int, std::vector<int>> m_groups;
    std::unordered_map<std::wstring_view, int, NoCaseHash, NoCaseEqual> m_index;
};

void CPropMng::Initialize(long count, const OBJ_PROP* rows)
{
    if (m_initialized)
        Reset();
    // Null rows or a negative count give an empty table; kNoRow only lends it a fixed address as
    // key.
    if (!rows || count < 0)
        count = 0;
    static const OBJ_PROP kNoRow{};
    m_table = &CPropTable::Of(count, rows ? rows : &kNoRow);
    // Pointers handed out by At and GetProperty stay valid until the next Initialize or Reset.
    m_properties.reserve(m_table->Size());
    for (std::size_t k = 0; k < m_table->Size(); ++k)
        m_properties.emplace_back(m_table->Row(k), m_table->Name(k));
    m_initialized = true;
}

void CPropMng::Reset()
{
    m_properties.clear();
    m_properties.shrink_to_fit();
    m_table = nullptr;
    m_initialized = false;
}

CPageObjProp* CPropMng::At(int group, int index) const
{
    const std::vector<int>* members = m_table ? m_table->Group(group) : nullptr;
    if (!members || index < 0 || index >= int(members->size()))
        return nullptr;
    return &m_properties[std::size_t((*members)[std::size_t(index)])];
}

int CPropMng::GetPropertiesNum(int group) const
{
    const std::vector<int>* members = m_table ? m_table->Group(group) : nullptr;
    return members ? int(members->size()) : 0;
}

CPageObjProp* CPropMng::GetProperty(int group, const wchar_t* key) const
{
    // Group 0 exists even in an empty table. A name found in another group gives null: "b" of
    // group 2 asked for in group 1.
    if (!m_table || !key || !m_table->Group(group))
        return nullptr;
    const int k = m_table->Find(key);
    if (k < 0)
        return nullptr;
    CPageObjProp* property = &m_properties[std::size_t(k)];
    return group == 0 || property->GetGroup() == group ? property : nullptr;
}

std::wstring CPropMng::GetPropertyName(int group, int index, bool translated) const
{
    const CPageObjProp* p = At(group, index);
    if (!p)
        return {};
    return translated ? p->GetTranslatedName() : p->GetName();
}

int CPropMng::GetPropertyType(int group, int index) const
{
    const CPageObjProp* p = At(group, index);
    return p ? p->GetType() : 1;
}

qe::VARENUM CPropMng::GetPropertyValueType(int group, int index) const
{
    const CPageObjProp* p = At(group, index);
    return p ? p->GetValueType() : qe::VT_NULL;
}

std::wstring CPropMng::GetPropertyValue(int group, int index) const
{
    const CPageObjProp* p = At(group, index);
    return p ? p->GetValueString() : std::wstring();
}

std::wstring CPropMng::GetPropertyValue(const wchar_t* key) const
{
    const CPageObjProp* p = GetProperty(0, key);
    return p ? p->GetValueString() : std::wstring();
}

std::wstring CPropMng::GetPropertyValuesList(const wchar_t* key) const
{
    const CPageObjProp* p = GetProperty(0, key);
    return p ? p->GetValuesList() : std::wstring();
}

bool CPropMng::SetPropertyValue(const wchar_t* key, const wchar_t* value)
{
    CPageObjProp* p = GetProperty(0, key);
    // A null value is set as empty text. UpdateValue runs only once the property has accepted the
    // value.
    if (!p || !p->SetValue(qe::Variant(value ? value : L"")))
        return false;
    p->UpdateValue();
    return true;
}

void CPropMng::UpdatePropertyValue(const wchar_t* key)
{
    if (CPageObjProp* p = GetProperty(0, key))
        p->UpdateValue();
}

void CPropMng::SetPropIntf(CPropIntf* values)
{
    // Reaches only the properties that exist now; those made by a later Initialize need another
    // call.
    for (CPageObjProp& p : m_properties)
        p.SetPropIntf(values);
}

} // namespace skevora
