// Table driver throughput: 100 000 assembly lines parsed one by one by the ARM assembler's line parser,
// and one text of 100 000 "KEY = value" lines parsed at once (a project or page source). Both report lines
// per second.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "QeSyntax/CodeParser.h"
#include "QeArmBackend/asm/ARMAsmParser.h"

namespace {
constexpr int kLines = 100000;

void AssemblyLines(benchmark::State& state)
{
    const std::vector<std::wstring> shapes = {
        L"ldr r0, [r1, #-8]!", L"stmdb sp!, { r4, r5, lr }",
        L"mov r0, r1, ror #2", L"add r0, r1, r2, lsl #2",
        L"bic r0, r0, #1",     L"ldrsh r3, [r4, #6]",
        L"mla r0, r1, r2, r3", L"bne #-12",
        L"ldr r2, [pc, #+0]",  L"bx lr",
    };
    std::vector<std::wstring> lines;
    // The ten shapes take turns, so each occurs 10 000 times in a pass.
    for (int i = 0; i < kLines; ++i)
        lines.push_back(shapes[i % shapes.size()]);
    CARMAsmParser parser;
    for (auto _ : state) {
        int accepted = 0;
        for (const std::wstring& line : lines)
            accepted += parser.ParseLine(line.c_str()) ? 1 : 0;
        // One refused line fails the row, since a parser that gives up early would otherwise look
        // fast.
        if (accepted != kLines)
            state.SkipWithError("a line was refused");
        benchmark::DoNotOptimize(accepted);
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    // The library multiplies this by the iterations and divides by the time: 10 passes in 0.5 s
    // give 2 000 000 lines/s.
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(AssemblyLines)->Unit(benchmark::kMillisecond);

class CKeyValueHandler : public CStateParser {
public:
    long values = 0;
    // Returning true accepts the element; the little work done here keeps the handler's share of
    // the measured time small.
    bool StateElem(const std::wstring& text, int) override
    {
        values += static_cast<long>(text.size());
        return true;
    }
};

void KeyValueText(benchmark::State& state)
{
    // The tables must be static, because a constexpr table can only hold the address of an object
    // with static storage. The statement is optional so that a line with nothing but its line end,
    // as a comment leaves it, still matches.
    static constexpr PRS_ELEM statement[] = {PrsElement(1), PrsToken(L"="), PrsElement(2), PrsEnd()};
    static constexpr PRS_ELEM line[] = {PrsSub(L"statement", statement, PRS_OPT), PrsToken(L"\n"), PrsEnd()};
    static constexpr PRS_ELEM root[] = {PrsSub(L"line", line, PRS_REP), PrsEnd()};
    std::wstring text;
    // Every tenth line is a comment, leaving 90 000 assignments; i = 12 gives KEY5 = "value 12".
    for (int i = 0; i < kLines; ++i)
        text += (i % 10 == 9) ? L"; comment line\n"
                              : L"KEY" + std::to_wstring(i % 7) + L" = \"value " + std::to_wstring(i) + L"\"\n";
    CParser tokenizer(nullptr, 0, L'\'', L'\\');
    tokenizer.SetSeps(L" \t\r");
    // The line end is a token and not a separator, because the line table has to see it.
    tokenizer.AddTokSep(L"\n");
    tokenizer.AddTokSep(L"=");
    tokenizer.AddComm(L";", nullptr);
    tokenizer.SetCharSettings(L'"', 0, 0);
    CKeyValueHandler handler;
    CMsgParser sink;
    CCodeParser driver;
    driver.SetTokenizer(&tokenizer);
    driver.SetRootTable(root);
    driver.SetHandler(&handler);
    driver.SetMsgParser(&sink);
    for (auto _ : state) {
        // The whole text goes through in this single call, and the same driver and handler serve
        // every pass.
        if (!driver.ParseLine(text))
            state.SkipWithError("the text was refused");
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(kLines), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(KeyValueText)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
