// Start-up of the IDE: wall time from starting dravonix to its first idle event (with DRAVONIX_FIRST_IDLE_EXIT=1
// it prints "first idle" then and closes), its stored layout restored and the start page shown, against a bare
// wxFrame program (this executable with --bare-frame), 20 runs each; the
// medians are the figures. Aim: dravonix within 2x of the bare frame.
// Needs a display and the program: ninja bench_ide_start dravonix, then
//   xvfb-run -a build/test/bin/bench_ide_start
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>
#include <wx/wx.h>

namespace {
std::filesystem::path g_bin;
std::filesystem::path g_config;

// Starts the command, reads its output up to the "first idle" line; the time to that line. Waits for the end.
double TimeToFirstIdle(const std::string& command)
{
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    double ms = -1;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) {
        if (ms < 0 && std::string(line).starts_with("first idle"))
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    ::pclose(pipe);
    return ms;
}

void Run(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        const double ms = TimeToFirstIdle(command);
        if (ms < 0) {
            state.SkipWithError(("no first idle line from " + command).c_str());
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

std::string Ide()
{
    return "XDG_CONFIG_HOME=" + g_config.string() + " DRAVONIX_FIRST_IDLE_EXIT=1 NO_AT_BRIDGE=1 " +
           (g_bin / "dravonix").string() + " 2>/dev/null";
}

void Dravonix(benchmark::State& state)
{
    Run(state, Ide());
}

void BareFrame(benchmark::State& state)
{
    Run(state, "NO_AT_BRIDGE=1 " + (g_bin / "bench_ide_start").string() + " --bare-frame 2>/dev/null");
}

BENCHMARK(Dravonix)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BareFrame)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);

// The bare program: a frame, shown, and the first idle event.
class BareApp : public wxApp {
public:
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxPoint(0, 0), wxSize(1200, 820));
        frame->Show();
        Bind(wxEVT_IDLE, [this, frame](wxIdleEvent&) {
            if (m_done)
                return;
            m_done = true;
            std::printf("first idle\n");
            std::fflush(stdout);
            frame->Close(true);
        });
        return true;
    }

private:
    bool m_done = false;
};
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-frame") {
        wxApp::SetInstance(new BareApp);
        int one = 1;
        return wxEntry(one, argv);
    }
    g_bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    char folder[] = "/tmp/qe-bench-ide-XXXXXX";
    g_config = ::mkdtemp(folder);
    // One start first: its layout is stored, so that the measured starts restore it.
    TimeToFirstIdle(Ide() + " >/dev/null");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(g_config);
    return 0;
}
