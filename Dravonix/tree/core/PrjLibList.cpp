/*
 * Keeps the rows of a project's library list in step with the workspace that stores the libraries.
 * Load fills the rows from the workspace; Add, Remove, UnLink and Relink then change the workspace
 * at once and the rows with it, so there is no later step that applies them. Add and Relink share
 * one path: read the file, hand its text to the workspace, copy it into the project folder where
 * needed, then record it with Take. Edits set m_changed, and removals are reported through
 * onLibraryRemoved.
 */
#include "Dravonix/tree/core/PrjLibList.h"

#include <filesystem>
#include <cwctype>
#include <system_error>

#include "QeBase/FileManager.h"
#include "QeBase/Path.h"
#include "os/Utf8.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/CustomOption.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcModule.h"
#include "os/NoCase.h"
#include "os/Profile.h"

namespace fs = std::filesystem;

namespace {
constexpr const wchar_t* kSettings = L"Settings";
constexpr const wchar_t* kLastLibDir = L"LastLibDir";

// Compares character by character after the length check, so spellings that differ in length never
// match, even where upper-casing might make them equal.
bool SameNoCase(const std::wstring& a, const std::wstring& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::towupper(a[i]) != std::towupper(b[i]))
            return false;
    return true;
}
} // namespace

// Rebuilds the rows from the workspace. An empty link marks a library that is not linked; without
// a manager the list stays empty.
void CPrjLibList::Load()
{
    m_rows.clear();
    if (!m_manager)
        return;
    CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
    for (int i = 0; i < workspace.GetNumLibs(); ++i) {
        const std::wstring name = workspace.GetLibraryFileName(i);
        m_rows.push_back({name, workspace.IsLibraryFileLinked(i) ? name : std::wstring()});
    }
}

std::wstring CPrjLibList::LinkCell(std::size_t row) const
{
    if (row >= m_rows.size() || m_rows[row].link.empty() || !m_manager)
        return {};
    return CPath(m_rows[row].link).BasedPath(m_manager->GetWorkspace().GetWorkingDir());
}

// Remove and relink accept any non-empty selection, but unlink needs exactly one row that shows a
// link. Selecting rows 0 and 2 therefore leaves unlink off even if both are linked.
CPrjLibList::Buttons CPrjLibList::ButtonsFor(const std::set<std::size_t>& selection) const
{
    Buttons buttons;
    buttons.remove = buttons.relink = !selection.empty();
    buttons.unlink = selection.size() == 1 && *selection.begin() < m_rows.size() && !LinkCell(*selection.begin()).empty();
    return buttons;
}

std::wstring CPrjLibList::DefaultExt() const
{
    if (m_manager && m_manager->GetWorkspace().IsCustomFilePrj())
        return CCustomOption::GetCustomLibExt();
    return CCustomOption::GetLibFileExt();
}

std::wstring CPrjLibList::Filter() const
{
    std::wstring ext, filter;
    // The call fills both strings; the extension is dropped here because DefaultExt supplies it.
    if (m_manager)
        m_manager->GetWorkspace().GetDlgFilter(ext, filter, 2);
    return filter;
}

// Add writes this value after each file it accepts, so the last accepted file decides the folder.
std::wstring CPrjLibList::LastFolder() const
{
    return m_profile.GetString(kSettings, kLastLibDir, L"");
}

// The extension alone selects the custom loader here, whatever kind of project is open; Add also
// asks for a custom-file project.
bool CPrjLibList::ReadLibrary(const std::wstring& file, std::wstring& text) const
{
    const CPath path(file);
    const std::wstring customExt = CCustomOption::GetCustomLibExt();
    if (!customExt.empty() && SameNoCase(path.Ext(), customExt))
        return CCustomOption::LoadCustomFile(file, text, fileType(1));
    return CFileManager::ReadFullFile(file, text);
}

// Does nothing unless the project consists of multiple files. The manager is used unchecked, so
// callers test it first. A failed copy is reported but not returned, and the caller still records
// the library.
void CPrjLibList::CopyIntoProject(const std::wstring& file) const
{
    CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
    if (!workspace.IsMultipleFilePrj())
        return;
    const fs::path source = fs::path(qe::Utf8FromWide(file));
    const fs::path target = fs::path(qe::Utf8FromWide(workspace.GetWorkingDir())) / source.filename();
    std::error_code error;
    // The file already in the project folder stays as it is: copying a file onto itself would empty it.
    if (fs::exists(target, error) && fs::equivalent(source, target, error))
        return;
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, error);
    if (error)
        QE_PROGRAM_ERROR_TEXT(L"DlgPrjLibList: the library cannot be copied into the project folder");
}

