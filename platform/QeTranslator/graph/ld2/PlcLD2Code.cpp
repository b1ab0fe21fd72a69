/*
 * Builds, lays out and serialises the LD2 ladder body as a tree: a code owns networks, a network
 * owns assignments, and an assignment joins one input tree to a list of output elements. Input
 * trees consist of series and parallel groups, leaves and boxes, whose pins carry further trees.
 * Parent pointers record ownership, so an object must be detached before it can hang elsewhere,
 * while temporary groups and assignments only borrow their objects. Branches are not tree links:
 * an assignment names the id of a temporary that another assignment writes, and both sides look it
 * up through the network. Layout runs top down in cells with sizes coming back up, and reading
 * creates children by tag through NewChildRecord.
 */
#include "QeTranslator/graph/ld2/PlcLD2Code.h"

#include <algorithm>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

// The types that may stand among an assignment's outputs. AddOutput demands one of them, while
// groups and the input slot refuse them, so a coil cannot end up inside a series or parallel
// group.
bool IsOutputElement(const CPlcLD2Object* o)
{
    int t = o->GetType();
    return t == FBDOBJ_COIL || t == FBDOBJ_RETURN || t == FBDOBJ_JUMP || t == FBDOBJ_TMPVAR;
}

// Width in cells of a text (at least one cell).
int Cells(CLD2LayoutHelper* helper, const std::wstring& text, bool bold)
{
    int cw = 1, ch = 1, w = 0, h = 0;
    // Without a helper each character counts as one cell, so layout still works with no font at
    // hand.
    if (!helper)
        return std::max<int>(1, int(text.size()));
    helper->GetCellSize(cw, ch);
    helper->GetTextExtent(text, bold, w, h);
    cw = std::max(cw, 1);
    // Rounds up to whole cells: a text 25 wide in cells of 10 gives (25 + 9) / 10 = 3.
    return std::max(1, (w + cw - 1) / cw);
}

// Makes an empty object for a record tag, without a parent and owned by the caller; null for an
// unknown tag. Pins, assignments and networks are missing here because their containers create
// them.
CPlcLD2Object* NewLD2Object(std::wstring_view tag)
{
    if (tag == L"contact")
        return new CPlcLD2Contact;
    if (tag == L"coil")
        return new CPlcLD2Coil;
    if (tag == L"variable")
        return new CPlcLD2Variable;
    if (tag == L"constant")
        return new CPlcLD2Constant;
    if (tag == L"expression")
        return new CPlcLD2Expression;
    if (tag == L"jump")
        return new CPlcLD2Jump;
    if (tag == L"return")
        return new CPlcLD2Return;
    if (tag == L"temporary")
        return new CPlcLD2TmpVar;
    if (tag == L"series")
        return new CPlcLD2And;
    if (tag == L"parallel")
        return new CPlcLD2Or;
    if (tag == L"functionBlock")
        return new CPlcLD2FunctionBlock;
    if (tag == L"function")
        return new CPlcLD2Function;
    if (tag == L"operator")
        return new CPlcLD2Operator;
    if (tag == L"method")
        return new CPlcLD2Method;
    return nullptr;
}

// Climbs the parent chain to the enclosing network. Answers null for an object in a tree that is
// not attached to a network, so callers must check.
CPlcLD2Network* NetworkOf(const CPlcLD2Object* o)
{
    while (o && o->GetType() != FBDOBJ_LDNETWORK)
        o = o->GetParent();
    return const_cast<CPlcLD2Network*>(static_cast<const CPlcLD2Network*>(o));
}

} // namespace

// ---------------------------------------------------------------- base

void CPlcLD2Object::Exchange(graph::CFieldIO& io)
{
    // The same routine serves reading and writing, so the sequence here is also the sequence of
    // the written fields: id, the class's own, comment.
    io.Str(L"id", m_id);
    ExchangeOwn(io);
    io.Str(L"comment", m_comment);
}

// Depth first, the object itself before its children, and the first match wins. An empty id
// matches the first object that has none.
CPlcLD2Object* CPlcLD2Object::Search(std::wstring_view id)
{
    if (m_id == id)
        return this;
    std::vector<CPlcLD2Object*> children;
    GetChildren(children);
    for (CPlcLD2Object* c : children)
        if (CPlcLD2Object* found = c->Search(id))
            return found;
    return nullptr;
}

// Lists all descendants, each parent before its own children and without the object itself.
// GetNextID relies on this to see objects nested in pins and groups too.
void CPlcLD2Object::GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) const
{
    std::vector<CPlcLD2Object*> children;
    GetChildren(children);
    for (CPlcLD2Object* c : children) {
        out.push_back(c);
        c->GetChildrenRecursive(out);
    }
}

// By default the records are the tree children themselves; the assignment overrides this to put
// its slots in between.
void CPlcLD2Object::GetChildRecords(std::vector<graph::IGraphRecord*>& children) const
{
    std::vector<CPlcLD2Object*> objects;
    GetChildren(objects);
    children.insert(children.end(), objects.begin(), objects.end());
}

void CPlcLD2Object::CalcPosAndSize(int col, int row, CLD2LayoutHelper*)
{
    SetPlace(col, row, 1, 1);
}

std::wstring CPlcLD2Object::XMLSerialize() const
{
    std::wstring out;
    // The cast is needed because the record interface works on non-const objects, Exchange being
    // shared by both directions.
    graph::WriteRecordXml(const_cast<CPlcLD2Object&>(*this), out);
    return out;
}

