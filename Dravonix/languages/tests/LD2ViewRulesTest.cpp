// The LD2 view's letter keys, command enabling, kind commands and the insertion point of a new contact, as
// tables of the selections a user makes.
#include <gtest/gtest.h>

#include "Dravonix/languages/LD2ViewRules.h"

using namespace ld2view;

TEST(LD2ViewKeys, LettersWithAndWithoutShift)
{
    // The column for Shift comes before the plain one, and 0 means that the key has no command.
    // Shift+C gives kSeriesAfter, for instance, while C alone gives kNegated.
    struct Case {
        wchar_t key;
        unsigned shifted, plain;
    } cases[] = {
        {L'B', kBlock, 0},           {L'C', kSeriesAfter, kNegated}, {L'E', kExpression, kEnableEnEno},
        {L'J', kJump, 0},            {L'K', kConstant, 0},           {L'M', kComment, 0},
        {L'N', 0, kNegative},        {L'O', kCoil, kOpen},           {L'P', kParallelAfter, kPositive},
        {L'R', kReturn, kReset},     {L'S', 0, kSet},                {L'V', kVariable, 0},
        {L'A', 0, 0},                {L'Z', 0, 0},                   {L' ', 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CommandForKey(c.key, true), c.shifted) << char(c.key);
        EXPECT_EQ(CommandForKey(c.key, false), c.plain) << char(c.key);
        // Setting bit 0x20 turns a capital into its small letter: 'C' is 0x43 and becomes 0x63. A
        // space is 0x20 already and stays the same, so its row expects no command again.
        EXPECT_EQ(CommandForKey(wchar_t(c.key | 0x20), false), c.key == L' ' ? 0u : c.plain) << "lower case";
    }
}

namespace {
// One selected object. Its type goes into `one`, while Several fills `first`, so a test must use
// the helper that fits the number of selected objects.
Facts One(Object o, int kind = 0)
{
    Facts f;
    f.selected = 1;
    f.one = o;
    f.kind = kind;
    return f;
}
// A pin counts as part of a selected block, so this starts from One and adds the pin's facts.
// Direction, BOOL type, held object and connection are set separately because the rules ask for
// them separately.
Facts BlockPin(bool input, bool isBool, bool holds, bool connected = false)
{
    Facts f = One(Object::Block);
    f.pin = true;
    f.pinInput = input;
    f.pinBool = isBool;
    f.pinHoldsObject = holds;
    f.pinConnected = connected;
    return f;
}
// A junction is described without any selected object. The left-end flag decides on which side of
// it a contact may be inserted.
Facts Junction(bool leftEnd)
{
    Facts f;
    f.junction = true;
    f.junctionAtLeftEnd = leftEnd;
    f.junctionHasModel = true;
    return f;
}
// The number 3 stands for any multiple selection, and `one` keeps its default.
Facts Several(Object first)
{
    Facts f;
    f.selected = 3;
    f.first = first;
    return f;
}
} // namespace

