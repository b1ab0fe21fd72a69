// The main frame's Debug menu: triggers and breakpoints at the caret of the active editor, the graphic
// trigger, removing them all, run from a halt and live debug. The rules are Dravonix/shell/core/
// DebugCommands.h; this file gives them the project manager and the active editor.
#include <algorithm>

#include <wx/menu.h>
#include <wx/utils.h>

#include "Dravonix/debugwin/gui/DebugDialogs.h"
#include "Dravonix/debugwin/gui/GraphicView.h"
#include "Dravonix/debugwin/gui/TriggerWnd.h"
#include "Dravonix/debugwin/gui/WatchBar.h"
#include "Dravonix/debugwin/gui/WatchDialogs.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/FrameServices.h"
#include "Dravonix/shell/gui/FrameProjectTools.h"
#include "Dravonix/shell/gui/ChildFrames.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PPlcPragma.h"
#include "QeTranslator/PlcObject.h"

using debugcmd::DebugPos;
using debugcmd::Point;

// Connects the Debug menu and the frame's debug messages to the command rules in debugcmd.
// Handlers and enabling tests build a CFrameDebugHost for their own duration, and through it the
// rules ask the active editor for a position, change points in the project manager and open their
// windows. What outlasts a command stays in the frame: the halted flag, the stepper m_step, the
// debug context and the watch manager. To resume, m_step prepares first, then the target runs,
// then AfterResume is called and the status timer starts. The symbol commands read the focused
// window and feed the watch list or OnPinPath.
class CFrameDebugHost : public debugcmd::CDebugHost {
public:
    // Dereferences m_prj at once, so whoever builds a host must have tested m_prj before.
    explicit CFrameDebugHost(CMainFrame& frame) : f(frame), m(*frame.m_prj) {}
    bool IsOpen() override { return m.IsOpen(); }
    bool IsConnected() override { return m.IsConnected(); }
    bool IsDownloading() override { return m.IsDownloading(); }
    // An unsaved change in an open document counts just as one in the project itself.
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
    // A position is either a line number or a text, and IsLine picks the matching overload of the
    // project manager; Set and Remove choose in the same way. The pou pointer is borrowed from p
    // and is good for this call only.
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
            // The trigger window is made together with the trigger. When the project manager
            // returns null, no window appears and the caller gets false.
            if (CRealDebug* trigger = p.IsLine() ? m.SetTrigger(p.line, pou, true) : m.SetTrigger(p.text.c_str(), pou, true)) {
                f.CreateTriggerWindow(trigger);
                return true;
            }
            return false;
        case Point::Breakpoint:
            return (p.IsLine() ? m.SetBreakpoint(p.line, pou, true) : m.SetBreakpoint(p.text.c_str(), pou, true)) !=
                   nullptr;
        case Point::GraphTrigger:
            // The graphic trigger goes through ShowFor rather than CreateTriggerWindow, with the
            // debug context that is in force at this moment.
            if (CGraphRealDebug* trigger = p.IsLine() ? m.SetGraphTrigger(p.line, pou, true)
                                                      : m.SetGraphTrigger(p.text.c_str(), pou, true)) {
                CGraphRealDebWnd::ShowFor(&f, &m, f.m_watchManager.get(), trigger, f.m_debugContext);
                return true;
            }
            return false;
        }
        return false;
    }
    bool Remove(Point kind, const DebugPos& p) override
    {
        const wchar_t* pou = p.pou.c_str();
        switch (kind) {
        case Point::Trigger:
            // A line can be removed directly, but a text position is first looked up to get the
            // trigger object; breakpoints follow the same pattern.
            return p.IsLine() ? m.RemoveTrigger(p.line, pou) : m.RemoveTrigger(m.GetTrigger(p.text.c_str(), pou));
        case Point::Breakpoint:
            return p.IsLine() ? m.RemoveBreakpoint(p.line, pou)
                              : m.RemoveBreakpoint(m.GetBreakpoint(p.text.c_str(), pou), true);
        case Point::GraphTrigger:
            // The position is not used here: the project manager drops its graphic trigger
            // wherever it stands.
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
        // The result is kept until the status has been refreshed, so the display follows the real
        // state even when the switch was refused.
        const bool done = m.SetDebugState(on);
        f.UpdateConnectionStatus();
        return done;
    }
    void SetLiveDebugState(bool on) override { m.SetLiveDebugState(on); }
    void BroadcastLiveDebug(bool on) override { f.BroadcastMessage(WM_APP_LIVEDEBUG, 1, on ? 1 : 0); }
    void TargetRun() override { m.TargetRun(); }
    void UpdateDebugStatus() override { m.UpdateDebugStatus(); }
    void SendDebugPointRemoved() override { f.OnPrjEvent(prj::PRJEVT_DEBUG_POINT_REMOVED, 0); }
    // The editor writes its caret position into the record during the call; the address travels as
    // an integer parameter. False means that the active child takes no frame messages, that there
    // is no active child, or that it answered 0.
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
    std::wstring HaltModule() override { return m.GetLastHitModName(); }
    int HaltLine(const std::wstring& module) override
    {
        std::vector<std::uint16_t> lines;
        return m.GetActiveBreakpointOnModule(module.c_str(), lines) && !lines.empty() ? int(lines.front()) : 0;
    }
    std::wstring HaltPosition(const std::wstring& module) override
    {
        std::vector<std::wstring> positions;
        return m.GetActiveBreakpointOnModule(module.c_str(), positions) && !positions.empty() ? positions.front()
                                                                                              : std::wstring();
    }
    // True only if the target stands at exactly this position. The frame's flag and the project
    // manager must both say halted, and the module of the last hit must be p's POU, before the
    // positions are compared.
    bool HaltedAt(const DebugPos& p) override
    {
        if (!f.m_halted || !m.IsHalted())
            return false;
        const std::wstring module = m.GetLastHitModName();
        if (module.empty() || !CPlcObject::CompareName(module, p.pou))
            return false;
        if (p.IsLine()) {
            // The project manager lists the lines as 16-bit numbers, so p.line is converted to the
            // same type for the search.
            std::vector<std::uint16_t> lines;
            return m.GetActiveBreakpointOnModule(module.c_str(), lines) &&
                   std::find(lines.begin(), lines.end(), std::uint16_t(p.line)) != lines.end();
        }
        // Text positions are compared with CompareName, the same comparison as for the module
        // name, and not with ==.
        std::vector<std::wstring> positions;
        return m.GetActiveBreakpointOnModule(module.c_str(), positions) &&
               std::any_of(positions.begin(), positions.end(),
                           [&](const std::wstring& at) { return CPlcObject::CompareName(at, p.text); });
    }
    // True means that a hidden window was brought back. No window, one already visible or one
    // without a trigger gives false and changes nothing, so the caller can tell whether anything
    // happened.
    bool ShowHiddenGraphTriggerWindow() override
    {
        CGraphRealDebWnd* window = CGraphRealDebWnd::Find(&f);
        if (!window || window->IsShown() || !window->GetTrigger())
            return false;
        window->Show();
        window->Raise();
        return true;
    }
    std::pair<int, int> NextLines(const std::wstring& module, int line) override
    {
        const auto next = m.GetNextLines(CPPlcPragma::MkPragmaLineRef(line), module);
        return {next.first.GetLine(), next.second.GetLine()};
    }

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
    debug->Append(ids::kTriggerList, "Trigger &list\tCtrl+I", "Show, open and remove the triggers");
    debug->AppendSeparator();
    debug->Append(ids::kSetBreakpoint, "Add/remove &breakpoint\tF12", "Set or remove a breakpoint at the caret");
    debug->Append(ids::kRemoveAllBreakpoints, "Remove all break&points", "Remove every breakpoint");
    debug->Append(ids::kBreakpointList, "Brea&kpoint list", "Show, open and remove the breakpoints");
    debug->Append(ids::kDebugRun, "R&un", "Resume from the breakpoint");
    debug->Append(ids::kDebugStep, "&Step\tF11", "Execute a single step");
    debug->AppendSeparator();
    // This must be a check item, because the update handler in BindDebugCommands calls Check on
    // it.
    debug->Append(ids::kLiveDebug, "Li&ve debug mode", "Show the values in the editors", wxITEM_CHECK);
    debug->AppendSeparator();
    debug->Append(ids::kAddWatch, "Add symbol to &watch\tF8", "Add the symbol at the caret to the watch list");
    debug->Append(ids::kAddToDebug, "&Add symbol to a debug window\tF10",
                  "Send the symbol at the caret to a debug window");
    debug->Append(ids::kInsDebugItem, "&Inserts new item into a debug window\tShift+F10",
                  "Insert a new item into a debug window");
    bar->Append(debug, "&Debug");
}