// Rows to reserve above an object for a comment, 0 or 1. The object's own comment comes first;
// failing that, the one the helper knows for the name counts. Without a helper, or with comments
// switched off, no row is reserved.
int CPlcLD2Object::CommentRows(CLD2LayoutHelper* helper, const std::wstring& name) const
{
    if (!helper || !helper->ShowComments())
        return 0;
    if (!m_comment.empty())
        return 1;
    return name.empty() || helper->GetObjectComment(name).empty() ? 0 : 1;
}

// ---------------------------------------------------------------- leaves

void CPlcLD2Leaf::ExchangeOwn(graph::CFieldIO& io)
{
    io.Str(L"name", m_name);
    io.Int(L"kind", m_kind, 0, 5);
}

// Contacts and coils are at least 3 cells wide and may gain a comment row; other leaves are at
// least 2 wide and stay one row high. The name gets one spare cell: "Start" without a helper gives
// max(3, 5 + 1) = 6 for a contact.
void CPlcLD2Leaf::CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper)
{
    bool element = GetType() == FBDOBJ_CONTACT || GetType() == FBDOBJ_COIL;
    int rows = element ? 1 + CommentRows(helper, m_name) : 1;
    int width = std::max(element ? 3 : 2, Cells(helper, m_name, false) + 1);
    SetPlace(col, row, width, rows);
}

