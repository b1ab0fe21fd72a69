/*
 * Decides which ladder commands are enabled, where elements and rails may stand and what live
 * values show, then carries out the edits on the engine. The enabling, rail and placement rules
 * work on plain values alone; CLDEditOps collects those values from the engine and acts on the
 * results. A contact insertion runs from the engine's point through creation and hand-over to the
 * engine to wiring in the rung, and then fires the callbacks. The stored insertion mode steers
 * both the point and the wiring, so it must be set first. CLDLiveValues shows values only for
 * elements that were registered with the watch beforehand.
 */
#include "Dravonix/languages/LDViewRules.h"

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <memory>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "QeBase/ResourceString.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/graph/GraphCode.h"

namespace {
const qe::ResourceStringEntry kStrings[] = {
    {ldview::kStrInsertError, L"Error on insert a new contact."},
    {ldview::kStrAddEnEno, L"Add EN/ENO pins to the new block?"},
};
} // namespace

namespace ldview {

void RegisterStrings()
{
    qe::RegisterResourceStrings(nullptr, kStrings, std::size(kStrings));
}

// KindWord indexes this table by kind, so row n must hold the kind with value n. KindOfCommand
// searches by id and does not depend on the order.
const KindCommand kKindCommands[6] = {
    {kCmdKindOpen, LDKIND_NORMAL, 'O', "Open object\tO", L"NORMAL", false},
    {kCmdKindNegated, LDKIND_NEGATED, 'C', "Negated object\tC", L"CLOSED", false},
    {kCmdKindPositive, LDKIND_POSITIVE, 'P', "Positive object\tP", L"POSITIVE", false},
    {kCmdKindNegative, LDKIND_NEGATIVE, 'N', "Negative object\tN", L"NEGATIVE", false},
    {kCmdKindReset, LDKIND_RESET, 'R', "Reset coil\tR", L"RESET", true},
    {kCmdKindSet, LDKIND_SET, 'S', "Set coil\tS", L"SET", true},
};

int KindOfCommand(int id)
{
    for (const KindCommand& command : kKindCommands)
        if (command.id == id)
            return command.kind;
    return -1;
}

const wchar_t* KindWord(int kind)
{
    return kind >= 0 && kind < 6 ? kKindCommands[kind].word : L"NORMAL";
}

// The same letter means different things with and without Shift: C negates the selected element,
// while Shift+C inserts a series contact. The shifted switch returns in every branch, so an
// unknown shifted key never falls through to the plain commands.
int CommandOfKey(int keyCode, bool shift)
{
    if (shift) {
        switch (keyCode) {
        case 'B': return kCmdBlock;
        case 'C': return kCmdSeriesContact;
        case 'J': return kCmdJump;
        case 'K': return kCmdConstant;
        case 'M': return kCmdComment;
        case 'O': return kCmdCoil;
        case 'P': return kCmdParallelContact;
        case 'R': return kCmdReturn;
        case 'V': return kCmdVariable;
        default: return 0;
        }
    }
    switch (keyCode) {
    case 'C': return kCmdKindNegated;
    case 'E': return kCmdEnEno;
    case 'N': return kCmdKindNegative;
    case 'O': return kCmdKindOpen;
    case 'P': return kCmdKindPositive;
    case 'R': return kCmdKindReset;
    case 'S': return kCmdKindSet;
    default: return 0;
    }
}

CommandState KindCommandState(int commandKind, const KindSelection& selection)
{
    CommandState state;
    // Each refusal returns the default state, so a disabled command is also never checked.
    if (selection.readOnly || !selection.hasNetwork || selection.count != 1)
        return state;
    const bool coil = selection.type == FBDOBJ_COIL;
    if (!coil && selection.type != FBDOBJ_CONTACT)
        return state;
    // Relies on the order of the kind values: those above LDKIND_NEGATIVE are reset and set, which
    // a contact cannot take.
    if (commandKind > LDKIND_NEGATIVE && !coil)
        return state;
    state.enabled = true;
    state.checked = selection.kind == commandKind;
    return state;
}

CommandState InsertCommandState(int mode, bool available, int pendingKind, int commandPendingKind)
{
    CommandState state;
    state.enabled = mode == 0 && available;
    // Independent of enabled: a pending insertion stays checked even while the command itself is
    // disabled.
    state.checked = pendingKind == commandPendingKind;
    return state;
}

// With 1000 px, a 200 px network window and 20 px cells the column is 800 / 20 = 40. If column 25
// is the last used one, 40 is returned; if it is 40, the result is 42. A cell width of 0 counts as
// column 0 instead of dividing.
int RailColumnForWidth(int widthPx, int networkWindowWidthPx, int cellWidth, int usedRightColumn)
{
    const int usable = std::max(0, widthPx - networkWindowWidthPx);
    const int column = cellWidth > 0 ? usable / cellWidth : 0;
    return column > usedRightColumn ? column : usedRightColumn + 2;
}

// An existing rail wins over the width: highest rail 35 and width column 50 give 35. Without a
// rail (-1) the same width gives 49, and a highest rail of 12 is raised to the minimum of 30.
int AlignedRailColumn(int highestRightRailColumn, int columnForWidth, int minColumn)
{
    const int target = highestRightRailColumn >= 0 ? highestRightRailColumn : columnForWidth - 1;
    return std::max(target, minColumn);
}

int DropRailColumn(int usedWidth, int minColumn)
{
    return std::max(usedWidth, minColumn);
}

// The predecessor takes over, so deleting 5 gives 4. Number 1 has no predecessor and gives 2. The
// result is not compared with the number of networks here.
int NetworkAfterDelete(int number)
{
    return number <= 1 ? 2 : number - 1;
}

GridPoint DropPoint(GridPoint start, GridPoint now, bool railOrComment, int rungRow)
{
    if (railOrComment)
        return now;
    // The start point is returned as it was, without the column limit below. With the rung on row
    // 3, a drop at (5,2) goes back to the start, while (1,6) becomes (2,6).
    if (now.y >= 0 && now.y <= rungRow)
        return start;
    if (now.x < 2)
        now.x = 2;
    return now;
}

GridPoint RungDropPoint(GridPoint start, GridPoint now)
{
    return now.y != start.y ? start : now;
}

// With the rung on row 3, a junction from (4,5) dropped at (7,2) ends at (7,4). One that started
// on row 3 and is dropped at (7,9) ends at (7,3).
GridPoint JunctionDropPoint(GridPoint start, GridPoint now, int rungRow)
{
    if (start.y == rungRow)
        return {now.x, rungRow};
    return {now.x, now.y <= rungRow ? rungRow + 1 : now.y};
}

namespace {
// Tells which pending objects may stand on the rung row itself; InsertionRow moves the others one
// row down. A variable is judged by its own type class, an operator by its result type class.
bool StaysOnRung(const PendingObject& pending)
{
    switch (pending.objectKind) {
    case PLCOBJ_VAR:
        return pending.typeClass == TYVAR_BOOL || pending.typeClass == TYVAR_DERIVED;
    case PLCOBJ_FUNCTION:
    case PLCOBJ_FUNCTIONBLOCK:
    case PLCOBJ_METHOD:
        return true;
    case PLCOBJ_OPERATOR:
        return pending.resultTypeClass != 18 && pending.resultTypeClass != 20;
    default:
        return false;
    }
}
} // namespace

int InsertionRow(const PendingObject& pending, int row, int rungRow)
{
    constexpr int kPendingComment = 11;
    // Comments are handled before the other tests because they may stand above the rung and do not
    // need the present flag. Only row 0 or less is corrected, to row 1.
    if (pending.pendingKind == kPendingComment) {
        if (row < rungRow)
            return std::max(row, 1);
        return row;
    }
    if (!pending.present || row < rungRow)
        return -1;
    // With the rung on row 3, a BOOL variable at row 3 stays there, while an object that cannot
    // join the rung goes to row 4. Rows further down are kept for both.
    if (row == rungRow && !StaysOnRung(pending))
        return row + 1;
    return row;
}

// Compares the row after InsertionRow has adjusted it, so a refused row (-1) never leads to the
// question.
bool AsksLdObjectType(const PendingObject& pending, int row, int rungRow)
{
    return pending.present && pending.objectKind == PLCOBJ_VAR && pending.typeClass == TYVAR_BOOL &&
           InsertionRow(pending, row, rungRow) == rungRow;
}

EnEno EnEnoRule(const EnEnoFacts& facts)
{
    switch (facts.objectKind) {
    case PLCOBJ_FUNCTIONBLOCK:
        return facts.inputs > 0 && facts.outputs > 0 ? EnEno::Ask : EnEno::On;
    case PLCOBJ_FUNCTION:
    case PLCOBJ_METHOD:
        return facts.inputs > 0 ? EnEno::Ask : EnEno::On;
    case PLCOBJ_OPERATOR:
        // The comparison is case-sensitive; an operator under any other name gets EN/ENO without a
        // question.
        return facts.name == L"AND" || facts.name == L"OR" || facts.name == L"XOR" ? EnEno::Ask : EnEno::On;
    case PLCOBJ_VAR:
        return facts.derivedBase ? EnEno::Ask : EnEno::Off;
    default:
        return EnEno::Off;
    }
}

// Edge contacts show the level of the variable, not the edge itself. Refresh calls this for
// contacts only; coils show the plain state.
bool ContactPowered(int kind, bool state)
{
    switch (kind) {
    case LDKIND_NORMAL:
    case LDKIND_POSITIVE:
    case LDKIND_NEGATIVE:
        return state;
    case LDKIND_NEGATED:
        return !state;
    default:
        return false;
    }
}

bool CopyField(wchar_t* field, std::size_t capacity, const std::wstring& text)
{
    // The terminator counts towards the capacity: a field of 5 takes at most 4 characters. Longer
    // text is refused whole, not cut.
    if (!field || text.size() + 1 > capacity)
        return false;
    std::wmemcpy(field, text.c_str(), text.size() + 1);
    return true;
}

// ---- live values

std::vector<CGraphObj*> CLDLiveValues::Refresh()
{
    std::vector<CGraphObj*> changed;
    // Leaves the flag and all stored values as they are; the reset at the end is reached only
    // after a full pass.
    if (m_watch.MsgFlagActive())
        return changed;
    // An element can be reached more than once in a pass, so the list is searched before adding.
    // This also keeps the order in which changes were found.
    auto note = [&](CGraphObj* object) {
        if (std::find(changed.begin(), changed.end(), object) == changed.end())
            changed.push_back(object);
    };
    for (int i = 0; i < m_watch.GetItemCount(); ++i) {
        if (!m_watch.IsMine(i))
            continue;
        const std::vector<void*> owners = m_watch.GetOwners(i);
        if (owners.empty())
            continue;
        // The state is read at most once per item, on the first owner that is not a variable box.
        // All such owners of the item therefore show the same reading, and items owned only by
        // variable boxes cause no state read.
        bool stateRead = false;
        bool state = false;
        for (void* owner : owners) {
            auto* object = static_cast<CGraphObj*>(owner);
            if (!object)
                continue;
            const int type = object->GetType();
            if (type == FBDOBJ_VARIABLE) {
                std::wstring text = m_watch.GetVarText(i);
                // A first access creates an empty entry, so a first value that is itself empty
                // does not count as a change.
                auto& value = m_values[object];
                if (value != text) {
                    value = text;
                    if (auto* box = dynamic_cast<CGraphSmallBlock*>(object))
                        box->SetLiveValue(text);
                    note(object);
                }
                continue;
            }
            if (!stateRead) {
                state = m_watch.GetVarState(i);
                stateRead = true;
            }
            bool powered = state;
            if (type == FBDOBJ_CONTACT)
                if (auto* contact = dynamic_cast<CLDGraphBlock*>(object))
                    powered = ContactPowered(contact->GetKind(), state);
            // The mark on the object doubles as the previous state, so contacts and coils need no
            // entry in m_values.
            if (object->GetLiveMarkA() != powered) {
                object->SetLiveMarkA(powered);
                note(object);
            }
        }
    }
    m_watch.ResetMsgFlag();
    return changed;
}

int CLDLiveValues::RegisterNetwork(CLDManager& engine, CNetworkWnd* network, const std::wstring& instancePath,
                                   bool noPrefix)
{
    CGraphBlockList* blocks = engine.GetBlockList(network);
    if (!blocks)
        return 0;
    int count = 0;
    for (CGraphBlock* block : *blocks) {
        const int type = block->GetType();
        if (type != FBDOBJ_VARIABLE && type != FBDOBJ_CONTACT && type != FBDOBJ_COIL)
            continue;
        std::wstring name = block->GetDisplayText();
        // Elements without a variable name yet have nothing to watch and are not counted.
        if (name.empty() || name == L"?")
            continue;
        // Path "Main.Motor" and name "Start" are watched as "Main.Motor.Start". The path is also
        // passed separately to the watch, even when it is not put in front of the name.
        if (!noPrefix && !instancePath.empty())
            name = instancePath + L"." + name;
        if (m_watch.AddItem(name, instancePath, block, noPrefix))
            ++count;
    }
    return count;
}

// Finds the elements through the engine's block list, so it must run while the network's blocks
// are still in it. The type filter must match the one in RegisterNetwork, or items would stay
// registered.
void CLDLiveValues::RemoveNetwork(CLDManager& engine, CNetworkWnd* network)
{
    CGraphBlockList* blocks = engine.GetBlockList(network);
    if (!blocks)
        return;
    for (CGraphBlock* block : *blocks) {
        const int type = block->GetType();
        if (type != FBDOBJ_VARIABLE && type != FBDOBJ_CONTACT && type != FBDOBJ_COIL)
            continue;
        const int index = m_watch.FindItemIndex(block);
        if (index >= 0)
            m_watch.RemoveItem(index);
        // The map is keyed by address. A leftover entry could hand its old text to a new object at
        // the same address and hide that object's first change.
        m_values.erase(block);
    }
}

std::wstring CLDLiveValues::ValueOf(CGraphObj* object) const
{
    const auto it = m_values.find(object);
    return it == m_values.end() ? std::wstring() : it->second;
}

} // namespace ldview

