#pragma once
// The IDE's numbered resources: command ids, pane and bar ids, private window messages, and the string table
// every caption, message and status-bar prompt is read from (LoadTranslatedString: translated through the
// dictionary when it has a translation).
#include <string>

#include "Dravonix/shell/core/ShellStrings.h"

namespace ids {
// Commands of the application and the frame (the system's numbers).
enum Command : int {
    kFileNew = 57600,
    kFileOpen = 57601,
    kFileClose = 57602,
    kFileSave = 57603,
    kFileSaveAs = 57604,
    kFilePrintSetup = 57606,
    kAppAbout = 57664,
    kAppExit = 57665,
    kHelpIndex = 57666,
    kContextHelp = 57669,
    kFrameworkHelp = 57670,
    kEditCopy = 57634,
    kEditCut = 57635,
    kEditPaste = 57637,
    kEditUndo = 57643,
    kWindowCascade = 57650,
    kWindowTile = 57651,
    kOptions = 32853,
    kViewWatch = 32819,
    kViewCrossRef = 33085,
    kViewObjectProp = 33091,
    kViewForceIO = 33022,
    kViewRuntimeStatus = 33033,
    kViewAsyncGraph = 32905,
    kViewOperatorsBlocks = 32778,
    kViewOutput = 32787,
    kViewWorkspace = 32771,
    kViewLibraryTree = 33097,
    kViewMainBar = 59392,
    kViewStatusBar = 59393,
    kViewLocalVars = 33400, // the local-variables pane follows the active POU editor; the entry shows its state
    kCompile = 32878,
    // On-line commands.
    kConnect = 32775,
    kConfigComm = 32773,
    kDownload = 32779,
    kUploadImage = 32803,
    kUploadDebugSymbols = 33044,
    kHotRestart = 33054,
    kWarmRestart = 33052,
    kColdRestart = 33053,
    kHalt = 33055,
    kReboot = 33056,
    kRebuildAll = 32946,
    kGenRsm = 33032,
    // Debug commands.
    kSetTrigger = 32899,
    kSetGraphTrigger = 32904,
    kRemoveAllTriggers = 32900,
    kSetBreakpoint = 33004,
    kRemoveAllBreakpoints = 33011,
    kDebugRun = 33012,
    kLiveDebug = 33018,
    kDebugStep = 33123,
    kTriggerList = 32895,
    kBreakpointList = 33014,
    kAddWatch = 32959,
    kAddToDebug = 32975,
    kInsDebugItem = 32976,
    kNewPrj = 32794,
    kOpenPrj = 32777,
    kViewPrj = 32962,
    kClosePrj = 32776,
    kClosePrjAlways = 33042,
    kSavePrj = 32789,
    kSaveAsPrj = 32784,
    kOutputCopy = 32979,
    kOutputClear = 32981,
    kOutputHide = 32980,
    kViewNextDoc = 32949,
    kViewCloseCurrDoc = 32950,
    kWindowsManager = 33366,
    kHelpKb = 32947,
    kViewResources = 33401, // the project's resources document in its window
    kViewHmiPaneFirst = 33410, // View > HMI panes: the extensions' five dock bars (33410 ... 33414)
};

// Docking panes.
enum Pane : int {
    kPaneOperatorsBlocks = 59425,
    kPaneOutput = 59426,
    kPaneWatch = 59427,
    kPaneAsyncGraph = 59428,
    kPaneForceIO = 59430,
    kPaneRuntimeStatus = 59431,
    kPaneLocalVars = 59432,
    kPaneProject = 59433,
    kPaneCrossRef = 59434,
    kPaneProperties = 59435,
    kPaneLibraryTree = 59436,
};

// Toolbars by their resource (the light look's).
enum ToolBar : int {
    kBarMain = 117,
    kBarProject = 321,
    kBarDebug = 1005,
    kBarFbd = 211,
    kBarSfc = 233,
    kBarLd = 663,
    kBarNetwork = 672,
};

// Output tabs (control ids).
enum OutputTab : int {
    kOutBuild = 1001,
    kOutFind = 1002,
    kOutDebug = 1003,
    kOutResources = 1004,
    kOutHmi = 1007,
};

// Private messages of the main window.
enum Message : unsigned {
    WM_OPEN_GLOBAL_VARS = 0x40E,
    WM_TRIGGERS_INVALID = 0x418,
    WM_PLCOBJ_CHANGED = 0x41E,
    WM_FOCUS_VIEW_LATER = 0x420,
    WM_CREATE_PROJECT = 0x421,
    WM_OPEN_PROJECT = 0x422,
    WM_SET_PRJ_COMMFLAG = 0x425,
    PRJ_TASK_MESSAGE = 0x426,
    WM_OPEN_OBJECT = 0x40B,
    WM_DELETE_OBJECT = 0x40C,
    WM_DUPLICATE_MACRO = 0x40D,
    WM_SHOW_XREF = 0x40F,
    WM_SHOW_OBJECT_PROPERTIES = 0x410,
    WM_GRAPHTRIGGER_CLOSE = 0x419,
    WM_GRAPHTRIGGER_SHOW = 0x41A,
    WM_DEBUGPOINT_REMOVED = 0x41B,
    WM_DEBUGPOINT_REMOVED2 = 0x41C,
    WM_IS_PRJ_OPEN = 0x41F, // lParam: std::pair<wchar_t*, std::size_t>*, a buffer and its length in characters
    WM_WATCH_CHOOSESYMBOL = 1059,
    WM_WATCH_ASKINDEXES = 1060,
    WM_APP_SHOWFOUNDOBJ = 0x8003,
    WM_APP_GETSELWORD = 0x8005,
    WM_APP_GETSELCONTEXT = 0x8006,
    WM_APP_ACTIVEPOU = 0x8007,
    WM_APP_PINPATH = 0x800D,
    WM_APP_TRIGGERRESET = 0x8013,
    WM_APP_APPLYGRAPHOPTIONS = 0x8015,
    WM_APP_APPLYTEXTOPTIONS = 0x8016,
    WM_APP_WATCHREFRESH = 0x801F,
    PRJ_EVENT_MESSAGE = 0x8020,
    // A message box asked from another thread (wParam: the request; answered by Send).
    WM_APP_MESSAGEBOX = 0x8040,
};

// WM_CREATE_PROJECT: the heap record of the project to create (the handler deletes it).
struct CreateProjectRecord {
    std::wstring name, folder, targetId;
    bool caseSensitive = false;
};
// "Trigger on target is invalid.\nReinstall ?"
inline constexpr unsigned kStrTriggersInvalid = 1740;

// Status bar id and the frame's timers.
inline constexpr int kStatusBar = 59393;
inline constexpr int kTimerAutosave = 10;
inline constexpr int kTimerStatus = 11;
// The download road's 100 ms wait (one shot).
inline constexpr int kTimerDownloadWait = 13;
// Run's 100 ms wait before the status is read again (one shot).
inline constexpr int kTimerRunWait = 14;
} // namespace ids

// Registers the window half's strings (pane and bar captions, command prompts) for the program module (null),
// beside the shell's own table; idempotent.
void RegisterDravonixGuiStrings();
// The part of a command's string before its first line break (the status-bar prompt) and after it (tooltip).
std::wstring PromptPart(const std::wstring& text);
std::wstring ToolTipPart(const std::wstring& text);
