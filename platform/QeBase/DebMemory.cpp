/*
 * Measures the heap through glibc's mallinfo2 where it exists, or else the resident memory from
 * /proc/self/statm. One atomic keeps the value at start-up, from which growth is counted.
 */
#include "QeBase/DebMemory.h"

#include <atomic>
#include <cstdio>

#include <malloc.h>
#include <unistd.h>

namespace {
std::atomic<std::size_t> g_initial{0};

std::size_t ResidentFromStatm()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return 0;
    unsigned long size = 0, resident = 0;
    int n = std::fscanf(f, "%lu %lu", &size, &resident);
    std::fclose(f);
    // The second field counts pages, so it is scaled to bytes; 0 stands for a failed read.
    return n == 2 ? resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) : 0;
}
} // namespace

std::size_t DebGetMemoryUsed()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    struct mallinfo2 info = ::mallinfo2();
    // uordblks leaves out the blocks mapped directly; hblkhd adds them.
    std::size_t used = info.uordblks + info.hblkhd;
    if (used)
        return used;
#endif
    return ResidentFromStatm();
}

void _DebSetInitialMemoryState()
{
    g_initial = DebGetMemoryUsed();
}

long long DebGetMemoryUsedSinceStart()
{
    return static_cast<long long>(DebGetMemoryUsed()) - static_cast<long long>(g_initial.load());
}
