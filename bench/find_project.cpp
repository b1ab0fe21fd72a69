// Find in project over a generated project of 10 000 ST POUs (about 20 MB of body text): one whole-word
// search through the engine (CFindManager::FindInPrj, every POU's body, declarations and name), beside one
// std::regex_search pass with the same expression over the concatenated bodies, and `grep -c -w -E` over the
// same text written to a file. A last run searches one body of 1 MB (the regular-expression engine of the
// standard library recurses; a whole-word search recurses only over the word, so the body's size does not
// reach the stack).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

#include "QeBase/Utils.h"
#include "QeProjectCore/find/FindManager.h"
#include "QeProjectCore/find/FindManagerUtils.h"
#include "QeProjectCore/symbols/PrjSymbols.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace {

constexpr int Pous = 10000;
const std::wstring kPattern = L"motorCnt";

// About 2 KB of ST per POU; every tenth uses the searched name twice.
std::wstring Body(int p)
{
    std::wstring body;
    for (int line = 0; line < 40; ++line)
        body += L"speed" + std::to_wstring(line) + L" := speed" + std::to_wstring(line) +
                L" + Scale(x := gSpeed, k := 3); (* step *)\n";
    if (p % 10 == 0)
        body += L"motorCnt := motorCnt + 1;\n";
    return body;
}

struct Project {
    std::unique_ptr<CPlcModule> module = std::make_unique<CPlcModule>(L"MAIN");
    std::string allBodies;
    std::filesystem::path file;
    Project()
    {
        for (int p = 0; p < Pous; ++p) {
            auto* pou = new CPlcProgram(L"Pou" + std::to_wstring(p), TYSRC_ST);
            pou->SetSourceText(Body(p));
            for (int v = 0; v < 5; ++v)
                pou->AddVariable(new CPlcVar(L"speed" + std::to_wstring(v), L"INT"), PLCVARLIST_LOCAL);
            allBodies += utils::ToStdString(pou->GetSourceText());
            module->AddObject(pou);
        }
        file = std::filesystem::temp_directory_path() / "bench_find_project.txt";
        std::ofstream(file, std::ios::binary) << allBodies;
    }
    ~Project() { std::filesystem::remove(file); }
};

Project& TheProject()
{
    static Project project;
    return project;
}

void BM_FindInPrjWholeWord(benchmark::State& state)
{
    Project& project = TheProject();
    CPrjSymbols symbols(project.module.get());
    CFindManager engine(&symbols, nullptr);
    int found = 0;
    for (auto _ : state)
        found = engine.FindInPrj(kPattern, true, true, prj::Programs, SYMLOC_ANY, nullptr, L"bench");
    state.counters["finds"] = double(found);
    state.counters["MB"] = double(project.allBodies.size()) / 1e6;
}
BENCHMARK(BM_FindInPrjWholeWord)->Unit(benchmark::kMillisecond);

void BM_RegexSearchConcatenated(benchmark::State& state)
{
    Project& project = TheProject();
    const std::regex expression = prj::CFindManagerUtils::MkRegexPattern(utils::ToStdString(kPattern), true, true);
    std::ptrdiff_t found = 0;
    for (auto _ : state)
        found = std::distance(std::sregex_iterator(project.allBodies.begin(), project.allBodies.end(), expression),
                              std::sregex_iterator());
    state.counters["finds"] = double(found);
}
BENCHMARK(BM_RegexSearchConcatenated)->Unit(benchmark::kMillisecond);

void BM_GrepWholeWord(benchmark::State& state)
{
    Project& project = TheProject();
    const std::string command = "grep -c -w -E '" + utils::ToStdString(kPattern) + "' '" + project.file.string() + "'";
    long lines = 0;
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe || std::fscanf(pipe, "%ld", &lines) != 1)
            state.SkipWithError("grep did not run");
        if (pipe)
            ::pclose(pipe);
    }
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_GrepWholeWord)->Unit(benchmark::kMillisecond);

void BM_OneMegabyteBody(benchmark::State& state)
{
    const bool oneLine = state.range(0) != 0;
    std::wstring body;
    while (body.size() < (1u << 20))
        body += oneLine ? L"speed := speed + motorCnt; " : L"speed := speed + motorCnt;\n";
    std::size_t found = 0;
    for (auto _ : state) {
        std::vector<std::uint32_t> offsets, lines;
        std::vector<std::wstring> snippets;
        prj::CFindManagerUtils::FindStringInText(kPattern, body, true, true, offsets, lines, snippets);
        found = offsets.size();
    }
    state.counters["finds"] = double(found);
}
BENCHMARK(BM_OneMegabyteBody)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
