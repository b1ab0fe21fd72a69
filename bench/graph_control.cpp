// The strip chart with 16 tracks of 10 000 samples each, its repaint timer running: one watch cycle
// (lock, 16 appends of one sample, unlock), and a repaint of the control at 1280x600 beside a bare
// wxMemoryDC loop drawing the same 16 x 10 000 points with DrawLines.
// Needs a display: xvfb-run -a build/test/bin/bench_graph_control
#include <cmath>
#include <memory>

#include <benchmark/benchmark.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "QeDrawing/gui/GraphNControl.h"
#include "WxBenchMain.h"

namespace {
constexpr int kTracks = 16, kSamples = 10000, kWidth = 1280, kHeight = 600;

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
}

double Value(int track, int i)
{
    return std::sin(i * 0.01 * (track + 1)) * (track + 1);
}

struct Chart {
    wxFrame* frame;
    CQeGraphNControl control;
    std::vector<CTrack*> tracks;
    double now = 0;
    Chart()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(kWidth, kHeight));
        frame->SetClientSize(kWidth, kHeight);
        control.Create(frame, qe::CRect(), 100);
        control.SetClock([this] { return now; });
        for (int t = 0; t < kTracks; ++t)
            tracks.push_back(control.AddTrack(L"Track" + std::to_wstring(t)));
        control.Run();
        for (int i = 0; i < kSamples; ++i, now += 1)
            for (int t = 0; t < kTracks; ++t) {
                const double v = Value(t, i);
                tracks[size_t(t)]->AddSamples(1, &v);
            }
        control.ZoomAll();
        control.SetSize(frame->GetClientSize());
        frame->Show();
        Pump();
    }
};

std::unique_ptr<Chart> g_chart;

Chart& TheChart()
{
    if (!g_chart)
        g_chart = std::make_unique<Chart>();
    return *g_chart;
}

void WatchCycle(benchmark::State& state)
{
    Chart& chart = TheChart();
    int i = 0;
    for (auto _ : state) {
        chart.control.LockTimer();
        for (CTrack* t : chart.tracks) {
            const double v = Value(0, i);
            t->AddSamples(1, &v);
        }
        chart.control.UnlockTimer();
        ++i;
    }
    Pump(); // lets the repaint timer run between batches
}

void RepaintControl(benchmark::State& state)
{
    Chart& chart = TheChart();
    chart.control.ZoomAll();
    for (auto _ : state) {
        chart.control.Refresh(false);
        chart.control.Update();
        Pump();
    }
}

void RepaintBareDrawLines(benchmark::State& state)
{
    std::vector<std::vector<wxPoint>> lines(kTracks);
    for (int t = 0; t < kTracks; ++t)
        for (int i = 0; i < kSamples; ++i)
            lines[size_t(t)].emplace_back(i * (kWidth - 1) / kSamples,
                                          int(kHeight / 2 - Value(t, i) * kHeight / 2 / (kTracks + 1)));
    wxBitmap bitmap(kWidth, kHeight);
    wxClientDC window(TheChart().control.GetParent());
    for (auto _ : state) {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        for (int t = 0; t < kTracks; ++t) {
            dc.SetPen(wxPen(wxColour(t * 15, 0, 255 - t * 15)));
            dc.DrawLines(int(lines[size_t(t)].size()), lines[size_t(t)].data());
        }
        window.Blit(0, 0, kWidth, kHeight, &dc, 0, 0);
    }
}
BENCHMARK(WatchCycle)->Unit(benchmark::kMicrosecond);
BENCHMARK(RepaintControl)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintBareDrawLines)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] {
        if (g_chart) {
            // The control is the chart's, not the frame's: it goes before the frame.
            wxFrame* frame = g_chart->frame;
            g_chart.reset();
            frame->Destroy();
            Pump();
        }
    });
}
