// The simulated target running the example project (examples/conveyor, compiled here by Dravonixc with the ARM
// back end, "/A /c"), beside the same emulator running a bare loop of the same instruction count:
//  - BM_ExampleTasks: StepClock(100) per iteration (ten cycles of task Fast, one of task Slow); counters: the
//    tasks' cycles and emulated instructions per second;
//  - BM_ExampleOnBareMachine: the same code on a bare armexec::Machine (the image's areas mapped, the task
//    entries called as the target calls them): BM_ExampleTasks / BM_ExampleOnBareMachine is the target's own
//    share (scheduling, monitor words, memory bookkeeping);
//  - BM_BareLoop: a loop of subs/bne with as many instructions per call as the example's cycles took on
//    average, as many calls, on a bare machine: the emulator's speed on code without memory accesses.
// Run it from the build's bin folder (bench_sim_run): dravonixc and its plug-ins are found beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <unistd.h>

#include "../testsupport/QeTest/SimTargetLink.h"
#include "ArmExec.h"
#include "QeEmitter/ImgFile.h"
#include "simtarget/SimParameters.h"
#include "QeTargets/Endpoint.h"
#include "os/Utf8.h"
#include "simtarget/SimEngine.h"

namespace fs = std::filesystem;

namespace {

const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();
// <source>/build/<kind>/bin
const fs::path kRoot = kBin.parent_path().parent_path().parent_path();

struct Example {
    Example()
    {
        folder = fs::temp_directory_path() / ("sim_run_bench." + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
        fs::copy(kRoot / "examples" / "conveyor", folder / "conveyor", fs::copy_options::recursive);
        const std::string command = "cd '" + kBin.string() + "' && ./dravonixc '" +
                                    (folder / "conveyor" / "conveyor.plcprj").string() + "' /A /c >'" +
                                    (folder / "build.out").string() + "' 2>&1";
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("dravonixc failed: see " + (folder / "build.out").string());
        std::ifstream in(folder / "conveyor" / "conveyor.cod", std::ios::binary);
        code.assign(std::istreambuf_iterator<char>(in), {});
        std::string error;
        if (!engine.Load(qe::WideFromUtf8((folder / "conveyor" / "conveyor.imgx").string()), qe::sim::SimOptions{},
                         error))
            throw std::runtime_error(error);
        qe::targets::RegisterLoopEndpoint(L"sim-run-bench", &engine);
        if (!link.Open(L"SIM:target=plc1#LOOP:sim-run-bench") || !Download(link, code) || !engine.RunView().loaded)
            throw std::runtime_error("the example did not load: " + engine.RunView().errorText);
    }
    ~Example()
    {
        link.Close();
        qe::targets::UnregisterLoopEndpoint(L"sim-run-bench");
        fs::remove_all(folder);
    }
    fs::path folder;
    std::vector<std::uint8_t> code;
    qe::sim::CSimEngine engine;
    CDeviceMng link{false};
};

Example& TheExample()
{
    static Example example;
    return example;
}

std::uint64_t Cycles(const qe::sim::SimRunView& view)
{
    std::uint64_t cycles = 0;
    for (const auto& task : view.tasks)
        cycles += task.count;
    return cycles;
}

// Instructions per cycle of the example, measured by BM_ExampleTasks (the bare loop copies it).
double g_instructionsPerCycle = 0;

void BM_ExampleTasks(benchmark::State& state)
{
    Example& example = TheExample();
    const qe::sim::SimRunView before = example.engine.RunView();
    for (auto _ : state)
        example.engine.StepClock(100);
    const qe::sim::SimRunView after = example.engine.RunView();
    if (after.errorCode != 0)
        state.SkipWithError(after.errorText.c_str());
    const double cycles = double(Cycles(after) - Cycles(before));
    const double instructions = double(after.instructions - before.instructions);
    g_instructionsPerCycle = cycles > 0 ? instructions / cycles : 0;
    state.counters["cycles/s"] = benchmark::Counter(cycles, benchmark::Counter::kIsRate);
    state.counters["instr/s"] = benchmark::Counter(instructions, benchmark::Counter::kIsRate);
    state.counters["instr/cycle"] = g_instructionsPerCycle;
}
BENCHMARK(BM_ExampleTasks)->Unit(benchmark::kMicrosecond);

// The example's code on a bare emulator: its image's areas mapped, the code placed at the code area's start,
// the cycles of its tasks called as the target calls them (Fast ten times, Slow once), no target around it.
void BM_ExampleOnBareMachine(benchmark::State& state)
{
    Example& example = TheExample();
    const std::vector<std::uint8_t>& cod = example.code;
    const std::uint8_t* head = cod.data() + qe::sim::kCodeFilePrefix;
    _CIMG_HEAD_EX header;
    std::memcpy(&header, head, sizeof header);
    const CImgFile& image = example.engine.Image();
    armexec::Machine machine(armexec::Core::Arm32Vfp);
    machine.MapImage(image);
    for (const auto& block : image.GetDataBlocks())
        machine.Map(block.address, block.numElems * std::uint32_t(std::abs(block.elemSize)));
    const std::uint32_t base = image.GetCodeAreaAddress();
    machine.Write(base, head + header.codeOffs, header.codeSize);
    std::vector<std::uint32_t> entries;
    for (unsigned i = 0; i < header.numTask; ++i) {
        _CIMG_TASK_EX_1 task;
        std::memcpy(&task, head + sizeof header + sizeof task * i, sizeof task);
        entries.push_back(base + task.offTask);
    }
    machine.Begin(base + header.initCodeOffs, armexec::Machine::kStackTop - 64);
    machine.Resume(10'000'000);
    std::uint64_t instructions = 0, calls = 0;
    for (auto _ : state)
        for (int i = 0; i < 11; ++i) {
            machine.Begin(entries.at(i < 10 ? 0 : 1), armexec::Machine::kStackTop - 64);
            instructions += machine.Resume(10'000'000).instructions;
            ++calls;
        }
    state.counters["cycles/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
    state.counters["instr/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
    state.counters["instr/cycle"] = calls ? double(instructions) / double(calls) : 0;
}
BENCHMARK(BM_ExampleOnBareMachine)->Unit(benchmark::kMicrosecond);

void BM_BareLoop(benchmark::State& state)
{
    if (g_instructionsPerCycle <= 0)
        BM_ExampleTasks(state); // run alone: measure the example first
    // mov r0, #n; subs r0, r0, #1; bne; bx lr: 2 n + 2 instructions.
    const auto n = std::uint32_t(std::max(1.0, (g_instructionsPerCycle - 2) / 2));
    armexec::Machine machine(armexec::Core::Arm32Vfp);
    machine.Map(0x100000, 0x1000);
    const std::uint32_t code[] = {0xE59F0008, 0xE2500001, 0x1AFFFFFD, 0xE12FFF1E, n};
    machine.Write(0x100000, code, sizeof code);
    std::uint64_t instructions = 0, calls = 0;
    for (auto _ : state)
        for (int i = 0; i < 11; ++i) { // the example's cycles per 100 ms
            machine.Begin(0x100000, armexec::Machine::kStackTop);
            instructions += machine.Resume(10'000'000).instructions;
            ++calls;
        }
    state.counters["cycles/s"] = benchmark::Counter(double(calls), benchmark::Counter::kIsRate);
    state.counters["instr/s"] = benchmark::Counter(double(instructions), benchmark::Counter::kIsRate);
    state.counters["instr/cycle"] = calls ? double(instructions) / double(calls) : 0;
}
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
