// Resolving the calls of a compilation at its end, as the code generator does once every POU has its address:
// N calls ("bl #%d", remembered by jump id), each among four ordinary lines, with the listing on; then every
// call is resolved to the address of one of the first POUs, which rewrites its bytes and its listing line. Only
// the resolution is timed. The argument is N (1 000 and 10 000): the time per call should not grow with N.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "QeArmBackend/asm/ARM32Assembler.h"
#include "QeArmBackend/asm/ARMThumb2Assembler.h"
#include "QeEmitter/Listing.h"

namespace {

constexpr unsigned long kCodeStart = 0x00100000;

template <typename A> void ResolveCalls(benchmark::State& state, const wchar_t* call, int pcAdjust)
{
    const int calls = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        A assembler;
        assembler.SetErrorHandler([](int, const std::wstring&) {});
        CListing listing;
        listing.Activate();
        assembler.SetListing(&listing);
        assembler.SetAddr(kCodeStart);
        std::vector<int> ids;
        ids.reserve(static_cast<std::size_t>(calls));
        bool ok = true;
        for (int i = 0; i < calls; ++i) {
            ok = assembler.Assemble(L"mov r0, #%d", i % 200) > 0 && ok;
            ok = assembler.Assemble(L"ldr r1, [r4, #%d]", 4 * (i % 64)) > 0 && ok;
            ids.push_back(assembler.MemoJump(-1, call));
            ok = assembler.Assemble(L"str r0, [r4, #%d]", 4 * (i % 64)) > 0 && ok;
            ok = assembler.Assemble(L"add r0, r0, r1") > 0 && ok;
        }
        const unsigned long end = assembler.GetAddr();
        state.ResumeTiming();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            // Each call goes to one of the first 64 "POUs" (20 bytes apart): all of them backward.
            assembler.SetAddr(kCodeStart + 20 * (i % 64));
            ok = assembler.JumpTarget(ids[i], true, pcAdjust) && ok;
        }
        assembler.SetAddr(end);
        if (!ok || assembler.HasPendingJumps())
            state.SkipWithError("a line or a call failed");
        benchmark::DoNotOptimize(assembler.GetCodeBuffer());
        benchmark::DoNotOptimize(listing.GetLines().data());
    }
    state.SetItemsProcessed(state.iterations() * calls);
}

void BM_Arm32ResolveCalls(benchmark::State& state)
{
    // The PC runs 8 ahead of a branch: the offset is counted from 4 bytes behind its end.
    ResolveCalls<CARM32Assembler>(state, L"bl #%d", 4);
}
BENCHMARK(BM_Arm32ResolveCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_Thumb2ResolveCalls(benchmark::State& state)
{
    ResolveCalls<CARMThumb2Assembler>(state, L"bl #%d", 0);
}
BENCHMARK(BM_Thumb2ResolveCalls)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
