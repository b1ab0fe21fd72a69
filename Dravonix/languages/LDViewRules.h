#pragma once
// What the ladder view decides without a toolkit: its commands and keys, the enabling of the kind commands, the
// common right-rail column of all rungs, where a dropped or inserted element may stand, the live state of
// contacts, coils and variable boxes read through a narrow watch interface, and the trigger position fields.
// CLDEditOps carries out the ladder insertions (contacts in series and parallel, coils, kinds, rail alignment)
// on the engine, so that the view only turns menu commands, keys and mouse actions into its calls.
#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class CGraphBlock;
class CGraphObj;
class CLDManager;
class CNetworkWnd;
class CPlcObject;

namespace ldview {

// ---- commands of the ladder view
inline constexpr int kCmdNetBefore = 32863, kCmdNetAfter = 32864, kCmdNetBottom = 32865, kCmdNetTop = 32866;
inline constexpr int kCmdGrid = 32868, kCmdNetLabel = 32798;
inline constexpr int kCmdSeriesContact = 32870, kCmdParallelContact = 32892, kCmdCoil = 32873;
inline constexpr int kCmdKindOpen = 33076, kCmdKindNegated = 32881, kCmdKindPositive = 32877,
                     kCmdKindNegative = 32876, kCmdKindReset = 32879, kCmdKindSet = 32880;
inline constexpr int kCmdChangeType = 32917, kCmdProperties = 32884;
inline constexpr int kCmdBlock = 32839, kCmdComment = 32842, kCmdJump = 32823, kCmdReturn = 32822,
                     kCmdConstant = 32797, kCmdFunction = 32780, kCmdFunctionBlock = 32781, kCmdOperator = 32835,
                     kCmdVariable = 32783;
inline constexpr int kCmdEnEno = 32814, kCmdIncreasePins = 32807, kCmdDecreasePins = 32808,
                     kCmdDeleteInvalid = 32796, kCmdEditMode = 32788, kCmdConnectMode = 32782,
                     kCmdWatchMode = 32843;

// The minimum right-rail column.
inline constexpr int kMinRightRailColumn = 30;
// The rung row of every network.
inline constexpr int kRungRow = 3;

// One of the six kind commands.
struct KindCommand {
    int id;
    int kind;
    char key;
    const char* menuText; // with its key after a tab
    const wchar_t* word;  // the tooltip word
    bool coilOnly;
};
extern const KindCommand kKindCommands[6];
// The kind a command sets, -1 for another command.
int KindOfCommand(int id);
// The tooltip word of a kind ("NORMAL" outside 0..5).
const wchar_t* KindWord(int kind);

// The command a letter key sends to the view (upper-case key code), 0 for none.
int CommandOfKey(int keyCode, bool shift);

struct CommandState {
    bool enabled = false;
    bool checked = false;
};
// What the view's selection holds for the kind commands.
struct KindSelection {
    bool readOnly = false;
    bool hasNetwork = false;
    int count = 0;        // selected objects
    int type = 0;         // the single selected object's type (17 contact, 18 coil)
    int kind = 0;         // its kind
};
// Enabled for exactly one selected contact or coil (R and S on coils only) on a writable document with a
// current network; checked when the element's kind is the command's.
CommandState KindCommandState(int commandKind, const KindSelection& selection);
// Jump and Return: mode 0 and a "RET" operator in the project; checked while their insertion is pending.
CommandState InsertCommandState(int mode, bool available, int pendingKind, int commandPendingKind);

// ---- rails
// The column for a usable width: (width − network window width) / cell width, at least 0; when that is not
// greater than the network's right-most used column, that column + 2.
int RailColumnForWidth(int widthPx, int networkWindowWidthPx, int cellWidth, int usedRightColumn);
// The column every right rail takes: the largest right-rail column of all networks (none: the column for the
// width − 1), never left of the minimum.
int AlignedRailColumn(int highestRightRailColumn, int columnForWidth, int minColumn = kMinRightRailColumn);
// After a drop: never left of the engine's extent of all networks (its used width, -1 none) nor of the minimum.
int DropRailColumn(int usedWidth, int minColumn = kMinRightRailColumn);

// ---- networks
// The network number that becomes current after deleting a network selected as a whole.
int NetworkAfterDelete(int number);

// ---- placement
// Where a dragged element that is not on the rung ends: rows 0 to rung row fall back to the start point, a
// column below 2 becomes 2. Rails and comments keep the point.
struct GridPoint {
    int x = 0;
    int y = 0;
    bool operator==(const GridPoint& other) const { return x == other.x && y == other.y; }
};
GridPoint DropPoint(GridPoint start, GridPoint now, bool railOrComment, int rungRow = kRungRow);
// A rung element moves only sideways: a changed row returns it to the start point.
GridPoint RungDropPoint(GridPoint start, GridPoint now);
// A dragged junction: one that stood on the rung row keeps that row (it may move sideways); any other may not
// end on or above the rung row and goes one row below it.
GridPoint JunctionDropPoint(GridPoint start, GridPoint now, int rungRow = kRungRow);

// What a pending object is, for the rung-row rule.
struct PendingObject {
    int pendingKind = 0;      // the view's insertion kind (11 comment)
    unsigned objectKind = 0;  // the PLC object kind (2 variable, 64 function block, 128 function, 512 operator,
                              // 0x20000 method)
    int typeClass = 0;        // a variable's type class (1 BOOL, 18 derived)
    int resultTypeClass = 0;  // an operator's result type class
    bool present = false;     // an object is pending
};
// The row a block insertion takes at a row of a network whose rung is on rungRow; -1 refuses it.
int InsertionRow(const PendingObject& pending, int row, int rungRow = kRungRow);
// Whether a variable still on the rung row asks the "LD object type" question.
bool AsksLdObjectType(const PendingObject& pending, int row, int rungRow = kRungRow);

// EN/ENO of a newly placed object.
enum class EnEno { Ask, On, Off };
struct EnEnoFacts {
    unsigned objectKind = 0;
    std::wstring name;    // operators: their name
    int inputs = 0;       // input variables of a block, function or method
    int outputs = 0;      // output variables of a function block
    bool derivedBase = false; // a variable whose type has a base object in the project
};
EnEno EnEnoRule(const EnEnoFacts& facts);

// ---- live values and triggers
// Whether a contact shows powered for its variable's state (kinds 0, 2, 3: true; 1: false; above 3 never).
bool ContactPowered(int kind, bool state);
// Copies the text with its terminating zero into a field of `capacity` wide characters; false (nothing
// written) when it does not fit.
bool CopyField(wchar_t* field, std::size_t capacity, const std::wstring& text);

// The watch manager as the ladder view needs it (the IDE's manager behind it; a fake in the tests).
class CLDWatchIntf {
public:
    virtual ~CLDWatchIntf() = default;
    // The refresh was already handled for the view (nothing to do).
    virtual bool MsgFlagActive() = 0;
    virtual void ResetMsgFlag() = 0;
    virtual int GetItemCount() const = 0;
    virtual bool IsMine(int index) const = 0;
    virtual std::vector<void*> GetOwners(int index) const = 0;
    virtual std::wstring GetVarText(int index) = 0;
    virtual bool GetVarState(int index) = 0;
    // Registers a watched name for the element; false when it cannot be watched.
    virtual bool AddItem(const std::wstring& name, const std::wstring& context, void* owner, bool noPrefix) = 0;
    virtual int FindItemIndex(void* owner) const = 0;
    virtual void RemoveItem(int index) = 0;
};

// The live state of one view's elements.
class CLDLiveValues {
public:
    explicit CLDLiveValues(CLDWatchIntf& watch) : m_watch(watch) {}
    // One refresh: variable boxes take the value text, contacts and coils their powered state; the elements
    // whose display changed (each once). Nothing while the message flag is active; the flag is reset after.
    std::vector<CGraphObj*> Refresh();
    // Every variable box, contact and coil of the network watched under its name (prefixed with the instance
    // path and "." unless noPrefix); the count registered.
    int RegisterNetwork(CLDManager& engine, CNetworkWnd* network, const std::wstring& instancePath, bool noPrefix);
    void RemoveNetwork(CLDManager& engine, CNetworkWnd* network);
    // The value text a variable box was last given.
    std::wstring ValueOf(CGraphObj* object) const;

private:
    CLDWatchIntf& m_watch;
    std::unordered_map<CGraphObj*, std::wstring> m_values;
};

} // namespace ldview