// ---- CLDEditOps

bool CLDEditOps::GetInsertPoint(bool coil, bool refuseWhenCoilSelected, ldview::GridPoint& point, bool& railPin)
{
    // Runs before the outputs are touched, so a refusal leaves point and railPin unchanged.
    if (refuseWhenCoilSelected)
        for (int i = 0; i < m_engine.GetSelectionCount(); ++i)
            if (CGraphObj* object = m_engine.GetSelected(i); object && object->GetType() == FBDOBJ_COIL)
                return false;
    railPin = false;
    const qe::CPoint at = m_engine.GetNewElementPoint(coil, m_insertMode == 1, railPin);
    point = {at.x, at.y};
    return true;
}

CGraphBlock* CLDEditOps::InsertContact(int mode, int kind, const std::wstring& name)
{
    CNetworkWnd* network = m_engine.GetActiveNetwork();
    if (!network)
        return nullptr;
    // Must come before GetInsertPoint, which passes the mode to the engine; ConnectInRung uses it
    // again for the wiring. It stays set afterwards, even when the insertion is refused.
    m_insertMode = mode;
    ldview::GridPoint point;
    bool railPin = false;
    if (!GetInsertPoint(false, true, point, railPin))
        return nullptr;
    return InsertContactAt(network, kind, name, point.x, point.y);
}

