/*
 * Finds the running executable through Linux's /proc/self/exe link; if that cannot be read, both
 * functions return an empty path.
 */
#include "os/ProgramFolder.h"

#include <system_error>

namespace qe {
std::filesystem::path GetProgramPath()
{
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe;
}

std::filesystem::path GetProgramFolder()
{
    return GetProgramPath().parent_path();
}
} // namespace qe
