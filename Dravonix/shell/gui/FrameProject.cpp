// CMainFrame's project part: the event hub's reactions, the project commands of the File menu and the
// object documents opened by pseudo path. The decisions are the toolkit-free ones of
// Dravonix/shell/core/PrjEventHub.h, ProjectCommands.h and ObjectDocPaths.h.
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <wx/docview.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/stdpaths.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <pugixml.hpp>

#include "Dravonix/debugwin/gui/DebugPanes.h"
#include "Dravonix/shell/core/RecentProjects.h"
#include "Dravonix/decl/core/TypeEditors.h"
#include "Dravonix/languages/gui/SFCDocLink.h"
#include "Dravonix/projectui/core/PrsDefFile.h"
#include "Dravonix/projectui/gui/ProjectDialogs.h"
#include "Dravonix/shell/core/PrjEventHub.h"
#include "Dravonix/shell/core/ShellStrings.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "Dravonix/shell/gui/DravonixApp.h"
#include "Dravonix/shell/gui/EmptyPane.h"
#include "Dravonix/shell/gui/FrameMessageWindow.h"
#include "Dravonix/shell/gui/FrameProjectTools.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/shell/gui/PropertiesBar.h"
#include "Dravonix/shell/gui/Resources.h"
#include "Dravonix/shell/gui/ResourcesDocument.h"
#include "Dravonix/tree/core/WorkspaceStatus.h"
#include "Dravonix/tree/gui/TreePanes.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeBase/ProgramError.h"
#include "QeLogging/AltTrace.h"
#include "QeProjectCore/manager/PrjEvents.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "Dravonix/debugwin/gui/WatchBar.h"
#include "QeShell/core/ExtensionMng.h"
#include "QeSyntax/SourceRef.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "os/Profile.h"
#include "os/Utf8.h"
#include "os/Variant.h"

namespace {
// The command number that the RunDownload and PostDownloadCommand reactions queue on the frame.
constexpr int kCmdDownload = 32779;

// The narrow name is widened character by character, which is right only for plain ASCII; handler
// names are.
void Trace(const char* handler)
{
    AltTraceIn0(2, (L"Entering CMainFrame::" + std::wstring(handler, handler + std::strlen(handler))).c_str());
}

// The copy comes from malloc because it travels in a posted message, when the sender's string may
// be gone. The receiver takes it over and has to release it with free. The size includes the
// terminator: "abc" with a 4-byte wchar_t takes 16 bytes. The result is null when the memory runs
// out.
wchar_t* HeapPath(const std::wstring& path)
{
    const std::size_t bytes = (path.size() + 1) * sizeof(wchar_t);
    auto* copy = static_cast<wchar_t*>(std::malloc(bytes));
    if (copy)
        std::memcpy(copy, path.c_str(), bytes);
    return copy;
}

std::wstring DocumentsFolder()
{
    return wxStandardPaths::Get().GetDocumentsDir().ToStdWstring();
}

std::wstring HomeFolder()
{
    return wxGetHomeDir().ToStdWstring();
}
} // namespace

// ---- the hub's frame

class CFrameEventSink : public hub::IPrjEventFrame {
public:
    // InitProjectPart makes the one sink the frame keeps in m_eventSink. hub::OnPrjEvent decides
    // what an event means and calls back here: Ask for facts, Do for reactions, and the other
    // overrides for actions whose result it needs.
    explicit CFrameEventSink(CMainFrame& frame) : m_frame(frame) {}

    // The project tree, the library tabs and the library tree emptied (the project goes or is read again).
    void EmptyProjectTrees()
    {
        m_frame.KeepTreeExpansion(); // for the tree filled again after the preprocessing
        // The expansion has to be noted before this: a tree emptied first would have none left to
        // remember.
        if (m_frame.m_tree)
            m_frame.m_tree->ClearTree();
        m_frame.ClearLibraryPane();
        if (m_frame.m_libraryTree)
            m_frame.m_libraryTree->Clear();
    }

    bool Ask(hub::Query query) override
    {
        // May be null. HasPrjManager exists for that case, and the queries about the project
        // dereference the pointer, so they may be asked only when it answered true.
        CPrjManager* prj = m_frame.m_prj.get();
        using hub::Query;
        switch (query) {
        case Query::HasPrjManager:
            return prj != nullptr;
        case Query::HasExtensions:
            return m_frame.App().GetFrameworkDocBase() != nullptr;
        // Covers both kinds of unattended run; the two queries after it tell them apart.
        case Query::BatchRun:
            return m_frame.m_batchDownload || !m_frame.m_changeTargetId.empty();
        case Query::BatchDownload:
            return m_frame.m_batchDownload;
        case Query::ChangeTargetRun:
            return !m_frame.m_changeTargetId.empty();
        case Query::PreProcessed:
            return prj->IsPreProcessed();
        case Query::Compiled:
            return prj->IsCompiled();
        case Query::HasErrors:
            return prj->GetErrorNum() != 0;
        case Query::DownloadAfterBuild:
            return m_frame.m_downloadAfterBuild;
        case Query::DebugMode:
            return prj->GetDebugState();
        case Query::HasResources:
            // Values the extensions gave a new project before it opened make its resources.
            return prj->IsOpen() &&
                   (prj->GetWorkspace().HasResourcesPCN() || m_frame.App().GetExtensionMng().HasMemoryValues());
        // Not a plain read: it can make SFC documents commit to the model, and it sets
        // m_anyDocumentModified again.
        case Query::AreDocumentsModified:
            return m_frame.AreDocumentsModified();
        case Query::IsPrjModified:
            return m_frame.IsPrjModified();
        case Query::LibsUpdatedOnOpen:
            return prj->LibsUpdatedOnOpen();
        case Query::AutoUpdateLibs:
            return prj->GetAutoUpdateLibs();
        }
        return false;
    }

    // Each reaction belongs to one group; a group answers whether the reaction was its own.
    void Do(hub::Reaction reaction, std::intptr_t value) override
    {
        // The chain stops at the first group that answers true. DoProjectReaction comes last and
        // its answer is not used, so a reaction that no group knows passes without effect. A new
        // reaction needs a case in just one group.
        if (!DoPaneReaction(reaction, value) && !DoTreeReaction(reaction, value) && !DoBuildReaction(reaction, value) &&
            !DoDocumentReaction(reaction, value))
            DoProjectReaction(reaction, value);
    }

private:
    // The output pane, the panes beside it, the status bar and the cursor.
    bool DoPaneReaction(hub::Reaction reaction, std::intptr_t value)
    {
        using hub::Reaction;
        CMainFrame& f = m_frame;
        switch (reaction) {
        case Reaction::SelectOutputTab:
            // Value 3 stands for the resources tab, which is looked up because OnProjectClosing
            // may have removed it; the selection then stays as it is. Any other value selects the
            // first tab.
            if (value == 3) {
                if (wxWindow* tab = f.m_output->FindTab(ids::kOutResources))
                    f.m_output->SelectTabOf(tab);
            } else {
                f.m_output->SetSelection(0);
            }
            break;
        case Reaction::ShowOutputTab:
            f.ShowPane(ids::kPaneOutput, false);
            // Only 0, 1 and 2 are taken as tab positions. Any other value, such as -1, brings up
            // the pane and leaves its selection alone.
            if (value >= 0 && value < 3)
                f.m_output->SetSelection(static_cast<std::size_t>(value));
            break;
        case Reaction::CloseLocalVarsPane:
            f.CloseLocalVarsPane();
            break;
        case Reaction::ResetCrossRef:
            if (f.m_crossRef) {
                f.m_crossRef->ClearList();
                f.m_crossRef->FillSymbolList(value != 0);
                f.m_crossRef->ClearContexts();
            }
            break;
        case Reaction::RefreshStatus:
            f.RefreshStatusText();
            break;
        case Reaction::WaitCursor:
            // wxWidgets counts busy cursors, so each call with a value other than zero needs a
            // later one with zero, or the wait cursor stays.
            value ? wxBeginBusyCursor() : wxEndBusyCursor();
            break;
        default:
            return false;
        }
        return true;
    }

