#pragma once
// The HMI example (examples/hmi) as a user makes it through the page manager's interface, on a new project of
// the fixture HMI target: two languages with a string table, an enumeration, a set, three bitmaps (two of
// them an image list), and three pages:
//
//   Main      the start page: the title and a label from the string table, an edit box on the global Setpoint,
//             the logo, a button and the Enter key opening Details; its OnTimer procedure counts the global
//             Counter and the page's own Ticks
//   Details   a bar graph of Level, a trend over the array History, the lamp animated from the image list
//             Lamp, the two motor speeds through the set Motors, the mode through the enumeration Modes, a
//             button back
//   Overload  the message page of message 1
//
// The page Main with its control Title and the global Counter are names other parts rely on.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageCodeAction.h"
#include "QeHmiModel/PageCodeAnimation.h"
#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeComboBox.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTrend.h"
#include "QeHmiModel/PageEnum.h"
#include "QeHmiModel/PageEnums.h"
#include "QeHmiModel/PageImgList.h"
#include "QeHmiModel/PageImgListManager.h"
#include "QeHmiModel/PageProcManager.h"
#include "QeHmiModel/PageSet.h"
#include "QeHmiModel/PageSetManager.h"
#include "QeScreenHub/PageManager.h"
#include "QeTranslator/PlcProgram.h"
#include "QeTranslator/PlcVar.h"

