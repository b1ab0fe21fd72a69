#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "QeTranslator/ModelPool.h"
#include "QeTranslator/PoolRegions.h"

namespace {

// An object of the pool filled with a pattern of its own, so that an object handed out twice, or memory written
// after it was freed, shows as a changed pattern.
struct Made {
    std::byte* place;
    std::size_t size;
};

std::byte Pattern(const Made& made, std::size_t i)
{
    return std::byte((reinterpret_cast<std::uintptr_t>(made.place) >> 4) + i + made.size);
}

Made Make(std::size_t size)
{
    Made made{static_cast<std::byte*>(plc::model::Allocate(size)), size};
    for (std::size_t i = 0; i < size; ++i)
        made.place[i] = Pattern(made, i);
    return made;
}

bool Intact(const Made& made)
{
    for (std::size_t i = 0; i < made.size; ++i)
        if (made.place[i] != Pattern(made, i))
            return false;
    return true;
}

// Sizes of several classes, the smallest and the largest the pool serves, and one the heap serves.
constexpr std::size_t kSizes[] = {1, 24, 40, 200, 1024, 1025};

std::vector<Made> MakeMany(std::size_t perSize)
{
    std::vector<Made> made;
    for (std::size_t k = 0; k < perSize; ++k)
        for (std::size_t size : kSizes)
            made.push_back(Make(size));
    return made;
}

void FreeAll(std::vector<Made>& made)
{
    for (const Made& m : made)
        plc::model::Free(m.place, m.size);
    made.clear();
}

// Live objects never share memory and keep what was written into them.
void ExpectApartAndIntact(const std::vector<Made>& made)
{
    std::set<std::uintptr_t> starts;
    for (const Made& m : made) {
        ASSERT_TRUE(Intact(m)) << "object of " << m.size << " bytes changed";
        ASSERT_TRUE(starts.insert(reinterpret_cast<std::uintptr_t>(m.place)).second) << "object handed out twice";
    }
    // Ordered by address, each object ends before the next starts.
    std::vector<const Made*> byPlace;
    for (const Made& m : made)
        byPlace.push_back(&m);
    std::sort(byPlace.begin(), byPlace.end(), [](const Made* a, const Made* b) { return a->place < b->place; });
    for (std::size_t i = 1; i < byPlace.size(); ++i)
        ASSERT_LE(byPlace[i - 1]->place + byPlace[i - 1]->size, byPlace[i]->place);
}

// Objects made of one size, in a shuffled order (the order the tests free them in).
std::vector<Made> MakeShuffled(std::size_t size, std::size_t count, unsigned seed)
{
    std::vector<Made> made;
    for (std::size_t i = 0; i < count; ++i)
        made.push_back(Make(size));
    std::mt19937 shuffle(seed);
    std::shuffle(made.begin(), made.end(), shuffle);
    return made;
}

// Objects made again into `again` (checked apart and intact): how many lie from the one made before them at a
// distance `close` accepts.
template <typename Close>
std::size_t MakeAgain(std::vector<Made>& again, std::size_t size, std::size_t count, Close close)
{
    for (std::size_t i = 0; i < count; ++i)
        again.push_back(Make(size));
    ExpectApartAndIntact(again);
    std::size_t closeOnes = 0;
    for (std::size_t i = 1; i < again.size(); ++i)
        closeOnes += close(again[i].place - again[i - 1].place);
    return closeOnes;
}

} // namespace

// Threads make objects, others free them, more than a thread keeps (whole chains move through the pool), and the
// threads end between the rounds, giving what they kept to the others: every object stays apart and intact.
TEST(ModelPool, ObjectsMadeOnOneThreadServeAfterTheyAreFreedOnAnother)
{
    constexpr std::size_t kPerSize = 1500;
    std::vector<Made> kept = MakeMany(200); // live throughout, made on this thread
    for (int round = 0; round < 3; ++round) {
        std::vector<Made> fromWorker;
        std::thread maker([&] { fromWorker = MakeMany(kPerSize); });
        maker.join();
        ExpectApartAndIntact(fromWorker);
        // A thread whose first use of the pool is a free.
        std::thread freer([&] { FreeAll(fromWorker); });
        freer.join();
        std::vector<Made> again = MakeMany(kPerSize);
        std::vector<Made> all = kept;
        all.insert(all.end(), again.begin(), again.end());
        ExpectApartAndIntact(all);
        FreeAll(again);
    }
    ExpectApartAndIntact(kept);
    FreeAll(kept);
}

