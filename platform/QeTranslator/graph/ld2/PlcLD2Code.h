#pragma once
// The structured ladder (LD2) body model. A network is a list of assignments; an assignment has one
// input tree (contacts, call boxes, series and parallel groups) and a list of outputs (coils, returns,
// jumps, temporaries). Values or sub-trees hang on the input pins of call boxes. A branch is an
// assignment that reads a temporary another assignment writes. The LD2 editor keeps the body in this
// tree while the document is open, edits it with the primitives below, lays it out with CalcPosAndSize
// and saves, copies and undoes through its XML form (GRAPHIC_FORMS.md, which also states the layout).
//
// Ownership: a network owns its assignments, an assignment its input root and outputs, a group its
// operands, a box its pins and a pin the object on it. A temporary assignment or group (constructor flag)
// only refers to its objects: deleting it deletes none of them and does not change their parents.
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/graph/GraphCode.h"

class CPlcImage;
class CPlcLD2Network;
class CPlcLD2Code;

// A body the LD2 reader cannot take; what() names the fault. The half-filled object stays valid.
class CPlcLD2Exception : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the layout asks of the editor: text sizes in pixels, the cell size, comments, block icons.
class CLD2LayoutHelper {
public:
    virtual void GetTextExtent(const std::wstring& text, bool bold, int& width, int& height) = 0;
    virtual void GetCellSize(int& width, int& height) = 0;
    virtual bool ShowComments() = 0;
    // The description of the PLC object of that name; empty when none.
    virtual std::wstring GetObjectComment(const std::wstring& name) = 0;
    // Replaces the helper's icon map by a copy; null changes nothing.
    virtual void SetBlockIconMap(const std::map<std::wstring, CPlcImage*>* icons) = 0;
    // The two sizes (width, height in pixels) of the named block's icon; 0 and 0 without one.
    virtual void GetBlockIconSize(const std::wstring& name, int& width, int& height) = 0;
    virtual ~CLD2LayoutHelper() = default;
};

// Pin direction of LD2 boxes: 1 output, 2 input (the FBD/LD pins count the other way round).
enum class LD2PinDirection : int { Output = 1, Input = 2 };

class CPlcLD2Object : public CPlcGraphElement {
public:
    CPlcLD2Object(int type, const wchar_t* tag) : CPlcGraphElement(type), m_tag(tag) {}
    const wchar_t* RecordTag() const override { return m_tag; }
    void Exchange(graph::CFieldIO& io) override;

    CPlcLD2Object* GetParent() const { return m_parent; }
    void SetParent(CPlcLD2Object* parent) { m_parent = parent; }
    const std::wstring& GetID() const { return m_id; }
    void SetID(const std::wstring& id) { m_id = id; }
    const std::wstring& GetComment() const { return m_comment; }
    virtual void SetComment(const std::wstring& text) { m_comment = text; }

    // Layout results, in grid cells.
    int GetColumn() const { return m_col; }
    int GetRow() const { return m_row; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetEndColumn() const { return m_col + (m_width > 0 ? m_width - 1 : 0); }
    void SetPlace(int col, int row, int width, int height)
    {
        m_col = col, m_row = row, m_width = width, m_height = height;
    }

    // The object or a descendant with that ID; null when none.
    CPlcLD2Object* Search(std::wstring_view id);
    // Appends every descendant (not the object itself), depth first.
    void GetChildrenRecursive(std::vector<CPlcLD2Object*>& out) const;
    // The direct children (the same as the records written).
    virtual void GetChildren(std::vector<CPlcLD2Object*>& out) const { (void)out; }
    void GetChildRecords(std::vector<graph::IGraphRecord*>& children) const override;

    // Places the object with its top left cell at (col, row) and sizes it.
    virtual void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper);
    // The element alone as XML.
    std::wstring XMLSerialize() const;

protected:
    // Rows a comment takes above the object: 1 when comments are shown and there is one.
    int CommentRows(CLD2LayoutHelper* helper, const std::wstring& name) const;
    virtual void ExchangeOwn(graph::CFieldIO& io) { (void)io; }

private:
    const wchar_t* m_tag;
    CPlcLD2Object* m_parent = nullptr;
    std::wstring m_id, m_comment;
    int m_col = 0, m_row = 0, m_width = 0, m_height = 0;
};

