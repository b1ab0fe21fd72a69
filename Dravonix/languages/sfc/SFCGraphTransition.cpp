/*
 * Holds the pins and conditions of one transition in a sequential function chart, converts them to
 * and from the project model, edits its branches and paints it. m_pins and m_conditions are the
 * shared state: a condition points at the pin it belongs to without owning it, so it must not
 * outlive that pin. Two flags and the pin count give the branch kind, which decides where
 * conditions hang and which lines are drawn. Branch edits change the pins and then call LayoutPins
 * and Relayout. Painting on screen also records the rectangles that ConditionAt searches later.
 */
#include "Dravonix/languages/sfc/SFCGraphTransition.h"

#include <algorithm>
#include <cstdlib>
#include <fmt/xchar.h>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/languages/sfc/SFCDrawing.h"
#include "Dravonix/languages/sfc/SFCGraphVisitor.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace {
constexpr const char* kSource = "SFCGraphTransition";
} // namespace

// The first match wins: the exact texts TRUE and FALSE beat the flags, and outside an XML project
// whatever is left after code counts as a variable. For example, "A AND B" with expression set
// gives SFCCOND_EXPRESSION if xmlProject is true, but SFCCOND_VARIABLE if it is false.
int SfcConditionKind(const std::wstring& text, bool code, bool expression, bool variable, bool xmlProject,
                     bool* expressionLoaded)
{
    if (text == L"TRUE")
        return SFCCOND_TRUE;
    if (text == L"FALSE")
        return SFCCOND_FALSE;
    if (code)
        return SFCCOND_CODE;
    if (!xmlProject)
        return SFCCOND_VARIABLE;
    if (expression) {
        // The caller's bool is only raised, never cleared, so one variable can gather the answer
        // over many calls. Null is allowed.
        if (expressionLoaded)
            *expressionLoaded = true;
        return SFCCOND_EXPRESSION;
    }
    // In an XML project, a text with none of the three flags set counts as TRUE.
    return variable ? SFCCOND_VARIABLE : SFCCOND_TRUE;
}

// Variable and code conditions use their text as the name, while expressions get one built from
// the transition and the pin. TRUE and FALSE leave both names as they were.
void CSFCTransitionCode::PrepareDebugNames(const std::wstring& pouName)
{
    switch (m_kind) {
    case SFCCOND_VARIABLE:
    case SFCCOND_CODE:
        m_varName = m_text;
        m_debugVarName = SFCGet_Transition_DebugVarName(pouName, m_text);
        break;
    case SFCCOND_EXPRESSION: {
        const std::wstring label = m_pin ? fmt::format(L"{}{}", m_pin->GetName(), m_pin->GetNumber()) : L"";
        const std::wstring transition = m_owner ? m_owner->GetName() : L"";
        m_varName = SFCGet_Expr_VarName(pouName, transition, label);
        m_debugVarName = SFCGet_Expr_DebugVarName(pouName, transition, label);
        break;
    }
    default:
        break;
    }
}

// --- CSFCGraphTransition ---

CSFCGraphTransition::~CSFCGraphTransition()
{
    DeleteConditions();
}

// The half cell taken off here is added back by Paint, so the vertical main line falls on m_x *
// cw. With m_x 5 and cw 20 the origin is 90 and the line is at 100.
qe::CPoint CSFCGraphTransition::PixelOriginFor(int cw, int ch) const
{
    return {m_x * cw - cw / 2, m_y * ch};
}

void CSFCGraphTransition::DeleteConditions()
{
    m_conditions.clear();
}

// The vector owns the condition. The returned pointer is borrowed and survives growth of the
// vector, but not the removal of the condition.
CSFCTransitionCode* CSFCGraphTransition::AddCondition(CGraphPin* pin)
{
    m_conditions.push_back(std::make_unique<CSFCTransitionCode>(this, pin));
    m_conditions.back()->m_originX = m_originX;
    m_conditions.back()->m_originY = m_originY;
    return m_conditions.back().get();
}

// An index outside the list, negative ones included, gives null.
CSFCTransitionCode* CSFCGraphTransition::GetCondition(int index) const
{
    return index >= 0 && index < GetConditionCount() ? m_conditions[static_cast<std::size_t>(index)].get() : nullptr;
}

CSFCTransitionCode* CSFCGraphTransition::ConditionOfPin(const CGraphPin* pin) const
{
    for (const auto& c : m_conditions)
        if (c->m_pin == pin)
            return c.get();
    return nullptr;
}

