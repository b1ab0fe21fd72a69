// The oscilloscope pane, the graphic trigger window, their settings dialogs and the run-time status pane under
// Xvfb, without a target: tracks filled as the watch thread and a read-out fill them, the toolbar's states, the
// dialogs' rows and Apply driven by keys, the status labels; screenshots kept in <build>/testhome/debugwin.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include "Dravonix/debugwin/gui/GraphSettingsDlg.h"
#include "Dravonix/debugwin/gui/GraphicView.h"
#include "Dravonix/debugwin/gui/RuntimeStatusBar.h"
#include "QeDrawing/Track.h"
#include "QeProjectCore/debug/RealDebug.h"
#include "QeTest/GuiTest.h"

namespace {
// Takes the parent of QE_BIN_DIR, so a build in /b with its programs in /b/bin gives
// /b/testhome/debugwin. The macro must not end in a slash, or parent_path would only strip that
// slash. A folder that exists already is no error, so every test can call this; one that cannot be
// created throws.
std::filesystem::path ShotFolder()
{
    const std::filesystem::path folder = std::filesystem::path(QE_BIN_DIR).parent_path() / "testhome" / "debugwin";
    std::filesystem::create_directories(folder);
    return folder;
}

// Counts the pixels whose red, green and blue differences add up to less than the tolerance; the
// top byte is ignored. Against 0x0000C0, a pixel 0x0808C8 differs by 24 and counts, while 0x1010D0
// differs by 48 and does not. The colour must have its channels in the order of the image's
// pixels, so a COLORREF has to be swapped first.
int CountNear(const qe::PixelImage& image, std::uint32_t rgb, int tolerance = 40)
{
    int n = 0;
    for (std::uint32_t p : image.pixels) {
        const int dr = int((p >> 16) & 0xFF) - int((rgb >> 16) & 0xFF);
        const int dg = int((p >> 8) & 0xFF) - int((rgb >> 8) & 0xFF);
        const int db = int(p & 0xFF) - int(rgb & 0xFF);
        // The sum is compared before the assignment, so each pixel adds 1 or 0.
        n += std::abs(dr) + std::abs(dg) + std::abs(db) < tolerance;
    }
    return n;
}

// Replaces the edit's text by real key strokes, so the dialog sees the same change events as from
// a user. The keys go to whatever window has the focus, hence the focus and the pump first. The
// text stands between single quotes in the command and must not contain one.
void Type(wxTextCtrl* edit, const std::string& text)
{
    edit->SetFocus();
    edit->SelectAll();
    qetest::Pump();
    qetest::RunPumping("xdotool type --delay 20 '" + text + "'");
    // The keys arrive some time after xdotool ends. A timeout is not reported here; the caller's
    // next check fails instead. Text that the old value already ended with would end the wait at
    // once.
    qetest::PumpUntil([&] { return edit->GetValue().EndsWith(wxString(text)); }, 2000);
}
} // namespace

