#include "QeTranslator/ModelPool.h"
#include "QeTranslator/PoolRegions.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>

#include <sys/mman.h>

#define QE_MODEL_POOL QE_POOLS

namespace plc::model {

#if QE_MODEL_POOL
namespace {

constexpr std::size_t Granule = 16;
constexpr std::size_t Classes = 64; // 16 .. 1024 bytes
constexpr std::size_t PageSize = std::size_t(32) << 10;
constexpr std::size_t BlockSize = std::size_t(2) << 20;
constexpr std::size_t RegionSize = BlockSize * 16;

struct Node {
    Node* next;
};

struct Local;

// A page of objects of one size, its header at its start. A thread makes objects from the pages it owns, one for
// each size, so that objects made one after the other lie together however often memory was freed and made again
// (free lists shared by all pages scatter them over the whole pool within a few rounds, and every later walk over
// them misses the cache). The owner frees into the page's own list; other threads, and any thread once the page
// has no owner, return objects to a list of their own that the owner takes whole when its list runs out. A page
// without owner that gets objects back waits in the pool until a thread takes it. A page whose objects are all
// free again is handed out anew from its start, one object after the other, not through its free list: the list a
// module leaves that was freed in another order than it was made is a chain of loads from memory out of the cache,
// each waited for before the next object's place is known, and the objects made from it scatter over the page.
struct Page {
    // Owner's line: its free objects, the room not yet handed out, and the owner (read by every free).
    Node* free = nullptr;
    std::byte* bump = nullptr;
    std::byte* end = nullptr;
    std::size_t size = 0;
    std::size_t cls = 0;
    std::atomic<Local*> owner{nullptr};
    // Objects handed out and not known to be back: those others freed count as out until the owner takes their
    // count, which they add after their objects (so it never counts an object the owner has not got back).
    std::size_t out = 0;
    // Shared line: objects returned by others, and the page's place in the pool's list of waiting pages.
    alignas(64) std::atomic<Node*> returned{nullptr};
    std::atomic<std::size_t> returnedCount{0};
    std::atomic<bool> waiting{false}; // in the pool's list, or taken from it and not yet owned
    Page* nextWaiting = nullptr;      // under the pool's lock
};
constexpr std::size_t HeaderSize = 128;
static_assert(sizeof(Page) <= HeaderSize && PageSize % alignof(Page) == 0);

Page* PageOf(void* place)
{
    return reinterpret_cast<Page*>(reinterpret_cast<std::uintptr_t>(place) & ~std::uintptr_t(PageSize - 1));
}

struct Shared {
    std::mutex lock;
    Page* waiting[Classes] = {};
    std::byte* bump = nullptr; // pages not yet handed out in the current block
    std::byte* bumpEnd = nullptr;
    std::byte* region = nullptr; // address space reserved for further blocks
    std::byte* regionEnd = nullptr;
    bool firstHandedOut = false;
};

// Never destroyed: objects may be freed while the program ends.
Shared& Pool()
{
    static Shared* pool = new Shared;
    return *pool;
}

// A new block (caller holds the lock). Address space is reserved RegionSize at a time and aligned to the block
// size, so that the kernel can back each block with one huge page; each block is populated as it is handed
// out (first writes to new pages cost more than anything else in reading a large project). The first block is
// not: its pages come as they are first written, without a huge page. A program that makes a few objects only
// (the IDE at its start, where the HMI designer makes its embedded types) waited 4 to 5 ms for the system to find
// and clear a huge page for them.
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
    if (std::exchange(pool.firstHandedOut, true))
        plc::pools::Populate(block, BlockSize);
    else
        madvise(block, BlockSize, MADV_NOHUGEPAGE);
    return block;
}

// A page of the class nobody owns: a waiting one, else a new one; null when no memory is left (caller holds the
// lock). A waiting page stays marked waiting until it is owned, so that nobody puts it in the list again.
Page* TakePage(Shared& pool, std::size_t cls)
{
    if (Page* page = pool.waiting[cls]) {
        pool.waiting[cls] = page->nextWaiting;
        return page;
    }
    if (pool.bump == pool.bumpEnd) {
        std::byte* block = NewBlock(pool);
        if (block == nullptr)
            return nullptr;
        pool.bump = block;
        pool.bumpEnd = block + BlockSize;
    }
    auto* page = new (pool.bump) Page;
    pool.bump += PageSize;
    page->size = (cls + 1) * Granule;
    page->cls = cls;
    page->bump = reinterpret_cast<std::byte*>(page) + HeaderSize;
    page->end = reinterpret_cast<std::byte*>(page) + PageSize;
    return page;
}

void PutWaiting(Shared& pool, Page* page)
{
    page->nextWaiting = pool.waiting[page->cls];
    pool.waiting[page->cls] = page;
}

// Puts a page nobody owns in the list of waiting pages, unless it is there already.
void Wait(Page* page)
{
    if (page->waiting.load(std::memory_order_relaxed) || page->waiting.exchange(true))
        return;
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    PutWaiting(pool, page);
}

// The page's objects are all back: it is handed out from its start again.
void Restart(Page& page)
{
    page.free = nullptr;
    page.bump = reinterpret_cast<std::byte*>(&page) + HeaderSize;
}

// One object of the page for whoever may take from it (its owner, or a thread holding the pool's lock while the
// page is nobody's); null when it has none.
Node* TakeFrom(Page& page)
{
    if (Node* node = page.free) {
        page.free = node->next;
        ++page.out;
        return node;
    }
    if (std::size_t(page.end - page.bump) < page.size) {
        // What others returned. The count first, then the objects: an object counted is among those taken (its
        // count came after it).
        page.out -= page.returnedCount.exchange(0);
        Node* node = page.returned.exchange(nullptr);
        if (page.out == 0) {
            Restart(page); // every object is back, those just taken too
        } else {
            if (node == nullptr)
                return nullptr;
            page.free = node->next;
            ++page.out;
            return node;
        }
    }
    auto* node = reinterpret_cast<Node*>(page.bump);
    page.bump += page.size;
    ++page.out;
    return node;
}

// Objects a thread freed into one page it does not own, returned together (a module is freed object after object
// of the same pages, on the threads that made them, whose pages have other owners by then).
struct Returning {
    Page* page = nullptr;
    Node* first = nullptr;
    Node* last = nullptr;
    std::size_t count = 0;
};
constexpr std::size_t ReturnedTogether = 64;

// A thread's pages, one of each size it made objects of, and what it returns to pages of others.
struct Local {
    Page* current[Classes] = {};
    Returning returning[Classes] = {};
    void GiveAllBack();
};

// The thread's pages are reached through the thread pointer alone (initial-exec), not through the loader's lookup
// of the library's thread storage at every call: the library is loaded with the programs that use it, and the two
// words fit the room the loader keeps for libraries loaded later, were it ever loaded so. Null until the thread
// first makes an object, and again once the thread ends (then t_gone is set).
thread_local Local* t_local __attribute__((tls_model("initial-exec"))) = nullptr;
thread_local bool t_gone __attribute__((tls_model("initial-exec"))) = false;

// The owner lets the page go. An object returned while it still owned the page and seen by nobody as returned to a
// page without owner is put in the list here: of the two stores and two loads below and in Return, one side always
// sees the other's store.
void Leave(Page* page)
{
    page->owner.store(nullptr);
    if (page->returned.load() != nullptr)
        Wait(page);
}

void Return(Page* page, Node* first, Node* last, std::size_t count) noexcept;

void Local::GiveAllBack()
{
    for (Returning& r : returning)
        if (r.page != nullptr) {
            Return(r.page, r.first, r.last, r.count);
            r = {};
        }
    for (Page*& page : current)
        if (page != nullptr) {
            page->owner.store(nullptr);
            Wait(page); // it may have room left
            page = nullptr;
        }
}

// Gives the thread's pages to all threads when the thread ends.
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

// The thread's pages, made at its first use (null when the thread ends).
[[gnu::noinline]] Local* MakeLocal()
{
    if (t_gone)
        return nullptr;
    auto* local = new Local;
    t_owner.local = local;
    t_local = local;
    return local;
}

// One object while the thread ends: taken under the pool's lock from a page nobody owns, which waits again after.
void* AllocateAlone(std::size_t cls)
{
    Shared& pool = Pool();
    std::lock_guard<std::mutex> guard(pool.lock);
    for (;;) {
        Page* page = TakePage(pool, cls);
        if (page == nullptr)
            throw std::bad_alloc();
        page->waiting.store(true);
        if (Node* node = TakeFrom(*page)) {
            PutWaiting(pool, page);
            return node;
        }
        // Nothing left in it: it leaves the list, and comes back with the next object returned to it.
        page->waiting.store(false);
        if (page->returned.load() != nullptr && !page->waiting.exchange(true))
            PutWaiting(pool, page);
    }
}

// Allocate when the thread's page of the class has no free object at hand.
[[gnu::noinline]] void* AllocateSlow(std::size_t cls)
{
    Local* local = t_local;
    if (local == nullptr) {
        local = MakeLocal();
        if (local == nullptr)
            return AllocateAlone(cls);
    }
    for (;;) {
        if (Page* page = local->current[cls]) {
            if (Node* node = TakeFrom(*page)) {
                __builtin_prefetch(page->free, 1);
                return node;
            }
            local->current[cls] = nullptr;
            Leave(page);
        }
        Page* page = nullptr;
        {
            Shared& pool = Pool();
            std::lock_guard<std::mutex> guard(pool.lock);
            page = TakePage(pool, cls);
        }
        if (page == nullptr)
            throw std::bad_alloc();
        page->owner.store(local);
        page->waiting.store(false);
        local->current[cls] = page;
    }
}

// Objects (a chain of count from first to last) freed by a thread that does not own their page.
void Return(Page* page, Node* first, Node* last, std::size_t count) noexcept
{
    Node* head = page->returned.load(std::memory_order_relaxed);
    do
        last->next = head;
    while (!page->returned.compare_exchange_weak(head, first, std::memory_order_seq_cst, std::memory_order_relaxed));
    page->returnedCount.fetch_add(count); // after the objects: see Page::out
    if (page->owner.load() == nullptr)
        Wait(page);
}

// Free of an object of a page the thread does not own: gathered with the ones freed before into the same page.
[[gnu::noinline]] void FreeElsewhere(Page* page, Node* node, std::size_t cls) noexcept
{
    Local* local = t_local;
    if (local == nullptr) {
        node->next = nullptr;
        Return(page, node, node, 1);
        return;
    }
    Returning& r = local->returning[cls];
    if (r.page != page) {
        if (r.page != nullptr)
            Return(r.page, r.first, r.last, r.count);
        r = {page, nullptr, node, 0};
    }
    node->next = r.first;
    r.first = node;
    if (++r.count == ReturnedTogether) {
        Return(r.page, r.first, r.last, r.count);
        r = {};
    }
}

} // namespace

