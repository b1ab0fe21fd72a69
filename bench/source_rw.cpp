// Reading and writing a large project (10 000 POUs with mixed IL and ST bodies, 100 000 variables) as IEC
// text and as the XML "main" section, against pugixml parsing the same XML alone. Throughput is reported
// in bytes per second of the text (UTF-8 bytes of the XML).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "QeBase/Utf8.h"
#include "QeBase/XmlHelpers.h"
#include "QeSyntax/Parser.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcGlobalVars.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcObject.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/PlcSource.h"
#include "QeTranslator/XmlArena.h"
#include "LargeModule.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Texts {
    std::wstring iec;
    std::wstring xml;
    std::string xmlUtf8;
    std::wstring xmlOneLine; // unindented, as a project's section is handed to the reader
    Texts()
    {
        auto module = BuildModule();
        CPlcSource writer(true);
        writer.SaveModule(*module, nullptr);
        iec = writer.GetSourceText();
        pugi::xml_document doc;
        xml = XmlGetFormattedString(writer.XMLSaveModule(*module, nullptr, doc), true, true);
        xmlUtf8 = WideToUtf8String(xml);
        xmlOneLine = XmlGetFormattedString(writer.XMLSaveModule(*module, nullptr, doc), false, true);
    }
};

const Texts& GetTexts()
{
    static Texts texts;
    return texts;
}

void ReadInto(const std::wstring& text, int threads = 0, bool arenas = true)
{
    CPlcModule module;
    CPlcErrors errors;
    CPPlcModule reader(&module, nullptr, nullptr, &errors);
    reader.SetReadThreads(threads);
    reader.SetArenaRead(arenas);
    if (!reader.PreProcessModule(text, L"bench") ||
        module.GetPrograms().GetCount() + module.GetFunctionBlocks().GetCount() != Pous)
        throw std::runtime_error("the generated project did not read back");
}

void BM_WriteText(benchmark::State& state)
{
    auto module = BuildModule();
    std::size_t bytes = 0;
    for (auto _ : state) {
        CPlcSource writer(true);
        writer.SaveModule(*module, nullptr);
        bytes += writer.GetSourceText().size();
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_WriteText)->Unit(benchmark::kMillisecond);

void BM_WriteXml(benchmark::State& state)
{
    auto module = BuildModule();
    std::size_t bytes = 0;
    for (auto _ : state) {
        pugi::xml_document doc;
        CPlcSource writer(true);
        std::wstring xml = XmlGetFormattedString(writer.XMLSaveModule(*module, nullptr, doc), true, true);
        bytes += WideToUtf8String(xml).size();
    }
    state.SetBytesProcessed(int64_t(bytes));
}
BENCHMARK(BM_WriteXml)->Unit(benchmark::kMillisecond);

void BM_ReadText(benchmark::State& state)
{
    const Texts& t = GetTexts();
    for (auto _ : state)
        ReadInto(t.iec);
    state.SetBytesProcessed(int64_t(state.iterations() * t.iec.size()));
    state.counters["chars"] = double(t.iec.size());
}
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

void BM_ReadXml(benchmark::State& state)
{
    const Texts& t = GetTexts();
    for (auto _ : state)
        ReadInto(t.xml);
    state.SetBytesProcessed(int64_t(state.iterations() * t.xmlUtf8.size()));
}
BENCHMARK(BM_ReadXml)->Unit(benchmark::kMillisecond);

// The same on a given number of threads (BM_ReadXml: the automatic count, which leaves out busy processors);
// the processor time is the whole process's.
void BM_ReadXmlOnThreads(benchmark::State& state)
{
    const Texts& t = GetTexts();
    for (auto _ : state)
        ReadInto(t.xml, int(state.range(0)));
    state.SetBytesProcessed(int64_t(state.iterations() * t.xmlUtf8.size()));
}
BENCHMARK(BM_ReadXmlOnThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The same with the POUs parsed as a document, as the reader did before it parsed them into arenas of nodes: the
// gain of the arenas in one run.
void BM_ReadXmlAsDocument(benchmark::State& state)
{
    const Texts& t = GetTexts();
    for (auto _ : state)
        ReadInto(t.xml, int(state.range(0)), false);
    state.SetBytesProcessed(int64_t(state.iterations() * t.xmlUtf8.size()));
}
BENCHMARK(BM_ReadXmlAsDocument)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The section in one line, as a project's main section reaches the reader (its lists found without line breaks),
// both ways on one thread.
void BM_ReadXmlOneLine(benchmark::State& state)
{
    const Texts& t = GetTexts();
    for (auto _ : state)
        ReadInto(t.xmlOneLine, 1, state.range(0) != 0);
    state.SetBytesProcessed(int64_t(state.iterations() * t.xmlOneLine.size()));
    state.SetLabel(state.range(0) ? "arenas" : "document");
}
BENCHMARK(BM_ReadXmlOneLine)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The goal's measure: pugixml alone on the same XML.
void BM_PugixmlParseOnly(benchmark::State& state)
{
    const Texts& t = GetTexts();
    for (auto _ : state) {
        pugi::xml_document doc;
        doc.load_buffer(t.xmlUtf8.data(), t.xmlUtf8.size());
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * t.xmlUtf8.size()));
}
BENCHMARK(BM_PugixmlParseOnly)->Unit(benchmark::kMillisecond);

// The goal's ratio measured in pairs: each iteration parses the bytes with pugixml and reads the text into the model
// right after, timing both. The machine's processors do not all run at one speed, and which are slow changes over
// minutes: rows run one after the other can land on processors of different speeds, a pair lands on one. Counters:
// the medians' milliseconds of each and their ratios in processor time (the whole process's) and wall time.
void BM_ReadXmlPerPugixml(benchmark::State& state)
{
    const Texts& t = GetTexts();
    const int threads = int(state.range(0));
    auto processorNow = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    auto wallNow = [] { return std::chrono::duration<double, std::milli>(Clock::now().time_since_epoch()).count(); };
    std::vector<double> pugiProcessor, pugiWall, readProcessor, readWall;
    auto parse = [&t] {
        pugi::xml_document doc;
        doc.load_buffer(t.xmlUtf8.data(), t.xmlUtf8.size());
        benchmark::DoNotOptimize(doc.first_child());
    };
    for (auto _ : state) {
        // pugixml's first parse after a read finds the heap as the read left it and runs slower than in a loop of
        // its own: the second is timed, as its row times it.
        parse();
        double processor = processorNow(), wall = wallNow();
        parse();
        pugiProcessor.push_back(processorNow() - processor);
        pugiWall.push_back(wallNow() - wall);
        processor = processorNow(), wall = wallNow();
        ReadInto(t.xml, threads);
        readProcessor.push_back(processorNow() - processor);
        readWall.push_back(wallNow() - wall);
    }
    auto median = [](std::vector<double> values) {
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    };
    std::vector<double> processorRatio, wallRatio;
    for (std::size_t i = 0; i < readProcessor.size(); ++i) {
        processorRatio.push_back(readProcessor[i] / pugiProcessor[i]);
        wallRatio.push_back(readWall[i] / pugiWall[i]);
    }
    state.counters["pugixml_ms"] = median(pugiProcessor);
    state.counters["read_cpu_ms"] = median(readProcessor);
    state.counters["read_wall_ms"] = median(readWall);
    state.counters["cpu_ratio"] = median(processorRatio);
    state.counters["wall_ratio"] = median(wallRatio);
}
BENCHMARK(BM_ReadXmlPerPugixml)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The share of the arena parse in reading the XML: the POUs' lists (functionBlocks, programs) of the same bytes
// parsed into arenas of nodes alone, each from a fresh copy (the parse writes into the text). Bytes: the lists'.
void BM_ArenaParseOnly(benchmark::State& state)
{
    const Texts& t = GetTexts();
    std::string bytes = t.xmlUtf8;
    std::vector<std::size_t> lists;
    for (const char* list : {"<functionBlocks>", "<programs>"})
        lists.push_back(bytes.find(list) + std::strlen(list));
    std::size_t listed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(bytes.data(), t.xmlUtf8.data(), bytes.size());
        state.ResumeTiming();
        listed = 0;
        for (std::size_t from : lists) {
            std::size_t end = 0;
            plc::XmlArena arena;
            if (!arena.Parse(bytes.data(), from, bytes.size(), &end) || arena.Top().empty())
                throw std::runtime_error("the generated project's lists did not parse into arenas");
            listed += end - from;
            benchmark::DoNotOptimize(arena.Top().data());
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * listed));
}
BENCHMARK(BM_ArenaParseOnly)->Unit(benchmark::kMillisecond);

