/*
 * Formats trace lines and writes them to stderr or to one trace file. Write builds the whole line
 * first and then takes the lock in Output for the write and the flush, while the level mask and
 * the output descriptor are atomics that can be read without that lock. Output is created on first
 * use by TheOutput, which is when DRAVONIX_TRACE_FILE is read; later switches go through the same
 * lock, so a file is not closed while Write is using it.
 */
#include "QeLogging/AltTrace.h"
#include "os/Utf8.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include <sys/syscall.h>
#include <unistd.h>

namespace qe::trace {
namespace {
std::uint32_t MaskFromEnvironment()
{
    const char* env = std::getenv("DRAVONIX_TRACE");
    if (!env || !*env)
        return 0;
    char* end = nullptr;
    // Base 0 lets the text choose its own base: "0x1100" gives 4352, "12" gives twelve, and a
    // leading 0 means octal. Text that starts with no number gives 0, which leaves all levels off.
    unsigned long value = std::strtoul(env, &end, 0);
    return static_cast<std::uint32_t>(value);
}

std::atomic<int> g_outputFd{2};

struct Output {
    std::mutex lock;
    std::FILE* file = nullptr; // null: stderr
    std::filesystem::path path;

    Output()
    {
        const char* env = std::getenv("DRAVONIX_TRACE_FILE");
        if (env && *env && std::string(env) != "0")
            Open(DefaultTraceFile());
    }
    ~Output()
    {
        if (file)
            std::fclose(file);
    }
    bool Open(const std::filesystem::path& p)
    {
        // "e": programs started from here (command files, tools) do not inherit the trace file.
        std::FILE* f = std::fopen(p.c_str(), "abe");
        if (!f)
            return false;
        g_outputFd = ::fileno(f); // before the old file closes, so the descriptor is always open
        if (file)
            std::fclose(file);
        file = f;
        path = p;
        return true;
    }
};

Output& TheOutput()
{
    // Never destroyed: traces may come from static destructors of other libraries.
    static Output* output = new Output;
    return *output;
}
} // namespace

namespace detail {
std::atomic<std::uint32_t> g_mask{MaskFromEnvironment()};
}

void SetMask(std::uint32_t mask)
{
    detail::g_mask.store(mask, std::memory_order_relaxed);
}

std::filesystem::path DefaultTraceFile()
{
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec)
        folder = "/tmp";
    return folder / ("dravonix-trace-" + std::to_string(::getpid()) + ".log");
}

bool SetOutputFile(const std::filesystem::path& file)
{
    Output& out = TheOutput();
    // A failed Open returns before it touches the descriptor, the file or the path, so lines go on
    // to the old destination.
    std::lock_guard<std::mutex> guard(out.lock);
    return out.Open(file);
}

void SetOutputToStderr()
{
    Output& out = TheOutput();
    std::lock_guard<std::mutex> guard(out.lock);
    // Set before fclose, so that whoever loads the descriptor from here on gets 2 and not the
    // number of a closed file.
    g_outputFd = 2;
    if (out.file)
        std::fclose(out.file);
    out.file = nullptr;
    out.path.clear();
}

int GetOutputDescriptor()
{
    TheOutput(); // the environment may select a file
    return g_outputFd.load();
}

std::filesystem::path GetOutputFile()
{
    Output& out = TheOutput();
    std::lock_guard<std::mutex> guard(out.lock);
    return out.path;
}

void Write(std::uint32_t level, const std::wstring& text)
{
    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char head[96];
    std::snprintf(head, sizeof head, "%04d-%02d-%02d %02d:%02d:%02d.%03d [tid %ld] [%08X] ", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(millis),
                  static_cast<long>(::syscall(SYS_gettid)), level);
    std::string line = head;
    std::wstring body = text;
    // Takes off the whole run of trailing line ends, so "a\r\n\n" still gives one line with no
    // empty ones after it.
    while (!body.empty() && (body.back() == L'\n' || body.back() == L'\r'))
        body.pop_back();
    line += qe::Utf8FromWide(body);
    line += '\n';

    Output& out = TheOutput();
    // One fwrite under the lock keeps lines from different threads from mixing.
    std::lock_guard<std::mutex> guard(out.lock);
    std::FILE* f = out.file ? out.file : stderr;
    std::fwrite(line.data(), 1, line.size(), f);
    std::fflush(f);
}
} // namespace qe::trace
