#include "QeTranslator/PlcObjList.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "QeTranslator/ModelPool.h"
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

// Never destroyed: lists may be asked for their name while the program ends.
const std::wstring& NoName()
{
    static const std::wstring* empty = new std::wstring;
    return *empty;
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
};

// The name index holds the elements and hashes and compares their names where they are. Its nodes keep the
// hash they were filed under (the functor is not noexcept, so the table caches it): an element renamed
// behind the list's back stays where it was filed and is found by value, never hashed again under a name
// it no longer has. Every lookup goes through an index built at the current rename stamp.
struct ElementHash {
    using is_transparent = void;
    std::size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
    std::size_t operator()(const CPlcObject* object) const
    {
        return std::hash<std::wstring_view>{}(object->GetName());
    }
};
struct ElementNameEqual {
    using is_transparent = void;
    bool operator()(const CPlcObject* a, const CPlcObject* b) const { return a->GetName() == b->GetName(); }
    bool operator()(std::wstring_view a, const CPlcObject* b) const { return SameName(b->GetName(), a); }
    bool operator()(const CPlcObject* a, std::wstring_view b) const { return SameName(a->GetName(), b); }
};
} // namespace

struct CPlcObjList::NameSet : std::unordered_set<CPlcObject*, ElementHash, ElementNameEqual> {};
#if defined(__GLIBCXX__)
static_assert(std::__cache_default<CPlcObject*, ElementHash>::value, "the name index must keep its hash codes");
#endif
struct CPlcObjList::NoCaseMap : std::unordered_map<std::wstring, CPlcObject*, TextHash, std::equal_to<>> {};

struct CPlcObjList::Index {
    // Built on demand: most lists of a project are small and never need one. mapView mirrors it for
    // readers; indexes replaced by a lookup are kept until the list next changes, as readers may hold them.
    std::unique_ptr<NameSet> map;
    std::atomic<NameSet*> mapView{nullptr};
    std::vector<std::unique_ptr<NameSet>> retired;
    std::atomic<std::uint64_t> mapStamp{0}; // rename stamp the index was built at
    // Index of upper-cased names for case-insensitive projects, built by FindElNoCase on a large list; kept
    // up to date by appends, dropped by other changes.
    std::unique_ptr<NoCaseMap> noCaseMap;
    std::atomic<NoCaseMap*> noCaseView{nullptr};
    std::vector<std::unique_ptr<NoCaseMap>> retiredNoCase;
    std::atomic<std::uint64_t> noCaseStamp{0};
};

CPlcObjList::CPlcObjList(bool reference, const std::wstring& name, bool keepMap)
    : m_reference(reference), m_keepMap(keepMap)
{
    if (!name.empty()) {
        m_name = new std::wstring(name);
        m_ownsName = true;
    }
    if (keepMap)
        CreateMap();
}

CPlcObjList::CPlcObjList(const CPlcObjList& other) : m_reference(other.m_reference), m_keepMap(other.m_keepMap)
{
    CopyName(other);
    CopyFrom(other);
}

CPlcObjList& CPlcObjList::operator=(const CPlcObjList& other)
{
    if (this != &other) {
        Reset();
        if (m_name != other.m_name) {
            FreeName();
            CopyName(other);
        }
        m_reference = other.m_reference;
        m_keepMap = other.m_keepMap;
        CopyFrom(other);
    }
    return *this;
}

CPlcObjList::CPlcObjList(CPlcObjList&& other) noexcept
    : m_items(std::move(other.m_items)), m_index(other.m_index.exchange(nullptr)), m_name(other.m_name),
      m_reference(other.m_reference), m_keepMap(other.m_keepMap), m_ownsName(other.m_ownsName)
{
    other.m_name = nullptr;
    other.m_ownsName = false;
    other.m_items.clear();
    DropNoCaseMap();
}

CPlcObjList& CPlcObjList::operator=(CPlcObjList&& other) noexcept
{
    if (this != &other) {
        Reset();
        delete m_index.exchange(other.m_index.exchange(nullptr));
        m_items = std::move(other.m_items);
        FreeName();
        m_name = other.m_name;
        m_ownsName = other.m_ownsName;
        other.m_name = nullptr;
        other.m_ownsName = false;
        m_reference = other.m_reference;
        m_keepMap = other.m_keepMap;
        other.m_items.clear();
        DropNoCaseMap();
    }
    return *this;
}