// The ladder insertions on the engine (the view's InsertContact, InsertCoil, SetSelectedKind, change of kind
// and the right-rail alignment). Messages go to the engine's ShowMessage; the document is marked modified
// through `modified`.
class CLDEditOps {
public:
    explicit CLDEditOps(CLDManager& engine) : m_engine(engine) {}

    // 1 series, 0 parallel.
    int GetInsertMode() const { return m_insertMode; }
    void SetInsertMode(int mode) { m_insertMode = mode; }

    // The engine's point for a contact (coil false) or coil; false when refusing while a coil is selected.
    bool GetInsertPoint(bool coil, bool refuseWhenCoilSelected, ldview::GridPoint& point, bool& railPin);
    // Series (mode 1) or parallel (0) contact of the kind at the engine's point, named when a name is given;
    // null when refused (a coil selected: silently) or when the engine could not wire it.
    CGraphBlock* InsertContact(int mode, int kind = 0, const std::wstring& name = {});
    // A contact placed at a point and wired by the current insertion mode.
    CGraphBlock* InsertContactAt(CNetworkWnd* network, int kind, const std::wstring& name, int x, int y);
    // A coil one column left of the engine's point (the first coil of a network at the point as is).
    CGraphBlock* InsertCoil(int kind = 0, const std::wstring& name = {});
    CGraphBlock* InsertCoilAt(CNetworkWnd* network, int kind, int x, int y);
    // Wires a placed element into the rung by the insertion mode.
    bool ConnectInRung(CNetworkWnd* network, CGraphBlock* element);
    // The kind commands on the single selected contact or coil.
    bool SetSelectedKind(int kind);
    ldview::KindSelection Selection(bool readOnly) const;
    // Shift+Tab: the next kind of the single selected contact or coil.
    bool ChangeSelectedKind();
    // Every right rail to the aligned column for the width (pixels; the rails' own column when < 0); the
    // networks whose rails moved.
    int AlignRightRails(int widthPx, int networkWindowWidthPx);
    // After a drop: every right rail at least two columns beyond the contents of all networks.
    int AlignRightRailsAfterDrop();
    // Moves one network's right rail to the column and re-routes its wires; whether it moved.
    bool MoveRightRail(CNetworkWnd* network, int column);

    std::function<void()> modified;
    // "Error on insert a new contact." (1706).
    std::function<void()> insertError;
    std::function<void(CGraphBlock*)> selected;

private:
    CLDManager& m_engine;
    int m_insertMode = 1;
};

namespace ldview {
inline constexpr unsigned kStrInsertError = 1706; // "Error on insert a new contact."
inline constexpr unsigned kStrAddEnEno = 244;     // "Add EN/ENO pins to the new block?"
// Registers the English texts (idempotent).
void RegisterStrings();
} // namespace ldview