    // The project tree, the library tabs and the objects' document numbers.
    bool DoTreeReaction(hub::Reaction reaction, std::intptr_t value)
    {
        using hub::Reaction;
        CMainFrame& f = m_frame;
        // The cast is made for every reaction of the group, though only some carry an object. It
        // touches no memory, and the pointer is used just in the cases that have one.
        auto* object = reinterpret_cast<CPlcObject*>(value);
        switch (reaction) {
        case Reaction::RefreshTreeBuildState:
            if (f.m_tree)
                f.m_tree->OnPrjEvent(prj::PRJEVT_BUILD_END, nullptr);
            break;
        case Reaction::UpdateObjectItem:
            if (f.m_tree)
                f.m_tree->OnPrjEvent(prj::PRJEVT_OBJECT_UPDATED, object);
            break;
        // The object is alive only during the event: the tree answers at once.
        case Reaction::RefreshVarGroupItem:
            if (f.m_tree)
                f.m_tree->OnPrjEvent(prj::PRJEVT_OBJECT_ADDED, object);
            break;
        case Reaction::RemoveObjectItem:
            if (f.m_tree)
                f.m_tree->OnPrjEvent(prj::PRJEVT_OBJECT_DELETED, object);
            break;
        case Reaction::ObjectDeleting:
            if (f.m_tree)
                f.m_tree->OnPrjEvent(prj::PRJEVT_OBJECT_DELETING, object);
            break;
        case Reaction::RebuildProjectTree:
            // Deferred until the current event is done, so the tree is not filled again while the
            // sender of the event is still at work. The capture refers to the frame itself, not to
            // this function's local name, and so stays valid after the return.
            f.CallAfter([&f] { f.FillProjectTree(); });
            break;
        case Reaction::RebuildOperatorsTree:
        case Reaction::RebuildLibraryTabs:
            f.RebuildLibraryTabs();
            break;
        case Reaction::LibrariesReloading:
            EmptyProjectTrees();
            break;
        case Reaction::LibraryRemoved:
            // The library's blocks leave the operators' tabs and the tree.
            f.RebuildLibraryTabs();
            f.CallAfter([&f] { f.FillProjectTree(); });
            break;
        case Reaction::RefreshTaskNode:
            f.CallAfter([&f] { f.FillProjectTree(); });
            break;
        case Reaction::DropObjectHandle:
            // The document numbers are looked up by object pointer, so the entry must go with the
            // object, or a later lookup could meet the address of one that no longer exists.
            f.m_docPaths.Drop(object);
            break;
        case Reaction::DropAllObjectHandles:
            f.m_docPaths.DropAll();
            break;
        default:
            return false;
        }
        return true;
    }

    // Builds, downloads, the connection and the debugger's marks.
    bool DoBuildReaction(hub::Reaction reaction, std::intptr_t value)
    {
        using hub::Reaction;
        CMainFrame& f = m_frame;
        switch (reaction) {
        case Reaction::ClearDownloadAfterBuild:
            f.m_downloadAfterBuild = false;
            break;
        case Reaction::AddPostBuildError:
            f.m_prj->GetErrorManager()->AddError(2048, L'P');
            break;
        case Reaction::DeleteCodeFile: {
            // The error_code form keeps a file that is absent or cannot be removed from throwing;
            // the outcome is not used.
            std::error_code error;
            std::filesystem::remove(qe::Utf8FromWide(f.m_prj->GetWorkspace().GetBaseName() + L".cod"), error);
            break;
        }
        case Reaction::RunDownload:
        case Reaction::PostDownloadCommand: {
            // Queued and not handled at once, because a download can open modal dialogs and should
            // not begin inside the project event that asked for it. AddPendingEvent stores a copy,
            // so the local event may go out of scope.
            wxCommandEvent command(wxEVT_MENU, kCmdDownload);
            f.GetEventHandler()->AddPendingEvent(command);
            break;
        }
        case Reaction::AfterConnectionChange:
            f.AfterConnectionChange();
            break;
        case Reaction::ShowActiveBreakpoint:
            f.ShowActiveBreakpoint(nullptr);
            break;
        case Reaction::ShowDocumentTriggers:
            f.ShowDocumentTriggers(nullptr);
            break;
        default:
            return false;
        }
        return true;
    }

    // The editors' documents.
    bool DoDocumentReaction(hub::Reaction reaction, std::intptr_t value)
    {
        using hub::Reaction;
        CMainFrame& f = m_frame;
        auto* object = reinterpret_cast<CPlcObject*>(value);
        switch (reaction) {
        case Reaction::OpenObjectDocument:
            f.OpenObjectDocument(object);
            break;
        case Reaction::CloseObjectDocumentByNumber:
            // An object that m_docPaths does not know has no numbered document to look for.
            if (f.m_docPaths.IsKnown(object))
                f.CloseDocumentByPath(f.m_docPaths.NumberText(object));
            break;
        case Reaction::OpenResourcesDocument:
            f.OpenResourcesDocument();
            break;
        case Reaction::SetDocumentsReadOnly:
            // Only documents derived from CDocumentRO carry the read-only mark; the others are
            // passed over.
            for (wxDocument* doc : f.App().GetDocManager()->GetDocumentsVector())
                if (auto* ro = dynamic_cast<CDocumentRO*>(doc))
                    ro->SetReadOnly(value != 0);
            f.RefreshStatusText();
            break;
        // The properties pane and the variables editors' reload come with their own subsystems (the pane shows
        // its stand-in; the global variables' documents show the stand-in of their editor).
        case Reaction::ShowProperties:
        case Reaction::ReloadVarsDocuments:
            break;
        default:
            return false;
        }
        return true;
    }

    // The project's life: opened, preprocessed, saved, closed, aborted; the program's end.
    bool DoProjectReaction(hub::Reaction reaction, std::intptr_t value)
    {
        using hub::Reaction;
        CMainFrame& f = m_frame;
        switch (reaction) {
        case Reaction::ProjectOpened:
            OnProjectOpened();
            break;
        case Reaction::PreprocessBegin:
            EmptyProjectTrees();
            f.ShowPane(ids::kPaneOutput, false);
            f.m_output->SetSelection(0);
            break;
        case Reaction::PreprocessEnd:
            f.RebuildLibraryTabs();
            f.FillProjectTree();
            // OnProjectOpened raised this mark. The session waits until the objects are read and
            // the tree is filled, and CallAfter lets this event finish as well.
            if (f.m_sessionPending)
                f.CallAfter([&f] { f.RestoreSession(); });
            break;
        case Reaction::ProjectClosing:
            OnProjectClosing();
            break;
        case Reaction::ProjectAborted:
            OnProjectAborted();
            break;
        case Reaction::CloseProjectNoQuestions:
            f.CloseProject(false);
            break;
        case Reaction::CloseProjectAsking:
            f.CloseProject(true);
            break;
        case Reaction::SaveModifiedProjectNoAsk:
            f.SaveModifiedProject(false);
            break;
        case Reaction::SwitchAutoUpdateOff:
            f.m_prj->SetAutoUpdateLibs(false);
            break;
        case Reaction::ClearAskingTriggers:
            f.m_askingTriggers = false;
            break;
        case Reaction::PostOpenProject:
            // The value points to a string that belongs to the sender, so a heap copy goes with
            // the message. Posting also lets the current event end before the next project opens.
            f.GetMessageTarget().Post(ids::WM_OPEN_PROJECT,
                                      reinterpret_cast<qe::WPARAM>(HeapPath(*reinterpret_cast<std::wstring*>(value))),
                                      1);
            break;
        case Reaction::ShowWelcomePage:
            if (auto* app = dynamic_cast<CDravonixApp*>(&f.App()))
                app->ShowWelcomePage();
            break;
        case Reaction::EndProcess:
            // A callback, when set, receives the exit code and decides how to end. Without one the
            // code is not used and the frame closes by force, which a close handler cannot veto;
            // PostClose below closes without force and can be refused.
            if (f.m_onEndProcess)
                f.m_onEndProcess(static_cast<int>(value));
            else
                f.CallAfter([&f] { f.Close(true); });
            break;
        case Reaction::PostClose:
            f.CallAfter([&f] { f.Close(); });
            break;
        default:
            return false;
        }
        return true;
    }

