#pragma once
// The main frame's decisions without its windows: where the frame is placed at start, what closing it does,
// where a command goes first, the settings it re-reads, its message boxes and status-bar prompts, and the
// automation request that opens a project. The wx frame calls these and carries out the answers.
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>
#include <string>

namespace qe {
class Profile;
}
class CMessageBoxHost;

namespace frame {
// Show commands of the desktop (the values the profile's "WinPos" keeps).
enum ShowCommand : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOWMINIMIZED = 2,
    SW_SHOWMAXIMIZED = 3,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
    SW_SHOWDEFAULT = 10
};

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    // In 64 bits: the corners of a stored rectangle may lie as far apart as an int allows.
    std::int64_t Width() const { return std::int64_t(right) - left; }
    std::int64_t Height() const { return std::int64_t(bottom) - top; }
    bool operator==(const Rect&) const = default;
};

struct Placement {
    int showCommand = SW_SHOWMAXIMIZED;
    std::optional<Rect> rect; // set: move the frame there (z-order kept); unset: keep the default placement
};

// The start placement: a show command of 1, 5 or 10 becomes "Settings"/"WinPos" (default 3); unless the result
// is 3, "Top", "Bottom", "Left", "Right" (default 0) give the rectangle when one is non-zero and top and bottom
// lie below the screen height and left and right below the screen width. A stored number beyond an int keeps the
// default placement.
Placement ResolveStartPlacement(qe::Profile& profile, int processShowCommand, int screenWidth, int screenHeight);
// What the frame writes when it is hidden: the normal-position rectangle and the show state.
void SavePlacement(qe::Profile& profile, const Rect& normalRect, int showCommand);

// Closing the frame (WM_CLOSE), in this order.
struct CloseState {
    bool fullScreen = false;
    bool printPreview = false;
    int automationLocks = 0;
};
enum class CloseActionKind {
    Ignore,   // print preview: nothing happens
    HideOnly, // automation clients hold locks: clear the active view, hide the application
    Refused,  // the project's close was refused: the frame stays
    Close,    // clear the active view, close the local-variables pane, set the closing flag, close
};
struct CloseDecision {
    bool leaveFullScreen = false; // full screen is left first in every case
    CloseActionKind action = CloseActionKind::Ignore;
};
// closeProject: CMainFrame::CloseProject with asking; true when the project closed (or none was open).
CloseDecision DecideClose(const CloseState& state, const std::function<bool()>& closeProject);

// Where a command goes before the frame's own handlers.
enum class FocusKind { None, TreeView, VarsGridView, LibraryListView, WatchListChild, Other };
struct RouteState {
    bool paneActive = false;           // the frame base keeps an active docking pane
    FocusKind focus = FocusKind::None; // the focus window's kind (None: no focus window)
    bool localVarsPaneActive = false;  // the active pane is 59432
    bool localVarsGridEditing = false; // its grid edits a cell
};
enum class RouteTargetKind { Focus, LocalVarsView, Frame };
// The windows asked in order for WM_COMMAND; the last entry is always the frame's routing.
std::vector<RouteTargetKind> CommandRoute(const RouteState& state);
// Sends the command along the route: each target answers true when it handled it.
RouteTargetKind RouteCommand(const RouteState& state, const std::function<bool(RouteTargetKind)>& deliver);

// Status-bar prompt of a command: its translated string up to the first line break; empty or "####": the
// base class's prompt (nullopt).
std::optional<std::wstring> CommandPrompt(unsigned commandId);
std::optional<std::wstring> PromptFromString(const std::wstring& text);

// "Settings" re-read by CMainFrame::ApplySettings.
struct FrameSettings {
    std::int64_t autosavePeriodMs = 60000; // "AutosaveTime" (default 1) x 60000
    bool autosaveEnabled = true;           // "EnableAutosave" (default 1)
    bool statusRefresh = true;             // "PollingEnab" (default 1)
    std::wstring lastProjectFolder;        // "LastPrjDir"
};
FrameSettings ReadFrameSettings(qe::Profile& profile);

// The frame's messages window (CMsgWindow) and message box.
class CFrameMessages {
public:
    explicit CFrameMessages(CMessageBoxHost* box = nullptr) : m_box(box) {}
    void SetBox(CMessageBoxHost* box) { m_box = box; }
    void SetQuiet(bool on) { m_quiet = on; }
    bool IsQuiet() const { return m_quiet; }
    void SetTopMost(bool on) { m_topMost = on; }
    // -1 without a box when quiet or the text is empty; else the box's answer (system-modal when top-most).
    int ShowMessage(const std::wstring& text, unsigned type);
    // The frame's box, system-modal when top-most; -1 without a box host.
    int FrameMessageBox(const std::wstring& text, const std::wstring& caption, unsigned type);
    unsigned StyleFor(unsigned type) const;

private:
    CMessageBoxHost* m_box;
    bool m_quiet = false;
    bool m_topMost = false;
};

// WM_OPEN_PROJECT (0x422): close the current project asking to save, then open the path. A refused close ends
// the request: the open project stays and nothing is opened (the project manager's Open would discard it).
struct OpenProjectRequest {
    std::function<bool()> closeProject;                            // CMainFrame::CloseProject with asking
    std::function<bool(const std::wstring& path, bool flag)> open; // CPrjManager::Open(path, flag, false, restore)
};
enum class OpenRequestResultKind { NoPathOrManager, CloseRefused, Opened, OpenFailed };
// path: the heap copy of wParam (null: none), freed here with free() in every case.
OpenRequestResultKind HandleOpenProjectMessage(wchar_t* path, bool flag, bool haveManager,
                                               const OpenProjectRequest& request);
} // namespace frame
