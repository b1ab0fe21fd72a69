#pragma once
// An ordered list of model objects. An owning list deletes its elements; a reference list (first
// constructor flag true) only points at objects kept elsewhere. An optional name index makes FindEl
// fast on large lists; it follows additions and removals and is rebuilt after any object was renamed.
// The index holds the elements themselves and compares their names where they are (no copy of a name):
// an open-addressing table of a power-of-two size whose slots keep an element and the hash it was filed
// under (plc::HashName of its name), so that an element renamed behind the list's back is found by value.
// Of several elements of one name the index files the first in list order, the one FindEl returns.
// Lookups may run on several threads at once (the build reads the lists the editors read): the index a
// lookup builds on its own is published safely. Changing a list while others read it is not supported.
// A POU holds a dozen lists and a project tens of thousands of POUs: a list is kept small (the index and
// its state live apart, made only for lists that need one; a fixed name is shared, not copied). The elements
// are kept in storage from the model's pool, which grows by doubling without a heap allocation per step.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

class CPlcObject;

class CPlcObjList {
public:
    // reference: the list never owns its elements. keepMap: the name index exists from the start.
    explicit CPlcObjList(bool reference = false, const std::wstring& name = {}, bool keepMap = false);
    // Copying an owning list copies its elements deeply; a reference list copies the pointers.
    CPlcObjList(const CPlcObjList& other);
    CPlcObjList& operator=(const CPlcObjList& other);
    CPlcObjList(CPlcObjList&& other) noexcept;
    CPlcObjList& operator=(CPlcObjList&& other) noexcept;
    virtual ~CPlcObjList();

    // Lists come from the model's pool (ModelPool.h), as their objects do.
    static void* operator new(std::size_t size);
    static void operator delete(void* place, std::size_t size) noexcept;
    static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
    static void operator delete(void* place, const std::nothrow_t&) noexcept;
    static void* operator new(std::size_t, void* place) noexcept { return place; }
    static void operator delete(void*, void*) noexcept {}

    bool IsReference() const { return m_reference; }
    bool IsOwner() const { return !m_reference; }
    const std::wstring& GetName() const;
    void SetName(const std::wstring& name);
    // Names the list by a text that outlives it (a fixed name many lists share): no copy is made.
    void ShareName(const std::wstring& name)
    {
        if (m_name == &name)
            return;
        if (m_ownsName)
            FreeName();
        m_name = &name;
    }

    std::size_t GetCount() const { return m_count; }
    std::size_t size() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    CPlcObject* operator[](std::size_t index) const { return index < m_count ? m_items[index] : nullptr; }
    CPlcObject* GetAt(std::size_t index) const { return (*this)[index]; }
    CPlcObject* GetHead() const { return m_count == 0 ? nullptr : m_items[0]; }
    CPlcObject* GetTail() const { return m_count == 0 ? nullptr : m_items[m_count - 1]; }
    int IndexOf(const CPlcObject* object) const;

    // Iteration in insertion order: GoTop, then GetNext until null.
    void GoTop() { m_cursor = 0; }
    CPlcObject* GetNext() { return m_cursor < m_count ? m_items[m_cursor++] : nullptr; }
    // Iteration with a caller's position (start with 0).
    CPlcObject* GetNext(std::size_t& position) const { return position < m_count ? m_items[position++] : nullptr; }
    // The elements in list order; valid until the list next changes.
    CPlcObject* const* begin() const { return m_items; }
    CPlcObject* const* end() const { return m_items + m_count; }

    // Exact lookup by name (callers upper-case first in case-insensitive projects).
    CPlcObject* FindEl(std::wstring_view name) const;
    // The same with the name's plc::HashName given: a caller asking several lists hashes the name once.
    CPlcObject* FindElHashed(std::wstring_view name, std::size_t hash) const;
    // Lookup under the project's case rule.
    CPlcObject* FindElNoCase(std::wstring_view name) const;
    // First element whose kind is in the mask and whose name matches exactly.
    CPlcObject* FindEl(std::wstring_view name, std::uint32_t kindMask) const;