// Derives an identifier for the expression's result from the network's order and the expression's
// id. As the order is part of it, the name changes after RenumerateNetworks and should be asked
// for again rather than kept.
std::wstring CPlcLD2Expression::GetResultName() const
{
    CPlcLD2Network* network = NetworkOf(this);
    std::wstring id = GetID();
    // Anything but ASCII letters and digits becomes an underscore, so that the id can be part of
    // an identifier.
    for (wchar_t& c : id)
        if (!((c >= L'0' && c <= L'9') || (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z')))
            c = L'_';
    // With order 3 and id "12" this gives "__LD2EXPR_3_12"; outside a network the order part is
    // dropped and the name is "__LD2EXPR_12".
    return L"__LD2EXPR_" + (network ? std::to_wstring(network->GetOrder()) + L"_" : std::wstring()) + id;
}

void CPlcLD2TmpVar::ExchangeOwn(graph::CFieldIO& io)
{
    io.Int(L"flag", m_flag, 0, 255);
}

void CPlcLD2TmpVar::CalcPosAndSize(int col, int row, CLD2LayoutHelper*)
{
    SetPlace(col, row, 1, 1);
}

// Finds the branches that read this temporary by comparing their branch source with its id.
// Assignments with an empty source are ordinary ones and are skipped, even if the temporary has no
// id yet. The pointers stay owned by the network.
std::vector<CPlcLD2Assignment*> CPlcLD2TmpVar::GetConnectedAssignments() const
{
    std::vector<CPlcLD2Assignment*> out;
    if (CPlcLD2Network* network = NetworkOf(this))
        for (CPlcLD2Assignment* a : network->GetAssignments())
            if (!a->GetBranchSource().empty() && a->GetBranchSource() == GetID())
                out.push_back(a);
    return out;
}

// ---------------------------------------------------------------- pins and boxes

CPlcLD2Pin::CPlcLD2Pin(const std::wstring& name, LD2PinDirection direction, bool isBool)
    : CPlcLD2Object(FBDOBJ_PIN, L"pin"), m_name(name), m_direction(int(direction)), m_bool(isBool)
{}

// The pin owns the object on it, and with it the whole tree behind; DisconnectObj must be called
// first if that tree is to survive.
CPlcLD2Pin::~CPlcLD2Pin()
{
    delete m_connected;
}

void CPlcLD2Pin::ExchangeOwn(graph::CFieldIO& io)
{
    io.Str(L"name", m_name);
    io.Bool(L"bool", m_bool);
    io.Bool(L"outputLine", m_outputLine);
    io.Bool(L"negated", m_negated);
}

// A pin holds one object at most. When it is occupied nothing is created, so a second child record
// gets null and leaks nothing.
graph::IGraphRecord* CPlcLD2Pin::NewChildRecord(std::wstring_view tag)
{
    CPlcLD2Object* made = m_connected ? nullptr : NewLD2Object(tag);
    if (made)
        Connect(made);
    return made;
}

void CPlcLD2Pin::GetChildren(std::vector<CPlcLD2Object*>& out) const
{
    if (m_connected)
        out.push_back(m_connected);
}

CPlcLD2ExeObject* CPlcLD2Pin::GetOwnerBox() const
{
    return static_cast<CPlcLD2ExeObject*>(GetParent());
}

// Takes ownership on success. It fails when the pin is occupied or the object still has a parent;
// the caller then keeps the object and has to deal with it.
bool CPlcLD2Pin::Connect(CPlcLD2Object* object)
{
    if (!object || m_connected || object->GetParent() || object == this)
        return false;
    m_connected = object;
    object->SetParent(this);
    return true;
}

// Hands the object back without a parent, so the caller owns it and can connect it elsewhere. Null
// when the pin was free.
CPlcLD2Object* CPlcLD2Pin::DisconnectObj()
{
    CPlcLD2Object* object = m_connected;
    m_connected = nullptr;
    if (object)
        object->SetParent(nullptr);
    return object;
}

// Deleting the pins also deletes the trees connected to them.
CPlcLD2ExeObject::~CPlcLD2ExeObject()
{
    for (CPlcLD2Pin* p : m_inputs)
        delete p;
    for (CPlcLD2Pin* p : m_outputs)
        delete p;
}

void CPlcLD2ExeObject::ExchangeOwn(graph::CFieldIO& io)
{
    io.Str(L"type", m_typeName);
    io.Str(L"instance", m_instance);
}

// The tag settles only the side of the pin. Name and BOOL flag start out empty and false, as they
// are fields of the pin's own record.
graph::IGraphRecord* CPlcLD2ExeObject::NewChildRecord(std::wstring_view tag)
{
    if (tag != L"inPin" && tag != L"outPin")
        return nullptr;
    return AddPin({}, tag == L"inPin" ? LD2PinDirection::Input : LD2PinDirection::Output, false);
}

// Inputs before outputs, each in list order; searches and written records follow this order.
void CPlcLD2ExeObject::GetChildren(std::vector<CPlcLD2Object*>& out) const
{
    out.insert(out.end(), m_inputs.begin(), m_inputs.end());
    out.insert(out.end(), m_outputs.begin(), m_outputs.end());
}

// Creates a pin owned by the box. Position 0 puts it in front; a negative position or one beyond
// the end appends it.
CPlcLD2Pin* CPlcLD2ExeObject::AddPin(const std::wstring& name, LD2PinDirection direction, bool isBool, int position)
{
    auto* pin = new CPlcLD2Pin(name, direction, isBool);
    pin->SetParent(this);
    auto& list = direction == LD2PinDirection::Input ? m_inputs : m_outputs;
    if (position < 0 || position > int(list.size()))
        list.push_back(pin);
    else
        list.insert(list.begin() + position, pin);
    return pin;
}

// The first BOOL input is the one that carries the power flow; once AddEnablePins has run, that is
// EN.
CPlcLD2Pin* CPlcLD2ExeObject::GetFirstBoolInputPin() const
{
    for (CPlcLD2Pin* p : m_inputs)
        if (p->IsBool())
            return p;
    return nullptr;
}

// Refuses the power flow input and EN, since the box would lose its link to the rung. Otherwise
// the pin goes together with whatever is connected to it, and the caller's pointer is dead
// afterwards.
bool CPlcLD2ExeObject::DeleteInputPin(CPlcLD2Pin* pin)
{
    auto at = std::find(m_inputs.begin(), m_inputs.end(), pin);
    if (at == m_inputs.end() || pin == GetFirstBoolInputPin() || pin->GetPinName() == L"EN")
        return false;
    m_inputs.erase(at);
    delete pin;
    return true;
}

// Goes by position as well as by name: EN must be the first input and ENO the first output. The
// methods that remove them rely on this and simply take the front of both lists.
bool CPlcLD2ExeObject::HasEnablePins() const
{
    return !m_inputs.empty() && m_inputs.front()->GetPinName() == L"EN" && !m_outputs.empty() &&
           m_outputs.front()->GetPinName() == L"ENO";
}

bool CPlcLD2ExeObject::AddEnablePins()
{
    if (HasEnablePins())
        return false;
    // Both go in at position 0, so the constructors call this last, after their other pins, to
    // keep EN and ENO in front.
    AddPin(L"EN", LD2PinDirection::Input, true, 0);
    AddPin(L"ENO", LD2PinDirection::Output, true, 0)->SetOutputLine(true);
    return true;
}

// An object on ENO blocks the removal, because deleting the pin would delete that object as well.
bool CPlcLD2ExeObject::CanRemoveEnablePins() const
{
    if (!HasEnablePins() || m_outputs.front()->IsConnected())
        return false;
    // The power flow on EN moves to the next BOOL input, which must be free to take it.
    if (!m_inputs.front()->IsConnected())
        return true;
    // Starts at 1 to skip EN itself. Only the first BOOL input found counts: if it is occupied the
    // answer is false, even if a later one is free.
    for (std::size_t i = 1; i < m_inputs.size(); ++i)
        if (m_inputs[i]->IsBool())
            return !m_inputs[i]->IsConnected();
    return false;
}

bool CPlcLD2ExeObject::RemoveEnablePins()
{
    if (!CanRemoveEnablePins())
        return false;
    CPlcLD2Pin* en = m_inputs.front();
    // Detached before the pin is deleted, as the pin's destructor would otherwise delete the tree
    // with it.
    CPlcLD2Object* power = en->DisconnectObj();
    m_inputs.erase(m_inputs.begin());
    delete en;
    delete m_outputs.front();
    m_outputs.erase(m_outputs.begin());
    // With EN gone, the first BOOL input is the very pin CanRemoveEnablePins found free, so it
    // exists here and Connect accepts the object.
    if (power)
        GetFirstBoolInputPin()->Connect(power);
    return true;
}

// Makes pins from declared variables; any of the lists may be null. An in-out variable gets two
// pins of the same name, one on each side, after the plain inputs or outputs.
void CPlcLD2ExeObject::PinsFromLists(const CPlcObjList* inputs, const CPlcObjList* outputs, const CPlcObjList* inouts)
{
    // The type is checked before the cast, so an entry that is not a variable simply becomes a
    // non-BOOL pin.
    auto isBool = [](CPlcObject* o) {
        return o->GetObjType() == PLCOBJ_VAR && static_cast<CPlcVar*>(o)->GetType().GetTypeClass() == TYVAR_BOOL;
    };
    for (const CPlcObjList* list : {inputs, inouts})
        if (list)
            for (CPlcObject* v : *list)
                AddPin(v->GetName(), LD2PinDirection::Input, isBool(v));
    for (const CPlcObjList* list : {outputs, inouts})
        if (list)
            for (CPlcObject* v : *list)
                AddPin(v->GetName(), LD2PinDirection::Output, isBool(v));
}

CPlcLD2FunctionBlock::CPlcLD2FunctionBlock(const std::wstring& typeName, const std::wstring& instance,
                                           const CPlcObjList* inputs, const CPlcObjList* outputs,
                                           const CPlcObjList* inouts, bool enablePins)
    : CPlcLD2FunctionBlock()
{
    SetTypeName(typeName);
    SetInstanceName(instance);
    PinsFromLists(inputs, outputs, inouts);
    if (enablePins)
        AddEnablePins();
}

// Builds the call from the function's declaration; a null function leaves an empty box without
// pins. The outputs end up as ENO if wanted, the result, the in-outs, then the declared outputs.
CPlcLD2Function::CPlcLD2Function(const CPlcProgram* function, bool enablePins) : CPlcLD2Function()
{
    if (!function)
        return;
    SetTypeName(function->GetName());
    PinsFromLists(&function->GetVarList(PLCVARLIST_INPUT), nullptr, &function->GetVarList(PLCVARLIST_INOUT));
    // The result pin has an empty name and goes to the front, before the in-out pins already added
    // by the line above.
    CPlcLD2Pin* result =
        AddPin(L"", LD2PinDirection::Output, function->GetReturnType().GetTypeClass() == TYVAR_BOOL, 0);
    result->SetOutputLine(true);
    PinsFromLists(nullptr, &function->GetVarList(PLCVARLIST_OUTPUT), nullptr);
    if (enablePins)
        AddEnablePins();
}

// Inputs are numbered from 1, so three inputs give IN1, IN2 and IN3; the single output has no
// name. Inputs and output share the same BOOL flag.
CPlcLD2Operator::CPlcLD2Operator(const std::wstring& name, int inputs, bool isBool, bool enablePins) : CPlcLD2Operator()
{
    SetTypeName(name);
    for (int i = 1; i <= inputs; ++i)
        AddPin(L"IN" + std::to_wstring(i), LD2PinDirection::Input, isBool);
    AddPin(L"", LD2PinDirection::Output, isBool)->SetOutputLine(true);
    if (enablePins)
        AddEnablePins();
}

CPlcLD2Method::CPlcLD2Method(const CPlcProgram* method, const std::wstring& callName, bool enablePins) : CPlcLD2Method()
{
    // Set before the null check, so a call whose method is unknown still keeps its name, though it
    // has no pins.
    SetInstanceName(callName);
    if (!method)
        return;
    SetTypeName(method->GetName());
    PinsFromLists(&method->GetVarList(PLCVARLIST_INPUT), &method->GetVarList(PLCVARLIST_OUTPUT),
                  &method->GetVarList(PLCVARLIST_INOUT));
    // Only a method with a result variable gets the unnamed result pin. It goes in front of the
    // declared outputs, and ENO is put before it afterwards.
    if (method->GetResultVar())
        AddPin(L"", LD2PinDirection::Output, method->GetReturnType().GetTypeClass() == TYVAR_BOOL, 0)
            ->SetOutputLine(true);
    if (enablePins)
        AddEnablePins();
}

// Box layout: optional comment row, a title row for an instance, then the pins; each input pin takes as
// many rows as the object on it; the input objects stand left of the box, the output objects right of it.
void CPlcLD2ExeObject::CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper)
{
    // Rows above the first pin: an instance with a visible comment takes 2, so the pins of a box
    // at row 4 start at row 6.
    int header = CommentRows(helper, m_instance) + (m_instance.empty() ? 0 : 1);
    int top = row + header;
    int inWidth = 0, outWidth = 0;
    int inRows = 0, outRows = 0;
    // First pass: sizes of the objects on the pins.
    for (CPlcLD2Pin* p : m_inputs)
        if (CPlcLD2Object* o = p->GetConnected()) {
            // The column is provisional, since the box's column is known only once the widest
            // input object is; only the sizes are used from this pass.
            o->CalcPosAndSize(col, top + inRows, helper);
            inWidth = std::max(inWidth, o->GetWidth());
            inRows += std::max(1, o->GetHeight());
        } else {
            ++inRows;
        }
    // The longest input and output names must fit side by side. With "IN1" and "ENO" the width of
    // 3 + 3 + 2 = 8 letters W is measured, W being a wide letter, which leaves room for
    // proportional fonts.
    std::size_t longestIn = 0, longestOut = 0;
    for (CPlcLD2Pin* p : m_inputs)
        longestIn = std::max(longestIn, p->GetPinName().size());
    for (CPlcLD2Pin* p : m_outputs)
        longestOut = std::max(longestOut, p->GetPinName().size());
    int boxWidth = std::max({3, Cells(helper, m_typeName, true) + 1, Cells(helper, m_instance, true) + 1,
                             Cells(helper, std::wstring(longestIn + longestOut + 2, L'W'), false)});
    int iconW = 0, iconH = 0;
    if (helper)
        helper->GetBlockIconSize(m_typeName, iconW, iconH);
    int cw = 1, ch = 1;
    if (helper)
        helper->GetCellSize(cw, ch);
    // Guards the divisions below against a helper that answers zero for the cell size.
    cw = std::max(cw, 1), ch = std::max(ch, 1);
    // Rounded up to whole rows: an icon 40 high in cells of 16 takes (40 + 15) / 16 = 3 rows.
    int iconRows = iconH > 0 ? (iconH + ch - 1) / ch : 0;
    if (iconW > 0)
        boxWidth = std::max(boxWidth, (iconW + cw - 1) / cw + 1);
    // Input objects stand to the left of the box, so the widest one determines where the box
    // begins.
    int boxCol = col + inWidth;
    int outCol = boxCol + boxWidth;
    // Second pass: rows of the pins (inputs and outputs stacked apart) and the output objects.
    int r = top;
    // Places each input object again, now flush right against the box. With objects 4 and 6 wide
    // at column 0 the box begins at 6 and the narrower object moves to column 2. Pin rows grow
    // with the height of their object, so trees on neighbouring pins don't overlap.
    for (CPlcLD2Pin* p : m_inputs) {
        int h = p->GetConnected() ? std::max(1, p->GetConnected()->GetHeight()) : 1;
        if (CPlcLD2Object* o = p->GetConnected())
            o->CalcPosAndSize(boxCol - o->GetWidth(), r, helper);
        p->SetPinRow(r, h);
        // Pins get width 0: they sit on the edge of the box and take up no column.
        p->SetPlace(boxCol, r, 0, h);
        r += h;
    }
    r = top;
    // Outputs need only one pass, because their column is already fixed by the box's right edge.
    for (CPlcLD2Pin* p : m_outputs) {
        int h = 1;
        if (CPlcLD2Object* o = p->GetConnected()) {
            o->CalcPosAndSize(outCol, r, helper);
            h = std::max(1, o->GetHeight());
            outWidth = std::max(outWidth, o->GetWidth());
        }
        p->SetPinRow(r, h);
        p->SetPlace(outCol, r, 0, h);
        r += h;
        outRows += h;
    }
    m_boxCol = boxCol;
    m_boxWidth = boxWidth;
    // The taller side or the icon sets the height, with one row as the minimum for a box without
    // pins.
    m_boxHeight = std::max({inRows, outRows, iconRows, 1});
    // The place covers the whole area including the objects on the pins; the box alone is kept in
    // the three members above.
    SetPlace(col, row, inWidth + boxWidth + outWidth, header + m_boxHeight);
}

// ---------------------------------------------------------------- groups

CPlcLD2Group::~CPlcLD2Group()
{
    // A temporary group only borrows its operands, which stay with their real parents.
    if (!m_temporary)
        for (CPlcLD2Object* o : m_operands)
            delete o;
}

// AddOperand refuses output elements, so a coil inside a series or parallel record is deleted
// again and reported as null.
graph::IGraphRecord* CPlcLD2Group::NewChildRecord(std::wstring_view tag)
{
    CPlcLD2Object* made = NewLD2Object(tag);
    if (made && !AddOperand(made)) {
        delete made;
        made = nullptr;
    }
    return made;
}

void CPlcLD2Group::GetChildren(std::vector<CPlcLD2Object*>& out) const
{
    out.insert(out.end(), m_operands.begin(), m_operands.end());
}

// Position -1 appends, 0 up to the operand count inserts, anything else fails. An owning group
// accepts only objects without a parent; a temporary one takes any and leaves the parent pointer
// alone. On failure the object stays with the caller.
bool CPlcLD2Group::AddOperand(CPlcLD2Object* object, int position)
{
    if (!object || object == this || position > int(m_operands.size()) || position < -1 ||
        (!m_temporary && object->GetParent()) || IsOutputElement(object))
        return false;
    if (position < 0)
        position = int(m_operands.size());
    m_operands.insert(m_operands.begin() + position, object);
    if (!m_temporary)
        object->SetParent(this);
    return true;
}

// Takes the operand out without deleting it; for an owning group the ownership passes to the
// caller.
bool CPlcLD2Group::RemoveOperand(CPlcLD2Object* object)
{
    auto at = std::find(m_operands.begin(), m_operands.end(), object);
    if (at == m_operands.end())
        return false;
    m_operands.erase(at);
    if (!m_temporary)
        object->SetParent(nullptr);
    return true;
}

int CPlcLD2Group::IndexOf(const CPlcLD2Object* object) const
{
    auto at = std::find(m_operands.begin(), m_operands.end(), object);
    return at == m_operands.end() ? -1 : int(at - m_operands.begin());
}

// Operands side by side on the same row: widths add up and the tallest sets the height, so 3x1 and
// 6x2 give 9x2. An empty group still takes one cell.
void CPlcLD2And::CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper)
{
    int c = col, height = 1;
    for (CPlcLD2Object* o : GetOperands()) {
        o->CalcPosAndSize(c, row, helper);
        c += o->GetWidth();
        height = std::max(height, o->GetHeight());
    }
    SetPlace(col, row, std::max(1, c - col), height);
}

// Operands one below the other from the same column: heights add up and the widest sets the width,
// so 3x1 and 6x2 give 6x3.
void CPlcLD2Or::CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper)
{
    int r = row, width = 1;
    for (CPlcLD2Object* o : GetOperands()) {
        o->CalcPosAndSize(col, r, helper);
        r += std::max(1, o->GetHeight());
        width = std::max(width, o->GetWidth());
    }
    SetPlace(col, row, width, std::max(1, r - row));
}

