#pragma once
// Counts the allocations of a test executable by replacing the global allocation functions: include this
// header in exactly one source file of the executable. Only threads inside a CountAllocations scope are
// counted. AddressSanitizer brings its own allocation functions; there nothing is replaced and
// QE_COUNT_ALLOCATIONS is 0.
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

#if defined(__SANITIZE_ADDRESS__)
#define QE_COUNT_ALLOCATIONS 0
#else
#define QE_COUNT_ALLOCATIONS 1

void* operator new(std::size_t size)
{
    if (qe::test::g_countAllocations) {
        qe::test::g_allocations.fetch_add(1, std::memory_order_relaxed);
        if (size > qe::test::g_largestAllocation.load(std::memory_order_relaxed))
            qe::test::g_largestAllocation.store(size, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
// The replacement pair is malloc/free by design; GCC cannot see that through inlined callers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
#endif
