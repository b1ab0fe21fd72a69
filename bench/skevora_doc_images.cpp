// The documentation's page images with their controls ("Generate Doc."): 200 pages of 320 x 240, twelve controls each
// (titles, edits, check boxes, buttons), each page drawn by the page widgets into the toolkit's drawing context over
// its pixels and written as a 32-bit BMP ("per_page_ms"), beside a bare toolkit baseline in the same run: a
// wxMemoryDC that fills the page, draws each control's rectangle and text and saves the bitmap as BMP. Aim: under
// 20 ms a page.
// Run: ninja bench_skevora_doc_images, then xvfb-run -a build/test/bin/bench_skevora_doc_images
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include <wx/bitmap.h>
#include <wx/dcmemory.h>

#include "GeneratedPageProject.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeScreenHub/PageManager.h"
#include "SkevoraStudio/shell/core/PageImages.h"
#include "WxBenchMain.h"
#include "os/Environment.h"
#include "os/Utf8.h"
#include "os/gui/WxDC.h"

namespace {
namespace fs = std::filesystem;
constexpr int kPages = 200;
constexpr int kControls = 12;

// The chain project of kPages pages made new in a temporary folder and opened.
struct DocProject {
    fs::path folder = fs::temp_directory_path() / ("qe-bench-docimages-" + std::to_string(::getpid()));
    std::unique_ptr<CPageManager> manager;

    DocProject()
    {
        const CNewPrjData data = pageproject::ExampleRecord(folder, L"chain");
        std::wstring pajx;
        {
            CPageManager maker(qe::GetCurrentFolder(), nullptr, nullptr, L"");
            maker.SetCmdLineCompFlag(true);
            if (!maker.CreateNewProject(data, pajx).empty())
                return;
        }
        if (!pageproject::WriteChainPageSource(fs::path(qe::PathFromWide(pajx)).replace_extension(".pagx"), kPages,
                                               kControls))
            return;
        manager = std::make_unique<CPageManager>(qe::GetCurrentFolder(), nullptr, nullptr, L"");
        manager->SetCmdLineCompFlag(true);
        if (manager->Open(pajx) != PGMERR_DONE || !manager->WaitBckOperationEnd() || !manager->IsOpen())
            manager.reset();
    }
    ~DocProject()
    {
        manager.reset();
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
};

DocProject& Project()
{
    static DocProject project;
    return project;
}

std::vector<CPageCodeWnd*> Pages(CPageManager& manager)
{
    std::vector<CPageCodeWnd*> pages;
    for (CPageCodeObj* object : *manager.GetObjList())
        if (auto* page = dynamic_cast<CPageCodeWnd*>(object))
            pages.push_back(page);
    return pages;
}

void DesignerPageImages(benchmark::State& state)
{
    CPageManager* manager = Project().manager.get();
    if (!manager) {
        state.SkipWithError("the page project did not open");
        return;
    }
    const fs::path images = Project().folder / "docImages";
    const skevora::PageRenderer renderer = skevora::MakePageImageRenderer(
        *manager, [](qe::PixelImage& image) -> std::unique_ptr<qe::CDC> { return std::make_unique<qe::CWxDC>(&image); });
    const std::vector<CPageCodeWnd*> pages = Pages(*manager);
    std::vector<std::uint32_t> pixels;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        skevora::PrepareEmptyFolder(images);
        for (CPageCodeWnd* page : pages) {
            pixels.assign(std::size_t(page->m_width) * std::size_t(page->m_height), page->m_backColour & 0xFFFFFF);
            if (!renderer(page->m_name, page->m_width, page->m_height, pixels)) {
                state.SkipWithError("a page was not drawn");
                return;
            }
            skevora::WriteBmp32(images / (qe::Utf8FromWide(page->m_name) + ".bmp"), page->m_width, page->m_height,
                                pixels);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_page_ms"] = seconds * 1000.0 / double(state.iterations()) / double(pages.size());
}

// The same pages as rectangles and texts of the toolkit alone.
void BareToolkitPageImages(benchmark::State& state)
{
    CPageManager* manager = Project().manager.get();
    if (!manager) {
        state.SkipWithError("the page project did not open");
        return;
    }
    const fs::path images = Project().folder / "bareImages";
    const std::vector<CPageCodeWnd*> pages = Pages(*manager);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        skevora::PrepareEmptyFolder(images);
        for (CPageCodeWnd* page : pages) {
            wxBitmap bitmap(page->m_width, page->m_height, 32);
            {
                wxMemoryDC dc(bitmap);
                dc.SetBackground(*wxWHITE_BRUSH);
                dc.Clear();
                dc.SetPen(*wxBLACK_PEN);
                dc.SetBrush(*wxLIGHT_GREY_BRUSH);
                CPageCodeWndControlIterator controls(*page);
                for (CPageCodeObj* control = controls.GetNextControl(); control; control = controls.GetNextControl()) {
                    dc.DrawRectangle(control->m_x, control->m_y, control->m_width, control->m_height);
                    dc.DrawText(wxString(control->m_name), control->m_x + 2, control->m_y + 1);
                }
            }
            bitmap.SaveFile(wxString((images / (qe::Utf8FromWide(page->m_name) + ".bmp")).string()),
                            wxBITMAP_TYPE_BMP);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["per_page_ms"] = seconds * 1000.0 / double(state.iterations()) / double(pages.size());
}

BENCHMARK(DesignerPageImages)->Unit(benchmark::kMillisecond);
BENCHMARK(BareToolkitPageImages)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunWxBenchmarks(argc, argv, [] { Project().manager.reset(); });
}
