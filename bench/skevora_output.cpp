// The HMI designer's output window under a build's output: 20 000 lines, each followed by progress texts that
// overwrite the last line ("\r 10%" ... "\r100%"), written by a worker thread into CDockOutputWnd through its
// output interface (the line model, one sync per event-loop turn, a chunk of lines a turn), timed until the window
// shows the last line, with the longest time the user-interface thread spent in one turn of its loop
// ("max_stall_ms"); beside a bare wxTextCtrl::AppendText of the same lines, one call a line, on the user-interface
// thread. Aims: shown within 1 s, no turn over 100 ms.
// Needs a display: ninja bench_skevora_output, then xvfb-run -a build/test/bin/bench_skevora_output
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <wx/evtloop.h>
#include <wx/wx.h>

#include "SkevoraStudio/shell/gui/DockOutputWnd.h"
#include "WxBenchMain.h"

namespace {
constexpr int kLines = 20000;
using Clock = std::chrono::steady_clock;

std::wstring Line(int i)
{
    return L"Generating page " + std::to_wstring(i) + L": controls, events, procedures";
}

void DesignerOutput(benchmark::State& state)
{
    double stall = 0;
    for (auto _ : state) {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "output", wxPoint(0, 0), wxSize(900, 400));
        auto* output = new skevora::CDockOutputWnd(frame, 1009);
        frame->Show();
        WxSettle();
        const auto start = Clock::now();
        std::thread worker([output] {
            skevora::COutputText& text = output->Output();
            for (int i = 0; i < kLines; ++i) {
                text.AppendText(Line(i));
                for (int percent = 25; percent <= 100; percent += 25)
                    text.AppendText(L"\r" + Line(i) + L" " + std::to_wstring(percent) + L"%");
                text.AppendText(L"\n");
            }
        });
        while (output->GetNumberOfLines() <= kLines)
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
            text->AppendText(wxString(Line(i) + L" 100%\n"));
        WxLoopTurn();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        frame->Destroy();
        WxSettle();
    }
}

BENCHMARK(DesignerOutput)->UseManualTime()->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(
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