// Contact (kinds 0-3 as in LD), coil (kinds 0-5), variable, constant: a name and a kind.
class CPlcLD2Leaf : public CPlcLD2Object {
public:
    using CPlcLD2Object::CPlcLD2Object;
    const std::wstring& GetName2() const { return m_name; }
    void SetName2(const std::wstring& name) { m_name = name; }
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper) override;

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    std::wstring m_name;
    int m_kind = 0;
};

class CPlcLD2Contact : public CPlcLD2Leaf {
public:
    explicit CPlcLD2Contact(const std::wstring& name = L"?", int kind = 0) : CPlcLD2Leaf(FBDOBJ_CONTACT, L"contact")
    {
        SetName2(name), SetKind(kind);
    }
};
class CPlcLD2Coil : public CPlcLD2Leaf {
public:
    explicit CPlcLD2Coil(const std::wstring& name = L"?", int kind = 0) : CPlcLD2Leaf(FBDOBJ_COIL, L"coil")
    {
        SetName2(name), SetKind(kind);
    }
};
class CPlcLD2Variable : public CPlcLD2Leaf {
public:
    explicit CPlcLD2Variable(const std::wstring& name = L"?") : CPlcLD2Leaf(FBDOBJ_VARIABLE, L"variable")
    {
        SetName2(name);
    }
};
class CPlcLD2Constant : public CPlcLD2Leaf {
public:
    explicit CPlcLD2Constant(const std::wstring& value = L"0") : CPlcLD2Leaf(FBDOBJ_CONST, L"constant")
    {
        SetName2(value);
    }
};
// An expression on an input pin; its value is kept in a hidden variable named by GetResultName.
class CPlcLD2Expression : public CPlcLD2Leaf {
public:
    explicit CPlcLD2Expression(const std::wstring& text = L"?") : CPlcLD2Leaf(FBDOBJ_EXPRESSION, L"expression")
    {
        SetName2(text);
    }
    // "__LD2EXPR_<network order>_<ID>"; the ID alone outside a network.
    std::wstring GetResultName() const;
};
// Jump (the name is the target label) and return; both may be conditional.
class CPlcLD2Jump : public CPlcLD2Leaf {
public:
    explicit CPlcLD2Jump(const std::wstring& target = L"?") : CPlcLD2Leaf(FBDOBJ_JUMP, L"jump") { SetName2(target); }
    bool IsConditional() const { return GetKind() != 0; }
    void SetConditional(bool on) { SetKind(on ? 1 : 0); }
};
class CPlcLD2Return : public CPlcLD2Leaf {
public:
    CPlcLD2Return() : CPlcLD2Leaf(FBDOBJ_RETURN, L"return") { SetName2(L"RETURN"); }
    bool IsConditional() const { return GetKind() != 0; }
    void SetConditional(bool on) { SetKind(on ? 1 : 0); }
};
// The temporary a branch point writes; its ID is its name.
class CPlcLD2TmpVar : public CPlcLD2Object {
public:
    CPlcLD2TmpVar() : CPlcLD2Object(FBDOBJ_TMPVAR, L"temporary") {}
    int GetFlag() const { return m_flag; }
    void SetFlag(int flag) { m_flag = flag; }
    // The assignments of the network that read the temporary.
    std::vector<class CPlcLD2Assignment*> GetConnectedAssignments() const;
    void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper) override;

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    int m_flag = 0;
};

class CPlcLD2ExeObject;

class CPlcLD2Pin : public CPlcLD2Object {
public:
    CPlcLD2Pin(const std::wstring& name, LD2PinDirection direction, bool isBool);
    const wchar_t* RecordTag() const override { return IsInput() ? L"inPin" : L"outPin"; }
    ~CPlcLD2Pin() override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;
    void GetChildren(std::vector<CPlcLD2Object*>& out) const override;