// Updates the row with exactly this name or appends one, so adding the same file again makes no
// second row. Needs a manager, like CopyIntoProject.
void CPrjLibList::Take(const std::wstring& file)
{
    const std::wstring name = CPath(file).PathName();
    const std::wstring link = CPath(file).BasedPath(m_manager->GetWorkspace().GetWorkingDir());
    bool found = false;
    for (Row& row : m_rows)
        if (row.name == name) {
            row.link = link;
            found = true;
        }
    if (!found)
        m_rows.push_back({name, link});
    m_changed = true;
}

int CPrjLibList::Add(const std::vector<std::wstring>& files)
{
    if (!m_manager) {
        QE_PROGRAM_ERROR_TEXT(L"DlgPrjLibList: no project manager");
        return 0;
    }
    CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
    int added = 0;
    for (const std::wstring& file : files) {
        std::wstring text;
        const CPath path(file);
        const std::wstring customExt = CCustomOption::GetCustomLibExt();
        if (workspace.IsCustomFilePrj() && SameNoCase(path.Ext(), customExt)) {
            // A custom file that fails to load ends the whole batch, while an unreadable ordinary
            // file is only passed over. Files accepted earlier stay and are counted.
            if (!CCustomOption::LoadCustomFile(file, text, fileType(1)))
                break;
        } else if (!CFileManager::ReadFullFile(file, text)) {
            continue;
        }
        const std::wstring relative = path.BasedPath(workspace.GetWorkingDir());
        // Copying, the row and the remembered folder wait for the workspace's consent, so a
        // refused file leaves none of them behind.
        if (!workspace.AddLibraryFile(relative, text, true, false, false))
            continue;
        CopyIntoProject(file);
        Take(file);
        m_profile.WriteString(kSettings, kLastLibDir, path.DrivePath());
        ++added;
    }
    return added;
}

void CPrjLibList::AnnounceRemoved(const std::wstring& name)
{
    if (!onLibraryRemoved || !m_manager)
        return;
    // The first module that matches, by full name or by file name in any case, is announced and
    // ends the search.
    for (const auto& module : m_manager->GetLibModules())
        if (module && (module->GetFileName() == name || SameNoCase(CPath(module->GetFileName()).FileName(),
                                                                    CPath(name).FileName()))) {
            onLibraryRemoved(module.get());
            return;
        }
}

void CPrjLibList::Remove(const std::set<std::size_t>& selection)
{
    if (!m_manager)
        return;
    // Names are gathered before anything is erased, because each erase shifts the later row
    // numbers. With rows 1 and 2 selected, erasing 1 would turn 2 into a different library.
    std::vector<std::wstring> names;
    for (std::size_t row : selection)
        if (row < m_rows.size())
            names.push_back(m_rows[row].name);
    for (const std::wstring& name : names) {
        m_manager->GetWorkspace().RemoveLibraryFileFromName(CPath(name).Name());
        AnnounceRemoved(name);
        for (auto it = m_rows.begin(); it != m_rows.end(); ++it)
            if (it->name == name) {
                m_rows.erase(it);
                // The erase invalidates the iterator, so the loop has to stop here.
                break;
            }
        m_changed = true;
    }
}

void CPrjLibList::RemoveAll()
{
    if (m_manager) {
        m_manager->GetWorkspace().RemoveAllLibraryFile();
        if (onLibraryRemoved)
            for (const auto& module : m_manager->GetLibModules())
                if (module)
                    onLibraryRemoved(module.get());
    }
    m_rows.clear();
    m_changed = true;
}

// Rows are kept and only lose their link, so the selected numbers stay valid throughout the loop,
// unlike in Remove.
void CPrjLibList::UnLink(const std::set<std::size_t>& selection)
{
    if (!m_manager)
        return;
    CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
    for (std::size_t row : selection) {
        if (row >= m_rows.size())
            continue;
        // The store's own entry of that library (same file name, any folder).
        for (int i = 0; i < workspace.GetNumLibs(); ++i) {
            const std::wstring stored = workspace.GetLibraryFileName(i);
            if (stored == m_rows[row].name || SameNoCase(CPath(stored).FileName(), CPath(m_rows[row].name).FileName())) {
                workspace.SetLibraryFileLinked(stored, false);
                break;
            }
        }
        m_rows[row].link.clear();
        m_changed = true;
    }
}

// Ignored means no manager, an empty name or a library the workspace doesn't hold; Corrupted means
// the file couldn't be read or the workspace refused it. In both cases the rows and m_changed stay
// as they were.
CPrjLibList::RelinkResult CPrjLibList::Relink(const std::wstring& file)
{
    if (!m_manager || file.empty())
        return Ignored;
    CWorkspaceFileSystem& workspace = m_manager->GetWorkspace();
    if (!workspace.ExistsLibrary(file))
        return Ignored;
    std::wstring text;
    if (!ReadLibrary(file, text))
        return Corrupted;
    const std::wstring relative = CPath(file).BasedPath(workspace.GetWorkingDir());
    if (!workspace.AddLibraryFile(relative, text, true, false, false))
        return Corrupted;
    CopyIntoProject(file);
    Take(file);
    return Relinked;
}
