/*
 * Keeps ladder networks as trees of model objects and redraws each window from its tree. The
 * editing calls change the tree alone: the New functions build an object, give it an ID and hand
 * it to AttachInSeries, AttachBlock, a pin or an assignment, and DetachObject takes objects out
 * again. The picture follows when LayoutNetwork computes positions and BuildNetworkGraphics
 * replaces blocks, wires and junctions. m_models ties a window to its model, and the selection
 * holds graphics whose model links lead back into the tree, so both must be dropped or renewed
 * when either side goes.
 */
#include "Dravonix/languages/LD2Manager.h"

#include <algorithm>
#include <cwchar>
#include <sstream>

#include <pugixml.hpp>

#include "Dravonix/graph/Connection.h"
#include "Dravonix/graph/GraphBlockKinds.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "Dravonix/languages/LD2Layout.h"
#include "QeBase/ProgramError.h"
#include "QeBase/Utf8.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcMethodPrototype.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"

namespace {
constexpr const char* kSource = "LD2Manager";

// Until a view registers, networks are kept without one.
CGraphManagerViewIntf g_noView;

// Null counts as no group, so a parent can be passed in unchecked.
bool IsGroup(const CPlcLD2Object* o)
{
    return o && (o->GetType() == FBDOBJ_SERIES || o->GetType() == FBDOBJ_PARALLEL);
}
bool IsValueType(int type)
{
    return type == FBDOBJ_VARIABLE || type == FBDOBJ_CONST || type == FBDOBJ_EXPRESSION;
}
CPlcLD2Group* AsGroup(CPlcLD2Object* o)
{
    return IsGroup(o) ? static_cast<CPlcLD2Group*>(o) : nullptr;
}
// Like AsGroup and AsAssignment, gives null for null or for another type, which lets callers test
// and cast a parent in one condition.
CPlcLD2Pin* AsPin(CPlcLD2Object* o)
{
    return o && o->GetType() == FBDOBJ_PIN ? static_cast<CPlcLD2Pin*>(o) : nullptr;
}
CPlcLD2Assignment* AsAssignment(CPlcLD2Object* o)
{
    return o && o->GetType() == FBDOBJ_ASSIGNMENT ? static_cast<CPlcLD2Assignment*>(o) : nullptr;
}
// The kinds the engine knows (everything DetachObject may be asked about).
bool IsKnownType(int type)
{
    switch (type) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_VARIABLE:
    case FBDOBJ_CONST:
    case FBDOBJ_OPERATOR:
    case FBDOBJ_RETURN:
    case FBDOBJ_JUMP:
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL:
    case FBDOBJ_SERIES:
    case FBDOBJ_PARALLEL:
    case FBDOBJ_EXPRESSION:
    case FBDOBJ_METHOD:
        return true;
    // Pins, assignments, networks and temporary variables end here, so CanDetach refuses them. A
    // temporary variable is taken out by MergeBranch instead.
    default:
        return false;
    }
}
// The walk starts at the parent, so an object is not its own ancestor; callers that want to
// include it compare the two pointers themselves.
bool IsAncestor(const CPlcLD2Object* ancestor, const CPlcLD2Object* object)
{
    for (const CPlcLD2Object* o = object ? object->GetParent() : nullptr; o; o = o->GetParent())
        if (o == ancestor)
            return true;
    return false;
}
} // namespace

// Fresh IDs within one operation: the network's next ID, then counting up (objects not yet in the tree are
// not seen by the network's own count).
// Fresh IDs: the network's next ID, but never one handed out before for the same network (objects made by
// an operation are not in the tree yet while it makes more).
struct CLD2Manager::IdSource {
    // A reference to the engine's entry for this network, so the count outlives this object. Two
    // sources alive at once for one network, as in NewBlockPlaced and FillBlockPins, go on from
    // the same number and cannot give the same ID twice.
    unsigned long long& floor;
    IdSource(CLD2Manager& engine, CPlcLD2Network* network) : floor(engine.m_idFloor[network])
    {
        // The higher of the two counts wins. If the tree says 7 but the floor is already 9,
        // because objects numbered 7 and 8 are not attached yet, the next ID is 9 and the floor
        // becomes 10. Without a network the count starts at 1.
        const unsigned long long next = network ? std::wcstoull(network->GetNextID().c_str(), nullptr, 10) : 1;
        floor = std::max(floor, next);
    }
    template <class T>
    T* Give(T* object)
    {
        object->SetID(std::to_wstring(floor++));
        return object;
    }
};

bool ld2::IsCallType(int type)
{
    return type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR ||
           type == FBDOBJ_METHOD;
}

// A temporary variable also stands among an assignment's outputs but is not counted here, so it
// cannot be combined with coils in a selection or copied as an output.
bool ld2::IsOutputType(int type)
{
    return type == FBDOBJ_RETURN || type == FBDOBJ_JUMP || type == FBDOBJ_COIL;
}

// Turns an exception into a null result with a text in error, so callers need no try block. On
// success error is empty, because it is cleared before parsing.
std::unique_ptr<CPlcLD2Code> ld2::LoadLD2Code(const std::wstring& text, std::wstring& error)
{
    error.clear();
    auto code = std::make_unique<CPlcLD2Code>();
    try {
        code->XMLDeserialize(text);
    } catch (const std::exception& e) {
        error = qe::Utf8ToWide(e.what());
        // The callers report this text to the user, so an exception without a message still gets
        // one, and a long one is cut to 200 characters.
        if (error.empty())
            error = L"UNKNOWN EXCEPTION";
        if (error.size() > 200)
            error.resize(200);
        return nullptr;
    } catch (...) {
        error = L"UNKNOWN EXCEPTION";
        return nullptr;
    }
    return code;
}

CPlcLD2Assignment* ld2::FindAssignment(CPlcLD2Network* network, CPlcLD2Object* object)
{
    // No object means the first rung, which is where the New functions put things when they are
    // given no target.
    if (!object)
        return network && !network->GetAssignments().empty() ? network->GetAssignments().front() : nullptr;
    // The search starts with the object itself, so an assignment finds itself and a coil finds the
    // rung it ends.
    for (CPlcLD2Object* o = object; o; o = o->GetParent())
        if (CPlcLD2Assignment* a = AsAssignment(o))
            return a;
    return nullptr;
}

// Also starts at the object itself. An object that has been built but not attached has no path up
// to a network and gives null.
CPlcLD2Network* ld2::NetworkOf(CPlcLD2Object* object)
{
    for (CPlcLD2Object* o = object; o; o = o->GetParent())
        if (o->GetType() == FBDOBJ_LDNETWORK)
            return static_cast<CPlcLD2Network*>(o);
    return nullptr;
}

// --- construction and networks ---

CLD2Manager::CLD2Manager(qe::Profile* profile, CPrjManager* project)
    : CGraphManager(L"ClpLD2Obj", L"", profile), m_project(project)
{
    // The base gets a callback before there is any network. g_noView has static storage, so the
    // pointer does not depend on the life of this engine.
    SetViewCallback(&g_noView);
    qe::Profile& settings = profile ? *profile : qe::Profile::Application();
    m_showComments = settings.GetInt(L"Settings", ld2::kShowCommentsValue, 0) != 0;
}

CLD2Manager::~CLD2Manager()
{
    // The windows go before the code they point into.
    CGraphManager::DeleteAllNetworks();
    m_models.clear();
}

qe::CSize CLD2Manager::GetGridCellSize() const
{
    const qe::CSize base = CGraphManager::GetGridCellSize();
    // Multiplying before dividing keeps the integer result close: a base of 8 gives 240 / 7 = 34,
    // while 30 / 7 taken first would give 8 * 4 = 32.
    return {base.cx * 30 / 7, base.cy * 30 / 7};
}

bool CLD2Manager::SaveBody(std::wstring& text)
{
    // Cleared first, and again after an exception, so a false result goes with an empty text and
    // not with half a body.
    text.clear();
    if (!m_code)
        return false;
    try {
        text = SerializeCode(*m_code);
    } catch (const std::exception&) {
        text.clear();
        return false;
    }
    return true;
}

// Shows a code the caller keeps: the windows get plain pointers to its networks, so the code has
// to outlive them. Null just empties the view.
void CLD2Manager::ShowCode(CPlcLD2Code* code, void* parent)
{
    DeleteAllNetworks();
    if (!code)
        return;
    for (CPlcLD2Network* model : code->GetNetworks()) {
        CNetworkWnd* window = AddNetwork(parent, GRAPHINSERT_END, model->GetNetworkWidth(), model->GetNetworkHeight(),
                                         0, true);
        if (!window)
            continue;
        window->SetNumber(GetNetworkCount());
        // The link has to be there before the layout, since LayoutNetwork looks the model up by
        // window and gives up with a program error when it finds none.
        SetModelNetwork(window, model);
        LayoutNetwork(window);
    }
    if (!m_networks.empty())
        SetActiveNetwork(m_networks.front());
}

