/*
 * Builds a filled CPageCode with its script modules and turns it into XML text and back, so that
 * tests can compare a project before and after. BuildFixture fills an empty project and
 * AddEveryControl then adds to one of its pages, which it finds by name. WriteProject puts the
 * version on the root element, and ReadProject takes it from there before it parses the rest.
 * Pages, actions and controls are made on the heap and handed to their lists, and nothing here
 * deletes them.
 */
#pragma once
// The page project the document tests share: two languages with strings, two pages with events, key
// actions and a script, a frame set with margins, page settings and project actions.
#include <string>

#include "QeBase/XmlDocument.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

// The version the page manager writes.
constexpr int CurrentFileVersion = 20181002;

// The list takes the page itself and not a copy: BuildFixture goes on filling the returned page
// after it has joined the project.
inline CPageCodeWnd* AddPage(CPageCode& code, const std::wstring& name, int x, int y, int width, int height)
{
    // The factory returns the base type. The cast holds because PAGEOBJ_WND asks for a page.
    auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
    page->m_name = name;
    page->m_x = x;
    page->m_y = y;
    page->m_width = width;
    page->m_height = height;
    code.m_pages.AddTail(page);
    return page;
}

// Serves the action list of a page as well as that of the project. The text is the target where
// the action needs one and is empty otherwise.
inline CPageCodeAction* AddAction(CPageCodeObjList& list, int key, int id, const std::wstring& text)
{
    auto* action = new CPageCodeAction;
    action->m_keyCode = key;
    action->m_actionId = id;
    action->m_text = text;
    list.AddTail(action);
    return action;
}

// Gives the parts values that differ from each other, so that a setting lost or swapped between
// writing and reading is noticed. The strings, the label and the script refer to languages and
// pages by id or name, so these are created first.
inline void BuildFixture(CPageCode& code, CPageProcManager& procs)
{
    code.m_screenWidth = 320;
    code.m_screenHeight = 240;
    // Both languages must be there before the strings, because SetResString refuses a language it
    // does not know and its result is not looked at here.
    code.AddLanguage(0, L"English");
    code.AddLanguage(1, L"Italiano");
    code.m_stringTable.SetResString(0, L"Greeting", L"Hello");
    code.m_stringTable.SetResString(1, L"Greeting", L"Ciao");
    // The ampersand and the angle brackets have to be escaped in the XML and come back unchanged.
    code.m_stringTable.SetResString(0, L"Farewell", L"Bye & <see you>");
    code.m_stringTable.SetResString(1, L"Farewell", L"Arrivederci");

    // The height fits the frame set below: a top margin of 20, the page's 210 and a bottom margin
    // of 10 make the screen height of 240.
    CPageCodeWnd* main = AddPage(code, L"Main", 0, 20, 320, 210);
    main->m_caption = L"Main page";
    main->m_font = L"Arial";
    main->m_description = L"The first page";
    main->SetEventCode(L"OnLoad", L"MainLoad");
    main->SetEventCode(L"OnTimer", L"MainTick");
    AddAction(main->m_actionList, 112, 1, L"Settings");
    auto* label = new CPageCodeString;
    label->m_name = L"Label1";
    // Finds the page by its name, so Main must already be in the project.
    code.AddPageObj(L"Main", L"", label);

    // The second page is smaller than the screen and sets window mode, message id and modal, which
    // Main leaves at their defaults.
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

    // A reference into the project, so the assignments below change the project's own settings.
    CPageCodeInfo& info = *code.GetPagesInfo();
    info.m_windowModel = 1;
    // Has to be the name of a page added above, as does the target "Main" of the project action
    // below.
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
    // The procedure has the name given to the OnLoad event of Main above; that name is what links
    // the two. MainTick and the other event names get no procedure.
    CPlcProgram* load = procs.CreateProc(L"Main", L"MainLoad");
    load->SetSourceText(L"HmiLoads := HmiLoads + 1;\n");
}

// The project written as the page manager writes it: root "PRJ_RESOURCES" with its version.
inline std::string WriteProject(CPageCode& code, CPageProcManager* procs)
{
    // The root and its version are written here because SerializeXML just fills the root it is
    // given.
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
    // Must outlive the parsing, as the root node is merely a handle into this document.
    CXmlDocument doc;
    if (!doc.LoadBytes(text.data(), text.size()))
        return false;
    pugi::xml_node root = doc.document_element();
    // The version has to be known before ParseXML, since the layout of some controls depends on
    // it. It is set on the class and not on this project, so it can still hold after the call.
    CPageCode::ParseXMLVersionAndSet(doc, root);
    return code.ParseXML(doc, root, errors, procs);
}

