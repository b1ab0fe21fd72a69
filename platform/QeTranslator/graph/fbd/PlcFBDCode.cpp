/*
 * Holds the model of function block and ladder bodies: pins and elements that name their fields
 * once for reading and writing, networks that keep them, and the code object that reads and writes
 * whole bodies. Reading takes one network at a time through a sink, and elements are made by tag
 * from one table. Wires name their ends by identity and pin text, not by pointer, so
 * ResolveReferences has to run after loading or editing before validity flags and text holders
 * follow the wiring. Writing walks the elements in the order they were added.
 */
#include "QeTranslator/graph/fbd/PlcFBDCode.h"

#include <map>
#include <tuple>
#include <numeric>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"

namespace {

// One row ties a type code to its record tag and to the network list that collects such elements.
struct ElementKind {
    int type;
    const wchar_t* tag;
    FBDListKind list;
};

// Kinds can share a list: functions and operators both land in Calls, and return, jump and comment
// in Flow. A new kind needs a row here and a case in NewFBDElement; with the row alone the reader
// knows the tag but gets a null element for it.
constexpr ElementKind g_kinds[] = {
    {FBDOBJ_FUNCTIONBLOCK, L"functionBlock", FBDListKind::Instances},
    {FBDOBJ_FUNCTION, L"function", FBDListKind::Calls},
    {FBDOBJ_VARIABLE, L"variable", FBDListKind::Variables},
    {FBDOBJ_CONST, L"constant", FBDListKind::Constants},
    {FBDOBJ_CROSS, L"cross", FBDListKind::Crosses},
    {FBDOBJ_CONNECTION, L"connection", FBDListKind::Connections},
    {FBDOBJ_OPERATOR, L"operator", FBDListKind::Calls},
    {FBDOBJ_RETURN, L"return", FBDListKind::Flow},
    {FBDOBJ_JUMP, L"jump", FBDListKind::Flow},
    {FBDOBJ_COMMENT, L"comment", FBDListKind::Flow},
    {FBDOBJ_EXPRESSION, L"expression", FBDListKind::Expressions},
    {FBDOBJ_METHOD, L"method", FBDListKind::Methods},
    {FBDOBJ_POWERRAIL, L"powerRail", FBDListKind::Rails},
    {FBDOBJ_CONTACT, L"contact", FBDListKind::Contacts},
    {FBDOBJ_COIL, L"coil", FBDListKind::Coils},
};

const ElementKind* KindOfType(int type)
{
    for (const ElementKind& k : g_kinds)
        if (k.type == type)
            return &k;
    return nullptr;
}

const ElementKind* KindOfTag(std::wstring_view tag)
{
    for (const ElementKind& k : g_kinds)
        if (tag == k.tag)
            return &k;
    return nullptr;
}

// One element of these types is enough for Deserialize to make the whole network a ladder network.
bool IsLadderType(int type)
{
    return type == FBDOBJ_POWERRAIL || type == FBDOBJ_CONTACT || type == FBDOBJ_COIL;
}

// Union-find over wire indexes.
struct Nets {
    std::vector<std::size_t> parent;
    explicit Nets(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), std::size_t(0)); }
    // Returns the root wire that stands for the net. Each step also points the wire at its
    // grandparent, which shortens later searches: with parents 0 to 1 to 2 to 3, Find(0) sets the
    // parent of 0 to 2, moves to 2 and ends at 3.
    std::size_t Find(std::size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    // Hangs the root of one net under the root of the other. For two wires already in one net this
    // changes nothing, as the root becomes its own parent again.
    void Join(std::size_t a, std::size_t b) { parent[Find(a)] = Find(b); }
};

} // namespace

// ---------------------------------------------------------------- pins and elements

void CPlcFBDPin::Exchange(graph::CFieldIO& io)
{
    io.Str(L"name", m_pinName);
    io.UInt(L"wire", m_wire);
    io.Int(L"wireType", m_wireType, 0, 255);
    io.Bool(L"negated", m_negated);
    io.Int(L"kind", m_kind, 0, 255);
}

CPlcFBDElement::CPlcFBDElement(int type, const wchar_t* tag) : CPlcGraphElement(type), m_tag(tag) {}