// Finds the next object for keyboard-like movement: direction 0 is left, 1 up, 2 right and 3 down.
// A scan begins beside the object and, at the edge, goes on in the next row or column of the same
// sense. Another direction, or nothing found, gives null.
CGraphObj* FindLD2Neighbour(CLD2Manager& engine, CGraphObj* object, int direction, bool junctions)
{
    CNetworkWnd* network = object ? object->GetNetwork() : nullptr;
    CGraphBlockList* blocks = engine.GetBlockList(network);
    if (!blocks)
        return nullptr;
    int columns = 0;
    // Ends up one past the last column that a block covers. A block with no extent counts as one
    // column, so it is still reached.
    for (CGraphBlock* block : *blocks)
        columns = std::max(columns, block->GetGridPos().x + std::max(1, block->GetExtentColumns()));
    const int rows = network->GetGridSize().cy;
    // A block is hit at its grid position alone, not in the other cells it covers. Labels and
    // comments are passed over.
    auto blockAt = [&](int c, int r) -> CGraphObj* {
        for (CGraphBlock* block : *blocks)
            if (block != object && block->GetType() != GRAPHOBJ_LABEL && block->GetType() != FBDOBJ_COMMENT &&
                block->GetGridPos() == qe::CPoint(c, r))
                return block;
        return nullptr;
    };
    // Junctions take part when the caller asks for them and they carry a model link;
    // AddToSelection could not take one without a model.
    auto junctionAt = [&](int c, int r) -> CGraphObj* {
        if (!junctions)
            return nullptr;
        CCrossConnection* j = engine.FindCrossConnectionAt(network, c, r);
        return j && j != object && j->GetModelLink() ? j : nullptr;
    };
    const qe::CPoint at = object->GetGridPos();
    const bool isJunction = object->GetType() == FBDOBJ_CROSS;
    switch (direction) {
    case 0:
        // A junction sits at the left edge of its cell, so it can share the cell with a block.
        // Going left from the block meets the junction of the same cell first; going right from
        // the junction meets the block, which is why case 2 has the mirrored test.
        if (!isJunction)
            if (CGraphObj* hit = junctionAt(at.x, at.y))
                return hit;
        // From column 3 in row 2 with columns = 6, the scan visits 2, 1, 0 in row 2, then 6 down
        // to 0 in row 1, and the same in row 0. In each cell the block comes before the junction,
        // since it lies further right.
        for (int r = at.y, c = at.x - 1; r >= 0; --r, c = columns) {
            for (; c >= 0; --c) {
                if (CGraphObj* hit = blockAt(c, r))
                    return hit;
                if (CGraphObj* hit = junctionAt(c, r))
                    return hit;
            }
        }
        break;
    case 1:
        // Moves up the column, then through the columns to the left, from the bottom up. Junctions
        // are not looked for in the two vertical directions.
        for (int c = at.x, r = at.y - 1; c >= 0; --c, r = rows) {
            for (; r >= 0; --r)
                if (CGraphObj* hit = blockAt(c, r))
                    return hit;
        }
        break;
    case 2:
        if (isJunction)
            if (CGraphObj* hit = blockAt(at.x, at.y))
                return hit;
        // In each cell the junction is tested before the block, the reverse of the scan to the
        // left, so that the two directions pass the same objects in opposite order.
        for (int r = at.y, c = at.x + 1; r < rows; ++r, c = 0) {
            for (; c < columns; ++c) {
                if (CGraphObj* hit = junctionAt(c, r))
                    return hit;
                if (CGraphObj* hit = blockAt(c, r))
                    return hit;
            }
        }
        break;
    case 3:
        for (int c = at.x, r = at.y + 1; c < columns; ++c, r = 0) {
            for (; r < rows; ++r)
                if (CGraphObj* hit = blockAt(c, r))
                    return hit;
        }
        break;
    default:
        break;
    }
    return nullptr;
}

bool CLD2Manager::SerializeNetworks(const std::vector<CNetworkWnd*>& networks, std::wstring& text)
{
    // The text is a complete LD2 document even for one network or none, which is the form
    // LoadLD2Code reads back when a copied network is pasted. A window without a model adds
    // nothing.
    text = L"<LD2>\n";
    for (CNetworkWnd* window : networks)
        if (CPlcLD2Network* model = GetModelNetwork(window))
            text += model->Serialize();
    text += L"</LD2>\n";
    return true;
}

CNetworkWnd* CLD2Manager::AddNetwork(void* parent, int insertKind, int width, int height, int arrange,
                                     bool headerShown)
{
    // The label takes the cell at 0, 0, so a height of at least 2 leaves one row below it for a
    // rung.
    CNetworkWnd* network =
        CGraphManager::AddNetwork(parent, insertKind, width, std::max(height, 2), arrange, headerShown);
    if (!network)
        return nullptr;
    network->SetResizable(false);
    InsertLabel(network, 0, 0);
    return network;
}

bool CLD2Manager::DeleteNetwork(CNetworkWnd* network)
{
    // Looked up before the window goes, because the map entry that leads to the model is erased
    // right after.
    CPlcLD2Network* model = GetModelNetwork(network);
    if (!CGraphManager::DeleteNetwork(network))
        return false;
    m_models.erase(network);
    if (model) {
        // A network created later can get the same address, and it would go on from this one's ID
        // count if the entry stayed.
        m_idFloor.erase(model);
        CPlcLD2Code* code = model->GetCode();
        // The model is deleted here only after its code has released it; otherwise the code would
        // hold a dangling pointer. The remaining networks are then numbered again to close the
        // gap.
        if (code && code->RemoveNetwork(model)) {
            delete model;
            code->RenumerateNetworks();
        }
    }
    return true;
}

void CLD2Manager::DeleteAllNetworks()
{
    // The group points into a model shown by one of these windows, so it is forgotten along with
    // them.
    m_commonGroup = nullptr;
    CGraphManager::DeleteAllNetworks();
    m_models.clear();
}

CPlcLD2Network* CLD2Manager::GetModelNetwork(CNetworkWnd* network) const
{
    // An unknown or null window gives null, which the callers take as "no model" and check for.
    const auto found = m_models.find(network);
    return found == m_models.end() ? nullptr : found->second;
}

void CLD2Manager::SetModelNetwork(CNetworkWnd* network, CPlcLD2Network* model)
{
    if (network)
        m_models[network] = model;
}

CNetworkWnd* CLD2Manager::FindWindow(const CPlcLD2Network* model) const
{
    for (CNetworkWnd* window : m_networks)
        if (GetModelNetwork(window) == model)
            return window;
    return nullptr;
}

bool CLD2Manager::LoadBody(const std::wstring& text, void* parent)
{
    // Empty text is turned down quietly. Only a text that fails to parse is reported to the
    // document.
    if (text.empty())
        return false;
    // Parsed completely before the first window is made, so a bad text leaves the view as it was.
    std::unique_ptr<CPlcLD2Code> code = ld2::LoadLD2Code(text, m_lastLoadError);
    if (!code) {
        if (m_doc)
            m_doc->ReportParseError(L"Error loading LD2 schema:\n\n" + m_lastLoadError);
        return false;
    }
    for (CPlcLD2Network* model : code->GetNetworks()) {
        if (model->GetType() != FBDOBJ_LDNETWORK)
            continue;
        CNetworkWnd* window = AddNetwork(parent, GRAPHINSERT_END, model->GetNetworkWidth(),
                                         model->GetNetworkHeight(), 0, true);
        if (!window)
            continue;
        SetModelNetwork(window, model);
        LayoutNetwork(window);
    }
    // The windows already point to networks of this code. Moving the unique_ptr moves only the
    // ownership, so those pointers stay good, and from here on m_loadedCode keeps the networks
    // alive.
    m_loadedCode = std::move(code);
    return true;
}

std::unique_ptr<CLD2LayoutHelperImpl> CLD2Manager::CreateLayoutHelper()
{
    const qe::CSize cell = GetGridCellSize();
    // A context set in m_measureDC takes precedence over the general measuring context, so text
    // can be measured for a different output than the usual one.
    qe::CDC* dc = m_measureDC ? m_measureDC : &MeasureContext();
    auto helper = std::make_unique<CLD2LayoutHelperImpl>(dc, GetFont(), cell.cx, cell.cy, m_showComments, m_project,
                                                         m_program);
    if (m_project) {
        // A local map is enough, as the helper copies it.
        const auto icons = CLD2LayoutHelperImpl::IconMapOf(m_project->GetBlockIconMap());
        helper->SetBlockIconMap(&icons);
    }
    return helper;
}

void CLD2Manager::LayoutNetwork(CNetworkWnd* network)
{
    CPlcLD2Network* model = GetModelNetwork(network);
    // Both are needed: the window receives the grid size and the graphics, and the model receives
    // the positions.
    if (!network || !model) {
        ProgramError(kSource, __LINE__, L"layout without network window or model network");
        return;
    }
    {
        std::unique_ptr<CLD2LayoutHelperImpl> helper = CreateLayoutHelper();
        // Has to run before the graphics are built, since blocks and wires take their places from
        // the rows and columns it sets. The rungs begin at kTopRow, and the rows above stay free
        // for the label and the network comment.
        model->CalcPosAndSize(0, ld2::kTopRow, helper.get());
    }
    // The grid gets one column more than the model is wide, and a height that adds kTopRow and one
    // more row: a model 3 rows high needs 3 + kTopRow + 1. The default width and 2 rows are the
    // lower limits.
    network->SetGridSize(std::max(model->GetNetworkWidth() + 1, GetDefaultNetworkSize().cx),
                         std::max(model->GetNetworkHeight() + ld2::kTopRow + 1, 2));
    BuildNetworkGraphics(network, model);
}

// --- graphics ---

bool CLD2Manager::AddGraphic(CNetworkWnd* network, CGraphBlock* block, CPlcLD2Object* model, int flag)
{
    // Takes over the block. If it cannot be created from the model or the network does not accept
    // it, it is deleted here, so a caller must not touch it after a false result.
    block->SetOwner(this);
    if (!block->CreateFromLD2(network->GetGridPane(), model, flag) || !AddBlock(network, block, false)) {
        delete block;
        return false;
    }
    block->SetNetwork(network);
    return true;
}

CGraphBlock* CLD2Manager::AddCommentBlock(CNetworkWnd* network, CPlcLD2Object* object, int width, int kind)
{
    if (!m_showComments || object->GetComment().empty())
        return nullptr;
    (void)kind;
    // The comment goes in the row above its object; for an object in row 0 it stays in row 0. It
    // is linked to the same model as the object's own block, so lookups by model have to tell the
    // two apart by type.
    return CreateComment(network, object->GetColumn(), std::max(0, object->GetRow() - 1), object->GetComment(),
                         width, 1, object);
}

