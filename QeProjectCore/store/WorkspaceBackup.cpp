// Safety copies of the open project: the "$" backup beside it and the dated archives of earlier versions.
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "QeArchive/ZipArchive.h"
#include "QeBase/FileManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/StoreFiles.h"
#include "QeProjectCore/store/StoreText.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "os/Profile.h"

using qe::store::CopyFileOver;
using qe::store::EqualNoCase;

namespace {
// Used when the profile has no MaxPreviousVersions setting.
constexpr int kDefaultMaxPreviousVersions = 10;

bool IsNonEmptyFile(const std::wstring& path)
{
    std::error_code ec;
    const auto native = CFileManager::ToNativePath(path);
    // The size is read with the same error code, and on failure file_size returns the largest
    // possible value, which is above 0. The final test of ec is what rejects that case.
    return std::filesystem::is_regular_file(native, ec) && std::filesystem::file_size(native, ec) > 0 && !ec;
}

// The date number (YYMMDDhhmmss) of a previous-version archive name, 0 when the name has no such tail.
unsigned long long DateNumber(const std::wstring& path)
{
    const std::wstring name = CPath(path).Name();
    if (name.size() < 14)
        return 0;
    // The tail is "_YYMMDD_hhmmss", 14 characters with underscores at 0 and 7. For
    // "plant_240131_235959" the result is 240131235959, so a smaller number means an earlier date.
    const std::wstring tail = name.substr(name.size() - 14);
    if (tail[0] != L'_' || tail[7] != L'_')
        return 0;
    unsigned long long number = 0;
    for (std::size_t i = 1; i < tail.size(); ++i) {
        // Position 7 is the underscore between date and time, already checked above.
        if (i == 7)
            continue;
        if (tail[i] < L'0' || tail[i] > L'9')
            return 0;
        number = number * 10 + static_cast<unsigned>(tail[i] - L'0');
    }
    return number;
}
} // namespace

// Writes the backup from memory, each file under its name with "$" added; a null folder name means
// "Backup". Nothing is returned: a caller learns from ExistsBackup whether a usable backup is
// there.
void CWorkspaceFileSystem::GenerateBackup(const wchar_t* folderName)
{
    const std::wstring folder = GetWorkingDir() + (folderName ? folderName : L"Backup");
    std::error_code ec;
    // An existing folder is no error, and a folder that could not be created shows up when the
    // first file is written into it.
    std::filesystem::create_directory(CFileManager::ToNativePath(folder), ec);
    if (IsMultipleFilePrj()) {
        // If the source cannot be written, the project file is not written either, so this run
        // does not add a project file without its source.
        if (!CFileManager::WriteFullFile(folder + L"/" + m_sourceOrigFile + L"$", m_sourceContent.Wide(),
                                         CFileManager::typeUtf8Bom))
            return;
        if (m_resources && !m_resourcesFile.empty())
            m_resources->SaveFile(folder + L"/" + m_resourcesFile + L"$");
    }
    std::wstring message;
    SavePrjFile(folder + L"/" + GetPrjName() + GetExt() + L"$", message);
}

// A backup counts only if the project file, and for a multiple file project the source too, is
// present and not empty. The resources file is not required.
bool CWorkspaceFileSystem::ExistsBackup() const
{
    const std::wstring folder = GetPrjPath() + L"Backup";
    std::error_code ec;
    if (!std::filesystem::is_directory(CFileManager::ToNativePath(folder), ec))
        return false;
    if (IsMultipleFilePrj() && !IsNonEmptyFile(folder + L"/" + GetPrjName() + L".plc$"))
        return false;
    return IsNonEmptyFile(folder + L"/" + GetPrjName() + GetExt() + L"$");
}