TEST(Oscilloscope, PaneWithTwoTracksAndItsToolbar)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Oscilloscope", wxPoint(10, 10), wxSize(760, 420));
    auto* bar = new CAsyncGraphBar(frame);
    frame->Show();
    qetest::Pump();
    wxToolBar* tools = bar->ToolBar();
    // Tool states are set by update events, so they are forced here and after each later change
    // before a state is read.
    bar->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(tools->GetToolEnabled(graphcmd::kProperties)) << "no command without tracks";
    EXPECT_EQ(tools->FindById(graphcmd::kStartTrace), nullptr) << "the pane's toolbar has no start button";

    // What the watch thread's callback appends: cycles rising, a speed ramp.
    CQeGraphNControl& graph = bar->View()->Graph();
    // The graph's clock reads this variable by reference, so it must live until the frame is gone;
    // the pump at the test's end sees to that.
    double now = 0;
    graph.SetClock([&] { return now; });
    CTrack* cycles = graph.AddTrack(L"cycles", L"Main");
    CTrack* speed = graph.AddTrack(L"beltAxis.speed", L"Main");
    graph.Run();
    // The clock moves on before each pair of samples, and both are added under one lock, so they
    // belong to the same moment. The last step, i = 199, is at 3980; speed swings between 10 and
    // 90.
    for (int i = 0; i < 200; ++i) {
        now = i * 20.0;
        graph.LockTimer();
        const double c = i, s = 50 + 40 * std::sin(i / 15.0);
        cycles->AddSamples(1, &c);
        speed->AddSamples(1, &s);
        graph.UnlockTimer();
    }
    bar->View()->Arrange();
    bar->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(tools->GetToolEnabled(graphcmd::kProperties));
    EXPECT_TRUE(tools->GetToolEnabled(graphcmd::kStop));
    EXPECT_TRUE(tools->GetToolState(graphcmd::kRestart)) << "running: restart is pressed";
    std::wstring scaleText;
    graph.GetUserString(0, scaleText);
    // rfind from position 0 finds the text only at the very start, so this checks the prefix and
    // leaves the number free.
    EXPECT_EQ(scaleText.rfind(L"ms/div : ", 0), 0u) << scaleText;

    // Measure bars by the toolbar command add the time difference.
    wxCommandEvent measure(wxEVT_MENU, graphcmd::kMeasure);
    bar->GetEventHandler()->ProcessEvent(measure);
    EXPECT_TRUE(graph.GetMeasureBarsShown());
    std::wstring diff;
    EXPECT_TRUE(graph.GetUserString(1, diff));
    EXPECT_EQ(diff.rfind(L"Time diff: ", 0), 0u) << diff;

    // Pause and stop need a connected project: without one nothing changes.
    bar->View()->Pause();
    EXPECT_FALSE(bar->View()->Flags().IsPaused());

    frame->Raise();
    graph.Update();
    qe::PixelImage shot;
    qetest::PumpUntil([&] {
        shot = qetest::Screenshot(bar);
        return CountNear(shot, cycles->GetColor() & 0xFFFFFF) > 0;
    }, 3000);
    qetest::WriteImage(shot, (ShotFolder() / "oscilloscope-two-tracks.png").string());
    // Both curves are drawn in their colours (COLORREF is 0x00BBGGRR).
    auto rgb = [](qe::COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); };
    // The swap turns a COLORREF 0x00C08040 into 0x4080C0, the order of the screenshot's pixels.
    // Asking for more than 50 pixels keeps a few stray ones from passing as a curve.
    EXPECT_GT(CountNear(shot, rgb(cycles->GetColor())), 50);
    EXPECT_GT(CountNear(shot, rgb(speed->GetColor())), 50);

    // A saved file is the graph control's XML.
    const std::string file = (ShotFolder() / "two-tracks.oscx").string();
    // An earlier run's file goes first, or xmllint could pass on it although nothing was saved.
    std::remove(file.c_str());
    EXPECT_TRUE(bar->View()->SaveTo(std::wstring(file.begin(), file.end())));
    // This proves only that the file is well-formed XML, not what is in it.
    EXPECT_EQ(qetest::RunPumping("xmllint --noout '" + file + "'").exitCode, 0);
    // Destroying a frame only queues it; the pump lets the deletion happen before the test ends.
    frame->Destroy();
    qetest::Pump();
}