// The shared fields come first and ExchangeOwn adds those of the derived class, so a derived class
// must not reuse a key named here.
void CPlcFBDElement::Exchange(graph::CFieldIO& io)
{
    io.Str(L"id", m_identity);
    // The record stores the opposite of m_valid because writers skip false: a valid element writes
    // no error field at all. On reading, a missing field leaves the flag as it was.
    bool invalid = !m_valid;
    io.Bool(L"error", invalid);
    m_valid = !invalid;
    // Positions keep to the signed 16-bit range that packed wire points also use.
    io.Int(L"x", m_x, -32768, 32767);
    io.Int(L"y", m_y, -32768, 32767);
    io.Str(L"name", m_text);
    io.Str(L"instance", m_instance);
    io.Str(L"second", m_secondName);
    io.Int(L"width", m_width, 0, 65535);
    io.Int(L"iconWidth", m_iconW, 0, 65535);
    io.Int(L"iconHeight", m_iconH, 0, 65535);
    ExchangeOwn(io);
}

// Inputs are written before outputs. AddPin appends at the tail on reading, so the pin order
// within each side survives a round trip.
void CPlcFBDElement::GetChildRecords(std::vector<graph::IGraphRecord*>& children) const
{
    for (CPlcObject* p : m_inputs)
        children.push_back(static_cast<CPlcFBDPin*>(p));
    for (CPlcObject* p : m_outputs)
        children.push_back(static_cast<CPlcFBDPin*>(p));
}

// The pin starts without a name; the name comes when the pin's own fields are read, so FindPin
// cannot find it by name before that.
graph::IGraphRecord* CPlcFBDElement::NewChildRecord(std::wstring_view tag)
{
    if (tag == L"input")
        return AddPin(FBDPinDirection::Input, {});
    if (tag == L"output")
        return AddPin(FBDPinDirection::Output, {});
    return nullptr;
}

CPlcFBDPin* CPlcFBDElement::AddPin(FBDPinDirection direction, const std::wstring& name)
{
    auto* pin = new CPlcFBDPin(direction);
    pin->SetPinName(name);
    pin->SetOwnerElement(this);
    pin->SetOwner(this);
    (direction == FBDPinDirection::Input ? m_inputs : m_outputs).AddTail(pin);
    return pin;
}

// The first pin with the name wins if several on this side share it. Input and output pins may
// carry the same name, since only one side is searched.
CPlcFBDPin* CPlcFBDElement::FindPin(FBDPinDirection direction, std::wstring_view name) const
{
    for (CPlcObject* o : direction == FBDPinDirection::Input ? m_inputs : m_outputs) {
        auto* pin = static_cast<CPlcFBDPin*>(o);
        if (pin->GetPinName() == name)
            return pin;
    }
    return nullptr;
}

void CPlcFBDVariable::ExchangeOwn(graph::CFieldIO& io)
{
    io.Int(L"direction", m_direction, 0, 2);
    io.Int(L"role", m_role, 0, 255);
}

// The names serve both as field keys of the junction and as the pin text of wires that end on one
// of its sides. The mask keeps the index inside the table, so 4 gives the same name as 0.
const wchar_t* CPlcFBDCross::SideName(int side)
{
    static const wchar_t* const names[] = {L"top", L"bottom", L"left", L"right"};
    return names[side & 3];
}

int CPlcFBDCross::SideFromName(std::wstring_view name)
{
    for (int s = 0; s < 4; ++s)
        if (name == SideName(s))
            return s;
    return -1;
}

void CPlcFBDCross::ExchangeOwn(graph::CFieldIO& io)
{
    for (int s = 0; s < 4; ++s)
        io.UInt(SideName(s), m_sides[s]);
}

// Each end is stored as text: the identity of an element, the kind of end, and a pin name or
// junction side. Nothing is looked up here, so a wire may be read before the elements it joins.
void CPlcFBDConnection::ExchangeOwn(graph::CFieldIO& io)
{
    io.UInt(L"number", m_number);
    io.Points(L"points", m_points);
    io.Str(L"from", m_source.element);
    io.Int(L"fromKind", m_source.kind, 0, 3);
    io.Str(L"fromPin", m_source.reference);
    io.Str(L"to", m_destination.element);
    io.Int(L"toKind", m_destination.kind, 0, 3);
    io.Str(L"toPin", m_destination.reference);
}

void CPlcLDPowerRail::ExchangeOwn(graph::CFieldIO& io)
{
    io.Int(L"side", m_side, 0, 1);
}

