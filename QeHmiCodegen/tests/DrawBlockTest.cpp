// The page drawing blocks with their event loops of one plant display under three target profiles:
// goldens in data/drawblock/ (reviewed by hand), every block balanced (tests/tools/balance_judge.py) and
// every body read by the compiler's Structured Text parser; the edge cases of the blocks and of their event
// loops as assertions on that output; the call stack's bound.
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>

#include <gtest/gtest.h>

#include "DravonixcJudge.h"
#include "GeneratorFixture.h"
#include "PageBlockJudges.h"
#include "QeBase/Utf8.h"
#include "QeHmiModel/PageCodeChart.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeProgress.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageCodeTrend.h"

using namespace gentest;

namespace {

enum class Profile { Plain, WaitingTransparentJoypad, ZorderSaveScreenFlat };

// The plant display: a frame set with a top band (a clock), two frame pages Main (initial) and Line that
// both open the pop-up Dialog by key, an alarm page, key actions of the pages and of the project, a button
// opening Dialog, static texts, an RW edit, a text box refreshed by a page variable, a docked and a moving
// image, a chart and a trend, a progress bar.
struct PlantProject : Project {
    ControlVersions versions;
    std::vector<std::wstring> keyNames;
    std::vector<std::uint8_t> keyCodes;
    std::map<std::wstring, int> borders = {{L"Flat", 0}, {L"Raised", 1}};
    CPageCodeWnd* main;
    CPageCodeWnd* line;
    CPageCodeWnd* dialog;
    CPageCodeWnd* alarm;

