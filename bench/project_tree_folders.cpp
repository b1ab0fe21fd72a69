// Filling the user-folder project tree: a module of N POUs (programs, function blocks, functions) placed by its
// folder document in 200 folders, N = 10 000 and 20 000, in the same run:
//   FolderModelLoad   the folder tree's model alone (the folders, then each object placed, as a load does);
//   FolderWindowFill  the same with its window (the wxTreeCtrl of the project pane, images included);
//   DomWalkIndex      one walk of the folder document indexing every element by kind and name, then one look-up
//                     per object: the least a load can cost without a tree;
//   BareTreeCtrlFill  a bare wxTreeCtrl filled with the model's texts in the same shape (the toolkit's own cost).
// Goal: 10 000 objects under 1 s. Needs a display:
//   ninja bench_project_tree_folders && xvfb-run -a build/test/bin/bench_project_tree_folders
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <pugixml.hpp>
#include <wx/frame.h>
#include <wx/treectrl.h>

#include "Dravonix/tree/core/CustWorkspaceObj.h"
#include "Dravonix/tree/core/TreeEvents.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "WxBenchMain.h"

namespace {
// With N = 10 000 each folder gets 50 objects and with 20 000 it gets 100, so the two sizes differ
// in folder length, not in folder count.
constexpr int kFolders = 200;

// The document is kept as text, not as a parsed DOM, so that each benchmark parses a copy of its
// own.
struct Project {
    std::unique_ptr<CPlcModule> module;
    std::string document;
};

// Builds the project for a given N on the first call and returns the same one afterwards; a set
// module pointer marks an entry as built. References stay valid when another N is added, since
// std::map does not move its elements. The benchmarks call it ahead of their loops, so building is
// not timed.
const Project& ProjectOf(int objects)
{
    static std::map<int, Project> made;
    Project& project = made[objects];
    if (project.module)
        return project;
    project.module = std::make_unique<CPlcModule>(L"MAIN");
    for (int i = 0; i < objects; ++i) {
        const std::wstring name = L"Pou" + std::to_wstring(i);
        // Language alternates by parity and kind cycles by three, so the combinations repeat every
        // six objects: 0 is an IL program, 1 an ST function block, 2 an IL function, 3 an ST
        // program.
        const int language = i % 2 ? TYSRC_ST : TYSRC_IL;
        CPlcObject* pou = i % 3 == 0   ? static_cast<CPlcObject*>(new CPlcProgram(name, language))
                          : i % 3 == 1 ? static_cast<CPlcObject*>(new CPlcFunctionBlock(name, language))
                                       : static_cast<CPlcObject*>(new CPlcFunction(name, language));
        project.module->AddObject(pou);
    }
    std::string& text = project.document;
    // The ids run from 1 to objects + kFolders, one per folder and object, so nextID is the first
    // free one: 10 201 for 10 000 objects.
    text = "<libWorkspace><root nextID=\"" + std::to_string(objects + kFolders + 1) + "\">";
    int id = 1;
    for (int f = 0; f < kFolders; ++f) {
        text += "<folder name=\"F" + std::to_string(f) + "\" id=\"" + std::to_string(id++) + "\">";
        // Stepping by kFolders from f takes each object exactly once: for N = 10 000, F0 gets
        // Pou0, Pou200 and so on to Pou9800. F0 has id 1 and its objects 2 to 51, so F1 gets id
        // 52.
        for (int i = f; i < objects; i += kFolders)
            text += "<Pou name=\"Pou" + std::to_string(i) + "\" id=\"" + std::to_string(id++) + "\"/>";
        text += "</folder>";
    }
    text += "</root></libWorkspace>";
    return project;
}

class NoFrame : public IWorkspaceFrame {
public:
    void OpenObjectDocument(CPlcObject*) override {}
    void SendFrameMessage(unsigned, const std::wstring&, const std::wstring&, CPlcObject*) override {}
    void PostCommand(int) override {}
    bool AutoQueryReference() const override { return false; }
    bool AutoPropView() const override { return false; }
    // Answers at once, so that a message cannot hold up an unattended run.
    int MessageBox(const std::wstring&, unsigned) override { return 1; }
    void AddVarXml(qe::DataObject&, CPlcVar&) override {}
};

// The context carries bare pointers into the project, which ProjectOf keeps until the process
// ends.
tree::TreeEventContext Context(const Project& project)
{
    tree::TreeEventContext context;
    context.module = project.module.get();
    context.projectName = L"large";
    context.globals = &project.module->GetGlobalVars();
    return context;
}

void BM_FolderModelLoad(benchmark::State& state)
{
    const Project& project = ProjectOf(int(state.range(0)));
    NoFrame frame;
    CModuleQueries queries({project.module.get()});
    for (auto _ : state) {
        state.PauseTiming();
        // Parsing is left out of the timing. The document is declared before the tree and so
        // outlives it, since the tree is handed its address.
        pugi::xml_document document;
        document.load_string(project.document.c_str());
        auto tree = std::make_unique<CCustWorkspaceObj>(frame, queries);
        tree->SetFolderDocument(&document);
        state.ResumeTiming();
        tree::RebuildTree(*tree, Context(project));
        state.counters["items"] = static_cast<double>(tree->Items().Count());
        state.PauseTiming();
        tree.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FolderModelLoad)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FolderWindowFill(benchmark::State& state)
{
    const Project& project = ProjectOf(int(state.range(0)));
    auto* top = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(300, 600));
    // The window is a child of the frame, so top->Destroy() takes it down too.
    auto* window = new CWorkspaceObj(top, nullptr);
    top->Show();
    for (auto _ : state) {
        state.PauseTiming();
        pugi::xml_document document;
        document.load_string(project.document.c_str());
        state.ResumeTiming();
        window->FillWith(project.module.get(), L"large", &document);
        state.counters["items"] = static_cast<double>(window->GetCount());
        state.PauseTiming();
        // One window serves all iterations; clearing it here keeps that work out of the timing and
        // comes before the document goes out of scope.
        window->ClearTree();
        state.ResumeTiming();
    }
    top->Destroy();
}
BENCHMARK(BM_FolderWindowFill)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DomWalkIndex(benchmark::State& state)
{
    const int objects = int(state.range(0));
    const Project& project = ProjectOf(objects);
    pugi::xml_document document;
    document.load_string(project.document.c_str());
    for (auto _ : state) {
        std::unordered_map<std::string, pugi::xml_node> index;
        // The start element itself is not indexed, only what lies beneath it, so for 10 000
        // objects the index holds 10 201 entries: the root element, 200 folders and the objects.
        std::vector<pugi::xml_node> pending{document.document_element()};
        while (!pending.empty()) {
            // Copied before the pop, since a reference to back() would dangle; a node is only a
            // small handle into the document.
            const pugi::xml_node node = pending.back();
            pending.pop_back();
            for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
                // The element name leads the key, as in "folder/F3" or "Pou/Pou17", so equal names
                // of different kinds stay apart.
                index.emplace(std::string(child.name()) + '/' + child.attribute("name").value(), child);
                pending.push_back(child);
            }
        }
        int found = 0;
        // Building each key is timed along with its look-up.
        for (int i = 0; i < objects; ++i)
            found += index.count("Pou/Pou" + std::to_string(i)) ? 1 : 0;
        if (found != objects)
            state.SkipWithError("an object was not found");
        state.counters["items"] = static_cast<double>(index.size());
    }
}
BENCHMARK(BM_DomWalkIndex)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The model's texts in the model's shape, appended to a bare wxTreeCtrl without images or records.
void BM_BareTreeCtrlFill(benchmark::State& state)
{
    const Project& project = ProjectOf(int(state.range(0)));
    NoFrame frame;
    CModuleQueries queries({project.module.get()});
    pugi::xml_document document;
    document.load_string(project.document.c_str());
    CCustWorkspaceObj shape(frame, queries);
    shape.SetFolderDocument(&document);
    // The model is filled once, untimed; its items supply the texts and the shape to each
    // iteration, so it must outlive the loop.
    tree::RebuildTree(shape, Context(project));
    auto* top = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(300, 600));
    auto* bare = new wxTreeCtrl(top, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT);
    top->Show();
    const CTreeItems& items = shape.Items();
    for (auto _ : state) {
        bare->Freeze();
        std::vector<std::pair<TreeItem, wxTreeItemId>> pending{{items.Root(), bare->AddRoot(items.Text(items.Root()))}};
        while (!pending.empty()) {
            const auto [item, id] = pending.back();
            pending.pop_back();
            // Siblings are appended in the model's order while their parent is handled. The stack
            // only decides which parent comes next, the last one first, so the finished tree keeps
            // the model's order.
            for (TreeItem child : items.Children(item))
                pending.emplace_back(child, bare->AppendItem(id, items.Text(child)));
        }
        bare->Expand(bare->GetRootItem());
        bare->Thaw();
        state.counters["items"] = static_cast<double>(bare->GetCount());
        state.PauseTiming();
        // AddRoot needs a control without a root, so the items must go before the next iteration.
        bare->DeleteAllItems();
        state.ResumeTiming();
    }
    top->Destroy();
}
BENCHMARK(BM_BareTreeCtrlFill)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    // Turns off wxWidgets' assert reports, whose dialog would stop an unattended run.
    wxSetAssertHandler(nullptr);
    return RunWxBenchmarks(argc, argv);
}
