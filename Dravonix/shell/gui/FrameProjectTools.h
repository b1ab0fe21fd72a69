#pragma once
// The main frame's project tools: "Find in project" (32811), "Refactoring" (33119), "Library manager"
// (32850) and the cross-reference pane's requests. Installed once the menus exist.
#include <cstdint>

class CMainFrame;
struct TreeFrameRequest;

// Adds the commands to the Edit and Project menus (unless there already) and binds them.
void InstallProjectTools(CMainFrame& frame);
// The project closes: the find-in-project dialog (when open) goes with it.
void CloseFindDialog();
// WM_SHOW_XREF from an editor or the tree: shows the symbol's references when the pane is open and the
// auto-find flag is set. Answers whether the pane showed it.
bool ShowCrossReference(CMainFrame& frame, const TreeFrameRequest* request);
