// The graphic trigger's read-out: 8 variables × 65535 DINT samples read from the simulated target through the
// view's read-out (`scope::CTraceReadOut`: blocks of the 4096-byte packet under one lock per variable, every
// sample decoded by the watch manager's conversion and handed to a graph track), beside raw block reads of the
// same bytes in the same blocks on a link of its own: the difference is decoding and `AddSamples`. Twice: to the
// target in this process (LOOP, where a read is a memory copy) and to the daemon as its own process (UNIX), as
// the IDE reads a target. Goal: under 20 % over the raw reads.
#include <csignal>
#include <filesystem>
#include <mutex>
#include <thread>

#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include "Dravonix/debugwin/core/GraphRules.h"
#include "QeDrawing/GraphModel.h"
#include "QeDrawing/Track.h"
#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/watch/WatchValues.h"
#include "QeTargets/DeviceMng.h"
#include "QeTargets/Endpoint.h"
#include "os/Utf8.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimParameters.h"

namespace {

constexpr int kVariables = 8;
// The largest value a std::uint16_t holds, so the cast in the call of ReadOut loses nothing. At 4
// bytes a sample one variable takes 262 140 bytes.
constexpr std::uint32_t kSamples = 65535;
constexpr std::uint32_t kPacket = 4096;
// Serves both as the data address written into the image and as the base of the sample buffers, so
// the two can't drift apart.
constexpr std::uint32_t kData = 0x01000000;
// The part after LOOP: has to match the name the engine is registered under in Setup.
const std::wstring kLink = L"SIM:target=bench#LOOP:graphbench";

// The two targets shared by all cases, made on the first Get and kept until the process ends. The
// engine has to live that long because the loop endpoint is given its address.
class Setup {
public:
    static Setup& Get()
    {
        static Setup setup;
        return setup;
    }
    qe::sim::CSimEngine engine;
    std::wstring Link(bool daemon) const { return daemon ? m_unixLink : kLink; }

private:
    std::wstring m_unixLink;
    pid_t m_daemon = -1;
    std::filesystem::path m_folder;

    ~Setup()
    {
        // Only a real child is signalled: after a failed fork the value is -1, and kill would take
        // that as every process it may reach. Waiting for the child comes before removing the
        // folder that holds its socket and state.
        if (m_daemon > 0) {
            ::kill(m_daemon, SIGTERM);
            ::waitpid(m_daemon, nullptr, 0);
        }
        std::error_code ec;
        std::filesystem::remove_all(m_folder, ec);
    }

    Setup()
    {
        // mkdtemp replaces the XXXXXX inside the string itself, so it needs a writable buffer.
        std::string tmpl = (std::filesystem::temp_directory_path() / "qe-bench-XXXXXX").string();
        const std::filesystem::path folder(::mkdtemp(tmpl.data()));
        CImgFile image;
        _TARGETADDRS_EX info{};
        info.t.memoId = 0x1234;
        info.t.addrCode = 0x00400000;
        info.t.dimCode = 0x00100000;
        info.t.addrAutoVar = kData;
        // 4 194 304 bytes, enough for the eight buffers, which together take 2 097 120.
        info.t.dimData = 0x00400000;
        image.SetTargetInfo(info);
        const std::wstring imagePath = qe::WideFromUtf8((folder / "bench.imgx").string());
        image.CreateFile(imagePath);
        std::string error;
        if (!engine.Load(imagePath, qe::sim::SimOptions{}, error))
            std::abort();
        // Done once the image is loaded and before any case opens the LOOP link.
        qe::targets::RegisterLoopEndpoint(L"graphbench", &engine);
        // Sample i of variable v holds v * 100000 + i.
        for (int v = 0; v < kVariables; ++v) {
            std::vector<std::uint8_t> bytes(std::size_t(kSamples) * 4);
            for (std::uint32_t i = 0; i < kSamples; ++i) {
                // Stored with the low byte first: sample 2 of variable 1 is 100 002, or 0x186A2,
                // and becomes A2 86 01 00. Since the value depends on both v and i, a mixed-up
                // buffer or block shows in the last sample's check.
                const std::uint32_t value = std::uint32_t(v) * 100000 + i;
                for (int b = 0; b < 4; ++b)
                    bytes[std::size_t(i) * 4 + std::size_t(b)] = std::uint8_t(value >> (8 * b));
            }
            if (!engine.Poke(Buffer(v), bytes))
                std::abort();
        }
        // Comes after the buffers are filled, because the daemon's copy is read back from the
        // engine.
        StartDaemon(folder, imagePath);
    }