    const std::wstring& GetPinName() const { return m_name; }
    void SetPinName(const std::wstring& name) { m_name = name; } // a rename of the block's parameter
    LD2PinDirection GetDirection() const { return LD2PinDirection(m_direction); }
    bool IsInput() const { return m_direction == int(LD2PinDirection::Input); }
    bool IsBool() const { return m_bool; }
    bool HasOutputLine() const { return m_outputLine; }
    void SetOutputLine(bool on) { m_outputLine = on; }
    bool IsNegated() const { return m_negated; }
    void SetNegated(bool on) { m_negated = on; }
    CPlcLD2ExeObject* GetOwnerBox() const;
    CPlcLD2Object* GetConnected() const { return m_connected; }
    bool IsConnected() const { return m_connected != nullptr; }
    // Takes ownership of an object that has no parent; refused (false) when the pin holds one already.
    bool Connect(CPlcLD2Object* object);
    // Hands the object on the pin back to the caller (parentless); null when none.
    CPlcLD2Object* DisconnectObj();
    int GetPinRow() const { return m_pinRow; }
    int GetPinHeight() const { return m_pinHeight; }
    void SetPinRow(int row, int height) { m_pinRow = row, m_pinHeight = height; }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    std::wstring m_name;
    int m_direction = int(LD2PinDirection::Input);
    bool m_bool = false, m_outputLine = false, m_negated = false;
    CPlcLD2Object* m_connected = nullptr;
    int m_pinRow = 0, m_pinHeight = 1;
};

// Call boxes: function block (2), function (3), operator (10), method (24).
class CPlcLD2ExeObject : public CPlcLD2Object {
public:
    CPlcLD2ExeObject(int type, const wchar_t* tag) : CPlcLD2Object(type, tag) {}
    ~CPlcLD2ExeObject() override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;
    void GetChildren(std::vector<CPlcLD2Object*>& out) const override;

    const std::wstring& GetTypeName() const { return m_typeName; }
    void SetTypeName(const std::wstring& name) { m_typeName = name; }
    // The instance of a function block, the "inst.method" of a method call; empty otherwise.
    const std::wstring& GetInstanceName() const { return m_instance; }
    void SetInstanceName(const std::wstring& name) { m_instance = name; }
    const std::vector<CPlcLD2Pin*>& GetInputPins() const { return m_inputs; }
    const std::vector<CPlcLD2Pin*>& GetOutputPins() const { return m_outputs; }
    int GetBoxWidth() const { return m_boxWidth; }
    int GetBoxHeight() const { return m_boxHeight; }
    int GetBoxColumn() const { return m_boxCol; }

    // Appends (or, with position >= 0, inserts) a pin; the box owns it.
    CPlcLD2Pin* AddPin(const std::wstring& name, LD2PinDirection direction, bool isBool, int position = -1);
    CPlcLD2Pin* AddInputPin(const std::wstring& name, bool isBool)
    {
        return AddPin(name, LD2PinDirection::Input, isBool);
    }
    // Deletes an input pin with what it holds; refused for the power input (first BOOL input) and for the
    // enable pin.
    bool DeleteInputPin(CPlcLD2Pin* pin);
    // EN (first input) and ENO (first output, output line); refused when present already.
    bool AddEnablePins();
    // Refused unless CanRemoveEnablePins.
    bool RemoveEnablePins();
    bool HasEnablePins() const;
    // Present, and nothing but the power flow in front of EN (a connected ENO refuses).
    bool CanRemoveEnablePins() const;
    CPlcLD2Pin* GetFirstBoolInputPin() const;
    void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper) override;

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;
    // Pins from the POU's inputs, outputs and in-outs (names and BOOL marks), the result pin of a function.
    void PinsFromLists(const CPlcObjList* inputs, const CPlcObjList* outputs, const CPlcObjList* inouts);

private:
    std::wstring m_typeName, m_instance;
    std::vector<CPlcLD2Pin*> m_inputs, m_outputs;
    int m_boxWidth = 0, m_boxHeight = 0, m_boxCol = 0;
};

class CPlcProgram;

