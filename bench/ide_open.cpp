// Opening a large project in the IDE: bench/project_store's project (10 000 POUs, 100 000 variables) opened by
// the main frame (CMainFrame::OpenProject in this process, its project manager's events through the event hub)
// until the preprocessing has ended and the project tree stand-in is filled, beside CPrjManager::Open of the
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
#include "LargeModule.h"

namespace {
namespace fs = std::filesystem;

struct Project {
    fs::path folder;
    std::wstring path;
    Project()
    {
        std::string name = (fs::temp_directory_path() / "qe-bench-ideopen-XXXXXX").string();
        folder = ::mkdtemp(name.data()) ? fs::path(name) : fs::temp_directory_path();
        path = qe::WideFromUtf8((folder / "large.plcprj").string());
        auto module = BuildModule();
        CPlcSource writer(true);
        pugi::xml_document doc;
        CWorkspaceFileSystem wks;
        wks.Init(path);
        wks.SetSourceContent(XmlGetFormattedString(writer.XMLSaveModule(*module, nullptr, doc), true, true));
        std::wstring message;
        if (!wks.SaveWorkspace(nullptr, message, true, L""))
            throw std::runtime_error("the large project could not be saved");
    }
    ~Project()
    {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
};
Project& GetProject()
{
    static Project project;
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

class BenchApp : public qe::shell::CQeFrameworkApp {
public:
    BenchApp()
    {
        qe::shell::FrameworkParameters p;
        p.applicationName = L"Dravonix";
        p.showSplash = false;
        SetParameters(p);
    }
    int MessageBox(const std::wstring&, const std::wstring&, std::uint32_t) override { return qe::shell::kIdNo; }
};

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
    wxTheApp->SetTopWindow(nullptr);
    app->GetExtensionMng().TerminateAll();
    app.reset();
    wxApp::SetInstance(wxInstance);
}
BENCHMARK(BM_IdeOpenUntilTreeFilled)->Unit(benchmark::kMillisecond)->Iterations(3);

// The project manager alone at a headless main window (as in bench/project_store).
class HeadlessWindow {
public:
    HeadlessWindow()
        : m_loop([this](qe::UINT m, qe::WPARAM w, qe::LPARAM l) { return Handle(m, w, l); }),
          m_manager(L"/opt/dravonix", qe::WideFromUtf8(fs::temp_directory_path().string()))
    {
        m_loop.Start();
        m_manager.SetMainWindow(&m_loop, prj::kIdeEventMessage, prj::kIdeTaskMessage, false);
    }
    ~HeadlessWindow()
    {
        Run([this] { m_manager.Close(false); });
        m_loop.Stop();
    }
    void Run(const std::function<void()>& fn)
    {
        std::function<void()> call = fn;
        m_loop.Send(kRun, 0, reinterpret_cast<qe::LPARAM>(&call));
    }
    bool OpenUntilPreprocessed(const std::wstring& path)
    {
        {
            std::lock_guard hold(m_lock);
            m_ended = false;
        }
        bool opened = false;
        Run([&] { opened = m_manager.Open(path, true, false, CPrjManager::RESTORE_NEVER); });
        std::unique_lock hold(m_lock);
        return opened && m_changed.wait_for(hold, std::chrono::minutes(1), [&] { return m_ended; }) &&
               m_manager.IsPreProcessed();
    }
    void Close()
    {
        Run([this] { m_manager.Close(false); });
    }

private:
    static constexpr qe::UINT kRun = qe::WM_USER + 77;
    qe::LRESULT Handle(qe::UINT message, qe::WPARAM wParam, qe::LPARAM lParam)
    {
        if (message == kRun)
            (*reinterpret_cast<std::function<void()>*>(lParam))();
        else if (message == prj::kIdeTaskMessage)
            m_manager.Message(unsigned(wParam), long(lParam));
        else if (message == prj::kIdeEventMessage && wParam == prj::PRJEVT_PREPROCESS_END) {
            std::lock_guard hold(m_lock);
            m_ended = true;
            m_changed.notify_all();
        }
        return 0;
    }
    qe::MessageLoop m_loop;
    CPrjManager m_manager;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_ended = false;
};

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
    wxApp::SetInstance(new wxApp());
    // The system's command ids lie above the range wx's menus check for: the assertion is expected.
    wxSetAssertHandler(nullptr);
    int wxArgc = 1;
    if (!wxEntryStart(wxArgc, argv)) {
        std::fprintf(stderr, "wx could not start: run under xvfb-run -a\n");
        return 2;
    }
    {
        wxGUIEventLoop loop;
        wxEventLoopActivator active(&loop);
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    wxEntryCleanup();
    return 0;
}
