/*
 * Runs the save, close and open sequences of a project through the IProjectHost callbacks, and
 * builds titles and paths for the frame. Opening first closes the current project, closing first
 * saves it, and a cancel or failed save at the inner step stops the outer ones before any window
 * is closed. The external projects of the extension manager are saved before the project itself.
 */
#include "Dravonix/shell/core/ProjectCommands.h"

#include <filesystem>
#include <system_error>

#include "Dravonix/shell/core/ShellStrings.h"
#include "QeShell/core/ExtensionMng.h"

namespace prjcmd {

bool CProjectCommands::IsPrjModified() const
{
    return m_host.HasPrjManager() && m_host.IsProjectOpen() &&
           (m_host.IsPrjManagerModified() || m_host.AnyDocumentModified());
}

bool CProjectCommands::AnyExternalNeedsSave() const
{
    return m_extensions && m_extensions->AnyExternalNeedsSave();
}

int CProjectCommands::SaveModifiedProject(bool ask)
{
    if (!m_host.HasPrjManager() || !m_host.IsProjectOpen()) {
        m_host.InternalFault(__LINE__);
        return IDCANCEL;
    }
    // Not const: saving the external projects below can change the answer.
    bool modified = IsPrjModified();
    const bool external = AnyExternalNeedsSave();
    if (ask) {
        if (!modified && !external)
            return IDYES;
        const int answer = m_host.MessageBox(kStrSaveQuestion, kYesNoCancel | kIconQuestion);
        // A negative answer from the box counts as a cancel, so nothing is discarded without a
        // clear "No".
        if (answer == IDCANCEL || answer < 0)
            return IDCANCEL;
        if (answer == IDNO) {
            m_host.ClearModifiedFlags();
            return IDNO;
        }
    }
    // Reached after "Yes" or with ask false; the latter saves without any question.
    if (external) {
        if (!m_extensions->SaveExternalProjects())
            return IDCANCEL;
        modified = IsPrjModified();
    }
    if (modified) {
        // IsSaving() reports true only while the documents are written back, not during
        // SaveProject.
        m_saving = true;
        m_host.SaveAllDocuments();
        m_saving = false;
        if (!m_host.SaveProject(true))
            return IDCANCEL;
    }
    return IDYES;
}

bool CProjectCommands::CloseProject(bool ask)
{
    if (!m_host.HasPrjManager() || !m_host.IsProjectOpen())
        return true;
    if (!m_host.DownloadBeforeDisconnection())
        return false;
    // A pending target change saves without the question, while a batch download skips saving here
    // altogether. IDNO lets the close go on, as only IDCANCEL stops it.
    if (ask && !m_host.IsBatchDownload() &&
        SaveModifiedProject(!m_host.IsChangeTargetPending()) == IDCANCEL)
        return false;
    m_host.CloseWindowsAndDebugPoints();
    if (m_host.HasWorkspaceStatus()) {
        // A read-only project drops its workspace status without writing it.
        if (!m_host.IsReadOnly())
            m_host.SaveWorkspaceStatus();
        m_host.DropWorkspaceStatus();
    }
    m_host.DropProjectHelpers();
    // From here a refusal can't undo anything: the windows are already closed, and the default
    // layout returns either way.
    const bool closed = m_host.ClosePrjManager(ask);
    m_host.RestoreDefaultLayout();
    return closed;
}

bool CProjectCommands::OpenProject(const std::wstring& path)
{
    if (!m_host.HasPrjManager())
        return false;
    if (m_host.IsProjectOpen() && !CloseProject(true))
        return false;
    if (!m_host.OpenPrjManager(path))
        return false;
    m_host.AfterOpen(path);
    return true;
}

void CProjectCommands::OnSaveProject()
{
    if (m_savingAs)
        return;
    // The result is unused, since a failed write has already shown its message.
    SaveModifiedProject(false);
}

std::wstring ProjectTitle(const std::wstring& appTitle, const std::wstring& projectName, bool readOnly, bool noName)
{
    std::wstring part;
    if (noName)
        part = LoadTranslatedString(kStrNoName);
    else if (readOnly)
        part = fmt::sprintf(L"%s(%s)", projectName, LoadTranslatedString(kStrReadOnly));
    else
        part = projectName;
    return fmt::sprintf(L"%s - %s", part, appTitle);
}

std::wstring SaveAsPathName(const std::wstring& baseDirectory, const std::wstring& name, const std::wstring& ext)
{
    std::wstring path = baseDirectory;
    // Both slash kinds count as a separator: "/work" and "/work/" with "Pump" and ".plcprj" both
    // give "/work/Pump/Pump.plcprj".
    if (path.empty() || (path.back() != L'/' && path.back() != L'\\'))
        path += L'/';
    return path + name + L'/' + name + ext;
}

std::wstring InitialProjectFolder(const std::wstring& lastDir, const std::wstring& documents,
                                  const std::wstring& home)
{
    if (!lastDir.empty())
        return lastDir;
    // The error_code overload keeps an unreadable path from throwing; it then falls through to
    // home.
    std::error_code error;
    if (!documents.empty() && std::filesystem::is_directory(documents, error))
        return documents;
    return home;
}

bool CreateSaveAsFolder(const std::wstring& folder)
{
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error))
        return false;
    // create_directory makes one level only, so a missing parent folder gives false.
    return std::filesystem::create_directory(folder, error) && !error;
}

} // namespace prjcmd
