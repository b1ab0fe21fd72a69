// Round trips of Invoke through the object broker, against the same calls in-process and the same frame sizes
// bounced over a bare socket pair. The server, qe_broker_testserver beside this program, runs as its own
// process with a runtime folder of its own.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "os/Dispatch.h"
#include "os/broker/Broker.h"

namespace {
using namespace qe;
namespace fs = std::filesystem;

// Times one Echo call per iteration, either through a broker object living in a child process or
// on a LocalEcho in this process, and sets a plain socket exchange beside them. Argument 0 selects
// a small integer and 1 a long string. TheServer starts the child on first use, waits for its
// first output and activates the object before any timing; Echo then runs the same loop for
// whichever object it is given.
const Guid kClass = GuidLiteral(L"{7E3A1C52-0B6D-4F7A-9C1E-5A2B3C4D5E01}");

class LocalEcho : public DispatchImpl<LocalEcho> {
public:
    static const Member kMembers[];
    LocalEcho();
    HRESULT Echo(DispatchCall& c)
    {
        // The argument itself is the result, so the payload is carried in both directions.
        c.SetResult(c.Arg(0));
        return S_OK;
    }
};
// Echo calls by the number 2, so this id and the one in its Invoke must stay equal.
const LocalEcho::Member LocalEcho::kMembers[] = {{L"Echo", 2, DISPATCH_METHOD, &LocalEcho::Echo}};
LocalEcho::LocalEcho() : DispatchImpl(kMembers) {}

// The server process, started once and killed at exit.
struct Server {
    pid_t pid = -1;
    fs::path home;
    RefPtr<IDispatch> object;
    Server()
    {
        char tmpl[] = "/tmp/qe-bench-XXXXXX";
        home = ::mkdtemp(tmpl);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        fs::path program = fs::read_symlink("/proc/self/exe").parent_path() / "qe_broker_testserver";
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(program.c_str(), program.c_str(), nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        char line[16] = {};
        // Any output counts as the sign that the server is up; the text is not compared. End of
        // file, as when execl failed, leaves the object empty and the benchmark is skipped.
        if (::read(out[0], line, sizeof line - 1) <= 0)
            return;
        ::close(out[0]);
        void* made = nullptr;
        if (Succeeded(broker::Broker::Process().Activate(kClass, L"", IID_IDispatch, &made)))
            object = RefPtr<IDispatch>::Adopt(static_cast<IDispatch*>(made));
    }
    ~Server()
    {
        // The reference has to go before the kill, while there is still a process to answer for
        // it.
        object.Reset();
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::error_code ec;
        fs::remove_all(home, ec);
    }
};
Server& TheServer()
{
    static Server server;
    return server;
}

Variant Payload(int which)
{
    return which == 0 ? Variant(42) : Variant(std::wstring(32 * 1024, L'x')); // 64 KiB as UTF-16
}

void Echo(benchmark::State& state, IDispatch* object)
{
    if (!object) {
        state.SkipWithError("no server");
        return;
    }
    // Built once before the loop, so creating the long string is not part of the measured call.
    Variant arg = Payload(int(state.range(0))), result;
    for (auto _ : state) {
        if (object->Invoke(2, DISPATCH_METHOD, std::span(&arg, 1), &result, nullptr) != S_OK) {
            state.SkipWithError("call failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_BrokerInvoke(benchmark::State& state)
{
    Echo(state, TheServer().object.Get());
}
BENCHMARK(BM_BrokerInvoke)->Arg(0)->Arg(1)->ArgNames({"bstr64k"});

void BM_InProcessInvoke(benchmark::State& state)
{
    auto local = MakeRef<LocalEcho>();
    Echo(state, local.Get());
}
BENCHMARK(BM_InProcessInvoke)->Arg(0)->Arg(1)->ArgNames({"bstr64k"});

// The same request and answer sizes bounced by a thread over a socket pair: what the transport alone costs.
void BM_SocketPairBounce(benchmark::State& state)
{
    // The sums give 33 bytes out and 19 back for the integer, 65569 out and 65555 back for the
    // string. They are fixed by hand and must follow any change of the frame layout.
    size_t request = state.range(0) ? 4 + 5 + 8 + 4 + 2 + 4 + 2 + 4 + 65536 : 4 + 5 + 8 + 4 + 2 + 4 + 6;
    size_t answer = state.range(0) ? 4 + 5 + 4 + 2 + 4 + 65536 : 4 + 5 + 4 + 6;
    int fds[2];
    ::socketpair(AF_UNIX, SOCK_STREAM, 0, fds);
    // A stream socket may move fewer bytes than asked, so this repeats until n is used up. Zero or
    // an error ends it with false, and MSG_NOSIGNAL turns a closed peer into such an error instead
    // of a SIGPIPE.
    auto exact = [](int fd, char* p, size_t n, bool in) {
        while (n) {
            ssize_t k = in ? ::recv(fd, p, n, 0) : ::send(fd, p, n, MSG_NOSIGNAL);
            if (k <= 0)
                return false;
            p += k;
            n -= size_t(k);
        }
        return true;
    };
    std::thread peer([&] {
        std::vector<char> in(request), out(answer);
        while (exact(fds[1], in.data(), request, true) && exact(fds[1], out.data(), answer, false)) {
        }
    });
    std::vector<char> out(request), in(answer);
    for (auto _ : state) {
        exact(fds[0], out.data(), request, false);
        exact(fds[0], in.data(), answer, true);
    }
    ::shutdown(fds[0], SHUT_RDWR);
    // The shutdown before this wakes the peer from its blocked recv and so ends its loop; without
    // it the join would never return. The descriptors are closed only afterwards, as the thread
    // still uses fds[1].
    peer.join();
    ::close(fds[0]);
    ::close(fds[1]);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SocketPairBounce)->Arg(0)->Arg(1)->ArgNames({"bstr64k"});
} // namespace

BENCHMARK_MAIN();
