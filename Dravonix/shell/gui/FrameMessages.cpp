// CMainFrame's private messages of the editors and panes (opening the global variables, focusing a view after
// its document opened, creating a project for automation, the debug context, pinning a path to a debug window,
// invalid triggers), the debug marks of the open editors, the local variables pane and the resources document.
#include <algorithm>

#include <pugixml.hpp>

#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/utils.h>

#include "Dravonix/debugwin/gui/DebugDialogs.h"
#include "Dravonix/debugwin/gui/DebugPanes.h"
#include "Dravonix/languages/gui/SFCDocLink.h"
#include "Dravonix/shell/core/DebugMarks.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/shell/gui/ResourcesDocument.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeSyntax/SourceRef.h"
#include "QeShell/gui/DockContainerWnd.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"

namespace {
// Sends the message to the window and its descendants that take frame messages; the first non-zero answer.
std::intptr_t SendToTree(wxWindow* root, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    std::intptr_t answer = 0;
    std::vector<wxWindow*> pending{root};
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        if (!window)
            continue;
        if (auto* receiver = dynamic_cast<IFrameMessageWindow*>(window))
            if (const std::intptr_t result = receiver->OnFrameMessage(message, wParam, lParam); result && !answer)
                answer = result;
        for (wxWindow* child : window->GetChildren())
            pending.push_back(child);
    }
    return answer;
}

bool IsOpenDocument(wxDocManager* manager, wxDocument* doc)
{
    if (!manager || !doc)
        return false;
    const auto docs = manager->GetDocumentsVector();
    return std::find(docs.begin(), docs.end(), doc) != docs.end();
}

void SendHint(wxDocument& doc, int code, void* data)
{
    CDocHint hint(code, data);
    doc.UpdateAllViews(nullptr, &hint);
}
} // namespace

void CMainFrame::InitFrameMessages()
{
    // The watch manager reads the project's variables for the debug windows; it asks its two questions here.
    m_watchManager = std::make_unique<CWatchManager>(ids::WM_APP_WATCHREFRESH);
    m_watchManager->SetProjectManager(m_prj.get());
    m_watchManager->SetMainWnd(m_frameTarget.get(), ids::WM_WATCH_ASKINDEXES, ids::WM_WATCH_CHOOSESYMBOL);
}

