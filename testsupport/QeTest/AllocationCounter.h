#pragma once
// Counts the allocations of a test executable by replacing the global allocation functions: include this
// header in exactly one source file of the executable. Only threads inside a CountAllocations scope are
// counted. AddressSanitizer brings its own allocation functions; there nothing is replaced and
// QE_COUNT_ALLOCATIONS is 0.
#include <cstdlib>
#include <new>

#include "QeTest/AllocationCount.h"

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