CGraphBlock* CLDEditOps::InsertContactAt(CNetworkWnd* network, int kind, const std::wstring& name, int x, int y)
{
    auto contact = std::make_unique<CGraphContact>();
    contact->SetOwner(&m_engine);
    contact->SetNetwork(network);
    const bool made = contact->Create(network->GetGridPane(), name, x, y, 0, kind);
    if (made)
        contact->CreatePinsFromDefinition(nullptr);
    // AddBlock is tried only on a contact that was created. Until it succeeds the unique_ptr still
    // owns the contact and destroys it on the error return; after that, release leaves it to the
    // engine.
    if (!made || !m_engine.AddBlock(network, contact.get(), true)) {
        if (insertError)
            insertError();
        return nullptr;
    }
    CGraphBlock* element = contact.release();
    if (!ConnectInRung(network, element))
        return nullptr; // the engine removed it and told the user
    if (!name.empty())
        element->SetText(name);
    if (modified)
        modified();
    return element;
}

// Leaves the selection alone when wiring fails; on success the new element becomes the only
// selected one before the callback sees it. Reporting the modification is left to the caller.
bool CLDEditOps::ConnectInRung(CNetworkWnd* network, CGraphBlock* element)
{
    if (!m_engine.InsertWithWiring(network, element, m_insertMode))
        return false;
    m_engine.ClearSelection();
    m_engine.AddToSelection(element);
    if (selected)
        selected(element);
    return true;
}