bool CMainFrame::OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam, qe::LRESULT& result)
{
    result = 0;
    switch (message) {
    case ids::WM_OPEN_GLOBAL_VARS:
        result = reinterpret_cast<qe::LRESULT>(OpenGlobalVars());
        return true;
    case ids::WM_TRIGGERS_INVALID:
        OnTriggersInvalid();
        return true;
    case ids::WM_FOCUS_VIEW_LATER:
        OnFocusViewLater(reinterpret_cast<wxDocument*>(lParam));
        return true;
    case ids::WM_CREATE_PROJECT: {
        std::unique_ptr<ids::CreateProjectRecord> record(reinterpret_cast<ids::CreateProjectRecord*>(wParam));
        if (record)
            CreateNewProject(record->name, record->folder, record->targetId, record->caseSensitive);
        return true;
    }
    case ids::WM_PLCOBJ_CHANGED:
        // The tree shows the object's new state (the stand-in tree is filled again).
        CallAfter([this] { FillProjectTree(); });
        return true;
    case ids::WM_WATCH_CHOOSESYMBOL:
    case ids::WM_WATCH_ASKINDEXES:
        // The frame's watch manager asks through the watch pane's dialogs; without the pane nothing is chosen.
        result = m_watch ? m_watch->OnQuestion(message, wParam, lParam) : -1;
        return true;
    case ids::WM_APP_APPLYGRAPHOPTIONS:
    case ids::WM_APP_APPLYTEXTOPTIONS:
        // The option pages' changes reach every window as they came.
        BroadcastMessage(message, wParam, lParam);
        // The text font reaches the extensions' editors too (0x2B2D, the HMI designer's procedure views).
        if (message == ids::WM_APP_APPLYTEXTOPTIONS) {
            qe::LRESULT ignored = 0;
            App().HandleMainWindowMessage(0x2B2D, 0, 0, ignored);
        }
        return true;
    case ids::WM_SET_PRJ_COMMFLAG:
        if (m_prj)
            m_prj->SetModifiedPrjOnlyFlag(wParam != 0);
        return true;
    case ids::WM_APP_ACTIVEPOU:
        SetDebugContext(wParam, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return true;
    case ids::WM_APP_SHOWFOUNDOBJ:
        result = ShowFoundObject(reinterpret_cast<const CSourceRef*>(lParam)) ? 1 : 0;
        return true;
    case ids::WM_APP_PINPATH:
        OnPinPath(wParam, lParam ? reinterpret_cast<const wchar_t*>(lParam) : L"");
        return true;
    default:
        return OnDebugPointMessage(message, wParam, lParam, result);
    }
}

// ---- debug context and debug windows

void CMainFrame::SetDebugContext(qe::WPARAM wParam, const std::wstring& context)
{
    m_debugContext = context;
    const auto text = reinterpret_cast<std::intptr_t>(m_debugContext.c_str());
    for (wxWindow* pane : {static_cast<wxWindow*>(m_watch), static_cast<wxWindow*>(m_asyncGraph),
                           static_cast<wxWindow*>(CGraphRealDebWnd::Find(this))})
        SendToTree(pane, ids::WM_APP_ACTIVEPOU, wParam, text);
    if (m_runtimeStatus)
        m_runtimeStatus->SetContextText(context);
}

void CMainFrame::OnPinPath(qe::WPARAM wParam, const std::wstring& path)
{
    if (!m_prj) {
        ProgramError("MainFrm", __LINE__, L"a path to pin without a project manager");
        return;
    }
    // The debug windows that take a path: the watch pane and the oscilloscope (and the trigger windows when the
    // project has them).
    std::vector<wxString> names{LoadTranslatedString(1664), LoadTranslatedString(111)};
    std::vector<qe::MessageTarget*> triggers;
    // A trigger without a window has nowhere to take the symbol: it is not offered.
    for (int i = 0; i < m_prj->GetTriggerNum(); ++i)
        if (qe::MessageTarget* window = m_prj->GetTriggerWnd(i)) {
            CRealDebug* trigger = m_prj->GetTrigger(i);
            names.push_back(wxString(trigger::TriggerTitle(trigger->GetId(), trigger->GetCodePosString())));
            triggers.push_back(window);
        }
    // The graphic trigger's window takes symbols as its last row.
    CGraphRealDebWnd* graphWindow = m_prj->GetGraphTrigger() ? CGraphRealDebWnd::Find(this) : nullptr;
    if (graphWindow)
        names.push_back("Graphic trace");
    // The focused editor's selection is the context of the path while the user chooses.
    const std::wstring previous = m_runtimeStatus ? m_runtimeStatus->GetContextText() : m_debugContext;
    std::wstring selection;
    if (wxWindow* focus = FindFocus())
        for (wxWindow* window = focus; window && window != this; window = window->GetParent())
            if (auto* receiver = dynamic_cast<IFrameMessageWindow*>(window)) {
                if (receiver->OnFrameMessage(ids::WM_APP_GETSELCONTEXT, 0, reinterpret_cast<std::intptr_t>(&selection)))
                    SetDebugContext(0, selection);
                break;
            }
    int choice = -1;
    if (m_debugWindowChoiceHook) {
        choice = m_debugWindowChoiceHook(names);
    } else {
        CDlgDbgWndList dialog(this, path, names);
        if (dialog.ShowModal() == wxID_OK)
            choice = dialog.Choice();
    }
    // The context the user had comes back whatever the choice (also after Cancel).
    if (!selection.empty())
        SetDebugContext(0, previous);
    const auto text = reinterpret_cast<std::intptr_t>(path.c_str());
    if (choice == 0) {
        ShowPane(ids::kPaneWatch, false);
        SendToTree(m_watch, ids::WM_APP_PINPATH, wParam, text);
    } else if (choice == 1) {
        ShowPane(ids::kPaneAsyncGraph, false);
        SendToTree(m_asyncGraph, ids::WM_APP_PINPATH, wParam, text);
    } else if (choice >= 2 && static_cast<std::size_t>(choice - 2) < triggers.size()) {
        triggers[static_cast<std::size_t>(choice - 2)]->Send(ids::WM_APP_PINPATH, wParam, text);
    } else if (graphWindow && static_cast<std::size_t>(choice - 2) == triggers.size()) {
        graphWindow->Show();
        SendToTree(graphWindow, ids::WM_APP_PINPATH, wParam, text);
    }
}

void CMainFrame::OnTriggersInvalid()
{
    if (m_triggersInvalidAsking)
        return;
    if (!m_prj) {
        ProgramError("MainFrm", __LINE__, L"invalid triggers without a project manager");
        return;
    }
    if (!m_prj->IsReadOnly() && !m_prj->GetDebugState())
        return;
    m_triggersInvalidAsking = true;
    const int answer = AskBox(LoadTranslatedString(ids::kStrTriggersInvalid), qe::shell::kMbYesNo | 0x30);
    wxBusyCursor wait;
    if (answer == qe::shell::kIdYes) {
        for (int i = 0; i < m_prj->GetTriggerNum(); ++i)
            if (qe::MessageTarget* window = m_prj->GetTriggerWnd(i))
                window->Send(ids::WM_APP_TRIGGERRESET, 0, 0);
        m_prj->ReinstallTrigger();
    }
    ShowDocumentTriggers(nullptr);
    m_triggersInvalidAsking = false;
}

void CMainFrame::RemoveAllDebugPoints()
{
    if (!m_prj)
        return;
    wxBusyCursor wait;
    for (int i = m_prj->GetTriggerNum() - 1; i >= 0; --i)
        if (CRealDebug* trigger = m_prj->GetTrigger(i))
            m_prj->RemoveTrigger(trigger);
    if (m_prj->GetGraphTrigger())
        m_prj->RemoveGraphTrigger();
    if (m_prj->BreakpointsEnabled()) {
        const int breakpoints = m_prj->GetBreakpointNum();
        for (int i = breakpoints - 1; i >= 0; --i)
            if (CRealDebug* breakpoint = m_prj->GetBreakpoint(i))
                m_prj->RemoveBreakpoint(breakpoint, false);
        if (breakpoints > 0)
            ShowDocumentTriggers(nullptr);
        // A target halted at a breakpoint runs on.
        if (m_prj->IsConnected())
            m_prj->TargetRun();
    }
}

// ---- debug marks

void CMainFrame::SendMarkHints(wxDocument* doc, bool active)
{
    auto* pou = dynamic_cast<CPOUDocument*>(doc);
    CPlcObject* object = pou ? pou->GetPLCObject() : nullptr;
    if (!object || !m_prj)
        return;
    const auto* program = dynamic_cast<const CPlcProgram*>(object);
    const std::wstring module = program ? program->GetFullPOUName() : object->GetName();
    const wxString suffix = doc->GetDocumentTemplate() ? "." + doc->GetDocumentTemplate()->GetDefaultExtension() : "";
    const marks::MarkDocKind kind = marks::MarkDocKindOfSuffix(suffix.ToStdWstring());
    // A diagram's marks lie in the code of its actions and transitions.
    if (auto* sfc = dynamic_cast<CSFCDocLink*>(doc); sfc && kind == marks::MarkDocKind::Sfc) {
        std::vector<wxDocument*> code;
        sfc->CollectCodeDocuments(code);
        for (wxDocument* part : code)
            if (part != doc)
                SendMarkHints(part, active);
    }
    const marks::DebugPoints points = marks::ReadDebugPoints(*m_prj, module);
    const std::vector<marks::MarkHint> hints =
        active ? marks::ActiveBreakpointHints(kind, points) : marks::TriggerMarkHints(kind, module, points);
    for (marks::MarkHint hint : hints) {
        if (hint.readOnly)
            pou->SetReadOnly(true);
        if (hint.hint == marks::kHintTriggerLine || hint.hint == marks::kHintBreakpointLine ||
            hint.hint == marks::kHintActiveLine) {
            int line = hint.line;
            SendHint(*doc, hint.hint, &line);
        } else {
            SendHint(*doc, hint.hint, &hint.text);
        }
    }
}

void CMainFrame::ShowDocumentTriggers(wxDocument* doc)
{
    SendMarks(doc, false);
}

void CMainFrame::ShowActiveBreakpoint(wxDocument* doc)
{
    SendMarks(doc, true);
}

void CMainFrame::SendMarks(wxDocument* doc, bool active)
{
    if (doc) {
        SendMarkHints(doc, active);
        return;
    }
    for (wxDocument* open : App().GetDocManager()->GetDocumentsVector())
        SendMarkHints(open, active);
}

// ---- documents

wxDocument* CMainFrame::ShowFoundObject(const CSourceRef* record, const std::wstring& instancePath)
{
    CPlcObject* object = record ? record->GetObject() : nullptr;
    if (!object)
        return nullptr;
    wxDocument* doc =
        OpenObjectDocument(object, object->GetObjType() == PLCOBJ_FUNCTIONBLOCK ? instancePath : std::wstring());
    if (!doc)
        return nullptr;
    // The new editor settles (its layout, the posted focus request) before it is asked for the place.
    wxTheApp->ProcessPendingEvents();
    for (wxView* view : doc->GetViewsVector()) {
        const std::intptr_t answer =
            SendToTree(view->GetFrame(), ids::WM_APP_SHOWFOUNDOBJ, 0, reinterpret_cast<std::intptr_t>(record));
        if (answer == 1 && view->GetFrame())
            view->GetFrame()->SetFocus();
        if (answer == 1 || answer == 2)
            return doc;
    }
    return nullptr;
}

void CMainFrame::OnFocusViewLater(wxDocument* doc)
{
    // The message was posted: the document may have closed meanwhile.
    if (!IsOpenDocument(App().GetDocManager(), doc))
        return;
    wxView* focus = nullptr;
    SendHint(*doc, kHintFocusView, &focus);
    if (focus && focus->GetFrame()) {
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(focus->GetFrame()))
            child->Activate();
        focus->GetFrame()->SetFocus();
    }
}

