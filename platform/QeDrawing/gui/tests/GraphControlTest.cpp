/*
 * Drives a real CQeGraphNControl inside a wxFrame and checks what comes out of it: calls on the
 * event sink, the last painted snapshot, the pixels, a screenshot against a reference image and a
 * printed PDF. The fixture's Build wires the sink, a hand-moved clock and a translation function
 * into the control before the frame is shown. Simulated input and painting go through the event
 * loop, so a test has to pump after an action before it reads a result. The control is owned by
 * the fixture and must be gone before its frame.
 */
#include <cmath>
#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/print.h>
#include <wx/uiaction.h>

#include "QeDrawing/GraphPainter.h"
#include "QeDrawing/gui/GraphNControl.h"
#include "QeTest/GuiTest.h"
#include "QeTest/TempFolder.h"
#include "os/gui/PrintToPdf.h"

using namespace qe;
using namespace qe::drawing;

namespace {
// Counts the scale and measure calls and keeps names and keys in order. The counters double as
// wait conditions, since the calls come while events are pumped.
struct RecordingSink : CQeGraphNEventIntf {
    std::vector<std::wstring> names;
    std::vector<int> keys;
    int scaleChanges = 0;
    int measureChanges = 0;
    void OnNameDropped(const std::wstring& name) override { names.push_back(name); }
    void OnKeyDown(int vk) override { keys.push_back(vk); }
    void OnScaleChanged() override { ++scaleChanges; }
    void OnMeasureChanged() override { ++measureChanges; }
};

// Time moves only where a test adds to it, so abscissas don't depend on how fast the window
// paints.
struct ManualClock {
    double now = 5000;
};

// Answers true only if the text was changed. The buffer must hold at least one character; with a
// size of 4, "Einheit" is cut to "Ein".
int Translate(const wchar_t* text, wchar_t* buffer, int size)
{
    const std::wstring out = std::wstring(text) == L"Unit" ? L"Einheit" : text;
    std::wcsncpy(buffer, out.c_str(), size_t(size - 1));
    // wcsncpy writes no terminator when the text fills the whole count, so it is set here.
    buffer[size - 1] = 0;
    return out != text;
}

struct GraphFixture : ::testing::Test {
    RecordingSink sink;
    wxFrame* frame = nullptr;
    CQeGraphNControl* control = nullptr; // embedded in the owner, as the views hold it
    // The frame is also the control's parent window, and wxWidgets deletes the children still
    // attached to a window it destroys. This pointer must therefore be reset before the frame
    // goes.
    std::unique_ptr<CQeGraphNControl> owned;
    ManualClock clock;
    wxUIActionSimulator sim;

    void Build(int width = 900, int height = 480)
    {
        frame = new wxFrame(nullptr, wxID_ANY, "graph", wxPoint(20, 20), wxSize(width, height));
        owned = std::make_unique<CQeGraphNControl>();
        control = owned.get();
        // Made over an empty rectangle; the real size comes with SetSize below, from the frame's
        // client area.
        ASSERT_TRUE(control->Create(frame, CRect(), 100));
        control->SetEventSink(&sink);
        control->SetClock([this] { return clock.now; });
        control->SetTranslateFunc(&Translate);
        control->SetViewValues(true);
        // Slot 0, at 35, 18 in the plot. Tests fill it later with SetUserString(0, ...).
        control->AddUserString(L"", 35, 18, 0);
        frame->Show();
        frame->Raise();
        control->SetSize(frame->GetClientSize());
        // Simulated clicks use screen coordinates, so the frame has to be on screen before a test
        // sends any.
        qetest::PumpUntil([&] { return frame->IsShownOnScreen(); });
        qetest::Pump();
    }
    // Two tracks from the clock: a sine and a square, 10 ms apart.
    void SineAndSquare()
    {
        CTrack* sine = control->AddTrack(L"Main.Sine", L"Main");
        sine->SetUnit(L"V");
        CTrack* square = control->AddTrack(L"Main.Square", L"Main");
        square->SetUnit(L"bar");
        control->Run();
        // 400 samples make 4000 ms. The sine repeats every 100 samples, that is every 1000 ms; the
        // square is -1 for 50 samples and then 1 for 50. The clock moves only after both tracks
        // have their sample, so each pair shares one abscissa.
        for (int i = 0; i < 400; ++i, clock.now += 10) {
            const double s = std::sin(i * 2 * M_PI / 100), q = (i / 50) % 2 ? 1.0 : -1.0;
            control->LockTimer();
            sine->AddSamples(1, &s);
            square->AddSamples(1, &q);
            control->UnlockTimer();
        }
        control->Stop();
        control->ArrangeAll();
        // Has to follow ArrangeAll, which picks a time scale of its own to show all samples.
        control->SetTimeDiv(500);
    }
    void TearDown() override
    {
        if (frame) {
            // The control belongs to its owner, not to the frame: it goes first.
            owned.reset();
            frame->Destroy();
        }
        qetest::Pump();
    }
    void Settle(int ms = 150)
    {
        // The condition is never true, so this pumps events for the full time. It serves where
        // there is no state to wait for.
        qetest::PumpUntil([] { return false; }, ms);
    }
    // The simulator and xdotool take screen coordinates. A fractional x is rounded to the nearest
    // pixel, while y is cut off: 12.6 gives 13 for x and 12 for y.
    wxPoint Screen(double x, double y) { return control->ClientToScreen(wxPoint(int(std::lround(x)), int(y))); }
};
} // namespace

