/*
 * Builds FBD, LD and SFC bodies in memory through small helpers and offers a check that hands XML
 * text to xmllint. The helpers create an object with new, fill it and pass the raw pointer to its
 * network; the caller gets the same pointer back for further settings. Wires are described twice,
 * as a number on a pin or junction side and as a connection naming both ends by text, and nothing
 * here checks that the two agree. The SFC chart likewise refers to its code blocks by name, and
 * one of those blocks is the serialized FBD fixture.
 */
#pragma once
// Editor-shaped bodies for the graphic model tests: what the FBD, LD, SFC and LD2 editors hand over.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "QeBase/Utf8.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "QeTranslator/graph/ld2/PlcLD2Code.h"
#include "QeTranslator/graph/sfc/PlcSFCCode.h"
#include "QeTest/TempFolder.h"

namespace graphtest {

// Only sets the wire number on the pin; the connection itself needs a separate call to Wire with
// the same number. Number 0 means unconnected and gives wire type 0, any other number gives type
// 7. The pin is returned so that a call can be chained, as with SetNegated or SetKind.
inline CPlcFBDPin* Pin(CPlcFBDElement* e, FBDPinDirection d, const std::wstring& name, std::uint32_t wire = 0)
{
    CPlcFBDPin* p = e->AddPin(d, name);
    p->SetWire(wire);
    p->SetWireType(wire ? 7 : 0);
    return p;
}

// Both ends are given as identity text, end kind and pin name, not as pointers, so a mistyped
// identity passes unnoticed here and shows only when references are resolved.
inline CPlcFBDConnection* Wire(CPlcFBDNetwork* n, std::uint32_t number, const std::wstring& from, int fromKind,
                               const std::wstring& fromPin, const std::wstring& to, int toKind,
                               const std::wstring& toPin)
{
    auto* c = new CPlcFBDConnection;
    c->SetNumber(number);
    c->GetSource() = {from, fromKind, fromPin};
    c->GetDestination() = {to, toKind, toPin};
    // The same two points serve each wire, whatever the element positions. The negative first
    // point makes the packed form carry signed coordinates.
    c->GetPoints() = {CPlcFBDConnection::PackPoint(-2, -1), CPlcFBDConnection::PackPoint(10, 4)};
    n->AddNetworkObject(c);
    return c;
}

// T needs a default constructor and the three setters used here. The element joins the network
// before its pins exist; callers add those afterwards through the returned pointer.
template <class T> T* Element(CPlcFBDNetwork* n, const std::wstring& id, const std::wstring& text, int x, int y)
{
    auto* e = new T;
    e->SetIdentity(id);
    e->SetText(text);
    e->SetPosition(x, y);
    n->AddNetworkObject(e);
    return e;
}

// Connection ends are filled with plain int kinds, so the enum values are cast once here to keep
// the Wire calls short.
constexpr int In = int(FBDEndKind::InputPin);
constexpr int Out = int(FBDEndKind::OutputPin);
constexpr int Side = int(FBDEndKind::CrossSide);

// Two FBD networks: a timer instance with EN/ENO fed by "$in" and writing "$out", a negated pin, an ADD
// with three inputs, a function with a result pin, a junction, a jump and a label; then a return and a
// comment with hostile text.
inline std::unique_ptr<CPlcFBDCode> FbdFixture()
{
    auto code = std::make_unique<CPlcFBDCode>();
    auto* n = new CPlcFBDNetwork;
    code->AddNetwork(n);
    n->SetOrder(1);
    n->SetLabel(L"Start");
    n->SetSize(40, 12);
    auto* in = Element<CPlcFBDVariable>(n, L"V:1", L"$in", 1, 1);
    // The direction goes with the pin: 1 for the variable that feeds a wire from an output pin, 2
    // further down for the one that receives a wire on an input pin.
    in->SetDirection(1);
    Pin(in, FBDPinDirection::Output, L"", 1);
    auto* fb = Element<CPlcFBDFunctionBlock>(n, L"FB:T1", L"TON", 8, 1);
    fb->SetInstance(L"T1");
    fb->SetWidth(6);
    fb->SetIconSize(32, 24);
    Pin(fb, FBDPinDirection::Input, L"EN");
    Pin(fb, FBDPinDirection::Input, L"IN", 1)->SetNegated(true);
    Pin(fb, FBDPinDirection::Input, L"PT");
    Pin(fb, FBDPinDirection::Output, L"ENO");
    Pin(fb, FBDPinDirection::Output, L"Q", 2);
    auto* cross = Element<CPlcFBDCross>(n, L"X:1", L"", 16, 2);
    // A junction has sides instead of pins. Wire 2 from Q arrives on the left and goes on as wire
    // 3 to $out and wire 4 to IN1 of the ADD, so one output feeds two places.
    cross->SetSideWire(CPlcFBDCross::Left, 2);
    cross->SetSideWire(CPlcFBDCross::Right, 3);
    cross->SetSideWire(CPlcFBDCross::Bottom, 4);
    auto* out = Element<CPlcFBDVariable>(n, L"V:2", L"$out", 20, 2);
    out->SetDirection(2);
    Pin(out, FBDPinDirection::Input, L"", 3);
    auto* add = Element<CPlcFBDOperator>(n, L"F:1", L"ADD", 8, 6);
    Pin(add, FBDPinDirection::Input, L"IN1", 4);
    Pin(add, FBDPinDirection::Input, L"IN2");
    Pin(add, FBDPinDirection::Input, L"IN3");
    // The result pin has an empty name and is told apart by kind 1; connections to it must
    // therefore leave the pin name empty, as wire 5 does.
    Pin(add, FBDPinDirection::Output, L"", 5)->SetKind(1);
    auto* fun = Element<CPlcFBDFunction>(n, L"F:2", L"SEL", 14, 6);
    Pin(fun, FBDPinDirection::Input, L"G", 5);
    Pin(fun, FBDPinDirection::Output, L"", 0)->SetKind(1);
    auto* expr = Element<CPlcFBDExpression>(n, L"E:1", L"a + b * 2", 1, 8);
    Pin(expr, FBDPinDirection::Output, L"", 0);
    auto* k = Element<CPlcFBDConst>(n, L"C:1", L"T#5s", 1, 3);
    Pin(k, FBDPinDirection::Output, L"", 0);
    // The jump text must equal the label of the second network, otherwise the jump has no target.
    Element<CPlcFBDJump>(n, L"J:1", L"Done", 30, 1);
    auto* m = Element<CPlcFBDMethod>(n, L"M:1", L"Motor1.Start", 24, 8);
    m->SetInstance(L"Motor1");
    Pin(m, FBDPinDirection::Input, L"speed");
    // These numbers and ends must repeat what the pins above were given. Wire 4, for example, is
    // set on the bottom side of X:1 and on IN1 of F:1, and its connection names exactly those two
    // ends.
    Wire(n, 1, L"V:1", Out, L"", L"FB:T1", In, L"IN");
    Wire(n, 2, L"FB:T1", Out, L"Q", L"X:1", Side, L"left");
    Wire(n, 3, L"X:1", Side, L"right", L"V:2", In, L"");
    Wire(n, 4, L"X:1", Side, L"bottom", L"F:1", In, L"IN1");
    Wire(n, 5, L"F:1", Out, L"", L"F:2", In, L"G");
    auto* n2 = new CPlcFBDNetwork;
    code->AddNetwork(n2);
    n2->SetOrder(2);
    n2->SetLabel(L"Done");
    n2->SetSize(20, 4);
    Element<CPlcFBDReturn>(n2, L"R:1", L"", 2, 1);
    // Each piece of this text collides with some syntax: an unclosed comment opener, an
    // apostrophe, a line break followed by a closing keyword, the end of a CDATA section, a tab,
    // non-ASCII letters, double quotes and a dollar sign. A writer that leaves one unescaped loses
    // or cuts the text.
    Element<CPlcFBDComment>(n2, L"K:1", L"(* x it's // y\nEND_PROGRAM\n]]> \t 温度 \"q\" $", 6, 1);
    return code;
}

// One LD network with both rails, every contact kind and every coil kind.
inline std::unique_ptr<CPlcFBDCode> LdFixture()
{
    auto code = std::make_unique<CPlcFBDCode>();
    // A ladder body uses the same code class as FBD; only the network class differs.
    auto* n = new CPlcLDNetwork;
    code->AddNetwork(n);
    n->SetOrder(1);
    n->SetSize(30, 7);
    auto* left = Element<CPlcLDPowerRail>(n, L"L:1", L"", 0, 0);
    auto* right = Element<CPlcLDPowerRail>(n, L"L:2", L"", 29, 0);
    right->SetSide(1);
    // The counter is kind, row and name suffix at once: k = 2 gives contact C:2 with text in2 at
    // (3, 2). The coils below follow the same pattern in column 20.
    for (int k = 0; k < 4; ++k) {
        auto* c = Element<CPlcLDContact>(n, L"C:" + std::to_wstring(k), L"in" + std::to_wstring(k), 3, k);
        c->SetKind(k);
    }
    for (int k = 0; k < 6; ++k) {
        auto* c = Element<CPlcLDCoil>(n, L"Q:" + std::to_wstring(k), L"out" + std::to_wstring(k), 20, k);
        c->SetKind(k);
    }
    (void)left;
    return code;
}

// An SFC chart: initial step, an alternative divergence with two conditions, a simultaneous divergence,
// conditions of every kind, a jump back, wires with a point left of and above the origin; code in IL,
// ST (with a line "END_STEP" and "END_PROGRAM" in comments), FBD and SFC.
struct SfcFixture {
    std::unique_ptr<CPlcSFCParseResult> result = std::make_unique<CPlcSFCParseResult>();
};

inline CPlcSFCAction* Step(CPlcSFCNetwork* n, const std::wstring& name, int x, int y, bool initial = false)
{
    auto* s = new CPlcSFCAction;
    s->SetObjectName(name);
    s->SetPosition(x, y);
    s->SetInitial(initial);
    // The step's name doubles as the name of its N action, which is how a step is tied to the code
    // block of that name.
    s->SetActionN(name);
    n->AddNetworkObject(s);
    return s;
}

inline std::unique_ptr<CPlcSFCParseResult> MakeSfc()
{
    auto result = std::make_unique<CPlcSFCParseResult>();
    auto* n = new CPlcSFCNetwork;
    result->GetSFCCode()->AddNetwork(n);
    n->SetNumber(1);
    n->SetFlag(3);
    n->SetLabel(L"Chart");
    n->SetSize(40, 30);
    auto* init = Step(n, L"Init", 2, 1, true);
    init->SetComment(L"first (* step *)");
    // Pin references carry the wire numbers: 1 here and on I0 of transition 12, 2 on its O1 and on
    // I0 of Fill. They must match w1 and w2 below.
    init->AddPin(false, L"O0")->SetReference(1);
    auto* fill = Step(n, L"Fill", 2, 10);
    fill->SetActionP(L"FillP");
    fill->AddPin(true, L"I0")->SetReference(2);
    auto* drain = Step(n, L"Drain", 14, 10);
    // Clears the action name that Step has set, since no code block called Drain is added.
    drain->SetActionN(L"");
    auto* tr = new CPlcSFCTransition;
    tr->SetObjectName(L"12");
    tr->SetPosition(2, 5);
    tr->SetBranchKind(SFCBranchKind::AlternativeDivergence);
    auto* i0 = tr->AddPin(true, L"I0");
    i0->SetReference(1);
    i0->AddCondition(L"TRUE");
    auto* o1 = tr->AddPin(false, L"O1");
    o1->SetReference(2);
    o1->AddCondition(L"level > 3")->expression = true;
    auto* o2 = tr->AddPin(false, L"O2");
    // The transition stands at x = 2, and 2 + 12 = 14 is the x of Drain. The pin has no wire
    // reference.
    o2->SetColumn(12);
    // With the code flag the condition text is the name of a transition code block, so TrFull must
    // be added below.
    o2->AddCondition(L"TrFull")->code = true;
    n->AddNetworkObject(tr);
    auto* tr2 = new CPlcSFCTransition;
    tr2->SetObjectName(L"13");
    tr2->SetBranchKind(SFCBranchKind::SimultaneousDivergence);
    tr2->AddPin(true, L"I0")->AddCondition(L"FALSE");
    tr2->AddPin(false, L"O1")->AddCondition(L"sensor")->variable = true;
    auto* hiddenCond = tr2->AddPin(false, L"O2")->AddCondition(L"x");
    hiddenCond->hidden = true;
    n->AddNetworkObject(tr2);
    auto* jump = new CPlcSFCJump;
    jump->SetObjectName(L"1");
    jump->SetPosition(2, 20);
    // The target is held as a pointer, so the step must exist before the jump is set up.
    jump->SetReferencedObject(init);
    n->AddNetworkObject(jump);
    auto* w1 = new CPlcSFCConnection;
    w1->SetNumber(1);
    w1->GetPoints() = {CPlcFBDConnection::PackPoint(-2, -1), CPlcFBDConnection::PackPoint(2, 5)};
    // Ends are named by a prefix and the object name: ACT: for steps, TR: for transitions, so
    // object name 12 becomes TR:12.
    w1->GetSource() = {L"ACT:Init", 2, L"O0"};
    w1->GetDestination() = {L"TR:12", 1, L"I0"};
    n->AddNetworkObject(w1);
    auto* w2 = new CPlcSFCConnection;
    w2->SetNumber(2);
    w2->GetSource() = {L"TR:12", 2, L"O1"};
    w2->GetDestination() = {L"ACT:Fill", 1, L"I0"};
    n->AddNetworkObject(w2);

    // The transition flag must steer both the code object and the list it goes to; AddTail keeps
    // the blocks in the order of the calls.
    auto code = [&](const std::wstring& name, bool transition, int language, const std::wstring& body) {
        CPlcProgram* c = CPlcSFCCode::NewCodeObject(nullptr, name, transition, language);
        c->SetSourceText(body);
        (transition ? result->GetTransitions() : result->GetActions()).AddTail(c);
    };
    code(L"Init", false, TYSRC_IL, L"LD TRUE\nST started (* it's *)");
    // END_STEP also stands in a string and a line comment, so a reader that ends the block at the
    // first match would cut the body short.
    code(L"Fill", false, TYSRC_ST,
         L"(* a comment\nEND_STEP\nEND_PROGRAM\n*)\nx := 'END_STEP';\n// END_STEP\nlevel := level + 1;");
    auto fbd = FbdFixture();
    code(L"FillP", false, TYSRC_FBD, fbd->Serialize(false, false));
    // This chart carries a code block of its own, with one END_STEP in a comment and one that
    // closes step A; neither may end the outer block. No step of the chart names Sub or Later.
    code(L"Sub", false, TYSRC_SFC,
         L"$N:1^ 10,10\n@step name=\"A\" initial=1 actionN=\"A\"\n$E\n\nINITIAL_STEP A "
         L":\n{CODE:ST}\n(*\nEND_STEP\n*)\nq := 1;\nEND_STEP\n");
    code(L"Later", false, TYSRC_EXTERNAL, L"");
    code(L"TrFull", true, TYSRC_ST, L"TrFull := level > 10;");
    return result;
}

// Runs xmllint on the text; answers its exit code (0 accepted). Extra arguments go before the file.
inline int XmlLint(const std::wstring& xml, const std::string& args = "--noout", std::string* output = nullptr)
{
    TempFolder folder;
    folder.Write("x.xml", WideToUtf8String(xml));
    // The arguments stay unquoted so that several can be passed in one string. Standard error is
    // merged because the pipe reads only standard output.
    std::string command = "xmllint " + args + " '" + (folder.path() / "x.xml").string() + "' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[512];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe))
        out += buffer;
    // A pipe that could not be opened gives -1, so a failed start is not mistaken for acceptance.
    int rc = pipe ? ::pclose(pipe) : -1;
    // Trailing line ends are dropped so that callers can compare the output with plain text.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    if (output)
        *output = out;
    return rc;
}

} // namespace graphtest