wxDocument* CMainFrame::OpenGlobalVars()
{
    if (!m_prj || !m_prj->IsOpen() || !m_prj->GetMainModule())
        return nullptr;
    const std::wstring path =
        m_docPaths.ModulePath(m_prj->GetWorkspace().GetPrjPath(), m_prj->GetMainModule(), L".$$VARS$$");
    wxDocument* doc = OpenPseudoPath(path);
    if (auto* ro = dynamic_cast<CDocumentRO*>(doc))
        ro->SetReadOnly(m_prj->IsReadOnly());
    return doc;
}

void CMainFrame::SelectObjectInTree(CPlcObject* object)
{
    if (!m_tree || !object)
        return;
    // The tree's item of the object becomes the selection; the window follows the items.
    if (const TreeItem item = m_tree->Tree().FindItem(object))
        m_tree->Tree().Items().Select(item);
}

wxDocument* CMainFrame::OpenResourcesDocument()
{
    if (!m_prj || !m_prj->IsOpen())
        return nullptr;
    if (!m_prj->GetWorkspace().HasResourcesPCN()) {
        // A new project the extensions gave values before it opened: its resources start empty and take them.
        if (!App().GetExtensionMng().HasMemoryValues())
            return nullptr;
        pugi::xml_document empty;
        m_prj->GetWorkspace().SetResourcesPCN(empty.append_child("resources"));
    }
    return ::OpenResourcesDocument(*App().GetDocManager(), m_prj->GetWorkspace().GetPathName());
}

