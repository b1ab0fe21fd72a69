// New projects, save-as, target change and the library list of the project manager.
#include <filesystem>
#include <memory>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/ProjectStrings.h"
#include "QeProjectCore/store/StoreText.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "os/Profile.h"

namespace fs = std::filesystem;

namespace {
constexpr unsigned kErrorBox = prj::MB_OK | prj::MB_ICONERROR;
constexpr unsigned kWarnOkCancel = prj::MB_OKCANCEL | prj::MB_ICONWARNING;

// The folder as the file system resolves it (links followed, "." and ".." gone), for folders that may
// not exist yet too.
fs::path Resolved(const std::wstring& folder)
{
    std::error_code ec;
    // Failures go to ec instead of an exception, and a folder that cannot be resolved comes back
    // as an empty path.
    fs::path path = fs::weakly_canonical(fs::absolute(CFileManager::ToNativePath(folder), ec), ec);
    // "a/b/" and "a/b" are one folder.
    if (!path.has_filename() && path.has_parent_path())
        path = path.parent_path();
    return path;
}

// Whether the folder is the base folder or lies below it, letter case as the file system has it.
bool IsSameOrInside(const fs::path& folder, const fs::path& base)
{
    // The paths are compared element by element, not as text: with the base "/p/a" the folder
    // "/p/a/b" matches, while "/p/ab" does not, because "ab" differs from "a". An empty base
    // matches any folder, so SaveProjectAs refuses when the project folder cannot be resolved.
    auto b = base.begin();
    auto f = folder.begin();
    for (; b != base.end(); ++b, ++f)
        if (f == folder.end() || *f != *b)
            return false;
    return true;
}

// Only cuts trailing separators and keeps the last element: "C:/Libs//" gives "C:/Libs". A path
// made of separators alone becomes empty, which Create rejects.
std::wstring FolderOf(const std::wstring& path)
{
    std::wstring folder = path;
    while (!folder.empty() && (folder.back() == L'/' || folder.back() == L'\\'))
        folder.pop_back();
    return folder;
}
} // namespace

bool CPrjManager::Create(const CNewProjectData& data, std::wstring& projectFile)
{
    m_errors.Reset();
    ClearOutputWnd();
    {
        auto hold = LockDebugMessages();
        m_debugMessages.Reset();
    }
    const std::string folder = CFileManager::ToNativePath(FolderOf(data.m_folder));
    std::error_code ec;
    if (folder.empty())
        return false;
    // create_directory makes the last level only, so the parent has to exist. It returns false
    // without an error when the directory is already there, and only that case gets the message
    // box.
    if (!fs::create_directory(folder, ec)) {
        if (!ec && fs::exists(folder, ec))
            MessageBoxW(qe::store::LoadString(20037).c_str(), L"", kErrorBox);
        return false;
    }
    if (!m_workspace.CreateWorkspace(data, projectFile, m_errors)) {
        ShowErrors(false, true, false);
        return false;
    }
    m_modified = false;
    m_modifiedPrjOnly = false;
    SendPrjEvent(prj::PRJEVT_PROJECT_CREATED, 0);
    return true;
}

