#pragma once
// A generated page project the HMI benchmarks share, made through the page manager and the HMI code generator as
// the designer makes it: a new project from the fixture HMI target's record (testsupport/QeHmiTest/hmitarget, the
// ARM controller of examples/conveyor), its page source replaced by `pages` pages in a chain (each page opens the
// next with Enter, so that each page's block names the next page's instance as an external), each page with
// `controls` controls in turn a title, an edit and a check box each on a page variable of its own, a button (4: one
// of each), a text of its own and an OnTimer procedure that counts a global; then the generation alone (CompileIEC,
// generate only). What Dravonixc builds is the PLC project the generation wrote ("chain.ppjx").
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>

#include "GeneratedProject.h"
#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCheckBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"
#include "os/Environment.h"
#include "os/Utf8.h"

namespace pageproject {

// What the run prints, for the report of a failed generation.
struct TextWindow : qe::hmi::COutWindow {
    std::wstring text;
    void Clear() override { text.clear(); }
    void AppendText(const std::wstring& t) override { text += t; }
};

template <typename T> T* Control(CPageCodeWnd* page, PAGEObjType kind, const std::wstring& name, int z)
{
    auto* control = static_cast<T*>(CPageCode::CreatePageObj(kind));
    control->m_name = name;
    // Eight a row, five rows on the 320 x 240 page, then over again.
    control->m_x = 10 + 38 * (z % 8);
    control->m_y = 10 + 45 * (z / 8 % 5);
    control->m_zOrder = z;
    control->m_owner = page;
    page->GetListForKind(control->m_kind)->AddTail(control);
    return control;
}

// The page source of the chain, written as the page manager saves one.
inline bool WriteChainPageSource(const std::filesystem::path& file, int pages, int controls)
{
    CPageCode code;
    CPageProcManager procs;
    procs.CreateGlobalVar(L"Ticks", TYVAR_UDINT);
    for (int p = 0; p < pages; ++p) {
        const std::wstring name = L"Page" + std::to_wstring(p);
        auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
        page->m_name = name;
        page->m_width = 320;
        page->m_height = 240;
        code.m_pages.AddTail(page);
        CPagePlcModule* module = procs.CreatePagePLCModule(name);
        for (int c = 0; c < controls; ++c) {
            const std::wstring n = c < 4 ? std::wstring() : std::to_wstring(c / 4);
            switch (c % 4) {
            case 0:
                Control<CPageCodeString>(page, PAGEOBJ_STRING, L"Title" + n, c)->m_text = L"Page " + std::to_wstring(p);
                break;
            case 1:
                module->AddVar(new CPlcVar(L"value" + n, L"INT"));
                Control<CPageCodeEdit>(page, PAGEOBJ_EDIT, L"Value" + n, c)->m_variable = L"value" + n;
                break;
            case 2:
                module->AddVar(new CPlcVar(L"on" + n, L"BOOL"));
                Control<CPageCodeCheckBox>(page, PAGEOBJ_CHECKBOX, L"On" + n, c)->m_variable = L"on" + n;
                break;
            default:
                Control<CPageCodeButton>(page, PAGEOBJ_BUTTON, L"Next" + n, c)->m_text = L"Next";
                break;
            }
        }
        if (p + 1 < pages) {
            auto* action = new CPageCodeAction;
            action->m_keyCode = 13;
            action->m_actionId = 1; // opens a page
            action->m_text = L"Page" + std::to_wstring(p + 1);
            page->m_actionList.AddTail(action);
        }
        CPlcProgram* count = procs.CreateProc(name, L"Count" + std::to_wstring(p));
        if (count == nullptr)
            return false;
        count->SetSourceText(L"Ticks := Ticks + 1;");
        page->SetEventCode(L"OnTimer", count->GetName());
    }
    code.m_screenWidth = 320;
    code.m_screenHeight = 240;
    code.GetPagesInfo()->m_firstPage = L"Page0";
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::GetVersion()));
    code.SerializeXML(doc, root, &procs);
    // The project's globals live in the page source's own script, as the page manager saves it.
    qe::xml::AppendCDataElement(root, L"SCRIPT",
                                CPageCode::GenerateScriptCode(procs.GetGlobVarsList(), procs.GetGlobEventList()));
    std::ofstream out(file, std::ios::binary);
    out << doc.SaveToBytes(true, XmlEncoding::Utf8);
    return bool(out);
}

