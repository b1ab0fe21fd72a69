#pragma once
// CMainFrame: the IDE's one main window on the framework's AUI MDI frame. It owns the project manager, the
// menu bar, seven toolbars, the status bar, eleven docking panes (their content windows attached when a pane
// first shows) and the output pane's tabs, which the project manager writes to.
//
// Its decisions (placement rule, close decision, command route, settings, message boxes, the automation
// request that opens a project) are the toolkit-free ones of Dravonix/shell/core/FrameLogic.h; this class
// carries them out with windows. Project events arrive as PRJ_EVENT_MESSAGE on the main window's message
// target and go through the toolkit-free hub (PrjEventHub.h); the File menu's project commands and the object
// documents are in FrameProject.cpp over ProjectCommands.h and ObjectDocPaths.h.
#include <functional>
#include <memory>
#include <string>
#include <cstdint>
#include <utility>
#include <vector>

#include "Dravonix/shell/core/DebugCommands.h"
#include "Dravonix/shell/core/DockRoom.h"
#include "Dravonix/shell/core/FrameLogic.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "Dravonix/shell/core/ProjectCommands.h"
#include "Dravonix/shell/core/ThemeStyle.h"
#include "Dravonix/shell/core/ToolsManager.h"
#include "Dravonix/shell/gui/OutputBar.h"
#include "Dravonix/shell/gui/WindowsList.h"
#include "QeProjectCore/manager/PrjWindows.h"
#include "QeShell/gui/MainFrame.h"

class CPrjManager;
class CPrsDefFile;
class CWorkspaceObj;
class CWorkspaceStatus;
class CLibraryBar;
class CLibraryTreeBar;
class IRefactoringFrame;
class CCrossRefView;
class CWatchBar;
class CAsyncGraphBar;
class CRuntimeStatusBar;
class CEmptyPane;
class wxStatusBar;
class wxDocument;
class CPlcObject;
class CPlcModule;
namespace libgen {
class ILibraryExporter;
}
namespace pugi {
class xml_document;
}
namespace objinfo {
class CObjectInfoPage;
}
class CFrameEventSink;
class CFrameProjectHost;
class CFrameServices;
class CWatchManager;
class wxArrayString;
class CSimulationManager;
struct CSimInstanceData;
struct CSimWorkspaceChoice;

// The one-shot timer of the project manager's tasks.
inline constexpr int kTimerPrjTask = 12;

