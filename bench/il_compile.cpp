// Compiling a large IL body and feeding its instructions into the fast listing.
#include <benchmark/benchmark.h>

#include <string>

#include "QeTranslator/FastCodeGenerationListing.h"
#include "QeTranslator/IlCompiler.h"
#include "QeTranslator/PlcErrors.h"
#include "QeTranslator/PlcInstr.h"
#include "QeTranslator/PlcModule.h"
#include "QeTranslator/PlcProgram.h"

namespace {
// Each pass writes five source lines, so a count that is not a multiple of five is rounded up: 7
// gives 10 lines. The label takes its number from i, which keeps labels unique, and each JMPC
// targets the label of its own group.
std::wstring Body(int lines)
{
    std::wstring text;
    for (int i = 0; i < lines; i += 5)
        text += L"l" + std::to_wstring(i) + L":\tLD\ta (* load *)\n\tADD(\tb\n\tMUL\tarr[i]\n\t)\n\tJMPC\tl" +
                std::to_wstring(i) + L"\n";
    return text;
}

struct Fixture {
    CPlcModule module{L"Bench"};
    CPlcProgram* program = new CPlcProgram(L"MAIN", TYSRC_IL);
    Fixture()
    {
        // These names and arr must match the operands that Body() writes, or the compiled text
        // would refer to undeclared variables.
        for (const wchar_t* name : {L"a", L"b", L"i"})
            program->AddVariable(new CPlcVar(name, L"INT"), PLCVARLIST_LOCAL);
        auto* arr = new CPlcVar(L"arr", L"INT");
        arr->SetDims(CVarDims(100));
        program->AddVariable(arr, PLCVARLIST_LOCAL);
        module.AddObject(program);
    }
};
} // namespace

static void BM_CompileIL(benchmark::State& state)
{
    Fixture f;
    f.program->SetSourceText(Body(int(state.range(0))));
    for (auto _ : state) {
        // A new error list and compiler for each pass keep one compilation's messages out of the
        // next; the source text is set once, outside the timing.
        CPlcErrors errors;
        CIlCompiler compiler(&errors, &f.module);
        benchmark::DoNotOptimize(compiler.CompilePOU(f.program));
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CompileIL)->Arg(1000)->Arg(10000);

static void BM_FeedFastListing(benchmark::State& state)
{
    Fixture f;
    f.program->SetSourceText(Body(int(state.range(0))));
    CPlcErrors errors;
    // Compiled once before the loop, because the timed part only walks the instruction list this
    // leaves in the program.
    CIlCompiler(&errors, &f.module).CompilePOU(f.program);
    for (auto _ : state) {
        codegen::CFastCodeGenerationListing listing;
        listing.Reset();
        listing.BeginModule(L"MAIN");
        unsigned long address = 0;
        for (CPlcObject* o : f.program->GetInstrList()) {
            codegen::AsmInstructionDataList code;
            codegen::AsmInstructionData& data = code.Add(address, L"add r0, r0, r11");
            for (unsigned char b : {0xE0, 0x80, 0x00, 0x0B})
                data.AddByte(b);
            listing.AddBlock(*static_cast<CPlcInstr*>(o), address, L"INT", code);
            // Advances by the four bytes just added, so the blocks' addresses follow on without
            // gap or overlap.
            address += 4;
        }
        listing.AddLabels(*f.program);
        benchmark::DoNotOptimize(listing.GetNextLines(L"MAIN", L"__LINE_500"));
    }
    // Items are source lines, not instructions.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FeedFastListing)->Arg(10000);

BENCHMARK_MAIN();
