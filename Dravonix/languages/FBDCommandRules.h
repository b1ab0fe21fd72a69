#pragma once
// The FBD view's commands without a toolkit: their ids, texts, the "&Scheme" menu's and the two toolbars'
// layouts, and when each command is enabled and ticked. The view fills a State from its engine, document and
// insert state; its update handlers answer Enabled and Checked.
#include <string>

namespace fbdcmd {

// Command ids (the program's).
inline constexpr int kNetTop = 32866, kNetBottom = 32865, kNetBefore = 32863, kNetAfter = 32864, kNetLabel = 32798;
inline constexpr int kNewFunction = 32780, kNewFunctionBlock = 32781, kNewVariable = 32783, kNewConstant = 32797,
                     kNewReturn = 32822, kNewJump = 32823, kNewOperator = 32835, kNewComment = 32842,
                     kNewBlock = 32839, kNewExpression = 33083;
inline constexpr int kInstanceName = 32769, kAutoConnect = 32887, kDeleteInvalid = 32796, kIncreasePins = 32807,
                     kDecreasePins = 32808, kEnEno = 32814, kNegateJump = 32824, kGrid = 32868, kEditMode = 32788,
                     kConnectMode = 32782, kWatchMode = 32843;
inline constexpr int kProperties = 32804, kOpenSource = 32820, kFind = 57636, kFindNext = 32809, kShowXref = 33086,
                     kPlcObjectProperties = 32806; // the PLC object's properties dialog (message 1045)

// Object types the rules look at (the graphic object model's).
inline constexpr int kTypeFunctionBlock = 2, kTypeFunction = 3, kTypeVariable = 4, kTypeOperator = 10,
                     kTypeJunction = 6, kTypeWire = 7, kTypeMethod = 24;

struct State {
    bool readOnly = false;
    int mode = 0;              // 0 insert/move, 1 connection, 2 paste placement, 3 watch
    int trackState = 0;        // 0: no wire being drawn
    bool hasNetwork = false;   // a current network
    int selected = 0;          // selected objects
    int singleType = 0;        // the type of the single selected object (0 without exactly one)
    bool singleExtensible = false; // it can change its number of inputs
    bool singleEnEno = false;      // its EN/ENO pins are on
    bool returnAllowed = false;    // the project has the RET operator
    bool singleFileXml = false;    // a single-file XML project
    int pendingKind = 0;           // the pending insert kind (0 none)
    bool autoConnect = false;
    bool grid = false;
    bool findResultsCurrent = false; // a find started here whose results are still the current set
    bool singleNamed = false;        // the single selected object has a non-empty text
};

// Whether the command is enabled; unknown ids false.
bool Enabled(int id, const State& state);
// Whether the command is ticked (toggles and the insert commands of the pending kind).
bool Checked(int id, const State& state);
// Whether the id is one of the insert commands (they leave connection mode before they start).
bool IsInsertCommand(int id);
// The insert kind the command starts (7 variable, 8 constant ...); 0 for others.
int InsertKindOf(int id);

// The command's menu text and prompt (status text, "\n", tool tip); null for an unknown id.
struct Text {
    int id;
    const wchar_t* label;
    const wchar_t* prompt;
};
const Text* TextOf(int id);
// Toolbar 211 (editor) and 672 (network) in order; 0 is a separator.
extern const int kEditorToolbar[17];
extern const int kNetworkToolbar[7];

} // namespace fbdcmd
