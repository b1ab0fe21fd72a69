// The HMI designer's project tree filled from a page project of 1 000 pages and 20 000 globals in 50 groups (by
// thirds variables, constants and retains): the model alone (FillTree: nodes, placement, one sort per parent), the
// tree window (the model's fill and its wxTreeCtrl built from it), beside a bare wxTreeCtrl given the same labels in
// the same shape, one AppendItem a node. Aim: the window's fill under 1 s, as the IDE's project tree.
// Needs a display: ninja bench_skevora_tree, then xvfb-run -a build/test/bin/bench_skevora_tree
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

#include <wx/frame.h>
#include <wx/treectrl.h>

#include "GeneratedPageProject.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcCodes.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/shell/core/PrjObjTree.h"
#include "SkevoraStudio/shell/gui/PrjObjWnd.h"
#include "WxBenchMain.h"
#include "os/Environment.h"
#include "os/Utf8.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr int kPages = 1000;
constexpr int kGlobals = 20000;
constexpr int kGroups = 50;

// The example's project made new in a temporary folder and opened, then enlarged in memory.
struct LargeProject {
    // The process id in the name gives runs going on at the same time a folder each.
    fs::path folder = fs::temp_directory_path() / ("qe-bench-tree-" + std::to_string(::getpid()));
    // Null when the project could not be made or opened; the benchmarks test it before use and
    // skip with an error.
    std::unique_ptr<CPageManager> manager;

    LargeProject()
    {
        const CNewPrjData data = pageproject::ExampleRecord(folder, L"large");
        std::wstring pajx;
        {
            // The maker lives only in this block, so it is destroyed before a second manager opens
            // the project it wrote. A non-empty answer from CreateNewProject ends the constructor
            // with manager still null.
            CPageManager maker(qe::GetCurrentFolder(), nullptr, nullptr, L"");
            maker.SetCmdLineCompFlag(true);
            if (!maker.CreateNewProject(data, pajx).empty())
                return;
        }
        manager = std::make_unique<CPageManager>(qe::GetCurrentFolder(), nullptr, nullptr, L"");
        manager->SetCmdLineCompFlag(true);
        // The order counts: the wait for the background operation runs only after a successful
        // Open, and IsOpen is asked only once that wait has succeeded.
        if (manager->Open(pajx) != PGMERR_DONE || !manager->WaitBckOperationEnd() || !manager->IsOpen()) {
            manager.reset();
            return;
        }
        for (int i = 0; i < kPages; ++i) {
            auto* page = new CPageCodeWnd;
            page->m_name = L"Page" + std::to_wstring(i);
            // Pages 9, 19, 29 and so on get window mode 1, 100 of the 1000. The 20 pages with a
            // message id (49, 99 ... 999) are all among them, since those numbers end in 9 too.
            page->m_windowMode = i % 10 == 9 ? 1 : 0;
            page->m_messageId = i % 50 == 49 ? i : 0;
            manager->GetObjList()->AddTail(page);
        }
        for (int i = 0; i < kGlobals; ++i) {
            // Names run downwards from g20000 to g1, so the variables are not created in ascending
            // order of name.
            CPlcVar* variable = manager->GetProcManager().CreateGlobalVar(L"g" + std::to_wstring(kGlobals - i),
                                                                          i % 2 ? TYVAR_INT : TYVAR_REAL);
            if (!variable)
                continue;
            // Attribute and group go by different remainders: 3 and 50 share no factor, so each
            // group of about 400 variables mixes all three attributes. Variable 50 falls in Group0
            // as a retain (50 % 3 is 2), variable 0 in Group0 with no attribute.
            variable->SetAttribute(i % 3 == 0 ? ATTVAR_NONE : i % 3 == 1 ? ATTVAR_CONSTANT : ATTVAR_RETAIN);
            variable->SetGroupName(L"Group" + std::to_wstring(i % kGroups));
        }
    }
    ~LargeProject()
    {
        // Members are destroyed only after this body, so the manager is released by hand before
        // its project's folder is deleted.
        manager.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

LargeProject& Project()
{
    // Built on the first call and shared by all benchmarks; each makes that call before its loop,
    // so the building is not timed.
    static LargeProject project;
    return project;
}

void ModelFill(benchmark::State& state)
{
    if (!Project().manager) {
        state.SkipWithError("the page project could not be made");
        return;
    }
    skevora::CPrjObjTree tree;
    tree.SetPageManager(Project().manager.get());
    for (auto _ : state) {
        tree.FillTree();
        benchmark::DoNotOptimize(tree.Count());
    }
    state.counters["nodes"] = static_cast<double>(tree.Count());
}

void WindowFill(benchmark::State& state)
{
    if (!Project().manager) {
        state.SkipWithError("the page project could not be made");
        return;
    }
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tree", wxPoint(0, 0), wxSize(360, 800));
    auto* pane = new skevora::CPrjObjWnd(frame, nullptr);
    pane->Model().SetPageManager(Project().manager.get());
    frame->Show();
    WxSettle();
    for (auto _ : state) {
        // Manual time covers the refill and one turn of the event loop, leaving out the making of
        // the window.
        const auto start = Clock::now();
        pane->Refill();
        WxLoopTurn();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["items"] = static_cast<double>(pane->Tree()->GetCount());
    // Destroy only queues a frame for deletion, so the loop has to run afterwards; the item count
    // is read before, while the pane still exists.
    frame->Destroy();
    WxSettle();
}

void BareTreeCtrl(benchmark::State& state)
{
    if (!Project().manager) {
        state.SkipWithError("the page project could not be made");
        return;
    }
    skevora::CPrjObjTree model;
    model.SetPageManager(Project().manager.get());
    // Filled once outside the timing, so that the loop measures the control alone.
    model.FillTree();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bare", wxPoint(0, 0), wxSize(360, 800));
    auto* tree = new wxTreeCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_DEFAULT_STYLE | wxTR_HIDE_ROOT);
    frame->Show();
    WxSettle();
    for (auto _ : state) {
        const auto start = Clock::now();
        tree->Freeze();
        tree->DeleteAllItems();
        const wxTreeItemId hidden = tree->AddRoot("");
        // A std::function because the lambda calls itself, which it could not do through an auto
        // variable.
        std::function<void(const wxTreeItemId&, skevora::TreeItem)> add = [&](const wxTreeItemId& at,
                                                                              skevora::TreeItem item) {
            const skevora::TreeNode* node = model.Node(item);
            const wxTreeItemId id = tree->AppendItem(at, wxString(node->label));
            for (skevora::TreeItem child : node->children)
                add(id, child);
            // Expanded after its children are appended, as an item without children has nothing to
            // open.
            if (node->expanded && !node->children.empty())
                tree->Expand(id);
        };
        add(hidden, model.Root());
        // Thawed before the loop turn, so that painting held back by Freeze can fall within the
        // measured time.
        tree->Thaw();
        WxLoopTurn();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    state.counters["items"] = static_cast<double>(tree->GetCount());
    frame->Destroy();
    WxSettle();
}

// One iteration a repetition: the function is entered anew each time, so each fill meets a newly
// made tree and none is a refill.
BENCHMARK(ModelFill)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(WindowFill)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BareTreeCtrl)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Releases the manager ahead of the static project's destructor, whose own reset then finds it
    // null; the folder stays until that destructor runs.
    return RunWxBenchmarks(argc, argv, [] { Project().manager.reset(); });
}