// ---- local variables pane

void CMainFrame::ShowLocalVarsView(wxWindow* view)
{
    qe::shell::CDockContainerWnd* pane = GetPane(ids::kPaneLocalVars);
    if (!pane || !view)
        return;
    if (m_localVarsView && m_localVarsView != view)
        DetachLocalVarsView();
    m_localVarsView = view;
    m_localVarsOwner = view->GetParent();
    pane->SetContent(view, false);
    if (m_localVarsPlaceholder)
        m_localVarsPlaceholder->Hide();
    if (!IsPaneOpen(ids::kPaneLocalVars))
        PlaceLocalVarsPane();
    ShowPane(ids::kPaneLocalVars, false);
}

void CMainFrame::PlaceLocalVarsPane()
{
    // Above the editors only, between the side panes: shown for a POU it moves neither the project tree nor the
    // panes beside and below the editors. The side panes stand on the outer layers, the pane on the innermost.
    wxAuiManager& aui = GetAuiManager();
    qe::shell::CDockContainerWnd* pane = GetPane(ids::kPaneLocalVars);
    if (!pane)
        return;
    wxAuiPaneInfo& info = aui.GetPane(pane);
    if (!info.IsOk() || info.IsFloating())
        return;
    wxAuiPaneInfoArray& panes = aui.GetAllPanes();
    bool shared = false;
    for (std::size_t i = 0; i < panes.GetCount(); ++i) {
        const wxAuiPaneInfo& other = panes.Item(i);
        shared = shared || (other.window != pane && !other.IsToolbar() && other.IsDocked() && other.dock_layer == 0);
    }
    if (shared)
        for (std::size_t i = 0; i < panes.GetCount(); ++i)
            if (wxAuiPaneInfo& other = panes.Item(i); other.window != pane && !other.IsToolbar() && other.dock_layer < 100)
                ++other.dock_layer;
    info.Top().Layer(0).Row(0);
    // A usable height: eight rows of the grid, the editor keeping the rest (an older layout kept 3.5 rows).
    if (info.best_size.y <= 100)
        info.BestSize(wxSize(info.best_size.x, 170));
}

