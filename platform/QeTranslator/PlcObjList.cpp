#include "QeTranslator/PlcObjList.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "QeTranslator/PlcObject.h"

namespace {
// Below this size a scan is as fast as hashing; above it FindEl builds the index by itself.
constexpr std::size_t AutoMapSize = 24;
// Serialises the indexes that lookups build; held only while one is built.
std::mutex g_lookupMapLock;
// Exact name comparison for the scans of short lists: the names of a POU's variables are short and often of
// one length ("v1", "v2"), where a library compare called per element costs more than the loop.
inline bool SameName(const std::wstring& a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    const wchar_t* x = a.data();
    for (std::size_t i = 0; i < b.size(); ++i)
        if (x[i] != b[i])
            return false;
    return true;
}
} // namespace

CPlcObjList::CPlcObjList(bool reference, const std::wstring& name, bool keepMap)
    : m_name(name), m_reference(reference), m_keepMap(keepMap)
{
    if (keepMap)
        CreateMap();
}

CPlcObjList::CPlcObjList(const CPlcObjList& other)
    : m_name(other.m_name), m_reference(other.m_reference), m_keepMap(other.m_keepMap)
{
    CopyFrom(other);
}

CPlcObjList& CPlcObjList::operator=(const CPlcObjList& other)
{
    if (this != &other) {
        Reset();
        m_name = other.m_name;
        m_reference = other.m_reference;
        m_keepMap = other.m_keepMap;
        CopyFrom(other);
    }
    return *this;
}

CPlcObjList::CPlcObjList(CPlcObjList&& other) noexcept
    : m_items(std::move(other.m_items)), m_map(std::move(other.m_map)), m_retired(std::move(other.m_retired)),
      m_name(std::move(other.m_name)), m_mapStamp(other.m_mapStamp.load()), m_reference(other.m_reference),
      m_keepMap(other.m_keepMap)
{
    m_mapView.store(m_map.get());
    other.m_mapView.store(nullptr);
    other.m_items.clear();
    other.DropNoCaseMap();
}

CPlcObjList& CPlcObjList::operator=(CPlcObjList&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_items = std::move(other.m_items);
        m_map = std::move(other.m_map);
        m_retired = std::move(other.m_retired);
        m_mapView.store(m_map.get());
        other.m_mapView.store(nullptr);
        m_name = std::move(other.m_name);
        m_mapStamp = other.m_mapStamp.load();
        m_reference = other.m_reference;
        m_keepMap = other.m_keepMap;
        other.m_items.clear();
        other.DropNoCaseMap();
        DropNoCaseMap();
    }
    return *this;
}

CPlcObjList::~CPlcObjList()
{
    Reset();
}

void CPlcObjList::CopyFrom(const CPlcObjList& other)
{
    m_items.reserve(other.m_items.size());
    for (CPlcObject* o : other.m_items)
        m_items.push_back(m_reference ? o : o->CreateCopy());
    if (other.m_mapView.load(std::memory_order_acquire) || m_keepMap)
        CreateMap();
}

int CPlcObjList::IndexOf(const CPlcObject* object) const
{
    auto it = std::find(m_items.begin(), m_items.end(), object);
    return it == m_items.end() ? -1 : int(it - m_items.begin());
}

CPlcObject* CPlcObjList::FindEl(std::wstring_view name) const
{
    // Most lists of a project are empty or short: they are scanned without touching the index's state.
    if (m_items.empty())
        return nullptr;
    if (m_items.size() < AutoMapSize && !m_mapView.load(std::memory_order_acquire)) {
        for (CPlcObject* o : m_items)
            if (SameName(o->GetName(), name))
                return o;
        return nullptr;
    }
    if (const NameMap* map = LookupMap()) {
        auto it = map->find(name);
        return it == map->end() ? nullptr : it->second;
    }
    for (CPlcObject* o : m_items)
        if (o->GetName() == name)
            return o;
    return nullptr;
}

const CPlcObjList::NameMap* CPlcObjList::LookupMap() const
{
    NameMap* map = m_mapView.load(std::memory_order_acquire);
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    if (map ? m_mapStamp.load(std::memory_order_acquire) == stamp : m_items.size() < AutoMapSize)
        return map;
    std::lock_guard lock(g_lookupMapLock);
    map = m_mapView.load(std::memory_order_acquire);
    if (map && m_mapStamp.load(std::memory_order_acquire) == stamp)
        return map; // another reader built it meanwhile
    BuildMap(true);
    return m_mapView.load(std::memory_order_acquire);
}

