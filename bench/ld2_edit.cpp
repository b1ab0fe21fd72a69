// One structured-ladder edit of a 300-object network in the LD2 engine: three rungs, each a series of 25
// contacts and 25 parallel pairs driving a coil. The edit is what the editor does for one insertion: the tree
// rule (a contact in series after one in the middle of the first rung), the model's layout of the network
// (CalcPosAndSize), its graphic objects, wires and dots built again (BuildNetworkGraphics) and the undo snapshot
// of the body; the contact is deleted again outside the timing. Beside it the model's layout alone
// (CalcPosAndSize with the same helper), the floor the editor stands on. Goal: one edit under 50 ms. Run once:
//   build/test/bin/bench_ld2_edit --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "Dravonix/graph/GraphIntf.h"
#include "Dravonix/graph/NetworkWnd.h"
#include "Dravonix/languages/LD2Layout.h"
#include "Dravonix/languages/LD2Manager.h"
#include "os/Profile.h"
#include "os/RecordingDC.h"

namespace {
constexpr int kRungs = 3;
constexpr int kPairs = 25;

CPlcLD2Network* Network()
{
    auto* n = new CPlcLD2Network;
    int id = 1;
    auto give = [&id](CPlcLD2Object* o) {
        o->SetID(std::to_wstring(id++));
        return o;
    };
    for (int r = 0; r < kRungs; ++r) {
        auto* a = static_cast<CPlcLD2Assignment*>(give(new CPlcLD2Assignment));
        n->AddAssignment(a);
        auto* series = static_cast<CPlcLD2And*>(give(new CPlcLD2And));
        a->SetInput(series);
        for (int i = 0; i < kPairs; ++i) {
            series->AddOperand(give(new CPlcLD2Contact(L"in" + std::to_wstring(i))));
            auto* pair = static_cast<CPlcLD2Or*>(give(new CPlcLD2Or));
            pair->AddOperand(give(new CPlcLD2Contact(L"a" + std::to_wstring(i))));
            pair->AddOperand(give(new CPlcLD2Contact(L"b" + std::to_wstring(i))));
            series->AddOperand(pair);
        }
        a->AddOutput(give(new CPlcLD2Coil(L"out" + std::to_wstring(r))));
    }
    return n;
}

int Objects(CPlcLD2Network* n)
{
    std::vector<CPlcLD2Object*> all;
    n->GetChildrenRecursive(all);
    return int(all.size());
}

qe::Profile& BenchProfile()
{
    static qe::Profile profile{std::filesystem::temp_directory_path() / "qe_bench_ld2_edit.ini"};
    return profile;
}

class View : public CGraphManagerViewIntf {
public:
    qe::CRecordingDC dc;
    qe::CDC* GetViewDC() override { return &dc; }
    void ReleaseViewDC(qe::CDC*) override {}
};

void LD2Edit(benchmark::State& state)
{
    View view;
    CLD2Manager engine(&BenchProfile());
    engine.SetViewCallback(&view);
    engine.SetMeasureContext(&view.dc);
    CPlcLD2Code code;
    CPlcLD2Network* network = Network();
    code.AddNetwork(network);
    engine.SetCode(&code);
    CNetworkWnd* window = engine.AddNetwork(nullptr, GRAPHINSERT_END, 0, 0, 0, true);
    engine.SetModelNetwork(window, network);
    engine.LayoutNetwork(window);
    CPlcLD2Object* target = static_cast<CPlcLD2Group*>(network->GetAssignments()[0]->GetInput())->GetOperands()[24];
    for (auto _ : state) {
        CPlcLD2Object* made = engine.NewSeriesContact(network, target, 1, L"new");
        engine.LayoutNetwork(window);
        engine.PushUndoSnapshot();
        state.PauseTiming();
        engine.DetachObject(made);
        view.dc.Clear();
        engine.GetUndoList().RemoveAll();
        state.ResumeTiming();
    }
    state.counters["objects"] = Objects(network);
    state.counters["blocks"] = engine.GetBlockCount(window);
    engine.DeleteAllNetworks();
}
BENCHMARK(LD2Edit)->Unit(benchmark::kMillisecond);

// The floor: the model's layout of the same network alone.
void LD2LayoutOnly(benchmark::State& state)
{
    qe::CRecordingDC dc;
    CLD2Manager engine(&BenchProfile());
    std::unique_ptr<CPlcLD2Network> network(Network());
    const qe::CSize cell = engine.GetGridCellSize();
    CLD2LayoutHelperImpl helper(&dc, engine.GetFont(), cell.cx, cell.cy, false, nullptr, nullptr);
    for (auto _ : state)
        network->CalcPosAndSize(0, ld2::kTopRow, &helper);
    state.counters["objects"] = Objects(network.get());
}
BENCHMARK(LD2LayoutOnly)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