void CPlcLDContact::ExchangeOwn(graph::CFieldIO& io)
{
    io.Int(L"kind", m_kind, 0, 3);
}

void CPlcLDCoil::ExchangeOwn(graph::CFieldIO& io)
{
    io.Int(L"kind", m_kind, 0, 5);
}

// Gives a new element that the caller must take over, or null for a type with no class here, such
// as a network or a series.
CPlcFBDElement* NewFBDElement(int type)
{
    switch (type) {
    case FBDOBJ_FUNCTIONBLOCK:
        return new CPlcFBDFunctionBlock;
    case FBDOBJ_FUNCTION:
        return new CPlcFBDFunction;
    case FBDOBJ_VARIABLE:
        return new CPlcFBDVariable;
    case FBDOBJ_CONST:
        return new CPlcFBDConst;
    case FBDOBJ_CROSS:
        return new CPlcFBDCross;
    case FBDOBJ_CONNECTION:
        return new CPlcFBDConnection;
    case FBDOBJ_OPERATOR:
        return new CPlcFBDOperator;
    case FBDOBJ_RETURN:
        return new CPlcFBDReturn;
    case FBDOBJ_JUMP:
        return new CPlcFBDJump;
    case FBDOBJ_COMMENT:
        return new CPlcFBDComment;
    case FBDOBJ_EXPRESSION:
        return new CPlcFBDExpression;
    case FBDOBJ_METHOD:
        return new CPlcFBDMethod;
    case FBDOBJ_POWERRAIL:
        return new CPlcLDPowerRail;
    case FBDOBJ_CONTACT:
        return new CPlcLDContact;
    case FBDOBJ_COIL:
        return new CPlcLDCoil;
    default:
        return nullptr;
    }
}

// ---------------------------------------------------------------- networks

CPlcFBDNetwork::CPlcFBDNetwork(int type) : m_type(type)
{
    for (CPlcObjList& list : m_lists)
        list = CPlcObjList(true);
}

// Null is ignored because the reader passes on whatever NewFBDElement gave for a tag, known or
// not. The element goes into the list of all objects, which sets the writing order, and into the
// list of its kind, which the searches use.
void CPlcFBDNetwork::AddNetworkObject(CPlcFBDElement* element)
{
    if (!element)
        return;
    element->SetOwner(this);
    m_objects.AddTail(element);
    if (const ElementKind* kind = KindOfType(element->GetType()))
        m_lists[int(kind->list)].AddTail(element);
}

// Wires are passed over, so a wire that shares an identity with an element cannot hide it. An
// empty identity finds nothing, or else it would match the first element without one.
CPlcFBDElement* CPlcFBDNetwork::FindByIdentity(std::wstring_view id) const
{
    if (id.empty())
        return nullptr;
    for (CPlcObject* o : m_objects) {
        auto* e = static_cast<CPlcFBDElement*>(o);
        if (e->GetType() != FBDOBJ_CONNECTION && e->GetIdentity() == id)
            return e;
    }
    return nullptr;
}

CPlcFBDConnection* CPlcFBDNetwork::FindConnection(std::uint32_t number) const
{
    for (CPlcObject* o : GetList(FBDListKind::Connections))
        if (static_cast<CPlcFBDConnection*>(o)->GetNumber() == number)
            return static_cast<CPlcFBDConnection*>(o);
    return nullptr;
}

// Both elements must be non-null and should already have their identities, as the wire copies the
// identity text and would not follow a later change.
CPlcFBDConnection* CPlcFBDNetwork::Connect(CPlcFBDElement* from, const std::wstring& fromPin, CPlcFBDElement* to,
                                           const std::wstring& toPin)
{
    // Numbers follow the count of wires: with three wires present the new one gets 4.
    auto number = std::uint32_t(GetList(FBDListKind::Connections).GetCount() + 1);
    for (auto [element, direction, pin] :
         {std::tuple(from, FBDPinDirection::Output, &fromPin), std::tuple(to, FBDPinDirection::Input, &toPin)})
        if (element->FindPin(direction, *pin) == nullptr) {
            // Only a pin made here gets the wire number; a pin that already exists keeps its own.
            CPlcFBDPin* made = element->AddPin(direction, *pin);
            made->SetWire(number);
            made->SetWireType(7);
        }
    auto* wire = new CPlcFBDConnection;
    wire->SetNumber(number);
    wire->GetSource() = {from->GetIdentity(), int(FBDEndKind::OutputPin), fromPin};
    wire->GetDestination() = {to->GetIdentity(), int(FBDEndKind::InputPin), toPin};
    AddNetworkObject(wire);
    return wire;
}

