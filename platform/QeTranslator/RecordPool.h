#pragma once
// Storage of the compiled form's small records (instructions, operands, subscripts and the source references
// the instructions of a statement share). A body lowers to several records a line, each allocated alone and
// freed with its POU's instruction list, so they come from a pool instead of the general heap: blocks of
// 2 MiB, aligned so that the kernel may back each with one huge page and mapped with their pages at once
// (a fault or one call instead of 512 page faults; first writes to new pages are what a large build
// spends most on), carved into objects of one size each up to 256 bytes and kept on free lists, each thread
// keeping a few of its own. Larger objects go to the heap. The pool's memory is reused for later records;
// blocks whose records are all freed go back to the system when a caller asks (HandBackFreeBlocks). Builds with
// AddressSanitizer use the heap for everything, so that its checks see each record.
#include <cstddef>
#include <new>

namespace plc::records {

void* Allocate(std::size_t size);
void Free(void* place, std::size_t size) noexcept;

// Whole blocks for scratch storage that a pass needs only until the records are made (the source reader's
// tokens): handed back, the pages they touched serve the records made after them instead of new ones.
constexpr std::size_t BlockBytes = std::size_t(2) << 20;
void* TakeBlock();
void GiveBlock(void* block) noexcept;

// Gives the pages of free blocks back to the system: blocks all of whose records are freed and whole blocks handed
// back; the blocks serve again later, their pages mapped anew. The calling thread's own free records go back to the
// pool first; those other threads keep hold their blocks. Unless `always`, it looks only once several blocks' worth
// more records are free than when it looked last, so that a loop freeing records may call it after each step (a
// build after each POU's code, whose records it frees). The number of blocks handed back.
std::size_t HandBackFreeBlocks(bool always = false);

// For std::allocate_shared.
template <typename T> struct Allocator {
    using value_type = T;
    Allocator() = default;
    template <typename U> Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(Allocate(n * sizeof(T))); }
    void deallocate(T* place, std::size_t n) noexcept { Free(place, n * sizeof(T)); }
    template <typename U> bool operator==(const Allocator<U>&) const noexcept { return true; }
    template <typename U> bool operator!=(const Allocator<U>&) const noexcept { return false; }
};

} // namespace plc::records
