/*
 * Answers the ladder view's questions as pure functions: input comes from the arguments, and
 * nothing is kept between calls. A letter becomes a command, Enabling decides from the gathered
 * facts whether that command is available and ticked, and further functions turn it into a contact
 * kind, a pin negation or an insertion target. Dragging is split in two: HitTestDrop picks the
 * object under the mouse, and ComputeInsertionPoint ranks such a target against the selection and
 * a highlighted junction. Results are symbolic places or indexes, so the caller still has to
 * resolve them to model objects.
 */
#include "Dravonix/languages/LD2ViewRules.h"

#include <initializer_list>

namespace ld2view {

// Only a..z is folded to upper case, so both cases share one table and other characters give 0.
// Shift selects a different command rather than a variant: C negates, Shift+C adds a series
// contact.
unsigned CommandForKey(wchar_t letter, bool shift)
{
    if (letter >= L'a' && letter <= L'z')
        letter = wchar_t(letter - L'a' + L'A');
    switch (letter) {
    case L'B': return shift ? kBlock : 0;
    case L'C': return shift ? kSeriesAfter : kNegated;
    case L'E': return shift ? kExpression : kEnableEnEno;
    case L'J': return shift ? kJump : 0;
    case L'K': return shift ? kConstant : 0;
    case L'M': return shift ? kComment : 0;
    case L'N': return shift ? 0 : kNegative;
    case L'O': return shift ? kCoil : kOpen;
    case L'P': return shift ? kParallelAfter : kPositive;
    case L'R': return shift ? kReturn : kReset;
    case L'S': return shift ? 0 : kSet;
    case L'V': return shift ? kVariable : 0;
    default: return 0;
    }
}

namespace {
bool IsOneOf(Object o, std::initializer_list<Object> kinds)
{
    for (Object k : kinds)
        if (o == k)
            return true;
    return false;
}

// A disabled command loses its tick here, so callers may pass a check condition that is
// meaningless for the current selection.
State On(bool enabled, bool checked = false)
{
    return {enabled, enabled && checked};
}
} // namespace

// Two switches in a fixed order: the first answers commands independent of editing rights, then a
// read-only document ends the function, so a case added to the second switch is automatically off
// there.
State Enabling(unsigned command, const Facts& f)
{
    const bool single = f.selected == 1;
    const Object one = single ? f.one : Object::None;
    // With one object selected its own kind stands in for the first, so the parallel commands work
    // without `first` being filled in.
    const Object first = single ? f.one : f.first;
    const bool block = one == Object::Block;
    const bool contactOrCoil = IsOneOf(one, {Object::Contact, Object::Coil});
    const bool edit = !f.readOnly;
    switch (command) {
    // Commands that also work on a read-only document.
    case kLabel: return On(f.currentNetwork);
    case kCopy: return On(f.selected > 0 || f.headerSelected);
    case kGrid: return On(true, f.grid);
    case kShowComments: return On(true, f.showComments);
    case kInsertMoveMode: return On(true, f.mode == 0);
    case kWatchMode: return On(f.connected, f.mode == 3);
    case kProperties: return On(true); // the dialog opens; a read-only document discards its result
    default: break;
    }
    if (!edit)
        return {};
    switch (command) {
    case kSeriesAfter:
        // Without a single selection, a highlighted junction decides by its side, even when
        // several objects are selected; with no junction, the selection must be empty.
        return On(f.currentNetwork && (single ? IsOneOf(one, {Object::Contact, Object::Block})
                                              : (f.junction ? !f.junctionAtLeftEnd : f.selected == 0)));
    case kSeriesBefore:
        // A block qualifies only through a selected BOOL input pin with nothing attached, because
        // the contact goes in front of that pin.
        return On(f.currentNetwork &&
                  (single ? IsOneOf(one, {Object::Contact, Object::Coil, Object::Jump, Object::Return}) ||
                                (block && f.pin && f.pinInput && f.pinBool && !f.pinHoldsObject)
                          : f.junction && f.junctionAtLeftEnd));
    case kParallelAfter:
    case kParallelBefore: return On(f.currentNetwork && f.selected >= 1 && first == Object::Contact);
    case kCoil: return On(true);
    case kBlock:
        return On(f.currentNetwork &&
                  (f.selected == 0 ||
                   (single && !IsOneOf(one, {Object::Return, Object::Jump, Object::Comment, Object::Coil}))));
    case kConstant:
    case kExpression: return On(block && f.pin && f.pinInput && !f.pinHoldsObject);
    case kVariable: return On(block && f.pin && !f.pinConnected);
    case kReturn:
    case kJump: return On(f.returnEnabled);
    case kBranch:
        return On(f.currentNetwork &&
                  (single ? IsOneOf(one, {Object::Contact, Object::Block}) : f.junction && f.junctionHasModel));
    case kComment:
        // The show-comments flag matters only for a comment on an object; with nothing selected
        // the command needs just a current network.
        return On(f.currentNetwork &&
                  (f.selected == 0 || (f.showComments && single &&
                                       (IsOneOf(one, {Object::Contact, Object::Coil}) ||
                                        (block && f.blockTakesComment)))));
    case kOpen:
        // For a contact or coil the tick follows its kind; for a block it follows the selected
        // pin's negation, since pins have no kind.
        return contactOrCoil ? On(true, f.kind == 0) : On(block && f.pin, !f.pinNegated);
    case kNegated:
        return contactOrCoil ? On(true, f.kind == 1) : On(block && f.pin, f.pinNegated);
    case kPositive: return On(contactOrCoil, f.kind == 2);
    case kNegative: return On(contactOrCoil, f.kind == 3);
    case kSet: return On(one == Object::Coil, f.kind == 5);
    case kReset: return On(one == Object::Coil, f.kind == 4);
    case kNextKind: return On(contactOrCoil);
    // Switching EN/ENO on is possible for any selected block; switching it off needs a block that
    // can give the pins up.
    case kEnableEnEno: return On(block && (!f.blockEnEno || f.blockCanRemoveEnEno), f.blockEnEno);
    case kIncrementPins:
    case kDecrementPins: return On(block && f.blockVariableInputs);
    case kSetOutputLine: return On(block && f.pin && !f.pinInput && f.pinBool && !f.pinConnected);
    case kNetworkTop:
    case kNetworkBefore:
    case kNetworkAfter:
    case kNetworkBottom:
    case kNegateJumpInput: return On(true);
    // Position 0 is the newest snapshot and larger positions are older. With 3 snapshots, position
    // 0 allows only undo, 1 allows both and 2 only redo; a single snapshot allows neither.
    case kUndo: return On(f.undoCount > 0 && f.undoPosition < f.undoCount - 1);
    case kRedo: return On(f.undoCount > 0 && f.undoPosition > 0);
    case kCut: return On(f.selected > 0 || f.headerSelected);
    case kPaste: return On(f.canPaste);
    default: return {};
    }
}

int KindFor(unsigned command, bool coil)
{
    switch (command) {
    case kOpen: return 0;
    case kNegated: return 1;
    case kPositive: return 2;
    case kNegative: return 3;
    case kReset: return coil ? 4 : -1;
    case kSet: return coil ? 5 : -1;
    default: return -1;
    }
}

int PinNegationFor(unsigned command)
{
    return command == kOpen ? 1 : command == kNegated ? 2 : 0;
}

int ModeAfterUpdate(int mode, bool connected)
{
    return mode == 3 && !connected ? 0 : mode;
}

// Out-of-range kinds restart at 0. A contact goes from 3 to 0, while a coil goes from 3 to 4 and
// from 5 to 0.
int NextKind(bool coil, int kind)
{
    const int last = coil ? 5 : 3;
    return kind < 0 || kind >= last ? 0 : kind + 1;
}

// `parallel` matters only when several objects are selected; a single selection gives the same
// target for both forms and leaves the difference to the caller.
Insertion ContactInsertion(const Facts& f, bool parallel, bool after, CommonGroup group, bool allOperands)
{
    if (f.readOnly || !f.currentNetwork)
        return {Target::Stop, after};
    if (f.selected == 1) {
        if (f.one == Object::Block && !after) {
            if (!f.pin || !f.pinInput || !f.pinBool)
                return {Target::Stop, after};
            return {Target::BlockInputPin, false};
        }
        // Nothing can follow an output element's logic except the element itself, so "before the
        // coil" is turned into "after what drives it", and `after` flips to true.
        if (!after && IsOneOf(f.one, {Object::Jump, Object::Return, Object::Coil}))
            return {Target::ParentAfter, true};
        return {Target::SelectedModel, after};
    }
    // A parallel insertion around several objects depends on their common group and ignores any
    // junction; a series insertion falls through to the junction test below.
    if (f.selected > 1 && parallel) {
        switch (group) {
        case CommonGroup::Parallel: return {Target::ParallelFirstBranch, after};
        case CommonGroup::Series: return {allOperands ? Target::SeriesWholeGroup : Target::SeriesSubGroup, after};
        case CommonGroup::None: return {Target::FirstAssignment, after};
        }
    }
    return {f.junction && f.junctionHasModel ? Target::Junction : Target::FirstAssignment, after};
}

// Precedence is drop target, single selection, junction with a model, then the network's first
// assignment. Several selected objects without such a junction leave the default Fail, as no
// single place is meant.
InsertionPoint ComputeInsertionPoint(const PointFacts& f)
{
    InsertionPoint at;
    bool fromObject = false;
    if (f.dropTarget) {
        at.from = PointFrom::DropTarget;
        at.after = !(f.dropJunction && f.dropAtLeftEnd);
        fromObject = !f.dropJunction;
    } else if (f.selected == 1) {
        at.from = PointFrom::Selected;
        fromObject = true;
    } else if (f.junction && f.junctionHasModel) {
        at.from = PointFrom::Junction;
        at.after = !f.junctionAtLeftEnd;
    } else if (f.selected > 1) {
        return {};
    } else {
        at.from = PointFrom::FirstAssignment;
    }
    // Pin facts count only when the point came from an object, so a block's leftover pin cannot
    // redirect a junction. An input pin takes the insertion before it, an output pin after it.
    if (fromObject && f.block && f.blockPin) {
        at.pin = true;
        at.after = !f.blockPinInput;
    }
    return at;
}

DropAnswer HitTestDrop(const std::vector<DropCandidate>& objects, int x, int y, bool networkEmpty,
                       bool draggingNonCoil)
{
    if (networkEmpty)
        return {true, -1};
    // Right and bottom edges are exclusive, so adjoining cells never both match. Grown by 3, a dot
    // spanning 10 to 14 accepts 7 to 16.
    const auto inside = [x, y](const DropCandidate& c, int grow) {
        return x >= c.left - grow && x < c.right + grow && y >= c.top - grow && y < c.bottom + grow;
    };
    int found = -1;
    // Junctions get their own pass first because their small dots may lie over or beside larger
    // objects; within a pass the lowest index wins.
    for (std::size_t i = 0; i < objects.size() && found < 0; ++i)
        if (objects[i].junction && objects[i].hasModel && !objects[i].insideSelection && inside(objects[i], 3))
            found = int(i);
    for (std::size_t i = 0; i < objects.size() && found < 0; ++i) {
        const DropCandidate& c = objects[i];
        if (!c.junction && !c.dragged && !c.labelOrComment && !c.selected && !c.insideSelection && inside(c, 0))
            found = int(i);
    }
    if (found < 0)
        return {false, -1};
    // The index is returned even on refusal, so the caller can still highlight the coil.
    return {!(objects[std::size_t(found)].coil && draggingNonCoil), found};
}

// The texts are string literals, not to be freed. Their key hints are plain text, so a change in
// CommandForKey must be repeated here by hand.
const wchar_t* LabelOf(unsigned command)
{
    switch (command) {
    case kSeriesAfter: return L"Serie contact after\tShift+C";
    case kSeriesBefore: return L"Serie contact before";
    case kParallelAfter: return L"Parallel contact after\tShift+P";
    case kParallelBefore: return L"Parallel contact before";
    case kCoil: return L"C&oil\tShift+O";
    case kBlock: return L"Block\tShift+B";
    case kConstant: return L"Constant\tShift+K";
    case kVariable: return L"Variable\tShift+V";
    case kExpression: return L"Expression\tShift+E";
    case kReturn: return L"Return\tShift+R";
    case kJump: return L"Jump\tShift+J";
    case kBranch: return L"Branch";
    case kComment: return L"Co&mment\tShift+M";
    case kProperties: return L"&Properties";
    case kOpen: return L"Open object\tO";
    case kNegated: return L"Negated object\tC";
    case kPositive: return L"Positive object\tP";
    case kNegative: return L"Negative object\tN";
    case kSet: return L"Set coil\tS";
    case kReset: return L"Reset coil\tR";
    case kEnableEnEno: return L"&Enable EN/ENO pins\tE";
    case kIncrementPins: return L"Increment pins\tCtrl++";
    case kDecrementPins: return L"Decrement pins\tCtrl+-";
    case kSetOutputLine: return L"Set output line";
    case kNetworkTop: return L"&Top";
    case kNetworkBefore: return L"B&efore";
    case kNetworkAfter: return L"&After";
    case kNetworkBottom: return L"&Bottom";
    case kLabel: return L"&Label";
    case kUndo: return L"&Undo\tCtrl+Z";
    case kRedo: return L"&Redo\tCtrl+Y";
    case kCut: return L"Cu&t\tCtrl+X";
    case kCopy: return L"&Copy\tCtrl+C";
    case kPaste: return L"&Paste\tCtrl+V";
    case kGrid: return L"&Grid";
    case kShowComments: return L"Show &comments for objects";
    case kInsertMoveMode: return L"&Insert/Move mode";
    case kWatchMode: return L"&Watch mode";
    case kNegateJumpInput: return L"&Negate input pin";
    default: return nullptr;
    }
}

// Pin targets are tested first, because a pin can take a variable of another type while contacts
// and coils need BOOL.
VariableDrop ForVariable(const VariableDropFacts& f)
{
    if (f.targetPin) {
        // A BOOL variable becomes a contact at a BOOL input or the output line; on a non-BOOL
        // input it becomes the pin's variable.
        if (f.isBool && ((f.pinInput && f.pinBool) || (!f.pinInput && f.pinOutputLine)))
            return VariableDrop::ContactBeforePin;
        return VariableDrop::PinVariable;
    }
    if (f.targetPinValue)
        return VariableDrop::PinVariable;
    if (!f.isBool)
        return VariableDrop::Nothing;
    return f.targetOutput ? VariableDrop::Coil : VariableDrop::SeriesContact;
}

} // namespace ld2view