// Drops all conditions on the pin, whereas ConditionOfPin and MoveCondition deal only with the
// first one they find.
void CSFCGraphTransition::RemoveConditionOf(const CGraphPin* pin)
{
    m_conditions.erase(std::remove_if(m_conditions.begin(), m_conditions.end(),
                                      [pin](const auto& c) { return c->m_pin == pin; }),
                       m_conditions.end());
}

void CSFCGraphTransition::MoveCondition(CGraphPin* from, CGraphPin* to)
{
    if (CSFCTransitionCode* c = ConditionOfPin(from))
        c->m_pin = to;
}

// Builds a simple transition: one input, one output three rows lower and one condition on the
// input. If the font is missing, the old pins and conditions stay, but position and type have
// already changed.
bool CSFCGraphTransition::CreateAt(int x, int y, CGraphPaneIntf* pane, CPlcObject*, int)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"transition created without owner interface");
        return false;
    }
    m_x = x;
    m_y = y;
    m_type = FBDOBJ_SFCTRANSITION;
    if (!m_owner->GetFont())
        return false;
    // Conditions go first because they point at the pins deleted next.
    DeleteConditions();
    DeletePins();
    CGraphPin* input = NewPin(true, L"I", 0);
    input->SetGridPos(x, y);
    NewPin(false, L"O", 1)->SetGridPos(x, y + 3);
    AddCondition(input);
    m_text.clear();
    return FinishPlacement(pane);
}

// Pins are gathered in a local array by their number and reach m_pins only when all of them have
// passed the checks. The error text is filled only for bad names and numbers; a wrong model type
// or a missing font just returns false.
bool CSFCGraphTransition::LoadFromModel(CGraphPaneIntf* pane, CPlcSFCObject* model, std::wstring* error)
{
    if (!m_owner || !model) {
        ProgramError(kSource, __LINE__, L"transition loaded without owner interface or model");
        return false;
    }
    if (model->GetType() != FBDOBJ_SFCTRANSITION)
        return false;
    auto* transition = static_cast<CPlcSFCTransition*>(model);
    auto fail = [&](const std::wstring& why) {
        if (error)
            *error = fmt::format(L"transition {}: {}", transition->GetObjectName().substr(0, 40), why);
        return false;
    };
    m_type = FBDOBJ_SFCTRANSITION;
    // This sets only the two flags. GetBranchKind still reports 0 if no more than two pins are
    // loaded.
    SetBranchKind(static_cast<int>(transition->GetBranchKind()));
    m_x = transition->GetX();
    m_y = transition->GetY();
    if (!m_owner->GetFont())
        return false;
    DeleteConditions();
    DeletePins();
    const std::size_t count = transition->GetInputs().size() + transition->GetOutputs().size();
    std::vector<CSFCGraphPin*> placed(count, nullptr);
    // A load that fails half way takes back the pins it made and the conditions hanging on them.
    struct PinsGuard {
        CSFCGraphTransition& transition;
        std::vector<CSFCGraphPin*>& pins;
        bool kept = false;
        ~PinsGuard()
        {
            if (kept)
                return;
            // The conditions point at the pins, so they are cleared first. Slots not yet filled
            // are null, and deleting null does nothing.
            transition.DeleteConditions();
            for (CSFCGraphPin* pin : pins)
                delete pin;
        }
    } guard{*this, placed};
    bool expressionLoaded = false;
    for (bool input : {true, false})
        for (CPlcObject* object : input ? transition->GetInputs() : transition->GetOutputs()) {
            auto* modelPin = static_cast<CPlcSFCPin*>(object);
            if (!modelPin) {
                ProgramError(kSource, __LINE__, L"missing model pin");
                return false;
            }
            const std::wstring& modelName = modelPin->GetPinName();
            std::wstring name;
            int number = 0;
            bool digits = false;
            // The name is one letter, the number the pin's place among all pins.
            if (!SplitSfcPinName(modelName, name, number, digits) || name.size() != 1 || !digits)
                return fail(L"bad pin name \"" + modelName.substr(0, 40) + L"\"");
            // There are as many slots as pins, so unique numbers within range leave no slot empty
            // when the loop ends. With two pins, 0 and 1 are accepted, while 2 or a second 0
            // fails. A negative number becomes huge as unsigned and fails too.
            if (static_cast<std::size_t>(number) >= count || placed[static_cast<std::size_t>(number)])
                return fail(L"pin number out of range or given twice \"" + modelName.substr(0, 40) + L"\"");
            auto* pin = new CSFCGraphPin;
            pin->SetName(name);
            pin->SetNumber(number);
            pin->SetDirection(input ? PINDIR_INPUT : PINDIR_OUTPUT);
            pin->SetOwnerBlock(this);
            pin->SetOwner(m_owner);
            pin->SetGridPos(modelPin->GetColumn(), input ? m_y : m_y + 5);
            placed[static_cast<std::size_t>(number)] = pin;
            for (const auto& condition : modelPin->GetConditions()) {
                // Conditions without text are not taken over, so a pin can end up with none.
                if (condition->text.empty())
                    continue;
                CSFCTransitionCode* c = AddCondition(pin);
                c->m_text = condition->text;
                c->m_originX = c->m_originY = 0;
                c->m_visible = !condition->hidden;
                c->m_kind = SfcConditionKind(condition->text, condition->code, condition->expression,
                                             condition->variable, m_xmlProject, &expressionLoaded);
            }
        }
    // m_pins takes the pins over from here on, so the guard must no longer delete them.
    guard.kept = true;
    for (CSFCGraphPin* pin : placed)
        m_pins.push_back(pin);
    // The manager hears of expressions only after every pin has been accepted.
    if (expressionLoaded && m_manager)
        m_manager->SetSfcExpressionLoaded(true);
    const std::wstring& id = transition->GetObjectName();
    std::wstring prefix;
    int number = 0;
    bool digits = false;
    // The transition's name must be a bare number: "7" gives m_number 7. ToSfcObject writes the
    // name in the same form.
    if (!SplitSfcPinName(id, prefix, number, digits) || !prefix.empty() || !digits)
        return fail(L"bad number");
    m_text = id;
    m_number = number;
    return FinishPlacement(pane);
}