// ---------------------------------------------------------------- assignments

CPlcLD2Assignment::CPlcLD2Assignment(bool temporary)
    : CPlcLD2Object(FBDOBJ_ASSIGNMENT, L"assignment"), m_temporary(temporary)
{
    // The slots are members that stand for the "input" and "outputs" records; each needs the way
    // back to its assignment, as they hold no objects themselves.
    m_inputSlot.owner = this;
    m_outputSlot.owner = this;
    m_outputSlot.input = false;
}

CPlcLD2Assignment::~CPlcLD2Assignment()
{
    Clear();
}

// Deletes the objects only when the assignment owns them; a temporary one just lets go of them.
void CPlcLD2Assignment::Clear()
{
    if (!m_temporary) {
        delete m_input;
        for (CPlcLD2Object* o : m_outputs)
            delete o;
    }
    m_input = nullptr;
    m_outputs.clear();
}

// Forgets the objects without deleting them or resetting their parent pointers, so somebody else
// must still hold them. Use Clear to destroy them.
void CPlcLD2Assignment::RemoveAll()
{
    m_input = nullptr;
    m_outputs.clear();
}

void CPlcLD2Assignment::ExchangeOwn(graph::CFieldIO& io)
{
    // The id of the temporary this assignment continues from; empty for an ordinary assignment.
    io.Str(L"branch", m_branchSource);
}