namespace hmiexample {

// The example's files besides the page project file: the page source and the bitmaps.
inline const std::vector<std::string> kExampleFiles{"counter.pagx", "Logo.plk", "LampOff.plk", "LampOn.plk"};

// A bitmap of the example as the designer hands it over: {width, height, transparency, depth, pixels}.
inline std::vector<std::uint32_t> Bitmap(std::uint32_t width, std::uint32_t height,
                                         std::uint32_t (*pixel)(std::uint32_t x, std::uint32_t y))
{
    std::vector<std::uint32_t> buffer{width, height, 0, 24};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            buffer.push_back(pixel(x, y));
    return buffer;
}

// The example's colours (RGB: its target has no palette): black on white, as the page editor gives a new page of
// such a target and each control placed on it.
constexpr std::uint32_t kText = 0x000000, kBack = 0xFFFFFF;

// The colours the page editor gives a control of the kind placed on a page of the example's colours.
inline void Colour(CPageCodeObj& control)
{
    if (auto* edit = dynamic_cast<CPageCodeEdit*>(&control)) {
        edit->m_backColour = kBack, edit->m_textColour = kText, edit->m_selTextColour = kBack;
        edit->m_selBackColour = kText, edit->m_borderColour = kText, edit->m_borderWidth = 1;
    } else if (auto* label = dynamic_cast<CPageCodeString*>(&control)) {
        label->m_backColour = kBack, label->m_textColour = kText, label->m_selTextColour = kBack;
        label->m_selBackColour = kText;
    } else if (auto* button = dynamic_cast<CPageCodeButton*>(&control)) {
        button->SetColors(kText, kBack, true);
    } else if (auto* image = dynamic_cast<CPageCodeImage*>(&control)) {
        image->m_borderColour = kText;
    } else if (auto* bar = dynamic_cast<CPageCodeProgress*>(&control)) {
        bar->m_backColour = kBack, bar->m_colour = kText, bar->m_borderColour = kText;
    } else if (auto* box = dynamic_cast<CPageCodeComboBox*>(&control)) {
        box->m_backColour = kBack, box->m_textColour = kText, box->m_selTextColour = kBack;
        box->m_selBackColour = kText, box->m_borderColour = kText, box->m_borderWidth = 1;
    }
}

template <class T> T* Control(CPageCodeWnd* page, const std::wstring& name, int x, int y, int width, int height)
{
    auto* control = new T;
    control->m_name = name;
    control->m_x = x;
    control->m_y = y;
    control->m_width = width;
    control->m_height = height;
    control->m_owner = page;
    Colour(*control);
    page->GetListForKind(control->m_kind)->AddTail(control);
    return control;
}

inline CPageCodeAction* Action(int key, int id, const std::wstring& text)
{
    auto* action = new CPageCodeAction;
    action->m_keyCode = key;
    action->m_actionId = id;
    action->m_text = text;
    return action;
}

inline void Variable(CPagePlcModule* module, const std::wstring& name, const std::wstring& type)
{
    module->AddVar(new CPlcVar(name, type));
}

inline bool Procedure(CPageManager& pm, const std::wstring& page, const std::wstring& name, const std::wstring& text)
{
    CPlcProgram* procedure = pm.GetProcManager().CreateProc(page, name);
    if (!procedure)
        return false;
    procedure->SetSourceText(text);
    return true;
}

// A page of the target's client area in the example's colours.
inline CPageCodeWnd* Page(CPageManager& pm, const std::wstring& name, bool popup = false)
{
    CPageCodeWnd* page = pm.CreatePage(name.c_str(), popup);
    if (page) {
        page->m_colour = kText;
        page->m_backColour = kBack;
    }
    return page;
}

// Builds the example into an open, empty project (the new project of the example's target record).
inline bool BuildExample(CPageManager& pm)
{
    CPageCode& code = pm.GetPageCode();
    // Two languages; the string table and the enumeration in both.
    if (!pm.AddLanguage(L"English") || !pm.AddLanguage(L"Deutsch"))
        return false;
    const struct {
        const wchar_t* id;
        const wchar_t* english;
        const wchar_t* german;
    } strings[] = {
        {L"IDS_TITLE", L"Conveyor line", L"F\u00f6rderband"},
        {L"IDS_SETPOINT", L"Setpoint", L"Sollwert"},
        {L"IDS_DETAILS", L"Details", L"Einzelheiten"},
        {L"IDS_BACK", L"Back", L"Zur\u00fcck"},
        {L"IDS_OVERLOAD", L"Motor overload", L"Motor \u00fcberlastet"},
    };
    for (const auto& s : strings)
        if (!pm.SetString(0, s.id, s.english) || !pm.SetString(1, s.id, s.german))
            return false;
    pm.AddEnum(L"Modes", {{0, L"Stop"}, {1, L"Run"}}, false);
    CPageEnum* modes = code.m_enums.FindPagesEnum(L"Modes");
    if (!modes)
        return false;
    modes->SetEnum(0, 1, L"Halt");
    modes->SetEnum(1, 1, L"Lauf");

    // The bitmaps: the logo (a conveyor belt: a black belt round two red rollers), and the lamp off and on for
    // the image list.
    auto logo = Bitmap(16, 8, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        static const char* const rows[] = {"                ", "  ############  ", " #            # ",
                                           "#  oo      oo  #", "#  oo      oo  #", " #            # ",
                                           "  ############  ", "                "};
        const char c = rows[y][x];
        return c == '#' ? 0x202020 : c == 'o' ? 0x0000FF : 0xFFFFFF;
    });
    auto off = Bitmap(8, 8, [](std::uint32_t, std::uint32_t) -> std::uint32_t { return 0x404040; });
    auto on = Bitmap(8, 8, [](std::uint32_t x, std::uint32_t y) -> std::uint32_t {
        return (x > 1 && x < 6 && y > 1 && y < 6) ? 0xFFFF00 : 0x404040;
    });
    if (!pm.ImportBitmap(L"Logo", logo) || !pm.ImportBitmap(L"LampOff", off) || !pm.ImportBitmap(L"LampOn", on))
        return false;
    CPageImgList* lamp = code.m_imageLists.AddList(L"Lamp");
    if (!lamp)
        return false;
    lamp->AddElem(L"0", L"0", L"LampOff");
    lamp->AddElem(L"1", L"1", L"LampOn");

