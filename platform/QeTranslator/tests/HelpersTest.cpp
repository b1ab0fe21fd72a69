// The helper threads that large pieces of work are spread over: several callers at once, and helpers that went to
// sleep between jobs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <thread>
#include <vector>

#include <sched.h>
#include <unistd.h>

#include "QeTranslator/ParallelRuns.h"

namespace {

using namespace std::chrono_literals;

// Waits until the helpers are all asleep; false when they still look for work after `limit`.
bool HelpersAsleep(std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + limit;
    while (plc::parallel::Helpers::Get().Looking() > 0) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

} // namespace

TEST(Helpers, SeveralCallersShareThemAndEachItemIsDoneOnce)
{
    constexpr int Callers = 4, Rounds = 150;
    constexpr std::size_t Items = 997;
    std::atomic<int> faults{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < Callers; ++c)
        callers.emplace_back([&faults, c] {
            for (int round = 0; round < Rounds; ++round) {
                // Built anywhere, merged in order on this thread.
                std::vector<std::size_t> built(Items, 0);
                std::size_t merged = 0;
                plc::parallel::BuildInOrder(
                    Items, 7, 8,
                    [&](std::size_t first, std::size_t last) {
                        for (std::size_t i = first; i < last; ++i)
                            built[i] += i * 3 + std::size_t(c);
                    },
                    [&](std::size_t i) {
                        if (i != merged++ || built[i] != i * 3 + std::size_t(c))
                            ++faults;
                    });
                if (merged != Items)
                    ++faults;
                // Groups of different sizes, one of them empty.
                const std::vector<std::size_t> sizes = {300, 0, 41, std::size_t(round % 17), 500};
                std::vector<std::vector<std::atomic<int>>> done;
                for (std::size_t size : sizes)
                    done.emplace_back(size);
                plc::parallel::ShareOut(sizes, 16, 8, [&](std::size_t g, std::size_t first, std::size_t last) {
                    for (std::size_t i = first; i < last; ++i)
                        done[g][i].fetch_add(1);
                });
                for (const auto& group : done)
                    for (const std::atomic<int>& count : group)
                        if (count.load() != 1)
                            ++faults;
            }
        });
    for (std::thread& t : callers)
        t.join();
    EXPECT_EQ(faults.load(), 0);
}

TEST(Helpers, AGroupIsSharedOnlyWithItsOwnThreadComingLate)
{
    // Small groups and large ones: a thread done with a small one must not join a large one another thread is at
    // (it would free into that thread's heap arena). The one allowed to join is the group's own thread (ThisHelper()
    // is the group's number), come after another took the group up.
    const std::vector<std::size_t> sizes = {4, 300, 4, 300};
    for (int round = 0; round < 20; ++round) {
        std::vector<std::vector<unsigned>> doneBy;
        for (std::size_t size : sizes)
            doneBy.emplace_back(size, 0U);
        plc::parallel::ShareOut(sizes, 1, 4, [&doneBy](std::size_t g, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i) {
                doneBy[g][i] = plc::parallel::ThisHelper() + 1;
                const auto until = std::chrono::steady_clock::now() + 5us;
                while (std::chrono::steady_clock::now() < until) {
                }
            }
        });
        for (std::size_t g = 0; g < sizes.size(); ++g)
            for (std::size_t i = 0; i < sizes[g]; ++i) {
                const unsigned thread = doneBy[g][i] - 1;
                ASSERT_NE(doneBy[g][i], 0U) << "group " << g << " item " << i << " left undone";
                EXPECT_TRUE(thread == g || doneBy[g][i] == doneBy[g][0])
                    << "round " << round << ": thread " << thread << " joined group " << g << " that thread "
                    << doneBy[g][0] - 1 << " took up";
            }
    }
}