void CMainFrame::DetachLocalVarsView()
{
    qe::shell::CDockContainerWnd* pane = GetPane(ids::kPaneLocalVars);
    if (pane && m_localVarsView && pane->GetContent() == m_localVarsView) {
        pane->SetContent(nullptr, false);
        // The view goes back to the editor's child that owns it.
        m_localVarsView->Hide();
        if (m_localVarsOwner && m_localVarsOwner != m_localVarsView->GetParent())
            m_localVarsView->Reparent(m_localVarsOwner);
    }
    m_localVarsView = nullptr;
    m_localVarsOwner = nullptr;
}

void CMainFrame::ParkLocalVarsPane()
{
    DetachLocalVarsView();
    qe::shell::CDockContainerWnd* pane = GetPane(ids::kPaneLocalVars);
    if (!pane || !IsPaneOpen(ids::kPaneLocalVars))
        return;
    // The pane keeps its place and height; it says why it shows nothing.
    if (!m_localVarsPlaceholder)
        m_localVarsPlaceholder =
            new CEmptyPane(pane, wxID_ANY, "The active editor has no local variables", "localVariablesNone");
    pane->SetContent(m_localVarsPlaceholder, false);
}

void CMainFrame::CloseLocalVarsPane()
{
    DetachLocalVarsView();
    if (qe::shell::CDockContainerWnd* pane = GetPane(ids::kPaneLocalVars);
        pane && m_localVarsPlaceholder && pane->GetContent() == m_localVarsPlaceholder)
        pane->SetContent(nullptr, false);
    if (m_localVarsPlaceholder)
        m_localVarsPlaceholder->Hide();
    ClosePane(ids::kPaneLocalVars);
}

int CMainFrame::GetLocalVarsPaneHeight() const
{
    qe::shell::CDockContainerWnd* pane = GetPane(ids::kPaneLocalVars);
    if (!pane || !IsPaneOpen(ids::kPaneLocalVars))
        return -1;
    return pane->GetSize().y;
}

// ---- status bar

void CMainFrame::RefreshStatusText()
{
    UpdateConnectionStatus();
}
