// The target's control limits per page and the frame set's resize test, resize and removal.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "PageManagerFixture.h"
#include "QeHmiModel/PageCodeFrameset.h"
#include "QeHmiModel/PageCodeString.h"

namespace {

// Shared steps for building a target and its pages in memory. Target must run first, because Page
// and Errors work on the page manager it creates. Each further call replaces that manager, so
// pages and error records of an earlier table row do not count in the next one; pointers taken
// from the old manager must not be used afterwards.
class LimitsTest : public PageManagerTest {
protected:
    // A page manager whose target has the definition's lines.
    void Target(const std::string& definition, int width = 240, int height = 128)
    {
        app.Write("t.def", "SCREEN " + std::to_string(width) + " " + std::to_string(height) + "\n" + definition);
        pm = std::make_unique<CPageManager>(app(), &designer.loop, &user, L"dravonixc");
        // In a helper function a failed ASSERT only leaves the helper; the calling test goes on.
        ASSERT_EQ(pm->GetTargetDef().Open(app("t.def")), CTargetDef::openOk);
        // The screen size is set separately from the definition file. Page reads it from here, so
        // pages added later get the right size.
        pm->SetScreenDim(width, height);
        pm->SetOutWindow(&out);
    }
    // Adds a page as large as the screen to the end of the list, so the list order is the order of
    // the calls. The tests use window mode 0 for ordinary pages and 1 for pop-ups.
    CPageCodeWnd* Page(const std::wstring& name, int windowMode = 0)
    {
        // The cast relies on CreatePageObj giving a CPageCodeWnd for PAGEOBJ_WND.
        auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
        page->m_name = name;
        page->m_windowMode = std::uint16_t(windowMode);
        page->m_width = pm->GetScreenDim().cx;
        page->m_height = pm->GetScreenDim().cy;
        pm->GetObjList()->AddTail(page);
        return page;
    }
    // The control goes into the list its kind belongs to, which is where the limit checks have to
    // find it. The frame set can be passed as the page as well.
    static CPageCodeObj* Add(CPageCodeWnd* page, PAGEObjType kind, const std::wstring& name = L"c", int x = 0,
                             int y = 0, int width = 10, int height = 10)
    {
        CPageCodeObj* control = CPageCode::CreatePageObj(kind);
        control->m_name = name;
        control->m_x = x;
        control->m_y = y;
        control->m_width = width;
        control->m_height = height;
        page->GetListForKind(kind)->AddTail(control);
        return control;
    }
    // The controls share name, place and size, since the limit checks only need their number.
    static void AddMany(CPageCodeWnd* page, PAGEObjType kind, int count)
    {
        for (int i = 0; i < count; ++i)
            Add(page, kind);
    }
    // Gives letter and code of each page record followed by a blank, so one record V2372 reads
    // "V2372 " and no record gives an empty text. The blank at the end is part of what the tests
    // expect.
    std::string Errors()
    {
        std::string text;
        for (std::size_t i = 0; i < pm->GetErrors().GetPageRecordCount(); ++i) {
            const PAGERRREC* record = pm->GetErrors().GetPageRecord(i);
            text += std::string(1, char(record->letter)) + std::to_string(record->code) + " ";
        }
        return text;
    }

