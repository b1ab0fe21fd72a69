#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include "QeTranslator/RecordPool.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif
#else
constexpr bool kPooled = true;
#endif

constexpr std::size_t kSize = 208; // one of the pool's sizes that few records have
constexpr std::size_t kBlock = plc::records::BlockBytes;

std::uintptr_t BlockOf(const void* place)
{
    return reinterpret_cast<std::uintptr_t>(place) & ~std::uintptr_t(kBlock - 1);
}

// Pages of the block the system holds in memory, as the kernel reports them.
std::size_t ResidentPages(std::uintptr_t block)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> pages(kBlock / page);
    if (::mincore(reinterpret_cast<void*>(block), kBlock, pages.data()) != 0)
        return pages.size();
    std::size_t resident = 0;
    for (unsigned char p : pages)
        resident += p & 1u;
    return resident;
}

struct Records {
    std::vector<void*> places;
    // Enough objects to fill `blocks` blocks, each holding its number.
    explicit Records(std::size_t blocks)
    {
        for (std::size_t i = 0; i < blocks * (kBlock / kSize); ++i) {
            void* place = plc::records::Allocate(kSize);
            std::memset(place, int(i & 0x7F), kSize);
            std::memcpy(place, &i, sizeof i);
            places.push_back(place);
        }
    }
    bool Intact() const
    {
        for (std::size_t i = 0; i < places.size(); ++i) {
            const auto* bytes = static_cast<const unsigned char*>(places[i]);
            std::size_t number = 0;
            std::memcpy(&number, bytes, sizeof number);
            if (number != i || bytes[kSize - 1] != (i & 0x7F))
                return false;
        }
        return true;
    }
    // The blocks holding the objects, each with the number of objects in it.
    std::map<std::uintptr_t, std::size_t> Blocks() const
    {
        std::map<std::uintptr_t, std::size_t> blocks;
        for (void* place : places)
            ++blocks[BlockOf(place)];
        return blocks;
    }
    void FreeAll()
    {
        for (void* place : places)
            plc::records::Free(place, kSize);
        places.clear();
    }
};

} // namespace

// Blocks all of whose records were freed give their pages back (the kernel no longer holds them), whichever thread
// freed them; the blocks then serve new records, none handed out twice, every one keeping what is written into it.
TEST(RecordPool, BlocksWhoseRecordsAreAllFreedGiveTheirPagesBackAndServeAgain)
{
    if (!kPooled)
        GTEST_SKIP() << "records come from the heap under AddressSanitizer";
    for (bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "freed by another thread" : "freed by the thread that made them");
        plc::records::HandBackFreeBlocks(true); // what earlier tests left free goes first
        Records records(4);
        ASSERT_TRUE(records.Intact());
        const auto blocks = records.Blocks();
        std::size_t full = 0; // blocks holding nothing but these records, nearly to their end
        for (const auto& [block, count] : blocks)
            full += count >= (kBlock / kSize) * 3 / 4 ? 1 : 0;
        ASSERT_GE(full, 3u);
        if (otherThread) {
            std::thread([&] {
                records.FreeAll();
                plc::records::HandBackFreeBlocks(true);
            }).join();
        } else {
            records.FreeAll();
            EXPECT_GE(plc::records::HandBackFreeBlocks(true), full);
        }
        std::size_t gone = 0;
        for (const auto& entry : blocks)
            gone += ResidentPages(entry.first) == 0 ? 1 : 0;
        EXPECT_GE(gone, full);

        Records again(4);
        EXPECT_TRUE(again.Intact());
        EXPECT_EQ(std::set<void*>(again.places.begin(), again.places.end()).size(), again.places.size());
        std::size_t reused = 0;
        for (const auto& entry : again.Blocks())
            reused += blocks.count(entry.first);
        EXPECT_GE(reused, full);
        again.FreeAll();
    }
}

// A block keeping one record keeps its pages and the record what it holds; asked without `always`, the pool looks
// for free blocks only once several blocks' worth of records are free.
TEST(RecordPool, ABlockKeepingARecordKeepsItsPages)
{
    if (!kPooled)
        GTEST_SKIP() << "records come from the heap under AddressSanitizer";
    plc::records::HandBackFreeBlocks(true);
    Records records(3);
    const auto blocks = records.Blocks();
    // The record in the middle stays.
    const std::size_t kept = records.places.size() / 2;
    void* keptPlace = records.places[kept];
    std::vector<unsigned char> keptBytes(static_cast<unsigned char*>(keptPlace),
                                         static_cast<unsigned char*>(keptPlace) + kSize);
    for (std::size_t i = 0; i < records.places.size(); ++i)
        if (i != kept)
            plc::records::Free(records.places[i], kSize);
    records.places.clear();
    EXPECT_EQ(plc::records::HandBackFreeBlocks(), 0u); // three blocks' worth: below the step
    plc::records::HandBackFreeBlocks(true);
    EXPECT_GT(ResidentPages(BlockOf(keptPlace)), 0u);
    EXPECT_EQ(std::memcmp(keptPlace, keptBytes.data(), kSize), 0);
    std::size_t gone = 0;
    for (const auto& entry : blocks)
        gone += entry.first != BlockOf(keptPlace) && ResidentPages(entry.first) == 0 ? 1 : 0;
    EXPECT_GE(gone, 1u);
    plc::records::Free(keptPlace, kSize);
    plc::records::HandBackFreeBlocks(true);
    EXPECT_EQ(ResidentPages(BlockOf(keptPlace)), 0u);
}
