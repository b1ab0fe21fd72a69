// The page editor on a page of 500 controls (static texts, edit boxes, rectangles): an insert by click with its
// commit and undo snapshot, and an undo with the page window's reload, beside the page's own SerializeXML (the
// floor: a snapshot is one such writing); a selection change binding the four property grids beside a bare
// wxListCtrl filled with the same rows. Goals: the insert within 3x the writing, the undo within 5x, the
// selection within 2x the list. Run under a display:
//   xvfb-run -a build/test/bin/bench_page_editor --benchmark_repetitions=1
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include <wx/listctrl.h>
#include <wx/wx.h>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlHelpers.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "../testsupport/QeHmiTest/QuietPropGridView.h"
#include "QeInspector/PropertiesGrid.h"
#include "QeScreenHub/PageManager.h"
#include "QeScreenWidgets/PageWndCore.h"
#include "SkevoraStudio/shell/core/DocumentPaths.h"
#include "SkevoraStudio/shell/core/PageBuilderDoc.h"
#include "SkevoraStudio/shell/core/PageBuilderViewCore.h"
#include "SkevoraStudio/shell/core/PropertiesPaneCore.h"
#include "WxBenchMain.h"
#include "os/Environment.h"

namespace {
using namespace skevora;

constexpr int kControls = 500;

struct NoWindow : qe::MessageTarget {
    bool Post(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
    qe::LRESULT Send(qe::UINT, qe::WPARAM, qe::LPARAM) override { return 0; }
    bool SendNotify(qe::UINT, qe::WPARAM, qe::LPARAM) override { return true; }
};

class Host : public CPageDocHost, public CPageViewHost {
public:
    CPageManager* manager = nullptr;
    NoWindow main;
    CDocumentPaths paths;
    CPageBuilderViewCore* view = nullptr;
    CPageManager* GetPageManager() override { return manager; }
    qe::MessageTarget* GetMainWindow() override { return &main; }
    int MessageBox(const std::wstring&, unsigned) override { return 1; }
    std::vector<CPageBuilderDoc*> GetPageDocuments() override { return {}; }
    void CloseDocument(CPageBuilderDoc&) override {}
    void* ResolvePagePath(const std::wstring& path) override { return paths.Resolve(path, 0); }
    IPageValueDialogs* GetValueDialogs() override { return nullptr; }
    void UpdateAllViews(CPageBuilderDoc&, int hint, CPageCodeObj* object) override
    {
        if (view)
            view->OnUpdate(hint, object);
    }
    void UpdateScrollSizes() override {}
    void FocusView() override {}
};

// The page manager with one page of 500 controls, its document and view.
struct Rig {
    Rig() : manager(qe::GetCurrentFolder(), nullptr, nullptr, L"")
    {
        host.manager = &manager;
        page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
        page->m_name = L"Big";
        page->m_width = 320, page->m_height = 240;
        manager.GetObjList()->AddTail(page);
        for (int i = 0; i < kControls; ++i) {
            const PAGEObjType kind = i % 3 == 0 ? PAGEOBJ_STRING : (i % 3 == 1 ? PAGEOBJ_EDIT : PAGEOBJ_RECT);
            CPageCodeObj* control = CPageCode::CreatePageObj(kind);
            control->m_name = L"C" + std::to_wstring(i);
            control->m_x = 4 + 30 * (i % 10);
            control->m_y = 4 + 4 * (i / 10);
            control->m_width = 20, control->m_height = 4;
            control->m_zOrder = i + 1;
            control->m_owner = page;
            page->GetListForKind(kind)->AddTail(control);
        }
        document = std::make_unique<CPageBuilderDoc>(host);
        document->OnOpenDocument(host.paths.MakeDocumentPath(L"/bench/", page, 0));
        view = std::make_unique<CPageBuilderViewCore>(*document, core, host, nullptr);
        host.view = view.get();
        view->InitialUpdate();
    }
    ~Rig() { host.view = nullptr; }

