// FBD and LD bodies to IL: each network in data-flow order (GRAPHIC_FORMS.md, "Compiling FBD and LD").
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <unordered_map>

#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"
#include "QeTranslator/graph/lower/GraphValue.h"

namespace graphlower {

namespace {

// Fail derives the message letter from these numbers: 1153 to 1160 are reported as L, everything
// else as F. A ladder code added past 1160 needs the range in Fail widened too.
enum : int {
    F_INVALID_NETWORK = 1025,
    F_UNCONNECTED = 1026,
    F_CONNECTION = 1027,
    F_TWO_NETWORKS = 1028,
    F_CYCLE = 1029,
    F_TYPE = 1030,
    F_INCONSISTENT = 1031,
    F_RAIL = 1032,
    F_NEG_ADR = 1033,
    F_NEG_SIZEOF = 1034,
    L_UNCONNECTED = 1153,
    L_NO_LABEL = 1154,
    L_OPERAND = 1155,
    L_CONTACT = 1156,
    L_VARIABLE = 1157,
    L_CONSTANT = 1158,
    L_COIL = 1159,
    L_JUMP = 1160,
};

// Brings a network label and a jump target to one key: trailing colons and spaces go first, in any
// mix, then the case is transformed. "Start: " and "Start" give the same key, and a text of
// nothing but colons gives an empty one, which Flow rejects.
std::wstring LabelKey(std::wstring label)
{
    while (!label.empty() && (label.back() == L':' || label.back() == L' '))
        label.pop_back();
    return CPlcObject::CaseTransformString(label);
}

// Plain pointers into the network, which owns both objects and must outlive them.
struct PinRef {
    CPlcFBDElement* element = nullptr;
    CPlcFBDPin* pin = nullptr;
};

// One net: the output pins that drive it and the input pins it feeds.
struct Net {
    std::vector<PinRef> sources, sinks;
    // While some sources are still missing this holds the OR of those that have arrived, so it may
    // be used only once computed is set.
    Value value;
    bool computed = false; // every source is in
    // Counts SetOutput calls. It must end equal to sources.size(), so every source pin has to
    // deliver exactly once.
    std::size_t sourcesIn = 0;
    // Raised by Input. Once it reaches sinks.size() nobody needs the value any more and
    // BeforeWrite leaves the net alone.
    std::size_t read = 0; // readers served
    std::wstring type;    // decided type ("" while open)
};

// Compiles one network. BuildNets turns the wires into nets, Order sorts the elements so that
// sources come before their readers, and Element then handles them one by one. Values pass between
// elements through the nets alone: SetOutput puts them in, Input takes them out. An AND/OR/contact
// value can stay an unwritten tree until some reader loads it, which is why BeforeWrite has to
// guard against variables changing in between.
class CNetworkCompiler {
public:
    CNetworkCompiler(CValueEmitter& out, CPlcFBDNetwork& network, bool ladder,
                     const std::map<std::wstring, std::wstring>& labels)
        : m_out(out), m_e(out.Emitter()), m_net(network), m_ladder(ladder || network.IsLadder()), m_labels(labels)
    {}

    void Compile();

private:
    std::wstring Ref(const CPlcFBDElement* e) const { return CodeRef(m_net.GetOrder(), e->GetIdentity()); }
    // Reports and sets m_failed but does not unwind: the caller must return by itself, and Compile
    // stops when it sees the flag. Without an element the message refers to the network as a
    // whole.
    void Fail(int number, const CPlcFBDElement* e, const std::wstring& text)
    {
        m_e.Error(number, number >= 1153 && number <= 1160 ? L'L' : L'F', e ? Ref(e) : CodeRef(m_net.GetOrder(), {}),
                  text);
        m_failed = true;
    }
    bool BuildNets();
    bool Order(std::vector<CPlcFBDElement*>& order);
    // Every contact and coil of a ladder network that names no variable, each reported at its place: the user
    // declares them all at once instead of one build per name. False when one was.
    bool LadderOperandsDeclared(const std::vector<CPlcFBDElement*>& order);
    // Null means that no wire touches the pin. The pointer goes into m_nets, so it holds only
    // after BuildNets has stopped adding nets.
    Net* NetOf(const CPlcFBDPin* pin)
    {
        auto it = m_netOf.find(pin);
        return it == m_netOf.end() ? nullptr : &m_nets[it->second];
    }
    // The value on an input pin (negation applied); false (reported) when it has none.
    bool Input(CPlcFBDElement* e, CPlcFBDPin* pin, Value& v, const std::wstring& wantType);
    // The type an output's consumers expect (the first one that says).
    std::wstring SinkType(const Net& net);
    void SetOutput(CPlcFBDPin* pin, Value v);
    // Before code writes the variable (or calls the instance, "T1."): values not read yet that read it
    // are computed now, so that every reader sees the value of its place in the data flow.
    void BeforeWrite(const std::wstring& name, const CPlcFBDElement* writer = nullptr);
    void Element(CPlcFBDElement* e);
    // The power on a contact's or coil's input; false (reported) without.
    bool Power(CPlcFBDElement* e, Value& power);
    void Contact(CPlcFBDElement* e);
    void Coil(CPlcFBDElement* e);
    void Variable(CPlcFBDVariable* e);
    void Call(CPlcFBDElement* e);
    void CallBlock(CPlcFBDElement* e, CPlcObject* definition, const std::wstring& instance);
    void CallFunction(CPlcFBDElement* e, CPlcFunction* fn, const std::wstring& op, bool isOperator);
    void Flow(CPlcFBDElement* e);
    // Runs the block only when EN is TRUE: the label to place behind it, empty without EN.
    std::wstring EnableBegin(CPlcFBDElement* e, std::wstring& enoOperand);
    // The hidden name joins network order, element identity and pin, so two blocks never share a
    // kept result. Network 3, element 7, pin out is named from "3_7_out".
    std::wstring Kept(CPlcFBDElement* e, const std::wstring& pin, const std::wstring& type)
    {
        return m_e.Hidden(L"$$o" + NamePart(std::to_wstring(m_net.GetOrder()) + L"_" + e->GetIdentity() + L"_" + pin),
                          type);
    }