    // The project goes: its documents, trees, panes and timers; the tree and title follow once the close is done.
    void OnProjectClosing()
    {
        CMainFrame& f = m_frame;
        f.CloseLocalVarsPane();
        f.CloseObjectDocuments();
        EmptyProjectTrees();
        // Cleared after EmptyProjectTrees, which notes the expansion for a refill: nothing of this
        // project's tree is to be applied to the next one.
        f.m_treeExpanded.clear();
        f.m_treeSelected.clear();
        // A project closed before its preprocessing ended has no session to bring back any more.
        f.m_sessionPending = false;
        // The resources tab goes; the HMI output is the designer's window, shown with its page project.
        if (wxWindow* tab = f.m_output->FindTab(ids::kOutResources))
            f.m_output->RemoveTabOf(tab);
        f.ClosePane(ids::kPaneRuntimeStatus);
        if (f.m_properties)
            f.m_properties->OnProjectClosing();
        // From here on no autosave tick should find the closing project; OnProjectOpened starts
        // the timer for the next one.
        f.StopTimer(ids::kTimerAutosave);
        f.m_askingTriggers = false;
        // Filled and titled after the close has run its course, when the project manager no longer
        // reports an open project.
        f.CallAfter([&f] {
            f.FillProjectTree();
            f.UpdateTitle();
            f.RefreshStatusText();
        });
    }

    // A project came: its saved session and watch list read, the panes it allows, the tree, the autosave timer.
    void OnProjectOpened()
    {
        CMainFrame& f = m_frame;
        f.m_anyDocumentModified = false;
        f.m_askingTriggers = false;
        f.m_workspaceStatus = std::make_unique<CWorkspaceStatus>();
        f.m_workspaceStatusRead = f.m_workspaceStatus->Load(f.m_prj->GetWorkspace().GetBaseName() + L".wkpx");
        // A result of 0 means nothing was read, and only then is the older file tried: for the
        // base name "/p/a" first "/p/a.wkpx", then "/p/a.wkp". The result is kept because it also
        // tells whether a watch list came with the status.
        if (f.m_workspaceStatusRead == 0)
            f.m_workspaceStatusRead = f.m_workspaceStatus->LoadLegacy(f.m_prj->GetWorkspace().GetBaseName() + L".wkp");
        // The list is only marked here. LoadPendingWatchList is tried after a connection change
        // and after the target's symbols are read; until the mark goes, SaveWorkspaceStatus leaves
        // the stored list alone.
        f.m_watchListPending = f.m_workspaceStatusRead == CWorkspaceStatus::ReadWithWatchList;
        // The session comes back once the project's objects are read (PreprocessEnd).
        f.m_treeExpanded = f.m_workspaceStatus->m_session.expanded;
        f.m_sessionPending = true;
        f.SetAlternativeTarget();
        // Panes for functions the project does not allow are closed; where they are allowed,
        // nothing is opened here.
        if (!f.m_prj->ForceIOEnabled())
            f.ClosePane(ids::kPaneForceIO);
        if (!f.m_prj->IsRuntimeControlEnabled())
            f.ClosePane(ids::kPaneRuntimeStatus);
        f.FillProjectTree();
        f.RebuildLibraryTabs();
        // Only the user's setting is tested here. Autosave and OnOnlineTimer also ask the project
        // manager whether it allows autosaving.
        if (f.m_settings.autosaveEnabled)
            f.StartTimer(ids::kTimerAutosave, static_cast<int>(f.m_settings.autosavePeriodMs));
        f.SetProjectTitle(false);
        f.RefreshStatusText();
    }

    // A project that could not be opened: everything of it goes, the title says so.
    void OnProjectAborted()
    {
        // Much the same as OnProjectClosing, but the tree is filled and the title set at once
        // instead of through CallAfter. The callback comes last, so it finds the frame already
        // emptied.
        CMainFrame& f = m_frame;
        f.CloseObjectDocuments();
        EmptyProjectTrees();
        f.ClosePane(ids::kPaneRuntimeStatus);
        if (f.m_properties)
            f.m_properties->OnProjectClosing();
        f.StopTimer(ids::kTimerAutosave);
        f.m_askingTriggers = false;
        f.FillProjectTree();
        f.SetProjectTitle(true);
        if (f.m_onProjectAborted)
            f.m_onProjectAborted();
    }

public:
    long FireExtensionEvent(const wchar_t* name, const hub::ExtensionValue& value) override
    {
        // Stays an empty variant when the value is neither Bool nor Int, so the event is fired
        // without data. An Int is narrowed to 32 bits.
        qe::Variant argument;
        if (value.kind == hub::ExtensionValue::Bool)
            argument = qe::Variant(value.value != 0);
        else if (value.kind == hub::ExtensionValue::Int)
            argument = qe::Variant(static_cast<std::int32_t>(value.value));
        return m_frame.App().GetExtensionMng().FireEvent(name, argument);
    }

    int MessageBox(unsigned stringId, unsigned flags, unsigned captionId) override
    {
        return m_frame.AskBox(LoadTranslatedString(stringId), flags, captionId ? LoadTranslatedString(captionId)
                                                                                : std::wstring());
    }

    bool AddObjectToTree(CPlcObject* object, int) override
    {
        // Without a tree the answer is false, the same as when the tree does not take the object.
        return m_frame.m_tree && m_frame.m_tree->OnPrjEvent(prj::PRJEVT_OBJECT_ADDED, object);
    }

    bool ConnectBatchTarget() override
    {
        CPrjManager* prj = m_frame.m_prj.get();
        // The frame connects on its own: the project manager's messages show no boxes meanwhile (a batch run
        // asks nothing; a failure ends it with its exit code).
        m_frame.SetQuiet(true);
        // Ping is tried only after Connect succeeded, and both must hold: a connection over which
        // the target does not answer counts as a failure.
        const bool connected = prj->Connect(true, nullptr, nullptr) && prj->Ping();
        m_frame.SetQuiet(false);
        if (connected)
            return true;
        // No box is shown for the failure, so the build tab is where the reason can be read.
        m_frame.m_output->TextTab(ids::kOutBuild)->AddText(LoadTranslatedString(hub::kStrConnectError) + L"\n");
        return false;
    }

    bool ChangeOrRefreshTarget() override { return m_frame.ChangeOrRefreshTarget(); }
    bool ShowFoundObject(std::intptr_t record) override
    {
        return m_frame.ShowFoundObject(reinterpret_cast<const CSourceRef*>(record)) != nullptr;
    }
    int CanDownload() override { return m_frame.m_prj->CanDownload(); }
    bool OnBreakpointHit(std::intptr_t) override { return m_frame.OnStepBreakpointHit(); }