// The main window's message target as the project manager sees it: the frame's target, and its message box
// (a call from another thread is sent to the user-interface thread and waits for the answer).
class CFrameMessageTarget : public qe::MessageTarget, public CMessageBoxHost {
public:
    CFrameMessageTarget(qe::MessageTarget& target, class CMainFrame& frame) : m_target(target), m_frame(frame) {}
    bool Post(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    qe::LRESULT Send(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    bool SendNotify(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    int MessageBox(const std::wstring& text, const std::wstring& caption, unsigned flags) override;

private:
    qe::MessageTarget& m_target;
    class CMainFrame& m_frame;
};

class CMainFrame : public qe::shell::CFWMainFrame_MDI, public CMsgWindow {
public:
    CMainFrame();
    ~CMainFrame() override;

    // Creates the window, bars, panes, the project manager and its wiring (OnCreate); false on failure.
    bool Build(qe::shell::CQeFrameworkApp& app, CPrsDefFile* catalogue, bool topMost);

    // ---- project
    CPrjManager* GetPrjManager() const { return m_prj.get(); }
    std::wstring GetPrjName() const;
    // Opens the project (the tree fills when it is loaded); false when the project manager refused it.
    bool OpenProject(const std::wstring& path);
    // Closes the open project, asking to save it when modified (ask); false when the user cancelled or the
    // save failed. True without a project.
    bool CloseProject(bool ask);
    void SetRestoreMode(int mode) { m_restoreMode = mode; }
    void SetPendingConnection(const std::wstring& connection) { m_pendingConnection = connection; }
    // File > Recent projects: the path goes to the top of the list (kept in the profile) and of the menu.
    void AddRecentProject(const std::wstring& path);
    const class CRecentProjects& RecentProjects() const { return *m_recent; }
    const std::wstring& GetLastFolder() const { return m_lastFolder; }
    void SetLastFolder(const std::wstring& folder) { m_lastFolder = folder; }
    void SetBatchDownload(bool on) { m_batchDownload = on; }
    bool IsBatchDownload() const { return m_batchDownload; }
    void SetNonInteractive(bool on) { m_nonInteractive = on; }
    // Run when the project manager abandons a project whose preprocessing failed (event 35).
    void SetOnProjectAborted(std::function<void()> handler) { m_onProjectAborted = std::move(handler); }
    bool IsTopMost() const { return m_topMost; }
    void SetAutomationLocks(int locks) { m_closeState.automationLocks = locks; }
    void SetPrintPreview(bool on) { m_closeState.printPreview = on; }

    // ---- panes and output
    COutputBar* GetOutputBar() const { return m_output; }
    CDockOutputWnd* GetOutputText(int controlId) const;
    // The project tree's window: null until a project showed in the project pane (the pane shows a hint before).
    CWorkspaceObj* GetProjectTree() const { return m_tree; }
    // The frame's side of a rename that automation asks for (trees, documents, event 55, save).
    IRefactoringFrame* GetRefactoringFrame();
    wxWindow* GetOutputTab(const wxString& name) override;
    bool OnPaneNotify(int code, int paneId, qe::shell::CDockContainerWnd* pane) override;
    // The content window made for a pane (null before it first showed, and for 59430 and 59432).
    wxWindow* GetPaneContent(int paneId) const;
    // The default layout of a first start.
    void SetDefaultLayout();
    void LoadBarState(const wxString& section);
    void ApplySettings();
    std::int64_t GetAutosavePeriod() const { return m_settings.autosavePeriodMs; }

    // ---- messages
    // CMsgWindow: the project manager's messages.
    void ShowText(const std::wstring& text, unsigned flags) override;
    // The frame's messages window: -1 without a box when quiet or the text is empty.
    int ShowMessage(const std::wstring& text, unsigned type);
    int FrameMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type);
    // The box itself, on the user-interface thread.
    int ShowBox(const std::wstring& text, const std::wstring& caption, unsigned type);
    void SetQuiet(bool on) { m_messages.SetQuiet(on); }
    CFrameMessageTarget& GetFrameTarget() { return *m_frameTarget; }

    qe::LRESULT OnWindowMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    void OnTimer(int timerId) override;

    // ---- project event hub, project commands and object documents (FrameProject.cpp)
    // PRJ_EVENT_MESSAGE: the hub (Dravonix/shell/core/PrjEventHub.h) with this frame's reactions.
    long OnPrjEvent(unsigned code, std::intptr_t value);
    // PRJ_TASK_MESSAGE: handed back to the project manager after a 50 ms one-shot timer.
    void OnPrjTask(qe::WPARAM wParam, qe::LPARAM lParam);
    // Sends the message to every descendant window (and floating pane) that takes frame messages; a broadcast
    // started while one runs does nothing.
    void BroadcastMessage(unsigned message, std::uintptr_t wParam, std::intptr_t lParam);
    bool AreDocumentsModified();
    bool IsPrjModified() const;
    int SaveModifiedProject(bool ask);
    // Writes the project; "Failed to save project" on failure.
    bool SaveProject(bool addToRecentFiles);
    void SetProjectTitle(bool noName);
    bool CreateNewProject(const std::wstring& name, const std::wstring& folder, const std::wstring& targetId,
                          bool caseSensitive);
    // A save pair of the program's own in the extension manager's list (save answers whether it saved).
    void AddExternalPrjSaveFunc(std::function<bool()> needsSave, std::function<bool()> save);
    void SetChangeTarget(const std::wstring& targetId) { m_changeTargetId = targetId; }
    // Ends the process with the code (batch runs); set by the application.
    void SetOnEndProcess(std::function<void(int)> handler) { m_onEndProcess = std::move(handler); }
    // Object documents by pseudo path.
    std::wstring GetObjectDocPath(CPlcObject* object, const std::wstring& suffix = {});
    wxDocument* OpenObjectDocument(CPlcObject* object, const std::wstring& instancePath = {});
    // The live object of a pseudo path (null for a made-up or stale number).
    CPlcObject* ObjectOfDocPath(const std::wstring& path) const;
    // Closes the first document whose file name is the name, without saving; false for none.
    bool CloseDocumentByPath(const std::wstring& name);
    bool CloseObjectDocument(CPlcObject* object);
    bool IsDocumentPathOpen(const std::wstring& path) const;
    // New objects may be added: a writable project open outside the debug state, no build or download running.
    bool CanCreateObject() const;
    // A question of the frame (the hook's answer when one is set).
    int AskBox(const std::wstring& text, unsigned type, const std::wstring& caption = {});
    // A box hook of the tests: answers instead of the dialog when set.
    void SetBoxHook(std::function<int(const std::wstring& text, unsigned type)> hook) { m_boxHook = std::move(hook); }
    prjcmd::CProjectCommands& ProjectCommands() { return *m_projectCommands; }
    // Test hooks of the project dialogs: they fill the dialog and answer OK (true) or Cancel.
    std::function<bool(class CDlgNewProject&)> m_newProjectDialogHook;
    std::function<bool(class CDlgSaveAsProject&)> m_saveAsDialogHook;
    std::function<std::wstring()> m_openDialogHook;
    CObjectDocPaths& DocPaths() { return m_docPaths; }
    wxDocument* OpenPseudoPathForTests(const std::wstring& path) { return OpenPseudoPath(path); }
    // Every open document written back into the project.
    void SaveAllDocuments();

    // The frame's services to the editors (FrameServices.cpp).
    CFrameServices& Services();
    // ---- frame messages, debug marks, local variables and resources (FrameMessages.cpp)
    // The frame's private messages of the editors and panes; false for a message it does not take.
    bool OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam, qe::LRESULT& result);
    CWatchManager* GetWatchManager() const { return m_watchManager.get(); }
    // WM_APP_ACTIVEPOU: the text goes to the watch pane and the oscilloscope, and becomes the run-time status
    // pane's context.
    void SetDebugContext(qe::WPARAM wParam, const std::wstring& context);
    std::wstring GetDebugContext() const { return m_debugContext; }
    // A new trigger's window, beside the mouse.
    void CreateTriggerWindow(class CRealDebug* trigger);
    // A breakpoint was hit: the single step's other temporaries go; true when one was removed.
    bool OnStepBreakpointHit();
    // The trigger and breakpoint marks (halted marks) of one open editor, or of every open one (null).
    void ShowDocumentTriggers(wxDocument* doc);
    void ShowActiveBreakpoint(wxDocument* doc);
    // WM_APP_SHOWFOUNDOBJ and event 30: the record's object opened and its views asked to show the place (a
    // view answering 1 takes the focus, 2 ends the search); null when no view answered 1 or 2.
    wxDocument* ShowFoundObject(const class CSourceRef* record, const std::wstring& instancePath = {});
    // WM_OPEN_GLOBAL_VARS: the document of the project's global variables.
    wxDocument* OpenGlobalVars();
    // Triggers, the graphic trigger and breakpoints removed (a halted target resumes), as closing does.
    void RemoveAllDebugPoints();
    // The object selected in the project tree (when it shows it).
    void SelectObjectInTree(CPlcObject* object);
    // The local variables pane (59432) shows the active POU editor's local-variables view. Parked, it keeps its
    // place and shows a line instead (another editor became active); closed, it goes (no editor left).
    void ShowLocalVarsView(wxWindow* view);
    void ParkLocalVarsPane();
    void CloseLocalVarsPane();
    wxWindow* GetLocalVarsView() const { return m_localVarsView; }
    // The pane's height, -1 when it is closed.
    int GetLocalVarsPaneHeight() const;
    // The docks around the editors made smaller when the editors have less than their least room (a small frame).
    void KeepEditorsRoom();
    // The manual at the topic's page (the help manager's items map it); its start for an unknown topic.
    bool OpenHelpTopic(const std::wstring& topic);
    // The resources document of the open project (null without one); View > Resources shows it.
    wxDocument* OpenResourcesDocument();
    // The identifier at the caret of the focused window and its context (the POU or instance it is seen in);
    // empty when none.
    std::wstring GetSelWord();
    std::wstring GetSelContext();
    // F8: the identifier at the caret goes to the watch list with its context.
    void AddSelectionToWatch();
    // Shift+F10: an expression asked for, then handed to the debug window the user picks.
    void OnInsdebugitem();
    // Test hooks: the "Debug windows list" choice (index into the names, -1 Cancel).
    std::function<int(const std::vector<wxString>& names)> m_debugWindowChoiceHook;
    // Test hook of Insert new item's dialog: fills it and answers OK (true) or Cancel.
    std::function<bool(class CAddWatchDlg&)> m_addWatchDialogHook;

    // The window title: the application name, " - " and the project's path while one is open.
    void UpdateTitle();
    // ---- on-line commands (FrameOnline.cpp)
    // The status bar's state panes from the project manager; leaves debug mode for foreign or stopped code.
    void UpdateConnectionStatus();
    void OnConnect();
    // A change of the connection: the panes, the target's image and symbol tables read again, and at the first
    // change after opening the watch list the workspace status kept.
    void AfterConnectionChange();
    // The catalogue's alternative target id of the project's device to the project manager (when not empty).
    void SetAlternativeTarget();
    // Timer 10: a backup of the open, loaded project into its "Backup" folder.
    void Autosave();
    void OnConfigComm();
    // The download road (all: the whole application); its second half runs after a 100 ms one-shot timer.
    void OnDownloadcode(bool all);
    // Project > Generate source module: the archive in the project folder; an error names a path not written.
    void OnGenRsm();
    // Test hook of the source module dialog: fills it and answers OK (true) or Cancel.
    std::function<bool(class CDlgRsm&)> m_rsmDialogHook;

    // ---- target commands (FrameTarget.cpp)
    // The project bound to another device of the catalogue (quiet: no question or failure message; reopen: the
    // project opened again afterwards); true when changed. A switch the project manager refuses takes the
    // project back from the file saved before it.
    bool ChangeTarget(const std::wstring& targetId, bool quiet, bool reopen);
    // The project's own device taken again from the catalogue; true when refreshed.
    bool RefreshTarget(bool silent, bool reopen);
    // Closes the project asking to save, and opens its file again.
    void ReopenProject();
    // The batch target change of the command line (a change, or a refresh for the same id).
    bool ChangeOrRefreshTarget();
    // Test hook of Import from target's dialog (fills it, answers OK).
    std::function<bool(class CDlgTargetSource&)> m_targetSourceDialogHook;
    std::function<int(class wxPropertySheetDialog&)> m_projectOptionsHook;
    // Test hook of the tasks configuration dialog: called with the shown dialog, answers kDlgOk or kDlgCancel.
    std::function<int(class wxDialog&)> m_tasksConfHook;
    // Project > Object Browser, View all POUs / global vars: the object browser in its manage mode over the kinds
    // (enuBrowseKind bits: 0x30F, 7, 8).
    void ShowObjectOverview(int categories);
    // Test hook of Select target's dialog: fills it and answers OK (true) or Cancel.
    std::function<bool(class CDlgPrjSelTarget&)> m_selectTargetDialogHook;

    // The status-bar prompt of a command ("####" and empty: the base's prompt).
    wxString GetCommandPrompt(int command) const;

    // ---- the variables commands (FrameVariables.cpp)
    // New variable is offered: a project open, writable, not in debug mode; in a user-folder project the
    // selected tree object must be a variable group whose declaration text has no errors.
    bool CanCreateVariable();
    // The New variable dialog (attribute 0 AUTO, 1 RETAIN, 2 CONSTANT), with the tree's selected group.
    void OnNewVariable(int attribute);
    // The Mapped variable dialog, with the tree's selected group.
    void OnNewMappedVariable();
    // The variables view the variables commands go to: the focused one, the active global variables
    // document's, or the local-variables pane's; null when none.
    class CPLCVarsView* GetTargetVarsView(bool localFirst);
    // Test hook of the New variable dialog: fills it and answers OK (true) or Cancel.
    std::function<bool(class CDlgNewVar&)> m_newVarDialogHook;
    std::function<bool(class CDlgMappedVar&)> m_mappedVarDialogHook;

    // ---- window commands, full screen and external tools (FrameWindows.cpp)
    // Full screen on, or off when on (32855); 33128 only leaves it.
    void OnViewFullscreen();
    void OnDisableFullscreen();
    bool IsInFullScreen() const { return m_inFullScreen; }
    // Every document window closed (modified documents saved first); the resources document stays.
    void OnWindowCloseall();
    // Window > Windows...: the Windows List.
    void OnWindowsList();
    std::vector<CDlgWindowsManager::Row> WindowsListRows();
    // Commands 33129 to 33144: the tool started; "Unable to start this tool" when it cannot be.
    void OnToolsCommand(int id);
    CToolsManager& ToolsManager() { return *m_tools; }
    void FillToolsMenu();
    wxMenu* GetToolsMenu() const { return m_toolsMenu; }
    // The light look: the style file of the styles folder, and our AUI arts for panes, tabs and toolbars.
    void ApplyLightLook(const std::wstring& styleFile);
    const theme::CThemeStyle& ThemeStyle() const { return m_theme; }
    // Project > Crypt, Decrypt, Crypt all objects, Decrypt all objects (FrameCrypt.cpp).
    bool CanCrypt(int command);
    std::vector<CPlcObject*> CryptScope();
    // Test hook of the password dialog (CDlgPwd::m_run).
    std::function<int(class wxDialog&)> m_passwordDialogHook;
    // Test hook of the Windows List: runs the dialog instead of the user.
    std::function<void(CDlgWindowsManager&)> m_windowsListHook;

    // ---- object, library and symbol commands; the properties pane (FrameObjects.cpp)
    // What an export to a library asks of the export dialog and writes (the library record).
    struct LibraryExportRequest {
        std::vector<CPlcObject*> objects;
        bool offerEncryption = false;
        struct Record {
            std::wstring path, password, version = L"1.0.0", description;
            bool xmlLibrary = false;
            // A folder's export in a user-folder project: the library's own folder tree (the folder named
            // after the library); null otherwise.
            std::shared_ptr<pugi::xml_document> folders;
        } record;
    };
    // The project tree's dialogs and managers that other issues bring: each command calls its hook (and is
    // greyed while the hook is not set). Fill them once at start-up.
    struct ObjectDialogHooks {
        // Properties dialog of the object (351, 1418, 1436; 1398 for a method); true after OK.
        std::function<bool(CMainFrame&, CPlcObject& object)> editProperties;
        // Import of chosen objects or the whole library (file dialog and import manager); false: not loaded.
        std::function<bool(CMainFrame&, bool whole)> importLibrary;
        // The export dialog (588) fills the record; false after Cancel. writeLibrary runs the export manager.
        std::function<bool(CMainFrame&, LibraryExportRequest&)> exportLibrary;
        std::function<bool(CMainFrame&, const LibraryExportRequest&)> writeLibrary;
        // The export manager in its generation mode.
        std::function<std::unique_ptr<libgen::ILibraryExporter>(CMainFrame&)> libraryExporter;
        // New folder, Rename, Delete folder, Edit Folder properties of the user-folder tree.
        std::function<void(CMainFrame&, int command)> folderCommand;
    };
    static ObjectDialogHooks& ObjectDialogs();
    // The page of the object, of the library, or the fixed page (both null); true when written.
    bool GenerateObjectInfoPage(CPlcObject* object, CPlcModule* library);
    // The properties pane shows the object of the name in the scope (or the library of the name).
    void ShowObjectProperties(const std::wstring& name, CPlcObject* scope, bool library, bool showPane);
    class CPropertiesBar* GetPropertiesBar() const { return m_properties; }
    // The new-name dialog (662) on the object; false after Cancel.
    bool AskNewObjectName(CPlcObject& object);
    bool IsProjectPaneSelected() const;
    // Test hooks: the new name (set on the object; false: Cancel) and the group's new name.
    std::function<bool(CPlcObject&)> m_newObjectNameHook;
    std::function<bool(std::wstring&)> m_renameGroupHook;
    // Test hook of File > Options: runs the program options sheet instead of the user (wxID_OK or wxID_CANCEL).
    std::function<int(class CPSOption&)> m_programOptionsHook;

protected:
    bool ProcessEvent(wxEvent& event) override;

private:
    friend class CFrameEventSink;
    friend class CFrameProjectHost;
    friend class CFrameServices;
    friend class CFrameDownloadHost;
    friend class CFrameDebugHost;
    friend class CFrameTargetHost;
    friend class CFrameTaskHost;
    friend class CFrameSimulationHost;
    friend class CFrameCryptHost;
    friend class CFrameObjectHost;
    void AppendObjectCommands(class wxMenu* edit, class wxMenu* project);
    void BindObjectCommands();
    bool IsProjectWritable() const;
    bool IsUserFolderProject() const;
    CPlcObject* SelectedTreeObject() const;
    void OnViewObjectProperties();
    void OnRenameGroup();
    void OnLibraryRefresh();
    void OnLibraryImport(bool whole);
    void OnLibraryExport(bool folder);
    void OnGenerateLibraries();
    std::shared_ptr<class CFrameObjectHost> m_objectHost;
    std::shared_ptr<objinfo::CObjectInfoPage> m_objectInfo;

    void AppendVariablesMenus(class wxMenu* edit, class wxMenu* view, class wxMenu* project);
    void BindVariablesCommands();
    void AppendOnlineMenu(class wxMenuBar* bar);
    void SetOnlineImages();
    void BindOnlineCommands();
    void BindControlCommands();
    void AppendTargetMenuItems(class wxMenu* project);
    void AppendRewindLogsItem(class wxMenu* online);
    void BindTargetCommands();
    // Project > the object dialogs (new interface, prototype, macro, method; duplicate, paste; export): the
    // library import, export and properties dialogs installed in ObjectDialogs(), then the commands bound.
    void BindObjectDialogCommands();
    void InstallLibraryDialogs();
    void InstallPropertiesDialog();
    void BindNewObjectCommands();
    void BindTaskCommands();
    CPrsDefFile* Catalogue();
    // The simulator bridge (made on first use).
    CSimulationManager& Simulator();
    // The simulator bridge's choices: the instance to attach to and the workspace of a new instance.
    int ChooseSimulatorInstance(const std::vector<struct CSimInstanceData>& instances);
    bool ChooseSimulatorWorkspace(std::vector<std::wstring>& workspaces, const std::wstring& folder,
                                  struct CSimWorkspaceChoice& choice);
    // Test hooks answering the two choices in place of the dialogs.
    std::function<int(const std::vector<CSimInstanceData>&)> m_simulatorInstanceHook;
    std::function<bool(std::vector<std::wstring>&, const std::wstring&, CSimWorkspaceChoice&)>
        m_simulatorWorkspaceHook;
    // The Debug menu (FrameDebug.cpp).
    void AppendDebugMenu(class wxMenuBar* bar);
    void BindDebugCommands();
    void BindWatchCommands();
    // The debug point and object messages of the editors and lists (FrameDebug.cpp); false for another.
    bool OnDebugPointMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam, qe::LRESULT& result);
    void ContinueDownload();
    // The timers of the on-line part; false for another timer.
    bool OnOnlineTimer(int timerId);

