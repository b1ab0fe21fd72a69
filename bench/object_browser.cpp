// Filling the object browser over a large project: 10 000 POUs (the shared large module) and 100 000 globals, a
// tenth of them of a structure type (each such row asks the symbol query for its type's icon), with programs,
// function blocks, functions and variables checked. Beside it, in the same run: the same CPrjSymbols::Query
// calls alone, and those calls with a bare wxListCtrl filled with the same rows. Goal: within 2x of query plus
// bare list. Needs a display:
//   ninja bench_object_browser && xvfb-run -a build/test/bin/bench_object_browser
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/frame.h>
#include <wx/listctrl.h>

#include "Dravonix/tree/core/ObjBrowser.h"
#include "Dravonix/tree/gui/DlgObjBrowser.h"
#include "LargeModule.h"
#include "QeBase/gui/ListCtrlEx.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcStruct.h"
#include "WxBenchMain.h"

namespace {
constexpr unsigned kKinds = BROWSE_PROGRAMS | BROWSE_FUNCTION_BLOCKS | BROWSE_FUNCTIONS | BROWSE_VARIABLES;

CPrjManager& Manager()
{
    static std::unique_ptr<CPrjManager> manager = [] {
        auto built = std::make_unique<CPrjManager>(L"/opt/dravonix", L"/tmp/qe");
        auto module = BuildModule();
        module->AddObject(new CPlcStruct(L"Rec"));
        for (int i = 0; i < 90000; ++i) {
            auto* var = new CPlcVar(L"h" + std::to_wstring(i), i % 10 == 0 ? L"Rec" : (i % 3 ? L"BOOL" : L"REAL"));
            var->SetGroupName(L"Block" + std::to_wstring(i % 480));
            module->GetGlobalVars().AddVar(var);
        }
        built->SetMainModule(std::move(module));
        return built;
    }();
    return *manager;
}

// The query calls of a fill: one per checked kind.
std::size_t QueryAll(CPrjSymbols& query, std::vector<std::unique_ptr<CPlcObjList>>& results)
{
    std::size_t rows = 0;
    results.clear();
    for (std::uint32_t mask : {PLCOBJ_PROGRAM, PLCOBJ_FUNCTIONBLOCK, PLCOBJ_FUNCTION, PLCOBJ_VAR}) {
        query.SetFiltObjType(mask);
        results.emplace_back(query.Query(L"*", L"Object browser"));
        rows += results.back()->GetCount();
    }
    return rows;
}

void BM_QueryOnly(benchmark::State& state)
{
    CPrjSymbols query(&Manager());
    std::vector<std::unique_ptr<CPlcObjList>> results;
    for (auto _ : state)
        state.counters["rows"] = double(QueryAll(query, results));
}
BENCHMARK(BM_QueryOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ModelFill(benchmark::State& state)
{
    objbrowse::CObjBrowserModel model(&Manager(), BROWSE_MANAGE, kKinds, kKinds);
    model.SetKindChecks(true, true);
    for (auto _ : state)
        state.counters["rows"] = double(model.Fill(false).size());
}
BENCHMARK(BM_ModelFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BrowserFill(benchmark::State& state)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "bench");
    top->Show();
    auto* dialog = new CDlgObjBrowser(top, &Manager(), BROWSE_MANAGE, kKinds, kKinds);
    dialog->Show();
    for (auto _ : state) {
        dialog->Refill();
        state.counters["rows"] = double(dialog->List()->GetItemCount());
    }
    dialog->Destroy();
    top->Destroy();
}
BENCHMARK(BM_BrowserFill)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same query calls, the rows appended to a bare wxListCtrl with three columns.
void BM_QueryAndBareList(benchmark::State& state)
{
    auto* top = new wxFrame(nullptr, wxID_ANY, "bench");
    auto* list = new wxListCtrl(top, wxID_ANY, wxDefaultPosition, wxSize(600, 400), wxLC_REPORT);
    list->InsertColumn(0, "Name");
    list->InsertColumn(1, "Type");
    list->InsertColumn(2, "Description");
    top->Show();
    CPrjSymbols query(&Manager());
    std::vector<std::unique_ptr<CPlcObjList>> results;
    for (auto _ : state) {
        QueryAll(query, results);
        list->Freeze();
        list->DeleteAllItems();
        long at = 0;
        for (const auto& result : results)
            for (CPlcObject* object : *result) {
                const long item = list->InsertItem(at++, object->GetName());
                list->SetItem(item, 1, "Variables");
                list->SetItem(item, 2, object->GetDescription());
            }
        list->Thaw();
        state.counters["rows"] = double(list->GetItemCount());
    }
    top->Destroy();
}
BENCHMARK(BM_QueryAndBareList)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    wxSetAssertHandler(nullptr);
    return RunWxBenchmarks(argc, argv);
}
