// A page with every control kind through the project's writer and reader: identical text, judged by
// xmllint, under both button layouts; the committed file of it reads and writes back unchanged.
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "ControlFixture.h"
#include "HmiFixture.h"
#include "QeHmiTest/HmiFakes.h"

namespace {

// Writes a page, reads it back and compares the two texts, so a value lost on the way through the
// reader shows up as a difference. The fixture sets the file and control versions except the
// button version, which each test sets before it builds or reads a page. Two tests go through the
// project text, one from objects and one from a file on disk. The third stays in memory and checks
// what template preparation does to the controls.
class PageControlsTest : public ::testing::Test {
protected:
    PageControlsTest() { versions.File(CurrentFileVersion).Static(1).Edit(1).Chart(2); }
    HmiSettings settings;
    ControlVersions versions;
};

TEST_F(PageControlsTest, EveryControlKindRoundTripsUnderBothButtonLayouts)
{
    // Project and procedure manager are created anew in each pass, so nothing of layout 3 can
    // carry over into layout 4.
    for (int buttonVersion : {3, 4}) {
        SCOPED_TRACE(buttonVersion);
        versions.Button(buttonVersion);
        CPageCode code;
        CPageProcManager procs;
        BuildFixture(code, procs);
        AddEveryControl(code, L"Main");
        const std::string first = WriteProject(code, &procs);

        CPageCode again;
        CPageProcManager againProcs;
        ASSERT_TRUE(ReadProject(again, first, &againProcs));
        // Equal text shows that reading lost nothing the writer puts out. It cannot show a value
        // the writer leaves out, hence the single queries below.
        EXPECT_EQ(WriteProject(again, &againProcs), first);

        const std::string page = "/PRJ_RESOURCES/PAGES/PAGE[@name='Main']/OBJECTS";
        EXPECT_EQ(Lint(first, "count(" + page + "/*/*)"), "15"); // the fixture's label and fourteen kinds more
        EXPECT_EQ(Lint(first, "string(" + page + "/BUTTONS/BUTTON/@version)"), std::to_string(buttonVersion));
        EXPECT_EQ(Lint(first, "string(" + page + "/BUTTONS/BUTTON/ACTION/@id)"), "1");
        EXPECT_EQ(Lint(first, "string(" + page + "/CHARTS/TREND/TRACKS/TRACK/@id)"), "3");
        EXPECT_EQ(Lint(first, "string(" + page + "/STRINGS/STRING[@name='Title']/TEXT)"), "Line & <oven> \"A\"");
        EXPECT_EQ(Lint(first, "string(" + page + "/CUSTOMS/CUSTOM/@id)"), "65535");
        CPageCodeWnd* main = again.GetPage(L"Main");
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->m_chartList.GetCount(), 2u);
        auto* button = static_cast<CPageCodeButton*>(main->m_buttonList.GetHead());
        ASSERT_NE(button->m_action, nullptr);
        EXPECT_EQ(button->m_action->m_text, L"Settings");
        EXPECT_EQ(button->GetEventCode(L"OnPress"), L"StartPress");
    }
}

TEST_F(PageControlsTest, TheCommittedControlsFileReadsAndWritesBackUnchanged)
{
    versions.Button(4);
    // Binary mode keeps line ends as they are on disk; the comparison below is byte for byte.
    std::ifstream file(QE_TEST_DATA "/page_resources/controls.xml", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also gives an empty text, so the test stops here and not with a
    // confusing read error.
    ASSERT_FALSE(text.empty());
    CPageCode code;
    CPageProcManager procs;
    ASSERT_TRUE(ReadProject(code, text, &procs));
    EXPECT_EQ(WriteProject(code, &procs), text);
}

TEST_F(PageControlsTest, TemplatePreparationOfAPageReachesEveryControl)
{
    versions.Button(4);
    CPageCode code;
    CPageProcManager procs;
    BuildFixture(code, procs);
    AddEveryControl(code, L"Main");
    CPageCodeWnd* main = code.GetPage(L"Main");
    main->TransformInTemplate(procs.GetPagePLCModule(L"Main"));
    CPageCodeWndControlIterator controls(*main);
    // Counts the controls really examined; without it, an iterator that returns null at once would
    // pass the test.
    int checked = 0;
    while (CPageCodeObj* control = controls.GetNextControl()) {
        if (auto* edit = dynamic_cast<CPageCodeEdit*>(control)) {
            EXPECT_EQ(edit->m_variable, L"");
            EXPECT_EQ(edit->m_dataType, L"");
            ++checked;
        } else if (auto* button = dynamic_cast<CPageCodeButton*>(control)) {
            EXPECT_EQ(button->m_action->m_text, L"");
            ++checked;
        } else if (auto* anim = dynamic_cast<CPageCodeAnimation*>(control)) {
            EXPECT_EQ(anim->m_imageList, L"");
            ++checked;
        } else if (auto* check = dynamic_cast<CPageCodeCheckBox*>(control)) {
            EXPECT_EQ(check->m_variable, L"");
            ++checked;
        }
    }
    EXPECT_EQ(checked, 4);
}

} // namespace