    void Broadcast(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override
    {
        m_frame.BroadcastMessage(message, wParam, lParam);
    }

    void SendToTriggerWindows(unsigned code, std::intptr_t lParam) override
    {
        CPrjManager* prj = m_frame.m_prj.get();
        // The count is asked again at every pass because a receiver may change the triggers while
        // it handles the message. Entries without a window are skipped.
        for (int i = 0; i < prj->GetTriggerNum(); ++i)
            if (qe::MessageTarget* window = prj->GetTriggerWnd(i))
                window->Send(ids::PRJ_EVENT_MESSAGE, code, lParam);
    }

    void WatchManagerOnPrjChange(unsigned code, std::intptr_t lParam) override
    {
        if (m_frame.m_watchManager)
            m_frame.m_watchManager->OnPrjChange(code, lParam);
    }

    void InternalFault(int line) override { ProgramError("MainFrm", line, L"project event without its data"); }
    // Enters the frame's OnPrjEvent again, so an event raised by the hub takes the whole road,
    // including the watch list test there. The hub must not send the event it is handling, or the
    // calls would not end.
    void SendEventToSelf(unsigned code, std::intptr_t lParam) override { m_frame.OnPrjEvent(code, lParam); }

private:
    CMainFrame& m_frame;
};

// ---- the project commands' host

class CFrameProjectHost : public prjcmd::IProjectHost {
public:
    explicit CFrameProjectHost(CMainFrame& frame) : m_frame(frame) {}
    bool HasPrjManager() const override { return m_frame.m_prj != nullptr; }
    // Dereferences the project manager, as many of the answers below do, so the commands have to
    // ask HasPrjManager first.
    bool IsProjectOpen() const override { return m_frame.m_prj->IsOpen(); }
    bool IsPrjManagerModified() const override
    {
        // Two marks together make up the answer. ClearModifiedFlags has to clear both, or the
        // project would still count as modified.
        return m_frame.m_prj->IsModified() || m_frame.m_prj->IsModifiedPrjOnly();
    }
    bool AnyDocumentModified() const override { return m_frame.m_anyDocumentModified; }
    void ClearModifiedFlags() override
    {
        m_frame.m_prj->SetModifiedFlag(false);
        m_frame.m_prj->SetModifiedPrjOnlyFlag(false);
    }
    void SaveAllDocuments() override { m_frame.SaveAllDocuments(); }
    bool SaveProject(bool addToRecentFiles) override { return m_frame.SaveProject(addToRecentFiles); }
    int MessageBox(unsigned stringId, unsigned flags) override
    {
        return m_frame.AskBox(LoadTranslatedString(stringId), flags);
    }
    void InternalFault(int line) override { ProgramError("MainFrm", line, L"no open project"); }
    bool DownloadBeforeDisconnection() override { return m_frame.m_prj->DownloadBeforeDisconnection(); }
    bool IsBatchDownload() const override { return m_frame.m_batchDownload; }
    bool IsChangeTargetPending() const override { return !m_frame.m_changeTargetId.empty(); }
    void CloseWindowsAndDebugPoints() override
    {
        m_frame.CaptureSession(); // before the editors close
        // Kept until RestoreDefaultLayout, which runs later and needs to know whether this project
        // had a layout section of its own.
        m_barStateSection = m_frame.GetBarStateSection();
        CPrjManager* prj = m_frame.m_prj.get();
        // Switched off directly on the project manager, not through CFrameSimulationHost, so none
        // of the simulation road's questions come up while the project closes.
        if (prj->GetSimulationMode())
            prj->SetSimulationMode(false);
        m_frame.CloseLocalVarsPane();
        m_frame.CloseObjectDocuments();
        m_frame.RemoveAllDebugPoints();
    }
    bool IsReadOnly() const override { return m_frame.m_prj->IsReadOnly(); }
    bool HasWorkspaceStatus() const override { return m_frame.m_workspaceStatus != nullptr; }
    void SaveWorkspaceStatus() override
    {
        CPrjManager* prj = m_frame.m_prj.get();
        // The watch pane's list as its last change left it goes with the status (opaque text); without a
        // change this session, or while the list read at opening waits for the target's symbols, that list stays.
        if (m_frame.m_watch && !m_frame.m_watchListPending && !m_frame.m_watch->GetWorkspaceXml().empty())
            m_frame.m_workspaceStatus->SetWatchListXml(m_frame.m_watch->GetWorkspaceXml());
        // Written as ".wkpx" even when the status was read from an old ".wkp", so the next opening
        // finds the new form first. The status must exist; HasWorkspaceStatus tells.
        m_frame.m_workspaceStatus->Save(prj->GetWorkspace().GetBaseName() + L".wkpx", prj,
                                        prj->GetWorkspace().Get_AutoSaveWatchList());
    }
    void DropWorkspaceStatus() override { m_frame.m_workspaceStatus.reset(); }
    void DropProjectHelpers() override { CloseFindDialog(); }
    bool ClosePrjManager(bool save) override { return m_frame.m_prj->Close(save); }
    // A project's own layout gives way to the program's.
    void RestoreDefaultLayout() override
    {
        // An empty name means that no section was noted, and "BarState" is the program's own; in
        // both cases there is nothing to load. Clearing the name afterwards makes a second call do
        // nothing.
        if (!m_barStateSection.empty() && m_barStateSection != "BarState")
            m_frame.LoadBarState("BarState");
        m_barStateSection.clear();
    }
    bool OpenPrjManager(const std::wstring& path) override
    {
        // Emptied before the opening, so the messages that Open writes stay readable.
        m_frame.m_output->ClearAll();
        // The two frame members carry wishes that the path cannot: OnViewprj raises m_readOnlyView
        // around its call of OnOpenprj, and it arrives here.
        return m_frame.m_prj->Open(path, true, m_frame.m_readOnlyView, m_frame.m_restoreMode);
    }
    void AfterOpen(const std::wstring& path) override
    {
        CPrjManager* prj = m_frame.m_prj.get();
        // Only workspace files enter the recent lists; SaveProject applies the same test.
        if (CWorkspaceFileSystem::IsWorkspaceFile(path)) {
            m_frame.App().AddToRecentFileList(path);
            m_frame.AddRecentProject(path);
        }
        // After a failed opening the folder of the chosen file is remembered instead, so the next
        // file dialog still starts where the user was.
        if (prj->IsOpen())
            m_frame.m_lastFolder = prj->GetWorkspace().GetWorkingDir();
        else
            m_frame.m_lastFolder = wxFileName(path).GetPath().ToStdWstring();
        qe::Profile::Application().WriteString(L"Settings", L"LastPrjDir", m_frame.m_lastFolder);
    }

private:
    CMainFrame& m_frame;
    // The one value that must last from CloseWindowsAndDebugPoints to RestoreDefaultLayout.
    wxString m_barStateSection;
};

// ---- set-up

CMainFrame::CMainFrame() = default;

// Child windows outlive this body: the base class destroys them after the frame's own members are
// gone. Panes that hold a pointer to the watch manager or the project manager are therefore told
// to drop it here, before either is destroyed. A new pane with such a pointer needs the same.
CMainFrame::~CMainFrame()
{
    // The watch manager's thread reads through the project manager: it stops first, once the watch pane (a
    // child window, destroyed after this) has let go of it.
    if (m_watch)
        m_watch->SetWatchManager(nullptr);
    // So do the oscilloscope, the run-time monitor's pane and the graphic trigger's polling task.
    if (m_asyncGraph)
        m_asyncGraph->SetWatchManager(nullptr);
    if (m_runtimeStatus)
        m_runtimeStatus->SetPrjManager(nullptr);
    if (CGraphRealDebWnd* graphWindow = CGraphRealDebWnd::Find(this))
        graphWindow->ReleaseTrigger();
    m_watchManager.reset();
    // The project manager's tasks write to the output tabs: it goes before them.
    if (m_prj) {
        m_prj->SetOutputWindow(nullptr);
        m_prj->SetFindWindow(nullptr);
        m_prj->SetDebugWindow(nullptr);
        m_prj->SetMessagesWindow(nullptr);
        m_prj->SetMainWindow(nullptr, 0, 0, false);
    }
    // Destroyed explicitly, after its window pointers were cleared, so that the moment does not
    // depend on the order in which the members are declared.
    m_prj.reset();
}


// The order follows the references: the commands keep using the host, so the host is made first.
// Before this has run, IsPrjModified answers false because m_projectCommands is still null.
void CMainFrame::InitProjectPart()
{
    m_eventSink = std::make_unique<CFrameEventSink>(*this);
    m_projectHost = std::make_unique<CFrameProjectHost>(*this);
    m_projectCommands = std::make_unique<prjcmd::CProjectCommands>(*m_projectHost);
    m_projectCommands->SetExtensions(&App().GetExtensionMng());
    InitFrameMessages();
}

// The separator at the end divides the project commands from whatever is appended to the menu
// next.
void CMainFrame::AppendProjectMenu(wxMenu* file)
{
    file->Append(ids::kNewPrj, "N&ew project...", "Create a new project");
    file->Append(ids::kOpenPrj, "Open pro&ject...\tCtrl+Shift+O", "Open an existing project");
    file->Append(ids::kViewPrj, "&View project (read only)...", "Open a project without changing it");
    file->Append(ids::kClosePrj, "C&lose project", "Close the open project");
    file->Append(ids::kSavePrj, "Save projec&t\tCtrl+Shift+S", "Save the open project");
    file->Append(ids::kSaveAsPrj, "Save p&roject As...", "Save the project under another name and open it");
    file->AppendSeparator();
}

void CMainFrame::BindProjectCommands()
{
    // Maps command numbers to member functions. kClosePrj and kClosePrjAlways share OnCloseprj,
    // but only kClosePrj gets an update handler below, so single project mode does not grey the
    // other one here.
    const struct {
        int id;
        void (CMainFrame::*handler)();
    } commands[] = {
        {ids::kNewPrj, &CMainFrame::OnNewprj},     {ids::kOpenPrj, &CMainFrame::OnOpenprj},
        {ids::kViewPrj, &CMainFrame::OnViewprj},   {ids::kClosePrj, &CMainFrame::OnCloseprj},
        {ids::kClosePrjAlways, &CMainFrame::OnCloseprj}, {ids::kSavePrj, &CMainFrame::OnSaveprj},
        {ids::kSaveAsPrj, &CMainFrame::OnSaveasprj},
    };
    for (const auto& command : commands)
        Bind(
            wxEVT_MENU, [this, handler = command.handler](wxCommandEvent&) { (this->*handler)(); }, command.id);
    // Read once, at binding, and captured by value in the handlers. With a single project from the
    // command line, commands that would change to another project are greyed.
    const bool single = [] {
        auto* app = dynamic_cast<CDravonixApp*>(wxTheApp);
        return app && app->GetCommandLine().m_singlePrj;
    }();
    auto open = [this] { return m_prj && m_prj->IsOpen(); };
    for (int id : {ids::kNewPrj, ids::kOpenPrj, ids::kViewPrj})
        Bind(
            wxEVT_UPDATE_UI, [single](wxUpdateUIEvent& e) { e.Enable(!single); }, id);
    Bind(
        wxEVT_UPDATE_UI, [single, open](wxUpdateUIEvent& e) { e.Enable(!single && open()); }, ids::kClosePrj);
    Bind(
        wxEVT_UPDATE_UI, [single, open](wxUpdateUIEvent& e) { e.Enable(!single && open()); }, ids::kSaveAsPrj);
    // View > Resources, after the local variables: the project's resources document in its window.
    wxMenu* viewMenu = nullptr;
    // The new item follows the local variables item wherever that stands: FindItem gives the menu
    // that holds it and FindChildItem its position, so with position 2 the item is inserted at 3.
    // Without a menu bar or that item nothing is inserted, but the command is still bound.
    if (GetMenuBar() && GetMenuBar()->FindItem(ids::kViewLocalVars, &viewMenu) && viewMenu) {
        std::size_t position = 0;
        viewMenu->FindChildItem(ids::kViewLocalVars, &position);
        viewMenu->Insert(position + 1, ids::kViewResources, "Reso&urces",
                         wxString(PromptPart(LoadTranslatedString(ids::kViewResources))));
    }
    Bind(
        wxEVT_MENU,
        [this](wxCommandEvent&) {
            Trace("OnViewResources");
            if (!m_prj || !m_prj->IsOpen())
                return;
            // A project without resources gets an empty resources element to fill.
            if (!m_prj->GetWorkspace().HasResourcesPCN()) {
                // The element belongs to this local document and goes with it at the end of the
                // block, so the handle passed on is good only during the call.
                pugi::xml_document empty;
                m_prj->GetWorkspace().SetResourcesPCN(empty.append_child("resources"));
            }
            if (auto* resources = dynamic_cast<CDRFrameworkDoc*>(OpenResourcesDocument()))
                resources->ShowWindow();
        },
        ids::kViewResources);
    Bind(
        wxEVT_UPDATE_UI, [open](wxUpdateUIEvent& e) { e.Enable(open()); }, ids::kViewResources);
    Bind(
        wxEVT_UPDATE_UI,
        [this, open](wxUpdateUIEvent& e) {
            // Save is also offered when only an external part needs saving, although the project
            // itself is unchanged.
            e.Enable(open() && !m_prj->IsReadOnly() &&
                     (IsPrjModified() || m_projectCommands->AnyExternalNeedsSave()));
        },
        ids::kSavePrj);
}

// ---- the hub

long CMainFrame::OnPrjEvent(unsigned code, std::intptr_t value)
{
    // The target's symbols read (at a connection): the watch list kept with the project can come back.
    if (code == prj::PRJEVT_SYMBOLS_UPDATE_END && m_watchListPending)
        CallAfter([this] { LoadPendingWatchList(); });
    // The hub calls back into m_eventSink on the same stack, so the reactions are done when this
    // returns, apart from those that post or use CallAfter.
    return hub::OnPrjEvent(*m_eventSink, code, value);
}

// Tasks are queued and run one per timer tick by RunPendingTask, in the order in which they came.
void CMainFrame::OnPrjTask(qe::WPARAM wParam, qe::LPARAM lParam)
{
    if (!m_prj) {
        ProgramError("MainFrm", __LINE__, L"a task without a project manager");
        return;
    }
    // The project manager's task resumes after a pause, without blocking the windows meanwhile.
    m_pendingTasks.emplace_back(wParam, lParam);
    // Only the first entry starts the timer. With more waiting, it is already running or
    // RunPendingTask has started it again.
    if (m_pendingTasks.size() == 1)
        StartTimer(kTimerPrjTask, 50, true);
}

void CMainFrame::RunPendingTask()
{
    if (m_pendingTasks.empty())
        return;
    // The entry is taken out and the timer set before the task runs, because the task may queue
    // another. With A and B waiting, A leaves and the timer is set for B; if A then queues C, the
    // size is 2 and the timer is not started a second time. With A alone, C makes the size 1 and
    // starts it.
    const auto [wParam, lParam] = m_pendingTasks.front();
    m_pendingTasks.erase(m_pendingTasks.begin());
    if (!m_pendingTasks.empty())
        StartTimer(kTimerPrjTask, 50, true);
    if (m_prj)
        m_prj->Message(static_cast<unsigned>(wParam), static_cast<long>(lParam));
}

void CMainFrame::BroadcastMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    // A broadcast raised by a receiver during a broadcast is dropped, not kept for later, so no
    // receiver may count on it arriving.
    if (m_broadcasting)
        return;
    m_broadcasting = true;
    // Floating panes are children of the frame too: their windows are reached in the same walk. The receivers
    // are gathered first and held weakly: a receiver may destroy windows (an editor closing with its project,
    // a view taking its toolbars away), and those are then passed over, never reached through a dangling pointer.
    std::vector<wxWeakRef<wxWindow>> receivers;
    // Walked with an explicit stack that takes the last entry first, so receivers are not reached
    // in the order in which the windows were created.
    std::vector<wxWindow*> pending(GetChildren().begin(), GetChildren().end());
    while (!pending.empty()) {
        wxWindow* window = pending.back();
        pending.pop_back();
        if (dynamic_cast<IFrameMessageWindow*>(window))
            receivers.emplace_back(window);
        for (wxWindow* child : window->GetChildren())
            pending.push_back(child);
    }
    for (const wxWeakRef<wxWindow>& window : receivers)
        if (window && !window->IsBeingDeleted())
            if (auto* receiver = dynamic_cast<IFrameMessageWindow*>(window.get()))
                receiver->OnFrameMessage(message, wParam, lParam);
    m_broadcasting = false;
}

