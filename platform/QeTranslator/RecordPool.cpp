#include "QeTranslator/RecordPool.h"

#include <cstdint>
#include <mutex>

#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#define QE_RECORD_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QE_RECORD_POOL 0
#endif
#endif
#ifndef QE_RECORD_POOL
#define QE_RECORD_POOL 1
#endif

namespace plc::records {

#if QE_RECORD_POOL
namespace {

constexpr std::size_t Granule = 16;
constexpr std::size_t Classes = 16; // 16 .. 256 bytes
constexpr std::size_t BlockSize = BlockBytes;
constexpr std::size_t RegionSize = BlockSize * 16;
constexpr std::size_t Batch = 32;      // objects moved between a thread and the pool at once
constexpr std::size_t LocalMax = 256;  // a thread keeps at most this many free objects of a size

struct Node {
    Node* next;
};

struct Shared {
    std::mutex lock;
    Node* free[Classes] = {};
    std::byte* bump = nullptr;
    std::byte* bumpEnd = nullptr;
    std::byte* region = nullptr; // address space reserved for further blocks
    std::byte* regionEnd = nullptr;
    Node* spareBlocks = nullptr; // whole blocks handed back (TakeBlock / GiveBlock)
};

// Never destroyed: records may be freed while the program ends.
Shared& Pool()
{
    static Shared* pool = new Shared;
    return *pool;
}

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// A new block (caller holds the lock): one handed back first, else the next of the region. Address space
// is reserved RegionSize at a time and aligned to the block size, so that the kernel can back each block
// with one huge page: the first writes to a block then cost one page fault instead of 512. Each block is
// populated as it is handed out; where the kernel gives no huge page, that still maps its 512 pages in one
// call.
std::byte* NewBlock(Shared& pool)
{
    if (Node* spare = pool.spareBlocks) {
        pool.spareBlocks = spare->next;
        return reinterpret_cast<std::byte*>(spare);
    }
    if (pool.region == pool.regionEnd) {
        const std::size_t mappedSize = RegionSize + BlockSize;
        void* mapped = mmap(nullptr, mappedSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return nullptr;
        auto* start = static_cast<std::byte*>(mapped);
        auto* aligned = reinterpret_cast<std::byte*>((reinterpret_cast<std::uintptr_t>(start) + BlockSize - 1) &
                                                     ~std::uintptr_t(BlockSize - 1));
        if (aligned != start)
            munmap(start, std::size_t(aligned - start));
        if (std::byte* tail = aligned + RegionSize; tail != start + mappedSize)
            munmap(tail, std::size_t(start + mappedSize - tail));
        madvise(aligned, RegionSize, MADV_HUGEPAGE);
        pool.region = aligned;
        pool.regionEnd = aligned + RegionSize;
    }
    std::byte* block = pool.region;
    pool.region += BlockSize;
    madvise(block, BlockSize, MADV_POPULATE_WRITE);
    return block;
}

// Up to Batch objects of the class, chained; null when no memory is left.
Node* TakeBatch(std::size_t cls, std::size_t& count)
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    Node* first = pool.free[cls];
    count = 0;
    if (first != nullptr) {
        Node* last = first;
        count = 1;
        while (count < Batch && last->next != nullptr) {
            last = last->next;
            ++count;
        }
        pool.free[cls] = last->next;
        last->next = nullptr;
        return first;
    }
    const std::size_t size = (cls + 1) * Granule;
    if (std::size_t(pool.bumpEnd - pool.bump) < size * Batch) {
        std::byte* block = NewBlock(pool);
        if (block == nullptr)
            return nullptr;
        // What is left of the old block (less than a batch) stays unused.
        pool.bump = block;
        pool.bumpEnd = block + BlockSize;
    }
    Node* head = nullptr;
    for (std::size_t i = 0; i < Batch; ++i) {
        auto* node = reinterpret_cast<Node*>(pool.bump);
        pool.bump += size;
        node->next = head;
        head = node;
    }
    count = Batch;
    return head;
}

void GiveBack(std::size_t cls, Node* first, Node* last)
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    last->next = pool.free[cls];
    pool.free[cls] = first;
}

struct Local {
    Node* free[Classes] = {};
    std::size_t count[Classes] = {};
    ~Local();
};

thread_local bool t_gone = false; // the thread's cache is destroyed (the thread ends)
thread_local Local t_local;

Local::~Local()
{
    for (std::size_t cls = 0; cls < Classes; ++cls)
        if (Node* first = free[cls]) {
            Node* last = first;
            while (last->next != nullptr)
                last = last->next;
            GiveBack(cls, first, last);
            free[cls] = nullptr;
            count[cls] = 0;
        }
    t_gone = true;
}

} // namespace

void* Allocate(std::size_t size)
{
    if (size == 0 || size > Granule * Classes)
        return ::operator new(size);
    const std::size_t cls = (size - 1) / Granule;
    if (t_gone) {
        // The thread is ending: one object, the rest of the batch goes back.
        std::size_t count = 0;
        Node* batch = TakeBatch(cls, count);
        if (batch == nullptr)
            throw std::bad_alloc();
        if (Node* rest = batch->next) {
            Node* last = rest;
            while (last->next != nullptr)
                last = last->next;
            GiveBack(cls, rest, last);
        }
        return batch;
    }
    Local& local = t_local;
    if (local.free[cls] == nullptr) {
        std::size_t count = 0;
        local.free[cls] = TakeBatch(cls, count);
        local.count[cls] = count;
        if (local.free[cls] == nullptr)
            throw std::bad_alloc();
    }
    Node* node = local.free[cls];
    local.free[cls] = node->next;
    --local.count[cls];
    return node;
}

void* TakeBlock()
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    std::byte* block = NewBlock(pool);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void GiveBlock(void* block) noexcept
{
    if (block == nullptr)
        return;
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    auto* node = static_cast<Node*>(block);
    node->next = pool.spareBlocks;
    pool.spareBlocks = node;
}

void Free(void* place, std::size_t size) noexcept
{
    if (place == nullptr)
        return;
    if (size == 0 || size > Granule * Classes) {
        ::operator delete(place);
        return;
    }
    const std::size_t cls = (size - 1) / Granule;
    auto* node = static_cast<Node*>(place);
    if (t_gone) {
        GiveBack(cls, node, node);
        return;
    }
    Local& local = t_local;
    node->next = local.free[cls];
    local.free[cls] = node;
    if (++local.count[cls] > LocalMax) {
        // Half of them go back, so that records freed by another thread than the one that made them serve
        // all threads.
        Node* first = local.free[cls];
        Node* last = first;
        for (std::size_t i = 1; i < LocalMax / 2; ++i)
            last = last->next;
        local.free[cls] = last->next;
        local.count[cls] -= LocalMax / 2;
        GiveBack(cls, first, last);
    }
}

#else

void* Allocate(std::size_t size)
{
    return ::operator new(size);
}

void Free(void* place, std::size_t) noexcept
{
    ::operator delete(place);
}

void* TakeBlock()
{
    return ::operator new(BlockBytes);
}

void GiveBlock(void* block) noexcept
{
    ::operator delete(block);
}

#endif

} // namespace plc::records
