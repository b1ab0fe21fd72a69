// One ladder edit of a large LD body in the LD engine: 200 networks of 30 elements (two rails, 27 contacts in
// series and a coil), one contact inserted in series after a selected one as the editor does it (the rule, the
// main line rebuilt, the undo snapshot of the whole body, the network validated against the model); the
// inserted contact is deleted again outside the timing. Beside it the model's own reading of the same body
// (DeserializeLD), the floor the engine stands on. Goal: an insertion under 50 ms. Run once:
//   build/test/bin/bench_ld_edit --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LDManager.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

namespace {
constexpr int kContacts = 27;

// Builds one rung whose parts refer to each other by number. Contact i has identity CN:(i+2),
// takes wire i+1 in and wire i+2 out. With 27 contacts they run from CN:2 to CN:28, the coil is
// CL:29, and wires 1 to 29 form an unbroken chain from left rail to right rail.
CPlcFBDNetwork* Network(std::uint32_t order)
{
    auto* n = new CPlcLDNetwork;
    n->SetOrder(order);
    // Contacts start at column 3 and stand 6 apart, so the last is at 159; with 27 of them the
    // right rail lands at column 173 and the coil, four before it, at 169.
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
    // A connection names both of its ends by element identity and pin name, and its number must
    // equal the one set on those two pins above. Both points lie on row 3, so each wire is a
    // straight horizontal line.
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
    // Joins neighbouring contacts with wires 2 to 27. A wire leaves two columns right of its
    // contact's position: for i = 0 it runs from CN:2 at column 5 to CN:3 at column 9.
    for (int i = 0; i + 1 < kContacts; ++i)
        wire(std::uint32_t(i + 2), L"CN:" + std::to_wstring(i + 2), L"O", 5 + 6 * i, L"CN:" + std::to_wstring(i + 3),
             L"I", 3 + 6 * (i + 1));
    wire(kContacts + 1, L"CN:" + std::to_wstring(kContacts + 1), L"O", 5 + 6 * (kContacts - 1),
         L"CL:" + std::to_wstring(kContacts + 2), L"I", right - 4);
    wire(kContacts + 2, L"CL:" + std::to_wstring(kContacts + 2), L"O", right - 2, L"PR:1", L"0", right);
    return n;
}

// Goes through the model's own serializer, so both benchmarks read text in the form the model
// writes. Orders count from 1.
std::wstring Body(int networks)
{
    CPlcFBDCode code;
    for (int i = 1; i <= networks; ++i)
        code.AddNetwork(Network(std::uint32_t(i)));
    return code.Serialize(false, true);
}

qe::Profile& BenchProfile()
{
    // Static because engines are given its address: it is built on first use and outlives each of
    // them.
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_bench_ld_edit.ini"};
    return profile;
}

void BM_LdSeriesInsert200x30(benchmark::State& state)
{
    CLDManager engine(&BenchProfile());
    // Checks the network and block counts first, so a body that loaded only in part ends as an
    // error and not as a fast result.
    if (!engine.LoadBody(Body(200), nullptr) || engine.GetNetworkCount() != 200 ||
        engine.GetBlockCount(engine.GetNetworkAt(100)) != 31) {
        state.SkipWithError("load failed");
        return;
    }
    CNetworkWnd* edited = engine.GetNetworkAt(100);
    engine.SetActiveNetwork(edited);
    CGraphBlock* anchor = nullptr;
    for (CGraphBlock* block : *engine.GetBlockList(edited))
        if (block->GetType() == FBDOBJ_CONTACT && block->GetNumber() == 15)
            anchor = block;
    if (!anchor) {
        state.SkipWithError("no anchor");
        return;
    }
    for (auto _ : state) {
        engine.ClearSelection();
        // The anchor reaches the engine only through the selection, as no call below takes it as
        // an argument. It has to be selected again in each pass, since the clean-up leaves the
        // selection on the inserted contact.
        engine.AddToSelection(anchor);
        bool railPin = false;
        const qe::CPoint at = engine.GetNewElementPoint(false, true, railPin);
        auto* contact = new CGraphContact;
        contact->SetOwner(&engine);
        contact->Create(nullptr, L"extra", at.x, at.y, 0, 0);
        contact->CreatePinsFromDefinition(nullptr);
        // The contact has its owner, position and pins before it joins the network, and it is in
        // the network before InsertWithWiring wires it in.
        engine.AddBlock(edited, contact, true);
        if (!engine.InsertWithWiring(edited, contact, 1)) {
            state.SkipWithError("insertion refused");
            return;
        }
        // Taken after the insertion, so the snapshot holds the body with the new contact.
        engine.PushUndoSnapshot();
        engine.ValidateNetwork(edited);
        state.PauseTiming();
        engine.ClearSelection();
        engine.AddToSelection(contact);
        // Brings the network back to its 27 contacts so that each pass edits a rung of the same
        // length; the contact pointer must not be used after this. Emptying the undo list then
        // stops snapshots of the whole body from piling up over the passes.
        engine.DeleteSelection();
        engine.GetUndoList().RemoveAll();
        state.ResumeTiming();
    }
    engine.DeleteAllNetworks();
}
BENCHMARK(BM_LdSeriesInsert200x30)->Unit(benchmark::kMillisecond);

// The floor: the model's reading of the same body.
void BM_DeserializeLD200x30(benchmark::State& state)
{
    const std::wstring body = Body(200);
    for (auto _ : state) {
        std::wstring error;
        // The code object is released at the end of each pass, so its destruction is part of the
        // measured time.
        std::unique_ptr<CPlcFBDCode> code(CPlcFBDCode::DeserializeLD(body, &error));
        benchmark::DoNotOptimize(code.get());
    }
}
BENCHMARK(BM_DeserializeLD200x30)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