// Answers the member slots rather than new objects, so a caller must not delete what it gets here.
graph::IGraphRecord* CPlcLD2Assignment::NewChildRecord(std::wstring_view tag)
{
    if (tag == L"input")
        return &m_inputSlot;
    if (tag == L"outputs")
        return &m_outputSlot;
    return nullptr;
}

// The real tree, without the slots: searches, id numbering and layout go from the assignment
// straight to its objects.
void CPlcLD2Assignment::GetChildren(std::vector<CPlcLD2Object*>& out) const
{
    if (m_input)
        out.push_back(m_input);
    out.insert(out.end(), m_outputs.begin(), m_outputs.end());
}

// The written form differs from the tree: objects are wrapped in the slot records, and an empty
// slot is left out.
void CPlcLD2Assignment::GetChildRecords(std::vector<graph::IGraphRecord*>& children) const
{
    if (m_input)
        children.push_back(const_cast<Slot*>(&m_inputSlot));
    if (!m_outputs.empty())
        children.push_back(const_cast<Slot*>(&m_outputSlot));
}

void CPlcLD2Assignment::Slot::GetChildRecords(std::vector<graph::IGraphRecord*>& children) const
{
    if (input) {
        if (owner->m_input)
            children.push_back(owner->m_input);
        return;
    }
    children.insert(children.end(), owner->m_outputs.begin(), owner->m_outputs.end());
}