TEST(Helpers, TheySleepBetweenJobsAndAreWokenForTheNext)
{
    // Started, then left without work: they stop looking for it after a short while.
    plc::parallel::BuildInOrder(64, 1, 4, [](std::size_t, std::size_t) {}, [](std::size_t) {});
    ASSERT_TRUE(HelpersAsleep(30s)) << "helpers keep looking for work long after the last job";

    // A job whose first group waits for a helper to take part: a sleeping helper must be woken for it.
    std::atomic<bool> helped{false};
    const std::vector<std::size_t> sizes = {1, 64};
    plc::parallel::ShareOut(sizes, 1, 4, [&helped](std::size_t group, std::size_t, std::size_t) {
        if (plc::parallel::ThisHelper() != 0) {
            helped = true;
            return;
        }
        if (group != 0)
            return;
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (!helped && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(1ms);
    });
    EXPECT_TRUE(helped.load());
}

TEST(Helpers, ItemsGroupedByTheirMakersKeepTheirOrderWithinEachGroup)
{
    const std::vector<char> items = {'a', 'b', 'c', 'd', 'e', 'f'};
    const std::vector<std::uint8_t> makers = {2, 0, 2, 3, 0, 2};
    const plc::parallel::MakerGroups<char> groups = plc::parallel::GroupByMaker(items, makers);
    EXPECT_EQ(groups.ordered, (std::vector<char>{'b', 'e', 'a', 'c', 'f', 'd'}));
    EXPECT_EQ(groups.sizes, (std::vector<std::size_t>{2, 0, 3, 1}));
    EXPECT_EQ(groups.begin, (std::vector<std::size_t>{0, 2, 2, 5}));
    EXPECT_TRUE(plc::parallel::GroupByMaker(std::vector<char>{}, {}).sizes.empty());
}

TEST(Helpers, AJobForOneHelperWakesOneOfThoseAsleep)
{
    // Seven helpers started, then all asleep.
    plc::parallel::BuildInOrder(64, 1, 8, [](std::size_t, std::size_t) {}, [](std::size_t) {});

    // A job for the calling thread and one helper. Helpers woken for nothing look for work a while before they
    // sleep again: right after the helper took part, every helper woken is still looking. On a loaded machine a
    // helper going to sleep may be late, or the system may wake one more than asked: the best of three tries
    // counts (waking all of them shows in every try).
    std::vector<unsigned> tries;
    for (int attempt = 0; attempt < 3; ++attempt) {
        ASSERT_TRUE(HelpersAsleep(30s)) << "helpers keep looking for work long after the last job";
        std::atomic<bool> helped{false};
        unsigned looking = 0;
        const std::vector<std::size_t> sizes = {1, 1};
        plc::parallel::ShareOut(sizes, 1, 2, [&](std::size_t, std::size_t, std::size_t) {
            if (plc::parallel::ThisHelper() != 0) {
                helped = true;
                return;
            }
            const auto until = std::chrono::steady_clock::now() + 30s;
            while (!helped && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(100us);
            looking = plc::parallel::Helpers::Get().Looking();
        });
        ASSERT_TRUE(helped.load());
        tries.push_back(looking);
        if (looking <= 2)
            break;
    }
    EXPECT_LE(*std::min_element(tries.begin(), tries.end()), 2U)
        << "a job for one helper woke " << testing::PrintToString(tries);
}

TEST(Helpers, ThreadsAreCountedOnTheProcessorsTheProgramMayRunOn)
{
    // In a fresh process (the count is asked once) confined to one processor, as taskset or a container leaves it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            cpu_set_t set;
            CPU_ZERO(&set);
            if (sched_getaffinity(0, sizeof set, &set) != 0)
                _exit(100);
            int first = 0;
            while (!CPU_ISSET(first, &set))
                ++first;
            CPU_ZERO(&set);
            CPU_SET(first, &set);
            if (sched_setaffinity(0, sizeof set, &set) != 0)
                _exit(101);
            _exit(int(plc::parallel::IdleThreads(8)));
        },
        testing::ExitedWithCode(1), "");
}
