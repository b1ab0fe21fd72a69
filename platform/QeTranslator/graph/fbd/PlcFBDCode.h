#pragma once
// The FBD and LD body model: a code of ordered networks, each holding elements (call boxes, variables,
// constants, wires, junctions, jumps, returns, comments; LD adds rails, contacts and coils). The graphic
// editors fill empty elements from their objects and serialise the code; the find and rename searches,
// printing and library import read bodies back into it. Forms: GRAPHIC_FORMS.md.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/graph/GraphCode.h"

class CPlcFBDElement;

// Direction of an FBD/LD pin (LD2 pins count the other way round, see CPlcLD2Pin).
enum class FBDPinDirection : int { Input = 1, Output = 2 };

// Kind of a wire end: an element's input pin, its output pin, or a junction side.
enum class FBDEndKind : int { None = 0, InputPin = 1, OutputPin = 2, CrossSide = 3 };

// Lists a network files its elements into (besides the owning list in body order).
enum class FBDListKind : int {
    Instances = 1, // function block calls
    Calls = 2,     // function and operator calls
    Variables = 3, // read and written variables
    Constants = 4,
    Connections = 5, // wires
    Crosses = 6,     // junctions
    Flow = 7,        // jumps, returns, comments
    Expressions = 8,
    Methods = 9, // method calls
    Rails = 10,  // LD
    Contacts = 11,
    Coils = 12,
    Count = 13,
};

class CPlcFBDPin : public CPlcObject, public graph::IGraphRecord {
public:
    explicit CPlcFBDPin(FBDPinDirection direction = FBDPinDirection::Input) : m_direction(direction) {}
    FBDPinDirection GetDirection() const { return m_direction; }
    const wchar_t* RecordTag() const override { return m_direction == FBDPinDirection::Input ? L"input" : L"output"; }
    void Exchange(graph::CFieldIO& io) override;

    const std::wstring& GetPinName() const { return m_pinName; }
    void SetPinName(const std::wstring& name) { m_pinName = name; }
    // Number ("%u") of the wire on the pin; 0 for none.
    std::uint32_t GetWire() const { return m_wire; }
    void SetWire(std::uint32_t wire) { m_wire = wire; }
    // 7 when a wire is attached, 0 otherwise (as the editors hand it over).
    int GetWireType() const { return m_wireType; }
    void SetWireType(int type) { m_wireType = type; }
    bool IsNegated() const { return m_negated; }
    void SetNegated(bool on) { m_negated = on; }
    // 1 for a call's result pin, 0 otherwise.
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }
    CPlcFBDElement* GetOwnerElement() const { return m_ownerElement; }
    void SetOwnerElement(CPlcFBDElement* owner) { m_ownerElement = owner; }
    // The variable, constant or expression element wired to the pin (set by ResolveReferences).
    CPlcFBDElement* GetTextHolder() const { return m_textHolder; }
    void SetTextHolder(CPlcFBDElement* holder) { m_textHolder = holder; }

private:
    FBDPinDirection m_direction;
    std::wstring m_pinName;
    std::uint32_t m_wire = 0;
    int m_wireType = 0;
    bool m_negated = false;
    int m_kind = 0;
    CPlcFBDElement* m_ownerElement = nullptr;
    CPlcFBDElement* m_textHolder = nullptr;
};

// Fields every element has; the classes below add their own.
class CPlcFBDElement : public CPlcGraphElement {
public:
    CPlcFBDElement(int type, const wchar_t* tag);
    const wchar_t* RecordTag() const override { return m_tag; }
    void Exchange(graph::CFieldIO& io) override;
    void GetChildRecords(std::vector<graph::IGraphRecord*>& children) const override;
    graph::IGraphRecord* NewChildRecord(std::wstring_view tag) override;

    // Identity within the network ("FB:Motor1", "F:2"); code references put the network in front.
    const std::wstring& GetIdentity() const { return m_identity; }
    void SetIdentity(const std::wstring& id) { m_identity = id; }
    bool IsValid() const { return m_valid; }
    void SetValid(bool on) { m_valid = on; }
    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    void SetPosition(int x, int y) { m_x = x, m_y = y; }
    // Type, function or "inst.method" name; the variable, constant, expression, jump target or comment text.
    const std::wstring& GetText() const { return m_text; }
    void SetText(const std::wstring& text) { m_text = text; }
    const std::wstring& GetInstance() const { return m_instance; }
    void SetInstance(const std::wstring& text) { m_instance = text; }
    const std::wstring& GetSecondName() const { return m_secondName; }
    void SetSecondName(const std::wstring& text) { m_secondName = text; }
    int GetWidth() const { return m_width; }
    void SetWidth(int width) { m_width = width; }
    void SetIconSize(int w, int h) { m_iconW = w, m_iconH = h; }
    int GetIconWidth() const { return m_iconW; }
    int GetIconHeight() const { return m_iconH; }
    // Pins (owned). AddPin takes ownership.
    const CPlcObjList& GetInputs() const { return m_inputs; }
    const CPlcObjList& GetOutputs() const { return m_outputs; }
    CPlcFBDPin* AddPin(FBDPinDirection direction, const std::wstring& name);
    CPlcFBDPin* FindPin(FBDPinDirection direction, std::wstring_view name) const;

protected:
    // The class's own fields, after the common ones.
    virtual void ExchangeOwn(graph::CFieldIO& io) { (void)io; }

private:
    const wchar_t* m_tag;
    std::wstring m_identity;
    bool m_valid = true;
    int m_x = 0, m_y = 0;
    std::wstring m_text, m_instance, m_secondName;
    int m_width = 0, m_iconW = 0, m_iconH = 0;
    CPlcObjList m_inputs, m_outputs;
};