void CLD2Manager::BuildObjectGraphics(CNetworkWnd* network, CPlcLD2Object* object)
{
    if (!network || !object)
        return;
    // Draws one object and, through the groups and call boxes, everything below it in the tree.
    // The positions must have been computed already, since nothing is laid out here.
    switch (object->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_OPERATOR:
    case FBDOBJ_METHOD:
        BuildCallBox(network, static_cast<CPlcLD2ExeObject*>(object));
        break;
    case FBDOBJ_VARIABLE: {
        // The flag is 1 for a variable on an input pin and 0 for one on an output pin or
        // elsewhere.
        CPlcLD2Pin* pin = AsPin(object->GetParent());
        AddGraphic(network, new CLD2GraphVar, object, pin && pin->IsInput() ? 1 : 0);
        break;
    }
    case FBDOBJ_CONST:
        AddGraphic(network, new CLD2GraphConst, object, 0);
        break;
    case FBDOBJ_RETURN:
        AddGraphic(network, new CLD2GraphReturn, object, 0);
        break;
    case FBDOBJ_JUMP:
        AddGraphic(network, new CLD2GraphJump, object, 0);
        break;
    case FBDOBJ_EXPRESSION:
        AddGraphic(network, new CLD2GraphExpression, object, 0);
        break;
    case FBDOBJ_CONTACT:
    case FBDOBJ_COIL: {
        auto* leaf = static_cast<CPlcLD2Leaf*>(object);
        CGraphBlock* block = object->GetType() == FBDOBJ_CONTACT ? static_cast<CGraphBlock*>(new CLD2GraphContact)
                                                                   : new CLD2GraphCoil;
        // The comment follows only when the block was accepted, because AddGraphic deletes a
        // refused one.
        if (AddGraphic(network, block, object, leaf->GetKind()))
            AddCommentBlock(network, object, object->GetWidth(), 2);
        break;
    }
    case FBDOBJ_SERIES:
        for (CPlcLD2Object* operand : static_cast<CPlcLD2Group*>(object)->GetOperands())
            BuildObjectGraphics(network, operand);
        break;
    case FBDOBJ_PARALLEL:
        BuildParallel(network, static_cast<CPlcLD2Or*>(object));
        break;
    // A temporary variable has no block of its own. BuildNetworkGraphics draws it as a vertical
    // wire with a junction.
    default:
        break;
    }
}

void CLD2Manager::BuildParallel(CNetworkWnd* network, CPlcLD2Or* group)
{
    const auto& operands = group->GetOperands();
    for (CPlcLD2Object* operand : operands)
        BuildObjectGraphics(network, operand);
    if (operands.empty())
        return;
    const int x = group->GetColumn(), y = group->GetRow(), n = group->GetWidth();
    // The side bars end at the row in which the last operand starts, not at its bottom row,
    // because the operand's wire runs in its first row.
    const int lastRow = operands.back()->GetRow();
    // At column 0 the power rail that BuildNetworkGraphics draws stands in for the left bar.
    if (x != 0)
        AddWire(network, x, y, x, lastRow);
    AddWire(network, x + n, y, x + n, lastRow);
    // Both junctions link to the group, so selecting either one leads to the parallel as a whole.
    AddJunction(network, x, y, group, 1);
    AddJunction(network, x + n, y, group, 1);
    // A short operand is led on to the right bar. In a group at column 2 with width 4, an operand
    // of width 1 at column 2 ends at 3 and gets a wire from 3 to 6 in its own row.
    for (CPlcLD2Object* operand : operands)
        if (operand->GetColumn() + operand->GetWidth() < x + n)
            AddWire(network, operand->GetColumn() + operand->GetWidth(), operand->GetRow(), x + n, operand->GetRow());
}

void CLD2Manager::BuildCallBox(CNetworkWnd* network, CPlcLD2ExeObject* box)
{
    // The box can stand to the right of the object's own column, as the logic on its inputs is
    // laid out in front of it.
    const int x = box->GetBoxColumn();
    for (CPlcLD2Pin* pin : box->GetInputPins())
        if (CPlcLD2Object* on = pin->GetConnected()) {
            BuildObjectGraphics(network, on);
            // The end column is the last one covered, so the right edge is one further. Logic that
            // ends in column 2 before a box at column 5 gets a wire from 3 to 5; logic that ends
            // in column 4 touches the box and needs none.
            if (on->GetEndColumn() + 1 < x)
                AddWire(network, on->GetEndColumn() + 1, on->GetRow(), x, on->GetRow());
        }
    CPlcLD2Pin* power = box->GetFirstBoolInputPin();
    CPlcLD2Object* parent = box->GetParent();
    // With nothing on the power pin, the line comes straight from the left edge of the parent, for
    // example from the start of the rung.
    if (power && !power->IsConnected() && parent && x > parent->GetColumn())
        AddWire(network, parent->GetColumn(), power->GetPinRow(), x, power->GetPinRow());
    CGraphBlock* block = nullptr;
    switch (box->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
        block = new CLD2GraphFuncBlock;
        break;
    case FBDOBJ_FUNCTION:
        block = new CLD2GraphFunction;
        break;
    case FBDOBJ_METHOD:
        block = new CLD2GraphMethod;
        break;
    // An operator is the one call type left, since BuildObjectGraphics sends just four types here.
    default:
        block = new CLD2GraphOpr;
        break;
    }
    if (AddGraphic(network, block, box, 1) &&
        (box->GetType() == FBDOBJ_FUNCTIONBLOCK || box->GetType() == FBDOBJ_METHOD))
        AddCommentBlock(network, box, box->GetBoxWidth(), 1);
    const auto& outputs = box->GetOutputPins();
    // The right edge of the whole call, which lies beyond the box when objects on the output pins
    // need more room.
    const int end = box->GetColumn() + box->GetWidth();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        CPlcLD2Pin* pin = outputs[i];
        if (CPlcLD2Object* on = pin->GetConnected()) {
            BuildObjectGraphics(network, on);
        } else if (pin->HasOutputLine() && outputs.size() > 1) {
            // With more than one output, an open output line is drawn from the box to the right
            // edge of the call. A line below the first is then joined to the row of the first
            // output pin by a vertical wire. A single output needs none of this, because the
            // rung's own wire goes on from it.
            const int right = x + box->GetBoxWidth();
            if (right < end)
                AddWire(network, right, pin->GetPinRow(), end, pin->GetPinRow());
            if (i != 0)
                AddWire(network, end, pin->GetPinRow(), end, outputs.front()->GetPinRow());
        }
    }
}

void CLD2Manager::BuildNetworkGraphics(CNetworkWnd* network, CPlcLD2Network* model)
{
    if (!network) {
        ProgramError(kSource, __LINE__, L"graphics built without network window");
        return;
    }
    if (!model) {
        ProgramError(kSource, __LINE__, L"graphics built without model network");
        return;
    }
    // The tree under this model may have changed, so a group remembered from an earlier selection
    // is not kept.
    if (m_commonGroup && ld2::NetworkOf(m_commonGroup) == model)
        m_commonGroup = nullptr;
    // Before the clearing, because the selection holds pointers to the very graphics that
    // ClearNetwork takes away.
    DropNetworkFromSelection(network);
    ClearNetwork(network);
    for (CPlcLD2Assignment* a : model->GetAssignments()) {
        const int r = a->GetRow(), x = a->GetColumn(), n = a->GetWidth();
        // The rung's wire runs from s to e. It starts as the full width and is shortened from the
        // left by the input logic and from the right by the leftmost output.
        int s = x, e = x + n;
        if (CPlcLD2Object* root = a->GetInput()) {
            BuildObjectGraphics(network, root);
            s = std::max(s, root->GetEndColumn() + 1);
        }
        int counted = 0;
        CPlcLD2Object* firstOrdinary = nullptr;
        const auto& outputs = a->GetOutputs();
        for (CPlcLD2Object* out : outputs) {
            BuildObjectGraphics(network, out);
            if (out->GetType() == FBDOBJ_TMPVAR) {
                const int t = out->GetColumn();
                // The branch wire reaches down to the lowest rung that reads the temporary
                // variable. With the writer in row 2 and readers in rows 4 and 7 it runs from 2 to
                // 7, and a short piece to its left joins it to the writer's row.
                int lowest = 0;
                for (CPlcLD2Assignment* reader : static_cast<CPlcLD2TmpVar*>(out)->GetConnectedAssignments())
                    lowest = std::max(lowest, reader->GetRow());
                AddWire(network, t, r, t, lowest);
                AddWire(network, t - 1, r, t, r);
                AddJunction(network, t, r, out, 2);
            } else {
                // Temporary variables are left out of this count, so that the bar below spans only
                // real outputs.
                e = std::min(e, out->GetColumn());
                if (!firstOrdinary)
                    firstOrdinary = out;
                ++counted;
            }
        }
        // Several outputs stand under one another, one row each, and are joined at their left
        // edge: three coils from row 4 on get a bar from row 4 to row 6.
        if (counted > 1)
            AddWire(network, firstOrdinary->GetColumn(), firstOrdinary->GetRow(), firstOrdinary->GetColumn(),
                    firstOrdinary->GetRow() + counted - 1);
        // A rung whose first output is a temporary variable already has its wire from the branch
        // drawing above. When input and output touch, s equals e and AddWire draws nothing.
        if (outputs.empty() || outputs.front()->GetType() != FBDOBJ_TMPVAR)
            AddWire(network, s, r, e, r);
    }
    // The power rail joins the rungs that start at column 0.
    int railTop = -1, railBottom = -1;
    // Rungs that continue a branch start further right and must not be tied to the rail.
    for (CPlcLD2Assignment* a : model->GetAssignments())
        if (a->GetColumn() == 0) {
            railTop = railTop < 0 ? a->GetRow() : std::min(railTop, a->GetRow());
            // A height of 0 counts as one row. A rung at row 5 with height 3 carries the rail down
            // to row 7.
            railBottom = std::max(railBottom, a->GetRow() + std::max(1, a->GetHeight()) - 1);
        }
    // A single rung of one row has nothing to join, so no rail is drawn.
    if (railTop >= 0 && railBottom > railTop)
        AddWire(network, 0, railTop, 0, railBottom);
    network->SetLabel(model->GetLabel());
    if (CGraphBlock* label = FindLabelBlock(network))
        label->SetText(model->GetLabel());
    // This comment is linked to the network model itself rather than to an object on a rung.
    if (!model->GetComment().empty())
        CreateComment(network, 2, 0, model->GetComment(), 0, 1, model);
}

CGraphBlock* CLD2Manager::NewBlock(int type)
{
    // Blocks that show a model object need that object to be created from, so they come from
    // BuildObjectGraphics; just the two kinds that do without are made by type.
    return type == GRAPHOBJ_LABEL || type == FBDOBJ_COMMENT ? NewGraphBlock(type) : nullptr;
}

bool CLD2Manager::ValidateNetwork(CNetworkWnd* network)
{
    CConnectionList* wires = GetConnectionList(network);
    if (!wires)
        return false;
    // Only the drawing state is reset. Selected wires keep theirs, so the selection stays visible.
    for (CConnection* wire : *wires)
        if (!wire->IsSelected())
            wire->SetDrawState(CONNSTATE_NORMAL);
    return true;
}

