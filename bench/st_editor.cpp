// The ST editor over a body of 100 000 lines: opening it (buffer, cookies down to the last line, first paint)
// and the keyword check run before it is stored, beside one QeSyntax tokenisation of the same text; keystrokes
// on line 50 000 until the window is repainted, beside a bare wxWindow drawing the same rows.
// The keystrokes are the IDE's: the body is the program "Big" of bench/project_store's large project (10 000 POUs,
// 100 000 variables) with its names declared, opened in the main frame with the project manager, automatic
// declaration on (its scan looks every name of a finished line up in the project), and the keys sent to the
// editor's window as the toolkit sends them. Each keystroke goes into a line of its own from line 50 000 on, a
// digit into the line's number, so that the line stays valid (typed into one line, the figure would grow with the
// line's length across the runs): the caret is placed there untimed, and when the line is out of view the view is
// scrolled to show it at the top and left to settle, so that no scroll's paint falls into a keystroke's time.
// Needs a display: xvfb-run -a build/test/bin/bench_st_editor
#include <benchmark/benchmark.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <unistd.h>

#include "BareRows.h"
#include "IdeBenchApp.h"
#include "LargeProjectFile.h"
#include "Dravonix/shell/gui/Documents.h"
#include "Dravonix/shell/gui/MainFrame.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeSyntax/Parser.h"
#include "TextFile.h"
#include "WxBenchMain.h"
#include "os/Profile.h"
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

// The names the body uses, declared in its program.
void AddBigProgram(CPlcModule& module)
{
    auto* big = new CPlcProgram(L"Big", TYSRC_ST);
    for (int i = 0; i < 97; ++i)
        big->AddVariable(new CPlcVar(L"counter_" + std::to_wstring(i), L"DINT"), PLCVARLIST_LOCAL);
    big->AddVariable(new CPlcVar(L"value", L"DINT"), PLCVARLIST_LOCAL);
    big->AddVariable(new CPlcVar(L"x", L"DINT"), PLCVARLIST_LOCAL);
    big->SetSourceText(Body());
    module.AddObject(big);
}

// The IDE of this process: its main frame (the top window, so that every editor finds the project manager) with
// the large project open and preprocessed.
struct Ide {
    std::unique_ptr<LargeProjectFile> project;
    wxAppConsole* wxInstance = nullptr;
    std::unique_ptr<BenchApp> app;
    CMainFrame* frame = nullptr;
    Ide()
    {
        project = std::make_unique<LargeProjectFile>("qe-bench-steditor", AddBigProgram);
        wxInstance = wxApp::GetInstance();
        app = std::make_unique<BenchApp>();
        wxApp::SetInstance(wxInstance);
        app->OnInit();
        qe::Profile::Application().WriteInt(L"Settings", L"AutoDeclarationOfVars", 1);
        RegisterSourceEditors();
        CreateEditorTemplates(*app->GetDocManager());
        frame = new CMainFrame;
        if (!frame->Build(*app, nullptr, false))
            throw std::runtime_error("no main frame");
        app->SetMainFrame(frame);
        wxTheApp->SetTopWindow(frame);
        frame->SetSize(wxSize(1400, 800));
        frame->Show();
        Pump();
        if (!frame->OpenProject(project->path))
            throw std::runtime_error("the IDE did not open the project");
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!frame->GetPrjManager()->IsPreProcessed()) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("the project was not preprocessed");
            Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    void Close()
    {
        frame->SetBoxHook([](const std::wstring&, unsigned) { return qe::shell::kIdNo; });
        app->GetDocManager()->CloseDocuments(true);
        frame->CloseProject(false);
        frame->Destroy();
        Pump();
        for (int i = 0; i < 10 && !wxPendingDelete.IsEmpty(); ++i)
            wxTheApp->ProcessIdle();
        wxTheApp->SetTopWindow(nullptr);
        app->GetExtensionMng().TerminateAll();
        app.reset();
        wxApp::SetInstance(wxInstance);
        project.reset();
    }
};

Ide& TheIde()
{
    static Ide* ide = new Ide;
    return *ide;
}

wxFrame* Frame()
{
    static wxFrame* frame = [] {
        TheIde();
        auto* f = new wxFrame(TheIde().frame, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1400, 800));
        f->SetSizer(new wxBoxSizer(wxHORIZONTAL));
        f->Show();
        Pump();
        return f;
    }();
    return frame;
}

