// The page window on the desktop: copy and paste through the desktop clipboard (judged by xclip and xmllint),
// text of other programs refused, a copy of an object without model leaving the clipboard as it was, a page
// painted at zoom 3 with its grid (kept as page-zoom3.png), and the mouse and keys of xdotool moving an object.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "QeHmiModel/PageCodeButton.h"
#include "QeHmiModel/PageCodeCustomCtrl.h"
#include "QeHmiModel/PageCodeEdit.h"
#include "QeHmiModel/PageCodeString.h"
#include "QeHmiModel/PageCodeWnd.h"
#include "QeHmiTest/ControlVersions.h"
#include "QeHmiTest/FakePageView.h"
#include "QeScreenWidgets/PageCustomCtrl.h"
#include "QeScreenWidgets/PageObjMng.h"
#include "QeScreenWidgets/gui/PageWnd.h"
#include "QeTest/GuiTest.h"
#include "os/gui/ClipboardBridge.h"
#include "os/gui/Keys.h"

using namespace skevora;

namespace {

std::filesystem::path ShotFolder()
{
    const auto folder = std::filesystem::path(QE_BIN_DIR).parent_path() / "testhome" / "screenwidgets";
    std::filesystem::create_directories(folder);
    return folder;
}

// A frame with a page window over a page of 100 x 60 at zoom 3 with three controls.
class PageWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        qe::InstallClipboardBridge();
        qe::InstallKeyStateQuery();
        versions.Button(4);
        page.m_name = L"Main";
        page.m_width = 100, page.m_height = 60;
        page.m_charGridWidth = 2, page.m_charGridHeight = 2;
        page.m_backColour = qe::RGB(255, 255, 255);
        auto* title = new CPageCodeString;
        title->m_name = L"Title", title->m_text = L"Conveyor", title->m_x = 4, title->m_y = 4;
        title->m_backColour = qe::RGB(255, 230, 160), title->m_numChars = 8;
        page.m_staticList.AddTail(title);
        auto* edit = new CPageCodeEdit;
        edit->m_name = L"Speed", edit->m_x = 4, edit->m_y = 20, edit->m_numChars = 8;
        edit->m_backColour = qe::RGB(255, 255, 255), edit->m_borderColour = 0;
        page.m_editList.AddTail(edit);
        auto* button = new CPageCodeButton04;
        button->m_name = L"Start", button->m_x = 50, button->m_y = 30, button->m_width = 30, button->m_height = 12;
        button->m_colour = qe::RGB(200, 220, 255), button->m_style = L"3D";
        page.m_buttonList.AddTail(button);
        view.page = &page;
        view.screen = {100, 60};
        frame = new wxFrame(nullptr, wxID_ANY, "Page", wxPoint(40, 40), wxSize(420, 300));
        window = manager.CreatePageWnd(CRect(0, 0, 400, 260), frame, wxID_ANY, &events, &view, false);
        ASSERT_NE(window, nullptr);
        window->Core().SetGridDimension(CSize(3, 3));
        ASSERT_TRUE(CPageObjMng::UpdatePageWnd(&window->Core(), &page, nullptr));
        frame->Show();
        frame->Raise();
        ASSERT_TRUE(qetest::PumpUntil([&] { return window->IsShownOnScreen(); }));
    }
    void TearDown() override
    {
        // A test that failed in the middle of a drag leaves the button down and the pointer captured.
        if (window && window->HasCapture()) {
            qetest::RunPumping("xdotool mouseup 1");
            if (window->HasCapture())
                static_cast<wxWindow*>(window)->ReleaseMouse();
        }
        manager.Reset();
        frame->Destroy();
        qetest::Pump();
        qe::RemoveClipboardBridge();
        qe::Clipboard::Process().Empty();
    }
    CPageObj* Object(const wchar_t* name)
    {
        for (CPageObj* o : window->Core().GetObjList())
            if (o->GetName() == name)
                return o;
        return nullptr;
    }
    ControlVersions versions;
    CPageCodeWnd page;
    FakePageView view;
    FakePageEvents events;
    CPageObjMng manager;
    wxFrame* frame = nullptr;
    CPageWnd* window = nullptr;
};

} // namespace

