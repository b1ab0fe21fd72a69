// Download through the project manager: a 1 MB code file sent to the simulated target in this process by
// CPrjManager::Download on its download task, timed from event 19 (the request) to event 20 (sent by the end
// handler on the main window's thread after the symbol file copy), beside the run-time protocol's raw
// WriteCode of the same file on the same connection in the same run. The difference is what the facade, its
// task and the hand-over of the task's end add. (A command-line run hands the end over through a dispatcher
// that polls every 100 ms; that wait is not measured here.) Needs the plug-ins libQeTargetSim.so and
// libQeProcTest.so beside this program.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <filesystem>
#include <mutex>
#include <string>

#include <unistd.h>

#include "QeEmitter/ImgFile.h"
#include "QeProjectCore/comm/TargetComm.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/PlcFile.h"
#include "QeTargets/Endpoint.h"
#include "QeTranslator/PlcModule.h"
#include "os/MessageTarget.h"
#include "os/Utf8.h"
#include "simtarget/SimEngine.h"
#include "simtarget/SimParameters.h"

namespace fs = std::filesystem;

namespace {
// The source tree: this file's path is relative to the build folder, the parent of the program's folder.
const fs::path kRepo = [] {
    const fs::path file(__FILE__);
    if (file.is_absolute())
        return file.parent_path().parent_path();
    const fs::path buildFolder = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
    return fs::weakly_canonical(buildFolder / file).parent_path().parent_path();
}();
constexpr std::size_t kCodeBytes = 1 << 20;
const std::wstring kLink = L"SIM:target=plc1#LOOP:plc1";
constexpr unsigned kEventMessage = 0x8020, kTaskMessage = 0x426, kRunMessage = 0x8400;

using Clock = std::chrono::steady_clock;
std::mutex g_lock;
std::condition_variable g_wake;
int g_ends = 0;
Clock::time_point g_requested, g_ended;

long Events(unsigned, unsigned code, long)
{
    std::lock_guard hold(g_lock);
    if (code == prj::PRJEVT_DOWNLOAD_REQUEST)
        g_requested = Clock::now();
    if (code == prj::PRJEVT_DOWNLOAD_END) {
        g_ended = Clock::now();
        ++g_ends;
    }
    g_wake.notify_all();
    return 0;
}

bool WaitEnds(int count)
{
    std::unique_lock hold(g_lock);
    return g_wake.wait_for(hold, std::chrono::minutes(2), [&] { return g_ends >= count; });
}

// A project whose target has a 4 MiB code area, its 1 MB code file, the simulated target from the same
// image, and a facade connected to it whose main window runs on a thread of its own.
class Setup {
public:
    static Setup& Get()
    {
        static Setup setup;
        return setup;
    }
    ~Setup()
    {
        Ui([this] {
            if (manager) {
                manager->Connect(false, nullptr, nullptr);
                manager->Close(false);
            }
            manager.reset();
        });
        window.Stop();
        CPrjManager::SetMessageCallbackFunc(nullptr);
        qe::targets::UnregisterLoopEndpoint(L"plc1");
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Runs fn on the main window's thread and waits for it.
    void Ui(const std::function<void()>& fn)
    {
        std::function<void()> call = fn;
        window.Send(kRunMessage, 0, reinterpret_cast<qe::LPARAM>(&call));
    }

    bool ok = false;
    fs::path folder;
    std::wstring codeFile;
    std::unique_ptr<CPrjManager> manager;
    qe::sim::CSimEngine engine;
    qe::MessageLoop window{[this](qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam) -> qe::LRESULT {
        if (message == kRunMessage)
            (*reinterpret_cast<std::function<void()>*>(lParam))();
        else if (message == kTaskMessage && manager)
            manager->Message(static_cast<unsigned>(wParam), static_cast<long>(lParam));
        return 0;
    }};

private:
    Setup()
    {
        std::string tmpl = (fs::temp_directory_path() / "qe-bench-download-XXXXXX").string();
        folder = ::mkdtemp(tmpl.data());
        fs::copy(kRepo / "examples" / "conveyor", folder, fs::copy_options::recursive);
        CImgFile image;
        _TARGETADDRS_EX info{};
        info.t.memoId = 0x1234;
        info.t.addrCode = 0x00400000;
        info.t.dimCode = 0x00400000;
        info.t.addrAutoVar = 0x01000000;
        info.t.dimData = 0x00100000;
        image.SetTargetInfo(info);
        const std::wstring imagePath = qe::WideFromUtf8((folder / "conveyor.imgx").string());
        image.CreateFile(imagePath);
        std::string error;
        if (!engine.Load(imagePath, qe::sim::SimOptions{}, error))
            return;
        qe::targets::RegisterLoopEndpoint(L"plc1", &engine);

        CPlcModule module(L"BENCH");
        CPlcCodeBuffer main;
        main.loadAddress = info.t.addrCode;
        for (std::size_t i = 0; i < kCodeBytes; ++i)
            main.bytes.push_back(static_cast<std::uint8_t>(i * 7 + (i >> 9)));
        module.SetMainCodeBuffer(false, main);
        codeFile = qe::WideFromUtf8((folder / "conveyor.cod").string());
        CPlcFile file(codeFile.c_str());
        file.SetTargetInformation(info);
        if (!file.WriteFile(&module, false, nullptr))
            return;
        // The end handler copies the symbol file for debugging.
        std::ofstream(folder / "conveyor.sym.xml") << "<symbols/>\n";

        CPrjManager::SetMessageCallbackFunc(&Events);
        window.Start();
        Ui([this] {
            manager =
                std::make_unique<CPrjManager>(qe::WideFromUtf8((kRepo / "QeProjectCore/tests/data/online").string()),
                                              qe::WideFromUtf8(folder.string()));
            manager->SetMainWindow(&window, kEventMessage, kTaskMessage, false);
            const std::wstring project = qe::WideFromUtf8((folder / "conveyor.plcprj").string());
            if (!manager->Open(project, false, false, CPrjManager::RESTORE_NEVER) ||
                !manager->Connect(true, kLink.c_str(), L"Cpu1"))
                return;
            manager->GetComm()->GetTargetComm()->SetCommandTiming(300, 1);
            ok = true;
        });
    }
};

void BM_FacadeDownload(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        state.SkipWithError("no project or no connection");
        return;
    }
    for (auto _ : state) {
        const int before = g_ends;
        bool started = false;
        setup.Ui([&] { started = setup.manager->Download(false, false); });
        if (!started || !WaitEnds(before + 1)) {
            state.SkipWithError("download not ended");
            break;
        }
        setup.Ui([] {}); // the end handler has returned
        std::lock_guard hold(g_lock);
        state.SetIterationTime(std::chrono::duration<double>(g_ended - g_requested).count());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCodeBytes));
}
BENCHMARK(BM_FacadeDownload)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RawWriteCode(benchmark::State& state)
{
    Setup& setup = Setup::Get();
    if (!setup.ok) {
        state.SkipWithError("no project or no connection");
        return;
    }
    CCommManager& comm = *setup.manager->GetComm();
    CPlcFile file(setup.codeFile.c_str());
    file.OpenForRead();
    CCommLock hold(comm, L"bench");
    for (auto _ : state) {
        if (!comm.SendCommand(qe::sim::CMD_PREPARE_DOWNLOAD) || !comm.GetTargetComm()->WriteCode(file)) {
            state.SkipWithError("download failed");
            break;
        }
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(kCodeBytes));
}
BENCHMARK(BM_RawWriteCode)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
