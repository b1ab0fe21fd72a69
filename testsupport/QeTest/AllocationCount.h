#pragma once
// The counters of AllocationCounter.h, for any source file of a test executable: counting works only when
// one source file of the executable includes AllocationCounter.h, which replaces the allocation functions.
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace qe::test {
inline std::atomic<long> g_allocations{0};
inline std::atomic<std::size_t> g_largestAllocation{0};
inline thread_local bool g_countAllocations = false;

// Counts from construction to destruction on this thread, starting from zero.
class CountAllocations {
public:
    CountAllocations()
    {
        g_allocations = 0;
        g_largestAllocation = 0;
        g_countAllocations = true;
    }
    ~CountAllocations() { g_countAllocations = false; }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;
    long Count() const { return g_allocations.load(); }
    std::size_t Largest() const { return g_largestAllocation.load(); }
};
} // namespace qe::test
