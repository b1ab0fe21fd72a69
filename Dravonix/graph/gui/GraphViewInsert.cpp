// Block insertion from PLC objects: the pending object of an insert command or a drop placed at a grid point,
// the dispatch by object kind to the block that fits, and the dialogs some kinds ask (instance name, variable
// kind, method, enumeration element, jump target, expression).
#include "Dravonix/graph/gui/GraphViewInsert.h"

#include <algorithm>
#include <cwctype>

#include <wx/app.h>
#include <wx/utils.h>

#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/graph/gui/GraphDoc.h"
#include "Dravonix/graph/gui/GraphObjectDialogs.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeBase/ProgramError.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcEnum.h"
#include "QeTranslator/PlcInterface.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr const char* kSource = "GraphView";
// The number of the message that the duplicate check in InsertPlcObject hands to ShowMessage.
constexpr unsigned kDuplicateInstance = 1871;

// The methods a function block or interface declares.
bool HasMethods(CPlcObject* type)
{
    if (auto* block = dynamic_cast<CPlcFunctionBlock*>(type))
        return block->GetMethods().size() > 0;
    if (auto* itf = dynamic_cast<CPlcInterface*>(type))
        return itf->GetPrototypes().size() > 0;
    return false;
}

// The function block whose method the POU is; null for other POUs.
CPlcObject* MethodOwner(CPlcObject* pou)
{
    auto* method = dynamic_cast<CPlcMethod*>(pou);
    return method ? method->GetFunctionBlock() : nullptr;
}

// Reaches the project manager through the application's top window. It is null without an
// application or when that window is not the main frame, so each caller has to test the result.
CPrjManager* Manager()
{
    auto* frame = wxTheApp ? dynamic_cast<CMainFrame*>(wxTheApp->GetTopWindow()) : nullptr;
    return frame ? frame->GetPrjManager() : nullptr;
}

wxPoint Mouse()
{
    return wxGetMousePosition();
}
// An IEC identifier: a letter or "_", then letters, digits and "_" (the placeholder "?" is none).
bool IsIdentifier(const std::wstring& name)
{
    if (name.empty() || !(std::iswalpha(name[0]) || name[0] == L'_'))
        return false;
    return std::all_of(name.begin(), name.end(), [](wchar_t c) { return std::iswalnum(c) || c == L'_'; });
}

// A variable block in a function block's body for a variable of no POU's list that the block does not declare
// (a global dropped on it): the variable joins the block's declaration, a global one as external.
void DeclareVariable(CGraphDoc& doc, CPlcVar& variable)
{
    CPLCVarsDocument* vars = doc.GetVarsData();
    const std::wstring name = variable.GetName();
    if (doc.IsReadOnly() || !vars || variable.GetOwner() || !IsIdentifier(name) || vars->SymbolExists(name))
        return;
    vars->NewVariable(&variable, false, true, &name);
}
} // namespace

// ---- the insert state

CGraphInsertState::CGraphInsertState() : m_placeholder(std::make_unique<CPlcVar>(L"?")) {}
CGraphInsertState::~CGraphInsertState() = default;

// For objects that belong to someone else: only the pointer is kept. Clearing first releases an
// owned object left from an earlier start.
void CGraphInsertState::SetPending(CPlcObject* object)
{
    ClearPending();
    m_pending = object;
}

// m_pending points at the object m_owned holds, so readers use GetPending in both cases, and
// OwnsPending tells a literal from a borrowed object.
void CGraphInsertState::SetOwnedPending(std::unique_ptr<CPlcObject> object)
{
    ClearPending();
    m_owned = std::move(object);
    m_pending = m_owned.get();
}

// Drops the pending object and resets the variable kind to -1, which means "ask". The counter goes
// up only when an owned object is really destroyed, so a second call in a row changes nothing.
void CGraphInsertState::ClearPending()
{
    if (m_owned) {
        m_owned.reset();
        ++m_released;
    }
    m_pending = nullptr;
    variableKind = -1;
}

// Creates the state on first use, so a view that has never inserted has none. The simple queries
// below test m_insert themselves instead of creating it.
CGraphInsertState& CGraphView::InsertState()
{
    if (!m_insert)
        m_insert = std::make_unique<CGraphInsertState>();
    return *m_insert;
}

// ---- insert commands

bool CGraphView::IsInsertMode() const
{
    return m_insert && m_insert->insertMode;
}

// Gives 0 outside insert mode, whatever kind is still stored.
int CGraphView::GetInsertKind() const
{
    return m_insert && m_insert->insertMode ? m_insert->insertKind : 0;
}

