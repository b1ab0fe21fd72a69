/*
 * Builds a three-network ladder body in memory, and the declarations its names need, so that tests
 * can serialize, load and compile it. Small helpers each allocate one element or wire, fill it in
 * and add it to a network, and EveryKindBody strings them together. A link is stated twice, as a
 * wire number on the pins and as element identity and pin name on the wire, so both must be
 * changed together. ResolveReferences runs on a network once its elements and wires are in. The
 * order of the calls matters too, because a test compares the engine's saved text with this body
 * exactly.
 */
#pragma once
// An LD body with rails, every contact and coil kind, a function block with a constant, a method call (its result
// unwired: the compiler reads no method results yet) and an expression, written in the engine's order so that the engine saves the same text; its declarations.
#include <memory>
#include <string>

#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace ldtest {

// Callers pass a newly allocated element, which nothing here deletes. The same pointer comes back,
// so that pins, instance and width can be set after the element has joined the network.
inline CPlcFBDElement* Add(CPlcFBDNetwork* n, CPlcFBDElement* e, const std::wstring& id, int x, int y,
                           const std::wstring& text)
{
    e->SetIdentity(id);
    e->SetPosition(x, y);
    e->SetText(text);
    n->AddNetworkObject(e);
    return e;
}

// A wire number of 0 stands for an open pin, such as ET of the function block.
inline void Pin(CPlcFBDElement* e, FBDPinDirection direction, const std::wstring& name, std::uint32_t wire)
{
    CPlcFBDPin* pin = e->AddPin(direction, name);
    pin->SetWire(wire);
    // The wire type has to agree with the number: 7 on a wired pin, 0 on an open one.
    pin->SetWireType(wire ? 7 : 0);
    pin->SetOwnerElement(e);
}

// Pins are named by their place in the list, and the wires must use those names: {4, 6} gives pin
// "0" to wire 4 and pin "1" to wire 6.
inline CPlcFBDElement* Rail(CPlcFBDNetwork* n, const std::wstring& id, int x, int side,
                            std::initializer_list<std::uint32_t> wires)
{
    auto* r = new CPlcLDPowerRail;
    r->SetSide(side);
    Add(n, r, id, x, 0, L"");
    int index = 0;
    // Side 0 is the left rail, which feeds the rungs through outputs; the right rail ends them
    // with inputs.
    for (std::uint32_t wire : wires)
        Pin(r, side ? FBDPinDirection::Input : FBDPinDirection::Output, std::to_wstring(index++), wire);
    return r;
}

// The last two arguments are wire numbers, not positions. The pin names "I" and "O" are the ones
// the wires refer to.
inline CPlcFBDElement* Contact(CPlcFBDNetwork* n, const std::wstring& id, int x, int y, const std::wstring& name,
                               int kind, std::uint32_t in, std::uint32_t out)
{
    auto* c = new CPlcLDContact;
    c->SetKind(kind);
    Add(n, c, id, x, y, name);
    Pin(c, FBDPinDirection::Input, L"I", in);
    Pin(c, FBDPinDirection::Output, L"O", out);
    return c;
}

// Has the same two pins as a contact, since a coil passes its rung on to the right rail.
inline CPlcFBDElement* Coil(CPlcFBDNetwork* n, const std::wstring& id, int x, int y, const std::wstring& name,
                            int kind, std::uint32_t in, std::uint32_t out)
{
    auto* c = new CPlcLDCoil;
    c->SetKind(kind);
    Add(n, c, id, x, y, name);
    Pin(c, FBDPinDirection::Input, L"I", in);
    Pin(c, FBDPinDirection::Output, L"O", out);
    return c;
}

// At least one point is required, because the first one is read for the position. Both ends are
// found by identity and pin name, so a typing error there leaves the wire without its pin.
inline void Wire(CPlcFBDNetwork* n, std::uint32_t number, CPlcFBDConnection::End from, CPlcFBDConnection::End to,
                 std::initializer_list<std::pair<int, int>> points)
{
    auto* w = new CPlcFBDConnection;
    w->SetNumber(number);
    w->GetSource() = std::move(from);
    w->GetDestination() = std::move(to);
    n->AddNetworkObject(w);
    for (auto [x, y] : points)
        w->GetPoints().push_back(CPlcFBDConnection::PackPoint(x, y));
    // A wire's position is its first point, the one at the source.
    w->SetPosition(points.begin()->first, points.begin()->second);
    w->SetIdentity(L"C:" + std::to_wstring(number));
}