CConnection* CLD2Manager::AddWire(CNetworkWnd* network, int c1, int r1, int c2, int r2)
{
    // Callers may compute two ends that coincide, as happens when objects touch. No wire is made
    // then, and null is not an error.
    if (c1 == c2 && r1 == r2)
        return nullptr;
    auto* wire = new CConnection;
    wire->SetDrawState(CONNSTATE_NORMAL);
    // The wire belongs to this function until the network accepts it, hence the delete on refusal.
    // The segment is added after that, in grid cells and not in pixels.
    if (!AddConnection(network, wire, false)) {
        delete wire;
        return nullptr;
    }
    wire->SetOwner(this);
    wire->SetNetwork(network);
    wire->AddSegment(true, c1, r1, c2, r2);
    return wire;
}

CCrossConnection* CLD2Manager::AddJunction(CNetworkWnd* network, int c, int r, CPlcLD2Object* model, int radius)
{
    auto* junction = new CCrossConnection;
    junction->SetState(1);
    if (!AddCrossConnection(network, junction, false)) {
        delete junction;
        return nullptr;
    }
    junction->SetOwner(this);
    junction->SetNetwork(network);
    // The link is what makes a dot more than decoration: FindLD2Neighbour stops at linked
    // junctions only, and the selection needs the model behind them.
    junction->SetModelLink(model);
    junction->SetDotRadius(radius);
    junction->SetGridPos(c, r);
    return junction;
}

CGraphBlock* CLD2Manager::FindBlockOfModel(CNetworkWnd* network, const CPlcLD2Object* object) const
{
    CGraphBlockList* blocks = GetBlockList(network);
    if (!blocks || !object)
        return nullptr;
    // An object's comment block carries the same model link, so it is skipped; otherwise the
    // result could be the comment in place of the contact or box.
    for (CGraphBlock* block : *blocks)
        if (block->GetModelLink() == object && block->GetType() != FBDOBJ_COMMENT)
            return block;
    return nullptr;
}

CGraphObj* CLD2Manager::FindObjectByRef(CNetworkWnd* network, const std::wstring& reference)
{
    CGraphBlockList* blocks = GetBlockList(network);
    if (!blocks || reference.empty())
        return nullptr;
    // Compares the model's ID as text, so a reference must be written exactly as the ID is.
    // Comments are skipped for the same reason as in FindBlockOfModel.
    for (CGraphBlock* block : *blocks)
        if (block->GetType() != FBDOBJ_COMMENT)
            if (CPlcLD2Object* model = LD2ModelOf(block); model && model->GetID() == reference)
                return block;
    return nullptr;
}

CGraphBlock* CLD2Manager::FindBlockByNumber(CNetworkWnd* network, int number) const
{
    CGraphBlockList* blocks = GetBlockList(network);
    if (!blocks)
        return nullptr;
    // Here the ID is compared as a decimal number. The label and blocks linked to the network
    // itself are passed over, as they stand for no object on a rung.
    for (CGraphBlock* block : *blocks)
        if (block->GetType() != GRAPHOBJ_LABEL)
            if (CPlcLD2Object* model = LD2ModelOf(block);
                model && model->GetType() != FBDOBJ_LDNETWORK && std::wcstol(model->GetID().c_str(), nullptr, 10) == number)
                return block;
    return nullptr;
}

// --- tree rules ---

// The target leaves its place in the parent for the new group, which then takes it back beside the object
// (before it for position 0, after it otherwise). The group is deleted when the target cannot be taken out.
bool CLD2Manager::WrapInGroup(CPlcLD2Object* parent, CPlcLD2Object* target, CPlcLD2Group* group,
                              CPlcLD2Object* object, int position)
{
    // The placeholder keeps the target's place, including its index among several operands, while
    // the target moves into the group. Filling the group first would leave the target with two
    // parents. After a false result the object still belongs to the caller.
    auto* placeholder = new CPlcLD2And;
    if (!ReplaceChild(parent, target, placeholder)) {
        delete placeholder;
        delete group;
        return false;
    }
    group->AddOperand(position == 0 ? object : target);
    group->AddOperand(position == 0 ? target : object);
    ReplaceChild(parent, placeholder, group);
    delete placeholder;
    return true;
}

// Swaps a child in whichever holder it has: a pin, an assignment's input or a group. The old child
// is not deleted and belongs to the caller afterwards. An assignment's outputs are not handled, so
// a coil cannot be swapped this way.
bool CLD2Manager::ReplaceChild(CPlcLD2Object* parent, CPlcLD2Object* old, CPlcLD2Object* replacement)
{
    if (!parent || !old || !replacement)
        return false;
    if (CPlcLD2Pin* pin = AsPin(parent)) {
        if (pin->GetConnected() != old)
            return false;
        pin->DisconnectObj();
        return pin->Connect(replacement);
    }
    if (CPlcLD2Assignment* a = AsAssignment(parent)) {
        if (a->GetInput() != old)
            return false;
        a->SetInput(replacement);
        return true;
    }
    if (CPlcLD2Group* group = AsGroup(parent)) {
        // The index is taken before the removal, so the replacement lands in the same place: for b
        // in a, b, c it is 1, the removal leaves a, c, and inserting at 1 gives a, new, c.
        const int at = group->IndexOf(old);
        if (at < 0)
            return false;
        group->RemoveOperand(old);
        return group->AddOperand(replacement, at);
    }
    return false;
}

// Puts the object before the target for position 0 and after it otherwise. An assignment or pin is
// first translated into a neighbour in the tree, and the end of the function then joins that
// neighbour's series or makes a new one. On false the object has not been taken and the caller
// must delete it.
bool CLD2Manager::AttachInSeries(CPlcLD2Network* network, CPlcLD2Object* target, int position, CPlcLD2Object* object)
{
    if (!target || !object)
        return false;
    const int type = target->GetType();
    // A series is not accepted as a target; callers name one of its operands instead.
    if (type != FBDOBJ_CONTACT && type != FBDOBJ_ASSIGNMENT && !ld2::IsCallType(type) && type != FBDOBJ_PIN &&
        type != FBDOBJ_PARALLEL)
        return false;
    if (CPlcLD2Assignment* a = AsAssignment(target)) {
        // On an empty rung the object becomes the whole input. Otherwise it goes behind the last
        // element, whatever position was asked for.
        if (!a->GetInput()) {
            a->SetInput(object);
            return true;
        }
        target = a->GetInput();
        if (target->GetType() == FBDOBJ_SERIES) {
            const auto& operands = static_cast<CPlcLD2Group*>(target)->GetOperands();
            if (operands.empty())
                return static_cast<CPlcLD2Group*>(target)->AddOperand(object);
            target = operands.back();
        }
        position = 1;
    } else if (CPlcLD2Pin* pin = AsPin(target)) {
        // Position 1 on a pin means behind the box that owns the pin; any other position means the
        // logic that feeds the pin.
        if (position == 1) {
            target = pin->GetOwnerBox();
            if (!target)
                return false;
        } else {
            // Contacts carry a Boolean state, so they can feed only a Boolean input.
            if (!pin->IsInput() || !pin->IsBool())
                return false;
            if (!pin->IsConnected())
                return pin->Connect(object);
            CPlcLD2Object* on = pin->GetConnected();
            if (on->GetType() == FBDOBJ_SERIES) {
                const auto& operands = static_cast<CPlcLD2Group*>(on)->GetOperands();
                if (operands.empty())
                    return static_cast<CPlcLD2Group*>(on)->AddOperand(object);
                target = operands.back();
            } else if (IsValueType(on->GetType())) {
                // A variable, constant or expression on the pin is a value and not ladder logic,
                // so nothing can be put in series with it.
                return false;
            } else {
                target = on;
            }
            position = 1;
        }
    }
    CPlcLD2Object* parent = target->GetParent();
    if (!parent)
        return false;
    if (parent->GetType() == FBDOBJ_SERIES) {
        auto* group = static_cast<CPlcLD2Group*>(parent);
        const int at = group->IndexOf(target);
        if (at < 0) {
            ProgramError(kSource, 888, L"target missing from its series");
            return false;
        }
        // For a in the series a, b the index is 0: position 0 inserts at 0 and gives new, a, b,
        // while position 1 inserts at 1 and gives a, new, b.
        return group->AddOperand(object, position == 0 ? at : at + 1);
    }
    // Outside a series the target and the object get one of their own, which takes the target's
    // place. In a parallel just the one branch becomes a series, and the others are untouched.
    if (parent->GetType() == FBDOBJ_PARALLEL || AsAssignment(parent) || AsPin(parent)) {
        IdSource ids(*this, network);
        return WrapInGroup(parent, target, ids.Give(new CPlcLD2And), object, position);
    }
    return false;
}

CPlcLD2Object* CLD2Manager::NewSeriesContact(CPlcLD2Network* network, CPlcLD2Object* target, int position,
                                             const wchar_t* name)
{
    if (!network)
        return nullptr;
    // Without a target the contact goes to the end of the first rung, because an assignment as
    // target means "append".
    if (!target)
        target = ld2::FindAssignment(network, nullptr);
    IdSource ids(*this, network);
    auto* contact = ids.Give(new CPlcLD2Contact(name && *name ? name : L"?", 0));
    // The ID is used up even when the attaching fails. That leaves a gap in the numbers but no
    // duplicate.
    if (!AttachInSeries(network, target, position, contact)) {
        delete contact;
        return nullptr;
    }
    return contact;
}

CPlcLD2Object* CLD2Manager::NewParallelContact(CPlcLD2Network* network, CPlcLD2Object* target, int position)
{
    // A contact or a whole series can be bridged. The series case puts the new contact around all
    // its operands at once.
    if (!network || !target || (target->GetType() != FBDOBJ_CONTACT && target->GetType() != FBDOBJ_SERIES))
        return nullptr;
    CPlcLD2Object* parent = target->GetParent();
    if (!parent)
        return nullptr;
    IdSource ids(*this, network);
    auto* contact = ids.Give(new CPlcLD2Contact(L"?", 0));
    // The target is already one branch of a parallel, so the contact becomes a further branch
    // beside it and no parallel is nested in another.
    if (parent->GetType() == FBDOBJ_PARALLEL) {
        auto* group = static_cast<CPlcLD2Group*>(parent);
        const int at = group->IndexOf(target);
        if (at < 0) {
            ProgramError(kSource, 941, L"target missing from its parallel group");
            delete contact;
            return nullptr;
        }
        group->AddOperand(contact, position == 0 ? at : at + 1);
        return contact;
    }
    if (!AsPin(parent) && !AsAssignment(parent) && parent->GetType() != FBDOBJ_SERIES) {
        delete contact;
        return nullptr;
    }
    // On failure WrapInGroup has already deleted the new group, so only the contact is left to
    // delete here.
    if (!WrapInGroup(parent, target, ids.Give(new CPlcLD2Or), contact, position)) {
        delete contact;
        return nullptr;
    }
    return contact;
}

