// Start-up of the framework's main frame: wall time from starting a program to its first idle event (the program prints
// "first idle" then and quits). qeshell_testapp (panes, toolbars, the stored layout restored, the GUI test extension
// loaded) against a bare wxFrame program (this executable with --bare-frame), 20 runs each, the rows' runs interleaved
// in a random order (InterleavedArguments, FirstIdle.h); the medians are the figures. Aim: the test application within
// 2x of the bare frame. Needs a display and the test application: ninja bench_shell_start qeshell_testapp, then
//   xvfb-run -a build/test/bin/bench_shell_start
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>
#include <wx/wx.h>

#include "FirstIdle.h"

namespace {
std::filesystem::path g_bin;
std::filesystem::path g_config;

void TestApp(benchmark::State& state)
{
    RunFirstIdle(state, "XDG_CONFIG_HOME=" + g_config.string() + " NO_AT_BRIDGE=1 " +
                            (g_bin / "qeshell_testapp").string() + " --quit-after-idle 2>/dev/null");
}

void BareFrame(benchmark::State& state)
{
    RunFirstIdle(state, "NO_AT_BRIDGE=1 " + (g_bin / "bench_shell_start").string() + " --bare-frame 2>/dev/null");
}

BENCHMARK(TestApp)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BareFrame)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-frame")
        return RunBareFrame(argv, wxSize(1100, 800));
    g_bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    char folder[] = "/tmp/qe-bench-shell-XXXXXX";
    g_config = ::mkdtemp(folder);
    // One start first: its layout is stored, so that the measured starts restore it.
    TimeToFirstIdle("XDG_CONFIG_HOME=" + g_config.string() + " " + (g_bin / "qeshell_testapp").string() +
                    " --quit-after-idle >/dev/null 2>&1");
    std::vector<char*> arguments = InterleavedArguments(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_config);
    return 0;
}
