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
#include "FbdBenchBody.h"

namespace {
std::wstring Body(int networks)
{
    CPlcFBDCode code;
    for (int i = 1; i <= networks; ++i)
        code.AddNetwork(fbdbench::Network(std::uint32_t(i)));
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
