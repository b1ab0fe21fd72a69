// The ST editor over a body of 100 000 lines: opening it (buffer, cookies down to the last line, first paint)
// and the keyword check run before it is stored, beside one QeSyntax tokenisation of the same text; a keystroke
// on line 50 000 until the window is repainted, beside a bare wxWindow drawing the same rows.
// Needs a display: xvfb-run -a build/test/bin/bench_st_editor
#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <fstream>
#include <sstream>

#include "BareRows.h"
#include "QeSyntax/Parser.h"
#include "TextFile.h"
#include "WxBenchMain.h"
#include "text/core/SourceLogic.h"
#include "text/gui/source/SourceEditors.h"

namespace {
void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
    while (loop && loop->Pending())
        loop->Dispatch();
}

// The body as the object model holds it: lines joined with LF.
const std::wstring& Body()
{
    static const std::wstring body = [] {
        std::ifstream in(LargeTextFile(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::wstring text;
        for (char c : s.str())
            if (c != '\r')
                text += wchar_t(static_cast<unsigned char>(c));
        return text;
    }();
    return body;
}

wxFrame* Frame()
{
    static wxFrame* frame = [] {
        auto* f = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1400, 800));
        f->SetSizer(new wxBoxSizer(wxHORIZONTAL));
        f->Show();
        Pump();
        return f;
    }();
    return frame;
}

void OpenST(benchmark::State& state)
{
    for (auto _ : state) {
        CCrystalTextBuffer buffer;
        buffer.LoadFromString(Body());
        auto* window = new CSourceEditWnd(Frame(), true);
        Frame()->GetSizer()->Add(window, 1, wxEXPAND);
        Frame()->Layout();
        window->AttachBuffer(&buffer);
        benchmark::DoNotOptimize(window->View().GetLineCookie(buffer.GetLineCount() - 1));
        window->Update();
        Pump();
        state.PauseTiming();
        window->View().DisconnectBuffer();
        window->Destroy();
        Pump();
        state.ResumeTiming();
    }
}

void CheckKeywords(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckSourceKeywords(Body(), kSourceST, true).result);
}

void TokeniseOnce(benchmark::State& state)
{
    for (auto _ : state) {
        CParser parser;
        parser.CreateSTtokenizer();
        benchmark::DoNotOptimize(parser.Parse(Body()));
    }
}

struct Views {
    CCrystalTextBuffer buffer, bareBuffer;
    CSourceEditWnd* ours;
    BareRows* bare;
    Views()
    {
        buffer.LoadFromString(Body());
        bareBuffer.LoadFromString(Body());
        ours = new CSourceEditWnd(Frame(), true);
        bare = new BareRows(Frame(), bareBuffer);
        Frame()->GetSizer()->Add(ours, 1, wxEXPAND);
        Frame()->GetSizer()->Add(bare, 1, wxEXPAND);
        ours->AttachBuffer(&buffer);
        Frame()->Layout();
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

void KeystrokeST(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        v.ours->View().OnChar(L'x');
        v.ours->Update();
        Pump();
    }
}

void KeystrokeBare(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        CTextPosition end;
        v.bareBuffer.InsertText(nullptr, CTextPosition(10, 50000), L"x", end);
        v.bare->Refresh(false);
        v.bare->Update();
        Pump();
    }
}
} // namespace

BENCHMARK(OpenST)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CheckKeywords)->Unit(benchmark::kMillisecond);
BENCHMARK(TokeniseOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeST)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeBare)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv);
}
