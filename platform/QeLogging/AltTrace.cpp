#include "QeLogging/AltTrace.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace qe::trace {
namespace {
std::uint32_t InitialMask()
{
    const char* env = std::getenv("DRAVONIX_TRACE");
    return env ? static_cast<std::uint32_t>(std::strtoul(env, nullptr, 0)) : 0;
}
std::atomic<std::uint32_t> g_mask{InitialMask()};
std::mutex g_writeLock;
} // namespace

std::uint32_t GetMask() { return g_mask.load(std::memory_order_relaxed); }
void SetMask(std::uint32_t mask) { g_mask.store(mask, std::memory_order_relaxed); }

void Write(std::uint32_t level, const std::wstring& text)
{
    std::lock_guard<std::mutex> lock(g_writeLock);
    std::fprintf(stderr, "[%08X] %ls\n", level, text.c_str());
}
} // namespace qe::trace