// Creates the object and files it into the owner. The input side takes a single object that is no
// output element, the output side takes output elements only; a misfit is deleted and answered
// with null.
graph::IGraphRecord* CPlcLD2Assignment::Slot::NewChildRecord(std::wstring_view tag)
{
    CPlcLD2Object* made = NewLD2Object(tag);
    if (!made)
        return nullptr;
    if (input) {
        if (owner->m_input || IsOutputElement(made)) {
            delete made;
            return nullptr;
        }
        // The check above ensures there is no old input, so the delete acts on null here.
        delete owner->SetInput(made);
        return made;
    }
    if (!owner->AddOutput(made)) {
        delete made;
        return nullptr;
    }
    return made;
}

// Replaces the input and hands back the old one, which the caller must delete or reuse. There is
// no parent check as in AddOutput: the new object has to be detached beforehand.
CPlcLD2Object* CPlcLD2Assignment::SetInput(CPlcLD2Object* object)
{
    CPlcLD2Object* old = m_input;
    if (old && !m_temporary)
        old->SetParent(nullptr);
    m_input = object;
    if (object && !m_temporary)
        object->SetParent(this);
    return old;
}

// Accepts output elements only, with the same position and parent rules as a group's AddOperand;
// on false the caller keeps the object.
bool CPlcLD2Assignment::AddOutput(CPlcLD2Object* object, int position)
{
    if (!object || !IsOutputElement(object) || (!m_temporary && object->GetParent()) ||
        position > int(m_outputs.size()) || position < -1)
        return false;
    m_outputs.insert(position < 0 ? m_outputs.end() : m_outputs.begin() + position, object);
    if (!m_temporary)
        object->SetParent(this);
    return true;
}

bool CPlcLD2Assignment::RemoveOutput(CPlcLD2Object* object)
{
    auto at = std::find(m_outputs.begin(), m_outputs.end(), object);
    if (at == m_outputs.end())
        return false;
    m_outputs.erase(at);
    if (!m_temporary)
        object->SetParent(nullptr);
    return true;
}

// The counterpart of GetConnectedAssignments: goes from a branch to the temporary it reads. Null
// for an ordinary assignment, outside a network, or when no output carries the id.
CPlcLD2TmpVar* CPlcLD2Assignment::FindTmpVar() const
{
    CPlcLD2Network* network = NetworkOf(this);
    if (!network || m_branchSource.empty())
        return nullptr;
    for (CPlcLD2Assignment* a : network->GetAssignments())
        for (CPlcLD2Object* o : a->GetOutputs())
            if (o->GetType() == FBDOBJ_TMPVAR && o->GetID() == m_branchSource)
                return static_cast<CPlcLD2TmpVar*>(o);
    return nullptr;
}

// The input tree at (col, row); the outputs stacked in one column right of it.
void CPlcLD2Assignment::CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper)
{
    int inWidth = 0, inHeight = 1;
    if (m_input) {
        m_input->CalcPosAndSize(col, row, helper);
        inWidth = m_input->GetWidth();
        inHeight = std::max(1, m_input->GetHeight());
    }
    // One free column separates input and outputs: an input 6 wide at column 0 puts the outputs at
    // column 7.
    int outCol = col + inWidth + 1;
    int r = row, outWidth = 0;
    for (CPlcLD2Object* o : m_outputs) {
        o->CalcPosAndSize(outCol, r, helper);
        r += std::max(1, o->GetHeight());
        outWidth = std::max(outWidth, o->GetWidth());
    }
    SetPlace(col, row, outCol - col + outWidth, std::max(inHeight, r - row));
}

void CPlcLD2Assignment::XMLSerialize(pugi::xml_node parent) const
{
    graph::WriteRecordDom(const_cast<CPlcLD2Assignment&>(*this), parent);
}