// One control of every kind on the page, each with settings away from its defaults; charts and trends with
// tracks and bars, a button with an action. The button's layout follows the button control version.
inline void AddEveryControl(CPageCode& code, const std::wstring& pageName)
{
    // Places a control on the page and returns the same pointer, so the further settings below
    // reach the control the page holds. The casts rely on each call returning the type just passed
    // in. The z order follows from x: 0 for the first three controls, 1 for Notes at x 10 and up
    // to 11 for History at x 110.
    auto add = [&](CPageCodeObj* control, const wchar_t* name, int x, int y) {
        control->m_name = name;
        control->m_x = x;
        control->m_y = y;
        control->m_zOrder = x / 10;
        code.AddPageObj(pageName, L"", control);
        return control;
    };
    auto* text = static_cast<CPageCodeString*>(add(new CPageCodeString, L"Title", 2, 2));
    // Holds an ampersand, angle brackets and quotation marks, so escaping is tested on a control's
    // text too.
    text->m_text = L"Line & <oven> \"A\"";
    text->m_align = L"Center";
    text->m_textColour = 0x0000FF;
    text->SetEventCode(L"OnPress", L"TitlePress");
    auto* line = static_cast<CPageCodeLine*>(add(new CPageCodeLine, L"Rule", 0, 20));
    line->m_x2 = 300;
    line->m_y2 = 20;
    auto* rect = static_cast<CPageCodeRect*>(add(new CPageCodeRect, L"Frame", 4, 24));
    rect->m_fillColour = 0x808080;
    rect->m_transparent = L"FALSE";
    auto* box = static_cast<CPageCodeTextBox*>(add(new CPageCodeTextBox, L"Notes", 10, 30));
    box->m_variable = L"Notes";
    box->m_numRows = 4;
    auto* edit = static_cast<CPageCodeEdit*>(add(new CPageCodeEdit, L"Setpoint", 20, 40));
    edit->m_variable = L"Oven.Setpoint";
    edit->m_dataType = L"REAL";
    // The limits are texts: the minimum is a number here and the maximum the name of a variable,
    // so both forms are written.
    edit->m_minimum = L"0";
    edit->m_maximum = L"Oven.Max";
    edit->m_format = L"[%6.1f]um";
    edit->SetEventCode(L"OnEnter", L"SetpointChanged");
    auto* combo = static_cast<CPageCodeComboBox*>(add(new CPageCodeComboBox, L"Recipe", 30, 50));
    combo->m_variable = L"RecipeNo";
    // More than one byte can hold; cut to eight bits it would come back as 44.
    combo->m_tabOrder = 300;
    auto* check = static_cast<CPageCodeCheckBox*>(add(new CPageCodeCheckBox, L"Heat", 40, 60));
    check->m_variable = L"HeatOn";
    // Made by the factory and not with new, as the class of the button depends on the control
    // version.
    auto* button = static_cast<CPageCodeButton*>(add(CPageCode::CreatePageObj(PAGEOBJ_BUTTON), L"Start", 50, 70));
    button->m_text = L"Start";
    button->m_press = L"StartCmd";
    button->m_action = new CPageCodeAction;
    button->m_action->m_actionId = 1;
    button->m_action->m_keyCode = 13;
    button->m_action->m_text = L"Settings";
    button->SetEventCode(L"OnPress", L"StartPress");
    // The bitmap is set just when the factory made this class; with another button layout the cast
    // gives null and the step is left out.
    if (auto* current = dynamic_cast<CPageCodeButton04*>(button))
        current->m_bitmap = L"BmpStart";
    auto* image = static_cast<CPageCodeImage*>(add(new CPageCodeImage, L"Logo", 60, 80));
    image->m_bitmap = L"BmpLogo";
    image->m_moveX = L"LogoX";
    auto* anim = static_cast<CPageCodeAnimation*>(add(new CPageCodeAnimation, L"Fan", 70, 90));
    anim->m_imageList = L"Fans";
    anim->m_variable = L"FanStep";
    anim->m_dataType = L"INT";
    anim->SetEventCode(L"OnPress", L"FanPress");
    auto* bar = static_cast<CPageCodeProgress*>(add(new CPageCodeProgress, L"Fill", 80, 100));
    bar->m_variable = L"Level";
    bar->m_dataType = L"INT";
    bar->m_orientation = L"Vertical";
    auto* custom = static_cast<CPageCodeCustomCtrl*>(add(new CPageCodeCustomCtrl, L"Gauge", 90, 110));
    // The largest value of 16 bits, which would turn into -1 if it were read as a signed 16-bit
    // number.
    custom->m_id = 65535;
    auto* chart = static_cast<CPageCodeChart*>(add(new CPageCodeChart, L"Temps", 100, 120));
    chart->m_tracks[0].m_variable = L"Oven.Temp";
    chart->m_tracks[0].m_bars[0] = {L"Max", L"Oven.Max", 0x0000FF};
    // Tracks 0 and 7 are filled and those between stay empty, so a track must keep its position
    // when it is written and read. The trend below does the same with track 2 alone.
    chart->m_tracks[7].m_variable = L"Room";
    chart->m_xBarValues[1] = L"Cursor";
    chart->SetEventCode(L"OnPress", L"ChartPress");
    auto* trend = static_cast<CPageCodeTrend*>(add(new CPageCodeTrend, L"History", 110, 130));
    trend->m_tracks[2].m_variable = L"Pressure";
    trend->m_tracks[2].m_yMin = L"0";
    trend->m_tracks[2].m_yMax = L"10";
    trend->m_labelFormat = L"hh:mm";
}
