// The build of a generated project of 2 000 POUs (1 000 IL and 1 000 ST programs) through the facade in
// command-line mode with the test processor plug-in (the tiny back end): open and preprocess once, then
// build per iteration. Besides the total build time, the build's own debug report is printed once: the
// preprocessor's twelve timers and the code generator's two, so the pipeline's own share shows.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <string>

#include <unistd.h>

#include <pugixml.hpp>

#include "GeneratedProject.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcSource.h"

namespace fs = std::filesystem;

namespace {
// 2 000 POUs; QE_BENCH_BUILD_POUS sets another count, to see how the build grows with the project.
const int kPous = [] {
    const char* text = std::getenv("QE_BENCH_BUILD_POUS");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 2000;
}();

std::mutex g_lock;
std::condition_variable g_wake;
int g_buildEnds = 0, g_preprocessEnds = 0;

long Events(unsigned, unsigned code, long)
{
    std::lock_guard hold(g_lock);
    if (code == prj::PRJEVT_BUILD_END)
        ++g_buildEnds;
    if (code == prj::PRJEVT_PREPROCESS_END)
        ++g_preprocessEnds;
    g_wake.notify_all();
    return 0;
}

bool WaitCount(const int& counter, int value)
{
    std::unique_lock hold(g_lock);
    return g_wake.wait_for(hold, std::chrono::minutes(5), [&] { return counter >= value; });
}

class Pane : public COutWindow {
public:
    void Clear() override { text.clear(); }
    void AddText(const std::wstring& more) override { text += more; }
    std::wstring GetSelectedLine() override { return {}; }
    std::wstring text;
};

void BM_Build(benchmark::State& state)
{
    const fs::path folder = fs::temp_directory_path() / ("qe-bench-build-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::path project;
    if (!WriteGeneratedProject(folder, kPous, project)) {
        state.SkipWithError("project not written");
        return;
    }
    CPrjManager::SetMessageCallbackFunc(&Events);
    Pane pane;
    {
        CPrjManager manager(qe::WideFromUtf8((RepoFolder() / "QeProjectCore/tests/data/manager/ide").string()),
                            qe::WideFromUtf8(folder.string()));
        manager.SetOutputWindow(&pane);
        manager.SetCmdLineCompFlag(true);
        if (!manager.Open(qe::WideFromPath(project), true, false, CPrjManager::RESTORE_NEVER) ||
            !WaitCount(g_preprocessEnds, 1)) {
            state.SkipWithError("project not opened");
            return;
        }
        manager.GetWorkspace().GetCompilerOptions().SetDebugInfo(true);
        bool reported = false;
        for (auto _ : state) {
            const int before = g_buildEnds;
            pane.Clear();
            if (!manager.Compile() || !WaitCount(g_buildEnds, before + 1) || manager.GetErrorNum() != 0) {
                state.SkipWithError("build failed");
                std::wcerr << pane.text;
                break;
            }
            if (!reported) {
                const std::size_t at = pane.text.find(L"Compilation process execution times");
                std::cout << qe::Utf8FromWide(at == std::wstring::npos ? pane.text : pane.text.substr(at)) << "\n";
                reported = true;
            }
        }
        manager.Close(false);
    }
    CPrjManager::SetMessageCallbackFunc(nullptr);
    fs::remove_all(folder);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

BENCHMARK_MAIN();
