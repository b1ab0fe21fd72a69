// Opening, editing and saving a large SFC chart in the SFC editing engine: one network of 1 000 steps and
// 1 000 transitions in a sequence, loaded into steps, transitions and wires (pins found by their points),
// one edit as the editor makes it (a step moved, laid out again, the undo snapshot pushed) and the body saved;
// beside the model's own reading and writing of the same text (the floor the engine stands on). Goal: an edit
// under 20 ms. Run once:
//   build/test/bin/bench_sfc_engine --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Dravonix/languages/sfc/SFCGraphBlock.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "SfcBenchChart.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"

namespace {
class View : public CGraphManagerViewIntf {
public:
    qe::CDC* GetViewDC() override { return &m_dc; }

private:
    qe::CRecordingDC m_dc;
};

const std::wstring& ChartText()
{
    static const std::wstring text = sfcbench::Body(1000);
    return text;
}

qe::Profile& BenchProfile()
{
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_bench_sfc_engine.ini"};
    return profile;
}

void BM_SfcLoad1000(benchmark::State& state)
{
    for (auto _ : state) {
        View view;
        CSFCManager engine(&BenchProfile());
        engine.SetViewCallback(&view);
        if (!engine.OpenBody(ChartText(), nullptr) || engine.GetBlockCount(engine.GetNetworkAt(0)) != 2000)
            state.SkipWithError("load failed");
        state.PauseTiming();
        engine.DeleteAllNetworks();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SfcLoad1000)->Unit(benchmark::kMillisecond);

// The floor of the load: the model's own reading.
void BM_ModelDeserialize1000(benchmark::State& state)
{
    for (auto _ : state) {
        std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(ChartText(), nullptr));
        benchmark::DoNotOptimize(result.get());
    }
}
BENCHMARK(BM_ModelDeserialize1000)->Unit(benchmark::kMillisecond);

// One edit: a step moved sideways and back, laid out again, the undo snapshot of the chart pushed.
void BM_SfcEdit1000(benchmark::State& state)
{
    View view;
    CSFCManager engine(&BenchProfile());
    engine.SetViewCallback(&view);
    engine.OpenBody(ChartText(), nullptr);
    auto* step = static_cast<CSFCGraphBlock*>(engine.FindObjectByRef(engine.GetNetworkAt(0), L"ACT:S500"));
    if (!step) {
        state.SkipWithError("no step");
        return;
    }
    step->SetFreeColumn(true);
    int x = 10;
    for (auto _ : state) {
        x = x == 10 ? 12 : 10;
        step->MoveTo(x, 4500);
        step->Relayout(nullptr);
        engine.RerouteBlockWires(step);
        engine.PushUndoSnapshot();
    }
}
BENCHMARK(BM_SfcEdit1000)->Unit(benchmark::kMillisecond);

void BM_SfcSave1000(benchmark::State& state)
{
    View view;
    CSFCManager engine(&BenchProfile());
    engine.SetViewCallback(&view);
    engine.OpenBody(ChartText(), nullptr);
    for (auto _ : state) {
        std::wstring text;
        engine.SaveBody(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_SfcSave1000)->Unit(benchmark::kMillisecond);

// The floor of the save: the model's own writing of the parsed chart.
void BM_ModelSerialize1000(benchmark::State& state)
{
    std::unique_ptr<CPlcSFCParsingResult> result(CPlcSFCCode::Deserialize(ChartText(), nullptr));
    for (auto _ : state) {
        std::wstring text = CPlcSFCCode::SerializeSFC(*result, false);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_ModelSerialize1000)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