    // Project > New Structure, Enumeration, Subrange, Typedef (FrameTypes.cpp).
    void AppendNewTypeCommands(class wxMenu* project);
    void BindNewTypeCommands();
    void InitProjectPart();
    void AppendProjectMenu(class wxMenu* file);
    void BindProjectCommands();
    // The recent projects in the File menu above Exit (FrameRecent.cpp): "&1 name  (folder)" each; choosing one
    // opens its project.
    void FillRecentMenu();
    void BindRecentProjects();
    void OpenRecentProject(std::size_t index);
    // The session (FrameSession.cpp): kept into the workspace status before the editors close, restored once the
    // opened project's objects are read; the project tree's expanded items kept across its rebuilds.
    void CaptureSession();
    void RestoreSession();
    void KeepTreeExpansion();
    void RestoreTreeExpansion();
    // The watch list read with the workspace status goes to the watch pane (once per opened project).
    void LoadPendingWatchList();
    // The local variables pane between the side panes, above the editors (FrameMessages.cpp).
    void PlaceLocalVarsPane();
    void DetachLocalVarsView();
    void RunPendingTask();
    void CloseObjectDocuments();
    std::wstring LastDirOrFallback() const;
    wxDocument* OpenPseudoPath(const std::wstring& path);
    bool OpenThroughApplication(const std::wstring& path);
    void OnPouSaved(qe::WPARAM wParam, qe::LPARAM lParam);
    void InitFrameMessages();
    wxDocument* OpenGlobalVariable(CPlcObject* variable, bool userFolders);
    void OnTriggersInvalid();
    void OnPinPath(qe::WPARAM wParam, const std::wstring& path);
    void OnFocusViewLater(wxDocument* doc);
    void SendMarkHints(wxDocument* doc, bool active);
    // The marks of the document, or of every open one (null).
    void SendMarks(wxDocument* doc, bool active);
    void RefreshStatusText();
    void OnNewprj();
    void OnOpenprj();
    void OnViewprj();
    void OnCloseprj();
    void OnSaveprj();
    void OnSaveasprj();
    void BuildMenus();
    void BuildToolBars();
    void BuildPanes();
    void WireProjectManager(CPrsDefFile* catalogue);
    void BindCommands();
    void OnCloseWindow(wxCloseEvent& event);
    void FillProjectTree();
    void BuildProjectTree();
    void RebuildLibraryTabs();
    void RebuildLibraryTree();
public:
    // The "Operators and blocks" pane filled from the project (operators, target variables and blocks), or
    // left with one empty operators tab.
    void ReloadLibraryPane();
    void ClearLibraryPane();
    // The object of the library pane's selected row while that pane has the focus; none otherwise.
    CPlcObject* LibraryPaneObject() const;
private:
    void OnOutputNotify(int controlId, OutputNotify code, const wxPoint& screen);
    void TogglePaneCommand(int paneId, const char* handler);
    // File > Options (Tools > Custom tools...: at the tools' page).
    void OnOptions(bool toolsPage = false);
    void AppendWindowCommands(class wxMenu* view, class wxMenu* window);
    void AppendToolsMenu(class wxMenuBar* bar);
    void BindWindowCommands();
    void AppendCryptCommands(class wxMenu* project);
    void BindCryptCommands();
    void AddToolsPage(class CPSOption& sheet, bool select);
    void FinishToolsPage(bool accepted);
    void OnMenuHighlight(wxMenuEvent& event);
    // The panes of the text views' indicators (line and column, line ends, read-only, overwrite) after the
    // frame's own, and their texts as the active child's view answers them.
    void AddTextIndicatorPanes();
    void UpdateTextIndicators();
    frame::FocusKind FocusKindOf(wxWindow* focus) const;