bool CSFCGraphTransition::ToSfcObject(CPlcGraphElement* element)
{
    auto* transition = dynamic_cast<CPlcSFCTransition*>(element);
    if (!transition) {
        ProgramError(kSource, __LINE__, L"transition converted without model transition");
        return false;
    }
    transition->SetValid(!(m_state & GRAPHSTATE_ERROR));
    transition->SetObjectName(std::to_wstring(static_cast<unsigned>(m_number)));
    // The model stores the position without the origin: m_x 25 with an origin of 5 is saved as 20.
    transition->SetPosition(m_x - m_originX, m_y - m_originY);
    transition->SetBranchKind(static_cast<SFCBranchKind>(GetBranchKind()));
    // The loop below walks the model's pin lists, so the pins have to be converted before the
    // conditions can be attached.
    if (!PinsToModel(transition, true))
        return false;
    // The conditions of each pin, in the model pins' order (inputs, then outputs, each in array order).
    std::vector<CGraphPin*> order;
    for (int direction : {PINDIR_INPUT, PINDIR_OUTPUT})
        for (CGraphPin* pin : m_pins)
            if (pin->GetDirection() == direction)
                order.push_back(pin);
    std::size_t i = 0;
    for (bool input : {true, false})
        for (CPlcObject* object : input ? transition->GetInputs() : transition->GetOutputs()) {
            auto* modelPin = static_cast<CPlcSFCPin*>(object);
            for (const auto& c : m_conditions) {
                if (c->m_pin != order[i])
                    continue;
                CPlcSFCCondition* out = modelPin->AddCondition(c->m_text);
                out->code = c->m_kind == SFCCOND_CODE;
                out->expression = c->m_kind == SFCCOND_EXPRESSION;
                out->variable = c->m_kind == SFCCOND_VARIABLE;
                out->hidden = !c->m_visible;
            }
            // Advances for every model pin, even one without conditions, to keep both sequences in
            // step. Pins stored as I0, O1, I2 are ordered I0, I2, O1.
            ++i;
        }
    return true;
}

void CSFCGraphTransition::PrepareDebugNames(const std::wstring& pouName)
{
    for (const auto& c : m_conditions)
        c->PrepareDebugNames(pouName);
}

// State 0 is a full reset: it also clears the current mark and the live flags of the conditions,
// then lays out once more because the first Relayout ran with the old marks.
void CSFCGraphTransition::SetState(std::uint32_t state)
{
    m_state = state;
    if (m_owner)
        Relayout(nullptr);
    if (state == 0) {
        for (const auto& c : m_conditions) {
            c->m_current = false;
            c->m_liveFlags = 0;
        }
        if (m_owner)
            Relayout(nullptr);
    }
}

void CSFCGraphTransition::SetOrigin(int x, int y)
{
    CGraphObj::SetOrigin(x, y);
    // Each condition keeps its own copy of the origin, which would otherwise go stale;
    // AddCondition copies it for conditions made later.
    for (const auto& c : m_conditions) {
        c->m_originX = x;
        c->m_originY = y;
    }
}