// Works the answer out anew and leaves it in m_anyDocumentModified, which the status panes and the
// project host read without searching. The first modified document ends the search.
bool CMainFrame::AreDocumentsModified()
{
    m_anyDocumentModified = false;
    for (wxDocument* doc : App().GetDocManager()->GetDocumentsVector()) {
        auto* sfc = dynamic_cast<CSFCDocLink*>(doc);
        // CommitToModel is called only for an SFC document not marked as modified; when it answers
        // true, the document counts as modified although its own mark did not say so.
        if (doc->IsModified() || (sfc && sfc->CommitToModel())) {
            m_anyDocumentModified = true;
            break;
        }
    }
    return m_anyDocumentModified;
}

bool CMainFrame::IsPrjModified() const
{
    return m_projectCommands && m_projectCommands->IsPrjModified();
}

int CMainFrame::SaveModifiedProject(bool ask)
{
    return m_projectCommands->SaveModifiedProject(ask);
}

// Writes the project, not the editors: documents with unsaved changes have to be saved before, as
// SaveAllDocuments does. A failure is told to the user here, so callers need no message of their
// own.
bool CMainFrame::SaveProject(bool addToRecentFiles)
{
    if (!m_prj || !m_prj->SaveProject()) {
        AskBox(LoadTranslatedString(prjcmd::kStrSaveFailed), qe::shell::kMbOk | qe::shell::kMbIconError);
        return false;
    }
    const std::wstring path = m_prj->GetWorkspace().GetPathName();
    if (addToRecentFiles && CWorkspaceFileSystem::IsWorkspaceFile(path)) {
        App().AddToRecentFileList(path);
        AddRecentProject(path);
    }
    if (App().GetFrameworkDocBase())
        App().GetExtensionMng().FireEvent(L"afterSave", qe::Variant());
    // Counted again after the write, because the flag still holds the result of the last search.
    AreDocumentsModified();
    SetProjectTitle(false);
    return true;
}

