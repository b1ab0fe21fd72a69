// The trigger window under Xvfb: a fresh window runs and shows "Stop" until its list reports, the state box
// paints the state's colours and the counter text, a counter mode chosen by a click stops a running trigger, the
// close box only hides the window, and the trigger's going destroys it. The transfer dialog after a transfer
// that already ended closes by itself.
#include <chrono>
#include <string>

#include <gtest/gtest.h>
#include <wx/aui/auibar.h>
#include <wx/frame.h>
#include <wx/radiobut.h>

#include "Dravonix/debugwin/gui/DebugDialogs.h"
#include "Dravonix/debugwin/gui/TriggerWnd.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeProjectCore/manager/PrjManager.h"
#include "QeTest/GuiTest.h"

namespace {
int Count(const qe::PixelImage& image, std::uint32_t rgb)
{
    int n = 0;
    for (std::uint32_t p : image.pixels)
        n += (p & 0xFFFFFF) == rgb;
    return n;
}
} // namespace

TEST(TriggerWindow, StateBoxConditionPaneAndLifetime)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(20, 20), wxSize(400, 300));
    frame->Show();
    auto trigger = std::make_unique<CRealDebug>(CRealDebug::Trigger, nullptr, nullptr);
    trigger->SetID(1);
    trigger->SetCodePos(26, L"BELTCONTROL");
    CRealDebWnd::SetSettleMs(0);
    auto* window = new CRealDebWnd(frame, nullptr, nullptr, trigger.get(), L"BELTCONTROL");
    window->Move(200, 200);
    qetest::Pump();
    EXPECT_TRUE(window->GetTitle().StartsWith("Trigger n")) << window->GetTitle();
    EXPECT_TRUE(window->GetTitle().EndsWith("BELTCONTROL#26")) << window->GetTitle();
    EXPECT_NE(trigger->GetBoundWindow(), nullptr);
    EXPECT_FALSE(window->Rules().IsStopped());
    CTriggerState* state = window->Toolbar().State();
    EXPECT_EQ(state->GetStateText(), "Stop");

    window->Toolbar().SetTriggerState(1, 3);
    state->SetTotal(20);
    EXPECT_EQ(state->GetStateText(), "Triggered");
    EXPECT_EQ(state->GetCounterText(), "Cnt :     3/20");
    state->SetTotal(-1);
    window->Toolbar().SetTriggerState(-1, -1); // -1 keeps the counter; an unknown index is "Ready"
    EXPECT_EQ(state->GetStateText(), "Ready");
    EXPECT_EQ(state->GetCounter(), 3);
    window->Toolbar().SetTriggerState(1, 3);
    window->Raise();
    int blue = 0;
    // The window manager may take a moment to map and paint the new frame.
    qetest::PumpUntil([&] {
        blue = Count(qetest::Screenshot(window), 0x0000C0);
        return blue > 300;
    }, 3000);
    EXPECT_GT(blue, 300) << "the state box is blue for Triggered";

    // The condition pane starts disabled until the list reports; then "For" clicked stops the running trigger.
    window->OnTriggerMessage(trgmsg::WM_APP_TRIGGERREFRESH, 0, 0);
    auto* forButton = static_cast<wxRadioButton*>(window->FindWindow(744));
    ASSERT_NE(forButton, nullptr);
    EXPECT_TRUE(forButton->IsEnabled());
    const wxPoint at = forButton->ClientToScreen(wxPoint(6, forButton->GetSize().y / 2));
    qetest::RunPumping("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y) + " click 1");
    qetest::PumpUntil([&] { return window->Rules().IsStopped(); }, 2000);
    EXPECT_TRUE(window->Rules().IsStopped()) << "another counter mode stops the trigger";
    EXPECT_EQ(window->Pane()->Mode(), trigger::CounterMode::For);

    // Closing only hides.
    window->Close();
    qetest::Pump();
    EXPECT_FALSE(window->IsShown());
    EXPECT_EQ(trigger->ViewDebugWnd(), true);
    EXPECT_TRUE(window->IsShown());

    // The trigger goes: the window lets go of it and is destroyed.
    bool destroyed = false;
    window->Bind(wxEVT_DESTROY, [&](wxWindowDestroyEvent& e) {
        if (e.GetEventObject() == window)
            destroyed = true;
        e.Skip();
    });
    qe::MessageTarget* bound = trigger->GetBoundWindow();
    trigger->SetBoundWindow(nullptr);
    bound->Send(CRealDebug::kTriggerGoingMessage, 0, 0);
    qetest::PumpUntil([&] { return destroyed; }, 2000);
    EXPECT_TRUE(destroyed);
    frame->Destroy();
    qetest::Pump();
}

TEST(TransferDialog, ClosesAboutHalfASecondAfterAnEndedTransfer)
{
    CPrjManager manager(L"/tmp", L"");
    CDlgWaitTransfer dialog(nullptr, &manager);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(dialog.ShowModal(), wxID_OK);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, 450);
    EXPECT_LT(ms, 3000);
}
