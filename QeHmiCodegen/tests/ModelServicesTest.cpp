// What the code generator relies on of the HMI model, on the real model: controls filed by kind, the page
// hit tests at their last unit, the default record of an image list, and the pixel layouts the bitmap coder
// writes (blue in the high bits).
#include <memory>

#include <gtest/gtest.h>

#include "QeHmiModel/BitmapColorsetMng.h"
#include "QeHmiModel/PageCode.h"
#include "QeHmiModel/PageImgList.h"

TEST(ModelServicesTest, AddPageObjFilesEveryControlKindInItsList)
{
    CPageCode code;
    auto* page = static_cast<CPageCodeWnd*>(CPageCode::CreatePageObj(PAGEOBJ_WND));
    page->m_name = L"Main";
    code.m_pages.AddTail(page);
    struct Row {
        PAGEObjType kind;
        CPageCodeObjList CPageCodeWnd::*list;
    } rows[] = {
        {PAGEOBJ_EDIT, &CPageCodeWnd::m_editList},
        {PAGEOBJ_STRING, &CPageCodeWnd::m_staticList},
        {PAGEOBJ_IMAGE, &CPageCodeWnd::m_staticList},
        {PAGEOBJ_LINE, &CPageCodeWnd::m_staticList},
        {PAGEOBJ_RECT, &CPageCodeWnd::m_staticList},
        {PAGEOBJ_BUTTON, &CPageCodeWnd::m_buttonList},
        {PAGEOBJ_CUSTOM, &CPageCodeWnd::m_customControlList},
        {PAGEOBJ_ANIMATION, &CPageCodeWnd::m_animationList},
        {PAGEOBJ_CHART, &CPageCodeWnd::m_chartList},
        {PAGEOBJ_TREND, &CPageCodeWnd::m_chartList},
        {PAGEOBJ_TEXTBOX, &CPageCodeWnd::m_textboxList},
        {PAGEOBJ_PROGRESS, &CPageCodeWnd::m_progressList},
        {PAGEOBJ_CHECKBOX, &CPageCodeWnd::m_checkBoxList},
        {PAGEOBJ_COMBOBOX, &CPageCodeWnd::m_comboBoxList},
    };
    for (const Row& row : rows)
        for (CPageCodeWnd* target : {page, static_cast<CPageCodeWnd*>(&code.m_frameset)}) {
            CPageCodeObj* control = CPageCode::CreatePageObj(row.kind);
            ASSERT_NE(control, nullptr) << row.kind;
            const std::size_t before = (target->*row.list).GetCount();
            ASSERT_TRUE(code.AddPageObj(target == page ? L"Main" : L"Frame set", L"ignored", control)) << row.kind;
            EXPECT_EQ((target->*row.list).GetCount(), before + 1) << "kind " << row.kind;
            EXPECT_EQ((target->*row.list)[std::uint16_t(before)], control);
        }
    std::unique_ptr<CPageCodeObj> stray(CPageCode::CreatePageObj(PAGEOBJ_EDIT));
    EXPECT_FALSE(code.AddPageObj(L"Other", L"", stray.get())) << "an unknown page";
}

TEST(ModelServicesTest, PageRectanglesEndAtTheirLastUnit)
{
    CPageCodeWnd page;
    page.m_width = 100;
    page.m_height = 50;
    struct Row {
        qe::CRect rect; // left, top, right, bottom
        bool inside;
    } rows[] = {
        {{0, 0, 99, 49}, true},   {{0, 0, 100, 49}, false}, {{0, 0, 99, 50}, false},
        {{-1, 0, 10, 10}, false}, {{0, -1, 10, 10}, false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(page.IsRectInCodeWnd(row.rect), row.inside)
            << row.rect.left << "," << row.rect.top << "," << row.rect.right << "," << row.rect.bottom;
    // Points keep 3 units from every edge.
    EXPECT_TRUE(page.IsPointInCodeWnd({3, 46}));
    EXPECT_FALSE(page.IsPointInCodeWnd({3, 47}));
    EXPECT_FALSE(page.IsPointInCodeWnd({97, 3}));
}

TEST(ModelServicesTest, DefaultRecordIsTheFirstWithBothSelectorsStar)
{
    CPageImgList list;
    list.AddElem(L"*", L"5", L"half");
    list.AddElem(L"0", L"*", L"other half");
    EXPECT_EQ(list.GetDefault(), nullptr) << "one star is no default";
    list.AddElem(L"*", L"*", L"first");
    list.AddElem(L"*", L"*", L"second");
    ASSERT_NE(list.GetDefault(), nullptr);
    EXPECT_EQ(list.GetDefault()->m_bitmap, L"first");
}

// The stored pixels of each colour set are those the coder writes: red, green and blue by the layouts of
// the bitmap resources (blue high), never red high.
TEST(ModelServicesTest, ColourSetsStorePixelsBlueHigh)
{
    struct Row {
        const wchar_t* set;
        std::uint32_t red, green, blue;
    } rows[] = {
        {L"RGB_8", 0x03, 0x1C, 0xE0},
        {L"RGB_15", 0x001F, 0x03E0, 0x7C00},
        {L"RGB_16", 0x001F, 0x07E0, 0xF800},
        {L"RGB_24", 0x0000FF, 0x00FF00, 0xFF0000},
        {L"RGB_1", 1, 1, 1},
    };
    for (const Row& row : rows) {
        const auto manager = CBitmapColorsetMng::GetBmpColorsetMng(row.set);
        ASSERT_NE(manager, nullptr);
        EXPECT_EQ(manager->PixelDataConversion(24, 0x0000FF), row.red) << "red";
        EXPECT_EQ(manager->PixelDataConversion(24, 0x00FF00), row.green) << "green";
        EXPECT_EQ(manager->PixelDataConversion(24, 0xFF0000), row.blue) << "blue";
        EXPECT_EQ(manager->PixelDataConversion(24, 0), 0u) << "black";
    }
}
