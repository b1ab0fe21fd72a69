// LD2 bodies to IL (GRAPHIC_FORMS.md, "Compiling LD2"): per network, the assignments in order; the
// input tree is an AND/OR chain (series, parallel), boxes are called as in FBD, outputs are coils,
// jumps, returns and the temporaries branches read.
#include <map>

#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/lower/GraphEmitter.h"
#include "QeTranslator/graph/lower/GraphValue.h"

namespace graphlower {

namespace {

// Lowers one network. Each network gets a fresh object, so m_written, and with it the temporaries
// a branch may read, ends with the network. Tree, Box and PinValue call each other: a box on a pin
// is lowered, with its own inputs, before the box that reads it. Failures return false up to
// Compile, or set m_failed where the method returns nothing.
class CLd2NetworkCompiler {
public:
    CLd2NetworkCompiler(CValueEmitter& out, CPlcLD2Network& network, const std::map<std::wstring, std::wstring>& labels)
        : m_out(out), m_e(out.Emitter()), m_net(network), m_labels(labels)
    {}
    void Compile();

private:
    std::wstring Ref(const CPlcLD2Object* o) const { return CodeRef(m_net.GetOrder(), o ? o->GetID() : L""); }
    // Network order and object id together, "3_12" for object 12 of network 3 before NamePart, so
    // equal ids in two networks lead to separate hidden variables.
    std::wstring Tag(const CPlcLD2Object* o) const
    {
        return NamePart(std::to_wstring(m_net.GetOrder()) + L"_" + o->GetID());
    }
    void Fail(int number, const CPlcLD2Object* o, const std::wstring& text)
    {
        m_e.Error(number, number >= 1153 ? L'L' : L'F', Ref(o), text);
        m_failed = true;
    }
    // The power a tree passes on, given the power in front of it (null: the left rail).
    bool Tree(CPlcLD2Object* o, const Value* before, Value& out);
    // out is the value on the power line behind the box; it can be a number when the box feeds a
    // pin.
    bool Box(CPlcLD2ExeObject* box, const Value* before, Value& out);
    bool PinValue(CPlcLD2Pin* pin, const std::wstring& type, Value& out);
    void Output(CPlcLD2Object* o, const Value& power);