void CMainFrame::SaveAllDocuments()
{
    for (wxDocument* doc : App().GetDocManager()->GetDocumentsVector()) {
        if (!doc->IsModified())
            continue;
        // The program's own documents save through Save. Others are written directly under their
        // file name; one without a name is passed over, since Save would open a dialog to ask for
        // it.
        if (dynamic_cast<CDocumentRO*>(doc) || dynamic_cast<CDRFrameworkDoc*>(doc))
            doc->Save();
        else if (!doc->GetFilename().empty()) // a plain text file with a name of its own
            doc->OnSaveDocument(doc->GetFilename());
    }
}

void CMainFrame::CloseObjectDocuments()
{
    // One at a time from the start: a POU's editor closes the editors of the objects it owns with it.
    wxDocManager* manager = App().GetDocManager();
    // With the marks cleared first, closing asks nothing about changes, neither for a document nor
    // for those it closes with it. Whoever wants the changes kept must save before calling this.
    for (wxDocument* doc : manager->GetDocumentsVector())
        if (dynamic_cast<qe::shell::CPseudoDocument*>(doc))
            doc->Modify(false);
    // Searched from the start after each close, because one close can take other documents with it
    // and a pointer kept from before could be stale. The loop ends when no such document is left
    // or when one refuses to close, which would otherwise be found again without end.
    for (;;) {
        wxDocument* next = nullptr;
        for (wxDocument* doc : manager->GetDocumentsVector())
            if (dynamic_cast<qe::shell::CPseudoDocument*>(doc)) {
                next = doc;
                break;
            }
        if (!next || !manager->CloseDocument(next, true))
            break;
    }
}

void CMainFrame::SetProjectTitle(bool noName)
{
    const bool open = m_prj && m_prj->IsOpen();
    const std::wstring app = App().Parameters().applicationName;
    // Three outcomes: an open project gives its name and read-only state; no project with noName
    // true gives the title that says so; no project with noName false gives the application's name
    // alone.
    SetTitle(open || noName ? wxString(prjcmd::ProjectTitle(app, GetPrjName(), open && m_prj->IsReadOnly(),
                                                            noName || !open))
                            : wxString(app));
}

void CMainFrame::AddExternalPrjSaveFunc(std::function<bool()> needsSave, std::function<bool()> save)
{
    App().GetExtensionMng().AddExternalSave(nullptr, std::move(needsSave), std::move(save));
}

// The frame's questions and messages pass through here. A hook, when set, answers instead of the
// box and receives no caption; its result must be one of the numbers callers compare with, such as
// online::kIdYes.
int CMainFrame::AskBox(const std::wstring& text, unsigned type, const std::wstring& caption)
{
    if (m_boxHook)
        return m_boxHook(text, type);
    return ShowBox(text, caption, type);
}

void CMainFrame::OnPouSaved(qe::WPARAM, qe::LPARAM)
{
    // A document wrote its body back: the project is written, unless a save of all documents (Save, Save As or
    // the save question) is the one writing them.
    if (m_projectCommands->IsSavingAs() || m_projectCommands->IsSaving() || !m_prj || !m_prj->IsOpen())
        return;
    // False keeps the project from being put into the recent lists each time a single document is
    // saved.
    SaveProject(false);
    if (m_tree)
        m_tree->Refresh();
}

// ---- project life

bool CMainFrame::OpenProject(const std::wstring& path)
{
    Trace("OpenProject");
    const bool opened = m_projectCommands->OpenProject(path);
    // Set whatever the result was: when no project is open afterwards, the title falls back to the
    // application's name.
    SetProjectTitle(false);
    return opened;
}

bool CMainFrame::CloseProject(bool ask)
{
    if (!m_prj)
        return true;
    // With nothing open the way is free at once, unless the project lock is still held; then Close
    // without saving decides the answer.
    if (!m_prj->IsOpen())
        return !m_prj->HoldsProjectLock() || m_prj->Close(false);
    return m_projectCommands->CloseProject(ask);
}

bool CMainFrame::CreateNewProject(const std::wstring& name, const std::wstring& folder, const std::wstring& targetId,
                                  bool caseSensitive)
{
    auto* app = dynamic_cast<CDravonixApp*>(&App());
    CNewProjectData data;
    // Checked before the current project is closed, so an unknown target leaves that project open.
    if (!app || !app->GetCatalogue().FillNewProjectData(targetId, data)) {
        AskBox(LoadTranslatedString(prjcmd::kStrCreateFailed), qe::shell::kMbOk | qe::shell::kMbIconError);
        return false;
    }
    // The user can refuse here. That is not a failure to create, so no message follows.
    if (!CloseProject(true))
        return false;
    data.m_name = name;
    data.m_folder = folder;
    data.m_caseSensitive = caseSensitive;
    std::wstring projectFile;
    // Create fills in the path of the project file but does not open it; that happens at the end,
    // once the extensions have had their turn.
    if (!m_prj->Create(data, projectFile)) {
        AskBox(LoadTranslatedString(prjcmd::kStrCreateFailed), qe::shell::kMbOk | qe::shell::kMbIconError);
        return false;
    }
    // The extensions make what belongs to the new project (the HMI designer its page project) before it opens.
    App().GetExtensionMng().FireEvent(L"createNewProject", qe::Variant(projectFile));
    return OpenThroughApplication(projectFile);
}

bool CMainFrame::OpenThroughApplication(const std::wstring& path)
{
    // The IDE's application opens projects (and archives) through OpenProject; a bare framework application
    // (the tests') has no project road.
    if (dynamic_cast<CDravonixApp*>(&App()))
        return App().OpenDocumentFile(path);
    return OpenProject(path);
}

// The folder remembered by New and Save As is offered first, with the documents folder and the
// home folder to fall back on.
std::wstring CMainFrame::LastDirOrFallback() const
{
    return prjcmd::InitialProjectFolder(qe::Profile::Application().GetString(L"Settings", L"Lastdir", L""),
                                        DocumentsFolder(), HomeFolder());
}

