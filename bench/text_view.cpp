// The edit view over a file of 100 000 lines: a keystroke on line 50 000 until the window is repainted, and
// a page of scrolling, beside a bare wxWindow that draws the same rows with wxDC::DrawText (BareRows.h: a keystroke
// repaints the typed row there, as the view repaints the typed line; a page down repaints all of both). Every keystroke
// goes into a line of its own from line 50 000 on (typed into one line, the figure would grow with the line's length
// across the runs): the caret is placed there untimed, and when the line is out of view the view is scrolled to
// show it at the top and left to settle, so that no scroll's paint falls into a keystroke's time.
// Needs a display: xvfb-run -a build/test/bin/bench_text_view
#include <benchmark/benchmark.h>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "BareRows.h"
#include "TextFile.h"
#include "WxBenchMain.h"
#include "text/core/SampleLanguage.h"
#include "text/gui/EditViewWnd.h"

namespace {
void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
    // Work queued for after the events (the edit view's scroll bar update).
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    while (loop && loop->Pending())
        loop->Dispatch();
}

struct Views {
    int paints = 0; // of our window
    wxFrame* frame;
    CCrystalTextBuffer buffer;
    CCrystalTextBuffer bareBuffer;
    CEditViewWnd* ours;
    BareRows* bare;
    Views()
    {
        buffer.LoadFromFile(LargeTextFile());
        bareBuffer.LoadFromFile(LargeTextFile());
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1400, 800));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        ours = new CEditViewWnd(frame);
        ours->View().SetLanguage(std::make_unique<CSampleLanguage>());
        ours->AttachBuffer(&buffer);
        ours->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        bare = new BareRows(frame, bareBuffer);
        sizer->Add(ours, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        Pump();
        ours->SetFocus();
        ours->View().SetCursorPos(CTextPosition(10, 50000));
        ours->View().EnsureVisible(CTextPosition(10, 50000));
        bare->top = ours->View().GetTopLine();
        Pump();
    }
};

Views& TheViews()
{
    static Views* views = new Views;
    return *views;
}

// The line the next keystroke of a benchmark goes into, from line 50 000 on: none is typed into twice (the
// iterations are fixed, so that a run stays in the middle of the file).
constexpr int kFirstTypedLine = 50000;
constexpr int kKeystrokes = 300;

// Untimed: the caret at column 10 of the line, the line in view, and the window painted.
void PlaceCaret(Views& v, int line)
{
    CWxEditView& view = v.ours->View();
    if (line < view.GetTopLine() || line >= view.GetTopLine() + view.GetVisibleLines() - 1) {
        view.ScrollToLine(line);
        v.ours->Update();
        WxSettlePaints(v.paints);
    }
    view.SetCursorPos(CTextPosition(10, line));
    v.ours->Update();
    Pump();
}

void KeystrokeOurs(benchmark::State& state)
{
    Views& v = TheViews();
    static int line = kFirstTypedLine;
    for (auto _ : state) {
        state.PauseTiming();
        PlaceCaret(v, line++);
        state.ResumeTiming();
        v.ours->View().OnChar(L'x');
        v.ours->Update();
        Pump();
    }
}

void KeystrokeWithoutPaint(benchmark::State& state)
{
    Views& v = TheViews();
    static int line = kFirstTypedLine;
    for (auto _ : state) {
        state.PauseTiming();
        PlaceCaret(v, line++);
        state.ResumeTiming();
        v.ours->View().OnChar(L'x');
    }
    Pump();
}

void RepaintOurs(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        v.ours->Refresh(false);
        v.ours->Update();
        Pump();
    }
}

void KeystrokeBare(benchmark::State& state)
{
    Views& v = TheViews();
    static int line = kFirstTypedLine;
    for (auto _ : state) {
        state.PauseTiming();
        if (line < v.bare->top || line >= v.bare->top + 30) {
            v.bare->top = line;
            v.bare->Refresh(false);
            v.bare->Update();
            Pump();
        }
        state.ResumeTiming();
        CTextPosition end;
        v.bareBuffer.InsertText(nullptr, CTextPosition(10, line), L"x", end);
        v.bare->RefreshRow(line++);
        v.bare->Update();
        Pump();
    }
}

void PageDownOurs(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        v.ours->View().MovePageDown(false);
        if (v.ours->View().GetTopLine() > 90000)
            v.ours->View().MoveToTextStart(false);
        v.ours->Update();
        Pump();
    }
}

void PageDownBare(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        v.bare->top = v.bare->top > 90000 ? 0 : v.bare->top + 40;
        v.bare->Refresh(false);
        v.bare->Update();
        Pump();
    }
}
} // namespace

BENCHMARK(KeystrokeOurs)->Unit(benchmark::kMillisecond)->Iterations(kKeystrokes)->Repetitions(3);
BENCHMARK(KeystrokeWithoutPaint)->Unit(benchmark::kMillisecond)->Iterations(kKeystrokes)->Repetitions(3);
BENCHMARK(RepaintOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeBare)->Unit(benchmark::kMillisecond)->Iterations(kKeystrokes)->Repetitions(3);
BENCHMARK(PageDownOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(PageDownBare)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