TEST(LD2ViewCommands, EnablingFollowsTheSelection)
{
    // The defaults describe an editable view with a current network and nothing selected. The
    // facts below change a few fields at a time, so that a different answer can be traced to them.
    Facts none;
    // A selected contact would enable kSeriesAfter in an editable view, so the refusal in the
    // table comes from the read-only flag alone. Copy and properties stay enabled because they
    // change nothing.
    Facts readOnly = One(Object::Contact);
    readOnly.readOnly = true;
    Facts noNetwork;
    noNetwork.currentNetwork = false;
    Facts blockEnEno = One(Object::Block);
    // The block has EN/ENO and cannot give them up, so the toggle is disabled. A block without
    // them may still add them, as the next row of the table shows.
    blockEnEno.blockEnEno = true;
    blockEnEno.blockCanRemoveEnEno = false;
    // A coil takes a comment only while object comments are shown. The table holds the same coil
    // with and without this flag.
    Facts comments = One(Object::Coil);
    comments.showComments = true;
    // Many rows come in pairs that differ in one fact: a free BOOL input takes a contact before
    // it, and the same input holding a variable does not. When a rule changes, both rows of its
    // pair need a look.
    struct Case {
        const char* why;
        Facts facts;
        unsigned command;
        bool enabled;
    } cases[] = {
        {"series after: nothing selected", none, kSeriesAfter, true},
        {"series after: a contact", One(Object::Contact), kSeriesAfter, true},
        {"series after: a coil", One(Object::Coil), kSeriesAfter, false},
        {"series after: a junction inside its group", Junction(false), kSeriesAfter, true},
        {"series after: a junction at its group's left end", Junction(true), kSeriesAfter, false},
        {"series after: several, no junction", Several(Object::Contact), kSeriesAfter, false},
        {"series after: no current network", noNetwork, kSeriesAfter, false},
        {"series before: a coil", One(Object::Coil), kSeriesBefore, true},
        {"series before: a return", One(Object::Return), kSeriesBefore, true},
        {"series before: a free BOOL input", BlockPin(true, true, false), kSeriesBefore, true},
        {"series before: a BOOL input holding a variable", BlockPin(true, true, true), kSeriesBefore, false},
        {"series before: an INT input", BlockPin(true, false, false), kSeriesBefore, false},
        {"series before: a junction at the left end", Junction(true), kSeriesBefore, true},
        {"series before: nothing selected", none, kSeriesBefore, false},
        {"parallel: several, first a contact", Several(Object::Contact), kParallelAfter, true},
        {"parallel: several, first a coil", Several(Object::Coil), kParallelBefore, false},
        {"parallel: nothing selected", none, kParallelAfter, false},
        {"coil: always", none, kCoil, true},
        {"block: on a coil", One(Object::Coil), kBlock, false},
        {"block: on a contact", One(Object::Contact), kBlock, true},
        {"constant: a free input", BlockPin(true, false, false), kConstant, true},
        {"constant: an output", BlockPin(false, false, false), kConstant, false},
        {"variable: an unconnected output", BlockPin(false, false, false), kVariable, true},
        {"variable: a connected input", BlockPin(true, true, false, true), kVariable, false},
        {"return: not enabled for the view", none, kReturn, false},
        {"branch: a junction with a model", Junction(false), kBranch, true},
        {"comment: a coil with object comments shown", comments, kComment, true},
        {"comment: a coil without them", One(Object::Coil), kComment, false},
        {"set: a contact", One(Object::Contact), kSet, false},
        {"set: a coil", One(Object::Coil), kSet, true},
        {"positive: a block pin", BlockPin(true, true, false), kPositive, false},
        {"open: a block pin", BlockPin(true, true, false), kOpen, true},
        {"negated: a block without a selected pin", One(Object::Block), kNegated, false},
        {"EN/ENO: that cannot be removed", blockEnEno, kEnableEnEno, false},
        {"EN/ENO: a block without them", One(Object::Block), kEnableEnEno, true},
        {"output line: an unconnected BOOL output", BlockPin(false, true, false), kSetOutputLine, true},
        {"output line: a BOOL input", BlockPin(true, true, false), kSetOutputLine, false},
        {"read-only: series contact", readOnly, kSeriesAfter, false},
        {"read-only: Shift+Tab", readOnly, kNextKind, false},
        {"read-only: copy still works", readOnly, kCopy, true},
        {"read-only: properties still open", readOnly, kProperties, true},
        {"watch mode without a connection", none, kWatchMode, false},
        {"an unknown command", none, 1, false},
    };
    // The row's text is printed on failure, as the command number alone would not tell which
    // selection was meant.
    for (const Case& c : cases)
        EXPECT_EQ(Enabling(c.command, c.facts).enabled, c.enabled) << c.why;
}