// Replaces the objects with those of an "assignment" element, which may be the root or a direct
// child of it. Each failure is thrown as CPlcLD2Exception.
void CPlcLD2Assignment::XMLDeserialize(std::wstring_view text)
{
    std::string bytes = WideToUtf8String(std::wstring(text));
    pugi::xml_document doc;
    if (!doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_utf8))
        throw CPlcLD2Exception("LD2 assignment: XML not well formed");
    pugi::xml_node node = doc.document_element();
    if (std::string_view(node.name()) != "assignment")
        node = node.child("assignment");
    if (!node)
        throw CPlcLD2Exception("LD2 assignment: no assignment element");
    std::wstring error;
    // Cleared only once an assignment element has been found, so malformed text leaves the old
    // objects alone; an error while filling comes after they are gone.
    Clear();
    if (!graph::FillRecord(*this, node, error, 1))
        throw CPlcLD2Exception("LD2 assignment: " + WideToUtf8String(error));
}

// ---------------------------------------------------------------- network

CPlcLD2Network::CPlcLD2Network() : CPlcLD2Object(FBDOBJ_LDNETWORK, L"network") {}

CPlcLD2Network::~CPlcLD2Network()
{
    for (CPlcLD2Assignment* a : m_assignments)
        delete a;
}

// Nothing to exchange here, as Serialize writes the network's header and comment itself.
void CPlcLD2Network::ExchangeOwn(graph::CFieldIO&) {}

graph::IGraphRecord* CPlcLD2Network::NewChildRecord(std::wstring_view tag)
{
    if (tag != L"assignment")
        return nullptr;
    auto* a = new CPlcLD2Assignment;
    // Cannot fail for a new assignment without a parent, so the network owns it from here on.
    AddAssignment(a);
    return a;
}

void CPlcLD2Network::GetChildren(std::vector<CPlcLD2Object*>& out) const
{
    out.insert(out.end(), m_assignments.begin(), m_assignments.end());
}

bool CPlcLD2Network::AddAssignment(CPlcLD2Assignment* assignment, int position)
{
    if (!assignment || assignment->GetParent() || position > int(m_assignments.size()) || position < -1)
        return false;
    m_assignments.insert(position < 0 ? m_assignments.end() : m_assignments.begin() + position, assignment);
    assignment->SetParent(this);
    return true;
}

// Detaches without deleting; the caller owns the assignment afterwards.
bool CPlcLD2Network::RemoveAssignment(CPlcLD2Assignment* assignment)
{
    auto at = std::find(m_assignments.begin(), m_assignments.end(), assignment);
    if (at == m_assignments.end())
        return false;
    m_assignments.erase(at);
    assignment->SetParent(nullptr);
    return true;
}

// Deletes an assignment only if it is a branch. The temporary it read stays among its writer's
// outputs.
bool CPlcLD2Network::DeleteBranchedAssignment(CPlcLD2Assignment* assignment)
{
    // RemoveAssignment stands last because it changes the list; the checks before it must pass
    // first.
    if (!assignment || assignment->GetBranchSource().empty() || !RemoveAssignment(assignment))
        return false;
    delete assignment;
    return true;
}

// One more than the largest numeric id in the network: "3", "12" and "a7" give "13", an empty
// network gives "1". Only attached objects are seen, so attach one before asking for the next id.
std::wstring CPlcLD2Network::GetNextID() const
{
    unsigned long long largest = 0;
    std::vector<CPlcLD2Object*> all;
    GetChildrenRecursive(all);
    for (CPlcLD2Object* o : all) {
        const std::wstring& id = o->GetID();
        // Ids with other characters or more than 9 digits are passed over, which also keeps stoull
        // from throwing.
        if (id.empty() || id.size() > 9 ||
            !std::all_of(id.begin(), id.end(), [](wchar_t c) { return c >= L'0' && c <= L'9'; }))
            continue;
        largest = std::max(largest, std::stoull(id));
    }
    return std::to_wstring(largest + 1);
}

CPlcLD2Network* CPlcLD2Network::CreateDefault()
{
    auto* network = new CPlcLD2Network;
    auto* a = new CPlcLD2Assignment;
    network->AddAssignment(a);
    auto* contact = new CPlcLD2Contact;
    contact->SetID(network->GetNextID());
    // The contact must be in the tree before the coil asks for its id; this way they get "1" and
    // "2" instead of both getting "1".
    a->SetInput(contact);
    auto* coil = new CPlcLD2Coil;
    coil->SetID(network->GetNextID());
    a->AddOutput(coil);
    return network;
}