CPlcLD2Object* CLD2Manager::NewCoil(CPlcLD2Network* network, CPlcLD2Assignment* assignment, const wchar_t* name)
{
    if (!network || !assignment)
        return nullptr;
    IdSource ids(*this, network);
    auto* coil = ids.Give(new CPlcLD2Coil(name && *name ? name : L"?", 0));
    // The assignment owns the coil once it accepts it. NewReturn and NewJump follow the same
    // pattern: build, number, offer, and delete on refusal.
    if (!assignment->AddOutput(coil)) {
        delete coil;
        return nullptr;
    }
    return coil;
}

CPlcLD2Object* CLD2Manager::NewReturn(CPlcLD2Network* network, CPlcLD2Assignment* assignment)
{
    if (!network || !assignment)
        return nullptr;
    IdSource ids(*this, network);
    auto* ret = ids.Give(new CPlcLD2Return);
    if (!assignment->AddOutput(ret)) {
        delete ret;
        return nullptr;
    }
    return ret;
}

CPlcLD2Object* CLD2Manager::NewJump(CPlcLD2Network* network, CPlcLD2Assignment* assignment)
{
    if (!network || !assignment)
        return nullptr;
    IdSource ids(*this, network);
    auto* jump = ids.Give(new CPlcLD2Jump(L"?"));
    if (!assignment->AddOutput(jump)) {
        delete jump;
        return nullptr;
    }
    return jump;
}

CPlcLD2Object* CLD2Manager::NewBlockPlaced(CPlcLD2Network* network, CPlcLD2ExeObject* block, CPlcLD2Object* target,
                                           int position, bool fill)
{
    if (!network || !block)
        return nullptr;
    IdSource ids(*this, network);
    // The block is numbered before it is attached, while pins take their names as IDs. Pins
    // therefore use up no numbers, and RenumberIDs can leave them alone when a box is pasted.
    ids.Give(block);
    for (CPlcLD2Pin* pin : block->GetInputPins())
        pin->SetID(pin->GetPinName());
    for (CPlcLD2Pin* pin : block->GetOutputPins())
        pin->SetID(pin->GetPinName());
    if (!target)
        target = ld2::FindAssignment(network, nullptr);
    // The block was handed over by the caller, so a refused one is deleted here and the New
    // functions for boxes can simply return the result.
    if (!AttachBlock(network, block, target, position)) {
        delete block;
        return nullptr;
    }
    // Only after the attaching, which may have moved logic onto the power pin or left it open.
    // Filling skips connected pins, so it must see the final state.
    if (fill)
        FillBlockPins(network, block);
    return block;
}

CPlcLD2Object* CLD2Manager::NewFunctionBlock(CPlcLD2Network* network, CPlcLD2Object* target, int position,
                                             CPlcProgram* blockType, const std::wstring& instance)
{
    if (!blockType)
        return nullptr;
    // The pins come from the type's input, output and in-out lists. They are left open, unlike
    // those of functions and operators, which NewBlockPlaced fills.
    auto* block = new CPlcLD2FunctionBlock(blockType->GetName(), instance, &blockType->GetVarList(PLCVARLIST_INPUT),
                                           &blockType->GetVarList(PLCVARLIST_OUTPUT),
                                           &blockType->GetVarList(PLCVARLIST_INOUT), false);
    return NewBlockPlaced(network, block, target, position, false);
}

CPlcLD2Object* CLD2Manager::NewFunction(CPlcLD2Network* network, CPlcLD2Object* target, int position,
                                        CPlcProgram* function)
{
    if (!function)
        return nullptr;
    return NewBlockPlaced(network, new CPlcLD2Function(function, false), target, position, true);
}

CPlcLD2Object* CLD2Manager::NewOperator(CPlcLD2Network* network, CPlcLD2Object* target, int position,
                                        CPlcOperator* op)
{
    if (!op)
        return nullptr;
    const int code = op->GetOperatorCode();
    // The four logic operators count as Boolean whatever their declared result type is. That
    // matters for the placing, since AttachBlock turns down a box without a Boolean input.
    const bool isBool = op->GetResultType() == TYVAR_BOOL || code == OPT_AND || code == OPT_OR || code == OPT_XOR ||
                        code == OPT_NOT;
    // An operator that declares no inputs still gets one.
    auto* block = new CPlcLD2Operator(op->GetName(), std::max(1, op->GetInputCount()), isBool, false);
    return NewBlockPlaced(network, block, target, position, true);
}

CPlcLD2Object* CLD2Manager::NewMethod(CPlcLD2Network* network, CPlcLD2Object* target, int position,
                                      CPlcObject* method, const std::wstring& callName)
{
    // A method with a body is a program and can describe its own pins. A prototype has none to
    // offer in that form, so its box is put together below; another kind of object gives null.
    if (auto* program = dynamic_cast<CPlcProgram*>(method))
        return NewBlockPlaced(network, new CPlcLD2Method(program, callName, false), target, position, false);
    auto* prototype = dynamic_cast<CPlcMethodPrototype*>(method);
    if (!prototype)
        return nullptr;
    // An interface's method: its inputs, then its result as the output line.
    auto* box = new CPlcLD2Method;
    box->SetTypeName(prototype->GetName());
    box->SetInstanceName(callName);
    // The type class is asked only of a real variable, because the cast to CPlcVar would not hold
    // for another kind of object. Such an input becomes a non-Boolean pin.
    for (CPlcObject* input : prototype->GetInputVars())
        box->AddPin(input->GetName(), LD2PinDirection::Input,
                    input->GetObjType() == PLCOBJ_VAR &&
                        static_cast<CPlcVar*>(input)->GetType().GetTypeClass() == TYVAR_BOOL);
    if (prototype->GetResultVar())
        box->AddPin(L"", LD2PinDirection::Output, prototype->GetReturnType().GetTypeClass() == TYVAR_BOOL, 0)
            ->SetOutputLine(true);
    return NewBlockPlaced(network, box, target, position, false);
}

// Puts a box into the power flow. Logic in front of the box does not stay beside it in a series
// but moves onto its first Boolean input, so the box ends up as the first operand of whatever
// remains. On false the box has not been taken.
bool CLD2Manager::AttachBlock(CPlcLD2Network* network, CPlcLD2ExeObject* block, CPlcLD2Object* target, int position)
{
    if (!block || !target)
        return false;
    const int type = target->GetType();
    if (type != FBDOBJ_CONTACT && !ld2::IsCallType(type) && type != FBDOBJ_PARALLEL && type != FBDOBJ_PIN &&
        type != FBDOBJ_ASSIGNMENT)
        return false;
    // Without a Boolean input there is no pin for the logic in front to feed, so such a box cannot
    // be placed.
    CPlcLD2Pin* power = block->GetFirstBoolInputPin();
    if (!power)
        return false;
    if (CPlcLD2Assignment* a = AsAssignment(target)) {
        // On an empty rung the box becomes the input as it is. Otherwise it goes behind the
        // present root.
        if (!a->GetInput()) {
            a->SetInput(block);
            return true;
        }
        target = a->GetInput();
        position = 1;
        if (target->GetType() == FBDOBJ_SERIES) {
            // The block goes last in the root series: everything in front of it feeds its power input.
            auto* series = static_cast<CPlcLD2Group*>(target);
            if (series->GetOperands().empty())
                return false;
            target = series->GetOperands().back();
        }
    }
    if (CPlcLD2Pin* pin = AsPin(target)) {
        if (position == 1) {
            target = pin->GetOwnerBox();
            if (!target)
                return false;
        } else {
            if (!pin->IsInput() || !pin->IsBool())
                return false;
            // The box goes between the pin and its logic: if contact A fed the pin, A now feeds
            // the box and the box feeds the pin. What the power input held before is deleted to
            // make room; delete accepts null when it was open.
            if (CPlcLD2Object* held = pin->DisconnectObj()) {
                delete power->DisconnectObj();
                power->Connect(held);
            }
            return pin->Connect(block);
        }
    }
    CPlcLD2Object* parent = target->GetParent();
    if (!parent)
        return false;
    if (parent->GetType() == FBDOBJ_SERIES) {
        // Only a series that hangs directly on a rung or a pin can be split. Inside a parallel the
        // box is refused.
        CPlcLD2Object* grand = parent->GetParent();
        if (!AsAssignment(grand) && !AsPin(grand))
            return false;
        auto* group = static_cast<CPlcLD2Group*>(parent);
        const int at = group->IndexOf(target);
        if (at < 0) {
            ProgramError(kSource, 1102, L"target missing from its series");
            return false;
        }
        // Counts the operands that move in front of the box. For a, b, c with target b and
        // position 1 the count is 2: a and b go into a new series on the power pin, and the old
        // series becomes box, c.
        const int count = position == 0 ? at : at + 1;
        // A copy, because RemoveOperand changes the list being walked.
        std::vector<CPlcLD2Object*> prefix(group->GetOperands().begin(), group->GetOperands().begin() + count);
        for (CPlcLD2Object* o : prefix)
            group->RemoveOperand(o);
        CPlcLD2Object* logic = nullptr;
        // A single operand feeds the pin directly; a series of one would be a needless level in
        // the tree. With none in front, the power pin keeps what it has.
        if (prefix.size() == 1) {
            logic = prefix.front();
        } else if (prefix.size() > 1) {
            IdSource ids(*this, network);
            auto* series = ids.Give(new CPlcLD2And);
            for (CPlcLD2Object* o : prefix)
                series->AddOperand(o);
            logic = series;
        }
        if (logic) {
            delete power->DisconnectObj();
            power->Connect(logic);
        }
        // Everything moved in front of the box, so the series is empty and the box takes its place
        // on the rung or pin.
        if (group->GetOperands().empty()) {
            ReplaceChild(grand, group, block);
            delete group;
        } else {
            group->AddOperand(block, 0);
        }
        return true;
    }
    if (AsAssignment(parent) || AsPin(parent)) {
        // Behind a lone target: the target moves onto the power input and the box takes its place.
        // The placeholder holds that place in between, so that the target is never under two
        // parents.
        if (position == 1) {
            delete power->DisconnectObj();
            auto* placeholder = new CPlcLD2And;
            ReplaceChild(parent, target, placeholder);
            power->Connect(target);
            ReplaceChild(parent, placeholder, block);
            delete placeholder;
            return true;
        }
        if (target->GetType() == FBDOBJ_SERIES) {
            ProgramError(kSource, 1184, L"a series before a series");
            return false;
        }
        IdSource ids(*this, network);
        // In front of a lone target: the two form a series, box first, which replaces the target.
        auto* series = ids.Give(new CPlcLD2And);
        auto* placeholder = new CPlcLD2And;
        ReplaceChild(parent, target, placeholder);
        series->AddOperand(block);
        series->AddOperand(target);
        ReplaceChild(parent, placeholder, series);
        delete placeholder;
        return true;
    }
    return false;
}