void CMainFrame::BindDebugCommands()
{
    // Makes the event handler for one command: trace, test for an open project, build the host,
    // run the action, refresh the status. Name and action are captured by value because the
    // handlers outlive this method. Only the pointer of the name is kept, so it has to be a string
    // literal.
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
            // Resuming makes sense only from a halt, so the frame's halted flag is tested here
            // instead of the open project that the run helper asks for.
            if (!m_prj || !m_halted)
                return;
            CFrameDebugHost host(*this);
            // The stepper gives up its breakpoints while the target still stands; after TargetRun
            // the target would already be moving.
            m_step.ReleaseStepBreakpoints();
            m_prj->TargetRun();
            m_step.AfterResume(host);
            StartTimer(ids::kTimerRunWait, 100, true); // then the status at once
        },
        ids::kDebugRun);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnDebugStep");
            if (!m_prj || !m_halted)
                return;
            CFrameDebugHost host(*this);
            // When the stepper declines, the target is not resumed and the halt stays as it was.
            if (!m_step.Step(host))
                return;
            m_prj->TargetRun();
            m_step.AfterResume(host);
            StartTimer(ids::kTimerRunWait, 100, true);
        },
        ids::kDebugStep);

    // Debug > Trigger list and Breakpoint list.
    auto pointList = [this](bool triggers) {
        // Returns the handler for one of the two lists, with the choice captured by value. The
        // dialogs are modal temporaries, gone before the status is refreshed; the refresh is
        // needed because points can be removed from within the lists.
        return [this, triggers](wxCommandEvent&) {
            AltTraceIn0(2, triggers ? L"Entering CMainFrame::OnTriggerList" : L"Entering CMainFrame::OnBreakpointList");
            if (!m_prj || !m_prj->IsOpen())
                return;
            if (triggers)
                CDlgTriggerList(this, m_prj.get(), &GetMessageTarget()).ShowModal();
            else
                CDlgBreakpointList(this, m_prj.get(), &GetMessageTarget()).ShowModal();
            UpdateConnectionStatus();
        };
    };
    Bind(wxEVT_MENU, pointList(true), ids::kTriggerList);
    Bind(wxEVT_MENU, pointList(false), ids::kBreakpointList);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_prj && m_prj->IsOpen()); }, ids::kTriggerList);
    Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_prj && m_prj->IsOpen()); }, ids::kBreakpointList);

    // Update events also arrive while there is no project manager, and the host cannot be built
    // without one, so that case is answered first.
    auto canDebug = [this] {
        if (!m_prj)
            return false;
        CFrameDebugHost host(*this);
        return debugcmd::CanDebug(host);
    };
    // canDebug has to stand first: it is false without a project manager, and the && then keeps
    // m_prj from being dereferenced.
    Bind(wxEVT_UPDATE_UI, [this, canDebug](wxUpdateUIEvent& e) { e.Enable(canDebug() && m_prj->TriggersEnabled()); },
         ids::kSetTrigger);
    Bind(wxEVT_UPDATE_UI, [this, canDebug](wxUpdateUIEvent& e) { e.Enable(canDebug() && m_prj->TriggersEnabled()); },
         ids::kSetGraphTrigger);
    Bind(wxEVT_UPDATE_UI,
         [this, canDebug](wxUpdateUIEvent& e) { e.Enable(canDebug() && m_prj->BreakpointsEnabled()); },
         ids::kSetBreakpoint);
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             // Text triggers and the graphic trigger are asked for separately, so with no text
             // trigger but a graphic one set the command is still enabled.
             e.Enable(m_prj && m_prj->GetDebugState() && m_prj->TriggersEnabled() &&
                      (m_prj->GetTriggerNum() > 0 || m_prj->GetGraphTrigger()));
         },
         ids::kRemoveAllTriggers);
    Bind(wxEVT_UPDATE_UI,
         [this](wxUpdateUIEvent& e) {
             e.Enable(m_prj && m_prj->GetDebugState() && m_prj->BreakpointsEnabled() && m_prj->GetBreakpointNum() > 0);
         },
         ids::kRemoveAllBreakpoints);
    for (int id : {int(ids::kDebugRun), int(ids::kDebugStep)})
        Bind(wxEVT_UPDATE_UI, [this](wxUpdateUIEvent& e) { e.Enable(m_prj && m_halted && m_prj->CanEnableDebug()); },
             id);
    Bind(wxEVT_UPDATE_UI,
         [this, canDebug](wxUpdateUIEvent& e) {
             e.Enable(canDebug());
             // The check mark is taken from the project manager and not from the click, so a
             // switch that was refused shows as unchecked again.
             e.Check(m_prj && m_prj->GetLiveDebugState());
         },
         ids::kLiveDebug);
    BindWatchCommands();
}

