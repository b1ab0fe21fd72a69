// Dravonixc on the PLC project the HMI code generator writes for a page project (GeneratedPageProject.h: pages in a
// chain, each page's block naming the next page's instance as an external), 200 pages beside 20 with 4 controls a
// page, and 50, 100 and 200 pages with 40 controls: the wall time of "dravonixc <project> /A /c" (a full build with
// the ARM back end, no target), the processor time, the peak resident size of that Dravonixc process
// (peak_rss_mib) and the size of the symbol file it wrote (sym_mib), with both per page, and the time the page
// manager took to generate the PLC project (gen_s, once, before the first measured run). With the pages each
// should grow as many times, not with their square: the symbol file once grew with the square of the chain's
// length (613 MB for 200 pages), the initialisation block's literal pool once with the square of its loads.
// Run it from the build's bin folder (bench_hmi_project_build): dravonixc and its plug-ins are found beside it.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>

#include "ChildProcess.h"
#include "GeneratedPageProject.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();

struct PageProject {
    fs::path folder;
    fs::path plcProject;
    std::wstring why;
    bool ready = false;
    bool keep = false;     // a project Dravonixc failed on stays for a look
    double generation = 0; // seconds
    PageProject(int pages, int controls)
    {
        folder = fs::temp_directory_path() / ("qe-bench-hmi-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(pages) + "x" + std::to_string(controls));
        fs::remove_all(folder);
        const auto start = std::chrono::steady_clock::now();
        ready = pageproject::MakeChainProject(folder, pages, controls, plcProject, why);
        generation = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    ~PageProject()
    {
        if (!keep)
            fs::remove_all(folder);
    }
};

PageProject& Project(int pages, int controls)
{
    // Made once, for every row that builds them.
    static std::map<std::pair<int, int>, std::unique_ptr<PageProject>> projects;
    auto& project = projects[{pages, controls}];
    if (!project)
        project = std::make_unique<PageProject>(pages, controls);
    return *project;
}

void BM_DravonixcBuildsPageProject(benchmark::State& state)
{
    const int pages = int(state.range(0));
    PageProject& project = Project(pages, int(state.range(1)));
    if (!project.ready) {
        std::cerr << qe::Utf8FromWide(project.why) << std::endl;
        state.SkipWithError("the page project was not generated");
        return;
    }
    double cpu = 0;
    long peakKib = 0;
    for (auto _ : state) {
        const ChildRun run = RunChild({(kBin / "dravonixc").string(), project.plcProject.string(), "/A", "/c"});
        if (run.exitCode != 0) {
            project.keep = true;
            std::cerr << "dravonixc failed on " << project.plcProject.string() << " (kept)" << std::endl;
            state.SkipWithError("dravonixc failed");
            return;
        }
        cpu += run.CpuSeconds();
        peakKib = std::max(peakKib, run.peakRssKib);
    }
    std::error_code ec;
    const double symbolBytes = double(fs::file_size(fs::path(project.plcProject).replace_extension(".sym.xml"), ec));
    state.counters["cpu_s"] = cpu / double(state.iterations());
    state.counters["peak_rss_mib"] = double(peakKib) / 1024.0;
    state.counters["sym_mib"] = symbolBytes / (1024.0 * 1024.0);
    state.counters["sym_kib_per_page"] = symbolBytes / 1024.0 / pages;
    state.counters["peak_kib_per_page"] = double(peakKib) / pages;
    state.counters["gen_s"] = project.generation;
}

} // namespace

BENCHMARK(BM_DravonixcBuildsPageProject)
    ->ArgNames({"pages", "controls"})
    ->Args({20, 4})
    ->Args({200, 4})
    ->Args({50, 40})
    ->Args({100, 40})
    ->Args({200, 40})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

BENCHMARK_MAIN();
