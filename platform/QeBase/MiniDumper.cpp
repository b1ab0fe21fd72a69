#include "QeBase/MiniDumper.h"

#include "QeLogging/AltTrace.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <execinfo.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {
std::mutex g_lock;
bool g_haveStartLimit = false;
rlimit g_startLimit{};
int g_type = CMiniDumper::dumpMini;
std::atomic<void*> g_mainWnd{nullptr};
std::once_flag g_crashReportOnce;
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void WriteAll(int fd, const char* text, std::size_t length)
{
    while (length > 0) {
        ssize_t n = ::write(fd, text, length);
        if (n <= 0)
            return;
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

// Only async-signal-safe calls from here on: no allocation, no locks, no stdio.
void ReportTo(int fd, int signal)
{
    char line[64] = "Dravonix crashed: signal ";
    std::size_t len = std::strlen(line);
    char digits[12];
    int n = 0;
    for (unsigned v = static_cast<unsigned>(signal); v || n == 0; v /= 10)
        digits[n++] = static_cast<char>('0' + v % 10);
    while (n > 0)
        line[len++] = digits[--n];
    line[len++] = '\n';
    WriteAll(fd, line, len);
    void* frames[64];
    int count = ::backtrace(frames, 64);
    ::backtrace_symbols_fd(frames, count, fd);
}

void OnFatalSignal(int signal)
{
    int fd = qe::trace::GetOutputDescriptor();
    ReportTo(fd, signal);
    if (fd != 2)
        ReportTo(2, signal);
    // The handler was installed with SA_RESETHAND: raising again takes the default action (core dump).
    ::raise(signal);
}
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
    if (window)
        InstallCrashReport();
}

void* CMiniDumper::GetMainWnd()
{
    return g_mainWnd.load();
}

void CMiniDumper::InstallCrashReport()
{
    std::call_once(g_crashReportOnce, [] {
        // The first back trace loads the unwinder; doing it now keeps that out of the signal handler.
        void* frames[2];
        ::backtrace(frames, 2);
        // A stack overflow leaves no stack for the handler: give it one of its own (this thread's).
        static std::vector<char> altStack(64 * 1024);
        stack_t stack{};
        stack.ss_sp = altStack.data();
        stack.ss_size = altStack.size();
        ::sigaltstack(&stack, nullptr);
        struct sigaction action {};
        action.sa_handler = OnFatalSignal;
        action.sa_flags = SA_RESETHAND | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal : kFatalSignals)
            ::sigaction(signal, &action, nullptr);
    });
}