// Finds the word that the symbol commands act on, in two walks from the focused window up to, but
// not including, the frame. The first asks a window that takes frame messages, the second looks
// for a variables grid or an editor. Without a focus both walks are skipped and the result is
// empty.
std::wstring CMainFrame::GetSelWord()
{
    wxWindow* focus = FindFocus();
    // The focused window's own answer (the first window up from the focus that takes frame messages).
    std::wstring word;
    for (wxWindow* window = focus; window && window != this; window = window->GetParent())
        if (auto* receiver = dynamic_cast<IFrameMessageWindow*>(window)) {
            if (receiver->OnFrameMessage(ids::WM_APP_GETSELWORD, 0, reinterpret_cast<std::intptr_t>(&word)) &&
                !word.empty())
                return word;
            // Only the nearest receiver is asked. If it refuses or gives an empty word, the second
            // walk starts again from the focus.
            break;
        }
    // The nearest grid or editor decides, even when its answer is empty; windows further up are
    // not tried.
    for (wxWindow* window = focus; window && window != this; window = window->GetParent()) {
        // A variables grid (the local-variables pane's or an editor's): its selected name.
        if (auto* vars = dynamic_cast<CPLCVarsView*>(window))
            return vars->GetSelectedName();
        // A text or graphic editor: the identifier at its caret.
        if (auto* source = dynamic_cast<ISymbolAtFocus*>(window)) {
            std::wstring name, expression;
            CPlcObject* scope = nullptr;
            return source->GetSymbolAtCaret(name, scope, expression) ? name : std::wstring();
        }
    }
    return {};
}

