#pragma once
// The owning array behind a network's three object lists (blocks, wires, junctions). An owning list deletes
// what it removes and, when destroyed, every object it still holds, through the objects' virtual destructor;
// a list marked as not owning (a working list of a selection or a copy) deletes nothing.
#include <algorithm>
#include <cstddef>
#include <vector>

template <class T> class CGraphObjArray {
public:
    explicit CGraphObjArray(bool owns = true) : m_owns(owns) {}
    CGraphObjArray(const CGraphObjArray&) = delete;
    CGraphObjArray& operator=(const CGraphObjArray&) = delete;
    ~CGraphObjArray() { DeleteAll(); }

    bool OwnsObjects() const { return m_owns; }
    void SetOwnsObjects(bool owns) { m_owns = owns; }
    int GetSize() const { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Null outside the array.
    T* GetAt(int index) const
    {
        return index >= 0 && index < GetSize() ? m_items[static_cast<std::size_t>(index)] : nullptr;
    }
    // Index of the object, -1 when it is not in the list.
    int Find(const T* object) const
    {
        const auto at = std::find(m_items.begin(), m_items.end(), object);
        return at == m_items.end() ? -1 : static_cast<int>(at - m_items.begin());
    }
    const std::vector<T*>& Items() const { return m_items; }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // Appends; with renumber every object gets its list position as number. Answers the new index.
    int Add(T* object, bool renumber)
    {
        const int at = Append(object);
        if (renumber)
            for (int i = 0; i < GetSize(); ++i)
                m_items[static_cast<std::size_t>(i)]->SetNumber(i);
        return at;
    }
    // Takes the object out and deletes it when owning; false when it is not in the list.
    bool Remove(T* object)
    {
        if (!Detach(object))
            return false;
        if (m_owns)
            delete object;
        return true;
    }
    // Takes the object out without deleting it; false when it is not in the list.
    bool Detach(const T* object)
    {
        const int at = Find(object);
        if (at < 0)
            return false;
        m_items.erase(m_items.begin() + at);
        return true;
    }
    // Deletes (when owning) and forgets every object.
    void DeleteAll()
    {
        std::vector<T*> items;
        items.swap(m_items);
        if (m_owns)
            for (T* object : items)
                delete object;
    }

protected:
    int Append(T* object)
    {
        m_items.push_back(object);
        return GetSize() - 1;
    }
    std::vector<T*> m_items;
    bool m_owns;
};
