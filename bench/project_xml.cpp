// Reading and saving an XML project file whose main source is the large project of source_rw (10 000 POUs,
// 100 000 variables), against pugixml parsing and saving the same file alone in the same run. Throughput
// is reported in bytes per second of the file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "QeBase/FileManager.h"
#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/store/PrjXmlFile.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeTranslator/PlcSource.h"
#include "LargeModule.h"

namespace {

// The text and the bytes hold the same file content, wide for the project's reader and UTF-8 for
// pugixml. The workspace keeps the source content, so that BM_SaveProjectFile can write it again.
struct Project {
    std::filesystem::path folder;
    std::wstring path;
    std::wstring text; // the file as the reader gets it
    std::string bytes;
    std::unique_ptr<CWorkspaceFileSystem> workspace;

    Project()
    {
        // The process id keeps runs side by side out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("qe-bench-project-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = qe::Utf8ToWide((folder / "large.plcprj").string());
        auto module = BuildModule();
        pugi::xml_document doc;
        CPlcSource writer(true);
        workspace = std::make_unique<CWorkspaceFileSystem>();
        workspace->Init(path);
        workspace->SetSourceContent(
            XmlGetFormattedString(writer.XMLSaveModule(*module, nullptr, doc), true, true).c_str());
        // The save must come first: the file is read back only if it succeeded, so the text is
        // what was written to disk, not what the writer was given.
        if (!CPrjXmlFile(workspace.get()).SaveProjectFile(path) || !CFileManager::ReadFullFile(path, text))
            throw std::runtime_error("the project file cannot be written");
        bytes = WideToUtf8String(text);
    }
    ~Project()
    {
        // With an error_code, remove_all reports a file system failure without throwing, which
        // from a destructor would end the process. The output of the save benchmarks goes too, as
        // it lies in this folder.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

const Project& GetProject()
{
    static Project project;
    return project;
}

void BM_ReadProject(benchmark::State& state)
{
    const Project& p = GetProject();
    for (auto _ : state) {
        // A new workspace each time, so that no read finds what the previous one left; its
        // construction is timed as well.
        CWorkspaceFileSystem wks;
        wks.Init(p.path);
        if (!CPrjXmlFile(&wks).ReadProject(p.text, nullptr, false))
            throw std::runtime_error("the project file does not read back");
    }
    // The UTF-8 size is used although the reader gets wide text, so that the rate compares
    // directly with BM_PugixmlParse.
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes.size()));
    state.counters["bytes"] = double(p.bytes.size());
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);

void BM_PugixmlParse(benchmark::State& state)
{
    const Project& p = GetProject();
    for (auto _ : state) {
        pugi::xml_document doc;
        // load_buffer parses a private copy, so the bytes stay unchanged for the next iteration;
        // the copying is part of the time.
        doc.load_buffer(p.bytes.data(), p.bytes.size());
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes.size()));
}
BENCHMARK(BM_PugixmlParse)->Unit(benchmark::kMillisecond);

void BM_SaveProjectFile(benchmark::State& state)
{
    const Project& p = GetProject();
    // A name of its own, so that the project file at p.path is not overwritten; the iterations all
    // write to this one file.
    const std::wstring out = qe::Utf8ToWide((p.folder / "saved.plcprj").string());
    for (auto _ : state)
        if (!CPrjXmlFile(p.workspace.get()).SaveProjectFile(out))
            throw std::runtime_error("the project file cannot be saved");
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes.size()));
}
BENCHMARK(BM_SaveProjectFile)->Unit(benchmark::kMillisecond);

// pugixml's own save of the same document (formatted, to a file; no sync to disk).
void BM_PugixmlSave(benchmark::State& state)
{
    const Project& p = GetProject();
    pugi::xml_document doc;
    // Parsed once, outside the timing. The default parse drops whitespace between elements, so the
    // save writes the indentation anew.
    doc.load_buffer(p.bytes.data(), p.bytes.size());
    const std::string out = (p.folder / "pugi.plcprj").string();
    for (auto _ : state)
        if (!doc.save_file(out.c_str(), "\t"))
            throw std::runtime_error("pugixml cannot save");
    state.SetBytesProcessed(int64_t(state.iterations() * p.bytes.size()));
}
BENCHMARK(BM_PugixmlSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
