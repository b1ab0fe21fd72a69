// Assembling 200 000 mixed generator lines with the ARM32 and the Thumb-2 assembler, beside the time
// LLVM's assembler takes for the same lines (measured once per instruction set, printed at the end).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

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

// Seconds llvm-mc takes to assemble the lines with -show-encoding (one run), or -1.
double TimeLlvm(const Lines& lines, const char* triple, const char* mattr)
{
    const auto path = std::filesystem::temp_directory_path() / ("qe-bench-arm-" + std::to_string(::getpid()) + ".s");
    {
        std::ofstream f(path);
        for (const auto& l : lines.llvm)
            f << l << '\n';
    }
    const std::string err = path.string() + ".err";
    const std::string cmd = std::string("llvm-mc -triple=") + triple + " -mattr=" + mattr + " -show-encoding " +
                            path.string() + " >/dev/null 2>" + err;
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(cmd.c_str());
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) {
        std::ifstream e(err);
        std::string line;
        for (int i = 0; i < 6 && std::getline(e, line); ++i)
            std::fprintf(stderr, "llvm-mc: %s\n", line.c_str());
    }
    std::filesystem::remove(path);
    std::filesystem::remove(err);
    return rc == 0 ? s : -1;
}

double TimeOurs(const Lines& lines, CAssembler& assembler)
{
    const auto t0 = std::chrono::steady_clock::now();
    for (const auto& line : lines.ours)
        assembler.AssembleLine(line);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    CARM32Assembler arm;
    arm.SetUseVfpInstructions(true);
    CARMThumb2Assembler thumb;
    const double oursArm = TimeOurs(Arm32Lines(), arm), oursThumb = TimeOurs(Thumb2Lines(), thumb);
    const double llvmArm = TimeLlvm(Arm32Lines(), "armv7-none-eabi", "+vfp2");
    const double llvmThumb = TimeLlvm(Thumb2Lines(), "thumbv7-none-eabi", "+hwdiv");
    std::printf("\n%d lines, one run each:\n", kLines);
    std::printf("  ARM32 (with VFP): ours %.3f s (%.0f lines/s), llvm-mc %.3f s, ratio %.1fx\n", oursArm,
                kLines / oursArm, llvmArm, llvmArm / oursArm);
    std::printf("  Thumb-2:          ours %.3f s (%.0f lines/s), llvm-mc %.3f s, ratio %.1fx\n", oursThumb,
                kLines / oursThumb, llvmThumb, llvmThumb / oursThumb);
    return 0;
}
