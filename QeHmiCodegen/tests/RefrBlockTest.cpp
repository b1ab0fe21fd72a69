// The page refresh blocks with their background items and image refresh: goldens in data/refrblock/ (reviewed
// by hand), every block balanced (tests/tools/balance_judge.py) and every body read by the compiler's
// Structured Text parser; the edge cases as assertions on that output.
#include <gtest/gtest.h>

#include "GeneratorFixture.h"
#include "PageBlockJudges.h"
#include "QeHmiModel/ExpressionsManager.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeImage.h"
#include "QeHmiModel/PageCodeInfo.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeTextBox.h"
#include "QeHmiModel/PageSet.h"
#include "QeHmiModel/PageSetManager.h"

using namespace gentest;

namespace {

enum class Profile { Repeat, WaitingSaveScreen, SingleTaskZorder };

// Main opens Line (a frame page over Main's upper part); Main and Line open the pop-up Pop, Line the pop-up
// Sub; an alarm page. Main holds
// an always-selectable button (a background item), a button that never changes (none), an edit under Pop
// (covered: neither redrawn nor declared), a static text whose set's element takes its visibility from an
// expression, an image moving horizontally only and a docked image that never changes; Line a text box
// refreshed by a global; Main's OnTimer procedure counts on a page variable.
struct RefreshProject : Project {
    ControlVersions versions;
    CPageSetManager sets;
    CExpressionsManager expressions;
    CPageCodeWnd *main, *line, *pop, *sub;
    CPageCodeImage *arrow, *logo;

    explicit RefreshProject(Profile profile)
    {
        versions.Static(1);
        main = Page(L"Main");
        line = Page(L"Line");
        line->m_height = 150; // Main's lower part stays visible below it
        pop = Page(L"Pop", 1);
        pop->m_x = 80;
        pop->m_y = 80;
        pop->m_width = 120;
        pop->m_height = 80;
        sub = Page(L"Sub", 1);
        sub->m_x = 100;
        sub->m_y = 100;
        sub->m_width = 40;
        sub->m_height = 30;
        Page(L"Alarm", 1, 7);
        Project::Action(main->m_actionList, 10, 1, L"Pop");
        Project::Action(main->m_actionList, 11, 1, L"Line");
        Project::Action(line->m_actionList, 10, 1, L"Pop");
        Project::Action(line->m_actionList, 12, 1, L"Sub");

        procs.CreateGlobalVar(L"gFlag", TYVAR_BOOL);
        procs.CreateGlobalVar(L"gX", TYVAR_UINT);
        procs.CreateGlobalVar(L"gText", TYVAR_STRING);
        PageVar(L"Main", L"beat", L"UDINT");
        Procedure(L"Main", L"Beat", L"beat := beat + 1;");
        main->SetEventCode(L"OnTimer", L"Beat");

        CPageCodeButton* go = Button(main, L"Go", 1);
        go->m_x = 250;
        go->m_y = 200;
        go->m_visible = L"TRUE";
        go->m_select = L"TRUE";
        CPageCodeButton* quiet = Button(main, L"Quiet", 2);
        quiet->m_x = 250;
        quiet->m_y = 170;
        quiet->m_visible = L"TRUE";
        quiet->m_select = L"FALSE";
        auto* hidden = Control<CPageCodeEdit>(main, L"Hidden", 100, 100, 3);
        hidden->m_variable = L"gX";
        hidden->m_refresh = L"TRUE";
        CPageSet* states = sets.AddSet(L"States", L"VARIANT", 0, 0, false);
        states->AddElem(L"s0", -1)->SetVisible(L"EXPR:Ready");
        auto* title = Control<CPageCodeString>(main, L"Title", 10, 10, 4);
        title->m_text = L"#States(0)";
        title->m_refresh = L"gFlag";
        arrow = Control<CPageCodeImage>(main, L"Arrow", 10, 200, 5);
        arrow->m_bitmap = L"Arrow";
        arrow->m_position = L"Moving";
        arrow->m_moveX = L"gX";
        arrow->m_width = 16;
        arrow->m_height = 8;
        logo = Control<CPageCodeImage>(main, L"Logo", 200, 10, 6);
        logo->m_bitmap = L"Logo";
        auto* notes = Control<CPageCodeTextBox>(line, L"Notes", 10, 100, 1);
        notes->m_refresh = L"gFlag";
        notes->m_variable = L"gText";
        expressions.AddItem(L"Ready", L"gFlag AND TRUE", L"BOOL");

        CPlcCodeGenerator& g = Gen();
        g.AssignInitPage(L"Main");
        g.AssignSets(&sets);
        g.AssignExpressionsMng(&expressions);
        g.SetPageWidth(320);
        g.SetPageHeight(240);
        switch (profile) {
        case Profile::Repeat:
            break;
        case Profile::WaitingSaveScreen:
            g.SetUseWaiting(true);
            g.SetSaveScrSupp(true);
            break;
        case Profile::SingleTaskZorder:
            g.SetRefreshMonoTask(true);
            g.SetUseZorder(true);
            g.SetSaveScrSupp(true);
            break;
        }
    }

