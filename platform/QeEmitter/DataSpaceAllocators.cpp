/*
 * Hands out address ranges in two ways. The tight allocator moves a cursor upwards through one
 * area and never takes space back. The first-fit manager keeps a list of free holes, sorted by
 * address; Allocate cuts a range out of the first hole that fits and returns the remainders
 * through AddHole, which merges neighbours.
 */
#include "QeEmitter/DataSpaceAllocators.h"

#include <algorithm>

void CTightIncrementalAllocator::Init(unsigned long base, unsigned long size)
{
    m_base = base;
    m_size = size;
    m_current = base;
}

bool CTightIncrementalAllocator::Allocate(unsigned long size, const AlignmentRule& align, unsigned long& address,
                                          unsigned long* skippedStart, unsigned long* skippedSize)
{
    unsigned long at = m_current;
    // With base 0x100, size 0x10 and the cursor at 0x101, a 4-byte rule gives 0x104 and a gap of
    // 3; 12 bytes then fit exactly. On failure the cursor and outputs stay unchanged.
    if (align)
        align(size, at);
    // Compare sizes, not end addresses, so that an area at the top of memory cannot wrap.
    if (at < m_current || at - m_base > m_size || size > m_size - (at - m_base))
        return false;
    if (skippedStart != nullptr)
        *skippedStart = m_current;
    if (skippedSize != nullptr)
        *skippedSize = at - m_current;
    address = at;
    m_current = at + size;
    return true;
}

bool CTightIncrementalAllocator::Skip(unsigned long bytes)
{
    if (bytes > GetFree())
        return false;
    m_current += bytes;
    return true;
}

void CFirstFitDataSpaceManager::AddHole(unsigned long address, unsigned long size)
{
    if (size == 0)
        return;
    // Finds the slot that keeps the list sorted. The new range must not overlap a hole, as nothing
    // here checks that.
    auto it = std::lower_bound(m_holes.begin(), m_holes.end(), address,
                               [](const Hole& h, unsigned long a) { return h.address < a; });
    it = m_holes.insert(it, Hole{address, size});
    // Merge with the next and the previous hole where they touch.
    auto next = it + 1;
    if (next != m_holes.end() && it->address + it->size == next->address) {
        it->size += next->size;
        m_holes.erase(next);
    }
    if (it != m_holes.begin()) {
        auto prev = it - 1;
        if (prev->address + prev->size == it->address) {
            prev->size += it->size;
            m_holes.erase(it);
        }
    }
}

bool CFirstFitDataSpaceManager::Allocate(unsigned long size, const AlignmentRule& align, unsigned long& address)
{
    for (std::size_t i = 0; i < m_holes.size(); ++i) {
        // A copy, because the entry is erased before its remainders are added.
        Hole hole = m_holes[i];
        unsigned long at = hole.address;
        if (align)
            align(size, at);
        const unsigned long lead = at - hole.address;
        if (at < hole.address || lead > hole.size || size > hole.size - lead)
            continue;
        // Hole 0x102 of 16 bytes, 4 wanted at alignment 4: at 0x104, lead 2, tail 10.
        const unsigned long tail = hole.size - lead - size;
        m_holes.erase(m_holes.begin() + long(i));
        AddHole(hole.address, lead);
        AddHole(at + size, tail);
        address = at;
        return true;
    }
    return false;
}

// A total over separate holes: two of 8 bytes give 16, yet a request for 12 fails.
unsigned long CFirstFitDataSpaceManager::GetFree() const
{
    unsigned long free = 0;
    for (const Hole& h : m_holes)
        free += h.size;
    return free;
}
