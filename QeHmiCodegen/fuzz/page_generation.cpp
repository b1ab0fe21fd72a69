// Fuzz entry of the generator's frame over a page project: any bytes as a page resources document; one
// that reads is numbered and its call tree built in both page models (the second waiting with a joypad, the
// first saving the screen), its globals, programs, drawing and refresh blocks written, then every page is drawn in every
// mode (transparency on and off) and closed, and the event procedures of every page and control are
// inlined; the checks of expressions, pages and sets run, every page's set counts, parameter readings,
// control and procedure externals and index code are asked, and the parameter blocks are written. Whatever
// the document holds, handles are unique, a built tree holds each page once per tree search, every static
// text becomes a literal the compiler reads back, and destroying the generator leaves the page list as it
// was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "QeBase/ProgramError.h"
#include "QeBase/XmlDocument.h"
#include "QeFuzz/FuzzSupport.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageSet.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeTranslator/PPlcConst.h"
#include "QeTranslator/PlcObjList.h"

namespace {

// A text without control characters, escaped and spelled in ASCII, reads back as a string literal.
void CheckLiteral(const std::wstring& text)
{
    for (wchar_t c : text)
        if (c < 0x20 || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
            return;
    const std::wstring spelled = CPlcCodeGenerator::GetPlcMultiByteString(CPlcCodeGenerator::ReplaceInvalidChars(text));
    CPlcLiteral literal;
    if (CPPlcConst::ParseLiteral(L"'" + spelled + L"'", literal) != 1)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = [] {
        qe::SetProgramErrorReporter([](const qe::ProgramErrorInfo&) {});
        return true;
    }();
    (void)quiet;
    CXmlDocument doc;
    if (!doc.LoadBytes(data, size))
        return 0;
    pugi::xml_node root = doc.document_element();
    CPageCode::ParseXMLVersionAndSet(doc, root);
    CPageCode code;
    CPageProcManager procs;
    CPageErrors errors;
    procs.m_errors = &errors;
    if (!code.ParseXML(doc, root, &errors, &procs))
        return 0;
    const std::size_t pages = code.m_pages.GetCount();
    for (int model : {0, 1}) {
        CPlcCodeGenerator generator;
        generator.SetPageErrors(&errors);
        generator.AssignPageLst(&code.m_pages);
        generator.AssignGlobActLst(&code.m_actions);
        generator.AssignFrameset(&code.m_frameset);
        generator.AssignProcManger(&procs);
        generator.AssignPageModel(enPageModel(model));
        generator.AssignInitPage(code.GetPagesInfo()->m_firstPage.c_str());
        CPlcCodeGenerator::Indent().clear();
        if (!generator.AssignHandles())
            std::abort();
        std::set<int> handles;
        std::size_t controls = 0;
        for (CPageCodeObj* object : code.m_pages)
            for (int i = 0; i < CPageCodeWnd::ControlListCount; ++i)
                for (CPageCodeObj* control : *static_cast<CPageCodeWnd*>(object)->GetControlList(i))
                    if (control->m_controlHandle >= 0) {
                        handles.insert(control->m_controlHandle);
                        ++controls;
                    }
        if (controls <= 65536 && handles.size() != controls)
            std::abort();
        generator.AssignSets(&code.m_sets);
        generator.AssignExpressionsMng(&code.m_expressions);
        std::wstring message;
        generator.ValidateExpressions(message);
        generator.ValidatePages();
        generator.ValidateSets(message);
        static const std::vector<std::wstring> keyNames = {L"kKEY_ENTER", L"kKEY_1",  L"kKEY_2",  L"kKEY_3",
                                                           L"kKEY_4",     L"kKEY_DN", L"kKEY_UP", L"kKEY_7",
                                                           L"kKEY_8",     L"kKEY_9",  L"kKEY_10", L"kKEY_NULL"};
        static const std::vector<std::uint8_t> keyCodes(keyNames.size(), 1);
        generator.AssignKeyNames(&keyNames);
        generator.AssignKeyCodes(&keyCodes);
        generator.SetUseJoyPad(model == 1);
        generator.SetUseWaiting(model == 1);
        generator.SetSaveScrSupp(model == 0);
        const bool built = generator.BuildCallTree();
        std::wstring out;
        if (built) {
            generator.GenerateParamFBlocks(out);
            generator.GenerateAlarmWnds(out);
            // The globals build every control's instance data, which the programs then write.
            const bool globals = generator.GenerateGlobalVars(out, true);
            if (!CPlcCodeGenerator::Indent().empty())
                std::abort();
            if (globals) {
                generator.GeneratePrograms(out);
                if (!CPlcCodeGenerator::Indent().empty())
                    std::abort();
                // The page blocks over the instance data the globals built.
                // A block that failed halfway may leave its indentation; a written one gives it back.
                for (bool drawing : {true, false}) {
                    const bool written = drawing ? generator.GenerateDrawFBlocks(out) : generator.GenerateRefrFBlocks(out);
                    if (written && !CPlcCodeGenerator::Indent().empty())
                        std::abort();
                    CPlcCodeGenerator::Indent().clear();
                }
            }
            if (!CPlcCodeGenerator::Indent().empty())
                std::abort();
            generator.GenerateRetainGlobVars(out); // leaves its one tab, as the page manager expects
            CPlcCodeGenerator::Indent().clear();
        }
        // Every set in use; the set, constant and expression writers over whatever the project holds.
        for (std::size_t s = 0; s < code.m_sets.GetSetsNum(); ++s)
            if (const CPageSet* set = code.m_sets.GetSet(s))
                generator.AddProjectSetUse(set->GetName());
        generator.GenerateSetsVariables(out, false);
        generator.GenerateSetsConstants(out);
        generator.GenerateSetInitCode(out, L"\t");
        generator.GenerateExpressionsResolver(out);
        generator.GenerateConstants(out);
        CPlcCodeGenerator::Indent().clear();
        out.clear();
        for (CPageCodeObj* object : code.m_pages) {
            auto* page = static_cast<CPageCodeWnd*>(object);
            for (bool transparency : {false, true}) {
                generator.SetUseTransparency(transparency);
                generator.DrawControls(out, page, true, false, nullptr, true, true, true);
                generator.DrawControls(out, page, false, false, nullptr, true, true, false);
                generator.DrawControls(out, page, false, true, &generator.GetRoots(), true, true, false);
            }
            generator.ClosePageCode(page, out);
            // The image chains are written only for a page whose chains passed the check, as the page walk does.
            if (generator.CheckImages(page))
                for (CPageCodeObj* control : page->m_staticList)
                    if (control && control->m_kind == PAGEOBJ_IMAGE)
                        generator.GenImages(static_cast<CPageCodeImage*>(control), page, 2, out);
            {
                std::vector<std::wstring> setDeclared;
                std::wstring setExternals;
                generator.GenerateSetsCode(out, page, &setDeclared, &setExternals);
                generator.GenerateSetsCode(out, page, nullptr, nullptr);
                generator.GenerateEnterEditCode(out, page, false);
                generator.GenerateSelectionButtons(out, page);
                if (!CPlcCodeGenerator::Indent().empty())
                    std::abort(); // every writer gives the indentation back
            }
            out += generator.GenerateInitLocalVars(page);
            generator.HasParameterInPage(page);
            generator.GetNumPagesOfSet(page);
            std::vector<std::wstring> declared;
            std::wstring externals;
            generator.GetCtrlExternals(page, declared, externals);
            out += generator.GetVariableIndexCode(page, declared, externals);
            CPlcObjList procedureVars(true);
            generator.GetProcExternals(page, procedureVars);
            for (CPageCodeObj* control : page->m_staticList)
                if (control && control->m_kind == PAGEOBJ_STRING)
                    CheckLiteral(static_cast<CPageCodeString*>(control)->m_text);
            for (CPageCodeObj* event : page->m_events)
                generator.EventProcedureCode(event->m_name, page, page, out);
            for (int i = 0; i < CPageCodeWnd::ControlListCount; ++i)
                for (CPageCodeObj* control : *page->GetControlList(i))
                    for (CPageCodeObj* event : control->m_events)
                        generator.EventProcedureCode(event->m_name, control, page, out);
            if (built && !generator.GetRoots().empty() && page->m_messageId == 0 &&
                generator.FindAllTrees(page->m_name.c_str()) &&
                generator.FindAllTrees(page->m_name.c_str())->m_page->m_name != page->m_name)
                std::abort();
            out.clear();
        }
        // The drawing blocks of every page the trees reach, with their event loops and key actions.
        if (built) {
            CPlcCodeGenerator::Indent().clear();
            generator.SetSaveScrSupp(model == 1);
            generator.SetUseWaiting(model == 1);
            generator.GenerateDrawFBlocks(out);
            CPlcCodeGenerator::Indent().clear();
            out.clear();
        }
    }
    if (code.m_pages.GetCount() != pages)
        std::abort();
    return 0;
}