    explicit PlantProject(Profile profile)
    {
        for (int i = 0; i < 15; ++i) {
            keyNames.push_back(L"kKEY_" + std::to_wstring(i));
            keyCodes.push_back(std::uint8_t(0x20 + i));
        }
        // Static texts print directly at version 0 (plain profile), through their instance at version 1.
        versions.Static(profile == Profile::Plain ? 0 : 1);
        code.m_frameset.m_topMargin = 20;
        Control<CPageCodeString>(&code.m_frameset, L"Clock", 2, 2, 1)->m_text = L"12:00";

        main = Page(L"Main");
        main->m_y = 20;
        main->m_height = 220;
        main->m_border = L"Yes";
        main->m_style = L"Raised";
        main->m_titleBar = L"Yes";
        main->m_sysMenu = L"Yes";
        main->SetEventCode(L"OnLoad", L"Loaded");
        PageVar(L"Main", L"upd", L"BOOL");
        PageVar(L"Main", L"a", L"INT");
        Procedure(L"Main", L"Loaded", L"upd := TRUE;");
        Procedure(L"Main", L"Reset", L"a := 0;\nIF a = 0 THEN a := 1; END_IF;");
        Control<CPageCodeString>(main, L"Offer", 10, 10, 1)->m_text = L"50$ off";
        Control<CPageCodeString>(main, L"Hint", 10, 30, 2)->m_text = L"It's here";
        auto* logo = Control<CPageCodeImage>(main, L"Logo", 200, 10, 3);
        logo->m_bitmap = L"Logo";
        logo->m_width = 32;
        logo->m_height = 16;
        logo->m_borderWidth = 0;
        auto* arrow = Control<CPageCodeImage>(main, L"Arrow", 240, 10, 4);
        arrow->m_bitmap = L"Arrow";
        arrow->m_position = L"Moving";
        auto* notes = Control<CPageCodeTextBox>(main, L"Notes", 10, 60, 5);
        notes->m_refresh = L"upd";
        notes->SetEventCode(L"OnClick", L"NoteClicked");
        Procedure(L"Main", L"NoteClicked", L"upd := FALSE;\na := 2;");
        auto* level = Control<CPageCodeProgress>(main, L"Level", 10, 120, 6);
        level->m_variable = L"gLevel";
        CPageCodeButton* go = Button(main, L"Go", 7);
        go->m_action = new CPageCodeAction;
        go->m_action->m_actionId = 1;
        go->m_action->m_text = L"Dialog";
        Action(main->m_actionList, 10, 1, L"Dialog");
        Action(main->m_actionList, 11, 1, L"Line");
        const bool flat = profile == Profile::ZorderSaveScreenFlat;
        if (!flat) // the flat model closes no frame page
            Action(main->m_actionList, 12, 2, L"");  // close: never on the initial page
        Action(main->m_actionList, 13, 0, L"Reset"); // run procedure
        Action(main->m_actionList, 14, 1, L"Main");  // itself: dropped
        Action(main->m_actionList, 15, 9, L"");      // enter edit
        Action(main->m_actionList, 16, 11, L"");     // never written for a page

        line = Page(L"Line");
        line->m_y = 20;
        line->m_height = 220;
        line->m_caption = L"Line 1";
        line->m_style = L"Raised"; // without border: code 3 whatever the style
        line->m_colour = 2;
        auto* speed = Control<CPageCodeEdit>(line, L"Speed", 10, 10, 1);
        speed->m_variable = L"gSpeed";
        speed->m_access = L"RW";
        speed->m_refresh = L"TRUE";
        Control<CPageCodeChart>(line, L"Chart1", 10, 40, 2)->m_kind = PAGEOBJ_CHART;
        Control<CPageCodeTrend>(line, L"Trend1", 10, 120, 3);
        Action(line->m_actionList, 10, 1, L"Dialog");
        if (!flat)
            Action(line->m_actionList, 12, 2, L"");

        dialog = Page(L"Dialog", 1);
        dialog->m_x = 200;
        dialog->m_y = 100;
        dialog->m_width = 160;
        dialog->m_height = 100;
        dialog->m_border = L"Yes";
        dialog->m_style = L"Fancy"; // not in the table: code 0
        dialog->m_caption = L"Confirm";
        Action(dialog->m_actionList, 12, 2, L"");

        alarm = Page(L"Alarm", 1, 7);
        alarm->m_width = 200;
        alarm->m_height = 60;

        Action(code.m_actions, 20, 3, L""); // next field: only where something takes the selection
        Action(code.m_actions, 21, 2, L""); // close
        Action(code.m_actions, 12, 4, L""); // the pages' own key 12 wins

        CPlcCodeGenerator& g = Gen();
        g.AssignInitPage(L"Main");
        g.AssignKeyNames(&keyNames);
        g.AssignKeyCodes(&keyCodes);
        g.AssignBordStyles(&borders);
        g.SetPageWidth(320);
        g.SetPageHeight(240);
        g.SetPageNotifyEvents(true);
        switch (profile) {
        case Profile::Plain:
            break;
        case Profile::WaitingTransparentJoypad:
            g.SetUseWaiting(true);
            g.SetUseTransparency(true);
            g.SetUseJoyPad(true);
            break;
        case Profile::ZorderSaveScreenFlat:
            g.SetUseZorder(true);
            g.SetSaveScrSupp(true);
            g.AssignPageModel(kPageModelFlat);
            break;
        }
    }