// The end kinds as plain integers for the braced ends below: sources use kOut, destinations kIn.
constexpr int kIn = int(FBDEndKind::InputPin), kOut = int(FBDEndKind::OutputPin);

// Network 1: a rung of the four contact kinds into a coil; network 2: the other five coil kinds, each on its
// own rung; network 3: a function block fed by a contact and a constant, a method call and an expression.
// Without `method` network 3 has no method call (the compiler does not take "CAL inst.method" yet).
inline std::unique_ptr<CPlcFBDCode> EveryKindBody(bool method = true)
{
    auto code = std::make_unique<CPlcFBDCode>();
    auto* n = new CPlcLDNetwork;
    n->SetOrder(1);
    n->SetSize(40, 8);
    n->SetLabel(L"Start");
    code->AddNetwork(n);
    Rail(n, L"PR:0", 0, 0, {1});
    Rail(n, L"PR:1", 30, 1, {6});
    // Each element takes the wire its left neighbour gives: CN:2 has wire 1 in and 2 out, CN:3 has
    // 2 in and 3 out, up to the coil with 5 and 6.
    Contact(n, L"CN:2", 3, 3, L"start", 0, 1, 2);
    Contact(n, L"CN:3", 7, 3, L"stop", 1, 2, 3);
    Contact(n, L"CN:4", 11, 3, L"up", 2, 3, 4);
    Contact(n, L"CN:5", 15, 3, L"down", 3, 4, 5);
    Coil(n, L"CL:6", 26, 3, L"motor", 0, 5, 6);
    // Columns follow the elements: the left rail's pin is at column 1, and a contact spans two
    // columns, so CN:2 at 3 starts wire 2 at column 5.
    Wire(n, 1, {L"PR:0", kOut, L"0"}, {L"CN:2", kIn, L"I"}, {{1, 3}, {3, 3}});
    Wire(n, 2, {L"CN:2", kOut, L"O"}, {L"CN:3", kIn, L"I"}, {{5, 3}, {7, 3}});
    Wire(n, 3, {L"CN:3", kOut, L"O"}, {L"CN:4", kIn, L"I"}, {{9, 3}, {11, 3}});
    Wire(n, 4, {L"CN:4", kOut, L"O"}, {L"CN:5", kIn, L"I"}, {{13, 3}, {15, 3}});
    Wire(n, 5, {L"CN:5", kOut, L"O"}, {L"CL:6", kIn, L"I"}, {{17, 3}, {26, 3}});
    Wire(n, 6, {L"CL:6", kOut, L"O"}, {L"PR:1", kIn, L"0"}, {{28, 3}, {30, 3}});
    n->ResolveReferences();

    auto* n2 = new CPlcLDNetwork;
    n2->SetOrder(2);
    n2->SetSize(40, 14);
    code->AddNetwork(n2);
    Rail(n2, L"PR:0", 0, 0, {1, 3, 5, 7, 9});
    Rail(n2, L"PR:1", 30, 1, {2, 4, 6, 8, 10});
    // Rung k holds the coil of kind k. For k = 3 that is CL:4 on row 7, named q3, with wire 5 in
    // and wire 6 out.
    for (int k = 1; k <= 5; ++k) {
        const int row = 1 + 2 * k;
        const std::wstring id = L"CL:" + std::to_wstring(k + 1);
        const std::uint32_t in = 2 * k - 1, out = 2 * k;
        Coil(n2, id, 26, row, L"q" + std::to_wstring(k), k, in, out);
    }
    // A second loop, so that the wires come after all the coils, as in the other networks.
    for (int k = 1; k <= 5; ++k) {
        const int row = 1 + 2 * k;
        const std::wstring id = L"CL:" + std::to_wstring(k + 1);
        const std::uint32_t in = 2 * k - 1, out = 2 * k;
        // Rail pins count from 0 and rungs from 1, hence k - 1.
        Wire(n2, in, {L"PR:0", kOut, std::to_wstring(k - 1)}, {id, kIn, L"I"}, {{1, row}, {26, row}});
        Wire(n2, out, {id, kOut, L"O"}, {L"PR:1", kIn, std::to_wstring(k - 1)}, {{28, row}, {30, row}});
    }
    n2->ResolveReferences();

    auto* n3 = new CPlcLDNetwork;
    n3->SetOrder(3);
    n3->SetSize(40, 12);
    code->AddNetwork(n3);
    Rail(n3, L"PR:0", 0, 0, {1});
    Rail(n3, L"PR:1", 30, 1, {4, 6});
    CPlcFBDElement* t1 = Add(n3, new CPlcFBDFunctionBlock, L"FB:T1", 8, 3, L"TON");
    t1->SetInstance(L"T1");
    // With x = 8 and a width of 5 the outputs lie at column 13, where wire 3 starts.
    t1->SetWidth(5);
    Pin(t1, FBDPinDirection::Input, L"IN", 2);
    Pin(t1, FBDPinDirection::Input, L"PT", 5);
    Pin(t1, FBDPinDirection::Output, L"Q", 3);
    Pin(t1, FBDPinDirection::Output, L"ET", 0);
    // The expression goes in before the constant although its number is higher; keep this order,
    // which is part of the compared text.
    CPlcFBDElement* sum = Add(n3, new CPlcFBDExpression, L"X:4", 7, 7, L"a > 5");
    // The output of an expression or a constant has an empty name, and wires 7 and 5 name it so.
    Pin(sum, FBDPinDirection::Output, L"", 7);
    CPlcFBDElement* time = Add(n3, new CPlcFBDConst, L"K:3", 7, 4, L"T#5s");
    Pin(time, FBDPinDirection::Output, L"", 5);
    // Leaving the method out only leaves number 5 unused; no wire touches it, so the rest needs no
    // change.
    if (method) {
        CPlcFBDElement* run = Add(n3, new CPlcFBDMethod, L"M:5", 14, 9, L"Motor1.Run");
        run->SetInstance(L"5");
        run->SetWidth(5);
        Pin(run, FBDPinDirection::Output, L"Run", 0);
    }
    Contact(n3, L"CN:6", 3, 3, L"start", 0, 1, 2);
    Coil(n3, L"CL:7", 20, 3, L"lamp", 0, 3, 4);
    Coil(n3, L"CL:8", 20, 7, L"alarm", 0, 7, 6);
    Wire(n3, 1, {L"PR:0", kOut, L"0"}, {L"CN:6", kIn, L"I"}, {{1, 3}, {3, 3}});
    Wire(n3, 2, {L"CN:6", kOut, L"O"}, {L"FB:T1", kIn, L"IN"}, {{5, 3}, {8, 3}});
    Wire(n3, 3, {L"FB:T1", kOut, L"Q"}, {L"CL:7", kIn, L"I"}, {{13, 3}, {20, 3}});
    Wire(n3, 4, {L"CL:7", kOut, L"O"}, {L"PR:1", kIn, L"0"}, {{22, 3}, {30, 3}});
    Wire(n3, 5, {L"K:3", kOut, L""}, {L"FB:T1", kIn, L"PT"}, {{7, 4}, {8, 4}});
    Wire(n3, 6, {L"CL:8", kOut, L"O"}, {L"PR:1", kIn, L"1"}, {{22, 7}, {30, 7}});
    // This rung starts at the expression instead of the left rail, which is why that rail has one
    // pin and the right one two.
    Wire(n3, 7, {L"X:4", kOut, L""}, {L"CL:8", kIn, L"I"}, {{7, 7}, {20, 7}});
    n3->ResolveReferences();
    return code;
}