void CMainFrame::OnNewprj()
{
    Trace("OnNewprj");
    // The open project goes before the dialog appears, so cancelling the dialog leaves the welcome
    // page and no project.
    if (!CloseProject(true))
        return;
    auto* app = dynamic_cast<CDravonixApp*>(&App());
    if (app)
        app->ShowWelcomePage();
    CDlgNewProject dialog(app ? &app->GetCatalogue() : nullptr, this);
    dialog.m_initialFolder = LastDirOrFallback();
    qe::shell::CExtensionMng& extensions = App().GetExtensionMng();
    dialog.m_presetTargetId = qe::VariantToText(extensions.GetValue(L"$$DRSCAN_TARGETID$$"));
    const std::wstring commString = qe::VariantToText(extensions.GetValue(L"$$DRSCAN_COMMSTRING$$"));
    // Both values are used up here, before the dialog: left in place after a cancel, they would
    // preset the next new project as well.
    extensions.SetValue(L"$$DRSCAN_TARGETID$$", qe::Variant());
    extensions.SetValue(L"$$DRSCAN_COMMSTRING$$", qe::Variant());
    if (m_newProjectDialogHook ? !m_newProjectDialogHook(dialog) : dialog.DoModal() != kDlgOk)
        return;
    const std::wstring path = dialog.GetProjectPath();
    // The folder above the project is remembered: "/home/u/p1" stores "/home/u". Without a slash,
    // find_last_of gives npos and the whole path is stored.
    qe::Profile::Application().WriteString(L"Settings", L"Lastdir", path.substr(0, path.find_last_of(L'/')));
    // The communication string is applied only after the project was created and opened, because
    // it is set on the open project.
    if (CreateNewProject(dialog.m_name, path, dialog.m_targetId, dialog.m_caseSensitive) && !commString.empty())
        m_prj->ConfigCommString(commString);
}

void CMainFrame::OnOpenprj()
{
    Trace("OnOpenprj");
    std::wstring defaultExt, filter;
    m_prj->GetWorkspace().GetDlgFilter(defaultExt, filter, 0);
    std::wstring chosen;
    if (m_openDialogHook) {
        chosen = m_openDialogHook();
    } else {
        wxFileDialog dialog(this, "Open project", wxString(m_lastFolder), "", wxString(filter),
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_OK)
            chosen = dialog.GetPath().ToStdWstring();
    }
    // Empty means a cancelled dialog, and a hook says the same by returning an empty string.
    if (chosen.empty())
        return;
    if (OpenThroughApplication(chosen) && m_prj->IsOpen()) {
        m_lastFolder = m_prj->GetWorkspace().GetWorkingDir();
        SetProjectTitle(false);
    }
}

void CMainFrame::OnViewprj()
{
    Trace("OnViewprj");
    // OpenPrjManager passes this mark to the project manager. It is taken back however OnOpenprj
    // ends, a cancelled dialog included, or the next ordinary opening would be read-only too.
    m_readOnlyView = true;
    OnOpenprj();
    m_readOnlyView = false;
    SetProjectTitle(false);
}

void CMainFrame::OnCloseprj()
{
    Trace("OnCloseprj");
    if (!CloseProject(true))
        return;
    // An unattended run has nobody to show the welcome page to: it ends with exit code 0 through
    // the callback.
    if (m_batchDownload || !m_changeTargetId.empty()) {
        if (m_onEndProcess)
            m_onEndProcess(0);
        return;
    }
    if (auto* app = dynamic_cast<CDravonixApp*>(&App()))
        app->ShowWelcomePage();
    SetProjectTitle(true);
}

void CMainFrame::OnSaveprj()
{
    Trace("OnSaveprj");
    if (m_prj && m_prj->IsOpen())
        m_projectCommands->OnSaveProject();
}

void CMainFrame::OnSaveasprj()
{
    Trace("OnSaveasprj");
    if (!m_prj || !m_prj->IsOpen())
        return;
    std::wstring defaultExt, filter;
    m_prj->GetWorkspace().GetDlgFilter(defaultExt, filter, 1);
    CDlgSaveAsProject dialog(this);
    dialog.m_baseDirectory = LastDirOrFallback();
    dialog.m_name = GetPrjName();
    // The present file's extension is kept, with the filter's default only for a name without one.
    // GetExt leaves out the dot, so it is put back: "a.xyz" gives ".xyz".
    dialog.m_extension = wxFileName(m_prj->GetWorkspace().GetPathName()).GetExt().empty()
                             ? defaultExt
                             : L"." + wxFileName(m_prj->GetWorkspace().GetPathName()).GetExt().ToStdWstring();
    dialog.SetFileTypes(filter);
    if (m_saveAsDialogHook ? !m_saveAsDialogHook(dialog) : dialog.DoModal() != kDlgOk)
        return;
    const std::wstring newPath = dialog.GetPathName();
    // Everything before the last slash: "/p/new/a.x" gives "/p/new". If that folder cannot be had,
    // nothing has been written yet and the open project stays as it was.
    const std::wstring folder = newPath.substr(0, newPath.find_last_of(L'/'));
    if (!prjcmd::CreateSaveAsFolder(folder))
        return;
    qe::Profile::Application().WriteString(L"Settings", L"Lastdir", dialog.m_baseDirectory);
    const bool framework = App().GetFrameworkDocBase() != nullptr;
    if (framework)
        App().GetExtensionMng().FireEvent(L"preSaveAs", qe::Variant(newPath));
    if (IsPrjModified()) {
        // Raised around the saves because each saved document reports to OnPouSaved, which would
        // otherwise write the project under its old name once per document.
        m_projectCommands->SetSavingAs(true);
        SaveAllDocuments();
        m_projectCommands->SetSavingAs(false);
    }
    // A failure ends the command here: the old project stays open and no "postSaveAs" is fired.
    if (!m_prj->SaveProjectAs(newPath.c_str(), nullptr))
        return;
    if (framework)
        App().GetExtensionMng().FireEvent(L"postSaveAs", qe::Variant(newPath));
    // The changes were written above, so the old project closes without a question, and the copy
    // is then opened like any other project.
    if (m_prj->IsOpen())
        CloseProject(false);
    if (OpenThroughApplication(newPath) && m_prj->IsOpen())
        m_lastFolder = m_prj->GetWorkspace().GetWorkingDir();
}

// ---- object documents

std::wstring CMainFrame::GetObjectDocPath(CPlcObject* object, const std::wstring& suffix)
{
    if (!object) {
        ProgramError("MainFrm", __LINE__, L"no object");
        return L"";
    }
    if (!m_prj || !m_prj->IsOpen())
        return L"";
    // The path names an object and no file of its own; ObjectOfDocPath turns it back into the
    // object. An empty result means that no document can be opened, and OpenObjectDocument tests
    // for it.
    return m_docPaths.Path(m_prj->GetWorkspace().GetPrjPath(), object, suffix);
}

CPlcObject* CMainFrame::ObjectOfDocPath(const std::wstring& path) const
{
    return m_docPaths.Resolve(path);
}

bool CMainFrame::IsDocumentPathOpen(const std::wstring& path) const
{
    return App().GetDocManager()->FindDocumentByPath(path) != nullptr;
}

bool CMainFrame::CloseDocumentByPath(const std::wstring& name)
{
    if (name.empty())
        return false;
    wxDocManager* manager = App().GetDocManager();
    for (wxDocument* doc : manager->GetDocumentsVector()) {
        // Only the name is compared, without folder and extension and without regard to case:
        // "/p/12.x" matches "12".
        if (!wxFileName(doc->GetFilename()).GetName().IsSameAs(wxString(name), false))
            continue;
        // The documents a POU opened for its own objects go first, while their parent is still
        // there. The modified mark is then cleared so that closing asks nothing.
        if (auto* pou = dynamic_cast<CPOUDocument*>(doc))
            pou->CloseChildDocuments(true);
        doc->Modify(false);
        return manager->CloseDocument(doc, true);
    }
    return false;
}

bool CMainFrame::CloseObjectDocument(CPlcObject* object)
{
    if (!object) {
        ProgramError("MainFrm", __LINE__, L"no object");
        return false;
    }
    return m_docPaths.IsKnown(object) && CloseDocumentByPath(m_docPaths.NumberText(object));
}

