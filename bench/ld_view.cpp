// Opening and resizing a large LD body in the graphic view under a display: 500 networks of 30 elements (two
// rails, 27 contacts in series, a coil) loaded into the view's network windows; then a resize step as the
// ladder view takes it: one network's right rail a column further (the contents changed), every other right
// rail moved into that column with its wires re-routed (CLDEditOps::AlignRightRails), and the repaint. Beside it
// a bare wxScrolledWindow resized and drawing the same rails, rung lines and contacts for its visible part (the
// toolkit's floor). Goal: a resize step under 50 ms. Run under a display:
//   xvfb-run -a build/test/bin/bench_ld_view --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/dcbuffer.h>
#include <wx/scrolwin.h>
#include <wx/wx.h>

#include "Dravonix/graph/LDElements.h"
#include "Dravonix/graph/gui/GraphView.h"
#include "Dravonix/languages/LDManager.h"
#include "Dravonix/languages/LDViewRules.h"
#include "Dravonix/languages/gui/LDDoc.h"
#include "LdBenchBody.h"
#include "WxBenchMain.h"

namespace {
constexpr int kNetworks = 500;

void Pump(wxWindow* window)
{
    window->Update();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
}

struct ViewRig {
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "ld view", wxDefaultPosition, wxSize(1000, 700));
    CLDDoc doc;
    CGraphView view;
    std::unique_ptr<CPlcFBDCode> code;
    ViewRig()
    {
        view.SetDocument(&doc);
        view.Attach(frame);
        frame->Show();
        Pump(frame);
        code.reset(doc.GetLDEngine()->ParseBody(ldbench::Body(kNetworks), true));
    }
    ~ViewRig()
    {
        doc.GetEngine()->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        view.SetDocument(nullptr);
    }
};

void BM_LdViewOpen500x30(benchmark::State& state)
{
    ViewRig rig;
    if (!rig.code) {
        state.SkipWithError("body not read");
        return;
    }
    for (auto _ : state) {
        rig.view.LoadNetworks(rig.code.get());
        CLDEditOps(*rig.doc.GetLDEngine()).AlignRightRails(rig.view.GetClientSize().x, 0);
        Pump(rig.view.GetCanvas());
        state.PauseTiming();
        rig.doc.GetEngine()->DeleteAllNetworks();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LdViewOpen500x30)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LdViewResizeAlign500(benchmark::State& state)
{
    ViewRig rig;
    if (!rig.code) {
        state.SkipWithError("body not read");
        return;
    }
    rig.view.LoadNetworks(rig.code.get());
    CLDManager& engine = *rig.doc.GetLDEngine();
    CLDEditOps ops(engine);
    Pump(rig.view.GetCanvas());
    int step = 0;
    for (auto _ : state) {
        const int column = engine.GetHighestRightRailColumn() + 1;
        ops.MoveRightRail(engine.GetNetworkAt(step++ % kNetworks), column);
        const int moved = ops.AlignRightRails(rig.frame->GetClientSize().x, 0);
        if (moved != kNetworks - 1) {
            state.SkipWithError("rails not aligned");
            return;
        }
        rig.view.UpdateScrollSizes();
        rig.view.ArrangeNetworks();
        rig.view.GetCanvas()->Refresh(false);
        Pump(rig.view.GetCanvas());
    }
}
BENCHMARK(BM_LdViewResizeAlign500)->Unit(benchmark::kMillisecond);

// The floor: the same rails, rung lines and contacts drawn by a bare scrolled window after a resize.
class BareLadder : public wxScrolledWindow {
public:
    explicit BareLadder(wxWindow* parent) : wxScrolledWindow(parent)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetScrollRate(10, 10);
        SetVirtualSize(4000, kNetworks * 162);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            DoPrepareDC(dc);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            int top = 0;
            GetViewStart(nullptr, &top);
            top *= 10;
            const int height = GetClientSize().y;
            const int right = 60 + m_railColumn * 20;
            for (int n = top / 162; n < kNetworks && n * 162 < top + height; ++n) {
                const int y0 = n * 162;
                dc.SetBrush(*wxLIGHT_GREY_BRUSH);
                dc.DrawRectangle(0, y0, 60, 162);
                dc.DrawLine(70, y0, 70, y0 + 160);
                dc.DrawLine(right, y0, right, y0 + 160);
                dc.DrawLine(70, y0 + 60, right, y0 + 60);
                for (int c = 0; c < ldbench::kContacts; ++c) {
                    const int x = 60 + (3 + 6 * c) * 20;
                    dc.DrawLine(x + 10, y0 + 50, x + 10, y0 + 70);
                    dc.DrawLine(x + 30, y0 + 50, x + 30, y0 + 70);
                    dc.DrawText("in", x, y0 + 30);
                }
            }
        });
    }
    int m_railColumn = 173;
};

void BM_BareScrolledResize(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1000, 700));
    auto* bare = new BareLadder(frame);
    frame->Show();
    Pump(frame);
    int step = 0;
    for (auto _ : state) {
        bare->m_railColumn = 173 + (++step % 2);
        frame->SetSize(wxSize(1000 + step % 2, 700));
        bare->Refresh(false);
        Pump(bare);
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_BareScrolledResize)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
