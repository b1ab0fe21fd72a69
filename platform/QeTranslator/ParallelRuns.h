#pragma once
// Work spread over a few threads kept for the program's life: reading the many POUs of a large project, and
// destroying them again.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plc::parallel {

// Threads that help with large pieces of work (reading a large XML section, destroying a large module), started
// when first needed and kept for the program's life: their per-thread tables (types, initial values), heap arenas
// and pool chains stay warm from one piece of work to the next, where threads of their own for each made all of
// them anew. A caller posts a job for some of them and withdraws it before it returns; several callers (on threads
// of their own) share the helpers.
class Helpers {
public:
    struct Job {
        std::function<void()> work;
        std::atomic<int> running{0}; // helpers in work (counted up where an offer is taken)
    };
    // Never destroyed: helpers wait for jobs until the program ends.
    static Helpers& Get();
    // Offers the job to `count` helpers, starting helpers up to that number; fewer when no thread can be started.
    void Post(Job& job, unsigned count);
    // Takes the job's offers back and waits for the helpers still in its work: afterwards none touches it.
    void Withdraw(Job& job);
    // Helpers looking for work at this moment, not asleep: they show as runnable to the system.
    unsigned Looking() const { return m_looking.load(std::memory_order_relaxed); }

private:
    void Serve();
    // Takes an offer if there is one.
    bool TryTake(Job*& job);
    void LockOffers();
    void UnlockOffers() { m_offersLocked.store(false, std::memory_order_release); }

    // The offers, under a short lock of their own that helpers waiting together spin for, instead of queueing in
    // the kernel one after the other for a mutex.
    std::atomic<bool> m_offersLocked{false};
    std::deque<Job*> m_waiting;
    std::atomic<std::size_t> m_offers{0}; // m_waiting's size, read without the lock
    std::atomic<unsigned> m_looking{0};
    std::atomic<unsigned> m_idle{0}; // of those, the ones between jobs (they take offers without a wake-up)
    std::mutex m_lock;              // starting helpers, their sleep, and the last one leaving a job
    std::condition_variable m_wake; // an offer was made while helpers slept
    std::condition_variable m_done; // the last helper left a job
    unsigned m_sleeping = 0;
    unsigned m_started = 0;
    unsigned m_numbered = 0; // helpers that took their number
};

// A job offered to `helpers` helpers while this lives; on leaving, the offers are taken back and the helpers still in
// its work are waited for (stop, when given, is set first so that they leave the work soon).
class OfferedJob {
public:
    OfferedJob(Helpers::Job& job, std::atomic<bool>* stop = nullptr) : m_job(job), m_stop(stop) {}
    OfferedJob(const OfferedJob&) = delete;
    OfferedJob& operator=(const OfferedJob&) = delete;
    ~OfferedJob()
    {
        if (m_stop)
            m_stop->store(true);
        if (m_posted)
            Helpers::Get().Withdraw(m_job);
    }
    void Post(unsigned helpers)
    {
        if (helpers == 0)
            return;
        m_posted = true; // also when posting fails half-way: what was offered is taken back
        Helpers::Get().Post(m_job, helpers);
    }

private:
    Helpers::Job& m_job;
    std::atomic<bool>* m_stop;
    bool m_posted = false;
};

// Builds the items [0, count) by build(first, last) over runs of consecutive items (chunks of chunkSize) on
// `threads` threads, the calling one among them, and hands each item to merge(i) on the calling thread in
// increasing order once its chunk is built: merge sees the items as a serial loop would. What build throws is
// thrown again on the calling thread before the first item of its chunk is merged; what merge throws leaves
// through here once the helpers have left the work. The calling thread builds chunks nobody has taken while it
// waits, so the work ends however few helpers come.
template <class Build, class Merge>
void BuildInOrder(std::size_t count, std::size_t chunkSize, unsigned threads, Build&& build, Merge&& merge)
{
    const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
    if (chunks == 0)
        return;
    std::vector<std::exception_ptr> failed(chunks);
    std::unique_ptr<std::atomic<bool>[]> built(new std::atomic<bool>[chunks]());
    std::atomic<std::size_t> next{0}; // the first chunk nobody has taken
    std::atomic<bool> stop{false};
    auto buildChunk = [&](std::size_t c) {
        try {
            build(c * chunkSize, std::min(count, (c + 1) * chunkSize));
        } catch (...) {
            failed[c] = std::current_exception();
        }
        built[c].store(true, std::memory_order_release);
        built[c].notify_all();
    };
    Helpers::Job job;
    job.work = [&] {
        for (std::size_t c = 0; !stop.load(std::memory_order_relaxed) && (c = next.fetch_add(1)) < chunks;)
            buildChunk(c);
    };
    // The calling thread is one of them.
    OfferedJob offered(job, &stop);
    offered.Post(unsigned(std::min<std::size_t>(std::max(threads, 1U), chunks)) - 1);
    for (std::size_t c = 0; c < chunks; ++c) {
        // Waiting for the chunk, the calling thread builds one nobody has taken (chunks are short: the merge
        // goes on soon after): on a busy machine the helpers may get little time.
        while (!built[c].load(std::memory_order_acquire)) {
            if (const std::size_t untaken = next.fetch_add(1); untaken < chunks) {
                buildChunk(untaken);
                continue;
            }
            built[c].wait(false, std::memory_order_acquire);
        }
        if (failed[c])
            std::rethrow_exception(failed[c]);
        for (std::size_t i = c * chunkSize; i < std::min(count, (c + 1) * chunkSize); ++i)
            merge(i);
    }
}