    std::wstring Blocks()
    {
        EXPECT_TRUE(Gen().AssignHandles());
        EXPECT_TRUE(Gen().BuildCallTree());
        // The instances and variables the blocks declare external are the generated globals.
        std::wstring globals;
        EXPECT_TRUE(Gen().GenerateGlobalVars(globals, true));
        std::wstring out;
        EXPECT_TRUE(Gen().GenerateRefrFBlocks(out));
        for (CPageTreeNode* root : Gen().GetAlarmRoots())
            EXPECT_TRUE(Gen().RecursiveRefrCodeGen(root, out));
        EXPECT_EQ(CPlcCodeGenerator::Indent(), L"") << "the prefix comes back";
        return out;
    }
};

std::wstring Block(const std::wstring& text, const std::wstring& page)
{
    const std::size_t start = text.find(L"FUNCTION_BLOCK Refr" + page + L"\n");
    if (start == std::wstring::npos)
        return {};
    return text.substr(start, text.find(L"END_FUNCTION_BLOCK", start) - start);
}

bool Has(const std::wstring& text, const std::wstring& part)
{
    return text.find(part) != std::wstring::npos;
}

} // namespace

TEST(RefrBlock, PagesAndPopUpsUnderThreeProfiles)
{
    struct Case {
        Profile profile;
        const char* golden;
    };
    for (const Case c : {Case{Profile::Repeat, "repeat"}, Case{Profile::WaitingSaveScreen, "waiting_savescreen"},
                         Case{Profile::SingleTaskZorder, "singletask_zorder"}}) {
        RefreshProject p(c.profile);
        const std::wstring out = p.Blocks();
        ExpectGolden(out, "refrblock", c.golden);
        EXPECT_EQ(p.Errors(), std::vector<std::string>{}) << c.golden;
        const auto [status, balance] = Balance(out);
        EXPECT_EQ(status, 0) << c.golden << "\n" << balance;
        EXPECT_EQ(BodyMessages(out), "") << c.golden;

        const std::wstring main = Block(out, L"Main"), pop = Block(out, L"Pop"), sub = Block(out, L"Sub"),
                           alarm = Block(out, L"Alarm");
        const bool single = c.profile == Profile::SingleTaskZorder;
        const bool waiting = c.profile == Profile::WaitingSaveScreen;
        // One block per page, the alarm page's too.
        for (const wchar_t* page : {L"Main", L"Line", L"Pop", L"Sub", L"Alarm"})
            EXPECT_FALSE(Block(out, page).empty()) << c.golden << " " << Narrow(page);
        // The single task: no loop, no locking, no page test, no child windows; the wait is released anyway.
        EXPECT_EQ(Has(main, L"Video_Lock"), !single) << c.golden;
        EXPECT_EQ(Has(main, L"MANAGING CHILD WINDOWS"), !single) << c.golden;
        EXPECT_TRUE(Has(main, L"$waitRefresh := FALSE;")) << c.golden;
        EXPECT_EQ(Has(main, L"\n\tREPEAT\n"), c.profile == Profile::Repeat) << c.golden;
        EXPECT_EQ(Has(main, L"WAITING NOT enterWaiting AND pagID <> 16#00 DO"), waiting) << c.golden;
        EXPECT_EQ(Has(main, L"enterWaiting : BOOL;"), waiting) << c.golden;
        // A page that opens nothing yields only to the alarm pages; the alarm page to nothing.
        EXPECT_EQ(Has(sub, L"16#80..16#FF:"), !single) << c.golden;
        EXPECT_FALSE(Has(alarm, L"MANAGING CHILD WINDOWS")) << c.golden;
        // The expression of a set element used by a static text declares and calls the resolver.
        EXPECT_TRUE(Has(main, L"fbExpressionsResolver : ExpressionsResolver;")) << c.golden;
        EXPECT_TRUE(Has(main, L"fbExpressionsResolver();")) << c.golden;
        EXPECT_FALSE(Has(pop, L"fbExpressionsResolver")) << c.golden;
        // The OnTimer procedure runs in the refresh block.
        EXPECT_TRUE(Has(main, L"Main_beat := Main_beat + 1")) << c.golden;

        // Pop lies over Main or Line: a decrement and a CASE on the caller's slot. Sub lies over Line, Line
        // over Main (one caller each): a decrement before Line's items and another before Main's, each step
        // one slot down.
        // With z-order the runtime refreshes the controls itself: no background code.
        if (c.profile == Profile::SingleTaskZorder) {
            EXPECT_FALSE(Has(pop, L"iSP := iSP - 1;")) << c.golden;
            EXPECT_TRUE(Has(main, L"res := Video_UpdatePageControls( TRUE );")) << c.golden;
            continue;
        }
        EXPECT_TRUE(Has(pop, L"\t\t\tiSP := iSP - 1;\n\t\t\tCASE guiCallStack[ iSP ] OF\n\t\t\t\t0:\n")) << c.golden;
        EXPECT_TRUE(Has(pop, L"\n\t\t\t\t1:\n")) << c.golden;
        std::size_t decrements = 0;
        for (std::size_t at = sub.find(L"iSP := iSP - 1;"); at != std::wstring::npos;
             at = sub.find(L"iSP := iSP - 1;", at + 1))
            ++decrements;
        EXPECT_EQ(decrements, 2u) << c.golden;
        // Go (selectable) is a background item of Pop; Quiet (never changes) and Hidden (under Pop) are not.
        EXPECT_TRUE(Has(pop, L"fbMainGo : ")) << c.golden;
        EXPECT_FALSE(Has(pop, L"fbMainQuiet")) << c.golden;
        EXPECT_FALSE(Has(pop, L"fbMainHidden")) << c.golden;
        EXPECT_TRUE(Has(main, L"fbMainHidden();")) << c.golden;
        // Every instance and variable the background code names is declared.
        for (const wchar_t* name : {L"fbMainGo : ", L"fbMainTitle : ", L"fbMainArrow : ", L"fbLineNotes : ", L"gFlag : "})
            EXPECT_TRUE(Has(pop, name)) << c.golden << " " << Narrow(name);
    }
}