CPlcObjList::~CPlcObjList()
{
    // Reset would also keep the index and the cursor right: nothing reads them any more.
    if (!m_reference)
        for (CPlcObject* o : m_items)
            delete o;
    delete m_index.load(std::memory_order_relaxed);
    FreeName();
}

void* CPlcObjList::operator new(std::size_t size)
{
    return plc::model::Allocate(size);
}

void CPlcObjList::operator delete(void* place, std::size_t size) noexcept
{
    plc::model::Free(place, size);
}

void* CPlcObjList::operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return plc::model::Allocate(size);
    } catch (...) {
        return nullptr;
    }
}

void CPlcObjList::operator delete(void* place, const std::nothrow_t&) noexcept
{
    // Only called when a constructor after a nothrow allocation throws; the size is not known here, so the
    // pool keeps the block (with the pool off it goes back to the heap).
    plc::model::FreeUnsized(place);
}

const std::wstring& CPlcObjList::GetName() const
{
    return m_name ? *m_name : NoName();
}

void CPlcObjList::SetName(const std::wstring& name)
{
    if (m_name == &name)
        return;
    const std::wstring* copy = name.empty() ? nullptr : new std::wstring(name);
    FreeName();
    m_name = copy;
    m_ownsName = copy != nullptr;
}

void CPlcObjList::ShareName(const std::wstring& name)
{
    if (m_name == &name)
        return;
    FreeName();
    m_name = &name;
}

void CPlcObjList::CopyName(const CPlcObjList& other)
{
    m_ownsName = other.m_ownsName;
    m_name = other.m_ownsName ? new std::wstring(*other.m_name) : other.m_name;
}

void CPlcObjList::FreeName()
{
    if (m_ownsName)
        delete m_name;
    m_name = nullptr;
    m_ownsName = false;
}

CPlcObjList::Index& CPlcObjList::MakeIndex() const
{
    Index* index = GetIndex();
    if (!index) {
        index = new Index;
        m_index.store(index, std::memory_order_release);
    }
    return *index;
}

void CPlcObjList::Changed()
{
    if (Index* index = GetIndex()) {
        index->retired.clear();
        index->retiredNoCase.clear();
    }
}

bool CPlcObjList::HasMap() const
{
    Index* index = GetIndex();
    return index && index->mapView.load(std::memory_order_acquire);
}

void CPlcObjList::CopyFrom(const CPlcObjList& other)
{
    m_items.reserve(other.m_items.size());
    for (CPlcObject* o : other.m_items)
        m_items.push_back(m_reference ? o : o->CreateCopy());
    if (other.HasMap() || m_keepMap)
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
    if (m_items.size() < AutoMapSize && !HasMap()) {
        for (CPlcObject* o : m_items)
            if (SameName(o->GetName(), name))
                return o;
        return nullptr;
    }
    if (const NameSet* map = LookupMap()) {
        auto it = map->find(name);
        return it == map->end() ? nullptr : *it;
    }
    for (CPlcObject* o : m_items)
        if (o->GetName() == name)
            return o;
    return nullptr;
}

const CPlcObjList::NameSet* CPlcObjList::LookupMap() const
{
    Index* index = GetIndex();
    NameSet* map = index ? index->mapView.load(std::memory_order_acquire) : nullptr;
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    if (map ? index->mapStamp.load(std::memory_order_acquire) == stamp : m_items.size() < AutoMapSize)
        return map;
    std::lock_guard lock(g_lookupMapLock);
    index = GetIndex();
    map = index ? index->mapView.load(std::memory_order_acquire) : nullptr;
    if (map && index->mapStamp.load(std::memory_order_acquire) == stamp)
        return map; // another reader built it meanwhile
    BuildMap(true);
    return GetIndex()->mapView.load(std::memory_order_acquire);
}

void CPlcObjList::BuildMap(bool retireOld) const
{
    Index& index = MakeIndex();
    auto fresh = std::make_unique<NameSet>();
    fresh->reserve(m_items.size());
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    for (CPlcObject* o : m_items)
        fresh->insert(o); // the first element of a name in list order is the one filed
    if (index.map && retireOld)
        index.retired.push_back(std::move(index.map));
    index.map = std::move(fresh);
    index.mapStamp.store(stamp, std::memory_order_release);
    index.mapView.store(index.map.get(), std::memory_order_release);
}

