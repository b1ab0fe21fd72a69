#pragma once
// Storage of the model's objects (variables, POUs, types, instructions, their lists, initial values). A project holds
// hundreds of thousands of them, each allocated alone and freed with its module: they come from pages of one size
// each (16-byte steps up to 1 KiB), carved from large blocks, each thread making objects from pages of its own,
// instead of the general heap, whose bookkeeping for blocks of these sizes (sorting freed chunks, merging them again
// before each larger request) cost more than making the objects. Objects made one after the other lie together
// however often a project was read and freed before. Larger objects go to the heap. The memory is reused for later
// objects and never handed back to the system. Builds with AddressSanitizer use the heap for everything, so that its
// checks see each object.
#include <cstddef>
#include <new>

namespace plc::model {

void* Allocate(std::size_t size);
void Free(void* place, std::size_t size) noexcept;
// For a block whose size is not known (a constructor failed after a nothrow allocation): the pool keeps it.
void FreeUnsized(void* place) noexcept;

// For the standard containers the model's objects hold (an initial value's elements): their blocks come from the
// pool too.
template <class T>
struct Allocator {
    using value_type = T;
    static_assert(alignof(T) <= alignof(std::max_align_t));
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept
    {
    }
    T* allocate(std::size_t n)
    {
        if (n > std::size_t(-1) / sizeof(T))
            throw std::bad_array_new_length();
        return static_cast<T*>(Allocate(n * sizeof(T)));
    }
    void deallocate(T* place, std::size_t n) noexcept { Free(place, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept
    {
        return true;
    }
};

} // namespace plc::model
