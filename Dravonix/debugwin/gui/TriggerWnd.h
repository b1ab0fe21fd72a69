#pragma once
// The window of one trigger: a floating tool frame (CToolWnd) holding the toolbar with Start/Stop, one-shot and
// the state box (CRealToolbar, CTriggerState), the condition pane (CRealCondWnd: condition, counter mode and
// count) and the trigger's watch list (CRealWatchListView), which shows the values the trigger captured at its
// last hit and follows its hit counter. The main frame makes one when the user sets a trigger; closing it only
// hides it; the trigger list and the debug windows list show it again; it goes when its trigger goes. The
// rules are Dravonix/debugwin/core/TriggerRules.h.
#include <memory>

#include <wx/control.h>
#include <wx/minifram.h>
#include <wx/panel.h>
#include <wx/timer.h>

#include "Dravonix/debugwin/core/TriggerRules.h"
#include "Dravonix/debugwin/gui/WatchListView.h"

class CPrjManager;
class CRealDebug;
class CRealDebWnd;
class wxAuiToolBar;
class wxRadioButton;
class wxSpinCtrl;
class wxStaticText;
class wxButton;

namespace trgmsg {
inline constexpr unsigned WM_APP_TRIGGERREFRESH = 0x8010;
inline constexpr unsigned WM_APP_TRIGGERSTATE = 0x8011;
inline constexpr unsigned WM_APP_TRIGGERTOTAL = 0x8012;
inline constexpr unsigned WM_APP_TRIGGERRESTART = 0x8013;
inline constexpr unsigned WM_APP_TRIGGERSTOP = 0x8014;
} // namespace trgmsg

// The state box: the hit counter on the left, the state ("Ready", "Triggered", "Stop", "Error", "Disabled") in a
// coloured sunken box of 70 pixels on the right, wider where the bold text of a state needs more.
class CTriggerState : public wxControl {
public:
    CTriggerState(wxWindow* parent, wxWindowID id);
    void SetState(int index, int counter);
    void SetTotal(int total);
    int GetStateIndex() const { return m_index; }
    int GetCounter() const { return m_counter; }
    wxString GetStateText() const;
    wxString GetCounterText() const;

private:
    void OnPaint(wxPaintEvent&);
    int m_index = 0;
    int m_counter = 0;
    int m_total = -1;
};

// The trigger window's toolbar: Start/Stop (32897), one-shot (32898) and the state box at its right end.
class CRealToolbar {
public:
    bool Create(wxWindow* parent);
    wxAuiToolBar* Bar() const { return m_bar; }
    CTriggerState* State() const { return m_state; }
    void SetTriggerState(int index, int counter);

private:
    wxAuiToolBar* m_bar = nullptr;
    CTriggerState* m_state = nullptr;
};

// The condition pane: the condition with its "..." button, the counter mode (None, For, After) and the count.
class CRealCondWnd : public wxPanel {
public:
    CRealCondWnd(wxWindow* parent, CRealDebWnd& owner, CRealDebug* trigger);
    // With true disables every control; with false enables them, the count only for "For" and "After".
    void EnableControls(bool disableAll);
    // The mode the trigger's counters say.
    void RefreshCounterMode();
    trigger::CounterMode Mode() const;
    wxString CountText() const;
    void SetMode(trigger::CounterMode mode);
    void SetCountText(const wxString& text);
    void OnEditCondition();
    wxString ConditionText() const;

private:
    void OnMode(trigger::CounterMode mode);
    CRealDebWnd& m_owner;
    CRealDebug* m_trigger;
    wxStaticText* m_condition = nullptr;
    wxButton* m_edit = nullptr;
    wxRadioButton* m_none = nullptr;
    wxRadioButton* m_for = nullptr;
    wxRadioButton* m_after = nullptr;
    wxSpinCtrl* m_count = nullptr;
    wxStaticText* m_events = nullptr;
};

// The trigger's watch list: items captured by the trigger, the "Value" column read-only, refreshed at the hits.
class CRealWatchListView : public CWatchListView, private trigger::CRealTimeOps {
public:
    CRealWatchListView(wxWindow* parent, wxWindowID id, CRealDebug* trigger, CPrjManager* manager,
                       CWatchManager* watch);
    ~CRealWatchListView() override;
    void SetStateWindow(CRealToolbar* toolbar) { m_toolbar = toolbar; }
    void SetOneShot(bool on) { m_refresh.SetOneShot(on); }
    // The trigger goes: the items are taken out of the watch manager and the list forgets the trigger.
    void ReleaseTrigger();
    // The watch thread reads the trigger's hit counter for this list, with or without captured variables.
    void CountHits();
    void AddAccumulator();
    bool IsAccumulatorInList() const;
    qe::LRESULT OnMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    trigger::CRealTimeRefresh& Refresh() { return m_refresh; }

private:
    bool CanRefresh() const override;
    std::uint32_t Counter() const override;
    bool ForActive() const override;
    bool ReadCountWord(std::uint32_t& value) override;
    bool IssueCommand(int command) override;
    bool ForceRead() override;
    void PostState(int state, std::uint32_t counter) override;
    void ReArm() override;
    void CopyValues() override;

    CWatchManager* m_watch;
    CRealToolbar* m_toolbar = nullptr;
    trigger::CRealTimeRefresh m_refresh{*this};
};

// The floating frame with exactly one view; closing only hides it.
class CToolWnd : public wxMiniFrame {
public:
    CToolWnd(wxWindow* parent, const wxString& title, const wxSize& size);
    void SetTrackLimits(int minWidth, int minHeight, int maxWidth, int maxHeight);
    wxWindow* GetView() const { return m_view; }

protected:
    wxWindow* m_view = nullptr;
};

class CRealDebWnd : public CToolWnd, private trigger::CTriggerWindowOps {
public:
    // Shows the new window beside the mouse, bound to the trigger (its watch list is the trigger's window).
    CRealDebWnd(wxWindow* parent, CPrjManager* manager, CWatchManager* watch, CRealDebug* trigger,
                const std::wstring& scope);
    CRealDebug* GetTrigger() const { return m_trigger; }
    CRealWatchListView* View() const { return m_list; }
    CRealToolbar& Toolbar() { return m_toolbar; }
    CRealCondWnd* Pane() const { return m_pane; }
    trigger::CTriggerWindowRules& Rules() { return m_rules; }
    void UpdateTitle();
    void OnStartStop();
    void OnOneShot();
    // The messages of the watch list and of the main frame.
    void OnTriggerMessage(unsigned message, qe::WPARAM wParam, qe::LPARAM lParam);
    // Where a start/stop or one-shot needs the target a moment (tests make it immediate).
    static void SetSettleMs(int ms);

private:
    bool HasView() const override { return m_list != nullptr; }
    bool CheckDebugId() override;
    void ShowDebugIdError() override;
    void SuspendView(bool suspend) override;
    void SetViewOneShot(bool on) override;
    void Settle() override;
    trigger::CounterMode Mode() const override;
    std::wstring CountText() const override;
    void ShowCountError() override;
    bool SetCounters(unsigned long skip, unsigned long take) override;
    int CountInstdVars() const override;
    void ShowState(int state, int counter) override;
    void OnTriggerGoing();

    CPrjManager* m_prj;
    CRealDebug* m_trigger;
    std::wstring m_scope;
    CRealToolbar m_toolbar;
    CRealCondWnd* m_pane = nullptr;
    CRealWatchListView* m_list = nullptr;
    trigger::CTriggerWindowRules m_rules{*this};
    bool m_settling = false;
    wxTimer m_settleTimer;
    std::pair<unsigned long, unsigned long> m_pending;
};
