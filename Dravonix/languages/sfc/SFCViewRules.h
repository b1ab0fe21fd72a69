#pragma once
// The SFC view's command numbers and its enabling rules, without a toolkit: the view fills a CSfcViewState from
// its selection, its engine and its mode, and asks SfcCommandEnabled for each command of its toolbar and menus.
class CSFCGraphTransition;

namespace sfccmd {
inline constexpr int kNewStep = 32918, kNewTransition = 32930, kNewJump = 32920;
inline constexpr int kAddDivergent = 32921, kRemoveDivergent = 32922, kAddConvergent = 32923,
                     kRemoveConvergent = 32924, kAddSimDivergent = 32925, kRemoveSimDivergent = 32926,
                     kRemoveSimConvergent = 32927, kAddSimConvergent = 32928;
inline constexpr int kNewAction = 32931, kNewTransitionCode = 32932;
inline constexpr int kAddSpace = 32933, kRemoveSpace = 32934;
inline constexpr int kMoveUp = 33110, kMoveDown = 33112;
inline constexpr int kStepBelow = 33114, kStepAbove = 33115;
inline constexpr int kAutoConnect = 32887, kDeleteInvalid = 32796, kProperties = 32804;
inline constexpr int kUndo = 57643, kRedo = 57644, kCopy = 57634, kCut = 57635, kPaste = 57637;
// The toolbar of the SFC frame, in order (0: a separator).
inline constexpr int kToolbar[] = {kNewStep, kNewTransition, kNewJump, 0, kStepAbove, kStepBelow, 0,
                                   kAddDivergent, kRemoveDivergent, kAddConvergent, kRemoveConvergent, 0,
                                   kAddSimDivergent, kRemoveSimDivergent, kAddSimConvergent, kRemoveSimConvergent, 0,
                                   kRemoveSpace, kAddSpace, kMoveUp, kMoveDown, 0, kNewAction, kNewTransitionCode};
} // namespace sfccmd

// What the enabling of the view's commands depends on.
struct CSfcViewState {
    bool hasEngine = false;
    bool readOnly = false;                          // live debugging or a write-protected chart
    const CSFCGraphTransition* transition = nullptr; // the one selected transition, if that is the selection
    bool stepSelected = false;                      // the one selected object is a step
    bool singleSelected = false;                    // one object of the chart is selected, whatever its kind
    int selectionCount = 0;
    bool canUndo = false;
    bool canRedo = false;
    bool pasting = false;                           // a paste waits for its place
};

// The transition's rule number (CSFCGraphTransition::CanEditBranches) of a branch pin or space command.
int SfcBranchRule(int command);
bool SfcCommandEnabled(int command, const CSfcViewState& state);
