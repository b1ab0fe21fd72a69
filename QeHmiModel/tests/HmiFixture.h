#pragma once
// The page project the document tests share: two languages with strings, two pages with events, key
// actions and a script, a frame set with margins, page settings and project actions.
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

// The version the page manager writes.
constexpr int CurrentFileVersion = 20181002;

inline CPageCodeWnd* AddPage(CPageCode& code, const std::wstring& name, int x, int y, int width, int height)
{
    auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
    page->m_name = name;
    page->m_x = x;
    page->m_y = y;
    page->m_width = width;
    page->m_height = height;
    code.m_pages.AddTail(page);
    return page;
}

inline CPageCodeAction* AddAction(CPageCodeObjList& list, int key, int id, const std::wstring& text)
{
    auto* action = new CPageCodeAction;
    action->m_keyCode = key;
    action->m_actionId = id;
    action->m_text = text;
    list.AddTail(action);
    return action;
}

inline void BuildFixture(CPageCode& code, CPageProcManager& procs)
{
    code.m_screenWidth = 320;
    code.m_screenHeight = 240;
    code.AddLanguage(0, L"English");
    code.AddLanguage(1, L"Italiano");
    code.m_stringTable.SetResString(0, L"Greeting", L"Hello");
    code.m_stringTable.SetResString(1, L"Greeting", L"Ciao");
    code.m_stringTable.SetResString(0, L"Farewell", L"Bye & <see you>");
    code.m_stringTable.SetResString(1, L"Farewell", L"Arrivederci");

    CPageCodeWnd* main = AddPage(code, L"Main", 0, 20, 320, 210);
    main->m_caption = L"Main page";
    main->m_font = L"Arial";
    main->m_description = L"The first page";
    main->SetEventCode(L"OnLoad", L"MainLoad");
    main->SetEventCode(L"OnTimer", L"MainTick");
    AddAction(main->m_actionList, 112, 1, L"Settings");
    auto* label = new CPageCodeString;
    label->m_name = L"Label1";
    code.AddPageObj(L"Main", L"", label);

    CPageCodeWnd* settings = AddPage(code, L"Settings", 40, 40, 200, 100);
    settings->m_windowMode = 1;
    settings->m_messageId = 5;
    settings->m_modal = L"Yes";
    settings->SetEventCode(L"OnUnload", L"SettingsClose");
    AddAction(settings->m_actionList, 27, 2, L"");

    code.m_frameset.m_topMargin = 20;
    code.m_frameset.m_bottomMargin = 10;
    code.m_frameset.m_font = L"Small";
    code.m_frameset.m_style = L"Raised";
    code.m_frameset.m_colour = 0x00FF00;

    CPageCodeInfo& info = *code.GetPagesInfo();
    info.m_windowModel = 1;
    info.m_firstPage = L"Main";
    info.m_titleBarFont = L"Bold";
    info.m_currentLanguage = 0;
    info.m_titleBarColour = 0x0000FF;
    info.m_titleBarBackColour = 0xFFFFFF;
    info.m_globalTimer.m_code = L"GlobalTick";

    AddAction(code.m_actions, 113, 1, L"Main");
    AddAction(code.m_actions, 114, 2, L"");
    code.m_bitmapsOnTarget = true;
    code.m_downloadUsedFontChars = true;

    // The script of the page Main: a variable and the procedure of its OnLoad event; Settings has an empty
    // one (reading a page gives every page a module).
    procs.CreatePagePLCModule(L"Settings");
    CPagePlcModule* module = procs.CreatePagePLCModule(L"Main");
    module->AddVar(new CPlcVar(L"HmiLoads", L"INT"));
    CPlcProgram* load = procs.CreateProc(L"Main", L"MainLoad");
    load->SetSourceText(L"HmiLoads := HmiLoads + 1;\n");
}

// The project written as the page manager writes it: root "PRJ_RESOURCES" with its version.
inline std::string WriteProject(CPageCode& code, CPageProcManager* procs)
{
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::GetVersion()));
    code.SerializeXML(doc, root, procs);
    return doc.SaveToBytes(true, XmlEncoding::Utf8);
}

// Reads a project from its text; false when the text is no XML or the project does not read.
inline bool ReadProject(CPageCode& code, const std::string& text, CPageProcManager* procs,
                        CPageErrors* errors = nullptr)
{
    CXmlDocument doc;
    if (!doc.LoadBytes(text.data(), text.size()))
        return false;
    pugi::xml_node root = doc.document_element();
    CPageCode::ParseXMLVersionAndSet(doc, root);
    return code.ParseXML(doc, root, errors, procs);
}
