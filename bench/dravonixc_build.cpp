// Dravonixc on a generated project of 10 000 programs (5 000 IL, 5 000 ST; debug information on), in one run:
//  - the wall time of "dravonixc <project> /A /c" (a full build with the ARM back end, no target), beside the
//    build's own report (pre-processing, code generation, total, read from Dravonixc's output);
//  - the wall time of "dravonixc <project> /R /c" right after it, with nothing changed;
//  - gcc -O0 -c of the same programs written as C (one function per program, the task calling them all);
//  - BuildPerGcc: the full build and gcc in turn, each iteration a pair, with the medians of the pairs' ratios of
//    processor time (cpu_ratio) and wall time (wall_ratio): a machine whose speed drifts, or a processor slower than
//    another, slows both sides of a pair alike (run it pinned, taskset -c N, to keep both on one processor).
// Every row's figures are its own processes' (ChildProcess.h): the processor time (child_cpu_s, user and system),
// the peak resident size of that row's Dravonixc or gcc (peak_rss_kib) and that size per program (kib_per_pou), and
// the user-space instructions (instructions, 0 where the processor's counters cannot be read), which a slow or
// loaded machine does not change: gcc ran 2.5-4 times as slow on one machine as on another. QE_BENCH_BUILD_POUS
// sets the count.
// Run it from the build's bin folder (bench_dravonixc_build): dravonixc and its plug-ins are found beside it.
// With repetitions, the first "/A" builds the project as written; the later ones rebuild a project built before, as
// a user's rebuild does: opening it reads the earlier build's symbol file (3 MB for 10 000 programs) and checks its
// code file first ("Loading the symbol table ... done." in the output), some tens of milliseconds more. Reading the
// output through a pipe costs nothing measurable (the same as a run writing to /dev/null).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include <unistd.h>

#include <pugixml.hpp>

#include "ChildProcess.h"
#include "GeneratedProject.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcSource.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {
// 10 000 programs; QE_BENCH_BUILD_POUS sets another count, to see how the build grows with the project.
const int kPrograms = [] {
    const char* text = std::getenv("QE_BENCH_BUILD_POUS");
    const int count = text != nullptr ? std::atoi(text) : 0;
    return count > 0 ? count : 10000;
}();

const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();
// The same programs in C: their variables keep their values between calls, as a program's do.
std::string CSource()
{
    std::string text = "short speed = 5;\n";
    for (int i = 0; i < kPrograms; ++i) {
        const std::string n = std::to_string(i);
        text += "static short P" + n + "_a, P" + n + "_b;\nvoid P" + n + "(void)\n{\n";
        if (i % 2 == 0)
            text += "    P" + n + "_a = (short)(speed + " + n + ");\n    P" + n + "_b = (short)(P" + n + "_a * 3);\n";
        else
            text += "    P" + n + "_a = (short)(speed + " + n + ");\n    if (P" + n + "_a > 10)\n        P" + n +
                    "_b = (short)(P" + n + "_a * 3);\n    else\n        P" + n + "_b = 0;\n";
        text += "}\n";
    }
    text += "void Fast(void)\n{\n";
    for (int i = 0; i < kPrograms; ++i)
        text += "    P" + std::to_string(i) + "();\n";
    return text + "}\n";
}