// The share of the tokenizer in reading the text: the same text split into tokens alone.
void BM_TokenizeTextOnly(benchmark::State& state)
{
    const Texts& t = GetTexts();
    for (auto _ : state) {
        CParser tokenizer;
        tokenizer.CreateIecDeclarationTokenizer();
        tokenizer.SetCharSettings(L'\'', L'$', L'"');
        tokenizer.Parse(t.iec);
        benchmark::DoNotOptimize(tokenizer.GetSize());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * t.iec.size()));
}
BENCHMARK(BM_TokenizeTextOnly)->Unit(benchmark::kMillisecond);

// Linear reading: half the project reads in half the time.
void BM_ReadTextHalf(benchmark::State& state)
{
    const Texts& t = GetTexts();
    std::wstring half = t.iec.substr(0, t.iec.find(L"\nPROGRAM Pou5000\n") + 1);
    for (auto _ : state) {
        CPlcModule module;
        CPPlcModule reader(&module, nullptr, nullptr, nullptr);
        reader.PreProcessModule(half, L"bench");
    }
    state.SetBytesProcessed(int64_t(state.iterations() * half.size()));
}
BENCHMARK(BM_ReadTextHalf)->Unit(benchmark::kMillisecond);

// Global variables of a project that ignores case: every name is checked against those read before. At
// 20 000 and at 200 000 globals; linear reading takes ten times as long for the second row.
void BM_ReadGlobalsWithoutCase(benchmark::State& state)
{
    std::wstring text = L"VAR_GLOBAL\n";
    for (int64_t i = 0; i < state.range(0); ++i)
        text += L"\tg" + std::to_wstring(i) + L" : INT;\n";
    text += L"END_VAR\n";
    const bool caseSensitive = CPlcObject::GetCaseSensitivity();
    CPlcObject::SetCaseSensitivity(false);
    for (auto _ : state) {
        CPlcModule module;
        CPPlcModule reader(&module, nullptr, nullptr, nullptr);
        reader.PreProcessModule(text, L"bench");
    }
    CPlcObject::SetCaseSensitivity(caseSensitive);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadGlobalsWithoutCase)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