    std::unique_ptr<CPrjManager> m_prj;
    std::unique_ptr<CFrameMessageTarget> m_frameTarget;
    std::unique_ptr<CWorkspaceStatus> m_workspaceStatus;
    frame::CFrameMessages m_messages;
    frame::FrameSettings m_settings;
    frame::CloseState m_closeState;
    COutputBar* m_output = nullptr;
    CWorkspaceObj* m_tree = nullptr;
    std::shared_ptr<IRefactoringFrame> m_refactoringFrame;
    CEmptyPane* m_noProject = nullptr;
    wxWindow* m_projectHolder = nullptr;
    CLibraryBar* m_library = nullptr;
    CLibraryTreeBar* m_libraryTree = nullptr;
    CCrossRefView* m_crossRef = nullptr;
    CWatchBar* m_watch = nullptr;
    CAsyncGraphBar* m_asyncGraph = nullptr;
    CRuntimeStatusBar* m_runtimeStatus = nullptr;
    class CPropertiesBar* m_properties = nullptr;
    std::function<void()> m_onProjectAborted;
    std::wstring m_lastFolder;
    std::unique_ptr<class CRecentProjects> m_recent;
    wxWindow* m_localVarsPlaceholder = nullptr;
    frame::DockGrowth m_dockGrowth; // when the docks may grow into the editors' spare room
    bool m_sessionPending = false;
    std::vector<std::vector<std::wstring>> m_treeExpanded;
    std::vector<std::wstring> m_treeSelected;
    class wxMenuItem* m_recentSeparator = nullptr;
    std::wstring m_pendingConnection;
    int m_restoreMode = 0;
    bool m_topMost = false;
    bool m_batchDownload = false;
    bool m_nonInteractive = false;
    bool m_closing = false;
    int m_firstIndicatorPane = -1;

