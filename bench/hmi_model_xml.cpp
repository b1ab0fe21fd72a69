// Reading and writing a page project of 100 pages with 100 controls each (every control kind in turn, with
// events, chart tracks and button actions), against the XML layer's bare work on the same document in the same run:
// a read against the bare parse of the text; a write (the model made into a fresh document, saved to text)
// against the same document's nodes copied into a fresh document and saved (BareWrite: the same nodes made and the
// same text saved, without the model; checked at the start to give the write's text byte for byte). Throughput is
// reported in bytes per second of the document.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <vector>
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"

namespace {

constexpr PAGEObjType Kinds[] = {
    PAGEOBJ_STRING,   PAGEOBJ_LINE,     PAGEOBJ_RECT,   PAGEOBJ_TEXTBOX, PAGEOBJ_EDIT,
    PAGEOBJ_COMBOBOX, PAGEOBJ_CHECKBOX, PAGEOBJ_BUTTON, PAGEOBJ_IMAGE,   PAGEOBJ_ANIMATION,
    PAGEOBJ_PROGRESS, PAGEOBJ_CUSTOM,   PAGEOBJ_CHART,  PAGEOBJ_TREND,
};

std::string Write(CPageCode& code)
{
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::WriterVersion));
    code.SerializeXML(doc, root, nullptr);
    return doc.SaveToBytes(true, XmlEncoding::Utf8);
}

// The bare write: the document's nodes copied into a fresh document, saved as the model's write saves.
std::string BareWrite(const CXmlDocument& source)
{
    CXmlDocument doc;
    for (pugi::xml_node child : source.children())
        doc.append_copy(child);
    return doc.SaveToBytes(true, XmlEncoding::Utf8);
}

struct Project {
    std::string text;

    Project()
    {
        CPageCode::SetVersion(CPageCode::WriterVersion);
        CPageCodeString::SetVersion(1);
        CPageCodeEdit::SetVersion(1);
        CPageCodeButton::SetVersion(4);
        CPageCodeChart::SetVersion(2);
        CPageCode code;
        for (int p = 0; p < 100; ++p) {
            auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
            page->m_name = L"Page" + std::to_wstring(p);
            code.m_pages.AddTail(page);
            for (int c = 0; c < 100; ++c) {
                CPageCodeObj* control = CPageCode::CreatePageObj(Kinds[c % std::size(Kinds)]);
                control->m_name = L"C" + std::to_wstring(c);
                control->m_x = c;
                control->SetEventCode(L"OnPress", L"Proc" + std::to_wstring(c));
                if (auto* chart = dynamic_cast<CPageCodeChart*>(control)) {
                    chart->m_tracks[0].m_variable = L"Temp";
                    chart->m_tracks[1].m_variable = L"Level";
                }
                if (auto* button = dynamic_cast<CPageCodeButton*>(control)) {
                    button->m_action = new CPageCodeAction;
                    button->m_action->m_text = L"Page1";
                }
                code.AddPageObj(page->m_name, L"", control);
            }
        }
        text = Write(code);
        CXmlDocument doc;
        if (!doc.LoadBytes(text.data(), text.size()) || BareWrite(doc) != text)
            throw std::runtime_error("the bare write does not give the model's text");
    }
};

const Project& GetProject()
{
    static Project project;
    return project;
}

void BM_ReadPageProject(benchmark::State& state)
{
    const Project& p = GetProject();
    for (auto _ : state) {
        CXmlDocument doc;
        if (!doc.LoadBytes(p.text.data(), p.text.size()))
            throw std::runtime_error("the document does not load");
        CPageCode code;
        if (!code.ParseXML(doc, doc.document_element(), nullptr, nullptr))
            throw std::runtime_error("the page project does not read");
        benchmark::DoNotOptimize(code.GetPagesNum());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.text.size()));
    state.counters["bytes"] = double(p.text.size());
}
BENCHMARK(BM_ReadPageProject)->Unit(benchmark::kMillisecond);

void BM_BareParse(benchmark::State& state)
{
    const Project& p = GetProject();
    for (auto _ : state) {
        CXmlDocument doc;
        if (!doc.LoadBytes(p.text.data(), p.text.size()))
            throw std::runtime_error("the document does not load");
        benchmark::DoNotOptimize(doc.first_child());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * p.text.size()));
}
BENCHMARK(BM_BareParse)->Unit(benchmark::kMillisecond);

void BM_WritePageProject(benchmark::State& state)
{
    const Project& p = GetProject();
    CXmlDocument doc;
    doc.LoadBytes(p.text.data(), p.text.size());
    CPageCode code;
    if (!code.ParseXML(doc, doc.document_element(), nullptr, nullptr))
        throw std::runtime_error("the page project does not read");
    for (auto _ : state)
        benchmark::DoNotOptimize(Write(code).size());
    state.SetBytesProcessed(int64_t(state.iterations() * p.text.size()));
}
BENCHMARK(BM_WritePageProject)->Unit(benchmark::kMillisecond);

// The XML layer's own work for the same text: the document's nodes made afresh and saved.
void BM_BareSave(benchmark::State& state)
{
    const Project& p = GetProject();
    CXmlDocument doc;
    doc.LoadBytes(p.text.data(), p.text.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(BareWrite(doc).size());
    state.SetBytesProcessed(int64_t(state.iterations() * p.text.size()));
}
BENCHMARK(BM_BareSave)->Unit(benchmark::kMillisecond);

// The ratios themselves, with the model's work and the bare work taken in turn within each iteration, so a
// machine whose speed drifts during the run slows both alike: the least time of each over the iterations.
double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void BM_ReadRatio(benchmark::State& state)
{
    const Project& p = GetProject();
    double model = 1e9, bare = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            CXmlDocument doc;
            doc.LoadBytes(p.text.data(), p.text.size());
            benchmark::DoNotOptimize(doc.first_child());
        }
        bare = std::min(bare, Seconds(start));
        start = std::chrono::steady_clock::now();
        {
            CXmlDocument doc;
            doc.LoadBytes(p.text.data(), p.text.size());
            CPageCode code;
            if (!code.ParseXML(doc, doc.document_element(), nullptr, nullptr))
                throw std::runtime_error("the page project does not read");
            benchmark::DoNotOptimize(code.GetPagesNum());
        }
        model = std::min(model, Seconds(start));
    }
    state.counters["model_ms"] = model * 1e3;
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["ratio"] = model / bare;
}
BENCHMARK(BM_ReadRatio)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_WriteRatio(benchmark::State& state)
{
    const Project& p = GetProject();
    CXmlDocument doc;
    doc.LoadBytes(p.text.data(), p.text.size());
    CPageCode code;
    if (!code.ParseXML(doc, doc.document_element(), nullptr, nullptr))
        throw std::runtime_error("the page project does not read");
    double model = 1e9, bare = 1e9;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(BareWrite(doc).size());
        bare = std::min(bare, Seconds(start));
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(Write(code).size());
        model = std::min(model, Seconds(start));
    }
    state.counters["model_ms"] = model * 1e3;
    state.counters["bare_ms"] = bare * 1e3;
    state.counters["ratio"] = model / bare;
}
BENCHMARK(BM_WriteRatio)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace

BENCHMARK_MAIN();
