#pragma once
// The designer's main frame, without a toolkit: the centre of the designer. It owns the page manager (one for the
// frame's life; page projects are opened into it and closed out of it), answers the page manager's notifications
// and task ends, makes the panes, opens, closes and saves the page project, handles the designer's private window
// messages (0x2B10 ... 0x2B31) and commands, and switches the designer's simulator bridge.
//
// CMainFrame is the frame of its own window (the program skevora); CMainFrameGUI (MainFrameGUI.h) the frame hosted
// in the IDE, with the profiles and the events to the host. Both reach their windows only through IFrameUi, which
// the plug-in implements on wxWidgets and the tests with recordings. Everything runs on the user-interface thread;
// the page manager's background task sends its notifications 11 and 13 from its own thread and waits for the answer.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "QeHmiModel/HmiInterfaces.h"
#include "QeScreenHub/PageManager.h"
#include "QeShell/core/ExtensionHost.h"
#include "SkevoraStudio/shell/core/DesignerInterfaces.h"
#include "SkevoraStudio/shell/core/FrameUi.h"
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"
#include "os/HandleTable.h"

class CSimulationManager;

namespace skevora {

class CPageBuilderAppBase;
class CFrameCommands;

// The designer's private window messages.
enum DesignerMessage : qe::UINT {
    WM_HMI_REFRESH_PROPERTIES = 0x2B10,
    WM_HMI_SET_MODIFIED = 0x2B11,
    WM_HMI_OPEN_OBJECT = 0x2B12,
    WM_HMI_OPEN_DOCUMENT = 0x2B13,
    WM_HMI_OPEN_GLOBAL_VARS = 0x2B14,
    WM_HMI_NEW_VARIABLE = 0x2B15,
    WM_HMI_OPEN_PROCEDURE = 0x2B16,
    WM_HMI_SELECT_VARIABLE = 0x2B17,
    WM_HMI_PAGES_PROPERTIES = 0x2B19,
    WM_HMI_NEW_EVENT = 0x2B1A,
    WM_HMI_REMOVE_EVENT = 0x2B1B,
    WM_HMI_REFRESH_VARIABLES = 0x2B21,
    WM_HMI_REFRESH_EVENTS = 0x2B22,
    WM_HMI_DOC_MODIFIED = 0x2B27,
    WM_HMI_VIEW_DESTROYED = 0x2B28,
    WM_HMI_OPEN_PROJECT = 0x2B2C,
    WM_HMI_TEXT_FONT_CHANGED = 0x2B2D,
    WM_PAGEWND_SELECTPAGE = 0x2B2F,
    WM_HMI_SELECT_PROFILE = 0x2B31,
};
static_assert(WM_PAGEMNG_NOTIFY == 0x2B2E && WM_PAGEMNG_TASK == 0x2B30);

// lParam of WM_HMI_REMOVE_EVENT: the page (empty for a global procedure) and the procedure.
struct RemoveEventRequest {
    const wchar_t* page;
    const wchar_t* procedure;
};

// Where "New project" puts the project when the frame decides it: the project's own folder and name (the dialog
// shows both; typing a name there makes the folder that of the name as usual) and the target it selects (none or
// one the catalogue lacks: the first).
struct NewProjectPlace {
    std::wstring folder;
    std::wstring name;
    std::wstring targetId;
};

// The compilation types of CompileIEC the build exports and commands start.
enum CompilationType : int { COMPILE = 0, COMPILE_DOWNLOAD = 1, GENERATE_ONLY = 2, COMPILE_DOWNLOAD_ALT = 3 };

class CMainFrame : public IDesignerFrame, public qe::hmi::CUserInteraction, public qe::shell::IRegisteredFrame {
public:
    CMainFrame(CPageBuilderAppBase& app, std::unique_ptr<IFrameUi> ui);
    ~CMainFrame() override;
    CMainFrame(const CMainFrame&) = delete;
    CMainFrame& operator=(const CMainFrame&) = delete;

    // The frame's initialisation: window mode makes the page manager with the frame's own window; the hosted frame
    // (CMainFrameGUI) runs its hosted initialisation. False: the frame is not usable and is dropped.
    bool Initialise() override;

    // ---- IDesignerFrame
    CPageManager* GetPageManager() override { return m_pageManager.get(); }
    bool SaveHmiProject() override;

    // ---- the page manager and the page project
    // Makes the page manager notifying `window`; false (an internal error) when it cannot be made.
    bool CreatePageManager(qe::MessageTarget* window);
    // Opens the page project (a project open before is closed first; a refused close stops here); true on success.
    bool OpenHmiProject(const std::wstring& path);
    // False while a task runs (5403) and when the user cancels the save question or the save fails.
    bool CloseHmiProject();
    // The pseudo path of the object's document of that kind; empty for a kind outside 0 ... 10.
    std::wstring MakeDocumentPath(const void* object, int kind);
    void CloseObjectDocument(const void* object, int kind);
    // Opens the document of a model object of that kind (or brings it to the front), `page` handed to a page's
    // local variables or procedure document. Nothing opens without an open project, nor for an object that is not
    // (or no longer) part of it: its stale address is never turned into a path. True when a document opened.
    bool OpenObjectDocument(const void* object, int kind, const std::wstring& page = {});
    // Whether the object is the open project's object of that kind (enuDocType); the one-per-project documents
    // take none.
    bool IsProjectObject(const void* object, int kind);
    // The frame's base title, "*" while modified, the active document's title, the project path when asked.
    void UpdateTitle(bool addPath = true);
    bool SetSimulationMode(bool on);
    CSimulationManager& Simulator() { return *m_simulator; }

