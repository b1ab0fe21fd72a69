#pragma once
// How a path handed to the IDE is opened (CDravonixApp::OpenDocumentFile), toolkit-free: a project file
// (after unpacking an archived project ".rsm" or a source package ".tsc"), a framework window path
// ("$$QeFrameworkWindow:<name>,<argument>"), a refused ".pcn", or a plain file / pseudo document path left to
// the document templates. The GUI implements the host (dialogs, the main frame, the templates).
#include <memory>
#include <optional>
#include <string>

class CPrjManager;

class IDocumentOpenHost {
public:
    virtual ~IDocumentOpenHost() = default;
    // CMainFrame::CloseProject with asking; false when refused.
    virtual bool CloseProject() = 0;
    // CMainFrame::OpenProject; false on failure.
    virtual bool OpenProject(const std::wstring& path) = 0;
    virtual bool IsBatchDownload() const = 0;
    virtual void ShowWelcomePage() = 0;
    // The main project manager's working folder (current directory when the path has none).
    virtual std::wstring GetWorkingFolder() const = 0;
    // The password dialog CDlgPwd in entry mode; nullopt on Cancel.
    virtual std::optional<std::wstring> AskPassword() = 0;
    // The folder chooser (string 139 as its text); nullopt on Cancel.
    virtual std::optional<std::wstring> ChooseFolder(const std::wstring& prompt) = 0;
    // A message box (prj::MB_* flags), answering prj::ID*.
    virtual int MessageBox(const std::wstring& text, unsigned flags) = 0;
    // The main project manager's import-source connection string becomes the frame's pending connection.
    virtual std::wstring GetImportSourceConnString() const = 0;
    virtual void SetPendingConnection(const std::wstring& connection) = 0;
    // The templates' own opening (plain files, pseudo document paths); a document or null.
    virtual void* OpenWithTemplates(const std::wstring& path) = 0;
    // The extension manager's create-window; the framework document on success, else null.
    virtual void* CreateFrameworkWindow(const std::wstring& name, const std::wstring& argument) = 0;
    // The program folder of the private project manager.
    virtual std::wstring GetProgramFolder() const = 0;
};

enum class OpenResultKind {
    Failed,           // null
    ProjectMarker,    // a project was opened, or the close of the current one was refused
    Document,         // a template's document
    FrameworkDocument // the framework document after a framework window was created
};
struct OpenResult {
    OpenResultKind kind = OpenResultKind::Failed;
    void* document = nullptr;
    std::wstring projectPath; // the project opened (after unpacking: the unpacked project)
};

// The text the unpack asks before it replaces a project of the same name (our own string 40001).
inline constexpr unsigned kStrReplaceUnpackedProject = 40001;

class CDocumentOpener {
public:
    explicit CDocumentOpener(IDocumentOpenHost& host) : m_host(host) {}
    OpenResult Open(const std::wstring& path);
    // Unpacks an archived project or source package into a folder the user chooses; the new project path, or
    // nullopt after the failure was shown (or the user cancelled or refused to replace a project).
    std::optional<std::wstring> Unpack(const std::wstring& archive, bool sourcePackage);

private:
    OpenResult OpenProjectFile(const std::wstring& path);
    IDocumentOpenHost& m_host;
};

// Classifies a path as the opening sees it.
enum class PathKind { ProjectFile, ArchivedProject, SourcePackage, Resources, FrameworkWindow, Other };
PathKind ClassifyDocumentPath(const std::wstring& path);
