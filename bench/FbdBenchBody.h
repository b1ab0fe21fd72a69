/*
 * Builds one network in memory, unit by unit: a local helper creates and places each element, then
 * wires join the three inputs to the ADD and the ADD to its result variable. References are
 * resolved once, after the last unit, and the caller receives a raw pointer to the new network.
 */
#pragma once
// The large FBD body of the FBD benchmarks: network n holds six units of two read variables and a constant into
// ADD, its sum written to a variable (30 blocks, 24 wires).
#include <cstdint>
#include <string>

#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace fbdbench {
inline CPlcFBDNetwork* Network(std::uint32_t order)
{
    auto* n = new CPlcFBDNetwork;
    n->SetOrder(order);
    n->SetSize(60, 40);
    // Runs on across units, five numbers each: unit 0 takes 0 to 4, unit 1 starts at 5, so the ADD
    // instances are "0", "5" and so on up to "25".
    int number = 0;
    auto element = [&](int type, int x, int y, const std::wstring& text) {
        CPlcFBDElement* e = NewFBDElement(type);
        e->SetIdentity(GraphElementIdentity(type, {}, number));
        if (type == FBDOBJ_OPERATOR)
            e->SetInstance(std::to_wstring(number));
        ++number;
        e->SetPosition(x, y);
        e->SetText(text);
        n->AddNetworkObject(e);
        return e;
    };
    for (int unit = 0; unit < 6; ++unit) {
        // Units stand six rows apart: unit 5 starts at row 32 and its constant is on row 34,
        // within the height of 40.
        const int y = 2 + unit * 6;
        CPlcFBDElement* add = element(FBDOBJ_OPERATOR, 20, y, L"ADD");
        add->SetWidth(4);
        auto* a = static_cast<CPlcFBDVariable*>(element(FBDOBJ_VARIABLE, 10, y, L"a" + std::to_wstring(unit)));
        a->SetDirection(1);
        auto* b = static_cast<CPlcFBDVariable*>(element(FBDOBJ_VARIABLE, 10, y + 1, L"b" + std::to_wstring(unit)));
        b->SetDirection(1);
        CPlcFBDElement* k = element(FBDOBJ_CONST, 10, y + 2, L"1");
        auto* sum = static_cast<CPlcFBDVariable*>(element(FBDOBJ_VARIABLE, 40, y, L"s" + std::to_wstring(unit)));
        sum->SetDirection(2);
        int pin = 0;
        for (CPlcFBDElement* from : {static_cast<CPlcFBDElement*>(a), static_cast<CPlcFBDElement*>(b), k}) {
            CPlcFBDConnection* w = n->Connect(from, L"", add, std::to_wstring(pin));
            // The sources sit on rows y, y + 1 and y + 2, matching pins 0 to 2, so each wire is a
            // straight horizontal line.
            w->GetPoints() = {CPlcFBDConnection::PackPoint(from->GetX(), from->GetY()),
                              CPlcFBDConnection::PackPoint(20, y + pin)};
            ++pin;
        }
        // Output pin 3 follows input pins 0 to 2; the wire starts at x 24, the ADD's x of 20 plus
        // its width of 4.
        CPlcFBDConnection* w = n->Connect(add, L"3", sum, L"");
        w->GetPoints() = {CPlcFBDConnection::PackPoint(24, y), CPlcFBDConnection::PackPoint(40, y)};
    }
    n->ResolveReferences();
    return n;
}
} // namespace fbdbench
