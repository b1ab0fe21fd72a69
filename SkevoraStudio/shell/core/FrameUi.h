#pragma once
// What the designer's main frame asks of its windows, without a toolkit: the frame's behaviour (CMainFrame,
// CMainFrameGUI) lives in this library and reaches its windows, panes and dialogs only through these interfaces.
// The plug-in implements them on wxWidgets (hosted in the IDE, or as the frame window of the program skevora);
// the headless tests implement them with recordings and scripted answers.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "os/MessageTarget.h"

class CPageCodeObjList;
class CPageManager;
class CPlcErrors;
class CPlcVar;
class CSimulationManager;

namespace skevora {

struct HMIPrjProfile;
class CMainFrame;
class CPrjObjTree;

// The panes the frame makes (window exports and window mode) and refreshes.
enum class PaneKind { ProjectTree, Properties, Actions, Parameters, Output, Templates };
inline constexpr PaneKind kAllPanes[] = {PaneKind::ProjectTree, PaneKind::Properties, PaneKind::Actions,
                                         PaneKind::Parameters,  PaneKind::Output,     PaneKind::Templates};

// The four commands of the page project's build and download events (the dialog "Build/Download Events").
struct BuildEvents {
    std::wstring postCodeGen;
    std::wstring postBuild;
    std::wstring preDownload;
    std::wstring postDownload;
    bool operator==(const BuildEvents&) const = default;
};

// One row of the profiles dialog: the profile and whether it is checked.
struct ProfileChoice {
    std::wstring caption; // name, " (current)", " (default)"
    bool checked = false;
    bool locked = false; // the current and the default profile stay checked
};

// The dialogs the frame runs. Each answers true for OK (its values then written back) and false for Cancel
// (its values untouched). The plug-in has the real windows; a dialog whose window a later part brings answers
// false there until then.
class IDesignerDialogs {
public:
    virtual ~IDesignerDialogs() = default;
    // "Fix script errors": the compiler's errors (one text) and the script, corrected in place on OK.
    virtual bool FixScript(const std::wstring& errors, std::wstring& script) = 0;
    // "Build/Download Events".
    virtual bool BuildDownloadEvents(BuildEvents& events) = 0;
    // "HMI Project profiles": the rows in profile order; the checks as the user left them on OK.
    virtual bool ProjectProfiles(std::vector<ProfileChoice>& rows) = 0;
    // The new variable of a variables editor (0x2B15): fills the variable on OK.
    virtual bool NewVariable(CPlcVar& variable) = 0;
    // The pages properties sheet (0x2B19) on the page manager.
    virtual bool PagesProperties(CPageManager& manager) = 0;
    // The name of a new procedure (0x2B1A, 36032), empty at first.
    virtual bool NewProcedureName(std::wstring& name) = 0;
    // The simulator bridge's choices (instance, workspace) and notices go through the frame's windows.
    virtual void InstallSimulatorChoosers(CSimulationManager& bridge) = 0;
    // The "Program options" sheet (36054 of window mode): true after OK (the text font written to the profile).
    virtual bool ProgramOptions() { return false; }
};

// The toolkit part of the frame.
class IFrameUi {
public:
    virtual ~IFrameUi() = default;
    // The frame the windows belong to (told once, when the frame is built).
    virtual void SetFrame(CMainFrame& frame) = 0;

    // The window the page manager notifies and posts its task ends to: hosted, the IDE's main window (which routes
    // 0x2B10 ... 0x2B31 to the registered frame); in window mode, the frame's own.
    virtual qe::MessageTarget* NotificationTarget() = 0;
    // Runs fn on the user-interface thread after `milliseconds`, without blocking it.
    virtual void RunAfter(int milliseconds, std::function<void()> fn) = 0;
    // Dispatches the pending messages of the user-interface thread (the build exports' wait loops). False when
    // the program's main window is gone: a wait then ends.
    virtual bool PumpMessages() = 0;
    // A message box (the system's flags; the button chosen).
    virtual int MessageBox(const std::wstring& text, unsigned flags) = 0;
    virtual IDesignerDialogs& Dialogs() = 0;

    // The frame's own window (window mode), for its title and status bar; false hosted.
    virtual bool HasWindow() const = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    virtual std::wstring BaseTitle() const = 0;
    virtual void SetStatusText(int pane, const std::wstring& text) = 0;
    // Window mode: opens the output pane when it is closed.
    virtual void ShowOutputPane() = 0;
    // Sends a command of the host to the program's main window (merged mode's build and download).
    virtual void SendHostCommand(int command) = 0;

    // The hosted toolbars (page 5105, project 5223, profiles 5721): made, their window answered for AddToolBar
    // (null without a toolkit: the host is told the title all the same).
    virtual void* CreateToolBar(unsigned resourceId, const std::wstring& title) = 0;
    // The profile combo box of the profiles toolbar: its items (name, profile id) and the one selected (-1 none).
    virtual void FillProfileCombo(const std::vector<std::pair<std::wstring, std::int32_t>>& items, int selected) = 0;
    // The pane of that kind under the parent window (a host's handle resolved by the caller); null when it could
    // not be made. A second call replaces the first pane.
    virtual void* CreatePane(PaneKind kind, void* parent) = 0;
    // Rebuilds the content of a pane from the page manager (nothing when the pane does not exist).
    virtual void RefreshPane(PaneKind kind) = 0;
    // The properties and actions panes show the selection and the page of the page editor that is active (they
    // are told of them at each change; a pane made later asks here).
    virtual void ShowEditorSelection() {}
    // The project tree's variables or procedures branches rebuilt (0x2B21, 0x2B22).
    virtual void RefreshTreeBranches(bool variables, bool procedures) = 0;
    // The parameters pane's tab of the device (true when one shows it) and its "PLC vars" tab.
    virtual bool RefreshDeviceTab(int deviceId) = 0;
    virtual void RefreshPlcVarsTab() = 0;

    // The project tree pane's model (null while there is no tree pane): its selection and its pages.
    virtual CPrjObjTree* ProjectTree() { return nullptr; }
    // The actions pane: the list its current tab shows ("Global actions": the project's; "Local actions": the
    // page of the page editor, null when none), the row selected there (-1: none), and both tabs read again after
    // a change of a list; the page editor whose page's list changed is marked modified.
    virtual CPageCodeObjList* CurrentActionList() { return nullptr; }
    virtual int SelectedActionRow() { return -1; }
    virtual void ActionListChanged() {}

    // Opens the document of a pseudo path (its template found by the path's suffix) or brings the open document of
    // that path to the front; `page`, when not empty, is handed to a page's local variables or procedure document.
    // False when no document opened.
    virtual bool OpenDocument(const std::wstring& path, const std::wstring& page)
    {
        (void)path;
        (void)page;
        return false;
    }
};

} // namespace skevora
