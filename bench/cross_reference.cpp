// The cross-reference pane against a bare wxListCtrl in the same run: a symbol with 20 000 references.
//   ShowOurs  ShowReferences of the symbol (the references queried, rows made and sorted, the list filled and
//             painted); between runs another symbol is shown so that each run rebuilds.
//   ShowBare  the same 20 000 rows of three texts inserted into a report wxListCtrl and painted.
// Goal: ours within 2x of the bare list and under 0.5 s.
// Needs a display: xvfb-run -a build/test/bin/bench_cross_reference
#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/wx.h>

#include "Dravonix/tree/gui/CrossRefView.h"
#include "QeTranslator/PlcCodes.h"
#include "WxBenchMain.h"

namespace {
constexpr int kReferences = 20000;

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
}

// A cross reference of two symbols: BIG with 20 000 references spread over 200 POUs, SMALL with one.
class BenchSource : public ICrossRefSource {
public:
    BenchSource()
    {
        for (int i = 0; i < kReferences; ++i) {
            REF_TO_VIEW r;
            r.objectName = L"Pou" + std::to_wstring((i * 7919) % 200);
            r.operation = i % 3 == 0 ? L"WR" : L"RD";
            r.number = (i * 31) % 997;
            r.locationText = L"Row: " + std::to_wstring(r.number);
            r.objectType = PLCOBJ_PROGRAM;
            r.position = r.objectName + L"#" + std::to_wstring(r.number);
            big.push_back(r);
        }
    }
    void GetAllSymbolsName(std::map<std::wstring, bool>& names) override { names = {{L"BIG", true}, {L"SMALL", true}}; }
    void GetAllContextFromName(const std::wstring&, std::map<std::wstring, bool>& contexts) override
    {
        contexts = {{L"$$CrossReferenceGlobal", true}};
    }
    void GetAllReferencesFromName(std::list<REF_TO_VIEW>& out, const std::wstring& name, const std::wstring&) override
    {
        if (name == L"BIG")
            out = big;
        else
            out = {big.front()};
    }
    bool GoToPLCLink(const std::wstring&) override { return true; }
    bool IsCaseSensitive() override { return true; }
    std::list<REF_TO_VIEW> big;
};

struct Panes {
    wxFrame* frame;
    CCrossRefView* ours;
    wxListCtrl* bare;
    BenchSource source;
    Panes()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 800));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        ours = new CCrossRefView(frame);
        ours->SetSource(&source);
        ours->FillSymbolList(false);
        bare = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        for (const char* header : {"Location", "Access", "Reference"})
            bare->AppendColumn(header, wxLIST_FORMAT_LEFT, 100);
        sizer->Add(ours, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        Pump();
    }
};

Panes& Get()
{
    static Panes* panes = new Panes;
    return *panes;
}

void ShowOurs(benchmark::State& state)
{
    Panes& p = Get();
    for (auto _ : state) {
        state.PauseTiming();
        p.ours->ShowReferences(L"SMALL", L"");
        Pump();
        state.ResumeTiming();
        p.ours->ShowReferences(L"BIG", L"");
        p.ours->List()->Update();
        Pump();
    }
    state.counters["rows"] = double(p.ours->List()->GetItemCount());
}

void ShowBare(benchmark::State& state)
{
    Panes& p = Get();
    for (auto _ : state) {
        state.PauseTiming();
        p.bare->DeleteAllItems();
        Pump();
        state.ResumeTiming();
        long row = 0;
        for (const REF_TO_VIEW& r : p.source.big) {
            const long item = p.bare->InsertItem(row++, r.objectName);
            p.bare->SetItem(item, 1, r.operation);
            p.bare->SetItem(item, 2, r.locationText);
        }
        p.bare->Update();
        Pump();
    }
    state.counters["rows"] = double(p.bare->GetItemCount());
}

BENCHMARK(ShowOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(ShowBare)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] { Get().frame->Destroy(); });
}
