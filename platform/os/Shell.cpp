#include "os/Shell.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/Library.h"
#include "os/NoCase.h"
#include "os/Utf8.h"

namespace qe {
namespace {
std::mutex& LauncherLock()
{
    static std::mutex lock;
    return lock;
}

ShellLauncher& Launcher()
{
    static ShellLauncher launcher;
    return launcher;
}

bool IsExecutableFile(const std::filesystem::path& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

// Starts argv[0] (looked up on PATH when it has no '/') in its own session and waits only for the
// intermediate child, so the started program is adopted by init and never left as a zombie. True when the
// exec succeeded: the grandchild reports a failed exec through a pipe that a successful exec closes.
bool StartDetached(const std::vector<std::string>& args, const std::string& folder)
{
    if (args.empty())
        return false;
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    pid_t child = ::fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        ::setsid();
        pid_t grandchild = ::fork();
        if (grandchild < 0) {
            int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(1);
        }
        if (grandchild > 0)
            ::_exit(0);
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            int error = errno;
            (void)!::write(report[1], &error, sizeof error);
            ::_exit(127);
        }
        ::execvp(argv[0], argv.data());
        int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    return n == 0;
}

std::filesystem::path ExecutableOf(std::wstring_view target)
{
    std::filesystem::path direct = PathFromWide(std::wstring(target));
    if (IsExecutableFile(direct))
        return direct;
    // A stored program name ("..\\Kalvani\\kalvani.exe") stands for this platform's file.
    std::filesystem::path mapped = ResolveProgramPath(target);
    if (IsExecutableFile(mapped))
        return mapped;
    return {};
}
} // namespace

std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine)
{
    // The rules of the Windows command-line parser: 2n backslashes before a quote give n backslashes and
    // the quote toggles quoting; 2n+1 give n backslashes and a literal quote; other backslashes are plain.
    std::vector<std::wstring> words;
    std::wstring word;
    bool inWord = false, quoted = false;
    const std::size_t n = commandLine.size();
    for (std::size_t i = 0; i < n; ++i) {
        wchar_t c = commandLine[i];
        if (c == L'\\') {
            std::size_t count = 0;
            while (i < n && commandLine[i] == L'\\') {
                ++count;
                ++i;
            }
            if (i < n && commandLine[i] == L'"') {
                word.append(count / 2, L'\\');
                if (count % 2) {
                    word.push_back(L'"');
                } else {
                    quoted = !quoted;
                }
            } else {
                word.append(count, L'\\');
                --i;
            }
            inWord = true;
        } else if (c == L'"') {
            if (quoted && i + 1 < n && commandLine[i + 1] == L'"') {
                word.push_back(L'"'); // "" inside quotes is a literal quote
                ++i;
            } else {
                quoted = !quoted;
            }
            inWord = true;
        } else if ((c == L' ' || c == L'\t' || c == L'\r' || c == L'\n') && !quoted) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

bool SystemShellExecute(const ShellRequest& request)
{
    std::wstring_view verb = request.verb.empty() ? std::wstring_view(L"open") : std::wstring_view(request.verb);
    if (request.target.empty() || request.target.find(L'\0') != std::wstring::npos)
        return false;
    std::string folder = Utf8FromWide(request.folder);
    if (std::filesystem::path program = ExecutableOf(request.target); !program.empty()) {
        if (!EqualsNoCase(verb, L"open") && !EqualsNoCase(verb, L"runas"))
            return false;
        std::vector<std::string> args{program.string()};
        // A program path without folder would be looked up on PATH rather than taken from here.
        if (program.is_relative())
            args[0] = (std::filesystem::current_path() / program).string();
        for (const auto& a : SplitCommandLine(request.parameters))
            args.push_back(Utf8FromWide(a));
        return StartDetached(args, folder);
    }
    if (!EqualsNoCase(verb, L"open") && !EqualsNoCase(verb, L"explore"))
        return false;
    // Documents, folders and addresses go to the desktop's opener; a target beginning with '-' goes as
    // "./-..." so that it is not read as an option.
    std::string target = Utf8FromWide(request.target);
    if (!target.empty() && target.front() == '-')
        target = "./" + target;
    return StartDetached({"xdg-open", target}, folder);
}

bool ShellExecute(std::wstring_view verb, std::wstring_view target, std::wstring_view parameters,
                  std::wstring_view folder)
{
    ShellRequest request{std::wstring(verb), std::wstring(target), std::wstring(parameters), std::wstring(folder)};
    ShellLauncher launcher;
    {
        std::lock_guard<std::mutex> lock(LauncherLock());
        launcher = Launcher();
    }
    return launcher ? launcher(request) : SystemShellExecute(request);
}

ShellLauncher SetShellLauncher(ShellLauncher launcher)
{
    std::lock_guard<std::mutex> lock(LauncherLock());
    return std::exchange(Launcher(), std::move(launcher));
}

ShellRecorder::ShellRecorder(bool answer) : m_answer(answer)
{
    m_previous = SetShellLauncher([this](const ShellRequest& request) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_requests.push_back(request);
        return m_answer;
    });
}

ShellRecorder::~ShellRecorder()
{
    SetShellLauncher(std::move(m_previous));
}

std::vector<ShellRequest> ShellRecorder::Requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

void ShellRecorder::Clear()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_requests.clear();
}

void ShellRecorder::SetAnswer(bool answer)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answer = answer;
}
} // namespace qe
