// One edit of a large FBD body in the FBD engine with the real block kinds: 200 networks of 30 blocks, each
// edit pushing the undo snapshot of the whole body and validating the edited network against the model;
// beside it pugixml's parse of the same snapshot text (the floor any reader of that text stands on). Goal:
// an edit under 50 ms. Run once:
//   build/test/bin/bench_fbd_edit --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "Dravonix/graph/NetworkText.h"
#include "Dravonix/languages/FBDManager.h"
#include "QeBase/Utf8.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "os/Profile.h"

namespace {
// Network n: six units of two read variables and a constant into ADD, its sum written to a variable
// (30 blocks, 24 wires).
CPlcFBDNetwork* Network(std::uint32_t order)
{
    auto* n = new CPlcFBDNetwork;
    n->SetOrder(order);
    n->SetSize(60, 40);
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
            w->GetPoints() = {CPlcFBDConnection::PackPoint(from->GetX(), from->GetY()),
                              CPlcFBDConnection::PackPoint(20, y + pin)};
            ++pin;
        }
        CPlcFBDConnection* w = n->Connect(add, L"3", sum, L"");
        w->GetPoints() = {CPlcFBDConnection::PackPoint(24, y), CPlcFBDConnection::PackPoint(40, y)};
    }
    n->ResolveReferences();
    return n;
}

std::wstring Body(int networks)
{
    CPlcFBDCode code;
    for (int i = 1; i <= networks; ++i)
        code.AddNetwork(Network(std::uint32_t(i)));
    return code.Serialize(true, false);
}

qe::Profile& BenchProfile()
{
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_bench_fbd_edit.ini"};
    return profile;
}

// One edit: the snapshot of all 200 networks and the edited network validated.
void BM_FbdEdit200x30(benchmark::State& state)
{
    CFBDManager engine(&BenchProfile());
    if (!engine.LoadBody(Body(200), nullptr) || engine.GetNetworkCount() != 200 ||
        engine.GetBlockCount(engine.GetNetworkAt(100)) != 31) {
        state.SkipWithError("load failed");
        return;
    }
    CNetworkWnd* edited = engine.GetNetworkAt(100);
    for (auto _ : state) {
        engine.PushUndoSnapshot();
        engine.ValidateNetwork(edited);
    }
    engine.DeleteAllNetworks();
}
BENCHMARK(BM_FbdEdit200x30)->Unit(benchmark::kMillisecond);

// The floor: pugixml's parse of the snapshot text the edit writes.
void BM_PugixmlParse200x30(benchmark::State& state)
{
    const std::string bytes = WideToUtf8String(Body(200));
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(bytes.data(), bytes.size()));
    }
}
BENCHMARK(BM_PugixmlParse200x30)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
