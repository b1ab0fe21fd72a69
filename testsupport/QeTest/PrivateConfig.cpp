// Linked into every test executable: the process gets a configuration folder of its own before anything reads
// the profile, and loses it at exit. ctest runs many test processes at once and hands them all one
// XDG_CONFIG_HOME; without this, a case writing the application profile (a font, a look, a pane's layout)
// changes what another case reading it at the same moment sees. A child program a test starts inherits the
// folder. A test that wants a folder of its own may still set XDG_CONFIG_HOME itself.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace {

std::filesystem::path& PrivateFolder()
{
    static std::filesystem::path folder;
    return folder;
}

// Only the process that made it removes it: a forked child leaving through exit() must not take it away.
pid_t g_owner = 0;

void RemoveAtExit()
{
    if (::getpid() != g_owner || PrivateFolder().empty())
        return;
    std::error_code ec;
    std::filesystem::remove_all(PrivateFolder(), ec);
}

// Beside the folder ctest gives (so a crashed test leaves its folder in the build tree, not in /tmp), or
// under the temporary folder when the executable is run by hand.
__attribute__((constructor(101))) void MakePrivateConfigFolder()
{
    std::error_code ec;
    std::filesystem::path base;
    if (const char* given = std::getenv("XDG_CONFIG_HOME"); given && *given == '/')
        base = std::filesystem::path(given).parent_path() / "private";
    else
        base = std::filesystem::temp_directory_path(ec);
    std::filesystem::create_directories(base, ec);
    std::string pattern = (base / "config-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return; // the shared folder stays: no worse than before
    PrivateFolder() = pattern;
    ::setenv("XDG_CONFIG_HOME", pattern.c_str(), 1);
    g_owner = ::getpid();
    std::atexit(RemoveAtExit);
}

} // namespace
