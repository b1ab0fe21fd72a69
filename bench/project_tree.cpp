// Filling the project tree with a large project: 10 000 POUs (the shared large module) and 50 000 global
// variables in 500 groups, loaded by the standard tree's model alone, by the model with its window (the
// wxTreeCtrl in the project pane), and, in the same run, a bare wxTreeCtrl filled with the same texts in the same
// shape: the baseline of what the toolkit itself costs. The model's load sorts each parent once at the end;
// BM_ModelLoadSortEachInsert sorts after every insert as the tree did before (same result), for the ratio.
// Goal: 10 000 objects under 1 s. Needs a display:
//   ninja bench_project_tree && xvfb-run -a build/test/bin/bench_project_tree
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/treectrl.h>

#include "Dravonix/tree/core/TreeEvents.h"
#include "Dravonix/tree/core/WorkspaceObj.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "LargeModule.h"
#include "WxBenchMain.h"

namespace {
// The shared module with 40 000 more globals, so that 50 000 lie in 500 groups.
CPlcModule& Module()
{
    static std::unique_ptr<CPlcModule> module = [] {
        auto built = BuildModule();
        for (int i = 0; i < 40000; ++i) {
            auto* var = new CPlcVar(L"h" + std::to_wstring(i), i % 3 ? L"BOOL" : L"REAL");
            var->SetGroupName(L"Block" + std::to_wstring(i % 480));
            built->GetGlobalVars().AddVar(var);
        }
        return built;
    }();
    return *module;
}

class NoFrame : public IWorkspaceFrame {
public:
    void OpenObjectDocument(CPlcObject*) override {}
    void SendFrameMessage(unsigned, const std::wstring&, const std::wstring&, CPlcObject*) override {}
    void PostCommand(int) override {}
    bool AutoQueryReference() const override { return false; }
    bool AutoPropView() const override { return false; }
    int MessageBox(const std::wstring&, unsigned) override { return 1; }
    void AddVarXml(qe::DataObject&, CPlcVar&) override {}
};

void ModelLoad(benchmark::State& state, bool sortEachInsert)
{
    NoFrame frame;
    CModuleQueries queries({&Module()});
    for (auto _ : state) {
        CStdWorkspaceObj tree(frame, queries);
        tree.SetSortEachInsert(sortEachInsert);
        tree::RebuildTree(tree, {&Module(), L"large", {}, &Module().GetGlobalVars(), true});
        benchmark::DoNotOptimize(tree.Items().Count());
        state.counters["items"] = static_cast<double>(tree.Items().Count());
    }
}

void BM_ModelLoad(benchmark::State& state)
{
    ModelLoad(state, false);
}
BENCHMARK(BM_ModelLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ModelLoadSortEachInsert(benchmark::State& state)
{
    ModelLoad(state, true);
}
BENCHMARK(BM_ModelLoadSortEachInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_TreeWindowFill(benchmark::State& state)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(300, 600));
    auto* window = new CWorkspaceObj(top, nullptr);
    top->Show();
    for (auto _ : state) {
        window->Fill(&Module(), L"large");
        state.counters["items"] = static_cast<double>(window->GetCount());
        state.PauseTiming();
        window->ClearTree();
        state.ResumeTiming();
    }
    top->Destroy();
}
BENCHMARK(BM_TreeWindowFill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same texts in the same shape, appended to a bare wxTreeCtrl without images or records.
void BM_BareTreeCtrlFill(benchmark::State& state)
{
    NoFrame frame;
    CModuleQueries queries({&Module()});
    CStdWorkspaceObj shape(frame, queries);
    tree::RebuildTree(shape, {&Module(), L"large", {}, &Module().GetGlobalVars(), true});
    auto* top = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(300, 600));
    auto* bare = new wxTreeCtrl(top, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    top->Show();
    const CTreeItems& items = shape.Items();
    for (auto _ : state) {
        bare->Freeze();
        std::vector<std::pair<TreeItem, wxTreeItemId>> pending{{items.Root(), bare->AddRoot(items.Text(items.Root()))}};
        while (!pending.empty()) {
            const auto [item, id] = pending.back();
            pending.pop_back();
            for (TreeItem child : items.Children(item))
                pending.emplace_back(child, bare->AppendItem(id, items.Text(child)));
        }
        bare->Expand(bare->GetRootItem());
        bare->Thaw();
        state.counters["items"] = static_cast<double>(bare->GetCount());
        state.PauseTiming();
        bare->DeleteAllItems();
        state.ResumeTiming();
    }
    top->Destroy();
}
BENCHMARK(BM_BareTreeCtrlFill)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    wxSetAssertHandler(nullptr);
    return RunWxBenchmarks(argc, argv);
}
