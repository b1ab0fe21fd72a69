// An editor's completion over a large project: CPrjSymbols::Query("g12*") over 10 000 POUs and 100 000
// global variables (the project shape of source_rw.cpp, with more globals), beside a bare loop that applies
// the same name comparison to the same names. Reported as queries per second; the aim is to stay within
// 3x of the bare loop.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

constexpr int Pous = 10000;
constexpr int Globals = 100000;
const std::wstring kPattern = L"g12*";

std::unique_ptr<CPlcModule> BuildProject()
{
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    for (int g = 0; g < Globals; ++g) {
        auto* var = new CPlcVar(L"g" + std::to_wstring(g), g % 2 ? L"INT" : L"DWORD");
        var->SetGroupName(L"Group" + std::to_wstring(g / 5000));
        module->GetGlobalVars().AddVar(var);
    }
    for (int p = 0; p < Pous; ++p) {
        const std::wstring name = L"Pou" + std::to_wstring(p);
        CPlcProgram* pou = p % 3 == 1 ? new CPlcFunctionBlock(name) : new CPlcProgram(name);
        for (int v = 0; v < 9; ++v)
            pou->AddVariable(new CPlcVar(L"v" + std::to_wstring(v), L"INT"),
                             v < 3 ? PLCVARLIST_INPUT : PLCVARLIST_LOCAL);
        module->AddObject(pou);
    }
    return module;
}

CPlcModule& Project()
{
    static std::unique_ptr<CPlcModule> module = BuildProject();
    return *module;
}

void BM_QueryPrefix(benchmark::State& state)
{
    CPrjSymbols symbols(&Project());
    std::size_t found = 0;
    for (auto _ : state) {
        std::unique_ptr<CPlcObjList> list(symbols.Query(kPattern, L"Completion"));
        found = list->GetCount();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
    state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_QueryPrefix)->Unit(benchmark::kMillisecond);

// The same names (every object a query with all kinds visits) through the same comparison, collected into
// a plain vector.
void BM_BareLoop(benchmark::State& state)
{
    CPlcModule& module = Project();
    std::vector<CPlcObject*> names;
    for (CPlcObjList* list :
         {static_cast<CPlcObjList*>(&module.GetGlobalVars()), &module.GetFunctionBlocks(), &module.GetFunctions(),
          &module.GetPrograms(), &module.GetTasks(), &module.GetMacros(), &module.GetTypeDefs(), &module.GetEnums(),
          &module.GetSubranges(), &module.GetStructs(), &module.GetInterfaces()})
        for (CPlcObject* object : *list)
            names.push_back(object);
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<CPlcObject*> out;
        for (CPlcObject* object : names)
            if (CPrjSymbols::FilterName(kPattern, object))
                out.push_back(object);
        found = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["found"] = double(found);
    state.counters["names"] = double(names.size());
    state.counters["queries/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
