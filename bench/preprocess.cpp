// The whole-project pass on a large project (10 000 POUs with IL and ST bodies, 100 000 variables): the
// IEC text read back and preprocessed (every declaration checked, every body compiled to IL), beside
// gcc checking the same project written as C (one function per POU, the globals, the same statements).
// The counters give the reader's and the preprocessor's seconds per run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/preproc/PlcModulePreprocessor.h"
#include "LargeModule.h"
#include "ChildProcess.h"

namespace {

const std::wstring& ProjectText()
{
    static const std::wstring text = [] {
        auto module = BuildModule();
        CPlcSource writer(true);
        writer.SaveModule(*module, nullptr);
        return writer.GetSourceText();
    }();
    return text;
}

// The same project as C: globals as in BuildModule, one function per POU with its variables and statements.
std::string ProjectAsC()
{
    std::string c;
    for (int g = 0; g < Pous; ++g)
        c += (g % 2 ? "short g" : "unsigned g") + std::to_string(g) + (g % 5 == 0 ? " = " + std::to_string(g) : "") +
             ";\n";
    for (int p = 0; p < Pous; ++p) {
        c += "void Pou" + std::to_string(p) + "(short v0, short v1, short v2)\n{\n";
        for (int v = 3; v < VarsPerPou; ++v) {
            std::string name = "v" + std::to_string(v);
            std::string init = v % 4 == 1 ? " = 42" : "";
            if (v == 4)
                c += "\tchar " + name + "[17];\n";
            else if (v % 3 == 0)
                c += "\tunsigned char " + name + "[10];\n";
            else
                c += "\tshort " + name + init + ";\n";
        }
        c += p % 2 ? "\tif (v1 > 0) {\n\t\tv1 = v1 - 1;\n\t} else {\n\t\tv5 = g1 + 2;\n\t}\n"
                   : "\tv1 = v1 + 1;\n\tv5 = g2;\n";
        c += "}\n";
    }
    return c;
}

using Clock = std::chrono::steady_clock;

void BM_ReadAndPreprocess(benchmark::State& state)
{
    const std::wstring& text = ProjectText();
    double read = 0, pre = 0;
    const RowInstructions instructions(state); // where the processor's counters can be read
    for (auto _ : state) {
        CPlcModule module(L"MAIN");
        CPlcResource resource;
        CPlcErrors errors;
        auto t0 = Clock::now();
        CPPlcModule reader(&module, &resource, nullptr, &errors);
        if (!reader.PreProcessModule(text, L"bench"))
            throw std::runtime_error("the generated project did not read back");
        auto t1 = Clock::now();
        CPlcModulePreprocessor preprocessor(&module, &errors, {});
        if (!preprocessor.Execute()) {
            errors.GoTop();
            std::fprintf(stderr, "%ls\n", errors.GetNextErrorString().c_str());
            throw std::runtime_error("the generated project did not preprocess");
        }
        auto t2 = Clock::now();
        read += std::chrono::duration<double>(t1 - t0).count();
        pre += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["read_s"] = benchmark::Counter(read, benchmark::Counter::kAvgIterations);
    state.counters["preprocess_s"] = benchmark::Counter(pre, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadAndPreprocess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GccSyntaxOnly(benchmark::State& state)
{
    char path[] = "/tmp/qe_bench_preprocess_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        throw std::runtime_error("no temporary file");
    std::string c = ProjectAsC();
    if (write(fd, c.data(), c.size()) != ssize_t(c.size()))
        throw std::runtime_error("temporary file not written");
    close(fd);
    const bool accepted = RunChildRow(state, {"gcc", "-fsyntax-only", "-x", "c", path}, "gcc rejected the project");
    std::remove(path);
    if (!accepted)
        throw std::runtime_error("gcc rejected the project");
}
BENCHMARK(BM_GccSyntaxOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
