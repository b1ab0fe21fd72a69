// The main frame's Debug menu: triggers and breakpoints at the caret of the active editor, the graphic
// trigger, removing them all, run from a halt and live debug. The rules are Dravonix/shell/core/
// DebugCommands.h; this file gives them the project manager and the active editor.
#include <wx/menu.h>
#include <wx/utils.h>

#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"

using debugcmd::DebugPos;
using debugcmd::Point;

class CFrameDebugHost : public debugcmd::CDebugHost {
public:
    explicit CFrameDebugHost(CMainFrame& frame) : f(frame), m(*frame.m_prj) {}
    bool IsOpen() override { return m.IsOpen(); }
    bool IsConnected() override { return m.IsConnected(); }
    bool IsDownloading() override { return m.IsDownloading(); }
    bool IsModified() override { return f.IsPrjModified() || f.m_anyDocumentModified; }
    bool CanEnableDebug() override { return m.CanEnableDebug(); }
    bool DebugMode() override { return m.GetDebugState(); }
    bool LiveDebug() override { return m.GetLiveDebugState(); }
    bool TriggersEnabled() override { return m.TriggersEnabled(); }
    bool BreakpointsEnabled() override { return m.BreakpointsEnabled(); }
    bool CodeIdsMatch() override { return m.GetCurrentCodeId() == m.GetTargetCodeId(); }
    bool CheckDebugId() override { return m.CheckDebugId(); }
    int TriggerCount() override { return m.GetTriggerNum(); }
    int BreakpointCount() override { return m.GetBreakpointNum(); }
    bool HasGraphTrigger() override { return m.GetGraphTrigger() != nullptr; }
    bool Exists(Point kind, const DebugPos& p) override
    {
        const wchar_t* pou = p.pou.c_str();
        switch (kind) {
        case Point::Trigger:
            return p.IsLine() ? m.TriggerExistAt(p.line, pou) : m.TriggerExistAt(p.text.c_str(), pou);
        case Point::Breakpoint:
            return p.IsLine() ? m.BreakpointExistAt(p.line, pou) : m.BreakpointExistAt(p.text.c_str(), pou);
        case Point::GraphTrigger:
            return p.IsLine() ? m.GraphTriggerExistAt(p.line, pou) : m.GraphTriggerExistAt(p.text.c_str(), pou);
        }
        return false;
    }
    bool Set(Point kind, const DebugPos& p) override
    {
        const wchar_t* pou = p.pou.c_str();
        switch (kind) {
        case Point::Trigger:
            return (p.IsLine() ? m.SetTrigger(p.line, pou, true) : m.SetTrigger(p.text.c_str(), pou, true)) != nullptr;
        case Point::Breakpoint:
            return (p.IsLine() ? m.SetBreakpoint(p.line, pou, true) : m.SetBreakpoint(p.text.c_str(), pou, true)) !=
                   nullptr;
        case Point::GraphTrigger:
            return (p.IsLine() ? m.SetGraphTrigger(p.line, pou, true)
                               : m.SetGraphTrigger(p.text.c_str(), pou, true)) != nullptr;
        }
        return false;
    }
    bool Remove(Point kind, const DebugPos& p) override
    {
        const wchar_t* pou = p.pou.c_str();
        switch (kind) {
        case Point::Trigger:
            return p.IsLine() ? m.RemoveTrigger(p.line, pou) : m.RemoveTrigger(m.GetTrigger(p.text.c_str(), pou));
        case Point::Breakpoint:
            return p.IsLine() ? m.RemoveBreakpoint(p.line, pou)
                              : m.RemoveBreakpoint(m.GetBreakpoint(p.text.c_str(), pou), true);
        case Point::GraphTrigger:
            return m.RemoveGraphTrigger();
        }
        return false;
    }
    void RemoveTriggerAt(int index) override { m.RemoveTrigger(m.GetTrigger(index)); }
    void RemoveBreakpointAt(int index) override { m.RemoveBreakpoint(m.GetBreakpoint(index), false); }
    void RemoveGraphTrigger() override
    {
        if (m.GetGraphTrigger())
            m.RemoveGraphTrigger();
    }
    bool SetDebugState(bool on) override
    {
        const bool done = m.SetDebugState(on);
        f.UpdateConnectionStatus();
        return done;
    }
    void SetLiveDebugState(bool on) override { m.SetLiveDebugState(on); }
    void BroadcastLiveDebug(bool on) override { f.BroadcastMessage(WM_APP_LIVEDEBUG, 1, on ? 1 : 0); }
    void TargetRun() override { m.TargetRun(); }
    void UpdateDebugStatus() override { m.UpdateDebugStatus(); }
    void SendDebugPointRemoved() override { f.OnPrjEvent(prj::PRJEVT_DEBUG_POINT_REMOVED, 0); }
    bool AskPosition(DEBUGPOSREC& record) override
    {
        auto* child = dynamic_cast<IFrameMessageWindow*>(f.GetActiveChild());
        return child && child->OnFrameMessage(WM_APP_GETTRIGGERPOS, 0, reinterpret_cast<std::intptr_t>(&record)) != 0;
    }
    void SetMark(DEBUGPOSREC& record) override
    {
        if (auto* child = dynamic_cast<IFrameMessageWindow*>(f.GetActiveChild()))
            child->OnFrameMessage(WM_APP_SETDEBUGMARK, 0, reinterpret_cast<std::intptr_t>(&record));
    }
    void ErrorBox(unsigned id) override { f.AskBox(LoadTranslatedString(id), 0x10); }

private:
    CMainFrame& f;
    CPrjManager& m;
};