// TON is declared here with a body that just copies IN to Q, so the call compiles without a
// library. Main's body is a lone semicolon, a placeholder that the compile helper replaces with
// the ladder text.
inline const wchar_t* EveryKindDeclarations()
{
    return L"VAR_GLOBAL\n start, stop, up, down, motor, q1, q2, q3, q4, q5, lamp, alarm, running : BOOL;\n"
           L" a : INT;\nEND_VAR\n"
           L"FUNCTION_BLOCK TON\nVAR_INPUT\n IN : BOOL;\n PT : TIME;\nEND_VAR\nVAR_OUTPUT\n Q : BOOL;\n ET : TIME;\n"
           L"END_VAR\n{CODE:ST}\nQ := IN;\nEND_FUNCTION_BLOCK\n"
           L"FUNCTION_BLOCK Motor\nVAR speed : INT; END_VAR\n"
           L"METHOD Run : BOOL\n{CODE:ST}\nspeed := speed + 1;\nRun := TRUE;\nEND_METHOD\n"
           L"{CODE:ST}\nspeed := 0;\nEND_FUNCTION_BLOCK\n"
           L"PROGRAM Main\nVAR\n T1 : TON;\n Motor1 : Motor;\nEND_VAR\n{CODE:ST}\n;\nEND_PROGRAM\n";
}

} // namespace ldtest