// Puts the "$" files back under their normal names and keeps the replaced ones in "Restore". Each
// file is handled by itself: a failure adds a line to the output, if one was given, and the loop
// goes on with the next.
void CWorkspaceFileSystem::RestoreBackup(std::wstring* output)
{
    const std::wstring backup = GetPrjPath() + L"Backup/";
    const std::wstring restore = GetPrjPath() + L"Restore/";
    std::error_code ec;
    std::filesystem::create_directory(CFileManager::ToNativePath(restore), ec);

    std::vector<std::wstring> files;
    if (IsMultipleFilePrj()) {
        files.push_back(GetPrjName() + L".plc");
        if (!m_resourcesFile.empty())
            files.push_back(m_resourcesFile);
    }
    files.push_back(GetPrjName() + GetExt());
    for (const std::wstring& file : files) {
        const std::wstring current = GetPrjPath() + file;
        const std::wstring saved = backup + file + L"$";
        // A file without a backup copy is passed over silently and its current version stays, as
        // can happen with the resources.
        if (!CPath(saved).Exists())
            continue;
        // The current file is replaced only once it is safe in "Restore".
        if (CPath(current).Exists() && !CopyFileOver(current, restore + file)) {
            if (output)
                *output += L"Not restored (no safety copy could be made): " + current + L"\n";
            continue;
        }
        if (!CopyFileOver(saved, current) && output)
            *output += L"Not restored: " + current + L"\n";
    }
}

// Removes only the default folder; a backup that GenerateBackup wrote under another folder name
// remains.
void CWorkspaceFileSystem::ClearBackup()
{
    CFileManager::DeleteDirectory(GetWorkingDir() + L"Backup");
}

// Once this is done, the files that RestoreBackup replaced can no longer be fetched back from
// "Restore".
void CWorkspaceFileSystem::ClearRestore()
{
    CFileManager::DeleteDirectory(GetWorkingDir() + L"Restore");
}

// Packs the project file into a dated ZIP in "PreviousVersions" after making room for it. False
// means no archive was completed, also when the setting is 0 or negative and the feature is thus
// off.
bool CWorkspaceFileSystem::SavePreviousPrjBackup()
{
    const auto maximum =
        qe::Profile::Application().GetInt(L"Settings", L"MaxPreviousVersions", kDefaultMaxPreviousVersions);
    if (maximum <= 0)
        return false;
    // Only these two project forms are archived; for others nothing is created, not even the
    // folder.
    if (!EqualNoCase(GetExt(), CCustomOption::GetPlcPrjFileExt()) &&
        !EqualNoCase(GetExt(), CCustomOption::GetSingleFileExt()))
        return false;
    const std::wstring folder = GetPrjPath() + L"PreviousVersions";
    const auto native = CFileManager::ToNativePath(folder);
    std::error_code ec;
    if (!std::filesystem::exists(native, ec)) {
        if (!std::filesystem::create_directory(native, ec))
            return false;
    } else if (!std::filesystem::is_directory(native, ec)) {
        return false;
    } else {
        std::vector<std::wstring> found;
        long long count = CFileManager::FindFiles(folder, L"*.ZIP", 1, &found);
        // Room is made for the archive still to come: with a maximum of 10 and 10 files present,
        // one is deleted, leaving 9, and the new one makes 10 again.
        while (count >= maximum) {
            const std::wstring* oldest = nullptr;
            // Twelve nines lie above any real date stamp, so the first dated archive found always
            // replaces this start value.
            unsigned long long smallest = 999999999999ULL;
            for (const std::wstring& file : found) {
                const unsigned long long number = DateNumber(file);
                // Archives without a date tail have number 0. They count towards the maximum but
                // are never chosen for deletion.
                if (number != 0 && number < smallest) {
                    smallest = number;
                    oldest = &file;
                }
            }
            // Stops when there is no dated archive or the deletion fails, as the loop would
            // otherwise never end; the new archive is still written. The list is cleared only
            // after the deletion because oldest points into it.
            if (!oldest || !std::filesystem::remove(CFileManager::ToNativePath(*oldest), ec))
                break;
            found.clear();
            count = CFileManager::FindFiles(folder, L"*.ZIP", 1, &found);
        }
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    wchar_t stamp[32];
    // The stamp must keep the form DateNumber reads, with two digits for each part: 31 January
    // 2024, 23:59:59 gives "_240131_235959.ZIP". Otherwise the archive would never be recognised
    // as old.
    std::swprintf(stamp, 32, L"_%02d%02d%02d_%02d%02d%02d.ZIP", local.tm_year % 100, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec);
    const std::wstring archivePath = folder + L"/" + GetPrjName() + stamp;
    try {
        CZipArchive archive;
        archive.Open(archivePath, CZipArchive::zipCreate);
        // The file on disk is what goes in, so changes held only in memory are not part of the
        // archive.
        if (!archive.AddNewFile(GetPathName(), 9, false)) {
            archive.Close(CZipArchive::afterException);
            return false;
        }
        archive.Close();
        return true;
    } catch (const CZipException&) {
        return false;
    }
}
