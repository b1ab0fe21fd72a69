// The output pane under a build's flood: 100 000 lines written by a worker thread into the "Build" tab
// (CDockOutputWnd: the line model, one sync per event-loop turn, only the changed lines rewritten), timed until
// the window shows the last line, with the longest time the user-interface thread spent in one turn of its
// loop ("max_stall_ms"); beside a bare wxTextCtrl::AppendText of the same lines, one call a line, on the
// user-interface thread. Aims: 2 s for the 100 000 lines, no stall over 100 ms.
// Needs a display: ninja bench_output_pane, then xvfb-run -a build/test/bin/bench_output_pane
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <wx/evtloop.h>
#include <wx/wx.h>

#include "Dravonix/shell/gui/OutputBar.h"
#include "WxBenchMain.h"

namespace {
constexpr int kLines = 100000;
using Clock = std::chrono::steady_clock;

std::wstring Line(int i)
{
    return L"Compiling MAIN.BeltControl line " + std::to_wstring(i) + L": ok\r\n";
}

void OutputTab(benchmark::State& state)
{
    double stall = 0;
    for (auto _ : state) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "output", wxPoint(0, 0), wxSize(900, 400));
        auto* bar = new COutputBar(frame, false);
        auto* build = static_cast<CDockOutputWnd*>(bar->AddTab(0, "Build", 1001, true));
        frame->Show();
        WxSettle();
        const auto start = Clock::now();
        std::thread worker([build] {
            for (int i = 0; i < kLines; ++i)
                build->AddText(Line(i));
        });
        while (build->GetNumberOfLines() <= kLines)
            stall = std::max(stall, WxLoopTurn());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        worker.join();
        state.SetIterationTime(seconds);
        frame->Destroy();
        WxSettle();
    }
    state.counters["max_stall_ms"] = stall;
}

void BareAppendText(benchmark::State& state)
{
    for (auto _ : state) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxPoint(0, 0), wxSize(900, 400));
        auto* text = new wxTextCtrl(frame, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
        frame->Show();
        WxSettle();
        const auto start = Clock::now();
        for (int i = 0; i < kLines; ++i)
            text->AppendText(wxString(L"Compiling MAIN.BeltControl line " + std::to_wstring(i) + L": ok\n"));
        WxLoopTurn();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        frame->Destroy();
        WxSettle();
    }
}

BENCHMARK(OutputTab)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BareAppendText)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
