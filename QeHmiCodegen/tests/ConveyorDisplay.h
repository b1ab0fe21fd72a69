#pragma once
// The conveyor's operator display, the page source the generation tests share (the harness's and the page
// manager's generation run).
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "GeneratorFixture.h"
#include "QeBase/XmlNode.h"
#include "QeHmiModel/FontStyle.h"
#include "QeHmiModel/FontStylesManager.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"

// The conveyor's operator display: Main (with a trend, a button to Popup and a key to Settings), Settings,
// Popup, an alarm page, a frame set with a top band, a font style; written as the page source.
namespace gentest {

// more: changes of a test to the display before it is written.
inline void WritePageSource(const std::filesystem::path& path, const std::wstring& initialPage = L"Main",
                            bool globalTimer = false, const std::function<void(Project&)>& more = {})
{
    ControlVersions versions;
    versions.File(20181002);
    Project p;
    CPageCodeWnd* main = p.Page(L"Main");
    p.Control<CPageCodeString>(main, L"Title", 10, 10, 1);
    // The trend draws the page's Level; Count starts at 5.
    p.Control<CPageCodeTrend>(main, L"Speed", 10, 40, 2)->m_tracks[0].m_variable = L"Level";
    p.PageVar(L"Main", L"Level", L"ARRAY[0..99] OF INT");
    p.PageVar(L"Main", L"Count", L"INT")->GetInit().SetInitString(L"5");
    // The refresh block runs the page's OnTimer procedure: Beat counts its cycles.
    p.PageVar(L"Main", L"Beat", L"UDINT");
    p.Procedure(L"Main", L"CountBeat", L"Beat := Beat + 1;");
    main->SetEventCode(L"OnTimer", L"CountBeat");
    CPageCodeButton* button = p.Button(main, L"Details", 3);
    button->m_action = new CPageCodeAction;
    button->m_action->m_actionId = 1;
    button->m_action->m_text = L"Popup";
    Project::Action(main->m_actionList, 112, 1, L"Settings");
    CPageCodeWnd* settings = p.Page(L"Settings");
    // Two controls of two pages read the drive's speed: one parameter, one temporary variable.
    CPageCodeEdit* setpoint = p.Control<CPageCodeEdit>(settings, L"Setpoint", 20, 20, 1);
    setpoint->m_select = L"@Drive.Speed";
    setpoint->m_variable = L"Setpoint";
    p.PageVar(L"Settings", L"Setpoint", L"INT");
    CPageCodeWnd* popup = p.Page(L"Popup", 1);
    popup->m_x = 40;
    popup->m_y = 40;
    popup->m_width = 120;
    popup->m_height = 80;
    CPageCodeTextBox* note = p.Control<CPageCodeTextBox>(popup, L"Note", 2, 2, 1);
    note->m_visible = L"@Drive.Speed";
    note->m_variable = L"Note";
    p.PageVar(L"Popup", L"Note", L"STRING");
    p.Page(L"Alarm", 1, 3);
    p.code.m_frameset.m_topMargin = 20;
    p.Control<CPageCodeString>(&p.code.m_frameset, L"Clock", 2, 2, 1);
    p.code.m_fontStyles.AddItem(L"Heading", L"Arial");
    p.code.m_screenWidth = 320;
    p.code.m_screenHeight = 240;
    p.code.GetPagesInfo()->m_firstPage = initialPage;
    if (globalTimer)
        p.code.GetPagesInfo()->m_globalTimer.m_code = L"Ticks";
    if (more)
        more(p);
    CXmlDocument doc;
    pugi::xml_node root = qe::xml::AppendElement(doc, L"PRJ_RESOURCES");
    qe::xml::SetAttribute(root, L"version", std::int32_t(CPageCode::GetVersion()));
    p.code.SerializeXML(doc, root, &p.procs);
    std::ofstream(path, std::ios::binary) << doc.SaveToBytes(true, XmlEncoding::Utf8);
}

} // namespace gentest