TEST(OscilloscopeSettings, TwentyOfTwentyFiveRowsAndApplyByKeys)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Oscilloscope", wxPoint(10, 10), wxSize(600, 400));
    auto* bar = new CAsyncGraphBar(frame);
    frame->Show();
    CQeGraphNControl& graph = bar->View()->Graph();
    for (int i = 0; i < 25; ++i)
        graph.AddTrack(L"track" + std::to_wstring(i));
    {
        // The dialog lives in its own block so that it is gone before the frame, its parent, is
        // destroyed.
        CDlgAsynGraph dialog(frame, graph, *bar->View(), nullptr);
        dialog.Show();
        qetest::Pump();
        EXPECT_EQ(dialog.RowsInUse(), 20);
        EXPECT_EQ(dialog.RowCount(), 20);
        // Rows and tracks both count from 0: row 19 is the last one, and tracks 20 to 24 get no
        // row.
        EXPECT_EQ(dialog.GetRow(19).name->GetLabel(), "track19");
        EXPECT_TRUE(dialog.GetRow(19).unit->IsEnabled());
        EXPECT_FALSE(dialog.ApplyButton()->IsEnabled());
        EXPECT_EQ(dialog.Buffer()->GetValue(), "10000");

        // Only a unit changed: Apply enables, applies that track and disables again.
        Type(dialog.GetRow(3).unit, "mm/s");
        EXPECT_TRUE(dialog.ApplyButton()->IsEnabled());
        dialog.OnApply();
        EXPECT_EQ(graph.GetTrack(3)->Unit(), L"mm/s");
        EXPECT_EQ(graph.GetTrack(2)->Unit(), L"");
        EXPECT_FALSE(dialog.ApplyButton()->IsEnabled());

        // Buffer sizes at the bounds are ignored, inside taken.
        for (const auto& [text, expected] : std::vector<std::pair<std::string, int>>{{"500", 10000}, {"501", 501}}) {
            // Apply enables on any differing text; the range is only checked when applying. So 500
            // enables it but leaves the buffer at 10000, and 501 is the first value taken.
            Type(dialog.Buffer(), text);
            EXPECT_TRUE(dialog.ApplyButton()->IsEnabled()) << text;
            dialog.OnApply();
            EXPECT_EQ(graph.GetDimBuffer(), expected) << text;
        }
        // Typing the value back disables Apply.
        Type(dialog.HScale(), "250");
        EXPECT_TRUE(dialog.ApplyButton()->IsEnabled());
        Type(dialog.HScale(), "500");
        // Apply follows the difference from the values in force, not the fact of an edit. This
        // holds only with no other change pending, which is why the loop above applied its last
        // buffer size.
        EXPECT_FALSE(dialog.ApplyButton()->IsEnabled());
        dialog.Raise();
        qetest::Pump();
        qetest::WriteImage(qetest::Screenshot(&dialog), (ShotFolder() / "oscilloscope-settings.png").string());
    }
    frame->Destroy();
    qetest::Pump();
}

TEST(GraphicTrigger, WindowAfterAReadOutAndItsSettings)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Main", wxPoint(20, 20), wxSize(300, 200));
    frame->Show();
    // The test owns the trigger and the window only refers to it, so it must stay alive until the
    // window has released it.
    auto trigger = std::make_unique<CGraphRealDebug>(nullptr, nullptr);
    trigger->SetCodePos(33, L"BELTCONTROL");
    CGraphicRealView::SetNoFirstSettings(true);
    auto* window = CGraphRealDebWnd::ShowFor(frame, nullptr, nullptr, trigger.get(), L"BELTCONTROL");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(CGraphRealDebWnd::ShowFor(frame, nullptr, nullptr, trigger.get(), L"BELTCONTROL"), window)
        << "one window per graphic trigger";
    window->SetPosition(wxPoint(80, 80));
    qetest::Pump();
    EXPECT_EQ(window->State()->GetStateText(), "Stop");
    window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(window->ToolBar()->GetToolEnabled(graphcmd::kStartTrace)) << "nothing to sample yet";

    // The progress and the read-out as the polling task reports them.
    window->OnTriggerMessage(trgmsg::WM_APP_TRIGGERTOTAL, 0, 300);
    // The first number is the state, the second the count so far. The total came in its own
    // message before, and the count is padded to five places: "  120" and then "/300".
    window->OnTriggerMessage(trgmsg::WM_APP_TRIGGERSTATE, 1, 120);
    EXPECT_EQ(window->State()->GetStateText(), "Triggered");
    EXPECT_EQ(window->State()->GetCounterText(), "Cnt :   120/300");
    CQeGraphNControl& graph = window->View()->Graph();
    CTrack* cycles = graph.AddTrack(L"cycles", L"BELTCONTROL");
    CTrack* speed = graph.AddTrack(L"beltAxis.speed", L"BELTCONTROL");
    std::vector<double> c(300), s(300), x(300);
    for (int i = 0; i < 300; ++i) {
        c[std::size_t(i)] = 1000 + i;
        s[std::size_t(i)] = 20 * std::sin(i / 20.0);
        x[std::size_t(i)] = i;
    }
    // The buffer is sized to the read-out before the samples go in, so that all 300 have room.
    graph.SetDimBuffer(300);
    // Here each sample brings its own x value, the sample number 0 to 299, instead of taking its
    // time from a clock.
    cycles->AddSamples(300, c.data(), x.data());
    speed->AddSamples(300, s.data(), x.data());
    window->View()->Arrange();
    window->OnTriggerMessage(trgmsg::WM_APP_TRIGGERSTATE, 2, 300);
    EXPECT_EQ(window->State()->GetStateText(), "Stop");
    std::wstring scaleText;
    graph.GetUserString(0, scaleText);
    EXPECT_EQ(scaleText.rfind(L"samples/div : ", 0), 0u) << scaleText;
    window->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_TRUE(window->ToolBar()->GetToolEnabled(graphcmd::kArrange));
    EXPECT_FALSE(window->ToolBar()->GetToolEnabled(graphcmd::kPause)) << "this window has no pause";
    window->Raise();
    graph.Update();
    // The condition is never true, so this simply pumps events for 300 ms and gives the window
    // time to paint.
    qetest::PumpUntil([] { return false; }, 300);
    qetest::WriteImage(qetest::Screenshot(window), (ShotFolder() / "graphic-trigger.png").string());

    // The sync settings: 8 rows; with 9 tracks nothing is filled and Apply changes nothing.
    {
        CDlgSynGraph dialog(window, trigger.get(), graph, *window->View(), 1000);
        EXPECT_EQ(dialog.RowCount(), 8);
        EXPECT_EQ(dialog.RowsInUse(), 2);
        EXPECT_EQ(dialog.GetRow(1).name->GetLabel(), "beltAxis.speed");
        EXPECT_EQ(dialog.Buffer()->GetValue(), "0") << "the patch copies no variable";
    }
    for (int i = 2; i < 9; ++i)
        graph.AddTrack(L"extra" + std::to_wstring(i));
    {
        // Seven more tracks make 9, one above the 8 rows. Unlike the oscilloscope's dialog, which
        // shows the first 20 of 25, this one then fills no row at all.
        CDlgSynGraph dialog(window, trigger.get(), graph, *window->View(), 1000);
        EXPECT_EQ(dialog.RowsInUse(), 0);
        EXPECT_EQ(dialog.GetRow(0).name->GetLabel(), "");
        EXPECT_FALSE(dialog.GetRow(0).unit->IsEnabled());
        dialog.OnApply();
        EXPECT_EQ(graph.GetTrack(0)->Unit(), L"");
    }
    // The window lets go of the trigger while both still exist; the trigger itself is deleted only
    // when the test returns.
    window->ReleaseTrigger();
    window->Destroy();
    frame->Destroy();
    qetest::Pump();
}

