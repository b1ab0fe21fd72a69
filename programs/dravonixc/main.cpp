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
#include "HeapSettings.h"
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

// The heap settings (HeapSettings.h): given by the starter `dravonixc`, or, started directly, by a second start of
// this program.
void StartWithHeapSettings(char** argv)
{
    using namespace dravonixc::heap;
    // The process is called by the file it runs ("dravonixc-main", or "exe" after /proc/self/exe): it takes back the
    // name it was started by, which process lists and pkill show.
    ::prctl(PR_SET_NAME, std::filesystem::path(argv[0]).filename().c_str(), 0, 0, 0);
    if (StartedWithSettings()) {
        RestoreCallersTunables();
        return;
    }
    if (!SetForNextStart())
        return;
    ::execv("/proc/self/exe", argv);
    // It could not start again: the run goes on with the allocator as it is.
    RestoreCallersTunables();
}

// Once a run is over (every output written and closed, the summary printed, the exit code known), what is left is
// freeing: the project (see CDravonixcRun::SetProcessEndsAfterRun), the project manager, the build state a worker may
// still be freeing, the plug-ins and the libraries' own objects. No one sees it, and after a large build it takes
// tens of milliseconds, so the process ends without it, as compilers do. Not under a memory checker (its leak report
// needs everything freed), not while tracing (the tear-down's lines are traced too), and not after a run that reached
// for a target (checked once the run is over): a connection may have set up what only the orderly end takes down.
bool MayEndWithoutTearDown()
{
    if (dravonixc::heap::UnderMemoryChecker())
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
    run.SetProcessEndsAfterRun(MayEndWithoutTearDown());
    const int code = static_cast<int>(run.Run());
    if (run.EndsWithoutTearDown()) {
        run.RemoveTempFiles();
        console.Finish();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}