void CSFCGraphTransition::Select(int on)
{
    // Selecting and deselecting both drop the current condition, so a caller that wants one has to
    // mark it after this call.
    for (const auto& c : m_conditions)
        c->m_current = false;
    CGraphObj::Select(on);
    if (m_owner)
        Relayout(nullptr);
}

bool CSFCGraphTransition::HasCode() const
{
    return std::any_of(m_conditions.begin(), m_conditions.end(),
                       [](const auto& c) { return c->m_kind == SFCCOND_CODE; });
}

// Derived from flags and pin count: 0 simple, 1 alternative divergence, 2 simultaneous divergence,
// 3 alternative convergence, 4 simultaneous convergence. With two pins or fewer the flags are
// ignored.
int CSFCGraphTransition::GetBranchKind() const
{
    if (GetPinCount() <= 2)
        return 0;
    if (!m_simultaneous)
        return m_convergence ? 3 : 1;
    return m_convergence ? 4 : 2;
}

// Kinds 0 and 1 set the same flags, since only the pin count tells them apart. An unknown kind
// leaves the flags unchanged.
void CSFCGraphTransition::SetBranchKind(int kind)
{
    switch (kind) {
    case 0:
    case 1:
        m_simultaneous = m_convergence = false;
        break;
    case 2:
        m_simultaneous = true;
        m_convergence = false;
        break;
    case 3:
        m_simultaneous = false;
        m_convergence = true;
        break;
    case 4:
        m_simultaneous = m_convergence = true;
        break;
    default:
        break;
    }
}

// Commands 1 to 8 come in pairs, one pair for each branch kind, and the even command of a pair
// also needs more than two pins. With three pins, s true and v false, 5 and 6 are allowed and the
// other pairs are not.
bool CSFCGraphTransition::CanEditBranches(int command) const
{
    const bool simple = GetPinCount() <= 2;
    const bool many = GetPinCount() > 2;
    const bool s = m_simultaneous;
    const bool v = m_convergence;
    switch (command) {
    case 1:
        return !s && !v;
    case 2:
        return !s && !v && many;
    case 3:
        return simple || (!s && v);
    case 4:
        return !s && v && many;
    case 5:
        return simple || (s && !v);
    case 6:
        return s && !v && many;
    case 7:
        return simple || (s && v);
    case 8:
        return s && v && many;
    // Depends on the rightmost pin alone, which must have no wire.
    case 9: {
        CGraphPin* pin = GetRightmostPin();
        return pin && !pin->GetConnection();
    }
    default:
        return false;
    }
}

// Pins on the transition's own column are passed over, and pin 0 is the fallback when no others
// exist. With m_x 10 and pins at 10, 10, 20 and 30 the one at 30 is returned.
CGraphPin* CSFCGraphTransition::GetRightmostPin() const
{
    CGraphPin* best = nullptr;
    for (CGraphPin* pin : m_pins)
        if (pin->GetGridPos().x != m_x && (!best || pin->GetGridPos().x > best->GetGridPos().x))
            best = pin;
    return best ? best : GetPin(0);
}

bool CSFCGraphTransition::ColumnHasPin(int column) const
{
    return std::any_of(m_pins.begin(), m_pins.end(), [column](CGraphPin* p) { return p->GetGridPos().x == column; });
}

// Adds an input for a convergence or an output for a divergence. The first added pin fixes the
// branch kind; later ones must match it or the call is refused.
bool CSFCGraphTransition::AddBranchPin(bool simultaneous, bool convergence)
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"branch added without owner interface");
        return false;
    }
    const int count = GetPinCount();
    if (count < 2)
        return false;
    if (count > 2 && (simultaneous != m_simultaneous || convergence != m_convergence))
        return false;
    CGraphPin* rightmost = GetRightmostPin();
    // Branches lie 10 columns apart: a simple transition at column 20 gets its new pin at 30, and
    // the next one at 40.
    const int column = (rightmost ? rightmost->GetGridPos().x : m_x) + 10;
    const bool wasSimple = count == 2;
    if (wasSimple) {
        m_simultaneous = simultaneous;
        m_convergence = convergence;
    }
    CSFCGraphPin* pin = NewPin(convergence, convergence ? L"I" : L"O", count);
    pin->SetGridPos(column, convergence ? m_y : m_y + 5);
    // Each alternative branch has its own condition, while simultaneous branches share the one
    // already there.
    if (!simultaneous)
        AddCondition(pin);
    // Alternative divergences and simultaneous convergences keep the first condition on output 1,
    // so it leaves input 0. In the other two kinds it stays on the input.
    // ResetBranchKindAfterRemoval undoes this move.
    if (wasSimple && simultaneous == convergence)
        MoveCondition(GetPin(0), GetPin(1));
    // LayoutPins keeps the column just given but sets the row again from the pin's direction.
    LayoutPins();
    Relayout(nullptr);
    return true;
}