void OpenST(benchmark::State& state)
{
    Frame(); // the IDE started and its project opened before the first open is timed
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

// A key as the toolkit delivers it to the focused editor: wxEVT_KEY_DOWN for a navigation key, wxEVT_CHAR for a
// character.
void SendKey(wxWindow* window, wxEventType type, int code)
{
    wxKeyEvent event(type);
    event.m_keyCode = code;
    event.m_uniChar = type == wxEVT_CHAR ? wxChar(code) : wxChar(WXK_NONE);
    event.SetEventObject(window);
    event.SetId(window->GetId());
    window->GetEventHandler()->ProcessEvent(event);
}

struct Views {
    int paints = 0; // of our window
    CCrystalTextBuffer bareBuffer;
    CSourceEditWnd* ours = nullptr;
    BareRows* bare;
    Views()
    {
        Ide& ide = TheIde();
        auto* big = ide.frame->GetPrjManager()->GetMainModule()->GetPrograms().FindEl(L"Big");
        auto* doc = big ? ide.frame->OpenObjectDocument(big) : nullptr;
        if (auto* view = doc ? dynamic_cast<CSourceView*>(doc->GetFirstView()) : nullptr)
            ours = view->SourceWindow();
        if (!ours)
            throw std::runtime_error("the ST editor of Big did not open");
        ours->Bind(wxEVT_PAINT, [this](wxPaintEvent& event) {
            ++paints;
            event.Skip();
        });
        bareBuffer.LoadFromString(Body());
        bare = new BareRows(Frame(), bareBuffer);
        Frame()->GetSizer()->Add(bare, 1, wxEXPAND);
        Frame()->Layout();
        Pump();
        ours->SetFocus();
        Pump();
    }
};

Views& TheViews()
{
    static Views* views = new Views;
    return *views;
}

// The next line a keystroke goes into, from line 50 000 on, and where its digit goes: in the number after "> "
// of a statement line (comment lines are passed by). The iterations are fixed, so that a run stays in the middle
// of the body.
constexpr int kKeystrokes = 200;
int g_nextLine = 50000;

CTextPosition NextTypedPosition(const CCrystalTextBuffer& buffer)
{
    for (;; ++g_nextLine) {
        const std::wstring text = buffer.GetLineText(g_nextLine);
        if (const size_t at = text.find(L"> "); at != std::wstring::npos && text.find(L"*)") == std::wstring::npos)
            return CTextPosition(int(at) + 3, g_nextLine++);
    }
}

// Untimed: the caret on a fresh line, the line in view, and the window painted.
void PlaceCaret(Views& v, CTextPosition at)
{
    CSourceEditWnd& window = *v.ours;
    CSourceEditView& view = window.SourceView();
    if (at.y < view.GetTopLine() || at.y >= view.GetTopLine() + view.GetVisibleLines() - 1) {
        view.ScrollToLine(at.y);
        window.Update();
        WxSettlePaints(v.paints);
    }
    view.SetCursorPos(at);
    view.SetSelection(at, at);
    view.SetAnchor(at);
    window.Update();
    Pump();
}

// A digit typed into a fresh line.
void KeystrokeST(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        state.PauseTiming();
        PlaceCaret(v, NextTypedPosition(*v.ours->View().GetBuffer()));
        state.ResumeTiming();
        SendKey(v.ours, wxEVT_CHAR, '7');
        v.ours->Update();
        Pump();
    }
}

// The caret leaves a line just typed into (Down): automatic declaration scans the line and looks its names up.
void LeaveTypedLineST(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        state.PauseTiming();
        PlaceCaret(v, NextTypedPosition(*v.ours->View().GetBuffer()));
        SendKey(v.ours, wxEVT_CHAR, '7');
        v.ours->Update();
        Pump();
        state.ResumeTiming();
        SendKey(v.ours, wxEVT_KEY_DOWN, WXK_DOWN);
        v.ours->Update();
        Pump();
    }
}

void KeystrokeBare(benchmark::State& state)
{
    Views& v = TheViews();
    for (auto _ : state) {
        state.PauseTiming();
        const CTextPosition at = NextTypedPosition(v.bareBuffer);
        if (at.y < v.bare->top || at.y >= v.bare->top + 25) {
            v.bare->top = at.y;
            v.bare->Refresh(false);
            v.bare->Update();
            Pump();
        }
        state.ResumeTiming();
        CTextPosition end;
        v.bareBuffer.InsertText(nullptr, at, L"7", end);
        v.bare->RefreshRow(at.y);
        v.bare->Update();
        Pump();
    }
}
} // namespace

BENCHMARK(OpenST)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CheckKeywords)->Unit(benchmark::kMillisecond);
BENCHMARK(TokeniseOnce)->Unit(benchmark::kMillisecond);
BENCHMARK(KeystrokeST)->Unit(benchmark::kMillisecond)->Iterations(kKeystrokes)->Repetitions(3);
BENCHMARK(LeaveTypedLineST)->Unit(benchmark::kMillisecond)->Iterations(kKeystrokes)->Repetitions(3);
BENCHMARK(KeystrokeBare)->Unit(benchmark::kMillisecond)->Iterations(kKeystrokes)->Repetitions(3);

int main(int argc, char** argv)
{
    // The IDE's settings in a folder of this run: automatic declaration is switched on there.
    char folder[] = "/tmp/qe-bench-steditor-config-XXXXXX";
    const std::filesystem::path config = ::mkdtemp(folder);
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The system's command ids lie above the range wx's menus check for: the assertion is expected.
    wxSetAssertHandler(nullptr);
    const int result = RunWxBenchmarks(argc, argv, [] { TheIde().Close(); });
    std::filesystem::remove_all(config);
    return result;
}
