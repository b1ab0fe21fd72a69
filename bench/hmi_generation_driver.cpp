// The page manager's generation run (CompileIEC, generate only, in command-line mode) over a page project of
// 300 pages with 10 controls each, 20 of them pop-ups, opened by keys from the first two pages: the code file and the
// interface library written to disk; beside it, in the same run, the page model reading the same page source
// ".pagx" (the document loaded and parsed), as the preprocessing of the project does. Reported in pages per
// second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchFolder.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcVar.h"
#include "os/Environment.h"
#include "os/Utf8.h"

namespace {

constexpr int kPages = 300;
// The pop-ups are the last pages: with 300 pages and 20 pop-ups, indexes 280 to 299.
constexpr int kPopups = 20;
constexpr int kControls = 10;
// Highest number of opening keys one page carries. The 299 pages other than the first need two
// pages of keys: 200 on Page0 and 99 on Page1.
constexpr int kKeysPerPage = 200;

// Indexed directly by the control number, so it must hold at least kControls entries.
constexpr PAGEObjType Kinds[] = {
    PAGEOBJ_STRING, PAGEOBJ_LINE, PAGEOBJ_RECT, PAGEOBJ_TEXTBOX, PAGEOBJ_EDIT,
    PAGEOBJ_COMBOBOX, PAGEOBJ_CHECKBOX, PAGEOBJ_BUTTON, PAGEOBJ_PROGRESS, PAGEOBJ_STRING,
};

// Tab-separated, one entry per line. The SCREEN size is the same 320 by 240 that WritePageSource
// stores in the page source.
const char* const kDefinition =
    "SCREEN\t320\t240\nUSE_WAITING\t1\nCOLORSET\tRGB\nBMPCOLORSET\tRGB_16\nFONT_FORMAT\tHH\nCOMPILER\t3\n"
    "CTRL\tStatic\t2\nCTRL\tEditBox\t3\nCTRL\tButton\t5\nCTRL\tComboBox\t3\nCTRL\tCheckBox\t2\nCTRL\tProgress\t2\n"
    "ENUM\t100\t13\tEnter\nENUM\t100\t27\tEsc\nENUM\t100\t8\tBack\nENUM\t100\t9\tTab\nENUM\t100\t37\tLeft\n"
    "ENUM\t100\t38\tUp\nENUM\t100\t39\tRight\nENUM\t100\t40\tDown\nENUM\t100\t46\tDel\nENUM\t100\t36\tHome\n"
    "ENUM\t100\t35\tEnd\nENUM\t100\t33\tPgUp\nENUM\t101\t0\tRunProc\nENUM\t101\t1\tOpenPage\nENUM\t101\t2\tClosePage\n"
    "ENUM\t102\t0\tEnter\nENUM\t102\t1\tEsc\nENUM\t102\t2\tLeft\nENUM\t102\t3\tRight\nENUM\t102\t4\tUp\n"
    "ENUM\t102\t5\tDown\nENUM\t102\t6\tBack\nENUM\t102\t7\tDel\nENUM\t102\t8\tTab\nENUM\t102\t9\tHome\n"
    "ENUM\t102\t10\tEnd\nENUM\t102\t14\tPgUp\n";

// The resource's ArmCortex is also the target id in the project file that the constructor writes.
const char* const kTargetFile = "CONFIGURATION Panel\n\tRESOURCE Cpu1 ON ArmCortex\n\t\tTASK Draw(ID := 2, PERIOD := "
                                "20000);\n\t\tTASK Refresh(ID := 3, PERIOD := 100000);\n\t\tTASK Trend(ID := 4, "
                                "PERIOD := 200000);\n\tEND_RESOURCE\nEND_CONFIGURATION\n";

// What the run prints, for the report of a failed run.
struct TextWindow : qe::hmi::COutWindow {
    // Grows over the whole run unless Clear is called, so a failure report takes only its end.
    std::wstring text;
    void Clear() override { text.clear(); }
    void AppendText(const std::wstring& t) override { text += t; }
};

// The page project on disk: definition, target file, page source and page project file.
struct Project {
    BenchFolder folder;
    // Taken before the constructor body opens the project, and put back by the destructor.
    std::wstring previous = qe::GetCurrentFolder();
    // Declared before pm, which is given its address: members are destroyed in reverse order, so
    // the window outlives the manager even when the constructor throws.
    TextWindow out;
    std::unique_ptr<CPageManager> pm;

