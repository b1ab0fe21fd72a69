// Printing a project of 500 POUs (the example's project with 500 generated IL and ST programs) as one job on a
// PostScript context: CPrjPrintManager lays the job out and prints every page (title block, header, numbered
// listing, the globals) through qe::CWxPrintDC. Beside it, in the same run, a bare wxPostScriptDC loop writes
// the same number of pages holding the same declaration and body lines with a frame on each page. Goal: the
// project job within 2x of the bare loop. Run under a display: xvfb-run -a build/test/bin/bench_project_print.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <wx/dcps.h>
#include <wx/cmndata.h>

#include "GeneratedProject.h"
#include "WxBenchMain.h"
#include "Dravonix/projectui/core/AutomationMng.h"
#include "Dravonix/projectui/gui/ProjectPrint.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeProjectCore/symbols/VarsString.h"
#include "QeTranslator/PlcProgram.h"
#include "os/gui/WxPrintDC.h"

namespace fs = std::filesystem;

namespace {
constexpr int kPous = 500;

struct Project {
    fs::path folder;
    std::shared_ptr<CAutomationMng> automation;
    CPrjManager* manager = nullptr;
    std::vector<std::wstring> lines; // every POU's declarations and body, line by line
    int pages = 0;                   // the job's page count
};

Project& TheProject()
{
    static Project project;
    return project;
}

bool OpenProject()
{
    Project& p = TheProject();
    if (p.manager)
        return true;
    p.folder = fs::temp_directory_path() / ("qe-bench-print-" + std::to_string(::getpid()));
    fs::remove_all(p.folder);
    fs::path file;
    if (!WriteGeneratedProject(p.folder, kPous, file))
        return false;
    CAutomationMng::SetProgramFolder(qe::WideFromPath(fs::read_symlink("/proc/self/exe").parent_path()));
    p.automation = std::make_shared<CAutomationMng>();
    if (!p.automation->CreateOwnPrjManager() || !p.automation->Open(qe::WideFromPath(file), true))
        return false;
    p.manager = p.automation->GetPrjManager();
    for (int i = 0; i < 6000 && (p.manager->IsCompiling() || !p.manager->IsPreProcessed()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    CPrjPrintManager job;
    job.SetProject(p.manager);
    for (CPlcProgram* pou : job.ProjectPOUs()) {
        CVarsString declarations;
        declarations.SetPlcProgram(pou, true);
        for (const std::wstring& text : {declarations.GetText(), pou->GetSourceText()}) {
            std::size_t start = 0;
            while (start <= text.size()) {
                const std::size_t end = text.find(L'\n', start);
                p.lines.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
                if (end == std::wstring::npos)
                    break;
                start = end + 1;
            }
        }
    }
    return true;
}

wxPrintData PostScriptData(const fs::path& file)
{
    wxPrintData data;
    data.SetFilename(file.string());
    data.SetPrintMode(wxPRINT_MODE_FILE);
    data.SetPaperId(wxPAPER_A4);
    return data;
}

void BM_ProjectJob(benchmark::State& state)
{
    if (!OpenProject()) {
        state.SkipWithError("project not opened");
        return;
    }
    Project& p = TheProject();
    const fs::path out = p.folder / "job.ps";
    double prepare = 0; // the layout's share (ms over all iterations)
    for (auto _ : state) {
        wxPostScriptDC dc(PostScriptData(out));
        dc.StartDoc("project");
        qe::CWxPrintDC context(dc);
        CPrjPrintManager job;
        job.SetProject(p.manager);
        const auto start = std::chrono::steady_clock::now();
        p.pages = job.Prepare(context);
        prepare += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        for (int page = 0; page < p.pages; ++page) {
            dc.StartPage();
            job.PrintJobPage(context, page);
            dc.EndPage();
        }
        dc.EndDoc();
    }
    state.counters["pages"] = p.pages;
    state.counters["bytes"] = double(fs::file_size(out));
    // QE_BENCH_KEEP_PS=<file> keeps the job's PostScript for comparing outputs (ps2pdf, pdftotext).
    if (const char* keep = std::getenv("QE_BENCH_KEEP_PS")) {
        std::error_code ec;
        fs::copy_file(out, keep, fs::copy_options::overwrite_existing, ec);
    }
    state.counters["layout_ms"] = prepare / double(state.iterations());
}

// The same lines and pages written by wx alone: a frame, a header line, the lines at a fixed pitch.
void BM_BarePostScript(benchmark::State& state)
{
    if (!OpenProject() || TheProject().pages <= 0) {
        state.SkipWithError("run the project job first");
        return;
    }
    Project& p = TheProject();
    const fs::path out = p.folder / "bare.ps";
    const std::size_t perPage = (p.lines.size() + std::size_t(p.pages) - 1) / std::size_t(p.pages);
    for (auto _ : state) {
        wxPostScriptDC dc(PostScriptData(out));
        dc.StartDoc("bare");
        wxFont font(wxFontInfo(6).Family(wxFONTFAMILY_TELETYPE));
        dc.SetFont(font);
        const wxSize size = dc.GetSize();
        const int pitch = dc.GetCharHeight();
        std::size_t line = 0;
        for (int page = 0; page < p.pages; ++page) {
            dc.StartPage();
            dc.DrawRectangle(20, 20, size.x - 40, size.y - 40);
            dc.DrawText(wxString::Format("Page:%d of %d", page + 1, p.pages), 30, 25);
            int y = 30 + pitch;
            for (std::size_t n = 0; n < perPage && line < p.lines.size(); ++n, ++line, y += pitch)
                dc.DrawText(p.lines[line], 30, y);
            dc.EndPage();
        }
        dc.EndDoc();
    }
    state.counters["pages"] = p.pages;
    state.counters["lines"] = double(p.lines.size());
    state.counters["bytes"] = double(fs::file_size(out));
}

BENCHMARK(BM_ProjectJob)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_BarePostScript)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] {
        Project& p = TheProject();
        p.automation.reset();
        fs::remove_all(p.folder);
    });
}