void CMainFrame::AppendDebugMenu(wxMenuBar* bar)
{
    auto* debug = new wxMenu;
    debug->Append(ids::kSetTrigger, "Add/remove text &trigger\tF9", "Set or remove a trigger at the caret");
    debug->Append(ids::kSetGraphTrigger, "Add/remove graphic tri&gger\tShift+F9",
                  "Set or remove the graphic trigger at the caret");
    debug->Append(ids::kRemoveAllTriggers, "&Remove all triggers\tCtrl+Shift+F9", "Remove every trigger");
    debug->AppendSeparator();
    debug->Append(ids::kSetBreakpoint, "Add/remove &breakpoint\tF12", "Set or remove a breakpoint at the caret");
    debug->Append(ids::kRemoveAllBreakpoints, "Remove all breakpoints", "Remove every breakpoint");
    debug->Append(ids::kDebugRun, "R&un", "Resume from the breakpoint");
    debug->AppendSeparator();
    debug->Append(ids::kLiveDebug, "Li&ve debug mode", "Show the values in the editors", wxITEM_CHECK);
    bar->Append(debug, "&Debug");
}

void CMainFrame::BindDebugCommands()
{
    auto run = [this](const wchar_t* name, auto action) {
        return [this, name, action](wxCommandEvent&) {
            AltTraceIn0(2, (std::wstring(L"Entering CMainFrame::") + name).c_str());
            if (!m_prj || !m_prj->IsOpen())
                return;
            CFrameDebugHost host(*this);
            action(host);
            UpdateConnectionStatus();
        };
    };
    Bind(wxEVT_MENU, run(L"OnSettrigger", [](CFrameDebugHost& h) { debugcmd::SetTriggerCommand(h); }),
         ids::kSetTrigger);
    Bind(wxEVT_MENU, run(L"OnSetBreakpoint", [](CFrameDebugHost& h) { debugcmd::SetBreakpointCommand(h); }),
         ids::kSetBreakpoint);
    Bind(wxEVT_MENU, run(L"OnSetgraphtrg", [](CFrameDebugHost& h) { debugcmd::GraphTriggerCommand(h); }),
         ids::kSetGraphTrigger);
    Bind(wxEVT_MENU, run(L"OnRemovealltrigger", [](CFrameDebugHost& h) {
             wxBusyCursor wait;
             debugcmd::RemoveAllTriggers(h);
         }),
         ids::kRemoveAllTriggers);
    Bind(wxEVT_MENU, run(L"OnRemoveallbreakpoints", [](CFrameDebugHost& h) {
             wxBusyCursor wait;
             debugcmd::RemoveAllBreakpoints(h);
         }),
         ids::kRemoveAllBreakpoints);
    Bind(wxEVT_MENU, run(L"OnPrjLiveDebug", [](CFrameDebugHost& h) { debugcmd::LiveDebugCommand(h); }),
         ids::kLiveDebug);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnDebugRun");
            if (!m_prj || !m_halted)
                return;
            m_prj->TargetRun();
            StartTimer(ids::kTimerRunWait, 100, true); // then the status at once
        },
        ids::kDebugRun);

    auto canDebug = [this] {
        if (!m_prj)
            return false;
        CFrameDebugHost host(*this);
        return debugcmd::CanDebug(host);
    };
    Bind(wxEVT_UPDATE_UI, [this, canDebug](wxUpdateUIEvent& e) { e.Enable(canDebug() && m_prj->TriggersEnabled()); },
         ids::kSetTrigger);
    Bind(wxEVT_UPDATE_UI, [this, canDebug](wxUpdateUIEvent& e) { e.Enable(canDebug() && m_prj->TriggersEnabled()); },
         ids::kSetGraphTrigger);
    Bind(wxEVT_UPDATE_UI,
         [this, canDebug](wxUpdateUIEvent& e) { e.Enable(canDebug() && m_prj->BreakpointsEnabled()); },
         ids::kSetBreakpoint);
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             e.Enable(m_prj && m_prj->GetDebugState() && m_prj->TriggersEnabled() &&
                      (m_prj->GetTriggerNum() > 0 || m_prj->GetGraphTrigger()));
         },
         ids::kRemoveAllTriggers);
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             e.Enable(m_prj && m_prj->GetDebugState() && m_prj->BreakpointsEnabled() && m_prj->GetBreakpointNum() > 0);
         },
         ids::kRemoveAllBreakpoints);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_prj && m_halted && m_prj->CanEnableDebug()); },
         ids::kDebugRun);
    Bind(wxEVT_UPDATE_UI,
         [this, canDebug](wxUpdateUIEvent& e) {
             e.Enable(canDebug());
             e.Check(m_prj && m_prj->GetLiveDebugState());
         },
         ids::kLiveDebug);
}
