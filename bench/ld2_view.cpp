// What the user feels in the LD2 view under a display: undo in a 300-network body (the previous snapshot read,
// every network laid out and every network window built again, then painted), and one drag hover step over a
// network of 300 contacts (the drop target found and highlighted); beside them a bare wxScrolledWindow that paints
// the same rectangles (three contacts and a coil per network) for its visible part, the toolkit's floor.
// Goals: undo under 1 s, a hover step under 2 ms. Run under a display:
//   xvfb-run -a build/test/bin/bench_ld2_view --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include <wx/dcbuffer.h>
#include <wx/scrolwin.h>
#include <wx/wx.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/languages/LD2GraphObjects.h"
#include "Dravonix/languages/gui/LD2Doc.h"
#include "Dravonix/languages/gui/LD2View.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTranslator/PlcProgram.h"
#include "WxBenchMain.h"

namespace {
void Pump(wxWindow* window)
{
    window->Update();
    while (wxTheApp->Pending())
        wxTheApp->Dispatch();
}

// Networks of three series contacts driving a coil; or one network of `contacts` contacts in series.
std::wstring Body(int networks, int contacts)
{
    std::wstring text = L"<LD2>\n";
    int id = 1;
    for (int n = 0; n < networks; ++n) {
        text += L"<network order=\"N:" + std::to_wstring(n + 1) +
                L"\" width=\"0\" height=\"0\" error=\"false\" label=\"\">\n<assignment><input><series id=\"" +
                std::to_wstring(id++) + L"\">";
        for (int c = 0; c < contacts; ++c)
            text += L"<contact id=\"" + std::to_wstring(id++) + L"\" name=\"x" + std::to_wstring(c) + L"\"/>";
        text += L"</series></input><outputs><coil id=\"" + std::to_wstring(id++) + L"\" name=\"q" +
                std::to_wstring(n) + L"\"/></outputs></assignment>\n</network>\n";
    }
    return text + L"</LD2>\n";
}

class BenchDoc : public CLD2Doc {
public:
    CObjectDocPaths* paths = nullptr;
    CPlcProgram* varsPou = nullptr;

protected:
    CPlcObject* ObjectOfPath(const std::wstring& path) const override { return paths->Resolve(path); }
    CPlcProgram* VarsPou() const override { return varsPou; }
    bool TakeVarsWorkingCopy() override { return true; }
    bool StoreVarsWorkingCopy() override { return true; }
    bool IsProjectReadOnly() const override { return false; }
    std::wstring ProjectExt() const override { return L".prj"; }
    void SendFrameMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

struct ViewRig {
    CObjectDocPaths paths;
    CPlcProgram pou{L"Main", TYSRC_LD2};
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "ld2 view", wxDefaultPosition, wxSize(1000, 700));
    BenchDoc* doc = new BenchDoc;
    CLD2View* view = new CLD2View;
    ViewRig(int networks, int contacts)
    {
        pou.SetSourceText(Body(networks, contacts));
        doc->paths = &paths;
        doc->varsPou = &pou;
        view->SetDocument(doc);
        view->Attach(frame);
        frame->Show();
        doc->OnOpenDocument(paths.Path(L"/work/p/", &pou));
        Pump(frame);
    }
    ~ViewRig()
    {
        doc->GetEngine()->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        delete view;
        // The document stays (as the view tests leave it): its engine still names the deleted view.
    }
    CLD2Manager* Engine() const { return doc->GetLD2Engine(); }
};

void BM_Ld2UndoIn300Networks(benchmark::State& state)
{
    ViewRig rig(int(state.range(0)), 3);
    if (rig.Engine()->GetNetworkCount() != state.range(0)) {
        state.SkipWithError("the body was not built");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        CNetworkWnd* window = rig.Engine()->GetNetworkAt(0);
        rig.doc->InsertSeriesContact(window, nullptr, 1, L"extra");
        state.ResumeTiming();
        if (!rig.view->Undo(true)) {
            state.SkipWithError("undo refused");
            break;
        }
        Pump(rig.view->GetCanvas());
    }
}
BENCHMARK(BM_Ld2UndoIn300Networks)->Arg(300)->Unit(benchmark::kMillisecond);

void BM_Ld2DragHoverStep(benchmark::State& state)
{
    ViewRig rig(1, int(state.range(0)));
    CLD2Manager* engine = rig.Engine();
    CNetworkWnd* network = engine->GetNetworkAt(0);
    std::vector<CGraphBlock*> contacts;
    for (CGraphBlock* block : *engine->GetBlockList(network))
        if (block->GetType() == FBDOBJ_CONTACT)
            contacts.push_back(block);
    if (contacts.size() != std::size_t(state.range(0))) {
        state.SkipWithError("the network was not built");
        return;
    }
    engine->AddToSelection(contacts.front());
    std::size_t i = 1;
    int accepted = 0;
    for (auto _ : state) {
        // The pointer over the next contact along the rung (the last ones: the hit test's longest walk).
        const qe::CRect rect = contacts[contacts.size() - 1 - (i++ % (contacts.size() - 1))]->GetRectInNetwork();
        accepted += rig.view->HitTestDropTarget(network, {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    state.counters["accepted"] = accepted == int(state.iterations()) ? 1 : 0;
}
BENCHMARK(BM_Ld2DragHoverStep)->Arg(300)->Unit(benchmark::kMicrosecond);

// The floor: the same networks as rectangles (three contacts and a coil each) painted by a bare scrolled window,
// the whole visible part repainted once.
class BareLadder : public wxScrolledWindow {
public:
    BareLadder(wxWindow* parent, int networks) : wxScrolledWindow(parent), m_networks(networks)
    {
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        SetScrollRate(10, 10);
        SetVirtualSize(1000, networks * kPitch);
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxAutoBufferedPaintDC dc(this);
            DoPrepareDC(dc);
            dc.SetBackground(*wxWHITE_BRUSH);
            dc.Clear();
            int top = 0;
            GetViewStart(nullptr, &top);
            top *= 10;
            const int height = GetClientSize().y;
            for (int n = std::max(0, top / kPitch - 1); n < m_networks && n * kPitch < top + height; ++n) {
                const int y = n * kPitch + 20;
                dc.DrawLine(40, y, 600, y);
                for (int c = 0; c < 4; ++c) {
                    dc.DrawRectangle(80 + c * 120, y - 8, 20, 16);
                    dc.DrawText(wxString::Format("x%d", c), 80 + c * 120, y - 24);
                }
            }
        });
    }
    static constexpr int kPitch = 60;

private:
    int m_networks;
};

void BM_BareLadderRepaint(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1000, 700));
    auto* bare = new BareLadder(frame, int(state.range(0)));
    frame->Show();
    Pump(frame);
    for (auto _ : state) {
        bare->Refresh();
        Pump(bare);
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_BareLadderRepaint)->Arg(300)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
