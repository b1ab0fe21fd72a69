// The data tip under Xvfb with the mouse moved by xdotool: shown after the mouse rested for the delay, the wait
// started again by a one-pixel move, vetoed by its owner, hidden by a key, one tip in the program, and as wide as
// its longest line and 8 pixels.
#include <chrono>
#include <memory>
#include <utility>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/popupwin.h>

#include "Dravonix/debugwin/gui/DataTip.h"
#include "QeTest/GuiTest.h"

namespace {
void MouseTo(const wxPoint& p)
{
    qetest::RunPumping("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y));
}
} // namespace

TEST(DataTip, RestMoveVetoKeyAndOneTipProgramWide)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Tips", wxPoint(50, 50), wxSize(400, 300));
    frame->Show();
    qetest::Pump();
    TFXDataTip::SetHoverDelay(300);
    int allow = 1;
    int asked = 0;
    auto tips = std::make_unique<std::pair<TFXDataTip, TFXDataTip>>();
    TFXDataTip& first = tips->first;
    TFXDataTip& second = tips->second;
    first.Create(frame, [&](int lParam) {
        if (lParam == 1) {
            ++asked;
            first.SetTipText("cycles = 12\nA much longer second line");
        }
        return lParam == 1 ? allow : 0;
    });
    second.Create(frame, [&](int lParam) {
        if (lParam == 1)
            second.SetTipText("x = 1");
        return lParam;
    });
    const wxRect hot(frame->ClientToScreen(wxPoint(20, 20)), wxSize(200, 100));
    const wxPoint at = hot.GetTopLeft() + wxPoint(30, 30);
    MouseTo(at);
    first.SetText("", hot, at);
    // A one-pixel move within the wait starts it again.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    qetest::Pump();
    first.OnMouseAt(at + wxPoint(1, 0));
    const auto moved = std::chrono::steady_clock::now();
    EXPECT_TRUE(qetest::PumpUntil([&] { return first.IsShown(); }, 2000));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - moved).count(),
              250);
    // As wide as the longest line and 8 pixels.
    wxWindow* popup = nullptr;
    for (wxWindow* child : frame->GetChildren())
        if (child->GetName() == "dataTip" && child->IsShown())
            popup = child;
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetSize().x, popup->GetTextExtent("A much longer second line").x + 8);

    // Another tip showing hides this one.
    second.SetText("", hot, at);
    EXPECT_TRUE(qetest::PumpUntil([&] { return second.IsShown(); }, 2000));
    EXPECT_FALSE(first.IsShown());
    // A key hides it.
    second.OnKeyOrClick();
    EXPECT_FALSE(second.IsShown());

    // The owner's veto: nothing shown.
    allow = 0;
    asked = 0;
    first.SetText("", hot, at + wxPoint(2, 2));
    qetest::PumpUntil([&] { return asked > 0; }, 2000);
    qetest::Pump();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(first.IsShown());
    tips.reset();
    frame->Destroy();
    qetest::Pump();
    // A tip that outlives its owner's window (which took the popup with it) goes quietly.
    auto* owner = new wxFrame(nullptr, wxID_ANY, "Owner");
    auto late = std::make_unique<TFXDataTip>();
    late->Create(owner, [](int) { return 0; });
    owner->Destroy();
    qetest::Pump();
    late.reset();
}
