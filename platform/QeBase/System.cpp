/*
 * Answers questions about the host: usable processors, today's date and whether a key is down. The
 * key query is one process-wide atomic pointer, so it can be installed while another thread asks.
 */
#include "QeBase/System.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <cwchar>
#include <thread>

#include <sched.h>

namespace {
std::atomic<CSystem::KeyStateQuery> g_keyQuery{nullptr};
}

int CSystem::UsableProcessors()
{
    // The standard library may report 0 when it cannot tell the count.
    const int machine = std::max(1, int(std::thread::hardware_concurrency()));
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return machine;
    return std::clamp(CPU_COUNT(&set), 1, machine);
}

std::wstring CSystem::GetUserDateString(bool longFormat)
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t buffer[128];
    // A result that does not fit the buffer gives 0 characters and so an empty string.
    std::size_t n =
        std::wcsftime(buffer, sizeof buffer / sizeof buffer[0], longFormat ? L"%A, %e %B %Y" : L"%x", &local);
    return std::wstring(buffer, n);
}

bool CSystem::IsKeyPressed(int virtualKey)
{
    // Loaded once, so the pointer tested is the pointer called.
    KeyStateQuery query = g_keyQuery.load();
    return query ? query(virtualKey) : false;
}

void CSystem::SetKeyStateQuery(KeyStateQuery query)
{
    g_keyQuery.store(query);
}