// Works out the nets afresh from the stored end texts. Ends are looked up first, then wires are
// joined into nets through shared pins and junctions, then each net is checked and its verdict
// spread to its wires and elements. The order matters: counting sources before all joins are done
// would judge parts of a net. Returns whether the network as a whole is valid.
bool CPlcFBDNetwork::ResolveReferences()
{
    std::map<std::wstring_view, CPlcFBDElement*> byId;
    for (CPlcObject* o : m_objects) {
        auto* e = static_cast<CPlcFBDElement*>(o);
        // Everything starts valid with no text holders, since the later steps only ever clear the
        // flag; without this reset an old error would outlive its cause.
        e->SetValid(true);
        for (const CPlcObjList* pins : {&e->GetInputs(), &e->GetOutputs()})
            for (CPlcObject* p : *pins)
                static_cast<CPlcFBDPin*>(p)->SetTextHolder(nullptr);
        // For a repeated identity emplace keeps the first element, the same choice FindByIdentity
        // makes.
        if (e->GetType() != FBDOBJ_CONNECTION && !e->GetIdentity().empty())
            byId.emplace(e->GetIdentity(), e);
    }
    const CPlcObjList& wires = GetList(FBDListKind::Connections);
    std::size_t n = wires.GetCount();
    struct Resolved {
        CPlcFBDElement* element = nullptr;
        CPlcFBDPin* pin = nullptr; // null for a junction side
        int kind = 0;
    };
    // Wire i has its source at 2 * i and its destination at 2 * i + 1, so wire 3 uses entries 6
    // and 7, and index / 2 leads back to the wire.
    std::vector<Resolved> ends(2 * n);
    std::vector<bool> ok(n, true);
    Nets nets(n);
    std::map<CPlcFBDElement*, std::vector<std::size_t>> crossWires;
    std::map<CPlcFBDElement*, unsigned> crossSides;
    for (std::size_t i = 0; i < n; ++i) {
        auto* wire = static_cast<CPlcFBDConnection*>(wires[i]);
        const CPlcFBDConnection::End* sides[2] = {&wire->GetSource(), &wire->GetDestination()};
        for (int s = 0; s < 2; ++s) {
            Resolved& r = ends[2 * i + s];
            auto found = byId.find(sides[s]->element);
            if (found == byId.end()) {
                ok[i] = false; // open end
                continue;
            }
            // The element is kept even if the pin or side turns out wrong, so that the last step
            // can mark it invalid too.
            r.element = found->second;
            r.kind = sides[s]->kind;
            if (r.kind == int(FBDEndKind::CrossSide)) {
                int side = CPlcFBDCross::SideFromName(sides[s]->reference);
                if (r.element->GetType() != FBDOBJ_CROSS || side < 0) {
                    ok[i] = false;
                    continue;
                }
                crossWires[r.element].push_back(i);
                crossSides[r.element] |= 1u << side;
            } else if (r.kind == int(FBDEndKind::InputPin) || r.kind == int(FBDEndKind::OutputPin)) {
                // The end kind is cast straight to a pin direction, so both enums must keep equal
                // values for input and output.
                r.pin = r.element->FindPin(FBDPinDirection(r.kind), sides[s]->reference);
                if (!r.pin)
                    ok[i] = false;
            } else {
                ok[i] = false;
            }
        }
    }
    // Wires on one pin are one net (two wires into an input pin are two sources of one net).
    std::map<CPlcFBDPin*, std::size_t> wireOfPin;
    for (std::size_t i = 0; i < 2 * n; ++i)
        if (CPlcFBDPin* pin = ends[i].pin) {
            // The first wire seen on a pin is remembered, and each later one joins its net.
            auto [at, fresh] = wireOfPin.emplace(pin, i / 2);
            if (!fresh)
                nets.Join(at->second, i / 2);
        }
    // Wires meeting at a junction form one net; a junction with wires on one side only joins nothing.
    for (auto& [cross, list] : crossWires) {
        unsigned sides = crossSides[cross];
        // Clearing the lowest set bit leaves something only if two or more sides are used: left
        // and right give 12, and 12 & 11 is 8, while left alone gives 4, and 4 & 3 is 0.
        bool twoSided = (sides & (sides - 1)) != 0;
        if (!twoSided) {
            cross->SetValid(false);
            for (std::size_t i : list)
                ok[i] = false;
            continue;
        }
        for (std::size_t k = 1; k < list.size(); ++k)
            nets.Join(list[0], list[k]);
    }
    // A junction that no wire reached on a known side has no entry above, so it is marked here.
    for (CPlcObject* o : GetList(FBDListKind::Crosses))
        if (!crossWires.count(static_cast<CPlcFBDElement*>(o)))
            static_cast<CPlcFBDElement*>(o)->SetValid(false);
    // One source (an output pin) and at least one input pin per net; a ladder ORs parallel branches, so an LD
    // net may have several sources.
    std::map<std::size_t, std::pair<int, int>> counts; // root -> sources, sinks
    std::map<std::size_t, CPlcFBDElement*> sourceOf;
    for (std::size_t i = 0; i < n; ++i)
        for (int s = 0; s < 2; ++s) {
            const Resolved& r = ends[2 * i + s];
            if (!r.pin)
                continue;
            auto& c = counts[nets.Find(i)];
            if (r.pin->GetDirection() == FBDPinDirection::Output) {
                ++c.first;
                sourceOf[nets.Find(i)] = r.element;
            } else {
                ++c.second;
            }
        }
    for (std::size_t i = 0; i < n; ++i) {
        // A net without pins has no entry yet; the lookup makes one with zero counts, which fails
        // the test.
        auto c = counts[nets.Find(i)];
        if (c.first == 0 || (c.first > 1 && !IsLadder()) || c.second == 0)
            ok[i] = false;
    }
    // One bad wire spoils its net, in two passes: the first carries each failure to the root, the
    // second from the root to every member. If wires 0 and 1 have root 2 and only 0 is bad, the
    // first pass clears 2 and the second clears 1. A single pass could miss members already
    // visited.
    for (std::size_t i = 0; i < n; ++i)
        if (!ok[i])
            ok[nets.Find(i)] = false;
    for (std::size_t i = 0; i < n; ++i)
        if (!ok[nets.Find(i)])
            ok[i] = false;
    // Text holders: the value element at the other end of each valid net.
    auto isValueElement = [](const CPlcFBDElement* e) {
        return e &&
               (e->GetType() == FBDOBJ_VARIABLE || e->GetType() == FBDOBJ_CONST || e->GetType() == FBDOBJ_EXPRESSION);
    };
    for (std::size_t i = 0; i < n; ++i) {
        auto* wire = static_cast<CPlcFBDConnection*>(wires[i]);
        wire->SetValid(ok[i]);
        for (int s = 0; s < 2; ++s) {
            const Resolved& r = ends[2 * i + s];
            if (!ok[i] || !r.pin)
                continue;
            // An input pin takes the source of the whole net, so a variable is found even when
            // junctions lie between it and the pin.
            CPlcFBDElement* source = sourceOf[nets.Find(i)];
            if (r.pin->GetDirection() == FBDPinDirection::Input && isValueElement(source) && source != r.element)
                r.pin->SetTextHolder(source);
            const Resolved& other = ends[2 * i + (1 - s)];
            if (r.pin->GetDirection() == FBDPinDirection::Output && isValueElement(other.element) &&
                other.element != r.element)
                r.pin->SetTextHolder(other.element);
        }
        if (!ok[i])
            for (int s = 0; s < 2; ++s)
                if (ends[2 * i + s].element)
                    ends[2 * i + s].element->SetValid(false);
    }
    // An empty network counts as valid. The result also goes into the header, from which the
    // writers take the network's error mark.
    bool valid = true;
    for (CPlcObject* o : m_objects)
        valid = valid && static_cast<CPlcFBDElement*>(o)->IsValid();
    m_header.valid = valid;
    return valid;
}

