// Scrolling a chart in the SFC view under a display: the chart (steps and transitions in a sequence, each
// transition with a variable as its condition) built in the view's network window, then one page-down step with
// the repaint of the visible part; beside it a bare wxScrolledWindow that blits the same step and transition
// pictures, drawn once into bitmaps through a wxMemoryDC, for its visible part (the toolkit's floor). Goal: a
// scroll step under 16 ms at 1 000 steps. At 1 000 steps the chart is 108 000 pixels high at the default font,
// far above X's window size limit of 32 767 pixels: the network's window covers only the part in the client
// area (`gridWindow`, its height, stays at most the view's) and the scroll position offsets its drawing. Run
// under a display:
//   xvfb-run -a build/test/bin/bench_sfc_view_scroll --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/scrolwin.h>
#include <wx/wx.h>

#include "Dravonix/graph/gui/NetworkWindows.h"
#include "Dravonix/languages/gui/SFCDoc.h"
#include "Dravonix/languages/gui/SFCView.h"
#include "Dravonix/languages/sfc/SFCManager.h"
#include "Dravonix/shell/gui/DocumentBases.h"
#include "SfcBenchChart.h"
#include "WxBenchMain.h"

namespace {
constexpr int kRowsPerStep = 9;
// The pixels of one step's rows in the view, measured there (the bare window scrolls the same distance).
int g_stepPitch = kRowsPerStep * 12;
constexpr int kXWindowLimit = 32767;

void Pump(wxWindow* window)
{
    window->Update();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
}

class BenchChart : public CSFCDoc {
protected:
    std::wstring CodePath(CPlcObject*) const override { return {}; }
    CWorkspaceObjIntf* ProjectTree() const override { return nullptr; }
    void SendFrameMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

struct ViewRig {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "sfc view", wxDefaultPosition, wxSize(1000, 700));
    BenchChart doc;
    CSFCView view;
    int steps;
    explicit ViewRig(int stepCount) : steps(stepCount)
    {
        view.SetDocument(&doc);
        view.Attach(frame);
        frame->Show();
        Pump(frame);
        std::unique_ptr<CPlcSFCParsingResult> result(
            doc.GetSFCEngine()->ParseText(sfcbench::Body(steps), false));
        CDocHint hint(sfchint::kBodyParsed, result.get());
        view.OnUpdate(nullptr, &hint);
        Pump(frame);
        height = view.GetCanvas()->GetExtent().y;
        if (height > 0)
            g_stepPitch = height / steps;
    }
    ~ViewRig()
    {
        doc.GetEngine()->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        view.SetDocument(nullptr);
    }
    bool Loaded() const
    {
        return doc.GetSFCEngine()->GetNetworkCount() == 1 &&
               doc.GetSFCEngine()->GetBlockCount(doc.GetSFCEngine()->GetNetworkAt(0)) == 2 * steps;
    }
    int height = 0;
};

void BM_SfcViewPageDown(benchmark::State& state)
{
    ViewRig rig(int(state.range(0)));
    if (!rig.Loaded()) {
        state.SkipWithError("the chart was not built");
        return;
    }
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 100 == 0)
            rig.view.GetCanvas()->ScrollTo(0, 0);
        rig.view.OnViewKey(WXK_PAGEDOWN, false, false);
        Pump(rig.view.GetCanvas());
    }
    state.counters["stepPitch"] = g_stepPitch;
    state.counters["chartHeight"] = rig.height;
    CNetworkGrid* grid = static_cast<CScreenNetwork*>(rig.doc.GetEngine()->GetNetworkAt(0))->Grid();
    state.counters["gridWindow"] = grid ? grid->GetClientSize().y : 0;
    if (rig.height > kXWindowLimit && grid && grid->GetClientSize().y > kXWindowLimit)
        state.SkipWithError("the network's window is higher than X allows");
}
BENCHMARK(BM_SfcViewPageDown)->Arg(280)->Arg(1000)->Unit(benchmark::kMillisecond);

// The floor: a step picture (box, name, action box) and a transition picture (bar, condition) drawn once, then
// blitted from a memory DC for each step and transition in sight, the wires drawn as lines.
class BareChart : public wxScrolledWindow {
public:
    BareChart(wxWindow* parent, int steps) : wxScrolledWindow(parent), m_steps(steps)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetScrollRate(10, 10);
        SetVirtualSize(1000, steps * g_stepPitch);
        const int cell = std::max(g_stepPitch / kRowsPerStep, 4);
        m_step = Picture(cell * 14, cell * 5, [cell](wxDC& dc) {
            dc.DrawRectangle(0, 0, cell * 6, cell * 5);
            dc.DrawText("S500", cell, cell);
            dc.DrawRectangle(cell * 7, cell, cell * 7, cell * 3);
            dc.DrawText("N Act500", cell * 8, cell + 2);
        });
        m_transition = Picture(cell * 12, cell * 2, [cell](wxDC& dc) {
            dc.DrawRectangle(cell * 2, cell / 2, cell * 3, cell / 2);
            dc.DrawText("go500", cell * 6, 0);
        });
        Bind(wxEVT_PAINT, [this, cell](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            DoPrepareDC(dc);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            int top = 0;
            GetViewStart(nullptr, &top);
            top *= 10;
            const int height = GetClientSize().y;
            wxMemoryDC stepDC(m_step), transitionDC(m_transition);
            for (int i = std::max(0, top / g_stepPitch - 1); i < m_steps && i * g_stepPitch < top + height; ++i) {
                const int y = i * g_stepPitch;
                dc.Blit(cell * 8, y, m_step.GetWidth(), m_step.GetHeight(), &stepDC, 0, 0);
                dc.DrawLine(cell * 11, y + cell * 5, cell * 11, y + g_stepPitch);
                dc.Blit(cell * 8, y + cell * 6, m_transition.GetWidth(), m_transition.GetHeight(), &transitionDC, 0, 0);
            }
        });
    }

private:
    template <class Draw>
    static wxBitmap Picture(int width, int height, Draw draw)
    {
        wxBitmap bitmap(width, height);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxBLACK_PEN);
        draw(dc);
        dc.SelectObject(wxNullBitmap);
        return bitmap;
    }
    int m_steps;
    wxBitmap m_step, m_transition;
};

void BM_BareBlitPageDown(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1000, 700));
    auto* bare = new BareChart(frame, int(state.range(0)));
    frame->Show();
    Pump(frame);
    int steps = 0;
    for (auto _ : state) {
        int y = 0;
        bare->GetViewStart(nullptr, &y);
        if (++steps % 100 == 0)
            y = 0;
        bare->Scroll(0, y + bare->GetClientSize().y / 10);
        Pump(bare);
    }
    state.counters["stepPitch"] = g_stepPitch;
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_BareBlitPageDown)->Arg(280)->Arg(1000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
