/*
 * Chart bodies start here as model objects: the helpers fill a CPlcSFCNetwork with steps,
 * transitions and wires, and FixtureBody assembles one chart from them and returns its serialised
 * text. Tests hand that text to the engine inside Engine, or build blocks in that engine directly.
 * Pins and wires meet by wire number, so the number a pin refers to has to be the number of the
 * Wire call that names this pin. Within FixtureBody the objects and wires come first, then
 * ResolveReferences, then the code bodies, and serialising comes last.
 */
#pragma once
// What the SFC tests share: an engine over a private profile with the recording view, and a chart built with
// the model's own objects (a sequence, an alternative and a simultaneous branch, conditions of every kind, a
// jump, an initial step with N and P codes in ST, IL and SFC).
#include <memory>
#include <string>

#include "Dravonix/graph/tests/GraphFixtures.h"
#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCGraphTransition.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"

namespace sfctest {

// The member order matters: the profile takes its path from temp and the engine keeps to the
// profile by pointer. Destruction runs the other way round, so the engine goes first, while its
// view, profile and folder still exist.
struct Engine {
    TempFolder temp;
    qe::Profile profile{temp.path() / "Dravonix.ini"};
    graphtest::FakeView view;
    CSFCManager engine{&profile};
    Engine() { engine.SetViewCallback(&view); }
    CNetworkWnd* Network(int i = 0) { return engine.GetNetworkAt(i); }
    // Takes an identity such as "ACT:Init", "TR:3" or "J:1". The result is null when the object
    // found is no SFC block, so tests check it before use.
    CSFCGraphBlock* Block(const std::wstring& identity, int network = 0)
    {
        return dynamic_cast<CSFCGraphBlock*>(engine.FindObjectByRef(Network(network), identity));
    }
};

// A model result the tests fill and serialise.
class ModelChart : public CPlcSFCParsingResult {
public:
    // The three getters hand out the chart's own members, so callers must not delete them or use
    // them after the chart is gone.
    CPlcSFCCode* GetSFCCode() override { return &code; }
    CPlcObjList& GetActions() override { return actions; }
    CPlcObjList& GetTransitions() override { return transitions; }
    CPlcSFCCode code;
    CPlcObjList actions, transitions;
};

inline std::uint32_t P(int x, int y)
{
    return CPlcFBDConnection::PackPoint(x, y);
}

// The in and out values are wire numbers. An initial step gets no input pin and its in value is
// ignored: Init is made with 0 and 1 and ends up with O1 on wire 1 only.
inline CPlcSFCAction* Step(CPlcSFCNetwork& n, const std::wstring& name, int x, int y, std::uint32_t in,
                           std::uint32_t out, bool initial = false)
{
    auto* s = new CPlcSFCAction;
    s->SetObjectName(name);
    s->SetPosition(x, y);
    s->SetInitial(initial);
    if (!initial)
        s->AddPin(true, L"I0")->SetReference(in);
    s->AddPin(false, L"O1")->SetReference(out);
    n.AddNetworkObject(s);
    return s;
}

// One pin of a transition: {false, 2, 20, 5, L"Go", 3} becomes pin O2 in column 20 on wire 5, with
// the variable condition Go. A null condition leaves the pin without one.
struct PinSpec {
    bool input;
    int number;
    int column;
    std::uint32_t wire;
    const wchar_t* condition = nullptr;
    int kind = 0; // 3 variable, 4 expression, 5 code
    bool hidden = false;
};

inline CPlcSFCTransition* Transition(CPlcSFCNetwork& n, int number, int x, int y, SFCBranchKind kind,
                                     std::initializer_list<PinSpec> pins)
{
    auto* t = new CPlcSFCTransition;
    t->SetObjectName(std::to_wstring(number));
    t->SetPosition(x, y);
    t->SetBranchKind(kind);
    for (const PinSpec& p : pins) {
        CPlcSFCPin* pin = t->AddPin(p.input, (p.input ? L"I" : L"O") + std::to_wstring(p.number));
        pin->SetColumn(p.column);
        pin->SetReference(p.wire);
        if (p.condition) {
            CPlcSFCCondition* c = pin->AddCondition(p.condition);
            // At most one flag is set; kind 0 leaves all three false, which is how the fixture
            // writes its literals TRUE and FALSE.
            c->variable = p.kind == 3;
            c->expression = p.kind == 4;
            c->code = p.kind == 5;
            c->hidden = p.hidden;
        }
    }
    n.AddNetworkObject(t);
    return t;
}

// The ends are given as text, object identity and pin name, so both must match what the step,
// transition or jump was built with.
inline void Wire(CPlcSFCNetwork& n, std::uint32_t number, const std::wstring& from, const std::wstring& fromPin,
                 const std::wstring& to, const std::wstring& toPin, std::initializer_list<std::uint32_t> points)
{
    auto* w = new CPlcSFCConnection;
    w->SetNumber(number);
    w->GetPoints() = points;
    w->GetSource() = {from, 2, fromPin, nullptr};
    w->GetDestination() = {to, 1, toPin, nullptr};
    n.AddNetworkObject(w);
}

// The new code object is appended to the list; the returned pointer is for further changes by the
// caller.
inline CPlcProgram* Code(CPlcObjList& list, const std::wstring& name, bool transition, int language,
                         const std::wstring& body)
{
    CPlcProgram* code = CPlcSFCCode::NewCodeObject(nullptr, name, transition, language);
    code->SetSourceText(body);
    list.AddTail(code);
    return code;
}

// The fixture chart as the model writes it (xml: the single-file XML project's form, which keeps the
// expression kind; the text form has a variable there).
inline std::wstring FixtureBody(bool xml)
{
    ModelChart chart;
    auto* n = new CPlcSFCNetwork;
    n->SetNumber(1);
    n->SetSize(60, 60);
    n->SetLabel(L"Main sequence");
    chart.code.AddNetwork(n);
    CPlcSFCAction* init = Step(*n, L"Init", 10, 0, 0, 1, true);
    init->SetActionN(L"InitAct");
    init->SetActionP(L"InitPulse");
    init->SetComment(L"Start here");
    Step(*n, L"Fill", 10, 11, 2, 3)->SetActionN(L"FillAct");
    Step(*n, L"A", 10, 22, 4, 6);
    Step(*n, L"B", 20, 22, 5, 7);
    Step(*n, L"C", 10, 44, 9, 11);
    Step(*n, L"D", 20, 44, 10, 12);
    // E sits at row 33, between the transitions 3 and 4, although it is added last; its output
    // therefore uses wire 14, out of the downward order of the other numbers.
    Step(*n, L"E", 10, 33, 8, 14);
    Transition(*n, 1, 10, 7, SFCBranchKind::Simple, {{true, 0, 10, 1, L"TRUE"}, {false, 1, 10, 2}});
    // An alternative divergence has one condition for each output, while the simultaneous
    // divergence below has a single one on its input.
    Transition(*n, 2, 10, 18, SFCBranchKind::AlternativeDivergence,
               {{true, 0, 10, 3}, {false, 1, 10, 4, L"FALSE"}, {false, 2, 20, 5, L"Go", 3}});
    // Pin numbers run across both directions, so the second input is I2 because O1 has taken 1.
    // The condition on I2 is hidden, which the transition tests check after loading.
    Transition(*n, 3, 10, 29, SFCBranchKind::AlternativeConvergence,
               {{true, 0, 10, 6, L"Cond1", 5},
                {true, 2, 20, 7, xml ? L"a > b" : L"Ready", xml ? 4 : 3, true},
                {false, 1, 10, 8}});
    Transition(*n, 4, 10, 40, SFCBranchKind::SimultaneousDivergence,
               {{true, 0, 10, 14, L"X", 3}, {false, 1, 10, 9}, {false, 2, 20, 10}});
    // The simultaneous branches join before one common condition, so it belongs to the output O1
    // and the inputs have none.
    Transition(*n, 5, 10, 51, SFCBranchKind::SimultaneousConvergence,
               {{true, 0, 10, 11}, {true, 2, 20, 12}, {false, 1, 10, 13, L"TRUE"}});
    auto* jump = new CPlcSFCJump;
    jump->SetObjectName(L"1");
    jump->SetPosition(10, 56);
    // The jump leads back to the step by its name; no wire is drawn for it. Its own name "1" gives
    // the identity J:1 that wire 13 ends on.
    jump->SetTarget(L"Init");
    jump->AddPin(true, L"I0")->SetReference(13);
    n->AddNetworkObject(jump);
    // The points follow from the heights, five rows for a step and three for a transition. Init at
    // row 0 ends at row 5 and transition 1 starts at row 7, so wire 1 runs from (10,5) to (10,7);
    // wire 2 starts at row 10.
    Wire(*n, 1, L"ACT:Init", L"O1", L"TR:1", L"I0", {P(10, 5), P(10, 7)});
    Wire(*n, 2, L"TR:1", L"O1", L"ACT:Fill", L"I0", {P(10, 10), P(10, 11)});
    Wire(*n, 3, L"ACT:Fill", L"O1", L"TR:2", L"I0", {P(10, 16), P(10, 18)});
    Wire(*n, 4, L"TR:2", L"O1", L"ACT:A", L"I0", {P(10, 21), P(10, 22)});
    Wire(*n, 5, L"TR:2", L"O2", L"ACT:B", L"I0", {P(20, 21), P(20, 22)});
    Wire(*n, 6, L"ACT:A", L"O1", L"TR:3", L"I0", {P(10, 27), P(10, 29)});
    Wire(*n, 7, L"ACT:B", L"O1", L"TR:3", L"I2", {P(20, 27), P(20, 29)});
    Wire(*n, 8, L"TR:3", L"O1", L"ACT:E", L"I0", {P(10, 32), P(10, 33)});
    Wire(*n, 9, L"TR:4", L"O1", L"ACT:C", L"I0", {P(10, 43), P(10, 44)});
    Wire(*n, 10, L"TR:4", L"O2", L"ACT:D", L"I0", {P(20, 43), P(20, 44)});
    Wire(*n, 11, L"ACT:C", L"O1", L"TR:5", L"I0", {P(10, 49), P(10, 51)});
    Wire(*n, 12, L"ACT:D", L"O1", L"TR:5", L"I2", {P(20, 49), P(20, 51)});
    Wire(*n, 13, L"TR:5", L"O1", L"J:1", L"I0", {P(10, 54), P(10, 56)});
    Wire(*n, 14, L"ACT:E", L"O1", L"TR:4", L"I0", {P(10, 38), P(10, 40)});
    // Needs the objects and wires to be in the network already, since it leads each wire end to
    // its object.
    n->ResolveReferences();
    // The names tie the bodies to the chart: InitAct and InitPulse are the N and P codes of Init,
    // FillAct is the N code of Fill, and Cond1 is the code condition of transition 3.
    Code(chart.actions, L"InitAct", false, TYSRC_ST, L"Count := 0;");
    Code(chart.actions, L"InitPulse", false, TYSRC_IL, L"LD 1\nST Count");
    // SFC code: a one-step chart of its own.
    ModelChart inner;
    auto* nested = new CPlcSFCNetwork;
    nested->SetNumber(1);
    nested->SetSize(20, 10);
    inner.code.AddNetwork(nested);
    Step(*nested, L"Inner", 5, 0, 0, 0, true);
    // The nested chart is written in the text form even when the outer chart is written as XML.
    std::wstring innerText = CPlcSFCCode::SerializeSFC(inner, false);
    // Drops the line breaks at the end of the nested text. The empty check comes first because
    // back() on an empty string is undefined.
    while (!innerText.empty() && innerText.back() == L'\n')
        innerText.pop_back();
    Code(chart.actions, L"FillAct", false, TYSRC_SFC, innerText);
    Code(chart.transitions, L"Cond1", true, TYSRC_ST, L"Cond1 := Level > 10;");
    return CPlcSFCCode::SerializeSFC(chart, xml);
}

} // namespace sfctest