// Finds the context belonging to the word of GetSelWord by the same two walks, so both should be
// called with the same focus.
std::wstring CMainFrame::GetSelContext()
{
    std::wstring context;
    wxWindow* focus = FindFocus();
    for (wxWindow* window = focus; window && window != this; window = window->GetParent())
        if (auto* receiver = dynamic_cast<IFrameMessageWindow*>(window)) {
            // The return value is ignored here; whether the receiver filled in the string is what
            // counts.
            receiver->OnFrameMessage(ids::WM_APP_GETSELCONTEXT, 0, reinterpret_cast<std::intptr_t>(&context));
            if (!context.empty())
                return context;
            break;
        }
    // An editor that names the object its caret is in.
    for (wxWindow* window = focus; window && window != this; window = window->GetParent())
        if (auto* source = dynamic_cast<ISymbolAtFocus*>(window)) {
            std::wstring name, expression;
            CPlcObject* scope = nullptr;
            // A symbol can be found without an object around it. Then there is no name to give and
            // the search ends.
            if (source->GetSymbolAtCaret(name, scope, expression) && scope)
                return scope->GetName();
            break;
        }
    // A filled context has already been returned above, so this is the empty string, meaning that
    // no context is known.
    return context;
}

void CMainFrame::AddSelectionToWatch()
{
    // Word and context are both read before the pane is shown, because they depend on the focus
    // and must not change with anything ShowPane does to it.
    const std::wstring word = GetSelWord();
    const std::wstring context = GetSelContext();
    if (word.empty())
        return;
    // The pane makes its list when it is first shown: F8 before View > Watch did nothing.
    ShowPane(ids::kPaneWatch, false);
    // The pane or its list may still be absent after ShowPane; then nothing is added.
    if (m_watch && m_watch->GetList())
        m_watch->GetList()->AddWatch(word, context);
}

