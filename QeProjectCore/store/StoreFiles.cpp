#include "QeProjectCore/store/StoreFiles.h"

#include <filesystem>

#include "QeBase/FileManager.h"

namespace qe::store {
bool CopyFileOver(const std::wstring& source, const std::wstring& destination)
{
    std::error_code ec;
    std::filesystem::copy_file(CFileManager::ToNativePath(source), CFileManager::ToNativePath(destination),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

std::wstring FileNameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}
} // namespace qe::store