TEST(LD2ViewCommands, CheckMarksUndoAndRedo)
{
    // The check mark follows the object's kind: 4 is reset and 5 is set on a coil, 3 is negative
    // on a contact. These numbers must agree with the ones KindFor returns.
    EXPECT_TRUE(Enabling(kReset, One(Object::Coil, 4)).checked);
    EXPECT_FALSE(Enabling(kSet, One(Object::Coil, 4)).checked);
    EXPECT_TRUE(Enabling(kNegative, One(Object::Contact, 3)).checked);
    // On a pin the mark comes from its negation flag instead of a kind, and negated and open
    // exclude each other.
    Facts pin = BlockPin(true, true, false);
    pin.pinNegated = true;
    EXPECT_TRUE(Enabling(kNegated, pin).checked);
    EXPECT_FALSE(Enabling(kOpen, pin).checked);
    // Mode 3 is watch mode and needs a connection. Without one it falls back to 0, while mode 0
    // stays as it is in either case.
    EXPECT_EQ(ModeAfterUpdate(3, false), 0) << "watch mode dropped with the connection";
    EXPECT_EQ(ModeAfterUpdate(3, true), 3);
    EXPECT_EQ(ModeAfterUpdate(0, false), 0);
    // Watch mode is checked here with a connection present, and the marks of the two modes must
    // not appear together.
    Facts watching;
    watching.connected = true;
    watching.mode = 3;
    EXPECT_TRUE(Enabling(kWatchMode, watching).checked);
    EXPECT_FALSE(Enabling(kInsertMoveMode, watching).checked);
    // The count is the number of stored states and the position tells how many steps back the user
    // is. Undo needs position + 1 < count and redo needs position > 0. With 3 states there are two
    // steps back: at position 2 undo ends and only redo is left.
    struct Undo {
        int count, position;
        bool undo, redo;
    } undo[] = {{0, 0, false, false}, {3, 0, true, false}, {3, 1, true, true}, {3, 2, false, true}};
    for (const Undo& u : undo) {
        Facts f;
        f.undoCount = u.count;
        f.undoPosition = u.position;
        EXPECT_EQ(Enabling(kUndo, f).enabled, u.undo) << u.count << "/" << u.position;
        EXPECT_EQ(Enabling(kRedo, f).enabled, u.redo) << u.count << "/" << u.position;
    }
}

TEST(LD2ViewCommands, KindsAndShiftTab)
{
    // The second argument is true for a coil. A result of -1 means that the object keeps its kind,
    // so a caller has to test for it before storing the value.
    EXPECT_EQ(KindFor(kSet, false), -1) << "set changes nothing on a contact";
    EXPECT_EQ(KindFor(kReset, false), -1);
    EXPECT_EQ(KindFor(kSet, true), 5);
    EXPECT_EQ(KindFor(kReset, true), 4);
    EXPECT_EQ(KindFor(kPositive, false), 2);
    // Pins have their own small scale: 1 opens, 2 negates and 0 means no change. Here the "no
    // change" value is 0, unlike the -1 of KindFor.
    EXPECT_EQ(PinNegationFor(kOpen), 1);
    EXPECT_EQ(PinNegationFor(kNegated), 2);
    EXPECT_EQ(PinNegationFor(kPositive), 0) << "positive changes nothing on a pin";
    EXPECT_EQ(PinNegationFor(kNegative), 0);
    // A contact cycles through the kinds 0 to 3 and a coil through 0 to 5. Kind 3 therefore wraps
    // to 0 on a contact but moves on to 4 on a coil, where set and reset follow.
    EXPECT_EQ(NextKind(true, 5), 0);
    EXPECT_EQ(NextKind(false, 3), 0);
    EXPECT_EQ(NextKind(false, 1), 2);
    EXPECT_EQ(NextKind(true, 3), 4);
    EXPECT_EQ(NextKind(false, 9), 0) << "an unknown kind starts over";
}

