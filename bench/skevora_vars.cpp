// The HMI variables editor's header sort: 20 000 variables of the page project's global list sorted by name, type,
// address and group through the document (the list emptied and refilled in the new order), then one screenful of
// the grid (40 rows x 8 columns) read again through the data interface as its redraw does; beside it std::sort of
// the same variables by name alone. Each run starts from the same shuffled order. Goal: within 5 x the bare sort,
// under 100 ms.
//   build/test/bin/bench_skevora_vars
#include <algorithm>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "QeCellGrid/GridModel.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/editors/core/VarsDoc.h"
#include "SkevoraStudio/shell/core/DocumentPaths.h"

namespace {
constexpr int kVariables = 20000, kScreenRows = 40;


struct Fixture {
    skevora::CDetachedEditorHost host;
    CPlcObjList list;
    std::vector<CPlcObject*> shuffled;
    skevora::CVarsDoc doc{host};
    qe::cellgrid::GridModel grid;

    Fixture()
    {
        const wchar_t* types[] = {L"INT", L"BOOL", L"REAL", L"UDINT", L"STRING", L"WORD"};
        std::mt19937 random(7);
        for (int i = 0; i < kVariables; ++i) {
            auto* v = new CPlcVar(L"Var" + std::to_wstring(random() % 1000000) + L"_" + std::to_wstring(i),
                                  types[random() % 6]);
            if (random() % 3 == 0)
                v->GetLocation().Set(1 + int(random() % 3), 1, int(random() % 4), int(random() % 5000));
            v->SetGroupName(L"Group" + std::to_wstring(random() % 40));
            list.AddTail(v);
        }
        shuffled.assign(list.begin(), list.end());
        doc.OnOpenDocument(host.paths.MakeDocumentPath(L"/bench/", &list, DOCKIND_GLOBALVARS));
        const std::vector<EG_COLUMN> columns(8);
        grid.SetCols(columns.data(), 8);
        grid.SetData(&doc);
        grid.InsertRows(kVariables);
    }
    // The list back in the shuffled order.
    void Shuffle()
    {
        list.RemoveAll();
        for (CPlcObject* object : shuffled)
            list.AddTail(object);
    }
    // One screenful read as the grid's redraw reads it.
    std::size_t Redraw()
    {
        std::size_t characters = 0;
        for (int row = 0; row < kScreenRows; ++row)
            for (int col = 0; col < 8; ++col)
                characters += grid.CellText(row, col).size();
        return characters;
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void SortByColumn(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const int col = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        f.Shuffle();
        skevora::CVarsDoc::ResetSortState();
        state.ResumeTiming();
        f.doc.SortByColumn(col);
        benchmark::DoNotOptimize(f.Redraw());
    }
}
// Columns of the global layout: 0 name, 1 type, 2 address, 3 group.
BENCHMARK(SortByColumn)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BareStdSortByName(benchmark::State& state)
{
    Fixture& f = TheFixture();
    std::vector<CPlcVar*> variables;
    for (auto _ : state) {
        state.PauseTiming();
        variables.clear();
        for (CPlcObject* object : f.shuffled)
            variables.push_back(static_cast<CPlcVar*>(object));
        state.ResumeTiming();
        std::sort(variables.begin(), variables.end(),
                  [](const CPlcVar* a, const CPlcVar* b) { return a->GetName() < b->GetName(); });
        benchmark::DoNotOptimize(variables.data());
    }
}
BENCHMARK(BareStdSortByName)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