TEST(RefrBlock, ImageRefresh)
{
    // An image moving horizontally only: MIN and MAX lists for x, single numbers for y (save-screen, no
    // z-order); a docked image of fixed visibility writes nothing; z-order takes the instance's tree.
    for (const bool zorder : {false, true}) {
        RefreshProject p(Profile::WaitingSaveScreen);
        p.Gen().SetUseZorder(zorder);
        ASSERT_TRUE(p.Gen().AssignHandles());
        CPlcCodeGenerator::Indent() = L"\t";
        CPageCodeImage* arrow = p.arrow;
        CPageCodeImage* logo = p.logo;
        std::wstring out;
        ASSERT_TRUE(p.Gen().RefrBitmap(p.main, arrow, out, false, true));
        ExpectGolden(out, "refrblock", zorder ? "image_zorder" : "image_moving_x");
        EXPECT_TRUE(Has(out, L"(* *** REFRESHING IMAGES *** *)")) << zorder;
        EXPECT_TRUE(Has(out, L"fbMainArrow( accMode := kACS_QUERY );")) << zorder;
        EXPECT_TRUE(Has(out, L"IF fbMainArrow.reqRefr THEN")) << zorder;
        if (!zorder) {
            EXPECT_TRUE(Has(out, L"\t\trx1 := TO_UINT( MIN(fbMainArrow.abs_x1,fbMainArrow.mem_x1) );\n"));
            EXPECT_TRUE(Has(out, L"\t\trx2 := TO_UINT( MAX(fbMainArrow.abs_x1 + 16,fbMainArrow.mem_x1 + 16) );\n"));
            EXPECT_TRUE(Has(out, L"\t\t ry1 := 200;\n"));
            EXPECT_TRUE(Has(out, L"\t\t ry2 := 208;\n"));
        }
        std::wstring none;
        EXPECT_TRUE(p.Gen().RefrBitmap(p.main, logo, none, true, true));
        EXPECT_EQ(none, L"");
        EXPECT_FALSE(p.Gen().RefrBitmap(p.main, nullptr, none, true, true));
        CPlcCodeGenerator::Indent().clear();
    }
}

TEST(RefrBlock, ImageChainRefreshesFromItsDeepestBackground)
{
    // Arrow stands on the docked image Back: Back's corners come first in every list, so x and y both take
    // MIN and MAX over the chain; only Arrow asks for a refresh, and the chain is drawn from Back up.
    RefreshProject p(Profile::WaitingSaveScreen);
    auto* back = p.Control<CPageCodeImage>(p.main, L"Back", 5, 190, 7);
    back->m_bitmap = L"Logo";
    back->m_width = 40;
    back->m_height = 20;
    p.arrow->m_backImage = L"Back";
    ASSERT_TRUE(p.Gen().AssignHandles());
    CPlcCodeGenerator::Indent() = L"\t";
    std::wstring out;
    ASSERT_TRUE(p.Gen().RefrBitmap(p.main, p.arrow, out, true));
    CPlcCodeGenerator::Indent().clear();
    ExpectGolden(out, "refrblock", "image_chain");
    EXPECT_TRUE(Has(out, L"\tIF fbMainArrow.reqRefr THEN\n")) << Narrow(out);
    EXPECT_TRUE(Has(out, L"rx1 := TO_UINT( MIN(5,fbMainArrow.abs_x1,fbMainArrow.mem_x1) );")) << Narrow(out);
    EXPECT_TRUE(Has(out, L"ry2 := TO_UINT( MAX(210,208) );")) << Narrow(out);
    EXPECT_FALSE(Has(out, L"(* *** REFRESHING IMAGES *** *)"));
}
