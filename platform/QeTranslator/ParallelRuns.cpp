#include "QeTranslator/ParallelRuns.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "QeBase/System.h"

namespace plc::parallel {

namespace {

// Tells the processor this thread waits on a value another one changes.
inline void Pause()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    asm volatile("yield");
#endif
}

thread_local unsigned t_helper __attribute__((tls_model("initial-exec"))) = 0;

// Whether glibc's heap has one arena for all threads (glibc.malloc.arena_max=1, as the command-line builder runs):
// the helpers then queue for its one lock at every allocation, and a read on several threads took longer than on
// one. glibc takes its settings from the environment the process started with, which /proc/self/environ holds
// even after the program changed its own (the builder gives the caller's back at once). glibc's parser may have
// cut GLIBC_TUNABLES there at its colons: the items after the first then stand as entries of their own. Of
// several settings of the arena count the last counts, as for glibc.
bool HeapHasOneArena()
{
    static const bool one = [] {
        constexpr std::string_view Tunables = "GLIBC_TUNABLES=", ArenaMax = "glibc.malloc.arena_max=",
                                   LegacyArenaMax = "MALLOC_ARENA_MAX=";
        std::ifstream in("/proc/self/environ", std::ios::binary);
        bool single = false;
        for (std::string entry; std::getline(in, entry, '\0');) {
            std::string_view items = entry;
            if (items.starts_with(LegacyArenaMax))
                single = items.substr(LegacyArenaMax.size()) == "1";
            if (items.starts_with(Tunables))
                items.remove_prefix(Tunables.size());
            for (std::size_t from = 0; from <= items.size();) {
                const std::size_t colon = std::min(items.find(':', from), items.size());
                const std::string_view item = items.substr(from, colon - from);
                if (item.starts_with(ArenaMax))
                    single = item.substr(ArenaMax.size()) == "1";
                from = colon + 1;
            }
        }
        return single;
    }();
    return one;
}

} // namespace

Helpers& Helpers::Get()
{
    static Helpers* helpers = new Helpers;
    return *helpers;
}

void Helpers::LockOffers()
{
    while (m_offersLocked.exchange(true, std::memory_order_acquire))
        while (m_offersLocked.load(std::memory_order_relaxed))
            Pause();
}

void Helpers::Post(Job& job, unsigned count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    while (m_started < count) {
        try {
            std::thread(&Helpers::Serve, this).detach();
        } catch (const std::system_error&) {
            break;
        }
        ++m_started;
    }
    LockOffers();
    try {
        for (unsigned i = 0; i < count && i < m_started; ++i)
            m_waiting.push_back(&job);
    } catch (...) {
        m_offers.store(m_waiting.size(), std::memory_order_release);
        UnlockOffers();
        throw;
    }
    m_offers.store(m_waiting.size(), std::memory_order_release);
    UnlockOffers();
    // Helpers still looking take the offers without a call into the kernel; only as many sleeping ones are woken as
    // offers are left over. Waking them all, a read on two threads had six helpers looking for work after each of
    // its steps, beside the two working: on a machine of two processors they took half its time. A helper counted
    // here that goes to sleep meanwhile finds the offers before it sleeps (it checks them under the lock held here).
    const unsigned offered = std::min(count, m_started);
    const unsigned idle = m_idle.load(std::memory_order_seq_cst);
    const unsigned wake = std::min(offered > idle ? offered - idle : 0U, m_sleeping);
    if (wake == m_sleeping && wake > 0)
        m_wake.notify_all();
    else
        for (unsigned i = 0; i < wake; ++i)
            m_wake.notify_one();
}

bool Helpers::TryTake(Job*& job)
{
    if (m_offers.load(std::memory_order_acquire) == 0)
        return false;
    LockOffers();
    const bool taken = !m_waiting.empty();
    if (taken) {
        job = m_waiting.front();
        m_waiting.pop_front();
        m_offers.store(m_waiting.size(), std::memory_order_release);
        // Counted while the offers are locked: a Withdraw that took the offers back sees every helper in the job.
        job->running.fetch_add(1, std::memory_order_relaxed);
    }
    UnlockOffers();
    return taken;
}

