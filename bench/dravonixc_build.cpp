// Dravonixc on a generated project of 10 000 programs (5 000 IL, 5 000 ST; debug information on), in one run:
//  - the wall time of "dravonixc <project> /A /c" (a full build with the ARM back end, no target), beside the
//    build's own report (pre-processing, code generation, total, read from Dravonixc's output);
//  - the wall time of "dravonixc <project> /R /c" right after it, with nothing changed;
//  - gcc -O0 -c of the same programs written as C (one function per program, the task calling them all).
// Each row also gives the processor time of its child processes (child_cpu_s): on a shared machine the wall time
// alone says little; the gcc row gives the full build's processor time over gcc's (build_vs_gcc_cpu), the goal's
// ratio. The build's rows give the largest resident size of a child so far (peak_rss_kib, Dravonixc's peak, as
// they run before gcc) and that size per program (kib_per_pou). QE_BENCH_BUILD_POUS sets the count.
// Run it from the build's bin folder (bench_dravonixc_build): dravonixc and its plug-ins are found beside it.
// With repetitions, the first "/A" builds the project as written; the later ones rebuild a project built before, as
// a user's rebuild does: opening it reads the earlier build's symbol file (3 MB for 10 000 programs) and checks its
// code file first ("Loading the symbol table ... done." in the output), some tens of milliseconds more. Reading the
// output through a pipe costs nothing measurable (the same as a run writing to /dev/null).
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <regex>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <pugixml.hpp>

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

// The processor time of the ended child processes so far, in seconds (the machine may be shared: the wall time
// then says little on its own).
double ChildCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs a command; its exit code and standard output.
int Run(const std::string& command, std::string& out)
{
    out.clear();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::array<char, 65536> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    for (const char* name : {"child_cpu_s", "peak_rss_kib", "kib_per_pou", "preprocessing_s", "codegen_s", "total_s",
                             "build_vs_gcc_cpu"})
        state.counters[name] = 0;
}

// The processor time of the full build ("/A") of this run, for the ratio the gcc row gives; 0 until it ran.
double& RebuildAllCpuSeconds()
{
    static double seconds = 0;
    return seconds;
}

void Dravonixc(benchmark::State& state, const char* mode)
{
    Project& project = TheProject();
    if (!project.ready) {
        state.SkipWithError("project not written");
        return;
    }
    const std::string command =
        "'" + (kBin / "dravonixc").string() + "' '" + project.file.string() + "' " + mode + " /c";
    std::string out;
    ZeroCounters(state);
    const double cpuBefore = ChildCpuSeconds();
    for (auto _ : state) {
        if (Run(command, out) != 0) {
            state.SkipWithError("dravonixc failed");
            std::cerr << out.substr(out.size() > 4000 ? out.size() - 4000 : 0);
            return;
        }
    }
    // The build's own report, once per row, and its three timers (seconds) as counters.
    const std::size_t report = out.find("Compilation process execution times");
    if (report != std::string::npos)
        std::cout << mode << ": " << out.substr(report, out.find("Code memory", report) - report) << std::endl;
    state.counters["child_cpu_s"] = (ChildCpuSeconds() - cpuBefore) / double(state.iterations());
    if (std::string(mode) == "/A")
        RebuildAllCpuSeconds() = state.counters["child_cpu_s"];
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    state.counters["peak_rss_kib"] = double(usage.ru_maxrss);
    state.counters["kib_per_pou"] = double(usage.ru_maxrss) / kPrograms;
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
    Project& project = TheProject();
    const fs::path source = project.folder / "programs.c";
    std::ofstream(source) << CSource();
    const std::string command =
        "gcc -O0 -c '" + source.string() + "' -o '" + (project.folder / "programs.o").string() + "' 2>/dev/null";
    ZeroCounters(state);
    const double cpuBefore = ChildCpuSeconds();
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("gcc failed");
            return;
        }
    state.counters["child_cpu_s"] = (ChildCpuSeconds() - cpuBefore) / double(state.iterations());
    // The goal's ratio: the full build's processor time over gcc's, both of this run.
    if (RebuildAllCpuSeconds() > 0 && state.counters["child_cpu_s"] > 0)
        state.counters["build_vs_gcc_cpu"] = RebuildAllCpuSeconds() / state.counters["child_cpu_s"];
}
} // namespace

BENCHMARK(BM_DravonixcRebuildAll)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_DravonixcNothingChanged)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GccO0Equivalent)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
