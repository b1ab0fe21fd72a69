// Dravonixc, the command-line compiler: builds, downloads or archives a PLC project (see the usage text in
// DravonixcCore/CommandLine.cpp and the steps in DravonixcCore/DravonixcRun.h).
#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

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

    g_statusLine = CConsoleOutput::StatusLineWanted(STDERR_FILENO, std::getenv("TERM"));
    InstallSignals();
    CConsoleOutput console(STDOUT_FILENO, STDERR_FILENO, g_statusLine);
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    CDravonixcRun run(line, console, qe::WideFromPath(qe::GetProgramFolder()),
                      error ? std::wstring(L"/tmp") : qe::WideFromPath(temp));
    return static_cast<int>(run.Run());
}