// Places the new branch in the gap to the right of the current condition's pin, or at the right
// end if no pin lies further right or no condition is current.
bool CSFCGraphTransition::InsertAlternativeBranch(bool convergence)
{
    CSFCTransitionCode* current = GetCurrentCondition();
    CGraphPin* reference = nullptr;
    if (current && current->m_pin && GetPinCount() > 2) {
        const int from = current->m_pin->GetGridPos().x;
        for (CGraphPin* pin : m_pins)
            if (pin->GetGridPos().x > from && (!reference || pin->GetGridPos().x < reference->GetGridPos().x))
                reference = pin;
    }
    CGraphPin* rightmost = GetRightmostPin();
    // With pins at 20 and 40 and the current one at 20, the new column is 30. With pins at 20 and
    // 30 it would be 20, which is taken, so nothing is inserted.
    const int column = reference ? reference->GetGridPos().x - 10 : (rightmost ? rightmost->GetGridPos().x : m_x) + 10;
    if (ColumnHasPin(column))
        return false;
    if (!AddBranchPin(false, convergence))
        return false;
    // AddBranchPin has put the pin at the right end, so it is moved into the gap here. It keeps
    // the highest number, which means pin numbers need not rise from left to right.
    if (reference) {
        CGraphPin* added = GetPin(GetPinCount() - 1);
        added->SetGridPos(column, reference->GetGridPos().y);
        LayoutPins();
        Relayout(nullptr);
    }
    return true;
}

// Frees the pin but leaves the conditions alone, so the caller must first remove or move a
// condition that hangs on it. A pin not in the list is left untouched.
bool CSFCGraphTransition::DeletePin(CGraphPin* pin)
{
    auto found = std::find(m_pins.begin(), m_pins.end(), pin);
    if (found == m_pins.end())
        return false;
    m_pins.erase(found);
    delete pin;
    RenumberPins();
    return true;
}

// Keeps a pin's number equal to its index in m_pins.
void CSFCGraphTransition::RenumberPins()
{
    for (int i = 0; i < GetPinCount(); ++i) {
        CGraphPin* pin = m_pins[static_cast<std::size_t>(i)];
        pin->SetNumber(i);
        // The wire stores the pin's label by value at its end, so it has to be refreshed after the
        // new number is set.
        if (CConnection* wire = pin->GetConnection())
            for (ConnectionEnd* end : {&wire->Source(), &wire->Destination()})
                if (end->object == pin)
                    end->name = static_cast<CSFCGraphPin*>(pin)->GetLabel();
    }
}

// Acts only once the transition is simple again. The flags are cleared last, because their old
// values tell whether the condition has to return from pin 1 to pin 0.
void CSFCGraphTransition::ResetBranchKindAfterRemoval()
{
    if (GetPinCount() > 2)
        return;
    if (m_simultaneous == m_convergence)
        MoveCondition(GetPin(1), GetPin(0));
    m_simultaneous = m_convergence = false;
}

// Returns the number of branches removed, 0 or 1. A pin that still has a wire is never removed.
int CSFCGraphTransition::RemoveBranch()
{
    if (!m_owner) {
        ProgramError(kSource, __LINE__, L"branch removed without owner interface");
        return 0;
    }
    if (GetPinCount() <= 2)
        return 0;
    CSFCTransitionCode* current = GetCurrentCondition();
    // With alternative branches the current condition chooses the branch; otherwise the rightmost
    // pin goes.
    if (!m_simultaneous && current && current->m_pin) {
        CGraphPin* pin = current->m_pin;
        if (pin->GetConnection())
            return 0;
        RemoveConditionOf(pin);
        DeletePin(pin);
        ResetBranchKindAfterRemoval();
        LayoutPins();
        Relayout(nullptr);
        return 1;
    }
    CGraphPin* pin = GetRightmostPin();
    if (!pin || pin->GetConnection())
        return 0;
    // The condition shared by simultaneous branches must outlive the removed branch, so it is
    // dropped only for alternative ones.
    if (!m_simultaneous)
        RemoveConditionOf(pin);
    DeletePin(pin);
    LayoutPins();
    Relayout(nullptr);
    ResetBranchKindAfterRemoval();
    return 1;
}

