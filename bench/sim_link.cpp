// The device link's speed: parameter-word round trips and 1 MB of block writes through CDeviceMng, to the
// simulated target in this process (LOOP) and to the daemon (UNIX), beside the same frame sizes bounced over
// a bare socketpair (the transport's ceiling).
#include <csignal>
#include <filesystem>
#include <thread>

#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "QeEmitter/ImgFile.h"
#include "QeTargets/DeviceMng.h"
#include "QeTargets/LinkFrame.h"
#include "os/Utf8.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimParameters.h"

namespace {

// The image declares its data area here with a length of kMegabyte, and BlockWrites fills exactly
// that range, 0x01000000 to 0x010FFFFF. A larger write would need a larger dimData in WriteImage.
constexpr std::uint32_t kDataArea = 0x01000000;
constexpr std::size_t kMegabyte = 1 << 20;

std::filesystem::path BenchFolder()
{
    // The initialiser runs once, so every caller gets the same folder. mkdtemp replaces the XXXXXX
    // in place, which is why it is given a writable string.
    static std::filesystem::path folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qe-bench-XXXXXX").string();
        return std::filesystem::path(::mkdtemp(tmpl.data()));
    }();
    return folder;
}

// A small target: code and a 1 MiB data area.
std::string WriteImage()
{
    CImgFile image;
    _TARGETADDRS_EX info{};
    info.t.targId = CImgFile::TF_EXTENDED_HEADER;
    info.t.memoId = 0x1234;
    info.t.addrCode = 0x00400000;
    info.t.dimCode = 0x00100000;
    info.t.addrAutoVar = kDataArea;
    info.t.dimData = kMegabyte;
    image.SetTargetInfo(info);
    std::string path = (BenchFolder() / "bench.imgx").string();
    image.CreateFile(qe::WideFromUtf8(path));
    return path;
}