void CGraphView::EndInsertMode()
{
    if (!m_insert)
        return;
    m_insert->insertMode = false;
    m_insert->insertKind = 0;
    m_insert->ClearPending();
}

// Arms the view: the object and its kind are kept until InsertBlockAt places them. If an owned
// object is given, it is used and the pending argument ignored; in a read-only view the owned
// object is destroyed with the parameter.
bool CGraphView::StartInsert(int kind, CPlcObject* pending, std::unique_ptr<CPlcObject> owned)
{
    if (IsReadOnly())
        return false;
    CGraphInsertState& state = InsertState();
    // A temporary constant of an earlier start goes first.
    state.ClearPending();
    // Connecting and inserting are separate modes, so a running connection mode is left first.
    if (m_mode == GRAPHVIEW_CONNECT)
        SetEditMode();
    if (owned)
        state.SetOwnedPending(std::move(owned));
    else
        state.SetPending(pending);
    state.insertMode = true;
    state.insertKind = kind;
    state.variableKind = -1;
    return true;
}

// Lets the user pick the object, then starts the insertion with a kind derived from the choice.
// Insert mode is already on while the browser is open and is taken back if nothing is chosen or no
// dialogs are installed.
bool CGraphView::StartBrowsedInsert(unsigned filter, int browserKind)
{
    if (IsReadOnly())
        return false;
    CGraphInsertState& state = InsertState();
    state.ClearPending();
    state.insertMode = true;
    CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
    CPlcObject* chosen = dialogs ? dialogs->BrowseObject(m_canvas, GetGraphDoc(), filter, browserKind) : nullptr;
    if (!chosen) {
        EndInsertMode();
        return false;
    }
    const unsigned kind = chosen->GetObjType();
    // A function block gives kind 1, an operator 4 and the rest 2. The kind follows what was
    // picked, not which command opened the browser, so an operator picked through StartInsertBlock
    // still starts as 4.
    return StartInsert(kind == PLCOBJ_FUNCTIONBLOCK ? 1 : kind == PLCOBJ_OPERATOR ? 4 : 2, chosen, nullptr);
}

bool CGraphView::StartInsertFunctionBlock() { return StartBrowsedInsert(2, 2); }
bool CGraphView::StartInsertFunction() { return StartBrowsedInsert(36, 4); }
bool CGraphView::StartInsertOperator() { return StartBrowsedInsert(64, 64); }
bool CGraphView::StartInsertBlock() { return StartBrowsedInsert(110, 2); }

bool CGraphView::StartInsertVariable()
{
    // The placeholder is borrowed, so InsertPlcObject treats it as an ordinary variable named "?"
    // and asks for the variable kind.
    return StartInsert(7, InsertState().Placeholder(), nullptr);
}

bool CGraphView::StartInsertConstant()
{
    // A literal constant: a variable without a name, owned by the insert state (released exactly once).
    return StartInsert(8, nullptr, std::make_unique<CPlcVar>(L""));
}

bool CGraphView::StartInsertJump()
{
    // The jump object comes from the project manager and stays its property. Without a manager or
    // the object, the command returns false and insert mode is not entered.
    CPrjManager* manager = Manager();
    CPlcObject* jump = manager ? manager->GetJmpObj() : nullptr;
    return jump && StartInsert(9, jump, nullptr);
}

bool CGraphView::StartInsertReturn()
{
    CPrjManager* manager = Manager();
    CPlcObject* ret = manager ? manager->GetRetObj() : nullptr;
    return ret && StartInsert(10, ret, nullptr);
}

bool CGraphView::StartInsertComment()
{
    // Comments and expressions have no PLC object behind them. InsertBlockAt recognises them by
    // kinds 11 and 13 before it checks for a pending object.
    return StartInsert(11, nullptr, nullptr);
}

bool CGraphView::StartInsertExpression()
{
    return StartInsert(13, nullptr, nullptr);
}

// ---- drop

// The drop (GraphView.cpp) made the network current and worked out the variable kind from Shift and Ctrl.
bool CGraphView::InsertDroppedObject(CNetworkWnd* network, qe::CPoint gridPoint, CPlcObject* object, int varKind)
{
    if (!network || !object)
        return false;
    // InsertBlockAt places into the current network, so the target has to be current before the
    // call.
    if (Current() != network)
        MakeCurrent(network);
    CGraphInsertState& state = InsertState();
    state.SetPending(object);
    state.variableKind = varKind;
    const bool inserted = InsertBlockAt(gridPoint.x, gridPoint.y, true) != nullptr;
    // Reset here as well, because an early return of InsertBlockAt skips ClearPending and the next
    // insertion would take over this drop's kind without asking.
    state.variableKind = -1;
    return inserted;
}

