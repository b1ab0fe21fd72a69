// Renaming a global variable used 10 000 times across 1 000 ST POUs: the collection of its occurrences
// (the finder over every body and declaration) and their replacement, measured apart. Each iteration
// renames the variable back and forth, so the project keeps its size. Beside it, one whole-word find in
// project for the same name over the same project.
#include <benchmark/benchmark.h>

#include <chrono>

#include <memory>
#include <string>

#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/refactor/OccurrenceFinder.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

// Builds a project in memory, one module with a global variable and many ST programs that use it,
// and times two operations on it. The rename runs in a fixed order: the finder visits the variable
// and fills the bank, the bank rewrites the occurrences, and then the variable itself gets the new
// name. The search only reads. Each benchmark builds its own project before its loop, so a rename
// never affects the search.
constexpr int Pous = 1000;
constexpr int UsesPerPou = 10;

struct Project {
    std::unique_ptr<CPrjManager> manager;
    // Points to a variable inside the module that manager holds, so it is usable only as long as
    // manager lives.
    CPlcVar* global = nullptr;
};

Project BuildProject()
{
    Project project;
    project.manager = std::make_unique<CPrjManager>(L"/opt/dravonix", L"/tmp");
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    auto* group = new CPlcVarGroup(L"G");
    module->GetGlobalVars().AddGroup(group);
    project.global = new CPlcVar(L"gSpeed", L"INT");
    group->AddVar(project.global);
    group->AddVar(new CPlcVar(L"gOther", L"INT"));
    // The declaration text repeats the two variables added above as objects; a change to one must
    // be made in the other.
    group->GetIECDeclaration().SetIECDeclarationString(L"VAR_GLOBAL\n  gSpeed : INT;\n  gOther : INT;\nEND_VAR\n");
    for (int p = 0; p < Pous; ++p) {
        auto* pou = new CPlcProgram(L"Pou" + std::to_wstring(p), TYSRC_ST);
        pou->AddVariable(new CPlcVar(L"x", L"INT"), PLCVARLIST_LOCAL);
        std::wstring body;
        // Each turn writes gSpeed twice, once read and once assigned, hence half the count: 5
        // turns give 10 uses, and 1000 programs give 10 000.
        for (int u = 0; u < UsesPerPou / 2; ++u)
            body += L"x := gSpeed + gOther * " + std::to_wstring(u) +
                    L"; (* scale *)\nIF x > 10 THEN gSpeed := x; END_IF;\n";
        pou->SetSourceText(body);
        module->AddObject(pou);
    }
    project.manager->SetMainModule(std::move(module));
    return project;
}

void BM_RenameGlobal(benchmark::State& state)
{
    Project project = BuildProject();
    CPlcModule* module = project.manager->GetMainModule();
    // The variable starts as gSpeed, so turn 0 must hold the other name; turn 1 restores it.
    const std::wstring names[2] = {L"gSpeedRenamed", L"gSpeed"};
    int turn = 0;
    double collect = 0, replace = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // Factory, bank and finder are new in every iteration, so no occurrence recorded before
        // the last rename is used again.
        prj::CPlcCodeFactory factory;
        prj::CPlcObjectOccurrenceBank bank(factory);
        prj::CPlcSFCProgramManager sfc(factory);
        prj::CPlcObjectOccurrenceFinder finder(module, module->GetGlobalVars(), false, &factory, &bank, &sfc);
        project.global->Accept(finder);
        const auto t1 = std::chrono::steady_clock::now();
        bank.ReplaceOccurrences(names[turn]);
        project.global->SetName(names[turn]);
        const auto t2 = std::chrono::steady_clock::now();
        collect += std::chrono::duration<double, std::milli>(t1 - t0).count();
        replace += std::chrono::duration<double, std::milli>(t2 - t1).count();
        // Read after t2, so it counts in neither sum. This and the destruction of the bank are
        // still in the benchmark's own time, which therefore exceeds collect_ms plus replace_ms.
        found = bank.GetOccurrences().size();
        turn ^= 1;
    }
    state.counters["occurrences"] = double(found);
    state.counters["collect_ms"] = collect / double(state.iterations());
    // The sums are in milliseconds over all iterations; the division gives the mean for one
    // rename.
    state.counters["replace_ms"] = replace / double(state.iterations());
}
BENCHMARK(BM_RenameGlobal)->Unit(benchmark::kMillisecond);

void BM_FindGlobal(benchmark::State& state)
{
    Project project = BuildProject();
    project.manager->SetTargetModule(std::make_unique<CPlcModule>(L"TGT"));
    int found = 0;
    for (auto _ : state)
        found = project.manager->FindInPrj(L"gSpeed", true, true, prj::Programs | prj::FunctionBlocks | prj::Functions,
                                           0, nullptr, L"gSpeed");
    state.counters["results"] = found;
}
BENCHMARK(BM_FindGlobal)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
