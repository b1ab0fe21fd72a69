#include "QeBase/MiniDumper.h"

#include <atomic>
#include <mutex>

#include <sys/resource.h>

namespace {
std::mutex g_lock;
bool g_haveStartLimit = false;
rlimit g_startLimit{};
int g_type = CMiniDumper::dumpMini;
std::atomic<void*> g_mainWnd{nullptr};
} // namespace

bool CMiniDumper::SetDumpType(int type)
{
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_haveStartLimit) {
        if (::getrlimit(RLIMIT_CORE, &g_startLimit) != 0)
            return false;
        g_haveStartLimit = true;
    }
    rlimit wanted = g_startLimit;
    if (type != dumpMini)
        wanted.rlim_cur = g_startLimit.rlim_max;
    if (::setrlimit(RLIMIT_CORE, &wanted) != 0)
        return false;
    g_type = type == dumpMini ? dumpMini : dumpFull;
    return true;
}

int CMiniDumper::GetDumpType()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_type;
}

void CMiniDumper::SetMainWnd(void* window)
{
    g_mainWnd.store(window);
}

void* CMiniDumper::GetMainWnd()
{
    return g_mainWnd.load();
}