    CValueEmitter& m_out;
    CBodyEmitter& m_e;
    CPlcLD2Network& m_net;
    const std::map<std::wstring, std::wstring>& m_labels;
    std::map<std::wstring, Value> m_written; // temporaries written so far
    bool m_failed = false;
};

// "Loop: " and "Loop" give the same key. Network labels and jump targets both go through here, so
// a colon or blank at the end does not keep a jump from its label.
std::wstring LabelKey(std::wstring label)
{
    while (!label.empty() && (label.back() == L':' || label.back() == L' '))
        label.pop_back();
    return CPlcObject::CaseTransformString(label);
}

// The pin must be connected: GetConnected is used without a test, and Box checks that before it
// calls. type is what the reader expects, "" when it has no type to give.
bool CLd2NetworkCompiler::PinValue(CPlcLD2Pin* pin, const std::wstring& type, Value& out)
{
    CPlcLD2Object* o = pin->GetConnected();
    m_e.SetElement(Ref(o));
    switch (o->GetType()) {
    case FBDOBJ_VARIABLE:
    case FBDOBJ_CONST: {
        const std::wstring& name = static_cast<CPlcLD2Leaf*>(o)->GetName2();
        OperandInfo info = m_e.Lookup(name);
        if (!info.found) {
            Fail(o->GetType() == FBDOBJ_CONST ? 1158 : 1157, o, name);
            return false;
        }
        // A constant without '#' that is no BOOL takes the reader's type: 5 on an INT pin becomes
        // INT, while T#1s keeps the type that Lookup gave. If the reader has none, the type stays
        // empty and Box fills in the common type of its inputs.
        out = Value::Operand(name, o->GetType() == FBDOBJ_CONST && name.find(L'#') == std::wstring::npos &&
                                           info.cls != TYVAR_BOOL
                                       ? type
                                       : info.type);
        break;
    }
    case FBDOBJ_EXPRESSION: {
        // The temporary that takes the result needs a type, so an expression is refused where the
        // reader offers none.
        if (type.empty()) {
            Fail(1030, o, static_cast<CPlcLD2Leaf*>(o)->GetName2());
            return false;
        }
        std::wstring target = m_e.Temp(type);
        m_e.Expression(static_cast<CPlcLD2Leaf*>(o)->GetName2(), target);
        out = Value::Operand(target, type);
        break;
    }
    default:
        if (!Tree(o, nullptr, out))
            return false;
        break;
    }
    if (pin->IsNegated())
        out = m_out.Negate(out);
    return true;
}

// Order of the emitted code: the inputs in pin order, with EN's jump among them, then the call and
// the store of the result, then the label that the jump goes to, and last the outputs. The outputs
// therefore run whether or not EN was TRUE.
bool CLd2NetworkCompiler::Box(CPlcLD2ExeObject* box, const Value* before, Value& out)
{
    m_e.BeginPosition(Ref(box));
    const std::wstring& type = box->GetTypeName();
    CPlcProgram* definition = nullptr;
    CPlcFunction* fn = nullptr;
    std::wstring instance = box->GetInstanceName();
    bool block = box->GetType() == FBDOBJ_FUNCTIONBLOCK;
    if (block) {
        OperandInfo info = m_e.Lookup(instance);
        if (!info.found || !info.definition || info.definition->GetObjType() != PLCOBJ_FUNCTIONBLOCK) {
            Fail(1031, box, instance);
            return false;
        }
        definition = static_cast<CPlcProgram*>(info.definition);
    } else {
        fn = m_e.FindFunction(type);
        static const wchar_t* const ops[] = {L"ADD", L"SUB", L"MUL", L"DIV", L"AND", L"OR", L"XOR",
                                             L"GT",  L"GE",  L"EQ",  L"NE",  L"LE",  L"LT"};
        bool op = false;
        for (const wchar_t* o : ops)
            op = op || CPlcObject::CaseTransformString(type) == CPlcObject::CaseTransformString(o);
        if (!op && fn == nullptr) {
            Fail(1031, box, type);
            return false;
        }
        // An operator name wins over a function of the same name. From here on, a box that is no
        // block and has a null fn is an operator.
        if (op)
            fn = nullptr;
    }
    // A function or operator stores one result, and the output loop below gives it to the pins
    // other than ENO. A pin that IsFunctionOutput recognises is therefore refused, before the
    // inputs are lowered.
    for (CPlcLD2Pin* pin : box->GetOutputPins())
        if (IsFunctionOutput(fn, pin->GetPinName())) {
            Fail(1031, box, type + L"." + pin->GetPinName());
            return false;
        }
    CPlcLD2Pin* power = box->GetFirstBoolInputPin();
    Value powerValue = before ? *before : Value::Operand(L"TRUE", L"BOOL");
    std::wstring skip, eno = L"TRUE";
    std::vector<std::pair<std::wstring, Value>> inputs;
    std::map<std::wstring, std::wstring> bound; // in-out -> the variable bound to it
    // An operator's operands share one type: a variable on one of them decides it.
    std::wstring operandType;
    // EN is left out, as its BOOL says nothing about the operands. In an ADD of 5 and an INT
    // variable, the first variable found gives INT and 5 takes it.
    if (!block && fn == nullptr)
        for (CPlcLD2Pin* pin : box->GetInputPins())
            if (pin->GetPinName() != L"EN" && pin->IsConnected() && pin->GetConnected()->GetType() == FBDOBJ_VARIABLE) {
                OperandInfo info = m_e.Lookup(static_cast<CPlcLD2Leaf*>(pin->GetConnected())->GetName2());
                if (info.found && operandType.empty())
                    operandType = info.type;
            }
    for (CPlcLD2Pin* pin : box->GetInputPins()) {
        Value v;
        const std::wstring& name = pin->GetPinName();
        CPlcVar* var = definition ? definition->FindVariable(name) : fn ? fn->FindVariable(name) : nullptr;
        // The power in front of the box enters at its first BOOL input if nothing is connected
        // there.
        if (pin == power && !pin->IsConnected()) {
            v = powerValue;
        } else if (!pin->IsConnected()) {
            if (block)
                continue; // keeps its value
            Fail(1153, box, name);
            return false;
        } else if (!PinValue(pin, var ? var->GetTypeName() : operandType, v)) {
            return false;
        }
        if (block && var != nullptr && definition->GetInOutVars().IndexOf(var) >= 0) {
            // An in-out is bound by reference: only a variable can be.
            OperandInfo info = v.kind == Value::Kind::Operand && !v.negated ? m_e.Lookup(v.text) : OperandInfo{};
            if (!info.found || info.constant) {
                Fail(1155, box, name);
                return false;
            }
            bound[name] = v.text;
        }
        // EN is kept in a variable because ENO and the power line read it after the call. When it
        // is FALSE, JMPCN skips the inputs that follow, the call and the store. EN does not join
        // inputs, so it is not passed as an argument.
        if (name == L"EN") {
            m_out.Load(v);
            eno = m_e.Hidden(L"$$en" + Tag(box), L"BOOL");
            m_e.Line(L"ST", eno);
            skip = m_e.NewLabel();
            m_e.Line(L"JMPCN", skip);
            continue;
        }
        inputs.emplace_back(name, v);
    }
    m_e.SetElement(Ref(box));
    std::wstring result;
    if (block) {
        // Materialize may write lines of its own, so the argument text is gathered first and CAL
        // follows as one line.
        std::wstring actuals;
        for (auto& [name, v] : inputs)
            actuals += (actuals.empty() ? L"" : L", ") + name + L" := " + m_out.Materialize(v).text;
        m_e.Line(L"CAL", instance + (actuals.empty() ? L"" : L"(" + actuals + L")"));
    } else {
        if (inputs.empty()) {
            Fail(1153, box, type);
            return false;
        }
        std::wstring common;
        // The last typed input decides; values still without a type take this one.
        for (auto& [name, v] : inputs)
            if (!v.type.empty())
                common = v.type;
        std::vector<Value> values;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            Value v = inputs[i].second;
            if (v.type.empty())
                v.type = common;
            // The first value may stay a tree, since it is loaded straight into the accumulator.
            // The others are made plain now, because a temporary computed after that load would
            // overwrite it.
            values.push_back(i == 0 ? v : m_out.Materialize(v));
        }
        m_out.Load(values[0]);
        if (fn) {
            std::wstring args;
            // The first argument is in the accumulator, so the line lists the arguments from the
            // second on.
            for (std::size_t i = 1; i < values.size(); ++i)
                args += (i > 1 ? L", " : L"") + values[i].text;
            m_e.Line(type, args);
            result = ResultType(fn, common);
        } else {
            std::wstring up = CPlcObject::CaseTransformString(type);
            for (wchar_t& c : up)
                c = std::towupper(c);
            // Three inputs a, b and c of ADD give LD a, ADD b, ADD c.
            for (std::size_t i = 1; i < values.size(); ++i)
                m_e.Line(up, values[i].text);
            bool comparison = up == L"GT" || up == L"GE" || up == L"EQ" || up == L"NE" || up == L"LE" || up == L"LT";
            result = comparison ? L"BOOL" : common;
        }
        // An ADD of 5 and 7 ends here: neither has a type, so there is none for the variable that
        // takes the result.
        if (result.empty()) {
            Fail(1030, box, type);
            return false;
        }
        // With EN the store can be skipped while the result is still read below, so it goes into a
        // variable of the box's own that keeps the last result; a temporary is given back when the
        // network ends.
        std::wstring store = skip.empty() ? m_e.Temp(result) : m_e.Hidden(L"$$o" + Tag(box), result);
        m_e.Line(L"ST", store);
        // Name and type travel in one string and are split again at the line break in the output
        // loop.
        result = store + L"\n" + result;
    }
    if (!skip.empty())
        m_e.Label(skip);
    // Outputs: the power line goes on, other outputs are stored into what stands on them.
    Value line = Value::Operand(eno, L"BOOL");
    bool haveLine = false;
    for (CPlcLD2Pin* pin : box->GetOutputPins()) {
        std::wstring text, ptype;
        if (pin->GetPinName() == L"ENO") {
            text = eno;
            ptype = L"BOOL";
        } else if (block) {
            CPlcVar* var = definition->FindVariable(pin->GetPinName());
            if (var == nullptr) {
                Fail(1031, box, pin->GetPinName());
                return false;
            }
            // An in-out pin on the output side reads the variable bound on the input side, not a
            // member of the instance.
            auto it = bound.find(pin->GetPinName());
            text = it != bound.end() ? it->second : instance + L"." + pin->GetPinName();
            ptype = var->GetTypeName();
        } else {
            std::size_t cut = result.find(L'\n');
            text = result.substr(0, cut);
            ptype = result.substr(cut + 1);
        }
        Value v = Value::Operand(text, ptype);
        if (pin->IsNegated())
            v = m_out.Negate(v);
        // The first pin with an output line carries the power on. If there is none, line stays at
        // EN's value, or at TRUE without EN.
        if (pin->HasOutputLine() && !haveLine) {
            line = v;
            haveLine = true;
        }
        if (CPlcLD2Object* target = pin->GetConnected()) {
            m_e.SetElement(Ref(target));
            const std::wstring& name = static_cast<CPlcLD2Leaf*>(target)->GetName2();
            OperandInfo info = m_e.Lookup(name);
            if (!info.found || info.constant) {
                Fail(info.found ? 1155 : 1157, target, name);
                return false;
            }
            if (target->GetType() == FBDOBJ_COIL)
                m_out.Coil(v, name, static_cast<CPlcLD2Leaf*>(target)->GetKind(), Tag(target), false);
            else {
                m_out.Load(v);
                m_e.Line(L"ST", name);
            }
        }
    }
    out = line.IsBool() ? m_out.Materialize(line) : line;
    return true;
}

bool CLd2NetworkCompiler::Tree(CPlcLD2Object* o, const Value* before, Value& out)
{
    if (o == nullptr) {
        out = before ? *before : Value::Operand(L"TRUE", L"BOOL");
        return true;
    }
    m_e.SetElement(Ref(o));
    switch (o->GetType()) {
    case FBDOBJ_CONTACT: {
        auto* c = static_cast<CPlcLD2Leaf*>(o);
        OperandInfo info = m_e.Lookup(c->GetName2());
        if (!info.found || info.cls != TYVAR_BOOL) {
            Fail(info.found ? 1155 : 1156, o, c->GetName2());
            return false;
        }
        Value leaf = m_out.Contact(c->GetName2(), c->GetKind(), Tag(o));
        out = before ? m_out.And(*before, leaf) : leaf;
        return true;
    }
    // acc holds the power so far and goes into the next part as its before; the part answers the
    // power behind itself. An empty series passes on what it got, or TRUE.
    case FBDOBJ_SERIES: {
        Value acc;
        bool have = before != nullptr;
        if (have)
            acc = *before;
        for (CPlcLD2Object* part : static_cast<CPlcLD2Group*>(o)->GetOperands()) {
            Value next;
            if (!Tree(part, have ? &acc : nullptr, next))
                return false;
            acc = next;
            have = true;
        }
        out = have ? acc : Value::Operand(L"TRUE", L"BOOL");
        return true;
    }
    case FBDOBJ_PARALLEL: {
        Value acc;
        bool have = false;
        for (CPlcLD2Object* part : static_cast<CPlcLD2Group*>(o)->GetOperands()) {
            Value next;
            // Branches start from the rail, and the power in front is ANDed once at the end: x in
            // series with a parallel of a and b gives "LD x", "AND( a", "OR b", ")".
            if (!Tree(part, nullptr, next))
                return false;
            acc = have ? m_out.Or(acc, next) : next;
            have = true;
        }
        if (!have) {
            Fail(1153, o, o->GetID());
            return false;
        }
        out = before ? m_out.And(*before, acc) : acc;
        return true;
    }
    case FBDOBJ_FUNCTIONBLOCK:
    case FBDOBJ_FUNCTION:
    case FBDOBJ_OPERATOR:
    case FBDOBJ_METHOD:
        return Box(static_cast<CPlcLD2ExeObject*>(o), before, out);
    default:
        Fail(1155, o, o->GetID());
        return false;
    }
}

void CLd2NetworkCompiler::Output(CPlcLD2Object* o, const Value& power)
{
    m_e.SetElement(Ref(o));
    switch (o->GetType()) {
    case FBDOBJ_COIL: {
        auto* coil = static_cast<CPlcLD2Leaf*>(o);
        OperandInfo info = m_e.Lookup(coil->GetName2());
        if (!info.found || info.cls != TYVAR_BOOL || info.constant)
            return Fail(info.found ? 1155 : 1159, o, coil->GetName2());
        m_out.Coil(power, coil->GetName2(), coil->GetKind(), Tag(o), false);
        return;
    }
    case FBDOBJ_TMPVAR: {
        // The id is entered in m_written when the store is emitted, so a later assignment of the
        // network can start from this value.
        std::wstring name = m_e.Hidden(L"$$b" + Tag(o), L"BOOL");
        m_out.Load(power);
        m_e.Line(L"ST", name);
        m_written[o->GetID()] = Value::Operand(name, L"BOOL");
        return;
    }
    case FBDOBJ_RETURN: {
        bool conditional = static_cast<CPlcLD2Return*>(o)->IsConditional();
        if (conditional)
            m_out.Load(power);
        m_e.Line(conditional ? L"RETC" : L"RET");
        return;
    }
    case FBDOBJ_JUMP: {
        auto* jump = static_cast<CPlcLD2Jump*>(o);
        std::wstring target = LabelKey(jump->GetName2());
        if (target.empty() || target == L"?")
            return Fail(1160, o, jump->GetName2());
        auto it = m_labels.find(target);
        if (it == m_labels.end())
            return Fail(1154, o, jump->GetName2());
        if (jump->IsConditional())
            m_out.Load(power);
        m_e.Line(jump->IsConditional() ? L"JMPC" : L"JMP", it->second);
        return;
    }
    default:
        return Fail(1155, o, o->GetID());
    }
}

void CLd2NetworkCompiler::Compile()
{
    m_e.BeginPosition(CodeRef(m_net.GetOrder(), {}));
    if (!m_net.GetLabel().empty()) {
        auto it = m_labels.find(LabelKey(m_net.GetLabel()));
        if (it != m_labels.end())
            m_e.Label(it->second);
    }
    for (CPlcLD2Assignment* a : m_net.GetAssignments()) {
        Value before;
        bool branch = !a->GetBranchSource().empty();
        if (branch) {
            // The map holds what earlier assignments stored, so the order of the assignments
            // decides whether a branch can be lowered.
            auto it = m_written.find(a->GetBranchSource());
            if (it == m_written.end()) // read before its writer (or no writer at all)
                return Fail(1155, a, L"temporary " + a->GetBranchSource() + L" read before it is written");
            before = it->second;
        }
        Value power;
        if (!Tree(a->GetInput(), branch ? &before : nullptr, power))
            return;
        // A value read by several outputs is computed once.
        // Outputs after the first see the power as it was before the first one stored.
        if (a->GetOutputs().size() > 1 && !(power.kind == Value::Kind::Operand && power.text == L"TRUE"))
            power = m_out.Hold(power);
        for (CPlcLD2Object* o : a->GetOutputs()) {
            Output(o, power);
            if (m_failed)
                return;
        }
    }
    m_e.ReleaseTemps();
}

} // namespace

bool CompileLd2Body(CPlcProgram* pou, CPlcModule* module, const std::vector<CPlcModule*>& project, CPlcErrors* errors)
{
    CBodyEmitter out(pou, module, project, errors);
    CPlcLD2Code code;
    try {
        code.XMLDeserialize(pou->GetSourceText());
    } catch (const CPlcLD2Exception& e) {
        std::string what = e.what();
        out.Error(1025, L'F', {}, std::wstring(what.begin(), what.end()));
        return false;
    }
    // Labels are gathered before a network is compiled, so a jump can go to a later network. A
    // network of order 3 labelled "Loop:" is entered as $$N3 under the key of "Loop".
    std::map<std::wstring, std::wstring> labels;
    for (CPlcLD2Network* n : code.GetNetworks())
        if (!n->GetLabel().empty())
            labels.emplace(LabelKey(n->GetLabel()), L"$$N" + std::to_wstring(n->GetOrder()));
    CValueEmitter values(out);
    // A network that fails leaves just its own Compile, so the ones after it are still lowered and
    // report their own errors.
    for (CPlcLD2Network* n : code.GetNetworks())
        CLd2NetworkCompiler(values, *n, labels).Compile();
    return out.Finish();
}

} // namespace graphlower