TEST_F(GraphFixture, CreatedOverAnEmptyRectangleThenSized)
{
    CQeGraphNControl unmade;
    EXPECT_FALSE(unmade.GetControlOk()) << "no window yet";
    Build();
    EXPECT_TRUE(control->GetControlOk());
    EXPECT_EQ(control->GetId(), 100);
    EXPECT_EQ(control->GetParent(), frame);
    EXPECT_EQ(control->GetClientSize(), frame->GetClientSize());
    control->Update();
    ASSERT_NE(control->Pixels(), nullptr);
    EXPECT_EQ(control->Pixels()->width, frame->GetClientSize().x);
}

TEST_F(GraphFixture, DroppedNamesReachTheOwner)
{
    Build();
    // Drops without a mouse: the data is put into the drag session and the drop target is called
    // directly. The session is closed again before the result is judged, so one drop can't leak
    // into the next.
    auto drop = [&](std::shared_ptr<DataObject> data) {
        DragSession::Begin(data);
        const wxDragResult result = control->GetDropTarget()->OnData(20, 20, wxDragCopy);
        DragSession::End();
        return result;
    };
    auto text = std::make_shared<DataObject>();
    text->SetText(CF_UNICODETEXT, L"  Main.Speed \n");
    EXPECT_EQ(drop(text), wxDragCopy);
    // A variable dragged by reference only: the owner's resolver names it.
    auto variable = std::make_shared<DataObject>();
    variable->SetHandle(RegisterClipboardFormat(L"ClpPlcObj"), 0x00100007);
    EXPECT_EQ(drop(variable), wxDragNone) << "no text and no resolver";
    control->SetNameResolver([](const DataObject& data) {
        return data.HasFormat(RegisterClipboardFormat(L"ClpPlcObj")) ? std::wstring(L"Main.Level") : std::wstring();
    });
    EXPECT_EQ(drop(variable), wxDragCopy);
    // Three drops but two names: the refused one must not reach the sink. The first name arrives
    // without its blanks and line feed.
    EXPECT_EQ(sink.names, (std::vector<std::wstring>{L"Main.Speed", L"Main.Level"}));
}

