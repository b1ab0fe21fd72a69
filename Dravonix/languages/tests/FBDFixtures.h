#pragma once
// An FBD body with every kind of element: a labelled network of calls, operand boxes, a junction, a jump and
// a comment, a network ending in a return, and (on request) a network with a wire that reaches nothing (the
// model marks it invalid). Written in the engine's order and resolved, so that the engine saves the same text.
#include <memory>
#include <string>

#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace fbdtest {

inline CPlcFBDElement* Add(CPlcFBDNetwork* n, int type, const std::wstring& id, int x, int y, const std::wstring& text,
                           int width = 0)
{
    CPlcFBDElement* e = NewFBDElement(type);
    e->SetIdentity(id);
    e->SetPosition(x, y);
    e->SetText(text);
    e->SetWidth(width);
    const auto colon = id.find(L':');
    if (type == FBDOBJ_FUNCTION || type == FBDOBJ_OPERATOR || type == FBDOBJ_METHOD)
        e->SetInstance(id.substr(colon + 1));
    n->AddNetworkObject(e);
    return e;
}

inline void Points(CPlcFBDConnection* wire, std::initializer_list<std::pair<int, int>> points)
{
    for (auto [x, y] : points)
        wire->GetPoints().push_back(CPlcFBDConnection::PackPoint(x, y));
    wire->SetPosition(points.begin()->first, points.begin()->second);
    wire->SetIdentity(L"C:" + std::to_wstring(wire->GetNumber()));
}

// A wire between two ends named by identity, numbered and routed through the points.
inline CPlcFBDConnection* Wire(CPlcFBDNetwork* n, std::uint32_t number, CPlcFBDConnection::End from,
                               CPlcFBDConnection::End to, std::initializer_list<std::pair<int, int>> points)
{
    auto* w = static_cast<CPlcFBDConnection*>(NewFBDElement(FBDOBJ_CONNECTION));
    w->SetNumber(number);
    w->GetSource() = std::move(from);
    w->GetDestination() = std::move(to);
    n->AddNetworkObject(w);
    Points(w, points);
    return w;
}

inline CPlcFBDVariable* Variable(CPlcFBDNetwork* n, const std::wstring& id, int x, int y, const std::wstring& name,
                                 bool written)
{
    auto* v = static_cast<CPlcFBDVariable*>(Add(n, FBDOBJ_VARIABLE, id, x, y, name));
    v->SetDirection(written ? 2 : 1);
    return v;
}

