#pragma once
// How the main frame keeps the one project tree in step with the project manager's events, without a window:
// the frame's event hub calls DriveTree with the event and what it knows of the project, and the tree's
// operations run in the order the frame owes them. Tests drive a tree through it as a script.
#include <string>
#include <vector>

#include "Dravonix/tree/core/WorkspaceObjIntf.h"

class CPlcModule;
class CPlcObject;
class CPlcObjList;

namespace tree {

// What the frame knows of the project when an event arrives.
struct TreeEventContext {
    CPlcModule* module = nullptr;          // the project module (null: no project)
    std::wstring projectName;
    std::vector<CPlcModule*> libraries;    // the linked libraries, in order
    const CPlcObjList* globals = nullptr;  // the project's global variable list
    bool buildSucceeded = false;           // event 2
    bool preprocessing = false;            // another thread fills the modules: the tree stays empty until 14 or 26
};

// The tree's part of one project event (the codes of QeProjectCore/manager/PrjEvents.h); `object` is the
// event's object where it has one. Answers false when the tree refused an added object.
//   3 added: InsertObject (selected); a variable joins its class and group.   8 deleted: RemoveObject.
//   56 deleting: RebuildGlobalVars.   2 build end: RefreshPouItems after a successful build.
//   44 updated: a task's programs (FillTaskItem, expanded) or every task (RebuildTasks), then RefreshPrograms.
//   55 refactored: UpdateObjectItem.   7 opened, 14 and 26: the whole tree again (RebuildTree).
//   5 closing, 16 preprocessing begins, 35 aborted: ClearTree.
bool DriveTree(CWorkspaceObjIntf& tree, unsigned code, CPlcObject* object, const TreeEventContext& context);

// LoadModules with the project module, SetRootText, RebuildLibraries, RebuildTasks. While the project's sources
// are preprocessed (the event 7 of an opening arrives then) the modules are not walked: the tree is cleared.
void RebuildTree(CWorkspaceObjIntf& tree, const TreeEventContext& context);

} // namespace tree
