// Property gets of "QePlc.QeCommand" through the object broker, beside a bare dispatch object with the same
// member published alike (same process, same loop, multiple use): what the automation object adds to a call.
// The server is this program started again with "--serve" (a runtime folder of its own); the goal is a
// QeCommand call within 1.5x of the bare object's.
#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "Dravonix/projectui/core/QeCommand.h"
#include "os/Dispatch.h"
#include "os/broker/Broker.h"

namespace {
using namespace qe;
namespace fs = std::filesystem;

// One executable plays two roles, chosen in main: the child registers two classes and stays in its
// server loop, the parent runs the benchmarks. The first call of TheServer creates the runtime
// folder, starts the child, waits for its first output and activates both objects. Both benchmarks
// then hand an object that is already held to Gets, so start-up and activation stay outside the
// timed loop.
const Guid kBareClass = *Guid::Parse(L"{5C0E6A21-7B4D-4E19-9A3F-2D8B6C1E4F70}");

// The bare object: one read-only property "Opened" with the QeCommand's dispatch id.
class BareOpened : public DispatchImpl<BareOpened> {
public:
    static const Member kMembers[];
    BareOpened();
    HRESULT Opened(DispatchCall& call)
    {
        call.SetResult(false);
        return S_OK;
    }
};
// The id 7 has to agree with the literal that Gets passes to Invoke, since calls go by id and not
// by name.
const BareOpened::Member BareOpened::kMembers[] = {{L"Opened", 7, DISPATCH_PROPERTYGET, &BareOpened::Opened}};
BareOpened::BareOpened() : DispatchImpl(kMembers) {}

int Serve()
{
    broker::ServerLoop loop;
    auto& broker = broker::Broker::Process();
    // Detach lets the temporary RefPtr give up its reference without releasing it; otherwise the
    // object would be gone before the factory's caller received the pointer.
    broker.RegisterClassObject(
        qe::automation::CLSID_QeCommand, [] { return static_cast<IUnknown*>(MakeRef<CQeCommand>().Detach()); },
        broker::ClassUse::MultipleUse, loop.Target());
    broker.RegisterClassObject(
        kBareClass, [] { return static_cast<IUnknown*>(MakeRef<BareOpened>().Detach()); },
        broker::ClassUse::MultipleUse, loop.Target());
    // Printed only after both registrations, because the parent activates as soon as something
    // arrives. Stdout is a pipe here and therefore block buffered, so without the flush the parent
    // would keep waiting.
    std::printf("ready\n");
    std::fflush(stdout);
    loop.Run();
    std::_Exit(0);
}

struct Server {
    pid_t pid = -1;
    fs::path home;
    RefPtr<IDispatch> command, bare;
    Server()
    {
        char tmpl[] = "/tmp/qe-bench-XXXXXX";
        home = ::mkdtemp(tmpl);
        ::setenv("XDG_RUNTIME_DIR", home.c_str(), 1);
        const fs::path program = fs::read_symlink("/proc/self/exe");
        int out[2];
        if (::pipe(out) != 0)
            return;
        pid = ::fork();
        if (pid == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::execl(program.c_str(), program.c_str(), "--serve", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its own write end, so a child that dies early makes read return 0
        // instead of blocking. Both pointers then stay empty and Gets reports "no server".
        char line[16] = {};
        if (::read(out[0], line, sizeof line - 1) <= 0)
            return;
        ::close(out[0]);
        void* made = nullptr;
        if (Succeeded(broker::Broker::Process().Activate(qe::automation::CLSID_QeCommand, L"", IID_IDispatch, &made)))
            command = RefPtr<IDispatch>::Adopt(static_cast<IDispatch*>(made));
        made = nullptr;
        if (Succeeded(broker::Broker::Process().Activate(kBareClass, L"", IID_IDispatch, &made)))
            bare = RefPtr<IDispatch>::Adopt(static_cast<IDispatch*>(made));
    }
    ~Server()
    {
        // Released by hand while the server still runs; left to the member destructors, this would
        // happen only after the kill below.
        command.Reset();
        bare.Reset();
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
    // Built on first use, so the process started with "--serve", which never comes here, does not
    // start a server of its own.
    static Server server;
    return server;
}

// 10 000 gets of "Opened" per iteration.
void Gets(benchmark::State& state, IDispatch* object)
{
    if (!object) {
        state.SkipWithError("no server");
        return;
    }
    Variant result;
    for (auto _ : state) {
        for (int i = 0; i < 10000; ++i)
            if (object->Invoke(7, DISPATCH_PROPERTYGET, {}, &result, nullptr) != S_OK) {
                state.SkipWithError("call failed");
                return;
            }
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}

void BM_QeCommandOpened(benchmark::State& state)
{
    Gets(state, TheServer().command.Get());
}
// Wall time is needed because the work of a call is done in another process, which this process's
// CPU time would not include.
BENCHMARK(BM_QeCommandOpened)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareObjectOpened(benchmark::State& state)
{
    Gets(state, TheServer().bare.Get());
}
BENCHMARK(BM_BareObjectOpened)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0)
        return Serve();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
