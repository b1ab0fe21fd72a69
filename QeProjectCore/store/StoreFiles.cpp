/*
 * Copies files, splits off file names and writes library texts in the form their extension calls
 * for. WriteLibraryText ties the helpers together: IsCustomLibrary chooses between archive and
 * plain file, and TextFileType picks the encoding of the plain one.
 */
#include "QeProjectCore/store/StoreFiles.h"

#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/StoreText.h"
#include "os/Utf8.h"

namespace qe::store {
bool CopyFileOver(const std::wstring& source, const std::wstring& destination)
{
    // With an error code the copy reports failure through ec and not by a filesystem exception.
    std::error_code ec;
    std::filesystem::copy_file(CFileManager::ToNativePath(source), CFileManager::ToNativePath(destination),
                               std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

std::wstring FileNameOf(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"/\\");
    // A path that ends in a separator gives an empty name.
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

int TextFileType(const std::wstring& text)
{
    // One character outside the code page decides for the whole text; an empty text is ANSI.
    for (wchar_t c : text)
        if (!qe::IsAnsi1252Char(c))
            return CFileManager::typeUtf8Bom;
    return CFileManager::typeAnsi;
}

bool IsCustomLibrary(const std::wstring& path)
{
    return EqualNoCase(CPath(path).Ext(), CCustomOption::GetCustomLibExt());
}

bool WriteLibraryText(const std::wstring& path, const std::wstring& text)
{
    // The entry inside the archive takes the base name with the normal library extension and is
    // stored as UTF-8, whatever its characters.
    if (IsCustomLibrary(path))
        return CCustomOption::SaveFileCustom(path, CPath(path).Name() + CCustomOption::GetLibFileExt(), text, L"",
                                             fileTypeUtf8);
    return CFileManager::WriteFullFile(path, text, TextFileType(text));
}
} // namespace qe::store
