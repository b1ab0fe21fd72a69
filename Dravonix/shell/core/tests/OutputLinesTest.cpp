/*
 * Checks the path of output text from raw pieces to what a view shows. COutputLines splits the
 * pieces into lines and applies carriage returns, TakeUpdate hands over what changed since the
 * last call, and COutputViewSync cuts such updates into steps for a window. Two tests replay the
 * updates into a copy of their own and compare it with the expected text. That works only if no
 * update is skipped, since each one builds on the lines already shown.
 */
#include "Dravonix/shell/core/OutputLines.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using Lines = std::vector<std::wstring>;

TEST(OutputLines, LineEnds)
{
    // A CR does nothing until the next character is known: an LF, even in the next piece, makes
    // the pair a plain line end, and other text replaces the line. Text ending in LF leaves an
    // empty open line, so "a\r\nb\r\n" gives three lines.
    const struct {
        const char* name;
        std::vector<std::wstring> pieces;
        Lines lines;
    } cases[] = {
        {"progress, CR, progress leave one line", {L"Compiling 10%", L"\rCompiling 20%"}, {L"Compiling 20%"}},
        {"CR inside one piece", {L"a 1%\ra 2%\ra 3%"}, {L"a 3%"}},
        {"CR LF keeps its lines", {L"a\r\nb\r\n"}, {L"a", L"b", L""}},
        {"CR LF split between pieces", {L"a\r", L"\nb"}, {L"a", L"b"}},
        {"a lone CR at a piece's end overwrites", {L"x 1%\r", L"x 2%"}, {L"x 2%"}},
        {"text without a line end continues the line", {L"Build", L" started", L"\n"}, {L"Build started", L""}},
        {"CR after a finished line replaces the empty last line", {L"done\n", L"\r50%"}, {L"done", L"50%"}},
        {"LF only", {L"one\ntwo\n\nthree"}, {L"one", L"two", L"", L"three"}},
    };
    for (const auto& row : cases) {
        // Each case needs its own model, because an open line or a waiting CR carries over from
        // one Append to the next.
        COutputLines lines;
        for (const std::wstring& piece : row.pieces)
            lines.Append(piece);
        EXPECT_EQ(lines.Lines(), row.lines) << row.name;
    }
}

TEST(OutputLines, UpdatesCarryTheChangedLinesOnly)
{
    COutputLines lines;
    lines.Append(L"first\nsecond\n");
    COutputLines::Update update = lines.TakeUpdate();
    EXPECT_EQ(update.firstLine, 0u);
    EXPECT_EQ(update.lines, (Lines{L"first", L"second", L""}));

    EXPECT_TRUE(lines.TakeUpdate().lines.empty()); // nothing new

    lines.Append(L"10%");
    lines.Append(L"\r20%");
    update = lines.TakeUpdate();
    EXPECT_EQ(update.firstLine, 2u);
    EXPECT_EQ(update.lines, (Lines{L"20%"}));

    lines.Clear();
    lines.Append(L"again");
    update = lines.TakeUpdate();
    EXPECT_TRUE(update.cleared);
    EXPECT_EQ(update.firstLine, 0u);
    EXPECT_EQ(update.lines, (Lines{L"again"}));
}

TEST(OutputLines, WorkerThreadTextKeepsItsOrder)
{
    COutputTabModel tab;
    constexpr int kLines = 20000;
    std::thread worker([&] {
        for (int i = 0; i < kLines; ++i)
            tab.AddText(L"line " + std::to_wstring(i) + L"\r\n");
    });
    // The user-interface side takes updates while the worker writes, as the pane does.
    std::vector<std::wstring> shown;
    auto apply = [&] {
        COutputLines::Update update = tab.Lines().TakeUpdate();
        shown.resize(update.firstLine);
        shown.insert(shown.end(), update.lines.begin(), update.lines.end());
    };
    // The last line end leaves an empty line, hence the one extra. The loop ends only if the tab's
    // line limit lets 20001 lines stand.
    while (tab.Lines().LineCount() < kLines + 1)
        apply();
    worker.join();
    // Picks up what the worker wrote after the last update inside the loop.
    apply();
    ASSERT_EQ(shown.size(), static_cast<std::size_t>(kLines + 1));
    for (int i = 0; i < kLines; ++i)
        ASSERT_EQ(shown[static_cast<std::size_t>(i)], L"line " + std::to_wstring(i));
}

TEST(OutputLines, DoubleClickBelowTheTextSelectsNothing)
{
    COutputLines lines;
    lines.Append(L"error 1\nerror 2\n");
    const struct {
        std::size_t firstVisible;
        int y;
        long line;
    } cases[] = {
        {0, 0, 0},    {0, 15, 0}, {0, 16, 1}, {1, 0, 1}, {0, 32, -1}, // the empty line after the final line end
        {0, 500, -1},                                                 // far below the last line
        {0, -3, -1},
    };
    for (const auto& row : cases)
        EXPECT_EQ(lines.LineAtClick(row.firstVisible, row.y, 16), row.line) << row.y;
}

