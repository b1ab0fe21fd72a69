// The SFC view's 50 ms check of nested code (CSFCDoc::PropagateCodeModified) with 20 nested code documents
// open, none modified (the whole walk), beside a bare loop asking the same 20 documents IsModified. Goal: under
// 1 ms. Run: xvfb-run -a build/test/bin/bench_sfc_code_modified
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/docview.h>

#include "WxBenchMain.h"
#include "Dravonix/languages/gui/SFCDoc.h"
#include "Dravonix/languages/gui/SFCDocManager.h"
#include "Dravonix/shell/core/ObjectDocPaths.h"
#include "QeTranslator/PlcProgram.h"

namespace {
// Opens twenty code documents under one chart document and times two ways of asking them for
// changes. The document and view classes are stubs that read no file and draw nothing, and the
// chart stub supplies paths without a workspace. Both benchmarks share one setup, created by
// whichever runs first and deleted by the cleanup in main.
class BenchCodeDoc : public CPOUDocument {
public:
    bool OnOpenDocument(const wxString& path) override
    {
        SetFilename(path, true);
        return true;
    }

private:
    wxDECLARE_DYNAMIC_CLASS(BenchCodeDoc);
};
// The document template creates documents and views from their class information, which needs this
// macro pair and a default constructor.
wxIMPLEMENT_DYNAMIC_CLASS(BenchCodeDoc, CPOUDocument);

class BenchCodeView : public wxView {
public:
    bool OnCreate(wxDocument*, long) override { return true; }
    void OnDraw(wxDC*) override {}

private:
    wxDECLARE_DYNAMIC_CLASS(BenchCodeView);
};
wxIMPLEMENT_DYNAMIC_CLASS(BenchCodeView, wxView);

class BenchChart : public CSFCDoc {
public:
    // Must be set before the first code document is opened, since CodePath uses it without a
    // check.
    CObjectDocPaths* paths = nullptr;

protected:
    std::wstring CodePath(CPlcObject* code) const override { return paths->Path(L"/bench/", code); }
    CWorkspaceObjIntf* ProjectTree() const override { return nullptr; }
    void SendFrameMessage(unsigned, std::uintptr_t, std::intptr_t) override {}
};

struct Setup {
    wxDocManager manager{0, false};
    CObjectDocPaths paths;
    std::vector<std::unique_ptr<CPlcProgram>> codes;
    BenchChart* chart = new BenchChart;
    std::vector<wxDocument*> docs;
    Setup()
    {
        chart->paths = &paths;
        auto made = std::make_unique<CSFCDocTemplate>(&manager, 230, "STCode", "$$ST$$", CLASSINFO(BenchCodeDoc),
                                                      CLASSINFO(BenchCodeView));
        // Has to come before the move below, which leaves made empty.
        made->SetOwner(chart);
        chart->CodeDocuments().AddDocTemplate(std::move(made));
        for (int i = 0; i < 20; ++i) {
            codes.push_back(std::make_unique<CPlcProgram>(L"Act" + std::to_wstring(i), TYSRC_ST));
            docs.push_back(chart->OpenCodeDocument(codes.back().get(), 0));
        }
    }
    // The body runs before the members are destroyed, so the chart goes while manager, paths and
    // codes still exist.
    ~Setup() { delete chart; }
};
Setup* g_setup = nullptr;

void BM_PropagateCodeModified(benchmark::State& state)
{
    // The library may call the function several times to settle the iteration count; the check
    // keeps one setup for all calls.
    if (!g_setup)
        g_setup = new Setup;
    for (auto _ : state)
        benchmark::DoNotOptimize(g_setup->chart->PropagateCodeModified());
    state.counters["documents"] = g_setup->chart->CodeDocuments().GetOpenDocumentCount();
}
BENCHMARK(BM_PropagateCodeModified)->Unit(benchmark::kMicrosecond);

void BM_BareIsModifiedLoop(benchmark::State& state)
{
    if (!g_setup)
        g_setup = new Setup;
    for (auto _ : state) {
        bool any = false;
        // The |= does not stop at the first true, so every document is asked.
        for (wxDocument* doc : g_setup->docs)
            any |= doc->IsModified();
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_BareIsModifiedLoop)->Unit(benchmark::kMicrosecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] {
        // Deleting null does nothing, so this also holds when no benchmark ran.
        delete g_setup;
        g_setup = nullptr;
    });
}