class CPlcLD2FunctionBlock : public CPlcLD2ExeObject {
public:
    CPlcLD2FunctionBlock() : CPlcLD2ExeObject(FBDOBJ_FUNCTIONBLOCK, L"functionBlock") {}
    // Pins from the block type's inputs, outputs and in-outs; enable pins when the flag is set.
    CPlcLD2FunctionBlock(const std::wstring& typeName, const std::wstring& instance, const CPlcObjList* inputs,
                         const CPlcObjList* outputs, const CPlcObjList* inouts, bool enablePins);
};
class CPlcLD2Function : public CPlcLD2ExeObject {
public:
    CPlcLD2Function() : CPlcLD2ExeObject(FBDOBJ_FUNCTION, L"function") {}
    // Pins of the function's inputs and in-outs, its result (output line) and outputs.
    CPlcLD2Function(const CPlcProgram* function, bool enablePins);
};
class CPlcLD2Operator : public CPlcLD2ExeObject {
public:
    CPlcLD2Operator() : CPlcLD2ExeObject(FBDOBJ_OPERATOR, L"operator") {}
    // An operator with inputs IN1..INn and one result; bool marks BOOL pins (AND, OR, ...).
    CPlcLD2Operator(const std::wstring& name, int inputs, bool isBool, bool enablePins);
};
class CPlcLD2Method : public CPlcLD2ExeObject {
public:
    CPlcLD2Method() : CPlcLD2ExeObject(FBDOBJ_METHOD, L"method") {}
    CPlcLD2Method(const CPlcProgram* method, const std::wstring& callName, bool enablePins);
};

// Series (20) and parallel (21) groups.
class CPlcLD2Group : public CPlcLD2Object {
public:
    CPlcLD2Group(int type, const wchar_t* tag, bool temporary) : CPlcLD2Object(type, tag), m_temporary(temporary) {}
    ~CPlcLD2Group() override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;
    void GetChildren(std::vector<CPlcLD2Object*>& out) const override;

    const std::vector<CPlcLD2Object*>& GetOperands() const { return m_operands; }
    // Inserts at position (0 first; -1 or the count: last). Refused for null, a position past the end,
    // and (unless the group is temporary) an object that has a parent already.
    bool AddOperand(CPlcLD2Object* object, int position = -1);
    // Takes an operand out without deleting it; false when it is not one.
    bool RemoveOperand(CPlcLD2Object* object);
    int IndexOf(const CPlcLD2Object* object) const;
    // Empties a temporary group's list (the objects stay where they are).
    void RemoveAll() { m_operands.clear(); }

private:
    bool m_temporary;
    std::vector<CPlcLD2Object*> m_operands;
};

class CPlcLD2And : public CPlcLD2Group {
public:
    explicit CPlcLD2And(bool temporary = false) : CPlcLD2Group(FBDOBJ_SERIES, L"series", temporary) {}
    void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper) override;
};
class CPlcLD2Or : public CPlcLD2Group {
public:
    explicit CPlcLD2Or(bool temporary = false) : CPlcLD2Group(FBDOBJ_PARALLEL, L"parallel", temporary) {}
    void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper) override;
};

class CPlcLD2Assignment : public CPlcLD2Object {
public:
    explicit CPlcLD2Assignment(bool temporary = false);
    ~CPlcLD2Assignment() override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;
    void GetChildren(std::vector<CPlcLD2Object*>& out) const override;
    void GetChildRecords(std::vector<graph::IGraphRecord*>& children) const override;

    CPlcLD2Object* GetInput() const { return m_input; }
    // Makes the object the input root and answers the previous root, now the caller's (parentless).
    CPlcLD2Object* SetInput(CPlcLD2Object* object);
    const std::vector<CPlcLD2Object*>& GetOutputs() const { return m_outputs; }
    // Refused for null, for an object that is no output element (coil, return, jump, temporary), and for
    // one with a parent (unless the assignment is temporary).
    bool AddOutput(CPlcLD2Object* object, int position = -1);
    bool RemoveOutput(CPlcLD2Object* object);
    // The ID of the temporary a branch reads; empty for a plain assignment.
    const std::wstring& GetBranchSource() const { return m_branchSource; }
    void SetBranchSource(const std::wstring& id) { m_branchSource = id; }
    // No input and no outputs.
    bool IsEmpty() const { return m_input == nullptr && m_outputs.empty(); }
    // The temporary this branch reads, searched in the network; null when none.
    CPlcLD2TmpVar* FindTmpVar() const;
    // Empties a temporary assignment's lists (the objects stay where they are).
    void RemoveAll();
    void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper) override;
    // Writes itself under the parent (the editor's "tmpRoot") or as text.
    void XMLSerialize(pugi::xml_node parent) const;
    using CPlcLD2Object::XMLSerialize;
    // Reads one "assignment" element (also as the first child of another root). Throws CPlcLD2Exception.
    void XMLDeserialize(std::wstring_view text);