// Objects made and freed while a thread ends, after the thread's own cache is gone (another thread-local object's
// destructor running late): they come from and go to the pool shared by all threads.
TEST(ModelPool, ObjectsServeWhileTheThreadEnds)
{
    struct AtThreadEnd {
        std::vector<Made>* out = nullptr;
        ~AtThreadEnd()
        {
            std::vector<Made> made = MakeMany(300);
            FreeAll(*out);
            *out = std::move(made);
        }
    };
    std::vector<Made> left;
    std::thread worker([&] {
        // Made before the thread first uses the pool, so destroyed after the thread's cache.
        thread_local AtThreadEnd atEnd;
        atEnd.out = &left;
        left = MakeMany(300);
    });
    worker.join();
    ASSERT_EQ(left.size(), 300 * std::size(kSizes));
    std::vector<Made> more = MakeMany(300);
    std::vector<Made> all = left;
    all.insert(all.end(), more.begin(), more.end());
    ExpectApartAndIntact(all);
    FreeAll(left);
    FreeAll(more);
}

// Objects made one after the other lie together, however the objects made before were freed (in any order, here or
// on another thread): a walk over a module read after others were freed stays in few pages of memory.
TEST(ModelPool, ObjectsMadeOneAfterTheOtherLieTogetherAfterOthersWereFreedInAnyOrder)
{
#if QE_POOLS
    constexpr std::size_t kSize = 72, kFirst = 20000, kAgain = 4000;
    constexpr std::ptrdiff_t kNear = 32 << 10;
    for (bool elsewhere : {false, true}) {
        std::vector<Made> first = MakeShuffled(kSize, kFirst, 7);
        if (elsewhere)
            std::thread([&] { FreeAll(first); }).join();
        else
            FreeAll(first);
        std::vector<Made> again;
        const std::size_t near = MakeAgain(again, kSize, kAgain, [&](std::ptrdiff_t d) { return std::abs(d) < kNear; });
        EXPECT_GE(near, again.size() * 95 / 100) << (elsewhere ? "freed on another thread" : "freed here");
        FreeAll(again);
    }
#else
    GTEST_SKIP() << "objects come from the heap in this build";
#endif
}

// Once every object of the pages was freed (in any order, here or on another thread, in one piece or in several), the
// objects made again are handed out from the pages' starts: each right after the one before, but where a page ends
// (and in a page whose last objects freed elsewhere are still held to be returned together: of a few hundred, one).
TEST(ModelPool, ObjectsMadeAfterAllWereFreedFollowEachOther)
{
#if QE_POOLS
    constexpr std::size_t kSize = 88, kStep = 96, kCount = 6000; // a class no other test makes objects of
    for (int freed : {0, 1, 2}) {                                    // here, on another thread, half and half
        std::vector<Made> first = MakeShuffled(kSize, kCount, 11);
        std::vector<Made> half(first.begin() + (freed == 2 ? kCount / 2 : 0), first.end());
        first.resize(first.size() - half.size());
        if (freed == 0)
            FreeAll(half);
        else
            std::thread([&] { FreeAll(half); }).join();
        FreeAll(first);
        std::vector<Made> again;
        const std::size_t following =
            MakeAgain(again, kSize, kCount, [](std::ptrdiff_t d) { return d == std::ptrdiff_t(kStep); });
        EXPECT_GE(following, kCount * 85 / 100) << "freed " << (freed == 0 ? "here" : freed == 1 ? "elsewhere" : "both");
        FreeAll(again);
    }
#else
    GTEST_SKIP() << "objects come from the heap in this build";
#endif
}

// Threads make objects while others free them at the same time: each thread hands what it made to the next one,
// which frees it after checking it, and any object handed out twice or changed after it was freed breaks a pattern.
TEST(ModelPool, ThreadsMakeAndFreeEachOthersObjectsAtOnce)
{
    constexpr int kThreads = 4, kRounds = 150;
    std::vector<Made> handed[kThreads];
    std::mutex locks[kThreads];
    std::atomic<int> broken{0};
    auto work = [&](int t) {
        for (int round = 0; round < kRounds; ++round) {
            std::vector<Made> made = MakeMany(40);
            std::vector<Made> mine;
            {
                std::lock_guard<std::mutex> guard(locks[t]);
                mine.swap(handed[t]);
            }
            for (const Made& m : mine)
                broken += !Intact(m);
            FreeAll(mine);
            std::lock_guard<std::mutex> guard(locks[(t + 1) % kThreads]);
            std::vector<Made>& next = handed[(t + 1) % kThreads];
            next.insert(next.end(), made.begin(), made.end());
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back(work, t);
    for (std::thread& thread : threads)
        thread.join();
    std::vector<Made> left;
    for (std::vector<Made>& h : handed)
        left.insert(left.end(), h.begin(), h.end());
    ExpectApartAndIntact(left);
    FreeAll(left);
    EXPECT_EQ(broken.load(), 0);
}
