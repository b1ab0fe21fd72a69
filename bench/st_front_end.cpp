// The Structured Text front end against a C compiler's: a generated 200 000-line ST text (function blocks
// with VAR sections and the statement shapes of the generated HMI code) and the same program in C
// (same functions, variables, statements, struct members, arrays, pointers). Reported in lines per
// second of each text:
//   BM_StFrontEnd   - the IEC reader (module, declarations, bodies) and the ST parser on every body;
//   BM_StParser     - the ST parser alone on the bodies (lines of the bodies);
//   BM_StLowered    - the IEC reader, then every body parsed, checked and lowered to IL records
//                     (CStCompiler), with the seconds of parsing, checking and emission apart;
//   BM_GccSyntaxOnly - "gcc -fsyntax-only -x c" on the C text, wall time of the process.
// gcc's row gives its processor time (cpu_s; ours is the CPU column) and, where the processor's counters can be read,
// the instructions of both sides (instructions): a machine that runs gcc slower flatters no ratio of those.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "QeTranslator/PPlcModule.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcResource.h"
#include "QeTranslator/st/StCompiler.h"
#include "QeTranslator/st/StParser.h"

namespace {

constexpr int TargetLines = 200000;

struct Texts {
    std::wstring st;
    std::string c;
    std::vector<std::wstring> bodies;
    long stLines = 0;
    long bodyLines = 0;
    long cLines = 0;
};

long CountLines(const std::wstring& text)
{
    long n = 0;
    for (wchar_t ch : text)
        n += ch == L'\n';
    return n;
}

// One function block in both languages; k makes the names distinct.
void AddBlock(Texts& t, int k)
{
    const std::wstring n = std::to_wstring(k);
    std::wstring body;
    body += L"\tres := Video_Lock( res );\n";
    body += L"\tsum := 0;\n";
    body += L"\tFOR i := 0 TO 15 DO\n";
    body += L"\t\ttab[ i ] := tab[ i ] + inVal * 2 - ( i MOD 3 );\n";
    body += L"\t\tIF tab[ i ] > 100 AND NOT flag THEN\n";
    body += L"\t\t\tsum := sum + tab[ i ];\n";
    body += L"\t\tELSIF tab[ i ] < 0 OR flag THEN\n";
    body += L"\t\t\tsum := sum - 1;\n";
    body += L"\t\tELSE\n";
    body += L"\t\t\tflag := TRUE;\n";
    body += L"\t\tEND_IF;\n";
    body += L"\tEND_FOR;\n";
    body += L"\tCASE state OF\n";
    body += L"\t\t16#00: state := 1;\n";
    body += L"\t\t16#01, 16#02: state := state + 1;\n";
    body += L"\t\t16#80..16#FF: state := 0;\n";
    body += L"\tELSE\n";
    body += L"\t\tstate := 0;\n";
    body += L"\tEND_CASE;\n";
    body += L"\tp := ?tab[ 3 ];\n";
    body += L"\t@p := @p + 1;\n";
    body += L"\tpt.x := pt.y * 2 + inVal;\n";
    body += L"\tWHILE i > 0 DO\n";
    body += L"\t\ti := i - 1;\n";
    body += L"\tEND_WHILE;\n";
    body += L"\tres := Video_ClrRect( 0, 0, pt.x, pt.y );\n";
    t.bodies.push_back(body);

    t.st += L"FUNCTION_BLOCK FB" + n + L"\n";
    t.st += L"VAR_INPUT\n\tinVal : INT;\nEND_VAR\n";
    t.st += L"VAR\n\tres : USINT;\n\ti : INT;\n\tsum : DINT;\n\ttab : ARRAY[ 0..15 ] OF INT;\n\tp : @INT;\n";
    t.st += L"\tflag : BOOL;\n\tstate : INT;\n\tpt : Point;\nEND_VAR\n";
    t.st += L"{CODE:ST}\n" + body + L"END_FUNCTION_BLOCK\n\n";

    const std::string m = std::to_string(k);
    t.c += "struct FB" + m +
           " {\n\tshort inVal;\n\tunsigned char res;\n\tshort i;\n\tint sum;\n\tshort tab[16];\n"
           "\tshort *p;\n\tint flag;\n\tshort state;\n\tstruct Point pt;\n};\n";
    t.c += "void FB" + m + "_run(struct FB" + m + " *s)\n{\n";
    t.c += "\ts->res = Video_Lock( s->res );\n";
    t.c += "\ts->sum = 0;\n";
    t.c += "\tfor (s->i = 0; s->i <= 15; s->i++) {\n";
    t.c += "\t\ts->tab[ s->i ] = s->tab[ s->i ] + s->inVal * 2 - ( s->i % 3 );\n";
    t.c += "\t\tif (s->tab[ s->i ] > 100 && !s->flag) {\n";
    t.c += "\t\t\ts->sum = s->sum + s->tab[ s->i ];\n";
    t.c += "\t\t} else if (s->tab[ s->i ] < 0 || s->flag) {\n";
    t.c += "\t\t\ts->sum = s->sum - 1;\n";
    t.c += "\t\t} else {\n";
    t.c += "\t\t\ts->flag = 1;\n";
    t.c += "\t\t}\n";
    t.c += "\t}\n";
    t.c += "\tswitch (s->state) {\n";
    t.c += "\t\tcase 0x00: s->state = 1; break;\n";
    t.c += "\t\tcase 0x01: case 0x02: s->state = s->state + 1; break;\n";
    t.c += "\t\tcase 0x80 ... 0xFF: s->state = 0; break;\n";
    t.c += "\tdefault:\n";
    t.c += "\t\ts->state = 0;\n";
    t.c += "\t}\n";
    t.c += "\ts->p = &s->tab[ 3 ];\n";
    t.c += "\t*s->p = *s->p + 1;\n";
    t.c += "\ts->pt.x = s->pt.y * 2 + s->inVal;\n";
    t.c += "\twhile (s->i > 0) {\n";
    t.c += "\t\ts->i = s->i - 1;\n";
    t.c += "\t}\n";
    t.c += "\ts->res = Video_ClrRect( 0, 0, s->pt.x, s->pt.y );\n";
    t.c += "}\n\n";
}

const Texts& Generated()
{
    static const Texts texts = [] {
        Texts t;
        t.st = L"TYPE\n\tPoint : STRUCT\n\t\tx : INT;\n\t\ty : INT;\n\tEND_STRUCT;\nEND_TYPE\n\n";
        t.st += L"FUNCTION Video_Lock : USINT\nVAR_INPUT\n\tr : USINT;\nEND_VAR\n{CODE:ST}\n\tVideo_Lock := r;\n"
                L"END_FUNCTION\n\n";
        t.st += L"FUNCTION Video_ClrRect : USINT\nVAR_INPUT\n\tx1 : INT;\n\ty1 : INT;\n\tx2 : INT;\n\ty2 : INT;\n"
                L"END_VAR\n{CODE:ST}\n\tVideo_ClrRect := 0;\nEND_FUNCTION\n\n";
        t.c = "struct Point {\n\tshort x;\n\tshort y;\n};\n\n"
              "unsigned char Video_Lock(unsigned char r);\n"
              "unsigned char Video_ClrRect(short x1, short y1, short x2, short y2);\n\n";
        for (int k = 0; CountLines(t.st) < TargetLines; ++k) {
            for (int j = 0; j < 100; ++j)
                AddBlock(t, k * 100 + j);
        }
        t.stLines = CountLines(t.st);
        for (const std::wstring& body : t.bodies)
            t.bodyLines += CountLines(body);
        t.cLines = static_cast<long>(std::count(t.c.begin(), t.c.end(), '\n'));
        return t;
    }();
    return texts;
}

// Reads the generated text into the module; false (the benchmark skipped) when it does not read cleanly.
bool Read(benchmark::State& state, const Texts& t, CPlcModule& module, CPlcErrors& errors)
{
    CPlcResource resource;
    CPPlcModule reader(&module, &resource, nullptr, &errors);
    if (!reader.PreProcessModule(t.st, L"bench.plc") || errors.GetCount() != 0) {
        state.SkipWithError("the generated ST text does not read");
        return false;
    }
    return true;
}

void BM_StFrontEnd(benchmark::State& state)
{
    const Texts& t = Generated();
    CStParser parser;
    StParseOptions options;
    options.waitExtension = true;
    const RowInstructions instructions(state); // where the processor's counters can be read
    for (auto _ : state) {
        CPlcModule module;
        CPlcErrors errors;
        if (!Read(state, t, module, errors))
            return;
        size_t messages = 0;
        for (CPlcObjList* list : {&module.GetFunctions(), &module.GetFunctionBlocks()})
            for (CPlcObject* object : *list) {
                auto* pou = static_cast<CPlcProgram*>(object);
                messages += parser.Parse(pou->GetSourceText(), options).messages.size();
            }
        if (messages != 0) {
            state.SkipWithError("the generated ST bodies give messages");
            return;
        }
    }
    state.counters["lines"] = static_cast<double>(t.stLines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(t.stLines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StParser(benchmark::State& state)
{
    const Texts& t = Generated();
    CStParser parser;
    StParseOptions options;
    size_t nodes = 0;
    for (auto _ : state)
        for (const std::wstring& body : t.bodies)
            nodes += parser.Parse(body, options).arena.BytesUsed();
    benchmark::DoNotOptimize(nodes);
    state.counters["lines"] = static_cast<double>(t.bodyLines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(t.bodyLines), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_StLowered(benchmark::State& state)
{
    const Texts& t = Generated();
    StCompileTimes times;
    std::size_t records = 0;
    for (auto _ : state) {
        CPlcModule module;
        CPlcErrors errors;
        if (!Read(state, t, module, errors))
            return;
        CStCompiler compiler(&errors, &module);
        if (!compiler.CompileModule()) {
            state.SkipWithError("the generated ST bodies do not compile");
            return;
        }
        times = compiler.GetTimes();
        records = 0;
        for (CPlcObject* object : module.GetFunctionBlocks())
            records += static_cast<CPlcProgram*>(object)->GetInstrList().GetCount();
    }
    state.counters["lines"] = static_cast<double>(t.stLines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(t.stLines), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["records"] = static_cast<double>(records);
    state.counters["parse_s"] = times.parse;
    state.counters["check_s"] = times.check;
    state.counters["emit_s"] = times.emit;
}

void BM_GccSyntaxOnly(benchmark::State& state)
{
    const Texts& t = Generated();
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench_st_front_end.c";
    {
        std::ofstream out(file, std::ios::binary);
        out << t.c;
    }
    RunChildRow(state, {"gcc", "-fsyntax-only", "-x", "c", file.string()}, "gcc refused the generated C text");
    std::filesystem::remove(file);
    state.counters["lines"] = static_cast<double>(t.cLines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(t.cLines), benchmark::Counter::kIsIterationInvariantRate);
}

} // namespace

BENCHMARK(BM_StFrontEnd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StParser)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StLowered)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_GccSyntaxOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
