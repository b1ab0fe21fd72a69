#pragma once
// Memory of the pools of the model's objects and of the compiled form's records: address space is reserved a
// region at a time, aligned to the pools' block size so that the kernel can back each block with one huge page,
// and each block is populated when it is handed out (first writes to new pages, one fault each, cost more than
// anything else the pools do).
#include <cstddef>
#include <cstdint>

#include <sys/mman.h>

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Builds with AddressSanitizer take every object from the heap instead (QE_POOLS 0), so that its checks see each.
#if defined(__SANITIZE_ADDRESS__)
#define QE_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QE_POOLS 0
#endif
#endif
#ifndef QE_POOLS
#define QE_POOLS 1
#endif

namespace plc::pools {

// A region of regionSize bytes starting at a multiple of alignment (a power of two), marked for huge pages; null
// when the system gives no more memory.
inline std::byte* MapAlignedRegion(std::size_t regionSize, std::size_t alignment)
{
    const std::size_t mappedSize = regionSize + alignment;
    void* mapped = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* start = static_cast<std::byte*>(mapped);
    auto* aligned = reinterpret_cast<std::byte*>((reinterpret_cast<std::uintptr_t>(start) + alignment - 1) &
                                                 ~std::uintptr_t(alignment - 1));
    if (aligned != start)
        munmap(start, std::size_t(aligned - start));
    if (std::byte* tail = aligned + regionSize; tail != start + mappedSize)
        munmap(tail, std::size_t(start + mappedSize - tail));
    madvise(aligned, regionSize, MADV_HUGEPAGE);
    return aligned;
}

// Maps the pages of a block handed out in one call (an older kernel ignores it: the pages come at first write).
inline void Populate(std::byte* block, std::size_t size)
{
    madvise(block, size, MADV_POPULATE_WRITE);
}

} // namespace plc::pools