void Helpers::Withdraw(Job& job)
{
    LockOffers();
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), &job), m_waiting.end());
    m_offers.store(m_waiting.size(), std::memory_order_release);
    UnlockOffers();
    if (job.running.load(std::memory_order_acquire) == 0)
        return;
    std::unique_lock<std::mutex> guard(m_lock);
    m_done.wait(guard, [&job] { return job.running.load(std::memory_order_acquire) == 0; });
}

unsigned ThisHelper()
{
    return t_helper;
}

void Helpers::Serve()
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        t_helper = ++m_numbered;
    }
    // A large read posts several jobs one right after the other, with short serial work between them: a helper
    // looks for the next one a while before it sleeps. Waking sleeping helpers cost the posting thread a call into
    // the kernel for each job, and the helpers started one after the other, a good part of each short job late.
    // The while is short: in a read of 10 000 POUs on four threads nearly every offer a looking helper took was
    // there within 10 us, and looking for 1.5 ms ended in sleep after most jobs, each helper burning the
    // processor for nothing (about a tenth of the read's processor time).
    constexpr auto LookFor = std::chrono::microseconds(100);
    m_looking.fetch_add(1, std::memory_order_relaxed);
    for (;;) {
        Job* job = nullptr;
        const auto until = std::chrono::steady_clock::now() + LookFor;
        m_idle.fetch_add(1, std::memory_order_seq_cst);
        for (unsigned spins = 0; !TryTake(job);) {
            if ((++spins & 255) == 0 && std::chrono::steady_clock::now() >= until)
                break;
            Pause();
        }
        m_idle.fetch_sub(1, std::memory_order_seq_cst);
        if (!job) {
            std::unique_lock<std::mutex> guard(m_lock);
            m_looking.fetch_sub(1, std::memory_order_relaxed);
            ++m_sleeping;
            m_wake.wait(guard, [this] { return m_offers.load(std::memory_order_acquire) > 0; });
            --m_sleeping;
            m_looking.fetch_add(1, std::memory_order_relaxed);
            continue;
        }
        job->work(); // never throws: the work keeps what goes wrong for its caller
        // The job may be gone as soon as the count drops: nothing of it is touched after.
        if (job->running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            std::lock_guard<std::mutex> guard(m_lock);
            m_done.notify_all();
        }
    }
}

unsigned IdleThreadsFor(int processors, double minuteLoad, int runnableNow, unsigned most)
{
    // Processors others keep busy give nothing: on a machine loaded with other work a read on several threads
    // waited for helpers the system did not run and took longer than on one. The run queue's average of the last
    // minute tells how many are busy (the calling thread among them). It also counts this program's own work of
    // that minute, though: after a read on all processors it stays high for a minute, and the next read took fewer
    // threads than the idle machine has. What is runnable at this moment bounds it (the helpers wait then); others'
    // lasting work shows in both.
    int busy = int(minuteLoad + 0.5);
    if (runnableNow >= 1)
        busy = std::min(busy, runnableNow);
    busy = std::max(busy, 1); // the calling thread
    const int idle = processors - busy + 1;
    return unsigned(std::clamp(idle, 1, int(std::max(most, 1U))));
}

unsigned IdleThreads(unsigned most)
{
    if (HeapHasOneArena())
        return 1;
    // Asked once: the count is read from the system files at each call.
    static const int processors = CSystem::UsableProcessors();
    // "0.52 0.58 0.59 2/166 4321": the averages, then the tasks runnable now among all.
    double minute = 0;
    int runnable = -1;
    if (const int fd = open("/proc/loadavg", O_RDONLY | O_CLOEXEC); fd >= 0) {
        char text[128] = {};
        const ssize_t got = read(fd, text, sizeof text - 1);
        close(fd);
        const int fields = got > 0 ? std::sscanf(text, "%lf %*f %*f %d/", &minute, &runnable) : 0;
        if (fields < 1)
            minute = 0;
        if (fields < 2)
            runnable = -1;
    }
    // Helpers looking for work run, but give way to it: they are not others' work.
    if (runnable >= 1)
        runnable = std::max(1, runnable - int(Helpers::Get().Looking()));
    return IdleThreadsFor(processors, minute, runnable, most);
}

} // namespace plc::parallel