    // The project's globals and the set of the two motor speeds.
    CPagePlcModule* globals = pm.GetProcManager().GetPagePLCModule(L"");
    for (const auto& [name, type] : std::vector<std::pair<std::wstring, std::wstring>>{
             {L"Counter", L"UDINT"},
             {L"Setpoint", L"INT"},
             {L"Level", L"INT"},
             {L"History", L"ARRAY[0..19] OF INT"},
             {L"LampState", L"INT"},
             {L"Mode", L"INT"},
             {L"Speed1", L"INT"},
             {L"Speed2", L"INT"}})
        Variable(globals, name, type);
    CPageSet* motors = code.m_sets.AddSet(L"Motors", L"VARIANT", 0, 0, false);
    if (!motors || !motors->AddElem(L"Speed1", 0) || !motors->AddElem(L"Speed2", 1))
        return false;

    // Main, the start page.
    CPageCodeWnd* main = Page(pm, L"Main");
    if (!main)
        return false;
    pm.SetFirstPage(L"Main");
    pm.SetTitleBarColor(kBack);
    pm.SetTitleBarBackColor(kText);
    Control<CPageCodeString>(main, L"Title", 10, 10, 150, 8)->m_text = L"IDS_TITLE";
    Control<CPageCodeString>(main, L"SetpointLabel", 10, 40, 80, 8)->m_text = L"IDS_SETPOINT";
    CPageCodeEdit* setpoint = Control<CPageCodeEdit>(main, L"Setpoint", 100, 38, 40, 12);
    setpoint->m_variable = L"Setpoint";
    setpoint->m_numChars = 5;
    setpoint->m_format = L"%5d";
    Control<CPageCodeImage>(main, L"Logo", 290, 10, 16, 8)->m_bitmap = L"Logo";
    CPageCodeButton* details = Control<CPageCodeButton04>(main, L"Details", 10, 200, 100, 24);
    details->m_text = L"IDS_DETAILS";
    details->m_action = Action(0, 1, L"Details");
    main->m_actionList.AddTail(Action(13, 1, L"Details"));
    Variable(pm.GetProcManager().GetPagePLCModule(L"Main"), L"Ticks", L"UDINT");
    if (!Procedure(pm, L"Main", L"CountUp", L"Counter := Counter + 1;\nTicks := Ticks + 1;\n"))
        return false;
    main->SetEventCode(L"OnTimer", L"CountUp");

    // Details: a bar graph, a trend, an animation, the set and the enumeration.
    CPageCodeWnd* page = Page(pm, L"Details");
    if (!page)
        return false;
    CPageCodeProgress* level = Control<CPageCodeProgress>(page, L"Level", 10, 20, 200, 12);
    level->m_variable = L"Level";
    CPageCodeTrend* history = Control<CPageCodeTrend>(page, L"History", 10, 40, 200, 100);
    history->m_samples = L"20";
    history->m_tracks[0].m_variable = L"History";
    CPageCodeAnimation* animation = Control<CPageCodeAnimation>(page, L"Lamp", 240, 40, 8, 8);
    animation->m_imageList = L"Lamp";
    animation->m_variable = L"LampState";
    for (int i = 0; i < 2; ++i) {
        CPageCodeEdit* speed = Control<CPageCodeEdit>(page, L"Speed" + std::to_wstring(i + 1), 10, 150 + 16 * i, 40, 12);
        speed->m_variable = L"#Motors(" + std::to_wstring(i) + L")";
        speed->m_numChars = 5;
        speed->m_format = L"%5d";
    }
    CPageCodeComboBox* mode = Control<CPageCodeComboBox>(page, L"Mode", 120, 150, 60, 12);
    mode->m_variable = L"Mode";
    mode->m_format = L"Modes";
    CPageCodeButton* back = Control<CPageCodeButton04>(page, L"Back", 10, 200, 100, 24);
    back->m_text = L"IDS_BACK";
    back->m_action = Action(0, 2, L"");

    // Overload, the page of message 1.
    CPageCodeWnd* overload = Page(pm, L"Overload", true);
    if (!overload)
        return false;
    overload->m_messageId = 1;
    overload->m_x = 40;
    overload->m_y = 80;
    overload->m_width = 240;
    overload->m_height = 60;
    Control<CPageCodeString>(overload, L"Text", 10, 20, 200, 8)->m_text = L"IDS_OVERLOAD";
    pm.UpdateActionIntf();
    return true;
}

} // namespace hmiexample