void CPlcObjList::BuildMap(bool retireOld) const
{
    auto fresh = std::make_unique<NameMap>();
    fresh->reserve(m_items.size());
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    for (CPlcObject* o : m_items)
        fresh->emplace(o->GetName(), o);
    if (m_map && retireOld)
        m_retired.push_back(std::move(m_map));
    m_map = std::move(fresh);
    m_mapStamp.store(stamp, std::memory_order_release);
    m_mapView.store(m_map.get(), std::memory_order_release);
}

CPlcObject* CPlcObjList::FindElNoCase(std::wstring_view name) const
{
    if (CPlcObject::GetCaseSensitivity())
        return FindEl(name);
    if (const NameMap* map = NoCaseLookupMap()) {
        std::wstring key(name);
        CPlcObject::ToUpperAscii(key);
        auto it = map->find(key);
        return it == map->end() ? nullptr : it->second;
    }
    for (CPlcObject* o : m_items)
        if (CPlcObject::CompareStrings(o->GetName(), name))
            return o;
    return nullptr;
}

const CPlcObjList::NameMap* CPlcObjList::NoCaseLookupMap() const
{
    NameMap* map = m_noCaseView.load(std::memory_order_acquire);
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    if (map ? m_noCaseStamp.load(std::memory_order_acquire) == stamp : m_items.size() < AutoMapSize)
        return map;
    std::lock_guard lock(g_lookupMapLock);
    map = m_noCaseView.load(std::memory_order_acquire);
    if (map && m_noCaseStamp.load(std::memory_order_acquire) == stamp)
        return map;
    auto fresh = std::make_unique<NameMap>();
    fresh->reserve(m_items.size());
    for (CPlcObject* o : m_items) {
        std::wstring key = o->GetName();
        CPlcObject::ToUpperAscii(key);
        fresh->emplace(std::move(key), o);
    }
    if (m_noCaseMap)
        m_retired.push_back(std::move(m_noCaseMap));
    m_noCaseMap = std::move(fresh);
    m_noCaseStamp.store(stamp, std::memory_order_release);
    m_noCaseView.store(m_noCaseMap.get(), std::memory_order_release);
    return m_noCaseMap.get();
}

void CPlcObjList::DropNoCaseMap()
{
    m_noCaseView.store(nullptr);
    m_noCaseMap.reset();
}

CPlcObject* CPlcObjList::FindEl(std::wstring_view name, std::uint32_t kindMask) const
{
    CPlcObject* found = FindEl(name);
    if (found && found->IsKindOf(kindMask))
        return found;
    for (CPlcObject* o : m_items)
        if (o->IsKindOf(kindMask) && o->GetName() == name)
            return o;
    return nullptr;
}

void CPlcObjList::MapAdd(CPlcObject* object, bool front)
{
    if (m_noCaseMap) {
        std::wstring key = object->GetName();
        CPlcObject::ToUpperAscii(key);
        if (front)
            (*m_noCaseMap)[key] = object;
        else
            m_noCaseMap->emplace(std::move(key), object);
    }
    if (!m_map)
        return;
    if (front)
        (*m_map)[object->GetName()] = object; // the new head wins, as a scan would find it first
    else
        m_map->emplace(object->GetName(), object);
}

void CPlcObjList::MapRemove(CPlcObject* object)
{
    DropNoCaseMap();
    if (!m_map)
        return;
    auto it = m_map->find(object->GetName());
    if (it == m_map->end() || it->second != object) {
        // The element was renamed without Rename: find it by value.
        for (auto i = m_map->begin(); i != m_map->end(); ++i)
            if (i->second == object) {
                it = i;
                break;
            }
        if (it == m_map->end() || it->second != object)
            return;
    }
    std::wstring key = it->first;
    m_map->erase(it);
    // Another element of the same name takes its place.
    for (CPlcObject* o : m_items)
        if (o != object && o->GetName() == key) {
            m_map->emplace(key, o);
            break;
        }
}

void CPlcObjList::AddTail(CPlcObject* object)
{
    if (!object)
        return;
    Changed();
    // The smallest heap block holds three pointers: a list starts with that room, not with one (most lists of
    // a POU hold a few variables, and growing one by one costs an allocation and a copy each time).
    if (m_items.capacity() == 0)
        m_items.reserve(3);
    m_items.push_back(object);
    MapAdd(object, false);
}

void CPlcObjList::AddTail(const CPlcObjList& list)
{
    m_items.reserve(m_items.size() + list.m_items.size());
    for (CPlcObject* o : list.m_items)
        AddTail(o);
}

