#include "QeTranslator/ModelPool.h"
#include "QeTranslator/PoolRegions.h"

#include <cstdint>
#include <mutex>
#include <new>

#include <sys/mman.h>

#define QE_MODEL_POOL QE_POOLS

namespace plc::model {

#if QE_MODEL_POOL
namespace {

constexpr std::size_t Granule = 16;
constexpr std::size_t Classes = 64; // 16 .. 1024 bytes
constexpr std::size_t MinSize = 24; // room for a chain's header (Node)
constexpr std::size_t BlockSize = std::size_t(2) << 20;
constexpr std::size_t RegionSize = BlockSize * 16;
constexpr std::size_t Batch = 64;     // objects carved from a block at once
constexpr std::size_t LocalMax = 256; // objects of a size a thread gathers before it puts them aside

// A free object. The first of a chain of free objects also says where the next chain starts and how many
// objects its chain holds, so that chains move between a thread and the pool whole, without walking them:
// a walk touches every object once more, and freed objects lie all over memory.
struct Node {
    Node* next;
    Node* nextChain;
    std::size_t count;
};
static_assert(sizeof(Node) <= MinSize);

struct Shared {
    std::mutex lock;
    Node* chains[Classes] = {};
    std::byte* bump = nullptr;
    std::byte* bumpEnd = nullptr;
    std::byte* region = nullptr; // address space reserved for further blocks
    std::byte* regionEnd = nullptr;
};

// Never destroyed: objects may be freed while the program ends.
Shared& Pool()
{
    static Shared* pool = new Shared;
    return *pool;
}

// A new block (caller holds the lock). Address space is reserved RegionSize at a time and aligned to the block
// size, so that the kernel can back each block with one huge page; each block is populated as it is handed
// out (first writes to new pages cost more than anything else in reading a large project).
std::byte* NewBlock(Shared& pool)
{
    if (pool.region == pool.regionEnd) {
        std::byte* aligned = plc::pools::MapAlignedRegion(RegionSize, BlockSize);
        if (aligned == nullptr)
            return nullptr;
        pool.region = aligned;
        pool.regionEnd = aligned + RegionSize;
    }
    std::byte* block = pool.region;
    pool.region += BlockSize;
    plc::pools::Populate(block, BlockSize);
    return block;
}

std::size_t ClassOf(std::size_t size)
{
    return ((size < MinSize ? MinSize : size) - 1) / Granule;
}

// A chain of free objects of the class (count set); null when no memory is left.
Node* TakeChain(std::size_t cls, std::size_t& count)
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    if (Node* chain = pool.chains[cls]) {
        pool.chains[cls] = chain->nextChain;
        count = chain->count;
        return chain;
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

void GiveChain(std::size_t cls, Node* chain, std::size_t count)
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    chain->count = count;
    chain->nextChain = pool.chains[cls];
    pool.chains[cls] = chain;
}

// A thread's free objects: the chain it takes from and frees to, and one full chain put aside, so that a
// thread freeing and making objects by turns around the limit does not move a chain at every call.
struct Local {
    Node* free[Classes] = {};
    std::size_t count[Classes] = {};
    Node* spare[Classes] = {};
    std::size_t spareCount[Classes] = {};
    void GiveAllBack();
};

// The thread's cache is reached through the thread pointer alone (initial-exec), not through the loader's lookup
// of the library's thread storage at every call: the library is loaded with the programs that use it, and the two
// words fit the room the loader keeps for libraries loaded later, were it ever loaded so. Null until the thread
// first makes or frees an object, and again once the thread ends (then t_gone is set).
thread_local Local* t_local __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local bool t_gone __attribute__((tls_model("initial-exec"))) = false;

void Local::GiveAllBack()
{
    for (std::size_t cls = 0; cls < Classes; ++cls) {
        if (free[cls] != nullptr)
            GiveChain(cls, free[cls], count[cls]);
        if (spare[cls] != nullptr)
            GiveChain(cls, spare[cls], spareCount[cls]);
        free[cls] = spare[cls] = nullptr;
        count[cls] = spareCount[cls] = 0;
    }
}

// Gives the thread's objects to all threads when the thread ends.
struct LocalOwner {
    Local* local = nullptr;
    ~LocalOwner()
    {
        t_local = nullptr;
        t_gone = true;
        if (local != nullptr) {
            local->GiveAllBack();
            delete local;
        }
    }
};
thread_local LocalOwner t_owner;

// The thread's cache, made at its first use (null when the thread ends).
[[gnu::noinline]] Local* MakeLocal()
{
    if (t_gone)
        return nullptr;
    auto* local = new Local;
    t_owner.local = local;
    t_local = local;
    return local;
}

// One object while the thread ends: the rest of the chain goes back.
void* AllocateAlone(std::size_t cls)
{
    std::size_t count = 0;
    Node* chain = TakeChain(cls, count);
    if (chain == nullptr)
        throw std::bad_alloc();
    if (Node* rest = chain->next)
        GiveChain(cls, rest, count - 1);
    return chain;
}

// Refills the thread's chain of the class: the chain put aside, else one from the pool.
void Refill(Local& local, std::size_t cls)
{
    if (local.spare[cls] != nullptr) {
        local.free[cls] = local.spare[cls];
        local.count[cls] = local.spareCount[cls];
        local.spare[cls] = nullptr;
        local.spareCount[cls] = 0;
        return;
    }
    std::size_t count = 0;
    local.free[cls] = TakeChain(cls, count);
    local.count[cls] = count;
    if (local.free[cls] == nullptr)
        throw std::bad_alloc();
}

// Takes the first of the thread's free objects of the class (there is one).
void* Pop(Local& local, std::size_t cls)
{
    Node* node = local.free[cls];
    Node* next = node->next;
    local.free[cls] = next;
    --local.count[cls];
    // Freed objects lie all over memory: the next one is fetched while this one is filled.
    __builtin_prefetch(next, 1);
    return node;
}

// Allocate when the thread has no free object of the class at hand.
[[gnu::noinline]] void* AllocateSlow(std::size_t cls)
{
    Local* local = t_local;
    if (local == nullptr) {
        local = MakeLocal();
        if (local == nullptr)
            return AllocateAlone(cls);
    }
    if (local->free[cls] == nullptr)
        Refill(*local, cls);
    return Pop(*local, cls);
}

// Free when the thread has no cache (yet, or any more) or its chain of the class is full.
[[gnu::noinline]] void FreeSlow(Node* node, std::size_t cls) noexcept
{
    Local* local = t_local;
    if (local == nullptr) {
        try {
            local = MakeLocal();
        } catch (...) {
            local = nullptr;
        }
        if (local == nullptr) {
            node->next = nullptr;
            GiveChain(cls, node, 1);
            return;
        }
    }
    node->next = local->free[cls];
    local->free[cls] = node;
    if (++local->count[cls] >= LocalMax) {
        // The full chain is put aside; the one put aside before goes to the pool, where objects freed by
        // another thread than the one that made them serve all threads.
        if (local->spare[cls] != nullptr)
            GiveChain(cls, local->spare[cls], local->spareCount[cls]);
        local->spare[cls] = local->free[cls];
        local->spareCount[cls] = local->count[cls];
        local->free[cls] = nullptr;
        local->count[cls] = 0;
    }
}

} // namespace

void* Allocate(std::size_t size)
{
    if (size - 1 >= Granule * Classes) // also size 0
        return ::operator new(size);
    const std::size_t cls = ClassOf(size);
    if (Local* local = t_local; local != nullptr && local->free[cls] != nullptr) [[likely]]
        return Pop(*local, cls);
    return AllocateSlow(cls);
}

void Free(void* place, std::size_t size) noexcept
{
    if (place == nullptr)
        return;
    if (size - 1 >= Granule * Classes) { // also size 0
        ::operator delete(place);
        return;
    }
    const std::size_t cls = ClassOf(size);
    auto* node = static_cast<Node*>(place);
    if (Local* local = t_local; local != nullptr && local->count[cls] + 1 < LocalMax) [[likely]] {
        node->next = local->free[cls];
        local->free[cls] = node;
        ++local->count[cls];
        return;
    }
    FreeSlow(node, cls);
}

void FreeUnsized(void*) noexcept {}

#else

void FreeUnsized(void* place) noexcept
{
    ::operator delete(place);
}

void* Allocate(std::size_t size)
{
    return ::operator new(size);
}

void Free(void* place, std::size_t) noexcept
{
    ::operator delete(place);
}

#endif

} // namespace plc::model
