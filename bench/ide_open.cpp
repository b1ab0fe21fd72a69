// Opening a large project in the IDE: bench/project_store's project (10 000 POUs, 100 000 variables) opened by
// the main frame (CMainFrame::OpenProject in this process, its project manager's events through the event hub)
// until the preprocessing has ended and the project tree is filled, beside CPrjManager::Open of the
// same project at a headless main window until its preprocessing-end event (the project manager alone). The
// difference is what the IDE adds; aim: under 1 s. Needs a display:
//   ninja bench_ide_open && xvfb-run -a build/test/bin/bench_ide_open
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <pugixml.hpp>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/wx.h>

#include "Dravonix/shell/gui/MainFrame.h"
#include "Dravonix/tree/gui/WorkspaceObj.h"
#include "QeBase/XmlHelpers.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/store/WorkspaceFileSystem.h"
#include "QeShell/gui/FrameworkApp.h"
#include "QeTranslator/PlcSource.h"
#include "os/MessageTarget.h"
#include "os/Utf8.h"
#include "HeadlessPrjWindow.h"
#include "IdeBenchApp.h"
#include "LargeProjectFile.h"
#include "WxBenchMain.h"

namespace {
namespace fs = std::filesystem;

LargeProjectFile& GetProject()
{
    static LargeProjectFile project("qe-bench-ideopen");
    return project;
}

void Pump()
{
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (loop && loop->Pending())
        loop->Dispatch();
    if (wxTheApp)
        wxTheApp->ProcessPendingEvents();
}

void BM_IdeOpenUntilTreeFilled(benchmark::State& state)
{
    GetProject();
    wxAppConsole* const wxInstance = wxApp::GetInstance();
    auto app = std::make_unique<BenchApp>();
    wxApp::SetInstance(wxInstance);
    app->OnInit();
    auto* frame = new CMainFrame;
    if (!frame->Build(*app, nullptr, false))
        throw std::runtime_error("no main frame");
    app->SetMainFrame(frame);
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    Pump();
    CPrjManager& manager = *frame->GetPrjManager();
    for (auto _ : state) {
        if (!frame->OpenProject(GetProject().path))
            throw std::runtime_error("the IDE did not open the large project");
        const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!(manager.IsPreProcessed() && frame->GetProjectTree() && frame->GetProjectTree()->GetCount() > 1)) {
            if (std::chrono::steady_clock::now() > end)
                throw std::runtime_error("the tree was not filled");
            Pump();
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        frame->CloseProject(false);
        Pump();
        state.ResumeTiming();
    }
    frame->Destroy();
    Pump();
    // The frame and its notebooks' tab controls go through the pending-delete list; they must be gone before the
    // application (and its document manager, which their destroy events reach) is.
    for (int i = 0; i < 10 && !wxPendingDelete.IsEmpty(); ++i)
        wxTheApp->ProcessIdle();
    wxTheApp->SetTopWindow(nullptr);
    app->GetExtensionMng().TerminateAll();
    app.reset();
    wxApp::SetInstance(wxInstance);
}
BENCHMARK(BM_IdeOpenUntilTreeFilled)->Unit(benchmark::kMillisecond)->Iterations(3);

// The project manager alone at a headless main window (bench/HeadlessPrjWindow.h).
void BM_ManagerOpenHeadless(benchmark::State& state)
{
    GetProject();
    HeadlessWindow window;
    for (auto _ : state) {
        if (!window.OpenUntilPreprocessed(GetProject().path))
            throw std::runtime_error("the project manager did not open the large project");
        state.PauseTiming();
        window.Close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ManagerOpenHeadless)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace

int main(int argc, char** argv)
{
    // The system's command ids lie above the range wx's menus check for: the assertion is expected.
    wxSetAssertHandler(nullptr);
    return RunWxBenchmarks(argc, argv);
}
