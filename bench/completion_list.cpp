// Completion in a large project: Ctrl+Space with an empty word in a program of a project of 10 000 POUs and
// 100 000 globals (the shape of prj_symbols.cpp): the time to fill the list (CCompletionList::Open: resolution,
// rows, sort by name) beside CPrjSymbols::Query with the same filters in the same run; and the automatic
// declaration's scan of one finished ST line (STVarGenerator::CheckLine, every name known). Goals: the list
// filled under 100 ms, CheckLine under 10 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Profile.h"
#include "text/model/Completion.h"
#include "text/model/STVarGenerator.h"

namespace {

constexpr int Pous = 10000;
constexpr int Globals = 100000;

struct Project {
    CPrjManager manager{L"/opt/dravonix", L"/tmp/qe"};
    CPlcProgram* program = nullptr;
    Project()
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
            if (!program)
                program = pou;
        }
        manager.SetMainModule(std::move(module));
    }
};

Project& TheProject()
{
    static Project project;
    return project;
}

struct Host : CAutoCompleteInterface {
    CPlcObject* scope = nullptr;
    void InsertCompletion(const std::wstring&, int) override {}
    CPlcObject* GetScopeObject() override { return scope; }
    CPlcObject* GetEditedObject() override { return scope; }
    void ShowCompletion(int) override {}
    void DeleteCharBefore() override {}
};

void BM_FillList(benchmark::State& state)
{
    Project& project = TheProject();
    CCompletionList list(&project.manager);
    Host host;
    host.scope = project.program;
    int rows = 0;
    for (auto _ : state) {
        rows = list.Open(host, L"", L"", kComplSymbols, 0);
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond);

// The lookup alone with the list's filters: every kind it offers, from the program.
void BM_QuerySameFilters(benchmark::State& state)
{
    Project& project = TheProject();
    CPrjSymbols symbols(&project.manager);
    symbols.SetFiltObjType(kDefaultCompletionKinds);
    symbols.m_scopeObject = project.program;
    std::size_t found = 0;
    for (auto _ : state) {
        std::unique_ptr<CPlcObjList> list(symbols.Query(L"*", L"Completion"));
        found = list->GetCount();
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_QuerySameFilters)->Unit(benchmark::kMillisecond);

void BM_CheckLine(benchmark::State& state)
{
    Project& project = TheProject();
    qe::Profile::Application().WriteInt(L"Settings", L"AutoDeclarationOfVars", 1);
    STVarGenerator generator(&project.manager);
    generator.SetPOU(project.program);
    int proposed = 0;
    generator.SetProposer([&](const std::wstring&, CPlcObject*) { ++proposed; });
    const std::wstring line = L"IF g12 > 5 THEN v4 := g99999 + SIN(v5) * 2; END_IF;";
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.CheckLine(line, false));
    qe::Profile::Application().WriteInt(L"Settings", L"AutoDeclarationOfVars", 0);
    state.counters["proposed"] = double(proposed);
}
BENCHMARK(BM_CheckLine)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
