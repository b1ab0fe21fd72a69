#include "QeTranslator/RecordPool.h"
#include "QeTranslator/PoolRegions.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <sys/mman.h>

#define QE_RECORD_POOL QE_POOLS

namespace plc::records {

#if QE_RECORD_POOL
namespace {

constexpr std::size_t Granule = 16;
constexpr std::size_t Classes = 16; // 16 .. 256 bytes
constexpr std::size_t BlockSize = BlockBytes;
constexpr std::size_t RegionSize = BlockSize * 16;
constexpr std::size_t Batch = 32;      // objects moved between a thread and the pool at once
constexpr std::size_t LocalMax = 256;  // a thread keeps at most this many free objects of a size
// HandBackFreeBlocks looks for free blocks once this much more is on the free lists than after it looked last.
constexpr std::size_t SweepBytes = BlockSize * 4;

struct Node {
    Node* next;
};

// What the pool knows of one block: how it is used and, for a block of records, the bytes carved from it into
// objects (handed out or on a free list since) and, while free blocks are sought, the bytes of it on the free lists.
struct BlockInfo {
    enum State : unsigned char { Unused, Records, Whole, Released };
    State state = Unused;
    std::size_t carved = 0;
    std::size_t free = 0;
};

// Address space reserved at once: RegionSize, aligned to the block size.
struct Region {
    std::byte* base = nullptr;
    BlockInfo blocks[RegionSize / BlockSize];
};

struct Shared {
    std::mutex lock;
    Node* free[Classes] = {};
    std::size_t freeBytes = 0; // bytes of the objects on the free lists
    std::size_t sweepMark = 0; // freeBytes after the last search for free blocks (or below it since)
    std::byte* bump = nullptr;
    std::byte* bumpEnd = nullptr;
    BlockInfo* bumpInfo = nullptr;
    std::byte* region = nullptr; // address space reserved for further blocks
    std::byte* regionEnd = nullptr;
    Node* spareBlocks = nullptr;          // whole blocks handed back (TakeBlock / GiveBlock), their pages kept
    std::vector<std::byte*> released;     // blocks whose pages went back to the system
    std::vector<std::unique_ptr<Region>> regions; // by address
};

// Never destroyed: records may be freed while the program ends.
Shared& Pool()
{
    static Shared* pool = new Shared;
    return *pool;
}

// The pool's record of the block holding an address of the pool (caller holds the lock).
BlockInfo& InfoOf(Shared& pool, const void* place)
{
    const auto* at = static_cast<const std::byte*>(place);
    auto after = std::upper_bound(pool.regions.begin(), pool.regions.end(), at,
                                  [](const std::byte* p, const std::unique_ptr<Region>& r) { return p < r->base; });
    Region& region = **(after - 1);
    return region.blocks[std::size_t(at - region.base) / BlockSize];
}

// A new block (caller holds the lock): one handed back whole first, then one whose pages went back to the system,
// else the next of the region. Address space is reserved RegionSize at a time and aligned to the block size, so
// that the kernel can back each block with one huge page: the first writes to a block then cost one page fault
// instead of 512. Each block is populated as it is handed out; where the kernel gives no huge page, that still
// maps its 512 pages in one call.
std::byte* NewBlock(Shared& pool, BlockInfo::State use)
{
    std::byte* block = nullptr;
    if (Node* spare = pool.spareBlocks) {
        pool.spareBlocks = spare->next;
        block = reinterpret_cast<std::byte*>(spare);
    } else if (!pool.released.empty()) {
        block = pool.released.back();
        pool.released.pop_back();
        plc::pools::Populate(block, BlockSize);
    } else {
        if (pool.region == pool.regionEnd) {
            auto region = std::make_unique<Region>();
            std::byte* aligned = plc::pools::MapAlignedRegion(RegionSize, BlockSize);
            if (aligned == nullptr)
                return nullptr;
            region->base = aligned;
            auto at = std::upper_bound(
                pool.regions.begin(), pool.regions.end(), aligned,
                [](const std::byte* p, const std::unique_ptr<Region>& r) { return p < r->base; });
            pool.regions.insert(at, std::move(region));
            pool.region = aligned;
            pool.regionEnd = aligned + RegionSize;
        }
        block = pool.region;
        pool.region += BlockSize;
        plc::pools::Populate(block, BlockSize);
    }
    BlockInfo& info = InfoOf(pool, block);
    info.state = use;
    info.carved = 0;
    return block;
}

// Up to Batch objects of the class, chained; null when no memory is left.
Node* TakeBatch(std::size_t cls, std::size_t& count)
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    Node* first = pool.free[cls];
    const std::size_t size = (cls + 1) * Granule;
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
        pool.freeBytes -= count * size;
        pool.sweepMark = std::min(pool.sweepMark, pool.freeBytes);
        return first;
    }
    if (std::size_t(pool.bumpEnd - pool.bump) < size * Batch) {
        std::byte* block = NewBlock(pool, BlockInfo::Records);
        if (block == nullptr)
            return nullptr;
        // What is left of the old block (less than a batch) stays unused.
        pool.bump = block;
        pool.bumpEnd = block + BlockSize;
        pool.bumpInfo = &InfoOf(pool, block);
    }
    Node* head = nullptr;
    for (std::size_t i = 0; i < Batch; ++i) {
        auto* node = reinterpret_cast<Node*>(pool.bump);
        pool.bump += size;
        node->next = head;
        head = node;
    }
    pool.bumpInfo->carved += size * Batch;
    count = Batch;
    return head;
}

