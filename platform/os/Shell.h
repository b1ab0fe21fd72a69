#pragma once
// The shell launcher: ShellExecute("open", document or address) hands the target to the desktop (`xdg-open`);
// "open" or "runas" of an executable file starts it directly with its parameters (there is no elevation here).
// Processes are started detached (a session of their own) and reaped, so none is left as a zombie.
//
// Tests replace the launcher with ShellRecorder, which records the requests and answers as told.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qe {
struct ShellRequest {
    std::wstring verb;
    std::wstring target;
    std::wstring parameters;
    std::wstring folder;
    friend bool operator==(const ShellRequest&, const ShellRequest&) = default;
};

using ShellLauncher = std::function<bool(const ShellRequest&)>;

// True when the process started. verb "" means "open". Parameters are one command-line text, split into
// arguments as SplitCommandLine does. A non-empty folder is the started process's working folder.
bool ShellExecute(std::wstring_view verb, std::wstring_view target, std::wstring_view parameters = {},
                  std::wstring_view folder = {});
// Replaces the launcher of the process (an empty one restores the system's) and answers the one before.
ShellLauncher SetShellLauncher(ShellLauncher launcher);
// What the system's launcher does.
bool SystemShellExecute(const ShellRequest& request);
// The words of a command line by the rules of the Windows command-line parser: blanks separate words, double
// quotes group them ("" inside quotes is a quote), 2n backslashes before a quote give n backslashes and the
// quote toggles quoting, 2n+1 give n backslashes and a literal quote; other backslashes are plain.
std::vector<std::wstring> SplitCommandLine(std::wstring_view commandLine);

// Installs itself as the launcher for its lifetime and records every request.
class ShellRecorder {
public:
    explicit ShellRecorder(bool answer = true);
    ~ShellRecorder();
    ShellRecorder(const ShellRecorder&) = delete;
    ShellRecorder& operator=(const ShellRecorder&) = delete;

    std::vector<ShellRequest> Requests() const;
    void Clear();
    void SetAnswer(bool answer);

private:
    mutable std::mutex m_lock;
    std::vector<ShellRequest> m_requests;
    bool m_answer;
    ShellLauncher m_previous;
};
} // namespace qe
