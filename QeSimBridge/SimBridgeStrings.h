#pragma once
// The simulator bridge's own texts (14011-14020): the questions and errors of its two dialogs and the notice of
// a fixed workspace target, translated through the dictionary when one is registered.
#include <string>

#include "QeLexicon/ResString.h"

enum SimBridgeText : unsigned {
    IDS_SIM_ASK_DELETE = 14011,          // "Are you sure you wanto to delete\n%s ?"
    IDS_SIM_COLUMN_WORKSPACE = 14012,    // "Workspace"
    IDS_SIM_COLUMN_TARGET = 14013,       // "Target"
    IDS_SIM_INVALID_PATH = 14014,        // "Invalid path specified"
    IDS_SIM_DELETE_FAILED = 14015,       // "Error deleting file\n%s"
    IDS_SIM_WORKSPACE_MISSING = 14016,   // "Workspace %s\nnot found, will be removed from the list"
    IDS_SIM_WORKSPACE_EXISTS = 14017,    // "Workspace %s\nalready exists!"
    IDS_SIM_WORKSPACE_FILTER = 14018,    // "Workspaces (*.WKSX)|*.WKSX|All files (*.*)|*.*||"
    IDS_SIM_NO_WORKSPACE = 14019,        // "-- No workspace --"
    IDS_SIM_TARGET_WILL_BE_FIXED = 14020 // "Simulation target will be fixed in order to match with the project target."
};

// The handle of this library as the resource strings file it.
void* SimBridgeModule();
// The text of that number, translated; empty for a number the library does not have.
std::wstring SimBridgeString(unsigned number);
// The text as a printf format ("%s" takes a wide string).
template <typename... Args> std::wstring FormatSimBridgeString(unsigned number, const Args&... args)
{
    return FormatResString(number, SimBridgeModule(), args...);
}