TEST(OutputTabs, ClearAllSparesTheResourcesTabs)
{
    COutputTabs tabs;
    // These three tabs are there from the start; GetOutputTab adds the two others on first
    // request.
    ASSERT_EQ(tabs.Tabs().size(), 3u);
    const COutputTabs::Request hmi = tabs.GetOutputTab(L"outputHMI");
    ASSERT_TRUE(hmi.tab);
    EXPECT_TRUE(hmi.created);
    EXPECT_TRUE(hmi.postShowOutput);
    EXPECT_EQ(hmi.tab->index, COutputTabs::HmiOutput);
    EXPECT_EQ(hmi.tab->controlId, 1007);
    const COutputTabs::Request again = tabs.GetOutputTab(L"outputHMI");
    EXPECT_FALSE(again.created); // made once: the same tab
    EXPECT_EQ(again.tab->index, COutputTabs::HmiOutput);
    const COutputTabs::Request resources = tabs.GetOutputTab(L"output");
    EXPECT_EQ(resources.tab->index, COutputTabs::Resources);
    EXPECT_EQ(resources.tab->controlId, 1004);
    EXPECT_EQ(tabs.Tabs().size(), 5u);
    EXPECT_FALSE(tabs.GetOutputTab(L"Output").tab); // names compare exactly
    // The resources tab has no text model, so callers must be ready for null here.
    EXPECT_EQ(tabs.Model(COutputTabs::Resources), nullptr);

    for (int i = 0; i < 3; ++i)
        tabs.Model(i)->AddText(L"text");
    tabs.ClearAll();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tabs.Model(i)->Lines().Text(), L"");
    EXPECT_EQ(tabs.Tabs().size(), 5u);
    // Returns the indices of the removed tabs, here the two made on request.
    EXPECT_EQ(tabs.RemoveProjectTabs(), (std::vector<int>{3, 4}));
    EXPECT_EQ(tabs.Tabs().size(), 3u);
    EXPECT_EQ(COutputTabs::OutputSelectionIndex(1002), 1);
    EXPECT_EQ(COutputTabs::OutputSelectionIndex(1004), -1);
}

TEST(OutputLines, TheLineLimitDropsTheOldestTenth)
{
    COutputLines lines;
    lines.SetMaxLines(100);
    for (int i = 0; i < 100; ++i)
        lines.Append(L"line " + std::to_wstring(i) + L"\n");
    // Takes the update that rebuilds the whole view, so that the one checked below holds nothing
    // but the new text.
    lines.TakeUpdate();
    const std::vector<std::wstring> kept = lines.Lines();
    // 101 lines are one past the limit: the oldest 11 went, the view is told to show everything again.
    EXPECT_EQ(kept.size(), 90u);
    EXPECT_EQ(kept.front(), L"line 11");
    lines.Append(L"more");
    const COutputLines::Update update = lines.TakeUpdate();
    EXPECT_FALSE(update.cleared);
    EXPECT_EQ(update.lines, std::vector<std::wstring>{L"more"});
}

// A window kept up to date step by step: a text applied as the steps say equals the model's, also when a shown line
// is written on, when lines wait for later steps, and after a clear.
TEST(OutputViewSync, StepsRebuildTheModelsText)
{
    COutputLines lines;
    COutputViewSync sync;
    std::wstring window;
    auto apply = [&](const COutputViewSync::Step& step) {
        if (step.clear)
            window.clear();
        if (step.removeFromLine >= 0) {
            std::size_t at = 0;
            for (long line = 0; line < step.removeFromLine; ++line)
                at = window.find(L'\n', at) + 1;
            window.erase(at);
        }
        window += step.append;
        return step.more;
    };
    EXPECT_FALSE(sync.Take(lines.TakeUpdate()).changed);
    lines.Append(L"10%");
    apply(sync.Take(lines.TakeUpdate()));
    lines.Append(L"\r20%\nnext\n");
    apply(sync.Take(lines.TakeUpdate()));
    EXPECT_EQ(window, lines.Text());
    EXPECT_EQ(window, L"20%\nnext\n");

    std::wstring many;
    for (std::size_t i = 0; i < COutputViewSync::kChunkLines + 10; ++i)
        many += L"line " + std::to_wstring(i) + L"\n";
    lines.Append(many);
    EXPECT_TRUE(apply(sync.Take(lines.TakeUpdate()))) << "more than a chunk waits";
    // This text arrives while lines of the earlier update still wait in sync; they must come out
    // first, or the window would differ from the model.
    lines.Append(L"tail");
    bool more = apply(sync.Take(lines.TakeUpdate()));
    while (more)
        more = apply(sync.Next());
    EXPECT_EQ(window, lines.Text());
    EXPECT_FALSE(sync.Next().changed);

    lines.Clear();
    lines.Append(L"fresh\n");
    apply(sync.Take(lines.TakeUpdate()));
    EXPECT_EQ(window, L"fresh\n");
}