TEST(LD2ViewInsertion, WhereANewContactGoes)
{
    Facts readOnly = One(Object::Contact);
    readOnly.readOnly = true;
    Facts noJunction = Several(Object::Contact);
    // `parallel`, `after`, `group` and `all` are what the caller asks with; `target` and
    // `resultAfter` are the answer. The side can change on the way: a contact asked for before a
    // coil goes after the coil's parent logic, so false becomes true.
    struct Case {
        const char* why;
        Facts facts;
        bool parallel, after;
        CommonGroup group;
        bool all;
        Target target;
        bool resultAfter;
    } cases[] = {
        {"a junction at its left end, before", Junction(true), false, false, CommonGroup::None, false,
         Target::Junction, false},
        {"a block's BOOL input pin, before", BlockPin(true, true, false), false, false, CommonGroup::None, false,
         Target::BlockInputPin, false},
        {"a block's INT input pin, before", BlockPin(true, false, false), false, false, CommonGroup::None, false,
         Target::Stop, false},
        {"a block, after", One(Object::Block), false, true, CommonGroup::None, false, Target::SelectedModel, true},
        {"a coil, before: after the driving logic", One(Object::Coil), false, false, CommonGroup::None, false,
         Target::ParentAfter, true},
        {"a contact, before", One(Object::Contact), false, false, CommonGroup::None, false, Target::SelectedModel,
         false},
        {"several, series, no junction: no target", noJunction, false, true, CommonGroup::Series, false,
         Target::FirstAssignment, true},
        {"two of three in series, parallel", Several(Object::Contact), true, true, CommonGroup::Series, false,
         Target::SeriesSubGroup, true},
        {"all three in series, parallel", Several(Object::Contact), true, true, CommonGroup::Series, true,
         Target::SeriesWholeGroup, true},
        {"several in a parallel group", Several(Object::Contact), true, false, CommonGroup::Parallel, false,
         Target::ParallelFirstBranch, false},
        {"read-only", readOnly, false, true, CommonGroup::None, false, Target::Stop, true},
    };
    for (const Case& c : cases) {
        // For several contacts the common group and the `all` flag choose the target. In parallel
        // to two of three series contacts a sub-group is needed, while for all three the whole
        // group is taken.
        const Insertion at = ContactInsertion(c.facts, c.parallel, c.after, c.group, c.all);
        EXPECT_EQ(at.target, c.target) << c.why;
        // Stop means that nothing is inserted, so the side has no meaning there and is not
        // compared.
        if (at.target != Target::Stop) {
            EXPECT_EQ(at.after, c.resultAfter) << c.why;
        }
    }
}

