// The variable selection opened over a large project: 50 000 variables (30 000 globals, 10 000 of the target and
// 10 000 exported by the PLC application, half of each INT), CSelVarModel::Open with the column's width measure
// (a measure per character, as the dialog's window gives it), "All" listed and sorted as the list box shows it;
// beside a bare baseline that walks the same lists, keeps the INT names and sorts them in code order.
// Aim: within 3x of the baseline and under 250 ms.
// Run: ninja bench_skevora_selvar, then build/test/bin/bench_skevora_selvar
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/core/SelVarModel.h"
#include "SkevoraStudio/resources/core/TextWidths.h"
#include "os/Environment.h"

namespace {
constexpr int kInt = 5;
constexpr int kGlobals = 30000, kTarget = 10000, kExported = 10000;

void Fill(CPlcObjList& list, const std::wstring& prefix, int count)
{
    for (int i = 0; i < count; ++i) {
        // Names of mixed case so that the order compares letters, as a project's names do.
        const std::wstring name = (i % 3 ? prefix : L"x" + prefix) + L"_Motor" + std::to_wstring(i * 7919 % count);
        auto* variable = new CPlcVar(name, i % 2 ? L"INT" : L"BOOL");
        variable->SetSize(L"1");
        list.AddTail(variable);
    }
}

std::unique_ptr<CPlcModule> Module(const std::wstring& name, const std::wstring& prefix, int count)
{
    auto module = std::make_unique<CPlcModule>(name);
    Fill(module->GetVarList(), prefix, count);
    return module;
}

struct Project {
    CPageManager pm{qe::GetCurrentFolder(), nullptr, nullptr, L"dravonixc"};
    Project()
    {
        Fill(*pm.GetGlobVarsList(), L"Glob", kGlobals);
        pm.SetTargetVarsModule(Module(L"target", L"Tgt", kTarget));
        pm.SetExportedVarsModule(Module(L"plc", L"Plc", kExported));
    }
};

Project& TheProject()
{
    static Project project;
    return project;
}

// A proportional font's widths, as the window's measure answers them.
int CharWidth(wchar_t c)
{
    return c == L'_' ? 7 : (c >= L'A' && c <= L'Z') ? 9 : (c >= L'0' && c <= L'9') ? 7 : 6;
}

void SelVarModelOpen(benchmark::State& state)
{
    Project& project = TheProject();
    std::size_t shown = 0;
    for (auto _ : state) {
        skevora::CTextWidths widths(CharWidth);
        skevora::CSelVarModel model(L"Glob_Motor17", {}, {kInt}, nullptr, &project.pm);
        model.Open(&widths);
        shown = model.ShownVariables().size();
        benchmark::DoNotOptimize(model.ColumnWidth());
    }
    state.counters["listed"] = double(shown);
}

void BareListsWalk(benchmark::State& state)
{
    Project& project = TheProject();
    std::size_t shown = 0;
    for (auto _ : state) {
        std::vector<std::wstring> names;
        for (CPlcObjList* list : {project.pm.GetGlobVarsList(), project.pm.GetTargetVarsList(),
                                  project.pm.GetExpoVarsList()})
            for (CPlcObject* object : *list)
                if (object->GetObjType() == PLCOBJ_VAR && static_cast<CPlcVar*>(object)->GetTypeClass() == kInt)
                    names.push_back(object->GetName());
        std::sort(names.begin(), names.end());
        shown = names.size();
        benchmark::DoNotOptimize(names.data());
    }
    state.counters["listed"] = double(shown);
}
} // namespace

BENCHMARK(SelVarModelOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(BareListsWalk)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
