#pragma once
// The main frame's project life without windows: closing the project (with the save question and the external
// projects' save pairs the framework's extension manager keeps), saving a modified project, opening a project file, the frame title and the paths of
// New project and Save As. The frame implements IProjectHost with the project manager and its windows.
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qe::shell {
class CExtensionMng;
}

namespace prjcmd {

inline constexpr int IDYES = 6, IDNO = 7, IDCANCEL = 2;
inline constexpr unsigned kYesNoCancel = 0x3, kIconQuestion = 0x20, kIconError = 0x10;
inline constexpr unsigned kStrCreateFailed = 1513, kStrSaveQuestion = 1514, kStrSaveFailed = 1515,
                          kStrAppTitle = 117, kStrNoName = 1743, kStrReadOnly = 1744;

class IProjectHost {
public:
    virtual ~IProjectHost() = default;
    virtual bool HasPrjManager() const = 0;
    virtual bool IsProjectOpen() const = 0;
    // CPrjManager::IsModified or its settings-changed flag.
    virtual bool IsPrjManagerModified() const = 0;
    // The frame's any-document-modified flag.
    virtual bool AnyDocumentModified() const = 0;
    // "No": the project's modified flag and its settings-changed flag cleared.
    virtual void ClearModifiedFlags() = 0;
    // Every open document written back into the project.
    virtual void SaveAllDocuments() = 0;
    // CMainFrame::SaveProject: writes the project; on failure it has shown "Failed to save project" once.
    virtual bool SaveProject(bool addToRecentFiles) = 0;
    virtual int MessageBox(unsigned stringId, unsigned flags) = 0;
    virtual void InternalFault(int line) = 0;

    // Closing.
    virtual bool DownloadBeforeDisconnection() = 0;
    virtual bool IsBatchDownload() const = 0;
    virtual bool IsChangeTargetPending() const = 0;
    // Simulation off, every MDI window and document closed, triggers and breakpoints removed.
    virtual void CloseWindowsAndDebugPoints() = 0;
    virtual bool IsReadOnly() const = 0; // CPrjManager::IsReadOnly (also in debug mode)
    virtual bool HasWorkspaceStatus() const = 0;
    virtual void SaveWorkspaceStatus() = 0; // "<base name>.wkpx"
    virtual void DropWorkspaceStatus() = 0;
    // The output pane's project variables, the find dialog.
    virtual void DropProjectHelpers() = 0;
    virtual bool ClosePrjManager(bool save) = 0;
    // The project-specific layout is left for the default one.
    virtual void RestoreDefaultLayout() = 0;

    // Opening.
    virtual bool OpenPrjManager(const std::wstring& path) = 0;
    // Recent files, last project folder and "LastPrjDir".
    virtual void AfterOpen(const std::wstring& path) = 0;
};


class CProjectCommands {
public:
    explicit CProjectCommands(IProjectHost& host) : m_host(host) {}

    // IsPrjModified: a project is open and it or a document is modified.
    bool IsPrjModified() const;
    // IDYES, IDNO or IDCANCEL. A failed write answers IDCANCEL: whoever asked (close, import, generation)
    // stops, and the message was shown once by SaveProject. So does a failed save of an external project (its
    // extension shows why): closing would lose its changes.
    int SaveModifiedProject(bool ask);
    // False when the user cancelled, the download before disconnection was refused, the save failed or the
    // project manager refused; true also without a project.
    bool CloseProject(bool ask);
    // Closes the open project (asking), then opens the path; false when the close was refused or Open failed.
    bool OpenProject(const std::wstring& path);
    // Save project: ignored while a Save As writes the documents.
    void OnSaveProject();
    bool IsSaving() const { return m_savingAs || m_saving; }
    bool IsSavingAs() const { return m_savingAs; }
    void SetSavingAs(bool on) { m_savingAs = on; }

    // The extensions' save pairs (an extension's own project saved with this one): the manager keeps them until
    // their extension ends, across project closes and opens. None set: there are none.
    void SetExtensions(qe::shell::CExtensionMng* extensions) { m_extensions = extensions; }
    bool AnyExternalNeedsSave() const;

private:
    IProjectHost& m_host;
    qe::shell::CExtensionMng* m_extensions = nullptr;
    bool m_saving = false;
    bool m_savingAs = false;
};

// The frame's title: "<project part> - <application title>" (string 117, the application's name); the project part is "No name" (noName), the
// name with "READ ONLY" as "%s(%s)" for a read-only project, else the name.
std::wstring ProjectTitle(const std::wstring& appTitle, const std::wstring& projectName, bool readOnly, bool noName);

// Save As: base directory, a separator unless it ends with one, the name, a separator, the name and the
// extension (".plcprj").
std::wstring SaveAsPathName(const std::wstring& baseDirectory, const std::wstring& name, const std::wstring& ext);
// The folder offered by New project and Save As: "Lastdir", else the documents folder when it exists, else
// the home folder.
std::wstring InitialProjectFolder(const std::wstring& lastDir, const std::wstring& documents,
                                  const std::wstring& home);
// Makes the new folder of a Save As; false when it exists already or cannot be made (nothing happens then).
bool CreateSaveAsFolder(const std::wstring& folder);

} // namespace prjcmd