CGraphBlock* CLDEditOps::InsertCoil(int kind, const std::wstring& name)
{
    CNetworkWnd* network = m_engine.GetActiveNetwork();
    if (!network)
        return nullptr;
    ldview::GridPoint point;
    bool railPin = false;
    // The result can be ignored, because without the coil refusal GetInsertPoint always succeeds.
    GetInsertPoint(true, false, point, railPin);
    // The shift matters only when the network already has a coil. For an engine point of (12,3) a
    // further coil is asked for at column 11, while for a first coil InsertCoilAt replaces the
    // coordinates and uses 12.
    CGraphBlock* coil = InsertCoilAt(network, kind, point.x - 1, point.y);
    if (coil && !name.empty()) {
        coil->SetText(name);
        coil->Relayout(network);
    }
    return coil;
}

CGraphBlock* CLDEditOps::InsertCoilAt(CNetworkWnd* network, int kind, int x, int y)
{
    auto coil = std::make_unique<CGraphCoil>();
    coil->SetOwner(&m_engine);
    coil->SetNetwork(network);
    if (m_engine.GetCoilCount(network) == 0) {
        // The first coil stands where the engine puts it.
        ldview::GridPoint point;
        bool railPin = false;
        if (!GetInsertPoint(true, true, point, railPin))
            return nullptr;
        x = point.x;
        y = point.y;
    }
    const bool made = coil->Create(network->GetGridPane(), L"", x, y, 0, kind);
    if (made)
        coil->CreatePinsFromDefinition(nullptr);
    if (!made || !m_engine.AddBlock(network, coil.get(), true)) {
        if (insertError)
            insertError();
        return nullptr;
    }
    CGraphBlock* element = coil.release();
    // The engine already holds the block here, so it has to be taken out through RemoveBlock
    // rather than deleted. For contacts the engine does this itself when wiring fails.
    if (!m_engine.InsertCoil(element)) {
        m_engine.RemoveBlock(network, element, true);
        if (m_engine.ShowMessage)
            m_engine.ShowMessage(ldstr::kCannotCreate);
        return nullptr;
    }
    m_engine.ClearSelection();
    m_engine.AddToSelection(element);
    if (selected)
        selected(element);
    if (modified)
        modified();
    return element;
}