private:
    struct Slot : graph::IGraphRecord {
        CPlcLD2Assignment* owner = nullptr;
        bool input = true;
        const wchar_t* RecordTag() const override { return input ? L"input" : L"outputs"; }
        void Exchange(graph::CFieldIO&) override {}
        void GetChildRecords(std::vector<graph::IGraphRecord*>& children) const override;
        graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;
    };
    void ExchangeOwn(graph::CFieldIO& io) override;
    void Clear();

    bool m_temporary;
    CPlcLD2Object* m_input = nullptr;
    std::vector<CPlcLD2Object*> m_outputs;
    std::wstring m_branchSource;
    Slot m_inputSlot, m_outputSlot;
};

class CPlcLD2Network : public CPlcLD2Object {
public:
    CPlcLD2Network();
    ~CPlcLD2Network() override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;
    void GetChildren(std::vector<CPlcLD2Object*>& out) const override;

    CPlcLD2Code* GetCode() const { return m_code; }
    void SetCode(CPlcLD2Code* code) { m_code = code; }
    std::uint32_t GetOrder() const { return m_header.order; }
    void SetOrder(std::uint32_t order) { m_header.order = order; }
    const std::wstring& GetLabel() const { return m_header.label; }
    void SetLabel(const std::wstring& label) { m_header.label = label; }
    int GetNetworkWidth() const { return m_header.width; }
    int GetNetworkHeight() const { return m_header.height; }
    graph::NetworkHeader& Header() { return m_header; }

    const std::vector<CPlcLD2Assignment*>& GetAssignments() const { return m_assignments; }
    // Takes ownership; position -1 appends.
    bool AddAssignment(CPlcLD2Assignment* assignment, int position = -1);
    // Takes a branch assignment (one that reads a temporary) out of the network and deletes it.
    bool DeleteBranchedAssignment(CPlcLD2Assignment* assignment);
    // Takes an assignment out without deleting it.
    bool RemoveAssignment(CPlcLD2Assignment* assignment);
    // The next free ID: one more than the largest numeric ID in the network, as text.
    std::wstring GetNextID() const;
    // A new network with one assignment: contact "?" to coil "?" (IDs 1 and 2).
    static CPlcLD2Network* CreateDefault();

    void CalcPosAndSize(int col, int row, CLD2LayoutHelper* helper) override;
    // The network as an XML "network" element.
    std::wstring Serialize() const;

private:
    void ExchangeOwn(graph::CFieldIO& io) override;
    CPlcLD2Code* m_code = nullptr;
    graph::NetworkHeader m_header;
    std::vector<CPlcLD2Assignment*> m_assignments;
};

class CPlcLD2Code : public CPlcGraphCode {
public:
    CPlcLD2Code() = default;
    ~CPlcLD2Code() override;
    const std::vector<CPlcLD2Network*>& GetNetworks() const { return m_networks; }
    void AddNetwork(CPlcLD2Network* network);
    // Takes ownership and puts the network at the list position (0 first; negative or past the end: last).
    // Refused for null and for a network the code holds already.
    bool InsertNetwork(CPlcLD2Network* network, int position);
    // Takes a network out without deleting it.
    bool RemoveNetwork(CPlcLD2Network* network);
    // Numbers the networks 1, 2, ... in list order.
    void RenumerateNetworks();
    // "<LD2>" + the networks + "</LD2>".
    std::wstring XMLSerialize() const;
    // Adds the networks of an LD2 text (a body, a snapshot, bare "network" elements). Throws
    // CPlcLD2Exception on a bad text; what was read before stays in the code.
    void XMLDeserialize(std::wstring_view text);

private:
    std::vector<CPlcLD2Network*> m_networks;
};