TEST_F(GraphFixture, KeysWheelAndMeasureBarsFromRealInput)
{
    Build();
    CTrack* track = control->AddTrack(L"Main.Index");
    // Explicit abscissas 0 to 99 keep the clock out of this test, so bar positions are plain
    // sample numbers.
    std::vector<double> xs, ys;
    for (int i = 0; i < 100; ++i) {
        xs.push_back(i);
        ys.push_back(i % 10);
    }
    track->AddSamples(100, ys.data(), xs.data());
    control->ZoomAll();
    control->ShowMeasureBars(true);
    control->SetMeasureBar(0, 20);
    control->SetMeasureBar(1, 50);
    control->Update();
    Settle();

    // Delete with the focus.
    const GraphSnapshot& snap = control->LastPaint();
    // The lower left corner is far from the bars at 20 and 50, so the click gives the focus
    // without touching one.
    sim.MouseMove(Screen(snap.layout.plot.left + 5, snap.layout.plot.bottom - 5));
    sim.MouseClick();
    Settle();
    ASSERT_TRUE(control->HasFocus());
    sim.Char(WXK_DELETE);
    Settle();
    ASSERT_FALSE(sink.keys.empty());
    EXPECT_EQ(sink.keys.back(), 0x2E) << "VK_DELETE";

    // The wheel (X buttons 4 and 5: the toolkit's simulator has no wheel) zooms the time axis.
    const double before = control->GetTimeDiv();
    const wxPoint middle = Screen(snap.layout.plot.CenterPoint().x, snap.layout.plot.CenterPoint().y);
    qetest::RunPumping("xdotool mousemove " + std::to_string(middle.x) + " " + std::to_string(middle.y) + " click 4");
    // The limit rises by one with each zoom step (0, 1, 2, 3), so a change counted earlier doesn't
    // end a later wait.
    ASSERT_TRUE(qetest::PumpUntil([&] { return sink.scaleChanges > 0; }));
    EXPECT_DOUBLE_EQ(control->GetTimeDiv(), before / 2);
    qetest::RunPumping("xdotool click 5");
    ASSERT_TRUE(qetest::PumpUntil([&] { return sink.scaleChanges > 1; }));
    EXPECT_DOUBLE_EQ(control->GetTimeDiv(), before);
    // Keys zoom too: + halves, Home shows all.
    sim.Char(WXK_NUMPAD_ADD);
    ASSERT_TRUE(qetest::PumpUntil([&] { return sink.scaleChanges > 2; }));
    EXPECT_DOUBLE_EQ(control->GetTimeDiv(), before / 2);
    sim.Char(WXK_HOME);
    ASSERT_TRUE(qetest::PumpUntil([&] { return sink.scaleChanges > 3; }));
    // The starting scale came from ZoomAll, so Home has to lead back to it.
    EXPECT_DOUBLE_EQ(control->GetTimeDiv(), before);

    // Drag bar 2 from x = 50 to about x = 80.
    control->Update();
    Settle();
    const GraphSnapshot& now = control->LastPaint();
    const int y = now.layout.plot.top + 40;
    sim.MouseMove(Screen(now.XToPixel(50), y));
    Settle(50);
    sim.MouseDown();
    Settle(50);
    // The drag goes through 65 on its way, with a pause after each event so the control handles
    // them one at a time.
    sim.MouseMove(Screen(now.XToPixel(65), y));
    Settle(50);
    sim.MouseMove(Screen(now.XToPixel(80.2), y));
    Settle(50);
    sim.MouseUp();
    Settle();
    EXPECT_GT(sink.measureChanges, 0);
    EXPECT_DOUBLE_EQ(control->GetMeasureBar(1), 80) << "snapped to the sample";
    // Bar 1 is still at 20, so 80 - 20 = 60.
    EXPECT_DOUBLE_EQ(control->GetTimeDiff(), 60);
}

TEST_F(GraphFixture, TranslatedHeaderInTheTrackList)
{
    Build();
    control->AddTrack(L"Main.Temp")->SetUnit(L"°C");
    control->Update();
    Settle();
    const GraphSnapshot& snap = control->LastPaint();
    EXPECT_EQ(snap.headers[1], L"Einheit");
    EXPECT_EQ(snap.xUnit, L"ms");
    // The header row carries ink.
    const PixelImage* pixels = control->Pixels();
    ASSERT_NE(pixels, nullptr);
    PixelImage header(snap.layout.list.Width(), snap.layout.lineHeight, 0);
    // Copies the header row, which starts 2 pixels below the top of the list, into an image of its
    // own, so that ink in the rows below can't count.
    for (int y = 0; y < header.height; ++y)
        for (int x = 0; x < header.width; ++x)
            header.At(x, y) = pixels->At(snap.layout.list.left + x, snap.layout.list.top + 2 + y);
    EXPECT_FALSE(qetest::InkBox(header, PixelOf(kPanelBackground)).IsRectEmpty());

    // A click on the track's row selects it.
    const int rowMiddle = snap.layout.list.top + 2 + snap.layout.lineHeight + 2 + snap.layout.lineHeight / 2;
    // rowMiddle steps over the margin, the header and a gap to the middle of the first row: with a
    // line height of 16 that is 2 + 16 + 2 + 8 = 28 pixels below the list's top.
    sim.MouseMove(Screen(snap.layout.list.left + 20, rowMiddle));
    sim.MouseClick();
    ASSERT_TRUE(qetest::PumpUntil([&] { return control->GetSelectedTrack() != nullptr; }));
    EXPECT_EQ(control->GetSelectedTrack(), control->GetTrack(0));
}

