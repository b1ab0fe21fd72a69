// Start-up of the IDE: wall time from starting dravonix to its first idle event (with DRAVONIX_FIRST_IDLE_EXIT=1
// it prints "first idle" then and closes), its stored layout restored and the start page shown, against a bare
// wxFrame program (this executable with --bare-frame), 20 runs each; the medians are the figures. Aim: dravonix within
// 2x of the bare frame. Needs a display and the program: ninja bench_ide_start dravonix, then
//   xvfb-run -a build/test/bin/bench_ide_start
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>
#include <wx/wx.h>

#include "FirstIdle.h"

namespace {
std::filesystem::path g_bin;
std::filesystem::path g_config;

std::string Ide()
{
    return "XDG_CONFIG_HOME=" + g_config.string() + " DRAVONIX_FIRST_IDLE_EXIT=1 NO_AT_BRIDGE=1 " +
           (g_bin / "dravonix").string() + " 2>/dev/null";
}

void Dravonix(benchmark::State& state)
{
    RunFirstIdle(state, Ide());
}

void BareFrame(benchmark::State& state)
{
    RunFirstIdle(state, "NO_AT_BRIDGE=1 " + (g_bin / "bench_ide_start").string() + " --bare-frame 2>/dev/null");
}

BENCHMARK(Dravonix)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BareFrame)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-frame")
        return RunBareFrame(argv, wxSize(1200, 820));
    g_bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    char folder[] = "/tmp/qe-bench-ide-XXXXXX";
    g_config = ::mkdtemp(folder);
    // One start first: its layout is stored, so that the measured starts restore it.
    TimeToFirstIdle(Ide() + " >/dev/null");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_config);
    return 0;
}
