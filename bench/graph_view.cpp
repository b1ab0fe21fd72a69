// Opening and scrolling a large FBD body in the graphic view under a display: 500 networks of 30 blocks (six
// units of two read variables and a constant into ADD, the sum written to a variable) loaded into the view's
// network windows and arranged, then one page-down step with its repaint; beside it a bare wxScrolledWindow
// that draws the same rectangles and lines for the visible part (the toolkit's floor). Goals: open under 1 s, a
// scroll step under 16 ms. Run under a display:
//   xvfb-run -a build/test/bin/bench_graph_view --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/dcbuffer.h>
#include <wx/scrolwin.h>
#include <wx/wx.h>

#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "FbdBenchBody.h"
#include "WxBenchMain.h"

namespace {
constexpr int kNetworks = 500;

std::unique_ptr<CPlcFBDCode> Body()
{
    auto code = std::make_unique<CPlcFBDCode>();
    for (int i = 1; i <= kNetworks; ++i)
        code->AddNetwork(fbdbench::Network(std::uint32_t(i)));
    return code;
}

void Pump(wxWindow* window)
{
    window->Update();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
}

struct ViewRig {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "graph view", wxDefaultPosition, wxSize(1000, 700));
    CFBDDoc doc;
    CGraphView view;
    ViewRig()
    {
        view.SetDocument(&doc);
        view.Attach(frame);
        frame->Show();
        Pump(frame);
    }
    ~ViewRig()
    {
        doc.GetEngine()->DeleteAllNetworks();
        // The canvas goes with the frame before the view it calls.
        frame->Destroy();
        wxTheApp->ProcessIdle();
        view.SetDocument(nullptr);
    }
};

void BM_GraphViewOpen500x30(benchmark::State& state)
{
    auto code = Body();
    ViewRig rig;
    for (auto _ : state) {
        rig.view.LoadNetworks(code.get());
        Pump(rig.view.GetCanvas());
        state.PauseTiming();
        rig.doc.GetEngine()->DeleteAllNetworks();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GraphViewOpen500x30)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GraphViewPageDown(benchmark::State& state)
{
    auto code = Body();
    ViewRig rig;
    rig.view.LoadNetworks(code.get());
    Pump(rig.view.GetCanvas());
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 200 == 0)
            rig.view.GetCanvas()->ScrollTo(0, 0);
        rig.view.OnViewKey(WXK_PAGEDOWN, false, false);
        Pump(rig.view.GetCanvas());
    }
}
BENCHMARK(BM_GraphViewPageDown)->Unit(benchmark::kMillisecond);

// The floor: the same boxes and lines drawn by a bare scrolled window for its visible part.
class BareDiagram : public wxScrolledWindow {
public:
    explicit BareDiagram(wxWindow* parent) : wxScrolledWindow(parent)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetScrollRate(10, 10);
        SetVirtualSize(2000, kNetworks * 402);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            DoPrepareDC(dc);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            int top = 0;
            GetViewStart(nullptr, &top);
            top *= 10;
            const int height = GetClientSize().y;
            for (int n = top / 402; n < kNetworks && n * 402 < top + height; ++n) {
                const int y0 = n * 402;
                dc.SetBrush(*wxLIGHT_GREY_BRUSH);
                dc.DrawRectangle(0, y0, 60, 402);
                for (int unit = 0; unit < 6; ++unit) {
                    const int y = y0 + (2 + unit * 6) * 10;
                    dc.SetBrush(*wxWHITE_BRUSH);
                    for (int r = 0; r < 3; ++r)
                        dc.DrawRectangle(160, y + r * 10 - 4, 60, 9);
                    dc.DrawRectangle(200 + 60, y - 10, 40, 40);
                    dc.DrawRectangle(460, y - 4, 60, 9);
                    dc.DrawText("a", 165, y - 6);
                    for (int r = 0; r < 3; ++r)
                        dc.DrawLine(220, y + r * 10, 260, y + r * 10);
                    dc.DrawLine(300, y, 460, y);
                }
            }
        });
    }
};

void BM_BareScrolledPageDown(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1000, 700));
    auto* bare = new BareDiagram(frame);
    frame->Show();
    Pump(frame);
    int steps = 0;
    for (auto _ : state) {
        int y = 0;
        bare->GetViewStart(nullptr, &y);
        if (++steps % 200 == 0)
            y = 0;
        bare->Scroll(0, y + bare->GetClientSize().y / 10);
        Pump(bare);
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_BareScrolledPageDown)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
