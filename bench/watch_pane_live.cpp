// The watch pane refreshing 1 000 items while the target runs: the example project (examples/conveyor, built
// and downloaded by Dravonixc) runs on the simulated target as its own process (qesimtarget), the frame's
// watch manager reads 1 000 DINT items over its data area on its thread (the program's counters among them,
// which change at every cycle), and the watch list (CWatchListView, 50 rows on screen) takes each notification
// of the thread: the values copied into the rows, the changed cells on screen repainted.
//   RefreshOurs  one notification handled: from the thread's read to the rows repainted (counter "changed":
//                the values that changed per refresh); /0 as the pane reads (the rows on screen), /1 with
//                every one of the 1 000 items read and copied, /2 the same with every value beyond the program's
//                data written anew between two reads (untimed) and the rows 400 to 450 on screen: 900 values
//                change at every refresh, 50 of them repainted;
//   RefreshBare  a bare wxListCtrl of the same 1 000 rows given the same value texts from the same manager
//                (a cell set only when its text changed) and repainted, as /2 changes them (rows 400 to 450 on
//                screen): the toolkit's floor.
// Goal: under 20 ms per refresh. Needs a display and the programs beside it:
//   xvfb-run -a build/test/bin/bench_watch_pane_live
#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/wx.h>

#include "BenchFolder.h"
#include "Dravonix/debugwin/core/WatchListController.h"
#include "Dravonix/debugwin/gui/SuperGridCtrl.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "QeProjectCore/comm/CommManager.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/watch/WatchManager.h"
#include "WxBenchMain.h"
#include "os/Utf8.h"

namespace fs = std::filesystem;

namespace {
constexpr int kItems = 1000;
constexpr int kOnScreen = 50;
// The example's data area: its globals first (the counters at 0x10 and 0x14 change every cycle); its program
// data lie below kFree.
constexpr std::uint32_t kData = 0x20000000;
constexpr std::uint32_t kFree = 0x20000100;

const fs::path kBin = fs::read_symlink("/proc/self/exe").parent_path();
const fs::path kRoot = kBin.parent_path().parent_path().parent_path();

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
    // The watch thread's notification is queued to the window (CallAfter): it is among the pending events.
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
}

// The project manager as the watch manager needs it: connected, a project open (none is loaded: the items are
// placed by address).
class BenchPrjManager : public CPrjManager {
public:
    BenchPrjManager() : CPrjManager(qe::WideFromPath(kBin), qe::WideFromPath(fs::temp_directory_path())) {}
    void SetOpen() { m_open = true; }
};

struct Setup {
    BenchFolder folder;
    pid_t daemon = -1;
    BenchPrjManager manager;
    CWatchManager watch{watchmsg::WM_APP_WATCHREFRESH};
    wxFrame* frame = nullptr;
    CWatchListView* ours = nullptr;
    wxListCtrl* bare = nullptr;