struct Project {
    fs::path folder;
    fs::path file;
    bool ready = false;
    Project()
    {
        folder = fs::temp_directory_path() / ("qe-bench-dravonixc-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        ready = WriteGeneratedProject(folder, kPrograms, file);
    }
    ~Project() { fs::remove_all(folder); }
};

Project& TheProject()
{
    static Project project;
    return project;
}

// A timer of the build's report ("Pre-processing       12.345"), in seconds; -1 when absent.
double ReportTimer(const std::string& out, const char* label)
{
    std::smatch match;
    if (std::regex_search(out, match, std::regex(std::string(label) + R"(\s+([0-9.]+))")))
        return std::stod(match[1]);
    return -1;
}

// Every row carries the same counters, 0 where one does not apply: the CSV reporter takes its columns from the
// first row and gives up on a row with others.
void ZeroCounters(benchmark::State& state)
{
    for (const char* name :
         {"child_cpu_s", "peak_rss_kib", "kib_per_pou", "instructions", "preprocessing_s", "codegen_s", "total_s",
          "build_vs_gcc_cpu", "cpu_ratio", "wall_ratio", "instructions_ratio"})
        state.counters[name] = 0;
}

// The processor time of the full build ("/A") of this run, for the ratio the gcc row gives; 0 until it ran.
double& RebuildAllCpuSeconds()
{
    static double seconds = 0;
    return seconds;
}

std::vector<std::string> DravonixcCommand(const char* mode)
{
    return {(kBin / "dravonixc").string(), TheProject().file.string(), mode, "/c"};
}

// gcc -O0 -c of the programs in C, its source written once.
std::vector<std::string> GccCommand()
{
    Project& project = TheProject();
    const fs::path source = project.folder / "programs.c";
    if (!fs::exists(source))
        std::ofstream(source) << CSource();
    return {"gcc", "-O0", "-c", source.string(), "-o", (project.folder / "programs.o").string()};
}

// The figures of a row's runs, each run's own.
struct RowFigures {
    double cpu = 0;
    double instructions = 0;
    long peakKib = 0;
    int runs = 0;
    void Add(const ChildRun& run)
    {
        cpu += run.CpuSeconds();
        instructions += std::max(0.0, run.instructions);
        peakKib = std::max(peakKib, run.peakRssKib);
        ++runs;
    }
    void Report(benchmark::State& state) const
    {
        if (runs == 0)
            return;
        state.counters["child_cpu_s"] = cpu / runs;
        state.counters["instructions"] = instructions / runs;
        state.counters["peak_rss_kib"] = double(peakKib);
        state.counters["kib_per_pou"] = double(peakKib) / kPrograms;
    }
};

// Runs a Dravonixc build; false (the row skipped, the output's end shown) when it fails.
bool Build(benchmark::State& state, const char* mode, ChildRun& run)
{
    run = RunChild(DravonixcCommand(mode), ChildOutput::Capture);
    if (run.exitCode == 0)
        return true;
    state.SkipWithError("dravonixc failed");
    std::cerr << run.output.substr(run.output.size() > 4000 ? run.output.size() - 4000 : 0);
    return false;
}

void Dravonixc(benchmark::State& state, const char* mode)
{
    if (!TheProject().ready) {
        state.SkipWithError("project not written");
        return;
    }
    ZeroCounters(state);
    RowFigures figures;
    ChildRun run;
    for (auto _ : state) {
        if (!Build(state, mode, run))
            return;
        figures.Add(run);
    }
    // The build's own report, once per row, and its three timers (seconds) as counters.
    const std::string& out = run.output;
    const std::size_t report = out.find("Compilation process execution times");
    if (report != std::string::npos)
        std::cout << mode << ": " << out.substr(report, out.find("Code memory", report) - report) << std::endl;
    figures.Report(state);
    if (std::string(mode) == "/A")
        RebuildAllCpuSeconds() = state.counters["child_cpu_s"];
    state.counters["preprocessing_s"] = ReportTimer(out, "Pre-processing");
    state.counters["codegen_s"] = ReportTimer(out, "Code generation");
    state.counters["total_s"] = ReportTimer(out, "TOTAL PROCESS TIME");
}

void BM_DravonixcRebuildAll(benchmark::State& state)
{
    Dravonixc(state, "/A");
}

// Right after the full build: nothing changed.
void BM_DravonixcNothingChanged(benchmark::State& state)
{
    Dravonixc(state, "/R");
}

void BM_GccO0Equivalent(benchmark::State& state)
{
    ZeroCounters(state);
    const std::vector<std::string> command = GccCommand();
    RowFigures figures;
    for (auto _ : state) {
        const ChildRun run = RunChild(command);
        if (run.exitCode != 0) {
            state.SkipWithError("gcc failed");
            return;
        }
        figures.Add(run);
    }
    figures.Report(state);
    // The goal's ratio: the full build's processor time over gcc's, both of this run.
    if (RebuildAllCpuSeconds() > 0 && state.counters["child_cpu_s"] > 0)
        state.counters["build_vs_gcc_cpu"] = RebuildAllCpuSeconds() / state.counters["child_cpu_s"];
}

// The full build and gcc in turn: the medians of the pairs' ratios.
void BM_BuildPerGcc(benchmark::State& state)
{
    if (!TheProject().ready) {
        state.SkipWithError("project not written");
        return;
    }
    ZeroCounters(state);
    const std::vector<std::string> gcc = GccCommand();
    std::vector<double> cpuRatios, wallRatios, instructionRatios;
    RowFigures figures;
    for (auto _ : state) {
        ChildRun build;
        if (!Build(state, "/A", build))
            return;
        const ChildRun baseline = RunChild(gcc);
        if (baseline.exitCode != 0) {
            state.SkipWithError("gcc failed");
            return;
        }
        figures.Add(build);
        cpuRatios.push_back(build.CpuSeconds() / baseline.CpuSeconds());
        wallRatios.push_back(build.wallSeconds / baseline.wallSeconds);
        if (build.instructions > 0 && baseline.instructions > 0)
            instructionRatios.push_back(build.instructions / baseline.instructions);
    }
    figures.Report(state);
    state.counters["cpu_ratio"] = MedianOf(cpuRatios);
    state.counters["wall_ratio"] = MedianOf(wallRatios);
    state.counters["instructions_ratio"] = MedianOf(instructionRatios);
}
} // namespace

BENCHMARK(BM_DravonixcRebuildAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DravonixcNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GccO0Equivalent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_BuildPerGcc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

BENCHMARK_MAIN();
