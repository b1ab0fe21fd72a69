// A complete generation run of the HMI code generator over a generated page project of 200 pages with 40
// controls each (every control kind in turn, bound to page variables; the first page opens all others),
// beside the page model's own XML serialisation of the same project in the same run. Reported in pages per
// second.
#include <benchmark/benchmark.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageStringTable.h"
#include "QeTranslator/PlcVar.h"

namespace {

constexpr int kPages = 200;
constexpr int kControls = 40;

// Control c takes entry c % 12. With 40 controls a page, the first four kinds come up four times
// and the other eight three times.
constexpr PAGEObjType Kinds[] = {
    PAGEOBJ_STRING,   PAGEOBJ_LINE,   PAGEOBJ_RECT,     PAGEOBJ_TEXTBOX, PAGEOBJ_EDIT, PAGEOBJ_COMBOBOX,
    PAGEOBJ_CHECKBOX, PAGEOBJ_BUTTON, PAGEOBJ_PROGRESS, PAGEOBJ_CUSTOM,  PAGEOBJ_CHART, PAGEOBJ_TREND,
};

// The project both benchmarks work on: the pages, and beside them one module of variables per
// page, joined to its page by the shared name.
struct Model {
    CPageCode code;
    CPageProcManager procs;

    Model()
    {
        // The versions are set on the classes, not on single objects, so they hold for the whole
        // process. They are in place before the first object is made.
        CPageCode::SetVersion(CPageCode::WriterVersion);
        CPageCodeString::SetVersion(1);
        CPageCodeEdit::SetVersion(2);
        CPageCodeButton::SetVersion(4);
        CPageCodeChart::SetVersion(2);
        CPageCodeCheckBox::SetVersion(2);
        CPageCodeComboBox::SetVersion(2);
        CPageCodeProgress::SetVersion(1);
        for (int p = 0; p < kPages; ++p) {
            auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
            page->m_name = L"Page" + std::to_wstring(p);
            code.m_pages.AddTail(page);
            CPagePlcModule* module = procs.CreatePagePLCModule(page->m_name);
            // The variables the controls below bind to by name: v for single values, s for text
            // boxes, a for charts. A rename here has to be repeated there.
            module->AddVar(new CPlcVar(L"v", L"INT"));
            module->AddVar(new CPlcVar(L"s", L"STRING"));
            auto* samples = new CPlcVar(L"a", L"INT");
            // Matches the 100 samples that the charts ask for.
            samples->SetSize(L"100");
            module->AddVar(samples);
            // Gives the first page 199 actions, one naming each other page, so every page is
            // referred to from the start page.
            if (p == 0)
                for (int other = 1; other < kPages; ++other) {
                    auto* action = new CPageCodeAction;
                    // The codes run from 100 to 149 and repeat: pages 1, 51, 101 and 151 all get
                    // 101.
                    action->m_keyCode = 100 + other % 50;
                    action->m_actionId = 1;
                    action->m_text = L"Page" + std::to_wstring(other);
                    page->m_actionList.AddTail(action);
                }
            for (int c = 0; c < kControls; ++c) {
                CPageCodeObj* control = CPageCode::CreatePageObj(Kinds[c % std::size(Kinds)]);
                control->m_name = L"C" + std::to_wstring(c);
                control->m_x = c * 5;
                control->m_y = c * 3;
                control->m_zOrder = c;
                control->m_owner = page;
                // Each control takes the first branch that fits its class, so it gets one binding
                // or text at most. A kind without a branch keeps what CreatePageObj gave it.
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
                // Tested apart from the chain above. Trends pass this cast too, which is why the
                // kind is asked for inside, where their sample count goes from 100 to 1.
                if (auto* chart = dynamic_cast<CPageCodeChart*>(control)) {
                    chart->m_samples = L"100";
                    chart->m_tracks[0].m_variable = L"a";
                    if (control->m_kind == PAGEOBJ_TREND)
                        chart->m_samples = L"1";
                }
                // A page keeps its controls in lists by kind, so the kind decides where a control
                // lands. GenerateAll later walks these same lists.
                page->GetListForKind(control->m_kind)->AddTail(control);
            }
        }
        // The same name is given to the generator as its initial page.
        code.GetPagesInfo()->m_firstPage = L"Page0";
    }
};

// Built on the first call and then shared. Both benchmarks call this before their loop, so
// building the 8000 controls stays out of the timing, and whatever a run changes in the model is
// seen by the next one.
Model& GetModel()
{
    static Model model;
    return model;
}

// The run of the page manager's generation task over the model, every section into one text.
std::size_t GenerateAll(Model& m)
{
    // This and the tables below are handed to the generator by address, so they are declared
    // outside its block and outlive it.
    CPageErrors errors;
    const std::vector<std::uint8_t> keyCodes(15, 0);
    // A target with every key (the edit mode needs 5, 6 and, waiting, 14 named; "kKEY_NULL" is an absent key).
    std::vector<std::wstring> keyNames;
    for (int k = 0; k < 15; ++k)
        keyNames.push_back(L"kKEY_" + std::to_wstring(k));
    const std::map<std::wstring, int> styles{{L"Flat", 0}, {L"Raised", 1}};
    // The strings, enums and languages are left empty: the generator still gets a valid address
    // for each, but the project brings no entries.
    const std::vector<std::vector<CStringTablePair>> strings;
    const std::vector<CSimpleEnumsArray> enums;
    const std::map<std::wstring, int> languages;
    std::wstring text;
    {
        // The block ends the generator's life before the controls are cleared below, while the
        // text and the tables stay.
        CPlcCodeGenerator generator;
        generator.SetPageErrors(&errors);
        generator.SetInitZeroReq(false);
        generator.SetUseWaiting(true);
        generator.AssignFrameset(&m.code.m_frameset);
        generator.AssignPageLst(&m.code.m_pages);
        generator.AssignGlobActLst(&m.code.m_actions);
        generator.AssignInitPage(L"Page0");
        // Called once the frameset, pages, global actions and initial page are assigned. A failure
        // throws, so no time is reported for a run that didn't finish.
        if (!generator.AssignHandles())
            throw std::runtime_error("handles");
        generator.AssignProcManger(&m.procs);
        generator.AssignResStrings(&strings);
        generator.AssignEnums(&enums);
        generator.AssignLanguages(&languages);
        generator.AssignFontStylesMng(&m.code.m_fontStyles);
        generator.AssignExpressionsMng(&m.code.m_expressions);
        generator.AssignKeyCodes(&keyCodes);
        generator.AssignKeyNames(&keyNames);
        generator.AssignBordStyles(&styles);
        generator.AssignSets(&m.code.m_sets);
        // Runs after all the inputs are assigned and before the first section is written.
        if (!generator.BuildCallTree())
            throw std::runtime_error("call tree");
        generator.GenerateTaskAssociation(text);
        // The sections are appended to the one text in this order. The chain stops at the first
        // that returns false, so later sections are not tried after a failure.
        if (!generator.GenerateGlobalVars(text, true) || !generator.GenerateRetainGlobVars(text) ||
            !generator.GenerateExplicitVars(text) || !generator.GenerateConstants(text) ||
            !generator.GeneratePrograms(text) || !generator.GenerateAlarmWnds(text) ||
            !generator.GenerateGlobTimer(text) || !generator.GenerateExpressionsResolver(text) ||
            !generator.GenerateDrawFBlocks(text) || !generator.GenerateRefrFBlocks(text) ||
            !generator.GenerateParamFBlocks(text))
            throw std::runtime_error("a section failed");
        // A run that reported anything measured a generation that stopped short.
        if (errors.NumErrors() != 0)
            throw std::runtime_error("the generation reported errors");
    }
    // Every control's data pointed at the generator's objects: the model is used again.
    for (CPageCodeObj* object : m.code.m_pages) {
        auto* page = static_cast<CPageCodeWnd*>(object);
        // The number of lists isn't known here: the index counts up until GetControlList returns
        // null.
        for (int l = 0;; ++l) {
            CPageCodeObjList* list = page->GetControlList(l);
            if (!list)
                break;
            for (CPageCodeObj* control : *list)
                control->SetCodeGenData(nullptr);
        }
    }
    // The length in wchar_t units, reported as a counter, so a change in the amount of generated
    // code shows beside the time.
    return text.size();
}

void BM_GenerationRun(benchmark::State& state)
{
    Model& m = GetModel();
    std::size_t size = 0;
    // The time of a pass includes making and destroying the generator and clearing the controls,
    // not just writing the sections.
    for (auto _ : state)
        benchmark::DoNotOptimize(size = GenerateAll(m));
    // The library multiplies this by the iterations and divides by the time: 10 passes over 200
    // pages in 4 seconds give 500 pages/s.
    state.counters["pages/s"] = benchmark::Counter(double(kPages), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["chars"] = double(size);
}
BENCHMARK(BM_GenerationRun)->Unit(benchmark::kMillisecond);

void BM_SerializeXML(benchmark::State& state)
{
    Model& m = GetModel();
    for (auto _ : state) {
        // A new document for each pass, since the pages are appended below its root and would
        // otherwise pile up.
        CXmlDocument doc;
        pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
        qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::WriterVersion));
        m.code.SerializeXML(doc, root, &m.procs);
        // Saving to UTF-8 bytes is part of the measured work, so the figure covers the whole way
        // from the model to the finished XML and not just building the tree.
        benchmark::DoNotOptimize(doc.SaveToBytes(true, XmlEncoding::Utf8).size());
    }
    state.counters["pages/s"] = benchmark::Counter(double(kPages), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_SerializeXML)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
