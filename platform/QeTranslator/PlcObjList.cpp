#include "QeTranslator/PlcObjList.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "QeTranslator/ModelPool.h"
#include "QeTranslator/NameHash.h"
#include "QeTranslator/PlcObject.h"

namespace {
// Below this size a scan is as fast as hashing; from it on FindEl builds the index by itself. Measured: a scan
// of names of two characters costs as much as a hashed lookup at about 12 elements, of names sharing a long
// prefix ("variable_1", "variable_2") already at 4; at 16 the index wins for both.
constexpr std::size_t AutoMapSize = 16;
// Serialises the indexes that lookups build; held only while one is built.
std::mutex g_lookupMapLock;
// The first element of the name in [first, last), or null.
CPlcObject* ScanFor(CPlcObject* const* first, CPlcObject* const* last, std::wstring_view name)
{
    for (; first != last; ++first)
        if (plc::SameName((*first)->GetName(), name))
            return *first;
    return nullptr;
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

// The hash an element is filed under: every index takes it here, lookups by text take plc::HashName of the
// text, which agrees.
inline std::size_t NameHashOf(const CPlcObject* object)
{
    return plc::HashName(object->GetName());
}

// How many elements on a list's destruction fetches the objects ahead of the one it deletes.
constexpr std::uint32_t Ahead = 4;

// A list's first room holds four elements (32 bytes, one block of the pool); most lists of a POU hold a few.
constexpr std::size_t FirstCapacity = 4;
} // namespace

// The exact-name index: open addressing with linear probing over a power-of-two table, filled at most to
// three quarters. A slot holds an element and the hash it was filed under; an empty slot holds no element.
// A lookup compares the filed hash first and the element's name where it is only when the hashes agree.
// An element renamed behind the list's back stays where it was filed: it is found by value and moved or
// removed by the hash it was filed under, never hashed again under a name it no longer has. Removal shifts
// the following slots of its run back, so that no probe sequence is ever broken and no tombstone kept.
struct CPlcObjList::NameSet {
    struct Slot {
        CPlcObject* object;
        std::size_t hash;
    };
    static constexpr std::size_t None = std::numeric_limits<std::size_t>::max();

    explicit NameSet(std::size_t expected)
    {
        std::size_t size = 16;
        while (size < expected * 2)
            size *= 2;
        Allocate(size);
    }

    // The element filed under the name, or null.
    CPlcObject* Find(std::wstring_view name, std::size_t hash) const
    {
        std::size_t i = SlotOfName(name, hash);
        return i == None ? nullptr : slots[i].object;
    }

    std::size_t SlotOfName(std::wstring_view name, std::size_t hash) const
    {
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            const Slot& slot = slots[i];
            if (!slot.object)
                return None;
            if (slot.hash == hash && plc::SameName(slot.object->GetName(), name))
                return i;
        }
    }

    // The slot holding the element itself: looked for under the hash given first, then in every slot (an
    // element renamed behind the list's back is filed under its former name).
    std::size_t SlotOfElement(const CPlcObject* object, std::size_t hash) const
    {
        for (std::size_t i = hash & mask; slots[i].object; i = (i + 1) & mask)
            if (slots[i].object == object)
                return i;
        for (std::size_t i = 0; i <= mask; ++i)
            if (slots[i].object == object)
                return i;
        return None;
    }

    // Files the element unless an element of its name is filed; false then (the filed one stays). hash: of the
    // element's name. The element's name is read only where a filed hash agrees (or the hash is the empty
    // name's): an element built on another thread is not touched for nothing.
    bool Insert(CPlcObject* object, std::size_t hash)
    {
        unnamed = unnamed || (hash == plc::EmptyNameHash && object->GetName().empty());
        std::size_t i = hash & mask;
        for (; slots[i].object; i = (i + 1) & mask)
            if (slots[i].hash == hash && plc::SameName(slots[i].object->GetName(), object->GetName()))
                return false;
        if ((count + 1) * 4 > (mask + 1) * 3) {
            Grow();
            for (i = hash & mask; slots[i].object; i = (i + 1) & mask) {
            }
        }
        slots[i] = Slot{object, hash};
        ++count;
        return true;
    }