void CMainFrame::OnInsdebugitem()
{
    AltTraceIn0(2, L"Entering CMainFrame::OnInsdebugitem");
    if (!m_prj) {
        ProgramError("MainFrm", __LINE__, L"no project manager");
        return;
    }
    CAddWatchDlg dialog(this, m_prj.get());
    // A hook, when set, stands in for the modal dialog, and its true means accepted. An accepted
    // dialog with an empty symbol is treated like a cancelled one.
    if ((m_addWatchDialogHook ? !m_addWatchDialogHook(dialog) : dialog.ShowModal() != wxID_OK) ||
        dialog.Symbol().empty())
        return;
    // The dialog's location is the context of the expression while it is handed on; the user's comes back.
    const std::wstring saved = m_debugContext;
    const std::wstring location = dialog.Location();
    // With "Main" as the user's context and "Pump" as location, the symbol is pinned under "Pump"
    // and "Main" is set again afterwards. An empty location leaves "Main" in force, and the same
    // test below then skips the restoring.
    if (!location.empty())
        SetDebugContext(0, location);
    OnPinPath(0, dialog.Symbol());
    if (!location.empty())
        SetDebugContext(0, saved);
}

void CMainFrame::BindWatchCommands()
{
    // Stricter than the test of the point lists: an open project is not enough, the target has to
    // be connected too. The handlers do not repeat this test, so it is the update event that keeps
    // the commands off.
    auto connected = [this] { return m_prj && m_prj->IsOpen() && m_prj->IsConnected(); };
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnAddWatch");
            AddSelectionToWatch();
        },
        ids::kAddWatch);
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            AltTraceIn0(2, L"Entering CMainFrame::OnAddToDebug");
            // Unlike the watch command, this one takes no context from the editor; the word goes
            // to OnPinPath alone.
            const std::wstring word = GetSelWord();
            if (!word.empty())
                OnPinPath(0, word);
        },
        ids::kAddToDebug);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { OnInsdebugitem(); }, ids::kInsDebugItem);
    for (int id : {ids::kAddWatch, ids::kAddToDebug, ids::kInsDebugItem})
        Bind(wxEVT_UPDATE_UI, [connected](wxUpdateUIEvent& e) { e.Enable(connected()); }, id);
}

// Hands a breakpoint hit to the stepper and returns its answer; without a project manager the
// answer is false.
bool CMainFrame::OnStepBreakpointHit()
{
    if (!m_prj)
        return false;
    CFrameDebugHost host(*this);
    return m_step.OnBreakpointHit(host);
}

// Keeps a trigger to one window: null or a trigger that already has a bound window is ignored, so
// repeated calls do no harm. CFrameDebugHost::Set relies on this right after setting a trigger.
void CMainFrame::CreateTriggerWindow(CRealDebug* trigger)
{
    // The window binds itself to the trigger and goes when the trigger goes.
    if (trigger && !trigger->GetBoundWindow())
        new CRealDebWnd(this, m_prj.get(), m_watchManager.get(), trigger, m_debugContext);
}