TEST(LD2ViewInsertion, TheInsertionPointOfDropsAndPaste)
{
    // Drop facts and hover facts are separate fields: a junction under a dragged object sets the
    // `drop` ones, a junction under the resting mouse the plain ones used further down.
    PointFacts dropJunctionLeft;
    dropJunctionLeft.dropTarget = dropJunctionLeft.dropJunction = dropJunctionLeft.dropAtLeftEnd = true;
    PointFacts dropBlockInput;
    // An input pin puts the new object before it. The block body alone, without the pin flags,
    // gives the block itself and the side after it.
    dropBlockInput.dropTarget = dropBlockInput.block = dropBlockInput.blockPin = dropBlockInput.blockPinInput = true;
    PointFacts dropBlockBody;
    dropBlockBody.dropTarget = dropBlockBody.block = true;
    // blockPinInput stays false here, which makes the selected pin an output, so the insertion
    // goes after it.
    PointFacts oneBlockOutput;
    oneBlockOutput.selected = 1;
    oneBlockOutput.block = oneBlockOutput.blockPin = true;
    PointFacts hoverLeft;
    hoverLeft.junction = hoverLeft.junctionHasModel = hoverLeft.junctionAtLeftEnd = true;
    PointFacts several;
    several.selected = 2;
    // This copies the two selected objects and adds a junction. Alone, the selection gives no
    // insertion point; with the junction it does, so the junction outweighs a multiple selection.
    PointFacts severalOnJunction = several;
    severalOnJunction.junction = severalOnJunction.junctionHasModel = true;
    struct Case {
        const char* why;
        PointFacts facts;
        PointFrom from;
        bool pin, after;
    } cases[] = {
        {"a junction at its group's left end gives before", dropJunctionLeft, PointFrom::DropTarget, false, false},
        {"a block's input pin gives that pin, before", dropBlockInput, PointFrom::DropTarget, true, false},
        {"a block body gives the block, after", dropBlockBody, PointFrom::DropTarget, false, true},
        {"one selected block's output pin, after", oneBlockOutput, PointFrom::Selected, true, true},
        {"a hovered junction at the left end, before", hoverLeft, PointFrom::Junction, false, false},
        {"several selected, no junction: nothing", several, PointFrom::Fail, false, true},
        {"several selected over a junction: the junction", severalOnJunction, PointFrom::Junction, false, true},
        {"nothing at all: the first assignment", PointFacts{}, PointFrom::FirstAssignment, false, true},
    };
    // All three results are compared in every row, even for Fail, whose side is expected to be
    // after.
    for (const Case& c : cases) {
        const InsertionPoint at = ComputeInsertionPoint(c.facts);
        EXPECT_EQ(at.from, c.from) << c.why;
        EXPECT_EQ(at.pin, c.pin) << c.why;
        EXPECT_EQ(at.after, c.after) << c.why;
    }
}

TEST(LD2ViewDrop, TargetsUnderTheMouse)
{
    // A contact at 0..40, a block at 50..100 with a contact on its input at 60..80 inside it, a coil at 120..160
    // and a junction dot at 44..46.
    DropCandidate contact{0, 0, 40, 20};
    DropCandidate block{50, 0, 100, 40};
    // This rectangle lies wholly inside the block's, so a point such as 70,20 hits both. The
    // contact on the input must be considered apart from the block that holds it.
    DropCandidate onInput{60, 10, 80, 30};
    DropCandidate coil{120, 0, 160, 20};
    coil.coil = true;
    DropCandidate junction{44, 8, 46, 10};
    junction.junction = true;
    // The answer's `target` is an index into this list: 0 contact, 1 block, 2 contact on the
    // input, 3 coil, 4 junction. Changing the order changes the numbers expected below.
    const std::vector<DropCandidate> net{contact, block, onInput, coil, junction};
    EXPECT_EQ(HitTestDrop(net, 10, 10, false, true).target, 0);
    // Grown by 3 pixels, the dot covers about 41 to 49 across and 5 to 13 down, so 42,12 hits it
    // although it lies outside the drawn 44 to 46. The contact ends at 40 and does not compete.
    EXPECT_EQ(HitTestDrop(net, 42, 12, false, true).target, 4) << "a junction's dot grows by 3 pixels";
    // x = 105 falls in the gap between the block, which ends at 100, and the coil, which starts at
    // 120.
    EXPECT_FALSE(HitTestDrop(net, 105, 10, false, true).accept) << "between objects";
    EXPECT_TRUE(HitTestDrop(net, 105, 10, true, true).accept) << "an empty network takes a drop anywhere";
    // An accepted drop can have no target: -1 means that the network itself takes it, so the index
    // must be checked before use even when `accept` is true.
    EXPECT_EQ(HitTestDrop(net, 105, 10, true, true).target, -1);
    // `accept` and `target` are independent in the other direction too: a refused drop may still
    // name the object under the mouse. The last argument tells whether a contact is being dropped.
    const DropAnswer overCoil = HitTestDrop(net, 130, 10, false, true);
    EXPECT_FALSE(overCoil.accept) << "a contact is not dropped on a coil";
    EXPECT_EQ(overCoil.target, 3) << "the coil stays highlighted";
    EXPECT_TRUE(HitTestDrop(net, 130, 10, false, false).accept) << "a coil onto a coil";
    // The block is dragged: neither it nor the contact on its own input takes the drop.
    std::vector<DropCandidate> dragging = net;
    dragging[1].dragged = dragging[1].selected = true;
    // The contact on the input is not selected itself, so it needs its own flag. Otherwise the
    // block could be dropped onto something that moves along with it.
    dragging[2].insideSelection = true;
    EXPECT_FALSE(HitTestDrop(dragging, 70, 20, false, true).accept) << "a contact inside the dragged block";
    dragging[0].selected = true;
    EXPECT_FALSE(HitTestDrop(dragging, 10, 10, false, true).accept) << "a selected contact";
    // The comment covers the point completely, so the refusal comes from its flag and not from a
    // miss.
    DropCandidate comment{0, 0, 200, 50};
    comment.labelOrComment = true;
    EXPECT_FALSE(HitTestDrop({comment}, 10, 10, false, true).accept);
}

