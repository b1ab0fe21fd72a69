#pragma once
// The start-up benchmarks (shell_start, ide_start): a program's wall time from its start to the "first idle" line
// it prints (and, as the counter cpu_ms, the processor time of the whole run, its end included, which a loaded
// machine stretches less than the wall time), and the bare wxFrame program they are compared with (the benchmark
// executable run with --bare-frame), and the arguments that make the rows' starts interleave.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>
#include <wx/wx.h>

// The processor time (user and system) of the ended child processes so far, in milliseconds.
inline double ChildrenCpuMs()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// Starts the command, reads its output up to the "first idle" line; the time to that line. Waits for the end.
inline double TimeToFirstIdle(const std::string& command)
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

// One timed start a repetition (manual time).
inline void RunFirstIdle(benchmark::State& state, const std::string& command)
{
    for (auto _ : state) {
        const double cpuBefore = ChildrenCpuMs();
        const double ms = TimeToFirstIdle(command);
        state.counters["cpu_ms"] = ChildrenCpuMs() - cpuBefore;
        if (ms < 0) {
            state.SkipWithError(("no first idle line from " + command).c_str());
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}

// The benchmark's arguments with its rows interleaved: Google Benchmark runs a row's repetitions one after the other,
// so a machine that drifts (another program's load, the processor's clock) between one row's block and the next
// moves their ratio by more than the margin measured. Interleaved, the repetitions of all rows run in a random
// order, each row's starts spread over the whole run, and a drift weighs on every row alike. The setting comes
// first, so that --benchmark_enable_random_interleaving=false on the command line still gives the blocks.
inline std::vector<char*> InterleavedArguments(int argc, char** argv)
{
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> arguments(argv, argv + argc);
    arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave);
    arguments.push_back(nullptr);
    return arguments;
}

// The bare program: a frame of the given size, shown, and the first idle event.
class BareFrameApp : public wxApp {
public:
    explicit BareFrameApp(wxSize size) : m_size(size) {}
    bool OnInit() override
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxPoint(0, 0), m_size);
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
    wxSize m_size;
    bool m_done = false;
};

// Runs the bare program (main's --bare-frame branch).
inline int RunBareFrame(char** argv, wxSize size)
{
    wxApp::SetInstance(new BareFrameApp(size));
    int one = 1;
    return wxEntry(one, argv);
}