    std::unique_ptr<CPageManager> pm;
};

TEST_F(LimitsTest, ControlLimitsPerKindAndInTotal)
{
    struct Row {
        const char* name;
        const char* definition;
        std::function<void(LimitsTest&, CPageCodeWnd*)> fill;
        bool total; // the z-order check
        bool passes;
    };
    // A limit is inclusive: 10 buttons pass a limit of 10 and 11 fail.
    const Row rows[] = {
        {"10 buttons of 10", "CTRLMAX Button 10\n", [](LimitsTest&, CPageCodeWnd* p) { AddMany(p, PAGEOBJ_BUTTON, 10); },
         false, true},
        {"11 buttons of 10", "CTRLMAX Button 10\n", [](LimitsTest&, CPageCodeWnd* p) { AddMany(p, PAGEOBJ_BUTTON, 11); },
         false, false},
        {"a limit of 0 never fails", "CTRLMAX Button 0\nCTRLMAX Progress -1\n",
         [](LimitsTest&, CPageCodeWnd* p) {
             // Both 0 and -1 stand for no limit, so 30 controls of each kind pass.
             AddMany(p, PAGEOBJ_BUTTON, 30);
             AddMany(p, PAGEOBJ_PROGRESS, 30);
         },
         false, true},
        {"images limited, many static texts", "CTRLMAX Image 2\n",
         [](LimitsTest&, CPageCodeWnd* p) {
             AddMany(p, PAGEOBJ_STRING, 20);
             AddMany(p, PAGEOBJ_IMAGE, 2);
         },
         false, true},
        {"lines and rectangles count as images", "CTRLMAX Image 2\n",
         [](LimitsTest&, CPageCodeWnd* p) {
             // One image, one line and one rectangle make 3 against a limit of 2.
             AddMany(p, PAGEOBJ_IMAGE, 1);
             AddMany(p, PAGEOBJ_LINE, 1);
             AddMany(p, PAGEOBJ_RECT, 1);
         },
         false, false},
        {"trends count against Trend", "CTRLMAX Chart 1\nCTRLMAX Trend 5\n",
         [](LimitsTest&, CPageCodeWnd* p) {
             // Both kinds are exactly at their own limit. Counted together they would be 6 and
             // exceed either one.
             AddMany(p, PAGEOBJ_CHART, 1);
             AddMany(p, PAGEOBJ_TREND, 5);
         },
         false, true},
        {"charts count against Chart", "CTRLMAX Chart 1\nCTRLMAX Trend 5\n",
         [](LimitsTest&, CPageCodeWnd* p) { AddMany(p, PAGEOBJ_CHART, 2); }, false, false},
        {"edit boxes", "CTRLMAX EditBox 1\n", [](LimitsTest&, CPageCodeWnd* p) { AddMany(p, PAGEOBJ_EDIT, 2); }, false,
         false},
        {"total: text boxes, custom controls and charts not counted", "USEZORDER 1\nCTRLMAX_TOTAL TotalPerPage 3\n",
         [](LimitsTest&, CPageCodeWnd* p) {
             // The 3 buttons alone reach the limit of 3; if any of the other three kinds were
             // counted, its 4 controls would make the row fail.
             AddMany(p, PAGEOBJ_BUTTON, 3);
             AddMany(p, PAGEOBJ_TEXTBOX, 4);
             AddMany(p, PAGEOBJ_CUSTOM, 4);
             AddMany(p, PAGEOBJ_CHART, 4);
         },
         true, true},
        {"total: static list counted", "USEZORDER 1\nCTRLMAX_TOTAL TotalPerPage 3\n",
         [](LimitsTest&, CPageCodeWnd* p) {
             // The line brings the total to 4, one above the limit.
             AddMany(p, PAGEOBJ_BUTTON, 3);
             AddMany(p, PAGEOBJ_LINE, 1);
         },
         true, false},
        {"total: edit boxes alone", "USEZORDER 1\nCTRLMAX_TOTAL EditBox 1\n",
         [](LimitsTest&, CPageCodeWnd* p) { AddMany(p, PAGEOBJ_EDIT, 2); }, true, false},
    };
    for (const Row& row : rows) {
        Target(row.definition);
        // The first page stays empty while the second and third get the same controls. The single
        // record must then name the second page, which shows that the check goes through the pages
        // in order and stops at the first failure.
        Page(L"First");
        CPageCodeWnd* second = Page(L"Second");
        row.fill(*this, second);
        CPageCodeWnd* third = Page(L"Third");
        row.fill(*this, third);
        const bool result = row.total ? pm->CheckTotalNumElem() : pm->CheckNumElemPerPage();
        EXPECT_EQ(result, row.passes) << row.name;
        // The first failing page only.
        EXPECT_EQ(Errors(), row.passes ? "" : "V2372 ") << row.name;
        if (!row.passes) {
            const PAGERRREC* record = pm->GetErrors().GetPageRecord(0);
            ASSERT_NE(record, nullptr);
            // Compares the page object itself, not its name: the record's reference must lead back
            // to the page in the list.
            EXPECT_EQ(record->ref.GetPage(), second) << row.name;
        }
    }
}

TEST_F(LimitsTest, ResizeTestReports)
{
    struct Row {
        const char* name;
        int height;
        int top, bottom; // current margins
        const wchar_t* dimension;
        int value;
        std::wstring report; // "" when accepted
        bool cleared;        // the output window was cleared
    };
    const std::wstring head = L"Frameset - resize error:\n";
    // In the size rows the screen is 126 high. With a bottom margin of 10, a top margin of 126
    // fills the screen by itself, and 116 would just meet the opposite strip (116 + 10 = 126) and
    // leave no room for a page, so both are refused.
    const Row rows[] = {
        {"negative", 126, 0, 0, L"TopDim", -1, head + L"A frame cannot be assigned a negative size\n\n", true},
        {"exceeds the screen", 126, 0, 10, L"TopDim", 126, head + L"The frame exceeds the size of the video\n\n", true},
        {"overlaps the opposite", 126, 0, 10, L"TopDim", 116,
         head + L"The frame would overlap with the opposite one\n\n", true},
        {"the same value: silent", 126, 10, 0, L"TopDim", 10, L"", false},
        {"a page control cut off", 64, 10, 0, L"TopDim", 20,
         head + L"The following pages contain controls exceeding the new client area:\n\tPage 'Main':\n\t\tLow\n\n",
         true},
        {"a frame control outside the strips", 64, 10, 0, L"TopDim", 5,
         head + L"The following controls exceed the new size of the frame:\n\tClock\n\n", true},
        {"an unknown name checks the current margins", 64, 10, 0, L"Middle", 5, L"", true},
    };
    for (const Row& row : rows) {
        Target("", 240, row.height);
        // The starting margins are written directly, so that each row makes just one tested
        // change.
        pm->GetFrameset()->m_topMargin = row.top;
        pm->GetFrameset()->m_bottomMargin = row.bottom;
        CPageCodeWnd* main = Page(L"Main");
        // Bottom edge 44: cut off by a client area 44 high, not by one 54 high.
        Add(main, PAGEOBJ_BUTTON, L"Low", 0, 35, 10, 10);
        CPageCodeWnd* popup = Page(L"Popup", 1);
        Add(popup, PAGEOBJ_BUTTON, L"Deep", 0, 60, 10, 10); // pop-ups are not checked
        // The text takes the rows 0 to 7. It fits into a top strip of 10 but not into one of 5,
        // which is what the row with the reported "Clock" relies on.
        Add(pm->GetFrameset(), PAGEOBJ_STRING, L"Clock", 0, 0, 20, 8);
        // The marker text tells apart two cases that both report nothing: a window that was
        // cleared is empty, one that was left alone still shows the marker.
        out.text = L"(earlier)";
        out.clears = 0;
        EXPECT_EQ(pm->TestResizeChildWnd(row.dimension, row.value), row.report.empty()) << row.name;
        EXPECT_EQ(out.text, row.cleared ? row.report : L"(earlier)") << row.name;
    }
    // Raising the top strip so the page control's bottom edge 43 stays inside passes.
    Target("", 240, 64);
    // One row higher than the control refused above: it ends in row 34 + 10 - 1 = 43, the last row
    // of a client area of 64 - 20 = 44.
    Add(Page(L"Main"), PAGEOBJ_BUTTON, L"Low", 0, 34, 10, 10);
    EXPECT_TRUE(pm->TestResizeChildWnd(L"TopDim", 20));
}

TEST_F(LimitsTest, ResizeLaysOutOrdinaryPages)
{
    Target("", 240, 128);
    CPageCodeFrameset* frameset = pm->GetFrameset();
    frameset->m_topMargin = 10;
    CPageCodeWnd* main = Page(L"Main");
    CPageCodeWnd* popup = Page(L"Popup", 1);
    // The pop-up gets a place and width of its own, so that a layout touching it by mistake would
    // show.
    popup->m_x = 50;
    popup->m_width = 60;

    // Not stored: the pages follow, the frame set keeps its margin.
    pm->ApplyResizeChildWnd(L"LeftDim", 20, false);
    EXPECT_EQ(frameset->m_leftMargin, 0);
    // The page starts behind the left strip of 20 and the top strip of 10, and takes what is left
    // of the screen: 240 - 20 = 220 wide and 128 - 10 = 118 high.
    EXPECT_EQ(main->m_x, 20);
    EXPECT_EQ(main->m_y, 10);
    EXPECT_EQ(main->m_width, 220);
    EXPECT_EQ(main->m_height, 118);
    EXPECT_EQ(popup->m_x, 50);
    EXPECT_EQ(popup->m_width, 60);

    // An unknown name relays out with the current margins.
    pm->ApplyResizeChildWnd(L"Sideways", 99, true);
    // The 20 from the call before was not stored, so the layout returns to the stored left margin
    // of 0 and the full width. The value 99 is not used.
    EXPECT_EQ(main->m_x, 0);
    EXPECT_EQ(main->m_width, 240);

    pm->ApplyResizeChildWnd(L"BottomDim", 8, true);
    EXPECT_EQ(frameset->m_bottomMargin, 8);
    // Top and bottom strips both count now: 128 - 10 - 8 = 110.
    EXPECT_EQ(main->m_height, 110);
    // The current value changes nothing, the pages included.
    main->m_height = 1;
    pm->ApplyResizeChildWnd(L"BottomDim", 8, true);
    // The height of 1, set by hand, would have gone back to 110 if the pages had been laid out
    // again.
    EXPECT_EQ(main->m_height, 1);

    // With these two, all four margins are different from 0 (top 10, bottom 8, left 4, right 6),
    // so RemoveFrameset has to clear each of them before the page gets the whole screen back.
    frameset->m_leftMargin = 4;
    frameset->m_rightMargin = 6;
    EXPECT_TRUE(pm->RemoveFrameset());
    EXPECT_FALSE(frameset->HasMargins());
    EXPECT_EQ(main->m_x, 0);
    EXPECT_EQ(main->m_y, 0);
    EXPECT_EQ(main->m_width, 240);
    EXPECT_EQ(main->m_height, 128);
}

TEST_F(LimitsTest, ShrinkTestNeedsADesignerWindow)
{
    app.Write("t.def", "SCREEN 240 128\n");
    // The null pointer stands where the other tests pass the designer's loop.
    CPageManager bare(app(), nullptr, &user, L"dravonixc");
    ASSERT_EQ(bare.GetTargetDef().Open(app("t.def")), CTargetDef::openOk);
    bare.SetScreenDim(240, 128);
    bare.SetOutWindow(&out);
    bare.GetFrameset()->m_topMargin = 10;
    out.text = L"(earlier)";
    // Reducing the strip from 10 to 5 is refused although the test adds no control to the frame
    // set that could be cut off. The output window is neither cleared nor written to, so the
    // caller learns of the refusal from the result alone.
    EXPECT_FALSE(bare.TestResizeChildWnd(L"TopDim", 5));
    EXPECT_EQ(out.text, L"(earlier)");
}

} // namespace
