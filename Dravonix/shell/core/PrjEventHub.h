#pragma once
// The project event hub without windows: what the main frame does with each project event (PRJ_EVENT_MESSAGE)
// of the project manager. The hub decides; the frame (IPrjEventFrame) carries out the named reactions, asks
// its questions and passes the event on. A recording frame drives it in the tests.
//
// Order for every event: the reaction of its code (it may answer at once, then nothing else happens); unless
// the code is 4, 59 or 60 the event is broadcast to every window with lParam 0 and, in debug mode only, sent to
// the trigger windows with the lParam as received; the watch manager always gets it. Heap records handed over
// as lParam (events 3 and 35) are freed after the last receiver saw them, on every path.
#include <cstdint>
#include <string>

class CPlcObject;

namespace hub {

// The frame's reactions without an answer. The value of Do() is the reaction's argument (a tab, a flag, an
// object as an integer) where the comment names one.
enum class Reaction {
    SelectOutputTab,          // value: tab (0 "Build", 3 the extensions' "Resources" tab)
    ShowOutputTab,            // value: tab; the output pane is shown
    RefreshTreeBuildState,    // event 2
    AddPostBuildError,        // error 2048 of class P in the project manager's error list
    DeleteCodeFile,           // the project's base name plus ".cod"
    RunDownload,              // command 32779
    ClearDownloadAfterBuild,
    CloseProjectNoQuestions,  // CPrjManager::Close without saving
    CloseProjectAsking,       // CMainFrame::CloseProject with asking
    EndProcess,               // value: exit code
    RefreshVarGroupItem,      // value: the variable's object; its group's item in the tree
    ReloadVarsDocuments,      // value: the variable's object (documents of its group's name)
    OpenObjectDocument,       // value: the object
    AfterConnectionChange,    // event 4
    ProjectClosing,           // event 5
    ProjectOpened,            // event 7
    RemoveObjectItem,         // value: the object
    DropObjectHandle,         // value: the object (its document number becomes unknown)
    DropAllObjectHandles,     // event 53
    RebuildOperatorsTree,     // event 14
    RebuildProjectTree,       // event 14
    PreprocessBegin,          // event 16: tree emptied, library tabs reset, output shown, "Build" selected
    LibrariesReloading,       // event 13: the trees and library tabs let go of the library modules about to go
    CloseObjectDocumentByNumber, // value: the object (event 18)
    RefreshStatus,            // status bar
    ClearAskingTriggers,
    PostClose,                // WM_CLOSE to the frame
    PreprocessEnd,            // event 26: library tabs, library tree, project tree, view options
    OpenResourcesDocument,
    CloseLocalVarsPane,
    PostDownloadCommand,      // 32779 posted
    ShowDocumentTriggers,     // event 29
    SetDocumentsReadOnly,     // value: flag
    SaveModifiedProjectNoAsk, // event 34
    ProjectAborted,           // event 35 outside batch runs: documents closed, trees, panes, title, status
    SwitchAutoUpdateOff,
    PostOpenProject,          // value: the path (a std::wstring*, valid during the call); posted with 1
    ShowWelcomePage,
    LibraryRemoved,           // value: the library module
    UpdateObjectItem,         // value: the object or 0 (whole tree)
    RefreshTaskNode,          // event 45
    RebuildLibraryTabs,       // event 47
    ResetCrossRef,            // value: 1 also the command-bar combo box (event 53), 0 (event 52)
    ShowProperties,           // value: the object name (a wchar_t*)
    ObjectDeleting,           // value: the object (event 56)
    ShowActiveBreakpoint,     // events 57 and 58
    WaitCursor,               // value: 1 on, 0 off
};

// The frame's questions.
enum class Query {
    HasPrjManager,
    HasExtensions,    // the framework document exists
    BatchRun,         // a batch download or a batch target change runs
    BatchDownload,
    ChangeTargetRun,  // a target change from the command line is pending
    PreProcessed,
    Compiled,         // CPrjManager::IsCompiled
    HasErrors,        // CPrjManager::GetErrorNum() != 0
    DownloadAfterBuild,
    DebugMode,        // CPrjManager::GetDebugState
    HasResources,     // CWorkspaceFileSystem::HasResourcesPCN
    AreDocumentsModified,
    IsPrjModified,
    LibsUpdatedOnOpen,
    AutoUpdateLibs,
};

// Extension events carry one value: none, a boolean or an integer.
struct ExtensionValue {
    enum Kind { Empty, Bool, Int } kind = Empty;
    long value = 0;
};

// Icons of the hub's message boxes (the box flags of the platform layer).
inline constexpr unsigned kIconError = 0x10, kIconWarning = 0x30, kYesNo = 0x4, kOkCancel = 0x1;
inline constexpr int kIdOk = 1, kIdYes = 6, kIdNo = 7;

class IPrjEventFrame {
public:
    virtual ~IPrjEventFrame() = default;
    virtual bool Ask(Query query) = 0;
    virtual void Do(Reaction reaction, std::intptr_t value = 0) = 0;
    // The named extension event; its result (negative cancels "prebuild" and "predownload").
    virtual long FireExtensionEvent(const wchar_t* name, const ExtensionValue& value) = 0;
    // A box with a translated string (caption 0: the application's); the answer.
    virtual int MessageBox(unsigned stringId, unsigned flags, unsigned captionId = 0) = 0;
    // Event 3: false when the tree refuses the object.
    virtual bool AddObjectToTree(CPlcObject* object, int position) = 0;
    // Event 26 in a batch download: CPrjManager::Connect then Ping; false when either fails (the frame has
    // appended string 190 to the build output).
    virtual bool ConnectBatchTarget() = 0;
    // Event 26 in a change-target run: change (differing id) or refresh the target; false on failure.
    virtual bool ChangeOrRefreshTarget() = 0;
    // Event 30: true when a document was opened and shown the place.
    virtual bool ShowFoundObject(std::intptr_t record) = 0;
    // Event 46: CPrjManager::CanDownload.
    virtual int CanDownload() = 0;
    // Event 57: the debug stepping handler keeps the reached breakpoint.
    virtual bool OnBreakpointHit(std::intptr_t module) = 0;
    // Step 3: PRJ_EVENT_MESSAGE with the code and lParam 0 to every window (guarded).
    virtual void Broadcast(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
    // Step 4: to every trigger window and the graphic-trigger window.
    virtual void SendToTriggerWindows(unsigned code, std::intptr_t lParam) = 0;
    // Step 5.
    virtual void WatchManagerOnPrjChange(unsigned code, std::intptr_t lParam) = 0;
    // An internal fault of the hub ("MainFrm", line).
    virtual void InternalFault(int line) = 0;
    // Event 57 sends event 29 to the frame itself (through the hub again).
    virtual void SendEventToSelf(unsigned code, std::intptr_t lParam) = 0;
};

// Message numbers the hub sends.
inline constexpr unsigned kPrjEventMessage = 0x8020;
inline constexpr unsigned kObjListChanged = 0x8004; // WM_APP_OBJLIST_CHANGED: 1 added, 2 deleted
inline constexpr unsigned kObjRenamed = 0x8008;

// Strings of the hub.
inline constexpr unsigned kStrOpenError = 151, kStrConnectError = 190, kStrRetryOpen = 270, kStrLibImport = 381,
                          kStrReadOnlyOpen = 1762, kStrNoComm = 1884, kStrAskSource = 1914, kStrAskSourceCaption = 193,
                          kStrRefused = 1772, kStrCannotAccept = 1778, kStrCommError = 1774, kStrResetAsk = 1773,
                          kStrAskSymbols = 228, kStrAskSymbolsCaption = 229, kStrDebugIdChanged = 116,
                          kStrDebugIdLost = 107;

// CMainFrame::OnPrjEvent: the answer of the event.
long OnPrjEvent(IPrjEventFrame& frame, unsigned code, std::intptr_t lParam);

// The codes that are never broadcast (sent from the connection watcher and the debug-id check).
bool IsNeverBroadcast(unsigned code);

} // namespace hub