    Project()
    {
        // Each temporary stream is closed at the end of its statement, so the files are complete
        // on disk before Open is called.
        std::ofstream(folder.path / "panel.def") << kDefinition;
        std::ofstream(folder.path / "panel.tgt") << kTargetFile;
        WritePageSource();
        std::ofstream(folder.path / "big.pajx")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pagProject name=\"big\"><pages>big.pagx</pages>"
               "<target id=\"ArmCortex\"><def>panel.def</def><tgt>panel.tgt</tgt></target></pagProject>\n";
        pm = std::make_unique<CPageManager>(qe::GetCurrentFolder(), nullptr, nullptr, L"dravonixc");
        pm->SetCmdLineCompFlag(true);
        pm->SetOutWindow(&out);
        // The checks run in order and stop at the first that fails: the open itself, the end of
        // the background work, then its outcome. A benchmark therefore starts only with a
        // preprocessed project.
        if (pm->Open(folder("big.pajx")) != PGMERR_DONE || !pm->WaitBckOperationEnd() || !pm->IsPreprocessed())
            throw std::runtime_error("the page project did not open");
    }
    ~Project()
    {
        // The manager is destroyed before the current folder changes back and before the folder
        // member goes.
        pm.reset();
        qe::SetCurrentFolder(previous);
    }
    // Builds the pages in memory and saves them through the model's own SerializeXML, so the
    // source has the form that the reading benchmark parses.
    void WritePageSource()
    {
        CPageCode code;
        CPageProcManager procs;
        for (int p = 0; p < kPages; ++p) {
            auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
            page->m_name = L"Page" + std::to_wstring(p);
            if (p >= kPages - kPopups) {
                page->m_windowMode = 1;
                page->m_x = 40;
                page->m_y = 40;
                page->m_width = 120;
                page->m_height = 80;
            }
            code.m_pages.AddTail(page);
            CPagePlcModule* module = procs.CreatePagePLCModule(page->m_name);
            // The two names the controls below bind to: v for those taking a number, s for text
            // boxes.
            module->AddVar(new CPlcVar(L"v", L"INT"));
            module->AddVar(new CPlcVar(L"s", L"STRING"));
            // Every other page is opened by a key of its own: pages 1 to 200 from the first page, the rest from
            // the second (a key binds one action of a page).
            for (int other = 1; other < kPages; ++other) {
                // Integer division picks the opening page: others 1 to 200 give 0 and 201 to 299
                // give 1, so pages from index 2 on get no actions.
                if ((other - 1) / kKeysPerPage != p)
                    continue;
                auto* action = new CPageCodeAction;
                // Restarts at 1 on each opening page: other 200 gets key 200 on Page0, other 201
                // gets key 1 on Page1. No key repeats within a page.
                action->m_keyCode = (other - 1) % kKeysPerPage + 1;
                action->m_actionId = 1;
                action->m_text = L"Page" + std::to_wstring(other);
                page->m_actionList.AddTail(action);
            }
            for (int c = 0; c < kControls; ++c) {
                // A pop-up takes no edit: the target has no virtual keyboard for pop-ups.
                const PAGEObjType kind = page->m_windowMode == 1 && Kinds[c] == PAGEOBJ_EDIT ? PAGEOBJ_STRING : Kinds[c];
                CPageCodeObj* control = CPageCode::CreatePageObj(kind);
                control->m_name = L"C" + std::to_wstring(c);
                control->m_x = c * 5;
                control->m_y = c * 3;
                control->m_zOrder = c;
                control->m_owner = page;
                // The first matching cast decides. Lines and rectangles have no branch here and
                // keep what CreatePageObj gave them.
                if (auto* edit = dynamic_cast<CPageCodeEdit*>(control))
                    edit->m_variable = L"v";
                else if (auto* box = dynamic_cast<CPageCodeCheckBox*>(control))
                    box->m_variable = L"v";
                else if (auto* combo = dynamic_cast<CPageCodeComboBox*>(control))
                    combo->m_variable = L"v";
                else if (auto* bar = dynamic_cast<CPageCodeProgress*>(control))
                    bar->m_variable = L"v";
                else if (auto* text = dynamic_cast<CPageCodeTextBox*>(control))
                    text->m_variable = L"s";
                else if (auto* string = dynamic_cast<CPageCodeString*>(control))
                    string->m_text = L"Label " + std::to_wstring(c);
                else if (auto* button = dynamic_cast<CPageCodeButton*>(control))
                    button->m_text = L"Go";
                // The list follows the control's own kind, so the string that replaces an edit on
                // a pop-up is filed as a string.
                page->GetListForKind(control->m_kind)->AddTail(control);
            }
        }
        code.m_screenWidth = 320;
        code.m_screenHeight = 240;
        code.GetPagesInfo()->m_firstPage = L"Page0";
        CXmlDocument doc;
        pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
        // The reading benchmark passes the root to ParseXMLVersionAndSet before it parses the
        // pages.
        qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::WriterVersion));
        code.SerializeXML(doc, root, &procs);
        // Binary mode writes the encoded bytes unchanged.
        std::ofstream(folder.path / "big.pagx", std::ios::binary) << doc.SaveToBytes(true, XmlEncoding::Utf8);
    }
};

