/*
 * Translates project events into operations on the project tree. DriveTree selects the operation
 * by event code and falls back to RebuildTree when the whole content has to be read again. Neither
 * function keeps any state: what they need comes with the context of the call.
 */
#include "Dravonix/tree/core/TreeEvents.h"

#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcTask.h"

namespace tree {
namespace {
// The event codes the tree answers (QeProjectCore/manager/PrjEvents.h).
enum : unsigned {
    kBuildEnd = 2,
    kObjectAdded = 3,
    kProjectClosing = 5,
    kProjectOpened = 7,
    kObjectDeleted = 8,
    kLibsPreprocessEnd = 14,
    kPreprocessBegin = 16,
    kPreprocessEnd = 26,
    kProjectAborted = 35,
    kObjectUpdated = 44,
    kObjectRefactored = 55,
    kObjectDeleting = 56,
};
} // namespace

void RebuildTree(CWorkspaceObjIntf& tree, const TreeEventContext& context)
{
    // The tree is emptied, not left as it was, so that it shows no items of modules being refilled
    // or already gone.
    if (!context.module || context.preprocessing) {
        tree.ClearTree();
        return;
    }
    // The modules are loaded first; the root text, libraries and tasks are then set on the tree
    // this produced.
    tree.LoadModules({context.module});
    tree.SetRootText(context.projectName);
    tree.RebuildLibraries(context.libraries);
    tree.RebuildTasks();
}

bool DriveTree(CWorkspaceObjIntf& tree, unsigned code, CPlcObject* object, const TreeEventContext& context)
{
    switch (code) {
    // An object that already has an item counts as added and is not inserted twice. A null object
    // answers false.
    case kObjectAdded:
        // A new variable is shown in its class and group at once (the group item alone would not show it).
        if (!object || tree.FindItem(object, 0))
            return object != nullptr;
        return tree.InsertObject(object, true, -1, true);
    case kObjectDeleted:
        tree.RemoveObject(object);
        return true;
    case kObjectDeleting:
        if (context.globals)
            tree.RebuildGlobalVars(context.globals);
        return true;
    case kBuildEnd:
        // After a failed build the POU items stay as they are.
        if (context.buildSucceeded)
            tree.RefreshPouItems();
        return true;
    case kObjectUpdated:
        // The type test guards the cast to CPlcTask. A null object or one of another kind
        // refreshes all tasks instead.
        if (object && object->GetObjType() == PLCOBJ_TASK) {
            tree.FillTaskItem(object->GetName(), static_cast<CPlcTask*>(object)->GetPrograms(), true);
        } else {
            tree.RebuildTasks();
        }
        tree.RefreshPrograms();
        return true;
    case kObjectRefactored:
        if (object)
            tree.UpdateObjectItem(object);
        return true;
    case kProjectOpened:
    case kLibsPreprocessEnd:
    case kPreprocessEnd:
        RebuildTree(tree, context);
        return true;
    case kProjectClosing:
    case kPreprocessBegin:
    case kProjectAborted:
        tree.ClearTree();
        return true;
    // An unlisted code answers true, so that the caller does not take it for a refusal.
    default:
        return true;
    }
}

} // namespace tree