class CPlcFBDFunctionBlock : public CPlcFBDElement {
public:
    CPlcFBDFunctionBlock() : CPlcFBDElement(FBDOBJ_FUNCTIONBLOCK, L"functionBlock") {}
};
class CPlcFBDFunction : public CPlcFBDElement {
public:
    CPlcFBDFunction() : CPlcFBDElement(FBDOBJ_FUNCTION, L"function") {}
};
class CPlcFBDOperator : public CPlcFBDElement {
public:
    CPlcFBDOperator() : CPlcFBDElement(FBDOBJ_OPERATOR, L"operator") {}
};
class CPlcFBDMethod : public CPlcFBDElement {
public:
    CPlcFBDMethod() : CPlcFBDElement(FBDOBJ_METHOD, L"method") {}
};
// A variable box: direction 1 read, 2 written; the role is the editors' (ours: 0 plain, 1 instance input).
class CPlcFBDVariable : public CPlcFBDElement {
public:
    CPlcFBDVariable() : CPlcFBDElement(FBDOBJ_VARIABLE, L"variable") {}
    int GetDirection() const { return m_direction; }
    void SetDirection(int direction) { m_direction = direction; }
    int GetRole() const { return m_role; }
    void SetRole(int role) { m_role = role; }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    int m_direction = 0;
    int m_role = 0;
};
class CPlcFBDConst : public CPlcFBDElement {
public:
    CPlcFBDConst() : CPlcFBDElement(FBDOBJ_CONST, L"constant") {}
};
class CPlcFBDExpression : public CPlcFBDElement {
public:
    CPlcFBDExpression() : CPlcFBDElement(FBDOBJ_EXPRESSION, L"expression") {}
};
class CPlcFBDReturn : public CPlcFBDElement {
public:
    CPlcFBDReturn() : CPlcFBDElement(FBDOBJ_RETURN, L"return") {}
};
// The jump's target label is its text.
class CPlcFBDJump : public CPlcFBDElement {
public:
    CPlcFBDJump() : CPlcFBDElement(FBDOBJ_JUMP, L"jump") {}
};
class CPlcFBDComment : public CPlcFBDElement {
public:
    CPlcFBDComment() : CPlcFBDElement(FBDOBJ_COMMENT, L"comment") {}
};

// A junction: the numbers of the wires on its four sides (0 for none).
class CPlcFBDCross : public CPlcFBDElement {
public:
    enum Side : int { Top = 0, Bottom = 1, Left = 2, Right = 3 };
    CPlcFBDCross() : CPlcFBDElement(FBDOBJ_CROSS, L"cross") {}
    std::uint32_t GetSideWire(int side) const { return m_sides[side & 3]; }
    void SetSideWire(int side, std::uint32_t wire) { m_sides[side & 3] = wire; }
    static const wchar_t* SideName(int side);
    // -1 for an unknown name.
    static int SideFromName(std::wstring_view name);

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    std::uint32_t m_sides[4] = {0, 0, 0, 0};
};

// A wire: its number, its points and its two ends.
class CPlcFBDConnection : public CPlcFBDElement {
public:
    struct End {
        std::wstring element;   // identity of the element or junction
        int kind = 0;           // FBDEndKind
        std::wstring reference; // pin name or junction side name
    };
    CPlcFBDConnection() : CPlcFBDElement(FBDOBJ_CONNECTION, L"connection") {}
    std::uint32_t GetNumber() const { return m_number; }
    void SetNumber(std::uint32_t number) { m_number = number; }
    std::vector<std::uint32_t>& GetPoints() { return m_points; }
    const std::vector<std::uint32_t>& GetPoints() const { return m_points; }
    End& GetSource() { return m_source; }
    End& GetDestination() { return m_destination; }
    const End& GetSource() const { return m_source; }
    const End& GetDestination() const { return m_destination; }
    static std::uint32_t PackPoint(int x, int y)
    {
        return std::uint32_t(std::uint16_t(x)) | std::uint32_t(std::uint16_t(y)) << 16;
    }
    static int PointX(std::uint32_t p) { return std::int16_t(p & 0xFFFF); }
    static int PointY(std::uint32_t p) { return std::int16_t(p >> 16); }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    std::uint32_t m_number = 0;
    std::vector<std::uint32_t> m_points;
    End m_source, m_destination;
};

