// Live values in the FBD view under a display: 56 networks of the FBD benchmark body (1 008 variable boxes) whose
// boxes are registered with a watch that answers at once; one refresh notification (WM_APP_WATCHREFRESH) with 100
// values changed, drawn; beside it a bare wxMemoryDC drawing the same 100 texts (the toolkit's floor). Also the
// re-registration of the visible networks after a page scroll (the networks scrolled out removed, those scrolled
// in added). Goals: a refresh under 16 ms, a re-registration under 50 ms. Run under a display:
//   xvfb-run -a build/test/bin/bench_fbd_live
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <unordered_map>

#include <wx/dcmemory.h>
#include <wx/wx.h>

#include "Dravonix/graph/GraphBlock.h"
#include "Dravonix/graph/GraphLiveValues.h"
#include "Dravonix/graph/GraphManager.h"
#include "Dravonix/languages/gui/FBDDoc.h"
#include "Dravonix/languages/gui/FBDView.h"
#include "QeTranslator/graph/fbd/PlcFBDCode.h"
#include "FbdBenchBody.h"
#include "WxBenchMain.h"

namespace {
constexpr int kNetworks = 56;
constexpr int kChanged = 100;

// A watch that keeps its items in memory: owners found through a map, values set by the benchmark.
class MemoryWatch : public CGraphWatchIntf {
public:
    std::vector<void*> owners;
    std::vector<std::wstring> texts;
    std::unordered_map<void*, int> index;
    bool AddItem(const std::wstring&, const std::wstring&, void* owner, bool) override
    {
        index[owner] = static_cast<int>(owners.size());
        owners.push_back(owner);
        texts.push_back(L"0");
        return true;
    }
    int FindItem(void* owner) const override
    {
        auto it = index.find(owner);
        return it == index.end() ? -1 : it->second;
    }
    void RemoveItem(int at) override
    {
        // Swapped with the last item (order does not matter to the view).
        index.erase(owners[static_cast<std::size_t>(at)]);
        if (static_cast<std::size_t>(at) + 1 != owners.size()) {
            owners[static_cast<std::size_t>(at)] = owners.back();
            texts[static_cast<std::size_t>(at)] = texts.back();
            index[owners[static_cast<std::size_t>(at)]] = at;
        }
        owners.pop_back();
        texts.pop_back();
    }
    int GetItemCount() const override { return static_cast<int>(owners.size()); }
    bool IsMine(int) const override { return true; }
    void* GetOwner(int at) const override { return owners[static_cast<std::size_t>(at)]; }
    std::wstring GetVarText(int at) override { return texts[static_cast<std::size_t>(at)]; }
    void Pause() override {}
    void Resume() override {}
    void Forget() override
    {
        owners.clear();
        texts.clear();
        index.clear();
    }
};

MemoryWatch* g_watch = nullptr;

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
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "fbd live", wxDefaultPosition, wxSize(1000, 700));
    CFBDDoc doc;
    CFBDView view;
    std::unique_ptr<CPlcFBDCode> code = Body();
    ViewRig()
    {
        CGraphView::s_watchFactory = [](CGraphView&) {
            auto watch = std::make_unique<MemoryWatch>();
            g_watch = watch.get();
            return std::unique_ptr<CGraphWatchIntf>(std::move(watch));
        };
        // An open, compiled project.
        CGraphView::s_projectFactory = [] { return std::unique_ptr<CGraphLiveProject>(std::make_unique<CGraphLiveProjectState>()); };
        view.SetDocument(&doc);
        view.Attach(frame);
        frame->Show();
        view.LoadNetworks(code.get());
        Pump(frame);
    }
    ~ViewRig()
    {
        CGraphView::s_watchFactory = nullptr;
        CGraphView::s_projectFactory = nullptr;
        doc.GetEngine()->DeleteAllNetworks();
        frame->Destroy();
        wxTheApp->ProcessIdle();
        view.SetDocument(nullptr);
    }
};

void BM_FbdLiveRefresh1000Boxes100Changed(benchmark::State& state)
{
    ViewRig rig;
    // Every network's boxes registered (as if all were in view).
    CGraphManager* engine = rig.doc.GetEngine();
    // The view's refresh runs while it is live: switched on without the frame's checks (the fake watch).
    rig.view.SwitchLiveValues(true, false);
    for (CNetworkWnd* network : engine->GetNetworkList())
        rig.view.WatchNetwork(network);
    state.counters["items"] = g_watch->GetItemCount();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kChanged; ++i)
            g_watch->texts[static_cast<std::size_t>((i * 10) % g_watch->GetItemCount())] = std::to_wstring(round * 1000 + i);
        rig.view.OnWatchRefresh();
        Pump(rig.view.GetCanvas());
    }
}
BENCHMARK(BM_FbdLiveRefresh1000Boxes100Changed)->Unit(benchmark::kMillisecond);

void BM_FbdLiveReRegisterAfterPageScroll(benchmark::State& state)
{
    ViewRig rig;
    rig.view.SwitchLiveValues(true, false);
    int steps = 0;
    for (auto _ : state) {
        if (++steps % 40 == 0)
            rig.view.GetCanvas()->ScrollTo(0, 0);
        CGraphCanvas* canvas = rig.view.GetCanvas();
        canvas->ScrollTo(0, canvas->GetScrollY() + canvas->GetClientSize().y);
        rig.view.ArrangeNetworks();
        rig.view.UpdateVisibleNetworks();
    }
    state.counters["items"] = g_watch->GetItemCount();
}
BENCHMARK(BM_FbdLiveReRegisterAfterPageScroll)->Unit(benchmark::kMillisecond);

// The floor: the same 100 value texts drawn on a bare memory DC.
void BM_BareMemoryDcTexts(benchmark::State& state)
{
    wxBitmap bitmap(1000, 700);
    wxMemoryDC dc(bitmap);
    dc.SetFont(*wxNORMAL_FONT);
    int round = 0;
    for (auto _ : state) {
        ++round;
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        for (int i = 0; i < kChanged; ++i)
            dc.DrawText(wxString::Format("%d", round * 1000 + i), 10 + (i % 10) * 90, 10 + (i / 10) * 60);
    }
}
BENCHMARK(BM_BareMemoryDcTexts)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