    // Appends; the usual case (room left, no name index to keep) here, where it is called.
    virtual void AddTail(CPlcObject* object)
    {
        if (object && m_count < m_capacity && !GetIndex()) {
            m_items[m_count++] = object;
            return;
        }
        Append(object);
    }
    // Appends the element unless FindEl finds its name (one lookup for both); false then, and the element
    // stays with the caller. Appends as this class's AddTail does, whatever a derived list's AddTail does.
    bool AddTailUnique(CPlcObject* object);
    // The same with the plc::HashName of the object's name given (hashed on the thread that built the object):
    // the object's name is read only where an element's hash agrees, so that a list filling up on one thread
    // hardly touches objects built on others.
    bool AddTailUnique(CPlcObject* object, std::size_t hash);
    void AddTail(const CPlcObjList& list); // takes the pointers; ownership follows this list's kind
    virtual void AddHead(CPlcObject* object);
    void AddHead(const CPlcObjList& list);
    void InsertAt(std::size_t index, CPlcObject* object);
    // Removes one element; deletes it only when asked and the list owns it. False when absent.
    bool Remove(CPlcObject* object, bool destroy = true);
    // Takes the element out without deleting it; null when absent.
    CPlcObject* Detach(CPlcObject* object);
    // Empties without deleting.
    void RemoveAll();
    // Empties, deleting the elements when the list owns them.
    void Reset();
    // Empties; the elements the list owns are appended to `into` for the caller to delete (those of a reference
    // list are only forgotten).
    void TakeOwned(std::vector<CPlcObject*>& into);
    // Puts newObject where oldObject was; oldObject is not deleted.
    bool Replace(CPlcObject* oldObject, CPlcObject* newObject);
    // Keeps the index right after an element was renamed (or renames it: the object gets newName).
    bool Rename(const std::wstring& oldName, const std::wstring& newName);
    void Rename(CPlcObject* object, const std::wstring& oldName);
    // Appends deep copies; parent (may be null) becomes the owner of the copies.
    void CopyIn(const CPlcObjList& list, CPlcObject* parent = nullptr);
    CPlcObject* CopyIn(const CPlcObject* object, CPlcObject* parent = nullptr);
    // Builds the name index; FindEl then costs one hash lookup.
    void CreateMap();
    // Room for `more` elements to come, in the storage and in the name index (built now when they make the list
    // large): appending many grows neither step by step.
    void ReserveFor(std::size_t more);
    // Fetches the slot of the name index a name of the hash is looked for at first (nothing without an index), ahead
    // of adding or finding it: a large read's merge files thousands of names into an index not yet in the cache.
    void FetchSlotOf(std::size_t hash) const;
    void DropMap();
    bool HasMap() const;
    // Upper-cases every element (and rebuilds the index).
    virtual void MakeUpper();
    // Moves an element one place up (toward the head) or down; false at the edge.
    bool Move(CPlcObject* object, bool up);

private:
    // The name indexes and their state (PlcObjList.cpp); made for a list the first time it needs an index.
    struct Index;
    struct NameSet;
    struct NoCaseMap;
    Index* GetIndex() const { return m_index.load(std::memory_order_acquire); }
    Index& MakeIndex() const;
    // The index for a lookup, built (once, under a lock) when the list is large or the index stale.
    const NameSet* LookupMap() const;
    // The same for lookups without case: keyed by the upper-cased name, the first element in list order wins.
    const NoCaseMap* NoCaseLookupMap() const;
    void DropNoCaseMap();
    // Builds a fresh index; the previous one is retired or dropped.
    void BuildMap(bool retireOld) const;
    void Changed();
    void MapAdd(CPlcObject* object, bool front);
    void NoCaseMapAdd(Index& index, CPlcObject* object, bool front);
    void MapRemove(CPlcObject* object);
    // Small lists without an index are searched by a scan.
    bool Scanned() const;
    // The indexed half of FindEl (large lists and lists that keep an index).
    CPlcObject* FindIndexed(std::wstring_view name, std::size_t hash) const;
    // Element storage: room for at least the count given; the order of the elements is kept.
    void Reserve(std::size_t count);
    void InsertItem(std::size_t index, CPlcObject* object);
    // AddTail in every case.
    void Append(CPlcObject* object);
    void EraseItem(std::size_t index);
    void FreeItems();
    void CopyFrom(const CPlcObjList& other);
    void CopyName(const CPlcObjList& other);
    void FreeName();

    CPlcObject** m_items = nullptr; // room for m_capacity elements from the model's pool, m_count used
    std::uint32_t m_count = 0;
    std::uint32_t m_capacity = 0;
    mutable std::atomic<Index*> m_index{nullptr};
    const std::wstring* m_name = nullptr; // null: no name
    std::uint32_t m_cursor = 0;
    bool m_reference = false;
    bool m_keepMap = false;  // the list was asked to keep an index from the start
    bool m_ownsName = false; // m_name is this list's own copy
};