void CLD2Manager::FillBlockPins(CPlcLD2Network* network, CPlcLD2ExeObject* block)
{
    if (!network || !block)
        return;
    IdSource ids(*this, network);
    CPlcLD2Pin* power = block->GetFirstBoolInputPin();
    for (CPlcLD2Pin* pin : block->GetInputPins()) {
        // The power pin and EN stay open for the logic of the rung, and connected pins keep what
        // they have.
        if (pin == power || pin->IsConnected() || pin->GetPinName() == L"EN")
            continue;
        // A Boolean input gets a contact, so more logic can be attached to it later;
        // AttachInSeries refuses to extend a variable.
        if (pin->IsBool())
            pin->Connect(ids.Give(new CPlcLD2Contact(L"?", 0)));
        else
            pin->Connect(ids.Give(new CPlcLD2Variable(L"?")));
    }
    // An output line carries the power flow onward and takes no variable, and ENO is left open
    // like EN. The other free outputs get a variable named "?" for the user to fill in.
    for (CPlcLD2Pin* pin : block->GetOutputPins())
        if (!pin->HasOutputLine() && !pin->IsConnected() && pin->GetPinName() != L"ENO")
            pin->Connect(ids.Give(new CPlcLD2Variable(L"?")));
}

CPlcLD2Object* CLD2Manager::NewConstant(CPlcLD2Network* network, CPlcLD2Pin* pin)
{
    if (!network || !pin || !pin->IsInput() || pin->IsConnected())
        return nullptr;
    IdSource ids(*this, network);
    // The default has to suit the pin: FALSE for a Boolean input and 0 for the rest.
    auto* constant = ids.Give(new CPlcLD2Constant(pin->IsBool() ? L"FALSE" : L"0"));
    if (!pin->Connect(constant)) {
        delete constant;
        return nullptr;
    }
    return constant;
}

CPlcLD2Object* CLD2Manager::NewVariable(CPlcLD2Network* network, CPlcLD2Pin* pin, const wchar_t* name)
{
    if (!network || !pin)
        return nullptr;
    // A variable already on the pin is renamed and keeps its ID. Other content, or a missing or
    // empty name, gives null and leaves the pin unchanged.
    if (CPlcLD2Object* held = pin->GetConnected()) {
        if (held->GetType() != FBDOBJ_VARIABLE || !name || !*name)
            return nullptr;
        static_cast<CPlcLD2Variable*>(held)->SetName2(name);
        return held;
    }
    IdSource ids(*this, network);
    auto* variable = ids.Give(new CPlcLD2Variable(name && *name ? name : L"?"));
    if (!pin->Connect(variable)) {
        delete variable;
        return nullptr;
    }
    return variable;
}

CPlcLD2Object* CLD2Manager::NewExpression(CPlcLD2Network* network, CPlcLD2Pin* pin)
{
    // An expression is a value to be read, so output pins are refused, and an occupied pin is not
    // overwritten.
    if (!network || !pin || !pin->IsInput() || pin->IsConnected())
        return nullptr;
    IdSource ids(*this, network);
    auto* expression = ids.Give(new CPlcLD2Expression(L"?"));
    if (!pin->Connect(expression)) {
        delete expression;
        return nullptr;
    }
    return expression;
}

// Splits a rung behind the target and adds a new rung there with a contact and a coil. The branch
// point is a temporary variable: the part in front writes it, and the rungs behind read it through
// their branch source. Returns the new contact.
CPlcLD2Object* CLD2Manager::NewBranch(CPlcLD2Network* network, CPlcLD2Assignment* assignment, CPlcLD2Object* target)
{
    if (!network || !assignment)
        return nullptr;
    IdSource ids(*this, network);
    CPlcLD2TmpVar* temporary = nullptr;
    // Branching behind the whole input, or below behind its last operand, is the same as branching
    // at the end of the rung. Nothing needs to be cut then, which a null target stands for.
    if (target == assignment->GetInput())
        target = nullptr;
    if (target) {
        CPlcLD2Object* parent = target->GetParent();
        CPlcLD2Group* series = parent && parent->GetType() == FBDOBJ_SERIES ? static_cast<CPlcLD2Group*>(parent)
                                                                             : nullptr;
        if (series && series == assignment->GetInput() && series->GetOperands().back() == target)
            target = nullptr;
        else if (!(series && (series == assignment->GetInput() || AsPin(series->GetParent()))) && !AsPin(parent))
            return nullptr;
    }
    if (target) {
        CPlcLD2Object* parent = target->GetParent();
        CPlcLD2Object* prefix = nullptr;
        // The logic on a pin is cut off as a whole. The box stays in the old root, which becomes
        // the input of the continuing rung further down.
        if (CPlcLD2Pin* pin = AsPin(parent)) {
            prefix = pin->DisconnectObj();
        } else {
            auto* series = static_cast<CPlcLD2Group*>(parent);
            const int at = series->IndexOf(target);
            if (at < 0) {
                ProgramError(kSource, 1413, L"target missing from its series");
                return nullptr;
            }
            // For a series a, b, c with target b the index is 1: a and b move to a new series, c
            // stays behind, and the old series collapses to c. With target a the index is 0, and a
            // alone becomes the prefix.
            if (at == 0) {
                series->RemoveOperand(target);
                prefix = target;
            } else {
                auto* group = ids.Give(new CPlcLD2And);
                std::vector<CPlcLD2Object*> moved(series->GetOperands().begin(), series->GetOperands().begin() + at + 1);
                for (CPlcLD2Object* o : moved) {
                    series->RemoveOperand(o);
                    group->AddOperand(o);
                }
                prefix = group;
            }
            CPlcLD2Object* holder = series->GetParent();
            // A series of one is replaced by its operand. The operand is taken out before the
            // series is deleted, or it would go with it.
            if (series->GetOperands().size() == 1) {
                CPlcLD2Object* only = series->GetOperands().front();
                series->RemoveOperand(only);
                auto* placeholder = new CPlcLD2And;
                ReplaceChild(holder, series, placeholder);
                delete series;
                ReplaceChild(holder, placeholder, only);
                delete placeholder;
            } else if (series->GetOperands().empty()) {
                if (CPlcLD2Assignment* a = AsAssignment(holder); a && a->GetInput() == series)
                    delete a->SetInput(nullptr);
                else if (CPlcLD2Pin* pin = AsPin(holder))
                    delete pin->DisconnectObj();
            }
        }
        // The old root goes on behind the branch point; the prefix stays in front of it.
        CPlcLD2Object* rest = assignment->SetInput(nullptr);
        if (rest == prefix)
            rest = nullptr;
        assignment->SetInput(prefix);
        temporary = ids.Give(new CPlcLD2TmpVar);
        temporary->SetFlag(1);
        auto* continuation = ids.Give(new CPlcLD2Assignment);
        // The two rungs are tied by ID and not by pointer, so the temporary variable must have its
        // number before this line.
        continuation->SetBranchSource(temporary->GetID());
        // A copy, since moving an output changes the list. All outputs go to the continuing rung,
        // and the temporary variable takes their place on the old one.
        std::vector<CPlcLD2Object*> outputs(assignment->GetOutputs().begin(), assignment->GetOutputs().end());
        for (CPlcLD2Object* out : outputs) {
            assignment->RemoveOutput(out);
            continuation->AddOutput(out);
        }
        assignment->AddOutput(temporary);
        if (rest)
            continuation->SetInput(rest);
        network->AddAssignment(continuation);
    } else {
        // One temporary variable can feed several branches, so an existing one is used again and
        // the new rung just becomes another reader.
        for (CPlcLD2Object* out : assignment->GetOutputs())
            if (out->GetType() == FBDOBJ_TMPVAR) {
                temporary = static_cast<CPlcLD2TmpVar*>(out);
                break;
            }
        if (!temporary) {
            temporary = ids.Give(new CPlcLD2TmpVar);
            temporary->SetFlag(1);
            assignment->AddOutput(temporary);
        }
    }
    auto* branch = ids.Give(new CPlcLD2Assignment);
    branch->SetBranchSource(temporary->GetID());
    auto* contact = ids.Give(new CPlcLD2Contact(L"?", 0));
    // The new rung starts out complete, with a contact and a coil both named "?" to be filled in.
    branch->SetInput(contact);
    branch->AddOutput(ids.Give(new CPlcLD2Coil(L"?", 0)));
    network->AddAssignment(branch);
    return contact;
}

// --- deleting ---

bool CLD2Manager::CanDetach(const CPlcLD2Object* object)
{
    if (!object || !IsKnownType(object->GetType()))
        return false;
    const CPlcLD2Object* parent = object->GetParent();
    if (!parent)
        return false;
    const int p = parent->GetType();
    // The parent must be a holder that DetachObject knows how to take a child from.
    return p == FBDOBJ_SERIES || p == FBDOBJ_PARALLEL || p == FBDOBJ_ASSIGNMENT || p == FBDOBJ_PIN;
}