// ---- placing

CGraphBlock* CGraphView::InsertBlockAt(int column, int row, bool modify)
{
    CGraphInsertState& state = InsertState();
    CNetworkWnd* network = Current();
    if (IsReadOnly() || !network)
        return nullptr;
    CGraphManager* engine = GetEngine();
    if (state.insertKind == 11 || state.insertKind == 13) {
        // A comment, or an expression asked for first ("?" preset).
        const int kind = state.insertKind;
        // Insert mode ends before the expression dialog opens, so a cancel leaves the view out of
        // it. The kind is copied first because the state is cleared.
        state.insertMode = false;
        state.insertKind = 0;
        state.ClearPending();
        if (!engine)
            return nullptr;
        CGraphBlock* block = nullptr;
        if (kind == 11) {
            block = engine->CreateComment(network, column, row, L"", 0, 0, nullptr);
        } else {
            std::wstring text = L"?";
            CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
            if (!dialogs || !dialogs->EditExpression(m_canvas, GetGraphDoc(), text) || text.empty())
                return nullptr;
            // Until AddBlock succeeds the block belongs to this pointer, and a failed Create or
            // AddBlock destroys it on return. After success release gives it up, so it is not
            // deleted twice.
            auto expression = std::make_unique<CGraphExpression>();
            expression->SetOwner(engine);
            if (!expression->Create(column, row, network->GetGridPane(), text) ||
                !engine->AddBlock(network, expression.get(), true))
                return nullptr;
            block = expression.release();
        }
        if (!block)
            return nullptr;
        SelectObject(block, true);
        if (CGraphDoc* doc = GetGraphDoc())
            doc->ValidateNetwork(network);
        if (modify)
            Modified();
        network->InvalidateArea(nullptr);
        return block;
    }
    // Reaching this point without an object means the call did not follow a start or a drop. It is
    // reported as a program error, not as a user's cancel.
    if (!state.GetPending()) {
        ProgramError(kSource, __LINE__, L"insertion without a pending object");
        return nullptr;
    }
    state.insertMode = false;
    state.insertKind = 0;
    // The object must stay alive through this call, as the new block is built from it; it can
    // therefore be cleared only afterwards.
    CGraphBlock* block = InsertPlcObject(column, row, state.GetPending(), state.variableKind);
    // The pending object has one owner: a temporary constant goes here whether a block was made or not.
    state.ClearPending();
    if (!block)
        return nullptr;
    SelectObject(block, true);
    // Connecting comes before the shift and the extent are worked out, and validation after them,
    // so the check sees the network in its final state.
    if (CGraphDoc* doc = GetGraphDoc(); doc && IsAutoConnect())
        doc->AutoConnectBlock(network, block);
    const qe::CSize shift = network->GetObjectsShift();
    if (shift.cx != 0 || shift.cy != 0)
        network->ShiftObjects(shift.cx, shift.cy);
    // The grid only grows here: with 10 rows and contents reaching 14 it is set to 14, with
    // contents reaching 8 it stays at 10. The width is kept. A new height changes the scroll range
    // and the place of the networks, so both are updated.
    int columns = 0, rows = network->GetGridSize().cy;
    network->GetContentsExtent(columns, rows);
    if (rows > network->GetGridSize().cy) {
        network->SetGridSize(network->GetGridSize().cx, rows);
        UpdateScrollSizes();
        ArrangeNetworks();
    }
    if (CGraphDoc* doc = GetGraphDoc())
        doc->ValidateNetwork(network);
    if (modify)
        Modified();
    network->InvalidateArea(nullptr);
    return block;
}

// ---- dispatch

