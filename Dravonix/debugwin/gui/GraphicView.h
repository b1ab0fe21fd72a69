#pragma once
// The oscilloscopes.
//  - CGraphicView: the IDE-sampled oscilloscope's view over the graph control (CQeGraphNControl). Each variable
//    is an item of the frame's watch manager; after every watch cycle the watch thread's callback appends each
//    item's value to its track between the control's LockTimer and UnlockTimer.
//  - CAsyncGraphBar: the docking pane "Oscilloscope": its toolbar over the view.
//  - CGraphicRealView: the graphic trigger's view: the target samples the variables at one code position into
//    buffers of the patch; a polling task (CBckGndRealGraph) follows the sample index, and when the patch took
//    every sample the view reads the buffers in blocks and hands them to the control.
//  - CGraphRealDebWnd: the graphic trigger's floating window (CToolWnd) with its toolbar and state box.
// The rules are Dravonix/debugwin/core/GraphRules.h.
#include <atomic>
#include <memory>
#include <set>
#include <string>

#include <wx/dialog.h>
#include <wx/panel.h>
#include <wx/utils.h>
#include <wx/timer.h>

#include "Dravonix/debugwin/core/GraphRules.h"
#include "Dravonix/debugwin/gui/TriggerWnd.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "QeBase/WndTask.h"
#include "QeDrawing/gui/GraphNControl.h"

class CPrjManager;
class CWatchManager;
class CGraphRealDebug;
class wxToolBar;
namespace qe {
class WindowMessageTarget;
}

namespace graphcmd {
enum : int {
    kStartTrace = 32908,
    kProperties = 32907,
    kRestart = 32871,
    kPause = 32810,
    kStop = 32857,
    kSplit = 32906,
    kShowSamples = 32851,
    kPrint = 32909,
    kMeasure = 32913,
    kZoomIn = 32911,
    kZoomOut = 32912,
    kZoomAll = 32888,
    kVZoomIn = 32901,
    kVZoomOut = 32902,
    kVZoomAll = 32893,
    kSave = 32914,
    kArrange = 32915,
    kOpen = 32916,
};
inline constexpr unsigned WM_APP_TRACKSCHANGED = 0x800E;
inline constexpr unsigned PRJ_EVENT_MESSAGE = 0x8020;
} // namespace graphcmd

class CGraphicView : public wxPanel, public CQeGraphNEventIntf, public IFrameMessageWindow {
public:
    CGraphicView(wxWindow* parent, wxWindowID id, CWatchManager* watch, bool targetSampled = false);
    ~CGraphicView() override;

    void SetPrjManager(CPrjManager* manager) { m_prj = manager; }
    void SetWatchManager(CWatchManager* watch);
    CQeGraphNControl& Graph() { return *m_graph; }
    bool HasTracks() const { return m_graph->GetTracksNo() > 0; }
    scope::CAcquisitionFlags& Flags() { return m_flags; }
    double AveragePeriod() const { return m_period.Average(); }
    // Tests replace the clock of the period filter.
    void SetPeriodClock(scope::CPeriodFilter::Clock clock) { m_period = scope::CPeriodFilter(std::move(clock)); }
    const std::wstring& Scope() const { return m_scope; }
    // The answer the yes/no questions get without a dialog (tests); 0 asks the user.
    static void SetAnswerForTest(int answer) { s_answer = answer; }

    // The name is the variable to add; the scope was set by the frame.
    void SetName(const std::wstring& name) { m_name = scope::Trim(name); }
    virtual void AddWatchedTrack();
    virtual void UpdateScaleTexts();
    virtual void ReattachTracks();
    virtual void ShowSettings();
    void RestartAcquisition();
    void Pause();
    void Stop();
    void ToggleMeasureBars();
    void SaveToFile();
    // Saves without asking (the save dialog's work).
    bool SaveTo(const std::wstring& path);
    void Arrange();
    // One watch cycle (the callback of the watch thread).
    void OnWatchCycle();
    // The user zoomed the selected track vertically: it keeps that scale from now on.
    void OnTrackScaledByUser();

    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

    // CQeGraphNEventIntf
    void OnNameDropped(const std::wstring& name) override;
    void OnKeyDown(int virtualKey) override;
    void OnScaleChanged() override { UpdateScaleTexts(); }
    void OnMeasureChanged() override { UpdateScaleTexts(); }

protected:
    virtual void OnPrjEvent(unsigned event);
    virtual void RemoveSelectedTrack();
    bool AskProceed();
    qe::MessageTarget* Target() const;
    bool CanAcquire() const;
    // Fits the track vertically to its values while the user has not scaled it (store lock held).
    void FollowValue(CTrack& track, double value);

    CQeGraphNControl* m_graph = nullptr;
    scope::CAcquisitionFlags m_flags;
    std::wstring m_name;
    std::wstring m_scope;
    scope::CPeriodFilter m_period;
    CPrjManager* m_prj = nullptr;
    CWatchManager* m_watch = nullptr;
    bool m_adding = false;
    bool m_targetSampled;
    bool m_checkStatus = true;
    bool m_callbackSet = false;
    std::unique_ptr<qe::WindowMessageTarget> m_target;
    wxTimer m_addTimer;
    std::set<const CTrack*> m_fitted, m_userScaled;
    static int s_answer;
};

// The oscilloscope pane: toolbar 881 without its first button over the view.
class CAsyncGraphBar : public wxPanel, public IFrameMessageWindow {
public:
    explicit CAsyncGraphBar(wxWindow* parent);
    void SetPrjManager(CPrjManager* manager) { m_view->SetPrjManager(manager); }
    void SetWatchManager(CWatchManager* watch) { m_view->SetWatchManager(watch); }
    CGraphicView* View() const { return m_view; }
    wxToolBar* ToolBar() const { return m_toolbar; }
    std::intptr_t OnFrameMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override;

private:
    void BindCommands();
    CGraphicView* m_view = nullptr;
    wxToolBar* m_toolbar = nullptr;
};

