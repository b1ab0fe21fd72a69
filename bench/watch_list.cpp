// The watch list against a bare wxListCtrl in the same run (1 000 watched rows, 50 on screen):
//   Refresh*   one refresh of the values: ours copies the values of the items on screen into their rows and
//              repaints them (counter "reads": items read per refresh); the bare list sets 50 cell texts.
//   AddArray*  a 1 000-element array added and opened: ours resolves and inserts the parent and its 1 000
//              rows and paints; the bare list inserts 1 000 rows of five texts.
// Needs a display: xvfb-run -a build/test/bin/bench_watch_list
#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/wx.h>

#include "Dravonix/debugwin/core/tests/ScriptedWatch.h"
#include "Dravonix/debugwin/gui/SuperGridCtrl.h"
#include "Dravonix/debugwin/gui/WatchListView.h"
#include "WxBenchMain.h"

namespace {
constexpr int kElements = 1000;
constexpr int kOnScreen = 50;

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
}

class CountingItems : public CScriptedItems {
public:
    long reads = 0;
    std::wstring GetVarText(int index, double* value) override
    {
        ++reads;
        return CScriptedItems::GetVarText(index, value);
    }
};

struct Lists {
    wxFrame* frame;
    CWatchListView* ours;
    CountingItems* items;
    wxListCtrl* bare;
    int rowHeight = 20;
    Lists()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1240, 1000));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        ours = new CWatchListView(frame, wxID_ANY);
        auto scripted = std::make_unique<CountingItems>();
        items = scripted.get();
        items->AddArray(L"big", {kElements});
        ours->UseItems(std::move(scripted), [] { return true; });
        bare = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
        for (const char* header : {"Symbol", "Value", "Type", "Location", "Description"})
            bare->AppendColumn(header, wxLIST_FORMAT_LEFT, 110);
        sizer->Add(ours, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        Pump();
        rowHeight = ours->Grid().Look().rowHeight;
        // 50 rows on screen in both.
        frame->SetClientSize(1240, kOnScreen * rowHeight + 30);
        frame->Layout();
        Pump();
        AddOurs();
        AddBare();
    }
    void AddOurs()
    {
        ours->RemoveAllItems();
        ours->AddWatch(L"big", L"");
        CSuperGridCtrl& grid = ours->Grid();
        grid.Toggle(grid.GetNodeAt(0));
        ours->UpdateVisibleItems();
        grid.RowsWindow()->Update();
        Pump();
    }
    void AddBare()
    {
        bare->DeleteAllItems();
        for (int i = 0; i < kElements; ++i) {
            const long row = bare->InsertItem(i, wxString::Format("[%d]", i));
            bare->SetItem(row, 1, "...");
            bare->SetItem(row, 2, "INT");
            bare->SetItem(row, 3, "global");
            bare->SetItem(row, 4, "");
        }
        bare->Update();
        Pump();
    }
};

Lists& TheLists()
{
    static Lists* lists = new Lists;
    return *lists;
}

void RefreshOurs(benchmark::State& state)
{
    Lists& lists = TheLists();
    lists.ours->Grid().SetTopRow(400);
    lists.ours->UpdateVisibleItems();
    Pump();
    double value = 0;
    long reads = 0, refreshes = 0;
    for (auto _ : state) {
        value += 1;
        for (ScriptedItem& item : lists.items->items)
            item.value = value;
        const long before = lists.items->reads;
        lists.ours->OnMessage(watchmsg::WM_APP_WATCHREFRESH, 1, 0);
        lists.ours->Grid().RowsWindow()->Update();
        Pump();
        reads += lists.items->reads - before;
        ++refreshes;
    }
    state.counters["reads"] = double(reads) / double(std::max(1L, refreshes));
}

void RefreshBare(benchmark::State& state)
{
    Lists& lists = TheLists();
    lists.bare->EnsureVisible(449);
    const long top = lists.bare->GetTopItem();
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (long row = top; row < top + kOnScreen; ++row)
            lists.bare->SetItem(row, 1, wxString::Format("%d", value));
        lists.bare->Update();
        Pump();
    }
}

void AddArrayOurs(benchmark::State& state)
{
    for (auto _ : state)
        TheLists().AddOurs();
}

void AddArrayBare(benchmark::State& state)
{
    for (auto _ : state)
        TheLists().AddBare();
}

BENCHMARK(RefreshOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(RefreshBare)->Unit(benchmark::kMillisecond);
BENCHMARK(AddArrayOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(AddArrayBare)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
