// End to end without a window: a rectangle and a line put onto the HMI example's page Main through their page
// objects, their properties set as the property grid sets them, the project saved and built by the
// command-line compiler, and the rectangle read back at its typed place by a fresh page manager and by xmllint.
#include <gtest/gtest.h>

#include "QeHmiModel/PageCodeLine.h"
#include "QeHmiModel/PageCodeRect.h"
#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/HmiExampleProject.h"
#include "QeScreenWidgets/PageLine.h"
#include "QeScreenWidgets/PageRect.h"

using namespace skevora;

class HmiExampleShapes : public HmiExampleProject {};

TEST_F(HmiExampleShapes, ARectangleAndALineReachTheBuiltProject)
{
    if (!ToolsBuilt())
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    ASSERT_TRUE(CreateProject());
    auto pm = Open();
    CPageCodeWnd* main = pm->GetPage(L"Main");
    ASSERT_NE(main, nullptr);

    // The page document as the designer's view would give it.
    FakePageView view;
    view.page = main;
    view.screen = pm->GetScreenDim();
    view.grid = {3, 3};

    auto* rectModel = new CPageCodeRect;
    rectModel->m_name = L"Panel";
    ASSERT_TRUE(pm->GetPageCode().AddPageObj(L"Main", L"", rectModel));
    CPageRect rect;
    rect.SetViewInterface(&view);
    rect.SetCodeObjData(rectModel);
    EXPECT_TRUE(rect.SetPropertyValue(L"XPos", L"40"));
    EXPECT_TRUE(rect.SetPropertyValue(L"YPos", L"30"));
    EXPECT_TRUE(rect.SetPropertyValue(L"XDim", L"120"));
    EXPECT_FALSE(rect.SetPropertyValue(L"Thickness points", L"2")); // the rectangle has none: refused
    EXPECT_TRUE(rect.SetPropertyValue(L"Border points", L"2"));
    EXPECT_TRUE(rect.SetPropertyValue(L"Transparent", L"FALSE"));
    EXPECT_TRUE(rect.SetPropertyValue(L"Background color", std::to_wstring(qe::RGB(0, 128, 255))));
    // A place off the page is clamped, a name of another control refused.
    EXPECT_TRUE(rect.SetPropertyValue(L"YPos", L"500"));
    EXPECT_EQ(rect.GetPropertyValue(L"YPos"), std::to_wstring(main->m_height - rectModel->m_height));
    EXPECT_TRUE(rect.SetPropertyValue(L"YPos", L"30"));
    EXPECT_FALSE(rect.SetPropertyValue(L"Name", L"Title"));

    auto* lineModel = new CPageCodeLine;
    lineModel->m_name = L"Rule";
    ASSERT_TRUE(pm->GetPageCode().AddPageObj(L"Main", L"", lineModel));
    CPageLine line;
    line.SetViewInterface(&view);
    line.SetCodeObjData(lineModel);
    line.SetPosition(CPoint(10, 200));
    EXPECT_TRUE(line.SetPropertyValue(L"XPos", L"12"));
    EXPECT_TRUE(line.SetPropertyValue(L"X2Pos", L"300"));
    EXPECT_TRUE(line.SetPropertyValue(L"Thickness points", L"3"));
    EXPECT_FALSE(line.SetPropertyValue(L"X2Pos", L"400")); // off the 320-wide page

    rect.UpdateCodeObjData();
    line.UpdateCodeObjData();
    pm->SetModifiedFlag(true);
    ASSERT_EQ(pm->Save(true), PGMERR_DONE);

    const std::string output = Compile(*pm, COMPTYPE_COMPILE);
    EXPECT_TRUE(pm->IsCompiled()) << output;
    EXPECT_FALSE(HasMessageLine(output)) << output;
    pm.reset();

    // Read back: by a fresh page manager and by xmllint.
    auto fresh = Open();
    CPageCodeWnd* again = fresh->GetPage(L"Main");
    ASSERT_NE(again, nullptr);
    auto* panel = dynamic_cast<CPageCodeRect*>(again->m_staticList.FindEl(L"Panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->m_x, 40);
    EXPECT_EQ(panel->m_y, 30);
    EXPECT_EQ(panel->m_width, 120);
    EXPECT_EQ(panel->m_borderWidth, 2);
    EXPECT_EQ(panel->m_transparent, L"FALSE");
    auto* rule = dynamic_cast<CPageCodeLine*>(again->m_staticList.FindEl(L"Rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->m_x, 12);
    EXPECT_EQ(rule->m_x2, 300);
    EXPECT_EQ(rule->m_borderWidth, 3);
    EXPECT_EQ(XPath("string(//PAGE[@name=\"Main\"]/OBJECTS/RECTS/RECT[@name=\"Panel\"]/XPOS)"), "40");
    EXPECT_EQ(XPath("string(//PAGE[@name=\"Main\"]/OBJECTS/RECTS/RECT[@name=\"Panel\"]/TRANSP)"), "FALSE");
    EXPECT_EQ(XPath("string(//PAGE[@name=\"Main\"]/OBJECTS/LINES/LINE[@name=\"Rule\"]/XPOS2)"), "300");
}
