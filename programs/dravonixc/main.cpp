// Dravonixc, the command-line compiler: builds, downloads or archives a PLC project (see the usage text in
// DravonixcCore/CommandLine.cpp and the steps in DravonixcCore/DravonixcRun.h).
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/prctl.h>
#include <unistd.h>

#include "DravonixcCore/CommandLine.h"
#include "DravonixcCore/ConsoleOutput.h"
#include "DravonixcCore/DravonixcRun.h"
#include "os/ProgramFolder.h"
#include "os/Utf8.h"

namespace {
std::atomic<int> g_signals{0};
bool g_statusLine = false;

// The first SIGINT or SIGTERM lets the run stop after its current step; the second ends the process at once.
void OnSignal(int)
{
    if (g_signals.fetch_add(1) == 0) {
        dravonixc::CDravonixcRun::RequestStop();
        return;
    }
    if (g_statusLine) {
        static const char erase[] = "\r\x1b[K";
        [[maybe_unused]] ssize_t n = ::write(STDERR_FILENO, erase, sizeof erase - 1);
    }
    ::_exit(static_cast<int>(dravonixc::ExitCode::Interrupted));
}

void InstallSignals()
{
    struct sigaction action {};
    action.sa_handler = &OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    // A reader that went away loses the rest of the output; the run still ends with its own exit code.
    std::signal(SIGPIPE, SIG_IGN);
}

// A build allocates hundreds of megabytes in small pieces, and where the first write to each 4 KiB page is dear (a
// virtual machine takes a fault per page) that first touch was a quarter of its processor time: the heap is better
// served by huge pages and one arena for all threads (the build runs on its own thread). glibc takes its
// allocator's settings only from the environment the program starts with, so a run starts itself once more with
// them (the process stays the same; the caller's settings come after ours and win), and gives the environment it
// was started with back at once, for the commands it runs. Under a memory checker that brings its own allocator
// (AddressSanitizer, valgrind) the settings mean nothing and the run goes on as started.
// Blocks of 4 MiB and more (the packages' and the outputs' buffers) are mapped apart and go back to the system when
// freed: with glibc's moving threshold they stayed in the heap once freed and raised the build's peak by a tenth.
constexpr char kHeapTunables[] = "glibc.malloc.hugetlb=1:glibc.malloc.arena_max=1:glibc.malloc.mmap_threshold=4194304";
// Set for the second start: "=" and the caller's GLIBC_TUNABLES, or "-" when the caller set none.
constexpr char kCallersTunables[] = "DRAVONIXC_CALLERS_TUNABLES";

bool UnderMemoryChecker()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

void RestoreCallersTunables(const char* given)
{
    if (given[0] == '=')
        ::setenv("GLIBC_TUNABLES", given + 1, 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
    ::unsetenv(kCallersTunables);
}

void StartWithHeapSettings(char** argv)
{
    if (const char* given = std::getenv(kCallersTunables)) {
        const std::string caller = given;
        RestoreCallersTunables(caller.c_str());
        // Started through /proc/self/exe the process is called "exe": it takes back the name it was started by,
        // which process lists and pkill show.
        ::prctl(PR_SET_NAME, std::filesystem::path(argv[0]).filename().c_str(), 0, 0, 0);
        return;
    }
    if (UnderMemoryChecker())
        return;
    const char* caller = std::getenv("GLIBC_TUNABLES");
    const std::string mark = caller ? std::string("=") + caller : std::string("-");
    std::string tunables = kHeapTunables;
    if (caller && *caller)
        tunables += std::string(":") + caller;
    if (::setenv(kCallersTunables, mark.c_str(), 1) != 0 || ::setenv("GLIBC_TUNABLES", tunables.c_str(), 1) != 0) {
        RestoreCallersTunables(mark.c_str());
        return;
    }
    ::execv("/proc/self/exe", argv);
    // It could not start again: the run goes on with the allocator as it is.
    RestoreCallersTunables(mark.c_str());
}

// Once a run is over (every output written and closed, the summary printed, the exit code known), what is left is
// freeing: the project (see CDravonixcRun::SetProcessEndsAfterRun), the project manager, the build state a worker may
// still be freeing, the plug-ins and the libraries' own objects. No one sees it, and after a large build it takes
// tens of milliseconds, so the process ends without it, as compilers do. Not under a memory checker (its leak report
// needs everything freed), not while tracing (the tear-down's lines are traced too), and not after a run that reached
// for a target (checked once the run is over): a connection may have set up what only the orderly end takes down.
bool MayEndWithoutTearDown()
{
    if (UnderMemoryChecker())
        return false;
    const auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
    };
    return !set("DRAVONIX_TRACE") && !set("DRAVONIX_TRACE_FILE");
}

void Write(int fd, const std::wstring& text)
{
    const std::string bytes = qe::Utf8FromWide(text);
    [[maybe_unused]] ssize_t n = ::write(fd, bytes.data(), bytes.size());
}
} // namespace

int main(int argc, char** argv)
{
    using namespace dravonixc;
    std::vector<std::wstring> words;
    for (int i = 1; i < argc; ++i)
        words.push_back(qe::WideFromUtf8(argv[i]));

    CCommandLine line;
    const ParseResult parsed = ParseCommandLine(words, line);
    if (parsed.kind == ParseKind::Help) {
        Write(STDOUT_FILENO, UsageText());
        return static_cast<int>(ExitCode::Done);
    }
    if (parsed.kind == ParseKind::Usage) {
        Write(STDERR_FILENO, L"dravonixc: " + parsed.error + L"\n" + UsageText());
        return static_cast<int>(ExitCode::Usage);
    }
    StartWithHeapSettings(argv);

    g_statusLine = CConsoleOutput::StatusLineWanted(STDERR_FILENO, std::getenv("TERM"));
    InstallSignals();
    CConsoleOutput console(STDOUT_FILENO, STDERR_FILENO, g_statusLine);
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    CDravonixcRun run(line, console, qe::WideFromPath(qe::GetProgramFolder()),
                      error ? std::wstring(L"/tmp") : qe::WideFromPath(temp));
    const bool endsAtOnce = MayEndWithoutTearDown();
    run.SetProcessEndsAfterRun(endsAtOnce);
    const int code = static_cast<int>(run.Run());
    if (endsAtOnce && !run.TalkedToTarget()) {
        run.RemoveTempFiles();
        console.Finish();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
