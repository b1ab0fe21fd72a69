// Start-up of the IDE: wall time from starting dravonix to its first idle event (with DRAVONIX_FIRST_IDLE_EXIT=1 it
// prints "first idle" then and closes), its stored layout restored and the start page shown, against a bare wxFrame
// program (this executable with --bare-frame), 20 runs each, the rows' runs interleaved in a random order
// (InterleavedArguments, FirstIdle.h); the medians are the figures. Aim: dravonix within 1.6x of the bare frame.
// DravonixWithoutDesigner starts the same program from a private program folder (links to the build's files and its
// start page, dravonix itself hard linked so that the folder is its program folder) whose extension list is empty: the
// HMI designer's plug-in is not loaded. DravonixWithoutStartPage starts it with /NOWELCOMESCREEN: the start page's
// share. dravonix opens the display without the toolkit's OpenGL (none of its windows uses it); BareFrameWithoutGl
// gives the bare frame started so, the toolkit's start without that part. Needs a display: ninja bench_ide_start (it
// builds the program and its plug-ins), then
//   xvfb-run -a build/test/bin/bench_ide_start
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>
#include <wx/wx.h>

#include "FirstIdle.h"

namespace {
std::filesystem::path g_bin;
std::filesystem::path g_config;
std::filesystem::path g_withoutDesigner; // the private program folder

std::string Ide(const std::filesystem::path& folder, const std::string& arguments = "")
{
    // A start that stops at a message box ends after two minutes without its line: an error, not a hang.
    return "XDG_CONFIG_HOME=" + g_config.string() + " DRAVONIX_FIRST_IDLE_EXIT=1 NO_AT_BRIDGE=1 timeout 120 " +
           (folder / "dravonix").string() + arguments + " 2>/dev/null";
}

void Dravonix(benchmark::State& state)
{
    RunFirstIdle(state, Ide(g_bin));
}

void DravonixWithoutDesigner(benchmark::State& state)
{
    RunFirstIdle(state, Ide(g_withoutDesigner));
}

// The start page's share: the same start told to show none.
void DravonixWithoutStartPage(benchmark::State& state)
{
    RunFirstIdle(state, Ide(g_bin, " /NOWELCOMESCREEN"));
}

// The build's program folder again, with an empty extension list.
std::filesystem::path MakeFolderWithoutDesigner(const std::filesystem::path& root)
{
    namespace fs = std::filesystem;
    const fs::path folder = root / "bin";
    fs::create_directories(folder);
    // dravonix is hard linked (the same file system) or copied: the program folder is the one it is started from.
    for (const fs::directory_entry& entry : fs::directory_iterator(g_bin)) {
        const fs::path name = entry.path().filename();
        if (name == "QeShellExtensions.lst")
            continue;
        std::error_code ec;
        if (name == "dravonix") {
            fs::create_hard_link(entry.path(), folder / name, ec);
            if (ec)
                fs::copy_file(entry.path(), folder / name, ec);
        } else {
            fs::create_symlink(entry.path(), folder / name, ec);
        }
    }
    // The installation's start page beside the program folder: without it the program starts without its start
    // page, and the comparison would count the page's opening as the designer's.
    std::error_code ec;
    fs::create_symlink(g_bin.parent_path() / "Welcome.pct", root / "Welcome.pct", ec);
    std::FILE* list = std::fopen((folder / "QeShellExtensions.lst").c_str(), "w");
    if (list)
        std::fclose(list);
    return folder;
}

void BareFrame(benchmark::State& state)
{
    RunFirstIdle(state, "NO_AT_BRIDGE=1 " + (g_bin / "bench_ide_start").string() + " --bare-frame 2>/dev/null");
}

// The bare frame told, as dravonix tells the toolkit, to leave OpenGL while it opens the display: what is left of the
// toolkit's own start.
void BareFrameWithoutGl(benchmark::State& state)
{
    RunFirstIdle(state,
                 "GDK_GL=disable NO_AT_BRIDGE=1 " + (g_bin / "bench_ide_start").string() + " --bare-frame 2>/dev/null");
}

BENCHMARK(Dravonix)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(DravonixWithoutDesigner)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(DravonixWithoutStartPage)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BareFrame)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
BENCHMARK(BareFrameWithoutGl)->UseManualTime()->Iterations(1)->Repetitions(20)->ReportAggregatesOnly(true)->Unit(
    benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "--bare-frame")
        return RunBareFrame(argv, wxSize(1200, 820));
    g_bin = std::filesystem::canonical("/proc/self/exe").parent_path();
    // Everything the bench writes lies in one temporary folder, never in the build tree: the configuration folder,
    // and the private installation (installation/bin) for the start without the designer, as deep below the folder
    // as the build's installation is below the source tree, so that the catalogue ("..\\..\\Catalog" of the
    // installation) is reached through the folder's link to the source tree's.
    std::string tmpl = (std::filesystem::temp_directory_path() / "qe-bench-ide-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) {
        std::fprintf(stderr, "no temporary folder\n");
        return 2;
    }
    const std::filesystem::path scratch = tmpl;
    g_config = scratch / "config";
    std::filesystem::create_directories(g_config);
    std::error_code ec;
    std::filesystem::create_symlink(std::filesystem::weakly_canonical(g_bin.parent_path() / ".." / ".." / "Catalog"),
                                    scratch / "Catalog", ec);
    const std::filesystem::path privateRoot = scratch / "build" / "installation";
    g_withoutDesigner = MakeFolderWithoutDesigner(privateRoot);
    // One start first: its layout is stored, so that the measured starts restore it.
    TimeToFirstIdle(Ide(g_bin) + " >/dev/null");
    std::vector<char*> arguments = InterleavedArguments(argc, argv);
    int count = static_cast<int>(arguments.size()) - 1;
    benchmark::Initialize(&count, arguments.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(scratch);
    return 0;
}