namespace {
// Looks for an exact match. Right and bottom are excluded, and the area must lie within the image.
bool ColorIn(const PixelImage& image, const CRect& area, COLORREF color)
{
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (image.At(x, y) == PixelOf(color))
                return true;
    return false;
}
} // namespace

TEST_F(GraphFixture, ScreenshotOfTwoTracks)
{
    Build(900, 480);
    SineAndSquare();
    control->AddUserString(L"", 35, 34, 1);
    control->SetUserString(0, L"ms/div : 500.00");
    control->ShowMeasureBars(true);
    control->SetUserString(1, L"Time diff: 1000.00 ms");
    control->Update();
    Settle(300);
    const PixelImage shot = qetest::Screenshot(control);
    // The sizes must agree first, because the pixel checks below use layout coordinates on the
    // shot.
    ASSERT_EQ(shot.width, control->GetClientSize().x);
    ASSERT_EQ(shot.height, control->GetClientSize().y);

    const GraphSnapshot& snap = control->LastPaint();
    const CRect plot = snap.layout.plot;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(ColorIn(shot, plot, control->GetTrack(i)->GetColor())) << "track " << i;
    ASSERT_FALSE(snap.layout.timeBar.IsRectEmpty());
    EXPECT_GE(snap.layout.timeBar.top, plot.bottom);
    EXPECT_EQ(shot.At(snap.layout.timeBar.left + 2, snap.layout.timeBar.bottom - 2), PixelOf(kPanelBackground))
        << "the time bar's band under the plot";
    // A spot beside the middle and just above the bottom edge that grid, traces and bars must
    // leave free.
    EXPECT_EQ(shot.At(plot.left + plot.Width() / 2 + 3, plot.bottom - 3), PixelOf(kPlotBackground));

    const std::string reference = std::string(QE_TEST_DATA) + "/graph-two-tracks.png";
    // With the variable set, the shot replaces the reference before it is read, so that run
    // compares the shot with itself.
    if (std::getenv("QE_UPDATE_REFERENCE"))
        qetest::WriteImage(shot, reference);
    const PixelImage expected = qetest::ReadImage(reference, shot.width, shot.height);
    ASSERT_FALSE(expected.pixels.empty()) << "reference missing: run with QE_UPDATE_REFERENCE=1";
    const long differing = qetest::ImageDifference(shot, expected);
    // A negative result would pass the upper limit below, so it is ruled out separately.
    EXPECT_GE(differing, 0);
    EXPECT_LT(differing, long(shot.pixels.size() / 100)) << "more than 1 % of the pixels differ";
}

TEST_F(GraphFixture, PrintsOnePageWithNamesUnitsAndUserString)
{
    Build();
    SineAndSquare();
    control->SetUserString(0, L"ms/div : 500.00");
    TempFolder dir;
    const auto pdf = dir.path() / "graph.pdf";
    std::unique_ptr<wxPrintout> printout = control->CreatePrintout();
    std::string error;
    ASSERT_TRUE(qe::PrintToPdf(*printout, pdf, &error)) << error;
    const std::string info = qetest::RunPumping("pdfinfo '" + pdf.string() + "'").output;
    const auto pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // Skips the six characters of "Pages:"; stoi passes over the blanks before the number.
    EXPECT_EQ(std::stoi(info.substr(pages + 6)), 1) << info;
    const std::string text = qetest::RunPumping("pdftotext -layout '" + pdf.string() + "' -").output;
    // pdftotext finds these only if the page carries real text and not a picture of it.
    for (const char* expected : {"Main.Sine", "Main.Square", "V", "bar", "ms/div : 500.00", "Einheit"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
}
