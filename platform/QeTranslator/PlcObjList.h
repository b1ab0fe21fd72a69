#pragma once
// An ordered list of model objects. An owning list deletes its elements; a reference list (first
// constructor flag true) only points at objects kept elsewhere. An optional name index makes FindEl
// fast on large lists; it follows additions and removals and is rebuilt after any object was renamed.
// Lookups may run on several threads at once (the build reads the lists the editors read): the index a
// lookup builds on its own is published safely. Changing a list while others read it is not supported.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <memory>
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

    bool IsReference() const { return m_reference; }
    bool IsOwner() const { return !m_reference; }
    const std::wstring& GetName() const { return m_name; }
    void SetName(const std::wstring& name) { m_name = name; }

    std::size_t GetCount() const { return m_items.size(); }
    std::size_t size() const { return m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    CPlcObject* operator[](std::size_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }
    CPlcObject* GetAt(std::size_t index) const { return (*this)[index]; }
    CPlcObject* GetHead() const { return m_items.empty() ? nullptr : m_items.front(); }
    CPlcObject* GetTail() const { return m_items.empty() ? nullptr : m_items.back(); }
    int IndexOf(const CPlcObject* object) const;

    // Iteration in insertion order: GoTop, then GetNext until null.
    void GoTop() { m_cursor = 0; }
    CPlcObject* GetNext() { return m_cursor < m_items.size() ? m_items[m_cursor++] : nullptr; }
    // Iteration with a caller's position (start with 0).
    CPlcObject* GetNext(std::size_t& position) const
    {
        return position < m_items.size() ? m_items[position++] : nullptr;
    }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Exact lookup by name (callers upper-case first in case-insensitive projects).
    CPlcObject* FindEl(std::wstring_view name) const;
    // Lookup under the project's case rule.
    CPlcObject* FindElNoCase(std::wstring_view name) const;
    // First element whose kind is in the mask and whose name matches exactly.
    CPlcObject* FindEl(std::wstring_view name, std::uint32_t kindMask) const;

    virtual void AddTail(CPlcObject* object);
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
    void DropMap();
    bool HasMap() const { return m_map != nullptr; }
    // Upper-cases every element (and rebuilds the index).
    virtual void MakeUpper();
    // Moves an element one place up (toward the head) or down; false at the edge.
    bool Move(CPlcObject* object, bool up);

private:
    // Looks names up without building a string for each lookup.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>{}(name); }
    };
    using NameMap = std::unordered_map<std::wstring, CPlcObject*, NameHash, std::equal_to<>>;

    // The index for a lookup, built (once, under a lock) when the list is large or the index stale.
    const NameMap* LookupMap() const;
    // The same for lookups without case: keyed by the upper-cased name, the first element in list order wins.
    const NameMap* NoCaseLookupMap() const;
    void DropNoCaseMap();
    // Builds a fresh index into m_map; the previous one is retired or dropped.
    void BuildMap(bool retireOld) const;
    void Changed() { m_retired.clear(); }
    void MapAdd(CPlcObject* object, bool front);
    void MapRemove(CPlcObject* object);
    void CopyFrom(const CPlcObjList& other);

    std::vector<CPlcObject*> m_items;
    // Built on demand: most lists of a project are small and never need one. m_mapView mirrors it for
    // readers; indexes replaced by a lookup are kept until the list next changes, as readers may hold them.
    mutable std::unique_ptr<NameMap> m_map;
    mutable std::atomic<NameMap*> m_mapView{nullptr};
    mutable std::vector<std::unique_ptr<NameMap>> m_retired;
    std::wstring m_name;
    std::size_t m_cursor = 0;
    mutable std::atomic<std::uint64_t> m_mapStamp{0}; // rename stamp the index was built at
    // Index of upper-cased names for case-insensitive projects, built by FindElNoCase on a large list; kept
    // up to date by appends, dropped by other changes.
    mutable std::unique_ptr<NameMap> m_noCaseMap;
    mutable std::atomic<NameMap*> m_noCaseView{nullptr};
    mutable std::atomic<std::uint64_t> m_noCaseStamp{0};
    bool m_reference = false;
    bool m_keepMap = false; // the list was asked to keep an index from the start
};
