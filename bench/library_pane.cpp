// Filling the "Operators and blocks" pane under a display: 20 000 target variables (in 20 groups) and 2 000
// target blocks (functions and function blocks) with the operators tab, as ReloadLibraryPane does it (tabs
// rebuilt, rows made, sorted and inserted); beside it a bare wxListCtrl in list style filled with the same
// 22 000 names in the same run (the toolkit's floor). Goal: within twice the bare list. Run under a display:
//   xvfb-run -a build/test/bin/bench_library_pane --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <string>

#include <wx/listctrl.h>
#include <wx/wx.h>

#include "Dravonix/tree/gui/LibraryPane.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcObjList.h"
#include "QeTranslator/PlcOperator.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "WxBenchMain.h"

namespace {
constexpr int kVariables = 20000, kBlocks = 2000;

struct Lists {
    CPlcObjList operators{false, L"operators"};
    CPlcObjList variables{false, L"variables"};
    CPlcObjList functions{false, L"functions"};
    CPlcObjList blocks{false, L"blocks"};
    Lists()
    {
        for (const wchar_t* name : {L"AND", L"OR", L"XOR", L"ADD", L"SUB", L"MUL", L"DIV", L"GT", L"LT", L"EQ"})
            operators.AddTail(new CPlcOperator(name, 0));
        for (int i = 0; i < kVariables; ++i) {
            auto* v = new CPlcVar(L"tv" + std::to_wstring(i), L"INT");
            v->SetGroupName(L"Group" + std::to_wstring(i % 20));
            variables.AddTail(v);
        }
        for (int i = 0; i < kBlocks; ++i) {
            if (i % 2)
                functions.AddTail(new CPlcFunction(L"tf" + std::to_wstring(i)));
            else
                blocks.AddTail(new CPlcFunctionBlock(L"tb" + std::to_wstring(i)));
        }
    }
};

void Pump(wxWindow* window)
{
    // A bounded number of events: a list in list style under Xvfb keeps re-laying out its scroll bar.
    window->Update();
    for (int i = 0; i < 200 && wxTheApp->Pending(); ++i)
        wxTheApp->Dispatch();
}

void BM_ReloadLibraryPane(benchmark::State& state)
{
    Lists lists;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "library", wxDefaultPosition, wxSize(1000, 300));
    auto* pane = new CLibraryBar(frame, "Operator and standard blocks");
    pane->ShowList();
    frame->Show();
    Pump(frame);
    LibraryContents contents;
    contents.operators = {&lists.operators};
    contents.targetVariables = &lists.variables;
    contents.targetBlocks = {&lists.functions, &lists.blocks};
    contents.hasFunctionsOrBlocks = true;
    contents.targetId = L"ARM";
    for (auto _ : state) {
        pane->Reload(contents);
        Pump(frame);
    }
    if (pane->Tabs()->GetPageCount() != 3 ||
        pane->Tabs()->ViewOfKind(libpane::kTabTargetVars)->GetItemCount() != kVariables)
        state.SkipWithError("the tabs are not filled");
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_ReloadLibraryPane)->Unit(benchmark::kMillisecond);

// The floor: a bare list filled with the same names.
void BM_BareListFill(benchmark::State& state)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxDefaultPosition, wxSize(1000, 300));
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_LIST | wxLC_SINGLE_SEL);
    frame->Show();
    Pump(frame);
    for (auto _ : state) {
        list->Freeze();
        list->DeleteAllItems();
        long row = 0;
        for (int i = 0; i < 10; ++i)
            list->InsertItem(row++, wxString::Format("op%d", i));
        for (int i = 0; i < kVariables; ++i)
            list->InsertItem(row++, "tv" + std::to_wstring(i));
        for (int i = 0; i < kBlocks; ++i)
            list->InsertItem(row++, "tb" + std::to_wstring(i));
        list->Thaw();
        Pump(frame);
    }
    frame->Destroy();
    wxTheApp->ProcessIdle();
}
BENCHMARK(BM_BareListFill)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
