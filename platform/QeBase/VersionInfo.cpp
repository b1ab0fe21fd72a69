/*
 * Keeps one process-wide version text behind a mutex and hands out copies; setting an empty text
 * brings the library's own version back.
 */
#include "QeBase/VersionInfo.h"

#include <mutex>

namespace {
std::mutex g_lock;
std::wstring g_version = CVersionInfo::kLibraryVersion;
} // namespace

std::wstring CVersionInfo::FileVersion()
{
    std::lock_guard<std::mutex> guard(g_lock);
    return g_version;
}

void CVersionInfo::SetFileVersion(const std::wstring& version)
{
    std::lock_guard<std::mutex> guard(g_lock);
    g_version = version.empty() ? std::wstring(kLibraryVersion) : version;
}
