// The exported-variables file written at every save: ExportGlobalVars of 100 000 located globals, beside
// the source writer's SaveVars of the same list alone, in the same run. What the export adds to the writer
// is the choice of the variables, the banner and the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/PlcVar.h"
#include "os/Utf8.h"

namespace {
namespace fs = std::filesystem;
constexpr int kVariables = 100000;

struct Fixture {
    fs::path folder;
    std::unique_ptr<CPrjManager> manager;
    CPlcObjList all{true, L"all"};
    Fixture()
    {
        // mkdtemp overwrites the six X characters in the buffer it is given, so the name must be a
        // writable string and holds the real folder only after the call.
        std::string name = (fs::temp_directory_path() / "qe-bench-exp-XXXXXX").string();
        folder = ::mkdtemp(name.data()) ? fs::path(name) : fs::temp_directory_path();
        manager = std::make_unique<CPrjManager>(qe::WideFromUtf8(folder.string()), L"");
        auto module = std::make_unique<CPlcModule>(L"main");
        for (int i = 0; i < kVariables; ++i) {
            // Every third variable is a DINT (0, 3, 6 and so on), the others INT.
            auto* var = new CPlcVar(L"Var" + std::to_wstring(i), i % 3 == 0 ? L"DINT" : L"INT");
            var->SetGroupName(L"Group" + std::to_wstring(i / 1000));
            // The third argument cycles through 100 to 103 while the fourth is the variable's own
            // index, so no two variables share both: variable 0 gets 100 and 0, variable 4 gets
            // 100 and 4.
            var->SetLocation(CLocVar(LOCVAR_MEMORY, LOCSIZE_WORD, 100 + i % 4, i));
            var->SetDescription(L"variable " + std::to_wstring(i));
            module->AddObject(var);
        }
        // Must run before the module is moved into the manager, because the move leaves this
        // pointer empty. The list takes the same objects, so both benchmarks work on the same
        // variables.
        for (CPlcObject* object : module->GetGlobalVars())
            all.AddTail(object);
        manager->SetMainModule(std::move(module));
    }
    ~Fixture()
    {
        // With an error code the removal reports a failure here instead of throwing out of the
        // destructor.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};

Fixture& TheFixture()
{
    // Built on the first call and shared by both benchmarks, which fetch it before their timed
    // loops.
    static Fixture fixture;
    return fixture;
}

void BM_ExportGlobalVars(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const std::wstring file = qe::WideFromUtf8((f.folder / "large.exp").string());
    for (auto _ : state)
        if (!f.manager->ExportGlobalVars(file, {}, false))
            state.SkipWithError("the file was not written");
    state.counters["bytes"] = static_cast<double>(fs::file_size(f.folder / "large.exp"));
}

void BM_SaveVarsAlone(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        // A new source for each iteration, so no text carries over from the one before.
        CPlcSource source(true);
        source.SaveVars(1, f.all, 3, false, true, true, false, true);
        benchmark::DoNotOptimize(source.GetSourceText().size());
    }
}
} // namespace

BENCHMARK(BM_ExportGlobalVars)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveVarsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