class CPlcLDPowerRail : public CPlcFBDElement {
public:
    CPlcLDPowerRail() : CPlcFBDElement(FBDOBJ_POWERRAIL, L"powerRail") {}
    // 0 left, 1 right.
    int GetSide() const { return m_side; }
    void SetSide(int side) { m_side = side; }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    int m_side = 0;
};
// Contact kinds 0 normally open, 1 normally closed, 2 rising edge, 3 falling edge; the variable is the text.
class CPlcLDContact : public CPlcFBDElement {
public:
    CPlcLDContact() : CPlcFBDElement(FBDOBJ_CONTACT, L"contact") {}
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    int m_kind = 0;
};
// Coil kinds 0 plain, 1 negated, 2 rising edge, 3 falling edge, 4 reset, 5 set.
class CPlcLDCoil : public CPlcFBDElement {
public:
    CPlcLDCoil() : CPlcFBDElement(FBDOBJ_COIL, L"coil") {}
    int GetKind() const { return m_kind; }
    void SetKind(int kind) { m_kind = kind; }

protected:
    void ExchangeOwn(graph::CFieldIO& io) override;

private:
    int m_kind = 0;
};

// A new element of the type code; null for a code that is no FBD/LD element.
CPlcFBDElement* NewFBDElement(int type);

class CPlcFBDNetwork : public CPlcObject {
public:
    explicit CPlcFBDNetwork(int type = FBDOBJ_NETWORK);
    int GetType() const { return m_type; }
    bool IsLadder() const { return m_type == FBDOBJ_LDNETWORK; }
    std::uint32_t GetOrder() const { return m_header.order; }
    void SetOrder(std::uint32_t order) { m_header.order = order; }
    bool IsValid() const { return m_header.valid; }
    void SetValid(bool on) { m_header.valid = on; }
    const std::wstring& GetLabel() const { return m_header.label; }
    void SetLabel(const std::wstring& label) { m_header.label = label; }
    int GetWidth() const { return m_header.width; }
    int GetHeight() const { return m_header.height; }
    void SetSize(int width, int height) { m_header.width = width, m_header.height = height; }
    graph::NetworkHeader& Header() { return m_header; }

    // Takes ownership and files the element by kind.
    void AddNetworkObject(CPlcFBDElement* element);
    const CPlcObjList& GetObjects() const { return m_objects; }
    const CPlcObjList& GetList(FBDListKind kind) const { return m_lists[int(kind)]; }
    CPlcFBDElement* FindByIdentity(std::wstring_view id) const;
    // Wires an output pin to an input pin of two elements of the network (pins that are missing are
    // made); the wire is numbered after the wires there are. Answers the wire, owned by the network.
    CPlcFBDConnection* Connect(CPlcFBDElement* from, const std::wstring& fromPin, CPlcFBDElement* to,
                               const std::wstring& toPin);
    CPlcFBDConnection* FindConnection(std::uint32_t number) const;

    // Computes the validity of wires, junctions, elements and the network (see GRAPHIC_FORMS.md) and
    // attaches every pin's text holder. Answers the network's validity.
    bool ResolveReferences();

    // The network in the form the process-wide switch selects.
    std::wstring Serialize() const;
    void AppendText(std::wstring& out) const;
    void AppendXml(std::wstring& out) const;
    // Writes itself as a "network" element under the parent (the editors' DOM envelopes).
    void XMLSerialize(pugi::xml_node parent) const;

private:
    int m_type;
    graph::NetworkHeader m_header;
    CPlcObjList m_objects;
    CPlcObjList m_lists[int(FBDListKind::Count)];
};

class CPlcLDNetwork : public CPlcFBDNetwork {
public:
    CPlcLDNetwork() : CPlcFBDNetwork(FBDOBJ_LDNETWORK) {}
};

class CPlcFBDCode : public CPlcGraphCode {
public:
    CPlcFBDCode() = default;
    const CPlcObjList& GetNetworks() const { return m_networks; }
    // Takes ownership.
    void AddNetwork(CPlcFBDNetwork* network);
    CPlcFBDNetwork* GetNetwork(std::size_t index) const { return static_cast<CPlcFBDNetwork*>(m_networks[index]); }

    // A new code from a body, a snapshot or a selection in either form, owned by the caller; null with an
    // error text on bad input. FBD: networks holding rails, contacts or coils (or under an "LD" root) are
    // LD networks (15); LD: every network is an LD network.
    static CPlcFBDCode* DeserializeFBD(std::wstring_view text, std::wstring* error);
    static CPlcFBDCode* DeserializeLD(std::wstring_view text, std::wstring* error);
    // The whole body: text networks back to back, or an XML document with an "FBD" or "LD" root.
    std::wstring Serialize(bool xml, bool ladder) const;

private:
    static CPlcFBDCode* Deserialize(std::wstring_view text, std::wstring* error, bool ladder);
    CPlcObjList m_networks;
};