TEST_F(PageWindow, CopyAndPasteThroughTheDesktop)
{
    CPageWndCore& core = window->Core();
    ASSERT_EQ(core.GetObjList().size(), 3u);
    // Selected in the opposite order of the page's lists.
    core.SelectObject(Object(L"Start"), true);
    core.SelectObject(Object(L"Speed"), true);
    core.SelectObject(Object(L"Title"), true);
    ASSERT_TRUE(window->Copy());
    qetest::Pump();
    const std::string text = qetest::Xclip("-o -t UTF8_STRING");
    EXPECT_NE(text.find("<PRJ_RESOURCES"), std::string::npos) << text.substr(0, 300);
    EXPECT_NE(text.find("$CLP_PAGE$"), std::string::npos);
    const std::string file = (ShotFolder() / "copied-controls.xml").string();
    std::ofstream(file, std::ios::binary) << text;
    EXPECT_EQ(qetest::RunPumping("xmllint --noout '" + file + "' 2>&1; echo $?").output, "0\n");
    EXPECT_EQ(qetest::RunPumping("xmllint --xpath 'count(//PAGE)' '" + file + "'").output.substr(0, 1), "1");

    std::unique_ptr<CPageCodeObjList> pasted(window->Paste());
    ASSERT_NE(pasted, nullptr);
    std::vector<std::wstring> names;
    for (CPageCodeObj* o : *pasted)
        names.push_back(o->m_name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Title", L"Speed", L"Start"})) << "the page's control order";

    // Text of another program: without the root, or not well-formed.
    for (const std::string& foreign : {std::string("just words"), std::string("<PRJ_RESOURCES><PAGES>")}) {
        ASSERT_TRUE(qetest::XclipInject("UTF8_STRING", std::vector<std::uint8_t>(foreign.begin(), foreign.end())));
        std::unique_ptr<CPageCodeObjList> none(window->Paste());
        EXPECT_EQ(none, nullptr) << foreign;
    }
}

TEST_F(PageWindow, NothingIsCutThatWasNotCopied)
{
    CPageWndCore& core = window->Core();
    const std::string before = "left by another program";
    ASSERT_TRUE(qetest::XclipInject("UTF8_STRING", std::vector<std::uint8_t>(before.begin(), before.end())));
    // An object without a model among the selection.
    CPageObj* loose = CPageObjMng::CreatePageObj(&core, PAGEOBJ_TYPE_CUSTOM, CPoint(70, 5), nullptr);
    core.SelectObject(Object(L"Title"), true);
    core.SelectObject(loose, true);
    EXPECT_FALSE(window->Copy());
    EXPECT_FALSE(window->Cut());
    EXPECT_EQ(core.GetObjList().size(), 4u);
    qetest::Pump();
    EXPECT_EQ(qetest::Xclip("-o -t UTF8_STRING"), before);
    core.RemoveAllSelections(nullptr);
    EXPECT_FALSE(window->Cut()) << "nothing selected";
    // With models only, Cut copies and then deletes.
    core.SelectObject(Object(L"Title"), false);
    EXPECT_TRUE(window->Cut());
    EXPECT_EQ(core.GetObjList().size(), 3u);
    qetest::Pump();
    EXPECT_NE(qetest::Xclip("-o -t UTF8_STRING").find("Title"), std::string::npos);
}

TEST_F(PageWindow, APageAtZoomThreeWithItsGrid)
{
    window->Core().SelectObject(Object(L"Start"), false);
    window->Refresh();
    window->Update();
    // Grid dots every 6 pixels (2 x 3) on white; outside the page the red hatch (pictures taken until both show).
    qe::PixelImage shot;
    int dots = 0, red = 0;
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(window);
        dots = red = 0;
        if (shot.width <= 350 || shot.height < 250)
            return false;
        for (int x = 12; x < 60; ++x)
            dots += (shot.At(x, 120) & 0xFFFFFF) == 0 ? 1 : 0;
        for (int y = 190; y < 250; ++y)
            red += (shot.At(350, y) & 0xFFFFFF) == 0xFF0000 ? 1 : 0;
        return dots >= 6 && red > 3;
    });
    ASSERT_GT(shot.width, 0);
    qetest::WriteImage(shot, (ShotFolder() / "page-zoom3.png").string());
    EXPECT_GE(dots, 6);
    EXPECT_GT(red, 3);
}

TEST_F(PageWindow, TheMouseDragsAndTheKeysNudge)
{
    CPageObj* title = Object(L"Title");
    ASSERT_NE(title, nullptr);
    const CPoint start = title->GetPosition();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const CPoint centre = title->GetControlRect().CenterPoint();
    const int x = origin.x + centre.x, y = origin.y + centre.y;
    // Two cells (2 units of 3 pixels each) to the right.
    // Step by step, each waited for: the toolkit merges motion that arrives at once.
    auto xdotool = [](const std::string& args) { qetest::RunPumping("xdotool " + args); };
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->Core().IsDragArmed(); }));
    ASSERT_TRUE(qetest::MovePointerUntil(x + 6, y, [&] { return title->GetPosition().x == start.x + 2; }))
        << title->GetPosition().x;
    ASSERT_TRUE(qetest::MovePointerUntil(x + 12, y, [&] { return title->GetPosition().x == start.x + 4; }))
        << title->GetPosition().x;
    xdotool("mouseup 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !window->Core().IsDragArmed(); }));
    EXPECT_GE(events.modified, 1);
    qetest::RunPumping("xdotool key Right");
    ASSERT_TRUE(qetest::PumpUntil([&] { return title->GetPosition().x == start.x + 6; })) << title->GetPosition().x;
    window->Core().UpdatePageCode();
    EXPECT_EQ(page.m_staticList.GetHead()->m_x, start.x + 6);
}