    // ---- panes
    // The pane of a kind under the parent (the window exports); the output pane also becomes the page manager's
    // output window. Null when it could not be made.
    void* CreatePane(PaneKind kind, void* parent);
    // The same for a window export: the pane as a handle of the plug-in (module "SkevoraStudio.dll", kind
    // "wxWindow"), 0 when none was made. A second pane of a kind replaces the first, whose handle goes.
    qe::Handle32 CreatePaneHandle(PaneKind kind, void* parent);
    void RefreshPanes();
    void RefreshParametersPane();
    void RefreshTemplatesPane();
    void RefreshPlcVarsTab();
    bool RefreshDeviceTab(int deviceId);

    // ---- builds
    // The build exports' steps: a project must be open and no task running (nor a wait of another build export);
    // ResetCompiled, CompileIEC(type, saveFirst); with wait the messages flow until the task has ended and the
    // answer is IsCompiled (IsIECGenerated for GENERATE_ONLY). False at once when nothing may start.
    bool Build(CompilationType type, bool saveFirst, bool wait);
    // Waits, the messages flowing, until no background task runs, sleeping `sleepMs` between rounds. False when the
    // wait had to end early (the main window went, or the frame).
    bool WaitForTask(int sleepMs);
    // True while a wait of Build or of a change of target runs (a second one is refused).
    bool IsWaiting() const { return m_waitDepth > 0; }

    // ---- the virtual operations the two frames answer differently
    // Brings the output up: window mode opens the output pane, hosted the host selects the HMI output tab.
    virtual void ShowOutput();
    // Window mode: its own command bars; hosted: the host's AddToolBar.
    virtual void DockToolBar(void* toolBar, const std::wstring& title);
    virtual bool ShowsLibraryTabs() const { return true; }
    virtual bool ClosesDocumentsOnClose() const { return true; }
    virtual bool IsHosted() const { return false; }
    // "New project": the place to start from (none: the folder of the last new project) and what follows the
    // project's creation (the frame's own: the project opened).
    virtual bool PlaceOfNewProject(NewProjectPlace&) { return false; }
    virtual void OnNewProjectMade(const std::wstring& path);

    // ---- messages and commands (IRegisteredFrame): the host routes them here
    qe::LRESULT OnFrameMessage(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) override;
    bool OnFrameCommand(qe::UINT command) override;
    bool OnFrameCommandState(qe::UINT command, bool& enabled, bool& checked) override;

    // The page libraries' callback: the script that does not parse offered for correction; true to retry.
    bool RetryScript(CPlcErrors& errors, std::wstring& scriptText) override;

    IFrameUi& Ui() { return *m_ui; }
    CPageBuilderAppBase& App() { return m_app; }
    CFrameCommands& Commands() { return *m_commands; }
    // A message box through the frame's windows.
    int Box(const std::wstring& text, unsigned flags);
    // A text of the designer's string table, translated.
    std::wstring Text(unsigned id) const;
    // Writes into the output window (through the page manager).
    void Output(const std::wstring& text);
    // Whether a page project is open (and a task runs).
    bool IsProjectOpen() const { return m_pageManager && m_pageManager->IsOpen(); }
    bool IsTaskRunning() const { return m_pageManager && m_pageManager->IsBckOperationRunning(); }
    // The properties pane and the local actions list the page editor's messages reach (set by the panes).
    PageEditorPanes& GetPageEditorPanes() { return m_pageEditorPanes; }

protected:
    // The notification of the page manager (WM_PAGEMNG_NOTIFY): the table of the window-mode frame; the hosted
    // frame answers codes 3, 9, 11, 12 and 13 itself.
    virtual qe::LRESULT OnPageManagerNotify(unsigned code, qe::LPARAM value);
    // The page project opened (OpenHmiProject's steps 3 and 4), for the hosted frame to follow.
    virtual void OnProjectOpened();
    // The page project closed (CloseHmiProject, at its end).
    virtual void OnProjectClosed() {}
    // Selects a profile (0x2B31); only the hosted frame has profiles.
    virtual void OnSelectProfile(std::int32_t) {}
    // The commands only one of the frames has; true when handled.
    virtual bool OnOwnCommand(int) { return false; }
    virtual bool OwnCommandState(int, bool&, bool&) { return false; }

    // Commands of both frames.
    void OnGenerateCode();
    void OnDownload();
    void OnBuildEvents();
    void OnCommunicationSettings();
    void OnNewProcedure(const wchar_t* page);
    void OnRemoveProcedure(const RemoveEventRequest& request);

    CPageBuilderAppBase& m_app;
    std::unique_ptr<IFrameUi> m_ui;
    std::unique_ptr<CPageManager> m_pageManager;
    std::unique_ptr<CSimulationManager> m_simulator;
    PageEditorPanes m_pageEditorPanes;
    // The project commands' table (FrameCommands.h), asked before the frame's own.
    std::unique_ptr<CFrameCommands> m_commands;

private:
    class Questions;
    // WM_HMI_OPEN_OBJECT: selector 0 the page, 7 its local variables, 8 a procedure, 10 the frame set.
    void OnOpenObject(qe::WPARAM selector, qe::LPARAM record);
    // The end of a background task, 50 ms after its message, so that the task's thread has finished.
    void OnTaskMessage(qe::WPARAM code, qe::LPARAM value);

    std::unique_ptr<Questions> m_questions;
    std::map<PaneKind, qe::Handle32> m_paneHandles;
    int m_waitDepth = 0;
    // Copied by the wait loops: a frame deleted while they pump is seen through it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace skevora