// Copies the project folder, then writes the project into the copy through a second workspace
// object. m_workspace is not redirected, so the manager stays on the old project afterwards.
bool CPrjManager::SaveProjectAs(const wchar_t* newProjectFile, const wchar_t* oldName)
{
    if (!newProjectFile || !*newProjectFile)
        return false;
    const std::wstring baseName = oldName ? std::wstring(oldName) : m_workspace.GetPrjName();
    const std::wstring projectFolder = m_workspace.GetPrjPath();
    const std::wstring caption = qe::store::LoadString(20093);
    CWorkspaceFileSystem target(m_workspace);
    target.Init(newProjectFile);
    const std::wstring newFolder = target.GetPrjPath();

    // The copy of the project folder must not land in the folder it copies.
    if (IsSameOrInside(Resolved(newFolder), Resolved(projectFolder))) {
        MessageBoxW(qe::store::FormatString(20131, projectFolder).c_str(), caption.c_str(), kErrorBox);
        return false;
    }
    if (!CFileManager::CopyDirectory(projectFolder, newFolder, true, false, true)) {
        MessageBoxW(qe::store::FormatString(20094, projectFolder).c_str(), caption.c_str(), kErrorBox);
        return false;
    }
    // The copy still holds the files under the old name; with baseName "Pump" this removes
    // "Pump.*". The parts are joined without a separator, so newFolder has to end in one.
    CFileManager::DeleteFiles(newFolder + baseName + L".*");
    target.ClearBackup();
    target.ClearRestore();
    std::error_code ec;
    // Comes after the deletion, whose pattern could otherwise catch the image when the old and new
    // names are equal. The error is ignored, so a project without an image can still be saved.
    fs::copy_file(CFileManager::ToNativePath(m_workspace.GetImageFile(false, true)),
                  CFileManager::ToNativePath(target.GetImageFile(false, true)), fs::copy_options::overwrite_existing,
                  ec);

    if (m_workspace.IsPlcPrjFilePrj() && !target.IsPlcPrjFilePrj()) {
        const std::wstring question = qe::store::FormatString(20189, m_workspace.GetExt(), target.GetExt());
        if (MessageBoxW(question.c_str(), qe::store::LoadString(20190).c_str(), kWarnOkCancel) != prj::IDOK)
            return false;
    }
    // Symbols exist only after preprocessing; without it SaveWorkspace is given a null pointer.
    std::unique_ptr<CPrjSymbols> symbols;
    if (m_preprocessed)
        symbols = std::make_unique<CPrjSymbols>(this);
    std::wstring message;
    if (!target.SaveWorkspace(symbols.get(), message, true, m_workspace.GetExt())) {
        MessageBoxW(qe::store::LoadString(20132).c_str(), caption.c_str(), kErrorBox);
        return false;
    }
    // A successful save can also leave a text; it is shown but does not change the result.
    if (!message.empty())
        MessageBoxW(message.c_str(), qe::store::LoadString(20191).c_str(), kErrorBox);
    return true;
}

bool CPrjManager::ChangeTarget(const CNewProjectData& data, bool keepOptions)
{
    if (!m_open)
        return false;
    // Pending edits are written first, and a failed save stops here while the workspace still has
    // its old target.
    if ((m_modified || m_modifiedPrjOnly) && !SaveProject())
        return false;
    m_errors.Reset();
    {
        auto hold = LockDebugMessages();
        m_debugMessages.Reset();
    }
    if (!m_workspace.ChangeTarget(data, keepOptions, m_errors)) {
        ShowErrors(false, true, false);
        return false;
    }
    return SaveProject();
}

void CPrjManager::UpdateLibraryList(std::vector<std::wstring>& libraries)
{
    UpdateLibraryList(libraries, qe::Profile::Application());
}

// Shortens a library to its bare file name when it lies directly in a configured folder: with
// "C:/Libs/" configured, "c:/libs/math.lib" becomes "math.lib", but "C:/Libs/sub/math.lib" keeps
// its full path. The order of the entries is kept.
void CPrjManager::UpdateLibraryList(std::vector<std::wstring>& libraries, qe::Profile& profile)
{
    std::vector<std::wstring> folders;
    LoadLibPath(folders, profile);
    std::vector<std::wstring> result;
    for (const std::wstring& library : libraries) {
        if (library.empty())
            continue;
        std::wstring entry = library;
        const std::size_t slash = library.find_last_of(L"/\\");
        const std::wstring folder = slash == std::wstring::npos ? std::wstring() : library.substr(0, slash);
        for (const std::wstring& configured : folders) {
            if (!configured.empty() && !folder.empty() && qe::store::EqualNoCase(folder, FolderOf(configured))) {
                // slash is a real position here: a name without a separator has an empty folder
                // and fails the test above.
                entry = library.substr(slash + 1);
                break;
            }
        }
        // An entry that ended in a separator, such as "C:/Libs/", has nothing left after the cut
        // and is dropped.
        if (!entry.empty())
            result.push_back(std::move(entry));
    }
    libraries = std::move(result);
}