// Reduces the object to the one that has an editor, turns away those without one, opens its pseudo
// path and then brings the document into line with the project's read-only and debug state. Null
// does not always mean that nothing happened: an interface, for instance, is selected in the tree.
wxDocument* CMainFrame::OpenObjectDocument(CPlcObject* object, const std::wstring& instancePath)
{
    if (!object || !m_prj || !m_prj->IsOpen())
        return nullptr;
    // A member of a structure or an element of an enumeration: its editor opens with the row selected.
    std::wstring member;
    // A variable with an owner is replaced by that owner, and its name is kept only for a
    // structure or an enumeration. A function block's variable therefore opens the block with no
    // row selected, while a variable without an owner stays and goes to OpenGlobalVariable.
    if (object->GetObjType() == PLCOBJ_VAR && object->GetOwner()) {
        if (object->GetOwner()->IsKindOf(PLCOBJ_STRUCT | PLCOBJ_ENUM))
            member = object->GetName();
        object = object->GetOwner();
    }
    const auto kind = object->GetObjType();
    // Tested on the object after the step up to the owner, so a path given with a function block's
    // variable is accepted.
    if (!instancePath.empty() && kind != PLCOBJ_FUNCTIONBLOCK) {
        ProgramError("MainFrm", __LINE__, L"an instance path for an object that is no function block");
        return nullptr;
    }
    if (kind == PLCOBJ_METHODPROTO && (!object->GetOwner() || object->GetOwner()->GetObjType() != PLCOBJ_INTERFACE)) {
        ProgramError("MainFrm", __LINE__, L"a method prototype outside an interface");
        return nullptr;
    }
    const bool userFolders = m_prj->GetWorkspace().IsUsingCustomWorkspace();
    // Still a variable here means that it has no owner, so it is looked for among the global ones.
    if (kind == PLCOBJ_VAR)
        return OpenGlobalVariable(object, userFolders);
    if (kind == PLCOBJ_INTERFACE) {
        SelectObjectInTree(object);
        return nullptr;
    }
    if (kind == PLCOBJ_VARGROUP && !userFolders)
        return OpenGlobalVars(); // a group's variables are edited in the project's global variables
    // Object kinds are single bits, so one mask tests for any POU. A variable group gets this far
    // only with user folders; otherwise it has already left for the global variables.
    const bool pou = (kind & PLCOBJ_MASK_POUS) != 0;
    const bool definition = kind == PLCOBJ_MACRO || kind == PLCOBJ_ENUM || kind == PLCOBJ_STRUCT ||
                            kind == PLCOBJ_SUBRANGE || kind == PLCOBJ_TYPEDEF || kind == PLCOBJ_METHODPROTO ||
                            kind == PLCOBJ_VARGROUP;
    if (!pou && !definition)
        return nullptr;
    int language = 0;
    if (pou) {
        const auto* program = dynamic_cast<const CPlcProgram*>(object);
        language = program ? program->GetLanguage() : 0;
        if (kind == PLCOBJ_METHOD) {
            CPlcObject* owner = object->GetOwner();
            // The owner must be a function block and both must come from a library or neither:
            // otherwise the method and its block would not belong together.
            if (!owner || owner->GetObjType() != PLCOBJ_FUNCTIONBLOCK || owner->IsLibrary() != object->IsLibrary()) {
                ProgramError("MainFrm", __LINE__, L"a method without its function block");
                return nullptr;
            }
            // The block's document is opened first, since a method's document belongs under it.
            // The call goes only one level deep, because the owner is known to be a function block
            // here. If the block cannot be opened, neither is the method.
            if (!object->IsLibrary() && !IsDocumentPathOpen(GetObjectDocPath(owner)) && !OpenObjectDocument(owner))
                return nullptr;
        }
        // For language 6 the name must also be found among the functions and function blocks by a
        // symbol query. The unique_ptr takes over the list that Query returns.
        if (language == 6) {
            CPrjSymbols symbols(m_prj.get());
            symbols.ResetFilters();
            symbols.SetFiltObjType(PLCOBJ_FUNCTION | PLCOBJ_FUNCTIONBLOCK);
            symbols.SetFiltSymLoc(1);
            std::unique_ptr<CPlcObjList> found(symbols.Query(object->GetName(), L"OpenObjectDocument"));
            if (!found || found->GetCount() == 0)
                return nullptr;
        }
        // Language 7 and encoded objects get no document.
        if (language == 7 || object->isEncoded())
            return nullptr;
    }
    const std::wstring path = GetObjectDocPath(object);
    if (path.empty())
        return nullptr;
    wxDocument* doc = static_cast<wxDocument*>(App().GetDocManager() ? OpenPseudoPath(path) : nullptr);
    if (!doc)
        return nullptr;
    if (auto* ro = dynamic_cast<CDocumentRO*>(doc)) {
        // A library object is locked whatever the project's state. Macros from outside a library
        // are left with the state their document already has; the rest follow the project.
        if (object->IsLibrary()) {
            ro->SetLocked(true);
            ro->SetReadOnly(ro->IsReadOnly());
        } else if (kind != PLCOBJ_MACRO) {
            ro->SetReadOnly(m_prj->IsReadOnly());
        }
        auto* pouDoc = dynamic_cast<CPOUDocument*>(doc);
        if (pou && m_prj->GetDebugState()) {
            // Debug mode: the document shows the project's debug points and the halted position.
            ShowDocumentTriggers(doc);
            ShowActiveBreakpoint(doc);
            if (pouDoc && !instancePath.empty())
                pouDoc->SetInstancePath(instancePath);
            // Sent after the debug points, the halted position and the instance path are set, so
            // the views refresh with all of them. The hint can live on the stack because
            // UpdateAllViews calls the views before it returns.
            CDocHint refresh(16, nullptr);
            doc->UpdateAllViews(nullptr, &refresh);
        } else if (pouDoc && !instancePath.empty()) {
            pouDoc->SetInstancePath(instancePath);
        }
        ro->UpdateTitle();
    }
    if (!member.empty()) {
        // A member name is kept only for a structure or an enumeration, so anything but a
        // structure is an enumeration here. The hint carries the address of the local name and is
        // valid only during the call.
        CDocHint select(kind == PLCOBJ_STRUCT ? TYPEHINT_SELECT_MEMBER : TYPEHINT_SELECT_ELEMENT, &member);
        doc->UpdateAllViews(nullptr, &select);
    }
    // Posted and not done at once, so the focus moves after the opening and whatever command led
    // to it are finished.
    if (pou || kind == PLCOBJ_MACRO)
        GetMessageTarget().Post(ids::WM_FOCUS_VIEW_LATER, 0, reinterpret_cast<qe::LPARAM>(doc));
    if (userFolders)
        SelectObjectInTree(object);
    return doc;
}

wxDocument* CMainFrame::OpenGlobalVariable(CPlcObject* variable, bool userFolders)
{
    CPlcModule* module = m_prj->GetMainModule();
    wxDocument* doc = nullptr;
    if (!userFolders) {
        // The variable must be one of the main module's global variables.
        if (!module || !module->GetGlobalVars().FindEl(variable->GetName()))
            return nullptr;
        doc = OpenGlobalVars();
    } else {
        const auto* var = dynamic_cast<const CPlcVar*>(variable);
        // Stays null when the object is no CPlcVar, when there is no main module or when the group
        // is not found; no document is opened then.
        CPlcVarGroup* group =
            var && module ? module->GetGlobalVars().GetGroup(std::wstring_view(var->GetGroupName())) : nullptr;
        if (!group)
            return nullptr;
        doc = OpenPseudoPath(GetObjectDocPath(group));
        if (auto* ro = dynamic_cast<CDocumentRO*>(doc)) {
            if (group->IsLibrary())
                ro->SetLocked(true);
            ro->SetReadOnly(m_prj->IsReadOnly());
        }
        // The variable itself is selected in the tree, although the document that opens is its
        // group's.
        SelectObjectInTree(variable);
    }
    if (doc) {
        // The editor shows the variable (hint 5 with its name).
        std::wstring name = variable->GetName();
        CDocHint show(5, &name);
        doc->UpdateAllViews(nullptr, &show);
    }
    return doc;
}

wxDocument* CMainFrame::OpenPseudoPath(const std::wstring& path)
{
    // Opening by pseudo path needs the shell's own document manager; with any other the answer is
    // null, which callers treat as nothing opened.
    auto* manager = dynamic_cast<qe::shell::CQeDocManager*>(App().GetDocManager());
    return manager ? manager->OpenPath(path) : nullptr;
}
