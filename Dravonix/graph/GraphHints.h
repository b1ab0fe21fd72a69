#pragma once
// The numbers the graphic editors share with the main frame and each other: the update hints a graphic
// document sends its views, the private messages among the editors and to the main frame, the commands posted
// to the main window, and the string resources of the framework. The FBD, LD, LD2 and SFC editors, the
// debugging windows and the main frame include this one header.

namespace graphhint {
// Update hints (the number of the document's hint object; its data as noted).
inline constexpr int kBodyParsed = 2;         // the model code of the opened body: views create the networks
inline constexpr int kUndoApplied = 3;        // the model code of an undo or redo step: views replace all networks
inline constexpr int kNetworkValidated = 4;   // the network: views lay it out again
inline constexpr int kDebugMarks = 16;        // live debugging and debug marks (16, 34, 35, 38, 40, 41, 102)
inline constexpr int kVariableDeclared = 18;  // SFC: a variable was declared
inline constexpr int kBodySaved = 19;         // the body was written into the POU
inline constexpr int kRectSelection = 20;     // the selection changed by a rectangle
inline constexpr int kActiveNetwork = 21;     // the active network changed
inline constexpr int kReadOnlySwitched = 30;  // the read-only byte
inline constexpr int kBreakMarksCleared = 34; // trigger and break marks cleared
inline constexpr int kTriggerMark = 35;       // identity text (const std::wstring*): trigger mark (bit 1)
inline constexpr int kBreakMark = 38;         // identity text: breakpoint mark (bit 4)
inline constexpr int kPositionMark = 40;      // identity text: execution position mark (bit 8)
inline constexpr int kPositionMarksCleared = 41; // execution position marks cleared
inline constexpr int kLiveRestart = 102;      // live values restarted with the document's instance path
inline constexpr int kNewSfcAction = 80;      // a new SFC action code
inline constexpr int kNewSfcTransition = 82;  // a new SFC transition code
inline constexpr int kLd2NetworkChanged = 97; // one LD2 network changed
inline constexpr int kLd2Relayout = 98;       // lay out every LD2 network again
} // namespace graphhint

// Private messages among the graphic editors and the main frame (in a namespace: some are also declared by
// the windows that handle them).
namespace graphmsg {
inline constexpr unsigned WM_APP_SHOWFOUNDOBJ = 0x8003;
inline constexpr unsigned WM_APP_GETSELCONTEXT = 0x8006;
inline constexpr unsigned WM_APP_ACTIVEPOU = 0x8007;
inline constexpr unsigned WM_APP_OBJRENAMED = 0x8008;
inline constexpr unsigned WM_APP_PINPATH = 0x800D;
inline constexpr unsigned WM_APP_APPLYGRAPHOPTIONS = 0x8015;
inline constexpr unsigned WM_APP_DEBUGMARK = 0x8019;
inline constexpr unsigned WM_APP_LD2REBUILD = 0x801A;
inline constexpr unsigned WM_APP_LIVEDEBUG = 0x801C;
inline constexpr unsigned WM_APP_GETTRIGGERPOS = 0x801E;
inline constexpr unsigned WM_APP_WATCHREFRESH = 0x801F;
inline constexpr unsigned PRJ_EVENT_MESSAGE = 0x8020; // project events broadcast by the main frame (wParam the code)
// To the main frame.
inline constexpr unsigned WM_SHOW_XREF = 1039;
inline constexpr unsigned WM_SHOW_OBJECT_PROPERTIES = 1040;
inline constexpr unsigned WM_DOC_MODIFIED = 1041;
inline constexpr unsigned WM_POU_SAVED = 1042;
inline constexpr unsigned WM_OBJECT_PROPERTIES_DLG = 1045;
// Commands posted to the main window.
inline constexpr unsigned kCmdObjectProperties = 32804; // Enter
inline constexpr unsigned kCmdEscape = 33128;           // Escape: leave full-screen display
inline constexpr unsigned kCmdFileSave = 57603;         // the standard Save command
} // namespace graphmsg

// String resources of the framework (registered with the program's strings).
namespace graphstr {
inline constexpr unsigned kSaveChanges = 1494;        // "Save changes to '%s' ?"
inline constexpr unsigned kComment = 1495;            // "Comment"
inline constexpr unsigned kErrorCopyNetwork = 1496;   // "Error copying network to clipboard"
inline constexpr unsigned kErrorCopySelection = 1497; // "Error copying selected block to clipboard"
} // namespace graphstr

// Registers the framework's strings (idempotent; also done when the library is loaded).
void RegisterGraphStrings();
