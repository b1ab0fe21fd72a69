#pragma once
// The framework application on wxWidgets: wxApp and the headless CQeFrameworkAppCore in one object.
//
// OnInit runs InitInstance. When that answers false no window is shown and the process ends with the exit
// code InitInstance stored (RunFrameworkApp gives it back as main's result); otherwise the code OnExit /
// ExitInstance answer is the process's.
//
// The GUI defaults of the application's slots: message boxes (wx), popup menus through the main frame, the
// splash (the about box in splash mode; none in automation mode), closing every document window, and no-ops
// for the custom control site and the restart manager.
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/docview.h>

#include "QeShell/core/FrameworkAppCore.h"
#include "os/Guid.h"

namespace qe::shell {
class CFWMainFrame_MDI;

// Message box types and answers of the slots (the system's numbers).
inline constexpr std::uint32_t kMbOk = 0x0, kMbOkCancel = 0x1, kMbYesNoCancel = 0x3, kMbYesNo = 0x4;
inline constexpr std::uint32_t kMbIconError = 0x10, kMbIconQuestion = 0x20, kMbIconWarning = 0x30,
                               kMbIconInformation = 0x40, kMbSystemModal = 0x1000, kMbTopmost = 0x40000;
inline constexpr int kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7;

// The largest start page read.
inline constexpr std::uintmax_t kStartPageMaxBytes = 4u << 20;

class CQeFrameworkApp : public wxApp, public CQeFrameworkAppCore {
public:
    CQeFrameworkApp();
    ~CQeFrameworkApp() override;
    // The framework application of the process (the last one made), or null.
    static CQeFrameworkApp* Get();

    // The application's GUID (given to InitInstance); ours is only an identity kept for the automation object.
    void SetApplicationGuid(const Guid& guid) { m_guid = guid; }
    const Guid& GetApplicationGuid() const { return m_guid; }

    // Calls InitInstance; false ends the program without a window.
    bool OnInit() override;
    int OnExit() override;
    // The toolkit's checks: the system's command ids (32771, 57670 ...) lie above the range wx's menus check
    // for (0x7FFF, a limit of another platform's menus); that check is passed over, any other failed check is
    // written to standard error and the program goes on instead of stopping at a dialog.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override;
    // The code the process ends with.
    int GetExitCode() const { return m_exitCode; }
    void SetExitCode(int code) { m_exitCode = code; }

    // The document manager (made by OnInit; documents of every template).
    wxDocManager* GetDocManager() const { return m_docManager.get(); }
    CFWMainFrame_MDI* GetMainFrame() const { return m_mainFrame; }
    void SetMainFrame(CFWMainFrame_MDI* frame) { m_mainFrame = frame; }

    // Automation mode: no splash, no about box.
    void SetAutomationMode(bool automation) { m_automation = automation; }
    bool IsAutomationMode() const { return m_automation; }
    // The build text and web address of the about box and the splash.
    wxString m_buildText;
    wxString m_webAddress;

    // ---- slots (GUI defaults)
    bool OpenDocumentFile(const std::wstring& path) override;
    void AddToRecentFileList(const std::wstring& path) override;
    int MessageBox(const std::wstring& text, const std::wstring& caption, std::uint32_t type) override;
    std::uint32_t TrackPopupMenuEx(void* menu, std::uint32_t flags, int x, int y, void* owner) override;
    void CloseAllWindows() override;
    void ShowSplash(bool show) override;
    std::vector<std::wstring> GetDocumentPaths() const override;
    virtual void CreateCustomControlSite() {}

    // Shows the about box (normal mode, 3000 ms), framework resources selected around it.
    void ShowAbout();
    // The start page "Welcome.pct" of the installation folder as a framework window ("Start", 1); false when
    // the file is missing or not XML.
    bool ShowStartPage();

    // The framework help (57670) and F1: through the main frame.
    void OnFrameworkHelp(wxCommandEvent& event);

private:
    std::unique_ptr<wxDocManager> m_docManager;
    CFWMainFrame_MDI* m_mainFrame = nullptr;
    Guid m_guid{};
    int m_exitCode = 0;
    bool m_automation = false;
};

// Runs the application as main would: start wx, OnInit, the event loop, OnExit; answers the exit code (the one
// InitInstance stored when OnInit failed). Takes ownership of the app.
int RunFrameworkApp(CQeFrameworkApp* app, int argc, char** argv);
} // namespace qe::shell
