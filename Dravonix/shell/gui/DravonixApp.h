#pragma once
// CDravonixApp: the IDE's application object on the framework application. InitInstance runs the start-up:
// customisation strings, the command line (CDravonixCommandLine), the document templates, registration
// ("/RegServer", "/UnregServer": the file types and the type library in the registry hive, then the process
// ends), the catalogue, a batch project creation (BATCHNEWPRJ: no window, exit code 0 or 1), the main frame and
// the command line's actions. OpenDocumentFile opens what a path names (CDocumentOpener: project, archive,
// package, framework window, plain file, pseudo path).
#include <memory>
#include <string>

#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/gui/AutomationServer.h"
#include "Dravonix/shell/core/DocumentOpener.h"
#include "Dravonix/shell/core/DravonixCommandLine.h"
#include "QeShell/gui/FrameworkApp.h"

class CMainFrame;
class CHelpMng;

class CDravonixApp : public qe::shell::CQeFrameworkApp, private IDocumentOpenHost {
public:
    CDravonixApp();
    ~CDravonixApp() override;
    static CDravonixApp* Get();

    bool InitInstance(int exitCode = 0) override;
    int ExitInstance() override;

    // Creates and shows the main frame; false when one exists or it could not be made. withStartPage: the start
    // page opens in the frame before it shows (ShowWelcomePage).
    bool CreateMainFrame(bool topMost, bool withStartPage = false);
    CMainFrame* GetFrame() const { return m_frame; }
    CPrsDefFile& GetCatalogue() { return m_catalogue; }
    const CDravonixCommandLine& GetCommandLine() const { return m_commandLine; }

    std::wstring GetProgramFolder() const override;

    // The framework slots.
    bool OpenDocumentFile(const std::wstring& path) override;
    void AddToRecentFileList(const std::wstring& path) override;
    std::wstring GetFrameworkDocTitle() const override;
    // Message boxes of the framework and the application: system-modal while the IDE runs top-most.
    int MessageBox(const std::wstring& text, const std::wstring& caption, std::uint32_t type) override;
    int FrameworkMessageBox(const std::wstring& text, std::uint32_t type) override;
    // A device template the catalogue cannot give: Yes keeps the element (0), No leaves it to the framework.
    int OnTemplateLoadError(pugi::xml_node element, const std::wstring& templateId) override;
    void CloseAllWindows() override;
    void SetWorkspaceStatusText(const std::wstring& text) override;
    std::wstring GetWorkspaceStatusText() const override;

    // The start page, unless NOWELCOMESCREEN, a missing "Welcome.pct" or a project's framework document.
    void ShowWelcomePage();
    // Registration of the file types ("Ix-Vento.Document") and the type library in the registry hive.
    static bool RegisterFileTypes(const std::wstring& programPath);
    static bool UnregisterFileTypes();

    // Commands of the application.
    void OnAppAbout();
    void OnFileOpen();
    void OnFileNew();

private:
    // IDocumentOpenHost
    bool CloseProject() override;
    bool OpenProject(const std::wstring& path) override;
    bool IsBatchDownload() const override;
    std::wstring GetWorkingFolder() const override;
    std::optional<std::wstring> AskPassword() override;
    std::optional<std::wstring> ChooseFolder(const std::wstring& prompt) override;
    int MessageBox(const std::wstring& text, unsigned flags) override;
    std::wstring GetImportSourceConnString() const override;
    void SetPendingConnection(const std::wstring& connection) override;
    void* OpenWithTemplates(const std::wstring& path) override;
    void* CreateFrameworkWindow(const std::wstring& name, const std::wstring& argument) override;

    // The command line's plan once the frame is up; the start page unless it opened with the frame.
    void RunCommandLinePlan(const CommandLinePlan& plan, bool startPageShown);
    void BindAppCommands();
    // The help manager over the program folder's "Docs" (the manual of string 137 and its "*.xml" items).
    void InitHelp();
    void OnFirstIdle(wxIdleEvent& event);
    bool StartAutomationServer();

    // The code the process ends with when a registration, batch creation or batch run decided it (-1: none).
    void SetProcessExitCode(int code) { m_processExitCode = code; }

    CPrsDefFile m_catalogue;
    std::unique_ptr<CHelpMng> m_help;
    // The dictionary of the chosen language (none chosen: nothing translates).
    std::unique_ptr<class CDictionaryMng> m_dictionary;
    std::unique_ptr<CAutomationServer> m_automationServer;
    int m_processExitCode = -1;
    CDravonixCommandLine m_commandLine;
    CMainFrame* m_frame = nullptr;
    bool m_automation = false;
    bool m_noWelcome = false;
};