TEST(RuntimeStatusPane, ColumnsLabelsAndCommandsWithoutAMonitor)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Run-time", wxPoint(10, 10), wxSize(700, 240));
    auto* pane = new CRuntimeStatusBar(frame);
    frame->Show();
    qetest::Pump();
    wxListCtrl* list = pane->List();
    ASSERT_EQ(list->GetColumnCount(), 6);
    wxListItem header;
    // The mask tells GetColumn which field is wanted, here the heading's text. Column 2 is the
    // third, counted from 0.
    header.SetMask(wxLIST_MASK_TEXT);
    list->GetColumn(2, header);
    EXPECT_EQ(header.GetText(), "period [ms]");
    EXPECT_EQ(pane->StatusText(), "- - -");
    pane->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    EXPECT_FALSE(pane->ToolBar()->GetToolEnabled(CRuntimeStatusBar::kStart)) << "no monitor, no start";
    EXPECT_FALSE(pane->ToolBar()->GetToolEnabled(CRuntimeStatusBar::kStop));

    // The code is shown in decimal, 0x0101 being 256 + 1 = 257, and its meaning goes to the
    // separate description label.
    pane->ShowPlcStatus(true, false, 0x0101);
    EXPECT_EQ(pane->StatusText(), "EXEC ERR 257");
    EXPECT_EQ(pane->DescriptionText(), "Division by 0");
    pane->ShowPlcStatus(false, false, 0);
    EXPECT_EQ(pane->StatusText(), "STOPPED");
    EXPECT_EQ(pane->DescriptionText(), "") << "an earlier description goes";
    // Brings an error state back for the picture only; no check follows it.
    pane->ShowPlcStatus(true, false, 0x0105);
    qetest::Pump();
    qetest::WriteImage(qetest::Screenshot(pane), (ShotFolder() / "runtime-status-error.png").string());
    frame->Destroy();
    qetest::Pump();
}
