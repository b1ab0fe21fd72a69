// The variables data of a global list of 20 000 variables (20 groups): loading the table (LoadFromList, with
// its group list), sorting it by Name and reading the 40 rows a grid shows, beside a bare std::stable_sort of
// the same names in the same run. Goals: load 100 ms, sort 50 ms, 40 visible rows 1 ms.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcVar.h"

namespace {
constexpr int kVariables = 20000;

struct Fixture {
    CPlcGlobalVars globals;
    std::vector<std::wstring> names;
    Fixture()
    {
        for (int i = 0; i < kVariables; ++i) {
            // Names out of order, so that sorting has work to do.
            const int n = (i * 7919) % kVariables;
            auto* var = new CPlcVar(L"Var" + std::to_wstring(n), i % 3 == 0 ? L"DINT" : L"INT");
            var->SetGroupName(L"Group" + std::to_wstring(i / 1000));
            var->SetDescription(L"variable " + std::to_wstring(n));
            globals.AddVar(var);
            names.push_back(var->GetName());
        }
    }
};

Fixture& TheFixture()
{
    static Fixture fixture;
    return fixture;
}

void BM_LoadFromList(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        CPLCVarsDocument doc(nullptr, nullptr);
        doc.LoadFromList(&f.globals, true);
        benchmark::DoNotOptimize(doc.GetRowCount());
    }
}

void BM_SortByNameAndRead40Rows(benchmark::State& state)
{
    Fixture& f = TheFixture();
    CPLCVarsDocument doc(nullptr, nullptr);
    doc.LoadFromList(&f.globals, false);
    int column = 0; // Name in the list layout
    std::wstring text;
    for (auto _ : state) {
        doc.SortByColumn(column);
        for (int row = 0; row < 40; ++row)
            for (int col = 0; col < 8; ++col)
                doc.GetElemS(row, col, text);
        benchmark::DoNotOptimize(text.size());
    }
}

void BM_Read40Rows(benchmark::State& state)
{
    Fixture& f = TheFixture();
    CPLCVarsDocument doc(nullptr, nullptr);
    doc.LoadFromList(&f.globals, false);
    std::wstring text;
    int value = 0;
    for (auto _ : state) {
        for (int row = 10000; row < 10040; ++row)
            for (int col = 0; col < 8; ++col) {
                doc.GetElemS(row, col, text);
                doc.GetElemI(row, col, value);
            }
        benchmark::DoNotOptimize(text.size());
    }
}

// The baseline: the same names sorted ignoring case by the standard library alone.
void BM_BareStableSortOfNames(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        std::vector<std::wstring> names = f.names;
        std::stable_sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
            return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
                return std::towupper(x) < std::towupper(y);
            });
        });
        benchmark::DoNotOptimize(names.front().size());
    }
}
} // namespace

BENCHMARK(BM_LoadFromList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SortByNameAndRead40Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read40Rows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareStableSortOfNames)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
