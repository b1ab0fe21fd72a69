// Opening and saving a large XML project: the project of source_rw (10 000 POUs, 100 000 variables) saved
// as an XML project. The open is LoadWorkspace plus the preprocessing of the main section into a fresh
// "MAIN" module, measured first in a fresh process and then warm, with its two phases as counters (ms);
// the plain save (regeneration, project file, backup, previous version) stands beside pugixml's save of
// the same document, and the open beside pugixml's parse of the same file. CPrjManager::Open of the same
// project runs until its preprocessing-end event arrives at a headless main window: beside the
// load-plus-preprocessing row it adds the lock, the build task, the target module, the backup copy and the
// events. The task's thread allocates the module in a malloc arena of its own, which starts empty: run it
// also with GLIBC_TUNABLES=glibc.malloc.arena_max=1 to see what that costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include <pugixml.hpp>

#include <unistd.h>

#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcSource.h"
#include "os/MessageTarget.h"
#include "os/Utf8.h"
#include "HeadlessPrjWindow.h"
#include "LargeProjectFile.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

LargeProjectFile& GetProject()
{
    static LargeProjectFile project("qe-bench-store");
    return project;
}

double Ms(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// One open; the phases are added to the sums.
std::unique_ptr<CPlcModule> Open(double& loadMs, double& preprocessMs)
{
    const auto t0 = Clock::now();
    CWorkspaceFileSystem wks;
    wks.Init(GetProject().path);
    std::wstring message;
    if (!wks.LoadWorkspace(message, nullptr))
        throw std::runtime_error("the large project did not open");
    const auto t1 = Clock::now();
    auto module = std::make_unique<CPlcModule>(L"MAIN");
    CPlcErrors errors;
    CPPlcModule reader(module.get(), nullptr, nullptr, &errors);
    if (!reader.PreProcessModule(wks.GetSourceContent(), L"MAIN") ||
        module->GetPrograms().GetCount() + module->GetFunctionBlocks().GetCount() != Pous)
        throw std::runtime_error("the main section did not read");
    const auto t2 = Clock::now();
    loadMs += Ms(t0, t1);
    preprocessMs += Ms(t1, t2);
    return module;
}

void RunOpen(benchmark::State& state)
{
    GetProject();
    double load = 0, preprocess = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Open(load, preprocess));
    state.counters["load_ms"] = load / double(state.iterations());
    state.counters["preprocess_ms"] = preprocess / double(state.iterations());
    state.SetBytesProcessed(int64_t(GetProject().bytes.size() * state.iterations()));
}

// Registered first: the first open of the process, nothing warmed but the file written.
void BM_OpenFirstInProcess(benchmark::State& state)
{
    RunOpen(state);
}
BENCHMARK(BM_OpenFirstInProcess)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OpenWarm(benchmark::State& state)
{
    RunOpen(state);
}
BENCHMARK(BM_OpenWarm)->Unit(benchmark::kMillisecond);

// The goal's measure: pugixml's parse of the same file's bytes.
void BM_PugixmlParse(benchmark::State& state)
{
    const std::string& bytes = GetProject().bytes;
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_buffer(bytes.data(), bytes.size()));
    }
    state.SetBytesProcessed(int64_t(bytes.size() * state.iterations()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_ManagerOpen(benchmark::State& state)
{
    GetProject();
    HeadlessWindow window;
    for (auto _ : state) {
        if (!window.OpenUntilPreprocessed(GetProject().path))
            throw std::runtime_error("the project manager did not open the large project");
        state.PauseTiming();
        window.Close();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(GetProject().bytes.size() * state.iterations()));
}
BENCHMARK(BM_ManagerOpen)->Unit(benchmark::kMillisecond);

void BM_SavePlain(benchmark::State& state)
{
    double load = 0, preprocess = 0;
    CPrjManager manager(L"/opt/dravonix", qe::WideFromUtf8(fs::temp_directory_path().string()));
    manager.SetMainModule(Open(load, preprocess));
    CWorkspaceFileSystem wks;
    wks.Init(GetProject().path);
    std::wstring message;
    wks.LoadWorkspace(message, nullptr);
    CPrjSymbols symbols(&manager);
    for (auto _ : state)
        if (!wks.SaveWorkspace(&symbols, message, false, L""))
            throw std::runtime_error("the save failed");
}
BENCHMARK(BM_SavePlain)->Unit(benchmark::kMillisecond);

void BM_PugixmlSave(benchmark::State& state)
{
    pugi::xml_document doc;
    doc.load_buffer(GetProject().bytes.data(), GetProject().bytes.size());
    const std::string path = (GetProject().folder / "pugi.plcprj").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.save_file(path.c_str(), "\t", pugi::format_default, pugi::encoding_utf8));
}
BENCHMARK(BM_PugixmlSave)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