// Removes an object, deletes it and tidies up what is left: a group with one operand collapses, an
// empty group goes too, and an emptied branch rung is removed. The object must not be used after
// true.
bool CLD2Manager::DetachObject(CPlcLD2Object* object)
{
    if (!CanDetach(object))
        return false;
    CPlcLD2Network* network = ld2::NetworkOf(object);
    CPlcLD2Object* parent = object->GetParent();
    CPlcLD2Object* kept = nullptr;
    // Logic that feeds the power input of a box is taken off first, as it would otherwise be
    // deleted with it. Plain values on that pin are left to go with the box.
    if (ld2::IsCallType(object->GetType()))
        if (CPlcLD2Pin* power = static_cast<CPlcLD2ExeObject*>(object)->GetFirstBoolInputPin())
            if (power->GetConnected() && !IsValueType(power->GetConnected()->GetType()))
                kept = power->DisconnectObj();
    if (CPlcLD2Group* group = AsGroup(parent)) {
        const bool series = group->GetType() == FBDOBJ_SERIES;
        // The logic takes the box's place in the series: box, b with a on the power pin becomes a,
        // b. It is inserted at the box's index before the box is removed, while that index still
        // holds.
        if (series && kept) {
            group->AddOperand(kept, group->IndexOf(object));
            kept = nullptr;
        }
        group->RemoveOperand(object);
        delete object;
        // The last operand moves up into the group's place. It leaves the group before the delete,
        // which would otherwise take it along.
        if (group->GetOperands().size() == 1) {
            CPlcLD2Object* only = group->GetOperands().front();
            CPlcLD2Object* holder = group->GetParent();
            auto* placeholder = new CPlcLD2And;
            if (ReplaceChild(holder, group, placeholder)) {
                group->RemoveOperand(only);
                delete group;
                ReplaceChild(holder, placeholder, only);
            }
            delete placeholder;
        } else if (group->GetOperands().empty()) {
            // An empty group is detached in the same way, so the tidying can climb several levels.
            DetachObject(group);
        }
    } else if (CPlcLD2Assignment* a = AsAssignment(parent)) {
        if (a->GetInput() == object) {
            a->SetInput(kept);
            kept = nullptr;
            delete object;
        } else {
            a->RemoveOutput(object);
            delete object;
        }
        // Only a rung that continues a branch disappears when it is empty; an ordinary rung stays.
        // The temporary variable is looked up first, because the link to it is lost with the rung.
        if (!a->GetBranchSource().empty() && a->IsEmpty() && network) {
            CPlcLD2TmpVar* temporary = a->FindTmpVar();
            if (network->DeleteBranchedAssignment(a) && temporary)
                MergeBranch(network, temporary);
        }
    } else if (CPlcLD2Pin* pin = AsPin(parent)) {
        pin->DisconnectObj();
        delete object;
        if (kept) {
            pin->Connect(kept);
            kept = nullptr;
        }
    }
    delete kept;
    return true;
}

// Follows the power flow back to where it enters: the first operand of a series, then the logic on
// the power pin of a box, and so on. The result is the first element, an empty series, or an open
// power pin, to which MergeBranch can connect directly. Null gives null.
CPlcLD2Object* CLD2Manager::FindInputEnd(CPlcLD2Object* root) const
{
    CPlcLD2Object* o = root;
    while (o) {
        if (o->GetType() == FBDOBJ_SERIES) {
            const auto& operands = static_cast<CPlcLD2Group*>(o)->GetOperands();
            if (operands.empty())
                return o;
            o = operands.front();
        } else if (ld2::IsCallType(o->GetType())) {
            CPlcLD2Pin* power = static_cast<CPlcLD2ExeObject*>(o)->GetFirstBoolInputPin();
            if (!power || !power->IsConnected())
                return power ? static_cast<CPlcLD2Object*>(power) : o;
            o = power->GetConnected();
        } else {
            return o;
        }
    }
    return root;
}

// Undoes a split that no longer branches: when the temporary variable is the writer's only output
// and has one reader, the reader's logic and outputs move back to the writer. Otherwise it returns
// false and changes nothing.
bool CLD2Manager::MergeBranch(CPlcLD2Network* network, CPlcLD2TmpVar* temporary)
{
    if (!network || !temporary)
        return false;
    CPlcLD2Assignment* writer = AsAssignment(temporary->GetParent());
    if (!writer || writer->GetOutputs().size() != 1)
        return false;
    const std::vector<CPlcLD2Assignment*> readers = temporary->GetConnectedAssignments();
    if (readers.size() != 1)
        return false;
    CPlcLD2Assignment* reader = readers.front();
    IdSource ids(*this, network);
    // A reader without logic of its own adds only its outputs, and the writer's input stays as it
    // is.
    if (reader->GetInput()) {
        CPlcLD2Object* w = writer->SetInput(nullptr);
        CPlcLD2Object* r = reader->SetInput(nullptr);
        CPlcLD2Object* root = r;
        if (w) {
            CPlcLD2Object* end = FindInputEnd(r);
            // The reader's logic is one plain element, so the writer's logic is set in front of it
            // in a new series.
            if (end == r && r->GetType() != FBDOBJ_SERIES) {
                auto* series = ids.Give(new CPlcLD2And);
                series->AddOperand(w);
                series->AddOperand(r);
                root = series;
            } else if (end->GetType() == FBDOBJ_SERIES) {
                static_cast<CPlcLD2Group*>(end)->AddOperand(w, 0);
            } else if (CPlcLD2Pin* pin = AsPin(end)) {
                // The flow enters through an open power pin, so the writer's logic is connected
                // there, which restores what a split at a pin had cut.
                pin->Connect(w);
            } else if (CPlcLD2Object* parent = end->GetParent(); parent && parent->GetType() == FBDOBJ_SERIES) {
                // The entry is the first operand of a series. For x, y in the reader and w in the
                // writer the result is w, x, y.
                static_cast<CPlcLD2Group*>(parent)->AddOperand(w, 0);
            } else if (CPlcLD2Pin* holder = AsPin(parent)) {
                auto* series = ids.Give(new CPlcLD2And);
                holder->DisconnectObj();
                series->AddOperand(w);
                series->AddOperand(end);
                holder->Connect(series);
            } else {
                delete w;
            }
        }
        writer->SetInput(root);
    }
    std::vector<CPlcLD2Object*> outputs(reader->GetOutputs().begin(), reader->GetOutputs().end());
    for (CPlcLD2Object* out : outputs) {
        // The outputs leave the reader before it is deleted, so they go on living under the
        // writer.
        reader->RemoveOutput(out);
        writer->AddOutput(out);
    }
    // Last of all, since the temporary variable was needed to find both rungs.
    writer->RemoveOutput(temporary);
    delete temporary;
    if (network->RemoveAssignment(reader))
        delete reader;
    return true;
}

// --- selection ---

bool CLD2Manager::AreCompatible(CGraphObj* a, CGraphObj* b) const
{
    const int ta = a->GetType(), tb = b->GetType();
    // A selection of several objects holds either contacts or outputs, not both. Anything else,
    // such as a call box, can be selected only alone.
    return (ta == FBDOBJ_CONTACT && tb == FBDOBJ_CONTACT) || (ld2::IsOutputType(ta) && ld2::IsOutputType(tb));
}

CPlcLD2Object* CLD2Manager::FindCommonGroup(CPlcLD2Object* a, CPlcLD2Object* b) const
{
    // The nearest group above `a` that also holds `b`, with no call box on either path up to it.
    for (CPlcLD2Object* g = a ? a->GetParent() : nullptr; g; g = g->GetParent()) {
        // Reaching a pin, a box or the assignment means that no group on this level holds both
        // objects.
        if (ld2::IsCallType(g->GetType()) || g->GetType() == FBDOBJ_PIN || AsAssignment(g))
            return nullptr;
        if (!IsGroup(g) || !IsAncestor(g, b))
            continue;
        for (CPlcLD2Object* o = b->GetParent(); o && o != g; o = o->GetParent())
            if (ld2::IsCallType(o->GetType()) || o->GetType() == FBDOBJ_PIN)
                return nullptr;
        return g;
    }
    return nullptr;
}

// An object also counts as selected when something inside it is. A parallel with one selected
// contact is therefore treated as a whole when the common group is deleted or copied.
bool CLD2Manager::IsSelectedModel(CPlcLD2Object* object) const
{
    if (!object)
        return false;
    for (CGraphObj* selected : m_selection) {
        CPlcLD2Object* model = LD2ModelOf(selected);
        if (model && (model == object || IsAncestor(object, model)))
            return true;
    }
    return false;
}

bool CLD2Manager::AddToSelection(CGraphObj* object)
{
    if (!object || object->GetType() == GRAPHOBJ_LABEL)
        return false;
    // A comment is selected by itself: it cannot join other objects, and the loop below keeps
    // others from joining it.
    if (object->GetType() == FBDOBJ_COMMENT && !m_selection.empty())
        return false;
    CPlcLD2Object* model = LD2ModelOf(object);
    if (!model) {
        ProgramError(kSource, 1583, L"selected object without model object");
        return false;
    }
    // Selecting an object again is a success and changes nothing.
    if (std::find(m_selection.begin(), m_selection.end(), object) != m_selection.end())
        return true;
    for (CGraphObj* selected : m_selection)
        if (selected->GetType() == FBDOBJ_COMMENT || !AreCompatible(selected, object))
            return false;
    m_commonGroup = nullptr;
    if (object->GetType() == FBDOBJ_CONTACT && !m_selection.empty()) {
        // Contacts are selected as whole operands of their common group. In a series a, parallel
        // of b and c, d, choosing a and then c gives the series as common group and selects b too,
        // because it lies in the same operand as c; d stays out.
        CPlcLD2Object* first = LD2ModelOf(m_selection.front());
        CPlcLD2Object* group = FindCommonGroup(model, first);
        if (!group)
            return false;
        m_commonGroup = group;
        CNetworkWnd* network = object->GetNetwork();
        for (CPlcLD2Object* operand : static_cast<CPlcLD2Group*>(group)->GetOperands()) {
            if (operand != model && operand != first && !IsAncestor(operand, model) && !IsAncestor(operand, first))
                continue;
            std::vector<CPlcLD2Object*> inside{operand};
            operand->GetChildrenRecursive(inside);
            for (CPlcLD2Object* o : inside) {
                if (o->GetType() != FBDOBJ_CONTACT)
                    continue;
                CGraphBlock* block = FindBlockOfModel(network, o);
                if (block && std::find(m_selection.begin(), m_selection.end(), block) == m_selection.end()) {
                    block->Select(1);
                    m_selection.push_back(block);
                }
            }
        }
    }
    // The loop above may have added the object already as part of its operand, and it must not be
    // listed twice.
    if (std::find(m_selection.begin(), m_selection.end(), object) == m_selection.end()) {
        object->Select(1);
        m_selection.push_back(object);
    }
    return true;
}