CPlcObject* CPlcObjList::FindElNoCase(std::wstring_view name) const
{
    if (CPlcObject::GetCaseSensitivity())
        return FindEl(name);
    if (const NoCaseMap* map = NoCaseLookupMap()) {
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

const CPlcObjList::NoCaseMap* CPlcObjList::NoCaseLookupMap() const
{
    Index* index = GetIndex();
    NoCaseMap* map = index ? index->noCaseView.load(std::memory_order_acquire) : nullptr;
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    if (map ? index->noCaseStamp.load(std::memory_order_acquire) == stamp : m_items.size() < AutoMapSize)
        return map;
    std::lock_guard lock(g_lookupMapLock);
    Index& held = MakeIndex();
    map = held.noCaseView.load(std::memory_order_acquire);
    if (map && held.noCaseStamp.load(std::memory_order_acquire) == stamp)
        return map;
    auto fresh = std::make_unique<NoCaseMap>();
    fresh->reserve(m_items.size());
    for (CPlcObject* o : m_items) {
        std::wstring key = o->GetName();
        CPlcObject::ToUpperAscii(key);
        fresh->emplace(std::move(key), o);
    }
    if (held.noCaseMap)
        held.retiredNoCase.push_back(std::move(held.noCaseMap));
    held.noCaseMap = std::move(fresh);
    held.noCaseStamp.store(stamp, std::memory_order_release);
    held.noCaseView.store(held.noCaseMap.get(), std::memory_order_release);
    return held.noCaseMap.get();
}

void CPlcObjList::DropNoCaseMap()
{
    if (Index* index = GetIndex()) {
        index->noCaseView.store(nullptr);
        index->noCaseMap.reset();
    }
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
    Index* index = GetIndex();
    if (!index)
        return;
    if (index->noCaseMap) {
        std::wstring key = object->GetName();
        CPlcObject::ToUpperAscii(key);
        if (front)
            (*index->noCaseMap)[key] = object;
        else
            index->noCaseMap->emplace(std::move(key), object);
    }
    NameSet* map = index->map.get();
    if (!map)
        return;
    if (front) {
        // The new head wins, as a scan would find it first.
        auto it = map->find(std::wstring_view(object->GetName()));
        if (it != map->end())
            map->erase(it);
    }
    map->insert(object);
}

void CPlcObjList::MapRemove(CPlcObject* object)
{
    DropNoCaseMap();
    Index* index = GetIndex();
    NameSet* map = index ? index->map.get() : nullptr;
    if (!map)
        return;
    auto it = map->find(std::wstring_view(object->GetName()));
    if (it == map->end() || *it != object) {
        // The element was renamed without Rename: it is filed under its former name, found by value.
        it = std::find(map->begin(), map->end(), object);
        if (it == map->end())
            return;
    }
    map->erase(it);
    // Another element of the same name takes its place.
    const std::wstring& key = object->GetName();
    for (CPlcObject* o : m_items)
        if (o != object && o->GetName() == key) {
            map->insert(o);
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
    if (HasMap())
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
    if (Index* index = GetIndex(); index && index->map)
        index->map->clear();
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
    if (HasMap())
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
    Index* index = GetIndex();
    NameSet* map = index ? index->map.get() : nullptr;
    if (!map || !object)
        return;
    // The element is filed under its former name: found by value.
    auto it = std::find(map->begin(), map->end(), object);
    if (it != map->end()) {
        map->erase(it);
        for (CPlcObject* o : m_items)
            if (o != object && o->GetName() == oldName) {
                map->insert(o);
                break;
            }
    }
    // The first element of the new name in list order wins.
    auto cur = map->find(std::wstring_view(object->GetName()));
    if (cur == map->end()) {
        map->insert(object);
    } else if (IndexOf(object) < IndexOf(*cur)) {
        map->erase(cur);
        map->insert(object);
    }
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
    if (!m_keepMap)
        if (Index* index = GetIndex()) {
            index->mapView.store(nullptr);
            index->map.reset();
        }
}

void CPlcObjList::MakeUpper()
{
    Changed();
    DropNoCaseMap();
    for (CPlcObject* o : m_items)
        o->MakeUpper();
    if (HasMap())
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