    CValueEmitter& m_out;
    CBodyEmitter& m_e;
    CPlcFBDNetwork& m_net;
    // Also true for a ladder network inside an FBD body. It selects the L messages and permits
    // several sources on one net.
    bool m_ladder;
    const std::map<std::wstring, std::wstring>& m_labels;
    std::vector<Net> m_nets;
    // Stores indexes rather than pointers, because m_nets may reallocate while BuildNets is still
    // appending to it.
    std::unordered_map<const CPlcFBDPin*, std::size_t> m_netOf;
    bool m_failed = false;
};

bool IsCall(int type)
{
    return type == FBDOBJ_FUNCTIONBLOCK || type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR || type == FBDOBJ_METHOD;
}

// Works in three steps: index the elements by identity, merge everything joined by wires into
// sets, then turn each set that contains pins into a Net and check it. Errors are collected within
// a step so that several bad wires show up in one build.
bool CNetworkCompiler::BuildNets()
{
    // The keys are views, so the identity strings must stay in place as long as this map is in
    // use.
    std::unordered_map<std::wstring_view, CPlcFBDElement*> byId;
    byId.reserve(m_net.GetObjects().GetCount());
    for (CPlcObject* o : m_net.GetObjects()) {
        auto* e = static_cast<CPlcFBDElement*>(o);
        if (e->GetType() == FBDOBJ_CONNECTION || e->GetType() == FBDOBJ_COMMENT)
            continue;
        // The first element keeps the identity and the duplicate is reported. The loop goes on,
        // and the m_failed test after the wires ends the pass.
        if (!byId.emplace(e->GetIdentity(), e).second)
            Fail(F_TWO_NETWORKS, e, e->GetIdentity());
    }
    // Nodes: pins and junctions, joined by wires (union-find over node numbers).
    std::unordered_map<const void*, int> nodeOf;
    std::vector<int> parent;
    // Numbers a pin or junction on first sight. The new number equals the old size of parent, so
    // the pushed entry makes the node its own root.
    auto node = [&](const void* n) {
        auto [it, added] = nodeOf.emplace(n, int(parent.size()));
        if (added)
            parent.push_back(it->second);
        return it->second;
    };
    // Returns the root of the set and shortens the path on the way. With parents 0->1->2->3,
    // find(0) relinks 0 to 2, then steps to 2, relinks it to 3 and returns 3.
    auto find = [&](int n) {
        while (parent[std::size_t(n)] != n) {
            parent[std::size_t(n)] = parent[std::size_t(parent[std::size_t(n)])];
            n = parent[std::size_t(n)];
        }
        return n;
    };
    // Resolves one wire end to its node number, or reports it and gives -1 when the element, the
    // pin or the kind of end does not fit.
    auto endNode = [&](const CPlcFBDConnection::End& end, const CPlcFBDElement* wire) -> int {
        auto it = byId.find(end.element);
        if (it == byId.end()) {
            Fail(F_CONNECTION, wire, end.element);
            return -1;
        }
        CPlcFBDElement* e = it->second;
        // All sides of a junction share the node of the element itself, and that is what joins the
        // wires meeting there.
        if (end.kind == int(FBDEndKind::CrossSide) && e->GetType() == FBDOBJ_CROSS)
            return node(e);
        if (end.kind == int(FBDEndKind::InputPin) || end.kind == int(FBDEndKind::OutputPin)) {
            auto dir = end.kind == int(FBDEndKind::InputPin) ? FBDPinDirection::Input : FBDPinDirection::Output;
            if (CPlcFBDPin* pin = e->FindPin(dir, end.reference))
                return node(pin);
        }
        Fail(F_CONNECTION, wire, end.element + L"." + end.reference);
        return -1;
    };
    // Both ends are resolved before the test, so a wire with two bad ends gets two messages. A
    // wire from pin A to a junction and another from the junction to pin B leave A and B in one
    // set.
    for (CPlcObject* o : m_net.GetList(FBDListKind::Connections)) {
        auto* w = static_cast<CPlcFBDConnection*>(o);
        int a = endNode(w->GetSource(), w);
        int b = endNode(w->GetDestination(), w);
        if (a >= 0 && b >= 0)
            parent[std::size_t(find(a))] = find(b);
    }
    if (m_failed)
        return false;
    // Indexed by set root; -1 marks a set that has no Net yet.
    std::vector<int> netIndex(parent.size(), -1);
    for (CPlcObject* o : m_net.GetObjects()) {
        auto* e = static_cast<CPlcFBDElement*>(o);
        for (const CPlcObjList* pins : {&e->GetInputs(), &e->GetOutputs()})
            for (CPlcObject* p : *pins) {
                auto* pin = static_cast<CPlcFBDPin*>(p);
                auto it = nodeOf.find(pin);
                // An unwired pin gets no net. Later code reads that as an open input or an output
                // nobody uses.
                if (it == nodeOf.end())
                    continue;
                // A reference on purpose: the assignment below records the new net for the other
                // pins of the same set. Junctions are not walked here, so they vanish once their
                // wires are merged.
                int& index = netIndex[std::size_t(find(it->second))];
                if (index < 0) {
                    index = int(m_nets.size());
                    m_nets.emplace_back();
                }
                Net& net = m_nets[std::size_t(index)];
                (pin->GetDirection() == FBDPinDirection::Output ? net.sources : net.sinks).push_back({e, pin});
                m_netOf[pin] = std::size_t(index);
            }
    }
    for (Net& net : m_nets) {
        // A net needs a source and a sink. Several sources are allowed in ladder only, where
        // SetOutput ORs them as parallel branches. A net is created for a pin, so when one list is
        // empty the other has an element to report.
        bool bad = net.sources.empty() || net.sinks.empty() || (net.sources.size() > 1 && !m_ladder);
        if (bad)
            Fail(F_CONNECTION, net.sinks.empty() ? net.sources[0].element : net.sinks[0].element,
                 net.sources.empty() ? L"no source"
                 : net.sinks.empty() ? L"no destination"
                                     : L"more than one source");
        // Only contacts, coils, rails and BOOL block pins join in parallel; a rail feeds no value box.
        if (m_ladder)
            for (const PinRef& s : net.sinks)
                for (const PinRef& src : net.sources)
                    if (src.element->GetType() == FBDOBJ_POWERRAIL &&
                        (s.element->GetType() == FBDOBJ_VARIABLE || s.element->GetType() == FBDOBJ_CONST))
                        Fail(F_RAIL, s.element, s.element->GetText());
    }
    return !m_failed;
}

// Data-flow order, left to right, then top to bottom; a cycle makes the evaluation ambiguous.
bool CNetworkCompiler::Order(std::vector<CPlcFBDElement*>& order)
{
    std::vector<CPlcFBDElement*> elements;
    for (CPlcObject* o : m_net.GetObjects()) {
        auto* e = static_cast<CPlcFBDElement*>(o);
        int t = e->GetType();
        if (t != FBDOBJ_CONNECTION && t != FBDOBJ_COMMENT && t != FBDOBJ_CROSS)
            elements.push_back(e);
    }
    std::map<CPlcFBDElement*, int> waiting;
    std::map<CPlcFBDElement*, std::vector<CPlcFBDElement*>> feeds;
    for (CPlcFBDElement* e : elements) {
        // A set, so that an element feeding two pins of this one counts once. If A drives both
        // inputs of B, waiting[B] is 1 and feeds[A] lists B once; the two must agree or B would
        // never reach zero.
        std::set<CPlcFBDElement*> from;
        for (CPlcObject* p : e->GetInputs())
            if (Net* net = NetOf(static_cast<CPlcFBDPin*>(p)))
                for (const PinRef& s : net->sources)
                    from.insert(s.element);
        waiting[e] = int(from.size());
        for (CPlcFBDElement* f : from)
            feeds[f].push_back(e);
    }
    // The comparison is reversed because the standard heap keeps its largest item in front: with
    // "later" as the order the earliest comes out first. Of ready elements at X 10 and X 20, the
    // one at 10 is taken. The identity settles equal positions, so the output does not depend on
    // addresses.
    auto later = [](CPlcFBDElement* a, CPlcFBDElement* b) {
        return std::make_tuple(a->GetX(), a->GetY(), a->GetIdentity()) >
               std::make_tuple(b->GetX(), b->GetY(), b->GetIdentity());
    };
    std::vector<CPlcFBDElement*> ready;
    for (CPlcFBDElement* e : elements)
        if (waiting[e] == 0)
            ready.push_back(e);
    std::make_heap(ready.begin(), ready.end(), later);
    while (!ready.empty()) {
        std::pop_heap(ready.begin(), ready.end(), later);
        CPlcFBDElement* e = ready.back();
        ready.pop_back();
        order.push_back(e);
        for (CPlcFBDElement* next : feeds[e])
            if (--waiting[next] == 0) {
                ready.push_back(next);
                std::push_heap(ready.begin(), ready.end(), later);
            }
    }
    // Elements on a loop, or fed by one, never get down to zero and are missing from the order. An
    // element wired to itself counts as its own source and is caught the same way.
    if (order.size() == elements.size())
        return true;
    for (CPlcFBDElement* e : elements)
        if (waiting[e] > 0) {
            Fail(F_CYCLE, e, e->GetIdentity()); // the first element of the feedback loop
            break;
        }
    return false;
}

// Asks the sinks in turn and returns the first type found, or an empty string. Element needs it
// for expressions, whose temporary must have a type before the expression is evaluated.
std::wstring CNetworkCompiler::SinkType(const Net& net)
{
    for (const PinRef& s : net.sinks) {
        CPlcFBDElement* e = s.element;
        const std::wstring& name = s.pin->GetPinName();
        switch (e->GetType()) {
        case FBDOBJ_VARIABLE: {
            OperandInfo info = m_e.Lookup(e->GetText());
            if (info.found)
                return info.type;
            // An undeclared variable says nothing about the type, so the next sink is asked.
            break;
        }
        case FBDOBJ_CONTACT:
        case FBDOBJ_COIL:
        case FBDOBJ_POWERRAIL:
        case FBDOBJ_JUMP:
        case FBDOBJ_RETURN:
            return L"BOOL";
        case FBDOBJ_FUNCTIONBLOCK: {
            if (name == L"EN")
                return L"BOOL";
            OperandInfo info = m_e.Lookup(e->GetInstance().empty() ? e->GetText() : e->GetInstance());
            // In-out pins carry the suffix $in, which is not part of the member name: "CNT$in" is
            // looked up as "CNT".
            std::wstring member = name.size() > 3 && name.compare(name.size() - 3, 3, L"$in") == 0
                                      ? name.substr(0, name.size() - 3)
                                      : name;
            if (info.definition)
                if (auto* block = dynamic_cast<CPlcProgram*>(info.definition))
                    if (CPlcVar* v = block->FindVariable(member))
                        return v->GetTypeName();
            break;
        }
        case FBDOBJ_OPERATOR: {
            // The operands share one type: another operand that has one decides.
            for (CPlcObject* p : e->GetInputs()) {
                Net* other = NetOf(static_cast<CPlcFBDPin*>(p));
                if (p == s.pin || other == nullptr || other == &net || name == L"EN")
                    continue;
                // A neighbour that is already evaluated gives its type directly. One that is not
                // can still help if a variable drives it, since the declaration is known without
                // evaluating anything.
                if (other->computed && !other->value.type.empty())
                    return other->value.type;
                for (const PinRef& src : other->sources)
                    if (src.element->GetType() == FBDOBJ_VARIABLE) {
                        OperandInfo info = m_e.Lookup(src.element->GetText());
                        if (info.found)
                            return info.type;
                    }
            }
            break;
        }
        case FBDOBJ_FUNCTION:
            if (name == L"EN")
                return L"BOOL";
            if (CPlcFunction* fn = m_e.FindFunction(e->GetText()))
                if (CPlcVar* v = fn->FindVariable(name))
                    return v->GetTypeName();
            break;
        default:
            break;
        }
    }
    return {};
}

bool CNetworkCompiler::Input(CPlcFBDElement* e, CPlcFBDPin* pin, Value& v, const std::wstring& wantType)
{
    // Covers both an open pin and a net whose sources have not all delivered.
    Net* net = NetOf(pin);
    if (net == nullptr || !net->computed) {
        Fail(m_ladder && (e->GetType() == FBDOBJ_CONTACT || e->GetType() == FBDOBJ_COIL) ? L_UNCONNECTED
                                                                                         : F_UNCONNECTED,
             e, pin->GetPinName());
        return false;
    }
    // Works on a copy: the type filled in and the negation below hold for this reader, while the
    // net keeps its value for the others.
    v = net->value;
    ++net->read;
    // Plain numbers arrive without a type and take the one this pin asks for; a 5 at an INT input
    // becomes INT. This is done before the negation so that Negate gets a typed value.
    if (v.type.empty())
        v.type = wantType;
    if (pin->IsNegated())
        v = m_out.Negate(v);
    return true;
}

// Must run once for each connected source pin. With three parallel contacts a, b and c the net
// holds a, then a OR b, then (a OR b) OR c, and only the third call makes it computed.
void CNetworkCompiler::SetOutput(CPlcFBDPin* pin, Value v)
{
    Net* net = NetOf(pin);
    if (net == nullptr)
        return; // an output nothing reads
    // The pin's own negation applies before the OR, so it inverts this branch and not the joined
    // value.
    if (pin->IsNegated())
        v = m_out.Negate(v);
    if (net->sourcesIn > 0) // a wired OR of several sources (LD)
        v = m_out.Or(net->value, v);
    // A value read more than once is computed once, when its last source is in.
    if (++net->sourcesIn == net->sources.size() && net->sinks.size() > 1)
        v = m_out.Materialize(v);
    net->value = v;
    // Readers are admitted from here on. Order places them behind all sources, so this is set by
    // the time they call Input, unless a source failed.
    net->computed = net->sourcesIn == net->sources.size();
}

// Writes the conditional jump around the block and hands back the label, which the caller must
// place after the guarded lines. An empty result means no jump was written; enoOperand is then
// TRUE.
std::wstring CNetworkCompiler::EnableBegin(CPlcFBDElement* e, std::wstring& enoOperand)
{
    enoOperand = L"TRUE";
    CPlcFBDPin* en = e->FindPin(FBDPinDirection::Input, L"EN");
    if (en == nullptr || NetOf(en) == nullptr)
        return {};
    Value v;
    if (!Input(e, en, v, L"BOOL"))
        return {};
    m_out.Load(v);
    // EN is stored because the block's own code overwrites the accumulator. ENO reads this
    // variable afterwards: TRUE when the block ran, FALSE when it was skipped.
    enoOperand = m_e.Hidden(L"$$en" + NamePart(std::to_wstring(m_net.GetOrder()) + L"_" + e->GetIdentity()), L"BOOL");
    m_e.Line(L"ST", enoOperand);
    std::wstring skip = m_e.NewLabel();
    // ST leaves the accumulator as it was, so the jump still tests EN and is taken when it is
    // FALSE.
    m_e.Line(L"JMPCN", skip);
    return skip;
}

// The name must already be case-transformed. A tree reads it if one of its parts does.
bool Reads(const Value& v, const std::wstring& name)
{
    if (v.kind != Value::Kind::Operand) {
        for (const Value& part : v.parts)
            if (Reads(part, name))
                return true;
        return false;
    }
    std::wstring text = CPlcObject::CaseTransformString(v.text);
    // The dot is part of the comparison so that "T1" matches "T1" and "T1.Q" but not "T10".
    return text == name || text.compare(0, name.size() + 1, name + L".") == 0;
}

void CNetworkCompiler::BeforeWrite(const std::wstring& written, const CPlcFBDElement* writer)
{
    std::wstring name = CPlcObject::CaseTransformString(written);
    for (Net& net : m_nets) {
        // Left alone are nets without a complete value, nets whose readers have all been served,
        // and values that do not mention the variable.
        if (!net.computed || net.read >= net.sinks.size() || !Reads(net.value, name))
            continue;
        // If X feeds both a coil writing X and a block further right, the block still has to see
        // the old X, so the value is held. If the writer is the sole sink, no copy is needed.
        bool others = false; // the writer's own inputs are read before it writes
        for (const PinRef& sink : net.sinks)
            others = others || sink.element != writer;
        if (others)
            net.value = m_out.Hold(net.value);
    }
}

// The first input pin carries the power. An element without any input is reported here, an unwired
// one by Input.
bool CNetworkCompiler::Power(CPlcFBDElement* e, Value& power)
{
    CPlcFBDPin* in = e->GetInputs().IsEmpty() ? nullptr : static_cast<CPlcFBDPin*>(e->GetInputs()[0]);
    if (in == nullptr) {
        Fail(L_UNCONNECTED, e, e->GetText());
        return false;
    }
    return Input(e, in, power, L"BOOL");
}

// Series connection is an AND of the incoming power with the contact's own value; parallel
// connection comes from SetOutput, which ORs the outputs meeting on one net.
void CNetworkCompiler::Contact(CPlcFBDElement* e)
{
    auto* contact = static_cast<CPlcLDContact*>(e);
    Value power;
    if (!Power(e, power))
        return;
    OperandInfo info = m_e.Lookup(e->GetText());
    // A declared name of the wrong type gives L_OPERAND, an unknown one L_CONTACT.
    if (!info.found || info.cls != TYVAR_BOOL)
        return Fail(info.found ? L_OPERAND : L_CONTACT, e, e->GetText());
    Value leaf = m_out.Contact(e->GetText(), contact->GetKind(),
                               NamePart(std::to_wstring(m_net.GetOrder()) + L"_" + e->GetIdentity()));
    for (CPlcObject* p : e->GetOutputs())
        SetOutput(static_cast<CPlcFBDPin*>(p), m_out.And(power, leaf));
}

// Reads the power, rescues pending readers of the operand, then writes it. The outputs carry on
// what the emitter returns as the power behind the coil.
void CNetworkCompiler::Coil(CPlcFBDElement* e)
{
    auto* coil = static_cast<CPlcLDCoil*>(e);
    Value power;
    if (!Power(e, power))
        return;
    OperandInfo info = m_e.Lookup(e->GetText());
    // Constants are refused here but not in Contact, because a coil writes its operand.
    if (!info.found || info.cls != TYVAR_BOOL || info.constant)
        return Fail(info.found ? L_OPERAND : L_COIL, e, e->GetText());
    // Tells the emitter whether anything is wired behind the coil, so that the power has to
    // survive the write.
    bool passes = false;
    for (CPlcObject* p : e->GetOutputs())
        passes = passes || NetOf(static_cast<CPlcFBDPin*>(p)) != nullptr;
    // Has to come before the coil writes its operand, or values that still mention the variable
    // would be read with the new content.
    BeforeWrite(e->GetText(), e);
    Value kept = m_out.Coil(power, e->GetText(), coil->GetKind(),
                            NamePart(std::to_wstring(m_net.GetOrder()) + L"_" + e->GetIdentity()), passes);
    for (CPlcObject* p : e->GetOutputs())
        SetOutput(static_cast<CPlcFBDPin*>(p), kept);
}

// A box with an input writes the variable, one with an output reads it, and one with both writes
// first, so its readers get the new content.
void CNetworkCompiler::Variable(CPlcFBDVariable* e)
{
    OperandInfo info = m_e.Lookup(e->GetText());
    if (!info.found) {
        if (m_ladder)
            return Fail(L_VARIABLE, e, e->GetText());
        // Reported directly because Fail knows only the letters F and L. That is why m_failed has
        // to be set by hand.
        m_e.Error(4360, L'C', Ref(e), e->GetText());
        m_failed = true;
        return;
    }
    if (!e->GetInputs().IsEmpty()) { // written
        Value v;
        if (!Input(e, static_cast<CPlcFBDPin*>(e->GetInputs()[0]), v, info.type))
            return;
        if (info.constant)
            return Fail(m_ladder ? L_OPERAND : F_INCONSISTENT, e, e->GetText());
        // Before the Load, not after it: holding other values writes code that goes through the
        // accumulator and would destroy the loaded one.
        BeforeWrite(e->GetText(), e);
        m_out.Load(v);
        m_e.Line(L"ST", e->GetText());
    }
    // Passes on the variable's name, not a copy of its content. Correct reading later relies on
    // every writer calling BeforeWrite.
    for (CPlcObject* p : e->GetOutputs())
        SetOutput(static_cast<CPlcFBDPin*>(p), Value::Operand(e->GetText(), info.type));
}

void CNetworkCompiler::Flow(CPlcFBDElement* e)
{
    CPlcFBDPin* in = e->GetInputs().IsEmpty() ? nullptr : static_cast<CPlcFBDPin*>(e->GetInputs()[0]);
    // An input that is missing or unwired makes the jump or return unconditional.
    bool conditional = in != nullptr && NetOf(in) != nullptr;
    if (conditional) {
        Value v;
        if (!Input(e, in, v, L"BOOL"))
            return;
        m_out.Load(v);
    }
    if (e->GetType() == FBDOBJ_RETURN) {
        m_e.Line(conditional ? L"RETC" : L"RET");
        return;
    }
    // Uses the same key as the label table, so the spelling rules for jump and label cannot drift
    // apart.
    std::wstring target = LabelKey(e->GetText());
    if (target.empty())
        return Fail(m_ladder ? L_JUMP : F_INCONSISTENT, e, e->GetText());
    auto it = m_labels.find(target);
    if (it == m_labels.end())
        return Fail(m_ladder ? L_NO_LABEL : F_INCONSISTENT, e, e->GetText());
    m_e.Line(conditional ? L"JMPC" : L"JMP", it->second);
}

// AND and OR of BOOL operands become part of their reader's chain: no position of their own.
bool IsChainOperator(const CPlcFBDElement* e)
{
    return e->GetType() == FBDOBJ_OPERATOR &&
           (CPlcObject::CaseTransformString(e->GetText()) == CPlcObject::CaseTransformString(L"AND") ||
            CPlcObject::CaseTransformString(e->GetText()) == CPlcObject::CaseTransformString(L"OR"));
}

// Opens the position for the block, then picks the route by element type: blocks and methods go to
// CallBlock, operators and functions to CallFunction.
void CNetworkCompiler::Call(CPlcFBDElement* e)
{
    if (!IsChainOperator(e))
        m_e.BeginPosition(Ref(e));
    for (CPlcObject* p : e->GetInputs()) {
        auto* pin = static_cast<CPlcFBDPin*>(p);
        // ADR and SIZEOF need the operand itself, and a negated value is a computed result with no
        // variable behind it.
        if (pin->IsNegated() && (e->GetText() == L"ADR" || e->GetText() == L"SIZEOF"))
            return Fail(e->GetText() == L"ADR" ? F_NEG_ADR : F_NEG_SIZEOF, e, e->GetText());
    }
    switch (e->GetType()) {
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_METHOD: {
        std::wstring instance = e->GetInstance();
        // Without an explicit instance the name comes from the identity: "FB:T1" gives "T1". If
        // the prefix is absent the block's text is used.
        if (instance.empty())
            instance = e->GetIdentity().rfind(L"FB:", 0) == 0 ? e->GetIdentity().substr(3) : e->GetText();
        // A method has no definition to check against, so CallBlock accepts its pin names as they
        // are and treats its outputs as BOOL.
        if (e->GetType() == FBDOBJ_METHOD)
            return CallBlock(e, nullptr, e->GetText());
        OperandInfo info = m_e.Lookup(instance);
        if (!info.found || info.definition == nullptr || info.definition->GetObjType() != PLCOBJ_FUNCTIONBLOCK)
            return Fail(F_INCONSISTENT, e, instance);
        return CallBlock(e, info.definition, instance);
    }
    case FBDOBJ_OPERATOR:
        return CallFunction(e, nullptr, e->GetText(), true);
    default:
        if (CPlcFunction* fn = m_e.FindFunction(e->GetText()))
            return CallFunction(e, fn, e->GetText(), false);
        return Fail(F_INCONSISTENT, e, e->GetText());
    }
}

namespace {
// A member of a function block by a pin's name; the compiled model may keep the names in the reader's case.
CPlcVar* FindMember(CPlcProgram* block, const std::wstring& member)
{
    if (CPlcVar* var = block->FindVariable(member))
        return var;
    return block->FindVariable(CPlcObject::CaseTransformString(member));
}
} // namespace

// Writes one CAL with named parameters, then publishes the outputs as operands of the instance. No
// result is copied here; a later call or write of the instance goes through BeforeWrite, which
// holds what is still to be read.
void CNetworkCompiler::CallBlock(CPlcFBDElement* e, CPlcObject* definition, const std::wstring& instance)
{
    // The cast relies on Call having checked for PLCOBJ_FUNCTIONBLOCK. It stays null for a method.
    auto* block = static_cast<CPlcProgram*>(definition);
    // The call changes the instance and what its in-outs are bound to.
    BeforeWrite(instance, e);
    // Repeats the guard for the variables bound to in-outs, since the block may write those too.
    // This must precede EnableBegin: the held copies have to be filled even when EN is FALSE and
    // the call is jumped over.
    for (CPlcObject* p : e->GetInputs()) {
        const std::wstring& name = static_cast<CPlcFBDPin*>(p)->GetPinName();
        Net* net = NetOf(static_cast<CPlcFBDPin*>(p));
        if (net && net->computed && net->value.kind == Value::Kind::Operand && name.size() > 3 &&
            name.compare(name.size() - 3, 3, L"$in") == 0)
            BeforeWrite(net->value.text, e);
    }
    std::wstring eno;
    std::wstring skip = EnableBegin(e, eno);
    std::wstring actuals;
    std::map<std::wstring, std::wstring> bound; // in-out -> the variable bound to it
    for (CPlcObject* p : e->GetInputs()) {
        auto* pin = static_cast<CPlcFBDPin*>(p);
        std::wstring name = pin->GetPinName();
        if (name == L"EN" || NetOf(pin) == nullptr)
            continue; // an open input keeps its value
        bool inout = name.size() > 3 && name.compare(name.size() - 3, 3, L"$in") == 0;
        std::wstring member = inout ? name.substr(0, name.size() - 3) : name;
        // The member supplies the type for untyped constants, and a pin that names no member stops
        // the compilation.
        CPlcVar* var = block ? FindMember(block, member) : nullptr;
        if (block && var == nullptr)
            return Fail(F_INCONSISTENT, e, name);
        Value v;
        if (!Input(e, pin, v, var ? var->GetTypeName() : std::wstring()))
            return;
        if (inout) {
            // Bound by reference: only a variable can be.
            if (v.kind != Value::Kind::Operand || v.negated || !m_e.Lookup(v.text).found || m_e.Lookup(v.text).constant)
                return Fail(F_CONNECTION, e, name);
            // Remembered so that the matching $out pin below leads back to this variable.
            bound[member] = v.text;
        } else {
            // A parameter is written as text, so a tree or a negated value must first become a
            // plain operand.
            v = m_out.Materialize(v);
        }
        // Builds the list piece by piece: IN and PT become "IN := a, PT := b".
        actuals += (actuals.empty() ? L"" : L", ") + member + L" := " + v.text;
    }
    m_e.Line(L"CAL", instance + (actuals.empty() ? L"" : L"(" + actuals + L")"));
    // Directly behind the CAL. Whatever SetOutput writes below runs on both paths, and after a
    // skipped call it sees the instance's previous values.
    if (!skip.empty())
        m_e.Label(skip);
    for (CPlcObject* p : e->GetOutputs()) {
        auto* pin = static_cast<CPlcFBDPin*>(p);
        std::wstring name = pin->GetPinName();
        if (name == L"ENO") {
            SetOutput(pin, Value::Operand(eno, L"BOOL"));
            continue;
        }
        bool inout = name.size() > 4 && name.compare(name.size() - 4, 4, L"$out") == 0;
        std::wstring member = inout ? name.substr(0, name.size() - 4) : name;
        CPlcVar* var = block ? FindMember(block, member) : nullptr;
        if (block && var == nullptr)
            return Fail(F_INCONSISTENT, e, name);
        // The output side of an in-out is the bound variable itself. An ordinary output reads a
        // member, as in "T1.Q".
        std::wstring text = inout && bound.count(member) ? bound[member] : instance + L"." + member;
        SetOutput(pin, Value::Operand(text, var ? var->GetTypeName() : L"BOOL"));
    }
}

// Operators by their block name; the others are functions (the standard ones included).
struct OperatorRow {
    const wchar_t* name;
    const wchar_t* il;
    // Marks the rows whose result is BOOL whatever the operands are, and which compare
    // neighbouring pairs when there are more than two.
    bool comparison;
};
// An empty il, as for MOVE, means no instruction between loading the operand and storing the
// result.
const OperatorRow g_operators[] = {
    {L"ADD", L"ADD", false}, {L"SUB", L"SUB", false}, {L"MUL", L"MUL", false}, {L"DIV", L"DIV", false},
    {L"AND", L"AND", false}, {L"OR", L"OR", false},   {L"XOR", L"XOR", false}, {L"GT", L"GT", true},
    {L"GE", L"GE", true},    {L"EQ", L"EQ", true},    {L"NE", L"NE", true},    {L"LE", L"LE", true},
    {L"LT", L"LT", true},    {L"MOD", L"MOD", false}, {L"SHL", L"SHL", false}, {L"SHR", L"SHR", false},
    {L"NOT", L"NOT", false}, {L"MOVE", L"", false},   {L"ADR", L"ADR", false}, {L"SIZEOF", L"SIZEOF", false},
};

// Finds the operator row or function, puts the inputs in order, settles the types, then writes
// load, operation and store. BOOL AND/OR without EN leaves early and writes nothing.
void CNetworkCompiler::CallFunction(CPlcFBDElement* e, CPlcFunction* fn, const std::wstring& op, bool isOperator)
{
    const OperatorRow* row = nullptr;
    std::wstring upper = op;
    for (wchar_t& c : upper)
        c = std::towupper(c);
    if (isOperator) {
        for (const OperatorRow& r : g_operators)
            if (upper == r.name)
                row = &r;
        // SHL and SHR are functions as well: a project's function of that name stands for the operator, as in IL.
        if (row != nullptr && (upper == L"SHL" || upper == L"SHR"))
            if (CPlcFunction* own = m_e.FindFunction(op); own != nullptr && !own->IsSystemFunction())
                row = nullptr;
        // After this test a null row means that fn is set. The code below depends on that when it
        // uses fn without a row.
        if (row == nullptr && (fn = m_e.FindFunction(op)) == nullptr)
            return Fail(F_INCONSISTENT, e, op);
    }
    // Inputs in order: an operator's by their place, a function's by parameter name.
    std::vector<CPlcFBDPin*> inputs;
    for (CPlcObject* p : e->GetInputs())
        if (static_cast<CPlcFBDPin*>(p)->GetPinName() != L"EN")
            inputs.push_back(static_cast<CPlcFBDPin*>(p));
    // Stays empty for operators, so their untyped constants wait for the type of the other
    // operands.
    std::vector<std::wstring> paramTypes(inputs.size());
    // IL passes parameters by position, so pins drawn in another order are rearranged: for a
    // function declared (A, B), pins B, A become A, B. A function that lists no input variables
    // keeps the drawn order.
    if (row == nullptr && fn != nullptr && !fn->GetInputVars().IsEmpty()) {
        std::vector<CPlcFBDPin*> ordered;
        for (CPlcObject* o : fn->GetInputVars()) {
            CPlcFBDPin* found = nullptr;
            for (CPlcFBDPin* pin : inputs)
                if (CPlcObject::CaseTransformString(pin->GetPinName()) == CPlcObject::CaseTransformString(o->GetName()))
                    found = pin;
            // Every declared input needs a pin; there is no default for a missing one.
            if (found == nullptr)
                return Fail(F_UNCONNECTED, e, o->GetName());
            paramTypes[ordered.size()] = static_cast<CPlcVar*>(o)->GetTypeName();
            ordered.push_back(found);
        }
        // A pin that matches no parameter leaves the two counts different.
        if (ordered.size() != inputs.size())
            return Fail(F_INCONSISTENT, e, op);
        inputs = ordered;
    }
    // Table operators need two operands, except NOT, ADR, SIZEOF and MOVE, which manage with one.
    if (inputs.empty() ||
        (row && row->il[0] != 0 && upper != L"NOT" && upper != L"ADR" && upper != L"SIZEOF" && inputs.size() < 2))
        return Fail(F_UNCONNECTED, e, op);
    for (CPlcObject* p : e->GetOutputs())
        if (IsFunctionOutput(fn, static_cast<CPlcFBDPin*>(p)->GetPinName()))
            return Fail(F_INCONSISTENT, e, op + L"." + static_cast<CPlcFBDPin*>(p)->GetPinName());
    std::wstring eno;
    std::wstring skip = EnableBegin(e, eno);
    std::vector<Value> values(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (!Input(e, inputs[i], values[i], paramTypes[i]))
            return;
    // Untyped constants take the type of the other operands.
    std::wstring type;
    // The last typed operand decides. In ADD of an INT variable and a plain 5 the type becomes INT
    // and the 5 takes it; if none is typed it stays empty.
    for (const Value& v : values)
        if (!v.type.empty())
            type = v.type;
    for (Value& v : values)
        if (v.type.empty())
            v.type = type;
    std::wstring result;
    if (row && row->comparison)
        result = L"BOOL";
    else if (row && upper == L"ADR")
        result = L"DWORD";
    else if (row && upper == L"SIZEOF")
        result = L"DINT";
    else if (row)
        result = type;
    else
        result = ResultType(fn, type);
    // Comparisons may go on without an operand type because their result is BOOL anyway. Any other
    // operator would have no type for its result variable.
    if (result.empty() || (row && type.empty() && !(row->comparison)))
        return Fail(F_TYPE, e, op);
    // AND and OR of BOOL operands stay a tree: their reader writes one accumulator chain.
    if (row && skip.empty() && (upper == L"AND" || upper == L"OR") && result == L"BOOL") {
        // Folds from the left: a, b, c give (a AND b) AND c. With EN connected this route is
        // closed, since the result must then be stored to survive a skipped run.
        Value tree = values[0];
        for (std::size_t i = 1; i < values.size(); ++i)
            tree = upper == L"AND" ? m_out.And(tree, values[i]) : m_out.Or(tree, values[i]);
        for (CPlcObject* p : e->GetOutputs()) {
            auto* pin = static_cast<CPlcFBDPin*>(p);
            SetOutput(pin, pin->GetPinName() == L"ENO" ? Value::Operand(eno, L"BOOL") : tree);
        }
        return;
    }
    // An AND or OR that gets this far writes its own lines, because it has EN or works on other
    // types than BOOL, so it now gets the position that Call withheld.
    if (IsChainOperator(e))
        m_e.BeginPosition(Ref(e));
    // Operands after the first are variables or constants.
    for (std::size_t i = 1; i < values.size(); ++i)
        values[i] = m_out.Materialize(values[i]);
    if (row && (upper == L"ADR" || upper == L"SIZEOF")) {
        // The instruction takes a name, so a computed or negated value cannot be used.
        if (values[0].kind != Value::Kind::Operand || values[0].negated)
            return Fail(F_CONNECTION, e, op);
        m_e.Line(row->il, values[0].text);
    } else if (row && upper == L"NOT") {
        m_out.Load(values[0]);
        m_e.Line(L"NOT");
    } else if (row && row->comparison && values.size() > 2) {
        // a < b < c: each neighbouring pair, ANDed.
        std::wstring acc = m_e.Temp(L"BOOL");
        for (std::size_t i = 0; i + 1 < values.size(); ++i) {
            m_out.Load(i == 0 ? values[0] : values[i]);
            m_e.Line(row->il, values[i + 1].text);
            // The first pair has nothing to combine with, and acc is not yet written at that
            // point.
            if (i > 0)
                m_e.Line(L"AND", acc);
            m_e.Line(L"ST", acc);
        }
        m_e.Line(L"LD", acc);
    } else {
        m_out.Load(values[0]);
        if (row && row->il[0] != 0) {
            // Chains on the accumulator: ADD of a, b and c becomes LD a, ADD b, ADD c. With SUB
            // this gives (a - b) - c, so the operand order matters.
            for (std::size_t i = 1; i < values.size(); ++i)
                m_e.Line(row->il, values[i].text);
        } else if (!row) {
            // The first argument travels in the accumulator and just the remaining ones are
            // listed. With a single input the list is empty.
            std::wstring args;
            for (std::size_t i = 1; i < values.size(); ++i)
                args += (i > 1 ? L", " : L"") + values[i].text;
            m_e.Line(op, args);
        }
    }
    // The result: kept in a member of its own under EN (it keeps its value while the block does not
    // run), else in a temporary.
    std::wstring store = !skip.empty() ? Kept(e, L"out", result) : m_e.Temp(result);
    // Stands ahead of the skip label, so a run with EN FALSE leaves the kept result untouched.
    m_e.Line(L"ST", store);
    if (!skip.empty())
        m_e.Label(skip);
    for (CPlcObject* p : e->GetOutputs()) {
        auto* pin = static_cast<CPlcFBDPin*>(p);
        if (pin->GetPinName() == L"ENO")
            SetOutput(pin, Value::Operand(eno, L"BOOL"));
        else
            SetOutput(pin, Value::Operand(store, result));
    }
}

void CNetworkCompiler::Element(CPlcFBDElement* e)
{
    m_e.SetElement(Ref(e));
    switch (e->GetType()) {
    case FBDOBJ_POWERRAIL:
        // Side 0 feeds TRUE into the rungs. A rail on the other side writes nothing and its input
        // is not read.
        if (static_cast<CPlcLDPowerRail*>(e)->GetSide() == 0)
            for (CPlcObject* p : e->GetOutputs())
                SetOutput(static_cast<CPlcFBDPin*>(p), Value::Operand(L"TRUE", L"BOOL"));
        return;
    case FBDOBJ_CONTACT:
        return Contact(e);
    case FBDOBJ_COIL:
        return Coil(e);
    case FBDOBJ_VARIABLE:
        return Variable(static_cast<CPlcFBDVariable*>(e));
    case FBDOBJ_CONST: {
        OperandInfo info = m_e.Lookup(e->GetText());
        // The box must hold a constant; a variable's name in it is refused even though the lookup
        // finds it.
        if (!info.found || !info.constant)
            return Fail(m_ladder ? L_CONSTANT : F_INCONSISTENT, e, e->GetText());
        // A plain number takes the type its reader wants.
        bool typed = e->GetText().find(L'#') != std::wstring::npos || info.cls == TYVAR_BOOL ||
                     info.cls == TYVAR_STRING || info.cls == TYVAR_REAL || info.cls == TYVAR_LREAL;
        for (CPlcObject* p : e->GetOutputs())
            SetOutput(static_cast<CPlcFBDPin*>(p), Value::Operand(e->GetText(), typed ? info.type : L""));
        return;
    }
    case FBDOBJ_EXPRESSION:
        // Evaluated once per connected output, each time into a temporary of the type that
        // output's readers expect. Without a reader that names a type there is nothing to declare
        // the temporary with.
        for (CPlcObject* p : e->GetOutputs()) {
            auto* pin = static_cast<CPlcFBDPin*>(p);
            Net* net = NetOf(pin);
            if (net == nullptr)
                continue;
            std::wstring type = SinkType(*net);
            if (type.empty())
                return Fail(F_TYPE, e, e->GetText());
            std::wstring target = m_e.Temp(type);
            m_e.Expression(e->GetText(), target);
            SetOutput(pin, Value::Operand(target, type));
        }
        return;
    case FBDOBJ_JUMP:
    case FBDOBJ_RETURN:
        return Flow(e);
    default:
        if (IsCall(e->GetType()))
            return Call(e);
        return Fail(F_INVALID_NETWORK, e, e->GetIdentity());
    }
}

// Goes through the whole order without stopping, unlike the main loop in Compile, and follows the
// data flow so that the messages come in that sequence.
bool CNetworkCompiler::LadderOperandsDeclared(const std::vector<CPlcFBDElement*>& order)
{
    bool all = true;
    for (CPlcFBDElement* e : order)
        if ((e->GetType() == FBDOBJ_CONTACT || e->GetType() == FBDOBJ_COIL) && !m_e.Lookup(e->GetText()).found) {
            Fail(e->GetType() == FBDOBJ_CONTACT ? L_CONTACT : L_COIL, e, e->GetText());
            all = false;
        }
    return all;
}

void CNetworkCompiler::Compile()
{
    m_e.BeginPosition(CodeRef(m_net.GetOrder(), {}));
    // The label is placed before any check, so it exists for jumps from other networks even if
    // this one turns out to be faulty.
    if (!m_net.GetLabel().empty()) {
        auto it = m_labels.find(LabelKey(m_net.GetLabel()));
        if (it != m_labels.end())
            m_e.Label(it->second);
    }
    if (!m_net.IsValid())
        return Fail(F_INVALID_NETWORK, nullptr, m_net.GetLabel());
    std::vector<CPlcFBDElement*> order;
    // Order works on the nets, so it runs only when BuildNets succeeded.
    if (!BuildNets() || !Order(order))
        return;
    if (m_ladder && !LadderOperandsDeclared(order))
        return;
    for (CPlcFBDElement* e : order) {
        // Ladder elements are valid in ladder networks alone; elsewhere they end the compilation
        // of this network.
        if (!m_ladder &&
            (e->GetType() == FBDOBJ_CONTACT || e->GetType() == FBDOBJ_COIL || e->GetType() == FBDOBJ_POWERRAIL))
            return Fail(F_INVALID_NETWORK, e, e->GetIdentity());
        Element(e);
        // Stops at the first failing element. Its outputs were not delivered, so its readers would
        // only add follow-up errors.
        if (m_failed)
            return;
    }
    // No net reaches beyond its network, so no value still refers to a temporary here.
    m_e.ReleaseTemps();
}

} // namespace

// Reads the body, collects the labels of all networks, then compiles the networks one after
// another into the same emitter. Finish gives the final verdict.
bool CompileFbdBody(CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project, CPlcErrors* errors,
                    bool ladder)
{
    CBodyEmitter out(pou, module, project, errors);
    std::wstring error;
    std::unique_ptr<CPlcFBDCode> code(ladder ? CPlcFBDCode::DeserializeLD(pou->GetSourceText(), &error)
                                             : CPlcFBDCode::DeserializeFBD(pou->GetSourceText(), &error));
    if (!code) {
        out.Error(F_INVALID_NETWORK, L'F', {}, error);
        return false;
    }
    // Network labels become IL labels of ours (any text can be a label; a jump names it with or
    // without its trailing colon).
    std::map<std::wstring, std::wstring> labels;
    // A separate pass ahead of compiling, so that a jump finds the label of a network further
    // down. The label of network 3 becomes $$N3; for equal keys the first network's entry stays.
    for (CPlcObject* o : code->GetNetworks()) {
        auto* n = static_cast<CPlcFBDNetwork*>(o);
        if (!n->GetLabel().empty())
            labels.emplace(LabelKey(n->GetLabel()), L"$$N" + std::to_wstring(n->GetOrder()));
    }
    CValueEmitter values(out);
    for (CPlcObject* o : code->GetNetworks()) {
        auto* n = static_cast<CPlcFBDNetwork*>(o);
        // A fresh compiler per network keeps nets and the failure flag apart, so an error in one
        // network does not stop the others from being checked.
        CNetworkCompiler(values, *n, ladder, labels).Compile();
    }
    return out.Finish();
}

} // namespace graphlower
