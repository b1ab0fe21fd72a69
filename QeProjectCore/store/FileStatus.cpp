/*
 * Turns one statx query into a status record, adding the read-only bit and the full name through
 * CFileManager, and works on a local copy until every field is set.
 */
#include "QeProjectCore/store/FileStatus.h"

#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>

#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"

bool CFileStatus::GetStatus(const std::wstring& path, CFileStatus& status)
{
    if (path.empty())
        return false;
    const std::string native = CFileManager::ToNativePath(path);
    struct statx sx {};
    // With flags 0 a symbolic link is followed, so the status describes its target.
    if (::statx(AT_FDCWD, native.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0)
        return false;
    CFileStatus result;
    result.m_mtime = sx.stx_mtime.tv_sec;
    result.m_atime = sx.stx_atime.tv_sec;
    // The mask tells whether stx_btime was really filled in; without that bit its value means
    // nothing.
    result.m_ctime = (sx.stx_mask & STATX_BTIME) ? sx.stx_btime.tv_sec : sx.stx_ctime.tv_sec;
    result.m_size = sx.stx_size;
    if (S_ISDIR(sx.stx_mode))
        result.m_attribute |= 0x10;
    if (CFileManager::IsReadOnlyFile(path))
        result.m_attribute |= 0x01;
    // A current folder that was removed has no name; a path given in full needs none.
    std::error_code ec;
    const std::filesystem::path current = std::filesystem::current_path(ec);
    result.m_szFullName = CFileManager::GetFullFilename(path, ec ? std::wstring() : qe::Utf8ToWide(current.string()));
    status = result;
    return true;
}
