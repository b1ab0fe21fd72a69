// Assembling 200 000 mixed generator lines with the ARM32 and the Thumb-2 assembler, and beside LLVM's assembler on the
// same lines in pairs (BM_*PerLlvmMc): each iteration runs llvm-mc on the lines, then our assembler on them, on the
// processor the bench runs on (pin it: taskset -c N), and the rows give the least and the median of the pairs' ratios
// of processor time (llvm-mc's over ours: cpu_ratio_min, cpu_ratio_median) and of wall time. The goal holds in every
// run when the least ratio does; QE_BENCH_PAIRS=1 prints each pair's processor times.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "ChildProcess.h"
#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"

namespace {

constexpr int kLines = 200000;

struct Lines {
    std::vector<std::wstring> ours;
    std::vector<std::string> llvm;
};

std::string Fmt(const char* f, int a = 0, int b = 0, int c = 0, int d = 0)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, f, a, b, c, d);
    return buf;
}

// A deterministic mix of the shapes the generators write.
Lines MakeLines(bool thumb)
{
    Lines l;
    std::mt19937 rng(42);
    auto r = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    for (int i = 0; i < kLines; ++i) {
        std::string ours, llvm;
        const int a = r(8), b = r(8), c = r(8);
        switch (r(thumb ? 13 : 15)) {
        case 0:
            // Without "s" the flags stay: Thumb-2 takes the 32-bit form, as LLVM does.
            ours = llvm = Fmt("mov r%d, #%d", a, r(256));
            break;
        case 1:
            ours = llvm = Fmt("add r%d, r%d, r%d, lsl #%d", a % 5 + 8, b, c, r(31) + 1);
            break;
        case 2:
            ours = llvm = Fmt("ldr r%d, [r%d, #-%d]", a, b, r(255));
            break;
        case 3:
            ours = llvm = Fmt("str r%d, [sp, #%d]!", a, r(64) * 4);
            break;
        case 4:
            ours = llvm = "stmdb sp!, {r4, lr}";
            break;
        case 5:
            ours = llvm = "ldmia sp!, {r4, pc}";
            break;
        case 6:
            ours = llvm = Fmt("cmp r%d, #%d", a, r(256));
            break;
        case 7: {
            const int off = (r(1000) - 500) * 2;
            ours = Fmt("beq #%d", thumb ? off : off * 2);
            llvm = ours;
            break;
        }
        case 8:
            ours = "eqmov r0, #1";
            llvm = thumb ? "it eq\nmoveq r0, #1" : "moveq r0, #1";
            break;
        case 9:
            ours = llvm = Fmt("ldrh r%d, [r%d, #%d]", a, b, r(31) * 2);
            break;
        case 10:
            ours = llvm = Fmt("mul r%d, r%d, r%d", a + 1, b % 5 + 8, c);
            break;
        case 11:
            ours = llvm = Fmt("ldr r%d, [pc, #+%d]", a, r(1000) * 4);
            break;
        case 12:
            ours = llvm = Fmt("sub r%d, r%d, r%d", a % 5 + 8, b, c + 1);
            break;
        case 13:
            ours = Fmt("orr r%d, r%d, #0x%02X, 12", a, b, r(255) + 1);
            llvm = ours.substr(0, ours.rfind(',')) + ", #24";
            break;
        default:
            ours = llvm = Fmt("fadds s%d, s%d, s%d", r(32), r(32), r(32));
            break;
        }
        l.ours.emplace_back(ours.begin(), ours.end());
        l.llvm.push_back(llvm);
    }
    return l;
}

const Lines& Arm32Lines()
{
    static const Lines l = MakeLines(false);
    return l;
}
const Lines& Thumb2Lines()
{
    static const Lines l = MakeLines(true);
    return l;
}

template <typename A> void Run(benchmark::State& state, const Lines& lines, A& assembler)
{
    for (auto _ : state) {
        assembler.ResetCode();
        int failed = 0;
        for (const auto& line : lines.ours)
            failed += assembler.AssembleLine(line) <= 0;
        if (failed)
            state.SkipWithError("lines failed to assemble");
        benchmark::DoNotOptimize(assembler.GetCodeBuffer());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.ours.size()));
}

