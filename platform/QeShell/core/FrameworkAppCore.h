#pragma once
// The headless base of the framework application: the start parameters, the folders, the profile name, the
// exit code, the framework document, the extension manager, the application's slots (virtual operations
// the program overrides) and the framework's automation object. The toolkit half derives from it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "QeShell/core/ExtensionHost.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeShell/core/FrameworkDoc.h"
#include "os/Dispatch.h"
#include "os/Guid.h"

class CHelpMng;

namespace qe::shell {
// The prefix of a framework window's document path: "$$QeFrameworkWindow:<name>,<argument>".
inline constexpr std::wstring_view kFrameworkWindowPrefix = L"$$QeFrameworkWindow:";
// Splits a framework window path at its first comma; false without the prefix (case-sensitive) or comma.
bool ParseFrameworkWindowPath(std::wstring_view path, std::wstring& name, std::wstring& argument);

// The parameters the program hands over before start (their meaning is described in README.md).
struct FrameworkParameters {
    std::int32_t version = 152;              // framework interface version the program was built for
    std::wstring applicationName;            // profile and window title
    std::wstring startPage = L"Welcome.pct"; // page shown when no project is open
    std::int32_t documentMode = 8;           // 8: several projects' documents; 0: single project
    std::function<std::unique_ptr<CFrameworkDoc>()> documentFactory;
    std::function<void*()> frameFactory;                              // the toolkit half's main frame
    std::wstring comObjectNameFormat = L"Dravonix.QeCOMInterface:%i"; // %i: the process id
    bool showSplash = true;
    bool restoreWorkspace = true;
    std::int32_t maxRecentFiles = 256; // capacity of the recent-file list kept by the framework
    // The main frame loads the extension list (kExtensionListFile) before its creation ends: the program sets it,
    // tests that build frames of their own leave it off.
    bool loadExtensionList = false;
};

class CQeFrameworkAppCore {
public:
    CQeFrameworkAppCore();
    virtual ~CQeFrameworkAppCore();

    void SetParameters(FrameworkParameters parameters);
    const FrameworkParameters& Parameters() const { return m_parameters; }
    // The name the automation object is published under (the format with this process's id).
    std::wstring ComObjectName() const;

    // Both end in "/". The installation folder defaults to the program folder's parent.
    const std::wstring& GetInstallFolder() const { return m_installFolder; }
    virtual std::wstring GetProgramFolder() const { return m_programFolder; }
    void SetFolders(std::wstring installFolder, std::wstring programFolder);
    virtual std::wstring GetCatalogFolder() const { return m_catalogFolder; }
    void SetCatalogFolder(std::wstring folder) { m_catalogFolder = std::move(folder); }
    std::wstring GetProjectPath() const { return m_projectPath; }
    void SetProjectPath(std::wstring path) { m_projectPath = std::move(path); }

    // Sets the profile's application name, keeps the exit code and publishes the automation object in the
    // running-object table under ComObjectName() (a table that cannot be reached is traced, not fatal);
    // ExitInstance revokes it, terminates the extensions and answers the code.
    virtual bool InitInstance(int exitCode = 0);
    virtual int ExitInstance();
    // Whether the automation object is in the running-object table now.
    bool IsComInterfaceRegistered() const { return m_rotCookie != 0; }

    CFrameworkDoc* GetFrameworkDocBase() const { return m_doc.get(); }
    template <class T> T* GetFrameworkDoc() const { return dynamic_cast<T*>(m_doc.get()); }
    // Opens the project's resources element as the framework document (through the document factory).
    CFrameworkDoc* OpenFrameworkDoc(pugi::xml_node resources, const std::wstring& projectPath);
    // Calls OnClose of the extensions and drops the document.
    void CloseFrameworkDoc();
    CExtensionMng& GetExtensionMng() { return *m_extensions; }

    // The GUI side the host's AddDocTemplate, RegisterFrame and AddToolBar reach (may be null).
    void SetShellGui(IShellGui* gui) { m_gui = gui; }
    IShellGui* GetShellGui() const { return m_gui; }
    void SetHelp(CHelpMng* help) { m_help = help; }
    CHelpMng* GetHelp() const { return m_help; }

    // The main window's handler: the manager's own messages, then the frame's messages
    // (kFirstFrameMessage ... kLastFrameMessage: the registered frame's answer, 0 without a frame). False
    // for every other message.
    bool HandleMainWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The application's slots, in this order.
    virtual bool OpenDocumentFile(const std::wstring& path);
    virtual void AddToRecentFileList(const std::wstring& path);
    virtual int MessageBox(const std::wstring& text, const std::wstring& caption, std::uint32_t type);
    virtual void RegisterApplicationRestart() {}
    virtual void UnregisterApplicationRestart() {}
    virtual std::wstring GetFrameworkDocTitle() const;
    // 0 keeps the element.
    virtual int OnTemplateLoadError(pugi::xml_node element, const std::wstring& templateId);
    virtual HRESULT CreateAutomationObject(const std::wstring& progId, const Guid& iid, void** out);
    virtual std::uint32_t TrackPopupMenuEx(void* menu, std::uint32_t flags, int x, int y, void* owner);
    virtual void SetWorkspaceStatusText(const std::wstring& text) { m_statusText = text; }
    virtual std::wstring GetWorkspaceStatusText() const { return m_statusText; }
    virtual void CloseAllWindows();
    // Every open document's path, then the framework windows' paths.
    virtual std::vector<std::wstring> GetOpenDocumentPaths() const;
    virtual bool IsDocumentPathOpen(const std::wstring& path) const;
    virtual int FrameworkMessageBox(const std::wstring& text, std::uint32_t type);
    virtual void ShowSplash(bool show) { m_splashShown = show; }
    bool m_suppressSaveQuestion = false; // no "save changes?" when closing
    bool m_suppressProjectSave = false;  // the framework document is not saved with the project

    // Events from extensions reach the application first; a negative answer vetoes.
    virtual std::int32_t OnExtensionEvent(std::wstring_view event, const Variant& argument);
    // The documents the toolkit half has open (their paths); the headless base has none.
    virtual std::vector<std::wstring> GetDocumentPaths() const { return {}; }

    // The framework's automation object over the extension manager: GetValue, SetValue, FireMessage,
    // CallFunction.
    RefPtr<IDispatch> GetComInterface();

private:
    void RevokeComInterface();

    FrameworkParameters m_parameters;
    std::wstring m_installFolder;
    std::wstring m_programFolder;
    std::wstring m_catalogFolder;
    std::wstring m_projectPath;
    std::wstring m_statusText;
    std::unique_ptr<CFrameworkDoc> m_doc;
    std::unique_ptr<CExtensionMng> m_extensions;
    IShellGui* m_gui = nullptr;
    CHelpMng* m_help = nullptr;
    RefPtr<IDispatch> m_comInterface;
    std::uint32_t m_rotCookie = 0;
    int m_exitCode = 0;
    bool m_splashShown = false;
};
} // namespace qe::shell
