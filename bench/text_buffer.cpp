// The text buffer of the editors: loading a file of 100 000 lines and computing the colouring state of every
// line with the test language, beside a plain std::getline split of the same file; typing with its undo
// records and taking 100 000 characters back at once.
// Run: build/test/bin/bench_text_buffer
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "TextFile.h"
#include "text/core/EditView.h"
#include "text/core/SampleLanguage.h"

namespace {
void LoadAndCookies(benchmark::State& state)
{
    const auto file = LargeTextFile();
    for (auto _ : state) {
        CCrystalTextBuffer buffer;
        buffer.LoadFromFile(file);
        CCrystalTextView view;
        view.SetLanguage(std::make_unique<CSampleLanguage>());
        view.AttachBuffer(&buffer);
        benchmark::DoNotOptimize(view.GetLineCookie(buffer.GetLineCount() - 1));
        view.DisconnectBuffer();
    }
}

void GetlineSplit(benchmark::State& state)
{
    const auto file = LargeTextFile();
    for (auto _ : state) {
        std::ifstream in(file, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        benchmark::DoNotOptimize(lines.data());
    }
}

// 100 000 characters typed through the edit view in lines of 80 (a space every eighth, Enter at each line's
// end), then every step the history holds (its last 1 024 records) taken back.
void TypeAndUndo(benchmark::State& state)
{
    for (auto _ : state) {
        CCrystalTextBuffer buffer;
        buffer.InitEmpty();
        CCrystalEditView view;
        view.AttachBuffer(&buffer);
        for (int i = 0; i < 100000; ++i)
            view.OnChar(i % 80 == 79 ? L'\r' : i % 8 == 7 ? L' ' : wchar_t(L'a' + i % 26));
        while (buffer.CanUndo())
            view.Undo();
        view.DisconnectBuffer();
    }
}

// A paste of 100 000 characters over 2 000 lines, undone in one step (the undo alone is timed).
void UndoLargePaste(benchmark::State& state)
{
    std::wstring text;
    for (int i = 0; i < 2000; ++i)
        text += std::wstring(48, wchar_t(L'a' + i % 26)) + L"\r\n";
    for (auto _ : state) {
        state.PauseTiming();
        CCrystalTextBuffer buffer;
        buffer.InitEmpty();
        CTextPosition end;
        buffer.InsertText(nullptr, CTextPosition(0, 0), text, end, ActionKind::Paste);
        state.ResumeTiming();
        CTextPosition position;
        buffer.Undo(position);
        benchmark::DoNotOptimize(buffer.GetLineCount());
    }
}
} // namespace

BENCHMARK(LoadAndCookies)->Unit(benchmark::kMillisecond);
BENCHMARK(GetlineSplit)->Unit(benchmark::kMillisecond);
BENCHMARK(TypeAndUndo)->Unit(benchmark::kMillisecond);
BENCHMARK(UndoLargePaste)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