void CPlcObjList::AddHead(CPlcObject* object)
{
    if (!object)
        return;
    Changed();
    m_items.insert(m_items.begin(), object);
    MapAdd(object, true);
}

void CPlcObjList::AddHead(const CPlcObjList& list)
{
    // The list's order is kept: its first element becomes this list's head.
    for (auto it = list.m_items.rbegin(); it != list.m_items.rend(); ++it)
        AddHead(*it);
}

void CPlcObjList::InsertAt(std::size_t index, CPlcObject* object)
{
    if (!object)
        return;
    Changed();
    DropNoCaseMap();
    index = std::min(index, m_items.size());
    m_items.insert(m_items.begin() + std::ptrdiff_t(index), object);
    if (m_map)
        CreateMap();
}

CPlcObject* CPlcObjList::Detach(CPlcObject* object)
{
    Changed();
    auto it = std::find(m_items.begin(), m_items.end(), object);
    if (it == m_items.end())
        return nullptr;
    std::size_t index = std::size_t(it - m_items.begin());
    m_items.erase(it);
    if (m_cursor > index)
        --m_cursor;
    MapRemove(object);
    return object;
}

bool CPlcObjList::Remove(CPlcObject* object, bool destroy)
{
    if (!Detach(object))
        return false;
    if (destroy && !m_reference)
        delete object;
    return true;
}

void CPlcObjList::RemoveAll()
{
    Changed();
    DropNoCaseMap();
    m_items.clear();
    if (m_map)
        m_map->clear();
    m_cursor = 0;
}

void CPlcObjList::Reset()
{
    if (!m_reference)
        for (CPlcObject* o : m_items)
            delete o;
    RemoveAll();
}

bool CPlcObjList::Replace(CPlcObject* oldObject, CPlcObject* newObject)
{
    if (!newObject)
        return false;
    auto it = std::find(m_items.begin(), m_items.end(), oldObject);
    if (it == m_items.end())
        return false;
    Changed();
    DropNoCaseMap();
    *it = newObject;
    if (m_map)
        CreateMap();
    return true;
}

bool CPlcObjList::Rename(const std::wstring& oldName, const std::wstring& newName)
{
    CPlcObject* object = nullptr;
    for (CPlcObject* o : m_items)
        if (o->GetName() == oldName) {
            object = o;
            break;
        }
    if (!object)
        return false;
    object->SetName(newName);
    Rename(object, oldName);
    return true;
}

void CPlcObjList::Rename(CPlcObject* object, const std::wstring& oldName)
{
    Changed();
    DropNoCaseMap();
    if (!m_map || !object)
        return;
    auto it = m_map->find(oldName);
    if (it != m_map->end() && it->second == object) {
        m_map->erase(it);
        for (CPlcObject* o : m_items)
            if (o != object && o->GetName() == oldName) {
                m_map->emplace(oldName, o);
                break;
            }
    }
    // The first element of the new name in list order wins.
    auto cur = m_map->find(object->GetName());
    if (cur == m_map->end() || IndexOf(object) < IndexOf(cur->second))
        (*m_map)[object->GetName()] = object;
}

void CPlcObjList::CopyIn(const CPlcObjList& list, CPlcObject* parent)
{
    m_items.reserve(m_items.size() + list.m_items.size());
    for (CPlcObject* o : list.m_items)
        CopyIn(o, parent);
}

CPlcObject* CPlcObjList::CopyIn(const CPlcObject* object, CPlcObject* parent)
{
    if (!object)
        return nullptr;
    CPlcObject* copy = object->CreateCopy();
    copy->SetOwner(parent);
    AddTail(copy);
    return copy;
}

void CPlcObjList::CreateMap()
{
    Changed();
    DropNoCaseMap();
    BuildMap(false);
}

void CPlcObjList::DropMap()
{
    Changed();
    DropNoCaseMap();
    if (!m_keepMap) {
        m_mapView.store(nullptr);
        m_map.reset();
    }
}

void CPlcObjList::MakeUpper()
{
    Changed();
    DropNoCaseMap();
    for (CPlcObject* o : m_items)
        o->MakeUpper();
    if (m_map)
        CreateMap();
}

bool CPlcObjList::Move(CPlcObject* object, bool up)
{
    int i = IndexOf(object);
    if (i < 0)
        return false;
    int j = up ? i - 1 : i + 1;
    if (j < 0 || j >= int(m_items.size()))
        return false;
    DropNoCaseMap();
    std::swap(m_items[std::size_t(i)], m_items[std::size_t(j)]);
    return true;
}
