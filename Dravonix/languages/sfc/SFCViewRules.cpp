/*
 * Works out whether a command of the SFC view is enabled from a snapshot of the view's state,
 * without touching the chart. SfcCommandEnabled settles most commands from the state's flags. For
 * the branch and space commands it also asks the selected transition, passing on the rule number
 * that SfcBranchRule gives for the command.
 */
#include "Dravonix/languages/sfc/SFCViewRules.h"

#include "Dravonix/languages/sfc/SFCGraphTransition.h"

int SfcBranchRule(int command)
{
    // The rules can't be had by subtracting from the command number: kRemoveSimConvergent is 32927
    // and kAddSimConvergent 32928, yet their rules are 8 and 7.
    switch (command) {
    case sfccmd::kAddDivergent: return 1;
    case sfccmd::kRemoveDivergent: return 2;
    case sfccmd::kAddConvergent: return 3;
    case sfccmd::kRemoveConvergent: return 4;
    case sfccmd::kAddSimDivergent: return 5;
    case sfccmd::kRemoveSimDivergent: return 6;
    case sfccmd::kAddSimConvergent: return 7;
    case sfccmd::kRemoveSimConvergent: return 8;
    // Adding and removing a space share this rule.
    default: return 9; // the space before the rightmost pin
    }
}

bool SfcCommandEnabled(int command, const CSfcViewState& state)
{
    const bool writable = state.hasEngine && !state.readOnly;
    switch (command) {
    case sfccmd::kStepAbove:
    case sfccmd::kStepBelow:
        return writable && state.stepSelected;
    case sfccmd::kAddDivergent:
    case sfccmd::kRemoveDivergent:
    case sfccmd::kAddConvergent:
    case sfccmd::kRemoveConvergent:
    case sfccmd::kAddSimDivergent:
    case sfccmd::kRemoveSimDivergent:
    case sfccmd::kAddSimConvergent:
    case sfccmd::kRemoveSimConvergent:
    case sfccmd::kAddSpace:
    case sfccmd::kRemoveSpace:
        return writable && state.transition && state.transition->CanEditBranches(SfcBranchRule(command));
    case sfccmd::kMoveUp:
    case sfccmd::kMoveDown:
        return writable && state.transition;
    case sfccmd::kUndo:
        return writable && state.canUndo;
    case sfccmd::kRedo:
        return writable && state.canRedo;
    // Copying changes nothing, so it stays enabled on a read-only chart, while cutting needs a
    // writable one.
    case sfccmd::kCopy:
        return state.hasEngine && state.selectionCount > 0;
    case sfccmd::kCut:
        return writable && state.selectionCount > 0;
    case sfccmd::kPaste:
        return writable && !state.pasting;
    case sfccmd::kProperties:
        return writable && state.singleSelected;
    case sfccmd::kNewAction:
    case sfccmd::kNewTransitionCode:
    case sfccmd::kDeleteInvalid:
        return writable;
    default:
        return false;
    }
}