    // Empties a slot and moves each following slot of its run back into the gap when its home (the slot
    // its hash gives) does not lie between the gap and itself.
    void EraseSlot(std::size_t gap)
    {
        for (std::size_t i = (gap + 1) & mask; slots[i].object; i = (i + 1) & mask) {
            std::size_t home = slots[i].hash & mask;
            bool homeAfterGap = gap <= i ? (gap < home && home <= i) : (gap < home || home <= i);
            if (homeAfterGap)
                continue;
            slots[gap] = slots[i];
            gap = i;
        }
        slots[gap] = Slot{nullptr, 0};
        --count;
    }

    // Room for `expected` elements in all: the table filing them one by one would grow to (no larger: a large
    // table is slow to probe where it is not in the cache), made at once.
    void Reserve(std::size_t expected)
    {
        std::size_t size = mask + 1;
        while (expected * 4 > size * 3)
            size *= 2;
        if (size != mask + 1)
            Rehash(size);
    }

    void Clear()
    {
        std::fill(slots.get(), slots.get() + mask + 1, Slot{nullptr, 0});
        count = 0;
        unnamed = false;
    }

    std::unique_ptr<Slot[]> slots;
    std::size_t mask = 0;
    std::size_t count = 0;
    // An element without a name was filed: naming an object is no rename (the stamp stays), so an element named
    // after it was filed is not where its name leads.
    bool unnamed = false;

private:
    void Allocate(std::size_t size)
    {
        slots = std::make_unique<Slot[]>(size); // value-initialised: every slot empty
        mask = size - 1;
    }

    void Grow() { Rehash((mask + 1) * 2); }

    void Rehash(std::size_t size)
    {
        std::unique_ptr<Slot[]> old = std::move(slots);
        std::size_t oldSize = mask + 1;
        Allocate(size);
        for (std::size_t k = 0; k < oldSize; ++k)
            if (old[k].object) {
                std::size_t i = old[k].hash & mask;
                while (slots[i].object)
                    i = (i + 1) & mask;
                slots[i] = old[k];
            }
    }
};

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
    : m_items(std::exchange(other.m_items, nullptr)), m_count(std::exchange(other.m_count, 0)),
      m_capacity(std::exchange(other.m_capacity, 0)), m_index(other.m_index.exchange(nullptr)), m_name(other.m_name),
      m_reference(other.m_reference), m_keepMap(other.m_keepMap), m_ownsName(other.m_ownsName)
{
    other.m_name = nullptr;
    other.m_ownsName = false;
    DropNoCaseMap();
}

