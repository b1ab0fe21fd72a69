// Saving a page project of 300 pages with 40 controls each (the control kinds in turn, with events) through
// the page manager (page source with its backup copy, palette file, page project file, devices list),
// against the XML layer's own save of the same page source document to a file, in the same run.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <unistd.h>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "BenchFolder.h"
#include "QeScreenHub/PageManager.h"
#include "os/Utf8.h"
#include "os/Environment.h"

namespace {

constexpr PAGEObjType Kinds[] = {
    PAGEOBJ_STRING,   PAGEOBJ_LINE,     PAGEOBJ_RECT,   PAGEOBJ_TEXTBOX, PAGEOBJ_EDIT,
    PAGEOBJ_COMBOBOX, PAGEOBJ_CHECKBOX, PAGEOBJ_BUTTON, PAGEOBJ_IMAGE,   PAGEOBJ_ANIMATION,
    PAGEOBJ_PROGRESS, PAGEOBJ_CUSTOM,   PAGEOBJ_CHART,  PAGEOBJ_TREND,
};

using Folder = BenchFolder;

struct Project {
    Folder folder;
    std::unique_ptr<CPageManager> pm;

    Project()
    {
        std::ofstream(folder.path / "Big.pajx")
            << "<pagProject><pages>Big.pagx</pages><target><tgt>t.tgt</tgt></target></pagProject>";
        pm = std::make_unique<CPageManager>(qe::GetCurrentFolder(), nullptr, nullptr, L"dravonixc");
        pm->SetPreProcessingStarter([](CPageManager&) { return true; });
        if (pm->Open(folder("Big.pajx")) != PGMERR_DONE)
            throw std::runtime_error("the project does not open");
        CPageCode::SetVersion(CPageCode::WriterVersion);
        CPageCodeButton::SetVersion(4);
        CPageCode& code = pm->GetPageCode();
        for (int p = 0; p < 300; ++p) {
            auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
            page->m_name = L"Page" + std::to_wstring(p);
            page->m_backColour = 0x102030u + std::uint32_t(p);
            code.m_pages.AddTail(page);
            for (int c = 0; c < 40; ++c) {
                CPageCodeObj* control = CPageCode::CreatePageObj(Kinds[c % std::size(Kinds)]);
                control->m_name = L"C" + std::to_wstring(c);
                control->m_x = c;
                control->SetEventCode(L"OnPress", L"Proc" + std::to_wstring(c));
                code.AddPageObj(page->m_name, L"", control);
            }
        }
    }
    // The page source document as the page manager builds it.
    std::unique_ptr<CXmlDocument> Source()
    {
        auto document = std::make_unique<CXmlDocument>();
        const pugi::xml_node root = document->CreateWithRoot(L"PRJ_RESOURCES", L"UTF-16");
        qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::WriterVersion));
        pm->GetPageCode().SerializeXML(*document, root, &pm->GetProcManager());
        return document;
    }
};

Project& GetProject()
{
    static Project project;
    return project;
}

void BM_PageManagerSave(benchmark::State& state)
{
    Project& p = GetProject();
    for (auto _ : state)
        if (p.pm->Save(true) != PGMERR_DONE)
            throw std::runtime_error("the save failed");
    state.counters["bytes"] = double(std::filesystem::file_size(p.folder.path / "Big.pagx"));
}
BENCHMARK(BM_PageManagerSave)->Unit(benchmark::kMillisecond);

// The XML layer alone: the page source document, built once, saved to a file.
void BM_BareSaveFile(benchmark::State& state)
{
    Project& p = GetProject();
    const std::unique_ptr<CXmlDocument> document = p.Source();
    const std::wstring path = p.folder("Bare.pagx");
    for (auto _ : state)
        if (!document->SaveFile(path, true))
            throw std::runtime_error("the save failed");
}
BENCHMARK(BM_BareSaveFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