    CPageManager manager;
    Host host;
    CPageCodeWnd* page = nullptr;
    CPageWndCore core{false};
    std::unique_ptr<CPageBuilderDoc> document;
    std::unique_ptr<CPageBuilderViewCore> view;
};

std::unique_ptr<Rig> g_rig;
Rig& TheRig()
{
    if (!g_rig)
        g_rig = std::make_unique<Rig>();
    return *g_rig;
}

void Insert(Rig& rig)
{
    rig.view->StartInsert(128);
    rig.view->OnObjClick(1, 150, 200, nullptr);
}

// The floor: the working page's own SerializeXML into a new document.
void BM_SerializePage(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state) {
        CXmlDocument doc;
        pugi::xml_node page = qe::xml::AppendElement(qe::xml::AppendElement(doc, L"PRJ_RESOURCES"), L"PAGE");
        rig.document->GetWorkingObject()->SerializeXML(doc, page, nullptr);
        benchmark::DoNotOptimize(page);
    }
    state.counters["controls"] = double(rig.core.GetObjList().size());
}

// A rectangle inserted by a click: the page object, its model, the commit and the undo snapshot.
void BM_InsertWithSnapshot(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state) {
        Insert(rig);
        state.PauseTiming();
        rig.document->Undo();
        state.ResumeTiming();
    }
    state.counters["controls"] = double(rig.core.GetObjList().size());
    state.counters["snapshot_chars"] = double(rig.document->History().GetSnapshot(0).size());
}
BENCHMARK(BM_InsertWithSnapshot)->Unit(benchmark::kMillisecond)->Iterations(30);

// One undo step: the page rebuilt from its snapshot and the page window reloaded with 500 objects.
void BM_UndoWithReload(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state) {
        state.PauseTiming();
        Insert(rig);
        state.ResumeTiming();
        rig.document->Undo();
    }
}
BENCHMARK(BM_UndoWithReload)->Unit(benchmark::kMillisecond)->Iterations(30);
// After the editor's runs, so that no first-use cost falls on the floor.
BENCHMARK(BM_SerializePage)->Unit(benchmark::kMillisecond)->Iterations(30);

using QuietGridView = hmitest::QuietPropGridView;

// Two objects selected in turn: the four grids bound to each.
void BM_SelectionFillsFourGrids(benchmark::State& state)
{
    Rig& rig = TheRig();
    QuietGridView views[4];
    std::vector<std::unique_ptr<CPropertiesGrid>> grids;
    CPropertiesPaneCore pane;
    for (int i = 0; i < 4; ++i) {
        grids.push_back(std::make_unique<CPropertiesGrid>(views[i]));
        pane.SetGrid(i, grids.back().get());
    }
    auto it = rig.core.GetObjList().begin();
    CPageObj* objects[2] = {*it, *std::next(it)};
    int turn = 0;
    for (auto _ : state)
        pane.ShowObject(objects[turn++ % 2]);
    state.counters["rows"] = grids[3]->GetItemCount();
}
BENCHMARK(BM_SelectionFillsFourGrids)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The toolkit's floor: a report list emptied and filled with the same rows (name and value) the grids show.
void BM_BareListCtrlRows(benchmark::State& state)
{
    Rig& rig = TheRig();
    CPageObj* object = *rig.core.GetObjList().begin();
    std::vector<std::pair<wxString, wxString>> rows;
    for (int group : {1, 2, 3, 0})
        for (int i = 0; i < object->GetPropertiesNum(group); ++i)
            rows.emplace_back(object->GetTranslatedPropertyName(group, i), object->GetPropertyValue(group, i));
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(400, 600));
    auto* list = new wxListCtrl(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT);
    list->AppendColumn("Name");
    list->AppendColumn("Value");
    frame->Show();
    WxSettle();
    for (auto _ : state) {
        list->DeleteAllItems();
        long row = 0;
        for (const auto& [name, value] : rows) {
            list->InsertItem(row, name);
            list->SetItem(row++, 1, value);
        }
    }
    state.counters["rows"] = double(rows.size());
    frame->Destroy();
    WxSettle();
}
BENCHMARK(BM_BareListCtrlRows)->Unit(benchmark::kMicrosecond)->Iterations(200);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] { g_rig.reset(); });
}