void CLD2Manager::ClearSelection()
{
    CGraphManager::ClearSelection();
    // The group describes the selection just cleared. Left behind, it would let DeleteCommonGroup
    // work on a stale place in the tree.
    m_commonGroup = nullptr;
}

bool CLD2Manager::DeleteCommonGroup()
{
    auto* group = AsGroup(m_commonGroup);
    if (!group)
        return false;
    // Collected first, because removing operands changes the list being walked.
    std::vector<CPlcLD2Object*> doomed;
    for (CPlcLD2Object* operand : group->GetOperands())
        if (IsSelectedModel(operand))
            doomed.push_back(operand);
    if (doomed.size() == group->GetOperands().size()) {
        // Every operand goes: the group goes as a whole.
        return DetachObject(group);
    }
    for (CPlcLD2Object* operand : doomed) {
        group->RemoveOperand(operand);
        delete operand;
    }
    // One operand left needs no group, so it moves up into the group's place, as in DetachObject.
    if (group->GetOperands().size() == 1) {
        CPlcLD2Object* only = group->GetOperands().front();
        CPlcLD2Object* holder = group->GetParent();
        auto* placeholder = new CPlcLD2And;
        if (ReplaceChild(holder, group, placeholder)) {
            group->RemoveOperand(only);
            delete group;
            ReplaceChild(holder, placeholder, only);
        }
        delete placeholder;
    }
    return true;
}

bool CLD2Manager::DeleteSelection()
{
    if (m_selection.empty())
        return false;
    // Several contacts are deleted through their common group, so that whole branches go at once
    // and the group is tidied a single time.
    if (m_selection.size() > 1 && m_selection.front()->GetType() == FBDOBJ_CONTACT) {
        if (!m_commonGroup || !DeleteCommonGroup())
            return false;
        ClearSelection();
        return true;
    }
    // Every object is checked before any goes; an object inside another selected one goes with it.
    std::vector<std::pair<CGraphObj*, CPlcLD2Object*>> work;
    for (CGraphObj* selected : m_selection) {
        CPlcLD2Object* model = LD2ModelOf(selected);
        if (!model)
            return false;
        if (selected->GetType() != FBDOBJ_COMMENT && !CanDetach(model))
            return false;
        work.emplace_back(selected, model);
    }
    std::vector<CPlcLD2Object*> detached;
    for (auto& [selected, model] : work) {
        // Deleting a comment only empties the text; the object it describes stays.
        if (selected->GetType() == FBDOBJ_COMMENT) {
            model->SetComment(L"");
            continue;
        }
        const bool inside = std::any_of(detached.begin(), detached.end(), [&, model = model](CPlcLD2Object* gone) {
            return gone == model || IsAncestor(gone, model);
        });
        if (inside)
            continue;
        // Later selected objects inside this one are skipped (they go with it).
        bool skip = false;
        for (auto& [other, otherModel] : work)
            if (other != selected && IsAncestor(otherModel, model) &&
                std::any_of(detached.begin(), detached.end(),
                            [&, otherModel = otherModel](CPlcLD2Object* g) { return g == otherModel; }))
                skip = true;
        if (skip)
            continue;
        detached.push_back(model);
        DetachObject(model);
    }
    ClearSelection();
    return true;
}

// --- clipboard and snapshots ---

bool CLD2Manager::CopySelection(bool)
{
    if (m_selection.empty())
        return false;
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("tmpRoot");
    // A container for writing the selection as one element. The selected objects are put in
    // without being taken out of the network, so both containers have to be emptied again before
    // they go out of scope.
    CPlcLD2Assignment temporary(true);
    std::unique_ptr<CPlcLD2Group> group;
    // With several contacts, only the selected operands of the common group are copied, in a new
    // group of the same kind. Two of three parallel branches thus stay parallel in the copy.
    if (m_selection.size() > 1 && AsGroup(m_commonGroup)) {
        if (m_commonGroup->GetType() == FBDOBJ_SERIES)
            group = std::make_unique<CPlcLD2And>(true);
        else
            group = std::make_unique<CPlcLD2Or>(true);
        group->SetID(L"?");
        for (CPlcLD2Object* operand : static_cast<CPlcLD2Group*>(m_commonGroup)->GetOperands())
            if (IsSelectedModel(operand))
                group->AddOperand(operand);
        temporary.SetInput(group.get());
    } else {
        for (CGraphObj* selected : m_selection) {
            CPlcLD2Object* model = LD2ModelOf(selected);
            if (!model || selected->GetType() == FBDOBJ_COMMENT)
                continue;
            // Outputs are gathered side by side, while the input has room for one object, so the
            // first one found is used.
            if (ld2::IsOutputType(model->GetType()))
                temporary.AddOutput(model);
            else if (!temporary.GetInput())
                temporary.SetInput(model);
        }
    }
    temporary.XMLSerialize(root);
    temporary.RemoveAll();
    if (group)
        group->RemoveAll();
    std::ostringstream text;
    // The first child is the assignment; the surrounding tmpRoot is just a place to write into and
    // is not copied. The raw format adds no line breaks or indents.
    root.first_child().print(text, "", pugi::format_raw);
    m_clipboard.m_payload = qe::Utf8ToWide(text.str());
    return m_clipboard.CopyToClipboard(0);
}

bool CLD2Manager::CopyNetwork(CNetworkWnd* network, bool)
{
    std::wstring text;
    if (!network || !SerializeNetworks({network}, text))
        return false;
    // The argument 1 marks a whole network, as against 0 for objects. PasteObjectsAt checks this
    // mark, because the two payloads have different root elements.
    m_clipboard.m_payload = text;
    return m_clipboard.CopyToClipboard(1);
}

void CLD2Manager::RenumberIDs(CPlcLD2Object* object, IdSource& ids)
{
    if (!object)
        return;
    std::vector<CPlcLD2Object*> all{object};
    object->GetChildrenRecursive(all);
    for (CPlcLD2Object* o : all)
        if (o->GetType() != FBDOBJ_PIN && !o->GetID().empty())
            ids.Give(o);
}

bool CLD2Manager::PasteObjectsAt(CNetworkWnd* network, CPlcLD2Object* target, int position)
{
    CPlcLD2Network* model = GetModelNetwork(network);
    // Needs a target and object content; a whole network on the clipboard is refused and goes
    // through GetClipboardNetwork instead.
    if (!CanPaste() || !model || !target || !m_clipboard.PasteFromClipboard() || m_clipboard.m_wholeNetwork != 0)
        return false;
    CPlcLD2Assignment temporary;
    try {
        temporary.XMLDeserialize(m_clipboard.m_payload);
    } catch (const std::exception&) {
        return false;
    }
    IdSource ids(*this, model);
    bool placed = false;
    // Taken out of the temporary assignment, so that it now belongs to this function and does not
    // end with it. The copied IDs may already exist in this network, hence the new numbers before
    // it is attached.
    if (CPlcLD2Object* input = temporary.SetInput(nullptr)) {
        RenumberIDs(input, ids);
        const int type = input->GetType();
        CPlcLD2Pin* pin = AsPin(target);
        // Each kind has its own way in: contacts and groups go in series, boxes into the power
        // flow, and values onto a free pin. A constant or expression needs an input pin, while a
        // variable may also go on an output.
        if (type == FBDOBJ_CONTACT || IsGroup(input))
            placed = AttachInSeries(model, target, position, input);
        else if (ld2::IsCallType(type))
            placed = AttachBlock(model, static_cast<CPlcLD2ExeObject*>(input), target, position);
        else if ((type == FBDOBJ_CONST || type == FBDOBJ_EXPRESSION) && pin && pin->IsInput() && !pin->IsConnected())
            placed = pin->Connect(input);
        else if (type == FBDOBJ_VARIABLE && pin && !pin->IsConnected())
            placed = pin->Connect(input);
        // No place was found for it and nobody else owns it.
        if (!placed)
            delete input;
    } else if (!temporary.GetOutputs().empty()) {
        CPlcLD2Assignment* assignment = ld2::FindAssignment(model, target);
        if (!assignment)
            return false;
        // A copy, as each output leaves the temporary assignment in turn. One accepted output is
        // enough for success; refused ones are deleted.
        std::vector<CPlcLD2Object*> outputs(temporary.GetOutputs().begin(), temporary.GetOutputs().end());
        for (CPlcLD2Object* out : outputs) {
            temporary.RemoveOutput(out);
            ids.Give(out);
            if (assignment->AddOutput(out))
                placed = true;
            else
                delete out;
        }
    }
    return placed;
}

CPlcLD2Network* CLD2Manager::GetClipboardNetwork()
{
    if (!CanPaste() || !m_clipboard.PasteFromClipboard())
        return nullptr;
    std::unique_ptr<CPlcLD2Code> code = ld2::LoadLD2Code(m_clipboard.m_payload, m_lastLoadError);
    if (!code || code->GetNetworks().empty())
        return nullptr;
    CPlcLD2Network* first = code->GetNetworks().front();
    // Released from the code before the code is destroyed at the end of this function. The network
    // then belongs to the caller, and further networks in the payload are dropped.
    code->RemoveNetwork(first);
    return first;
}

CPlcLD2Code* CLD2Manager::RestoreSnapshot(bool undo)
{
    // Cleared first, so that the caller can tell two null results apart: with an empty error there
    // was no snapshot to go to, and with a text the snapshot could not be loaded.
    m_lastLoadError.clear();
    const std::wstring text = undo ? m_undo.Undo() : m_undo.Redo();
    if (text.empty())
        return nullptr;
    std::unique_ptr<CPlcLD2Code> code = ld2::LoadLD2Code(text, m_lastLoadError);
    if (!code && m_doc)
        m_doc->ReportParseError(L"Error loading LD2 schema:\n\n" + m_lastLoadError);
    // The caller owns the code. It is not shown here, and the present networks are left as they
    // are.
    return code.release();
}