    // The daemon over the same image, its buffers written through its own link.
    void StartDaemon(const std::filesystem::path& folder, const std::wstring& imagePath)
    {
        // Kept first of all, so the destructor can remove the folder however far the start gets.
        m_folder = folder;
        const std::string socket = (folder / "link.sock").string();
        const std::string image = qe::Utf8FromWide(imagePath);
        const std::string state = (folder / "state").string();
        // The daemon's program is expected in the same directory as the running benchmark,
        // whatever the current directory is.
        const std::string program =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qesimtarget").string();
        m_daemon = ::fork();
        // The child does nothing but exec, with its strings made before the fork. If exec fails,
        // _exit ends it without running the parent's exit handlers and static destructors a second
        // time.
        if (m_daemon == 0) {
            ::execl(program.c_str(), program.c_str(), "--image", image.c_str(), "--socket", socket.c_str(), "--state",
                    state.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Waits for the socket file to appear, for 250 steps of 20 ms or 5 seconds at the most.
        for (int i = 0; i < 250 && !std::filesystem::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        m_unixLink = qe::WideFromUtf8("SIM:target=bench#UNIX:" + socket);
        CDeviceMng link(false);
        if (!link.Open(m_unixLink))
            return; // the daemon's cases report "no link"
        std::vector<std::uint8_t> bytes(std::size_t(kSamples) * 4);
        // Each buffer is copied from the engine to the daemon, so both targets hold the same
        // samples and one check fits both.
        for (int v = 0; v < kVariables; ++v)
            if (!engine.Peek(Buffer(v), std::uint32_t(bytes.size()), bytes) || !link.WriteBlock(Buffer(v), bytes.data(), bytes.size()))
                std::abort();
    }

public:
    // The buffers lie back to back: variable 0 starts at 0x01000000 and variable 1 at 0x0103FFFC,
    // which is 262 140 bytes further on.
    static std::uint32_t Buffer(int v) { return kData + std::uint32_t(v) * kSamples * 4; }
};

// Stands in for the IDE around the read-out. The link, the lock, the conversion and the graph do
// real work, while patches, states, waiting and arranging are empty, so they add nothing to the
// measured time. It keeps a reference to the link, which must outlive it.
class BenchOps : public scope::CTraceOps {
public:
    explicit BenchOps(CDeviceMng& link) : m_link(link) {}
    bool HasComm() override { return true; }
    std::uint32_t MaxPacketSize() override { return kPacket; }
    void Lock() override { m_lock.lock(); }
    void Unlock() override { m_lock.unlock(); }
    bool ReadBlock(std::uint32_t address, std::uint8_t* buffer, int elements) override
    {
        // The read-out counts in elements and the link in bytes; a DINT has 4.
        return m_link.ReadBlock(address, buffer, static_cast<unsigned long>(elements) * 4);
    }
    double Convert(int type, const std::uint8_t* bytes) override
    {
        return watch::ConvertValue(type, nullptr, bytes, 0, true, 0, 0);
    }
    std::uint32_t MaxSamples() override { return kSamples; }
    void UninstallPatch() override {}
    void ResetPatch() override {}
    void PostState(int, std::uint32_t) override {}
    void ShowWait(bool) override {}
    // With no dialog to show, an error only sets the flag, which ReadOut tests after each pass.
    void ShowReadError() override { failed = true; }
    void InternalError(const wchar_t*) override { failed = true; }
    void ResetGraph() override { graph.Reset(); }
    void SetDimBuffer(int samples) override { graph.SetDimBuffer(samples); }
    void AddSamples(CTrack* track, int count, const double* values, const double* abscissas) override
    {
        graph.LockTimer();
        track->AddSamples(count, values, abscissas);
        graph.UnlockTimer();
    }
    void ArrangeAll() override {}
    void DeleteTask() override {}
    CGraphModel graph;
    bool failed = false;

private:
    CDeviceMng& m_link;
    // Recursive, so a thread that already holds the lock may take it again.
    std::recursive_mutex m_lock;
};

void ReadOut(benchmark::State& state, bool daemon)
{
    Setup& setup = Setup::Get();
    CDeviceMng link(false);
    if (!link.Open(setup.Link(daemon))) {
        state.SkipWithError("no link");
        return;
    }
    BenchOps ops(link);
    scope::CTraceReadOut view(ops);
    for (int v = 0; v < kVariables; ++v)
        view.Items().push_back({0x100u + std::uint32_t(v) * 4, Setup::Buffer(v),
                                ops.graph.AddTrack(L"v" + std::to_wstring(v)), 9, L"v" + std::to_wstring(v)});
    for (auto _ : state) {
        // Empties the graph before each pass. The check after the loop expects the samples of one
        // pass, not of all of them.
        ops.graph.Reset();
        view.SetSampleCount(kSamples);
        if (!view.ReadOut({true, true, std::uint16_t(kSamples)}) || ops.failed) {
            state.SkipWithError("read-out failed");
            break;
        }
    }
    // The last sample of the last variable must be 7 * 100 000 + 65 534 = 765 534, which shows
    // that the read-out reached the end and decoded it correctly.
    if (ops.graph.GetTrack(7)->GetSampleCount() != kSamples ||
        ops.graph.GetTrack(7)->GetSamples().back().y != 7 * 100000 + kSamples - 1)
        state.SkipWithError("wrong samples");
    // 2 097 120 bytes a pass, by the same formula as in RawBlockReads, so the two rates can be
    // compared directly.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kVariables * kSamples * 4);
}
void RawBlockReads(benchmark::State& state, bool daemon)
{
    Setup& setup = Setup::Get();
    CDeviceMng link(false);
    if (!link.Open(setup.Link(daemon))) {
        state.SkipWithError("no link");
        return;
    }
    // Room for one variable; the next one overwrites it, as the bytes are never looked at.
    std::vector<std::uint8_t> raw(std::size_t(kSamples) * 4);
    for (auto _ : state)
        for (int v = 0; v < kVariables; ++v)
            for (const scope::ReadBlock& block : scope::PlanReadBlocks(kSamples, kPacket))
                if (!link.ReadBlock(Setup::Buffer(v) + block.offset, raw.data() + block.offset,
                                    static_cast<unsigned long>(block.elements) * 4)) {
                    state.SkipWithError("block refused");
                    return;
                }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kVariables * kSamples * 4);
}

} // namespace

// The flag picks the link: false for the engine in this process, true for the daemon.
BENCHMARK_CAPTURE(ReadOut, loop, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawBlockReads, loop, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReadOut, daemon, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RawBlockReads, daemon, true)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
