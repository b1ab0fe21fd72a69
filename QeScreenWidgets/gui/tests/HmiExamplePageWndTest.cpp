// End to end on the desktop and the simulated target: page Main of a copy of the HMI example built by the factory
// into a page window, its "Title" dragged two cells right by xdotool and nudged with the Right key, the page
// written back into the model and saved, then generated, built by Dravonixc and downloaded to a simulated
// target of its own, where Counter advances.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "QeHmiTest/FakePageView.h"
#include "QeHmiTest/HmiExampleProject.h"
#include "QeScreenWidgets/PageObjMng.h"
#include "QeScreenWidgets/gui/PageWnd.h"
#include "QeTest/GuiTest.h"
#include "os/gui/Keys.h"

using namespace skevora;

class HmiExamplePageWnd : public HmiExampleProject {};

TEST_F(HmiExamplePageWnd, DraggedNudgedSavedAndRunning)
{
    if (!ToolsBuilt())
        GTEST_SKIP() << "dravonixc or qesimtarget is not built";
    qe::InstallKeyStateQuery();
    ASSERT_TRUE(CreateProject());
    auto pm = Open();
    CPageCodeWnd* main = pm->GetPage(L"Main");
    ASSERT_NE(main, nullptr);
    FakePageView view;
    view.page = main;
    view.screen = pm->GetScreenDim();
    FakePageEvents events;

    auto* frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(30, 30), wxSize(1000, 760));
    CPageObjMng manager;
    CPageWnd* window = manager.CreatePageWnd(CRect(0, 0, 980, 740), frame, wxID_ANY, &events, &view, false);
    ASSERT_NE(window, nullptr);
    window->Core().SetGridDimension(CSize(3, 3));
    ASSERT_TRUE(CPageObjMng::UpdatePageWnd(&window->Core(), main, nullptr));
    frame->Show();
    frame->Raise();
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->IsShownOnScreen(); }));

    CPageObj* title = nullptr;
    for (CPageObj* o : window->Core().GetObjList())
        if (o->GetName() == L"Title")
            title = o;
    ASSERT_NE(title, nullptr);
    const int startX = title->GetLeftPosX();
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const CPoint centre = title->GetControlRect().CenterPoint();
    const int x = origin.x + centre.x, y = origin.y + centre.y;
    auto xdotool = [](const std::string& args) { qetest::RunPumping("xdotool " + args); };
    // Two character cells (6 units each) of three pixels a unit, a cell at a time, each step waited for.
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " mousedown 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return window->Core().IsDragArmed(); }));
    ASSERT_TRUE(qetest::MovePointerUntil(x + 18, y, [&] { return title->GetLeftPosX() > startX; }));
    const int afterOne = title->GetLeftPosX();
    ASSERT_TRUE(qetest::MovePointerUntil(x + 36, y, [&] { return title->GetLeftPosX() > afterOne; }));
    xdotool("mouseup 1");
    ASSERT_TRUE(qetest::PumpUntil([&] { return !window->Core().IsDragArmed(); }));
    const int dragged = title->GetLeftPosX();
    EXPECT_GE(dragged, startX + 12);
    EXPECT_EQ(dragged % 6, 0) << "on a cell corner";
    xdotool("key Right");
    ASSERT_TRUE(qetest::PumpUntil([&] { return title->GetLeftPosX() == dragged + 6; })) << title->GetLeftPosX();
    EXPECT_GE(events.modified, 2);

    window->Core().UpdatePageCode();
    pm->SetModifiedFlag(true);
    ASSERT_EQ(pm->Save(true), PGMERR_DONE);
    EXPECT_EQ(XPath("string(//PAGE[@name=\"Main\"]/OBJECTS/STRINGS/STRING[@name=\"Title\"]/XPOS)"),
              std::to_string(dragged + 6));
    manager.Reset();
    frame->Destroy();
    qetest::Pump();

    DownloadAndWatchCounter(*pm);
}