    Setup()
    {
        const fs::path project = folder.path / "conveyor";
        fs::copy(kRoot / "examples" / "conveyor", project, fs::copy_options::recursive);
        const std::string socket = (folder.path / "link.sock").string();
        StartDaemon((project / "conveyor.imgx").string(), socket);
        const std::string comm = "SIM:target=plc1#UNIX:" + socket;
        const std::string build = "cd '" + kBin.string() + "' && ./dravonixc '" + (project / "conveyor.plcprj").string() +
                                  "' /A /DR '/F:" + comm + "' >'" + (folder.path / "build.out").string() + "' 2>&1";
        if (std::system(build.c_str()) != 0)
            throw std::runtime_error("dravonixc failed: see " + (folder.path / "build.out").string());
        if (!manager.GetComm()->Connect(qe::WideFromUtf8(comm), L"Cpu1", L"ArmCortex", nullptr, false))
            throw std::runtime_error("no connection to the simulated target");
        manager.SetOpen();
        watch.SetProjectManager(&manager);
        watch.SetRefreshRate(20);
        watch.SetRecordPause(1);

        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1240, 900));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        ours = new CWatchListView(frame, wxID_ANY);
        ours->SetProjectManager(&manager);
        ours->SetWatchManager(&watch);
        bare = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        for (const char* header : {"Symbol", "Value", "Type", "Location", "Description"})
            bare->AppendColumn(header, wxLIST_FORMAT_LEFT, 110);
        sizer->Add(ours, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        Pump();
        frame->SetClientSize(1240, kOnScreen * ours->Grid().Look().rowHeight + 30);
        frame->Layout();
        Pump();
        AddItems();
    }
    ~Setup()
    {
        ours->SetWatchManager(nullptr);
        watch.Reset();
        manager.GetComm()->Close();
        if (daemon > 0) {
            ::kill(daemon, SIGTERM);
            ::waitpid(daemon, nullptr, 0);
        }
    }

    void StartDaemon(const std::string& image, const std::string& socket)
    {
        const std::string program = (kBin / "qesimtarget").string();
        const std::string state = (folder.path / "state").string();
        daemon = ::fork();
        if (daemon == 0) {
            ::execl(program.c_str(), program.c_str(), "--image", image.c_str(), "--socket", socket.c_str(), "--state",
                    state.c_str(), "--name", "plc1", "--id", "ArmCortex", "--proc", "ArmCortex", "--comm", "Cpu1",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        for (int i = 0; i < 500 && !fs::exists(socket); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // 1 000 DINT items over the data area, each a row of the list and of the bare list, all of them read.
    void AddItems()
    {
        CWatchListController& list = *ours->Controller();
        watch.PauseWatchThread();
        for (int i = 0; i < kItems; ++i) {
            WV_ITEM item;
            item.d.valid = true;
            item.d.address = kData + std::uint32_t(i) * 4;
            item.d.size = 4;
            item.d.type = 9; // DINT
            item.access = 2;
            const std::wstring name = L"D" + std::to_wstring(i);
            if (!watch.AddResolvedItem(ours->Target(), name, item))
                throw std::runtime_error("an item was refused");
            CTreeItem* row = list.InsertRow(nullptr, name, L"...", L"DINT", L"global", name, RowImageKind::Unchanged,
                                            true, L"", false);
            watch.SetItemUserData(watch.GetItemCount() - 1, row);
            const long bareRow = bare->InsertItem(i, wxString(name));
            bare->SetItem(bareRow, 1, "...");
            bare->SetItem(bareRow, 2, "DINT");
            bare->SetItem(bareRow, 3, "global");
        }
        watch.AddWnd(ours->Target());
        watch.Run();
        watch.RestartWatchThread();
        ours->Grid().SetTopRow(0);
        bare->EnsureVisible(0);
        Pump();
    }

    // The rows on screen read (as the pane reads after a scroll), or every item.
    void ReadItems(bool all)
    {
        watch.PauseWatchThread();
        const int top = ours->Grid().GetTopRow();
        for (int i = 0; i < kItems; ++i)
            watch.EnableWatchItem(i, all || (i >= top && i <= top + kOnScreen));
        watch.Run();
        watch.RestartWatchThread();
    }

    // New values for every item beyond the program's data.
    void WriteValues(std::uint32_t round)
    {
        std::vector<std::uint32_t> values(kItems - (kFree - kData) / 4);
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = round * 7 + std::uint32_t(i);
        CCommLock hold(*manager.GetComm(), L"bench");
        manager.GetComm()->WriteMemory(values.data(), kFree, values.size() * 4);
    }

    // Waits (untimed) for the thread's next read: its notification disarms the list's flag.
    void AwaitRead()
    {
        watch.ResetMsgFlag(ours->Target());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (watch.MsgFlagActive(ours->Target()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
};

Setup& TheSetup()
{
    static Setup* setup = new Setup;
    return *setup;
}

long Changed(Setup& s, std::vector<std::wstring>& last)
{
    long changed = 0;
    last.resize(kItems);
    for (int i = 0; i < kItems; ++i) {
        const std::wstring text = s.watch.GetVarText(i);
        changed += text != last[std::size_t(i)];
        last[std::size_t(i)] = text;
    }
    return changed;
}

void RefreshOurs(benchmark::State& state)
{
    Setup& s = TheSetup();
    Pump();
    const bool writing = state.range(0) == 2;
    s.ours->Grid().SetTopRow(writing ? 400 : 0);
    s.ReadItems(state.range(0) != 0);
    std::vector<std::wstring> last;
    long changed = 0, refreshes = 0;
    std::uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (writing)
            s.WriteValues(++round);
        s.AwaitRead();
        state.ResumeTiming();
        // The notification the thread posted: values into the rows, changed cells on screen repainted.
        Pump();
        s.ours->Grid().RowsWindow()->Update();
        state.PauseTiming();
        changed += Changed(s, last);
        ++refreshes;
        state.ResumeTiming();
    }
    state.counters["changed"] = double(changed) / double(std::max(1L, refreshes));
    int read = 0;
    for (int i = 0; i < s.watch.GetItemCount(); ++i)
        read += s.watch.GetItem(i).enabled;
    state.counters["read"] = read;
    if (s.ours->Grid().GetNodeAt(4)->Data().GetSubItem(watchlist::kValue) == L"...")
        state.SkipWithError("the list shows no values");
}

void RefreshBare(benchmark::State& state)
{
    Setup& s = TheSetup();
    // The list's own refresh is held back: only the bare list takes the values.
    s.ours->OnMessage(watchmsg::WM_APP_SUSPENDREFRESH, 0, 1);
    s.ReadItems(true);
    s.bare->EnsureVisible(449);
    std::vector<wxString> shown(kItems, "...");
    std::uint32_t round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.WriteValues(++round);
        s.AwaitRead();
        state.ResumeTiming();
        Pump();
        for (int i = 0; i < kItems; ++i) {
            const wxString text(s.watch.GetVarText(i));
            if (text != shown[std::size_t(i)]) {
                s.bare->SetItem(i, 1, text);
                shown[std::size_t(i)] = text;
            }
        }
        s.bare->Update();
    }
    s.ours->OnMessage(watchmsg::WM_APP_SUSPENDREFRESH, 0, 0);
}

BENCHMARK(RefreshOurs)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(RefreshBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] { delete &TheSetup(); });
}
