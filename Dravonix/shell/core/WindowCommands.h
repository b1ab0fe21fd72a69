#pragma once
// The frame's commands on its windows, without a toolkit: which panes and bars full screen hides and which it
// shows again, the rows of the Windows List, and the text of a document tab's tooltip.
#include <string>
#include <vector>

namespace wincmd {

inline constexpr int kCmdCloseAll = 32846, kCmdFullScreen = 32855, kCmdLeaveFullScreen = 33128,
                     kCmdWindowsList = 33366;
inline constexpr unsigned kStrName = 157, kStrType = 161, kStrAction = 165, kStrTransition = 33367,
                          kStrLibrary = 1727;

// ---- full screen
struct PaneState {
    int id;
    bool open;
    bool floating;
};
struct BarState {
    int id; // toolbar id; kStatusBar and kMenuBar for those two
    bool visible;
};
inline constexpr int kStatusBar = -1, kMenuBar = -2;

// The docked panes full screen closes: the frame's own ones (floating panes stay open).
bool IsFullScreenPane(int paneId);

// What full screen changed, to undo it when it ends.
struct FullScreenRecord {
    std::vector<int> closedPanes;
    std::vector<int> hiddenBars; // the bars (and kStatusBar, kMenuBar) that were visible
};

// The panes (open, docked and the frame's, or listed in `alsoClose`) and bars (visible) that full screen hides.
FullScreenRecord EnterFullScreen(const std::vector<PaneState>& panes, const std::vector<BarState>& bars,
                                 const std::vector<int>& alsoClose = {});
// The recorded bars not visible now: those that leaving full screen shows again.
std::vector<int> BarsToShowAgain(const FullScreenRecord& record, const std::vector<BarState>& now);

// ---- the Windows List
struct ViewEntry {
    std::wstring documentTitle;
    std::wstring kindText;  // of an editor's document; empty for others
    bool editorDocument;    // of the editors' document base
    bool embeddedInPou;     // a variable grid or macro parameter view inside a POU editor
    bool active;            // the active view of the active child
    void* view;
};
struct WindowRow {
    std::wstring name, type;
    void* view;
    bool selected;
};
// One row per view but the embedded ones; the type is the kind text in upper case.
std::vector<WindowRow> WindowsListRows(const std::vector<ViewEntry>& views);

// ---- document tabs
// A POU editor's tab tooltip: "<name> (<source type> <kind>)", and a line "Library: <name>" for a library
// other than "MAIN"; `libraryLabel` is the translated "Library".
std::wstring PouTabTooltip(const std::wstring& fullName, const std::wstring& sourceType, const std::wstring& kind,
                           const std::wstring& library, const std::wstring& libraryLabel);

} // namespace wincmd
