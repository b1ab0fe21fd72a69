#pragma once
// The two allocators of a data area. The tight incremental allocator hands out addresses one after the
// other; the first-fit manager keeps the holes that alignment leaves behind and fills them with later,
// smaller variables. Both take the alignment rule as a function so that the processor decides it.
#include <cstdint>
#include <functional>
#include <vector>

// Rounds the address up for a variable of the given size.
using AlignmentRule = std::function<void(unsigned long size, unsigned long& address)>;

class CTightIncrementalAllocator {
public:
    CTightIncrementalAllocator() = default;
    CTightIncrementalAllocator(unsigned long base, unsigned long size) { Init(base, size); }

    void Init(unsigned long base, unsigned long size);
    // Starts over (the area stays).
    void Reset() { m_current = m_base; }
    // The aligned address of size bytes, or false when the area has no room (nothing changes then).
    // skippedStart/skippedSize receive the gap the alignment left (size 0 when none).
    bool Allocate(unsigned long size, const AlignmentRule& align, unsigned long& address,
                  unsigned long* skippedStart = nullptr, unsigned long* skippedSize = nullptr);
    // Moves the next address forward (reserved bytes); false when that passes the end.
    bool Skip(unsigned long bytes);

    unsigned long GetBase() const { return m_base; }
    unsigned long GetEnd() const { return m_base + m_size; }
    unsigned long GetSize() const { return m_size; }
    unsigned long GetCurrent() const { return m_current; }
    unsigned long GetUsed() const { return m_current - m_base; }
    unsigned long GetFree() const { return GetEnd() - m_current; }

private:
    unsigned long m_base = 0;
    unsigned long m_size = 0;
    unsigned long m_current = 0;
};

class CFirstFitDataSpaceManager {
public:
    struct Hole {
        unsigned long address;
        unsigned long size;
    };

    // Adds free space; touching holes are merged.
    void AddHole(unsigned long address, unsigned long size);
    // The first hole that holds size bytes at an aligned address; the rest of it stays free.
    bool Allocate(unsigned long size, const AlignmentRule& align, unsigned long& address);
    void Clear() { m_holes.clear(); }
    const std::vector<Hole>& GetHoles() const { return m_holes; }
    unsigned long GetFree() const;

private:
    std::vector<Hole> m_holes; // sorted by address
};