// Moves one branch pin by 10 columns, to the right for direction 1 and to the left for any other
// value. The pin is that of the current condition if the branches are alternative, else the
// rightmost. All refusals come before the first change, so false means nothing has moved.
bool CSFCGraphTransition::ShiftBranchPin(int direction, bool branchFollows)
{
    CSFCTransitionCode* current = GetCurrentCondition();
    CGraphPin* pin = !m_simultaneous && current && current->m_pin ? current->m_pin : GetRightmostPin();
    if (!pin)
        return false;
    const int offset = direction == 1 ? 10 : -10;
    const int target = pin->GetGridPos().x + offset;
    // Two pins may not share a column: a pin at 30 cannot go to 40 if another pin is there
    // already.
    if (ColumnHasPin(target))
        return false;
    CConnection* wire = pin->GetConnection();
    if (wire) {
        // Only a divergence's branch moves along with its pin.
        if (!branchFollows || m_convergence)
            return false;
        // An alternative branch may not land on a column of the divergence enclosing this one or of a
        // divergence nested in it.
        if (!m_simultaneous) {
            std::vector<CSFCGraphTransition*> others;
            if (CSFCGraphTransition* enclosing = sfc::FindOpeningTransition(this))
                others.push_back(enclosing);
            sfc::CollectBranchTransitions(this, others);
            for (CSFCGraphTransition* other : others)
                if (other != this && other->ColumnHasPin(target))
                    return false;
        }
    }
    // Remembers the block at the wire's far end, so that its connections can be adjusted after the
    // pin has its new column.
    CGraphBlock* below = nullptr;
    if (wire) {
        sfc::CSFCGraphShifter shifter(offset, sfc::SHIFT_HORIZONTAL);
        shifter.Traverse(wire, pin);
        for (CGraphObj* end : {wire->GetFirstEnd(), wire->GetSecondEnd()})
            if (auto* other = dynamic_cast<CGraphPin*>(end); other && other != pin)
                below = other->GetOwnerBlock();
    }
    pin->SetGridPos(target, pin->GetGridPos().y);
    LayoutPins();
    Relayout(nullptr);
    if (auto* moved = dynamic_cast<CSFCGraphBlock*>(below))
        sfc::AdjustConnections(moved);
    else if (wire)
        sfc::AdjustConnections(this);
    return true;
}

// Negative rows move up, and only then are the input wires checked for room; moving down is not
// limited here.
bool CSFCGraphTransition::MoveVertically(int rows)
{
    if (rows < 0)
        for (CGraphPin* pin : m_pins) {
            if (pin->GetDirection() != PINDIR_INPUT || !pin->GetConnection())
                continue;
            // Only the first segment counts, and a missing or slanted one has length 0, which
            // refuses the move. For rows -3 a length of 3 is refused and 4 is accepted.
            const SEGMENT* first = pin->GetConnection()->GetSegment(0);
            int length = 0;
            if (first && first->y1 == first->y2)
                length = std::abs(first->x1 - first->x2);
            else if (first && first->x1 == first->x2)
                length = std::abs(first->y1 - first->y2);
            // A wire as long as the move would shrink to nothing (and go from the saved body).
            if (length <= -rows)
                return false;
        }
    sfc::ShiftAndAdjust(this, rows, sfc::SHIFT_VERTICAL);
    return true;
}

// Direction 1 goes to the previous condition, 2 to the next, and other values keep the current
// one. If none is current, the first is chosen whatever the direction.
void CSFCGraphTransition::CycleCurrentCondition(int direction)
{
    if (m_conditions.empty())
        return;
    // Simultaneous branches share one condition, so the first is the only choice.
    if (m_simultaneous) {
        for (const auto& c : m_conditions)
            c->m_current = false;
        m_conditions.front()->m_current = true;
    } else {
        int index = -1;
        for (int i = 0; i < GetConditionCount(); ++i)
            if (m_conditions[static_cast<std::size_t>(i)]->m_current) {
                index = i;
                break;
            }
        for (const auto& c : m_conditions)
            c->m_current = false;
        // Adding n before the modulo keeps the index from going negative: with three conditions,
        // stepping back from 0 gives (0 + 3 - 1) % 3 = 2.
        const int n = GetConditionCount();
        if (index < 0)
            index = 0;
        else if (direction == 1)
            index = (index + n - 1) % n;
        else if (direction == 2)
            index = (index + 1) % n;
        m_conditions[static_cast<std::size_t>(index)]->m_current = true;
    }
    if (m_owner)
        Relayout(nullptr);
}