void GiveBack(std::size_t cls, Node* first, Node* last, std::size_t count)
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    last->next = pool.free[cls];
    pool.free[cls] = first;
    pool.freeBytes += count * (cls + 1) * Granule;
}

// Gives a block's pages back to the system (caller holds the lock); the block serves again later.
void Release(Shared& pool, std::byte* block, BlockInfo& info)
{
    madvise(block, BlockSize, MADV_DONTNEED);
    info.state = BlockInfo::Released;
    info.carved = 0;
    pool.released.push_back(block);
}

// Blocks of records all of whose objects are on the free lists leave them, and their pages go back to the system,
// as do the pages of whole blocks handed back (caller holds the lock).
std::size_t ReleaseFreeBlocks(Shared& pool)
{
    pool.released.reserve(pool.released.size() + pool.regions.size() * (RegionSize / BlockSize));
    for (auto& region : pool.regions)
        for (BlockInfo& info : region->blocks)
            info.free = 0;
    for (std::size_t cls = 0; cls < Classes; ++cls)
        for (Node* node = pool.free[cls]; node != nullptr; node = node->next)
            InfoOf(pool, node).free += (cls + 1) * Granule;
    std::size_t count = 0;
    for (auto& region : pool.regions)
        for (BlockInfo& info : region->blocks)
            if (info.state == BlockInfo::Records && info.carved != 0 && info.free == info.carved) {
                info.state = BlockInfo::Unused; // marked: its objects leave the lists below
                ++count;
            }
    if (count != 0) {
        for (std::size_t cls = 0; cls < Classes; ++cls) {
            Node** link = &pool.free[cls];
            while (Node* node = *link) {
                if (InfoOf(pool, node).state == BlockInfo::Unused) {
                    *link = node->next;
                    pool.freeBytes -= (cls + 1) * Granule;
                } else {
                    link = &node->next;
                }
            }
        }
        if (pool.bumpInfo != nullptr && pool.bumpInfo->state == BlockInfo::Unused) {
            pool.bump = pool.bumpEnd = nullptr;
            pool.bumpInfo = nullptr;
        }
        for (auto& region : pool.regions)
            for (std::size_t i = 0; i < RegionSize / BlockSize; ++i)
                if (region->blocks[i].state == BlockInfo::Unused && region->blocks[i].carved != 0)
                    Release(pool, region->base + i * BlockSize, region->blocks[i]);
    }
    while (Node* spare = pool.spareBlocks) {
        pool.spareBlocks = spare->next;
        auto* block = reinterpret_cast<std::byte*>(spare);
        Release(pool, block, InfoOf(pool, block));
        ++count;
    }
    pool.sweepMark = pool.freeBytes;
    return count;
}

struct Local {
    Node* free[Classes] = {};
    std::size_t count[Classes] = {};
    ~Local();
    // Every object the thread keeps goes back to the pool.
    void GiveAllBack();
};

thread_local bool t_gone = false; // the thread's cache is destroyed (the thread ends)
thread_local Local t_local;

void Local::GiveAllBack()
{
    for (std::size_t cls = 0; cls < Classes; ++cls)
        if (Node* first = free[cls]) {
            Node* last = first;
            std::size_t n = 1;
            for (; last->next != nullptr; ++n)
                last = last->next;
            GiveBack(cls, first, last, n);
            free[cls] = nullptr;
            count[cls] = 0;
        }
}

Local::~Local()
{
    GiveAllBack();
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
            std::size_t n = 1;
            for (; last->next != nullptr; ++n)
                last = last->next;
            GiveBack(cls, rest, last, n);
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
    std::byte* block = NewBlock(pool, BlockInfo::Whole);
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
        GiveBack(cls, node, node, 1);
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
        GiveBack(cls, first, last, LocalMax / 2);
    }
}

std::size_t HandBackFreeBlocks(bool always)
{
    Shared& pool = Pool();
    if (!always) {
        std::lock_guard<std::mutex> guard(pool.lock);
        if (pool.freeBytes < pool.sweepMark + SweepBytes && pool.spareBlocks == nullptr)
            return 0;
    }
    if (!t_gone)
        t_local.GiveAllBack();
    std::lock_guard<std::mutex> guard(pool.lock);
    try {
        return ReleaseFreeBlocks(pool);
    } catch (const std::bad_alloc&) {
        return 0; // the list of released blocks could not grow: they stay the pool's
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

std::size_t HandBackFreeBlocks(bool)
{
    return 0;
}

#endif

} // namespace plc::records
