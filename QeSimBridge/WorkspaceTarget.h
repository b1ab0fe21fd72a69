#pragma once
// The target a simulator workspace file (".WKSX") names in its "TargetFileName" element, checked against the
// project's simulator target before the workspace is opened: a workspace made for another target description
// is pointed at the project's, after the user was told (the text 14020).
#include <functional>
#include <string>

enum class WorkspaceTargetKind {
    Matches,         // the file names agree (letter case aside): nothing changed
    Fixed,           // the element now holds the whole simulator target path; the file was saved
    Unreadable,      // no path, or the file does not load as XML: nothing changed (the simulator will refuse it)
    NoTargetElement, // the document element has no "TargetFileName": the workspace is not one
    NotSaved,        // the fixed document could not be written back: the file is as it was
};

// Compares the file-name parts (after the last '/' or '\') of the element's text and of `simulatorTarget`
// without letter case; when they differ, `notice` gets the text 14020, then the element receives
// `simulatorTarget` and the document is saved to the same path (through a temporary file, in its encoding).
// An empty path is a program error.
WorkspaceTargetKind CheckAndFixTargetSimWorskpace(const std::wstring& workspacePath,
                                                  const std::wstring& simulatorTarget,
                                                  const std::function<void(const std::wstring&)>& notice);
