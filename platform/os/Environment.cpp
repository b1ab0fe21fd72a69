/*
 * Wraps the process environment, temporary files and the current directory in a wide-string
 * interface, converting to UTF-8 at each system call. The functions that touch the environment
 * table hold one shared mutex for the duration of the access. Expansion and the temporary folder
 * lookup go through GetEnvVar and must not hold that mutex themselves, because it is not
 * recursive. The temporary file and folder functions build a name pattern that the system fills in
 * while creating the entry.
 */
#include "os/Environment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "os/Utf8.h"

extern char** environ;

namespace qe {
namespace {
std::mutex& EnvLock()
{
    static std::mutex lock;
    return lock;
}

bool ValidName(std::wstring_view name)
{
    // An '=' would end the name early inside a "NAME=value" entry, and a NUL would cut it short at
    // c_str().
    return !name.empty() && name.find(L'=') == std::wstring_view::npos && name.find(L'\0') == std::wstring_view::npos;
}
} // namespace

std::optional<std::wstring> GetEnvVar(std::wstring_view name)
{
    if (!ValidName(name))
        return std::nullopt;
    std::string n = Utf8FromWide(name);
    std::lock_guard<std::mutex> lock(EnvLock());
    const char* v = std::getenv(n.c_str());
    if (!v)
        return std::nullopt;
    // The result is built before the lock is released; v points into environment storage that a
    // later setenv may replace.
    return WideFromUtf8(v);
}

bool SetEnvVar(std::wstring_view name, std::wstring_view value)
{
    if (!ValidName(name) || value.find(L'\0') != std::wstring_view::npos)
        return false;
    std::string n = Utf8FromWide(name), v = Utf8FromWide(value);
    std::lock_guard<std::mutex> lock(EnvLock());
    return ::setenv(n.c_str(), v.c_str(), 1) == 0;
}

bool UnsetEnvVar(std::wstring_view name)
{
    if (!ValidName(name))
        return false;
    std::string n = Utf8FromWide(name);
    std::lock_guard<std::mutex> lock(EnvLock());
    return ::unsetenv(n.c_str()) == 0;
}

std::vector<std::string> EnvironmentBlock()
{
    std::lock_guard<std::mutex> lock(EnvLock());
    std::vector<std::string> block;
    // The environ pointer itself can be null, for instance after clearenv, so it is tested before
    // the entry.
    for (char** entry = environ; entry && *entry; ++entry)
        block.emplace_back(*entry);
    return block;
}

std::wstring ExpandEnvironmentStrings(std::wstring_view text)
{
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        size_t open = text.find(L'%', i);
        if (open == std::wstring_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, open - i));
        size_t close = text.find(L'%', open + 1);
        if (close == std::wstring_view::npos) {
            out.append(text.substr(open));
            break;
        }
        std::wstring_view name = text.substr(open + 1, close - open - 1);
        if (auto value = GetEnvVar(name)) {
            out += *value;
            i = close + 1;
        } else {
            // Not a variable: keep the '%' and look for a reference from the closing one on.
            out.push_back(L'%');
            // Resuming just after the opening '%' lets the closing one start a new reference. With
            // HOME=/root, "a%b%HOME%" fails on "b", keeps "a%b", then expands HOME, giving
            // "a%/root". Inserted values are not scanned again.
            i = open + 1;
        }
    }
    return out;
}

std::wstring GetTempFolder()
{
    std::wstring folder = L"/tmp";
    if (auto tmp = GetEnvVar(L"TMPDIR"); tmp && !tmp->empty()) {
        struct stat st {};
        if (::stat(Utf8FromWide(*tmp).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            folder = *tmp;
    }
    // back() is valid here: folder is either "/tmp" or a TMPDIR already found non-empty.
    if (folder.back() != L'/')
        folder.push_back(L'/');
    return folder;
}

std::wstring CreateTempFile(std::wstring_view folder, std::wstring_view prefix)
{
    std::wstring dir = folder.empty() ? GetTempFolder() : std::wstring(folder);
    if (dir.back() != L'/')
        dir.push_back(L'/');
    std::string pattern = Utf8FromWide(dir + std::wstring(prefix)) + "XXXXXX.tmp";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // The 4 is the length of ".tmp", which follows the X's that mkstemps overwrites in place,
    // hence the writable, NUL-terminated buffer.
    int fd = ::mkstemps(buf.data(), 4);
    if (fd < 0)
        return L"";
    ::close(fd);
    return WideFromUtf8(buf.data());
}

std::wstring CreateTempFolder(std::wstring_view prefix)
{
    std::string pattern = Utf8FromWide(GetTempFolder() + std::wstring(prefix)) + "XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    // mkdtemp needs the X's at the very end, so this pattern has no suffix.
    if (!::mkdtemp(buf.data()))
        return L"";
    return WideFromUtf8(buf.data());
}

std::wstring GetCurrentFolder()
{
    std::error_code ec;
    auto p = std::filesystem::current_path(ec);
    return ec ? L"" : WideFromPath(p);
}

bool SetCurrentFolder(std::wstring_view folder)
{
    std::error_code ec;
    std::filesystem::current_path(PathFromWide(folder), ec);
    return !ec;
}
} // namespace qe
