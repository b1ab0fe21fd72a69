#include "QeBase/ConsoleIO.h"
#include "QeBase/FileManager.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "os/Environment.h"
#include "os/NoCase.h"
#include "os/Shell.h"
#include "os/Utf8.h"
#include "QeLogging/AltTrace.h"

namespace {
bool EndsWithNoCase(const std::wstring& text, std::wstring_view tail)
{
    return text.size() >= tail.size() &&
           qe::EqualsNoCase(std::wstring_view(text).substr(text.size() - tail.size()), tail);
}

void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Length of the tail of bytes that starts a UTF-8 sequence not yet complete.
std::size_t IncompleteUtf8Tail(const std::string& bytes)
{
    const std::size_t n = bytes.size();
    for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
        auto c = static_cast<unsigned char>(bytes[n - back]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte: look further back for its lead
        int length = UTF8CharLength(c);
        return length > static_cast<int>(back) ? back : 0;
    }
    return 0;
}
} // namespace

CConsoleIO::CConsoleIO() = default;

CConsoleIO::~CConsoleIO()
{
    Stop();
}

void CConsoleIO::Output(const wchar_t*, unsigned) {}

bool CConsoleIO::Input(std::wstring&)
{
    return false;
}

std::vector<std::wstring> CConsoleIO::SplitCommandLine(const std::wstring& commandLine)
{
    return qe::SplitCommandLine(commandLine);
}

std::string CConsoleIO::Encode(const std::wstring& text) const
{
    if (m_codePage == CP_DEFAULT || m_codePage == CP_UTF8)
        return WideToUtf8String(text);
    return qe::WideToAnsi1252(text);
}

bool CConsoleIO::RunRedirectedProcess(const std::wstring& commandLine)
{
    if (m_running.load()) {
        m_lastError = EBUSY;
        return false;
    }
    if (m_reader.joinable())
        m_reader.join();
    m_exitCode = -1;
    m_lastError = 0;

    std::vector<std::wstring> words = SplitCommandLine(commandLine);
    if (words.empty()) {
        m_lastError = ENOENT;
        return false;
    }
    std::wstring program = words[0];
    for (wchar_t& c : program)
        if (c == L'\\')
            c = L'/';
    // A program named by a relative path is the caller's, wherever the process starts.
    if (!m_workingFolder.empty() && program.find(L'/') != std::wstring::npos && program[0] != L'/') {
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(qe::PathFromWide(program), ec);
        if (!ec)
            program = qe::WideFromPath(absolute);
    }
    words[0] = program;
    if (EndsWithNoCase(program, L".exe") && ::access(WideToUtf8String(program).c_str(), F_OK) != 0)
        words[0] = program = program.substr(0, program.size() - 4); // programs of ours have no extension here
    bool commandFile = EndsWithNoCase(program, L".bat") || EndsWithNoCase(program, L".cmd");
    if (commandFile) {
        // The shell would start and then fail with 127; a missing file is a failed start.
        if (::access(WideToUtf8String(program).c_str(), R_OK) != 0) {
            m_lastError = errno;
            return false;
        }
        // Command files written on Windows end their lines with CR LF, which the shell would take as part
        // of each command; such a file is run with its carriage returns removed.
        std::string content;
        if (!CFileManager::ReadFileBytes(program, content)) {
            m_lastError = EINVAL; // a device, a FIFO or a file beyond the limit is no command file
            return false;
        }
        if (content.find('\r') != std::string::npos)
            words.insert(words.begin(), {L"/bin/sh", L"-c", L"eval \"$(tr -d '\\r' < \"$0\")\""});
        else
            words.insert(words.begin(), L"/bin/sh");
    }

    std::vector<std::string> args;
    for (const std::wstring& w : words)
        args.push_back(WideToUtf8String(w));
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::wstring inputText;
    bool hasInput = Input(inputText);

    int outPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
    if (::pipe2(outPipe, O_CLOEXEC) != 0 || (hasInput && ::pipe2(inPipe, O_CLOEXEC) != 0)) {
        m_lastError = errno;
        CloseFd(outPipe[0]);
        CloseFd(outPipe[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (hasInput)
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 2);
    const std::string folder = WideToUtf8String(m_workingFolder);
    if (!folder.empty())
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

    // The process leads a group of its own, so Stop reaches whatever a command file starts. It begins
    // with no signal blocked and SIGPIPE at its default, whatever this thread or program set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t noSignals, defaults;
    sigemptyset(&noSignals);
    posix_spawnattr_setsigmask(&attributes, &noSignals);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    std::vector<std::string> environment = qe::EnvironmentBlock();
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    bool searchPath = args[0].find('/') == std::string::npos;
    int rc = searchPath ? ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data())
                        : ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    CloseFd(outPipe[1]);
    CloseFd(inPipe[0]);
    if (rc != 0) {
        m_lastError = rc;
        CloseFd(outPipe[0]);
        CloseFd(inPipe[1]);
        AltTraceInN(0x200, L"CConsoleIO: cannot start %ls (errno %d)", commandLine, rc);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_endLock);
        m_pid = pid;
        m_running = true;
    }
    m_reader = std::thread(&CConsoleIO::ReaderLoop, this, outPipe[0], inPipe[1], hasInput ? Encode(inputText) : "");
    return true;
}

