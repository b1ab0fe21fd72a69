/*
 * Decides how the FBD view's commands read, when they can run and when they show a tick, using
 * constant tables and the State handed in by the caller. Nothing here changes or remembers
 * anything, so calls may come in any order and the answers are only as fresh as that State. The
 * insert kind links the parts: InsertKindOf turns an id into a number, IsInsertCommand tests it
 * for nonzero, and Checked compares it with the pending kind. Ids that match no case fall through
 * to false, 0 or null.
 */
#include "Dravonix/languages/FBDCommandRules.h"

#include <algorithm>
#include <iterator>

namespace fbdcmd {

namespace {
// Looked up by id, so row order has no effect while ids stay unique; with a duplicate, the first
// row would win. The tab in a label sets off the shortcut text. A prompt can be empty, as for
// kNegateJump, and then has no "\n" to split at.
const Text kTexts[] = {
    {kNetTop, L"&Top", L"Insert network at top\nInsert top"},
    {kNetBottom, L"&Bottom", L"Insert network at bottom\nInsert bottom"},
    {kNetBefore, L"B&efore", L"Insert network before selection\nInsert before"},
    {kNetAfter, L"&After", L"Insert network after selection\nInsert after"},
    {kNetLabel, L"&Label", L"Modify the label of the selected network\nLabel"},
    {kNewFunction, L"&Function", L"Insert new function\nFunction"},
    {kNewFunctionBlock, L"Function &Block", L"Insert new function block\nFunction block"},
    {kNewVariable, L"&Variable\tShift+V", L"Insert new variable\nVariable"},
    {kNewConstant, L"&Constant\tShift+K", L"Insert new constant\nConstant"},
    {kNewReturn, L"&Return\tShift+R", L"Insert a Return statement\nReturn"},
    {kNewJump, L"&Jump\tShift+J", L"Insert a jump statement\nJump"},
    {kNewOperator, L"&Operator", L"Insert new operator\nOperator"},
    {kNewComment, L"Co&mment\tShift+M", L"Insert a Comment statement\nComment"},
    {kNewBlock, L"New block", L"Insert a new block on network\nNew block"},
    {kNewExpression, L"Expression", L"Insert an Expression\nExpression"},
    {kInstanceName, L"Instance n&ame", L"Modify the instance name of the selected block\nBlock name"},
    {kAutoConnect, L"&Auto connect", L"Enable/Disable auto connect mode\nAuto connect"},
    {kDeleteInvalid, L"Delete &invalid connection\tCtrl+M",
     L"Delete all invalid connection in the selected network\nDelete invalid"},
    {kIncreasePins, L"In&crement pins\tCtrl++", L"Increase pins number of the selected object\nIncrease pins (Ctrl++)"},
    {kDecreasePins, L"&Decrement pins\tCtrl+-", L"Decrease pins number of the selected object\nDecrease pins (Ctrl+-)"},
    {kEnEno, L"&Enable EN/ENO pins", L"Enable EN/ENO pins\nEN/ENO"},
    {kNegateJump, L"&Negate input pin", L""},
    {kGrid, L"Grid", L"View network grid\nView grid"},
    {kEditMode, L"Insert/Move mode\tSpace", L"Set Move/Insert mode\nMove/Insert"},
    {kConnectMode, L"Connection mode\tSpace", L"Set connection mode\nConnection"},
    {kWatchMode, L"&Watch mode", L"Set Watch mode\nWatch"},
    {kProperties, L"&Properties", L"Edit the properties of the selected object\nProperties"},
    {kOpenSource, L"&Open object source", L"Open the source of the selected object\nOpen source"},
    {kFind, L"&Find...\tCtrl+F", L"Find a text in this POU\nFind"},
    {kFindNext, L"Find &next\tF3", L"Find the next occurrence\nFind next"},
    {kShowXref, L"Cross &references\tCtrl+Alt+R", L"Show the cross references of the selected object\nCross references"},
    {kPlcObjectProperties, L"Object p&roperties", L"Show the properties of the selected object's PLC object\nObject properties"},
};

// Paste placement (2) and watch (3) are refused, so no insert is offered in those modes even on a
// writable document.
bool InsertModes(const State& s)
{
    return !s.readOnly && (s.mode == 0 || s.mode == 1);
}

// The count is tested along with the type, so a singleType left over from an earlier selection
// can't enable a command.
bool SingleOf(const State& s, std::initializer_list<int> types)
{
    return s.selected == 1 && std::find(types.begin(), types.end(), s.singleType) != types.end();
}
} // namespace

// The length is repeated in the extern declaration, so both must change together. Too few
// initializers would still compile, and the remaining zeros would read as extra separators.
const int kEditorToolbar[17] = {kEditMode,     kConnectMode,  kWatchMode, 0,           kNewBlock,  kNewVariable,
                                kNewConstant,  kNewExpression, kNewReturn, kNewJump,    kNewComment, kIncreasePins,
                                kDecreasePins, kEnEno,         0,          kProperties, kOpenSource};
const int kNetworkToolbar[7] = {kNetTop, kNetBottom, kNetAfter, kNetBefore, 0, kGrid, kAutoConnect};

// The result points into the static table: it stays valid for the whole run and the caller must
// not free it.
const Text* TextOf(int id)
{
    for (const Text& text : kTexts)
        if (text.id == id)
            return &text;
    return nullptr;
}

bool IsInsertCommand(int id)
{
    return InsertKindOf(id) != 0;
}

// These numbers must match the ones the view stores in pendingKind, since Checked compares the two
// directly. They have gaps (3, 5 and 12 belong to no command here), so they can't serve as
// consecutive indexes.
int InsertKindOf(int id)
{
    switch (id) {
    case kNewFunctionBlock:
        return 1;
    case kNewFunction:
        return 2;
    case kNewOperator:
        return 4;
    case kNewBlock:
        return 6;
    case kNewVariable:
        return 7;
    case kNewConstant:
        return 8;
    case kNewJump:
        return 9;
    case kNewReturn:
        return 10;
    case kNewComment:
        return 11;
    case kNewExpression:
        return 13;
    default:
        return 0;
    }
}

bool Enabled(int id, const State& s)
{
    switch (id) {
    case kNetTop:
    case kNetBottom:
    case kNetBefore:
    case kNetAfter:
        return InsertModes(s);
    // Unlike the inserts, relabelling doesn't depend on the mode.
    case kNetLabel:
        return !s.readOnly && s.hasNetwork;
    case kNewFunction:
    case kNewFunctionBlock:
    case kNewVariable:
    case kNewConstant:
    case kNewOperator:
    case kNewComment:
    case kNewBlock:
        return InsertModes(s) && s.hasNetwork;
    case kNewReturn:
    case kNewJump:
        return InsertModes(s) && s.hasNetwork && s.returnAllowed;
    case kNewExpression:
        return InsertModes(s) && s.hasNetwork && s.singleFileXml;
    case kInstanceName:
        return !s.readOnly && SingleOf(s, {kTypeFunctionBlock, kTypeMethod});
    case kAutoConnect:
    case kGrid:
        return true;
    case kDeleteInvalid:
        return !s.readOnly && s.hasNetwork && s.trackState == 0;
    // Wires and junctions are excluded by type even if singleExtensible is set. Only mode 2 is
    // ruled out, so a writable document in watch mode still allows pin changes.
    case kIncreasePins:
    case kDecreasePins:
        return !s.readOnly && s.mode != 2 && s.selected == 1 && s.singleType != kTypeWire &&
               s.singleType != kTypeJunction && s.singleExtensible;
    case kEnEno:
        return !s.readOnly && s.mode != 2 &&
               SingleOf(s, {kTypeFunctionBlock, kTypeFunction, kTypeOperator, kTypeMethod});
    case kNegateJump:
        return !s.readOnly;
    // These two stay available on a read-only document but wait until no wire is being drawn;
    // connection mode needs a writable one instead.
    case kEditMode:
    case kWatchMode:
        return s.trackState == 0;
    case kConnectMode:
        return !s.readOnly;
    case kProperties:
        return SingleOf(s, {kTypeFunctionBlock, kTypeFunction, kTypeVariable, kTypeOperator, kTypeMethod});
    case kOpenSource:
        return SingleOf(s, {kTypeFunctionBlock, kTypeFunction, kTypeMethod}) && s.singleNamed;
    case kFind:
    case kShowXref:
        return true;
    case kFindNext:
        return s.findResultsCurrent;
    case kPlcObjectProperties:
        return s.selected > 0 && s.singleNamed;
    default:
        return false;
    }
}

bool Checked(int id, const State& s)
{
    switch (id) {
    case kAutoConnect:
        return s.autoConnect;
    case kGrid:
        return s.grid;
    case kEditMode:
        return s.mode == 0;
    case kConnectMode:
        return s.mode == 1;
    case kWatchMode:
        return s.mode == 3;
    // Going through Enabled keeps the tick off when the selection isn't a single block with such
    // pins, whatever singleEnEno says.
    case kEnEno:
        return Enabled(kEnEno, s) && s.singleEnEno;
    // Covers the whole range 1 to 6, so with pendingKind 2 both kNewFunction and kNewBlock are
    // ticked.
    case kNewBlock:
        return s.pendingKind >= 1 && s.pendingKind <= 6;
    // Without this case the default branch would tick the command while kind 13 is pending.
    case kNewExpression:
        return false;
    default: {
        const int kind = InsertKindOf(id);
        // The nonzero test matters: with nothing pending, pendingKind is 0 and would otherwise
        // equal the kind of each id that isn't an insert command.
        return kind != 0 && kind == s.pendingKind;
    }
    }
}

} // namespace fbdcmd