// One engine in this process and one daemon child, both loaded from the same image and shared by
// the link benchmarks. The first Get() starts both, even if just the LOOP rows are run.
class Targets {
public:
    static Targets& Get()
    {
        // Construction waits for the first benchmark that opens a link. The constructor calls
        // BenchFolder(), so that static is complete first and destroyed later, and the destructor
        // can still use the folder.
        static Targets targets;
        return targets;
    }
    // The name after LOOP: has to match the one the constructor registers.
    std::wstring Loop() const { return L"SIM:target=bench#LOOP:bench"; }
    std::wstring Unix() const { return qe::WideFromUtf8("SIM:target=bench#UNIX:" + m_socket); }

private:
    Targets()
    {
        std::string image = WriteImage();
        std::string error;
        m_engine.Load(qe::WideFromUtf8(image), qe::sim::SimOptions{}, error);
        qe::targets::RegisterLoopEndpoint(L"bench", &m_engine);
        m_socket = (BenchFolder() / "link.sock").string();
        std::string daemon = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "qesimtarget").string();
        std::string state = (BenchFolder() / "state").string();
        // The paths are built before the fork, so the child has nothing to do but exec. If that
        // fails it leaves through _exit, which skips the static destructors and so keeps the
        // parent's folder intact.
        m_pid = ::fork();
        if (m_pid == 0) {
            ::execl(daemon.c_str(), daemon.c_str(), "--image", image.c_str(), "--socket", m_socket.c_str(), "--state",
                    state.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The socket file's appearance is the sign that the daemon is up. The wait ends after 100
        // x 20 ms, about 2 s, without an error; a link that then fails to open is reported as "no
        // target".
        for (int i = 0; i < 100 && !std::filesystem::exists(m_socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~Targets()
    {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        // Removed after waitpid, when the daemon can no longer write its state or socket here.
        std::filesystem::remove_all(BenchFolder());
    }
    // Registered by address as the LOOP endpoint, so it has to outlive every link opened to it.
    qe::sim::CSimEngine m_engine;
    std::string m_socket;
    pid_t m_pid = -1;
};

void ParWordRoundTrip(benchmark::State& state, bool unix)
{
    // Starting the targets and opening the link happen before the loop and are not timed.
    CDeviceMng link(false);
    if (!link.Open(unix ? Targets::Get().Unix() : Targets::Get().Loop())) {
        state.SkipWithError("no target");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(link.GetParWord(qe::sim::PAR_COMMAND));
    state.SetItemsProcessed(state.iterations());
}

void BlockWrites(benchmark::State& state, bool unix)
{
    CDeviceMng link(false);
    if (!link.Open(unix ? Targets::Get().Unix() : Targets::Get().Loop())) {
        state.SkipWithError("no target");
        return;
    }
    std::vector<unsigned char> data(kMegabyte, 0x5A);
    for (auto _ : state)
        if (!link.WriteBlock(kDataArea, data.data(), data.size()))
            state.SkipWithError("write refused");
    // Counts payload alone, whereas BareSocketpair's byte rate includes the frame headers.
    state.SetBytesProcessed(std::int64_t(state.iterations() * kMegabyte));
}

// The ceiling: frames of the sizes the link sends, echoed by a thread over a socketpair (request in, a
// 12-byte answer out), without encoding, sessions or target memory.
void BareSocketpair(benchmark::State& state, std::size_t requestSize, std::size_t perIteration)
{
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    std::thread echo([fd = fds[1], requestSize] {
        std::vector<std::uint8_t> buffer(requestSize);
        std::uint8_t answer[12] = {8};
        while (true) {
            // A stream socket keeps no message boundaries, so a large request may arrive in
            // pieces; they are added up until requestSize bytes are in.
            std::size_t got = 0;
            while (got < requestSize) {
                ssize_t n = ::read(fd, buffer.data() + got, requestSize - got);
                if (n <= 0)
                    return;
                got += std::size_t(n);
            }
            if (::write(fd, answer, sizeof answer) != sizeof answer)
                return;
        }
    });
    std::vector<std::uint8_t> request(requestSize, 1);
    std::uint8_t answer[12];
    std::size_t frames = perIteration;
    for (auto _ : state) {
        for (std::size_t i = 0; i < frames; ++i) {
            if (::write(fds[0], request.data(), request.size()) != ssize_t(request.size()))
                state.SkipWithError("write");
            // The whole answer is awaited before the next request, so one frame is under way at a
            // time, as in a round trip.
            std::size_t got = 0;
            while (got < sizeof answer) {
                ssize_t n = ::read(fds[0], answer + got, sizeof answer - got);
                if (n <= 0)
                    break;
                got += std::size_t(n);
            }
        }
    }
    ::close(fds[0]);
    // Closing fds[0] first makes the echo thread's read return 0 and end it; joining before that
    // would hang. fds[1] stays open until the thread has finished with it.
    echo.join();
    ::close(fds[1]);
    // Requests count, answers do not: the word row gives 14 bytes and 1 item per iteration, the
    // block row 16 items.
    state.SetBytesProcessed(std::int64_t(state.iterations() * frames * requestSize));
    state.SetItemsProcessed(std::int64_t(state.iterations() * frames));
}

} // namespace

BENCHMARK_CAPTURE(ParWordRoundTrip, loop, false);
BENCHMARK_CAPTURE(ParWordRoundTrip, unix, true);
// A parameter-word read is a 14-byte frame.
BENCHMARK_CAPTURE(BareSocketpair, word_frame, 14, 1);
BENCHMARK_CAPTURE(BlockWrites, loop_1MB, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BlockWrites, unix_1MB, true)->Unit(benchmark::kMillisecond);
// 1 MB of block writes is 16 frames of 64 KiB and their headers.
BENCHMARK_CAPTURE(BareSocketpair, block_frames_1MB, 4 + qe::targets::kMaxFrameBody, 16)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