// The every-kind body; with `invalid` a third network whose only wire reaches nothing.
inline std::unique_ptr<CPlcFBDCode> EveryKindBody(bool invalid)
{
    auto code = std::make_unique<CPlcFBDCode>();
    auto* n = new CPlcFBDNetwork;
    n->SetOrder(1);
    n->SetSize(60, 24);
    n->SetLabel(L"Start");
    code->AddNetwork(n);
    // Engine order: function blocks, calls (functions, operators), variables, constants, flow, expressions.
    CPlcFBDElement* t1 = Add(n, FBDOBJ_FUNCTIONBLOCK, L"FB:T1", 12, 3, L"TON", 5);
    t1->SetInstance(L"T1");
    CPlcFBDElement* limit = Add(n, FBDOBJ_FUNCTION, L"F:1", 30, 12, L"LIMIT", 5);
    CPlcFBDElement* add = Add(n, FBDOBJ_OPERATOR, L"O:2", 20, 12, L"ADD", 4);
    CPlcFBDElement* start = Variable(n, L"V:3", 8, 3, L"start", false);
    CPlcFBDElement* done = Variable(n, L"V:4", 30, 3, L"done", true);
    CPlcFBDElement* r = Variable(n, L"V:13", 40, 12, L"r", true);
    CPlcFBDElement* one = Variable(n, L"V:10", 19, 13, L"a", false);
    CPlcFBDElement* time = Add(n, FBDOBJ_CONST, L"K:5", 11, 4, L"T#5s");
    CPlcFBDElement* low = Add(n, FBDOBJ_CONST, L"K:11", 29, 12, L"0");
    CPlcFBDElement* high = Add(n, FBDOBJ_CONST, L"K:12", 29, 14, L"100");
    CPlcFBDElement* jump = Add(n, FBDOBJ_JUMP, L"J:7", 30, 7, L"Done");
    Add(n, FBDOBJ_COMMENT, L"CO:9", 2, 18, L"starts the timer\nand limits the sum");
    CPlcFBDElement* sum = Add(n, FBDOBJ_EXPRESSION, L"X:6", 19, 12, L"a + b");
    auto* cross = static_cast<CPlcFBDCross*>(Add(n, FBDOBJ_CROSS, L"I:0", 25, 3, L""));
    Points(n->Connect(start, L"", t1, L"IN"), {{8, 3}, {12, 3}});
    Points(n->Connect(time, L"", t1, L"PT"), {{11, 4}, {12, 4}});
    // T1.Q into the junction, out to "done" and down to the jump.
    auto wire = [&](std::uint32_t number, CPlcFBDConnection::End from, CPlcFBDConnection::End to,
                    std::initializer_list<std::pair<int, int>> points) { Wire(n, number, from, to, points); };
    const int pin = int(FBDEndKind::OutputPin), in = int(FBDEndKind::InputPin), side = int(FBDEndKind::CrossSide);
    t1->AddPin(FBDPinDirection::Output, L"Q")->SetWire(3);
    t1->FindPin(FBDPinDirection::Output, L"Q")->SetWireType(7);
    wire(3, {L"FB:T1", pin, L"Q"}, {L"I:0", side, L"left"}, {{17, 3}, {25, 3}});
    done->AddPin(FBDPinDirection::Input, L"")->SetWire(4);
    done->FindPin(FBDPinDirection::Input, L"")->SetWireType(7);
    wire(4, {L"I:0", side, L"right"}, {L"V:4", in, L""}, {{25, 3}, {30, 3}});
    jump->AddPin(FBDPinDirection::Input, L"")->SetWire(5);
    jump->FindPin(FBDPinDirection::Input, L"")->SetWireType(7);
    wire(5, {L"I:0", side, L"bottom"}, {L"J:7", in, L""}, {{25, 3}, {25, 7}, {30, 7}});
    cross->SetSideWire(CPlcFBDCross::Left, 3);
    cross->SetSideWire(CPlcFBDCross::Right, 4);
    cross->SetSideWire(CPlcFBDCross::Bottom, 5);
    t1->AddPin(FBDPinDirection::Output, L"ET");
    Points(n->Connect(sum, L"", add, L"0"), {{19, 12}, {20, 12}});
    Points(n->Connect(one, L"", add, L"1"), {{19, 13}, {20, 13}});
    Points(n->Connect(low, L"", limit, L"MN"), {{29, 12}, {30, 12}});
    Points(n->Connect(add, L"2", limit, L"IN"), {{24, 12}, {27, 12}, {27, 13}, {30, 13}});
    Points(n->Connect(high, L"", limit, L"MX"), {{29, 14}, {30, 14}});
    Points(n->Connect(limit, L"LIMIT", r, L""), {{35, 12}, {40, 12}});
    n->ResolveReferences();

    auto* n2 = new CPlcFBDNetwork;
    n2->SetOrder(2);
    n2->SetSize(40, 8);
    n2->SetLabel(L"Done");
    code->AddNetwork(n2);
    CPlcFBDElement* finished = Variable(n2, L"V:0", 8, 3, L"done", false);
    CPlcFBDElement* back = Add(n2, FBDOBJ_RETURN, L"R:1", 10, 3, L"RETURN");
    Points(n2->Connect(finished, L"", back, L""), {{8, 3}, {10, 3}});
    n2->ResolveReferences();

    if (invalid) {
        auto* n3 = new CPlcFBDNetwork;
        n3->SetOrder(3);
        n3->SetSize(40, 8);
        code->AddNetwork(n3);
        CPlcFBDElement* alone = Variable(n3, L"V:0", 8, 3, L"a", false);
        alone->AddPin(FBDPinDirection::Output, L"")->SetWire(1);
        alone->FindPin(FBDPinDirection::Output, L"")->SetWireType(7);
        Wire(n3, 1, {L"V:0", pin, L""}, {}, {{8, 3}, {14, 3}});
        n3->ResolveReferences();
    }
    return code;
}

// Declarations the every-kind body compiles against (as an IEC module text).
inline const wchar_t* EveryKindDeclarations()
{
    return L"VAR_GLOBAL\n start, done : BOOL;\n a, b, r : INT;\nEND_VAR\n"
           L"FUNCTION_BLOCK TON\nVAR_INPUT\n IN : BOOL;\n PT : TIME;\nEND_VAR\nVAR_OUTPUT\n Q : BOOL;\n ET : TIME;\n"
           L"END_VAR\n{CODE:ST}\nQ := IN;\nEND_FUNCTION_BLOCK\n"
           L"PROGRAM Main\nVAR\n T1 : TON;\nEND_VAR\n{CODE:ST}\n;\nEND_PROGRAM\n";
}

} // namespace fbdtest
