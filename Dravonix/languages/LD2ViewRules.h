#pragma once
// What the structured ladder (LD2) view decides without a toolkit: its letter keys, the enabling and check marks
// of its commands from what is selected, the kinds a kind command or Shift+Tab gives, and where a new contact
// goes (the insertion point). The view gathers the facts of its selection into `Facts`; these functions answer.
#include <vector>

namespace ld2view {

// Commands of the LD2 editor's menus.
inline constexpr unsigned kSeriesAfter = 32870;
inline constexpr unsigned kSeriesBefore = 33074;
inline constexpr unsigned kParallelAfter = 32892;
inline constexpr unsigned kParallelBefore = 33075;
inline constexpr unsigned kCoil = 32873;
inline constexpr unsigned kBlock = 32839;
inline constexpr unsigned kConstant = 32797;
inline constexpr unsigned kVariable = 32783;
inline constexpr unsigned kExpression = 33083;
inline constexpr unsigned kReturn = 32822;
inline constexpr unsigned kJump = 32823;
inline constexpr unsigned kBranch = 33078;
inline constexpr unsigned kComment = 32842;
inline constexpr unsigned kProperties = 32884;
inline constexpr unsigned kOpen = 33076;
inline constexpr unsigned kNegated = 32881;
inline constexpr unsigned kPositive = 32877;
inline constexpr unsigned kNegative = 32876;
inline constexpr unsigned kSet = 32880;
inline constexpr unsigned kReset = 32879;
inline constexpr unsigned kNextKind = 32917;
inline constexpr unsigned kEnableEnEno = 32814;
inline constexpr unsigned kIncrementPins = 32807;
inline constexpr unsigned kDecrementPins = 32808;
inline constexpr unsigned kSetOutputLine = 33077;
inline constexpr unsigned kNetworkTop = 32866;
inline constexpr unsigned kNetworkBefore = 32863;
inline constexpr unsigned kNetworkAfter = 32864;
inline constexpr unsigned kNetworkBottom = 32865;
inline constexpr unsigned kLabel = 32798;
inline constexpr unsigned kUndo = 57643;
inline constexpr unsigned kRedo = 57644;
inline constexpr unsigned kCut = 57635;
inline constexpr unsigned kCopy = 57634;
inline constexpr unsigned kPaste = 57637;
inline constexpr unsigned kGrid = 32868;
inline constexpr unsigned kShowComments = 33084;
inline constexpr unsigned kInsertMoveMode = 32788;
inline constexpr unsigned kWatchMode = 32843;
inline constexpr unsigned kNegateJumpInput = 32824;

// The command a letter key sends (A..Z, either case), with or without Shift held; 0 for none.
unsigned CommandForKey(wchar_t letter, bool shift);

// What one selected object is.
enum class Object { None, Contact, Coil, Block, Jump, Return, Comment, Variable, Constant, Expression, Other };

// The facts of the view's state that enabling depends on.
struct Facts {
    bool readOnly = false;
    bool currentNetwork = true;
    int selected = 0;                // selected objects
    Object one = Object::None;       // the selected object when exactly one is selected
    Object first = Object::None;     // the first selected object (several selected)
    int kind = 0;                    // the one contact's or coil's kind (0..5)
    // The selected block's selected pin.
    bool pin = false;                // a pin is selected
    bool pinInput = false;           // it is an input (else an output)
    bool pinBool = false;            // its type is BOOL
    bool pinHoldsObject = false;     // a constant, variable or expression is attached
    bool pinConnected = false;       // its model pin is connected
    bool pinNegated = false;
    // The selected block.
    bool blockEnEno = false;         // shows EN/ENO
    bool blockCanRemoveEnEno = true;
    bool blockVariableInputs = false; // can change its number of inputs
    bool blockTakesComment = true;   // a function block or method (functions and operators take no comment)
    // The highlighted junction.
    bool junction = false;
    bool junctionAtLeftEnd = false;
    bool junctionHasModel = false;
    // The view and the project.
    bool returnEnabled = false;
    bool showComments = false;
    bool headerSelected = false;     // the current network's header is selected
    bool canPaste = false;
    int undoCount = 0;
    int undoPosition = 0;
    bool grid = false;
    int mode = 0;                    // 0 insert/move, 3 watch
    bool connected = false;
};

struct State {
    bool enabled = false;
    bool checked = false;
};

// Enabling and check mark of a command; a command the view does not handle is disabled. Editing commands are
// disabled on a read-only document; the mode, grid, show-comments, label, copy and network-header commands are not.
State Enabling(unsigned command, const Facts& facts);

// The kind a kind command (kOpen .. kReset) gives the one selected contact or coil; -1 when it changes nothing
// (set and reset on a contact). For a block pin see PinNegation.
int KindFor(unsigned command, bool coil);
// The negation a kind command gives the selected block pin: 1 plain (kOpen), 2 negated (kNegated), 0 no change.
int PinNegationFor(unsigned command);
// The editing mode a menu update leaves: a view left in watch mode (3) when the connection dropped returns to
// insert/move mode (0).
int ModeAfterUpdate(int mode, bool connected);
// Shift+Tab: the next kind of a contact (0..3) or coil (0..5), round to 0.
int NextKind(bool coil, int kind);

// Where a new contact goes. `several` of the facts means more than one object is selected.
enum class Target {
    Stop,                 // nothing happens
    SelectedModel,        // the one selected object's model, at the asked side
    BlockInputPin,        // the selected block's input pin (the contact goes in front of it)
    ParentAfter,          // the assignment that drives the selected jump, return or coil, after it
    ParallelFirstBranch,  // several selected: the common parallel group's first branch
    SeriesSubGroup,       // several selected: the selected operands of the common series group in a new inner group
    SeriesWholeGroup,     // several selected: all operands of the common series group are selected: that group
    Junction,             // the highlighted junction's model
    FirstAssignment,      // no target: the network's first assignment
};
enum class CommonGroup { None, Parallel, Series };
struct Insertion {
    Target target = Target::Stop;
    bool after = true;
};
// `allOperands`: every operand of the common series group is selected.
Insertion ContactInsertion(const Facts& facts, bool parallel, bool after, CommonGroup group, bool allOperands);

// The insertion point every insertion (drop, paste, project object) uses, from what is highlighted or selected.
struct PointFacts {
    // The highlighted drop target.
    bool dropTarget = false;
    bool dropJunction = false;     // it is a junction carrying a model object
    bool dropAtLeftEnd = false;    // that junction lies at the left end of its group
    // The one selected object (when exactly one is selected and there is no drop target).
    int selected = 0;
    // A block taken from the drop target or the one selected object, and its selected pin.
    bool block = false;
    bool blockPin = false;
    bool blockPinInput = false;
    // The hover-highlighted junction.
    bool junction = false;
    bool junctionHasModel = false;
    bool junctionAtLeftEnd = false;
};
enum class PointFrom { Fail, DropTarget, Selected, Junction, FirstAssignment };
struct InsertionPoint {
    PointFrom from = PointFrom::Fail;
    bool pin = false; // the target is the block's selected pin, not the block
    bool after = true;
};
InsertionPoint ComputeInsertionPoint(const PointFacts& facts);

// One object of a network under a drag, in grid-window coordinates.
struct DropCandidate {
    int left = 0, top = 0, right = 0, bottom = 0; // the object's rectangle (a junction's dot)
    bool junction = false;
    bool hasModel = true;       // a junction carrying a model object
    bool dragged = false;       // the dragged object itself
    bool labelOrComment = false;
    bool selected = false;      // selected, or a pin of a selected block
    bool insideSelection = false; // its model lies inside a selected object's model (an input of a dragged block)
    bool coil = false;
};
struct DropAnswer {
    bool accept = false;
    int target = -1; // index of the highlighted candidate, -1 for none
};
// Whether a drag may drop at (x, y) and which object is then highlighted: an empty network takes a drop anywhere
// without a target; junctions (their dot enlarged by 3 pixels) come before objects; the dragged object, labels,
// comments, the selection and whatever lies inside a selected object are never targets. A coil stays highlighted
// but refuses a dragged object that is not a coil.
DropAnswer HitTestDrop(const std::vector<DropCandidate>& objects, int x, int y, bool networkEmpty,
                       bool draggingNonCoil);

// The menu text of a command ("&" marks the mnemonic, a tab the key shown); null for a command without one.
const wchar_t* LabelOf(unsigned command);

// What a project variable dropped (or chosen) at an insertion point becomes.
enum class VariableDrop {
    Nothing,          // refused: nothing is inserted
    Coil,             // a coil named after the variable (the target is a coil, jump or return)
    SeriesContact,    // a named series contact at the insertion point
    ContactBeforePin, // a named contact in front of the block pin
    PinVariable,      // the pin's variable (attached, or the one there renamed)
};
struct VariableDropFacts {
    bool isBool = false;         // the variable's type is BOOL
    bool targetPin = false;      // the insertion point is a block pin
    bool pinInput = false;
    bool pinBool = false;
    bool pinOutputLine = false;  // the pin is its block's output line
    bool targetPinValue = false; // the target is a variable sitting on a pin
    bool targetOutput = false;   // the target is a coil, jump or return
};
VariableDrop ForVariable(const VariableDropFacts& facts);

} // namespace ld2view