void CPlcFBDNetwork::AppendText(std::wstring& out) const
{
    graph::AppendNetworkText(m_header, m_objects, out);
}

void CPlcFBDNetwork::AppendXml(std::wstring& out) const
{
    graph::AppendNetworkXml(m_header, m_objects, out);
}

// Unlike AppendText and AppendXml, this follows the process-wide form switch.
std::wstring CPlcFBDNetwork::Serialize() const
{
    return graph::SerializeNetwork(m_header, m_objects);
}

// Builds the network under an existing DOM node. The label is converted because this DOM holds
// UTF-8 while the model holds wide text.
void CPlcFBDNetwork::XMLSerialize(pugi::xml_node parent) const
{
    pugi::xml_node node = parent.append_child("network");
    node.append_attribute("order").set_value(("N:" + std::to_string(m_header.order)).c_str());
    node.append_attribute("width").set_value(m_header.width);
    node.append_attribute("height").set_value(m_header.height);
    node.append_attribute("error").set_value(m_header.valid ? "false" : "true");
    node.append_attribute("label").set_value(WideToUtf8String(m_header.label).c_str());
    for (CPlcObject* o : m_objects)
        graph::WriteRecordDom(*static_cast<CPlcFBDElement*>(o), node);
}

// ---------------------------------------------------------------- code