    // Project event hub and project commands (FrameProject.cpp).
    std::unique_ptr<CFrameEventSink> m_eventSink;
    std::unique_ptr<CFrameProjectHost> m_projectHost;
    std::unique_ptr<prjcmd::CProjectCommands> m_projectCommands;
    CObjectDocPaths m_docPaths;
    std::vector<std::pair<qe::WPARAM, qe::LPARAM>> m_pendingTasks;
    std::function<void(int)> m_onEndProcess;
    std::function<int(const std::wstring&, unsigned)> m_boxHook;
    std::wstring m_changeTargetId;
    bool m_broadcasting = false;
    std::shared_ptr<CFrameServices> m_services; // made on first use
    bool m_downloadAfterBuild = false;
    bool m_readOnlyView = false;
    bool m_anyDocumentModified = false;
    bool m_askingTriggers = false;

    // Frame messages (FrameMessages.cpp).
    std::unique_ptr<CWatchManager> m_watchManager;
    wxWindow* m_localVarsView = nullptr;
    wxWindow* m_localVarsOwner = nullptr; // the child frame the view goes back to
    std::wstring m_debugContext;
    bool m_triggersInvalidAsking = false;

    // On-line (FrameOnline.cpp).
    bool m_halted = false;
    bool m_downloadAll = true;
    int m_workspaceStatusRead = 0;   // the workspace status's load result at the opening
    bool m_watchListPending = false; // its watch list not yet restored
    debugcmd::CDebugStepHandler m_step; // the temporary breakpoints of the last single step
    std::shared_ptr<CSimulationManager> m_simulator; // shared: its type stays incomplete here
    bool m_keepingSimulatorAlive = false;

    // Window commands and external tools (FrameWindows.cpp).
    std::unique_ptr<CToolsManager> m_tools = std::make_unique<CToolsManager>();
    class wxMenu* m_toolsMenu = nullptr;
    class CToolsPPOption* m_toolsPage = nullptr; // while the options sheet shows it
    bool m_inFullScreen = false;
    wxString m_savedLayout;             // the AUI layout before full screen
    std::vector<int> m_fullScreenBars;  // the bars that were visible then
    class wxAuiToolBar* m_fullScreenBar = nullptr;
    theme::CThemeStyle m_theme;
};
