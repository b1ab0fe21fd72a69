// The SFC view's enabling of its commands, per selection and per branch kind of the selected transition.
#include <gtest/gtest.h>

#include <vector>

#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/languages/sfc/SFCViewRules.h"
#include "Dravonix/languages/sfc/tests/SfcFixtures.h"

using namespace sfctest;

namespace {
using namespace sfccmd;
// The transition commands in the order of the table below.
const int kTransitionCommands[] = {kAddDivergent,       kRemoveDivergent,    kAddConvergent,    kRemoveConvergent,
                                   kAddSimDivergent,    kRemoveSimDivergent, kRemoveSimConvergent,
                                   kAddSimConvergent,   kAddSpace,           kRemoveSpace,      kMoveUp,
                                   kMoveDown};

// One network on a real engine, so that the branch kind the rules depend on comes from a
// transition's pins and not from a number set by hand.
struct Chart : Engine {
    CNetworkWnd* net = engine.AddNetwork(nullptr, GRAPHINSERT_END, 80, 60, 0, true);
    // Makes a transition of branch kind 0 to 4 with at most one AddBranchPin call. The first
    // argument makes the branch simultaneous (kinds 2 and 4), the second makes it a convergence (3
    // and 4); kind 3 passes (false, true). Kind 0 keeps the pins it was created with.
    CSFCGraphTransition* AddTransition(int kind)
    {
        auto* t = new CSFCGraphTransition;
        t->SetOwner(&engine);
        EXPECT_TRUE(t->CreateAt(10, 7, nullptr, nullptr, 0));
        EXPECT_TRUE(engine.AddBlockToNetwork(net, t, false));
        if (kind > 0)
            EXPECT_TRUE(t->AddBranchPin(kind == 2 || kind == 4, kind >= 3));
        // Reports a mismatch between pins and kind here, before it would show up as wrong entries
        // in the command table.
        EXPECT_EQ(t->GetBranchKind(), kind);
        return t;
    }
};
} // namespace

// The row is the branch kind and the column is the position in kTransitionCommands, so the two
// orders must change together. Row 2, column 4 is kAddSimDivergent on a simultaneous divergence:
// enabled.
TEST(SfcViewRules, TransitionCommandsByBranchKind)
{
    // Columns: 32921 .. 32926, 32927 (remove simultaneous convergence), 32928 (add it), 32933, 32934, 33110, 33112.
    const std::vector<std::vector<int>> expected = {
        {1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1}, // simple
        {1, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1}, // alternative divergence
        {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1}, // simultaneous divergence
        {0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1}, // alternative convergence
        {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1}, // simultaneous convergence
    };
    for (int kind = 0; kind <= 4; ++kind) {
        Chart c;
        // stepSelected is left at its default, which is why kStepAbove has to be off for every
        // kind below.
        CSfcViewState state;
        state.hasEngine = true;
        state.singleSelected = true;
        state.selectionCount = 1;
        state.transition = c.AddTransition(kind);
        for (std::size_t i = 0; i < std::size(kTransitionCommands); ++i)
            EXPECT_EQ(SfcCommandEnabled(kTransitionCommands[i], state), expected[kind][i] != 0)
                << "kind " << kind << " command " << kTransitionCommands[i];
        // Neither the step pairs nor anything of a transition while the chart is read-only (live debugging).
        EXPECT_FALSE(SfcCommandEnabled(kStepAbove, state));
        // Set only after the row has been checked, because the same state is reused for the
        // read-only checks.
        state.readOnly = true;
        for (int command : kTransitionCommands)
            EXPECT_FALSE(SfcCommandEnabled(command, state)) << "read-only kind " << kind << " command " << command;
        EXPECT_TRUE(SfcCommandEnabled(kCopy, state)) << "copying stays possible while read-only";
        EXPECT_FALSE(SfcCommandEnabled(kCut, state));
    }
}

TEST(SfcViewRules, SelectionUndoAndPasteRules)
{
    struct Case {
        const char* what;
        CSfcViewState state;
        // Only the listed commands are checked; a command in neither list is not covered by that
        // case.
        std::vector<int> on, off;
    };
    CSfcViewState step;
    step.hasEngine = step.stepSelected = step.singleSelected = true;
    step.selectionCount = 1;
    // Copied into pasting and two below, so hasEngine has to be set before those copies are made.
    CSfcViewState none;
    none.hasEngine = true;
    // Differs from none by the pending paste and the undo flag, so kPaste, which none allows, is
    // turned off by the pending paste.
    CSfcViewState pasting = none;
    pasting.pasting = true;
    pasting.canUndo = true;
    // Undo and redo are marked as available so that only the missing engine can turn them off.
    CSfcViewState noEngine;
    noEngine.canRedo = noEngine.canUndo = true;
    // Two objects without singleSelected: copying and cutting accept several, while the properties
    // need exactly one.
    CSfcViewState two = none;
    two.selectionCount = 2;
    two.canRedo = true;
    const Case cases[] = {
        {"a step", step, {kStepAbove, kStepBelow, kProperties, kCopy, kCut, kPaste, kNewAction, kNewTransitionCode},
         {kAddDivergent, kAddSpace, kMoveUp, kUndo, kRedo, kNewStep}},
        {"nothing selected", none, {kPaste, kNewAction, kNewTransitionCode, kDeleteInvalid},
         {kStepAbove, kProperties, kCopy, kCut, kMoveDown, kRemoveSpace}},
        {"a paste pending", pasting, {kUndo, kNewAction}, {kPaste, kRedo}},
        {"two selected", two, {kCopy, kCut, kRedo}, {kProperties, kStepBelow, kUndo}},
        {"no engine", noEngine, {}, {kUndo, kRedo, kCopy, kPaste, kNewAction, kDeleteInvalid}},
    };
    for (const Case& c : cases) {
        for (int command : c.on)
            EXPECT_TRUE(SfcCommandEnabled(command, c.state)) << c.what << ": " << command;
        for (int command : c.off)
            EXPECT_FALSE(SfcCommandEnabled(command, c.state)) << c.what << ": " << command;
    }
}

TEST(SfcViewRules, BranchRulesFollowTheCommands)
{
    const int commands[] = {kAddDivergent,       kRemoveDivergent,   kAddConvergent,       kRemoveConvergent, kAddSimDivergent,
                            kRemoveSimDivergent, kAddSimConvergent,  kRemoveSimConvergent, kAddSpace,         kRemoveSpace};
    // Parallel to the commands above. Adding and removing space share rule 9, and the simultaneous
    // convergence runs against the command numbers: adding it (32928) is rule 7, removing it
    // (32927) is rule 8.
    const int rules[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 9};
    for (std::size_t i = 0; i < std::size(commands); ++i)
        EXPECT_EQ(SfcBranchRule(commands[i]), rules[i]) << commands[i];
}