void BM_Arm32Assemble(benchmark::State& state)
{
    CARM32Assembler assembler;
    assembler.SetUseVfpInstructions(true);
    assembler.SetErrorHandler([](int, const std::wstring&) {});
    Run(state, Arm32Lines(), assembler);
}
BENCHMARK(BM_Arm32Assemble)->Unit(benchmark::kMillisecond);

void BM_Thumb2Assemble(benchmark::State& state)
{
    CARMThumb2Assembler assembler;
    assembler.SetErrorHandler([](int, const std::wstring&) {});
    Run(state, Thumb2Lines(), assembler);
}
BENCHMARK(BM_Thumb2Assemble)->Unit(benchmark::kMillisecond);

// The lines written for llvm-mc once, in a temporary file removed at the end.
struct LlvmInput {
    std::filesystem::path path;
    LlvmInput(const Lines& lines, const char* triple)
    {
        path = std::filesystem::temp_directory_path() /
               ("qe-bench-arm-" + std::to_string(::getpid()) + "-" + triple + ".s");
        std::ofstream f(path);
        for (const auto& l : lines.llvm)
            f << l << '\n';
    }
    ~LlvmInput()
    {
        std::error_code ec;
        std::filesystem::remove(path, ec);
    }
};

// llvm-mc and our assembler in turn on the same lines, each iteration a pair. As llvm-mc starts afresh, so does our
// assembler: a new one for each pair (it keeps the bytes of lines it assembled before, which a second run over the
// same lines would find).
template <typename MakeAssembler>
void PairsWithLlvm(benchmark::State& state, const Lines& lines, MakeAssembler make, const char* triple,
                   const char* mattr)
{
    const LlvmInput input(lines, triple);
    const std::vector<std::string> llvm = {"llvm-mc", std::string("-triple=") + triple, std::string("-mattr=") + mattr,
                                           "-show-encoding", input.path.string()};
    std::vector<double> cpuRatios, wallRatios;
    for (auto _ : state) {
        const ChildRun theirs = RunChild(llvm);
        if (theirs.exitCode != 0) {
            state.SkipWithError("llvm-mc failed on the lines");
            return;
        }
        const double cpuStart = ThreadCpuSeconds();
        const auto wallStart = std::chrono::steady_clock::now();
        {
            auto assembler = make();
            for (const auto& line : lines.ours)
                assembler->AssembleLine(line);
        }
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
        const double cpu = ThreadCpuSeconds() - cpuStart;
        cpuRatios.push_back(theirs.CpuSeconds() / cpu);
        if (std::getenv("QE_BENCH_PAIRS"))
            std::fprintf(stderr, "pair: llvm-mc %.3f s, ours %.3f s\n", theirs.CpuSeconds(), cpu);
        wallRatios.push_back(theirs.wallSeconds / wall);
    }
    state.counters["cpu_ratio_min"] = *std::min_element(cpuRatios.begin(), cpuRatios.end());
    state.counters["cpu_ratio_median"] = MedianOf(cpuRatios);
    state.counters["wall_ratio_min"] = *std::min_element(wallRatios.begin(), wallRatios.end());
    state.counters["wall_ratio_median"] = MedianOf(wallRatios);
}

void BM_Arm32PerLlvmMc(benchmark::State& state)
{
    const auto make = [] {
        auto assembler = std::make_unique<CARM32Assembler>();
        assembler->SetUseVfpInstructions(true);
        assembler->SetErrorHandler([](int, const std::wstring&) {});
        return assembler;
    };
    PairsWithLlvm(state, Arm32Lines(), make, "armv7-none-eabi", "+vfp2");
}
BENCHMARK(BM_Arm32PerLlvmMc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

void BM_Thumb2PerLlvmMc(benchmark::State& state)
{
    const auto make = [] {
        auto assembler = std::make_unique<CARMThumb2Assembler>();
        assembler->SetErrorHandler([](int, const std::wstring&) {});
        return assembler;
    };
    PairsWithLlvm(state, Thumb2Lines(), make, "thumbv7-none-eabi", "+hwdiv");
}
BENCHMARK(BM_Thumb2PerLlvmMc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(9);

} // namespace

BENCHMARK_MAIN();