ldview::KindSelection CLDEditOps::Selection(bool readOnly) const
{
    ldview::KindSelection selection;
    selection.readOnly = readOnly;
    selection.hasNetwork = m_engine.GetActiveNetwork() != nullptr;
    selection.count = m_engine.GetSelectionCount();
    // With no or several selected objects, type and kind stay 0. Kind 0 is also a real kind, so it
    // means something only together with count and type, which KindCommandState tests first.
    if (selection.count == 1)
        if (CGraphObj* object = m_engine.GetSelected(0)) {
            selection.type = object->GetType();
            if (auto* element = dynamic_cast<CLDGraphBlock*>(object))
                selection.kind = element->GetKind();
        }
    return selection;
}

bool CLDEditOps::SetSelectedKind(int kind)
{
    // The selection is built as writable, so a caller with a read-only document must refuse before
    // calling. Choosing the kind the element already has still reports a modification.
    if (!ldview::KindCommandState(kind, Selection(false)).enabled)
        return false;
    auto* element = dynamic_cast<CLDGraphBlock*>(m_engine.GetSelected(0));
    if (!element)
        return false;
    element->SetKind(kind);
    element->Relayout(m_engine.GetActiveNetwork());
    if (modified)
        modified();
    return true;
}

bool CLDEditOps::ChangeSelectedKind()
{
    if (m_engine.GetSelectionCount() != 1 || !m_engine.GetActiveNetwork())
        return false;
    auto* element = dynamic_cast<CLDGraphBlock*>(m_engine.GetSelected(0));
    if (!element || (element->GetType() != FBDOBJ_CONTACT && element->GetType() != FBDOBJ_COIL))
        return false;
    element->NextKind();
    element->Relayout(m_engine.GetActiveNetwork());
    if (modified)
        modified();
    return true;
}

