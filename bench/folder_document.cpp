// Placing the objects of a user-folder project in its folder document, beside one walk of the same document.
//   PlaceByQuery  one XPath query per object, as the folder tree's load does (`FindElement` with the object's
//                 kind and name, names passed as variables), for 20 000 POUs in 200 folders.
//   PlaceByIndex  the same with the document's index (`SetIndexed`): one walk, then a look-up per object.
//   IndexByWalk   one walk of the document that indexes every element by kind and name (what a load could do
//                 instead), then the same 20 000 look-ups in the index.
// The window's part (the wxTreeCtrl filled with the same items) comes with the folder tree window.
// Goal for the whole load: 10 000 objects under 1 s.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include <pugixml.hpp>

#include "Dravonix/tree/core/FolderDoc.h"

namespace {
constexpr int kFolders = 200;

std::string Document(int objects)
{
    std::string text = "<libWorkspace><root nextID=\"" + std::to_string(objects + kFolders + 1) + "\">";
    int id = 1;
    for (int f = 0; f < kFolders; ++f) {
        text += "<folder name=\"F" + std::to_string(f) + "\" id=\"" + std::to_string(id++) + "\">";
        for (int i = f; i < objects; i += kFolders)
            text += "<Pou name=\"Pou" + std::to_string(i) + "\" id=\"" + std::to_string(id++) + "\"/>";
        text += "</folder>";
    }
    return text + "</root></libWorkspace>";
}

void PlaceByQuery(benchmark::State& state)
{
    const int objects = int(state.range(0));
    pugi::xml_document document;
    document.load_string(Document(objects).c_str());
    folders::CFolderDocument folders(document);
    folders.ReadCounter();
    for (auto _ : state) {
        int found = 0;
        for (int i = 0; i < objects; ++i)
            found += folders.FindElement(folders::ElementKind::Pou, L"Pou" + std::to_wstring(i)) ? 1 : 0;
        if (found != objects)
            state.SkipWithError("an object was not found");
    }
}

void PlaceByIndex(benchmark::State& state)
{
    const int objects = int(state.range(0));
    pugi::xml_document document;
    document.load_string(Document(objects).c_str());
    folders::CFolderDocument folders(document);
    folders.ReadCounter();
    for (auto _ : state) {
        folders.SetIndexed(true); // a fresh index each run
        int found = 0;
        for (int i = 0; i < objects; ++i)
            found += folders.FindElement(folders::ElementKind::Pou, L"Pou" + std::to_wstring(i)) ? 1 : 0;
        if (found != objects)
            state.SkipWithError("an object was not found");
    }
}

void IndexByWalk(benchmark::State& state)
{
    const int objects = int(state.range(0));
    pugi::xml_document document;
    document.load_string(Document(objects).c_str());
    for (auto _ : state) {
        std::map<std::pair<std::string, std::string>, int> index;
        std::vector<pugi::xml_node> pending{document.document_element()};
        while (!pending.empty()) {
            const pugi::xml_node node = pending.back();
            pending.pop_back();
            for (pugi::xml_node child : node.children()) {
                index.emplace(std::make_pair(std::string(child.name()), std::string(child.attribute("name").value())),
                              int(child.attribute("id").as_int()));
                pending.push_back(child);
            }
        }
        int found = 0;
        for (int i = 0; i < objects; ++i)
            found += index.count({"Pou", "Pou" + std::to_string(i)}) ? 1 : 0;
        if (found != objects)
            state.SkipWithError("an object was not found");
    }
}
} // namespace

BENCHMARK(PlaceByQuery)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(PlaceByIndex)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(IndexByWalk)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK_MAIN();
