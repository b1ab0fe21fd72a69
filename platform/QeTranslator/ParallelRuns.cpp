#include "QeTranslator/ParallelRuns.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace plc::parallel {

namespace {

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
    for (unsigned i = 0; i < count && i < m_started; ++i)
        m_waiting.push_back(&job);
    m_wake.notify_all();
}

void Helpers::Withdraw(Job& job)
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), &job), m_waiting.end());
    m_done.wait(guard, [&job] { return job.running == 0; });
}

unsigned ThisHelper()
{
    return t_helper;
}

void Helpers::Serve()
{
    std::unique_lock<std::mutex> guard(m_lock);
    t_helper = ++m_numbered;
    for (;;) {
        m_wake.wait(guard, [this] { return !m_waiting.empty(); });
        Job* job = m_waiting.front();
        m_waiting.pop_front();
        ++job->running;
        guard.unlock();
        job->work(); // never throws: the work keeps what goes wrong for its caller
        guard.lock();
        if (--job->running == 0)
            m_done.notify_all();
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
    static const int processors = int(std::thread::hardware_concurrency());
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
    return IdleThreadsFor(processors, minute, runnable, most);
}

} // namespace plc::parallel