// Searches the rectangles stored by the last screen Paint, which are relative to the block's top
// left corner. Screen points therefore have to be converted first, which needs the window to
// exist.
CSFCTransitionCode* CSFCGraphTransition::ConditionAt(qe::CPoint point, bool screen)
{
    if (screen) {
        if (!m_hitWnd.IsCreated())
            return nullptr;
        point = m_hitWnd.ScreenToBlock(point);
    }
    for (const auto& c : m_conditions)
        if (c->m_rect.PtInRect(point))
            return c.get();
    return nullptr;
}

CSFCTransitionCode* CSFCGraphTransition::GetCurrentCondition() const
{
    for (const auto& c : m_conditions)
        if (c->m_current)
            return c.get();
    return nullptr;
}

bool CSFCGraphTransition::IsFirstConditionCurrent() const
{
    return !m_conditions.empty() && GetCurrentCondition() == m_conditions.front().get();
}

void CSFCGraphTransition::CollectCodeConditionNames(std::vector<std::wstring>& names) const
{
    for (const auto& c : m_conditions)
        if (c->m_kind == SFCCOND_CODE)
            names.push_back(c->m_text);
}

// Sets the rows from the pin direction, inputs on m_y and outputs three rows below, and keeps the
// columns.
void CSFCGraphTransition::LayoutPins()
{
    for (CGraphPin* pin : m_pins) {
        int column = pin->GetGridPos().x;
        // Column 0 counts as not set, and such a pin goes to the transition's own column.
        if (column == 0)
            column = m_x;
        pin->SetGridPos(column, pin->GetDirection() == PINDIR_INPUT ? m_y : m_y + 3);
    }
}

// The rightmost branch decides the width, with 10 columns added to leave room for its condition
// text. A rightmost pin 20 columns to the right gives 30 cells; the height is three cells.
void CSFCGraphTransition::ComputeGeometry(int cw, int)
{
    const qe::CSize cell = m_owner ? m_owner->GetGridCellSize() : qe::CSize(cw, cw);
    CGraphPin* rightmost = GetRightmostPin();
    const int d = rightmost ? rightmost->GetGridPos().x - m_x : 0;
    int width = cell.cx * (d + 10);
    // Pins to the left of m_x make the distance negative, and at -10 the width would reach 0, so
    // one cell is the minimum.
    if (width <= 0)
        width = cell.cx;
    m_windowRect = m_bodyRect = qe::CRect(0, 0, width, 3 * cell.cy);
}