void CConsoleIO::Deliver(std::string& pending, bool final)
{
    if (pending.empty())
        return;
    std::wstring text;
    if (m_codePage == CP_DEFAULT || m_codePage == CP_UTF8) {
        std::size_t keep = final ? 0 : IncompleteUtf8Tail(pending);
        std::string_view complete(pending.data(), pending.size() - keep);
        if (m_codePage == CP_DEFAULT && !qe::IsValidUtf8(complete))
            text = qe::Ansi1252ToWide(complete);
        else
            text = qe::Utf8ToWide(complete);
        pending.erase(0, complete.size());
    } else {
        text = qe::Ansi1252ToWide(pending);
        pending.clear();
    }
    if (text.empty())
        return;
    try {
        Output(text.c_str(), static_cast<unsigned>(text.size()));
    } catch (...) {
        // On the reader thread an escaping exception would end the program.
        ProgramError(__FILE__, __LINE__, L"exception in the output handler of a console process");
    }
}

void CConsoleIO::ReaderLoop(int outFd, int inFd, std::string input)
{
    // A write to a pipe whose reader has gone raises SIGPIPE; here it must only end the input.
    sigset_t pipeSet;
    sigemptyset(&pipeSet);
    sigaddset(&pipeSet, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSet, nullptr);
    if (inFd >= 0) {
        ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
        if (input.empty())
            CloseFd(inFd);
    }

    std::string pending;
    char buffer[4096];
    std::size_t written = 0;
    bool exited = false;
    for (;;) {
        pollfd fds[2] = {{outFd, POLLIN, 0}, {inFd, POLLOUT, 0}};
        int count = ::poll(fds, inFd >= 0 ? 2 : 1, 100);
        if (count < 0 && errno != EINTR)
            break;
        if (inFd >= 0 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
            if (w > 0)
                written += static_cast<std::size_t>(w);
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written >= input.size()) {
                CloseFd(inFd);
                timespec zero{0, 0};
                sigtimedwait(&pipeSet, nullptr, &zero); // drop a SIGPIPE raised by the last write
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
            ssize_t r = ::read(outFd, buffer, sizeof buffer);
            if (r > 0) {
                pending.append(buffer, static_cast<std::size_t>(r));
                Deliver(pending, false);
                continue;
            }
            if (r == 0 || (errno != EINTR && errno != EAGAIN))
                break; // every writer closed the pipe
        }
        // A process may leave children behind that keep the pipe open; its own end ends the run.
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == m_pid) {
            exited = true;
            ::fcntl(outFd, F_SETFL, ::fcntl(outFd, F_GETFL) | O_NONBLOCK);
            ssize_t r;
            while ((r = ::read(outFd, buffer, sizeof buffer)) > 0) {
                pending.append(buffer, static_cast<std::size_t>(r));
                Deliver(pending, false);
            }
            break;
        }
    }
    Deliver(pending, true);
    CloseFd(outFd);
    CloseFd(inFd);
    siginfo_t info{};
    if (!exited)
        while (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
        }
    {
        // Reaped only under the lock, so Stop never signals a process id that was given away again.
        std::lock_guard<std::mutex> lock(m_endLock);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1;
        m_pid = -1;
        m_running = false;
    }
    m_ended.notify_all();
}

bool CConsoleIO::WaitForEnd(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(m_endLock);
    if (timeoutMs < 0) {
        m_ended.wait(lock, [this] { return !m_running.load(); });
        return true;
    }
    return m_ended.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !m_running.load(); });
}

void CConsoleIO::Stop()
{
    auto signal = [this](int sig) {
        std::lock_guard<std::mutex> lock(m_endLock);
        // The whole group: the process and what it started (it is not reaped yet, so the id is still its).
        if (m_running.load() && m_pid > 0)
            ::kill(-m_pid, sig);
    };
    if (m_running.load()) {
        signal(SIGTERM);
        if (!WaitForEnd(2000))
            signal(SIGKILL);
    }
    if (m_reader.joinable())
        m_reader.join();
}
