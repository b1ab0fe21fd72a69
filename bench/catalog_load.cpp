// The device catalogue at start-up: Load over 2 000 generated device templates plus the two device queries
// of the IDE and the designer, through the catalogue server as they call it, beside pugixml parsing the same
// files alone (the floor: the catalogue cannot read them faster than that).
#include <fstream>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "QeBase/QeInvoke.h"
#include "os/ClassRegistry.h"
#include "os/Utf8.h"

#include <pugixml.hpp>

namespace {
// Generates a folder of small XML templates once, then times two readers of it. One parses each
// file with pugixml, the other asks the catalogue object to load the folder and answer two
// queries. Catalog() creates the files on its first call and returns the same path afterwards, so
// both benchmarks read identical data, and main removes the folder after the run.
constexpr int kTemplates = 2000;

std::filesystem::path Catalog()
{
    // The initializer of a local static runs once, which keeps later calls down to returning the
    // path.
    static std::filesystem::path folder = [] {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qe-bench-XXXXXX").string();
        std::filesystem::path root(::mkdtemp(tmpl.data()));
        for (int i = 0; i < kTemplates; ++i) {
            // Integer division puts 100 files in each of 20 folders: device 1234 lands in
            // Vendor12.
            auto dir = root / ("Vendor" + std::to_string(i / 100));
            std::filesystem::create_directories(dir);
            std::string n = std::to_string(i);
            // Every fourth device gets an HMIdef and the others a targetdef, which makes 500 and
            // 1500 files. Device 1234 leaves remainder 2 and so is a targetdef.
            bool hmi = i % 4 == 0;
            std::ofstream(dir / ("Device" + n + ".pct"))
                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<devicetemplate>\n\t<deviceinfo deviceid=\"DEV_" << n
                << "\" name=\"Device " << n << "\" version=\"1.0\" caption=\"Device " << n << "\">\n\t\t<"
                << (hmi ? "HMIdef" : "targetdef") << " visible=\"yes\">\n\t\t\t<target>Targets\\D" << n
                << ".tgt</target>\n\t\t\t<image>Targets\\D" << n << ".imgx</image>\n\t\t\t<resources class=\"C" << i % 7
                << "\">Targets\\D" << n
                << ".pcn</resources>\n\t\t\t<files><file>Targets\\io.xml</file><file>%APPLPATH%\\x.lib</file></files>\n"
                   "\t\t\t<libraries><library>Targets\\D.plclib</library></libraries>\n\t\t</"
                << (hmi ? "HMIdef" : "targetdef")
                << ">\n\t\t<simulation><simtarget>Targets\\sim.tgsx</simtarget></simulation>\n"
                   "\t\t<description>Generated device for the benchmark</description>\n\t</deviceinfo>\n"
                   "</devicetemplate>\n";
        }
        return root;
    }();
    return folder;
}

void PugixmlParseAlone(benchmark::State& state)
{
    std::vector<std::filesystem::path> files;
    // The paths are gathered before the loop, so walking the directories is not counted in the
    // parse time.
    for (const auto& e : std::filesystem::recursive_directory_iterator(Catalog()))
        if (e.is_regular_file())
            files.push_back(e.path());
    for (auto _ : state) {
        for (const auto& file : files) {
            pugi::xml_document document;
            benchmark::DoNotOptimize(document.load_file(file.c_str()));
        }
    }
}
BENCHMARK(PugixmlParseAlone)->Unit(benchmark::kMillisecond);

void CatalogLoadAndQueries(benchmark::State& state)
{
    qe::RefPtr<qe::IDispatch> catalog = qe::ClassRegistry::Process().CreateObject(L"QeCatalogHost4.CatalogInterface");
    if (!catalog) {
        state.SkipWithError("the catalogue server cannot be created");
        return;
    }
    // Calling Catalog() here also makes sure the files exist before timing starts, even when a
    // filter leaves this benchmark to run alone.
    std::wstring folder = qe::WideFromUtf8(Catalog().string());
    for (auto _ : state) {
        qe::Variant loaded, plc, hmi;
        QeInvoke(catalog.Get(), qe::DISPATCH_METHOD, L"Load", &loaded, 1, folder);
        // Read as XPath, the two expressions split the devices by child element: 1500 have a
        // targetdef, the other 500 an HMIdef. Load is repeated in each iteration, so the figure
        // covers loading and both queries together.
        QeInvoke(catalog.Get(), qe::DISPATCH_METHOD, L"Query", &plc, 1, L"//deviceinfo[targetdef]");
        QeInvoke(catalog.Get(), qe::DISPATCH_METHOD, L"Query", &hmi, 1, L"//deviceinfo[HMIdef]");
        benchmark::DoNotOptimize(plc);
    }
}
BENCHMARK(CatalogLoadAndQueries)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove_all(Catalog());
    return 0;
}
