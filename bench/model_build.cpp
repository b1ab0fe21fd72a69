// Building a large PLC model (10 000 POUs with 100 000 variables) and looking names up in it.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace {

constexpr int Pous = 10000;
constexpr int VarsPerPou = 10;

// Names follow the POU index: even ones become programs and odd ones function blocks, so Pou4 and
// Pou7 end up in different lists of the module.
std::unique_ptr<CPlcModule> BuildModule()
{
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    for (int p = 0; p < Pous; ++p) {
        std::wstring name = L"Pou" + std::to_wstring(p);
        CPlcProgram* pou = (p % 2) ? static_cast<CPlcProgram*>(new CPlcFunctionBlock(name)) : new CPlcProgram(name);
        for (int v = 0; v < VarsPerPou; ++v) {
            // Of var0 to var9, numbers 0, 3, 6 and 9 are BOOL and the other six INT; var0 to var2
            // are inputs.
            auto* var = new CPlcVar(L"var" + std::to_wstring(v), v % 3 ? L"INT" : L"BOOL");
            pou->AddVariable(var, v < 3 ? PLCVARLIST_INPUT : PLCVARLIST_LOCAL);
        }
        module->AddObject(pou);
    }
    return module;
}

void BM_BuildModel(benchmark::State& state)
{
    for (auto _ : state) {
        // The module dies at the end of each pass, so its teardown is timed along with the build.
        auto module = BuildModule();
        benchmark::DoNotOptimize(module.get());
    }
    // Each POU counts once plus once per variable: 10 000 * 11 = 110 000 items a pass.
    state.SetItemsProcessed(state.iterations() * Pous * (VarsPerPou + 1));
}
BENCHMARK(BM_BuildModel)->Unit(benchmark::kMillisecond);

void BM_FindEl(benchmark::State& state)
{
    auto module = BuildModule();
    CPlcObjList& programs = module->GetPrograms();
    CPlcObjList& blocks = module->GetFunctionBlocks();
    std::vector<std::wstring> names;
    // Every seventh name gives 1429 lookups, alternating between even and odd POUs.
    for (int p = 0; p < Pous; p += 7)
        names.push_back(L"Pou" + std::to_wstring(p));
    std::size_t found = 0;
    for (auto _ : state) {
        for (const auto& n : names) {
            CPlcObject* o = programs.FindEl(n);
            // An odd POU such as Pou7 misses among the programs first, so it costs two searches.
            if (!o)
                o = blocks.FindEl(n);
            if (o && static_cast<CPlcProgram*>(o)->FindVariable(L"var7"))
                ++found;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(names.size()));
}
BENCHMARK(BM_FindEl);

void BM_CopyModelLists(benchmark::State& state)
{
    auto module = BuildModule();
    for (auto _ : state) {
        CPlcObjList build(false, L"Build");
        build.CopyIn(module->GetPrograms());
        build.CopyIn(module->GetFunctionBlocks());
        // Built after both copies, so that it covers programs and function blocks alike.
        build.CreateMap();
        benchmark::DoNotOptimize(build.FindEl(L"Pou4242"));
    }
}
BENCHMARK(BM_CopyModelLists)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
