// Readers that once took quadratic time on many records: an image description with many function records,
// INI files with many keys and with many sections. Each runs at a size and at ten times that size; reading
// stays linear when the second row takes about ten times the first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "QeEmitter/ImgFile.h"
#include "os/Profile.h"
#include "os/Utf8.h"

namespace {

// An image description with n function records, written once per size into the temporary folder.
std::wstring ImgxWithFunctions(int n)
{
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("bench_functions_" + std::to_string(n) + "_" + std::to_string(::getpid()) + ".imgx");
    CImgFile image;
    std::vector<_PLCIEC_FCNREC> functions(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        std::snprintf(functions[std::size_t(i)].name, sizeof functions[0].name, "Function_%d", i);
        functions[std::size_t(i)].address = 0x1000u + 16u * unsigned(i);
    }
    image.SetFunctionRecs(functions);
    image.CreateFile(qe::WideFromPath(path));
    return qe::WideFromPath(path);
}

void BM_ImgxFunctionRecords(benchmark::State& state)
{
    const std::wstring path = ImgxWithFunctions(int(state.range(0)));
    for (auto _ : state) {
        CImgFile image;
        if (!image.LoadFile(path))
            state.SkipWithError("the description does not load");
        benchmark::DoNotOptimize(image.GetFunctionRecs().size());
    }
    std::filesystem::remove(qe::PathFromWide(path));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ImgxFunctionRecords)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// n keys in one section, or n sections of one key each.
std::string IniText(int n, bool sections)
{
    std::string text;
    if (!sections)
        text = "[Settings]\n";
    for (int i = 0; i < n; ++i) {
        if (sections)
            text += "[Section" + std::to_string(i) + "]\n";
        text += "Key" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    }
    return text;
}

void BM_IniKeys(benchmark::State& state)
{
    const std::string text = IniText(int(state.range(0)), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(qe::IniFile::Parse(text).Sections().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniKeys)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

void BM_IniSections(benchmark::State& state)
{
    const std::string text = IniText(int(state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(qe::IniFile::Parse(text).Sections().size());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniSections)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
