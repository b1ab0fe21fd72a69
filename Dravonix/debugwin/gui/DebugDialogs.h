#pragma once
// The small dialogs of on-line debugging: the trigger list and the breakpoint list (browse, open and remove the
// project's debug points), the trigger condition editor and the transfer progress. The rows come from
// Dravonix/debugwin/core/TriggerRules.h; the main window gets the sources to show and the removals through its
// message target.
#include <string>
#include <vector>

#include <wx/dialog.h>
#include <wx/timer.h>

#include "Dravonix/debugwin/core/TriggerRules.h"

class CPrjManager;
class CRealDebManager;
class wxListCtrl;
class wxTextCtrl;
class wxGauge;
class wxStaticText;
namespace qe {
class MessageTarget;
}

namespace dbgdlg {
inline constexpr unsigned WM_APP_SHOWFOUNDOBJ = 0x8003;
inline constexpr unsigned WM_GRAPHTRIGGER_CLOSE = 1049;
inline constexpr unsigned WM_GRAPHTRIGGER_SHOW = 1050;
inline constexpr unsigned WM_DEBUGPOINT_REMOVED = 1051;
inline constexpr unsigned WM_DEBUGPOINT_REMOVED2 = 1052;
inline constexpr int kOpen = 511, kRemove = 665, kRemoveAll = 862;
} // namespace dbgdlg

// The trigger list (triggers = true) or the breakpoint list: Open shows the point's source (and a trigger's
// window), Remove and Remove all take points out.
class CDlgDebugPointList : public wxDialog {
public:
    CDlgDebugPointList(wxWindow* parent, CPrjManager* manager, qe::MessageTarget* mainWindow, bool triggers);
    wxListCtrl* List() const { return m_list; }
    void FillList();
    void OpenSelected();
    void RemoveSelected();
    void RemoveAll();
    const std::vector<trigger::DebugPointRow>& Rows() const { return m_rows; }

private:
    int Selected() const;
    void ShowSource(const std::wstring& module, int line, class CPlcObject* object);
    CPrjManager* m_prj;
    qe::MessageTarget* m_main;
    bool m_triggers;
    wxListCtrl* m_list = nullptr;
    std::vector<trigger::DebugPointRow> m_rows;
};

class CDlgTriggerList : public CDlgDebugPointList {
public:
    CDlgTriggerList(wxWindow* parent, CPrjManager* manager, qe::MessageTarget* mainWindow)
        : CDlgDebugPointList(parent, manager, mainWindow, true)
    {}
};

class CDlgBreakpointList : public CDlgDebugPointList {
public:
    CDlgBreakpointList(wxWindow* parent, CPrjManager* manager, qe::MessageTarget* mainWindow)
        : CDlgDebugPointList(parent, manager, mainWindow, false)
    {}
};

// The debug windows that can take a symbol: the watch, the oscilloscope and every trigger's window (rows from
// trigger::DebugWindowRows). The row chosen last is chosen again at the next opening.
class CDlgDbgWndList : public wxDialog {
public:
    CDlgDbgWndList(wxWindow* parent, const std::wstring& symbol, const std::vector<wxString>& rows);
    // The chosen row; -1 when cancelled.
    int Choice() const { return m_choice; }
    wxListCtrl* List() const { return m_list; }
    static int LastChosen() { return s_lastChosen; }

private:
    void Choose();
    wxListCtrl* m_list = nullptr;
    int m_choice = -1;
    static int s_lastChosen;
};

// The condition of a trigger, in a fixed font; Tab inserts a tab.
class CDlgTriggerCond : public wxDialog {
public:
    CDlgTriggerCond(wxWindow* parent, const std::wstring& condition);
    std::wstring GetText() const;
    wxTextCtrl* Edit() const { return m_edit; }

private:
    wxTextCtrl* m_edit = nullptr;
};

// The progress of a download or upload; closes itself at the second tick after the transfer ended.
class CDlgWaitTransfer : public wxDialog {
public:
    CDlgWaitTransfer(wxWindow* parent, CPrjManager* manager, const wxString& label = {});
    wxGauge* Progress() const { return m_progress; }

private:
    void OnTick();
    CPrjManager* m_prj;
    wxGauge* m_progress = nullptr;
    wxTimer m_timer;
    int m_idleTicks = 0;
    bool m_fast = false;
};