void BM_GenerateOnly(benchmark::State& state)
{
    // Built outside the loop, so writing and opening the project are not timed; all iterations
    // share one manager.
    Project project;
    CPageManager& pm = *project.pm;
    for (auto _ : state) {
        pm.CompileIEC(COMPTYPE_GENERATE, false);
        // Generation runs on another thread; without this wait the loop would time little more
        // than its start, and the check below could come too early.
        pm.WaitBckOperationEnd();
        if (!pm.IsIECGenerated()) {
            // Holds the last 300 characters of the output. The min keeps the start from wrapping
            // below zero: 1000 characters start at 700, 100 start at 0.
            static std::string why;
            why = "the generation failed: " + qe::Utf8FromWide(project.out.text.substr(
                                                  project.out.text.size() - std::min<std::size_t>(300, project.out.text.size())));
            state.SkipWithError(why.c_str());
            // SkipWithError does not leave a range-based loop by itself.
            break;
        }
    }
    // The page count is multiplied by the iterations and divided by the elapsed time: 0.5 s per
    // iteration gives 600 pages/s.
    state.counters["pages/s"] = benchmark::Counter(double(kPages), benchmark::Counter::kIsIterationInvariantRate);
    std::error_code ec;
    // With an error code, a file that cannot be sized does not throw.
    state.counters["plc bytes"] = double(std::filesystem::file_size(project.folder.path / "big.plc", ec));
}
BENCHMARK(BM_GenerateOnly)->Unit(benchmark::kMillisecond)->UseRealTime(); // the run is on the task's thread

// The baseline: the page model reading the same page source.
void BM_ModelReadsPageSource(benchmark::State& state)
{
    Project project;
    const std::wstring path = project.folder("big.pagx");
    for (auto _ : state) {
        // Fresh objects each time, so no iteration adds to an earlier one's pages; making and
        // destroying them is part of the measured time.
        CXmlDocument doc;
        CPageCode code;
        CPageProcManager procs;
        CPageErrors errors;
        procs.m_errors = &errors;
        if (!doc.LoadFile(path)) {
            state.SkipWithError("page source not loaded");
            break;
        }
        pugi::xml_node root = doc.document_element();
        // Must precede ParseXML, which reads the pages under the version set here.
        CPageCode::ParseXMLVersionAndSet(doc, root);
        benchmark::DoNotOptimize(code.ParseXML(doc, root, &errors, &procs));
    }
    state.counters["pages/s"] = benchmark::Counter(double(kPages), benchmark::Counter::kIsIterationInvariantRate);
}
// Wall time, as for the generation, so the two pages/s figures compare directly.
BENCHMARK(BM_ModelReadsPageSource)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
