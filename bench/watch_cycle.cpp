// Watch cycle cost: 2 000 watched WORDs in clusters of eight neighbours (64 bytes apart) on the simulated
// target in this process, reached through the test target plug-in (build QeTargetSim beside this program).
// Measures building the read records, one cycle's reads of all records, and beside it one read per item.
#include <cstdio>
#include <filesystem>
#include <memory>

#include <benchmark/benchmark.h>

#include "QeProjectCore/comm/BackGndPing.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "QeTargets/Endpoint.h"
#include "os/Utf8.h"
#include "simtarget/SimEngine.h"

namespace {

constexpr int kItems = 2000;
constexpr int kCluster = 8;
// Eight WORDs fill 16 of these 64 bytes, which leaves a gap of 48 before the next cluster. Below
// kCluster * 2 the clusters would overlap.
constexpr std::uint32_t kClusterStride = 64;

class Setup {
public:
    // Built once, at the first benchmark's call and outside its timed loop; all the benchmarks
    // share the one connection and item list.
    static Setup& Get()
    {
        static Setup setup;
        return setup;
    }
    std::unique_ptr<CPrjManager> manager;
    qe::sim::CSimEngine engine;
    CWatchManager watch{0x801F};
    std::uint32_t data = 0;
    // Set only at the end of the constructor. It stays false when the image does not load or the
    // connection fails, and each benchmark then skips itself with an error.
    bool ok = false;

private:
    Setup()
    {
        // The sources: above this file, or (a relative file name) above the build folder of the program.
        std::filesystem::path source = std::filesystem::path(__FILE__).parent_path().parent_path();
        // For example, with __FILE__ as ../../bench/watch_cycle.cpp the source is ../.. and a
        // program in /x/build/test/bin gives /x/build/test/../.., which is /x.
        if (source.is_relative())
            source = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / source;
        const std::string image = (source / "platform/QeEmitter/tests/data/simulator.imgx.simul").string();
        std::string error;
        if (!engine.Load(qe::WideFromUtf8(image), qe::sim::SimOptions{}, error)) {
            std::fprintf(stderr, "simulated target: %s\n", error.c_str());
            return;
        }
        // The endpoint must be registered before Connect, whose address string names it as
        // LOOP:plc1.
        qe::targets::RegisterLoopEndpoint(L"plc1", &engine);
        manager =
            std::make_unique<CPrjManager>(qe::WideFromUtf8((source / "QeProjectCore/tests/data/comm").string()), L"");
        // Paused before connecting, so that background pings do not mix with the reads that are
        // timed and logged.
        manager->GetPing()->SetPause(true);
        if (!manager->GetComm()->Connect(L"SIM:target=plc1#LOOP:plc1", L"SIM", L"SIMTARGET", nullptr, false)) {
            std::fprintf(stderr, "no connection (error %d)\n", manager->GetComm()->GetErrCode());
            return;
        }
        data = engine.Image().GetTargetInfo().t.addrAutoVar;
        watch.SetProjectManager(manager.get());
        for (int i = 0; i < kItems; ++i) {
            WV_ITEM item;
            item.d.valid = true;
            item.d.type = 7;
            item.d.size = 2;
            // Item 7 lies at data + 14, item 8 starts the next cluster at data + 64, and item
            // 1999, the last, is in cluster 249 at data + 249 * 64 + 14 = data + 15950.
            item.d.address = data + std::uint32_t(i / kCluster) * kClusterStride + std::uint32_t(i % kCluster) * 2;
            watch.AddResolvedItem(nullptr, L"W" + std::to_wstring(i), item);
        }
        ok = true;
    }
};

void BM_ReallocRecs(benchmark::State& state)
{
    Setup& s = Setup::Get();
    if (!s.ok) {
        state.SkipWithError("no simulated target");
        return;
    }
    for (auto _ : state)
        s.watch.ReallocRecs();
    // Shows how far neighbours were merged: the 2 000 items form 250 clusters, so 250 would be one
    // record for each cluster and 2 000 no merging at all.
    state.counters["records"] = double(s.watch.GetRecords().size());
}
BENCHMARK(BM_ReallocRecs)->Unit(benchmark::kMicrosecond);

void BM_WatchCycle(benchmark::State& state)
{
    Setup& s = Setup::Get();
    if (!s.ok) {
        state.SkipWithError("no simulated target");
        return;
    }
    // Built here again, so that this benchmark also works when a filter leaves BM_ReallocRecs out.
    // The reads then use a copy of the records.
    s.watch.ReallocRecs();
    std::vector<WV_ADDR> records = s.watch.GetRecords();
    CCommManager& comm = *s.manager->GetComm();
    for (auto _ : state) {
        // Emptied in every pass, so that the transfers counter read after the loop is that of one
        // cycle and not a sum over all passes.
        s.engine.ClearAccessLog();
        CCommLock hold(comm, L"bench");
        benchmark::DoNotOptimize(CWatchManager::ReadAllRecords(comm, records, true, true, 0));
    }
    state.counters["transfers"] = double(s.engine.GetAccessLog().size());
    state.counters["records"] = double(records.size());
}
BENCHMARK(BM_WatchCycle)->Unit(benchmark::kMicrosecond);

void BM_ReadPerItem(benchmark::State& state)
{
    Setup& s = Setup::Get();
    if (!s.ok) {
        state.SkipWithError("no simulated target");
        return;
    }
    CCommManager& comm = *s.manager->GetComm();
    std::uint16_t word = 0;
    for (auto _ : state) {
        s.engine.ClearAccessLog();
        // One lock spans all the reads of a pass, as in BM_WatchCycle, so the two differ in how
        // they read and not in how often they lock.
        CCommLock hold(comm, L"bench");
        for (int i = 0; i < s.watch.GetItemCount(); ++i)
            benchmark::DoNotOptimize(comm.ReadMemory(&word, s.watch.GetItem(i).d.address, 2));
    }
    // The log holds the last pass only, so this number compares directly with the transfers of
    // BM_WatchCycle.
    state.counters["transfers"] = double(s.engine.GetAccessLog().size());
}
BENCHMARK(BM_ReadPerItem)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