// The number of the helper thread this runs on (1, 2, ...), 0 on any other thread: what a thread makes on the heap
// comes from the heap's arena of that thread, and freeing it there is cheapest.
unsigned ThisHelper();

// Does work(group, first, last) over the items of several groups, in runs of `chunk` items, on `threads` threads,
// the calling one among them. Group g goes to the thread whose ThisHelper() is g (the calling thread takes group
// 0); a thread done with its own takes whole groups nobody has started, never a share of one another thread is at.
// Freeing what another thread made waits for that thread's heap arena: on 4 threads, helpers done with their own
// objects that freed others' spent a fifth of the destroy on the arenas' locks. A group whose thread comes late is
// shared with it. work must not throw.
template <class Work>
void ShareOut(const std::vector<std::size_t>& groupSizes, std::size_t chunk, unsigned threads, Work&& work)
{
    const std::size_t groups = groupSizes.size();
    std::size_t filled = 0; // groups of any items
    for (std::size_t size : groupSizes)
        filled += size > 0 ? 1 : 0;
    if (filled == 0)
        return;
    std::unique_ptr<std::atomic<std::size_t>[]> next(new std::atomic<std::size_t>[groups]());
    std::unique_ptr<std::atomic<bool>[]> taken(new std::atomic<bool>[groups]());
    auto runs = [&](std::size_t g) {
        for (std::size_t from; (from = next[g].fetch_add(chunk, std::memory_order_relaxed)) < groupSizes[g];)
            work(g, from, std::min(groupSizes[g], from + chunk));
    };
    auto share = [&](std::size_t own) {
        if (own < groups) {
            taken[own].store(true, std::memory_order_relaxed);
            runs(own);
        }
        for (std::size_t k = 1; k <= groups; ++k) {
            const std::size_t g = (own + k) % groups;
            if (g != own && groupSizes[g] > 0 && !taken[g].exchange(true, std::memory_order_relaxed))
                runs(g);
        }
    };
    Helpers::Job job;
    job.work = [&] { share(ThisHelper()); };
    OfferedJob offered(job);
    try {
        offered.Post(unsigned(std::min<std::size_t>(std::max(threads, 1U), filled)) - 1);
    } catch (...) {
        // No helper: the calling thread does it all.
    }
    share(0);
}

// Items put in order of the threads that made them, for ShareOut: group g holds the items of maker g (the
// ThisHelper() number of the thread that made them), sizes[g] of them from ordered[begin[g]].
template <class Item>
struct MakerGroups {
    std::vector<Item> ordered;
    std::vector<std::size_t> begin, sizes;
};
template <class Item>
MakerGroups<Item> GroupByMaker(const std::vector<Item>& items, const std::vector<std::uint8_t>& makers)
{
    MakerGroups<Item> groups;
    for (std::uint8_t maker : makers) {
        if (maker >= groups.sizes.size())
            groups.sizes.resize(std::size_t(maker) + 1, 0);
        ++groups.sizes[maker];
    }
    groups.begin.assign(groups.sizes.size(), 0);
    std::vector<std::size_t> next(groups.sizes.size(), 0);
    for (std::size_t g = 1; g < groups.sizes.size(); ++g)
        groups.begin[g] = next[g] = groups.begin[g - 1] + groups.sizes[g - 1];
    groups.ordered.resize(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        groups.ordered[next[makers[i]]++] = items[i];
    return groups;
}

// The threads worth using for a large piece of work, at most `most`: 1 when glibc's heap has one arena for all
// threads (they would queue for its lock), else the processors the system's load leaves idle, the calling thread's
// among them.
unsigned IdleThreads(unsigned most);
// The same for a machine of `processors` whose run queue held minuteLoad tasks on average over the last minute
// and holds runnableNow at this moment (the calling thread among them; below 1: not known).
unsigned IdleThreadsFor(int processors, double minuteLoad, int runnableNow, unsigned most);

} // namespace plc::parallel
