#pragma once
// A page project in memory with a generator over it, for the generator tests: pages and controls made
// as the page manager's model holds them, the error list, the page procedures, and the texts of the 'V'
// errors the generator reported.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeBase/FileManager.h"
#include "QeBase/XmlDocument.h"
#include "QeDeviceTunables/DeviceContainer.h"
#include "QeHmiCodegen/PlcCodeGenerator.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeEvent.h"
#include "QeHmiModel/PageErrors.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeTest/TempFolder.h"
#include "QeScreenHub/HmiMessages.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace gentest {

inline std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += c < 0x80 ? char(c) : '?';
    return out;
}

// The text against the golden tests/data/<folder>/<name>.st; QE_UPDATE_GOLDENS=1 writes it anew (review
// every change by hand before committing it).
inline void ExpectGolden(const std::wstring& text, const std::string& folder, const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(QE_TEST_DATA) / folder / (name + ".st");
    if (const char* update = std::getenv("QE_UPDATE_GOLDENS"); update && std::string(update) == "1") {
        std::filesystem::create_directories(path.parent_path());
        ASSERT_TRUE(CFileManager::WriteFullFile(path.wstring(), text, CFileManager::typeUtf8));
        return;
    }
    std::wstring golden;
    ASSERT_TRUE(CFileManager::ReadFullFile(path.wstring(), golden)) << path;
    EXPECT_EQ(text, golden) << name;
}

// The devices of the generator tests: the drive (id 3) with Speed (int, address 5.0), Ramp (float, address
// 0x10.2) and Lost (no address under the drive's protocol). Loading writes the device's copy into the project
// folder, a temporary one.
struct DriveDevices {
    TempFolder folder;
    CDeviceContainer devices;
    CXmlDocument doc;
    DriveDevices()
    {
        EXPECT_TRUE(doc.load_string(R"(<parameters><device name="Drive" id="3">
<par name="Speed" typetarg="int"><protocol name="Local" commaddr="5" commsubindex="0"/></par>
<par name="Ramp" typetarg="float"><protocol name="Local" commaddr="0x10" commsubindex="2"/></par>
<par name="Lost" typetarg="int"><protocol name="Other" commaddr="7" commsubindex="0"/></par>
</device></parameters>)"));
        EXPECT_TRUE(devices.LoadDevices(doc.document_element(), folder.path().wstring(), L"", false));
    }
};

struct Project {
    CPageCode code;
    CPageProcManager procs;
    CPageErrors errors;
    // Made on first use, so a test can configure the project first; destroyed before the project.
    std::unique_ptr<CPlcCodeGenerator> generator;

    Project()
    {
        errors.SetPageErrTab(HmiErrTab, HmiErrTabCount);
        procs.m_errors = &errors;
    }
    ~Project() { generator.reset(); }

    CPlcCodeGenerator& Gen()
    {
        if (!generator) {
            generator = std::make_unique<CPlcCodeGenerator>();
            generator->SetPageErrors(&errors);
            generator->AssignPageLst(&code.m_pages);
            generator->AssignGlobActLst(&code.m_actions);
            generator->AssignFrameset(&code.m_frameset);
            generator->AssignProcManger(&procs);
            CPlcCodeGenerator::Indent().clear();
        }
        return *generator;
    }

    // A page with a procedure module of its own (as reading a page gives it).
    CPageCodeWnd* Page(const std::wstring& name, int windowMode = 0, int messageId = 0)
    {
        auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
        page->m_name = name;
        page->m_x = 0;
        page->m_y = 0;
        page->m_width = 320;
        page->m_height = 240;
        page->m_windowMode = std::uint16_t(windowMode);
        page->m_messageId = messageId;
        code.m_pages.AddTail(page);
        procs.CreatePagePLCModule(name);
        return page;
    }

    template <typename T> T* Control(CPageCodeWnd* page, const std::wstring& name, int x = 0, int y = 0, int z = 0)
    {
        auto* control = new T;
        control->m_name = name;
        control->m_x = x;
        control->m_y = y;
        control->m_zOrder = z;
        control->m_owner = page;
        page->GetListForKind(control->m_kind)->AddTail(control);
        return control;
    }

    CPageCodeButton* Button(CPageCodeWnd* page, const std::wstring& name, int z = 0)
    {
        auto* button = static_cast<CPageCodeButton*>(CPageCode::CreatePageObj(PAGEOBJ_BUTTON));
        button->m_name = name;
        button->m_zOrder = z;
        button->m_owner = page;
        page->m_buttonList.AddTail(button);
        return button;
    }

    static CPageCodeAction* Action(CPageCodeObjList& list, int key, int id, const std::wstring& text)
    {
        auto* action = new CPageCodeAction;
        action->m_keyCode = key;
        action->m_actionId = id;
        action->m_text = text;
        list.AddTail(action);
        return action;
    }

    CPlcVar* PageVar(const std::wstring& page, const std::wstring& name, const std::wstring& type)
    {
        auto* var = new CPlcVar(name, type);
        procs.CreatePagePLCModule(page)->AddVar(var);
        return var;
    }

    void Procedure(const std::wstring& page, const std::wstring& name, const std::wstring& text)
    {
        CPlcProgram* proc = procs.CreateProc(page, name);
        ASSERT_NE(proc, nullptr);
        proc->SetSourceText(text);
    }

    // "V2305" and so on, one per record, with the record's text after a blank when it has one.
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < errors.GetPageRecordCount(); ++i) {
            const PAGERRREC* record = errors.GetPageRecord(i);
            std::string text = std::string(1, record->letter) + std::to_string(record->code);
            if (record->argument && !record->argument->empty())
                text += " " + Narrow(*record->argument);
            out.push_back(text);
        }
        return out;
    }
};

} // namespace gentest