    // The drawing blocks of the page trees and of the alarm pages, as the driver and the alarm writer ask.
    std::wstring Blocks()
    {
        EXPECT_TRUE(Gen().AssignHandles());
        EXPECT_TRUE(Gen().BuildCallTree());
        std::wstring out;
        EXPECT_TRUE(Gen().GenerateDrawFBlocks(out));
        for (CPageTreeNode* root : Gen().GetAlarmRoots())
            EXPECT_TRUE(Gen().RecursiveCodeGen(root, out));
        EXPECT_EQ(CPlcCodeGenerator::Indent(), L"") << "the prefix comes back";
        return out;
    }
};

// The text of one drawing block.
std::wstring Block(const std::wstring& text, const std::wstring& page)
{
    const std::size_t start = text.find(L"FUNCTION_BLOCK " + page + L"\n");
    if (start == std::wstring::npos)
        return {};
    return text.substr(start, text.find(L"END_FUNCTION_BLOCK", start) - start);
}

// The text of one arm of the event CASE, up to the next arm.
std::wstring Arm(const std::wstring& block, const std::wstring& label)
{
    const std::size_t start = block.find(label + L":\n");
    if (start == std::wstring::npos)
        return {};
    std::size_t end = std::wstring::npos;
    for (const wchar_t* next : {L"kWM_KEY:\n", L"kWM_MSG:\n", L"kWM_SELECT:\n", L"kWM_PUSH:\n", L"kEV_WM_CHANGESETPAGE:\n"})
        if (std::size_t at = block.find(next, start + 1); at != std::wstring::npos && at < end)
            end = at;
    return block.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
}

std::size_t Count(const std::wstring& text, const std::wstring& part)
{
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

bool Has(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

TEST(DrawBlock, PlantDisplayUnderThreeProfiles)
{
    struct Case {
        Profile profile;
        const char* golden;
    };
    for (const Case& c : {Case{Profile::Plain, "plain"}, Case{Profile::WaitingTransparentJoypad, "waiting_transparent_joypad"},
                          Case{Profile::ZorderSaveScreenFlat, "zorder_savescreen_flat"}}) {
        PlantProject p(c.profile);
        const std::wstring out = p.Blocks();
        ExpectGolden(out, "drawblock", c.golden);
        EXPECT_EQ(p.Errors(), std::vector<std::string>{}) << c.golden;
        const auto [status, balance] = Balance(out);
        EXPECT_EQ(status, 0) << c.golden << "\n" << balance;
        EXPECT_EQ(BodyMessages(out), "") << c.golden;

        // One block per page; the pop-up opened from both frame pages follows its first caller.
        for (const wchar_t* page : {L"Main", L"Line", L"Dialog", L"Alarm"})
            EXPECT_EQ(Count(out, std::wstring(L"FUNCTION_BLOCK ") + page + L"\n"), 1u) << c.golden;
        EXPECT_LT(out.find(L"FUNCTION_BLOCK Main\n"), out.find(L"FUNCTION_BLOCK Dialog\n"));
        EXPECT_LT(out.find(L"FUNCTION_BLOCK Dialog\n"), out.find(L"FUNCTION_BLOCK Alarm\n"));

        const std::wstring main = Block(out, L"Main"), line = Block(out, L"Line"), dialog = Block(out, L"Dialog"),
                           alarm = Block(out, L"Alarm");
        // Empty caption, no resource bit; Line without border: code 3; Dialog's unknown style: code 0.
        EXPECT_TRUE(Has(main, L"res := Video_InitPage( 0, 20, 319, 239, ?' ', 16#0501 );")) << c.golden;
        EXPECT_TRUE(Has(line, L"?'Line 1', 16#0003 );")) << c.golden;
        EXPECT_TRUE(Has(dialog, L"?'Confirm', 16#1000 );")) << c.golden;

        // The close key: never on the initial page, as a local (12) or a global action (21).
        const std::wstring mainKeys = Arm(main, L"kWM_KEY");
        if (c.profile != Profile::ZorderSaveScreenFlat) { // there key 12 is the global previous-field key
            EXPECT_FALSE(Has(mainKeys, L"\n\t\t\t\t\t12:\t")) << c.golden;
        }
        EXPECT_FALSE(Has(mainKeys, L"\n\t\t\t\t\t21:\t")) << c.golden;
        EXPECT_FALSE(Has(mainKeys, L"\n\t\t\t\t\t14:\t")) << "a key opening its own page";
        EXPECT_FALSE(Has(mainKeys, L"\n\t\t\t\t\t16:\t")) << "action 11 of a page";
        EXPECT_TRUE(Has(mainKeys, L"\n\t\t\t\t\t13:\t")) << c.golden;
        EXPECT_TRUE(Has(Arm(dialog, L"kWM_KEY"), L"\n\t\t\t\t\t12:\t")) << c.golden;
        // Messages: on every page but the alarm page.
        EXPECT_TRUE(Has(main, L"kWM_MSG:")) << c.golden;
        EXPECT_FALSE(Has(alarm, L"kWM_MSG:")) << c.golden;
        EXPECT_FALSE(Has(alarm, L"fbMsgHandler")) << c.golden;
        // Nothing on Dialog takes the selection: no selection arm, the global next-field key dropped.
        EXPECT_FALSE(Has(dialog, L"kWM_SELECT:")) << c.golden;
        EXPECT_FALSE(Has(Arm(dialog, L"kWM_KEY"), L"\n\t\t\t\t\t20:\t")) << c.golden;
        EXPECT_TRUE(Has(Arm(main, L"kWM_KEY"), L"\n\t\t\t\t\t20:\t")) << c.golden;
        // Main's text box has an OnClick procedure: its case under "IF res <> 0", indented like the case.
        EXPECT_TRUE(Has(Arm(main, L"kWM_SELECT"), L"IF res <> 0 THEN\n\n\t\t\t\t\t\tCASE iNextSel OF\n\n"
                                                   L"\t\t\t\t\t\t\t6:\t(* Object: Notes - Event: OnClick"))
            << c.golden;
        EXPECT_TRUE(Has(Arm(main, L"kWM_SELECT"), L"\n\t\t\t\t\t\t\tMain_a := 2 ;\n")) << c.golden;
        // Line's edit has no OnClick procedure: no "IF res <> 0" block, the edit entry still written.
        const std::wstring lineSelect = Arm(line, L"kWM_SELECT");
        EXPECT_TRUE(Has(lineSelect, L"iNextSel := TO_INT(SHR(udiev, 16));")) << c.golden;
        EXPECT_FALSE(Has(lineSelect, L"IF res <> 0 THEN")) << c.golden;
        EXPECT_TRUE(Has(lineSelect, L"Video_EnterEdit")) << c.golden;

        switch (c.profile) {
        case Profile::Plain:
            EXPECT_FALSE(Has(out, L"VAR_IN_OUT"));
            EXPECT_FALSE(Has(out, L"bEndPage"));
            EXPECT_FALSE(Has(out, L"bEndEvents"));
            EXPECT_EQ(Count(main, L"\tWHILE TRUE DO\n"), 1u);
            EXPECT_TRUE(Has(main, L"WHILE NOT bStatRedrw DO"));
            // Hierarchical without z-order: every page resets its maps by handle + 1.
            EXPECT_TRUE(Has(main, L"res := Video_ResetMaps( 16#01 );"));
            EXPECT_TRUE(Has(line, L"res := Video_ResetMaps( 16#02 );"));
            // Version-0 static texts print directly, their texts as literals (fault: quotes and "$").
            EXPECT_TRUE(Has(main, L"res := Video_PrintStr( '50$$ off', 10, 30 );"));
            EXPECT_TRUE(Has(main, L"res := Video_PrintStr( 'It$27s here', 10, 50 );"));
            // Frame set colours equal to Main's: no colour call in its frame section; Line's differ.
            EXPECT_EQ(Count(main, L"Video_SetPageColors"), 1u);
            EXPECT_EQ(Count(line, L"Video_SetPageColors"), 2u);
            break;
        case Profile::WaitingTransparentJoypad: {
            // Ends with two END_WAITING and the page's done flag.
            const std::wregex end(L"END_WAITING;\n\n\tEND_WAITING;\n\n\tbPageDone := TRUE;\n\n$");
            EXPECT_TRUE(std::regex_search(main, end)) << Narrow(main.substr(main.size() - 200));
            EXPECT_TRUE(Has(main, L"WAITING bEndEvents DO"));
            // Transparency with a top band only: one margin cleared, the four sections of a frame page.
            EXPECT_EQ(Count(main, L"Video_ClrRect( 0, 0, 319, 19 );"), 1u);
            EXPECT_EQ(Count(main, L"Video_ClrRect( 0, "), 2u) << "the whole page when the maps reset, the band";
            EXPECT_EQ(Count(main, L"(* *** PAGE SECTION *** *)"), 2u);
            EXPECT_EQ(Count(main, L"(* *** FRAME SECTION *** *)"), 2u);
            EXPECT_EQ(Count(main, L"Video_SetPageColors"), 1u);
            EXPECT_EQ(Count(line, L"Video_SetPageColors"), 4u) << "the page's, and the sections' changes";
            EXPECT_EQ(Count(dialog, L"(* *** FRAME SECTION *** *)"), 0u) << "a pop-up draws no frame set";
            EXPECT_TRUE(Has(main, L"iNextSel := Video_FirstLastEdit( TRUE, FALSE );"));
            break;
        }
        case Profile::ZorderSaveScreenFlat:
            // Flat model with z-order: frame pages reset every map, a pop-up its handle + 1.
            EXPECT_TRUE(Has(main, L"res := Video_ResetMaps( 16#FF );"));
            EXPECT_TRUE(Has(dialog, L"res := Video_ResetMaps( 16#03 );"));
            // Main replaces itself by Line; Dialog is called between a push and a pop.
            EXPECT_TRUE(Has(mainKeys, L"guiCallStack[ giStackPtr ] := 1;\n\t\t\t\t\tRETURN;"));
            // Dialog reaches past Main's client area (its right edge 316, inside the raised border) on the right.
            EXPECT_TRUE(Has(mainKeys, L"res := Video_SaveRect( 317, 100, 359, 199 );\t(* Right area *)"));
            EXPECT_TRUE(Has(mainKeys, L"res := Video_WriteFromBuff( 317, 100, 359, 199 );\t(* Right area *)"));
            EXPECT_FALSE(Has(mainKeys, L"(* Area to be erased")) << "written back, not drawn again";
            EXPECT_TRUE(Has(out, L"WHILE TRUE DO\n\n\t\t\t(* the drawing task"));
            // The flat model closes no frame page by a global key.
            EXPECT_FALSE(Has(Arm(line, L"kWM_KEY"), L"\n\t\t\t\t\t21:\t"));
            break;
        }
    }
}

TEST(DrawBlock, KeyAndEventLoopsOfSmallProjects)
{
    struct Case {
        const char* name;
        bool globals, waiting;
        std::vector<std::wstring> present, absent;
    };
    const std::vector<Case> cases = {
        // No global actions, no page actions: the key arm only extracts the key.
        {"no actions", false, false, {L"key := TO_USINT(SHR(udiev, 16));\n\n\t\t\t\tEND_CASE;", L"WHILE NOT bStatRedrw DO"},
         {L"CASE key OF", L"kWM_MSG", L"kWM_SELECT"}},
        // Global actions all filtered out (close on the initial page, next field with nothing to select).
        {"filtered globals", true, false, {L"CASE key OF\n\n\t\t\t\t\tEND_CASE;"}, {L"21:", L"20:"}},
        // Waiting without save-screen or joypad: a redraw request also leaves the event loop.
        {"waiting", false, true, {L"WAITING bEndEvents OR bStatRedrw DO"}, {L"WAITING bEndEvents DO"}},
    };
    for (const Case& c : cases) {
        Project p;
        CPageCodeWnd* page = p.Page(L"Only");
        if (c.globals) {
            Project::Action(p.code.m_actions, 20, 3, L"");
            Project::Action(p.code.m_actions, 21, 2, L"");
        }
        p.Gen().AssignInitPage(L"Only");
        p.Gen().SetUseWaiting(c.waiting);
        ASSERT_TRUE(p.Gen().AssignHandles());
        ASSERT_TRUE(p.Gen().BuildCallTree());
        std::wstring out;
        ASSERT_TRUE(p.Gen().GenerateDrawFBlocks(out)) << c.name;
        EXPECT_EQ(BodyMessages(out), "") << c.name;
        EXPECT_EQ(Balance(out).first, 0) << c.name;
        for (const std::wstring& part : c.present)
            EXPECT_TRUE(Has(out, part)) << c.name << ": " << Narrow(part) << "\n" << Narrow(out);
        for (const std::wstring& part : c.absent)
            EXPECT_FALSE(Has(out, part)) << c.name << ": " << Narrow(part);
        (void)page;
    }
}

TEST(DrawBlock, CallStackBoundFollowsTheDeepestChain)
{
    // A chain of eleven pages, each opening the next: indices 0 to 10 are used.
    for (bool withAlarm : {false, true}) {
        Project p;
        for (int i = 0; i < 11; ++i) {
            CPageCodeWnd* page = p.Page(L"P" + std::to_wstring(i));
            if (i < 10)
                Project::Action(page->m_actionList, 10, 1, L"P" + std::to_wstring(i + 1));
        }
        if (withAlarm)
            p.Page(L"Alarm", 1, 3);
        p.Gen().AssignInitPage(L"P0");
        ASSERT_TRUE(p.Gen().AssignHandles());
        ASSERT_TRUE(p.Gen().BuildCallTree());
        const int bound = withAlarm ? 11 : 10;
        EXPECT_EQ(p.Gen().GetCallStackBound(), bound);
        std::wstring out;
        ASSERT_TRUE(p.Gen().GenerateDrawFBlocks(out));
        ASSERT_TRUE(p.Gen().GenerateRefrFBlocks(out));
        if (withAlarm) {
            ASSERT_TRUE(p.Gen().GenerateAlarmWnds(out));
        }
        const std::wstring declaration = L"guiCallStack : ARRAY[ 0.." + std::to_wstring(bound) + L" ] OF UINT;";
        // Every block that declares the stack declares it so: 11 drawing and 11 refresh blocks (and those of
        // the alarm page and RefrMsgHandler).
        EXPECT_GE(Count(out, L"guiCallStack : ARRAY"), 22u);
        EXPECT_EQ(Count(out, declaration), Count(out, L"guiCallStack : ARRAY")) << Narrow(declaration);
    }
    // A shallow tree keeps the usual ten slots.
    Project small;
    small.Page(L"Main");
    small.Gen().AssignInitPage(L"Main");
    ASSERT_TRUE(small.Gen().AssignHandles());
    ASSERT_TRUE(small.Gen().BuildCallTree());
    EXPECT_EQ(small.Gen().GetCallStackBound(), 9);
}

TEST(DrawBlock, DravonixcBuildsTheBlocksOfASmallDisplay)
{
    namespace fs = std::filesystem;
    if (!fs::exists(judge::Dravonixc()))
        GTEST_SKIP() << "dravonixc is not built";
    // Main (a text, a button and a key opening the pop-up Pop, a key running a procedure on a page variable,
    // a text box refreshed by a page variable, an edit, a moving image, a progress bar, keys entering the edit
    // and moving to the next field), Pop (a key closing it). The globals, the constants, the refresh blocks
    // and the programs are the generator's own; only the bitmap's array is declared by hand.
    struct Target {
        bool waiting, saveScreen, joypad;
    };
    for (const Target t : {Target{false, false, false}, Target{true, false, false}, Target{false, true, true}}) {
        const bool waiting = t.waiting;
        Project p;
        ControlVersions versions;
        versions.Static(1).Button(0);
        std::vector<std::wstring> keyNames;
        std::vector<std::uint8_t> keyCodes;
        for (int i = 0; i < 15; ++i) {
            keyNames.push_back(L"kKEY_" + std::to_wstring(i));
            keyCodes.push_back(std::uint8_t(0x20 + i));
        }
        CPageCodeWnd* main = p.Page(L"Main");
        p.PageVar(L"Main", L"a", L"INT");
        p.Procedure(L"Main", L"Count", L"a := a + 1;\nIF a > 5 THEN a := 0; END_IF;");
        p.Control<CPageCodeString>(main, L"Title", 10, 10, 1)->m_text = L"It's 50$ off";
        CPageCodeButton* go = p.Button(main, L"Go", 2);
        go->m_action = new CPageCodeAction;
        go->m_action->m_actionId = 1;
        go->m_action->m_text = L"Pop";
        Project::Action(main->m_actionList, 10, 1, L"Pop");
        Project::Action(main->m_actionList, 13, 0, L"Count");
        p.PageVar(L"Main", L"upd", L"BOOL");
        p.PageVar(L"Main", L"note", L"STRING");
        auto* notes = p.Control<CPageCodeTextBox>(main, L"Notes", 10, 30, 3);
        notes->m_refresh = L"upd";
        notes->m_variable = L"note";
        p.Control<CPageCodeEdit>(main, L"Speed", 10, 80, 4)->m_variable = L"a";
        auto* arrow = p.Control<CPageCodeImage>(main, L"Arrow", 200, 10, 5);
        arrow->m_bitmap = L"Arrow";
        arrow->m_position = L"Moving";
        p.Control<CPageCodeProgress>(main, L"Level", 10, 120, 6)->m_variable = L"a";
        Project::Action(main->m_actionList, 15, 9, L"");
        Project::Action(p.code.m_actions, 20, 3, L"");
        CPageCodeWnd* pop = p.Page(L"Pop", 1);
        // Past Main's right and bottom edges: with save-screen two strips are saved and written back.
        pop->m_x = 250;
        pop->m_y = 200;
        pop->m_width = 100;
        pop->m_height = 60;
        Project::Action(pop->m_actionList, 12, 2, L"");
        CPlcCodeGenerator& g = p.Gen();
        g.AssignInitPage(L"Main");
        g.AssignKeyNames(&keyNames);
        g.AssignKeyCodes(&keyCodes);
        g.SetUseWaiting(waiting);
        g.SetSaveScrSupp(t.saveScreen);
        g.SetUseJoyPad(t.joypad);
        ASSERT_TRUE(g.AssignHandles());
        ASSERT_TRUE(g.BuildCallTree());
        std::wstring code = L"VAR_GLOBAL\n";
        ASSERT_TRUE(g.GenerateGlobalVars(code, true)) << (p.Errors().empty() ? "" : p.Errors()[0]);
        // The bitmap comes from the resource coders, not part of this test.
        code += L"\tArrow : ARRAY[ 0..6 ] OF USINT;\nEND_VAR\n\n";
        std::wstring explicitStrings;
        ASSERT_TRUE(g.GenerateExplicitVars(explicitStrings));
        code += explicitStrings + L"VAR_GLOBAL CONSTANT\n";
        ASSERT_TRUE(g.GenerateConstants(code));
        code += L"\nEND_VAR\n\n";
        for (const wchar_t* instance : {L"\tfbMainTitle : Static01", L"\tfbMainNotes : TextBox := (",
                                        L"\tfbMainArrow : Image", L"\tfbMainLevel : Progress := (", L"\tMain_a : INT;",
                                        L"\tMain_upd : BOOL;", L"\tfbPop : Pop;"})
            EXPECT_TRUE(Has(code, instance)) << Narrow(instance);
        std::wstring blocks;
        ASSERT_TRUE(g.GenerateDrawFBlocks(blocks));
        std::wstring refresh;
        ASSERT_TRUE(g.GenerateRefrFBlocks(refresh));
        ASSERT_EQ(BodyMessages(blocks), "");
        EXPECT_EQ(Has(blocks, L"Video_SaveRect( 320, 200, 349, 239 );\t(* Right area *)"), t.saveScreen);
        std::wstring programs;
        g.GenerateTaskAssociation(programs);
        ASSERT_TRUE(g.GeneratePrograms(programs)) << (p.Errors().empty() ? "" : p.Errors()[0]);
        EXPECT_TRUE(Has(programs, L"PROGRAM PageRefresh") && Has(programs, L"fbMain();")) << Narrow(programs);
        code += blocks + refresh + programs;

        TempFolder temp;
        fs::copy(fs::path(QE_TEST_DATA) / "../../../testsupport/QeHmiTest/hmitarget", temp.path() / "hmi",
                 fs::copy_options::recursive);
        std::ofstream(temp.path() / "hmi" / "Main.plc", std::ios::binary | std::ios::trunc) << WideToUtf8String(code);
        const auto [status, output] =
            RunTool(judge::Dravonixc().string() + " " + (temp.path() / "hmi" / "hmi.ppjx").string() + " /A /c");
        EXPECT_EQ(status, 0) << output;
        EXPECT_FALSE(std::regex_search(output, std::regex("(error|warning) [A-Z]?[0-9]+", std::regex::icase)))
            << "waiting " << waiting << " save-screen " << t.saveScreen << "\n" << output;
        EXPECT_NE(output.find("Dravonixc: done (0 error(s), 0 warning(s)"), std::string::npos) << output;
    }
}