CPlcObjList& CPlcObjList::operator=(CPlcObjList&& other) noexcept
{
    if (this != &other) {
        Reset();
        delete m_index.exchange(other.m_index.exchange(nullptr));
        FreeItems();
        m_items = std::exchange(other.m_items, nullptr);
        m_count = std::exchange(other.m_count, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        FreeName();
        m_name = other.m_name;
        m_ownsName = other.m_ownsName;
        other.m_name = nullptr;
        other.m_ownsName = false;
        m_reference = other.m_reference;
        m_keepMap = other.m_keepMap;
        DropNoCaseMap();
    }
    return *this;
}

CPlcObjList::~CPlcObjList()
{
    // Reset would also keep the index and the cursor right: nothing reads them any more. The objects lie all over
    // memory: the ones a few places on are fetched while this one goes.
    if (!m_reference)
        for (std::uint32_t i = 0; i < m_count; ++i) {
            if (i + Ahead < m_count) {
                // Its destructor reads most of its lines (a variable spans five).
                const char* next = reinterpret_cast<const char*>(m_items[i + Ahead]);
                for (int line = 0; line < 5; ++line)
                    __builtin_prefetch(next + 64 * line);
            }
            delete m_items[i];
        }
    FreeItems();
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

void CPlcObjList::Reserve(std::size_t count)
{
    if (count <= m_capacity)
        return;
    if (count > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("model object list too long");
    std::size_t capacity = std::max<std::size_t>(
        {count, FirstCapacity, std::min<std::size_t>(std::size_t(m_capacity) * 2, std::numeric_limits<std::uint32_t>::max())});
    auto* items = static_cast<CPlcObject**>(plc::model::Allocate(capacity * sizeof(CPlcObject*)));
    if (m_count)
        std::memcpy(items, m_items, m_count * sizeof(CPlcObject*));
    plc::model::Free(m_items, std::size_t(m_capacity) * sizeof(CPlcObject*));
    m_items = items;
    m_capacity = std::uint32_t(capacity);
}

void CPlcObjList::InsertItem(std::size_t index, CPlcObject* object)
{
    Reserve(std::size_t(m_count) + 1);
    std::memmove(m_items + index + 1, m_items + index, (m_count - index) * sizeof(CPlcObject*));
    m_items[index] = object;
    ++m_count;
}

void CPlcObjList::EraseItem(std::size_t index)
{
    std::memmove(m_items + index, m_items + index + 1, (m_count - index - 1) * sizeof(CPlcObject*));
    --m_count;
}

void CPlcObjList::FreeItems()
{
    plc::model::Free(m_items, std::size_t(m_capacity) * sizeof(CPlcObject*));
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
}

void CPlcObjList::CopyFrom(const CPlcObjList& other)
{
    Reserve(std::size_t(m_count) + other.m_count);
    for (CPlcObject* o : other)
        m_items[m_count++] = m_reference ? o : o->CreateCopy();
    // An index this list had before (emptied by Reset) must learn the copied elements too.
    if (other.HasMap() || m_keepMap || HasMap())
        CreateMap();
}

int CPlcObjList::IndexOf(const CPlcObject* object) const
{
    auto it = std::find(begin(), end(), object);
    return it == end() ? -1 : int(it - begin());
}

CPlcObject* CPlcObjList::FindEl(std::wstring_view name) const
{
    // Most lists of a project are empty or short: they are scanned without touching the index's state.
    if (m_count == 0)
        return nullptr;
    if (Scanned())
        return ScanFor(begin(), end(), name);
    return FindIndexed(name, plc::HashName(name));
}

CPlcObject* CPlcObjList::FindElHashed(std::wstring_view name, std::size_t hash) const
{
    if (m_count == 0)
        return nullptr;
    if (Scanned())
        return ScanFor(begin(), end(), name);
    return FindIndexed(name, hash);
}

bool CPlcObjList::Scanned() const
{
    return m_count < AutoMapSize && !HasMap();
}

CPlcObject* CPlcObjList::FindIndexed(std::wstring_view name, std::size_t hash) const
{
    if (const NameSet* map = LookupMap()) {
        if (CPlcObject* found = map->Find(name, hash))
            return found;
        // Elements filed before they had a name are found by a scan.
        return map->unnamed && !name.empty() ? ScanFor(begin(), end(), name) : nullptr;
    }
    return ScanFor(begin(), end(), name);
}

const CPlcObjList::NameSet* CPlcObjList::LookupMap() const
{
    Index* index = GetIndex();
    NameSet* map = index ? index->mapView.load(std::memory_order_acquire) : nullptr;
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    if (map ? index->mapStamp.load(std::memory_order_acquire) == stamp : m_count < AutoMapSize)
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
    auto fresh = std::make_unique<NameSet>(m_count);
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    for (CPlcObject* o : *this)
        fresh->Insert(o, NameHashOf(o)); // the first element of a name in list order is the one filed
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
    for (CPlcObject* o : *this)
        if (CPlcObject::CompareStrings(o->GetName(), name))
            return o;
    return nullptr;
}

const CPlcObjList::NoCaseMap* CPlcObjList::NoCaseLookupMap() const
{
    Index* index = GetIndex();
    NoCaseMap* map = index ? index->noCaseView.load(std::memory_order_acquire) : nullptr;
    std::uint64_t stamp = CPlcObject::GetRenameStamp();
    if (map ? index->noCaseStamp.load(std::memory_order_acquire) == stamp : m_count < AutoMapSize)
        return map;
    std::lock_guard lock(g_lookupMapLock);
    Index& held = MakeIndex();
    map = held.noCaseView.load(std::memory_order_acquire);
    if (map && held.noCaseStamp.load(std::memory_order_acquire) == stamp)
        return map;
    auto fresh = std::make_unique<NoCaseMap>();
    fresh->reserve(m_count);
    for (CPlcObject* o : *this) {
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
    for (CPlcObject* o : *this)
        if (o->IsKindOf(kindMask) && o->GetName() == name)
            return o;
    return nullptr;
}

void CPlcObjList::MapAdd(CPlcObject* object, bool front)
{
    Index* index = GetIndex();
    if (!index)
        return;
    NoCaseMapAdd(*index, object, front);
    NameSet* map = index->map.get();
    if (!map)
        return;
    std::size_t hash = NameHashOf(object);
    if (front) {
        // The new head wins, as a scan would find it first.
        std::size_t slot = map->SlotOfName(object->GetName(), hash);
        if (slot != NameSet::None)
            map->EraseSlot(slot);
    }
    map->Insert(object, hash);
}

void CPlcObjList::NoCaseMapAdd(Index& index, CPlcObject* object, bool front)
{
    if (!index.noCaseMap)
        return;
    std::wstring key = object->GetName();
    CPlcObject::ToUpperAscii(key);
    if (front)
        (*index.noCaseMap)[key] = object;
    else
        index.noCaseMap->emplace(std::move(key), object);
}

void CPlcObjList::MapRemove(CPlcObject* object)
{
    DropNoCaseMap();
    Index* index = GetIndex();
    NameSet* map = index ? index->map.get() : nullptr;
    if (!map)
        return;
    // An element renamed without Rename is filed under its former name: SlotOfElement finds it by value.
    std::size_t slot = map->SlotOfElement(object, NameHashOf(object));
    if (slot == NameSet::None)
        return;
    map->EraseSlot(slot);
    // Another element of the same name takes its place.
    const std::wstring& key = object->GetName();
    for (CPlcObject* o : *this)
        if (o != object && o->GetName() == key) {
            map->Insert(o, NameHashOf(o));
            break;
        }
}

void CPlcObjList::Append(CPlcObject* object)
{
    if (!object)
        return;
    if (m_count == m_capacity)
        Reserve(std::size_t(m_count) + 1);
    m_items[m_count++] = object;
    // Most lists never get an index: their appends touch nothing else.
    if (GetIndex()) {
        Changed();
        MapAdd(object, false);
    }
}

bool CPlcObjList::AddTailUnique(CPlcObject* object)
{
    return object && AddTailUnique(object, NameHashOf(object));
}

bool CPlcObjList::AddTailUnique(CPlcObject* object, std::size_t hash)
{
    if (!object)
        return false;
    // An index (brought up to date by the lookup) files the element in the same probe that looks for its name.
    auto* map = Scanned() ? nullptr : const_cast<NameSet*>(LookupMap());
    if (!map) {
        if (FindElHashed(object->GetName(), hash))
            return false;
        CPlcObjList::AddTail(object);
        return true;
    }
    // Elements filed before they had a name are found by a scan, as FindEl finds them.
    if (map->unnamed && !object->GetName().empty() && ScanFor(begin(), end(), object->GetName()))
        return false;
    if (!map->Insert(object, hash))
        return false;
    Changed();
    InsertItem(m_count, object);
    NoCaseMapAdd(*GetIndex(), object, false);
    return true;
}

void CPlcObjList::AddTail(const CPlcObjList& list)
{
    // The count is taken first: a list appended to itself doubles once.
    std::size_t count = list.m_count;
    Reserve(std::size_t(m_count) + count);
    for (std::size_t i = 0; i < count; ++i)
        AddTail(list.m_items[i]);
}

void CPlcObjList::AddHead(CPlcObject* object)
{
    if (!object)
        return;
    Changed();
    InsertItem(0, object);
    MapAdd(object, true);
}

void CPlcObjList::AddHead(const CPlcObjList& list)
{
    // The list's order is kept: its first element becomes this list's head.
    std::size_t count = list.m_count;
    CPlcObject* const* items = list.m_items;
    if (&list == this) {
        // Each head added moves the list's own elements one place on: the next one to add is always at count - 1.
        for (std::size_t i = 0; i < count; ++i)
            AddHead(m_items[count - 1]);
        return;
    }
    for (std::size_t i = count; i > 0; --i)
        AddHead(items[i - 1]);
}

void CPlcObjList::InsertAt(std::size_t index, CPlcObject* object)
{
    if (!object)
        return;
    Changed();
    DropNoCaseMap();
    InsertItem(std::min(index, std::size_t(m_count)), object);
    if (HasMap())
        CreateMap();
}

CPlcObject* CPlcObjList::Detach(CPlcObject* object)
{
    Changed();
    int found = IndexOf(object);
    if (found < 0)
        return nullptr;
    std::size_t index = std::size_t(found);
    EraseItem(index);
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
    m_count = 0;
    if (Index* index = GetIndex(); index && index->map)
        index->map->Clear();
    m_cursor = 0;
}

void CPlcObjList::Reset()
{
    if (!m_reference)
        for (CPlcObject* o : *this)
            delete o;
    RemoveAll();
}

void CPlcObjList::TakeOwned(std::vector<CPlcObject*>& into)
{
    if (!m_reference)
        into.insert(into.end(), begin(), end());
    RemoveAll();
}

bool CPlcObjList::Replace(CPlcObject* oldObject, CPlcObject* newObject)
{
    if (!newObject)
        return false;
    int index = IndexOf(oldObject);
    if (index < 0)
        return false;
    Changed();
    DropNoCaseMap();
    m_items[index] = newObject;
    if (HasMap())
        CreateMap();
    return true;
}

bool CPlcObjList::Rename(const std::wstring& oldName, const std::wstring& newName)
{
    CPlcObject* object = nullptr;
    for (CPlcObject* o : *this)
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
    if (std::size_t slot = map->SlotOfElement(object, plc::HashName(oldName)); slot != NameSet::None) {
        map->EraseSlot(slot);
        for (CPlcObject* o : *this)
            if (o != object && o->GetName() == oldName) {
                map->Insert(o, NameHashOf(o));
                break;
            }
    }
    // The first element of the new name in list order wins.
    std::size_t hash = NameHashOf(object);
    std::size_t cur = map->SlotOfName(object->GetName(), hash);
    if (cur == NameSet::None) {
        map->Insert(object, hash);
    } else if (IndexOf(object) < IndexOf(map->slots[cur].object)) {
        map->EraseSlot(cur);
        map->Insert(object, hash);
    }
}

void CPlcObjList::CopyIn(const CPlcObjList& list, CPlcObject* parent)
{
    std::size_t count = list.m_count;
    Reserve(std::size_t(m_count) + count);
    for (std::size_t i = 0; i < count; ++i)
        CopyIn(list.m_items[i], parent);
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

void CPlcObjList::ReserveFor(std::size_t more)
{
    const std::size_t count = std::size_t(m_count) + more;
    Reserve(count);
    if (!HasMap()) {
        if (count < AutoMapSize)
            return;
        CreateMap();
    }
    GetIndex()->map->Reserve(count);
}

void CPlcObjList::FetchSlotOf(std::size_t hash) const
{
    if (const Index* index = GetIndex())
        if (const NameSet* map = index->map.get())
            __builtin_prefetch(&map->slots[hash & map->mask], 1);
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
    for (CPlcObject* o : *this)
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
    if (j < 0 || j >= int(m_count))
        return false;
    DropNoCaseMap();
    std::swap(m_items[std::size_t(i)], m_items[std::size_t(j)]);
    return true;
}
