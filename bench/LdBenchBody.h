/*
 * Builds ladder networks object by object and serialises them into body text. A wire's number is
 * set both on the pins at its two ends and on the connection object, so the two numberings must
 * stay in step: contact i takes wire i + 1 in and gives wire i + 2 out. Connections also name
 * their ends by identity and pin name, which must match the strings given to the rails, contacts
 * and coil.
 */
#pragma once
// A large LD body for the ladder benchmarks: networks of two rails, contacts in series on the rung row and a
// coil, written as the model writes them.
#include <string>

#include "QeTranslator/graph/fbd/PlcFBDCode.h"

namespace ldbench {
inline constexpr int kContacts = 27;

inline CPlcFBDNetwork* Network(std::uint32_t order)
{
    auto* n = new CPlcLDNetwork;
    n->SetOrder(order);
    // With 27 contacts this is 3 + 162 + 8 = 173; the last contact then starts at column 159 and
    // the coil at 169.
    const int right = 3 + 6 * kContacts + 8;
    n->SetSize(right + 4, 8);
    auto pin = [](CPlcFBDElement* e, FBDPinDirection d, const std::wstring& name, std::uint32_t wire) {
        CPlcFBDPin* p = e->AddPin(d, name);
        p->SetWire(wire);
        p->SetWireType(7);
    };
    auto* left = new CPlcLDPowerRail;
    left->SetIdentity(L"PR:0");
    pin(left, FBDPinDirection::Output, L"0", 1);
    n->AddNetworkObject(left);
    auto* rail = new CPlcLDPowerRail;
    rail->SetIdentity(L"PR:1");
    rail->SetSide(1);
    rail->SetPosition(right, 0);
    pin(rail, FBDPinDirection::Input, L"0", kContacts + 2);
    n->AddNetworkObject(rail);
    for (int i = 0; i < kContacts; ++i) {
        auto* c = new CPlcLDContact;
        c->SetIdentity(L"CN:" + std::to_wstring(i + 2));
        c->SetPosition(3 + 6 * i, 3);
        c->SetText(L"in" + std::to_wstring(i));
        pin(c, FBDPinDirection::Input, L"I", std::uint32_t(i + 1));
        pin(c, FBDPinDirection::Output, L"O", std::uint32_t(i + 2));
        n->AddNetworkObject(c);
    }
    auto* coil = new CPlcLDCoil;
    coil->SetIdentity(L"CL:" + std::to_wstring(kContacts + 2));
    coil->SetPosition(right - 4, 3);
    coil->SetText(L"out");
    pin(coil, FBDPinDirection::Input, L"I", kContacts + 1);
    pin(coil, FBDPinDirection::Output, L"O", kContacts + 2);
    n->AddNetworkObject(coil);
    auto wire = [&](std::uint32_t number, const std::wstring& from, const std::wstring& fromPin, int x1,
                    const std::wstring& to, const std::wstring& toPin, int x2) {
        auto* w = new CPlcFBDConnection;
        w->SetNumber(number);
        w->SetIdentity(L"C:" + std::to_wstring(number));
        w->GetSource() = {from, int(FBDEndKind::OutputPin), fromPin};
        w->GetDestination() = {to, int(FBDEndKind::InputPin), toPin};
        w->GetPoints() = {CPlcFBDConnection::PackPoint(x1, 3), CPlcFBDConnection::PackPoint(x2, 3)};
        w->SetPosition(x1, 3);
        n->AddNetworkObject(w);
    };
    wire(1, L"PR:0", L"0", 1, L"CN:2", L"I", 3);
    // One wire for each gap between neighbouring contacts, 26 for 27 contacts, numbered 2 to 27.
    // For i = 0, wire 2 runs from CN:2 at column 5 to CN:3 at column 9. The wires that touch a
    // rail or the coil are made separately.
    for (int i = 0; i + 1 < kContacts; ++i)
        wire(std::uint32_t(i + 2), L"CN:" + std::to_wstring(i + 2), L"O", 5 + 6 * i, L"CN:" + std::to_wstring(i + 3),
             L"I", 3 + 6 * (i + 1));
    wire(kContacts + 1, L"CN:" + std::to_wstring(kContacts + 1), L"O", 5 + 6 * (kContacts - 1),
         L"CL:" + std::to_wstring(kContacts + 2), L"I", right - 4);
    wire(kContacts + 2, L"CL:" + std::to_wstring(kContacts + 2), L"O", right - 2, L"PR:1", L"0", right);
    return n;
}

inline std::wstring Body(int networks)
{
    CPlcFBDCode code;
    // Orders start at 1; a count of zero or less adds no network.
    for (int i = 1; i <= networks; ++i)
        code.AddNetwork(Network(std::uint32_t(i)));
    return code.Serialize(false, true);
}

} // namespace ldbench
