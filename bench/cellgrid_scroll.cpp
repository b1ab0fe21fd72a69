// The table grid of the editors against a bare wxGrid over a trivial table with the same in-memory data
// (10 000 rows x 8 columns): one page down with its repaint, and a repaint of the whole grid.
// Needs a display: xvfb-run -a build/test/bin/bench_cellgrid_scroll
#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/grid.h>
#include <wx/wx.h>

#include "QeCellGrid/gui/EditGrid.h"
#include "WxBenchMain.h"

namespace {
// Puts two grids side by side in one frame and times the same two actions on each. Both draw their
// strings from the one vector in Texts(), so the data source is equal and the difference lies in
// the grid and its table. TheGrids() builds the frame on first use and shows it before any timing.
// PageDown and Repaint take a plain wxGrid pointer, which lets one loop serve both grids.
constexpr int kRows = 10000, kCols = 8;

// Stored row by row, so a cell is at row * 8 + column: row 2, column 3 is entry 19, "cell 2.3".
const std::vector<std::wstring>& Texts()
{
    static std::vector<std::wstring> texts = [] {
        std::vector<std::wstring> t;
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c)
                t.push_back(L"cell " + std::to_wstring(r) + L"." + std::to_wstring(c));
        return t;
    }();
    return texts;
}

class Data : public CEditGridDataIntf {
public:
    int GetElemS(int row, int col, std::wstring& text) override
    {
        text = Texts()[size_t(row) * kCols + size_t(col)];
        return 1;
    }
    int AllowEdit(int, int) override { return 1; }
    int GetRecordNum() override { return kRows; }
};

class BareTable : public wxGridTableBase {
public:
    int GetNumberRows() override { return kRows; }
    int GetNumberCols() override { return kCols; }
    wxString GetValue(int row, int col) override { return Texts()[size_t(row) * kCols + size_t(col)]; }
    void SetValue(int, int, const wxString&) override {}
};

// Handles the events already queued and returns without waiting for more. With no active event
// loop it does nothing.
void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
}

struct Grids {
    wxFrame* frame;
    CEditGrid ours{false};
    Data data;
    wxGrid* bare;
    Grids()
    {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 900));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        std::vector<EG_COLUMN> cols(kCols, EG_COLUMN{70, 40, 0, 0, EG_TYC_TEXT, 0, L"Column"});
        ours.SetCols(cols.data(), kCols);
        ours.AddHeader();
        ours.AddMargin(35);
        ours.Create(&data, frame);
        ours.InsertRows(kRows);
        bare = new wxGrid(frame, wxID_ANY);
        // Passing true makes the grid the owner of the table, which it deletes itself.
        bare->SetTable(new BareTable, true);
        // The label width 35 and the column width 70 below repeat the numbers given to the other
        // grid; change them in both places or the painted areas differ.
        bare->SetRowLabelSize(35);
        bare->SetDefaultCellOverflow(false); // as ours: a text stays in its cell
        for (int c = 0; c < kCols; ++c)
            bare->SetColSize(c, 70);
        sizer->Add(ours.GetWindow(), 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        // Lets the first show and layout events run now, so they do not fall into the first
        // measured iteration.
        Pump();
    }
};

Grids& TheGrids()
{
    // Held by a pointer that is not deleted, so no static destructor touches windows after main
    // has returned.
    static Grids* grids = new Grids;
    return *grids;
}

void PageDown(wxGrid* grid, benchmark::State& state)
{
    grid->GoToCell(0, 0);
    for (auto _ : state) {
        // From the last row a further page down would scroll nothing and time an empty step, so
        // the cursor goes back to the top first.
        if (grid->GetGridCursorRow() >= kRows - 1)
            grid->GoToCell(0, 0);
        grid->MovePageDown();
        // Update paints the invalidated area at once; otherwise the repaint could be put off and
        // escape the iteration that caused it.
        grid->Update();
        Pump();
    }
}

void Repaint(wxGrid* grid, benchmark::State& state)
{
    for (auto _ : state) {
        grid->ForceRefresh();
        grid->Update();
        Pump();
    }
}

void PageOurs(benchmark::State& state)
{
    PageDown(TheGrids().ours.GetWindow(), state);
}
void PageBare(benchmark::State& state)
{
    PageDown(TheGrids().bare, state);
}
void RepaintOurs(benchmark::State& state)
{
    Repaint(TheGrids().ours.GetWindow(), state);
}
void RepaintBare(benchmark::State& state)
{
    Repaint(TheGrids().bare, state);
}
BENCHMARK(PageOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(PageBare)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(RepaintBare)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