// The return value says whether the message was one of these, while result carries the answer to
// the sender and starts at 0. The first switch answers what can do without a project manager and
// turns away unknown messages; the second handles the rest, once m_prj is known to exist.
bool CMainFrame::OnDebugPointMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam, qe::LRESULT& result)
{
    result = 0;
    switch (message) {
    case ids::WM_GRAPHTRIGGER_CLOSE:
    case ids::WM_GRAPHTRIGGER_SHOW:
    case ids::WM_DEBUGPOINT_REMOVED:
    case ids::WM_DEBUGPOINT_REMOVED2:
    case ids::WM_DELETE_OBJECT:
    case ids::WM_DUPLICATE_MACRO:
        // Without a project manager the message still counts as handled, with result 0, so that it
        // goes no further.
        if (!m_prj) {
            ProgramError("MainFrm", __LINE__, L"a debug point message without a project manager");
            return true;
        }
        break;
    case ids::WM_IS_PRJ_OPEN:
        // lParam: a buffer and its length in characters, emptied while a project is open.
        if (m_prj && m_prj->IsOpen()) {
            // A null lParam or a null buffer is skipped, but the result is 1 all the same: the
            // open project is reported either way.
            if (auto* buffer = reinterpret_cast<std::pair<wchar_t*, std::size_t>*>(lParam);
                buffer && buffer->first)
                std::fill(buffer->first, buffer->first + buffer->second, L'\0');
            result = 1;
        }
        return true;
    case ids::WM_SHOW_XREF:
        result = ShowCrossReference(*this, reinterpret_cast<const TreeFrameRequest*>(wParam)) ? 1 : 0;
        return true;
    // The result is 1 whenever the pane is open, even for a null request, and 0 when the pane is
    // closed and nothing was shown.
    case ids::WM_SHOW_OBJECT_PROPERTIES:
        // The tree's automatic showing of the selected object: the open pane shows its page.
        if (IsPaneOpen(ids::kPaneProperties)) {
            if (const auto* request = reinterpret_cast<const TreeFrameRequest*>(wParam))
                ShowObjectProperties(request->name, request->context, false, false);
            result = 1;
        }
        return true;
    default:
        return false;
    }
    // m_prj was tested in the first switch for each message that gets this far, as the host
    // requires.
    CFrameDebugHost host(*this);
    switch (message) {
    case ids::WM_GRAPHTRIGGER_SHOW:
        CGraphRealDebWnd::ShowFor(this, m_prj.get(), m_watchManager.get(), m_prj->GetGraphTrigger(), m_debugContext);
        break;
    case ids::WM_GRAPHTRIGGER_CLOSE:
        // The trigger goes; its window follows it when idle.
        if (m_prj->GetGraphTrigger()) {
            wxBusyCursor wait;
            m_prj->RemoveGraphTrigger();
        }
        break;
    case ids::WM_DEBUGPOINT_REMOVED:
    case ids::WM_DEBUGPOINT_REMOVED2:
        // With a point gone, the rules decide whether debug mode is still needed; the status is
        // refreshed whatever they decide.
        debugcmd::LeaveDebugIfUnused(host);
        UpdateConnectionStatus();
        break;
    case ids::WM_DELETE_OBJECT:
        if (auto* object = reinterpret_cast<CPlcObject*>(lParam)) {
            // The document is closed while the object still exists, since DelObject may leave the
            // pointer unusable.
            CloseObjectDocument(object);
            if (m_prj->DelObject(object, true, true)) {
                if (m_tree)
                    m_tree->SetFocus();
                // Set only after a successful deletion; a null object or a refused deletion leaves
                // 0.
                result = 1;
            }
        }
        break;
    case ids::WM_DUPLICATE_MACRO:
        // Anything but a macro is ignored with result 0.
        if (auto* macro = reinterpret_cast<CPlcObject*>(lParam); macro && macro->GetObjType() == PLCOBJ_MACRO) {
            // The copy belongs to this scope until the project takes it, so it is freed when the
            // name is taken or AddObject fails.
            std::unique_ptr<CPlcObject> clone(macro->CreateCopy());
            clone->SetName(FormatTranslatedString(1815, nullptr, macro->GetName()));
            // The new name is built from the macro's own name, so duplicating the same macro twice
            // runs into the first copy. That case ends in the error box, and nothing is added.
            if (m_prj->FindObj(clone->GetName().c_str(), nullptr, nullptr, 0xffeffeff, false)) {
                AskBox(LoadTranslatedString(1545), 0x10);
            } else if (m_prj->AddObject(clone.get(), nullptr, 1, -1)) {
                // The project owns the copy from here on; without the release it would be deleted
                // while the project still uses it.
                clone.release();
                result = 1;
            }
        }
        break;
    default:
        break;
    }
    return true;
}