void CPlcFBDCode::AddNetwork(CPlcFBDNetwork* network)
{
    if (!network)
        return;
    network->SetOwner(this);
    m_networks.AddTail(network);
}

std::wstring CPlcFBDCode::Serialize(bool xml, bool ladder) const
{
    std::wstring out;
    // Sized from the first network, so that a large body is written without regrowing the text.
    auto reserve = [&](std::size_t written) {
        // Allows a quarter more than the first network suggests: 1000 characters and 8 networks
        // reserve 10064. A single network is already written by then and needs nothing.
        if (m_networks.GetCount() > 1)
            out.reserve(written * m_networks.GetCount() * 5 / 4 + 64);
    };
    if (!xml) {
        for (CPlcObject* o : m_networks) {
            static_cast<CPlcFBDNetwork*>(o)->AppendText(out);
            if (o == m_networks.GetHead())
                reserve(out.size());
        }
        return out;
    }
    // Only the XML form records the language as a root; the text form ignores the ladder flag.
    out += ladder ? L"<LD>\n" : L"<FBD>\n";
    for (CPlcObject* o : m_networks) {
        static_cast<CPlcFBDNetwork*>(o)->AppendXml(out);
        if (o == m_networks.GetHead())
            reserve(out.size());
    }
    out += ladder ? L"</LD>\n" : L"</FBD>\n";
    return out;
}

CPlcFBDCode* CPlcFBDCode::DeserializeFBD(std::wstring_view text, std::wstring* error)
{
    return Deserialize(text, error, false);
}

CPlcFBDCode* CPlcFBDCode::DeserializeLD(std::wstring_view text, std::wstring* error)
{
    return Deserialize(text, error, true);
}

CPlcFBDCode* CPlcFBDCode::Deserialize(std::wstring_view text, std::wstring* error, bool ladder)
{
    std::vector<std::wstring> roots;
    std::wstring message;
    auto code = std::make_unique<CPlcFBDCode>();
    auto sink = [&](graph::RawNetwork& raw, const std::wstring& root, std::wstring& why) {
        if (!graph::TakeRoot(root, {L"FBD", L"LD"}, why))
            return false;
        // Decided for each network on its own: the caller's flag, an LD root or a single ladder
        // element makes it a ladder. The items must be scanned before the network is created, as
        // its class is fixed from then on.
        bool ld = ladder || root == L"LD";
        for (const graph::RawItem& r : raw.items)
            if (const ElementKind* k = KindOfTag(r.tag); k && IsLadderType(k->type))
                ld = true;
        CPlcFBDNetwork* network = ld ? new CPlcLDNetwork : new CPlcFBDNetwork;
        // The network joins the code object before it is filled, so a failed read leaves it with
        // the half-built code, which is dropped as a whole.
        code->AddNetwork(network);
        network->Header() = raw.header;
        auto make = [network](const std::wstring& tag) -> CPlcGraphElement* {
            const ElementKind* k = KindOfTag(tag);
            CPlcFBDElement* element = k ? NewFBDElement(k->type) : nullptr;
            network->AddNetworkObject(element);
            return element;
        };
        return graph::FillElements(raw, make, why);
    };
    bool ok = graph::ReadNetworks(text, sink, message, &roots);
    // The sink sees a root only along with a network, so a root without networks has its name
    // checked here.
    for (const std::wstring& root : roots)
        ok = ok && graph::TakeRoot(root, {L"FBD", L"LD"}, message);
    if (!ok) {
        if (error)
            *error = message;
        return nullptr;
    }
    // The caller owns the result. Validity flags are still those stored in the body until
    // ResolveReferences runs.
    return code.release();
}