// The fixture target's areas hold about 150 such pages (64 KiB of data, 256 KiB of code): the copy in the project
// gets 1 MiB of data (moved above the target's data blocks) and 4 MiB of code. Only a build without a target uses
// it (the areas then overlap others of the image).
inline bool EnlargeImage(const std::filesystem::path& image)
{
    std::ifstream in(image, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"addrAutoVar=\"0x20000000\"", "addrAutoVar=\"0x21000000\""},
          {"dimData=\"0x00010000\"", "dimData=\"0x00100000\""},
          {"dimCode=\"0x00040000\"", "dimCode=\"0x00400000\""}}) {
        const std::size_t at = text.find(from);
        if (at == std::string::npos)
            return false;
        text.replace(at, from.size(), to);
    }
    std::ofstream out(image, std::ios::binary);
    out << text;
    return bool(out);
}

// The record of a new project `name` in folder on the fixture HMI target, from the HMI example's template project.
inline CNewPrjData ExampleRecord(const std::filesystem::path& folder, const std::wstring& name)
{
    const std::filesystem::path target = RepoFolder() / "testsupport" / "QeHmiTest" / "hmitarget";
    CNewPrjData data;
    data.m_projectName = name;
    data.m_targetId = L"ArmCortex";
    data.m_hasExpVars = false;
    data.m_destinationFolder = qe::WideFromPath(folder);
    data.m_targetFile = qe::WideFromPath(target / "hmi.tgt");
    data.m_targetDefFile = qe::WideFromPath(target / "hmi.def");
    data.m_targetImageFile = qe::WideFromPath(target / "hmi.imgx");
    data.m_targetFiles = {qe::WideFromPath(target / "hmi.ppjx"), qe::WideFromPath(target / "HmiRuntime.plc")};
    data.m_templateProject = qe::WideFromPath(RepoFolder() / "examples" / "hmi" / "counter.pajx");
    return data;
}

// Makes the page project of `pages` pages in folder (which must not exist yet) and generates its PLC project;
// the PLC project's path in plcProject. False, with the page manager's output in why, when a step fails.
inline bool MakeChainProject(const std::filesystem::path& folder, int pages, int controls,
                             std::filesystem::path& plcProject, std::wstring& why)
{
    namespace fs = std::filesystem;
    const CNewPrjData data = ExampleRecord(folder, L"chain");
    const std::wstring previous = qe::GetCurrentFolder();
    TextWindow out;
    std::wstring pajx;
    {
        CPageManager maker(qe::GetCurrentFolder(), nullptr, nullptr, L"");
        maker.SetCmdLineCompFlag(true);
        why = maker.CreateNewProject(data, pajx);
        if (!why.empty())
            return false;
    }
    bool generated = false;
    if (EnlargeImage(folder / "chain.imgx") &&
        WriteChainPageSource(fs::path(qe::PathFromWide(pajx)).replace_extension(".pagx"), pages, controls)) {
        CPageManager pm(qe::GetCurrentFolder(), nullptr, nullptr, L"dravonixc");
        pm.SetCmdLineCompFlag(true);
        pm.SetOutWindow(&out);
        if (pm.Open(pajx) == PGMERR_DONE && pm.WaitBckOperationEnd() && pm.IsPreprocessed()) {
            pm.CompileIEC(COMPTYPE_GENERATE, false);
            pm.WaitBckOperationEnd();
            generated = pm.IsIECGenerated();
        }
    }
    qe::SetCurrentFolder(previous);
    plcProject = folder / "chain.ppjx";
    if (!generated || !fs::exists(plcProject)) {
        why =
            L"the generation failed: " + out.text.substr(out.text.size() - std::min<std::size_t>(600, out.text.size()));
        return false;
    }
    return true;
}

} // namespace pageproject