// Draws the lines first and the condition boxes over them, relative to left and top, so the same
// code serves the cached image and the printout. It uses m_owner without a check; the callers test
// it.
void CSFCGraphTransition::Paint(qe::CDC& dc, int left, int top, bool screen)
{
    const qe::CSize cell = m_owner->GetGridCellSize();
    const int cx = cell.cx;
    const int cy = cell.cy;
    const int x0 = left + cx / 2;
    auto xp = [&](CGraphPin* pin) { return left + cx * (pin->GetGridPos().x - m_x) + cx / 2; };
    auto line = [&](int x1, int y1, int x2, int y2) {
        dc.MoveTo(x1, y1);
        dc.LineTo(x2, y2);
    };
    const int kind = GetBranchKind();
    int last = x0;
    for (CGraphPin* pin : m_pins)
        last = std::max(last, xp(pin));
    qe::CPen connect(qe::PS_SOLID, 1, screen ? m_owner->ConnectColor() : 0);
    qe::CPen black(qe::PS_SOLID, 1, 0);
    // The previous pen must be selected again before the two local pens are destroyed at the end
    // of the function.
    qe::CPen* old = dc.SelectObject(m_simultaneous && kind != 0 ? &black : &connect);
    line(x0, top, x0, top + 3 * cy);
    if (kind == 1) {
        line(x0, top + cy / 2, last, top + cy / 2);
        for (CGraphPin* pin : m_pins)
            if (pin->GetDirection() == PINDIR_OUTPUT)
                line(xp(pin), top + cy / 2, xp(pin), top + 3 * cy);
    } else if (kind == 3) {
        line(x0, top + cy * 5 / 2, last, top + cy * 5 / 2);
        for (CGraphPin* pin : m_pins)
            if (pin->GetDirection() == PINDIR_INPUT)
                line(xp(pin), top + cy * 5 / 2, xp(pin), top);
    } else if (kind == 2) {
        // Simultaneous branches get a double line. With cy 16 the two lines lie at 40 and 36 here,
        // and at 8 and 12 for a convergence.
        line(x0, top + cy * 5 / 2, last, top + cy * 5 / 2);
        for (CGraphPin* pin : m_pins)
            if (pin->GetDirection() == PINDIR_OUTPUT)
                line(xp(pin), top + cy * 5 / 2, xp(pin), top + 3 * cy);
        line(x0, top + cy * 5 / 2 - cy / 4, last, top + cy * 5 / 2 - cy / 4);
    } else if (kind == 4) {
        line(x0, top + cy / 2, last, top + cy / 2);
        for (CGraphPin* pin : m_pins)
            if (pin->GetDirection() == PINDIR_INPUT)
                line(xp(pin), top + cy / 2, xp(pin), top);
        line(x0, top + cy - cy / 4, last, top + cy - cy / 4);
    }
    dc.SelectObject(old);
    // Condition boxes with their texts.
    qe::CFont font = m_font ? *m_font : qe::CFont();
    qe::CFont* oldFont = m_font ? dc.SelectObject(&font) : nullptr;
    const bool selected = (m_state & GRAPHSTATE_SELECTED) != 0;
    for (std::size_t i = 0; i < m_conditions.size(); ++i) {
        CSFCTransitionCode& c = *m_conditions[i];
        // Simultaneous branches show just the first condition, even if it is marked hidden.
        // Otherwise the hidden ones are skipped.
        if (m_simultaneous ? i != 0 : !c.m_visible)
            continue;
        // Turns the pin's column into a branch index, as branches are 10 columns apart. A pin 20
        // columns to the right has index 2, so its box starts 20 cells from the left edge.
        const int index = m_simultaneous || !c.m_pin ? 0 : (c.m_pin->GetGridPos().x - m_x) / 10;
        const qe::CRect box(left + 10 * index * cx, top + cy, left + 10 * index * cx + cx, top + 2 * cy);
        // Only screen painting stores the box, since a print pass uses page positions that would
        // mislead ConditionAt.
        if (screen)
            c.m_rect = box;
        if (screen) {
            // The order sets the priority: an error hides both live states, and LIVE_A hides
            // LIVE_B. The selection tint is then applied to whichever colour was chosen.
            std::uint32_t fill = m_owner->SFCTransColor();
            if (m_state & GRAPHSTATE_ERROR)
                fill = m_owner->ErrorColor();
            else if (c.m_liveFlags & GRAPHSTATE_LIVE_A)
                fill = m_owner->ActiveColor();
            else if (c.m_liveFlags & GRAPHSTATE_LIVE_B)
                fill = m_owner->IdleColor();
            if (selected)
                fill = m_owner->TintColor(fill);
            dc.FillSolidRect(box, fill);
            if (c.m_current)
                dc.DrawFocusRect(box);
        } else {
            dc.Rectangle(box);
        }
        const int textLeft = box.left + cx * 3 / 2;
        sfcdraw::Text(dc, c.m_text, qe::CRect(textLeft, box.top, textLeft + 9 * cx, box.bottom),
                      qe::DT_LEFT | qe::DT_VCENTER | qe::DT_END_ELLIPSIS, screen ? m_owner->NetworkTextColor() : 0);
    }
    // The local font copy must not be selected any more when it is destroyed.
    if (oldFont)
        dc.SelectObject(oldFont);
}

void CSFCGraphTransition::RenderImage(qe::CDC*)
{
    if (!m_owner)
        return;
    // Painting at 0, 0 makes the stored condition rectangles relative to the block, as ConditionAt
    // expects.
    RenderCached([&](qe::CDC& dc, const qe::CRect& area) {
        dc.FillSolidRect(area, m_owner->BkgndGridColor());
        Paint(dc, 0, 0, true);
    });
}

void CSFCGraphTransition::Draw(qe::CDC* dc, int flag)
{
    if (!dc || !m_owner) {
        ProgramError(kSource, __LINE__, L"transition drawn without context or owner interface");
        return;
    }
    // Any flag other than 0 takes the print path, where a limit of 0 means that no bottom limit
    // applies.
    if (flag != 0) {
        DrawForPrint(dc, 0);
        return;
    }
    DrawPins(dc);
    BlitCached(dc, true);
}

void CSFCGraphTransition::DrawForPrint(qe::CDC* dc, int bottomLimit)
{
    if (!dc || !m_owner)
        return;
    const qe::CSize cell = m_owner->GetGridCellSize();
    // A transition is left out whole rather than cut off. With m_y 10 and a cell height of 16 its
    // bottom is at 208, so a limit of 200 skips it.
    if (bottomLimit > 0 && (m_y + 3) * cell.cy > bottomLimit)
        return;
    // The print origin is held in these members only while Paint runs and is set back to 0
    // afterwards.
    m_printX = m_x * cell.cx - cell.cx / 2;
    m_printY = m_y * cell.cy;
    Paint(*dc, m_printX, m_printY, false);
    m_printX = m_printY = 0;
}