CGraphBlock* CGraphView::InsertPlcObject(int column, int row, CPlcObject* object, int variableKind)
{
    CGraphDoc* doc = GetGraphDoc();
    CGraphManager* engine = GetEngine();
    if (IsReadOnly())
        return nullptr;
    if (!object || !doc || !engine) {
        ProgramError(kSource, __LINE__, L"insertion without object, document or engine");
        return nullptr;
    }
    CGraphInsertState& state = InsertState();
    state.insertKind = 0;
    CNetworkWnd* network = Current();
    if (!network)
        return nullptr;
    CGraphObjectDialogs* dialogs = GetGraphObjectDialogs();
    CPlcObject* pou = doc->GetPLCObject();
    const wxPoint mouse = Mouse();
    std::wstring instance;
    CPlcObject* methodOwner = nullptr; // a method call: the function block or interface it belongs to
    // Starts as the object itself and is replaced when the block is built from something else: a
    // variable's function block type or a chosen method.
    CPlcObject* definition = object;
    int type = 0;
    int flag = 0;
    bool declareInstance = false;

    // Clears the name first, so the dialog starts empty. It returns false on a cancel and also
    // without dialogs; callers stop in both cases.
    auto askInstance = [&](CPlcObject* ofType) -> bool {
        instance.clear();
        return dialogs && dialogs->EditInstanceName(m_canvas, doc, ofType->GetName(), instance, mouse.x, mouse.y);
    };
    // Looks through the function block boxes of the current network for the same display text.
    // With a box "pump1" already there, a second "pump1" shows the message and stops the
    // insertion; boxes in other networks are not compared.
    auto duplicate = [&](const std::wstring& name) -> bool {
        bool used = false;
        if (CGraphBlockList* blocks = engine->GetBlockList(network))
            for (CGraphBlock* other : blocks->Items())
                used = used || (other->GetType() == FBDOBJ_FUNCTIONBLOCK && other->GetDisplayText() == name);
        if (!used)
            return false;
        if (dialogs)
            dialogs->ShowMessage(m_canvas, kDuplicateInstance, true);
        return true;
    };
    // A function block type or interface behind a name: a method of it, or the type itself (true).
    auto chooseMethod = [&](CPlcObject* ofType, bool offerType, bool thisMode, bool& cancelled) -> bool {
        cancelled = false;
        if (!HasMethods(ofType) || !dialogs)
            return true;
        CPlcObject* method = nullptr;
        if (!dialogs->ChooseMethod(m_canvas, ofType, offerType, thisMode, instance, method)) {
            cancelled = true;
            return false;
        }
        if (!method)
            return true;
        type = FBDOBJ_METHOD;
        definition = method;
        methodOwner = ofType;
        return false;
    };

    const unsigned kind = object->GetObjType();
    // An object the insert state owns is a literal made by StartInsertConstant. Dropped objects
    // and the placeholder are borrowed and do not count.
    bool literal = state.OwnsPending() && object == state.GetPending();
    if (kind == PLCOBJ_VAR) {
        auto* variable = static_cast<CPlcVar*>(object);
        CPlcObject* base = variable->GetBaseObject();
        // A variable may know its type just by name. The name is then looked up with the edited
        // POU as context; if it is not found, base stays null and the variable is placed as a
        // plain variable box.
        if (!base && variable->GetTypeClass() == TYVAR_DERIVED && !variable->GetTypeName().empty())
            if (CPrjManager* manager = Manager())
                base = manager->FindObj(variable->GetTypeName().c_str(), nullptr, pou, 0x40040, true);
        if (literal) {
            // The constant command's variable has an empty name and becomes a constant box.
            // Setting type here also skips the question about the variable kind below.
            type = variable->GetName().empty() ? FBDOBJ_CONST : FBDOBJ_VARIABLE;
            flag = 1;
        } else if (base && base->GetObjType() == PLCOBJ_FUNCTIONBLOCK) {
            // The variable is itself the instance, so its name is used without asking and
            // declareInstance stays false.
            instance = variable->GetName();
            bool cancelled = false;
            if (chooseMethod(base, true, false, cancelled)) {
                if (duplicate(instance))
                    return nullptr;
                type = FBDOBJ_FUNCTIONBLOCK;
                definition = base;
            } else if (cancelled)
                return nullptr;
        } else if (base && base->GetObjType() == PLCOBJ_INTERFACE && HasMethods(base)) {
            instance = variable->GetName();
            bool cancelled = false;
            // Only a cancel ends the insertion. If no method was picked, type is still 0 and the
            // interface variable is placed as a variable box by the code below.
            if (!chooseMethod(base, false, false, cancelled) && cancelled)
                return nullptr;
        }
        if (type == 0) {
            // A drop brings its kind along; -1 means the user has to choose. The answer is
            // remembered, so the next question offers it first, while a negative answer cancels
            // and leaves the remembered one as it was.
            if (variableKind == -1) {
                if (!dialogs)
                    return nullptr;
                const int answer = dialogs->AskVariableKind(m_canvas, state.lastVariableKind, mouse.x, mouse.y);
                if (answer < 0)
                    return nullptr;
                state.lastVariableKind = answer;
                variableKind = answer;
            }
            type = FBDOBJ_VARIABLE;
            flag = variableKind;
        }
    } else if (kind == PLCOBJ_FUNCTIONBLOCK) {
        // Inside a method of this same function block the call refers to the running instance. It
        // gets the name THIS, is not asked for and is not declared.
        const bool inOwnMethod = MethodOwner(pou) == object;
        if (inOwnMethod)
            instance = L"THIS";
        else if (!askInstance(object))
            return nullptr;
        bool cancelled = false;
        if (chooseMethod(object, true, inOwnMethod, cancelled)) {
            if (duplicate(instance))
                return nullptr;
            type = FBDOBJ_FUNCTIONBLOCK;
            declareInstance = !inOwnMethod;
        } else if (cancelled)
            return nullptr;
        else
            declareInstance = !inOwnMethod;
    } else if (kind == PLCOBJ_FUNCTION) {
        type = FBDOBJ_FUNCTION;
    } else if (kind == PLCOBJ_OPERATOR) {
        const int code = static_cast<CPlcOperator*>(object)->GetOperatorCode();
        // Jump and return arrive as operators and are told apart by their code, since each has its
        // own block type.
        type = code == OPT_JMP ? FBDOBJ_JUMP : code == OPT_RET ? FBDOBJ_RETURN : FBDOBJ_OPERATOR;
    } else if (kind == PLCOBJ_ENUM) {
        const std::wstring name = dialogs ? dialogs->ChooseEnumElement(m_canvas, object) : std::wstring();
        if (name.empty())
            return nullptr;
        // The element goes in as a variable of that name with flag 1, as a literal does. The block
        // is created, added and returned right here, so the steps shared by the other kinds,
        // declarations included, are not run.
        CPlcVar element(name);
        std::unique_ptr<CGraphBlock> block(NewGraphBlock(FBDOBJ_VARIABLE));
        block->SetOwner(engine);
        if (!block->CreateAt(column, row, network->GetGridPane(), &element, 1) ||
            !engine->AddBlock(network, block.get(), true))
            return nullptr;
        return block.release();
    } else if (kind == PLCOBJ_METHOD) {
        CPlcObject* owner = static_cast<CPlcMethod*>(object)->GetFunctionBlock();
        if (!owner)
            return nullptr;
        // As for a function block, a call from a method of the same owner uses THIS; from
        // elsewhere the user names an instance of the owner, which is declared at the end.
        if (MethodOwner(pou) == owner)
            instance = L"THIS";
        else if (!askInstance(owner))
            return nullptr;
        else
            declareInstance = true;
        type = FBDOBJ_METHOD;
        methodOwner = owner;
    } else {
        return nullptr;
    }

    // The unique pointer holds the block through the steps that can fail, so each early return
    // destroys it. Ownership is given up only at the last line, after AddBlock has succeeded.
    std::unique_ptr<CGraphBlock> block(NewGraphBlock(type));
    if (!block) {
        ProgramError(kSource, __LINE__, L"no block for the object");
        return nullptr;
    }
    block->SetOwner(engine);
    bool made = false;
    // A method call needs the owning type besides the method, so it has its own Create; the other
    // kinds share CreateAt, where flag carries the variable kind or the literal mark.
    if (type == FBDOBJ_METHOD)
        made = static_cast<CGraphMethod*>(block.get())
                   ->Create(column, row, network->GetGridPane(), definition, methodOwner);
    else
        made = block->CreateAt(column, row, network->GetGridPane(), definition, flag);
    if (!made)
        return nullptr;
    if (type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_METHOD) {
        block->SetSecondText(instance);
        // The instance name is part of the box and is set after creation, so the layout has to be
        // worked out again.
        block->Relayout(network);
    }
    if (type == FBDOBJ_JUMP) {
        // The target is asked for before the block joins the network; a cancel therefore leaves no
        // jump without a target behind.
        if (!dialogs || !dialogs->EditJumpTarget(m_canvas, doc, static_cast<CGraphJmp*>(block.get())))
            return nullptr;
        block->Relayout(network);
    }
    if (!engine->AddBlock(network, block.get(), true))
        return nullptr;
    // Declared only once the block is in the network, so a failed insertion leaves no unused
    // instance. The type is the method's owner if there is one: method Start of block Motor,
    // called on "m1", declares m1 as Motor.
    if (declareInstance && instance != L"THIS")
        doc->DeclareInstance((methodOwner ? methodOwner : object)->GetName(), instance);
    // Applies only when a function block's body is being edited and a real variable was placed. A
    // method chosen on a variable has another block type and is left out.
    if (type == FBDOBJ_VARIABLE && kind == PLCOBJ_VAR && !literal && pou &&
        pou->GetObjType() == PLCOBJ_FUNCTIONBLOCK)
        DeclareVariable(*doc, *static_cast<CPlcVar*>(object));
    return block.release();
}