TEST(LD2ViewDrop, WhatADroppedVariableBecomes)
{
    struct Case {
        const char* what;
        VariableDropFacts facts;
        VariableDrop expected;
    };
    // With no target flag set, the facts describe a drop on a contact; this is how the table's
    // contact rows are made.
    auto at = [](bool isBool) {
        VariableDropFacts f;
        f.isBool = isBool;
        return f;
    };
    // The pin's type and the variable's type are separate arguments, since the result depends on
    // both: BOOL on a BOOL input gives a contact before the pin, BOOL on a non-BOOL input a
    // variable at the pin.
    auto pin = [](bool isBool, bool input, bool pinBool, bool outputLine = false) {
        VariableDropFacts f;
        f.isBool = isBool;
        f.targetPin = true;
        f.pinInput = input;
        f.pinBool = pinBool;
        f.pinOutputLine = outputLine;
        return f;
    };
    // A BOOL variable becomes a further coil here and an INT one nothing, as neither a coil nor a
    // contact can carry it.
    VariableDropFacts onCoil = at(true);
    onCoil.targetOutput = true;
    VariableDropFacts intOnCoil = at(false);
    intOnCoil.targetOutput = true;
    // Dropping on the variable a pin already holds is a case of its own and gives a pin variable
    // without the pin's facts being set.
    VariableDropFacts onPinValue = at(false);
    onPinValue.targetPinValue = true;
    // An output pin takes a contact only if it carries the output line; another BOOL output gets a
    // variable. Pins thus accept every type shown here, while contacts and coils accept BOOL
    // alone.
    const Case cases[] = {
        {"BOOL on a coil", onCoil, VariableDrop::Coil},
        {"BOOL on a contact", at(true), VariableDrop::SeriesContact},
        {"INT on a contact", at(false), VariableDrop::Nothing},
        {"INT on a coil", intOnCoil, VariableDrop::Nothing},
        {"BOOL on a BOOL input", pin(true, true, true), VariableDrop::ContactBeforePin},
        {"BOOL on the output line", pin(true, false, true, true), VariableDrop::ContactBeforePin},
        {"BOOL on another BOOL output", pin(true, false, true), VariableDrop::PinVariable},
        {"INT on a non-BOOL input", pin(false, true, false), VariableDrop::PinVariable},
        {"BOOL on a non-BOOL input", pin(true, true, false), VariableDrop::PinVariable},
        {"on a pin's variable", onPinValue, VariableDrop::PinVariable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForVariable(c.facts), c.expected) << c.what;
    for (unsigned id : {kSeriesAfter, kCoil, kUndo, kPaste, kGrid, kWatchMode})
        EXPECT_NE(LabelOf(id), nullptr) << id;
    // An unknown command has no label and gives null, so the result must be tested before it is
    // used as text.
    EXPECT_EQ(LabelOf(1), nullptr);
}