void* Allocate(std::size_t size)
{
    if (size - 1 >= Granule * Classes) // also size 0
        return ::operator new(size);
    const std::size_t cls = (size - 1) / Granule;
    if (Local* local = t_local; local != nullptr) [[likely]]
        if (Page* page = local->current[cls]; page != nullptr) [[likely]] {
            if (Node* node = page->free) {
                page->free = node->next;
                ++page->out;
                // Freed objects need not follow each other: the next one is fetched while this one is filled, each
                // of its lines up to five (a variable spans five: its constructor writes them all).
                const char* next = reinterpret_cast<const char*>(node->next);
                for (std::size_t at = 0; at <= cls * Granule && at < 5 * 64; at += 64)
                    __builtin_prefetch(next + at, 1);
                return node;
            }
            if (std::size_t(page->end - page->bump) >= page->size) {
                // From the room not yet handed out, one object after the other.
                std::byte* place = page->bump;
                page->bump += page->size;
                ++page->out;
                return place;
            }
        }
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
    Page* page = PageOf(place);
    auto* node = static_cast<Node*>(place);
    const std::size_t cls = (size - 1) / Granule;
    if (Local* local = t_local; local != nullptr) [[likely]] {
        if (page->owner.load(std::memory_order_relaxed) == local) [[likely]] {
            if (--page->out == 0 && page->returned.load(std::memory_order_relaxed) == nullptr) {
                Restart(*page);
                return;
            }
            node->next = page->free;
            page->free = node;
            return;
        }
        // Gathered with the objects freed before it into the same page of another owner, or of none (a module
        // is freed object after object of the same pages: on one thread, of every page it filled and left).
        if (Returning& r = local->returning[cls]; r.page == page && r.count + 1 < ReturnedTogether) {
            node->next = r.first;
            r.first = node;
            ++r.count;
            return;
        }
    }
    FreeElsewhere(page, node, cls);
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
