#pragma once
// The fixture of the dialogs' rules: a user whose message boxes are recorded and answered from a script, and a page
// manager over a small target ("t.def": 240 x 128, sixteen colours, strings and fonts on the target, two custom
// formats) with a project filled on demand: pages, variables of every source, a device, strings, languages,
// bitmaps, fonts and expressions.
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "QeScreenHub/PageManager.h"
#include "QeBase/ProgramError.h"
#include "QeTest/TempFolder.h"
#include "QeTranslator/PlcVar.h"
#include "SkevoraStudio/resources/core/DialogModel.h"
#include "os/Environment.h"

struct ScriptedUser : skevora::CDialogUser {
    struct Box {
        std::wstring text;
        unsigned flags;
        std::wstring caption;
    };
    int MessageBox(const std::wstring& text, unsigned flags, const std::wstring& caption) override
    {
        boxes.push_back({text, flags, caption});
        if (answers.empty())
            return skevora::kIdOk;
        const int answer = answers.front();
        answers.pop_front();
        return answer;
    }
    // The texts of the boxes shown so far, and forgets them.
    std::vector<std::wstring> Take()
    {
        std::vector<std::wstring> texts;
        for (const Box& box : boxes)
            texts.push_back(box.text);
        boxes.clear();
        return texts;
    }
    std::vector<Box> boxes;
    std::deque<int> answers;
};

// The internal errors reported while it lives, as "source:line".
class InternalErrors {
public:
    InternalErrors()
        : m_previous(qe::SetProgramErrorReporter([this](const qe::ProgramErrorInfo& info) {
              reports.push_back(info.sourceName + ":" + std::to_string(info.line));
          }))
    {}
    ~InternalErrors() { qe::SetProgramErrorReporter(m_previous); }
    InternalErrors(const InternalErrors&) = delete;
    InternalErrors& operator=(const InternalErrors&) = delete;
    std::vector<std::string> reports;

private:
    qe::ProgramErrorReporter m_previous;
};

inline constexpr const char* kTargetDef = "SCREEN 240 128\n"
                                          "STRINGS_ON_TARGET 1\n"
                                          "FONTS_ON_TARGET 1\n"
                                          "CUSTOMFORMAT 1 Temp \"00.0 C\"\n"
                                          "CUSTOMFORMAT 2 Press \"0.00 bar\"\n"
                                          "ENUM 103 0 0x000000\nENUM 103 1 0xFFFFFF\nENUM 103 2 0x0000FF\n"
                                          "ENUM 103 3 0x00FF00\nENUM 103 4 0xFF0000\nENUM 103 5 0x00FFFF\n"
                                          "ENUM 103 6 0xFF00FF\nENUM 103 7 0xFFFF00\nENUM 103 8 0x808080\n"
                                          "ENUM 103 9 0x000080\nENUM 103 10 0x008000\nENUM 103 11 0x800000\n"
                                          "ENUM 103 12 0x008080\nENUM 103 13 0x800080\nENUM 103 14 0x808000\n"
                                          "ENUM 103 15 0xC0C0C0\n";

class DialogProject : public ::testing::Test {
protected:
    DialogProject() : m_previous(qe::GetCurrentFolder()), pm(app(), nullptr, nullptr, L"dravonixc")
    {
        app.Write("t.def", kTargetDef);
        EXPECT_EQ(pm.GetTargetDef().Open(app("t.def")), CTargetDef::openOk);
        pm.SetScreenDim(240, 128);
    }
    ~DialogProject() override { qe::SetCurrentFolder(m_previous); }

    CPageCodeWnd* AddPage(const std::wstring& name, bool popup = false, int messageId = 0)
    {
        CPageCodeWnd* page = pm.CreatePage(name.c_str(), popup);
        EXPECT_NE(page, nullptr) << name;
        if (page)
            page->m_messageId = messageId;
        return page;
    }
    // A variable of the type ("INT", "STRING") with the size text of CPlcVar::SetSize ("10", "20").
    static CPlcVar* AddVar(CPlcObjList& list, const std::wstring& name, const std::wstring& type,
                           const std::wstring& size = L"1")
    {
        auto* variable = new CPlcVar(name, type);
        EXPECT_TRUE(variable->SetSize(size)) << name;
        list.AddTail(variable);
        return variable;
    }
    static std::unique_ptr<CPlcModule> Module(const std::wstring& name,
                                              const std::vector<std::pair<std::wstring, std::wstring>>& vars)
    {
        auto module = std::make_unique<CPlcModule>(name);
        for (const auto& [variable, type] : vars)
            AddVar(module->GetVarList(), variable, type);
        return module;
    }

    // Pages Main, Popup (a pop-up) and Alarm (message 1); globals, Main's locals, target, exported and library
    // variables; the device "Drive" with four parameters.
    void FillProject()
    {
        AddPage(L"Main");
        AddPage(L"Popup", true);
        AddPage(L"Alarm", false, 1);
        CPlcObjList& globals = *pm.GetGlobVarsList();
        AddVar(globals, L"Counter", L"INT");
        AddVar(globals, L"Flag", L"BOOL");
        AddVar(globals, L"Title", L"STRING", L"20");
        AddVar(globals, L"Samples", L"BOOL", L"10");
        AddVar(globals, L"Level", L"REAL");
        CPlcObjList& locals = pm.GetProcManager().GetPagePLCModule(L"Main")->GetVarsList();
        AddVar(locals, L"LocalCount", L"DINT");
        AddVar(locals, L"LocalOn", L"BOOL");
        pm.SetTargetVarsModule(Module(L"target", {{L"sysTick", L"UDINT"}, {L"sysRun", L"BOOL"}}));
        pm.SetExportedVarsModule(Module(L"plc", {{L"Motor_On", L"BOOL"}, {L"sysTick", L"UDINT"}, {L"Name", L"STRING"}}));
        pm.AddLibraryModule(Module(L"lib", {{L"libMode", L"USINT"}}));
        app.Write("proj/readme.txt", "the project folder");
        app.Write("drive.xml", "<parlist><par name=\"Speed\" typetarg=\"int\"/><par name=\"Alarm\" "
                               "typetarg=\"digitalOutput\"/><par name=\"Label\" typetarg=\"string\" strsize=\"20\"/>"
                               "<par name=\"Ratio\" typetarg=\"double\"/></parlist>");
        ASSERT_NE(pm.GetDevices().CreateOrLoadDeviceParamFromFile(app("drive.xml"), L"Drive", app("proj") + L"/",
                                                                  L"%f", -1),
                  nullptr);
        pm.SetModifiedFlag(false);
    }

    TempFolder app;

private:
    std::wstring m_previous;

protected:
    CPageManager pm;
    ScriptedUser user;
};
