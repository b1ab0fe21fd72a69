#pragma once
// CRuntimeStatusBar: the docking pane "PLC run-time status". The monitor starts by itself while the pane shows
// on a connected target; a toolbar starts and stops the project manager's run-time monitor and resets the tasks'
// maximum times, and shows the application's status and error description; the table lists each task's
// readiness, period, time, count and maximum. The monitor's polling task notifies the pane once a second
// (0x401); the pane reads the figures on the UI thread. The rules are Dravonix/debugwin/core/RuntimeStatusRules.h.
#include <map>
#include <memory>
#include <string>

#include <wx/panel.h>
#include <wx/timer.h>

#include "Dravonix/debugwin/core/RuntimeStatusRules.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"

class CPrjManager;
class CRuntimeStatus;
class wxListCtrl;
class wxStaticText;
class wxToolBar;
namespace qe {
class WindowMessageTarget;
}

class CRuntimeStatusBar : public wxPanel, public IFrameMessageWindow {
public:
    enum Command : int { kStart = 33034, kStop = 33035, kResetMax = 33036 };
    static constexpr int kListId = 112;

    explicit CRuntimeStatusBar(wxWindow* parent);
    ~CRuntimeStatusBar() override;

    void SetPrjManager(CPrjManager* manager);
    CPrjManager* GetPrjManager() const { return m_prj; }
    // The frame's current debug context (kept for the frame's symbol commands).
    void SetContextText(const std::wstring& text) { m_context = text; }
    const std::wstring& GetContextText() const { return m_context; }

    void OnStartRuntimeMonitor();
    // The user's Stop: the monitor stays stopped until the pane is shown again or the target connected again.
    void OnStopRuntimeMonitor();
    // Starts the monitor without asking while the pane shows on a connected target (quietly: a refusal shows in
    // the status label).
    void StartByItself();
    void OnResetMaxCounter();
    // The monitor's notification: fills the table and the labels.
    void OnRuntimeStatus();
    void ShowPlcStatus(bool running, bool applicationOk, std::uint16_t code);
    void RebuildRows();
    bool IsRunning() const { return m_state.IsRunning(); }

    bool StartEnabled() const;
    bool StopEnabled() const { return m_state.IsRunning(); }
    bool ResetEnabled() const;

    wxListCtrl* List() const { return m_list; }
    wxToolBar* ToolBar() const { return m_toolbar; }
    wxString StatusText() const;
    wxString DescriptionText() const;
    wxString Cell(int row, int column) const;

    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    CRuntimeStatus* Monitor() const;
    void Started(CRuntimeStatus& monitor);
    void StopMonitor();
    void AdjustColumns();
    void EmptyColumns();
    void FitLabels();
    void BuildToolBar(bool dark);
    void Unregister();

    wxListCtrl* m_list = nullptr;
    wxToolBar* m_toolbar = nullptr;
    wxStaticText* m_caption = nullptr;
    wxStaticText* m_description = nullptr;
    wxStaticText* m_status = nullptr;
    rtstatus::CMonitorState m_state;
    bool m_applicationRunning = false;
    std::map<long, std::uint16_t> m_rows; // list row -> task number
    CPrjManager* m_prj = nullptr;
    CRuntimeStatus* m_registered = nullptr;
    std::unique_ptr<qe::WindowMessageTarget> m_target;
    std::wstring m_context;
    wxTimer m_autoStart;
    bool m_wasShown = false;
};
