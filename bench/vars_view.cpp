// The variables view over a global variable group of 20 000 variables: opening it (the view built over the
// data and its first paint) beside a bare CEditGrid over the same rows' texts, and switching to the
// declaration text tab and back (the text rebuilt from the variables and painted) beside a bare notebook that
// switches to a wxTextCtrl given the same text. Goals: open under 300 ms, each switch under 500 ms.
// Needs a display: xvfb-run -a build/test/bin/bench_vars_view
#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/wx.h>

#include <memory>
#include <string>
#include <vector>

#include "Dravonix/decl/core/PLCVarsDocument.h"
#include "Dravonix/decl/gui/PLCVarsView.h"
#include "QeCellGrid/gui/EditGrid.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcVar.h"
#include "WxBenchMain.h"

namespace {
constexpr int kVariables = 20000;

// Handles events until none is pending. With no active event loop it returns at once and nothing
// is dispatched.
void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
}

struct Fixture {
    CPlcVarGroup group{L"Plant"};
    CPLCVarsDocument doc{nullptr, nullptr};
    std::vector<std::vector<std::wstring>> texts; // the cells the view shows, for the bare grid
    std::wstring declaration;
    wxFrame* frame = nullptr;
    // The order matters: the group is filled before the document loads it, and the cell texts and
    // the declaration are then read from that document. The bare grid and the bare text control so
    // show the texts the document gives, and reading them costs no measured time.
    Fixture()
    {
        for (int i = 0; i < kVariables; ++i) {
            auto* var = new CPlcVar(L"Var" + std::to_wstring(i), i % 3 == 0 ? L"DINT" : L"INT");
            var->SetDescription(L"variable " + std::to_wstring(i));
            group.AddVar(var);
        }
        doc.LoadFromGroup(&group, false);
        const int cols = int(doc.GetColumns().size());
        texts.resize(size_t(kVariables));
        for (int row = 0; row < kVariables; ++row)
            for (int col = 0; col < cols; ++col) {
                std::wstring text;
                doc.GetElemS(row, col, text);
                texts[size_t(row)].push_back(text);
            }
        doc.RegenerateDeclarationText(declaration);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1000, 700));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        frame->Show();
        Pump();
    }
};

// The fixture is built at the first call, which each benchmark makes before its timed loop. It is
// never deleted, so no destructor of it runs at exit, after the toolkit may have shut down.
Fixture& TheFixture()
{
    static Fixture* fixture = new Fixture;
    return *fixture;
}

// Answers from texts made beforehand, so the bare grid pays for a string copy and not for
// formatting a variable. There is no range check: row must be below kVariables and col below the
// document's column count. The fixture is held by reference and must outlive this object.
class BareData : public CEditGridDataIntf {
public:
    explicit BareData(const Fixture& f) : m_f(f) {}
    int GetElemS(int row, int col, std::wstring& text) override
    {
        text = m_f.texts[size_t(row)][size_t(col)];
        return 1;
    }
    int AllowEdit(int, int) override { return 1; }
    int GetRecordNum() override { return kVariables; }

private:
    const Fixture& m_f;
};

// Layout gives the window its size, Update paints it without waiting for the loop, and Pump
// handles what that left queued. A caller that times this call so measures up to the first paint.
// The window shares the frame's sizer with any other still there, so callers destroy theirs before
// the next is shown.
void Show(wxWindow* window)
{
    wxFrame* frame = TheFixture().frame;
    frame->GetSizer()->Add(window, 1, wxEXPAND);
    frame->Layout();
    window->Update();
    Pump();
}

void OpenOurs(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        auto* view = new CPLCVarsView(f.frame, &f.doc, nullptr);
        Show(view);
        // Taking the view down is left out of the time, but must be finished before the next pass,
        // or two views would share the frame and each would paint a smaller area.
        state.PauseTiming();
        view->Destroy();
        Pump();
        state.ResumeTiming();
    }
}

void OpenBare(benchmark::State& state)
{
    Fixture& f = TheFixture();
    BareData data(f);
    // The columns are those of the document, so both grids lay out the same cells and each column
    // index is valid in the prepared texts.
    const std::vector<EG_COLUMN> columns = f.doc.GetColumns();
    for (auto _ : state) {
        auto* panel = new wxPanel(f.frame);
        panel->SetSizer(new wxBoxSizer(wxVERTICAL));
        auto grid = std::make_unique<CEditGrid>(false);
        grid->SetCols(columns.data(), int(columns.size()));
        grid->AddHeader();
        grid->AddMargin(35);
        grid->Create(&data, panel);
        grid->InsertRows(kVariables);
        panel->GetSizer()->Add(grid->GetWindow(), 1, wxEXPAND);
        Show(panel);
        state.PauseTiming();
        // The grid object goes first, while the panel its window was created in still exists.
        grid.reset();
        panel->Destroy();
        Pump();
        state.ResumeTiming();
    }
}

void SwitchOurs(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // The hook is a static member and outlives this view, so it is set before the view is built
    // and cleared again at the end.
    CPLCVarsView::s_textTabHook = [] { return true; };
    auto* view = new CPLCVarsView(f.frame, &f.doc, nullptr);
    Show(view);
    // One pass is two switches, to the text and back, so the time reported covers both: 600 ms
    // would mean 300 ms a switch on average.
    for (auto _ : state) {
        view->SelectTab(VARSTAB_TEXT);
        view->Update();
        Pump();
        view->SelectTab(VARSTAB_GRID);
        view->Update();
        Pump();
    }
    view->Destroy();
    Pump();
    CPLCVarsView::s_textTabHook = nullptr;
}

void SwitchBare(benchmark::State& state)
{
    Fixture& f = TheFixture();
    auto* tabs = new wxNotebook(f.frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNB_RIGHT);
    // The first page is an empty panel, so switching back costs the notebook's own work and no
    // grid's paint.
    auto* grid = new wxPanel(tabs);
    auto* text = new wxTextCtrl(tabs, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
    tabs->AddPage(grid, "");
    tabs->AddPage(text, "");
    Show(tabs);
    for (auto _ : state) {
        // The text is set anew in every pass because the view's switch rebuilds its text too.
        // ChangeValue and ChangeSelection, unlike SetValue and SetSelection, send no change
        // events, so no handler's work enters the time.
        text->ChangeValue(f.declaration);
        tabs->ChangeSelection(1);
        tabs->Update();
        Pump();
        tabs->ChangeSelection(0);
        tabs->Update();
        Pump();
    }
    tabs->Destroy();
    Pump();
}

BENCHMARK(OpenOurs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(OpenBare)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SwitchOurs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(SwitchBare)->Unit(benchmark::kMillisecond)->Iterations(5);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