bool CLDEditOps::MoveRightRail(CNetworkWnd* network, int column)
{
    CGraphPwrRail* rail = m_engine.GetRightRail(network);
    // A missing rail and a rail already in place both return false, so the alignment methods count
    // real moves only.
    if (!rail || rail->GetGridPos().x == column)
        return false;
    rail->MoveTo(column, 0);
    // Has to follow the move, so that the wires are routed to the rail's new column.
    m_engine.RerouteBlockWires(rail);
    rail->Relayout(network);
    return true;
}

int CLDEditOps::AlignRightRails(int widthPx, int networkWindowWidthPx)
{
    const qe::CSize cell = m_engine.GetGridCellSize();
    const int used = m_engine.GetUsedWidth();
    // RailColumnForWidth adds 2 when the width is too small, so 2 is taken off first: a used width
    // of 34 is passed as 32 and comes back as 34. A negative width gives -1, which leaves the
    // choice to the existing rails or the minimum.
    const int forWidth = widthPx < 0 ? -1
                                     : ldview::RailColumnForWidth(widthPx, networkWindowWidthPx, cell.cx,
                                                                  used < 0 ? 0 : used - 2);
    // A column of 0 or 1 leaves no room for a rail, so nothing moves. The -1 for a negative width
    // passes on purpose.
    if (forWidth >= 0 && forWidth - 1 <= 0)
        return 0;
    // Fixed once before the loop, so every network gets the same column although the rails move
    // meanwhile.
    const int target = ldview::AlignedRailColumn(m_engine.GetHighestRightRailColumn(), forWidth);
    int moved = 0;
    for (CNetworkWnd* network : m_engine.GetNetworkList()) {
        if (CGraphPwrRail* left = m_engine.GetLeftRail(network); left && left->GetGridPos() != qe::CPoint(0, 0))
            left->MoveTo(0, 0);
        moved += MoveRightRail(network, target) ? 1 : 0;
    }
    return moved;
}

int CLDEditOps::AlignRightRailsAfterDrop()
{
    // Including the highest rail means that a drop never pulls a rail to the left. Used width 36
    // and highest rail 32 give 36; no extent (-1) and rail 25 give the minimum of 30.
    const int target = std::max(ldview::DropRailColumn(m_engine.GetUsedWidth()),
                                m_engine.GetHighestRightRailColumn());
    int moved = 0;
    for (CNetworkWnd* network : m_engine.GetNetworkList())
        moved += MoveRightRail(network, target) ? 1 : 0;
    return moved;
}
