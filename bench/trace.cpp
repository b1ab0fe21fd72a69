// The cost of trace calls: a channel that is off must cost next to nothing, since traces sit in the
// watch thread and the communication paths.
#include <benchmark/benchmark.h>

#include "QeLogging/AltTrace.h"

static void TraceMaskedOut(benchmark::State& state)
{
    qe::trace::SetMask(0);
    std::wstring name = L"GVL.Motor1.Speed";
    for (auto _ : state)
        AltTraceInN(0x1000, L"WATCH %s value %d", name, 42);
}
BENCHMARK(TraceMaskedOut);

static void TraceToFile(benchmark::State& state)
{
    qe::trace::SetOutputFile("/dev/null");
    qe::trace::SetMask(0x1000);
    std::wstring name = L"GVL.Motor1.Speed";
    for (auto _ : state)
        AltTraceInN(0x1000, L"WATCH %s value %d", name, 42);
    qe::trace::SetMask(0);
    qe::trace::SetOutputToStderr();
}
BENCHMARK(TraceToFile);

BENCHMARK_MAIN();