// The polling task of the graphic trigger: every 50 ms reads the sample index under the communication lock
// and notifies the view (WM_USER) until the index reaches the sample count or the task is stopped.
class CBckGndRealGraph : public CWndTask {
public:
    CBckGndRealGraph(CPrjManager* manager, std::uint32_t indexAddress, std::uint32_t samples,
                     std::uint32_t indexAddress2);
    ~CBckGndRealGraph() override;
    void RunTask() override;
    void RequestStop() { m_stop.store(true); }
    bool IsDone() const { return m_done.load(); }
    std::uint16_t LastIndex() const { return m_lastIndex.load(); }
    static void SetPollMs(int ms) { s_pollMs = ms; }

private:
    CPrjManager* m_prj;
    std::uint32_t m_indexAddress;
    std::uint32_t m_samples;
    std::uint32_t m_indexAddress2;
    std::atomic<std::uint16_t> m_lastIndex{0xFFFF};
    std::atomic<bool> m_complete{false}, m_stop{false}, m_done{false};
    static int s_pollMs;
};

class CDlgWait;

class CGraphicRealView : public CGraphicView, private scope::CTraceOps {
public:
    CGraphicRealView(wxWindow* parent, wxWindowID id, CWatchManager* watch);
    ~CGraphicRealView() override;
    void SetTrigger(CGraphRealDebug* trigger) { m_trigger = trigger; }
    CGraphRealDebug* GetTrigger() const { return m_trigger; }
    void SetFrame(class CGraphRealDebWnd* frame) { m_frame = frame; }
    scope::CTraceReadOut& ReadOut() { return m_readOut; }
    bool IsArmed() const { return m_readOut.IsArmed(); }
    // Tests: the settings dialog after the first variable is not opened.
    static void SetNoFirstSettings(bool on) { s_noFirstSettings = on; }

    void AddWatchedTrack() override;
    void UpdateScaleTexts() override;
    void ShowSettings() override;
    bool StartAcquisition();
    void StopAcquisition();
    void UpdateBufferAddresses();
    void OnPollNotify(std::uintptr_t wParam);
    void ReleaseTrigger();
    // False (and the trigger forgotten) when the project manager no longer holds the view's trigger.
    bool CheckTrigger();

protected:
    void RemoveSelectedTrack() override;
    void OnPrjEvent(unsigned event) override;

private:
    void AfterVariableAdded();
    void StartPollingTask();
    void DeleteTaskNow();
    void PostToFrame(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam);
    // CTraceOps
    bool HasComm() override;
    std::uint32_t MaxPacketSize() override;
    void Lock() override;
    void Unlock() override;
    bool ReadBlock(std::uint32_t address, std::uint8_t* buffer, int elements) override;
    double Convert(int type, const std::uint8_t* bytes) override;
    std::uint32_t MaxSamples() override;
    void UninstallPatch() override;
    void ResetPatch() override;
    void PostState(int state, std::uint32_t counter) override;
    void ShowWait(bool show) override;
    void ShowReadError() override;
    void InternalError(const wchar_t* what) override;
    void ResetGraph() override;
    void SetDimBuffer(int samples) override;
    void AddSamples(CTrack* track, int count, const double* values, const double* abscissas) override;
    void ArrangeAll() override { Arrange(); }
    void DeleteTask() override { DeleteTaskNow(); }

    CGraphRealDebug* m_trigger = nullptr;
    CGraphRealDebWnd* m_frame = nullptr;
    bool m_firstAdd = true;
    std::unique_ptr<CBckGndRealGraph> m_task;
    std::uint32_t m_indexAddress = 0xFFFFFFFF;
    scope::CTraceReadOut m_readOut{*this};
    std::unique_ptr<CDlgWait> m_wait;
    std::unique_ptr<wxBusyCursor> m_busyCursor;
    static bool s_noFirstSettings;
};

// The graphic trigger's window: toolbar 881 with the state box over the view.
class CGraphRealDebWnd : public CToolWnd {
public:
    CGraphRealDebWnd(wxWindow* parent, CPrjManager* manager, CWatchManager* watch, CGraphRealDebug* trigger,
                     const std::wstring& scope);
    ~CGraphRealDebWnd() override;
    CGraphicRealView* View() const { return m_realView; }
    CTriggerState* State() const { return m_state; }
    wxToolBar* ToolBar() const { return m_toolbar; }
    CGraphRealDebug* GetTrigger() const { return m_trigger; }
    // The window of the project's graphic trigger under the main frame: the existing one when it serves the
    // trigger (shown again), else a new one (an old window of a removed trigger goes). Null without trigger.
    static CGraphRealDebWnd* ShowFor(wxWindow* frame, CPrjManager* manager, CWatchManager* watch,
                                     CGraphRealDebug* trigger, const std::wstring& scope);
    static CGraphRealDebWnd* Find(wxWindow* frame);
    void OnStartTrigger();
    // The trigger goes: the window forgets it.
    void ReleaseTrigger();
    void OnTriggerMessage(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam);

private:
    void BindCommands();
    CPrjManager* m_prj;
    CGraphRealDebug* m_trigger;
    std::wstring m_scope;
    wxToolBar* m_toolbar = nullptr;
    CTriggerState* m_state = nullptr;
    CGraphicRealView* m_realView = nullptr;
};

// "Reading trace data": a small modeless window while the view reads the samples.
class CDlgWait : public wxDialog {
public:
    CDlgWait(wxWindow* owner, const wxString& text);
};