// Assignments one below the other in list order; a branch starts at the column of the temporary it reads
// and is laid out after the assignment that writes it.
void CPlcLD2Network::CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper)
{
    std::vector<CPlcLD2Assignment*> pending(m_assignments.begin(), m_assignments.end());
    std::vector<CPlcLD2Object*> placedTemporaries;
    int r = row, right = col;
    // Each round places the first pending assignment that is ordinary or whose temporary is
    // already placed. If a branch on t stands before the assignment writing t, the writer is
    // placed first and the branch in the rows below it.
    while (!pending.empty()) {
        // Stays 0 when no assignment qualifies, for instance when a branch names an unknown
        // temporary. The first one is then placed at the left column, so every round removes one
        // and the loop ends.
        std::size_t pick = 0;
        CPlcLD2Object* source = nullptr;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            const std::wstring& branch = pending[i]->GetBranchSource();
            if (branch.empty()) {
                pick = i, source = nullptr;
                break;
            }
            auto found = std::find_if(placedTemporaries.begin(), placedTemporaries.end(),
                                      [&](CPlcLD2Object* t) { return t->GetID() == branch; });
            if (found != placedTemporaries.end()) {
                pick = i, source = *found;
                break;
            }
        }
        CPlcLD2Assignment* a = pending[pick];
        pending.erase(pending.begin() + std::ptrdiff_t(pick));
        a->CalcPosAndSize(source ? source->GetColumn() : col, r, helper);
        // Remembered only after the assignment is laid out, since a branch takes its start column
        // from the temporary.
        for (CPlcLD2Object* o : a->GetOutputs())
            if (o->GetType() == FBDOBJ_TMPVAR)
                placedTemporaries.push_back(o);
        r += std::max(1, a->GetHeight());
        right = std::max(right, a->GetColumn() + a->GetWidth());
    }
    // Kept in the header as extents relative to the start, not as absolute cells; Serialize hands
    // the header on as it is, so lay out first if the size matters.
    m_header.width = right - col;
    m_header.height = std::max(1, r - row);
    SetPlace(col, row, m_header.width, m_header.height);
}

std::wstring CPlcLD2Network::Serialize() const
{
    std::wstring out;
    graph::WriteNetworkHeaderXml(m_header, out, false);
    // The comment travels as an extra element beside the assignments; XMLDeserialize of the code
    // takes it out again under the same tag.
    if (!GetComment().empty()) {
        out += L"<networkComment text=\"";
        graph::AppendXmlEscaped(out, GetComment(), true);
        out += L"\"/>\n";
    }
    for (CPlcLD2Assignment* a : m_assignments)
        graph::WriteRecordXml(*a, out);
    out += L"</network>\n";
    return out;
}

// ---------------------------------------------------------------- code

CPlcLD2Code::~CPlcLD2Code()
{
    for (CPlcLD2Network* n : m_networks)
        delete n;
}

// Takes ownership. Unlike InsertNetwork it does not look for duplicates, so a network must be
// added only once: the destructor deletes every entry.
void CPlcLD2Code::AddNetwork(CPlcLD2Network* network)
{
    if (!network)
        return;
    network->SetCode(this);
    m_networks.push_back(network);
}

// Takes ownership unless the network is null or already in the list. A position out of range means
// the end.
bool CPlcLD2Code::InsertNetwork(CPlcLD2Network* network, int position)
{
    if (!network || std::find(m_networks.begin(), m_networks.end(), network) != m_networks.end())
        return false;
    network->SetCode(this);
    if (position < 0 || position > int(m_networks.size()))
        position = int(m_networks.size());
    m_networks.insert(m_networks.begin() + position, network);
    return true;
}

// Gives the network back to the caller. The order numbers of the others stay as they are until
// RenumerateNetworks is called.
bool CPlcLD2Code::RemoveNetwork(CPlcLD2Network* network)
{
    auto at = std::find(m_networks.begin(), m_networks.end(), network);
    if (at == m_networks.end())
        return false;
    m_networks.erase(at);
    network->SetCode(nullptr);
    return true;
}

// Numbers the networks from 1 in list order. The result names of expressions contain this number
// and change with it.
void CPlcLD2Code::RenumerateNetworks()
{
    std::uint32_t n = 0;
    for (CPlcLD2Network* network : m_networks)
        network->SetOrder(++n);
}

std::wstring CPlcLD2Code::XMLSerialize() const
{
    std::wstring out = L"<LD2>\n";
    for (CPlcLD2Network* n : m_networks)
        out += n->Serialize();
    out += L"</LD2>\n";
    return out;
}

// Appends the networks of the text to those already there. A blank text counts as an empty body
// and changes nothing; other text that is not XML throws, as does a read error, and networks read
// up to then stay in the code.
void CPlcLD2Code::XMLDeserialize(std::wstring_view text)
{
    std::vector<std::wstring> roots;
    std::wstring error;
    if (!graph::LooksLikeXml(text)) {
        bool blank = std::all_of(text.begin(), text.end(),
                                 [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; });
        if (blank)
            return;
        throw CPlcLD2Exception("LD2 body: not an XML text");
    }
    auto sink = [&](graph::RawNetwork& raw, const std::wstring& root, std::wstring& why) {
        if (!graph::TakeRoot(root, {L"LD2"}, why))
            return false;
        auto* network = new CPlcLD2Network;
        // Added before it is filled, so the code already owns the network if filling fails.
        AddNetwork(network);
        network->Header() = raw.header;
        // The network's comment is a field of the network, not an element.
        for (const graph::RawItem& r : raw.items)
            if (r.tag == L"networkComment")
                network->SetComment(r.Field(L"text"));
        // Must go before FillElements, because the network creates children only for the
        // "assignment" tag and would answer null for this one.
        std::erase_if(raw.items, [](const graph::RawItem& r) { return r.tag == L"networkComment"; });
        auto make = [network](const std::wstring& tag) -> CPlcGraphElement* {
            // The cast fits because NewChildRecord of the network answers either an assignment or
            // null.
            return static_cast<CPlcLD2Assignment*>(network->NewChildRecord(tag));
        };
        return graph::FillElements(raw, make, why);
    };
    bool ok = graph::ReadNetworks(text, sink, error, &roots);
    // Checks the collected roots as well, since the sink runs per network and would not see the
    // root of a body without any.
    for (const std::wstring& root : roots)
        ok = ok && graph::TakeRoot(root, {L"LD2"}, error);
    if (!ok)
        throw CPlcLD2Exception("LD2 body: " + WideToUtf8String(error));
}
