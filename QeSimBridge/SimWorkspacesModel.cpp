/*
 * Keeps the owner's vector of workspace names in step with the files they stand for. FullPathOf
 * turns an entry into a full path before the disk is touched or a file compared, so the stored
 * text may be relative or absolute. AcceptCreate and AcceptOpen check the user's input and fill
 * the three result members; neither makes or opens a workspace file. The results count only after
 * one of them has answered true, and a refused OK leaves the earlier values in place.
 */
#include "QeSimBridge/SimWorkspacesModel.h"

#include <cwctype>
#include <filesystem>

#include "QeBase/FileManager.h"
#include "QeSimBridge/SimBridgeStrings.h"
#include "os/NoCase.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {
// The error_code overload keeps a failing look-up from throwing; such a failure reads as "not
// there".
bool Exists(const std::wstring& path)
{
    std::error_code ec;
    return fs::exists(qe::PathFromWide(path), ec);
}

bool IsFolder(const std::wstring& path)
{
    std::error_code ec;
    return fs::is_directory(qe::PathFromWide(path), ec);
}

bool EndsWithSeparator(const std::wstring& path)
{
    return !path.empty() && (path.back() == L'/' || path.back() == L'\\');
}

// Trailing slashes go so that a folder compares equal with and without one, as "/work/sim/" and
// "/work/sim". The size test keeps a lone "/" from becoming empty.
std::wstring Canonical(const std::wstring& path)
{
    std::wstring canonical = CFileManager::GetCanonicalFilename(path);
    while (canonical.size() > 1 && canonical.back() == L'/')
        canonical.pop_back();
    return canonical;
}
} // namespace

std::wstring SimWorkspaceRelativeName(const std::wstring& fullPath, const std::wstring& projectFolder)
{
    return projectFolder.empty() ? fullPath : CFileManager::GetRelativeFilename(fullPath, projectFolder);
}

std::wstring SimWorkspaceFullPath(const std::wstring& name, const std::wstring& projectFolder)
{
    return CFileManager::GetFullFilename(name, projectFolder);
}

bool SameSimWorkspaceFile(const std::wstring& a, const std::wstring& b)
{
    return Canonical(a) == Canonical(b);
}

// Splits at the bars, drops the empty fields that the closing "||" leaves, and joins the rest
// again. Names and patterns alternate, so odd indexes are patterns: "Workspaces (*.WKSX)|*.WKSX||"
// becomes "Workspaces (*.WKSX)|*.WKSX;*.wksx", while "*.*" equals its lower-case form and stays
// single.
std::wstring SimWorkspaceFileFilter(const std::wstring& stored)
{
    std::vector<std::wstring> fields;
    for (std::size_t start = 0;;) {
        const std::size_t bar = stored.find(L'|', start);
        fields.push_back(stored.substr(start, bar == std::wstring::npos ? std::wstring::npos : bar - start));
        if (bar == std::wstring::npos)
            break;
        start = bar + 1;
    }
    while (!fields.empty() && fields.back().empty())
        fields.pop_back();
    std::wstring filter;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        std::wstring field = fields[i];
        if (i % 2 == 1) { // the patterns of the name before
            std::wstring lower = field;
            for (wchar_t& c : lower)
                c = wchar_t(std::towlower(c));
            if (lower != field)
                field += L";" + lower;
        }
        filter += (i ? L"|" : L"") + field;
    }
    return filter;
}

CSimWorkspacesModel::CSimWorkspacesModel(std::vector<std::wstring>& workspaces, std::wstring projectFolder,
                                         CSimDialogUser& user)
    : m_workspaces(workspaces), m_folder(std::move(projectFolder)), m_user(user)
{
}

CSimWorkspacesModel::Mode CSimWorkspacesModel::InitialMode() const
{
    return m_workspaces.empty() ? Mode::Create : Mode::Open;
}

std::wstring CSimWorkspacesModel::FullPathOf(int line) const
{
    if (line < 0 || line >= int(m_workspaces.size()))
        return {};
    return SimWorkspaceFullPath(m_workspaces[std::size_t(line)], m_folder);
}

// The search compares full paths, so a file picked by its absolute path still finds its relative
// entry.
int CSimWorkspacesModel::AddChosenFile(const std::wstring& path)
{
    for (std::size_t i = 0; i < m_workspaces.size(); ++i)
        if (SameSimWorkspaceFile(FullPathOf(int(i)), path))
            return int(i);
    m_workspaces.insert(m_workspaces.begin(), SimWorkspaceRelativeName(path, m_folder));
    return 0;
}

bool CSimWorkspacesModel::RemoveLine(int line, bool ask)
{
    if (line < 0 || line >= int(m_workspaces.size()))
        return false;
    const std::wstring full = FullPathOf(line);
    if (Exists(full)) {
        if (ask && !m_user.AskOkCancel(FormatSimBridgeString(IDS_SIM_ASK_DELETE, full)))
            return false;
        std::error_code ec;
        if (!fs::remove(qe::PathFromWide(full), ec))
            m_user.ShowError(FormatSimBridgeString(IDS_SIM_DELETE_FAILED, full));
    }
    // Reached after a failed deletion too. The full path had to be taken earlier, since `line`
    // stands for another entry from here on.
    m_workspaces.erase(m_workspaces.begin() + line);
    return true;
}

bool CSimWorkspacesModel::AcceptCreate(const std::wstring& name, const std::wstring& directory)
{
    // A name is a file name: one with a folder in it would make the workspace somewhere else than shown.
    if (name.empty() || directory.empty() || name.find_first_of(L"/\\") != std::wstring::npos || name == L"." ||
        name == L".." || !IsFolder(directory)) {
        m_user.ShowError(SimBridgeString(IDS_SIM_INVALID_PATH));
        return false;
    }
    std::wstring folder = directory;
    if (!EndsWithSeparator(folder))
        folder += L'/';
    std::wstring file = name;
    const std::wstring extension = kExtension;
    // The size is tested first because for "a" the unsigned 1 - 5 would wrap round and substr
    // would throw. "plant" becomes "plant.WKSX"; "plant.wksx" stays as typed.
    if (file.size() < extension.size() ||
        !qe::EqualsNoCase(std::wstring_view(file).substr(file.size() - extension.size()), extension))
        file += extension;
    const std::wstring full = folder + file;
    if (Exists(full)) {
        m_user.ShowError(FormatSimBridgeString(IDS_SIM_WORKSPACE_EXISTS, full));
        return false;
    }
    m_resultMode = Mode::Create;
    m_fullPath = full;
    m_relativeName = SameSimWorkspaceFile(folder, m_folder) ? file : SimWorkspaceRelativeName(full, m_folder);
    return true;
}

bool CSimWorkspacesModel::AcceptOpen(int line)
{
    if (line < 0 || line >= int(m_workspaces.size()))
        return false;
    const std::wstring full = FullPathOf(line);
    if (!Exists(full)) {
        m_user.ShowError(FormatSimBridgeString(IDS_SIM_WORKSPACE_MISSING, full));
        // No question is asked, as the file was just found missing and only the entry is left to
        // drop. Later entries move up by one, so a line number held by the caller no longer fits.
        RemoveLine(line, false);
        return false;
    }
    m_resultMode = Mode::Open;
    m_relativeName = m_workspaces[std::size_t(line)];
    m_fullPath = full;
    return true;
}
